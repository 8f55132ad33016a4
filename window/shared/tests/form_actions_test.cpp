// The form's behaviour without a window: a face that answers its questions from a script and
// records what it was told, on real folders.
#include "discsplit/window/form_actions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <thread>

#include "discsplit/platform/files.h"
#include "discsplit/window/burn_view.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using discsplit::testing::TempTree;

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

class ScriptedFace final : public FormFace {
 public:
  std::deque<std::optional<std::string>> folders;  // the chooser's answers
  std::deque<std::optional<std::string>> saves;    // the save dialog's
  std::vector<std::string> errors;
  std::vector<std::string> information;
  std::vector<std::string> messages;
  std::vector<const char*> shown;  // "plan" or "none", each time the plan on show changed
  std::vector<int32_t> contents;   // the discs whose contents were shown
  int saveDialogs = 0;
  int works = 0;

  bool ChooseFolder(std::string& directory) override {
    if (folders.empty()) return false;
    std::optional<std::string> answer = folders.front();
    folders.pop_front();
    if (!answer) return false;
    directory = *answer;
    return true;
  }
  bool ExecuteSaveDialog(TSaveDialog& dialog) override {
    ++saveDialogs;
    if (saves.empty() || !saves.front()) return false;
    dialog.FileName = *saves.front();
    saves.pop_front();
    return true;
  }
  void ShowErrorBox(const std::string& message) override { errors.push_back(message); }
  void ShowMessage(const std::string& message) override { messages.push_back(message); }
  void ShowInformation(const std::string& message) override { information.push_back(message); }
  void RowsChanging() override {}
  void RowsChanged() override {}
  void SurveyBegan() override {}
  void SurveyEnded() override {}
  void WaitForSurvey(SurveyJob& job) override {
    job.Start(nullptr);
    while (!job.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void WaitForWork(WorkJob& job, const WorkBox& box) override {
    ++works;
    FormFace::WaitForWork(job, box);
  }
  void PlanShown(const ShownPlan* plan) override { shown.push_back(plan != nullptr ? "plan" : "none"); }
  void ShowDiscContents(const DiscContents& shownDisc) override { contents.push_back(shownDisc.disc); }
};

struct Scene {
  TempTree tree;
  ScriptedFace face;
  MemoryStore store;
  Form1Actions actions{face, &store};

  Scene() {
    ForgetLastDirectory();
    // On a DVD both fit on disc 1; on a CD of 650 MB each needs one of its own.
    tree.File("media/a.bin", 400000000);
    tree.File("media/b.bin", 400000000);
    tree.File("other/c.bin", 1);
  }
  void Choose(const std::string& folder) {
    face.folders.push_back(tree.Path(folder));
    actions.Dispatch([&] { actions.Button1Click(); });
  }
  void Compute() {
    face.saves.push_back(std::nullopt);
    actions.Dispatch([&] { actions.Button2Click(); });
  }
  std::vector<std::string> Discs() const {
    std::vector<std::string> discs;
    for (int row = 0; row < actions.Table().Count(); ++row) {
      discs.push_back(actions.Table().Cell(row, DiscColumn));
    }
    std::sort(discs.begin(), discs.end());
    return discs;
  }
};

// With no folder chosen a script could only name its disc folders by relative paths: nothing is
// planned, no dialog opens, and the window says why.
TEST(Form1Actions, ComputeWithNothingChosen) {
  Scene scene;
  scene.actions.Dispatch([&] { scene.actions.Button2Click(); });
  ASSERT_EQ(scene.face.errors.size(), 1u);
  EXPECT_EQ(scene.face.errors[0], SystemText("还没有选择目录：请先点“选择目录”。"));
  EXPECT_EQ(scene.face.saveDialogs, 0);
  EXPECT_FALSE(scene.actions.Shown());
  EXPECT_EQ(scene.actions.Memo1().Count(), 0);
}

// The plan on show is the one the actions use, made for the folder and the choices as they are
// now: a new folder clears it, a new choice makes it again at once (the classic plan on the
// window's thread, the others as work of their own), without a save dialog.
TEST(Form1Actions, NeverStale) {
  Scene scene;
  scene.Choose("media");
  scene.Compute();
  ASSERT_TRUE(scene.actions.Shown());
  EXPECT_EQ(scene.Discs(), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(scene.face.works, 0) << "the classic plan needs no work of its own";

  scene.actions.Dispatch([&] { scene.actions.SetChoices({"cd74", PackStrategy::LargestFirst, false}); });
  EXPECT_TRUE(scene.face.errors.empty());
  ASSERT_TRUE(scene.actions.Shown());
  EXPECT_EQ(scene.actions.Shown()->choices.medium, "cd74");
  EXPECT_EQ(scene.actions.Shown()->plan.discCount, 2);
  EXPECT_EQ(scene.Discs(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(scene.face.works, 1);
  EXPECT_EQ(scene.face.saveDialogs, 1);
  EXPECT_EQ(scene.store.values.at("plan/medium"), "cd74");
  // The script held is the plan's on show.
  EXPECT_EQ(scene.actions.Memo1().Lines(), scene.actions.Shown()->plan.scriptLines);

  scene.Choose("other");
  EXPECT_FALSE(scene.actions.Shown());
  EXPECT_EQ(scene.face.shown.back(), std::string("none"));
  EXPECT_EQ(scene.Discs(), (std::vector<std::string>{"    "}));
  // A choice with no plan on show only waits for the next compute.
  scene.actions.Dispatch([&] { scene.actions.SetChoices({"dvd", PackStrategy::Fewest, false}); });
  EXPECT_FALSE(scene.actions.Shown());
  EXPECT_EQ(scene.face.works, 1);
}

// A row's disc is the plan's for the row's entry, in whatever order a header click left the
// rows; the window's state is its actions' own, and the classic plan's records last only while
// it runs.
TEST(Form1Actions, ARowsDiscIsThePlansForItsEntry) {
  Scene scene;
  scene.Choose("media");
  EXPECT_FALSE(scene.actions.PlannedDiscOfRow(0));
  scene.actions.Dispatch([&] { scene.actions.SetChoices({"cd74", PackStrategy::LargestFirst, false}); });
  scene.Compute();
  ASSERT_TRUE(scene.actions.Shown());
  EXPECT_TRUE(scene.actions.PackItems().empty());
  for (const int column : {DiscColumn, NameColumn, SizeColumn}) {
    scene.actions.Dispatch([&] { scene.actions.ListView1ColumnClick(column); });
    for (int row = 0; row < scene.actions.Table().Count(); ++row) {
      const std::optional<int32_t> disc = scene.actions.PlannedDiscOfRow(row);
      ASSERT_TRUE(disc) << row;
      EXPECT_EQ(std::to_string(*disc), scene.actions.Table().Cell(row, DiscColumn)) << row;
    }
  }
  EXPECT_FALSE(scene.actions.PlannedDiscOfRow(2));
  Scene other;
  EXPECT_TRUE(other.actions.ChosenDir().empty()) << "each form has its own folder";
}

// A choice that makes the plan fail leaves no plan on show and no disc numbers of the old one.
TEST(Form1Actions, FailedReplanClearsThePlan) {
  Scene scene;
  scene.Choose("media");
  scene.Compute();
  scene.tree.Folder("media/0001");  // made since the listing: no plan may move into it
  scene.actions.Dispatch([&] { scene.actions.SetChoices({"cd74", PackStrategy::LargestFirst, false}); });
  ASSERT_EQ(scene.face.errors.size(), 1u);
  EXPECT_NE(scene.face.errors[0].find("0001"), std::string::npos) << scene.face.errors[0];
  EXPECT_FALSE(scene.actions.Shown());
  EXPECT_EQ(scene.Discs(), (std::vector<std::string>{"    ", "    "}));
}

// A folder given otherwise (dropped) lists as the chooser's would, and the next chooser and the
// save dialog open there.
TEST(Form1Actions, GivenFolderListsAsChosen) {
  Scene scene;
  scene.actions.Dispatch([&] { scene.actions.ChooseGivenFolder(scene.tree.Path("media")); });
  EXPECT_EQ(scene.actions.ChosenDir(), scene.tree.Path("media"));
  EXPECT_EQ(scene.actions.Table().Count(), 2);
  EXPECT_EQ(SaveDialogStart("/elsewhere"), scene.tree.Path("media"));
}

// A drop chooses a folder only when it is the one thing dropped.
TEST(Form1Actions, DroppedFolder) {
  Scene scene;
  const std::string media = scene.tree.Path("media");
  const std::string file = scene.tree.Path("media/a.bin");
  struct Case {
    std::vector<std::string> dropped;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {{{media}, media},
                        {{file}, std::nullopt},
                        {{media, scene.tree.Path("other")}, std::nullopt},
                        {{}, std::nullopt},
                        {{scene.tree.Path("gone")}, std::nullopt}};
  for (const Case& one : cases) {
    EXPECT_EQ(DroppedFolder(one.dropped), one.chosen) << one.dropped.size();
  }
}

// Choices remembered by one window are the next one's.
TEST(Form1Actions, ChoicesRemembered) {
  MemoryStore store;
  ScriptedFace face;
  {
    Form1Actions first(face, &store);
    first.SetChoices({"bd25", PackStrategy::InOrder, true});
  }
  Form1Actions second(face, &store);
  EXPECT_EQ(second.Choices(), (PlanChoices{"bd25", PackStrategy::InOrder, true}));
}

// A row of the table shows its own disc once a plan is on show; without a plan, or for a row that
// is not there, nothing is shown and nothing fails.
TEST(Form1Actions, ARowShowsItsDisc) {
  Scene scene;
  scene.Choose("media");
  scene.actions.Dispatch([&] { scene.actions.ShowRowContents(0); });
  EXPECT_TRUE(scene.face.contents.empty());
  scene.actions.Dispatch([&] { scene.actions.SetChoices({"cd74", PackStrategy::LargestFirst, false}); });
  scene.Compute();
  ASSERT_EQ(scene.Discs(), (std::vector<std::string>{"1", "2"}));
  for (int row : {0, 1, 2, -1}) scene.actions.Dispatch([&] { scene.actions.ShowRowContents(row); });
  EXPECT_TRUE(scene.face.errors.empty());
  ASSERT_EQ(scene.face.contents.size(), 2u);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(std::to_string(scene.face.contents[static_cast<size_t>(row)]),
              scene.actions.Table().Cell(row, DiscColumn));
  }
}

// The actions the panel offers, in their order; images and path lists where the build makes them,
// burning where it burns.
TEST(Form1Actions, ActionButtons) {
  std::vector<std::string_view> names;
  for (const PlanActionButton& button : PlanActionButtons()) names.push_back(button.name);
  std::vector<std::string_view> expected{"SaveCatalog"};
  if (Form1Actions::MakesImages()) expected.insert(expected.end(), {"MakeImages", "WritePathLists"});
  if (BurnsDiscs()) expected.push_back("BurnDiscs");
  expected.push_back("VerifyDisc");
  EXPECT_EQ(names, expected);
#ifdef _WIN32
  EXPECT_FALSE(BurnsDiscs());
#endif
  EXPECT_EQ(PlanActionButtons().front().caption, "保存目录清单…");
}

}  // namespace
}  // namespace discsplit
