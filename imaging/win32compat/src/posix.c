#include <grp.h>
#include <langinfo.h>
#include <pwd.h>
#include <stddef.h>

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
