#pragma once
// What every test of the main window shares: its dialogs and boxes answered from the test's
// queues through the toolkit's seams, what they were asked and shown, real folders made for it,
// and ways to read the window as the user sees it.
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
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

namespace form1_fixture {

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

// Runs a shell command; its status.
inline int Shell(const QString& command) {
  QProcess shell;
  shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
  if (!shell.waitForFinished(120000)) return -1;
  return shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
}

inline QString Quoted(const QString& path) { return QLatin1Char('\'') + QString(path).replace("'", "'\\''") + QLatin1Char('\''); }

// What xorriso reads from the disc image `image`, extracted into `folder` (made, or added to).
inline void Extract(const QString& image, const QString& folder) {
  QCOMPARE(Shell(QStringLiteral("xorriso -osirrox on -indev %1 -extract / %2 >/dev/null 2>&1 && chmod -R u+w %2")
                     .arg(Quoted(image), Quoted(folder))),
           0);
}

// Every file below `root`, as paths below it.
inline QStringList FilesBelow(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
  files.sort();
  return files;
}

// Whether `sha256sum -c` passes at the root of the disc extracted into `folder`, as it would on
// any computer with no discsplit.
inline bool ChecksumsPass(const QString& folder) {
  return Shell(QStringLiteral("cd %1 && sha256sum -c --strict --quiet SHA256SUMS").arg(Quoted(folder))) == 0;
}

// The files the disc index puts at the root of every disc.
inline const QStringList IndexFiles = {QStringLiteral("DISCSPLIT-INDEX.html"), QStringLiteral("DISCSPLIT-INDEX.tsv"),
                                       QStringLiteral("SHA256SUMS")};

// One entry of a fixture tree: "name=bytes" makes a (sparse) file, "name/" a folder; names may
// hold folders ("sub/three.bin=3000").
inline void MakeTree(const QString& root, const QStringList& entries) {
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
inline QStringList ListingOrder(const QString& dir) {
  QStringList names;
  FolderSearch search(ToSystemPath(dir));
  DirEntry entry;
  while (search.Next(entry)) names << FromSystemText(entry.name);
  return names;
}

inline QTableView* View(TForm1& form) {
  return form.findChild<QTableView*>(QStringLiteral("ListView1"));
}
inline QPushButton* Button(TForm1& form, const char* name) {
  return form.findChild<QPushButton*>(QLatin1String(name));
}

// The rows as the view shows them, each as "kind|name|size|disc".
inline QStringList ShownRows(TForm1& form) {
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

inline QStringList ShownColumn(TForm1& form, int column) {
  const QAbstractItemModel* model = View(form)->model();
  QStringList cells;
  for (int row = 0; row < model->rowCount(); ++row) {
    cells << model->data(model->index(row, column)).toString();
  }
  return cells;
}

inline void ClickHeader(TForm1& form, int column) {
  QHeaderView* header = View(form)->horizontalHeader();
  const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                      header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}

inline QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

// Top-level folders with enough files in them that a survey held at every report passes
// through several reports.
inline QStringList BusyTree() {
  QStringList tree;
  for (int folder = 1; folder <= 5; ++folder) {
    for (int file = 0; file < 300; ++file) {
      tree << QStringLiteral("dir %1/f%2=%3").arg(folder).arg(file).arg(1000 * file);
    }
  }
  return tree;
}

inline SurveyPanel* Panel(TForm1& form) {
  return form.findChild<SurveyPanel*>(QStringLiteral("SurveyPanel"));
}

// The panel's figures as the user reads them.
inline QString PanelText(TForm1& form) {
  QStringList texts;
  for (const char* name : {"SurveyEntry", "SurveyEntries", "SurveyFiles"}) {
    texts << Panel(form)->findChild<QLabel*>(QLatin1String(name))->text();
  }
  return texts.join(QLatin1Char('|'));
}

// Surveys on one thread, reporting at every chance, each report held by `gate`.
inline void HoldSurveys(TForm1& form, SurveyGate& gate) {
  form.Survey().threads = 1;
  form.Survey().interval = std::chrono::milliseconds(0);
  form.Survey().progressHook = gate.Hook();
}

// Clicks `button` and runs `step` every few milliseconds until the click's handler returns: a
// survey waits in the window's event loop, which keeps the timer going. A survey that never
// ends is let through `gate` and stopped by closing the window; the answer is then false.
[[nodiscard]] inline bool WhileClicking(TForm1& form, SurveyGate& gate, QPushButton* button,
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
inline void Choose(QComboBox* box, int index) {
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
inline qint64 FilesFigure(const QString& text) {
  static const QRegularExpression files(QStringLiteral("已发现 ([0-9,]+) 个文件"));
  const QRegularExpressionMatch match = files.match(text);
  return match.hasMatch() ? match.captured(1).remove(QLatin1Char(',')).toLongLong() : -1;
}

// Sizes in KB: clip 2, 100% 4, c 976564, b 2441408, a 2929688, big 4589844 (too big for any
// disc). Disc 1 takes a, c, 100% and clip; disc 2 takes b.
inline QStringList BigTree() {
  return {"clip one.avi=1",         "100% done.txt=4096", "c.bin=1000000000",
          "b dir/b.bin=2500000000", "a.bin=3000000000",   "big.iso=4700000256"};
}
inline QMap<QString, QString> BigTreeDiscs() {
  return {{"clip one.avi", "1"}, {"100% done.txt", "1"}, {"c.bin", "1"},
          {"b dir", "2"},        {"a.bin", "1"},         {"big.iso", "0"}};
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

// The toolkit's seams for one test, and what they saw. A test class derives from it and calls
// InitTestCase, Init and Cleanup from its slots of those names.
class Form1Fixture {
 protected:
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
    Seams().choosePath = [&answers,
                          asked](const PathQuestion& question) -> std::optional<std::string> {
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

  void InitTestCase() {
    // Run by hand, the test must not forget the user's own settings: it keeps its own.
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
      QVERIFY(settingsHome_.isValid());
      qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsHome_.path()));
    }
  }

  void Init() {
    // Every window starts from nothing remembered.
    QtSettingsStore().Clear();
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

  void Cleanup() {
    Seams() = ToolkitSeams{};
    QCOMPARE(unexpectedDialogs_, 0);
    QCOMPARE(underWork_, 0);
    QVERIFY(chooserAnswers_.empty());
    QVERIFY(saveAnswers_.empty());
  }
};

}  // namespace form1_fixture
