#pragma once
// The commands, each answering its exit status, and what several of them share: the survey of
// the folder with its warnings, the plan, a stop on Ctrl-C or SIGTERM.

#include <functional>
#include <future>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "discsplit/catalog/archive.h"
#include "discsplit/catalog/disc_index.h"
#include "discsplit/cli/progress_line.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/survey/folder_survey.h"
#include "options.h"

namespace discsplit::cli {

int RunList(const Options& options, std::ostream& out, std::ostream& err);
int RunPlan(const Options& options, std::ostream& out, std::ostream& err);
int RunCatalog(const Options& options, std::ostream& out, std::ostream& err);
int RunImages(const Options& options, std::ostream& out, std::ostream& err);
int RunStatus(const Options& options, std::ostream& out, std::ostream& err);
int RunFind(const Options& options, std::ostream& out, std::ostream& err);
int RunVerify(const Options& options, std::ostream& out, std::ostream& err);
int RunBurn(const Options& options, std::ostream& out, std::ostream& err);
int RunDrives(const Options& options, std::ostream& out, std::ostream& err);

// Surveys `options.dir`, its progress on `err` when that is a terminal, and warns on `err` of
// what could not be read. With `keepTree` the result holds the tree the plan's shapes and a
// catalogue's rows come from, so the folder is walked once. Throws when the folder is missing,
// no folder or cannot be read.
// With --after the archive's catalogues are read on a second thread while the folder is walked.
struct CommandSurvey : SurveyResult {
  std::future<HeldSet> held;  // with --after, until ArchiveOf takes it
  std::ostream* warnings = nullptr;  // where ArchiveOf warns
};
[[nodiscard]] CommandSurvey SurveyForCommand(const Options& options, bool keepTree,
                                             std::ostream& err);

// Whether the plan needs the entries' shapes: a real medium, or a split.
[[nodiscard]] bool NeedsShapes(const Options& options);

// An archive's earlier discs, read from the catalogues of --after, set against the folder.
struct ArchiveForCommand {
  HeldSet held;
  ArchiveRound round;
};

// With --after, what of the surveyed folder the earlier discs hold (the survey kept its tree).
// `report`: what is gone too (status). Warns when no file of the folder is in the catalogues.
[[nodiscard]] std::optional<ArchiveForCommand> ArchiveOf(const Options& options,
                                                         CommandSurvey& survey,
                                                         bool report = false);

// The plan of a surveyed folder, as `options` ask for it: with --after only what `archive`
// does not hold yet, its discs numbered on from the archive's.
[[nodiscard]] DiscPlan PlanForCommand(const Options& options, CommandSurvey& survey,
                                      const ArchiveForCommand* archive = nullptr);

// The plan as PlanForCommand makes it, but with `withIndex` the room of the disc index kept on
// each disc and the index itself: the discs images and burns make (unless --no-disc-index),
// and what plan and catalog describe with --disc-index. With the index, the survey must have
// kept its tree.
struct DiscsForCommand {
  DiscPlan plan;
  std::optional<DiscIndex> index;
};
[[nodiscard]] DiscsForCommand PlanDiscsForCommand(const Options& options, CommandSurvey& survey,
                                                  bool withIndex,
                                                  const ArchiveForCommand* archive = nullptr);

// Warns on `err` that `report`'s parts of `dir` could not be read, naming the first few.
void WarnIncomplete(const std::string& dir, const SurveyReport& report, std::ostream& err);

// A progress line on `err` when that is a terminal, else none.
[[nodiscard]] std::unique_ptr<ProgressLine> ProgressLineOn(std::ostream& err);

// While it lives, SIGINT (Ctrl-C) and SIGTERM ask the work in hand to stop, instead of ending the
// process at once, so that nothing half-written is left behind; a second one ends the process
// as the system would. A command they stopped ends with ExitSignalled.
class SignalStop {
 public:
  SignalStop();
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  [[nodiscard]] std::stop_token Token() const { return stop_.get_token(); }
  // The signal that asked for the stop, 0 when none did.
  [[nodiscard]] static int Caught();

 private:
  std::stop_source stop_;
  void (*beforeInt_)(int);
  void (*beforeTerm_)(int);
  std::jthread watcher_;
};

// The end of a command a signal stopped, once it has cleaned up.
int Signalled(std::ostream& err);

// The frame of a long command: while it lives, Ctrl-C and SIGTERM ask the work to stop
// (SignalStop), and the work's progress is a line on `err` when that is a terminal.
class LongWork {
 public:
  explicit LongWork(std::ostream& err) : line_(ProgressLineOn(err)) {}

  [[nodiscard]] std::stop_token Token() const { return signals_.Token(); }
  // A progress report that shows `textOf(progress)` on the line; none without a terminal.
  template <typename Progress, typename TextOf>
  [[nodiscard]] std::function<void(const Progress&)> Shown(TextOf textOf) const {
    if (!line_) return nullptr;
    return [line = line_.get(), textOf](const Progress& progress) {
      line->ShowText(textOf(progress));
    };
  }
  // The work is over: the line is blanked for what the command writes next.
  void Ended() const {
    if (line_) line_->Clear();
  }

 private:
  SignalStop signals_;
  std::unique_ptr<ProgressLine> line_;
};

}  // namespace discsplit::cli
