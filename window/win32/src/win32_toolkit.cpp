#include "discsplit/window/win32_toolkit.h"

#include <commdlg.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>
#include <vector>

#include "discsplit/platform/win32_text.h"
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
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  Interface** Out() { return &pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  Interface* Get() const { return pointer_; }

 private:
  Interface* pointer_ = nullptr;
};

// The file dialog in folder mode (Vista and later); nothing when it cannot be made, and the
// answer in `chosen` when it could.
bool FileDialogChooser(HWND owner, const std::wstring& start, std::optional<std::wstring>& chosen) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.Out())))) {
    return false;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  if (FAILED(dialog->GetOptions(&options))) return false;
  // Only existing file-system folders; the chooser must not move the current folder along.
  if (FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                                FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR))) {
    return false;
  }
  if (!start.empty()) {
    ComPtr<IShellItem> folder;
    if (SUCCEEDED(::SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem,
                                                reinterpret_cast<void**>(folder.Out())))) {
      dialog->SetFolder(folder.Get());
    }
  }
  if (FAILED(dialog->Show(owner))) return true;  // cancelled
  ComPtr<IShellItem> result;
  if (FAILED(dialog->GetResult(result.Out()))) return true;
  PWSTR path = nullptr;
  if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) return true;
  chosen = std::wstring(path);
  ::CoTaskMemFree(path);
  return true;
}

int CALLBACK BrowseStart(HWND window, UINT message, LPARAM, LPARAM start) {
  if (message == BFFM_INITIALIZED && start != 0) {
    ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, start);
  }
  return 0;
}

// The older shell folder browser, where the file dialog cannot be made.
std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& start) {
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseStart;
  info.lParam = reinterpret_cast<LPARAM>(start.empty() ? nullptr : start.c_str());
  PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
  if (chosen == nullptr) return std::nullopt;
  std::wstring path(MAX_PATH * 4, L'\0');
  const bool ok =
      ::SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
  ::CoTaskMemFree(chosen);
  if (!ok) return std::nullopt;
  path.resize(::wcslen(path.c_str()));
  return path;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  std::wstring wide;
  win32::Utf8ToWide(text, wide);
  return wide;
}

std::wstring WideFromSystem(std::string_view text) {
  std::wstring wide;
  if (win32::ToWide(text, wide)) return wide;
  const int length = ::MultiByteToWideChar(win32::AnsiCodePage(), 0, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  if (length > 0) {
    ::MultiByteToWideChar(win32::AnsiCodePage(), 0, text.data(), static_cast<int>(text.size()),
                          wide.data(), length);
  }
  return wide;
}

std::string SystemPath(std::wstring_view path) {
  std::string ansi;
  if (win32::ToAnsi(path, ansi)) return ansi;
  throw std::runtime_error("The path \"" + ansi +
                           "\" has characters that the system's code page cannot hold; "
                           "choose one whose name can be written in it.");
}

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

std::optional<std::string> ShowFolderChooser(HWND owner, const std::string& start) {
  const std::wstring startWide = WideFromSystem(start);
  std::optional<std::wstring> chosen;
  if (!FileDialogChooser(owner, startWide, chosen)) chosen = BrowseForFolder(owner, startWide);
  if (!chosen) return std::nullopt;
  return SystemPath(*chosen);
}

std::optional<std::string> ShowSaveDialog(HWND owner, const TSaveDialog& dialog) {
  const std::wstring filter = SaveDialogFilter(dialog.Filter);
  const std::wstring defaultExt = WideFromSystem(DefaultSuffix(dialog.DefaultExt));
  // Long paths fit; like the platform's dialog, it offers the file saved last.
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring last = WideFromSystem(dialog.FileName);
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

void ShowMessageBox(HWND owner, const std::string& systemText, UINT icon) {
  ::MessageBoxW(owner, WideFromSystem(systemText).c_str(), ApplicationTitle, MB_OK | icon);
}

std::string CurrentFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  if (length >= folder.size()) {
    folder.resize(length);
    length = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  }
  folder.resize(length < folder.size() ? length : 0);
  std::string ansi;
  // The chooser only opens there; a folder it cannot name opens the chooser at its default.
  if (!win32::ToAnsi(folder, ansi)) ansi.clear();
  return ansi;
}

}  // namespace discsplit
