/* Shell wildcard matching as POSIX fnmatch: '*', '?' and bracket expressions ("[a-z]",
   "[!x]"), a backslash quoting the next character unless FNM_NOESCAPE, FNM_PATHNAME ('/' only
   by '/') and FNM_PERIOD (a leading '.' only by '.'); no character classes ("[[:alpha:]]"),
   which nothing here asks for. Bytes, not characters: '?' is one byte of a UTF-8 name. The
   flags have glibc's values. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#ifndef FNM_NOMATCH
#define FNM_NOMATCH 1
#define FNM_PATHNAME (1 << 0)
#define FNM_NOESCAPE (1 << 1)
#define FNM_PERIOD (1 << 2)
#endif

int discsplit_fnmatch(const char *pattern, const char *string, int flags);

#ifdef __cplusplus
}
#endif
