#include "discsplit/imaging/disc_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "discsplit/imaging/image_stream.h"
#include "image_texts.h"

namespace discsplit {
namespace {

using namespace imaging_detail;

constexpr size_t Block = 2048;
// Read from the image stream in pieces this large; progress about every eight of them.
constexpr size_t Chunk = 1 << 20;
constexpr int64_t ProgressEvery = 8 * int64_t{Chunk};

[[noreturn]] void ThrowErrno(const std::string& path) {
  throw ImageError(texts::CannotWrite(path, std::strerror(errno)));
}

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The image under a temporary name beside its final one, removed unless Keep() renamed it.
class PartialImage {
 public:
  explicit PartialImage(const std::string& finalPath) : final_(finalPath) {
    const size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    for (int attempt = 0;; ++attempt) {
      path_ = folder + "." + name + ".part-" + std::to_string(::getpid()) + "-" +
              std::to_string(attempt);
      file_.fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (file_.fd >= 0) return;
      if (errno != EEXIST || attempt > 100) ThrowErrno(finalPath);
    }
  }
  PartialImage(const PartialImage&) = delete;
  PartialImage& operator=(const PartialImage&) = delete;
  ~PartialImage() {
    if (!kept_) ::unlink(path_.c_str());
  }
  [[nodiscard]] int Fd() const { return file_.fd; }
  void Keep() {
    if (::fdatasync(file_.fd) != 0 || ::close(file_.fd) != 0) {
      file_.fd = -1;
      ThrowErrno(final_);
    }
    file_.fd = -1;
    if (::rename(path_.c_str(), final_.c_str()) != 0) ThrowErrno(final_);
    kept_ = true;
  }

 private:
  std::string final_;
  std::string path_;
  struct Fd file_;
  bool kept_ = false;
};

bool AllZero(const unsigned char* block) {
  return block[0] == 0 && std::memcmp(block, block + 1, Block - 1) == 0;
}

// Writes `data` at `offset`, leaving out every whole block of zeros.
void WriteSparse(int fd, const unsigned char* data, size_t size, int64_t offset,
                 const std::string& isoPath) {
  size_t at = 0;
  while (at < size) {
    while (at < size && size - at >= Block && AllZero(data + at)) at += Block;
    size_t end = at;
    while (end < size && (size - end < Block || !AllZero(data + end))) end += std::min(Block, size - end);
    while (at < end) {
      const ssize_t done = ::pwrite(fd, data + at, end - at, static_cast<off_t>(offset) + static_cast<off_t>(at));
      if (done < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(isoPath);
      }
      at += static_cast<size_t>(done);
    }
  }
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool WriteDiscImage(const DiscLayout& layout, const std::string& isoPath,
                    const ImageWriteOptions& options) {
  DiscImageStream stream(layout, isoPath, options.stop);
  if (stream.Stopped() || options.stop.stop_requested()) return false;

  const int64_t planned = stream.Size();
  const std::string folder = FolderOf(isoPath);
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) == 0) {
    const int64_t freeBytes = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
    const int64_t needed = std::max<int64_t>(planned - stream.HoleBytes(), 0) + (1 << 20);
    if (needed > freeBytes) throw ImageError(texts::NoRoom(folder, needed, freeBytes));
  }

  PartialImage partial(isoPath);
  std::vector<unsigned char> buffer(Chunk);
  int64_t written = 0;
  int64_t reported = 0;
  while (written < planned) {
    if (options.stop.stop_requested()) return false;
    const size_t got = stream.Read(buffer);
    if (got == 0) return false;  // stopped while waiting
    WriteSparse(partial.Fd(), buffer.data(), got, written, isoPath);
    written += static_cast<int64_t>(got);
    if (options.progress && (written - reported >= ProgressEvery || written == planned)) {
      reported = written;
      options.progress({written, planned});
    }
  }
  // Blocks of zeros at the end were skipped: the length comes from here.
  if (::ftruncate(partial.Fd(), static_cast<off_t>(planned)) != 0) ThrowErrno(isoPath);
  stream.Finish();
  partial.Keep();
  return true;
}

}  // namespace discsplit
