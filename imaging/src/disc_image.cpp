#include "discsplit/imaging/disc_image.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "discsplit/imaging/image_stream.h"
#include "image_texts.h"
#include "system_files.h"

namespace discsplit {
namespace {

using namespace imaging_detail;

constexpr size_t Block = 2048;
// Read from the image stream in pieces this large; progress about every eight of them.
constexpr size_t Chunk = 1 << 20;
constexpr int64_t ProgressEvery = 8 * int64_t{Chunk};

bool AllZero(const unsigned char* block) {
  return block[0] == 0 && std::memcmp(block, block + 1, Block - 1) == 0;
}

// Writes `data` at `offset`, leaving out every whole block of zeros.
void WriteSparse(NewImageFile& file, const unsigned char* data, size_t size, int64_t offset) {
  size_t at = 0;
  while (at < size) {
    while (at < size && size - at >= Block && AllZero(data + at)) at += Block;
    size_t end = at;
    while (end < size && (size - end < Block || !AllZero(data + end))) end += std::min(Block, size - end);
    if (end > at) file.WriteAt(offset + static_cast<int64_t>(at), data + at, end - at);
    at = end;
  }
}

}  // namespace

bool WriteDiscImage(const DiscLayout& layout, const std::string& isoPath,
                    const ImageWriteOptions& options) {
  DiscImageStream stream(layout, isoPath, options.stop);
  if (stream.Stopped() || options.stop.stop_requested()) return false;

  const int64_t planned = stream.Size();
  const std::string folder = FolderOfPath(isoPath);
  if (const std::optional<int64_t> freeBytes = FreeBytes(folder)) {
    const int64_t needed = std::max<int64_t>(planned - stream.HoleBytes(), 0) + (1 << 20);
    if (needed > *freeBytes) throw ImageError(texts::NoRoom(folder, needed, *freeBytes));
  }

  NewImageFile partial(isoPath);
  std::vector<unsigned char> buffer(Chunk);
  int64_t written = 0;
  int64_t reported = 0;
  while (written < planned) {
    if (options.stop.stop_requested()) return false;
    const size_t got = stream.Read(buffer);
    if (got == 0) return false;  // stopped while waiting
    WriteSparse(partial, buffer.data(), got, written);
    written += static_cast<int64_t>(got);
    if (options.progress && (written - reported >= ProgressEvery || written == planned)) {
      reported = written;
      options.progress({written, planned});
    }
  }
  // Blocks of zeros at the end were skipped: the length comes from here.
  partial.SetLength(planned);
  stream.Finish();
  partial.Keep();
  return true;
}

std::optional<std::string> DiscChecksums(const DiscLayout& layout, std::stop_token stop) {
  return DiscImageStream::Checksums(layout, std::move(stop));
}

}  // namespace discsplit
