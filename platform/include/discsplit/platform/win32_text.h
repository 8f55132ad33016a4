#pragma once
// Text between the forms the system speaks: the wide (UTF-16) names of its file services, the
// ANSI code page names cross into the table and the script in, and UTF-8 literals.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>
#include <string>
#include <string_view>

namespace discsplit::win32 {

inline UINT AnsiCodePage() {
  static const UINT codePage = ::GetACP();
  return codePage;
}

// False when `bytes` is no valid text of `codePage`; `wide` is then empty.
inline bool MultiByteToWide(UINT codePage, std::string_view bytes, std::wstring& wide) {
  wide.clear();
  if (bytes.empty()) return true;
  if (bytes.size() > INT_MAX) return false;
  const int length = static_cast<int>(bytes.size());
  wide.resize(bytes.size());  // never more UTF-16 units than bytes
  const int written = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                                            wide.data(), static_cast<int>(wide.size()));
  wide.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return written > 0;
}

// A narrow name or path as the system reads it.
inline bool ToWide(std::string_view ansi, std::wstring& wide) {
  return MultiByteToWide(AnsiCodePage(), ansi, wide);
}

inline bool Utf8ToWide(std::string_view utf8, std::wstring& wide) {
  return MultiByteToWide(CP_UTF8, utf8, wide);
}

// `wide` in the ANSI code page. Answers false when some character has no exact equivalent
// there: `ansi` then holds '?' in its place (never a look-alike, which could name another
// file), for showing only.
inline bool ToAnsi(std::wstring_view wide, std::string& ansi) {
  if (wide.empty()) {
    ansi.clear();
    return true;
  }
  if (wide.size() > INT_MAX / 3) {
    ansi.clear();
    return false;
  }
  const UINT codePage = AnsiCodePage();
  const int length = static_cast<int>(wide.size());
  ansi.resize(wide.size() * 3);  // the most any code page takes for one UTF-16 unit
  const int capacity = static_cast<int>(ansi.size());
  if (codePage == CP_UTF8) {
    // UTF-8 holds every character; only a lone surrogate has no form.
    int written = ::WideCharToMultiByte(codePage, WC_ERR_INVALID_CHARS, wide.data(), length,
                                        ansi.data(), capacity, nullptr, nullptr);
    const bool exact = written > 0;
    if (!exact) {
      written = ::WideCharToMultiByte(codePage, 0, wide.data(), length, ansi.data(), capacity,
                                      nullptr, nullptr);
    }
    ansi.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return exact;
  }
  BOOL usedDefault = FALSE;
  // No best fit: "ā" must not quietly become "a", the name of some other file.
  const int written = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), length,
                                            ansi.data(), capacity, "?", &usedDefault);
  ansi.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return written > 0 && usedDefault == FALSE;
}

}  // namespace discsplit::win32
