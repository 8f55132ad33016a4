#pragma once
// The command line's texts: in the chosen language, in the system's encoding. The sources are the
// Chinese texts; i18n/discsplit_en.ts holds their English under the context "discsplit-cli".

#include <initializer_list>
#include <string>
#include <string_view>

#include "discsplit/survey/entry_table.h"

namespace discsplit::cli {

inline constexpr std::string_view ProgramName = "discsplit-cli";

[[nodiscard]] std::string Text(std::string_view chinese,
                               std::initializer_list<std::string_view> args = {});
// The same, for a Chinese text that stands for two English ones, a singular and a plural.
[[nodiscard]] std::string TextFor(std::string_view chinese, int64_t count,
                                  std::initializer_list<std::string_view> args);
// "1 file", "2 files", for a text given to Text or TextFor.
[[nodiscard]] std::string FilesText(int64_t files);
// A column's header as the window shows it.
[[nodiscard]] std::string Header(Column column);
// A path in a message: as the user would type it, in quotes.
[[nodiscard]] std::string Quoted(std::string_view path);

}  // namespace discsplit::cli
