#include "discsplit/planning/file_span.h"

#include <algorithm>

namespace discsplit {
namespace {

std::string_view LeafOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string Folder(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

// A word sh takes as it is: single quotes, a quote inside closed, escaped and opened again.
std::string ShQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A name in a batch file: in double quotes, which a Windows name never holds; '%' doubled, as
// cmd would otherwise expand it.
std::string CmdQuoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '%') quoted += '%';
  }
  return quoted + "\"";
}

}  // namespace

std::string PartPath(std::string_view filePath, size_t index, size_t count) {
  std::string number = std::to_string(index + 1);
  const size_t width = std::max<size_t>(3, std::to_string(count).size());
  if (number.size() < width) number.insert(0, width - number.size(), '0');
  return std::string(filePath) + ".part" + number;
}

std::string PartPath(const SpannedFile& file, size_t index) {
  return PartPath(file.path, index, file.parts.size());
}

std::string DigestFilePath(std::string_view filePath) { return std::string(filePath) + ".sha256"; }

std::string DigestLine(std::string_view sha256Hex, std::string_view name) {
  return std::string(sha256Hex) + "  " + std::string(name) + "\n";
}

std::vector<JoinFile> JoinFiles(const SpannedFile& file, std::string_view sha256Hex) {
  const std::string_view name = LeafOf(file.path);
  const std::string folder = Folder(file.path);
  const std::string digestName(LeafOf(DigestFilePath(name)));
  // The parts are copied from their discs into one folder beside the script, which joins them
  // there whatever folder it is started from. One part a line: no command line grows with
  // the number of parts. A part missing stops it and removes what was joined so far.
  std::string sh = "#!/bin/sh\ncd \"$(dirname -- \"$0\")\" || exit 1\n";
  sh += ": > " + ShQuoted(name) + " || exit 1\n";
  std::string cmd = "@echo off\r\nchcp 65001 >nul\r\ncd /d \"%~dp0\"\r\n";
  // Every part looked for first: copy does not fail everywhere when a source is missing.
  for (size_t i = 0; i < file.parts.size(); ++i)
    cmd += "if not exist " + CmdQuoted(LeafOf(PartPath(file, i))) + " goto failed\r\n";
  for (size_t i = 0; i < file.parts.size(); ++i) {
    const std::string part(LeafOf(PartPath(file, i)));
    sh += "cat " + ShQuoted(part) + " >> " + ShQuoted(name) + " || { rm -f " + ShQuoted(name) +
          "; exit 1; }\n";
    // errorlevel on a line of its own: Wine's cmd takes `||` after copy for a failure.
    cmd += (i == 0 ? "copy /b " + CmdQuoted(part) + " " + CmdQuoted(name)
                   : "copy /b " + CmdQuoted(name) + " + " + CmdQuoted(part) + " " + CmdQuoted(name)) +
           " >nul\r\nif errorlevel 1 goto failed\r\n";
  }
  sh += "if command -v sha256sum >/dev/null 2>&1; then sha256sum -c " + ShQuoted(digestName) +
        "; fi\n";
  cmd += "type " + CmdQuoted(digestName) + "\r\ncertutil -hashfile " + CmdQuoted(name) +
         " SHA256\r\nexit /b 0\r\n:failed\r\ndel " + CmdQuoted(name) + " 2>nul\r\nexit /b 1\r\n";
  return {
      {folder + std::string(name) + ".join.sh", std::move(sh)},
      {folder + std::string(name) + ".join.cmd", std::move(cmd)},
      {folder + digestName, DigestLine(sha256Hex, name)},
  };
}

}  // namespace discsplit
