// Checksums at several hundred MB/s a core: SHA-256 in memory, then over a warm tree of real
// files (the page cache, not the disk); and the catalogue formats at 100 000 files.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/platform/sha256.h"

namespace {

using namespace discsplit;

// Hashes one 16 MiB buffer of random bytes per iteration. The generator's seed is fixed, so each
// run hashes the same bytes.
void BM_Sha256InMemory(benchmark::State& state) {
  std::vector<std::byte> data(size_t{1} << 24);
  std::mt19937 random(1);
  for (std::byte& b : data) b = static_cast<std::byte>(random());
  // One hasher serves all iterations, so this relies on Finish leaving it ready to take a new
  // message.
  Sha256 hasher;
  for (auto _ : state) {
    hasher.Update(data);
    benchmark::DoNotOptimize(hasher.Finish());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Sha256InMemory)->Unit(benchmark::kMillisecond);

// 64 files of 4 MiB of random bytes in two folders, read once before timing so they are cached.
class WarmTree {
 public:
  WarmTree() {
    root_ = (std::filesystem::temp_directory_path() / "discsplit-bench-catalog").string();
    std::filesystem::remove_all(root_);
    std::mt19937 random(2);
    std::string contents(size_t{4} << 20, '\0');
    for (int i = 0; i < 64; ++i) {
      for (char& c : contents) c = static_cast<char>(random());
      // Odd numbers go to "odd" and the others to "even", 32 files or 128 MiB each.
      // BM_CatalogChecksums names the same two folders as its roots, so a rename has to be made in
      // both places.
      const std::filesystem::path folder = std::filesystem::path(root_) / (i % 2 ? "odd" : "even");
      std::filesystem::create_directories(folder);
      // The stream is a temporary, closed at the end of this statement, so each file is flushed
      // before the next is made.
      std::ofstream(folder / ("f" + std::to_string(i)), std::ios::binary) << contents;
      bytes_ += static_cast<int64_t>(contents.size());
    }
  }
  ~WarmTree() { std::filesystem::remove_all(root_); }
  // The destructor deletes the folder, so a copy going out of scope would take the files from
  // under the original.
  WarmTree(const WarmTree&) = delete;
  WarmTree& operator=(const WarmTree&) = delete;
  [[nodiscard]] const std::string& Root() const { return root_; }
  [[nodiscard]] int64_t Bytes() const { return bytes_; }

 private:
  std::string root_;
  int64_t bytes_ = 0;
};

void BM_CatalogChecksums(benchmark::State& state) {
  // Built on the first call and shared by later ones, whatever their thread count. The library may
  // call this function several times while it settles on an iteration count, and writing 256 MiB
  // each time would be slow.
  static const WarmTree tree;
  CatalogOptions options;
  options.checksums = true;
  options.threads = static_cast<int>(state.range(0));
  const std::vector<CatalogRoot> roots = {{"even", 1}, {"odd", 2}};
  (void)BuildCatalog(tree.Root(), roots, options);  // warms the cache
  for (auto _ : state) benchmark::DoNotOptimize(BuildCatalog(tree.Root(), roots, options));
  state.SetBytesProcessed(state.iterations() * tree.Bytes());
}
// Wall time is used because the default, CPU time of the benchmark's own thread, would miss work
// done on other threads.
BENCHMARK(BM_CatalogChecksums)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

Catalog LargeCatalog() {
  Catalog catalog;
  catalog.folder = "/home/someone/Archive";
  catalog.checksums = true;
  for (int i = 0; i < 100'000; ++i) {
    CatalogEntry entry;
    // 5,000 entries a disc: entry 0 is on disc 1 and entry 99,999 on disc 1 + 19 = 20. The loop
    // over discs below has to cover the same range.
    entry.disc = 1 + i / 5000;
    // An album holds 100 pictures and a year 50 albums, so entry 12,345 is "Photos/2002/Album
    // 123/IMG_12345.jpg" on disc 3.
    entry.path = "Photos/" + std::to_string(2000 + i / 5000) + "/Album " + std::to_string(i / 100) +
                 "/IMG_" + std::to_string(i) + ".jpg";
    entry.size = 3'000'000 + i;
    entry.mtime = 1'500'000'000 + i;
    // 64 characters is the length of a SHA-256 in hex, which keeps the text at a realistic size.
    entry.sha256 = std::string(64, 'a');
    catalog.entries.push_back(std::move(entry));
  }
  for (int d = 1; d <= 20; ++d) catalog.discs.push_back({d, 4'400'000, 4'589'840, "KB", 1, 5000, 0});
  return catalog;
}

void BM_CatalogWrite(benchmark::State& state) {
  const Catalog catalog = LargeCatalog();
  const auto format = static_cast<CatalogFormat>(state.range(0));
  size_t size = 0;
  // The counter below reports the size of one text, not the sum over iterations.
  for (auto _ : state) size = CatalogText(catalog, format).size();
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_CatalogWrite)
    ->Arg(static_cast<int>(CatalogFormat::Tsv))
    ->Arg(static_cast<int>(CatalogFormat::Json))
    ->Arg(static_cast<int>(CatalogFormat::Html))
    ->Unit(benchmark::kMillisecond);

void BM_CatalogRead(benchmark::State& state) {
  // Made before the timed loop, so writing the text is not counted as reading.
  const std::string text =
      CatalogText(LargeCatalog(), static_cast<CatalogFormat>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ParseCatalog(text, "bench"));
}
BENCHMARK(BM_CatalogRead)
    ->Arg(static_cast<int>(CatalogFormat::Tsv))
    ->Arg(static_cast<int>(CatalogFormat::Json))
    ->Unit(benchmark::kMillisecond);

void BM_FindInCatalog(benchmark::State& state) {
  const Catalog catalog = LargeCatalog();
  // The pattern differs in case from the stored paths. With case ignored, ? as one character and *
  // as any run, it fits albums 70 to 79 and numbers ending in 9: 100 of the 100,000 entries.
  for (auto _ : state) benchmark::DoNotOptimize(FindInCatalog(catalog, "*album 7?/img_*9.JPG"));
}
BENCHMARK(BM_FindInCatalog)->Unit(benchmark::kMillisecond);

}  // namespace
