#pragma once
// The few operations of a window toolkit the form is built on: the folder chooser, the save
// dialog, a text buffer that can be saved, the standard error box. Each dialog has a seam so a
// test or a tool can answer it instead of a person.

#include <QFont>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace discsplit {

class TSaveDialog;

// When a seam is set it is asked instead of showing the dialog or box.
struct ToolkitSeams {
  // Gets the folder the chooser would open at; answers the chosen folder, or nothing for cancel.
  std::function<std::optional<std::string>(const std::string& startDir)> selectDirectory;
  // Gets the dialog with its settings; answers the file name, or nothing for cancel.
  std::function<std::optional<std::string>(const TSaveDialog& dialog)> saveDialog;
  std::function<void(const std::string& message)> errorBox;
  std::function<void(const std::string& message)> messageBox;
};
[[nodiscard]] ToolkitSeams& Seams();

// Modal chooser of an existing folder. It opens where the last confirmed choice was, or at the
// process's current folder the first time. On confirmation sets `directory` and answers true;
// on cancel leaves it alone.
[[nodiscard]] bool SelectDirectory(std::string& directory, QWidget* parent);
// Forgets the folder chosen last, so the next chooser opens at the current folder again.
void ForgetLastDirectory();

// Save-file dialog. `Filter` pairs labels and patterns ("SH|*.sh", patterns split by ';');
// `DefaultExt` ("*.sh" or "sh") is added to a name given without an extension. An existing file
// is replaced without asking.
class TSaveDialog {
 public:
  std::string Filter;
  std::string DefaultExt;
  std::string FileName;  // the chosen file after a confirmed Execute

  [[nodiscard]] bool Execute(QWidget* parent);
};

// Open-file dialog; kept for the form's completeness, nothing opens files.
class TOpenDialog {
 public:
  std::string Filter;
  std::string FileName;
};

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

// Shows `message` in the standard error box (or hands it to the seam).
void ShowErrorBox(QWidget* parent, const std::string& message);
// Shows a notice that is not a failure (or hands it to the seam).
void ShowMessage(QWidget* parent, const std::string& message);

// "SH|*.sh|All|*.a;*.b" → "SH (*.sh);;All (*.a *.b)"; a trailing label without a pattern is
// dropped.
[[nodiscard]] QString QtFilter(std::string_view filter);
// "*.sh", ".sh" and "sh" all give "sh".
[[nodiscard]] std::string DefaultSuffix(std::string_view defaultExt);
// `fileName` with ".<suffix>" added when its last part has no extension.
[[nodiscard]] std::string WithDefaultExt(const std::string& fileName, std::string_view defaultExt);

// Text in the system's encoding (names, paths, messages) to and from the widgets' strings.
[[nodiscard]] QString FromSystemText(std::string_view text);
[[nodiscard]] std::string ToSystemPath(const QString& path);

// The form's font: Tahoma of 11 pixels, or a sans-serif of that size that can show Chinese.
[[nodiscard]] QFont FormFont();

}  // namespace discsplit
