// find and verify: a catalogue read back, to find a file's disc or to check a burned disc.

#include <ostream>
#include <stdexcept>

#include "cli_text.h"
#include "commands.h"
#include "discsplit/catalog/archive.h"
#include "discsplit/catalog/plan_catalog.h"
#include "discsplit/catalog/verify.h"
#include "discsplit/cli/cli.h"
#include "discsplit/platform/figures.h"
#include "output.h"
#ifdef DISCSPLIT_IMAGING
#include "discsplit/imaging/iso_disc_reader.h"
#endif

namespace discsplit::cli {
namespace {

// Images are read where the imaging layer is built.
ImageReaderOpener ImageReaders() {
#ifdef DISCSPLIT_IMAGING
  return [](const std::string& path) -> std::unique_ptr<DiscReader> {
    return std::make_unique<IsoDiscReader>(path);
  };
#else
  // No opener here: IsoDiscReader's header is included under the same macro, so this build cannot
  // name the type.
  return nullptr;
#endif
}

}  // namespace

// Searches each catalogue on its own, then merges the results of several into one list. No match
// prints no table and answers ExitFailed, so a script can go by the status alone.
int RunFind(const Options& options, std::ostream& out, std::ostream&) {
  // One catalogue, or a folder of them: the rounds of archives.
  const std::vector<std::string> files = CataloguesAt({options.operands[0]});
  std::vector<CatalogSearch> searches;
  searches.reserve(files.size());
  for (const std::string& file : files) searches.push_back(SearchCatalogFile(file, options.operands[1]));
  // Counted in catalogues, not in matches: two catalogues give the wider table even when one of
  // them holds all the matches. A single one is not merged, and front() below needs at least one
  // path from CataloguesAt.
  const bool withArchive = searches.size() > 1;
  const std::vector<CatalogMatch> matches =
      withArchive ? MergedMatches(std::move(searches)) : std::move(searches.front().matches);
  const auto pathCell = [](const CatalogMatch& match) {
    std::string cell;
    AppendShownEscaped(cell, match.path);
    if (!match.nowAt.empty()) cell += Text("（现在是 %1）", {ShownPath(match.nowAt)});
    return cell;
  };
  // Disc 0 marks a file on no disc, so no folder name is made for it.
  const auto discCell = [](const CatalogMatch& match) {
    return match.disc == 0 ? std::string("-") : DiscFolderName(match.disc);
  };
  OutputBuffer output(out);
  if (!matches.empty() && !withArchive) {
    const std::array<TextColumn, 3> columns{{{Header(DiscColumn), Align::Right},
                                             {Text("盘上路径"), Align::Left},
                                             {Text("大小"), Align::Right}}};
    // The size of the cells' array is part of its type, so the table of three columns and that of
    // four each need their own row callback.
    WriteAligned(
        columns, static_cast<int64_t>(matches.size()),
        [&](int64_t row, std::array<std::string, 3>& cells) {
          const CatalogMatch& match = matches[static_cast<size_t>(row)];
          cells = {discCell(match), pathCell(match), FormatSize(match.size, SizeUnits::Binary)};
        },
        output);
  } else if (!matches.empty()) {
    const std::array<TextColumn, 4> columns{{{Header(DiscColumn), Align::Right},
                                             {Text("盘上路径"), Align::Left},
                                             {Text("大小"), Align::Right},
                                             {Text("归档"), Align::Left}}};
    WriteAligned(
        columns, static_cast<int64_t>(matches.size()),
        [&](int64_t row, std::array<std::string, 4>& cells) {
          const CatalogMatch& match = matches[static_cast<size_t>(row)];
          cells = {discCell(match), pathCell(match), FormatSize(match.size, SizeUnits::Binary),
                   match.archive};
        },
        output);
  }
  output.Finish();
  return matches.empty() ? ExitFailed : ExitDone;
}

int RunVerify(const Options& options, std::ostream& out, std::ostream& err) {
  const Catalog catalog = ReadCatalog(options.operands[0]);
  const std::string& discPath = options.operands[1];
  // --disc wins over a number read from the name. With neither, the command fails before the disc
  // is opened.
  const std::optional<int32_t> disc = options.disc ? options.disc : DiscNumberFromName(discPath);
  if (!disc) {
    throw std::runtime_error(
        Text("从 %1 看不出是第几张盘；请用 %2 给出", {Quoted(discPath), "--disc N"}));
  }
  std::unique_ptr<DiscReader> reader = OpenDiscReader(discPath, ImageReaders());
  // Until here a signal ends the process at once; from here to the return the first one asks the
  // check to stop.
  const SignalStop signals;
  VerifyOptions verifyOptions;
  verifyOptions.stop = signals.Token();
  const std::unique_ptr<ProgressLine> line = ProgressLineOn(err);
  if (line) {
    verifyOptions.progress = [&](const VerifyProgress& progress) {
      line->ShowText(Text("校验：%1/%2 个文件，%3/%4",
                          {std::to_string(progress.files), std::to_string(progress.filesTotal),
                           FormatSize(progress.bytes, SizeUnits::Binary),
                           FormatSize(progress.bytesTotal, SizeUnits::Binary)}));
    };
  }
  const std::optional<VerifyResult> result = VerifyDisc(catalog, *disc, *reader, verifyOptions);
  // Before the report or Signalled writes, so that neither lands behind the progress text.
  if (line) line->Clear();
  // A signal caught after the last file still counts as a stop: the finished result is then
  // dropped unreported.
  if (!result || SignalStop::Caught() != 0) return Signalled(err);
  OutputBuffer output(out);
  for (const std::string& reported : VerifyReport(*result)) {
    output.Line() += SystemText(reported);
    output.EndLine();
  }
  output.Finish();
  // A mismatch is a result, not an error: the report is written in full and the status tells of
  // it.
  return result->Matches() ? ExitDone : ExitFailed;
}

}  // namespace discsplit::cli
