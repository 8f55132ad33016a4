#pragma once
// The few operations of a window toolkit the form is built on, shown with Qt: the folder
// chooser, the save dialog, the standard error box. The seams and the script buffer they share
// with every face are in form_toolkit.h.

#include <QFont>
#include <QString>
#include <string>
#include <string_view>

#include "discsplit/window/form_toolkit.h"

class QWidget;

namespace discsplit {

// Modal chooser of an existing folder. It opens where the last confirmed choice was, or at the
// process's current folder the first time. On confirmation sets `directory` and answers true;
// on cancel leaves it alone.
[[nodiscard]] bool SelectDirectory(std::string& directory, QWidget* parent);

// Shows `dialog` over `parent` (or asks the seam); answers whether a name was confirmed.
[[nodiscard]] bool Execute(TSaveDialog& dialog, QWidget* parent);

// Shows `message` in the standard error box (or hands it to the seam).
void ShowErrorBox(QWidget* parent, const std::string& message);
// Shows a notice that is not a failure (or hands it to the seam).
void ShowMessage(QWidget* parent, const std::string& message);

// "SH|*.sh|All|*.a;*.b" → "SH (*.sh);;All (*.a *.b)"; a trailing label without a pattern is
// dropped.
[[nodiscard]] QString QtFilter(std::string_view filter);

// Text in the system's encoding (names, paths, messages) to and from the widgets' strings.
[[nodiscard]] QString FromSystemText(std::string_view text);
[[nodiscard]] std::string ToSystemPath(const QString& path);
// The form's own texts, which are UTF-8.
[[nodiscard]] QString FromUtf8(std::string_view text);

// The form's font: Tahoma of 11 pixels, or a sans-serif of that size that can show Chinese.
[[nodiscard]] QFont FormFont();

}  // namespace discsplit
