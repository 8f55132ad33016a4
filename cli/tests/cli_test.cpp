#include "discsplit/cli/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "discsplit/cli/text_out.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/platform/files.h"
#include "discsplit/survey/folder_listing.h"
#include "scratch_tree.h"

namespace discsplit {
namespace {

using testing::ReadAll;
using testing::ScratchTree;
using testing::SplitLines;
using testing::SplitTabs;

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

Result RunWith(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  Result result;
  result.code = RunCli(args, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

std::vector<std::string> WordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// ---- usage -------------------------------------------------------------------------------------

TEST(CliUsageTest, BadUsageShowsTheProblemAndUsageOnStderr) {
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } cases[] = {
      {{}, "no command given"},
      {{"copy", "d"}, "unknown command 'copy'"},
      {{"LIST", "d"}, "unknown command 'LIST'"},
      {{"list"}, "no folder given"},
      {{"plan", "--tsv"}, "no folder given"},
      {{"list", "a", "b"}, "one folder at a time, not 2"},
      {{"list", "--bogus", "d"}, "unknown option '--bogus'"},
      {{"list", "d", "--script", "s.sh"}, "unknown option '--script'"},
      {{"list", "d", "-\x1B[2J"}, "unknown option '-\\x1B[2J'"},
      {{"plan", "d", "--script"}, "--script needs a file name"},
      {{"plan", "d", "--script="}, "--script needs a file name"},
      {{"plan", "d", "--script", ""}, "--script needs a file name"},
      {{"plan", "d", "--script", "a", "--script=b"}, "--script given twice"},
      {{"plan", "d", "--medium"}, "--medium needs a value"},
      {{"plan", "d", "--capacity="}, "--capacity needs a value"},
      {{"plan", "d", "--medium", "cd74", "--capacity", "700M"},
       "one of --medium and --capacity, once"},
      {{"plan", "d", "--pack", "best"}, "unknown packing 'best': largest-first, fewest or in-order"},
      {{"plan", "d", "--mediums"}, "unknown option '--mediums'"},
      {{"plan", "d", "--tsv", "--json"}, "one of --tsv and --json"},
      {{"list", "d", "--json"}, "unknown option '--json'"},
  };
  for (const auto& c : cases) {
    const Result result = RunWith(c.args);
    EXPECT_EQ(result.code, ExitBadUsage) << c.problem;
    EXPECT_EQ(result.out, "") << c.problem;
    EXPECT_EQ(result.err, "discsplit-cli: " + c.problem + "\n\n" + CliUsage()) << c.problem;
  }
}

TEST(CliUsageTest, HelpGoesToStdoutWhereverItStands) {
  const std::vector<std::string> cases[] = {{"--help"},
                                            {"-h"},
                                            {"list", "--help"},
                                            {"plan", "no-such-folder", "-h"},
                                            {"bogus", "--help"}};
  for (const auto& args : cases) {
    const Result result = RunWith(args);
    EXPECT_EQ(result.code, ExitDone) << args.back();
    EXPECT_EQ(result.out, CliUsage()) << args.back();
    EXPECT_EQ(result.err, "");
  }
  EXPECT_NE(CliUsage().find("[--split-oversize] [--script FILE] [--tsv | --json]"),
            std::string::npos);
}

TEST(CliUsageTest, DoubleDashEndsTheOptions) {
  // "-h" after "--" is a folder's name, not a request for help.
  EXPECT_THROW((void)RunWith({"list", "--", "-h"}), std::runtime_error);
  try {
    (void)RunWith({"list", "--", "-h"});
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "Folder \"-h\" does not exist");
  }
}

// ---- the folder itself -------------------------------------------------------------------------

TEST(CliFolderTest, AFolderThatIsNotThereOrNotAFolderFails) {
  ScratchTree tree;
  tree.File("plain.txt", "x");
  tree.Folder("real");
  ::symlink(tree.Path("gone").c_str(), tree.Path("dangling").c_str());
  const struct {
    std::string dir;
    std::string message;
  } cases[] = {
      {tree.Path("missing"), "Folder \"" + tree.Path("missing") + "\" does not exist"},
      {tree.Path("dangling"), "Folder \"" + tree.Path("dangling") + "\" does not exist"},
      {tree.Path("plain.txt"), "\"" + tree.Path("plain.txt") + "\" is not a folder"},
      {tree.Path("new\nline"), "Folder \"" + tree.Path("new\\nline") + "\" does not exist"},
      {"", "Folder \"\" does not exist"},
  };
  for (const std::string command : {"list", "plan"}) {
    for (const auto& c : cases) {
      std::ostringstream out;
      std::ostringstream err;
      try {
        (void)RunCli(std::vector<std::string>{command, c.dir}, out, err);
        ADD_FAILURE() << command << " " << c.dir << " did not fail";
      } catch (const std::runtime_error& failure) {
        EXPECT_EQ(failure.what(), c.message);
      }
      EXPECT_EQ(out.str(), "");
    }
  }
}

TEST(CliFolderTest, FolderReachedThroughALinkIsListed) {
  ScratchTree tree;
  tree.Folder("real");
  tree.File("real/a", "1");
  ASSERT_EQ(::symlink(tree.Path("real").c_str(), tree.Path("link").c_str()), 0);
  EXPECT_EQ(RunWith({"list", tree.Path("link"), "--tsv"}).out, "文件\ta\t2\t    \n");
}

// ---- list --------------------------------------------------------------------------------------

TEST(CliListTest, TsvRowsInTheSystemsOrder) {
  ScratchTree tree;
  tree.File("a", "x");
  tree.File("b", std::string(4096, 'b'));
  tree.Folder("sub");
  tree.File("sub/c", std::string(3000, 'c'));
  const Result result = RunWith({"list", tree.Root(), "--tsv"});
  EXPECT_EQ(result.code, ExitDone);
  EXPECT_EQ(result.err, "");

  const std::map<std::string, std::string> expected = {
      {"a", "文件\ta\t2\t    "}, {"b", "文件\tb\t4\t    "}, {"sub", "目录\tsub\t4\t    "}};
  // Not sorted: the rows come in the order the system lists them, as the window shows them.
  EntryTable listed;
  SurveyReport report;
  ListFolder(tree.Root(), listed, report);
  ASSERT_EQ(listed.Count(), 3);
  std::string inListedOrder;
  for (int row = 0; row < listed.Count(); ++row) {
    inListedOrder += expected.at(listed.Cell(row, NameColumn)) + "\n";
  }
  EXPECT_EQ(result.out, inListedOrder);
}

TEST(CliListTest, EmptyFolder) {
  ScratchTree tree;
  EXPECT_EQ(RunWith({"list", tree.Root(), "--tsv"}).out, "");
  const std::vector<std::string> lines = SplitLines(RunWith({"list", tree.Root()}).out);
  ASSERT_EQ(lines.size(), 1u);  // the header alone
  EXPECT_NE(lines[0].find("Name"), std::string::npos);
}

// Names that break tools arrive escaped, always as four fields on one line.
const struct AwkwardName {
  std::string name;
  std::string tsv;
} AwkwardNames[] = {
    {"clip one.avi", "clip one.avi"},
    {"tab\there", "tab\\there"},
    {"new\nline", "new\\nline"},
    {"back\\slash", "back\\\\slash"},
    {"\x01_ctl", "\\x01_ctl"},
    {"del\x7F", "del\\x7F"},
    {"raw\xFF\xFE", "raw\xFF\xFE"},
    {"中文 名.txt", "中文 名.txt"},
    {"100% 'q' \"d\"", "100% 'q' \"d\""},
    {".hidden", ".hidden"},
};

TEST(CliListTest, AwkwardNamesInTsv) {
  ScratchTree tree;
  for (const AwkwardName& awkward : AwkwardNames) tree.File(awkward.name, "data");
  const std::vector<std::string> lines = SplitLines(RunWith({"list", tree.Root(), "--tsv"}).out);
  ASSERT_EQ(lines.size(), std::size(AwkwardNames));
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = SplitTabs(line);
    ASSERT_EQ(fields.size(), 4u) << line;
    EXPECT_EQ(fields[0], FileKindText());
    EXPECT_EQ(fields[2], "2");
    EXPECT_EQ(fields[3], "    ");
    names.push_back(fields[1]);
  }
  for (const AwkwardName& awkward : AwkwardNames) {
    EXPECT_EQ(std::count(names.begin(), names.end(), awkward.tsv), 1) << awkward.tsv;
  }
}

TEST(CliListTest, ReadableTableStaysAligned) {
  ScratchTree tree;
  tree.Folder("文件夹");
  tree.File("文件夹/inside", std::string(5000, 'x'));
  tree.File("ab", "");
  tree.File("tab\tand\nnewline", "x");
  tree.File("\xFF\xFE", "x");
  tree.File("\xC2\x9B[2J", "x");
  tree.SparseFile("big.iso", 4700000000);
  const Result result = RunWith({"list", tree.Root()});
  EXPECT_EQ(result.code, ExitDone);
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 7u);  // header and one line an entry: no name breaks a row
  EXPECT_EQ(lines[0].substr(0, 4), "Kind");
  // The last column is right-aligned, so every line ends in the same terminal column.
  for (const std::string& line : lines) {
    EXPECT_EQ(DisplayWidth(line), DisplayWidth(lines[0])) << line;
    EXPECT_EQ(line.find('\x1B'), std::string::npos);
    EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos);
  }
  const auto lineWith = [&](const std::string& part) {
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
    return it == lines.end() ? std::string() : *it;
  };
  using Words = std::vector<std::string>;
  EXPECT_EQ(WordsOf(lineWith("tab\\tand\\nnewline")),
            (Words{"文件", "tab\\tand\\nnewline", "2", "2", "KiB"}));
  EXPECT_EQ(WordsOf(lineWith("\\xFF\\xFE")), (Words{"文件", "\\xFF\\xFE", "2", "2", "KiB"}));
  EXPECT_EQ(WordsOf(lineWith("\\xC2\\x9B[2J")), (Words{"文件", "\\xC2\\x9B[2J", "2", "2", "KiB"}));
  EXPECT_EQ(WordsOf(lineWith("big.iso")), (Words{"文件", "big.iso", "4589844", "4.38", "GiB"}));
  EXPECT_EQ(WordsOf(lineWith("文件夹")), (Words{"目录", "文件夹", "6", "6", "KiB"}));
  EXPECT_EQ(WordsOf(lineWith("  ab  ")), (Words{"文件", "ab", "0", "0", "B"}));
}

TEST(CliListTest, OutputThatCannotBeWrittenIsAFailure) {
  ScratchTree tree;
  tree.File("a", "x");
  for (const bool tsv : {false, true}) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    std::ostringstream err;
    std::vector<std::string> args = {"list", tree.Root()};
    if (tsv) args.emplace_back("--tsv");
    EXPECT_THROW((void)RunCli(args, out, err), std::runtime_error);
  }
}

// ---- plan --------------------------------------------------------------------------------------

constexpr uint64_t KiB = 1024;

// Two discs, one entry too big for any disc, an empty file that still counts 1 KB, a folder.
void MakeTwoDiscTree(const ScratchTree& tree) {
  tree.File("empty", "");
  std::string small(1024 * KiB, '\0');
  for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<char>(i * 7 + i / 251);
  tree.File("small", small);
  tree.Folder("two");
  tree.SparseFile("two/inner.bin", 2097152 * KiB);
  tree.SparseFile("three", 3145728 * KiB);
  tree.SparseFile("huge", 4589844 * KiB);  // one KB more than a disc holds
}

const struct PlannedRow {
  const char* kind;
  const char* name;
  const char* kb;
  const char* disc;
} TwoDiscPlan[] = {
    // Ascending size; disc 1 takes three, small and empty, disc 2 two, huge fits nowhere.
    {"文件", "empty", "0", "1"},      {"文件", "small", "1024", "1"},
    {"目录", "two", "2097152", "2"},  {"文件", "three", "3145728", "1"},
    {"文件", "huge", "4589844", "0"},
};

TEST(CliPlanTest, TsvRowsSortedBySizeWithTheirDiscs) {
  ScratchTree tree;
  MakeTwoDiscTree(tree);
  const Result result = RunWith({"plan", tree.Root(), "--tsv"});
  EXPECT_EQ(result.code, ExitDone);
  EXPECT_EQ(result.err, "");
  std::string expected;
  for (const PlannedRow& row : TwoDiscPlan) {
    expected += std::string(row.kind) + "\t" + row.name + "\t" + row.kb + "\t" + row.disc + "\n";
  }
  EXPECT_EQ(result.out, expected);
}

TEST(CliPlanTest, ReadableOutputEndsWithOneLineADisc) {
  ScratchTree tree;
  MakeTwoDiscTree(tree);
  const Result result = RunWith({"plan", tree.Root()});
  EXPECT_EQ(result.code, ExitDone);
  const std::vector<std::string> lines = SplitLines(result.out);
  const size_t rows = std::size(TwoDiscPlan);
  ASSERT_EQ(lines.size(), 1 + rows + 1 + 1 + 2 + 1 + 1 + 1);
  for (size_t i = 0; i < rows; ++i) {
    const std::string& line = lines[1 + i];
    EXPECT_NE(line.find(TwoDiscPlan[i].name), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.find_last_not_of(' ')), TwoDiscPlan[i].disc) << line;
    EXPECT_EQ(DisplayWidth(line), DisplayWidth(lines[0])) << line;
  }
  EXPECT_EQ(lines[1 + rows], "");
  EXPECT_EQ(lines[2 + rows], "Disc  Entries  KB used  KB left    Fill");
  // disc, entries, KB used (sizes as listed; the empty file adds 0), KB left of 4589843, fill
  EXPECT_EQ(lines[3 + rows], "   1        3  3146752  1443091  68.5 %");
  EXPECT_EQ(lines[4 + rows], "   2        1  2097152  2492691  45.6 %");
  // 3 GiB and 2 GiB cannot share a disc of 4.38 GiB.
  EXPECT_EQ(lines[5 + rows], "2 discs — the fewest possible");
  EXPECT_EQ(lines[6 + rows], "Fits on no disc (stays where it is): 1 entry, 4589844 KB");
  EXPECT_EQ(lines[7 + rows], "  huge");
}

// A real medium counts in sectors of the disc's image; --json gives the same plan whole.
TEST(CliPlanTest, AMediumPlansInSectorsAndJsonGivesTheWholePlan) {
  ScratchTree tree;
  tree.Folder("a");
  tree.File("a/one", std::string(300000, 'a'));
  tree.File("b", std::string(300000, 'b'));
  tree.File("too \"big\"", std::string(900000, 'c'));
  const Result text = RunWith({"plan", tree.Root(), "--capacity", "700K", "--pack=fewest"});
  EXPECT_EQ(text.code, ExitDone);
  const std::vector<std::string> lines = SplitLines(text.out);
  ASSERT_GE(lines.size(), 4U);
  EXPECT_NE(text.out.find("Disc  Entries  Sectors used  Sectors left    Fill\n"), std::string::npos);
  EXPECT_NE(text.out.find("\n2 discs — the fewest possible\n"), std::string::npos) << text.out;
  EXPECT_EQ(lines.back(), "  too \"big\"");

  const Result json = RunWith({"plan", tree.Root(), "--medium", "cd74", "--json"});
  EXPECT_EQ(json.code, ExitDone);
  for (const char* part : {"\"medium\": \"cd74\"", "\"capacity\": 333000", "\"unit\": \"sector\"",
                           "\"disc_count\": 1", "\"lower_bound\": 1", "\"proven\": true",
                           "\"name\": \"too \\\"big\\\"\"", "\"on_no_disc\": []",
                           "\"image_options\": \"-R -J -input-charset UTF-8\""}) {
    EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
  }
}

TEST(CliPlanTest, EmptyFolderStillOpensOneDisc) {
  ScratchTree tree;
  const std::vector<std::string> lines = SplitLines(RunWith({"plan", tree.Root()}).out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "   1        0        0  4589843  0.0 %");
  EXPECT_EQ(lines[4], "1 disc — the fewest possible");
  EXPECT_EQ(RunWith({"plan", tree.Root(), "--tsv"}).out, "");
}

// The window reads sizes as 32-bit numbers and fails at 2147483648 KB; the command line has no
// such limit, so an entry that big is one more entry too big for a disc.
TEST(CliPlanTest, EntriesBeyond32BitsGoOnNoDiscAndTheRestIsPlanned) {
  ScratchTree tree;
  tree.File("small", "x");
  tree.SparseFile("at 2^31 KB", 2147483648ULL * KiB);
  tree.SparseFile("3 TiB", 3221225472ULL * KiB);
  const Result tsv = RunWith({"plan", tree.Root(), "--tsv"});
  EXPECT_EQ(tsv.code, ExitDone);
  EXPECT_EQ(tsv.out, "文件\tsmall\t2\t1\n"
                     "文件\tat 2^31 KB\t2147483648\t0\n"
                     "文件\t3 TiB\t3221225472\t0\n");
  const std::vector<std::string> lines = SplitLines(RunWith({"plan", tree.Root()}).out);
  ASSERT_FALSE(lines.empty());
  ASSERT_GE(lines.size(), 3U);
  EXPECT_EQ(lines[lines.size() - 3], "Fits on no disc (stays where it is): 2 entries, 5368709120 KB");
  EXPECT_EQ(lines[lines.size() - 2], "  at 2^31 KB");
  EXPECT_EQ(lines.back(), "  3 TiB");
}

// Runs the saved script with /bin/sh from `workingDir`; answers its exit status.
int RunScript(const std::string& script, const std::string& workingDir) {
  const std::string command = "cd '" + workingDir + "' && /bin/sh '" + script + "' >/dev/null 2>&1";
  return std::system(command.c_str());
}

// Changes the working directory for one test.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkingDirectory() { std::filesystem::current_path(saved_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

TEST(CliPlanTest, SavedScriptPutsEveryEntryInItsDiscFolder) {
  ScratchTree media;
  MakeTwoDiscTree(media);
  const std::string smallBytes = ReadAll(media.Path("small"));
  for (const AwkwardName& awkward : AwkwardNames) media.File("awk " + awkward.name, awkward.name);
  ScratchTree elsewhere;
  const std::string script = elsewhere.Path("split.sh");

  // The folder named relative to the working directory: the script must work from anywhere.
  Result result;
  {
    const std::filesystem::path root(media.Root());
    const WorkingDirectory inParent(root.parent_path().string());
    result = RunWith({"plan", root.filename().string(), "--script", script});
  }
  EXPECT_EQ(result.code, ExitDone);
  EXPECT_EQ(SplitLines(result.out).back(), "Script saved to " + script);
  struct stat info {};
  ASSERT_EQ(::stat(script.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);

  ASSERT_EQ(RunScript(script, "/"), 0);
  for (const PlannedRow& row : TwoDiscPlan) {
    const std::string disc = row.disc;
    const std::string moved = media.Path(DiscFolderName(std::stoi(disc)) + "/" + row.name);
    if (disc == "0") {
      EXPECT_TRUE(std::filesystem::exists(media.Path(row.name))) << row.name;
    } else {
      EXPECT_TRUE(std::filesystem::exists(moved)) << moved;
      EXPECT_FALSE(std::filesystem::exists(media.Path(row.name))) << row.name;
    }
  }
  EXPECT_EQ(ReadAll(media.Path("0001/small")), smallBytes);
  EXPECT_EQ(std::filesystem::file_size(media.Path("0002/two/inner.bin")), 2097152 * KiB);
  for (const AwkwardName& awkward : AwkwardNames) {
    EXPECT_EQ(ReadAll(media.Path("0001/awk " + awkward.name)), awkward.name) << awkward.tsv;
  }
}

// "lnk/../data" is one folder to the system (beside the link's target) and another once ".." is
// taken by name; the script must move exactly the entries that were measured.
TEST(CliPlanTest, ScriptMovesTheFolderThatWasListed) {
  ScratchTree root;
  root.Folder("data");
  root.Folder("b/data");
  root.Folder("b/sub");
  root.File("data/mine", "measured");
  root.File("b/data/other", "not measured");
  std::filesystem::create_directory_symlink(root.Path("b/sub"), root.Path("lnk"));
  ScratchTree elsewhere;
  const std::string script = elsewhere.Path("split.sh");

  Result result;
  {
    const WorkingDirectory inRoot(root.Root());
    result = RunWith({"plan", "lnk/../data", "--script", script, "--tsv"});
  }
  ASSERT_EQ(result.code, ExitDone);
  const std::vector<std::string> rows = SplitLines(result.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(0, rows[0].find('\t', rows[0].find('\t') + 1)),
            FileKindText() + "\tmine");

  ASSERT_EQ(RunScript(script, "/"), 0);
  EXPECT_EQ(ReadAll(root.Path("data/0001/mine")), "measured");
  EXPECT_EQ(ReadAll(root.Path("b/data/other")), "not measured");
  EXPECT_FALSE(std::filesystem::exists(root.Path("b/data/0001")));
}

TEST(CliPlanTest, ExistingDiscFolderStopsThePlanAndWritesNoScript) {
  const struct {
    const char* label;
    std::vector<std::string> files;  // "x/" is a folder; "three" and "two" take that many GiB
    bool collides;
  } cases[] = {
      {"0001 with one disc", {"0001/", "a"}, true},
      {"0002 with two discs", {"three", "two", "0002"}, true},
      {"0003 with two discs", {"three", "two", "0003"}, false},
      {"00001 is no disc folder", {"00001", "a"}, false},
  };
  for (const auto& c : cases) {
    ScratchTree media;
    for (const std::string& name : c.files) {
      if (name.back() == '/') {
        media.Folder(name);
      } else if (name == "three" || name == "two") {
        media.SparseFile(name, (name == "three" ? 3145728 : 2097152) * KiB);
      } else {
        media.File(name, "x");
      }
    }
    ScratchTree elsewhere;
    const std::string fresh = elsewhere.Path("fresh.sh");
    const std::string old = elsewhere.Path("old.sh");
    elsewhere.File("old.sh", "previous plan\n");
    if (c.collides) {
      EXPECT_THROW((void)RunWith({"plan", media.Root(), "--script", fresh}), PlanError) << c.label;
      EXPECT_THROW((void)RunWith({"plan", media.Root(), "--script", old}), PlanError) << c.label;
      EXPECT_FALSE(std::filesystem::exists(fresh)) << c.label;
      EXPECT_EQ(ReadAll(old), "previous plan\n") << c.label;
    } else {
      EXPECT_EQ(RunWith({"plan", media.Root(), "--script", fresh}).code, ExitDone) << c.label;
      EXPECT_TRUE(std::filesystem::exists(fresh)) << c.label;
    }
  }
}

TEST(CliPlanTest, ScriptThatCannotBeSavedIsAFailure) {
  ScratchTree media;
  media.File("a", "x");
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string> args = {"plan", media.Root(), "--script",
                                         media.Path("no-such-folder/split.sh")};
  EXPECT_THROW((void)RunCli(args, out, err), FileCreateError);
  EXPECT_EQ(out.str(), "");  // no plan shown as if it had been saved
}

}  // namespace
}  // namespace discsplit
