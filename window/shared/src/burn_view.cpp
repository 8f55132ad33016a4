#include "discsplit/window/burn_view.h"

#include "discsplit/platform/figures.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#ifdef DISCSPLIT_BURNING
#include "discsplit/burning/drives.h"
#endif

namespace discsplit {
namespace {

std::string T(std::string_view chinese) { return Tr("BurnDialog", chinese); }
// The command line's sentence, word for word.
std::string Cli(std::string_view chinese) { return Tr("discsplit-cli", chinese); }

}  // namespace

bool BurnsDiscs() {
#ifdef DISCSPLIT_BURNING
  return true;
#else
  return false;
#endif
}

BurnDialogTexts BurnDialogCaptions() {
  return {T("刻录光盘"),
          T("光驱："),
          T("选择光驱，或输入它的地址（如 /dev/sr1，或写入文件的 stdio:/路径/盘.iso）"),
          T("刷新"),
          T("盘号："),
          T("到"),
          T("模拟刻录（什么都不写入）"),
          T("速度："),
          T("最快"),
          T("刻录"),
          T("取消"),
          T("正在查找光驱……")};
}

InsertDiscTexts InsertDiscCaptions() { return {T("放入光盘"), T("光驱："), T("刻录这张盘"), T("停止刻录")}; }

std::string AsSentence(std::string line) {
  if (!line.empty() && line.front() >= 'a' && line.front() <= 'z') line.front() = static_cast<char>(line.front() - 'a' + 'A');
  return line;
}

std::string InsertDiscText(int disc, int discCount, const std::string& drive) {
  return AsSentence(Arg(Cli("请把第 %1 张盘（共 %2 张）放入“%3”"),
             {std::to_string(disc), std::to_string(discCount), Utf8FromSystemText(ShownPath(drive))}));
}

#ifdef DISCSPLIT_BURNING

namespace {

std::string StateWord(const MediumInfo& medium) {
  switch (medium.state) {
    case MediumState::None: return Cli("无光盘");
    case MediumState::Blank: return medium.holdsData ? Cli("有数据") : Cli("空白");
    case MediumState::Appendable: return Cli("可追加");
    case MediumState::Closed: return Cli("已封盘");
    case MediumState::Unusable: return Cli("不可用");
  }
  return {};
}

std::string Summary(const DriveInfo& drive) {
  if (!drive.problem.empty()) return drive.problem;
  const MediumInfo& medium = drive.medium;
  if (medium.state == MediumState::None) return StateWord(medium);
  return Arg(T("%1 %2，可写 %3"), {medium.type, StateWord(medium), FormatSize(medium.freeSectors * 2048, SizeUnits::Binary)});
}

}  // namespace

DriveList DriveChoices() {
  DriveList list;
  try {
    for (const DriveInfo& drive : ListDrives()) {
      std::string name = drive.vendor + " " + drive.model;
      list.drives.push_back({drive.address, Utf8FromSystemText(ShownPath(drive.address)) + "  " + name + "  " + Summary(drive)});
    }
    if (list.drives.empty()) list.problem = Tr("Burn", "没有找到光驱。");
  } catch (const BurnError& error) {
    list.problem = error.what();
  }
  return list;
}

std::string MediumSummary(const std::string& address) {
  try {
    return Summary(InspectDrive(address));
  } catch (const BurnError& error) {
    return error.what();
  }
}

#else

DriveList DriveChoices() { return {{}, Cli("此版本不能刻录光盘；请用 Linux 版")}; }

std::string MediumSummary(const std::string&) { return Cli("此版本不能刻录光盘；请用 Linux 版"); }

#endif

}  // namespace discsplit
