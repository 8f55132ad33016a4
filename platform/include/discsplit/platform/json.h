#pragma once
// JSON as discsplit writes and reads it, for the command line's --json and the catalogue alike.
//
// Keys are lowercase words joined by '_' ("disc_count", "too_big"). A string holds bytes: well-
// formed UTF-8 as it is, '"' and '\' escaped, control characters as \u00XX, and every byte that
// is not part of well-formed UTF-8 as the lone surrogate U+DC00 + byte (\udc80 … \udcff, as
// Python's "surrogateescape" reads it), so a name of any bytes comes back byte for byte.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace discsplit {

// `text` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

// Writes one document into `out`, laid out as its containers ask: a Lines container puts each of
// its members on a line of its own, two blanks further in than the line it opened on; an Inline
// one keeps them on its line, ", " between them. An empty container is "{}" or "[]".
class JsonWriter {
 public:
  enum class Layout { Lines, Inline };

  explicit JsonWriter(std::string& out) : out_(out) {}

  void BeginObject(Layout layout);
  void BeginArray(Layout layout);
  void End();  // of the innermost container

  // A member's key, in an object; its value comes next.
  void Key(std::string_view key);
  void String(std::string_view text);
  void Number(int64_t value);
  void Bool(bool value);

  // A member and its value at once.
  void String(std::string_view key, std::string_view text);
  void Number(std::string_view key, int64_t value);
  void Bool(std::string_view key, bool value);

 private:
  struct Container {
    char close;
    Layout layout;
    size_t indent;  // of the line it opened on
    bool empty;
  };
  void BeforeValue();
  void Begin(char open, char close, Layout layout);

  std::string& out_;
  std::vector<Container> open_;
  size_t lineIndent_ = 0;
  bool afterKey_ = false;
};

// A document read back.
struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  int64_t number = 0;
  std::string text;  // the bytes AppendJsonString wrote
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member `name` of an object; null when there is none or this is no object.
  [[nodiscard]] const JsonValue* Member(std::string_view name) const;
};

// Message, in the run's language (UTF-8): "Byte <n>: <what is wrong>."
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a document of what JsonWriter writes: any JSON but numbers with a fraction or an
// exponent, nested at most `maxDepth` deep. Throws JsonError.
[[nodiscard]] JsonValue ParseJson(std::string_view text, int maxDepth = 8);

}  // namespace discsplit
