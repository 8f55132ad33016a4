#include "discsplit/planning/disc_plan.h"

#include <algorithm>
#include <utility>

#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "plan_internal.h"

namespace discsplit {

namespace plan_detail {
namespace {

// The script names the folder the listing read, by the full path the system resolves, with no
// link left for the script to follow if it is replaced later.
std::string ScriptFolder(const std::string& chosenDir) {
  return chosenDir.empty() ? chosenDir : ResolveFolderPath(chosenDir);
}

// The script's head on a real medium: the medium, and how each disc's image is made.
std::vector<std::string> MediumNotes(const DiscPlan& plan) {
  std::vector<std::string> notes = {
      Arg(Tr("MoveScript",
             "介质：%1，%2 个 2048 字节的扇区；每个光盘目录的映像按以下方式制作时都能放下："),
          {plan.medium.name, std::to_string(plan.medium.Sectors())}),
      "  xorriso -as mkisofs " + std::string(ImageOptions(IsoLevel::One)) + " -o IMAGE DISC_FOLDER",
  };
  for (size_t d = 0; d < plan.discs.size(); ++d) {
    if (plan.discs[d].level != IsoLevel::Three) continue;
    notes.push_back(
        Arg(Tr("MoveScript", "光盘 %1 含有 4 GiB 或更大的文件：%2"),
            {DiscFolderName(plan.DiscNumber(static_cast<int32_t>(d + 1))),
             ImageOptions(IsoLevel::Three)}));
  }
  return notes;
}

}  // namespace

bool IsClassicPlan(const PlanOptions& options) {
  return !options.medium.fitsImage && options.strategy == PackStrategy::LargestFirst &&
         !options.splitOversize && !options.splitFiles && options.discFiles.empty();
}

void SortBySize(std::vector<Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.sizeKB < b.sizeKB; });
}

void AddScript(DiscPlan& plan, const std::string& chosenDir, const PlanOptions& options) {
  // An earlier split left disc folders here, listed or made since; moving into them could lose
  // data.
  std::vector<Entry> named;
  if (plan.firstDisc != 1) {
    named = plan.entries;
    for (Entry& entry : named) entry.disc = plan.DiscNumber(entry.disc);
  }
  const std::span<const Entry> entries = plan.firstDisc != 1 ? named : plan.entries;
  CheckDiscFolders(entries, plan.discCount, chosenDir, plan.firstDisc);
  // Parts of files exist on the discs only: no script moves them.
  if (!plan.spans.empty()) return;
  ScriptPlan script =
      BuildScriptPlan(ScriptFolder(chosenDir), plan.discCount, entries, plan.firstDisc);
  if (plan.inSectors) script.notes = MediumNotes(plan);
  plan.scriptLines = ScriptLines(options.flavour, script);
}

}  // namespace plan_detail

DiscPlan PlanDiscs(std::vector<Entry> entries, const std::string& chosenDir,
                   const PlanOptions& options, const FolderTree* tree) {
  plan_detail::SortBySize(entries);
  std::vector<TPackItem> packItems;
  bool split = false;
  // The classic fill gives a folder of nothing its one empty disc; a later round of an archive
  // with nothing new needs no disc at all.
  const bool nothingMore = entries.empty() && options.firstDisc != 1;
  DiscPlan plan =
      plan_detail::IsClassicPlan(options) && !nothingMore
          ? plan_detail::ClassicAssignment(std::move(entries), options, packItems)
          : plan_detail::PackedAssignment(std::move(entries), chosenDir, options, tree, split);
  plan.firstDisc = options.firstDisc;
  plan_detail::AddScript(plan, chosenDir, options);
  return plan;
}

}  // namespace discsplit
