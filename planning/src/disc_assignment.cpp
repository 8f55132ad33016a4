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
  explicit UnplacedIndex(const std::vector<TPackItem>& items) : parent_(items.size() + 1) {
    for (size_t slot = 0; slot < parent_.size(); ++slot) parent_[slot] = slot;
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].Placed) parent_[i + 1] = i;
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

// Same choices as the scan: with ascending sizes, the records smaller than what is left form a
// prefix, so the scan's next pick is the last unplaced record in that prefix that lies below the
// scan's position. Each pick costs a binary search and a near-constant look-up.
int32_t AssignDiscsAscending(std::vector<TPackItem>& items, int64_t capacityKB) {
  const auto smallerThan = [&items](int64_t limit) {
    // Count of records with SizeKB < limit, i.e. slot of the last of them.
    const auto it = std::lower_bound(
        items.begin(), items.end(), limit,
        [](const TPackItem& item, int64_t value) { return item.SizeKB < value; });
    return static_cast<size_t>(it - items.begin());
  };

  UnplacedIndex unplaced(items);
  const size_t fitsEmptyDisc = smallerThan(capacityKB);
  int32_t disc = 1;
  for (;;) {
    int64_t remaining = capacityKB;
    size_t scanSlot = items.size();  // the scan has not passed any record yet
    for (;;) {
      const size_t slot = unplaced.LastAtOrBefore(std::min(scanSlot, smallerThan(remaining)));
      if (slot == 0) break;
      TPackItem& item = items[slot - 1];
      item.Placed = true;
      item.Disc = disc;
      remaining -= item.SizeKB;
      unplaced.Remove(slot);
      scanSlot = slot - 1;
    }
    if (unplaced.LastAtOrBefore(fitsEmptyDisc) == 0) return disc;
    ++disc;
  }
}

}  // namespace

int32_t AssignDiscs(std::vector<TPackItem>& items, int64_t capacityKB) {
  const bool ascending = std::is_sorted(
      items.begin(), items.end(),
      [](const TPackItem& a, const TPackItem& b) { return a.SizeKB < b.SizeKB; });
  return ascending ? AssignDiscsAscending(items, capacityKB)
                   : AssignDiscsByScanning(items, capacityKB);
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
