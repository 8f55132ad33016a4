// The accounting's own promises, without xorriso: the additive model never counts less than the
// disc it adds up to, and the level follows the largest file.

#include "discsplit/planning/iso_accounting.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace discsplit {
namespace {

// The helpers fill ImageNode by position, as name, kind, bytes, link target and children, so they
// depend on the order of its fields.
ImageNode File(std::string name, int64_t bytes) {
  return ImageNode{std::move(name), ImageNodeKind::File, bytes, {}, {}};
}
ImageNode Folder(std::string name, std::vector<ImageNode> children) {
  return ImageNode{std::move(name), ImageNodeKind::Folder, 0, {}, std::move(children)};
}
ImageNode Link(std::string name, std::string target) {
  return ImageNode{std::move(name), ImageNodeKind::Link, 0, std::move(target), {}};
}

// Random names of every awkward sort: long, non-ASCII, not UTF-8, Joliet-forbidden.
std::string RandomName(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "a", "Track", " ", ".", "-", "_", "ä", "中文", "😀", "\xff", "\xe4\xb8", ";", "x.tar.gz"};
  // The length is a minimum in bytes: pieces are added until it is reached, so the last one may
  // overshoot it. Pieces join at random, which also puts broken byte sequences next to valid
  // characters.
  const size_t length = std::uniform_int_distribution<size_t>(1, 90)(random);
  std::string name;
  while (name.size() < length)
    name += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
  if (name.size() > 255) name.resize(255);
  // A short draw can give exactly "." or "..", which mean the folder itself and its parent and
  // cannot name an entry.
  return name == "." || name == ".." ? "n" : name;
}

ImageNode RandomTree(std::mt19937& random, int depth) {
  std::vector<ImageNode> children;
  // At depth 0 the count is 0, so the innermost folders are empty and the recursion ends. A call
  // with depth 3 nests folders four deep at most, counting its own.
  const int count = std::uniform_int_distribution<int>(0, depth == 0 ? 0 : 40)(random);
  for (int i = 0; i < count; ++i) {
    // Of ten equal picks one makes a folder, one a link and eight a file, which keeps the trees
    // from growing out of hand.
    const int pick = std::uniform_int_distribution<int>(0, 9)(random);
    if (pick == 0 && depth > 0)
      children.push_back(RandomTree(random, depth - 1));
    else if (pick == 1)
      children.push_back(Link(RandomName(random), std::string(
          std::uniform_int_distribution<size_t>(1, 600)(random), 'l')));
    else
      children.push_back(File(RandomName(random),
                              std::uniform_int_distribution<int64_t>(0, 5000000)(random)));
  }
  return Folder(RandomName(random), std::move(children));
}

TEST(IsoAccounting, ADiscNeverCountsMoreThanItsReserveAndEntryCosts) {
  // The constant seed repeats the same engine sequence on each run, so the round number in a
  // failure message is enough to find the tree again.
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    std::vector<ImageNode> entries;
    const int count = std::uniform_int_distribution<int>(1, 60)(random);
    for (int i = 0; i < count; ++i) entries.push_back(RandomTree(random, 3));
    SectorCount sum = DiscReserve();
    // Two upper bounds are built side by side: sum adds costs already in whole sectors, while
    // bytes adds the exact byte costs and is rounded up once at the end, so 2049 bytes count as 2
    // sectors.
    int64_t bytes = 0;
    for (const ImageNode& entry : entries) {
      sum += EntryCost(entry, IsoLevel::One);
      bytes += AccountEntry(entry, IsoLevel::One).Bytes();
    }
    const SectorCount disc = DiscImageSectors(entries);
    EXPECT_LE(disc, sum) << "round " << round;
    EXPECT_LE(disc, DiscReserve() + (bytes + SectorBytes - 1) / SectorBytes) << "round " << round;
    // The additive model adds only the rounding of each entry and of each shared structure.
    EXPECT_LE(sum - disc, count + 16) << "round " << round;
  }
}

TEST(IsoAccounting, PackingCapacityLeavesTheReserve) {
  const Medium dvd = MediumByName("dvd+r");
  // This ties the capacity to the bound tested above: entries whose costs add up to no more than
  // the medium less the reserve make an image no larger than the medium.
  EXPECT_EQ(PackingCapacity(dvd), dvd.Sectors() - DiscReserve());
  EXPECT_EQ(PackingCapacityBytes(dvd), PackingCapacity(dvd) * SectorBytes);
  // Every image has its structure and xorriso's padding.
  EXPECT_GT(DiscReserve(), 150 + 16);
}

TEST(IsoAccounting, FilesCountWholeBlocksAndEmptyFilesNone) {
  // The empty file is the baseline. The four discs differ in file size alone, so each difference
  // is the data blocks: 1 for 1 byte, 1 for 2048 and 2 for 2049.
  const std::vector<ImageNode> empty = {File("a", 0)};
  const std::vector<ImageNode> one = {File("a", 1)};
  const std::vector<ImageNode> full = {File("a", 2048)};
  const std::vector<ImageNode> over = {File("a", 2049)};
  EXPECT_EQ(DiscImageSectors(one), DiscImageSectors(empty) + 1);
  EXPECT_EQ(DiscImageSectors(full), DiscImageSectors(empty) + 1);
  EXPECT_EQ(DiscImageSectors(over), DiscImageSectors(empty) + 2);
  EXPECT_LE(DiscImageSectors(empty), DiscReserve());
}

TEST(IsoAccounting, AFileOfFourGiBNeedsLevelThreeAndMoreRecords) {
  // The two sizes sit on either side of the limit: one byte below it stays at level one, and the
  // limit itself already needs level three.
  const ImageNode small = Folder("f", {File("x", IsoLevel1FileLimit - 1)});
  const ImageNode big = Folder("f", {File("x", IsoLevel1FileLimit)});
  EXPECT_EQ(NeededIsoLevel(small), IsoLevel::One);
  EXPECT_EQ(NeededIsoLevel(big), IsoLevel::Three);
  // The big file lies two folders down, beside an entry that needs level one, so the search has to
  // reach the whole tree and the highest need decides for the disc.
  const std::vector<ImageNode> disc = {small, Folder("g", {big})};
  EXPECT_EQ(NeededIsoLevel(disc), IsoLevel::Three);
  // The level passed in is a minimum: an entry that needs more is accounted at the higher level
  // and reports it.
  EXPECT_EQ(AccountEntry(big, IsoLevel::One).level, IsoLevel::Three);
  // Level three's longer names and the file's second record cost more than the blocks alone.
  EXPECT_GE(AccountEntry(small, IsoLevel::Three).sharedBytes,
            AccountEntry(small, IsoLevel::One).sharedBytes);
  EXPECT_EQ(ImageOptions(IsoLevel::One), "-R -J -input-charset UTF-8");
  EXPECT_EQ(ImageOptions(IsoLevel::Three), "-R -J -input-charset UTF-8 -iso-level 3");
}

TEST(IsoAccounting, LinksAndSpecialFilesTakeRecordsButNoBlocks) {
  const std::vector<ImageNode> bare = {Folder("f", {})};
  std::string target;
  // 200 times the 10 bytes of "component/" gives the 2000-byte target.
  for (int i = 0; i < 200; ++i) target += "component/";
  const std::vector<ImageNode> withLink = {Folder("f", {Link("l", target)})};
  ImageNode fifo = File("p", 0);
  fifo.kind = ImageNodeKind::Special;
  const std::vector<ImageNode> withFifo = {Folder("f", {fifo})};
  // A 2000-byte target goes to a continuation area of its own.
  EXPECT_GE(AccountEntry(withLink.front(), IsoLevel::One).ownSectors,
            AccountEntry(bare.front(), IsoLevel::One).ownSectors + 1);
  // The fifo's record fits into the sectors an empty folder already takes, so the count stays the
  // same.
  EXPECT_EQ(AccountEntry(withFifo.front(), IsoLevel::One).ownSectors,
            AccountEntry(bare.front(), IsoLevel::One).ownSectors);
}

TEST(IsoAccounting, AFolderOfManyFilesTakesTheSectorsItsRecordsNeed) {
  std::vector<ImageNode> files;
  // The files are empty, so the folder's sectors come from its records and no data blocks blur the
  // bounds.
  for (int i = 0; i < 1000; ++i) files.push_back(File("track " + std::to_string(i) + ".flac", 0));
  const EntryAccount account = AccountEntry(Folder("album", files), IsoLevel::One);
  // Each record is at least 33 + 12 + 62 + 5 bytes in the ISO tree and 34 + 2 × 13 in Joliet.
  EXPECT_GE(account.ownSectors, 1000 * (112 + 60) / SectorBytes);
  // With 2048-byte sectors the bounds work out at 83 sectors below and 112 + 4 = 116 above; the
  // upper one allows 230 bytes a file, for longer names and for space left unused at sector ends.
  EXPECT_LE(account.ownSectors, 1000 * (150 + 80) / SectorBytes + 4);
}

}  // namespace
}  // namespace discsplit
