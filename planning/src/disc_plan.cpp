#include "discsplit/planning/disc_plan.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "discsplit/planning/image_collect.h"
#include "discsplit/platform/convert.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/folder_listing.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit {
namespace {

// The script names the folder the listing read, by the full path the system resolves, with no
// link left for the script to follow if it is replaced later.
std::string ScriptFolder(const std::string& chosenDir) {
  return chosenDir.empty() ? chosenDir : ResolveFolderPath(chosenDir);
}

bool IsClassicPlan(const PlanOptions& options) {
  return !options.medium.fitsImage && options.strategy == PackStrategy::LargestFirst &&
         !options.splitOversize;
}

// The classic assignment, untouched; the summary figures are read from the table it wrote.
DiscPlan ClassicPlan(EntryTable& table, const std::string& chosenDir, const PlanOptions& options,
                       std::vector<TPackItem>& packItems) {
  table.CustomSort(CompareColumnValues, SizeColumn);
  DiscPlan plan;
  plan.discCount = AssignTable(table, packItems, options.sizeRead);
  plan.medium = options.medium;
  plan.capacity = DiscCapacityKB;
  plan.discs.resize(static_cast<size_t>(plan.discCount));
  std::vector<int64_t> placed;
  for (const TPackItem& item : packItems) {
    const std::string& name = table.Cell(item.RowIndex, NameColumn);
    if (item.Disc < 1) {
      plan.tooBig.push_back(name);
      continue;
    }
    DiscUse& disc = plan.discs[static_cast<size_t>(item.Disc - 1)];
    ++disc.entries;
    disc.used += StrToInt64(table.Cell(item.RowIndex, SizeColumn));
    placed.push_back(item.SizeKB);
  }
  // The rule places an entry only when it is strictly smaller than what is left.
  plan.lowerBound = BestLowerBound(placed, DiscCapacityKB - 1);
  plan.proven = plan.discCount == std::max(plan.lowerBound, 1);
  // An earlier split left disc folders here, listed or made since; moving into them could lose
  // data.
  CheckDiscFolders(table, plan.discCount, chosenDir);
  plan.scriptLines = BuildScriptLines(options.flavour, ScriptFolder(chosenDir), plan.discCount, table);
  return plan;
}

// What goes onto a disc as one: a whole row, or a part of a split folder.
struct Piece {
  std::string path;   // below the chosen folder, '/' between names
  std::string kind;   // the table's kind text
  int64_t sizeKB = 0;  // as the survey measures: every file in whole blocks
  int64_t cost = 0;    // in the packing's unit
  ImageNode image;     // the piece with its parent folders above it, for a real medium
  int32_t disc = 0;
};

int64_t NodeKB(const ImageNode& node) {
  if (node.kind == ImageNodeKind::File) return BlocksFor(node.bytes, BlockSize) * (BlockSize / 1024);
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

class PieceMaker {
 public:
  PieceMaker(const PlanOptions& options, int64_t capacity)
      : options_(options), capacity_(capacity) {}

  void Add(std::vector<std::string>& parents, ImageNode node, const std::string& kind,
           int64_t sizeKB, std::vector<Piece>& pieces) const {
    const bool fitsImage = options_.medium.fitsImage;
    Piece piece;
    piece.sizeKB = sizeKB;
    if (fitsImage) {
      piece.image = Nested(parents, std::move(node));
      piece.cost = ImageCost(piece.image);
    } else {
      piece.cost = std::max<int64_t>(sizeKB, 1);  // as the classic assignment counts
      piece.image = std::move(node);
    }
    ImageNode& own = Innermost(piece.image, parents.size() * (fitsImage ? 1 : 0));
    if (options_.splitOversize && piece.cost > capacity_ && own.kind == ImageNodeKind::Folder &&
        !own.children.empty()) {
      parents.push_back(own.name);
      for (ImageNode& child : own.children) {
        const bool folder = child.kind == ImageNodeKind::Folder;
        const int64_t childKB = NodeKB(child);
        Add(parents, std::move(child), folder ? FolderKindText() : FileKindText(), childKB,
            pieces);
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
  int64_t capacity_;
};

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

DiscPlan PackedPlan(EntryTable& table, const std::string& chosenDir, const PlanOptions& options) {
  table.CustomSort(CompareColumnValues, SizeColumn);
  std::vector<int64_t> sizesKB;
  sizesKB.reserve(static_cast<size_t>(table.Count()));
  for (int row = 0; row < table.Count(); ++row) {
    const std::string& size = table.Cell(row, SizeColumn);
    sizesKB.push_back(options.sizeRead == SizeCellRead::Int32 ? StrToInt(size) : StrToInt64(size));
  }

  DiscPlan plan;
  plan.medium = options.medium;
  const bool fitsImage = options.medium.fitsImage;
  plan.inSectors = fitsImage;
  plan.capacity = fitsImage ? options.medium.Sectors() : DiscCapacityKB;
  const int64_t packCapacity = fitsImage ? PackingCapacityBytes(options.medium) : DiscCapacityKB - 1;

  // The shapes of the rows that need them, read in one walk of the folder.
  std::vector<std::string> shapeNames;
  std::vector<bool> needsShape(static_cast<size_t>(table.Count()), false);
  for (int row = 0; row < table.Count(); ++row) {
    const int64_t sizeKB = sizesKB[static_cast<size_t>(row)];
    const bool needed = !chosenDir.empty() &&
        (fitsImage || (options.splitOversize && std::max<int64_t>(sizeKB, 1) > packCapacity));
    needsShape[static_cast<size_t>(row)] = needed;
    if (needed) shapeNames.push_back(table.Cell(row, NameColumn));
  }
  std::vector<ImageNode> shapes;
  if (!shapeNames.empty()) shapes = CollectImageNodes(chosenDir, shapeNames);

  const PieceMaker maker(options, packCapacity);
  std::vector<Piece> pieces;
  bool anySplit = false;
  size_t nextShape = 0;
  for (int row = 0; row < table.Count(); ++row) {
    const size_t before = pieces.size();
    const std::string& name = table.Cell(row, NameColumn);
    const int64_t sizeKB = sizesKB[static_cast<size_t>(row)];
    ImageNode node;
    if (needsShape[static_cast<size_t>(row)]) {
      node = std::move(shapes[nextShape++]);
    } else {
      // Without the folder only the size is known: one file of that many KB.
      node.name = name;
      node.bytes = sizeKB * 1024;
    }
    std::vector<std::string> parents;
    maker.Add(parents, std::move(node), table.Cell(row, KindColumn), sizeKB, pieces);
    anySplit = anySplit || pieces.size() != before + 1 || pieces.back().path != name;
  }

  std::vector<int64_t> costs;
  std::vector<std::string> names;
  costs.reserve(pieces.size());
  names.reserve(pieces.size());
  for (const Piece& piece : pieces) {
    costs.push_back(piece.cost);
    names.push_back(piece.path);
  }
  PackRequest request;
  request.Sizes = costs;
  request.Names = names;
  request.Capacity = packCapacity;
  request.Strategy = options.strategy;
  request.Budget = options.budget;
  request.Stop = options.stop;
  request.Progress = options.progress;
  const PackPlan packed = Pack(request);
  // Only the classic fill opens a first disc for nothing; here an empty folder needs no disc.
  plan.discCount = packed.DiscCount;
  plan.lowerBound = packed.LowerBound;
  plan.proven = packed.Proven;
  plan.discs.resize(static_cast<size_t>(plan.discCount));

  std::vector<std::vector<ImageNode>> discImages(fitsImage ? plan.discs.size() : 0);
  for (size_t i = 0; i < pieces.size(); ++i) {
    Piece& piece = pieces[i];
    piece.disc = packed.Disc[i];
    if (piece.disc < 1) {
      plan.tooBig.push_back(piece.path);
      continue;
    }
    DiscUse& disc = plan.discs[static_cast<size_t>(piece.disc - 1)];
    ++disc.entries;
    if (fitsImage) {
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
    if (disc.used > options.medium.Sectors()) {
      throw std::logic_error("Disc " + std::to_string(d + 1) + " would take " +
                             std::to_string(disc.used) + " sectors of " +
                             std::to_string(options.medium.Sectors()));
    }
  }

  // Split rows leave the table; their parts come in, named by their paths.
  if (anySplit) {
    EntryTable result;
    for (const Piece& piece : pieces) {
      result.Append(piece.kind, piece.path, std::to_string(piece.sizeKB),
                    std::to_string(piece.disc));
    }
    table = std::move(result);
    table.CustomSort(CompareColumnValues, SizeColumn);
  } else {
    for (int row = 0; row < table.Count(); ++row) {
      table.SetCell(row, DiscColumn, std::to_string(pieces[static_cast<size_t>(row)].disc));
    }
  }

  CheckDiscFolders(table, plan.discCount, chosenDir);
  ScriptPlan script = BuildScriptPlan(ScriptFolder(chosenDir), plan.discCount, table);
  if (fitsImage) {
    script.notes.push_back(
        Arg(Tr("MoveScript", "介质：%1，%2 个 2048 字节的扇区；每个光盘目录的映像按以下方式制作时都能放下："),
            {options.medium.name, std::to_string(options.medium.Sectors())}));
    script.notes.push_back("  xorriso -as mkisofs " + std::string(ImageOptions(IsoLevel::One)) +
                           " -o IMAGE DISC_FOLDER");
    for (size_t d = 0; d < plan.discs.size(); ++d) {
      if (plan.discs[d].level != IsoLevel::Three) continue;
      script.notes.push_back(Arg(Tr("MoveScript", "光盘 %1 含有 4 GiB 或更大的文件：%2"),
                                 {DiscFolderName(static_cast<int32_t>(d + 1)),
                                  ImageOptions(IsoLevel::Three)}));
    }
  }
  plan.scriptLines = ScriptLines(options.flavour, script);
  return plan;
}

}  // namespace

DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                         const PlanOptions& options, std::vector<TPackItem>& packItems) {
  if (IsClassicPlan(options)) return ClassicPlan(table, chosenDir, options, packItems);
  return PackedPlan(table, chosenDir, options);
}

DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                         const PlanOptions& options) {
  std::vector<TPackItem> packItems;
  return ComputeDiscPlan(table, chosenDir, options, packItems);
}

}  // namespace discsplit
