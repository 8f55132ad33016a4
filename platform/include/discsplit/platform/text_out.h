#pragma once
// How names are written for machines (TSV), for a terminal and in messages: the command line
// and the catalogue escape names alike.

#include <cstdint>
#include <string>
#include <string_view>

namespace discsplit {

// For TSV: "\" → "\\", tab → "\t", newline → "\n", other bytes below 0x20 and 0x7F → "\xHH";
// every other byte as it is, so a name that is not UTF-8 keeps its bytes.
void AppendTsvEscaped(std::string& out, std::string_view name);
// The bytes AppendTsvEscaped wrote `text` from; false for a broken escape.
[[nodiscard]] bool UnescapeTsv(std::string_view text, std::string& out);

// For a terminal: the TSV escapes, and also "\xHH" for every byte that is not part of valid
// UTF-8 and for the C1 control characters, so a name can neither break a row nor send control
// codes, and its width on screen is known.
void AppendShownEscaped(std::string& out, std::string_view name);
[[nodiscard]] std::string ShownName(std::string_view name);

// For a message: `text` as the user would type it, only the control characters made visible
// (tab "\t", newline "\n", the others of AppendShownEscaped "\xHH") and the bytes that are not
// part of valid UTF-8 ("\xHH"); a backslash and everything else stay as they are.
void AppendVisible(std::string& out, std::string_view text);

// Columns `text` takes on a terminal: East Asian wide characters take two, combining marks none.
// `text` is expected to be valid UTF-8 (as AppendShownEscaped writes it); a stray byte counts one.
[[nodiscard]] int64_t DisplayWidth(std::string_view text);

}  // namespace discsplit
