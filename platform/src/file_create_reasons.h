#pragma once
// Why a file was not written, in words a user knows; each ends the message
// 'Cannot create file "<name>". <reason>'. Whatever stands at the name is left as it was.

#include <string_view>

namespace discsplit::reasons {

inline constexpr std::string_view IsAFolder = "That is a folder; give the name of a file in it.";
inline constexpr std::string_view EndsInSeparator =
    "The name ends in a separator, so it names a folder; give the name of a file.";
inline constexpr std::string_view PathThroughAFile =
    "Part of the path to it is a file, not a folder.";
inline constexpr std::string_view IsADevice = "That is a device, not a file; it was left as it is.";
inline constexpr std::string_view IsAPipe =
    "That is a named pipe, not a file; it was left as it is.";
inline constexpr std::string_view IsASocket = "That is a socket, not a file; it was left as it is.";
inline constexpr std::string_view LinkToNoFile =
    "That is a link that leads to no file; it was left as it is.";

}  // namespace discsplit::reasons
