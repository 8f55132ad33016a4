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
#include "output_lines.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using testing::ReadAll;
using testing::SplitLines;
using testing::TempTree;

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
  TempTree capture;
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
  TempTree media;
  media.Write("a.iso", "x");
  TempTree splitBefore;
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
  TempTree media;
  media.Write("one", "1");
  media.Folder("sub");
  media.Write("sub/deeper", std::string(70000, 'x'));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", media.Root()}, {"plan", media.Root(), "--tsv"}}) {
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
  TempTree media;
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

// What stands at a path: kind, identity, and where a link leads.
std::string Identity(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  std::string identity = std::to_string(st.st_mode) + ":" + std::to_string(st.st_ino);
  char target[4096] = {};
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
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
    const Outcome outcome = RunProgram({"plan", media.Root(), "--script", target});
    EXPECT_EQ(outcome.exitCode, ExitFailed) << c.name;
    EXPECT_EQ(outcome.out, "") << c.name;
    EXPECT_EQ(outcome.err, "Cannot create file \"" + target + "\". " + c.reason + "\n");
    EXPECT_EQ(Identity(target), before) << c.name;
  }
}

TEST(CliProgramTest, AScriptSavedThroughALinkLandsInItsFileAndTheLinkStays) {
  TempTree media;
  media.Write("a.iso", "x");
  TempTree targets;
  targets.Write("kept/plan.sh", "old");
  targets.Link("latest.sh", "kept/plan.sh");
  const Outcome outcome = RunProgram({"plan", media.Root(), "--script", targets.Path("latest.sh")});
  EXPECT_EQ(outcome.exitCode, ExitDone) << outcome.err;
  struct stat st {};
  ASSERT_EQ(::lstat(targets.Path("latest.sh").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadAll(targets.Path("kept/plan.sh")).rfind("#!/bin/sh\n", 0), 0u);
}

}  // namespace
}  // namespace discsplit
