// The burn command run as a user would, onto libburn's pseudo drives: a plan of three discs
// burned disc by disc and read back by xorriso and by verify, a range waiting for each next
// disc, the questions on a terminal, what is refused and when, and the signals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "discsplit/cli/cli.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::TempTree;
using Clock = std::chrono::steady_clock;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A run of the program in English. With `terminal` its standard input is a terminal, whose
// other end `whileRunning` gets to type on; without, it reads from /dev/null.
class ProgramRun {
 public:
  ProgramRun(const std::vector<std::string>& args, bool terminal) {
    outPath_ = capture_.Path("out");
    errPath_ = capture_.Path("err");
    std::string slave;
    if (terminal) {
      master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
      if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
      slave = ::ptsname(master_);
    }
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      const int in = terminal ? ::open(slave.c_str(), O_RDWR) : ::open("/dev/null", O_RDONLY);
      const int outFd = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || outFd < 0 || errFd < 0 || ::dup2(in, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0)
        ::_exit(126);
      ::setenv("DISCSPLIT_LANG", "en", 1);
      std::vector<std::string> copies(args);
      std::string program = DISCSPLIT_CLI_PATH;
      std::vector<char*> argv{program.data()};
      for (std::string& arg : copies) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~ProgramRun() {
    if (child_ > 0 && !ended_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  [[nodiscard]] pid_t Child() const { return child_; }
  [[nodiscard]] std::string Err() const { return ReadAll(errPath_); }
  [[nodiscard]] std::string Out() const { return ReadAll(outPath_); }
  void Type(const std::string& text) const {
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Waits until `text` is in what it wrote to `stream` (its output or its errors), at most a
  // minute.
  [[nodiscard]] bool WaitFor(const std::string& text, bool errors) const {
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < deadline) {
      if ((errors ? Err() : Out()).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  Outcome End() {
    Outcome outcome;
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    pid_t ended = 0;
    while ((ended = ::waitpid(child_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended != child_) {
      ADD_FAILURE() << "the program did not end";
      return outcome;
    }
    ended_ = true;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = Out();
    outcome.err = Err();
    return outcome;
  }

 private:
  TempTree capture_;
  std::string outPath_;
  std::string errPath_;
  int master_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
};

Outcome RunProgram(const std::vector<std::string>& args) {
  ProgramRun run(args, false);
  return run.End();
}

struct CommandResult {
  int status = -1;
  std::string out;
};

CommandResult Shell(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

bool HaveXorriso() { return std::system("command -v xorriso >/dev/null 2>&1") == 0; }

// Three folders of 3 MiB of random bytes, one a 5 MB disc: the plan's discs 1 to 3 (by size,
// largest first: Cameras, Books, Apps).
void MakeThreeDiscs(const TempTree& tree) {
  tree.Write("Cameras/raw.bin", RandomBytes((3 << 20) + 300'000, 1));
  tree.Write("Cameras/Day 1/note.txt", "first day\n");
  tree.Link("Cameras/Day 1/latest", "note.txt");
  tree.Write("Books/book.bin", RandomBytes((3 << 20) + 200'000, 2));
  tree.Write("Apps/app.bin", RandomBytes(3 << 20, 3));
  tree.Folder("Apps/Empty");
}
const std::vector<std::string> PlanOptions{"--capacity", "5M"};
const char* const DiscFolders[] = {"", "Cameras", "Books", "Apps"};

std::vector<std::string> Args(std::initializer_list<std::string> first, const std::vector<std::string>& more = PlanOptions) {
  std::vector<std::string> args(first);
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// What xorriso reads from the disc in pseudo drive `drive`, extracted and compared byte for
// byte (links as links) with the folder the plan put on disc `disc`.
void ExpectXorrisoReads(const TempTree& tree, const std::string& drive, int disc, const TempTree& scratch) {
  const std::string folder = DiscFolders[disc];
  const CommandResult found = Shell("xorriso -indev " + Quoted(drive) + " -find / -type f 2>/dev/null");
  EXPECT_EQ(found.status, 0);
  EXPECT_NE(found.out.find("'/" + folder + "/"), std::string::npos) << found.out;
  const std::string extracted = scratch.Path("extracted-" + std::to_string(disc));
  EXPECT_EQ(Shell("xorriso -osirrox on -indev " + Quoted(drive) + " -extract / " + Quoted(extracted) +
                  " >/dev/null 2>&1")
                .status,
            0);
  std::vector<std::string> names;
  for (const fs::directory_entry& child : fs::directory_iterator(extracted))
    names.push_back(child.path().filename().native());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{folder, "DISCSPLIT-INDEX.html", "DISCSPLIT-INDEX.tsv", "SHA256SUMS"}));
  // The disc checks itself without discsplit.
  const CommandResult sums = Shell("cd " + Quoted(extracted) + " && sha256sum -c --quiet SHA256SUMS 2>&1");
  EXPECT_EQ(sums.status, 0) << sums.out;
  const CommandResult diff = Shell("diff -r --no-dereference " + Quoted(tree.Path(folder)) + " " +
                                   Quoted(extracted + "/" + folder) + " 2>&1");
  EXPECT_EQ(diff.status, 0) << diff.out;
}

TEST(CliBurnTest, APlanOfThreeDiscsIsBurnedDiscByDiscAndEachReadsBackWhole) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  TempTree tree;
  TempTree drives;
  MakeThreeDiscs(tree);
  const std::string catalog = drives.Path("plan.tsv");
  ASSERT_EQ(RunProgram(Args({"catalog", tree.Root(), "--checksums", "--disc-index", "--out", catalog})).exitCode,
            ExitDone);
  for (int disc = 1; disc <= 3; ++disc) {
    SCOPED_TRACE(disc);
    const std::string file = drives.Path("disc" + std::to_string(disc));
    const Outcome burned =
        RunProgram(Args({"burn", tree.Root(), "--drive", "stdio:" + file, "--disc", std::to_string(disc)}));
    EXPECT_EQ(burned.exitCode, ExitDone) << burned.err;
    EXPECT_EQ(burned.out, "disc " + std::to_string(disc) + " written and verified\n");
    EXPECT_EQ(burned.err, "");
    ExpectXorrisoReads(tree, "stdio:" + file, disc, drives);
    const Outcome verified = RunProgram({"verify", catalog, file, "--disc", std::to_string(disc)});
    EXPECT_EQ(verified.exitCode, ExitDone) << verified.out;
    EXPECT_NE(verified.out.find("sizes and contents compared"), std::string::npos) << verified.out;
  }
}

TEST(CliBurnTest, ARangeWaitsForEachNextBlankDisc) {
  TempTree tree;
  TempTree drives;
  MakeThreeDiscs(tree);
  const std::string drive = drives.Path("drive");
  ProgramRun run(Args({"burn", tree.Root(), "--drive", "stdio:" + drive, "--disc", "2-3"}), false);
  ASSERT_TRUE(run.WaitFor("disc 2 written and verified\n", false));
  ASSERT_TRUE(run.WaitFor("insert disc 3 of 3 into “stdio:" + drive + "”\n", true));
  // Still disc 2 in the drive: nothing happens until it is taken out.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(run.Out(), "disc 2 written and verified\n");
  fs::rename(drive, drives.Path("disc2"));
  const Outcome outcome = run.End();
  EXPECT_EQ(outcome.exitCode, ExitDone) << outcome.err;
  EXPECT_EQ(outcome.out, "disc 2 written and verified\ndisc 3 written and verified\n");
  if (HaveXorriso()) {
    ExpectXorrisoReads(tree, "stdio:" + drives.Path("disc2"), 2, drives);
    ExpectXorrisoReads(tree, "stdio:" + drive, 3, drives);
  }
}

TEST(CliBurnTest, OnATerminalEachDiscIsAskedForAndARefusedOneAskedForAgain) {
  TempTree tree;
  TempTree drives;
  MakeThreeDiscs(tree);
  const std::string drive = drives.Path("drive");
  const std::string prompt = "insert disc %1 of 3 into “stdio:" + drive + "” and press Enter: ";
  const auto promptFor = [&](int disc) {
    std::string text = prompt;
    text.replace(text.find("%1"), 2, std::to_string(disc));
    return text;
  };
  ProgramRun run(Args({"burn", tree.Root(), "--drive", "stdio:" + drive}), true);
  ASSERT_TRUE(run.WaitFor(promptFor(1), true));
  EXPECT_EQ(run.Out(), "");
  run.Type("\n");
  ASSERT_TRUE(run.WaitFor("disc 1 written and verified\n", false));
  ASSERT_TRUE(run.WaitFor(promptFor(2), true));
  run.Type("\n");  // disc 1 is still in the drive
  const std::string refusal =
      "discsplit-cli: “stdio:" + drive + "” holds data already; discsplit does not write over it. Name a new or empty file.\n";
  ASSERT_TRUE(run.WaitFor(refusal + promptFor(2), true)) << run.Err();
  fs::rename(drive, drives.Path("disc1"));
  run.Type("\n");
  ASSERT_TRUE(run.WaitFor("disc 2 written and verified\n", false));
  ASSERT_TRUE(run.WaitFor(promptFor(3), true));
  // A signal while it asks: nothing was written on disc 3's drive.
  fs::rename(drive, drives.Path("disc2"));
  ::kill(run.Child(), SIGTERM);
  const Outcome outcome = run.End();
  EXPECT_EQ(outcome.exitCode, 143);
  EXPECT_EQ(outcome.out, "disc 1 written and verified\ndisc 2 written and verified\n");
  EXPECT_TRUE(outcome.err.ends_with(promptFor(3) +
                                    "\ndiscsplit-cli: Burning disc 3 was cancelled: The disc is untouched.\n"
                                    "discsplit-cli: Cancelled\n"))
      << outcome.err;
  EXPECT_FALSE(fs::exists(drive));
}

TEST(CliBurnTest, WhatCannotBeBurnedIsRefusedBeforeAnythingIsWritten) {
  TempTree tree;
  TempTree drives;
  MakeThreeDiscs(tree);
  drives.Write("used", "an earlier disc");
  const struct {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } cases[] = {
      {"a drive that is not there", Args({"burn", tree.Root(), "--drive", "/dev/sr-none", "--disc", "1"}), ExitFailed,
       "discsplit-cli: There is no drive “/dev/sr-none”.\n"},
      {"a pseudo drive holding data", Args({"burn", tree.Root(), "--drive", "stdio:" + drives.Path("used"), "--disc", "1"}),
       ExitFailed,
       "discsplit-cli: “stdio:" + drives.Path("used") +
           "” holds data already; discsplit does not write over it. Name a new or empty file.\n"},
      {"a disc the plan does not have", Args({"burn", tree.Root(), "--drive", "stdio:" + drives.Path("x"), "--disc", "2-4"}),
       ExitFailed, "discsplit-cli: The plan has no disc 4: it has 3\n"},
      {"discs to ask for with no terminal", Args({"burn", tree.Root(), "--drive", "stdio:" + drives.Path("x")}),
       ExitBadUsage,
       "discsplit-cli: no terminal to ask for discs on: give the discs to burn with --disc N[-M]; try "
       "'discsplit-cli --help'\n"},
      {"a range backwards", Args({"burn", tree.Root(), "--disc", "3-2"}), ExitBadUsage,
       "discsplit-cli: --disc needs a disc N or discs N-M (from 1, M not below N); try 'discsplit-cli --help'\n"},
      {"a speed of nothing", Args({"burn", tree.Root(), "--disc", "1", "--speed", "0x"}), ExitBadUsage,
       "discsplit-cli: --speed needs a multiple of the disc's 1x (such as 4, 8x, 2.4x, at most 100) or max; try "
       "'discsplit-cli --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Outcome outcome = RunProgram(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(ReadAll(drives.Path("used")), "an earlier disc");
  EXPECT_FALSE(fs::exists(drives.Path("x")));
}

TEST(CliBurnTest, AStopWhileTheDiscIsWrittenSaysItIsUnusable) {
  TempTree tree;
  TempTree drives;
  tree.SparseFile("Film/film.bin", std::uintmax_t{1} << 30);
  const std::string drive = drives.Path("drive");
  ProgramRun run({"burn", tree.Root(), "--drive", "stdio:" + drive, "--disc", "1", "--medium", "dvd+r"}, false);
  const auto deadline = Clock::now() + std::chrono::minutes(1);
  while (Clock::now() < deadline && !(fs::exists(drive) && fs::file_size(drive) > 0))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(run.Child(), SIGINT);
  const Outcome outcome = run.End();
  EXPECT_EQ(outcome.exitCode, 130);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "discsplit-cli: Burning disc 1 was cancelled: The disc is partly written and cannot be used.\n"
            "discsplit-cli: Cancelled\n");
  EXPECT_LT(fs::file_size(drive), std::uintmax_t{1} << 30);
}

TEST(CliBurnTest, ASimulationAndTheDrivesList) {
  TempTree tree;
  TempTree drives;
  MakeThreeDiscs(tree);
  const std::string drive = drives.Path("drive");
  const Outcome simulated =
      RunProgram(Args({"burn", tree.Root(), "--drive", "stdio:" + drive, "--disc", "1-3", "--dummy"}));
  EXPECT_EQ(simulated.exitCode, ExitDone) << simulated.err;
  EXPECT_EQ(simulated.out,
            "disc 1 simulated (--dummy): nothing was written\ndisc 2 simulated (--dummy): nothing was written\n"
            "disc 3 simulated (--dummy): nothing was written\n");
  EXPECT_FALSE(fs::exists(drive));

  drives.Write("used", std::string(4096, 'x'));
  const Outcome listed = RunProgram({"drives", "--drive", "stdio:" + drives.Path("used")});
  EXPECT_EQ(listed.exitCode, ExitDone);
  EXPECT_TRUE(listed.out.starts_with("stdio:" + drives.Path("used") +
                                     "  YOYODYNE WARP DRIVE  stdio file  holds data  2 sectors used, "))
      << listed.out;
  EXPECT_EQ(RunProgram({"drives", "stdio:" + drive}).exitCode, ExitBadUsage);
  // This machine's own drives: none where the system has no optical drive.
  if (!fs::exists("/dev/sr0")) {
    const Outcome none = RunProgram({"drives"});
    EXPECT_EQ(none.exitCode, ExitFailed);
    EXPECT_EQ(none.err, "discsplit-cli: No optical drive found.\n");
  }
}

// A file of 4.5 MB on discs of 2 MB, cut into parts, beside a small file and a folder; the
// name is one a script must quote.
constexpr char SpannedName[] = "Film 'cut' $1 100%.bin";
const std::vector<std::string> SpanOptions{"--capacity", "2M", "--split-files"};
// The plan and the catalogue of the discs images and burns make, with the disc index.
const std::vector<std::string> IndexedSpanOptions{"--capacity", "2M", "--split-files", "--disc-index"};

void MakeSpannedTree(const TempTree& tree) {
  tree.Write(std::string("Films/") + SpannedName, RandomBytes(4'500'000, 4));
  tree.Write("notes.txt", "notes\n");
  tree.Write("Letters/a.txt", "a\n");
}

// The sectors the plan counts for each disc, from `plan --json`.
std::vector<int64_t> PlannedSectors(const std::string& dir) {
  const Outcome planned = RunProgram(Args({"plan", dir, "--json"}, IndexedSpanOptions));
  std::vector<int64_t> used;
  const std::string key = "\"used\": ";
  for (size_t at = planned.out.find(key); at != std::string::npos; at = planned.out.find(key, at + 1))
    used.push_back(std::stoll(planned.out.substr(at + key.size())));
  return used;
}

// Extracts what xorriso reads from `image` into `folder` (made, or added to), writable again.
void Extract(const std::string& image, const std::string& folder) {
  EXPECT_EQ(Shell("xorriso -osirrox on -indev " + Quoted(image) + " -extract / " + Quoted(folder) +
                  " >/dev/null 2>&1 && chmod -R u+w " + Quoted(folder))
                .status,
            0);
}

// Every disc's image as xorriso reads it back: `verify` passes against the catalogue, each
// disc's contents imaged by xorriso take no more than the plan counts, and the parts copied
// into one folder are joined by the last disc's own script, which checks the whole file's
// SHA-256, into the original.
void ExpectSpannedDiscsJoin(const TempTree& tree, const std::vector<std::string>& images,
                            const std::string& catalog, const TempTree& scratch) {
  const std::vector<int64_t> used = PlannedSectors(tree.Root());
  ASSERT_EQ(used.size(), images.size());
  const std::string joined = scratch.Path("joined");
  for (size_t d = 0; d < images.size(); ++d) {
    SCOPED_TRACE(images[d]);
    const Outcome verified = RunProgram({"verify", catalog, images[d], "--disc", std::to_string(d + 1)});
    EXPECT_EQ(verified.exitCode, ExitDone) << verified.out;
    const std::string alone = scratch.Path("disc" + std::to_string(d + 1));
    Extract(images[d], alone);
    // The disc checks itself without discsplit.
    const CommandResult sums = Shell("cd " + Quoted(alone) + " && sha256sum -c --quiet SHA256SUMS 2>&1");
    EXPECT_EQ(sums.status, 0) << sums.out;
    const CommandResult size = Shell("xorriso -as mkisofs -print-size -R -J -input-charset UTF-8 " +
                                     Quoted(alone) + " 2>/dev/null");
    EXPECT_LE(std::stoll(size.out), used[d]) << "the plan counts less than xorriso makes";
    Extract(images[d], joined);
  }
  const std::string script = joined + "/Films/" + SpannedName + ".join.sh";
  const CommandResult join = Shell("cd / && sh " + Quoted(script) + " 2>&1");
  EXPECT_EQ(join.status, 0) << join.out;
  EXPECT_EQ(join.out, std::string(SpannedName) + ": OK\n");
  EXPECT_EQ(ReadAll(joined + "/Films/" + SpannedName), ReadAll(tree.Path(std::string("Films/") + SpannedName)));
}

// Images, path lists and burns alike.
TEST(CliBurnTest, AFileLargerThanADiscIsCutIntoPartsThatTheLastDiscJoins) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  TempTree tree;
  TempTree scratch;
  MakeSpannedTree(tree);
  const std::string catalog = scratch.Path("plan.tsv");
  ASSERT_EQ(RunProgram(Args({"catalog", tree.Root(), "--checksums", "--out", catalog}, IndexedSpanOptions)).exitCode,
            ExitDone);
  const std::string catalogText = ReadAll(catalog);
  EXPECT_NE(catalogText.find("\ndisc\tpath\tsize\tmodified\tsha256\tlink\ton_disc\tpart of\toffset\n"),
            std::string::npos)
      << catalogText;
  EXPECT_NE(catalogText.find(".part001\t"), std::string::npos) << catalogText;
  EXPECT_NE(catalogText.find(std::string("\t\tFilms/") + SpannedName + "\t0\n"), std::string::npos) << catalogText;

  // Images first, then the same discs burned onto pseudo drives.
  const Outcome made = RunProgram(Args({"images", tree.Root(), "--out", scratch.Path("images")}, SpanOptions));
  ASSERT_EQ(made.exitCode, ExitDone) << made.err;
  std::vector<std::string> images;
  for (const fs::directory_entry& image : fs::directory_iterator(scratch.Path("images")))
    images.push_back(image.path().string());
  std::sort(images.begin(), images.end());
  ASSERT_GE(images.size(), 3u) << made.out;
  ExpectSpannedDiscsJoin(tree, images, catalog, scratch);

  // Path lists: xorriso cuts the parts out itself, as the script asks it to.
  TempTree listed;
  const std::string lists = listed.Path("lists");
  ASSERT_EQ(RunProgram(Args({"images", tree.Root(), "--path-lists", "--out", lists}, SpanOptions)).exitCode, ExitDone);
  EXPECT_EQ(Shell("sh " + Quoted(lists + "/make-discs.sh") + " >/dev/null 2>&1").status, 0);
  std::vector<std::string> listImages;
  for (const std::string& image : images) listImages.push_back(lists + "/" + fs::path(image).filename().string());
  TempTree listedScratch;
  ExpectSpannedDiscsJoin(tree, listImages, catalog, listedScratch);

  TempTree burned;
  std::vector<std::string> drives;
  for (size_t d = 1; d <= images.size(); ++d) {
    drives.push_back(burned.Path("disc" + std::to_string(d)));
    const Outcome burn =
        RunProgram(Args({"burn", tree.Root(), "--drive", "stdio:" + drives.back(), "--disc", std::to_string(d)},
                        SpanOptions));
    EXPECT_EQ(burn.exitCode, ExitDone) << burn.err;
    EXPECT_EQ(burn.out, "disc " + std::to_string(d) + " written and verified\n");
  }
  TempTree burnedScratch;
  ExpectSpannedDiscsJoin(tree, drives, catalog, burnedScratch);

  // A part that differs on its disc is named by verify.
  size_t disc = 1;
  while (disc <= images.size() &&
         !fs::exists(scratch.Path("disc" + std::to_string(disc) + "/Films/") + SpannedName + ".part001"))
    ++disc;
  ASSERT_LE(disc, images.size());
  const std::string part = scratch.Path("disc" + std::to_string(disc) + "/Films/") + SpannedName + ".part001";
  {
    std::fstream file(part, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(1000);
    file.put('\x5a');
  }
  const Outcome damaged =
      RunProgram({"verify", catalog, scratch.Path("disc" + std::to_string(disc)), "--disc", std::to_string(disc)});
  EXPECT_EQ(damaged.exitCode, ExitFailed);
  EXPECT_NE(damaged.out.find(std::string(SpannedName) + ".part001"), std::string::npos) << damaged.out;
}

// The disc index: every disc made carries the set's catalogue and its own SHA256SUMS.

const char* const IndexNames[] = {"DISCSPLIT-INDEX.html", "DISCSPLIT-INDEX.tsv", "SHA256SUMS"};

// The images in `folder`, disc 1 first.
std::vector<std::string> ImagesIn(const std::string& folder) {
  std::vector<std::string> images;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".iso") images.push_back(entry.path().string());
  std::sort(images.begin(), images.end());
  return images;
}

// Each disc read back by xorriso checks itself with sha256sum, matches the catalogue it
// carries (verify), carries the same catalogue as every other disc, and takes no more than the
// plan counts for it with the index (xorriso's own count of the disc read back).
void ExpectDiscsCheckThemselves(const std::vector<std::string>& images, const std::vector<int64_t>& used,
                                const TempTree& scratch) {
  ASSERT_EQ(images.size(), used.size());
  std::string firstCatalog;
  for (size_t d = 0; d < images.size(); ++d) {
    SCOPED_TRACE(images[d]);
    const std::string disc = scratch.Path("index-disc" + std::to_string(d + 1));
    Extract(images[d], disc);
    for (const char* name : IndexNames) EXPECT_TRUE(fs::exists(disc + "/" + name)) << name;
    const CommandResult sums = Shell("cd " + Quoted(disc) + " && sha256sum -c --strict SHA256SUMS 2>&1");
    EXPECT_EQ(sums.status, 0) << sums.out;
    const std::string catalog = disc + "/DISCSPLIT-INDEX.tsv";
    const Outcome verified = RunProgram({"verify", catalog, images[d], "--disc", std::to_string(d + 1)});
    EXPECT_EQ(verified.exitCode, ExitDone) << verified.out;
    if (d == 0) firstCatalog = ReadAll(catalog);
    EXPECT_EQ(ReadAll(catalog), firstCatalog);
    const CommandResult size = Shell("xorriso -as mkisofs -print-size -R -J -input-charset UTF-8 " +
                                     Quoted(disc) + " 2>/dev/null");
    EXPECT_LE(std::stoll(size.out), used[d]) << "the plan counts less than xorriso makes";
  }
}

TEST(CliDiscIndexTest, EveryDiscChecksItselfAndTellsWhereEveryFileIs) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  TempTree tree;
  // Names sha256sum writes escaped, on discs of their own.
  tree.Write("Back\\slash/a.bin", RandomBytes(1'500'000, 5));
  tree.Write("Line\nfeed/b.bin", RandomBytes(1'500'000, 6));
  tree.Write("Carriage\rreturn/c.bin", RandomBytes(1'500'000, 7));
  tree.Write("Plain/d e.txt", "d\n");
  const std::vector<int64_t> used = PlannedSectors(tree.Root());
  ASSERT_GE(used.size(), 3u);

  TempTree scratch;
  const Outcome made = RunProgram(Args({"images", tree.Root(), "--out", scratch.Path("images")}, SpanOptions));
  ASSERT_EQ(made.exitCode, ExitDone) << made.err;
  const std::vector<std::string> images = ImagesIn(scratch.Path("images"));
  for (const std::string& image : images) EXPECT_LE(fs::file_size(image), 2'000'000u) << image;
  ExpectDiscsCheckThemselves(images, used, scratch);
  const std::string sums = ReadAll(scratch.Path("index-disc1/SHA256SUMS"));
  EXPECT_TRUE(sums.find("  Back\\\\slash/a.bin\n") != std::string::npos ||
              ReadAll(scratch.Path("index-disc2/SHA256SUMS")).find("  Back\\\\slash/a.bin\n") != std::string::npos ||
              ReadAll(scratch.Path("index-disc3/SHA256SUMS")).find("  Back\\\\slash/a.bin\n") != std::string::npos);
  // Any disc tells where a file of another is.
  const Outcome found = RunProgram({"find", scratch.Path("index-disc1/DISCSPLIT-INDEX.tsv"), "d e.txt"});
  EXPECT_EQ(found.exitCode, ExitDone);
  EXPECT_NE(found.out.find("Plain/d e.txt"), std::string::npos) << found.out;

  // Path lists (which cannot name a line break): the index and each disc's SHA256SUMS go on the
  // discs xorriso makes.
  fs::remove_all(tree.Path("Line\nfeed"));
  fs::remove_all(tree.Path("Carriage\rreturn"));
  TempTree listed;
  const std::string lists = listed.Path("lists");
  ASSERT_EQ(RunProgram(Args({"images", tree.Root(), "--path-lists", "--out", lists}, SpanOptions)).exitCode, ExitDone);
  EXPECT_EQ(Shell("sh " + Quoted(lists + "/make-discs.sh") + " >/dev/null 2>&1").status, 0);
  ExpectDiscsCheckThemselves(ImagesIn(lists), PlannedSectors(tree.Root()), listed);
}

TEST(CliDiscIndexTest, TheIndexIsLeftOutOnRequestAndNeverTakesAnEntrysName) {
  TempTree tree;
  tree.Write("SHA256SUMS", "mine\n");
  tree.Write("Docs/a.txt", "a\n");
  TempTree scratch;
  const struct {
    const char* label;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } cases[] = {
      {"an entry of the index's name", {"images", tree.Root(), "--out", scratch.Path("refused")}, ExitFailed,
       "discsplit-cli: \"SHA256SUMS\" has the name of a file of the disc index; rename it, or leave the index "
       "out with --no-disc-index\n"},
      {"no index where no disc is made", {"plan", tree.Root(), "--no-disc-index"}, ExitBadUsage,
       "discsplit-cli: unknown option '--no-disc-index'; try 'discsplit-cli --help'\n"},
      {"an index for the script's folders", {"plan", tree.Root(), "--disc-index", "--script", scratch.Path("s.sh")},
       ExitBadUsage,
       "discsplit-cli: one of --disc-index and --script: the script's disc folders get no disc index; try "
       "'discsplit-cli --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Outcome outcome = RunProgram(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_FALSE(fs::exists(scratch.Path("refused/" + fs::path(tree.Root()).filename().string() + "-0001.iso")));
  EXPECT_FALSE(fs::exists(scratch.Path("s.sh")));

  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  const Outcome made = RunProgram({"images", tree.Root(), "--no-disc-index", "--out", scratch.Path("images")});
  ASSERT_EQ(made.exitCode, ExitDone) << made.err;
  const std::vector<std::string> images = ImagesIn(scratch.Path("images"));
  ASSERT_EQ(images.size(), 1u);
  Extract(images[0], scratch.Path("disc"));
  EXPECT_EQ(ReadAll(scratch.Path("disc/SHA256SUMS")), "mine\n");
  EXPECT_FALSE(fs::exists(scratch.Path("disc/DISCSPLIT-INDEX.tsv")));
}

// Whether everything in `dir` goes on one disc of `capacity` as images make it.
bool OneIndexedDisc(const std::string& dir, const std::string& capacity) {
  const Outcome planned = RunProgram({"plan", dir, "--json", "--disc-index", "--capacity", capacity});
  return planned.out.find("\"disc_count\": 1,") != std::string::npos &&
         planned.out.find("\"on_no_disc\": []") != std::string::npos;
}

TEST(CliDiscIndexTest, AFileThatJustFitsBesideTheIndexMakesAnImageThatFits) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  TempTree tree;
  tree.Write("notes/a.txt", "a\n");
  const std::string capacity = "3000000";
  const auto oneDisc = [&](int64_t bytes) {
    fs::resize_file(tree.Path("big.bin"), static_cast<std::uintmax_t>(bytes));
    return OneIndexedDisc(tree.Root(), capacity);
  };
  tree.SparseFile("big.bin", 0);
  // The largest file, in whole sectors, that leaves everything on one disc: one sector more
  // sends the notes to a second.
  int64_t fits = 0;
  int64_t over = 3'000'000 / 2048;
  while (over - fits > 1) {
    const int64_t mid = (fits + over) / 2;
    (oneDisc(mid * 2048) ? fits : over) = mid;
  }
  ASSERT_GT(fits, 0);
  EXPECT_FALSE(oneDisc(over * 2048));
  // Not a failed plan: the room kept for the index sends the notes to a disc of their own.
  const Outcome two = RunProgram({"plan", tree.Root(), "--json", "--disc-index", "--capacity", capacity});
  EXPECT_EQ(two.exitCode, ExitDone) << two.err;
  EXPECT_NE(two.out.find("\"disc_count\": 2,"), std::string::npos) << two.out;
  ASSERT_TRUE(oneDisc(fits * 2048));
  TempTree scratch;
  const Outcome made = RunProgram({"images", tree.Root(), "--capacity", capacity, "--out", scratch.Path("images")});
  ASSERT_EQ(made.exitCode, ExitDone) << made.err;
  EXPECT_EQ(made.err, "");  // no image over the medium
  const std::vector<std::string> images = ImagesIn(scratch.Path("images"));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_LE(fs::file_size(images[0]), 3'000'000u / 2048 * 2048);
  const Outcome planned = RunProgram({"plan", tree.Root(), "--json", "--disc-index", "--capacity", capacity});
  const size_t at = planned.out.find("\"used\": ");
  ASSERT_NE(at, std::string::npos);
  ExpectDiscsCheckThemselves(images, {std::stoll(planned.out.substr(at + 8))}, scratch);
}

// The command line's whole road for a file larger than a disc: a sparse file spanned over
// three discs burned one by one into pseudo drives, each read back by xorriso and by verify,
// each checking itself with sha256sum, and the file joined again by the last disc's own script
// from the parts the discs hold. (A 10 GB file on DVDs takes the same road, only longer: the
// README gives its times.)
TEST(CliDiscIndexTest, ASpannedSparseFileIsBurnedReadBackCheckedAndJoined) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  TempTree tree;
  const std::string original = tree.Path("VMs/disk.img");
  tree.SparseFile("VMs/disk.img", 50'000'000);
  {
    // Marks in the holes, so a part out of place or out of order shows.
    std::fstream file(original, std::ios::in | std::ios::out | std::ios::binary);
    for (const int64_t at : {int64_t{0}, int64_t{17'000'000}, int64_t{33'000'001}, int64_t{49'999'999}}) {
      file.seekp(at);
      file.put(static_cast<char>('A' + at % 7));
    }
  }
  tree.Write("VMs/readme.txt", "the disk\n");
  const std::vector<std::string> options{"--capacity", "20M", "--split-files"};
  TempTree drives;
  std::vector<std::string> files;
  for (int d = 1; d <= 3; ++d) {
    SCOPED_TRACE(d);
    files.push_back(drives.Path("disc" + std::to_string(d)));
    const Outcome burned =
        RunProgram(Args({"burn", tree.Root(), "--drive", "stdio:" + files.back(), "--disc", std::to_string(d)}, options));
    ASSERT_EQ(burned.exitCode, ExitDone) << burned.err;
    EXPECT_EQ(burned.out, "disc " + std::to_string(d) + " written and verified\n");
  }
  // Three discs are the whole plan.
  const Outcome beyond =
      RunProgram(Args({"burn", tree.Root(), "--drive", "stdio:" + drives.Path("disc4"), "--disc", "4"}, options));
  EXPECT_EQ(beyond.err, "discsplit-cli: The plan has no disc 4: it has 3\n");

  TempTree scratch;
  const std::string joined = scratch.Path("joined");
  for (int d = 1; d <= 3; ++d) {
    SCOPED_TRACE(d);
    const std::string disc = scratch.Path("disc" + std::to_string(d));
    Extract(files[static_cast<size_t>(d - 1)], disc);
    const CommandResult sums = Shell("cd " + Quoted(disc) + " && sha256sum -c --strict SHA256SUMS 2>&1");
    EXPECT_EQ(sums.status, 0) << sums.out;
    const Outcome verified =
        RunProgram({"verify", disc + "/DISCSPLIT-INDEX.tsv", files[static_cast<size_t>(d - 1)], "--disc", std::to_string(d)});
    EXPECT_EQ(verified.exitCode, ExitDone) << verified.out;
    // The parts of every disc in one folder, as a user copies them off the discs.
    EXPECT_EQ(Shell("mkdir -p " + Quoted(joined) + " && cp -R " + Quoted(disc + "/VMs") + " " + Quoted(joined)).status, 0);
  }
  const CommandResult join = Shell("cd " + Quoted(joined + "/VMs") + " && sh ./disk.img.join.sh 2>&1");
  EXPECT_EQ(join.status, 0) << join.out;
  EXPECT_EQ(join.out, "disk.img: OK\n");
  EXPECT_EQ(Shell("cmp " + Quoted(original) + " " + Quoted(joined + "/VMs/disk.img")).status, 0);
}

}  // namespace
}  // namespace discsplit
