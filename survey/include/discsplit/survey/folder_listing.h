#pragma once
// Fills the entry table with the top-level entries of a folder and their on-disc sizes: the
// window's text cells, a view of the survey's entries.

#include <span>
#include <string>

#include "discsplit/survey/entry.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/survey/folder_survey.h"

namespace discsplit {

inline constexpr const char* NoDiscYet = "    ";  // disc cell until a computation has run

// The kind cells in the system's text ("目录" for a folder, "文件" for anything else).
[[nodiscard]] const std::string& FolderKindText();
[[nodiscard]] const std::string& FileKindText();
[[nodiscard]] const std::string& KindText(EntryKind kind);
// A kind as shown to a person, in the chosen language and the system's text; a cell that is
// neither kind is shown as it is.
[[nodiscard]] std::string ShownKind(EntryKind kind);
[[nodiscard]] std::string ShownKind(const std::string& cell);

// The row of `entry`: kind, name, size in KB, its disc (NoDiscYet before a plan gave it one).
void AppendRow(EntryTable& table, const Entry& entry);
// A table of one row an entry, in their order.
[[nodiscard]] EntryTable TableOf(std::span<const Entry> entries);

// Clears `table`, then appends one row for each entry directly inside `dir`, in the order the
// system lists them: kind, name, 2 × blocks as KB, NoDiscYet. What could not be read is added
// to `report`. Walks as `options` say (their progress included) and returns when all is
// measured: `options` must hold no stop token; SurveyFolder is the survey that can be stopped.
void ListFolder(const std::string& dir, EntryTable& table, SurveyReport& report,
                const SurveyOptions& options = {});

}  // namespace discsplit
