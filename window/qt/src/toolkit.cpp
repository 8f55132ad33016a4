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

bool SelectDirectory(std::string& directory, QWidget* parent) {
  return SelectDirectory(directory, ToSystemPath(QDir::currentPath()),
                         [parent](const std::string& start) -> std::optional<std::string> {
    QFileDialog dialog(parent, QStringLiteral("Select Directory"), FromSystemText(start));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only folders can be picked; the files stay visible so the user sees what a folder holds.
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ToSystemPath(dialog.selectedFiles().constFirst());
  });
}

bool Execute(TSaveDialog& saveDialog, QWidget* parent) {
  return saveDialog.Execute([parent](const TSaveDialog& settings) -> std::optional<std::string> {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(QtFilter(settings.Filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts));
    dialog.setDefaultSuffix(QString::fromStdString(DefaultSuffix(settings.DefaultExt)));
    // Like the platform's dialog, it offers the file saved last.
    if (!settings.FileName.empty()) dialog.selectFile(FromSystemText(settings.FileName));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ToSystemPath(dialog.selectedFiles().constFirst());
  });
}

void ShowErrorBox(QWidget* parent, const std::string& message) {
  ShowErrorBox(message, [parent](const std::string& text) {
    QMessageBox::critical(parent, QCoreApplication::applicationName(), FromSystemText(text));
  });
}

void ShowMessage(QWidget* parent, const std::string& message) {
  ShowMessage(message, [parent](const std::string& text) {
    QMessageBox::warning(parent, QCoreApplication::applicationName(), FromSystemText(text));
  });
}

QString QtFilter(std::string_view filter) {
  QStringList filters;
  for (const FileFilter& one : SplitFilter(filter)) {
    QStringList patterns;
    for (std::string_view pattern : one.patterns) patterns << FromSystemText(pattern);
    filters << FromSystemText(one.label) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

QString FromSystemText(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
