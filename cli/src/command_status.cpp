// status: what a folder holds that an archive's discs do not, and what they hold that is gone.

#include <ostream>

#include "cli_text.h"
#include "commands.h"
#include "discsplit/catalog/archive.h"
#include "discsplit/cli/cli.h"
#include "discsplit/platform/figures.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/text_out.h"
#include "output.h"

namespace discsplit::cli {
namespace {

// Every row has three fields: without `onDisc` the line ends in a tab, as in "new", tab, "a.txt",
// tab. `kind` goes in unescaped, so it must hold no tab or line break.
void TsvRow(OutputBuffer& output, std::string_view kind, const std::string& path,
            const std::string& onDisc) {
  std::string& line = output.Line();
  line += kind;
  line += '\t';
  AppendTsvEscaped(line, path);
  line += '\t';
  AppendTsvEscaped(line, onDisc);
  output.EndLine();
}

// An empty list leaves no heading either, so with all lists empty only the closing summary shows.
void Section(OutputBuffer& output, const std::string& heading, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  output.Line() += heading;
  output.EndLine();
  for (const std::string& path : paths) {
    output.Line() += "  ";
    AppendShownEscaped(output.Line(), path);
    output.EndLine();
  }
}

}  // namespace

int RunStatus(const Options& options, std::ostream& out, std::ostream& err) {
  CommandSurvey survey = SurveyForCommand(options, true, err);
  // `true` asks for what is gone too. ArchiveOf answers nothing without --after, so the command
  // must run only with it: the next line reads the archive unasked.
  const std::optional<ArchiveForCommand> archive = ArchiveOf(options, survey, true);
  const ArchiveRound& round = archive->round;
  OutputBuffer output(out);
  // The kinds are fixed words that bypass Text, so the rows read the same in both languages; no
  // summary follows them.
  if (options.tsv) {
    for (const std::string& path : round.added) TsvRow(output, "new", path, {});
    for (const std::string& path : round.changed) TsvRow(output, "changed", path, {});
    for (const auto& [path, onDisc] : round.moved) TsvRow(output, "moved", path, onDisc);
    for (const std::string& path : round.gone) TsvRow(output, "gone", path, {});
    output.Finish();
    return ExitDone;
  }
  const auto count = [](const auto& list) { return std::to_string(list.size()); };
  Section(output, TextFor("新增 %1 个文件：", static_cast<int64_t>(round.added.size()), {count(round.added)}),
          round.added);
  Section(output, TextFor("改动 %1 个文件：", static_cast<int64_t>(round.changed.size()), {count(round.changed)}),
          round.changed);
  // Moved files are pairs of the path now and the path on the disc, so Section, which takes single
  // paths, cannot print them.
  if (!round.moved.empty()) {
    output.Line() += TextFor("改名或移动 %1 个文件（内容已在光盘上）：",
                             static_cast<int64_t>(round.moved.size()), {count(round.moved)});
    output.EndLine();
    for (const auto& [path, onDisc] : round.moved) {
      std::string& line = output.Line();
      line += "  ";
      AppendShownEscaped(line, path);
      line += Text("（光盘上为 %1）", {ShownPath(onDisc)});
      output.EndLine();
    }
  }
  Section(output, TextFor("已删除 %1 个文件（仍在之前的光盘上）：", static_cast<int64_t>(round.gone.size()),
                          {count(round.gone)}),
          round.gone);
  // Each count of files brings its own singular or plural through FilesText, as TextFor chooses by
  // one count only.
  output.Line() += Text("之前的光盘上已有 %1；待归档 %2（%3），从第 %4 张盘起",
                        {FilesText(round.heldFiles), FilesText(round.newFiles),
                         FormatSize(round.newBytes, SizeUnits::Binary), std::to_string(round.firstDisc)});
  output.EndLine();
  output.Finish();
  return ExitDone;
}

}  // namespace discsplit::cli
