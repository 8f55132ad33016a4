#include "burn_texts.h"

#include "discsplit/platform/language.h"

namespace discsplit::burning_detail::texts {
namespace {

constexpr const char* Context = "Burn";

// Whole megabytes, rounded up, so that the room asked for is never understated.
std::string Megabytes(int64_t sectors) { return std::to_string((sectors * 2048 + 999'999) / 1'000'000); }

}  // namespace

std::string LibburnFailed() { return Tr(Context, "无法启动刻录库 libburn。"); }

std::string NoSuchDrive(const std::string& address) {
  return Arg(Tr(Context, "没有驱动器“%1”。"), {address});
}
std::string NoPermission(const std::string& address) {
  return Arg(Tr(Context, "没有使用“%1”的权限：请把用户加入 cdrom 组后重新登录，或以 root 运行。"), {address});
}
std::string DriveBusy(const std::string& address) {
  return Arg(Tr(Context, "“%1”正被另一个程序使用；请等它结束或卸载光盘后再试。"), {address});
}
std::string NotADrive(const std::string& address) {
  return Arg(Tr(Context, "“%1”不是光驱。"), {address});
}
std::string NotAPseudoDrive(const std::string& address) {
  return Arg(Tr(Context, "“%1”不能用作伪驱动器：它须是普通文件（或尚不存在的文件）或块设备。"), {address});
}
std::string NoDriveFound() { return Tr(Context, "没有找到光驱。"); }
std::string SeveralDrives(const std::string& addresses) {
  return Arg(Tr(Context, "有多个光驱（%1）；请选定一个。"), {addresses});
}

std::string NoDisc(const std::string& address) {
  return Arg(Tr(Context, "“%1”中没有光盘（托盘开着或是空的）：请放入一张空白光盘。"), {address});
}
std::string DiscUnusable(const std::string& address, const std::string& type) {
  return Arg(Tr(Context, "“%1”中的光盘（%2）既不能读也不能写。"), {address, type});
}
std::string DiscReadOnly(const std::string& address, const std::string& type) {
  return Arg(Tr(Context, "“%1”中的光盘是 %2，不能刻录：请放入一张空白光盘。"), {address, type});
}
std::string DiscClosed(const std::string& address, const std::string& type) {
  return Arg(Tr(Context, "“%1”中的光盘（%2）不是空白的：它已写过并已封盘。请放入一张空白光盘。"), {address, type});
}
std::string DiscAppendable(const std::string& address, const std::string& type) {
  return Arg(Tr(Context, "“%1”中的光盘（%2）不是空白的：上面已有数据。discsplit 不擦除也不追加；请放入一张空白光盘。"),
             {address, type});
}
std::string DiscHoldsData(const std::string& address, const std::string& type) {
  return Arg(Tr(Context, "“%1”中的光盘（%2）不是空白的：上面已有数据。discsplit 不会覆盖它；请放入一张空白光盘，或先自行擦除这张。"),
             {address, type});
}
std::string FileHoldsData(const std::string& address) {
  return Arg(Tr(Context, "“%1”已有内容；discsplit 不会覆盖它。请给出一个新文件或空文件。"), {address});
}
std::string WrongFamily(const std::string& address, const std::string& type, int32_t disc,
                        const std::string& medium) {
  return Arg(Tr(Context, "“%1”中的光盘是 %2，而第 %3 张盘是按 %4 规划的。"),
             {address, type, std::to_string(disc), medium});
}
std::string TooSmall(const std::string& address, int32_t disc, int64_t needed, int64_t free) {
  return Arg(Tr(Context, "“%1”放不下第 %2 张盘：它的映像需要 %3 个扇区（%4 MB），这里只有 %5 个扇区。什么都没有写入。"),
             {address, std::to_string(disc), std::to_string(needed), Megabytes(needed), std::to_string(free)});
}
std::string CannotSimulate(const std::string& address, const std::string& type) {
  return Arg(Tr(Context, "“%1”中的 %2 不能模拟刻录。"), {address, type});
}
std::string NoWriteMode(const std::string& address, const std::string& reasons) {
  return Arg(Tr(Context, "“%1”中的光盘没有可用的写入方式：%2"), {address, reasons});
}

std::string WriteFailed(int32_t disc, const std::string& address, const std::string& reason,
                        const std::string& state) {
  return Arg(Tr(Context, "第 %1 张盘写入“%2”失败：%3 %4"), {std::to_string(disc), address, reason, state});
}
std::string UnknownWriteFailure() { return Tr(Context, "驱动器报告写入出错。"); }
std::string NotReloaded(int32_t disc, const std::string& address) {
  return Arg(Tr(Context, "第 %1 张盘已写完，但“%2”没能重新装入它，所以没有读回校验；请把它放回后用 discsplit-cli verify 校验。"),
             {std::to_string(disc), address});
}
std::string ReadBackFailed(int32_t disc, const std::string& address, const std::string& reason) {
  return Arg(Tr(Context, "第 %1 张盘已写完，但无法从“%2”读回：%3"), {std::to_string(disc), address, reason});
}

std::string StateUntouched() { return Tr(Context, "光盘未被改动。"); }
std::string StatePartlyWritten() { return Tr(Context, "光盘只写了一部分，已不能使用。"); }
std::string StateWritten() { return Tr(Context, "光盘已完整写入。"); }

}  // namespace discsplit::burning_detail::texts
