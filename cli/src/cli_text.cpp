#include "cli_text.h"

#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit::cli {

std::string Text(std::string_view chinese, std::initializer_list<std::string_view> args) {
  return SystemText(Arg(Tr("discsplit-cli", chinese), args));
}

std::string TextFor(std::string_view chinese, int64_t count,
                    std::initializer_list<std::string_view> args) {
  return SystemText(Arg(Tr("discsplit-cli", chinese, count == 1 ? "one" : "many"), args));
}

std::string Header(Column column) { return SystemText(ColumnHeader(column)); }

std::string Quoted(std::string_view path) { return "\"" + ShownPath(path) + "\""; }

}  // namespace discsplit::cli
