/*
 * Turns a disc name or a typed capacity into a Medium. Named discs are looked up in a fixed table
 * of sector counts, apart from "dvd", which is built from DiscCapacityKB. Typed capacities are
 * parsed in integer arithmetic into bytes, then held between a floor set by DiscReserve and the
 * ceiling MaxCapacityBytes. Bad input ends in a MediumError whose text is translated and quotes
 * what was typed; FindMedium alone reports an unknown name by returning nothing.
 */
#include "discsplit/planning/medium.h"

#include <array>
#include <limits>
#include <optional>

#include "discsplit/planning/disc_assignment.h"
#include "discsplit/planning/iso_accounting.h"
#include "discsplit/platform/ascii.h"
#include "discsplit/platform/language.h"

namespace discsplit {

namespace {

struct Preset {
  std::string_view name;
  SectorCount sectors;
};

// Sectors a blank disc of each kind reports to a burner.
constexpr std::array<Preset, 10> Presets{{
    {"cd74", 333000},
    {"cd80", 359848},
    {"dvd+r", 2295104},
    {"dvd-r", 2298496},
    {"dvd+r-dl", 4173824},
    {"dvd-r-dl", 4171712},
    {"bd25", 12219392},
    {"bd50", 24438784},
    {"bd100", 48878592},
    {"bd128", 62500864},
}};

// Kept in step with Presets by hand: a preset missing here would still be found by name but left
// out of MediumNames and of the list in MediumByName's error.
constexpr std::array<std::string_view, 11> Names{
    "dvd", "cd74", "cd80", "dvd+r", "dvd-r", "dvd+r-dl", "dvd-r-dl",
    "bd25", "bd50", "bd100", "bd128"};

// TooLarge prints MaxCapacityBytes >> 40, which would silently drop any remainder.
static_assert(MaxCapacityBytes % (int64_t{1} << 40) == 0, "the largest capacity is named in TiB");

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A text in the chosen language; i18n/discsplit_en.ts holds the English under "Medium".
std::string Text(std::string_view chinese, std::initializer_list<std::string_view> args = {}) {
  return Arg(Tr("Medium", chinese), args);
}

[[noreturn]] void Bad(std::string_view text, const std::string& why) {
  throw MediumError(Text("%1 不是有效的容量：%2", {Quoted(text), why}));
}

[[noreturn]] void TooLarge(std::string_view text) {
  Bad(text, Text("太大（最大为 %1，即 %2 字节）", {std::to_string(MaxCapacityBytes >> 40) + "TiB",
                                               std::to_string(MaxCapacityBytes)}));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes of one unit, 0 when the suffix is none we know.
int64_t UnitBytes(std::string_view suffix) {
  struct Unit {
    std::string_view name;
    int64_t bytes;
  };
  // The empty name makes a bare number count as bytes. No unit is 0 bytes long, which leaves 0
  // free to mean "unknown".
  static constexpr std::array<Unit, 14> Units{{
      {"", 1},
      {"b", 1},
      {"k", 1000},
      {"kb", 1000},
      {"m", 1000000},
      {"mb", 1000000},
      {"g", 1000000000},
      {"gb", 1000000000},
      {"t", 1000000000000},
      {"tb", 1000000000000},
      {"kib", int64_t{1} << 10},
      {"mib", int64_t{1} << 20},
      {"gib", int64_t{1} << 30},
      {"tib", int64_t{1} << 40},
  }};
  for (const Unit& unit : Units)
    if (EqualsIgnoringCase(suffix, unit.name)) return unit.bytes;
  return 0;
}

}  // namespace

std::span<const std::string_view> MediumNames() { return Names; }

std::optional<Medium> FindMedium(std::string_view name) {
  if (EqualsIgnoringCase(name, "dvd")) return Medium{"dvd", DiscCapacityKB * 1024, false};
  for (const Preset& preset : Presets) {
    if (EqualsIgnoringCase(preset.name, name)) {
      return Medium{std::string(preset.name), preset.sectors * SectorBytes, true};
    }
  }
  return std::nullopt;
}

Medium MediumByName(std::string_view name) {
  if (std::optional<Medium> medium = FindMedium(name)) return *std::move(medium);
  std::string known;
  for (const std::string_view real : Names) known += (known.empty() ? "" : ", ") + std::string(real);
  throw MediumError(Text("未知的光盘 %1：可用 %2", {Quoted(name), known}));
}

// Reads digits, an optional point with more digits, and takes all that remains as the unit. Throws
// when the result does not fit in 64 bits, but a result above MaxCapacityBytes is returned;
// CustomMedium checks that limit.
int64_t ParseCapacity(std::string_view text) {
  if (text.empty()) throw MediumError(Text("需要给出容量，例如 700M、4.7G 或 23.3GiB"));
  if (text.front() == '-') Bad(text, Text("不能为负"));
  size_t pos = 0;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  if (pos == 0) Bad(text, Text("必须以数字开头"));
  const std::string_view whole = text.substr(0, pos);
  std::string_view fraction;
  if (pos < text.size() && text[pos] == '.') {
    const size_t start = ++pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    fraction = text.substr(start, pos - start);
    if (fraction.empty()) Bad(text, Text("小数点后必须有数字"));
  }
  const std::string_view suffix = text.substr(pos);
  const int64_t unit = UnitBytes(suffix);
  // Must come before Max / unit below, which would divide by zero.
  if (unit == 0)
    Bad(text, Text("未知单位 %1（字节不带单位，K、M、G、T 为 1000 的幂，KiB、MiB、GiB、TiB 为 "
                   "1024 的幂）",
                   {Quoted(suffix)}));

  constexpr int64_t Max = std::numeric_limits<int64_t>::max();
  int64_t bytes = 0;
  for (char c : whole) {
    const int64_t digit = c - '0';
    // Tested before multiplying, since signed overflow is undefined. Max ends in 7, so after
    // 922337203685477580 a digit 7 still fits and an 8 is refused.
    if (bytes > (Max - digit) / 10) TooLarge(text);
    bytes = bytes * 10 + digit;
  }
  if (bytes > Max / unit) TooLarge(text);
  bytes *= unit;
  // The fraction times the unit, rounded down, exactly and with no float: from the last digit
  // to the first, floor((digit × unit + carried) / 10) keeps the floor of the whole sum.
  int64_t fractionBytes = 0;
  // For "0.25K": 5 gives 5000 / 10 = 500, then 2 gives (2000 + 500) / 10 = 250. The carry stays
  // below one unit, so the sum stays below ten units and cannot overflow.
  for (size_t i = fraction.size(); i-- > 0;)
    fractionBytes = ((fraction[i] - '0') * unit + fractionBytes) / 10;
  if (bytes > Max - fractionBytes) TooLarge(text);
  bytes += fractionBytes;
  // Checked after rounding, so "0.5" without a unit is refused too.
  if (bytes == 0) Bad(text, Text("必须大于 0 字节"));
  return bytes;
}

Medium CustomMedium(std::string_view text) {
  const int64_t bytes = ParseCapacity(text);
  if (bytes > MaxCapacityBytes) TooLarge(text);
  // One sector more than the reserve; the division below rounds down, so a partly filled last
  // sector does not count towards it.
  const SectorCount least = DiscReserve() + 1;
  if (bytes / SectorBytes < least)
    Bad(text, Text("一张光盘至少要 %1 个扇区（%2 字节）",
                   {std::to_string(least), std::to_string(least * SectorBytes)}));
  return Medium{"custom", bytes, true};
}

}  // namespace discsplit
