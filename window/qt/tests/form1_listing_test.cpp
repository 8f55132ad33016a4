// Choosing a folder and the listing it gives: by the button or a drop, cancelled, replaced, with
// parts that cannot be read; and the header clicks that sort the rows.
#include "form1_fixture.h"

using namespace form1_fixture;

// Drives the form as a user would, by choosing or dropping folders and clicking headers, and then
// compares the rows on show with a small tree made on disk. The fixture stands in for the dialogs:
// answers are armed before the click that needs them, and start folders, notices and errors are
// collected in lists that the tests read afterwards. Notices report trouble in reading a folder,
// errors a sort that failed, and several tests check that the other list stayed empty. Row texts
// join the four columns with a bar, the disc column being four blanks until discs are computed.
class Form1ListingTest : public QObject, protected Form1Fixture {
  Q_OBJECT

 private slots:
  void initTestCase() { InitTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  void button1ListsFolder_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("expectedRows");  // any order; the view shows listing order
    // Tree entries are a path and a size in bytes. Sizes are shown in KB, rounded up to whole
    // 2048-byte units: 1 byte gives 2, 4096 gives 4 and 3000 gives 4.
    QTest::newRow("files and a folder")
        << QStringList{"one.bin=1", "four.bin=4096", "sub/three.bin=3000"}
        << QStringList{"文件|one.bin|2|    ", "文件|four.bin|4|    ", "目录|sub|4|    "};
    QTest::newRow("empty folder") << QStringList{} << QStringList{};
    // Rounding is done per file and then summed: 2049 and 1 give 4 + 2 = 6, whereas their total of
    // 2050 bytes would give 4. An empty file takes 0, and hidden files are listed too.
    QTest::newRow("empty file, chinese names, hidden file")
        << QStringList{"空.txt=0", "电影 2019/a=2049", "电影 2019/b=1", ".hidden=2048"}
        << QStringList{"文件|空.txt|0|    ", "目录|电影 2019|6|    ", "文件|.hidden|2|    "};
  }

  void button1ListsFolder() {
    QFETCH(QStringList, tree);
    QFETCH(QStringList, expectedRows);
    // Declared before the form, so the form is destroyed first and the folder is removed after it.
    QTemporaryDir dir;
    MakeTree(dir.path(), tree);
    Shown shown;
    ChooseFolder(shown.form, dir.path());

    QCOMPARE(chooserStarts_.size(), 1);
    QCOMPARE(FromSystemText(shown.form.ChosenDir()), dir.path());
    const QStringList rows = ShownRows(shown.form);
    // Content is compared sorted because the order in which a file system returns entries varies.
    // The order itself is checked separately below, against what ListingOrder gives for the same
    // folder.
    QCOMPARE(Sorted(rows), Sorted(expectedRows));
    QStringList names;
    for (const QString& row : rows) names << row.section(QLatin1Char('|'), 1, 1);
    QCOMPARE(names, ListingOrder(dir.path()));
    QVERIFY(errors_.isEmpty());
    QVERIFY(notices_.isEmpty());
  }

  // Cancelling keeps the listing and the folder; the next chooser opens where the last
  // confirmed one ended.
  void cancelKeepsListing() {
    QTemporaryDir dir;
    MakeTree(dir.path(), {"one.bin=1", "four.bin=4096"});
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    const QStringList before = ShownRows(shown.form);
    QCOMPARE(before.size(), 2);

    CancelNextChoice();
    QTest::mouseClick(Button(shown.form, "Button1"), Qt::LeftButton);
    QCOMPARE(ShownRows(shown.form), before);
    QCOMPARE(FromSystemText(shown.form.ChosenDir()), dir.path());
    // With nothing chosen yet, the first chooser opens at the working directory.
    QCOMPARE(chooserStarts_, (QStringList{QDir::currentPath(), dir.path()}));
  }

  // A second choice replaces every row, disc numbers of an earlier computation included.
  void secondFolderReplacesFirst() {
    QTemporaryDir first;
    QTemporaryDir second;
    MakeTree(first.path(), {"one.bin=1", "four.bin=4096", "sub/three.bin=3000"});
    MakeTree(second.path(), {"other.txt=5000"});
    Shown shown;
    ChooseFolder(shown.form, first.path());
    // Only the script is declined here; the disc numbers are still expected in the table.
    CancelNextSave();
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    // The files take 2 + 4 + 4 = 10 KB, so a single disc holds them all.
    QCOMPARE(ShownColumn(shown.form, DiscColumn), (QStringList{"1", "1", "1"}));

    ChooseFolder(shown.form, second.path());
    // 5000 bytes need three units of 2 KB, hence 6, and the disc column is blank again.
    QCOMPARE(ShownRows(shown.form), QStringList{"文件|other.txt|6|    "});
    QCOMPARE(FromSystemText(shown.form.ChosenDir()), second.path());
  }

  // What could not be read is told once, after the listing, and the rows stay.
  void unreadableEntriesAreTold() {
#ifdef _WIN32
    QSKIP("needs folder permissions");
#else
    QTemporaryDir dir;
    MakeTree(dir.path(), {"fine.bin=4096"});
    const QStringList locked = {"locked1", "locked2", "locked3"};
    for (const QString& name : locked) {
      QVERIFY(QDir(dir.path()).mkdir(name));
      // An empty permission set lets nobody but a privileged user list the folder.
      QVERIFY(QFile::setPermissions(dir.filePath(name), QFileDevice::Permissions()));
    }
    Shown shown;
    {
      // Permission bits do not stop a superuser, so the guard is needed for the locked folders to
      // fail when the tests run as root. Its block covers just the choice and the listing.
      const NoReadOverride asAUser;
      ChooseFolder(shown.form, dir.path());
    }
    // One file and three locked folders: an unreadable folder keeps its row.
    QCOMPARE(ShownRows(shown.form).size(), 4);
    QCOMPARE(notices_.size(), 1);
    const QString notice = notices_.front();
    QVERIFY2(notice.contains(QStringLiteral("有 3 项无法读取")), qPrintable(notice));
    int named = 0;
    for (const QString& name : locked) named += notice.contains(dir.filePath(name)) ? 1 : 0;
    // Only two paths are named, and which two depends on the order of the listing, so they are
    // counted rather than spelled out.
    QVERIFY2(named == 2, qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("（权限不够）")), qPrintable(notice));
    QVERIFY(errors_.isEmpty());
#endif
  }

  // A folder that went away between the choice and the listing: an empty table, and the user
  // learns why.
  void vanishedFolderIsTold() {
    QTemporaryDir dir;
    // The folder is never created, which to the listing looks the same as one that has just
    // vanished.
    const QString gone = dir.filePath(QStringLiteral("gone"));
    Shown shown;
    ChooseFolder(shown.form, gone);
    QCOMPARE(View(shown.form)->model()->rowCount(), 0);
    // The choice stands even though listing it failed.
    QCOMPARE(FromSystemText(shown.form.ChosenDir()), gone);
    QCOMPARE(notices_.size(), 1);
    QVERIFY2(notices_.front().contains(gone), qPrintable(notices_.front()));
  }

  void surveyProblemText_data() {
    QTest::addColumn<int>("unreadable");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QStringList>("notNamed");
    QTest::addColumn<bool>("more");
    QTest::newRow("one") << 1 << QStringList{"/d/a"} << QStringList{"/d/a"} << QStringList{}
                         << false;
    QTest::newRow("two") << 2 << QStringList{"/d/a", "/d/b"} << QStringList{"/d/a", "/d/b"}
                         << QStringList{} << false;
    QTest::newRow("three") << 3 << QStringList{"/d/a", "/d/b", "/d/c"}
                           << QStringList{"/d/a", "/d/b"} << QStringList{"/d/c"} << true;
    // The count and the list of kept problems are independent. Here 60 entries failed but one path
    // is on record, so the ellipsis has to follow from the count: 60 is more than the one named.
    QTest::newRow("more than kept")
        << 60 << QStringList{"/d/a"} << QStringList{"/d/a"} << QStringList{} << true;
  }

  void surveyProblemText() {
    QFETCH(int, unreadable);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, named);
    QFETCH(QStringList, notNamed);
    QFETCH(bool, more);
    SurveyReport report;
    // Each path gets the same error code, EACCES, whose wording is expected in brackets directly
    // after the path.
    for (const QString& path : kept) report.problems.push_back({ToSystemPath(path), EACCES});
    report.unreadable = unreadable;
    const QString text = FromSystemText(SurveyProblemText(report));
    QVERIFY2(text.startsWith(QStringLiteral("有 %1 项无法读取").arg(unreadable)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("0 KB")), qPrintable(text));
    for (const QString& path : named) {
      QVERIFY2(text.contains(path + QStringLiteral("（权限不够）")), qPrintable(text));
    }
    for (const QString& path : notNamed) QVERIFY2(!text.contains(path), qPrintable(text));
    QCOMPARE(text.endsWith(QStringLiteral("……")), more);
  }

  // A folder dropped on the window lists as the chooser's would.
  void droppedFolderLists() {
    QTemporaryDir dir;
    MakeTree(dir.path(), {"one.bin=1", "sub/two.bin=3000"});
    Shown shown;
    TForm1& form = shown.form;
    QVERIFY(form.acceptDrops());
    // Plays a whole drag by hand and returns whether the enter event was accepted. The drop is
    // sent even after a refusal, so a refused drag must also leave the table empty. Both events
    // hold only a pointer to the mime data, which therefore has to outlive them.
    auto drop = [&](const QList<QUrl>& urls) {
      QMimeData data;
      data.setUrls(urls);
      const QPoint at(100, 100);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&form, &enter);
      const bool accepted = enter.isAccepted();
      QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&form, &dropped);
      // Runs the event loop briefly, so that a listing started by mistake would show up before the
      // row count is checked.
      QTest::qWait(50);
      return accepted;
    };
    // A file, or two folders, is no folder to choose.
    QVERIFY(!drop({QUrl::fromLocalFile(dir.filePath(QStringLiteral("one.bin")))}));
    // The same folder twice is still refused, because the number of URLs decides and not how many
    // different folders they name.
    QVERIFY(!drop({QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(dir.path())}));
    QCOMPARE(View(form)->model()->rowCount(), 0);
    QVERIFY(drop({QUrl::fromLocalFile(dir.path())}));
    // The rows may arrive after the drop event has returned, so the count is polled until it fits
    // or times out.
    QTRY_COMPARE(View(form)->model()->rowCount(), 2);
    QCOMPARE(FromSystemText(form.ChosenDir()), dir.path());
    QCOMPARE(Sorted(ShownColumn(form, NameColumn)), (QStringList{"one.bin", "sub"}));
    QVERIFY(errors_.isEmpty());
  }

  void headerClicks_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("expectedNames");  // after a sort that succeeds
    // Sizes show as 20, 2 and 4 KB. The name x is the one that cannot be read as a number.
    const QStringList numbered = {"10=20480", "9=1", "x=4096"};
    QTest::newRow("kind") << numbered << 0 << "List index out of bounds (-1)" << QStringList{};
    QTest::newRow("name not a number")
        << numbered << 1 << "'x' is not a valid integer value" << QStringList{};
    // The quoted text is the four blanks a row holds before any disc is computed.
    QTest::newRow("disc before computing")
        << numbered << 3 << "'    ' is not a valid integer value" << QStringList{};
    // 2, 4, 20: as text "20" would come before "4".
    QTest::newRow("size, numeric") << numbered << 2 << "" << QStringList{"9", "x", "10"};
    // Hexadecimal names count as numbers: 0x1F is 31 and so belongs between 10 and 100.
    QTest::newRow("names that are numbers") << QStringList{"100=1", "9=1", "10=1", "0x1F=1"} << 1
                                            << "" << QStringList{"9", "10", "0x1F", "100"};
  }

  void headerClicks() {
    QFETCH(QStringList, tree);
    QFETCH(int, column);
    QFETCH(QString, error);
    QFETCH(QStringList, expectedNames);
    QTemporaryDir dir;
    MakeTree(dir.path(), tree);
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    const QStringList listed = ShownRows(shown.form);

    ClickHeader(shown.form, column);
    if (!error.isEmpty()) {
      // Exactly one message per click, however many comparisons the sort would have made.
      QCOMPARE(errors_, QStringList{error});
      // A failed sort may leave the rows in another order, but none may be lost, doubled or
      // altered.
      QCOMPARE(Sorted(ShownRows(shown.form)), Sorted(listed));
    } else {
      QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
      QCOMPARE(ShownColumn(shown.form, NameColumn), expectedNames);
    }

    // The window carries on after a failure: the size column still sorts.
    errors_.clear();
    ClickHeader(shown.form, SizeColumn);
    QVERIFY(errors_.isEmpty());
    QStringList sizes = ShownColumn(shown.form, SizeColumn);
    // Neighbours are compared as numbers and may be equal, as in the tree whose four files all
    // take 2 KB.
    for (qsizetype i = 1; i < sizes.size(); ++i)
      QVERIFY(sizes[i - 1].toLongLong() <= sizes[i].toLongLong());
  }

  // Without rows there is nothing to compare or convert, so even the kind and disc columns, which
  // fail above, must stay silent.
  void headerClickOnEmptyTable() {
    Shown shown;
    for (int column = 0; column < ColumnCount; ++column) ClickHeader(shown.form, column);
    QVERIFY(errors_.isEmpty());
    QCOMPARE(View(shown.form)->model()->rowCount(), 0);
  }
};

QTEST_MAIN(Form1ListingTest)
#include "form1_listing_test.moc"
