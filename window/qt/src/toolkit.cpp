#include "discsplit/window/toolkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStringList>
#include <QTranslator>
#include <stdexcept>

#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit {

QIcon ListingIconProvider::icon(IconType type) const {
  return QAbstractFileIconProvider::icon(type);
}

QIcon ListingIconProvider::icon(const QFileInfo& info) const {
  if (info.isRoot()) return icon(Drive);
  return icon(info.isDir() ? Folder : File);
}

QString ListingIconProvider::type(const QFileInfo& info) const {
  if (info.isRoot()) return QStringLiteral("Drive");
  if (info.isDir()) return QStringLiteral("Folder");
  const QString suffix = info.suffix();
  return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}

std::unique_ptr<QFileDialog> MakeFolderChooser(QWidget* parent, const std::string& start,
                                               ListingIconProvider& icons) {
  auto dialog =
      std::make_unique<QFileDialog>(parent, QStringLiteral("Select Directory"), FromSystemText(start));
  dialog->setIconProvider(&icons);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  // Only folders can be picked; the files stay visible so the user sees what a folder holds.
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, false);
  dialog->setWindowModality(Qt::ApplicationModal);
  return dialog;
}

bool SelectDirectory(std::string& directory, QWidget* parent) {
  return SelectDirectory(directory, ToSystemPath(QDir::currentPath()),
                         [parent](const std::string& start) -> std::optional<std::string> {
    ListingIconProvider icons;
    const std::unique_ptr<QFileDialog> dialog = MakeFolderChooser(parent, start, icons);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
      return std::nullopt;
    }
    return ToSystemPath(dialog->selectedFiles().constFirst());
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
    // Like the platform's dialog, it offers the file saved last; before that it opens where the
    // folder chooser left off, as the platform's chooser moves the current folder along.
    if (settings.FileName.empty()) {
      dialog.setDirectory(FromSystemText(SaveDialogStart(ToSystemPath(QDir::currentPath()))));
    } else {
      dialog.selectFile(FromSystemText(settings.FileName));
    }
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

void ShowInformation(QWidget* parent, const std::string& message) {
  ShowInformation(message, [parent](const std::string& text) {
    QMessageBox::information(parent, QCoreApplication::applicationName(), FromSystemText(text));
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

}  // namespace discsplit

// Outside any namespace, as the resource's initialiser is; a static library's resources are
// linked in only when named.
static void InitTranslationResource() { Q_INIT_RESOURCE(discsplit_translations); }

namespace discsplit {

namespace {

bool& QtChinese() {
  static bool chinese = false;
  return chinese;
}

}  // namespace

bool QtSpeaksChinese() { return QtChinese(); }

void InstallTranslation() {
  if (CurrentLanguage() != Language::English) {
    // Qt's own dialogs in the window's language; without Qt's translations they stay English.
    static QTranslator qtbase;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (qtbase.load(QStringLiteral("qtbase_zh_CN"), folder)) {
      QCoreApplication::installTranslator(&qtbase);
      QtChinese() = true;
    }
    return;
  }
  InitTranslationResource();
  // Lives as long as the application: Qt keeps only a pointer to it.
  static QTranslator translator;
  if (!translator.load(QStringLiteral(":/i18n/discsplit_en.qm"))) {
    throw std::runtime_error("The English translation built into the program cannot be loaded");
  }
  QCoreApplication::installTranslator(&translator);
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
