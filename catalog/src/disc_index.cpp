/*
 * Plans discs that keep room for an index: the catalogue as HTML and as TSV, and a list of
 * checksums. The index describes the plan, yet its size changes how much the discs can hold, so
 * neither can be finished first. PlanWithDiscIndex therefore plans with a guessed room, has
 * MakeDiscIndex build the index for that plan, and repeats with more room until the three files
 * fit.
 */
#include "discsplit/catalog/disc_index.h"

#include <algorithm>
#include <utility>

#include "discsplit/catalog/catalog.h"
#include "discsplit/catalog/plan_catalog.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit {
namespace {

// A first room for each file: a sector, the least a file takes; the rounds raise it to what
// the index needs, so no more is kept than that.
constexpr int64_t FirstRoom = 2048;

// Rounds up to full sectors: with sectors of 2048 bytes, 2049 becomes 4096, while 2048 and 0 stay
// as they are.
int64_t WholeSectors(int64_t bytes) { return (bytes + SectorBytes - 1) / SectorBytes * SectorBytes; }

// The three sizes have the same type, so swapping two of them would compile; the order is HTML,
// TSV, checksums.
std::vector<ImageNode> IndexNodes(int64_t html, int64_t tsv, int64_t sums) {
  const auto file = [](std::string_view name, int64_t bytes) {
    ImageNode node;
    node.name = std::string(name);
    node.kind = ImageNodeKind::File;
    node.bytes = bytes;
    return node;
  };
  return {file(DiscIndexHtmlName, html), file(DiscIndexTsvName, tsv), file(DiscChecksumsName, sums)};
}

}  // namespace

bool IsDiscIndexPath(std::string_view path) {
  return path == DiscIndexHtmlName || path == DiscIndexTsvName || path == DiscChecksumsName;
}

// The line format of sha256sum, where a backslash before the digest says that the name is escaped.
// A name a\b is written as a\\b and its line starts with a backslash.
std::string ChecksumLine(std::string_view sha256Hex, std::string_view path) {
  std::string name;
  name.reserve(path.size());
  bool escaped = false;
  for (const char c : path) {
    switch (c) {
      case '\\': name += "\\\\"; escaped = true; break;
      case '\n': name += "\\n"; escaped = true; break;
      case '\r': name += "\\r"; escaped = true; break;
      default: name += c;
    }
  }
  std::string line = escaped ? "\\" : "";
  line.append(sha256Hex);
  line += "  ";
  line += name;
  line += '\n';
  return line;
}

DiscIndex MakeDiscIndex(const std::string& chosenDir, const FolderTree& tree, const DiscPlan& plan,
                        bool followLinks, const DiscPathOf& discPath, const IndexArchive* archive) {
  CatalogOptions options;
  options.followLinks = followLinks;
  std::optional<CatalogBuild> build = CatalogOfPlan(chosenDir, tree, plan, options);
  DiscIndex index;
  if (!build) return index;  // only a stop ends a build, and none was given
  // Has to come before the texts below are made, or they would lack what the archive adds.
  if (archive != nullptr) ApplyArchive(build->catalog, archive->round, archive->held);
  index.html = CatalogText(build->catalog, CatalogFormat::Html);
  index.tsv = CatalogText(build->catalog, CatalogFormat::Tsv);
  // Only its length matters: a SHA-256 digest has 64 hex digits, so the lines can be measured
  // before any file is hashed.
  const std::string anyDigest(64, '0');
  const int64_t catalogueLines =
      static_cast<int64_t>(ChecksumLine(anyDigest, DiscIndexHtmlName).size() +
                           ChecksumLine(anyDigest, DiscIndexTsvName).size());
  // Each disc's list starts with the lines for the HTML and TSV files. The max keeps a negative
  // disc count from turning into a huge size.
  index.checksumBytes.assign(static_cast<size_t>(std::max(plan.discCount, 0)), catalogueLines);
  // The catalogue numbers the discs as the plan names them (8 after an archive's 7).
  const int32_t before = plan.firstDisc - 1;
  for (const CatalogEntry& entry : build->catalog.entries) {
    const int32_t disc = entry.disc - before;
    // With a first disc of 8, an entry on disc 8 becomes 1 and counts in slot 0, while those on
    // discs 1 to 7 fall below 1 and are skipped.
    if (entry.isFolder || entry.isLink || entry.disc < 1 || disc < 1 || disc > plan.discCount) continue;
    index.checksumBytes[static_cast<size_t>(disc - 1)] +=
        static_cast<int64_t>(
            ChecksumLine(anyDigest, discPath ? discPath(entry.PathOnDisc()) : entry.PathOnDisc()).size());
  }
  return index;
}

IndexedPlan PlanWithDiscIndex(std::vector<Entry> entries, const std::string& chosenDir,
                              PlanOptions options, const FolderTree& tree, bool followLinks,
                              const DiscPathOf& discPath, const IndexArchive* archive) {
  for (const Entry& entry : entries) {
    if (IsDiscIndexPath(entry.name)) {
      throw PlanError(SystemText(Arg(
          Tr("DiscIndex", "“%1”与光盘索引的文件同名；请给它改名，或用 %2 不放光盘索引"),
          {ShownPath(entry.name), "--no-disc-index"})));
    }
  }
  int64_t html = FirstRoom, tsv = FirstRoom, sums = FirstRoom;
  for (;;) {
    options.discFiles = IndexNodes(html, tsv, sums);
    // The entries are passed without a move because another round may need them.
    IndexedPlan planned{PlanDiscs(entries, chosenDir, options, &tree), {}};
    planned.index = MakeDiscIndex(chosenDir, tree, planned.plan, followLinks, discPath, archive);
    const DiscIndex& index = planned.index;
    // One room is set for the checksum list, so the disc with the longest list decides it.
    const int64_t sumsNeeded =
        index.checksumBytes.empty() ? 0 : *std::max_element(index.checksumBytes.begin(), index.checksumBytes.end());
    const auto html1 = static_cast<int64_t>(index.html.size());
    const auto tsv1 = static_cast<int64_t>(index.tsv.size());
    // An HTML file of 5000 bytes fails against the first 2048, and the next round plans with 6144.
    // What is returned is the plan together with the index built from it.
    if (html1 <= html && tsv1 <= tsv && sumsNeeded <= sums) return planned;
    // Whole sectors: the room a file takes on the disc, and fewer rounds.
    html = std::max(html, WholeSectors(html1));
    // The room never shrinks between rounds; otherwise a plan whose index came out shorter could
    // send the loop back and forth.
    tsv = std::max(tsv, WholeSectors(tsv1));
    sums = std::max(sums, WholeSectors(sumsNeeded));
  }
}

}  // namespace discsplit
