#pragma once
// The shape of entries as their disc image will hold them: every name, file size and link
// beneath them, read from the folder. Links stay links, as the image keeps them.

#include <string>
#include <vector>

#include "discsplit/planning/iso_accounting.h"

namespace discsplit {

// The entries `names` of `dir` with everything beneath them, in the order of `names`, read on
// the survey's walkers. A folder that cannot be read counts as empty (the survey has already
// said so); a link whose target cannot be read gets an empty target.
[[nodiscard]] std::vector<ImageNode> CollectImageNodes(const std::string& dir,
                                                       const std::vector<std::string>& names);

}  // namespace discsplit
