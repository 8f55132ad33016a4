#include "burn_command.h"

#include <chrono>
#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cli_text.h"
#include "discsplit/cli/cli.h"
#include "discsplit/cli/progress_line.h"
#include "discsplit/platform/figures.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/text_out.h"
#include "options.h"
#ifdef DISCSPLIT_BURNING
#include <poll.h>
#include <unistd.h>

#include "discsplit/burning/burn.h"
#include "discsplit/burning/drives.h"
#include "discsplit/catalog/verify.h"
#include "discsplit/imaging/plan_images.h"
#endif

namespace discsplit::cli {
namespace {

// A multiple of 1x beyond any drive: a typing slip, not a speed.
constexpr double MaxSpeed = 100;

}  // namespace

std::optional<std::string> StoreDiscRange(BurnRequest& request, const std::string& value) {
  if (request.firstDisc) return Text("%1 给出了两次", {"--disc"});
  const size_t dash = value.find('-');
  const std::optional<int32_t> first = PlainNumber(std::string_view(value).substr(0, dash));
  const std::optional<int32_t> last =
      dash == std::string::npos ? first : PlainNumber(std::string_view(value).substr(dash + 1));
  if (!first || !last || *first < 1 || *last < *first)
    return Text("%1 需要一个盘号 N 或一段盘号 N-M（从 1 起，M 不小于 N）", {"--disc"});
  request.firstDisc = *first;
  request.lastDisc = *last;
  return std::nullopt;
}

std::optional<std::string> StoreSpeed(BurnRequest& request, const std::string& value) {
  if (request.speed) return Text("%1 给出了两次", {"--speed"});
  if (value == "max") {
    request.speed = 0;
    return std::nullopt;
  }
  std::string number = value;
  if (!number.empty() && (number.back() == 'x' || number.back() == 'X')) number.pop_back();
  // Digits with at most one point: no sign, no exponent, nothing after.
  const bool plain = !number.empty() && number.find_first_not_of("0123456789.") == std::string::npos &&
                     number.find('.') == number.rfind('.') && number.front() != '.' && number.back() != '.';
  const double speed = plain ? std::strtod(number.c_str(), nullptr) : 0;
  if (!plain || speed <= 0 || speed > MaxSpeed)
    return Text("%1 需要光盘 1 倍速的倍数（如 4、8x、2.4x，至多 100）或 max", {"--speed"});
  request.speed = speed;
  return std::nullopt;
}

#ifdef DISCSPLIT_BURNING

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<std::string> BurnUsageProblem(const BurnRequest& request, bool interactive) {
  if (!request.firstDisc && !interactive)
    return Text("没有终端可以询问换盘：请用 %1 给出要刻录的盘", {"--disc N[-M]"});
  return std::nullopt;
}

namespace {

std::string PlainSize(int64_t bytes) { return FormatSize(bytes, SizeUnits::Binary); }

std::string Duration(int64_t seconds) {
  if (seconds < 90) return Text("%1 秒", {std::to_string(seconds)});
  return Text("%1 分钟", {std::to_string((seconds + 30) / 60)});
}

std::string OneDecimal(double value) {
  const auto tenths = static_cast<int64_t>(std::llround(value * 10));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string BurnProgressText(int32_t disc, int32_t discCount, const BurnProgress& progress) {
  const std::string which = std::to_string(disc) + "/" + std::to_string(discCount);
  switch (progress.phase) {
    case BurnProgress::Phase::Writing: {
      const int64_t percent = progress.bytesTotal > 0 ? progress.bytesWritten * 100 / progress.bytesTotal : 0;
      std::string text = Text("第 %1 张盘：%2%，%3/%4", {which, std::to_string(percent),
                                                        PlainSize(progress.bytesWritten),
                                                        PlainSize(progress.bytesTotal)});
      if (progress.bytesPerSecond > 0) {
        std::string speed = OneDecimal(progress.bytesPerSecond / 1e6) + " MB/s";
        if (progress.speedFactor > 0) speed += " (" + OneDecimal(progress.speedFactor) + "x)";
        text += Text("，%1", {speed});
      }
      if (progress.secondsLeft) text += Text("，还需 %1", {Duration(*progress.secondsLeft)});
      return text;
    }
    case BurnProgress::Phase::Closing: return Text("第 %1 张盘：正在封盘……", {which});
    case BurnProgress::Phase::Reloading: return Text("第 %1 张盘：正在重新装入光盘……", {which});
    case BurnProgress::Phase::Verifying:
      return Text("第 %1 张盘：读回校验 %2/%3 个文件，%4/%5",
                  {which, std::to_string(progress.verify.files), std::to_string(progress.verify.filesTotal),
                   PlainSize(progress.verify.bytes), PlainSize(progress.verify.bytesTotal)});
  }
  return which;
}

// The catalogue disc `disc` is read back against, with its progress on the terminal.
std::optional<Catalog> DiscCatalog(const BurnRun& run, const DiscPlan& plan, const FolderTree& tree,
                                   int32_t disc, ProgressLine* line) {
  const std::string number =
      std::to_string(plan.DiscNumber(disc)) + "/" + std::to_string(plan.DiscNumber(plan.discCount));
  CatalogOptions options;
  options.followLinks = run.followLinks;
  options.stop = run.stop;
  if (line != nullptr) {
    options.progress = [&](const CatalogProgress& progress) {
      line->ShowText(progress.hashing
                         ? Text("第 %1 张盘：校验和 %2/%3 个文件，%4/%5",
                                {number, std::to_string(progress.files), std::to_string(progress.filesTotal),
                                 PlainSize(progress.bytes), PlainSize(progress.bytesTotal)})
                         : Text("第 %1 张盘：读取目录，%2 个文件", {number, std::to_string(progress.files)}));
    };
  }
  std::optional<Catalog> catalog = CatalogOfPlannedDisc(run.dir, tree, plan, disc, options);
  if (line != nullptr) line->Clear();
  return catalog;
}

// Asks for disc `disc` on the terminal; false when nothing more comes from it, or when stopped
// while waiting (a signal does not end a read from a terminal).
bool AskForDisc(int32_t disc, int32_t discCount, const std::string& drive, const std::stop_token& stop,
                std::istream& in, std::ostream& err) {
  err << Text("请把第 %1 张盘（共 %2 张）放入“%3”，然后按回车键：",
              {std::to_string(disc), std::to_string(discCount), ShownPath(drive)})
      << std::flush;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  while (!stop.stop_requested()) {
    if (::poll(&input, 1, 100) > 0) {
      std::string answer;
      return static_cast<bool>(std::getline(in, answer));
    }
  }
  err << '\n';
  return false;
}

// Waits until `drive` holds a blank disc: the next one of a range given with --disc. False
// when stopped.
bool WaitForBlankDisc(int32_t disc, int32_t discCount, const std::string& drive,
                      const std::stop_token& stop, std::ostream& err) {
  err << ProgramName << ": "
      << Text("请把第 %1 张盘（共 %2 张）放入“%3”",
              {std::to_string(disc), std::to_string(discCount), ShownPath(drive)})
      << '\n';
  while (!stop.stop_requested()) {
    try {
      const DriveInfo info = InspectDrive(drive);
      if (info.medium.state == MediumState::Blank && !info.medium.holdsData) return true;
    } catch (const BurnError&) {
      // Between discs a drive may be busy for a moment: looked at again shortly.
    }
    for (int i = 0; i < 10 && !stop.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Says what a stop left on the disc; answers the status the caller replaces with the signal's.
int Cancelled(int32_t disc, DiscState state, std::ostream& err) {
  const std::string number = std::to_string(disc);
  err << ProgramName << ": "
      << (state == DiscState::Written ? Text("第 %1 张盘已写完，读回校验被取消。", {number})
                                      : Text("第 %1 张盘的刻录已取消：%2", {number, SystemText(DiscStateText(state))}))
      << '\n';
  return ExitDone;
}

std::string StateWord(const MediumInfo& medium) {
  switch (medium.state) {
    case MediumState::None: return Text("无光盘");
    case MediumState::Blank: return medium.holdsData ? Text("有数据") : Text("空白");
    case MediumState::Appendable: return Text("可追加");
    case MediumState::Closed: return Text("已封盘");
    case MediumState::Unusable: return Text("不可用");
  }
  return {};
}

}  // namespace

std::string CheckedDrive(const BurnRequest& request) {
  const std::string drive = request.drive ? *request.drive : OnlyDrive();
  (void)InspectDrive(drive);
  return drive;
}

int BurnPlannedDiscs(const BurnRequest& request, const BurnRun& run, const DiscPlan& plan,
                     const FolderTree& tree, std::istream& in, std::ostream& out, std::ostream& err) {
  if (plan.discCount == 0) {
    throw std::runtime_error(plan.firstDisc > 1 ? Text("没有可刻录的盘：之前的光盘已经全部包含")
                                                : Text("没有可刻录的盘：没有一项放得进光盘"));
  }
  // --disc and every message name the discs as the plan numbers them (8 after an archive's 7);
  // the loop counts from the plan's first.
  const int32_t before = plan.firstDisc - 1;
  const int32_t count = plan.DiscNumber(plan.discCount);
  const int32_t first = request.firstDisc.value_or(plan.firstDisc) - before;
  const int32_t last = (request.firstDisc ? request.lastDisc : count) - before;
  if (last > plan.discCount || first < 1) {
    const std::string missing = std::to_string((first < 1 ? first : last) + before);
    if (before == 0) {
      throw std::runtime_error(Text("规划中没有第 %1 张盘：只有 %2 张", {missing, std::to_string(count)}));
    }
    // A plan continuing an archive does not start at 1: name the discs it has.
    if (plan.discCount == 1) {
      throw std::runtime_error(
          Text("规划中没有第 %1 张盘：它只有第 %2 张", {missing, std::to_string(count)}));
    }
    throw std::runtime_error(Text("规划中没有第 %1 张盘：它的盘是第 %2 到第 %3 张",
                                  {missing, std::to_string(plan.firstDisc), std::to_string(count)}));
  }
  const std::vector<PlannedImage> images = PlannedImages(run.dir, plan, run.followLinks, run.index);
  const std::optional<int> columns = ProgressColumns(err);
  const std::unique_ptr<ProgressLine> line = columns ? std::make_unique<ProgressLine>(err, *columns) : nullptr;
  BurnOptions options;
  options.dummy = request.dummy;
  options.speed = request.speed.value_or(0);
  options.stop = run.stop;

  for (int32_t disc = first; disc <= last; ++disc) {
    PlannedImage image = images[static_cast<size_t>(disc - 1)];
    const int32_t shown = disc + before;
    if (!request.firstDisc) {
      if (!AskForDisc(shown, count, run.drive, run.stop, in, err)) {
        if (run.stop.stop_requested()) return Cancelled(shown, DiscState::Untouched, err);
        throw std::runtime_error(Text("没有回答：第 %1 张盘没有刻录", {std::to_string(shown)}));
      }
    } else if (disc != first && !WaitForBlankDisc(shown, count, run.drive, run.stop, err)) {
      return Cancelled(shown, DiscState::Untouched, err);
    }
    const std::optional<Catalog> catalog =
        run.stop.stop_requested() ? std::nullopt : DiscCatalog(run, plan, tree, disc, line.get());
    if (!catalog) return Cancelled(shown, DiscState::Untouched, err);
    // The disc's SHA256SUMS takes the digests just made rather than reading the files again.
    for (const CatalogEntry& entry : catalog->entries) {
      if (entry.disc > 0 && !entry.sha256.empty()) image.layout.knownDigests[entry.PathOnDisc()] = entry.sha256;
    }
    if (line) {
      options.progress = [&](const BurnProgress& progress) {
        line->ShowText(BurnProgressText(shown, count, progress));
      };
    }
    BurnOutcome outcome;
    try {
      outcome = BurnDisc(run.drive, image, plan.medium, *catalog, options);
    } catch (const MediumRefused& refused) {
      if (line) line->Clear();
      // On a terminal the disc can be changed and the question asked again.
      if (request.firstDisc) throw;
      err << ProgramName << ": " << SystemText(refused.what()) << '\n';
      --disc;
      continue;
    } catch (...) {
      if (line) line->Clear();
      throw;
    }
    if (line) line->Clear();
    const std::string number = std::to_string(shown);
    if (outcome.stopped) return Cancelled(shown, outcome.state, err);
    if (outcome.simulated) {
      out << Text("第 %1 张盘已模拟刻录（%2）：什么都没有写入", {number, "--dummy"}) << '\n' << std::flush;
      continue;
    }
    if (!outcome.verify->Matches()) {
      for (const std::string& reported : VerifyReport(*outcome.verify)) out << SystemText(reported) << '\n';
      out.flush();
      throw std::runtime_error(Text("第 %1 张盘已写入，但读回的内容与规划不符", {number}));
    }
    out << Text("第 %1 张盘已写入并校验", {number}) << '\n' << std::flush;
  }
  return ExitDone;
}

int ListDrivesCommand(const BurnRequest& request, std::ostream& out, std::ostream& err) {
  std::vector<DriveInfo> drives;
  if (request.drive) {
    drives.push_back(InspectDrive(*request.drive));
  } else {
    drives = ListDrives();
  }
  if (drives.empty()) {
    err << ProgramName << ": " << SystemText(Tr("Burn", "没有找到光驱。")) << '\n';
    return ExitFailed;
  }
  for (const DriveInfo& drive : drives) {
    std::string text = ShownPath(drive.address);
    if (!drive.problem.empty()) {
      out << text << "  " << SystemText(drive.problem) << '\n';
      continue;
    }
    text += "  " + drive.vendor + " " + drive.model;
    const MediumInfo& medium = drive.medium;
    if (medium.state == MediumState::None) {
      text += "  " + StateWord(medium);
    } else {
      text += "  " + medium.type + "  " + StateWord(medium) + "  " +
              Text("已用 %1 个扇区，可写 %2 个扇区（%3）",
                   {std::to_string(medium.usedSectors), std::to_string(medium.freeSectors),
                    PlainSize(medium.freeSectors * 2048)});
    }
    out << SystemText(text) << '\n';
  }
  out.flush();
  return ExitDone;
}

#else

bool InputIsTerminal() { return false; }

std::optional<std::string> BurnUsageProblem(const BurnRequest&, bool) { return std::nullopt; }

std::string CheckedDrive(const BurnRequest&) {
  throw std::runtime_error(Text("此版本不能刻录光盘；请用 Linux 版"));
}

int BurnPlannedDiscs(const BurnRequest&, const BurnRun&, const DiscPlan&, const FolderTree&,
                     std::istream&, std::ostream&, std::ostream&) {
  throw std::runtime_error(Text("此版本不能刻录光盘；请用 Linux 版"));
}

int ListDrivesCommand(const BurnRequest&, std::ostream&, std::ostream&) {
  throw std::runtime_error(Text("此版本不能刻录光盘；请用 Linux 版"));
}

#endif

}  // namespace discsplit::cli
