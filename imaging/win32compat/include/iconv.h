/* iconv for libisofs on Windows, whose C library has none: the stand-in of discsplit_iconv.h. */
#pragma once
#include "discsplit_iconv.h"

typedef discsplit_iconv_t iconv_t;

#define iconv_open discsplit_iconv_open
#define iconv discsplit_iconv
#define iconv_close discsplit_iconv_close
