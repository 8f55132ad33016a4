/*
 * Keeps settings as strings in an INI file through the Windows profile functions.
 * DefaultSettingsFile names a file below the user's roaming application data; a store built on
 * that path, or another, splits a key into section and name and then reads or writes a single
 * value, holding nothing but the path itself. An empty path switches the store off: reads find
 * nothing and writes do nothing. Keys are UTF-8, while values are in the system's code page
 * outside and UTF-16 on their way to the file.
 */
#include "discsplit/window/win32_settings.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "discsplit/platform/win32_text.h"
#include "discsplit/window/win32_toolkit.h"

namespace discsplit {
namespace {

constexpr wchar_t Folder[] = L"\\discsplit";
constexpr wchar_t FileName[] = L"\\discsplit.ini";

std::wstring ApplicationData() {
  // Without a buffer the call returns the size including the terminator, so 1 stands for a
  // variable that is set but empty.
  const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (length > 1) {
    std::wstring folder(length, L'\0');
    // With a buffer it returns the length without the terminator; the resize drops the spare
    // character.
    folder.resize(::GetEnvironmentVariableW(L"APPDATA", folder.data(), length));
    if (!folder.empty()) return folder;
  }
  PWSTR known = nullptr;
  std::wstring folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known))) {
    folder = known;
  }
  ::CoTaskMemFree(known);
  return folder;
}

// "plan/medium" → section "plan", name "medium"; a key without a section goes to [discsplit].
void SplitKey(std::string_view key, std::wstring& section, std::wstring& name) {
  // The last slash splits: "a/b/c" gives section "a/b" and name "c".
  const size_t slash = key.rfind('/');
  section = WideFromUtf8(slash == std::string_view::npos ? "discsplit" : key.substr(0, slash));
  name = WideFromUtf8(slash == std::string_view::npos ? key : key.substr(slash + 1));
}

// The profile functions write UTF-16 only into a file that already is: one is made with its
// byte-order mark before the first value goes in.
bool MakeUnicodeFile(const std::wstring& file) {
  if (::GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const std::wstring folder = file.substr(0, file.find_last_of(L'\\'));
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  // Another process may have made the file since the check above, which is as good as making it
  // here.
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_EXISTS;
  const unsigned char mark[] = {0xFF, 0xFE};
  DWORD written = 0;
  const bool ok = ::WriteFile(handle, mark, sizeof mark, &written, nullptr) && written == sizeof mark;
  ::CloseHandle(handle);
  return ok;
}

}  // namespace

std::wstring DefaultSettingsFile() {
  const std::wstring folder = ApplicationData();
  if (folder.empty()) return {};
  return folder + Folder + FileName;
}

IniSettingsStore::IniSettingsStore(std::wstring file) : file_(std::move(file)) {}

std::optional<std::string> IniSettingsStore::Read(std::string_view key) const {
  if (file_.empty()) return std::nullopt;
  std::wstring section;
  std::wstring name;
  SplitKey(key, section, name);
  // A value the file does not hold is told apart from an empty one by a default no value has.
  constexpr wchar_t Missing[] = L"\x1F";
  std::vector<wchar_t> value(1024);
  while (true) {
    const DWORD length = ::GetPrivateProfileStringW(section.c_str(), name.c_str(), Missing,
                                                    value.data(), static_cast<DWORD>(value.size()),
                                                    file_.c_str());
    // A value that does not fit comes back cut to size - 1 characters, so length + 1 == size asks
    // for another try with 4096, 16384 and then 65536. At 65536 the result is taken as it is,
    // which ends the loop.
    if (length + 1 < value.size() || value.size() >= 65536) {
      const std::wstring wide(value.data(), length);
      if (wide == Missing) return std::nullopt;
      std::string text;
      if (!win32::ToAnsi(wide, text)) return std::nullopt;
      return text;
    }
    value.resize(value.size() * 4);
  }
}

void IniSettingsStore::Write(std::string_view key, const std::string& value) {
  if (file_.empty() || !MakeUnicodeFile(file_)) return;
  std::wstring section;
  std::wstring name;
  SplitKey(key, section, name);
  ::WritePrivateProfileStringW(section.c_str(), name.c_str(), WideFromSystem(value).c_str(),
                               file_.c_str());
}

}  // namespace discsplit
