#pragma once
// The few operations of a window toolkit the form is built on, shown with Qt: the folder
// chooser, the save dialog, the standard error box. The seams and the script buffer they share
// with every face are in form_toolkit.h.

#include <QAbstractFileIconProvider>
#include <QFont>
#include <QString>
#include <memory>
#include <string>
#include <string_view>

#include "discsplit/window/form_toolkit.h"

class QFileDialog;
class QWidget;

namespace discsplit {

// Modal chooser of an existing folder. It opens where the last confirmed choice was, or at the
// process's current folder the first time. On confirmation sets `directory` and answers true;
// on cancel leaves it alone.
[[nodiscard]] bool SelectDirectory(std::string& directory, QWidget* parent);

// Icons and type names for the folder chooser, from what a listing tells (folder, file, drive)
// and the name's extension only. Qt's own provider reads a file's first bytes to find its type,
// and a read can block for good: /proc/kmsg, a pipe, a slow network mount.
class ListingIconProvider final : public QAbstractFileIconProvider {
 public:
  [[nodiscard]] QIcon icon(IconType type) const override;
  [[nodiscard]] QIcon icon(const QFileInfo& info) const override;
  [[nodiscard]] QString type(const QFileInfo& info) const override;
};

// The folder chooser as SelectDirectory shows it, opening at `start`; it lists files too, with
// `icons` for them (which must outlive it).
[[nodiscard]] std::unique_ptr<QFileDialog> MakeFolderChooser(QWidget* parent,
                                                             const std::string& start,
                                                             ListingIconProvider& icons);

// Shows `dialog` over `parent` (or asks the seam); answers whether a name was confirmed.
[[nodiscard]] bool Execute(TSaveDialog& dialog, QWidget* parent);

// Shows `message` in the standard error box (or hands it to the seam).
void ShowErrorBox(QWidget* parent, const std::string& message);
// Shows a notice that is not a failure but asks for attention (or hands it to the seam).
void ShowMessage(QWidget* parent, const std::string& message);
// Shows what went well (or hands it to the seam).
void ShowInformation(QWidget* parent, const std::string& message);

// "SH|*.sh|All|*.a;*.b" → "SH (*.sh);;All (*.a *.b)"; a trailing label without a pattern is
// dropped.
[[nodiscard]] QString QtFilter(std::string_view filter);

// Text in the system's encoding (names, paths, messages) to and from the widgets' strings.
[[nodiscard]] QString FromSystemText(std::string_view text);
[[nodiscard]] std::string ToSystemPath(const QString& path);
// The form's own texts, which are UTF-8.
[[nodiscard]] QString FromUtf8(std::string_view text);

// Installs the English of the stored form's captions (lrelease's output of i18n/discsplit_en.ts,
// built into the program) when the chosen language is English; the Chinese needs none. In
// Chinese, Qt's own dialogs and buttons speak Chinese too, from Qt's translations where they are
// installed. Call it once the application object exists and before the form is made. Throws when
// the built-in translation cannot be loaded.
void InstallTranslation();
// Whether Qt's own texts ("Cancel", "Look in:") are in Chinese now.
[[nodiscard]] bool QtSpeaksChinese();

// The form's font: Tahoma of 11 pixels, or a sans-serif of that size that can show Chinese.
[[nodiscard]] QFont FormFont();

}  // namespace discsplit
