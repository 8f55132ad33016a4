#include "discsplit/window/form_toolkit.h"

#include "discsplit/planning/move_script.h"
#include "discsplit/platform/files.h"

namespace discsplit {

namespace {

// Where the next folder chooser opens; the platform's chooser would move the current directory
// along instead, which would change how every relative path of the process resolves.
std::string& LastDirectory() {
  static std::string directory;
  return directory;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

ToolkitSeams& Seams() {
  static ToolkitSeams seams;
  return seams;
}

bool TSaveDialog::Execute(
    const std::function<std::optional<std::string>(const TSaveDialog&)>& show) {
  const std::optional<std::string> answer = Seams().saveDialog ? Seams().saveDialog(*this)
                                            : show             ? show(*this)
                                                               : std::nullopt;
  if (!answer || answer->empty()) return false;
  FileName = WithDefaultExt(*answer, DefaultExt);
  return true;
}

bool SelectDirectory(
    std::string& directory, const std::string& currentDir,
    const std::function<std::optional<std::string>(const std::string& startDir)>& show) {
  const std::string start = LastDirectory().empty() ? currentDir : LastDirectory();
  const std::optional<std::string> chosen = Seams().selectDirectory ? Seams().selectDirectory(start)
                                            : show                  ? show(start)
                                                                    : std::nullopt;
  if (!chosen) return false;
  LastDirectory() = *chosen;
  directory = *chosen;
  return true;
}

void ForgetLastDirectory() { LastDirectory().clear(); }

void RememberChosenDirectory(const std::string& directory) { LastDirectory() = directory; }

void ShowErrorBox(const std::string& message,
                  const std::function<void(const std::string&)>& show) {
  if (Seams().errorBox) {
    Seams().errorBox(message);
  } else if (show) {
    show(message);
  }
}

void ShowMessage(const std::string& message, const std::function<void(const std::string&)>& show) {
  if (Seams().messageBox) {
    Seams().messageBox(message);
  } else if (show) {
    show(message);
  }
}

void ShowInformation(const std::string& message,
                     const std::function<void(const std::string&)>& show) {
  if (Seams().informationBox) {
    Seams().informationBox(message);
  } else if (Seams().messageBox) {
    Seams().messageBox(message);
  } else if (show) {
    show(message);
  }
}

std::optional<std::string> AskPath(
    const PathQuestion& question,
    const std::function<std::optional<std::string>(const PathQuestion&)>& show) {
  if (Seams().choosePath) return Seams().choosePath(question);
  return show ? show(question) : std::nullopt;
}

std::optional<BurnChoice> AskBurnChoice(
    const BurnChoice& proposed,
    const std::function<std::optional<BurnChoice>(const BurnChoice&)>& show) {
  if (Seams().burnDialog) return Seams().burnDialog(proposed);
  return show ? show(proposed) : std::nullopt;
}

std::optional<std::string> AskForDisc(
    const DiscPrompt& prompt, const std::function<std::optional<std::string>(const DiscPrompt&)>& show) {
  if (Seams().insertDisc) return Seams().insertDisc(prompt);
  return show ? show(prompt) : std::nullopt;
}

std::string SaveDialogStart(const std::string& currentDir) {
  return LastDirectory().empty() ? currentDir : LastDirectory();
}

void TMemoLines::Clear() {
  // Give the memory back: the buffer may have held a million lines.
  std::vector<std::string>().swap(lines_);
}

std::string TMemoLines::Text() const { return LinesText(lines_, lineEnd_); }

void TMemoLines::SaveToFile(const std::string& fileName, bool executable) const {
  WriteFileReplacing(fileName, Text(), executable);
}

std::vector<FileFilter> SplitFilter(std::string_view filter) {
  const std::vector<std::string_view> parts = Split(filter, '|');
  std::vector<FileFilter> filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileFilter one{parts[i], {}};
    for (std::string_view pattern : Split(parts[i + 1], ';')) {
      if (!pattern.empty()) one.patterns.push_back(pattern);
    }
    if (!one.patterns.empty()) filters.push_back(std::move(one));
  }
  return filters;
}

std::string DefaultSuffix(std::string_view defaultExt) {
  if (defaultExt.starts_with('*')) defaultExt.remove_prefix(1);
  if (defaultExt.starts_with('.')) defaultExt.remove_prefix(1);
  return std::string(defaultExt);
}

std::string WithDefaultExt(const std::string& fileName, std::string_view defaultExt) {
  const std::string suffix = DefaultSuffix(defaultExt);
  if (suffix.empty() || fileName.empty()) return fileName;
#ifdef _WIN32
  const size_t lastPart = fileName.find_last_of("/\\");
#else
  const size_t lastPart = fileName.rfind('/');
#endif
  const size_t dot = fileName.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && (lastPart == std::string::npos || dot > lastPart);
  if (hasExtension) return fileName;
  // A name that ends in a separator names a folder; there is nothing to add an extension to.
  if (lastPart == fileName.size() - 1) return fileName;
  return fileName + "." + suffix;
}

}  // namespace discsplit
