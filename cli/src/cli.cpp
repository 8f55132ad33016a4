#include "discsplit/cli/cli.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "discsplit/cli/progress_line.h"
#include "discsplit/cli/text_out.h"
#include "discsplit/planning/disc_assignment.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/survey/folder_listing.h"
#include "discsplit/version.h"

namespace discsplit {
namespace {

constexpr std::string_view ProgramName = "discsplit-cli";
constexpr size_t ProblemsNamed = 5;  // unreadable paths named in the warning; the rest are counted

// Every command's settings; each command reads the ones its options set.
struct Options {
  std::string dir;
  std::optional<std::string> scriptFile;
  bool tsv = false;
};

using Problem = std::optional<std::string>;  // what is wrong with the command line, if anything

// One option of a command: a flag when `value` is empty, otherwise it takes the next word or
// "=VALUE". `store` keeps what was given and answers what is wrong with it.
struct OptionSpec {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  Problem (*store)(Options& options, const std::string& value);
};

struct CommandSpec {
  std::string_view name;
  std::string_view help;
  std::span<const OptionSpec> options;
  void (*run)(const Options& options, std::ostream& out, std::ostream& err);
};

void RunList(const Options& options, std::ostream& out, std::ostream& err);
void RunPlan(const Options& options, std::ostream& out, std::ostream& err);

Problem StoreTsv(Options& options, const std::string&) {
  options.tsv = true;
  return std::nullopt;
}

Problem StoreScript(Options& options, const std::string& file) {
  if (options.scriptFile) return "--script given twice";
  if (file.empty()) return "--script needs a file name";
  options.scriptFile = file;
  return std::nullopt;
}

constexpr OptionSpec TsvOption{
    "--tsv", "",
    "one row a line: kind, name, KB, disc, tab-separated; in names \\ is\n"
    "written \\\\, tab \\t, newline \\n, other control bytes \\xHH",
    StoreTsv};
constexpr OptionSpec ScriptOption{
    "--script", "FILE",
    "also save the script that makes a folder a disc (0001, 0002, ...)\n"
    "and moves each entry into it; DIR itself is never changed",
    StoreScript};

// A new option is a row here and a field in Options; a new command is a row in Commands.
constexpr std::array ListOptions{TsvOption};
constexpr std::array PlanOptions{ScriptOption, TsvOption};

// %1 in a command's help is the disc's capacity.
constexpr std::array Commands{
    CommandSpec{"list",
                "the entries directly inside DIR, each with the room it takes on a disc\n"
                "(every file in whole 2048-byte blocks, in KB)",
                ListOptions, RunList},
    CommandSpec{"plan",
                "the entries directly inside DIR, each assigned whole to a disc of %1 KB,\n"
                "largest first, then one line a disc: entries, KB used, KB left",
                PlanOptions, RunPlan},
};

const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& command : Commands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

const OptionSpec* FindOption(const CommandSpec& command, std::string_view name) {
  for (const OptionSpec& option : command.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// What is wrong with the words after the command's name, or nothing when `options` now holds
// what to run.
Problem ParseOptions(const CommandSpec& command, std::span<const std::string> args,
                     Options& options) {
  std::vector<std::string> folders;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg == "-" || arg.front() != '-') {
      folders.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const OptionSpec* option = FindOption(command, name);
    if (option == nullptr) return "unknown option '" + ShownName(name) + "'";
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string::npos) return std::string(name) + " takes no value";
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    if (Problem problem = option->store(options, value)) return problem;
  }
  if (folders.empty()) return "no folder given";
  if (folders.size() > 1) return "one folder at a time, not " + std::to_string(folders.size());
  options.dir = std::move(folders.front());
  return std::nullopt;
}

// The words before "--" ask for help.
bool AsksForHelp(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

std::string WithCapacity(std::string_view text) {
  std::string result(text);
  if (const size_t at = result.find("%1"); at != std::string::npos) {
    result.replace(at, 2, std::to_string(DiscCapacityKB));
  }
  return result;
}

// Lines of `text` after the first start under the text's first column.
std::string Indented(std::string_view text, size_t column) {
  std::string result;
  for (const char c : text) {
    result += c;
    if (c == '\n') result.append(column, ' ');
  }
  return result;
}

std::string Synopsis(const CommandSpec& command) {
  std::string line = std::string(ProgramName) + " " + std::string(command.name) + " DIR";
  for (const OptionSpec& option : command.options) {
    line += " [" + std::string(option.name);
    if (!option.value.empty()) line += " " + std::string(option.value);
    line += "]";
  }
  return line;
}

std::string CommandUsage(const CommandSpec& command) {
  constexpr size_t HelpColumn = 18;
  std::string usage = "usage: " + Synopsis(command) + "\n\n";
  usage += WithCapacity(command.help) + "\n\n";
  for (const OptionSpec& option : command.options) {
    std::string left = "  " + std::string(option.name);
    if (!option.value.empty()) left += " " + std::string(option.value);
    left.resize(std::max(HelpColumn, left.size() + 2), ' ');
    usage += left + Indented(option.help, HelpColumn) + "\n";
  }
  usage += std::string("  -h, --help").append(HelpColumn - 12, ' ') + "this help\n";
  return usage;
}

std::string Quoted(std::string_view path) { return "\"" + ShownName(path) + "\""; }

// A folder that is missing, not a folder or cannot be opened is a failure, not an empty listing:
// a plan of nothing would be reported as success.
void CheckFolder(const std::string& dir) {
  if (!DirectoryExists(dir)) {
    if (FileExists(dir)) throw std::runtime_error(Quoted(dir) + " is not a folder");
    throw std::runtime_error("Folder " + Quoted(dir) + " does not exist");
  }
  const FolderSearch search(dir);
  if (!search.IsOpen()) {
    throw std::runtime_error("Cannot read folder " + Quoted(dir) + ": " +
                             SystemErrorMessage(search.Error()));
  }
}

void WarnIncomplete(const std::string& dir, const SurveyReport& report, std::ostream& err) {
  err << ProgramName << ": warning: " << report.unreadable << (report.unreadable == 1 ? " part" : " parts") << " of "
      << Quoted(dir)
      << " could not be read and counted as 0 KB; the sizes shown may be too small:\n";
  const size_t named = std::min(report.problems.size(), ProblemsNamed);
  for (size_t i = 0; i < named; ++i) {
    const SurveyReport::Problem& problem = report.problems[i];
    err << "  " << ShownName(problem.path) << ": " << SystemErrorMessage(problem.error) << '\n';
  }
  const int64_t unnamed = report.unreadable - static_cast<int64_t>(named);
  if (unnamed > 0) err << "  ... and " << unnamed << " more\n";
}

EntryTable SurveyFolder(const std::string& dir, std::ostream& err) {
  CheckFolder(dir);
  EntryTable table;
  SurveyReport report;
  ListFolderShowingProgress(dir, table, report, err);
  if (!report.Complete()) WarnIncomplete(dir, report, err);
  return table;
}

// Collects output in large pieces: a listing of a million rows should not cost a million writes.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::ostream& out) : out_(out) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  std::string& Line() { return text_; }
  void EndLine() {
    text_ += '\n';
    if (text_.size() >= FlushAt) Flush();
  }
  // Throws when the output could not be written, so a cut-off listing is not reported as done.
  void Finish() {
    Flush();
    out_.flush();
    if (!out_) throw std::runtime_error("Cannot write the output");
  }

 private:
  static constexpr size_t FlushAt = 1 << 16;
  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }
  std::ostream& out_;
  std::string text_;
};

void WriteTsv(const EntryTable& table, OutputBuffer& output) {
  for (int row = 0; row < table.Count(); ++row) {
    const EntryRow& entry = table.Row(row);
    std::string& line = output.Line();
    line += entry.Cell(KindColumn);
    line += '\t';
    AppendTsvEscaped(line, entry.Cell(NameColumn));
    line += '\t';
    line += entry.Cell(SizeColumn);
    line += '\t';
    line += entry.Cell(DiscColumn);
    output.EndLine();
  }
}

enum class Align { Left, Right };

struct TextColumn {
  std::string_view header;
  Align align;
};

// Writes rows of cells in columns two blanks apart, aligned by their width on a terminal.
// `cellsOf(row, cells)` fills the cells of a row; it is called twice a row (widths, then text),
// so no copy of a large table is kept.
template <size_t N, typename CellsOf>
void WriteAligned(const std::array<TextColumn, N>& columns, int rowCount, CellsOf cellsOf,
                  OutputBuffer& output) {
  std::array<int64_t, N> widths{};
  for (size_t c = 0; c < N; ++c) widths[c] = DisplayWidth(columns[c].header);
  std::array<std::string, N> cells;
  for (int row = 0; row < rowCount; ++row) {
    cellsOf(row, cells);
    for (size_t c = 0; c < N; ++c) widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
  }
  const auto writeLine = [&](const auto& texts) {
    std::string& line = output.Line();
    size_t pendingBlanks = 0;  // a left-aligned last column gets no trailing blanks
    for (size_t c = 0; c < N; ++c) {
      const std::string_view text = texts[c];
      const auto padding = static_cast<size_t>(widths[c] - DisplayWidth(text));
      if (c > 0) pendingBlanks += 2;
      if (columns[c].align == Align::Right) pendingBlanks += padding;
      line.append(pendingBlanks, ' ');
      line += text;
      pendingBlanks = columns[c].align == Align::Left ? padding : 0;
    }
    output.EndLine();
  };
  std::array<std::string_view, N> headers;
  for (size_t c = 0; c < N; ++c) headers[c] = columns[c].header;
  writeLine(headers);
  for (int row = 0; row < rowCount; ++row) {
    cellsOf(row, cells);
    writeLine(cells);
  }
}

void FillEntryCells(const EntryRow& entry, std::string* cells) {
  cells[0] = ShownName(entry.Cell(KindColumn));
  cells[1].clear();
  AppendShownEscaped(cells[1], entry.Cell(NameColumn));
  cells[2] = entry.Cell(SizeColumn);
  cells[3] = HumanSize(StrToInt64(entry.Cell(SizeColumn)));
}

void WriteListing(const EntryTable& table, OutputBuffer& output) {
  constexpr std::array<TextColumn, 4> Columns{
      {{"Kind", Align::Left}, {"Name", Align::Left}, {"KB", Align::Right}, {"Size", Align::Right}}};
  WriteAligned(
      Columns, table.Count(),
      [&](int row, std::array<std::string, 4>& cells) {
        FillEntryCells(table.Row(row), cells.data());
      },
      output);
}

void WritePlanTable(const EntryTable& table, OutputBuffer& output) {
  constexpr std::array<TextColumn, 5> Columns{{{"Kind", Align::Left},
                                               {"Name", Align::Left},
                                               {"KB", Align::Right},
                                               {"Size", Align::Right},
                                               {"Disc", Align::Right}}};
  WriteAligned(
      Columns, table.Count(),
      [&](int row, std::array<std::string, 5>& cells) {
        const EntryRow& entry = table.Row(row);
        FillEntryCells(entry, cells.data());
        cells[4] = entry.Cell(DiscColumn);
      },
      output);
}

struct DiscLoad {
  int64_t entries = 0;
  int64_t usedKB = 0;
};

// Index 0 holds the entries that fit on no disc.
std::vector<DiscLoad> LoadsByDisc(const EntryTable& table, int32_t discCount) {
  std::vector<DiscLoad> loads(static_cast<size_t>(discCount) + 1);
  for (int row = 0; row < table.Count(); ++row) {
    const int32_t disc = StrToInt(table.Cell(row, DiscColumn));
    if (disc < 0 || disc > discCount) {
      throw std::logic_error("Disc " + std::to_string(disc) + " is outside 0 to " +
                             std::to_string(discCount));
    }
    DiscLoad& load = loads[static_cast<size_t>(disc)];
    ++load.entries;
    load.usedKB += StrToInt64(table.Cell(row, SizeColumn));
  }
  return loads;
}

void WriteDiscSummary(const EntryTable& table, int32_t discCount, OutputBuffer& output) {
  const std::vector<DiscLoad> loads = LoadsByDisc(table, discCount);
  output.EndLine();
  constexpr std::array<TextColumn, 4> Columns{{{"Disc", Align::Right},
                                               {"Entries", Align::Right},
                                               {"KB used", Align::Right},
                                               {"KB left", Align::Right}}};
  WriteAligned(
      Columns, discCount,
      [&](int row, std::array<std::string, 4>& cells) {
        const DiscLoad& load = loads[static_cast<size_t>(row) + 1];
        cells[0] = std::to_string(row + 1);
        cells[1] = std::to_string(load.entries);
        cells[2] = std::to_string(load.usedKB);
        cells[3] = std::to_string(DiscCapacityKB - load.usedKB);
      },
      output);
  const DiscLoad& unplaced = loads[0];
  if (unplaced.entries > 0) {
    output.Line() += "Fits on no disc (stays where it is): " + std::to_string(unplaced.entries) +
                     (unplaced.entries == 1 ? " entry, " : " entries, ") +
                     std::to_string(unplaced.usedKB) + " KB";
    output.EndLine();
  }
}

void SaveScript(const std::string& file, const std::string& dir, int32_t discCount,
                const EntryTable& table) {
  const ScriptFlavour flavour = NativeScriptFlavour();
  const std::vector<std::string> lines = BuildScriptLines(flavour, dir, discCount, table);
  const std::string_view lineEnd = ScriptLineEnd(flavour);
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += lineEnd;
  }
  WriteFileReplacing(file, bytes, flavour == ScriptFlavour::Shell);
}

void RunList(const Options& options, std::ostream& out, std::ostream& err) {
  const EntryTable table = SurveyFolder(options.dir, err);
  OutputBuffer output(out);
  if (options.tsv) {
    WriteTsv(table, output);
  } else {
    WriteListing(table, output);
  }
  output.Finish();
}

void RunPlan(const Options& options, std::ostream& out, std::ostream& err) {
  // One path for the listing, the check and the script: "link/../dir" names one folder to the
  // system and another once ".." is taken by name, and the script must move what was measured.
  CheckFolder(options.dir);
  const std::string dir = ExpandFileName(options.dir);
  EntryTable table = SurveyFolder(dir, err);
  table.CustomSort(CompareColumnValues, SizeColumn);
  std::vector<TPackItem> packItems;
  const int32_t discCount = AssignTable(table, packItems);
  CheckDiscFolders(table, discCount, dir);
  if (options.scriptFile) SaveScript(*options.scriptFile, dir, discCount, table);

  OutputBuffer output(out);
  if (options.tsv) {
    WriteTsv(table, output);
  } else {
    WritePlanTable(table, output);
    WriteDiscSummary(table, discCount, output);
    if (options.scriptFile) {
      output.Line() += "Script saved to " + ShownName(*options.scriptFile);
      output.EndLine();
    }
  }
  output.Finish();
}

}  // namespace

std::string CliUsage() {
  std::string usage;
  std::string_view lead = "usage: ";
  for (const CommandSpec& command : Commands) {
    usage += std::string(lead) + Synopsis(command) + "\n";
    lead = "       ";
  }
  usage += std::string(lead) + std::string(ProgramName) + " [COMMAND] --help\n";
  usage += std::string(lead) + std::string(ProgramName) + " --version\n\ncommands:\n";
  constexpr size_t HelpColumn = 9;
  for (const CommandSpec& command : Commands) {
    std::string left = "  " + std::string(command.name);
    left.resize(std::max(HelpColumn, left.size() + 2), ' ');
    usage += left + Indented(WithCapacity(command.help), HelpColumn) + "\n";
  }
  usage += "\n'" + std::string(ProgramName) +
           " COMMAND --help' shows the options of a command.\n"
           "Exit status: 0 done (warnings on stderr), 1 failed, 2 bad usage.\n";
  return usage;
}

std::string CliUsageOf(std::string_view commandName) {
  const CommandSpec* command = FindCommand(commandName);
  return command != nullptr ? CommandUsage(*command) : CliUsage();
}

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto answer = [&](const std::string& text) {
    out << text;
    out.flush();
    return out ? ExitDone : ExitFailed;
  };
  const auto badUsage = [&](const std::string& problem) {
    err << ProgramName << ": " << problem << "; try '" << ProgramName << " --help'\n";
    return ExitBadUsage;
  };
  if (args.empty()) return badUsage("no command given");
  if (args[0] == "--help" || args[0] == "-h") return answer(CliUsage());
  if (args[0] == "--version") {
    if (args.size() > 1) return badUsage("--version takes nothing after it");
    return answer(std::string(ProgramName) + " " + Version + "\n");
  }
  const CommandSpec* command = FindCommand(args[0]);
  if (command == nullptr) return badUsage("unknown command '" + ShownName(args[0]) + "'");
  const std::span<const std::string> rest = args.subspan(1);
  if (AsksForHelp(rest)) return answer(CommandUsage(*command));
  Options options;
  if (const Problem problem = ParseOptions(*command, rest, options)) return badUsage(*problem);
  command->run(options, out, err);
  return ExitDone;
}

}  // namespace discsplit
