#include "discsplit/window/form_text.h"

#include <algorithm>

#include "discsplit/platform/convert.h"
#include "discsplit/platform/figures.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/folder_listing.h"

namespace discsplit {

namespace {

// Paths named in the notice about unreadable entries; the rest are only counted.
constexpr size_t ProblemPathsShown = 2;

}  // namespace

std::string ShownCell(const EntryTable& table, int row, int column) {
  const std::string& cell = table.Cell(row, column);
  return column == KindColumn ? ShownKind(cell) : cell;
}

std::string SurveyProblemText(const SurveyReport& report) {
  std::string text = SystemText(
      Arg(Tr("FormText", "有 %1 项无法读取，按 0 KB 计入大小，所以列出的大小可能偏小：",
             report.unreadable == 1 ? "one" : "many"),
          {IntToStr(report.unreadable)}));
  const size_t shown = std::min(report.problems.size(), ProblemPathsShown);
  for (size_t i = 0; i < shown; ++i) {
    const SurveyReport::Problem& problem = report.problems[i];
    std::string line = ShownPath(problem.path);
    if (problem.error != 0) line += Arg(form::Shown("（%1）"), {ErrorReason(problem.error)});
    text += "\n" + SystemText(line);
  }
  if (report.unreadable > static_cast<int64_t>(shown)) text += "\n" + SystemText(form::Shown("……"));
  return text;
}

namespace form {

std::string Shown(std::string_view text) { return Tr("FormText", text); }

std::string GroupedCount(int64_t count) { return GroupDigits(count, ","); }

std::string HumanBytes(int64_t bytes) {
  return FormatSize(std::max<int64_t>(bytes, 0), SizeUnits::Binary);
}

std::string SurveyEntryCaption(const SurveyProgress& progress) {
  if (progress.finished) return Shown("统计完成");
  if (progress.entry.empty()) return Shown("正在读取目录…");
  return Shown("正在测量：");
}

bool SurveyEntryNamed(const SurveyProgress& progress) {
  return !progress.finished && !progress.entry.empty();
}

std::string SurveyEntriesText(const SurveyProgress& progress) {
  return Arg(Shown("已完成 %1 / %2 项"),
             {GroupedCount(progress.entriesDone), GroupedCount(progress.entriesTotal)});
}

std::string SurveyFilesText(const SurveyProgress& progress) {
  return Arg(Shown("已发现 %1 个文件，共 %2"),
             {GroupedCount(progress.files), HumanBytes(progress.bytes)});
}

}  // namespace form
}  // namespace discsplit
