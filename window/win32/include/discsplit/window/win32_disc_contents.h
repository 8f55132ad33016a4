#pragma once
// A disc's contents as a burning program's data view shows them, in a window of its own over the
// form: the heading with the room left, and a report list of its entries and the files in them,
// each indented below its folder, with sizes. The list asks for its rows as it draws them, so a
// disc of a hundred thousand files opens at once.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "discsplit/window/plan_view.h"

namespace discsplit {

// The window's class, to find it by, and its controls.
inline constexpr wchar_t DiscContentsClass[] = L"TDiscContents";
enum DiscContentsControl : int {
  DiscContentsHeadingId = 301,
  DiscContentsListId = 302,
};

// Shows `contents` over `owner` and returns when the user has closed it; the owner takes no
// input meanwhile.
void ShowDiscContentsWindow(HWND owner, const DiscContents& contents);

}  // namespace discsplit
