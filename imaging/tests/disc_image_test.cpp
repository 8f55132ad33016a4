// Images made from real trees with awkward names, read back with IsoDiscReader and with xorriso,
// and their real size against xorriso and the image accounting.

#include "discsplit/imaging/disc_image.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "discsplit/imaging/iso_disc_reader.h"
#include "discsplit/imaging/plan_images.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/iso_accounting.h"
#include "discsplit/planning/medium.h"
#include "discsplit/survey/folder_survey.h"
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

struct ExpectedFileOnDisc {
  std::string source;  // whose bytes it holds; empty for a link
  int64_t size = 0;
};

constexpr std::uintmax_t OverFourGiB = (std::uintmax_t{1} << 32) + 3 * 1024 * 1024 + 17;

// A file of `bytes` that no block of zeros could stand in for.
void RandomFile(const TempTree& tree, const std::string& relative, size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string data(bytes, '\0');
  for (char& c : data) c = static_cast<char>(random() % 255 + 1);
  tree.Write(relative, data);
}

// One graft a top-level entry of `root`, named as on disk.
std::vector<Graft> RootGrafts(const std::string& root) {
  std::vector<Graft> grafts;
  for (const fs::directory_entry& child : fs::directory_iterator(root))
    grafts.push_back({child.path().filename().native(), child.path().native()});
  return grafts;
}

bool HaveXorriso() { return testing::HaveXorriso(); }

class DiscImage : public ::testing::Test {
 protected:
  void SetUp() override { out_ = out_tree_.Root(); }
  [[nodiscard]] std::string Iso(const std::string& name = "disc.iso") const { return out_ + "/" + name; }
  [[nodiscard]] std::vector<std::string> OutputNames() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& child : fs::directory_iterator(out_))
      names.push_back(child.path().filename().native());
    return names;
  }
  TempTree tree_;
  TempTree out_tree_;
  std::string out_;
};

// The awkward tree: every kind of name that breaks tools, deep folders, a sparse file over
// 4 GiB with data at both ends, a link, real data.
class AwkwardImage : public DiscImage {
 protected:
  void SetUp() override {
    DiscImage::SetUp();
    const std::vector<std::string> names = {
        "with space", "100% sure", "it's \"quoted\"", "caf\xe9 latin-1", "中文文件名",
        std::string(200, 'L'), "a=b\\c", "semi;colon", ".hidden", "trailing dot."};
    unsigned seed = 1;
    for (const std::string& name : names) {
      RandomFile(tree_, "Album/" + name, 1000 + seed * 777, seed);
      ++seed;
    }
    tree_.Write("Album/empty", "");
    RandomFile(tree_, "Album/2048 exactly", 2048, 99);
    std::string deep = "Album/deep";
    for (int level = 0; level < 12; ++level) deep += "/level " + std::to_string(level);
    tree_.Folder(deep);
    RandomFile(tree_, deep + "/bottom.txt", 5000, 7);
    tree_.Link("Album/link to empty", "empty");
    tree_.Link("Album/dangling", "nowhere/at all");
    RandomFile(tree_, "Photos/2019/IMG 0001.jpg", 300000, 11);
    RandomFile(tree_, "Photos/2019/中文 照片.jpg", 70000, 12);
    RandomFile(tree_, "Photos/2020/skipped.jpg", 1000, 13);  // not grafted
    RandomFile(tree_, "loose file.bin", 123457, 14);
    tree_.SparseFile("Big/huge.bin", OverFourGiB);
    {
      std::fstream big(tree_.Path("Big/huge.bin"), std::ios::binary | std::ios::in | std::ios::out);
      big << "head";
      big.seekp(static_cast<std::streamoff>(OverFourGiB - 4));
      big << "tail";
    }
    spec_.volumeId = "AWKWARD_0001";
    spec_.level = IsoLevel::Three;
    spec_.grafts = {{"Album", tree_.Path("Album")},
                    {"Photos/2019", tree_.Path("Photos/2019")},
                    {"Loose/Deeper/loose file.bin", tree_.Path("loose file.bin")},
                    {"Big", tree_.Path("Big")}};
  }
  DiscLayout spec_;
};


// The real image against what xorriso makes of the same folder and what the accounting counts:
// the accounting must stay an upper bound for the images this layer writes.
struct SizeCase {
  const char* label;
  std::function<void(const TempTree&)> make;
};

std::string Padded(int n) { return (n < 10 ? "00" : n < 100 ? "0" : "") + std::to_string(n); }

const SizeCase SizeCases[] = {
    {"many small files",
     [](const TempTree& tree) {
       for (int folder = 0; folder < 20; ++folder)
         for (int file = 0; file < 120; ++file)
           tree.SparseFile("src/module_" + Padded(folder) + "/source_file_" + Padded(file) +
                               (file % 2 ? ".c" : ".h"),
                           static_cast<std::uintmax_t>(1000 + (file * 7919 + folder * 104729) % 40000));
     }},
    {"deep folders",
     [](const TempTree& tree) {
       std::string path = "deep";
       for (int level = 0; level < 40; ++level) {
         path += "/level " + Padded(level) + " folder";
         tree.Write(path + "/file at level " + std::to_string(level) + ".txt", "x");
       }
     }},
    {"long, non-ASCII and non-UTF-8 names",
     [](const TempTree& tree) {
       const std::vector<std::string> names = {
           std::string(255, 'n'), std::string(200, 'm') + ".extension", "中文名字的文件夹里面有很多很多的文字比六十四个字符还要长得多得多得多得多得多得多得多得多的名字.txt",
           "emoji 😀😀😀 name.txt", "Ünïcödé Äccents.mp3", "caf\xe9.txt", "a\xff\xfe" "b", "trailing dot.",
           "x.y.z.w.tar.gz", "100% \"quoted\" 'name'"};
       for (const std::string& name : names) tree.Write("names/" + name, "abc");
       for (int i = 0; i < 30; ++i) tree.Write("names/" + std::string(70, 'p') + std::to_string(i) + ".txt", "");
       tree.Link("names/link", "caf\xe9.txt");
     }},
    {"a file over 4 GiB",
     [](const TempTree& tree) {
       tree.SparseFile("big/huge.bin", OverFourGiB);
       tree.SparseFile("big/after.bin", 5000);
       tree.Write("small", "s");
     }},
};

TEST_F(DiscImage, ImagesAreNoLargerThanXorrisosAndTheAccounting) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed (scripts/setup.sh installs it)";
  const SectorCount dvd = MediumByName("dvd+r").Sectors();
  for (const SizeCase& c : SizeCases) {
    TempTree tree;
    c.make(tree);
    const std::vector<ImageNode> entries = testing::CollectDisc(tree.Root());
    const IsoLevel level = NeededIsoLevel(entries);
    DiscLayout layout{"SIZE_0001", level, RootGrafts(tree.Root())};
    ASSERT_TRUE(WriteDiscImage(layout, Iso())) << c.label;
    const int64_t real = testing::ImageSectors(Iso());
    const std::optional<SectorCount> xorriso = testing::XorrisoSectors(tree.Root(), ImageOptions(level));
    ASSERT_TRUE(xorriso.has_value()) << c.label;
    const SectorCount counted = DiscImageSectors(entries);
    std::cout << "[ sectors  ] " << c.label << ": image " << real << ", xorriso " << *xorriso
              << ", accounting " << counted << "\n";
    EXPECT_EQ(real, *xorriso) << c.label;
    EXPECT_LE(real, counted) << c.label;
    EXPECT_LE(real, dvd) << c.label;
  }
}


// A failed image throws the text to show and leaves nothing in the target folder. Cases that
// need a reader without privileges (root reads and writes everything) run in a child process
// as nobody.
struct FailureCase {
  const char* label;
  bool unprivileged;
  // Makes the sources below `tree` and answers the layout and the target folder's setup.
  std::function<DiscLayout(const TempTree& tree, const std::string& out)> make;
  std::function<std::string(const TempTree& tree, const std::string& out)> text;
};

const FailureCase FailureCases[] = {
    {"a source that is not there", false,
     [](const TempTree& tree, const std::string&) {
       return DiscLayout{"F", IsoLevel::One, {{"gone", tree.Path("gone")}}};
     },
     [](const TempTree& tree, const std::string&) { return "无法读取“" + tree.Path("gone") + "”，未生成映像。"; }},
    {"an unreadable file deep in a grafted folder", true,
     [](const TempTree& tree, const std::string&) {
       tree.Write("Album/ok.txt", "fine");
       tree.Write("Album/inner/secret 100%.txt", "hidden");
       tree.Mode("Album/inner/secret 100%.txt", 0);
       return DiscLayout{"F", IsoLevel::One, {{"Album", tree.Path("Album")}}};
     },
     [](const TempTree& tree, const std::string&) {
       return "无法读取“" + tree.Path("Album/inner/secret 100%.txt") + "”，未生成映像。";
     }},
    {"an unreadable folder in a grafted folder", true,
     [](const TempTree& tree, const std::string&) {
       tree.Write("Album/locked/inside.txt", "x");
       tree.Mode("Album/locked", 0);
       return DiscLayout{"F", IsoLevel::One, {{"Album", tree.Path("Album")}}};
     },
     [](const TempTree& tree, const std::string&) { return "无法读取“" + tree.Path("Album/locked") + "”，未生成映像。"; }},
    {"a target folder that cannot be written", true,
     [](const TempTree& tree, const std::string& out) {
       tree.Write("Album/ok.txt", "fine");
       ::chmod(out.c_str(), 0555);
       return DiscLayout{"F", IsoLevel::One, {{"Album", tree.Path("Album")}}};
     },
     // The system's reason in the run's language, as the rest of the message.
     [](const TempTree&, const std::string& out) { return "无法写入“" + out + "/disc.iso”：权限不够"; }},
    {"two grafts at one place on the disc", false,
     [](const TempTree& tree, const std::string&) {
       tree.Write("a/x", "1");
       tree.Write("b/x", "2");
       return DiscLayout{"F", IsoLevel::One, {{"Same/x", tree.Path("a/x")}, {"Same/x", tree.Path("b/x")}}};
     },
     [](const TempTree&, const std::string&) { return std::string("光盘上的“Same/x”出现了两次。"); }},
    {"an empty name in a disc path", false,
     [](const TempTree& tree, const std::string&) {
       tree.Write("a/x", "1");
       return DiscLayout{"F", IsoLevel::One, {{"Photos//x", tree.Path("a/x")}}};
     },
     [](const TempTree&, const std::string&) { return std::string("光盘上的路径“Photos//x”无效。"); }},
};

TEST(DiscImageFailure, ThrowsTheTextAndLeavesNothing) {
  for (const FailureCase& c : FailureCases) {
    TempTree tree;
    TempTree out;
    ::chmod(tree.Root().c_str(), 0755);
    ::chmod(out.Root().c_str(), 0777);
    const DiscLayout layout = c.make(tree, out.Root());
    const std::string iso = out.Root() + "/disc.iso";
    const auto attempt = [&]() -> std::string {
      try {
        (void)WriteDiscImage(layout, iso);
        return "no error";
      } catch (const ImageError& e) {
        return e.what();
      }
    };
    const std::string text = c.unprivileged ? testing::RunUnprivileged(attempt) : attempt();
    EXPECT_EQ(text, c.text(tree, out.Root())) << c.label;
    ::chmod(out.Root().c_str(), 0755);
    EXPECT_TRUE(fs::is_empty(out.Root())) << c.label;
  }
}

// A source file changed while libisofs reads it into the image. The first progress report comes
// after 8 MiB of the image: libisofs, at most its ring of 16 MiB ahead, has opened the 300 MB
// file and is still inside it.
struct ChangeCase {
  const char* label;
  std::function<void(const std::string& path)> change;
  const char* how;
};

const ChangeCase ChangeCases[] = {
    {"shrunk", [](const std::string& path) { fs::resize_file(path, 1 << 20); }, "变短了"},
    {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }, "变长了"},
    {"replaced",
     [](const std::string& path) {
       std::ofstream(path + ".new") << "another file";
       fs::rename(path + ".new", path);
     },
     "被另一个文件替换了"},
    {"gone", [](const std::string& path) { fs::remove(path); }, "不见了"},
    {"written in place",
     [](const std::string& path) {
       std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
       file.seekp(200 << 20);
       file << "new bytes";
     },
     "被改写了"},
};

TEST(DiscImageFailure, AFileChangedWhileItIsReadLeavesNoImageAndIsNamed) {
  for (const ChangeCase& c : ChangeCases) {
    TempTree tree;
    TempTree out;
    tree.SparseFile("Album/big.bin", 300'000'000);
    tree.Write("Album/small.txt", "small");
    const std::string big = tree.Path("Album/big.bin");
    bool changed = false;
    ImageWriteOptions options;
    options.progress = [&](const ImageProgress&) {
      if (!changed) c.change(big);
      changed = true;
    };
    std::string text = "no error";
    try {
      (void)WriteDiscImage({"CHANGE", IsoLevel::One, {{"Album", tree.Path("Album")}}},
                           out.Root() + "/disc.iso", options);
    } catch (const ImageError& e) {
      text = e.what();
    }
    EXPECT_TRUE(changed) << c.label;
    EXPECT_EQ(text, "“" + big + "”在读入映像期间" + c.how + "，未生成映像。") << c.label;
    EXPECT_TRUE(fs::is_empty(out.Root())) << c.label;
  }
}

// A file that can no longer be opened when libisofs comes to it, its size and time unchanged, is
// named from libisofs' own report. Both files are made unreadable once libisofs is inside one
// of them, whichever it took first: the other is the one it cannot open.
TEST(DiscImageFailure, AFileThatCannotBeOpenedWhenItsTurnComesIsNamed) {
  TempTree tree;
  TempTree out;
  ::chmod(tree.Root().c_str(), 0755);
  ::chmod(out.Root().c_str(), 0777);
  tree.SparseFile("Album/first.bin", 300'000'000);
  tree.SparseFile("Album/second.bin", 300'000'000);
  // The unprivileged reader owns them, to take their permission away.
  constexpr uid_t Nobody = 65534;
  for (const char* name : {"Album/first.bin", "Album/second.bin"})
    ASSERT_EQ(::chown(tree.Path(name).c_str(), Nobody, Nobody), 0);
  const std::string iso = out.Root() + "/disc.iso";
  const std::string text = testing::RunUnprivileged([&]() -> std::string {
    ImageWriteOptions options;
    bool locked = false;
    options.progress = [&](const ImageProgress&) {
      if (!locked) {
        ::chmod(tree.Path("Album/first.bin").c_str(), 0);
        ::chmod(tree.Path("Album/second.bin").c_str(), 0);
      }
      locked = true;
    };
    try {
      (void)WriteDiscImage({"LOCKED", IsoLevel::One, {{"Album", tree.Path("Album")}}}, iso, options);
      return "no error";
    } catch (const ImageError& e) {
      return e.what();
    }
  });
  const auto unreadable = [&](const char* name) { return "无法读取“" + tree.Path(name) + "”，未生成映像。"; };
  EXPECT_TRUE(text == unreadable("Album/first.bin") || text == unreadable("Album/second.bin")) << text;
  EXPECT_TRUE(fs::is_empty(out.Root()));
}

// A file system of 4 MB for as long as it lives; Mounted() is false where mounting is not allowed.
class SmallFileSystem {
 public:
  SmallFileSystem() { mounted_ = ::mount("tmpfs", dir_.Root().c_str(), "tmpfs", 0, "size=4m") == 0; }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(dir_.Root().c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  [[nodiscard]] bool Mounted() const { return mounted_; }
  [[nodiscard]] const std::string& Root() const { return dir_.Root(); }

 private:
  TempTree dir_;
  bool mounted_ = false;
};

TEST(DiscImageFailure, TooLittleRoomIsSaidBeforeAnythingIsWritten) {
  SmallFileSystem small;
  if (!small.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  TempTree tree;
  RandomFile(tree, "Album/track", 8 * 1000 * 1000, 5);  // no zeros: the image needs it all
  std::string text = "no error";
  try {
    (void)WriteDiscImage({"ROOM", IsoLevel::One, RootGrafts(tree.Root())}, small.Root() + "/disc.iso");
  } catch (const ImageError& e) {
    text = e.what();
  }
  std::smatch needed;
  const std::regex shape("“" + small.Root() + "”所在的磁盘空间不足：映像需要 ([0-9]+) MB，只剩 4 MB。");
  ASSERT_TRUE(std::regex_match(text, needed, shape)) << text;
  EXPECT_GE(std::stoi(needed[1].str()), 9);  // 8 MB of data and a margin
  EXPECT_TRUE(fs::is_empty(small.Root()));
}

// A disc the accounting fills to its last sectors still fits its medium as a real image.
TEST_F(DiscImage, AFullDiscFitsItsMedium) {
  for (const Medium& medium : {MediumByName("cd74"), CustomMedium("300M")}) {
    TempTree tree;
    for (int i = 0; i < 300; ++i)
      tree.SparseFile("files/a file with a longer name " + std::to_string(i) + ".dat",
                      static_cast<std::uintmax_t>(1000 + i * 4099));
    tree.SparseFile("filler.bin", 0);
    SectorCount counted = DiscImageSectors(testing::CollectDisc(tree.Root()));
    int64_t filler = (medium.Sectors() - counted) * SectorBytes;
    for (;; filler -= SectorBytes) {
      fs::resize_file(tree.Path("filler.bin"), static_cast<std::uintmax_t>(filler));
      counted = DiscImageSectors(testing::CollectDisc(tree.Root()));
      if (counted <= medium.Sectors()) break;
    }
    ASSERT_GE(counted, medium.Sectors() - 2) << medium.name;
    ASSERT_TRUE(WriteDiscImage({"FULL_0001", IsoLevel::One, RootGrafts(tree.Root())}, Iso())) << medium.name;
    const int64_t real = testing::ImageSectors(Iso());
    std::cout << "[ sectors  ] full " << medium.name << ": image " << real << ", accounting "
              << counted << ", medium " << medium.Sectors() << "\n";
    EXPECT_LE(real, counted) << medium.name;
    EXPECT_LE(real, medium.Sectors()) << medium.name;
  }
}

TEST_F(AwkwardImage, ReadsBackInIsoDiscReaderAndXorrisoAsTheSourcesAre) {
  std::vector<ImageProgress> reports;
  ImageWriteOptions options;
  options.progress = [&](const ImageProgress& progress) { reports.push_back(progress); };
  ASSERT_TRUE(WriteDiscImage(spec_, Iso(), options));
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"disc.iso"});

  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().bytesWritten, reports.back().bytesPlanned);
  EXPECT_EQ(reports.back().bytesPlanned, static_cast<int64_t>(fs::file_size(Iso())));
  for (size_t i = 1; i < reports.size(); ++i)
    EXPECT_LT(reports[i - 1].bytesWritten, reports[i].bytesWritten);

  // The sparse source stays sparse in the image: blocks of zeros are not written.
  struct stat st {};
  ASSERT_EQ(::stat(Iso().c_str(), &st), 0);
  EXPECT_GT(st.st_size, static_cast<off_t>(OverFourGiB));
  EXPECT_LT(st.st_blocks * 512, 64 << 20);

  IsoDiscReader reader(Iso());
  testing::ExpectReaderMatches(reader, ExpectedFiles(spec_.grafts));

  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed (scripts/setup.sh installs it)";
  // Everything but the 4 GiB file, extracted by xorriso, compared with the sources.
  const std::string extracted = out_ + "/extracted";
  const testing::CommandResult extract =
      RunShell("xorriso -abort_on FAILURE -return_with SORRY 32 -indev " + Quoted(Iso()) +
          " -osirrox on -extract /Album " + Quoted(extracted + "/Album") + " -extract /Photos " +
          Quoted(extracted + "/Photos") + " -extract /Loose " + Quoted(extracted + "/Loose") +
          " 2>&1");
  ASSERT_EQ(extract.status, 0) << extract.out;
  std::vector<Graft> small(spec_.grafts.begin(), spec_.grafts.end() - 1);
  std::vector<Graft> got = {{"Album", extracted + "/Album"},
                            {"Photos/2019", extracted + "/Photos/2019"},
                            {"Loose/Deeper/loose file.bin", extracted + "/Loose/Deeper/loose file.bin"}};
  const auto expected = ExpectedFiles(small);
  const auto found = ExpectedFiles(got);
  ASSERT_EQ(expected.size(), found.size());
  for (const auto& [path, file] : expected) {
    ASSERT_TRUE(found.contains(path)) << path;
    const testing::ExpectedFile& back = found.at(path);
    EXPECT_EQ(back.link, file.link) << path;
    EXPECT_EQ(back.size, file.size) << path;
    if (file.link)
      EXPECT_EQ(fs::read_symlink(back.source), fs::read_symlink(file.source)) << path;
    else
      EXPECT_EQ(testing::ReadAll(back.source), testing::ReadAll(file.source)) << path;
  }
  // The big file's size as xorriso lists it.
  const testing::CommandResult listing =
      RunShell("xorriso -indev " + Quoted(Iso()) + " -find /Big -type f -exec lsdl 2>/dev/null");
  EXPECT_NE(listing.out.find(std::to_string(OverFourGiB)), std::string::npos) << listing.out;
}

// With followLinks a link is put on the disc as what it leads to; one that leads nowhere, or back
// into a folder on its own road down (the chosen folder and those above it included), stays a
// link of no size.
TEST_F(DiscImage, FollowedLinksAreImagedAsWhatTheyLeadTo) {
  tree_.Write("outside/file.txt", "outside file");
  tree_.Write("outside/dir/inner.txt", "inner file");
  tree_.Link("outside/dir/back up", "..");
  tree_.Write("chosen/Album/real.txt", "real");
  tree_.Link("chosen/Album/to file", "../../outside/file.txt");
  tree_.Link("chosen/Album/to dir", "../../outside/dir");
  tree_.Link("chosen/Album/to Album", ".");
  tree_.Link("chosen/Album/to chosen", "..");
  tree_.Link("chosen/Album/to root", "/");
  tree_.Link("chosen/Album/nowhere", "no such file");
  tree_.Link("chosen/Top", "../outside/dir");
  DiscLayout layout{"FOLLOW", IsoLevel::One, {{"Album", tree_.Path("chosen/Album")}, {"Top", tree_.Path("chosen/Top")}}};
  layout.followLinks = true;
  ASSERT_TRUE(WriteDiscImage(layout, Iso()));

  std::map<std::string, ExpectedFileOnDisc> expected = {
      {"Album/real.txt", {tree_.Path("chosen/Album/real.txt"), 4}},
      {"Album/to file", {tree_.Path("outside/file.txt"), 12}},
      {"Album/to dir/inner.txt", {tree_.Path("outside/dir/inner.txt"), 10}},
      // "back up" leads to outside, not on the road down through "to dir"; below it, the same
      // link leads to a folder on its road.
      {"Album/to dir/back up/file.txt", {tree_.Path("outside/file.txt"), 12}},
      {"Album/to dir/back up/dir/inner.txt", {tree_.Path("outside/dir/inner.txt"), 10}},
      {"Album/to dir/back up/dir/back up", {"", 0}},
      {"Album/to Album", {"", 0}},
      {"Album/to chosen", {"", 0}},
      {"Album/to root", {"", 0}},
      {"Album/nowhere", {"", 0}},
      {"Top/inner.txt", {tree_.Path("outside/dir/inner.txt"), 10}},
      {"Top/back up/file.txt", {tree_.Path("outside/file.txt"), 12}},
      {"Top/back up/dir/inner.txt", {tree_.Path("outside/dir/inner.txt"), 10}},
      {"Top/back up/dir/back up", {"", 0}},
  };
  IsoDiscReader reader(Iso());
  std::map<std::string, int64_t> listed;
  for (const DiscFile& file : reader.Files()) listed[file.path] = file.size;
  std::map<std::string, int64_t> wanted;
  for (const auto& [path, file] : expected) wanted[path] = file.size;
  EXPECT_EQ(listed, wanted);
  for (const auto& [path, file] : expected) {
    if (file.size == 0) continue;
    std::string bytes;
    reader.Read(path, [&](std::span<const std::byte> piece) {
      bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    });
    EXPECT_EQ(bytes, testing::ReadAll(file.source)) << path;
  }
}

// A plan on a real medium with links followed counts each disc's image as it is made with links
// followed: what the links lead to, on every road, and the links that lead back as links.
TEST_F(DiscImage, APlanWithLinksFollowedCountsTheImagesThatAreMade) {
  RandomFile(tree_, "outside/big.bin", 300'000, 5);
  tree_.Write("outside/dir/inner.txt", "inner file");
  RandomFile(tree_, "outside/dir/more.bin", 70'000, 6);
  tree_.Link("outside/dir/back up", "..");
  tree_.Write("chosen/Album/real.txt", "real");
  tree_.Link("chosen/Album/to big", "../../outside/big.bin");
  tree_.Link("chosen/Album/to dir", "../../outside/dir");
  tree_.Link("chosen/Album/to dir again", "../../outside/dir");
  tree_.Link("chosen/Album/to chosen", "..");
  tree_.Link("chosen/Album/to the tree", "../..");
  tree_.Link("chosen/Album/nowhere", "no such file");
  tree_.Link("chosen/Top", "../outside/dir");
  RandomFile(tree_, "chosen/Photos/one.jpg", 500'000, 7);
  tree_.Link("chosen/Photos/two.jpg", "one.jpg");

  SurveyOptions survey;
  survey.followLinks = true;
  survey.keepTree = true;
  const SurveyResult surveyed = SurveyFolder(tree_.Path("chosen"), survey).value();
  PlanOptions options;
  options.medium = CustomMedium("1500KiB");
  options.flavour = ScriptFlavour::Shell;
  const DiscPlan plan = PlanDiscs(surveyed.entries, tree_.Path("chosen"), options, &*surveyed.tree);
  // Its links as links, the folder would fit one disc.
  ASSERT_GE(plan.discCount, 2);

  const std::vector<PlannedImage> images = PlannedImages(tree_.Path("chosen"), plan, true);
  ASSERT_EQ(images.size(), static_cast<size_t>(plan.discCount));
  for (size_t d = 0; d < images.size(); ++d) {
    SCOPED_TRACE("disc " + std::to_string(d + 1));
    const std::string iso = Iso(images[d].fileName);
    ASSERT_TRUE(WriteDiscImage(images[d].layout, iso));
    const int64_t sectors = testing::ImageSectors(iso);
    // Never below; above where the image keeps one file's contents once for several roads.
    EXPECT_LE(sectors, plan.discs[d].used);
    EXPECT_LE(plan.discs[d].used, options.medium.Sectors());
  }
}

// The disc's root takes the mode, owner and time of the folder imaged, as in xorriso's image of
// that folder; with no folder it is 0755, as xorriso's root of grafts.
TEST_F(DiscImage, TheRootIsTheImagedFoldersAsXorrisoMakesIt) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed (scripts/setup.sh installs it)";
  tree_.Write("chosen/Album/a.txt", "a");
  const std::string chosen = tree_.Path("chosen");
  ASSERT_EQ(::chmod(chosen.c_str(), 0750), 0);
  ASSERT_EQ(::chown(chosen.c_str(), 1234, 2345), 0);
  ASSERT_EQ(RunShell("touch -d 2001-02-03T04:05:06 " + Quoted(chosen)).status, 0);
  const auto rootLine = [](const std::string& iso) {
    return RunShell("xorriso -indev " + Quoted(iso) + " -lsdl / 2>/dev/null").out;
  };
  DiscLayout layout{"ROOT", IsoLevel::One, {{"Album", tree_.Path("chosen/Album")}}};
  layout.rootSource = chosen;
  ASSERT_TRUE(WriteDiscImage(layout, Iso()));
  ASSERT_EQ(RunShell("xorriso -as mkisofs -R -J -o " + Quoted(Iso("xorriso.iso")) + " " + Quoted(chosen) +
                     " 2>/dev/null").status, 0);
  EXPECT_EQ(rootLine(Iso()), rootLine(Iso("xorriso.iso")));
  EXPECT_NE(rootLine(Iso()).find("drwxr-x---"), std::string::npos) << rootLine(Iso());

  layout.rootSource.clear();
  ASSERT_TRUE(WriteDiscImage(layout, Iso("graft.iso")));
  EXPECT_EQ(rootLine(Iso("graft.iso")).substr(0, 10), "drwxr-xr-x");
}

TEST_F(AwkwardImage, AStoppedImageLeavesNothing) {
  std::stop_source stop;
  ImageWriteOptions options;
  options.stop = stop.get_token();
  int calls = 0;
  options.progress = [&](const ImageProgress&) {
    if (++calls == 2) stop.request_stop();
  };
  EXPECT_FALSE(WriteDiscImage(spec_, Iso(), options));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(OutputNames().empty());

  // Stopped while the tree is still being listed.
  std::stop_source early;
  early.request_stop();
  EXPECT_FALSE(WriteDiscImage(spec_, Iso(), {nullptr, early.get_token()}));
  EXPECT_TRUE(OutputNames().empty());
}

// Every byte the process has read so far (through read(2) and its kin), all threads counted.
std::optional<int64_t> BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

// With its SHA256SUMS, an image reads each source file once: the list is made from the bytes
// libisofs reads for the image.
TEST_F(DiscImage, AnImageWithItsChecksumsReadsEachFileOnce) {
  if (!BytesReadSoFar()) GTEST_SKIP() << "no /proc/self/io";
  constexpr int64_t Data = 96 << 20;
  tree_.SparseFile("Data/a.bin", 64 << 20);
  tree_.SparseFile("Data/b.bin", 32 << 20);
  DiscLayout layout{"ONCE", IsoLevel::One, {{"Data", tree_.Path("Data")}}};
  layout.checksums = true;
  const int64_t before = *BytesReadSoFar();
  ASSERT_TRUE(WriteDiscImage(layout, Iso()));
  const int64_t read = *BytesReadSoFar() - before;
  EXPECT_GE(read, Data);
  EXPECT_LT(read, Data + Data / 2);
}

// SHA256SUMS made as the image is written, extracted by xorriso, checks out with sha256sum and
// is the list made from the files: a part of a big file cut at no block's edge, a join script,
// names with a space, a backslash and a newline, one file reached by two paths (written once),
// and a link, which is not listed.
TEST_F(DiscImage, AnImagesChecksumsCheckOutAfterExtraction) {
  RandomFile(tree_, "big.bin", 3 * 1000 * 1000 + 11, 21);
  RandomFile(tree_, "Files/with space.txt", 5000, 22);
  RandomFile(tree_, "Files/back\\slash", 7000, 23);
  RandomFile(tree_, "Files/new\nline", 9000, 24);
  tree_.Write("Files/empty", "");
  tree_.Link("Files/link", "with space.txt");
  fs::create_hard_link(tree_.Path("Files/with space.txt"), tree_.Path("twin.txt"));
  DiscLayout layout{"SUMS", IsoLevel::One,
                    {{"big.bin.part002", tree_.Path("big.bin"), 1000 * 1000 + 7, 1000 * 1000 + 3},
                     {"Files", tree_.Path("Files")},
                     {"Elsewhere/twin.txt", tree_.Path("twin.txt")}}};
  layout.generated = {{"big.bin.join.sh", "#!/bin/sh\ncat big.bin.part* > big.bin\n"},
                      {"DISCSPLIT-INDEX.tsv", "path\tdisc\n"}};
  layout.checksums = true;
  const std::optional<std::string> fromFiles = DiscChecksums(layout);
  ASSERT_TRUE(fromFiles.has_value());
  layout.checksumRoom = static_cast<int64_t>(fromFiles->size());
  ASSERT_TRUE(WriteDiscImage(layout, Iso()));

  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed (scripts/setup.sh installs it)";
  const std::string extracted = out_ + "/extracted";
  const testing::CommandResult extract = RunShell("xorriso -abort_on FAILURE -return_with SORRY 32 -indev " +
                                                  Quoted(Iso()) + " -osirrox on -extract / " + Quoted(extracted) + " 2>&1");
  ASSERT_EQ(extract.status, 0) << extract.out;
  const std::string sums = testing::ReadAll(extracted + "/SHA256SUMS");
  EXPECT_EQ(sums, *fromFiles);
  EXPECT_EQ(std::count(sums.begin(), sums.end(), '\n'), 8) << sums;  // 6 files, 2 made
  EXPECT_EQ(sums.find("link"), std::string::npos) << sums;
  const testing::CommandResult check = RunShell("cd " + Quoted(extracted) + " && sha256sum --strict -c SHA256SUMS 2>&1");
  EXPECT_EQ(check.status, 0) << check.out;
}

}  // namespace
}  // namespace discsplit
