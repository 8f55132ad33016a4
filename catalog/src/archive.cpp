#include "discsplit/catalog/archive.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <array>
#include <chrono>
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

}  // namespace

struct HeldSet::Data {
  // What the rows below point into: the catalogues' texts, the names that had to be unescaped,
  // and the entries of catalogues read whole; none of them moves once added.
  std::vector<std::unique_ptr<const std::string>> texts;
  std::deque<std::string> unescaped;
  std::vector<std::vector<CatalogEntry>> entries;
  std::vector<std::vector<HeldRow>> rows;  // a catalogue's each
  // Files and links on a disc; a path may be there in several versions (a file changed between
  // rounds).
  std::vector<const HeldRow*> files;
  // `files` by path, open addressing with linear probing: a million lookups as a folder is set
  // against the archive cost a node and a key fetched from afar each in a node-based map.
  struct Slot {
    const HeldRow* file = nullptr;  // nullptr: empty
    size_t hash = 0;  // to pass other paths without fetching them
  };
  std::vector<Slot> byPath;
  std::unordered_map<std::string_view, const HeldRow*> bySha;
  std::unordered_set<int64_t> sizesWithSums;
  std::unordered_map<std::string_view, int32_t> folders;
  int32_t highestDisc = 0;
  std::string archiveId;
  size_t latestFollows = 0;
  size_t latest = 0;
  std::vector<std::string> names;

  void Index(const HeldRow* file) {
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
    const size_t indexed = files.size();
    for (const HeldRow& entry : rows.back()) {
      highestDisc = std::max(highestDisc, entry.disc);
      if (entry.disc <= 0) continue;  // on no disc: nothing holds it
      if (entry.isFolder) {
        folders.emplace(entry.path, entry.disc);
        continue;
      }
      files.push_back(&entry);
      if (!entry.isLink && !entry.sha256.empty()) {
        bySha.emplace(entry.sha256, &entry);
        sizesWithSums.insert(entry.size);
      }
    }
    IndexFrom(indexed);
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
      const HeldRow& entry = *byPath[at].file;
      if (entry.path == path && found(entry)) return true;
    }
    return false;
  }
};

namespace {

HeldFile HeldAs(const HeldRow& entry) {
  return HeldFile{entry.disc, std::string(entry.PathOnDisc()), std::string(entry.sha256)};
}

const std::vector<HeldRow> NoEntries;

bool HeldOrder(const HeldRow& a, const HeldRow& b) {
  if (a.disc != b.disc) return a.disc < b.disc;
  const auto key = [](char c) {
    return c == '/' ? 0 : static_cast<int>(static_cast<unsigned char>(c)) + 1;
  };
  return std::lexicographical_compare(a.path.begin(), a.path.end(), b.path.begin(), b.path.end(),
                                      [&](char x, char y) { return key(x) < key(y); });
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
  rows.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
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
    if (!entry.isLink && entry.size == size && entry.mtime == mtime) held = &entry;
    return false;
  });
  return held == nullptr ? std::nullopt : std::optional(HeldAs(*held));
}

bool HeldSet::Holds(std::string_view path, int64_t size, int64_t mtime) const {
  return data_->AtPath(path, [&](const HeldRow& entry) {
    return !entry.isLink && entry.size == size && entry.mtime == mtime;
  });
}

void HeldSet::Prefetch(std::string_view path) const {
  const std::vector<Data::Slot>& slots = data_->byPath;
  if (slots.empty()) return;
  __builtin_prefetch(&slots[std::hash<std::string_view>()(path) & (slots.size() - 1)]);
}

bool HeldSet::Knows(std::string_view path) const {
  return data_->AtPath(path, [](const HeldRow& entry) { return !entry.isLink; });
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
    for (const ImageNode& child : node.children) {
      if (child.kind != ImageNodeKind::File) continue;
      const size_t length = path.size();
      path += '/';
      path += child.name;
      held_.Prefetch(path);
      path.resize(length);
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
    for (const HeldRow& entry : held.Latest()) {
      if (!entry.isFolder && !here.contains(std::string(entry.path)) &&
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
