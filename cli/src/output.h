#pragma once
// How the command line writes what it found: large pieces of output, columns aligned on a
// terminal, and the listing and plan as a table, as TSV and as JSON.

#include <algorithm>
#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "discsplit/catalog/archive.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/platform/text_out.h"
#include "discsplit/survey/entry.h"

namespace discsplit::cli {

// Collects output in large pieces: a listing of a million rows should not cost a million writes.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::ostream& out) : out_(out) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  std::string& Line() { return text_; }
  void EndLine();
  // Throws when the output could not be written, so a cut-off listing is not reported as done.
  void Finish();

 private:
  void Flush();
  std::ostream& out_;
  std::string text_;
};

enum class Align { Left, Right };

struct TextColumn {
  std::string header;
  Align align;
};

// Writes rows of cells in columns two blanks apart, aligned by their width on a terminal.
// `cellsOf(row, cells)` fills the cells of a row; it is called twice a row (widths, then text),
// so no copy of a large table is kept.
template <size_t N, typename CellsOf>
void WriteAligned(const std::array<TextColumn, N>& columns, int64_t rowCount, CellsOf cellsOf,
                  OutputBuffer& output) {
  std::array<int64_t, N> widths{};
  for (size_t c = 0; c < N; ++c) widths[c] = DisplayWidth(columns[c].header);
  std::array<std::string, N> cells;
  for (int64_t row = 0; row < rowCount; ++row) {
    cellsOf(row, cells);
    for (size_t c = 0; c < N; ++c) widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
  }
  const auto writeLine = [&](const auto& texts) {
    std::string& line = output.Line();
    size_t pendingBlanks = 0;  // a left-aligned last column gets no trailing blanks
    for (size_t c = 0; c < N; ++c) {
      const std::string_view text = texts[c];
      const auto padding = static_cast<size_t>(widths[c] - DisplayWidth(text));
      if (c > 0) pendingBlanks += 2;
      if (columns[c].align == Align::Right) pendingBlanks += padding;
      line.append(pendingBlanks, ' ');
      line += text;
      pendingBlanks = columns[c].align == Align::Left ? padding : 0;
    }
    output.EndLine();
  };
  std::array<std::string_view, N> headers;
  for (size_t c = 0; c < N; ++c) headers[c] = columns[c].header;
  writeLine(headers);
  for (int64_t row = 0; row < rowCount; ++row) {
    cellsOf(row, cells);
    writeLine(cells);
  }
}

// One row a line: kind, name, size in KB, disc (four blanks before a plan), tab-separated.
void WriteTsv(std::span<const Entry> entries, OutputBuffer& output);
// The listing as the window shows it, with each size in binary units beside it.
void WriteListing(std::span<const Entry> entries, OutputBuffer& output);
// The same with each entry's disc.
void WritePlanTable(std::span<const Entry> entries, OutputBuffer& output);
// A line a disc (entries, used, left, fill), the verdict and what fits on no disc.
void WriteDiscSummary(const DiscPlan& plan, OutputBuffer& output);
// The whole plan as JSON.
void WriteJson(const DiscPlan& plan, OutputBuffer& output);

// How much of the folder an archive's earlier discs hold, and what this plan adds.
void WriteHeldSummary(const ArchiveRound& round, OutputBuffer& output);

}  // namespace discsplit::cli
