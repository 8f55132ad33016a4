#include "discsplit/planning/move_script.h"

#include <algorithm>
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

}  // namespace

namespace {

[[noreturn]] void ThrowFolderTaken(const std::string& name) {
  // The name is the system's text already; only the sentence around it is converted.
  const std::string sentence =
      Tr("MoveScript", "所选目录中已有名为“%1”的项目，可能已经分过盘。为免覆盖数据，未生成脚本。");
  const size_t at = sentence.find("%1");
  throw PlanError(SystemText(sentence.substr(0, at)) + name + SystemText(sentence.substr(at + 2)));
}

// Throws PlanError for the first row named like the folder of disc 1 to discCount or of one of
// `moreDiscs` (ascending).
void RefuseTakenFolderNames(const EntryTable& table, int32_t discCount,
                            const std::vector<int32_t>& moreDiscs) {
  for (int row = 0; row < table.Count(); ++row) {
    const std::string& name = table.Cell(row, NameColumn);
    const int64_t disc = DiscOfFolderName(name);
    if ((disc >= 1 && disc <= discCount) ||
        std::binary_search(moreDiscs.begin(), moreDiscs.end(), disc)) {
      ThrowFolderTaken(name);
    }
  }
}

}  // namespace

void CheckDiscFolders(const EntryTable& table, int32_t discCount, const std::string& chosenDir) {
  RefuseTakenFolderNames(table, discCount, {});
  if (chosenDir.empty()) return;
  // The table may be older than the folder: a script run since the listing made the disc
  // folders, and moving into them would merge with what they hold.
  for (int32_t disc = 1; disc <= discCount; ++disc) {
    const std::string name = DiscFolderName(disc);
    const std::string path = JoinPath(chosenDir, name);
    if (DirectoryExists(path) || FileExists(path)) ThrowFolderTaken(name);
  }
}

ScriptPlan BuildScriptPlan(const std::string& chosenDir, int32_t discCount,
                           const EntryTable& table) {
  ScriptPlan plan;
  plan.chosenDir = chosenDir;
  // A disc without a folder line would turn its moves into renames onto the folder's name, so
  // a disc cell beyond the count (a table not from this assignment) gets its folder too.
  std::vector<int32_t> moreDiscs;
  for (int row = 0; row < table.Count(); ++row) {
    const int32_t disc = StrToInt(table.Cell(row, DiscColumn));
    if (disc < 1) continue;  // fits on no disc: stays where it is
    plan.moves.push_back({table.Cell(row, NameColumn), disc});
    if (disc > discCount) moreDiscs.push_back(disc);
  }
  std::sort(moreDiscs.begin(), moreDiscs.end());
  moreDiscs.erase(std::unique(moreDiscs.begin(), moreDiscs.end()), moreDiscs.end());
  RefuseTakenFolderNames(table, discCount, moreDiscs);

  plan.discs.reserve(static_cast<size_t>(std::max(discCount, 0)) + moreDiscs.size());
  for (int32_t disc = 1; disc <= discCount; ++disc) plan.discs.push_back(disc);
  plan.discs.insert(plan.discs.end(), moreDiscs.begin(), moreDiscs.end());
  return plan;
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

// Each (disc, parent folder) once, so a parent is made before the first part moved into it.
class ParentsMade {
 public:
  bool FirstTime(int32_t disc, std::string_view parent) {
    return made_.insert({disc, std::string(parent)}).second;
  }

 private:
  std::set<std::pair<int32_t, std::string>> made_;
};

std::string BatchPath(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::vector<std::string> BatchLines(const ScriptPlan& plan) {
  std::string dir;  // chosenDir and one backslash, escaped, ready to put a name after
  AppendBatchEscaped(dir, plan.chosenDir);
  dir += '\\';

  std::vector<std::string> lines;
  lines.reserve(plan.notes.size() + 2 * plan.discs.size() + plan.moves.size());
  for (const std::string& note : plan.notes) lines.push_back("rem " + note);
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
  // then replace it. "\\*" finds at least "." in any folder and nothing under a file. A
  // junction or a link to a folder passes: cmd has no test that tells them from a folder.
  if (!plan.moves.empty()) {
    for (const int32_t disc : plan.discs) {
      const std::string folder = discDir + DiscFolderName(disc);
      lines.push_back("if not exist \"" + folder + "\\*\" (echo discsplit: \"" + folder +
                      "\" is not a folder, so nothing was moved& exit /b 1)");
    }
  }
  ParentsMade parents;
  for (const ScriptPlan::Move& move : plan.moves) {
    const std::string_view parent = PartParent(move.name);
    std::string target = dir + DiscFolderName(move.disc);
    if (!parent.empty()) {
      target += '\\';
      AppendBatchEscaped(target, BatchPath(parent));
      // md makes the folders on the way as well while command extensions are on (the default).
      if (parents.FirstTime(move.disc, parent)) lines.push_back("md \"" + target + '"');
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

std::vector<std::string> ShellLines(const ScriptPlan& plan) {
  std::string absolute = plan.chosenDir;
  if (!absolute.empty() && absolute.front() != '/') absolute = ExpandFileName(absolute);
  // Run from anywhere else, a relative path would move another folder's entries.
  if (!absolute.empty() && absolute.front() != '/') {
    throw PlanError("The folder \"" + plan.chosenDir +
                    "\" cannot be named by a full path (the working folder is gone?), so no "
                    "script was made.");
  }
  // The folder and one "/", quoted, ready to put a name after. Without a chosen folder (nothing
  // listed) paths stay relative to where the script runs.
  std::string dir;
  AppendShellQuotedBody(dir, absolute);
  if (!dir.empty() && dir.back() != '/') dir += '/';

  std::vector<std::string> lines = {
      "#!/bin/sh",
      "# Made by discsplit: one folder a disc, every entry moved into its disc's folder.",
      "# Never overwrites, stops at the first failure, and may be run again after a partial run.",
  };
  for (const std::string& note : plan.notes) lines.push_back("# " + note);
  const std::vector<std::string> helpers = {
      "",
      "# move_entry SOURCE TARGET: TARGET is the full new path, never a folder to move into.",
      "move_entry() {",
      "  if [ -e \"$2\" ] || [ -L \"$2\" ]; then",
      "    if [ ! -e \"$1\" ] && [ ! -L \"$1\" ]; then",
      "      return 0  # moved by an earlier run",
      "    fi",
      "    printf 'discsplit: %s already exists; nothing was overwritten\\n' \"$2\" >&2",
      "    exit 1",
      "  fi",
      "  mv -- \"$1\" \"$2\" || exit 1",
      "}",
      "",
      "# in_place FOLDER: stops unless FOLDER is still a folder of its own. A link put in its",
      "# place since the plan was made would take the entries somewhere else.",
      "in_place() {",
      "  if [ -L \"$1\" ] || [ ! -d \"$1\" ]; then",
      "    printf 'discsplit: %s is a link or not a folder; stopped before moving anything\\n' \"$1\" >&2",
      "    exit 1",
      "  fi",
      "}",
      "",
      "# disc_folder FOLDER: makes the disc's folder, or finds it from an earlier run.",
      "disc_folder() {",
      "  if [ ! -e \"$1\" ] && [ ! -L \"$1\" ]; then",
      "    mkdir -- \"$1\" || exit 1",
      "  fi",
      "  in_place \"$1\"",
      "}",
      "",
  };
  lines.insert(lines.end(), helpers.begin(), helpers.end());
  lines.reserve(lines.size() + 1 + plan.discs.size() + plan.moves.size());
  if (!absolute.empty()) {
    // Without its trailing "/" a link is looked at itself, not followed.
    std::string_view folder = absolute;
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    std::string& line = lines.emplace_back("in_place '");
    AppendShellQuotedBody(line, folder);
    line += '\'';
  }
  // The folders that parts of a split folder leave from, checked like the chosen one before
  // anything moves.
  std::set<std::string_view> partParents;
  for (const ScriptPlan::Move& move : plan.moves) {
    const std::string_view parent = PartParent(move.name);
    if (!parent.empty() && partParents.insert(parent).second) {
      std::string& line = lines.emplace_back("in_place '" + dir);
      AppendShellQuotedBody(line, parent);
      line += '\'';
    }
  }
  for (const int32_t disc : plan.discs) {
    lines.push_back("disc_folder '" + dir + DiscFolderName(disc) + "'");
  }
  std::string name;
  ParentsMade parents;
  for (const ScriptPlan::Move& move : plan.moves) {
    const std::string_view parent = PartParent(move.name);
    if (!parent.empty() && parents.FirstTime(move.disc, parent)) {
      std::string made;
      AppendShellQuotedBody(made, parent);
      lines.push_back("mkdir -p -- '" + dir + DiscFolderName(move.disc) + '/' + made +
                      "' || exit 1");
    }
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
  const std::string_view lineEnd = ScriptLineEnd(flavour);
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
