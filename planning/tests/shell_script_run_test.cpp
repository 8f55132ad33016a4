// Runs the sh script for real on scratch trees with the names that break careless scripts.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "discsplit/planning/move_script.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/entry_table.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// Every path below `root`, relative, with what it is: "file:<bytes>", "dir", "link:<target>".
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      tree[relative] = "link:" + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[relative] = "dir";
    } else {
      tree[relative] = "file:" + testing::ReadAll(it->path().string());
    }
  }
  return tree;
}

// What the script says when it stops at `path`, a link or no folder, in Chinese, the language
// the tests run in.
std::string LinkStop(const fs::path& path) {
  return "discsplit：" + path.string() + " 是链接或不是目录，在移动任何项目之前已停止。\n";
}

std::string AlreadyExists(const fs::path& path) {
  return "discsplit：" + path.string() + " 已存在，未覆盖任何内容。\n";
}

// The language the scripts are made in, set back when the test ends.
class LanguageFor {
 public:
  explicit LanguageFor(Language language) { UseLanguage(language); }
  ~LanguageFor() { UseLanguage(before_); }
  LanguageFor(const LanguageFor&) = delete;
  LanguageFor& operator=(const LanguageFor&) = delete;

 private:
  Language before_ = CurrentLanguage();
};

// A chosen folder with a blank in its name, in a scratch tree that also holds the script.
class ShellScriptRun : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(root_); }

  // Writes the script for `rows` (name, disc cell) and runs it from another folder.
  // Returns sh's exit status; what it wrote to stderr lands in stderr_.
  int RunScript(const std::vector<std::pair<std::string, std::string>>& rows, int32_t discs) {
    EntryTable table;
    for (const auto& [name, disc] : rows) table.Append("文件", name, "2", disc);
    const fs::path script = base_ / "plan.sh";
    WriteBytes(script, ScriptText(ScriptFlavour::Shell,
                                  BuildScriptLines(ScriptFlavour::Shell, root_.string(), discs,
                                                   table)));
    const fs::path errors = base_ / "stderr.txt";
    const std::string command =
        "cd / && sh '" + script.string() + "' >/dev/null 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    stderr_ = testing::ReadAll(errors.string());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing::TempTree tree_;
  fs::path base_{tree_.Root()};
  fs::path root_{base_ / "Media dir"};
  std::string stderr_;
};

TEST_F(ShellScriptRun, EveryEntryArrivesIntactAndASecondRunChangesNothing) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"clip one.avi", "1"},
      {"it's \"quoted\"", "2"},
      {"100% done.avi", "1"},
      {"caf\xe9 \xff\xfe", "2"},
      {"line\nbreak", "1"},
      {"-rf", "2"},
      {"$(touch pwned) `id` *", "1"},
      {" back\\slash ", "2"},
      {"folder a", "2"},
      {"link to folder", "1"},
      {"dangling", "2"},
      {"empty", "1"},
      {"too big.img", "0"},
  };
  for (const auto& [name, disc] : rows) {
    if (name == "folder a") {
      fs::create_directories(root_ / name / "sub dir");
      WriteBytes(root_ / name / "inner 'file'", "inner bytes");
      WriteBytes(root_ / name / "sub dir" / "deep", std::string("\0\x01\xff", 3));
    } else if (name == "link to folder") {
      fs::create_directory_symlink("folder a", root_ / name);
    } else if (name == "dangling") {
      fs::create_symlink("nowhere", root_ / name);
    } else if (name == "empty") {
      WriteBytes(root_ / name, "");
    } else {
      WriteBytes(root_ / name, "bytes of " + name);
    }
  }

  // Each entry's tree, moved under its disc's folder; disc 0 stays.
  std::map<std::string, std::string> expected;
  for (const auto& [path, what] : Snapshot(root_)) {
    const std::string top = fs::path(path).begin()->string();
    for (const auto& [name, disc] : rows) {
      if (name != top) continue;
      expected[disc == "0" ? path : (disc == "1" ? "0001/" : "0002/") + path] = what;
    }
  }
  expected["0001"] = "dir";
  expected["0002"] = "dir";

  ASSERT_EQ(RunScript(rows, 2), 0) << stderr_;
  EXPECT_EQ(Snapshot(root_), expected);
  EXPECT_EQ(stderr_, "");

  ASSERT_EQ(RunScript(rows, 2), 0) << stderr_;
  EXPECT_EQ(Snapshot(root_), expected);
  EXPECT_EQ(stderr_, "");
}

TEST_F(ShellScriptRun, ExistingTargetStopsTheScriptAndIsKept) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& target);
  };
  const std::vector<Case> cases = {
      {"file", [](const fs::path& target) { WriteBytes(target, "older bytes"); }},
      // mv would move the entry into a folder of that name
      {"folder", [](const fs::path& target) { fs::create_directory(target); }},
      {"dangling link", [](const fs::path& target) { fs::create_symlink("nowhere", target); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    fs::create_directories(root_ / "0001");
    for (const char* name : {"a", "b", "c"}) WriteBytes(root_ / name, std::string("new ") + name);
    c.make(root_ / "0001" / "b");
    const std::map<std::string, std::string> before = Snapshot(root_);

    // A listing taken before 0001 appeared.
    EXPECT_EQ(RunScript({{"a", "1"}, {"b", "1"}, {"c", "1"}}, 1), 1);
    EXPECT_EQ(stderr_, AlreadyExists(root_ / "0001" / "b"));

    std::map<std::string, std::string> expected = before;
    expected["0001/a"] = expected["a"];
    expected.erase("a");
    EXPECT_EQ(Snapshot(root_), expected);  // b and c untouched, 0001/b as it was
  }
}

TEST_F(ShellScriptRun, StopsAtTheFirstFailure) {
  WriteBytes(root_ / "present", "bytes");
  EXPECT_NE(RunScript({{"vanished", "1"}, {"present", "1"}}, 1), 0);
  EXPECT_NE(stderr_, "");
  EXPECT_EQ(Snapshot(root_), (std::map<std::string, std::string>{{"0001", "dir"},
                                                                 {"present", "file:bytes"}}));
}

TEST_F(ShellScriptRun, ResumesAfterAPartialRun) {
  for (const char* name : {"a", "b", "c"}) WriteBytes(root_ / name, name);
  fs::create_directory(root_ / "0002");
  fs::rename(root_ / "b", root_ / "0002" / "b");  // an earlier run got this far
  EXPECT_EQ(RunScript({{"a", "1"}, {"b", "2"}, {"c", "1"}}, 2), 0) << stderr_;
  EXPECT_EQ(Snapshot(root_), (std::map<std::string, std::string>{{"0001", "dir"},
                                                                 {"0001/a", "file:a"},
                                                                 {"0001/c", "file:c"},
                                                                 {"0002", "dir"},
                                                                 {"0002/b", "file:b"}}));
}

// After the plan, a disc folder or the chosen folder itself was swapped for a link, or is no
// folder: mkdir -p and mv would follow a link and move the entries out of the chosen folder.
// The script stops before any move, and nothing outside the chosen folder changes.
TEST_F(ShellScriptRun, AFolderSwappedForALinkOrAFileStopsTheScriptBeforeAnyMove) {
  struct Case {
    const char* what;
    const char* stopsAt;  // below the chosen folder; "" for the folder itself
    void (*change)(const fs::path& root, const fs::path& elsewhere);
  };
  const std::vector<Case> cases = {
      {"disc folder is a link to a folder elsewhere", "0001",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::create_directory_symlink(elsewhere, root / "0001");
       }},
      {"second disc folder is a link", "0002",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::create_directory_symlink(elsewhere, root / "0002");
       }},
      {"disc folder is a dangling link", "0001",
       [](const fs::path& root, const fs::path&) { fs::create_symlink("nowhere", root / "0001"); }},
      {"disc folder is a file", "0002",
       [](const fs::path& root, const fs::path&) { WriteBytes(root / "0002", "a file"); }},
      {"chosen folder is a link to a copy elsewhere", "",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::remove_all(elsewhere);
         fs::rename(root, elsewhere);
         fs::create_directory_symlink(elsewhere, root);
       }},
      {"chosen folder is gone", "",
       [](const fs::path& root, const fs::path&) { fs::remove_all(root); }},
  };
  const fs::path elsewhere = base_ / "elsewhere";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    fs::remove(root_, ignored);  // a link left by the case before
    fs::remove_all(root_);
    fs::remove_all(elsewhere);
    fs::create_directories(root_);
    fs::create_directories(elsewhere / "kept");
    for (const char* name : {"a", "b"}) WriteBytes(root_ / name, name);
    c.change(root_, elsewhere);
    const std::map<std::string, std::string> before = Snapshot(base_);

    EXPECT_EQ(RunScript({{"a", "1"}, {"b", "2"}}, 2), 1);
    EXPECT_EQ(stderr_, LinkStop(*c.stopsAt == '\0' ? root_ : root_ / c.stopsAt));
    std::map<std::string, std::string> after = Snapshot(base_);
    after.erase("Media dir/0001");  // a disc folder made before a later one was found wrong
    after.erase("plan.sh");
    after.erase("stderr.txt");
    std::map<std::string, std::string> expected = before;
    expected.erase("plan.sh");
    expected.erase("stderr.txt");
    expected.erase("Media dir/0001");
    EXPECT_EQ(after, expected);
  }
}

// A folder too big for a disc, split as --split-oversize plans it, twice over: one subfolder's
// files on both discs, another's on the first, and an entry beside it on the second. No part
// lies in Photos itself.
const std::vector<std::pair<std::string, std::string>> SplitRows = {
    {"Photos/2019/a.jpg", "1"}, {"Photos/2019/b.jpg", "2"}, {"Photos/2020/c.jpg", "1"},
    {"whole.iso", "2"}};

class SplitScriptRun : public ShellScriptRun {
 protected:
  void MakeSplitTree() {
    std::error_code ignored;
    for (const fs::path& folder : {root_, elsewhere_}) {
      fs::remove(folder, ignored);  // a link left by a case before
      fs::remove_all(folder);
    }
    fs::create_directories(root_ / "Photos" / "2019");
    fs::create_directories(root_ / "Photos" / "2020");
    fs::create_directories(elsewhere_ / "kept");
    for (const auto& [name, disc] : SplitRows) WriteBytes(root_ / name, "bytes of " + name);
  }

  // Everything in the scratch tree but the script and what it wrote.
  std::map<std::string, std::string> Everything() const {
    std::map<std::string, std::string> tree = Snapshot(base_);
    tree.erase("plan.sh");
    tree.erase("stderr.txt");
    return tree;
  }

  fs::path elsewhere_{base_ / "elsewhere"};
};

// A folder on the way of the moves swapped for a link, or a file, after the plan: above a part's
// parent before the first run, or inside a disc folder between a partial run and a rerun. The
// script stops on its first look at it, before anything moves, so nothing leaves the chosen
// folder and nothing comes in from elsewhere.
TEST_F(SplitScriptRun, AFolderOnTheWaySwappedStopsTheScriptBeforeAnythingMoves) {
  struct Case {
    const char* what;
    bool afterPartialRun;
    const char* stopsAt;  // below the chosen folder
    void (*swap)(const fs::path& root, const fs::path& elsewhere);
  };
  const std::vector<Case> cases = {
      {"split folder above a part's parent is a link to it, moved elsewhere", false, "Photos",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::rename(root / "Photos", elsewhere / "Photos");
         fs::create_directory_symlink(elsewhere / "Photos", root / "Photos");
       }},
      {"a part's parent is a link", false, "Photos/2019",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::rename(root / "Photos" / "2019", elsewhere / "2019");
         fs::create_directory_symlink(elsewhere / "2019", root / "Photos" / "2019");
       }},
      {"split folder is a file", false, "Photos",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::rename(root / "Photos", elsewhere / "Photos");
         WriteBytes(root / "Photos", "a file");
       }},
      {"folder inside a disc folder is a link to it, moved elsewhere", true, "0001/Photos",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::rename(root / "0001" / "Photos", elsewhere / "Photos");
         fs::create_directory_symlink(elsewhere / "Photos", root / "0001" / "Photos");
       }},
      {"deeper folder inside a disc folder is a link", true, "0002/Photos/2019",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::rename(root / "0002" / "Photos" / "2019", elsewhere / "2019");
         fs::create_directory_symlink(elsewhere / "2019", root / "0002" / "Photos" / "2019");
       }},
      {"folder inside a disc folder is a file", true, "0001/Photos",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::rename(root / "0001" / "Photos", elsewhere / "Photos");
         WriteBytes(root / "0001" / "Photos", "a file");
       }},
      {"folder inside a disc folder is a dangling link", true, "0001/Photos",
       [](const fs::path& root, const fs::path& elsewhere) {
         fs::rename(root / "0001" / "Photos", elsewhere / "Photos");
         fs::create_symlink("nowhere", root / "0001" / "Photos");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSplitTree();
    if (c.afterPartialRun) {
      // b.jpg, away for a moment, stops the first run after a.jpg has moved.
      fs::rename(root_ / "Photos" / "2019" / "b.jpg", base_ / "b.jpg");
      ASSERT_EQ(RunScript(SplitRows, 2), 1);
      ASSERT_TRUE(fs::exists(root_ / "0001" / "Photos" / "2019" / "a.jpg"));
      ASSERT_TRUE(fs::is_directory(root_ / "0002" / "Photos" / "2019"));
      fs::rename(base_ / "b.jpg", root_ / "Photos" / "2019" / "b.jpg");
    }
    c.swap(root_, elsewhere_);
    const std::map<std::string, std::string> before = Everything();

    EXPECT_EQ(RunScript(SplitRows, 2), 1);
    EXPECT_EQ(stderr_, LinkStop(root_ / c.stopsAt));
    EXPECT_EQ(Everything(), before);
  }
}

// Once every part has moved, each split folder the moves emptied is gone, innermost first; one
// that still holds anything stays with it. A second run finds everything done and changes
// nothing.
TEST_F(SplitScriptRun, SplitFoldersTheMovesEmptiedAreRemoved) {
  const std::map<std::string, std::string> onDiscs = {
      {"0001", "dir"},
      {"0001/Photos", "dir"},
      {"0001/Photos/2019", "dir"},
      {"0001/Photos/2019/a.jpg", "file:bytes of Photos/2019/a.jpg"},
      {"0001/Photos/2020", "dir"},
      {"0001/Photos/2020/c.jpg", "file:bytes of Photos/2020/c.jpg"},
      {"0002", "dir"},
      {"0002/Photos", "dir"},
      {"0002/Photos/2019", "dir"},
      {"0002/Photos/2019/b.jpg", "file:bytes of Photos/2019/b.jpg"},
      {"0002/whole.iso", "file:bytes of whole.iso"},
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> moreRows;  // with their files
    const char* unlisted;  // a file made after the listing, or nullptr
    std::map<std::string, std::string> stays;
  };
  const std::vector<Case> cases = {
      {"every part moved", {}, nullptr, {}},
      {"an entry too big for any disc keeps its folder",
       {{"Photos/huge.img", "0"}},
       nullptr,
       {{"Photos", "dir"}, {"Photos/huge.img", "file:bytes of Photos/huge.img"}}},
      {"a hidden file made after the listing keeps its folder and those above it",
       {},
       "Photos/2019/.new",
       {{"Photos", "dir"}, {"Photos/2019", "dir"}, {"Photos/2019/.new", "file:new"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSplitTree();
    std::vector<std::pair<std::string, std::string>> rows = SplitRows;
    for (const auto& [name, disc] : c.moreRows) {
      rows.emplace_back(name, disc);
      WriteBytes(root_ / name, "bytes of " + name);
    }
    if (c.unlisted != nullptr) WriteBytes(root_ / c.unlisted, "new");
    std::map<std::string, std::string> expected = onDiscs;
    expected.insert(c.stays.begin(), c.stays.end());

    ASSERT_EQ(RunScript(rows, 2), 0) << stderr_;
    EXPECT_EQ(stderr_, "");
    EXPECT_EQ(Snapshot(root_), expected);

    ASSERT_EQ(RunScript(rows, 2), 0) << stderr_;
    EXPECT_EQ(stderr_, "");
    EXPECT_EQ(Snapshot(root_), expected);
  }
}

// The messages in the run's language, the paths as they are.
TEST_F(SplitScriptRun, MessagesFollowTheLanguage) {
  struct Case {
    Language language;
    const char* linkStop;  // %1 for the path
    const char* exists;
  };
  const std::vector<Case> cases = {
      {Language::Chinese, "discsplit：%1 是链接或不是目录，在移动任何项目之前已停止。\n",
       "discsplit：%1 已存在，未覆盖任何内容。\n"},
      {Language::English, "discsplit: %1 is a link or not a folder; stopped before moving anything\n",
       "discsplit: %1 already exists; nothing was overwritten\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language == Language::English ? "English" : "Chinese");
    const LanguageFor language(c.language);

    MakeSplitTree();
    fs::create_directories(root_ / "0002" / "Photos");
    fs::create_symlink("nowhere", root_ / "0002" / "Photos" / "2019");
    EXPECT_EQ(RunScript(SplitRows, 2), 1);
    EXPECT_EQ(stderr_, Arg(c.linkStop, {(root_ / "0002/Photos/2019").string()}));

    MakeSplitTree();
    fs::create_directories(root_ / "0002");
    WriteBytes(root_ / "0002" / "whole.iso", "older");
    EXPECT_EQ(RunScript(SplitRows, 2), 1);
    EXPECT_EQ(stderr_, Arg(c.exists, {(root_ / "0002/whole.iso").string()}));
  }
}

}  // namespace
}  // namespace discsplit
