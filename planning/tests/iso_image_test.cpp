// The accounting against xorriso itself: on generated trees, the count is never below what
// `xorriso -as mkisofs -print-size` prints with the image options, and at most 0.1 % of a DVD
// above it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "discsplit/planning/iso_accounting.h"
#include "discsplit/planning/medium.h"
#include "image_tree.h"
#include "scratch_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;
using testing::CollectDisc;
using testing::ScratchTree;
using testing::XorrisoSectors;

const SectorCount DvdSectors = MediumByName("dvd+r").Sectors();
const SectorCount SlackTarget = DvdSectors / 1000;

// Checks one disc against xorriso and reports the slack of the disc count and of the additive
// model packers use.
void ExpectAccountingBoundsXorriso(const std::string& label, const std::string& dir) {
  const std::vector<ImageNode> entries = CollectDisc(dir);
  const IsoLevel level = NeededIsoLevel(entries);
  const std::optional<SectorCount> real = XorrisoSectors(dir, ImageOptions(level));
  ASSERT_TRUE(real.has_value()) << label << ": xorriso made no image";
  const SectorCount counted = DiscImageSectors(entries);
  SectorCount additive = DiscReserve();
  for (const ImageNode& entry : entries) additive += EntryCost(entry, level);

  std::cout << "[ slack    ] " << label << ": xorriso " << *real << ", disc count " << counted
            << " (+" << counted - *real << "), reserve + entry costs " << additive << " (+"
            << additive - *real << ", " << 100.0 * static_cast<double>(additive - *real) /
                                                  static_cast<double>(DvdSectors)
            << " % of a DVD+R)\n";
  EXPECT_GE(counted, *real) << label;
  EXPECT_GE(additive, counted) << label;
  EXPECT_LE(additive - *real, SlackTarget) << label;
}

class IsoImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveXorriso()) GTEST_SKIP() << "xorriso is not installed (scripts/setup.sh installs it)";
  }
  ScratchTree tree_;
};

std::string Padded(int n, int width) {
  std::string text = std::to_string(n);
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))), '0') + text;
}

TEST_F(IsoImage, ManySmallFiles) {
  for (int folder = 0; folder < 40; ++folder) {
    const std::string dir = "src/module_" + Padded(folder, 3) + "/impl";
    tree_.Folder(dir);
    for (int file = 0; file < 150; ++file)
      tree_.SparseFile(dir + "/source_file_" + Padded(file, 4) + (file % 2 ? ".c" : ".h"),
                       static_cast<std::uintmax_t>(1000 + (file * 7919 + folder * 104729) % 40000));
  }
  tree_.File("README", "x");
  ExpectAccountingBoundsXorriso("many small files", tree_.Root());
}

TEST_F(IsoImage, MusicLibrary) {
  for (int album = 0; album < 120; ++album) {
    const std::string dir = "Artist " + std::to_string(album % 37) + " - Album Title Number " +
                            std::to_string(album);
    tree_.Folder(dir);
    tree_.SparseFile(dir + "/cover.jpg", 350000);
    for (int track = 1; track <= 12; ++track)
      tree_.SparseFile(dir + "/" + Padded(track, 2) + " - A Song With A Fairly Long Title " +
                           std::to_string(track) + ".flac",
                       static_cast<std::uintmax_t>(20000000 + album * 100003 + track * 7777));
  }
  ExpectAccountingBoundsXorriso("music library", tree_.Root());
}

TEST_F(IsoImage, DeepFolders) {
  std::string path = "deep";
  for (int level = 0; level < 45; ++level) {
    path += "/level " + Padded(level, 2) + " folder";
    tree_.Folder(path);
    tree_.File(path + "/file at level " + std::to_string(level) + ".txt", "x");
  }
  tree_.Folder("shallow/a/b/c/d/e/f/g/h/i/j");
  tree_.File("shallow/a/b/c/d/e/f/g/h/i/j/k", "");
  ExpectAccountingBoundsXorriso("deep folders", tree_.Root());
}

TEST_F(IsoImage, LongAndNonAsciiNames) {
  tree_.Folder("names");
  const std::vector<std::string> names = {
      std::string(255, 'n'),
      std::string(200, 'm') + ".extension",
      "中文名字的文件夹里面有很多很多的文字，比六十四个字符还要长得多得多得多得多得多得多得多得多得多得多得多得多得多的名字.txt",
      "中文名字的文件夹里面有很多很多的文字，比六十四个字符还要长得多得多得多得多得多得多得多得多得多得多得多得多得多的名字.doc",
      "emoji 😀😀😀 name.txt",
      "emoji _ name.txt",
      "semi;colon:and?question*.txt",
      "semi_colon_and_question_.txt",
      "Ünïcödé Äccents ñ ç ø å.mp3",
      ".hidden",
      "no extension at all",
      "trailing dot.",
      "x.y.z.w.tar.gz",
  };
  for (const std::string& name : names) tree_.File("names/" + name, "abc");
  for (int i = 0; i < 30; ++i) tree_.File("names/Document " + std::to_string(i) + ".txt", "");
  for (int i = 0; i < 12; ++i)
    tree_.File("names/" + std::string(70, 'p') + std::to_string(i) + ".txt", "");
  tree_.Folder(std::string(230, 'F') + ".folder.with.dots");
  tree_.File(std::string(230, 'F') + ".folder.with.dots/inside", "1");
  tree_.File("Ä top-level ünïcödé file", "1");
  ExpectAccountingBoundsXorriso("long and non-ASCII names", tree_.Root());
}

TEST_F(IsoImage, NamesThatAreNotUtf8) {
  tree_.Folder("bytes");
  const std::vector<std::string> names = {"caf\xe9.txt", "a\xff\xfe" "b", "a__b", "a_b",
                                          "\xe4\xb8", "\xe4\xb8 cut", "ok\xc3", "\xc0\xaf",
                                          "\xed\xa0\x80 surrogate", "\xf4\x90\x80\x80 beyond"};
  for (const std::string& name : names) tree_.File("bytes/" + name, "z");
  tree_.Folder("bytes/d\xff\xff" + std::string(100, 'q'));
  tree_.File("bytes/d\xff\xff" + std::string(100, 'q') + "/f\xfe", "z");
  tree_.File("top\xff", "");
  ExpectAccountingBoundsXorriso("non-UTF-8 names", tree_.Root());
}

TEST_F(IsoImage, LinksAndSpecialFiles) {
  tree_.Folder("links/target");
  tree_.File("links/target/file", "data");
  fs::create_symlink("target/file", tree_.Path("links/short"));
  fs::create_symlink("target", tree_.Path("links/to folder"));
  fs::create_symlink("/absolute/../path/./to/nowhere", tree_.Path("links/absolute"));
  fs::create_symlink(std::string(250, 'c') + "/" + std::string(250, 'd'),
                     tree_.Path("links/" + std::string(200, 'L')));
  std::string longTarget;
  for (int i = 0; i < 60; ++i) longTarget += "component" + std::to_string(i) + "/";
  fs::create_symlink(longTarget, tree_.Path("links/many components"));
  fs::create_symlink("links", tree_.Path("top link"));
  ASSERT_EQ(::mkfifo(tree_.Path("links/pipe").c_str(), 0644), 0);
  ExpectAccountingBoundsXorriso("links and special files", tree_.Root());
}

TEST_F(IsoImage, AFileOfFourGiBIsImagedAtLevelThree) {
  tree_.Folder("video");
  tree_.SparseFile("video/film of more than four gibibytes.mkv", (std::uintmax_t{11} << 30) + 5);
  tree_.SparseFile("video/exactly four.bin", std::uintmax_t{1} << 32);
  tree_.File("video/Long Name For Level Three Naming Rules.txt", "x");
  tree_.Folder("other/A Directory.With.Dots");
  const std::vector<ImageNode> entries = CollectDisc(tree_.Root());
  ASSERT_EQ(NeededIsoLevel(entries), IsoLevel::Three);
  EXPECT_FALSE(XorrisoSectors(tree_.Root(), ImageOptions(IsoLevel::One)).has_value())
      << "level one should not image a file of 4 GiB";
  ExpectAccountingBoundsXorriso("a file over 4 GiB", tree_.Root());
}

// A disc whose count is within a few sectors of a CD: xorriso's image still fits it.
TEST_F(IsoImage, ADiscFilledToItsLastSectorsStillFits) {
  const Medium cd = MediumByName("cd74");
  for (int i = 0; i < 30; ++i) {
    tree_.Folder("photos/month " + std::to_string(i));
    for (int j = 0; j < 40; ++j)
      tree_.SparseFile("photos/month " + std::to_string(i) + "/IMG_" + Padded(i * 100 + j, 5) +
                           ".JPG",
                       static_cast<std::uintmax_t>(100000 + j * 1234));
  }
  tree_.SparseFile("filler.bin", 0);
  const SectorCount without = DiscImageSectors(CollectDisc(tree_.Root()));
  const SectorCount left = 3;
  tree_.SparseFile("filler.bin",
                   static_cast<std::uintmax_t>((cd.Sectors() - without - left) * SectorBytes));
  const std::vector<ImageNode> entries = CollectDisc(tree_.Root());
  ASSERT_EQ(DiscImageSectors(entries), cd.Sectors() - left);
  EXPECT_TRUE(DiscFits(entries, cd));
  const std::optional<SectorCount> real = XorrisoSectors(tree_.Root(), ImageOptions(IsoLevel::One));
  ASSERT_TRUE(real.has_value());
  EXPECT_LE(*real, cd.Sectors());
  ExpectAccountingBoundsXorriso("a CD filled to 3 sectors", tree_.Root());
}

// Names of plain ASCII that stay apart in 8.3 form are placed record by record, in the order
// of both trees: the count is xorriso's to the sector, for folders of many sectors.
TEST_F(IsoImage, DistinctPlainNamesAreCountedExactly) {
  std::mt19937 random(7);
  const std::string chars = "abcdefghijklmnopqrstuvwxyz0123456789-_ ";
  for (int folder = 0; folder < 12; ++folder) {
    const std::string dir = "set " + std::to_string(folder) + (folder % 3 ? ".d" : "");
    tree_.Folder(dir);
    const int files = std::uniform_int_distribution<int>(50, 1500)(random);
    std::set<std::string> isoNames;
    for (int file = 0; file < files; ++file) {
      // A base of up to 8 characters and an extension of up to 3 keep the 8.3 form unique.
      std::string base;
      const size_t baseLength = std::uniform_int_distribution<size_t>(1, 8)(random);
      for (size_t i = 0; i < baseLength; ++i)
        base += chars[std::uniform_int_distribution<size_t>(0, chars.size() - 1)(random)];
      if (base.front() == ' ') base.front() = 'x';
      const size_t extLength = std::uniform_int_distribution<size_t>(0, 3)(random);
      std::string ext;
      for (size_t i = 0; i < extLength; ++i)
        ext += chars[std::uniform_int_distribution<size_t>(0, 35)(random)];
      std::string iso = base + "." + ext;
      for (char& c : iso)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : (c == '-' || c == ' ') ? '_' : c;
      if (!isoNames.insert(iso).second) continue;
      const std::string name = ext.empty() ? base : base + "." + ext;
      tree_.SparseFile(dir + "/" + name,
                       std::uniform_int_distribution<std::uintmax_t>(0, 100000)(random));
    }
  }
  const std::vector<ImageNode> entries = CollectDisc(tree_.Root());
  const std::optional<SectorCount> real = XorrisoSectors(tree_.Root(), ImageOptions(IsoLevel::One));
  ASSERT_TRUE(real.has_value());
  EXPECT_EQ(DiscImageSectors(entries), *real);
}

// Names alike in 8.3 form are renamed with numbers, the count of digits growing with the
// run; the count follows the renaming to the sector.
TEST_F(IsoImage, AlikePlainNamesAreRenamedAndCountedExactly) {
  const struct {
    const char* folder;
    int count;
    const char* pattern;  // a name is the pattern and a number
  } runs[] = {
      {"src", 1500, "source_file_"},  // one run of 1,500: four digits
      {"src", 40, "SOURCE_"},         // "SOURCE_0.C" and the like exist before the renaming
      {"albums", 120, "Album Title "},
      {"short", 25, "ab"},             // a base short enough to keep whole
      {"noext", 300, "a file without an extension "},
  };
  for (const auto& run : runs) {
    tree_.Folder(run.folder);
    for (int i = 0; i < run.count; ++i) {
      const std::string name = run.pattern + std::to_string(i);
      if (std::string(run.folder) == "albums") {
        tree_.Folder(std::string(run.folder) + "/" + name + (i % 2 ? ".disc" : ""));
      } else {
        const char* ext = std::string(run.folder) == "noext" ? "" : (i % 3 ? ".c" : ".cpp");
        tree_.SparseFile(std::string(run.folder) + "/" + name + ext,
                         static_cast<std::uintmax_t>(i * 977));
      }
    }
  }
  const std::vector<ImageNode> entries = CollectDisc(tree_.Root());
  const std::optional<SectorCount> real = XorrisoSectors(tree_.Root(), ImageOptions(IsoLevel::One));
  ASSERT_TRUE(real.has_value());
  EXPECT_EQ(DiscImageSectors(entries), *real);
}

// Random trees of awkward names, sizes, links and depths, seeded so a failure repeats. Plain
// trees keep to printable ASCII, whose records the accounting places exactly; mixed ones add
// what it can only bound.
std::string RandomName(std::mt19937& random, bool plain) {
  static const std::vector<std::string> mixed = {
      "a", "Track", " ", ".", "-", "_", "ä", "中文", "😀", "\xff", ";", "x.tar.gz", "Q", "0"};
  static const std::vector<std::string> ascii = {"a", "Track", " ", ".", "-", "_", "b",
                                                 "x.tar.gz", "Q", "0", "~", "+", "A", "9"};
  const std::vector<std::string>& pieces = plain ? ascii : mixed;
  const size_t length = std::uniform_int_distribution<size_t>(1, plain ? 40 : 120)(random);
  std::string name;
  while (name.size() < length)
    name += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
  name.resize(std::min<size_t>(name.size(), 200));
  // No name may be "." or "..", and cutting may have split a UTF-8 character: keep that too.
  return name == "." || name == ".." ? "dots" : name;
}

void GrowRandomTree(std::mt19937& random, const ScratchTree& tree, const std::string& dir,
                    int depth, bool plain) {
  const int count = std::uniform_int_distribution<int>(1, depth == 0 ? 5 : plain ? 60 : 25)(random);
  for (int i = 0; i < count; ++i) {
    const std::string path = dir + "/" + RandomName(random, plain);
    if (fs::exists(fs::symlink_status(tree.Path(path)))) continue;
    const int pick = std::uniform_int_distribution<int>(0, 9)(random);
    if (pick < 2 && depth > 0) {
      tree.Folder(path);
      GrowRandomTree(random, tree, path, depth - 1, plain);
    } else if (pick == 2) {
      fs::create_symlink(RandomName(random, plain) + "/../" + RandomName(random, plain),
                         tree.Path(path));
    } else {
      tree.SparseFile(path, std::uniform_int_distribution<std::uintmax_t>(0, 3000000)(random));
    }
  }
}

TEST_F(IsoImage, RandomTrees) {
  for (unsigned seed = 1; seed <= 10; ++seed) {
    const bool plain = seed % 2 == 0;
    ScratchTree tree;
    std::mt19937 random(seed);
    tree.Folder("root");
    GrowRandomTree(random, tree, "root", plain ? 3 : 4, plain);
    ExpectAccountingBoundsXorriso(
        std::string(plain ? "plain" : "mixed") + " random tree " + std::to_string(seed),
        tree.Path("root"));
  }
}

}  // namespace
}  // namespace discsplit
