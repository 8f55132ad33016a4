#pragma once
// A survey's progress on one line of a terminal, redrawn in place and cleared at the end.

#include <iosfwd>
#include <optional>
#include <string>

#include "discsplit/survey/folder_survey.h"

namespace discsplit {

// "3/8 entries, 1234 files, 4.38 GiB: <entry>", at most `columns` − 1 columns wide (a line that
// fills the last column wraps on some terminals, and a wrapped line cannot be redrawn); the
// entry's name is escaped as for a terminal and cut short with "..." when it does not fit.
[[nodiscard]] std::string ProgressText(const SurveyProgress& progress, int columns);

class ProgressLine {
 public:
  ProgressLine(std::ostream& out, int columns) : out_(out), columns_(columns) {}
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Draws over the line shown before. A survey that ends before anything was shown shows
  // nothing, so a quick listing leaves no trace.
  void Show(const SurveyProgress& progress);
  // Draws `text`, no wider than the line, over the line shown before.
  void ShowText(const std::string& text);
  [[nodiscard]] int Columns() const { return columns_; }
  // Blanks the line and puts the cursor back at its start; the next output starts there.
  void Clear();

 private:
  std::ostream& out_;
  int columns_;
  int64_t shownWidth_ = 0;
};

// The width of the terminal `err` writes to, when it is the process's standard error and that
// is a terminal; nothing otherwise, and then no progress is shown.
[[nodiscard]] std::optional<int> ProgressColumns(const std::ostream& err);

// SurveyFolder with `options` (no progress and no stop of their own), its progress on `err`
// while it runs when ProgressColumns(err) has a width.
[[nodiscard]] SurveyResult SurveyShowingProgress(const std::string& dir, SurveyOptions options,
                                                 std::ostream& err);

}  // namespace discsplit
