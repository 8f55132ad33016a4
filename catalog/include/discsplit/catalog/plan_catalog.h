#pragma once
// A computed plan as the catalogue takes it.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/survey/folder_tree.h"

namespace discsplit {

// Each entry of a plan (a top-level entry, or a part of a split folder named by its path) with
// its disc.
[[nodiscard]] std::vector<CatalogRoot> CatalogRootsOf(const DiscPlan& plan);

// The plan's figures of each disc, in its own unit (KB, or sectors of the disc's image).
[[nodiscard]] std::vector<CatalogDisc> CatalogDiscsOf(const DiscPlan& plan);

// The catalogue of `plan`, made from the tree of the survey it planned (`chosenDir`'s): BuildCatalog
// with the plan's roots, disc figures and too-big list; `options` gives the rest.
[[nodiscard]] std::optional<CatalogBuild> CatalogOfPlan(const std::string& chosenDir,
                                                        const FolderTree& tree,
                                                        const DiscPlan& plan,
                                                        CatalogOptions options);
// The same, reading the folder once more for its tree.
[[nodiscard]] std::optional<CatalogBuild> CatalogOfPlan(const std::string& chosenDir,
                                                        const DiscPlan& plan,
                                                        CatalogOptions options);

// The SHA-256 of a file cut into parts, of each part on a disc and, when `whole`, of the whole
// file, in one read that starts at the first part wanted (the file's start for the whole) and
// ends after the last; none when `stop` ended it. `read`,
// when given, is told the bytes read so far as the read goes on. Throws FileReadError when the
// file cannot be read.
struct SpanDigests {
  std::string whole;               // empty when not wanted
  std::vector<std::string> parts;  // one a part; empty for a part not wanted
};
[[nodiscard]] std::optional<SpanDigests> DigestSpannedFile(
    const std::string& path, const SpannedFile& span, bool whole, const std::stop_token& stop,
    const std::function<void(int64_t)>& read = {});
// How many bytes DigestSpannedFile reads of the file for the same `span` and `whole`.
[[nodiscard]] int64_t SpanBytesToRead(const SpannedFile& span, bool whole);

// `format`, or else the one the extension of `fileName` names (CatalogFormatFor). Throws
// std::runtime_error (in the run's language) when neither says one, so that a catalogue is not
// written in a format its name hides.
[[nodiscard]] CatalogFormat CatalogFormatOf(const std::string& fileName,
                                            std::optional<CatalogFormat> format = std::nullopt);

// Writes `catalog` to `fileName` in CatalogFormatOf(fileName, format), never leaving a cut-off
// file. Throws as CatalogFormatOf does, and FileCreateError.
void SaveCatalog(const Catalog& catalog, const std::string& fileName,
                 std::optional<CatalogFormat> format = std::nullopt);

// The disc a folder or an image holds, from its name: "0003", "Photos-0003.iso",
// "PHOTOS_0003"; nothing when the name does not say.
[[nodiscard]] std::optional<int32_t> DiscNumberFromName(const std::string& path);

}  // namespace discsplit
