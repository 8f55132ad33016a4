/*
 * Checks how a folder becomes table rows, one for each entry directly in it, with a kind text, the
 * name, the size and a blank disc cell. The size is twice the number of blocks of everything
 * beneath the entry, so a file of 1 byte shows "2". Each test builds a temporary tree, lists it
 * and compares the table and the report with what the tree holds. Parts that cannot be read have
 * to show 0, or leave the table empty, and appear in the report; tests that depend on permissions
 * do their listing as an unprivileged user.
 */
#include "discsplit/survey/folder_listing.h"

#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using discsplit::testing::RunUnprivileged;
using discsplit::testing::TempTree;
using Row = std::tuple<std::string, std::string, std::string, std::string>;

std::vector<Row> Rows(const EntryTable& table) {
  std::vector<Row> rows;
  for (int i = 0; i < table.Count(); ++i) {
    rows.emplace_back(table.Cell(i, KindColumn), table.Cell(i, NameColumn),
                      table.Cell(i, SizeColumn), table.Cell(i, DiscColumn));
  }
  return rows;
}

// Searches the folder a second time to learn its order, which the file system chooses. The folder
// must not change between this and the listing it is compared with.
std::vector<std::string> SearchOrder(const std::string& dir) {
  std::vector<std::string> names;
  FolderSearch search(dir);
  DirEntry entry;
  while (search.Next(entry)) names.push_back(entry.name);
  return names;
}

TEST(FolderListing, KindTextsAreUtf8) {
  // Written as bytes, the expected text does not depend on the encoding the compiler assumes for
  // this source.
  EXPECT_EQ(FolderKindText(), "\xe7\x9b\xae\xe5\xbd\x95");
  EXPECT_EQ(FileKindText(), "\xe6\x96\x87\xe4\xbb\xb6");
  EXPECT_EQ(std::string(NoDiscYet), "    ");
}

TEST(FolderListing, OneRowForEachTopLevelEntryInSearchOrder) {
  TempTree tree;
  tree.File("one", 1);
  tree.File("four k", 4096);
  tree.File("sub/inner", 3000);
  EntryTable table;
  SurveyReport report;
  ListFolder(tree.Root(), table, report);

  // 1 byte is 1 block and shows "2"; 4096 bytes are 2 blocks and 3000 round up to 2, so both show
  // "4".
  const std::map<std::string, Row> expected = {
      {"one", {"文件", "one", "2", "    "}},
      {"four k", {"文件", "four k", "4", "    "}},
      {"sub", {"目录", "sub", "4", "    "}},
  };
  std::vector<Row> inSearchOrder;
  // at() throws on a name that is not expected, so a stray entry fails the test instead of adding
  // an empty row.
  for (const std::string& name : SearchOrder(tree.Root())) inSearchOrder.push_back(expected.at(name));
  EXPECT_EQ(Rows(table), inSearchOrder);
  EXPECT_TRUE(report.Complete());
}

TEST(FolderListing, SizesAreTwiceTheBlocksOfEachEntrysPath) {
  TempTree tree;
  tree.File(".hidden", 2049);
  tree.File("big", (int64_t{5} << 30) + 1);
  tree.File("empty", 0);
  tree.File("deep/a/b/c", 10000);
  tree.File("deep/a/d", 1);
  tree.Folder("hollow/x/y");
  tree.Link("link-to-folder", "deep");
  tree.Link("link-to-file", "big");
  tree.Link("dangling", "nowhere");
  // Leads back to the tree's root. Listing takes links as links, so it adds nothing to the size of
  // `deep`.
  tree.Link("deep/a/up", "../..");
  tree.File("with space/100% \"q\"\n\xff", 5000);

  EntryTable table;
  SurveyReport report;
  ListFolder(tree.Root(), table, report);
  ASSERT_EQ(table.Count(), 9);
  std::set<std::string> names;
  for (int i = 0; i < table.Count(); ++i) {
    const std::string& name = table.Cell(i, NameColumn);
    SCOPED_TRACE(name);
    names.insert(name);
    const std::string path = JoinPath(tree.Root(), name);
    EXPECT_EQ(table.Cell(i, SizeColumn), IntToStr(2 * GetEntrySize(path, BlockSize)));
    // A link carries no directory attribute, wherever it leads.
    EXPECT_EQ(table.Cell(i, KindColumn),
              DirectoryExists(path) && !IsListedAsLink(path) ? "目录" : "文件");
    EXPECT_EQ(table.Cell(i, DiscColumn), "    ");
  }
  EXPECT_EQ(names, (std::set<std::string>{".hidden", "big", "empty", "deep", "hollow", "link-to-folder",
                                          "link-to-file", "dangling", "with space"}));
  EXPECT_TRUE(report.Complete());

  // The figures themselves, so the comparison above cannot agree on a wrong walk.
  std::map<std::string, std::string> sizes;
  for (int i = 0; i < table.Count(); ++i) sizes[table.Cell(i, NameColumn)] = table.Cell(i, SizeColumn);
  // 5 GiB and one byte are 2621441 blocks, doubled to 5242882.
  EXPECT_EQ(sizes["big"], "5242882");
  EXPECT_EQ(sizes["link-to-file"], "0");  // the script moves the link, not what it leads to
  EXPECT_EQ(sizes[".hidden"], "4");
  // 10000 bytes take 5 blocks and 1 byte takes 1, so 6 blocks show as "12"; the link inside adds
  // none.
  EXPECT_EQ(sizes["deep"], "12");
  EXPECT_EQ(sizes["link-to-folder"], "0");
  EXPECT_EQ(sizes["hollow"], "0");
  EXPECT_EQ(sizes["dangling"], "0");
  EXPECT_EQ(sizes["with space"], "6");
}

TEST(FolderListing, NamesComeThroughByteForByte) {
  const std::set<std::string> names = {
      "with space", "100%", "%d %s", "it's", "\"quoted\"", "line\nbreak", "back\\slash",
      "\xff\xfe latin-1 caf\xe9", "目录", "trailing ", " leading",
  };
  TempTree tree;
  // 2049 bytes show "4", while the single byte inside the folder below shows "2", so the two kinds
  // of entry cannot be mixed up unnoticed.
  for (const std::string& name : names) tree.File(name, 2049);
  tree.File("folder \xa0\n%/inner", 1);
  EntryTable table;
  SurveyReport report;
  ListFolder(tree.Root(), table, report);
  std::set<std::string> listed;
  for (int i = 0; i < table.Count(); ++i) {
    listed.insert(table.Cell(i, NameColumn));
    const bool folder = table.Cell(i, NameColumn) == "folder \xa0\n%";
    EXPECT_EQ(table.Cell(i, SizeColumn), folder ? "2" : "4");
  }
  std::set<std::string> expected = names;
  expected.insert("folder \xa0\n%");
  EXPECT_EQ(listed, expected);
}

TEST(FolderListing, AnEmptyFolderEmptiesTheTable) {
  TempTree first;
  first.File("a", 1);
  TempTree second;
  EntryTable table;
  SurveyReport report;
  ListFolder(first.Root(), table, report);
  ASSERT_EQ(table.Count(), 1);
  // Reuses the filled table, so the old row has to go even though no new one takes its place.
  ListFolder(second.Root(), table, report);
  EXPECT_EQ(table.Count(), 0);
  EXPECT_TRUE(report.Complete());
}

TEST(FolderListing, ASecondFolderReplacesTheFirst) {
  TempTree first;
  first.File("a", 1);
  first.File("b", 1);
  TempTree second;
  second.File("c", 2049);
  EntryTable table;
  SurveyReport report;
  ListFolder(first.Root(), table, report);
  // A disc number set by hand must not survive into the next listing, where the cell is blank
  // again.
  table.SetCell(0, DiscColumn, "1");
  ListFolder(second.Root(), table, report);
  EXPECT_EQ(Rows(table), (std::vector<Row>{{"文件", "c", "4", "    "}}));
}

TEST(FolderListing, AFolderThatCannotBeOpenedIsReported) {
  TempTree tree;
  tree.File("a", 1);
  struct Case {
    std::string dir;
    int error;
  };
  const Case cases[] = {{tree.Path("missing"), ENOENT}, {tree.Path("a"), ENOTDIR}};
  for (const Case& c : cases) {
    EntryTable table;
    // A failed listing must not leave old rows behind, because they would pass for the contents of
    // the new folder.
    table.Append("文件", "stale", "2", "    ");
    SurveyReport report;
    ListFolder(c.dir, table, report);
    EXPECT_EQ(table.Count(), 0);
    ASSERT_EQ(report.unreadable, 1);
    // The report names the chosen folder itself, with the error that opening it gave: ENOENT for a
    // missing path, ENOTDIR for a file.
    EXPECT_EQ(report.problems.at(0).path, c.dir);
    EXPECT_EQ(report.problems.at(0).error, c.error);
  }
}

// Lists `dir` as a user without privileges (root reads everything) and hands back the rows and
// the report as text.
std::string ListUnprivileged(const std::string& dir) {
  return RunUnprivileged([&] {
    EntryTable table;
    SurveyReport report;
    ListFolder(dir, table, report);
    std::string text;
    for (int i = 0; i < table.Count(); ++i) {
      // One line per row, so this suits only names without a line break.
      text += table.Cell(i, NameColumn) + "=" + table.Cell(i, SizeColumn) + "\n";
    }
    text += "unreadable=" + std::to_string(report.unreadable) + "\n";
    for (const auto& problem : report.problems) {
      text += problem.path + " " + SystemErrorMessage(problem.error) + "\n";
    }
    return text;
  });
}

TEST(FolderListing, UnreadablePartsShowZeroAndAreReported) {
  TempTree tree;
  tree.File("d/open/x", 2049);
  tree.File("d/locked/secret", 100000);
  tree.File("d/plain", 1);
  tree.Mode("d/locked", 0000);
  const std::string text = ListUnprivileged(tree.Path("d"));
  // Rows come in the folder's own order, so the lines are compared regardless of order; a multiset
  // still notices a line that appears twice.
  std::multiset<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    // Every line of the text ends with a line break, so find always succeeds here and `start`
    // finishes exactly at the end.
    const size_t end = text.find('\n', start);
    lines.insert(text.substr(start, end - start));
    start = end + 1;
  }
  // 2049 bytes show 4 and 1 byte shows 2. The 100000 bytes behind the locked folder add nothing,
  // and that folder is the only problem reported.
  EXPECT_EQ(lines, (std::multiset<std::string>{
                       "open=4", "locked=0", "plain=2", "unreadable=1",
                       tree.Path("d/locked") + " " + SystemErrorMessage(EACCES)}));
}

TEST(FolderListing, AnUnreadableChosenFolderGivesAnEmptyTableAndAReport) {
  TempTree tree;
  tree.File("d/x", 1);
  tree.Mode("d", 0000);
  // No name=size line comes before the count, so the table was empty.
  EXPECT_EQ(ListUnprivileged(tree.Path("d")),
            "unreadable=1\n" + tree.Path("d") + " " + SystemErrorMessage(EACCES) + "\n");
}

}  // namespace
}  // namespace discsplit
