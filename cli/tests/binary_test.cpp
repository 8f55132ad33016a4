// Runs the real program: exit codes, what goes to stdout and stderr, and the warning for parts
// of a folder that cannot be read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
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

// Runs the program with `args`; with `withoutReadOverride` it runs without root's power to read
// folders it has no permission for, as an ordinary user would.
Outcome RunProgram(const std::vector<std::string>& args, bool withoutReadOverride = false) {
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
  if (child < 0 || ::waitpid(child, &status, 0) != child) return outcome;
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
    EXPECT_EQ(!outcome.out.empty(), c.writesOut) << label;
    if (c.err != "*") {
      EXPECT_EQ(outcome.err, c.err) << label;
    } else if (c.exitCode == ExitBadUsage) {
      EXPECT_EQ(outcome.err.rfind("discsplit-cli: ", 0), 0u) << label;
      EXPECT_EQ(SplitLines(outcome.err).size(), 1u) << label << outcome.err;
    } else {
      EXPECT_EQ(outcome.err.rfind("discsplit-cli: ", 0), 0u) << label;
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
  EXPECT_EQ(warning[0].rfind("discsplit-cli: warning: 8 parts of", 0), 0u) << warning[0];
  EXPECT_EQ(warning.back(), "  ... and " + std::to_string(Closed - Named) + " more");
  for (size_t i = 1; i + 1 < warning.size(); ++i) {
    EXPECT_EQ(warning[i].rfind("  " + media.Path("shut"), 0), 0u) << warning[i];
  }
}

}  // namespace
}  // namespace discsplit
