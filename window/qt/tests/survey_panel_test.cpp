// The panel shown during a survey: its figures in readable units, its texts, when it appears
// and how it asks to stop.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <limits>

#include "discsplit/window/survey_panel.h"

using namespace discsplit;
using namespace std::chrono_literals;

namespace {

QString LabelText(QWidget& panel, const char* name) {
  auto* label = panel.findChild<QLabel*>(QLatin1String(name));
  return label != nullptr ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

SurveyProgress Progress(int64_t done, int64_t total, int64_t files, int64_t bytes,
                        std::string entry) {
  SurveyProgress progress;
  progress.entriesDone = done;
  progress.entriesTotal = total;
  progress.files = files;
  progress.bytes = bytes;
  progress.entry = std::move(entry);
  return progress;
}

}  // namespace

class SurveyPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void groupedCount_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64{0} << "0";
    QTest::newRow("three digits") << qint64{999} << "999";
    QTest::newRow("four digits") << qint64{1000} << "1,000";
    QTest::newRow("seven digits") << qint64{1234567} << "1,234,567";
    QTest::newRow("negative") << qint64{-1234} << "-1,234";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807";
    QTest::newRow("most negative")
        << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
  }
  void groupedCount() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(GroupedCount(count), text);
  }

  void humanBytes_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64{0} << "0 B";
    QTest::newRow("below a KB") << qint64{1023} << "1023 B";
    QTest::newRow("one KB") << qint64{1024} << "1 KiB";
    QTest::newRow("a KB and a half") << qint64{1536} << "1.5 KiB";
    QTest::newRow("rounds up to a whole") << qint64{10239} << "10 KiB";
    QTest::newRow("hundredths") << qint64{1023488} << "999.5 KiB";
    QTest::newRow("just under a MiB") << qint64{1023 * 1024} << "1023 KiB";
    QTest::newRow("a disc") << qint64{4700000000} << "4.38 GiB";
    QTest::newRow("terabytes") << qint64{123} * 1024 * 1024 * 1024 * 1024 << "123 TiB";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8 EiB";
    QTest::newRow("negative") << qint64{-5} << "0 B";
  }
  void humanBytes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(HumanBytes(bytes), text);
  }

  void texts() {
    const SurveyProgress listing = Progress(0, 12345, 1234, 1536, "");
    QCOMPARE(SurveyEntryText(listing), QStringLiteral("正在读取目录…"));
    QCOMPARE(SurveyEntriesText(listing), QStringLiteral("已完成 0 / 12,345 项"));
    QCOMPARE(SurveyFilesText(listing), QStringLiteral("已发现 1,234 个文件，共 1.5 KiB"));
    const SurveyProgress measuring = Progress(1000, 12345, 0, 0, "电影 2019");
    QCOMPARE(SurveyEntryText(measuring), QStringLiteral("正在测量：电影 2019"));
    QCOMPARE(SurveyEntriesText(measuring), QStringLiteral("已完成 1,000 / 12,345 项"));
    QCOMPARE(SurveyFilesText(measuring), QStringLiteral("已发现 0 个文件，共 0 B"));
    SurveyProgress done = Progress(12345, 12345, 99, 2048, "");
    done.finished = true;
    QCOMPARE(SurveyEntryText(done), QStringLiteral("统计完成"));
    QCOMPARE(SurveyEntriesText(done), QStringLiteral("已完成 12,345 / 12,345 项"));
  }

  // It appears after its delay, centred on the area, with the figures of a fresh start; the
  // reports then show through.
  void appearsAndShowsProgress() {
    QWidget window;
    window.resize(689, 287);
    SurveyPanel panel(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    panel.ShowProgress(Progress(5, 9, 100, 4096, "old"));
    const QRect area(8, 8, 577, 270);
    panel.Begin(area, 50ms);
    QVERIFY(!panel.isVisible());
    QTRY_VERIFY(panel.isVisible());
    QVERIFY(qAbs(panel.geometry().center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(panel.geometry().center().y() - area.center().y()) <= 1);
    QVERIFY(area.contains(panel.geometry()));
    QCOMPARE(LabelText(panel, "SurveyTitle"), QStringLiteral("正在统计…"));
    QCOMPARE(LabelText(panel, "SurveyEntry"), QStringLiteral("正在读取目录…"));
    QCOMPARE(LabelText(panel, "SurveyEntries"), QStringLiteral("已完成 0 / 0 项"));
    QCOMPARE(LabelText(panel, "SurveyFiles"), QStringLiteral("已发现 0 个文件，共 0 B"));
    auto* bar = panel.findChild<QProgressBar*>(QStringLiteral("SurveyBar"));
    QCOMPARE(bar->maximum(), 0);  // busy until entries are known

    panel.ShowProgress(Progress(3, 10, 2500, 3 * 1024 * 1024, "Music"));
    QCOMPARE(LabelText(panel, "SurveyEntry"), QStringLiteral("正在测量：Music"));
    QCOMPARE(LabelText(panel, "SurveyEntries"), QStringLiteral("已完成 3 / 10 项"));
    QCOMPARE(LabelText(panel, "SurveyFiles"), QStringLiteral("已发现 2,500 个文件，共 3 MiB"));
    QCOMPARE(bar->maximum(), 10);
    QCOMPARE(bar->value(), 3);

    // More entries than a bar counts.
    panel.ShowProgress(Progress(int64_t{3} << 32, int64_t{4} << 32, 0, 0, "x"));
    QCOMPARE(bar->maximum(), std::numeric_limits<int>::max());
    QCOMPARE(bar->value(), std::numeric_limits<int>::max());

    panel.End();
    QVERIFY(!panel.isVisible());
  }

  // A long name is shortened in the middle to fit; the whole of it is in the tooltip.
  void longEntryFits() {
    QWidget window;
    SurveyPanel panel(&window);
    const std::string name = std::string(150, 'a') + "-middle-" + std::string(150, 'z');
    panel.ShowProgress(Progress(0, 1, 0, 0, name));
    auto* label = panel.findChild<QLabel*>(QStringLiteral("SurveyEntry"));
    QVERIFY(label->text().startsWith(QStringLiteral("正在测量：aaa")));
    QVERIFY(label->text().endsWith(QStringLiteral("zzz")));
    QVERIFY(label->text().contains(QChar(0x2026)));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= panel.width());
    QCOMPARE(label->toolTip(), QStringLiteral("正在测量：") + QString::fromStdString(name));
  }

  // Ended before its delay, it never appears.
  void quickSurveyShowsNothing() {
    QWidget window;
    SurveyPanel panel(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    panel.Begin(QRect(0, 0, 600, 300), 30ms);
    panel.End();
    QTest::qWait(80);
    QVERIFY(!panel.isVisible());
  }

  // The button and Escape ask once; the button then says it is stopping. A new survey starts
  // with the button ready again.
  void cancelAsksOnce_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("button") << false;
    QTest::newRow("escape") << true;
  }
  void cancelAsksOnce() {
    QFETCH(bool, byKey);
    QWidget window;
    window.resize(689, 287);
    SurveyPanel panel(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy asked(&panel, &SurveyPanel::cancelRequested);
    auto* cancel = panel.findChild<QPushButton*>(QStringLiteral("SurveyCancel"));
    for (int survey = 0; survey < 2; ++survey) {
      panel.Begin(QRect(8, 8, 577, 270), 0ms);
      QTRY_VERIFY(panel.isVisible());
      QVERIFY(cancel->isEnabled());
      QCOMPARE(cancel->text(), QStringLiteral("取消"));
      for (int press = 0; press < 2; ++press) {
        if (byKey) {
          QTest::keyClick(&panel, Qt::Key_Escape);
        } else {
          QTest::mouseClick(cancel, Qt::LeftButton);
        }
      }
      QCOMPARE(asked.count(), survey + 1);
      QVERIFY(!cancel->isEnabled());
      QCOMPARE(cancel->text(), QStringLiteral("正在取消…"));
      panel.End();
    }
  }
};

QTEST_MAIN(SurveyPanelTest)
#include "survey_panel_test.moc"
