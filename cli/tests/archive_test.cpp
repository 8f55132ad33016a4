// An archive that grows, run as a user runs it: a folder archived in three rounds, with files
// added, changed, renamed and deleted between them, each round's images made and read back,
// its catalogue written in each format, and find and status over the folders of catalogues.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "discsplit/catalog/archive.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/catalog/disc_index.h"
#include "discsplit/cli/cli.h"
#include "discsplit/imaging/iso_disc_reader.h"
#include "discsplit/platform/sha256.h"
#include "in_language.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

struct CliRun {
  int exit = -1;
  std::string out;
  std::string err;
};

CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  CliRun run;
  run.exit = RunCli(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string Sha(std::string_view contents) {
  Sha256 hasher;
  hasher.Update(std::as_bytes(std::span(contents.data(), contents.size())));
  return HexDigest(hasher.Finish());
}

// Contents of `bytes` bytes that no other file of the test has.
std::string Contents(const std::string& seed, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += seed + '.' + std::to_string(text.size()) + '\n';
  text.resize(bytes);
  return text;
}

// A file on a disc of the chain: its disc and path there, and the SHA-256 of what it holds.
struct OnDisc {
  int32_t disc = 0;
  std::string path;
};

class GrowingArchive : public ::testing::Test {
 protected:
  void Write(const std::string& path, const std::string& contents, int64_t age) {
    tree_.Write("photos/" + path, contents);
    // Times set apart: a change made within the same second is still a change.
    fs::last_write_time(tree_.Path("photos/" + path),
                        fs::file_time_type::clock::now() - std::chrono::hours(age));
    folder_[path] = Sha(contents);
  }
  void Remove(const std::string& path) {
    fs::remove(tree_.Path("photos/" + path));
    folder_.erase(path);
  }
  void Rename(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(tree_.Path("photos/" + to)).parent_path());
    fs::rename(tree_.Path("photos/" + from), tree_.Path("photos/" + to));
    folder_[to] = folder_[from];
    folder_.erase(from);
  }

  // One round: images after the discs so far, then the round's catalogue in each format, each
  // into its own folder of catalogues. Answers the discs the round's images hold.
  std::vector<int32_t> Round(int round) {
    const std::string images = tree_.Path("images" + std::to_string(round));
    std::vector<std::string> args{"images", tree_.Path("photos"), "--out", images, "--capacity",
                                  Capacity};
    if (round > 1) args.insert(args.end(), {"--after", tree_.Path("cats-tsv")});
    const CliRun made = Cli(args);
    EXPECT_EQ(made.exit, 0) << made.err;
    std::vector<int32_t> discs;
    std::string indexText;
    for (const fs::directory_entry& image : fs::directory_iterator(images)) {
      const std::string name = image.path().filename().string();
      const int32_t disc = std::stoi(name.substr(name.size() - 8, 4));
      EXPECT_EQ(name, "photos-" + name.substr(name.size() - 8, 4) + ".iso");
      discs.push_back(disc);
      IsoDiscReader reader(image.path().string());
      for (const DiscFile& file : reader.Files()) {
        std::string contents;
        reader.Read(file.path, [&](std::span<const std::byte> piece) {
          contents.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        });
        // Every disc of a round carries the same catalogue of the whole folder (the disc index).
        if (file.path == DiscIndexTsvName) {
          if (!indexText.empty()) {
            EXPECT_EQ(contents, indexText) << name;
          }
          indexText = contents;
        }
        if (IsDiscIndexPath(file.path)) continue;
        // Nothing is planned twice: each version of a file is on one disc of the chain.
        EXPECT_TRUE(chain_.emplace(Sha(contents), OnDisc{disc, file.path}).second)
            << file.path << " on disc " << disc << " again";
      }
    }
    std::sort(discs.begin(), discs.end());
    discIndex_ = ParseCatalog(indexText, "DISCSPLIT-INDEX.tsv");
    if (round > 1) {
      EXPECT_FALSE(discIndex_.follows.empty()) << "the disc index names the archive it continues";
    }
    for (const std::string format : {"tsv", "json", "html"}) {
      const std::string folder = tree_.Path("cats-" + format);
      fs::create_directories(folder);
      std::vector<std::string> catalog{"catalog", tree_.Path("photos"), "--checksums", "--out",
                                       folder + "/round" + std::to_string(round) + "." + format,
                                       "--capacity", Capacity};
      if (round > 1) catalog.insert(catalog.end(), {"--after", folder});
      const CliRun written = Cli(catalog);
      EXPECT_EQ(written.exit, 0) << written.err;
    }
    return discs;
  }

  // Every file of the folder as it is now is on exactly one disc of the chain, and find over
  // each folder of catalogues names that disc and the path there.
  void CheckChain() {
    for (const auto& [path, sha] : folder_) {
      const auto found = chain_.find(sha);
      ASSERT_NE(found, chain_.end()) << path << " is on no disc";
      const OnDisc& on = found->second;
      {
        // The index on each disc of the last round, which any disc carries, answers for it.
        SCOPED_TRACE("disc index: " + path);
        const auto indexed = std::find_if(discIndex_.entries.begin(), discIndex_.entries.end(),
                                          [&](const CatalogEntry& e) { return e.path == path; });
        ASSERT_NE(indexed, discIndex_.entries.end()) << "not in the disc index";
        EXPECT_EQ(indexed->disc, on.disc);
        EXPECT_EQ(indexed->PathOnDisc(), on.path);
      }
      for (const std::string format : {"tsv", "json", "html"}) {
        SCOPED_TRACE(format + ": " + path);
        std::vector<Catalog> catalogs;
        for (const std::string& file : CataloguesAt({tree_.Path("cats-" + format)}))
          catalogs.push_back(ReadCatalog(file));
        const std::vector<CatalogMatch> matches = FindInCatalogs(catalogs, path);
        const bool named = std::any_of(matches.begin(), matches.end(), [&](const CatalogMatch& m) {
          return m.disc == on.disc && m.path == on.path &&
                 (m.path == path ? m.nowAt.empty() : m.nowAt == path);
        });
        EXPECT_TRUE(named) << "not found on disc " << on.disc << " as " << on.path;
        // The newest catalogue alone answers for the whole folder.
        const Catalog& newest = *std::max_element(
            catalogs.begin(), catalogs.end(),
            [](const Catalog& a, const Catalog& b) { return a.follows.size() < b.follows.size(); });
        const auto entry = std::find_if(newest.entries.begin(), newest.entries.end(),
                                        [&](const CatalogEntry& e) { return e.path == path; });
        ASSERT_NE(entry, newest.entries.end());
        EXPECT_EQ(entry->disc, on.disc);
        EXPECT_EQ(entry->PathOnDisc(), on.path);
        EXPECT_EQ(entry->sha256, sha);
        // The program's own answer, in its table.
        const CliRun find = Cli({"find", tree_.Path("cats-" + format), path});
        EXPECT_EQ(find.exit, 0);
        const std::string disc = std::string(4 - std::to_string(on.disc).size(), '0') +
                                 std::to_string(on.disc);
        EXPECT_NE(find.out.find(disc + "  " + on.path), std::string::npos) << find.out;
      }
    }
  }

  std::string Status() {
    const CliRun status = Cli({"status", tree_.Path("photos"), "--after", tree_.Path("cats-json"), "--tsv"});
    EXPECT_EQ(status.exit, 0) << status.err;
    return status.out;
  }

  static constexpr const char* Capacity = "1400K";
  TempTree tree_;
  std::map<std::string, std::string> folder_;  // path: SHA-256 of its contents
  std::map<std::string, OnDisc> chain_;        // SHA-256: where the chain holds it
  Catalog discIndex_;                          // on the discs of the last round
};

TEST_F(GrowingArchive, ThreeRoundsPutEachFileOnOneDiscAndFindNamesIt) {
  Write("2019/a.jpg", Contents("a", 300000), 90);
  Write("2019/b.jpg", Contents("b", 280000), 90);
  Write("2019/c.jpg", Contents("c", 250000), 90);
  Write("notes.txt", Contents("notes", 4000), 90);
  Write("old.txt", Contents("old", 5000), 90);
  Write("2020/d.jpg", Contents("d", 310000), 80);
  const std::vector<int32_t> first = Round(1);
  ASSERT_GE(first.size(), 2U);
  EXPECT_EQ(first.front(), 1);
  CheckChain();

  // Added, changed (same size, later time), renamed, deleted.
  Write("2020/e.jpg", Contents("e", 320000), 50);
  Write("2021/f.jpg", Contents("f", 200000), 50);
  Write("notes.txt", Contents("NOTES", 4000), 40);
  Rename("2019/b.jpg", "2019/b-renamed.jpg");
  Remove("old.txt");
  EXPECT_EQ(Status(),
            "new\t2020/e.jpg\t\n"
            "new\t2021/f.jpg\t\n"
            "changed\tnotes.txt\t\n"
            "moved\t2019/b-renamed.jpg\t2019/b.jpg\n"
            "gone\told.txt\t\n");
  const std::vector<int32_t> second = Round(2);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), first.back() + 1);  // numbers go on
  // The changed file is on a later disc again; the renamed one stays where it was.
  EXPECT_GT(chain_.at(folder_.at("notes.txt")).disc, first.back());
  EXPECT_LE(chain_.at(folder_.at("2019/b-renamed.jpg")).disc, first.back());
  CheckChain();
  EXPECT_EQ(Status(), "");

  // Moved into a new folder, changed in size, deleted, added.
  Rename("2020/d.jpg", "archive/2020/d.jpg");
  Write("2019/a.jpg", Contents("a2", 301000), 10);
  Remove("2021/f.jpg");
  Write("2022/g.jpg", Contents("g", 150000), 5);
  EXPECT_EQ(Status(),
            "new\t2022/g.jpg\t\n"
            "changed\t2019/a.jpg\t\n"
            "moved\tarchive/2020/d.jpg\t2020/d.jpg\n"
            "gone\t2021/f.jpg\t\n");
  const std::vector<int32_t> third = Round(3);
  ASSERT_FALSE(third.empty());
  EXPECT_EQ(third.front(), second.back() + 1);
  EXPECT_GT(chain_.at(folder_.at("2019/a.jpg")).disc, second.back());
  CheckChain();

  // Files gone from the folder are still found on the discs that hold them.
  const CliRun gone = Cli({"find", tree_.Path("cats-html"), "old.txt"});
  EXPECT_EQ(gone.exit, 0);
  EXPECT_NE(gone.out.find("old.txt"), std::string::npos);
}

TEST_F(GrowingArchive, NothingNewPlansNoDiscAndAFolderWithoutCataloguesIsRefused) {
  Write("a.jpg", Contents("a", 300000), 90);
  Round(1);
  const CliRun plan = Cli({"plan", tree_.Path("photos"), "--after", tree_.Path("cats-json"), "--tsv"});
  EXPECT_EQ(plan.exit, 0) << plan.err;
  EXPECT_EQ(plan.out, "");
  // The classic fill, which gives an empty folder one disc, gives a round with nothing new none.
  const CliRun json = Cli({"plan", tree_.Path("photos"), "--after", tree_.Path("cats-json"), "--json"});
  EXPECT_NE(json.out.find("\"disc_count\": 0,"), std::string::npos) << json.out;
  {
    // Not silent: a round's catalogue saved before its images makes the chain hold everything.
    const testing::InLanguage english(Language::English);
    const CliRun images = Cli({"images", tree_.Path("photos"), "--after", tree_.Path("cats-json"),
                               "--out", tree_.Path("nothing")});
    EXPECT_EQ(images.exit, 0) << images.err;
    EXPECT_EQ(images.out, "The earlier discs hold everything already: nothing new to make images of\n");
    EXPECT_TRUE(fs::is_empty(tree_.Path("nothing")));
  }
  tree_.Folder("empty");
  try {
    (void)Cli({"plan", tree_.Path("photos"), "--after", tree_.Path("empty")});
    ADD_FAILURE() << "a folder without catalogues was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("holds no catalogue"), std::string::npos) << error.what();
  }
  const CliRun usage = Cli({"status", tree_.Path("photos")});
  EXPECT_EQ(usage.exit, 2);
}

TEST_F(GrowingArchive, TheSummaryCountsFilesInTheRunsLanguage) {
  Write("a.jpg", Contents("a", 300000), 90);
  Round(1);
  Write("b.jpg", Contents("b", 2000), 50);
  struct Case {
    Language language;
    std::vector<std::string> args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {Language::English, {"plan"}, "Earlier discs hold 1 file (292.97 KiB) already; this plan takes 1 file (1.95 KiB), from disc 2 on"},
      {Language::English, {"status"}, "Earlier discs hold 1 file; 1 file (1.95 KiB) are still to archive, from disc 2 on"},
      {Language::Chinese, {"plan"}, "之前的光盘上已有 1 个文件（292.97 KiB）；这次规划 1 个文件（1.95 KiB），从第 2 张盘起"},
      {Language::Chinese, {"status"}, "之前的光盘上已有 1 个文件；待归档 1 个文件（1.95 KiB），从第 2 张盘起"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const testing::InLanguage language(c.language);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {tree_.Path("photos"), "--after", tree_.Path("cats-tsv")});
    const CliRun run = Cli(args);
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.out.find(c.said + "\n"), std::string::npos) << run.out;
  }
  Write("c.jpg", Contents("c", 2000), 50);
  const testing::InLanguage english(Language::English);
  const CliRun two = Cli({"plan", tree_.Path("photos"), "--after", tree_.Path("cats-tsv")});
  EXPECT_NE(two.out.find("this plan takes 2 files (3.91 KiB)"), std::string::npos) << two.out;
}

TEST_F(GrowingArchive, CataloguesOfAnotherFolderAreWarnedOf) {
  Write("a.jpg", Contents("a", 3000), 90);
  Round(1);
  tree_.Write("other/x.txt", "another folder's file");
  ASSERT_EQ(Cli({"catalog", tree_.Path("other"), "--out", tree_.Path("other.tsv")}).exit, 0);
  Write("b.jpg", Contents("b", 2000), 50);
  const testing::InLanguage english(Language::English);
  struct Case {
    std::string catalogues;
    bool warned;
  };
  for (const Case& c : {Case{tree_.Path("other.tsv"), true}, Case{tree_.Path("cats-tsv"), false}}) {
    SCOPED_TRACE(c.catalogues);
    for (const char* command : {"plan", "status"}) {
      const CliRun run = Cli({command, tree_.Path("photos"), "--after", c.catalogues});
      EXPECT_EQ(run.exit, 0) << run.err;
      EXPECT_EQ(run.err.find("are they catalogues of this folder?") != std::string::npos, c.warned)
          << command << ": " << run.err;
    }
  }
}

TEST_F(GrowingArchive, BurnNamesTheDiscsOfAContinuedPlan) {
  Write("a.jpg", Contents("a", 1000000), 90);
  Write("b.jpg", Contents("b", 1000000), 80);
  Round(1);
  const std::vector<std::string> continued{"burn", tree_.Path("photos"), "--capacity", Capacity,
                                           "--after", tree_.Path("cats-tsv"), "--drive",
                                           "stdio:" + tree_.Path("never.iso"), "--no-disc-index",
                                           "--disc"};
  const struct {
    const char* label;
    std::vector<std::string> added;
    std::string disc;
    std::string message;
  } cases[] = {
      {"one new disc", {"c.jpg"}, "1", "The plan has no disc 1: its only disc is disc 3"},
      {"two new discs", {"d.jpg"}, "2-3", "The plan has no disc 2: its discs are 3 to 4"},
      {"past the last", {}, "3-5", "The plan has no disc 5: its discs are 3 to 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const std::string& name : c.added) Write(name, Contents(name, 1000000), 10);
    std::vector<std::string> args = continued;
    args.push_back(c.disc);
    try {
      (void)Cli(args);
      ADD_FAILURE() << "disc " << c.disc << " was taken";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  EXPECT_FALSE(fs::exists(tree_.Path("never.iso")));
}

}  // namespace
}  // namespace discsplit
