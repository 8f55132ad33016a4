// Usage: discsplit-screenshot FOLDER SCRIPT OUTDIR
// Opens the window, answers the folder chooser with FOLDER, clicks the disc column before any
// computation (the error box), computes, answers the save dialog with SCRIPT, and saves
// pictures of each stage to OUTDIR: listed.png, error.png, computed.png.
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <string>

#include "discsplit/window/form1.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("discsplit"));
  if (argc != 4) {
    std::fprintf(stderr, "usage: discsplit-screenshot FOLDER SCRIPT OUTDIR\n");
    return 2;
  }
  const std::string folder = argv[1];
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
  return failed ? 1 : 0;
}
