#pragma once
// The manual page and the bash completion of discsplit-cli, made from its own tables of commands
// and options at build time, so that they never fall behind the program.

#include <string>

namespace discsplit {

// discsplit-cli(1) in English (roff, man(7)): every command and option the program's --help
// shows, with its help.
[[nodiscard]] std::string ManPage();

// A bash completion script for discsplit-cli: its commands and each command's options, the
// media for --medium, the strategies for --pack, the formats for --format, folders where a
// folder is asked for and files where a file is.
[[nodiscard]] std::string BashCompletion();

}  // namespace discsplit
