// What the plan panel says and a disc's contents as its view shows them.
#include "discsplit/window/plan_view.h"

#include <gtest/gtest.h>

#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit {
namespace {

DiscPlan TwoDiscs() {
  DiscPlan plan;
  plan.discCount = 2;
  plan.capacity = 4589843;
  plan.discs = {{1, 4589842, IsoLevel::One}, {3, 1000, IsoLevel::One}};
  plan.lowerBound = 2;
  plan.proven = true;
  plan.tooBig = {"big.iso"};
  return plan;
}

// Counts in the panel's texts take their noun's singular in English for one.
TEST(PlanView, Texts) {
  const DiscPlan plan = TwoDiscs();
  EXPECT_EQ(VerdictText(plan), "2 张光盘——已是最少");
  EXPECT_EQ(DiscBarText(plan, 1), "第 1 盘：1 项，已用 4.38 GiB，剩余 1 KiB");
  EXPECT_EQ(DiscFill(plan, 1), 999);
  // Names and paths stay in the system's encoding, and so does the text around them.
  EXPECT_EQ(TooBigText(plan), SystemText("放不进任何一张光盘：1 项（留在原处）：") + "big.iso");
  UseLanguage(Language::English);
  EXPECT_EQ(DiscBarText(plan, 1), "Disc 1: 1 entry, 4.38 GiB used, 1 KiB free");
  EXPECT_EQ(DiscBarText(plan, 2), "Disc 2: 3 entries, 1000 KiB used, 4.38 GiB free");
  EXPECT_EQ(FilesText(1), "1 file");
  EXPECT_EQ(FilesText(1234), "1,234 files");
  EXPECT_EQ(ScriptSavedText("/x/plan.sh"), "Script saved to /x/plan.sh");
  UseLanguage(Language::Chinese);
}

// The tree of a disc: its roots and what they hold, folders first, sizes added up in bytes and
// in whole blocks; disc 0 holds what fits on none.
TEST(PlanView, ContentsOfDisc) {
  const DiscPlan plan = TwoDiscs();
  Catalog catalog;
  auto add = [&](int32_t disc, const char* path, bool folder, int64_t size) {
    CatalogEntry entry;
    entry.disc = disc;
    entry.path = path;
    entry.isFolder = folder;
    entry.size = size;
    catalog.entries.push_back(entry);
  };
  add(1, "a.bin", false, 3000);
  add(1, "photos", true, 0);
  add(1, "photos/2019", true, 0);
  add(1, "photos/2019/x.jpg", false, 1);
  add(1, "photos/y.jpg", false, 2049);
  add(2, "other", false, 5);
  add(0, "big.iso", false, 4700000256);

  const DiscContents one = ContentsOfDisc(catalog, plan, 1);
  ASSERT_EQ(one.roots.size(), 2u);
  const DiscContentsNode& photos = one.roots[0];
  EXPECT_EQ(photos.name, "photos");
  EXPECT_TRUE(photos.folder);
  EXPECT_EQ(photos.bytes, 2050);
  EXPECT_EQ(photos.diskKB, 2 + 4);
  EXPECT_EQ(photos.files, 2);
  ASSERT_EQ(photos.children.size(), 2u);
  EXPECT_EQ(photos.children[0].name, "2019");
  EXPECT_EQ(photos.children[1].name, "y.jpg");
  EXPECT_EQ(one.roots[1].name, "a.bin");
  EXPECT_EQ(one.roots[1].diskKB, 4);
  EXPECT_EQ(one.heading, "第 1 盘：1 项，3 个文件，共 4.93 KiB；已用 4.38 GiB，剩余 1 KiB");

  // As a list shows them: each after its folder, with its depth; and the cells beside the names.
  std::vector<std::string> rows;
  for (const DiscContentsRow& row : DiscContentsRows(one)) {
    const auto cells = DiscContentsCells(*row.node);
    rows.push_back(std::string(static_cast<size_t>(row.depth), '-') + row.node->name + "|" + cells[0] +
                   "|" + cells[1] + "|" + cells[2]);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"photos|2 KiB|6|2", "-2019|1 B|2|1", "--x.jpg|1 B|2|",
                                            "-y.jpg|2 KiB|4|", "a.bin|2.93 KiB|4|"}));
  EXPECT_EQ(DiscContentsTitle(3), "第 3 盘");
  EXPECT_EQ(DiscContentsTitle(0), "放不进任何一张光盘的项目");

  const DiscContents none = ContentsOfDisc(catalog, plan, 0);
  ASSERT_EQ(none.roots.size(), 1u);
  EXPECT_EQ(none.roots[0].name, "big.iso");
  EXPECT_EQ(none.heading, "放不进任何一张光盘：1 项，1 个文件，共 4.38 GiB");

  // A plan that continues an archive counts its discs from 1; its catalogue, bars and views
  // number them on after the earlier discs (8 after 7).
  DiscPlan after = plan;
  after.firstDisc = 8;
  for (CatalogEntry& entry : catalog.entries) entry.disc = entry.disc == 0 ? 0 : entry.disc + 7;
  const DiscContents eight = ContentsOfDisc(catalog, after, 1);
  EXPECT_EQ(eight.disc, 8);
  ASSERT_EQ(eight.roots.size(), 2u);
  EXPECT_EQ(eight.heading, "第 8 盘：1 项，3 个文件，共 4.93 KiB；已用 4.38 GiB，剩余 1 KiB");
  EXPECT_EQ(DiscBarText(after, 2).rfind("第 9 盘：", 0), 0u);
  EXPECT_EQ(ContentsOfDisc(catalog, after, 0).roots.size(), 1u);
}

// What the panel shows: for no plan only the verdict; for a plan its bars, what fits on no disc
// and where its script went.
TEST(PlanView, PanelView) {
  const PanelView none = PanelViewOf(nullptr);
  EXPECT_EQ(none.verdict, "尚未计算");
  EXPECT_TRUE(none.bars.empty());
  EXPECT_TRUE(none.tooBig.empty());
  EXPECT_TRUE(none.savedScript.empty());

  ShownPlan shown{TwoDiscs(), {}, "/x", {}};
  PanelView view = PanelViewOf(&shown);
  EXPECT_EQ(view.verdict, "2 张光盘——已是最少");
  EXPECT_EQ(view.bars, (std::vector<DiscBar>{{1, 999, DiscBarText(shown.plan, 1)},
                                             {2, 0, DiscBarText(shown.plan, 2)}}));
  EXPECT_EQ(view.tooBig, TooBigText(shown.plan));
  EXPECT_TRUE(view.savedScript.empty());
  shown.savedScript = "/x/plan.sh";
  shown.plan.tooBig.clear();
  view = PanelViewOf(&shown);
  EXPECT_EQ(view.savedScript, SystemText("脚本已保存到 ") + "/x/plan.sh");
  EXPECT_TRUE(view.tooBig.empty());
}

// A bar's fill in thousandths, never past either end; a busy bar while the total is unknown.
TEST(PlanView, WorkFill) {
  struct Case {
    int64_t done, total;
    std::optional<int> fill;
  };
  const Case cases[] = {{0, 0, std::nullopt}, {5, -1, std::nullopt}, {5, 10, 500},
                        {15, 10, 1000},       {-1, 10, 0},           {1, 3'000'000'000'000, 0}};
  for (const Case& one : cases) {
    EXPECT_EQ(WorkFill({"", one.done, one.total}), one.fill) << one.done << "/" << one.total;
  }
}

TEST(PlanView, WorkStatus) {
  PackProgress search;
  search.elapsed = std::chrono::milliseconds(1500);
  search.budget = std::chrono::milliseconds(1000);
  const WorkStatus status = SearchStatus(search);
  EXPECT_EQ(status.done, status.total) << "never past the end";
  const WorkStatus image = ImageStatus(2, 4, 50, 100);
  EXPECT_EQ(image.done, 1500);
  EXPECT_EQ(image.total, 4000);
  CatalogProgress walking;
  walking.files = 1;
  EXPECT_EQ(CatalogStatus(walking).total, 0) << "not known while the folder is walked";
}

}  // namespace
}  // namespace discsplit
