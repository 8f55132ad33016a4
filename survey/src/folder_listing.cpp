/*
 * Turns surveyed entries into table rows of text, where the kind cell holds a fixed, untranslated
 * word that ShownKind maps to the current translation.
 */
#include "discsplit/survey/folder_listing.h"

#include <optional>
#include <utility>

#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/folder_survey.h"

namespace discsplit {

// Converted once, on the first call, so the returned reference stays valid and cells written at
// different times compare equal.
const std::string& FolderKindText() {
  static const std::string text = SystemText("目录");
  return text;
}

const std::string& FileKindText() {
  static const std::string text = SystemText("文件");
  return text;
}

const std::string& KindText(EntryKind kind) {
  return kind == EntryKind::Folder ? FolderKindText() : FileKindText();
}

std::string ShownKind(EntryKind kind) {
  return SystemText(Tr("EntryTable", kind == EntryKind::Folder ? "目录" : "文件"));
}

// Matches the stored words, not translated ones, so a cell that already holds a translation, or
// any other text, comes back unchanged.
std::string ShownKind(const std::string& cell) {
  if (cell == FolderKindText()) return ShownKind(EntryKind::Folder);
  if (cell == FileKindText()) return ShownKind(EntryKind::File);
  return cell;
}

void AppendRow(EntryTable& table, const Entry& entry) {
  table.Append(KindText(entry.kind), entry.name, IntToStr(entry.sizeKB),
               entry.disc == NotPlanned ? NoDiscYet : IntToStr(entry.disc));
}

EntryTable TableOf(std::span<const Entry> entries) {
  EntryTable table;
  for (const Entry& entry : entries) AppendRow(table, entry);
  return table;
}

void ListFolder(const std::string& dir, EntryTable& table, SurveyReport& report,
                const SurveyOptions& options) {
  std::optional<SurveyResult> result = SurveyFolder(dir, options);
  // Nothing can stop a survey without a stop token, so there is always a result.
  table = TableOf(result.value().entries);
  // The report adds to what the caller already gathered, while the table's earlier rows are
  // replaced.
  report.Merge(result->report);
}

}  // namespace discsplit
