#pragma once
// The program's one window drawn with the Win32 common controls: the entry table in a
// report-view list, the choose-folder and compute buttons, the hidden script buffer. What the
// handlers do is Form1Actions'; this face draws it and binds the events.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "discsplit/window/form_actions.h"
#include "discsplit/window/form_text.h"

namespace discsplit {

// Control identifiers; the survey panel's cancel button is IDCANCEL, as the Escape key is.
enum Form1Control : int {
  ListView1Id = 101,
  Button1Id = 102,
  Button2Id = 103,
  Memo1Id = 104,
  SurveyPanelId = 105,
};

// The form's stored layout at 96 dots per inch; other resolutions scale it.
struct ControlPlace {
  int x, y, width, height;
};
inline constexpr SIZE Form1ClientSize{689, 287};
inline constexpr ControlPlace ListView1Place{8, 8, 577, 270};
inline constexpr ControlPlace Button1Place{591, 8, 73, 49};
inline constexpr ControlPlace Button2Place{591, 63, 73, 49};
inline constexpr ControlPlace Memo1Place{648, 237, 33, 41};

// The title of the error box and of notices.
inline constexpr wchar_t ApplicationTitle[] = L"discsplit";

class TForm1 final : private FormFace {
 public:
  // Creates the window, hidden; the program shows it.
  explicit TForm1(HINSTANCE instance);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The choose-folder action.
  void Button1Click() { actions_.Button1Click(); }
  // The compute action: assign discs, build the script, offer to save it.
  void Button2Click() { actions_.Button2Click(); }
  // Sorts the table by the numbers in `column`.
  void ListView1ColumnClick(int column) { actions_.ListView1ColumnClick(column); }

  [[nodiscard]] HWND Handle() const { return window_; }
  [[nodiscard]] HWND ListView1() const { return listView1_; }
  [[nodiscard]] HWND Button1() const { return button1_; }
  [[nodiscard]] HWND Button2() const { return button2_; }
  [[nodiscard]] HWND Memo1Control() const { return memo1Control_; }
  [[nodiscard]] HWND SurveyPanel() const { return panel_; }
  [[nodiscard]] HFONT Font() const { return font_; }

  [[nodiscard]] const EntryTable& Table() const { return actions_.Table(); }
  [[nodiscard]] const TMemoLines& Memo1() const { return actions_.Memo1(); }
  [[nodiscard]] const TSaveDialog& SaveDialog1() const { return actions_.SaveDialog1(); }
  // How the choose-folder action surveys; a test may pin the threads or slow the survey down.
  [[nodiscard]] SurveySettings& Survey() { return actions_.Survey(); }
  // True while the choose-folder action waits for its survey.
  [[nodiscard]] bool Surveying() const { return actions_.Surveying(); }

 private:
  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Notify(const NMHDR& header);
  void CreateControls();
  void CreatePanel();
  [[nodiscard]] int Scaled(int pixels) const;
  void Cancel();
  void ShowProgress(const SurveyProgress& progress);

  // FormFace
  bool ChooseFolder(std::string& directory) override;
  bool ExecuteSaveDialog(TSaveDialog& dialog) override;
  void ShowErrorBox(const std::string& message) override;
  void ShowMessage(const std::string& message) override;
  void ShowInformation(const std::string& message) override;
  void RowsChanging() override {}
  void RowsChanged() override;
  void SurveyBegan() override;
  void SurveyEnded() override;
  void WaitForSurvey(SurveyJob& job) override;

  Form1Actions actions_{*this};
  int dpi_ = 96;
  HWND window_ = nullptr;
  HWND listView1_ = nullptr;
  HWND button1_ = nullptr;
  HWND button2_ = nullptr;
  HWND memo1Control_ = nullptr;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  std::wstring cellText_;  // the text a list cell was last asked for

  // The survey panel and its parts.
  HWND panel_ = nullptr;
  HWND panelEntry_ = nullptr;
  HWND panelBar_ = nullptr;
  HWND panelEntries_ = nullptr;
  HWND panelFiles_ = nullptr;
  HWND panelCancel_ = nullptr;
  HWND focusBeforeSurvey_ = nullptr;
  HWND lastFocus_ = nullptr;  // the control that had the focus when the window was left
  SurveyJob* job_ = nullptr;  // the survey whose reports the window takes
  bool surveyEnded_ = false;
  bool barBusy_ = false;
};

// Runs the message loop of the program's window until it is closed; answers the exit code.
[[nodiscard]] int RunMessageLoop(HWND window);

}  // namespace discsplit
