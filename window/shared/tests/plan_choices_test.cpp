// The choices the window offers and remembers, where its dialogs open, and where its controls go.
#include "discsplit/window/plan_choices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "discsplit/window/form_layout.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using discsplit::testing::TempTree;

// The same folder, however it is spelled.
bool Same(const std::string& a, const std::string& b) {
  return std::filesystem::weakly_canonical(a) == std::filesystem::weakly_canonical(b);
}

class MemoryStore final : public SettingsStore {
 public:
  std::optional<std::string> Read(std::string_view key) const override {
    const auto found = values.find(std::string(key));
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  void Write(std::string_view key, const std::string& value) override {
    values[std::string(key)] = value;
  }
  std::map<std::string, std::string> values;
};

TEST(PlanChoices, TheDefaultIsTheClassicPlanAndComesFirst) {
  const PlanChoices choices;
  EXPECT_TRUE(IsClassic(choices));
  EXPECT_EQ(MediumChoices().front().name, "dvd");
  EXPECT_EQ(StrategyChoices().front().strategy, PackStrategy::LargestFirst);
  for (const MediumChoice& medium : MediumChoices()) EXPECT_NE(medium.name, "custom");
  PlanOptions options;
  ApplyChoices(choices, options);
  EXPECT_FALSE(options.medium.fitsImage);
  EXPECT_EQ(ChoicesSummary(choices, true), "DVD（默认）\n大者优先");
}

// Spanning files reaches the plan, and is no classic plan even on the classic medium.
TEST(PlanChoices, SplitFilesReachesThePlan) {
  PlanChoices choices;
  choices.splitFiles = true;
  EXPECT_FALSE(IsClassic(choices));
  PlanOptions options;
  ApplyChoices(choices, options);
  EXPECT_TRUE(options.splitFiles);
  EXPECT_FALSE(options.splitOversize);
  EXPECT_EQ(ChoicesSummary(choices, true), "DVD（默认）\n大者优先，拆分大文件");
}

// The stored form's summary names what is chosen beside the packing; a disc index left out only
// where the build makes images, since nothing else carries one.
TEST(PlanChoices, SummaryNamesWhatIsChosen) {
  PlanChoices archive;
  archive.medium = "bd25";
  archive.strategy = PackStrategy::Fewest;
  archive.onlyNew = true;
  archive.after = {"/rounds/round1.tsv"};
  archive.discIndex = false;
  PlanChoices split;
  split.splitOversize = true;
  split.discIndex = false;
  PlanChoices noIndex;
  noIndex.discIndex = false;
  PlanChoices noCatalogue;  // only-new without a catalogue continues nothing
  noCatalogue.onlyNew = true;
  struct Case {
    const char* name;
    PlanChoices choices;
    bool makesImages;
    const char* summary;
  };
  for (const Case& c : {Case{"index on", PlanChoices{}, true, "DVD（默认）\n大者优先"},
                        Case{"index off", noIndex, true, "DVD（默认）\n大者优先，不附索引"},
                        Case{"index off, no images", noIndex, false, "DVD（默认）\n大者优先"},
                        Case{"split", split, true, "DVD（默认）\n大者优先，拆分，不附索引"},
                        Case{"archive", archive, true, "BD25\n盘数最少，只归档新增，不附索引"},
                        Case{"archive, no images", archive, false, "BD25\n盘数最少，只归档新增"},
                        Case{"only new, no catalogue", noCatalogue, true, "DVD（默认）\n大者优先"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChoicesSummary(c.choices, c.makesImages), c.summary);
  }
}

// Choices survive a write and a read; what a later or earlier version left that this one does
// not know reads as the default, never as a failure.
TEST(PlanChoices, RememberedAndReadBack) {
  MemoryStore store;
  EXPECT_EQ(ReadChoices(store), PlanChoices{});
  const PlanChoices chosen{"bd25", PackStrategy::InOrder, true};
  WriteChoices(store, chosen);
  EXPECT_EQ(store.values.at("plan/packing"), "in-order");
  EXPECT_EQ(ReadChoices(store), chosen);
  PlanChoices spanning;
  spanning.medium = "dvd+r";
  spanning.splitFiles = true;
  WriteChoices(store, spanning);
  EXPECT_EQ(store.values.at("plan/split-files"), "true");
  EXPECT_EQ(ReadChoices(store), spanning);

  struct Case {
    const char* key;
    const char* value;
  };
  for (const Case& c : {Case{"plan/medium", "custom"}, Case{"plan/medium", "floppy"},
                        Case{"plan/packing", "best"}, Case{"plan/split", "yes"},
                        Case{"plan/split-files", "1"}}) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    MemoryStore odd;
    odd.values[c.key] = c.value;
    EXPECT_EQ(ReadChoices(odd), PlanChoices{});
  }
}

TEST(PlanChoices, FoldersRemembered) {
  MemoryStore store;
  EXPECT_EQ(RememberedFolder(store, FolderUse::Images), std::nullopt);
  RememberFolder(store, FolderUse::Images, "/out/images");
  RememberFolder(store, FolderUse::Verify, "/media/disc");
  EXPECT_EQ(RememberedFolder(store, FolderUse::Images), "/out/images");
  EXPECT_EQ(RememberedFolder(store, FolderUse::Verify), "/media/disc");
  EXPECT_EQ(RememberedFolder(store, FolderUse::Catalogues), std::nullopt);
  EXPECT_EQ(FolderOf("/out/plan.tsv"), "/out");
}

// The images may not go into the chosen folder, so their dialog never opens there; a folder
// remembered that is gone is passed over too.
TEST(DialogStart, OutsideTheChosenFolderForImages) {
  TempTree tree;
  tree.Folder("media/inner");
  tree.Folder("out");
  const std::string media = tree.Path("media");
  const std::string current = tree.Path("out");
  struct Case {
    const char* name;
    FolderUse use;
    std::optional<std::string> remembered;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing remembered: beside the chosen folder", FolderUse::Images, std::nullopt, tree.Root()},
      {"remembered elsewhere", FolderUse::Images, tree.Path("out"), tree.Path("out")},
      {"remembered inside the chosen folder", FolderUse::Images, tree.Path("media/inner"), tree.Root()},
      {"the chosen folder itself", FolderUse::Images, media, tree.Root()},
      {"a catalogue may go inside", FolderUse::Catalogues, tree.Path("media/inner"), tree.Path("media/inner")},
      {"remembered but gone", FolderUse::Verify, tree.Path("gone"), tree.Root()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string start = DialogStart(c.use, c.remembered, media, current);
    EXPECT_TRUE(Same(start, c.expected)) << start;
  }
  EXPECT_EQ(DialogStart(FolderUse::Images, std::nullopt, "", current), current);
}

// At the stored size the stored controls are exactly in place and the new ones clear of them;
// larger, the table stretches and the buttons keep to the right edge.
TEST(FormLayout, StoredSizeAndLarger) {
  const FormLayout stored = LayOutForm(689, 287, false);
  EXPECT_EQ(stored.listView1, (FormRect{8, 8, 577, 270}));
  EXPECT_EQ(stored.button1, (FormRect{591, 8, 73, 49}));
  EXPECT_EQ(stored.button2, (FormRect{591, 63, 73, 49}));
  EXPECT_EQ(stored.memo1, (FormRect{648, 237, 33, 41}));
  EXPECT_EQ(stored.panel, FormRect{});
  auto overlaps = [](const FormRect& a, const FormRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  for (const FormRect& added : {stored.panelToggle, stored.choices}) {
    for (const FormRect& own : {stored.listView1, stored.button1, stored.button2, stored.memo1}) {
      EXPECT_FALSE(overlaps(added, own));
    }
    EXPECT_LE(added.x + added.width, 689);
    EXPECT_LE(added.y + added.height, 287);
  }

  const FormLayout open = LayOutForm(689, HeightWithPanel(287), true);
  EXPECT_EQ(open.listView1, stored.listView1);
  EXPECT_EQ(open.panel.y, 287);
  EXPECT_EQ(HeightWithoutPanel(HeightWithPanel(287)), 287);

  const FormLayout wide = LayOutForm(889, 387, false);
  EXPECT_EQ(wide.listView1, (FormRect{8, 8, 777, 370}));
  EXPECT_EQ(wide.button2, (FormRect{791, 63, 73, 49}));
  EXPECT_EQ(wide.panelToggle.x, 791);
}

}  // namespace
}  // namespace discsplit
