#include "discsplit/catalog/plan_catalog.h"

#include "discsplit/platform/convert.h"

namespace discsplit {

std::vector<CatalogRoot> CatalogRootsOf(const EntryTable& table) {
  std::vector<CatalogRoot> roots;
  roots.reserve(static_cast<size_t>(table.Count()));
  for (int row = 0; row < table.Count(); ++row) {
    roots.push_back({table.Cell(row, NameColumn), StrToInt(table.Cell(row, DiscColumn))});
  }
  return roots;
}

std::vector<CatalogDisc> CatalogDiscsOf(const DiscPlan& plan) {
  std::vector<CatalogDisc> discs;
  discs.reserve(plan.discs.size());
  for (size_t d = 0; d < plan.discs.size(); ++d) {
    CatalogDisc disc;
    disc.number = static_cast<int32_t>(d + 1);
    disc.used = plan.discs[d].used;
    disc.capacity = plan.capacity;
    disc.unit = plan.inSectors ? "sectors" : "KB";
    discs.push_back(std::move(disc));
  }
  return discs;
}

}  // namespace discsplit
