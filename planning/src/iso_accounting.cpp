#include "discsplit/planning/iso_accounting.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "discsplit/platform/utf8.h"

namespace discsplit {

namespace {

// A directory record never exceeds 254 bytes; Rock Ridge fields that do not fit go to a
// continuation area.
constexpr int64_t MaxIsoRecord = 254;
// "." and ".." with PX and TF; the root's "." also has SP and a CE for the ER.
constexpr int64_t DotRecord = 96;
constexpr int64_t RootDotRecord = 132;
constexpr int64_t RockRidgeErBytes = 237;
constexpr int64_t JolietDotRecord = 34;
// Joliet names are cut at 64 characters; a mangled one has up to 65.
constexpr int64_t JolietNameUnits = 64;
constexpr int64_t MangledJolietUnits = 65;
constexpr int64_t MangleDigits = 7;
constexpr int64_t MaxJolietRecord = 34 + 2 * MangledJolietUnits;
constexpr int64_t JolietPathLimit = 240;
// A file above this is recorded in parts of this size at level three.
constexpr int64_t SectionBytes = 0xFFFFF800;
constexpr int64_t PathTableRoot = 10;
constexpr int64_t SystemArea = 16;
constexpr int64_t Descriptors = 3;  // primary, Joliet, terminator
constexpr int64_t LeastImage = 32;  // data never starts below this sector
constexpr int64_t TailBlock = 1;    // one sector between the structure and the data
constexpr int64_t Padding = 150;    // xorriso's default -pad of 300 KiB

int64_t Even(int64_t n) { return n + (n & 1); }
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// The most sectors records of `total` bytes, none above `maxRecord`, take in any order when no
// record crosses a sector: every full sector but the last was closed by a record that did not
// fit, so it holds at least 2049 − maxRecord bytes.
SectorCount RecordSectors(int64_t total, int64_t maxRecord) {
  if (total <= 0) return 0;
  if (total <= SectorBytes) return 1;
  return (total - 1) / (SectorBytes + 1 - maxRecord) + 1;
}

// The same for continuation areas, which may be larger than a sector: a sector's waste is
// less than the area that did not fit, so charging each area twice (an area of a sector or more
// plus a sector) covers it.
int64_t ContinuationCharge(int64_t area) { return area + std::min(area, SectorBytes); }

// ISO 9660 name length for a record, as long as the level lets `name` become after mangling:
// level one keeps 8 characters of the name, the extension cut to 3, ".", and ";1" on files;
// level three up to 31 characters and ";1" on files.
int64_t IsoNameBound(std::string_view name, bool folder, IsoLevel level) {
  if (level == IsoLevel::Three) return folder ? 31 : 33;
  const size_t dot = name.rfind('.');
  const int64_t ext = dot == std::string_view::npos
                          ? 0
                          : std::min<int64_t>(3, static_cast<int64_t>(name.size() - dot - 1));
  if (folder) return 8 + (ext > 0 ? 1 + ext : 0);
  return 8 + 1 + ext + 2;
}

struct JolietName {
  std::u16string text;  // as libisofs makes it, when `certain`
  int64_t units = 0;    // before cutting at 64: bytes that are not UTF-8 count one each
  int64_t leastUnits = 0;  // a run of such bytes counts one
  bool certain = true;     // false when the name was cut or held bytes libisofs replaces its own way
};

// UCS-2 of a UTF-8 name: a character outside the BMP becomes '_'.
JolietName MakeJolietName(std::string_view name) {
  JolietName out;
  bool inBadRun = false;
  size_t i = 0;
  while (i < name.size()) {
    char32_t cp = 0;
    const size_t length = DecodeUtf8(name, i, cp);
    const bool valid = length > 0;
    if (!valid) {
      out.text.push_back(u'_');
      ++out.units;
      if (!inBadRun) ++out.leastUnits;
      inBadRun = true;
      out.certain = false;
      ++i;
      continue;
    }
    inBadRun = false;
    // Joliet forbids these; where libisofs puts what in their place is not counted on.
    if (cp < 0x20 || cp == U'*' || cp == U'/' || cp == U':' || cp == U';' || cp == U'?' ||
        cp == U'\\')
      out.certain = false;
    out.text.push_back(cp > 0xFFFF ? u'_' : static_cast<char16_t>(cp));
    ++out.units;
    ++out.leastUnits;
    i += length;
  }
  if (out.units > JolietNameUnits) {
    out.certain = false;
    out.text.resize(JolietNameUnits);
  }
  return out;
}

// Bytes of the SL field's component records for a link target.
struct LinkComponents {
  int64_t bytes = 0;  // 2 a component plus its text ("." and ".." take no text)
  int64_t count = 0;
};

LinkComponents ComponentsOf(std::string_view target) {
  LinkComponents out;
  size_t start = 0;
  while (true) {
    const size_t slash = target.find('/', start);
    const std::string_view part =
        target.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                             : slash - start);
    const int64_t text = (part == "." || part == "..") ? 0 : static_cast<int64_t>(part.size());
    out.bytes += 2 + text;
    ++out.count;
    if (slash == std::string_view::npos || slash + 1 == target.size()) break;
    start = slash + 1;
  }
  return out;
}

struct IsoRecord {
  int64_t record = 0;  // bytes in the directory, at most MaxIsoRecord
  int64_t continuation = 0;  // bytes of its continuation area, 0 for none
};

// The record of a child in the ISO tree with its Rock Ridge fields (PX 36, TF 26, NM, SL for a
// link, PN for a device) and, when they do not fit in 254 bytes, the part that goes to a
// continuation area behind a CE field of 28 bytes: as much of NM as fits stays, a link's SL goes
// whole.
IsoRecord RockRidgeRecord(const ImageNode& node, int64_t isoNameLength) {
  const int64_t used = Even(33 + isoNameLength);
  const int64_t space = MaxIsoRecord - used;
  const int64_t fixed = 36 + 26 + (node.kind == ImageNodeKind::Special ? 20 : 0);
  const int64_t nameBytes = static_cast<int64_t>(node.name.size());
  const bool link = node.kind == ImageNodeKind::Link;
  const LinkComponents components = link ? ComponentsOf(node.linkTarget) : LinkComponents{};
  const int64_t slField = link ? 5 + components.bytes : 0;

  IsoRecord out;
  const int64_t whole = fixed + 5 + nameBytes + slField;
  // A shorter real name leaves more room, so this bounds the record in every case.
  out.record = std::min(MaxIsoRecord, used + Even(whole));
  if (whole <= space) return out;

  int64_t su = fixed + 28;
  bool nameContinues = false;
  if (su + 5 + nameBytes <= space) {
    su += 5 + nameBytes;
  } else {
    out.continuation = 5 + nameBytes - (space - su - 5);
    nameContinues = true;
  }
  if (link && (nameContinues || su + slField > space)) {
    // SL fields of at most 255 bytes, a component of more than 250 split over two.
    const int64_t fields = components.count + components.bytes / 248 + 1;
    out.continuation += components.bytes + 5 * fields + 2 * (components.bytes / 248 + 1);
  }
  return out;
}

// Sections a file is recorded in.
int64_t SectionsOf(const ImageNode& node, IsoLevel level) {
  if (node.kind != ImageNodeKind::File || level == IsoLevel::One || node.bytes <= SectionBytes)
    return 1;
  return CeilDiv(node.bytes, SectionBytes);
}

// The ISO 9660 level-one name libisofs gives a name of plain printable ASCII that neither
// starts nor ends with a dot, without the ";1" of a file; nothing for any other name, whose
// form depends on the character conversion. Up to 8 characters before the last dot and 3 after
// it, upper case, anything but letters, digits and '_' made '_'; files always have the dot.
std::optional<std::string> PlainIsoName(std::string_view name, bool folder) {
  if (name.empty() || name.front() == '.' || name.back() == '.') return std::nullopt;
  for (char c : name)
    if (c < 0x20 || c > 0x7E) return std::nullopt;
  const auto map = [](std::string_view part, size_t length) {
    std::string out;
    for (char c : part.substr(0, length)) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      const bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      out.push_back(keep ? c : '_');
    }
    return out;
  };
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return folder ? map(name, 8) : map(name, 8) + ".";
  return map(name.substr(0, dot), 8) + "." + map(name.substr(dot + 1), 3);
}

// A record whose name and so whose place in its folder is known.
struct PlacedRecord {
  std::string key;  // the sort key: the ISO name without version, or the Joliet name
  int64_t bytes = 0;
  int64_t copies = 1;  // the sections of a large file, one after another
  const ImageNode* node = nullptr;  // ISO records: to measure the record again once renamed
};

// What the children of one folder put in that folder's extents: bounds for any order, and the
// records themselves while every name is known.
struct FolderRecords {
  int64_t isoBytes = 0;
  int64_t isoLargest = 0;
  int64_t continuationCharge = 0;
  int64_t jolietBytes = 0;
  bool isoKnown = true;
  std::vector<PlacedRecord> isoRecords;
  bool jolietKnown = true;
  std::vector<PlacedRecord> jolietRecords;

  void Append(FolderRecords&& other) {
    isoBytes += other.isoBytes;
    isoLargest = std::max(isoLargest, other.isoLargest);
    continuationCharge += other.continuationCharge;
    jolietBytes += other.jolietBytes;
    isoKnown = isoKnown && other.isoKnown;
    jolietKnown = jolietKnown && other.jolietKnown;
    for (PlacedRecord& record : other.isoRecords) isoRecords.push_back(std::move(record));
    for (PlacedRecord& record : other.jolietRecords) jolietRecords.push_back(std::move(record));
  }
};

// Sectors of an extent holding `dots` bytes of "." and "..", then `records` in byte order of
// their names (a name before its longer namesakes), none crossing a sector; nothing when two
// names are alike, which libisofs renames.
std::optional<SectorCount> PackInNameOrder(int64_t dots, std::vector<PlacedRecord>& records) {
  std::sort(records.begin(), records.end(),
            [](const PlacedRecord& a, const PlacedRecord& b) { return a.key < b.key; });
  for (size_t i = 1; i < records.size(); ++i)
    if (records[i].key == records[i - 1].key) return std::nullopt;
  SectorCount sectors = 1;
  int64_t used = dots;
  for (const PlacedRecord& record : records)
    for (int64_t copy = 0; copy < record.copies; ++copy) {
      if (used + record.bytes > SectorBytes) {
        ++sectors;
        used = 0;
      }
      used += record.bytes;
    }
  return sectors;
}

// Renames ISO names that are alike the way libisofs does at level one, so that their lengths
// and order are known: in each run of equal names (in name order), every one gets the name cut
// to 8 − d characters (a file keeps its extension) and a number of d digits, the lowest not
// yet taken, d growing from 1 until the whole run fits. False when no d up to 7 does.
bool RenameAlikeLevelOne(std::vector<PlacedRecord>& records) {
  const auto byKey = [](const PlacedRecord& a, const PlacedRecord& b) { return a.key < b.key; };
  std::sort(records.begin(), records.end(), byKey);
  bool renamed = false;
  // Names in use, each held by the record that first had it.
  std::unordered_map<std::string, const PlacedRecord*> taken;
  for (const PlacedRecord& record : records) taken.emplace(record.key, &record);
  for (size_t i = 0; i < records.size();) {
    size_t j = i;
    while (j + 1 < records.size() && records[j + 1].key == records[i].key) ++j;
    if (j == i) {
      ++i;
      continue;
    }
    const bool folder = records[i].node->kind == ImageNodeKind::Folder;
    bool ok = false;
    for (int digits = 1; digits < 8 && !ok; ++digits) {
      const std::string current = records[i].key;
      const size_t dot = folder ? std::string::npos : current.rfind('.');
      std::string name = dot == std::string::npos ? current : current.substr(0, dot);
      const std::string ext = dot == std::string::npos ? "" : current.substr(dot + 1);
      const size_t keep = static_cast<size_t>(8 - digits);
      if (name.size() > keep) name.resize(keep);
      int64_t limit = 1;
      for (int d = 0; d < digits; ++d) limit *= 10;
      int64_t change = 0;
      ok = true;
      for (size_t k = i; k <= j && ok; ++k) {
        std::string candidate;
        while (true) {
          std::string number = std::to_string(change);
          number.insert(0, static_cast<size_t>(digits) - std::min(number.size(), static_cast<size_t>(digits)), '0');
          candidate = name + number + (dot == std::string::npos ? "" : "." + ext);
          if (++change > limit) {
            ok = false;
            break;
          }
          if (taken.find(candidate) == taken.end()) break;
        }
        if (!ok) break;
        const auto held = taken.find(records[k].key);
        if (held != taken.end() && held->second == &records[k]) taken.erase(held);
        records[k].key = candidate;
        taken.emplace(candidate, &records[k]);
        const int64_t length = static_cast<int64_t>(candidate.size()) + (folder ? 0 : 2);
        records[k].bytes = RockRidgeRecord(*records[k].node, length).record;
        renamed = true;
      }
    }
    if (!ok) return false;
    i = j + 1;
  }
  if (renamed) std::sort(records.begin(), records.end(), byKey);
  return true;
}

// Sectors of a folder's extents in both trees and of its continuation areas.
SectorCount ExtentSectors(FolderRecords& records, int64_t isoDots, int64_t isoDotLargest,
                          int64_t jolietDots, bool inJoliet) {
  std::optional<SectorCount> iso;
  if (records.isoKnown && RenameAlikeLevelOne(records.isoRecords))
    iso = PackInNameOrder(isoDots, records.isoRecords);
  SectorCount sectors = iso ? *iso
                            : RecordSectors(isoDots + records.isoBytes,
                                            std::max(records.isoLargest, isoDotLargest));
  sectors += CeilDiv(records.continuationCharge, SectorBytes);
  if (!inJoliet) return sectors;
  std::optional<SectorCount> joliet;
  if (records.jolietKnown) joliet = PackInNameOrder(jolietDots, records.jolietRecords);
  return sectors + (joliet ? *joliet
                           : RecordSectors(jolietDots + records.jolietBytes, MaxJolietRecord));
}

// Joliet record units of each child that is in the Joliet tree: exact when every name of the
// folder is certain and unique; otherwise each name may be mangled by up to 7 digits (65 at
// most). A file name with a dot keeps 65 characters when it has no more.
int64_t CutUnits(int64_t units, bool dottedFile) {
  return std::min(units, dottedFile ? MangledJolietUnits : JolietNameUnits);
}

bool DottedFile(const ImageNode& node) {
  return node.kind != ImageNodeKind::Folder && node.name.find('.') != std::string::npos;
}

std::vector<int64_t> JolietUnits(std::span<const JolietName> names,
                                 std::span<const ImageNode* const> nodes, bool anyMangling) {
  std::vector<int64_t> units;
  units.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const int64_t cut = CutUnits(names[i].units, DottedFile(*nodes[i]));
    units.push_back(anyMangling ? std::min(MangledJolietUnits, cut + MangleDigits) : cut);
  }
  return units;
}

bool MayMangle(std::span<const JolietName> names) {
  std::unordered_set<std::u16string> seen;
  for (const JolietName& name : names) {
    if (!name.certain) return true;
    if (!seen.insert(name.text).second) return true;
  }
  return false;
}

// A Joliet name whose place is known: plain ASCII, certain, not cut.
bool PlainJolietName(std::string_view name, const JolietName& joliet) {
  if (!joliet.certain || name.empty() || name.back() == '.') return false;
  for (char c : name)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

struct Totals {
  SectorCount fileSectors = 0;
  SectorCount folderSectors = 0;  // extents and continuation areas of folders inside entries
  int64_t isoPathBytes = 0;       // one path table; the image has two of each
  int64_t jolietPathBytes = 0;
  IsoLevel level = IsoLevel::One;
};

class Accountant {
 public:
  explicit Accountant(IsoLevel level) : level_(level) { totals_.level = level; }

  // Adds `node`, a child of a folder, with its records in that folder's extents: in the
  // Joliet tree with `jolietUnits` when `inJoliet`, `jolietKey` when its place there is known.
  void AddChild(const ImageNode& node, bool inJoliet, int64_t jolietUnits,
                const std::optional<std::string>& jolietKey, FolderRecords& parent) {
    const bool folder = node.kind == ImageNodeKind::Folder;
    const int64_t sections = SectionsOf(node, level_);
    const IsoRecord bound = RockRidgeRecord(node, IsoNameBound(node.name, folder, level_));
    parent.isoBytes += bound.record * sections;
    parent.isoLargest = std::max(parent.isoLargest, bound.record);
    if (bound.continuation > 0)
      parent.continuationCharge += ContinuationCharge(bound.continuation) * sections;
    std::optional<std::string> isoName;
    if (level_ == IsoLevel::One) isoName = PlainIsoName(node.name, folder);
    if (isoName) {
      const int64_t length = static_cast<int64_t>(isoName->size()) + (folder ? 0 : 2);
      parent.isoRecords.push_back(
          {*isoName, RockRidgeRecord(node, length).record, sections, &node});
    } else {
      parent.isoKnown = false;
    }
    if (inJoliet) {
      parent.jolietBytes += (34 + 2 * jolietUnits) * sections;
      if (jolietKey)
        parent.jolietRecords.push_back({*jolietKey, 34 + 2 * jolietUnits, sections, nullptr});
      else
        parent.jolietKnown = false;
    }

    if (node.kind == ImageNodeKind::File) totals_.fileSectors += CeilDiv(node.bytes, SectorBytes);
    if (!folder) return;
    totals_.isoPathBytes += 8 + Even(IsoNameBound(node.name, true, level_));
    if (inJoliet) totals_.jolietPathBytes += 8 + 2 * jolietUnits;
  }

  // The extents of `folder`, whose Joliet path is `path` bytes (0: not in the Joliet tree).
  void AddFolder(const ImageNode& folder, int64_t path) {
    FolderRecords records;
    const bool inJoliet = path > 0;

    std::vector<JolietName> names;
    std::vector<const ImageNode*> jolietChildren;
    std::vector<int64_t> childPaths;
    for (const ImageNode& child : folder.children) {
      if (!inJoliet || child.kind == ImageNodeKind::Link || child.kind == ImageNodeKind::Special)
        continue;
      JolietName name = MakeJolietName(child.name);
      // Left out of Joliet only when even the shortest reading of the name is too long.
      const int64_t least = path + 1 + 2 * CutUnits(name.leastUnits, DottedFile(child));
      if (least > JolietPathLimit) continue;
      names.push_back(std::move(name));
      jolietChildren.push_back(&child);
      childPaths.push_back(least);
    }
    const bool mayMangle = MayMangle(names);
    const std::vector<int64_t> units = JolietUnits(names, jolietChildren, mayMangle);

    size_t j = 0;
    for (const ImageNode& child : folder.children) {
      const bool childInJoliet = j < jolietChildren.size() && jolietChildren[j] == &child;
      std::optional<std::string> key;
      if (childInJoliet && !mayMangle && PlainJolietName(child.name, names[j])) key = child.name;
      AddChild(child, childInJoliet, childInJoliet ? units[j] : 0, key, records);
      if (child.kind == ImageNodeKind::Folder) AddFolder(child, childInJoliet ? childPaths[j] : 0);
      if (childInJoliet) ++j;
    }
    totals_.folderSectors +=
        ExtentSectors(records, 2 * DotRecord, DotRecord, 2 * JolietDotRecord, inJoliet);
  }

  [[nodiscard]] const Totals& Result() const { return totals_; }

 private:
  IsoLevel level_;
  Totals totals_;
};

// An entry at the root: its records there and everything beneath.
struct EntryParts {
  Totals totals;
  FolderRecords root;  // what it adds to the root's extents
};

EntryParts CollectEntry(const ImageNode& entry, IsoLevel level) {
  Accountant accountant(level);
  EntryParts parts;
  // Names at the root meet names of other entries only on the disc, so they may always be
  // mangled.
  const JolietName name = MakeJolietName(entry.name);
  const bool dotted = DottedFile(entry);
  const bool inJoliet =
      entry.kind != ImageNodeKind::Link && entry.kind != ImageNodeKind::Special;
  // Exact when the disc turns out to have no two names alike; bounded for the sum otherwise.
  std::optional<std::string> key;
  if (PlainJolietName(entry.name, name)) key = entry.name;
  const int64_t exactUnits = CutUnits(name.units, dotted);
  accountant.AddChild(entry, inJoliet, exactUnits, key, parts.root);
  if (inJoliet) {
    parts.root.jolietBytes +=
        (std::min(MangledJolietUnits, exactUnits + MangleDigits) - exactUnits) * 2 *
        SectionsOf(entry, level);
    if (!name.certain) parts.root.jolietKnown = false;
  }
  if (entry.kind == ImageNodeKind::Folder)
    accountant.AddFolder(entry, 1 + 1 + 2 * CutUnits(name.leastUnits, dotted));
  parts.totals = accountant.Result();
  return parts;
}

IsoLevel Higher(IsoLevel a, IsoLevel b) { return a == IsoLevel::Three ? a : b; }

// Inflation of a root record for records that cannot cross a sector (see RecordSectors).
int64_t RootIsoCharge(int64_t bytes) {
  return CeilDiv(bytes * SectorBytes, SectorBytes + 1 - MaxIsoRecord);
}
int64_t RootJolietCharge(int64_t bytes) {
  return CeilDiv(bytes * SectorBytes, SectorBytes + 1 - MaxJolietRecord);
}

// Sectors every image has at least: up to its root path tables.
constexpr SectorCount SmallestStructure = SystemArea + Descriptors + 1 + 1 + 2 + 1 + 2;

}  // namespace

std::string_view ImageOptions(IsoLevel level) {
  return level == IsoLevel::Three ? "-R -J -input-charset UTF-8 -iso-level 3"
                                  : "-R -J -input-charset UTF-8";
}

IsoLevel NeededIsoLevel(const ImageNode& node) {
  if (node.kind == ImageNodeKind::File)
    return node.bytes >= IsoLevel1FileLimit ? IsoLevel::Three : IsoLevel::One;
  for (const ImageNode& child : node.children)
    if (NeededIsoLevel(child) == IsoLevel::Three) return IsoLevel::Three;
  return IsoLevel::One;
}

IsoLevel NeededIsoLevel(std::span<const ImageNode> entries) {
  for (const ImageNode& entry : entries)
    if (NeededIsoLevel(entry) == IsoLevel::Three) return IsoLevel::Three;
  return IsoLevel::One;
}

EntryAccount AccountEntry(const ImageNode& entry, IsoLevel level) {
  const IsoLevel used = Higher(level, NeededIsoLevel(entry));
  const EntryParts parts = CollectEntry(entry, used);
  EntryAccount account;
  account.level = NeededIsoLevel(entry);
  account.ownSectors = parts.totals.fileSectors + parts.totals.folderSectors;
  account.sharedBytes = RootIsoCharge(parts.root.isoBytes) + parts.root.continuationCharge +
                        RootJolietCharge(parts.root.jolietBytes) +
                        2 * parts.totals.isoPathBytes + 2 * parts.totals.jolietPathBytes;
  return account;
}

SectorCount EntryCost(const ImageNode& entry, IsoLevel level) {
  return AccountEntry(entry, level).Sectors();
}

SectorCount DiscReserve() {
  // The shared structures in whole sectors are each at most one sector more than their bytes
  // (see RecordSectors); their fixed bytes are charged here, the entries' bytes to the entries.
  const int64_t fixedBytes = RootIsoCharge(RootDotRecord + DotRecord) +
                             ContinuationCharge(RockRidgeErBytes) +
                             RootJolietCharge(2 * JolietDotRecord) + 2 * PathTableRoot +
                             2 * PathTableRoot;
  return SmallestStructure + (LeastImage - SmallestStructure) + TailBlock + Padding +
         CeilDiv(fixedBytes, SectorBytes);
}

SectorCount PackingCapacity(const Medium& medium) {
  return std::max<SectorCount>(0, medium.Sectors() - DiscReserve());
}

int64_t PackingCapacityBytes(const Medium& medium) { return PackingCapacity(medium) * SectorBytes; }

SectorCount DiscImageSectors(std::span<const ImageNode> entries) {
  const IsoLevel level = NeededIsoLevel(entries);
  FolderRecords root;
  root.continuationCharge = ContinuationCharge(RockRidgeErBytes);
  int64_t isoPath = PathTableRoot;
  int64_t jolietPath = PathTableRoot;
  SectorCount inside = 0;
  SectorCount files = 0;
  for (const ImageNode& entry : entries) {
    EntryParts parts = CollectEntry(entry, level);
    root.Append(std::move(parts.root));
    isoPath += parts.totals.isoPathBytes;
    jolietPath += parts.totals.jolietPathBytes;
    inside += parts.totals.folderSectors;
    files += parts.totals.fileSectors;
  }
  const SectorCount structure =
      SystemArea + Descriptors +
      ExtentSectors(root, RootDotRecord + DotRecord, RootDotRecord, 2 * JolietDotRecord, true) +
      2 * CeilDiv(isoPath, SectorBytes) + 2 * CeilDiv(jolietPath, SectorBytes) + inside;
  return std::max(structure, LeastImage) + TailBlock + files + Padding;
}

bool DiscFits(std::span<const ImageNode> entries, const Medium& medium) {
  return DiscImageSectors(entries) <= medium.Sectors();
}

}  // namespace discsplit
