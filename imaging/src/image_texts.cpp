/*
 * Turns failures and script help into text for the user. Chinese source strings go through Tr
 * under one of two contexts, one for disc images and one for the path list script, and Arg then
 * puts paths, reasons or sizes into the numbered places. The functions hold no state and report
 * nothing themselves: they return a string and leave its display to the caller.
 */
#include "image_texts.h"

#include "discsplit/platform/language.h"

namespace discsplit::imaging_detail::texts {
namespace {

constexpr const char* Context = "DiscImage";

// Whole megabytes, rounded up, so that the room asked for is never understated.
std::string Megabytes(int64_t bytes) { return std::to_string((bytes + 999'999) / 1'000'000); }

}  // namespace

std::string LibisofsFailed(const std::string& detail) {
  return Arg(Tr(Context, "无法启动映像库 libisofs：%1"), {detail});
}
std::string BadDiscPath(const std::string& discPath) {
  return Arg(Tr(Context, "光盘上的路径“%1”无效。"), {discPath});
}
std::string DiscPathTwice(const std::string& discPath) {
  return Arg(Tr(Context, "光盘上的“%1”出现了两次。"), {discPath});
}
// With toDisc set, the text leaves out the closing words that no image was made, since they would
// mean nothing when the data goes to a disc.
std::string SourceUnreadable(const std::string& path, bool toDisc) {
  if (toDisc) return Arg(Tr(Context, "无法读取“%1”。"), {path});
  return Arg(Tr(Context, "无法读取“%1”，未生成映像。"), {path});
}
std::string NoRoom(const std::string& folder, int64_t neededBytes, int64_t freeBytes) {
  // The need is rounded up and the free space down, so a shortfall of one byte still shows:
  // 4,700,000,001 needed against 4,700,000,000 free reads 4701 MB and 4700 MB, not two equal
  // numbers.
  return Arg(Tr(Context, "“%1”所在的磁盘空间不足：映像需要 %2 MB，只剩 %3 MB。"),
             {folder, Megabytes(neededBytes), std::to_string(freeBytes / 1'000'000)});
}
std::string CannotWrite(const std::string& path, const std::string& reason) {
  return Arg(Tr(Context, "无法写入“%1”：%2"), {path, reason});
}
std::string ImageFailed(const std::string& path, const std::string& detail) {
  return Arg(Tr(Context, "生成映像“%1”失败：%2"), {path, detail});
}
std::string NotAnImage(const std::string& path, const std::string& detail) {
  return Arg(Tr(Context, "无法读取光盘映像“%1”：%2"), {path, detail});
}
std::string NotOnImage(const std::string& path) {
  return Arg(Tr(Context, "映像中没有文件“%1”。"), {path});
}
std::string UnreadableOnImage(const std::string& path) {
  return Arg(Tr(Context, "无法读取映像中的文件“%1”。"), {path});
}
std::string NewlineInPath(const std::string& path) {
  return Arg(Tr(Context, "“%1”的名字中有换行符，路径列表写不下，未生成列表。"), {path});
}

std::string InsideChosenFolder(const std::string& outDir) {
  return Arg(Tr(Context, "“%1”在所选目录之内；映像会被当成其中的项目。请选别处的目录。"), {outDir});
}
std::string ImageNameTaken(const std::string& path) {
  return Arg(Tr(Context, "“%1”已经存在；为免覆盖，没有生成映像。"), {path});
}
std::string NotAFolder(const std::string& path) {
  return Arg(Tr(Context, "“%1”不是目录。"), {path});
}

// The argument how lands in the middle of the sentence as its predicate, so it must be a bare
// phrase without a full stop, like those returned by the Source functions just below.
std::string SourceChanged(const std::string& path, const std::string& how, bool toDisc) {
  if (toDisc) return Arg(Tr(Context, "“%1”在读取期间%2。"), {path, how});
  return Arg(Tr(Context, "“%1”在读入映像期间%2，未生成映像。"), {path, how});
}
std::string SourceShorter() { return Tr(Context, "变短了"); }
std::string SourceLonger() { return Tr(Context, "变长了"); }
std::string SourceReplaced() { return Tr(Context, "被另一个文件替换了"); }
std::string SourceGone() { return Tr(Context, "不见了"); }
std::string SourceUnreachable() { return Tr(Context, "变得无法访问"); }
std::string SourceWritten() { return Tr(Context, "被改写了"); }

std::string ListsInsideChosenFolder(const std::string& outDir) {
  return Arg(Tr(Context, "“%1”在所选目录之内；路径清单会被当成其中的项目。请选别处的目录。"), {outDir});
}
std::string ListNameTaken(const std::string& path) {
  return Arg(Tr(Context, "“%1”已经存在；为免覆盖，没有写出路径清单。"), {path});
}
std::string CannotMakeFolder(const std::string& path, const std::string& reason) {
  return Arg(Tr(Context, "无法建立目录“%1”：%2"), {path, reason});
}

namespace {
constexpr const char* ScriptContext = "PathListScript";
}  // namespace

std::string ScriptMadeBy() {
  return Tr(ScriptContext, "由 discsplit 生成：按每个路径清单用 xorriso 制作一张光盘的映像；不移动任何文件。");
}
std::string ScriptOptions() {
  // ISO 9660 needs level 3 for a file of 4 GiB or more, because such a file has to be split over
  // several extents.
  return Tr(ScriptContext,
            "映像选项：-R -J -input-charset UTF-8，含 4 GiB 及以上文件的盘另加 -iso-level 3（写在下面各盘那一行）。");
}
std::string ScriptImageUsage() {
  // The run of spaces lines the description up with the one in ScriptBurnUsage: both start at
  // column 27, counting from 0 with Chinese characters two columns wide. Change the two lines
  // together.
  return Tr(ScriptContext, "  sh 本脚本                在本脚本旁制作各盘的映像");
}
std::string ScriptBurnUsage() {
  return Tr(ScriptContext, "  sh 本脚本 burn [设备]    改为按清单逐张刻录（设备默认为 /dev/sr0）");
}
std::string ScriptDiscFunction() {
  return Tr(ScriptContext, "disc 清单 映像 卷标 选项……：制作或刻录一张盘，遇到第一个错误即停止。");
}
std::string ScriptPartsFunction() {
  return Tr(ScriptContext,
            "parts_disc 清单 映像 卷标 \"选项\" -cut_out 文件 位置 字节数 盘上路径……：同上，另从文件中切出"
            "放不下一张盘的文件的各部分。");
}
std::string ScriptNextDisc() {
  // Unlike the numbered places elsewhere, %s is not filled here and stays in the returned text, so
  // a translation has to keep it.
  return Tr(ScriptContext, "请放入一张空白光盘（%s），然后按回车键。");
}

}  // namespace discsplit::imaging_detail::texts
