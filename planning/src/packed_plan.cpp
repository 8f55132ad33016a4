#include <algorithm>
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

PackUnit UnitOf(const Medium& medium) {
  if (medium.fitsImage) return {true, PackingCapacityBytes(medium)};
  return {false, DiscCapacityKB - 1};
}

// What goes onto a disc as one: a whole entry, or a part of a split folder.
struct Piece {
  std::string path;  // below the chosen folder, '/' between names
  EntryKind kind = EntryKind::File;
  int64_t sizeKB = 0;  // as the survey measures: every file in whole blocks
  int64_t cost = 0;    // in the pack unit
  ImageNode image;     // the piece with its parent folders above it, for a real medium
  int32_t disc = 0;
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

// The shape of each entry that needs one, read from the folder in one walk: on a real medium
// every entry's, for a split the shape of each entry too big for a disc.
std::vector<std::optional<EntryShape>> ShapesOf(const std::vector<Entry>& entries,
                                                const std::string& chosenDir,
                                                const PlanOptions& options, const PackUnit& unit,
                                                const FolderTree* tree) {
  std::vector<std::optional<EntryShape>> shapes(entries.size());
  if (chosenDir.empty()) return shapes;  // without the folder only the sizes are known
  const auto needed = [&](const Entry& entry) {
    return unit.imageBytes ||
           (options.splitOversize && std::max<int64_t>(entry.sizeKB, 1) > unit.room);
  };
  if (std::none_of(entries.begin(), entries.end(), needed)) return shapes;
  std::optional<SurveyResult> read;
  if (tree == nullptr) {
    SurveyOptions survey;
    survey.keepTree = true;
    read = SurveyFolder(chosenDir, survey);
    tree = &*read.value().tree;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (needed(entries[i])) shapes[i] = tree->Shape(entries[i].name);
  }
  return shapes;
}

// Cuts entries into pieces: each entry whole, or, with splitOversize, a folder too big for a
// disc replaced by its children, again and again down to pieces that fit.
class PieceMaker {
 public:
  PieceMaker(const PlanOptions& options, const PackUnit& unit) : options_(options), unit_(unit) {}

  void Add(std::vector<std::string>& parents, ImageNode node, EntryKind kind, int64_t sizeKB,
           bool complete, std::vector<Piece>& pieces) const {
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
    if (options_.splitOversize && complete && piece.cost > unit_.room &&
        own.kind == ImageNodeKind::Folder && !own.children.empty()) {
      parents.push_back(own.name);
      for (ImageNode& child : own.children) {
        const EntryKind childKind =
            child.kind == ImageNodeKind::Folder ? EntryKind::Folder : EntryKind::File;
        const int64_t childKB = NodeKB(child);
        Add(parents, std::move(child), childKind, childKB, true, pieces);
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
                            const PlanOptions& options, const PackUnit& unit, bool& split) {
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
    std::vector<std::string> parents;
    maker.Add(parents, std::move(node), entry.kind, entry.sizeKB, complete, pieces);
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
                 DiscPlan& plan) {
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
    if (unit.imageBytes) {
      Merge(discImages[static_cast<size_t>(piece.disc - 1)], std::move(piece.image));
    } else {
      disc.used += piece.sizeKB;
    }
  }
  for (size_t d = 0; d < discImages.size(); ++d) {
    DiscUse& disc = plan.discs[d];
    if (disc.entries == 0) continue;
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
  const PackUnit unit = UnitOf(options.medium);
  DiscPlan plan;
  plan.medium = options.medium;
  plan.inSectors = unit.imageBytes;
  plan.capacity = unit.imageBytes ? options.medium.Sectors() : DiscCapacityKB;

  std::vector<std::optional<EntryShape>> shapes = ShapesOf(entries, chosenDir, options, unit, tree);
  std::vector<Piece> pieces = PiecesOf(entries, shapes, options, unit, split);
  shapes.clear();
  const PackPlan packed = PackPieces(pieces, options, unit);
  PlacePieces(pieces, packed, unit, plan);
  plan.entries = PlannedEntries(std::move(entries), pieces, split);
  return plan;
}

}  // namespace discsplit::plan_detail
