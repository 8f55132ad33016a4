#pragma once
// The shape of an entry as its disc image will hold it: every name, file size and link beneath
// it, read from the folder. Links stay links, as the image keeps them.

#include <string>

#include "discsplit/planning/iso_accounting.h"

namespace discsplit {

// `name` inside `dir` and everything beneath it. A folder that cannot be read counts as empty
// (the survey has already said so); a link whose target cannot be read gets an empty target.
[[nodiscard]] ImageNode CollectImageNode(const std::string& dir, const std::string& name);

}  // namespace discsplit
