#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/text_out.h"
#include "error_reasons.h"
#include "file_create_reasons.h"

namespace discsplit {
namespace {

constexpr int OpenFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

// Room for one read of a folder's records, large enough to read most folders in one call.
struct alignas(dirent64) ListingBuffer {
  char bytes[32768];
};

// A thread's spare buffer. A walk opens folders by the thousand and keeps many open while their
// subfolders wait; a finished listing hands its buffer on here instead of to the allocator, whose
// trimming and fresh pages would cost more than reading a small folder.
thread_local std::unique_ptr<ListingBuffer> spareBuffer;

std::unique_ptr<ListingBuffer> TakeBuffer() {
  if (spareBuffer != nullptr) return std::move(spareBuffer);
  return std::make_unique_for_overwrite<ListingBuffer>();  // the system fills it
}

void ReturnBuffer(std::unique_ptr<ListingBuffer>& buffer) {
  if (spareBuffer == nullptr) spareBuffer = std::move(buffer);
  buffer.reset();
}

// An open folder read straight with getdents64: no second look at the folder (as fdopendir
// takes). The buffer is only held while the folder is being read, so a folder kept open for its
// subfolders costs a descriptor and little memory.
struct OpenFolder {
  int fd = -1;
  size_t next = 0;
  size_t end = 0;
  bool ended = false;
  std::unique_ptr<ListingBuffer> buffer;
};

OpenFolder* AsFolder(void* handle) { return static_cast<OpenFolder*>(handle); }

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Takes over `fd`, just opened (or -1 with errno set): the system's error code, else 0.
int Attach(int fd, FileId& id, void*& handle) {
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  id = IdOf(st);
  OpenFolder* folder = nullptr;
  try {
    folder = new OpenFolder;
  } catch (...) {
    ::close(fd);
    throw;
  }
  folder->fd = fd;
  handle = folder;
  return 0;
}

int64_t SizeOf(const struct stat& st) {
  // Devices, pipes and sockets take no room on a disc whatever the system says of them.
  return S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

// Both flavours of strerror_r, whichever the C library declares.
[[maybe_unused]] std::string ErrorText(int result, const char* buffer) {
  return result == 0 ? std::string(buffer) : std::string();
}
[[maybe_unused]] std::string ErrorText(const char* text, const char*) {
  return text != nullptr ? std::string(text) : std::string();
}

// The platform's own words, the name as typed.
[[noreturn]] void ThrowCannotCreate(const std::string& fileName, std::string_view reason) {
  throw FileCreateError(SystemText("Cannot create file \"" + ShownPath(fileName) + "\". ") +
                        std::string(reason));
}

[[noreturn]] void ThrowCannotCreate(const std::string& fileName, int error) {
  ThrowCannotCreate(fileName, SystemErrorMessage(error));
}

// A name whose last part can only be a folder: it ends in "/", or is "." or "..".
bool NamesAFolder(std::string_view name) {
  if (name.ends_with('/')) return true;
  const std::string_view last = name.substr(name.rfind('/') + 1);
  return last == "." || last == "..";
}

std::string_view NotAFileReason(mode_t mode) {
  if (S_ISDIR(mode)) return reasons::IsAFolder;
  if (S_ISFIFO(mode)) return reasons::IsAPipe;
  if (S_ISSOCK(mode)) return reasons::IsASocket;
  return reasons::IsADevice;
}

// Renames the finished `temporary` to `target`: over the file there when `replacing`, else only
// while nothing has appeared at that name since it was looked at. The system's error code, or 0.
int MoveIntoPlace(const std::string& temporary, const std::string& target, bool replacing) {
  if (replacing) return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // File systems that cannot refuse to replace get the plain rename.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

FolderSearch::FolderSearch(const std::string& path) : path_(path) {
  error_ = Attach(::open(path.c_str(), OpenFolderFlags), id_, handle_);
}

FolderSearch::FolderSearch(const FolderSearch& parent, const std::string& name)
    : path_(JoinPath(parent.path_, name)) {
  if (parent.handle_ == nullptr) {
    error_ = parent.error_ != 0 ? parent.error_ : EBADF;
    return;
  }
  // Relative to the parent's descriptor: the system does not walk the whole path again, and a
  // path longer than the system's limit still opens.
  error_ = Attach(::openat(AsFolder(parent.handle_)->fd, name.c_str(), OpenFolderFlags), id_,
                  handle_);
}

FolderSearch::~FolderSearch() {
  if (handle_ == nullptr) return;
  OpenFolder* folder = AsFolder(handle_);
  ::close(folder->fd);
  delete folder;
}

bool FolderSearch::Next(DirEntry& entry) {
  if (handle_ == nullptr) return false;
  OpenFolder& folder = *AsFolder(handle_);
  if (folder.ended) return false;
  for (;;) {
    if (folder.next >= folder.end) {
      if (folder.buffer == nullptr) folder.buffer = TakeBuffer();
      char* const bytes = folder.buffer->bytes;
      const ssize_t got = ::getdents64(folder.fd, bytes, sizeof folder.buffer->bytes);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error_ = errno;
        folder.ended = true;
        ReturnBuffer(folder.buffer);
        return false;
      }
      folder.next = 0;
      folder.end = static_cast<size_t>(got);
    }
    const auto* record = reinterpret_cast<const dirent64*>(folder.buffer->bytes + folder.next);
    folder.next += record->d_reclen;
    const char* name = record->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;

    entry.name.assign(name);
    entry.isDirectory = false;
    entry.isLink = false;
    entry.isSpecial = false;
    entry.followed = false;
    entry.size = 0;
    entry.lookupError = 0;
    entry.mtime = 0;

    const unsigned char type = record->d_type;
    if (type == DT_DIR) {
      entry.isDirectory = true;
      return true;
    }
    if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) {
      entry.isSpecial = true;  // takes no room
      return true;
    }

    // The link itself, never what it leads to: a disc records a link as a link.
    struct stat st {};
    if (::fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
      // A file that went away since it was listed measures 0, like one never there.
      if (errno != ENOENT) entry.lookupError = errno;
      entry.isLink = type == DT_LNK;
      return true;
    }
    entry.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
    if (S_ISLNK(st.st_mode)) {
      entry.isLink = true;
      return true;
    }
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.isSpecial = !S_ISREG(st.st_mode) && !entry.isDirectory;
    entry.size = SizeOf(st);
    return true;
  }
}

void FolderSearch::FollowLink(DirEntry& entry) const {
  if (!entry.isLink || handle_ == nullptr) return;
  struct stat st {};
  entry.isDirectory = false;
  entry.size = 0;
  entry.lookupError = 0;
  if (::fstatat(AsFolder(handle_)->fd, entry.name.c_str(), &st, AT_NO_AUTOMOUNT) == 0) {
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.isSpecial = !S_ISREG(st.st_mode) && !entry.isDirectory;
    entry.followed = true;
    entry.size = entry.isDirectory ? 0 : SizeOf(st);
    return;
  }
  // A link that leads nowhere (or round in a circle of links) is an entry of size 0; one whose
  // target could not be looked up for another reason is not silently 0.
  const int error = errno;
  if (error != ENOENT && error != ENOTDIR && error != ELOOP) entry.lookupError = error;
}

FailureKind KindOfFailure(int code) {
  switch (code) {
    case 0:
      return FailureKind::None;
    case ENOENT:
      return FailureKind::Gone;
    case ENOTDIR:
      return FailureKind::NotAFolder;
    case EACCES:
    case EPERM:
      return FailureKind::Denied;
    default:
      return FailureKind::Other;
  }
}

int TooManyLinksError() { return ELOOP; }

bool IsListedAsLink(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string ExpandFileName(const std::string& path) {
  std::string whole;
  if (path.empty() || path.front() != '/') {
    whole = CurrentDirectory();
    if (whole.empty()) return path;  // the current folder is gone: nothing to anchor to
    whole += '/';
  }
  whole += path;

  // Resolved by name: "a/link/.." is "a", wherever the link leads.
  std::vector<std::string_view> parts;
  std::string_view rest(whole);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }

  std::string result;
  result.reserve(whole.size());
  for (const std::string_view part : parts) {
    result += '/';
    result += part;
  }
  if (result.empty()) return "/";
  const bool trailing = !path.empty() && path.back() == '/';
  if (trailing) result += '/';
  return result;
}

namespace {

[[noreturn]] void ThrowNoFullPath(const std::string& path, int error) {
  throw FolderPathError(SystemText(
      Arg(Tr("Files", "无法得到目录“%1”的完整路径：%2"), {ShownPath(path), ErrorReason(error)})));
}

}  // namespace

std::string ResolveFolderPath(const std::string& path) {
  if (path.empty()) ThrowNoFullPath(path, ENOENT);
  char* resolved = ::realpath(path.c_str(), nullptr);
  std::string result;
  if (resolved != nullptr) {
    result = resolved;
    std::free(resolved);
  } else if (errno == ENAMETOOLONG && (path == "." || path == "./")) {
    // Some realpaths stop at the limit; getcwd names the working folder at any depth.
    result = CurrentDirectory();
    if (result.empty()) ThrowNoFullPath(path, errno);
  } else {
    ThrowNoFullPath(path, errno);
  }
  // Looked at by the name given: the full path may be too long to hand to the system.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) ThrowNoFullPath(path, errno);
  if (!S_ISDIR(st.st_mode)) ThrowNoFullPath(path, ENOTDIR);
  return result;
}

std::optional<int64_t> FindFileSize(const std::string& path) {
  if (path.empty()) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : SizeOf(st);
  // A link that leads nowhere is still found, as an entry of no size.
  if (::lstat(path.c_str(), &st) == 0) return 0;
  return std::nullopt;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string result;
  if (dir.empty()) return result.assign(name);  // never turn a relative name into a root one
  result.reserve(dir.size() + 1 + name.size());
  result.assign(dir);
  if (result.back() != PathDelim) result += PathDelim;
  result += name;
  return result;
}

void WriteFileReplacing(const std::string& fileName, std::string_view bytes, bool executable) {
  if (fileName.empty()) ThrowCannotCreate(fileName, ENOENT);
  if (NamesAFolder(fileName)) {
    ThrowCannotCreate(fileName,
                      DirectoryExists(fileName) ? reasons::IsAFolder : reasons::EndsInSeparator);
  }

  // Only a regular file is ever replaced: a rename over a device, a pipe or a socket would put a
  // file in its place. A link is written through to the file it leads to and stays a link.
  std::string target = fileName;
  bool exists = false;
  struct stat st {};
  if (::lstat(fileName.c_str(), &st) == 0) {
    exists = true;
    if (S_ISLNK(st.st_mode)) {
      if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ThrowCannotCreate(fileName, reasons::LinkToNoFile);
      }
      char* resolved = ::realpath(fileName.c_str(), nullptr);
      if (resolved == nullptr) ThrowCannotCreate(fileName, errno);
      target = resolved;
      std::free(resolved);
    }
    if (!S_ISREG(st.st_mode)) ThrowCannotCreate(fileName, NotAFileReason(st.st_mode));
  } else if (errno == ENOTDIR) {
    ThrowCannotCreate(fileName, reasons::PathThroughAFile);
  } else if (errno != ENOENT) {
    ThrowCannotCreate(fileName, errno);
  }

  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  // A name of our own beside the target, so the rename stays within one file system; the
  // process id and a counter keep two writers apart, O_EXCL keeps us off anyone else's file.
  static std::atomic<unsigned> counter{0};
  const mode_t mode = executable ? 0777 : 0666;  // the system takes the umask off
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    // The start of the name is enough to tell what the file is for; all of it may not fit.
    temporary = folder + "." + base.substr(0, 64) + "." + std::to_string(::getpid()) + "." +
                std::to_string(counter.fetch_add(1)) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0 && errno != EEXIST) ThrowCannotCreate(fileName, errno);
  }
  if (fd < 0) ThrowCannotCreate(fileName, EEXIST);

  int error = 0;
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) error = MoveIntoPlace(temporary, target, exists);
  if (error != 0) {
    ::unlink(temporary.c_str());
    ThrowCannotCreate(fileName, error);
  }

  // The new name itself must survive a crash too; a folder that refuses this changes nothing.
  const int folderFd = ::open(folder.empty() ? "." : folder.c_str(), OpenFolderFlags);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

std::string SystemErrorMessage(int code) {
  char buffer[256] = {};
  std::string text = ErrorText(::strerror_r(code, buffer, sizeof buffer), buffer);
  if (text.empty()) text = "Unknown error " + std::to_string(code);
  return text;
}

bool IsWithinFolder(const std::string& inner, const std::string& outer) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path a = fs::weakly_canonical(inner, error);
  if (error) return false;
  const fs::path b = fs::weakly_canonical(outer, error);
  if (error) return false;
  auto ia = a.begin();
  for (auto ib = b.begin(); ib != b.end(); ++ib, ++ia) {
    if (ib->empty()) continue;  // a trailing separator
    if (ia == a.end() || *ia != *ib) return false;
  }
  return true;
}

std::string ErrorReason(int code) {
  namespace r = system_reasons;
  std::string_view reason;
  switch (code) {
    case ENOENT: reason = r::NoSuchFile; break;
    case EACCES: reason = r::PermissionDenied; break;
    case EPERM: reason = r::NotPermitted; break;
    case ENOSPC: reason = r::NoSpace; break;
    case EDQUOT: reason = r::QuotaExceeded; break;
    case EROFS: reason = r::ReadOnly; break;
    case EISDIR: reason = r::IsAFolder; break;
    case ENOTDIR: reason = r::NotAFolder; break;
    case EEXIST: reason = r::Exists; break;
    case ELOOP: reason = r::TooManyLinks; break;
    case ENAMETOOLONG: reason = r::NameTooLong; break;
    case EIO: reason = r::InputOutput; break;
    case ENOTEMPTY: reason = r::FolderNotEmpty; break;
    case EXDEV: reason = r::CrossDevice; break;
    case EBUSY: reason = r::Busy; break;
    case EMFILE: reason = r::TooManyOpen; break;
    case ENFILE: reason = r::TooManyOpenInSystem; break;
    case ENOMEM: reason = r::NoMemory; break;
    case EFBIG: reason = r::TooLarge; break;
    default: return SystemErrorMessage(code);
  }
  return Tr("SystemError", reason);
}

std::string SystemText(std::string_view utf8) { return std::string(utf8); }

std::string Utf8FromSystemText(std::string_view text) { return std::string(text); }

std::string ShownPath(std::string_view path) {
  std::string shown;
  shown.reserve(path.size());
  AppendVisible(shown, path);
  return shown;
}

std::optional<std::string> LinkTarget(const std::string& path, int& error) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      error = errno;
      return std::nullopt;
    }
    // A target that fills the buffer may have been cut short: read it again with more room.
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      error = 0;
      return target;
    }
    target.resize(target.size() * 2);
  }
}

void ReadFileContents(const std::string& path, std::span<std::byte> buffer,
                      const std::function<void(std::span<const std::byte>)>& sink, int64_t from) {
  const auto fail = [&](int error) {
    throw FileReadError(SystemText(
        Arg(Tr("Files", "无法读取文件“%1”：%2"), {ShownPath(path), ErrorReason(error)})));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(errno);
  if (S_ISDIR(st.st_mode)) fail(EISDIR);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  if (from > 0 && ::lseek(fd, static_cast<off_t>(from), SEEK_SET) < 0) fail(errno);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (got == 0) return;
    sink(buffer.first(static_cast<size_t>(got)));
  }
}

std::optional<int64_t> FindModificationTime(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<int64_t>(st.st_mtim.tv_sec);
}

}  // namespace discsplit
