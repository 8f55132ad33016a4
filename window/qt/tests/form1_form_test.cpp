// The main window's stored form: its controls, sizes, columns, tab order and closing.
#include "form1_fixture.h"

using namespace form1_fixture;

// Checks the form's fixed geometry, properties and keyboard order by building a fresh form in each
// test, looking its controls up by object name and comparing what Qt reports with literal numbers.
// A table-driven test gets its rows from the slot of the same name ending in _data, and its QFETCH
// names must match the columns declared there. Tests share no form; what they do share is the
// fixture's recorded state, such as the count of save questions. The positions hang together, so
// moving one control means updating the resize and panel expectations too.
class Form1FormTest : public QObject, protected Form1Fixture {
  Q_OBJECT

 private slots:
  // Qt Test runs the private slots it finds in this class's own meta-object, so the fixture's
  // methods need these forwarders. initTestCase runs once before the tests, while init and cleanup
  // run around every test function and every data row.
  void initTestCase() { InitTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("caption");
    QTest::newRow("ListView1") << "ListView1" << QRect(8, 8, 577, 270) << true << "";
    QTest::newRow("Button1") << "Button1" << QRect(591, 8, 73, 49) << true << "选择目录";
    QTest::newRow("Button2") << "Button2" << QRect(591, 63, 73, 49) << true << "计算优化";
    // Memo1 is expected hidden although its parent is shown, so it must have been hidden in its
    // own right.
    QTest::newRow("Memo1") << "Memo1" << QRect(648, 237, 33, 41) << false << "";
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, visible);
    QFETCH(QString, caption);
    Shown shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.form));
    QWidget* control = shown.form.findChild<QWidget*>(name);
    // A failed QVERIFY returns from the test at once, so the lines below can use the pointer
    // without a null check.
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), &shown.form);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isVisible(), visible);
    // The cast gives null for the table and the memo, so their empty captions are placeholders
    // that are not compared.
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
    // Larger, the table stretches and the buttons keep to the right edge; back at the stored
    // size everything is where the stored form puts it.
    shown.form.resize(900, 500);
    // The form grows by 900 - 689 = 211 and 500 - 287 = 213. The table goes from 577 x 270 to 788
    // x 483, a button moves from x 591 to 802 at unchanged size, and Memo1 matches neither name
    // test and must stay put.
    QRect larger = geometry;
    if (name == QStringLiteral("ListView1")) larger.setSize(geometry.size() + QSize(211, 213));
    if (name.startsWith(QStringLiteral("Button"))) larger.translate(211, 0);
    QCOMPARE(control->geometry(), larger);
    shown.form.resize(689, 287);
    QCOMPARE(control->geometry(), geometry);
  }

  // The toggle sits in the free room under the buttons, over none of the stored controls, and
  // opens the panel below the form, which stays as it is; closing it gives the stored form back.
  void panelToggle() {
    Shown shown;
    TForm1& form = shown.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* toggle = form.findChild<QToolButton*>(QStringLiteral("PanelToggle"));
    auto* choices = form.findChild<QLabel*>(QStringLiteral("PlanChoices"));
    auto* panel = form.findChild<QWidget*>(QStringLiteral("PlanPanel"));
    QVERIFY(toggle != nullptr && choices != nullptr && panel != nullptr);
    QVERIFY(toggle->isVisible());
    QVERIFY(!panel->isVisible());
    // The hidden Memo1 counts as well: its place must stay free although nothing is drawn there.
    for (const char* stored : {"ListView1", "Button1", "Button2", "Memo1"}) {
      const QRect place = form.findChild<QWidget*>(QLatin1String(stored))->geometry();
      QVERIFY2(!place.intersects(toggle->geometry()), stored);
      QVERIFY2(!place.intersects(choices->geometry()), stored);
    }
    QVERIFY(form.rect().contains(toggle->geometry()));
    QVERIFY(form.rect().contains(choices->geometry()));
    QCOMPARE(choices->text(), QStringLiteral("DVD（默认）\n大者优先"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(form.PanelOpen());
    // Opening adds 250 to the height, 287 to 537, and the panel starts at y 287, exactly where the
    // closed form ended, so the table keeps its size.
    QCOMPARE(form.size(), QSize(689, 287 + 250));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->geometry().top(), 287);
    QCOMPARE(View(form)->geometry(), QRect(8, 8, 577, 270));
    // Taller still, table and panel share the height.
    form.resize(800, 737);
    // From 537 to 737 there are 200 extra pixels, 100 for each. The table grows from 270 to 370
    // and the panel's top moves from 287 to 387. The panel ends at 387 + 342 = 729, 8 above the
    // bottom edge, and its width is 800 less 8 on both sides.
    QCOMPARE(View(form)->geometry(), QRect(8, 8, 688, 370));
    QCOMPARE(panel->geometry(), QRect(8, 387, 784, 342));
    // Back to the height that opening gave, so that closing is expected to end at the stored 287
    // again.
    form.resize(689, 537);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!form.PanelOpen());
    QVERIFY(!panel->isVisible());
    QCOMPARE(form.size(), QSize(689, 287));
    QCOMPARE(View(form)->geometry(), QRect(8, 8, 577, 270));
  }

  void form() {
    Shown shown;
    TForm1& form = shown.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(689, 287));
    QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
    // With no layout installed, nothing but the form's own code places the controls, which is why
    // exact rectangles can be tested.
    QVERIFY(form.layout() == nullptr);
    QVERIFY(form.minimumSize() != form.maximumSize());  // a sizeable frame
    // QFont reports -1 as pixel size when a font was set in points, so this also pins the unit.
    // The button check shows that the font reaches the children.
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(Button(form, "Button1")->font().pixelSize(), 11);
    QCOMPARE(form.font().families(), FormFont().families());
    QCOMPARE(form.backgroundRole(), QPalette::Button);
    QVERIFY(form.autoFillBackground());
    QVERIFY(form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().isEmpty());
    QCOMPARE(form.Memo1().Count(), 0);
    // The expected texts come from the same helper functions instead of literals, so the check
    // holds for whichever flavour NativeScriptFlavour() returns.
    QCOMPARE(form.SaveDialog1().Filter, std::string(ScriptFilter(NativeScriptFlavour())));
    QCOMPARE(form.SaveDialog1().DefaultExt, std::string(ScriptDefaultExt(NativeScriptFlavour())));
    QVERIFY(form.SaveDialog1().FileName.empty());
  }

  void columns_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("width");
    // The widths add up to 60 + 310 + 140 + 40 = 550, which leaves 27 of the table's 577 pixels.
    QTest::newRow("kind") << 0 << "类型" << 60;
    QTest::newRow("name") << 1 << "名称" << 310;
    QTest::newRow("size") << 2 << "光盘中占用大小(单位KB)" << 140;
    QTest::newRow("disc") << 3 << "盘号" << 40;
  }

  void columns() {
    QFETCH(int, column);
    QFETCH(QString, header);
    QFETCH(int, width);
    Shown shown;
    QTableView* view = View(shown.form);
    QCOMPARE(view->model()->columnCount(), 4);
    QCOMPARE(view->model()->headerData(column, Qt::Horizontal).toString(), header);
    QCOMPARE(view->horizontalHeader()->sectionSize(column), width);
    QCOMPARE(view->columnWidth(column), width);
  }

  void listViewIsAReportView() {
    Shown shown;
    QTableView* view = View(shown.form);
    QVERIFY(view->showGrid());
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!view->verticalHeader()->isVisible());
    QVERIFY(view->horizontalHeader()->isVisible());
    QVERIFY(view->horizontalHeader()->sectionsClickable());
    QVERIFY(!view->isSortingEnabled());  // the table's own sort runs, never the view's
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    // One fixed, compact height for every row.
    QCOMPARE(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // No folder was chosen, so there is no row to measure and the default height is read instead.
    // The lower bound leaves room for a line of text, the upper one keeps rows compact.
    const int rowHeight = view->verticalHeader()->defaultSectionSize();
    QVERIFY2(rowHeight >= view->fontMetrics().height() && rowHeight <= 20,
             qPrintable(QString::number(rowHeight)));
  }

  void tabOrder() {
    Shown shown;
    TForm1& form = shown.form;
    const QStringList controls = {"ListView1", "Button1", "Button2", "Memo1"};
    QStringList chain;
    QWidget* widget = View(form);
    // The focus chain is a ring that also holds widgets outside the list, such as the panel's, so
    // names are filtered and the walk stops on returning to the table. The body has to run before
    // the test because start and end are the same widget.
    do {
      if (controls.contains(widget->objectName())) chain << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != View(form));
    QCOMPARE(chain, controls);

    // The hidden buffer takes no focus: Tab goes round the three visible controls, then the
    // panel's toggle, which comes after them.
    form.activateWindow();
    // Keyboard focus exists only in an active window; without this wait focusWidget() could be
    // null in the loop below.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    View(form)->setFocus();
    QStringList visited;
    // Four presses make one full round, ending on the table where it began. The focus widget is
    // asked for anew each time because the previous Tab moved it.
    for (int i = 0; i < 4; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{"Button1", "Button2", "PanelToggle", "ListView1"}));
  }

  // Closing at an idle moment ends the program: no question asked, nothing written.
  void closeEndsWithoutAsking() {
    QTemporaryDir dir;
    MakeTree(dir.path(), {"a.bin=1"});
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Shown shown;
    ChooseFolder(shown.form, dir.path());
    // Armed before the click, since computing is what asks where to save.
    CancelNextSave();
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    // Qt quits after the last window closes only if both this attribute and the application
    // setting are on. Checking the two stands in for really leaving an event loop.
    QVERIFY(shown.form.testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(QApplication::quitOnLastWindowClosed());
    QVERIFY(shown.form.close());
    QVERIFY(!shown.form.isVisible());
    // The one question came from the click on Button2, so closing added none.
    QCOMPARE(saveAsked_, 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included below because a
// Q_OBJECT class defined in a .cpp otherwise has no meta-object code to link with.
QTEST_MAIN(Form1FormTest)
#include "form1_form_test.moc"
