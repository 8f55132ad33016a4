/*
 * Drives the command line in process: each test hands RunCli a list of arguments and two string
 * streams, then checks the exit code and the exact or partial text that came out. The commands
 * work on real folders that a test builds for itself, so their results can be checked on the disk
 * as well as in the output. Failure shows in two ways, and the tests keep them apart: bad usage, a
 * search without a match and a failed check of a disc come back as exit codes, while a folder,
 * script or catalogue that cannot be used leaves RunCli as an exception. What one command writes
 * is fed to the next step: a saved script to /bin/sh, a catalogue to find and verify, path lists
 * and image options to xorriso. The later tests therefore need xorriso and a POSIX shell on the
 * machine, and a few change the working directory of the whole process for a while.
 */
#include "discsplit/cli/cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/platform/json.h"
#include "discsplit/platform/text_out.h"
#include "discsplit/planning/move_script.h"
#include "in_language.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/folder_listing.h"
#include "output_lines.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using testing::ReadAll;
using testing::SplitLines;
using testing::SplitTabs;
using testing::TempTree;

// What one run left behind. The code starts at -1 so that a Result declared ahead of its run, as
// some tests do, does not look like a finished one.
struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// An exception from RunCli passes straight through and takes the captured text with it. Tests that
// must look at the output after a failure call RunCli themselves with streams of their own.
Result RunWith(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  Result result;
  result.code = RunCli(args, out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

using testing::InLanguage;

// Splits at any run of blanks, so the padding between columns drops out and a size such as "2 KiB"
// becomes two words. A name with a blank in it would come apart too, so it suits only rows whose
// names have none.
std::vector<std::string> WordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// ---- usage -------------------------------------------------------------------------------------

TEST(CliUsageTest, BadUsageIsOneLineOnStderr) {
  // Each problem is the middle of the message; the program's name and the hint about --help are
  // added in the loop. The folder "d" is not created: usage has to be refused before any folder is
  // opened, or the run would throw instead of returning a code. The option holding an escape byte
  // must come back as the visible text \x1B, so that a mistyped argument cannot drive the
  // terminal.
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
      {{"plan", "d", "--medium"}, "--medium needs a value"},
      {{"plan", "d", "--capacity="}, "--capacity needs a value"},
      {{"plan", "d", "--medium", "cd74", "--capacity", "700M"}, "one of --medium and --capacity, once"},
      {{"plan", "d", "--medium", "dvd+rw"},
       "unknown medium 'dvd+rw': use dvd, cd74, cd80, dvd+r, dvd-r, dvd+r-dl, dvd-r-dl, bd25, "
       "bd50, bd100, bd128, or give another capacity with --capacity SIZE"},
      {{"catalog", "d", "--out", "c.tsv", "--medium=custom"},
       "unknown medium 'custom': use dvd, cd74, cd80, dvd+r, dvd-r, dvd+r-dl, dvd-r-dl, bd25, "
       "bd50, bd100, bd128, or give another capacity with --capacity SIZE"},
      // Above what the packers take: refused before any work, naming the largest.
      {{"plan", "d", "--capacity", "2T"},
       "'2T' is not a valid capacity: it is too large (at most 1TiB, 1099511627776 bytes)"},
      {{"plan", "d", "--capacity", "1099511627777"},
       "'1099511627777' is not a valid capacity: it is too large (at most 1TiB, 1099511627776 "
       "bytes)"},
      {{"images", "d", "--out", "o", "--capacity", "9223372036854775807"},
       "'9223372036854775807' is not a valid capacity: it is too large (at most 1TiB, "
       "1099511627776 bytes)"},
      {{"catalog", "d", "--out", "c.tsv", "--capacity", "99999999999999999999"},
       "'99999999999999999999' is not a valid capacity: it is too large (at most 1TiB, "
       "1099511627776 bytes)"},
      // A catalogue's format is said by its name or by --format, never guessed.
      {{"catalog", "d", "--out", "x.pdf"},
       "the name \"x.pdf\" does not say a format: end it in .tsv, .json or .html, or give "
       "--format"},
      {{"catalog", "d", "--out", "catalogue"},
       "the name \"catalogue\" does not say a format: end it in .tsv, .json or .html, or give "
       "--format"},
      {{"catalog", "d", "--out", "x.tsv", "--format", "pdf"},
       "unknown format 'pdf': use tsv, json or html"},
      {{"catalog", "d", "--out", "x", "--format=json", "--format=html"}, "--format given twice"},
      {{"plan", "d", "--format", "json"}, "unknown option '--format'"},
      {{"plan", "d", "--capacity", "4,7G"},
       "'4,7G' is not a valid capacity: unknown unit ',7G' (use none for bytes, K, M, G, T for "
       "powers of 1000 or KiB, MiB, GiB, TiB for powers of 1024)"},
      {{"plan", "d", "--pack", "best"}, "unknown packing 'best': use largest-first, fewest or in-order"},
      {{"plan", "d", "--pack", "fewest", "--pack=in-order"}, "--pack given twice"},
      {{"plan", "d", "--split-oversize=yes"}, "--split-oversize takes no value"},
      {{"plan", "d", "--tsv", "--json"}, "one of --tsv and --json"},
      {{"plan", "d", "--split-files", "--script", "s"},
       "one of --split-files and --script: a script cannot move a part of a file"},
      {{"images", "d", "--out", "o", "--split-files", "--after", "a.tsv"}, "one of --split-files and --after"},
      {{"list", "d", "--json"}, "unknown option '--json'"},
      {{"plan", "d", "--script", "a", "--script=b"}, "--script given twice"},
      {{"list", "d", "--tsv=yes"}, "--tsv takes no value"},
      {{"list", "d", "--ts"}, "unknown option '--ts'"},
      {{"--version", "list"}, "--version takes nothing after it"},
      {{"--bogus"}, "unknown command '--bogus'"},
      {{"bogus", "--help"}, "unknown command 'bogus'"},
  };
  for (const auto& c : cases) {
    const Result result = RunWith(c.args);
    EXPECT_EQ(result.code, ExitBadUsage) << c.problem;
    EXPECT_EQ(result.out, "") << c.problem;
    // The whole of stderr is compared, not a part of it, which is what holds the message to one
    // line.
    EXPECT_EQ(result.err, "discsplit-cli: " + c.problem + "; try 'discsplit-cli --help'\n")
        << c.problem;
  }
}

// Help wins over the other arguments: over a folder that does not exist, and even where --script
// still waits for its value. Ahead of a command it gives the general usage, after a command that
// command's own.
TEST(CliUsageTest, HelpGoesToStdoutWhereverItStands) {
  const struct {
    std::vector<std::string> args;
    std::string usage;
  } cases[] = {
      {{"--help"}, CliUsage()},
      {{"-h"}, CliUsage()},
      {{"-h", "list"}, CliUsage()},
      {{"list", "--help"}, CliUsageOf("list")},
      {{"plan", "no-such-folder", "-h"}, CliUsageOf("plan")},
      {{"plan", "--script", "-h"}, CliUsageOf("plan")},
  };
  for (const auto& c : cases) {
    const Result result = RunWith(c.args);
    EXPECT_EQ(result.code, ExitDone) << c.args.back();
    EXPECT_EQ(result.out, c.usage) << c.args.back();
    EXPECT_EQ(result.err, "");
  }
}

TEST(CliUsageTest, UsageNamesEveryCommandAndEachCommandItsOptions) {
  const std::string all = CliUsage();
  EXPECT_NE(all.find("discsplit-cli list DIR [--tsv] [--follow-links]\n"), std::string::npos) << all;
  const std::string planSynopsis =
      "discsplit-cli plan DIR [--medium NAME] [--capacity SIZE] [--pack STRATEGY] "
      "[--split-oversize] [--split-files] [--after CATALOG] [--script FILE] [--tsv] [--json] "
      "[--follow-links] [--disc-index]\n";
  EXPECT_NE(all.find(planSynopsis), std::string::npos);
  // The capacity of the disc planned for when no medium is named; the plan tests below count their
  // KB left from the same number.
  EXPECT_NE(all.find("4589843 KB"), std::string::npos);
  const std::string plan = CliUsageOf("plan");
  // rfind with a start of 0 can match only at the very beginning, so this is a test for a prefix.
  // The same idiom is used on catalogue files further down.
  EXPECT_EQ(plan.rfind("usage: " + planSynopsis, 0), 0u) << plan;
  for (const std::string option : {"  --medium NAME ", "  --capacity SIZE ", "  --pack STRATEGY ",
                                   "  --split-oversize ", "  --split-files ", "  --json ", "  --script FILE ",
                                   "  --tsv ", "  --follow-links ", "  -h, --help "}) {
    // The newline in front makes the option start a line of its own, so its mention inside the
    // synopsis does not count.
    EXPECT_NE(plan.find("\n" + option), std::string::npos) << option;
  }
  EXPECT_EQ(CliUsageOf("list").find("--script"), std::string::npos);
}

TEST(CliUsageTest, VersionIsTheProjects) {
  const Result result = RunWith({"--version"});
  EXPECT_EQ(result.code, ExitDone);
  // Only the first line is compared, as the licence follows it. The version macro has to be a
  // string literal, because the compiler joins it to the text before it.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
            "discsplit-cli " DISCSPLIT_PROJECT_VERSION);
  EXPECT_NE(result.out.find("GPL-2.0-or-later"), std::string::npos);
}

TEST(CliUsageTest, DoubleDashEndsTheOptions) {
  // "-h" after "--" is a folder's name, not a request for help.
  EXPECT_THROW((void)RunWith({"list", "--", "-h"}), std::runtime_error);
  // EXPECT_THROW does not hand over the exception, so a second run is needed to read its message.
  // Both runs rely on the working directory holding no folder named "-h".
  try {
    (void)RunWith({"list", "--", "-h"});
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "Folder \"-h\" does not exist");
  }
}

// ---- the folder itself -------------------------------------------------------------------------

TEST(CliFolderTest, AFolderThatIsNotThereOrNotAFolderFails) {
  TempTree tree;
  tree.Write("plain.txt", "x");
  tree.Folder("real");
  ::symlink(tree.Path("gone").c_str(), tree.Path("dangling").c_str());
  // A link whose target is gone is reported like a path that is not there, while a file gets a
  // message of its own. A newline in a name is shown as \n, which keeps the message on one line.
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
      // The streams live outside the try block so that stdout can still be checked once RunCli has
      // thrown: a failure must not leave half a table behind.
      std::ostringstream out;
      std::ostringstream err;
      try {
        (void)RunCli(std::vector<std::string>{command, c.dir}, out, err);
        ADD_FAILURE() << command << " " << c.dir << " did not fail";
      } catch (const std::runtime_error& failure) {
        // The message side is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(failure.what(), c.message);
      }
      EXPECT_EQ(out.str(), "");
    }
  }
}

// A medium is named in any case, as the window shows it (CD80, DVD+R).
TEST(CliPlanTest, MediumNamesInAnyCase) {
  TempTree tree;
  tree.Write("a", "x");
  // The first pair spells out its type because the list's element type is deduced from it; the
  // braces after it only have to convert.
  for (const auto& [given, name] : {std::pair<std::string, std::string>{"CD80", "cd80"},
                                    {"DVD+R", "dvd+r"}, {"Bd25", "bd25"}, {"DVD", "dvd"}}) {
    const Result json = RunWith({"plan", tree.Root(), "--medium", given, "--json"});
    EXPECT_EQ(json.code, ExitDone) << given << ": " << json.err;
    // The JSON gives the medium in its lower-case form whatever case was typed, so a program
    // reading it has one spelling to deal with.
    EXPECT_NE(json.out.find("\"medium\": \"" + name + "\""), std::string::npos) << json.out;
  }
}

TEST(CliFolderTest, FolderReachedThroughALinkIsListed) {
  TempTree tree;
  tree.Folder("real");
  tree.Write("real/a", "1");
  ASSERT_EQ(::symlink(tree.Path("real").c_str(), tree.Path("link").c_str()), 0);
  // The fields are kind, name, size in KB and four blanks. The link is followed to the folder it
  // names, so the entry inside is listed and not the link itself. One byte counts as 2 KB.
  EXPECT_EQ(RunWith({"list", tree.Path("link"), "--tsv"}).out, "文件\ta\t2\t    \n");
}

// ---- list --------------------------------------------------------------------------------------

TEST(CliListTest, TsvRowsInTheSystemsOrder) {
  TempTree tree;
  tree.Write("a", "x");
  tree.Write("b", std::string(4096, 'b'));
  tree.Folder("sub");
  tree.Write("sub/c", std::string(3000, 'c'));
  const Result result = RunWith({"list", tree.Root(), "--tsv"});
  EXPECT_EQ(result.code, ExitDone);
  EXPECT_EQ(result.err, "");

  // The expected sizes agree with rounding up to an even number of KB: 1 byte gives 2, 4096 bytes
  // give 4, and the 3000 bytes inside "sub" (2.93 KB) give 4. The folder row carries the size of
  // its contents. The kinds are Chinese words although no language is chosen here.
  const std::map<std::string, std::string> expected = {
      {"a", "文件\ta\t2\t    "}, {"b", "文件\tb\t4\t    "}, {"sub", "目录\tsub\t4\t    "}};
  // Not sorted: the rows come in the order the system lists them, as the window shows them.
  EntryTable listed;
  SurveyReport report;
  // Lists the same folder directly to learn the order. The comparison holds because nothing
  // changes the folder between the two listings.
  ListFolder(tree.Root(), listed, report);
  ASSERT_EQ(listed.Count(), 3);
  std::string inListedOrder;
  for (int row = 0; row < listed.Count(); ++row) {
    // at() throws for a name that is not in the map, so an unexpected row, such as one for
    // "sub/c", fails the test instead of adding an empty line.
    inListedOrder += expected.at(listed.Cell(row, NameColumn)) + "\n";
  }
  EXPECT_EQ(result.out, inListedOrder);
}

TEST(CliListTest, EmptyFolder) {
  TempTree tree;
  // TSV output has no header, so an empty folder gives no bytes at all; only the readable table
  // below prints its header without rows.
  EXPECT_EQ(RunWith({"list", tree.Root(), "--tsv"}).out, "");
  const std::vector<std::string> lines = SplitLines(RunWith({"list", tree.Root()}).out);
  ASSERT_EQ(lines.size(), 1u);  // the header alone
  EXPECT_NE(lines[0].find("Name"), std::string::npos);
}

// Names that break tools arrive escaped, always as four fields on one line.
const struct AwkwardName {
  // The bytes of the name as created on the disk. In "\x01_ctl" the underscore is needed: a hex
  // escape takes as many hex digits as follow, so a "c" right after \x01 would be read as part of
  // the number.
  std::string name;
  // The name field expected in --tsv. Tab, newline and control bytes become escapes, and the
  // backslash is doubled so that an escape cannot be mistaken for typed text. Bytes that are not
  // UTF-8 pass unchanged here, unlike in the readable table.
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
  TempTree tree;
  for (const AwkwardName& awkward : AwkwardNames) tree.Write(awkward.name, "data");
  const std::vector<std::string> lines = SplitLines(RunWith({"list", tree.Root(), "--tsv"}).out);
  ASSERT_EQ(lines.size(), std::size(AwkwardNames));
  std::vector<std::string> names;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = SplitTabs(line);
    // Stops the test rather than going on, since the lines below index the fields. A tab left raw
    // in a name would show up here as a fifth field.
    ASSERT_EQ(fields.size(), 4u) << line;
    EXPECT_EQ(fields[0], FileKindText());
    EXPECT_EQ(fields[2], "2");
    EXPECT_EQ(fields[3], "    ");
    names.push_back(fields[1]);
  }
  for (const AwkwardName& awkward : AwkwardNames) {
    // The rows come in the system's order, so the names are looked up and not compared by
    // position. One hit for each, with as many lines as names, leaves no room for an extra or
    // doubled row.
    EXPECT_EQ(std::count(names.begin(), names.end(), awkward.tsv), 1) << awkward.tsv;
  }
}

TEST(CliListTest, ReadableTableStaysAligned) {
  const InLanguage chinese(Language::Chinese);  // wide characters in the headers and kinds
  TempTree tree;
  tree.Folder("文件夹");
  tree.Write("文件夹/inside", std::string(5000, 'x'));
  tree.Write("ab", "");
  tree.Write("tab\tand\nnewline", "x");
  tree.Write("\xFF\xFE", "x");
  // The two bytes C2 9B are the UTF-8 form of U+009B, a control character some terminals take as
  // the start of a command, just like ESC and "[". "[2J" after it would clear the screen, so it
  // must be shown as text.
  tree.Write("\xC2\x9B[2J", "x");
  // 4700000000 bytes are 4589843.75 KB, listed as 4589844, and 4.38 GiB in the readable columns.
  tree.File("big.iso", 4700000000);
  const Result result = RunWith({"list", tree.Root()});
  EXPECT_EQ(result.code, ExitDone);
  const std::vector<std::string> lines = SplitLines(result.out);
  ASSERT_EQ(lines.size(), 7u);  // header and one line an entry: no name breaks a row
  EXPECT_EQ(lines[0].substr(0, std::string("类型").size()), "类型");
  // The last column is right-aligned, so every line ends in the same terminal column.
  for (const std::string& line : lines) {
    // Compares terminal columns, not bytes: a Chinese character takes three bytes in UTF-8 but two
    // columns, so equal byte lengths would not mean an aligned table.
    EXPECT_EQ(DisplayWidth(line), DisplayWidth(lines[0])) << line;
    EXPECT_EQ(line.find('\x1B'), std::string::npos);
    EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos);
  }
  // Gives the first line holding the text, or an empty string when there is none. WordsOf then
  // yields an empty list, and the comparison fails with a readable message instead of reading past
  // the end.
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
  // Looks for the full folder name, because its first two characters are also the kind shown on
  // each file's row. The 5000 bytes inside (4.88 KB) count as 6 KB.
  EXPECT_EQ(WordsOf(lineWith("文件夹")), (Words{"目录", "文件夹", "6", "6", "KiB"}));
  // The blanks around "ab" keep it from matching the row whose name begins with "tab". An empty
  // file counts 0, and its readable size is given in plain bytes.
  EXPECT_EQ(WordsOf(lineWith("  ab  ")), (Words{"文件", "ab", "0", "0", "B"}));
}

TEST(CliListTest, OutputThatCannotBeWrittenIsAFailure) {
  TempTree tree;
  tree.Write("a", "x");
  for (const bool tsv : {false, true}) {
    std::ostringstream out;
    // With badbit set beforehand each write to the stream fails, as on a full disk or a closed
    // pipe. The run has to end in an exception, since an exit code of success would hide the lost
    // output.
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
void MakeTwoDiscTree(const TempTree& tree) {
  tree.Write("empty", "");
  std::string small(1024 * KiB, '\0');
  // Gives the file contents that do not simply repeat. i * 7 alone would start again after 256
  // bytes; the second term shifts it, so that byte 0 is 0 and byte 256 is 1. A block lost or put
  // in the wrong place then shows in the comparison after the move.
  for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<char>(i * 7 + i / 251);
  tree.Write("small", small);
  tree.Folder("two");
  // 2 GiB here and 3 GiB in "three" come to 5242880 KB, more than the 4589843 KB of one disc, so
  // the two cannot share and a second disc must be opened.
  tree.File("two/inner.bin", 2097152 * KiB);
  tree.File("three", 3145728 * KiB);
  tree.File("huge", 4589844 * KiB);  // one KB more than a disc holds
}

// One expected row of the plan, in the order of the TSV fields. The disc is kept as text for
// direct comparison, and "0" stands for an entry that goes on no disc.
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
  TempTree tree;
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
  TempTree tree;
  MakeTwoDiscTree(tree);
  const Result result = RunWith({"plan", tree.Root()});
  EXPECT_EQ(result.code, ExitDone);
  const std::vector<std::string> lines = SplitLines(result.out);
  const size_t rows = std::size(TwoDiscPlan);
  // Header, five entry rows, a blank line, the header of the disc table, two discs, the line with
  // the number of discs, and two lines for what fits on no disc: 13 in all.
  ASSERT_EQ(lines.size(), 1 + rows + 1 + 1 + 2 + 1 + 2);
  for (size_t i = 0; i < rows; ++i) {
    const std::string& line = lines[1 + i];
    EXPECT_NE(line.find(TwoDiscPlan[i].name), std::string::npos) << line;
    // From the last character that is not a blank to the end of the line. That is the disc number
    // only while it has a single digit, which two discs guarantee.
    EXPECT_EQ(line.substr(line.find_last_not_of(' ')), TwoDiscPlan[i].disc) << line;
    EXPECT_EQ(DisplayWidth(line), DisplayWidth(lines[0])) << line;
  }
  EXPECT_EQ(lines[1 + rows], "");
  EXPECT_EQ(lines[2 + rows], "Disc  Entries  KB used  KB left    Fill");
  // disc, entries, KB used (sizes as listed; the empty file adds 0), KB left of 4589843, fill
  EXPECT_EQ(lines[3 + rows], "   1        3  3146752  1443091  68.5 %");
  EXPECT_EQ(lines[4 + rows], "   2        1  2097152  2492691  45.6 %");
  EXPECT_EQ(lines[5 + rows], "2 discs — the fewest possible");
  EXPECT_EQ(lines[6 + rows], "Fits on no disc (stays where it is): 1 entry, 4589844 KB");
  EXPECT_EQ(lines[7 + rows], "  " + std::string(TwoDiscPlan[std::size(TwoDiscPlan) - 1].name));
}

TEST(CliPlanTest, EmptyFolderStillOpensOneDisc) {
  TempTree tree;
  const std::vector<std::string> lines = SplitLines(RunWith({"plan", tree.Root()}).out);
  ASSERT_EQ(lines.size(), 5u);
  // The lines before this one are the header of the entry table, the blank line and the header of
  // the disc table. With --tsv, which has a row for each entry and none for a disc, the same plan
  // prints nothing.
  EXPECT_EQ(lines[3], "   1        0        0  4589843  0.0 %");
  EXPECT_EQ(lines[4], "1 disc — the fewest possible");
  EXPECT_EQ(RunWith({"plan", tree.Root(), "--tsv"}).out, "");
}

// Only the classic plan opens a disc for nothing: any other packing or medium needs none.
TEST(CliPlanTest, EmptyFolderNeedsNoDiscInOtherPlans) {
  TempTree tree;
  for (const std::vector<std::string>& choice :
       {std::vector<std::string>{"--pack", "fewest"}, {"--pack", "in-order"}, {"--medium", "cd80"},
        {"--split-oversize"}}) {
    std::vector<std::string> args = {"plan", tree.Root()};
    args.insert(args.end(), choice.begin(), choice.end());
    const std::string out = RunWith(args).out;
    // The newline in front pins the number to the start of its line, so that "10 discs" could not
    // pass for "0 discs". The check after it looks for the singular, which only a plan of one disc
    // prints.
    EXPECT_NE(out.find("\n0 discs — the fewest possible\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("disc — "), std::string::npos) << out;
  }
}

// The window reads sizes as 32-bit numbers and fails at 2147483648 KB; the command line has no
// such limit, so an entry that big is one more entry too big for a disc.
TEST(CliPlanTest, EntriesBeyond32BitsGoOnNoDiscAndTheRestIsPlanned) {
  TempTree tree;
  tree.Write("small", "x");
  // 2147483648 is one more than a signed 32-bit number can hold.
  tree.File("at 2^31 KB", 2147483648ULL * KiB);
  tree.File("3 TiB", 3221225472ULL * KiB);
  const Result tsv = RunWith({"plan", tree.Root(), "--tsv"});
  EXPECT_EQ(tsv.code, ExitDone);
  EXPECT_EQ(tsv.out, "文件\tsmall\t2\t1\n"
                     "文件\tat 2^31 KB\t2147483648\t0\n"
                     "文件\t3 TiB\t3221225472\t0\n");
  const std::vector<std::string> lines = SplitLines(RunWith({"plan", tree.Root()}).out);
  ASSERT_FALSE(lines.empty());
  ASSERT_GE(lines.size(), 3u);
  // 2147483648 + 3221225472 = 5368709120 KB. The sum is beyond 32 bits even without a sign, so the
  // total has to be kept in a wider type as well.
  EXPECT_EQ(lines[lines.size() - 3], "Fits on no disc (stays where it is): 2 entries, 5368709120 KB");
  EXPECT_EQ(lines[lines.size() - 2], "  at 2^31 KB");
  EXPECT_EQ(lines.back(), "  3 TiB");
}

// A real medium counts in sectors of the disc's image; --json gives the same plan whole.
TEST(CliPlanTest, AMediumPlansInSectorsAndJsonGivesTheWholePlan) {
  TempTree tree;
  tree.Folder("a");
  tree.Write("a/one", std::string(300000, 'a'));
  tree.Write("b", std::string(300000, 'b'));
  tree.Write("too \"big\"", std::string(900000, 'c'));
  // 700K is 700000 bytes, or 341 whole sectors of 2048. "a" and "b" need 147 sectors each for
  // their data, 294 together, yet two discs are expected: the image's own structures count too,
  // and the remaining 47 sectors do not hold them. The 900000-byte file is too big by its data
  // alone.
  const Result text = RunWith({"plan", tree.Root(), "--capacity", "700K", "--pack=fewest"});
  EXPECT_EQ(text.code, ExitDone);
  const std::vector<std::string> lines = SplitLines(text.out);
  ASSERT_GE(lines.size(), 4U);
  EXPECT_NE(text.out.find("Disc  Entries  Sectors used  Sectors left    Fill\n"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\n2 discs — the fewest possible\n"), std::string::npos) << text.out;
  EXPECT_EQ(lines[lines.size() - 2], "  too \"big\"");
  EXPECT_EQ(lines.back(), "Image options: xorriso -as mkisofs -R -J -input-charset UTF-8");

  // At 333000 sectors this medium takes the same three entries on one disc, so the list of entries
  // on no disc has to be present and empty rather than left out.
  const Result json = RunWith({"plan", tree.Root(), "--medium", "cd74", "--json"});
  EXPECT_EQ(json.code, ExitDone);
  for (const char* part : {"\"medium\": \"cd74\"", "\"capacity\": 333000", "\"unit\": \"sector\"",
                           "\"disc_count\": 1", "\"lower_bound\": 1", "\"proven\": true",
                           "\"name\": \"too \\\"big\\\"\"", "\"on_no_disc\": []",
                           "\"image_options\": \"-R -J -input-charset UTF-8\""}) {
    EXPECT_NE(json.out.find(part), std::string::npos) << part << "\n" << json.out;
  }
}

// --json holds names as the catalogue does: any bytes of a name come back exactly, and nothing
// of a name reads as an escape that was not one.
TEST(CliPlanTest, JsonNamesComeBackByteForByte) {
  TempTree tree;
  // Bytes that are not UTF-8, a real tab and backslash, the typed characters \xFF that must not
  // turn into the byte FF, quotes with Chinese text, and the mark U+202E that reverses the
  // direction of text.
  const std::vector<std::string> names = {"bad\xFF\xFE name", "tab\tand\\back", "\\xFF as typed",
                                          "中文 \"quoted\"", "\xE2\x80\xAE-reversed"};
  for (const std::string& name : names) tree.Write(name, "x");
  tree.Folder("a folder");
  const Result result = RunWith({"plan", tree.Root(), "--json"});
  ASSERT_EQ(result.code, ExitDone) << result.err;
  const JsonValue plan = ParseJson(result.out);
  std::map<std::string, std::string> kinds;
  for (const JsonValue& disc : plan.Member("discs")->items) {
    for (const JsonValue& entry : disc.Member("entries")->items) {
      kinds[entry.Member("name")->text] = entry.Member("kind")->text;
      // A file of one byte counts as 2 KB, and the empty folder as 0.
      EXPECT_EQ(entry.Member("kb")->number, entry.Member("kind")->text == "file" ? 2 : 0);
    }
  }
  // The count is checked first on purpose: the [] lookups below add a missing name to the map with
  // an empty kind. A name that came back altered fails at its own lookup.
  EXPECT_EQ(kinds.size(), names.size() + 1) << result.out;
  for (const std::string& name : names) EXPECT_EQ(kinds[name], "file") << name;
  EXPECT_EQ(kinds["a folder"], "folder");
  EXPECT_EQ(plan.Member("disc_count")->number, 1);
}

// Runs the saved script with /bin/sh from `workingDir`; answers its exit status.
int RunScript(const std::string& script, const std::string& workingDir) {
  // Both paths stand in single quotes, so neither may contain one. If cd fails the script is not
  // run, and the status is not 0. The value is handed on just as std::system gives it, and callers
  // compare it with 0 alone.
  const std::string command = "cd '" + workingDir + "' && /bin/sh '" + script + "' >/dev/null 2>&1";
  return std::system(command.c_str());
}

// Changes the working directory for one test.
class WorkingDirectory {
 public:
  // The old directory is stored before the body changes it. The working directory belongs to the
  // whole process, so relative paths used anywhere else change their meaning while the object
  // lives.
  explicit WorkingDirectory(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  // Goes back even when a failed ASSERT or an exception leaves the scope early. The old directory
  // must still exist at that point.
  ~WorkingDirectory() { std::filesystem::current_path(saved_); }
  // A copy would go back to the old directory a second time, perhaps in the middle of another test
  // step.
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  // The directory to return to, held as the path the system gave before the change.
  std::filesystem::path saved_;
};

TEST(CliPlanTest, SavedScriptPutsEveryEntryInItsDiscFolder) {
  TempTree media;
  MakeTwoDiscTree(media);
  // Read before the script runs, because afterwards the file is no longer at this path.
  const std::string smallBytes = ReadAll(media.Path("small"));
  // Each file holds its own name as contents, so two awkward names swapped by bad quoting in the
  // script would be noticed, not just a missing one.
  for (const AwkwardName& awkward : AwkwardNames) media.Write("awk " + awkward.name, awkward.name);
  TempTree elsewhere;
  const std::string script = elsewhere.Path("split.sh");

  // The folder named relative to the working directory: the script must work from anywhere.
  Result result;
  {
    const std::filesystem::path root(media.Root());
    // From the parent folder the tree can be named by its last part alone. The block ends this
    // object, and with it the change of directory, before the script is run.
    const WorkingDirectory inParent(root.parent_path().string());
    result = RunWith({"plan", root.filename().string(), "--script", script});
  }
  EXPECT_EQ(result.code, ExitDone);
  EXPECT_EQ(SplitLines(result.out).back(), "Script saved to " + script);
  struct stat info {};
  ASSERT_EQ(::stat(script.c_str(), &info), 0);
  // The owner may run the saved file directly, without naming a shell.
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);

  // Started from "/", where a relative path left in the script would not lead to the tree.
  ASSERT_EQ(RunScript(script, "/"), 0);
  for (const PlannedRow& row : TwoDiscPlan) {
    const std::string disc = row.disc;
    const std::string moved = media.Path(DiscFolderName(std::stoi(disc)) + "/" + row.name);
    if (disc == "0") {
      // Disc "0" marks the entry too big for any disc; the script has to leave it where it was.
      EXPECT_TRUE(std::filesystem::exists(media.Path(row.name))) << row.name;
    } else {
      EXPECT_TRUE(std::filesystem::exists(moved)) << moved;
      // Present in the disc folder and gone from the old place: the entry was moved, not copied.
      EXPECT_FALSE(std::filesystem::exists(media.Path(row.name))) << row.name;
    }
  }
  EXPECT_EQ(ReadAll(media.Path("0001/small")), smallBytes);
  // Only the size is compared, which spares reading 2 GiB; the contents are checked on "small"
  // above.
  EXPECT_EQ(std::filesystem::file_size(media.Path("0002/two/inner.bin")), 2097152 * KiB);
  for (const AwkwardName& awkward : AwkwardNames) {
    EXPECT_EQ(ReadAll(media.Path("0001/awk " + awkward.name)), awkward.name) << awkward.tsv;
  }
}

// "lnk/../data" is one folder to the system (beside the link's target) and another once ".." is
// taken by name; `list` and `plan` both act on the system's, and the script moves exactly the
// entries that were measured.
TEST(CliPlanTest, ListAndPlanActOnTheFolderTheSystemResolves) {
  TempTree root;
  root.Write("data/by name", "not measured");
  root.Write("b/data/measured", "measured");
  root.Folder("b/sub");
  // The system follows "lnk" to b/sub, goes up to b and down to b/data. Taking ".." by name would
  // cancel "lnk" and end in data. Each of the two folders holds one file under a different name,
  // so the output tells which was used.
  root.Link("lnk", root.Path("b/sub"));
  TempTree elsewhere;
  const std::string script = elsewhere.Path("split.sh");

  Result listed;
  Result planned;
  {
    const WorkingDirectory inRoot(root.Root());
    listed = RunWith({"list", "lnk/../data", "--tsv"});
    planned = RunWith({"plan", "lnk/../data", "--script", script, "--tsv"});
  }
  ASSERT_EQ(planned.code, ExitDone);
  const std::vector<std::string> rows = SplitLines(planned.out);
  // A single row also shows that with --tsv the saved script is not mentioned on stdout, where a
  // reader would take the message for an entry.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(SplitTabs(rows[0])[1], "measured");
  EXPECT_EQ(SplitTabs(SplitLines(listed.out).at(0))[1], "measured");

  ASSERT_EQ(RunScript(script, "/"), 0);
  EXPECT_EQ(ReadAll(root.Path("b/data/0001/measured")), "measured");
  EXPECT_EQ(ReadAll(root.Path("data/by name")), "not measured");
  EXPECT_FALSE(std::filesystem::exists(root.Path("data/0001")));
}

// A working folder that was removed has no full path: a script of relative paths, run
// elsewhere, would move another folder's entries. No script is made.
TEST(CliPlanTest, ARemovedWorkingFolderIsRefusedAndNoScriptIsWritten) {
  TempTree root;
  root.Folder("gone");
  TempTree elsewhere;
  const std::string script = elsewhere.Path("split.sh");
  // Declared after both trees, so it is destroyed first and the process is back in its old
  // directory before the trees are destroyed.
  const WorkingDirectory inGone(root.Path("gone"));
  // The system lets an empty folder be removed while a process stands in it. After that "." still
  // opens, but has no path that could be written into a script.
  ASSERT_EQ(::rmdir(root.Path("gone").c_str()), 0);
  try {
    (void)RunWith({"plan", ".", "--script", script});
    ADD_FAILURE() << "no failure";
  } catch (const FolderPathError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot find the full path of folder \".\". No such file or directory");
  }
  EXPECT_FALSE(std::filesystem::exists(script));
}

// Deeper than the system's path limit, `plan .` lists what `list .` lists, and its script
// names the folder by its whole path.
TEST(CliPlanTest, AWorkingFolderBeyondThePathLimitIsPlannedLikeItIsListed) {
  TempTree root;
  const std::string name(200, 'd');
  // Enough levels to pass the limit: where PATH_MAX is 4096 this is 20 + 2 = 22 levels, and 22
  // names of 200 characters with their slashes make 4422.
  const int levels = PATH_MAX / 200 + 2;
  const std::string deepest = root.DeepChain("deep", name, levels);
  TempTree elsewhere;
  const std::string script = elsewhere.Path("split.sh");
  Result listed;
  Result planned;
  {
    const WorkingDirectory inDeep(root.Path("deep"));
    // Goes down one level at a time, as the system would refuse the full path in a single call.
    for (int level = 0; level < levels; ++level) ASSERT_EQ(::chdir(name.c_str()), 0);
    {
      // Created by its bare name, for the same reason: the full path is too long to open.
      std::ofstream file("a.iso");
      file << "x";
    }
    listed = RunWith({"list", ".", "--tsv"});
    planned = RunWith({"plan", ".", "--tsv", "--script", script});
  }
  EXPECT_EQ(listed.code, ExitDone);
  ASSERT_EQ(planned.code, ExitDone) << planned.err;
  EXPECT_EQ(SplitLines(planned.out).size(), 1u);
  EXPECT_EQ(SplitTabs(SplitLines(planned.out).at(0))[1], "a.iso");
  EXPECT_EQ(SplitTabs(SplitLines(listed.out).at(0))[1], "a.iso");
  // The script's text is only read here, not run. It must name both ends of the move by the full
  // path, however long.
  EXPECT_NE(ReadAll(script).find("move_entry '" + deepest + "/a.iso' '" + deepest + "/0001/a.iso'"),
            std::string::npos);
}

// A disc folder that exists already would mix old contents with the new disc, so the plan stops.
// Only the numbers the plan uses count: 0002 is in the way when there are two discs, 0003 is not.
// A plain file is in the way just as a folder is, and 00001 has one digit too many to be a disc
// folder.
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
    TempTree media;
    for (const std::string& name : c.files) {
      if (name.back() == '/') {
        media.Folder(name);
      } else if (name == "three" || name == "two") {
        // 3 GiB and 2 GiB do not fit together on the default disc, which forces the plan to two
        // discs.
        media.File(name, (name == "three" ? 3145728 : 2097152) * KiB);
      } else {
        media.Write(name, "x");
      }
    }
    TempTree elsewhere;
    const std::string fresh = elsewhere.Path("fresh.sh");
    const std::string old = elsewhere.Path("old.sh");
    // A script from an earlier plan. A refused plan must neither create a new script nor touch
    // this one, so both outcomes are tried.
    elsewhere.Write("old.sh", "previous plan\n");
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
  TempTree media;
  media.Write("a", "x");
  // Own streams, because the output has to be looked at after the exception.
  std::ostringstream out;
  std::ostringstream err;
  const std::vector<std::string> args = {"plan", media.Root(), "--script",
                                         media.Path("no-such-folder/split.sh")};
  EXPECT_THROW((void)RunCli(args, out, err), FileCreateError);
  EXPECT_EQ(out.str(), "");  // no plan shown as if it had been saved
}

}  // namespace
}  // namespace discsplit

namespace discsplit {
namespace {

// A folder over two small discs: "a" on one, "b" on the other, "c" too big for either.
void MakeCatalogTree(const TempTree& tree) {
  // The sizes are chosen for a capacity of 600K, 292 sectors of 2048 bytes. The data of "a" and
  // "b" takes only 110 of them and "c.iso" 196, but an image also needs room for its own
  // structures, which is why "a" and "b" do not share and "c.iso" fits nowhere. Changing a size or
  // the capacity can change the number of discs several tests expect.
  tree.Write("a/one.txt", std::string(70000, '1'));
  tree.Write("a/deep/two 100%.txt", "two");
  tree.Write("b/three.bin", std::string(150000, '3'));
  tree.Write("c.iso", std::string(400000, 'c'));
}

// catalog writes what find answers from and what verify checks a copy of a disc against;
// verify names what is wrong and says so in its exit status.
TEST(CliCatalogTest, CatalogFindAndVerifyWorkTogether) {
  TempTree tree;
  MakeCatalogTree(tree);
  TempTree out;
  // Both formats go through the same steps, so find and verify have to give the same answers from
  // either.
  for (const char* name : {"plan.tsv", "plan.json"}) {
    SCOPED_TRACE(name);
    const std::string catalog = out.Path(name);
    const Result made = RunWith({"catalog", tree.Root(), "--capacity", "600K", "--checksums",
                             "--out", catalog});
    ASSERT_EQ(made.code, ExitDone) << made.err;
    // "c.iso" is among the four files but on no disc, so it gets no checksum, and the command says
    // so.
    EXPECT_EQ(made.out, "Catalogue saved to " + catalog +
                            ": 4 files, 2 discs\nno checksum for the 1 file on no disc\n");

    // The pattern matches without regard to case, and reaches files inside folders.
    const Result found = RunWith({"find", catalog, "*.TXT"});
    EXPECT_EQ(found.code, ExitDone);
    const std::vector<std::string> lines = SplitLines(found.out);
    // A header and two matches.
    ASSERT_EQ(lines.size(), 3u) << found.out;
    EXPECT_NE(lines[1].find("a/deep/two 100%.txt"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("a/one.txt"), std::string::npos) << lines[2];
    EXPECT_EQ(RunWith({"find", catalog, "nothing-like-it"}).code, ExitFailed);

    // Disc "a" went to, copied as a burned disc would hold it.
    const std::string discOfA = lines[1].substr(0, 4);
    const std::string disc = out.Path(discOfA);
    // The second format may use the same folder, still damaged by the first round.
    std::filesystem::remove_all(disc);
    std::filesystem::create_directories(disc);
    std::filesystem::copy(tree.Path("a"), disc + "/a", std::filesystem::copy_options::recursive);
    const Result good = RunWith({"verify", catalog, disc});
    EXPECT_EQ(good.code, ExitDone) << good.out << good.err;

    tree.Write("unused", "");  // the source may change; the copy is what is checked
    {
      // Opening for reading as well keeps the contents; an output stream with the binary flag
      // alone would empty the file. One byte of 70000 changes and the size stays, so only the
      // checksum can tell. The block closes the file before verify reads it.
      std::ofstream changed(disc + "/a/one.txt", std::ios::binary | std::ios::in);
      changed.seekp(100);
      changed << 'X';
    }
    std::filesystem::remove(disc + "/a/deep/two 100%.txt");
    const Result bad = RunWith({"verify", catalog, disc});
    EXPECT_EQ(bad.code, ExitFailed);
    EXPECT_NE(bad.out.find("missing: a/deep/two 100%.txt\n"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("contents differ: a/one.txt\n"), std::string::npos) << bad.out;
    // Otherwise the second round would catalogue five files instead of four.
    std::filesystem::remove(tree.Path("unused"));
  }
}

// The format is the one the name says, or the one --format says whatever the name; only what a
// disc holds gets a checksum.
TEST(CliCatalogTest, TheFormatIsSaidByTheNameOrByFormat) {
  TempTree tree;
  MakeCatalogTree(tree);
  TempTree out;
  // The ending is read without regard to case, and .htm counts as HTML. An explicit --format wins
  // over the name, so "c.tsv.html" holds TSV.
  const struct {
    std::string name;
    std::vector<std::string> format;
    std::string start;
  } cases[] = {
      {"c.tsv", {}, "#archive\t"},
      {"c.JSON", {}, "{\n  \"format\": \"discsplit catalogue\""},
      {"c.htm", {}, "<!DOCTYPE html>"},
      {"c.txt", {"--format", "json"}, "{\n  \"format\": \"discsplit catalogue\""},
      {"c.tsv.html", {"--format=TSV"}, "#archive\t"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"catalog", tree.Root(), "--capacity", "600K", "--checksums",
                                     "--out", out.Path(c.name)};
    args.insert(args.end(), c.format.begin(), c.format.end());
    const Result made = RunWith(args);
    ASSERT_EQ(made.code, ExitDone) << c.name << ": " << made.err;
    EXPECT_EQ(ReadAll(out.Path(c.name)).rfind(c.start, 0), 0u) << c.name;
    // HTML is only checked by its beginning; the other two formats are read back.
    if (c.start.front() == '<') continue;
    // Two of these files have names that do not match their contents, so reading cannot go by the
    // ending.
    const Catalog catalog = ReadCatalog(out.Path(c.name));
    for (const CatalogEntry& entry : catalog.entries) {
      if (entry.isFolder) continue;
      // Compares two truths: a file lacks a checksum exactly when it is on no disc. That catches a
      // missing checksum as well as a needless one.
      EXPECT_EQ(entry.sha256.empty(), entry.disc == 0) << c.name << ": " << entry.path;
    }
  }
}

TEST(CliCatalogTest, MistakesAreToldAndNothingIsWritten) {
  TempTree tree;
  MakeCatalogTree(tree);
  // Mistakes in the arguments are found before any catalogue is opened: "none.tsv" does not exist
  // and "a/one.txt" is no catalogue, yet both give the usage code and not an exception.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* message;
  } cases[] = {
      {{"catalog", tree.Root()}, ExitBadUsage, "--out is needed"},
      {{"find", tree.Path("none.tsv")}, ExitBadUsage, "CATALOG PATTERN needed, not 1 operands"},
      {{"verify", tree.Path("a/one.txt"), tree.Path("a"), "--disc", "0"}, ExitBadUsage,
       "--disc needs a disc number from 1"},
  };
  for (const auto& c : cases) {
    const Result result = RunWith(c.args);
    EXPECT_EQ(result.code, c.code) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Not a catalogue, and a disc whose number its name does not tell: failures, not results.
  EXPECT_THROW((void)RunWith({"find", tree.Path("a/one.txt"), "x"}), std::runtime_error);
  // A well-formed catalogue of one file without a checksum, so what fails below is finding the
  // disc's number: the folder is called "a" and no --disc is given.
  tree.Write("plan.tsv", "disc\tpath\tsize\tmodified\tsha256\n1\ta/one.txt\t3\t2019-05-01T10:00:00Z\t\n");
  EXPECT_THROW((void)RunWith({"verify", tree.Path("plan.tsv"), tree.Path("a")}), std::runtime_error);
}

}  // namespace
}  // namespace discsplit

namespace discsplit {
namespace {

// images makes one image a disc that verify finds whole; path lists make the same discs through
// xorriso; neither writes into the folder it plans, nor over an image already there.
TEST(CliImagesTest, ImagesAndPathListsHoldEveryDiscAndVerifyReadsThem) {
  TempTree tree;
  MakeCatalogTree(tree);
  // An apostrophe would end a single-quoted word in a shell script, and the Chinese characters
  // test how names are encoded in the image.
  tree.Write("it's 名字.txt", "name");
  TempTree out;
  const std::string catalogue = out.Path("plan.tsv");
  // Planned with the same capacity as the images below. A different one could put the entries on
  // other discs, and verify would compare each image with the wrong list.
  ASSERT_EQ(RunWith({"catalog", tree.Root(), "--capacity", "600K", "--checksums", "--out", catalogue}).code,
            ExitDone);
  std::filesystem::create_directories(out.Path("images"));
  const Result made = RunWith({"images", tree.Root(), "--capacity", "600K", "--out", out.Path("images")});
  ASSERT_EQ(made.code, ExitDone) << made.err;
  const std::string name = std::filesystem::path(tree.Root()).filename().string();
  for (const char* disc : {"0001", "0002"}) {
    const std::string image = out.Path("images/" + name + "-" + disc + ".iso");
    ASSERT_TRUE(std::filesystem::exists(image)) << image;
    // The limit holds for the whole image file, structures included, not just for the data in it.
    EXPECT_LE(std::filesystem::file_size(image), 600000u) << image;
    // verify takes an image as well as a folder; here the number at the end of the file name says
    // which disc it is.
    const Result checked = RunWith({"verify", catalogue, image});
    EXPECT_EQ(checked.code, ExitDone) << checked.out << checked.err;
  }
  // "c.iso" fits on no disc, and no third image is made for it.
  EXPECT_FALSE(std::filesystem::exists(out.Path("images/" + name + "-0003.iso")));

  const struct {
    std::string outDir;
    const char* message;
  } refusals[] = {
      {out.Path("images"), "exists already"},
      {tree.Path("a"), "inside the chosen folder"},
  };
  // First the same folder again, where the images now exist, then a folder inside the planned
  // tree, where an image would become part of what is being planned.
  for (const auto& refusal : refusals) {
    try {
      (void)RunWith({"images", tree.Root(), "--capacity", "600K", "--out", refusal.outDir});
      ADD_FAILURE() << refusal.message << ": no failure";
    } catch (const std::runtime_error& failure) {
      EXPECT_NE(std::string(failure.what()).find(refusal.message), std::string::npos) << failure.what();
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Path("a")),
                          std::filesystem::directory_iterator()),
            2);  // one.txt and deep, no image

  // A byte changed in an image, and an image a file is missing from: each named.
  const std::string discOfA = SplitLines(RunWith({"find", catalogue, "one.txt"}).out).at(1).substr(0, 4);
  const std::string goodImage = out.Path("images/" + name + "-" + discOfA + ".iso");
  {
    std::string bytes = ReadAll(goodImage);
    // A run of 4096 ones finds the data of one.txt inside the image, where a short run might also
    // match something else. Byte 100 from there lies within the file's 70000 bytes, so the change
    // hits contents and not the directory records.
    const size_t data = bytes.find(std::string(4096, '1'));
    ASSERT_NE(data, std::string::npos);
    bytes[data + 100] = 'X';
    std::filesystem::create_directories(out.Path("changed"));
    // The temporary stream is destroyed at the end of the statement, so the image is completely
    // written before verify opens it.
    std::ofstream(out.Path("changed/" + discOfA + ".iso"), std::ios::binary) << bytes;
  }
  const Result changed = RunWith({"verify", catalogue, out.Path("changed/" + discOfA + ".iso")});
  EXPECT_EQ(changed.code, ExitFailed);
  EXPECT_NE(changed.out.find("contents differ: a/one.txt\n"), std::string::npos) << changed.out;
  std::filesystem::create_directories(out.Path("short/a"));
  std::filesystem::copy(tree.Path("a/one.txt"), out.Path("short/a/one.txt"));
  // Built from a folder with one.txt alone. The name still ends in the disc's number, so verify
  // compares it with the right disc and misses the other file.
  const std::string shortImage = out.Path("short-" + discOfA + ".iso");
  ASSERT_EQ(std::system(("xorriso -as mkisofs -R -J -o '" + shortImage + "' '" + out.Path("short") +
                         "' >/dev/null 2>&1").c_str()),
            0);
  const Result missing = RunWith({"verify", catalogue, shortImage});
  EXPECT_EQ(missing.code, ExitFailed);
  EXPECT_NE(missing.out.find("missing: a/deep/two 100%.txt\n"), std::string::npos) << missing.out;

  std::filesystem::create_directories(out.Path("lists"));
  const Result listed = RunWith({"images", tree.Root(), "--capacity", "600K", "--path-lists",
                                 "--out", out.Path("lists")});
  ASSERT_EQ(listed.code, ExitDone) << listed.err;
  // Run from the folder that holds the lists, which is also where the images are expected
  // afterwards.
  ASSERT_EQ(std::system(("cd '" + out.Path("lists") + "' && sh make-discs.sh >/dev/null 2>&1").c_str()), 0);
  for (const char* disc : {"0001", "0002"}) {
    const Result checked = RunWith({"verify", catalogue, out.Path("lists/" + name + "-" + disc + ".iso")});
    EXPECT_EQ(checked.code, ExitDone) << checked.out << checked.err;
  }
}

}  // namespace
}  // namespace discsplit

namespace discsplit {
namespace {

// Makes an image of `folder` as a burner would, Rock Ridge and Joliet, named for disc 1.
std::string Xorriso(const TempTree& out, const std::string& folder, const std::string& name) {
  // The "-0001" at the end is what tells verify to check the image as disc 1.
  const std::string image = out.Path(name + "-0001.iso");
  const int status = std::system(("xorriso -as mkisofs -R -J -o '" + image + "' '" + folder +
                                  "' >/dev/null 2>&1")
                                     .c_str());
  // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a function giving back a
  // string cannot do.
  EXPECT_EQ(status, 0) << image;
  return image;
}

// A link is catalogued as a link with its target, and a check of any kind of disc sees it: a
// copy in a folder, an image `images` made, an image xorriso made; each change to a link, or to
// a file or folder made a link, is named.
TEST(CliCatalogTest, LinksAreCataloguedAndCheckedOnEveryKindOfDisc) {
  TempTree tree;
  tree.Write("a/one.txt", std::string(3000, '1'));
  tree.Write("a/sub/two.txt", "two");
  // One link to a file, one to a folder and one to nothing. The last must be catalogued without
  // its target being opened.
  tree.Link("a/to one", "one.txt");
  tree.Link("a/to sub", "sub");
  tree.Link("a/nowhere", "../gone");
  TempTree out;
  const std::string catalogue = out.Path("plan.tsv");
  // No capacity is given: the tree is tiny, so on the default disc all of it lands on disc 1.
  ASSERT_EQ(RunWith({"catalog", tree.Root(), "--checksums", "--out", catalogue}).code, ExitDone);
  const std::string tsv = ReadAll(catalogue);
  for (const char* row : {"\n1\ta/to one\t0\t", "\n1\ta/to sub\t0\t", "\n1\ta/nowhere\t0\t"}) {
    EXPECT_NE(tsv.find(row), std::string::npos) << row << "\n" << tsv;
  }
  // The two tabs enclose the empty checksum field: a link has none even with --checksums, and its
  // target stands in the field after it.
  EXPECT_NE(tsv.find("\t\tone.txt\t\n"), std::string::npos) << tsv;
  EXPECT_NE(tsv.find("\t\t../gone\t\n"), std::string::npos) << tsv;

  // The disc as burned: disc 1 holds "a", links kept as links.
  const auto copyDisc = [&](const std::string& name) {
    const std::string disc = out.Path(name);
    std::filesystem::create_directories(disc);
    // Without copy_symlinks the copy would follow links: "to one" would become a file, and
    // "nowhere" would make the copy fail.
    std::filesystem::copy(tree.Path("a"), disc + "/a",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::copy_symlinks);
    return disc;
  };
  const std::string good = copyDisc("0001");
  std::filesystem::create_directories(out.Path("images"));
  ASSERT_EQ(RunWith({"images", tree.Root(), "--out", out.Path("images")}).code, ExitDone);
  const std::string name = std::filesystem::path(tree.Root()).filename().string();
  // The folder copy, the image made by the images command and one made by xorriso must each pass
  // unchanged, so that the failures below come from the changes alone.
  for (const std::string& disc : {good, out.Path("images/" + name + "-0001.iso"),
                                  Xorriso(out, good, "xorriso")}) {
    const Result checked = RunWith({"verify", catalogue, disc});
    EXPECT_EQ(checked.code, ExitDone) << disc << "\n" << checked.out;
  }

  const auto remake = [](const std::string& path, const std::function<void()>& make) {
    // On a link this removes the link itself and not what it points to, so "sub" survives when "to
    // sub" is replaced.
    std::filesystem::remove_all(path);
    make();
  };
  // Each change works on the path of a fresh copy, and the line is what verify must print for it.
  const struct {
    std::string name;
    std::function<void(const std::string& disc)> change;
    std::string line;
  } cases[] = {
      {"retargeted",
       [&](const std::string& disc) {
         // The new target is relative to the link's own folder, so it exists on the disc. Only the
         // target's text differs, not whether it can be reached.
         remake(disc + "/a/to one", [&] { std::filesystem::create_symlink("sub/two.txt", disc + "/a/to one"); });
       },
       "link target differs: a/to one (one.txt expected, sub/two.txt found)"},
      {"link made an empty file",
       [&](const std::string& disc) {
         // An empty file has size 0, the same as the catalogue records for a link, so size alone
         // would not show this change.
         remake(disc + "/a/to one", [&] { std::ofstream(disc + "/a/to one").flush(); });
       },
       "kind differs: a/to one (a link in the catalogue, a file on the disc)"},
      {"link made a folder",
       [&](const std::string& disc) {
         remake(disc + "/a/to sub", [&] { std::filesystem::create_directory(disc + "/a/to sub"); });
       },
       "kind differs: a/to sub (a link in the catalogue, a folder on the disc)"},
      {"file made a link",
       [&](const std::string& disc) {
         remake(disc + "/a/one.txt", [&] { std::filesystem::create_symlink("sub/two.txt", disc + "/a/one.txt"); });
       },
       "kind differs: a/one.txt (a file in the catalogue, a link on the disc)"},
      {"folder made a link",
       [&](const std::string& disc) {
         // Points to a folder that exists outside the disc. The check must report the link and not
         // go through it as though it were the folder.
         remake(disc + "/a/sub", [&] { std::filesystem::create_symlink("/tmp", disc + "/a/sub"); });
       },
       "kind differs: a/sub (a folder in the catalogue, a link on the disc)"},
  };
  for (const auto& c : cases) {
    // A copy for each case keeps the changes apart, and the last part of the path stays 0001 for
    // verify to read the number from.
    const std::string disc = copyDisc("changed " + c.name + "/0001");
    c.change(disc);
    // The same damaged disc is checked as a folder and as an image made from it; the message must
    // be the same for both.
    for (const std::string& checked : {disc, Xorriso(out, disc, c.name)}) {
      const Result result = RunWith({"verify", catalogue, checked});
      EXPECT_EQ(result.code, ExitFailed) << checked;
      // The newline at the end requires that nothing follows the expected text on its line.
      EXPECT_NE(result.out.find(c.line + "\n"), std::string::npos) << checked << "\n" << result.out;
    }
  }
}

}  // namespace
}  // namespace discsplit
