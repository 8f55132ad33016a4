#pragma once
// The command line's commands and options as tables, and the parsing of a command's words. The
// usage, the manual page and the bash completion are all made from these tables.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "burn_command.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/planning/medium.h"
#include "discsplit/planning/packing.h"

namespace discsplit::cli {

// Every command's settings; each command reads the ones its options set.
struct Options {
  std::string dir;                    // the first operand
  std::vector<std::string> operands;  // all of them, in order
  std::optional<std::string> scriptFile;
  bool tsv = false;
  bool json = false;
  bool followLinks = false;
  std::optional<Medium> medium;
  PackStrategy strategy = PackStrategy::LargestFirst;
  bool strategyGiven = false;
  bool splitOversize = false;
  bool splitFiles = false;
  std::optional<std::string> out;  // a file or a folder to write to
  std::optional<CatalogFormat> format;
  bool checksums = false;
  std::optional<int32_t> disc;
  bool pathLists = false;
  bool noDiscIndex = false;  // images and burns: no catalogue or SHA256SUMS on the discs
  bool discIndex = false;    // plan and catalog: the discs as images and burns make them
  // Catalogues of the discs an archive has already (files, or folders of them): --after.
  std::vector<std::string> after;
  BurnRequest burn;
};

// What is wrong with the command line, if anything.
using Problem = std::optional<std::string>;

// A whole number written in plain digits, no sign, that fits 32 bits.
[[nodiscard]] std::optional<int32_t> PlainNumber(std::string_view text);

// What a shell may offer for an option's value or an operand.
enum class Completion { None, File, Folder, FileOrFolder, Media, Strategies, Formats };

// One option of a command: a flag when `value` is empty, otherwise it takes the next word or
// "=VALUE". `store` keeps what was given and answers what is wrong with it.
struct OptionSpec {
  std::string_view name;
  std::string_view value;
  std::string_view help;  // Chinese; English in the catalogue
  Problem (*store)(Options& options, const std::string& value);
  Completion completion = Completion::None;
};

// One operand of a command, "DIR" or "CATALOG", and what completes it.
struct OperandSpec {
  std::string_view name;
  Completion completion = Completion::None;
};

struct CommandSpec {
  std::string_view name;
  std::span<const OperandSpec> operands;
  std::string_view required;  // an option the command cannot do without, if any
  std::string_view help;      // Chinese, %1 the classic disc's capacity in KB
  std::span<const OptionSpec> options;
  // Answers the exit status.
  int (*run)(const Options& options, std::ostream& out, std::ostream& err);
};

// Every command, in the order the usage lists them.
[[nodiscard]] std::span<const CommandSpec> Commands();
[[nodiscard]] const CommandSpec* FindCommand(std::string_view name);

// The packing strategies by the names --pack takes.
struct StrategyName {
  std::string_view name;
  PackStrategy strategy;
};
[[nodiscard]] std::span<const StrategyName> StrategyNames();

// The names the catalogue's formats take (--format).
[[nodiscard]] std::span<const std::string_view> FormatNames();

// "DIR", "CATALOG PATTERN".
[[nodiscard]] std::string OperandsText(const CommandSpec& command);

// What is wrong with the words after the command's name, or nothing when `options` now holds
// what to run.
[[nodiscard]] Problem ParseOptions(const CommandSpec& command, std::span<const std::string> args,
                                   Options& options);

// Whether the words before "--" ask for help.
[[nodiscard]] bool AsksForHelp(std::span<const std::string> args);

}  // namespace discsplit::cli
