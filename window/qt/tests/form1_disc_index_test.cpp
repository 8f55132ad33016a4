// 每张盘附上索引 of the plan panel: images and path lists made from the window put the set's
// catalogue and the disc's SHA256SUMS on every disc, with their room kept, unless the choice is
// left out; a plan too full for them is made again before any disc is.
#include "discsplit/planning/medium.h"
#include "form1_fixture.h"

using namespace form1_fixture;

class Form1DiscIndexTest : public QObject, protected Form1Fixture {
  Q_OBJECT

 private slots:
  void initTestCase() {
    InitTestCase();
    if (!Form1Actions::MakesImages()) QSKIP("this build makes no images");
    if (QStandardPaths::findExecutable(QStringLiteral("xorriso")).isEmpty()) {
      QSKIP("xorriso is not installed; bash scripts/setup.sh test installs it");
    }
  }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  // On by default and remembered either way; on, each image checks itself with sha256sum and
  // the path lists bring the same files; off, the discs hold the folder's files alone.
  void imagesCarryTheIndexUnlessLeftOut_data() {
    QTest::addColumn<bool>("index");
    QTest::newRow("chosen (the default)") << true;
    QTest::newRow("left out") << false;
  }

  void imagesCarryTheIndexUnlessLeftOut() {
    QFETCH(bool, index);
    QTemporaryDir dir;
    MakeTree(dir.path(), {"a.txt=5000", "d/b.bin=70000", "名字.txt=10"});
    Shown shown;
    TForm1& form = shown.form;
    form.SetPanelOpen(true);
    auto* choice = form.findChild<QCheckBox*>(QStringLiteral("PlanDiscIndex"));
    QVERIFY(choice != nullptr && choice->isVisible());
    QVERIFY(choice->isChecked());
    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    if (!index) choice->click();
    QCOMPARE(QtSettingsStore().Read("plan/disc-index"),
             index ? std::nullopt : std::optional<std::string>("false"));

    QTemporaryDir out;
    std::deque<std::string> answers = {ToSystemPath(out.filePath(QStringLiteral("images"))),
                                       ToSystemPath(out.filePath(QStringLiteral("lists")))};
    AnswerPathsFrom(answers);
    QTest::mouseClick(Button(form, "MakeImages"), Qt::LeftButton);
    QTest::mouseClick(Button(form, "WritePathLists"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QVERIFY(answers.empty());
    QCOMPARE(form.Shown()->index != nullptr, index);
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("PlanVerdict"))->text().contains(QStringLiteral("SHA256SUMS")), index);

    const QString image = out.filePath(QStringLiteral("images/") + QDir(dir.path()).dirName() + QStringLiteral("-0001.iso"));
    QTemporaryDir read;
    Extract(image, read.path());
    QStringList expected = FilesBelow(dir.path());
    if (index) expected += IndexFiles;
    expected.sort();
    QCOMPARE(FilesBelow(read.path()), expected);
    if (index) {
      QVERIFY2(ChecksumsPass(read.path()), qPrintable(ReadAll(read.filePath(QStringLiteral("SHA256SUMS")))));
      QVERIFY(ReadAll(read.filePath(QStringLiteral("DISCSPLIT-INDEX.tsv"))).contains("d/b.bin"));
    }
    // The path lists name the same files for the user's own burner.
    const QStringList made = FilesBelow(out.filePath(QStringLiteral("lists")));
    for (const QString& file : IndexFiles) {
      QCOMPARE(made.contains(QStringLiteral("0001.files/") + file), index);
    }
  }

  // A disc the plan fills to within a few sectors has no room for the index: the images' plan
  // is made again with its room, the panel shows that plan (the saved script, which still moves
  // as planned before, is no longer named beside it) and every disc checks itself.
  void aFullDiscIsPlannedAgainWithTheIndexRoom() {
    QTemporaryDir dir;
    QStringList tree;
    for (int file = 0; file < 100; ++file) tree << QStringLiteral("small/f%1.txt=3000").arg(file, 3, 10, QLatin1Char('0'));
    MakeTree(dir.path(), tree);
    Shown shown;
    TForm1& form = shown.form;
    form.OwnMedium() = CustomMedium("2M");
    form.SetPanelOpen(true);
    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QCOMPARE(form.Shown()->plan.discCount, 1);
    const int64_t free = form.Shown()->plan.capacity - form.Shown()->plan.discs.at(0).used;

    // The largest file that still leaves one disc, a few sectors at most to spare.
    QTemporaryDir out;
    const QString script = out.filePath(QStringLiteral("plan.sh"));
    bool full = false;
    for (int64_t sectors = free - 1; sectors > free - 40 && !full; --sectors) {
      QFile fill(dir.filePath(QStringLiteral("fill.bin")));
      QVERIFY(fill.open(QIODevice::WriteOnly));
      QVERIFY(fill.resize(sectors * 2048));
      fill.close();
      ChooseFolder(form, dir.path());
      SaveNextAs(script);
      QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
      full = form.Shown()->plan.discCount == 1;
    }
    QVERIFY(full);
    QVERIFY(form.findChild<QLabel*>(QStringLiteral("PlanSaved"))->isVisibleTo(&form));

    std::deque<std::string> answers = {ToSystemPath(out.filePath(QStringLiteral("images")))};
    AnswerPathsFrom(answers);
    QTest::mouseClick(Button(form, "MakeImages"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(form.Shown()->plan.discCount, 2);
    QVERIFY(!form.findChild<QLabel*>(QStringLiteral("PlanSaved"))->isVisibleTo(&form));
    QVERIFY(QFile::exists(script));
    QCOMPARE(notices_.last(), QStringLiteral("已制作 2 个映像，保存在 %1。").arg(out.filePath(QStringLiteral("images"))));

    QTemporaryDir read;
    QStringList all;
    for (int disc = 1; disc <= 2; ++disc) {
      const QString folder = read.filePath(QString::number(disc));
      Extract(out.filePath(QStringLiteral("images/%1-%2.iso").arg(QDir(dir.path()).dirName()).arg(disc, 4, 10, QLatin1Char('0'))),
              folder);
      QVERIFY2(ChecksumsPass(folder), qPrintable(ReadAll(folder + QStringLiteral("/SHA256SUMS"))));
      for (const QString& file : FilesBelow(folder)) {
        if (!IndexFiles.contains(file)) all << file;
      }
    }
    all.sort();
    QCOMPARE(all, FilesBelow(dir.path()));
    // A second action keeps the plan it already made.
    const DiscPlan before = form.Shown()->plan;
    answers = {ToSystemPath(out.filePath(QStringLiteral("lists")))};
    QTest::mouseClick(Button(form, "WritePathLists"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(form.Shown()->plan.discCount, before.discCount);
  }
};

QTEST_MAIN(Form1DiscIndexTest)
#include "form1_disc_index_test.moc"
