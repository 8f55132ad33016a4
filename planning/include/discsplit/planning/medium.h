#pragma once
// The discs a plan is made for: the classic 4.7 GB disc (`dvd`, the default), the recordable
// CDs, DVDs and Blu-ray discs by their real sector counts, or a capacity the user gives.
//
// Units of a given capacity: plain digits are bytes; K, M, G, T are decimal (10^3, 10^6, 10^9,
// 10^12), as disc makers count; KiB, MiB, GiB, TiB are binary (2^10 … 2^40). Units are read
// without regard to case, a B after K/M/G/T is allowed ("700MB"), and a decimal fraction is
// taken exactly and rounded down to whole bytes ("4.7G" = 4,700,000,000 bytes).

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "discsplit/planning/packing.h"

namespace discsplit {

using SectorCount = int64_t;                   // 2048-byte sectors of a disc image
inline constexpr int64_t SectorBytes = 2048;

// The largest capacity a plan takes, 1 TiB: what the packers take (MaxPackCapacity), counted in
// bytes; a medium of it leaves them less, its image's own structure set apart.
inline constexpr int64_t MaxCapacityBytes = MaxPackCapacity;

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

// The names of the real media MediumByName knows, "dvd" first, the others in size order.
[[nodiscard]] std::span<const std::string_view> MediumNames();

// A medium by its name in any case ("dvd", "CD80", "DVD+R", …), named as MediumNames names it;
// none for any other name ("custom" included: a capacity of one's own comes from CustomMedium).
[[nodiscard]] std::optional<Medium> FindMedium(std::string_view name);
// The same; throws MediumError naming the media there are.
[[nodiscard]] Medium MediumByName(std::string_view name);

// The bytes a capacity text gives, such as "700M", "4.7G", "23.3GiB" or "4700000000". Throws
// MediumError: empty, negative, no number, digits missing after the point, unknown unit, too
// large for 64 bits (the message names MaxCapacityBytes), zero.
[[nodiscard]] int64_t ParseCapacity(std::string_view text);

// A `custom` medium of ParseCapacity(text) bytes. Throws MediumError as ParseCapacity does, when
// the capacity is above MaxCapacityBytes (the message names it), and when it holds no more than
// a disc image's own structure (DiscReserve()).
[[nodiscard]] Medium CustomMedium(std::string_view text);

}  // namespace discsplit
