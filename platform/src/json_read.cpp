#include <charconv>
#include <string>

#include "discsplit/platform/json.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/utf8.h"

namespace discsplit {
namespace {

// A text of the reader in the run's language; i18n/discsplit_en.ts holds its English under
// "Json".
std::string Text(std::string_view chinese, std::initializer_list<std::string_view> args = {}) {
  return Arg(Tr("Json", chinese), args);
}

class Parser {
 public:
  Parser(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

  JsonValue Document() {
    JsonValue value = Value(0);
    SkipSpace();
    if (at_ != text_.size()) Error(Text("结尾之后还有内容"));
    return value;
  }

 private:
  [[noreturn]] void Error(const std::string& what) const {
    throw JsonError(Text("第 %1 个字节：%2。", {std::to_string(at_ + 1), what}));
  }

  void SkipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }

  bool Take(char c) {
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Take(c)) Error(Text("应为“%1”", {std::string(1, c)}));
  }

  bool TakeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  JsonValue Value(int depth) {
    if (depth > maxDepth_) Error(Text("嵌套过深"));
    SkipSpace();
    if (at_ == text_.size()) Error(Text("文本过早结束"));
    JsonValue value;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.type = JsonValue::Type::Object;
      if (Take('}')) return value;
      do {
        SkipSpace();
        std::string key = String();
        Expect(':');
        value.members.emplace_back(std::move(key), Value(depth + 1));
      } while (Take(','));
      Expect('}');
    } else if (c == '[') {
      ++at_;
      value.type = JsonValue::Type::Array;
      if (Take(']')) return value;
      do {
        value.items.push_back(Value(depth + 1));
      } while (Take(','));
      Expect(']');
    } else if (c == '"') {
      value.type = JsonValue::Type::String;
      value.text = String();
    } else if (TakeWord("true")) {
      value.type = JsonValue::Type::Bool;
      value.boolean = true;
    } else if (TakeWord("false")) {
      value.type = JsonValue::Type::Bool;
    } else if (TakeWord("null")) {
      value.type = JsonValue::Type::Null;
    } else {
      value.type = JsonValue::Type::Number;
      value.number = Number();
    }
    return value;
  }

  int64_t Number() {
    const size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    int64_t number = 0;
    const char* first = text_.data() + start;
    const char* last = text_.data() + at_;
    const auto [end, error] = std::from_chars(first, last, number);
    if (first == last || error != std::errc() || end != last) {
      at_ = start;
      Error(Text("应为一个值"));
    }
    if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
      Error(Text("应为整数"));
    }
    return number;
  }

  unsigned HexUnit() {
    unsigned unit = 0;
    if (text_.size() - at_ < 4) Error(Text("残缺的 \\u 转义"));
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, unit, 16);
    if (error != std::errc() || end != text_.data() + at_ + 4) Error(Text("残缺的 \\u 转义"));
    at_ += 4;
    return unit;
  }

  std::string String() {
    if (at_ >= text_.size() || text_[at_] != '"') Error(Text("应为字符串"));
    ++at_;
    std::string out;
    for (;;) {
      // A catalogue is mostly plain names: take each run up to a quote, escape or control
      // character in one append.
      const size_t run = at_;
      while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\\' &&
             static_cast<unsigned char>(text_[at_]) >= 0x20) {
        ++at_;
      }
      out.append(text_, run, at_ - run);
      if (at_ >= text_.size()) Error(Text("字符串没有结束"));
      const char c = text_[at_++];
      if (c == '"') return out;
      if (c != '\\') Error(Text("字符串中有控制字符"));
      if (at_ >= text_.size()) Error(Text("字符串没有结束"));
      const char escaped = text_[at_++];
      switch (escaped) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          const unsigned unit = HexUnit();
          if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - 0xDC00);  // a byte that was not UTF-8
          } else if (unit >= 0xD800 && unit <= 0xDBFF && TakeWord("\\u")) {
            const unsigned low = HexUnit();
            if (low < 0xDC00 || low > 0xDFFF) Error(Text("残缺的代理对"));
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            Error(Text("孤立的代理项"));
          } else {
            AppendUtf8(out, unit);
          }
          break;
        }
        default:
          Error(Text("残缺的转义"));
      }
    }
  }

  std::string_view text_;
  int maxDepth_;
  size_t at_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Member(std::string_view name) const {
  if (type != Type::Object) return nullptr;
  for (const auto& [key, value] : members) {
    if (key == name) return &value;
  }
  return nullptr;
}

JsonValue ParseJson(std::string_view text, int maxDepth) {
  return Parser(text, maxDepth).Document();
}

}  // namespace discsplit
