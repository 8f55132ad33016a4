// A million entries of 0.2 to 0.7 GB fill about 10^5 discs of ten entries each; the whole
// assignment has to stay well under a second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "discsplit/planning/disc_assignment.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/platform/convert.h"
#include "discsplit/survey/entry_table.h"

namespace discsplit {
namespace {

// Ascending, as the table hands them over after its sort by size.
std::vector<int64_t> AscendingSizes(size_t count) {
  // The fixed seed makes every run draw the same sizes. A draw averages (1/23 + 1/6) / 2, about
  // 0.105 of a disc, so roughly 9.5 entries fill one and a million entries need some 105,000
  // discs.
  std::mt19937_64 random(42);
  std::uniform_int_distribution<int64_t> size(DiscCapacityKB / 23, DiscCapacityKB / 6);
  std::vector<int64_t> sizes(count);
  for (int64_t& s : sizes) s = size(random);
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

std::vector<TPackItem> Items(const std::vector<int64_t>& sizes) {
  std::vector<TPackItem> items(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    // RowIndex is the position in the ascending list, so it matches the row that SortedTable gives
    // the same size.
    items[i].RowIndex = static_cast<int32_t>(i);
    items[i].SizeKB = sizes[i];
  }
  return items;
}

void BM_AssignDiscs(benchmark::State& state) {
  const std::vector<TPackItem> fresh = Items(AscendingSizes(static_cast<size_t>(state.range(0))));
  int32_t discs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Each iteration needs an unassigned list, or it would start from the placements of the one
    // before. The copy is made with the clock stopped.
    std::vector<TPackItem> items = fresh;
    state.ResumeTiming();
    discs = AssignDiscs(items, DiscCapacityKB);
    benchmark::DoNotOptimize(items.data());
  }
  // Input is the same in every iteration, so the count left by the last one stands for all.
  state.counters["discs"] = discs;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AssignDiscs)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The plain procedure, one scan of every record per disc, for contrast.
void BM_AssignByScanning(benchmark::State& state) {
  const std::vector<TPackItem> fresh = Items(AscendingSizes(static_cast<size_t>(state.range(0))));
  int32_t discs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<TPackItem> items = fresh;
    state.ResumeTiming();
    // Disc numbers start at 1 and the first disc is filled without asking whether anything fits.
    // The loop then raises the number before each fill, so it ends as the number of discs used.
    discs = 1;
    FillDisc(items, discs, DiscCapacityKB);
    while (AnyUnplacedFits(items, DiscCapacityKB)) FillDisc(items, ++discs, DiscCapacityKB);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["discs"] = discs;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The work grows with records times discs: 100,000 entries on about 10,000 discs already mean some
// 10^9 record visits, and a million would mean 10^11, so that size is left out here.
BENCHMARK(BM_AssignByScanning)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

EntryTable SortedTable(size_t count) {
  EntryTable table;
  const std::vector<int64_t> sizes = AscendingSizes(count);
  for (size_t i = 0; i < count; ++i) {
    // Cells are text, so the size goes in as digits. Row i takes sizes[i], which leaves the table
    // in ascending order without a sort.
    table.Append("文件", "entry " + std::to_string(i) + ".iso", IntToStr(sizes[i]), "    ");
  }
  return table;
}

// Reading the size cells back and writing every disc cell, on top of the assignment.
void BM_AssignTable(benchmark::State& state) {
  // Table and items outlive the iterations: from the second one on, the disc cells being written
  // already hold the previous result.
  EntryTable table = SortedTable(static_cast<size_t>(state.range(0)));
  std::vector<TPackItem> items;
  int32_t discs = 0;
  for (auto _ : state) {
    discs = AssignTable(table, items);
    benchmark::DoNotOptimize(items.data());
  }
  state.counters["discs"] = discs;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AssignTable)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ScriptText(benchmark::State& state) {
  EntryTable table = SortedTable(static_cast<size_t>(state.range(0)));
  std::vector<TPackItem> items;
  // The script needs the disc count and the table's disc cells, so the assignment runs once here,
  // before the clock starts.
  const int32_t discs = AssignTable(table, items);
  const auto flavour = static_cast<ScriptFlavour>(state.range(1));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text =
        ScriptText(flavour, BuildScriptLines(flavour, "/srv/media library", discs, table));
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The second argument carries the flavour as an integer, which the benchmark casts back to the
// enum.
BENCHMARK(BM_ScriptText)
    ->Args({1000000, static_cast<int64_t>(ScriptFlavour::Batch)})
    ->Args({1000000, static_cast<int64_t>(ScriptFlavour::Shell)})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace discsplit
