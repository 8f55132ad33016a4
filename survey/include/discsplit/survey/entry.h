#pragma once
// The entries of a plan as data: each entry directly inside the chosen folder as the survey
// measured it, and the disc a plan gave it. Planning, the command line, JSON and the catalogue
// use these; the window's entry table shows them as its text cells (TableOf).

#include <cstdint>
#include <string>

namespace discsplit {

enum class EntryKind : uint8_t { Folder, File };

// No plan has given the entry a disc yet.
inline constexpr int32_t NotPlanned = -1;

struct Entry {
  EntryKind kind = EntryKind::File;
  // As listed; a part of a split folder is named by its path below the chosen folder, '/'
  // between the names ("Photos/2019").
  std::string name;
  // The room it takes on a disc: every file in whole 2048-byte blocks, two KB a block.
  int64_t sizeKB = 0;
  int32_t disc = NotPlanned;  // from 1; 0: it fits on no disc
  bool operator==(const Entry&) const = default;
};

}  // namespace discsplit
