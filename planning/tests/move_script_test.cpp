#include "discsplit/planning/move_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/entry_table.h"
#include "temp_tree.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace discsplit {
namespace {

// Rows of (name, disc cell), in the table's order.
EntryTable TableOf(const std::vector<std::pair<std::string, std::string>>& rows) {
  EntryTable table;
  for (const auto& [name, disc] : rows) table.Append("文件", name, "2", disc);
  return table;
}

std::string BatchScript(const std::string& chosenDir, int32_t discCount, const EntryTable& table) {
  return ScriptText(ScriptFlavour::Batch,
                    BuildScriptLines(ScriptFlavour::Batch, chosenDir, discCount, table));
}

// What a batch file says, and how it stops, when `folder` (as written) is no folder.
std::string NotAFolder(const std::string& folder) {
  return "(>&2 echo " + SystemText("discsplit：") + '"' + folder + '"' +
         SystemText(" 不是目录，因此未移动任何项目。") + "& exit /b 1)";
}

TEST(BatchScript, TwoEntriesByteForByte) {
  const EntryTable table = TableOf({{"clip one.avi", "2"}, {"a.iso", "1"}});
  EXPECT_EQ(BatchScript("D:\\Media", 2, table),
            "md \"D:\\Media\\0001\"\r\n"
            "md \"D:\\Media\\0002\"\r\n"
            "if not exist \"D:\\Media\\0001\\*\" " + NotAFolder("D:\\Media\\0001") + "\r\n"
            "if not exist \"D:\\Media\\0002\\*\" " + NotAFolder("D:\\Media\\0002") + "\r\n"
            "move \"D:\\Media\\clip one.avi\" \"D:\\Media\\0002\"\r\n"
            "move \"D:\\Media\\a.iso\" \"D:\\Media\\0001\"\r\n");
}

// The line that stops the script before any move when `folder` (as written) is no folder.
std::string Guard(const std::string& folder) {
  return "if not exist \"" + folder + "\\*\" " + NotAFolder(folder) + "\r\n";
}

TEST(BatchScript, SmallPlans) {
  struct Case {
    const char* what;
    std::string chosenDir;
    int32_t discCount;
    std::vector<std::pair<std::string, std::string>> rows;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"nothing chosen yet", "", 1, {}, "md 0001\r\n"},
      {"nothing chosen yet, one move", "", 1, {{"a", "1"}},
       "md 0001\r\n" + Guard("0001") + "move \"\\a\" \"\\0001\"\r\n"},
      {"empty folder: nothing to guard", "D:\\Media", 1, {}, "md \"D:\\Media\\0001\"\r\n"},
      {"drive root keeps its backslash", "D:\\", 1, {{"a.iso", "1"}},
       "md \"D:\\\\0001\"\r\n" + Guard("D:\\\\0001") + "move \"D:\\\\a.iso\" \"D:\\\\0001\"\r\n"},
      {"% doubled in names and folder", "D:\\100% done", 1, {{"50%off %PATH%.avi", "1"}},
       "md \"D:\\100%% done\\0001\"\r\n" + Guard("D:\\100%% done\\0001") +
           "move \"D:\\100%% done\\50%%off %%PATH%%.avi\" \"D:\\100%% done\\0001\"\r\n"},
      {"disc 0 stays where it is", "C:\\x", 1, {{"huge.img", "0"}, {"b", "1"}},
       "md \"C:\\x\\0001\"\r\n" + Guard("C:\\x\\0001") + "move \"C:\\x\\b\" \"C:\\x\\0001\"\r\n"},
      {"discs beyond the count still get their folders", "C:\\x", 1,
       {{"b", "7"}, {"c", "2"}, {"d", "7"}},
       "md \"C:\\x\\0001\"\r\nmd \"C:\\x\\0002\"\r\nmd \"C:\\x\\0007\"\r\n" + Guard("C:\\x\\0001") +
           Guard("C:\\x\\0002") + Guard("C:\\x\\0007") +
           "move \"C:\\x\\b\" \"C:\\x\\0007\"\r\nmove \"C:\\x\\c\" \"C:\\x\\0002\"\r\n"
           "move \"C:\\x\\d\" \"C:\\x\\0007\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BatchScript(c.chosenDir, c.discCount, TableOf(c.rows)), c.text);
  }
}

TEST(BatchScript, TwelveDiscsTwelveFolderLines) {
  const std::vector<std::string> lines =
      BuildScriptLines(ScriptFlavour::Batch, "", 12, EntryTable{});
  EXPECT_EQ(lines, (std::vector<std::string>{"md 0001", "md 0002", "md 0003", "md 0004",
                                             "md 0005", "md 0006", "md 0007", "md 0008",
                                             "md 0009", "md 0010", "md 0011", "md 0012"}));
}

TEST(DiscFolderName, PadsToFourDigitsOnly) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {1, "0001"}, {12, "0012"}, {999, "0999"}, {9999, "9999"}, {10000, "10000"},
      {123456, "123456"}};
  for (const auto& [disc, name] : cases) EXPECT_EQ(DiscFolderName(disc), name) << disc;
}

TEST(ShellScript, QuotesJoinsAndLineEnds) {
  struct Case {
    const char* what;
    std::string chosenDir;
    std::string name;
    std::string checkLine;
    std::string folderLine;
    std::string moveLine;
  };
  const std::vector<Case> cases = {
      {"plain", "/srv/media", "a.iso", "in_place '/srv/media'", "disc_folder '/srv/media/0001'",
       "move_entry '/srv/media/a.iso' '/srv/media/0001/a.iso'"},
      {"root is not doubled", "/", "a.iso", "in_place '/'", "disc_folder '/0001'",
       "move_entry '/a.iso' '/0001/a.iso'"},
      {"trailing slash is not doubled, nor kept where a link would be followed", "/srv/", "a",
       "in_place '/srv'", "disc_folder '/srv/0001'",
       "move_entry '/srv/a' '/srv/0001/a'"},
      {"single quote leaves and re-enters the quotes", "/it's", "don't",
       "in_place '/it'\\''s'", "disc_folder '/it'\\''s/0001'",
       "move_entry '/it'\\''s/don'\\''t' '/it'\\''s/0001/don'\\''t'"},
      {"everything else is taken literally", "/m", "$(rm -rf ~) `x` \"q\" %P% *\\",
       "in_place '/m'", "disc_folder '/m/0001'",
       "move_entry '/m/$(rm -rf ~) `x` \"q\" %P% *\\' '/m/0001/$(rm -rf ~) `x` \"q\" %P% *\\'"},
      {"leading dash", "/m", "-rf", "in_place '/m'", "disc_folder '/m/0001'",
       "move_entry '/m/-rf' '/m/0001/-rf'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines =
        BuildScriptLines(ScriptFlavour::Shell, c.chosenDir, 1, TableOf({{c.name, "1"}}));
    ASSERT_GE(lines.size(), 4U);
    EXPECT_EQ(lines.front(), "#!/bin/sh");
    EXPECT_EQ(lines[lines.size() - 3], c.checkLine);
    EXPECT_EQ(lines[lines.size() - 2], c.folderLine);
    EXPECT_EQ(lines.back(), c.moveLine);
  }
}

TEST(ShellScript, BytesOfNamesPassUnchanged) {
  const std::string name = "caf\xe9 \xff\xfe\n2nd line";
  const std::string text = ScriptText(
      ScriptFlavour::Shell, BuildScriptLines(ScriptFlavour::Shell, "/m", 1, TableOf({{name, "1"}})));
  EXPECT_NE(text.find("\nmove_entry '/m/" + name + "' '/m/0001/" + name + "'\n"),
            std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(ShellScript, RelativeFolderBecomesAbsolute) {
  if (PathDelim != '/') GTEST_SKIP() << "sh scripts are only written where paths use '/'";
  const std::vector<std::string> lines =
      BuildScriptLines(ScriptFlavour::Shell, "some/dir", 1, TableOf({{"a", "1"}}));
  const std::string expanded = ExpandFileName("some/dir");
  ASSERT_EQ(expanded.front(), '/');
  EXPECT_EQ(lines.back(), "move_entry '" + expanded + "/a' '" + expanded + "/0001/a'");
}

#ifndef _WIN32
// With the working folder removed a relative folder cannot be made absolute; a script of
// relative paths run elsewhere would move another folder's entries.
TEST(ShellScript, NoScriptHoldsARelativePath) {
  const std::filesystem::path previous = std::filesystem::current_path();
  const testing::TempTree tree;
  tree.Folder("gone");
  ASSERT_EQ(::chdir(tree.Path("gone").c_str()), 0);
  ASSERT_EQ(::rmdir(tree.Path("gone").c_str()), 0);
  EXPECT_THROW((void)BuildScriptLines(ScriptFlavour::Shell, "some/dir", 1, TableOf({{"a", "1"}})),
               PlanError);
  std::filesystem::current_path(previous);
}
#endif

TEST(ShellScript, SamePlanAsTheBatchFile) {
  const EntryTable table =
      TableOf({{"small", "3"}, {"none", "0"}, {"mid", "2"}, {"big", "1"}, {"bigger", "1"}});
  const std::vector<std::string> lines = BuildScriptLines(ScriptFlavour::Shell, "/d", 3, table);
  const std::vector<std::string> tail(lines.end() - 8, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "in_place '/d'",
                      "disc_folder '/d/0001'",
                      "disc_folder '/d/0002'",
                      "disc_folder '/d/0003'",
                      "move_entry '/d/small' '/d/0003/small'",
                      "move_entry '/d/mid' '/d/0002/mid'",
                      "move_entry '/d/big' '/d/0001/big'",
                      "move_entry '/d/bigger' '/d/0001/bigger'",
                  }));
  EXPECT_EQ(BuildScriptLines(ScriptFlavour::Batch, "D:", 3, table).size(), 10U);
}

TEST(ScriptText, EveryLineEndsOnce) {
  EXPECT_EQ(ScriptText(ScriptFlavour::Batch, {}), "");
  EXPECT_EQ(ScriptText(ScriptFlavour::Batch, {"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(ScriptText(ScriptFlavour::Shell, {"a", "", "b"}), "a\n\nb\n");
}

TEST(CheckDiscFolders, RefusesAnEntryNamedLikeADiscFolder) {
  struct Case {
    std::string name;
    int32_t discCount;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"0001", 1, true},     {"0002", 1, false},  {"0002", 2, true},   {"0012", 12, true},
      {"0013", 12, false},   {"1", 1, false},     {"001", 1, false},   {"00001", 1, false},
      {"0001.txt", 1, false}, {" 0001", 1, false}, {"0000", 5, false}, {"9999", 9999, true},
      {"10000", 10000, true}, {"010000", 10000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " with " + std::to_string(c.discCount) + " discs");
    const EntryTable table = TableOf({{"other", "1"}, {c.name, "1"}});
    if (c.refused) {
      EXPECT_THROW(CheckDiscFolders(table, c.discCount), PlanError);
    } else {
      EXPECT_NO_THROW(CheckDiscFolders(table, c.discCount));
    }
  }
}

TEST(CheckDiscFolders, MessageNamesTheEntryAndNoScriptIsBuilt) {
  const EntryTable table = TableOf({{"a.iso", "1"}, {"0001", "1"}});
  const std::string message =
      SystemText("所选目录中已有名为“0001”的项目，可能已经分过盘。为免覆盖数据，未生成脚本。");
  for (const ScriptFlavour flavour : {ScriptFlavour::Batch, ScriptFlavour::Shell}) {
    try {
      (void)BuildScriptLines(flavour, "/d", 1, table);
      ADD_FAILURE() << "a script was built";
    } catch (const PlanError& error) {
      EXPECT_EQ(error.what(), message);
    }
  }
}

// The table lists the folder as it was; a disc folder made since (by a script run after the
// listing) must stop the plan as surely as one the table shows.
TEST(CheckDiscFolders, RefusesADiscFolderMadeSinceTheListing) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       ("discsplit-taken-" + std::to_string(::testing::UnitTest::GetInstance()
                                                               ->random_seed()) +
                        "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&dir)));
  fs::create_directories(dir);
  const EntryTable table = TableOf({{"a.iso", "1"}, {"b.iso", "2"}});
  const std::string chosenDir = dir.string();

  EXPECT_NO_THROW(CheckDiscFolders(table, 2, chosenDir));
  fs::create_directory(dir / "0002");
  EXPECT_NO_THROW(CheckDiscFolders(table, 1, chosenDir));
  try {
    CheckDiscFolders(table, 2, chosenDir);
    ADD_FAILURE() << "a disc folder on disk was let through";
  } catch (const PlanError& error) {
    EXPECT_EQ(error.what(), SystemText("所选目录中已有名为“0002”的项目，可能已经分过盘。"
                                       "为免覆盖数据，未生成脚本。"));
  }
  fs::remove(dir / "0002");
  { std::ofstream(dir / "0001") << "a file, not a folder"; }
  EXPECT_THROW(CheckDiscFolders(table, 2, chosenDir), PlanError);
  EXPECT_NO_THROW(CheckDiscFolders(table, 2)) << "without the folder only the table counts";
  fs::remove_all(dir);
}

TEST(BuildScriptPlan, RefusesAnEntryNamedLikeTheFolderOfADiscBeyondTheCount) {
  EXPECT_THROW((void)BuildScriptPlan("/d", 1, TableOf({{"0007", "0"}, {"b", "7"}})), PlanError);
  EXPECT_NO_THROW((void)BuildScriptPlan("/d", 1, TableOf({{"0006", "0"}, {"b", "7"}})));
}

TEST(BuildScriptPlan, UnreadableDiscCellFails) {
  const EntryTable table = TableOf({{"a", "1"}, {"b", "    "}});
  try {
    (void)BuildScriptPlan("/d", 1, table);
    ADD_FAILURE() << "no failure";
  } catch (const ConvertError& error) {
    EXPECT_STREQ(error.what(), "'    ' is not a valid integer value");
  }
}

}  // namespace
}  // namespace discsplit

namespace discsplit {
namespace {

// Parts of a split folder land at their own paths below the disc folder. Before anything moves,
// every folder they leave is checked from the chosen folder down, and every folder they go into
// is made one level at a time and checked; after the moves the folders they left are removed,
// innermost first, when empty. Notes head the script.
TEST(NestedMoves, PartsKeepTheirPathsInBothFlavours) {
  ScriptPlan plan;
  plan.chosenDir = "/d";
  plan.discs = {1, 2};
  plan.moves = {
      {"Photos/2019 %x%", 2}, {"Photos/2020", 2}, {"Photos/a'b %p%/c", 1}, {"whole", 1}};
  plan.notes = {"Medium: cd74"};
  ScriptPlan batch = plan;
  batch.chosenDir = "D:\\m";
  // The lines that remove `folder` when it is a folder without the reparse attribute.
  const auto removal = [](const std::string& folder) {
    return std::vector<std::string>{
        "for %%A in (\"" + folder + "\") do set \"discsplit_found=-%%~aA\"",
        "if \"%discsplit_found:~1,1%\"==\"d\" if \"%discsplit_found:l=%\"==\"%discsplit_found%\" "
        "rd \"" + folder + "\" 2>nul"};
  };
  std::vector<std::string> expected = {
      "rem Medium: cd74",
      "md \"D:\\m\\0001\"",
      "md \"D:\\m\\0002\"",
      "if not exist \"D:\\m\\0001\\*\" " + NotAFolder("D:\\m\\0001"),
      "if not exist \"D:\\m\\0002\\*\" " + NotAFolder("D:\\m\\0002"),
      "if exist \"D:\\m\\Photos\" if not exist \"D:\\m\\Photos\\*\" " + NotAFolder("D:\\m\\Photos"),
      "if exist \"D:\\m\\Photos\\a'b %%p%%\" if not exist \"D:\\m\\Photos\\a'b %%p%%\\*\" " +
          NotAFolder("D:\\m\\Photos\\a'b %%p%%"),
      "if not exist \"D:\\m\\0002\\Photos\\*\" md \"D:\\m\\0002\\Photos\"",
      "if not exist \"D:\\m\\0002\\Photos\\*\" " + NotAFolder("D:\\m\\0002\\Photos"),
      "if not exist \"D:\\m\\0001\\Photos\\*\" md \"D:\\m\\0001\\Photos\"",
      "if not exist \"D:\\m\\0001\\Photos\\*\" " + NotAFolder("D:\\m\\0001\\Photos"),
      "if not exist \"D:\\m\\0001\\Photos\\a'b %%p%%\\*\" md \"D:\\m\\0001\\Photos\\a'b %%p%%\"",
      "if not exist \"D:\\m\\0001\\Photos\\a'b %%p%%\\*\" " +
          NotAFolder("D:\\m\\0001\\Photos\\a'b %%p%%"),
      "move \"D:\\m\\Photos\\2019 %%x%%\" \"D:\\m\\0002\\Photos\"",
      "move \"D:\\m\\Photos\\2020\" \"D:\\m\\0002\\Photos\"",
      "move \"D:\\m\\Photos\\a'b %%p%%\\c\" \"D:\\m\\0001\\Photos\\a'b %%p%%\"",
      "move \"D:\\m\\whole\" \"D:\\m\\0001\"",
  };
  for (const char* folder : {"D:\\m\\Photos\\a'b %%p%%", "D:\\m\\Photos"}) {
    const std::vector<std::string> lines = removal(folder);
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  expected.push_back("set \"discsplit_found=\"");
  EXPECT_EQ(ScriptLines(ScriptFlavour::Batch, batch), expected);

  const std::vector<std::string> sh = ScriptLines(ScriptFlavour::Shell, plan);
  ASSERT_GT(sh.size(), 14U);
  EXPECT_EQ(sh[3], "# Medium: cd74");
  EXPECT_EQ(std::vector<std::string>(sh.end() - 14, sh.end()),
            (std::vector<std::string>{
                "in_place '/d'",
                "split_folder '/d/Photos'",
                "split_folder '/d/Photos/a'\\''b %p%'",
                "disc_folder '/d/0001'",
                "disc_folder '/d/0002'",
                "disc_folder '/d/0002/Photos'",
                "disc_folder '/d/0001/Photos'",
                "disc_folder '/d/0001/Photos/a'\\''b %p%'",
                "move_entry '/d/Photos/2019 %x%' '/d/0002/Photos/2019 %x%'",
                "move_entry '/d/Photos/2020' '/d/0002/Photos/2020'",
                "move_entry '/d/Photos/a'\\''b %p%/c' '/d/0001/Photos/a'\\''b %p%/c'",
                "move_entry '/d/whole' '/d/0001/whole'",
                "remove_emptied '/d/Photos/a'\\''b %p%'",
                "remove_emptied '/d/Photos'",
            }));
}

// A split folder comes before every folder inside it, whatever sorts between them, and one
// reached only through deeper parts is checked and removed all the same.
TEST(NestedMoves, EveryLevelOfASplitFolderOnce) {
  ScriptPlan plan;
  plan.chosenDir = "/d";
  plan.discs = {1};
  plan.moves = {{"A/B/C/x", 1}, {"A-1/y", 1}, {"A/B/z", 1}, {"A/B/C/w", 1}};
  std::vector<std::string> checked;
  std::vector<std::string> made;
  std::vector<std::string> removed;
  for (const std::string& line : ScriptLines(ScriptFlavour::Shell, plan)) {
    if (line.starts_with("split_folder '")) checked.push_back(line.substr(14));
    if (line.starts_with("disc_folder '")) made.push_back(line.substr(13));
    if (line.starts_with("remove_emptied '")) removed.push_back(line.substr(16));
  }
  EXPECT_EQ(checked, (std::vector<std::string>{"/d/A'", "/d/A-1'", "/d/A/B'", "/d/A/B/C'"}));
  EXPECT_EQ(made, (std::vector<std::string>{"/d/0001'", "/d/0001/A'", "/d/0001/A/B'",
                                            "/d/0001/A/B/C'", "/d/0001/A-1'"}));
  EXPECT_EQ(removed, (std::vector<std::string>{"/d/A/B/C'", "/d/A/B'", "/d/A-1'", "/d/A'"}));
}

// Comments and messages come in the run's language; the commands do not change with it.
TEST(ScriptLanguage, CommentsAndMessagesFollowTheLanguage) {
  struct Case {
    Language language;
    std::string header;
    std::string linkStop;
    std::string batchStop;
  };
  const std::vector<Case> cases = {
      {Language::Chinese, "# 由 discsplit 生成：每张光盘一个目录，每个项目移入其光盘的目录。",
       "    printf 'discsplit：%s 是链接或不是目录，在移动任何项目之前已停止。\\n' \"$1\" >&2",
       NotAFolder("D:\\m\\0001")},
      {Language::English,
       "# Made by discsplit: one folder a disc, every entry moved into its disc's folder.",
       "    printf 'discsplit: %s is a link or not a folder; stopped before moving anything\\n' "
       "\"$1\" >&2",
       "(>&2 echo discsplit: \"D:\\m\\0001\" is not a folder, so nothing was moved& exit /b 1)"},
  };
  ScriptPlan plan;
  plan.discs = {1};
  plan.moves = {{"Photos/a", 1}};
  const Language before = CurrentLanguage();
  std::vector<std::vector<std::string>> commands;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language == Language::English ? "English" : "Chinese");
    UseLanguage(c.language);
    plan.chosenDir = "/d";
    const std::vector<std::string> sh = ScriptLines(ScriptFlavour::Shell, plan);
    plan.chosenDir = "D:\\m";
    const std::vector<std::string> bat = ScriptLines(ScriptFlavour::Batch, plan);
    ASSERT_GE(sh.size(), 2U);
    EXPECT_EQ(sh[1], c.header);
    EXPECT_NE(std::find(sh.begin(), sh.end(), c.linkStop), sh.end());
    ASSERT_GE(bat.size(), 2U);
    EXPECT_EQ(bat[1], "if not exist \"D:\\m\\0001\\*\" " + c.batchStop);
    if (c.language == Language::English) {
      for (const std::string& line : sh) {
        EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                                [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
            << line;
      }
    }
    // What is left once comments and printf's texts are taken out: the same in both.
    std::vector<std::string>& left = commands.emplace_back();
    for (const std::string& line : sh) {
      if (!line.starts_with("#") && line.find("printf") == std::string::npos) {
        left.push_back(line.substr(0, line.find("  #")));
      }
    }
  }
  UseLanguage(before);
  ASSERT_EQ(commands.size(), 2U);
  EXPECT_EQ(commands[0], commands[1]);
}

}  // namespace
}  // namespace discsplit
