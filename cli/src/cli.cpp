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
#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/medium.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/planning/packing.h"
#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/survey/folder_listing.h"

namespace discsplit {
namespace {

constexpr std::string_view ProgramName = "discsplit-cli";
constexpr size_t ProblemsNamed = 5;  // unreadable paths named in the warning; the rest are counted

enum class Command { List, Plan };

struct Options {
  Command command = Command::List;
  std::string dir;
  std::optional<std::string> scriptFile;
  bool tsv = false;
  bool json = false;
  std::optional<Medium> medium;
  PackStrategy strategy = PackStrategy::LargestFirst;
  bool splitOversize = false;
  bool followLinks = false;
};

// The value of `--name VALUE` or `--name=VALUE` at args[i] (moving i past VALUE), or nothing
// when args[i] is another option. `problem` is set when the value is missing.
std::optional<std::string> OptionValue(std::span<const std::string> args, size_t& i,
                                       std::string_view name, std::optional<std::string>& problem) {
  const std::string& arg = args[i];
  std::string value;
  if (arg == name) {
    if (i + 1 == args.size()) {
      problem = std::string(name) + " needs a value";
      return std::nullopt;
    }
    value = args[++i];
  } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
  } else {
    return std::nullopt;
  }
  if (value.empty()) problem = std::string(name) + " needs a value";
  return value;
}

std::optional<PackStrategy> StrategyByName(std::string_view name) {
  if (name == "largest-first") return PackStrategy::LargestFirst;
  if (name == "fewest") return PackStrategy::Fewest;
  if (name == "in-order") return PackStrategy::InOrder;
  return std::nullopt;
}

// What is wrong with `args`, or nothing when `options` now holds a command to run.
std::optional<std::string> ParseArgs(std::span<const std::string> args, Options& options) {
  if (args.empty()) return "no command given";
  if (args[0] == "list") {
    options.command = Command::List;
  } else if (args[0] == "plan") {
    options.command = Command::Plan;
  } else {
    return "unknown command '" + ShownName(args[0]) + "'";
  }
  std::vector<std::string> folders;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg == "-" || arg.front() != '-') {
      folders.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--tsv") {
      options.tsv = true;
    } else if (options.command == Command::Plan && arg == "--json") {
      options.json = true;
    } else if (options.command == Command::Plan && arg == "--split-oversize") {
      options.splitOversize = true;
    } else if (options.command == Command::Plan &&
               (arg.starts_with("--medium") || arg.starts_with("--capacity"))) {
      std::optional<std::string> problem;
      const bool byName = arg.starts_with("--medium");
      const std::optional<std::string> value =
          OptionValue(args, i, byName ? "--medium" : "--capacity", problem);
      if (problem) return problem;
      if (!value) return "unknown option '" + ShownName(arg) + "'";
      if (options.medium) return "one of --medium and --capacity, once";
      try {
        options.medium = byName ? MediumByName(*value) : CustomMedium(*value);
      } catch (const MediumError& error) {
        return error.what();
      }
    } else if (options.command == Command::Plan && arg.starts_with("--pack")) {
      std::optional<std::string> problem;
      const std::optional<std::string> value = OptionValue(args, i, "--pack", problem);
      if (problem) return problem;
      if (!value) return "unknown option '" + ShownName(arg) + "'";
      const std::optional<PackStrategy> strategy = StrategyByName(*value);
      if (!strategy) {
        return "unknown packing '" + ShownName(*value) + "': largest-first, fewest or in-order";
      }
      options.strategy = *strategy;
    } else if (arg == "--follow-links") {
      options.followLinks = true;
    } else if (options.command == Command::Plan &&
               (arg == "--script" || arg.starts_with("--script="))) {
      if (options.scriptFile) return "--script given twice";
      std::string file;
      if (arg == "--script") {
        if (i + 1 == args.size()) return "--script needs a file name";
        file = args[++i];
      } else {
        file = arg.substr(std::string_view("--script=").size());
      }
      if (file.empty()) return "--script needs a file name";
      options.scriptFile = std::move(file);
    } else {
      return "unknown option '" + ShownName(arg) + "'";
    }
  }
  if (options.tsv && options.json) return "one of --tsv and --json";
  if (folders.empty()) return "no folder given";
  if (folders.size() > 1) return "one folder at a time, not " + std::to_string(folders.size());
  options.dir = std::move(folders.front());
  return std::nullopt;
}

bool AsksForHelp(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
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
  err << "warning: " << report.unreadable << (report.unreadable == 1 ? " part" : " parts") << " of "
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

EntryTable SurveyFolder(const std::string& dir, bool followLinks, std::ostream& err) {
  CheckFolder(dir);
  EntryTable table;
  SurveyReport report;
  ListFolderShowingProgress(dir, table, report, err, followLinks);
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
    // Entries on no disc can be as big as a size gets; their total stops at the largest one.
    const int64_t sizeKB = StrToInt64(table.Cell(row, SizeColumn));
    load.usedKB = sizeKB > INT64_MAX - load.usedKB ? INT64_MAX : load.usedKB + sizeKB;
  }
  return loads;
}

// "87.5 %": a tenth of a percent, rounded down so a full disc reads 100 only when it is.
std::string FillText(int64_t used, int64_t capacity) {
  if (capacity <= 0) return "-";
  const int64_t tenths = used * 1000 / capacity;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

void WriteDiscSummary(const EntryTable& table, const DiscPlan& plan, OutputBuffer& output) {
  const std::vector<DiscLoad> loads = LoadsByDisc(table, plan.discCount);
  output.EndLine();
  const std::string_view unit = plan.inSectors ? "Sectors" : "KB";
  const std::string usedHeader = std::string(unit) + " used";
  const std::string leftHeader = std::string(unit) + " left";
  const std::array<TextColumn, 5> Columns{{{"Disc", Align::Right},
                                           {"Entries", Align::Right},
                                           {usedHeader, Align::Right},
                                           {leftHeader, Align::Right},
                                           {"Fill", Align::Right}}};
  WriteAligned(
      Columns, plan.discCount,
      [&](int row, std::array<std::string, 5>& cells) {
        const DiscUse& disc = plan.discs[static_cast<size_t>(row)];
        cells[0] = std::to_string(row + 1);
        cells[1] = std::to_string(disc.entries);
        cells[2] = std::to_string(disc.used);
        cells[3] = std::to_string(plan.capacity - disc.used);
        cells[4] = FillText(disc.used, plan.capacity);
      },
      output);
  output.Line() += PlanVerdictText({plan.discCount, plan.lowerBound, plan.proven});
  output.EndLine();
  const DiscLoad& unplaced = loads[0];
  if (unplaced.entries > 0) {
    output.Line() += "Fits on no disc (stays where it is): " + std::to_string(unplaced.entries) +
                     (unplaced.entries == 1 ? " entry, " : " entries, ") +
                     std::to_string(unplaced.usedKB) + " KB";
    output.EndLine();
    for (const std::string& name : plan.tooBig) {
      output.Line() += "  " + ShownName(name);
      output.EndLine();
    }
  }
}

// A JSON string of a name as a terminal shows it (valid UTF-8; other bytes as \xHH text).
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : ShownName(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr std::string_view Hex = "0123456789abcdef";
      out += "\\u00";
      out += Hex[static_cast<unsigned char>(c) >> 4];
      out += Hex[static_cast<unsigned char>(c) & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

void WriteJson(const EntryTable& table, const DiscPlan& plan, OutputBuffer& output) {
  std::string& out = output.Line();
  out += "{\n  \"medium\": ";
  AppendJsonString(out, plan.medium.name);
  out += ",\n  \"capacity_bytes\": " + std::to_string(plan.medium.capacityBytes);
  out += ",\n  \"unit\": ";
  out += plan.inSectors ? "\"sector\"" : "\"KB\"";
  out += ",\n  \"capacity\": " + std::to_string(plan.capacity);
  out += ",\n  \"disc_count\": " + std::to_string(plan.discCount);
  out += ",\n  \"lower_bound\": " + std::to_string(plan.lowerBound);
  out += ",\n  \"proven\": ";
  out += plan.proven ? "true" : "false";
  out += ",\n  \"discs\": [";
  std::vector<std::vector<int>> rowsOfDisc(static_cast<size_t>(plan.discCount) + 1);
  for (int row = 0; row < table.Count(); ++row) {
    rowsOfDisc[static_cast<size_t>(StrToInt(table.Cell(row, DiscColumn)))].push_back(row);
  }
  const auto appendEntries = [&](const std::vector<int>& rows) {
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
      out += i == 0 ? "\n      " : ",\n      ";
      out += "{\"kind\": ";
      AppendJsonString(out, table.Cell(rows[i], KindColumn));
      out += ", \"name\": ";
      AppendJsonString(out, table.Cell(rows[i], NameColumn));
      out += ", \"kb\": " + table.Cell(rows[i], SizeColumn) + "}";
    }
    out += rows.empty() ? "]" : "\n    ]";
  };
  for (int32_t d = 1; d <= plan.discCount; ++d) {
    const DiscUse& disc = plan.discs[static_cast<size_t>(d - 1)];
    out += d == 1 ? "\n    " : ",\n    ";
    out += "{\"disc\": " + std::to_string(d) + ", \"folder\": \"" + DiscFolderName(d) +
           "\", \"used\": " + std::to_string(disc.used) +
           ", \"free\": " + std::to_string(plan.capacity - disc.used);
    if (plan.inSectors) out += ", \"image_options\": \"" + std::string(ImageOptions(disc.level)) + "\"";
    out += ", \"entries\": ";
    appendEntries(rowsOfDisc[static_cast<size_t>(d)]);
    out += '}';
  }
  out += "\n  ],\n  \"on_no_disc\": ";
  appendEntries(rowsOfDisc[0]);
  out += "\n}";
  output.EndLine();
}

void SaveScript(const std::string& file, const std::vector<std::string>& lines) {
  const ScriptFlavour flavour = NativeScriptFlavour();
  WriteFileReplacing(file, ScriptText(flavour, lines), flavour == ScriptFlavour::Shell);
}

void RunList(const Options& options, std::ostream& out, std::ostream& err) {
  const EntryTable table = SurveyFolder(options.dir, options.followLinks, err);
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
  EntryTable table = SurveyFolder(dir, options.followLinks, err);
  // The window's 32-bit read of the sizes is its own: here an entry too big for any disc is
  // planned onto none instead of failing the whole plan.
  PlanOptions planOptions;
  planOptions.sizeRead = SizeCellRead::Int64;
  if (options.medium) planOptions.medium = *options.medium;
  planOptions.strategy = options.strategy;
  planOptions.splitOversize = options.splitOversize;
  const DiscPlan plan = ComputeDiscPlan(table, dir, planOptions);
  if (options.scriptFile) SaveScript(*options.scriptFile, plan.scriptLines);

  OutputBuffer output(out);
  if (options.tsv) {
    WriteTsv(table, output);
  } else if (options.json) {
    WriteJson(table, plan, output);
  } else {
    WritePlanTable(table, output);
    WriteDiscSummary(table, plan, output);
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
  usage += "usage: " + std::string(ProgramName) + " list DIR [--tsv] [--follow-links]\n";
  usage += "       " + std::string(ProgramName) +
           " plan DIR [--medium NAME | --capacity SIZE] [--pack STRATEGY]\n"
           "                     [--split-oversize] [--script FILE] [--tsv | --json]\n"
           "                     [--follow-links]\n";
  usage += "       " + std::string(ProgramName) + " --help\n";
  usage +=
      "\n"
      "  list            the entries directly inside DIR, each with the room it takes on a disc\n"
      "                  (every file in whole 2048-byte blocks, in KB)\n"
      "  plan            the same, assigned to discs of " +
      std::to_string(DiscCapacityKB) +
      " KB, largest first,\n"
      "                  then one line a disc: entries, KB used, KB left, fill; then whether\n"
      "                  the count is the fewest possible, and what fits on no disc\n"
      "  --medium NAME   plan for a real disc whose ISO 9660 + Rock Ridge + Joliet image must\n"
      "                  fit (sizes in 2048-byte sectors): cd74, cd80, dvd+r, dvd-r, dvd+r-dl,\n"
      "                  dvd-r-dl, bd25, bd50, bd100, bd128; dvd (the default) is the plan above\n"
      "  --capacity SIZE a real disc of SIZE bytes: 700M, 4.7G, 23.3GiB (K M G T are powers\n"
      "                  of 1000, KiB MiB GiB TiB of 1024)\n"
      "  --pack STRATEGY largest-first (the default); fewest: then search up to 1 s for fewer\n"
      "                  discs; in-order: each disc a run of entries in name order\n"
      "  --split-oversize  a folder too big for a disc is split into its parts, which keep\n"
      "                  their paths on the disc (0003/Photos/2019); a file too big stays\n"
      "  --json          the whole plan as JSON: medium, capacity, each disc's entries and\n"
      "                  used and free room, the lower bound and whether it is reached\n"
      "  --script FILE   also save the script that makes a folder a disc (0001, 0002, ...)\n"
      "                  and moves each entry into it; DIR itself is never changed\n"
      "  --tsv           one row a line: kind, name, KB, disc, tab-separated; in names \\ is\n"
      "                  written \\\\, tab \\t, newline \\n, other control bytes \\xHH\n"
      "  --follow-links  measure what each symbolic link leads to and walk links to folders,\n"
      "                  as a burner that follows links would; without it a link takes 0 KB\n"
      "\n"
      "Exit status: 0 done (warnings on stderr), 1 failed, 2 bad usage.\n";
  return usage;
}

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (AsksForHelp(args)) {
    out << CliUsage();
    out.flush();
    return out ? ExitDone : ExitFailed;
  }
  Options options;
  if (const std::optional<std::string> problem = ParseArgs(args, options)) {
    err << ProgramName << ": " << *problem << "\n\n" << CliUsage();
    return ExitBadUsage;
  }
  if (options.command == Command::List) {
    RunList(options, out, err);
  } else {
    RunPlan(options, out, err);
  }
  return ExitDone;
}

}  // namespace discsplit
