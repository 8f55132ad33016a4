// An archive's earlier rounds: what their catalogues hold, what of a folder is left to plan, and
// the archive's fields in every format.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "discsplit/catalog/archive.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/survey/folder_survey.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

SurveyResult Survey(const std::string& dir) {
  SurveyOptions options;
  options.keepTree = true;
  return SurveyFolder(dir, options).value();
}

// The catalogue of `dir` with every top-level entry on disc `disc`, with checksums.
Catalog RoundOne(const std::string& dir, int32_t disc) {
  // Making each top-level entry a root is enough to place the whole folder: what lies beneath a
  // root goes to that root's disc without being named.
  std::vector<CatalogRoot> roots;
  for (const Entry& entry : Survey(dir).entries) roots.push_back({entry.name, disc});
  CatalogOptions options;
  options.checksums = true;
  Catalog catalog = BuildCatalog(dir, roots, options).value().catalog;
  // A fixed id, so that the tests can look for the same one in the round and in the catalogue made
  // from it.
  catalog.archive = "00000000000000aa";
  return catalog;
}

// Shifts the time from whatever the file has now and leaves its bytes alone. Catalogue times are
// whole seconds, so a file rewritten within the second of its first writing could otherwise keep
// the time the catalogue already has.
void Touch(const TempTree& tree, const std::string& path, int hoursLater) {
  const fs::path file = tree.Path(path);
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(hoursLater));
}

// Sorted, so that expectations written in alphabetical order do not depend on the order of the
// survey. The test about order further down compares the names unsorted instead.
std::vector<std::string> Names(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& entry : entries) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SplitHeld, OnlyWhatNoEarlierDiscHoldsIsLeftAndPartsKeepTheirPaths) {
  TempTree tree;
  tree.Write("d/Photos/old.jpg", "old photo");
  tree.Write("d/Photos/same size.jpg", "1234567890");
  tree.Write("d/Photos/touched.jpg", "touched");
  tree.Write("d/Photos/2019/kept.jpg", "kept");
  tree.Write("d/Done/a.txt", "done");
  tree.Write("d/moved.txt", "moved along");
  HeldSet held;
  // The catalogue must be taken here, before the writes below: it hashes the files as they are
  // now, and all that follows is the second round's change measured against it.
  held.Add(RoundOne(tree.Path("d"), 3), "round1.json");

  tree.Write("d/Photos/new.jpg", "new photo");
  tree.Write("d/Photos/same size.jpg", "0987654321");  // changed, same size
  // Both versions are ten bytes long, so size cannot tell them apart. The shifted time rules out a
  // match by path, size and time, and the differing checksum then rules out a match by contents.
  Touch(tree, "d/Photos/same size.jpg", 5);
  Touch(tree, "d/Photos/touched.jpg", 5);  // a later time, the same bytes
  tree.Write("d/New/b.txt", "brand new");
  // A rename keeps bytes and time, but the new path is in no catalogue, so this file can be
  // recognised by its checksum alone.
  fs::rename(tree.Path("d/moved.txt"), tree.Path("d/Done/moved.txt"));

  const SurveyResult survey = Survey(tree.Path("d"));
  const ArchiveRound round = SplitHeld(survey.entries, *survey.tree, tree.Path("d"), held);
  // A folder none of which is held stays whole; one held in part gives its new files by path.
  EXPECT_EQ(Names(round.entries),
            (std::vector<std::string>{"New", "Photos/new.jpg", "Photos/same size.jpg"}));
  // One past the highest disc held: round one lay on disc 3, so new files start on 4.
  EXPECT_EQ(round.firstDisc, 4);
  EXPECT_EQ(round.archiveId, "00000000000000aa");
  EXPECT_EQ(round.follows, std::vector<std::string>{"round1.json"});
  // Held are old.jpg, touched.jpg, 2019/kept.jpg and a.txt under Done, plus the renamed moved.txt,
  // which makes five. New/b.txt, new.jpg and the rewritten file make up the rest of the eight.
  EXPECT_EQ(round.heldFiles, 5);
  // Held for its contents: with the disc and path that hold it.
  ASSERT_TRUE(round.heldByContent.contains("Done/moved.txt"));
  EXPECT_EQ(round.heldByContent.at("Done/moved.txt").disc, 3);
  // The path is the one on disc 3, not where the file lies today; whoever fetches it from the disc
  // needs the old name.
  EXPECT_EQ(round.heldByContent.at("Done/moved.txt").path, "moved.txt");
  EXPECT_EQ(round.heldByContent.at("Photos/touched.jpg").path, "Photos/touched.jpg");
  // Files that match by path, size and time are held without an entry here. Only the touched file
  // and the renamed one needed their contents compared.
  EXPECT_EQ(round.heldByContent.size(), 2U);
  EXPECT_EQ(round.added, (std::vector<std::string>{"New/b.txt", "Photos/new.jpg"}));
  // Its path is known from round one but not with this content, so it counts as changed and stays
  // out of the added list above.
  EXPECT_EQ(round.changed, std::vector<std::string>{"Photos/same size.jpg"});
  // Just the rename. The touched file was also matched by contents, but at its own path, so it has
  // not moved.
  EXPECT_EQ(round.moved.size(), 1U);
  // The old path moved.txt no longer exists, yet it is not reported as gone, since its contents
  // were found under another name.
  EXPECT_TRUE(round.gone.empty());
}

TEST(SplitHeld, WithoutChecksumsPathSizeAndTimeDecideAndDiscZeroHoldsNothing) {
  TempTree tree;
  tree.Write("d/a.txt", "aaaa");
  tree.Write("d/big.bin", "too big for any disc");
  tree.Write("d/gone.txt", "gone");
  tree.Write("d/never archived.bin", "also too big");
  Catalog earlier = RoundOne(tree.Path("d"), 2);
  // Turns the catalogue into one made without checksums, and puts two files on disc 0, the number
  // that stands for no disc. Both changes are made before the set is filled, because the set is
  // asked only about what it was given.
  for (CatalogEntry& entry : earlier.entries) {
    entry.sha256.clear();
    if (entry.path == "big.bin" || entry.path == "never archived.bin") entry.disc = 0;
  }
  earlier.checksums = false;
  HeldSet held;
  held.Add(earlier, "r.tsv");
  fs::rename(tree.Path("d/a.txt"), tree.Path("d/renamed.txt"));
  fs::remove(tree.Path("d/gone.txt"));
  fs::remove(tree.Path("d/never archived.bin"));
  const SurveyResult survey = Survey(tree.Path("d"));
  const ArchiveRound round = SplitHeld(survey.entries, *survey.tree, tree.Path("d"), held, true);
  // Without checksums a renamed file cannot be known: it is new.
  EXPECT_EQ(Names(round.entries), (std::vector<std::string>{"big.bin", "renamed.txt"}));
  // Nothing is held: a.txt has a new name that no checksum can link to the old one, big.bin was on
  // no disc, and the other two files are deleted.
  EXPECT_EQ(round.heldFiles, 0);
  // The numbering still goes on after disc 2, even though none of that disc's files is left in the
  // folder.
  EXPECT_EQ(round.firstDisc, 3);
  // A file kept on no disc was never on the discs: its removal is not a loss to report.
  EXPECT_EQ(round.gone, (std::vector<std::string>{"a.txt", "gone.txt"}));
}

TEST(ApplyArchive, HeldFilesTakeTheirDiscAndOldPath) {
  TempTree tree;
  tree.Write("d/Photos/a.jpg", "a");
  tree.Write("d/b.txt", "b");
  HeldSet held;
  held.Add(RoundOne(tree.Path("d"), 1), "r1.tsv");
  // Moves a held file into another folder, so that its path in the new catalogue and its path on
  // disc 1 differ.
  fs::rename(tree.Path("d/b.txt"), tree.Path("d/Photos/b.txt"));
  tree.Write("d/Photos/c.jpg", "c");
  const SurveyResult survey = Survey(tree.Path("d"));
  const ArchiveRound round = SplitHeld(survey.entries, *survey.tree, tree.Path("d"), held);
  std::vector<CatalogRoot> roots;
  // Only what is left to plan becomes a root, here Photos/c.jpg on disc 2. The held files lie
  // under no root, so the build places them on no disc and it is left to ApplyArchive to give them
  // theirs.
  for (const Entry& entry : round.entries) roots.push_back({entry.name, round.firstDisc});
  CatalogOptions options;
  options.checksums = true;
  Catalog catalog = BuildCatalog(tree.Path("d"), *survey.tree, roots, options).value().catalog;
  ApplyArchive(catalog, round, held);
  EXPECT_EQ(catalog.archive, "00000000000000aa");
  EXPECT_EQ(catalog.follows, std::vector<std::string>{"r1.tsv"});
  // Folders are passed over, and the entry is returned by copy. The path asked for must be one the
  // folder holds, since the result of the search is read straight away.
  const auto at = [&](const std::string& path) {
    return *std::find_if(catalog.entries.begin(), catalog.entries.end(),
                         [&](const CatalogEntry& e) { return e.path == path && !e.isFolder; });
  };
  EXPECT_EQ(at("Photos/a.jpg").disc, 1);
  // Empty when the file lies on its disc under the path it has now; only a differing path is
  // stored. PathOnDisc gives the one to use in either case, as the moved file below shows.
  EXPECT_EQ(at("Photos/a.jpg").discPath, "");
  EXPECT_EQ(at("Photos/b.txt").disc, 1);
  EXPECT_EQ(at("Photos/b.txt").PathOnDisc(), "b.txt");
  // A build hashes only files that go on a disc, so for this one the checksum has to be supplied
  // when the archive is applied. Without it the catalogue could not vouch for the file's contents
  // in a later round.
  EXPECT_FALSE(at("Photos/b.txt").sha256.empty());
  EXPECT_EQ(at("Photos/c.jpg").disc, 2);
  // Giving entries their disc after the build changes where they belong in the list, so the order
  // has to be restored. The TSV and the searches rely on it.
  EXPECT_TRUE(std::is_sorted(catalog.entries.begin(), catalog.entries.end(), CatalogOrder));
  ASSERT_EQ(catalog.discs.size(), 2U);
  // The counts follow the discs given above: a.jpg and b.txt on disc 1, c.jpg alone on disc 2.
  EXPECT_EQ(catalog.discs[0].files, 2);
  EXPECT_EQ(catalog.discs[1].files, 1);
}

// A file at `path` on `disc`.
CatalogEntry HeldEntry(int32_t disc, const std::string& path, int64_t size, int64_t mtime,
                       const std::string& sha256 = {}) {
  CatalogEntry entry;
  entry.disc = disc;
  entry.path = path;
  entry.size = size;
  entry.mtime = mtime;
  entry.sha256 = sha256;
  return entry;
}

// Size and time keep their defaults, because a link is looked up by its path and target and not by
// those two.
CatalogEntry HeldLink(int32_t disc, const std::string& path, const std::string& target) {
  CatalogEntry entry;
  entry.disc = disc;
  entry.path = path;
  entry.isLink = true;
  entry.linkTarget = target;
  return entry;
}

TEST(HeldSet, FindsEveryFileOfManyCataloguesAndTheNewestOfAPathsVersions) {
  // Enough files over two catalogues that the lookup grows as the second one comes in.
  Catalog first;
  Catalog second;
  // Every third file goes to the second catalogue on disc 2, the others to the first on disc 1.
  // Size and time follow from the number: file 4 is top4/f4.dat with 4 bytes and time 104, on disc
  // 1.
  for (int i = 0; i < 3000; ++i) {
    const std::string path = "top" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".dat";
    (i % 3 == 0 ? second : first).entries.push_back(HeldEntry(i % 3 == 0 ? 2 : 1, path, i, 100 + i));
  }
  const std::string shaOne(64, 'a');
  const std::string shaTwo(64, 'b');
  // v.txt gets three versions: size 1 at time 10 in both catalogues with different checksums, and
  // size 2 at time 20 in the second only. The link likewise has one target in each catalogue.
  first.entries.push_back(HeldEntry(1, "v.txt", 1, 10, shaOne));
  first.entries.push_back(HeldLink(1, "link", "t1"));
  second.entries.push_back(HeldEntry(2, "v.txt", 1, 10, shaTwo));  // the same again, later
  second.entries.push_back(HeldEntry(2, "v.txt", 2, 20));          // changed
  second.entries.push_back(HeldLink(2, "link", "t2"));
  second.entries.push_back(HeldEntry(0, "nowhere.txt", 3, 30));    // on no disc
  HeldSet held;
  held.Add(first, "1.tsv");
  held.Add(second, "2.tsv");

  int found = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string path = "top" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".dat";
    const std::optional<HeldFile> file = held.ByPath(path, i, 100 + i);
    // A file counts only if the exact path, size and time find the right disc and a size or time
    // off by one finds nothing. Counting the successes gives one failure for the whole loop
    // instead of thousands.
    found += file && file->disc == (i % 3 == 0 ? 2 : 1) && held.Holds(path, i, 100 + i) &&
             !held.Holds(path, i + 1, 100 + i) && !held.Holds(path, i, 101 + i) &&
             held.Knows(path);
  }
  EXPECT_EQ(found, 3000);
  struct Case {
    std::string path;
    int64_t size;
    int64_t mtime;
    int32_t disc;  // 0: not held
    std::string sha256;
  };
  // The near misses matter as much as the hits: a size that no version has, a link, a file on disc
  // 0, and a path cut short or given a trailing slash must each find nothing.
  const std::vector<Case> cases = {
      {"v.txt", 1, 10, 2, shaTwo},  // where versions agree, the newest catalogue's
      {"v.txt", 2, 20, 2, ""},
      {"v.txt", 3, 10, 0, ""},
      {"link", 0, 0, 0, ""},  // a link is no file
      {"nowhere.txt", 3, 30, 0, ""},
      {"top0/f7", 7, 107, 0, ""},  // a prefix of a held path
      {"top0/f7.dat/", 7, 107, 0, ""},
  };
  for (const Case& c : cases) {
    const std::optional<HeldFile> file = held.ByPath(c.path, c.size, c.mtime);
    // An empty answer is turned into 0, the number the table uses for a file that is not held, so
    // hits and misses share one comparison.
    EXPECT_EQ(file ? file->disc : 0, c.disc) << c.path << ' ' << c.size;
    EXPECT_EQ(held.Holds(c.path, c.size, c.mtime), c.disc != 0) << c.path << ' ' << c.size;
    if (file) {
      EXPECT_EQ(file->sha256, c.sha256) << c.path;
    }
  }
  // Knows asks whether a file of that path is on some disc, whatever its version. A link is no
  // such file, and neither is a file that was kept on no disc.
  EXPECT_TRUE(held.Knows("v.txt"));
  EXPECT_FALSE(held.Knows("link"));
  EXPECT_FALSE(held.Knows("nowhere.txt"));
  EXPECT_FALSE(held.Knows("absent"));
  // Each target finds the disc that carries it: the later link does not displace the earlier one.
  // value_or turns a miss into a failed comparison where value() would throw and end the test.
  EXPECT_EQ(held.Link("link", "t1").value_or(HeldFile{}).disc, 1);
  EXPECT_EQ(held.Link("link", "t2").value_or(HeldFile{}).disc, 2);
  EXPECT_FALSE(held.Link("link", "t3"));
  // Files and links are kept apart: a file's path finds no link, not even when the target asked
  // for is empty.
  EXPECT_FALSE(held.Link("v.txt", ""));
  EXPECT_EQ(held.HighestDisc(), 2);
  EXPECT_FALSE(HeldSet().Holds("v.txt", 1, 10));
}

TEST(HeldSet, FindsFilesWhoseNamesBeginAlikeInAnyOrder) {
  // Names that share their first eight bytes or more, or differ only past them, beside a
  // folder's own path: looked up by path and by folder, from a catalogue in its order and from
  // one in the reverse order, where a folder's files come apart.
  const std::vector<std::string> paths = {
      "Photos/DSC_0000",       "Photos/DSC_00001.JPG", "Photos/DSC_00001.JPG.xmp",
      "Photos/DSC_00002.JPG",  "Photos/abcdefg",       "Photos/abcdefgh",
      "Photos/abcdefgh1",      "Photos/a b",           "Photos/a/x",
      "Photos/a/DSC_00001.JPG", "readme",              "readme.txt"};
  Catalog catalog;
  // The position in the list serves as the size, so each of these paths has its own. An answer
  // that came from a neighbour with a similar name would then show up as a wrong size.
  for (size_t i = 0; i < paths.size(); ++i)
    catalog.entries.push_back(HeldEntry(1, paths[i], static_cast<int64_t>(i), 100));
  catalog.entries.push_back(HeldEntry(2, "Photos/DSC_00002.JPG", 50, 200));  // changed later
  std::sort(catalog.entries.begin(), catalog.entries.end(), CatalogOrder);
  HeldSet inOrder;
  // The sorted catalogue goes in as TSV text and the reversed one as a parsed catalogue, so the
  // two sets are filled by different roads and must still agree on every case.
  inOrder.AddText(CatalogText(catalog, CatalogFormat::Tsv), "1.tsv", "1.tsv");
  std::reverse(catalog.entries.begin(), catalog.entries.end());
  HeldSet reversed;
  reversed.Add(catalog, "1.tsv");

  struct Case {
    std::string path;
    int64_t size;
    int64_t mtime;
    bool held;
    bool known;
  };
  std::vector<Case> cases;
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto size = static_cast<int64_t>(i);
    // Each path is asked for twice: with its own size, which is held, and with 100 added. No
    // version has that size, so the second is known but not held.
    cases.push_back({paths[i], size, 100, true, true});
    cases.push_back({paths[i], size + 100, 100, false, true});
  }
  // The first is the later version on disc 2. The others borrow the size and time of a real file,
  // as "Photos/DSC_00001.JP" does from the .JPG, so that nothing but the name can turn them away.
  cases.insert(cases.end(), {{"Photos/DSC_00002.JPG", 50, 200, true, true},
                             {"Photos/DSC_00003.JPG", 3, 100, false, false},
                             {"Photos/DSC_0000 ", 0, 100, false, false},
                             {"Photos/DSC_00001.JP", 1, 100, false, false},
                             {"Photos/DSC_000", 0, 100, false, false},
                             {"Photos/abcdefgh2", 5, 100, false, false},
                             {"Photos/a", 0, 100, false, false},
                             {"Photos", 0, 100, false, false},
                             {"readme.tx", 10, 100, false, false},
                             {"a/x", 8, 100, false, false}});
  for (const HeldSet* held : {&inOrder, &reversed}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path + (held == &inOrder ? " in order" : " reversed"));
      // Splits at the last slash: "Photos/a/x" becomes folder "Photos/a" and name "x", and
      // "readme" becomes the empty folder, which is the top level. FilesIn must then answer for
      // the name just as the set does for the whole path.
      const size_t slash = c.path.rfind('/');
      const std::string folder = slash == std::string::npos ? "" : c.path.substr(0, slash);
      const std::string name = c.path.substr(slash == std::string::npos ? 0 : slash + 1);
      EXPECT_EQ(held->Holds(c.path, c.size, c.mtime), c.held);
      EXPECT_EQ(held->FilesIn(folder).Holds(name, c.size, c.mtime), c.held);
      EXPECT_EQ(held->Knows(c.path), c.known);
      EXPECT_EQ(held->FilesIn(folder).Knows(name), c.known);
    }
  }
}

// The held set reads a TSV catalogue straight from its text; it must hold and answer exactly as
// it does from the catalogue the whole reader makes.
std::string SixColumns(const std::string& tsv) {
  // The header and each row without their last field, on_disc.
  size_t at = tsv.find("disc\t");
  // Lines ahead of the column header, where the archive's fields stand, are copied as they are;
  // only the table loses a column.
  std::string out = tsv.substr(0, at);
  while (at < tsv.size()) {
    const size_t end = tsv.find('\n', at);
    const std::string line = tsv.substr(at, end - at);
    // Tabs inside names are written as escapes, so the last tab in a row is always a separator,
    // and cutting there removes on_disc whether it is filled or empty. The loop expects the last
    // row to end in a newline as well.
    out += line.substr(0, line.rfind('\t'));
    out += '\n';
    at = end + 1;
  }
  return out;
}

// Collects what a round makes of a folder. The defaulted comparison covers all members, so a
// single EXPECT_EQ between two of these tells whether two held sets lead to the same round.
struct Outcome {
  std::vector<std::string> entries;
  int64_t heldFiles, heldBytes, newFiles, newBytes;
  int32_t firstDisc;
  std::string archiveId;
  std::vector<std::string> follows, added, changed, gone;
  std::vector<std::pair<std::string, std::string>> moved;
  std::string catalogue;  // the round's catalogue, made to answer for the whole folder
  bool operator==(const Outcome&) const = default;
};

Outcome RoundAgainst(const std::string& dir, const HeldSet& held) {
  const SurveyResult survey = Survey(dir);
  const ArchiveRound round = SplitHeld(survey.entries, *survey.tree, dir, held, true);
  // The values go in by position, in the order in which Outcome declares its members, so the two
  // have to be changed together. The empty first and last ones are filled in below.
  Outcome outcome{{}, round.heldFiles, round.heldBytes, round.newFiles, round.newBytes,
                  round.firstDisc, round.archiveId, round.follows, round.added, round.changed,
                  round.gone, round.moved, {}};
  for (const Entry& entry : round.entries) outcome.entries.push_back(entry.name);
  std::vector<CatalogRoot> roots;
  for (const Entry& entry : round.entries) roots.push_back({entry.name, round.firstDisc});
  CatalogOptions options;
  options.checksums = true;
  Catalog catalog = BuildCatalog(dir, *survey.tree, roots, options).value().catalog;
  // The archive has to be applied before the text is written: until then the held files are on no
  // disc and the catalogue does not answer for the whole folder.
  ApplyArchive(catalog, round, held);
  outcome.catalogue = CatalogText(catalog, CatalogFormat::Tsv);
  return outcome;
}

TEST(HeldSet, ReadFromTsvTextHoldsAsFromTheWholeCatalogue) {
#ifdef _WIN32
  GTEST_SKIP() << "names with tabs, newlines, backslashes or bytes that are not UTF-8 exist only "
                  "on POSIX file systems";
#endif
  TempTree tree;
  tree.Write("d/Photos/tab\tname.jpg", "tab");
  tree.Write("d/Photos/new\nline.txt", "newline");
  tree.Write("d/back\\slash.txt", "backslash");
  tree.Write("d/bad\xff byte.txt", "not utf-8");
  tree.Write("d/a.txt", "aaaa");
  tree.Write("d/to rename.txt", "renamed later");
  tree.Write("d/changed.txt", "changes");
  tree.Write("d/gone.txt", "gone");
  tree.Write("d/big.bin", "on no disc");
  tree.Folder("d/empty");
  tree.Link("d/link", "a.txt");
  tree.Link("d/odd\\link", "bad\xff target");
  const std::string dir = tree.Path("d");
  Catalog one = RoundOne(dir, 1);
  for (CatalogEntry& entry : one.entries) {
    // Puts the file on no disc and drops its checksum as well, because a built catalogue has none
    // for files that are not burned.
    if (entry.path == "big.bin") entry.disc = 0, entry.sha256.clear();
  }
  const std::string first = CatalogText(one, CatalogFormat::Tsv);

  // Round two: renamed, changed, gone, new; its catalogue lists the held files where they are.
  fs::rename(tree.Path("d/to rename.txt"), tree.Path("d/Photos/moved\there.txt"));
  // Only the time moves and the bytes stay the same, so the file no longer matches by path, size
  // and time and has to be recognised by its checksum.
  Touch(tree, "d/changed.txt", 1);
  fs::remove(tree.Path("d/gone.txt"));
  tree.Write("d/new\\one.txt", "new");
  HeldSet byCatalogue;
  byCatalogue.Add(ParseCatalog(first, "r1.tsv"), "r1.tsv");
  // The second catalogue is made from a set filled by the whole reader, so that the comparison
  // below does not start from text that the faster reader helped to make.
  const std::string second = RoundAgainst(dir, byCatalogue).catalogue;
  // Makes sure the renamed file is in the catalogue before it is used. Its name holds a real tab,
  // which TSV writes as a backslash and a t.
  ASSERT_NE(second.find("moved\\there.txt"), std::string::npos);

  // Round three: the changed file changes again, so the chain has three versions of its path.
  Touch(tree, "d/changed.txt", 2);
  tree.Write("d/Photos/later.jpg", "later");
  std::string unsorted = first;  // a catalogue put together by hand: the whole reader sorts it
  // Finds where the rows begin and where the first one ends, then moves that row to the end. The
  // rows are then out of order while their contents are unchanged.
  const size_t header = unsorted.find('\n', unsorted.find("disc\t")) + 1;
  const size_t row = unsorted.find('\n', header) + 1;
  unsorted = unsorted.substr(0, header) + unsorted.substr(row) + unsorted.substr(header, row - header);
  // The chains cover one round, two rounds, older six-column text in either place, rows out of
  // order, and a JSON catalogue with the newer round first. The last shows that the text itself
  // decides the format, since its name still ends in .tsv.
  const std::vector<std::vector<std::string>> chains = {
      {first}, {first, second}, {SixColumns(first), second}, {SixColumns(second)},
      {unsorted, second}, {CatalogText(ParseCatalog(second, "j"), CatalogFormat::Json), first}};
  for (size_t c = 0; c < chains.size(); ++c) {
    SCOPED_TRACE(c);
    HeldSet whole;
    HeldSet fromText;
    for (size_t i = 0; i < chains[c].size(); ++i) {
      const std::string name = "r" + std::to_string(i + 1) + ".tsv";
      whole.Add(ParseCatalog(chains[c][i], name), name);
      fromText.AddText(chains[c][i], name, name);
    }
    EXPECT_EQ(RoundAgainst(dir, fromText), RoundAgainst(dir, whole));
    // Goes through the entries of every kind, folders, links and files on no disc included. What
    // counts is that both sets give the same answer, even where that answer is nothing.
    for (const CatalogEntry& entry : ParseCatalog(chains[c].back(), "c").entries) {
      SCOPED_TRACE(entry.path);
      const std::optional<HeldFile> want = whole.ByPath(entry.path, entry.size, entry.mtime);
      const std::optional<HeldFile> got = fromText.ByPath(entry.path, entry.size, entry.mtime);
      ASSERT_EQ(got.has_value(), want.has_value());
      if (want) {
        EXPECT_EQ(std::tie(got->disc, got->path, got->sha256),
                  std::tie(want->disc, want->path, want->sha256));
      }
      EXPECT_EQ(fromText.Knows(entry.path), whole.Knows(entry.path));
      EXPECT_EQ(fromText.Link(entry.path, entry.linkTarget).has_value(),
                whole.Link(entry.path, entry.linkTarget).has_value());
      EXPECT_EQ(fromText.FolderDisc(entry.path), whole.FolderDisc(entry.path));
    }
    EXPECT_EQ(fromText.HighestDisc(), whole.HighestDisc());
    EXPECT_EQ(fromText.Latest().size(), whole.Latest().size());
  }

  // What the whole reader refuses, the text is refused for, in the same words.
  for (const std::string& broken :
       {std::string("disc\tpath\tsize\tmodified\tsha256\tlink\ton_disc\n1\ta.jpg\t3\n"),
        std::string("disc\tpath\tsize\tmodified\tsha256\tlink\ton_disc\n1\ta\\q\t3\t"
                    "2019-05-01T10:00:00Z\t\t\t\n"),
        std::string("disc\tpath\n"), std::string()}) {
    std::string want;
    std::string got;
    try {
      (void)ParseCatalog(broken, "b.tsv");
    } catch (const CatalogReadError& error) {
      want = error.what();
    }
    try {
      HeldSet().AddText(broken, "b.tsv", "b.tsv");
    } catch (const CatalogReadError& error) {
      got = error.what();
    }
    // If neither reader refused the text, both messages would be empty and the comparison below
    // would pass, so a refusal is demanded first.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(got, want);
  }
}

TEST(SplitHeld, WhatIsLeftKeepsTheOrderOfTheEntriesHoweverManyThereAre) {
  // Entries held whole, in part and not at all, many of each, so that they are judged on every
  // core: what is left comes back in the survey's order.
  TempTree tree;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "d/e" + std::to_string(i);
    // The remainder sets the kind, 15 entries of each. Remainder 3 is a loose file; the others are
    // folders with one file at the top and one in a subfolder. Later remainder 1 gains a file in
    // sub and 2 one at the top, while 0 stays wholly held.
    if (i % 4 == 3) {
      tree.Write(name + ".txt", "loose file " + std::to_string(i));
    } else {
      tree.Write(name + "/old.txt", "old " + std::to_string(i));
      tree.Write(name + "/sub/older.txt", "older " + std::to_string(i));
    }
  }
  HeldSet held;
  held.Add(RoundOne(tree.Path("d"), 1), "r1.tsv");
  for (int i = 0; i < 60; ++i) {
    const std::string name = "d/e" + std::to_string(i);
    if (i % 4 == 1) tree.Write(name + "/sub/new.txt", "new " + std::to_string(i));
    if (i % 4 == 2) tree.Write(name + "/new.txt", "new " + std::to_string(i));
  }
  for (int i = 60; i < 80; ++i) tree.Write("d/n" + std::to_string(i) + "/x.txt", "x");
  const SurveyResult survey = Survey(tree.Path("d"));
  std::vector<std::string> expected;
  for (const Entry& entry : survey.entries) {
    // New folders have to be told apart first, since their names have no dot either. Of the older
    // entries only the folders are looked at, because the loose files are all held and leave
    // nothing.
    if (entry.name.starts_with('n')) {
      expected.push_back(entry.name);
    } else if (entry.name.find('.') == std::string::npos) {
      const int i = std::stoi(entry.name.substr(1));
      if (i % 4 == 1) expected.push_back(entry.name + "/sub/new.txt");
      if (i % 4 == 2) expected.push_back(entry.name + "/new.txt");
    }
  }
  const ArchiveRound round = SplitHeld(survey.entries, *survey.tree, tree.Path("d"), held, true);
  std::vector<std::string> left;
  for (const Entry& entry : round.entries) left.push_back(entry.name);
  // Compared without sorting, since the order is what is tested: results judged in parallel must
  // be put back in the order of the entries they came from.
  EXPECT_EQ(left, expected);
  // 15 loose files and 45 folders with two old files each make 105 held. The new ones are 30 added
  // to old folders and 20 in folders of their own.
  EXPECT_EQ(round.heldFiles, 15 + 45 * 2);
  EXPECT_EQ(round.newFiles, 30 + 20);
  EXPECT_EQ(round.added.size(), 50U);
  EXPECT_TRUE(std::is_sorted(round.added.begin(), round.added.end()));
  EXPECT_TRUE(round.gone.empty());
}

TEST(ArchiveFormats, EveryFormatReadsBackTheArchiveAndOldPaths) {
  Catalog catalog;
  catalog.folder = "/d";
  catalog.checksums = false;
  catalog.archive = "0123456789abcdef";
  // Names with a tab and angle brackets, so that TSV, JSON and HTML each have something here that
  // they must escape and restore.
  catalog.follows = {"round1.tsv", "round <2>\t.json"};
  catalog.entries = {
      CatalogEntry{1, "Photos", true, false, "", 0, 1556704800, "", ""},
      CatalogEntry{1, "Photos/new </script> name.jpg", false, false, "", 5, 1556704800, "",
                   "old <!-- name\t.jpg"},
      CatalogEntry{2, "b.txt", false, false, "", 7, 1556704800, "", ""},
  };
  catalog.discs = {CatalogDisc{1, 0, 0, "", 0, 1, 5}, CatalogDisc{2, 0, 0, "", 0, 1, 7}};
  for (const CatalogFormat format : {CatalogFormat::Tsv, CatalogFormat::Json, CatalogFormat::Html}) {
    SCOPED_TRACE(static_cast<int>(format));
    const Catalog read = ParseCatalog(CatalogText(catalog, format), "c");
    EXPECT_EQ(read.archive, catalog.archive);
    EXPECT_EQ(read.follows, catalog.follows);
    EXPECT_EQ(read.entries, catalog.entries);
    // Searches for the name the file has on its disc, which is no longer its name in the folder.
    // The match gives the old path as the one to fetch and the present one in nowAt.
    const std::vector<CatalogMatch> byOldName = FindInCatalog(read, "old <!--*");
    ASSERT_EQ(byOldName.size(), 1U);
    EXPECT_EQ(byOldName[0].path, "old <!-- name\t.jpg");
    EXPECT_EQ(byOldName[0].nowAt, "Photos/new </script> name.jpg");
    EXPECT_EQ(byOldName[0].archive, catalog.archive);
  }
  // The index for people hides no script end in its data.
  const std::string html = CatalogText(catalog, CatalogFormat::Html);
  // A file name with a script end in it would close the data element early and the index could not
  // be read back, so the written form must differ from the name.
  EXPECT_EQ(html.find("new </script>"), std::string::npos);
  // Catalogues from before archives still read.
  const Catalog version3 = ParseCatalog(
      "{\"format\": \"discsplit catalogue\", \"version\": 3, \"folder\": \"/d\", \"checksums\": "
      "false, \"roots\": [], \"discs\": [], \"too_big\": [], \"entries\": [{\"disc\": 1, \"path\": "
      "\"a\", \"type\": \"file\", \"size\": 1, \"mtime\": 0, \"disc_path\": \"ignored\"}]}",
      "v3");
  EXPECT_EQ(version3.archive, "");
  // Version 3 entries have no path on the disc, so the key is passed over there and does not end
  // up in the entry.
  EXPECT_EQ(version3.entries.at(0).discPath, "");
  const Catalog sixColumns = ParseCatalog(
      "disc\tpath\tsize\tmodified\tsha256\tlink\n1\ta\t1\t2019-05-01T10:00:00Z\t\t\n", "tsv");
  EXPECT_EQ(sixColumns.entries.at(0).path, "a");
  // The link column alone decides this; that on_disc is absent does not make the catalogue one
  // from before links.
  EXPECT_TRUE(sixColumns.linksKnown);
  // An index without its data is no catalogue.
  EXPECT_THROW((void)ParseCatalog("<!DOCTYPE html><html></html>", "x.html"), CatalogReadError);
}

TEST(FindInCatalogs, AFileOnADiscIsOneAnswerWhateverTheRoundsThatListIt) {
  Catalog one;
  one.archive = "a";
  one.entries = {CatalogEntry{1, "x.jpg", false, false, "", 1, 0, "", ""},
                 CatalogEntry{1, "y.jpg", false, false, "", 1, 0, "", ""}};
  // Starts as a copy, so it shares the archive id "a". Its entries then describe the same disc 1
  // after x.jpg was renamed, plus a new disc 2.
  Catalog two = one;
  two.follows = {"one.tsv"};
  two.entries = {CatalogEntry{1, "renamed x.jpg", false, false, "", 1, 0, "", "x.jpg"},
                 CatalogEntry{1, "y.jpg", false, false, "", 1, 0, "", ""},
                 CatalogEntry{2, "z.jpg", false, false, "", 1, 0, "", ""}};
  Catalog other;
  other.archive = "b";
  other.entries = {CatalogEntry{1, "x.jpg", false, false, "", 1, 0, "", ""}};
  // The other archive is passed between the two rounds of the first, so neighbouring places in the
  // list cannot be what brings the rounds together.
  const std::vector<CatalogMatch> matches = FindInCatalogs({one, other, two}, "*.jpg");
  ASSERT_EQ(matches.size(), 4U);
  // Both rounds list this file of disc 1, and the answer is one match under its path on the disc,
  // with the new name taken from the later round. Disc 1 of archive "b" is another disc and keeps
  // its own x.jpg.
  EXPECT_EQ(matches[0], (CatalogMatch{1, "x.jpg", 1, "a", "renamed x.jpg"}));
  EXPECT_EQ(matches[1], (CatalogMatch{1, "y.jpg", 1, "a", ""}));
  EXPECT_EQ(matches[2], (CatalogMatch{2, "z.jpg", 1, "a", ""}));
  EXPECT_EQ(matches[3], (CatalogMatch{1, "x.jpg", 1, "b", ""}));
}

// find reads a TSV catalogue as it searches it; it must answer as the whole reader does.
TEST(SearchCatalogFile, AnswersAsTheWholeReaderInEveryFormat) {
  Catalog catalog;
  catalog.archive = "00000000000000ab";
  catalog.follows = {"r1.tsv"};
  catalog.entries = {
      CatalogEntry{0, "big.iso", false, false, "", 9, 0, "", ""},
      CatalogEntry{1, "Photos", true, false, "", 0, 0, "", ""},
      CatalogEntry{1, "Photos/tab\tand\\back.jpg", false, false, "", 3, 0, "", ""},
      CatalogEntry{1, "Photos/now.jpg", false, false, "", 4, 0, "", "Photos/was\there.jpg"},
      CatalogEntry{2, "Photos/link", false, true, "now.jpg", 0, 0, "", ""},
      CatalogEntry{2, "b.txt", false, false, "", 7, 0, "", ""},
  };
  std::sort(catalog.entries.begin(), catalog.entries.end(), CatalogOrder);  // as written
  TempTree tree;
  for (const CatalogFormat format : {CatalogFormat::Tsv, CatalogFormat::Json, CatalogFormat::Html}) {
    // The files have no extension, so the search has to tell the format from the contents.
    const std::string file = tree.Path("c" + std::to_string(static_cast<int>(format)));
    tree.Write("c" + std::to_string(static_cast<int>(format)), CatalogText(catalog, format));
    const Catalog read = ReadCatalog(file);
    // "was" is found only in a path on the disc, and "tab\t" holds a real tab that the TSV text
    // spells as an escape. A search of the raw text would miss the second.
    for (const std::string pattern : {"*", "*.jpg", "was", "tab\t", "Photos", "link", "none", "[bn]*"}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " " + pattern);
      const CatalogSearch search = SearchCatalogFile(file, pattern);
      EXPECT_EQ(search.matches, FindInCatalog(read, pattern));
      EXPECT_EQ(search.archive, catalog.archive);
      EXPECT_EQ(search.follows, catalog.follows);
    }
  }
  tree.Write("broken.tsv", "disc\tpath\tsize\tmodified\tsha256\tlink\ton_disc\n1\ta.jpg\t3\n");
  // The row has three fields instead of seven. It is refused even though its path would match the
  // pattern, as the whole reader refuses it.
  EXPECT_THROW((void)SearchCatalogFile(tree.Path("broken.tsv"), "a"), CatalogReadError);
  tree.Write("old.tsv", "disc\tpath\tsize\tmodified\tsha256\n1\ta.jpg\t3\t2019-05-01T10:00:00Z\t\n");
  EXPECT_EQ(SearchCatalogFile(tree.Path("old.tsv"), "a").matches.size(), 1U);
}

}  // namespace
}  // namespace discsplit
