#include "discsplit/planning/medium.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "discsplit/planning/disc_assignment.h"
#include "discsplit/planning/iso_accounting.h"
#include "in_language.h"

namespace discsplit {
namespace {

TEST(Medium, PresetsCountWholeSectors) {
  const struct {
    const char* name;
    SectorCount sectors;
  } cases[] = {
      {"cd74", 333000},      {"cd80", 359848},      {"dvd+r", 2295104}, {"dvd-r", 2298496},
      {"dvd+r-dl", 4173824}, {"dvd-r-dl", 4171712}, {"bd25", 12219392}, {"bd50", 24438784},
      {"bd100", 48878592},   {"bd128", 62500864},
  };
  for (const auto& c : cases) {
    const Medium medium = MediumByName(c.name);
    EXPECT_EQ(medium.name, c.name);
    EXPECT_EQ(medium.Sectors(), c.sectors) << c.name;
    EXPECT_EQ(medium.capacityBytes, c.sectors * SectorBytes) << c.name;
    EXPECT_TRUE(medium.fitsImage) << c.name;
  }
}

TEST(Medium, DvdIsTheClassicDiscWithoutImageRoom) {
  const Medium dvd = MediumByName("dvd");
  EXPECT_EQ(dvd.capacityBytes, DiscCapacityKB * 1024);
  EXPECT_FALSE(dvd.fitsImage);
  EXPECT_EQ(MediumNames().front(), "dvd");
}

// The window shows the names in capitals (CD80, DVD+R); typed either way they name the medium.
TEST(Medium, EveryListedNameIsAMediumInAnyCase) {
  for (std::string_view name : MediumNames()) {
    EXPECT_EQ(MediumByName(name).name, name);
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::optional<Medium> shouted = FindMedium(upper);
    ASSERT_TRUE(shouted) << upper;
    EXPECT_EQ(shouted->name, name);
    EXPECT_EQ(shouted->capacityBytes, MediumByName(name).capacityBytes) << upper;
  }
  EXPECT_EQ(FindMedium("Dvd+R-Dl")->name, "dvd+r-dl");
}

TEST(Medium, UnknownNamesAreRefusedNamingOnlyRealMedia) {
  const testing::InLanguage english(Language::English);
  // "custom" names no medium: a capacity of one's own is given as a capacity.
  for (const char* name : {"dvd+rw", "custom", "cd 80", "cd8"}) {
    EXPECT_FALSE(FindMedium(name)) << name;
    try {
      (void)MediumByName(name);
      ADD_FAILURE() << "no throw for " << name;
    } catch (const MediumError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Unknown medium '" + std::string(name) +
                    "': use dvd, cd74, cd80, dvd+r, dvd-r, dvd+r-dl, dvd-r-dl, bd25, bd50, bd100, "
                    "bd128");
    }
  }
}

TEST(Capacity, UnitsAreDecimalOrBinaryAndFractionsExact) {
  const struct {
    const char* text;
    int64_t bytes;
  } cases[] = {
      {"4700000000", 4700000000},
      {"700M", 700000000},
      {"700MB", 700000000},
      {"700m", 700000000},
      {"4.7G", 4700000000},
      {"4.7GB", 4700000000},
      {"23.3GiB", 25018184499},  // 23.3 × 2^30 = 25018184499.2
      {"700MiB", 734003200},
      {"1KiB", 1024},
      {"1.5K", 1500},
      {"1T", 1000000000000},
      {"1.000000000001TiB", 1099511627777},  // 2^40 + 1.0995…: the last digit still counts
      {"2048B", 2048},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCapacity(c.text), c.bytes) << c.text;
  }
}

TEST(Capacity, EachFaultHasItsOwnMessage) {
  const testing::InLanguage english(Language::English);
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "A capacity is needed, such as 700M, 4.7G or 23.3GiB"},
      {"-700M", "'-700M' is not a valid capacity: it cannot be negative"},
      {"G", "'G' is not a valid capacity: it must start with a number"},
      {".5G", "'.5G' is not a valid capacity: it must start with a number"},
      {" 700M", "' 700M' is not a valid capacity: it must start with a number"},
      {"4.G", "'4.G' is not a valid capacity: digits must follow the decimal point"},
      {"4.7X",
       "'4.7X' is not a valid capacity: unknown unit 'X' (use none for bytes, K, M, G, T for "
       "powers of 1000 or KiB, MiB, GiB, TiB for powers of 1024)"},
      {"700 M",
       "'700 M' is not a valid capacity: unknown unit ' M' (use none for bytes, K, M, G, T for "
       "powers of 1000 or KiB, MiB, GiB, TiB for powers of 1024)"},
      {"4,7G",
       "'4,7G' is not a valid capacity: unknown unit ',7G' (use none for bytes, K, M, G, T for "
       "powers of 1000 or KiB, MiB, GiB, TiB for powers of 1024)"},
      {"9223372036854775808",
       "'9223372036854775808' is not a valid capacity: it is too large (at most 1TiB, "
       "1099511627776 bytes)"},
      {"9223372036854776K",
       "'9223372036854776K' is not a valid capacity: it is too large (at most 1TiB, "
       "1099511627776 bytes)"},
      {"0", "'0' is not a valid capacity: it must be more than 0 bytes"},
      {"0.0005K", "'0.0005K' is not a valid capacity: it must be more than 0 bytes"},
  };
  for (const auto& c : cases) {
    try {
      (void)ParseCapacity(c.text);
      ADD_FAILURE() << "no throw for '" << c.text << "'";
    } catch (const MediumError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.text;
    }
  }
}

TEST(Capacity, CustomMediumMustHoldMoreThanAnImagesOwnStructure) {
  const testing::InLanguage english(Language::English);
  const Medium cd = CustomMedium("700M");
  EXPECT_EQ(cd.name, "custom");
  EXPECT_EQ(cd.Sectors(), 700000000 / SectorBytes);
  EXPECT_TRUE(cd.fitsImage);

  const SectorCount least = DiscReserve() + 1;
  EXPECT_EQ(CustomMedium(std::to_string(least * SectorBytes)).Sectors(), least);
  const std::string tooSmall = std::to_string(least * SectorBytes - 1);
  try {
    (void)CustomMedium(tooSmall);
    FAIL() << "no throw";
  } catch (const MediumError& error) {
    EXPECT_EQ(std::string(error.what()),
              "'" + tooSmall + "' is not a valid capacity: a disc needs at least " +
                  std::to_string(least) + " sectors (" + std::to_string(least * SectorBytes) +
                  " bytes)");
  }
}

// What the packers take is the limit: 1 TiB is planned, anything above it is refused by name.
TEST(Capacity, ACustomMediumAboveTheLargestIsRefusedNamingIt) {
  const testing::InLanguage english(Language::English);
  const Medium largest = CustomMedium("1TiB");
  EXPECT_EQ(largest.capacityBytes, MaxCapacityBytes);
  EXPECT_LE(PackingCapacityBytes(largest), MaxPackCapacity);
  EXPECT_EQ(CustomMedium(std::to_string(MaxCapacityBytes)).capacityBytes, MaxCapacityBytes);
  for (const char* text :
       {"1099511627777", "1.000000000001TiB", "2T", "1.1T", "9223372036854775807"}) {
    try {
      (void)CustomMedium(text);
      ADD_FAILURE() << "no throw for " << text;
    } catch (const MediumError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + std::string(text) +
                                               "' is not a valid capacity: it is too large (at "
                                               "most 1TiB, 1099511627776 bytes)");
    }
  }
}

}  // namespace
}  // namespace discsplit
