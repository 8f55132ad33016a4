// The plan panel: the choices and the plan on show, never stale, the catalogue, images, path
// lists and the check of a disc, what a disc holds, and the settings that outlive the window.
#include "form1_fixture.h"

using namespace form1_fixture;

class Form1PlanPanelTest : public QObject, protected Form1Fixture {
  Q_OBJECT

 private slots:
  void initTestCase() { InitTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  // Closed at the stored size; its defaults are the plan the compute button always made, and a
  // medium chosen there plans discs whose images fit, split as asked.
  void planPanel() {
    QTemporaryDir dir;
    MakeTree(dir.path(), BigTree());
    Shown shown;
    TForm1& form = shown.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* panel = form.findChild<QWidget*>(QStringLiteral("PlanPanel"));
    QVERIFY(panel != nullptr);
    QVERIFY(!panel->isVisible());
    form.SetPanelOpen(true);
    QVERIFY(panel->isVisible());
    auto* medium = form.findChild<QComboBox*>(QStringLiteral("PlanMedium"));
    auto* strategy = form.findChild<QComboBox*>(QStringLiteral("PlanStrategy"));
    auto* split = form.findChild<QCheckBox*>(QStringLiteral("PlanSplit"));
    QCOMPARE(medium->currentData().toString(), QStringLiteral("dvd"));
    QCOMPARE(strategy->currentText(), QStringLiteral("大者优先"));
    QVERIFY(!split->isChecked());
    auto* verdict = form.findChild<QLabel*>(QStringLiteral("PlanVerdict"));
    QCOMPARE(verdict->text(), QStringLiteral("尚未计算"));

    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    const QMap<QString, QString> discs = BigTreeDiscs();
    const QStringList names = ShownColumn(form, NameColumn);
    for (qsizetype row = 0; row < names.size(); ++row) {
      QCOMPARE(ShownColumn(form, DiscColumn)[row], discs.value(names[row]));
    }
    QCOMPARE(verdict->text(), QStringLiteral("2 张光盘——已是最少"));
    QCOMPARE(panel->findChildren<QProgressBar*>().size(), 2);
    QVERIFY(form.findChild<QLabel*>(QStringLiteral("PlanTooBig"))->text().contains("big.iso"));

    // A CD, the fewest discs, split: each choice plans again at once, without a save dialog.
    // "b dir" (2.5 GB) is split into its one file, which is as big; every other entry but the
    // two smallest is too big as well.
    Choose(medium, medium->findData(QStringLiteral("cd74")));
    Choose(strategy, 1);
    split->click();
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(saveAsked_, 1);
    QVERIFY(ShownColumn(form, NameColumn).contains(QStringLiteral("b dir/b.bin")));
    QCOMPARE(verdict->text(), QStringLiteral("1 张光盘——已是最少"));
    QVERIFY(panel->findChildren<QProgressBar*>().front()->format().startsWith("第 1 盘：2 项"));
    QCOMPARE(form.Shown()->choices.medium, std::string("cd74"));
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("PlanChoices"))->text(),
             QStringLiteral("CD74\n盘数最少，拆分"));
    // Unsplit again, the table holds the folder's own entries once more.
    split->click();
    QVERIFY(ShownColumn(form, NameColumn).contains(QStringLiteral("b dir")));
    QVERIFY(!ShownColumn(form, NameColumn).contains(QStringLiteral("b dir/b.bin")));
    QVERIFY(Button(form, "Button2")->isEnabled());
  }

  // Never a plan made for other choices or another folder: a change of medium plans again (the
  // disc column with it), a new folder clears the plan, and the actions act on what is shown.
  void neverStale_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("medium") << "medium";
    QTest::newRow("packing") << "packing";
    QTest::newRow("new folder") << "folder";
  }

  void neverStale() {
    QFETCH(QString, change);
    QTemporaryDir dir;
    QTemporaryDir other;
    // On a DVD both fit on disc 1; on a CD of 650 MB each needs one of its own.
    MakeTree(dir.path(), {"a.bin=400000000", "b.bin=400000000"});
    MakeTree(other.path(), {"c.bin=1"});
    Shown shown;
    TForm1& form = shown.form;
    form.SetPanelOpen(true);
    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QCOMPARE(ShownColumn(form, DiscColumn), (QStringList{"1", "1"}));
    auto* verdict = form.findChild<QLabel*>(QStringLiteral("PlanVerdict"));
    QCOMPARE(verdict->text(), QStringLiteral("1 张光盘——已是最少"));

    QStringList expectedDiscs;
    QString expectedVerdict;
    if (change == QStringLiteral("medium")) {
      auto* medium = form.findChild<QComboBox*>(QStringLiteral("PlanMedium"));
      Choose(medium, medium->findData(QStringLiteral("cd74")));
      expectedDiscs = QStringList{"1", "2"};
      expectedVerdict = QStringLiteral("2 张光盘——已是最少");
    } else if (change == QStringLiteral("packing")) {
      Choose(form.findChild<QComboBox*>(QStringLiteral("PlanStrategy")), 2);
      expectedDiscs = QStringList{"1", "1"};
      expectedVerdict = QStringLiteral("1 张光盘——已是最少");
    } else {
      ChooseFolder(form, other.path());
      expectedDiscs = QStringList{"    "};
      expectedVerdict = QStringLiteral("尚未计算");
    }
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(Sorted(ShownColumn(form, DiscColumn)), expectedDiscs);
    QCOMPARE(verdict->text(), expectedVerdict);
    QCOMPARE(
        form.findChildren<QProgressBar*>(QRegularExpression(QStringLiteral("^PlanDisc"))).size(),
        change == QStringLiteral("folder") ? 0 : expectedDiscs.last().toInt());
    QCOMPARE(saveAsked_, 1);

    // The catalogue is of the plan on show, or there is none to make.
    QTemporaryDir out;
    const QString catalogue = out.filePath(QStringLiteral("plan.tsv"));
    std::deque<std::string> answers = {ToSystemPath(catalogue)};
    AnswerPathsFrom(answers);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("SaveCatalog")), Qt::LeftButton);
    if (change == QStringLiteral("folder")) {
      QCOMPARE(errors_, QStringList{QStringLiteral("请先选择目录并点“计算优化”，再按规划操作。")});
      QVERIFY(!QFile::exists(catalogue));
    } else {
      QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
      const QByteArray text = ReadAll(catalogue);
      QCOMPARE(text.count("\n1\t"), qsizetype{expectedDiscs.count(QStringLiteral("1"))});
      QCOMPARE(text.count("\n2\t"), qsizetype{expectedDiscs.count(QStringLiteral("2"))});
    }
  }

  // A choice changed with no plan on show plans nothing; the next compute uses it.
  void choiceWithoutPlanWaitsForCompute() {
    QTemporaryDir dir;
    MakeTree(dir.path(), {"a.bin=400000000", "b.bin=400000000"});
    Shown shown;
    TForm1& form = shown.form;
    form.SetPanelOpen(true);
    ChooseFolder(form, dir.path());
    auto* medium = form.findChild<QComboBox*>(QStringLiteral("PlanMedium"));
    Choose(medium, medium->findData(QStringLiteral("cd74")));
    QCOMPARE(ShownColumn(form, DiscColumn), (QStringList{"    ", "    "}));
    QVERIFY(!form.Shown());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QCOMPARE(Sorted(ShownColumn(form, DiscColumn)), (QStringList{"1", "2"}));
  }

  // The plan's actions: before a plan they say what to do first; after one the catalogue is
  // saved with checksums, and a copy of a disc checks out against it until a byte changes.
  void catalogueAndCheck() {
    QTemporaryDir dir;
    MakeTree(dir.path(), BigTree());
    Shown shown;
    TForm1& form = shown.form;
    form.SetPanelOpen(true);
    auto* save = form.findChild<QPushButton*>(QStringLiteral("SaveCatalog"));
    auto* verify = form.findChild<QPushButton*>(QStringLiteral("VerifyDisc"));
    QVERIFY(save != nullptr && verify != nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(errors_, QStringList{QStringLiteral("请先选择目录并点“计算优化”，再按规划操作。")});
    errors_.clear();

    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QTemporaryDir out;
    const QString catalogue = out.filePath(QStringLiteral("plan.json"));
    std::deque<std::string> answers = {ToSystemPath(catalogue)};
    AnswerPathsFrom(answers);
    form.findChild<QCheckBox*>(QStringLiteral("PlanChecksums"))->setChecked(true);
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(notices_, QStringList{QStringLiteral("目录清单已保存到 %1。").arg(catalogue)});
    QCOMPARE(information_, notices_);
    QVERIFY(QFile::exists(catalogue));

    // Disc 2 holds "b dir"; its copy, as a burned disc would hold it.
    const QString disc = out.filePath(QStringLiteral("0002"));
    QVERIFY(QDir().mkpath(disc + QStringLiteral("/b dir")));
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("b dir/b.bin")),
                        disc + QStringLiteral("/b dir/b.bin")));
    notices_.clear();
    answers = {ToSystemPath(catalogue), ToSystemPath(disc)};
    QTest::mouseClick(verify, Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(notices_,
             QStringList{QStringLiteral("第 2 张盘与目录清单相符：1 个文件，比较了大小和内容")});

    {
      QFile changed(disc + QStringLiteral("/b dir/b.bin"));
      QVERIFY(changed.open(QIODevice::ReadWrite));
      QVERIFY(changed.seek(1000));
      QVERIFY(changed.write("x", 1) == 1);
    }
    notices_.clear();
    answers = {ToSystemPath(catalogue), ToSystemPath(disc)};
    QTest::mouseClick(verify, Qt::LeftButton);
    QCOMPARE(notices_,
             QStringList{QStringLiteral("内容不同：b dir/b.bin\n第 2 张盘与目录清单不符：1 "
                                        "处问题（共 1 个文件，比较了大小和内容）")});
    // A disc that does not match is no success: a warning.
    QVERIFY(!information_.contains(notices_.front()));
  }

  // The images of a plan land in the folder chosen, one a disc, and check out against the
  // plan's catalogue; the path lists come with their script.
  void imagesAndPathLists() {
    QTemporaryDir dir;
    MakeTree(dir.path(), {"a.txt=5000", "d/b.bin=70000", "名字.txt=10"});
    Shown shown;
    TForm1& form = shown.form;
    form.SetPanelOpen(true);
    auto* images = form.findChild<QPushButton*>(QStringLiteral("MakeImages"));
    auto* lists = form.findChild<QPushButton*>(QStringLiteral("WritePathLists"));
    QVERIFY(images != nullptr && lists != nullptr);
    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QTemporaryDir out;
    std::deque<std::string> answers = {ToSystemPath(out.filePath(QStringLiteral("plan.tsv"))),
                                       ToSystemPath(out.path())};
    AnswerPathsFrom(answers);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("SaveCatalog")), Qt::LeftButton);
    QTest::mouseClick(images, Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    const QString image = out.filePath(QDir(dir.path()).dirName() + QStringLiteral("-0001.iso"));
    QVERIFY2(QFile::exists(image), qPrintable(image));
    QCOMPARE(notices_.last(), QStringLiteral("已制作 1 个映像，保存在 %1。").arg(out.path()));

    answers = {ToSystemPath(out.filePath(QStringLiteral("plan.tsv"))), ToSystemPath(image)};
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("VerifyDisc")), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(notices_.last(), QStringLiteral("第 1 张盘与目录清单相符：3 个文件，比较了大小"));

    answers = {ToSystemPath(out.path())};
    QTest::mouseClick(lists, Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("0001.list"))));
    QVERIFY(QFile::exists(out.filePath(QStringLiteral("make-discs.sh"))));
  }

  // A click on a disc's bar shows what it holds: its entries and their files, sizes and the room
  // left; the entries on no disc are one click away too.
  void discContents() {
    QTemporaryDir dir;
    MakeTree(dir.path(), BigTree());
    Shown shown;
    TForm1& form = shown.form;
    form.SetPanelOpen(true);
    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    auto seen = [&](QWidget* clicked) {
      QStringList lines;
      QTimer look;
      QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* view = QApplication::activeModalWidget();
        if (view == nullptr || !lines.isEmpty()) return;
        lines << view->findChild<QLabel*>(QStringLiteral("DiscContentsHeading"))->text();
        auto* tree = view->findChild<QTreeWidget*>(QStringLiteral("DiscContentsTree"));
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
          QTreeWidgetItem* item = tree->topLevelItem(i);
          lines << item->text(0) + QLatin1Char('|') + item->text(2);
          for (int j = 0; j < item->childCount(); ++j) {
            lines << QStringLiteral("  ") + item->child(j)->text(0) + QLatin1Char('|') +
                         item->child(j)->text(2);
          }
        }
        view->close();
      });
      look.start(20);
      QTest::mouseClick(clicked, Qt::LeftButton);
      for (int waited = 0; waited < 10000 && lines.isEmpty(); waited += 20) QTest::qWait(20);
      return lines;
    };
    QCOMPARE(
        seen(form.findChild<QWidget*>(QStringLiteral("PlanDisc2"))),
        (QStringList{
            QStringLiteral("第 2 盘：1 项，1 个文件，共 2.33 GiB；已用 2.33 GiB，剩余 2.05 GiB"),
            QStringLiteral("b dir|2,441,408"), QStringLiteral("  b.bin|2,441,408")}));
    QCOMPARE(seen(form.findChild<QPushButton*>(QStringLiteral("PlanShowTooBig"))),
             (QStringList{QStringLiteral("放不进任何一张光盘：1 项，1 个文件，共 4.38 GiB"),
                          QStringLiteral("big.iso|4,589,844")}));
    QVERIFY(errors_.isEmpty());
  }

#ifndef _WIN32
  // Closing the window while images are made stops the work at once and leaves no image, whole
  // or half-made, behind.

  void closeWhileMakingImages() {
    QTemporaryDir dir;
    QTemporaryDir out;
    MakeTree(dir.path(), {"big.bin=3000000000"});
    Shown shown;
    TForm1& form = shown.form;
    form.SetPanelOpen(true);
    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    std::deque<std::string> answers = {ToSystemPath(out.path())};
    AnswerPathsFrom(answers);
    bool closedWhileBusy = false;
    QTimer::singleShot(600, [&] {
      closedWhileBusy = form.Busy();
      form.close();
    });
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("MakeImages")), Qt::LeftButton);
    QVERIFY(closedWhileBusy);
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    QVERIFY(!form.Busy());
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{});
    QVERIFY(notices_.isEmpty());
    QVERIFY(errors_.isEmpty());
  }
#endif

  // The choices and the folders used outlive the window, in the user's settings file; the next
  // window shows them, and still opens at its own size with the panel closed.
  void settingsSurviveARestart() {
    QTemporaryDir dir;
    QTemporaryDir out;
    MakeTree(dir.path(), {"a.bin=1"});
    const QString file = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
                         QStringLiteral("/discsplit/discsplit.conf");
    QVERIFY2(!qgetenv("XDG_CONFIG_HOME").isEmpty(),
             "the test runs with a settings folder of its own");
    {
      Shown shown;
      TForm1& form = shown.form;
      form.SetPanelOpen(true);
      auto* medium = form.findChild<QComboBox*>(QStringLiteral("PlanMedium"));
      Choose(medium, medium->findData(QStringLiteral("bd25")));
      Choose(form.findChild<QComboBox*>(QStringLiteral("PlanStrategy")), 2);
      form.findChild<QCheckBox*>(QStringLiteral("PlanSplit"))->click();
      ChooseFolder(form, dir.path());
      CancelNextSave();
      QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
      std::deque<std::string> answers = {ToSystemPath(out.path())};
      AnswerPathsFrom(answers);
      QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("WritePathLists")),
                        Qt::LeftButton);
      QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    }
    const QByteArray saved = ReadAll(file);
    QVERIFY2(saved.contains("medium=bd25") && saved.contains("packing=in-order") &&
                 saved.contains("split=true") && saved.contains(QFile::encodeName(out.path())),
             saved.constData());

    Shown again;
    TForm1& form = again.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(689, 287));
    QVERIFY(!form.PanelOpen());
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("PlanMedium"))->currentData().toString(),
             QStringLiteral("bd25"));
    QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("PlanStrategy"))->currentText(),
             QStringLiteral("按名称顺序"));
    QVERIFY(form.findChild<QCheckBox*>(QStringLiteral("PlanSplit"))->isChecked());
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("PlanChoices"))->text(),
             QStringLiteral("BD25\n按名称顺序，拆分"));
    // The images' dialog opens where the last ones went.
    ChooseFolder(form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    std::deque<std::string> none;
    std::vector<PathQuestion> asked;
    AnswerPathsFrom(none, &asked);
    form.SetPanelOpen(true);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("MakeImages")), Qt::LeftButton);
    QCOMPARE(asked.size(), size_t{1});
    QCOMPARE(FromSystemText(asked[0].start), out.path());
  }
};

QTEST_MAIN(Form1PlanPanelTest)
#include "form1_plan_panel_test.moc"
