#pragma once
// A disc's contents for the user's own burning tool: a list of graft points that
//
//   xorriso -as mkisofs -graft-points -path-list LIST …   or   growisofs … -path-list LIST
//
// read, one line a graft ("DISC_PATH=SOURCE_PATH"), and a POSIX sh script that images (or burns)
// each disc from its list with xorriso and the image options the accounting counts.

#include <span>
#include <string>
#include <vector>

#include "discsplit/imaging/disc_image.h"

namespace discsplit {

// "Photos/2019" → "/Photos/2019=/data/Photos/2019": '\' and '=' escaped with a '\' on both sides,
// as mkisofs reads them. Throws ImageError naming the entry for a path holding a newline, which a
// path list cannot carry.
[[nodiscard]] std::string PathListLine(const Graft& graft);

// Writes one line a graft of `layout` (but parts of files) to `listPath`, a new file: a name already taken (a file, a
// link) is refused. Throws ImageError as PathListLine does, and when the file cannot be made or
// written; a list that failed is removed, and nothing else.
void WritePathList(const DiscLayout& layout, const std::string& listPath);

struct PathListDisc {
  std::string listFile;   // the list, e.g. "0001.list", relative to the script's folder or absolute
  std::string imageFile;  // the image it makes, e.g. "Photos-0001.iso"
  std::string volumeId;
  IsoLevel level = IsoLevel::One;
  // The parts of files too big for a disc, which a path list cannot name: xorriso cuts each
  // out of its file.
  std::vector<Graft> parts{};
};

// A POSIX sh script that makes each disc's image with xorriso from its list, beside the script
// (run it from any folder). With `burn`, it burns each disc instead, asking for the next
// between discs (DEVICE: the script's first argument, /dev/sr0 when none); the other choice
// stays in the script as a comment. Every path is single-quoted. Its comments and what it says
// are in the current language; its commands are the same in every language.
[[nodiscard]] std::string PathListScript(std::span<const PathListDisc> discs, bool burn = false);


}  // namespace discsplit
