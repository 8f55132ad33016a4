#pragma once
// The headless front end: lists a folder and plans its discs without a window.

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

namespace discsplit {

// Exit codes of the command line.
inline constexpr int ExitDone = 0;    // warnings, if any, went to `err`
inline constexpr int ExitFailed = 1;  // what main shows for an escaped failure
inline constexpr int ExitBadUsage = 2;
// A long command that SIGINT (Ctrl-C) or SIGTERM stopped, after it cleaned up: 130, 143, as a
// shell reports a process the signal ended.
[[nodiscard]] inline constexpr int ExitSignalled(int signal) { return 128 + signal; }

// Runs the command in `args` (without the program's name). A usage problem is one line on `err`
// and answers ExitBadUsage;
// a failure of the work itself (a folder that is not there, a conversion, a plan that would move
// entries into an existing disc folder, a script that cannot be written) throws, with the
// message the user is to see.
[[nodiscard]] int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// The usage of every command, and that of one command (every command's when there is no such).
[[nodiscard]] std::string CliUsage();
[[nodiscard]] std::string CliUsageOf(std::string_view command);

}  // namespace discsplit
