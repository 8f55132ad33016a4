#pragma once
// UTF-8, read and written in one place. Names are bytes that are mostly, not always, UTF-8: a
// reader takes what is well formed and leaves every other byte to its caller.

#include <cstddef>
#include <string>
#include <string_view>

namespace discsplit {

// Length of the well-formed UTF-8 sequence at `text[at]` (overlong forms, surrogates and code
// points past U+10FFFF are not), with its code point; 0 when there is none.
[[nodiscard]] size_t DecodeUtf8(std::string_view text, size_t at, char32_t& codePoint);

// Appends `codePoint` (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace discsplit
