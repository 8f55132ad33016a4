// Writes the disc image of a folder with WriteDiscImage, one graft a top-level entry, at the
// level its files need, and prints the time and speed; bench/image_write.sh runs it against
// `xorriso -as mkisofs -R -J -o` on the same tree.
// Run: discsplit_image_write FOLDER IMAGE

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "discsplit/imaging/disc_image.h"
#include "discsplit/planning/iso_accounting.h"

namespace fs = std::filesystem;

namespace {

bool HoldsFourGiB(const fs::path& path) {
  if (fs::is_symlink(fs::symlink_status(path))) return false;
  if (fs::is_regular_file(path)) return fs::file_size(path) >= std::uintmax_t{1} << 32;
  if (!fs::is_directory(path)) return false;
  for (const fs::directory_entry& child : fs::recursive_directory_iterator(path))
    if (!child.is_symlink() && child.is_regular_file() && child.file_size() >= std::uintmax_t{1} << 32)
      return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: discsplit_image_write FOLDER IMAGE\n");
    return 2;
  }
  try {
    discsplit::DiscLayout layout;
    layout.volumeId = "BENCH_0001";
    for (const fs::directory_entry& child : fs::directory_iterator(argv[1])) {
      layout.grafts.push_back({child.path().filename().native(), fs::absolute(child.path()).native()});
      if (HoldsFourGiB(child.path())) layout.level = discsplit::IsoLevel::Three;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!discsplit::WriteDiscImage(layout, argv[2])) return 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double bytes = static_cast<double>(fs::file_size(argv[2]));
    std::printf("%.2f s, %.0f MB/s, %.0f bytes\n", seconds, bytes / seconds / 1e6, bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
