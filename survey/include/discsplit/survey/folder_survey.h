#pragma once
// Surveys a folder on several threads, with progress and a way to stop, and hands the finished
// entries over only when the whole folder has been measured.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/survey/entry.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/folder_tree.h"

namespace discsplit {

// How far a survey has come.
struct SurveyProgress {
  int64_t entriesDone = 0;   // top-level entries measured to the end
  int64_t entriesTotal = 0;  // top-level entries listed so far (all of them once walking starts)
  int64_t files = 0;         // everything but folders seen so far, at any depth
  int64_t bytes = 0;         // their sizes added up (stops at the largest int64_t)
  std::string entry;         // a top-level entry being measured; empty when none is
  bool finished = false;     // the final report: the figures of the whole folder
};

// One folder a walk has read, with everything directly inside it.
struct FolderVisit {
  int32_t entryIndex = 0;              // top-level entry, index in listing order (row before any sort)
  std::string_view relativePath;       // from the chosen folder, '/'-joined, e.g. "Photos/2019"
  std::span<const DirEntry> children;  // everything directly inside, as listed and looked up
  FileId folder;                       // which folder it is
  // Where links are followed, a further road into a folder read once at another path (or into
  // the chosen folder itself): `children` is then empty.
  bool readElsewhere = false;
};

struct SurveyOptions {
  // Threads walking the folders; 0 picks DefaultSurveyThreads(). 1 walks on the calling thread
  // alone. Any number keeps the open folders within the descriptor limit and measures a tree
  // of any depth whole, with the same figures.
  int threads = 0;
  // Look through symbolic links as a burner that follows them would: a link measures what it
  // leads to, a link to a folder is walked, except into a folder on its own road down. A folder
  // reached by several roads counts on each, but is read once: its size is worked out once
  // for every road that cannot lead back into it, so even links that double at every level
  // take time in proportion to the folders and links. Without it (the default) a link is a
  // file of 0 bytes and nothing behind it is read. On Windows the search lists a link to a
  // folder as a folder, and such links are always walked.
  bool followLinks = false;
  // When set, called for every folder the walk reads, each top-level folder included, once,
  // after its listing. Called on the walker threads, several at once when there are several:
  // it must be safe to call concurrently; the visit's views live only for the call. Not called
  // for the chosen folder itself. A throw ends the survey and passes through SurveyFolder.
  // With followLinks a folder reached by several roads is read once, by its first road, and
  // each further road is visited as `readElsewhere`.
  std::function<void(const FolderVisit&)> visitFolder;
  // Keep everything the walk read as the result's `tree`, for the shapes of the entries' disc
  // images and the rows of a catalogue.
  bool keepTree = false;
  // Called on the thread that called SurveyFolder, never twice at once: about every `interval`
  // while the survey runs and once more with the final figures when it is complete (not after
  // it was stopped). It may ask `stop` to stop; a throw ends the survey and passes through.
  std::function<void(const SurveyProgress&)> progress;
  std::chrono::milliseconds interval{50};
  // Stops every walker within a few entries or one system call.
  std::stop_token stop;
};

struct SurveyResult {
  std::vector<Entry> entries;       // in listing order, no disc yet
  SurveyReport report;              // what could not be read
  std::optional<FolderTree> tree;   // with keepTree; empty when the folder could not be read
};

// Walkers for this machine: at least 8 and more than its cores, since a walker mostly waits for
// the disk while the cache is cold.
[[nodiscard]] int DefaultSurveyThreads();

// Lists `dir` and measures each of its entries as ListFolder does, the same figures on any
// number of threads. Empty when `options.stop` stopped it: nothing partial is handed out.
[[nodiscard]] std::optional<SurveyResult> SurveyFolder(const std::string& dir,
                                                       const SurveyOptions& options);

}  // namespace discsplit
