// Discs burned onto libburn's pseudo drives ("stdio:" on a file or a block device), which go
// through the same steps as a real drive: each disc read back by xorriso and compared byte for
// byte with its source, the media a disc cannot go on refused before anything is written, the
// drive errors, a stop, and a source file changed while it is burned.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/burning/burn.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/survey/folder_listing.h"
#include "in_language.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;
using testing::InLanguage;
using testing::ReadAll;
using testing::TempTree;

// Burns folders through BurnDisc onto pseudo drives and checks what it answers, what it throws and
// what the target then holds. A fixture makes the source folder; the image layout and a checksum
// catalogue are both derived from it and go into the burn together. The outcome carries the disc's
// state and, for a finished burn, the result of reading the disc back against that catalogue,
// while xorriso gives a second, independent reading. Shell, Quoted and LoopDevice reach the
// outside tools, and a test that needs xorriso, a loop device or root skips where that is missing.
struct CommandResult {
  int status = -1;
  std::string out;
};

// The shell runs the command and its standard output is collected whole; standard error is not
// captured unless the command redirects it. The status stays -1 when the pipe cannot be opened or
// a signal ended the command, which no exit code (0 to 255) can be mistaken for.
CommandResult Shell(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  // Closed only once fread has met the end of the output: closing earlier would cut the command
  // off at its next write. pclose also waits for the command, so its effects are complete when
  // Shell returns.
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Makes one shell word of any text. Single quotes keep everything literal except a single quote,
// which has to close the word, be escaped and open it again: it's becomes 'it'\''s'. Empty text
// gives '', still one word.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The same size and seed give the same bytes on every run, because the standard fixes the sequence
// of mt19937. Random contents make a lost or misplaced sector show up in a comparison, which
// repeating contents could hide.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// Also true for an empty string, so a caller has to know that there was something to read.
bool AllZeros(const std::string& bytes) {
  return bytes.find_first_not_of('\0') == std::string::npos;
}

// A block device over a file of `bytes` zeros, detached when it goes; none where loop devices
// cannot be set up.
class LoopDevice {
 public:
  // The file is emptied first and then extended, so whatever it held is gone and its whole length
  // reads as zeros. When losetup fails, as it does without the rights for it, Device() stays empty
  // and the test has to check that before using it.
  LoopDevice(const std::string& backing, int64_t bytes) {
    std::ofstream(backing).close();
    fs::resize_file(backing, static_cast<uintmax_t>(bytes));
    const CommandResult made = Shell("losetup -f --show " + Quoted(backing) + " 2>/dev/null");
    // losetup prints the device's path with a line end, which must not become part of the address:
    // "/dev/loop3\n" gives "/dev/loop3".
    if (made.status == 0 && made.out.starts_with("/dev/")) device_ = made.out.substr(0, made.out.find('\n'));
  }
  // A test holds its LoopDevice as a local, so the device is detached before the fixture's trees,
  // one of which holds the backing file, are destroyed.
  ~LoopDevice() {
    if (!device_.empty()) (void)Shell("losetup -d " + Quoted(device_));
  }
  // A copy would detach the same device a second time, by when it might serve another file.
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  [[nodiscard]] const std::string& Device() const { return device_; }

 private:
  std::string device_;
};

// The folder a plan's first disc is made of: Album holds files of random bytes at two depths,
// a link and an empty folder.
class BurnTest : public ::testing::Test {
 protected:
  BurnTest() : english_(Language::English) {
    // 3 MiB is 1536 sectors of 2048 bytes. The too-small test expects an exact sector count for
    // the image, so changing this size or the files below changes that number too.
    source_.Write("Album/one.bin", RandomBytes(3 << 20, 1));
    source_.Write("Album/Deep/two.txt", "two\n");
    source_.Folder("Album/Empty");
    source_.Link("Album/Deep/to-two", "two.txt");
  }

  // Disc 1 of a plan holding `names` from the folder.
  [[nodiscard]] PlannedImage Image(const std::vector<std::string>& names) const {
    // Only the layout is described here and no file is read. Each name is used twice, as the path
    // on the disc and, below the source folder, as the path to read from, so the disc mirrors the
    // folder.
    PlannedImage image;
    image.disc = 1;
    image.fileName = "Src-0001.iso";
    image.layout.volumeId = "SRC_0001";
    image.layout.rootSource = source_.Root();
    for (const std::string& name : names) image.layout.grafts.push_back({name, source_.Path(name)});
    return image;
  }

  // Walks and hashes the source folder at the moment of the call, so a test decides by the order
  // of its calls whether a change to a file comes before or after the catalogue.
  [[nodiscard]] Catalog CatalogOf(const std::vector<std::string>& names) const {
    std::vector<CatalogRoot> roots;
    for (const std::string& name : names) roots.push_back({name, 1});
    CatalogOptions options;
    options.checksums = true;
    std::optional<CatalogBuild> build = BuildCatalog(source_.Root(), roots, options);
    // No stop token is set, so an empty answer would be a failure. It is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value; the empty catalogue returned then
    // lets the test go on to its own checks.
    EXPECT_TRUE(build.has_value());
    return build ? build->catalog : Catalog{};
  }

  // Burns Album as disc 1 of a DVD+R plan onto `drive`.
  BurnOutcome BurnAlbum(const std::string& drive, const BurnOptions& options = {}) {
    // The catalogue is an argument, so it is complete before BurnDisc starts, and each burn gets a
    // fresh one.
    return BurnDisc(drive, Image({"Album"}), MediumByName("dvd+r"), CatalogOf({"Album"}), options);
  }

  // What xorriso reads from the disc in `drive`: every path it finds, and the tree extracted
  // compared byte for byte (links as links) with the folder.
  void ExpectXorrisoReadsAlbum(const std::string& drive) {
    // xorriso's own messages go to standard error and are dropped, which leaves just the quoted
    // paths to compare. The exact list also proves that nothing extra got onto the disc.
    const CommandResult found = Shell("xorriso -indev " + Quoted(drive) + " -find / 2>/dev/null");
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out,
              "'/'\n'/Album'\n'/Album/Deep'\n'/Album/Deep/to-two'\n'/Album/Deep/two.txt'\n"
              "'/Album/Empty'\n'/Album/one.bin'\n");
    const std::string extracted = work_.Path("extracted");
    // xorriso copies files out to the disk only with -osirrox on.
    const CommandResult extract = Shell("xorriso -osirrox on -indev " + Quoted(drive) + " -extract / " +
                                        Quoted(extracted) + " >/dev/null 2>&1");
    EXPECT_EQ(extract.status, 0);
    // Without --no-dereference, diff would follow to-two, and a link burned as a copy of two.txt
    // would pass for the link.
    const CommandResult diff = Shell("diff -r --no-dereference " + Quoted(source_.Path("Album")) + " " +
                                     Quoted(extracted + "/Album") + " 2>&1");
    EXPECT_EQ(diff.status, 0) << diff.out;
    // The checks above are EXPECTs, so this is reached even when one fails, and the next call
    // extracts into a folder that is not there yet.
    fs::remove_all(extracted);
  }

  // Declared first and so destroyed last: English is in force for the whole life of the fixture,
  // which the sentences compared word for word depend on.
  const InLanguage english_;
  TempTree source_;
  TempTree work_;
};

bool HaveXorriso() { return std::system("command -v xorriso >/dev/null 2>&1") == 0; }

TEST_F(BurnTest, EachKindOfPseudoDriveTakesTheDiscAndGivesItBackWhole) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  const struct {
    const char* label;
    std::function<std::string(const TempTree&)> prepare;  // answers the file, "" to skip
    int64_t sizeAfter;  // of the file; -1: the image's
  } cases[] = {
      {"a file not there yet", [](const TempTree& t) { return t.Path("new.iso"); }, -1},
      {"an empty file",
       [](const TempTree& t) {
         t.Write("empty.iso", "");
         return t.Path("empty.iso");
       },
       -1},
      // libburn writes over the start of a file and leaves its length.
      {"a file of zeros larger than the image",
       [](const TempTree& t) {
         t.File("zeros.iso", 64 << 20);
         return t.Path("zeros.iso");
       },
       64 << 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = c.prepare(work_);
    const BurnOutcome outcome = BurnAlbum("stdio:" + file);
    EXPECT_EQ(outcome.state, DiscState::Written);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_FALSE(outcome.simulated);
    // An ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(outcome.verify.has_value());
    EXPECT_TRUE(outcome.verify->Matches());
    EXPECT_TRUE(outcome.verify->checksums);
    // Two regular files and the link to-two: links count as files here, folders do not.
    EXPECT_EQ(outcome.verify->files, 3);
    const auto size = static_cast<int64_t>(fs::file_size(file));
    if (c.sizeAfter >= 0) {
      EXPECT_EQ(size, c.sizeAfter);
    } else {
      // A file that grew with the burn ends on a whole sector and is longer than one.bin alone, as
      // it also holds the image's own structures.
      EXPECT_EQ(size % 2048, 0);
      EXPECT_GT(size, 3 << 20);
    }
    ExpectXorrisoReadsAlbum("stdio:" + file);
    fs::remove(file);
  }
}

TEST_F(BurnTest, ABlockDeviceIsAPseudoDriveOfItsOwnSize) {
  if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  const LoopDevice loop(work_.Path("backing"), 16 << 20);
  if (loop.Device().empty()) GTEST_SKIP() << "no loop device could be set up here";
  // 16 MiB over 2048 bytes a sector gives the 8192 free sectors expected below. A block device
  // cannot grow as a file does, so its size is a real limit.
  const DriveInfo drive = InspectDrive("stdio:" + loop.Device());
  EXPECT_TRUE(drive.pseudo);
  EXPECT_EQ(drive.medium.state, MediumState::Blank);
  EXPECT_EQ(drive.medium.type, "stdio file");
  EXPECT_EQ(drive.medium.freeSectors, 8192);
  EXPECT_FALSE(drive.medium.holdsData);

  const BurnOutcome outcome = BurnAlbum("stdio:" + loop.Device());
  ASSERT_TRUE(outcome.verify.has_value());
  EXPECT_TRUE(outcome.verify->Matches());
  ExpectXorrisoReadsAlbum("stdio:" + loop.Device());
  // The drive is inspected again because the earlier DriveInfo describes the device as it was
  // before the burn.
  EXPECT_TRUE(InspectDrive("stdio:" + loop.Device()).medium.holdsData);
}

TEST_F(BurnTest, AMediumThatCannotTakeTheDiscIsRefusedBeforeAnythingIsWritten) {
  const std::string data = RandomBytes(100 << 10, 2);
  work_.Write("used.iso", data);
  const std::string used = "stdio:" + work_.Path("used.iso");
  try {
    (void)BurnAlbum(used);
    ADD_FAILURE() << "a file holding data was written over";
  } catch (const MediumRefused& refused) {
    EXPECT_EQ(std::string(refused.what()),
              "“" + used + "” holds data already; discsplit does not write over it. Name a new or empty file.");
  }
  // The refusal alone would not prove that the file was left alone, so its bytes are compared with
  // those written before.
  EXPECT_EQ(ReadAll(work_.Path("used.iso")), data);

  // A loop device of 1 MiB has 512 sectors and cannot grow, while the image needs 1720: 1536 for
  // one.bin and 184 for everything else.
  const LoopDevice loop(work_.Path("small"), 1 << 20);
  if (loop.Device().empty()) GTEST_SKIP() << "no loop device could be set up here";
  const std::string small = "stdio:" + loop.Device();
  try {
    (void)BurnAlbum(small);
    ADD_FAILURE() << "a medium too small was written";
  } catch (const MediumRefused& refused) {
    EXPECT_EQ(std::string(refused.what()),
              "“" + small + "” is too small for disc 1: its image needs 1720 sectors (4 MB), there are only 512. "
                            "Nothing was written.");
  }
  EXPECT_TRUE(AllZeros(ReadAll(work_.Path("small"))));
}

TEST_F(BurnTest, EachDriveErrorIsOneSentence) {
  work_.Folder("folder");
  work_.Write("plain", "not a drive");
  const struct {
    const char* label;
    std::string address;
    std::string message;
  } cases[] = {
      {"no such device", "/dev/sr-not-there", "There is no drive “/dev/sr-not-there”."},
      {"a pseudo drive in a folder that is not there", "stdio:" + work_.Path("gone/disc.iso"),
       "There is no drive “stdio:" + work_.Path("gone/disc.iso") + "”."},
      {"a regular file named as a drive", work_.Path("plain"), "“" + work_.Path("plain") + "” is not an optical drive."},
      {"a pseudo drive on a folder", "stdio:" + work_.Path("folder"),
       "“stdio:" + work_.Path("folder") +
           "” cannot be a pseudo drive: that takes a regular file (or one not there yet) or a block device."},
      {"a pseudo drive on a character device", "stdio:/dev/null",
       "“stdio:/dev/null” cannot be a pseudo drive: that takes a regular file (or one not there yet) or a block device."},
      {"a pseudo drive with no path", "stdio:",
       "“stdio:” cannot be a pseudo drive: that takes a regular file (or one not there yet) or a block device."},
  };
  // Each address goes through both InspectDrive and a whole burn, which must fail with the same
  // sentence: a burn may not get further with a bad address than an inspection does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      (void)InspectDrive(c.address);
      ADD_FAILURE() << "the drive was taken";
    } catch (const BurnError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    try {
      (void)BurnAlbum(c.address);
      ADD_FAILURE() << "the burn went on";
    } catch (const BurnError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
  // Neither call may create the missing folder on the way to its error.
  EXPECT_FALSE(fs::exists(work_.Path("gone")));
}

TEST_F(BurnTest, ADriveThisUserMayNotUseIsSaidSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a device and to drop privileges";
  // A drive's device file as the system makes it, readable and writable by root alone.
  const std::string device = work_.Path("sr9");
  // The node is no optical drive, yet the answer expected is about permission: what the user may
  // not open cannot be judged any further.
  ASSERT_EQ(::mknod(device.c_str(), S_IFBLK | 0600, makedev(7, 250)), 0);
  work_.Folder("private");
  work_.Mode("private", 0700);
  // The file does not exist, but a folder closed to the user hides that, so the answer is again
  // about permission and not that there is no such drive.
  const std::string pseudo = "stdio:" + work_.Path("private/disc.iso");
  const std::string answer = testing::RunUnprivileged([&] {
    // The answers are gathered as text and compared outside the callback, one line an address,
    // with "taken" marking one that was wrongly accepted.
    std::string said;
    for (const std::string& address : {device, pseudo}) {
      try {
        (void)InspectDrive(address);
        said += "taken\n";
      } catch (const BurnError& error) {
        said += std::string(error.what()) + "\n";
      }
    }
    return said;
  });
  EXPECT_EQ(answer,
            "No permission to use “" + device +
                "”: add your user to the cdrom group and log in again, or run as root.\n"
                "No permission to use “" + pseudo +
                "”: add your user to the cdrom group and log in again, or run as root.\n");
}

TEST_F(BurnTest, AStopSaysWhatIsOnTheDisc) {
  // Large enough to be written for a while: a sparse file, written out as zeros.
  source_.SparseFile("Film/film.bin", std::uintmax_t{512} << 20);
  const std::vector<std::string> names{"Film"};
  const struct {
    const char* label;
    bool stopFirst;
    DiscState state;
  } cases[] = {
      {"before the burn", true, DiscState::Untouched},
      {"while the disc is written", false, DiscState::PartlyWritten},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string file = work_.Path(std::string(c.label) + ".iso");
    std::stop_source stop;
    // The token is already stopped when BurnDisc gets it. CatalogOf has options of its own without
    // that token, so the catalogue is still built.
    if (c.stopFirst) stop.request_stop();
    BurnOptions options;
    options.stop = stop.get_token();
    int64_t writtenAtStop = 0;
    options.progress = [&](const BurnProgress& progress) {
      // Waits for 1 MiB of the 512 to be written, so that the stop falls in the middle of the
      // disc. The stop_requested test keeps the figure of the first such call when more reports
      // follow.
      if (progress.phase == BurnProgress::Phase::Writing && progress.bytesWritten >= (1 << 20) &&
          !stop.stop_requested()) {
        writtenAtStop = progress.bytesWritten;
        stop.request_stop();
      }
    };
    const BurnOutcome outcome =
        BurnDisc("stdio:" + file, Image(names), MediumByName("dvd+r"), CatalogOf(names), options);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.state, c.state);
    EXPECT_FALSE(outcome.verify.has_value());
    if (c.stopFirst) {
      EXPECT_FALSE(fs::exists(file));
    } else {
      // Above zero only if the callback asked for the stop, which rules out a burn that ended
      // early for another reason. A complete image would be larger than the film's 512 MiB.
      EXPECT_GT(writtenAtStop, 0);
      EXPECT_LT(static_cast<int64_t>(fs::file_size(file)), int64_t{512} << 20);
    }
  }
  EXPECT_EQ(DiscStateText(DiscState::Untouched), "The disc is untouched.");
  EXPECT_EQ(DiscStateText(DiscState::PartlyWritten), "The disc is partly written and cannot be used.");
  EXPECT_EQ(DiscStateText(DiscState::Written), "The disc is fully written.");
}

TEST_F(BurnTest, ASourceFileChangedWhileItIsBurnedFailsTheBurnBeforeTheDiscIsClosed) {
  source_.SparseFile("Film/film.bin", std::uintmax_t{64} << 20);
  const std::vector<std::string> names{"Film"};
  const std::string file = work_.Path("disc.iso");
  const std::string film = source_.Path("Film/film.bin");
  BurnOptions options;
  bool changed = false;
  options.progress = [&](const BurnProgress& progress) {
    // The first report from the writing phase triggers the change, when the catalogue is already
    // made. The flag makes it happen once, as each further report would append again.
    if (progress.phase == BurnProgress::Phase::Writing && !changed) {
      // The stream is a temporary, closed at the end of the statement, so the four bytes are in
      // the file before the burn goes on.
      std::ofstream(film, std::ios::app) << "more";
      changed = true;
    }
  };
  try {
    (void)BurnDisc("stdio:" + file, Image(names), MediumByName("dvd+r"), CatalogOf(names), options);
    ADD_FAILURE() << "the burn of a changed file was taken for whole";
  } catch (const BurnError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Writing disc 1 to “stdio:" + file + "” failed: “" + film +
                  "” became longer while it was read. The disc is partly "
                  "written and cannot be used.");
  }
  // Shows that the burn reached the writing phase and failed after the change, not before it.
  EXPECT_TRUE(changed);
}

TEST_F(BurnTest, ASimulationWritesNothing) {
  const std::vector<std::string> names{"Album"};
  BurnOptions options;
  options.dummy = true;
  const std::string fresh = work_.Path("fresh.iso");
  work_.Write("empty.iso", "");
  // Two targets, because a simulation could leave a trace in two ways: by creating a file that was
  // not there, or by making an empty one longer.
  for (const std::string& file : {fresh, work_.Path("empty.iso")}) {
    SCOPED_TRACE(file);
    const BurnOutcome outcome = BurnAlbum("stdio:" + file, options);
    EXPECT_TRUE(outcome.simulated);
    EXPECT_EQ(outcome.state, DiscState::Untouched);
    EXPECT_FALSE(outcome.verify.has_value());
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(fs::file_size(work_.Path("empty.iso")), 0U);
}

TEST_F(BurnTest, TheDiscReadBackMustMatchTheCatalogue) {
  // The catalogue was made before the file changed; the burn reads the new contents whole.
  const Catalog catalog = CatalogOf({"Album"});
  // The new text is four bytes long like the old one, so the size cannot give the change away and
  // the contents have to.
  source_.Write("Album/Deep/two.txt", "TWO\n");
  const std::string file = work_.Path("disc.iso");
  const BurnOutcome outcome = BurnDisc("stdio:" + file, Image({"Album"}), MediumByName("dvd+r"), catalog);
  // The burn itself succeeds: a mismatch found on reading back is reported in the outcome, without
  // an exception and without changing the disc's state.
  EXPECT_EQ(outcome.state, DiscState::Written);
  ASSERT_TRUE(outcome.verify.has_value());
  ASSERT_EQ(outcome.verify->problems.size(), 1U);
  EXPECT_EQ(outcome.verify->problems[0].kind, VerifyProblem::Kind::Contents);
  EXPECT_EQ(outcome.verify->problems[0].path, "Album/Deep/two.txt");
}

// Each disc is read back against a catalogue of its own files, made with checksums just before
// it is burned: no other disc's files are read for it.
TEST_F(BurnTest, TheCatalogueOfADiscHoldsThatDiscsFilesWithTheirChecksums) {
  source_.Write("Books/book.bin", RandomBytes(2 << 20, 3));
  EntryTable table;
  SurveyReport report;
  ListFolder(source_.Root(), table, report);
  PlanOptions options;
  // Album's 3 MiB and Books' 2 MiB each fit on 4M but not together, which forces the plan onto two
  // discs.
  options.medium = CustomMedium("4M");
  const DiscPlan plan = ComputeDiscPlan(table, source_.Root(), options);
  ASSERT_EQ(plan.discCount, 2);  // Album (3 MiB) on disc 1, Books on disc 2
  for (const int32_t disc : {1, 2}) {
    SCOPED_TRACE(disc);
    const std::optional<Catalog> catalog = CatalogOfPlannedDisc(source_.Root(), plan, disc, {});
    ASSERT_TRUE(catalog.has_value());
    EXPECT_TRUE(catalog->checksums);
    int64_t hashed = 0;
    for (const CatalogEntry& entry : catalog->entries) {
      if (entry.isFolder || entry.isLink) continue;
      // Checks both directions: a file on this disc must have a checksum, and one on the other
      // disc, if listed, must have none.
      EXPECT_EQ(entry.disc == disc, !entry.sha256.empty()) << entry.path;
      EXPECT_EQ(entry.disc == disc, entry.path.starts_with(disc == 1 ? "Album/" : "Books/")) << entry.path;
      hashed += entry.sha256.empty() ? 0 : 1;
    }
    // Without this count, a catalogue that left the files out would pass the loop above. Disc 1
    // has one.bin and two.txt, disc 2 has book.bin; the link is skipped.
    EXPECT_EQ(hashed, disc == 1 ? 2 : 1);
  }
  std::stop_source stop;
  stop.request_stop();
  CatalogOptions stopped;
  stopped.stop = stop.get_token();
  // A stopped build gives no catalogue at all, so that a partial one cannot be taken for the
  // disc's.
  EXPECT_FALSE(CatalogOfPlannedDisc(source_.Root(), plan, 1, stopped).has_value());
}

}  // namespace
}  // namespace discsplit
