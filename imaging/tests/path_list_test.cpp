// Path lists and the script that images or burns each disc from them, run for real with xorriso.

#include "discsplit/imaging/path_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "discsplit/imaging/iso_disc_reader.h"
#include "image_check.h"
#include "image_tree.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedFiles;
using testing::Quoted;
using testing::RunShell;
using testing::TempTree;

TEST(PathList, EscapesWhatMkisofsSplitsOn) {
  const struct {
    Graft graft;
    std::string line;
  } cases[] = {
      {{"Album", "/data/Album"}, "/Album=/data/Album"},
      {{"Photos/2019", "/data/Photos/2019"}, "/Photos/2019=/data/Photos/2019"},
      {{"a=b", "/d/a=b"}, "/a\\=b=/d/a\\=b"},
      {{"back\\slash", "/d/back\\slash"}, "/back\\\\slash=/d/back\\\\slash"},
      {{"it's 100% 中文", "/d/it's 100% 中文"}, "/it's 100% 中文=/d/it's 100% 中文"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathListLine(c.graft), c.line) << c.graft.discPath;
}

TEST(PathList, RefusesANameWithANewlineAndWritesNothing) {
  TempTree out;
  const DiscLayout layout{"V", IsoLevel::One, {{"ok", "/d/ok"}, {"two\nlines", "/d/two\nlines"}}};
  try {
    WritePathList(layout, out.Path("0001.list"));
    FAIL() << "no error";
  } catch (const ImageError& e) {
    EXPECT_EQ(std::string(e.what()), "“/d/two\nlines”的名字中有换行符，路径列表写不下，未生成列表。");
  }
  EXPECT_TRUE(fs::is_empty(out.Root()));
}

// Two discs of awkward names, imaged and then "burned" (to a file) by the script.
class PathListScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveXorriso()) GTEST_SKIP() << "xorriso is not installed (scripts/setup.sh installs it)";
    for (const std::string& name : std::vector<std::string>{"with space", "100% sure", "it's \"quoted\"", "caf\xe9", "中文",
                                   "a=b\\c", "$(touch pwned)", std::string(200, 'L')})
      tree_.Write("Album/" + name, "contents of " + name);
    tree_.Folder("Album/deep/a/b/c/d/e/f/g/h/i");
    tree_.Write("Album/deep/a/b/c/d/e/f/g/h/i/j.txt", "deep");
    tree_.Link("Album/link", "with space");
    tree_.Write("Photos/2019/IMG 1.jpg", "jpeg");
    tree_.Write("it's a file=yes", "loose");
    discs_ = {{"ALBUM_0001", IsoLevel::One, {{"Album", tree_.Path("Album")}}},
              {"MIXED_0002", IsoLevel::One,
               {{"Photos/2019", tree_.Path("Photos/2019")}, {"Loose/it's a file=yes", tree_.Path("it's a file=yes")}}}};
    std::vector<PathListDisc> listed;
    for (size_t i = 0; i < discs_.size(); ++i) {
      const std::string number = "000" + std::to_string(i + 1);
      WritePathList(discs_[i], out_.Path(number + ".list"));
      listed.push_back({number + ".list", "it's disc " + number + ".iso", discs_[i].volumeId, discs_[i].level});
    }
    script_ = out_.Path("make images.sh");
    std::ofstream(script_) << PathListScript(listed);
  }
  TempTree tree_;
  TempTree out_;
  std::vector<DiscLayout> discs_;
  std::string script_;
};

TEST_F(PathListScriptRun, ImagesEveryDiscAsWriteDiscImageDoes) {
  const testing::CommandResult run = RunShell("cd / && sh " + Quoted(script_) + " 2>&1");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(fs::exists("/pwned"));
  for (size_t i = 0; i < discs_.size(); ++i) {
    const std::string image = out_.Path("it's disc 000" + std::to_string(i + 1) + ".iso");
    IsoDiscReader reader(image);
    testing::ExpectReaderMatches(reader, ExpectedFiles(discs_[i].grafts));
    const std::string ours = out_.Path("ours.iso");
    ASSERT_TRUE(WriteDiscImage(discs_[i], ours));
    EXPECT_EQ(testing::ImageSectors(image), testing::ImageSectors(ours)) << image;
  }
}

TEST_F(PathListScriptRun, BurnsEachDiscInTurn) {
  // xorriso takes a "stdio:" file for a drive; /dev/null reads as a blank disc every time.
  const testing::CommandResult both =
      RunShell("printf '\\n' | sh " + Quoted(script_) + " burn stdio:/dev/null 2>&1");
  ASSERT_EQ(both.status, 0) << both.out;
  EXPECT_EQ(both.out.find("（ALBUM_0001）"), std::string::npos) << "a prompt for the first disc";
  EXPECT_NE(both.out.find("请放入一张空白光盘（MIXED_0002），然后按回车键。"), std::string::npos) << "no prompt for the second disc";

  const std::string one = out_.Path("second only.sh");
  const std::vector<PathListDisc> second = {{"0002.list", "unused.iso", "MIXED_0002", IsoLevel::One}};
  std::ofstream(one) << PathListScript(second, true);
  const std::string drive = out_.Path("drive.iso");
  const testing::CommandResult run = RunShell("sh " + Quoted(one) + " '' " + Quoted("stdio:" + drive) + " 2>&1");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_FALSE(fs::exists(out_.Path("unused.iso")));
  IsoDiscReader reader(drive);
  testing::ExpectReaderMatches(reader, ExpectedFiles(discs_[1].grafts));
}

}  // namespace
}  // namespace discsplit
