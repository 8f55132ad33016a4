#pragma once
// A computed plan made into disc images, or into path lists for the user's own burning tool,
// the same way for both front ends. Nothing in the chosen folder moves.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/catalog/disc_index.h"
#include "discsplit/imaging/disc_image.h"
#include "discsplit/planning/disc_plan.h"

namespace discsplit {

// One disc a plan's images are made of: its grafts (each entry of the plan on that disc, at its
// own path below the disc's root), its volume id ("PHOTOS_0001") and its file's name
// ("Photos-0001.iso").
struct PlannedImage {
  int32_t disc = 0;
  std::string fileName;
  DiscLayout layout;
};

// The images of `plan`, disc 1 first; `chosenDir` is the folder the plan was made of, whose mode,
// owner and time each disc's root takes. With `followLinks` (as the survey that made the plan
// had it) links go on the discs as what they lead to. With `index` (the plan's, from
// PlanWithDiscIndex) every disc also carries the disc index: the set's catalogue and its own
// SHA256SUMS (disc_index.h).
[[nodiscard]] std::vector<PlannedImage> PlannedImages(const std::string& chosenDir,
                                                      const DiscPlan& plan,
                                                      bool followLinks = false,
                                                      const DiscIndex* index = nullptr);

// A path below the chosen folder, as the system gives it, as a disc names it (UTF-8 on Windows,
// the same bytes elsewhere): what SHA256SUMS lists (MakeDiscIndex's DiscPathOf). On Windows a
// character the code page could not name ('?') is given as long as it can be on the disc.
[[nodiscard]] std::string PathOnDiscOf(const std::string& path);

struct ImagesProgress {
  int32_t disc = 0;        // being written, by its number ("8" when an archive goes on after 7)
  int32_t discCount = 0;   // the last disc's number: in all, for a plan from disc 1
  ImageProgress image;     // of that disc
  int64_t bytesDone = 0;   // of every image, the ones before included
  int64_t bytesPlanned = 0;  // of the images written so far and of this one
};

struct ImagesOptions {
  std::function<void(const ImagesProgress&)> progress;  // on the calling thread
  std::stop_token stop;
};

struct ImagesMade {
  std::vector<std::string> files;        // each image written, in disc order
  std::vector<std::string> overMedium;   // images larger than the plan's medium (the default
                                         // plan counts KB, not the image)
  bool stopped = false;                  // the images before the stop stay; none is half-made
};

// Writes each disc's image into `outDir`, made when it is missing (not the folders above it).
// Refuses before writing anything a folder inside the chosen one (the next survey would take
// the images for entries) and an image name already taken. Throws ImageError with the text to
// show.
[[nodiscard]] ImagesMade WritePlannedImages(const std::vector<PlannedImage>& images,
                                            const std::string& chosenDir,
                                            const std::string& outDir, const DiscPlan& plan,
                                            const ImagesOptions& options = {});

// Writes "0001.list" … one a disc, and "make-discs.sh", the script that images (or, given
// "burn", burns) each disc from its list with xorriso, into `outDir`, made as for images.
// Answers the script's path. Refuses, as images are refused, a folder inside the chosen one
// and a name already taken (a file or a link: nothing is written over or through); a failed
// write removes the files it made, and no other. A disc holding parts of a file has them cut
// out of the file by xorriso (its -cut_out, in the script), and the files made for a disc (join
// scripts, the whole file's checksum, the disc index with its SHA256SUMS, made from the files
// now) are written into "0003.files" beside its list. Throws ImageError with the text to show.
std::string WritePlannedPathLists(const std::vector<PlannedImage>& images,
                                  const std::string& chosenDir, const std::string& outDir);

}  // namespace discsplit
