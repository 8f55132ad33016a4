// 刻录光盘… of the plan panel: a plan burned disc by disc onto pseudo drives (files named
// "stdio:/path"), each asked for, written and read back; what the drive cannot take said in the
// box that asks for the disc; a stop that says what is on the disc; a file too big for a disc
// spanned and joined again from the discs read back; every disc checks itself with sha256sum.
#include <QRandomGenerator>
#include <QRegularExpression>

#include "discsplit/planning/medium.h"
#include "discsplit/window/burn_dialog.h"
#include "discsplit/window/burn_view.h"
#include "form1_fixture.h"

using namespace form1_fixture;

namespace {

// A file of `bytes` random bytes: images of zeros would hide a part written in the wrong place.
void WriteRandom(const QString& path, qint64 bytes, int seed) {
  QVERIFY(QDir().mkpath(QFileInfo(path).path()));
  QRandomGenerator random(static_cast<quint32>(seed));
  QByteArray data(bytes, Qt::Uninitialized);
  for (qint64 at = 0; at < bytes; ++at) data[at] = static_cast<char>(random.generate() & 0xff);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(data), bytes);
}

// A file on a disk offers the disk's free room, which the tests running beside this one change
// between two reads; the medium is compared without its room.
QString WithoutRoom(QString summary) {
  static const QRegularExpression room(QStringLiteral("[0-9.]+ (B|KiB|MiB|GiB|TiB)$"));
  return summary.replace(room, QStringLiteral("<room>"));
}

}  // namespace

class Form1BurnTest : public QObject, protected Form1Fixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitTestCase();
    if (!BurnsDiscs()) QSKIP("this build does not burn discs");
    if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty()) {
      QSKIP("xorriso is not installed; bash scripts/setup.sh test installs it");
    }
  }
  void init() {
    Init();
    prompts_.clear();
    drives_.clear();
    proposed_.clear();
  }
  void cleanup() { Cleanup(); }

  // Three discs, each asked for in turn and given to a drive of its own, written and read back;
  // the last drive is remembered and proposed the next time; the discs together hold the
  // folder's files, byte for byte.
  void threeDiscsOneAfterAnother() {
    QTemporaryDir dir;
    QTemporaryDir out;
    for (int file = 1; file <= 3; ++file) {
      WriteRandom(dir.filePath(QStringLiteral("Set %1/take %1.bin").arg(file)), 1'500'000, file);
    }
    WriteRandom(dir.filePath(QStringLiteral("notes.txt")), 100, 9);
    Shown shown;
    TForm1& form = PlannedOn(shown, dir.path(), false);
    QCOMPARE(form.Shown()->plan.discCount, 3);
    auto* burn = Button(form, "BurnDiscs");
    QVERIFY(burn != nullptr);
    QVERIFY(burn->isEnabled());
    QCOMPARE(burn->text(), QStringLiteral("刻录光盘…"));

    const QString drive = QStringLiteral("stdio:") + out.filePath(QStringLiteral("disc%1.iso"));
    AnswerBurn(drive.arg(1));
    drives_ = {drive.arg(1), drive.arg(2), drive.arg(3)};
    QTest::mouseClick(burn, Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(proposed_.size(), qsizetype{1});
    QCOMPARE(proposed_.front(), (BurnChoice{"", 1, 3, false, 0}));
    QCOMPARE(prompts_.size(), qsizetype{3});
    QCOMPARE(prompts_[0], QStringLiteral("请把第 1 张盘（共 3 张）放入“%1”").arg(drive.arg(1)));
    QCOMPARE(prompts_[1], QStringLiteral("第 1 张盘已写入并校验\n\n请把第 2 张盘（共 3 张）放入“%1”").arg(drive.arg(1)));
    QCOMPARE(prompts_[2], QStringLiteral("第 1 张盘已写入并校验\n第 2 张盘已写入并校验\n\n请把第 3 张盘（共 3 张）放入“%1”")
                              .arg(drive.arg(2)));
    QCOMPARE(information_, QStringList{QStringLiteral("第 1 张盘已写入并校验\n第 2 张盘已写入并校验\n第 3 张盘已写入并校验")});

    // The discs are the plan's once the index's room is kept: the panel shows it.
    QVERIFY(form.Shown()->index != nullptr);
    QVERIFY2(form.findChild<QLabel*>(QStringLiteral("PlanVerdict"))->text().contains(QStringLiteral("SHA256SUMS")),
             qPrintable(form.findChild<QLabel*>(QStringLiteral("PlanVerdict"))->text()));

    // What each disc holds, as xorriso reads it, makes up the folder; each disc checks itself
    // with sha256sum and carries the set's catalogue, which the window's check reads.
    QTemporaryDir read;
    QByteArray catalogue;
    qsizetype onDiscs = 0;
    for (int disc = 1; disc <= 3; ++disc) {
      const QString image = out.filePath(QStringLiteral("disc%1.iso").arg(disc));
      QVERIFY(QFileInfo(image).size() > 0);
      const QString folder = read.filePath(QStringLiteral("%1").arg(disc, 4, 10, QLatin1Char('0')));
      Extract(image, folder);
      Extract(image, read.filePath(QStringLiteral("all")));
      QStringList files = FilesBelow(folder);
      for (const QString& index : IndexFiles) QVERIFY2(files.removeOne(index), qPrintable(files.join(' ')));
      onDiscs += files.size();
      QVERIFY2(ChecksumsPass(folder), qPrintable(ReadAll(folder + QStringLiteral("/SHA256SUMS"))));
      const QByteArray tsv = ReadAll(folder + QStringLiteral("/DISCSPLIT-INDEX.tsv"));
      if (disc > 1) QCOMPARE(tsv, catalogue);
      catalogue = tsv;
      // The folder's name says which disc it is.
      std::deque<std::string> answers = {ToSystemPath(folder + QStringLiteral("/DISCSPLIT-INDEX.tsv")),
                                         ToSystemPath(folder)};
      AnswerPathsFrom(answers);
      QTest::mouseClick(Button(form, "VerifyDisc"), Qt::LeftButton);
      QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
      QVERIFY2(information_.last().startsWith(QStringLiteral("第 %1 张盘与目录清单相符").arg(disc)),
               qPrintable(information_.last()));
    }
    QStringList all = FilesBelow(read.filePath(QStringLiteral("all")));
    for (const QString& index : IndexFiles) all.removeOne(index);
    QCOMPARE(all, FilesBelow(dir.path()));
    for (const QString& file : all) {
      QCOMPARE(ReadAll(read.filePath(QStringLiteral("all/") + file)), ReadAll(dir.filePath(file)));
    }
    // No disc holds another's files.
    QCOMPARE(onDiscs, all.size());

    // The drive last given comes first the next time; a cancel of the dialog burns nothing.
    QCOMPARE(QtSettingsStore().Read("burn/drive"), std::optional<std::string>(ToSystemPath(drive.arg(3))));
    Seams().burnDialog = [this](const BurnChoice& proposed) -> std::optional<BurnChoice> {
      proposed_ << proposed;
      return std::nullopt;
    };
    QTest::mouseClick(burn, Qt::LeftButton);
    QCOMPARE(proposed_.size(), qsizetype{2});
    QCOMPARE(proposed_.back().drive, ToSystemPath(drive.arg(3)));
    QCOMPARE(prompts_.size(), qsizetype{3});
    QVERIFY(errors_.isEmpty());
  }

  // The dialog opens at once and looks for the drives off the window's thread (a drive may take
  // seconds to answer): meanwhile it says so and 刷新 waits; then the list, or why there is
  // none, and the medium of the address typed, which stays as it was.
  void theDialogLooksForDrivesWithoutHoldingTheWindow() {
    QTemporaryDir out;
    const QString address = QStringLiteral("stdio:") + out.filePath(QStringLiteral("disc.iso"));
    BurnDialog dialog(BurnChoice{ToSystemPath(address), 1, 3, false, 0}, nullptr);
    QSignalSpy listed(&dialog, &BurnDialog::drivesListed);
    auto* medium = dialog.findChild<QLabel*>(QStringLiteral("BurnMedium"));
    auto* refresh = dialog.findChild<QPushButton*>(QStringLiteral("BurnRefresh"));
    QVERIFY(dialog.Scanning());
    QCOMPARE(medium->text(), QStringLiteral("正在查找光驱……"));
    QVERIFY(!refresh->isEnabled());
    dialog.RefreshDrives();  // one scan at a time
    QVERIFY(listed.wait(30000));
    QVERIFY(!dialog.Scanning());
    QVERIFY(refresh->isEnabled());
    QCOMPARE(dialog.Choice().drive, ToSystemPath(address));
    const QString expected = QString::fromStdString(MediumSummary(ToSystemPath(address)));
    QVERIFY2(WithoutRoom(expected).endsWith(QStringLiteral("<room>")), qPrintable(expected));
    QCOMPARE(WithoutRoom(medium->text()), WithoutRoom(expected));
    QTest::qWait(100);
    QCOMPARE(listed.count(), 1);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QVERIFY(dialog.Scanning());
    QVERIFY(listed.wait(30000));
    QCOMPARE(dialog.Choice().drive, ToSystemPath(address));
  }

  // What the drive cannot take is said in the box that asks for the disc, with nothing written,
  // and the same disc is asked for again; a stop there says the disc is untouched.
  void refusedDrives_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not there") << "missing" << "没有驱动器“%1”。";
    QTest::newRow("holds data") << "used" << "“%1”已有内容；discsplit 不会覆盖它。请给出一个新文件或空文件。";
    QTest::newRow("too small") << "small"
                               << "“%1”放不下第 2 张盘：它的映像需要 %2 个扇区（%3 MB），这里只有 512 个扇区。什么都没有写入。";
  }

  void refusedDrives() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QTemporaryDir out;
    for (int file = 1; file <= 3; ++file) {
      WriteRandom(dir.filePath(QStringLiteral("take %1.bin").arg(file)), 1'500'000, file);
    }
    QString refused;
    QByteArray before;
    QString device;
    if (kind == QStringLiteral("missing")) {
      refused = QStringLiteral("/dev/sr-none");
    } else if (kind == QStringLiteral("used")) {
      refused = QStringLiteral("stdio:") + out.filePath(QStringLiteral("used.iso"));
      QFile used(out.filePath(QStringLiteral("used.iso")));
      QVERIFY(used.open(QIODevice::WriteOnly));
      used.write("an earlier disc");
      used.close();
      before = "an earlier disc";
    } else {
      // A block device of 1 MiB: a pseudo drive that says how much room it has.
      QFile backing(out.filePath(QStringLiteral("small")));
      QVERIFY(backing.open(QIODevice::WriteOnly));
      QVERIFY(backing.resize(1 << 20));
      backing.close();
      QProcess losetup;
      losetup.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), backing.fileName()});
      if (!losetup.waitForFinished() || losetup.exitCode() != 0) QSKIP("no loop device can be made here");
      device = QString::fromUtf8(losetup.readAllStandardOutput()).trimmed();
      refused = QStringLiteral("stdio:") + device;
      before = QByteArray(1 << 20, '\0');
    }
    const auto detach = qScopeGuard([&] {
      if (!device.isEmpty()) Shell(QStringLiteral("losetup -d ") + Quoted(device));
    });
    Shown shown;
    TForm1& form = PlannedOn(shown, dir.path(), false);
    QCOMPARE(form.Shown()->plan.discCount, 3);
    const QString good = QStringLiteral("stdio:") + out.filePath(QStringLiteral("good.iso"));
    // Disc 2 alone: first in the drive that cannot take it, then stopped at the question.
    AnswerBurn(refused, 2, 2);
    drives_ = {refused, std::nullopt};
    QTest::mouseClick(Button(form, "BurnDiscs"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(prompts_.size(), qsizetype{2});
    if (kind == QStringLiteral("small")) {
      // The image's size is the plan's business; the sentence around it is this test's.
      const QRegularExpression sentence(QRegularExpression::escape(reason.arg(refused, QStringLiteral("NUMBER"), QStringLiteral("NUMBER")))
                                            .replace(QStringLiteral("NUMBER"), QStringLiteral("[0-9.]+")));
      QVERIFY2(sentence.match(prompts_[1]).hasMatch(), qPrintable(prompts_[1]));
    } else {
      QVERIFY2(prompts_[1].startsWith(reason.arg(refused) + QStringLiteral("\n\n")), qPrintable(prompts_[1]));
    }
    QVERIFY(prompts_[1].endsWith(QStringLiteral("请把第 2 张盘（共 3 张）放入“%1”").arg(refused)));
    QCOMPARE(notices_, QStringList{QStringLiteral("第 2 张盘的刻录已取消：光盘未被改动。")});
    if (kind == QStringLiteral("small")) {
      QCOMPARE(ReadAll(out.filePath(QStringLiteral("small"))), before);
    } else if (!before.isEmpty()) {
      QCOMPARE(ReadAll(out.filePath(QStringLiteral("used.iso"))), before);
    }

    // Given a drive that takes it, the same disc is burned.
    prompts_.clear();
    notices_.clear();
    information_.clear();
    AnswerBurn(refused, 2, 2);
    drives_ = {refused, good};
    QTest::mouseClick(Button(form, "BurnDiscs"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(information_, QStringList{QStringLiteral("第 2 张盘已写入并校验")});
    QVERIFY(QFileInfo(out.filePath(QStringLiteral("good.iso"))).size() > 0);
  }

  // The box's button stops a disc being written, and the message says the disc is spoilt; a
  // stop before the writing began says it is untouched.
  void cancelledWhileWriting() {
    QTemporaryDir dir;
    QTemporaryDir out;
    MakeTree(dir.path(), {"Film/film.bin=1073741824"});
    Shown shown;
    form_ = &shown.form;
    shown.form.OwnMedium() = CustomMedium("2G");
    ChooseFolder(shown.form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    shown.form.SetPanelOpen(true);
    const QString drive = out.filePath(QStringLiteral("disc.iso"));
    AnswerBurn(QStringLiteral("stdio:") + drive);
    drives_ = {QStringLiteral("stdio:") + drive};
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (QFileInfo(drive).size() > 0) {
        Panel(shown.form)->Cancel();
        watch.stop();
      }
    });
    watch.start();
    QTest::mouseClick(Button(shown.form, "BurnDiscs"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(notices_, QStringList{QStringLiteral("第 1 张盘的刻录已取消：光盘只写了一部分，已不能使用。")});
    QVERIFY(QFileInfo(drive).size() < (qint64{1} << 30));
    QVERIFY(!shown.form.Busy());
    QVERIFY(Button(shown.form, "BurnDiscs")->isEnabled());
  }

  // With 拆分放不下的大文件 a file larger than a disc is cut into parts over the discs, which
  // offer no move script; burned and read back, the last disc's own script joins the parts into
  // the original. The choice is remembered.
  void spannedFileJoinsAgain() {
    QTemporaryDir dir;
    QTemporaryDir out;
    const QString name = QStringLiteral("Film 'cut' 100%.bin");
    WriteRandom(dir.filePath(QStringLiteral("Films/") + name), 4'500'000, 4);
    WriteRandom(dir.filePath(QStringLiteral("notes.txt")), 10, 5);
    Shown shown;
    TForm1& form = PlannedOn(shown, dir.path(), true);
    QVERIFY(!form.Shown()->plan.spans.empty());
    const int discs = form.Shown()->plan.discCount;
    QVERIFY(discs >= 3);
    QCOMPARE(QtSettingsStore().Read("plan/split-files"), std::optional<std::string>("true"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("PlanChoices"))->text(), QStringLiteral("DVD（默认）\n大者优先，拆分大文件"));

    const QString drive = QStringLiteral("stdio:") + out.filePath(QStringLiteral("disc%1.iso"));
    AnswerBurn(drive.arg(1));
    for (int disc = 1; disc <= discs; ++disc) drives_ << drive.arg(disc);
    QTest::mouseClick(Button(form, "BurnDiscs"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(information_.size(), qsizetype{1});
    QCOMPARE(information_.front().count(QStringLiteral("已写入并校验")), discs);

    QTemporaryDir read;
    const QString all = read.filePath(QStringLiteral("all"));
    for (int disc = 1; disc <= discs; ++disc) {
      const QString image = out.filePath(QStringLiteral("disc%1.iso").arg(disc));
      const QString own = read.filePath(QStringLiteral("disc%1").arg(disc));
      Extract(image, own);
      // Each disc checks its own part with sha256sum; the parts join into the whole below.
      QVERIFY2(ChecksumsPass(own), qPrintable(ReadAll(own + QStringLiteral("/SHA256SUMS"))));
      Extract(image, all);
    }
    const QString script = all + QStringLiteral("/Films/") + name + QStringLiteral(".join.sh");
    QVERIFY2(QFileInfo::exists(script), qPrintable(FilesBelow(all).join(QLatin1Char('\n'))));
    QCOMPARE(Shell(QStringLiteral("cd / && sh ") + Quoted(script) + QStringLiteral(" >/dev/null 2>&1")), 0);
    QCOMPARE(ReadAll(all + QStringLiteral("/Films/") + name), ReadAll(dir.filePath(QStringLiteral("Films/") + name)));
  }

 private:
  // The window, planned for `folder` on discs of 2 MB (spanning files when `spanFiles`), the
  // panel open.
  TForm1& PlannedOn(Shown& shown, const QString& folder, bool spanFiles) {
    TForm1& form = shown.form;
    form_ = &form;
    form.OwnMedium() = CustomMedium("2M");
    form.SetPanelOpen(true);
    ChooseFolder(form, folder);
    if (spanFiles) {
      form.findChild<QCheckBox*>(QStringLiteral("PlanSplitFiles"))->click();
      // A plan whose files are cut offers no move script: it says so instead of asking where.
      QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
      [&] {
        QCOMPARE(notices_.size(), qsizetype{1});
        QVERIFY(notices_.front().startsWith(QStringLiteral("这个规划把放不下的大文件拆分到几张盘上，没有移动脚本")));
      }();
      notices_.clear();
    } else {
      CancelNextSave();
      QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    }
    return form;
  }

  // The burn dialog answers `drive` and the discs `first` to `last` (0: all).
  void AnswerBurn(const QString& drive, int first = 0, int last = 0) {
    Seams().burnDialog = [this, drive, first, last](const BurnChoice& proposed) -> std::optional<BurnChoice> {
      NoWorkUnder();
      proposed_ << proposed;
      BurnChoice choice = proposed;
      choice.drive = ToSystemPath(drive);
      if (first > 0) choice.firstDisc = first;
      if (last > 0) choice.lastDisc = last;
      return choice;
    };
    Seams().insertDisc = [this](const DiscPrompt& prompt) -> std::optional<std::string> {
      NoWorkUnder();
      prompts_ << QString::fromStdString(prompt.text);
      if (drives_.isEmpty()) {
        ++unexpectedDialogs_;
        return std::nullopt;
      }
      const std::optional<QString> next = drives_.takeFirst();
      if (!next) return std::nullopt;
      return ToSystemPath(*next);
    };
  }

  TForm1* form_ = nullptr;
  QStringList prompts_;
  QList<std::optional<QString>> drives_;
  QList<BurnChoice> proposed_;
};

QTEST_MAIN(Form1BurnTest)
#include "form1_burn_test.moc"
