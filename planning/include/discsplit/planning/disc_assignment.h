#pragma once
// Which disc each row of the entry table goes on: one disc at a time, largest unplaced entry
// that still fits first. Entries are never split.

#include <cstdint>
#include <span>
#include <vector>

#include "discsplit/survey/entry_table.h"

namespace discsplit {

// 4.7 × 10^9 bytes in KB of 1024 bytes, rounded down.
inline constexpr int64_t DiscCapacityKB = 4589843;

struct TPackItem {
  int32_t RowIndex = 0;  // row of the entry table when the records were built
  int64_t SizeKB = 0;    // 1 for a row of size 0
  bool Placed = false;
  int32_t Disc = 0;      // from 1; 0 while unplaced
};

// Places on disc `disc`, from the last record down, every unplaced record strictly smaller than
// what is left of `capacityKB`. One linear pass.
void FillDisc(std::vector<TPackItem>& items, int32_t disc, int64_t capacityKB);

// Whether some unplaced record is strictly smaller than `capacityKB`.
[[nodiscard]] bool AnyUnplacedFits(const std::vector<TPackItem>& items, int64_t capacityKB);

// Fills discs 1, 2, … with FillDisc until AnyUnplacedFits answers false; returns the disc count
// (at least 1). Makes exactly FillDisc's choices, in O(n log n) when the sizes ascend.
[[nodiscard]] int32_t AssignDiscs(std::vector<TPackItem>& items, int64_t capacityKB);

// The same fill over costs in whatever unit the caller counts, given in ascending order: an
// entry goes on a disc while its cost is strictly below what is left of `room`. Writes each
// entry's disc from 1 (0: on none) into `discs` and returns the disc count (at least 1).
[[nodiscard]] int32_t FillLargestFirst(std::span<const int64_t> ascendingCosts, int64_t room,
                                       std::span<int32_t> discs);

// How the size cells are read back from their text.
enum class SizeCellRead {
  // Signed 32-bit, the window's reading: a size of 2147483648 KB or more fails the computation.
  Int32,
  // Signed 64-bit: an entry of any size is planned, one too big for a disc onto none (disc 0).
  Int64,
};

// The assignment on a table already sorted by size: builds `packItems` from the size cells
// (read as `read` says; throws ConvertError before any disc cell is written), assigns, and writes
// every disc number into the disc cells. Returns the disc count.
[[nodiscard]] int32_t AssignTable(EntryTable& table, std::vector<TPackItem>& packItems,
                                  SizeCellRead read = SizeCellRead::Int32);

}  // namespace discsplit
