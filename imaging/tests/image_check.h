#pragma once
// What an image should hold, worked out from its grafts' sources, and ways to read an image back
// (IsoDiscReader, xorriso) to compare with it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "discsplit/imaging/disc_image.h"
#include "discsplit/imaging/iso_disc_reader.h"

namespace discsplit::testing {

namespace fs = std::filesystem;

struct ExpectedFile {
  std::string source;  // path on disk
  int64_t size = 0;    // 0 for links and special files
  bool link = false;
};

// Every file, link and special file below the grafts, by path on the disc, as DiscReader lists.
inline std::map<std::string, ExpectedFile> ExpectedFiles(const std::vector<Graft>& grafts) {
  std::map<std::string, ExpectedFile> files;
  const auto add = [&](const std::string& discPath, const fs::path& source, auto& self) -> void {
    const fs::file_status status = fs::symlink_status(source);
    if (fs::is_directory(status)) {
      for (const fs::directory_entry& child : fs::directory_iterator(source))
        self(discPath + "/" + child.path().filename().native(), child.path(), self);
    } else if (fs::is_regular_file(status)) {
      files[discPath] = {source.native(), static_cast<int64_t>(fs::file_size(source)), false};
    } else {
      files[discPath] = {source.native(), 0, fs::is_symlink(status)};
    }
  };
  for (const Graft& graft : grafts) add(graft.discPath, graft.sourcePath, add);
  return files;
}

// Runs `command` in sh and hands back its standard output and exit status.
struct CommandResult {
  int status = -1;
  std::string out;
};
inline CommandResult RunShell(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// `text` single-quoted for sh.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Compares what `reader` lists and holds with `expected`: names, sizes and every byte.
inline void ExpectReaderMatches(DiscReader& reader, const std::map<std::string, ExpectedFile>& expected) {
  std::map<std::string, int64_t> listed;
  for (const DiscFile& file : reader.Files()) listed[file.path] = file.size;
  std::map<std::string, int64_t> wanted;
  for (const auto& [path, file] : expected) wanted[path] = file.size;
  EXPECT_EQ(listed, wanted);
  for (const auto& [path, file] : expected) {
    if (file.size == 0 || !listed.contains(path)) continue;
    std::ifstream source(file.source, std::ios::binary);
    std::vector<char> piece;
    int64_t read = 0;
    bool same = true;
    reader.Read(path, [&](std::span<const std::byte> bytes) {
      piece.resize(bytes.size());
      source.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      same = same && source.gcount() == static_cast<std::streamsize>(piece.size()) &&
             std::memcmp(piece.data(), bytes.data(), bytes.size()) == 0;
      read += static_cast<int64_t>(bytes.size());
    });
    EXPECT_TRUE(same) << path << ": contents differ";
    EXPECT_EQ(read, file.size) << path;
  }
}

// Sectors of an image file.
inline int64_t ImageSectors(const std::string& iso) {
  return static_cast<int64_t>(fs::file_size(iso)) / 2048;
}

}  // namespace discsplit::testing
