#pragma once
// A disc's image as libisofs makes it from files left where they are, read in pieces by
// whoever writes it out: WriteDiscImage into a file, a burner onto a disc. Both end with
// Finish(), so no reader ever takes an image of files that changed while they were read.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "discsplit/imaging/disc_image.h"

namespace discsplit {

class DiscImageStream {
 public:
  // What the stream is read into: its failures say "no image was made" only of an image file.
  enum class Into { ImageFile, Disc };

  // Lists every source of `layout` and starts libisofs' writer. Into an image file, the
  // disc's SHA256SUMS is made from the bytes read for the image (each file read once); onto a
  // disc, from the files before the writer starts, but for `layout.knownDigests`. `target` (the image file, the
  // drive) is named in the messages of a failure that no source explains. Throws ImageError: a
  // graft that cannot be read, a disc path that is no path. When `stop` ended the listing,
  // Stopped() is true and nothing can be read.
  DiscImageStream(const DiscLayout& layout, std::string target, std::stop_token stop = {},
                  Into into = Into::ImageFile);
  ~DiscImageStream();
  DiscImageStream(const DiscImageStream&) = delete;
  DiscImageStream& operator=(const DiscImageStream&) = delete;

  [[nodiscard]] bool Stopped() const;
  // Bytes of the whole image, and about how many of them the sources' holes leave as zeros.
  [[nodiscard]] int64_t Size() const;
  [[nodiscard]] int64_t HoleBytes() const;

  // The next bytes of the image into `buffer`: all of it, or what is left at the end; 0 only
  // when `stop` was asked for while waiting, or at the end. Throws ImageError naming the file
  // when a source could not be read whole.
  [[nodiscard]] size_t Read(std::span<unsigned char> buffer);

  // After the last byte: throws ImageError naming the first source file that changed since it
  // was listed (shorter, longer, replaced by another file, gone, or written to), or that
  // libisofs could not read whole. An image that passes holds every file as it was listed.
  void Finish();

  // The SHA256SUMS the disc of `layout` gets, its tree listed as for the stream but no image
  // written (DiscChecksums). None when `stop` ended it.
  [[nodiscard]] static std::optional<std::string> Checksums(const DiscLayout& layout,
                                                            std::stop_token stop);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace discsplit
