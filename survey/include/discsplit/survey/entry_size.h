#pragma once
// How much room a file or a folder with everything beneath it takes on a disc.

#include <cstdint>
#include <string>
#include <vector>

#include "discsplit/platform/files.h"

namespace discsplit {

inline constexpr int32_t BlockSize = 2048;  // bytes a disc block holds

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

// Sum of the blocks of every file at or below `path`; folders take none. A path that is
// neither a folder nor a file measures 0. A link to a folder is walked like a folder, except one
// that leads back into a folder being walked.
[[nodiscard]] int64_t GetEntrySize(const std::string& path, int32_t blockSize,
                                   SurveyReport* report = nullptr);

// The blocks of `entry`, as `folder` listed it, and of everything beneath it: the same as
// GetEntrySize of its path, without walking that path again. `folder` counts as being walked,
// so a link inside the entry that leads back into `folder` is not followed.
[[nodiscard]] int64_t GetListedEntrySize(const FolderSearch& folder, const DirEntry& entry,
                                         int32_t blockSize, SurveyReport* report = nullptr);

// Size in bytes of the file at `path` (relative to the current directory), or -1 when no file
// of that name can be found.
[[nodiscard]] int64_t GetSingleFileSize(const std::string& path);

}  // namespace discsplit
