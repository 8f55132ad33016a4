#pragma once
// What the one-thread walk reports as it goes and how it is told to stop.

#include <cstdint>

#include "discsplit/platform/files.h"
#include "discsplit/survey/entry_size.h"

namespace discsplit::detail {

// Counts the files a walk has seen and, every few entries, asks whether to go on.
class WalkControl {
 public:
  static constexpr int PollEvery = 256;  // entries between two looks at the clock and the stop

  WalkControl() = default;
  WalkControl(const WalkControl&) = delete;
  WalkControl& operator=(const WalkControl&) = delete;

  void SawFile(int64_t size) {
    ++files;
    bytes += size;
  }
  // False once the walk is to stop.
  [[nodiscard]] bool Tick() {
    if (--countdown_ > 0) return true;
    countdown_ = PollEvery;
    return Poll();
  }
  [[nodiscard]] bool Stopped() const { return stopped_; }

  int64_t files = 0;
  int64_t bytes = 0;

 protected:
  ~WalkControl() = default;
  // Reports progress when it is due; false to stop the walk.
  virtual bool Continue() = 0;

 private:
  bool Poll() {
    if (!stopped_ && !Continue()) stopped_ = true;
    return !stopped_;
  }
  int countdown_ = PollEvery;
  bool stopped_ = false;
};

// GetListedEntrySize, counting into `control` (when not null) and giving up, with a partial
// count, once it says stop.
[[nodiscard]] int64_t MeasureListedEntry(const FolderSearch& folder, const DirEntry& entry,
                                         int32_t blockSize, SurveyReport* report,
                                         WalkControl* control);

}  // namespace discsplit::detail
