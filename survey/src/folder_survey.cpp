#include "discsplit/survey/folder_survey.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/survey/folder_listing.h"
#include "walk_control.h"

namespace discsplit {
namespace {

using Clock = std::chrono::steady_clock;
using detail::WalkControl;

constexpr int MaxThreads = 64;

// Polls the stop and reports progress, on the thread that called SurveyFolder.
class CallerControl final : public WalkControl {
 public:
  CallerControl(const SurveyOptions& options, SurveyProgress& progress)
      : options_(options), progress_(progress), due_(Clock::now() + options.interval) {}

  // Adds what other threads have counted to this thread's own figures.
  std::function<void(SurveyProgress&)> addOthers;

  void Report() {
    progress_.files = files;
    progress_.bytes = bytes;
    if (addOthers) addOthers(progress_);
    options_.progress(progress_);
    due_ = Clock::now() + options_.interval;
  }
  [[nodiscard]] bool Due() const { return options_.progress && Clock::now() >= due_; }
  [[nodiscard]] Clock::time_point DueAt() const { return due_; }

 private:
  bool Continue() override {
    if (options_.stop.stop_requested()) return false;
    if (Due()) Report();
    return !options_.stop.stop_requested();
  }

  const SurveyOptions& options_;
  SurveyProgress& progress_;
  Clock::time_point due_;
};

// A top-level entry, in listing order.
struct ListedEntry {
  std::string name;
  bool isDirectory = false;
  int64_t blocks = 0;
  size_t walk = 0;  // a folder measured by the threads: its place among them
};

EntryTable MakeTable(const std::vector<ListedEntry>& entries) {
  EntryTable table;
  for (const ListedEntry& entry : entries) {
    table.Append(entry.isDirectory ? FolderKindText() : FileKindText(), entry.name,
                 IntToStr(2 * entry.blocks), NoDiscYet);
  }
  return table;
}

// Lists the chosen folder. Files are measured at once; each folder is handed to `folder`, which
// measures it or leaves it to be walked. False when the survey is to stop.
template <typename OnFolder>
bool ListTopLevel(FolderSearch& search, std::vector<ListedEntry>& entries, SurveyReport& report,
                  CallerControl& control, SurveyProgress& progress, OnFolder folder) {
  DirEntry entry;
  while (search.Next(entry)) {
    if (!control.Tick()) return false;
    // A name the system's text cannot hold would make a wrong path in the script: no row, and
    // the user is told, as for anything else left out.
    if (entry.nameError != 0) {
      report.Add(JoinPath(search.Path(), entry.name), entry.nameError);
      continue;
    }
    ++progress.entriesTotal;
    ListedEntry& listed = entries.emplace_back();
    listed.name = entry.name;
    listed.isDirectory = entry.isDirectory;
    if (!entry.isDirectory) {
      listed.blocks = detail::MeasureListedEntry(search, entry, BlockSize, &report, &control);
      ++progress.entriesDone;
      continue;
    }
    if (!folder(search, entry, listed)) return false;
  }
  // A listing cut short is as incomplete as an unreadable entry.
  if (search.Error() != 0) report.Add(search.Path(), search.Error());
  return true;
}

// One entry after another on the calling thread, each walked as GetListedEntrySize walks it.
std::optional<SurveyResult> SurveyOnThisThread(FolderSearch& search, const SurveyOptions& options,
                                               SurveyProgress& progress) {
  SurveyResult result;
  CallerControl control(options, progress);
  std::vector<ListedEntry> entries;
  const bool listed = ListTopLevel(
      search, entries, result.report, control, progress,
      [&](const FolderSearch& folder, const DirEntry& entry, ListedEntry& listedEntry) {
        progress.entry = entry.name;
        listedEntry.blocks =
            detail::MeasureListedEntry(folder, entry, BlockSize, &result.report, &control);
        if (control.Stopped()) return false;
        ++progress.entriesDone;
        progress.entry.clear();
        return true;
      });
  if (!listed) return std::nullopt;
  result.table = MakeTable(entries);
  progress.files = control.files;
  progress.bytes = control.bytes;
  return result;
}

// --- The walk shared by several threads ---

// A folder on the road down from the chosen folder. Made once the folder is open and not changed
// after; every folder queued beneath it shares it. Only the folders on a folder's own road count
// as being walked when a link is followed: a folder reached by two roads counts twice, so no
// size depends on the order the threads took.
struct Road {
  Road(FileId folderId, std::shared_ptr<Road> up, std::string folderName,
       const std::shared_ptr<FolderSearch>& search)
      : id(folderId), parent(std::move(up)), name(std::move(folderName)), open(search) {}
  ~Road() {
    // A road thousands of folders deep must not end in a nested call for each folder: a road
    // ended inside another's end only hands its parent to the outermost one, which lets go of
    // them one after another.
    thread_local std::vector<std::shared_ptr<Road>>* outermost = nullptr;
    if (outermost != nullptr) {
      outermost->push_back(std::move(parent));
      return;
    }
    std::vector<std::shared_ptr<Road>> ending;
    outermost = &ending;
    ending.push_back(std::move(parent));
    while (!ending.empty()) {
      const std::shared_ptr<Road> up = std::move(ending.back());
      ending.pop_back();
    }
    outermost = nullptr;
  }
  Road(const Road&) = delete;
  Road& operator=(const Road&) = delete;

  FileId id;
  std::shared_ptr<Road> parent;
  std::string name;                  // as its parent listed it
  std::weak_ptr<FolderSearch> open;  // the folder's search, while anything keeps it open
};

bool LeadsBack(const FileId& id, const Road* road) {
  for (; road != nullptr; road = road->parent.get()) {
    if (road->id == id) return true;
  }
  return false;
}

// A top-level folder being walked.
struct WalkedEntry {
  const std::string* name = nullptr;
  size_t index = 0;
  std::atomic<int64_t> blocks{0};
  std::atomic<int64_t> pending{1};  // its folders queued or being read
};

struct PendingFolder {
  std::shared_ptr<Road> parent;
  // The parent's search, kept open for its subfolders; null when too many are open already and
  // the folder is reopened down its road.
  std::shared_ptr<FolderSearch> parentSearch;
  std::shared_ptr<FolderSearch> search;  // opened when it was listed, else null
  std::string name;
  WalkedEntry* entry = nullptr;
};

// What one thread has counted, for progress; written by that thread only.
struct alignas(64) WalkerCounts {
  std::atomic<int64_t> files{0};
  std::atomic<int64_t> bytes{0};
  std::atomic<const WalkedEntry*> entry{nullptr};
};

// How many folders may be kept open for their subfolders. The rest of the process needs
// descriptors too, and each thread holds a few of its own.
int64_t DescriptorBudget(int threads) {
  constexpr int64_t Plenty = 4096;
#ifdef _WIN32
  static_cast<void>(threads);
  return Plenty;
#else
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return Plenty;
  const auto soft = static_cast<int64_t>(std::min<rlim_t>(limit.rlim_cur, 1 << 30));
  return std::clamp<int64_t>(soft / 2 - 3 * int64_t{threads}, 4, Plenty);
#endif
}

int ThreadsFor(int asked) {
  int threads = asked > 0 ? asked : DefaultSurveyThreads();
#ifndef _WIN32
  // Every thread holds up to three descriptors at a time.
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    threads = static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(threads),
                                                std::max<rlim_t>(1, limit.rlim_cur / 16)));
  }
#endif
  return std::clamp(threads, 1, MaxThreads);
}

class ParallelWalk {
 public:
  ParallelWalk(int threads, const SurveyOptions& options)
      : options_(options),
        threads_(threads),
        budget_(DescriptorBudget(threads)),
        counts_(static_cast<size_t>(threads)) {}
  ParallelWalk(const ParallelWalk&) = delete;
  ParallelWalk& operator=(const ParallelWalk&) = delete;

  // The chosen folder, whose listing has ended, and so stays open until the walk ends.
  std::shared_ptr<Road> Start(std::unique_ptr<FolderSearch> chosen) {
    chosen_ = Hold(std::move(chosen));
    return std::make_shared<Road>(chosen_->Id(), nullptr, std::string(), chosen_);
  }

  // Queues a top-level folder before the walk starts.
  void Add(std::shared_ptr<Road> chosenRoad, const std::string& name, WalkedEntry& entry) {
    stack_.push_back(PendingFolder{std::move(chosenRoad), chosen_, nullptr, name, &entry});
  }

  // Walks everything queued; false when it was stopped. Reports progress through `control`.
  bool Run(CallerControl& control, SurveyProgress& progress) {
    control.addOthers = [this](SurveyProgress& shown) { AddCounts(shown); };
    const std::stop_callback onStop(options_.stop, [this] { Stop(); });
    {
      std::vector<std::jthread> walkers;
      // Leaving early (a failure, a throwing progress report) stops the walkers before they are
      // joined.
      struct StopFirst {
        ParallelWalk& walk;
        ~StopFirst() { walk.Stop(); }
      } stopFirst{*this};
      walkers.reserve(static_cast<size_t>(threads_));
      for (int i = 0; i < threads_; ++i) {
        walkers.emplace_back([this, i] { Work(counts_[static_cast<size_t>(i)]); });
      }
      std::unique_lock lock(mutex_);
      while (!finished_ && !stopping_) {
        if (!options_.progress) {
          ended_.wait(lock);
          continue;
        }
        ended_.wait_until(lock, control.DueAt());
        if (finished_ || stopping_ || !control.Due()) continue;
        lock.unlock();
        progress.entriesDone = entriesDone_.load(std::memory_order_relaxed) + doneBefore_;
        control.Report();
        lock.lock();
      }
    }
    if (failure_) std::rethrow_exception(failure_);
    progress.entriesDone = entriesDone_.load() + doneBefore_;
    progress.files = control.files;
    progress.bytes = control.bytes;
    AddCounts(progress);
    progress.entry.clear();
    return finished_;
  }

  void SetDoneBefore(int64_t done) { doneBefore_ = done; }
  SurveyReport& Report() { return report_; }

 private:
  // Counts a search among the open descriptors for as long as it lives.
  std::shared_ptr<FolderSearch> Hold(std::unique_ptr<FolderSearch> search) {
    if (!search->IsOpen()) return std::shared_ptr<FolderSearch>(std::move(search));
    open_.fetch_add(1, std::memory_order_relaxed);
    return std::shared_ptr<FolderSearch>(search.release(), [this](FolderSearch* done) {
      delete done;
      open_.fetch_sub(1, std::memory_order_relaxed);
    });
  }

  void Record(std::string path, int error) {
    const std::lock_guard lock(reportMutex_);
    report_.Add(std::move(path), error);
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    ended_.notify_all();
  }

  void AddCounts(SurveyProgress& progress) const {
    const WalkedEntry* shown = nullptr;
    for (const WalkerCounts& counts : counts_) {
      progress.files += counts.files.load(std::memory_order_relaxed);
      progress.bytes += counts.bytes.load(std::memory_order_relaxed);
      const WalkedEntry* entry = counts.entry.load(std::memory_order_acquire);
      if (entry != nullptr && (shown == nullptr || entry->index < shown->index)) shown = entry;
    }
    progress.entry = shown != nullptr ? *shown->name : std::string();
  }

  void Work(WalkerCounts& counts) {
    try {
      PendingFolder item;
      std::vector<PendingFolder> children;
      DirEntry entry;
      while (Pop(item, counts)) {
        children.clear();
        ReadFolder(item, counts, children, entry);
        item = PendingFolder();
        Finish(children);
      }
    } catch (...) {
      {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      Stop();
    }
  }

  bool Pop(PendingFolder& item, WalkerCounts& counts) {
    counts.entry.store(nullptr, std::memory_order_release);
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !stack_.empty() || busy_ == 0; });
    if (stopping_) return false;
    if (stack_.empty()) {
      // Nothing queued and nobody reading who could queue more: the walk is over.
      finished_ = true;
      lock.unlock();
      wake_.notify_all();
      ended_.notify_all();
      return false;
    }
    item = std::move(stack_.back());
    stack_.pop_back();
    ++busy_;
    counts.entry.store(item.entry, std::memory_order_release);
    return true;
  }

  // Queues the folders a read found and counts the read folder as done.
  void Finish(std::vector<PendingFolder>& children) {
    bool over = false;
    {
      const std::lock_guard lock(mutex_);
      for (PendingFolder& child : children) stack_.push_back(std::move(child));
      --busy_;
      over = stack_.empty() && busy_ == 0;
    }
    if (over) {
      wake_.notify_all();
    } else if (children.size() == 1) {
      wake_.notify_one();
    } else if (!children.empty()) {
      wake_.notify_all();
    }
  }

  // Opens the folder down the road from the nearest folder still open. The chosen folder is open
  // throughout, so there always is one. Null when a folder on the way was replaced meanwhile.
  std::shared_ptr<FolderSearch> Reopen(const Road& road) {
    std::vector<const Road*> down;
    std::shared_ptr<FolderSearch> search;
    for (const Road* step = &road; step != nullptr; step = step->parent.get()) {
      search = step->open.lock();
      if (search != nullptr) break;
      down.push_back(step);
    }
    if (search == nullptr) return nullptr;
    for (auto step = down.rbegin(); step != down.rend(); ++step) {
      auto next = std::make_unique<FolderSearch>(*search, (*step)->name);
      if (next->IsOpen() && next->Id() != (*step)->id) return nullptr;
      search = Hold(std::move(next));
      if (!search->IsOpen()) break;  // what lies below fails the same way
    }
    return search;
  }

  // The queued folder, open, or null when there is nothing to read.
  std::shared_ptr<FolderSearch> Open(PendingFolder& item) {
    std::shared_ptr<FolderSearch> search = std::move(item.search);
    if (search == nullptr) {
      std::unique_ptr<FolderSearch> child;
      {
        std::shared_ptr<FolderSearch> parent = std::move(item.parentSearch);
        if (parent == nullptr) parent = Reopen(*item.parent);
        if (parent == nullptr) return nullptr;
        child = std::make_unique<FolderSearch>(*parent, item.name);
      }  // the parent's descriptor closes here once no other subfolder waits for it
      if (!child->IsOpen()) {
        // One that went away (or became a file) since it was listed is simply not there.
        if (child->Error() != ENOENT && child->Error() != ENOTDIR) {
          Record(child->Path(), child->Error());
        }
        return nullptr;
      }
      search = Hold(std::move(child));
    }
    if (LeadsBack(search->Id(), item.parent.get())) return nullptr;
    return search;
  }

  void ReadFolder(PendingFolder& item, WalkerCounts& counts, std::vector<PendingFolder>& children,
                  DirEntry& entry) {
    WalkedEntry& walked = *item.entry;
    int64_t blocks = 0;
    int64_t files = counts.files.load(std::memory_order_relaxed);
    int64_t bytes = counts.bytes.load(std::memory_order_relaxed);
    bool stopped = options_.stop.stop_requested();
    if (std::shared_ptr<FolderSearch> search = stopped ? nullptr : Open(item)) {
      auto road = std::make_shared<Road>(search->Id(), std::move(item.parent),
                                         std::move(item.name), search);
      int countdown = WalkControl::PollEvery;
      while (search->Next(entry)) {
        if (--countdown == 0) {
          countdown = WalkControl::PollEvery;
          counts.files.store(files, std::memory_order_relaxed);
          counts.bytes.store(bytes, std::memory_order_relaxed);
          if (options_.stop.stop_requested()) {
            stopped = true;
            break;
          }
        }
        if (!entry.isDirectory) {
          ++files;
          bytes += entry.size;
          if (entry.lookupError != 0) {
            Record(JoinPath(search->Path(), entry.name), entry.lookupError);
          } else {
            blocks += BlocksFor(entry.size, BlockSize);
          }
          continue;
        }
        PendingFolder& child = children.emplace_back();
        child.parent = road;
        child.name = entry.name;
        child.entry = &walked;
        // Such a name only opens right after it was listed.
        if (entry.nameError != 0) {
          child.search = Open(child);
          if (child.search == nullptr) children.pop_back();
        }
      }
      if (!stopped && search->Error() != 0) Record(search->Path(), search->Error());
      if (!stopped && open_.load(std::memory_order_relaxed) <= budget_) {
        for (PendingFolder& child : children) {
          if (child.search == nullptr) child.parentSearch = search;
        }
      }
    }
    counts.files.store(files, std::memory_order_relaxed);
    counts.bytes.store(bytes, std::memory_order_relaxed);
    if (stopped) {
      children.clear();
      return;
    }
    walked.blocks.fetch_add(blocks, std::memory_order_relaxed);
    const auto added = static_cast<int64_t>(children.size());
    if (walked.pending.fetch_add(added - 1, std::memory_order_acq_rel) + added - 1 == 0) {
      entriesDone_.fetch_add(1, std::memory_order_relaxed);
    }
  }

  const SurveyOptions& options_;
  const int threads_;
  const int64_t budget_;
  std::vector<WalkerCounts> counts_;
  std::shared_ptr<FolderSearch> chosen_;
  std::atomic<int64_t> open_{0};
  std::atomic<int64_t> entriesDone_{0};
  int64_t doneBefore_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;   // walkers: work queued, the walk over or stopped
  std::condition_variable ended_;  // the caller: the walk over or stopped
  std::vector<PendingFolder> stack_;
  int busy_ = 0;  // walkers reading a folder, who may queue more
  bool finished_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;

  std::mutex reportMutex_;
  SurveyReport report_;
};

std::optional<SurveyResult> SurveyOnThreads(std::unique_ptr<FolderSearch> search, int threads,
                                            const SurveyOptions& options,
                                            SurveyProgress& progress) {
  SurveyResult result;
  CallerControl control(options, progress);
  std::vector<ListedEntry> entries;
  size_t walkedCount = 0;
  const bool listed =
      ListTopLevel(*search, entries, result.report, control, progress,
                   [&](const FolderSearch&, const DirEntry&, ListedEntry& listedEntry) {
                     listedEntry.walk = walkedCount++;
                     return true;
                   });
  if (!listed) return std::nullopt;

  ParallelWalk walk(threads, options);
  const std::shared_ptr<Road> chosenRoad = walk.Start(std::move(search));
  // Made whole before any thread starts: the walkers hold pointers into it.
  std::vector<WalkedEntry> walked(walkedCount);
  for (size_t i = 0; i < walked.size(); ++i) walked[i].index = i;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!entry->isDirectory) continue;
    WalkedEntry& target = walked[entry->walk];
    target.name = &entry->name;
    walk.Add(chosenRoad, entry->name, target);  // the first entry ends on top
  }
  walk.SetDoneBefore(progress.entriesDone);
  if (!walk.Run(control, progress)) return std::nullopt;

  for (ListedEntry& entry : entries) {
    if (entry.isDirectory) entry.blocks = walked[entry.walk].blocks.load();
  }
  result.table = MakeTable(entries);
  // The threads found their problems in no set order; sorted, the same tree reads the same.
  SurveyReport& found = walk.Report();
  std::sort(found.problems.begin(), found.problems.end(),
            [](const SurveyReport::Problem& a, const SurveyReport::Problem& b) {
              return a.path < b.path;
            });
  result.report.Merge(found);
  return result;
}

}  // namespace

int DefaultSurveyThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(2 * static_cast<int>(cores), 2, 16);
}

std::optional<SurveyResult> SurveyFolder(const std::string& dir, const SurveyOptions& options) {
  SurveyProgress progress;
  auto search = std::make_unique<FolderSearch>(dir);
  std::optional<SurveyResult> result;
  if (!search->IsOpen()) {
    result.emplace();
    result->report.Add(dir, search->Error());
  } else {
    const int threads = ThreadsFor(options.threads);
    result = threads == 1 ? SurveyOnThisThread(*search, options, progress)
                          : SurveyOnThreads(std::move(search), threads, options, progress);
  }
  if (!result || options.stop.stop_requested()) return std::nullopt;
  if (options.progress) {
    progress.entry.clear();
    progress.finished = true;
    options.progress(progress);
  }
  if (options.stop.stop_requested()) return std::nullopt;
  return result;
}

}  // namespace discsplit
