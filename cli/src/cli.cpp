#include "discsplit/cli/cli.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <stop_token>
#include <string_view>
#include <thread>
#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/catalog/plan_catalog.h"
#include "discsplit/catalog/verify.h"
#include "discsplit/cli/progress_line.h"
#include "burn_command.h"
#ifdef DISCSPLIT_IMAGING
#include "discsplit/imaging/iso_disc_reader.h"
#include "discsplit/imaging/plan_images.h"
#endif
#include "discsplit/cli/text_out.h"
#include "discsplit/planning/disc_assignment.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/medium.h"
#include "discsplit/planning/move_script.h"
#include "discsplit/planning/packing.h"
#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/survey/entry_size.h"
#include "discsplit/survey/entry_table.h"
#include "discsplit/survey/folder_listing.h"
#include "discsplit/version.h"

namespace discsplit {
namespace {

constexpr std::string_view ProgramName = "discsplit-cli";
constexpr size_t ProblemsNamed = 5;  // unreadable paths named in the warning; the rest are counted

// A text of the command line in the chosen language, in the system's encoding. The sources are
// the Chinese texts; i18n/discsplit_en.ts holds their English under the context "discsplit-cli".
std::string Text(std::string_view chinese, std::initializer_list<std::string_view> args = {}) {
  return SystemText(Arg(Tr("discsplit-cli", chinese), args));
}

// The same, for a Chinese text that stands for two English ones (a singular and a plural).
std::string TextFor(std::string_view chinese, std::string_view disambiguation,
                    std::initializer_list<std::string_view> args) {
  return SystemText(Arg(Tr("discsplit-cli", chinese, disambiguation), args));
}

std::string Header(Column column) { return SystemText(ColumnHeader(column)); }

// A path in a message: as the user would type it, in quotes.
std::string Quoted(std::string_view path) { return "\"" + ShownPath(path) + "\""; }

// Every command's settings; each command reads the ones its options set.
struct Options {
  std::string dir;                    // the first operand
  std::vector<std::string> operands;  // all of them, in order
  std::optional<std::string> scriptFile;
  bool tsv = false;
  bool json = false;
  bool followLinks = false;
  std::optional<Medium> medium;
  PackStrategy strategy = PackStrategy::LargestFirst;
  bool strategyGiven = false;
  bool splitOversize = false;
  std::optional<std::string> out;  // a file or a folder to write to
  std::optional<CatalogFormat> format;
  bool checksums = false;
  std::optional<int32_t> disc;
  bool pathLists = false;
  cli_detail::BurnRequest burn;
};

using Problem = std::optional<std::string>;

// A whole number written in plain digits, no sign, that fits 32 bits.
std::optional<int32_t> PlainNumber(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}  // what is wrong with the command line, if anything

// One option of a command: a flag when `value` is empty, otherwise it takes the next word or
// "=VALUE". `store` keeps what was given and answers what is wrong with it.
struct OptionSpec {
  std::string_view name;
  std::string_view value;
  std::string_view help;
  Problem (*store)(Options& options, const std::string& value);
};

struct CommandSpec {
  std::string_view name;
  std::string_view operands;  // "DIR", "CATALOG PATTERN": each word one operand
  std::string_view required;  // an option the command cannot do without, if any
  std::string_view help;
  std::span<const OptionSpec> options;
  // Answers the exit status.
  int (*run)(const Options& options, std::ostream& out, std::ostream& err);
};

int RunList(const Options& options, std::ostream& out, std::ostream& err);
int RunPlan(const Options& options, std::ostream& out, std::ostream& err);
int RunCatalog(const Options& options, std::ostream& out, std::ostream& err);
int RunFind(const Options& options, std::ostream& out, std::ostream& err);
int RunVerify(const Options& options, std::ostream& out, std::ostream& err);
int RunImages(const Options& options, std::ostream& out, std::ostream& err);
int RunBurn(const Options& options, std::ostream& out, std::ostream& err);
int RunDrives(const Options& options, std::ostream& out, std::ostream& err);

Problem StoreScript(Options& options, const std::string& file) {
  if (options.scriptFile) return Text("%1 给出了两次", {"--script"});
  if (file.empty()) return Text("%1 需要一个文件名", {"--script"});
  options.scriptFile = file;
  return std::nullopt;
}

// A flag: its option sets the member and takes no value.
template <bool Options::*Flag>
Problem StoreFlag(Options& options, const std::string&) {
  options.*Flag = true;
  return std::nullopt;
}

constexpr OptionSpec TsvOption{
    "--tsv", "",
    "每项一行：类型、名称、KB、盘号，以制表符分隔；名称中的 \\ 写作 \\\\，\n"
    "制表符写作 \\t，换行写作 \\n，其他控制字节写作 \\xHH",
    StoreFlag<&Options::tsv>};
constexpr OptionSpec FollowLinksOption{
    "--follow-links", "",
    "量出每个符号链接所指的内容，并走进指向目录的链接，\n"
    "如同跟随链接的刻录程序那样；不加此项时链接占 0 KB",
    StoreFlag<&Options::followLinks>};
Problem StoreMedium(Options& options, const std::string& value, bool byName) {
  if (options.medium) return Text("%1 和 %2 只能给出一个，且只能一次", {"--medium", "--capacity"});
  if (value.empty()) return Text("%1 需要一个值", {byName ? "--medium" : "--capacity"});
  if (byName) {
    options.medium = FindMedium(value);
    if (options.medium) return std::nullopt;
    std::string names;
    for (const std::string_view name : MediumNames()) names += (names.empty() ? "" : ", ") + std::string(name);
    return Text("未知的光盘 '%1'：可用 %2；别的容量用 %3 给出",
                {ShownPath(value), names, "--capacity SIZE"});
  }
  try {
    options.medium = CustomMedium(value);
  } catch (const MediumError& error) {
    return SystemText(error.what());
  }
  return std::nullopt;
}

Problem StoreMediumName(Options& options, const std::string& value) {
  return StoreMedium(options, value, true);
}

Problem StoreCapacity(Options& options, const std::string& value) {
  return StoreMedium(options, value, false);
}

Problem StorePack(Options& options, const std::string& value) {
  if (options.strategyGiven) return Text("%1 给出了两次", {"--pack"});
  if (value == "largest-first") {
    options.strategy = PackStrategy::LargestFirst;
  } else if (value == "fewest") {
    options.strategy = PackStrategy::Fewest;
  } else if (value == "in-order") {
    options.strategy = PackStrategy::InOrder;
  } else {
    return Text("未知的分配方式 '%1'：可用 largest-first、fewest 或 in-order", {ShownPath(value)});
  }
  options.strategyGiven = true;
  return std::nullopt;
}

constexpr OptionSpec MediumOption{
    "--medium", "NAME",
    "为真实光盘规划，每张盘的 ISO 9660 + Rock Ridge + Joliet 映像都放得下\n"
    "（以 2048 字节扇区计）：cd74、cd80、dvd+r、dvd-r、dvd+r-dl、dvd-r-dl、\n"
    "bd25、bd50、bd100、bd128；dvd（默认）即上面的规划",
    StoreMediumName};
constexpr OptionSpec CapacityOption{
    "--capacity", "SIZE",
    "容量为 SIZE 字节的真实光盘：700M、4.7G、23.3GiB，至多 1TiB\n"
    "（K M G T 为 1000 的幂，KiB MiB GiB TiB 为 1024 的幂）",
    StoreCapacity};
constexpr OptionSpec PackOption{
    "--pack", "STRATEGY",
    "largest-first（默认）大者优先；fewest 再用至多 1 秒寻找更少的盘数；\n"
    "in-order 每张盘放按名称顺序相连的一段",
    StorePack};
constexpr OptionSpec SplitOversizeOption{
    "--split-oversize", "",
    "放不下一张光盘的目录拆成其中各项，各部分在光盘上保持原路径\n"
    "（0003/Photos/2019）；放不下的单个文件留在原处",
    StoreFlag<&Options::splitOversize>};
constexpr OptionSpec JsonOption{
    "--json", "",
    "以 JSON 给出整个规划：光盘、容量、每张盘的各项与已用和剩余空间、\n"
    "下界以及是否已是最少",
    StoreFlag<&Options::json>};
Problem StoreOut(Options& options, const std::string& value) {
  if (options.out) return Text("%1 给出了两次", {"--out"});
  if (value.empty()) return Text("%1 需要一个文件名", {"--out"});
  options.out = value;
  return std::nullopt;
}

Problem StoreDisc(Options& options, const std::string& value) {
  if (options.disc) return Text("%1 给出了两次", {"--disc"});
  const std::optional<int32_t> disc = PlainNumber(value);
  if (!disc || *disc < 1) return Text("%1 需要一个从 1 起的盘号", {"--disc"});
  options.disc = *disc;
  return std::nullopt;
}

Problem StoreFormat(Options& options, const std::string& value) {
  if (options.format) return Text("%1 给出了两次", {"--format"});
  options.format = CatalogFormatNamed(value);
  if (!options.format) return Text("未知的格式 '%1'：可用 tsv、json 或 html", {ShownPath(value)});
  return std::nullopt;
}

constexpr OptionSpec ImagesOutOption{
    "--out", "OUTDIR",
    "映像写到目录 OUTDIR（不存在时新建，不能在 DIR 之内）：名称-0001.iso、名称-0002.iso……",
    StoreOut};
constexpr OptionSpec PathListsOption{
    "--path-lists", "",
    "不做映像，而是每张盘写一个路径清单 0001.list……（xorriso -path-list、\n"
    "growisofs 可读）和用 xorriso 制作或刻录各盘的脚本 make-discs.sh",
    StoreFlag<&Options::pathLists>};
constexpr OptionSpec CatalogOutOption{
    "--out", "FILE",
    "写到 FILE：扩展名 .tsv 为每个文件一行的表，.json 为整个目录清单，\n"
    ".html 为可在浏览器中打开的索引；别的扩展名须给出 --format",
    StoreOut};
constexpr OptionSpec FormatOption{
    "--format", "FORMAT", "tsv、json 或 html，不论 FILE 的扩展名", StoreFormat};
constexpr OptionSpec ChecksumsOption{
    "--checksums", "",
    "同时计算光盘上每个文件的 SHA-256（多线程），以便日后校验内容；\n"
    "不在任何光盘上的文件不计算",
    StoreFlag<&Options::checksums>};
constexpr OptionSpec DiscOption{
    "--disc", "N",
    "要校验的盘号；不给时从名称看出（目录 0003、映像 名称-0003.iso）",
    StoreDisc};
constexpr OptionSpec ScriptOption{
    "--script", "FILE",
    "同时保存脚本：每张光盘建一个目录（0001、0002……），\n"
    "把各项移入其中；DIR 本身不会被改动",
    StoreScript};

Problem StoreDrive(Options& options, const std::string& value) {
  if (options.burn.drive) return Text("%1 给出了两次", {"--drive"});
  if (value.empty()) return Text("%1 需要一个驱动器", {"--drive"});
  options.burn.drive = value;
  return std::nullopt;
}
Problem StoreBurnDiscs(Options& options, const std::string& value) {
  return cli_detail::StoreDiscRange(options.burn, value);
}
Problem StoreSpeed(Options& options, const std::string& value) {
  return cli_detail::StoreSpeed(options.burn, value);
}
Problem StoreDummy(Options& options, const std::string&) {
  options.burn.dummy = true;
  return std::nullopt;
}

constexpr OptionSpec DriveOption{
    "--drive", "DEV",
    "光驱（/dev/sr0）或伪驱动器 stdio:文件；不给时用本机唯一的光驱",
    StoreDrive};
constexpr OptionSpec BurnDiscOption{
    "--disc", "N[-M]",
    "只刻录第 N 张（或第 N 到 M 张）盘，不询问：第一张应已放入，\n"
    "其后每张等放入空白光盘后开始；不给时逐张询问（需要终端）",
    StoreBurnDiscs};
constexpr OptionSpec SpeedOption{
    "--speed", "S",
    "写入速度：光盘 1 倍速的倍数（4、8x、2.4x）或 max（默认）",
    StoreSpeed};
constexpr OptionSpec DummyOption{
    "--dummy", "", "模拟刻录：光驱照常运转，但不写入任何东西", StoreDummy};

// A new option is a row here and a field in Options; a new command is a row in Commands. Help
// texts and messages are written in Chinese, and their English goes in i18n/discsplit_en.ts.
constexpr std::array ListCommandOptions{TsvOption, FollowLinksOption};
constexpr std::array PlanCommandOptions{MediumOption, CapacityOption,      PackOption,
                                        SplitOversizeOption, ScriptOption, TsvOption,
                                        JsonOption, FollowLinksOption};

constexpr std::array CatalogCommandOptions{CatalogOutOption, FormatOption,      ChecksumsOption,
                                           MediumOption,     CapacityOption,    PackOption,
                                           SplitOversizeOption, FollowLinksOption};
constexpr std::array<OptionSpec, 0> FindCommandOptions{};
constexpr std::array ImagesCommandOptions{ImagesOutOption,     PathListsOption, MediumOption,
                                          CapacityOption,      PackOption,
                                          SplitOversizeOption, FollowLinksOption};
constexpr std::array VerifyCommandOptions{DiscOption};
constexpr std::array BurnCommandOptions{DriveOption,    BurnDiscOption, SpeedOption,
                                        DummyOption,    MediumOption,   CapacityOption,
                                        PackOption,     SplitOversizeOption, FollowLinksOption};
constexpr std::array DrivesCommandOptions{DriveOption};

// %1 in a command's help is the disc's capacity.
constexpr std::array Commands{
    CommandSpec{"list", "DIR", "",
                "列出 DIR 中直接包含的各项及其在光盘上占用的空间\n"
                "（每个文件按整块 2048 字节计，单位 KB）",
                ListCommandOptions, RunList},
    CommandSpec{"plan", "DIR", "",
                "把 DIR 中直接包含的各项整个分到容量 %1 KB 的光盘上，大的优先，\n"
                "然后每张光盘一行：项数、已用 KB、剩余 KB",
                PlanCommandOptions, RunPlan},
    CommandSpec{"catalog", "DIR", "--out",
                "按规划（选项同 plan）写出目录清单：DIR 下每个文件和目录、\n"
                "所在盘号、盘上路径、大小和修改时间；不移动任何东西",
                CatalogCommandOptions, RunCatalog},
    CommandSpec{"images", "DIR", "--out",
                "按规划（选项同 plan）为每张盘制作 ISO 9660 + Rock Ridge + Joliet 映像，\n"
                "直接读取原处的文件，不移动任何东西",
                ImagesCommandOptions, RunImages},
    CommandSpec{"find", "CATALOG PATTERN", "",
                "在目录清单中查找文件，列出所在盘号和盘上路径；\n"
                "PATTERN 可用 * ? [...]，不含 / 时只比较文件名；一个也没找到时退出状态为 1",
                FindCommandOptions, RunFind},
    CommandSpec{"verify", "CATALOG DISC", "",
                "按目录清单校验一张光盘：DISC 为挂载的光盘、目录或 .iso 映像；\n"
                "列出缺少、多出和不同的文件，完全相符时退出状态才为 0",
                VerifyCommandOptions, RunVerify},
    CommandSpec{"burn", "DIR", "",
                "按规划（选项同 plan）把各盘直接刻录到光盘上，不生成映像文件；\n"
                "刻录前核对光盘（类型、空白、容量），刻录后读回并按校验和核对",
                BurnCommandOptions, RunBurn},
    CommandSpec{"drives", "", "",
                "列出光驱和其中的光盘：类型、是否空白、已用和可写的扇区",
                DrivesCommandOptions, RunDrives},
};

const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& command : Commands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

const OptionSpec* FindOption(const CommandSpec& command, std::string_view name) {
  for (const OptionSpec& option : command.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

size_t OperandCount(const CommandSpec& command) {
  if (command.operands.empty()) return 0;
  return static_cast<size_t>(std::count(command.operands.begin(), command.operands.end(), ' ')) + 1;
}

// What is wrong with the words after the command's name, or nothing when `options` now holds
// what to run.
Problem ParseOptions(const CommandSpec& command, std::span<const std::string> args,
                     Options& options) {
  std::vector<std::string> folders;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.empty() || arg == "-" || arg.front() != '-') {
      folders.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const OptionSpec* option = FindOption(command, name);
    if (option == nullptr) return Text("未知选项 '%1'", {ShownPath(name)});
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string::npos) return Text("%1 不带值", {name});
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    if (Problem problem = option->store(options, value)) return problem;
  }
  if (!command.required.empty() && !options.out) return Text("需要给出 %1", {command.required});
  // A catalogue written in a format its name does not say would be read as something else.
  if (command.name == "catalog" && !options.format && !CatalogFormatFor(*options.out)) {
    return Text("从 %1 的扩展名看不出格式：请用 .tsv、.json 或 .html，或给出 %2",
                {Quoted(*options.out), "--format"});
  }
  if (options.tsv && options.json) return Text("%1 和 %2 只能给出一个", {"--tsv", "--json"});
  const size_t wanted = OperandCount(command);
  if (wanted == 0) {
    if (!folders.empty()) return Text("%1 不带参数，这里有 %2 个", {command.name, std::to_string(folders.size())});
    return std::nullopt;
  }
  if (wanted == 1) {
    if (folders.empty()) return Text("没有给出目录");
    if (folders.size() > 1) {
      return Text("一次只处理一个目录，这里有 %1 个", {std::to_string(folders.size())});
    }
  } else if (folders.size() != wanted) {
    return Text("需要 %1，这里有 %2 个参数", {command.operands, std::to_string(folders.size())});
  }
  options.dir = folders.front();
  options.operands = std::move(folders);
  return std::nullopt;
}

// The words before "--" ask for help.
bool AsksForHelp(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

std::string CommandHelp(const CommandSpec& command) {
  return Text(command.help, {std::to_string(DiscCapacityKB)});
}

// Lines of `text` after the first start under the text's first column.
std::string Indented(std::string_view text, size_t column) {
  std::string result;
  for (const char c : text) {
    result += c;
    if (c == '\n') result.append(column, ' ');
  }
  return result;
}

std::string Synopsis(const CommandSpec& command) {
  std::string line = std::string(ProgramName) + " " + std::string(command.name);
  if (!command.operands.empty()) line += " " + std::string(command.operands);
  for (const OptionSpec& option : command.options) {
    const bool required = option.name == command.required;
    line += required ? " " : " [";
    line += option.name;
    if (!option.value.empty()) line += " " + std::string(option.value);
    if (!required) line += "]";
  }
  return line;
}

std::string CommandUsage(const CommandSpec& command) {
  constexpr size_t HelpColumn = 18;
  std::string usage = Text("用法：") + Synopsis(command) + "\n\n";
  usage += CommandHelp(command) + "\n\n";
  for (const OptionSpec& option : command.options) {
    std::string left = "  " + std::string(option.name);
    if (!option.value.empty()) left += " " + std::string(option.value);
    left.resize(std::max(HelpColumn, left.size() + 2), ' ');
    usage += left + Indented(Text(option.help), HelpColumn) + "\n";
  }
  usage += std::string("  -h, --help").append(HelpColumn - 12, ' ') + Text("显示本帮助") + "\n";
  return usage;
}


// A folder that is missing, not a folder or cannot be opened is a failure, not an empty listing:
// a plan of nothing would be reported as success.
void CheckFolder(const std::string& dir) {
  if (!DirectoryExists(dir)) {
    if (FileExists(dir)) throw std::runtime_error(Text("%1 不是目录", {Quoted(dir)}));
    throw std::runtime_error(Text("目录 %1 不存在", {Quoted(dir)}));
  }
  const FolderSearch search(dir);
  if (!search.IsOpen()) {
    throw std::runtime_error(
        Text("无法读取目录 %1：%2", {Quoted(dir), ErrorReason(search.Error())}));
  }
}

void WarnIncomplete(const std::string& dir, const SurveyReport& report, std::ostream& err) {
  err << ProgramName << ": "
      << TextFor("警告：%2 中有 %1 项无法读取，按 0 KB 计入，所以列出的大小可能偏小：",
                 report.unreadable == 1 ? "one" : "many",
                 {std::to_string(report.unreadable), Quoted(dir)})
      << '\n';
  const size_t named = std::min(report.problems.size(), ProblemsNamed);
  for (size_t i = 0; i < named; ++i) {
    const SurveyReport::Problem& problem = report.problems[i];
    err << "  " << SystemText(ShownPath(problem.path) + ": " + ErrorReason(problem.error)) << '\n';
  }
  const int64_t unnamed = report.unreadable - static_cast<int64_t>(named);
  if (unnamed > 0) err << "  " << Text("……另有 %1 项", {std::to_string(unnamed)}) << '\n';
}

EntryTable SurveyFolder(const std::string& dir, bool followLinks, std::ostream& err) {
  CheckFolder(dir);
  EntryTable table;
  SurveyReport report;
  ListFolderShowingProgress(dir, table, report, err, followLinks);
  if (!report.Complete()) WarnIncomplete(dir, report, err);
  return table;
}

// Collects output in large pieces: a listing of a million rows should not cost a million writes.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::ostream& out) : out_(out) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  std::string& Line() { return text_; }
  void EndLine() {
    text_ += '\n';
    if (text_.size() >= FlushAt) Flush();
  }
  // Throws when the output could not be written, so a cut-off listing is not reported as done.
  void Finish() {
    Flush();
    out_.flush();
    if (!out_) throw std::runtime_error(Text("无法写出结果"));
  }

 private:
  static constexpr size_t FlushAt = 1 << 16;
  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }
  std::ostream& out_;
  std::string text_;
};

void WriteTsv(const EntryTable& table, OutputBuffer& output) {
  for (int row = 0; row < table.Count(); ++row) {
    const EntryRow& entry = table.Row(row);
    std::string& line = output.Line();
    line += entry.Cell(KindColumn);
    line += '\t';
    AppendTsvEscaped(line, entry.Cell(NameColumn));
    line += '\t';
    line += entry.Cell(SizeColumn);
    line += '\t';
    line += entry.Cell(DiscColumn);
    output.EndLine();
  }
}

enum class Align { Left, Right };

struct TextColumn {
  std::string header;
  Align align;
};

// Writes rows of cells in columns two blanks apart, aligned by their width on a terminal.
// `cellsOf(row, cells)` fills the cells of a row; it is called twice a row (widths, then text),
// so no copy of a large table is kept.
template <size_t N, typename CellsOf>
void WriteAligned(const std::array<TextColumn, N>& columns, int rowCount, CellsOf cellsOf,
                  OutputBuffer& output) {
  std::array<int64_t, N> widths{};
  for (size_t c = 0; c < N; ++c) widths[c] = DisplayWidth(columns[c].header);
  std::array<std::string, N> cells;
  for (int row = 0; row < rowCount; ++row) {
    cellsOf(row, cells);
    for (size_t c = 0; c < N; ++c) widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
  }
  const auto writeLine = [&](const auto& texts) {
    std::string& line = output.Line();
    size_t pendingBlanks = 0;  // a left-aligned last column gets no trailing blanks
    for (size_t c = 0; c < N; ++c) {
      const std::string_view text = texts[c];
      const auto padding = static_cast<size_t>(widths[c] - DisplayWidth(text));
      if (c > 0) pendingBlanks += 2;
      if (columns[c].align == Align::Right) pendingBlanks += padding;
      line.append(pendingBlanks, ' ');
      line += text;
      pendingBlanks = columns[c].align == Align::Left ? padding : 0;
    }
    output.EndLine();
  };
  std::array<std::string_view, N> headers;
  for (size_t c = 0; c < N; ++c) headers[c] = columns[c].header;
  writeLine(headers);
  for (int row = 0; row < rowCount; ++row) {
    cellsOf(row, cells);
    writeLine(cells);
  }
}

void FillEntryCells(const EntryRow& entry, std::string* cells) {
  cells[0] = ShownName(ShownKind(entry.Cell(KindColumn)));
  cells[1].clear();
  AppendShownEscaped(cells[1], entry.Cell(NameColumn));
  cells[2] = entry.Cell(SizeColumn);
  cells[3] = HumanSize(StrToInt64(entry.Cell(SizeColumn)));
}

void WriteListing(const EntryTable& table, OutputBuffer& output) {
  const std::array<TextColumn, 4> Columns{{{Header(KindColumn), Align::Left},
                                           {Header(NameColumn), Align::Left},
                                           {Header(SizeColumn), Align::Right},
                                           {Text("大小"), Align::Right}}};
  WriteAligned(
      Columns, table.Count(),
      [&](int row, std::array<std::string, 4>& cells) {
        FillEntryCells(table.Row(row), cells.data());
      },
      output);
}

void WritePlanTable(const EntryTable& table, OutputBuffer& output) {
  const std::array<TextColumn, 5> Columns{{{Header(KindColumn), Align::Left},
                                           {Header(NameColumn), Align::Left},
                                           {Header(SizeColumn), Align::Right},
                                           {Text("大小"), Align::Right},
                                           {Header(DiscColumn), Align::Right}}};
  WriteAligned(
      Columns, table.Count(),
      [&](int row, std::array<std::string, 5>& cells) {
        const EntryRow& entry = table.Row(row);
        FillEntryCells(entry, cells.data());
        cells[4] = entry.Cell(DiscColumn);
      },
      output);
}

struct DiscLoad {
  int64_t entries = 0;
  int64_t usedKB = 0;
};

// Index 0 holds the entries that fit on no disc.
std::vector<DiscLoad> LoadsByDisc(const EntryTable& table, int32_t discCount) {
  std::vector<DiscLoad> loads(static_cast<size_t>(discCount) + 1);
  for (int row = 0; row < table.Count(); ++row) {
    const int32_t disc = StrToInt(table.Cell(row, DiscColumn));
    if (disc < 0 || disc > discCount) {
      throw std::logic_error("Disc " + std::to_string(disc) + " is outside 0 to " +
                             std::to_string(discCount));
    }
    DiscLoad& load = loads[static_cast<size_t>(disc)];
    ++load.entries;
    // Entries on no disc can be as big as a size gets; their total stops at the largest one.
    const int64_t sizeKB = StrToInt64(table.Cell(row, SizeColumn));
    load.usedKB = sizeKB > INT64_MAX - load.usedKB ? INT64_MAX : load.usedKB + sizeKB;
  }
  return loads;
}

// "87.5 %": tenths of a percent, rounded down so that a disc reads 100 only when it is full.
std::string FillText(int64_t used, int64_t capacity) {
  if (capacity <= 0) return "-";
  const int64_t tenths = used > INT64_MAX / 1000 ? 1000 * (used / capacity) : used * 1000 / capacity;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

void WriteDiscSummary(const EntryTable& table, const DiscPlan& plan, OutputBuffer& output) {
  const std::vector<DiscLoad> loads = LoadsByDisc(table, plan.discCount);
  output.EndLine();
  const std::array<TextColumn, 5> Columns{
      {{Header(DiscColumn), Align::Right},
       {Text("项数"), Align::Right},
       {plan.inSectors ? Text("已用扇区") : Text("已用 KB"), Align::Right},
       {plan.inSectors ? Text("剩余扇区") : Text("剩余 KB"), Align::Right},
       {Text("占用"), Align::Right}}};
  WriteAligned(
      Columns, plan.discCount,
      [&](int row, std::array<std::string, 5>& cells) {
        const DiscUse& disc = plan.discs[static_cast<size_t>(row)];
        cells[0] = std::to_string(row + 1);
        cells[1] = std::to_string(disc.entries);
        cells[2] = std::to_string(disc.used);
        cells[3] = std::to_string(plan.capacity - disc.used);
        cells[4] = FillText(disc.used, plan.capacity);
      },
      output);
  output.Line() += SystemText(PlanVerdictText({plan.discCount, plan.lowerBound, plan.proven}));
  output.EndLine();
  const DiscLoad& unplaced = loads[0];
  if (unplaced.entries > 0) {
    output.Line() += TextFor("放不进任何一张光盘（留在原处）：%1 项，%2 KB",
                             unplaced.entries == 1 ? "one" : "many",
                             {std::to_string(unplaced.entries), std::to_string(unplaced.usedKB)});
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

// A JSON string of a name as a terminal shows it: valid UTF-8, any other byte as "\\xHH" text.
void AppendJsonString(std::string& out, std::string_view text) {
  constexpr std::string_view Hex = "0123456789abcdef";
  out += '"';
  for (const char c : ShownName(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += Hex[byte >> 4];
      out += Hex[byte & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

void WriteJson(const EntryTable& table, const DiscPlan& plan, OutputBuffer& output) {
  std::string& out = output.Line();
  out += "{\n  \"medium\": ";
  AppendJsonString(out, plan.medium.name);
  out += ",\n  \"capacity_bytes\": " + std::to_string(plan.medium.capacityBytes);
  out += ",\n  \"unit\": ";
  out += plan.inSectors ? "\"sector\"" : "\"KB\"";
  out += ",\n  \"capacity\": " + std::to_string(plan.capacity);
  out += ",\n  \"disc_count\": " + std::to_string(plan.discCount);
  out += ",\n  \"lower_bound\": " + std::to_string(plan.lowerBound);
  out += ",\n  \"proven\": ";
  out += plan.proven ? "true" : "false";
  out += ",\n  \"discs\": [";
  std::vector<std::vector<int>> rowsOfDisc(static_cast<size_t>(plan.discCount) + 1);
  for (int row = 0; row < table.Count(); ++row) {
    rowsOfDisc[static_cast<size_t>(StrToInt(table.Cell(row, DiscColumn)))].push_back(row);
  }
  const auto appendEntries = [&](const std::vector<int>& rows) {
    out += '[';
    for (size_t i = 0; i < rows.size(); ++i) {
      out += i == 0 ? "\n      " : ",\n      ";
      out += "{\"kind\": ";
      AppendJsonString(out, table.Cell(rows[i], KindColumn) == FolderKindText() ? "folder" : "file");
      out += ", \"name\": ";
      AppendJsonString(out, table.Cell(rows[i], NameColumn));
      out += ", \"kb\": " + table.Cell(rows[i], SizeColumn) + "}";
    }
    out += rows.empty() ? "]" : "\n    ]";
  };
  for (int32_t d = 1; d <= plan.discCount; ++d) {
    const DiscUse& disc = plan.discs[static_cast<size_t>(d - 1)];
    out += d == 1 ? "\n    " : ",\n    ";
    out += "{\"disc\": " + std::to_string(d) + ", \"folder\": \"" + DiscFolderName(d) +
           "\", \"used\": " + std::to_string(disc.used) +
           ", \"free\": " + std::to_string(plan.capacity - disc.used);
    if (plan.inSectors) {
      out += ", \"image_options\": \"" + std::string(ImageOptions(disc.level)) + "\"";
    }
    out += ", \"entries\": ";
    appendEntries(rowsOfDisc[static_cast<size_t>(d)]);
    out += '}';
  }
  out += "\n  ],\n  \"on_no_disc\": ";
  appendEntries(rowsOfDisc[0]);
  out += "\n}";
  output.EndLine();
}

void SaveScript(const std::string& file, const std::vector<std::string>& lines) {
  const ScriptFlavour flavour = NativeScriptFlavour();
  WriteFileReplacing(file, ScriptText(flavour, lines), flavour == ScriptFlavour::Shell);
}

int RunList(const Options& options, std::ostream& out, std::ostream& err) {
  const EntryTable table = SurveyFolder(options.dir, options.followLinks, err);
  OutputBuffer output(out);
  if (options.tsv) {
    WriteTsv(table, output);
  } else {
    WriteListing(table, output);
  }
  output.Finish();
  return ExitDone;
}

struct Planned {
  EntryTable table;
  DiscPlan plan;
};

Planned PlanFolder(const Options& options, std::ostream& err) {
  Planned planned;
  // The folder as given, like `list`: the system resolves "link/../dir" and a working folder
  // deeper than its path limit alike for the listing and for the script's full path.
  planned.table = SurveyFolder(options.dir, options.followLinks, err);
  // The window's 32-bit read of the sizes is its own: here an entry too big for any disc is
  // planned onto none instead of failing the whole plan.
  PlanOptions planOptions;
  planOptions.sizeRead = SizeCellRead::Int64;
  if (options.medium) planOptions.medium = *options.medium;
  planOptions.strategy = options.strategy;
  planOptions.splitOversize = options.splitOversize;
  planned.plan = ComputeDiscPlan(planned.table, options.dir, planOptions);
  return planned;
}

int RunPlan(const Options& options, std::ostream& out, std::ostream& err) {
  const Planned planned = PlanFolder(options, err);
  const EntryTable& table = planned.table;
  const DiscPlan& plan = planned.plan;
  if (options.scriptFile) SaveScript(*options.scriptFile, plan.scriptLines);

  OutputBuffer output(out);
  if (options.tsv) {
    WriteTsv(table, output);
  } else if (options.json) {
    WriteJson(table, plan, output);
  } else {
    WritePlanTable(table, output);
    WriteDiscSummary(table, plan, output);
    if (options.scriptFile) {
      output.Line() += Text("脚本已保存到 %1", {ShownPath(*options.scriptFile)});
      output.EndLine();
    }
  }
  output.Finish();
  return ExitDone;
}

// A progress line on `err` when that is a terminal, else none.
std::unique_ptr<ProgressLine> ProgressLineOn(std::ostream& err) {
  const std::optional<int> columns = ProgressColumns(err);
  return columns ? std::make_unique<ProgressLine>(err, *columns) : nullptr;
}

std::string PlainSize(int64_t bytes) {
  return bytes < 1024 ? std::to_string(std::max<int64_t>(bytes, 0)) + " B" : HumanSize(bytes / 1024);
}

// While it lives, SIGINT (Ctrl-C) and SIGTERM ask the work in hand to stop, instead of ending the
// process at once, so that nothing half-written is left behind; a second one ends the process
// as the system would. A command they stopped ends with ExitSignalled.
class SignalStop {
 public:
  SignalStop()
      : beforeInt_(std::signal(SIGINT, Note)),
        beforeTerm_(std::signal(SIGTERM, Note)),
        // A handler may do next to nothing: this thread turns what it noted into a stop.
        watcher_([this](const std::stop_token& own) {
          while (!own.stop_requested()) {
            if (caught_ != 0) {
              stop_.request_stop();
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~SignalStop() {
    watcher_.request_stop();
    watcher_.join();
    std::signal(SIGINT, beforeInt_);
    std::signal(SIGTERM, beforeTerm_);
  }
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  [[nodiscard]] std::stop_token Token() const { return stop_.get_token(); }
  // The signal that asked for the stop, 0 when none did.
  [[nodiscard]] static int Caught() { return caught_; }

 private:
  static void Note(int signal) {
    caught_ = signal;
    std::signal(signal, SIG_DFL);
  }
  static inline volatile std::sig_atomic_t caught_ = 0;
  std::stop_source stop_;
  void (*beforeInt_)(int);
  void (*beforeTerm_)(int);
  std::jthread watcher_;
};

// The end of a command a signal stopped, once it has cleaned up.
int Signalled(std::ostream& err) {
  err << ProgramName << ": " << Text("已取消") << '\n';
  return ExitSignalled(SignalStop::Caught());
}

int RunCatalog(const Options& options, std::ostream& out, std::ostream& err) {
  const Planned planned = PlanFolder(options, err);
  const SignalStop signals;
  CatalogOptions catalogOptions;
  catalogOptions.stop = signals.Token();
  catalogOptions.checksums = options.checksums;
  catalogOptions.followLinks = options.followLinks;
  const std::unique_ptr<ProgressLine> line = ProgressLineOn(err);
  if (line) {
    catalogOptions.progress = [&](const CatalogProgress& progress) {
      line->ShowText(progress.hashing
                         ? Text("校验和：%1/%2 个文件，%3/%4",
                                {std::to_string(progress.files), std::to_string(progress.filesTotal),
                                 PlainSize(progress.bytes), PlainSize(progress.bytesTotal)})
                         : Text("读取：%1 个文件，%2",
                                {std::to_string(progress.files), PlainSize(progress.bytes)}));
    };
  }
  std::optional<CatalogBuild> build =
      CatalogOfPlan(options.dir, planned.table, planned.plan, catalogOptions);
  if (line) line->Clear();
  if (!build || SignalStop::Caught() != 0) return Signalled(err);
  if (!build->report.Complete()) WarnIncomplete(options.dir, build->report, err);
  // Already in the system's text, as every failure's message is.
  for (const std::string& unhashed : build->unhashed) err << ProgramName << ": " << unhashed << '\n';
  const Catalog& catalog = build->catalog;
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
  output.Line() += TextFor("目录清单已保存到 %1：%2 个文件，%3 张光盘",
                           planned.plan.discCount == 1 ? "one" : "many",
                           {ShownPath(*options.out), std::to_string(files),
                            std::to_string(planned.plan.discCount)});
  output.EndLine();
  if (options.checksums && filesOnNoDisc > 0) {
    output.Line() += TextFor("不在任何光盘上的 %1 个文件没有计算校验和",
                             filesOnNoDisc == 1 ? "one" : "many", {std::to_string(filesOnNoDisc)});
    output.EndLine();
  }
  output.Finish();
  return ExitDone;
}

int RunFind(const Options& options, std::ostream& out, std::ostream&) {
  const Catalog catalog = ReadCatalog(options.operands[0]);
  const std::vector<CatalogMatch> matches = FindInCatalog(catalog, options.operands[1]);
  OutputBuffer output(out);
  if (!matches.empty()) {
    const std::array<TextColumn, 3> Columns{{{Header(DiscColumn), Align::Right},
                                             {Text("盘上路径"), Align::Left},
                                             {Text("大小"), Align::Right}}};
    WriteAligned(
        Columns, static_cast<int>(matches.size()),
        [&](int row, std::array<std::string, 3>& cells) {
          const CatalogMatch& match = matches[static_cast<size_t>(row)];
          cells[0] = match.disc == 0 ? std::string("-") : DiscFolderName(match.disc);
          cells[1].clear();
          AppendShownEscaped(cells[1], match.path);
          cells[2] = PlainSize(match.size);
        },
        output);
  }
  output.Finish();
  return matches.empty() ? ExitFailed : ExitDone;
}

// Images are read where the imaging layer is built.
ImageReaderOpener ImageReaders() {
#ifdef DISCSPLIT_IMAGING
  return [](const std::string& path) -> std::unique_ptr<DiscReader> {
    return std::make_unique<IsoDiscReader>(path);
  };
#else
  return nullptr;
#endif
}

int RunImages(const Options& options, std::ostream& out, std::ostream& err) {
#ifdef DISCSPLIT_IMAGING
  const Planned planned = PlanFolder(options, err);
  const std::vector<PlannedImage> images =
      PlannedImages(options.dir, planned.table, planned.plan, options.followLinks);
  OutputBuffer output(out);
  if (options.pathLists) {
    const std::string script = WritePlannedPathLists(images, options.dir, *options.out);
    output.Line() += TextFor("已写出 %1 张盘的路径清单和脚本 %2",
                             images.size() == 1 ? "one" : "many",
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
                           PlainSize(progress.image.bytesWritten),
                           PlainSize(progress.image.bytesPlanned)}));
    };
  }
  const ImagesMade made =
      WritePlannedImages(images, options.dir, *options.out, planned.plan, imagesOptions);
  if (line) line->Clear();
  for (const std::string& file : made.files) {
    output.Line() += ShownName(file) + "  " + PlainSize(FindFileSize(file).value_or(0));
    output.EndLine();
  }
  output.Finish();
  if (made.stopped || SignalStop::Caught() != 0) return Signalled(err);
  for (const std::string& file : made.overMedium) {
    err << ProgramName << ": "
        << Text("警告：%1 比光盘 %2 大；请用 --medium 为真实光盘规划", {ShownPath(file), planned.plan.medium.name})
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

int RunVerify(const Options& options, std::ostream& out, std::ostream& err) {
  const Catalog catalog = ReadCatalog(options.operands[0]);
  const std::string& discPath = options.operands[1];
  const std::optional<int32_t> disc = options.disc ? options.disc : DiscNumberFromName(discPath);
  if (!disc) {
    throw std::runtime_error(
        Text("从 %1 看不出是第几张盘；请用 %2 给出", {Quoted(discPath), "--disc N"}));
  }
  std::unique_ptr<DiscReader> reader = OpenDiscReader(discPath, ImageReaders());
  const SignalStop signals;
  VerifyOptions verifyOptions;
  verifyOptions.stop = signals.Token();
  const std::unique_ptr<ProgressLine> line = ProgressLineOn(err);
  if (line) {
    verifyOptions.progress = [&](const VerifyProgress& progress) {
      line->ShowText(Text("校验：%1/%2 个文件，%3/%4",
                          {std::to_string(progress.files), std::to_string(progress.filesTotal),
                           PlainSize(progress.bytes), PlainSize(progress.bytesTotal)}));
    };
  }
  const std::optional<VerifyResult> result = VerifyDisc(catalog, *disc, *reader, verifyOptions);
  if (line) line->Clear();
  if (!result || SignalStop::Caught() != 0) return Signalled(err);
  OutputBuffer output(out);
  for (const std::string& reported : VerifyReport(*result)) {
    output.Line() += SystemText(reported);
    output.EndLine();
  }
  output.Finish();
  return result->Matches() ? ExitDone : ExitFailed;
}

// Burning is a module of its own (burn_command.cpp); here only what every command shares: the
// plan, the signals and the usage line.
int RunBurn(const Options& options, std::ostream& out, std::ostream& err) {
  const bool interactive = cli_detail::InputIsTerminal();
  if (const Problem problem = cli_detail::BurnUsageProblem(options.burn, interactive)) {
    err << ProgramName << ": " << *problem << Text("；用法见 '%1 --help'", {ProgramName}) << '\n';
    return ExitBadUsage;
  }
  cli_detail::BurnRun run;
  run.drive = cli_detail::CheckedDrive(options.burn);
  const Planned planned = PlanFolder(options, err);
  const SignalStop signals;
  run.dir = options.dir;
  run.followLinks = options.followLinks;
  run.interactive = interactive;
  run.stop = signals.Token();
  const int status =
      cli_detail::BurnPlannedDiscs(options.burn, run, planned.table, planned.plan, std::cin, out, err);
  if (SignalStop::Caught() != 0) return Signalled(err);
  return status;
}

int RunDrives(const Options& options, std::ostream& out, std::ostream& err) {
  return cli_detail::ListDrivesCommand(options.burn, out, err);
}

}  // namespace

std::string CliUsage() {
  std::string usage;
  std::string lead = Text("用法：");
  for (const CommandSpec& command : Commands) {
    usage += lead + Synopsis(command) + "\n";
    lead.assign(static_cast<size_t>(DisplayWidth(lead)), ' ');
  }
  usage += lead + std::string(ProgramName) + " [COMMAND] --help\n";
  usage += lead + std::string(ProgramName) + " --version\n\n" + Text("命令：") + "\n";
  constexpr size_t HelpColumn = 9;
  for (const CommandSpec& command : Commands) {
    std::string left = "  " + std::string(command.name);
    left.resize(std::max(HelpColumn, left.size() + 2), ' ');
    usage += left + Indented(CommandHelp(command), HelpColumn) + "\n";
  }
  usage += "\n" + Text("'%1 COMMAND --help' 列出一个命令的选项。", {ProgramName}) + "\n";
  usage += Text("退出状态：0 完成（警告写到标准错误），1 失败，2 用法错误，130/143 被 Ctrl-C 或 SIGTERM 中断。") + "\n";
  return usage;
}

std::string CliUsageOf(std::string_view commandName) {
  const CommandSpec* command = FindCommand(commandName);
  return command != nullptr ? CommandUsage(*command) : CliUsage();
}

int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto answer = [&](const std::string& text) {
    out << text;
    out.flush();
    return out ? ExitDone : ExitFailed;
  };
  const auto badUsage = [&](const std::string& problem) {
    err << ProgramName << ": " << problem << Text("；用法见 '%1 --help'", {ProgramName}) << '\n';
    return ExitBadUsage;
  };
  if (args.empty()) return badUsage(Text("没有给出命令"));
  if (args[0] == "--help" || args[0] == "-h") return answer(CliUsage());
  if (args[0] == "--version") {
    if (args.size() > 1) return badUsage(Text("%1 之后不能再有别的参数", {"--version"}));
    return answer(VersionText(ProgramName));
  }
  const CommandSpec* command = FindCommand(args[0]);
  if (command == nullptr) return badUsage(Text("未知命令 '%1'", {ShownPath(args[0])}));
  const std::span<const std::string> rest = args.subspan(1);
  if (AsksForHelp(rest)) return answer(CommandUsage(*command));
  Options options;
  if (const Problem problem = ParseOptions(*command, rest, options)) return badUsage(*problem);
  return command->run(options, out, err);
}

}  // namespace discsplit
