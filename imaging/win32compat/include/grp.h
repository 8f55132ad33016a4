/* Windows keeps no POSIX group database: every look-up finds no group. */
#pragma once
#include <sys/types.h>

struct group {
  char *gr_name;
  gid_t gr_gid;
};

struct group *getgrnam(const char *name);
struct group *getgrgid(gid_t gid);
