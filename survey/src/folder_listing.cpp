#include "discsplit/survey/folder_listing.h"

#include <optional>
#include <utility>

#include "discsplit/platform/files.h"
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

void ListFolder(const std::string& dir, EntryTable& table, SurveyReport& report,
                const SurveyOptions& options) {
  std::optional<SurveyResult> result = SurveyFolder(dir, options);
  // Nothing can stop a survey without a stop token, so there is always a result.
  table = std::move(result.value().table);
  report.Merge(result->report);
}

}  // namespace discsplit
