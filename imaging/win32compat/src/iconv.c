#include "../include/discsplit_iconv.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum form { UTF8, ASCII, UCS2, UTF16, UTF32 };

struct codec {
  enum form form;
  int bigEndian;
};

struct discsplit_iconv_state {
  struct codec from;
  struct codec to;
};

static int same_name(const char *a, const char *b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    const char ca = (*a >= 'a' && *a <= 'z') ? (char)(*a - 'a' + 'A') : *a;
    if (ca != *b) return 0;
  }
  return *a == *b;
}

static int little_endian_machine(void) {
  const uint16_t one = 1;
  return *(const unsigned char *)&one == 1;
}

static int codec_of(const char *name, struct codec *codec) {
  codec->bigEndian = 1;
  if (same_name(name, "UTF-8") || same_name(name, "UTF8")) {
    codec->form = UTF8;
  } else if (same_name(name, "ASCII") || same_name(name, "US-ASCII")) {
    codec->form = ASCII;
  } else if (same_name(name, "UCS-2BE")) {
    codec->form = UCS2;
  } else if (same_name(name, "UTF-16BE")) {
    codec->form = UTF16;
  } else if (same_name(name, "UTF-16LE")) {
    codec->form = UTF16;
    codec->bigEndian = 0;
  } else if (same_name(name, "WCHAR_T")) {
    /* The machine's own wchar_t: UTF-16 on Windows, UTF-32 elsewhere. */
    codec->form = sizeof(wchar_t) == 2 ? UTF16 : UTF32;
    codec->bigEndian = !little_endian_machine();
  } else {
    return 0;
  }
  return 1;
}

static uint32_t read_unit(const unsigned char *p, size_t size, int bigEndian) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = bigEndian ? p[i] : p[size - 1 - i];
    value = (value << 8) | byte;
  }
  return value;
}

static void write_unit(unsigned char *p, size_t size, int bigEndian, uint32_t value) {
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = (unsigned char)(value >> (8 * (size - 1 - i)));
    if (bigEndian) {
      p[i] = byte;
    } else {
      p[size - 1 - i] = byte;
    }
  }
}

static int is_surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

/* The next character of `p` (`n` bytes) into `c`: its length in bytes, 0 when it is cut off
   by the end, -1 when the bytes are no character. */
static int decode(struct codec codec, const unsigned char *p, size_t n, uint32_t *c) {
  switch (codec.form) {
    case ASCII:
      if (p[0] > 0x7F) return -1;
      *c = p[0];
      return 1;
    case UTF8: {
      static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
      size_t length;
      if (p[0] < 0x80) {
        *c = p[0];
        return 1;
      }
      if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2;
        *c = p[0] & 0x1Fu;
      } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3;
        *c = p[0] & 0x0Fu;
      } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4;
        *c = p[0] & 0x07u;
      } else {
        return -1;
      }
      for (size_t i = 1; i < length; ++i) {
        if (i >= n) return 0;
        if ((p[i] & 0xC0) != 0x80) return -1;
        *c = (*c << 6) | (p[i] & 0x3Fu);
      }
      if (*c < least[length] || *c > 0x10FFFF || is_surrogate(*c)) return -1;
      return (int)length;
    }
    case UCS2:
      if (n < 2) return 0;
      *c = read_unit(p, 2, codec.bigEndian);
      return is_surrogate(*c) ? -1 : 2;
    case UTF16: {
      if (n < 2) return 0;
      const uint32_t high = read_unit(p, 2, codec.bigEndian);
      if (!is_surrogate(high)) {
        *c = high;
        return 2;
      }
      if (high >= 0xDC00) return -1;
      if (n < 4) return 0;
      const uint32_t low = read_unit(p + 2, 2, codec.bigEndian);
      if (low < 0xDC00 || low > 0xDFFF) return -1;
      *c = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
      return 4;
    }
    case UTF32:
      if (n < 4) return 0;
      *c = read_unit(p, 4, codec.bigEndian);
      return (*c > 0x10FFFF || is_surrogate(*c)) ? -1 : 4;
  }
  return -1;
}

/* `c` into `out` (`room` bytes): its length, 0 when it does not fit, -1 when the form has no
   place for it. */
static int encode(struct codec codec, uint32_t c, unsigned char *out, size_t room) {
  size_t length;
  switch (codec.form) {
    case ASCII:
      if (c > 0x7F) return -1;
      if (room < 1) return 0;
      out[0] = (unsigned char)c;
      return 1;
    case UTF8:
      length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      if (room < length) return 0;
      if (length == 1) {
        out[0] = (unsigned char)c;
        return 1;
      }
      for (size_t i = length - 1; i > 0; --i) {
        out[i] = (unsigned char)(0x80 | (c & 0x3F));
        c >>= 6;
      }
      out[0] = (unsigned char)((0xF00u >> length) | c);
      return (int)length;
    case UCS2:
      if (c > 0xFFFF) return -1;
      if (room < 2) return 0;
      write_unit(out, 2, codec.bigEndian, c);
      return 2;
    case UTF16:
      if (c <= 0xFFFF) {
        if (room < 2) return 0;
        write_unit(out, 2, codec.bigEndian, c);
        return 2;
      }
      if (room < 4) return 0;
      write_unit(out, 2, codec.bigEndian, 0xD800 + ((c - 0x10000) >> 10));
      write_unit(out + 2, 2, codec.bigEndian, 0xDC00 + ((c - 0x10000) & 0x3FF));
      return 4;
    case UTF32:
      if (room < 4) return 0;
      write_unit(out, 4, codec.bigEndian, c);
      return 4;
  }
  return -1;
}

discsplit_iconv_t discsplit_iconv_open(const char *tocode, const char *fromcode) {
  struct codec to, from;
  if (tocode == NULL || fromcode == NULL || !codec_of(tocode, &to) || !codec_of(fromcode, &from)) {
    errno = EINVAL;
    return (discsplit_iconv_t)-1;
  }
  discsplit_iconv_t cd = malloc(sizeof *cd);
  if (cd == NULL) {
    errno = ENOMEM;
    return (discsplit_iconv_t)-1;
  }
  cd->from = from;
  cd->to = to;
  return cd;
}

size_t discsplit_iconv(discsplit_iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf,
                       size_t *outbytesleft) {
  /* No shift states in these forms: a call without input only resets, which changes nothing. */
  if (inbuf == NULL || *inbuf == NULL) return 0;
  while (*inbytesleft > 0) {
    uint32_t c = 0;
    const int read = decode(cd->from, (const unsigned char *)*inbuf, *inbytesleft, &c);
    if (read <= 0) {
      errno = read == 0 ? EINVAL : EILSEQ;
      return (size_t)-1;
    }
    const int written = encode(cd->to, c, (unsigned char *)*outbuf, *outbytesleft);
    if (written <= 0) {
      errno = written == 0 ? E2BIG : EILSEQ;
      return (size_t)-1;
    }
    *inbuf += read;
    *inbytesleft -= (size_t)read;
    *outbuf += written;
    *outbytesleft -= (size_t)written;
  }
  return 0;
}

int discsplit_iconv_close(discsplit_iconv_t cd) {
  if (cd == NULL || cd == (discsplit_iconv_t)-1) {
    errno = EBADF;
    return -1;
  }
  free(cd);
  return 0;
}
