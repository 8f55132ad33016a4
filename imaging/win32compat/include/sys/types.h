/* The POSIX ids of owners and links, which Windows' C library has no types for. */
#pragma once
#include_next <sys/types.h>

typedef unsigned int uid_t;
typedef unsigned int gid_t;
typedef unsigned int nlink_t;
