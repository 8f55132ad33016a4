#pragma once
// The discs a plan is made for: the classic 4.7 GB disc (`dvd`, the default), the recordable
// CDs, DVDs and Blu-ray discs by their real sector counts, or a capacity the user gives.
//
// Units of a given capacity: plain digits are bytes; K, M, G, T are decimal (10^3, 10^6, 10^9,
// 10^12), as disc makers count; KiB, MiB, GiB, TiB are binary (2^10 … 2^40). Units are read
// without regard to case, a B after K/M/G/T is allowed ("700MB"), and a decimal fraction is
// taken exactly and rounded down to whole bytes ("4.7G" = 4,700,000,000 bytes).

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace discsplit {

using SectorCount = int64_t;                   // 2048-byte sectors of a disc image
inline constexpr int64_t SectorBytes = 2048;

struct Medium {
  std::string name;          // "dvd", "cd74", …, "custom"
  int64_t capacityBytes = 0;
  // false only for `dvd`: the classic capacity and assignment, with no room kept for the
  // disc's own file system. Every other medium plans discs whose image fits.
  bool fitsImage = true;

  // Whole sectors of the medium.
  [[nodiscard]] SectorCount Sectors() const { return capacityBytes / SectorBytes; }
};

// A bad medium name or capacity; the message is the text to show.
class MediumError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The names MediumByName knows, presets in size order with "dvd" first and "custom" last.
[[nodiscard]] std::span<const std::string_view> MediumNames();

// A preset by name ("dvd", "cd74", "dvd+r", …). Throws MediumError for an unknown name and for
// "custom", which takes its capacity from CustomMedium.
[[nodiscard]] Medium MediumByName(std::string_view name);

// The bytes a capacity text gives, such as "700M", "4.7G", "23.3GiB" or "4700000000". Throws
// MediumError: empty, negative, no number, digits missing after the point, unknown unit, too
// large, zero.
[[nodiscard]] int64_t ParseCapacity(std::string_view text);

// A `custom` medium of ParseCapacity(text) bytes. Throws MediumError as ParseCapacity does, and
// when the capacity holds no more than a disc image's own structure (DiscReserve()).
[[nodiscard]] Medium CustomMedium(std::string_view text);

}  // namespace discsplit
