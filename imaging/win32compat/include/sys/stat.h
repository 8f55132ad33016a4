/* POSIX's struct stat, which libisofs fills and reads whole, and the file kinds Windows' C
   library has no bits for (a link, a socket, with the values POSIX systems give them).
   Windows' own struct stat has a 16-bit inode number and no block fields. */
#pragma once
#include_next <sys/stat.h>
#include <stdint.h>
#include <sys/types.h>

#define S_IFLNK 0xA000
#define S_IFSOCK 0xC000
#define S_ISLNK(m) (((m) & S_IFMT) == S_IFLNK)
#define S_ISSOCK(m) (((m) & S_IFMT) == S_IFSOCK)

#ifdef __cplusplus
extern "C" {
#endif

struct discsplit_stat {
  _dev_t st_dev;
  uint64_t st_ino;
  mode_t st_mode;
  nlink_t st_nlink;
  uid_t st_uid;
  gid_t st_gid;
  _dev_t st_rdev;
  off_t st_size;
  time_t st_atime;
  time_t st_mtime;
  time_t st_ctime;
  int64_t st_blksize;
  int64_t st_blocks;
};

/* stat() of a UTF-8 path. */
int discsplit_stat(const char *path, struct discsplit_stat *st);

#ifdef __cplusplus
}
#endif

#undef stat
#define stat discsplit_stat
