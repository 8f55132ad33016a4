// Runs the real program: exit codes, what goes to stdout and stderr, and the warning for parts
// of a folder that cannot be read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "discsplit/cli/cli.h"
#include "output_lines.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using testing::ReadAll;
using testing::SplitLines;
using testing::TempTree;

// Runs the built program in a forked child and compares its exit code and both output streams with
// expected texts. Tests first lay out folders in a TempTree, then call RunProgram, which applies
// dropped capabilities and changed variables in the child between fork and exec, so the test
// process keeps its own. The streams go to files that are read back once the child has been waited
// for, and an Outcome carries their text. TsvRows and Identity turn a listing or a path into
// values that compare with ==. Without an explicit time limit, a run that hangs blocks its test.
struct Outcome {
  // Stays -1 when fork or waitpid fails. No real run gives this value: exits are 0 to 255 and
  // deaths by signal are reported as 128 plus the signal number.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The child's exit code when it could not give up the right to read every folder.
constexpr int CannotRestrict = 125;

// The exit code of a run that had not ended within its time and was killed.
constexpr int DidNotEnd = -2;

// Variables set for the program (an empty value removes the variable).
using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs the program with `args`; with `withoutReadOverride` it runs without root's power to read
// folders it has no permission for, as an ordinary user would. A run longer than `limit` (when
// not zero) is killed and answers DidNotEnd.
Outcome RunProgram(const std::vector<std::string>& args, bool withoutReadOverride,
                   std::chrono::seconds limit, const Environment& environment = {}) {
  // Files rather than pipes: the parent does nothing but wait, so a child with much to say could
  // fill a pipe and block for good.
  TempTree capture;
  const std::string outPath = capture.Path("out");
  const std::string errPath = capture.Path("err");
  const pid_t child = ::fork();
  // The child leaves through exec or _exit. A return or a plain exit would run destructors and
  // exit handlers on its copy of the test process, the capture folder among them.
  if (child == 0) {
    // 126 marks a setup step that failed and 127 a failed exec, as shells do, so neither looks
    // like an answer of the program.
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(126);
    // Done in the child because a drop from the bounding set cannot be undone. It needs a right of
    // its own, which root in a container may lack; the caller then sees CannotRestrict and skips
    // its test.
    if (withoutReadOverride && ::geteuid() == 0) {
      // Dropped from the bounding set, the two capabilities are gone after exec.
      if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
          ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
        ::_exit(CannotRestrict);
      }
    }
    // Applied in order, so a later pair for the same name wins. The language cases rely on this:
    // they first remove LANG, then set it.
    for (const auto& [name, value] : environment) {
      if (value.empty() ? ::unsetenv(name.c_str()) != 0
                        : ::setenv(name.c_str(), value.c_str(), 1) != 0) {
        ::_exit(126);
      }
    }
    // execv wants pointers to writable characters, so program and copies own the text and must
    // outlive the call. The pointers are taken after copies has its final size; growing it later
    // would leave them dangling.
    std::vector<char*> argv;
    std::string program = DISCSPLIT_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // From here on only the parent runs, since the child has been replaced or has exited.
  Outcome outcome;
  int status = 0;
  if (child < 0) return outcome;
  if (limit.count() > 0) {
    // The steady clock keeps the limit right when the system time is changed during a run.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pid_t ended = 0;
    // With WNOHANG, waitpid gives 0 while the child runs, its pid once it has ended and -1 on
    // error. It is asked before the clock, so a child that ended during the last sleep still
    // counts as ended, even past the deadline.
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The second waitpid reaps the killed child, which would otherwise stay as a zombie. Its
    // status is dropped, so the caller gets -2 and not 137, and both texts stay empty.
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      outcome.exitCode = DidNotEnd;
      return outcome;
    }
    if (ended != child) return outcome;
  } else if (::waitpid(child, &status, 0) != child) {
    return outcome;
  }
  // A child killed by SIGKILL (9) gives 137, the way a shell reports it.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Read after the wait, when the child can write no more; earlier the text might be cut short.
  outcome.out = ReadAll(outPath);
  outcome.err = ReadAll(errPath);
  return outcome;
}

// A third argument of variables picks this overload, one of seconds the other. Zero seconds means
// a blocking wait with no limit.
Outcome RunProgram(const std::vector<std::string>& args, bool withoutReadOverride = false,
                   const Environment& environment = {}) {
  return RunProgram(args, withoutReadOverride, std::chrono::seconds(0), environment);
}

TEST(CliProgramTest, ExitCodesAndStreams) {
  TempTree media;
  media.Write("a.iso", "x");
  // A folder named like one of the numbered disc folders is enough for plan to refuse; the message
  // has to name it.
  TempTree splitBefore;
  splitBefore.Folder("0001");
  const std::string missing = media.Path("missing");
  // No language is passed to these runs, so the English texts expected here depend on what the
  // environment of the test process asks for.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    bool writesOut;
    std::string err;  // exact; "*" for any text starting with "discsplit-cli: "
  } cases[] = {
      {{"--help"}, ExitDone, true, ""},
      {{"list", media.Root()}, ExitDone, true, ""},
      {{"list", media.Root(), "--tsv"}, ExitDone, true, ""},
      {{"plan", media.Root()}, ExitDone, true, ""},
      {{"plan", "--tsv", media.Root()}, ExitDone, true, ""},
      {{"list", missing},
       ExitFailed,
       false,
       "discsplit-cli: Folder \"" + missing + "\" does not exist\n"},
      {{"plan", media.Path("a.iso")},
       ExitFailed,
       false,
       "discsplit-cli: \"" + media.Path("a.iso") + "\" is not a folder\n"},
      {{"plan", splitBefore.Root()}, ExitFailed, false, "*"},
      {{}, ExitBadUsage, false, "*"},
      {{"list"}, ExitBadUsage, false, "*"},
      {{"list", media.Root(), "--script", "x"}, ExitBadUsage, false, "*"},
      {{"split", media.Root()}, ExitBadUsage, false, "*"},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const std::string& arg : c.args) label += arg + " ";
    const Outcome outcome = RunProgram(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << label;
    // Compared both ways: a failed run must leave stdout empty, and a successful one must not.
    EXPECT_EQ(!outcome.out.empty(), c.writesOut) << label;
    if (c.err != "*") {
      EXPECT_EQ(outcome.err, c.err) << label;
    } else if (c.exitCode == ExitBadUsage) {
      // rfind with position 0 can match only at the start, so this is a test for a prefix that
      // does not search the rest.
      EXPECT_EQ(outcome.err.rfind("discsplit-cli: ", 0), 0u) << label;
      // A usage error is held to one line, while the refusal of a folder split before may take
      // several.
      EXPECT_EQ(SplitLines(outcome.err).size(), 1u) << label << outcome.err;
    } else {
      EXPECT_EQ(outcome.err.rfind("discsplit-cli: ", 0), 0u) << label;
      EXPECT_NE(outcome.err.find("0001"), std::string::npos) << label << outcome.err;
      EXPECT_EQ(outcome.err.back(), '\n') << label;
    }
  }
}

TEST(CliProgramTest, OutputMatchesTheLibrarys) {
  TempTree media;
  media.Write("one", "1");
  media.Folder("sub");
  media.Write("sub/deeper", std::string(70000, 'x'));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", media.Root()}, {"plan", media.Root(), "--tsv"}}) {
    // The same arguments go through RunCli inside the test process, so any text the executable
    // adds or loses on stdout shows as a difference.
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunCli(args, out, err), ExitDone);
    EXPECT_EQ(RunProgram(args).out, out.str()) << args[0];
  }
}

TEST(CliProgramTest, UnreadablePartsAreAWarningNotAFailure) {
  TempTree media;
  ASSERT_EQ(::chmod(media.Root().c_str(), 0755), 0);
  media.Write("readable", std::string(5000, 'r'));
  media.Folder("shut/inner");
  media.Write("shut/inner/hidden-size", std::string(9000, 'h'));
  // Closed after its contents are written; the other way round an ordinary user could not create
  // them.
  ASSERT_EQ(::chmod(media.Path("shut").c_str(), 0), 0);

  const Outcome outcome = RunProgram({"list", media.Root(), "--tsv"}, true);
  if (outcome.exitCode == CannotRestrict) GTEST_SKIP() << "cannot run without read override here";
  EXPECT_EQ(outcome.exitCode, ExitDone) << outcome.err;
  const std::vector<std::string> rows = SplitLines(outcome.out);
  EXPECT_EQ(rows.size(), 2u);  // still listed, the closed folder measured 0
  const std::vector<std::string> warning = SplitLines(outcome.err);
  // One line with the count and one for the closed folder. What lies inside it is not counted,
  // since it cannot be seen.
  ASSERT_EQ(warning.size(), 2u) << outcome.err;
  EXPECT_EQ(warning[0].rfind("discsplit-cli: warning: 1 part of \"" + media.Root() + "\" could not be read", 0),
            0u)
      << warning[0];
  EXPECT_EQ(warning[1], "  " + media.Path("shut") + ": " + std::strerror(EACCES));

  // The folder itself closed: nothing to plan, so a failure rather than an empty listing.
  const Outcome closed = RunProgram({"plan", media.Path("shut")}, true);
  EXPECT_EQ(closed.exitCode, ExitFailed);
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(closed.err,
            "discsplit-cli: Cannot read folder \"" + media.Path("shut") + "\": " + std::strerror(EACCES) + "\n");
}

TEST(CliProgramTest, ManyUnreadablePartsAreCountedAndTheFirstNamed) {
  TempTree media;
  ASSERT_EQ(::chmod(media.Root().c_str(), 0755), 0);
  // More than the five that are named, so the shortened form is reached: 8 closed folders give a
  // heading, 5 names and "... and 3 more", 7 lines in all.
  constexpr int Closed = 8;
  for (int i = 0; i < Closed; ++i) {
    const std::string name = "shut" + std::to_string(i);
    media.Folder(name + "/inner");
    ASSERT_EQ(::chmod(media.Path(name).c_str(), 0), 0);
  }
  const Outcome outcome = RunProgram({"plan", media.Root()}, true);
  if (outcome.exitCode == CannotRestrict) GTEST_SKIP() << "cannot run without read override here";
  EXPECT_EQ(outcome.exitCode, ExitDone);
  const std::vector<std::string> warning = SplitLines(outcome.err);
  constexpr size_t Named = 5;
  ASSERT_EQ(warning.size(), 1 + Named + 1) << outcome.err;
  EXPECT_EQ(warning[0].rfind("discsplit-cli: warning: 8 parts of", 0), 0u) << warning[0];
  EXPECT_EQ(warning.back(), "  ... and " + std::to_string(Closed - Named) + " more");
  // Leaves out the heading and the last line. Only the common start of the names is compared, so
  // any five of the folders will do.
  for (size_t i = 1; i + 1 < warning.size(); ++i) {
    EXPECT_EQ(warning[i].rfind("  " + media.Path("shut"), 0), 0u) << warning[i];
  }
}

// Rows of a --tsv listing by name: kind and KB.
std::map<std::string, std::pair<std::string, std::string>> TsvRows(const std::string& out) {
  std::map<std::string, std::pair<std::string, std::string>> rows;
  for (const std::string& line : SplitLines(out)) {
    const std::vector<std::string> fields = testing::SplitTabs(line);
    // Fields after the third are dropped, so a plan row that ends in a disc number compares equal
    // to the list row of the same entry. Shorter lines are skipped, and of two rows with one name
    // the later stays.
    if (fields.size() >= 3) rows[fields[1]] = {fields[0], fields[2]};
  }
  return rows;
}

TEST(CliProgramTest, ALinkIsAFileOfNoSizeUnlessLinksAreFollowed) {
  TempTree media;
  media.Folder("real");
  media.Write("real/clip", std::string(5000, 'x'));
  media.Write("notes", std::string(3000, 'x'));
  ASSERT_EQ(::symlink("real", media.Path("to-folder").c_str()), 0);
  ASSERT_EQ(::symlink("notes", media.Path("to-file").c_str()), 0);
  ASSERT_EQ(::symlink("real/..", media.Path("real/up").c_str()), 0);
  struct Case {
    std::vector<std::string> options;
    std::map<std::string, std::pair<std::string, std::string>> rows;
  };
  // Sizes are counted in sectors of 2048 bytes, rounded up: 5000 bytes take 3 sectors or 6 KB,
  // 3000 bytes take 2 or 4 KB. A followed link counts what it leads to once more, under its own
  // name.
  const Case cases[] = {
      {{}, {{"real", {"目录", "6"}}, {"notes", {"文件", "4"}}, {"to-folder", {"文件", "0"}},
            {"to-file", {"文件", "0"}}}},
      {{"--follow-links"},
       {{"real", {"目录", "6"}}, {"notes", {"文件", "4"}}, {"to-folder", {"目录", "6"}},
        {"to-file", {"文件", "4"}}}},
  };
  for (const Case& c : cases) {
    for (const char* command : {"list", "plan"}) {
      std::vector<std::string> args = {command, media.Root(), "--tsv"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      SCOPED_TRACE(command + (c.options.empty() ? std::string() : " " + c.options.front()));
      const Outcome outcome = RunProgram(args);
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
      // Whole maps are compared, so an extra row fails as surely as a wrong or absent one.
      EXPECT_EQ(TsvRows(outcome.out), c.rows);
    }
  }
}

TEST(CliProgramTest, LinksThatDoubleAtEveryLevelAreFollowedInTimeAndCounted) {
  // f0 to f30, each with two links to the next, the last with a file of 5 bytes: followed,
  // 2^30 roads lead to that file.
  constexpr int Levels = 30;
  TempTree media;
  for (int i = 0; i < Levels; ++i) {
    media.Folder("f" + std::to_string(i));
    for (const char* name : {"/x", "/y"}) {
      // A link's target is read from the folder the link lies in, hence the "../". It may be made
      // before the next folder exists.
      const std::string next = "../f" + std::to_string(i + 1);
      ASSERT_EQ(::symlink(next.c_str(), media.Path("f" + std::to_string(i) + name).c_str()), 0);
    }
  }
  media.Folder("f" + std::to_string(Levels));
  media.Write("f" + std::to_string(Levels) + "/five", "12345");
  // Walking a billion roads one by one would not end within the limit, so a run that ends in time
  // must have reused what it knew of a folder.
  const Outcome followed =
      RunProgram({"list", media.Root(), "--tsv", "--follow-links"}, false, std::chrono::seconds(120));
  ASSERT_NE(followed.exitCode, DidNotEnd) << "the walk did not end";
  EXPECT_EQ(followed.exitCode, 0) << followed.err;
  const auto rows = TsvRows(followed.out);
  // The 5 bytes take 2 KB and each level doubles them: f29 holds 2 × 2 = 4 KB, f0 holds 2 × 2^30 =
  // 2147483648 KB. That is one more than a 32-bit int can hold, hence int64_t.
  EXPECT_EQ(rows.at("f0").second, std::to_string(int64_t{2} << Levels));
  EXPECT_EQ(rows.at("f29").second, "4");

  // The same tree without following: the links in f0 take nothing, so its size is 0.
  const Outcome asLinks = RunProgram({"list", media.Root(), "--tsv"}, false, std::chrono::seconds(120));
  EXPECT_EQ(asLinks.exitCode, 0) << asLinks.err;
  EXPECT_EQ(TsvRows(asLinks.out).at("f0").second, "0");
}

TEST(CliProgramTest, ListingTheProcessFileSystemEnds) {
  struct stat st {};
  if (::stat("/proc/self", &st) != 0) GTEST_SKIP() << "no /proc here";
  for (const char* folder : {"/proc/self", "/proc/self/task"}) {
    SCOPED_TRACE(folder);
    // The child resolves /proc/self itself, so it lists its own process. The limit turns a walk
    // without end into a failure instead of a test that hangs.
    const Outcome outcome = RunProgram({"list", folder, "--tsv"}, false, std::chrono::seconds(120));
    ASSERT_NE(outcome.exitCode, DidNotEnd) << "the listing did not end";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // Through its links /proc/self reaches the whole system; as links they take nothing.
    if (std::string(folder) == "/proc/self") {
      // "root" is a link to the root folder of the process; listed as a file of 0 KB, it was not
      // entered.
      EXPECT_EQ(TsvRows(outcome.out).at("root"), std::make_pair(std::string("文件"), std::string("0")));
    }
  }
}

// ---- language ----------------------------------------------------------------------------------

TEST(CliLanguageTest, ChineseUnlessTheEnvironmentAsksForEnglish) {
  // Removes the variables that the cases set, so the settings of whoever runs the tests cannot
  // decide a case.
  const Environment none = {{"DISCSPLIT_LANG", ""}, {"LANGUAGE", ""}, {"LC_ALL", ""},
                            {"LC_MESSAGES", ""}, {"LANG", ""}};
  const auto with = [&](const Environment& more) {
    Environment all = none;
    // Added behind the removals, because RunProgram applies the pairs in order; in front, they
    // would be removed again.
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // DISCSPLIT_LANG outranks the locale in both directions. LANGUAGE is a list: "fr:en" passes over
  // French and ends at English, while zh_CN there beats an English LANG. Locales such as C, POSIX
  // or German choose neither language and get Chinese.
  const struct {
    Environment environment;
    bool english;
  } cases[] = {
      {none, false},
      {with({{"LANG", "C"}}), false},
      {with({{"LC_ALL", "POSIX"}}), false},
      {with({{"LANG", "C.UTF-8"}}), false},
      {with({{"LANG", "de_DE.UTF-8"}}), false},
      {with({{"LANG", "zh_CN.UTF-8"}}), false},
      {with({{"LANG", "en_US.UTF-8"}}), true},
      {with({{"LC_MESSAGES", "en_GB.UTF-8"}}), true},
      {with({{"LANGUAGE", "en_US:en"}, {"LANG", "C.UTF-8"}}), true},
      {with({{"LANGUAGE", "fr:en"}}), true},
      {with({{"LANGUAGE", "en"}, {"LC_ALL", "zh_TW.UTF-8"}}), false},  // a zh locale is Chinese
      {with({{"LANGUAGE", "zh_CN"}, {"LANG", "en_US.UTF-8"}}), false},
      {with({{"LC_ALL", "C"}, {"LC_MESSAGES", "en_US.UTF-8"}}), false},  // LC_ALL wins
      {with({{"DISCSPLIT_LANG", "en"}, {"LANG", "zh_CN.UTF-8"}}), true},
      {with({{"DISCSPLIT_LANG", "zh"}, {"LANG", "en_US.UTF-8"}}), false},
  };
  TempTree media;
  const std::string missing = media.Path("missing");
  for (const auto& c : cases) {
    std::string label;
    for (const auto& [name, value] : c.environment) {
      if (!value.empty()) label += name + "=" + value + " ";
    }
    // A folder that does not exist gives one short message that differs between the languages, so
    // a single run tells which was chosen.
    const Outcome outcome = RunProgram({"list", missing}, false, c.environment);
    EXPECT_EQ(outcome.exitCode, ExitFailed) << label;
    EXPECT_EQ(outcome.err, c.english ? "discsplit-cli: Folder \"" + missing + "\" does not exist\n"
                                     : "discsplit-cli: 目录 \"" + missing + "\" 不存在\n")
        << label;
  }
}

// Every text shown in English comes from the catalogue: with names in ASCII, an English run
// prints no Chinese, whichever path it takes.
TEST(CliLanguageTest, EnglishRunsShowNoChineseAndTsvIsTheSameInBoth) {
  TempTree media;
  media.Write("small", "x");
  media.Folder("photos");
  // Larger than a disc, so the plan also prints its text about entries that fit on none.
  media.SparseFile("huge.iso", 9400000000);
  const std::string script = media.Path("plan.sh");
  const std::vector<std::vector<std::string>> runs = {
      {"--help"},
      {"list", "--help"},
      {"plan", "-h"},
      {"list", media.Root()},
      {"plan", media.Root(), "--script", script},
      {"plan", media.Path("small")},
      {"plan", media.Path("missing")},
      {},
      {"bogus"},
      {"list"},
      {"list", "a", "b"},
      {"list", "--bogus", "a"},
      {"list", "--tsv=1", "a"},
      {"plan", "a", "--script"},
      {"plan", "a", "--script", "x", "--script", "y"},
      {"--version", "x"},
      {"catalog", "--help"},
      {"catalog", "a"},
      {"find", "--help"},
      {"find", "a"},
      {"verify", "--help"},
      {"verify", "a", "b", "--disc", "x"},
  };
  for (const auto& args : runs) {
    std::string label;
    for (const std::string& arg : args) label += arg + " ";
    // Setting this one variable is enough, since it outranks any locale inherited from the test
    // process.
    const Outcome outcome = RunProgram(args, false, {{"DISCSPLIT_LANG", "en"}});
    // Both streams are checked together, because help goes to stdout and errors to stderr.
    const std::string shown = outcome.out + outcome.err;
    EXPECT_FALSE(shown.empty()) << label;
    // The one character beyond ASCII in English is the dash of the plan's verdict.
    std::string plain = shown;
    // The dash is three bytes long in UTF-8, so three are replaced by one. Other characters beyond
    // ASCII stay and fail the check below.
    for (size_t at; (at = plain.find("—")) != std::string::npos;) plain.replace(at, 3, "-");
    // Without the cast, a signed char would make bytes from 0x80 up negative, thus below 0x80, and
    // Chinese text would pass.
    EXPECT_TRUE(std::all_of(plain.begin(), plain.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << label << "\n"
        << shown;
  }
  const Outcome chinese = RunProgram({"plan", media.Root(), "--tsv"}, false, {{"DISCSPLIT_LANG", "zh"}});
  const Outcome english = RunProgram({"plan", media.Root(), "--tsv"}, false, {{"DISCSPLIT_LANG", "en"}});
  EXPECT_EQ(chinese.exitCode, ExitDone);
  // Rows for other programs must not change with the language, so the kind stays 文件 in the English
  // run too.
  EXPECT_EQ(english.out, chinese.out);
  EXPECT_NE(chinese.out.find("文件\tsmall\t2\t1\n"), std::string::npos) << chinese.out;
}

TEST(CliLanguageTest, ChineseReadableOutputAndUsageError) {
  TempTree media;
  media.Write("small", "x");
  media.SparseFile("huge.iso", 9400000000);
  const Environment chinese = {{"DISCSPLIT_LANG", "zh"}};
  const Outcome plan = RunProgram({"plan", media.Root()}, false, chinese);
  const std::vector<std::string> lines = SplitLines(plan.out);
  // An assertion that ends the test, since the lines up to index 8 are read next.
  ASSERT_EQ(lines.size(), 9u) << plan.out;
  EXPECT_EQ(lines[0], "类型  名称      光盘中占用大小(单位KB)      大小  盘号");
  EXPECT_EQ(lines[4], "盘号  项数  已用 KB  剩余 KB   占用");
  // The one byte of "small" takes a sector, 2 KB. With the 4589841 KB left, that makes 4589843 KB
  // for the disc.
  EXPECT_EQ(lines[5], "   1     1        2  4589841  0.0 %");
  EXPECT_EQ(lines[6], "1 张光盘——已是最少");
  // 9400000000 bytes are 4589843.75 sectors, rounded up to 4589844, or 9179688 KB: about twice
  // what a disc holds.
  EXPECT_EQ(lines[7], "放不进任何一张光盘（留在原处）：1 项，9179688 KB");
  EXPECT_EQ(lines[8], "  huge.iso");
  const Outcome usage = RunProgram({"list"}, false, chinese);
  EXPECT_EQ(usage.exitCode, ExitBadUsage);
  EXPECT_EQ(usage.err, "discsplit-cli: 没有给出目录；用法见 'discsplit-cli --help'\n");
}

// What stands at a path: kind, identity, and where a link leads.
std::string Identity(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself, where stat would describe what it leads to and miss a replaced
  // link.
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  // The mode holds kind and permissions. The inode number gives away a new entry renamed into
  // place, even one of the same kind.
  std::string identity = std::to_string(st.st_mode) + ":" + std::to_string(st.st_ino);
  char target[4096] = {};
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
  // readlink fails on what is not a link, so other kinds get no target. It writes no ending zero,
  // so the length it returns marks the end.
  if (length > 0) identity += ":" + std::string(target, static_cast<size_t>(length));
  return identity;
}

// A rename over what is no file would have put the script in place of a pipe, a socket or a
// link; the program fails instead and leaves them exactly as they were.
TEST(CliProgramTest, AScriptTargetThatIsNoFileIsRefusedAndLeftAsItWas) {
  TempTree media;
  media.Write("a.iso", "x");
  TempTree targets;
  targets.Folder("folder");
  targets.Fifo("fifo");
  targets.Socket("sock");
  // The two links cover different ways to reach no file: one leads to something that exists but is
  // a pipe, the other to nothing.
  targets.Link("to-fifo", targets.Path("fifo"));
  targets.Link("dangling", "nowhere");
  const std::string LeftAsItIs = ", not a file; it was left as it is.";
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"folder", "That is a folder; give the name of a file in it."},
      {"folder/", "That is a folder; give the name of a file in it."},
      {"fifo", "That is a named pipe" + LeftAsItIs},
      {"sock", "That is a socket" + LeftAsItIs},
      {"to-fifo", "That is a link that leads to no file; it was left as it is."},
      {"dangling", "That is a link that leads to no file; it was left as it is."},
  };
  for (const auto& c : cases) {
    const std::string target = targets.Path(c.name);
    const std::string before = Identity(target);
    // Opening a pipe for writing waits for a reader, and this run has no time limit. The program
    // therefore has to learn the kind of its target before it opens it.
    const Outcome outcome = RunProgram({"plan", media.Root(), "--script", target});
    EXPECT_EQ(outcome.exitCode, ExitFailed) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    EXPECT_EQ(outcome.err, "discsplit-cli: Cannot create file \"" + target + "\". " + c.reason + "\n");
    // The error text alone would not show that a target was removed and made again; a changed
    // inode or link target would.
    EXPECT_EQ(Identity(target), before) << c.name;
  }
}

TEST(CliProgramTest, AScriptSavedThroughALinkLandsInItsFileAndTheLinkStays) {
  TempTree media;
  media.Write("a.iso", "x");
  TempTree targets;
  // The old text lets the last check tell a replaced file from one left alone.
  targets.Write("kept/plan.sh", "old");
  targets.Link("latest.sh", "kept/plan.sh");
  const Outcome outcome = RunProgram({"plan", media.Root(), "--script", targets.Path("latest.sh")});
  EXPECT_EQ(outcome.exitCode, ExitDone) << outcome.err;
  struct stat st {};
  // stat would follow the link and report a regular file whether or not the link had survived.
  ASSERT_EQ(::lstat(targets.Path("latest.sh").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Read by its own path and not through the link, so it proves that the script reached the file
  // behind it.
  EXPECT_EQ(ReadAll(targets.Path("kept/plan.sh")).rfind("#!/bin/sh\n", 0), 0u);
}

}  // namespace
}  // namespace discsplit
