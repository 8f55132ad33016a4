#pragma once
// The one walk beneath a folder, on the calling thread or on several: GetEntrySize,
// GetListedEntrySize and SurveyFolder all measure with it, by the same rules.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/platform/files.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/folder_survey.h"

namespace discsplit::detail {

using Clock = std::chrono::steady_clock;

inline constexpr int PollEvery = 256;  // entries between two looks at the clock and the stop

// Shows progress and says whether to go on, always on the thread that called Run.
class WalkWatch {
 public:
  // When Look is next due; nothing: only a stop ends the wait.
  [[nodiscard]] virtual std::optional<Clock::time_point> NextLook() const = 0;
  // False to stop the walk. May throw: the walk stops and the failure passes through Run.
  virtual bool Look() = 0;

 protected:
  ~WalkWatch() = default;
};

struct WalkRules {
  int threads = 1;  // 1: Run walks on the calling thread
  int32_t blockSize = BlockSize;
  bool followLinks = false;
  std::stop_token stop;
  const std::function<void(const FolderVisit&)>* visitFolder = nullptr;  // null or empty: none
};

// Walks folders beneath one open folder and adds up the blocks of each queued entry.
class Walk {
 public:
  explicit Walk(WalkRules rules);
  ~Walk();
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // The open folder the entries lie in, kept open until the walk ends, and the folders above
  // it that count as being walked. With threads > 1 its listing must have ended.
  void Start(std::shared_ptr<FolderSearch> top, const std::vector<FileId>& above);
  // Queues the subfolder `name` of the top folder as top-level entry `row`; the top folder
  // then counts as being walked. Answers the entry's slot for Blocks.
  size_t AddEntry(const std::string& name, int32_t row);
  // Queues the top folder itself as the one entry.
  size_t AddTop();

  // Walks everything queued; false when it was stopped. `watch` may be null.
  [[nodiscard]] bool Run(WalkWatch* watch);

  [[nodiscard]] int64_t Blocks(size_t slot) const;  // at most MaxBlocks
  // What could not be read, in path order: the same tree reads the same on any threads.
  [[nodiscard]] SurveyReport TakeReport();
  // Adds what the walkers counted to `progress`: files, bytes, entries done, the entry under way.
  void AddProgress(SurveyProgress& progress) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Walkers for `asked` (0: the default), within what the descriptor limit allows.
[[nodiscard]] int ThreadsFor(int asked);

// Counts a file as a listing found it, into `blocks` unless it could not be looked up.
void CountListedFile(const FolderSearch& folder, const DirEntry& entry, int32_t blockSize,
                     int64_t& blocks, SurveyReport* report);

}  // namespace discsplit::detail
