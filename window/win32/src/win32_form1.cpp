#include "discsplit/window/win32_form1.h"

#include <commctrl.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "discsplit/window/win32_toolkit.h"

namespace discsplit {

namespace {

constexpr wchar_t FormClass[] = L"TForm1";
constexpr wchar_t PanelClass[] = L"TSurveyPanel";

// Posted by the survey's thread when its mailbox holds something.
constexpr UINT SurveyMailMessage = WM_APP + 1;
// Shows the survey panel once a survey has run this long: a folder that lists at once does not
// flash it.
constexpr UINT_PTR PanelTimer = 1;
constexpr UINT PanelDelayMs = 250;

// The panel's layout at 96 dots per inch.
constexpr int PanelWidth = 380;
constexpr int PanelHeight = 150;
constexpr int PanelMargin = 12;
constexpr int LineHeight = 16;

// A progress bar counts in int; a folder may list more entries than that.
int BarValue(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

void RegisterClasses(HINSTANCE instance) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW form{};
  form.cbSize = sizeof form;
  form.lpfnWndProc = &DefWindowProcW;
  form.hInstance = instance;
  form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  form.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  form.lpszClassName = FormClass;
  form.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  form.hIconSm = form.hIcon;
  WNDCLASSEXW panel = form;
  panel.lpszClassName = PanelClass;
  panel.hIcon = panel.hIconSm = nullptr;
  if (::RegisterClassExW(&form) == 0 || ::RegisterClassExW(&panel) == 0) {
    throw std::runtime_error("The window classes could not be registered.");
  }
  registered = true;
}

void SetText(HWND control, const std::wstring& text) { ::SetWindowTextW(control, text.c_str()); }

}  // namespace

TForm1::TForm1(HINSTANCE instance) {
  RegisterClasses(instance);
  {
    HDC screen = ::GetDC(nullptr);
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (dpi_ <= 0) dpi_ = 96;
  }
  font_ = ::CreateFontW(-Scaled(11), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  boldFont_ = ::CreateFontW(-Scaled(11), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, L"Tahoma");

  constexpr DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT frame{0, 0, Scaled(Form1ClientSize.cx), Scaled(Form1ClientSize.cy)};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  window_ = ::CreateWindowExW(0, FormClass, L"Form1", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              instance, nullptr);
  if (window_ == nullptr) throw std::runtime_error("The main window could not be created.");
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormProc));
  CreateControls();
  CreatePanel();
}

TForm1::~TForm1() {
  actions_.AbandonSurvey();
  if (window_ != nullptr) {
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    ::DestroyWindow(window_);
  }
  if (font_ != nullptr) ::DeleteObject(font_);
  if (boldFont_ != nullptr) ::DeleteObject(boldFont_);
}

int TForm1::Scaled(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }

void TForm1::CreateControls() {
  const auto instance =
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // Made in the tab order: the list, the two buttons, the hidden buffer.
  auto make = [&](DWORD exStyle, const wchar_t* kind, const wchar_t* text, DWORD style,
                  const ControlPlace& place, int id) {
    HWND control = ::CreateWindowExW(
        exStyle, kind, text, WS_CHILD | WS_TABSTOP | style, Scaled(place.x), Scaled(place.y),
        Scaled(place.width), Scaled(place.height), window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (control == nullptr) throw std::runtime_error("A control of the window could not be made.");
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    return control;
  };
  // Rows come from the table when they are drawn (owner data): the list holds no copy of it.
  listView1_ = make(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                    WS_VISIBLE | WS_CLIPSIBLINGS | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS |
                        LVS_SINGLESEL,
                    ListView1Place, ListView1Id);
  ListView_SetExtendedListViewStyle(listView1_, LVS_EX_GRIDLINES);
  for (int column = 0; column < ColumnCount; ++column) {
    std::wstring header = WideFromUtf8(ListHeaderTexts[static_cast<size_t>(column)]);
    LVCOLUMNW settings{};
    settings.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    settings.fmt = LVCFMT_LEFT;
    settings.cx = Scaled(ListColumnWidths[column]);
    settings.pszText = header.data();
    settings.iSubItem = column;
    ::SendMessageW(listView1_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                   reinterpret_cast<LPARAM>(&settings));
  }
  button1_ = make(0, WC_BUTTONW, WideFromUtf8("选择目录").c_str(), WS_VISIBLE | BS_PUSHBUTTON,
                  Button1Place, Button1Id);
  button2_ = make(0, WC_BUTTONW, WideFromUtf8("计算优化").c_str(), WS_VISIBLE | BS_PUSHBUTTON,
                  Button2Place, Button2Id);
  memo1Control_ = make(0, WC_EDITW, L"", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, Memo1Place,
                       Memo1Id);
}

void TForm1::CreatePanel() {
  const auto instance =
      reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // Above the list when shown; its cancel button is reached by Tab like the form's own.
  panel_ = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, PanelClass, L"",
                             WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, Scaled(PanelWidth),
                             Scaled(PanelHeight), window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(SurveyPanelId)), instance,
                             nullptr);
  if (panel_ == nullptr) throw std::runtime_error("The survey panel could not be made.");
  ::SetWindowLongPtrW(panel_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(panel_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PanelProc));
  const int inner = Scaled(PanelWidth - 2 * PanelMargin);
  int y = Scaled(10);
  auto make = [&](const wchar_t* kind, const std::wstring& text, DWORD style, int height, int id,
                  HFONT font) {
    HWND control = ::CreateWindowExW(0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                     Scaled(PanelMargin), y, inner, height, panel_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                     nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    y += height + Scaled(6);
    return control;
  };
  make(WC_STATICW, WideFromUtf8(form::SurveyTitle), SS_LEFT, Scaled(LineHeight), 0, boldFont_);
  panelEntry_ = make(WC_STATICW, L"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, Scaled(LineHeight),
                     0, font_);
  panelBar_ = make(PROGRESS_CLASSW, L"", 0, Scaled(14), 0, font_);
  panelEntries_ = make(WC_STATICW, L"", SS_LEFT, Scaled(LineHeight), 0, font_);
  panelFiles_ = make(WC_STATICW, L"", SS_LEFT, Scaled(LineHeight), 0, font_);
  const int buttonWidth = Scaled(73);
  panelCancel_ = ::CreateWindowExW(
      0, WC_BUTTONW, WideFromUtf8(form::CancelText).c_str(),
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, Scaled(PanelMargin) + inner - buttonWidth,
      y, buttonWidth, Scaled(23), panel_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)),
      instance, nullptr);
  ::SendMessageW(panelCancel_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

LRESULT CALLBACK TForm1::FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return form->Handle(message, wParam, lParam);
}

LRESULT CALLBACK TForm1::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form != nullptr && message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    form->Cancel();
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT TForm1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED || lParam == 0) {
        switch (LOWORD(wParam)) {
          case Button1Id:
            actions_.Dispatch([this] { Button1Click(); });
            return 0;
          case Button2Id:
            if (!Surveying()) actions_.Dispatch([this] { Button2Click(); });
            return 0;
          case IDCANCEL:  // the Escape key, wherever the focus is
            Cancel();
            return 0;
          default:
            break;
        }
      }
      break;
    case WM_NOTIFY:
      return Notify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
      if (wParam == PanelTimer) {
        ::KillTimer(window_, PanelTimer);
        if (Surveying()) {
          ::SetWindowPos(panel_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
          ::SetFocus(panelCancel_);
        }
        return 0;
      }
      break;
    case SurveyMailMessage:
      if (job_ != nullptr) {
        const SurveyJob::Mail mail = job_->TakeMail();
        if (mail.progress) ShowProgress(*mail.progress);
        if (mail.ended) surveyEnded_ = true;
      }
      return 0;
    case WM_ACTIVATE:
      // A window that is not a dialog keeps its focused control across activations itself.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focused = ::GetFocus();
        if (focused != nullptr && ::IsChild(window_, focused)) lastFocus_ = focused;
      } else {
        ::SetFocus(lastFocus_ != nullptr && ::IsWindow(lastFocus_) ? lastFocus_ : listView1_);
      }
      return 0;
    case WM_CLOSE:
      // Closing during a survey stops the walk and waits for it; nothing of it is kept.
      actions_.AbandonSurvey();
      ::DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT TForm1::Notify(const NMHDR& header) {
  if (header.hwndFrom != listView1_) return 0;
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))->item;
      if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) {
        return 0;
      }
      const EntryTable& table = actions_.Table();
      cellText_.clear();
      if (item.iItem >= 0 && item.iItem < table.Count() && item.iSubItem >= 0 &&
          item.iSubItem < ColumnCount) {
        cellText_ = WideFromSystem(table.Cell(item.iItem, item.iSubItem));
      }
      const size_t room = static_cast<size_t>(item.cchTextMax) - 1;
      const size_t length = std::min(cellText_.size(), room);
      std::copy_n(cellText_.begin(), length, item.pszText);
      item.pszText[length] = L'\0';
      return 0;
    }
    case LVN_COLUMNCLICK: {
      // A sort during a survey would reorder the rows the survey is about to replace.
      if (Surveying()) return 0;
      const int column = reinterpret_cast<const NMLISTVIEW*>(&header)->iSubItem;
      actions_.Dispatch([this, column] { ListView1ColumnClick(column); });
      return 0;
    }
    default:
      return 0;
  }
}

void TForm1::Cancel() {
  if (!Surveying() || !::IsWindowEnabled(panelCancel_)) return;
  ::EnableWindow(panelCancel_, FALSE);
  SetText(panelCancel_, WideFromUtf8(form::CancellingText));
  actions_.CancelSurvey();
}

void TForm1::ShowProgress(const SurveyProgress& progress) {
  std::wstring entry = WideFromUtf8(form::SurveyEntryCaption(progress));
  if (form::SurveyEntryNamed(progress)) entry += WideFromSystem(progress.entry);
  SetText(panelEntry_, entry);
  const bool busy = progress.entriesTotal == 0;  // nothing to count against yet
  if (busy != barBusy_) {
    LONG_PTR style = ::GetWindowLongPtrW(panelBar_, GWL_STYLE);
    style = busy ? (style | PBS_MARQUEE) : (style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    ::SetWindowLongPtrW(panelBar_, GWL_STYLE, style);
    ::SendMessageW(panelBar_, PBM_SETMARQUEE, busy ? TRUE : FALSE, 30);
    barBusy_ = busy;
  }
  if (!busy) {
    ::SendMessageW(panelBar_, PBM_SETRANGE32, 0, BarValue(progress.entriesTotal));
    ::SendMessageW(panelBar_, PBM_SETPOS, static_cast<WPARAM>(BarValue(progress.entriesDone)), 0);
  }
  SetText(panelEntries_, WideFromUtf8(form::SurveyEntriesText(progress)));
  SetText(panelFiles_, WideFromUtf8(form::SurveyFilesText(progress)));
}

bool TForm1::ChooseFolder(std::string& directory) {
  return SelectDirectory(directory, CurrentFolder(), [this](const std::string& start) {
    return ShowFolderChooser(window_, start);
  });
}

bool TForm1::ExecuteSaveDialog(TSaveDialog& dialog) {
  return dialog.Execute(
      [this](const TSaveDialog& settings) { return ShowSaveDialog(window_, settings); });
}

void TForm1::ShowErrorBox(const std::string& message) {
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
  if (listView1_ == nullptr) return;
  ::SendMessageW(listView1_, LVM_SETITEMCOUNT, static_cast<WPARAM>(actions_.Table().Count()),
                 LVSICF_NOINVALIDATEALL);
  ::InvalidateRect(listView1_, nullptr, TRUE);
}

void TForm1::SurveyBegan() {
  focusBeforeSurvey_ = ::GetFocus();
  ::EnableWindow(button1_, FALSE);
  ::EnableWindow(button2_, FALSE);
  ::EnableWindow(panelCancel_, TRUE);
  SetText(panelCancel_, WideFromUtf8(form::CancelText));
  barBusy_ = false;
  ShowProgress(SurveyProgress{});
  RECT list{};
  ::GetWindowRect(listView1_, &list);
  ::MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&list), 2);
  RECT panel{};
  ::GetWindowRect(panel_, &panel);
  const int width = panel.right - panel.left;
  const int height = panel.bottom - panel.top;
  ::SetWindowPos(panel_, nullptr, (list.left + list.right - width) / 2,
                 (list.top + list.bottom - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetTimer(window_, PanelTimer, PanelDelayMs, nullptr);
}

void TForm1::SurveyEnded() {
  if (window_ == nullptr) return;  // closed while the survey ran
  ::KillTimer(window_, PanelTimer);
  // Back below the form's own controls, so the tab order is theirs again.
  ::SetWindowPos(panel_, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  ::EnableWindow(button1_, TRUE);
  ::EnableWindow(button2_, TRUE);
  if (focusBeforeSurvey_ != nullptr && ::IsWindow(focusBeforeSurvey_)) {
    ::SetFocus(focusBeforeSurvey_);
  }
  focusBeforeSurvey_ = nullptr;
}

void TForm1::WaitForSurvey(SurveyJob& job) {
  job_ = &job;
  surveyEnded_ = false;
  HWND window = window_;
  job.Start([window] { ::PostMessageW(window, SurveyMailMessage, 0, 0); });
  bool quitting = false;
  WPARAM quitCode = 0;
  MSG message{};
  while (!surveyEnded_ && window_ != nullptr) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {  // the program is quitting; the outer loop must see it too
      quitting = true;
      quitCode = message.wParam;
      break;
    }
    if (got == -1) break;
    if (!::IsDialogMessageW(window, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  job.StopWaking();
  job_ = nullptr;
  if (quitting) ::PostQuitMessage(static_cast<int>(quitCode));
}

int RunMessageLoop(HWND window) {
  MSG message{};
  while (true) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    // Tab moves between the controls, Escape reaches the form as IDCANCEL.
    if (::IsWindow(window) && ::IsDialogMessageW(window, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace discsplit
