// Usage: close_during_survey FOLDER
// The program as a user runs it, closed in the middle of a survey: the window lists FOLDER
// through the chooser's seam, the survey is held at its first report, and the window is closed
// then. Exits 0 when the program ended by itself with nothing of the survey kept; form1_test
// runs it and treats a hang as a failure.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <string>

#include "discsplit/window/form1.h"
#include "survey_gate.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_during_survey FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  int failures = 0;
  discsplit::ToolkitSeams& seams = discsplit::Seams();
  seams.selectDirectory = [&](const std::string&) { return std::optional<std::string>(folder); };
  seams.errorBox = [&](const std::string& message) {
    std::fprintf(stderr, "unexpected error box: %s\n", message.c_str());
    ++failures;
  };
  seams.messageBox = [&](const std::string& message) {
    std::fprintf(stderr, "unexpected notice: %s\n", message.c_str());
    ++failures;
  };

  discsplit::SurveyGate gate;
  bool closedWhileSurveying = false;
  {
    discsplit::TForm1 form;
    form.Survey().threads = 1;
    form.Survey().interval = std::chrono::milliseconds(0);
    form.Survey().progressHook = gate.Hook();
    form.show();
    QTimer::singleShot(0, &form, [&] {
      form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
      if (!gate.Holding()) return;
      watch.stop();
      closedWhileSurveying = form.Surveying();
      form.close();
    });
    watch.start(5);
    const int code = QApplication::exec();
    if (code != 0) {
      std::fprintf(stderr, "the event loop ended with %d\n", code);
      ++failures;
    }
    if (!closedWhileSurveying) {
      std::fprintf(stderr, "the window was not closed during a survey\n");
      ++failures;
    }
    if (form.Surveying() || !gate.SawStop()) {
      std::fprintf(stderr, "the survey was not stopped\n");
      ++failures;
    }
    if (!form.ChosenDir().empty() || form.Table().Count() != 0) {
      std::fprintf(stderr, "the stopped survey left a listing\n");
      ++failures;
    }
  }
  std::printf("%s\n", failures == 0 ? "closed during the survey and ended" : "failed");
  return failures == 0 ? 0 : 1;
}
