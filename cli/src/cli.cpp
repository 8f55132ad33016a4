#include "discsplit/cli/cli.h"

#include <ostream>

#include "cli_text.h"
#include "discsplit/platform/files.h"
#include "discsplit/version.h"
#include "options.h"
#include "usage.h"

namespace discsplit {

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  using namespace cli;
  const auto answer = [&](const std::string& text) {
    out << text;
    out.flush();
    return out ? ExitDone : ExitFailed;
  };
  const auto badUsage = [&](const std::string& problem) {
    err << ProgramName << ": " << problem << Text("；用法见 '%1 --help'", {ProgramName}) << '\n';
    return ExitBadUsage;
  };
  if (args.empty()) return badUsage(Text("没有给出命令"));
  if (args[0] == "--help" || args[0] == "-h") return answer(CliUsage());
  if (args[0] == "--version") {
    if (args.size() > 1) return badUsage(Text("%1 之后不能再有别的参数", {"--version"}));
    return answer(VersionText(ProgramName));
  }
  const CommandSpec* command = FindCommand(args[0]);
  if (command == nullptr) return badUsage(Text("未知命令 '%1'", {ShownPath(args[0])}));
  const std::span<const std::string> rest = args.subspan(1);
  if (AsksForHelp(rest)) return answer(CommandUsage(*command));
  Options options;
  if (const Problem problem = ParseOptions(*command, rest, options)) return badUsage(*problem);
  return command->run(options, out, err);
}

}  // namespace discsplit
