// The folder listing on Windows: hidden and system entries, the ANSI code page, names it
// cannot hold.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "discsplit/platform/files.h"
#include "discsplit/survey/folder_listing.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using discsplit::testing::TempTree;
using Row = std::tuple<std::string, std::string, std::string>;  // kind, size, disc

// Converts through the ANSI code page, the one the narrow paths of these tests are in. The buffer
// starts with one wide character per byte, which is enough because no character takes more UTF-16
// units than it has bytes; the result is then cut to the length written.
std::wstring Wide(const std::string& narrow) {
  std::wstring wide(narrow.size(), L'\0');
  const int length = ::MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()),
                                           wide.data(), static_cast<int>(wide.size()));
  // A failed conversion and an empty input both return 0, and both give an empty string here.
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return wide;
}

// Takes the name as wide text so that a test can create names the code page has no characters for;
// only the folder goes through Wide.
void MakeWideFile(const std::string& folder, const std::wstring& name, size_t bytes) {
  const HANDLE file = ::CreateFileW((Wide(folder) + L"\\" + name).c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // ASSERT leaves this helper only, not the test that called it, so a failed creation skips the
  // write and the test goes on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string data(bytes, 'w');
  DWORD written = 0;
  EXPECT_NE(::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr), 0);
  ::CloseHandle(file);
}

// Keying by name leaves the order of the rows out of the comparison. Two rows of the same name
// would fall together, the later one replacing the earlier.
std::map<std::string, Row> RowsByName(const EntryTable& table) {
  std::map<std::string, Row> rows;
  for (int i = 0; i < table.Count(); ++i) {
    rows[table.Cell(i, NameColumn)] = {table.Cell(i, KindColumn), table.Cell(i, SizeColumn),
                                       table.Cell(i, DiscColumn)};
  }
  return rows;
}

// The kind texts as the ANSI code page writes them.
TEST(FolderListingWin32, KindTextsAreInTheAnsiCodePage) {
  const std::map<UINT, std::pair<std::string, std::string>> expected = {
      {936, {"\xc4\xbf\xc2\xbc", "\xce\xc4\xbc\xfe"}},
      {1252, {"??", "??"}},
  };
  const auto found = expected.find(::GetACP());
  if (found == expected.end()) GTEST_SKIP() << "no texts for code page " << ::GetACP();
  EXPECT_EQ(FolderKindText(), found->second.first);
  EXPECT_EQ(FileKindText(), found->second.second);
}

TEST(FolderListingWin32, HiddenSystemAndHugeFilesCount) {
  TempTree tree;
  tree.File("one", 1);
  tree.File("four k", 4096);
  tree.File("sub/inner", 3000);
  tree.File("sub/secret", 2049);
  tree.File("huge", (int64_t{4} << 30) + 1);
  tree.File("deep/huge", (int64_t{4} << 30) + 1);
  // Both files in sub take two blocks of 2048 bytes (3000 and 2049 bytes), so sub shows 4 * 2 = 8
  // KB. Were the hidden system file passed over, it would show 4.
  ASSERT_NE(::SetFileAttributesW(Wide(tree.Path("sub/secret")).c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0);
  ASSERT_NE(::SetFileAttributesW(Wide(tree.Path("one")).c_str(), FILE_ATTRIBUTE_HIDDEN), 0);

  EntryTable table;
  SurveyReport report;
  ListFolder(tree.Root(), table, report);
  const std::string file = FileKindText();
  const std::string folder = FolderKindText();
  // 2^32 + 1 bytes fill 2^21 blocks and one byte of another, so the KB are 2 * (2^21 + 1) =
  // 4194306. A size cut to its low 32 bits would be 1 byte and show 2.
  const std::string hugeKB = std::to_string(2 * ((int64_t{2} << 20) + 1));
  const std::map<std::string, Row> expected = {
      {"one", {file, "2", "    "}},        {"four k", {file, "4", "    "}},
      {"sub", {folder, "8", "    "}},      {"huge", {file, hugeKB, "    "}},
      {"deep", {folder, hugeKB, "    "}},
  };
  EXPECT_EQ(RowsByName(table), expected);
  EXPECT_TRUE(report.Complete());
}

// A top-level name with no exact form in the code page gets no row (so the script cannot move
// a wrong path) and is reported; deeper down it is measured like any other.
TEST(FolderListingWin32, NameTheCodePageCannotHoldIsReportedNotListed) {
  if (::GetACP() == CP_UTF8) GTEST_SKIP() << "every name has a UTF-8 form";
  TempTree tree;
  tree.File("kept", 2049);
  tree.Folder("folder");
  MakeWideFile(tree.Root(), L"\u05d0.txt", 10);
  ASSERT_NE(::CreateDirectoryW((Wide(tree.Root()) + L"\\x\u05d0").c_str(), nullptr), 0);
  ASSERT_NE(::CreateDirectoryW((Wide(tree.Path("folder")) + L"\\\u05d0").c_str(), nullptr), 0);
  // Inside "folder" these 3000 bytes take two blocks and the 1-byte file below takes one, which
  // makes the 6 KB expected of it.
  MakeWideFile(tree.Path("folder"), L"\u05d0\\inner", 3000);
  MakeWideFile(tree.Path("folder"), L"\u05d0\u05d1", 1);

  EntryTable table;
  SurveyReport report;
  ListFolder(tree.Root(), table, report);
  const std::map<std::string, Row> expected = {
      {"kept", {FileKindText(), "4", "    "}},
      {"folder", {FolderKindText(), "6", "    "}},
  };
  EXPECT_EQ(RowsByName(table), expected);

  // Checked before the problems go into a map, where two with the same path would count as one.
  ASSERT_EQ(report.unreadable, 2);
  std::map<std::string, int> problems;
  for (const SurveyReport::Problem& problem : report.problems) problems[problem.path] = problem.error;
  // The reported path has "?" in place of the character that could not be converted.
  const std::map<std::string, int> expectedProblems = {
      {JoinPath(tree.Root(), "?.txt"), ERROR_NO_UNICODE_TRANSLATION},
      {JoinPath(tree.Root(), "x?"), ERROR_NO_UNICODE_TRANSLATION},
  };
  EXPECT_EQ(problems, expectedProblems);
}

}  // namespace
}  // namespace discsplit
