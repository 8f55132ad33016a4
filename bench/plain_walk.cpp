// The floor to measure the survey against: walkers that do nothing but read folders with
// getdents64 and look files up with fstatat, sharing one stack of folders. No links followed,
// no loop guard, no report, no progress.
//
//   bench_plain_walk DIR [--threads N]     (default 8)
//
// Prints the blocks of 2048 bytes it counted, which a correct survey of DIR adds up to as well.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A pool of walkers over one shared stack: each thread runs Work, which takes a folder with Pop,
// reads it unlocked and returns its subfolders with Push. The root is stacked by the constructor,
// before any walker starts.
class PlainWalk {
 public:
  explicit PlainWalk(std::string root) { stack_.push_back(std::move(root)); }

  void Work() {
    std::vector<char> buffer(32768);
    std::vector<std::string> found;
    // Kept local and added to total_ once at the end, so walkers don't contend for the atomic on
    // each file. Total is therefore complete only after every Work has returned.
    int64_t blocks = 0;
    std::string folder;
    while (Pop(folder)) {
      found.clear();
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        for (;;) {
          // Zero means the end of the folder and a negative value an error; both end the reading.
          const ssize_t got = ::getdents64(fd, buffer.data(), buffer.size());
          if (got <= 0) break;
          for (ssize_t at = 0; at < got;) {
            const auto* record = reinterpret_cast<const dirent64*>(buffer.data() + at);
            // Records vary in length, so each gives the step to the next. Stepping before the
            // checks lets continue move on instead of looping on the same record.
            at += record->d_reclen;
            const char* name = record->d_name;
            // Following "." or ".." would stack folders again without end. Other names that start
            // with a dot still count.
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            if (record->d_type == DT_DIR) {
              found.push_back(folder + "/" + name);
            } else if (record->d_type == DT_REG) {
              struct stat st {};
              if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_size > 0) {
                // Rounds up: 1 and 2,048 bytes take one block, 2,049 take two.
                blocks += (st.st_size + 2047) / 2048;
              }
            }
          }
        }
        ::close(fd);
      }
      // Runs even if the folder could not be opened, because Pop counted this walker as busy;
      // without it the others would wait forever.
      Push(found);
    }
    total_.fetch_add(blocks);
  }

  [[nodiscard]] int64_t Total() const { return total_.load(); }

 private:
  bool Pop(std::string& folder) {
    std::unique_lock lock(mutex_);
    // An empty stack is not the end while a walker is busy, as it may still push subfolders. The
    // walk is over only when both are zero.
    wake_.wait(lock, [this] { return !stack_.empty() || busy_ == 0; });
    if (stack_.empty()) {
      wake_.notify_all();
      return false;
    }
    folder = std::move(stack_.back());
    stack_.pop_back();
    // Raised under the same lock as the removal; otherwise another walker could see an empty stack
    // with nobody busy and quit early.
    ++busy_;
    return true;
  }

  void Push(std::vector<std::string>& found) {
    {
      const std::lock_guard lock(mutex_);
      for (std::string& path : found) stack_.push_back(std::move(path));
      // Lowered only after the new folders are stacked, in one locked step, so no walker sees the
      // work as finished in between.
      --busy_;
    }
    wake_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::string> stack_;
  int busy_ = 0;
  std::atomic<int64_t> total_{0};
};

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  int threads = 8;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
      if (error != std::errc() || end != value.data() + value.size() || threads < 1) dir.clear();
    } else if (dir.empty()) {
      dir = arg;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "usage: bench_plain_walk DIR [--threads N]\n");
    return 2;
  }
  PlainWalk walk(dir);
  std::vector<std::thread> walkers;
  for (int i = 0; i < threads; ++i) walkers.emplace_back([&walk] { walk.Work(); });
  // Joining first makes sure that every walker has added its blocks before Total is read.
  for (std::thread& walker : walkers) walker.join();
  std::printf("%lld blocks\n", static_cast<long long>(walk.Total()));
  return 0;
}
