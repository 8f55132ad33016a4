#pragma once
// The script that makes one folder a disc and moves every placed entry into its disc's folder.
// One builder, two writers: a batch file for the Windows command interpreter, a POSIX sh script.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/survey/entry.h"
#include "discsplit/survey/entry_table.h"

namespace discsplit {

enum class ScriptFlavour { Batch, Shell };

// Batch on Windows, Shell elsewhere.
[[nodiscard]] ScriptFlavour NativeScriptFlavour();

// For the save dialog: "BAT|*.bat" / "*.bat", "SH|*.sh" / "*.sh".
[[nodiscard]] std::string_view ScriptFilter(ScriptFlavour flavour);
[[nodiscard]] std::string_view ScriptDefaultExt(ScriptFlavour flavour);
// "\r\n" for batch files, "\n" for sh.
[[nodiscard]] std::string_view ScriptLineEnd(ScriptFlavour flavour);

// The name of disc `disc`'s folder: "%.4d".
[[nodiscard]] std::string DiscFolderName(int32_t disc);

// A plan that would move entries into or over an existing entry.
class PlanError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws PlanError when a disc folder the script would make (firstDisc, and discCount from it) is
// already the name of an entry, or, given the chosen folder, already exists there: the folder
// was split before, and moving into it can lose data.
void CheckDiscFolders(std::span<const Entry> entries, int32_t discCount,
                      const std::string& chosenDir = {}, int32_t firstDisc = 1);
// The same for the rows of the window's table.
void CheckDiscFolders(const EntryTable& table, int32_t discCount,
                      const std::string& chosenDir = {});

// What the script does, before it is written in either flavour.
struct ScriptPlan {
  struct Move {
    // Entry name inside chosenDir, bytes as listed; a part of a split folder is its path with
    // '/' between the names ("Photos/2019") and lands at the same path below its disc folder.
    std::string name;
    int32_t disc = 0;  // from 1
  };
  std::string chosenDir;       // empty when no folder was chosen
  std::vector<int32_t> discs;  // whose folders are made, ascending
  std::vector<Move> moves;     // in the table's order
  std::vector<std::string> notes;  // comment lines for the script's head, one line each, UTF-8
};

// The plan of entries after an assignment: the folders of discCount discs from firstDisc (and
// of any other disc an entry has, so that no move lacks its folder) and a move for each entry
// with a disc from 1, in their order. Throws PlanError as CheckDiscFolders does.
[[nodiscard]] ScriptPlan BuildScriptPlan(const std::string& chosenDir, int32_t discCount,
                                         std::span<const Entry> entries, int32_t firstDisc = 1);
// The same for the rows of the window's table, whose disc cells are read as 32-bit integers
// (throws ConvertError).
[[nodiscard]] ScriptPlan BuildScriptPlan(const std::string& chosenDir, int32_t discCount,
                                         const EntryTable& table);

// The plan as lines without line ends: the notes, the folder lines, the checks, then the move
// lines. Before any move the script checks the folders that parts of split folders leave (from
// the chosen folder down) and makes, one level at a time, and checks the folders they go into
// below their disc folders; after the moves it removes each split folder they emptied. Batch
// paths are chosenDir, a backslash and the name ('/' becoming '\\'), with every % doubled. A sh
// script starts with its header and quotes absolute paths (a relative chosenDir is expanded), so
// a line may hold a newline inside a quoted name. Comments and messages are in the current
// language, in the system's text for a batch file.
[[nodiscard]] std::vector<std::string> ScriptLines(ScriptFlavour flavour, const ScriptPlan& plan);

// ScriptLines of BuildScriptPlan.
[[nodiscard]] std::vector<std::string> BuildScriptLines(ScriptFlavour flavour,
                                                        const std::string& chosenDir,
                                                        int32_t discCount,
                                                        const EntryTable& table);

// The file's bytes: every line followed by ScriptLineEnd, nothing else.
[[nodiscard]] std::string ScriptText(ScriptFlavour flavour, const std::vector<std::string>& lines);
// Every line followed by `lineEnd`, nothing else.
[[nodiscard]] std::string LinesText(const std::vector<std::string>& lines, std::string_view lineEnd);

}  // namespace discsplit
