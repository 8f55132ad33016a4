#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <string_view>

#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/text_out.h"
#include "error_reasons.h"
#include "file_create_reasons.h"
#include "discsplit/platform/win32_text.h"

namespace discsplit {
namespace {

using win32::ToWide;

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle that closes itself; CreateFileW's failure value is INVALID_HANDLE_VALUE, not null.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (Valid()) ::CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  [[nodiscard]] bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  [[nodiscard]] HANDLE Get() const { return handle_; }
  // Closes now, for a caller that must know whether the close succeeded.
  bool Close() {
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

int ErrorCode(DWORD error) { return static_cast<int>(error); }
int LastError() { return ErrorCode(::GetLastError()); }

bool HasWildcard(std::wstring_view path) { return path.find_first_of(L"*?") != std::wstring_view::npos; }

bool EndsWithSeparator(std::wstring_view path) {
  return !path.empty() && (path.back() == L'\\' || path.back() == L'/');
}

// The absolute form of `path` as the system resolves it ("." and "..", doubled separators,
// relative to the current directory), or empty with the last error set.
std::wstring FullPath(const std::wstring& path) {
  std::wstring result(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(result.size()), result.data(), nullptr);
    if (length == 0) return std::wstring();
    if (length < result.size()) {
      result.resize(length);
      return result;
    }
    result.resize(length);  // too small: `length` counts the terminating null
  }
}

// `full` (already absolute) in the form that lifts the length limit and takes every name
// literally: "\\?\D:\..." or "\\?\UNC\server\share\...". Device paths are left alone.
std::wstring LongForm(const std::wstring& full) {
  if (full.rfind(LR"(\\?\)", 0) == 0 || full.rfind(LR"(\\.\)", 0) == 0) return full;
  if (full.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

// The form of `path` to hand to the system for a single lookup: as given while it is short,
// long-path form once it would pass the system's limit.
std::wstring ApiPath(const std::wstring& path) {
  constexpr size_t ShortLimit = MAX_PATH - 12;  // what CreateDirectoryW allows for a folder
  if (path.size() < ShortLimit) {
    const std::wstring full = FullPath(path);
    if (full.empty() || full.size() < ShortLimit) return path;
    return LongForm(full);
  }
  const std::wstring full = FullPath(path);
  return full.empty() ? path : LongForm(full);
}

struct Attributes {
  DWORD bits = INVALID_FILE_ATTRIBUTES;
  int error = 0;
};

// The attributes of what `path` leads to: a link is followed to its target.
Attributes TargetAttributes(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, wide)) return Attributes{INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME};
  const std::wstring api = ApiPath(wide);
  const DWORD bits = ::GetFileAttributesW(api.c_str());
  if (bits == INVALID_FILE_ATTRIBUTES) return Attributes{bits, LastError()};
  if ((bits & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return Attributes{bits, 0};
  const OwnedHandle target(::CreateFileW(api.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!target.Valid() || ::GetFileInformationByHandle(target.Get(), &info) == 0) {
    return Attributes{INVALID_FILE_ATTRIBUTES, LastError()};
  }
  return Attributes{info.dwFileAttributes, 0};
}

// What one open search needs beyond the public members.
struct SearchState {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW record{};
  bool pending = false;  // `record` holds an entry not handed out yet
  std::wstring folder;   // long-path form, so that children append names exactly as listed
  // The last entry handed out, by its narrow and its exact name: a child folder is mostly
  // opened right after it was listed, and its exact name works even where the narrow one lost
  // characters.
  std::string lastName;
  std::wstring lastWideName;

  SearchState() = default;
  SearchState(const SearchState&) = delete;
  SearchState& operator=(const SearchState&) = delete;
  ~SearchState() { CloseFind(); }

  void CloseFind() {
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
    find = INVALID_HANDLE_VALUE;
  }
};

SearchState* StateOf(void* handle) { return static_cast<SearchState*>(handle); }

// Reads the folder's identity, then starts the search. Returns 0 or the system's error code.
int OpenSearch(SearchState& state, FileId& id) {
  {
    const OwnedHandle folder(::CreateFileW(state.folder.c_str(), FILE_READ_ATTRIBUTES, ShareAll,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
    if (!folder.Valid()) return LastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(folder.Get(), &info) == 0) return LastError();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ERROR_DIRECTORY;
    id.device = info.dwVolumeSerialNumber;
    id.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  }

  const std::wstring pattern = state.folder + (EndsWithSeparator(state.folder) ? L"*" : L"\\*");
  state.find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &state.record,
                                  FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (state.find == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_INVALID_PARAMETER) {
    // Systems before Windows 7 know neither the basic record nor the large fetch.
    state.find = ::FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &state.record,
                                    FindExSearchNameMatch, nullptr, 0);
  }
  if (state.find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // A drive's root has no "." or "..": an empty one finds nothing, which is no failure.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : ErrorCode(error);
  }
  state.pending = true;
  return 0;
}

// FILETIME counts 100 ns steps from 1601-01-01.
int64_t UnixSeconds(const FILETIME& time) {
  constexpr int64_t StepsPerSecond = 10'000'000;
  constexpr int64_t EpochSteps = 116'444'736'000'000'000;
  const auto steps = static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  return (steps - EpochSteps) / StepsPerSecond;
}

bool IsDotOrDotDot(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// The platform's own words, the name as typed.
[[noreturn]] void ThrowCannotCreate(const std::string& fileName, std::string_view reason) {
  throw FileCreateError(SystemText("Cannot create file \"" + ShownPath(fileName) + "\". ") +
                        std::string(reason));
}

[[noreturn]] void ThrowCannotCreate(const std::string& fileName, int error) {
  ThrowCannotCreate(fileName, SystemErrorMessage(error));
}

// Where a file is written for the absolute long-form `path`, or why it is not.
struct WriteTarget {
  std::wstring path;
  bool exists = false;
  std::string_view refusal;  // empty: the file may be written
};

// Only a file is ever replaced: a folder never, and a link is written through to the file it
// leads to and stays a link.
WriteTarget TargetOf(const std::wstring& path) {
  const DWORD bits = ::GetFileAttributesW(path.c_str());
  if (bits == INVALID_FILE_ATTRIBUTES) return {path, false, {}};
  if ((bits & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return {path, true, (bits & FILE_ATTRIBUTE_DIRECTORY) != 0 ? reasons::IsAFolder : ""};
  }
  const WriteTarget toNoFile{path, true, reasons::LinkToNoFile};
  const OwnedHandle target(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!target.Valid() || ::GetFileType(target.Get()) != FILE_TYPE_DISK ||
      ::GetFileInformationByHandle(target.Get(), &info) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return toNoFile;
  }
  std::wstring resolved(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(
        target.Get(), resolved.data(), static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return toNoFile;
    if (length < resolved.size()) {
      resolved.resize(length);
      return {resolved, true, {}};
    }
    resolved.resize(length);
  }
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  constexpr size_t Chunk = size_t{1} << 30;
  while (!bytes.empty()) {
    const DWORD toWrite = static_cast<DWORD>(std::min(bytes.size(), Chunk));
    DWORD written = 0;
    if (::WriteFile(file, bytes.data(), toWrite, &written, nullptr) == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

FolderSearch::FolderSearch(const std::string& path) : path_(path) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, wide) || HasWildcard(wide)) {
    error_ = path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
    return;
  }
  const std::wstring full = FullPath(wide);
  if (full.empty()) {
    error_ = LastError();
    return;
  }
  auto state = std::make_unique<SearchState>();
  state->folder = LongForm(full);
  error_ = OpenSearch(*state, id_);
  // A search that failed keeps no state, so a child of it fails the same way.
  if (error_ == 0) handle_ = state.release();
}

FolderSearch::FolderSearch(const FolderSearch& parent, const std::string& name)
    : path_(JoinPath(parent.path_, name)) {
  const SearchState* parentState = StateOf(parent.handle_);
  if (parentState == nullptr) {
    error_ = parent.error_ != 0 ? parent.error_ : ERROR_INVALID_HANDLE;
    return;
  }
  std::wstring wideName;
  if (!parentState->lastName.empty() && name == parentState->lastName) {
    wideName = parentState->lastWideName;
  } else if (!ToWide(name, wideName)) {
    error_ = ERROR_NO_UNICODE_TRANSLATION;
    return;
  }
  // One name, not a path: the long form would otherwise walk wherever the name points.
  if (wideName.empty() || wideName == L"." || wideName == L".." ||
      wideName.find_first_of(LR"(\/*?)") != std::wstring::npos) {
    error_ = ERROR_INVALID_NAME;
    return;
  }
  auto state = std::make_unique<SearchState>();
  state->folder = parentState->folder;
  if (!EndsWithSeparator(state->folder)) state->folder += L'\\';
  state->folder += wideName;
  error_ = OpenSearch(*state, id_);
  if (error_ == 0) handle_ = state.release();
}

FolderSearch::~FolderSearch() { delete StateOf(handle_); }

bool FolderSearch::Next(DirEntry& entry) {
  SearchState* state = StateOf(handle_);
  if (state == nullptr || state->find == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    if (!state->pending) {
      if (::FindNextFileW(state->find, &state->record) == 0) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_NO_MORE_FILES) error_ = ErrorCode(error);
        state->CloseFind();
        return false;
      }
    }
    state->pending = false;
    const WIN32_FIND_DATAW& record = state->record;
    if (IsDotOrDotDot(record.cFileName)) continue;

    const std::wstring_view wideName(record.cFileName);
    entry.nameError = win32::ToAnsi(wideName, entry.name) ? 0 : ERROR_NO_UNICODE_TRANSLATION;
    entry.isDirectory = (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // dwReserved0 holds the reparse tag; only the name-surrogate kinds lead somewhere else.
    entry.isLink = (record.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                   IsReparseTagNameSurrogate(record.dwReserved0);
    entry.size = entry.isDirectory ? 0
                                   : static_cast<int64_t>((uint64_t{record.nFileSizeHigh} << 32) |
                                                          record.nFileSizeLow);
    entry.isSpecial = false;
    entry.followed = false;
    entry.lookupError = 0;
    entry.mtime = UnixSeconds(record.ftLastWriteTime);
    if (entry.isDirectory) {
      state->lastName = entry.name;
      state->lastWideName.assign(wideName);
    }
    return true;
  }
}

// The search already reports a link to a folder as a folder, and any other link as it is.
void FolderSearch::FollowLink(DirEntry&) const {}

FailureKind KindOfFailure(int code) {
  switch (code) {
    case 0:
      return FailureKind::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FailureKind::Gone;
    case ERROR_DIRECTORY:
      return FailureKind::NotAFolder;
    case ERROR_ACCESS_DENIED:
      return FailureKind::Denied;
    default:
      return FailureKind::Other;
  }
}

int TooManyLinksError() { return ERROR_CANT_RESOLVE_FILENAME; }

bool IsListedAsLink(const std::string&) { return false; }

bool DirectoryExists(const std::string& path) {
  const Attributes attributes = TargetAttributes(path);
  return attributes.error == 0 && (attributes.bits & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(const std::string& path) {
  const Attributes attributes = TargetAttributes(path);
  return attributes.error == 0 && (attributes.bits & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string ExpandFileName(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, wide)) return path;
  const std::wstring full = FullPath(wide);
  if (full.empty()) return path;
  // A current folder whose name the code page cannot hold comes back with '?' in it, which no
  // file name contains: later lookups fail instead of finding something else.
  std::string result;
  win32::ToAnsi(full, result);
  return result;
}

// The system resolves "." and ".." in a path by name, before any link is followed; the full
// path name is therefore its own resolution.
std::string ResolveFolderPath(const std::string& path) {
  const std::string full = ExpandFileName(path);
  const Attributes attributes = TargetAttributes(full);
  const int error = attributes.error != 0 ? attributes.error
                    : (attributes.bits & FILE_ATTRIBUTE_DIRECTORY) == 0 ? ERROR_DIRECTORY
                                                                         : 0;
  if (path.empty() || full.empty() || error != 0) {
    throw FolderPathError(SystemText(Arg(
        Tr("Files", "无法得到目录“%1”的完整路径：%2"),
        {ShownPath(path), ErrorReason(path.empty() ? ERROR_PATH_NOT_FOUND : error)})));
  }
  return full;
}

std::optional<int64_t> FindFileSize(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, wide) || HasWildcard(wide)) return std::nullopt;
  const std::wstring api = ApiPath(wide);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(api.c_str(), GetFileExInfoStandard, &data) != 0) {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    return static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  }
  if (::GetLastError() != ERROR_SHARING_VIOLATION) return std::nullopt;
  // Files the system holds open (the page file) refuse the attribute query but are listed.
  WIN32_FIND_DATAW record{};
  const HANDLE find =
      ::FindFirstFileExW(api.c_str(), FindExInfoBasic, &record, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(find);
  if ((record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
  return static_cast<int64_t>((uint64_t{record.nFileSizeHigh} << 32) | record.nFileSizeLow);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string result;
  if (dir.empty()) return result.assign(name);  // never turn a relative name into a root one
  // Plain concatenation: a trailing backslash is not looked for, since in a double-byte code
  // page the last byte of a name can be 0x5C without being a separator.
  result.reserve(dir.size() + 1 + name.size());
  result.assign(dir);
  result += PathDelim;
  result += name;
  return result;
}

// Every file may be run here: the name's extension decides how, so `executable` changes nothing.
void WriteFileReplacing(const std::string& fileName, std::string_view bytes,
                        [[maybe_unused]] bool executable) {
  std::wstring wide;
  if (fileName.empty()) ThrowCannotCreate(fileName, ERROR_PATH_NOT_FOUND);
  if (!ToWide(fileName, wide)) ThrowCannotCreate(fileName, ERROR_NO_UNICODE_TRANSLATION);
  if (EndsWithSeparator(wide)) {
    ThrowCannotCreate(fileName,
                      DirectoryExists(fileName) ? reasons::IsAFolder : reasons::EndsInSeparator);
  }
  if (HasWildcard(wide)) ThrowCannotCreate(fileName, ERROR_INVALID_NAME);
  const std::wstring full = FullPath(wide);
  if (full.empty()) ThrowCannotCreate(fileName, static_cast<int>(::GetLastError()));
  // NUL, CON, COM1 and pipes are devices, never a file to replace.
  if (full.rfind(LR"(\\.\)", 0) == 0) ThrowCannotCreate(fileName, reasons::IsADevice);
  const WriteTarget written = TargetOf(LongForm(full));
  if (!written.refusal.empty()) ThrowCannotCreate(fileName, written.refusal);
  const std::wstring& target = written.path;
  // A read-only file is one the user chose to keep as it is.
  const DWORD bits = ::GetFileAttributesW(target.c_str());
  if (bits != INVALID_FILE_ATTRIBUTES && (bits & FILE_ATTRIBUTE_READONLY) != 0) {
    ThrowCannotCreate(fileName, ERROR_ACCESS_DENIED);
  }
  const size_t slash = target.find_last_of(L'\\');
  const std::wstring folder = target.substr(0, slash + 1);

  // A short name of our own beside the target, so the rename stays on one volume and a long
  // target name cannot make it too long; the process id and a counter keep two writers apart,
  // CREATE_NEW keeps us off anyone else's file.
  static std::atomic<unsigned> counter{0};
  std::wstring temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder + L"~ds" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                std::to_wstring(counter.fetch_add(1)) + L".tmp";
    created = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
      ThrowCannotCreate(fileName, LastError());
    }
  }
  if (created == INVALID_HANDLE_VALUE) ThrowCannotCreate(fileName, ERROR_FILE_EXISTS);

  OwnedHandle file(created);
  DWORD error = 0;
  if (!WriteAll(file.Get(), bytes) || ::FlushFileBuffers(file.Get()) == 0) error = ::GetLastError();
  if (!file.Close() && error == 0) error = ::GetLastError();
  // A new name is taken only while nothing has appeared there since it was looked at.
  const DWORD moveFlags =
      MOVEFILE_WRITE_THROUGH | (written.exists ? MOVEFILE_REPLACE_EXISTING : DWORD{0});
  if (error == 0 && ::MoveFileExW(temporary.c_str(), target.c_str(), moveFlags) == 0) {
    error = ::GetLastError();
  }
  if (error != 0) {
    ::DeleteFileW(temporary.c_str());
    ThrowCannotCreate(fileName, ErrorCode(error));
  }
}

std::string SystemErrorMessage(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const std::unique_ptr<wchar_t, decltype(&::LocalFree)> owned(buffer, &::LocalFree);
  std::wstring_view text(buffer != nullptr ? buffer : L"", length);
  // The system ends its texts with a full stop and a line break; a message goes on after it.
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.remove_suffix(1);
  if (text.empty()) return "Unknown error " + std::to_string(code);
  std::string result;
  win32::ToAnsi(text, result);
  return result;
}

std::string SystemText(std::string_view utf8) {
  std::wstring wide;
  win32::Utf8ToWide(utf8, wide);
  std::string result;
  win32::ToAnsi(wide, result);
  return result;
}

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;

bool IsWithinFolder(const std::string& inner, const std::string& outer) {
  const auto full = [](const std::string& path) {
    std::wstring wide;
    if (path.empty() || !ToWide(path, wide)) return std::wstring();
    std::wstring result = FullPath(wide);
    while (result.size() > 3 && EndsWithSeparator(result)) result.pop_back();
    return result;
  };
  const std::wstring a = full(inner);
  const std::wstring b = full(outer);
  if (a.empty() || b.empty() || a.size() < b.size()) return false;
  // Names differ on Windows only beyond their case.
  const bool samePrefix = ::CompareStringOrdinal(a.c_str(), static_cast<int>(b.size()), b.c_str(),
                                                 static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
  return samePrefix && (a.size() == b.size() || a[b.size()] == L'\\' || b.back() == L'\\');
}

std::string ErrorReason(int code) {
  namespace r = system_reasons;
  std::string_view reason;
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      reason = r::NoSuchFile;
      break;
    case ERROR_ACCESS_DENIED: reason = r::PermissionDenied; break;
    case ERROR_PRIVILEGE_NOT_HELD: reason = r::NotPermitted; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      reason = r::NoSpace;
      break;
    case DiskQuotaExceeded: reason = r::QuotaExceeded; break;
    case ERROR_WRITE_PROTECT: reason = r::ReadOnly; break;
    case ERROR_DIRECTORY: reason = r::NotAFolder; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      reason = r::Exists;
      break;
    case ERROR_CANT_RESOLVE_FILENAME: reason = r::TooManyLinks; break;
    case ERROR_FILENAME_EXCED_RANGE: reason = r::NameTooLong; break;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      reason = r::InputOutput;
      break;
    case ERROR_DIR_NOT_EMPTY: reason = r::FolderNotEmpty; break;
    case ERROR_NOT_SAME_DEVICE: reason = r::CrossDevice; break;
    case ERROR_TOO_MANY_OPEN_FILES: reason = r::TooManyOpen; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      reason = r::NoMemory;
      break;
    case ERROR_FILE_TOO_LARGE: reason = r::TooLarge; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      reason = r::InUse;
      break;
    default: return Utf8FromSystemText(SystemErrorMessage(code));
  }
  return Tr("SystemError", reason);
}

std::string Utf8FromSystemText(std::string_view text) {
  std::wstring wide;
  // Bytes that are no text of the code page are kept; the caller makes them visible.
  if (!win32::ToWide(text, wide)) return std::string(text);
  std::string result(wide.size() * 3, '\0');
  const int written =
      wide.empty() ? 0
                   : ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           result.data(), static_cast<int>(result.size()), nullptr,
                                           nullptr);
  result.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return result;
}

std::string ShownPath(std::string_view path) {
  std::string shown;
  AppendVisible(shown, Utf8FromSystemText(path));
  return shown;
}

// The folder search lists no link as a link here (SearchFollowsLinks).
std::optional<std::string> LinkTarget(const std::string&, int& error) {
  error = ERROR_NOT_A_REPARSE_POINT;
  return std::nullopt;
}

void ReadFileContents(const std::string& path, std::span<std::byte> buffer,
                      const std::function<void(std::span<const std::byte>)>& sink, int64_t from) {
  const auto fail = [&](DWORD error) {
    throw FileReadError(SystemText(Arg(Tr("Files", "无法读取文件“%1”：%2"),
                                       {ShownPath(path), ErrorReason(ErrorCode(error))})));
  };
  std::wstring wide;
  if (path.empty() || !ToWide(path, wide) || HasWildcard(wide)) fail(ERROR_FILE_NOT_FOUND);
  const std::wstring api = ApiPath(wide);
  // Others may go on reading, writing and deleting: a check reads, it locks nobody out.
  const HANDLE file =
      ::CreateFileW(api.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail(::GetLastError());
  struct Closer {
    HANDLE handle;
    ~Closer() { ::CloseHandle(handle); }
  } closer{file};
  const DWORD piece = buffer.size() > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(buffer.size());
  LARGE_INTEGER start{};
  start.QuadPart = from;
  if (from > 0 && ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) == 0) fail(::GetLastError());
  for (;;) {
    DWORD got = 0;
    if (::ReadFile(file, buffer.data(), piece, &got, nullptr) == 0) fail(::GetLastError());
    if (got == 0) return;
    sink(buffer.first(got));
  }
}

std::optional<int64_t> FindModificationTime(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !ToWide(path, wide) || HasWildcard(wide)) return std::nullopt;
  const std::wstring api = ApiPath(wide);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (::GetFileAttributesExW(api.c_str(), GetFileExInfoStandard, &data) == 0) return std::nullopt;
  return UnixSeconds(data.ftLastWriteTime);
}

}  // namespace discsplit
