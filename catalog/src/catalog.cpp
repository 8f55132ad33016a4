/*
 * Rebuilds the catalogue's disc list from its roots and entries, keeping what the given discs hold
 * besides their counts.
 */
#include <algorithm>
#include <map>

#include "catalog_internal.h"
#include "discsplit/survey/entry_size.h"

namespace discsplit::catalog_detail {

// The map leaves one disc per number, in rising order; of duplicates the last given wins.
// `entries` counts roots, not catalogue entries: two roots on disc 1 holding five files give
// entries 2 and files 5.
void CountDiscs(Catalog& catalog) {
  std::map<int32_t, CatalogDisc> discs;
  for (const CatalogDisc& disc : catalog.discs) {
    if (disc.number > 0) discs[disc.number] = disc;
  }
  for (auto& [number, disc] : discs) disc.entries = disc.files = disc.bytes = 0;
  for (const CatalogRoot& root : catalog.roots) {
    if (root.disc <= 0) continue;
    CatalogDisc& disc = discs[root.disc];
    disc.number = root.disc;
    ++disc.entries;
  }
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.disc <= 0) continue;
    CatalogDisc& disc = discs[entry.disc];
    disc.number = entry.disc;
    if (entry.isFolder) continue;
    ++disc.files;
    disc.bytes = AddCounts(disc.bytes, entry.size);
  }
  catalog.discs.clear();
  for (auto& [number, disc] : discs) catalog.discs.push_back(std::move(disc));
}

}  // namespace discsplit::catalog_detail
