// Images made by xorriso with and without Rock Ridge and Joliet, read with IsoDiscReader: the
// richest names the image has, sizes, contents; and the texts when it cannot read.

#include "discsplit/imaging/iso_disc_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "image_check.h"
#include "image_tree.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using testing::Quoted;
using testing::RunShell;
using testing::TempTree;

std::vector<std::string> Paths(DiscReader& reader) {
  std::vector<std::string> paths;
  for (const DiscFile& file : reader.Files()) paths.push_back(file.path);
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(IsoDiscReader, PrefersRockRidgeThenJolietThenIsoNames) {
  if (!testing::HaveXorriso()) GTEST_SKIP() << "xorriso is not installed (scripts/setup.sh installs it)";
  TempTree tree;
  tree.Write("disc/Mixed Case folder/a rather long file name.text", "hello");
  const struct {
    const char* options;
    std::vector<std::string> paths;
  } cases[] = {
      {"-R -J", {"Mixed Case folder/a rather long file name.text"}},
      {"--norock -J", {"Mixed Case folder/a rather long file name.text"}},
      {"--norock", {"MIXED_CA/A_RATHER.TEX"}},
  };
  for (const auto& c : cases) {
    const std::string image = tree.Path(std::string("image ") + c.options + ".iso");
    const testing::CommandResult made =
        RunShell(std::string("xorriso -as mkisofs ") + c.options + " -o " + Quoted(image) + " " +
                 Quoted(tree.Path("disc")) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    IsoDiscReader reader(image);
    EXPECT_EQ(Paths(reader), c.paths) << c.options;
    std::string contents;
    reader.Read(c.paths[0], [&](std::span<const std::byte> bytes) {
      contents.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
    EXPECT_EQ(contents, "hello") << c.options;
  }
}

// What each entry is, as the reader lists it: kind, size and, for a link, its target.
std::map<std::string, std::string> Kinds(DiscReader& reader) {
  std::map<std::string, std::string> kinds;
  for (const DiscFile& entry : reader.Entries()) {
    switch (entry.kind) {
      case DiscEntryKind::Folder: kinds[entry.path] = "folder"; break;
      case DiscEntryKind::Link: kinds[entry.path] = "link to " + entry.linkTarget; break;
      case DiscEntryKind::File: kinds[entry.path] = std::to_string(entry.size) + " bytes"; break;
    }
  }
  return kinds;
}

// Rock Ridge keeps a link as a link, whoever made the image: the reader says where it leads,
// reads it as empty, and lists it among the files. Joliet alone has no links.
TEST(IsoDiscReader, ListsLinksWithTheirTargetsAndFolders) {
  if (!testing::HaveXorriso()) GTEST_SKIP() << "xorriso is not installed (scripts/setup.sh installs it)";
  TempTree tree;
  tree.Write("disc/a/one.txt", "one");
  tree.Link("disc/a/to one", "one.txt");
  tree.Link("disc/a/to nowhere", "../gone/\xe5\x90\x8d");
  tree.Link("disc/to a", "a");
  const std::map<std::string, std::string> expected = {
      {"a", "folder"},
      {"a/one.txt", "3 bytes"},
      {"a/to one", "link to one.txt"},
      {"a/to nowhere", "link to ../gone/\xe5\x90\x8d"},
      {"to a", "link to a"},
  };
  const std::string ours = tree.Path("ours.iso");
  ASSERT_TRUE(WriteDiscImage({"V", IsoLevel::One, {{"a", tree.Path("disc/a")}, {"to a", tree.Path("disc/to a")}}},
                             ours));
  const std::string theirs = tree.Path("xorriso.iso");
  const testing::CommandResult made = RunShell("xorriso -as mkisofs -R -J -o " + Quoted(theirs) +
                                               " " + Quoted(tree.Path("disc")) + " 2>&1");
  ASSERT_EQ(made.status, 0) << made.out;
  for (const std::string& image : {ours, theirs}) {
    IsoDiscReader reader(image);
    EXPECT_EQ(Kinds(reader), expected) << image;
    std::vector<std::string> files;
    for (const DiscFile& file : reader.Files()) files.push_back(file.path);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a/one.txt", "a/to nowhere", "a/to one", "to a"}));
    std::string contents = "untouched";
    reader.Read("a/to one", [&](std::span<const std::byte>) { contents = "read"; });
    EXPECT_EQ(contents, "untouched");
  }

  const std::string joliet = tree.Path("joliet.iso");
  ASSERT_EQ(RunShell("xorriso -as mkisofs --norock -J -o " + Quoted(joliet) + " " +
                     Quoted(tree.Path("disc")) + " 2>&1")
                .status,
            0);
  IsoDiscReader jolietReader(joliet);
  EXPECT_EQ(Kinds(jolietReader),
            (std::map<std::string, std::string>{{"a", "folder"}, {"a/one.txt", "3 bytes"}}));
}

TEST(IsoDiscReader, NamesWhatItCannotRead) {
  TempTree tree;
  tree.Write("not an image.iso", std::string(40000, 'x'));
  const std::string path = tree.Path("not an image.iso");
  try {
    IsoDiscReader reader(path);
    FAIL() << "no error";
  } catch (const ImageError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("无法读取光盘映像“" + path + "”：", 0), 0u) << e.what();
  }

  tree.Write("disc/file", "x");
  ASSERT_TRUE(WriteDiscImage({"V", IsoLevel::One, {{"file", tree.Path("disc/file")}}}, tree.Path("good.iso")));
  IsoDiscReader reader(tree.Path("good.iso"));
  try {
    reader.Read("missing", [](std::span<const std::byte>) {});
    FAIL() << "no error";
  } catch (const ImageError& e) {
    EXPECT_EQ(std::string(e.what()), "映像中没有文件“missing”。");
  }
}

}  // namespace
}  // namespace discsplit
