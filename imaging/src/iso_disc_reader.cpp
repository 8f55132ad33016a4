#include "discsplit/imaging/iso_disc_reader.h"

#include <libisofs/libisofs.h>

#include <vector>

#include "discsplit/imaging/disc_image.h"
#include "image_texts.h"
#include "libisofs_session.h"

namespace discsplit {

using namespace imaging_detail;

struct IsoDiscReader::Impl {
  std::string isoPath;
  IsoImage* image = nullptr;

  ~Impl() {
    if (image != nullptr) iso_image_unref(image);
  }

  void Collect(IsoDir* dir, const std::string& prefix, std::vector<DiscFile>& out) const {
    IsoDirIter* raw = nullptr;
    if (iso_dir_get_children(dir, &raw) < 0) throw ImageError(texts::NotAnImage(isoPath, prefix));
    std::unique_ptr<IsoDirIter, decltype(&iso_dir_iter_free)> iter(raw, iso_dir_iter_free);
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iter.get(), &node) == 1) {
      DiscFile entry;
      entry.path = prefix + iso_node_get_name(node);
      switch (iso_node_get_type(node)) {
        case LIBISO_DIR:
          entry.kind = DiscEntryKind::Folder;
          out.push_back(entry);
          Collect(reinterpret_cast<IsoDir*>(node), entry.path + "/", out);
          break;
        case LIBISO_FILE:
          entry.size = static_cast<int64_t>(iso_file_get_size(reinterpret_cast<IsoFile*>(node)));
          out.push_back(std::move(entry));
          break;
        case LIBISO_SYMLINK: {
          // Rock Ridge keeps a link as a link; without it there is none to see.
          const char* target = iso_symlink_get_dest(reinterpret_cast<IsoSymlink*>(node));
          entry.kind = DiscEntryKind::Link;
          entry.linkTarget = target != nullptr ? target : "";
          out.push_back(std::move(entry));
          break;
        }
        case LIBISO_SPECIAL:
          out.push_back(std::move(entry));
          break;
        case LIBISO_BOOT:
          break;
      }
    }
  }
};

IsoDiscReader::IsoDiscReader(const std::string& isoPath) : impl_(std::make_unique<Impl>()) {
  EnsureLibisofs();
  (void)TakeLibisofsProblem();
  impl_->isoPath = isoPath;
  const auto fail = [&](int code) {
    const std::string problem = TakeLibisofsProblem();
    throw ImageError(texts::NotAnImage(isoPath, problem.empty() ? LibisofsText(code) : problem));
  };
  int result = iso_image_new("", &impl_->image);
  if (result < 0) fail(result);
  IsoDataSource* source = nullptr;
  result = iso_data_source_new_from_file(isoPath.c_str(), &source);
  if (result < 0) fail(result);
  IsoReadOpts* opts = nullptr;
  result = iso_read_opts_new(&opts, 0);
  if (result < 0) {
    iso_data_source_unref(source);
    fail(result);
  }
  // Rock Ridge names first (libisofs' own preference), then Joliet, then ISO 9660.
  result = iso_image_import(impl_->image, source, opts, nullptr);
  iso_read_opts_free(opts);
  iso_data_source_unref(source);
  if (result < 0) fail(result);
}

IsoDiscReader::~IsoDiscReader() = default;

std::vector<DiscFile> IsoDiscReader::Entries() {
  std::vector<DiscFile> entries;
  impl_->Collect(iso_image_get_root(impl_->image), "", entries);
  return entries;
}

void IsoDiscReader::Read(const std::string& path,
                         const std::function<void(std::span<const std::byte>)>& sink) {
  IsoNode* node = nullptr;
  if (iso_tree_path_to_node(impl_->image, ("/" + path).c_str(), &node) != 1)
    throw ImageError(texts::NotOnImage(path));
  const enum IsoNodeType type = iso_node_get_type(node);
  if (type == LIBISO_SYMLINK || type == LIBISO_SPECIAL) return;
  if (type != LIBISO_FILE) throw ImageError(texts::NotOnImage(path));
  IsoStream* stream = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
  if (iso_stream_open(stream) < 0) throw ImageError(texts::UnreadableOnImage(path));
  struct Closer {
    IsoStream* stream;
    ~Closer() { iso_stream_close(stream); }
  } closer{stream};
  std::vector<std::byte> buffer(1 << 20);
  while (true) {
    const int got = iso_stream_read(stream, buffer.data(), buffer.size());
    if (got < 0) throw ImageError(texts::UnreadableOnImage(path));
    if (got == 0) return;
    sink(std::span<const std::byte>(buffer.data(), static_cast<size_t>(got)));
  }
}

}  // namespace discsplit
