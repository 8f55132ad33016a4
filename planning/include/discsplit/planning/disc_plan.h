#pragma once
// The compute action, once for every front end: order the entries by size, give each a disc,
// check the chosen folder's disc folders and build the script's lines. The command line plans
// the survey's entries as they are; the window plans the rows of its entry table, read back as
// it reads them (ComputeDiscPlan).

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/planning/disc_assignment.h"
#include "discsplit/planning/file_span.h"
#include "discsplit/planning/iso_accounting.h"
#include "discsplit/planning/medium.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/planning/packing.h"
#include "discsplit/survey/entry.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/survey/folder_tree.h"

namespace discsplit {

// How a plan is made. Each member has the window's behaviour as its default; a choice added
// later comes as a member with a default too, so a caller that does not make it stays as it is.
struct PlanOptions {
  // How ComputeDiscPlan reads the table's size cells back; the entries' own sizes need no read.
  SizeCellRead sizeRead = SizeCellRead::Int32;
  ScriptFlavour flavour = NativeScriptFlavour();
  // `dvd` packs the sizes in KB with the classic rule; any other medium packs what each entry
  // adds to the disc's image (the entries' shapes) so every image fits.
  Medium medium = MediumByName("dvd");
  PackStrategy strategy = PackStrategy::LargestFirst;
  // A folder too big for a disc is replaced by its children, again and again down to parts that
  // fit; each part keeps its path below the disc folder.
  bool splitOversize = false;
  // A file too big for a disc is cut into parts that fill discs (file_span.h), and a folder too
  // big is split as for splitOversize, down to such files. Only for images, burns and path
  // lists: a move script cannot move a part of a file, so the plan then has no script.
  bool splitFiles = false;
  // The number of the plan's first disc: an archive that grows goes on after the discs it
  // already has (8 after 7), in the folders' names, the images' names and their volume ids.
  int32_t firstDisc = 1;
  // Files made for every disc and put at its root (the disc index), of these names and sizes:
  // each disc keeps their room as if they were entries of its own, so a disc that carries them
  // still fits. A plan keeping room is never the classic one.
  std::vector<ImageNode> discFiles{};
  // For `Fewest`: the search's time, a way to end it early and its progress.
  std::chrono::milliseconds budget{1000};
  std::stop_token stop;
  std::function<void(const PackProgress&)> progress;
};

// One disc of a plan, in the plan's unit.
struct DiscUse {
  int32_t entries = 0;
  // KB for `dvd`; the image's sectors, its structure included, otherwise; both with the room
  // kept for the files made for every disc (PlanOptions::discFiles).
  int64_t used = 0;
  IsoLevel level = IsoLevel::One;
};

struct DiscPlan {
  int32_t discCount = 0;
  std::vector<std::string> scriptLines;  // without line ends; ScriptText makes the file's bytes

  Medium medium;
  bool inSectors = false;      // DiscUse::used and capacity in 2048-byte sectors, not KB
  int64_t capacity = 0;        // of one disc, in that unit
  std::vector<DiscUse> discs;  // disc 1 first; discCount of them
  // What disc 1 of the plan is called: the entries and `discs` count from 1, and their discs
  // are named (folders, images, catalogues) from this number on.
  int32_t firstDisc = 1;
  int32_t lowerBound = 0;      // no plan of these entries needs fewer discs
  bool proven = false;         // discCount is the fewest possible
  std::vector<std::string> tooBig;  // names (paths for parts) of what fits on no disc
  // Every entry, or part of a split folder named by its path, with its disc (0: on none),
  // smallest first, as the script moves them.
  std::vector<Entry> entries;
  // With splitFiles, each file cut into parts; `entries` holds each part, named by its path.
  std::vector<SpannedFile> spans;

  // The number disc `disc` (from 1) of the plan goes by; 0 stays 0.
  [[nodiscard]] int32_t DiscNumber(int32_t disc) const {
    return disc < 1 ? disc : disc + firstDisc - 1;
  }
};

// Plans `entries` (a survey's, of the folder `chosenDir`; empty: none was chosen) and builds the
// script that makes the disc folders in `chosenDir` and moves the entries into them.
// A real medium, or a split, needs the entries' shapes: from `tree` (a survey that kept it),
// else read from the folder.
// The script names the folder by its full path as the system resolves `chosenDir`
// (ResolveFolderPath), so it moves what a listing of `chosenDir` read and can tell at run time
// whether the folder was swapped for a link.
// Throws PlanError as BuildScriptPlan does or when a disc folder is taken (CheckDiscFolders), and
// FolderPathError when the folder has no full path.
[[nodiscard]] DiscPlan PlanDiscs(std::vector<Entry> entries, const std::string& chosenDir,
                                 const PlanOptions& options, const FolderTree* tree = nullptr);

// The window's compute on its entry table: sorts `table` by size as its header click does,
// reads the sizes back as `options.sizeRead` says, plans them as PlanDiscs does and writes every
// row's disc into it. With splitOversize a folder that is split leaves the table and its parts
// come in, named by their paths below `chosenDir` ("Photos/2019"), and the table is sorted by
// size again. `packItems` holds one record a row while the classic assignment runs and is left
// for the caller to empty.
// Throws ConvertError for a size cell the read refuses (the table is sorted, no disc cell is
// written), and, with the disc cells written, what PlanDiscs throws.
[[nodiscard]] DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                                       const PlanOptions& options,
                                       std::vector<TPackItem>& packItems);
[[nodiscard]] DiscPlan ComputeDiscPlan(EntryTable& table, const std::string& chosenDir,
                                       const PlanOptions& options = {});

}  // namespace discsplit
