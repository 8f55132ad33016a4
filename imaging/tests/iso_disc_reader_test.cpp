// Images made by xorriso with and without Rock Ridge and Joliet, read with IsoDiscReader: the
// richest names the image has, sizes, contents; and the texts when it cannot read.

#include "discsplit/imaging/iso_disc_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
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
