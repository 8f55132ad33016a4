#include "discsplit/window/form_actions.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "discsplit/catalog/archive.h"
#include "discsplit/catalog/plan_catalog.h"
#include "discsplit/catalog/verify.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/platform/convert.h"
#include "discsplit/platform/figures.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/folder_listing.h"
#include "discsplit/survey/folder_survey.h"
#include "discsplit/window/burn_view.h"
#include "discsplit/window/form_text.h"
#ifdef DISCSPLIT_BURNING
#include "discsplit/burning/burn.h"
#include "discsplit/burning/drives.h"
#endif
#ifdef DISCSPLIT_IMAGING
#include "discsplit/imaging/iso_disc_reader.h"
#include "discsplit/imaging/plan_images.h"
#endif

namespace discsplit {

namespace {

std::string T(std::string_view chinese, std::string_view disambiguation = {}) {
  return Tr("PlanPanel", chinese, disambiguation);
}
std::string_view OneOrMany(size_t count) { return count == 1 ? "one" : "many"; }

std::string CurrentDir() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::string() : current.string();
}

// The pack items live only while one computation runs, whichever way it ends.
class PackItemsRelease {
 public:
  explicit PackItemsRelease(std::vector<TPackItem>& items) : items_(items) {}
  ~PackItemsRelease() { std::vector<TPackItem>().swap(items_); }
  PackItemsRelease(const PackItemsRelease&) = delete;
  PackItemsRelease& operator=(const PackItemsRelease&) = delete;

 private:
  std::vector<TPackItem>& items_;
};

// Brackets a change of the rows' number or order for the face's views.
class RowsReset {
 public:
  explicit RowsReset(FormFace& face) : face_(face) { face_.RowsChanging(); }
  ~RowsReset() { face_.RowsChanged(); }
  RowsReset(const RowsReset&) = delete;
  RowsReset& operator=(const RowsReset&) = delete;

 private:
  FormFace& face_;
};

// Marks `slot` as the work under way for as long as it lives.
template <class Pointer, class Job>
class Running {
 public:
  Running(Pointer*& slot, Job& job) : slot_(slot) { slot_ = &job; }
  ~Running() { slot_ = nullptr; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  Pointer*& slot_;
};

// Walks the folder again keeping its tree; nothing when the walk was stopped or failed.
std::optional<SurveyResult> SurveyWithTree(const std::string& dir, int threads,
                                           std::stop_token stop) {
  SurveyOptions survey;
  survey.threads = threads;
  survey.keepTree = true;
  survey.stop = stop;
  std::optional<SurveyResult> surveyed = SurveyFolder(dir, survey);
  if (!surveyed || !surveyed->tree || stop.stop_requested()) return std::nullopt;
  return surveyed;
}

#ifdef DISCSPLIT_IMAGING
ImageReaderOpener ImageReaders() {
  return [](const std::string& path) -> std::unique_ptr<DiscReader> {
    return std::make_unique<IsoDiscReader>(path);
  };
}
#else
ImageReaderOpener ImageReaders() { return nullptr; }
#endif

}  // namespace

std::vector<PlanActionButton> PlanActionButtons() {
  std::vector<PlanActionButton> buttons = {{PlanAction::SaveCatalog, "SaveCatalog", T("保存目录清单…")}};
  if (Form1Actions::MakesImages()) {
    buttons.push_back({PlanAction::MakeImages, "MakeImages", T("制作光盘映像…")});
    buttons.push_back({PlanAction::WritePathLists, "WritePathLists", T("写路径清单…")});
  }
  if (BurnsDiscs()) buttons.push_back({PlanAction::BurnDiscs, "BurnDiscs", T("刻录光盘…")});
  buttons.push_back({PlanAction::VerifyDisc, "VerifyDisc", T("校验光盘…")});
  return buttons;
}

std::optional<std::string> DroppedFolder(const std::vector<std::string>& dropped) {
  if (dropped.size() != 1 || !DirectoryExists(dropped.front())) return std::nullopt;
  return dropped.front();
}

void FormFace::WaitForWork(WorkJob& job, const WorkBox& box) {
  (void)box;
  job.Start(nullptr);
  while (!job.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::optional<std::string> FormFace::AskPath(const PathQuestion& question) {
  return discsplit::AskPath(question, nullptr);
}

std::optional<int32_t> FormFace::AskDiscNumber(int32_t most) {
  (void)most;
  PathQuestion question;
  question.purpose = "disc number";
  const std::optional<std::string> number = discsplit::AskPath(question, nullptr);
  if (!number) return std::nullopt;
  return StrToInt(*number);
}

std::optional<BurnChoice> FormFace::AskBurn(const BurnChoice& proposed) {
  return discsplit::AskBurnChoice(proposed, nullptr);
}

std::optional<std::string> FormFace::AskNextDisc(const DiscPrompt& prompt) {
  return discsplit::AskForDisc(prompt, nullptr);
}

Form1Actions::Form1Actions(FormFace& face, SettingsStore* settings)
    : face_(face), settings_(settings), memo1_(ScriptLineEnd(NativeScriptFlavour())) {
  saveDialog1_.Filter = ScriptFilter(NativeScriptFlavour());
  saveDialog1_.DefaultExt = ScriptDefaultExt(NativeScriptFlavour());
  if (settings_ != nullptr) choices_ = ReadChoices(*settings_);
}

Form1Actions::~Form1Actions() { AbandonSurvey(); }

void Form1Actions::ShowException(const std::exception& failure) noexcept {
  try {
    face_.ShowErrorBox(failure.what());
  } catch (...) {
    // Nothing is left to tell the user with; the window carries on.
  }
}

void Form1Actions::CancelSurvey() {
  if (survey_ != nullptr) survey_->RequestStop();
}

void Form1Actions::CancelWork() {
  if (work_ != nullptr) work_->RequestStop();
}

void Form1Actions::AbandonSurvey() {
  if (survey_ != nullptr) survey_->Abandon();
  if (work_ != nullptr) work_->Abandon();
}

bool Form1Actions::MakesImages() {
#ifdef DISCSPLIT_IMAGING
  return true;
#else
  return false;
#endif
}

// ---- the folder ----

void Form1Actions::Button1Click() {
  if (Busy()) return;
  std::string chosen;
  if (!face_.ChooseFolder(chosen)) return;
  ListFolder(std::move(chosen));
}

void Form1Actions::ChooseGivenFolder(const std::string& folder) {
  if (Busy()) return;
  RememberChosenDirectory(folder);
  ListFolder(folder);
}

void Form1Actions::ListFolder(std::string chosen) {
  // The folder and its rows change together, once the whole folder is measured; a cancelled or
  // failed survey leaves both as they were.
  std::optional<SurveyResult> result = SurveyShowingProgress(chosen);
  if (!result) return;
  chosenDir_ = std::move(chosen);
  ClearShownPlan();
  {
    RowsReset reset(face_);
    surveyed_ = std::move(result->entries);
    table_ = TableOf(surveyed_);
    tableSplit_ = false;
  }
  if (!result->report.Complete()) face_.ShowMessage(SurveyProblemText(result->report));
}

std::optional<SurveyResult> Form1Actions::SurveyShowingProgress(const std::string& dir) {
  SurveyJob job(dir, surveySettings_);
  // Whichever way the wait ends, the window is itself again afterwards.
  struct Busy {
    Form1Actions& actions;
    Busy(Form1Actions& busyActions, SurveyJob& busyJob) : actions(busyActions) {
      actions.survey_ = &busyJob;
      actions.face_.SurveyBegan();
    }
    ~Busy() {
      actions.face_.SurveyEnded();
      actions.survey_ = nullptr;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
  } busy(*this, job);

  // Ends when the survey does; also when the program quits, which stops the survey below.
  face_.WaitForSurvey(job);
  if (!job.Done()) job.RequestStop();
  return job.TakeResult();
}

void Form1Actions::ListView1ColumnClick(int column) {
  RowsReset reset(face_);
  table_.CustomSort(CompareColumnValues, static_cast<intptr_t>(column));
}

// ---- the plan ----

template <class Job>
bool Form1Actions::RunWork(Job& job, const WorkBox& box) {
  const Running<JobControl, Job> running(work_, job);
  face_.WaitForWork(job, box);
  // The program is quitting: the work ends here, and nothing of it is kept.
  if (!job.Done()) job.Abandon();
  return !job.Abandoned();
}

bool Form1Actions::MakePlan(const PlanChoices& choices) {
  PlanOptions options = planOptions_;
  ApplyChoices(choices, options);
  if (ownMedium_) options.medium = *ownMedium_;
  ClearShownPlan();
  if (tableSplit_) {
    // A plan starts from the entries the survey found, not from the parts of an earlier split.
    RowsReset reset(face_);
    table_ = TableOf(surveyed_);
    tableSplit_ = false;
  }
  if (ContinuesArchive(choices)) return MakeArchivePlan(choices, std::move(options));
  DiscPlan plan;
  if (IsClassic(choices) && !ownMedium_) {
    PackItemsRelease release(packItems_);
    // The plan sorts the rows and writes their discs; the views read them again however it ends.
    RowsReset reset(face_);
    plan = ComputeDiscPlan(table_, chosenDir_, options, packItems_);
  } else {
    // Off the window's thread, on a copy: the table the window shows stays as it is meanwhile.
    const bool fewest = choices.strategy == PackStrategy::Fewest;
    ResultJob<WorkStatus, std::pair<EntryTable, DiscPlan>> job(
        [table = table_, dir = chosenDir_, options, fewest](
            std::stop_token stop,
            const WorkJob::Report& report) mutable -> std::optional<std::pair<EntryTable, DiscPlan>> {
          options.stop = stop;
          options.progress = [&](const PackProgress& progress) { report(SearchStatus(progress)); };
          DiscPlan made = ComputeDiscPlan(table, dir, options);
          // Stopping the search keeps the best plan so far; stopping anything else keeps none.
          if (stop.stop_requested() && !fewest) return std::nullopt;
          return std::make_pair(std::move(table), std::move(made));
        });
    const WorkBox box{T("计算光盘分配"), fewest ? T("够了，用目前最好的") : T("取消")};
    if (!RunWork(job, box)) return false;
    std::optional<std::pair<EntryTable, DiscPlan>> result;
    try {
      result = job.TakeResult();
    } catch (...) {
      BlankDiscCells();
      throw;
    }
    if (!result) {
      BlankDiscCells();
      return false;
    }
    {
      RowsReset reset(face_);
      table_ = std::move(result->first);
    }
    plan = std::move(result->second);
    tableSplit_ = choices.splitOversize || choices.splitFiles;
  }
  memo1_.Assign(plan.scriptLines);
  shown_ = ShownPlan{std::move(plan), choices, chosenDir_, {}, nullptr};
  face_.PlanShown(&*shown_);
  return true;
}

bool Form1Actions::MakeArchivePlan(const PlanChoices& choices, PlanOptions options) {
  struct Made {
    EntryTable table;
    DiscPlan plan;
    std::shared_ptr<const PlanArchive> archive;
  };
  const bool fewest = choices.strategy == PackStrategy::Fewest;
  ResultJob<WorkStatus, Made> job(
      [dir = chosenDir_, after = choices.after, options, fewest, threads = surveySettings_.threads](
          std::stop_token stop, const WorkJob::Report& report) mutable -> std::optional<Made> {
        report({T("正在与之前的光盘对照……"), 0, 0});
        // A walk waits on the system, reading the catalogues on the processor: the two overlap.
        std::future<HeldSet> reading = std::async(std::launch::async, ReadHeldSet, after);
        // The files themselves are set against the discs: the window's survey kept only sizes.
        std::optional<SurveyResult> surveyed = SurveyWithTree(dir, threads, stop);
        if (!surveyed) return std::nullopt;
        auto archive = std::make_shared<PlanArchive>();
        archive->held = std::make_shared<const HeldSet>(reading.get());
        archive->round = SplitHeld(surveyed->entries, *surveyed->tree, dir, *archive->held);
        options.firstDisc = archive->round.firstDisc;
        options.stop = stop;
        options.progress = [&](const PackProgress& progress) { report(SearchStatus(progress)); };
        DiscPlan plan = PlanDiscs(archive->round.entries, dir, options, &*surveyed->tree);
        if (stop.stop_requested() && !fewest) return std::nullopt;
        // The table shows the discs by the numbers the archive gives them.
        std::vector<Entry> rows = plan.entries;
        for (Entry& row : rows) row.disc = plan.DiscNumber(row.disc);
        return Made{TableOf(rows), std::move(plan), std::move(archive)};
      });
  const WorkBox box{T("计算光盘分配"), fewest ? T("够了，用目前最好的") : T("取消")};
  if (!RunWork(job, box)) return false;
  std::optional<Made> made;
  try {
    made = job.TakeResult();
  } catch (...) {
    BlankDiscCells();
    throw;
  }
  if (!made) {
    BlankDiscCells();
    return false;
  }
  {
    RowsReset reset(face_);
    table_ = std::move(made->table);
  }
  // The table holds what is left to plan, not the survey's entries.
  tableSplit_ = true;
  memo1_.Assign(made->plan.scriptLines);
  shown_ = ShownPlan{std::move(made->plan), choices, chosenDir_, {}, std::move(made->archive)};
  face_.PlanShown(&*shown_);
  return true;
}

void Form1Actions::ClearShownPlan() {
  const bool wasShown = shown_.has_value();
  shown_.reset();
  shownCatalog_.reset();
  if (wasShown) face_.PlanShown(nullptr);
}

void Form1Actions::Button2Click() {
  if (Busy()) return;
  // Without a folder the script could only name its disc folders by relative paths, which
  // would be made wherever it happens to run.
  if (chosenDir_.empty()) throw std::runtime_error(SystemText(T("还没有选择目录：请先点“选择目录”。")));
  memo1_.Clear();
  if (!MakePlan(choices_)) return;
  if (!shown_->plan.spans.empty()) {
    // A script moves whole entries: a file cut into parts exists only on the discs.
    face_.ShowMessage(SystemText(T("这个规划把放不下的大文件拆分到几张盘上，没有移动脚本：请用“制作光盘映像…”、"
                                   "“写路径清单…”或“刻录光盘…”。")));
    return;
  }
  if (!face_.ExecuteSaveDialog(saveDialog1_)) return;
  memo1_.SaveToFile(saveDialog1_.FileName, NativeScriptFlavour() == ScriptFlavour::Shell);
  shown_->savedScript = saveDialog1_.FileName;
  face_.PlanShown(&*shown_);
}

void Form1Actions::SetChoices(const PlanChoices& choices) {
  if (Busy() || choices == choices_) return;
  // Parts of files cannot be set against the files earlier discs hold.
  if (choices.splitFiles && ContinuesArchive(choices)) {
    throw std::runtime_error(SystemText(T("“拆分放不下的大文件”和“只归档新增的内容”只能选一个。")));
  }
  choices_ = choices;
  if (settings_ != nullptr) WriteChoices(*settings_, choices_);
  if (!shown_) return;
  // The plan on show was made for other choices: it is made again, or goes.
  try {
    (void)MakePlan(choices_);
  } catch (...) {
    ClearShownPlan();
    BlankDiscCells();
    throw;
  }
}

void Form1Actions::ChooseCataloguesClick() {
  if (Busy()) return;
  const std::optional<std::string> answer = Ask(
      {"catalogues of earlier discs", T("之前的目录清单"), CataloguesChoice().filter,
       PathQuestion::Kind::Catalogues,
       DialogStart(FolderUse::Catalogues, Remembered(FolderUse::Catalogues), chosenDir_, CurrentDir())});
  if (!answer) return;
  PlanChoices choices = choices_;
  choices.after.clear();
  size_t start = 0;
  while (start < answer->size()) {
    const size_t end = std::min(answer->find('\n', start), answer->size());
    if (end > start) choices.after.push_back(answer->substr(start, end - start));
    start = end + 1;
  }
  if (choices.after.empty()) return;
  Remember(FolderUse::Catalogues, choices.after.size() == 1 && DirectoryExists(choices.after.front())
                                      ? choices.after.front()
                                      : FolderOf(choices.after.front()));
  choices.onlyNew = true;
  SetChoices(choices);
}

std::optional<int32_t> Form1Actions::PlannedDiscOfRow(int row) const {
  if (!shown_ || row < 0 || row >= table_.Count()) return std::nullopt;
  // Names are unique among a plan's entries: those of one folder, or the paths of its parts.
  const std::string& name = table_.Cell(row, NameColumn);
  for (const Entry& entry : shown_->plan.entries) {
    if (entry.name == name) return entry.disc;
  }
  return std::nullopt;
}

void Form1Actions::BlankDiscCells() {
  // The disc numbers of a plan no longer shown would be taken for the plan's.
  RowsReset reset(face_);
  for (int row = 0; row < table_.Count(); ++row) table_.SetCell(row, DiscColumn, "    ");
}

// ---- the plan's actions ----

const ShownPlan& Form1Actions::PlanForActions() const {
  if (!shown_) throw std::runtime_error(SystemText(T("请先选择目录并点“计算优化”，再按规划操作。")));
  return *shown_;
}

std::optional<std::string> Form1Actions::Remembered(FolderUse use) const {
  return settings_ != nullptr ? RememberedFolder(*settings_, use) : std::nullopt;
}

void Form1Actions::Remember(FolderUse use, const std::string& folder) {
  if (settings_ != nullptr) RememberFolder(*settings_, use, folder);
}

std::optional<std::string> Form1Actions::Ask(PathQuestion question) {
  return face_.AskPath(question);
}

void Form1Actions::SaveCatalogClick(bool checksums) {
  if (Busy()) return;
  const ShownPlan& shown = PlanForActions();
  const std::optional<std::string> file = Ask(
      {"catalogue to save", T("保存目录清单"), T("HTML 索引 (*.html);;TSV 表 (*.tsv);;JSON (*.json)"),
       PathQuestion::Kind::SaveFile,
       DialogStart(FolderUse::Catalogues, Remembered(FolderUse::Catalogues), shown.folder, CurrentDir())});
  if (!file) return;
  (void)CatalogFormatOf(*file);  // a name that says no format fails before the long work
  Remember(FolderUse::Catalogues, FolderOf(*file));
  ResultJob<WorkStatus, CatalogBuild> job(
      [shown, checksums, file = *file](
          std::stop_token stop, const WorkJob::Report& report) -> std::optional<CatalogBuild> {
        CatalogOptions options;
        options.checksums = checksums;
        options.stop = stop;
        options.progress = [&](const CatalogProgress& progress) { report(CatalogStatus(progress)); };
        std::optional<CatalogBuild> build = CatalogOfPlan(shown.folder, shown.plan, options);
        // Stopped: nothing is written.
        if (!build || stop.stop_requested()) return std::nullopt;
        // It answers for the whole folder: what the earlier discs hold is in it too.
        if (shown.archive) ApplyArchive(build->catalog, shown.archive->round, *shown.archive->held);
        SaveCatalog(build->catalog, file);
        return build;
      });
  if (!RunWork(job, {T("目录清单"), T("取消")})) return;
  const std::optional<CatalogBuild> build = job.TakeResult();
  if (!build) return;
  std::string notice = Arg(T("目录清单已保存到 %1。"), {ShownPath(*file)});
  if (!build->unhashed.empty()) {
    notice += "\n" + Arg(T("%1 个文件无法读取，没有校验和。", OneOrMany(build->unhashed.size())),
                         {std::to_string(build->unhashed.size())});
  }
  face_.ShowInformation(SystemText(notice));
}

void Form1Actions::VerifyDiscClick() {
  if (Busy()) return;
  const std::optional<std::string> catalogFile = Ask(
      {"catalogue to read", T("选择目录清单"), T("目录清单 (*.tsv *.json)"), PathQuestion::Kind::OpenFile,
       DialogStart(FolderUse::Catalogues, Remembered(FolderUse::Catalogues), chosenDir_, CurrentDir())});
  if (!catalogFile) return;
  Remember(FolderUse::Catalogues, FolderOf(*catalogFile));
  const std::optional<std::string> discPath = Ask(
      {"disc to check", T("校验光盘"), T("光盘映像 (*.iso)"), PathQuestion::Kind::DiscToCheck,
       DialogStart(FolderUse::Verify, Remembered(FolderUse::Verify), chosenDir_, CurrentDir())});
  if (!discPath) return;
  Remember(FolderUse::Verify, FolderOf(*discPath));
  std::optional<int32_t> disc = DiscNumberFromName(*discPath);
  if (!disc) {
    disc = face_.AskDiscNumber(9999);
    if (!disc) return;
  }
  ResultJob<WorkStatus, VerifyResult> job(
      [catalogFile = *catalogFile, discPath = *discPath, disc = *disc](
          std::stop_token stop, const WorkJob::Report& report) -> std::optional<VerifyResult> {
        const Catalog catalog = ReadCatalog(catalogFile);
        std::unique_ptr<DiscReader> reader = OpenDiscReader(discPath, ImageReaders());
        VerifyOptions options;
        options.stop = stop;
        options.progress = [&](const VerifyProgress& progress) { report(VerifyStatus(progress)); };
        return VerifyDisc(catalog, disc, *reader, options);
      });
  if (!RunWork(job, {T("校验光盘"), T("取消")})) return;
  const std::optional<VerifyResult> result = job.TakeResult();
  if (!result) return;
  std::string text;
  for (const std::string& line : VerifyReport(*result)) text += line + "\n";
  if (!text.empty()) text.pop_back();
  if (result->Matches()) {
    face_.ShowInformation(SystemText(text));
  } else {
    face_.ShowMessage(SystemText(text));
  }
}

#ifdef DISCSPLIT_IMAGING

bool Form1Actions::KeepDiscIndexRoom(std::shared_ptr<const FolderTree>* walked) {
  const ShownPlan& shown = PlanForActions();
  if (!shown.choices.discIndex || shown.index) return true;
  struct Made {
    IndexedPlan planned;
    std::shared_ptr<const PlanArchive> archive;
    std::shared_ptr<const FolderTree> tree;
  };
  PlanOptions options = planOptions_;
  ApplyChoices(shown.choices, options);
  if (ownMedium_) options.medium = *ownMedium_;
  ResultJob<WorkStatus, Made> job(
      [dir = shown.folder, archive = shown.archive, options, threads = surveySettings_.threads](
          std::stop_token stop, const WorkJob::Report& report) mutable -> std::optional<Made> {
        report({T("正在为每张盘的索引留出空间……"), 0, 0});
        // The index catalogues every file, which the window's survey did not keep.
        std::optional<SurveyResult> surveyed = SurveyWithTree(dir, threads, stop);
        if (!surveyed) return std::nullopt;
        auto tree = std::make_shared<const FolderTree>(std::move(*surveyed->tree));
        std::vector<Entry> entries = std::move(surveyed->entries);
        if (archive) {
          // Set against the same discs again: the files are those of this walk.
          auto again = std::make_shared<PlanArchive>();
          again->held = archive->held;
          again->round = SplitHeld(entries, *tree, dir, *again->held);
          options.firstDisc = again->round.firstDisc;
          entries = again->round.entries;
          archive = std::move(again);
        }
        options.stop = stop;
        options.progress = [&](const PackProgress& progress) { report(SearchStatus(progress)); };
        std::optional<IndexArchive> continues;
        if (archive) continues.emplace(IndexArchive{archive->round, *archive->held});
        IndexedPlan planned = PlanWithDiscIndex(std::move(entries), dir, options, *tree, false, PathOnDiscOf,
                                                continues ? &*continues : nullptr);
        if (stop.stop_requested()) return std::nullopt;
        return Made{std::move(planned), std::move(archive), std::move(tree)};
      });
  if (!RunWork(job, {T("为索引留出空间"), T("取消")})) return false;
  std::optional<Made> made = job.TakeResult();
  if (!made) return false;
  DiscPlan& plan = made->planned.plan;
  const bool sameDiscs = [&] {
    if (plan.discCount != shown.plan.discCount || plan.entries.size() != shown.plan.entries.size()) return false;
    std::map<std::string_view, int32_t> discOf;
    for (const Entry& entry : shown.plan.entries) discOf.emplace(entry.name, entry.disc);
    return std::all_of(plan.entries.begin(), plan.entries.end(), [&](const Entry& entry) {
      const auto found = discOf.find(entry.name);
      return found != discOf.end() && found->second == entry.disc;
    });
  }();
  {
    // The table shows the discs the images and burns make, by the numbers the plan gives them.
    RowsReset reset(face_);
    std::vector<Entry> rows = plan.entries;
    for (Entry& row : rows) row.disc = plan.DiscNumber(row.disc);
    table_ = TableOf(rows);
    tableSplit_ = true;
  }
  // A saved script still moves as it did; it is named only while the discs are the same.
  ShownPlan indexed{std::move(plan), shown.choices, shown.folder, sameDiscs ? shown.savedScript : std::string(),
                    made->archive ? made->archive : shown.archive,
                    std::make_shared<const DiscIndex>(std::move(made->planned.index))};
  shown_ = std::move(indexed);
  shownCatalog_.reset();
  face_.PlanShown(&*shown_);
  if (walked != nullptr) *walked = std::move(made->tree);
  return true;
}

void Form1Actions::MakeImagesClick() {
  if (Busy()) return;
  (void)PlanForActions();
  if (!KeepDiscIndexRoom()) return;
  const ShownPlan& shown = *shown_;
  std::vector<PlannedImage> images = PlannedImages(shown.folder, shown.plan, false, shown.index.get());
  const std::optional<std::string> outDir = Ask(
      {"folder for images", T("映像保存到哪个目录？"), {}, PathQuestion::Kind::Folder,
       DialogStart(FolderUse::Images, Remembered(FolderUse::Images), shown.folder, CurrentDir())});
  if (!outDir) return;
  Remember(FolderUse::Images, *outDir);
  ResultJob<WorkStatus, ImagesMade> job(
      [images = std::move(images), shown, outDir = *outDir](
          std::stop_token stop, const WorkJob::Report& report) -> std::optional<ImagesMade> {
        ImagesOptions options;
        options.stop = stop;
        options.progress = [&](const ImagesProgress& progress) {
          report(ImageStatus(progress.disc, progress.discCount, progress.image.bytesWritten,
                             progress.image.bytesPlanned));
        };
        return WritePlannedImages(images, shown.folder, outDir, shown.plan, options);
      });
  if (!RunWork(job, {T("制作光盘映像"), T("取消")})) return;
  const std::optional<ImagesMade> made = job.TakeResult();
  if (!made) return;
  std::string notice = Arg(T("已制作 %1 个映像，保存在 %2。", OneOrMany(made->files.size())),
                           {std::to_string(made->files.size()), ShownPath(*outDir)});
  if (made->stopped) notice += "\n" + T("已取消：其余的映像没有制作。");
  for (const std::string& file : made->overMedium) {
    notice += "\n" + Arg(T("%1 比所选光盘大；请在“光盘”中选真实的光盘再计算。"), {ShownPath(file)});
  }
  if (made->stopped || !made->overMedium.empty()) {
    face_.ShowMessage(SystemText(notice));
  } else {
    face_.ShowInformation(SystemText(notice));
  }
}

void Form1Actions::PathListsClick() {
  if (Busy()) return;
  (void)PlanForActions();
  if (!KeepDiscIndexRoom()) return;
  const ShownPlan& shown = *shown_;
  std::vector<PlannedImage> images = PlannedImages(shown.folder, shown.plan, false, shown.index.get());
  const std::optional<std::string> outDir = Ask(
      {"folder for path lists", T("路径清单保存到哪个目录？"), {}, PathQuestion::Kind::Folder,
       DialogStart(FolderUse::Images, Remembered(FolderUse::Images), shown.folder, CurrentDir())});
  if (!outDir) return;
  Remember(FolderUse::Images, *outDir);
  const size_t discs = images.size();
  ResultJob<WorkStatus, std::string> job(
      [images = std::move(images), folder = shown.folder, outDir = *outDir](
          std::stop_token, const WorkJob::Report&) -> std::optional<std::string> {
        return WritePlannedPathLists(images, folder, outDir);
      });
  if (!RunWork(job, {T("写路径清单"), T("取消")})) return;
  const std::optional<std::string> script = job.TakeResult();
  if (!script) return;
  face_.ShowInformation(SystemText(Arg(T("已写出 %1 张盘的路径清单；用 %2 制作或刻录。", OneOrMany(discs)),
                                       {std::to_string(discs), ShownPath(*script)})));
}

#else

// Images need libisofs, which this build lacks.
void Form1Actions::MakeImagesClick() { (void)PlanForActions(); }
void Form1Actions::PathListsClick() { (void)PlanForActions(); }

#endif

#ifdef DISCSPLIT_BURNING

namespace {

// The command line's sentences, word for word, so both faces say the same.
std::string Cli(std::string_view chinese) { return Tr("discsplit-cli", chinese); }

std::string BinarySize(int64_t bytes) { return FormatSize(bytes, SizeUnits::Binary); }

std::string OneDecimal(double value) {
  const auto tenths = static_cast<int64_t>(std::llround(value * 10));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string Duration(int64_t seconds) {
  if (seconds < 90) return Arg(Cli("%1 秒"), {std::to_string(seconds)});
  return Arg(Cli("%1 分钟"), {std::to_string((seconds + 30) / 60)});
}

std::string Which(int32_t disc, int32_t discCount) {
  return std::to_string(disc) + "/" + std::to_string(discCount);
}

// The catalogue the disc is read back against, made just before it is burned.
WorkStatus BurnCatalogStatus(int32_t disc, int32_t discCount, const CatalogProgress& progress) {
  if (!progress.hashing) {
    return {Arg(Cli("第 %1 张盘：读取目录，%2 个文件"), {Which(disc, discCount), std::to_string(progress.files)}), 0, 0};
  }
  return {Arg(Cli("第 %1 张盘：校验和 %2/%3 个文件，%4/%5"),
              {Which(disc, discCount), std::to_string(progress.files), std::to_string(progress.filesTotal),
               BinarySize(progress.bytes), BinarySize(progress.bytesTotal)}),
          progress.bytes, progress.bytesTotal};
}

WorkStatus BurnStatus(int32_t disc, int32_t discCount, const BurnProgress& progress) {
  const std::string which = Which(disc, discCount);
  switch (progress.phase) {
    case BurnProgress::Phase::Writing: {
      const int64_t percent = progress.bytesTotal > 0 ? progress.bytesWritten * 100 / progress.bytesTotal : 0;
      std::string text = Arg(Cli("第 %1 张盘：%2%，%3/%4"), {which, std::to_string(percent),
                                                            BinarySize(progress.bytesWritten),
                                                            BinarySize(progress.bytesTotal)});
      if (progress.bytesPerSecond > 0) {
        std::string speed = OneDecimal(progress.bytesPerSecond / 1e6) + " MB/s";
        if (progress.speedFactor > 0) speed += " (" + OneDecimal(progress.speedFactor) + "x)";
        text += Arg(Cli("，%1"), {speed});
      }
      if (progress.secondsLeft) text += Arg(Cli("，还需 %1"), {Duration(*progress.secondsLeft)});
      return {text, progress.bytesWritten, progress.bytesTotal};
    }
    case BurnProgress::Phase::Closing: return {Arg(Cli("第 %1 张盘：正在封盘……"), {which}), 0, 0};
    case BurnProgress::Phase::Reloading: return {Arg(Cli("第 %1 张盘：正在重新装入光盘……"), {which}), 0, 0};
    case BurnProgress::Phase::Verifying:
      return {Arg(Cli("第 %1 张盘：读回校验 %2/%3 个文件，%4/%5"),
                  {which, std::to_string(progress.verify.files), std::to_string(progress.verify.filesTotal),
                   BinarySize(progress.verify.bytes), BinarySize(progress.verify.bytesTotal)}),
              progress.verify.bytes, progress.verify.bytesTotal};
  }
  return {which, 0, 0};
}

// What a stop left on disc `disc`.
std::string CancelledText(int32_t disc, DiscState state) {
  const std::string number = std::to_string(disc);
  return state == DiscState::Written ? Arg(Cli("第 %1 张盘已写完，读回校验被取消。"), {number})
                                     : Arg(Cli("第 %1 张盘的刻录已取消：%2"), {number, DiscStateText(state)});
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + AsSentence(line);
  return text;
}

}  // namespace

void Form1Actions::BurnDiscsClick() {
  if (Busy()) return;
  (void)PlanForActions();
  std::shared_ptr<const FolderTree> tree;  // the folder as the index was made of it
  if (!KeepDiscIndexRoom(&tree)) return;
  // A copy: the modal boxes between the discs keep the choices as they are, and so the plan.
  const ShownPlan shown = *shown_;
  const DiscPlan& plan = shown.plan;
  if (plan.discCount == 0) throw std::runtime_error(SystemText(Cli("没有可刻录的盘：没有一项放得进光盘")));
  // The plan's numbers throughout (8 after an archive's 7); the plan counts its discs from 1.
  const int32_t before = plan.firstDisc - 1;
  const int32_t count = plan.DiscNumber(plan.discCount);
  BurnChoice proposed;
  if (settings_ != nullptr) proposed.drive = settings_->Read(settings_key::BurnDrive).value_or("");
  proposed.firstDisc = plan.firstDisc;
  proposed.lastDisc = count;
  const std::optional<BurnChoice> choice = face_.AskBurn(proposed);
  if (!choice) return;
  if (choice->drive.empty()) throw std::runtime_error(SystemText(T("请选择光驱，或输入它的地址。")));
  if (choice->firstDisc > choice->lastDisc || choice->firstDisc < plan.firstDisc || choice->lastDisc > count) {
    throw std::runtime_error(SystemText(Arg(Cli("规划中没有第 %1 张盘：只有 %2 张"),
                                            {std::to_string(choice->firstDisc < plan.firstDisc ? choice->firstDisc
                                                                                               : choice->lastDisc),
                                             std::to_string(count)})));
  }
  const auto remember = [this](const std::string& drive) {
    if (settings_ != nullptr) settings_->Write(settings_key::BurnDrive, drive);
  };
  remember(choice->drive);
  const auto images =
      std::make_shared<const std::vector<PlannedImage>>(PlannedImages(shown.folder, plan, false, shown.index.get()));
  std::string drive = choice->drive;
  std::vector<std::string> done;  // a line a disc burned
  std::string problem;            // why the disc in the drive was not taken
  for (int32_t shownDisc = choice->firstDisc; shownDisc <= choice->lastDisc;) {
    std::string text = Lines(done);
    if (!problem.empty()) text += (text.empty() ? "" : "\n\n") + problem;
    text += (text.empty() ? "" : "\n\n") + InsertDiscText(shownDisc, count, drive);
    const std::optional<std::string> answer = face_.AskNextDisc({shownDisc, count, drive, text});
    if (!answer) {
      done.push_back(CancelledText(shownDisc, DiscState::Untouched));
      face_.ShowMessage(SystemText(Lines(done)));
      return;
    }
    drive = *answer;
    remember(drive);
    // A drive that cannot be used, or a disc it cannot take, is said in the same box at once, to
    // give another: the catalogue before the burn reads the disc's files, which takes a while.
    // The room is checked against the image itself once it is made.
    try {
      DiscNeeds needs;
      needs.disc = shownDisc;
      needs.mediumName = plan.medium.name;
      needs.family = FamilyOf(plan.medium);
      if (const std::optional<std::string> refusal = MediumRefusal(InspectDrive(drive), needs)) {
        problem = *refusal;
        continue;
      }
    } catch (const BurnError& error) {
      problem = error.what();
      continue;
    }
    const int32_t disc = shownDisc - before;
    ResultJob<WorkStatus, BurnOutcome> job(
        [images, tree, shown, disc, shownDisc, count, drive, options = *choice](
            std::stop_token stop, const WorkJob::Report& report) -> std::optional<BurnOutcome> {
          CatalogOptions catalogOptions;
          catalogOptions.stop = stop;
          catalogOptions.progress = [&](const CatalogProgress& progress) {
            report(BurnCatalogStatus(shownDisc, count, progress));
          };
          const std::optional<Catalog> catalog =
              tree ? CatalogOfPlannedDisc(shown.folder, *tree, shown.plan, disc, catalogOptions)
                   : CatalogOfPlannedDisc(shown.folder, shown.plan, disc, catalogOptions);
          if (!catalog || stop.stop_requested()) {
            BurnOutcome untouched;
            untouched.stopped = true;
            return untouched;
          }
          PlannedImage image = (*images)[static_cast<size_t>(disc - 1)];
          // The disc's SHA256SUMS takes the digests just made rather than reading the files again.
          for (const CatalogEntry& entry : catalog->entries) {
            if (entry.disc > 0 && !entry.sha256.empty()) image.layout.knownDigests[entry.PathOnDisc()] = entry.sha256;
          }
          BurnOptions burn;
          burn.dummy = options.dummy;
          burn.speed = options.speed;
          burn.stop = stop;
          burn.progress = [&](const BurnProgress& progress) { report(BurnStatus(shownDisc, count, progress)); };
          return BurnDisc(drive, image, shown.plan.medium, *catalog, burn);
        });
    if (!RunWork(job, {T("刻录光盘"), T("取消")})) return;
    std::optional<BurnOutcome> outcome;
    try {
      outcome = job.TakeResult();
    } catch (const MediumRefused& refused) {
      // Nothing was written: another disc may be put in and the same disc asked for again.
      problem = refused.what();
      continue;
    }
    if (!outcome) return;
    problem.clear();
    const std::string number = std::to_string(shownDisc);
    if (outcome->stopped) {
      done.push_back(CancelledText(shownDisc, outcome->state));
      face_.ShowMessage(SystemText(Lines(done)));
      return;
    }
    if (outcome->simulated) {
      done.push_back(Arg(Cli("第 %1 张盘已模拟刻录（%2）：什么都没有写入"), {number, BurnDialogCaptions().dummy}));
    } else if (!outcome->verify->Matches()) {
      std::vector<std::string> report = VerifyReport(*outcome->verify);
      report.push_back(Arg(Cli("第 %1 张盘已写入，但读回的内容与规划不符"), {number}));
      done.insert(done.end(), report.begin(), report.end());
      face_.ShowMessage(SystemText(Lines(done)));
      return;
    } else {
      done.push_back(Arg(Cli("第 %1 张盘已写入并校验"), {number}));
    }
    ++shownDisc;
  }
  face_.ShowInformation(SystemText(Lines(done)));
}

#else

// Burning needs libburn, which this build lacks.
void Form1Actions::BurnDiscsClick() { (void)PlanForActions(); }

#endif

const Catalog* Form1Actions::PlanCatalog() {
  if (shownCatalog_) return &*shownCatalog_;
  const ShownPlan& shown = PlanForActions();
  ResultJob<WorkStatus, CatalogBuild> job(
      [shown](std::stop_token stop, const WorkJob::Report& report) -> std::optional<CatalogBuild> {
        CatalogOptions options;
        options.stop = stop;
        options.progress = [&](const CatalogProgress& progress) { report(CatalogStatus(progress)); };
        return CatalogOfPlan(shown.folder, shown.plan, options);
      });
  if (!RunWork(job, {T("光盘内容"), T("取消")})) return nullptr;
  std::optional<CatalogBuild> build = job.TakeResult();
  if (!build) return nullptr;
  shownCatalog_ = std::move(build->catalog);
  return &*shownCatalog_;
}

void Form1Actions::RunPlanAction(PlanAction action, bool checksums) {
  switch (action) {
    case PlanAction::SaveCatalog:
      SaveCatalogClick(checksums);
      return;
    case PlanAction::MakeImages:
      MakeImagesClick();
      return;
    case PlanAction::WritePathLists:
      PathListsClick();
      return;
    case PlanAction::VerifyDisc:
      VerifyDiscClick();
      return;
    case PlanAction::BurnDiscs:
      BurnDiscsClick();
      return;
  }
}

void Form1Actions::ShowRowContents(int row) {
  if (Busy()) return;
  // A row without a plan, or one the plan left out, shows nothing.
  if (const std::optional<int32_t> disc = PlannedDiscOfRow(row)) ShowDiscContents(*disc);
}

void Form1Actions::ShowDiscContents(int32_t disc) {
  if (Busy()) return;
  const ShownPlan& shown = PlanForActions();
  if (disc < 0 || disc > shown.plan.discCount) return;
  const Catalog* catalog = PlanCatalog();
  if (catalog == nullptr) return;
  face_.ShowDiscContents(ContentsOfDisc(*catalog, shown_->plan, disc));
}

}  // namespace discsplit
