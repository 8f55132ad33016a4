#include <algorithm>
#include <map>
#include <string_view>
#include <optional>
#include <stdexcept>
#include <utility>

#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/folder_survey.h"
#include "plan_internal.h"

namespace discsplit::plan_detail {
namespace {

// What the packers count in: on a real medium the bytes each entry adds to its disc's image,
// against what the medium leaves once the image's own structure is set apart; on `dvd` the KB
// the table shows, against a disc one KB smaller (the classic rule places an entry only when it
// is strictly smaller than what is left).
struct PackUnit {
  bool imageBytes = false;
  int64_t room = 0;  // of a disc, in that unit
};

// What the files made for every disc take of it, in the pack unit: counted as entries are, so
// that the entries' costs and theirs add up to no more than the room of an image that fits.
int64_t DiscFilesCost(const std::vector<ImageNode>& files, bool imageBytes) {
  int64_t cost = 0;
  for (const ImageNode& file : files) {
    cost += imageBytes ? std::max(AccountEntry(file, IsoLevel::One).Bytes(),
                                  AccountEntry(file, IsoLevel::Three).Bytes())
                       : BlocksFor(file.bytes, BlockSize) * (BlockSize / 1024);
  }
  return cost;
}

PackUnit UnitOf(const PlanOptions& options) {
  const Medium& medium = options.medium;
  PackUnit unit = medium.fitsImage ? PackUnit{true, PackingCapacityBytes(medium)}
                                   : PackUnit{false, DiscCapacityKB - 1};
  unit.room -= DiscFilesCost(options.discFiles, unit.imageBytes);
  // Room for nothing else: every entry is too big, and the plan says so.
  unit.room = std::max<int64_t>(unit.room, 1);
  return unit;
}

// What goes onto a disc as one: a whole entry, or a part of a split folder.
struct Piece {
  std::string path;  // below the chosen folder, '/' between names
  EntryKind kind = EntryKind::File;
  int64_t sizeKB = 0;  // as the survey measures: every file in whole blocks
  int64_t cost = 0;    // in the pack unit
  ImageNode image;     // the piece with its parent folders above it, for a real medium
  int32_t disc = 0;
  // A part of a file: which span and part it is; the last part also carries the join files,
  // each with its parent folders, and their KB.
  int32_t span = -1;
  size_t part = 0;
  std::vector<ImageNode> joinFiles;
  int64_t joinKB = 0;
};

int64_t NodeKB(const ImageNode& node) {
  if (node.kind == ImageNodeKind::File)
    return BlocksFor(node.bytes, BlockSize) * (BlockSize / 1024);
  int64_t kb = 0;
  for (const ImageNode& child : node.children) kb += NodeKB(child);
  return kb;
}

// The node wrapped in folders for each name of `parents`, outermost first.
ImageNode Nested(const std::vector<std::string>& parents, ImageNode node) {
  for (auto name = parents.rbegin(); name != parents.rend(); ++name) {
    ImageNode folder;
    folder.name = *name;
    folder.kind = ImageNodeKind::Folder;
    folder.children.push_back(std::move(node));
    node = std::move(folder);
  }
  return node;
}

// What `image` adds to a disc at whichever level the disc is imaged: a disc holding a file of
// 4 GiB or more is imaged at level three, and its other entries' names are longer there.
int64_t ImageCost(const ImageNode& image) {
  return std::max(AccountEntry(image, IsoLevel::One).Bytes(),
                  AccountEntry(image, IsoLevel::Three).Bytes());
}

// The node at `path` ('/'-joined) below `node`, a copy; an empty file of the path's last name
// when there is none.
ImageNode DescendantOf(const ImageNode& node, std::string_view path) {
  const std::string_view last = path.substr(path.rfind('/') + 1);
  const ImageNode* at = &node;
  while (at != nullptr && !path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    const auto child = std::find_if(at->children.begin(), at->children.end(),
                                    [&](const ImageNode& c) { return c.name == name; });
    at = child == at->children.end() ? nullptr : &*child;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  if (at != nullptr) return *at;
  ImageNode missing;
  missing.name = std::string(last);
  return missing;
}

// The shape of each entry that needs one, read from the folder in one walk: on a real medium
// every entry's, for a split the shape of each entry too big for a disc.
std::vector<std::optional<EntryShape>> ShapesOf(const std::vector<Entry>& entries,
                                                const std::string& chosenDir,
                                                const PlanOptions& options, const PackUnit& unit,
                                                const FolderTree* tree) {
  std::vector<std::optional<EntryShape>> shapes(entries.size());
  if (chosenDir.empty()) return shapes;  // without the folder only the sizes are known
  const auto needed = [&](const Entry& entry) {
    return unit.imageBytes || ((options.splitOversize || options.splitFiles) &&
                               std::max<int64_t>(entry.sizeKB, 1) > unit.room);
  };
  if (std::none_of(entries.begin(), entries.end(), needed)) return shapes;
  std::optional<SurveyResult> read;
  if (tree == nullptr) {
    SurveyOptions survey;
    survey.keepTree = true;
    read = SurveyFolder(chosenDir, survey);
    tree = &*read.value().tree;
  }
  // A part named by its path (what an archive adds to a folder it holds in part) is cut from
  // its top-level entry's shape, read once for all its parts.
  std::map<std::string, EntryShape, std::less<>> tops;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!needed(entries[i])) continue;
    const std::string& name = entries[i].name;
    const size_t slash = name.find('/');
    if (slash == std::string::npos) {
      shapes[i] = tree->Shape(name);
      continue;
    }
    const std::string top = name.substr(0, slash);
    auto found = tops.find(top);
    if (found == tops.end()) found = tops.emplace(top, tree->Shape(top)).first;
    shapes[i] = EntryShape{DescendantOf(found->second.node, name.substr(slash + 1)),
                           found->second.complete};
  }
  return shapes;
}

// Cuts entries into pieces: each entry whole, or, with splitOversize, a folder too big for a
// disc replaced by its children, again and again down to pieces that fit.
class PieceMaker {
 public:
  PieceMaker(const PlanOptions& options, const PackUnit& unit) : options_(options), unit_(unit) {}

  void Add(std::vector<std::string>& parents, ImageNode node, EntryKind kind, int64_t sizeKB,
           bool complete, std::vector<Piece>& pieces, std::vector<SpannedFile>& spans) const {
    Piece piece;
    piece.sizeKB = sizeKB;
    if (unit_.imageBytes) {
      piece.image = Nested(parents, std::move(node));
      // A shape cut short cannot be counted whole: it fits on no disc, and is not split.
      piece.cost = complete ? ImageCost(piece.image) : unit_.room + 1;
    } else {
      piece.cost = std::max<int64_t>(sizeKB, 1);  // as the classic assignment counts
      piece.image = std::move(node);
    }
    ImageNode& own = Innermost(piece.image, unit_.imageBytes ? parents.size() : 0);
    const bool splitFolders = options_.splitOversize || options_.splitFiles;
    if (options_.splitFiles && complete && piece.cost > unit_.room &&
        own.kind == ImageNodeKind::File && Cut(parents, own, pieces, spans)) {
      return;
    }
    if (splitFolders && complete && piece.cost > unit_.room &&
        own.kind == ImageNodeKind::Folder && !own.children.empty()) {
      parents.push_back(own.name);
      for (ImageNode& child : own.children) {
        const EntryKind childKind =
            child.kind == ImageNodeKind::Folder ? EntryKind::Folder : EntryKind::File;
        const int64_t childKB = NodeKB(child);
        Add(parents, std::move(child), childKind, childKB, true, pieces, spans);
      }
      parents.pop_back();
      return;
    }
    for (const std::string& parent : parents) piece.path += parent + '/';
    piece.path += own.name;
    piece.kind = kind;
    pieces.push_back(std::move(piece));
  }

 private:
  // What a file of `bytes` named `name` adds to a disc, at the end of `parents`.
  [[nodiscard]] int64_t FileCost(const std::vector<std::string>& parents, const std::string& name,
                                 int64_t bytes) const {
    ImageNode file;
    file.name = name;
    file.bytes = bytes;
    if (!unit_.imageBytes) return std::max<int64_t>(NodeKB(file), 1);
    return ImageCost(Nested(parents, std::move(file)));
  }

  // The most bytes, in whole sectors, of a file named `name` that take no more than `room`;
  // 0 when not even an empty one fits.
  [[nodiscard]] int64_t LargestFile(const std::vector<std::string>& parents, const std::string& name,
                                    int64_t room) const {
    if (room <= 0 || FileCost(parents, name, 0) > room) return 0;
    const int64_t unitBytes = unit_.imageBytes ? 1 : 1024;
    int64_t low = 0;  // sectors that fit
    int64_t high = room * unitBytes / SectorBytes + 1;  // sectors that do not
    while (high - low > 1) {
      const int64_t mid = low + (high - low) / 2;
      if (FileCost(parents, name, mid * SectorBytes) <= room) {
        low = mid;
      } else {
        high = mid;
      }
    }
    return low * SectorBytes;
  }

  static std::string Leaf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }

  // Cuts the file `file` (below `parents`) into parts: as many full discs as it takes, and a
  // last part that leaves room for the join files beside it. False when no part can fit.
  bool Cut(const std::vector<std::string>& parents, const ImageNode& file, std::vector<Piece>& pieces,
           std::vector<SpannedFile>& spans) const {
    std::string folder;
    for (const std::string& parent : parents) folder += parent + '/';
    SpannedFile span;
    span.path = folder + file.name;
    span.bytes = file.bytes;
    // The join files name every part, and the parts' names grow with their count's digits:
    // counted again until the count is the one they were counted for.
    size_t count = 2;
    std::vector<int64_t> sizes;
    std::vector<JoinFile> joins;
    int64_t joinCost = 0;
    for (int round = 0; sizes.size() != count; ++round) {
      if (round == 8) return false;
      if (!sizes.empty()) count = sizes.size();
      const std::string partName = Leaf(PartPath(file.name, 0, count));
      span.parts.assign(count, FilePart{});
      joins = JoinFiles(span, std::string(64, '0'));
      joinCost = 0;
      for (const JoinFile& join : joins)
        joinCost += FileCost(parents, Leaf(join.path), static_cast<int64_t>(join.content.size()));
      // Full discs first; the last part, beside the join files, takes what is left. When
      // that is a few sectors too much to fit beside them, it is cut in two.
      const int64_t full = LargestFile(parents, partName, unit_.room);
      const int64_t lastMax = LargestFile(parents, partName, unit_.room - joinCost);
      if (full <= 0 || lastMax < SectorBytes) return false;
      const int64_t fullParts = (file.bytes - 1) / full;
      const int64_t rest = file.bytes - fullParts * full;
      sizes.assign(static_cast<size_t>(fullParts), full);
      if (rest <= lastMax) {
        sizes.push_back(rest);
      } else {
        const int64_t last = std::min(lastMax, rest / 2 / SectorBytes * SectorBytes);
        sizes.push_back(rest - last);
        sizes.push_back(last);
      }
    }
    const auto spanIndex = static_cast<int32_t>(spans.size());
    int64_t offset = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
      span.parts[i] = {offset, sizes[i], 0};
      offset += sizes[i];
      ImageNode part;
      part.name = Leaf(PartPath(span, i));
      part.bytes = sizes[i];
      part.mtime = file.mtime;
      Piece piece;
      piece.path = PartPath(span, i);
      piece.kind = EntryKind::File;
      piece.sizeKB = NodeKB(part);
      piece.cost = FileCost(parents, part.name, part.bytes);
      piece.image = unit_.imageBytes ? Nested(parents, std::move(part)) : std::move(part);
      piece.span = spanIndex;
      piece.part = i;
      if (i + 1 == sizes.size()) {
        piece.cost += joinCost;
        for (const JoinFile& join : joins) {
          ImageNode joinNode;
          joinNode.name = Leaf(join.path);
          joinNode.bytes = static_cast<int64_t>(join.content.size());
          piece.joinKB += NodeKB(joinNode);
          piece.joinFiles.push_back(Nested(parents, std::move(joinNode)));
        }
      }
      pieces.push_back(std::move(piece));
    }
    spans.push_back(std::move(span));
    return true;
  }

  static ImageNode& Innermost(ImageNode& node, size_t depth) {
    ImageNode* inner = &node;
    for (size_t i = 0; i < depth; ++i) inner = &inner->children.front();
    return *inner;
  }

  const PlanOptions& options_;
  const PackUnit& unit_;
};

// The pieces of every entry, in the entries' order; `split` tells whether any entry was cut.
std::vector<Piece> PiecesOf(const std::vector<Entry>& entries,
                            std::vector<std::optional<EntryShape>>& shapes,
                            const PlanOptions& options, const PackUnit& unit, bool& split,
                            std::vector<SpannedFile>& spans) {
  const PieceMaker maker(options, unit);
  std::vector<Piece> pieces;
  split = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& entry = entries[i];
    const size_t before = pieces.size();
    ImageNode node;
    bool complete = true;
    if (shapes[i]) {
      node = std::move(shapes[i]->node);
      complete = shapes[i]->complete;
    } else {
      // Without its shape only the size is known: one file of that many KB.
      node.name = entry.name;
      node.bytes = entry.sizeKB * 1024;
    }
    // A part keeps its path: the folders above it are on its disc too.
    std::vector<std::string> parents;
    if (shapes[i]) {
      for (size_t start = 0, slash; (slash = entry.name.find('/', start)) != std::string::npos;
           start = slash + 1) {
        parents.push_back(entry.name.substr(start, slash - start));
      }
    }
    maker.Add(parents, std::move(node), entry.kind, entry.sizeKB, complete, pieces, spans);
    split = split || pieces.size() != before + 1 || pieces.back().path != entry.name;
  }
  return pieces;
}

PackPlan PackPieces(const std::vector<Piece>& pieces, const PlanOptions& options,
                    const PackUnit& unit) {
  std::vector<int64_t> costs;
  std::vector<std::string> names;
  costs.reserve(pieces.size());
  names.reserve(pieces.size());
  for (const Piece& piece : pieces) {
    costs.push_back(piece.cost);
    names.push_back(piece.path);
  }
  PackRequest request;
  request.sizes = costs;
  request.names = names;
  request.capacity = unit.room;
  request.strategy = options.strategy;
  request.budget = options.budget;
  request.stop = options.stop;
  request.progress = options.progress;
  return Pack(request);
}

// Adds `node` to a disc's entries, joining folders of one name: parts of one split folder
// share their parents on the disc.
void Merge(std::vector<ImageNode>& entries, ImageNode node) {
  const auto same = std::find_if(entries.begin(), entries.end(), [&](const ImageNode& entry) {
    return entry.name == node.name && entry.kind == ImageNodeKind::Folder &&
           node.kind == ImageNodeKind::Folder;
  });
  if (same == entries.end()) {
    entries.push_back(std::move(node));
    return;
  }
  for (ImageNode& child : node.children) Merge(same->children, std::move(child));
}

// Gives each piece its disc and counts what each disc holds; on a real medium the discs' images
// are measured whole, their level included.
void PlacePieces(std::vector<Piece>& pieces, const PackPlan& packed, const PackUnit& unit,
                 const std::vector<ImageNode>& discFiles, DiscPlan& plan) {
  // Only the classic fill opens a first disc for nothing; here an empty folder needs no disc.
  plan.discCount = packed.discCount;
  plan.lowerBound = packed.lowerBound;
  plan.proven = packed.proven;
  plan.discs.resize(static_cast<size_t>(plan.discCount));
  std::vector<std::vector<ImageNode>> discImages(unit.imageBytes ? plan.discs.size() : 0);
  for (size_t i = 0; i < pieces.size(); ++i) {
    Piece& piece = pieces[i];
    piece.disc = packed.disc[i];
    if (piece.disc < 1) {
      plan.tooBig.push_back(piece.path);
      continue;
    }
    DiscUse& disc = plan.discs[static_cast<size_t>(piece.disc - 1)];
    ++disc.entries;
    if (piece.span >= 0) plan.spans[static_cast<size_t>(piece.span)].parts[piece.part].disc = piece.disc;
    if (unit.imageBytes) {
      std::vector<ImageNode>& discImage = discImages[static_cast<size_t>(piece.disc - 1)];
      Merge(discImage, std::move(piece.image));
      for (ImageNode& join : piece.joinFiles) Merge(discImage, std::move(join));
    } else {
      disc.used += piece.sizeKB + piece.joinKB;
    }
  }
  for (size_t d = 0; d < discImages.size(); ++d) {
    DiscUse& disc = plan.discs[d];
    if (disc.entries == 0) continue;
    for (const ImageNode& file : discFiles) discImages[d].push_back(file);
    disc.level = NeededIsoLevel(discImages[d]);
    disc.used = DiscImageSectors(discImages[d]);
    // The costs bound the image from above; a disc over its medium is a fault of the accounting,
    // never a plan to hand out.
    if (disc.used > plan.medium.Sectors()) {
      throw std::logic_error("Disc " + std::to_string(d + 1) + " would take " +
                             std::to_string(disc.used) + " sectors of " +
                             std::to_string(plan.medium.Sectors()));
    }
  }
}

// The plan's entries: each entry with its disc, or, where folders were split, every piece as
// an entry named by its path, smallest first.
std::vector<Entry> PlannedEntries(std::vector<Entry> entries, std::vector<Piece>& pieces,
                                  bool split) {
  if (!split) {
    for (size_t i = 0; i < entries.size(); ++i) entries[i].disc = pieces[i].disc;
    return entries;
  }
  std::vector<Entry> parts;
  parts.reserve(pieces.size());
  for (Piece& piece : pieces) {
    parts.push_back(Entry{piece.kind, std::move(piece.path), piece.sizeKB, piece.disc});
  }
  SortBySize(parts);
  return parts;
}

}  // namespace

DiscPlan PackedAssignment(std::vector<Entry> entries, const std::string& chosenDir,
                          const PlanOptions& options, const FolderTree* tree, bool& split) {
  const PackUnit unit = UnitOf(options);
  DiscPlan plan;
  plan.medium = options.medium;
  plan.inSectors = unit.imageBytes;
  plan.capacity = unit.imageBytes ? options.medium.Sectors() : DiscCapacityKB;

  std::vector<std::optional<EntryShape>> shapes = ShapesOf(entries, chosenDir, options, unit, tree);
  std::vector<Piece> pieces = PiecesOf(entries, shapes, options, unit, split, plan.spans);
  shapes.clear();
  const PackPlan packed = PackPieces(pieces, options, unit);
  PlacePieces(pieces, packed, unit, options.discFiles, plan);
  if (!unit.imageBytes) {
    const int64_t filesKB = DiscFilesCost(options.discFiles, false);
    for (DiscUse& disc : plan.discs) disc.used += disc.entries > 0 ? filesKB : 0;
  }
  plan.entries = PlannedEntries(std::move(entries), pieces, split);
  return plan;
}

}  // namespace discsplit::plan_detail
