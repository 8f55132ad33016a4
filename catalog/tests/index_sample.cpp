// Writes the HTML index of a small awkward tree, for the headless browser to draw: two discs
// nearly full, names with quotes, markup, Chinese and bytes that are not UTF-8, a link, a split
// folder, an entry on no disc and one too big for any; in the run's language.
#include <cstdio>
#include <exception>
#include <fstream>

#include "discsplit/catalog/catalog.h"
#include "temp_tree.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.html\n", argv[0]);
    return 2;
  }
  try {
    discsplit::testing::TempTree tree;
    constexpr int64_t MiB = 1 << 20;
    tree.File("Photos/2019/Beach day 001.jpg", 6 * MiB);
    tree.File("Photos/2019/Beach day 002.jpg", 5 * MiB);
    tree.File("Photos/2019/<b>Sunset & sea.png", 3 * MiB);
    tree.File("Photos/2019/raw/IMG_0001 \"final\".CR2", 4020 * MiB);
    tree.File("Photos/2020/家庭聚会/照片 01.jpg", 7 * MiB);
    tree.File("Photos/2020/家庭聚会/照片 02.jpg", 8 * MiB);
    tree.File("Photos/2020/100% done.mov", 3350 * MiB);
    tree.File("Music/Album 'Live'/01 - Intro.flac", 30 * MiB);
    tree.File("Music/Album 'Live'/02 - Café & Bar.flac", 41 * MiB);
    tree.File("Music/bad\xff\xfe name.mp3", 9 * MiB);
    tree.File("Documents/Tax 2019/return.pdf", 2 * MiB);
    tree.File("Documents/notes.txt", 1234);
    tree.File("Backup.img", 6200 * MiB);
    tree.File("desktop.ini", 282);
    tree.Folder("Documents/Empty folder");
    tree.Link("Photos/2019/latest.jpg", "Beach day 002.jpg");

    const std::vector<discsplit::CatalogRoot> roots = {
        {"Photos/2019", 1}, {"Music", 1}, {"Photos/2020", 2}, {"Documents", 2}, {"Backup.img", 0}};
    discsplit::CatalogOptions options;
    options.tooBig = {"Backup.img"};
    std::optional<discsplit::CatalogBuild> build = discsplit::BuildCatalog(tree.Root(), roots, options);
    if (!build) return 1;
    discsplit::Catalog& catalog = build->catalog;
    catalog.folder = "/home/ann/Archive 2019–2020";
    for (discsplit::CatalogDisc& disc : catalog.discs) {
      disc.used = (disc.bytes + 1023) / 1024 + 480;  // the file system's own blocks
      disc.capacity = 4589840;
      disc.unit = "KB";
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << discsplit::CatalogText(catalog, discsplit::CatalogFormat::Html);
    return out ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
