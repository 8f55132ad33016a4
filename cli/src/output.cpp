/*
 * Writes entries and disc plans as text: tab-separated lines, aligned tables with a summary, or
 * one JSON document. The writers append to the line an OutputBuffer hands out and close it with
 * EndLine, which passes the text to the stream in large pieces. Stream errors are not looked at
 * along the way; Finish has to be called at the end to write the rest and report a failure. In a
 * plan, disc 0 marks an entry that is on no disc.
 */
#include "output.h"

#include <ostream>
#include <stdexcept>
#include <vector>

#include "cli_text.h"
#include "discsplit/platform/figures.h"
#include "discsplit/platform/json.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/folder_listing.h"

namespace discsplit::cli {
namespace {

// In bytes: 1 << 16 is 65536.
constexpr size_t FlushAt = 1 << 16;

// `cells` must have room for at least four strings; WritePlanTable adds its fifth itself. The name
// cell is cleared first because the escaping appends, while the other cells are assigned.
void FillEntryCells(const Entry& entry, std::string* cells) {
  cells[0] = ShownName(ShownKind(entry.kind));
  cells[1].clear();
  AppendShownEscaped(cells[1], entry.name);
  cells[2] = std::to_string(entry.sizeKB);
  cells[3] = FormatSizeKB(entry.sizeKB);
}

// "87.5 %": tenths of a percent, rounded down so that a disc reads 100 only when it is full.
std::string FillText(int64_t used, int64_t capacity) {
  // Without a positive capacity there is no share to show, and a zero would be divided by.
  if (capacity <= 0) return "-";
  // Integer division rounds down: 7 used of 8 gives 7000 / 8 = 875 tenths, shown as "87.5 %".
  // Above INT64_MAX / 1000 multiplying first would overflow, so the division comes first there.
  const int64_t tenths =
      used > INT64_MAX / 1000 ? 1000 * (used / capacity) : used * 1000 / capacity;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

}  // namespace

void OutputBuffer::EndLine() {
  text_ += '\n';
  // The size is tested only at the end of a line, so the buffer can pass FlushAt by the length of
  // the last line.
  if (text_.size() >= FlushAt) Flush();
}

// The stream is flushed before it is tested, because a full disc or closed pipe may show only
// then. A failed stream stays failed, so an error from an earlier Flush is also caught here.
void OutputBuffer::Finish() {
  Flush();
  out_.flush();
  if (!out_) throw std::runtime_error(Text("无法写出结果"));
}

void OutputBuffer::Flush() {
  out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

void WriteTsv(std::span<const Entry> entries, OutputBuffer& output) {
  for (const Entry& entry : entries) {
    std::string& line = output.Line();
    line += KindText(entry.kind);
    line += '\t';
    // Tabs and newlines in a name are escaped, which keeps one entry on one line with four fields.
    AppendTsvEscaped(line, entry.name);
    line += '\t';
    line += std::to_string(entry.sizeKB);
    line += '\t';
    line += entry.disc == NotPlanned ? NoDiscYet : std::to_string(entry.disc);
    output.EndLine();
  }
}

void WriteListing(std::span<const Entry> entries, OutputBuffer& output) {
  const std::array<TextColumn, 4> columns{{{Header(KindColumn), Align::Left},
                                           {Header(NameColumn), Align::Left},
                                           {Header(SizeColumn), Align::Right},
                                           {Text("大小"), Align::Right}}};
  // WriteAligned gets the row count and a function that fills the cells of a given row, so no
  // table of strings is built here.
  WriteAligned(
      columns, static_cast<int64_t>(entries.size()),
      [&](int64_t row, std::array<std::string, 4>& cells) {
        FillEntryCells(entries[static_cast<size_t>(row)], cells.data());
      },
      output);
}

void WritePlanTable(std::span<const Entry> entries, OutputBuffer& output) {
  const std::array<TextColumn, 5> columns{{{Header(KindColumn), Align::Left},
                                           {Header(NameColumn), Align::Left},
                                           {Header(SizeColumn), Align::Right},
                                           {Text("大小"), Align::Right},
                                           {Header(DiscColumn), Align::Right}}};
  WriteAligned(
      columns, static_cast<int64_t>(entries.size()),
      [&](int64_t row, std::array<std::string, 5>& cells) {
        const Entry& entry = entries[static_cast<size_t>(row)];
        FillEntryCells(entry, cells.data());
        // An entry that fits on no disc shows 0 in this column.
        cells[4] = std::to_string(entry.disc);
      },
      output);
}

void WriteDiscSummary(const DiscPlan& plan, OutputBuffer& output) {
  // Ends an empty line, which sets the summary apart from the table before it.
  output.EndLine();
  const std::array<TextColumn, 5> columns{
      {{Header(DiscColumn), Align::Right},
       {Text("项数"), Align::Right},
       {plan.inSectors ? Text("已用扇区") : Text("已用 KB"), Align::Right},
       {plan.inSectors ? Text("剩余扇区") : Text("剩余 KB"), Align::Right},
       {Text("占用"), Align::Right}}};
  WriteAligned(
      columns, plan.discCount,
      [&](int64_t row, std::array<std::string, 5>& cells) {
        const DiscUse& disc = plan.discs[static_cast<size_t>(row)];
        // Rows count from 0 and a plan's discs from 1, and DiscNumber turns the place in the plan
        // into the number shown. Row 0 reads discs[0] but asks for DiscNumber(1).
        cells[0] = std::to_string(plan.DiscNumber(static_cast<int32_t>(row + 1)));
        cells[1] = std::to_string(disc.entries);
        cells[2] = std::to_string(disc.used);
        // Used and capacity are in the same unit, sectors or KB, as the headings chosen above say.
        cells[3] = std::to_string(plan.capacity - disc.used);
        cells[4] = FillText(disc.used, plan.capacity);
      },
      output);
  output.Line() += SystemText(PlanVerdictText({plan.discCount, plan.lowerBound, plan.proven}));
  output.EndLine();
  int64_t unplaced = 0;
  int64_t unplacedKB = 0;
  for (const Entry& entry : plan.entries) {
    if (entry.disc != 0) continue;
    ++unplaced;
    // Entries on no disc can be as big as a size gets; their total stops at the largest one.
    unplacedKB = AddCounts(unplacedKB, entry.sizeKB);
  }
  // Nothing is printed about unplaced entries when everything found a disc.
  if (unplaced > 0) {
    output.Line() += TextFor("放不进任何一张光盘（留在原处）：%1 项，%2 KB", unplaced,
                             {std::to_string(unplaced), std::to_string(unplacedKB)});
    output.EndLine();
    for (const std::string& name : plan.tooBig) {
      output.Line() += "  ";
      AppendShownEscaped(output.Line(), name);
      output.EndLine();
    }
  }
  if (plan.inSectors) {
    output.Line() += Text("映像选项：xorriso -as mkisofs %1", {ImageOptions(IsoLevel::One)});
    output.EndLine();
  }
}

void WriteJson(const DiscPlan& plan, OutputBuffer& output) {
  using Layout = JsonWriter::Layout;
  // Slot 0 collects the entries on no disc and slots 1 to discCount the discs, hence the extra
  // one. The pointers refer to plan.entries, which outlives this call. at() throws if an entry
  // names a disc outside the plan.
  std::vector<std::vector<const Entry*>> entriesOfDisc(static_cast<size_t>(plan.discCount) + 1);
  for (const Entry& entry : plan.entries) {
    entriesOfDisc.at(static_cast<size_t>(entry.disc)).push_back(&entry);
  }
  JsonWriter json(output.Line());
  // Writes only the array, so a Key has to come just before each call. It serves both the discs
  // and the entries on none.
  const auto writeEntries = [&json](const std::vector<const Entry*>& entries) {
    json.BeginArray(Layout::Lines);
    for (const Entry* entry : entries) {
      json.BeginObject(Layout::Inline);
      json.String("kind", entry->kind == EntryKind::Folder ? "folder" : "file");
      json.String("name", entry->name);
      json.Number("kb", entry->sizeKB);
      json.End();
    }
    json.End();
  };
  json.BeginObject(Layout::Lines);
  json.String("medium", plan.medium.name);
  json.Number("capacity_bytes", plan.medium.capacityBytes);
  json.String("unit", plan.inSectors ? "sector" : "KB");
  json.Number("capacity", plan.capacity);
  json.Number("disc_count", plan.discCount);
  json.Number("lower_bound", plan.lowerBound);
  json.Bool("proven", plan.proven);
  json.Key("discs");
  json.BeginArray(Layout::Lines);
  for (int32_t d = 1; d <= plan.discCount; ++d) {
    // `discs` starts at 0 and entriesOfDisc at 1 for the same disc: disc 1 uses discs[0] and
    // entriesOfDisc[1].
    const DiscUse& disc = plan.discs[static_cast<size_t>(d - 1)];
    json.BeginObject(Layout::Inline);
    json.Number("disc", plan.DiscNumber(d));
    json.String("folder", DiscFolderName(plan.DiscNumber(d)));
    json.Number("used", disc.used);
    json.Number("free", plan.capacity - disc.used);
    if (plan.inSectors) json.String("image_options", ImageOptions(disc.level));
    json.Key("entries");
    writeEntries(entriesOfDisc[static_cast<size_t>(d)]);
    json.End();
  }
  json.End();
  json.Key("on_no_disc");
  writeEntries(entriesOfDisc[0]);
  json.End();
  // The only EndLine of the document, after the outermost End: the JSON is built up whole in
  // memory, and an earlier EndLine could flush and clear the text while `json` is still writing.
  output.EndLine();
}

void WriteHeldSummary(const ArchiveRound& round, OutputBuffer& output) {
  output.Line() += Text("之前的光盘上已有 %1（%2）；这次规划 %3（%4），从第 %5 张盘起",
                        {FilesText(round.heldFiles), FormatSize(round.heldBytes, SizeUnits::Binary),
                         FilesText(round.newFiles), FormatSize(round.newBytes, SizeUnits::Binary),
                         std::to_string(round.firstDisc)});
  output.EndLine();
}

}  // namespace discsplit::cli
