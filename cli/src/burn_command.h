#pragma once
// The burn and drives commands: the plan's discs burned one after another and read back.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stop_token>
#include <string>

#include "discsplit/planning/disc_plan.h"
#include "discsplit/survey/folder_tree.h"

namespace discsplit {
struct DiscIndex;
}  // namespace discsplit

namespace discsplit::cli {

struct BurnRequest {
  std::optional<std::string> drive;  // --drive; none: the system's only drive
  std::optional<int32_t> firstDisc;  // --disc N or N-M
  int32_t lastDisc = 0;
  std::optional<double> speed;  // --speed, a multiple of the medium's 1x; 0: the fastest
  bool dummy = false;           // --dummy
};

// What is wrong with a value of --disc ("3", "2-5") or --speed ("8", "2.4x", "max"), or
// nothing once `request` holds it.
[[nodiscard]] std::optional<std::string> StoreDiscRange(BurnRequest& request, const std::string& value);
[[nodiscard]] std::optional<std::string> StoreSpeed(BurnRequest& request, const std::string& value);

// Whether the standard input is a terminal, where a disc can be asked for.
[[nodiscard]] bool InputIsTerminal();

// What keeps the request from running here, before anything is planned: discs to ask for with
// no terminal to ask on.
[[nodiscard]] std::optional<std::string> BurnUsageProblem(const BurnRequest& request, bool interactive);

// Checks the drive before the plan is made, so that a drive that cannot be used fails at once.
// Answers the drive's address. Throws BurnError.
[[nodiscard]] std::string CheckedDrive(const BurnRequest& request);

struct BurnRun {
  std::string dir;
  std::string drive;
  bool followLinks = false;
  bool interactive = false;  // asks for each disc on `in` (a terminal), "insert disc N of M"
  std::stop_token stop;
  const DiscIndex* index = nullptr;  // the plan's disc index, put on every disc; none: left out
};

// Burns the discs the request names (all of them, asked for one by one, when it names none) and
// reads each back against its catalogue, made from `tree` (the survey's, of `run.dir`). Answers
// the exit status; stopped by `run.stop`, it answers ExitDone after saying what state the disc is
// in, and the caller tells the signal. Throws with the text to show: a disc not in the plan, a
// medium refused (when not asking), a failed write (with the disc's state), a disc that does not
// match what was planned.
[[nodiscard]] int BurnPlannedDiscs(const BurnRequest& request, const BurnRun& run,
                                   const DiscPlan& plan, const FolderTree& tree, std::istream& in,
                                   std::ostream& out, std::ostream& err);

// The drives and their discs; with `request.drive`, that one drive (a pseudo drive too).
// Answers ExitFailed when there is none.
[[nodiscard]] int ListDrivesCommand(const BurnRequest& request, std::ostream& out, std::ostream& err);

}  // namespace discsplit::cli
