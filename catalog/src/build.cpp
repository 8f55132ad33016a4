/*
 * Turns a folder on disk into a catalogue that says which discs its files, folders and links go
 * on. The second BuildCatalog walks the folder and hands the kept tree to the first, which
 * flattens it through Place and Placement into one list of Found. HashFiles then fills in
 * checksums on a pool of threads, and the entries are sorted before the discs are counted. A stop
 * request yields no catalogue, while a file that cannot be read is only listed as unhashed.
 */
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "catalog_internal.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/sha256.h"
#include "discsplit/survey/folder_survey.h"

namespace discsplit {
namespace {

// Which disc each path goes on, from the roots.
class Placement {
 public:
  // A root on disc 0 enters roots_ but not above_: it takes its subtree off a wider root's disc
  // without putting its parent folders on one.
  explicit Placement(const std::vector<CatalogRoot>& roots) {
    for (const CatalogRoot& root : roots) {
      roots_[root.relativePath] = root.disc;
      if (root.disc == 0) continue;
      // Each parent folder gets the root's disc: "x/y/z" on disc 3 adds 3 to "x" and "x/y".
      for (size_t slash = root.relativePath.find('/'); slash != std::string::npos;
           slash = root.relativePath.find('/', slash + 1)) {
        above_[root.relativePath.substr(0, slash)].insert(root.disc);
      }
    }
  }

  // The discs `path` is on: its longest root's; for a folder above roots and under none, each
  // disc below it; otherwise none (disc 0).
  [[nodiscard]] std::vector<int32_t> DiscsOf(const std::string& path, bool isFolder) const {
    // Tries the path, then its parents from longest to shortest. With "a" on 1 and "a/b" on 2,
    // "a/b/c" is cut to "a/b" and gives 2, while "a/bc" is cut to "a" and gives 1.
    for (size_t end = path.size();;) {
      const auto root = roots_.find(path.substr(0, end));
      if (root != roots_.end()) return {root->second};
      const size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
      if (slash == std::string::npos) break;
      end = slash;
    }
    // Reached only when no root is at or above the path, so a folder that is itself a root is not
    // spread over the discs of roots inside it.
    if (isFolder) {
      const auto above = above_.find(path);
      if (above != above_.end()) return {above->second.begin(), above->second.end()};
    }
    return {0};
  }

 private:
  std::map<std::string, int32_t> roots_;
  std::map<std::string, std::set<int32_t>> above_;
};

struct Found {
  CatalogEntry entry;
  bool readsEmpty = false;  // a link kept as one: a file of nothing
};

// Adds `node`, at `path`, and all it holds to `out`, once for each disc it is on. A link kept as
// a link has its target where the system lists links as links; elsewhere it is an empty file.
void Place(const Placement& placement, const std::string& dir, std::string& path,
           const ImageNode& node, std::vector<Found>& out) {
  const bool isFolder = node.kind == ImageNodeKind::Folder;
  const bool keptAsLink = node.kind == ImageNodeKind::Link;
  const bool withTarget = keptAsLink && !SearchFollowsLinks;
  int64_t mtime = node.mtime;
  // A folder time of 0 counts as unknown and is looked up on disk; if that finds nothing it stays
  // 0.
  if (isFolder && mtime == 0) mtime = FindModificationTime(JoinRelativePath(dir, path)).value_or(0);
  for (const int32_t disc : placement.DiscsOf(path, isFolder)) {
    Found found;
    found.entry.disc = disc;
    found.entry.path = path;
    found.entry.isFolder = isFolder;
    found.entry.isLink = withTarget;
    if (withTarget) found.entry.linkTarget = node.linkTarget;
    found.entry.size = node.kind == ImageNodeKind::File ? node.bytes : 0;
    found.entry.mtime = mtime;
    found.readsEmpty = keptAsLink;
    out.push_back(std::move(found));
  }
  // The whole recursion shares one `path` buffer: each child is appended and cut off again, so the
  // caller gets it back unchanged.
  const size_t length = path.size();
  for (const ImageNode& child : node.children) {
    path += '/';
    path += child.name;
    Place(placement, dir, path, child, out);
    path.resize(length);
  }
}

// Shared by the calling thread and the workers. The counters are atomic, but `running` is still
// lowered under `mutex`, so that the waiting thread cannot miss the last worker leaving.
struct HashWork {
  std::atomic<size_t> next{0};
  std::atomic<int64_t> files{0};
  std::atomic<int64_t> bytes{0};
  std::atomic<int> running{0};
  std::mutex mutex;
  std::condition_variable finished;
  std::exception_ptr failure;
  std::vector<std::string> unhashed;
};

struct Stopped {};

// Checksums for `found[order[i]]`, on `threads` threads, reporting on the calling thread.
// False when stopped.
bool HashFiles(const std::string& dir, std::vector<Found>& found, const std::vector<size_t>& order,
               const CatalogOptions& options, CatalogProgress& progress,
               std::vector<std::string>& unhashed) {
  // hardware_concurrency may return 0 when it cannot tell; the clamp makes that 1, and holds a
  // request for 200 to 64.
  int threads = options.threads > 0 ? options.threads
                                    : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, 64);
  HashWork work;
  std::stop_source stopAll;
  work.running = threads;
  const auto worker = [&] {
    try {
      // One hasher serves all the files of this worker, so Finish is called after a failed read
      // too: its partial bytes must not enter the next digest.
      Sha256 hasher;
      std::vector<std::byte> buffer(size_t{1} << 20);
      // Each index goes to one worker only, so no two write to the same Found and the entries need
      // no lock.
      for (size_t i = work.next++; i < order.size() && !stopAll.stop_requested(); i = work.next++) {
        Found& file = found[order[i]];
        try {
          if (!file.readsEmpty) {
            ReadFileContents(JoinRelativePath(dir, file.entry.path), buffer,
                             [&](std::span<const std::byte> piece) {
                               if (stopAll.stop_requested()) throw Stopped{};
                               hasher.Update(piece);
                               work.bytes += static_cast<int64_t>(piece.size());
                             });
          }
          file.entry.sha256 = HexDigest(hasher.Finish());
        } catch (const FileReadError& error) {
          (void)hasher.Finish();
          const std::lock_guard lock(work.mutex);
          work.unhashed.emplace_back(error.what());
        }
        ++work.files;
      }
    } catch (const Stopped&) {
    } catch (...) {
      const std::lock_guard lock(work.mutex);
      // Only the first failure is kept; the stop request makes the other workers leave at their
      // next piece or file.
      if (!work.failure) work.failure = std::current_exception();
      stopAll.request_stop();
    }
    const std::lock_guard lock(work.mutex);
    if (--work.running == 0) work.finished.notify_all();
  };

  // Declared after `work`, `stopAll` and `worker`, so it is destroyed first and joins the threads
  // while what they use still exists.
  std::vector<std::jthread> pool;
  pool.reserve(static_cast<size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
  try {
    std::unique_lock lock(work.mutex);
    // Wakes at each interval even without a progress callback, because the caller's stop request
    // is passed on to the workers here.
    while (!work.finished.wait_for(lock, options.interval, [&] { return work.running == 0; })) {
      if (options.stop.stop_requested()) stopAll.request_stop();
      if (!options.progress) continue;
      progress.files = work.files;
      progress.bytes = work.bytes;
      // The callback runs unlocked, so a slow one does not hold up workers that need the mutex.
      lock.unlock();
      options.progress(progress);
      lock.lock();
    }
  } catch (...) {
    stopAll.request_stop();
    throw;  // the pool joins on the way out
  }
  // Joins the threads, after which `failure` and `unhashed` can be read without the mutex.
  pool.clear();
  if (work.failure) std::rethrow_exception(work.failure);
  if (options.stop.stop_requested()) return false;
  std::sort(work.unhashed.begin(), work.unhashed.end());
  unhashed = std::move(work.unhashed);
  progress.files = work.files;
  progress.bytes = work.bytes;
  return true;
}

}  // namespace

bool catalog_detail::PathBefore(std::string_view a, std::string_view b) {
  // Paths share long beginnings: they are passed eight bytes at a time.
  const size_t common = std::min(a.size(), b.size());
  size_t at = 0;
  for (; at + 8 <= common; at += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a.data() + at, 8);
    std::memcpy(&y, b.data() + at, 8);
    // The blocks are compared for equality only, so the machine's byte order does not matter; the
    // loop below finds the differing byte.
    if (x != y) break;
  }
  while (at < common && a[at] == b[at]) ++at;
  if (at == common) return a.size() < b.size();
  // '/' sorts below every other byte, which keeps a folder's contents right behind it: "a", "a/b",
  // "a-b", though '-' is below '/' in ASCII. The unsigned cast puts bytes from 0x80 up after
  // ASCII.
  const auto key = [](char c) {
    return c == '/' ? 0 : static_cast<int>(static_cast<unsigned char>(c)) + 1;
  };
  return key(a[at]) < key(b[at]);
}

bool CatalogOrder(const CatalogEntry& a, const CatalogEntry& b) {
  if (a.disc != b.disc) return a.disc < b.disc;
  return catalog_detail::PathBefore(a.path, b.path);
}

std::optional<CatalogBuild> BuildCatalog(const std::string& chosenDir, const FolderTree& tree,
                                         const std::vector<CatalogRoot>& roots,
                                         const CatalogOptions& options) {
  const Placement placement(roots);
  std::vector<Found> found;
  CatalogBuild build;
  std::string path;
  for (const FolderTree::Item& item : tree.TopLevel()) {
    if (options.stop.stop_requested()) return std::nullopt;
    const EntryShape shape = tree.Shape(item.name);
    if (!shape.complete) build.report.Add(JoinPath(chosenDir, item.name), TooManyLinksError());
    path = item.name;
    Place(placement, chosenDir, path, shape.node, found);
  }

  if (options.checksums) {
    // Only what is burned is ever checked: files on no disc and links get no checksum.
    std::vector<size_t> order;
    // Indices into `found`, which must not be reordered until the hashing is done. A link listed
    // as an empty file passes this test and gets the digest of no bytes.
    for (size_t i = 0; i < found.size(); ++i) {
      const CatalogEntry& entry = found[i].entry;
      if (!entry.isFolder && !entry.isLink && entry.disc > 0) order.push_back(i);
    }
    // The largest first, so that no thread is left with a big file at the end.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return found[a].entry.size > found[b].entry.size; });
    CatalogProgress progress;
    progress.hashing = true;
    progress.filesTotal = static_cast<int64_t>(order.size());
    for (const size_t i : order) progress.bytesTotal += found[i].entry.size;
    if (!HashFiles(chosenDir, found, order, options, progress, build.unhashed)) return std::nullopt;
    if (options.progress) options.progress(progress);
  }

  Catalog& catalog = build.catalog;
  catalog.folder = chosenDir;
  catalog.checksums = options.checksums;
  catalog.roots = roots;
  catalog.tooBig = options.tooBig;
  catalog.entries.reserve(found.size());
  for (Found& f : found) catalog.entries.push_back(std::move(f.entry));
  std::sort(catalog.entries.begin(), catalog.entries.end(), CatalogOrder);

  catalog.discs = options.discs;
  // Needs the roots, entries and given discs in place, as it counts from all three.
  catalog_detail::CountDiscs(catalog);
  if (options.stop.stop_requested()) return std::nullopt;
  return build;
}

std::optional<CatalogBuild> BuildCatalog(const std::string& chosenDir,
                                         const std::vector<CatalogRoot>& roots,
                                         const CatalogOptions& options) {
  {
    const FolderSearch top(chosenDir);
    // A folder that cannot be opened throws, so that callers can tell it from a stopped build,
    // which returns nullopt.
    if (!top.IsOpen()) {
      throw std::runtime_error(SystemText(Arg(Tr("Catalog", "无法读取目录“%1”：%2"),
                                              {ShownPath(chosenDir), ErrorReason(top.Error())})));
    }
  }
  SurveyOptions survey;
  survey.followLinks = options.followLinks;
  // The build below dereferences the tree, so the survey has to keep it.
  survey.keepTree = true;
  survey.stop = options.stop;
  survey.interval = options.interval;
  if (options.progress) {
    survey.progress = [&](const SurveyProgress& walked) {
      CatalogProgress progress;
      progress.files = walked.files;
      progress.bytes = walked.bytes;
      options.progress(progress);
    };
  }
  std::optional<SurveyResult> walked = SurveyFolder(chosenDir, survey);
  if (!walked) return std::nullopt;
  std::optional<CatalogBuild> build = BuildCatalog(chosenDir, *walked->tree, roots, options);
  if (build) {
    SurveyReport report = std::move(walked->report);
    report.Merge(build->report);
    build->report = std::move(report);
  }
  return build;
}

}  // namespace discsplit
