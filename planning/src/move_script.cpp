#include "discsplit/planning/move_script.h"

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit {

ScriptFlavour NativeScriptFlavour() {
#ifdef _WIN32
  return ScriptFlavour::Batch;
#else
  return ScriptFlavour::Shell;
#endif
}

std::string_view ScriptFilter(ScriptFlavour flavour) {
  return flavour == ScriptFlavour::Batch ? "BAT|*.bat" : "SH|*.sh";
}

std::string_view ScriptDefaultExt(ScriptFlavour flavour) {
  return flavour == ScriptFlavour::Batch ? "*.bat" : "*.sh";
}

std::string_view ScriptLineEnd(ScriptFlavour flavour) {
  return flavour == ScriptFlavour::Batch ? "\r\n" : "\n";
}

std::string DiscFolderName(int32_t disc) { return FormatMinDigits(disc, 4); }

namespace {

// The disc whose folder is called `name`, or 0 when no disc folder has that name.
int64_t DiscOfFolderName(std::string_view name) {
  if (name.size() < 4 || name.size() > 10) return 0;
  if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  if (name.size() > 4 && name.front() == '0') return 0;  // "%.4d" pads to four digits only
  int64_t disc = 0;
  for (const char c : name) disc = disc * 10 + (c - '0');
  return disc;
}

// `sentence` with its %1 replaced by `name`: the name is the system's text already, so only
// the sentence around it is converted.
[[noreturn]] void ThrowPlanError(const std::string& sentence, const std::string& name) {
  const size_t at = sentence.find("%1");
  throw PlanError(SystemText(sentence.substr(0, at)) + name + SystemText(sentence.substr(at + 2)));
}

[[noreturn]] void ThrowFolderTaken(const std::string& name) {
  ThrowPlanError(
      Tr("MoveScript", "所选目录中已有名为“%1”的项目，可能已经分过盘。为免覆盖数据，未生成脚本。"),
      name);
}

// Throws PlanError for the first entry named like the folder of disc firstDisc to lastDisc or
// of one of `moreDiscs` (ascending).
void RefuseTakenFolderNames(std::span<const Entry> entries, int32_t firstDisc, int32_t lastDisc,
                            const std::vector<int32_t>& moreDiscs) {
  for (const Entry& entry : entries) {
    const int64_t disc = DiscOfFolderName(entry.name);
    if ((disc >= firstDisc && disc <= lastDisc) ||
        std::binary_search(moreDiscs.begin(), moreDiscs.end(), disc)) {
      ThrowFolderTaken(entry.name);
    }
  }
}

// The names and discs of the table's rows, its disc cells read as 32-bit integers.
std::vector<Entry> RowsOf(const EntryTable& table, bool withDiscs) {
  std::vector<Entry> entries(static_cast<size_t>(table.Count()));
  for (int row = 0; row < table.Count(); ++row) {
    Entry& entry = entries[static_cast<size_t>(row)];
    entry.name = table.Cell(row, NameColumn);
    if (withDiscs) entry.disc = StrToInt(table.Cell(row, DiscColumn));
  }
  return entries;
}

}  // namespace

void CheckDiscFolders(std::span<const Entry> entries, int32_t discCount,
                      const std::string& chosenDir, int32_t firstDisc) {
  const int32_t lastDisc = firstDisc + discCount - 1;
  RefuseTakenFolderNames(entries, firstDisc, lastDisc, {});
  if (chosenDir.empty()) return;
  // The entries may be older than the folder: a script run since the listing made the disc
  // folders, and moving into them would merge with what they hold.
  for (int32_t disc = firstDisc; disc <= lastDisc; ++disc) {
    const std::string name = DiscFolderName(disc);
    const std::string path = JoinPath(chosenDir, name);
    if (DirectoryExists(path) || FileExists(path)) ThrowFolderTaken(name);
  }
}

void CheckDiscFolders(const EntryTable& table, int32_t discCount, const std::string& chosenDir) {
  CheckDiscFolders(RowsOf(table, false), discCount, chosenDir);
}

ScriptPlan BuildScriptPlan(const std::string& chosenDir, int32_t discCount,
                           std::span<const Entry> entries, int32_t firstDisc) {
  const int32_t lastDisc = firstDisc + discCount - 1;
  ScriptPlan plan;
  plan.chosenDir = chosenDir;
  // A disc without a folder line would turn its moves into renames onto the folder's name, so
  // a disc beyond the count (entries not from this assignment) gets its folder too.
  std::vector<int32_t> moreDiscs;
  for (const Entry& entry : entries) {
    if (entry.disc < 1) continue;  // fits on no disc: stays where it is
    plan.moves.push_back({entry.name, entry.disc});
    if (entry.disc < firstDisc || entry.disc > lastDisc) moreDiscs.push_back(entry.disc);
  }
  std::sort(moreDiscs.begin(), moreDiscs.end());
  moreDiscs.erase(std::unique(moreDiscs.begin(), moreDiscs.end()), moreDiscs.end());
  RefuseTakenFolderNames(entries, firstDisc, lastDisc, moreDiscs);

  plan.discs.reserve(static_cast<size_t>(std::max(discCount, 0)) + moreDiscs.size());
  for (int32_t disc = firstDisc; disc <= lastDisc; ++disc) plan.discs.push_back(disc);
  plan.discs.insert(plan.discs.end(), moreDiscs.begin(), moreDiscs.end());
  return plan;
}

ScriptPlan BuildScriptPlan(const std::string& chosenDir, int32_t discCount,
                           const EntryTable& table) {
  return BuildScriptPlan(chosenDir, discCount, RowsOf(table, true));
}

namespace {

// The command interpreter expands %…% even inside quotes; %% stands for one %.
void AppendBatchEscaped(std::string& out, std::string_view path) {
  for (const char c : path) {
    if (c == '%') out += '%';
    out += c;
  }
}

// The folder a part of a split folder goes into below its disc folder ("Photos" for
// "Photos/2019"); empty for a whole entry.
std::string_view PartParent(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
}

// The folders that parts of split folders leave, below the chosen folder: each part's parent and
// every folder above it, once. In this order a folder comes before every folder inside it.
std::vector<std::string> SplitFolders(const ScriptPlan& plan) {
  std::set<std::string, std::less<>> folders;
  for (const ScriptPlan::Move& move : plan.moves) {
    // A folder already in brought the folders above it along.
    for (std::string_view folder = PartParent(move.name);
         !folder.empty() && folders.emplace(folder).second; folder = PartParent(folder)) {
    }
  }
  return {folders.begin(), folders.end()};
}

// A folder inside a disc folder that parts are moved into.
struct DiscSideFolder {
  int32_t disc = 0;
  std::string path;  // below the disc folder, '/' between the names
};

// Every level of each part's parent below its disc folder, once, a folder before those inside
// it, in the order the moves first need them.
std::vector<DiscSideFolder> DiscSideFolders(const ScriptPlan& plan) {
  std::set<std::pair<int32_t, std::string_view>> seen;
  std::vector<DiscSideFolder> folders;
  for (const ScriptPlan::Move& move : plan.moves) {
    const std::string_view parent = PartParent(move.name);
    if (parent.empty()) continue;
    for (size_t slash = parent.find('/');; slash = parent.find('/', slash + 1)) {
      const std::string_view level = parent.substr(0, slash);
      if (seen.insert({move.disc, level}).second) {
        folders.push_back({move.disc, std::string(level)});
      }
      if (slash == std::string_view::npos) break;
    }
  }
  return folders;
}

std::string BatchPath(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// `utf8` for echo inside a parenthesized block, in the system's text: the characters cmd acts on
// are escaped, ")" above all, which would end the block.
std::string BatchEchoText(std::string_view utf8) {
  std::string escaped;
  for (const char c : utf8) {
    if (c == '%') {
      escaped += '%';
    } else if (std::string_view("^&|<>()").find(c) != std::string_view::npos) {
      escaped += '^';
    }
    escaped += c;
  }
  return SystemText(escaped);
}

// "(…)" that writes `message` to standard error, its %1 being `path` (escaped for the script
// already) in double quotes, and ends the script with status 1.
std::string BatchStop(std::string_view message, const std::string& path) {
  const size_t at = message.find("%1");
  const std::string_view after = at == std::string_view::npos ? "" : message.substr(at + 2);
  return "(>&2 echo " + BatchEchoText(message.substr(0, at)) + '"' + path + '"' +
         BatchEchoText(after) + "& exit /b 1)";
}

std::vector<std::string> BatchLines(const ScriptPlan& plan) {
  std::string dir;  // chosenDir and one backslash, escaped, ready to put a name after
  AppendBatchEscaped(dir, plan.chosenDir);
  dir += '\\';
  const std::string notAFolder = Tr("MoveScript", "discsplit：%1 不是目录，因此未移动任何项目。");
  const std::vector<std::string> splitFolders = SplitFolders(plan);
  const std::vector<DiscSideFolder> discSideFolders = DiscSideFolders(plan);

  std::vector<std::string> lines;
  lines.reserve(plan.notes.size() + 2 * plan.discs.size() + plan.moves.size() +
                3 * splitFolders.size() + 2 * discSideFolders.size() + 1);
  for (const std::string& note : plan.notes) {
    AppendBatchEscaped(lines.emplace_back("rem "), SystemText(note));
  }
  // Only without a folder are the disc folders named relative to where the script runs; a
  // relative folder line lands in whatever folder the script is started from, and the moves
  // then rename the entries onto one another.
  const std::string discDir = plan.chosenDir.empty() ? std::string() : dir;
  for (const int32_t disc : plan.discs) {
    if (discDir.empty()) {
      lines.push_back("md " + DiscFolderName(disc));
    } else {
      lines.push_back("md \"" + discDir + DiscFolderName(disc) + '"');
    }
  }
  // "md" fails on a file of that name and the script goes on; a move onto that file would
  // then replace it. "\\*" finds at least "." in any folder and nothing under a file. Links are
  // not looked for: the Windows listing walks junctions as folders, and synchronised folders
  // (OneDrive) carry the same reparse attribute as a junction.
  if (!plan.moves.empty()) {
    for (const int32_t disc : plan.discs) {
      const std::string folder = discDir + DiscFolderName(disc);
      lines.push_back("if not exist \"" + folder + "\\*\" " + BatchStop(notAFolder, folder));
    }
  }
  // A split folder may be gone after an earlier run emptied it; anything else in its place stops
  // the script before anything moves.
  for (const std::string& folder : splitFolders) {
    std::string path = dir;
    AppendBatchEscaped(path, BatchPath(folder));
    lines.push_back("if exist \"" + path + "\" if not exist \"" + path + "\\*\" " +
                    BatchStop(notAFolder, path));
  }
  // Each level on its own, all before the first move, so a file in the way stops the script
  // before anything moves.
  for (const DiscSideFolder& folder : discSideFolders) {
    std::string path = dir + DiscFolderName(folder.disc) + '\\';
    AppendBatchEscaped(path, BatchPath(folder.path));
    lines.push_back("if not exist \"" + path + "\\*\" md \"" + path + '"');
    lines.push_back("if not exist \"" + path + "\\*\" " + BatchStop(notAFolder, path));
  }
  for (const ScriptPlan::Move& move : plan.moves) {
    const std::string_view parent = PartParent(move.name);
    std::string target = dir + DiscFolderName(move.disc);
    if (!parent.empty()) {
      target += '\\';
      AppendBatchEscaped(target, BatchPath(parent));
    }
    std::string& line = lines.emplace_back();
    line.reserve(dir.size() + target.size() + move.name.size() + 24);
    line += "move \"";
    line += dir;
    AppendBatchEscaped(line, BatchPath(move.name));
    line += "\" \"";
    line += target;
    line += '"';
  }
  // Innermost first. rd without /s leaves a folder that still holds anything, but it would take
  // a junction away whatever its target holds: a folder with the reparse attribute ("l" among
  // the attributes for shows) stays.
  for (auto folder = splitFolders.rbegin(); folder != splitFolders.rend(); ++folder) {
    std::string path = dir;
    AppendBatchEscaped(path, BatchPath(*folder));
    lines.push_back("for %%A in (\"" + path + "\") do set \"discsplit_found=-%%~aA\"");
    lines.push_back(
        "if \"%discsplit_found:~1,1%\"==\"d\" if \"%discsplit_found:l=%\"==\"%discsplit_found%\" "
        "rd \"" + path + "\" 2>nul");
  }
  if (!splitFolders.empty()) lines.push_back("set \"discsplit_found=\"");
  return lines;
}

// Inside single quotes sh takes every byte as it is, newlines included; only ' itself has to
// leave the quotes. Appends without the enclosing quotes.
void AppendShellQuotedBody(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
}

// `message` as a quoted printf format ending the line, its %1 taking printf's first argument.
std::string ShellFormat(std::string_view message) {
  std::string format = "'";
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if (c == '%' && i + 1 < message.size() && message[i + 1] == '1') {
      format += "%s";
      ++i;
    } else if (c == '%') {
      format += "%%";
    } else if (c == '\\') {
      format += "\\\\";
    } else if (c == '\'') {
      format += "'\\''";
    } else {
      format += c;
    }
  }
  format += "\\n'";
  return format;
}

std::string ShellComment(std::string_view chinese) { return "# " + Tr("MoveScript", chinese); }

// The helpers every script defines, and those only a script that moves parts of split folders
// needs.
std::vector<std::string> ShellHelpers(bool split) {
  const std::string linkStop = ShellFormat(
      Tr("MoveScript", "discsplit：%1 是链接或不是目录，在移动任何项目之前已停止。"));
  std::vector<std::string> helpers = {
      "",
      ShellComment("move_entry 源 目标：目标是完整的新路径，而不是要移入的目录。"),
      "move_entry() {",
      "  if [ -e \"$2\" ] || [ -L \"$2\" ]; then",
      "    if [ ! -e \"$1\" ] && [ ! -L \"$1\" ]; then",
      "      return 0  " + ShellComment("上次运行已移动"),
      "    fi",
      "    printf " +
          ShellFormat(Tr("MoveScript", "discsplit：%1 已存在，未覆盖任何内容。")) +
          " \"$2\" >&2",
      "    exit 1",
      "  fi",
      "  mv -- \"$1\" \"$2\" || exit 1",
      "}",
      "",
      ShellComment("in_place 目录：除非该目录仍是真正的目录，否则停止；计划之后换上的链接会把项目带到"
                   "别处。"),
      "in_place() {",
      "  if [ -L \"$1\" ] || [ ! -d \"$1\" ]; then",
      "    printf " + linkStop + " \"$1\" >&2",
      "    exit 1",
      "  fi",
      "}",
      "",
      ShellComment("disc_folder 目录：创建光盘目录或其中的一层目录，或找到上次运行创建的；它须是真正"
                   "的目录。"),
      "disc_folder() {",
      "  if [ ! -e \"$1\" ] && [ ! -L \"$1\" ]; then",
      "    mkdir -- \"$1\" || exit 1",
      "  fi",
      "  in_place \"$1\"",
      "}",
      "",
  };
  if (split) {
    const std::vector<std::string> more = {
        ShellComment("split_folder 目录：拆分目录的各部分从这里移出；只有上次运行已把它移空并删除时"
                     "才可以不存在。"),
        "split_folder() {",
        "  if [ -e \"$1\" ] || [ -L \"$1\" ]; then",
        "    in_place \"$1\"",
        "  fi",
        "}",
        "",
        ShellComment("remove_emptied 目录：删除移空的拆分目录；仍有内容的目录和链接保留。"),
        "remove_emptied() {",
        "  if [ -d \"$1\" ] && [ ! -L \"$1\" ] && [ -z \"$(ls -A -- \"$1\")\" ]; then",
        "    rmdir -- \"$1\" || exit 1",
        "  fi",
        "}",
        "",
    };
    helpers.insert(helpers.end(), more.begin(), more.end());
  }
  return helpers;
}

std::vector<std::string> ShellLines(const ScriptPlan& plan) {
  std::string absolute = plan.chosenDir;
  if (!absolute.empty() && absolute.front() != '/') absolute = ExpandFileName(absolute);
  // Run from anywhere else, a relative path would move another folder's entries.
  if (!absolute.empty() && absolute.front() != '/') {
    ThrowPlanError(
        Tr("MoveScript", "无法用完整路径指明目录“%1”（工作目录已不存在？），未生成脚本。"),
        plan.chosenDir);
  }
  // The folder and one "/", quoted, ready to put a name after. Without a chosen folder (nothing
  // listed) paths stay relative to where the script runs.
  std::string dir;
  AppendShellQuotedBody(dir, absolute);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::vector<std::string> splitFolders = SplitFolders(plan);
  const std::vector<DiscSideFolder> discSideFolders = DiscSideFolders(plan);
  // "command 'DIR…name'" for a name below the chosen folder.
  const auto below = [&dir](std::string_view command, std::string_view name) {
    std::string line(command);
    line += " '";
    line += dir;
    AppendShellQuotedBody(line, name);
    line += '\'';
    return line;
  };

  std::vector<std::string> lines = {
      "#!/bin/sh",
      ShellComment("由 discsplit 生成：每张光盘一个目录，每个项目移入其光盘的目录。"),
      ShellComment("从不覆盖任何内容，遇到第一个错误即停止，中途停止后可以再次运行。"),
  };
  for (const std::string& note : plan.notes) lines.push_back("# " + note);
  const std::vector<std::string> helpers = ShellHelpers(!splitFolders.empty());
  lines.insert(lines.end(), helpers.begin(), helpers.end());
  lines.reserve(lines.size() + 1 + 2 * splitFolders.size() + plan.discs.size() +
                discSideFolders.size() + plan.moves.size());
  if (!absolute.empty()) {
    // Without its trailing "/" a link is looked at itself, not followed.
    std::string_view folder = absolute;
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    std::string& line = lines.emplace_back("in_place '");
    AppendShellQuotedBody(line, folder);
    line += '\'';
  }
  // Every level from the chosen folder down, so that no path the moves take runs through a link.
  for (const std::string& folder : splitFolders) lines.push_back(below("split_folder", folder));
  for (const int32_t disc : plan.discs) lines.push_back(below("disc_folder", DiscFolderName(disc)));
  // One level at a time and all before the first move: mkdir -p would follow a link put inside
  // a disc folder after a partial run.
  for (const DiscSideFolder& folder : discSideFolders) {
    lines.push_back(below("disc_folder", DiscFolderName(folder.disc) + '/' + folder.path));
  }
  std::string name;
  for (const ScriptPlan::Move& move : plan.moves) {
    name.clear();
    AppendShellQuotedBody(name, move.name);
    std::string& line = lines.emplace_back();
    line.reserve(2 * (dir.size() + name.size()) + 32);
    line += "move_entry '";
    line += dir;
    line += name;
    line += "' '";
    line += dir;
    line += DiscFolderName(move.disc);
    line += '/';
    line += name;
    line += '\'';
  }
  for (auto folder = splitFolders.rbegin(); folder != splitFolders.rend(); ++folder) {
    lines.push_back(below("remove_emptied", *folder));
  }
  return lines;
}

}  // namespace

std::vector<std::string> ScriptLines(ScriptFlavour flavour, const ScriptPlan& plan) {
  return flavour == ScriptFlavour::Batch ? BatchLines(plan) : ShellLines(plan);
}

std::vector<std::string> BuildScriptLines(ScriptFlavour flavour, const std::string& chosenDir,
                                          int32_t discCount, const EntryTable& table) {
  return ScriptLines(flavour, BuildScriptPlan(chosenDir, discCount, table));
}

std::string ScriptText(ScriptFlavour flavour, const std::vector<std::string>& lines) {
  return LinesText(lines, ScriptLineEnd(flavour));
}

std::string LinesText(const std::vector<std::string>& lines, std::string_view lineEnd) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + lineEnd.size();
  std::string text;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

}  // namespace discsplit
