// discsplit-screenshot.exe SAMPLE_DIR PLAN_FILE [--hold]: the window as a user leaves it after
// 选择目录 on SAMPLE_DIR and 计算优化 saved to PLAN_FILE, the dialogs answered through the
// toolkit's seams, then left open for a picture until it is closed. With --hold the survey is
// held at its first report, to picture its panel, until it is cancelled or the window closed.
// Failures go to standard error.
#include "discsplit/window/win32_form1.h"  // windows.h, before the other system headers

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <exception>
#include <stop_token>
#include <string>

#include "discsplit/window/win32_toolkit.h"

int main(int argc, char** argv) {
  const bool hold = argc == 4 && std::string(argv[3]) == "--hold";
  if (argc != 3 && !hold) {
    std::fprintf(stderr, "usage: discsplit-screenshot SAMPLE_DIR PLAN_FILE [--hold]\n");
    return 2;
  }
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  const std::string sample = argv[1];
  const std::string plan = argv[2];
  int failures = 0;
  discsplit::Seams().selectDirectory = [&](const std::string&) { return std::optional(sample); };
  discsplit::Seams().saveDialog = [&](const discsplit::TSaveDialog&) { return std::optional(plan); };
  discsplit::Seams().errorBox = [&](const std::string& message) {
    std::fprintf(stderr, "error box: %s\n", message.c_str());
    ++failures;
  };
  discsplit::Seams().messageBox = [](const std::string& message) {
    std::fprintf(stderr, "notice: %s\n", message.c_str());
  };
  try {
    discsplit::TForm1 form1(::GetModuleHandleW(nullptr));
    ::ShowWindow(form1.Handle(), SW_SHOWNORMAL);
    if (hold) {
      form1.Survey().threads = 1;
      form1.Survey().progressHook = [](const discsplit::SurveyProgress& progress,
                                       std::stop_token stop) {
        if (progress.entriesDone == 0) return;
        while (!stop.stop_requested()) ::Sleep(20);
      };
    }
    ::SendMessageW(form1.Button1(), BM_CLICK, 0, 0);
    ::SendMessageW(form1.Button2(), BM_CLICK, 0, 0);
    if (failures > 0) return 1;
    return discsplit::RunMessageLoop(form1.Handle());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
}
