// The temporary trees of the tests on Windows. Relative paths are written with '/' as
// everywhere and turned into '\'; names are narrow text of the ANSI code page, like the names
// the file services give.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_tree.h"

namespace discsplit::testing {
namespace {

std::wstring Wide(const std::string& narrow) {
  if (narrow.empty()) return std::wstring();
  // One wide unit a byte is enough room: a two-byte character, say, gives one unit, and the resize
  // cuts the rest. Text that cannot be converted becomes empty.
  std::wstring wide(narrow.size(), L'\0');
  const int length = ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()),
                                           wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  // Three bytes a unit cover even UTF-8 as the code page, where a single unit needs at most three
  // and a surrogate pair four of its six.
  std::string narrow(wide.size() * 3, '\0');
  const int length =
      ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                            static_cast<int>(narrow.size()), nullptr, nullptr);
  narrow.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return narrow;
}

// Long-path form, so trees deeper than the usual limit can be made and removed.
std::wstring Api(const std::wstring& path) {
  // The prefix switches off the system's own tidying of paths, so what follows must be a full path
  // with backslashes only. A path that has the prefix already is left alone, so applying this
  // twice does no harm.
  return path.rfind(LR"(\\?\)", 0) == 0 ? path : LR"(\\?\)" + path;
}

void RemoveAll(const std::wstring& path) {
  // These are the attributes of the entry itself, even for a link. They are kept in bits because
  // the next call clears them, read-only among them, which would block the removal.
  const DWORD bits = ::GetFileAttributesW(path.c_str());
  if (bits == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL | (bits & FILE_ATTRIBUTE_DIRECTORY));
  // A link is removed itself, never walked into.
  if ((bits & FILE_ATTRIBUTE_DIRECTORY) != 0 && (bits & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW record{};
    const HANDLE find = ::FindFirstFileW((path + L"\\*").c_str(), &record);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = record.cFileName;
        // Without this test the walk would enter the same folder again through "." and its parent
        // through "..".
        if (name != L"." && name != L"..") RemoveAll(path + L"\\" + name);
      } while (::FindNextFileW(find, &record) != 0);
      ::FindClose(find);
    }
  }
  // A link to a folder carries the directory bit too and needs RemoveDirectoryW, which takes away
  // the link and leaves its target.
  if ((bits & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ::RemoveDirectoryW(path.c_str());
  } else {
    ::DeleteFileW(path.c_str());
  }
}

std::wstring WithBackslashes(std::string_view relative) {
  std::string text(relative);
  std::replace(text.begin(), text.end(), '/', '\\');
  return Wide(text);
}

}  // namespace

void ThrowSystemError(const std::string& what) {
  // Read first, before building the message can make a system call that replaces it.
  const DWORD error = ::GetLastError();
  throw std::runtime_error(what + ": system error " + std::to_string(error));
}

TempTree::TempTree() {
  std::wstring base(MAX_PATH + 1, L'\0');
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(base.size()), base.data());
  // On success the length leaves out the closing zero; when the buffer is too small it is the size
  // needed, hence the second test. The path ends in a backslash, so the name can follow directly.
  if (length == 0 || length > base.size()) ThrowSystemError("GetTempPathW");
  base.resize(length);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Process 1234 tries "discsplit-test-1234-0", then "-1" and so on. The counter is shared by
    // all trees of the process; a name can still be taken, by a folder left from an earlier
    // process with the same number.
    const std::wstring candidate = base + L"discsplit-test-" +
                                   std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(counter++);
    if (::CreateDirectoryW(candidate.c_str(), nullptr) != 0) {
      // The long form of the temp folder's name, so that the narrow path matches listings.
      std::wstring full(32768, L'\0');
      const DWORD fullLength =
          ::GetLongPathNameW(candidate.c_str(), full.data(), static_cast<DWORD>(full.size()));
      // GetLongPathNameW answers 0 on failure and the size needed when the buffer is too small.
      // Both leave full empty, and the name as created is used instead.
      full.resize(fullLength > 0 && fullLength < 32768 ? fullLength : 0);
      root_ = Narrow(full.empty() ? candidate : full);
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) ThrowSystemError("CreateDirectoryW");
  }
  // Reached only when all hundred names were taken.
  ThrowSystemError("CreateDirectoryW");
}

// The prefix is put on once here; RemoveAll appends to the path it gets, so every deeper path
// carries it as well.
TempTree::~TempTree() { RemoveAll(Api(Wide(root_))); }

// The answer has no long-path prefix, so it can be compared with listed names; the methods that
// need the prefix add it themselves. "a/b" gives root_ followed by "\a\b".
std::string TempTree::Path(std::string_view relative) const {
  std::string path = root_;
  if (!relative.empty()) {
    path += '\\';
    std::string rest(relative);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    path += rest;
  }
  return path;
}

void TempTree::Folder(std::string_view relative) const {
  const std::wstring root = Api(Wide(root_));
  const std::wstring rest = WithBackslashes(relative);
  // Makes one level a turn, from the top: "a/b/c" gives "a", then "a\b", then "a\b\c", each below
  // the root. A level that is already there is accepted.
  for (size_t from = 0;;) {
    const size_t slash = rest.find(L'\\', from);
    const std::wstring part = root + L"\\" + rest.substr(0, slash);
    if (::CreateDirectoryW(part.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      ThrowSystemError("CreateDirectoryW " + Narrow(part));
    }
    if (slash == std::wstring::npos) break;
    from = slash + 1;
  }
}

void TempTree::File(std::string_view relative, int64_t bytes) const {
  const size_t slash = relative.rfind('/');
  if (slash != std::string_view::npos) Folder(relative.substr(0, slash));
  const std::wstring path = Api(Wide(root_) + L"\\" + WithBackslashes(relative));
  // Replaces a file of that name. Sharing is 0, so nobody else can open it until the handle is
  // closed below.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowSystemError("CreateFileW " + Path(relative));
  constexpr int64_t SparseFrom = 1 << 20;
  bool ok = true;
  if (bytes >= SparseFrom) {
    // The answer to the sparse request is not looked at: on a file system without sparse files the
    // file still gets its length, but may take up the room.
    DWORD returned = 0;
    ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = bytes;
    // SetEndOfFile sets the length to wherever the file pointer stands, so the pointer has to be
    // moved first.
    ok = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) != 0 && ::SetEndOfFile(file) != 0;
  } else if (bytes > 0) {
    const std::string data(static_cast<size_t>(bytes), 'x');
    DWORD written = 0;
    ok = ::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) != 0 &&
         written == data.size();
  }
  ::CloseHandle(file);
  if (!ok) ThrowSystemError("fill " + Path(relative));
}

void TempTree::Write(std::string_view relative, std::string_view contents) const {
  const size_t slash = relative.rfind('/');
  if (slash != std::string_view::npos) Folder(relative.substr(0, slash));
  const std::wstring path = Api(Wide(root_) + L"\\" + WithBackslashes(relative));
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowSystemError("CreateFileW " + Path(relative));
  DWORD written = 0;
  // Fewer bytes written than asked for count as a failure too. Empty contents leave an empty file,
  // as 0 equals 0.
  const bool ok = ::WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written,
                              nullptr) != 0 &&
                  written == contents.size();
  ::CloseHandle(file);
  if (!ok) ThrowSystemError("write " + Path(relative));
}

void TempTree::Link(std::string_view relative, const std::string& target) const {
  const size_t slash = relative.rfind('/');
  if (slash != std::string_view::npos) Folder(relative.substr(0, slash));
  const std::wstring path = Wide(Path(relative));
  // The link stores this text, and the system does not take '/' as a separator when it follows a
  // relative link, so the slashes are turned here.
  std::wstring wideTarget = Wide(target);
  std::replace(wideTarget.begin(), wideTarget.end(), L'/', L'\\');
  // A relative target is taken from the link's own folder, as the system will read it.
  const bool absolute = wideTarget.size() > 1 && (wideTarget[1] == L':' || wideTarget[0] == L'\\');
  // Used only to look at the target; the link itself keeps wideTarget. For a link at "C:\t\a\l"
  // with target "b\c" the path is cut after its last backslash, which gives "C:\t\a\b\c".
  const std::wstring resolved =
      absolute ? wideTarget : path.substr(0, path.find_last_of(L'\\') + 1) + wideTarget;
  // Windows fixes at creation whether a link leads to a file or to a folder. The target folder
  // must therefore exist before the link is made: a missing target gives a file link.
  const DWORD bits = ::GetFileAttributesW(resolved.c_str());
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (bits != INVALID_FILE_ATTRIBUTES && (bits & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  }
  if (::CreateSymbolicLinkW(path.c_str(), wideTarget.c_str(), flags) == 0) {
    ThrowSystemError("CreateSymbolicLinkW " + Path(relative));
  }
  // Some systems (Wine) answer success and make nothing.
  if (::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    throw std::runtime_error("CreateSymbolicLinkW " + Path(relative) + ": no link was made");
  }
}

// Only the write bit has a counterpart here: without it the entry is read-only.
void TempTree::Mode(std::string_view relative, unsigned mode) const {
  const std::wstring path = Api(Wide(Path(relative)));
  const DWORD bits = ::GetFileAttributesW(path.c_str());
  if (bits == INVALID_FILE_ATTRIBUTES) ThrowSystemError("GetFileAttributesW " + Path(relative));
  // 0644 holds the bit 0200 and clears read-only; 0444 lacks it and sets read-only. The other
  // attributes stay as they were, and RemoveAll lifts read-only again when the tree goes.
  const DWORD wanted =
      (mode & 0200U) != 0 ? (bits & ~DWORD{FILE_ATTRIBUTE_READONLY}) : (bits | FILE_ATTRIBUTE_READONLY);
  if (::SetFileAttributesW(path.c_str(), wanted) == 0) {
    ThrowSystemError("SetFileAttributesW " + Path(relative));
  }
}

}  // namespace discsplit::testing
