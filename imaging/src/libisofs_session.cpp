#include "libisofs_session.h"

#include <libisofs/libisofs.h>

#include <mutex>

#include "discsplit/imaging/disc_image.h"
#include "image_texts.h"

namespace discsplit::imaging_detail {

void EnsureLibisofs() {
  static std::once_flag once;
  static int result = 0;
  std::call_once(once, [] {
    result = iso_init();
    if (result < 0) return;
    // Names are bytes in UTF-8 whatever the locale, as -input-charset UTF-8 reads them.
    char utf8[] = "UTF-8";
    iso_set_local_charset(utf8, 0);
    // Queue what matters for the caller; print nothing on a terminal that shows our own texts.
    char queue[] = "MISHAP", print[] = "NEVER", prefix[] = "libisofs";
    iso_set_msgs_severities(queue, print, prefix);
    // By default a source file that cannot be read becomes zeros in the image, which would
    // make an image that looks whole but is not: stop instead.
    char abort[] = "MISHAP";
    iso_set_abort_severity(abort);
  });
  if (result < 0) throw ImageError(texts::LibisofsFailed(LibisofsText(result)));
}

std::string TakeLibisofsProblem() {
  std::string last;
  char minimum[] = "MISHAP";
  int code = 0, image = 0;
  char text[ISO_MSGS_MESSAGE_LEN] = {};
  char severity[80] = {};
  while (iso_obtain_msgs(minimum, &code, &image, text, severity) > 0) last = text;
  return last;
}

std::string LibisofsText(int code) {
  const char* text = iso_error_to_msg(code);
  return text != nullptr ? text : std::to_string(code);
}

}  // namespace discsplit::imaging_detail
