/*
 * Holds the command line as data and turns the words after a command's name into an Options
 * record. A command row carries its operands, its option rows and the function that runs it, and
 * an option row points to a store function that writes into Options. ParseOptions walks the words,
 * finds the matching row, calls its store function, and then checks required options, conflicts
 * and the operand count. Errors travel as a Problem, and the first one ends the parse. The tables
 * are static, so spans and pointers into them stay valid.
 */
#include "options.h"

#include <algorithm>

#include "cli_text.h"
#include "commands.h"
#include "discsplit/platform/files.h"

namespace discsplit::cli {
namespace {

// "a, b, c", or "a、b、c" as the language joins them.
template <typename Names>
std::string Listed(const Names& names, std::string_view separator) {
  std::string listed;
  for (const auto& name : names) {
    // The separator goes in front of a name once something is there, so one name stands alone and
    // no separator trails.
    if (!listed.empty()) listed += separator;
    listed += std::string_view(name);
  }
  return listed;
}

// The optional member doubles as the "already given" mark. An empty file name means either
// "--script=" or --script as the last word, because ParseOptions passes an empty value for both.
Problem StoreScript(Options& options, const std::string& file) {
  if (options.scriptFile) return Text("%1 给出了两次", {"--script"});
  if (file.empty()) return Text("%1 需要一个文件名", {"--script"});
  options.scriptFile = file;
  return std::nullopt;
}

// A flag: its option sets the member and takes no value.
template <bool Options::*Flag>
Problem StoreFlag(Options& options, const std::string&) {
  // Giving a flag twice is harmless, unlike most options with a value. ParseOptions has already
  // refused "--flag=value", so the unused string is empty here.
  options.*Flag = true;
  return std::nullopt;
}

// Both --medium and --capacity end up in options.medium, so whichever comes second is refused,
// even when it is the other option. `byName` picks the lookup and the option named in the message.
Problem StoreMedium(Options& options, const std::string& value, bool byName) {
  if (options.medium) return Text("%1 和 %2 只能给出一个，且只能一次", {"--medium", "--capacity"});
  if (value.empty()) return Text("%1 需要一个值", {byName ? "--medium" : "--capacity"});
  if (byName) {
    options.medium = FindMedium(value);
    if (options.medium) return std::nullopt;
    return Text("未知的光盘 '%1'：可用 %2；别的容量用 %3 给出",
                {ShownPath(value), Listed(MediumNames(), ", "), "--capacity SIZE"});
  }
  // An unusable size arrives as an exception and is turned into a Problem, so that ParseOptions
  // has one way of learning about a bad value.
  try {
    options.medium = CustomMedium(value);
  } catch (const MediumError& error) {
    return SystemText(error.what());
  }
  return std::nullopt;
}

// OptionSpec::store is a plain function pointer with two parameters, so this and StoreCapacity
// exist to fix the third argument of StoreMedium.
Problem StoreMediumName(Options& options, const std::string& value) {
  return StoreMedium(options, value, true);
}

Problem StoreCapacity(Options& options, const std::string& value) {
  return StoreMedium(options, value, false);
}

// StorePack and StrategyNames both read this table, but the message in StorePack and the help of
// --pack spell the names out. A new strategy has to be added in those texts too.
constexpr std::array<StrategyName, 3> Strategies{{
    {"largest-first", PackStrategy::LargestFirst},
    {"fewest", PackStrategy::Fewest},
    {"in-order", PackStrategy::InOrder},
}};

Problem StorePack(Options& options, const std::string& value) {
  // The strategy has a default, so its value cannot show whether --pack was given; strategyGiven
  // records that separately.
  if (options.strategyGiven) return Text("%1 给出了两次", {"--pack"});
  const auto named =
      std::find_if(Strategies.begin(), Strategies.end(),
                   [&](const StrategyName& strategy) { return strategy.name == value; });
  // An empty value also ends here, since no row has an empty name.
  if (named == Strategies.end()) {
    return Text("未知的分配方式 '%1'：可用 largest-first、fewest 或 in-order", {ShownPath(value)});
  }
  options.strategy = named->strategy;
  options.strategyGiven = true;
  return std::nullopt;
}

Problem StoreOut(Options& options, const std::string& value) {
  if (options.out) return Text("%1 给出了两次", {"--out"});
  if (value.empty()) return Text("%1 需要一个文件名", {"--out"});
  options.out = value;
  return std::nullopt;
}

Problem StoreDisc(Options& options, const std::string& value) {
  if (options.disc) return Text("%1 给出了两次", {"--disc"});
  const std::optional<int32_t> disc = PlainNumber(value);
  // PlainNumber lets no sign through, so the second test only has 0 left to refuse. Leading zeros
  // are accepted: "0003" is disc 3, as in the disc folders' names.
  if (!disc || *disc < 1) return Text("%1 需要一个从 1 起的盘号", {"--disc"});
  options.disc = *disc;
  return std::nullopt;
}

// Repeating this option is allowed: the values pile up in the order given, and there is no "given
// twice" check.
Problem StoreAfter(Options& options, const std::string& value) {
  if (value.empty()) return Text("%1 需要一个目录清单或目录", {"--after"});
  options.after.push_back(value);
  return std::nullopt;
}

// This list is only what FormatNames hands out. Whether a value is accepted is decided by
// CatalogFormatNamed in StoreFormat, so the two have to agree.
constexpr std::array<std::string_view, 3> Formats{"tsv", "json", "html"};

Problem StoreFormat(Options& options, const std::string& value) {
  if (options.format) return Text("%1 给出了两次", {"--format"});
  // An unknown name leaves the member empty, which is what the next test looks at.
  options.format = CatalogFormatNamed(value);
  if (!options.format) return Text("未知的格式 '%1'：可用 tsv、json 或 html", {ShownPath(value)});
  return std::nullopt;
}

// The empty second field is what makes an option a flag: ParseOptions then takes no following word
// and refuses "=VALUE".
constexpr OptionSpec TsvOption{
    "--tsv", "",
    "每项一行：类型、名称、KB、盘号，以制表符分隔；名称中的 \\ 写作 \\\\，\n"
    "制表符写作 \\t，换行写作 \\n，其他控制字节写作 \\xHH",
    StoreFlag<&Options::tsv>};
constexpr OptionSpec FollowLinksOption{"--follow-links", "",
                                       "量出每个符号链接所指的内容，并走进指向目录的链接，\n"
                                       "如同跟随链接的刻录程序那样；不加此项时链接占 0 KB",
                                       StoreFlag<&Options::followLinks>};
constexpr OptionSpec MediumOption{
    "--medium", "NAME",
    "为真实光盘规划，每张盘的 ISO 9660 + Rock Ridge + Joliet 映像都放得下\n"
    "（以 2048 字节扇区计）：cd74、cd80、dvd+r、dvd-r、dvd+r-dl、dvd-r-dl、\n"
    "bd25、bd50、bd100、bd128；dvd（默认）即上面的规划",
    StoreMediumName, Completion::Media};
constexpr OptionSpec CapacityOption{"--capacity", "SIZE",
                                    "容量为 SIZE 字节的真实光盘：700M、4.7G、23.3GiB，至多 1TiB\n"
                                    "（K M G T 为 1000 的幂，KiB MiB GiB TiB 为 1024 的幂）",
                                    StoreCapacity};
constexpr OptionSpec PackOption{
    "--pack", "STRATEGY",
    "largest-first（默认）大者优先；fewest 再用至多 1 秒寻找更少的盘数；\n"
    "in-order 每张盘放按名称顺序相连的一段",
    StorePack, Completion::Strategies};
constexpr OptionSpec SplitOversizeOption{
    "--split-oversize", "",
    "放不下一张光盘的目录拆成其中各项，各部分在光盘上保持原路径\n"
    "（0003/Photos/2019）；放不下的单个文件留在原处，\n"
    "除非另给 --split-files",
    StoreFlag<&Options::splitOversize>};
constexpr OptionSpec SplitFilesOption{
    "--split-files", "",
    "放不下一张光盘的文件切成填满光盘的几部分\n"
    "（名称.part001……，不先复制），最后一部分的盘上另有\n"
    "合并脚本（sh 和 cmd）和整个文件的 SHA-256；放不下的目录像\n"
    "--split-oversize 那样拆开。只用于映像、刻录和路径清单",
    StoreFlag<&Options::splitFiles>};
constexpr OptionSpec NoDiscIndexOption{
    "--no-disc-index", "",
    "不在每张盘的根目录放光盘索引：整套光盘的目录清单\n"
    "（DISCSPLIT-INDEX.html、DISCSPLIT-INDEX.tsv）和本盘文件的 SHA256SUMS",
    StoreFlag<&Options::noDiscIndex>};
constexpr OptionSpec DiscIndexOption{
    "--disc-index", "",
    "像映像和刻录那样规划：每张盘留出光盘索引的空间\n"
    "（不给 --no-disc-index 时映像和刻录的光盘就是这样）",
    StoreFlag<&Options::discIndex>};
constexpr OptionSpec JsonOption{"--json", "",
                                "以 JSON 给出整个规划：光盘、容量、每张盘的各项与已用和剩余空间、\n"
                                "下界以及是否已是最少",
                                StoreFlag<&Options::json>};
// Shares its name and StoreOut with CatalogOutOption but means a folder, not a file. Two rows may
// carry the same name as long as no command lists both, because FindOption looks only at the rows
// of one command and stops at the first match.
constexpr OptionSpec ImagesOutOption{
    "--out", "OUTDIR",
    "映像写到目录 OUTDIR（不存在时新建，不能在 DIR 之内）：名称-0001.iso、名称-0002.iso……",
    StoreOut, Completion::Folder};
constexpr OptionSpec PathListsOption{
    "--path-lists", "",
    "不做映像，而是每张盘写一个路径清单 0001.list……（xorriso -path-list、\n"
    "growisofs 可读）和用 xorriso 制作或刻录各盘的脚本 make-discs.sh",
    StoreFlag<&Options::pathLists>};
constexpr OptionSpec CatalogOutOption{
    "--out", "FILE",
    "写到 FILE：扩展名 .tsv 为每个文件一行的表，.json 为整个目录清单，\n"
    ".html 为可在浏览器中打开的索引；别的扩展名须给出 --format",
    StoreOut, Completion::File};
constexpr OptionSpec FormatOption{"--format", "FORMAT", "tsv、json 或 html，不论 FILE 的扩展名",
                                  StoreFormat, Completion::Formats};
constexpr OptionSpec ChecksumsOption{
    "--checksums", "",
    "同时计算光盘上每个文件的 SHA-256（多线程），以便日后校验内容；\n"
    "不在任何光盘上的文件不计算",
    StoreFlag<&Options::checksums>};
constexpr OptionSpec DiscOption{
    "--disc", "N", "要校验的盘号；不给时从名称看出（目录 0003、映像 名称-0003.iso）", StoreDisc};
constexpr OptionSpec AfterOption{
    "--after", "CATALOG",
    "只规划这些目录清单（文件，或存放目录清单的目录；可多次给出）的光盘上\n"
    "还没有的内容，盘号接着其中最大的盘号往下排",
    StoreAfter, Completion::FileOrFolder};
// Sets the same member as TsvOption; a row of its own is needed because status prints other
// columns and so needs another help text.
constexpr OptionSpec StatusTsvOption{
    "--tsv", "", "每个文件一行：new、changed、moved 或 gone，路径，盘上原路径，以制表符分隔",
    StoreFlag<&Options::tsv>};
constexpr OptionSpec ScriptOption{"--script", "FILE",
                                  "同时保存脚本：每张光盘建一个目录（0001、0002……），\n"
                                  "把各项移入其中；DIR 本身不会被改动",
                                  StoreScript, Completion::File};

// The drive is kept in the nested BurnRequest, and the burn and drives commands both offer this
// option.
Problem StoreDrive(Options& options, const std::string& value) {
  if (options.burn.drive) return Text("%1 给出了两次", {"--drive"});
  if (value.empty()) return Text("%1 需要一个驱动器", {"--drive"});
  options.burn.drive = value;
  return std::nullopt;
}

Problem StoreBurnDiscs(Options& options, const std::string& value) {
  return StoreDiscRange(options.burn, value);
}

Problem StoreBurnSpeed(Options& options, const std::string& value) {
  return StoreSpeed(options.burn, value);
}

// StoreFlag cannot serve here: its template argument points to a bool directly in Options, and a
// member pointer cannot reach into the nested `burn`.
Problem StoreDummy(Options& options, const std::string&) {
  options.burn.dummy = true;
  return std::nullopt;
}

constexpr OptionSpec DriveOption{"--drive", "DEV",
                                 "光驱（/dev/sr0）或伪驱动器 stdio:文件；不给时用本机唯一的光驱",
                                 StoreDrive, Completion::File};
// Unlike DiscOption, which stores one number in options.disc, this --disc also takes a range such
// as "2-4" and keeps it in options.burn.
constexpr OptionSpec BurnDiscOption{
    "--disc", "N[-M]",
    "只刻录第 N 张（或第 N 到 M 张）盘，不询问：第一张应已放入，\n"
    "其后每张等放入空白光盘后开始；不给时逐张询问（需要终端）",
    StoreBurnDiscs};
constexpr OptionSpec SpeedOption{"--speed", "S",
                                 "写入速度：光盘 1 倍速的倍数（4、8x、2.4x）或 max（默认）",
                                 StoreBurnSpeed};
constexpr OptionSpec DummyOption{"--dummy", "", "模拟刻录：光驱照常运转，但不写入任何东西",
                                 StoreDummy};

// A new option is a row here and a field in Options; a new command is a row in CommandTable.
// Help texts and messages are written in Chinese, and their English goes in
// i18n/discsplit_en.ts.
constexpr std::array ListCommandOptions{TsvOption, FollowLinksOption};
constexpr std::array PlanCommandOptions{MediumOption,        CapacityOption,   PackOption,
                                        SplitOversizeOption, SplitFilesOption, AfterOption,
                                        ScriptOption,        TsvOption,        JsonOption,
                                        FollowLinksOption,   DiscIndexOption};
constexpr std::array CatalogCommandOptions{CatalogOutOption,    FormatOption,     ChecksumsOption,
                                           MediumOption,        CapacityOption,   PackOption,
                                           SplitOversizeOption, SplitFilesOption, AfterOption,
                                           FollowLinksOption,   DiscIndexOption};
constexpr std::array StatusCommandOptions{AfterOption, StatusTsvOption, FollowLinksOption};
// With no elements there is nothing to deduce the type from, so it is written out.
constexpr std::array<OptionSpec, 0> FindCommandOptions{};
constexpr std::array ImagesCommandOptions{ImagesOutOption,  PathListsOption, MediumOption,
                                          CapacityOption,   PackOption,      SplitOversizeOption,
                                          SplitFilesOption, AfterOption,     FollowLinksOption,
                                          NoDiscIndexOption};
constexpr std::array VerifyCommandOptions{DiscOption};
constexpr std::array BurnCommandOptions{DriveOption,  BurnDiscOption, SpeedOption,
                                        DummyOption,  MediumOption,   CapacityOption,
                                        PackOption,   SplitOversizeOption, SplitFilesOption,
                                        AfterOption,
                                        FollowLinksOption, NoDiscIndexOption};
constexpr std::array DrivesCommandOptions{DriveOption};

// The number of rows in an operand array is also the number of operands ParseOptions demands, so
// adding one changes what the command accepts.
constexpr std::array FolderOperand{OperandSpec{"DIR", Completion::Folder}};
constexpr std::array FindOperands{OperandSpec{"CATALOG", Completion::FileOrFolder},
                                  OperandSpec{"PATTERN", Completion::None}};
constexpr std::array VerifyOperands{OperandSpec{"CATALOG", Completion::File},
                                    OperandSpec{"DISC", Completion::FileOrFolder}};

// The fields follow CommandSpec: name, operands, required option, help, options, run function.
// ParseOptions checks the required field only for "--out" and "--after"; any other name put there
// needs its own test in that function. The `{}` of drives means that it takes no operands.
constexpr std::array CommandTable{
    CommandSpec{"list", FolderOperand, "",
                "列出 DIR 中直接包含的各项及其在光盘上占用的空间\n"
                "（每个文件按整块 2048 字节计，单位 KB）",
                ListCommandOptions, RunList},
    CommandSpec{"plan", FolderOperand, "",
                "把 DIR 中直接包含的各项整个分到容量 %1 KB 的光盘上，大的优先，\n"
                "然后每张光盘一行：项数、已用 KB、剩余 KB",
                PlanCommandOptions, RunPlan},
    CommandSpec{"catalog", FolderOperand, "--out",
                "按规划（选项同 plan）写出目录清单：DIR 下每个文件和目录、\n"
                "所在盘号、盘上路径、大小和修改时间；不移动任何东西",
                CatalogCommandOptions, RunCatalog},
    CommandSpec{"images", FolderOperand, "--out",
                "按规划（选项同 plan）为每张盘制作 ISO 9660 + Rock Ridge + Joliet 映像，\n"
                "直接读取原处的文件，不移动任何东西",
                ImagesCommandOptions, RunImages},
    CommandSpec{"status", FolderOperand, "--after",
                "对照之前的目录清单（--after），列出 DIR 中新增、改动、改名和已删除的文件",
                StatusCommandOptions, RunStatus},
    CommandSpec{"find", FindOperands, "",
                "在目录清单（或一个目录中的全部目录清单）中查找文件，列出所在盘号和盘上路径；\n"
                "PATTERN 可用 * ? [...]，不含 / 时只比较文件名；一个也没找到时退出状态为 1",
                FindCommandOptions, RunFind},
    CommandSpec{"verify", VerifyOperands, "",
                "按目录清单校验一张光盘：DISC 为挂载的光盘、目录或 .iso 映像；\n"
                "列出缺少、多出和不同的文件，完全相符时退出状态才为 0",
                VerifyCommandOptions, RunVerify},
    CommandSpec{"burn", FolderOperand, "",
                "按规划（选项同 plan）把各盘直接刻录到光盘上，不生成映像文件；\n"
                "刻录前核对光盘（类型、空白、容量），刻录后读回并按校验和核对",
                BurnCommandOptions, RunBurn},
    CommandSpec{"drives", {}, "", "列出光驱和其中的光盘：类型、是否空白、已用和可写的扇区",
                DrivesCommandOptions, RunDrives},
};

// Names must match in full, so a shortened option counts as unknown. The answer is null when the
// command lacks the option, even if another command has it.
const OptionSpec* FindOption(const CommandSpec& command, std::string_view name) {
  for (const OptionSpec& option : command.options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

std::optional<int32_t> PlainNumber(std::string_view text) {
  // Nine digits are at most 999999999, below the 32-bit limit of 2147483647, so the loop cannot
  // overflow. The limit counts characters, so ten digits are refused even when they start with
  // zeros.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Each digit shifts the earlier ones one place: "407" goes through 4 and 40 to 407.
    value = value * 10 + (c - '0');
  }
  return value;
}

std::span<const CommandSpec> Commands() { return CommandTable; }

const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& command : CommandTable) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::span<const StrategyName> StrategyNames() { return Strategies; }

std::span<const std::string_view> FormatNames() { return Formats; }

std::string OperandsText(const CommandSpec& command) {
  std::string text;
  for (const OperandSpec& operand : command.operands) {
    if (!text.empty()) text += ' ';
    text += operand.name;
  }
  return text;
}

// Options and operands may come in any order. On a Problem, `options` can already hold the values
// stored before the bad word, so the caller must not run the command with it.
Problem ParseOptions(const CommandSpec& command, std::span<const std::string> args,
                     Options& options) {
  std::vector<std::string> operands;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty word count as operands. The test for an empty word has to come
    // before front(), which needs at least one character.
    if (optionsEnded || arg.empty() || arg == "-" || arg.front() != '-') {
      operands.push_back(arg);
      continue;
    }
    // The first "--" is dropped and everything after it is an operand, so a folder whose name
    // starts with a dash can still be given.
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Only long options are split, at the first '='. In "--capacity=4.7G" it stands at index 10,
    // so the name is "--capacity" and the value "4.7G". Without one, npos makes substr take the
    // whole word.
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
      // The next word is taken whatever it looks like, so "--script --tsv" names a script file
      // "--tsv". When no word is left, the value stays empty and the store function has to judge
      // it.
      value = args[++i];
    }
    if (Problem problem = option->store(options, value)) return problem;
  }
  // These checks wait until every word is read, so the order of the options does not matter. This
  // one must stay ahead of the format check below, which dereferences options.out and relies on
  // catalog requiring "--out".
  if ((command.required == "--out" && !options.out) ||
      (command.required == "--after" && options.after.empty())) {
    return Text("需要给出 %1", {command.required});
  }
  // A catalogue written in a format its name does not say would be read as something else.
  if (command.name == "catalog" && !options.format && !CatalogFormatFor(*options.out)) {
    return Text("从 %1 的扩展名看不出格式：请用 .tsv、.json 或 .html，或给出 %2",
                {Quoted(*options.out), "--format"});
  }
  // A move script moves whole entries; a part of a file exists only on its disc.
  // The parts of an archive's earlier discs are not read back as parts yet.
  if (options.splitFiles && !options.after.empty())
    return Text("%1 和 %2 只能给出一个", {"--split-files", "--after"});
  if (options.splitFiles && options.scriptFile)
    return Text("%1 和 %2 只能给出一个：脚本不能移动文件的一部分", {"--split-files", "--script"});
  // The script's disc folders are the user's to burn: no disc index goes into them.
  if (options.discIndex && options.scriptFile)
    return Text("%1 和 %2 只能给出一个：脚本做的光盘目录里没有光盘索引", {"--disc-index", "--script"});
  if (options.tsv && options.json) return Text("%1 和 %2 只能给出一个", {"--tsv", "--json"});
  const size_t wanted = command.operands.size();
  // A command without operands returns here, leaving options.dir empty; going on would call
  // front() on an empty vector.
  if (wanted == 0) {
    if (!operands.empty()) {
      return Text("%1 不带参数，这里有 %2 个", {command.name, std::to_string(operands.size())});
    }
    return std::nullopt;
  }
  if (wanted == 1) {
    if (operands.empty()) return Text("没有给出目录");
    if (operands.size() > 1) {
      return Text("一次只处理一个目录，这里有 %1 个", {std::to_string(operands.size())});
    }
  } else if (operands.size() != wanted) {
    return Text("需要 %1，这里有 %2 个参数",
                {OperandsText(command), std::to_string(operands.size())});
  }
  // The first operand is copied before the vector is moved away; the other order would read from a
  // moved-from vector.
  options.dir = operands.front();
  options.operands = std::move(operands);
  return std::nullopt;
}

// Looks at the words alone, without the option tables, so "-h" counts as a call for help even
// where it would be another option's value.
bool AsksForHelp(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--") return false;
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace discsplit::cli
