#pragma once
// What the checksums say when the system's SHA-256 fails, in the run's language.

#include <string>

#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

namespace discsplit {

inline std::string Unavailable() { return SystemText(Tr("Checksum", "系统没有可用的 SHA-256。")); }
inline std::string Failed() { return SystemText(Tr("Checksum", "SHA-256 计算失败。")); }

}  // namespace discsplit
