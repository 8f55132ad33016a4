#pragma once
// What the form needs of a window toolkit that is not drawing: the save dialog's settings and the
// name it answers, the script buffer, the seams through which a test or a tool answers the
// dialogs and boxes instead of a person. Each face (Qt, Win32) shows the real dialogs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace discsplit {

// Save-file dialog. `Filter` pairs labels and patterns ("SH|*.sh", patterns split by ';');
// `DefaultExt` ("*.sh" or "sh") is added to a name given without an extension. An existing file
// is replaced without asking.
class TSaveDialog {
 public:
  std::string Filter;
  std::string DefaultExt;
  std::string FileName;  // the chosen file after a confirmed Execute

  // Shows the dialog with `show` (or asks the seam): `show` answers the name the user gave, or
  // nothing for cancel. On a name, FileName becomes it with the default extension.
  [[nodiscard]] bool Execute(
      const std::function<std::optional<std::string>(const TSaveDialog&)>& show);
};

// Open-file dialog; kept for the form's completeness, nothing opens files.
class TOpenDialog {
 public:
  std::string Filter;
  std::string FileName;
};

// A file or folder the plan's actions ask for.
struct PathQuestion {
  // What is asked for: "catalogue to save", "catalogue to read", "disc to check", "folder for
  // images", "folder for path lists".
  std::string purpose;
  std::string title;   // UTF-8, in the chosen language
  std::string filter;  // "HTML 索引 (*.html);;TSV 表 (*.tsv)": UTF-8, filters split by ";;"
  // Catalogues: several catalogue files or one folder of them, answered one path a line.
  enum class Kind { SaveFile, OpenFile, Folder, DiscToCheck, Catalogues } kind = Kind::OpenFile;
  std::string start;  // the folder the dialog opens at
};

// What the burn dialog asks: the drive, the discs (by the plan's numbers), a simulation and the
// speed (a multiple of the medium's 1x; 0 the drive's fastest).
struct BurnChoice {
  std::string drive;
  int32_t firstDisc = 1;
  int32_t lastDisc = 1;
  bool dummy = false;
  double speed = 0;
  bool operator==(const BurnChoice&) const = default;
};

// The box that asks for the next disc: what it says (UTF-8: how the disc before went, why the
// disc in the drive was refused, which disc to insert) and the drive, which the user may change.
struct DiscPrompt {
  int32_t disc = 0;  // by the plan's numbers
  int32_t discCount = 0;
  std::string drive;
  std::string text;
};

// When a seam is set it is asked instead of showing the dialog or box.
struct ToolkitSeams {
  // Gets the folder the chooser would open at; answers the chosen folder, or nothing for cancel.
  std::function<std::optional<std::string>(const std::string& startDir)> selectDirectory;
  // Gets the dialog with its settings; answers the file name, or nothing for cancel.
  std::function<std::optional<std::string>(const TSaveDialog& dialog)> saveDialog;
  std::function<void(const std::string& message)> errorBox;
  std::function<void(const std::string& message)> messageBox;
  // What went well; when unset, messageBox is asked.
  std::function<void(const std::string& message)> informationBox;
  // The file and folder choices of the plan's actions, and the number of a disc to check
  // ("disc number"); answers the path or the number, or nothing for cancel.
  std::function<std::optional<std::string>(const PathQuestion& question)> choosePath;
  // The burn dialog, given what it proposes; answers the choice, or nothing for cancel.
  std::function<std::optional<BurnChoice>(const BurnChoice& proposed)> burnDialog;
  // The box that asks for the next disc; answers the drive to burn it in, or nothing to stop.
  std::function<std::optional<std::string>(const DiscPrompt& prompt)> insertDisc;
};
[[nodiscard]] ToolkitSeams& Seams();

// Modal chooser of an existing folder, shown by `show` with the folder it opens at. It opens
// where the last confirmed choice was, or at `currentDir` the first time. On confirmation sets
// `directory` and answers true; on cancel leaves it alone.
[[nodiscard]] bool SelectDirectory(
    std::string& directory, const std::string& currentDir,
    const std::function<std::optional<std::string>(const std::string& startDir)>& show);
// Forgets the folder chosen last, so the next chooser opens at the current folder again.
void ForgetLastDirectory();
// A folder chosen otherwise (dropped on the window): the next chooser opens there, as after a
// choice of its own.
void RememberChosenDirectory(const std::string& directory);

// Hands `message` to the seam if there is one, else to `show`.
void ShowErrorBox(const std::string& message, const std::function<void(const std::string&)>& show);
void ShowMessage(const std::string& message, const std::function<void(const std::string&)>& show);
void ShowInformation(const std::string& message,
                     const std::function<void(const std::string&)>& show);
// The seam's answer to `question` if there is a seam, else `show`'s.
[[nodiscard]] std::optional<std::string> AskPath(
    const PathQuestion& question,
    const std::function<std::optional<std::string>(const PathQuestion&)>& show);
// The seam's answer to the burn dialog if there is a seam, else `show`'s.
[[nodiscard]] std::optional<BurnChoice> AskBurnChoice(
    const BurnChoice& proposed,
    const std::function<std::optional<BurnChoice>(const BurnChoice&)>& show);
// The seam's answer to the box asking for the next disc if there is a seam, else `show`'s.
[[nodiscard]] std::optional<std::string> AskForDisc(
    const DiscPrompt& prompt, const std::function<std::optional<std::string>(const DiscPrompt&)>& show);
// Where the save dialog opens: where the folder chooser left off, else at `currentDir`.
[[nodiscard]] std::string SaveDialogStart(const std::string& currentDir);

// Lines of text in the system's encoding, kept apart from any widget so a million of them stay
// cheap. The text is every line followed by the line end.
class TMemoLines {
 public:
  explicit TMemoLines(std::string_view lineEnd) : lineEnd_(lineEnd) {}

  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Assign(std::vector<std::string> lines) { lines_ = std::move(lines); }
  void Clear();
  [[nodiscard]] int Count() const { return static_cast<int>(lines_.size()); }
  [[nodiscard]] const std::vector<std::string>& Lines() const { return lines_; }
  [[nodiscard]] const std::string& LineEnd() const { return lineEnd_; }
  [[nodiscard]] std::string Text() const;
  // Creates or replaces the file with Text(), whole or not at all. Throws FileCreateError.
  void SaveToFile(const std::string& fileName, bool executable) const;

 private:
  std::string lineEnd_;
  std::vector<std::string> lines_;
};

// One filter of a dialog: its label and its patterns.
struct FileFilter {
  std::string_view label;
  std::vector<std::string_view> patterns;
};
// "SH|*.sh|All|*.a;*.b" → {SH, {*.sh}}, {All, {*.a, *.b}}; a trailing label without a pattern
// and empty patterns are dropped, and so is a filter left with none.
[[nodiscard]] std::vector<FileFilter> SplitFilter(std::string_view filter);
// "*.sh", ".sh" and "sh" all give "sh".
[[nodiscard]] std::string DefaultSuffix(std::string_view defaultExt);
// `fileName` with ".<suffix>" added when its last part has no extension.
[[nodiscard]] std::string WithDefaultExt(const std::string& fileName, std::string_view defaultExt);

}  // namespace discsplit
