#include "discsplit/planning/disc_assignment.h"

#include <algorithm>
#include <cstddef>

#include "discsplit/platform/convert.h"

namespace discsplit {

void FillDisc(std::vector<TPackItem>& items, int32_t disc, int64_t capacityKB) {
  int64_t remaining = capacityKB;
  for (size_t i = items.size(); i-- > 0;) {
    TPackItem& item = items[i];
    if (!item.Placed && item.SizeKB < remaining) {
      item.Placed = true;
      item.Disc = disc;
      remaining -= item.SizeKB;
    }
  }
}

bool AnyUnplacedFits(const std::vector<TPackItem>& items, int64_t capacityKB) {
  return std::any_of(items.begin(), items.end(), [capacityKB](const TPackItem& item) {
    return !item.Placed && item.SizeKB < capacityKB;
  });
}

namespace {

int32_t AssignDiscsByScanning(std::vector<TPackItem>& items, int64_t capacityKB) {
  int32_t disc = 1;
  bool more = true;
  while (more) {
    FillDisc(items, disc, capacityKB);
    more = AnyUnplacedFits(items, capacityKB);
    ++disc;
  }
  return disc - 1;
}

// The unplaced records, asked for "the last one at or before index k". Slot k + 1 stands for
// record k and slot 0 for "none", so a placed record just points at its left neighbour's slot.
class UnplacedIndex {
 public:
  template <typename Records>
  explicit UnplacedIndex(const Records& records) : parent_(records.Count() + 1) {
    for (size_t slot = 0; slot < parent_.size(); ++slot) parent_[slot] = slot;
    for (size_t i = 0; i < records.Count(); ++i) {
      if (records.Placed(i)) parent_[i + 1] = i;
    }
  }

  // Slot of the last unplaced record at or before slot `slot`; 0 when there is none.
  [[nodiscard]] size_t LastAtOrBefore(size_t slot) {
    while (parent_[slot] != slot) {
      parent_[slot] = parent_[parent_[slot]];  // path halving keeps later look-ups short
      slot = parent_[slot];
    }
    return slot;
  }

  void Remove(size_t slot) { parent_[slot] = slot - 1; }

 private:
  std::vector<size_t> parent_;
};

// Same choices as the scan: with ascending costs, the records smaller than what is left form a
// prefix, so the scan's next pick is the last unplaced record in that prefix that lies below the
// scan's position. Each pick costs a binary search and a near-constant look-up. `Records` gives
// Count(), Cost(i), Placed(i) and Place(i, disc).
template <typename Records>
int32_t FillAscending(Records& records, int64_t room) {
  const auto smallerThan = [&records](int64_t limit) {
    // Count of records with a cost below `limit`, i.e. slot of the last of them.
    size_t low = 0;
    size_t high = records.Count();
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (records.Cost(middle) < limit) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  };

  UnplacedIndex unplaced(records);
  const size_t fitsEmptyDisc = smallerThan(room);
  int32_t disc = 1;
  for (;;) {
    int64_t remaining = room;
    size_t scanSlot = records.Count();  // the scan has not passed any record yet
    for (;;) {
      const size_t slot = unplaced.LastAtOrBefore(std::min(scanSlot, smallerThan(remaining)));
      if (slot == 0) break;
      records.Place(slot - 1, disc);
      remaining -= records.Cost(slot - 1);
      unplaced.Remove(slot);
      scanSlot = slot - 1;
    }
    if (unplaced.LastAtOrBefore(fitsEmptyDisc) == 0) return disc;
    ++disc;
  }
}

struct PackItemRecords {
  std::vector<TPackItem>& items;
  [[nodiscard]] size_t Count() const { return items.size(); }
  [[nodiscard]] int64_t Cost(size_t i) const { return items[i].SizeKB; }
  [[nodiscard]] bool Placed(size_t i) const { return items[i].Placed; }
  void Place(size_t i, int32_t disc) {
    items[i].Placed = true;
    items[i].Disc = disc;
  }
};

struct CostRecords {
  std::span<const int64_t> costs;
  std::span<int32_t> discs;
  [[nodiscard]] size_t Count() const { return costs.size(); }
  [[nodiscard]] int64_t Cost(size_t i) const { return costs[i]; }
  [[nodiscard]] bool Placed(size_t i) const { return discs[i] != 0; }
  void Place(size_t i, int32_t disc) { discs[i] = disc; }
};

}  // namespace

int32_t AssignDiscs(std::vector<TPackItem>& items, int64_t capacityKB) {
  const bool ascending = std::is_sorted(
      items.begin(), items.end(),
      [](const TPackItem& a, const TPackItem& b) { return a.SizeKB < b.SizeKB; });
  if (!ascending) return AssignDiscsByScanning(items, capacityKB);
  PackItemRecords records{items};
  return FillAscending(records, capacityKB);
}

int32_t FillLargestFirst(std::span<const int64_t> ascendingCosts, int64_t room,
                         std::span<int32_t> discs) {
  std::fill(discs.begin(), discs.end(), 0);
  CostRecords records{ascendingCosts, discs};
  return FillAscending(records, room);
}

int32_t AssignTable(EntryTable& table, std::vector<TPackItem>& packItems, SizeCellRead read) {
  const int rows = table.Count();
  packItems.assign(static_cast<size_t>(rows), TPackItem{});
  for (int row = 0; row < rows; ++row) {
    TPackItem& item = packItems[static_cast<size_t>(row)];
    item.RowIndex = row;
    const std::string& size = table.Cell(row, SizeColumn);
    item.SizeKB = read == SizeCellRead::Int32 ? StrToInt(size) : StrToInt64(size);
    if (item.SizeKB == 0) item.SizeKB = 1;
  }
  const int32_t discCount = AssignDiscs(packItems, DiscCapacityKB);
  for (const TPackItem& item : packItems) {
    table.SetCell(item.RowIndex, DiscColumn, IntToStr(item.Disc));
  }
  return discCount;
}

}  // namespace discsplit
