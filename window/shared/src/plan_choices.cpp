#include "discsplit/window/plan_choices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "discsplit/planning/medium.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit {
namespace {

namespace fs = std::filesystem;

std::string T(std::string_view chinese) { return Tr("PlanPanel", chinese); }

std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}

std::string_view KeyOf(FolderUse use) {
  switch (use) {
    case FolderUse::Images:
      return settings_key::ImagesFolder;
    case FolderUse::Catalogues:
      return settings_key::CataloguesFolder;
    case FolderUse::Verify:
      return settings_key::VerifyFolder;
  }
  return settings_key::ImagesFolder;
}

}  // namespace

std::vector<MediumChoice> MediumChoices() {
  std::vector<MediumChoice> choices;
  for (const std::string_view name : MediumNames()) {
    if (name == "custom") continue;
    choices.push_back({std::string(name), name == "dvd" ? T("DVD 4589843 KB（默认）") : Upper(name)});
  }
  return choices;
}

std::vector<StrategyChoice> StrategyChoices() {
  return {{PackStrategy::LargestFirst, "largest-first", T("大者优先")},
          {PackStrategy::Fewest, "fewest", T("盘数最少")},
          {PackStrategy::InOrder, "in-order", T("按名称顺序")}};
}

void ApplyChoices(const PlanChoices& choices, PlanOptions& options) {
  options.medium = MediumByName(choices.medium);
  options.strategy = choices.strategy;
  options.splitOversize = choices.splitOversize;
  options.splitFiles = choices.splitFiles;
}

bool IsClassic(const PlanChoices& choices) {
  return choices.medium == "dvd" && choices.strategy == PackStrategy::LargestFirst &&
         !choices.splitOversize && !choices.splitFiles && !ContinuesArchive(choices);
}

bool ContinuesArchive(const PlanChoices& choices) { return choices.onlyNew && !choices.after.empty(); }

std::string CataloguesSummary(const std::vector<std::string>& after) {
  if (after.empty()) return T("（未选择目录清单）");
  fs::path path(after.front());
  if (path.filename().empty()) path = path.parent_path();  // a folder given as "/x/rounds/"
  const std::string first = Utf8FromSystemText(path.filename().string());
  if (after.size() == 1) return first;
  return Arg(T("%1 等 %2 个"), {first, std::to_string(after.size())});
}

std::string ChoicesSummary(const PlanChoices& choices, bool makesImages) {
  std::string medium = choices.medium == "dvd" ? T("DVD（默认）") : Upper(choices.medium);
  std::string packing;
  for (const StrategyChoice& strategy : StrategyChoices()) {
    if (strategy.strategy == choices.strategy) packing = strategy.caption;
  }
  if (choices.splitOversize) packing = Arg(T("%1，拆分"), {packing});
  if (choices.splitFiles) packing = Arg(T("%1，拆分大文件"), {packing});
  if (ContinuesArchive(choices)) packing = Arg(T("%1，只归档新增"), {packing});
  if (makesImages && !choices.discIndex) packing = Arg(T("%1，不附索引"), {packing});
  return medium + "\n" + packing;
}

PlanChoices ReadChoices(const SettingsStore& store) {
  PlanChoices choices;
  if (const std::optional<std::string> medium = store.Read(settings_key::Medium)) {
    const std::vector<MediumChoice> media = MediumChoices();
    if (std::any_of(media.begin(), media.end(),
                    [&](const MediumChoice& one) { return one.name == *medium; })) {
      choices.medium = *medium;
    }
  }
  if (const std::optional<std::string> packing = store.Read(settings_key::Packing)) {
    for (const StrategyChoice& strategy : StrategyChoices()) {
      if (strategy.key == *packing) choices.strategy = strategy.strategy;
    }
  }
  choices.splitOversize = store.Read(settings_key::Split) == std::optional<std::string>("true");
  choices.splitFiles = store.Read(settings_key::SplitFiles) == std::optional<std::string>("true");
  choices.discIndex = store.Read(settings_key::DiscIndex) != std::optional<std::string>("false");
  choices.onlyNew = store.Read(settings_key::OnlyNew) == std::optional<std::string>("true");
  if (const std::optional<std::string> after = store.Read(settings_key::After)) {
    size_t start = 0;
    while (start < after->size()) {
      const size_t end = std::min(after->find('\n', start), after->size());
      if (end > start) choices.after.push_back(after->substr(start, end - start));
      start = end + 1;
    }
  }
  return choices;
}

void WriteChoices(SettingsStore& store, const PlanChoices& choices) {
  store.Write(settings_key::Medium, choices.medium);
  for (const StrategyChoice& strategy : StrategyChoices()) {
    if (strategy.strategy == choices.strategy) store.Write(settings_key::Packing, std::string(strategy.key));
  }
  store.Write(settings_key::Split, choices.splitOversize ? "true" : "false");
  store.Write(settings_key::SplitFiles, choices.splitFiles ? "true" : "false");
  store.Write(settings_key::DiscIndex, choices.discIndex ? "true" : "false");
  store.Write(settings_key::OnlyNew, choices.onlyNew ? "true" : "false");
  std::string after;
  for (const std::string& path : choices.after) after += (after.empty() ? "" : "\n") + path;
  store.Write(settings_key::After, after);
}

std::optional<std::string> RememberedFolder(const SettingsStore& store, FolderUse use) {
  std::optional<std::string> folder = store.Read(KeyOf(use));
  if (folder && folder->empty()) return std::nullopt;
  return folder;
}

void RememberFolder(SettingsStore& store, FolderUse use, const std::string& folder) {
  if (!folder.empty()) store.Write(KeyOf(use), folder);
}

std::string FolderOf(const std::string& file) {
  const fs::path parent = fs::path(file).parent_path();
  return parent.empty() ? file : parent.string();
}

std::string DialogStart(FolderUse use, const std::optional<std::string>& remembered,
                        const std::string& chosenDir, const std::string& currentDir) {
  if (remembered && DirectoryExists(*remembered) &&
      !(use == FolderUse::Images && !chosenDir.empty() && IsWithinFolder(*remembered, chosenDir))) {
    return *remembered;
  }
  if (!chosenDir.empty()) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(chosenDir, error);
    if (!error && resolved.has_parent_path() && resolved.parent_path() != resolved) {
      return resolved.parent_path().string();
    }
  }
  return currentDir;
}

}  // namespace discsplit
