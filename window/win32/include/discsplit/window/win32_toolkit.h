#pragma once
// The toolkit operations the form needs, shown with the system's own dialogs: the shell's
// folder chooser, the common open and save dialogs, the task dialog, the message box and a
// small box that asks for a number; and the text between the system's code page, the form's
// UTF-8 texts and the wide strings of the controls.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "discsplit/platform/language.h"
#include "discsplit/window/form_toolkit.h"

namespace discsplit {

// The common controls the window and its boxes are made of.
void InitControls();

// The window's language: DISCSPLIT_LANG when it is set and not empty ("en…" English, anything
// else Chinese), else English for a user whose Windows speaks English and Chinese for every
// other.
[[nodiscard]] Language WindowLanguage(const std::optional<std::string>& asked, LANGID uiLanguage);
// The same for this process: its DISCSPLIT_LANG and the user's language of the system's texts.
[[nodiscard]] Language WindowLanguage();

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
// The filters of a question, "HTML 索引 (*.html);;TSV 表 (*.tsv *.tab)", in the same form:
// each label whole, its patterns those in its last parentheses.
[[nodiscard]] std::wstring QuestionFilter(std::string_view filter);
// The extension a name without one gets in the dialog of `filter`: its first filter's first
// pattern's ("html"); empty when that pattern names none.
[[nodiscard]] std::wstring QuestionDefaultExt(std::string_view filter);

// The shell's chooser of an existing folder, opened at `start`, titled `title` when it is not
// empty; nothing on cancel.
[[nodiscard]] std::optional<std::string> ShowFolderChooser(HWND owner, const std::string& start,
                                                           const std::wstring& title = {});
// The common save dialog with the settings of `dialog`; nothing on cancel.
[[nodiscard]] std::optional<std::string> ShowSaveDialog(HWND owner, const TSaveDialog& dialog);
// The dialogs the plan's actions ask with: a folder, a file to open or to save (asking before
// one is replaced), or a disc to check (an image file, or a mounted disc or folder, as the user
// picks); nothing on cancel.
[[nodiscard]] std::optional<std::string> ShowPathDialogs(HWND owner, const PathQuestion& question);
// A box asking for the number of a disc, from 1 to `most`; nothing on cancel.
[[nodiscard]] std::optional<int32_t> AskDiscNumber(HWND owner, int32_t most);
// The system's message box with the application's title; `icon` is MB_ICONERROR or the like.
void ShowMessageBox(HWND owner, const std::string& systemText, UINT icon);

// Runs `window` as a modal window of `owner`: the owner takes no input until `window` is
// destroyed, which is when this returns. A quit asked for meanwhile is passed on.
void RunModal(HWND window, HWND owner);

// The process's current folder in the system's code page.
[[nodiscard]] std::string CurrentFolder();

// Width of `text` in pixels drawn in `font`.
[[nodiscard]] int TextWidth(HFONT font, const std::wstring& text);

}  // namespace discsplit
