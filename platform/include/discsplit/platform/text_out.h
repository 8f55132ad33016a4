#pragma once
// How names and sizes are written for machines (TSV) and for people: the command line and the
// catalogue escape names alike.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace discsplit {

// Length of the well-formed UTF-8 sequence at `text[at]` (overlong forms, surrogates and code
// points past U+10FFFF are not), with its code point; 0 when there is none.
[[nodiscard]] size_t DecodeUtf8(std::string_view text, size_t at, char32_t& codePoint);

// For TSV: "\" → "\\", tab → "\t", newline → "\n", other bytes below 0x20 and 0x7F → "\xHH";
// every other byte as it is, so a name that is not UTF-8 keeps its bytes.
void AppendTsvEscaped(std::string& out, std::string_view name);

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

// A size in KB (KiB) in binary units with at most two decimals: "0 B", "512 KiB", "4.38 GiB".
[[nodiscard]] std::string HumanSize(int64_t kb);

}  // namespace discsplit
