/*
 * Shows the entries of one disc in a modal window with a heading, a list and a close button.
 * ShowDiscContentsWindow turns the contents into rows in a View on its own stack, hands the window
 * a pointer to it, makes the controls and stays in RunModal until the window is destroyed, so the
 * View outlives the messages that use it. ViewProc finds the View in the window's user data and
 * passes size changes to LayOut and the list's questions to Notify. Notify writes text, indent and
 * icon for the one cell asked for, and IconOf keeps the icons it has already looked up.
 */
#include "discsplit/window/win32_disc_contents.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "discsplit/window/win32_toolkit.h"

namespace discsplit {
namespace {

// The view's layout at 96 dots per inch.
constexpr int ViewWidth = 620;
constexpr int ViewHeight = 420;
constexpr int Margin = 8;
constexpr int HeadingHeight = 32;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 23;
// Widths of the columns after the name, so column n reads element n - 1; a further column needs a
// width here. They add up to 270: in a client area 620 wide, with a scroll bar of 17, the name
// gets 604 - 291 = 313.
constexpr int NumberColumnWidths[] = {90, 110, 70};

// The state of one open view. The handles stay null until their controls are made, and ViewProc
// takes a null `list` as the sign that there is nothing to lay out or focus yet.
struct View {
  HWND owner = nullptr;
  HWND heading = nullptr;
  HWND list = nullptr;
  HWND close = nullptr;
  int dpi = 96;
  std::vector<DiscContentsRow> rows;
  std::wstring cell;  // the text a cell was last asked for
  // -1 until the shell has been asked once.
  int folderIcon = -1;
  std::map<std::wstring, int> fileIcons;  // by extension

  [[nodiscard]] int Scaled(int pixels) const { return ::MulDiv(pixels, dpi, 96); }
};

// The shell's icon for a folder, or for a file of `name`'s extension, from the name alone: no
// file is looked at.
int IconOf(View& view, const DiscContentsNode& node) {
  if (node.folder && view.folderIcon >= 0) return view.folderIcon;
  std::wstring extension;
  if (!node.folder) {
    // The last dot counts: "a.tar.gz" is looked up as ".gz". A name without a dot has an empty
    // extension, which is a key of the map like the others.
    const size_t dot = node.name.rfind('.');
    if (dot != std::string::npos) extension = WideFromSystem(node.name.substr(dot));
    const auto known = view.fileIcons.find(extension);
    if (known != view.fileIcons.end()) return known->second;
  }
  // Zeroed, so a lookup that fails answers icon 0, and that answer is kept too.
  SHFILEINFOW info{};
  const std::wstring probe = node.folder ? L"folder" : L"file" + extension;
  ::SHGetFileInfoW(probe.c_str(), node.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL,
                   &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
  if (node.folder) {
    view.folderIcon = info.iIcon;
  } else {
    view.fileIcons[extension] = info.iIcon;
  }
  return info.iIcon;
}

// Places the heading at the top, the button at the bottom right and the list between them. At 96
// dots per inch a client area 420 high puts the button at 420 - 8 - 23 = 389 and the list at 8 +
// 32 + 4 = 44, which leaves the list 389 - 8 - 44 = 337.
void LayOut(View& view, HWND window) {
  RECT client{};
  ::GetClientRect(window, &client);
  const int margin = view.Scaled(Margin);
  const int width = client.right - 2 * margin;
  const int buttonTop = client.bottom - margin - view.Scaled(ButtonHeight);
  ::MoveWindow(view.heading, margin, margin, width, view.Scaled(HeadingHeight), TRUE);
  const int listTop = margin + view.Scaled(HeadingHeight) + margin / 2;
  ::MoveWindow(view.list, margin, listTop, width, std::max(0, buttonTop - margin - listTop), TRUE);
  ::MoveWindow(view.close, client.right - margin - view.Scaled(ButtonWidth), buttonTop,
               view.Scaled(ButtonWidth), view.Scaled(ButtonHeight), TRUE);
  // The name takes what the numbers leave.
  int numbers = ::GetSystemMetrics(SM_CXVSCROLL) + 4;
  // The present widths are read back from the list, so a column the user has dragged keeps its
  // width when the window is sized.
  for (int column = 1; column < DiscContentsColumnCount; ++column) {
    numbers += static_cast<int>(::SendMessageW(view.list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
  }
  ::SendMessageW(view.list, LVM_SETCOLUMNWIDTH, 0, std::max(view.Scaled(120), width - numbers));
}

LRESULT Notify(View& view, const NMHDR& header) {
  if (header.hwndFrom != view.list || header.code != LVN_GETDISPINFOW) return 0;
  // The header is the first member of the larger structure, and the answer is written into that
  // same structure, where the list reads it.
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header))->item;
  if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= view.rows.size()) return 0;
  const DiscContentsRow& row = view.rows[static_cast<size_t>(item.iItem)];
  if (item.iSubItem == 0) {
    // The mask says which fields the list wants. The indent counts icon widths, not pixels, so the
    // depth can be given as it is.
    if ((item.mask & LVIF_INDENT) != 0) item.iIndent = row.depth;
    if ((item.mask & LVIF_IMAGE) != 0) item.iImage = IconOf(view, *row.node);
  }
  if ((item.mask & LVIF_TEXT) == 0 || item.pszText == nullptr || item.cchTextMax <= 0) return 0;
  if (item.iSubItem == 0) {
    view.cell = WideFromSystem(row.node->name);
  } else if (item.iSubItem < DiscContentsColumnCount) {
    // The cells leave out the name, so subitem 1 is cell 0. They are UTF-8, while the name above
    // is in the system's code page; the two conversions must not be swapped.
    view.cell = WideFromUtf8(DiscContentsCells(*row.node)[static_cast<size_t>(item.iSubItem - 1)]);
  } else {
    view.cell.clear();
  }
  // The list's buffer size includes the closing null: with room for 260, at most 259 characters
  // are copied.
  const size_t length = std::min(view.cell.size(), static_cast<size_t>(item.cchTextMax) - 1);
  std::copy_n(view.cell.begin(), length, item.pszText);
  item.pszText[length] = L'\0';
  return 0;
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The View arrives with this message. A sizable window gets WM_GETMINMAXINFO even before it, and
  // such early messages go to the default procedure below.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* view = reinterpret_cast<View*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (view == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_SIZE:
      if (view->list != nullptr) LayOut(*view, window);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {view->Scaled(300), view->Scaled(200)};
      return 0;
    }
    case WM_NOTIFY:
      return Notify(*view, *reinterpret_cast<const NMHDR*>(lParam));
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && view->list != nullptr) ::SetFocus(view->list);
      return 0;
    case WM_COMMAND:
      // The close button has the identifier IDCANCEL, which dialog keyboard handling also sends
      // for Escape. Both identifiers go through WM_CLOSE, because the owner is enabled there.
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
        ::SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The owner takes input again before this window goes, so it is the one activated.
      ::EnableWindow(view->owner, TRUE);
      ::DestroyWindow(window);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

// Makes a visible child of no size, which LayOut places later. A failure throws, and the caller
// then destroys the parent with the children made so far.
HWND Add(HWND parent, DWORD exStyle, const wchar_t* kind, const std::wstring& text, DWORD style,
         int id, HFONT font) {
  const HWND control = ::CreateWindowExW(exStyle, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                         0, 0, 0, 0, parent,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                         ::GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) throw std::runtime_error("A control of the disc's view could not be made.");
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

}  // namespace

void ShowDiscContentsWindow(HWND owner, const DiscContents& contents) {
  // Registered once per process. The result is kept either way, so after a failure later calls
  // throw as well.
  static const bool registered = [] {
    WNDCLASSEXW view{};
    view.cbSize = sizeof view;
    view.lpfnWndProc = &ViewProc;
    view.hInstance = ::GetModuleHandleW(nullptr);
    view.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    view.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    view.lpszClassName = DiscContentsClass;
    view.hIcon = ::LoadIconW(view.hInstance, MAKEINTRESOURCEW(1));
    return ::RegisterClassExW(&view) != 0;
  }();
  if (!registered) throw std::runtime_error("The disc's view could not be registered.");

  View view;
  view.owner = owner;
  view.rows = DiscContentsRows(contents);
  {
    HDC screen = ::GetDC(nullptr);
    view.dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    if (view.dpi <= 0) view.dpi = 96;
  }
  // The form answers WM_GETFONT with its own font. It stays the owner's and is not deleted here.
  const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(owner, WM_GETFONT, 0, 0));
  // Made hidden and without a size; the size follows once the controls exist. `&view` is what
  // ViewProc receives in WM_NCCREATE.
  const HWND window = ::CreateWindowExW(
      WS_EX_CONTROLPARENT, DiscContentsClass, WideFromUtf8(DiscContentsTitle(contents.disc)).c_str(),
      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN, 0, 0, 0, 0, owner,
      nullptr, ::GetModuleHandleW(nullptr), &view);
  if (window == nullptr) throw std::runtime_error("The disc's view could not be made.");
  try {
    view.heading = Add(window, 0, WC_STATICW, WideFromUtf8(contents.heading), SS_LEFT | SS_NOPREFIX,
                       DiscContentsHeadingId, font);
    // With LVS_OWNERDATA the list holds a row count and no rows. LVS_SHAREIMAGELISTS keeps it from
    // destroying the icon list, which belongs to the system.
    view.list = Add(window, WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                    WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                        LVS_SHAREIMAGELISTS,
                    DiscContentsListId, font);
    ListView_SetExtendedListViewStyle(view.list, LVS_EX_FULLROWSELECT);
    SHFILEINFOW info{};
    // The call returns the system's small icon list. IconOf asks with the same flags, so its
    // indexes belong to this list.
    const auto icons = reinterpret_cast<HIMAGELIST>(::SHGetFileInfoW(
        L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
        SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    if (icons != nullptr) ::SendMessageW(view.list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons));
    const auto headers = DiscContentsHeaders();
    for (int column = 0; column < DiscContentsColumnCount; ++column) {
      std::wstring text = WideFromUtf8(headers[static_cast<size_t>(column)]);
      LVCOLUMNW settings{};
      settings.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
      settings.fmt = column == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
      // The name's 200 is provisional: LayOut gives that column the remaining width.
      settings.cx = view.Scaled(column == 0 ? 200 : NumberColumnWidths[column - 1]);
      settings.pszText = text.data();
      settings.iSubItem = column;
      ::SendMessageW(view.list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&settings));
    }
    ::SendMessageW(view.list, LVM_SETITEMCOUNT, view.rows.size(), 0);
    view.close = Add(window, 0, WC_BUTTONW, WideFromUtf8(CloseText()),
                     WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, font);
    RECT frame{0, 0, view.Scaled(ViewWidth), view.Scaled(ViewHeight)};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                         WS_EX_CONTROLPARENT);
    RECT area{};
    ::GetWindowRect(owner, &area);
    // Centred over the owner: an owner from 100 to 800 and a width of 640 give (900 - 640) / 2 =
    // 130. Negative positions become 0.
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    ::SetWindowPos(window, nullptr, std::max(0L, (area.left + area.right - width) / 2),
                   std::max(0L, (area.top + area.bottom - height) / 2), width, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    LayOut(view, window);
  } catch (...) {
    ::DestroyWindow(window);
    throw;
  }
  RunModal(window, owner);
}

}  // namespace discsplit
