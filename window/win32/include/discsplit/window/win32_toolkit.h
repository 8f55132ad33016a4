#pragma once
// The toolkit operations the form needs, shown with the system's own dialogs: the shell's
// folder chooser, the common save dialog and the message box; and the text between the
// system's code page, the form's UTF-8 texts and the wide strings of the controls.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "discsplit/window/form_toolkit.h"

namespace discsplit {

// The form's own texts, which are UTF-8.
[[nodiscard]] std::wstring WideFromUtf8(std::string_view text);
// Names, paths and messages in the system's code page; bytes that are no text there are shown
// as the system's replacement character.
[[nodiscard]] std::wstring WideFromSystem(std::string_view text);
// A path the user chose, in the system's code page, where the file services read it. Throws
// std::runtime_error when some character of it has no exact form there: a look-alike could
// name another file.
[[nodiscard]] std::string SystemPath(std::wstring_view path);

// "BAT|*.bat" → L"BAT\0*.bat\0" with the closing L'\0' of the list; patterns of one filter are
// joined by ';'.
[[nodiscard]] std::wstring SaveDialogFilter(std::string_view filter);

// The shell's chooser of an existing folder, opened at `start`; nothing on cancel.
[[nodiscard]] std::optional<std::string> ShowFolderChooser(HWND owner, const std::string& start);
// The common save dialog with the settings of `dialog`; nothing on cancel.
[[nodiscard]] std::optional<std::string> ShowSaveDialog(HWND owner, const TSaveDialog& dialog);
// The system's message box with the application's title; `icon` is MB_ICONERROR or the like.
void ShowMessageBox(HWND owner, const std::string& systemText, UINT icon);

// The process's current folder in the system's code page.
[[nodiscard]] std::string CurrentFolder();

}  // namespace discsplit
