#include "discsplit/window/plan_view.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "discsplit/planning/medium.h"
#include "discsplit/platform/convert.h"
#include "discsplit/platform/figures.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/window/form_text.h"

namespace discsplit {
namespace {

std::string T(std::string_view chinese, std::string_view disambiguation = {}) {
  return Tr("PlanPanel", chinese, disambiguation);
}

std::string_view OneOrMany(int64_t count) { return count == 1 ? "one" : "many"; }

int64_t UnitBytes(const DiscPlan& plan) { return plan.inSectors ? SectorBytes : 1024; }

// A folder's node made from the catalogue's paths, its children by name while it is built.
struct Building {
  DiscContentsNode node;
  std::map<std::string, Building> children;
};

DiscContentsNode Finish(Building& building) {
  DiscContentsNode node = std::move(building.node);
  for (auto& [name, child] : building.children) {
    DiscContentsNode done = Finish(child);
    node.bytes += done.bytes;
    node.diskKB += done.diskKB;
    node.files += done.files;
    node.children.push_back(std::move(done));
  }
  std::stable_partition(node.children.begin(), node.children.end(),
                        [](const DiscContentsNode& child) { return child.folder; });
  return node;
}

}  // namespace

std::string FilesText(int64_t files) {
  return Arg(T("%1 个文件", OneOrMany(files)), {form::GroupedCount(files)});
}

std::string EntriesText(int64_t entries) {
  return Arg(T("%1 项", OneOrMany(entries)), {form::GroupedCount(entries)});
}

std::string VerdictText(const DiscPlan& plan) {
  return PlanVerdictText({plan.discCount, plan.lowerBound, plan.proven});
}

std::string HeldText(const ArchiveRound& round) {
  return Arg(T("之前的光盘上已有 %1（%2）；这次规划 %3（%4），从第 %5 张盘起"),
             {FilesText(round.heldFiles), FormatSize(round.heldBytes, SizeUnits::Binary),
              FilesText(round.newFiles), FormatSize(round.newBytes, SizeUnits::Binary),
              std::to_string(round.firstDisc)});
}

std::string IndexRoomText(const DiscIndex& index) {
  int64_t checksums = 0;
  for (const int64_t bytes : index.checksumBytes) checksums = std::max(checksums, bytes);
  const int64_t bytes = static_cast<int64_t>(index.html.size() + index.tsv.size()) + checksums;
  return Arg(T("每张盘上留出 %1 给目录清单和 SHA256SUMS"), {form::HumanBytes(bytes)});
}

std::string DiscBarText(const DiscPlan& plan, int32_t disc) {
  const DiscUse& use = plan.discs.at(static_cast<size_t>(disc - 1));
  return Arg(T("第 %1 盘：%2，已用 %3，剩余 %4"),
             {std::to_string(plan.DiscNumber(disc)), EntriesText(use.entries),
              form::HumanBytes(use.used * UnitBytes(plan)),
              form::HumanBytes((plan.capacity - use.used) * UnitBytes(plan))});
}

int DiscFill(const DiscPlan& plan, int32_t disc) {
  if (plan.capacity <= 0) return 0;
  const int64_t used = plan.discs.at(static_cast<size_t>(disc - 1)).used;
  return static_cast<int>(std::clamp<int64_t>(used * 1000 / plan.capacity, 0, 1000));
}

std::string TooBigText(const DiscPlan& plan) {
  if (plan.tooBig.empty()) return {};
  std::string names;
  for (const std::string& name : plan.tooBig) {
    if (!names.empty()) names += SystemText(T("、"));
    names += name;
  }
  return SystemText(Arg(T("放不进任何一张光盘：%1（留在原处）："), {EntriesText(static_cast<int64_t>(plan.tooBig.size()))})) +
         names;
}

std::string ScriptSavedText(const std::string& file) {
  return SystemText(T("脚本已保存到 ")) + file;
}

PanelView PanelViewOf(const ShownPlan* shown) {
  PanelView view;
  if (shown == nullptr) {
    view.verdict = T("尚未计算");
    return view;
  }
  const DiscPlan& plan = shown->plan;
  view.verdict = VerdictText(plan);
  if (shown->archive) view.verdict += "\n" + HeldText(shown->archive->round);
  if (shown->index) view.verdict += "\n" + IndexRoomText(*shown->index);
  view.tooBig = TooBigText(plan);
  if (!shown->savedScript.empty()) view.savedScript = ScriptSavedText(shown->savedScript);
  for (int32_t disc = 1; disc <= plan.discCount; ++disc) {
    view.bars.push_back({disc, DiscFill(plan, disc), DiscBarText(plan, disc)});
  }
  return view;
}

PanelCaptions PlanPanelCaptions() {
  return {T("光盘、分配方式和各盘的内容"), T("光盘："), T("分配："), T("拆分放不下的目录"),
          T("查看…"), T("点击查看这张盘的内容"), T("附带校验和（SHA-256）"),
          T("只归档新增的内容"), T("之前的目录清单…"), T("拆分放不下的大文件"),
          T("比一张光盘还大的文件切成几部分，分放在几张盘上，最后一张盘附有合并脚本；"
            "用于光盘映像、路径清单和刻录，移动脚本只移动完整的项目"),
          T("每张盘附上索引"),
          T("光盘映像、路径清单和刻录的每张盘上放整套的目录清单（DISCSPLIT-INDEX.html、"
            "DISCSPLIT-INDEX.tsv）和这张盘的 SHA256SUMS：任何电脑都能用 sha256sum -c 校验这张盘，"
            "也能查到别的文件在哪张盘。它们的空间在每张盘上留出；移动脚本不受影响")};
}

std::string PanelToggleText(bool open) { return open ? T("▾ 规划") : T("▸ 规划"); }

std::optional<int> WorkFill(const WorkStatus& status) {
  if (status.total <= 0) return std::nullopt;
  return static_cast<int>(std::clamp<int64_t>(status.done * 1000 / status.total, 0, 1000));
}

WorkStatus SearchStatus(const PackProgress& progress) {
  return {T("正在寻找更少的盘数……"), std::min(progress.elapsed, progress.budget).count(),
          progress.budget.count()};
}

WorkStatus CatalogStatus(const CatalogProgress& progress) {
  if (progress.hashing) {
    return {Arg(T("正在计算校验和：%1 / %2，%3 / %4"),
                {form::GroupedCount(progress.files), FilesText(progress.filesTotal),
                 form::HumanBytes(progress.bytes), form::HumanBytes(progress.bytesTotal)}),
            progress.bytes, progress.bytesTotal};
  }
  return {Arg(T("正在读取目录：%1，%2"), {FilesText(progress.files), form::HumanBytes(progress.bytes)}),
          0, 0};
}

WorkStatus VerifyStatus(const VerifyProgress& progress) {
  const bool byBytes = progress.bytesTotal > 0;
  return {Arg(T("正在校验：%1 / %2"),
              {form::GroupedCount(progress.files), FilesText(progress.filesTotal)}),
          byBytes ? progress.bytes : progress.files,
          byBytes ? progress.bytesTotal : progress.filesTotal};
}

WorkStatus ImageStatus(int32_t disc, int32_t discCount, int64_t written, int64_t planned) {
  const int64_t ofDisc = planned > 0 ? std::clamp<int64_t>(written * 1000 / planned, 0, 1000) : 0;
  return {Arg(T("第 %1 / %2 张盘：%3 / %4"),
              {std::to_string(disc), std::to_string(discCount), form::HumanBytes(written),
               form::HumanBytes(planned)}),
          int64_t{disc - 1} * 1000 + ofDisc, int64_t{discCount} * 1000};
}

DiscContents ContentsOfDisc(const Catalog& catalog, const DiscPlan& plan, int32_t disc) {
  Building top;
  // The catalogue numbers the discs as the archive does; the plan counts them from 1.
  const int32_t number = plan.DiscNumber(disc);
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.disc != number) continue;
    Building* at = &top;
    size_t start = 0;
    while (true) {
      const size_t slash = entry.path.find('/', start);
      const std::string name = entry.path.substr(start, slash == std::string::npos ? slash : slash - start);
      Building& child = at->children[name];
      child.node.name = name;
      if (slash == std::string::npos) {
        child.node.folder = entry.isFolder;
        if (!entry.isFolder) {
          child.node.bytes = entry.size;
          child.node.diskKB = BlocksFor(entry.size, BlockSize) * (BlockSize / 1024);
          child.node.files = 1;
        }
        break;
      }
      child.node.folder = true;  // it holds more
      at = &child;
      start = slash + 1;
    }
  }
  DiscContentsNode all = Finish(top);
  DiscContents contents;
  contents.disc = number;
  contents.roots = std::move(all.children);
  if (disc >= 1 && disc <= plan.discCount) {
    const DiscUse& use = plan.discs[static_cast<size_t>(disc - 1)];
    contents.heading = Arg(T("第 %1 盘：%2，%3，共 %4；已用 %5，剩余 %6"),
                           {std::to_string(number), EntriesText(use.entries), FilesText(all.files),
                            form::HumanBytes(all.bytes), form::HumanBytes(use.used * UnitBytes(plan)),
                            form::HumanBytes((plan.capacity - use.used) * UnitBytes(plan))});
  } else {
    contents.heading = Arg(T("放不进任何一张光盘：%1，%2，共 %3"),
                           {EntriesText(static_cast<int64_t>(plan.tooBig.size())),
                            FilesText(all.files), form::HumanBytes(all.bytes)});
  }
  return contents;
}

std::string DiscContentsTitle(int32_t disc) {
  return disc > 0 ? Arg(T("第 %1 盘"), {std::to_string(disc)}) : T("放不进任何一张光盘的项目");
}

std::array<std::string, DiscContentsColumnCount> DiscContentsHeaders() {
  return {T("名称"), T("大小"), T("光盘中占用 (KB)"), T("文件数")};
}

std::array<std::string, DiscContentsColumnCount - 1> DiscContentsCells(const DiscContentsNode& node) {
  return {form::HumanBytes(node.bytes), form::GroupedCount(node.diskKB),
          node.folder ? form::GroupedCount(node.files) : std::string()};
}

namespace {

void AddRows(const std::vector<DiscContentsNode>& nodes, int depth,
             std::vector<DiscContentsRow>& rows) {
  for (const DiscContentsNode& node : nodes) {
    rows.push_back({depth, &node});
    AddRows(node.children, depth + 1, rows);
  }
}

}  // namespace

std::vector<DiscContentsRow> DiscContentsRows(const DiscContents& contents) {
  std::vector<DiscContentsRow> rows;
  AddRows(contents.roots, 0, rows);
  return rows;
}

std::string CloseText() { return T("关闭"); }

DiscToCheckTexts DiscToCheckChoice() {
  return {T("要校验的是光盘映像文件，还是挂载的光盘或目录？"), T("映像文件…"), T("光盘或目录…"),
          T("选择光盘映像"), T("选择光盘或目录")};
}

CataloguesTexts CataloguesChoice() {
  return {T("与之前的光盘对照：选择它们的目录清单文件，还是存放目录清单的文件夹？"),
          T("目录清单文件…"), T("文件夹…"),
          T("目录清单 (*.tsv *.json *.html *.htm)")};
}

DiscNumberTexts DiscNumberQuestion() {
  return {T("校验光盘"), T("这是第几张盘？"), T("确定"), T("取消")};
}

}  // namespace discsplit
