#include "discsplit/survey/folder_survey.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "discsplit/platform/files.h"
#include "walk.h"

namespace discsplit {
namespace {

using detail::Clock;

// Polls the stop and reports progress, on the thread that called SurveyFolder.
class CallerControl final : public detail::WalkWatch {
 public:
  CallerControl(const SurveyOptions& options, SurveyProgress& progress)
      : options_(options), progress_(progress), due_(Clock::now() + options.interval) {}

  void SetWalk(const detail::Walk* walk) { walk_ = walk; }

  // Files of the chosen folder itself, measured as it is listed.
  void SawFile(int64_t size) {
    ++files_;
    bytes_ = AddCounts(bytes_, size);
  }
  void EntryDone() { ++entriesDone_; }

  // The figures so far: the listing's own and the walkers'.
  void Gather() {
    progress_.files = files_;
    progress_.bytes = bytes_;
    progress_.entriesDone = entriesDone_;
    progress_.entry.clear();
    if (walk_ != nullptr) walk_->AddProgress(progress_);
  }

  // False once the survey is to stop.
  [[nodiscard]] bool Tick() {
    if (--countdown_ > 0) return true;
    countdown_ = detail::PollEvery;
    return Look();
  }

  [[nodiscard]] std::optional<Clock::time_point> NextLook() const override {
    if (!options_.progress) return std::nullopt;
    return due_;
  }

  bool Look() override {
    if (options_.stop.stop_requested()) return false;
    if (options_.progress && Clock::now() >= due_) {
      Gather();
      options_.progress(progress_);
      due_ = Clock::now() + options_.interval;
    }
    return !options_.stop.stop_requested();
  }

 private:
  const SurveyOptions& options_;
  SurveyProgress& progress_;
  Clock::time_point due_;
  const detail::Walk* walk_ = nullptr;
  int countdown_ = detail::PollEvery;
  int64_t files_ = 0;
  int64_t bytes_ = 0;
  int64_t entriesDone_ = 0;
};

// A top-level entry, in listing order.
struct ListedEntry {
  std::string name;
  bool isDirectory = false;
  int64_t blocks = 0;
  size_t slot = 0;  // a folder: its place in the walk
};

std::vector<Entry> EntriesOf(const std::vector<ListedEntry>& listed) {
  std::vector<Entry> entries;
  entries.reserve(listed.size());
  for (const ListedEntry& entry : listed) {
    entries.push_back(Entry{entry.isDirectory ? EntryKind::Folder : EntryKind::File, entry.name,
                            2 * entry.blocks, NotPlanned});
  }
  return entries;
}

// The chosen folder and, where the links that a disc follows can lead above it, each folder
// above it: a link into any of them leads back into a folder on its own road down.
std::vector<FileId> RoadOf(const FolderSearch& chosen, bool followLinks) {
  std::vector<FileId> road{chosen.Id()};
  if (!followLinks || SearchFollowsLinks) return road;
  std::string above;
  try {
    above = ResolveFolderPath(chosen.Path());
  } catch (const FolderPathError&) {
    return road;  // no name any more: nothing above it to lead into
  }
  while (above.size() > 1) {
    const size_t slash = above.rfind('/');
    above.resize(slash == 0 ? 1 : slash);
    const FolderSearch folder(above);
    if (folder.IsOpen()) road.push_back(folder.Id());
  }
  return road;
}

// Keeps what the walk reads as a FolderTree, the targets of links kept as links read on the way.
class TreeKeeper {
 public:
  TreeKeeper(std::string dir, FolderTree& tree) : dir_(std::move(dir)), tree_(tree) {}

  void Visit(const FolderVisit& visit) {
    const std::string path(visit.relativePath);
    if (visit.readElsewhere) {
      tree_.AddRoad(path, visit.folder);
      return;
    }
    SurveyReport problems;
    std::vector<FolderTree::Item> items = ItemsOf(path, visit.children, problems);
    tree_.AddFolder(path, visit.folder, std::move(items));
    if (problems.Complete()) return;
    const std::lock_guard lock(mutex_);
    problems_.Merge(problems);
  }

  // The chosen folder's own entries, once it is listed.
  void AddTop(FileId id, const std::vector<DirEntry>& listed) {
    SurveyReport problems;
    tree_.AddFolder(std::string(), id, ItemsOf(std::string(), listed, problems));
    const std::lock_guard lock(mutex_);
    problems_.Merge(problems);
  }

  // Links whose targets could not be read.
  [[nodiscard]] SurveyReport TakeProblems() { return std::move(problems_); }

 private:
  std::vector<FolderTree::Item> ItemsOf(const std::string& path, std::span<const DirEntry> listed,
                                        SurveyReport& problems) const {
    const std::string folder = JoinRelativePath(dir_, path);
    std::vector<FolderTree::Item> items;
    items.reserve(listed.size());
    for (const DirEntry& entry : listed) {
      FolderTree::Item& item = items.emplace_back();
      item.name = entry.name;
      item.size = entry.size;
      item.mtime = entry.mtime;
      item.isDirectory = entry.isDirectory;
      item.isLink = entry.isLink;
      item.isSpecial = entry.isSpecial;
      item.followed = entry.followed;
      // A link kept as one has its target; so has one to a folder, which stays a link where it
      // leads back into a folder on its own road.
      if (!entry.isLink || (entry.followed && !entry.isDirectory) || SearchFollowsLinks) continue;
      int error = 0;
      const std::string link = JoinPath(folder, entry.name);
      if (std::optional<std::string> target = LinkTarget(link, error)) {
        item.linkTarget = std::move(*target);
      } else {
        problems.Add(link, error);
      }
    }
    return items;
  }

  std::string dir_;
  FolderTree& tree_;
  std::mutex mutex_;
  SurveyReport problems_;
};

// Lists the chosen folder. Files are measured at once; folders are queued in `walk`. False
// when the survey is to stop.
bool ListTopLevel(FolderSearch& search, const SurveyOptions& options,
                  std::vector<ListedEntry>& entries, std::vector<DirEntry>* kept,
                  SurveyReport& report, CallerControl& control, SurveyProgress& progress,
                  detail::Walk& walk) {
  DirEntry entry;
  while (search.Next(entry)) {
    if (!control.Tick()) return false;
    // A name the system's text cannot hold would make a wrong path in the script: no row, and
    // the user is told, as for anything else left out.
    if (entry.nameError != 0) {
      report.Add(JoinPath(search.Path(), entry.name), entry.nameError);
      continue;
    }
    if (entry.isLink && options.followLinks) search.FollowLink(entry);
    if (kept != nullptr) kept->push_back(entry);
    ++progress.entriesTotal;
    ListedEntry& listed = entries.emplace_back();
    listed.name = entry.name;
    listed.isDirectory = entry.isDirectory;
    if (!entry.isDirectory) {
      control.SawFile(entry.size);
      detail::CountListedFile(search, entry, BlockSize, listed.blocks, &report);
      control.EntryDone();
      continue;
    }
    listed.slot = walk.AddEntry(entry.name, static_cast<int32_t>(entries.size() - 1));
  }
  // A listing cut short is as incomplete as an unreadable entry.
  if (search.Error() != 0) report.Add(search.Path(), search.Error());
  return true;
}

std::optional<SurveyResult> Survey(std::unique_ptr<FolderSearch> search, int threads,
                                   const SurveyOptions& options, SurveyProgress& progress) {
  SurveyResult result;
  CallerControl control(options, progress);
  std::unique_ptr<TreeKeeper> keeper;
  if (options.keepTree) {
    result.tree.emplace(options.followLinks, RoadOf(*search, options.followLinks));
    keeper = std::make_unique<TreeKeeper>(search->Path(), *result.tree);
  }
  const std::function<void(const FolderVisit&)> visit =
      keeper == nullptr ? options.visitFolder : [&](const FolderVisit& folder) {
        keeper->Visit(folder);
        if (options.visitFolder) options.visitFolder(folder);
      };
  detail::WalkRules rules;
  rules.threads = threads;
  rules.followLinks = options.followLinks;
  rules.stop = options.stop;
  rules.visitFolder = &visit;
  detail::Walk walk(std::move(rules));
  std::shared_ptr<FolderSearch> chosen = std::move(search);
  walk.Start(chosen, {});
  std::vector<ListedEntry> entries;
  std::vector<DirEntry> topLevel;
  if (!ListTopLevel(*chosen, options, entries, keeper != nullptr ? &topLevel : nullptr,
                    result.report, control, progress, walk)) {
    return std::nullopt;
  }
  if (keeper != nullptr) keeper->AddTop(chosen->Id(), topLevel);
  control.SetWalk(&walk);
  if (!walk.Run(&control)) return std::nullopt;
  control.Gather();

  for (ListedEntry& entry : entries) {
    if (entry.isDirectory) entry.blocks = walk.Blocks(entry.slot);
  }
  result.entries = EntriesOf(entries);
  result.report.Merge(walk.TakeReport());
  if (keeper != nullptr) result.report.Merge(keeper->TakeProblems());
  return result;
}

}  // namespace

int DefaultSurveyThreads() {
  // With a cold cache the walkers wait on the disk, not on the cores: on 2 cores 8 walkers read
  // a tree in about half the time of 4, and more gained nothing (bench/survey_cold.sh).
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(2 * static_cast<int>(cores), 8, 16);
}

std::optional<SurveyResult> SurveyFolder(const std::string& dir, const SurveyOptions& options) {
  SurveyProgress progress;
  auto search = std::make_unique<FolderSearch>(dir);
  std::optional<SurveyResult> result;
  if (!search->IsOpen()) {
    result.emplace();
    result->report.Add(dir, search->Error());
    if (options.keepTree) result->tree.emplace(options.followLinks, std::vector<FileId>());
  } else {
    result = Survey(std::move(search), detail::ThreadsFor(options.threads), options, progress);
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
