#include <string>

#include "discsplit/platform/json.h"
#include "discsplit/platform/utf8.h"

namespace discsplit {

void AppendJsonString(std::string& out, std::string_view text) {
  constexpr std::string_view Hex = "0123456789abcdef";
  out += '"';
  size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    char32_t codePoint = 0;
    const size_t length = DecodeUtf8(text, at, codePoint);
    if (length == 0 || byte < 0x20) {
      const unsigned unit = length == 0 ? 0xDC00u + byte : byte;
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(unit >> shift) & 0xFu];
      ++at;
      continue;
    }
    if (byte == '"' || byte == '\\') out += '\\';
    out.append(text.substr(at, length));
    at += length;
  }
  out += '"';
}

void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (open_.empty()) return;
  Container& container = open_.back();
  if (!container.empty) out_ += ',';
  if (container.layout == Layout::Lines) {
    lineIndent_ = container.indent + 2;
    out_ += '\n';
    out_.append(lineIndent_, ' ');
  } else if (!container.empty) {
    out_ += ' ';
  }
  container.empty = false;
}

void JsonWriter::Begin(char open, char close, Layout layout) {
  BeforeValue();
  out_ += open;
  open_.push_back({close, layout, lineIndent_, true});
}

void JsonWriter::BeginObject(Layout layout) { Begin('{', '}', layout); }
void JsonWriter::BeginArray(Layout layout) { Begin('[', ']', layout); }

void JsonWriter::End() {
  const Container container = open_.back();
  open_.pop_back();
  if (container.layout == Layout::Lines && !container.empty) {
    lineIndent_ = container.indent;
    out_ += '\n';
    out_.append(lineIndent_, ' ');
  }
  out_ += container.close;
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  AppendJsonString(out_, key);
  out_ += ": ";
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  AppendJsonString(out_, text);
}

void JsonWriter::Number(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void JsonWriter::String(std::string_view key, std::string_view text) {
  Key(key);
  String(text);
}

void JsonWriter::Number(std::string_view key, int64_t value) {
  Key(key);
  Number(value);
}

void JsonWriter::Bool(std::string_view key, bool value) {
  Key(key);
  Bool(value);
}

}  // namespace discsplit
