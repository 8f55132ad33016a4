// Builds a synthetic folder tree for timing surveys: many files of varied sizes in nested folders
// under a few top-level entries. Large files are sparse, so a tree of terabytes takes no room.
//
//   bench_make_tree DIR [--files N] [--folders M] [--top T] [--seed S]
//
// Prints what it made and the blocks of 2048 bytes a correct survey must count.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
  std::string dir;
  int64_t files = 200000;
  int64_t folders = 5000;
  int64_t top = 8;
  uint64_t seed = 2048;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "bench_make_tree: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: bench_make_tree DIR [--files N] [--folders M] [--top T] [--seed S]\n");
  std::exit(2);
}

template <typename Int>
Int Number(std::string_view text) {
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) Usage();
  return value;
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, 2) != "--") {
      if (!options.dir.empty()) Usage();
      options.dir = arg;
      continue;
    }
    if (i + 1 >= argc) Usage();
    const std::string_view value = argv[++i];
    if (arg == "--files") {
      options.files = Number<int64_t>(value);
    } else if (arg == "--folders") {
      options.folders = Number<int64_t>(value);
    } else if (arg == "--top") {
      options.top = Number<int64_t>(value);
    } else if (arg == "--seed") {
      options.seed = Number<uint64_t>(value);
    } else {
      Usage();
    }
  }
  if (options.dir.empty() || options.files < 0 || options.folders < 0 || options.top < 1) Usage();
  return options;
}

// Mostly small files, some medium ones, a few very large: the mix of a media folder.
int64_t FileSize(std::mt19937_64& random) {
  const uint64_t pick = random() % 1000;
  if (pick < 50) return 0;
  if (pick < 800) return static_cast<int64_t>(random() % 65536);
  if (pick < 990) return static_cast<int64_t>(random() % (64ULL << 20));
  return static_cast<int64_t>(random() % (8ULL << 30));
}

int64_t Blocks(int64_t bytes) { return (bytes + 2047) / 2048; }

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  if (::mkdir(options.dir.c_str(), 0755) != 0) Fail("cannot make " + options.dir);

  std::mt19937_64 random(options.seed);
  // Every folder's path; the top-level folders come first, every later folder goes under a
  // random earlier one, which gives a tree of varied depth.
  std::vector<std::string> folders;
  const int64_t topFolders = options.top - options.top / 4;  // the rest are top-level files
  for (int64_t i = 0; i < topFolders; ++i) {
    folders.push_back(options.dir + "/top" + std::to_string(i));
  }
  for (int64_t i = 0; i < options.folders; ++i) {
    const std::string& parent = folders[random() % folders.size()];
    folders.push_back(parent + "/d" + std::to_string(i));
  }
  for (const std::string& folder : folders) {
    if (::mkdir(folder.c_str(), 0755) != 0) Fail("cannot make " + folder);
  }

  int64_t blocks = 0;
  int64_t bytes = 0;
  const auto makeFile = [&](const std::string& path, int64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot create " + path);
    if (size > 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) Fail("cannot size " + path);
    ::close(fd);
    blocks += Blocks(size);
    bytes += size;
  };
  for (int64_t i = topFolders; i < options.top; ++i) {
    makeFile(options.dir + "/top" + std::to_string(i) + ".iso", FileSize(random));
  }
  for (int64_t i = 0; i < options.files; ++i) {
    const std::string& folder = folders[random() % folders.size()];
    makeFile(folder + "/f" + std::to_string(i) + ".dat", FileSize(random));
  }

  std::printf("folders %zu\nfiles %lld\nbytes %lld\nblocks %lld\n", folders.size(),
              static_cast<long long>(options.files + options.top - topFolders),
              static_cast<long long>(bytes), static_cast<long long>(blocks));
  return 0;
}
