#include "discsplit/planning/iso_accounting.h"

#include <algorithm>
#include <unordered_set>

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
    const auto lead = static_cast<unsigned char>(name[i]);
    size_t length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      length = 1;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      cp = lead & 0x07u;
    }
    bool valid = length > 0 && i + length <= name.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (valid) {
      static constexpr char32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
      valid = cp >= Least[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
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
  int64_t longest = 0;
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
    out.longest = std::max(out.longest, 2 + text);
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
IsoRecord RockRidgeRecord(const ImageNode& node, IsoLevel level) {
  const bool folder = node.kind == ImageNodeKind::Folder;
  const int64_t used = Even(33 + IsoNameBound(node.name, folder, level));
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

// What the children of one folder put in that folder's extents.
struct FolderRecords {
  int64_t isoBytes = 0;
  int64_t isoLargest = 0;
  int64_t continuationCharge = 0;
  int64_t jolietBytes = 0;
};

// Joliet record units of each child that is in the Joliet tree: exact when every name of the
// folder is certain and unique; otherwise each name may be mangled by up to 7 digits (65 at
// most).
std::vector<int64_t> JolietUnits(std::span<const JolietName> names, bool anyMangling) {
  std::vector<int64_t> units;
  units.reserve(names.size());
  for (const JolietName& name : names) {
    const int64_t cut = std::min(name.units, JolietNameUnits);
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

  // Adds `node`, a child of a folder in both trees whose Joliet path is `parentPath` bytes
  // (0 when the parent is not in the Joliet tree), and whose own Joliet record has `jolietUnits`.
  // Returns its records in the parent's extents.
  void AddChild(const ImageNode& node, bool inJoliet, int64_t jolietUnits, FolderRecords& parent) {
    const IsoRecord iso = RockRidgeRecord(node, level_);
    const int64_t sections = SectionsOf(node, level_);
    parent.isoBytes += iso.record * sections;
    parent.isoLargest = std::max(parent.isoLargest, iso.record);
    if (iso.continuation > 0) parent.continuationCharge += ContinuationCharge(iso.continuation) * sections;
    if (inJoliet) parent.jolietBytes += (34 + 2 * jolietUnits) * sections;

    if (node.kind == ImageNodeKind::File) totals_.fileSectors += CeilDiv(node.bytes, SectorBytes);
    if (node.kind != ImageNodeKind::Folder) return;
    const int64_t isoName = IsoNameBound(node.name, true, level_);
    totals_.isoPathBytes += 8 + Even(isoName);
    if (inJoliet) totals_.jolietPathBytes += 8 + 2 * jolietUnits;
  }

  // The extents of `folder`, whose Joliet path is `path` bytes (0: not in the Joliet tree).
  void AddFolder(const ImageNode& folder, int64_t path) {
    FolderRecords records;
    records.isoBytes = 2 * DotRecord;
    records.isoLargest = DotRecord;
    records.jolietBytes = 2 * JolietDotRecord;
    const bool inJoliet = path > 0;

    std::vector<JolietName> names;
    std::vector<const ImageNode*> jolietChildren;
    std::vector<int64_t> childPaths;
    for (const ImageNode& child : folder.children) {
      if (!inJoliet || child.kind == ImageNodeKind::Link || child.kind == ImageNodeKind::Special)
        continue;
      JolietName name = MakeJolietName(child.name);
      // Left out of Joliet only when even the shortest reading of the name is too long.
      const int64_t least = path + 1 + 2 * std::min(name.leastUnits, JolietNameUnits);
      if (least > JolietPathLimit) continue;
      names.push_back(std::move(name));
      jolietChildren.push_back(&child);
      childPaths.push_back(least);
    }
    const std::vector<int64_t> units = JolietUnits(names, MayMangle(names));

    size_t j = 0;
    for (const ImageNode& child : folder.children) {
      const bool childInJoliet = j < jolietChildren.size() && jolietChildren[j] == &child;
      AddChild(child, childInJoliet, childInJoliet ? units[j] : 0, records);
      if (child.kind == ImageNodeKind::Folder) AddFolder(child, childInJoliet ? childPaths[j] : 0);
      if (childInJoliet) ++j;
    }
    totals_.folderSectors += RecordSectors(records.isoBytes, records.isoLargest) +
                             CeilDiv(records.continuationCharge, SectorBytes) +
                             (inJoliet ? RecordSectors(records.jolietBytes, MaxJolietRecord) : 0);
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
  const int64_t units =
      std::min(MangledJolietUnits, std::min(name.units, JolietNameUnits) + MangleDigits);
  const bool inJoliet =
      entry.kind != ImageNodeKind::Link && entry.kind != ImageNodeKind::Special;
  accountant.AddChild(entry, inJoliet, units, parts.root);
  if (entry.kind == ImageNodeKind::Folder)
    accountant.AddFolder(entry, 1 + 1 + 2 * std::min(name.leastUnits, JolietNameUnits));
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
  root.isoBytes = RootDotRecord + DotRecord;
  root.isoLargest = RootDotRecord;
  root.continuationCharge = ContinuationCharge(RockRidgeErBytes);
  root.jolietBytes = 2 * JolietDotRecord;
  int64_t isoPath = PathTableRoot;
  int64_t jolietPath = PathTableRoot;
  SectorCount inside = 0;
  SectorCount files = 0;
  for (const ImageNode& entry : entries) {
    const EntryParts parts = CollectEntry(entry, level);
    root.isoBytes += parts.root.isoBytes;
    root.isoLargest = std::max(root.isoLargest, parts.root.isoLargest);
    root.continuationCharge += parts.root.continuationCharge;
    root.jolietBytes += parts.root.jolietBytes;
    isoPath += parts.totals.isoPathBytes;
    jolietPath += parts.totals.jolietPathBytes;
    inside += parts.totals.folderSectors;
    files += parts.totals.fileSectors;
  }
  const SectorCount structure = SystemArea + Descriptors +
                                RecordSectors(root.isoBytes, root.isoLargest) +
                                CeilDiv(root.continuationCharge, SectorBytes) +
                                2 * CeilDiv(isoPath, SectorBytes) +
                                RecordSectors(root.jolietBytes, MaxJolietRecord) +
                                2 * CeilDiv(jolietPath, SectorBytes) + inside;
  return std::max(structure, LeastImage) + TailBlock + files + Padding;
}

bool DiscFits(std::span<const ImageNode> entries, const Medium& medium) {
  return DiscImageSectors(entries) <= medium.Sectors();
}

}  // namespace discsplit
