// catalog: the catalogue of a plan, written without moving anything.

#include <ostream>

#include "cli_text.h"
#include "commands.h"
#include "discsplit/catalog/plan_catalog.h"
#include "discsplit/cli/cli.h"
#include "discsplit/platform/figures.h"
#include "output.h"

namespace discsplit::cli {

int RunCatalog(const Options& options, std::ostream& out, std::ostream& err) {
  // One walk: the plan's shapes and the catalogue's rows come from the survey's tree.
  CommandSurvey survey = SurveyForCommand(options, true, err);
  const std::optional<ArchiveForCommand> archive = ArchiveOf(options, survey);
  const DiscPlan plan =
      PlanDiscsForCommand(options, survey, options.discIndex, archive ? &*archive : nullptr).plan;
  const SignalStop signals;
  CatalogOptions catalogOptions;
  catalogOptions.stop = signals.Token();
  catalogOptions.checksums = options.checksums;
  const std::unique_ptr<ProgressLine> line = ProgressLineOn(err);
  if (line) {
    catalogOptions.progress = [&](const CatalogProgress& progress) {
      line->ShowText(Text("校验和：%1/%2 个文件，%3/%4",
                          {std::to_string(progress.files), std::to_string(progress.filesTotal),
                           FormatSize(progress.bytes, SizeUnits::Binary),
                           FormatSize(progress.bytesTotal, SizeUnits::Binary)}));
    };
  }
  std::optional<CatalogBuild> build =
      CatalogOfPlan(options.dir, *survey.tree, plan, catalogOptions);
  if (line) line->Clear();
  if (!build || SignalStop::Caught() != 0) return Signalled(err);
  if (!build->report.Complete()) WarnIncomplete(options.dir, build->report, err);
  // Already in the system's text, as every failure's message is.
  for (const std::string& unhashed : build->unhashed)
    err << ProgramName << ": " << unhashed << '\n';
  Catalog& catalog = build->catalog;
  // The newest catalogue answers for the whole folder: what earlier discs hold is in it too.
  if (archive) {
    ApplyArchive(catalog, archive->round, archive->held);
  } else {
    catalog.archive = NewArchiveId();
  }
  SaveCatalog(catalog, *options.out, options.format);
  int64_t files = 0;
  int64_t filesOnNoDisc = 0;
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.isFolder) continue;
    ++files;
    if (entry.disc == 0 && !entry.isLink) ++filesOnNoDisc;
  }
  OutputBuffer output(out);
  if (SignalStop::Caught() != 0) return Signalled(err);  // the catalogue is whole: it stays
  output.Line() +=
      TextFor("目录清单已保存到 %1：%2 个文件，%3 张光盘", plan.discCount,
              {ShownPath(*options.out), std::to_string(files), std::to_string(plan.discCount)});
  output.EndLine();
  if (options.checksums && filesOnNoDisc > 0) {
    output.Line() += TextFor("不在任何光盘上的 %1 个文件没有计算校验和", filesOnNoDisc,
                             {std::to_string(filesOnNoDisc)});
    output.EndLine();
  }
  output.Finish();
  return ExitDone;
}

}  // namespace discsplit::cli
