/*
 * Reaches the system's files through POSIX calls, passing paths on as the bytes they are. Lookups
 * answer with plain values and removals ignore failure, while making folders and writing files
 * turn errno into an ImageError. An image goes through NewImageFile in a fixed order: the
 * constructor opens a temporary name, WriteAt and SetLength fill it, and Keep syncs, closes and
 * renames it, after which nothing more can be written. ImageFileReader keeps its open error as
 * text instead of throwing.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "discsplit/imaging/disc_image.h"
#include "image_texts.h"
#include "new_file.h"
#include "system_files.h"

namespace discsplit::imaging_detail {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it has to follow the failed call directly: a close or unlink in between could
// replace the reason.
[[noreturn]] void ThrowErrno(const std::string& path) {
  throw ImageError(texts::CannotWrite(path, ErrorReason(errno)));
}

int FdOf(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

std::string ToLibisofsPath(const std::string& systemPath) { return systemPath; }
std::string ShownSourcePath(const std::string& libisofsPath) { return libisofsPath; }
std::string ToSystemName(const std::string& libisofsName) { return libisofsName; }

SourceState LookUpSource(const std::string& path, bool followLinks) {
  struct stat st {};
  SourceState state;
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
    // ENOTDIR means a name higher in the path is no folder, so nothing can exist below it. Other
    // errors, such as a refused permission, leave gone false.
    state.gone = errno == ENOENT || errno == ENOTDIR;
    return state;
  }
  state.kind = S_ISREG(st.st_mode)   ? SourceState::Kind::File
               : S_ISDIR(st.st_mode) ? SourceState::Kind::Folder
               : S_ISLNK(st.st_mode) ? SourceState::Kind::Link
                                     : SourceState::Kind::Other;
  state.size = st.st_size;
  // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
  // bytes.
  state.allocated = int64_t{st.st_blocks} * 512;
  state.device = st.st_dev;
  state.inode = st.st_ino;
  state.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  // Drops the file type bits but keeps the set-id and sticky bits: 0100644 becomes 0644.
  state.permissions = st.st_mode & 07777;
  state.uid = st.st_uid;
  state.gid = st.st_gid;
  state.accessed = st.st_atime;
  state.modified = st.st_mtime;
  state.changed = st.st_ctime;
  return state;
}

bool CanRead(const std::string& path, bool folder) {
  return ::access(path.c_str(), folder ? R_OK | X_OK : R_OK) == 0;
}

std::optional<int64_t> FreeBytes(const std::string& folder) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  // f_bavail leaves out blocks reserved for root and counts in units of f_frsize: 1000 blocks of
  // 4096 bytes give 4,096,000.
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A slash at the very start is the root and must stay: "/disc.iso" gives "/", "/out/disc.iso"
  // gives "/out".
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool NameTaken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) throw ImageError(texts::CannotMakeFolder(path, ErrorReason(errno)));
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

void RemoveFolder(const std::string& path) { ::rmdir(path.c_str()); }

void WriteNewFile(const std::string& path, std::string_view bytes, bool executable) {
  // O_EXCL refuses any name already there, a link to nowhere included; O_NOFOLLOW says so too.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        executable ? 0777 : 0666);
  if (fd < 0) {
    if (errno == EEXIST || errno == ELOOP) throw ImageError(texts::ListNameTaken(path));
    throw ImageError(texts::CannotWrite(path, ErrorReason(errno)));
  }
  size_t done = 0;
  int error = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write sets no error and is tried again from the same place; a short one moves
    // done on by what was taken.
    if (wrote < 0 && errno != EINTR) error = errno;
    if (wrote > 0) done += static_cast<size_t>(wrote);
  }
  // Closing can report a late write error, which counts only if no earlier one is held.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(path.c_str());  // made above by this call, so ours to remove
    throw ImageError(texts::CannotWrite(path, ErrorReason(error)));
  }
}

NewImageFile::NewImageFile(const std::string& finalPath) : final_(finalPath) {
  const size_t slash = finalPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  for (int attempt = 0;; ++attempt) {
    // With process 42, "/out/disc.iso" is first tried as "/out/.disc.iso.part-42-0". Staying in
    // the same folder lets Keep() rename it without copying.
    temporary_ = folder + "." + name + ".part-" + std::to_string(::getpid()) + "-" +
                 std::to_string(attempt);
    handle_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle_ >= 0) return;
    // Only a taken name is tried again, for attempts 0 to 101; the message names the final path,
    // not the temporary one.
    if (errno != EEXIST || attempt > 100) ThrowErrno(finalPath);
  }
}

NewImageFile::~NewImageFile() {
  if (handle_ >= 0) ::close(FdOf(handle_));
  // Also reached after a failed Keep(), when handle_ is already -1 but the temporary file may
  // still be there.
  if (!kept_) ::unlink(temporary_.c_str());
}

void NewImageFile::WriteAt(int64_t offset, const unsigned char* data, size_t size) {
  size_t at = 0;
  while (at < size) {
    const ssize_t done = ::pwrite(FdOf(handle_), data + at, size - at, static_cast<off_t>(offset) + static_cast<off_t>(at));
    if (done < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(final_);
    }
    at += static_cast<size_t>(done);
  }
}

void NewImageFile::SetLength(int64_t bytes) {
  if (::ftruncate(FdOf(handle_), static_cast<off_t>(bytes)) != 0) ThrowErrno(final_);
}

void NewImageFile::Keep() {
  const int fd = FdOf(handle_);
  // Cleared before anything can throw, so that the destructor does not close the same number
  // again.
  handle_ = -1;
  // The contents go to disk before the rename, so that the final name is not given to data still
  // waiting in memory.
  if (::fdatasync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    ThrowErrno(final_);
  }
  if (::close(fd) != 0) ThrowErrno(final_);
  if (::rename(temporary_.c_str(), final_.c_str()) != 0) ThrowErrno(final_);
  kept_ = true;
}

ImageFileReader::ImageFileReader(const std::string& path) {
  handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle_ < 0) error_ = ErrorReason(errno);
}

ImageFileReader::~ImageFileReader() {
  if (handle_ >= 0) ::close(FdOf(handle_));
}

bool ImageFileReader::ReadAt(int64_t offset, unsigned char* buffer, size_t size) {
  size_t at = 0;
  while (at < size) {
    const ssize_t got = ::pread(FdOf(handle_), buffer + at, size - at, static_cast<off_t>(offset) + static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // Zero is the end of the file, so a block only partly there fails, with its first bytes
    // already in the buffer.
    if (got <= 0) return false;
    at += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace discsplit::imaging_detail
