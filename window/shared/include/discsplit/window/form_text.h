#pragma once
// The form's own texts, the same in every face: the list's header and widths, the notice after
// an incomplete listing, the survey panel's figures. Fixed texts are UTF-8; names and paths
// stay in the system's encoding.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/survey/folder_survey.h"

namespace discsplit {

// Column widths of the entry table, in column order.
inline constexpr int ListColumnWidths[ColumnCount] = {60, 310, 140, 40};
// The header texts of the entry table as stored, in column order, UTF-8; shown through
// ColumnHeader in the chosen language.
inline constexpr const std::array<std::string_view, ColumnCount>& ListHeaderTexts =
    ColumnHeaderSources;

// A cell of the table as a face shows it, in the system's encoding: the kind in the chosen
// language, every other cell as it is.
[[nodiscard]] std::string ShownCell(const EntryTable& table, int row, int column);

// The notice after a listing that could not read everything: how much, what that means for the
// sizes, and the first paths. In the system's encoding.
[[nodiscard]] std::string SurveyProblemText(const SurveyReport& report);

namespace form {

// UTF-8 texts of the survey panel as written; a face shows them through Shown.
inline constexpr std::string_view SurveyTitle = "正在统计…";
inline constexpr std::string_view CancelText = "取消";
inline constexpr std::string_view CancellingText = "正在取消…";

// A text of the form (UTF-8) in the chosen language; the English is in i18n/discsplit_en.ts under
// the context "FormText".
[[nodiscard]] std::string Shown(std::string_view text);

// "1,234,567".
[[nodiscard]] std::string GroupedCount(int64_t count);
// Bytes as every size of the program is shown: "512 B", "4.38 GiB" (units of 1024, named so).
[[nodiscard]] std::string HumanBytes(int64_t bytes);
// The line about the entry under way, without the entry's name, which the face adds in its own
// strings: "统计完成", "正在读取目录…" or "正在测量：".
[[nodiscard]] std::string SurveyEntryCaption(const SurveyProgress& progress);
// Whether the name of the entry under way follows the caption.
[[nodiscard]] bool SurveyEntryNamed(const SurveyProgress& progress);
[[nodiscard]] std::string SurveyEntriesText(const SurveyProgress& progress);
[[nodiscard]] std::string SurveyFilesText(const SurveyProgress& progress);

}  // namespace form
}  // namespace discsplit
