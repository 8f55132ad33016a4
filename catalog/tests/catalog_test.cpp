/*
 * Builds catalogues of one deliberately awkward folder tree and follows them through writing,
 * reading back, searching and checking a disc. SourceFiles and Roots together state the tree and
 * the disc each file belongs on; MakeSource writes it and Build catalogues it, and the expected
 * sizes, counts and paths derive from those tables, so a change there reaches many tests.
 * VerifyTest also lays out disc 2 from the same tables and then damages it. Other tests cover
 * hashing, files cut into parts, times, format names and disc numbers taken from paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/catalog/plan_catalog.h"
#include "discsplit/catalog/verify.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/medium.h"
#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/sha256.h"
#include "discsplit/platform/text_out.h"
#include "discsplit/platform/utf8.h"
#include "discsplit/survey/folder_survey.h"
#include "in_language.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using testing::InLanguage;
using testing::TempTree;

// The digest of the three bytes "abc". Photos/2019/a b.jpg has just that content, so the same
// value checks the hasher and the catalogue.
constexpr std::string_view AbcSha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// The digest of no bytes at all. Catalogues that took links for empty files carry it for each
// link.
constexpr std::string_view EmptySha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Names that break quoting and escaping: on Windows a name can hold neither '"' nor '\' nor a tab.
#ifdef _WIN32
const std::string Quoted = "Photos/2020/'quoted' & name.png";
const std::string Escaped = "Docs/semi;colon=equal";
const std::string QuotedHtml = "&#39;quoted&#39; &amp; name.png";
#else
const std::string Quoted = "Photos/2020/\"quoted\" 'name'.png";
// Holds a real tab and a real backslash, the two characters the TSV form has to escape.
const std::string Escaped = "Docs/tab\tand\\back";
// Must stay the escaped form of the last part of Quoted, since the index is searched for it.
const std::string QuotedHtml = "&quot;quoted&quot; &#39;name&#39;.png";
#endif

std::string LongName() { return std::string(196, 'n') + ".txt"; }  // 200 bytes

// Thirteen folders deep, "Deep" and twelve levels beneath it. Only the top one is named by a root,
// so the rest show that a disc is handed down through every level.
std::string DeepPath() {
  std::string path = "Deep";
  for (int i = 0; i < 12; ++i) path += "/level " + std::to_string(i);
  return path + "/bottom.txt";
}

// One file of the tree. Disc 0 stands for no disc, either because no root covers the file or
// because its root is too big.
struct SourceFile {
  std::string path;
  std::string contents;
  int32_t disc;
};

// The awkward tree every test below uses, with the disc each file lands on.
std::vector<SourceFile> SourceFiles() {
  // The discs have to agree with Roots. Loose.txt and the loose file in Photos lie under no root
  // and so are on 0, while huge.bin is on 0 because its root Big is.
  std::vector<SourceFile> files = {
      {"Photos/2019/a b.jpg", "abc", 1},
      {"Photos/2019/100%.jpg", "one hundred", 1},
      {Quoted, "quotes", 2},
      {"Photos/loose in photos.txt", "left", 0},
      {"Docs/report.TXT", "the report", 2},
      {Escaped, "escapes", 2},
      {"Long/" + LongName(), "long", 1},
      {DeepPath(), "deep", 3},
      {"Loose.txt", "", 0},
      {"Big/huge.bin", "too big", 0},
  };
#ifndef _WIN32
  // Names the ANSI code pages cannot hold, and links, only where the names are bytes.
  files.push_back({"Docs/中文文件.txt", "中文内容", 2});
  // The bytes FF and FE never occur in UTF-8, so each format must find its own way to keep this
  // name.
  files.push_back({"Docs/bad\xff\xfe name.txt", "not utf-8", 2});
#endif
  return files;
}

std::vector<CatalogRoot> Roots() {
  // Photos itself is no root, only two of its subfolders are, so the folder is split over discs 1
  // and 2. Empty has no files and shows that a root is catalogued all the same.
  return {{"Photos/2019", 1}, {"Photos/2020", 2}, {"Docs", 2}, {"Long", 1},
          {"Deep", 3},        {"Empty", 3},       {"Big", 0}};
}

#ifndef _WIN32
// Links on disc 2, one with a target no other tool would like.
std::vector<std::pair<std::string, std::string>> Links() {
  // The second target has a tab, a backslash and a byte that is not UTF-8. Neither target needs to
  // exist, since a link is catalogued by its text.
  return {{"Docs/link to report", "report.TXT"}, {"Docs/odd link", "../a\tb\\c\xff d"}};
}
#endif

void MakeSource(const TempTree& tree) {
  for (const SourceFile& file : SourceFiles()) tree.Write(file.path, file.contents);
  // No file has a path through this folder, so it has to be made by itself.
  tree.Folder("Empty");
#ifndef _WIN32
  for (const auto& [path, target] : Links()) tree.Link(path, target);
#endif
}

CatalogOptions Options(bool checksums) {
  CatalogOptions options;
  options.checksums = checksums;
  options.threads = 3;
  // Plan figures for discs 1 and 2 only. Disc 3 is left to be found from the roots, and the counts
  // are given as 0 because the build works them out.
  options.discs = {{1, 3900, 4589840, "KB", 0, 0, 0}, {2, 4400000, 4589840, "KB", 0, 0, 0}};
  options.tooBig = {"Big"};
  return options;
}

// For builds that should succeed in full: an entry that could not be read or hashed fails the test
// that called. The checks are EXPECTs because ASSERT can only be used in functions that return
// nothing.
Catalog Build(const TempTree& tree, bool checksums) {
  std::optional<CatalogBuild> build = BuildCatalog(tree.Root(), Roots(), Options(checksums));
  EXPECT_TRUE(build);
  EXPECT_TRUE(build->report.Complete());
  EXPECT_TRUE(build->unhashed.empty());
  return build->catalog;
}

// The disc is part of the key, since a split folder has an entry on each of its discs. The pointer
// leads into the catalogue passed in and is good only as long as that lives unchanged; null means
// there is no such entry.
const CatalogEntry* FindEntry(const Catalog& catalog, const std::string& path, int32_t disc) {
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.path == path && entry.disc == disc) return &entry;
  }
  return nullptr;
}

TEST(Sha256, KnownDigestsWhateverThePieces) {
  Sha256 hasher;
  EXPECT_EQ(HexDigest(hasher.Finish()), EmptySha);
  const std::string abc = "abc";
  hasher.Update(std::as_bytes(std::span(abc)));
  // The hasher is not reset by hand after the first Finish, so this also shows that Finish leaves
  // it ready for a new message.
  EXPECT_EQ(HexDigest(hasher.Finish()), AbcSha);
  // A million 'a' in pieces of odd sizes: the digest does not depend on how it was fed.
  const std::string a(1000, 'a');
  for (int i = 0; i < 1000; ++i) {
    const auto bytes = std::as_bytes(std::span(a));
    hasher.Update(bytes.first(333));
    // Pieces of 333 and 667 bytes are no multiples of the 64-byte block, so the block ends fall at
    // changing places within them.
    hasher.Update(bytes.subspan(333));
  }
  EXPECT_EQ(HexDigest(hasher.Finish()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(BuildCatalog, PlacesEveryFileAndFolderOnItsDisc) {
  TempTree tree;
  MakeSource(tree);
  const Catalog catalog = Build(tree, false);

  for (const SourceFile& file : SourceFiles()) {
    // Looking up by path and disc together is what checks the placement: a file put on the wrong
    // disc is simply not found.
    const CatalogEntry* entry = FindEntry(catalog, file.path, file.disc);
    ASSERT_NE(entry, nullptr) << file.path;
    EXPECT_FALSE(entry->isFolder) << file.path;
    EXPECT_EQ(entry->size, static_cast<int64_t>(file.contents.size())) << file.path;
    // The bound lies in July 2017. Files written by this run are newer, so a time left at zero or
    // counted from another epoch is caught.
    EXPECT_GT(entry->mtime, 1'500'000'000) << file.path;
    EXPECT_TRUE(entry->sha256.empty());
  }
  struct FolderCase {
    std::string path;
    std::vector<int32_t> discs;
  };
  const std::vector<FolderCase> folders = {
      {"Photos", {1, 2}},  // split: on each disc that holds a part of it
      {"Photos/2019", {1}},
      {"Docs", {2}},
      {"Empty", {3}},
      {"Deep/level 0/level 1", {3}},
      {"Big", {0}},
  };
  for (const FolderCase& folder : folders) {
    // Gathers the discs in the order of the entries, so the expected lists are in ascending order,
    // and a folder listed twice on one disc would show as well.
    std::vector<int32_t> discs;
    for (const CatalogEntry& entry : catalog.entries) {
      if (entry.path == folder.path) {
        EXPECT_TRUE(entry.isFolder) << folder.path;
        EXPECT_GT(entry.mtime, 1'500'000'000) << folder.path;  // looked up where not listed
        discs.push_back(entry.disc);
      }
    }
    EXPECT_EQ(discs, folder.discs) << folder.path;
  }
#ifndef _WIN32
  for (const auto& [path, target] : Links()) {
    const CatalogEntry* link = FindEntry(catalog, path, 2);
    ASSERT_NE(link, nullptr) << path;
    EXPECT_TRUE(link->isLink) << path;
    // The target is kept byte for byte, as it was given to the link, without being resolved.
    EXPECT_EQ(link->linkTarget, target);
    EXPECT_EQ(link->size, 0) << path;
  }
  EXPECT_TRUE(catalog.linksKnown);
#endif
  EXPECT_TRUE(std::is_sorted(catalog.entries.begin(), catalog.entries.end(), CatalogOrder));

  // Discs 1 and 2 come from the options and 3 from the roots. Disc 0 is not a disc and gets no
  // figures.
  ASSERT_EQ(catalog.discs.size(), 3u);
  const CatalogDisc& first = catalog.discs[0];
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.used, 3900);
  // Two roots go on disc 1, Photos/2019 and Long. They hold three files, "abc", "one hundred" and
  // "long", hence 3 + 11 + 4 bytes.
  EXPECT_EQ(first.entries, 2);
  EXPECT_EQ(first.files, 3);
  EXPECT_EQ(first.bytes, 3 + 11 + 4);
  EXPECT_EQ(catalog.discs[2].number, 3);  // named by a root only: no plan figures
  EXPECT_EQ(catalog.discs[2].capacity, 0);
  EXPECT_EQ(catalog.discs[2].files, 1);
}

TEST(BuildCatalog, ChecksumsEveryFileOnADiscOnSeveralThreads) {
  TempTree tree;
  MakeSource(tree);
  // Enough files that the threads share them out.
  for (int i = 0; i < 40; ++i) tree.Write("Photos/2019/many/" + std::to_string(i), std::to_string(i));
  CatalogOptions options = Options(true);
  CatalogProgress last;
  // Keeps only the latest report, because the checks at the end are about the final state.
  options.progress = [&](const CatalogProgress& progress) { last = progress; };
  const std::optional<CatalogBuild> build = BuildCatalog(tree.Root(), Roots(), options);
  ASSERT_TRUE(build);
  const Catalog& catalog = build->catalog;
  EXPECT_TRUE(catalog.checksums);
  EXPECT_EQ(FindEntry(catalog, "Photos/2019/a b.jpg", 1)->sha256, AbcSha);
  EXPECT_EQ(FindEntry(catalog, "Docs/report.TXT", 2)->sha256.size(), 64u);
  // What no disc holds is never burned nor checked: hashing it would only cost time. A link is
  // checked by its target.
  Sha256 hasher;
  int64_t hashed = 0;
  int64_t bytes = 0;
  for (const CatalogEntry& entry : catalog.entries) {
    // The rule for having a checksum: a file, not a folder or a link, on a disc numbered from 1.
    // The sums taken here must equal the totals in the progress, which therefore leave out the
    // other entries too.
    const bool burned = !entry.isFolder && !entry.isLink && entry.disc > 0;
    EXPECT_EQ(entry.sha256.size(), burned ? 64u : 0u) << entry.path << " on disc " << entry.disc;
    hashed += burned ? 1 : 0;
    bytes += burned ? entry.size : 0;
  }
  EXPECT_TRUE(FindEntry(catalog, "Loose.txt", 0)->sha256.empty());
  EXPECT_TRUE(FindEntry(catalog, "Big/huge.bin", 0)->sha256.empty());
  const std::string twelve = "12";
  // The files under many/ contain their own number as text. If threads mixed up the results, this
  // file would carry the digest of another.
  hasher.Update(std::as_bytes(std::span(twelve)));
  EXPECT_EQ(FindEntry(catalog, "Photos/2019/many/12", 1)->sha256, HexDigest(hasher.Finish()));
  EXPECT_TRUE(last.hashing);
  // The last report has to show the work as finished, with as many files and bytes as were
  // announced.
  EXPECT_EQ(last.files, last.filesTotal);
  EXPECT_EQ(last.filesTotal, hashed);
  EXPECT_EQ(last.bytes, last.bytesTotal);
  EXPECT_EQ(last.bytesTotal, bytes);
}

TEST(BuildCatalog, AStoppedBuildHandsOutNothing) {
  TempTree tree;
  MakeSource(tree);
  {
    std::stop_source stop;
    // Requested before the build starts, so it must give up without a catalogue, not return a
    // partial one.
    stop.request_stop();
    CatalogOptions options = Options(true);
    options.stop = stop.get_token();
    EXPECT_FALSE(BuildCatalog(tree.Root(), Roots(), options));
  }
  {
    // Stopped while hashing.
    tree.File("Photos/2019/big.bin", 64 << 20);
    std::stop_source stop;
    CatalogOptions options = Options(true);
    options.threads = 1;
    options.interval = std::chrono::milliseconds(1);
    options.stop = stop.get_token();
    options.progress = [&](const CatalogProgress& progress) {
      // Waits for the hashing phase, so that the stop does not fall in the walk of the folder
      // before it.
      if (progress.hashing) stop.request_stop();
    };
    EXPECT_FALSE(BuildCatalog(tree.Root(), Roots(), options));
  }
}

#ifndef _WIN32
// The reason is the system's, in the run's language like the sentence around it.
TEST(BuildCatalog, AFileThatCannotBeReadIsListedWithoutAChecksumAndNamed) {
  TempTree tree;
  MakeSource(tree);
  tree.Mode("Docs/report.TXT", 0000);
  const std::string path = tree.Path("Docs/report.TXT");
  const struct {
    Language language;
    std::string message;
  } cases[] = {
      {Language::English, "Cannot read file \"" + path + "\". Permission denied"},
      {Language::Chinese, "无法读取文件“" + path + "”：权限不够"},
  };
  for (const auto& c : cases) {
    const InLanguage language(c.language);
    // The superuser can read a file whatever its mode, so under root the failure would not happen
    // without giving up those rights. What was seen is handed back as text and compared outside.
    const std::string seen = testing::RunUnprivileged([&] {
      const std::optional<CatalogBuild> build = BuildCatalog(tree.Root(), Roots(), Options(true));
      if (!build) return std::string("stopped");
      std::string text;
      for (const std::string& message : build->unhashed) text += message + "\n";
      const CatalogEntry* entry = FindEntry(build->catalog, "Docs/report.TXT", 2);
      text += entry == nullptr ? "not listed" : "listed, sha256 '" + entry->sha256 + "'";
      return text;
    });
    // One message, and the file is still listed, with an empty checksum. A file that cannot be
    // read costs its checksum, not its place in the catalogue.
    EXPECT_EQ(seen, c.message + "\nlisted, sha256 ''");
  }
}
#endif

TEST(BuildCatalog, AFolderThatCannotBeOpenedIsAnError) {
  TempTree tree;
  const std::string path = tree.Path("nowhere");
  const struct {
    Language language;
    std::string message;
  } cases[] = {
      {Language::English, "Cannot read folder \"" + path + "\". No such file or directory"},
      {Language::Chinese, "无法读取目录“" + path + "”：没有那个文件或目录"},
  };
  for (const auto& c : cases) {
    const InLanguage language(c.language);
    try {
      (void)BuildCatalog(path, Roots(), Options(false));
      // Adds a failure without leaving the test, so the other language is tried as well.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      // The exception carries the system's text, which on Windows is not UTF-8. The expected
      // message goes through the same conversion before the two are compared.
      EXPECT_EQ(std::string(error.what()), SystemText(c.message));
    }
  }
}

// The catalogue of a plan comes from the tree its survey kept: the folder is walked once, and
// what changed since (here a file removed) is as the survey saw it.
TEST(BuildCatalog, FromTheSurveysTreeWithoutWalkingAgain) {
  TempTree tree;
  MakeSource(tree);
  SurveyOptions survey;
  survey.keepTree = true;
  const SurveyResult surveyed = SurveyFolder(tree.Root(), survey).value();
  // Removed between survey and build: a build that looks at the folder again would miss the file,
  // one that uses the kept tree still lists it.
  std::filesystem::remove(tree.Path("Docs/report.TXT"));
  std::optional<CatalogBuild> build =
      BuildCatalog(tree.Root(), *surveyed.tree, Roots(), Options(false));
  ASSERT_TRUE(build);
  const CatalogEntry* report = FindEntry(build->catalog, "Docs/report.TXT", 2);
  ASSERT_NE(report, nullptr);
  // The ten bytes of "the report", a size that can only come from the survey by now.
  EXPECT_EQ(report->size, 10);
  // The counterpart: a build that walks the folder does notice that the file is gone.
  EXPECT_EQ(FindEntry(Build(tree, false), "Docs/report.TXT", 2), nullptr) << "walked again";
}

// A file cut into parts can fill a disc alone: reading it for its checksums says how far it has
// come, up to the bytes it reads (the whole file, on the disc that joins it).
TEST(CatalogOfPlan, ReadingAFileCutIntoPartsSaysHowFarItHasCome) {
  TempTree tree;
  // 5 MiB against a medium given as 2M, so the file fits no single disc and has to be cut.
  constexpr int64_t Big = int64_t{5} << 20;
  std::string bytes(static_cast<size_t>(Big), '\0');
  for (size_t i = 0; i < bytes.size(); i += 4093) bytes[i] = static_cast<char>('a' + i % 26);
  tree.Write("big.bin", bytes);
  tree.Write("note.txt", "n");
  SurveyOptions survey;
  survey.keepTree = true;
  SurveyResult surveyed = SurveyFolder(tree.Root(), survey).value();
  PlanOptions planOptions;
  planOptions.medium = CustomMedium("2M");
  planOptions.splitFiles = true;
  // The plan is given the tree the survey kept, which is the one CatalogOfPlan builds from below.
  // The pointer is to survey data that outlives the call.
  const DiscPlan plan = PlanDiscs(surveyed.entries, tree.Root(), planOptions, &*surveyed.tree);
  // Only big.bin is cut; note.txt fits as it is.
  ASSERT_EQ(plan.spans.size(), 1U);

  std::vector<CatalogProgress> reports;
  CatalogOptions options;
  options.checksums = true;
  // No pause between reports, so that a read that finishes quickly still leaves several.
  options.interval = std::chrono::milliseconds(0);
  options.progress = [&](const CatalogProgress& progress) { reports.push_back(progress); };
  ASSERT_TRUE(CatalogOfPlan(tree.Root(), *surveyed.tree, plan, options));
  std::vector<int64_t> read;
  for (const CatalogProgress& progress : reports) {
    // Picks the reports about reading the big file as a whole by their total, which differs when
    // anything else is being read.
    if (progress.hashing && progress.bytesTotal == Big) {
      EXPECT_EQ(progress.filesTotal, 1);
      read.push_back(progress.bytes);
    }
  }
  // Two reports could be just a start and an end. A third shows that something was said in
  // between.
  ASSERT_GE(read.size(), 3U) << "the read of the parts is not reported as it goes";
  // Progress must not fall back from one report to the next, even though the file is read as
  // several parts.
  EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
  EXPECT_GT(read.front(), 0);
  EXPECT_LE(read.back(), Big);
}

// Each part's checksum is its own bytes'; a disc holding a middle part reads that part alone,
// not the file before it, and the disc that joins the parts reads the whole file for its sum.
TEST(DigestSpannedFile, ReadsFromTheFirstPartWantedOrTheWholeFile) {
  TempTree tree;
  std::string bytes(3 * 700000 + 123, '\0');
  // The bytes follow from their position, so that a digest taken over the wrong range does not
  // come out the same as the right one.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  tree.Write("film.bin", bytes);
  const auto sha = [](std::string_view text) {
    Sha256 hasher;
    hasher.Update(std::as_bytes(std::span(text)));
    return HexDigest(hasher.Finish());
  };
  struct Case {
    const char* what;
    std::vector<int32_t> discs;  // of each part, 0: on no disc
    // True for the disc that joins the parts: the digest of the whole file is wanted as well, so
    // reading starts at the first byte whatever parts are wanted.
    bool whole;
    int64_t read;  // bytes
  };
  // Three parts of 700000, 700000 and 700123 bytes. Reading starts at the first part wanted and
  // ends with the last one: a lone middle part costs 700000 bytes, the first two cost 1400000 and
  // leave the third unread.
  const std::vector<Case> cases = {
      {"a middle part", {0, 2, 0}, false, 700000},
      {"the first two", {1, 2, 0}, false, 1400000},
      {"the last, joined there", {0, 0, 3}, true, static_cast<int64_t>(bytes.size())},
      {"none", {0, 0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpannedFile span{"film.bin", static_cast<int64_t>(bytes.size()), {}};
    for (size_t i = 0; i < c.discs.size(); ++i) {
      const int64_t offset = static_cast<int64_t>(i) * 700000;
      // The last part takes what remains: 2100123 bytes less an offset of 1400000 leaves 700123.
      const int64_t size = i + 1 < c.discs.size() ? 700000 : static_cast<int64_t>(bytes.size()) - offset;
      span.parts.push_back({offset, size, c.discs[i]});
    }
    // The amount announced beforehand must equal what the read reports at its end, or the progress
    // shown would stop short of its total or run past it.
    EXPECT_EQ(SpanBytesToRead(span, c.whole), c.read);
    int64_t reported = 0;
    const std::optional<SpanDigests> digests =
        DigestSpannedFile(tree.Path("film.bin"), span, c.whole, {}, [&](int64_t read) { reported = read; });
    ASSERT_TRUE(digests.has_value());
    EXPECT_EQ(reported, c.read);
    // Without joining, the whole digest stays empty even if some parts were read.
    EXPECT_EQ(digests->whole, c.whole ? sha(bytes) : "");
    for (size_t i = 0; i < span.parts.size(); ++i) {
      const FilePart& part = span.parts[i];
      // When the whole file is read, each part has its digest, wanted or not. Otherwise it is
      // demanded of the wanted parts and must be empty for those before the first of them. An
      // unwanted part after a wanted one is not checked either way.
      if (c.whole || part.disc > 0) {
        EXPECT_EQ(digests->parts[i],
                  sha(std::string_view(bytes).substr(static_cast<size_t>(part.offset), static_cast<size_t>(part.bytes))))
            << i;
      } else if (std::all_of(c.discs.begin(), c.discs.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                             [](int32_t disc) { return disc == 0; })) {
        EXPECT_EQ(digests->parts[i], "") << i << " was read before the first part wanted";
      }
    }
  }
}

#ifndef _WIN32
// With links followed a disc holds what they lead to on every road, and a link that leads back
// into a folder on its own road as a link: the catalogue lists what the image holds.
TEST(BuildCatalog, FollowedLinksAreCataloguedAsTheImageHoldsThem) {
  TempTree tree;
  // Lies outside the catalogued folder, so it can only get into the catalogue through the links.
  tree.Write("outside/x.txt", "xyz");
  tree.Write("chosen/Album/a.txt", "a");
  tree.Link("chosen/Album/one", "../../outside");
  tree.Link("chosen/Album/two", "../../outside");
  // Leads to the folder that contains Album, so following it would go round without end. It has to
  // remain a link.
  tree.Link("chosen/Album/up", "..");
  CatalogOptions options;
  options.followLinks = true;
  std::optional<CatalogBuild> build =
      BuildCatalog(tree.Path("chosen"), {{"Album", 1}}, options);
  ASSERT_TRUE(build);
  std::vector<std::string> paths;
  for (const CatalogEntry& entry : build->catalog.entries) {
    // Marks the kind in the text: a slash after a folder, and "@" with the target after a link.
    // The list below then checks names, kinds and order at once.
    paths.push_back(entry.path + (entry.isFolder ? "/" : entry.isLink ? "@" + entry.linkTarget : ""));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"Album/", "Album/a.txt", "Album/one/", "Album/one/x.txt",
                                             "Album/two/", "Album/two/x.txt", "Album/up@.."}));
}
#endif

TEST(CatalogFormats, WrittenAndReadBackTheSame) {
  TempTree tree;
  MakeSource(tree);
  const Catalog catalog = Build(tree, true);

  const std::string json = CatalogText(catalog, CatalogFormat::Json);
  tree.Write("out/catalog.json", json);
  // JSON keeps the whole catalogue, so the two are compared in full.
  EXPECT_EQ(ReadCatalog(tree.Path("out/catalog.json")), catalog);

  const std::string tsv = CatalogText(catalog, CatalogFormat::Tsv);
  tree.Write("out/catalog.tsv", tsv);
  const Catalog fromTsv = ReadCatalog(tree.Path("out/catalog.tsv"));
  // TSV has rows for entries only. Files and bytes of each disc can be counted from them, while
  // the plan's figures cannot, so just those two are compared below.
  EXPECT_EQ(fromTsv.entries, catalog.entries);
  EXPECT_TRUE(fromTsv.checksums);
  ASSERT_EQ(fromTsv.discs.size(), catalog.discs.size());
  for (size_t i = 0; i < catalog.discs.size(); ++i) {
    EXPECT_EQ(fromTsv.discs[i].files, catalog.discs[i].files);
    EXPECT_EQ(fromTsv.discs[i].bytes, catalog.discs[i].bytes);
  }
  // One line an entry, names escaped as the listing escapes them.
  EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'),
            static_cast<std::ptrdiff_t>(catalog.entries.size()) + 1);
  // A folder is marked by a slash at the end of its path, and its size is 0.
  EXPECT_NE(tsv.find("\n2\tDocs/\t0\t"), std::string::npos);
#ifndef _WIN32
  EXPECT_NE(tsv.find("\n2\tDocs/tab\\tand\\\\back\t7\t"), std::string::npos);
  // TSV keeps bytes that are not UTF-8 as they are.
  EXPECT_NE(tsv.find("\n2\tDocs/bad\xff\xfe name.txt\t"), std::string::npos);
  EXPECT_NE(json.find("\"Docs/bad\\udcff\\udcfe name.txt\""), std::string::npos);
  EXPECT_NE(json.find("\"Docs/中文文件.txt\""), std::string::npos);
  // A link: no size, no checksum, its target in the last column, escaped as names are.
  const std::string linkTime = IsoTime(FindEntry(catalog, "Docs/odd link", 2)->mtime);
  EXPECT_NE(tsv.find("\n2\tDocs/odd link\t0\t" + linkTime + "\t\t../a\\tb\\\\c\xff d\t\n"),
            std::string::npos)
      << tsv;
  EXPECT_NE(json.find("\"path\": \"Docs/odd link\", \"type\": \"link\", \"target\": "
                      "\"../a\\u0009b\\\\c\\udcff d\""),
            std::string::npos);
  EXPECT_TRUE(fromTsv.linksKnown);
#endif
}

// Catalogues written before links were told apart listed each link as an empty file. They still
// read, and say so, so that a check does not take their links for changed files.
TEST(CatalogFormats, CataloguesFromBeforeLinksStillRead) {
  const std::string tsv =
      "disc\tpath\tsize\tmodified\tsha256\n"
      "1\tDocs/\t0\t2019-05-01T10:00:00Z\t\n"
      "1\tDocs/link\t0\t2019-05-01T10:00:00Z\t" + std::string(EmptySha) + "\n";
  // The same folder and link as the TSV above, in the first JSON version, so that both can go
  // through the same checks.
  const std::string json =
      "{\"format\": \"discsplit catalogue\", \"version\": 1, \"folder\": \"/d\", "
      "\"checksums\": true, \"roots\": [{\"disc\": 1, \"path\": \"Docs\"}], \"discs\": "
      "[{\"disc\": 1, \"used\": 1, \"capacity\": 9, \"unit\": \"KB\", \"entries\": 1, "
      "\"files\": 1, \"bytes\": 0}], \"tooBig\": [], \"entries\": ["
      "{\"disc\": 1, \"path\": \"Docs\", \"type\": \"folder\", \"size\": 0, \"mtime\": 1556704800},"
      "{\"disc\": 1, \"path\": \"Docs/link\", \"type\": \"file\", \"size\": 0, \"mtime\": "
      "1556704800, \"sha256\": \"" + std::string(EmptySha) + "\"}]}";
  for (const std::string& text : {tsv, json}) {
    const Catalog catalog = ParseCatalog(text, "old");
    // Set from the missing link column in the one and from the version in the other. VerifyDisc
    // needs it to accept a link where such a catalogue lists an empty file.
    EXPECT_FALSE(catalog.linksKnown);
    ASSERT_EQ(catalog.entries.size(), 2u);
    EXPECT_EQ(catalog.entries[1].path, "Docs/link");
    EXPECT_FALSE(catalog.entries[1].isLink);
    EXPECT_EQ(catalog.entries[1].sha256, EmptySha);
    EXPECT_EQ(FindInCatalog(catalog, "link").size(), 1u);
  }
}

TEST(CatalogFormats, TimesInIsoFormAndBack) {
  struct Case {
    int64_t seconds;
    std::string_view text;
  };
  // The edges of the calendar: a leap day in a century year that has one, the second before 1970,
  // which is negative, and the last second of year 9999 with the one after it, where the year
  // takes five digits.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1556704800, "2019-05-01T10:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsoTime(c.seconds), c.text);
    // Each text must also give back the number it came from, the negative one and the five-digit
    // year included.
    EXPECT_EQ(ParseIsoTime(c.text), c.seconds) << c.text;
  }
  // Refused are a space in place of the T, month 13, a missing Z, a letter among the digits and
  // hour 24. The empty text is refused too and does not count as time 0.
  for (std::string_view bad : {"", "2019-05-01 10:00:00Z", "2019-13-01T10:00:00Z",
                               "2019-05-01T10:00:00", "20x9-05-01T10:00:00Z", "2019-05-01T24:00:00Z"}) {
    EXPECT_FALSE(ParseIsoTime(bad)) << bad;
  }
}

TEST(CatalogFormats, WhatIsNoCatalogueIsNamed) {
  const InLanguage english(Language::English);
  const std::string header = "disc\tpath\tsize\tmodified\tsha256\tlink\n";
  // The header without the link column. A row is measured against its own header, so the same
  // count of fields is right under one and wrong under the other.
  const std::string oldHeader = "disc\tpath\tsize\tmodified\tsha256\n";
  struct Case {
    std::string text;
    std::string message;
  };
  // Each text has one thing wrong, and the message must give the place. Bytes count from 1: the
  // unfinished version 1 text is 46 bytes long, so the missing brace is reported at 47, which is
  // also where the point in 1.5 stands. In the nested case byte 15 is the ninth bracket.
  const std::vector<Case> cases = {
      {"", "It is empty."},
      {"name\tsize\n",
       "Line 1: the header is not \"disc, path, size, modified, sha256, link, on_disc\"."},
      {"#archive\tabc\n", "Line 1: the header is not \"disc, path, size, modified, sha256, link, on_disc\"."},
      {header + "1\ta\t3\n", "Line 2: 6 fields expected, found 3."},
      {oldHeader + "1\ta\t3\t1970-01-01T00:00:00Z\t\tb\n", "Line 2: 5 fields expected, found 6."},
      {header + "x\ta\t3\t1970-01-01T00:00:00Z\t\t\n", "Line 2: the disc is no number."},
      {header + "1\ta\\q\t3\t1970-01-01T00:00:00Z\t\t\n", "Line 2: the path has a broken escape."},
      {header + "1\ta\t-3\t1970-01-01T00:00:00Z\t\t\n", "Line 2: the size is no number."},
      {header + "1\ta\t3\tyesterday\t\t\n", "Line 2: the time is not like 2019-05-01T10:00:00Z."},
      {header + "1\ta\t3\t1970-01-01T00:00:00Z\tabc\t\n",
       "Line 2: the SHA-256 is not 64 hex digits."},
      {header + "1\ta\t0\t1970-01-01T00:00:00Z\t\tb\\\n",
       "Line 2: the link target has a broken escape."},
      {header + "1\ta/\t0\t1970-01-01T00:00:00Z\t\tb\n", "Line 2: a folder cannot be a link too."},
      {"{\"format\": \"discsplit catalogue\", \"version\": 1", "Byte 47: '}' expected."},
      {"{\"format\": \"something else\"}", "It is another kind of JSON."},
      {"{\"format\": \"discsplit catalogue\", \"version\": 5}", "It is of another version."},
      {"{\"format\": \"discsplit catalogue\", \"version\": 1.5}", "Byte 47: a whole number expected."},
      {"{\"format\": \"discsplit catalogue\", \"version\": 1, \"folder\": 7}",
       "The file has no \"folder\" of the right kind."},
      {"{\"x\": " + std::string(20, '[') + std::string(20, ']') + "}", "Byte 15: nested too deep."},
  };
  for (const Case& c : cases) {
    try {
      (void)ParseCatalog(c.text, "cat.tsv");
      ADD_FAILURE() << "read: " << c.text;
    } catch (const CatalogReadError& error) {
      EXPECT_EQ(error.what(), "Not a catalogue: \"cat.tsv\". " + c.message) << c.text;
    }
  }
  // A link is a kind of entry only from the version that knows links.
  const std::string entries =
      "\"folder\": \"/d\", \"checksums\": false, \"roots\": [], \"discs\": [], \"tooBig\": [], "
      "\"entries\": [{\"disc\": 1, \"path\": \"l\", \"type\": \"link\", \"target\": \"t\", "
      "\"size\": 0, \"mtime\": 0}]}";
  // The same entries are read under version 2 and refused under version 1 below, so it is the
  // version number that decides whether "link" is a known type.
  EXPECT_EQ(ParseCatalog("{\"format\": \"discsplit catalogue\", \"version\": 2, " + entries, "new")
                .entries.at(0)
                .linkTarget,
            "t");
  EXPECT_THROW((void)ParseCatalog("{\"format\": \"discsplit catalogue\", \"version\": 1, " + entries,
                                  "old"),
               CatalogReadError);
}

// Version 3 names its keys in one style, "too_big" as the command line's "disc_count"; the
// catalogues before it named the too-big list "tooBig", and still read.
TEST(CatalogFormats, TheTooBigListUnderEitherNameOfItsVersion) {
  const std::string rest =
      "\"folder\": \"/d\", \"checksums\": false, \"roots\": [], \"discs\": [], %KEY%: [\"Big\"], "
      "\"entries\": []}";
  // Puts a quoted key in place of the five characters of %KEY%, so one text serves all
  // combinations of version and name.
  const auto withKey = [&](int version, std::string_view key) {
    std::string text = "{\"format\": \"discsplit catalogue\", \"version\": " +
                       std::to_string(version) + ", " + rest;
    text.replace(text.find("%KEY%"), 5, "\"" + std::string(key) + "\"");
    return text;
  };
  for (const auto& [version, key] : {std::pair{1, "tooBig"}, {2, "tooBig"}, {3, "too_big"}}) {
    EXPECT_EQ(ParseCatalog(withKey(version, key), "c").tooBig, std::vector<std::string>{"Big"})
        << version;
  }
  // The name of the other version is not accepted as a spare: the list is then missing, and the
  // catalogue is refused instead of being read with nothing too big.
  for (const auto& [version, key] : {std::pair{2, "too_big"}, {3, "tooBig"}}) {
    EXPECT_THROW((void)ParseCatalog(withKey(version, key), "c"), CatalogReadError) << version;
  }
  Catalog catalog;
  catalog.tooBig = {"Big"};
  const std::string written = CatalogText(catalog, CatalogFormat::Json);
  // Writing uses the newest version and its key, whatever older ones can be read.
  EXPECT_NE(written.find("\"version\": 4,"), std::string::npos) << written;
  EXPECT_NE(written.find("\"too_big\": [\n    \"Big\"\n  ]"), std::string::npos) << written;
}

TEST(CatalogFormats, WhatIsNoCatalogueIsNamedInChinese) {
  const InLanguage chinese(Language::Chinese);
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "不是目录清单：“cat.tsv”。文件是空的。"},
      {"name\n", "不是目录清单：“cat.tsv”。第 1 行：表头不是“disc, path, size, modified, sha256, link, on_disc”。"},
      {"{\"format\": \"discsplit catalogue\", \"version\": 2, \"folder\": 7}",
       "不是目录清单：“cat.tsv”。文件缺少类型正确的“folder”。"},
  };
  for (const auto& c : cases) {
    try {
      (void)ParseCatalog(c.text, "cat.tsv");
      ADD_FAILURE() << "read: " << c.text;
    } catch (const CatalogReadError& error) {
      // The message is converted to the system's text before the comparison, as the exception's
      // text is.
      EXPECT_EQ(std::string(error.what()), SystemText(c.message)) << c.text;
    }
  }
}

TEST(CatalogFormats, FormatByFileNameOrNone) {
  // Only the extension of the last part of the path counts, in either case: "dir.json/a.htm" is
  // HTML, and "dir.tsv/catalogue" has no format although its folder looks like one.
  const struct {
    const char* name;
    std::optional<CatalogFormat> format;
  } cases[] = {
      {"a.json", CatalogFormat::Json}, {"A.HTML", CatalogFormat::Html},
      {"dir.json/a.htm", CatalogFormat::Html}, {"a.tsv", CatalogFormat::Tsv},
      {"a.TSV", CatalogFormat::Tsv},   {"catalogue", std::nullopt},
      {"x.pdf", std::nullopt},         {"dir.tsv/catalogue", std::nullopt},
      {"a.tsv.txt", std::nullopt},     {"a.", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CatalogFormatFor(c.name), c.format) << c.name;
  EXPECT_EQ(CatalogFormatNamed("JSON"), CatalogFormat::Json);
  EXPECT_EQ(CatalogFormatNamed("pdf"), std::nullopt);
}

// Whether `text` holds a CJK ideograph.
bool HasChinese(std::string_view text) {
  // Moves on by at least one byte, because the decoder gives length 0 where it finds no character;
  // without that the loop would stay on a stray byte for ever.
  for (size_t at = 0; at < text.size();) {
    char32_t c = 0;
    const size_t length = DecodeUtf8(text, at, c);
    // The main block of ideographs. Chinese punctuation lies outside it and is not noticed, so a
    // text of punctuation alone counts as having none.
    if (length > 0 && c >= 0x4E00 && c <= 0x9FFF) return true;
    at += std::max<size_t>(length, 1);
  }
  return false;
}

TEST(CatalogFormats, TheIndexShowsEveryDiscAndNameSafelyInTheRunsLanguage) {
  TempTree tree;
  MakeSource(tree);
  const Catalog catalog = Build(tree, true);
  const struct {
    Language language;
    std::vector<std::string> texts;  // each in the index
  } cases[] = {
      {Language::English,
       {"<html lang=\"en\">", "Catalogue of <span", "Too big for any disc", "On no disc",
        "Path on the disc", "Modified (UTC)", "3 discs", "SHA-256 checksums", "Disc 0002"}},
      {Language::Chinese,
       {"<html lang=\"zh-CN\">", "</span> 的目录清单", "放不进任何一张光盘", "不在任何光盘上",
        "盘上路径", "修改时间（UTC）", "3 张光盘", "附 SHA-256 校验和", "光盘 0002"}},
  };
  for (const auto& c : cases) {
    const InLanguage language(c.language);
    const std::string html = CatalogText(catalog, CatalogFormat::Html);
    // Nothing runs: the one script element is the catalogue's data, which no browser runs.
    EXPECT_EQ(html.find("<script"), html.find("<script type=\"application/json\""));
    EXPECT_EQ(html.find("<script", html.find("<script") + 1), std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos);  // nothing fetched from the net
    for (const char* id :
         {"id=\"disc-0001\"", "id=\"disc-0002\"", "id=\"disc-0003\"", "id=\"disc-none\""}) {
      EXPECT_NE(html.find(id), std::string::npos) << id;
    }
    for (const std::string& text : c.texts) EXPECT_NE(html.find(text), std::string::npos) << text;
    EXPECT_NE(html.find(QuotedHtml), std::string::npos);
    // 4400000 of 4589840 is 95.86 per cent. The bar shows 95.8, so the figure is cut off and not
    // rounded.
    EXPECT_NE(html.find("width:95.8%"), std::string::npos);  // disc 2's fill bar
#ifndef _WIN32
    EXPECT_NE(html.find("中文文件.txt"), std::string::npos);
    EXPECT_NE(html.find("tab\\tand\\\\back"), std::string::npos);
    // HTML spells such bytes out as visible text. Left as they are, they would make the page
    // invalid UTF-8.
    EXPECT_NE(html.find("bad\\xFF\\xFE name.txt"), std::string::npos);  // still valid UTF-8
    EXPECT_NE(html.find("odd link <i>\u2192 ../a\\tb\\\\c\\xFF d</i><td>" +
                        (c.language == Language::English ? std::string("link")
                                                         : std::string("链接"))),
              std::string::npos);
#endif
    if (c.language == Language::English) {
      std::string shown = html;
      // The tree has a Chinese file name of its own, which stays in the English index. Its four
      // characters, three bytes each, are taken out wherever they occur, and what remains must be
      // free of Chinese.
      for (size_t at; (at = shown.find("中文文件")) != std::string::npos;) shown.erase(at, 12);
      EXPECT_FALSE(HasChinese(shown));
    }
  }
}

TEST(FindInCatalog, MatchesPathsAndNames) {
  TempTree tree;
  MakeSource(tree);
  const Catalog catalog = Build(tree, false);
  struct Case {
    std::string pattern;
    std::vector<std::string> paths;  // disc:path
  };
  // A pattern with a wildcard has to fit the whole path or the whole name, and a star also crosses
  // slashes; one without is looked for anywhere in the path. Case does not matter, so "[!a-z0-9]*"
  // excludes capitals too. Folders are not answers: "Docs" gives the files and links beneath it.
  const std::vector<Case> cases = {
      {"*.jpg", {"1:Photos/2019/100%.jpg", "1:Photos/2019/a b.jpg"}},
      {"*.JPG", {"1:Photos/2019/100%.jpg", "1:Photos/2019/a b.jpg"}},
      {"report.t", {"2:Docs/report.TXT"}},  // no wildcard: a part of the path
      {"REPORT.txt", {"2:Docs/report.TXT"}},
      {"photos/*", {"0:Photos/loose in photos.txt", "1:Photos/2019/100%.jpg",
                    "1:Photos/2019/a b.jpg", "2:" + Quoted}},
      {"Photos/20?9/*", {"1:Photos/2019/100%.jpg", "1:Photos/2019/a b.jpg"}},
      {"[0-9]*", {"1:Photos/2019/100%.jpg"}},
      {"[!a-z0-9]*", {"2:" + Quoted
#ifndef _WIN32
                      , "2:Docs/中文文件.txt"
#endif
                     }},
#ifndef _WIN32
      {"Docs/????.txt", {"2:Docs/中文文件.txt"}},  // '?' is one character, not one byte
#endif
      {"*bottom*", {"3:" + DeepPath()}},
      {"100%", {"1:Photos/2019/100%.jpg"}},
      {"Docs", {"2:Docs/report.TXT", "2:" + Escaped
#ifndef _WIN32
                , "2:Docs/bad\xff\xfe name.txt", "2:Docs/link to report", "2:Docs/odd link",
                "2:Docs/中文文件.txt"
#endif
               }},
      {"[unclosed", {}},
      {"nothing like it", {}},
      {"Photos", {"0:Photos/loose in photos.txt", "1:Photos/2019/100%.jpg",
                  "1:Photos/2019/a b.jpg", "2:" + Quoted}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const CatalogMatch& match : FindInCatalog(catalog, c.pattern)) {
      found.push_back(std::to_string(match.disc) + ":" + match.path);
    }
    std::vector<std::string> expected = c.paths;
    // Both lists are sorted, since this test is about what is found and not in which order.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.pattern;
  }
}

// A copy of what the catalogue puts on disc 2, laid out as a burned disc holds it.
class VerifyTest : public ::testing::Test {
 protected:
  // The catalogue comes from the source tree and never from the copy, so a difference made on the
  // disc later cannot slip into what it is compared with.
  void SetUp() override {
    MakeSource(source_);
    catalog_ = Build(source_, true);
    MakeDisc();
  }

  // Makes a fresh disc and drops the one before. Folders come about through the files in them,
  // which is enough for disc 2, as it has no empty folder.
  void MakeDisc() {
    disc_ = std::make_unique<TempTree>();
    for (const SourceFile& file : SourceFiles()) {
      if (file.disc == 2) disc_->Write(file.path, file.contents);
    }
#ifndef _WIN32
    for (const auto& [path, target] : Links()) disc_->Link(path, target);
#endif
  }

  VerifyResult Verify(const Catalog& catalog) {
    FolderDiscReader reader(disc_->Root());
    std::optional<VerifyResult> result = VerifyDisc(catalog, 2, reader, {});
    EXPECT_TRUE(result);
    // Returns an empty result if the check gave none. The EXPECT above has then already failed the
    // test, and the caller can go on without reading an empty optional.
    return result.value_or(VerifyResult{});
  }

  TempTree source_;
  std::unique_ptr<TempTree> disc_;
  Catalog catalog_;
};

TEST_F(VerifyTest, AGoodCopyMatches) {
  const VerifyResult result = Verify(catalog_);
  EXPECT_TRUE(result.Matches());
  EXPECT_TRUE(result.checksums);
  // The discs are listed from number 1, so index 1 is disc 2.
  EXPECT_EQ(result.files, catalog_.discs[1].files);
  EXPECT_TRUE(result.problems.empty());
}

// Spells out a name as the report shows it, so that the expected line holds for the Escaped name
// of either platform.
std::string Visible(std::string_view text) {
  std::string shown;
  AppendVisible(shown, text);
  return shown;
}

// Each difference, as the check's report names it.
TEST_F(VerifyTest, EachDifferenceIsNamed) {
  const InLanguage english(Language::English);
  // Only removes what is there; the cases that replace something then create the new entry
  // themselves. A link is removed as such, and what it points to is left alone.
  const auto replace = [](const TempTree& disc, const std::string& path) {
    std::filesystem::remove_all(std::filesystem::path(disc.Path(path)));
  };
  struct Case {
    std::string name;
    std::function<void(const TempTree&)> change;
    std::vector<std::string> report;  // without the verdict
  };
  std::vector<Case> cases = {
      {"one byte changed, same size",
       [](const TempTree& disc) { disc.Write("Docs/report.TXT", "the rePort"); },
       {"contents differ: Docs/report.TXT"}},
      {"a file missing", [&](const TempTree& disc) { replace(disc, Quoted); },
       {"missing: " + Quoted}},
      {"a file more", [](const TempTree& disc) { disc.Write("Docs/new one", "12345"); },
       {"extra: Docs/new one"}},
      {"a size changed", [](const TempTree& disc) { disc.Write(Escaped, "escapes!"); },
       {"size differs: " + Visible(Escaped) + " (7 bytes expected, 8 found)"}},
#ifndef _WIN32
      {"a link retargeted",
       [&](const TempTree& disc) {
         // The old link has to go first, because a link cannot be created where an entry already
         // exists.
         replace(disc, "Docs/link to report");
         disc.Link("Docs/link to report", "../Photos");
       },
       {"link target differs: Docs/link to report (report.TXT expected, ../Photos found)"}},
      {"an odd link retargeted",
       [&](const TempTree& disc) {
         replace(disc, "Docs/odd link");
         disc.Link("Docs/odd link", "../a\\b\\c\xff d");
       },
       // As typed: the backslashes stay single, the tab and the stray byte are spelt out.
       {"link target differs: Docs/odd link (../a\\tb\\c\\xFF d expected, ../a\\b\\c\\xFF d "
        "found)"}},
      {"a link replaced by an empty file",
       [&](const TempTree& disc) {
         // Opening the path for writing would follow the link and empty report.TXT instead, so the
         // link is removed before the file is written.
         replace(disc, "Docs/link to report");
         disc.Write("Docs/link to report", "");
       },
       {"kind differs: Docs/link to report (a link in the catalogue, a file on the disc)"}},
      {"a link replaced by a folder",
       [&](const TempTree& disc) {
         replace(disc, "Docs/link to report");
         disc.Folder("Docs/link to report");
       },
       {"kind differs: Docs/link to report (a link in the catalogue, a folder on the disc)"}},
      {"a file replaced by a link",
       [&](const TempTree& disc) {
         replace(disc, "Docs/report.TXT");
         disc.Link("Docs/report.TXT", "../elsewhere/report.TXT");
       },
       {"kind differs: Docs/report.TXT (a file in the catalogue, a link on the disc)"}},
      {"a folder replaced by a link",
       [&](const TempTree& disc) {
         // The target exists on the machine, yet the link must not be followed: it is reported as
         // a link, and the file that lay in the folder is missing.
         replace(disc, "Photos/2020");
         disc.Link("Photos/2020", "/tmp");
       },
       {"kind differs: Photos/2020 (a folder in the catalogue, a link on the disc)",
        "missing: " + Quoted}},
      {"a link more", [](const TempTree& disc) { disc.Link("Docs/new link", "report.TXT"); },
       {"extra: Docs/new link"}},
#endif
  };
  for (const Case& c : cases) {
    MakeDisc();  // a fresh copy each time
    c.change(*disc_);
    const VerifyResult result = Verify(catalog_);
    EXPECT_FALSE(result.Matches()) << c.name;
    std::vector<std::string> report = VerifyReport(result);
    // VerifyReport puts one line per problem and then the verdict, so removing the last line
    // leaves the differences.
    report.pop_back();
    // The lists must be equal, so a change that also upset some other entry would be noticed.
    EXPECT_EQ(report, c.report) << c.name;
  }
}

#ifndef _WIN32
// Such a catalogue has each link as an empty file: a disc that keeps the link still matches it.
TEST_F(VerifyTest, ACatalogueFromBeforeLinksTakesThemForEmptyFiles) {
  // Made from the new catalogue by turning each link into a file of size 0 with the digest of no
  // bytes, which is how catalogues from before links show them.
  Catalog old = catalog_;
  old.linksKnown = false;
  for (CatalogEntry& entry : old.entries) {
    if (!entry.isLink) continue;
    entry.isLink = false;
    entry.linkTarget.clear();
    entry.sha256 = EmptySha;
  }
  const VerifyResult result = Verify(old);
  EXPECT_TRUE(result.Matches()) << VerifyReport(result).front();
}
#endif

TEST_F(VerifyTest, WithoutChecksumsOnlySizesAreCompared) {
  disc_->Write("Docs/report.TXT", "the rePort");
  Catalog catalog = catalog_;
  // The catalogue's own flag is left as it was. Without a checksum on the entries, the result must
  // still say that only sizes were compared.
  for (CatalogEntry& entry : catalog.entries) entry.sha256.clear();
  const VerifyResult result = Verify(catalog);
  EXPECT_FALSE(result.checksums);
  // The changed file has the same ten bytes in length, so a check by size accepts it. The same
  // change is found when there are checksums.
  EXPECT_TRUE(result.Matches());
}

TEST_F(VerifyTest, AStoppedCheckHandsOutNothingAndAnUnknownDiscIsAnError) {
  const InLanguage english(Language::English);
  std::stop_source stop;
  stop.request_stop();
  VerifyOptions options;
  options.stop = stop.get_token();
  FolderDiscReader reader(disc_->Root());
  // A stopped check gives no result at all, so nobody can take a partial one for a verdict. An
  // unknown disc, below, throws instead, because there is nothing to check against.
  EXPECT_FALSE(VerifyDisc(catalog_, 2, reader, options));
  try {
    (void)VerifyDisc(catalog_, 9, reader, {});
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Disc 9 is not in the catalogue.");
  }
}

TEST_F(VerifyTest, AFileThatCannotBeReadIsNamed) {
  // A reader whose file breaks off, as a scratched disc does.
  class Scratched : public DiscReader {
   public:
    // Wraps a folder reader and passes everything on except one file, so the rest of the disc is
    // read as usual and only the failure differs.
    explicit Scratched(std::string root) : folder_(std::move(root)) {}
    std::vector<DiscFile> Entries() override { return folder_.Entries(); }
    void Read(const std::string& path,
              const std::function<void(std::span<const std::byte>)>& sink) override {
      // Thrown before any bytes reach the sink. The entry was still listed by Entries, so the file
      // is unreadable and not missing.
      if (path == "Docs/report.TXT") throw std::runtime_error("Cannot read \"" + path + "\".");
      folder_.Read(path, sink);
    }

   private:
    FolderDiscReader folder_;
  } reader(disc_->Root());
  const std::optional<VerifyResult> result = VerifyDisc(catalog_, 2, reader, {});
  ASSERT_TRUE(result);
  // The error is kept as a problem of that one file and does not end the check; the other files
  // are compared and match.
  ASSERT_EQ(result->problems.size(), 1u);
  EXPECT_EQ(result->problems[0].kind, VerifyProblem::Kind::Unreadable);
  // The exception's own text is kept, and VerifyReport puts it in brackets after the path.
  EXPECT_EQ(result->problems[0].detail, "Cannot read \"Docs/report.TXT\".");
}

}  // namespace
}  // namespace discsplit

namespace discsplit {
namespace {

// The number comes from the last part of the path, without a slash at its end or the .iso. It
// needs at least four digits, which are either the whole name or follow a hyphen or underscore:
// "Photos-0012.iso" gives 12, while "Photos2019" and "a-12.iso" give none. "0000" gives none
// either, since discs count from 1.
TEST(DiscNumberFromName, DiscFoldersAndImagesSayTheirDisc) {
  const struct {
    const char* path;
    std::optional<int32_t> disc;
  } cases[] = {
      {"/media/x/0003", 3},        {"/media/x/0003/", 3},      {"Photos-0012.iso", 12},
      {"/out/PHOTOS_0001.ISO", 1}, {"D:\\\\split\\\\0002", 2},  {"12345", 12345},
      {"0000", std::nullopt},      {"disc3", std::nullopt},    {"003", std::nullopt},
      {"Photos2019", std::nullopt}, {"a-12.iso", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DiscNumberFromName(c.path), c.disc) << c.path;
}

}  // namespace
}  // namespace discsplit
