/* Windows keeps no POSIX user database: every look-up finds no user, and a caller falls back to
   the number. */
#pragma once
#include <sys/types.h>

struct passwd {
  char *pw_name;
  uid_t pw_uid;
  gid_t pw_gid;
};

struct passwd *getpwnam(const char *name);
struct passwd *getpwuid(uid_t uid);
