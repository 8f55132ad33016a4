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

enum class DiscEntryKind { File, Folder, Link };

// One entry on a disc: a file (a device or a pipe is one of 0 bytes), a folder, or a symbolic
// link kept as a link.
struct DiscFile {
  std::string path;  // from the disc's root, '/'-joined, no leading '/', bytes as stored
  int64_t size = 0;  // bytes; 0 for a folder and a link
  DiscEntryKind kind = DiscEntryKind::File;
  std::string linkTarget;  // a link's, as it holds it
};

class DiscReader {
 public:
  virtual ~DiscReader() = default;
  // Every file, folder and link on the disc, in no particular order. Throws std::runtime_error
  // whose message is the text to show when the disc cannot be read.
  [[nodiscard]] virtual std::vector<DiscFile> Entries() = 0;
  // The same without the folders.
  [[nodiscard]] std::vector<DiscFile> Files() {
    std::vector<DiscFile> files = Entries();
    std::erase_if(files, [](const DiscFile& file) { return file.kind == DiscEntryKind::Folder; });
    return files;
  }
  // Hands the contents of `path` (as Entries() named it) to `sink` in pieces, in order; a link
  // reads as empty. Throws as Entries() does, naming the file, when it cannot be read.
  virtual void Read(const std::string& path,
                    const std::function<void(std::span<const std::byte>)>& sink) = 0;
};

}  // namespace discsplit
