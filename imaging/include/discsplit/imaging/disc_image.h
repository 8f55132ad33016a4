#pragma once
// A disc's ISO 9660 image made in-process with libisofs from files left where they are, with the
// options the image accounting counts (iso_accounting.h):
//
//   xorriso -as mkisofs -R -J -input-charset UTF-8 [-iso-level 3] -o IMAGE
//
// Rock Ridge 1.10 and Joliet, folders deeper than eight levels kept in place, names taken as
// UTF-8 bytes, links kept as links, special files kept in the Rock Ridge tree, and xorriso's 150
// sectors of padding at the end. POSIX only: libisofs is not built for Windows.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/planning/iso_accounting.h"

namespace discsplit {

// One thing put on the disc: a file, a link or a whole folder tree.
struct Graft {
  std::string discPath;    // '/'-joined below the disc's root, e.g. "Photos/2019" or "Album"
  std::string sourcePath;  // absolute path on disk
  // A part of a file: `length` bytes of the source from `offset` (a file too big for a disc,
  // cut into parts); -1 the whole source.
  int64_t offset = 0;
  int64_t length = -1;
};

// A file made for the disc rather than taken from one: a join script, a checksum file.
struct GeneratedFile {
  std::string discPath;
  std::string content;
  // When set, the file is the SHA-256 line (DigestLine) of this source file, named as
  // `content` says, the source read when the image is made.
  std::string digestOf{};
};

struct DiscLayout {
  std::string volumeId;  // e.g. "PHOTOS_0001"
  IsoLevel level = IsoLevel::One;
  std::vector<Graft> grafts;
  // The folder whose mode, owner and times the disc's root takes, as xorriso gives the root
  // those of the folder it images; empty: a root of mode 0755.
  std::string rootSource{};
  // Links are put on the disc as what they lead to: a file's contents, a folder's tree. A link
  // that leads nowhere, or back into a folder on its own road down, stays a link.
  bool followLinks = false;
  std::vector<GeneratedFile> generated{};
  // With `checksums`, the disc also gets "SHA256SUMS" at its root: a line for each file on it
  // (but itself), as `sha256sum -c` reads them. An image file's is made from the bytes read
  // into the image, as the last file written; a burn's from the files before it starts. Its
  // planned size is `checksumRoom` (-1: none planned); a list that would be longer is refused,
  // as the plan kept no more room for it.
  bool checksums = false;
  int64_t checksumRoom = -1;
  // Digests already made (a burn's catalogue of the disc), by path below the disc's root: these
  // files are not read once more for SHA256SUMS.
  std::map<std::string, std::string> knownDigests{};
};

struct ImageProgress {
  int64_t bytesWritten = 0;  // of the image, holes included
  int64_t bytesPlanned = 0;  // the whole image
};

struct ImageWriteOptions {
  // Called on the calling thread about every few MiB and once at the end.
  std::function<void(const ImageProgress&)> progress;
  std::stop_token stop;
};

// A disc image that could not be made; the message is the text to show.
class ImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the image of `layout` to `isoPath`, through a temporary file in the same folder that is
// renamed at the end, so the final name only ever holds a whole image. The folders above each
// graft's discPath are made on the image. Before writing, checks that the target's file system
// has room for the image, less what the sources' holes will leave out.
//
// The image file is sparse: a 2048-byte block of zeros is skipped with a seek, not written, so
// a sparse source file (or any run of zero blocks, the padding included) takes no room in it.
//
// Returns false when `options.stop` stopped it, and true when the image is complete. Throws
// ImageError when it fails: a graft that cannot be read, a source file that changed while it
// was read (DiscImageStream::Finish), a target that cannot be written, too little room.
// Stopped or failed, nothing is left behind. One image at a time in a process: libisofs
// reports its problems through one queue for the whole process.
[[nodiscard]] bool WriteDiscImage(const DiscLayout& layout, const std::string& isoPath,
                                  const ImageWriteOptions& options = {});

// The SHA256SUMS `layout` gets (made as for an image, whatever `layout.checksums` says):
// for a disc whose image xorriso makes from a path list. None when `stop` ended it. Throws
// ImageError as WriteDiscImage does.
[[nodiscard]] std::optional<std::string> DiscChecksums(const DiscLayout& layout,
                                                       std::stop_token stop = {});

}  // namespace discsplit
