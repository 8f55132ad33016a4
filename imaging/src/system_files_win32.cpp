/*
 * Does the same file work through the wide Windows API, so each path is first converted: system
 * paths from the ANSI code page, libisofs paths from UTF-8. An empty wide string stands for a
 * failed conversion, and the writing calls report it as ERROR_INVALID_NAME. NewImageFile opens a
 * temporary file that no one else can open, WriteAt and SetLength fill it by absolute offsets, and
 * Keep flushes, closes and moves it to the final name, after which no more can be written.
 * ImageFileReader holds its open error as text and reads blocks the same way.
 */
#include "discsplit/platform/win32_text.h"

#include <winioctl.h>

#include <algorithm>
#include <atomic>

#include "discsplit/imaging/disc_image.h"
#include "discsplit/platform/files.h"
#include "image_texts.h"
#include "new_file.h"
#include "system_files.h"

namespace discsplit::imaging_detail {
namespace {

// Lets a source be opened while other programs have it open for writing or deleting; a narrower
// mode would fail with a sharing violation.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A handle that closes itself; CreateFileW's failure value is INVALID_HANDLE_VALUE.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (Valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  [[nodiscard]] bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

// INVALID_HANDLE_VALUE is -1 as an integer, which is why the classes can use -1 in handle_ for
// "not open".
HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string Reason(DWORD error) { return SystemErrorMessage(static_cast<int>(error)); }

// Takes the thread's last error, so no other system call may come between the failure and this
// one.
[[noreturn]] void ThrowLastError(const std::string& path) {
  throw ImageError(texts::CannotWrite(path, Reason(::GetLastError())));
}

// The wide form of a path, the long form ("\\?\") once it would pass the system's limit.
std::wstring ApiPath(std::wstring path) {
  // MAX_PATH is 260, so paths of up to 247 characters pass unchanged. The margin of 12 is there
  // for CreateDirectoryW, whose limit is lower than that for files. A path already in the long
  // form is left alone.
  if (path.size() < MAX_PATH - 12 || path.rfind(LR"(\\?\)", 0) == 0) return path;
  // The long form switches off the system's own parsing, so relative parts, "." and "/" must be
  // resolved first. This call returns the room needed with the closing null, while the one that
  // fills the buffer returns the length without it.
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  std::wstring full(needed, L'\0');
  const DWORD length = needed == 0 ? 0 : ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  // A length that does not fit means the full path grew between the two calls; the path is then
  // used as given.
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  // A network path keeps one of its two leading backslashes: "\\server\share" becomes
  // "\\?\UNC\server\share".
  if (full.rfind(LR"(\\)", 0) == 0) return LR"(\\?\UNC)" + full.substr(1);
  return LR"(\\?\)" + full;
}

// A system path (ANSI) in its wide form; empty when it is no text of the code page.
std::wstring WideOfSystem(const std::string& path) {
  std::wstring wide;
  if (!win32::ToWide(path, wide)) wide.clear();
  return wide;
}

// A libisofs path (UTF-8, '/') in the wide form the system takes.
std::wstring WideOfLibisofs(const std::string& path) {
  std::wstring wide;
  if (!win32::Utf8ToWide(path, wide)) return {};
  // Must come before ApiPath, which returns short paths as they are and looks for its prefix with
  // backslashes.
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return ApiPath(std::move(wide));
}

std::string Utf8Of(std::wstring_view wide) {
  // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  // The first call only measures. As the length is given explicitly, no closing null is counted or
  // written.
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(std::max(bytes, 0)), '\0');
  if (bytes > 0) ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

// FILETIME counts 100 ns steps from 1601-01-01.
int64_t UnixSteps(const FILETIME& time) {
  const auto steps = static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
  // The constant is the distance from 1601 to 1970 in these steps. A time of
  // 116'444'736'010'000'000 gives 10'000'000, one second after the start of 1970; earlier times
  // come out negative.
  return steps - 116'444'736'000'000'000;
}

}  // namespace

std::string ToLibisofsPath(const std::string& systemPath) {
  const std::wstring wide = WideOfSystem(systemPath);
  if (wide.empty()) return {};
  std::string utf8 = Utf8Of(wide);
  // Replaced only once the text is UTF-8, where the byte 0x5C is always a backslash; in a
  // double-byte code page it can be the second half of a character.
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return utf8;
}

std::string ShownSourcePath(const std::string& libisofsPath) {
  std::string shown = libisofsPath;  // UTF-8 already
  std::replace(shown.begin(), shown.end(), '/', '\\');
  return shown;
}

std::string ToSystemName(const std::string& libisofsName) {
  std::wstring wide;
  win32::Utf8ToWide(libisofsName, wide);
  std::string ansi;
  win32::ToAnsi(wide, ansi);
  return ansi;
}

// The second parameter is ignored because CreateFileW, without FILE_FLAG_OPEN_REPARSE_POINT, opens
// what a link leads to.
SourceState LookUpSource(const std::string& path, bool) {
  SourceState state;
  const std::wstring wide = WideOfLibisofs(path);
  // Asks only for the attributes, so contents the caller may not read can still be looked up.
  // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened.
  const Handle file(::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (wide.empty() || !file.Valid() || ::GetFileInformationByHandle(file.Get(), &info) == 0) {
    const DWORD error = ::GetLastError();
    state.gone = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return state;
  }
  const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  state.kind = folder ? SourceState::Kind::Folder : SourceState::Kind::File;
  // Folders keep size and allocated at 0.
  if (!folder) {
    state.size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    // What a sparse file takes: its size less its holes.
    DWORD high = 0;
    const DWORD low = ::GetCompressedFileSizeW(wide.c_str(), &high);
    // INVALID_FILE_SIZE is also a valid low half, as for a file taking 4 GiB less one byte, so
    // only the last error tells failure from success. On failure the full size stands in, as if
    // there were no holes.
    state.allocated = low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR
                          ? state.size
                          : static_cast<int64_t>((uint64_t{high} << 32) | low);
  }
  state.device = info.dwVolumeSerialNumber;
  // Hard links to one file share this index, so together with the volume's serial number it shows
  // that two paths lead to the same contents.
  state.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  // Steps of 100 ns: times 100 gives nanoseconds, and below, divided by 10'000'000, seconds.
  state.modifiedNs = UnixSteps(info.ftLastWriteTime) * 100;
  // As libisofs's local file system here gives them.
  state.permissions = folder ? 0755 : (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0644;
  state.modified = UnixSteps(info.ftLastWriteTime) / 10'000'000;
  state.accessed = UnixSteps(info.ftLastAccessTime) / 10'000'000;
  // The structure read above has no time of change for the attributes, so the last write stands
  // for it.
  state.changed = state.modified;
  return state;
}

bool CanRead(const std::string& path, bool folder) {
  const std::wstring wide = WideOfLibisofs(path);
  // Tests by really opening, so that access lists and locks held by other programs count too; the
  // handle closes on return.
  const Handle file(::CreateFileW(wide.c_str(), folder ? FILE_LIST_DIRECTORY : GENERIC_READ, ShareAll,
                                  nullptr, OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr));
  return !wide.empty() && file.Valid();
}

std::optional<int64_t> FreeBytes(const std::string& folder) {
  const std::wstring wide = WideOfSystem(folder);
  ULARGE_INTEGER available{};
  if (wide.empty() || ::GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr) == 0)
    return std::nullopt;
  // The figure is what the caller may use, with any quota on the account taken into account.
  return static_cast<int64_t>(available.QuadPart);
}

std::string FolderOfPath(const std::string& path) {
  // The last separator by its wide form: in a double-byte code page a name's last byte can
  // be 0x5C without being one.
  std::wstring wide = WideOfSystem(path);
  const size_t slash = wide.find_last_of(L"\\/");
  if (wide.empty() || slash == std::wstring::npos) return ".";
  // Without the special case the root would become "D:", which means the current folder of that
  // drive. Deeper paths are cut before the separator: "D:\a\b.iso" gives "D:\a".
  wide.resize(slash == 2 && wide[1] == L':' ? 3 : slash);  // "D:\x" → "D:\"
  std::string ansi;
  win32::ToAnsi(wide, ansi);
  return ansi;
}

bool NameTaken(const std::string& path) {
  const std::wstring wide = WideOfSystem(path);
  // The attributes are those of the link itself, so its target does not matter. Any failure, a
  // refused access included, reads as a free name.
  return !wide.empty() && ::GetFileAttributesW(ApiPath(wide).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::string& path) {
  const std::wstring wide = WideOfSystem(path);
  if (wide.empty() || ::CreateDirectoryW(ApiPath(wide).c_str(), nullptr) == 0)
    throw ImageError(texts::CannotMakeFolder(path, Reason(wide.empty() ? ERROR_INVALID_NAME : ::GetLastError())));
}

void RemoveFile(const std::string& path) {
  const std::wstring wide = WideOfSystem(path);
  if (!wide.empty()) ::DeleteFileW(ApiPath(wide).c_str());
}

void RemoveFolder(const std::string& path) {
  const std::wstring wide = WideOfSystem(path);
  if (!wide.empty()) ::RemoveDirectoryW(ApiPath(wide).c_str());
}

// The last parameter is ignored: Windows has no permission bit that makes a file executable.
void WriteNewFile(const std::string& path, std::string_view bytes, bool) {
  const std::wstring wide = WideOfSystem(path);
  // CREATE_NEW refuses any name already there, a link included.
  const Handle file(wide.empty() ? INVALID_HANDLE_VALUE
                                 : ::CreateFileW(ApiPath(wide).c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) {
    // With no wide path no system call was made, so the last error would be an unrelated one.
    const DWORD error = wide.empty() ? ERROR_INVALID_NAME : ::GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) throw ImageError(texts::ListNameTaken(path));
    throw ImageError(texts::CannotWrite(path, Reason(error)));
  }
  DWORD error = 0;
  while (!bytes.empty() && error == 0) {
    DWORD wrote = 0;
    // WriteFile takes a 32-bit count, so the bytes go in pieces of at most 1 GiB: 2.5 GiB takes at
    // least three calls.
    const auto piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), size_t{1} << 30));
    if (::WriteFile(file.Get(), bytes.data(), piece, &wrote, nullptr) == 0) error = ::GetLastError();
    // On failure wrote is 0, so nothing is skipped and the loop ends by its error.
    bytes.remove_prefix(wrote);
  }
  if (error == 0 && ::FlushFileBuffers(file.Get()) == 0) error = ::GetLastError();
  if (error != 0) {
    ::DeleteFileW(ApiPath(wide).c_str());  // made above by this call, so ours to remove
    throw ImageError(texts::CannotWrite(path, Reason(error)));
  }
}

NewImageFile::NewImageFile(const std::string& finalPath) : final_(finalPath) {
  const std::string folder = FolderOfPath(finalPath);
  // Shared by all threads of the process, so two images written at once into one folder get
  // different names; the process id keeps other processes apart.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0;; ++attempt) {
    // A short name of our own beside the image: the rename stays on one volume.
    temporary_ = JoinPath(folder, "~discsplit-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                      std::to_string(counter.fetch_add(1)) + ".part");
    const std::wstring wide = ApiPath(WideOfSystem(temporary_));
    // A share mode of 0 keeps other programs from opening the unfinished image. Whether the file
    // can then be made sparse is not checked: where it cannot, the gaps simply take room.
    const HANDLE made = ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<intptr_t>(made);
      // Runs of zeros are left unwritten: as holes, they take no room.
      DWORD returned = 0;
      ::DeviceIoControl(made, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
      return;
    }
    // Only a taken name is tried again, for attempts 0 to 101, each with a new counter value.
    if (::GetLastError() != ERROR_FILE_EXISTS || attempt > 100) ThrowLastError(finalPath);
  }
}

NewImageFile::~NewImageFile() {
  // Must come before the removal: the file was opened without sharing, so DeleteFileW would be
  // refused while this handle is open.
  if (handle_ != -1) ::CloseHandle(HandleOf(handle_));
  if (!kept_) ::DeleteFileW(ApiPath(WideOfSystem(temporary_)).c_str());
}

void NewImageFile::WriteAt(int64_t offset, const unsigned char* data, size_t size) {
  while (size > 0) {
    // On a handle opened without FILE_FLAG_OVERLAPPED the call still waits until done, and the
    // structure only says where to write. Blocks can therefore come in any order.
    OVERLAPPED at{};
    // The offset is split into two 32-bit halves: 5 GiB is 0x140000000, so Offset is 0x40000000
    // and OffsetHigh is 1.
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    const auto piece = static_cast<DWORD>(std::min<size_t>(size, size_t{1} << 30));
    DWORD wrote = 0;
    // A call that writes nothing counts as a failure, since the loop would otherwise never end.
    if (::WriteFile(HandleOf(handle_), data, piece, &wrote, &at) == 0 || wrote == 0) ThrowLastError(final_);
    data += wrote;
    size -= wrote;
    offset += wrote;
  }
}

void NewImageFile::SetLength(int64_t bytes) {
  FILE_END_OF_FILE_INFO end{};
  // Sets the end directly, without a file pointer, so it can extend the file past the last block
  // written.
  end.EndOfFile.QuadPart = bytes;
  if (::SetFileInformationByHandle(HandleOf(handle_), FileEndOfFileInfo, &end, sizeof end) == 0)
    ThrowLastError(final_);
}

void NewImageFile::Keep() {
  const HANDLE file = HandleOf(handle_);
  // Given up before anything can throw, so that the destructor does not close the handle twice.
  handle_ = -1;
  DWORD error = ::FlushFileBuffers(file) != 0 ? 0 : ::GetLastError();
  // Closed even when flushing failed, keeping the first error. The move below needs it closed, as
  // the file is not shared for deletion.
  if (::CloseHandle(file) == 0 && error == 0) error = ::GetLastError();
  if (error != 0) throw ImageError(texts::CannotWrite(final_, Reason(error)));
  // Never over a file that appeared under the final name meanwhile.
  if (::MoveFileExW(ApiPath(WideOfSystem(temporary_)).c_str(), ApiPath(WideOfSystem(final_)).c_str(),
                    MOVEFILE_WRITE_THROUGH) == 0)
    ThrowLastError(final_);
  // Set only once the move has succeeded; until then the destructor removes the temporary file.
  kept_ = true;
}

ImageFileReader::ImageFileReader(const std::string& path) {
  const std::wstring wide = WideOfSystem(path);
  const HANDLE file = wide.empty() ? INVALID_HANDLE_VALUE
                                   : ::CreateFileW(ApiPath(wide).c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                   OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // handle_ stays -1 here, so the destructor has nothing to close.
    error_ = Reason(wide.empty() ? ERROR_INVALID_NAME : ::GetLastError());
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
}

ImageFileReader::~ImageFileReader() {
  if (handle_ != -1) ::CloseHandle(HandleOf(handle_));
}

bool ImageFileReader::ReadAt(int64_t offset, unsigned char* buffer, size_t size) {
  while (size > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    const auto piece = static_cast<DWORD>(std::min<size_t>(size, size_t{1} << 30));
    DWORD got = 0;
    // Reading at or past the end either fails or gives 0 bytes, and both answer false. A block
    // only partly in the file also ends here, with its first bytes already in the buffer.
    if (::ReadFile(HandleOf(handle_), buffer, piece, &got, &at) == 0 || got == 0) return false;
    buffer += got;
    size -= got;
    offset += got;
  }
  return true;
}

}  // namespace discsplit::imaging_detail
