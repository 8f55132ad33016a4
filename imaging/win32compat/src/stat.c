#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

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
