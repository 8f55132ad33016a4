#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <errno.h>
#include <fnmatch.h>
#include <grp.h>
#include <langinfo.h>
#include <pwd.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

char *nl_langinfo(nl_item item) {
  static char utf8[] = "UTF-8";
  static char empty[] = "";
  return item == CODESET ? utf8 : empty;
}

struct passwd *getpwnam(const char *name) {
  (void)name;
  return NULL;
}

struct passwd *getpwuid(uid_t uid) {
  (void)uid;
  return NULL;
}

struct group *getgrnam(const char *name) {
  (void)name;
  return NULL;
}

struct group *getgrgid(gid_t gid) {
  (void)gid;
  return NULL;
}

/* Whether `c` matches the bracket expression after its '[' at `*pattern`; moves `*pattern`
   past its ']'. Answers -1 when there is no closing ']' (the '[' is then an ordinary
   character). */
static int bracket_matches(const char **pattern, char c, int flags) {
  const char *p = *pattern;
  const int negate = *p == '!' || *p == '^';
  if (negate) ++p;
  int matched = 0;
  int first = 1;
  for (;; first = 0) {
    if (*p == '\0') return -1;
    if (*p == ']' && !first) break;
    char low = *p;
    if (low == '\\' && !(flags & FNM_NOESCAPE) && p[1] != '\0') low = *++p;
    char high = low;
    if (p[1] == '-' && p[2] != ']' && p[2] != '\0') {
      p += 2;
      high = *p;
      if (high == '\\' && !(flags & FNM_NOESCAPE) && p[1] != '\0') high = *++p;
    }
    ++p;
    if ((unsigned char)c >= (unsigned char)low && (unsigned char)c <= (unsigned char)high)
      matched = 1;
  }
  *pattern = p + 1;
  return matched != negate;
}

/* A leading period, or one right after a '/' with FNM_PATHNAME, is matched only by a period. */
static int period_is_hidden(const char *string, const char *at, int flags) {
  return (flags & FNM_PERIOD) && *at == '.' &&
         (at == string || ((flags & FNM_PATHNAME) && at[-1] == '/'));
}

static int match_from(const char *pattern, const char *string, const char *at, int flags) {
  for (;;) {
    const char c = *pattern++;
    switch (c) {
      case '\0':
        return *at == '\0' ? 0 : FNM_NOMATCH;
      case '?':
        if (*at == '\0' || ((flags & FNM_PATHNAME) && *at == '/') ||
            period_is_hidden(string, at, flags))
          return FNM_NOMATCH;
        ++at;
        break;
      case '*':
        while (*pattern == '*') ++pattern;
        if (period_is_hidden(string, at, flags)) return FNM_NOMATCH;
        for (;; ++at) {
          if (match_from(pattern, string, at, flags) == 0) return 0;
          if (*at == '\0' || ((flags & FNM_PATHNAME) && *at == '/')) return FNM_NOMATCH;
        }
      case '[': {
        if (*at == '\0' || ((flags & FNM_PATHNAME) && *at == '/') ||
            period_is_hidden(string, at, flags))
          return FNM_NOMATCH;
        const char *after = pattern;
        const int result = bracket_matches(&after, *at, flags);
        if (result < 0) {
          if (*at != '[') return FNM_NOMATCH;
        } else if (!result) {
          return FNM_NOMATCH;
        } else {
          pattern = after;
        }
        ++at;
        break;
      }
      default: {
        /* A backslash makes the next character an ordinary one; a trailing one is itself. */
        const char literal =
            (c == '\\' && !(flags & FNM_NOESCAPE) && *pattern != '\0') ? *pattern++ : c;
        if (*at != literal) return FNM_NOMATCH;
        ++at;
        break;
      }
    }
  }
}

int fnmatch(const char *pattern, const char *string, int flags) {
  return match_from(pattern, string, string, flags);
}

int discsplit_stat(const char *path, struct discsplit_stat *st) {
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, NULL, 0);
  wchar_t *wide = units > 0 ? malloc((size_t)units * sizeof(wchar_t)) : NULL;
  if (wide == NULL) {
    errno = units > 0 ? ENOMEM : ENOENT;
    return -1;
  }
  MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, units);
  struct _stat64 found;
  const int result = _wstat64(wide, &found);
  free(wide);
  if (result != 0) return -1;
  memset(st, 0, sizeof *st);
  st->st_dev = found.st_dev;
  st->st_ino = found.st_ino;
  st->st_mode = found.st_mode;
  st->st_nlink = (nlink_t)found.st_nlink;
  st->st_rdev = found.st_rdev;
  st->st_size = found.st_size;
  st->st_atime = found.st_atime;
  st->st_mtime = found.st_mtime;
  st->st_ctime = found.st_ctime;
  st->st_blksize = 2048;
  st->st_blocks = (found.st_size + 511) / 512;
  return 0;
}
