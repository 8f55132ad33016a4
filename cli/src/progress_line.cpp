#include "discsplit/cli/progress_line.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <iostream>
#include <optional>
#include <string_view>
#include <utility>

#include "discsplit/platform/figures.h"
#include "discsplit/platform/text_out.h"
#include "discsplit/platform/utf8.h"

namespace discsplit {
namespace {

constexpr int AssumedColumns = 80;  // a terminal that does not tell its width
constexpr std::string_view Ellipsis = "...";

// `text` (valid UTF-8) cut to at most `columns` columns, with Ellipsis in place of what is cut.
std::string FitToWidth(std::string_view text, int64_t columns) {
  if (DisplayWidth(text) <= columns) return std::string(text);
  const auto room = columns - static_cast<int64_t>(Ellipsis.size());
  if (room < 0) return std::string();
  std::string kept;
  int64_t width = 0;
  for (size_t at = 0; at < text.size();) {
    char32_t codePoint = 0;
    const size_t length = std::max<size_t>(1, DecodeUtf8(text, at, codePoint));
    const std::string_view character = text.substr(at, length);
    width += DisplayWidth(character);
    if (width > room) break;
    kept += character;
    at += character.size();
  }
  kept += Ellipsis;
  return kept;
}

}  // namespace

std::string ProgressText(const SurveyProgress& progress, int columns) {
  const int64_t room = columns - 1;
  std::string counts = std::to_string(progress.entriesDone) + "/" +
                       std::to_string(progress.entriesTotal) + " entries, " +
                       std::to_string(progress.files) + " files, " +
                       FormatSize(progress.bytes, SizeUnits::Binary);
  // Room for the name after ": ", and for at least one character of it before the "...".
  const int64_t left = room - static_cast<int64_t>(counts.size()) - 2;
  if (progress.entry.empty() || left <= static_cast<int64_t>(Ellipsis.size())) {
    return FitToWidth(counts, room);
  }
  return counts + ": " + FitToWidth(ShownName(progress.entry), left);
}

ProgressLine::~ProgressLine() {
  try {
    Clear();
  } catch (...) {
    // A terminal that cannot be written to has nothing left to clear.
  }
}

void ProgressLine::Show(const SurveyProgress& progress) {
  if (progress.finished && shownWidth_ == 0) return;
  ShowText(ProgressText(progress, columns_));
}

void ProgressLine::ShowText(const std::string& text) {
  const int64_t width = DisplayWidth(text);
  std::string line = "\r" + text;
  // Blanks over what a longer line before left behind.
  if (width < shownWidth_) line.append(static_cast<size_t>(shownWidth_ - width), ' ');
  out_ << line << std::flush;
  shownWidth_ = std::max(width, int64_t{1});
}

void ProgressLine::Clear() {
  if (shownWidth_ == 0) return;
  out_ << '\r' << std::string(static_cast<size_t>(shownWidth_), ' ') << '\r' << std::flush;
  shownWidth_ = 0;
}

std::optional<int> ProgressColumns(const std::ostream& err) {
  if (err.rdbuf() != std::cerr.rdbuf()) return std::nullopt;
#ifdef _WIN32
  if (::_isatty(2) == 0) return std::nullopt;
  return AssumedColumns;
#else
  if (::isatty(STDERR_FILENO) == 0) return std::nullopt;
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return AssumedColumns;
  return static_cast<int>(size.ws_col);
#endif
}

SurveyResult SurveyShowingProgress(const std::string& dir, SurveyOptions options,
                                   std::ostream& err) {
  std::optional<ProgressLine> line;
  if (const std::optional<int> columns = ProgressColumns(err)) {
    line.emplace(err, *columns);
    options.progress = [&line](const SurveyProgress& progress) { line->Show(progress); };
  }
  // Nothing can stop a survey without a stop token, so there is always a result.
  SurveyResult result = SurveyFolder(dir, options).value();
  if (line) line->Clear();
  return result;
}

}  // namespace discsplit
