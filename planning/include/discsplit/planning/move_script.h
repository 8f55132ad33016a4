#pragma once
// The script that makes one folder a disc and moves every placed entry into its disc's folder.
// One builder, two writers: a batch file for the Windows command interpreter, a POSIX sh script.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

// Throws PlanError when a disc folder the script would make (1 to discCount) is already the
// name of an entry in the table: the folder was split before, and moving into it can lose data.
void CheckDiscFolders(const EntryTable& table, int32_t discCount);

// The script's lines, without line ends: the folder lines of discs 1 to discCount, then a move
// line for each row with a disc from 1, in the table's order. Disc cells are read as 32-bit
// integers (throws ConvertError).
[[nodiscard]] std::vector<std::string> BuildScriptLines(ScriptFlavour flavour,
                                                        const std::string& chosenDir,
                                                        int32_t discCount,
                                                        const EntryTable& table);

}  // namespace discsplit
