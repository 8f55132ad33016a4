#pragma once
// The typed input of a disc made from a real tree, and xorriso's size of its image: shared by
// the image tests and the slack benchmark. POSIX only, as xorriso is.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/planning/iso_accounting.h"

namespace discsplit::testing {

namespace fs = std::filesystem;

// `path` and everything beneath it, links kept as links.
inline ImageNode Collect(const fs::path& path) {
  ImageNode node;
  node.name = path.filename().native();
  const fs::file_status status = fs::symlink_status(path);
  if (fs::is_symlink(status)) {
    node.kind = ImageNodeKind::Link;
    node.linkTarget = fs::read_symlink(path).native();
  } else if (fs::is_directory(status)) {
    node.kind = ImageNodeKind::Folder;
    for (const fs::directory_entry& child : fs::directory_iterator(path))
      node.children.push_back(Collect(child.path()));
  } else if (fs::is_regular_file(status)) {
    node.bytes = static_cast<int64_t>(fs::file_size(path));
  } else {
    node.kind = ImageNodeKind::Special;
  }
  return node;
}

// The typed input of a disc: one node for each entry at `root`.
inline std::vector<ImageNode> CollectDisc(const fs::path& root) {
  std::vector<ImageNode> entries;
  for (const fs::directory_entry& child : fs::directory_iterator(root))
    entries.push_back(Collect(child.path()));
  return entries;
}

inline bool HaveXorriso() { return std::system("xorriso -version >/dev/null 2>&1") == 0; }

// What xorriso prints for the image of `dir`, or nothing when it cannot make one.
inline std::optional<SectorCount> XorrisoSectors(const std::string& dir, std::string_view options) {
  const std::string command = "xorriso -as mkisofs -print-size " + std::string(options) + " '" +
                              dir + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
  const size_t digits = out.find_first_of("0123456789");
  if (digits == std::string::npos) return std::nullopt;
  return std::stoll(out.substr(digits));
}

}  // namespace discsplit::testing
