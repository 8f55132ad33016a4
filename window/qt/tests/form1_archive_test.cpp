// An archive that grows, from the window: only what the discs of earlier catalogues do not hold
// is planned, numbered on after them (its discs' index answering for the whole folder), and the
// choice with its catalogues outlives the window.
#include "discsplit/window/plan_panel.h"
#include "form1_fixture.h"

using namespace form1_fixture;

class Form1ArchiveTest : public QObject, protected Form1Fixture {
  Q_OBJECT

 private slots:
  void initTestCase() { InitTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  void onlyWhatIsNotYetOnDiscs() {
    QTemporaryDir dir;
    QTemporaryDir rounds;
    // Two discs: a.bin and b.bin do not fit on one.
    MakeTree(dir.path(), {"a.bin=3000000000", "b.bin=2000000000", "photos/one.jpg=1000"});
    {
      Shown shown;
      TForm1& form = shown.form;
      form.SetPanelOpen(true);
      ChooseFolder(form, dir.path());
      CancelNextSave();
      QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
      std::deque<std::string> answers = {ToSystemPath(rounds.filePath(QStringLiteral("round1.tsv")))};
      AnswerPathsFrom(answers);
      QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("SaveCatalog")), Qt::LeftButton);
      QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
      QCOMPARE(form.Shown()->plan.discCount, 2);
    }
    MakeTree(dir.path(), {"c.bin=1000000", "photos/two.jpg=2000"});

    Shown shown;
    TForm1& form = shown.form;
    form.SetPanelOpen(true);
    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QCOMPARE(ShownColumn(form, NameColumn).size(), 4);  // the whole folder, as ever
    // The choice without catalogues asks for them; the plan on show is made again at once.
    std::deque<std::string> answers = {ToSystemPath(rounds.path())};
    std::vector<PathQuestion> asked;
    AnswerPathsFrom(answers, &asked);
    auto* onlyNew = form.findChild<QCheckBox*>(QStringLiteral("PlanOnlyNew"));
    QVERIFY(onlyNew != nullptr);
    onlyNew->click();
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(asked.size(), size_t{1});
    QCOMPARE(asked[0].kind, PathQuestion::Kind::Catalogues);
    QVERIFY(onlyNew->isChecked());
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("PlanCatalogues"))->text(),
             QFileInfo(rounds.path()).fileName());
    QStringList names = ShownColumn(form, NameColumn);
    names.sort();
    QCOMPARE(names, (QStringList{"c.bin", "photos/two.jpg"}));
    QCOMPARE(ShownColumn(form, DiscColumn), (QStringList{"3", "3"}));
    auto* verdict = form.findChild<QLabel*>(QStringLiteral("PlanVerdict"));
    QCOMPARE(verdict->text(),
             QStringLiteral("1 张光盘——已是最少\n之前的光盘上已有 3 个文件（4.66 GiB）；"
                            "这次规划 2 个文件（978.52 KiB），从第 3 张盘起"));
    auto* panel = form.findChild<QWidget*>(QStringLiteral("PlanPanel"));
    QVERIFY(panel->findChildren<QProgressBar*>().front()->format().startsWith("第 3 盘：2 项"));
    QVERIFY(form.findChild<QLabel*>(QStringLiteral("PlanChoices"))->text().endsWith("只归档新增"));

    // The new catalogue answers for the whole folder: the new files on disc 3, the others on
    // the discs that hold them.
    std::deque<std::string> saveAs = {ToSystemPath(rounds.filePath(QStringLiteral("round2.tsv")))};
    AnswerPathsFrom(saveAs);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("SaveCatalog")), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    const QByteArray round1 = ReadAll(rounds.filePath(QStringLiteral("round1.tsv")));
    const QByteArray round2 = ReadAll(rounds.filePath(QStringLiteral("round2.tsv")));
    QVERIFY2(round2.contains("\n3\tc.bin\t") && round2.contains("\n3\tphotos/two.jpg\t"),
             round2.constData());
    for (const char* held : {"a.bin\t", "b.bin\t", "photos/one.jpg\t"}) {
      const qsizetype at = round1.indexOf(QByteArray("\t") + held);
      QVERIFY2(at > 0, held);
      const QByteArray line = round1.mid(round1.lastIndexOf('\n', at) + 1,
                                         round1.indexOf('\n', at) - round1.lastIndexOf('\n', at) - 1);
      QVERIFY2(round2.contains(line.left(line.indexOf('\t') + 1) + held), held);
    }

    // The round's disc carries an index that also answers for the whole folder: the held files
    // with the discs that hold them. It checks itself with sha256sum.
    if (Form1Actions::MakesImages() && !QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty()) {
      QTemporaryDir out;
      std::deque<std::string> folder = {ToSystemPath(out.path())};
      AnswerPathsFrom(folder);
      QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("MakeImages")), Qt::LeftButton);
      QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
      QCOMPARE(ShownColumn(form, DiscColumn), (QStringList{"3", "3"}));
      QVERIFY2(verdict->text().contains(QStringLiteral("从第 3 张盘起")), qPrintable(verdict->text()));
      QTemporaryDir read;
      Extract(out.filePath(QFileInfo(dir.path()).fileName() + QStringLiteral("-0003.iso")), read.path());
      QVERIFY(ChecksumsPass(read.path()));
      const QByteArray index = ReadAll(read.filePath(QStringLiteral("DISCSPLIT-INDEX.tsv")));
      QVERIFY2(index.contains("\n3\tc.bin\t"), index.constData());
      for (const char* held : {"a.bin\t", "b.bin\t", "photos/one.jpg\t"}) {
        const qsizetype at = round1.indexOf(QByteArray("\t") + held);
        const QByteArray disc = round1.mid(round1.lastIndexOf('\n', at) + 1, 1);
        QVERIFY2(index.contains("\n" + disc + "\t" + held), held);
      }
    }

    // The folder of catalogues now holds round 2 as well; choosing round 1 alone plans again
    // against it.
    MakeTree(dir.path(), {"d.bin=5000"});
    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QCOMPARE(ShownColumn(form, NameColumn), QStringList{"d.bin"});
    QCOMPARE(ShownColumn(form, DiscColumn), QStringList{"4"});
    QVERIFY2(verdict->text().contains("已有 5 个文件"), qPrintable(verdict->text()));
    std::deque<std::string> older = {ToSystemPath(rounds.filePath(QStringLiteral("round1.tsv")))};
    AnswerPathsFrom(older);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("PlanChooseCatalogues")),
                      Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(ShownColumn(form, NameColumn).size(), 3);
    QCOMPARE(ShownColumn(form, DiscColumn), (QStringList{"3", "3", "3"}));
    QVERIFY2(verdict->text().contains("已有 3 个文件"), qPrintable(verdict->text()));

    // Nothing new: no disc, not an empty one.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("d.bin"))));
    ChooseFolder(form, dir.path());
    std::deque<std::string> all = {ToSystemPath(rounds.path())};
    AnswerPathsFrom(all);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("PlanChooseCatalogues")),
                      Qt::LeftButton);
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QVERIFY(ShownColumn(form, NameColumn).isEmpty());
    QVERIFY2(verdict->text().startsWith(QStringLiteral("0 张光盘")), qPrintable(verdict->text()));
    QVERIFY2(verdict->text().contains(QStringLiteral("这次规划 0 个文件")), qPrintable(verdict->text()));
    QVERIFY(panel->findChildren<QProgressBar*>().isEmpty());

    // Unchecked, the plan is of the whole folder again, numbered from 1.
    onlyNew->click();
    QCOMPARE(ShownColumn(form, NameColumn).size(), 4);
    QVERIFY(!verdict->text().contains("之前的光盘"));
    QVERIFY(ShownColumn(form, DiscColumn).contains("1"));
  }

  // The choice and its catalogues are remembered; a catalogue that cannot be read is an error
  // and leaves no plan on show.
  void rememberedAcrossARestart() {
    QTemporaryDir rounds;
    const std::string catalogue = ToSystemPath(rounds.filePath(QStringLiteral("missing.tsv")));
    {
      Shown shown;
      TForm1& form = shown.form;
      form.SetPanelOpen(true);
      std::deque<std::string> answers = {ToSystemPath(rounds.path()) + "\n" + catalogue};
      AnswerPathsFrom(answers);
      QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("PlanChooseCatalogues")),
                        Qt::LeftButton);
      QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    }
    Shown again;
    TForm1& form = again.form;
    form.SetPanelOpen(true);
    QVERIFY(form.findChild<QCheckBox*>(QStringLiteral("PlanOnlyNew"))->isChecked());
    QCOMPARE(form.findChild<PlanPanel*>(QStringLiteral("PlanPanel"))->Choices().after, (std::vector<std::string>{ToSystemPath(rounds.path()), catalogue}));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("PlanCatalogues"))->text(),
             QFileInfo(rounds.path()).fileName() + QStringLiteral(" 等 2 个"));

    QTemporaryDir dir;
    MakeTree(dir.path(), {"a.bin=1"});
    ChooseFolder(form, dir.path());
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QCOMPARE(errors_.size(), 1);
    QVERIFY(!form.Shown().has_value());
  }
};

QTEST_MAIN(Form1ArchiveTest)
#include "form1_archive_test.moc"
