// images: one disc image a disc of a plan, or path lists for the user's own burner.

#include <ostream>
#include <stdexcept>

#include "cli_text.h"
#include "commands.h"
#include "discsplit/cli/cli.h"
#include "discsplit/platform/figures.h"
#include "output.h"
#ifdef DISCSPLIT_IMAGING
#include "discsplit/imaging/plan_images.h"
#endif

namespace discsplit::cli {

int RunImages(const Options& options, std::ostream& out, std::ostream& err) {
#ifdef DISCSPLIT_IMAGING
  // The disc index's catalogue comes from the survey's tree, so the folder is walked once.
  CommandSurvey survey = SurveyForCommand(options, NeedsShapes(options) || !options.noDiscIndex, err);
  const DiscsForCommand discs = PlanDiscsForCommand(options, survey, !options.noDiscIndex);
  const DiscPlan& plan = discs.plan;
  const std::vector<PlannedImage> images =
      PlannedImages(options.dir, plan, options.followLinks, discs.index ? &*discs.index : nullptr);
  OutputBuffer output(out);
  if (options.pathLists) {
    const std::string script = WritePlannedPathLists(images, options.dir, *options.out);
    output.Line() +=
        TextFor("已写出 %1 张盘的路径清单和脚本 %2", static_cast<int64_t>(images.size()),
                {std::to_string(images.size()), ShownPath(script)});
    output.EndLine();
    output.Finish();
    return ExitDone;
  }
  // A signal ends the image being written cleanly: no half-written file stays behind.
  const SignalStop signals;
  ImagesOptions imagesOptions;
  imagesOptions.stop = signals.Token();
  const std::unique_ptr<ProgressLine> line = ProgressLineOn(err);
  if (line) {
    imagesOptions.progress = [&](const ImagesProgress& progress) {
      line->ShowText(Text("映像 %1/%2：%3/%4",
                          {std::to_string(progress.disc), std::to_string(progress.discCount),
                           FormatSize(progress.image.bytesWritten, SizeUnits::Binary),
                           FormatSize(progress.image.bytesPlanned, SizeUnits::Binary)}));
    };
  }
  const ImagesMade made =
      WritePlannedImages(images, options.dir, *options.out, plan, imagesOptions);
  if (line) line->Clear();
  for (const std::string& file : made.files) {
    output.Line() +=
        ShownName(file) + "  " + FormatSize(FindFileSize(file).value_or(0), SizeUnits::Binary);
    output.EndLine();
  }
  if (images.empty()) {
    // Said, not silent: after a round's catalogue was saved before its images, say, the chain
    // holds everything already.
    output.Line() += plan.firstDisc > 1 ? Text("之前的光盘已经全部包含：没有新内容要做映像")
                                        : Text("不需要光盘：没有做映像");
    output.EndLine();
  }
  output.Finish();
  if (made.stopped || SignalStop::Caught() != 0) return Signalled(err);
  for (const std::string& file : made.overMedium) {
    err << ProgramName << ": "
        << Text("警告：%1 比光盘 %2 大；请用 --medium 为真实光盘规划",
                {ShownPath(file), plan.medium.name})
        << '\n';
  }
  return ExitDone;
#else
  (void)options;
  (void)out;
  (void)err;
  throw std::runtime_error(Text("此版本不能制作映像；请用 Linux 版"));
#endif
}

}  // namespace discsplit::cli
