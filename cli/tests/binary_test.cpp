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
#include "scratch_tree.h"

namespace discsplit {
namespace {

using testing::ReadAll;
using testing::ScratchTree;
using testing::SplitLines;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The child's exit code when it could not give up the right to read every folder.
constexpr int CannotRestrict = 125;

// The exit code of a run that had not ended within its time and was killed.
constexpr int DidNotEnd = -2;

// Runs the program with `args`; with `withoutReadOverride` it runs without root's power to read
// folders it has no permission for, as an ordinary user would. A run longer than `limit` (when
// not zero) is killed and answers DidNotEnd.
Outcome RunProgram(const std::vector<std::string>& args, bool withoutReadOverride = false,
                   std::chrono::seconds limit = std::chrono::seconds(0)) {
  ScratchTree capture;
  const std::string outPath = capture.Path("out");
  const std::string errPath = capture.Path("err");
  const pid_t child = ::fork();
  if (child == 0) {
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(126);
    if (withoutReadOverride && ::geteuid() == 0) {
      // Dropped from the bounding set, the two capabilities are gone after exec.
      if (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
          ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
        ::_exit(CannotRestrict);
      }
    }
    std::vector<char*> argv;
    std::string program = DISCSPLIT_CLI_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  int status = 0;
  if (child < 0) return outcome;
  if (limit.count() > 0) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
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
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadAll(outPath);
  outcome.err = ReadAll(errPath);
  return outcome;
}

TEST(CliProgramTest, ExitCodesAndStreams) {
  ScratchTree media;
  media.File("a.iso", "x");
  ScratchTree splitBefore;
  splitBefore.Folder("0001");
  const std::string missing = media.Path("missing");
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
      {{"list", missing}, ExitFailed, false, "Folder \"" + missing + "\" does not exist\n"},
      {{"plan", media.Path("a.iso")},
       ExitFailed,
       false,
       "\"" + media.Path("a.iso") + "\" is not a folder\n"},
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
    EXPECT_EQ(!outcome.out.empty(), c.writesOut) << label;
    if (c.err != "*") {
      EXPECT_EQ(outcome.err, c.err) << label;
    } else if (c.exitCode == ExitBadUsage) {
      EXPECT_EQ(outcome.err.rfind("discsplit-cli: ", 0), 0u) << label;
      EXPECT_NE(outcome.err.find(CliUsage()), std::string::npos) << label;
    } else {
      EXPECT_NE(outcome.err.find("0001"), std::string::npos) << label << outcome.err;
      EXPECT_EQ(outcome.err.back(), '\n') << label;
    }
  }
}

TEST(CliProgramTest, OutputMatchesTheLibrarys) {
  ScratchTree media;
  media.File("one", "1");
  media.Folder("sub");
  media.File("sub/deeper", std::string(70000, 'x'));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", media.Root()}, {"plan", media.Root(), "--tsv"}}) {
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunCli(args, out, err), ExitDone);
    EXPECT_EQ(RunProgram(args).out, out.str()) << args[0];
  }
}

TEST(CliProgramTest, UnreadablePartsAreAWarningNotAFailure) {
  ScratchTree media;
  ASSERT_EQ(::chmod(media.Root().c_str(), 0755), 0);
  media.File("readable", std::string(5000, 'r'));
  media.Folder("shut/inner");
  media.File("shut/inner/hidden-size", std::string(9000, 'h'));
  ASSERT_EQ(::chmod(media.Path("shut").c_str(), 0), 0);

  const Outcome outcome = RunProgram({"list", media.Root(), "--tsv"}, true);
  if (outcome.exitCode == CannotRestrict) GTEST_SKIP() << "cannot run without read override here";
  EXPECT_EQ(outcome.exitCode, ExitDone) << outcome.err;
  const std::vector<std::string> rows = SplitLines(outcome.out);
  EXPECT_EQ(rows.size(), 2u);  // still listed, the closed folder measured 0
  const std::vector<std::string> warning = SplitLines(outcome.err);
  ASSERT_EQ(warning.size(), 2u) << outcome.err;
  EXPECT_EQ(warning[0].rfind("warning: 1 part of \"" + media.Root() + "\" could not be read", 0),
            0u)
      << warning[0];
  EXPECT_EQ(warning[1], "  " + media.Path("shut") + ": " + std::strerror(EACCES));

  // The folder itself closed: nothing to plan, so a failure rather than an empty listing.
  const Outcome closed = RunProgram({"plan", media.Path("shut")}, true);
  EXPECT_EQ(closed.exitCode, ExitFailed);
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(closed.err,
            "Cannot read folder \"" + media.Path("shut") + "\": " + std::strerror(EACCES) + "\n");
}

TEST(CliProgramTest, ManyUnreadablePartsAreCountedAndTheFirstNamed) {
  ScratchTree media;
  ASSERT_EQ(::chmod(media.Root().c_str(), 0755), 0);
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
  EXPECT_EQ(warning[0].rfind("warning: 8 parts of", 0), 0u) << warning[0];
  EXPECT_EQ(warning.back(), "  ... and " + std::to_string(Closed - Named) + " more");
  for (size_t i = 1; i + 1 < warning.size(); ++i) {
    EXPECT_EQ(warning[i].rfind("  " + media.Path("shut"), 0), 0u) << warning[i];
  }
}

// Rows of a --tsv listing by name: kind and KB.
std::map<std::string, std::pair<std::string, std::string>> TsvRows(const std::string& out) {
  std::map<std::string, std::pair<std::string, std::string>> rows;
  for (const std::string& line : SplitLines(out)) {
    const std::vector<std::string> fields = testing::SplitTabs(line);
    if (fields.size() >= 3) rows[fields[1]] = {fields[0], fields[2]};
  }
  return rows;
}

TEST(CliProgramTest, ALinkIsAFileOfNoSizeUnlessLinksAreFollowed) {
  ScratchTree media;
  media.Folder("real");
  media.File("real/clip", std::string(5000, 'x'));
  media.File("notes", std::string(3000, 'x'));
  ASSERT_EQ(::symlink("real", media.Path("to-folder").c_str()), 0);
  ASSERT_EQ(::symlink("notes", media.Path("to-file").c_str()), 0);
  ASSERT_EQ(::symlink("real/..", media.Path("real/up").c_str()), 0);
  struct Case {
    std::vector<std::string> options;
    std::map<std::string, std::pair<std::string, std::string>> rows;
  };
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
      EXPECT_EQ(TsvRows(outcome.out), c.rows);
    }
  }
}

TEST(CliProgramTest, LinksThatDoubleAtEveryLevelAreFollowedInTimeAndCounted) {
  // f0 to f30, each with two links to the next, the last with a file of 5 bytes: followed,
  // 2^30 roads lead to that file.
  constexpr int Levels = 30;
  ScratchTree media;
  for (int i = 0; i < Levels; ++i) {
    media.Folder("f" + std::to_string(i));
    for (const char* name : {"/x", "/y"}) {
      const std::string next = "../f" + std::to_string(i + 1);
      ASSERT_EQ(::symlink(next.c_str(), media.Path("f" + std::to_string(i) + name).c_str()), 0);
    }
  }
  media.Folder("f" + std::to_string(Levels));
  media.File("f" + std::to_string(Levels) + "/five", "12345");
  const Outcome followed =
      RunProgram({"list", media.Root(), "--tsv", "--follow-links"}, false, std::chrono::seconds(120));
  ASSERT_NE(followed.exitCode, DidNotEnd) << "the walk did not end";
  EXPECT_EQ(followed.exitCode, 0) << followed.err;
  const auto rows = TsvRows(followed.out);
  EXPECT_EQ(rows.at("f0").second, std::to_string(int64_t{2} << Levels));
  EXPECT_EQ(rows.at("f29").second, "4");

  const Outcome asLinks = RunProgram({"list", media.Root(), "--tsv"}, false, std::chrono::seconds(120));
  EXPECT_EQ(asLinks.exitCode, 0) << asLinks.err;
  EXPECT_EQ(TsvRows(asLinks.out).at("f0").second, "0");
}

TEST(CliProgramTest, ListingTheProcessFileSystemEnds) {
  struct stat st {};
  if (::stat("/proc/self", &st) != 0) GTEST_SKIP() << "no /proc here";
  for (const char* folder : {"/proc/self", "/proc/self/task"}) {
    SCOPED_TRACE(folder);
    const Outcome outcome = RunProgram({"list", folder, "--tsv"}, false, std::chrono::seconds(120));
    ASSERT_NE(outcome.exitCode, DidNotEnd) << "the listing did not end";
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // Through its links /proc/self reaches the whole system; as links they take nothing.
    if (std::string(folder) == "/proc/self") {
      EXPECT_EQ(TsvRows(outcome.out).at("root"), std::make_pair(std::string("文件"), std::string("0")));
    }
  }
}

}  // namespace
}  // namespace discsplit
