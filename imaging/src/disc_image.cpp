#include "discsplit/imaging/disc_image.h"

#define LIBISOFS_WITHOUT_LIBBURN
#include <fcntl.h>
#include <libisofs/libisofs.h>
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

#include "image_texts.h"
#include "libisofs_session.h"

namespace discsplit {
namespace {

using namespace imaging_detail;

constexpr size_t Block = 2048;
// Read from libisofs' ring buffer in pieces this large; progress about every eight of them.
constexpr size_t Chunk = 1 << 20;
// libisofs' ring buffer: room for many chunks, so that its writer never waits on ours.
constexpr int RingBlocks = 8192;
constexpr int64_t ProgressEvery = 8 * int64_t{Chunk};
// xorriso -as mkisofs pads every image with 300 KiB.
constexpr uint32_t PaddingBlocks = 150;

[[noreturn]] void ThrowErrno(const std::string& path) {
  throw ImageError(texts::CannotWrite(path, std::strerror(errno)));
}

struct ImageDeleter {
  void operator()(IsoImage* image) const { iso_image_unref(image); }
};
struct OptsDeleter {
  void operator()(IsoWriteOpts* opts) const { iso_write_opts_free(opts); }
};
// A burn_source from libisofs: freeing it ends (and waits for) the writer thread.
struct SourceDeleter {
  void operator()(burn_source* source) const {
    source->free_data(source);
    std::free(source);
  }
};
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

// What the sources' holes leave out of the image, and the first source that cannot be read.
struct SourceCheck {
  int64_t holeBytes = 0;
  std::string unreadable;
  std::stop_token stop;  // a large tree takes a while to list

  void Add(const std::string& path, const struct stat& st) {
    if (!unreadable.empty()) return;
    if (S_ISREG(st.st_mode)) {
      if (::access(path.c_str(), R_OK) != 0) unreadable = path;
      // A hole ends up as zero blocks skipped in the image, but for a file-system block at
      // each of its ends.
      const int64_t hole = st.st_size - int64_t{st.st_blocks} * 512 - 8192;
      if (hole > 0) holeBytes += hole;
    } else if (S_ISDIR(st.st_mode)) {
      if (::access(path.c_str(), R_OK | X_OK) != 0) unreadable = path;
    }
  }
};

// Called by libisofs for each file it is about to add from a folder.
int CheckAddedSource(IsoImage* image, IsoFileSource* source) {
  auto* check = static_cast<SourceCheck*>(iso_image_get_attached_data(image));
  if (check->stop.stop_requested()) return static_cast<int>(ISO_CANCELED);
  std::unique_ptr<char, decltype(&std::free)> path(iso_file_source_get_path(source), std::free);
  struct stat st {};
  if (path == nullptr || iso_file_source_lstat(source, &st) < 0) return static_cast<int>(ISO_FILE_ERROR);
  check->Add(path.get(), st);
  return check->unreadable.empty() ? 1 : static_cast<int>(ISO_FILE_ACCESS_DENIED);
}

std::vector<std::string> SplitDiscPath(const std::string& discPath) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t slash = discPath.find('/', start);
    std::string part = discPath.substr(start, slash == std::string::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos)
      throw ImageError(texts::BadDiscPath(discPath));
    parts.push_back(std::move(part));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

void AddGraft(IsoImage* image, const Graft& graft, SourceCheck& check) {
  const std::vector<std::string> parts = SplitDiscPath(graft.discPath);
  IsoDir* parent = iso_image_get_root(image);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    IsoNode* node = nullptr;
    if (iso_image_dir_get_node(image, parent, parts[i].c_str(), &node, 0) == 1) {
      if (iso_node_get_type(node) != LIBISO_DIR) throw ImageError(texts::DiscPathTwice(graft.discPath));
      parent = reinterpret_cast<IsoDir*>(node);
      continue;
    }
    IsoDir* made = nullptr;
    const int result = iso_image_add_new_dir(image, parent, parts[i].c_str(), &made);
    if (result < 0) throw ImageError(texts::ImageFailed(graft.discPath, LibisofsText(result)));
    parent = made;
  }
  IsoNode* existing = nullptr;
  if (iso_image_dir_get_node(image, parent, parts.back().c_str(), &existing, 0) == 1)
    throw ImageError(texts::DiscPathTwice(graft.discPath));

  struct stat st {};
  if (::lstat(graft.sourcePath.c_str(), &st) != 0) throw ImageError(texts::SourceUnreadable(graft.sourcePath));
  check.Add(graft.sourcePath, st);
  if (!check.unreadable.empty()) throw ImageError(texts::SourceUnreadable(check.unreadable));

  IsoNode* node = nullptr;
  int result = iso_tree_add_new_node(image, parent, parts.back().c_str(), graft.sourcePath.c_str(), &node);
  if (result >= 0 && S_ISDIR(st.st_mode))
    result = iso_tree_add_dir_rec(image, reinterpret_cast<IsoDir*>(node), graft.sourcePath.c_str());
  if (!check.unreadable.empty()) throw ImageError(texts::SourceUnreadable(check.unreadable));
  if (check.stop.stop_requested()) return;
  if (result < 0) {
    const std::string problem = TakeLibisofsProblem();
    throw ImageError(texts::ImageFailed(graft.discPath, problem.empty() ? LibisofsText(result) : problem));
  }
}

// The tree of `layout` as libisofs holds it, with what its sources' check found.
std::unique_ptr<IsoImage, ImageDeleter> BuildTree(const DiscLayout& layout, SourceCheck& check) {
  IsoImage* raw = nullptr;
  const int result = iso_image_new(layout.volumeId.c_str(), &raw);
  if (result < 0) throw ImageError(texts::LibisofsFailed(LibisofsText(result)));
  std::unique_ptr<IsoImage, ImageDeleter> image(raw);
  iso_tree_set_follow_symlinks(image.get(), 0);
  iso_tree_set_ignore_hidden(image.get(), 0);
  iso_tree_set_ignore_special(image.get(), 0);
  iso_image_attach_data(image.get(), &check, nullptr);
  iso_tree_set_report_callback(image.get(), CheckAddedSource);
  for (const Graft& graft : layout.grafts) {
    if (check.stop.stop_requested()) break;
    AddGraft(image.get(), graft, check);
  }
  iso_tree_set_report_callback(image.get(), nullptr);
  return image;
}

// The write options of `xorriso -as mkisofs -R -J [-iso-level 3]` that shape the image.
std::unique_ptr<IsoWriteOpts, OptsDeleter> XorrisoLikeOptions(IsoLevel level) {
  IsoWriteOpts* raw = nullptr;
  const int result = iso_write_opts_new(&raw, 0);
  if (result < 0) throw ImageError(texts::LibisofsFailed(LibisofsText(result)));
  std::unique_ptr<IsoWriteOpts, OptsDeleter> opts(raw);
  IsoWriteOpts* o = opts.get();
  iso_write_opts_set_iso_level(o, level == IsoLevel::Three ? 3 : 1);
  iso_write_opts_set_rockridge(o, 1);
  iso_write_opts_set_joliet(o, 1);
  iso_write_opts_set_rrip_version_1_10(o, 1);
  iso_write_opts_set_allow_deep_paths(o, 1);   // -D, xorrisofs' default
  iso_write_opts_set_allow_longer_paths(o, 1);
  iso_write_opts_set_allow_dir_id_ext(o, 1);
  iso_write_opts_set_omit_version_numbers(o, 2);  // ";1" on ISO names, none on Joliet names
  iso_write_opts_set_no_force_dots(o, 2);         // forced dots on ISO names only
  iso_write_opts_set_always_gmt(o, 1);
  iso_write_opts_set_dir_rec_mtime(o, 1);
  iso_write_opts_set_tail_blocks(o, PaddingBlocks);
  iso_write_opts_set_fifo_size(o, RingBlocks);
  return opts;
}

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
  EnsureLibisofs();
  (void)TakeLibisofsProblem();  // a previous image's leftovers are not this one's
  SourceCheck check;
  check.stop = options.stop;
  auto image = BuildTree(layout, check);
  if (options.stop.stop_requested()) return false;
  auto opts = XorrisoLikeOptions(layout.level);

  burn_source* raw = nullptr;
  int result = iso_image_create_burn_source(image.get(), opts.get(), &raw);
  if (result < 0) {
    const std::string problem = TakeLibisofsProblem();
    throw ImageError(texts::ImageFailed(isoPath, problem.empty() ? LibisofsText(result) : problem));
  }
  std::unique_ptr<burn_source, SourceDeleter> source(raw);
  // Cancelled unless every byte was read: freeing then stops the writer thread.
  struct Canceller {
    burn_source* source;
    bool done = false;
    ~Canceller() {
      if (!done) source->cancel(source);
    }
  } canceller{source.get()};

  const int64_t planned = source->get_size(source.get());
  const std::string folder = FolderOf(isoPath);
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) == 0) {
    const int64_t freeBytes = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
    const int64_t needed = std::max<int64_t>(planned - check.holeBytes, 0) + (1 << 20);
    if (needed > freeBytes) throw ImageError(texts::NoRoom(folder, needed, freeBytes));
  }

  PartialImage partial(isoPath);
  std::vector<unsigned char> buffer(Chunk);
  int64_t written = 0;
  int64_t reported = 0;
  while (written < planned) {
    if (options.stop.stop_requested()) return false;
    const int want = static_cast<int>(std::min<int64_t>(Chunk, planned - written));
    // libisofs wakes a waiting reader for every 2048-byte block it adds, which costs more than
    // the copying: wait for a whole chunk instead.
    size_t ring = 0, room = 0;
    while (iso_ring_buffer_get_status(source.get(), &ring, &room) == 1 &&
           ring - room < static_cast<size_t>(want) && !options.stop.stop_requested())
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    const int got = source->read_xt(source.get(), buffer.data(), want);
    if (got < 0 || (got == 0 && written < planned)) {
      const std::string problem = TakeLibisofsProblem();
      throw ImageError(texts::ImageFailed(isoPath, problem.empty() ? LibisofsText(static_cast<int>(ISO_WRITE_ERROR)) : problem));
    }
    WriteSparse(partial.Fd(), buffer.data(), static_cast<size_t>(got), written, isoPath);
    written += got;
    if (options.progress && (written - reported >= ProgressEvery || written == planned)) {
      reported = written;
      options.progress({written, planned});
    }
  }
  canceller.done = true;
  // Blocks of zeros at the end were skipped: the length comes from here.
  if (::ftruncate(partial.Fd(), static_cast<off_t>(planned)) != 0) ThrowErrno(isoPath);
  const std::string problem = TakeLibisofsProblem();
  if (!problem.empty()) throw ImageError(texts::ImageFailed(isoPath, problem));
  partial.Keep();
  return true;
}

}  // namespace discsplit
