#include "discsplit/catalog/plan_catalog.h"

#include <stdexcept>

#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit {

std::vector<CatalogRoot> CatalogRootsOf(const DiscPlan& plan) {
  std::vector<CatalogRoot> roots;
  roots.reserve(plan.entries.size());
  for (const Entry& entry : plan.entries) roots.push_back({entry.name, entry.disc});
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

std::optional<CatalogBuild> CatalogOfPlan(const std::string& chosenDir, const FolderTree& tree,
                                          const DiscPlan& plan, CatalogOptions options) {
  options.discs = CatalogDiscsOf(plan);
  options.tooBig = plan.tooBig;
  return BuildCatalog(chosenDir, tree, CatalogRootsOf(plan), options);
}

std::optional<CatalogBuild> CatalogOfPlan(const std::string& chosenDir, const DiscPlan& plan,
                                          CatalogOptions options) {
  options.discs = CatalogDiscsOf(plan);
  options.tooBig = plan.tooBig;
  return BuildCatalog(chosenDir, CatalogRootsOf(plan), options);
}

CatalogFormat CatalogFormatOf(const std::string& fileName, std::optional<CatalogFormat> format) {
  if (!format) format = CatalogFormatFor(fileName);
  if (!format) {
    throw std::runtime_error(SystemText(
        Arg(Tr("Catalog", "目录清单“%1”的扩展名应为 .tsv、.json 或 .html"), {ShownPath(fileName)})));
  }
  return *format;
}

void SaveCatalog(const Catalog& catalog, const std::string& fileName,
                 std::optional<CatalogFormat> format) {
  WriteFileReplacing(fileName, CatalogText(catalog, CatalogFormatOf(fileName, format)), false);
}

std::optional<int32_t> DiscNumberFromName(const std::string& path) {
  std::string_view name = path;
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  for (const std::string_view extension : {".iso", ".ISO"}) {
    if (name.size() > extension.size() && name.ends_with(extension)) {
      name.remove_suffix(extension.size());
    }
  }
  size_t digits = 0;
  while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
         name[name.size() - 1 - digits] <= '9') {
    ++digits;
  }
  // Disc folders have four digits or more; a shorter run is part of some other name.
  if (digits < 4 || digits > 9) return std::nullopt;
  const size_t start = name.size() - digits;
  if (start > 0 && name[start - 1] != '-' && name[start - 1] != '_') return std::nullopt;
  int32_t disc = 0;
  for (const char c : name.substr(start)) disc = disc * 10 + (c - '0');
  if (disc < 1) return std::nullopt;
  return disc;
}

}  // namespace discsplit
