#include "discsplit/imaging/path_list.h"

#include <algorithm>
#include <string_view>

#include "image_texts.h"
#include "new_file.h"

namespace discsplit {
namespace {

using namespace imaging_detail;

// mkisofs splits a graft point at the first '=' not after a '\', and reads "\\" as one '\'.
void AppendEscaped(std::string& out, std::string_view path) {
  for (const char c : path) {
    if (c == '\\' || c == '=') out += '\\';
    out += c;
  }
}

// `text` inside single quotes for sh: a quote becomes '\'' and nothing else is special.
std::string ShellQuoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace


std::string PathListLine(const Graft& graft) {
  for (const std::string* path : {&graft.discPath, &graft.sourcePath})
    if (path->find('\n') != std::string::npos || path->find('\r') != std::string::npos)
      throw ImageError(texts::NewlineInPath(graft.sourcePath));
  std::string line = "/";
  AppendEscaped(line, graft.discPath);
  line += '=';
  AppendEscaped(line, graft.sourcePath);
  return line;
}

void WritePathList(const DiscLayout& layout, const std::string& listPath) {
  std::string text;
  for (const Graft& graft : layout.grafts) {
    if (graft.length < 0) text += PathListLine(graft) + '\n';
  }
  WriteNewFile(listPath, text, false);
}

std::string PathListScript(std::span<const PathListDisc> discs, bool burn) {
  const auto comment = [](const std::string& line) { return "# " + line + "\n"; };
  std::string script = "#!/bin/sh\n";
  script += comment(texts::ScriptMadeBy());
  script += comment(texts::ScriptOptions());
  script += comment(texts::ScriptImageUsage());
  script += comment(texts::ScriptBurnUsage());
  script +=
      "set -u\n"
      "cd \"$(dirname \"$0\")\" || exit 1\n"
      "mode=";
  script += burn ? "burn" : "image";
  script +=
      "\n"
      "if [ \"${1:-}\" = burn ]; then mode=burn; fi\n"
      "if [ \"${1:-}\" = image ]; then mode=image; fi\n"
      "device=${2:-/dev/sr0}\n"
      "first=yes\n"
      "\n";
  script += comment(texts::ScriptDiscFunction());
  script +=
      "disc() {\n"
      "  list=$1 image=$2 volume=$3\n"
      "  shift 3\n"
      "  if [ \"$mode\" = burn ]; then\n"
      "    if [ \"$first\" = no ]; then\n"
      "      printf " + ShellQuoted(texts::ScriptNextDisc()) + " \"$volume\"\n"
      "      read -r _ || exit 1\n"
      "    fi\n"
      "    first=no\n"
      "    xorriso -outdev \"$device\" -as mkisofs \"$@\" -V \"$volume\" -graft-points \\\n"
      "      -path-list \"$list\" -- -commit -eject all || exit 1\n"
      "  else\n"
      "    xorriso -as mkisofs \"$@\" -V \"$volume\" -graft-points -path-list \"$list\" \\\n"
      "      -o \"$image\" || exit 1\n"
      "  fi\n"
      "}\n"
      "\n";
  const bool anyParts =
      std::any_of(discs.begin(), discs.end(), [](const PathListDisc& disc) { return !disc.parts.empty(); });
  if (anyParts) {
    script += comment(texts::ScriptPartsFunction());
    script +=
        "parts_disc() {\n"
        "  list=$1 image=$2 volume=$3 options=$4\n"
        "  shift 4\n"
        "  if [ \"$mode\" = burn ]; then\n"
        "    if [ \"$first\" = no ]; then\n"
        "      printf " + ShellQuoted(texts::ScriptNextDisc()) + " \"$volume\"\n"
        "      read -r _ || exit 1\n"
        "    fi\n"
        "    first=no\n"
        "    xorriso -outdev \"$device\" -as mkisofs $options -V \"$volume\" -graft-points \\\n"
        "      -path-list \"$list\" -- \"$@\" -commit -eject all || exit 1\n"
        "  else\n"
        "    xorriso -as mkisofs $options -V \"$volume\" -graft-points -path-list \"$list\" \\\n"
        "      -o \"$image\" -- \"$@\" || exit 1\n"
        "  fi\n"
        "}\n"
        "\n";
  }
  for (const PathListDisc& disc : discs) {
    const std::string head = ShellQuoted(disc.listFile) + ' ' + ShellQuoted(disc.imageFile) + ' ' +
                             ShellQuoted(disc.volumeId) + ' ';
    if (disc.parts.empty()) {
      script += "disc " + head + std::string(ImageOptions(disc.level)) + '\n';
      continue;
    }
    script += "parts_disc " + head + ShellQuoted(ImageOptions(disc.level));
    for (const Graft& part : disc.parts) {
      script += " \\\n  -cut_out " + ShellQuoted(part.sourcePath) + ' ' + std::to_string(part.offset) + ' ' +
                std::to_string(part.length) + ' ' + ShellQuoted("/" + part.discPath);
    }
    script += '\n';
  }
  return script;
}

}  // namespace discsplit
