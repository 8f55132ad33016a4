#include "discsplit/catalog/archive.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>

#include "catalog_internal.h"
#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/sha256.h"
#include "discsplit/survey/entry_size.h"

namespace discsplit {
namespace {

// The last name of a path, as the list of catalogues followed keeps it.
std::string LastName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsCatalogueName(const std::string& name) {
  return CatalogFormatFor(name).has_value();
}

}  // namespace

struct HeldSet::Data {
  // Every catalogue's entries, where the maps below point; a catalogue's vector is never
  // changed once added, so the pointers and views stay good.
  std::vector<std::vector<CatalogEntry>> entries;
  // Files and links on a disc; a path may be there in several versions (a file changed between
  // rounds).
  std::vector<const CatalogEntry*> files;
  // `files` by path, open addressing with linear probing: a million lookups as a folder is set
  // against the archive cost a node and a key fetched from afar each in a node-based map.
  struct Slot {
    const CatalogEntry* file = nullptr;  // nullptr: empty
    size_t hash = 0;  // to pass other paths without fetching them
  };
  std::vector<Slot> byPath;
  std::unordered_map<std::string_view, const CatalogEntry*> bySha;
  std::unordered_set<int64_t> sizesWithSums;
  std::unordered_map<std::string_view, int32_t> folders;
  int32_t highestDisc = 0;
  std::string archiveId;
  size_t latestFollows = 0;
  size_t latest = 0;
  std::vector<std::string> names;

  void Index(const CatalogEntry* file) {
    const size_t hash = std::hash<std::string_view>()(file->path);
    const size_t mask = byPath.size() - 1;
    size_t at = hash & mask;
    while (byPath[at].file != nullptr) at = (at + 1) & mask;
    byPath[at] = Slot{file, hash};
  }

  // Keeps the table at most half full.
  void IndexFrom(size_t first) {
    if (files.size() * 2 > byPath.size()) {
      byPath.assign(std::bit_ceil(std::max<size_t>(files.size() * 2, 16)), Slot{});
      first = 0;
    }
    for (size_t i = first; i < files.size(); ++i) Index(files[i]);
  }

  // Calls `found` with each file or link at `path`, the earliest added first, until it returns
  // true; whether one did.
  template <typename Found>
  bool AtPath(std::string_view path, Found&& found) const {
    if (byPath.empty()) return false;
    const size_t hash = std::hash<std::string_view>()(path);
    const size_t mask = byPath.size() - 1;
    for (size_t at = hash & mask; byPath[at].file != nullptr; at = (at + 1) & mask) {
      if (byPath[at].hash != hash) continue;
      const CatalogEntry& entry = *byPath[at].file;
      if (entry.path == path && found(entry)) return true;
    }
    return false;
  }
};

namespace {

HeldFile HeldAs(const CatalogEntry& entry) {
  return HeldFile{entry.disc, entry.PathOnDisc(), entry.sha256};
}

const std::vector<CatalogEntry> NoEntries;

}  // namespace

HeldSet::HeldSet() : data_(std::make_unique<Data>()) {}
HeldSet::~HeldSet() = default;
HeldSet::HeldSet(HeldSet&&) noexcept = default;
HeldSet& HeldSet::operator=(HeldSet&&) noexcept = default;

void HeldSet::Add(Catalog catalog, const std::string& name) {
  Data& data = *data_;
  data.names.push_back(name);
  const bool newest = data.entries.empty() || catalog.follows.size() >= data.latestFollows;
  if (!catalog.archive.empty() && (data.archiveId.empty() || newest)) data.archiveId = catalog.archive;
  if (newest) {
    data.latestFollows = catalog.follows.size();
    data.latest = data.entries.size();
  }
  for (const CatalogDisc& disc : catalog.discs) data.highestDisc = std::max(data.highestDisc, disc.number);
  data.entries.push_back(std::move(catalog.entries));
  const std::vector<CatalogEntry>& entries = data.entries.back();
  const size_t indexed = data.files.size();
  for (const CatalogEntry& entry : entries) {
    data.highestDisc = std::max(data.highestDisc, entry.disc);
    if (entry.disc <= 0) continue;  // on no disc: nothing holds it
    if (entry.isFolder) {
      data.folders.emplace(entry.path, entry.disc);
      continue;
    }
    data.files.push_back(&entry);
    if (!entry.isLink && !entry.sha256.empty()) {
      data.bySha.emplace(entry.sha256, &entry);
      data.sizesWithSums.insert(entry.size);
    }
  }
  data.IndexFrom(indexed);
}

std::optional<HeldFile> HeldSet::ByPath(std::string_view path, int64_t size, int64_t mtime) const {
  // Where several versions match (the same file in two rounds), the one added last answers.
  const CatalogEntry* held = nullptr;
  data_->AtPath(path, [&](const CatalogEntry& entry) {
    if (!entry.isLink && entry.size == size && entry.mtime == mtime) held = &entry;
    return false;
  });
  return held == nullptr ? std::nullopt : std::optional(HeldAs(*held));
}

bool HeldSet::Holds(std::string_view path, int64_t size, int64_t mtime) const {
  return data_->AtPath(path, [&](const CatalogEntry& entry) {
    return !entry.isLink && entry.size == size && entry.mtime == mtime;
  });
}

bool HeldSet::Knows(std::string_view path) const {
  return data_->AtPath(path, [](const CatalogEntry& entry) { return !entry.isLink; });
}

bool HeldSet::MayHoldContent(int64_t size) const { return data_->sizesWithSums.contains(size); }

std::optional<HeldFile> HeldSet::ByContent(std::string_view sha256, int64_t size) const {
  const auto found = data_->bySha.find(sha256);
  if (found == data_->bySha.end() || found->second->size != size) return std::nullopt;
  return HeldAs(*found->second);
}

std::optional<HeldFile> HeldSet::Link(std::string_view path, std::string_view target) const {
  const CatalogEntry* held = nullptr;
  data_->AtPath(path, [&](const CatalogEntry& entry) {
    if (entry.isLink && entry.linkTarget == target) held = &entry;
    return false;
  });
  return held == nullptr ? std::nullopt : std::optional(HeldAs(*held));
}

int32_t HeldSet::FolderDisc(std::string_view path) const {
  const auto found = data_->folders.find(path);
  return found == data_->folders.end() ? 0 : found->second;
}

int32_t HeldSet::HighestDisc() const { return data_->highestDisc; }
const std::string& HeldSet::ArchiveId() const { return data_->archiveId; }
const std::vector<std::string>& HeldSet::Catalogues() const { return data_->names; }
const std::vector<CatalogEntry>& HeldSet::Latest() const {
  return data_->entries.empty() ? NoEntries : data_->entries[data_->latest];
}

std::vector<std::string> CataloguesAt(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    if (!DirectoryExists(path)) {
      files.push_back(path);
      continue;
    }
    FolderSearch search(path);
    std::vector<std::string> names;
    DirEntry entry;
    while (search.Next(entry)) {
      if (!entry.isDirectory && IsCatalogueName(entry.name)) names.push_back(entry.name);
    }
    if (names.empty()) {
      throw std::runtime_error(SystemText(
          Arg(Tr("Catalog", "目录“%1”中没有目录清单（.tsv、.json 或 .html）"), {ShownPath(path)})));
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) files.push_back(JoinPath(path, name));
  }
  return files;
}

HeldSet ReadHeldSet(const std::vector<std::string>& paths) {
  HeldSet held;
  for (const std::string& file : CataloguesAt(paths)) {
    const std::string name = LastName(file);
    held.Add(ReadCatalog(file), name);
  }
  return held;
}

std::string NewArchiveId() {
  std::random_device device;
  std::mt19937_64 random((static_cast<uint64_t>(device()) << 32) ^ device() ^
                         static_cast<uint64_t>(
                             std::chrono::system_clock::now().time_since_epoch().count()));
  const uint64_t value = random();
  static constexpr char Hex[] = "0123456789abcdef";
  std::string id(16, '0');
  for (size_t i = 0; i < id.size(); ++i) id[i] = Hex[(value >> (60 - 4 * i)) & 0xF];
  return id;
}

namespace {

enum class Held { All, None, Part };

struct Judged {
  Held held = Held::None;
  int64_t kb = 0;  // the room it takes, as the survey counts it
};

// Walks one top-level entry's shape, sorting its files into held and new.
class RoundMaker {
 public:
  RoundMaker(const std::string& dir, const HeldSet& held, ArchiveRound& round,
             std::unordered_set<std::string>* here)
      : dir_(dir), held_(held), round_(round), here_(here) {}

  // Judges `node` at `path`; for a folder held in part, its new children become parts.
  Judged Judge(const ImageNode& node, std::string& path) {
    switch (node.kind) {
      case ImageNodeKind::File:
        return JudgeFile(node, path);
      case ImageNodeKind::Link:
        if (here_ != nullptr) here_->insert(path);
        return {held_.Link(path, node.linkTarget) ? Held::All : Held::None, 0};
      case ImageNodeKind::Special:
        return {Held::All, 0};  // no contents to keep
      case ImageNodeKind::Folder:
        break;
    }
    std::vector<Judged> children;
    children.reserve(node.children.size());
    bool all = true;
    bool none = true;
    int64_t kb = 0;
    for (const ImageNode& child : node.children) {
      const size_t length = path.size();
      path += '/';
      path += child.name;
      children.push_back(Judge(child, path));
      path.resize(length);
      all = all && children.back().held == Held::All;
      none = none && children.back().held == Held::None;
      kb += children.back().kb;
    }
    if (node.children.empty()) return {held_.FolderDisc(path) > 0 ? Held::All : Held::None, 0};
    if (all) return {Held::All, kb};
    if (none) return {Held::None, kb};
    for (size_t i = 0; i < children.size(); ++i) {
      if (children[i].held != Held::None) continue;
      const ImageNode& child = node.children[i];
      round_.entries.push_back(Entry{
          child.kind == ImageNodeKind::Folder ? EntryKind::Folder : EntryKind::File,
          path + '/' + child.name, children[i].kb, NotPlanned});
    }
    return {Held::Part, kb};
  }

 private:
  Judged JudgeFile(const ImageNode& node, const std::string& path) {
    const int64_t kb = BlocksFor(node.bytes, BlockSize) * (BlockSize / 1024);
    if (here_ != nullptr) here_->insert(path);
    bool held = held_.Holds(path, node.bytes, node.mtime);
    if (!held && held_.MayHoldContent(node.bytes)) {
      const std::string sha = Hash(path);
      std::optional<HeldFile> file = sha.empty() ? std::nullopt : held_.ByContent(sha, node.bytes);
      if (file) {
        held = true;
        if (file->path != path) round_.moved.emplace_back(path, file->path);
        round_.heldByContent.emplace(path, std::move(*file));
      }
    }
    if (held) {
      ++round_.heldFiles;
      round_.heldBytes += node.bytes;
      return {Held::All, kb};
    }
    ++round_.newFiles;
    round_.newBytes += node.bytes;
    // Any file the archive had at this path: a changed file, not a new one.
    (held_.Knows(path) ? round_.changed : round_.added).push_back(path);
    return {Held::None, kb};
  }

  // The file's SHA-256; empty when it cannot be read (it is then new).
  std::string Hash(const std::string& path) {
    try {
      hasher_.emplace();
      ReadFileContents(JoinRelativePath(dir_, path), buffer_,
                       [&](std::span<const std::byte> piece) { hasher_->Update(piece); });
      return HexDigest(hasher_->Finish());
    } catch (const FileReadError&) {
      return {};
    }
  }

  const std::string& dir_;
  const HeldSet& held_;
  ArchiveRound& round_;
  std::unordered_set<std::string>* here_;  // every file and link met, when gone files are asked for
  std::optional<Sha256> hasher_;
  std::vector<std::byte> buffer_ = std::vector<std::byte>(size_t{1} << 20);
};

}  // namespace

ArchiveRound SplitHeld(const std::vector<Entry>& entries, const FolderTree& tree,
                       const std::string& chosenDir, const HeldSet& held, bool report) {
  ArchiveRound round;
  round.firstDisc = held.HighestDisc() + 1;
  round.archiveId = held.ArchiveId().empty() ? NewArchiveId() : held.ArchiveId();
  round.follows = held.Catalogues();
  // A million files looked up each in a table larger than the caches: the entries are shared
  // out among the cores, and what each left to plan is put back in the entries' order.
  struct Share {
    ArchiveRound round;
    std::unordered_set<std::string> here;
  };
  std::vector<std::vector<Entry>> left(entries.size());
  std::atomic<size_t> next{0};
  const auto judge = [&](Share& share) {
    RoundMaker maker(chosenDir, held, share.round, report ? &share.here : nullptr);
    for (size_t i = next++; i < entries.size(); i = next++) {
      const Entry& entry = entries[i];
      const EntryShape shape = tree.Shape(entry.name);
      std::string path = entry.name;
      // A whole entry keeps its own measure; held in part, its parts were added as they were met.
      if (maker.Judge(shape.node, path).held == Held::None) share.round.entries.push_back(entry);
      left[i] = std::move(share.round.entries);
      share.round.entries.clear();
    }
  };
  const size_t threads =
      std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(entries.size(), 1));
  std::vector<Share> shares(std::min<size_t>(threads, 4));
  {
    std::vector<std::future<void>> helpers;
    for (size_t t = 1; t < shares.size(); ++t)
      helpers.push_back(std::async(std::launch::async, judge, std::ref(shares[t])));
    judge(shares[0]);
    for (std::future<void>& helper : helpers) helper.get();
  }
  for (std::vector<Entry>& part : left) {
    round.entries.insert(round.entries.end(), std::make_move_iterator(part.begin()),
                         std::make_move_iterator(part.end()));
  }
  std::unordered_set<std::string> here;
  for (Share& share : shares) {
    round.heldFiles += share.round.heldFiles;
    round.heldBytes += share.round.heldBytes;
    round.newFiles += share.round.newFiles;
    round.newBytes += share.round.newBytes;
    const auto append = [](auto& to, auto& from) {
      to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    };
    append(round.added, share.round.added);
    append(round.changed, share.round.changed);
    append(round.moved, share.round.moved);
    round.heldByContent.merge(share.round.heldByContent);
    if (here.empty()) {
      here = std::move(share.here);
    } else {
      here.merge(share.here);
    }
  }
  if (report) {
    // A renamed file is told as moved, not also as gone under its old name.
    std::unordered_set<std::string_view> movedFrom;
    for (const auto& [path, onDisc] : round.moved) movedFrom.insert(onDisc);
    for (const CatalogEntry& entry : held.Latest()) {
      if (!entry.isFolder && !here.contains(entry.path) && !movedFrom.contains(entry.PathOnDisc()))
        round.gone.push_back(entry.path);
    }
  }
  std::sort(round.added.begin(), round.added.end());
  std::sort(round.changed.begin(), round.changed.end());
  std::sort(round.moved.begin(), round.moved.end());
  std::sort(round.gone.begin(), round.gone.end());
  return round;
}

void ApplyArchive(Catalog& catalog, const ArchiveRound& round, const HeldSet& held) {
  catalog.archive = round.archiveId;
  catalog.follows = round.follows;
  for (CatalogEntry& entry : catalog.entries) {
    if (entry.disc != 0) continue;
    if (entry.isFolder) {
      entry.disc = held.FolderDisc(entry.path);
      continue;
    }
    std::optional<HeldFile> file = entry.isLink ? held.Link(entry.path, entry.linkTarget)
                                                : held.ByPath(entry.path, entry.size, entry.mtime);
    if (!file && !entry.isLink) {
      const auto found = round.heldByContent.find(entry.path);
      if (found != round.heldByContent.end()) file = found->second;
    }
    if (!file) continue;
    entry.disc = file->disc;
    if (file->path != entry.path) entry.discPath = file->path;
    if (!entry.isLink && catalog.checksums) entry.sha256 = file->sha256;
  }
  std::sort(catalog.entries.begin(), catalog.entries.end(), CatalogOrder);
  catalog_detail::CountDiscs(catalog);
}

}  // namespace discsplit
