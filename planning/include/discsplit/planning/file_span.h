#pragma once
// A file larger than any disc cut into parts that each fill a disc ("Big.vmdk.part001" …),
// taken from the file where it is, nothing copied. The last part's disc also carries what joins
// the parts again: a script for sh, one for cmd, and the whole file's SHA-256 in the form
// `sha256sum -c` reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace discsplit {

struct FilePart {
  int64_t offset = 0;  // in the whole file, in bytes
  int64_t bytes = 0;
  int32_t disc = 0;  // 0: on no disc
};

struct SpannedFile {
  std::string path;  // the whole file's, below the chosen folder, '/'-joined
  int64_t bytes = 0;
  std::vector<FilePart> parts;  // in the file's order
};

// The path of part `index` (0 first): "VMs/Big.vmdk.part001"; three digits, more for a file of
// over 999 parts.
[[nodiscard]] std::string PartPath(std::string_view filePath, size_t index, size_t count);
[[nodiscard]] std::string PartPath(const SpannedFile& file, size_t index);

// A file the last part's disc carries beside it.
struct JoinFile {
  std::string path;  // below the disc's root: "VMs/Big.vmdk.join.sh"
  std::string content;
};

// The join script for sh, the one for cmd and the checksum file of `file`, whose SHA-256 is
// `sha256Hex` (64 hex digits; any 64 characters give the same sizes, so a plan can count
// them before the file is read).
[[nodiscard]] std::vector<JoinFile> JoinFiles(const SpannedFile& file, std::string_view sha256Hex);
// The checksum file's path among them.
[[nodiscard]] std::string DigestFilePath(std::string_view filePath);
// A line as sha256sum writes it: "HEX  NAME\n".
[[nodiscard]] std::string DigestLine(std::string_view sha256Hex, std::string_view name);

}  // namespace discsplit
