// The commands that survey a folder and plan it: list and plan, and what the other commands of a
// plan share with them.

#include <algorithm>
#include <future>
#include <ostream>
#include <stdexcept>

#include "cli_text.h"
#include "commands.h"
#include "discsplit/cli/cli.h"
#include "discsplit/platform/files.h"
#include "output.h"
#ifdef DISCSPLIT_IMAGING
#include "discsplit/imaging/plan_images.h"
#endif

namespace discsplit::cli {
namespace {

constexpr size_t ProblemsNamed = 5;  // unreadable paths named in the warning; the rest are counted

// A folder that is missing, not a folder or cannot be opened is a failure, not an empty listing:
// a plan of nothing would be reported as success.
void CheckFolder(const std::string& dir) {
  if (!DirectoryExists(dir)) {
    if (FileExists(dir)) throw std::runtime_error(Text("%1 不是目录", {Quoted(dir)}));
    throw std::runtime_error(Text("目录 %1 不存在", {Quoted(dir)}));
  }
  const FolderSearch search(dir);
  if (!search.IsOpen()) {
    throw std::runtime_error(
        Text("无法读取目录 %1：%2", {Quoted(dir), ErrorReason(search.Error())}));
  }
}

void SaveScript(const std::string& file, const std::vector<std::string>& lines) {
  const ScriptFlavour flavour = NativeScriptFlavour();
  WriteFileReplacing(file, ScriptText(flavour, lines), flavour == ScriptFlavour::Shell);
}

}  // namespace

bool NeedsShapes(const Options& options) {
  return (options.medium && options.medium->fitsImage) || options.splitOversize || options.splitFiles;
}

void WarnIncomplete(const std::string& dir, const SurveyReport& report, std::ostream& err) {
  err << ProgramName << ": "
      << TextFor("警告：%2 中有 %1 项无法读取，按 0 KB 计入，所以列出的大小可能偏小：",
                 report.unreadable, {std::to_string(report.unreadable), Quoted(dir)})
      << '\n';
  const size_t named = std::min(report.problems.size(), ProblemsNamed);
  for (size_t i = 0; i < named; ++i) {
    const SurveyReport::Problem& problem = report.problems[i];
    err << "  " << SystemText(ShownPath(problem.path) + ": " + ErrorReason(problem.error)) << '\n';
  }
  const int64_t unnamed = report.unreadable - static_cast<int64_t>(named);
  if (unnamed > 0) err << "  " << Text("……另有 %1 项", {std::to_string(unnamed)}) << '\n';
}

std::unique_ptr<ProgressLine> ProgressLineOn(std::ostream& err) {
  const std::optional<int> columns = ProgressColumns(err);
  return columns ? std::make_unique<ProgressLine>(err, *columns) : nullptr;
}

CommandSurvey SurveyForCommand(const Options& options, bool keepTree, std::ostream& err) {
  CheckFolder(options.dir);
  CommandSurvey result;
  result.warnings = &err;
  // A walk waits on the system, reading a catalogue on the processor: the two overlap.
  if (!options.after.empty())
    result.held = std::async(std::launch::async, ReadHeldSet, options.after);
  SurveyOptions survey;
  survey.followLinks = options.followLinks;
  // The archive's earlier discs are set against the folder's files, which the tree holds.
  survey.keepTree = keepTree || !options.after.empty();
  static_cast<SurveyResult&>(result) = SurveyShowingProgress(options.dir, survey, err);
  if (!result.report.Complete()) WarnIncomplete(options.dir, result.report, err);
  return result;
}

std::optional<ArchiveForCommand> ArchiveOf(const Options& options, CommandSurvey& survey,
                                           bool report) {
  if (options.after.empty()) return std::nullopt;
  ArchiveForCommand archive;
  archive.held = survey.held.valid() ? survey.held.get() : ReadHeldSet(options.after);
  archive.round = SplitHeld(survey.entries, *survey.tree, options.dir, archive.held, report);
  // Catalogues of another folder hold none of this one's paths: everything would be planned
  // again, numbered after discs of something else.
  const ArchiveRound& round = archive.round;
  const bool strangers = round.heldFiles == 0 && round.changed.empty() && round.newFiles > 0 &&
                         std::any_of(archive.held.Latest().begin(), archive.held.Latest().end(),
                                     [](const HeldRow& row) { return !row.isFolder && row.disc > 0; });
  if (strangers && survey.warnings != nullptr) {
    *survey.warnings << ProgramName << ": "
                     << Text("警告：%1 中没有一个文件在之前的目录清单里；它们是这个目录的清单吗？",
                             {Quoted(options.dir)})
                     << '\n';
  }
  return archive;
}

namespace {

// The plan's options, and its entries: with --after only what the archive does not hold yet.
struct PlanInput {
  PlanOptions options;
  const std::vector<Entry>* entries = nullptr;
};

PlanInput PlanInputFor(const Options& options, const SurveyResult& survey,
                       const ArchiveForCommand* archive) {
  // Unlike the window, which reads its size cells as 32-bit numbers, an entry too big for any
  // disc is planned onto none here instead of failing the whole plan.
  PlanOptions planOptions;
  if (options.medium) planOptions.medium = *options.medium;
  planOptions.strategy = options.strategy;
  planOptions.splitOversize = options.splitOversize;
  planOptions.splitFiles = options.splitFiles;
  // The folder as given, like the survey: the system resolves "link/../dir" and a working
  // folder deeper than its path limit alike for the listing and for the script's full path.
  if (archive == nullptr) return {planOptions, &survey.entries};
  planOptions.firstDisc = archive->round.firstDisc;
  return {planOptions, &archive->round.entries};
}

}  // namespace

DiscPlan PlanForCommand(const Options& options, CommandSurvey& survey,
                        const ArchiveForCommand* archive) {
  std::optional<ArchiveForCommand> read;
  if (archive == nullptr && !options.after.empty()) {
    read = ArchiveOf(options, survey);
    archive = &*read;
  }
  const PlanInput input = PlanInputFor(options, survey, archive);
  const FolderTree* tree = survey.tree ? &*survey.tree : nullptr;
  return PlanDiscs(*input.entries, options.dir, input.options, tree);
}

DiscsForCommand PlanDiscsForCommand(const Options& options, CommandSurvey& survey,
                                    bool withIndex, const ArchiveForCommand* archive) {
  if (!withIndex || !survey.tree) return {PlanForCommand(options, survey, archive), std::nullopt};
  std::optional<ArchiveForCommand> read;
  if (archive == nullptr && !options.after.empty()) {
    read = ArchiveOf(options, survey);
    archive = &*read;
  }
  const PlanInput input = PlanInputFor(options, survey, archive);
#ifdef DISCSPLIT_IMAGING
  const DiscPathOf discPath = PathOnDiscOf;
#else
  const DiscPathOf discPath;
#endif
  std::optional<IndexArchive> continues;
  if (archive != nullptr) continues.emplace(IndexArchive{archive->round, archive->held});
  IndexedPlan planned = PlanWithDiscIndex(*input.entries, options.dir, input.options, *survey.tree,
                                          options.followLinks, discPath, continues ? &*continues : nullptr);
  return {std::move(planned.plan), std::move(planned.index)};
}

int RunList(const Options& options, std::ostream& out, std::ostream& err) {
  const CommandSurvey survey = SurveyForCommand(options, false, err);
  OutputBuffer output(out);
  if (options.tsv) {
    WriteTsv(survey.entries, output);
  } else {
    WriteListing(survey.entries, output);
  }
  output.Finish();
  return ExitDone;
}

int RunPlan(const Options& options, std::ostream& out, std::ostream& err) {
  CommandSurvey survey = SurveyForCommand(options, NeedsShapes(options) || options.discIndex, err);
  const std::optional<ArchiveForCommand> archive = ArchiveOf(options, survey);
  const DiscPlan plan =
      PlanDiscsForCommand(options, survey, options.discIndex, archive ? &*archive : nullptr).plan;
  if (options.scriptFile) SaveScript(*options.scriptFile, plan.scriptLines);

  // Each entry with its disc as the archive numbers it.
  std::vector<Entry> entries = plan.entries;
  for (Entry& entry : entries) {
    if (entry.disc != NotPlanned) entry.disc = plan.DiscNumber(entry.disc);
  }
  OutputBuffer output(out);
  if (options.tsv) {
    WriteTsv(entries, output);
  } else if (options.json) {
    WriteJson(plan, output);
  } else {
    WritePlanTable(entries, output);
    WriteDiscSummary(plan, output);
    if (archive) WriteHeldSummary(archive->round, output);
    if (options.scriptFile) {
      output.Line() += Text("脚本已保存到 %1", {ShownPath(*options.scriptFile)});
      output.EndLine();
    }
  }
  output.Finish();
  return ExitDone;
}

}  // namespace discsplit::cli
