#pragma once
// How much room a file or a folder with everything beneath it takes on a disc.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "discsplit/platform/files.h"

namespace discsplit {

inline constexpr int32_t BlockSize = 2048;  // bytes a disc block holds

// Where a block count stops growing: twice it, the KB, still fits in 64 bits. A tree that adds
// up to this is too big for any disc anyway, and a sum that wrapped round would look small.
inline constexpr int64_t MaxBlocks = std::numeric_limits<int64_t>::max() / 2;

// `a` + `b` for counts that are never negative, stopping at `limit` instead of overflowing.
[[nodiscard]] constexpr int64_t AddCounts(int64_t a, int64_t b,
                                          int64_t limit = std::numeric_limits<int64_t>::max()) {
  return a > limit - b ? limit : a + b;
}

// What a survey could not read. Such parts measure 0, so the sizes are a lower bound and the
// user has to be told.
struct SurveyReport {
  struct Problem {
    std::string path;
    int error = 0;  // the system's error code
  };
  static constexpr size_t MaxKept = 50;  // the first few, to name them; `unreadable` counts all

  int64_t unreadable = 0;
  std::vector<Problem> problems;

  void Add(std::string path, int error);
  // Adds what `other` found, keeping the first few named as Add does.
  void Merge(const SurveyReport& other);
  [[nodiscard]] bool Complete() const { return unreadable == 0; }
};

// Whole blocks of `blockSize` bytes a file of `bytes` bytes takes: 0 for 0, and 0 for -1 (no file).
[[nodiscard]] int64_t BlocksFor(int64_t bytes, int32_t blockSize);

// Sum of the blocks of every file at or below `path`, at most MaxBlocks; folders take none. A
// path that is neither a folder nor a file measures 0. A link the folder search lists as a link
// measures 0 and is not walked, unless `followLinks`: then it measures what it leads to, and a
// link to a folder is walked like a folder, except one that leads back into a folder on its own
// road down. (On Windows the search lists a link to a folder as a folder, so it is walked.)
[[nodiscard]] int64_t GetEntrySize(const std::string& path, int32_t blockSize,
                                   SurveyReport* report = nullptr, bool followLinks = false);

// The blocks of `entry`, as `folder` listed it, and of everything beneath it: the same as
// GetEntrySize of its path, without walking that path again. `folder` counts as being walked,
// so a link inside the entry that leads back into `folder` is not followed.
[[nodiscard]] int64_t GetListedEntrySize(const FolderSearch& folder, const DirEntry& entry,
                                         int32_t blockSize, SurveyReport* report = nullptr,
                                         bool followLinks = false);

// Size in bytes of the file at `path` (relative to the current directory), or -1 when no file
// of that name can be found.
[[nodiscard]] int64_t GetSingleFileSize(const std::string& path);

}  // namespace discsplit
