// The progress line: its text, how it is drawn and cleared, and that it appears only on a
// terminal.

#include "discsplit/cli/progress_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "discsplit/platform/text_out.h"
#include "discsplit/survey/folder_listing.h"
#include "output_lines.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using testing::ReadAll;
using testing::TempTree;

SurveyProgress Progress(int64_t done, int64_t total, int64_t files, int64_t bytes,
                        std::string entry) {
  SurveyProgress progress;
  progress.entriesDone = done;
  progress.entriesTotal = total;
  progress.files = files;
  progress.bytes = bytes;
  progress.entry = std::move(entry);
  return progress;
}

TEST(ProgressText, CountsThenTheEntryCutToTheTerminal) {
  constexpr int64_t GiB = int64_t{1} << 30;
  const struct {
    const char* name;
    SurveyProgress progress;
    int columns;
    std::string text;
  } cases[] = {
      {"counts and entry", Progress(3, 8, 1234, 4589843 * int64_t{1024}, "top3"), 80,
       "3/8 entries, 1234 files, 4.38 GiB: top3"},
      {"no entry yet", Progress(0, 0, 0, 0, ""), 80, "0/0 entries, 0 files, 0 B"},
      {"a long name is cut", Progress(1, 2, 3, GiB, std::string(100, 'n')), 40,
       "1/2 entries, 3 files, 1 GiB: nnnnnnn..."},
      {"just fits", Progress(1, 2, 3, GiB, "123456"), 36, "1/2 entries, 3 files, 1 GiB: 123456"},
      {"one column short", Progress(1, 2, 3, GiB, "1234567"), 36,
       "1/2 entries, 3 files, 1 GiB: 123..."},
      {"wide characters are not split",
       Progress(1, 2, 3, GiB, "\xe7\x9b\xae\xe5\xbd\x95\xe7\x9b\xae\xe5\xbd\x95"), 36,
       "1/2 entries, 3 files, 1 GiB: \xe7\x9b\xae..."},
      {"control bytes are escaped", Progress(0, 1, 0, 0, "a\nb\x1b[2J"), 80,
       "0/1 entries, 0 files, 0 B: a\\nb\\x1B[2J"},
      {"no room for the name", Progress(10, 20, 30, GiB, "name"), 34,
       "10/20 entries, 30 files, 1 GiB"},
      {"no room for the counts", Progress(10, 20, 30, GiB, "name"), 12, "10/20 en..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = ProgressText(c.progress, c.columns);
    EXPECT_EQ(text, c.text);
    EXPECT_LT(DisplayWidth(text), c.columns);
  }
}

TEST(ProgressLine, RedrawsInPlaceAndClearsWhatItDrew) {
  std::ostringstream out;
  const SurveyProgress longer = Progress(1, 9, 100, 0, "a-long-entry-name");
  const SurveyProgress shorter = Progress(2, 9, 200, 0, "b");
  const std::string first = ProgressText(longer, 80);
  const std::string second = ProgressText(shorter, 80);
  {
    ProgressLine line(out, 80);
    line.Show(longer);
    EXPECT_EQ(out.str(), "\r" + first);
    line.Show(shorter);
    const std::string blanks(first.size() - second.size(), ' ');
    EXPECT_EQ(out.str(), "\r" + first + "\r" + second + blanks);
    out.str("");
    line.Clear();
    EXPECT_EQ(out.str(), "\r" + std::string(second.size(), ' ') + "\r");
    out.str("");
    line.Clear();  // nothing left to clear
    EXPECT_EQ(out.str(), "");
    line.Show(shorter);
  }
  // Its end clears what is still shown.
  EXPECT_EQ(out.str(), "\r" + second + "\r" + std::string(second.size(), ' ') + "\r");
}

TEST(ProgressLine, AQuickSurveyShowsNothingAndASlowOneItsLastFigures) {
  SurveyProgress last = Progress(4, 4, 10, 0, "");
  last.finished = true;
  std::ostringstream quick;
  {
    ProgressLine line(quick, 80);
    line.Show(last);
  }
  EXPECT_EQ(quick.str(), "");

  std::ostringstream slow;
  ProgressLine line(slow, 80);
  line.Show(Progress(1, 4, 5, 0, "x"));
  line.Show(last);
  EXPECT_NE(slow.str().find(ProgressText(last, 80)), std::string::npos);
}

// Runs `check` in a child whose standard error is `fd`; its exit code is the answer.
int WithStandardError(int fd, const std::function<int()>& check) {
  std::cerr.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::dup2(fd, STDERR_FILENO) < 0) ::_exit(100);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Terminal {
  explicit Terminal(unsigned short columns) {
    if (::openpty(&controller, &device, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty");
    }
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = 24;
    ::ioctl(device, TIOCSWINSZ, &size);
  }
  ~Terminal() {
    ::close(device);
    ::close(controller);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // What the program wrote to the terminal so far.
  std::string Drain() const {
    std::string text;
    ::fcntl(controller, F_SETFL, ::fcntl(controller, F_GETFL) | O_NONBLOCK);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(controller, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }

  int controller = -1;
  int device = -1;
};

TEST(ProgressColumns, OnlyStandardErrorOnATerminalShowsProgress) {
  const auto columnsOfCerr = [] {
    const std::optional<int> columns = ProgressColumns(std::cerr);
    return columns ? *columns : 0;
  };
  Terminal wide(57);
  EXPECT_EQ(WithStandardError(wide.device, columnsOfCerr), 57);
  Terminal unsized(0);
  EXPECT_EQ(WithStandardError(unsized.device, columnsOfCerr), 80);

  TempTree scratch;
  const int file = ::open(scratch.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(WithStandardError(file, columnsOfCerr), 0);
  ::close(file);
  // Another stream is never the terminal, even while standard error is one.
  EXPECT_EQ(WithStandardError(wide.device, [] {
              std::ostringstream other;
              return ProgressColumns(other).has_value() ? 1 : 0;
            }),
            0);
}

// The rows of a listing as one text, to pass out of a child.
std::string RowsText(const EntryTable& table, const SurveyReport& report) {
  std::string text;
  for (int i = 0; i < table.Count(); ++i) {
    text += table.Cell(i, NameColumn) + "=" + table.Cell(i, SizeColumn) + "\n";
  }
  return text + "unreadable=" + std::to_string(report.unreadable) + "\n";
}

TEST(SurveyShowingProgress, SameRowsOnAnyStandardErrorAndATerminalIsLeftClean) {
  TempTree scratch;
  for (int i = 0; i < 3000; ++i) {
    scratch.Folder("tree/d" + std::to_string(i % 60));
    scratch.Write("tree/d" + std::to_string(i % 60) + "/f" + std::to_string(i),
                 std::string(static_cast<size_t>(i % 5000), 'x'));
  }
  const std::string dir = scratch.Path("tree");
  EntryTable expected;
  SurveyReport expectedReport;
  ListFolder(dir, expected, expectedReport);
  const std::string expectedRows = RowsText(expected, expectedReport);

  const auto listInChild = [&](const std::string& resultFile) {
    return [&dir, resultFile] {
      const SurveyResult result = SurveyShowingProgress(dir, {}, std::cerr);
      std::ofstream(resultFile, std::ios::binary)
          << RowsText(TableOf(result.entries), result.report);
      return 0;
    };
  };

  const int errFile = ::open(scratch.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(WithStandardError(errFile, listInChild(scratch.Path("rows-file"))), 0);
  ::close(errFile);
  EXPECT_EQ(ReadAll(scratch.Path("rows-file")), expectedRows);
  EXPECT_EQ(ReadAll(scratch.Path("err")), "");  // never progress where no one watches

  Terminal terminal(60);
  EXPECT_EQ(WithStandardError(terminal.device, listInChild(scratch.Path("rows-tty"))), 0);
  EXPECT_EQ(ReadAll(scratch.Path("rows-tty")), expectedRows);
  // Whatever was drawn is blanked again, and the cursor is back at the line's start.
  const std::string shown = terminal.Drain();
  if (!shown.empty()) {
    const size_t lastDraw = shown.rfind('\r', shown.size() - 2);
    ASSERT_NE(lastDraw, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(lastDraw + 1), std::string(shown.size() - lastDraw - 2, ' ') + "\r");
    EXPECT_EQ(shown.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace discsplit
