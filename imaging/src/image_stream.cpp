#include "discsplit/imaging/image_stream.h"

#define LIBISOFS_WITHOUT_LIBBURN
#include <libisofs/libisofs.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "discsplit/catalog/disc_index.h"
#include "discsplit/planning/file_span.h"
#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/sha256.h"
#include "image_texts.h"
#include "libisofs_session.h"
#include "source_digest.h"
#include "system_files.h"

namespace discsplit {
namespace {

using namespace imaging_detail;

// libisofs' ring buffer, in 2048-byte blocks: room for many of a reader's pieces, so that its
// writer never waits on the reader.
constexpr int RingBlocks = 8192;
// xorriso -as mkisofs pads every image with 300 KiB.
constexpr uint32_t PaddingBlocks = 150;
// libisofs queues a message for every file it adds: emptied this often while a tree is listed.
constexpr int DrainEvery = 1024;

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

// What identifies a source file's contents as they were listed.
struct FileState {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;

  static FileState Of(const SourceState& st) { return {st.device, st.inode, st.size, st.modifiedNs}; }
};

struct WatchedFile {
  std::string path;  // as libisofs has it
  FileState listed;
  bool throughLink = false;  // a followed link: looked at through the link
};

// How a watched file differs from what was listed, as a text to show; empty when it does not.
std::string ChangeOf(const WatchedFile& file) {
  const SourceState st = LookUpSource(file.path, file.throughLink);
  if (st.kind == SourceState::Kind::Missing) return st.gone ? texts::SourceGone() : texts::SourceUnreachable();
  const FileState now = FileState::Of(st);
  if (st.kind != SourceState::Kind::File || now.device != file.listed.device || now.inode != file.listed.inode)
    return texts::SourceReplaced();
  if (now.size < file.listed.size) return texts::SourceShorter();
  if (now.size > file.listed.size) return texts::SourceLonger();
  if (now.modifiedNs != file.listed.modifiedNs) return texts::SourceWritten();
  return {};
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The listing of the sources, as libisofs adds them: what their holes leave out of the image,
// the first that cannot be read, every file to check again once it has been read, and the
// links still to follow.
struct SourceCheck {
  bool followLinks = false;
  bool toDisc = false;  // burned, not written into an image file
  std::stop_token stop;
  int64_t holeBytes = 0;
  std::string unreadable;
  std::vector<WatchedFile> files;
  LibisofsProblems problems;
  int sinceDrain = 0;

  // Following links: each folder listed, by the path it was read through, to tell a link that
  // leads back into a folder on its own road down; the tree being added (its path on disk and
  // on the disc); the links found in it, to be added as what they lead to.
  struct Place {
    std::string source;
    std::string disc;
  };
  std::unordered_map<std::string, std::pair<uint64_t, uint64_t>> folders;
  Place tree;
  std::deque<Place> links;

  // `partBytes`: only so many bytes of the file go on the disc, a part of it.
  void Add(const std::string& path, const SourceState& st, bool throughLink, int64_t partBytes = -1) {
    if (!unreadable.empty()) return;
    if (st.kind == SourceState::Kind::File) {
      if (!CanRead(path, false)) unreadable = path;
      // A hole ends up as zero blocks skipped in the image, but for a file-system block at
      // each of its ends. A part holds at most all the file's blocks.
      const int64_t bytes = partBytes >= 0 ? partBytes : st.size;
      const int64_t hole = bytes - st.allocated - 8192;
      if (hole > 0) holeBytes += hole;
      files.push_back({path, FileState::Of(st), throughLink});
    } else if (st.kind == SourceState::Kind::Folder) {
      if (!CanRead(path, true)) unreadable = path;
      folders[path] = {st.device, st.inode};
    }
  }

  // Whether `path`, a link to the folder `target`, leads back into a folder above it.
  [[nodiscard]] bool LeadsBack(const std::string& path, const SourceState& target) const {
    if (target.kind != SourceState::Kind::Folder) return false;
    for (std::string above = ParentOf(path); !above.empty(); above = above == "/" ? "" : ParentOf(above)) {
      const auto found = folders.find(above);
      if (found != folders.end() && found->second == std::pair{target.device, target.inode}) return true;
    }
    return false;
  }

  // Registers the folders above a graft, the chosen folder among them, as its road down.
  void AddRoad(const std::string& source) {
    for (std::string above = ParentOf(source); !above.empty(); above = above == "/" ? "" : ParentOf(above)) {
      const SourceState st = LookUpSource(above, true);
      if (st.kind == SourceState::Kind::Folder) folders[above] = {st.device, st.inode};
    }
  }

  // Whether the link at `path` (whose target is `target`, when `reached`) is to be followed.
  [[nodiscard]] bool Follows(const std::string& path, bool reached, const SourceState& target) const {
    return followLinks && reached && !LeadsBack(path, target);
  }
};

// Called by libisofs for each file it is about to add from a folder: 1 adds it, 0 leaves it
// (a link to follow, added afterwards), < 0 ends the listing.
int CheckAddedSource(IsoImage* image, IsoFileSource* source) {
  auto* check = static_cast<SourceCheck*>(iso_image_get_attached_data(image));
  if (check->stop.stop_requested()) return static_cast<int>(ISO_CANCELED);
  if (++check->sinceDrain >= DrainEvery) {
    check->sinceDrain = 0;
    DrainLibisofsMessages(check->problems);
  }
  std::unique_ptr<char, decltype(&std::free)> path(iso_file_source_get_path(source), std::free);
  if (path == nullptr) return static_cast<int>(ISO_FILE_ERROR);
  const SourceState st = LookUpSource(path.get(), false);
  if (st.kind == SourceState::Kind::Missing) return static_cast<int>(ISO_FILE_ERROR);
  if (st.kind == SourceState::Kind::Link && check->followLinks) {
    const SourceState target = LookUpSource(path.get(), true);
    const bool reached = target.kind != SourceState::Kind::Missing;
    if (check->Follows(path.get(), reached, target)) {
      const std::string relative = std::string(path.get()).substr(check->tree.source.size());
      check->links.push_back({path.get(), check->tree.disc + relative});
      return 0;
    }
  }
  check->Add(path.get(), st, false);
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

class TreeBuilder {
 public:
  TreeBuilder(IsoImage* image, SourceCheck& check) : image_(image), check_(check) {}

  // The graft's paths become libisofs's (on Windows UTF-8, whatever the code page).
  void AddGraft(const Graft& systemGraft) {
    const Graft graft{ToLibisofsPath(systemGraft.discPath), ToLibisofsPath(systemGraft.sourcePath),
                      systemGraft.offset, systemGraft.length};
    if (graft.discPath.empty()) throw ImageError(texts::BadDiscPath(systemGraft.discPath));
    if (graft.sourcePath.empty()) throw ImageError(texts::SourceUnreadable(systemGraft.sourcePath, check_.toDisc));
    const std::vector<std::string> parts = SplitDiscPath(graft.discPath);
    IsoDir* parent = ParentFolder(parts, systemGraft.discPath);

    const SourceState st = LookUpSource(graft.sourcePath, false);
    if (st.kind == SourceState::Kind::Missing) throw ImageError(texts::SourceUnreadable(systemGraft.sourcePath, check_.toDisc));
    if (graft.length >= 0) {
      AddPart(parent, parts.back(), graft, st);
      return;
    }
    if (check_.followLinks) check_.AddRoad(graft.sourcePath);
    AddNode(parent, parts.back(), {graft.sourcePath, graft.discPath}, st);
    while (!check_.links.empty() && !check_.stop.stop_requested()) {
      const SourceCheck::Place link = std::move(check_.links.front());
      check_.links.pop_front();
      IsoNode* folder = nullptr;
      const std::string above = "/" + ParentOf(link.disc);
      if (iso_tree_path_to_node(image_, above.c_str(), &folder) != 1 || iso_node_get_type(folder) != LIBISO_DIR)
        throw ImageError(texts::ImageFailed(ShownSourcePath(link.disc), LibisofsText(static_cast<int>(ISO_ERROR))));
      const SourceState linkStat = LookUpSource(link.source, false);
      if (linkStat.kind == SourceState::Kind::Missing) throw ImageError(texts::SourceUnreadable(ShownSourcePath(link.source), check_.toDisc));
      AddNode(reinterpret_cast<IsoDir*>(folder), LeafOf(link.disc), link, linkStat);
    }
  }

  // A file made for the disc, its contents in memory.
  void AddGenerated(const GeneratedFile& file, const std::string& content) {
    if (ToLibisofsPath(file.discPath).empty()) throw ImageError(texts::BadDiscPath(file.discPath));
    // The stream frees the buffer with free().
    auto* buffer = static_cast<unsigned char*>(std::malloc(std::max<size_t>(content.size(), 1)));
    if (buffer == nullptr) throw std::bad_alloc();
    std::copy(content.begin(), content.end(), buffer);
    IsoStream* stream = nullptr;
    const int result = iso_memory_stream_new(buffer, content.size(), &stream);
    if (result < 0) {
      std::free(buffer);
      throw ImageError(texts::ImageFailed(file.discPath, LibisofsText(result)));
    }
    AddStream(file.discPath, stream);
  }

  // A file made for the disc whose contents `stream` gives; the file takes the stream's
  // reference, or it is dropped.
  IsoNode* AddStream(const std::string& shownPath, IsoStream* stream) {
    const std::string discPath = ToLibisofsPath(shownPath);
    if (discPath.empty()) {
      iso_stream_unref(stream);
      throw ImageError(texts::BadDiscPath(shownPath));
    }
    IsoDir* parent = nullptr;
    std::vector<std::string> parts;
    try {
      parts = SplitDiscPath(discPath);
      parent = ParentFolder(parts, shownPath);
    } catch (...) {
      iso_stream_unref(stream);
      throw;
    }
    IsoFile* made = nullptr;
    const int result = iso_image_add_new_file(image_, parent, parts.back().c_str(), stream, &made);
    if (result < 0) {
      iso_stream_unref(stream);
      throw ImageError(texts::ImageFailed(shownPath, LibisofsText(result)));
    }
    // As the files beside it: the disc's root gives owner and mode a reader can use.
    auto* node = reinterpret_cast<IsoNode*>(made);
    iso_node_set_permissions(node, shownPath.ends_with(".sh") ? 0755 : 0644);
    const auto now = static_cast<time_t>(std::time(nullptr));
    iso_node_set_mtime(node, now);
    iso_node_set_atime(node, now);
    iso_node_set_ctime(node, now);
    return node;
  }

 private:
  // The folder that holds the last of `parts`, made where missing; refuses a path already on
  // the disc.
  IsoDir* ParentFolder(const std::vector<std::string>& parts, const std::string& shownPath) {
    IsoDir* parent = iso_image_get_root(image_);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      IsoNode* node = nullptr;
      if (iso_image_dir_get_node(image_, parent, parts[i].c_str(), &node, 0) == 1) {
        if (iso_node_get_type(node) != LIBISO_DIR) throw ImageError(texts::DiscPathTwice(shownPath));
        parent = reinterpret_cast<IsoDir*>(node);
        continue;
      }
      IsoDir* made = nullptr;
      const int result = iso_image_add_new_dir(image_, parent, parts[i].c_str(), &made);
      if (result < 0) throw ImageError(texts::ImageFailed(shownPath, LibisofsText(result)));
      parent = made;
    }
    IsoNode* existing = nullptr;
    if (iso_image_dir_get_node(image_, parent, parts.back().c_str(), &existing, 0) == 1)
      throw ImageError(texts::DiscPathTwice(shownPath));
    return parent;
  }

  // A part of a file, read from the file where it is when the image is written.
  void AddPart(IsoDir* parent, const std::string& name, const Graft& graft, const SourceState& st) {
    const SourceState target = st.kind == SourceState::Kind::Link ? LookUpSource(graft.sourcePath, true) : st;
    if (target.kind != SourceState::Kind::File || target.size < graft.offset + graft.length)
      throw ImageError(texts::SourceChanged(ShownSourcePath(graft.sourcePath), texts::SourceShorter(), check_.toDisc));
    check_.Add(graft.sourcePath, target, st.kind == SourceState::Kind::Link, graft.length);
    if (!check_.unreadable.empty()) throw ImageError(texts::SourceUnreadable(ShownSourcePath(check_.unreadable), check_.toDisc));
    IsoNode* node = nullptr;
    const int result = iso_tree_add_new_cut_out_node(image_, parent, name.c_str(), graft.sourcePath.c_str(),
                                                     static_cast<off_t>(graft.offset),
                                                     static_cast<off_t>(graft.length), &node);
    if (result < 0) {
      DrainLibisofsMessages(check_.problems);
      const std::string& problem = check_.problems.problem;
      throw ImageError(texts::ImageFailed(ShownSourcePath(graft.discPath),
                                          problem.empty() ? LibisofsText(result) : ShownSourcePath(problem)));
    }
  }

  // Adds the source at `place` as `name` in `parent`, and all beneath it; `st` is what the
  // source itself is, a link not followed.
  void AddNode(IsoDir* parent, const std::string& name, const SourceCheck::Place& place,
               const SourceState& st) {
    SourceState target = st;
    bool follow = false;
    if (st.kind == SourceState::Kind::Link && check_.followLinks) {
      target = LookUpSource(place.source, true);
      follow = check_.Follows(place.source, target.kind != SourceState::Kind::Missing, target);
      if (!follow) target = st;
    }
    check_.Add(place.source, target, follow);
    if (!check_.unreadable.empty()) throw ImageError(texts::SourceUnreadable(ShownSourcePath(check_.unreadable), check_.toDisc));

    IsoNode* node = nullptr;
    iso_tree_set_follow_symlinks(image_, follow ? 1 : 0);
    int result = iso_tree_add_new_node(image_, parent, name.c_str(), place.source.c_str(), &node);
    iso_tree_set_follow_symlinks(image_, 0);
    if (result >= 0 && target.kind == SourceState::Kind::Folder && node != nullptr &&
        iso_node_get_type(node) == LIBISO_DIR) {
      check_.tree = place;
      result = iso_tree_add_dir_rec(image_, reinterpret_cast<IsoDir*>(node), place.source.c_str());
    }
    if (!check_.unreadable.empty()) throw ImageError(texts::SourceUnreadable(ShownSourcePath(check_.unreadable), check_.toDisc));
    if (check_.stop.stop_requested()) return;
    if (result < 0) {
      DrainLibisofsMessages(check_.problems);
      if (!check_.problems.unreadFile.empty())
        throw ImageError(texts::SourceUnreadable(ShownSourcePath(check_.problems.unreadFile), check_.toDisc));
      const std::string& problem = check_.problems.problem;
      throw ImageError(texts::ImageFailed(ShownSourcePath(place.disc),
                                          problem.empty() ? LibisofsText(result) : ShownSourcePath(problem)));
    }
  }

  IsoImage* image_;
  SourceCheck& check_;
};

// The disc's root as xorriso makes it: with the mode, owner and times of the folder imaged.
void SetRoot(IsoImage* image, const std::string& rootSource) {
  auto* root = reinterpret_cast<IsoNode*>(iso_image_get_root(image));
  const SourceState st = rootSource.empty() ? SourceState{} : LookUpSource(ToLibisofsPath(rootSource), true);
  if (st.kind == SourceState::Kind::Missing) {
    iso_node_set_permissions(root, 0755);
    return;
  }
  iso_node_set_permissions(root, static_cast<mode_t>(st.permissions));
  iso_node_set_uid(root, st.uid);
  iso_node_set_gid(root, st.gid);
  iso_node_set_mtime(root, static_cast<time_t>(st.modified));
  iso_node_set_atime(root, static_cast<time_t>(st.accessed));
  iso_node_set_ctime(root, static_cast<time_t>(st.changed));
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

}  // namespace

std::optional<std::string> imaging_detail::SourceDigest(const std::string& path, const std::stop_token& stop,
                                                        bool toDisc) {
  struct Stopped {};
  Sha256 hasher;
  std::vector<std::byte> buffer(size_t{1} << 20);
  try {
    ReadFileContents(path, buffer, [&](std::span<const std::byte> piece) {
      if (stop.stop_requested()) throw Stopped{};
      hasher.Update(piece);
    });
  } catch (const Stopped&) {
    return std::nullopt;
  } catch (const FileReadError&) {
    throw ImageError(texts::SourceUnreadable(path, toDisc));
  }
  return HexDigest(hasher.Finish());
}

// Every file of the tree below `dir` with its path from the disc's root.
void ListFiles(IsoDir* dir, const std::string& above, std::vector<std::pair<std::string, IsoFile*>>& files) {
  IsoDirIter* iter = nullptr;
  if (iso_dir_get_children(dir, &iter) < 0) return;
  IsoNode* node = nullptr;
  while (iso_dir_iter_next(iter, &node) == 1) {
    const std::string path = above.empty() ? std::string(iso_node_get_name(node))
                                           : above + "/" + iso_node_get_name(node);
    const IsoNodeType type = iso_node_get_type(node);
    if (type == LIBISO_FILE) files.emplace_back(path, reinterpret_cast<IsoFile*>(node));
    if (type == LIBISO_DIR) ListFiles(reinterpret_cast<IsoDir*>(node), path, files);
  }
  iso_dir_iter_free(iter);
}

// The SHA-256 of what libisofs will write for `file`; none when stopped. The read goes through
// the node's own stream: a part of a file, a file made in memory and a source file alike.
std::optional<std::string> StreamDigest(IsoFile* file, const std::string& discPath, const std::stop_token& stop,
                                        bool toDisc, std::vector<unsigned char>& buffer) {
  IsoStream* stream = iso_file_get_stream(file);
  const auto unreadable = [&] {
    char* source = iso_stream_get_source_path(stream, 0);
    std::string shown = source != nullptr ? ShownSourcePath(source) : discPath;
    std::free(source);
    return ImageError(texts::SourceUnreadable(shown, toDisc));
  };
  if (iso_stream_open(stream) < 0) throw unreadable();
  Sha256 hasher;
  // Only the stream's size is read, as libisofs' writer does: a part's stream does not stop at
  // the part's end by itself.
  for (off_t left = iso_stream_get_size(stream); left > 0;) {
    if (stop.stop_requested()) {
      iso_stream_close(stream);
      return std::nullopt;
    }
    const size_t want = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(buffer.size())));
    const int got = iso_stream_read(stream, buffer.data(), want);
    if (got <= 0) {
      iso_stream_close(stream);
      throw unreadable();
    }
    left -= got;
    hasher.Update(std::as_bytes(std::span(buffer.data(), static_cast<size_t>(got))));
  }
  iso_stream_close(stream);
  return HexDigest(hasher.Finish());
}

// The SHA256SUMS of the tree of `image`: every file on it, in the byte order of the paths.
std::optional<std::string> TreeChecksums(IsoImage* image, const DiscLayout& layout, const std::stop_token& stop,
                                         bool toDisc) {
  std::vector<std::pair<std::string, IsoFile*>> files;
  ListFiles(iso_image_get_root(image), {}, files);
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<unsigned char> buffer(size_t{1} << 20);
  std::string text;
  for (const auto& [path, file] : files) {
    const auto known = layout.knownDigests.find(path);
    std::optional<std::string> digest =
        known != layout.knownDigests.end() ? known->second : StreamDigest(file, path, stop, toDisc, buffer);
    if (!digest) return std::nullopt;
    text += ChecksumLine(*digest, path);
  }
  // The plan kept this much room: more would be a fault of its count, never a disc to make.
  if (layout.checksumRoom >= 0 && static_cast<int64_t>(text.size()) > layout.checksumRoom) {
    throw std::logic_error("SHA256SUMS of " + std::to_string(text.size()) + " bytes, " +
                           std::to_string(layout.checksumRoom) + " planned");
  }
  return text;
}

// SHA256SUMS made while the image is written, so that each file is read once: every file's
// stream is wrapped in one that hashes the bytes libisofs' writer reads for the image, and
// SHA256SUMS is a stream of its own, made when the writer opens it. Its node weighs less than
// any other, and libisofs writes file contents heaviest first, so it comes after every other
// file's data; should it come sooner, a digest is missing and the image fails.
namespace sums_as_written {

// The digest of one file's contents on the disc: one for all the nodes libisofs writes once
// (the same source file reached by two paths).
struct Slot {
  Sha256 hasher;
  int64_t hashed = 0;
  std::optional<std::string> digest;
};

struct Sums {
  std::vector<std::pair<std::string, Slot*>> files;  // in the byte order of the paths
  int64_t size = 0;                                   // fixed by the paths alone
  std::deque<Slot> slots;
  std::mutex mutex;
  std::string fault;  // why the list could not be made; set on libisofs' writer thread
};

// The memory layout of libisofs' struct iso_stream, whose member named `class` keeps it out
// of C++.
struct StreamObject {
  IsoStreamIface* iface;
  int refcount;
  void* data;
};

struct StreamData {
  IsoStream* inner = nullptr;  // a file's own stream; none for SHA256SUMS
  Slot* slot = nullptr;
  Sums* sums = nullptr;
  int64_t size = 0;
  ino_t serial = 0;
  std::string text;  // SHA256SUMS, once made
  size_t at = 0;
};

StreamData& DataOf(IsoStream* stream) {
  return *static_cast<StreamData*>(reinterpret_cast<StreamObject*>(stream)->data);
}

int Open(IsoStream* stream) {
  StreamData& d = DataOf(stream);
  if (d.inner != nullptr) {
    if (d.slot->hashed > 0) (void)d.slot->hasher.Finish();
    d.slot->hashed = 0;
    d.slot->digest.reset();
    return iso_stream_open(d.inner);
  }
  std::lock_guard lock(d.sums->mutex);
  d.text.clear();
  d.at = 0;
  for (const auto& [path, slot] : d.sums->files) {
    if (!slot->digest) {
      d.sums->fault = "SHA256SUMS before the contents of " + path;
      return static_cast<int>(ISO_FILE_READ_ERROR);
    }
    d.text += ChecksumLine(*slot->digest, path);
  }
  if (static_cast<int64_t>(d.text.size()) != d.size) {
    d.sums->fault = "SHA256SUMS of " + std::to_string(d.text.size()) + " bytes, " + std::to_string(d.size) + " planned";
    return static_cast<int>(ISO_FILE_READ_ERROR);
  }
  return ISO_SUCCESS;
}

int Close(IsoStream* stream) {
  StreamData& d = DataOf(stream);
  if (d.inner == nullptr) return ISO_SUCCESS;
  if (d.slot->hashed == d.size) d.slot->digest = HexDigest(d.slot->hasher.Finish());
  return iso_stream_close(d.inner);
}

off_t GetSize(IsoStream* stream) { return static_cast<off_t>(DataOf(stream).size); }

int Read(IsoStream* stream, void* buffer, size_t count) {
  StreamData& d = DataOf(stream);
  if (d.inner == nullptr) {
    const size_t n = std::min(count, d.text.size() - std::min(d.at, d.text.size()));
    std::copy_n(d.text.data() + d.at, n, static_cast<char*>(buffer));
    d.at += n;
    return static_cast<int>(n);
  }
  const int got = iso_stream_read(d.inner, buffer, count);
  // Only the stream's size is the file's: a part's stream reads on past the part's end.
  const int64_t take = std::min<int64_t>(std::max(got, 0), d.size - d.slot->hashed);
  if (take > 0) {
    d.slot->hasher.Update(std::as_bytes(std::span(static_cast<const unsigned char*>(buffer), static_cast<size_t>(take))));
    d.slot->hashed += take;
  }
  return got;
}

int IsRepeatable(IsoStream* stream) {
  const StreamData& d = DataOf(stream);
  return d.inner != nullptr ? iso_stream_is_repeatable(d.inner) : 1;
}

void GetId(IsoStream* stream, unsigned int* fsId, dev_t* devId, ino_t* inoId) {
  const StreamData& d = DataOf(stream);
  if (d.inner != nullptr) {
    iso_stream_get_id(d.inner, fsId, devId, inoId);
    return;
  }
  *fsId = 0;
  *devId = 0;
  *inoId = d.serial;
}

void Free(IsoStream* stream) {
  auto* d = static_cast<StreamData*>(reinterpret_cast<StreamObject*>(stream)->data);
  if (d->inner != nullptr) iso_stream_unref(d->inner);
  delete d;
}

int UpdateSize(IsoStream*) { return ISO_SUCCESS; }

IsoStream* GetInputStream(IsoStream* stream, int) { return DataOf(stream).inner; }

IsoStreamIface* Class();

// libisofs writes the contents of streams that compare equal once, as it would the files'
// own streams; SHA256SUMS after all of them (every file on the disc has this class).
int CompareInodes(IsoStream* s1, IsoStream* s2) {
  const auto* o1 = reinterpret_cast<StreamObject*>(s1);
  const auto* o2 = reinterpret_cast<StreamObject*>(s2);
  if (o1->iface != Class() || o2->iface != Class()) return iso_stream_cmp_ino(s1, s2, 1);
  const StreamData& d1 = DataOf(s1);
  const StreamData& d2 = DataOf(s2);
  if ((d1.inner == nullptr) != (d2.inner == nullptr)) return d1.inner == nullptr ? 1 : -1;
  if (d1.inner == nullptr) return s1 == s2 ? 0 : (s1 < s2 ? -1 : 1);
  return iso_stream_cmp_ino(d1.inner, d2.inner, 0);
}

IsoStreamIface* Class() {
  static IsoStreamIface iface = {3,       {'u', 's', 'e', 'r'}, Open, Close, GetSize,        Read,
                                 IsRepeatable, GetId,          Free, UpdateSize, GetInputStream, CompareInodes,
                                 nullptr};
  return &iface;
}

IsoStream* NewStream(StreamData data) {
  auto* object = static_cast<StreamObject*>(std::malloc(sizeof(StreamObject)));
  if (object == nullptr) throw std::bad_alloc();
  object->iface = Class();
  object->refcount = 1;
  object->data = new StreamData(std::move(data));
  return reinterpret_cast<IsoStream*>(object);
}

// `file`, in its place and with its attributes, reading through `stream`.
void ReplaceStream(IsoImage* image, IsoFile* file, IsoStream* stream, const std::string& shownPath) {
  auto* old = reinterpret_cast<IsoNode*>(file);
  IsoDir* parent = iso_node_get_parent(old);
  const std::string name = iso_node_get_name(old);
  int result = iso_node_take(old);
  if (result < 0) {
    iso_stream_unref(stream);
    throw ImageError(texts::ImageFailed(shownPath, LibisofsText(result)));
  }
  IsoFile* made = nullptr;
  result = iso_image_add_new_file(image, parent, name.c_str(), stream, &made);
  if (result < 0) {
    iso_stream_unref(stream);
    iso_node_unref(old);
    throw ImageError(texts::ImageFailed(shownPath, LibisofsText(result)));
  }
  auto* node = reinterpret_cast<IsoNode*>(made);
  iso_node_set_permissions(node, iso_node_get_permissions(old));
  iso_node_set_uid(node, iso_node_get_uid(old));
  iso_node_set_gid(node, iso_node_get_gid(old));
  iso_node_set_mtime(node, iso_node_get_mtime(old));
  iso_node_set_atime(node, iso_node_get_atime(old));
  iso_node_set_ctime(node, iso_node_get_ctime(old));
  iso_node_set_hidden(node, iso_node_get_hidden(old));
  iso_node_set_sort_weight(node, iso_file_get_sort_weight(file));
  iso_node_unref(old);
}

// Wraps every file of `image` and plans SHA256SUMS; the stream that makes it, to be added.
IsoStream* Prepare(IsoImage* image, const DiscLayout& layout, Sums& sums) {
  std::vector<std::pair<std::string, IsoFile*>> files;
  ListFiles(iso_image_get_root(image), {}, files);
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string anyDigest(64, '0');
  for (const auto& entry : files) sums.size += static_cast<int64_t>(ChecksumLine(anyDigest, entry.first).size());
  // The plan kept this much room: more would be a fault of its count, never a disc to make.
  if (layout.checksumRoom >= 0 && sums.size > layout.checksumRoom) {
    throw std::logic_error("SHA256SUMS of " + std::to_string(sums.size) + " bytes, " +
                           std::to_string(layout.checksumRoom) + " planned");
  }
  const auto before = [](IsoStream* a, IsoStream* b) { return iso_stream_cmp_ino(a, b, 0) < 0; };
  std::map<IsoStream*, Slot*, decltype(before)> slotOf(before);
  for (const auto& [path, file] : files) {
    IsoStream* inner = iso_file_get_stream(file);
    Slot*& slot = slotOf[inner];
    if (slot == nullptr) slot = &sums.slots.emplace_back();
    sums.files.emplace_back(path, slot);
    iso_stream_ref(inner);
    StreamData data;
    data.inner = inner;
    data.slot = slot;
    data.size = static_cast<int64_t>(iso_stream_get_size(inner));
    IsoStream* wrapped = nullptr;
    try {
      wrapped = NewStream(std::move(data));
    } catch (...) {
      iso_stream_unref(inner);
      throw;
    }
    ReplaceStream(image, file, wrapped, path);
  }
  StreamData data;
  data.sums = &sums;
  data.size = sums.size;
  static ino_t serial = 0;  // one image at a time in a process
  data.serial = ++serial;
  return NewStream(std::move(data));
}

}  // namespace sums_as_written

struct DiscImageStream::Impl {
  std::string target;
  std::stop_token stop;
  SourceCheck check;
  // With `sumsAsWritten`, SHA256SUMS is made as the image is written (an image file's, not a
  // burn's, whose catalogue knows most digests): its digests outlive libisofs' writer.
  bool sumsAsWritten = false;
  std::unique_ptr<sums_as_written::Sums> written;
  std::unique_ptr<IsoImage, ImageDeleter> image;
  std::unique_ptr<burn_source, SourceDeleter> source;
  int64_t size = 0;
  int64_t read = 0;
  bool stopped = false;
  bool checksums = false;  // SHA256SUMS made and, but for Checksums(), added to the tree
  std::optional<std::string> sums;

  ~Impl() {
    // Unless every byte was read, freeing must first stop the writer thread.
    if (source != nullptr && read < size) source->cancel(source.get());
  }

  void Build(const DiscLayout& layout) {
    IsoImage* raw = nullptr;
    const int result = iso_image_new(layout.volumeId.c_str(), &raw);
    if (result < 0) throw ImageError(texts::LibisofsFailed(LibisofsText(result)));
    image.reset(raw);
    iso_tree_set_follow_symlinks(raw, 0);
    iso_tree_set_ignore_hidden(raw, 0);
    iso_tree_set_ignore_special(raw, 0);
    iso_image_attach_data(raw, &check, nullptr);
    iso_tree_set_report_callback(raw, CheckAddedSource);
    SetRoot(raw, layout.rootSource);
    TreeBuilder builder(raw, check);
    for (const Graft& graft : layout.grafts) {
      if (stop.stop_requested()) break;
      builder.AddGraft(graft);
    }
    for (const GeneratedFile& file : layout.generated) {
      if (stop.stop_requested()) break;
      if (file.digestOf.empty()) {
        builder.AddGenerated(file, file.content);
        continue;
      }
      const std::optional<std::string> digest = SourceDigest(file.digestOf, stop, check.toDisc);
      if (!digest) break;
      builder.AddGenerated(file, DigestLine(*digest, file.content));
    }
    if (checksums && sumsAsWritten && !stop.stop_requested()) {
      written = std::make_unique<sums_as_written::Sums>();
      IsoNode* node = builder.AddStream(std::string(DiscChecksumsName), sums_as_written::Prepare(raw, layout, *written));
      iso_node_set_sort_weight(node, -1);
    } else if (checksums && !stop.stop_requested()) {
      const std::optional<std::string> text = TreeChecksums(raw, layout, stop, check.toDisc);
      if (text) builder.AddGenerated({std::string(DiscChecksumsName), *text}, *text);
      sums = text;
    }
    iso_tree_set_report_callback(raw, nullptr);
    DrainLibisofsMessages(check.problems);
  }

  void Start(IsoLevel level) {
    auto opts = XorrisoLikeOptions(level);
    burn_source* raw = nullptr;
    const int result = iso_image_create_burn_source(image.get(), opts.get(), &raw);
    if (result < 0) {
      DrainLibisofsMessages(check.problems);
      const std::string& problem = check.problems.problem;
      throw ImageError(texts::ImageFailed(target, problem.empty() ? LibisofsText(result) : ShownSourcePath(problem)));
    }
    source.reset(raw);
    size = source->get_size(source.get());
  }

  // Why the image is not whole, when it is not: a source that changed since it was listed,
  // one libisofs could not read, else what libisofs said. Throws std::logic_error when
  // SHA256SUMS could not be made as planned while it was written.
  std::optional<std::string> Failure() {
    DrainLibisofsMessages(check.problems);
    for (const WatchedFile& file : check.files) {
      const std::string change = ChangeOf(file);
      if (!change.empty()) return texts::SourceChanged(ShownSourcePath(file.path), change, check.toDisc);
    }
    if (written != nullptr) {
      std::lock_guard lock(written->mutex);
      // A fault of this program, never of the sources.
      if (!written->fault.empty()) throw std::logic_error(written->fault);
    }
    if (!check.problems.unreadFile.empty()) return texts::SourceUnreadable(ShownSourcePath(check.problems.unreadFile), check.toDisc);
    if (!check.problems.problem.empty()) return texts::ImageFailed(target, ShownSourcePath(check.problems.problem));
    return std::nullopt;
  }
};

DiscImageStream::DiscImageStream(const DiscLayout& layout, std::string target, std::stop_token stop,
                                 Into into)
    : impl_(std::make_unique<Impl>()) {
  impl_->check.toDisc = into == Into::Disc;
  EnsureLibisofs();
  LibisofsProblems earlier;
  DrainLibisofsMessages(earlier);  // a previous image's leftovers are not this one's
  impl_->target = std::move(target);
  impl_->stop = stop;
  impl_->check.stop = stop;
  impl_->check.followLinks = layout.followLinks;
  impl_->checksums = layout.checksums;
  impl_->sumsAsWritten = into == Into::ImageFile;
  impl_->Build(layout);
  if (stop.stop_requested()) {
    impl_->stopped = true;
    return;
  }
  impl_->Start(layout.level);
}

DiscImageStream::~DiscImageStream() = default;

bool DiscImageStream::Stopped() const { return impl_->stopped; }
int64_t DiscImageStream::Size() const { return impl_->size; }
int64_t DiscImageStream::HoleBytes() const { return impl_->check.holeBytes; }

size_t DiscImageStream::Read(std::span<unsigned char> buffer) {
  Impl& impl = *impl_;
  if (impl.stopped || impl.source == nullptr) return 0;
  const auto want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), impl.size - impl.read));
  if (want == 0) return 0;
  // libisofs wakes a waiting reader for every 2048-byte block it adds, which costs more than
  // the copying: wait for the whole piece instead.
  size_t ring = 0, room = 0;
  while (iso_ring_buffer_get_status(impl.source.get(), &ring, &room) == 1 && ring - room < want) {
    if (impl.stop.stop_requested()) return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const int got = impl.source->read_xt(impl.source.get(), buffer.data(), static_cast<int>(want));
  if (got <= 0) {
    throw ImageError(impl.Failure().value_or(
        texts::ImageFailed(impl.target, LibisofsText(static_cast<int>(ISO_WRITE_ERROR)))));
  }
  impl.read += got;
  return static_cast<size_t>(got);
}

std::optional<std::string> DiscImageStream::Checksums(const DiscLayout& layout, std::stop_token stop) {
  EnsureLibisofs();
  LibisofsProblems earlier;
  DrainLibisofsMessages(earlier);
  Impl impl;
  impl.target = layout.volumeId;
  impl.stop = stop;
  impl.check.stop = stop;
  impl.check.followLinks = layout.followLinks;
  impl.checksums = true;
  impl.Build(layout);
  if (stop.stop_requested()) return std::nullopt;
  return impl.sums;
}

void DiscImageStream::Finish() {
  if (std::optional<std::string> failure = impl_->Failure()) throw ImageError(*failure);
}

}  // namespace discsplit
