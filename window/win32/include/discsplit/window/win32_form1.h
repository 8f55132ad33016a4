#pragma once
// The program's one window drawn with the Win32 common controls: the entry table in a
// report-view list, the choose-folder and compute buttons, the hidden script buffer, and beside
// them the toggle that opens the plan panel below the form. What the handlers do and what the
// panel says is Form1Actions' and the shared view's; this face draws it and binds the events.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "discsplit/window/form_actions.h"
#include "discsplit/window/form_layout.h"
#include "discsplit/window/form_text.h"
#include "discsplit/window/win32_settings.h"

namespace discsplit {

// Control identifiers; the progress box's cancel button is IDCANCEL, as the Escape key is.
enum Form1Control : int {
  ListView1Id = 101,
  Button1Id = 102,
  Button2Id = 103,
  Memo1Id = 104,
  SurveyPanelId = 105,
  PanelToggleId = 106,
  PlanChoicesId = 107,
  PlanPanelId = 108,
  PlanMediumId = 110,
  PlanStrategyId = 111,
  PlanSplitId = 112,
  PlanVerdictId = 113,
  PlanTooBigId = 114,
  PlanShowTooBigId = 115,
  PlanSavedId = 116,
  PlanBarsId = 117,
  PlanChecksumsId = 118,
  PlanMediumLabelId = 119,
  PlanStrategyLabelId = 120,
  PlanSplitFilesId = 121,
  PlanDiscIndexId = 122,  // only where the build makes images
  PlanOnlyNewId = 123,
  PlanChooseCataloguesId = 124,
  PlanCataloguesId = 125,  // the catalogues chosen, in short; all of them in its tip
  // One a plan action, in PlanAction's order.
  PlanActionFirstId = 130,
  // Disc n's bar is PlanDiscFirstId + n - 1.
  PlanDiscFirstId = 1000,
};

// The form's stored layout at 96 dots per inch; other resolutions scale it.
struct ControlPlace {
  int x, y, width, height;
};
inline constexpr SIZE Form1ClientSize{StoredFormWidth, StoredFormHeight};
inline constexpr ControlPlace ListView1Place{8, 8, 577, 270};
inline constexpr ControlPlace Button1Place{591, 8, 73, 49};
inline constexpr ControlPlace Button2Place{591, 63, 73, 49};
inline constexpr ControlPlace Memo1Place{648, 237, 33, 41};

// The title of the error box and of notices.
inline constexpr wchar_t ApplicationTitle[] = L"discsplit";

class TForm1 final : private FormFace {
 public:
  // Creates the window, hidden; the program shows it. `settings` keeps what the window remembers.
  explicit TForm1(HINSTANCE instance, std::wstring settingsFile = DefaultSettingsFile());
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
  [[nodiscard]] HWND SurveyPanel() const { return box_; }
  [[nodiscard]] HWND PanelToggle() const { return panelToggle_; }
  [[nodiscard]] HWND ChoicesLabel() const { return choicesLabel_; }
  [[nodiscard]] HWND PlanPanel() const { return planPanel_; }
  // A control of the plan panel by its identifier (PlanMediumId …, a disc's bar, an action).
  [[nodiscard]] HWND PlanControl(int id) const;
  [[nodiscard]] HFONT Font() const { return font_; }
  // The tips shown over the toggle, the bars and some of the panel's choices.
  [[nodiscard]] HWND Tips() const { return tips_; }

  [[nodiscard]] const EntryTable& Table() const { return actions_.Table(); }
  [[nodiscard]] const std::string& ChosenDir() const { return actions_.ChosenDir(); }
  [[nodiscard]] const std::vector<TPackItem>& PackItems() const { return actions_.PackItems(); }
  [[nodiscard]] const TMemoLines& Memo1() const { return actions_.Memo1(); }
  [[nodiscard]] const TSaveDialog& SaveDialog1() const { return actions_.SaveDialog1(); }
  [[nodiscard]] const std::optional<ShownPlan>& Shown() const { return actions_.Shown(); }
  [[nodiscard]] const IniSettingsStore& Settings() const { return settings_; }
  // How the choose-folder action surveys; a test may pin the threads or slow the survey down.
  [[nodiscard]] SurveySettings& Survey() { return actions_.Survey(); }
  // How plans are made apart from the choices; a test may shorten the search.
  [[nodiscard]] PlanOptions& Plan() { return actions_.Plan(); }
  // True while the choose-folder action waits for its survey.
  [[nodiscard]] bool Surveying() const { return actions_.Surveying(); }
  // True while any long work runs.
  [[nodiscard]] bool Busy() const { return actions_.Busy(); }
  // Opens or closes the plan panel, the window growing or shrinking by it.
  void SetPanelOpen(bool open);
  [[nodiscard]] bool PanelOpen() const { return panelOpen_; }

 private:
  static LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The progress box, the plan panel and its bars pass what their controls tell on to the form.
  static LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Command(int id, int code, HWND control);
  LRESULT Notify(const NMHDR& header);
  void CreateControls();
  void CreateBox();
  void CreatePlanPanel();
  [[nodiscard]] HWND MakeControl(HWND parent, DWORD exStyle, const wchar_t* kind,
                                 const std::wstring& text, DWORD style, int id);
  [[nodiscard]] int Scaled(int pixels) const;
  [[nodiscard]] int Unscaled(int pixels) const;
  void LayOut();
  void LayOutPlanPanel();
  void LayOutBars();
  void ScrollBars(int position);
  void ShowChoices();
  void ChoicesChanged();
  void ChooseCatalogues();
  void AddTip(HWND control, const std::wstring& text);
  void SetActionsEnabled(bool enabled);
  void DrawBar(const DRAWITEMSTRUCT& item);
  void DrawToggle(const DRAWITEMSTRUCT& item);
  void DropFiles(HDROP drop);

  // The progress box: a survey's figures, or the status of other work.
  void BeginBox(const std::string& title, const std::string& cancelText, bool survey);
  void EndBox();
  void Cancel();
  void ShowProgress(const SurveyProgress& progress);
  void ShowWork(const WorkStatus& status);
  void SetBarFill(std::optional<int> fill);
  // Runs the window's events until `ended` or the window closes; a quit is passed on.
  void PumpUntil(const bool& ended);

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
  void WaitForWork(WorkJob& job, const WorkBox& box) override;
  void PlanShown(const ShownPlan* plan) override;
  std::optional<std::string> AskPath(const PathQuestion& question) override;
  std::optional<int32_t> AskDiscNumber(int32_t most) override;
  void ShowDiscContents(const DiscContents& contents) override;

  IniSettingsStore settings_;
  Form1Actions actions_{*this, &settings_};
  int dpi_ = 96;
  HWND window_ = nullptr;
  HWND listView1_ = nullptr;
  HWND button1_ = nullptr;
  HWND button2_ = nullptr;
  HWND memo1Control_ = nullptr;
  HFONT font_ = nullptr;
  HFONT boldFont_ = nullptr;
  HWND tips_ = nullptr;
  std::wstring cellText_;  // the text a list cell was last asked for

  // The toggle, the choices under it, and the plan panel with its parts.
  HWND panelToggle_ = nullptr;
  HWND choicesLabel_ = nullptr;
  HWND planPanel_ = nullptr;
  HWND mediumLabel_ = nullptr;
  HWND medium_ = nullptr;
  HWND strategyLabel_ = nullptr;
  HWND strategy_ = nullptr;
  HWND split_ = nullptr;
  HWND splitFiles_ = nullptr;
  HWND discIndex_ = nullptr;
  HWND onlyNew_ = nullptr;
  HWND chooseCatalogues_ = nullptr;
  HWND catalogues_ = nullptr;
  HWND verdict_ = nullptr;
  HWND tooBig_ = nullptr;
  HWND showTooBig_ = nullptr;
  HWND saved_ = nullptr;
  HWND bars_ = nullptr;
  HWND checksums_ = nullptr;
  std::vector<std::pair<PlanAction, HWND>> actionButtons_;
  std::vector<HWND> discBars_;  // disc n at n - 1; its fill in thousandths in its GWLP_USERDATA
  std::vector<MediumChoice> media_;
  std::vector<StrategyChoice> strategies_;
  bool panelOpen_ = false;
  int barsScroll_ = 0;  // pixels of the bars scrolled out at the top
  bool layingBars_ = false;

  // The progress box and its parts.
  HWND box_ = nullptr;
  HWND boxTitle_ = nullptr;
  HWND boxEntry_ = nullptr;
  HWND boxBar_ = nullptr;
  HWND boxEntries_ = nullptr;
  HWND boxFiles_ = nullptr;
  HWND boxCancel_ = nullptr;
  HWND focusBeforeBox_ = nullptr;
  HWND lastFocus_ = nullptr;  // the control that had the focus when the window was left
  SurveyJob* survey_ = nullptr;  // the survey whose reports the window takes
  WorkJob* work_ = nullptr;      // the other work whose reports the window takes
  bool jobEnded_ = false;
  bool barBusy_ = false;
};

// Runs the message loop of the program's window until it is closed; answers the exit code.
[[nodiscard]] int RunMessageLoop(HWND window);

}  // namespace discsplit
