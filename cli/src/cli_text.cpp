#include "cli_text.h"

#include <string>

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

std::string FilesText(int64_t files) {
  // In the run's language but not yet the system's text: it goes inside another text.
  return Arg(Tr("discsplit-cli", "%1 个文件", files == 1 ? "one" : "many"), {std::to_string(files)});
}

std::string Header(Column column) { return SystemText(ColumnHeader(column)); }

std::string Quoted(std::string_view path) { return "\"" + ShownPath(path) + "\""; }

}  // namespace discsplit::cli
