/*
 * Builds the help texts from the command specs, so a synopsis and its option list come from the
 * same entries. CommandUsage describes one command and CliUsage lists them all, both through
 * Synopsis and CommandHelp. CliUsageOf picks between the two by name.
 */
#include "usage.h"

#include <algorithm>

#include "cli_text.h"
#include "discsplit/cli/cli.h"
#include "discsplit/planning/disc_assignment.h"
#include "discsplit/platform/text_out.h"

namespace discsplit {
namespace cli {
namespace {

// Lines of `text` after the first start under the text's first column.
std::string Indented(std::string_view text, size_t column) {
  std::string result;
  for (const char c : text) {
    result += c;
    if (c == '\n') result.append(column, ' ');
  }
  return result;
}

}  // namespace

std::string CommandHelp(const CommandSpec& command) {
  return Text(command.help, {std::to_string(DiscCapacityKB)});
}

std::string Synopsis(const CommandSpec& command) {
  std::string line = std::string(ProgramName) + " " + std::string(command.name);
  if (!command.operands.empty()) line += " " + OperandsText(command);
  for (const OptionSpec& option : command.options) {
    // A required option stands bare, as in " --out DIR"; the others are bracketed, as in " [--out
    // DIR]".
    const bool required = option.name == command.required;
    line += required ? " " : " [";
    line += option.name;
    if (!option.value.empty()) line += " " + std::string(option.value);
    if (!required) line += "]";
  }
  return line;
}

std::string CommandUsage(const CommandSpec& command) {
  constexpr size_t HelpColumn = 18;
  std::string usage = Text("用法：") + Synopsis(command) + "\n\n";
  usage += CommandHelp(command) + "\n\n";
  for (const OptionSpec& option : command.options) {
    std::string left = "  " + std::string(option.name);
    if (!option.value.empty()) left += " " + std::string(option.value);
    // At least two blanks stay before the help: 15 characters are padded to 18, but 17 to 19,
    // which pushes the first help line past the column.
    left.resize(std::max(HelpColumn, left.size() + 2), ' ');
    usage += left + Indented(Text(option.help), HelpColumn) + "\n";
  }
  // "  -h, --help" is 12 characters long, so the blanks fill it up to HelpColumn.
  usage += std::string("  -h, --help").append(HelpColumn - 12, ' ') + Text("显示本帮助") + "\n";
  return usage;
}

}  // namespace cli

std::string CliUsage() {
  using namespace cli;
  std::string usage;
  std::string lead = Text("用法：");
  for (const CommandSpec& command : Commands()) {
    usage += lead + Synopsis(command) + "\n";
    // The label leads only the first line; later ones get blanks of its width on a terminal. Its
    // size in bytes would be too many: "用法：" is 9 bytes but 6 columns.
    lead.assign(static_cast<size_t>(DisplayWidth(lead)), ' ');
  }
  usage += lead + std::string(ProgramName) + " [COMMAND] --help\n";
  usage += lead + std::string(ProgramName) + " --version\n\n" + Text("命令：") + "\n";
  constexpr size_t HelpColumn = 9;
  for (const CommandSpec& command : Commands()) {
    std::string left = "  " + std::string(command.name);
    left.resize(std::max(HelpColumn, left.size() + 2), ' ');
    usage += left + Indented(CommandHelp(command), HelpColumn) + "\n";
  }
  usage += "\n" + Text("'%1 COMMAND --help' 列出一个命令的选项。", {ProgramName}) + "\n";
  usage += Text(
               "退出状态：0 完成（警告写到标准错误），1 失败，2 用法错误，130/143 被 Ctrl-C 或 "
               "SIGTERM 中断。") +
           "\n";
  return usage;
}

std::string CliUsageOf(std::string_view commandName) {
  const cli::CommandSpec* command = cli::FindCommand(commandName);
  // An unknown command name gets the usage of the whole program.
  return command != nullptr ? cli::CommandUsage(*command) : CliUsage();
}

}  // namespace discsplit
