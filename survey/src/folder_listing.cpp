#include "discsplit/survey/folder_listing.h"

#include <optional>
#include <utility>

#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/folder_survey.h"

namespace discsplit {

const std::string& FolderKindText() {
  static const std::string text = SystemText("目录");
  return text;
}

const std::string& FileKindText() {
  static const std::string text = SystemText("文件");
  return text;
}

std::string ShownKind(const std::string& cell) {
  if (cell == FolderKindText()) return SystemText(Tr("EntryTable", "目录"));
  if (cell == FileKindText()) return SystemText(Tr("EntryTable", "文件"));
  return cell;
}

void ListFolder(const std::string& dir, EntryTable& table, SurveyReport& report,
                const SurveyOptions& options) {
  std::optional<SurveyResult> result = SurveyFolder(dir, options);
  // Nothing can stop a survey without a stop token, so there is always a result.
  table = std::move(result.value().table);
  report.Merge(result->report);
}

}  // namespace discsplit
