// The window in the language the environment chose (run once in Chinese, once in English): the
// captions are the stored ones or their English, every caption fits its control, and the form's
// shared texts follow the same choice.
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QDialogButtonBox>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

#include "discsplit/platform/language.h"
#include "discsplit/survey/folder_listing.h"
#include "discsplit/window/form1.h"
#include "discsplit/window/form_text.h"
#include "discsplit/window/survey_panel.h"
#include "discsplit/window/toolkit.h"

using namespace discsplit;

namespace {

struct Captions {
  QString button1, button2, cancel;
  QStringList headers;
  QString folderKind, entriesDone;
};

Captions Expected() {
  if (CurrentLanguage() == Language::English) {
    return {QStringLiteral("Open folder"), QStringLiteral("Compute"), QStringLiteral("Cancel"),
            {QStringLiteral("Kind"), QStringLiteral("Name"), QStringLiteral("Size on disc (KB)"),
             QStringLiteral("Disc")},
            QStringLiteral("Folder"), QStringLiteral("3 of 10 entries done")};
  }
  return {QStringLiteral("选择目录"), QStringLiteral("计算优化"), QStringLiteral("取消"),
          {QStringLiteral("类型"), QStringLiteral("名称"), QStringLiteral("光盘中占用大小(单位KB)"),
           QStringLiteral("盘号")},
          QStringLiteral("目录"), QStringLiteral("已完成 3 / 10 项")};
}

// Room a push button's text has: its width less the style's margin on each side.
int TextRoom(const QPushButton& button) {
  return button.width() - 2 * button.style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button);
}

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallTranslation(); }

  void captionsAreTheChosenLanguagesAndFit() {
    const Captions expected = Expected();
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));  // the one caption kept in both
    const QString texts[] = {expected.button1, expected.button2};
    const char* const names[] = {"Button1", "Button2"};
    for (int i = 0; i < 2; ++i) {
      auto* button = form.findChild<QPushButton*>(QLatin1String(names[i]));
      QVERIFY(button != nullptr);
      QCOMPARE(button->text(), texts[i]);
      const int needed = button->fontMetrics().horizontalAdvance(button->text());
      QVERIFY2(needed <= TextRoom(*button),
               qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                              .arg(button->text())
                              .arg(needed)
                              .arg(TextRoom(*button))));
    }
    QHeaderView* header = form.findChild<QTableView*>(QStringLiteral("ListView1"))->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = 0; column < ColumnCount; ++column) {
      const QString text = header->model()->headerData(column, Qt::Horizontal).toString();
      QCOMPARE(text, expected.headers[column]);
      const int needed = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
      QVERIFY2(needed <= header->sectionSize(column),
               qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                              .arg(text)
                              .arg(needed)
                              .arg(header->sectionSize(column))));
    }
  }

  void sharedTextsFollowTheSameChoice() {
    const Captions expected = Expected();
    QCOMPARE(FromSystemText(ShownKind(FolderKindText())), expected.folderKind);
    SurveyProgress progress;
    progress.entriesDone = 3;
    progress.entriesTotal = 10;
    QCOMPARE(SurveyEntriesText(progress), expected.entriesDone);

    QWidget parent;
    parent.resize(689, 287);
    SurveyPanel panel(&parent);
    auto* cancel = panel.findChild<QPushButton*>(QStringLiteral("SurveyCancel"));
    QVERIFY(cancel != nullptr);
    QCOMPARE(cancel->text(), expected.cancel);
    panel.ShowProgress(progress);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QVERIFY(cancel->fontMetrics().horizontalAdvance(cancel->text()) <= TextRoom(*cancel));
  }

  // Qt's own dialogs and buttons speak the window's language: Qt's translations in Chinese,
  // Qt's own English otherwise.
  void qtsOwnTextsFollow() {
    const bool chinese = CurrentLanguage() != Language::English;
    QCOMPARE(QtSpeaksChinese(), chinese);
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
             chinese ? QStringLiteral("取消") : QStringLiteral("Cancel"));
  }

  // The panel's toggle and the choices beside it fit the free room under the buttons.
  void toggleAndChoicesFit() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* toggle = form.findChild<QToolButton*>(QStringLiteral("PanelToggle"));
    QVERIFY(toggle->sizeHint().width() <= toggle->width());
    auto* choices = form.findChild<QLabel*>(QStringLiteral("PlanChoices"));
    QVERIFY2(choices->heightForWidth(choices->width()) <= choices->height(),
             qPrintable(choices->text()));
    for (const QString& line : choices->text().split(QLatin1Char('\n'))) {
      QVERIFY2(choices->fontMetrics().horizontalAdvance(line) <= choices->width(), qPrintable(line));
    }
  }

  // Each choice of the opened panel shows its whole caption at the form's own size.
  void panelChoicesFit() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SetPanelOpen(true);
    auto* panel = form.findChild<QWidget*>(QStringLiteral("PlanPanel"));
    QVERIFY(panel != nullptr);
    QCoreApplication::processEvents();  // the rows as the panel's width placed them
    QList<QAbstractButton*> choices;
    for (QCheckBox* box : panel->findChildren<QCheckBox*>()) choices.append(box);
    choices.append(panel->findChild<QPushButton*>(QStringLiteral("PlanChooseCatalogues")));
    QVERIFY(choices.size() >= 5);
    for (QAbstractButton* choice : choices) {
      QVERIFY(choice != nullptr);
      QVERIFY2(choice->sizeHint().width() <= choice->width(),
               qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                              .arg(choice->text())
                              .arg(choice->sizeHint().width())
                              .arg(choice->width())));
    }
    // Where one row holds them all, the bars keep the room of another.
    if (CurrentLanguage() != Language::English) {
      QCOMPARE(panel->findChild<QCheckBox*>(QStringLiteral("PlanOnlyNew"))->y(),
               panel->findChild<QCheckBox*>(QStringLiteral("PlanDiscIndex"))->y());
    }
  }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
