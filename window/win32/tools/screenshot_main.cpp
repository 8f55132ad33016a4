// discsplit-screenshot.exe SAMPLE_DIR PLAN_FILE [--hold | --panel]: the window as a user leaves
// it after 选择目录 on SAMPLE_DIR and 计算优化 saved to PLAN_FILE, the dialogs answered through
// the toolkit's seams, then left open for a picture until it is closed. With --hold the survey is
// held at its first report, to picture its panel, until it is cancelled or the window closed.
// With --panel the plan panel is opened and set, by its own controls, to a DVD+R, the fewest
// discs and splitting. The language is the program's (DISCSPLIT_LANG, else the user's); nothing
// is remembered. Failures go to standard error.
#include "discsplit/window/win32_form1.h"  // windows.h, before the other system headers

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <exception>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/platform/language.h"
#include "discsplit/window/win32_toolkit.h"

namespace {

// Selects item `index` of a drop-down list as the user does: the list tells its parent.
void Choose(HWND combo, size_t index) {
  ::SendMessageW(combo, CB_SETCURSEL, index, 0);
  ::SendMessageW(::GetParent(combo), WM_COMMAND,
                 MAKEWPARAM(::GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc == 4 ? argv[3] : "";
  const bool hold = option == "--hold";
  const bool panel = option == "--panel";
  if (argc != 3 && !hold && !panel) {
    std::fprintf(stderr, "usage: discsplit-screenshot SAMPLE_DIR PLAN_FILE [--hold | --panel]\n");
    return 2;
  }
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  discsplit::InitControls();
  discsplit::UseLanguage(discsplit::WindowLanguage());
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
    discsplit::TForm1 form1(::GetModuleHandleW(nullptr), std::wstring());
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
    if (panel) {
      ::SendMessageW(form1.PanelToggle(), BM_CLICK, 0, 0);
      const std::vector<discsplit::MediumChoice> media = discsplit::MediumChoices();
      for (size_t i = 0; i < media.size(); ++i) {
        if (media[i].name == "dvd+r") Choose(form1.PlanControl(discsplit::PlanMediumId), i);
      }
      Choose(form1.PlanControl(discsplit::PlanStrategyId), 1);
      ::SendMessageW(form1.PlanControl(discsplit::PlanSplitId), BM_CLICK, 0, 0);
    }
    if (failures > 0) return 1;
    return discsplit::RunMessageLoop(form1.Handle());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
}
