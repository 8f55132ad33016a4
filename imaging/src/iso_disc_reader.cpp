#include "discsplit/imaging/iso_disc_reader.h"

#include <libisofs/libisofs.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <memory>
#include <vector>

#include "discsplit/imaging/disc_image.h"
#include "image_texts.h"
#include "libisofs_session.h"
#include "system_files.h"

namespace discsplit {

using namespace imaging_detail;

namespace {

// The image file as libisofs reads it, in 2048-byte blocks, through the system's file API (on
// Windows its wide one, so that any name opens). The file is read a whole piece ahead: libisofs
// asks block by block, and a system call a block makes reading a file slow (on Wine, several
// times slower than the checksums).
struct BlockSource {
  static constexpr uint32_t Blocks = 512;  // a piece: 1 MiB

  std::string path;
  std::unique_ptr<ImageFileReader> file;
  std::vector<uint8_t> piece;
  uint32_t first = 0;  // the piece's first block
  uint32_t count = 0;  // blocks in it

  static int Open(IsoDataSource* source) {
    auto* self = static_cast<BlockSource*>(source->data);
    if (self->file != nullptr) return static_cast<int>(ISO_FILE_ALREADY_OPENED);
    self->file = std::make_unique<ImageFileReader>(self->path);
    if (!self->file->Error().empty()) {
      self->file.reset();
      return static_cast<int>(ISO_FILE_ERROR);
    }
    self->count = 0;
    return static_cast<int>(ISO_SUCCESS);
  }
  static int Close(IsoDataSource* source) {
    auto* self = static_cast<BlockSource*>(source->data);
    if (self->file == nullptr) return static_cast<int>(ISO_FILE_NOT_OPENED);
    self->file.reset();
    self->count = 0;
    return static_cast<int>(ISO_SUCCESS);
  }
  static int ReadBlock(IsoDataSource* source, uint32_t lba, uint8_t* buffer) {
    auto* self = static_cast<BlockSource*>(source->data);
    if (self->file == nullptr) return static_cast<int>(ISO_FILE_NOT_OPENED);
    if (lba < self->first || lba - self->first >= self->count) {
      self->piece.resize(size_t{Blocks} * 2048);
      self->first = lba;
      self->count = 0;
      if (self->file->ReadAt(int64_t{lba} * 2048, self->piece.data(), self->piece.size())) {
        self->count = Blocks;
      } else if (self->file->ReadAt(int64_t{lba} * 2048, self->piece.data(), 2048)) {
        self->count = 1;  // near the end of the file: block by block
      } else {
        return static_cast<int>(ISO_FILE_READ_ERROR);
      }
    }
    std::memcpy(buffer, self->piece.data() + size_t{lba - self->first} * 2048, 2048);
    return static_cast<int>(ISO_SUCCESS);
  }
  static void Free(IsoDataSource* source) { delete static_cast<BlockSource*>(source->data); }
};

}  // namespace

struct IsoDiscReader::Impl {
  std::string isoPath;
  IsoImage* image = nullptr;
  // A path as listed (names in the system's text) → as on the image, where they differ: on
  // Windows the image's UTF-8 names are listed in the ANSI code page, as a folder's are.
  std::map<std::string, std::string> onImage;

  ~Impl() {
    if (image != nullptr) iso_image_unref(image);
  }

  // `prefix`: the folder's path as listed; `imagePrefix`: as on the image.
  void Collect(IsoDir* dir, const std::string& prefix, const std::string& imagePrefix,
               std::vector<DiscFile>& out) {
    IsoDirIter* raw = nullptr;
    if (iso_dir_get_children(dir, &raw) < 0) throw ImageError(texts::NotAnImage(isoPath, prefix));
    std::unique_ptr<IsoDirIter, decltype(&iso_dir_iter_free)> iter(raw, iso_dir_iter_free);
    IsoNode* node = nullptr;
    while (iso_dir_iter_next(iter.get(), &node) == 1) {
      const std::string imagePath = imagePrefix + iso_node_get_name(node);
      DiscFile entry;
      entry.path = prefix + ToSystemName(iso_node_get_name(node));
      if (entry.path != imagePath) onImage[entry.path] = imagePath;
      switch (iso_node_get_type(node)) {
        case LIBISO_DIR:
          entry.kind = DiscEntryKind::Folder;
          out.push_back(entry);
          Collect(reinterpret_cast<IsoDir*>(node), entry.path + "/", imagePath + "/", out);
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
  {
    // The system's reason is the better message for a file that cannot be opened.
    const ImageFileReader probe(isoPath);
    if (!probe.Error().empty()) throw ImageError(texts::NotAnImage(isoPath, probe.Error()));
  }
  // libisofs frees the record with free() when its last reference goes.
  auto* source = static_cast<IsoDataSource*>(std::calloc(1, sizeof(IsoDataSource)));
  if (source == nullptr) throw std::bad_alloc();
  source->refcount = 1;
  source->open = BlockSource::Open;
  source->close = BlockSource::Close;
  source->read_block = BlockSource::ReadBlock;
  source->free_data = BlockSource::Free;
  source->data = new BlockSource{isoPath, nullptr, {}, 0, 0};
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
  impl_->onImage.clear();
  impl_->Collect(iso_image_get_root(impl_->image), "", "", entries);
  return entries;
}

void IsoDiscReader::Read(const std::string& path,
                         const std::function<void(std::span<const std::byte>)>& sink) {
  IsoNode* node = nullptr;
  const auto differs = impl_->onImage.find(path);
  const std::string& imagePath = differs == impl_->onImage.end() ? path : differs->second;
  if (iso_tree_path_to_node(impl_->image, ("/" + imagePath).c_str(), &node) != 1)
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
