// Usage: discsplit-screenshot FOLDER SCRIPT OUTDIR [LARGE_FOLDER [GROWING_FOLDER CATALOGUES]]
// Opens the window, answers the folder chooser with FOLDER, clicks the disc column before any
// computation (the error box), computes, answers the save dialog with SCRIPT, and saves
// pictures of each stage to OUTDIR: listed.png, error.png, computed.png (the stored form with
// the toggle of the plan panel), then the opened panel for a DVD+R, the fewest discs, split
// (summary.png) and the view of disc 1's contents (contents.png). With LARGE_FOLDER it then
// chooses that folder, pictures the survey's progress in the middle of the walk (progress.png)
// and cancels it. With GROWING_FOLDER it then chooses that folder, plans it with the default
// choices and then only what the discs of CATALOGUES (a folder of catalogues) do not hold yet
// (archive.png).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTreeWidget>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "discsplit/window/form1.h"

namespace {

// Surveys the folder the chooser answers as the program does, holds the walk at its second
// report of a folder under way, pictures the window then, and cancels.
void PictureProgress(discsplit::TForm1& form, const QString& path, bool& failed) {
  std::mutex mutex;
  std::condition_variable_any untilStopped;  // nobody notifies it: only the stop wakes it
  std::atomic<bool> holding{false};
  int underWay = 0;  // reports of a folder under way, on the survey's thread only
  form.Survey().interval = std::chrono::milliseconds(10);
  form.Survey().progressHook = [&](const discsplit::SurveyProgress& progress,
                                   std::stop_token stop) {
    // The window shows the report before the held one.
    if (progress.files == 0 || progress.entry.empty() || ++underWay < 2) return;
    if (holding.exchange(true)) return;
    std::unique_lock lock(mutex);
    untilStopped.wait(lock, stop, [] { return false; });
  };
  bool pictured = false;
  QTimer watch;
  int settled = 0;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* panel = form.findChild<QWidget*>(QStringLiteral("SurveyPanel"));
    if (!holding || panel == nullptr || !panel->isVisible()) return;
    // Some turns of the loop, so the last figures are painted.
    if (++settled < 10) return;
    watch.stop();
    const QPixmap picture = form.grab();
    if (!picture.save(path)) {
      std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
      failed = true;
    }
    pictured = true;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
      std::fprintf(stderr, "progress: %s\n", qPrintable(label->text()));
    }
    panel->findChild<QPushButton*>(QStringLiteral("SurveyCancel"))->click();
  });
  watch.start(20);
  form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  if (!pictured) {
    std::fprintf(stderr, "the survey ended before its progress could be pictured\n");
    failed = true;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("discsplit"));
  discsplit::InstallTranslation();
  if (argc != 4 && argc != 5 && argc != 7) {
    std::fprintf(stderr,
                 "usage: discsplit-screenshot FOLDER SCRIPT OUTDIR "
                 "[LARGE_FOLDER [GROWING_FOLDER CATALOGUES]]\n");
    return 2;
  }
  std::string folder = argv[1];
  const std::string script = argv[2];
  const QString outDir = QString::fromLocal8Bit(argv[3]);

  discsplit::ToolkitSeams& seams = discsplit::Seams();
  seams.selectDirectory = [&](const std::string&) { return std::optional<std::string>(folder); };
  seams.saveDialog = [&](const discsplit::TSaveDialog&) {
    return std::optional<std::string>(script);
  };
  bool failed = false;
  seams.messageBox = [](const std::string& message) {
    std::fprintf(stderr, "notice: %s\n", message.c_str());
  };
  seams.informationBox = [](const std::string& message) {
    std::fprintf(stderr, "information: %s\n", message.c_str());
  };

  discsplit::TForm1 form;
  form.show();
  auto settle = [] {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  };
  auto saveShot = [&](const QPixmap& picture, const char* name) {
    const QString path = outDir + QLatin1Char('/') + QLatin1String(name);
    if (!picture.save(path)) {
      std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
      failed = true;
    }
  };
  settle();

  form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  settle();
  saveShot(form.grab(), "listed.png");

  // The real error box, pictured together with the window behind it, then closed.
  QTimer::singleShot(500, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) {
      std::fprintf(stderr, "no error box appeared\n");
      failed = true;
      return;
    }
    const QRect area = form.frameGeometry().united(box->frameGeometry());
    saveShot(form.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
             "error.png");
    box->close();
  });
  QHeaderView* header = form.findChild<QTableView*>(QStringLiteral("ListView1"))->horizontalHeader();
  emit header->sectionClicked(discsplit::DiscColumn);
  settle();

  seams.errorBox = [&](const std::string& message) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    failed = true;
  };
  form.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
  settle();
  saveShot(form.grab(), "computed.png");

  // The plan panel opened below the form: a DVD+R, the fewest discs, folders too big split,
  // each plans again at once; then computed and saved.
  form.findChild<QToolButton*>(QStringLiteral("PanelToggle"))->click();
  settle();
  auto* medium = form.findChild<QComboBox*>(QStringLiteral("PlanMedium"));
  medium->setCurrentIndex(medium->findData(QStringLiteral("dvd+r")));
  emit medium->activated(medium->currentIndex());
  auto* strategy = form.findChild<QComboBox*>(QStringLiteral("PlanStrategy"));
  strategy->setCurrentIndex(1);
  emit strategy->activated(1);
  form.findChild<QCheckBox*>(QStringLiteral("PlanSplit"))->click();
  form.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
  settle();
  saveShot(form.grab(), "summary.png");
  for (QLabel* label : form.findChild<QWidget*>(QStringLiteral("PlanPanel"))->findChildren<QLabel*>())
    std::fprintf(stderr, "summary: %s\n", qPrintable(label->text()));

  // Disc 1's contents, as a click on its bar shows them, with its first folder opened.
  QTimer::singleShot(800, [&] {
    QWidget* view = QApplication::activeModalWidget();
    auto* tree = view != nullptr ? view->findChild<QTreeWidget*>(QStringLiteral("DiscContentsTree")) : nullptr;
    if (tree == nullptr) {
      std::fprintf(stderr, "no view of the disc's contents appeared\n");
      failed = true;
      return;
    }
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      if (tree->topLevelItem(i)->childCount() > 0) {
        tree->topLevelItem(i)->setExpanded(true);
        break;
      }
    }
    settle();
    saveShot(view->grab(), "contents.png");
    for (QLabel* label : view->findChildren<QLabel*>()) {
      std::fprintf(stderr, "contents: %s\n", qPrintable(label->text()));
    }
    view->close();
  });
  auto* bar = form.findChild<QWidget*>(QStringLiteral("PlanDisc1"));
  if (bar == nullptr) {
    std::fprintf(stderr, "no bar of disc 1\n");
    failed = true;
  } else {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QApplication::sendEvent(bar, &release);
    settle();
  }
  if (argc >= 5) {
    const discsplit::SurveySettings usual = form.Survey();
    folder = argv[4];
    PictureProgress(form, outDir + QStringLiteral("/progress.png"), failed);
    form.Survey() = usual;
  }
  if (argc == 7) {
    // The archive's next round: the folder with the default choices, its plan not saved, then
    // only what the earlier discs do not hold, their catalogues answering the question.
    folder = argv[5];
    form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    settle();
    medium->setCurrentIndex(medium->findData(QStringLiteral("dvd")));
    emit medium->activated(medium->currentIndex());
    strategy->setCurrentIndex(0);
    emit strategy->activated(0);
    auto* split = form.findChild<QCheckBox*>(QStringLiteral("PlanSplit"));
    if (split->isChecked()) split->click();
    seams.saveDialog = [](const discsplit::TSaveDialog&) { return std::optional<std::string>(); };
    form.findChild<QPushButton*>(QStringLiteral("Button2"))->click();
    settle();
    const std::string catalogues = argv[6];
    seams.choosePath = [&](const discsplit::PathQuestion&) {
      return std::optional<std::string>(catalogues);
    };
    form.findChild<QCheckBox*>(QStringLiteral("PlanOnlyNew"))->click();
    settle();
    saveShot(form.grab(), "archive.png");
    for (QLabel* label :
         form.findChild<QWidget*>(QStringLiteral("PlanPanel"))->findChildren<QLabel*>())
      std::fprintf(stderr, "archive: %s\n", qPrintable(label->text()));
  }
  return failed ? 1 : 0;
}
