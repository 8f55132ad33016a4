#include "libisofs_session.h"

#include <libisofs/libisofs.h>

#include <cstring>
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
    // Everything is queued: the file libisofs could not read whole is named only in a message
    // of the lowest severity (ERRFILE). Nothing is printed on a terminal that shows our texts.
    char queue[] = "ALL", print[] = "NEVER", prefix[] = "libisofs";
    iso_set_msgs_severities(queue, print, prefix);
    // By default a source file that cannot be opened or read on becomes zeros in the image
    // (MISHAP), and a file or folder that cannot be added to the tree is left out (SORRY):
    // either would make an image that looks whole but is not. Stop instead.
    char abort[] = "SORRY";
    iso_set_abort_severity(abort);
  });
  if (result < 0) throw ImageError(texts::LibisofsFailed(LibisofsText(result)));
}

void DrainLibisofsMessages(LibisofsProblems& into) {
  static int sorry = [] {
    char name[] = "SORRY";
    int rank = 0;
    iso_text_to_sev(name, &rank);
    return rank;
  }();
  char all[] = "ALL";
  int code = 0, image = 0;
  char text[ISO_MSGS_MESSAGE_LEN] = {};
  char severity[80] = {};
  while (iso_obtain_msgs(all, &code, &image, text, severity) > 0) {
    int rank = 0;
    if (std::strcmp(severity, "ERRFILE") == 0) {
      if (into.unreadFile.empty()) into.unreadFile = text;
    } else if (iso_text_to_sev(severity, &rank) > 0 && rank >= sorry) {
      into.problem = text;
    }
  }
}

std::string TakeLibisofsProblem() {
  LibisofsProblems problems;
  DrainLibisofsMessages(problems);
  return problems.problem;
}

std::string LibisofsText(int code) {
  const char* text = iso_error_to_msg(code);
  return text != nullptr ? text : std::to_string(code);
}

}  // namespace discsplit::imaging_detail
