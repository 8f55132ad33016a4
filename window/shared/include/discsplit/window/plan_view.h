#pragma once
// What the plan panel shows, apart from any toolkit: the plan it shows and what that plan was
// made for, its lines of text, a disc's contents, and the figures of the work under way. Texts
// are UTF-8 in the chosen language; names and paths stay in the system's encoding.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/catalog/verify.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/packing.h"
#include "discsplit/window/plan_choices.h"

namespace discsplit {

// The plan on show, with what it was made for: the window's actions act on it and on nothing
// else, and it goes as soon as the folder or the choices are no longer those.
struct ShownPlan {
  DiscPlan plan;
  PlanChoices choices;
  std::string folder;       // the chosen folder it was made of
  std::string savedScript;  // where its script was saved, once it was
};

// "2 张光盘——已是最少".
[[nodiscard]] std::string VerdictText(const DiscPlan& plan);
// "第 1 盘：3 项，已用 4,380.1 MB，剩余 0.2 MB": in MB whatever unit the plan counts in.
[[nodiscard]] std::string DiscBarText(const DiscPlan& plan, int32_t disc);
// Parts per thousand of disc `disc` that are used.
[[nodiscard]] int DiscFill(const DiscPlan& plan, int32_t disc);
// What fits on no disc, named; empty when everything fits.
[[nodiscard]] std::string TooBigText(const DiscPlan& plan);
// "脚本已保存到 /x/plan.sh".
[[nodiscard]] std::string ScriptSavedText(const std::string& file);
// "1,234.5 MB".
[[nodiscard]] std::string Megabytes(int64_t bytes);

// The progress of work under way, as a box shows it: a line of text and how far it has come
// (`total` 0: not known).
struct WorkStatus {
  std::string text;
  int64_t done = 0;
  int64_t total = 0;
};
// The box's title and its button, which stops the work (or, for the search for fewer discs,
// ends it with the best plan so far).
struct WorkBox {
  std::string title;
  std::string cancelText;
};

[[nodiscard]] WorkStatus SearchStatus(const PackProgress& progress);
[[nodiscard]] WorkStatus CatalogStatus(const CatalogProgress& progress);
[[nodiscard]] WorkStatus VerifyStatus(const VerifyProgress& progress);
// Disc `disc` of `discCount`, `written` of `planned` bytes of its image.
[[nodiscard]] WorkStatus ImageStatus(int32_t disc, int32_t discCount, int64_t written,
                                     int64_t planned);

// One file or folder on a disc, with what it holds.
struct DiscContentsNode {
  std::string name;  // the last part of its path
  bool folder = false;
  int64_t bytes = 0;     // its size, or a folder's files added up
  int64_t diskKB = 0;    // as the table counts: every file in whole 2048-byte blocks
  int64_t files = 0;     // 1 for a file
  std::vector<DiscContentsNode> children;  // folders first, then by name
};

// A disc's contents as a burning program's data view shows them. Disc 0: what fits on no disc.
struct DiscContents {
  int32_t disc = 0;
  std::string heading;  // what it holds and the room left
  std::vector<DiscContentsNode> roots;
};

// Disc `disc` of `plan`, from the plan's catalogue.
[[nodiscard]] DiscContents ContentsOfDisc(const Catalog& catalog, const DiscPlan& plan,
                                          int32_t disc);

// "1 个文件", "3 项": counts with their nouns, in the chosen language, singular where it is one.
[[nodiscard]] std::string FilesText(int64_t files);
[[nodiscard]] std::string EntriesText(int64_t entries);

}  // namespace discsplit
