// The window in a real X server, used as a person uses it: the real dialogs and boxes, clicks
// and keys sent through the server by xdotool, what is on screen read back from the server
// (xdotool, screenshots by ImageMagick's import). Run by run_in_xvfb.sh on a display of its own.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "discsplit/window/form1.h"
#include "discsplit/window/toolkit.h"

using namespace discsplit;

namespace {

// Runs `program` to its end; answers what it printed, and its exit code through `code`.
QString Run(const QString& program, const QStringList& args, int* code = nullptr) {
  QProcess process;
  process.start(program, args);
  process.waitForFinished(30000);
  if (code != nullptr) *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAllStandardOutput());
}

void ClickOn(QWidget* widget) {
  const QPoint at = widget->mapToGlobal(widget->rect().center());
  Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                  QString::number(at.x()), QString::number(at.y()),
                                  QStringLiteral("click"), QStringLiteral("1")});
}

void TypeLine(const QString& text) {
  Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
  Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
}

// The titles of this program's windows the X server shows, sorted.
QStringList WindowsOnScreen() {
  const QStringList ids =
      Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                      QString::number(QCoreApplication::applicationPid())})
          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QStringList titles;
  for (const QString& id : ids) {
    titles << Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}).trimmed();
  }
  titles.sort();
  return titles;
}

bool Screenshot(const QString& file) {
  int code = 0;
  Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}, &code);
  return code == 0 && QFileInfo::exists(file);
}

bool SamePictures(const QString& a, const QString& b) {
  int code = 0;
  Run(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), a, b, QStringLiteral("null:")}, &code);
  return code == 0;
}

template <class Widget>
Widget* Modal() {
  return qobject_cast<Widget*>(QApplication::activeModalWidget());
}

// Steps run one after another from a timer, so they go on while a dialog waits in its own event
// loop, as a person goes on while it is open. A step is done when it answers true; one that is
// not done in its time fails the scene.
class Scene {
 public:
  void Step(const QString& name, std::function<bool()> done, int seconds = 20) {
    steps_.push_back({name, std::move(done), seconds * 1000});
  }
  // A check that must hold when its turn comes.
  void Check(const QString& name, std::function<bool()> holds) {
    Step(name, [this, name, holds = std::move(holds)] {
      if (!holds()) failures << name;
      return true;
    });
  }
  void Wait(int milliseconds) {
    auto started = std::make_shared<QElapsedTimer>();
    Step(QStringLiteral("wait"), [started, milliseconds] {
      if (!started->isValid()) started->start();
      return started->elapsed() >= milliseconds;
    });
  }
  // Runs the steps; answers once they are done or one failed to finish in its time.
  bool Play() {
    QTimer timer;
    QElapsedTimer stepTime;
    size_t at = 0;
    bool over = false;
    stepTime.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (over) return;
      if (at == steps_.size()) {
        over = true;
        return;
      }
      if (steps_[at].done()) {
        ++at;
        stepTime.restart();
      } else if (stepTime.elapsed() > steps_[at].milliseconds) {
        failures << QStringLiteral("not done in time: ") + steps_[at].name;
        over = true;
        // Whatever is open is closed so the test can end.
        while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      }
    });
    timer.start(100);
    QElapsedTimer playing;
    playing.start();
    while (!over && playing.elapsed() < 240000) QTest::qWait(50);
    if (!over) failures << QStringLiteral("the scene did not end");
    return failures.isEmpty();
  }

  QStringList failures;

 private:
  struct Entry {
    QString name;
    std::function<bool()> done;
    int milliseconds;
  };
  std::vector<Entry> steps_;
};

// A path typed into a dialog: the dialog must be open, and the typed path taken.
void TypeIntoDialog(Scene& scene, const QString& what, const std::function<QString()>& path) {
  scene.Step(what + QStringLiteral(" dialog opens"), [] { return Modal<QFileDialog>() != nullptr; });
  scene.Step(what + QStringLiteral(" typed"), [path] {
    TypeLine(path());
    return true;
  });
  scene.Step(what + QStringLiteral(" dialog closes"), [] { return Modal<QFileDialog>() == nullptr; });
}

}  // namespace

class RealXTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir folder_;  // the chosen folder
  QTemporaryDir out_;     // scripts, images, catalogues
  std::unique_ptr<TForm1> form_;

  // Waits for the result box, sees that it is the only box on screen and stays so, that it
  // tells of success, and closes it.
  void ResultAlone(Scene& scene, const QString& what, const QString& begins) {
    scene.Step(what + QStringLiteral(": the box appears"), [] { return Modal<QMessageBox>() != nullptr; }, 60);
    scene.Wait(2000);
    scene.Check(what + QStringLiteral(": the result is the only box on screen"), [this] {
      return WindowsOnScreen() == QStringList{QStringLiteral("Form1"), QCoreApplication::applicationName()} &&
             Modal<QMessageBox>() != nullptr && !form_->Busy();
    });
    scene.Check(what + QStringLiteral(": information, not a warning"), [begins] {
      QMessageBox* box = Modal<QMessageBox>();
      return box != nullptr && box->icon() == QMessageBox::Information && box->text().startsWith(begins);
    });
    scene.Step(what + QStringLiteral(": closed"), [] {
      Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
      return true;
    });
    scene.Step(what + QStringLiteral(": gone"), [] { return QApplication::activeModalWidget() == nullptr; });
  }

 private slots:
  void initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"),
             "this test needs a real X server");
    QApplication::setApplicationName(QStringLiteral("discsplit"));
    InstallTranslation();
    // A blinking text cursor would make two pictures of one screen differ.
    QApplication::setCursorFlashTime(0);
    QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("photos")));
    for (const QString& file : {QStringLiteral("a.bin"), QStringLiteral("photos/b.jpg")}) {
      QFile made(folder_.filePath(file));
      QVERIFY(made.open(QIODevice::WriteOnly));
      QVERIFY(made.write(QByteArray(300000, 'x')) == 300000);
    }
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  // The folder chosen with the chooser, then the compute's save dialog left open: nothing comes
  // over it, it speaks the window's language, opens where the chooser left off with no name,
  // and the script goes where it is told; the panel says where.
  void computeAndSave() {
    Scene scene;
    scene.Step(QStringLiteral("click 选择目录"), [this] {
      ClickOn(form_->findChild<QPushButton*>(QStringLiteral("Button1")));
      return true;
    });
    TypeIntoDialog(scene, QStringLiteral("folder"), [this] { return folder_.path(); });
    scene.Step(QStringLiteral("listed"), [this] { return !form_->Busy() && form_->Table().Count() == 2; });
    scene.Step(QStringLiteral("open the panel"), [this] {
      ClickOn(form_->findChild<QToolButton*>(QStringLiteral("PanelToggle")));
      return true;
    });
    scene.Step(QStringLiteral("panel open"), [this] { return form_->PanelOpen(); });
    scene.Step(QStringLiteral("click 计算优化"), [this] {
      ClickOn(form_->findChild<QPushButton*>(QStringLiteral("Button2")));
      return true;
    });
    scene.Step(QStringLiteral("save dialog opens"), [] { return Modal<QFileDialog>() != nullptr; });
    const QString first = out_.filePath(QStringLiteral("first.png"));
    const QString later = out_.filePath(QStringLiteral("later.png"));
    scene.Wait(1000);
    scene.Check(QStringLiteral("first picture"), [first] { return Screenshot(first); });
    scene.Wait(9000);
    scene.Check(QStringLiteral("after ten seconds only the form and the save dialog are on screen"), [] {
      QFileDialog* dialog = Modal<QFileDialog>();
      return dialog != nullptr &&
             WindowsOnScreen() == QStringList{QStringLiteral("Form1"), dialog->windowTitle()};
    });
    scene.Check(QStringLiteral("and the screen has not changed"),
                [first, later] { return Screenshot(later) && SamePictures(first, later); });
    scene.Check(QStringLiteral("the save dialog opens where the chooser left off, with no name"), [this] {
      QFileDialog* dialog = Modal<QFileDialog>();
      return dialog != nullptr &&
             QFileInfo(dialog->directory().path()).canonicalFilePath() ==
                 QFileInfo(folder_.path()).canonicalFilePath() &&
             dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().isEmpty();
    });
    scene.Check(QStringLiteral("Qt's dialog speaks Chinese"), [] {
      QFileDialog* dialog = Modal<QFileDialog>();
      if (dialog == nullptr) return false;
      for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("取消")) return true;
      }
      return false;
    });
    scene.Step(QStringLiteral("name typed"), [this] {
      TypeLine(out_.filePath(QStringLiteral("plan")));
      return true;
    });
    scene.Step(QStringLiteral("save dialog closes"), [] { return Modal<QFileDialog>() == nullptr; });
    QVERIFY2(scene.Play(), qPrintable(scene.failures.join(QLatin1Char('\n'))));

    const QString script = out_.filePath(QStringLiteral("plan.sh"));
    QVERIFY(QFileInfo::exists(script));
    auto* saved = form_->findChild<QLabel*>(QStringLiteral("PlanSaved"));
    QVERIFY(saved->isVisible());
    QCOMPARE(saved->text(), QStringLiteral("脚本已保存到 ") + script);
  }

  // Images, then a catalogue and the check of an image against it: each ends in one box of its
  // result, with nothing over it.
  void imagesAndVerify() {
    QVERIFY(form_->Shown());
    Scene scene;
    scene.Step(QStringLiteral("click 制作光盘映像"), [this] {
      ClickOn(form_->findChild<QPushButton*>(QStringLiteral("MakeImages")));
      return true;
    });
    scene.Step(QStringLiteral("images dialog opens outside the chosen folder"), [this] {
      QFileDialog* dialog = Modal<QFileDialog>();
      if (dialog == nullptr) return false;
      if (dialog->directory().canonicalPath().startsWith(QFileInfo(folder_.path()).canonicalFilePath())) {
        failures_ << QStringLiteral("the images dialog opened inside the chosen folder");
      }
      return true;
    });
    TypeIntoDialog(scene, QStringLiteral("images"), [this] { return out_.path(); });
    ResultAlone(scene, QStringLiteral("images"), QStringLiteral("已制作 1 个映像"));

    scene.Step(QStringLiteral("click 保存目录清单"), [this] {
      ClickOn(form_->findChild<QPushButton*>(QStringLiteral("SaveCatalog")));
      return true;
    });
    TypeIntoDialog(scene, QStringLiteral("catalogue"), [this] { return out_.filePath(QStringLiteral("plan.tsv")); });
    ResultAlone(scene, QStringLiteral("catalogue"), QStringLiteral("目录清单已保存到"));

    scene.Step(QStringLiteral("click 校验光盘"), [this] {
      ClickOn(form_->findChild<QPushButton*>(QStringLiteral("VerifyDisc")));
      return true;
    });
    TypeIntoDialog(scene, QStringLiteral("catalogue to read"), [this] { return out_.filePath(QStringLiteral("plan.tsv")); });
    scene.Step(QStringLiteral("image or folder?"), [] { return Modal<QMessageBox>() != nullptr; });
    scene.Step(QStringLiteral("an image"), [] {
      for (QPushButton* button : Modal<QMessageBox>()->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("映像文件…")) ClickOn(button);
      }
      return true;
    });
    TypeIntoDialog(scene, QStringLiteral("image"), [this] {
      return out_.filePath(QFileInfo(folder_.path()).fileName() + QStringLiteral("-0001.iso"));
    });
    ResultAlone(scene, QStringLiteral("verify"), QStringLiteral("第 1 张盘与目录清单相符"));
    QVERIFY2(scene.Play(), qPrintable(scene.failures.join(QLatin1Char('\n'))));
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(QLatin1Char('\n'))));
  }

  void cleanupTestCase() { form_.reset(); }

 private:
  QStringList failures_;
};

QTEST_MAIN(RealXTest)
#include "real_x_test.moc"
