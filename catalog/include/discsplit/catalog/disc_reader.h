#pragma once
// What a burned disc, a folder or an image file holds, read the same way whatever it is, so
// that a check of a disc against its catalogue need not know where the disc came from.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace discsplit {

// One file on a disc. Folders are not listed; a link is listed as a file of 0 bytes.
struct DiscFile {
  std::string path;  // from the disc's root, '/'-joined, no leading '/', bytes as stored
  int64_t size = 0;  // bytes
};

class DiscReader {
 public:
  virtual ~DiscReader() = default;
  // Every file on the disc, in no particular order. Throws std::runtime_error whose message is
  // the text to show when the disc cannot be read.
  [[nodiscard]] virtual std::vector<DiscFile> Files() = 0;
  // Hands the contents of `path` (as Files() named it) to `sink` in pieces, in order. Throws as
  // Files() does, naming the file, when it cannot be read.
  virtual void Read(const std::string& path,
                    const std::function<void(std::span<const std::byte>)>& sink) = 0;
};

}  // namespace discsplit
