#include "discsplit/catalog/archive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <deque>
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
#include "discsplit/platform/memory.h"
#include "discsplit/platform/sha256.h"
#include "discsplit/platform/text_out.h"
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

// A name's first eight bytes as a number that orders as they do, the bytes after its end 0:
// most names of a folder differ there, and two numbers compare faster than two texts.
uint64_t NameHead(std::string_view name) {
  uint64_t head = 0;
  std::memcpy(&head, name.data(), std::min<size_t>(name.size(), sizeof head));
  if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
  return head;
}

}  // namespace

struct HeldSet::Data {
  // What the rows below point into: the catalogues' texts, the names that had to be unescaped,
  // and the entries of catalogues read whole; none of them moves once added.
  std::vector<std::unique_ptr<const std::string>> texts;
  std::deque<std::string> unescaped;
  std::vector<std::vector<CatalogEntry>> entries;
  std::vector<std::vector<HeldRow>> rows;  // a catalogue's each
  // Files and links on a disc, in the order added; a path may be there in several versions (a
  // file changed between rounds). They are found by folder: a run is a stretch of them in one
  // folder with their names in order, so that setting a folder against the archive looks the
  // folder up once and finds its files near each other, not each in a table larger than the
  // caches.
  std::vector<const HeldRow*> files;
  std::vector<uint64_t> heads;  // NameHead of each file's name: a run is searched without them
  static constexpr size_t NoRun = SIZE_MAX;
  struct Run {
    size_t first = 0;  // in `files`
    size_t count = 0;
    size_t nameAt = 0;  // where the names start in the paths
    size_t next = NoRun;  // the folder's next run, added later
  };
  std::vector<Run> runs;
  struct Runs {
    size_t first = NoRun;
    size_t last = NoRun;
  };
  std::unordered_map<std::string_view, Runs> byFolder;
  std::unordered_map<std::string_view, const HeldRow*> bySha;
  std::unordered_set<int64_t> sizesWithSums;
  std::unordered_map<std::string_view, int32_t> folders;
  int32_t highestDisc = 0;
  std::string archiveId;
  size_t latestFollows = 0;
  size_t latest = 0;
  std::vector<std::string> names;

  void Add(std::vector<HeldRow> catalogue, const std::string& archive, size_t follows,
           int32_t highest, const std::string& name) {
    names.push_back(name);
    const bool newest = rows.empty() || follows >= latestFollows;
    if (!archive.empty() && (archiveId.empty() || newest)) archiveId = archive;
    if (newest) {
      latestFollows = follows;
      latest = rows.size();
    }
    highestDisc = std::max(highestDisc, highest);
    rows.push_back(std::move(catalogue));
    // Grown by doubling, a million files would be copied into fresh memory again and again.
    files.reserve(files.size() + rows.back().size());
    heads.reserve(heads.size() + rows.back().size());
    AdviseLargePages(files.data(), files.capacity() * sizeof files[0]);
    AdviseLargePages(heads.data(), heads.capacity() * sizeof heads[0]);
    Run* open = nullptr;
    std::string_view openFolder;
    for (const HeldRow& entry : rows.back()) {
      highestDisc = std::max(highestDisc, entry.disc);
      if (entry.disc <= 0) continue;  // on no disc: nothing holds it
      if (entry.isFolder) {
        folders.emplace(entry.path, entry.disc);
        continue;
      }
      const Split split(entry.path);
      // A catalogue in its own order lists a folder's files together, names rising; any other
      // order only makes more runs.
      if (open == nullptr || split.folder != openFolder ||
          split.name < files.back()->path.substr(open->nameAt)) {
        open = &StartRun(split.folder, split.nameAt);
        openFolder = split.folder;
      }
      files.push_back(&entry);
      heads.push_back(NameHead(split.name));
      ++open->count;
      if (!entry.isLink && !entry.sha256.empty()) {
        bySha.emplace(entry.sha256, &entry);
        sizesWithSums.insert(entry.size);
      }
    }
  }

  struct Split {
    std::string_view folder;  // "" for the chosen folder itself
    std::string_view name;
    size_t nameAt = 0;

    explicit Split(std::string_view path) {
      const size_t slash = path.rfind('/');
      nameAt = slash == std::string_view::npos ? 0 : slash + 1;
      folder = path.substr(0, nameAt == 0 ? 0 : slash);
      name = path.substr(nameAt);
    }
  };

  Run& StartRun(std::string_view folder, size_t nameAt) {
    const size_t index = runs.size();
    Run& run = runs.emplace_back();
    run.first = files.size();
    run.nameAt = nameAt;
    Runs& chain = byFolder[folder];
    if (chain.last == NoRun) {
      chain.first = index;
    } else {
      runs[chain.last].next = index;
    }
    chain.last = index;
    return run;
  }

  // Calls `found` with each file or link named `name` in the folder whose runs start at
  // `first`, the earliest added first, until it returns true; whether one did.
  template <typename Found>
  bool InFolder(size_t first, std::string_view name, Found&& found) const {
    const uint64_t head = NameHead(name);
    for (size_t at = first; at != NoRun; at = runs[at].next) {
      const Run& run = runs[at];
      const auto begin = heads.begin() + static_cast<ptrdiff_t>(run.first);
      const auto end = begin + static_cast<ptrdiff_t>(run.count);
      // Names with the same head are in order among themselves, the same names together.
      for (auto same = std::lower_bound(begin, end, head); same != end && *same == head; ++same) {
        const HeldRow& file = *files[static_cast<size_t>(same - heads.begin())];
        if (file.path.substr(run.nameAt) == name && found(file)) return true;
      }
    }
    return false;
  }

  [[nodiscard]] size_t RunsOf(std::string_view folder) const {
    const auto found = byFolder.find(folder);
    return found == byFolder.end() ? NoRun : found->second.first;
  }

  // The same for the file or link at `path`.
  template <typename Found>
  bool AtPath(std::string_view path, Found&& found) const {
    const Split split(path);
    return InFolder(RunsOf(split.folder), split.name, std::forward<Found>(found));
  }
};

namespace {

bool SameFile(const HeldRow& entry, int64_t size, int64_t mtime) {
  return !entry.isLink && entry.size == size && entry.mtime == mtime;
}

HeldFile HeldAs(const HeldRow& entry) {
  return HeldFile{entry.disc, std::string(entry.PathOnDisc()), std::string(entry.sha256)};
}

const std::vector<HeldRow> NoEntries;

bool HeldOrder(const HeldRow& a, const HeldRow& b) {
  if (a.disc != b.disc) return a.disc < b.disc;
  return catalog_detail::PathBefore(a.path, b.path);
}

// The rows of a TSV catalogue straight from its text, each field a view of it unless it had to
// be unescaped. Anything the full reader would refuse, or would put in order first, is left to
// it: nullopt. `archive` and `follows` get the lines above the header.
std::optional<std::vector<HeldRow>> HeldRows(std::string_view text, std::deque<std::string>& unescaped,
                                               std::string& archive, size_t& follows) {
  const auto unescape = [&](std::string_view field, std::string_view& to) {
    if (field.find('\\') == std::string_view::npos) {
      to = field;
      return true;
    }
    std::string& out = unescaped.emplace_back();
    if (!UnescapeTsv(field, out)) return false;
    to = out;
    return true;
  };
  std::vector<HeldRow> rows;
  // Room for the shortest rows a catalogue has, so that a million rows are never moved: what
  // is not filled is never touched.
  rows.reserve(text.size() / 32 + 1);
  AdviseLargePages(rows.data(), rows.capacity() * sizeof(HeldRow));
  size_t fieldCount = 0;
  std::array<std::string_view, 9> fields;
  if (text.empty()) return std::nullopt;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (fieldCount == 0) {
      const bool isArchive = line.starts_with(catalog_detail::ArchiveMark);
      if (isArchive || line.starts_with(catalog_detail::FollowsMark)) {
        std::string value;
        if (!UnescapeTsv(line.substr(isArchive ? catalog_detail::ArchiveMark.size()
                                               : catalog_detail::FollowsMark.size()),
                         value)) {
          return std::nullopt;
        }
        if (isArchive) {
          archive = std::move(value);
        } else {
          ++follows;
        }
        continue;
      }
      fieldCount = catalog_detail::TsvFieldCount(line);
      // Without links every link is an empty file; such old catalogues take the full reader.
      if (fieldCount < 6) return std::nullopt;
      continue;
    }
    if (line.empty()) continue;
    size_t count = 0;
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      if (count == fields.size()) return std::nullopt;
      fields[count++] = line.substr(start, tab - start);
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    if (count != fieldCount) return std::nullopt;
    HeldRow& entry = rows.emplace_back();
    if (!catalog_detail::ParseWhole(fields[0], entry.disc) || entry.disc < 0) return std::nullopt;
    if (!unescape(fields[1], entry.path)) return std::nullopt;
    if (entry.path.ends_with('/')) {
      entry.isFolder = true;
      entry.path.remove_suffix(1);
    }
    if (entry.path.empty()) return std::nullopt;
    if (!catalog_detail::ParseWhole(fields[2], entry.size) || entry.size < 0) return std::nullopt;
    const std::optional<int64_t> mtime = ParseIsoTime(fields[3]);
    if (!mtime) return std::nullopt;
    entry.mtime = *mtime;
    if (!fields[4].empty() && !catalog_detail::IsSha256(fields[4])) return std::nullopt;
    entry.sha256 = fields[4];
    if (!fields[5].empty()) {
      if (entry.isFolder || !unescape(fields[5], entry.linkTarget)) return std::nullopt;
      entry.isLink = true;
    }
    if (fieldCount == 9 && !fields[7].empty()) {
      std::string_view partOf;
      int64_t offset = 0;
      if (!unescape(fields[7], partOf) || !catalog_detail::ParseWhole(fields[8], offset) || offset < 0)
        return std::nullopt;
    }
    if (fieldCount >= 7 && !fields[6].empty()) {
      if (!unescape(fields[6], entry.discPath)) return std::nullopt;
      if (entry.isFolder && entry.discPath.ends_with('/')) entry.discPath.remove_suffix(1);
    }
    if (rows.size() > 1 && !HeldOrder(rows[rows.size() - 2], entry)) return std::nullopt;
  }
  if (fieldCount == 0) return std::nullopt;
  return rows;
}

}  // namespace

HeldSet::HeldSet() : data_(std::make_unique<Data>()) {}
HeldSet::~HeldSet() = default;
HeldSet::HeldSet(HeldSet&&) noexcept = default;
HeldSet& HeldSet::operator=(HeldSet&&) noexcept = default;

void HeldSet::Add(Catalog catalog, const std::string& name) {
  Data& data = *data_;
  data.entries.push_back(std::move(catalog.entries));
  std::vector<HeldRow> rows;
  rows.reserve(data.entries.back().size());
  for (const CatalogEntry& entry : data.entries.back()) {
    rows.push_back(HeldRow{entry.disc, entry.isFolder, entry.isLink, entry.size, entry.mtime,
                             entry.path, entry.linkTarget, entry.sha256, entry.discPath});
  }
  int32_t highest = 0;
  for (const CatalogDisc& disc : catalog.discs) highest = std::max(highest, disc.number);
  data.Add(std::move(rows), catalog.archive, catalog.follows.size(), highest, name);
}

void HeldSet::AddText(std::string text, const std::string& file, const std::string& name) {
  Data& data = *data_;
  if (catalog_detail::IsTsvText(text)) {
    auto kept = std::make_unique<const std::string>(std::move(text));
    std::string archive;
    size_t follows = 0;
    const size_t unescaped = data.unescaped.size();
    std::optional<std::vector<HeldRow>> rows = HeldRows(*kept, data.unescaped, archive, follows);
    if (rows) {
      data.texts.push_back(std::move(kept));
      data.Add(std::move(*rows), archive, follows, 0, name);
      return;
    }
    data.unescaped.resize(unescaped);
    text = *kept;
  }
  Add(ParseCatalog(text, file), name);
}

std::optional<HeldFile> HeldSet::ByPath(std::string_view path, int64_t size, int64_t mtime) const {
  // Where several versions match (the same file in two rounds), the one added last answers.
  const HeldRow* held = nullptr;
  data_->AtPath(path, [&](const HeldRow& entry) {
    if (SameFile(entry, size, mtime)) held = &entry;
    return false;
  });
  return held == nullptr ? std::nullopt : std::optional(HeldAs(*held));
}

bool HeldSet::Holds(std::string_view path, int64_t size, int64_t mtime) const {
  return data_->AtPath(path, [&](const HeldRow& entry) { return SameFile(entry, size, mtime); });
}

bool HeldSet::Knows(std::string_view path) const {
  return data_->AtPath(path, [](const HeldRow& entry) { return !entry.isLink; });
}

HeldSet::Folder HeldSet::FilesIn(std::string_view path) const {
  return Folder(this, data_->RunsOf(path));
}

bool HeldSet::Folder::Holds(std::string_view name, int64_t size, int64_t mtime) const {
  return set_->data_->InFolder(
      runs_, name, [&](const HeldRow& entry) { return SameFile(entry, size, mtime); });
}

bool HeldSet::Folder::Knows(std::string_view name) const {
  return set_->data_->InFolder(runs_, name, [](const HeldRow& entry) { return !entry.isLink; });
}

bool HeldSet::Folder::HoldsLink(std::string_view name, std::string_view target) const {
  return set_->data_->InFolder(runs_, name, [&](const HeldRow& entry) {
    return entry.isLink && entry.linkTarget == target;
  });
}

bool HeldSet::MayHoldContent(int64_t size) const { return data_->sizesWithSums.contains(size); }

std::optional<HeldFile> HeldSet::ByContent(std::string_view sha256, int64_t size) const {
  const auto found = data_->bySha.find(sha256);
  if (found == data_->bySha.end() || found->second->size != size) return std::nullopt;
  return HeldAs(*found->second);
}

std::optional<HeldFile> HeldSet::Link(std::string_view path, std::string_view target) const {
  const HeldRow* held = nullptr;
  data_->AtPath(path, [&](const HeldRow& entry) {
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
const std::vector<HeldRow>& HeldSet::Latest() const {
  return data_->rows.empty() ? NoEntries : data_->rows[data_->latest];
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
    held.AddText(catalog_detail::ReadWholeFile(file), file, name);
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

// Meets one top-level entry's shape where the tree keeps it, sorting its files into held and
// new.
class RoundMaker final : public ShapeVisitor {
 public:
  RoundMaker(const std::string& dir, const HeldSet& held, ArchiveRound& round,
             std::unordered_set<std::string>* here)
      : dir_(dir), held_(held), round_(round), here_(here), top_(held.FilesIn({})) {}

  // Judges the entry named `name`; for a folder held in part, its new contents become entries.
  Judged Judge(const FolderTree& tree, const std::string& name) {
    path_ = name;
    tree.VisitShape(name, *this);
    return entry_;
  }

  void Enter(const FolderTree::Item& folder) override {
    const size_t pathLength = path_.size();
    if (!open_.empty()) {
      path_ += '/';
      path_ += folder.name;
    }
    open_.push_back(Open{&folder, pathLength, held_.FilesIn(path_), children_.size()});
  }

  void Leave() override {
    const Open open = open_.back();
    open_.pop_back();
    Judged judged;
    if (open.firstChild == children_.size()) {
      judged.held = held_.FolderDisc(path_) > 0 ? Held::All : Held::None;
    } else {
      bool all = true;
      bool none = true;
      for (size_t i = open.firstChild; i < children_.size(); ++i) {
        all = all && children_[i].judged.held == Held::All;
        none = none && children_[i].judged.held == Held::None;
        judged.kb += children_[i].judged.kb;
      }
      judged.held = all ? Held::All : none ? Held::None : Held::Part;
      if (judged.held == Held::Part) {
        for (size_t i = open.firstChild; i < children_.size(); ++i) {
          const Child& child = children_[i];
          if (child.judged.held != Held::None) continue;
          round_.entries.push_back(Entry{child.isFolder ? EntryKind::Folder : EntryKind::File,
                                         path_ + '/' + *child.name, child.judged.kb, NotPlanned});
        }
      }
    }
    children_.resize(open.firstChild);
    path_.resize(open.pathLength);
    Met(judged, true, &open.folder->name);
  }

  void Leaf(ImageNodeKind kind, const FolderTree::Item& item) override {
    const HeldSet::Folder& files = open_.empty() ? top_ : open_.back().files;
    Judged judged;
    switch (kind) {
      case ImageNodeKind::File:
        judged = JudgeFile(files, item);
        break;
      case ImageNodeKind::Link:
        if (here_ != nullptr) here_->insert(PathOf(item));
        judged.held = files.HoldsLink(item.name, item.linkTarget) ? Held::All : Held::None;
        break;
      case ImageNodeKind::Special:
        judged.held = Held::All;  // no contents to keep
        break;
      case ImageNodeKind::Folder:
        break;
    }
    Met(judged, false, &item.name);
  }

 private:
  struct Open {
    const FolderTree::Item* folder;
    size_t pathLength;  // before its name
    HeldSet::Folder files;
    size_t firstChild;
  };
  struct Child {
    Judged judged;
    bool isFolder = false;
    const std::string* name = nullptr;
  };

  void Met(const Judged& judged, bool isFolder, const std::string* name) {
    if (open_.empty()) {
      entry_ = judged;
      return;
    }
    children_.push_back(Child{judged, isFolder, name});
  }

  // The path of `item` in the folder open last (the entry's own path at the top).
  std::string PathOf(const FolderTree::Item& item) const {
    if (open_.empty()) return path_;
    std::string path = path_;
    path += '/';
    path += item.name;
    return path;
  }

  Judged JudgeFile(const HeldSet::Folder& files, const FolderTree::Item& item) {
    const int64_t kb = BlocksFor(item.size, BlockSize) * (BlockSize / 1024);
    if (here_ != nullptr) here_->insert(PathOf(item));
    bool held = files.Holds(item.name, item.size, item.mtime);
    if (!held && held_.MayHoldContent(item.size)) {
      const std::string path = PathOf(item);
      const std::string sha = Hash(path);
      std::optional<HeldFile> file = sha.empty() ? std::nullopt : held_.ByContent(sha, item.size);
      if (file) {
        held = true;
        if (file->path != path) round_.moved.emplace_back(path, file->path);
        round_.heldByContent.emplace(path, std::move(*file));
      }
    }
    if (held) {
      ++round_.heldFiles;
      round_.heldBytes += item.size;
      return {Held::All, kb};
    }
    ++round_.newFiles;
    round_.newBytes += item.size;
    // Any file the archive had at this path: a changed file, not a new one.
    const bool known = files.Knows(item.name);
    (known ? round_.changed : round_.added).push_back(PathOf(item));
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
  HeldSet::Folder top_;                    // the chosen folder's own files
  std::string path_;                       // of the folder open last
  std::vector<Open> open_;
  std::vector<Child> children_;  // of the folders open, each folder's together
  Judged entry_;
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
      // A whole entry keeps its own measure; held in part, its parts were added as they were met.
      if (maker.Judge(tree, entry.name).held == Held::None) share.round.entries.push_back(entry);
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
    // A file the catalogue kept on no disc (too big for any) was never archived: it is not gone
    // from the discs.
    for (const HeldRow& entry : held.Latest()) {
      if (!entry.isFolder && entry.disc > 0 && !here.contains(std::string(entry.path)) &&
          !movedFrom.contains(entry.PathOnDisc()))
        round.gone.emplace_back(entry.path);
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
