#pragma once
// Surveys a folder on several threads, with progress and a way to stop, and hands the finished
// entry table over only when the whole folder has been measured.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/entry_table.h"

namespace discsplit {

// How far a survey has come.
struct SurveyProgress {
  int64_t entriesDone = 0;   // top-level entries measured to the end
  int64_t entriesTotal = 0;  // top-level entries listed so far (all of them once walking starts)
  int64_t files = 0;         // everything but folders seen so far, at any depth
  int64_t bytes = 0;         // their sizes added up
  std::string entry;         // a top-level entry being measured; empty when none is
  bool finished = false;     // the final report: the figures of the whole folder
};

struct SurveyOptions {
  // Threads walking the folders; 0 picks DefaultSurveyThreads(). 1 walks on the calling thread
  // alone, one entry after another in listing order, depth first with every folder on the way
  // down open: a tree deeper than the descriptor limit is reported unreadable below it there.
  // Several threads keep the open folders within the limit and measure such a tree whole.
  int threads = 0;
  // Called on the thread that called SurveyFolder, never twice at once: about every `interval`
  // while the survey runs and once more with the final figures when it is complete (not after
  // it was stopped). It may ask `stop` to stop; a throw ends the survey and passes through.
  std::function<void(const SurveyProgress&)> progress;
  std::chrono::milliseconds interval{50};
  // Stops every walker within a few entries or one system call.
  std::stop_token stop;
};

struct SurveyResult {
  EntryTable table;     // as ListFolder fills it
  SurveyReport report;  // what could not be read
};

// Walkers for this machine: more than its cores, since a walker often waits for the disk.
[[nodiscard]] int DefaultSurveyThreads();

// Lists `dir` and measures each of its entries as ListFolder does, the same figures on any
// number of threads. Empty when `options.stop` stopped it: nothing partial is handed out.
[[nodiscard]] std::optional<SurveyResult> SurveyFolder(const std::string& dir,
                                                       const SurveyOptions& options);

}  // namespace discsplit
