// The disc in a drive checked against a disc of the plan before anything is written: the media
// no pseudo drive can stand for are described here as the drive would report them.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "discsplit/burning/burn.h"
#include "in_language.h"

namespace discsplit {
namespace {

using testing::InLanguage;

// Checks MediumRefusal, which answers a sentence for a disc that cannot be used and nothing for
// one that can, and FamilyOf, which sorts the media of plans into families. Disc builds the medium
// a drive would report, by default a writable one that cannot be overwritten and holds no data, so
// that a row spells out the last three flags only where they matter. The rows are then put into a
// drive with one fixed address and set against the needs of disc 3.
MediumInfo Disc(MediumState state, int profile, const std::string& type, int64_t freeSectors,
                bool writable = true, bool overwritable = false, bool holdsData = false) {
  MediumInfo medium;
  medium.state = state;
  medium.profile = profile;
  medium.type = type;
  medium.writable = writable;
  medium.overwritable = overwritable;
  medium.holdsData = holdsData;
  medium.freeSectors = freeSectors;
  return medium;
}

TEST(MediumRefusalTest, EachKindOfDiscIsTakenOrRefusedWithItsOwnSentence) {
  const InLanguage english(Language::English);
  // At 2048 bytes a sector this is 4,096,000,000 bytes, the 4096 MB in the sentence below. The
  // number lies between the CD-R's 359,846 sectors and the DVD+RW's 2,295,104, so the rows have
  // media on both sides of it.
  constexpr int64_t Image = 2'000'000;  // sectors of disc 3's image
  // Several rows fail more than one condition and so fix which is told first. The CD-R is also too
  // small, but the sentence is about the family; the appendable DVD-R has half the sectors needed,
  // but is refused for its data. The blank state alone is not enough either: the DVD+RW is
  // reported as blank and still refused because it holds data. A row with no refusal is a disc
  // that must be taken.
  const struct {
    const char* label;
    MediumInfo medium;
    bool pseudo;
    const char* plannedFor;
    DiscFamily family;
    std::optional<std::string> refusal;
  } cases[] = {
      {"no disc", Disc(MediumState::None, 0, "", 0), false, "dvd+r", DiscFamily::Dvd,
       "There is no disc in “/dev/sr0” (the tray is open or it is empty): insert a blank disc."},
      {"unusable", Disc(MediumState::Unusable, 0x1b, "DVD+R", 0), false, "dvd+r", DiscFamily::Dvd,
       "The disc in “/dev/sr0” (DVD+R) can be neither read nor written."},
      {"pressed", Disc(MediumState::Closed, 0x10, "DVD-ROM", 0, false), false, "dvd+r", DiscFamily::Dvd,
       "The disc in “/dev/sr0” is a DVD-ROM, which cannot be burned: insert a blank disc."},
      {"a CD for a DVD plan", Disc(MediumState::Blank, 0x09, "CD-R", 359'846), false, "dvd+r", DiscFamily::Dvd,
       "The disc in “/dev/sr0” is a CD-R, but disc 3 was planned for dvd+r."},
      {"a DVD for a BD plan, even with room", Disc(MediumState::Blank, 0x1b, "DVD+R", 9'000'000), false, "bd25",
       DiscFamily::Bd, "The disc in “/dev/sr0” is a DVD+R, but disc 3 was planned for bd25."},
      {"closed", Disc(MediumState::Closed, 0x1b, "DVD+R", 0), false, "dvd+r", DiscFamily::Dvd,
       "The disc in “/dev/sr0” (DVD+R) is not blank: it was written and closed. Insert a blank disc."},
      {"appendable", Disc(MediumState::Appendable, 0x11, "DVD-R sequential recording", 1'000'000), false, "dvd-r",
       DiscFamily::Dvd,
       "The disc in “/dev/sr0” (DVD-R sequential recording) is not blank: it holds data already. discsplit "
       "neither blanks nor appends; insert a blank disc."},
      {"rewritable holding data", Disc(MediumState::Blank, 0x1a, "DVD+RW", 2'295'104, true, true, true), false,
       "dvd+r", DiscFamily::Dvd,
       "The disc in “/dev/sr0” (DVD+RW) is not blank: it holds data. discsplit does not write over it; insert a "
       "blank disc, or blank this one yourself first."},
      {"a pseudo drive's file holding data", Disc(MediumState::Blank, 0xffff, "stdio file", 9'000'000, true, true, true),
       true, "dvd+r", DiscFamily::Dvd,
       "“/dev/sr0” holds data already; discsplit does not write over it. Name a new or empty file."},
      {"one sector short", Disc(MediumState::Blank, 0x1b, "DVD+R", Image - 1), false, "dvd+r", DiscFamily::Dvd,
       "“/dev/sr0” is too small for disc 3: its image needs 2000000 sectors (4096 MB), there are only 1999999. "
       "Nothing was written."},
      {"exactly the image", Disc(MediumState::Blank, 0x1b, "DVD+R", Image), false, "dvd+r", DiscFamily::Dvd,
       std::nullopt},
      {"a blank rewritable one", Disc(MediumState::Blank, 0x1a, "DVD+RW", 2'295'104, true, true, false), false,
       "dvd+r", DiscFamily::Dvd, std::nullopt},
      {"double layer for a single-layer plan", Disc(MediumState::Blank, 0x2b, "DVD+R/DL", 4'173'824), false,
       "dvd+r", DiscFamily::Dvd, std::nullopt},
      {"a pseudo drive for any plan", Disc(MediumState::Blank, 0xffff, "stdio file", 30'000'000), true, "bd25",
       DiscFamily::Bd, std::nullopt},
      {"a capacity of one's own on a CD", Disc(MediumState::Blank, 0x0a, "CD-RW", Image), false, "custom",
       DiscFamily::Any, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DriveInfo drive;
    drive.address = "/dev/sr0";
    // The address is the same in each row, so it cannot be what tells a pseudo drive from a real
    // one.
    drive.pseudo = c.pseudo;
    drive.medium = c.medium;
    const DiscNeeds needs{3, c.plannedFor, c.family, Image};
    // Compares the optionals themselves, so a refusal where none is expected fails just as a
    // missing or differently worded one does.
    EXPECT_EQ(MediumRefusal(drive, needs), c.refusal);
  }
}

TEST(MediumRefusalTest, EveryMediumOfAPlanBelongsToItsFamily) {
  const struct {
    const char* name;
    DiscFamily family;
  } cases[] = {
      {"dvd", DiscFamily::Dvd},     {"cd74", DiscFamily::Cd},      {"cd80", DiscFamily::Cd},
      {"dvd+r", DiscFamily::Dvd},   {"dvd-r", DiscFamily::Dvd},    {"dvd+r-dl", DiscFamily::Dvd},
      {"dvd-r-dl", DiscFamily::Dvd}, {"bd25", DiscFamily::Bd},     {"bd50", DiscFamily::Bd},
      {"bd100", DiscFamily::Bd},    {"bd128", DiscFamily::Bd},     {"custom", DiscFamily::Any},
  };
  // Runs over the names the program knows, not over the table, so a medium added there without a
  // row here fails the test. The loop after it then checks the family of each row.
  for (const std::string_view name : MediumNames()) {
    bool listed = false;
    // A string_view against a C string compares the characters, not the pointers.
    for (const auto& c : cases) listed = listed || name == c.name;
    EXPECT_TRUE(listed) << name << " has no family in this test";
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A custom medium is made from a capacity and not looked up by name. 700M is an ordinary CD
    // size, yet the family expected is Any: a capacity of one's own does not tie the plan to a
    // kind of disc.
    const Medium medium = std::string(c.name) == "custom" ? CustomMedium("700M") : MediumByName(c.name);
    EXPECT_EQ(FamilyOf(medium), c.family);
  }
}

}  // namespace
}  // namespace discsplit
