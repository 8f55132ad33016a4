/* fnmatch for libisofs on Windows, whose C library has none (it matches the paths to leave out
   with it): the one of discsplit_fnmatch.h. */
#pragma once
#include "discsplit_fnmatch.h"

#define fnmatch discsplit_fnmatch
