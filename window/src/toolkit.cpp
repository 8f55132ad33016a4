#include "discsplit/window/toolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStringList>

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

bool SelectDirectory(std::string& directory, QWidget* parent) {
  const std::string start =
      LastDirectory().empty() ? ToSystemPath(QDir::currentPath()) : LastDirectory();
  std::optional<std::string> chosen;
  if (Seams().selectDirectory) {
    chosen = Seams().selectDirectory(start);
  } else {
    QFileDialog dialog(parent, QStringLiteral("Select Directory"), FromSystemText(start));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only folders can be picked; the files stay visible so the user sees what a folder holds.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      chosen = ToSystemPath(dialog.selectedFiles().constFirst());
    }
  }
  if (!chosen) return false;
  LastDirectory() = *chosen;
  directory = *chosen;
  return true;
}

void ForgetLastDirectory() { LastDirectory().clear(); }

bool TSaveDialog::Execute(QWidget* parent) {
  std::optional<std::string> answer;
  if (Seams().saveDialog) {
    answer = Seams().saveDialog(*this);
  } else {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(QtFilter(Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    dialog.setDefaultSuffix(QString::fromStdString(DefaultSuffix(DefaultExt)));
    // Like the platform's dialog, it offers the file saved last.
    if (!FileName.empty()) dialog.selectFile(FromSystemText(FileName));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      answer = ToSystemPath(dialog.selectedFiles().constFirst());
    }
  }
  if (!answer || answer->empty()) return false;
  FileName = WithDefaultExt(*answer, DefaultExt);
  return true;
}

void TMemoLines::Clear() {
  // Give the memory back: the buffer may have held a million lines.
  std::vector<std::string>().swap(lines_);
}

std::string TMemoLines::Text() const {
  size_t total = 0;
  for (const std::string& line : lines_) total += line.size() + lineEnd_.size();
  std::string text;
  text.reserve(total);
  for (const std::string& line : lines_) {
    text += line;
    text += lineEnd_;
  }
  return text;
}

void TMemoLines::SaveToFile(const std::string& fileName, bool executable) const {
  WriteFileReplacing(fileName, Text(), executable);
}

void ShowErrorBox(QWidget* parent, const std::string& message) {
  if (Seams().errorBox) {
    Seams().errorBox(message);
    return;
  }
  QMessageBox::critical(parent, QCoreApplication::applicationName(), FromSystemText(message));
}

void ShowMessage(QWidget* parent, const std::string& message) {
  if (Seams().messageBox) {
    Seams().messageBox(message);
    return;
  }
  QMessageBox::warning(parent, QCoreApplication::applicationName(), FromSystemText(message));
}

QString QtFilter(std::string_view filter) {
  const std::vector<std::string_view> parts = Split(filter, '|');
  QStringList filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (std::string_view pattern : Split(parts[i + 1], ';')) {
      if (!pattern.empty()) patterns << FromSystemText(pattern);
    }
    if (patterns.isEmpty()) continue;
    filters << FromSystemText(parts[i]) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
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

QString FromSystemText(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToSystemPath(const QString& path) {
  // Qt hands out paths with "/" everywhere; a batch script needs the system's own separator.
  return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

QFont FormFont() {
  QFont font;
  if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
    font.setFamilies({QStringLiteral("Tahoma")});
  } else {
    // A sans-serif that has Chinese itself keeps Latin and Chinese text on one baseline and one
    // height; the platform's own sans-serif comes last.
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                      QStringLiteral("Droid Sans Fallback")});
  }
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

}  // namespace discsplit
