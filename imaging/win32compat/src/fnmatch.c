#include "../include/discsplit_fnmatch.h"

#include <stddef.h>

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
        /* A backslash makes the next character an ordinary one; one at the end matches
           nothing, the pattern being no pattern. */
        const int escapes = c == '\\' && !(flags & FNM_NOESCAPE);
        if (escapes && *pattern == '\0') return FNM_NOMATCH;
        const char literal = escapes ? *pattern++ : c;
        if (*at != literal) return FNM_NOMATCH;
        ++at;
        break;
      }
    }
  }
}

int discsplit_fnmatch(const char *pattern, const char *string, int flags) {
  return match_from(pattern, string, string, flags);
}
