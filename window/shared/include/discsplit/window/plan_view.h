#pragma once
// What the plan panel shows, apart from any toolkit: the plan it shows and what that plan was
// made for, its lines of text, a disc's contents, and the figures of the work under way. Texts
// are UTF-8 in the chosen language; names and paths stay in the system's encoding.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discsplit/catalog/archive.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/catalog/disc_index.h"
#include "discsplit/catalog/verify.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/packing.h"
#include "discsplit/window/plan_choices.h"

namespace discsplit {

// What the discs of the chosen catalogues hold, and what of the folder is left to plan.
struct PlanArchive {
  std::shared_ptr<const HeldSet> held;
  ArchiveRound round;
};

// The plan on show, with what it was made for: the window's actions act on it and on nothing
// else, and it goes as soon as the folder or the choices are no longer those.
struct ShownPlan {
  DiscPlan plan;
  PlanChoices choices;
  std::string folder;       // the chosen folder it was made of
  std::string savedScript;  // where its script was saved, once it was
  // The archive it continues; none for a plan of the whole folder.
  std::shared_ptr<const PlanArchive> archive{};
  // The disc index the plan keeps room for on every disc; none: it keeps none (the plan of
  // the move script), and images and burns made while the index is chosen plan again first.
  std::shared_ptr<const DiscIndex> index{};
};

// "2 张光盘——已是最少".
[[nodiscard]] std::string VerdictText(const DiscPlan& plan);
// "之前的光盘上已有 1,204 个文件（38.2 GiB）；这次规划 96 个文件（2.1 GiB），从第 9 张盘起".
[[nodiscard]] std::string HeldText(const ArchiveRound& round);
// "每张盘上留出 84.0 KiB 给目录清单和 SHA256SUMS": the room the disc index keeps.
[[nodiscard]] std::string IndexRoomText(const DiscIndex& index);
// "第 1 盘：3 项，已用 4,380.1 MB，剩余 0.2 MB": in MB whatever unit the plan counts in.
[[nodiscard]] std::string DiscBarText(const DiscPlan& plan, int32_t disc);
// Parts per thousand of disc `disc` that are used.
[[nodiscard]] int DiscFill(const DiscPlan& plan, int32_t disc);
// What fits on no disc, named; empty when everything fits.
[[nodiscard]] std::string TooBigText(const DiscPlan& plan);
// "脚本已保存到 /x/plan.sh".
[[nodiscard]] std::string ScriptSavedText(const std::string& file);

// One bar a disc: how full it is, in thousandths, and its line.
struct DiscBar {
  int32_t disc = 0;
  int fill = 0;
  std::string text;  // UTF-8
  bool operator==(const DiscBar&) const = default;
};
// What the plan panel shows of the plan on show; for none, only the verdict "not computed".
struct PanelView {
  std::string verdict;      // UTF-8
  std::string tooBig;       // in the system's encoding; empty: the line and its 查看… are hidden
  std::string savedScript;  // in the system's encoding; empty: hidden
  std::vector<DiscBar> bars;
};
[[nodiscard]] PanelView PanelViewOf(const ShownPlan* shown);

// The panel's fixed captions and tips, UTF-8 in the chosen language.
struct PanelCaptions {
  std::string toggleTip;   // on the toggle that opens the panel
  std::string medium;      // before the media
  std::string packing;     // before the strategies
  std::string split;       // the check box that splits folders too big
  std::string showTooBig;  // the button beside what fits on no disc
  std::string barTip;      // on a disc's bar
  std::string checksums;   // the check box beside the catalogue
  std::string onlyNew;     // the check box that plans only what earlier discs do not hold
  std::string chooseCatalogues;  // the button that chooses the catalogues of those discs
  std::string splitFiles;        // the check box that cuts files too big into parts
  std::string splitFilesTip;     // on it: what the parts are for, and what not
  std::string discIndex;         // the check box that puts the disc index on every disc
  std::string discIndexTip;      // on it: what the index is and where it goes
};
[[nodiscard]] PanelCaptions PlanPanelCaptions();
// The toggle's text: it shows whether the panel is open.
[[nodiscard]] std::string PanelToggleText(bool open);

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

// Work or a survey that ends sooner than this shows no box: its outcome just appears.
inline constexpr std::chrono::milliseconds ProgressBoxDelay{250};
// How far a box's bar shows `status`, in thousandths; nothing while the total is not known
// (a busy bar).
[[nodiscard]] std::optional<int> WorkFill(const WorkStatus& status);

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

// The view's title: "第 3 盘", or the entries on no disc for 0.
[[nodiscard]] std::string DiscContentsTitle(int32_t disc);
// The view's columns: name, size, room on the disc in KB, files.
inline constexpr int DiscContentsColumnCount = 4;
[[nodiscard]] std::array<std::string, DiscContentsColumnCount> DiscContentsHeaders();
// A node's cells after its name (UTF-8): its size, its room on the disc in KB, and for a folder
// the files it holds (empty for a file).
[[nodiscard]] std::array<std::string, DiscContentsColumnCount - 1> DiscContentsCells(
    const DiscContentsNode& node);
// The nodes in the order a list shows them, each after its folder, with its depth (0: a root).
struct DiscContentsRow {
  int depth = 0;
  const DiscContentsNode* node = nullptr;
};
[[nodiscard]] std::vector<DiscContentsRow> DiscContentsRows(const DiscContents& contents);
// The button that closes the view.
[[nodiscard]] std::string CloseText();

// When a disc to check is asked for: whether it is an image file or a mounted disc or folder,
// and the dialogs that follow (UTF-8).
struct DiscToCheckTexts {
  std::string question;
  std::string imageButton;
  std::string folderButton;
  std::string imageTitle;
  std::string folderTitle;
};
[[nodiscard]] DiscToCheckTexts DiscToCheckChoice();
// When the catalogues of the discs an archive has are asked for: files or a folder of them.
struct CataloguesTexts {
  std::string question;
  std::string filesButton;
  std::string folderButton;
  std::string filter;
};
[[nodiscard]] CataloguesTexts CataloguesChoice();
// When the number of a disc to check is asked for: the box's title, its question and buttons.
struct DiscNumberTexts {
  std::string title;
  std::string prompt;
  std::string ok;
  std::string cancel;
};
[[nodiscard]] DiscNumberTexts DiscNumberQuestion();

// "1 个文件", "3 项": counts with their nouns, in the chosen language, singular where it is one.
[[nodiscard]] std::string FilesText(int64_t files);
[[nodiscard]] std::string EntriesText(int64_t entries);

}  // namespace discsplit
