#include <stdexcept>

#include "discsplit/catalog/verify.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit {
namespace {

// A text of the check in the chosen language; i18n/discsplit_en.ts holds its English.
std::string Text(std::string_view chinese, std::initializer_list<std::string_view> args = {}) {
  return Arg(Tr("Verify", chinese), args);
}

std::string KindText(DiscEntryKind kind) {
  switch (kind) {
    case DiscEntryKind::Folder: return Text("目录");
    case DiscEntryKind::Link: return Text("链接");
    case DiscEntryKind::File: break;
  }
  return Text("文件");
}

// A line names its path as the user would type it: the report is read, shown in a message box
// by the window, and its paths are copied. Paths are the system's text (the ANSI code page on
// Windows); the report is UTF-8.
std::string ProblemLine(const VerifyProblem& problem) {
  const std::string path = ShownPath(problem.path);
  switch (problem.kind) {
    case VerifyProblem::Kind::Missing:
      return Text("缺少：%1", {path});
    case VerifyProblem::Kind::Extra:
      return Text("多出：%1", {path});
    case VerifyProblem::Kind::Size:
      return Text("大小不同：%1（应为 %2 字节，实为 %3 字节）",
                  {path, std::to_string(problem.expectedSize), std::to_string(problem.foundSize)});
    case VerifyProblem::Kind::Contents:
      return Text("内容不同：%1", {path});
    case VerifyProblem::Kind::Unreadable:
      return Text("无法读取：%1（%2）", {path, Utf8FromSystemText(problem.detail)});
    case VerifyProblem::Kind::WrongKind:
      return Text("类型不同：%1（目录清单中是%2，盘上是%3）",
                  {path, KindText(problem.expectedKind), KindText(problem.foundKind)});
    case VerifyProblem::Kind::LinkTarget:
      return Text("链接指向不同：%1（应指向 %2，实指向 %3）",
                  {path, ShownPath(problem.expectedTarget), ShownPath(problem.foundTarget)});
  }
  return path;
}

}  // namespace

std::vector<std::string> VerifyReport(const VerifyResult& result) {
  std::vector<std::string> lines;
  lines.reserve(result.problems.size() + 1);
  for (const VerifyProblem& problem : result.problems) lines.push_back(ProblemLine(problem));
  const std::string what = result.checksums ? Text("大小和内容") : Text("大小");
  if (result.Matches()) {
    lines.push_back(Text("第 %1 张盘与目录清单相符：%2 个文件，比较了%3",
                         {std::to_string(result.disc), std::to_string(result.files), what}));
  } else {
    lines.push_back(Arg(Tr("Verify", "第 %1 张盘与目录清单不符：%2 处问题（共 %3 个文件，比较了%4）",
                           result.problems.size() == 1 ? "one" : "many"),
                        {std::to_string(result.disc), std::to_string(result.problems.size()),
                         std::to_string(result.files), what}));
  }
  return lines;
}

std::unique_ptr<DiscReader> OpenDiscReader(const std::string& path,
                                           const ImageReaderOpener& openImage) {
  if (DirectoryExists(path)) return std::make_unique<FolderDiscReader>(path);
  if (!FileExists(path)) {
    throw std::runtime_error(SystemText(Text("%1 不存在", {"\"" + ShownPath(path) + "\""})));
  }
  if (!openImage) {
    throw std::runtime_error(SystemText(
        Text("此版本不能读取映像文件 %1；请挂载后给出其目录", {"\"" + ShownPath(path) + "\""})));
  }
  return openImage(path);
}

}  // namespace discsplit
