/*
 * Puts the window layer's questions to the user through Windows dialogs, and holds the text,
 * language and measuring helpers they need. ShowPathDialogs turns a kind of question into a
 * folder, file or disc choice; the folder choice tries the file dialog first and the older shell
 * browser second. Text is UTF-16 towards Windows, and chosen paths leave through SystemPath, which
 * throws when the system's code page cannot hold them. An empty optional means that no answer was
 * given. The disc number box is a window of its own, whose state lives on AskDiscNumber's stack
 * while RunModal pumps its messages.
 */
#include "discsplit/window/win32_toolkit.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "discsplit/platform/win32_text.h"
#include "discsplit/window/plan_view.h"
#include "discsplit/window/win32_form1.h"

namespace discsplit {

namespace {

// Releases a COM interface when it goes out of scope.
template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  // Two copies would release the same reference twice.
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Gives a creating call the slot to fill. A pointer already held is not released first, so use
  // it only on an empty ComPtr.
  Interface** Out() { return &pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  Interface* Get() const { return pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// The file dialog in folder mode (Vista and later); nothing when it cannot be made, and the
// answer in `chosen` when it could.
bool FileDialogChooser(HWND owner, const std::wstring& start, const std::wstring& title,
                       std::optional<std::wstring>& chosen) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.Out())))) {
    return false;
  }
  // The dialog's own options are read first and added to, so its defaults stay set.
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options))) return false;
  // Only existing file-system folders; the chooser must not move the current folder along.
  if (FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                                FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR))) {
    return false;
  }
  if (!title.empty()) dialog->SetTitle(title.c_str());
  if (!start.empty()) {
    ComPtr<IShellItem> folder;
    // A start folder that cannot be resolved is no error: the dialog then opens at a place of its
    // own choosing.
    if (SUCCEEDED(::SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem,
                                                reinterpret_cast<void**>(folder.Out())))) {
      dialog->SetFolder(folder.Get());
    }
  }
  // From here on a failure returns true with `chosen` left empty; false would make
  // ShowFolderChooser open the older browser right after a cancel.
  if (FAILED(dialog->Show(owner))) return true;  // cancelled
  ComPtr<IShellItem> result;
  if (FAILED(dialog->GetResult(result.Out()))) return true;
  PWSTR path = nullptr;
  if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) return true;
  // The shell allocated the name, so it is copied before CoTaskMemFree gives it back.
  chosen = std::wstring(path);
  ::CoTaskMemFree(path);
  return true;
}

// BROWSEINFOW has no field for a start folder, so the path travels in lParam and is selected once
// the browser reports that it is initialised. TRUE tells it that the value is a path string and
// not an item list.
int CALLBACK BrowseStart(HWND window, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED && start != 0) {
    ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, start);
  }
  return 0;
}

// The older shell folder browser, where the file dialog cannot be made.
std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& start,
                                            const std::wstring& title) {
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = title.empty() ? nullptr : title.c_str();
  // The newer style needs COM or OLE initialised on the calling thread, which is left to the
  // caller.
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseStart;
  // Null stands for no start folder, which BrowseStart checks; otherwise the pointer holds because
  // `start` outlives the dialog call.
  info.lParam = reinterpret_cast<LPARAM>(start.empty() ? nullptr : start.c_str());
  PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
  if (chosen == nullptr) return std::nullopt;
  // The Ex function is told the buffer's size, so paths beyond MAX_PATH fit: 260 * 4 = 1040
  // characters with the terminator.
  std::wstring path(MAX_PATH * 4, L'\0');
  const bool ok =
      ::SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
  ::CoTaskMemFree(chosen);
  if (!ok) return std::nullopt;
  // The string still has its full buffer length; it is cut at the terminator so that no null
  // characters trail the path.
  path.resize(::wcslen(path.c_str()));
  return path;
}

// Turns a length laid out for 96 dots per inch into screen pixels: at 144 dots, 12 becomes 18. The
// resolution is read on the first call and kept, so a later change is not noticed.
int Scaled(int pixels) {
  static const int dpi = [] {
    HDC screen = ::GetDC(nullptr);
    const int value = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  return ::MulDiv(pixels, dpi, 96);
}

// The system's font for dialogs and message boxes; it lives as long as the program.
HFONT DialogFont() {
  // Callers share this one handle and must not delete it. The stock font steps in when the metrics
  // or the font cannot be had.
  static const HFONT font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
      if (HFONT made = ::CreateFontIndirectW(&metrics.lfMessageFont)) return made;
    }
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  }();
  return font;
}

// The part of `text` between `from` and the next occurrence of `separator`, moving `from` past it.
std::string_view NextPart(std::string_view text, size_t& from, std::string_view separator) {
  const size_t end = text.find(separator, from);
  const std::string_view part =
      text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
  // After the last part `from` is one beyond the size, so callers loop while from <= size. That
  // keeps an empty last part: "a;;" split at ";;" gives "a", then "", then stops. `from` must not
  // exceed the size on entry, or substr throws.
  from = end == std::string_view::npos ? text.size() + 1 : end + separator.size();
  return part;
}

// The patterns in the last parentheses of a filter's label: "TSV (*.tsv *.tab)" → *.tsv, *.tab.
std::vector<std::string_view> LabelPatterns(std::string_view label) {
  std::vector<std::string_view> patterns;
  // Only the last pair counts, so "Image (raw) (*.img)" gives *.img. Missing or reversed
  // parentheses give no patterns.
  const size_t open = label.rfind('(');
  const size_t close = label.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return patterns;
  }
  const std::string_view inside = label.substr(open + 1, close - open - 1);
  size_t from = 0;
  while (from <= inside.size()) {
    const std::string_view pattern = NextPart(inside, from, " ");
    // Doubled spaces produce empty parts, which are dropped.
    if (!pattern.empty()) patterns.push_back(pattern);
  }
  return patterns;
}

// The common open or save dialog for a file of `filter`, opened at `start`; nothing on cancel.
std::optional<std::string> ShowFileDialog(HWND owner, const std::wstring& title,
                                          std::string_view filter, const std::string& start,
                                          bool save) {
  // OPENFILENAMEW holds bare pointers into these strings, so they stay in named variables until
  // the dialog has returned.
  const std::wstring filters = QuestionFilter(filter);
  const std::wstring defaultExt = QuestionDefaultExt(filter);
  const std::wstring folder = WideFromSystem(start);
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW settings{};
  settings.lStructSize = sizeof settings;
  settings.hwndOwner = owner;
  // A filter without patterns comes back as the closing null alone, so size 1 means that there is
  // nothing to list.
  settings.lpstrFilter = filters.size() > 1 ? filters.c_str() : nullptr;
  settings.nFilterIndex = 1;
  settings.lpstrFile = file.data();
  settings.nMaxFile = static_cast<DWORD>(file.size());
  settings.lpstrTitle = title.empty() ? nullptr : title.c_str();
  settings.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  // The current folder stays where it is: relative paths of the process must not move.
  settings.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                   OFN_PATHMUSTEXIST;
  if (save) {
    settings.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    settings.Flags |= OFN_OVERWRITEPROMPT;
    if (!::GetSaveFileNameW(&settings)) return std::nullopt;
  } else {
    settings.Flags |= OFN_FILEMUSTEXIST;
    if (!::GetOpenFileNameW(&settings)) return std::nullopt;
  }
  return SystemPath(file.data());
}

enum class DiscKind { Image, Folder };

// The task dialog asks whether the disc to check is an image file or a mounted disc or folder.
std::optional<DiscKind> AskDiscKind(HWND owner, const std::wstring& title) {
  using TaskDialogFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
  // Only the common controls 6, which the program's manifest asks for, have it.
  const HMODULE controls = ::GetModuleHandleW(L"comctl32.dll");
  // Looked up at run time because an import by name would keep the program from starting where the
  // loaded library lacks the function.
  const FARPROC found = controls != nullptr ? ::GetProcAddress(controls, "TaskDialogIndirect") : nullptr;
  if (found == nullptr) {
    throw std::runtime_error("The system's task dialog is missing: the common controls 6 are not loaded.");
  }
  // The step through void (*)() is the form GCC accepts without its warning about casts between
  // unlike function types.
  const auto taskDialog =
      reinterpret_cast<TaskDialogFunction>(reinterpret_cast<void (*)()>(found));
  const DiscToCheckTexts texts = DiscToCheckChoice();
  const std::wstring question = WideFromUtf8(texts.question);
  const std::wstring image = WideFromUtf8(texts.imageButton);
  const std::wstring folder = WideFromUtf8(texts.folderButton);
  // These ids differ from IDCANCEL, which the common cancel button reports, so `pressed` tells the
  // three buttons apart.
  constexpr int ImageButton = 100;
  constexpr int FolderButton = 101;
  const TASKDIALOG_BUTTON buttons[] = {{ImageButton, image.c_str()}, {FolderButton, folder.c_str()}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_INFORMATION_ICON;
  config.pszContent = question.c_str();
  config.cButtons = static_cast<UINT>(std::size(buttons));
  config.pButtons = buttons;
  config.nDefaultButton = ImageButton;
  int pressed = 0;
  if (FAILED(taskDialog(&config, &pressed, nullptr, nullptr))) return std::nullopt;
  if (pressed == ImageButton) return DiscKind::Image;
  if (pressed == FolderButton) return DiscKind::Folder;
  // Cancel, Esc and the close button match neither id and count as no answer.
  return std::nullopt;
}

constexpr wchar_t NumberBoxClass[] = L"TDiscNumberBox";
constexpr int NumberEditId = 200;
constexpr int NumberSpinId = 201;

// Shared by AskDiscNumber and NumberBoxProc through a pointer in the window's user data. `answer`
// stays empty until OK accepts a number from 1 to `most`.
struct NumberBox {
  HWND owner = nullptr;
  int32_t most = 1;
  std::optional<int32_t> answer;
};

LRESULT CALLBACK NumberBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE brings the pointer given to CreateWindowExW. Some messages arrive even earlier and
  // find null, so the cases that use `box` check it.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* box = reinterpret_cast<NumberBox*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (box == nullptr) break;
      // IsDialogMessageW in RunModal turns Esc into IDCANCEL and Enter in the number field into
      // IDOK, so keys and buttons share these branches.
      if (LOWORD(wParam) == IDOK) {
        BOOL number = FALSE;
        const UINT value = ::GetDlgItemInt(window, NumberEditId, &number, FALSE);
        // An empty field or an overflowing number clears `number`. With `most` at 5, 5 passes
        // while 0 and 6 beep; the box then stays open with the text selected for overtyping.
        if (!number || value < 1 || value > static_cast<UINT>(box->most)) {
          ::MessageBeep(MB_ICONWARNING);
          const HWND edit = ::GetDlgItem(window, NumberEditId);
          ::SetFocus(edit);
          ::SendMessageW(edit, EM_SETSEL, 0, -1);
          return 0;
        }
        box->answer = static_cast<int32_t>(value);
        ::SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        ::SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    // DefWindowProcW would give the focus to the box itself, and typing would reach no field; so
    // the number takes it at each activation.
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        const HWND edit = ::GetDlgItem(window, NumberEditId);
        ::SetFocus(edit);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
      }
      return 0;
    // OK, Cancel and the caption's close button all end here. Once the window is destroyed,
    // IsWindow turns false and RunModal's loop stops.
    case WM_CLOSE:
      // The owner takes input again before this window goes, so it is the one activated.
      if (box != nullptr) ::EnableWindow(box->owner, TRUE);
      ::DestroyWindow(window);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// A child control of a box, in the dialogs' font.
HWND AddControl(HWND parent, const wchar_t* kind, const std::wstring& text, DWORD style, int x,
                int y, int width, int height, int id) {
  // Places and sizes come in 96-dot units and are scaled here, so callers pass them unscaled. For
  // a child window the menu argument carries the control's id, which GetDlgItem and WM_COMMAND use
  // later.
  const HWND control = ::CreateWindowExW(
      0, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, Scaled(x), Scaled(y), Scaled(width),
      Scaled(height), parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      ::GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) throw std::runtime_error("A control of a box could not be made.");
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont()), FALSE);
  return control;
}

// Places a window of the client size `width` × `height` over the middle of `owner`.
void CentreOver(HWND window, HWND owner, int width, int height) {
  // SetWindowPos takes the outer size, so the client size is first grown by the caption and
  // borders that the window's own styles bring.
  RECT frame{0, 0, width, height};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE)));
  const int outerWidth = frame.right - frame.left;
  const int outerHeight = frame.bottom - frame.top;
  RECT area{};
  // Without a usable owner the work area, the screen less the taskbar, takes its place. An area
  // from 100 to 900 and an outer width of 300 give a left edge of (100 + 900 - 300) / 2 = 350,
  // with 250 free on both sides.
  if (owner == nullptr || !::GetWindowRect(owner, &area)) {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  ::SetWindowPos(window, nullptr, (area.left + area.right - outerWidth) / 2,
                 (area.top + area.bottom - outerHeight) / 2, outerWidth, outerHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// Has to run before a window uses one of these classes; the number box's up-down control is among
// them.
void InitControls() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                     ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_UPDOWN_CLASS};
  ::InitCommonControlsEx(&controls);
}

// A non-empty request wins over the system's language. The test is case-sensitive and looks only
// at the start: "en-GB" gives English, and other text gives Chinese.
Language WindowLanguage(const std::optional<std::string>& asked, LANGID uiLanguage) {
  if (asked && !asked->empty()) {
    return asked->starts_with("en") ? Language::English : Language::Chinese;
  }
  return PRIMARYLANGID(uiLanguage) == LANG_ENGLISH ? Language::English : Language::Chinese;
}

Language WindowLanguage() {
  std::optional<std::string> asked;
  wchar_t value[64] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"DISCSPLIT_LANG", value, std::size(value));
  // An unset variable returns 0, and one too long for the buffer returns the size it would need.
  // Both leave `asked` empty, so the system's interface language decides.
  if (length > 0 && length < std::size(value)) {
    std::string text;
    // Only a leading "en" matters later, so a character outside ASCII can become a question mark
    // without changing the choice.
    for (DWORD i = 0; i < length; ++i) text += value[i] < 0x80 ? static_cast<char>(value[i]) : '?';
    asked = text;
  }
  return WindowLanguage(asked, ::GetUserDefaultUILanguage());
}

std::wstring WideFromUtf8(std::string_view text) {
  std::wstring wide;
  win32::Utf8ToWide(text, wide);
  return wide;
}

std::wstring WideFromSystem(std::string_view text) {
  std::wstring wide;
  if (win32::ToWide(text, wide)) return wide;
  // Reached when ToWide refuses the text. Without MB_ERR_INVALID_CHARS, bytes that are invalid in
  // the code page no longer make the conversion fail, so a message or path can still be shown.
  // This first call only measures; empty text gives 0 and an empty result.
  const int length = ::MultiByteToWideChar(win32::AnsiCodePage(), 0, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  if (length > 0) {
    ::MultiByteToWideChar(win32::AnsiCodePage(), 0, text.data(), static_cast<int>(text.size()),
                          wide.data(), length);
  }
  return wide;
}

// A path with a replaced character would name another file, so this throws instead of returning an
// approximation. Callers of the choosers must expect that after a successful choice.
std::string SystemPath(std::wstring_view path) {
  std::string ansi;
  if (win32::ToAnsi(path, ansi)) return ansi;
  throw std::runtime_error("The path \"" + ansi +
                           "\" has characters that the system's code page cannot hold; "
                           "choose one whose name can be written in it.");
}

// Builds the list OPENFILENAMEW wants: label, null, patterns joined by semicolons, null, and one
// more null to close the list. With | for a null, the label "Text" with *.txt and *.log becomes
// Text|*.txt;*.log||. The text is in the system's code page, whereas QuestionFilter takes UTF-8.
std::wstring SaveDialogFilter(std::string_view filter) {
  std::wstring list;
  for (const FileFilter& one : SplitFilter(filter)) {
    list += WideFromSystem(one.label);
    list += L'\0';
    for (size_t i = 0; i < one.patterns.size(); ++i) {
      if (i > 0) list += L';';
      list += WideFromSystem(one.patterns[i]);
    }
    list += L'\0';
  }
  list += L'\0';
  return list;
}

std::wstring QuestionFilter(std::string_view filter) {
  std::wstring list;
  size_t from = 0;
  while (from <= filter.size()) {
    const std::string_view label = NextPart(filter, from, ";;");
    const std::vector<std::string_view> patterns = LabelPatterns(label);
    // An empty pattern entry would put two nulls in a row, which ends the list early, so such a
    // label is left out. NextPart has already moved `from`, so the loop still advances.
    if (patterns.empty()) continue;
    list += WideFromUtf8(label);
    list += L'\0';
    for (size_t i = 0; i < patterns.size(); ++i) {
      if (i > 0) list += L';';
      list += WideFromUtf8(patterns[i]);
    }
    list += L'\0';
  }
  list += L'\0';
  return list;
}

// Takes the first pattern of the first label and drops its "*.": "TSV (*.tsv *.tab)" gives "tsv",
// without the dot, as lpstrDefExt expects.
std::wstring QuestionDefaultExt(std::string_view filter) {
  size_t from = 0;
  const std::vector<std::string_view> patterns = LabelPatterns(NextPart(filter, from, ";;"));
  if (patterns.empty() || !patterns.front().starts_with("*.")) return {};
  const std::string_view extension = patterns.front().substr(2);
  // "*.*" names no single extension, so nothing is appended to a typed name.
  if (extension.empty() || extension.find_first_of("*?") != std::string_view::npos) return {};
  return WideFromUtf8(extension);
}

std::optional<std::string> ShowFolderChooser(HWND owner, const std::string& start,
                                             const std::wstring& title) {
  const std::wstring startWide = WideFromSystem(start);
  std::optional<std::wstring> chosen;
  if (!FileDialogChooser(owner, startWide, title, chosen)) {
    chosen = BrowseForFolder(owner, startWide, title);
  }
  if (!chosen) return std::nullopt;
  return SystemPath(*chosen);
}

std::optional<std::string> ShowSaveDialog(HWND owner, const TSaveDialog& dialog) {
  const std::wstring filter = SaveDialogFilter(dialog.Filter);
  const std::wstring defaultExt = WideFromSystem(DefaultSuffix(dialog.DefaultExt));
  // Long paths fit; like the platform's dialog, it offers the file saved last.
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring last = WideFromSystem(dialog.FileName);
  // The strict comparison leaves room for the terminator; a longer name is not copied and the
  // field starts empty.
  if (last.size() < file.size()) std::copy(last.begin(), last.end(), file.begin());

  OPENFILENAMEW settings{};
  settings.lStructSize = sizeof settings;
  settings.hwndOwner = owner;
  settings.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  settings.nFilterIndex = 1;
  settings.lpstrFile = file.data();
  settings.nMaxFile = static_cast<DWORD>(file.size());
  settings.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  // Before any save it opens where the folder chooser left off, as the platform's chooser moves
  // the current folder along.
  const std::wstring start = WideFromSystem(SaveDialogStart(CurrentFolder()));
  if (last.empty() && !start.empty()) settings.lpstrInitialDir = start.c_str();
  // The platform's default options: an existing file is replaced without asking.
  settings.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
  if (!::GetSaveFileNameW(&settings)) return std::nullopt;
  return SystemPath(file.data());
}

// Besides returning nothing on a cancel, this can throw: from SystemPath for a path outside the
// code page, and from AskDiscKind where the task dialog is missing.
std::optional<std::string> ShowPathDialogs(HWND owner, const PathQuestion& question) {
  const std::wstring title = WideFromUtf8(question.title);
  switch (question.kind) {
    case PathQuestion::Kind::Folder:
      return ShowFolderChooser(owner, question.start, title);
    case PathQuestion::Kind::SaveFile:
      return ShowFileDialog(owner, title, question.filter, question.start, true);
    case PathQuestion::Kind::OpenFile:
      return ShowFileDialog(owner, title, question.filter, question.start, false);
    case PathQuestion::Kind::Catalogues:
      // A folder of catalogues: this panel does not offer the choice yet.
      return ShowFolderChooser(owner, question.start, title);
    case PathQuestion::Kind::DiscToCheck: {
      // Two dialogs follow each other: first the kind of disc, then a file or folder chooser with
      // the title that fits. Cancelling either one gives no answer.
      const std::optional<DiscKind> kind = AskDiscKind(owner, title);
      if (!kind) return std::nullopt;
      const DiscToCheckTexts texts = DiscToCheckChoice();
      if (*kind == DiscKind::Image) {
        return ShowFileDialog(owner, WideFromUtf8(texts.imageTitle), question.filter,
                              question.start, false);
      }
      return ShowFolderChooser(owner, question.start, WideFromUtf8(texts.folderTitle));
    }
  }
  // Reached only by a kind that has no case above.
  return std::nullopt;
}

std::optional<int32_t> AskDiscNumber(HWND owner, int32_t most) {
  const DiscNumberTexts texts = DiscNumberQuestion();
  // A class name can be registered only once per module, so the first result is kept for later
  // calls.
  static const bool registered = [] {
    WNDCLASSEXW box{};
    box.cbSize = sizeof box;
    box.lpfnWndProc = &NumberBoxProc;
    box.hInstance = ::GetModuleHandleW(nullptr);
    box.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush is passed as its index plus one, since zero means no
    // brush.
    box.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    box.lpszClassName = NumberBoxClass;
    return ::RegisterClassExW(&box) != 0;
  }();
  if (!registered) throw std::runtime_error("The number box could not be registered.");
  // A `most` below 1 counts as 1, so the range is never empty and the unsigned comparison in
  // NumberBoxProc holds. The window keeps a pointer to `state`, which therefore must not move or
  // end before the box does.
  NumberBox state{owner, std::max(most, 1), std::nullopt};
  // Made hidden and without a size: the controls go in first, CentreOver then sizes it and
  // RunModal shows it complete.
  const HWND window = ::CreateWindowExW(
      WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, NumberBoxClass, WideFromUtf8(texts.title).c_str(),
      WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0, owner, nullptr, ::GetModuleHandleW(nullptr),
      &state);
  if (window == nullptr) throw std::runtime_error("The number box could not be made.");
  AddControl(window, WC_STATICW, WideFromUtf8(texts.prompt), SS_LEFT | SS_NOPREFIX, 12, 12, 236, 16, -1);
  const HWND edit = AddControl(window, WC_EDITW, L"1", WS_TABSTOP | WS_BORDER | ES_NUMBER, 12, 34,
                               100, 22, NumberEditId);
  // Needs no size, because UDS_ALIGNRIGHT fits it to the right edge of its buddy. The buddy is set
  // before range and position, so UDS_SETBUDDYINT has a field to write to. UDS_NOTHOUSANDS keeps
  // out separators, at which GetDlgItemInt would stop reading.
  const HWND spin = ::CreateWindowExW(
      0, UPDOWN_CLASSW, L"",
      WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0,
      0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(NumberSpinId)),
      ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  ::SendMessageW(spin, UDM_SETRANGE32, 1, state.most);
  ::SendMessageW(spin, UDM_SETPOS32, 0, 1);
  AddControl(window, WC_BUTTONW, WideFromUtf8(texts.ok),
             WS_TABSTOP | BS_DEFPUSHBUTTON, 92, 68, 75, 23, IDOK);
  AddControl(window, WC_BUTTONW, WideFromUtf8(texts.cancel), WS_TABSTOP | BS_PUSHBUTTON,
             173, 68, 75, 23, IDCANCEL);
  // The size follows from the controls: the Cancel button ends at 173 + 75 = 248 and 68 + 23 = 91,
  // and a margin of 12 gives 260 by 103. Moving the buttons means changing these numbers too.
  CentreOver(window, owner, Scaled(260), Scaled(103));
  RunModal(window, owner);
  return state.answer;
}

// Runs a nested message loop until `window` is destroyed, so the window's own procedure has to
// destroy it. The window must belong to the calling thread. Messages for the thread's other
// windows pass through here as well, so a disabled owner still repaints.
void RunModal(HWND window, HWND owner) {
  // Remembered so that an owner which was already disabled, say by an outer modal window, is not
  // enabled at the end of this function.
  const bool ownerWasEnabled = owner != nullptr && ::IsWindowEnabled(owner);
  if (owner != nullptr) ::EnableWindow(owner, FALSE);
  ::ShowWindow(window, SW_SHOW);
  MSG message{};
  while (::IsWindow(window)) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {  // the program is quitting; the loop further out must see it too
      ::PostQuitMessage(static_cast<int>(message.wParam));
      if (::IsWindow(window)) ::DestroyWindow(window);
      break;
    }
    // A failed GetMessageW leaves no message to handle, and trying again could spin on the same
    // error.
    if (got == -1) break;
    // Handles Tab, Enter and Esc as in a dialog. A message it has processed must not be dispatched
    // a second time.
    if (!::IsDialogMessageW(window, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  if (owner != nullptr && ownerWasEnabled) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
}

int TextWidth(HFONT font, const std::wstring& text) {
  HDC screen = ::GetDC(nullptr);
  // The former font is selected again before the release, so the screen's device context does not
  // go back with the caller's font in it.
  const HGDIOBJ before = ::SelectObject(screen, font);
  SIZE size{};
  ::GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(screen, before);
  ::ReleaseDC(nullptr, screen);
  return size.cx;
}

void ShowMessageBox(HWND owner, const std::string& systemText, UINT icon) {
  ::MessageBoxW(owner, WideFromSystem(systemText).c_str(), ApplicationTitle, MB_OK | icon);
}

std::string CurrentFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  // A short buffer makes the call return the size needed, terminator included; a fitting one gives
  // the length without it. A folder of 300 characters returns 301 first, then 300.
  if (length >= folder.size()) {
    folder.resize(length);
    length = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  }
  // A failed call gives 0, and a folder that grew between the calls gives a length beyond the
  // buffer; both end as an empty name, not a cut one.
  folder.resize(length < folder.size() ? length : 0);
  std::string ansi;
  // The chooser only opens there; a folder it cannot name opens the chooser at its default.
  if (!win32::ToAnsi(folder, ansi)) ansi.clear();
  return ansi;
}

}  // namespace discsplit
