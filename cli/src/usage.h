#pragma once
// The usage the program prints, made from the command table.

#include <string>

#include "options.h"

namespace discsplit::cli {

// "discsplit-cli plan DIR [--medium NAME] …".
[[nodiscard]] std::string Synopsis(const CommandSpec& command);
// The command's help in the run's language, its capacity filled in.
[[nodiscard]] std::string CommandHelp(const CommandSpec& command);
// Everything `COMMAND --help` prints.
[[nodiscard]] std::string CommandUsage(const CommandSpec& command);

}  // namespace discsplit::cli
