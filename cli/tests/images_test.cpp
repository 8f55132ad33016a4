// The images command run as a user would: a file changed while it is read, Ctrl-C and SIGTERM,
// path lists next to the user's own files, a new output folder, links followed, and the script
// in each language.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "discsplit/cli/cli.h"
#include "in_language.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;
using testing::InLanguage;
using testing::ReadAll;
using testing::TempTree;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& child : fs::directory_iterator(folder))
    names.push_back(child.path().filename().native());
  return names;
}

// Runs the program with `args` in English; `whileRunning(pid)` is called once it has started and
// answers when the test is done with it. A run longer than a minute is killed and fails.
Outcome RunProgram(const std::vector<std::string>& args,
                   const std::function<void(pid_t)>& whileRunning = nullptr) {
  TempTree capture;
  const std::string outPath = capture.Path("out");
  const std::string errPath = capture.Path("err");
  const pid_t child = ::fork();
  if (child == 0) {
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(126);
    ::setenv("DISCSPLIT_LANG", "en", 1);
    std::vector<std::string> copies(args);
    std::string program = DISCSPLIT_CLI_PATH;
    std::vector<char*> argv{program.data()};
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Outcome outcome;
  if (child < 0) return outcome;
  if (whileRunning) whileRunning(child);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  pid_t ended = 0;
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (ended != child) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    ADD_FAILURE() << "the program did not end";
    return outcome;
  }
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  outcome.out = ReadAll(outPath);
  outcome.err = ReadAll(errPath);
  return outcome;
}

// Waits until something appears in `folder`: the image being written, under its temporary name.
bool WaitForAFile(const std::string& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(folder) && !fs::is_empty(folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A folder whose image takes a while: a sparse file of a gibibyte that libisofs reads through.
void MakeSlowTree(const TempTree& tree) {
  tree.Write("Album/small.txt", "small");
  tree.SparseFile("Album/big.bin", std::uintmax_t{1} << 30);
}

// A file changed while the image is written: the program is stopped once the image's file has
// appeared (libisofs, at most its ring of 16 MiB ahead, has not finished the gibibyte), the file
// changed, and the program let go on.
TEST(CliImagesProgramTest, AFileChangedWhileItIsReadFailsTheRunAndLeavesNoImage) {
  const struct {
    const char* label;
    std::function<void(const std::string&)> change;
    const char* how;
  } cases[] = {
      {"shrunk", [](const std::string& path) { fs::resize_file(path, 1 << 20); }, "became shorter"},
      {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }, "became longer"},
      {"replaced",
       [](const std::string& path) {
         std::ofstream(path + ".new") << "another file";
         fs::rename(path + ".new", path);
       },
       "was replaced by another file"},
      {"gone", [](const std::string& path) { fs::remove(path); }, "disappeared"},
  };
  for (const auto& c : cases) {
    TempTree tree;
    TempTree out;
    MakeSlowTree(tree);
    const std::string big = tree.Path("Album/big.bin");
    const Outcome run = RunProgram({"images", tree.Root(), "--out", out.Root()}, [&](pid_t child) {
      ASSERT_TRUE(WaitForAFile(out.Root())) << c.label;
      ::kill(child, SIGSTOP);
      c.change(big);
      ::kill(child, SIGCONT);
    });
    EXPECT_EQ(run.exitCode, ExitFailed) << c.label;
    EXPECT_EQ(run.err, "discsplit-cli: “" + big + "” " + c.how +
                           " while it was read into the image; no image was made.\n")
        << c.label;
    EXPECT_EQ(Names(out.Root()), std::vector<std::string>{}) << c.label;
  }
}

// Ctrl-C and SIGTERM while an image is written: the program stops the image, removes it, and
// ends as the signal would have ended it.
TEST(CliImagesProgramTest, ASignalStopsTheImageAndLeavesNothing) {
  for (const int signal : {SIGINT, SIGTERM}) {
    TempTree tree;
    TempTree out;
    MakeSlowTree(tree);
    const Outcome run = RunProgram({"images", tree.Root(), "--out", out.Root()}, [&](pid_t child) {
      ASSERT_TRUE(WaitForAFile(out.Root())) << signal;
      ::kill(child, signal);
    });
    EXPECT_EQ(run.exitCode, 128 + signal);
    EXPECT_EQ(run.err, "discsplit-cli: Cancelled\n") << signal;
    EXPECT_EQ(Names(out.Root()), std::vector<std::string>{}) << signal;
  }
}

// Ctrl-C while a catalogue's checksums are worked out: no catalogue, whole or half, is left.
TEST(CliImagesProgramTest, ASignalStopsACatalogueAndLeavesNothing) {
  TempTree tree;
  TempTree out;
  tree.SparseFile("Album/big.bin", std::uintmax_t{3} << 30);
  const Outcome run = RunProgram(
      {"catalog", tree.Root(), "--checksums", "--out", out.Path("plan.tsv")}, [&](pid_t child) {
        // Once it has read 100 MB it is hashing the file.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
          std::ifstream io("/proc/" + std::to_string(child) + "/io");
          std::string key;
          long long value = 0;
          bool hashing = false;
          while (io >> key >> value) hashing = hashing || (key == "rchar:" && value > 100'000'000);
          if (hashing) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::kill(child, SIGINT);
      });
  EXPECT_EQ(run.exitCode, 130);
  EXPECT_EQ(run.err, "discsplit-cli: Cancelled\n");
  EXPECT_EQ(Names(out.Root()), std::vector<std::string>{});
}

struct Result {
  int code = -1;
  std::string out;
  std::string err;
  std::string failure;  // what it threw, if anything
};

Result RunWith(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  Result result;
  try {
    result.code = RunCli(args, out, err);
  } catch (const std::exception& failure) {
    result.failure = failure.what();
  }
  result.out = out.str();
  result.err = err.str();
  return result;
}

// A chosen folder of two discs of 1 MB.
void MakeTwoDiscs(const TempTree& tree) {
  tree.Write("one.bin", std::string(400000, '1'));
  tree.Write("two.bin", std::string(300000, '2'));
}

// Path lists go where images go, and never over or through a name that is there already: a
// refusal writes nothing, and no file of the user's is ever removed.
TEST(CliImagesTest, PathListsRefuseWhatImagesRefuseAndKeepTheUsersFiles) {
  const struct {
    const char* label;
    // Lays out the output folder's files of the user's; answers the folder to write to.
    std::function<std::string(const TempTree& tree, const TempTree& out)> setUp;
    std::string (*message)(const TempTree& tree, const TempTree& out);
  } cases[] = {
      {"inside the chosen folder",
       [](const TempTree& tree, const TempTree&) { return tree.Path("lists"); },
       [](const TempTree& tree, const TempTree&) {
         return "“" + tree.Path("lists") +
                "” is inside the chosen folder, where the path lists would be taken for its entries. "
                "Choose a folder elsewhere.";
       }},
      {"a list there already",
       [](const TempTree&, const TempTree& out) {
         out.Write("lists/0002.list", "the user's own");
         return out.Path("lists");
       },
       [](const TempTree&, const TempTree& out) {
         return "“" + out.Path("lists/0002.list") +
                "” exists already; no path list was written, so that nothing is overwritten.";
       }},
      {"a link to a file in place of the script",
       [](const TempTree&, const TempTree& out) {
         out.Write("elsewhere.sh", "the user's own");
         out.Link("lists/make-discs.sh", "../elsewhere.sh");
         return out.Path("lists");
       },
       [](const TempTree&, const TempTree& out) {
         return "“" + out.Path("lists/make-discs.sh") +
                "” exists already; no path list was written, so that nothing is overwritten.";
       }},
      {"a link to nowhere in place of a list",
       [](const TempTree&, const TempTree& out) {
         out.Link("lists/0001.list", "../made-through-the-link");
         return out.Path("lists");
       },
       [](const TempTree&, const TempTree& out) {
         return "“" + out.Path("lists/0001.list") +
                "” exists already; no path list was written, so that nothing is overwritten.";
       }},
      {"a name a list cannot hold, on the second disc",
       [](const TempTree& tree, const TempTree& out) {
         tree.Write("line\nbreak", std::string(300000, '3'));
         out.Write("lists/keep.txt", "the user's own");
         return out.Path("lists");
       },
       [](const TempTree& tree, const TempTree&) {
         return "“" + tree.Path("line\nbreak") +
                "” has a line break in its name, which a path list cannot hold; no list was written.";
       }},
  };
  for (const auto& c : cases) {
    TempTree tree;
    TempTree out;
    MakeTwoDiscs(tree);
    const std::string lists = c.setUp(tree, out);
    const auto snapshot = [&] {
      std::vector<std::string> files;
      for (const TempTree* root : {&tree, &out}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root->Root())) {
          std::string line = entry.path().native();
          if (entry.is_symlink()) line += " -> " + fs::read_symlink(entry.path()).native();
          else if (entry.is_regular_file()) line += ": " + std::to_string(std::hash<std::string>{}(ReadAll(entry.path().native())));
          files.push_back(line);
        }
      }
      std::sort(files.begin(), files.end());
      return files;
    };
    const std::vector<std::string> before = snapshot();
    const Result result =
        RunWith({"images", tree.Root(), "--capacity", "1M", "--path-lists", "--out", lists});
    EXPECT_EQ(result.failure, c.message(tree, out)) << c.label;
    EXPECT_EQ(snapshot(), before) << c.label;
  }
}

// --out names a folder that is not there yet: it is made (not the folders above it).
TEST(CliImagesTest, AMissingOutputFolderIsMade) {
  TempTree tree;
  TempTree out;
  MakeTwoDiscs(tree);
  const std::string name = fs::path(tree.Root()).filename().native();
  const Result images = RunWith({"images", tree.Root(), "--capacity", "1M", "--out", out.Path("new")});
  ASSERT_EQ(images.code, ExitDone) << images.failure;
  EXPECT_EQ(Names(out.Path("new")).size(), 2u);
  const Result lists = RunWith({"images", tree.Root(), "--capacity", "1M", "--path-lists", "--out",
                                out.Path("new lists")});
  ASSERT_EQ(lists.code, ExitDone) << lists.failure;
  EXPECT_TRUE(fs::exists(out.Path("new lists/make-discs.sh")));

  const Result deeper = RunWith({"images", tree.Root(), "--capacity", "1M", "--out", out.Path("a/b")});
  EXPECT_EQ(deeper.failure.rfind("The folder “" + out.Path("a/b") + "” could not be made: ", 0), 0u)
      << deeper.failure;
  EXPECT_FALSE(fs::exists(out.Path("a")));
}

// --follow-links images a link as what it leads to, as the catalogue made with it lists it: the
// image then verifies against that catalogue, file by file.
TEST(CliImagesTest, FollowedLinksAreImagedAsTheCatalogueListsThem) {
  TempTree tree;
  TempTree out;
  tree.Write("outside/photo.jpg", std::string(5000, 'p'));
  tree.Write("outside/album/song.mp3", std::string(7000, 's'));
  tree.Write("chosen/notes.txt", "notes");
  tree.Link("chosen/photo link", "../outside/photo.jpg");
  tree.Link("chosen/album link", "../outside/album");
  const std::string chosen = tree.Path("chosen");
  const std::string catalogue = out.Path("plan.tsv");
  ASSERT_EQ(RunWith({"catalog", chosen, "--follow-links", "--checksums", "--out", catalogue}).code, ExitDone);
  for (const bool follow : {true, false}) {
    const std::string folder = out.Path(follow ? "followed" : "kept");
    std::vector<std::string> args = {"images", chosen, "--out", folder};
    if (follow) args.push_back("--follow-links");
    ASSERT_EQ(RunWith(args).code, ExitDone) << follow;
    const Result checked = RunWith({"verify", catalogue, folder + "/chosen-0001.iso"});
    EXPECT_EQ(checked.code, follow ? ExitDone : ExitFailed) << checked.out;
  }
}

// make-discs.sh speaks the run's language in its comments and its question; its commands are the
// same in both, and it makes the images in both.
TEST(CliImagesTest, TheScriptSpeaksTheRunsLanguage) {
  if (std::system("command -v xorriso >/dev/null 2>&1") != 0) GTEST_SKIP() << "xorriso is not installed";
  TempTree tree;
  TempTree out;
  MakeTwoDiscs(tree);
  const struct {
    Language language;
    const char* folder;
    const char* header;
    const char* question;
  } cases[] = {
      {Language::Chinese, "zh", "# 由 discsplit 生成：按每个路径清单用 xorriso 制作一张光盘的映像；不移动任何文件。\n",
       "      printf '请放入一张空白光盘（%s），然后按回车键。' \"$volume\"\n"},
      {Language::English, "en", "# Made by discsplit: one disc image a path list, made with xorriso; nothing is moved.\n",
       "      printf 'Put in a blank disc for %s and press Enter. ' \"$volume\"\n"},
  };
  std::vector<std::string> commands;
  for (const auto& c : cases) {
    const InLanguage language(c.language);
    const std::string folder = out.Path(c.folder);
    ASSERT_EQ(RunWith({"images", tree.Root(), "--capacity", "1M", "--path-lists", "--out", folder}).code,
              ExitDone);
    const std::string script = ReadAll(folder + "/make-discs.sh");
    EXPECT_NE(script.find(c.header), std::string::npos) << script;
    EXPECT_NE(script.find(c.question), std::string::npos) << script;
    std::string lines;
    std::istringstream stream(script);
    for (std::string line; std::getline(stream, line);)
      if (!line.starts_with("#") && line.find("printf") == std::string::npos) lines += line + "\n";
    commands.push_back(lines);
    const std::string log = out.Path(std::string(c.folder) + ".log");
    EXPECT_EQ(std::system(("sh '" + folder + "/make-discs.sh' >'" + log + "' 2>&1").c_str()), 0)
        << c.folder << "\n" << ReadAll(log);
    // Two lists with their folders of files made for the discs (the disc index), the script,
    // two images.
    EXPECT_EQ(Names(folder).size(), 7u) << c.folder;
  }
  EXPECT_EQ(commands[0], commands[1]);
}

}  // namespace
}  // namespace discsplit
