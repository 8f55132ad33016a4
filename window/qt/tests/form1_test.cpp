// The main window driven as a user would: its stored form, the choose-folder button on real
// folders, header clicks, and the compute button through to the saved script. The dialogs and
// boxes are answered through the toolkit's seams.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <QToolButton>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>
#ifndef _WIN32
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "discsplit/planning/move_script.h"
#include "discsplit/platform/files.h"
#include "discsplit/window/form1.h"
#include "survey_gate.h"
#include "temp_tree.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace discsplit;

namespace {

#ifndef _WIN32
// Root reads every folder whatever its mode. While this lives, the threads this thread starts
// cannot either, as an ordinary user could not (the capabilities belong to each thread).
class NoReadOverride {
 public:
  NoReadOverride() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~NoReadOverride() {
    if (active_) ::syscall(SYS_capset, &header_, saved_);
  }
  NoReadOverride(const NoReadOverride&) = delete;
  NoReadOverride& operator=(const NoReadOverride&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};
#endif

// One entry of a fixture tree: "name=bytes" makes a (sparse) file, "name/" a folder; names may
// hold folders ("sub/three.bin=3000").
void MakeTree(const QString& root, const QStringList& entries) {
  for (const QString& entry : entries) {
    if (entry.endsWith(QLatin1Char('/'))) {
      QVERIFY(QDir(root).mkpath(entry));
      continue;
    }
    const qsizetype equals = entry.lastIndexOf(QLatin1Char('='));
    QVERIFY2(equals > 0, qPrintable(entry));
    const QString path = root + QLatin1Char('/') + entry.left(equals);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QVERIFY2(file.resize(entry.mid(equals + 1).toLongLong()), qPrintable(path));
  }
}

// The names directly inside `dir` in the order the system lists them.
QStringList ListingOrder(const QString& dir) {
  QStringList names;
  FolderSearch search(ToSystemPath(dir));
  DirEntry entry;
  while (search.Next(entry)) names << FromSystemText(entry.name);
  return names;
}

QTableView* View(TForm1& form) { return form.findChild<QTableView*>(QStringLiteral("ListView1")); }
QPushButton* Button(TForm1& form, const char* name) {
  return form.findChild<QPushButton*>(QLatin1String(name));
}

// The rows as the view shows them, each as "kind|name|size|disc".
QStringList ShownRows(TForm1& form) {
  const QAbstractItemModel* model = View(form)->model();
  QStringList rows;
  for (int row = 0; row < model->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < model->columnCount(); ++column) {
      cells << model->data(model->index(row, column)).toString();
    }
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

QStringList ShownColumn(TForm1& form, int column) {
  const QAbstractItemModel* model = View(form)->model();
  QStringList cells;
  for (int row = 0; row < model->rowCount(); ++row) {
    cells << model->data(model->index(row, column)).toString();
  }
  return cells;
}

void ClickHeader(TForm1& form, int column) {
  QHeaderView* header = View(form)->horizontalHeader();
  const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                      header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}

QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

// Top-level folders with enough files in them that a survey held at every report passes
// through several reports.
QStringList BusyTree() {
  QStringList tree;
  for (int folder = 1; folder <= 5; ++folder) {
    for (int file = 0; file < 300; ++file) {
      tree << QStringLiteral("dir %1/f%2=%3").arg(folder).arg(file).arg(1000 * file);
    }
  }
  return tree;
}

SurveyPanel* Panel(TForm1& form) {
  return form.findChild<SurveyPanel*>(QStringLiteral("SurveyPanel"));
}

// The panel's figures as the user reads them.
QString PanelText(TForm1& form) {
  QStringList texts;
  for (const char* name : {"SurveyEntry", "SurveyEntries", "SurveyFiles"}) {
    texts << Panel(form)->findChild<QLabel*>(QLatin1String(name))->text();
  }
  return texts.join(QLatin1Char('|'));
}

// Surveys on one thread, reporting at every chance, each report held by `gate`.
void HoldSurveys(TForm1& form, SurveyGate& gate) {
  form.Survey().threads = 1;
  form.Survey().interval = std::chrono::milliseconds(0);
  form.Survey().progressHook = gate.Hook();
}

// Clicks `button` and runs `step` every few milliseconds until the click's handler returns: a
// survey waits in the window's event loop, which keeps the timer going. A survey that never
// ends is let through `gate` and stopped by closing the window; the answer is then false.
[[nodiscard]] bool WhileClicking(TForm1& form, SurveyGate& gate, QPushButton* button,
                                 const std::function<void()>& step) {
  QElapsedTimer elapsed;
  elapsed.start();
  bool timedOut = false;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (elapsed.elapsed() > 30000 && !timedOut) {
      timedOut = true;
      gate.Open();
      form.close();
      return;
    }
    step();
  });
  timer.start();
  QTest::mouseClick(button, Qt::LeftButton);
  return !timedOut;
}

// Picks item `index` of `box` as the user does, which is what the window listens to.
void Choose(QComboBox* box, int index) {
  QVERIFY(index >= 0);
  box->setCurrentIndex(index);
  emit box->activated(index);
}

// Counts the times a widget was painted.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// The files figure of a panel text ("已发现 1,234 个文件").
qint64 FilesFigure(const QString& text) {
  static const QRegularExpression files(QStringLiteral("已发现 ([0-9,]+) 个文件"));
  const QRegularExpressionMatch match = files.match(text);
  return match.hasMatch() ? match.captured(1).remove(QLatin1Char(',')).toLongLong() : -1;
}

// The window under test, shown, with its model watched for inconsistent signals throughout.
struct Shown {
  Shown() : tester(View(form)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest) {
    form.show();
  }
  TForm1 form;
  QAbstractItemModelTester tester;
};

// A window that has listed a small folder and is about to survey a busy one, with a gate that
// holds the survey's reports: the setup of every test of what happens during a survey.
struct HeldSurvey {
  explicit HeldSurvey(const QStringList& firstTree = {"old.bin=1"}) {
    MakeTree(first.path(), firstTree);
    MakeTree(second.path(), BusyTree());
  }
  QTemporaryDir first;
  QTemporaryDir second;  // the busy folder
  Shown shown;
  TForm1& form = shown.form;
  SurveyGate gate;
  QStringList before;  // the rows of the first folder
};

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private:
  std::deque<std::optional<QString>> chooserAnswers_;
  QStringList chooserStarts_;
  std::deque<std::optional<QString>> saveAnswers_;
  int saveAsked_ = 0;
  QString saveFilter_;
  QString saveDefaultExt_;
  QStringList errors_;
  QStringList notices_;
  QStringList information_;  // the notices that were information, not warnings
  int unexpectedDialogs_ = 0;
  QTemporaryDir settingsHome_;
  int underWork_ = 0;  // dialogs and boxes that came while work still ran or its box showed

  // A dialog or a box comes only once the work before it has ended and its box is gone.
  void NoWorkUnder() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TForm1*>(widget);
      if (form == nullptr) continue;
      auto* box = form->findChild<SurveyPanel*>(QStringLiteral("SurveyPanel"));
      if (form->Busy() || (box != nullptr && box->isVisible())) ++underWork_;
    }
  }

  void ChooseNext(const QString& folder) { chooserAnswers_.emplace_back(folder); }
  void CancelNextChoice() { chooserAnswers_.emplace_back(std::nullopt); }
  void SaveNextAs(const QString& file) { saveAnswers_.emplace_back(file); }
  void CancelNextSave() { saveAnswers_.emplace_back(std::nullopt); }
  // The plan's actions take their files and folders from the front of `answers`, in turn; the
  // questions go to `asked` when given.
  static void AnswerPathsFrom(std::deque<std::string>& answers,
                              std::vector<PathQuestion>* asked = nullptr) {
    Seams().choosePath = [&answers, asked](const PathQuestion& question) -> std::optional<std::string> {
      if (asked != nullptr) asked->push_back(question);
      if (answers.empty()) return std::nullopt;
      std::string answer = std::move(answers.front());
      answers.pop_front();
      return answer;
    };
  }

  // Lists `folder` through the button and the scripted chooser.
  void ChooseFolder(TForm1& form, const QString& folder) {
    ChooseNext(folder);
    QTest::mouseClick(Button(form, "Button1"), Qt::LeftButton);
  }

  // Lists the scene's first folder and keeps its rows; the next survey is held at the gate.
  void ListFirst(HeldSurvey& scene) {
    ChooseFolder(scene.form, scene.first.path());
    scene.before = ShownRows(scene.form);
    HoldSurveys(scene.form, scene.gate);
  }

 private slots:
  void initTestCase() {
    // Run by hand, the test must not forget the user's own settings: it keeps its own.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
      QVERIFY(settingsHome_.isValid());
      qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome_.path()));
    }
  }

  void init() {
    // Every window starts from nothing remembered.
    QtSettingsStore().Clear();
    ChosenDir.clear();
    PackItems.clear();
    ForgetLastDirectory();
    chooserAnswers_.clear();
    chooserStarts_.clear();
    saveAnswers_.clear();
    saveAsked_ = 0;
    errors_.clear();
    notices_.clear();
    unexpectedDialogs_ = 0;
    Seams().selectDirectory = [this](const std::string& start) -> std::optional<std::string> {
      chooserStarts_ << FromSystemText(start);
      if (chooserAnswers_.empty()) {
        ++unexpectedDialogs_;
        return std::nullopt;
      }
      const std::optional<QString> answer = chooserAnswers_.front();
      chooserAnswers_.pop_front();
      if (!answer) return std::nullopt;
      return ToSystemPath(*answer);
    };
    Seams().saveDialog = [this](const TSaveDialog& dialog) -> std::optional<std::string> {
      NoWorkUnder();
      ++saveAsked_;
      saveFilter_ = FromSystemText(dialog.Filter);
      saveDefaultExt_ = FromSystemText(dialog.DefaultExt);
      if (saveAnswers_.empty()) {
        ++unexpectedDialogs_;
        return std::nullopt;
      }
      const std::optional<QString> answer = saveAnswers_.front();
      saveAnswers_.pop_front();
      if (!answer) return std::nullopt;
      return ToSystemPath(*answer);
    };
    Seams().errorBox = [this](const std::string& message) { errors_ << FromSystemText(message); };
    Seams().messageBox = [this](const std::string& message) {
      NoWorkUnder();
      notices_ << FromSystemText(message);
    };
    Seams().informationBox = [this](const std::string& message) {
      NoWorkUnder();
      notices_ << FromSystemText(message);
      information_ << FromSystemText(message);
    };
    underWork_ = 0;
    information_.clear();
  }

  void cleanup() {
    Seams() = ToolkitSeams{};
    QCOMPARE(unexpectedDialogs_, 0);
    QCOMPARE(underWork_, 0);
    QVERIFY(chooserAnswers_.empty());
    QVERIFY(saveAnswers_.empty());
  }

  // ---- the stored form ----

  void controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("caption");
    QTest::newRow("ListView1") << "ListView1" << QRect(8, 8, 577, 270) << true << "";
    QTest::newRow("Button1") << "Button1" << QRect(591, 8, 73, 49) << true << "选择目录";
    QTest::newRow("Button2") << "Button2" << QRect(591, 63, 73, 49) << true << "计算优化";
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
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), &shown.form);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->isVisible(), visible);
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
    // Larger, the table stretches and the buttons keep to the right edge; back at the stored
    // size everything is where the stored form puts it.
    shown.form.resize(900, 500);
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
    QCOMPARE(form.size(), QSize(689, 287 + 250));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->geometry().top(), 287);
    QCOMPARE(View(form)->geometry(), QRect(8, 8, 577, 270));
    // Taller still, table and panel share the height.
    form.resize(800, 737);
    QCOMPARE(View(form)->geometry(), QRect(8, 8, 688, 370));
    QCOMPARE(panel->geometry(), QRect(8, 387, 784, 342));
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
    QVERIFY(form.layout() == nullptr);
    QVERIFY(form.minimumSize() != form.maximumSize());  // a sizeable frame
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(Button(form, "Button1")->font().pixelSize(), 11);
    QCOMPARE(form.font().families(), FormFont().families());
    QCOMPARE(form.backgroundRole(), QPalette::Button);
    QVERIFY(form.autoFillBackground());
    QVERIFY(form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().isEmpty());
    QCOMPARE(form.Memo1().Count(), 0);
    QCOMPARE(form.SaveDialog1().Filter, std::string(ScriptFilter(NativeScriptFlavour())));
    QCOMPARE(form.SaveDialog1().DefaultExt, std::string(ScriptDefaultExt(NativeScriptFlavour())));
    QVERIFY(form.SaveDialog1().FileName.empty());
  }

  void columns_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("width");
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
    do {
      if (controls.contains(widget->objectName())) chain << widget->objectName();
      widget = widget->nextInFocusChain();
    } while (widget != View(form));
    QCOMPARE(chain, controls);

    // The hidden buffer takes no focus: Tab goes round the three visible controls, then the
    // panel's toggle, which comes after them.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    View(form)->setFocus();
    QStringList visited;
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
    CancelNextSave();
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QVERIFY(shown.form.testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(QApplication::quitOnLastWindowClosed());
    QVERIFY(shown.form.close());
    QVERIFY(!shown.form.isVisible());
    QCOMPARE(saveAsked_, 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
  }

  // ---- choosing a folder ----

  void button1ListsFolder_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("expectedRows");  // any order; the view shows listing order
    QTest::newRow("files and a folder")
        << QStringList{"one.bin=1", "four.bin=4096", "sub/three.bin=3000"}
        << QStringList{"文件|one.bin|2|    ", "文件|four.bin|4|    ", "目录|sub|4|    "};
    QTest::newRow("empty folder") << QStringList{} << QStringList{};
    QTest::newRow("empty file, chinese names, hidden file")
        << QStringList{"空.txt=0", "电影 2019/a=2049", "电影 2019/b=1", ".hidden=2048"}
        << QStringList{"文件|空.txt|0|    ", "目录|电影 2019|6|    ", "文件|.hidden|2|    "};
  }
  void button1ListsFolder() {
    QFETCH(QStringList, tree);
    QFETCH(QStringList, expectedRows);
    QTemporaryDir dir;
    MakeTree(dir.path(), tree);
    Shown shown;
    ChooseFolder(shown.form, dir.path());

    QCOMPARE(chooserStarts_.size(), 1);
    QCOMPARE(FromSystemText(ChosenDir), dir.path());
    const QStringList rows = ShownRows(shown.form);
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
    QCOMPARE(FromSystemText(ChosenDir), dir.path());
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
    CancelNextSave();
    QTest::mouseClick(Button(shown.form, "Button2"), Qt::LeftButton);
    QCOMPARE(ShownColumn(shown.form, DiscColumn), (QStringList{"1", "1", "1"}));

    ChooseFolder(shown.form, second.path());
    QCOMPARE(ShownRows(shown.form), QStringList{"文件|other.txt|6|    "});
    QCOMPARE(FromSystemText(ChosenDir), second.path());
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
      QVERIFY(QFile::setPermissions(dir.filePath(name), QFileDevice::Permissions()));
    }
    Shown shown;
    {
      const NoReadOverride asAUser;
      ChooseFolder(shown.form, dir.path());
    }
    QCOMPARE(ShownRows(shown.form).size(), 4);
    QCOMPARE(notices_.size(), 1);
    const QString notice = notices_.front();
    QVERIFY2(notice.contains(QStringLiteral("有 3 项无法读取")), qPrintable(notice));
    int named = 0;
    for (const QString& name : locked) named += notice.contains(dir.filePath(name)) ? 1 : 0;
    QVERIFY2(named == 2, qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("（权限不够）")), qPrintable(notice));
    QVERIFY(errors_.isEmpty());
#endif
  }

  // A folder that went away between the choice and the listing: an empty table, and the user
  // learns why.
  void vanishedFolderIsTold() {
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone"));
    Shown shown;
    ChooseFolder(shown.form, gone);
    QCOMPARE(View(shown.form)->model()->rowCount(), 0);
    QCOMPARE(FromSystemText(ChosenDir), gone);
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
    QTest::newRow("more than kept") << 60 << QStringList{"/d/a"} << QStringList{"/d/a"}
                                    << QStringList{} << true;
  }
  void surveyProblemText() {
    QFETCH(int, unreadable);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, named);
    QFETCH(QStringList, notNamed);
    QFETCH(bool, more);
    SurveyReport report;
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

  // ---- header clicks ----

  void headerClicks_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("expectedNames");  // after a sort that succeeds
    const QStringList numbered = {"10=20480", "9=1", "x=4096"};
    QTest::newRow("kind") << numbered << 0 << "List index out of bounds (-1)" << QStringList{};
    QTest::newRow("name not a number")
        << numbered << 1 << "'x' is not a valid integer value" << QStringList{};
    QTest::newRow("disc before computing")
        << numbered << 3 << "'    ' is not a valid integer value" << QStringList{};
    // 2, 4, 20: as text "20" would come before "4".
    QTest::newRow("size, numeric") << numbered << 2 << "" << QStringList{"9", "x", "10"};
    QTest::newRow("names that are numbers")
        << QStringList{"100=1", "9=1", "10=1", "0x1F=1"} << 1 << ""
        << QStringList{"9", "10", "0x1F", "100"};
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
      QCOMPARE(errors_, QStringList{error});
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
    for (qsizetype i = 1; i < sizes.size(); ++i) QVERIFY(sizes[i - 1].toLongLong() <= sizes[i].toLongLong());
  }

  void headerClickOnEmptyTable() {
    Shown shown;
    for (int column = 0; column < ColumnCount; ++column) ClickHeader(shown.form, column);
    QVERIFY(errors_.isEmpty());
    QCOMPARE(View(shown.form)->model()->rowCount(), 0);
  }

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

  // ---- the plan panel ----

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
    QCOMPARE(form.findChildren<QProgressBar*>(QRegularExpression(QStringLiteral("^PlanDisc"))).size(),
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
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("b dir/b.bin")), disc + QStringLiteral("/b dir/b.bin")));
    notices_.clear();
    answers = {ToSystemPath(catalogue), ToSystemPath(disc)};
    QTest::mouseClick(verify, Qt::LeftButton);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QCOMPARE(notices_, QStringList{QStringLiteral("第 2 张盘与目录清单相符：1 个文件，比较了大小和内容")});

    {
      QFile changed(disc + QStringLiteral("/b dir/b.bin"));
      QVERIFY(changed.open(QIODevice::ReadWrite));
      QVERIFY(changed.seek(1000));
      QVERIFY(changed.write("x", 1) == 1);
    }
    notices_.clear();
    answers = {ToSystemPath(catalogue), ToSystemPath(disc)};
    QTest::mouseClick(verify, Qt::LeftButton);
    QCOMPARE(notices_, QStringList{QStringLiteral(
                           "内容不同：b dir/b.bin\n第 2 张盘与目录清单不符：1 处问题（共 1 个文件，比较了大小和内容）")});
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

  // ---- computing ----

  // Sizes in KB: clip 2, 100% 4, c 976564, b 2441408, a 2929688, big 4589844 (too big for any
  // disc). Disc 1 takes a, c, 100% and clip; disc 2 takes b.
  static QStringList BigTree() {
    return {"clip one.avi=1", "100% done.txt=4096", "c.bin=1000000000", "b dir/b.bin=2500000000",
            "a.bin=3000000000", "big.iso=4700000256"};
  }
  static QMap<QString, QString> BigTreeDiscs() {
    return {{"clip one.avi", "1"}, {"100% done.txt", "1"}, {"c.bin", "1"},
            {"b dir", "2"},        {"a.bin", "1"},         {"big.iso", "0"}};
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
    QVERIFY(PackItems.empty());

    QStringList sizes = ShownColumn(shown.form, SizeColumn);
    QCOMPARE(sizes, (QStringList{"2", "4", "976564", "2441408", "2929688", "4589844"}));
    const QMap<QString, QString> discs = BigTreeDiscs();
    const QStringList names = ShownColumn(shown.form, NameColumn);
    const QStringList shownDiscs = ShownColumn(shown.form, DiscColumn);
    for (qsizetype row = 0; row < names.size(); ++row) {
      QCOMPARE(shownDiscs[row], discs.value(names[row]));
    }

    const QString saved = script + QLatin1Char('.') +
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
    QVERIFY(PackItems.empty());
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
    const QString script = out.filePath(QStringLiteral("plan.") +
                                        QString::fromStdString(DefaultSuffix(
                                            ScriptDefaultExt(NativeScriptFlavour()))));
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
    QVERIFY(PackItems.empty());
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
    QVERIFY(PackItems.empty());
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
    QTest::newRow("fifo") << "fifo.sh" << "That is a named pipe" + leftAsItIs;
    QTest::newRow("socket") << "sock.sh" << "That is a socket" + leftAsItIs;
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
    QCOMPARE(errors_,
             QStringList{QStringLiteral("Cannot create file \"%1\". %2")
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

  // ---- during a survey ----

  // The walk runs while the window goes on: the figures move on, the window paints and moves,
  // the other actions wait, and cancelling leaves the folder and the rows as they were.
  void surveyKeepsWindowResponsive() {
    HeldSurvey scene({"old one.bin=1", "old two.bin=5000"});
    auto& [first, second, shown, form, gate, before] = scene;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ListFirst(scene);
    const std::string chosenBefore = ChosenDir;
    QCOMPARE(before.size(), 2);

    PaintCounter panelPaints(Panel(form));
    QHeaderView* header = View(form)->horizontalHeader();
    QStringList texts;  // the panel's figures, once for each report it was shown
    bool actionsOff = true;
    bool listingKept = true;
    int paintsDuringSurvey = 0;
    enum class Stage { Watching, Moving, Cancelled } stage = Stage::Watching;
    const QPoint moveTo = form.pos() + QPoint(40, 30);
    ChooseNext(second.path());
    QVERIFY(WhileClicking(form, gate, Button(form, "Button1"), [&] {
      if (!form.Surveying()) return;
      actionsOff = actionsOff && !Button(form, "Button1")->isEnabled() &&
                   !Button(form, "Button2")->isEnabled() && !header->sectionsClickable();
      listingKept = listingKept && ShownRows(form) == before && ChosenDir == chosenBefore;
      paintsDuringSurvey = panelPaints.paints;
      if (!Panel(form)->isVisible() || !gate.Holding()) return;
      switch (stage) {
        case Stage::Watching: {
          const QString text = PanelText(form);
          if (!texts.isEmpty() && texts.back() == text) return;  // the last report not shown yet
          texts << text;
          if (texts.size() < 4) {
            gate.Pass();
            return;
          }
          // Neither a click nor an event that got through anyway may act now.
          ClickHeader(form, NameColumn);
          emit header->sectionClicked(NameColumn);
          QTest::mouseClick(Button(form, "Button2"), Qt::LeftButton);
          emit Button(form, "Button2")->clicked();
          form.move(moveTo);
          stage = Stage::Moving;
          return;
        }
        case Stage::Moving:
          if (form.pos() != moveTo) return;
          QTest::mouseClick(Panel(form)->findChild<QPushButton*>(QStringLiteral("SurveyCancel")),
                            Qt::LeftButton);
          stage = Stage::Cancelled;
          return;
        case Stage::Cancelled:
          return;
      }
    }));

    QVERIFY(stage == Stage::Cancelled);
    QVERIFY(gate.SawStop());
    QVERIFY(actionsOff);
    QVERIFY(listingKept);
    QVERIFY(paintsDuringSurvey > 0);
    QVERIFY2(texts.size() >= 4, qPrintable(texts.join(QLatin1Char('\n'))));
    for (qsizetype i = 1; i < texts.size(); ++i) {
      QVERIFY2(FilesFigure(texts[i]) > FilesFigure(texts[i - 1]),
               qPrintable(texts.join(QLatin1Char('\n'))));
    }
    QVERIFY2(texts.filter(QRegularExpression(QStringLiteral("^正在测量：dir [1-5]\\|"))).size() > 0,
             qPrintable(texts.join(QLatin1Char('\n'))));

    QCOMPARE(ShownRows(form), before);
    QCOMPARE(ChosenDir, chosenBefore);
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join(QLatin1Char('\n'))));
    QVERIFY(notices_.isEmpty());
    QCOMPARE(saveAsked_, 0);
    QVERIFY(!form.Surveying());
    QVERIFY(!Panel(form)->isVisible());
    QVERIFY(Button(form, "Button1")->isEnabled());
    QVERIFY(Button(form, "Button2")->isEnabled());
    QVERIFY(header->sectionsClickable());

    // Nothing of the cancelled survey lingers: the same folder lists in full.
    form.Survey() = SurveySettings{};
    ChooseFolder(form, second.path());
    QCOMPARE(ShownRows(form).size(), 5);
    QCOMPARE(FromSystemText(ChosenDir), second.path());
  }

  // The folder and the rows change together, when the survey is complete.
  void rowsAppearWhenComplete() {
    HeldSurvey scene;
    auto& [first, second, shown, form, gate, before] = scene;
    ListFirst(scene);
    int looks = 0;
    bool listingKept = true;
    ChooseNext(second.path());
    QVERIFY(WhileClicking(form, gate, Button(form, "Button1"), [&] {
      if (!gate.Holding()) return;
      listingKept = listingKept && ShownRows(form) == before &&
                    FromSystemText(ChosenDir) == first.path();
      if (++looks < 3) {
        gate.Pass();
      } else {
        gate.Open();
      }
    }));
    QVERIFY(looks >= 3);
    QVERIFY(listingKept);
    QCOMPARE(FromSystemText(ChosenDir), second.path());
    QCOMPARE(Sorted(ShownColumn(form, NameColumn)),
             (QStringList{"dir 1", "dir 2", "dir 3", "dir 4", "dir 5"}));
    QCOMPARE(ShownColumn(form, NameColumn), ListingOrder(second.path()));
    // 0 + 1000 + … + 299000 bytes, a block of 2048 for each file but the empty one.
    qint64 kb = 0;
    for (int file = 1; file < 300; ++file) kb += 2 * ((1000 * file + 2047) / 2048);
    QCOMPARE(ShownColumn(form, SizeColumn), QStringList(5, QString::number(kb)));
    QVERIFY(errors_.isEmpty());
    QVERIFY(notices_.isEmpty());
  }

  // Escape cancels wherever the focus is, as the panel's button does.
  void escapeCancelsSurvey() {
    HeldSurvey scene;
    auto& [first, second, shown, form, gate, before] = scene;
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ListFirst(scene);
    bool pressed = false;
    ChooseNext(second.path());
    QVERIFY(WhileClicking(form, gate, Button(form, "Button1"), [&] {
      if (pressed || !gate.Holding()) return;
      View(form)->setFocus();
      QTest::keyClick(View(form), Qt::Key_Escape);
      pressed = true;
    }));
    QVERIFY(pressed);
    QVERIFY(gate.SawStop());
    QCOMPARE(ShownRows(form), before);
    QCOMPARE(FromSystemText(ChosenDir), first.path());
    QVERIFY(notices_.isEmpty());

    // Idle, Escape does nothing at all.
    QTest::keyClick(View(form), Qt::Key_Escape);
    QCOMPARE(ShownRows(form), before);
  }

  // A failure inside the survey reaches the error box; the folder and the rows stay.
  void surveyFailureIsShown_data() {
    QTest::addColumn<int>("failingReport");
    QTest::newRow("first report") << 1;
    QTest::newRow("later report") << 3;
  }
  void surveyFailureIsShown() {
    QFETCH(int, failingReport);
    HeldSurvey scene;
    auto& [first, second, shown, form, gate, before] = scene;
    ListFirst(scene);
    gate.Open();
    gate.FailAt(static_cast<size_t>(failingReport), "Input/output error");
    ChooseFolder(form, second.path());
    QCOMPARE(errors_, QStringList{"Input/output error"});
    QCOMPARE(gate.Arrived(), static_cast<size_t>(failingReport));
    QCOMPARE(ShownRows(form), before);
    QCOMPARE(FromSystemText(ChosenDir), first.path());
    QVERIFY(notices_.isEmpty());
    QVERIFY(!form.Surveying());
    QVERIFY(Button(form, "Button1")->isEnabled());
    QVERIFY(Button(form, "Button2")->isEnabled());
    QVERIFY(View(form)->horizontalHeader()->sectionsClickable());
  }

  // Closed mid-walk, the window stops the survey, waits for it and keeps nothing of it.
  void closeDuringSurvey() {
    HeldSurvey scene;
    auto& [first, second, shown, form, gate, before] = scene;
    ListFirst(scene);
    bool closedWhileSurveying = false;
    ChooseNext(second.path());
    QVERIFY(WhileClicking(form, gate, Button(form, "Button1"), [&] {
      if (!gate.Holding() || !form.isVisible()) return;
      closedWhileSurveying = form.Surveying();
      QVERIFY(form.close());
    }));
    QVERIFY(closedWhileSurveying);
    QVERIFY(!form.isVisible());
    QVERIFY(gate.SawStop());
    QVERIFY(!form.Surveying());
    QCOMPARE(ShownRows(form), before);
    QCOMPARE(FromSystemText(ChosenDir), first.path());
    QVERIFY(errors_.isEmpty());
    QVERIFY(notices_.isEmpty());
  }

  // The program itself, closed mid-walk, ends on its own with code 0 (and, in the sanitizer
  // build, without a leak).
  void programEndsWhenClosedDuringSurvey() {
    QTemporaryDir dir;
    MakeTree(dir.path(), BusyTree());
    QProcess program;
    program.start(QStringLiteral(CLOSE_DURING_SURVEY), {dir.path()});
    QVERIFY(program.waitForStarted());
    const bool ended = program.waitForFinished(60000);
    if (!ended) program.kill();
    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput() +
                                                  program.readAllStandardError());
    QVERIFY2(ended, qPrintable(output));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("closed during the survey and ended")),
             qPrintable(output));
  }

  // The choices and the folders used outlive the window, in the user's settings file; the next
  // window shows them, and still opens at its own size with the panel closed.
  void settingsSurviveARestart() {
    QTemporaryDir dir;
    QTemporaryDir out;
    MakeTree(dir.path(), {"a.bin=1"});
    const QString file = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) +
                         QStringLiteral("/discsplit/discsplit.conf");
    QVERIFY2(!qgetenv("XDG_CONFIG_HOME").isEmpty(), "the test runs with a settings folder of its own");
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
      QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("WritePathLists")), Qt::LeftButton);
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

  // A folder dropped on the window lists as the chooser's would.
  void droppedFolderLists() {
    QTemporaryDir dir;
    MakeTree(dir.path(), {"one.bin=1", "sub/two.bin=3000"});
    Shown shown;
    TForm1& form = shown.form;
    QVERIFY(form.acceptDrops());
    auto drop = [&](const QList<QUrl>& urls) {
      QMimeData data;
      data.setUrls(urls);
      const QPoint at(100, 100);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&form, &enter);
      const bool accepted = enter.isAccepted();
      QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&form, &dropped);
      QTest::qWait(50);
      return accepted;
    };
    // A file, or two folders, is no folder to choose.
    QVERIFY(!drop({QUrl::fromLocalFile(dir.filePath(QStringLiteral("one.bin")))}));
    QVERIFY(!drop({QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(dir.path())}));
    QCOMPARE(View(form)->model()->rowCount(), 0);
    QVERIFY(drop({QUrl::fromLocalFile(dir.path())}));
    QTRY_COMPARE(View(form)->model()->rowCount(), 2);
    QCOMPARE(FromSystemText(ChosenDir), dir.path());
    QCOMPARE(Sorted(ShownColumn(form, NameColumn)), (QStringList{"one.bin", "sub"}));
    QVERIFY(errors_.isEmpty());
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
            lines << QStringLiteral("  ") + item->child(j)->text(0) + QLatin1Char('|') + item->child(j)->text(2);
          }
        }
        view->close();
      });
      look.start(20);
      QTest::mouseClick(clicked, Qt::LeftButton);
      for (int waited = 0; waited < 10000 && lines.isEmpty(); waited += 20) QTest::qWait(20);
      return lines;
    };
    QCOMPARE(seen(form.findChild<QWidget*>(QStringLiteral("PlanDisc2"))),
             (QStringList{QStringLiteral("第 2 盘：1 项，1 个文件，共 2.33 GB；已用 2500.0 MB，剩余 2200.0 MB"),
                          QStringLiteral("b dir|2,441,408"), QStringLiteral("  b.bin|2,441,408")}));
    QCOMPARE(seen(form.findChild<QPushButton*>(QStringLiteral("PlanShowTooBig"))),
             (QStringList{QStringLiteral("放不进任何一张光盘：1 项，1 个文件，共 4.38 GB"),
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

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
