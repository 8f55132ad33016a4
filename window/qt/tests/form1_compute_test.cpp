// The compute button through to the saved script: the discs in the table, the save dialog, and
// each way a computation or its save can fail.
#include "form1_fixture.h"

using namespace form1_fixture;

class Form1ComputeTest : public QObject, protected Form1Fixture {
  Q_OBJECT

 private slots:
  void initTestCase() { InitTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  // After a computation the disc column sorts by disc number, the entries on no disc first.
  void discColumnAfterCompute() {
    QTemporaryDir dir;
    MakeTree(dir.path(), BigTree());
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QVERIFY(errors_.isEmpty());

    ClickHeader(shown.form, DiscColumn);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(ShownColumn(shown.form, DiscColumn), (QStringList{"0", "1", "1", "1", "1", "2"}));
    QCOMPARE(ShownColumn(shown.form, NameColumn).front(), QStringLiteral("big.iso"));
    QCOMPARE(ShownColumn(shown.form, NameColumn).back(), QStringLiteral("b dir"));
  }

  // The compute button sorts by size, writes every disc number, and saves the script the
  // buffer holds; run, that script puts every entry into its disc's folder.
  void computeSavesScript() {
    QTemporaryDir dir;
    QTemporaryDir out;
    MakeTree(dir.path(), BigTree());
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    const QString script = out.filePath(QStringLiteral("plan"));
    SaveNextAs(script);
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(saveAsked_, 1);
    QCOMPARE(saveFilter_, FromSystemText(ScriptFilter(NativeScriptFlavour())));
    QCOMPARE(saveDefaultExt_, FromSystemText(ScriptDefaultExt(NativeScriptFlavour())));
    QVERIFY(shown.form.PackItems().empty());

    QStringList sizes = ShownColumn(shown.form, SizeColumn);
    QCOMPARE(sizes, (QStringList{"2", "4", "976564", "2441408", "2929688", "4589844"}));
    const QMap<QString, QString> discs = BigTreeDiscs();
    const QStringList names = ShownColumn(shown.form, NameColumn);
    const QStringList shownDiscs = ShownColumn(shown.form, DiscColumn);
    for (qsizetype row = 0; row < names.size(); ++row) {
      QCOMPARE(shownDiscs[row], discs.value(names[row]));
    }

    const QString saved =
        script + QLatin1Char('.') +
        QString::fromStdString(DefaultSuffix(ScriptDefaultExt(NativeScriptFlavour())));
    QCOMPARE(ReadAll(saved), QByteArray::fromStdString(shown.form.Memo1().Text()));
    QVERIFY(shown.form.Memo1().Count() > 0);

#ifndef _WIN32
    QCOMPARE(QProcess::execute(QStringLiteral("sh"), {saved}), 0);
    for (auto it = discs.begin(); it != discs.end(); ++it) {
      const QString folder = it.value() == QStringLiteral("0")
                                 ? dir.path()
                                 : dir.filePath(it.value().rightJustified(4, QLatin1Char('0')));
      QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + it.key()), qPrintable(it.key()));
    }
    QCOMPARE(Sorted(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)),
             (QStringList{"0001", "0002", "big.iso"}));
#endif
  }

  void cancelWritesNothing() {
    QTemporaryDir dir;
    QTemporaryDir out;
    MakeTree(dir.path(), {"one.bin=1", "two.bin=3000"});
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    CancelNextSave();
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QCOMPARE(saveAsked_, 1);
    QVERIFY(errors_.isEmpty());
    QVERIFY(QDir(out.path()).isEmpty());
    QCOMPARE(Sorted(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)),
             (QStringList{"one.bin", "two.bin"}));
    // The lines stay in the buffer until the next computation.
    QVERIFY(shown.form.Memo1().Count() > 0);
    QVERIFY(shown.form.PackItems().empty());
  }

  // Before any folder there is nothing to plan, and a script could only make its disc folders
  // wherever it happened to run: the window says so and offers no script.
  void computeBeforeAnyFolder() {
    Shown shown;
    shown.form.SetPanelOpen(true);
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QCOMPARE(errors_, QStringList{QStringLiteral("还没有选择目录：请先点“选择目录”。")});
    QCOMPARE(saveAsked_, 0);
    QCOMPARE(shown.form.Memo1().Count(), 0);
    QVERIFY(!shown.form.Shown());
    QCOMPARE(shown.form.findChild<QLabel*>(QStringLiteral("PlanVerdict"))->text(),
             QStringLiteral("尚未计算"));
  }

  // An empty folder still opens disc 1 in the classic plan, by its full path; the other plans
  // need no disc.
  void computeEmptyFolder() {
    QTemporaryDir dir;
    QTemporaryDir out;
    Shown shown;
    TForm1& form = shown.form;
    form.SetPanelOpen(true);
    ChooseFolder(form, dir.path());
    const QString script = out.filePath(
        QStringLiteral("plan.") +
        QString::fromStdString(DefaultSuffix(ScriptDefaultExt(NativeScriptFlavour()))));
    SaveNextAs(script);
    QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    auto* verdict = form.findChild<QLabel*>(QStringLiteral("PlanVerdict"));
    QCOMPARE(verdict->text(), QStringLiteral("1 张光盘——已是最少"));
    QVERIFY2(ReadAll(script).contains(QFileInfo(dir.path()).canonicalFilePath().toUtf8() + "/0001"),
             ReadAll(script).constData());
    Choose(form.findChild<QComboBox*>(QStringLiteral("PlanStrategy")), 1);
    QCOMPARE(verdict->text(), QStringLiteral("0 张光盘——已是最少"));
    QVERIFY(form.Memo1().Text().find("0001") == std::string::npos);
  }

  // A folder split before already holds 0001: no script is offered, nothing is written.
  void existingDiscFolderStopsCompute() {
    QTemporaryDir dir;
    MakeTree(dir.path(), {"0001/", "a.bin=1"});
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_.front().contains(QStringLiteral("“0001”")), qPrintable(errors_.front()));
    QCOMPARE(saveAsked_, 0);
    QCOMPARE(shown.form.Memo1().Count(), 0);
    QVERIFY(shown.form.PackItems().empty());
  }

  // The listing is older than the folder: a script run since made 0001. Still no script.
  void discFolderMadeSinceListingStopsCompute() {
    QTemporaryDir dir;
    MakeTree(dir.path(), {"a.bin=1"});
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("0001")));
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_.front().contains(QStringLiteral("“0001”")), qPrintable(errors_.front()));
    QCOMPARE(saveAsked_, 0);
    QCOMPARE(shown.form.Memo1().Count(), 0);
  }

  // A size beyond 32 bits stops the computation before any disc number is written.
  void sizeBeyond32BitsStopsCompute() {
    QTemporaryDir dir;
    MakeTree(dir.path(), {"huge.img=2199023255552", "small.bin=1"});  // 2147483648 KB
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QCOMPARE(errors_, QStringList{"'2147483648' is not a valid integer value"});
    QCOMPARE(saveAsked_, 0);
    QCOMPARE(ShownColumn(shown.form, DiscColumn), (QStringList{"    ", "    "}));
    QCOMPARE(ShownColumn(shown.form, NameColumn), (QStringList{"small.bin", "huge.img"}));
    QCOMPARE(shown.form.Memo1().Count(), 0);
    QVERIFY(shown.form.PackItems().empty());
  }

  void saveFailureShowsReason() {
    QTemporaryDir dir;
    QTemporaryDir out;
    MakeTree(dir.path(), {"a.bin=1"});
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    const QString script = out.filePath(QStringLiteral("missing/plan.sh"));
    SaveNextAs(script);
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QCOMPARE(errors_.size(), 1);
    const QString start = QStringLiteral("Cannot create file \"%1\". ").arg(script);
    QVERIFY2(errors_.front().startsWith(start) && errors_.front().size() > start.size(),
             qPrintable(errors_.front()));
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("missing"))));
    QVERIFY(shown.form.Memo1().Count() > 0);
  }

#ifndef _WIN32
  // The save goes through the same file service as the command line: what is no file is
  // refused in plain words and stays as it was, and the lines stay in the buffer.
  // Names with the extension the dialog would add, so each is taken as it is.

  void saveRefusesWhatIsNoFile_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    const QString leftAsItIs = QStringLiteral(", not a file; it was left as it is.");
    const QString linkToNoFile =
        QStringLiteral("That is a link that leads to no file; it was left as it is.");
    QTest::newRow("folder") << "folder.sh"
                            << "That is a folder; give the name of a file in it.";
    QTest::newRow("folder/") << "folder.sh/"
                             << "That is a folder; give the name of a file in it.";
    QTest::newRow("fifo") << "fifo.sh"
                          << "That is a named pipe" + leftAsItIs;
    QTest::newRow("socket") << "sock.sh"
                            << "That is a socket" + leftAsItIs;
    QTest::newRow("link to a fifo") << "to-fifo.sh" << linkToNoFile;
    QTest::newRow("dangling link") << "dangling.sh" << linkToNoFile;
  }

  void saveRefusesWhatIsNoFile() {
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    MakeTree(dir.path(), {"a.bin=1"});
    const testing::TempTree out;
    out.Folder("folder.sh");
    out.Fifo("fifo.sh");
    out.Socket("sock.sh");
    out.Link("to-fifo.sh", "fifo.sh");
    out.Link("dangling.sh", "nowhere");
    const std::string path = out.Path(target.toStdString());
    struct stat before {};
    QCOMPARE(::lstat(path.c_str(), &before), 0);
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    SaveNextAs(QString::fromStdString(path));
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QCOMPARE(errors_, QStringList{QStringLiteral("Cannot create file \"%1\". %2")
                                      .arg(QString::fromStdString(path), reason)});
    struct stat after {};
    QCOMPARE(::lstat(path.c_str(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QVERIFY(shown.form.Memo1().Count() > 0);
  }
#endif

  // Each computation starts from an empty buffer: two saves give two files of one plan each.
  void twoComputationsTwoFiles() {
    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir out;
    MakeTree(first.path(), {"first-only.bin=1"});
    MakeTree(second.path(), {"second-a.bin=1", "second-b.bin=5000"});
    const QString script1 = out.filePath(QStringLiteral("one.sh"));
    const QString script2 = out.filePath(QStringLiteral("two.sh"));
    Shown shown;

    ChooseFolder(shown.form, first.path());
    SaveNextAs(script1);
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    const QByteArray plan1 = ReadAll(script1);

    ChooseFolder(shown.form, second.path());
    SaveNextAs(script2);
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    const QByteArray plan2 = ReadAll(script2);

    QVERIFY(errors_.isEmpty());
    QCOMPARE(ReadAll(script1), plan1);
    QCOMPARE(plan2, QByteArray::fromStdString(shown.form.Memo1().Text()));
    QVERIFY(plan1.contains("first-only.bin") && !plan1.contains("second-"));
    QVERIFY(plan2.contains("second-a.bin") && plan2.contains("second-b.bin"));
    QVERIFY(!plan2.contains("first-only.bin"));
  }

  // Computing again recomputes from the sizes in the table and replaces the file.
  void computeTwiceReplacesTheFile() {
    QTemporaryDir dir;
    QTemporaryDir out;
    MakeTree(dir.path(), {"a.bin=1", "b.bin=5000"});
    const QString script = out.filePath(QStringLiteral("plan.sh"));
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    SaveNextAs(script);
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    const QByteArray once = ReadAll(script);
    const QStringList rows = ShownRows(shown.form);
    SaveNextAs(script);
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QVERIFY(errors_.isEmpty());
    QCOMPARE(ReadAll(script), once);
    QCOMPARE(ShownRows(shown.form), rows);
  }
};

QTEST_MAIN(Form1ComputeTest)
#include "form1_compute_test.moc"
