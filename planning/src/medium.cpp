#include "discsplit/planning/medium.h"

#include <array>
#include <limits>

#include "discsplit/planning/iso_accounting.h"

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

constexpr std::array<std::string_view, 12> Names{
    "dvd", "cd74", "cd80", "dvd+r", "dvd-r", "dvd+r-dl", "dvd-r-dl",
    "bd25", "bd50", "bd100", "bd128", "custom"};

constexpr int64_t SpecifiedDiscKB = 4589843;  // the planner's own DiscCapacityKB

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

[[noreturn]] void Bad(std::string_view text, std::string_view why) {
  throw MediumError(Quoted(text) + " is not a valid capacity: " + std::string(why));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Bytes of one unit, 0 when the suffix is none we know.
int64_t UnitBytes(std::string_view suffix) {
  struct Unit {
    std::string_view name;
    int64_t bytes;
  };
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
    if (EqualsNoCase(suffix, unit.name)) return unit.bytes;
  return 0;
}

}  // namespace

std::span<const std::string_view> MediumNames() { return Names; }

Medium MediumByName(std::string_view name) {
  if (name == "dvd") return Medium{"dvd", SpecifiedDiscKB * 1024, false};
  for (const Preset& preset : Presets)
    if (preset.name == name) return Medium{std::string(name), preset.sectors * SectorBytes, true};
  if (name == "custom")
    throw MediumError("The medium 'custom' needs a capacity, such as 700M, 4.7G or 23.3GiB");
  std::string known;
  for (size_t i = 0; i + 1 < Names.size(); ++i) known += (i == 0 ? "" : ", ") + std::string(Names[i]);
  throw MediumError("Unknown medium " + Quoted(name) + ": use " + known + " or custom");
}

int64_t ParseCapacity(std::string_view text) {
  if (text.empty()) throw MediumError("A capacity is needed, such as 700M, 4.7G or 23.3GiB");
  if (text.front() == '-') Bad(text, "it cannot be negative");
  size_t pos = 0;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  if (pos == 0) Bad(text, "it must start with a number");
  const std::string_view whole = text.substr(0, pos);
  std::string_view fraction;
  if (pos < text.size() && text[pos] == '.') {
    const size_t start = ++pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    fraction = text.substr(start, pos - start);
    if (fraction.empty()) Bad(text, "digits must follow the decimal point");
  }
  const std::string_view suffix = text.substr(pos);
  const int64_t unit = UnitBytes(suffix);
  if (unit == 0)
    Bad(text, "unknown unit " + Quoted(suffix) +
                  " (use none for bytes, K, M, G, T for powers of 1000 or KiB, MiB, GiB, TiB "
                  "for powers of 1024)");

  constexpr int64_t Max = std::numeric_limits<int64_t>::max();
  int64_t bytes = 0;
  for (char c : whole) {
    const int64_t digit = c - '0';
    if (bytes > (Max - digit) / 10) Bad(text, "it is too large");
    bytes = bytes * 10 + digit;
  }
  if (bytes > Max / unit) Bad(text, "it is too large");
  bytes *= unit;
  // The fraction times the unit, rounded down, exactly and with no float: from the last digit
  // to the first, floor((digit × unit + carried) / 10) keeps the floor of the whole sum.
  int64_t fractionBytes = 0;
  for (size_t i = fraction.size(); i-- > 0;)
    fractionBytes = ((fraction[i] - '0') * unit + fractionBytes) / 10;
  if (bytes > Max - fractionBytes) Bad(text, "it is too large");
  bytes += fractionBytes;
  if (bytes == 0) Bad(text, "it must be more than 0 bytes");
  return bytes;
}

Medium CustomMedium(std::string_view text) {
  const int64_t bytes = ParseCapacity(text);
  const SectorCount least = DiscReserve() + 1;
  if (bytes / SectorBytes < least)
    Bad(text, "a disc needs at least " + std::to_string(least) + " sectors (" +
                  std::to_string(least * SectorBytes) + " bytes)");
  return Medium{"custom", bytes, true};
}

}  // namespace discsplit
