// Runs the batch file for real, with the command interpreter (Wine's under the cross build), on
// scratch trees of a folder split into parts.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "discsplit/planning/move_script.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/entry_table.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& narrow) {
  std::wstring wide(narrow.size(), L'\0');
  const int length = ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()),
                                           wide.data(), static_cast<int>(wide.size()));
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return wide;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good()) << path.string();
}

// Every path below `root`, relative with '/', with what it is: "file:<bytes>" or "dir".
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string relative = it->path().lexically_relative(root).generic_string();
    tree[relative] =
        it->is_directory() ? "dir" : "file:" + testing::ReadAll(it->path().string());
  }
  return tree;
}

// A folder too big for a disc, split twice over: one subfolder's files on both discs, another's
// on the first, and an entry beside it on the second. No part lies in Photos itself.
const std::vector<std::pair<std::string, std::string>> SplitRows = {
    {"Photos/2019/a.jpg", "1"}, {"Photos/2019/b.jpg", "2"}, {"Photos/2020/c.jpg", "1"},
    {"whole.iso", "2"}};

class BatchScriptRun : public ::testing::Test {
 protected:
  void MakeSplitTree() {
    fs::remove_all(root_);
    fs::remove_all(elsewhere_);
    fs::create_directories(root_ / "Photos" / "2019");
    fs::create_directories(root_ / "Photos" / "2020");
    fs::create_directories(elsewhere_);
    fs::create_directories(runFrom_);
    for (const auto& [name, disc] : SplitRows) WriteBytes(root_ / name, "bytes of " + name);
  }

  // Writes the batch file for `rows` (name, disc cell) and runs it from another folder. Answers
  // its exit code; the last line it wrote to standard error lands in lastError_.
  DWORD RunScript(const std::vector<std::pair<std::string, std::string>>& rows, int32_t discs) {
    EntryTable table;
    for (const auto& [name, disc] : rows) table.Append("文件", name, "2", disc);
    const fs::path script = base_ / "plan.bat";
    WriteBytes(script, ScriptText(ScriptFlavour::Batch,
                                  BuildScriptLines(ScriptFlavour::Batch, root_.string(), discs,
                                                   table)));
    const fs::path errors = base_ / "stderr.txt";
    std::wstring line = L"cmd.exe /c \"\"" + Wide(script.string()) + L"\" >nul 2>\"" +
                        Wide(errors.string()) + L"\"\"";
    const std::wstring folder = Wide(runFrom_.string());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, folder.c_str(), &startup, &process)) {
      return 0xFFFFFFFF;
    }
    DWORD code = 0xFFFFFFFE;
    if (::WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
      ::GetExitCodeProcess(process.hProcess, &code);
    } else {
      ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    std::string text = testing::ReadAll(errors.string());
    std::erase(text, '\r');
    while (!text.empty() && text.back() == '\n') text.pop_back();
    lastError_ = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    return code;
  }

  // Everything in the scratch tree but the script and what it wrote.
  std::map<std::string, std::string> Everything() const {
    std::map<std::string, std::string> tree = Snapshot(base_);
    tree.erase("plan.bat");
    tree.erase("stderr.txt");
    return tree;
  }

  testing::TempTree tree_;
  fs::path base_{tree_.Root()};
  fs::path root_{base_ / "Media dir"};
  fs::path elsewhere_{base_ / "elsewhere"};
  // Never removed between runs: Wine may still hold a finished run's working folder for a moment.
  fs::path runFrom_{base_ / "run"};
  std::string lastError_;
};

// What the batch file says when it stops at `path`, no folder, in Chinese, the language the
// tests run in; in the system's text, as cmd reads and writes it.
std::string NotAFolder(const fs::path& path) {
  return SystemText("discsplit：") + '"' + path.string() + '"' +
         SystemText(" 不是目录，因此未移动任何项目。");
}

// A file put in place of a folder on the way of the moves: of a split folder before the first
// run, or of a folder inside a disc folder between a partial run and a rerun. The script stops
// before anything moves, naming it. (A junction or a directory link in their place is not seen:
// cmd treats them as folders.)
TEST_F(BatchScriptRun, AFileInPlaceOfAFolderOnTheWayStopsTheScriptBeforeAnythingMoves) {
  struct Case {
    const char* what;
    bool afterPartialRun;
    const char* stopsAt;  // below the chosen folder
  };
  const std::vector<Case> cases = {
      {"split folder is a file", false, "Photos"},
      {"a part's parent is a file", false, "Photos/2020"},
      {"folder inside a disc folder is a file", true, "0001/Photos"},
      {"deeper folder inside a disc folder is a file", true, "0002/Photos/2019"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeSplitTree();
    if (c.afterPartialRun) {
      // Where a run stopped after its first move leaves the folder.
      for (const char* folder : {"0001/Photos/2019", "0001/Photos/2020", "0002/Photos/2019"}) {
        fs::create_directories(root_ / folder);
      }
      fs::rename(root_ / "Photos/2019/a.jpg", root_ / "0001/Photos/2019/a.jpg");
    }
    fs::rename(root_ / c.stopsAt, elsewhere_ / "moved away");
    WriteBytes(root_ / c.stopsAt, "a file");
    std::map<std::string, std::string> expected = Everything();
    expected.emplace("Media dir/0001", "dir");  // the disc folders' lines come first
    expected.emplace("Media dir/0002", "dir");

    EXPECT_EQ(RunScript(SplitRows, 2), 1U);
    EXPECT_EQ(lastError_, NotAFolder(root_ / fs::path(c.stopsAt).make_preferred()));
    EXPECT_EQ(Everything(), expected);
  }
}

// Once every part has moved, each split folder the moves emptied is gone, innermost first; one
// that still holds anything stays with it.
TEST_F(BatchScriptRun, SplitFoldersTheMovesEmptiedAreRemoved) {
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
      {"a file made after the listing keeps its folder and those above it",
       {},
       "Photos/2019/new.txt",
       {{"Photos", "dir"}, {"Photos/2019", "dir"}, {"Photos/2019/new.txt", "file:new"}}},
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

    EXPECT_EQ(RunScript(rows, 2), 0U) << lastError_;
    EXPECT_EQ(Snapshot(root_), expected);
    (void)RunScript(rows, 2);  // a second run finds everything moved
    EXPECT_EQ(Snapshot(root_), expected);
  }
}

// The message in the run's language, the path as it is.
TEST_F(BatchScriptRun, TheMessageFollowsTheLanguage) {
  const std::vector<std::pair<Language, std::string>> cases = {
      {Language::Chinese, SystemText("discsplit：%1 不是目录，因此未移动任何项目。")},
      {Language::English, "discsplit: %1 is not a folder, so nothing was moved"},
  };
  const Language before = CurrentLanguage();
  for (const auto& [language, message] : cases) {
    SCOPED_TRACE(language == Language::English ? "English" : "Chinese");
    UseLanguage(language);
    MakeSplitTree();
    WriteBytes(root_ / "0002", "a file");
    EXPECT_EQ(RunScript(SplitRows, 2), 1U);
    EXPECT_EQ(lastError_, Arg(message, {'"' + (root_ / "0002").string() + '"'}));
  }
  UseLanguage(before);
}

}  // namespace
}  // namespace discsplit
