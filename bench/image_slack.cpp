// How much room the image accounting gives away: on trees like the libraries users burn, the
// count of one disc holding the whole tree and the additive model (DiscReserve() plus each
// entry's cost, in sectors and in bytes) against `xorriso -as mkisofs -print-size`.
// Run: discsplit_image_slack [scratch folder]; prints a Markdown table.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "discsplit/planning/iso_accounting.h"
#include "discsplit/planning/medium.h"
#include "image_tree.h"

namespace {

namespace fs = std::filesystem;
using discsplit::SectorCount;

// The first line creates an empty file, since resize_file needs one to exist; the second extends
// it without writing data. Where the file system supports holes this takes almost no room, which
// matters for the music library of about 144 GB.
void Sparse(const fs::path& path, std::uintmax_t bytes) {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, bytes);
}

// Pads with leading zeros: (7, 3) gives "007". A number already wider than the width is kept
// whole, and comparing as int first keeps the unsigned count from wrapping.
std::string Padded(int n, int width) {
  std::string text = std::to_string(n);
  return std::string(static_cast<size_t>(width > static_cast<int>(text.size())
                                             ? width - static_cast<int>(text.size())
                                             : 0),
                     '0') +
         text;
}

// The label becomes the first cell of the table row; make fills a folder that already exists and
// is empty.
struct Tree {
  const char* label;
  std::function<void(const fs::path&)> make;
};

// Sizes and names come from loop counters alone, with no random numbers, so every run measures the
// same trees.
const std::vector<Tree> Trees = {
    {"source archive: 240,000 files of 1-40 KB in 2,400 folders",
     [](const fs::path& root) {
       for (int project = 0; project < 24; ++project)
         for (int folder = 0; folder < 100; ++folder) {
           const fs::path dir = root / ("project-" + Padded(project, 2)) / "src" /
                                ("module_" + Padded(folder, 3));
           fs::create_directories(dir);
           // Every third file, from 0 on, is a header. The remainder spreads sizes over 1,024 to
           // 41,023 bytes: file 7 of folder 2 gives 264,891 % 40,000 = 24,891, so 25,915 bytes.
           for (int file = 0; file < 100; ++file)
             Sparse(dir / ("source_file_" + Padded(file, 3) + (file % 3 ? ".cpp" : ".h")),
                    static_cast<std::uintmax_t>(1024 + (file * 7919 + folder * 104729) % 40000));
         }
     }},
    {"music library: 300 albums of 12 tracks and a cover",
     [](const fs::path& root) {
       // 300 albums share 97 artist numbers; the album number keeps each folder name unique.
       for (int album = 0; album < 300; ++album) {
         const fs::path dir = root / ("Artist " + std::to_string(album % 97) + " - Album " +
                                      std::to_string(album) + " (Remastered Edition)");
         fs::create_directories(dir);
         Sparse(dir / "cover.jpg", 400000);
         for (int track = 1; track <= 12; ++track)
           Sparse(dir / (Padded(track, 2) + " - Song Title Number " + std::to_string(track) +
                         " Of The Album.flac"),
                  static_cast<std::uintmax_t>(25000000 + album * 100003 + track * 7777));
       }
     }},
    {"photos: 120 months of 250 pictures",
     [](const fs::path& root) {
       // Month 0 is "2010-01", month 14 "2011-03" and month 119 "2019-12". Picture numbers run on
       // across months up to 29,999, so five digits are enough.
       for (int month = 0; month < 120; ++month) {
         const fs::path dir = root / (std::to_string(2010 + month / 12) + "-" +
                                      Padded(month % 12 + 1, 2));
         fs::create_directories(dir);
         for (int photo = 0; photo < 250; ++photo)
           Sparse(dir / ("IMG_" + Padded(month * 250 + photo, 5) + ".JPG"),
                  static_cast<std::uintmax_t>(3000000 + photo * 3571));
       }
     }},
    {"flat: 20,000 small files, each an entry",
     [](const fs::path& root) {
       // Sizes run from 100 to 5,099 bytes, one to three sectors of 2,048 bytes each, so rounding
       // up weighs heavily here.
       for (int file = 0; file < 20000; ++file)
         Sparse(root / ("note " + Padded(file, 5) + ".txt"),
                static_cast<std::uintmax_t>(100 + file % 5000));
     }},
};

}  // namespace

int main(int argc, char** argv) {
  if (!discsplit::testing::HaveXorriso()) {
    std::fprintf(stderr, "xorriso is not installed (scripts/setup.sh installs it)\n");
    return 1;
  }
  // The process id keeps parallel runs apart, and means that remove_all deletes only this
  // subfolder, not the folder given as an argument.
  const fs::path scratch =
      fs::path(argc > 1 ? argv[1] : fs::temp_directory_path()) /
      ("discsplit-image-slack-" + std::to_string(::getpid()));
  const SectorCount dvd = discsplit::MediumByName("dvd+r").Sectors();
  std::printf("| tree | entries | xorriso | disc count | reserve + costs (sectors) | reserve + "
              "costs (bytes) | worst slack, %% of a DVD+R |\n|---|---|---|---|---|---|---|\n");
  for (const Tree& tree : Trees) {
    // Clears the previous tree, whose files would otherwise be counted in this row too.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    tree.make(scratch);
    const std::vector<discsplit::ImageNode> entries = discsplit::testing::CollectDisc(scratch);
    // The same level goes to xorriso and to AccountEntry, so both sides describe the same kind of
    // image.
    const discsplit::IsoLevel level = discsplit::NeededIsoLevel(entries);
    const auto real = discsplit::testing::XorrisoSectors(scratch.string(),
                                                         discsplit::ImageOptions(level));
    const SectorCount counted = discsplit::DiscImageSectors(entries);
    // This sum starts with the reserve, while the byte sum starts at zero and gets the reserve
    // only once it has been turned into sectors.
    SectorCount sectors = discsplit::DiscReserve();
    int64_t bytes = 0;
    for (const discsplit::ImageNode& entry : entries) {
      const discsplit::EntryAccount account = discsplit::AccountEntry(entry, level);
      sectors += account.Sectors();
      bytes += account.Bytes();
    }
    // Bytes are added up over all entries and rounded up once: a single byte past a full sector
    // costs one more.
    const SectorCount inBytes =
        discsplit::DiscReserve() + (bytes + discsplit::SectorBytes - 1) / discsplit::SectorBytes;
    // Without a size from xorriso there is nothing to compare with, so the row shows the bare
    // counts. The continue also keeps the code below from dereferencing an empty result.
    if (!real) {
      std::printf("| %s | %zu | (no image) | %lld | %lld | %lld | |\n", tree.label,
                  entries.size(), static_cast<long long>(counted),
                  static_cast<long long>(sectors), static_cast<long long>(inBytes));
      continue;
    }
    const auto slack = [&](SectorCount n) {
      return static_cast<long long>(n - *real);
    };
    // The percentage is taken from the sum in sectors, not from the other two counts. On a disc of
    // 2,295,104 sectors, 230 sectors of slack print as 0.0100 %.
    std::printf("| %s | %zu | %lld | +%lld | +%lld | +%lld | %.4f %% |\n", tree.label,
                entries.size(), static_cast<long long>(*real), slack(counted), slack(sectors),
                slack(inBytes),
                100.0 * static_cast<double>(sectors - *real) / static_cast<double>(dvd));
    // Shows each row as soon as it is done, even when the output goes to a pipe or file.
    std::fflush(stdout);
  }
  fs::remove_all(scratch);
  return 0;
}
