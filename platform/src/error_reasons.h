#pragma once
// The reasons a user meets most, as sources of the catalogue (context "SystemError"); each
// system maps its own codes onto them. The English in i18n/discsplit_en.ts is the C library's
// wording, so an English message reads as the system's own.

#include <string_view>

namespace discsplit::system_reasons {

inline constexpr std::string_view NoSuchFile = "没有那个文件或目录";
inline constexpr std::string_view PermissionDenied = "权限不够";
inline constexpr std::string_view NotPermitted = "不允许的操作";
inline constexpr std::string_view NoSpace = "设备上没有空间";
inline constexpr std::string_view QuotaExceeded = "超出磁盘限额";
inline constexpr std::string_view ReadOnly = "只读文件系统";
inline constexpr std::string_view IsAFolder = "是一个目录";
inline constexpr std::string_view NotAFolder = "不是目录";
inline constexpr std::string_view Exists = "文件已存在";
inline constexpr std::string_view TooManyLinks = "符号链接的层数过多";
inline constexpr std::string_view NameTooLong = "文件名过长";
inline constexpr std::string_view InputOutput = "输入/输出错误";
inline constexpr std::string_view FolderNotEmpty = "目录非空";
inline constexpr std::string_view CrossDevice = "无效的跨设备链接";
inline constexpr std::string_view Busy = "设备或资源忙";
inline constexpr std::string_view TooManyOpen = "打开的文件过多";
inline constexpr std::string_view TooManyOpenInSystem = "系统中打开的文件过多";
inline constexpr std::string_view NoMemory = "无法分配内存";
inline constexpr std::string_view TooLarge = "文件过大";
inline constexpr std::string_view InUse = "文件正被另一个程序使用";

}  // namespace discsplit::system_reasons
