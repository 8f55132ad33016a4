<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English for discsplit. The sources are the Chinese texts the programs show by default; the
     window reads this through lrelease, discsplit-cli and the core libraries build it in. -->
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>EntryTable</name>
    <message>
        <source>类型</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>光盘中占用大小(单位KB)</source>
        <translation>Size on disc (KB)</translation>
    </message>
    <message>
        <source>盘号</source>
        <translation>Disc</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
</context>
<context>
    <name>MoveScript</name>
    <message>
        <source>所选目录中已有名为“%1”的项目，可能已经分过盘。为免覆盖数据，未生成脚本。</source>
        <translation>The chosen folder already holds an entry named “%1”: it may have been split before. No script was written, so that nothing is overwritten.</translation>
    </message>
    <message>
        <source>无法用完整路径指明目录“%1”（工作目录已不存在？），未生成脚本。</source>
        <translation>The folder “%1” cannot be named by a full path (is the working folder gone?), so no script was made.</translation>
    </message>
    <message>
        <source>由 discsplit 生成：每张光盘一个目录，每个项目移入其光盘的目录。</source>
        <translation>Made by discsplit: one folder a disc, every entry moved into its disc's folder.</translation>
    </message>
    <message>
        <source>从不覆盖任何内容，遇到第一个错误即停止，中途停止后可以再次运行。</source>
        <translation>Never overwrites, stops at the first failure, and may be run again after a partial run.</translation>
    </message>
    <message>
        <source>介质：%1，%2 个 2048 字节的扇区；每个光盘目录的映像按以下方式制作时都能放下：</source>
        <translation>Medium: %1, %2 sectors of 2048 bytes; each disc folder's image fits it when made as</translation>
    </message>
    <message>
        <source>光盘 %1 含有 4 GiB 或更大的文件：%2</source>
        <translation>Disc %1 holds a file of 4 GiB or more: %2</translation>
    </message>
    <message>
        <source>move_entry 源 目标：目标是完整的新路径，而不是要移入的目录。</source>
        <translation>move_entry SOURCE TARGET: TARGET is the full new path, never a folder to move into.</translation>
    </message>
    <message>
        <source>上次运行已移动</source>
        <translation>moved by an earlier run</translation>
    </message>
    <message>
        <source>discsplit：%1 已存在，未覆盖任何内容。</source>
        <translation>discsplit: %1 already exists; nothing was overwritten</translation>
    </message>
    <message>
        <source>in_place 目录：除非该目录仍是真正的目录，否则停止；计划之后换上的链接会把项目带到别处。</source>
        <translation>in_place FOLDER: stops unless FOLDER is still a folder of its own; a link put in its place since the plan was made would take the entries somewhere else.</translation>
    </message>
    <message>
        <source>discsplit：%1 是链接或不是目录，在移动任何项目之前已停止。</source>
        <translation>discsplit: %1 is a link or not a folder; stopped before moving anything</translation>
    </message>
    <message>
        <source>disc_folder 目录：创建光盘目录或其中的一层目录，或找到上次运行创建的；它须是真正的目录。</source>
        <translation>disc_folder FOLDER: makes a disc's folder or one level inside it, or finds it from an earlier run; it must be a folder of its own.</translation>
    </message>
    <message>
        <source>split_folder 目录：拆分目录的各部分从这里移出；只有上次运行已把它移空并删除时才可以不存在。</source>
        <translation>split_folder FOLDER: a split folder the parts leave from; it may be gone only after an earlier run emptied and removed it.</translation>
    </message>
    <message>
        <source>remove_emptied 目录：删除移空的拆分目录；仍有内容的目录和链接保留。</source>
        <translation>remove_emptied FOLDER: removes a split folder the moves emptied; one that still holds anything, or a link, stays.</translation>
    </message>
    <message>
        <source>discsplit：%1 不是目录，因此未移动任何项目。</source>
        <translation>discsplit: %1 is not a folder, so nothing was moved</translation>
    </message>
</context>
<context>
    <name>discsplit-cli</name>
    <message>
        <source>用法：</source>
        <translation>usage: </translation>
    </message>
    <message>
        <source>命令：</source>
        <translation>commands:</translation>
    </message>
    <message>
        <source>显示本帮助</source>
        <translation>this help</translation>
    </message>
    <message>
        <source>'%1 COMMAND --help' 列出一个命令的选项。</source>
        <translation>'%1 COMMAND --help' shows the options of a command.</translation>
    </message>
    <message>
        <source>退出状态：0 完成（警告写到标准错误），1 失败，2 用法错误，130/143 被 Ctrl-C 或 SIGTERM 中断。</source>
        <translation>Exit status: 0 done (warnings on stderr), 1 failed, 2 bad usage, 130/143 stopped by Ctrl-C or SIGTERM.</translation>
    </message>
    <message>
        <source>列出 DIR 中直接包含的各项及其在光盘上占用的空间
（每个文件按整块 2048 字节计，单位 KB）</source>
        <translation>the entries directly inside DIR, each with the room it takes on a disc
(every file in whole 2048-byte blocks, in KB)</translation>
    </message>
    <message>
        <source>把 DIR 中直接包含的各项整个分到容量 %1 KB 的光盘上，大的优先，
然后每张光盘一行：项数、已用 KB、剩余 KB</source>
        <translation>the entries directly inside DIR, each assigned whole to a disc of %1 KB,
largest first, then one line a disc: entries, KB used, KB left</translation>
    </message>
    <message>
        <source>每项一行：类型、名称、KB、盘号，以制表符分隔；名称中的 \ 写作 \\，
制表符写作 \t，换行写作 \n，其他控制字节写作 \xHH</source>
        <translation>one row a line: kind, name, KB, disc, tab-separated; in names \ is
written \\, tab \t, newline \n, other control bytes \xHH</translation>
    </message>
    <message>
        <source>量出每个符号链接所指的内容，并走进指向目录的链接，
如同跟随链接的刻录程序那样；不加此项时链接占 0 KB</source>
        <translation>measure what each symbolic link leads to and walk links to folders,
as a burner that follows links would; without it a link takes 0 KB</translation>
    </message>
    <message>
        <source>同时保存脚本：每张光盘建一个目录（0001、0002……），
把各项移入其中；DIR 本身不会被改动</source>
        <translation>also save the script that makes a folder a disc (0001, 0002, ...)
and moves each entry into it; DIR itself is never changed</translation>
    </message>
    <message>
        <source>；用法见 '%1 --help'</source>
        <translation>; try '%1 --help'</translation>
    </message>
    <message>
        <source>没有给出命令</source>
        <translation>no command given</translation>
    </message>
    <message>
        <source>未知命令 '%1'</source>
        <translation>unknown command '%1'</translation>
    </message>
    <message>
        <source>未知选项 '%1'</source>
        <translation>unknown option '%1'</translation>
    </message>
    <message>
        <source>%1 不带值</source>
        <translation>%1 takes no value</translation>
    </message>
    <message>
        <source>%1 给出了两次</source>
        <translation>%1 given twice</translation>
    </message>
    <message>
        <source>%1 需要一个文件名</source>
        <translation>%1 needs a file name</translation>
    </message>
    <message>
        <source>%1 之后不能再有别的参数</source>
        <translation>%1 takes nothing after it</translation>
    </message>
    <message>
        <source>没有给出目录</source>
        <translation>no folder given</translation>
    </message>
    <message>
        <source>一次只处理一个目录，这里有 %1 个</source>
        <translation>one folder at a time, not %1</translation>
    </message>
    <message>
        <source>需要 %1，这里有 %2 个参数</source>
        <translation>%1 needed, not %2 operands</translation>
    </message>
    <message>
        <source>目录 %1 不存在</source>
        <translation>Folder %1 does not exist</translation>
    </message>
    <message>
        <source>%1 不是目录</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>无法读取目录 %1：%2</source>
        <translation>Cannot read folder %1: %2</translation>
    </message>
    <message>
        <source>无法写出结果</source>
        <translation>Cannot write the output</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown failure</translation>
    </message>
    <message>
        <source>警告：%2 中有 %1 项无法读取，按 0 KB 计入，所以列出的大小可能偏小：</source>
        <comment>one</comment>
        <translation>warning: %1 part of %2 could not be read and counted as 0 KB; the sizes shown may be too small:</translation>
    </message>
    <message>
        <source>警告：%2 中有 %1 项无法读取，按 0 KB 计入，所以列出的大小可能偏小：</source>
        <comment>many</comment>
        <translation>warning: %1 parts of %2 could not be read and counted as 0 KB; the sizes shown may be too small:</translation>
    </message>
    <message>
        <source>……另有 %1 项</source>
        <translation>... and %1 more</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>项数</source>
        <translation>Entries</translation>
    </message>
    <message>
        <source>已用 KB</source>
        <translation>KB used</translation>
    </message>
    <message>
        <source>剩余 KB</source>
        <translation>KB left</translation>
    </message>
    <message>
        <source>放不进任何一张光盘（留在原处）：%1 项，%2 KB</source>
        <comment>one</comment>
        <translation>Fits on no disc (stays where it is): %1 entry, %2 KB</translation>
    </message>
    <message>
        <source>放不进任何一张光盘（留在原处）：%1 项，%2 KB</source>
        <comment>many</comment>
        <translation>Fits on no disc (stays where it is): %1 entries, %2 KB</translation>
    </message>
    <message>
        <source>脚本已保存到 %1</source>
        <translation>Script saved to %1</translation>
    </message>
    <message>
        <source>映像写到目录 OUTDIR（不存在时新建，不能在 DIR 之内）：名称-0001.iso、名称-0002.iso……</source>
        <translation>write the images into the folder OUTDIR (made when missing; not inside DIR): NAME-0001.iso, ...</translation>
    </message>
    <message>
        <source>不做映像，而是每张盘写一个路径清单 0001.list……（xorriso -path-list、
growisofs 可读）和用 xorriso 制作或刻录各盘的脚本 make-discs.sh</source>
        <translation>instead of images, a path list a disc, 0001.list ... (as xorriso -path-list and
growisofs read them), and make-discs.sh, which images or burns each disc with xorriso</translation>
    </message>
    <message>
        <source>按规划（选项同 plan）为每张盘制作 ISO 9660 + Rock Ridge + Joliet 映像，
直接读取原处的文件，不移动任何东西</source>
        <translation>an ISO 9660 + Rock Ridge + Joliet image of each disc of a plan (options as plan),
read from the files where they are; nothing is moved</translation>
    </message>
    <message>
        <source>已写出 %1 张盘的路径清单和脚本 %2</source>
        <comment>one</comment>
        <translation>Path lists of %1 disc and the script %2 written</translation>
    </message>
    <message>
        <source>已写出 %1 张盘的路径清单和脚本 %2</source>
        <comment>many</comment>
        <translation>Path lists of %1 discs and the script %2 written</translation>
    </message>
    <message>
        <source>映像 %1/%2：%3/%4</source>
        <translation>image %1/%2: %3/%4</translation>
    </message>
    <message>
        <source>警告：%1 比光盘 %2 大；请用 --medium 为真实光盘规划</source>
        <translation>warning: %1 is larger than the medium %2; plan for a real disc with --medium</translation>
    </message>
    <message>
        <source>此版本不能制作映像；请用 Linux 版</source>
        <translation>This build makes no images; use the Linux one</translation>
    </message>
    <message>
        <source>%1 需要一个从 1 起的盘号</source>
        <translation>%1 needs a disc number from 1</translation>
    </message>
    <message>
        <source>需要给出 %1</source>
        <translation>%1 is needed</translation>
    </message>
    <message>
        <source>校验和：%1/%2 个文件，%3/%4</source>
        <translation>checksums: %1/%2 files, %3/%4</translation>
    </message>
    <message>
        <source>读取：%1 个文件，%2</source>
        <translation>reading: %1 files, %2</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>目录清单已保存到 %1：%2 个文件，%3 张光盘</source>
        <comment>one</comment>
        <translation>Catalogue saved to %1: %2 files, %3 disc</translation>
    </message>
    <message>
        <source>目录清单已保存到 %1：%2 个文件，%3 张光盘</source>
        <comment>many</comment>
        <translation>Catalogue saved to %1: %2 files, %3 discs</translation>
    </message>
    <message>
        <source>盘上路径</source>
        <translation>Path on the disc</translation>
    </message>
    <message>
        <source>从 %1 看不出是第几张盘；请用 %2 给出</source>
        <translation>Which disc %1 holds cannot be told from its name; give it with %2</translation>
    </message>
    <message>
        <source>校验：%1/%2 个文件，%3/%4</source>
        <translation>verifying: %1/%2 files, %3/%4</translation>
    </message>
    <message>
        <source>写到 FILE：扩展名 .tsv 为每个文件一行的表，.json 为整个目录清单，
.html 为可在浏览器中打开的索引；别的扩展名须给出 --format</source>
        <translation>write to FILE: .tsv a line a file, .json the whole catalogue,
.html an index to open in a browser; any other name needs --format</translation>
    </message>
    <message>
        <source>同时计算光盘上每个文件的 SHA-256（多线程），以便日后校验内容；
不在任何光盘上的文件不计算</source>
        <translation>also a SHA-256 of every file on a disc (on several threads), to check
contents later; files on no disc get none</translation>
    </message>
    <message>
        <source>要校验的盘号；不给时从名称看出（目录 0003、映像 名称-0003.iso）</source>
        <translation>the disc to check; without it, told from the name (folder 0003, image NAME-0003.iso)</translation>
    </message>
    <message>
        <source>按规划（选项同 plan）写出目录清单：DIR 下每个文件和目录、
所在盘号、盘上路径、大小和修改时间；不移动任何东西</source>
        <translation>the catalogue of a plan (options as plan): every file and folder below DIR,
its disc, its path on the disc, size and time; nothing is moved</translation>
    </message>
    <message>
        <source>在目录清单（或一个目录中的全部目录清单）中查找文件，列出所在盘号和盘上路径；
PATTERN 可用 * ? [...]，不含 / 时只比较文件名；一个也没找到时退出状态为 1</source>
        <translation>find files in a catalogue (or every catalogue of a folder): their discs and paths on
the disc; PATTERN may use * ? [...], and without / matches names; exit status 1 when nothing matches</translation>
    </message>
    <message>
        <source>按目录清单校验一张光盘：DISC 为挂载的光盘、目录或 .iso 映像；
列出缺少、多出和不同的文件，完全相符时退出状态才为 0</source>
        <translation>check a disc against a catalogue: DISC is a mounted disc, a folder or an .iso
image; lists missing, extra and changed files; exit status 0 only when it matches</translation>
    </message>
    <message>
        <source>%1 和 %2 只能给出一个，且只能一次</source>
        <translation>one of %1 and %2, once</translation>
    </message>
    <message>
        <source>%1 需要一个值</source>
        <translation>%1 needs a value</translation>
    </message>
    <message>
        <source>未知的分配方式 '%1'：可用 largest-first、fewest 或 in-order</source>
        <translation>unknown packing '%1': use largest-first, fewest or in-order</translation>
    </message>
    <message>
        <source>为真实光盘规划，每张盘的 ISO 9660 + Rock Ridge + Joliet 映像都放得下
（以 2048 字节扇区计）：cd74、cd80、dvd+r、dvd-r、dvd+r-dl、dvd-r-dl、
bd25、bd50、bd100、bd128；dvd（默认）即上面的规划</source>
        <translation>plan for a real disc whose ISO 9660 + Rock Ridge + Joliet image must fit
(sizes in 2048-byte sectors): cd74, cd80, dvd+r, dvd-r, dvd+r-dl, dvd-r-dl,
bd25, bd50, bd100, bd128; dvd (the default) is the plan above</translation>
    </message>
    <message>
        <source>容量为 SIZE 字节的真实光盘：700M、4.7G、23.3GiB，至多 1TiB
（K M G T 为 1000 的幂，KiB MiB GiB TiB 为 1024 的幂）</source>
        <translation>a real disc of SIZE bytes: 700M, 4.7G, 23.3GiB, at most 1TiB
(K M G T are powers of 1000, KiB MiB GiB TiB of 1024)</translation>
    </message>
    <message>
        <source>largest-first（默认）大者优先；fewest 再用至多 1 秒寻找更少的盘数；
in-order 每张盘放按名称顺序相连的一段</source>
        <translation>largest-first (the default); fewest: then search up to 1 s for fewer discs;
in-order: each disc a run of entries in name order</translation>
    </message>
    <message>
        <source>放不下一张光盘的目录拆成其中各项，各部分在光盘上保持原路径
（0003/Photos/2019）；放不下的单个文件留在原处，
除非另给 --split-files</source>
        <translation>a folder too big for a disc is split into its parts, which keep their paths
on the disc (0003/Photos/2019); a single file too big stays where it is, unless
--split-files is given</translation>
    </message>
    <message>
        <source>以 JSON 给出整个规划：光盘、容量、每张盘的各项与已用和剩余空间、
下界以及是否已是最少</source>
        <translation>the whole plan as JSON: medium, capacity, each disc's entries and used and
free room, the lower bound and whether it is reached</translation>
    </message>
    <message>
        <source>%1 和 %2 只能给出一个</source>
        <translation>one of %1 and %2</translation>
    </message>
    <message>
        <source>已用扇区</source>
        <translation>Sectors used</translation>
    </message>
    <message>
        <source>剩余扇区</source>
        <translation>Sectors left</translation>
    </message>
    <message>
        <source>占用</source>
        <translation>Fill</translation>
    </message>
    <message>
        <source>映像选项：xorriso -as mkisofs %1</source>
        <translation>Image options: xorriso -as mkisofs %1</translation>
    </message>
    <message>
        <source>未知的光盘 '%1'：可用 %2；别的容量用 %3 给出</source>
        <translation>unknown medium '%1': use %2, or give another capacity with %3</translation>
    </message>
    <message>
        <source>未知的格式 '%1'：可用 tsv、json 或 html</source>
        <translation>unknown format '%1': use tsv, json or html</translation>
    </message>
    <message>
        <source>从 %1 的扩展名看不出格式：请用 .tsv、.json 或 .html，或给出 %2</source>
        <translation>the name %1 does not say a format: end it in .tsv, .json or .html, or give %2</translation>
    </message>
    <message>
        <source>tsv、json 或 html，不论 FILE 的扩展名</source>
        <translation>tsv, json or html, whatever FILE ends in</translation>
    </message>
    <message>
        <source>不在任何光盘上的 %1 个文件没有计算校验和</source>
        <comment>one</comment>
        <translation>no checksum for the %1 file on no disc</translation>
    </message>
    <message>
        <source>不在任何光盘上的 %1 个文件没有计算校验和</source>
        <comment>many</comment>
        <translation>no checksums for the %1 files on no disc</translation>
    </message>
    <message>
        <source>%1 需要一个驱动器</source>
        <translation>%1 needs a drive</translation>
    </message>
    <message>
        <source>光驱（/dev/sr0）或伪驱动器 stdio:文件；不给时用本机唯一的光驱</source>
        <translation>the drive (/dev/sr0) or a pseudo drive stdio:FILE; without it, the system's only drive</translation>
    </message>
    <message>
        <source>只刻录第 N 张（或第 N 到 M 张）盘，不询问：第一张应已放入，
其后每张等放入空白光盘后开始；不给时逐张询问（需要终端）</source>
        <translation>burn only disc N (or discs N to M) without asking: the first one is in the drive,
each next one starts once a blank disc is in; without it every disc is asked for (on a terminal)</translation>
    </message>
    <message>
        <source>写入速度：光盘 1 倍速的倍数（4、8x、2.4x）或 max（默认）</source>
        <translation>writing speed: a multiple of the disc's 1x (4, 8x, 2.4x) or max (the default)</translation>
    </message>
    <message>
        <source>模拟刻录：光驱照常运转，但不写入任何东西</source>
        <translation>simulate: the drive goes through the burn but writes nothing</translation>
    </message>
    <message>
        <source>按规划（选项同 plan）把各盘直接刻录到光盘上，不生成映像文件；
刻录前核对光盘（类型、空白、容量），刻录后读回并按校验和核对</source>
        <translation>burns each disc of the plan (options as for plan) straight to the drive, no image file;
checks the disc first (type, blank, room) and reads it back against checksums after</translation>
    </message>
    <message>
        <source>列出光驱和其中的光盘：类型、是否空白、已用和可写的扇区</source>
        <translation>lists the drives and their discs: type, whether blank, sectors used and free</translation>
    </message>
    <message>
        <source>%1 不带参数，这里有 %2 个</source>
        <translation>%1 takes no operands, %2 were given</translation>
    </message>
    <message>
        <source>%1 需要一个盘号 N 或一段盘号 N-M（从 1 起，M 不小于 N）</source>
        <translation>%1 needs a disc N or discs N-M (from 1, M not below N)</translation>
    </message>
    <message>
        <source>%1 需要光盘 1 倍速的倍数（如 4、8x、2.4x，至多 100）或 max</source>
        <translation>%1 needs a multiple of the disc's 1x (such as 4, 8x, 2.4x, at most 100) or max</translation>
    </message>
    <message>
        <source>没有终端可以询问换盘：请用 %1 给出要刻录的盘</source>
        <translation>no terminal to ask for discs on: give the discs to burn with %1</translation>
    </message>
    <message>
        <source>此版本不能刻录光盘；请用 Linux 版</source>
        <translation>This build cannot burn discs; use the Linux one</translation>
    </message>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 分钟</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>第 %1 张盘：%2%，%3/%4</source>
        <translation>disc %1: %2%, %3 of %4</translation>
    </message>
    <message>
        <source>，%1</source>
        <translation>, %1</translation>
    </message>
    <message>
        <source>，还需 %1</source>
        <translation>, %1 left</translation>
    </message>
    <message>
        <source>第 %1 张盘：正在封盘……</source>
        <translation>disc %1: closing the disc…</translation>
    </message>
    <message>
        <source>第 %1 张盘：正在重新装入光盘……</source>
        <translation>disc %1: loading the disc again…</translation>
    </message>
    <message>
        <source>第 %1 张盘：读回校验 %2/%3 个文件，%4/%5</source>
        <translation>disc %1: reading back, %2/%3 files, %4 of %5</translation>
    </message>
    <message>
        <source>第 %1 张盘：校验和 %2/%3 个文件，%4/%5</source>
        <translation>disc %1: checksums, %2/%3 files, %4 of %5</translation>
    </message>
    <message>
        <source>第 %1 张盘：读取目录，%2 个文件</source>
        <translation>disc %1: reading the folder, %2 files</translation>
    </message>
    <message>
        <source>请把第 %1 张盘（共 %2 张）放入“%3”，然后按回车键：</source>
        <translation>insert disc %1 of %2 into “%3” and press Enter: </translation>
    </message>
    <message>
        <source>请把第 %1 张盘（共 %2 张）放入“%3”</source>
        <translation>insert disc %1 of %2 into “%3”</translation>
    </message>
    <message>
        <source>第 %1 张盘已写完，读回校验被取消。</source>
        <translation>Disc %1 was written; reading it back was cancelled.</translation>
    </message>
    <message>
        <source>第 %1 张盘的刻录已取消：%2</source>
        <translation>Burning disc %1 was cancelled: %2</translation>
    </message>
    <message>
        <source>无光盘</source>
        <translation>no disc</translation>
    </message>
    <message>
        <source>有数据</source>
        <translation>holds data</translation>
    </message>
    <message>
        <source>空白</source>
        <translation>blank</translation>
    </message>
    <message>
        <source>可追加</source>
        <translation>appendable</translation>
    </message>
    <message>
        <source>已封盘</source>
        <translation>closed</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>unusable</translation>
    </message>
    <message>
        <source>没有可刻录的盘：没有一项放得进光盘</source>
        <translation>Nothing to burn: no entry fits on a disc</translation>
    </message>
    <message>
        <source>规划中没有第 %1 张盘：只有 %2 张</source>
        <translation>The plan has no disc %1: it has %2</translation>
    </message>
    <message>
        <source>规划中没有第 %1 张盘：它只有第 %2 张</source>
        <translation>The plan has no disc %1: its only disc is disc %2</translation>
    </message>
    <message>
        <source>规划中没有第 %1 张盘：它的盘是第 %2 到第 %3 张</source>
        <translation>The plan has no disc %1: its discs are %2 to %3</translation>
    </message>
    <message>
        <source>没有回答：第 %1 张盘没有刻录</source>
        <translation>No answer: disc %1 was not burned</translation>
    </message>
    <message>
        <source>第 %1 张盘已模拟刻录（%2）：什么都没有写入</source>
        <translation>disc %1 simulated (%2): nothing was written</translation>
    </message>
    <message>
        <source>第 %1 张盘已写入，但读回的内容与规划不符</source>
        <translation>Disc %1 was written, but what was read back does not match the plan</translation>
    </message>
    <message>
        <source>第 %1 张盘已写入并校验</source>
        <translation>disc %1 written and verified</translation>
    </message>
    <message>
        <source>已用 %1 个扇区，可写 %2 个扇区（%3）</source>
        <translation>%1 sectors used, %2 sectors free (%3)</translation>
    </message>
    <message>
        <source>%1 需要一个目录清单或目录</source>
        <translation>%1 needs a catalogue or a folder of them</translation>
    </message>
    <message>
        <source>只规划这些目录清单（文件，或存放目录清单的目录；可多次给出）的光盘上
还没有的内容，盘号接着其中最大的盘号往下排</source>
        <translation>plan only what the discs of these catalogues (files, or folders of
catalogues; may be given again) do not hold yet, numbering on after their highest disc</translation>
    </message>
    <message>
        <source>每个文件一行：new、changed、moved 或 gone，路径，盘上原路径，以制表符分隔</source>
        <translation>one file a line: new, changed, moved or gone, its path, its path on the disc, tab-separated</translation>
    </message>
    <message>
        <source>对照之前的目录清单（--after），列出 DIR 中新增、改动、改名和已删除的文件</source>
        <translation>list the files of DIR that are new, changed, renamed or gone since the catalogues of --after</translation>
    </message>
    <message>
        <source>新增 %1 个文件：</source>
        <comment>one</comment>
        <translation>%1 new file:</translation>
    </message>
    <message>
        <source>新增 %1 个文件：</source>
        <comment>many</comment>
        <translation>%1 new files:</translation>
    </message>
    <message>
        <source>改动 %1 个文件：</source>
        <comment>one</comment>
        <translation>%1 changed file:</translation>
    </message>
    <message>
        <source>改动 %1 个文件：</source>
        <comment>many</comment>
        <translation>%1 changed files:</translation>
    </message>
    <message>
        <source>改名或移动 %1 个文件（内容已在光盘上）：</source>
        <comment>one</comment>
        <translation>%1 file renamed or moved (its contents are on a disc):</translation>
    </message>
    <message>
        <source>改名或移动 %1 个文件（内容已在光盘上）：</source>
        <comment>many</comment>
        <translation>%1 files renamed or moved (their contents are on discs):</translation>
    </message>
    <message>
        <source>（光盘上为 %1）</source>
        <translation> (on the disc as %1)</translation>
    </message>
    <message>
        <source>已删除 %1 个文件（仍在之前的光盘上）：</source>
        <comment>one</comment>
        <translation>%1 file gone (still on an earlier disc):</translation>
    </message>
    <message>
        <source>已删除 %1 个文件（仍在之前的光盘上）：</source>
        <comment>many</comment>
        <translation>%1 files gone (still on earlier discs):</translation>
    </message>
    <message>
        <source>归档</source>
        <translation>Archive</translation>
    </message>
    <message>
        <source>（现在是 %1）</source>
        <translation> (now %1)</translation>
    </message>
    <message>
        <source>放不下一张光盘的文件切成填满光盘的几部分
（名称.part001……，不先复制），最后一部分的盘上另有
合并脚本（sh 和 cmd）和整个文件的 SHA-256；放不下的目录像
--split-oversize 那样拆开。只用于映像、刻录和路径清单</source>
        <translation>a file too big for a disc is cut into parts that fill discs (NAME.part001 ...,
nothing copied first); the last part's disc also holds join scripts (sh, cmd) and
the whole file's SHA-256; a folder too big is split as by --split-oversize. For
images, burns and path lists only</translation>
    </message>
    <message>
        <source>%1 和 %2 只能给出一个：脚本不能移动文件的一部分</source>
        <translation>one of %1 and %2: a script cannot move a part of a file</translation>
    </message>
    <message>
        <source>不在每张盘的根目录放光盘索引：整套光盘的目录清单
（DISCSPLIT-INDEX.html、DISCSPLIT-INDEX.tsv）和本盘文件的 SHA256SUMS</source>
        <translation>put no disc index at each disc's root: the whole set's catalogue
(DISCSPLIT-INDEX.html, DISCSPLIT-INDEX.tsv) and the disc's SHA256SUMS</translation>
    </message>
    <message>
        <source>像映像和刻录那样规划：每张盘留出光盘索引的空间
（不给 --no-disc-index 时映像和刻录的光盘就是这样）</source>
        <translation>plan as images and burns do: each disc keeps room for the disc index
(as the discs images and burns make, unless --no-disc-index is given)</translation>
    </message>
    <message>
        <source>%1 和 %2 只能给出一个：脚本做的光盘目录里没有光盘索引</source>
        <translation>one of %1 and %2: the script's disc folders get no disc index</translation>
    </message>
    <message>
        <source>%1 个文件</source>
        <comment>one</comment>
        <translation>%1 file</translation>
    </message>
    <message>
        <source>%1 个文件</source>
        <comment>many</comment>
        <translation>%1 files</translation>
    </message>
    <message>
        <source>之前的光盘上已有 %1（%2）；这次规划 %3（%4），从第 %5 张盘起</source>
        <translation>Earlier discs hold %1 (%2) already; this plan takes %3 (%4), from disc %5 on</translation>
    </message>
    <message>
        <source>之前的光盘上已有 %1；待归档 %2（%3），从第 %4 张盘起</source>
        <translation>Earlier discs hold %1; %2 (%3) are still to archive, from disc %4 on</translation>
    </message>
    <message>
        <source>之前的光盘已经全部包含：没有新内容要做映像</source>
        <translation>The earlier discs hold everything already: nothing new to make images of</translation>
    </message>
    <message>
        <source>不需要光盘：没有做映像</source>
        <translation>No disc is needed: no image made</translation>
    </message>
    <message>
        <source>没有可刻录的盘：之前的光盘已经全部包含</source>
        <translation>Nothing to burn: the earlier discs hold everything already</translation>
    </message>
    <message>
        <source>警告：%1 中没有一个文件在之前的目录清单里；它们是这个目录的清单吗？</source>
        <translation>warning: no file of %1 is in the earlier catalogues; are they catalogues of this folder?</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>选择目录</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>计算优化</source>
        <translation>Compute</translation>
    </message>
</context>
<context>
    <name>FormText</name>
    <message>
        <source>正在统计…</source>
        <translation>Counting…</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>正在取消…</source>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>统计完成</source>
        <translation>Count complete</translation>
    </message>
    <message>
        <source>正在读取目录…</source>
        <translation>Reading the folder…</translation>
    </message>
    <message>
        <source>正在测量：</source>
        <translation>Measuring: </translation>
    </message>
    <message>
        <source>已完成 %1 / %2 项</source>
        <translation>%1 of %2 entries done</translation>
    </message>
    <message>
        <source>已发现 %1 个文件，共 %2</source>
        <translation>%1 files found, %2 in all</translation>
    </message>
    <message>
        <source>有 %1 项无法读取，按 0 KB 计入大小，所以列出的大小可能偏小：</source>
        <comment>one</comment>
        <translation>%1 entry could not be read and counts as 0 KB, so the sizes listed may be too small:</translation>
    </message>
    <message>
        <source>有 %1 项无法读取，按 0 KB 计入大小，所以列出的大小可能偏小：</source>
        <comment>many</comment>
        <translation>%1 entries could not be read and count as 0 KB, so the sizes listed may be too small:</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>……</source>
        <translation>…</translation>
    </message>
</context>
<context>
    <name>DiscImage</name>
    <message>
        <source>“%1”在所选目录之内；映像会被当成其中的项目。请选别处的目录。</source>
        <translation>“%1” is inside the chosen folder, where the images would be taken for its entries. Choose a folder elsewhere.</translation>
    </message>
    <message>
        <source>“%1”已经存在；为免覆盖，没有生成映像。</source>
        <translation>“%1” exists already; no image was made, so that nothing is overwritten.</translation>
    </message>
    <message>
        <source>“%1”不是目录。</source>
        <translation>“%1” is not a folder.</translation>
    </message>
    <message>
        <source>无法启动映像库 libisofs：%1</source>
        <translation>The image library libisofs could not start: %1</translation>
    </message>
    <message>
        <source>光盘上的路径“%1”无效。</source>
        <translation>“%1” is not a valid path on the disc.</translation>
    </message>
    <message>
        <source>光盘上的“%1”出现了两次。</source>
        <translation>“%1” is on the disc twice.</translation>
    </message>
    <message>
        <source>无法读取“%1”，未生成映像。</source>
        <translation>“%1” could not be read; no image was made.</translation>
    </message>
    <message>
        <source>“%1”所在的磁盘空间不足：映像需要 %2 MB，只剩 %3 MB。</source>
        <translation>Not enough room for the image in “%1”: it needs %2 MB, %3 MB are free.</translation>
    </message>
    <message>
        <source>无法写入“%1”：%2</source>
        <translation>“%1” could not be written: %2</translation>
    </message>
    <message>
        <source>生成映像“%1”失败：%2</source>
        <translation>The image “%1” could not be made: %2</translation>
    </message>
    <message>
        <source>无法读取光盘映像“%1”：%2</source>
        <translation>The disc image “%1” could not be read: %2</translation>
    </message>
    <message>
        <source>映像中没有文件“%1”。</source>
        <translation>The image holds no file “%1”.</translation>
    </message>
    <message>
        <source>无法读取映像中的文件“%1”。</source>
        <translation>The file “%1” in the image could not be read.</translation>
    </message>
    <message>
        <source>“%1”的名字中有换行符，路径列表写不下，未生成列表。</source>
        <translation>“%1” has a line break in its name, which a path list cannot hold; no list was written.</translation>
    </message>
    <message>
        <source>“%1”在读入映像期间%2，未生成映像。</source>
        <translation>“%1” %2 while it was read into the image; no image was made.</translation>
    </message>
    <message>
        <source>变短了</source>
        <translation>became shorter</translation>
    </message>
    <message>
        <source>变长了</source>
        <translation>became longer</translation>
    </message>
    <message>
        <source>被另一个文件替换了</source>
        <translation>was replaced by another file</translation>
    </message>
    <message>
        <source>不见了</source>
        <translation>disappeared</translation>
    </message>
    <message>
        <source>变得无法访问</source>
        <translation>could no longer be reached</translation>
    </message>
    <message>
        <source>被改写了</source>
        <translation>was written to</translation>
    </message>
    <message>
        <source>“%1”在所选目录之内；路径清单会被当成其中的项目。请选别处的目录。</source>
        <translation>“%1” is inside the chosen folder, where the path lists would be taken for its entries. Choose a folder elsewhere.</translation>
    </message>
    <message>
        <source>“%1”已经存在；为免覆盖，没有写出路径清单。</source>
        <translation>“%1” exists already; no path list was written, so that nothing is overwritten.</translation>
    </message>
    <message>
        <source>无法建立目录“%1”：%2</source>
        <translation>The folder “%1” could not be made: %2</translation>
    </message>
    <message>
        <source>无法读取“%1”。</source>
        <translation>“%1” could not be read.</translation>
    </message>
    <message>
        <source>“%1”在读取期间%2。</source>
        <translation>“%1” %2 while it was read.</translation>
    </message>
</context>
<context>
    <name>Medium</name>
    <message>
        <source>%1 不是有效的容量：%2</source>
        <translation>%1 is not a valid capacity: %2</translation>
    </message>
    <message>
        <source>需要给出容量，例如 700M、4.7G 或 23.3GiB</source>
        <translation>A capacity is needed, such as 700M, 4.7G or 23.3GiB</translation>
    </message>
    <message>
        <source>不能为负</source>
        <translation>it cannot be negative</translation>
    </message>
    <message>
        <source>必须以数字开头</source>
        <translation>it must start with a number</translation>
    </message>
    <message>
        <source>小数点后必须有数字</source>
        <translation>digits must follow the decimal point</translation>
    </message>
    <message>
        <source>未知单位 %1（字节不带单位，K、M、G、T 为 1000 的幂，KiB、MiB、GiB、TiB 为 1024 的幂）</source>
        <translation>unknown unit %1 (use none for bytes, K, M, G, T for powers of 1000 or KiB, MiB, GiB, TiB for powers of 1024)</translation>
    </message>
    <message>
        <source>必须大于 0 字节</source>
        <translation>it must be more than 0 bytes</translation>
    </message>
    <message>
        <source>一张光盘至少要 %1 个扇区（%2 字节）</source>
        <translation>a disc needs at least %1 sectors (%2 bytes)</translation>
    </message>
    <message>
        <source>未知的光盘 %1：可用 %2</source>
        <translation>Unknown medium %1: use %2</translation>
    </message>
    <message>
        <source>太大（最大为 %1，即 %2 字节）</source>
        <translation>it is too large (at most %1, %2 bytes)</translation>
    </message>
</context>
<context>
    <name>Packing</name>
    <message>
        <source>%1 张光盘——已是最少</source>
        <comment>one</comment>
        <translation>%1 disc — the fewest possible</translation>
    </message>
    <message>
        <source>%1 张光盘——已是最少</source>
        <comment>many</comment>
        <translation>%1 discs — the fewest possible</translation>
    </message>
    <message>
        <source>%1 张光盘——至少需要 %2 张</source>
        <comment>one</comment>
        <translation>%1 discs — at least %2 is needed</translation>
    </message>
    <message>
        <source>%1 张光盘——至少需要 %2 张</source>
        <comment>many</comment>
        <translation>%1 discs — at least %2 are needed</translation>
    </message>
</context>
<context>
    <name>PlanPanel</name>
    <message>
        <source>制作光盘映像…</source>
        <translation>Make disc images...</translation>
    </message>
    <message>
        <source>写路径清单…</source>
        <translation>Write path lists...</translation>
    </message>
    <message>
        <source>映像保存到哪个目录？</source>
        <translation>Folder for the images</translation>
    </message>
    <message>
        <source>制作光盘映像</source>
        <translation>Disc images</translation>
    </message>
    <message>
        <source>第 %1 / %2 张盘：%3 / %4</source>
        <translation>Disc %1 / %2: %3 / %4</translation>
    </message>
    <message>
        <source>已取消：其余的映像没有制作。</source>
        <translation>Cancelled: the other images were not made.</translation>
    </message>
    <message>
        <source>%1 比所选光盘大；请在“光盘”中选真实的光盘再计算。</source>
        <translation>%1 is larger than the chosen medium; choose a real disc under “Disc:” and compute again.</translation>
    </message>
    <message>
        <source>路径清单保存到哪个目录？</source>
        <translation>Folder for the path lists</translation>
    </message>
    <message>
        <source>HTML 索引 (*.html);;TSV 表 (*.tsv);;JSON (*.json)</source>
        <translation>HTML index (*.html);;TSV table (*.tsv);;JSON (*.json)</translation>
    </message>
    <message>
        <source>保存目录清单</source>
        <translation>Save the catalogue</translation>
    </message>
    <message>
        <source>保存目录清单…</source>
        <translation>Save catalogue...</translation>
    </message>
    <message>
        <source>光盘或目录…</source>
        <translation>Disc or folder...</translation>
    </message>
    <message>
        <source>光盘映像 (*.iso)</source>
        <translation>Disc images (*.iso)</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>映像文件…</source>
        <translation>Image file...</translation>
    </message>
    <message>
        <source>校验光盘</source>
        <translation>Check a disc</translation>
    </message>
    <message>
        <source>校验光盘…</source>
        <translation>Check a disc...</translation>
    </message>
    <message>
        <source>目录清单</source>
        <translation>Catalogue</translation>
    </message>
    <message>
        <source>目录清单 (*.tsv *.json)</source>
        <translation>Catalogues (*.tsv *.json)</translation>
    </message>
    <message>
        <source>目录清单已保存到 %1。</source>
        <translation>Catalogue saved to %1.</translation>
    </message>
    <message>
        <source>要校验的是光盘映像文件，还是挂载的光盘或目录？</source>
        <translation>Check an image file, or a mounted disc or a folder?</translation>
    </message>
    <message>
        <source>请先选择目录并点“计算优化”，再按规划操作。</source>
        <translation>Choose a folder and compute a plan first.</translation>
    </message>
    <message>
        <source>这是第几张盘？</source>
        <translation>Which disc is it?</translation>
    </message>
    <message>
        <source>选择光盘或目录</source>
        <translation>Choose the disc or folder</translation>
    </message>
    <message>
        <source>选择光盘映像</source>
        <translation>Choose the disc image</translation>
    </message>
    <message>
        <source>选择目录清单</source>
        <translation>Choose the catalogue</translation>
    </message>
    <message>
        <source>附带校验和（SHA-256）</source>
        <translation>With checksums (SHA-256)</translation>
    </message>
    <message>
        <source>DVD 4589843 KB（默认）</source>
        <translation>DVD 4589843 KB (default)</translation>
    </message>
    <message>
        <source>大者优先</source>
        <translation>Largest first</translation>
    </message>
    <message>
        <source>盘数最少</source>
        <translation>Fewest discs</translation>
    </message>
    <message>
        <source>按名称顺序</source>
        <translation>In name order</translation>
    </message>
    <message>
        <source>拆分放不下的目录</source>
        <translation>Split folders too big for a disc</translation>
    </message>
    <message>
        <source>光盘：</source>
        <translation>Disc:</translation>
    </message>
    <message>
        <source>分配：</source>
        <translation>Packing:</translation>
    </message>
    <message>
        <source>尚未计算</source>
        <translation>Not computed yet</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>正在寻找更少的盘数……</source>
        <translation>Looking for fewer discs...</translation>
    </message>
    <message>
        <source>够了，用目前最好的</source>
        <translation>Enough: use the best so far</translation>
    </message>
    <message>
        <source>已制作 %1 个映像，保存在 %2。</source>
        <comment>one</comment>
        <translation>%1 image made in %2.</translation>
    </message>
    <message>
        <source>已制作 %1 个映像，保存在 %2。</source>
        <comment>many</comment>
        <translation>%1 images made in %2.</translation>
    </message>
    <message>
        <source>已写出 %1 张盘的路径清单；用 %2 制作或刻录。</source>
        <comment>one</comment>
        <translation>Path list of %1 disc written; make or burn it with %2.</translation>
    </message>
    <message>
        <source>已写出 %1 张盘的路径清单；用 %2 制作或刻录。</source>
        <comment>many</comment>
        <translation>Path lists of %1 discs written; make or burn them with %2.</translation>
    </message>
    <message>
        <source>%1 个文件无法读取，没有校验和。</source>
        <comment>one</comment>
        <translation>%1 file could not be read and has no checksum.</translation>
    </message>
    <message>
        <source>%1 个文件无法读取，没有校验和。</source>
        <comment>many</comment>
        <translation>%1 files could not be read and have no checksum.</translation>
    </message>
    <message>
        <source>%1 个文件</source>
        <comment>one</comment>
        <translation>%1 file</translation>
    </message>
    <message>
        <source>%1 个文件</source>
        <comment>many</comment>
        <translation>%1 files</translation>
    </message>
    <message>
        <source>%1 项</source>
        <comment>one</comment>
        <translation>%1 entry</translation>
    </message>
    <message>
        <source>%1 项</source>
        <comment>many</comment>
        <translation>%1 entries</translation>
    </message>
    <message>
        <source>正在校验：%1 / %2</source>
        <translation>Checking: %1 / %2</translation>
    </message>
    <message>
        <source>正在计算校验和：%1 / %2，%3 / %4</source>
        <translation>Computing checksums: %1 / %2, %3 / %4</translation>
    </message>
    <message>
        <source>正在读取目录：%1，%2</source>
        <translation>Reading the folder: %1, %2</translation>
    </message>
    <message>
        <source>第 %1 盘：%2，已用 %3，剩余 %4</source>
        <translation>Disc %1: %2, %3 used, %4 free</translation>
    </message>
    <message>
        <source>放不进任何一张光盘：%1（留在原处）：</source>
        <translation>Fits on no disc: %1 (stays where it is): </translation>
    </message>
    <message>
        <source>脚本已保存到 </source>
        <translation>Script saved to </translation>
    </message>
    <message>
        <source>计算光盘分配</source>
        <translation>Planning the discs</translation>
    </message>
    <message>
        <source>写路径清单</source>
        <translation>Path lists</translation>
    </message>
    <message>
        <source>光盘内容</source>
        <translation>Disc contents</translation>
    </message>
    <message>
        <source>还没有选择目录：请先点“选择目录”。</source>
        <translation>No folder is chosen yet: click “选择目录” (choose folder) first.</translation>
    </message>
    <message>
        <source>DVD（默认）</source>
        <translation>DVD (default)</translation>
    </message>
    <message>
        <source>%1，拆分</source>
        <translation>%1, split</translation>
    </message>
    <message>
        <source>▸ 规划</source>
        <translation>▸ Plan</translation>
    </message>
    <message>
        <source>▾ 规划</source>
        <translation>▾ Plan</translation>
    </message>
    <message>
        <source>光盘、分配方式和各盘的内容</source>
        <translation>The disc, the packing and what each disc holds</translation>
    </message>
    <message>
        <source>查看…</source>
        <translation>Show...</translation>
    </message>
    <message>
        <source>点击查看这张盘的内容</source>
        <translation>Click to see what this disc holds</translation>
    </message>
    <message>
        <source>第 %1 盘</source>
        <translation>Disc %1</translation>
    </message>
    <message>
        <source>放不进任何一张光盘的项目</source>
        <translation>Entries that fit on no disc</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>光盘中占用 (KB)</source>
        <translation>On disc (KB)</translation>
    </message>
    <message>
        <source>文件数</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>第 %1 盘：%2，%3，共 %4；已用 %5，剩余 %6</source>
        <translation>Disc %1: %2, %3, %4 in all; %5 used, %6 free</translation>
    </message>
    <message>
        <source>放不进任何一张光盘：%1，%2，共 %3</source>
        <translation>Fits on no disc: %1, %2, %3 in all</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>只归档新增的内容</source>
        <translation>Only what is not yet on discs</translation>
    </message>
    <message>
        <source>之前的目录清单…</source>
        <translation>Earlier catalogues...</translation>
    </message>
    <message>
        <source>（未选择目录清单）</source>
        <translation>(no catalogues chosen)</translation>
    </message>
    <message>
        <source>%1 等 %2 个</source>
        <translation>%1 and others, %2 in all</translation>
    </message>
    <message>
        <source>%1，只归档新增</source>
        <translation>%1, only what is new</translation>
    </message>
    <message>
        <source>之前的光盘上已有 %1（%2）；这次规划 %3（%4），从第 %5 张盘起</source>
        <translation>Earlier discs hold %1 (%2) already; this plan takes %3 (%4), from disc %5 on</translation>
    </message>
    <message>
        <source>与之前的光盘对照：选择它们的目录清单文件，还是存放目录清单的文件夹？</source>
        <translation>Compare with the earlier discs: choose their catalogue files, or a folder of catalogues?</translation>
    </message>
    <message>
        <source>目录清单文件…</source>
        <translation>Catalogue files...</translation>
    </message>
    <message>
        <source>文件夹…</source>
        <translation>Folder...</translation>
    </message>
    <message>
        <source>目录清单 (*.tsv *.json *.html *.htm)</source>
        <translation>Catalogues (*.tsv *.json *.html *.htm)</translation>
    </message>
    <message>
        <source>之前的目录清单</source>
        <translation>Earlier catalogues</translation>
    </message>
    <message>
        <source>正在与之前的光盘对照……</source>
        <translation>Comparing with the earlier discs…</translation>
    </message>
    <message>
        <source>刻录光盘…</source>
        <translation>Burn discs...</translation>
    </message>
    <message>
        <source>拆分放不下的大文件</source>
        <translation>Split files too big for a disc</translation>
    </message>
    <message>
        <source>比一张光盘还大的文件切成几部分，分放在几张盘上，最后一张盘附有合并脚本；用于光盘映像、路径清单和刻录，移动脚本只移动完整的项目</source>
        <translation>A file larger than a disc is cut into parts over several discs, and the last of them carries a script that joins them; for disc images, path lists and burning. The move script moves whole entries only</translation>
    </message>
    <message>
        <source>%1，拆分大文件</source>
        <translation>%1, files split</translation>
    </message>
    <message>
        <source>这个规划把放不下的大文件拆分到几张盘上，没有移动脚本：请用“制作光盘映像…”、“写路径清单…”或“刻录光盘…”。</source>
        <translation>This plan cuts files too big for a disc into parts over several discs, so it has no move script: use “Make disc images...”, “Write path lists...” or “Burn discs...”.</translation>
    </message>
    <message>
        <source>“拆分放不下的大文件”和“只归档新增的内容”只能选一个。</source>
        <translation>Choose only one of “Split files too big for a disc” and “Only what is not yet on discs”.</translation>
    </message>
    <message>
        <source>请选择光驱，或输入它的地址。</source>
        <translation>Choose a drive, or type its address.</translation>
    </message>
    <message>
        <source>刻录光盘</source>
        <translation>Burning discs</translation>
    </message>
    <message>
        <source>每张盘上留出 %1 给目录清单和 SHA256SUMS</source>
        <translation>Each disc keeps %1 for the catalogue and SHA256SUMS</translation>
    </message>
    <message>
        <source>每张盘附上索引</source>
        <translation>Put an index on every disc</translation>
    </message>
    <message>
        <source>光盘映像、路径清单和刻录的每张盘上放整套的目录清单（DISCSPLIT-INDEX.html、DISCSPLIT-INDEX.tsv）和这张盘的 SHA256SUMS：任何电脑都能用 sha256sum -c 校验这张盘，也能查到别的文件在哪张盘。它们的空间在每张盘上留出；移动脚本不受影响</source>
        <translation>Every disc made as a disc image, from path lists or burned carries the whole set's catalogue (DISCSPLIT-INDEX.html, DISCSPLIT-INDEX.tsv) and that disc's SHA256SUMS: any computer can check the disc with sha256sum -c and find on which disc any other file is. Their room is kept on every disc; the move script is not affected</translation>
    </message>
    <message>
        <source>正在为每张盘的索引留出空间……</source>
        <translation>Keeping room for the index on every disc...</translation>
    </message>
    <message>
        <source>为索引留出空间</source>
        <translation>Keeping room for the index</translation>
    </message>
    <message>
        <source>%1，不附索引</source>
        <translation>%1, no disc index</translation>
    </message>
</context>
<context>
    <name>Verify</name>
    <message>
        <source>缺少：%1</source>
        <translation>missing: %1</translation>
    </message>
    <message>
        <source>多出：%1</source>
        <translation>extra: %1</translation>
    </message>
    <message>
        <source>大小不同：%1（应为 %2 字节，实为 %3 字节）</source>
        <translation>size differs: %1 (%2 bytes expected, %3 found)</translation>
    </message>
    <message>
        <source>内容不同：%1</source>
        <translation>contents differ: %1</translation>
    </message>
    <message>
        <source>无法读取：%1（%2）</source>
        <translation>unreadable: %1 (%2)</translation>
    </message>
    <message>
        <source>大小和内容</source>
        <translation>sizes and contents</translation>
    </message>
    <message>
        <source>第 %1 张盘与目录清单相符：%2 个文件，比较了%3</source>
        <translation>Disc %1 matches the catalogue: %2 files, %3 compared</translation>
    </message>
    <message>
        <source>第 %1 张盘与目录清单不符：%2 处问题（共 %3 个文件，比较了%4）</source>
        <comment>one</comment>
        <translation>Disc %1 does not match the catalogue: %2 problem (of %3 files, %4 compared)</translation>
    </message>
    <message>
        <source>第 %1 张盘与目录清单不符：%2 处问题（共 %3 个文件，比较了%4）</source>
        <comment>many</comment>
        <translation>Disc %1 does not match the catalogue: %2 problems (of %3 files, %4 compared)</translation>
    </message>
    <message>
        <source>%1 不存在</source>
        <translation>%1 does not exist</translation>
    </message>
    <message>
        <source>此版本不能读取映像文件 %1；请挂载后给出其目录</source>
        <translation>This build cannot read the image file %1; mount it and give its folder</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>sizes</translation>
    </message>
    <message>
        <source>第 %1 张盘不在目录清单中。</source>
        <translation>Disc %1 is not in the catalogue.</translation>
    </message>
    <message>
        <source>类型不同：%1（目录清单中是%2，盘上是%3）</source>
        <translation>kind differs: %1 (a %2 in the catalogue, a %3 on the disc)</translation>
    </message>
    <message>
        <source>链接指向不同：%1（应指向 %2，实指向 %3）</source>
        <translation>link target differs: %1 (%2 expected, %3 found)</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>file</translation>
    </message>
    <message>
        <source>目录</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>链接</source>
        <translation>link</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>没有那个文件或目录</source>
        <translation>No such file or directory</translation>
    </message>
    <message>
        <source>权限不够</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>不允许的操作</source>
        <translation>Operation not permitted</translation>
    </message>
    <message>
        <source>设备上没有空间</source>
        <translation>No space left on device</translation>
    </message>
    <message>
        <source>超出磁盘限额</source>
        <translation>Disk quota exceeded</translation>
    </message>
    <message>
        <source>只读文件系统</source>
        <translation>Read-only file system</translation>
    </message>
    <message>
        <source>是一个目录</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <source>不是目录</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <source>文件已存在</source>
        <translation>File exists</translation>
    </message>
    <message>
        <source>符号链接的层数过多</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <source>输入/输出错误</source>
        <translation>Input/output error</translation>
    </message>
    <message>
        <source>目录非空</source>
        <translation>Directory not empty</translation>
    </message>
    <message>
        <source>无效的跨设备链接</source>
        <translation>Invalid cross-device link</translation>
    </message>
    <message>
        <source>设备或资源忙</source>
        <translation>Device or resource busy</translation>
    </message>
    <message>
        <source>打开的文件过多</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>系统中打开的文件过多</source>
        <translation>Too many open files in system</translation>
    </message>
    <message>
        <source>无法分配内存</source>
        <translation>Cannot allocate memory</translation>
    </message>
    <message>
        <source>文件过大</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>文件正被另一个程序使用</source>
        <translation>The file is in use by another program</translation>
    </message>
</context>
<context>
    <name>Files</name>
    <message>
        <source>无法读取文件“%1”：%2</source>
        <translation>Cannot read file "%1". %2</translation>
    </message>
    <message>
        <source>无法得到目录“%1”的完整路径：%2</source>
        <translation>Cannot find the full path of folder "%1". %2</translation>
    </message>
</context>
<context>
    <name>Checksum</name>
    <message>
        <source>系统没有可用的 SHA-256。</source>
        <translation>SHA-256 is not available.</translation>
    </message>
    <message>
        <source>SHA-256 计算失败。</source>
        <translation>SHA-256 failed.</translation>
    </message>
</context>
<context>
    <name>CatalogIndex</name>
    <message>
        <source>扇区</source>
        <translation>sectors</translation>
    </message>
    <message>
        <source>%1 / %2 %3（%4 %）</source>
        <translation>%1 of %2 %3 (%4 %)</translation>
    </message>
    <message>
        <source>盘上路径</source>
        <translation>Path on the disc</translation>
    </message>
    <message>
        <source>路径</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>修改时间（UTC）</source>
        <translation>Modified (UTC)</translation>
    </message>
    <message>
        <source>链接</source>
        <translation>link</translation>
    </message>
    <message>
        <source>%1 的目录清单</source>
        <translation>Catalogue of %1</translation>
    </message>
    <message>
        <source>%1 张光盘</source>
        <comment>one</comment>
        <translation>%1 disc</translation>
    </message>
    <message>
        <source>%1 张光盘</source>
        <comment>many</comment>
        <translation>%1 discs</translation>
    </message>
    <message>
        <source>%1 个文件</source>
        <comment>one</comment>
        <translation>%1 file</translation>
    </message>
    <message>
        <source>%1 个文件</source>
        <comment>many</comment>
        <translation>%1 files</translation>
    </message>
    <message>
        <source>%1 项</source>
        <comment>one</comment>
        <translation>%1 entry</translation>
    </message>
    <message>
        <source>%1 项</source>
        <comment>many</comment>
        <translation>%1 entries</translation>
    </message>
    <message>
        <source>附 SHA-256 校验和</source>
        <translation>SHA-256 checksums</translation>
    </message>
    <message>
        <source>没有校验和</source>
        <translation>no checksums</translation>
    </message>
    <message>
        <source>光盘</source>
        <translation>Disc</translation>
    </message>
    <message>
        <source>占用</source>
        <translation>Fill</translation>
    </message>
    <message>
        <source>项数</source>
        <translation>Entries</translation>
    </message>
    <message>
        <source>文件数</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>各项：</source>
        <translation>Entries: </translation>
    </message>
    <message>
        <source>空。</source>
        <translation>Nothing.</translation>
    </message>
    <message>
        <source>各张光盘</source>
        <translation>Discs</translation>
    </message>
    <message>
        <source>光盘 %1</source>
        <translation>Disc %1</translation>
    </message>
    <message>
        <source>不在任何光盘上</source>
        <translation>On no disc</translation>
    </message>
    <message>
        <source>放不进任何一张光盘</source>
        <translation>Too big for any disc</translation>
    </message>
    <message>
        <source>项</source>
        <translation>Entry</translation>
    </message>
    <message>
        <source>由 discsplit 生成。不是 UTF-8 的名称中，其余字节显示为 \xHH。</source>
        <translation>Made by discsplit. Names that are not UTF-8 show their other bytes as \xHH.</translation>
    </message>
    <message>
        <source>（盘上为 %1）</source>
        <translation>(on the disc as %1)</translation>
    </message>
</context>
<context>
    <name>Catalog</name>
    <message>
        <source>不是目录清单：“%1”。%2</source>
        <translation>Not a catalogue: "%1". %2</translation>
    </message>
    <message>
        <source>第 %1 行：%2。</source>
        <translation>Line %1: %2.</translation>
    </message>
    <message>
        <source>表头不是“disc, path, size, modified, sha256, link, on_disc”</source>
        <translation>the header is not "disc, path, size, modified, sha256, link, on_disc"</translation>
    </message>
    <message>
        <source>应有 %1 个字段，实有 %2 个</source>
        <translation>%1 fields expected, found %2</translation>
    </message>
    <message>
        <source>盘号不是数字</source>
        <translation>the disc is no number</translation>
    </message>
    <message>
        <source>路径中有残缺的转义</source>
        <translation>the path has a broken escape</translation>
    </message>
    <message>
        <source>路径为空</source>
        <translation>the path is empty</translation>
    </message>
    <message>
        <source>大小不是数字</source>
        <translation>the size is no number</translation>
    </message>
    <message>
        <source>时间不像 2019-05-01T10:00:00Z</source>
        <translation>the time is not like 2019-05-01T10:00:00Z</translation>
    </message>
    <message>
        <source>SHA-256 不是 64 个十六进制数字</source>
        <translation>the SHA-256 is not 64 hex digits</translation>
    </message>
    <message>
        <source>链接目标中有残缺的转义</source>
        <translation>the link target has a broken escape</translation>
    </message>
    <message>
        <source>目录不能同时是链接</source>
        <translation>a folder cannot be a link too</translation>
    </message>
    <message>
        <source>文件是空的。</source>
        <translation>It is empty.</translation>
    </message>
    <message>
        <source>某个根</source>
        <translation>A root</translation>
    </message>
    <message>
        <source>某张盘</source>
        <translation>A disc</translation>
    </message>
    <message>
        <source>某个条目</source>
        <translation>An entry</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>The file</translation>
    </message>
    <message>
        <source>%1缺少类型正确的“%2”。</source>
        <translation>%1 has no "%2" of the right kind.</translation>
    </message>
    <message>
        <source>%1没有盘号。</source>
        <translation>%1 has no disc number.</translation>
    </message>
    <message>
        <source>这是别的 JSON。</source>
        <translation>It is another kind of JSON.</translation>
    </message>
    <message>
        <source>它是另一个版本的。</source>
        <translation>It is of another version.</translation>
    </message>
    <message>
        <source>放不下的清单中有不是路径的内容。</source>
        <translation>The too-big list holds something not a path.</translation>
    </message>
    <message>
        <source>某个条目既不是文件、目录，也不是链接。</source>
        <translation>An entry is neither file, folder nor link.</translation>
    </message>
    <message>
        <source>某个条目既不是文件也不是目录。</source>
        <translation>An entry is neither file nor folder.</translation>
    </message>
    <message>
        <source>某个条目的 SHA-256 不是 64 个十六进制数字。</source>
        <translation>An entry's SHA-256 is not 64 hex digits.</translation>
    </message>
    <message>
        <source>无法读取目录“%1”：%2</source>
        <translation>Cannot read folder "%1". %2</translation>
    </message>
    <message>
        <source>无法读取链接“%1”：%2</source>
        <translation>Cannot read link "%1". %2</translation>
    </message>
    <message>
        <source>目录清单“%1”的扩展名应为 .tsv、.json 或 .html</source>
        <translation>The catalogue "%1" should end in .tsv, .json or .html</translation>
    </message>
    <message>
        <source>目录“%1”中没有目录清单（.tsv、.json 或 .html）</source>
        <translation>The folder “%1” holds no catalogue (.tsv, .json or .html)</translation>
    </message>
    <message>
        <source>“follows”中有不是名称的内容。</source>
        <translation>“follows” holds something that is no name.</translation>
    </message>
    <message>
        <source>这个 HTML 索引不含目录清单的数据。</source>
        <translation>This HTML index carries no catalogue data.</translation>
    </message>
    <message>
        <source>所属文件的路径中有残缺的转义</source>
        <translation>the whole file's path has a broken escape</translation>
    </message>
    <message>
        <source>部分的位置不是数字</source>
        <translation>the part's offset is not a number</translation>
    </message>
</context>
<context>
    <name>PathListScript</name>
    <message>
        <source>由 discsplit 生成：按每个路径清单用 xorriso 制作一张光盘的映像；不移动任何文件。</source>
        <translation>Made by discsplit: one disc image a path list, made with xorriso; nothing is moved.</translation>
    </message>
    <message>
        <source>映像选项：-R -J -input-charset UTF-8，含 4 GiB 及以上文件的盘另加 -iso-level 3（写在下面各盘那一行）。</source>
        <translation>Image options: -R -J -input-charset UTF-8, and -iso-level 3 for a disc holding a file of 4 GiB or more (written out on each disc's line below).</translation>
    </message>
    <message>
        <source>  sh 本脚本                在本脚本旁制作各盘的映像</source>
        <translation>  sh SCRIPT               makes each disc's image beside this script</translation>
    </message>
    <message>
        <source>  sh 本脚本 burn [设备]    改为按清单逐张刻录（设备默认为 /dev/sr0）</source>
        <translation>  sh SCRIPT burn [DEVICE] burns each disc from its list instead (DEVICE: /dev/sr0)</translation>
    </message>
    <message>
        <source>disc 清单 映像 卷标 选项……：制作或刻录一张盘，遇到第一个错误即停止。</source>
        <translation>disc LIST IMAGE VOLUME_ID OPTIONS…: images or burns one disc, stops at the first failure.</translation>
    </message>
    <message>
        <source>请放入一张空白光盘（%s），然后按回车键。</source>
        <translation>Put in a blank disc for %s and press Enter. </translation>
    </message>
    <message>
        <source>parts_disc 清单 映像 卷标 "选项" -cut_out 文件 位置 字节数 盘上路径……：同上，另从文件中切出放不下一张盘的文件的各部分。</source>
        <translation>parts_disc LIST IMAGE VOLUME "OPTIONS" -cut_out FILE OFFSET BYTES DISC_PATH...: the same, and cuts the parts of files too big for one disc out of those files.</translation>
    </message>
</context>
<context>
    <name>Burn</name>
    <message>
        <source>无法启动刻录库 libburn。</source>
        <translation>The burning library libburn could not start.</translation>
    </message>
    <message>
        <source>没有驱动器“%1”。</source>
        <translation>There is no drive “%1”.</translation>
    </message>
    <message>
        <source>没有使用“%1”的权限：请把用户加入 cdrom 组后重新登录，或以 root 运行。</source>
        <translation>No permission to use “%1”: add your user to the cdrom group and log in again, or run as root.</translation>
    </message>
    <message>
        <source>“%1”正被另一个程序使用；请等它结束或卸载光盘后再试。</source>
        <translation>“%1” is in use by another program; wait for it to end, or unmount the disc, and try again.</translation>
    </message>
    <message>
        <source>“%1”不是光驱。</source>
        <translation>“%1” is not an optical drive.</translation>
    </message>
    <message>
        <source>“%1”不能用作伪驱动器：它须是普通文件（或尚不存在的文件）或块设备。</source>
        <translation>“%1” cannot be a pseudo drive: that takes a regular file (or one not there yet) or a block device.</translation>
    </message>
    <message>
        <source>没有找到光驱。</source>
        <translation>No optical drive found.</translation>
    </message>
    <message>
        <source>有多个光驱（%1）；请选定一个。</source>
        <translation>There are several drives (%1); choose one.</translation>
    </message>
    <message>
        <source>“%1”中没有光盘（托盘开着或是空的）：请放入一张空白光盘。</source>
        <translation>There is no disc in “%1” (the tray is open or it is empty): insert a blank disc.</translation>
    </message>
    <message>
        <source>“%1”中的光盘（%2）既不能读也不能写。</source>
        <translation>The disc in “%1” (%2) can be neither read nor written.</translation>
    </message>
    <message>
        <source>“%1”中的光盘是 %2，不能刻录：请放入一张空白光盘。</source>
        <translation>The disc in “%1” is a %2, which cannot be burned: insert a blank disc.</translation>
    </message>
    <message>
        <source>“%1”中的光盘（%2）不是空白的：它已写过并已封盘。请放入一张空白光盘。</source>
        <translation>The disc in “%1” (%2) is not blank: it was written and closed. Insert a blank disc.</translation>
    </message>
    <message>
        <source>“%1”中的光盘（%2）不是空白的：上面已有数据。discsplit 不擦除也不追加；请放入一张空白光盘。</source>
        <translation>The disc in “%1” (%2) is not blank: it holds data already. discsplit neither blanks nor appends; insert a blank disc.</translation>
    </message>
    <message>
        <source>“%1”中的光盘（%2）不是空白的：上面已有数据。discsplit 不会覆盖它；请放入一张空白光盘，或先自行擦除这张。</source>
        <translation>The disc in “%1” (%2) is not blank: it holds data. discsplit does not write over it; insert a blank disc, or blank this one yourself first.</translation>
    </message>
    <message>
        <source>“%1”已有内容；discsplit 不会覆盖它。请给出一个新文件或空文件。</source>
        <translation>“%1” holds data already; discsplit does not write over it. Name a new or empty file.</translation>
    </message>
    <message>
        <source>“%1”中的光盘是 %2，而第 %3 张盘是按 %4 规划的。</source>
        <translation>The disc in “%1” is a %2, but disc %3 was planned for %4.</translation>
    </message>
    <message>
        <source>“%1”放不下第 %2 张盘：它的映像需要 %3 个扇区（%4 MB），这里只有 %5 个扇区。什么都没有写入。</source>
        <translation>“%1” is too small for disc %2: its image needs %3 sectors (%4 MB), there are only %5. Nothing was written.</translation>
    </message>
    <message>
        <source>“%1”中的 %2 不能模拟刻录。</source>
        <translation>The %2 in “%1” cannot simulate a burn.</translation>
    </message>
    <message>
        <source>“%1”中的光盘没有可用的写入方式：%2</source>
        <translation>The disc in “%1” has no way of being written: %2</translation>
    </message>
    <message>
        <source>第 %1 张盘写入“%2”失败：%3 %4</source>
        <translation>Writing disc %1 to “%2” failed: %3 %4</translation>
    </message>
    <message>
        <source>驱动器报告写入出错。</source>
        <translation>The drive reported a write error.</translation>
    </message>
    <message>
        <source>第 %1 张盘已写完，但“%2”没能重新装入它，所以没有读回校验；请把它放回后用 discsplit-cli verify 校验。</source>
        <translation>Disc %1 was written, but “%2” could not load it again, so it was not read back; put it back and check it with discsplit-cli verify.</translation>
    </message>
    <message>
        <source>第 %1 张盘已写完，但无法从“%2”读回：%3</source>
        <translation>Disc %1 was written, but it could not be read back from “%2”: %3</translation>
    </message>
    <message>
        <source>光盘未被改动。</source>
        <translation>The disc is untouched.</translation>
    </message>
    <message>
        <source>光盘只写了一部分，已不能使用。</source>
        <translation>The disc is partly written and cannot be used.</translation>
    </message>
    <message>
        <source>光盘已完整写入。</source>
        <translation>The disc is fully written.</translation>
    </message>
</context>
<context>
    <name>Json</name>
    <message>
        <source>第 %1 个字节：%2。</source>
        <translation>Byte %1: %2.</translation>
    </message>
    <message>
        <source>结尾之后还有内容</source>
        <translation>text after the end</translation>
    </message>
    <message>
        <source>应为“%1”</source>
        <translation>'%1' expected</translation>
    </message>
    <message>
        <source>嵌套过深</source>
        <translation>nested too deep</translation>
    </message>
    <message>
        <source>文本过早结束</source>
        <translation>the text ends too soon</translation>
    </message>
    <message>
        <source>应为一个值</source>
        <translation>a value expected</translation>
    </message>
    <message>
        <source>应为整数</source>
        <translation>a whole number expected</translation>
    </message>
    <message>
        <source>残缺的 \u 转义</source>
        <translation>a broken \u escape</translation>
    </message>
    <message>
        <source>应为字符串</source>
        <translation>a string expected</translation>
    </message>
    <message>
        <source>字符串没有结束</source>
        <translation>a string does not end</translation>
    </message>
    <message>
        <source>字符串中有控制字符</source>
        <translation>a control character in a string</translation>
    </message>
    <message>
        <source>残缺的代理对</source>
        <translation>a broken surrogate pair</translation>
    </message>
    <message>
        <source>孤立的代理项</source>
        <translation>a lone surrogate</translation>
    </message>
    <message>
        <source>残缺的转义</source>
        <translation>a broken escape</translation>
    </message>
</context>
<context>
    <name>BurnDialog</name>
    <message>
        <source>刻录光盘</source>
        <translation>Burn Discs</translation>
    </message>
    <message>
        <source>光驱：</source>
        <translation>Drive:</translation>
    </message>
    <message>
        <source>选择光驱，或输入它的地址（如 /dev/sr1，或写入文件的 stdio:/路径/盘.iso）</source>
        <translation>Choose a drive, or type its address (such as /dev/sr1, or stdio:/path/disc.iso to write into a file)</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>盘号：</source>
        <translation>Discs:</translation>
    </message>
    <message>
        <source>到</source>
        <translation>to</translation>
    </message>
    <message>
        <source>模拟刻录（什么都不写入）</source>
        <translation>Simulate (write nothing)</translation>
    </message>
    <message>
        <source>速度：</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>最快</source>
        <translation>Fastest</translation>
    </message>
    <message>
        <source>刻录</source>
        <translation>Burn</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>放入光盘</source>
        <translation>Insert a Disc</translation>
    </message>
    <message>
        <source>刻录这张盘</source>
        <translation>Burn This Disc</translation>
    </message>
    <message>
        <source>停止刻录</source>
        <translation>Stop Burning</translation>
    </message>
    <message>
        <source>%1 %2，可写 %3</source>
        <translation>%1 %2, %3 free</translation>
    </message>
    <message>
        <source>正在查找光驱……</source>
        <translation>Looking for drives...</translation>
    </message>
</context>
<context>
    <name>DiscIndex</name>
    <message>
        <source>“%1”与光盘索引的文件同名；请给它改名，或用 %2 不放光盘索引</source>
        <translation>"%1" has the name of a file of the disc index; rename it, or leave the index out with %2</translation>
    </message>
</context>
</TS>
