/*
 * Draws the main window and turns its Win32 messages into calls of Form1Actions, which calls back
 * through the FormFace methods. FormProc and ChildProc find the form in a window's user data and
 * lead to Handle, Command and Notify, which start most actions through Dispatch. For long work the
 * actions call WaitForSurvey or WaitForWork; these run a nested message loop in PumpUntil while
 * the worker posts messages, until one of them sets jobEnded_. The user can close the window
 * inside that loop, so window_ turns null when it is gone, and EndBox and the destructor test it.
 */
#include "discsplit/window/win32_form1.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "discsplit/platform/language.h"
#include "discsplit/platform/win32_text.h"
#include "discsplit/window/win32_disc_contents.h"
#include "discsplit/window/win32_toolkit.h"

namespace discsplit {

namespace {

constexpr wchar_t FormClass[] = L"TForm1";
constexpr wchar_t BoxClass[] = L"TSurveyPanel";
constexpr wchar_t PanelClass[] = L"TPlanPanel";
constexpr wchar_t BarsClass[] = L"TDiscBars";

// Posted by a survey's or other work's thread when its mailbox holds something.
constexpr UINT SurveyMailMessage = WM_APP + 1;
// A number of its own, so a survey's message that is still queued when other work starts is not
// taken for that work's mail.
constexpr UINT WorkMailMessage = WM_APP + 2;
// Shows the progress box once work has run for ProgressBoxDelay.
constexpr UINT_PTR BoxTimer = 1;

// The progress box's layout at 96 dots per inch.
constexpr int BoxWidth = 380;
constexpr int BoxMargin = 12;
constexpr int LineHeight = 16;
constexpr int LineGap = 6;

// The plan panel's layout at 96 dots per inch.
constexpr int PanelMargin = 8;
constexpr int ButtonHeight = 23;
constexpr int BarHeight = 22;
// A bar and its gap make one step of 26, which placing, line scrolling and the wheel all use.
constexpr int BarGap = 4;

// A progress bar counts in int; a folder may list more entries than that.
int BarValue(int64_t value) {
  // Negative values become 0, and 3,000,000,000 becomes 2,147,483,647. ShowProgress passes both
  // done and total through here, so neither can wrap to a negative number.
  return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

// Registers the four window classes once per process; the flag is set only after all four have
// succeeded.
void RegisterClasses(HINSTANCE instance) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  // The windows start with the default procedure. The form's own procedures are put in after
  // creation, once the user data holds the form, so creation messages do not reach an object that
  // is still being built.
  form.lpfnWndProc = &DefWindowProcW;
  form.hInstance = instance;
  form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  form.lpszClassName = FormClass;
  form.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  form.hIconSm = form.hIcon;
  // The other three classes are copies that differ in name, have no icon and, for the bars, use
  // the window colour as background.
  WNDCLASSEXW box = form;
  box.lpszClassName = BoxClass;
  box.hIcon = box.hIconSm = nullptr;
  WNDCLASSEXW panel = box;
  panel.lpszClassName = PanelClass;
  WNDCLASSEXW bars = box;
  bars.lpszClassName = BarsClass;
  bars.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  if (::RegisterClassExW(&form) == 0 || ::RegisterClassExW(&box) == 0 ||
      ::RegisterClassExW(&panel) == 0 || ::RegisterClassExW(&bars) == 0) {
    throw std::runtime_error("The window classes could not be registered.");
  }
  registered = true;
}

void SetText(HWND control, const std::wstring& text) { ::SetWindowTextW(control, text.c_str()); }

std::wstring TextOf(HWND control) {
  // One more than the length, for the null that GetWindowTextW writes; the second resize cuts the
  // string to the characters really copied.
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Line breaks as a static control draws them.
std::wstring WithLineBreaks(const std::wstring& text) {
  // Expects bare line feeds: "a\nb" becomes "a\r\nb", but a break that already has its carriage
  // return would get a second one.
  std::wstring lines;
  for (const wchar_t c : text) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  return lines;
}

// Moves without repainting and turns a negative size into 0, as happens when a narrow window
// leaves a control no room. The caller has to repaint afterwards, as LayOutPlanPanel does at its
// end.
void Place(HWND control, int x, int y, int width, int height) {
  ::MoveWindow(control, x, y, std::max(0, width), std::max(0, height), FALSE);
}

}  // namespace

// Fonts come before the controls that use them, and the controls before ShowChoices, PlanShown and
// SetPanelOpen, which write into them. CreateControls must come before CreatePlanPanel, because
// AddTip needs the tip window.
TForm1::TForm1(HINSTANCE instance, std::wstring settingsFile) : settings_(std::move(settingsFile)) {
  RegisterClasses(instance);
  {
    HDC screen = ::GetDC(nullptr);
    // Read once. Layout, fonts and drawing all scale by this value for the life of the form.
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (dpi_ <= 0) dpi_ = 96;
  }
  // A negative height asks for that character height without the leading: -11 at 96 dots per inch,
  // -17 at 144, where 16.5 is rounded up.
  font_ = ::CreateFontW(-Scaled(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  boldFont_ = ::CreateFontW(-Scaled(11), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, L"Tahoma");

  constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // The stored size is that of the client area, so the frame is added for this same style; a style
  // that differs from the window's would give a wrong client size.
  RECT frame{0, 0, Scaled(Form1ClientSize.cx), Scaled(Form1ClientSize.cy)};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  window_ = ::CreateWindowExW(0, FormClass, L"Form1", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              instance, nullptr);
  if (window_ == nullptr) throw std::runtime_error("The main window could not be created.");
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormProc));
  // The destructor does not run when a constructor throws, so the window is destroyed here. Its
  // user data is cleared first: the destroy messages then skip Handle, and no quit message is left
  // in the queue.
  try {
    CreateControls();
    CreatePlanPanel();
    CreateBox();
  } catch (...) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
    throw;
  }
  // These three give the panel its first state: the choices the actions hold, no plan, and closed.
  // As panelOpen_ is already false, the last call sets texts and places but does not change the
  // window's size.
  ShowChoices();
  PlanShown(nullptr);
  SetPanelOpen(false);
  // A folder dragged from Explorer is chosen as the chooser would choose it.
  ::DragAcceptFiles(window_, TRUE);
}

// Work is abandoned first, while the window its thread posts to may still exist.
TForm1::~TForm1() {
  actions_.AbandonSurvey();
  // Null when the user has already closed the window. Otherwise the user data is cleared before
  // the window is destroyed, so this path posts no quit message and calls no method of a form that
  // is going away.
  if (window_ != nullptr) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  // The fonts go after the windows that draw with them.
  if (font_ != nullptr) ::DeleteObject(font_);
  if (boldFont_ != nullptr) ::DeleteObject(boldFont_);
}

int TForm1::Scaled(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }

// The way back from Scaled, but both round: at 144 dots per inch 73 pixels become 49 units, and 49
// units become 74 pixels. A size should not be sent back and forth repeatedly.
int TForm1::Unscaled(int pixels) const { return ::MulDiv(pixels, 96, dpi_); }

// Makes a child with the form's font and no size; the layout methods place it later. It is hidden
// unless `style` has WS_VISIBLE. window_ must be set already, since the instance is read from it.
// Throws when the control cannot be made.
HWND TForm1::MakeControl(HWND parent, DWORD exStyle, const wchar_t* kind, const std::wstring& text,
                         DWORD style, int id) {
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  HWND control = ::CreateWindowExW(exStyle, kind, text.c_str(), WS_CHILD | style, 0, 0, 0, 0,
                                   parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   instance, nullptr);
  if (control == nullptr) throw std::runtime_error("A control of the window could not be made.");
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  return control;
}

void TForm1::CreateControls() {
  // Made in the tab order: the list, the two buttons, the hidden buffer; then the toggle.
  // Rows come from the table when they are drawn (owner data): the list holds no copy of it.
  listView1_ = MakeControl(window_, WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                           WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT | LVS_OWNERDATA |
                               LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                           ListView1Id);
  ListView_SetExtendedListViewStyle(listView1_, LVS_EX_GRIDLINES);
  for (int column = 0; column < ColumnCount; ++column) {
    // The column structure takes a pointer to writable text, so the converted header is kept in a
    // variable until the message has been sent.
    std::wstring header = WideFromUtf8(ColumnHeader(static_cast<Column>(column)));
    LVCOLUMNW settings{};
    settings.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    settings.fmt = LVCFMT_LEFT;
    settings.cx = Scaled(ListColumnWidths[column]);
    settings.pszText = header.data();
    settings.iSubItem = column;
    ::SendMessageW(listView1_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                   reinterpret_cast<LPARAM>(&settings));
  }
  button1_ = MakeControl(window_, 0, WC_BUTTONW, WideFromUtf8(Tr("Form1", "选择目录")),
                         WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, Button1Id);
  button2_ = MakeControl(window_, 0, WC_BUTTONW, WideFromUtf8(Tr("Form1", "计算优化")),
                         WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, Button2Id);
  // Made without WS_VISIBLE, so it stays hidden although LayOut gives it a place.
  memo1Control_ = MakeControl(window_, 0, WC_EDITW, L"",
                              WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, Memo1Id);
  // Drawn by the form: the arrow of its text is a shape, which no font can lack.
  panelToggle_ = MakeControl(window_, 0, WC_BUTTONW, WideFromUtf8(PanelToggleText(false)),
                             WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, PanelToggleId);
  choicesLabel_ = MakeControl(window_, 0, WC_STATICW, L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                              PlanChoicesId);

  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // The form works without tips: a failure here leaves tips_ null, and the code that uses it tests
  // for that instead of throwing.
  tips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                            nullptr, instance, nullptr);
  // Long tips wrap; a list of catalogues goes a line each.
  if (tips_ != nullptr) ::SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, Scaled(360));
  AddTip(panelToggle_, WideFromUtf8(PlanPanelCaptions().toggleTip));
}

// Attaches a tip to a control. TTF_SUBCLASS lets the tip window watch the control's mouse messages
// by itself. The form's handle and the control's handle together are the key of the tip;
// ShowChoices and PlanShown fill in the same pair to change or remove it.
void TForm1::AddTip(HWND control, const std::wstring& text) {
  if (tips_ == nullptr) return;
  std::wstring tip = text;
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = tip.data();
  ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm1::CreatePlanPanel() {
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // The panel starts hidden. Its controls send their messages to it, not to the form, so ChildProc
  // has to pass them on. WS_EX_CONTROLPARENT lets Tab move on into the controls.
  planPanel_ = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_STATICEDGE, PanelClass, L"",
                                 WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(PlanPanelId)),
                                 instance, nullptr);
  if (planPanel_ == nullptr) throw std::runtime_error("The plan panel could not be made.");
  ::SetWindowLongPtrW(planPanel_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(planPanel_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildProc));

  const PanelCaptions captions = PlanPanelCaptions();
  mediumLabel_ = MakeControl(planPanel_, 0, WC_STATICW, WideFromUtf8(captions.medium),
                             WS_VISIBLE | SS_LEFT | SS_NOPREFIX, PlanMediumLabelId);
  medium_ = MakeControl(planPanel_, 0, WC_COMBOBOXW, L"",
                        WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, PlanMediumId);
  // The combo box does not sort, so item i is media_[i]. ShowChoices and ChoicesChanged translate
  // between the two by index, and the strategies below work the same way.
  media_ = MediumChoices();
  for (const MediumChoice& medium : media_) {
    ::SendMessageW(medium_, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(WideFromUtf8(medium.caption).c_str()));
  }
  strategyLabel_ = MakeControl(planPanel_, 0, WC_STATICW, WideFromUtf8(captions.packing),
                               WS_VISIBLE | SS_LEFT | SS_NOPREFIX, PlanStrategyLabelId);
  strategy_ = MakeControl(planPanel_, 0, WC_COMBOBOXW, L"",
                          WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, PlanStrategyId);
  strategies_ = StrategyChoices();
  for (const StrategyChoice& strategy : strategies_) {
    ::SendMessageW(strategy_, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(WideFromUtf8(strategy.caption).c_str()));
  }
  split_ = MakeControl(planPanel_, 0, WC_BUTTONW, WideFromUtf8(captions.split),
                       WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, PlanSplitId);
  splitFiles_ = MakeControl(planPanel_, 0, WC_BUTTONW, WideFromUtf8(captions.splitFiles),
                            WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, PlanSplitFilesId);
  AddTip(splitFiles_, WideFromUtf8(captions.splitFilesTip));
  // The index goes only on discs this build makes.
  discIndex_ = MakeControl(planPanel_, 0, WC_BUTTONW, WideFromUtf8(captions.discIndex),
                           (Form1Actions::MakesImages() ? WS_VISIBLE : 0) | WS_TABSTOP | BS_AUTOCHECKBOX,
                           PlanDiscIndexId);
  AddTip(discIndex_, WideFromUtf8(captions.discIndexTip));
  onlyNew_ = MakeControl(planPanel_, 0, WC_BUTTONW, WideFromUtf8(captions.onlyNew),
                         WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, PlanOnlyNewId);
  chooseCatalogues_ = MakeControl(planPanel_, 0, WC_BUTTONW, WideFromUtf8(captions.chooseCatalogues),
                                  WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, PlanChooseCataloguesId);
  // SS_NOTIFY: a static control takes the mouse, and so shows its tip, only with it.
  catalogues_ = MakeControl(planPanel_, 0, WC_STATICW, L"",
                            WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS | SS_NOTIFY,
                            PlanCataloguesId);
  // Registers the tip now; ShowChoices later replaces its text with the paths chosen.
  AddTip(catalogues_, L"");
  verdict_ = MakeControl(planPanel_, 0, WC_STATICW, L"",
                         WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, PlanVerdictId);
  // This text, the button after it and the saved path start hidden. PlanShown shows them when the
  // plan has something to say there, and LayOutPlanPanel gives them a row only then.
  tooBig_ = MakeControl(planPanel_, 0, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL,
                        PlanTooBigId);
  showTooBig_ = MakeControl(planPanel_, 0, WC_BUTTONW, WideFromUtf8(captions.showTooBig),
                            WS_TABSTOP | BS_PUSHBUTTON, PlanShowTooBigId);
  saved_ = MakeControl(planPanel_, 0, WC_STATICW, L"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS,
                       PlanSavedId);
  bars_ = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_CLIENTEDGE, BarsClass, L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN, 0, 0, 0, 0,
                            planPanel_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(PlanBarsId)),
                            instance, nullptr);
  if (bars_ == nullptr) throw std::runtime_error("The plan panel could not be made.");
  ::SetWindowLongPtrW(bars_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(bars_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildProc));
  // The identifier is PlanActionFirstId plus the action's value, so the action of value 2 gets
  // 132. Command subtracts it again to find the action.
  for (const PlanActionButton& action : PlanActionButtons()) {
    const HWND button = MakeControl(planPanel_, 0, WC_BUTTONW, WideFromUtf8(action.caption),
                                    WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                    PlanActionFirstId + static_cast<int>(action.action));
    actionButtons_.emplace_back(action.action, button);
    // The check box belongs to the catalogue, and comes next in the tab order.
    if (action.action == PlanAction::SaveCatalog) {
      checksums_ = MakeControl(planPanel_, 0, WC_BUTTONW, WideFromUtf8(captions.checksums),
                               WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, PlanChecksumsId);
    }
  }
}

void TForm1::CreateBox() {
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // Above the list when shown; its cancel button is reached by Tab like the form's own.
  box_ = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, BoxClass, L"",
                           WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, Scaled(BoxWidth),
                           Scaled(150), window_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(SurveyPanelId)), instance,
                           nullptr);
  if (box_ == nullptr) throw std::runtime_error("The survey panel could not be made.");
  ::SetWindowLongPtrW(box_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(box_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChildProc));
  // The parts get identifier 0 because they are reached by their handles. The cancel button is the
  // exception: with IDCANCEL its click and the Escape key take the same path through Command.
  boxTitle_ = MakeControl(box_, 0, WC_STATICW, WideFromUtf8(form::Shown(form::SurveyTitle)),
                          WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0);
  ::SendMessageW(boxTitle_, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_), FALSE);
  boxEntry_ = MakeControl(box_, 0, WC_STATICW, L"", WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 0);
  boxBar_ = MakeControl(box_, 0, PROGRESS_CLASSW, L"", WS_VISIBLE, 0);
  boxEntries_ = MakeControl(box_, 0, WC_STATICW, L"", WS_VISIBLE | SS_LEFT, 0);
  boxFiles_ = MakeControl(box_, 0, WC_STATICW, L"", WS_VISIBLE | SS_LEFT, 0);
  boxCancel_ = MakeControl(box_, 0, WC_BUTTONW, WideFromUtf8(form::Shown(form::CancelText)),
                           WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);
}

// ---- events ----

LRESULT CALLBACK TForm1::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null before the constructor sets it and after it is cleared for destruction; the default
  // procedure handles those messages.
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return form->Handle(message, wParam, lParam);
}

// Serves the progress box, the plan panel and the window of the bars. What their controls report
// goes to Handle as if the form were their parent; sizing and scrolling are dealt with here for
// the bars alone.
LRESULT CALLBACK TForm1::ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr || form->window_ == nullptr) {
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
      return form->Handle(message, wParam, lParam);
    default:
      break;
  }
  if (window == form->bars_) {
    switch (message) {
      case WM_SIZE:
        form->LayOutBars();
        return 0;
      case WM_VSCROLL: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        // The position is taken from here because the message itself carries just 16 bits of it,
        // while nTrackPos is a full int.
        info.fMask = SIF_ALL;
        ::GetScrollInfo(window, SB_VERT, &info);
        const int step = form->Scaled(BarHeight + BarGap);
        int position = info.nPos;
        // The position may leave the range here, as with a line up at 0; LayOutBars brings it
        // back.
        switch (LOWORD(wParam)) {
          case SB_LINEUP: position -= step; break;
          case SB_LINEDOWN: position += step; break;
          case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
          case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: position = info.nTrackPos; break;
          case SB_TOP: position = info.nMin; break;
          case SB_BOTTOM: position = info.nMax; break;
          default: break;
        }
        form->ScrollBars(position);
        return 0;
      }
      case WM_MOUSEWHEEL: {
        // Turning the wheel away from the user is positive and scrolls up. A delta of 240 is two
        // notches, so six bars, or 156 pixels at 96 dots per inch.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        form->ScrollBars(form->barsScroll_ - notches * 3 * form->Scaled(BarHeight + BarGap));
        return 0;
      }
      default:
        break;
    }
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// Receives the form's own messages and those ChildProc passes on. What is not answered here goes
// to the default procedure with the form's handle.
LRESULT TForm1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      return Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY:
      return Notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Bars have identifiers from PlanDiscFirstId upwards and no fixed upper end, so other
      // controls must stay below that number.
      if (item.CtlType == ODT_BUTTON && static_cast<int>(item.CtlID) >= PlanDiscFirstId) {
        DrawBar(item);
        return TRUE;
      }
      if (item.CtlType == ODT_BUTTON && item.CtlID == PanelToggleId) {
        DrawToggle(item);
        return TRUE;
      }
      break;
    }
    case WM_GETFONT:
      // ShowDiscContentsWindow asks for this font, so the disc's view looks like the form.
      return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
      // A minimised window has no client area to divide, so the controls keep their places until
      // it is restored.
      if (wParam != SIZE_MINIMIZED) LayOut();
      return 0;
    case WM_GETMINMAXINFO:
      // Just the least height is raised; the least width stays as the system set it. The limit is
      // for the whole window, hence the frame is added.
      if (panelOpen_) {
        // Open, the panel keeps room for its choices and a bar or two.
        RECT frame{0, 0, Scaled(StoredFormWidth) / 2, Scaled(MinimumHeightWithPanel())};
        ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)),
                             FALSE, 0);
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.y = frame.bottom - frame.top;
      }
      return 0;
    case WM_SETCURSOR:
      // While work runs the window is busy, but not its progress box.
      if (Busy() && LOWORD(lParam) == HTCLIENT) {
        const auto under = reinterpret_cast<HWND>(wParam);
        if (under != box_ && !::IsChild(box_, under)) {
          ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
          return TRUE;
        }
      }
      break;
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_TIMER:
      // Windows timers repeat, so it is stopped at its first tick. The work may have ended by
      // then, in which case the box stays hidden.
      if (wParam == BoxTimer) {
        ::KillTimer(window_, BoxTimer);
        if (Busy()) {
          ::SetWindowPos(box_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
          ::SetFocus(boxCancel_);
        }
        return 0;
      }
      break;
    case SurveyMailMessage:
      // A message can still be queued after WaitForSurvey has let go of its job; the null test
      // drops it. The message carries no data: progress and end are both taken from the mailbox.
      if (survey_ != nullptr) {
        const SurveyJob::Mail mail = survey_->TakeMail();
        if (mail.progress) ShowProgress(*mail.progress);
        // Handled inside PumpUntil, whose loop tests this flag after each message.
        if (mail.ended) jobEnded_ = true;
      }
      return 0;
    case WorkMailMessage:
      if (work_ != nullptr) {
        const WorkJob::Mail mail = work_->TakeMail();
        if (mail.progress) ShowWork(*mail.progress);
        if (mail.ended) jobEnded_ = true;
      }
      return 0;
    case WM_ACTIVATE:
      // A window that is not a dialog keeps its focused control across activations itself.
      if (LOWORD(wParam) == WA_INACTIVE) {
        // Remembered for the return below, where it is tested again: by then the control may be
        // gone, as a bar is after a new plan, or disabled by running work. The list takes the
        // focus in those cases.
        HWND focused = ::GetFocus();
        if (focused != nullptr && ::IsChild(window_, focused)) lastFocus_ = focused;
      } else {
        ::SetFocus(lastFocus_ != nullptr && ::IsWindow(lastFocus_) && ::IsWindowEnabled(lastFocus_)
                       ? lastFocus_
                       : listView1_);
      }
      return 0;
    case WM_CLOSE:
      // Closing during long work stops it and waits for it; nothing of it is kept.
      actions_.AbandonSurvey();
      ::DestroyWindow(window_);
      return 0;
    // The quit message ends RunMessageLoop. If PumpUntil is the loop that receives it, it posts it
    // again for the outer one.
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // The last message a window gets. From here on a null window_ tells PumpUntil to stop and
      // EndBox, SetPanelOpen and the destructor to leave the window alone.
      window_ = nullptr;
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

// Sorts the reports by identifier: cancel first, then the bars from 1000 up, then the plan's
// actions, then the single controls. The bars must be tested before the ranges below them.
LRESULT TForm1::Command(int id, int code, HWND control) {
  // The Escape key comes as IDCANCEL from no control, wherever the focus is.
  if (id == IDCANCEL) {
    Cancel();
    return 0;
  }
  if (id >= PlanDiscFirstId) {
    // Identifier 1004 is disc 5.
    const int32_t disc = id - PlanDiscFirstId + 1;
    if (code == BN_CLICKED) {
      actions_.Dispatch([this, disc] { actions_.ShowDiscContents(disc); });
    } else if (code == BN_SETFOCUS) {
      // A bar reached by the keyboard is scrolled into view.
      RECT bar{};
      ::GetWindowRect(control, &bar);
      ::MapWindowPoints(nullptr, bars_, reinterpret_cast<POINT*>(&bar), 2);
      RECT view{};
      ::GetClientRect(bars_, &view);
      // The bar's place is now relative to the bars' window. With the view scrolled by 100, a bar
      // whose top is at -10 asks for 100 - 10 - 4 = 86, which puts it 4 below the top edge. The
      // next line does the same at the bottom edge.
      if (bar.top < 0) ScrollBars(barsScroll_ + bar.top - Scaled(BarGap));
      if (bar.bottom > view.bottom) ScrollBars(barsScroll_ + bar.bottom - view.bottom + Scaled(BarGap));
    }
    return 0;
  }
  // Four identifiers, 130 to 133. A fifth plan action needs this bound raised, or its button does
  // nothing.
  if (id >= PlanActionFirstId && id < PlanActionFirstId + 4) {
    if (code == BN_CLICKED) {
      const auto action = static_cast<PlanAction>(id - PlanActionFirstId);
      // Read at the click and passed by value along with whichever action was pressed.
      const bool checksums = ::SendMessageW(checksums_, BM_GETCHECK, 0, 0) == BST_CHECKED;
      actions_.Dispatch([this, action, checksums] { actions_.RunPlanAction(action, checksums); });
    }
    return 0;
  }
  switch (id) {
    case Button1Id:
      if (code == BN_CLICKED) actions_.Dispatch([this] { Button1Click(); });
      return 0;
    case Button2Id:
      if (code == BN_CLICKED && !Busy()) actions_.Dispatch([this] { Button2Click(); });
      return 0;
    case PanelToggleId:
      if (code == BN_CLICKED) SetPanelOpen(!panelOpen_);
      return 0;
    case PlanMediumId:
    case PlanStrategyId:
      // The combo box reports this for a choice by the user, not for CB_SETCURSEL, so ShowChoices
      // can set the selection without coming back here. The same holds for setting a check box and
      // BN_CLICKED.
      if (code == CBN_SELCHANGE) ChoicesChanged();
      return 0;
    case PlanSplitId:
    case PlanSplitFilesId:
    case PlanDiscIndexId:
    case PlanOnlyNewId:
      if (code == BN_CLICKED) ChoicesChanged();
      return 0;
    case PlanChooseCataloguesId:
      if (code == BN_CLICKED) ChooseCatalogues();
      return 0;
    case PlanShowTooBigId:
      // Discs count from 1; 0 asks for the entries that are too big.
      if (code == BN_CLICKED) actions_.Dispatch([this] { actions_.ShowDiscContents(0); });
      return 0;
    default:
      return 0;
  }
}

LRESULT TForm1::Notify(const NMHDR& header) {
  // Notifications of other controls are not used.
  if (header.hwndFrom != listView1_) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))->item;
      if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) {
        return 0;
      }
      // The list can ask for a row beyond the present table. Such a cell is answered with an empty
      // text instead of reading past the end.
      const EntryTable& table = actions_.Table();
      cellText_.clear();
      if (item.iItem >= 0 && item.iItem < table.Count() && item.iSubItem >= 0 &&
          item.iSubItem < ColumnCount) {
        cellText_ = WideFromSystem(ShownCell(table, item.iItem, item.iSubItem));
      }
      const size_t room = static_cast<size_t>(item.cchTextMax) - 1;
      const size_t length = std::min(cellText_.size(), room);
      std::copy_n(cellText_.begin(), length, item.pszText);
      item.pszText[length] = L'\0';
      return 0;
    }
    case LVN_COLUMNCLICK: {
      // A sort during long work would reorder the rows the work is about to replace.
      if (Busy()) return 0;
      // In this notification the subitem is the column whose header was clicked.
      const int column = reinterpret_cast<const NMLISTVIEW*>(&header)->iSubItem;
      actions_.Dispatch([this, column] { ListView1ColumnClick(column); });
      return 0;
    }
    case NM_DBLCLK: {
      // A double click on a row shows the contents of its disc.
      const int row = reinterpret_cast<const NMITEMACTIVATE*>(&header)->iItem;
      if (row >= 0) actions_.Dispatch([this, row] { actions_.ShowRowContents(row); });
      return 0;
    }
    default:
      return 0;
  }
}

// Takes the dropped paths out, gives the handle back and then chooses the folder. The handle is
// released before the Busy test, so a drop that is refused frees it as well.
void TForm1::DropFiles(HDROP drop) {
  // With the index 0xFFFFFFFF the call answers the number of paths.
  std::vector<std::wstring> paths(::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  for (UINT i = 0; i < paths.size(); ++i) {
    // The length comes without the closing null, so one is added for the copy and cut off again on
    // the next line.
    paths[i].resize(::DragQueryFileW(drop, i, nullptr, 0) + 1);
    paths[i].resize(::DragQueryFileW(drop, i, paths[i].data(), static_cast<UINT>(paths[i].size())));
  }
  ::DragFinish(drop);
  if (Busy()) return;
  // `paths` is taken by reference, so this relies on Dispatch running the function before it
  // returns.
  actions_.Dispatch([this, &paths] {
    std::vector<std::string> dropped;
    for (const std::wstring& path : paths) {
      std::string ansi;
      // A folder whose name the code page cannot hold is refused as the chooser refuses it;
      // among several things it is one more of those that choose nothing.
      if (!win32::ToAnsi(path, ansi) && paths.size() == 1) ansi = SystemPath(path);
      dropped.push_back(ansi);
    }
    // DroppedFolder decides whether what was dropped amounts to one folder; when it does not, the
    // present choice stays.
    if (const std::optional<std::string> folder = DroppedFolder(dropped)) {
      actions_.ChooseGivenFolder(*folder);
    }
  });
}

// ---- the layout ----

void TForm1::SetPanelOpen(bool open) {
  if (window_ == nullptr) return;
  const bool changed = open != panelOpen_;
  // Set before the window is resized, because the resizing sends WM_GETMINMAXINFO and WM_SIZE at
  // once and both read it. With the old value, closing would be held to the least height of the
  // open panel.
  panelOpen_ = open;
  SetText(panelToggle_, WideFromUtf8(PanelToggleText(open)));
  ::InvalidateRect(panelToggle_, nullptr, TRUE);
  ::ShowWindow(planPanel_, open ? SW_SHOWNA : SW_HIDE);
  // A maximised or minimised window keeps its size, and just the space inside is divided anew.
  if (changed && !::IsZoomed(window_) && !::IsIconic(window_)) {
    RECT client{};
    ::GetClientRect(window_, &client);
    // The heights are worked out in units of 96 dots per inch. The width stays in pixels, so
    // rounding cannot change it.
    const int height = Unscaled(client.bottom);
    const int wanted = open ? HeightWithPanel(height) : HeightWithoutPanel(height);
    RECT frame{0, 0, client.right, Scaled(wanted)};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)), FALSE, 0);
    ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Needed although resizing lays out too: without a change of size there is no WM_SIZE.
  LayOut();
}

void TForm1::LayOut() {
  // The constructor has not made everything yet.
  if (planPanel_ == nullptr || box_ == nullptr) return;
  RECT client{};
  ::GetClientRect(window_, &client);
  // LayOutForm works in units of 96 dots per inch, so the client size is converted first and each
  // place is scaled back.
  const FormLayout layout = LayOutForm(Unscaled(client.right), Unscaled(client.bottom), panelOpen_);
  auto place = [this](HWND control, const FormRect& rect) {
    ::MoveWindow(control, Scaled(rect.x), Scaled(rect.y), Scaled(rect.width), Scaled(rect.height), TRUE);
  };
  place(listView1_, layout.listView1);
  place(button1_, layout.button1);
  place(button2_, layout.button2);
  place(memo1Control_, layout.memo1);
  place(panelToggle_, layout.panelToggle);
  place(choicesLabel_, layout.choices);
  // A closed panel is not placed; SetPanelOpen shows it and then comes here, so it gets its place
  // when it opens.
  if (panelOpen_) {
    place(planPanel_, layout.panel);
    LayOutPlanPanel();
  }
}

// Fills the panel from both ends. The choices, the verdict and the optional rows go down from the
// top by `y`, the action buttons sit at the bottom, and the bars take the height between. Widths
// come from the texts, so longer captions in another language wrap instead of being cut.
void TForm1::LayOutPlanPanel() {
  RECT client{};
  ::GetClientRect(planPanel_, &client);
  const int margin = Scaled(PanelMargin);
  const int width = client.right;
  int x = margin;
  int y = margin;
  auto widest = [this](const auto& choices) {
    int most = 0;
    for (const auto& choice : choices) most = std::max(most, TextWidth(font_, WideFromUtf8(choice.caption)));
    return most + Scaled(30);  // the drop-down arrow and the field's edges
  };
  // Labels sit 4 lower than the boxes beside them to line up with their text, and move `x` on to
  // where the box starts.
  auto label = [&](HWND control) {
    const int labelWidth = TextWidth(font_, TextOf(control)) + Scaled(4);
    Place(control, x, y + Scaled(4), labelWidth, Scaled(LineHeight));
    x += labelWidth;
  };
  label(mediumLabel_);
  const int mediumWidth = widest(media_);
  // For a drop-down list this height includes the opened list; the closed field takes its height
  // from the font.
  Place(medium_, x, y, mediumWidth, Scaled(300));
  x += mediumWidth + Scaled(12);
  label(strategyLabel_);
  const int strategyWidth = widest(strategies_);
  Place(strategy_, x, y, strategyWidth, Scaled(200));
  x += strategyWidth + Scaled(12);
  // The check boxes follow on the row while they fit, then start a row of their own; the archive's
  // box, its button and what it chose keep together, the names taking what the row has left.
  const int rowStep = Scaled(22) + Scaled(6);
  const int gap = Scaled(12);
  auto boxWidth = [this](HWND box) { return TextWidth(font_, TextOf(box)) + Scaled(24); };
  auto fits = [&](int wanted) { return x + wanted <= width - margin; };
  // In a panel 577 wide a box of 90 at x = 500 would end at 590, past 569, so it starts a new row.
  // A box already at the margin stays there however wide it is, which avoids an empty row.
  auto next = [&](int wanted) {
    if (x > margin && !fits(wanted)) {
      x = margin;
      y += rowStep;
    }
  };
  for (HWND box : {split_, splitFiles_, discIndex_}) {
    if (box == discIndex_ && !Form1Actions::MakesImages()) continue;
    const int boxW = boxWidth(box);
    next(boxW);
    Place(box, x, y + Scaled(2), boxW, Scaled(18));
    x += boxW + gap;
  }
  const int onlyNewWidth = boxWidth(onlyNew_);
  const int chooseWidth = std::max(Scaled(75), TextWidth(font_, TextOf(chooseCatalogues_)) + Scaled(24));
  const int namesLeast = Scaled(90);
  // The three parts are tested as one width, with at least 90 for the names, so they are not split
  // over two rows.
  next(onlyNewWidth + chooseWidth + Scaled(6) + namesLeast);
  Place(onlyNew_, x, y + Scaled(2), onlyNewWidth, Scaled(18));
  x += onlyNewWidth + Scaled(4);
  Place(chooseCatalogues_, x, y, chooseWidth, Scaled(ButtonHeight));
  x += chooseWidth + Scaled(8);
  Place(catalogues_, x, y + Scaled(4), width - margin - x, Scaled(LineHeight));
  y += rowStep;

  Place(verdict_, margin, y, width - 2 * margin, Scaled(LineHeight));
  y += Scaled(LineHeight + 4);
  // IsWindowVisible also answers no while the panel itself is hidden, so a layout done then leaves
  // these rows out. SetPanelOpen therefore shows the panel before it lays out.
  if (::IsWindowVisible(tooBig_)) {
    const int buttonWidth = std::max(Scaled(73), TextWidth(font_, TextOf(showTooBig_)) + Scaled(24));
    Place(tooBig_, margin, y, width - 3 * margin - buttonWidth, Scaled(2 * 14));
    Place(showTooBig_, width - margin - buttonWidth, y, buttonWidth, Scaled(ButtonHeight));
    y += Scaled(2 * 14 + 4);
  }
  if (::IsWindowVisible(saved_)) {
    Place(saved_, margin, y, width - 2 * margin, Scaled(LineHeight));
    y += Scaled(LineHeight + 4);
  }
  const int actionsTop = client.bottom - margin - Scaled(ButtonHeight);
  // The catalogue and its check box on the left, the other actions on the right; where they do
  // not fit in one row (longer captions), the check box goes on a row of its own above them.
  auto buttonWidth = [this](HWND button) {
    return std::max(Scaled(75), TextWidth(font_, TextOf(button)) + Scaled(24));
  };
  const int checksumsWidth = TextWidth(font_, TextOf(checksums_)) + Scaled(24);
  // With four buttons of 75 and a check box of 120 the row needs 16 + 8 + 120 + 4 * 81 = 468. A
  // narrower panel puts the check box on a row of its own.
  int rowWidth = 2 * margin + Scaled(8) + checksumsWidth;
  for (const auto& [action, button] : actionButtons_) rowWidth += buttonWidth(button) + Scaled(6);
  const bool ownRow = rowWidth > width;
  const int checksumsTop = ownRow ? actionsTop - Scaled(ButtonHeight) : actionsTop;
  // The bars get the remaining height, but at least one bar with a gap above and below.
  Place(bars_, margin, y, width - 2 * margin, std::max(Scaled(BarHeight + 2 * BarGap), checksumsTop - Scaled(6) - y));

  int left = margin;
  int right = width - margin;
  // The buttons on the right are placed from the edge inwards. Going backwards keeps them in their
  // order from left to right, which is also the tab order.
  for (auto it = actionButtons_.rbegin(); it != actionButtons_.rend(); ++it) {
    const int buttonW = buttonWidth(it->second);
    if (it->first == PlanAction::SaveCatalog) {
      Place(it->second, left, actionsTop, buttonW, Scaled(ButtonHeight));
      Place(checksums_, ownRow ? left : left + buttonW + Scaled(8), checksumsTop + Scaled(3), checksumsWidth,
            Scaled(18));
      left += buttonW + Scaled(8);
    } else {
      right -= buttonW;
      Place(it->second, right, actionsTop, buttonW, Scaled(ButtonHeight));
      right -= Scaled(6);
    }
  }
  // Called directly, since the bars' window sends no WM_SIZE when its size has stayed the same.
  // The redraw after it makes up for Place, which does not repaint.
  LayOutBars();
  ::RedrawWindow(planPanel_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Brings the scroll position into range, sets the scroll bar and moves the bars. Callers may leave
// barsScroll_ at any value, for instance after the number of bars or the height has changed.
void TForm1::LayOutBars() {
  // A scroll bar that comes or goes sizes the bars' window again, which lays them out again.
  if (layingBars_ || bars_ == nullptr) return;
  layingBars_ = true;
  RECT client{};
  ::GetClientRect(bars_, &client);
  const int step = Scaled(BarHeight + BarGap);
  // Five bars take 5 * 26 + 4 = 134. In a view 100 high the scroll position can then go from 0 to
  // 34.
  const int total = static_cast<int>(discBars_.size()) * step + Scaled(BarGap);
  barsScroll_ = std::clamp(barsScroll_, 0, std::max(0, total - static_cast<int>(client.bottom)));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The range includes its last value. The scroll bar stops at nMax - nPage + 1, here 133 - 100 +
  // 1 = 34, the same limit as the clamp above.
  info.nMax = total - 1;
  info.nPage = static_cast<UINT>(std::max(0L, client.bottom));
  info.nPos = barsScroll_;
  ::SetScrollInfo(bars_, SB_VERT, &info, TRUE);
  ::GetClientRect(bars_, &client);
  // The client area has just been read a second time, because setting the scroll bar may have
  // shown or hidden it and changed the width.
  const int gap = Scaled(BarGap);
  if (!discBars_.empty()) {
    // The bars move in one batch, so they do not appear one after another. A null handle from any
    // step means the batch is lost and must not be used further.
    HDWP moves = ::BeginDeferWindowPos(static_cast<int>(discBars_.size()));
    for (size_t i = 0; i < discBars_.size(); ++i) {
      const int top = gap + static_cast<int>(i) * step - barsScroll_;
      if (moves != nullptr) {
        moves = ::DeferWindowPos(moves, discBars_[i], nullptr, gap, top,
                                 std::max(0, static_cast<int>(client.right) - 2 * gap),
                                 Scaled(BarHeight), SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    if (moves != nullptr) ::EndDeferWindowPos(moves);
  }
  ::InvalidateRect(bars_, nullptr, TRUE);
  layingBars_ = false;
}

void TForm1::ScrollBars(int position) {
  // Taken as it comes; LayOutBars limits it.
  barsScroll_ = position;
  LayOutBars();
}

void TForm1::DrawBar(const DRAWITEMSTRUCT& item) {
  const HDC dc = item.hDC;
  RECT whole = item.rcItem;
  const int fill = static_cast<int>(::GetWindowLongPtrW(item.hwndItem, GWLP_USERDATA));
  ::FillRect(dc, &whole, ::GetSysColorBrush(COLOR_WINDOW));
  ::FrameRect(dc, &whole, ::GetSysColorBrush(COLOR_BTNSHADOW));
  RECT inner = whole;
  ::InflateRect(&inner, -1, -1);
  RECT used = inner;
  // The fill is in thousandths: 750 of an inner width of 200 colours 150 pixels. Values outside 0
  // to 1000 are limited, so the colour stays inside the frame.
  used.right = inner.left + ::MulDiv(inner.right - inner.left, std::clamp(fill, 0, 1000), 1000);
  RECT free = inner;
  free.left = used.right;
  const bool enabled = (item.itemState & ODS_DISABLED) == 0;
  ::FillRect(dc, &used, ::GetSysColorBrush(enabled ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW));

  // The line over both parts, in the colour that reads on each.
  const std::wstring text = TextOf(item.hwndItem);
  const HGDIOBJ before = ::SelectObject(dc, font_);
  ::SetBkMode(dc, TRANSPARENT);
  RECT textPlace = inner;
  textPlace.left += Scaled(4);
  textPlace.right -= Scaled(4);
  // The same text is drawn twice in the same place, each time clipped to one part, so a letter on
  // the border changes colour in the middle.
  for (const auto& [part, colour] : {std::pair{used, enabled ? COLOR_HIGHLIGHTTEXT : COLOR_BTNFACE},
                                     std::pair{free, enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT}}) {
    // A bar that is empty or full has just one part.
    if (part.right <= part.left) continue;
    // Saved so that the clip of the first part does not also cut the second.
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
    ::SetTextColor(dc, ::GetSysColor(colour));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textPlace,
                DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::RestoreDC(dc, saved);
  }
  ::SelectObject(dc, before);
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = inner;
    ::InflateRect(&focus, -1, -1);
    ::DrawFocusRect(dc, &focus);
  }
}

void TForm1::DrawToggle(const DRAWITEMSTRUCT& item) {
  const HDC dc = item.hDC;
  RECT whole = item.rcItem;
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  const bool enabled = (item.itemState & ODS_DISABLED) == 0;
  ::DrawFrameControl(dc, &whole, DFC_BUTTON,
                     DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0) | (enabled ? 0 : DFCS_INACTIVE));
  // The text's first word is its arrow, drawn here as a triangle before the rest.
  const std::wstring text = TextOf(item.hwndItem);
  // A text without a space is taken as the caption as it stands.
  const size_t space = text.find(L' ');
  const std::wstring caption = space == std::wstring::npos ? text : text.substr(space + 1);
  const HGDIOBJ before = ::SelectObject(dc, font_);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  const int arrow = Scaled(7);
  const int gap = Scaled(5);
  const int shift = pushed ? 1 : 0;
  // Arrow, gap and caption are centred as one piece. Pressed, everything moves by one pixel right
  // and down, like the text of an ordinary button.
  const int left = (whole.left + whole.right - (arrow + gap + size.cx)) / 2 + shift;
  const int middle = (whole.top + whole.bottom) / 2 + shift;
  POINT points[3];
  // Points down when the panel is open and right when it is closed. At 96 dots per inch the arrow
  // is 7: open, its corners are (0, -1), (7, -1) and (3, 2) from its left end and the middle line.
  if (panelOpen_) {
    points[0] = {left, middle - arrow / 4};
    points[1] = {left + arrow, middle - arrow / 4};
    points[2] = {left + arrow / 2, middle + arrow / 4 + 1};
  } else {
    points[0] = {left + arrow / 4, middle - arrow / 2};
    points[1] = {left + arrow / 4, middle + arrow / 2};
    points[2] = {left + arrow / 4 + arrow / 2, middle};
  }
  const COLORREF colour = ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const HBRUSH brush = ::CreateSolidBrush(colour);
  const HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
  // The old brush and pen are selected again before these are deleted, as an object still selected
  // in a device context cannot be freed.
  const HGDIOBJ oldBrush = ::SelectObject(dc, brush);
  const HGDIOBJ oldPen = ::SelectObject(dc, pen);
  ::Polygon(dc, points, 3);
  ::SelectObject(dc, oldPen);
  ::SelectObject(dc, oldBrush);
  ::DeleteObject(pen);
  ::DeleteObject(brush);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colour);
  RECT textPlace{left + arrow + gap, whole.top + shift, whole.right, whole.bottom + shift};
  ::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &textPlace,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  ::SelectObject(dc, before);
  if ((item.itemState & ODS_FOCUS) != 0) {
    RECT focus = whole;
    ::InflateRect(&focus, -3, -3);
    ::DrawFocusRect(dc, &focus);
  }
}

// ---- the plan panel ----

HWND TForm1::PlanControl(int id) const {
  // The bars are children of the bars' window, and GetDlgItem looks just among the direct children
  // of the panel, so they are found through their list. A disc that has no bar gives null.
  if (id >= PlanDiscFirstId) {
    const size_t index = static_cast<size_t>(id - PlanDiscFirstId);
    return index < discBars_.size() ? discBars_[index] : nullptr;
  }
  return ::GetDlgItem(planPanel_, id);
}

// Writes the choices the actions hold into the controls, the tip and the label. It reads nothing
// back, so calling it after a refused or cancelled change undoes what the user clicked.
void TForm1::ShowChoices() {
  const PlanChoices& choices = actions_.Choices();
  for (size_t i = 0; i < media_.size(); ++i) {
    // When no name matches, the combo box keeps the selection it has.
    if (media_[i].name == choices.medium) ::SendMessageW(medium_, CB_SETCURSEL, i, 0);
  }
  for (size_t i = 0; i < strategies_.size(); ++i) {
    if (strategies_[i].strategy == choices.strategy) ::SendMessageW(strategy_, CB_SETCURSEL, i, 0);
  }
  auto check = [](HWND box, bool on) { ::SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); };
  check(split_, choices.splitOversize);
  check(splitFiles_, choices.splitFiles);
  check(discIndex_, choices.discIndex);
  check(onlyNew_, choices.onlyNew);
  SetText(catalogues_, WideFromUtf8(CataloguesSummary(choices.after)));
  if (tips_ != nullptr) {
    std::wstring all;
    for (const std::string& path : choices.after) {
      all += (all.empty() ? L"" : L"\r\n") + WideFromSystem(path);
    }
    // Names the tip by the pair of handles AddTip registered it with.
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(catalogues_);
    tool.lpszText = all.data();
    ::SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  const std::string summary = ChoicesSummary(choices, Form1Actions::MakesImages());
  SetText(choicesLabel_, WithLineBreaks(WideFromUtf8(summary)));
}

void TForm1::ChoicesChanged() {
  // A copy, so the parts of the choices that have no control here, such as the catalogues, are
  // carried over unchanged.
  PlanChoices choices = actions_.Choices();
  const auto medium = ::SendMessageW(medium_, CB_GETCURSEL, 0, 0);
  // With nothing selected the answer is -1, and the medium held so far stays.
  if (medium >= 0 && static_cast<size_t>(medium) < media_.size()) {
    choices.medium = media_[static_cast<size_t>(medium)].name;
  }
  const auto strategy = ::SendMessageW(strategy_, CB_GETCURSEL, 0, 0);
  if (strategy >= 0 && static_cast<size_t>(strategy) < strategies_.size()) {
    choices.strategy = strategies_[static_cast<size_t>(strategy)].strategy;
  }
  auto checked = [](HWND box) { return ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; };
  choices.splitOversize = checked(split_);
  choices.splitFiles = checked(splitFiles_);
  choices.discIndex = checked(discIndex_);
  choices.onlyNew = checked(onlyNew_);
  // The choice needs catalogues to compare against: without them it asks for them first.
  if (choices.onlyNew && choices.after.empty()) return ChooseCatalogues();
  // On this path SetChoices gets all the panel's values in one call, not just the one that
  // changed.
  actions_.Dispatch([this, &choices] { actions_.SetChoices(choices); });
  // Whatever came of it, the panel shows the choices the actions hold.
  ShowChoices();
}

// The choices are shown again even when nothing was chosen. That clears the check box that led
// here if the actions still hold it as off.
void TForm1::ChooseCatalogues() {
  actions_.Dispatch([this] { actions_.ChooseCataloguesClick(); });
  ShowChoices();
}

// Rebuilds the lower part of the panel for a plan; null stands for no plan. The old bars are
// destroyed and new ones made, so a handle of a bar is good only until the next plan.
void TForm1::PlanShown(const ShownPlan* plan) {
  const PanelView view = PanelViewOf(plan);
  SetText(verdict_, WideFromUtf8(view.verdict));
  SetText(tooBig_, WideFromSystem(view.tooBig));
  ::ShowWindow(tooBig_, view.tooBig.empty() ? SW_HIDE : SW_SHOWNA);
  ::ShowWindow(showTooBig_, view.tooBig.empty() ? SW_HIDE : SW_SHOWNA);
  SetText(saved_, WideFromSystem(view.savedScript));
  ::ShowWindow(saved_, view.savedScript.empty() ? SW_HIDE : SW_SHOWNA);

  // Asked before the bars are destroyed, since a destroyed window loses the focus.
  const bool hadFocus = std::find(discBars_.begin(), discBars_.end(), ::GetFocus()) != discBars_.end();
  for (HWND bar : discBars_) {
    // The tip goes before its bar: it is known by the bar's handle, which the system may give to
    // another window later.
    if (tips_ != nullptr) {
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.hwnd = window_;
      tool.uId = reinterpret_cast<UINT_PTR>(bar);
      ::SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    ::DestroyWindow(bar);
  }
  discBars_.clear();
  barsScroll_ = 0;
  const std::wstring tip = WideFromUtf8(PlanPanelCaptions().barTip);
  for (const DiscBar& bar : view.bars) {
    // Tab reaches the first bar, the arrow keys the others.
    const DWORD stops = discBars_.empty() ? WS_TABSTOP | WS_GROUP : 0;
    const HWND button = MakeControl(bars_, 0, WC_BUTTONW, WideFromUtf8(bar.text),
                                    WS_VISIBLE | BS_OWNERDRAW | BS_NOTIFY | stops,
                                    PlanDiscFirstId + bar.disc - 1);
    ::SetWindowLongPtrW(button, GWLP_USERDATA, bar.fill);
    // A plan can be shown while work still runs. The new bars then start disabled like the other
    // controls, and EndBox enables them together.
    if (Busy()) ::EnableWindow(button, FALSE);
    AddTip(button, tip);
    discBars_.push_back(button);
  }
  // Keeps the keyboard in the panel: on the first new bar, or on the medium when the plan has
  // none.
  if (hadFocus) ::SetFocus(discBars_.empty() ? medium_ : discBars_.front());
  // Texts may have come or gone, so the rows are laid out again, which also places the new bars.
  LayOutPlanPanel();
}

// The table and the toggle are left out: during work the list can still be scrolled and the panel
// opened. Sorting is held back in Notify instead.
void TForm1::SetActionsEnabled(bool enabled) {
  const BOOL on = enabled ? TRUE : FALSE;
  for (HWND control : {button1_, button2_, medium_, strategy_, split_, splitFiles_, discIndex_,
                       onlyNew_, chooseCatalogues_, showTooBig_, checksums_}) {
    ::EnableWindow(control, on);
  }
  for (const auto& [action, button] : actionButtons_) ::EnableWindow(button, on);
  for (HWND bar : discBars_) ::EnableWindow(bar, on);
}

// ---- the progress box ----

void TForm1::BeginBox(const std::string& title, const std::string& cancelText, bool survey) {
  // Asked before the controls are disabled, since that can take the focus from the one that has
  // it. EndBox gives it back.
  focusBeforeBox_ = ::GetFocus();
  SetActionsEnabled(false);
  SetText(boxTitle_, WideFromUtf8(title));
  const std::wstring cancel = WideFromUtf8(cancelText);
  SetText(boxCancel_, cancel);
  ::EnableWindow(boxCancel_, TRUE);
  // Nothing counted yet: the bar starts over.
  barBusy_ = true;
  SetBarFill(0);

  // 380 less two margins of 12 leaves 356 for each line.
  const int inner = Scaled(BoxWidth - 2 * BoxMargin);
  int y = Scaled(10);
  auto line = [&](HWND control, int height) {
    Place(control, Scaled(BoxMargin), y, inner, height);
    y += height + Scaled(LineGap);
  };
  line(boxTitle_, Scaled(LineHeight));
  line(boxEntry_, Scaled(LineHeight));
  line(boxBar_, Scaled(14));
  ::ShowWindow(boxEntries_, survey ? SW_SHOWNA : SW_HIDE);
  ::ShowWindow(boxFiles_, survey ? SW_SHOWNA : SW_HIDE);
  if (survey) {
    line(boxEntries_, Scaled(LineHeight));
    line(boxFiles_, Scaled(LineHeight));
  }
  // `y` ends as the height of the box. At 96 dots per inch a survey reaches 118 after its five
  // lines and 151 with the button; other work, with two lines fewer, ends at 107.
  const int buttonWidth = std::max(Scaled(73), TextWidth(font_, cancel) + Scaled(20));
  Place(boxCancel_, Scaled(BoxMargin) + inner - buttonWidth, y, buttonWidth, Scaled(ButtonHeight));
  y += Scaled(ButtonHeight) + Scaled(10);

  // Over the list for a survey, over the whole window for other work.
  RECT area{};
  if (survey) {
    ::GetWindowRect(listView1_, &area);
    ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&area), 2);
  } else {
    ::GetClientRect(window_, &area);
  }
  // Sized and placed while still hidden. The timer shows it later, so work that ends before the
  // delay shows no box.
  RECT frame{0, 0, Scaled(BoxWidth), y};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(box_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(box_, GWL_EXSTYLE)));
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(box_, nullptr, (area.left + area.right - width) / 2,
                 (area.top + area.bottom - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetTimer(window_, BoxTimer, static_cast<UINT>(ProgressBoxDelay.count()), nullptr);
}

void TForm1::EndBox() {
  if (window_ == nullptr) return;  // closed while the work ran
  ::KillTimer(window_, BoxTimer);
  // Back below the form's own controls, so the tab order is theirs again.
  ::SetWindowPos(box_, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // Before the focus is given back, as a disabled control cannot take it.
  SetActionsEnabled(true);
  // The control may have been a bar that a new plan has destroyed meanwhile.
  if (focusBeforeBox_ != nullptr && ::IsWindow(focusBeforeBox_)) ::SetFocus(focusBeforeBox_);
  focusBeforeBox_ = nullptr;
}

void TForm1::Cancel() {
  // The disabled button is the mark that a cancel has been asked for, so a second Escape does
  // nothing. BeginBox enables it again for the next work.
  if (!Busy() || !::IsWindowEnabled(boxCancel_)) return;
  ::EnableWindow(boxCancel_, FALSE);
  SetText(boxCancel_, WideFromUtf8(form::Shown(form::CancellingText)));
  // Just asks for the stop. The box stays until the work reports its end and PumpUntil returns.
  if (Surveying()) {
    actions_.CancelSurvey();
  } else {
    actions_.CancelWork();
  }
}

// A number fills the bar in thousandths, 250 being a quarter; no value makes it run without an
// end.
void TForm1::SetBarFill(std::optional<int> fill) {
  const bool busy = !fill.has_value();
  // The style is switched on a change only, because each report comes through here and the running
  // animation should not start over.
  if (busy != barBusy_) {
    LONG_PTR style = ::GetWindowLongPtrW(boxBar_, GWL_STYLE);
    style = busy ? (style | PBS_MARQUEE) : (style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    ::SetWindowLongPtrW(boxBar_, GWL_STYLE, style);
    ::SendMessageW(boxBar_, PBM_SETMARQUEE, busy ? TRUE : FALSE, 30);
    barBusy_ = busy;
  }
  if (fill) {
    ::SendMessageW(boxBar_, PBM_SETRANGE32, 0, 1000);
    ::SendMessageW(boxBar_, PBM_SETPOS, static_cast<WPARAM>(*fill), 0);
  }
}

void TForm1::ShowProgress(const SurveyProgress& progress) {
  std::wstring entry = WideFromUtf8(form::SurveyEntryCaption(progress));
  // The caption is UTF-8 and the entry's name is in the system's code page, so each is converted
  // by itself before they are joined.
  if (form::SurveyEntryNamed(progress)) entry += WideFromSystem(progress.entry);
  SetText(boxEntry_, entry);
  if (progress.entriesTotal == 0) {  // nothing to count against yet
    SetBarFill(std::nullopt);
  } else {
    // Counted in 64 bits, as a thousand times the largest int does not fit in an int. 30 of 120
    // entries give 1000 * 30 / 120 = 250.
    SetBarFill(static_cast<int>(int64_t{1000} * BarValue(progress.entriesDone) /
                                std::max(1, BarValue(progress.entriesTotal))));
  }
  SetText(boxEntries_, WideFromUtf8(form::SurveyEntriesText(progress)));
  SetText(boxFiles_, WideFromUtf8(form::SurveyFilesText(progress)));
}

void TForm1::ShowWork(const WorkStatus& status) {
  SetText(boxEntry_, WideFromUtf8(status.text));
  SetBarFill(WorkFill(status));
}

// Keeps the window alive while a worker runs. `ended` is a reference to a member that Handle sets
// while a message is dispatched here, so it must be read anew on each round.
void TForm1::PumpUntil(const bool& ended) {
  // A copy, because window_ turns null when the user closes the window during the loop.
  const HWND window = window_;
  bool quitting = false;
  WPARAM quitCode = 0;
  MSG message{};
  while (!ended && window_ != nullptr) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW has taken the quit message out of the queue, so without posting it again
    // RunMessageLoop would wait for ever.
    if (got == 0) {  // the program is quitting; the outer loop must see it too
      quitting = true;
      quitCode = message.wParam;
      break;
    }
    if (got == -1) break;
    // Lets Tab and Escape work during the wait; Escape is what reaches Cancel.
    if (!::IsWindow(window) || !::IsDialogMessageW(window, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  if (quitting) ::PostQuitMessage(static_cast<int>(quitCode));
}

// ---- FormFace ----

bool TForm1::ChooseFolder(std::string& directory) {
  // SelectDirectory is handed the dialog as a function, so the form supplies just the showing of
  // it. The other dialogs below follow the same pattern.
  return SelectDirectory(directory, CurrentFolder(), [this](const std::string& start) {
    return ShowFolderChooser(window_, start);
  });
}

bool TForm1::ExecuteSaveDialog(TSaveDialog& dialog) {
  return dialog.Execute(
      [this](const TSaveDialog& settings) { return ShowSaveDialog(window_, settings); });
}

void TForm1::ShowErrorBox(const std::string& message) {
  // The namespace is needed: inside the class the plain name would find this method instead of the
  // free function.
  discsplit::ShowErrorBox(
      message, [this](const std::string& text) { ShowMessageBox(window_, text, MB_ICONERROR); });
}

void TForm1::ShowMessage(const std::string& message) {
  discsplit::ShowMessage(
      message, [this](const std::string& text) { ShowMessageBox(window_, text, MB_ICONWARNING); });
}

void TForm1::ShowInformation(const std::string& message) {
  discsplit::ShowInformation(message, [this](const std::string& text) {
    ShowMessageBox(window_, text, MB_ICONINFORMATION);
  });
}

void TForm1::RowsChanged() {
  // Rows are drawn from the table, so the list needs just the new count. All of it is repainted as
  // well, because the rows can differ while their number stays the same.
  if (listView1_ == nullptr) return;
  ::SendMessageW(listView1_, LVM_SETITEMCOUNT, static_cast<WPARAM>(actions_.Table().Count()),
                 LVSICF_NOINVALIDATEALL);
  ::InvalidateRect(listView1_, nullptr, TRUE);
}

void TForm1::SurveyBegan() {
  // SurveyBegan and SurveyEnded open and close the box for a survey; WaitForSurvey does neither.
  // The empty progress clears the figures an earlier survey left.
  BeginBox(form::Shown(form::SurveyTitle), form::Shown(form::CancelText), true);
  ShowProgress(SurveyProgress{});
}

void TForm1::SurveyEnded() { EndBox(); }

void TForm1::WaitForSurvey(SurveyJob& job) {
  // Set before the start, so the first message already finds its job, and cleared before
  // returning, since the job is the caller's.
  survey_ = &job;
  jobEnded_ = false;
  // The worker's function holds a copy of the handle and not the form, so the other thread touches
  // none of the form's members. Posting a message is allowed from any thread.
  HWND window = window_;
  job.Start([window] { ::PostMessageW(window, SurveyMailMessage, 0, 0); });
  PumpUntil(jobEnded_);
  // No more messages are asked for once the loop has ended, also when it ended because the window
  // was closed.
  job.StopWaking();
  survey_ = nullptr;
}

void TForm1::WaitForWork(WorkJob& job, const WorkBox& box) {
  // Unlike a survey, other work has its box opened and closed here. It must be open before the job
  // starts, as the first report writes into it.
  BeginBox(box.title, box.cancelText, false);
  ShowWork(WorkStatus{});
  work_ = &job;
  jobEnded_ = false;
  HWND window = window_;
  // The same arrangement as in WaitForSurvey, with a message and a job pointer of its own.
  job.Start([window] { ::PostMessageW(window, WorkMailMessage, 0, 0); });
  PumpUntil(jobEnded_);
  job.StopWaking();
  work_ = nullptr;
  // Gone before whatever the work's end shows.
  EndBox();
}

std::optional<std::string> TForm1::AskPath(const PathQuestion& question) {
  return discsplit::AskPath(question, [this](const PathQuestion& asked) {
    return ShowPathDialogs(window_, asked);
  });
}

std::optional<int32_t> TForm1::AskDiscNumber(int32_t most) {
  // With this seam set, the base class answers and no box appears.
  if (Seams().choosePath) return FormFace::AskDiscNumber(most);
  return discsplit::AskDiscNumber(window_, most);
}

void TForm1::ShowDiscContents(const DiscContents& contents) {
  // Returns when the user has closed the view, so the action that asked for it waits here.
  ShowDiscContentsWindow(window_, contents);
}

int RunMessageLoop(HWND window) {
  MSG message{};
  while (true) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // The quit message carries the code given to PostQuitMessage, which is 0 when the window is
    // closed.
    if (got == 0) return static_cast<int>(message.wParam);
    // An error is -1, not 0, so a plain test for zero would go on with a message that was not
    // filled in.
    if (got == -1) return 1;
    // Tab moves between the controls, Escape reaches the form as IDCANCEL.
    if (::IsWindow(window) && ::IsDialogMessageW(window, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace discsplit
