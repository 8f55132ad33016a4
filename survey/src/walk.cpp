#include "walk.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace discsplit::detail {
namespace {

constexpr int MaxThreads = 64;
constexpr uint32_t NoNode = std::numeric_limits<uint32_t>::max();
// Folders entered while working out the sizes inside one tangle of links that lead round in
// circles, where every road may count differently. Far more than any real tree needs; a
// tangle that needs more is reported and counted short rather than taking exponential time.
constexpr int64_t TangleSteps = int64_t{1} << 22;

// A folder on the road down from the top folder. Made once the folder is open and not changed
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
      std::shared_ptr<Road> last = std::move(ending.back());
      ending.pop_back();
      last.reset();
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

// Where links are followed, a folder is read once however many roads lead to it; what each
// road adds up is worked out after the walk.
struct FolderNode {
  std::string path;
  bool above = false;  // counts as being walked on every road: never entered
  int64_t blocks = 0;  // of the files directly inside
  std::vector<uint32_t> children;  // once for each road in, links included
};

// A queued entry: a folder whose blocks are wanted.
struct WalkedEntry {
  std::string name;
  int32_t row = 0;
  std::atomic<int64_t> blocks{0};
  std::atomic<int64_t> pending{1};  // its folders queued or being read
  uint32_t node = NoNode;           // where links are followed: the folder it is
};

struct PendingFolder {
  std::shared_ptr<Road> parent;
  // The parent's search, kept open for its subfolders; null when too many are open already and
  // the folder is reopened down its road.
  std::shared_ptr<FolderSearch> parentSearch;
  std::shared_ptr<FolderSearch> search;  // opened when it was listed, else null
  std::string name;
  WalkedEntry* entry = nullptr;
  uint32_t parentNode = NoNode;  // where links are followed: the folder that listed it
  // Opened when it was listed and already counted in: `search`, and where links are followed
  // the folder it is, to be read as it is.
  bool opened = false;
  FolderNode* node = nullptr;
  uint32_t nodeIndex = NoNode;
};

// What one thread has counted, for progress; written by that thread only.
struct alignas(64) WalkerCounts {
  std::atomic<int64_t> files{0};
  std::atomic<int64_t> bytes{0};
  std::atomic<const WalkedEntry*> entry{nullptr};
};

struct FileIdHash {
  size_t operator()(const FileId& id) const noexcept {
    return std::hash<uint64_t>()(id.inode * 0x9E3779B97F4A7C15u ^ id.device);
  }
};

void AddBlocks(std::atomic<int64_t>& total, int64_t blocks) {
  int64_t seen = total.load(std::memory_order_relaxed);
  while (!total.compare_exchange_weak(seen, AddCounts(seen, blocks, MaxBlocks),
                                      std::memory_order_relaxed)) {
  }
}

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

}  // namespace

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

void CountListedFile(const FolderSearch& folder, const DirEntry& entry, int32_t blockSize,
                     int64_t& blocks, SurveyReport* report) {
  if (entry.lookupError != 0) {
    if (report != nullptr) report->Add(JoinPath(folder.Path(), entry.name), entry.lookupError);
    return;
  }
  blocks = AddCounts(blocks, BlocksFor(entry.size, blockSize), MaxBlocks);
}

class Walk::Impl {
 public:
  explicit Impl(WalkRules rules)
      : rules_(std::move(rules)),
        threads_(std::clamp(rules_.threads, 1, MaxThreads)),
        budget_(DescriptorBudget(threads_)),
        // Where the search follows links by itself, they are followed anyway.
        linksFollowed_(rules_.followLinks || SearchFollowsLinks),
        visit_(rules_.visitFolder != nullptr && *rules_.visitFolder ? rules_.visitFolder
                                                                      : nullptr),
        counts_(static_cast<size_t>(threads_)) {}

  void Start(std::shared_ptr<FolderSearch> top, const std::vector<FileId>& above) {
    top_ = std::move(top);
    for (const FileId& id : above) {
      aboveRoad_ = std::make_shared<Road>(id, std::move(aboveRoad_), std::string(), nullptr);
      if (linksFollowed_) AboveNode(id);
    }
    topRoad_ = std::make_shared<Road>(top_->Id(), aboveRoad_, std::string(), top_);
  }

  size_t AddEntry(const std::string& name, int32_t row) {
    if (linksFollowed_ && !topCounted_) AboveNode(top_->Id());
    topCounted_ = true;
    WalkedEntry& entry = NewEntry(name, row);
    stack_.push_back(PendingFolder{topRoad_, top_, nullptr, name, &entry, NoNode});
    return entries_.size() - 1;
  }

  size_t AddTop() {
    WalkedEntry& entry = NewEntry(top_->Path(), 0);
    stack_.push_back(PendingFolder{aboveRoad_, nullptr, top_, std::string(), &entry, NoNode});
    return entries_.size() - 1;
  }

  bool Run(WalkWatch* watch) {
    // The first entry queued is read first.
    std::reverse(stack_.begin(), stack_.end());
    const std::stop_callback onStop(rules_.stop, [this] { Stop(); });
    if (threads_ == 1) {
      inlineWatch_ = watch;
      Work(counts_.front());
    } else {
      std::vector<std::jthread> walkers;
      // Leaving early (a failure, a throwing look) stops the walkers before they are joined.
      struct StopFirst {
        Impl& walk;
        ~StopFirst() { walk.Stop(); }
      } stopFirst{*this};
      walkers.reserve(static_cast<size_t>(threads_));
      for (int i = 0; i < threads_; ++i) {
        walkers.emplace_back([this, i] { Work(counts_[static_cast<size_t>(i)]); });
      }
      std::unique_lock lock(mutex_);
      while (!finished_ && !stopping_) {
        const std::optional<Clock::time_point> due = watch != nullptr ? watch->NextLook()
                                                                      : std::nullopt;
        if (!due) {
          ended_.wait(lock);
          continue;
        }
        if (ended_.wait_until(lock, *due) != std::cv_status::timeout) continue;
        if (finished_ || stopping_) break;
        lock.unlock();
        const bool goOn = watch->Look();
        lock.lock();
        if (!goOn) {
          lock.unlock();
          Stop();
          lock.lock();
        }
      }
    }
    if (failure_) std::rethrow_exception(failure_);
    if (!finished_) return false;
    if (linksFollowed_) AddUpRoads();
    return true;
  }

  int64_t Blocks(size_t slot) const { return entries_.at(slot).blocks.load(); }

  SurveyReport TakeReport() {
    std::sort(report_.problems.begin(), report_.problems.end(),
              [](const SurveyReport::Problem& a, const SurveyReport::Problem& b) {
                return a.path < b.path;
              });
    return std::move(report_);
  }

  void AddProgress(SurveyProgress& progress) const {
    const WalkedEntry* shown = nullptr;
    for (const WalkerCounts& counts : counts_) {
      progress.files += counts.files.load(std::memory_order_relaxed);
      progress.bytes = AddCounts(progress.bytes, counts.bytes.load(std::memory_order_relaxed));
      const WalkedEntry* entry = counts.entry.load(std::memory_order_acquire);
      if (entry != nullptr && (shown == nullptr || entry->row < shown->row)) shown = entry;
    }
    progress.entriesDone += entriesDone_.load(std::memory_order_relaxed);
    progress.entry = shown != nullptr ? shown->name : std::string();
  }

 private:
  WalkedEntry& NewEntry(const std::string& name, int32_t row) {
    WalkedEntry& entry = entries_.emplace_back();
    entry.name = name;
    entry.row = row;
    return entry;
  }

  uint32_t AboveNode(const FileId& id) {
    const auto [place, added] = nodeOf_.try_emplace(id, static_cast<uint32_t>(nodes_.size()));
    if (added) nodes_.emplace_back().above = true;
    return place->second;
  }

  // Counts a search among the open descriptors for as long as it lives. It closes as soon as
  // the last owner lets go, however long a road remembers it.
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

  void Work(WalkerCounts& counts) {
    try {
      PendingFolder item;
      std::vector<PendingFolder> children;
      std::vector<DirEntry> listed;
      DirEntry entry;
      int countdown = PollEvery;
      while (Pop(item, counts)) {
        children.clear();
        ReadFolder(item, counts, children, listed, entry, countdown);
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
    if (threads_ == 1) return;
    if (over) {
      wake_.notify_all();
    } else if (children.size() == 1) {
      wake_.notify_one();
    } else if (!children.empty()) {
      wake_.notify_all();
    }
  }

  // Opens the folder down the road from the nearest folder still open. The top folder is open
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

  struct Opened {
    std::shared_ptr<FolderSearch> search;
    FolderNode* node = nullptr;  // where links are followed
    uint32_t index = NoNode;
  };

  // The queued folder, open, or nothing when there is nothing to read.
  Opened Open(PendingFolder& item) {
    std::shared_ptr<FolderSearch> search = std::move(item.search);
    if (item.opened) return {std::move(search), item.node, item.nodeIndex};
    if (search == nullptr) {
      std::unique_ptr<FolderSearch> child;
      {
        std::shared_ptr<FolderSearch> parent = std::move(item.parentSearch);
        if (parent == nullptr) parent = Reopen(*item.parent);
        if (parent == nullptr) return {};
        child = std::make_unique<FolderSearch>(*parent, item.name);
      }  // the parent's descriptor closes here once no other subfolder waits for it
      if (!child->IsOpen()) {
        // One that went away (or became a file) since it was listed is simply not there.
        const FailureKind kind = child->Failure();
        if (kind != FailureKind::Gone && kind != FailureKind::NotAFolder) {
          Record(child->Path(), child->Error());
        }
        return {};
      }
      search = Hold(std::move(child));
    }
    if (!linksFollowed_) {
      if (LeadsBack(search->Id(), item.parent.get())) return {};
      return {std::move(search), nullptr};
    }
    // Read once, whatever the road: the roads are added up after the walk.
    {
      const std::lock_guard lock(graphMutex_);
      const auto [place, added] =
          nodeOf_.try_emplace(search->Id(), static_cast<uint32_t>(nodes_.size()));
      if (item.parentNode != NoNode) {
        nodes_[item.parentNode].children.push_back(place->second);
      } else {
        item.entry->node = place->second;
      }
      if (added) {
        FolderNode& node = nodes_.emplace_back();
        node.path = search->Path();
        return {std::move(search), &node, place->second};
      }
    }
    if (visit_ != nullptr && item.parent != nullptr) {
      std::string path = RelativePath(*item.parent);
      if (!path.empty()) path += '/';
      path += item.name;
      (*visit_)(FolderVisit{item.entry->row, path, {}, search->Id(), true});
    }
    return {};
  }

  // The folder's path from the top folder, '/'-joined.
  std::string RelativePath(const Road& road) const {
    std::vector<const std::string*> names;
    for (const Road* step = &road; step != nullptr && step != topRoad_.get();
         step = step->parent.get()) {
      if (!step->name.empty()) names.push_back(&step->name);
    }
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      if (!path.empty()) path += '/';
      path += **name;
    }
    return path;
  }

  bool Poll(WalkerCounts& counts, int64_t files, int64_t bytes) {
    counts.files.store(files, std::memory_order_relaxed);
    counts.bytes.store(bytes, std::memory_order_relaxed);
    if (rules_.stop.stop_requested()) return false;
    if (inlineWatch_ == nullptr) return true;
    const std::optional<Clock::time_point> due = inlineWatch_->NextLook();
    if (due && Clock::now() >= *due && !inlineWatch_->Look()) return false;
    return !rules_.stop.stop_requested();
  }

  void ReadFolder(PendingFolder& item, WalkerCounts& counts, std::vector<PendingFolder>& children,
                  std::vector<DirEntry>& listed, DirEntry& entry, int& countdown) {
    WalkedEntry& walked = *item.entry;
    int64_t blocks = 0;
    int64_t files = counts.files.load(std::memory_order_relaxed);
    int64_t bytes = counts.bytes.load(std::memory_order_relaxed);
    // A folder counts as an entry too: a tree of empty folders still shows its progress.
    bool stopped = false;
    if (--countdown <= 0) {
      countdown = PollEvery;
      stopped = !Poll(counts, files, bytes);
    }
    stopped = stopped || rules_.stop.stop_requested();
    Opened opened;
    if (!stopped) opened = Open(item);
    if (std::shared_ptr<FolderSearch> search = std::move(opened.search)) {
      auto road = std::make_shared<Road>(search->Id(), std::move(item.parent),
                                         std::move(item.name), search);
      listed.clear();
      while (search->Next(entry)) {
        if (--countdown <= 0) {
          countdown = PollEvery;
          if (!Poll(counts, files, bytes)) {
            stopped = true;
            break;
          }
        }
        if (entry.isLink && rules_.followLinks) search->FollowLink(entry);
        if (visit_ != nullptr) listed.push_back(entry);
        if (!entry.isDirectory) {
          ++files;
          bytes = AddCounts(bytes, entry.size);
          if (entry.lookupError != 0) {
            Record(JoinPath(search->Path(), entry.name), entry.lookupError);
          } else {
            blocks = AddCounts(blocks, BlocksFor(entry.size, rules_.blockSize), MaxBlocks);
          }
          continue;
        }
        PendingFolder& child = children.emplace_back();
        child.parent = road;
        child.name = entry.name;
        child.entry = &walked;
        child.parentNode = opened.index;
        // Such a name only opens right after it was listed.
        if (entry.nameError != 0) {
          Opened now = Open(child);
          if (now.search == nullptr) {
            children.pop_back();
          } else {
            child.search = std::move(now.search);
            child.opened = true;
            child.node = now.node;
            child.nodeIndex = now.index;
          }
        }
      }
      if (!stopped && search->Error() != 0) Record(search->Path(), search->Error());
      if (!stopped && open_.load(std::memory_order_relaxed) <= budget_) {
        for (PendingFolder& child : children) {
          if (child.search == nullptr) child.parentSearch = search;
        }
      }
      if (!stopped && visit_ != nullptr) {
        const std::string path = RelativePath(*road);
        (*visit_)(FolderVisit{walked.row, path, listed, search->Id(), false});
      }
    }
    counts.files.store(files, std::memory_order_relaxed);
    counts.bytes.store(bytes, std::memory_order_relaxed);
    if (stopped) {
      children.clear();
      return;
    }
    if (opened.node != nullptr) {
      opened.node->blocks = blocks;  // only this walker writes it; read after the walk
    } else {
      AddBlocks(walked.blocks, blocks);
    }
    const auto added = static_cast<int64_t>(children.size());
    if (walked.pending.fetch_add(added - 1, std::memory_order_acq_rel) + added - 1 == 0) {
      entriesDone_.fetch_add(1, std::memory_order_relaxed);
    }
  }

  // --- Adding up the roads where links are followed ---
  //
  // A folder's size on a road depends only on which folders of its own strongly connected part
  // of the graph (the folders it can reach that can reach it back) lie on that road: no other
  // folder on the road can be reached from it. A road entering a part from outside holds none
  // of them, so that size is worked out once per folder and used for every road in. Only inside
  // a part, where links lead round in circles, are the roads walked one by one.

  void AddUpRoads() {
    const auto count = static_cast<uint32_t>(nodes_.size());
    sizes_.assign(count, 0);
    partOf_.assign(count, NoNode);
    onRoad_.assign(count, 0);
    std::vector<uint32_t> order(count, NoNode);
    std::vector<uint32_t> low(count, 0);
    std::vector<uint32_t> waiting;
    std::vector<char> isWaiting(count, 0);
    struct Frame {
      uint32_t node;
      size_t next;
    };
    std::vector<Frame> frames;
    uint32_t visited = 0;
    uint32_t parts = 0;
    std::vector<uint32_t> members;
    for (uint32_t start = 0; start < count; ++start) {
      if (nodes_[start].above || order[start] != NoNode) continue;
      order[start] = low[start] = visited++;
      waiting.push_back(start);
      isWaiting[start] = 1;
      frames.push_back(Frame{start, 0});
      while (!frames.empty()) {
        const uint32_t at = frames.back().node;
        const std::vector<uint32_t>& children = nodes_[at].children;
        if (frames.back().next < children.size()) {
          const uint32_t child = children[frames.back().next++];
          if (nodes_[child].above) continue;
          if (order[child] == NoNode) {
            order[child] = low[child] = visited++;
            waiting.push_back(child);
            isWaiting[child] = 1;
            frames.push_back(Frame{child, 0});
          } else if (isWaiting[child] != 0) {
            low[at] = std::min(low[at], order[child]);
          }
          continue;
        }
        frames.pop_back();
        if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[at]);
        if (low[at] != order[at]) continue;
        // `at` heads a part; every part it reaches was finished before it.
        members.clear();
        uint32_t member = NoNode;
        do {
          member = waiting.back();
          waiting.pop_back();
          isWaiting[member] = 0;
          partOf_[member] = parts;
          members.push_back(member);
        } while (member != at);
        AddUpPart(members, parts);
        ++parts;
      }
    }
    for (WalkedEntry& entry : entries_) {
      const uint32_t node = entry.node;
      entry.blocks.store(node == NoNode || nodes_[node].above ? 0 : sizes_[node]);
    }
  }

  void AddUpPart(const std::vector<uint32_t>& members, uint32_t part) {
    if (members.size() == 1) {
      const uint32_t at = members.front();
      int64_t size = nodes_[at].blocks;
      for (const uint32_t child : nodes_[at].children) {
        // A link to itself leads back into a folder being walked.
        if (child != at && !nodes_[child].above) size = AddCounts(size, sizes_[child], MaxBlocks);
      }
      sizes_[at] = size;
      return;
    }
    for (const uint32_t start : members) sizes_[start] = AddUpTangle(start, part);
  }

  // The size of `start` entered from outside its part: every road through the part, one by one.
  int64_t AddUpTangle(uint32_t start, uint32_t part) {
    struct Frame {
      uint32_t node;
      size_t next;
    };
    std::vector<Frame> frames{Frame{start, 0}};
    onRoad_[start] = 1;
    int64_t size = nodes_[start].blocks;
    while (!frames.empty()) {
      Frame& frame = frames.back();
      const std::vector<uint32_t>& children = nodes_[frame.node].children;
      if (frame.next == children.size()) {
        onRoad_[frame.node] = 0;
        frames.pop_back();
        continue;
      }
      const uint32_t child = children[frame.next++];
      if (nodes_[child].above || onRoad_[child] != 0) continue;
      if (partOf_[child] != part) {
        size = AddCounts(size, sizes_[child], MaxBlocks);
        continue;
      }
      if (++tangleSteps_ > TangleSteps) {
        // Too many roads to count: what is left of this one is reported, not guessed.
        Record(nodes_[child].path, TooManyLinksError());
        for (const Frame& left : frames) onRoad_[left.node] = 0;
        break;
      }
      onRoad_[child] = 1;
      size = AddCounts(size, nodes_[child].blocks, MaxBlocks);
      frames.push_back(Frame{child, 0});
    }
    return size;
  }

  const WalkRules rules_;
  const int threads_;
  const int64_t budget_;
  const bool linksFollowed_;
  const std::function<void(const FolderVisit&)>* const visit_;
  WalkWatch* inlineWatch_ = nullptr;
  std::vector<WalkerCounts> counts_;
  std::shared_ptr<FolderSearch> top_;
  std::shared_ptr<Road> aboveRoad_;
  std::shared_ptr<Road> topRoad_;
  bool topCounted_ = false;
  std::deque<WalkedEntry> entries_;  // never moves: the walkers hold pointers into it
  std::atomic<int64_t> open_{0};
  std::atomic<int64_t> entriesDone_{0};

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

  std::mutex graphMutex_;
  std::unordered_map<FileId, uint32_t, FileIdHash> nodeOf_;
  std::deque<FolderNode> nodes_;  // never moves: a walker writes its folder's blocks unlocked
  std::vector<int64_t> sizes_;
  std::vector<uint32_t> partOf_;
  std::vector<char> onRoad_;
  int64_t tangleSteps_ = 0;
};

Walk::Walk(WalkRules rules) : impl_(std::make_unique<Impl>(std::move(rules))) {}
Walk::~Walk() = default;
void Walk::Start(std::shared_ptr<FolderSearch> top, const std::vector<FileId>& above) {
  impl_->Start(std::move(top), above);
}
size_t Walk::AddEntry(const std::string& name, int32_t row) { return impl_->AddEntry(name, row); }
size_t Walk::AddTop() { return impl_->AddTop(); }
bool Walk::Run(WalkWatch* watch) { return impl_->Run(watch); }
int64_t Walk::Blocks(size_t slot) const { return impl_->Blocks(slot); }
SurveyReport Walk::TakeReport() { return impl_->TakeReport(); }
void Walk::AddProgress(SurveyProgress& progress) const { impl_->AddProgress(progress); }

}  // namespace discsplit::detail
