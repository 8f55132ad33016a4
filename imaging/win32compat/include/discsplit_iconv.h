/* Conversion between the Unicode forms libisofs asks for when file names are UTF-8: UTF-8,
   ASCII, UCS-2BE (Joliet), UTF-16BE/LE and WCHAR_T (UTF-16LE, Windows' wchar_t). Any other
   charset fails at open with EINVAL, as an iconv that does not know it. A character the target
   cannot hold, or bytes that are no character of the source, fail with EILSEQ; a character cut
   off at the end of the input with EINVAL; a full output with E2BIG: as POSIX iconv. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct discsplit_iconv_state *discsplit_iconv_t;

discsplit_iconv_t discsplit_iconv_open(const char *tocode, const char *fromcode);
size_t discsplit_iconv(discsplit_iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                       size_t *outbytesleft);
int discsplit_iconv_close(discsplit_iconv_t cd);

#ifdef __cplusplus
}
#endif
