/*
 * Builds folders, files, links and special entries below a fresh temporary folder through POSIX
 * calls, and runs work in a child process that has given up root's rights. The constructor sets
 * root_, Path turns a relative name into a full one below it, and the destructor empties that
 * folder and removes it. File, Write, Link, SparseFile and DeepChain go through Folder for the
 * folders they need, while Mode, Fifo, Socket and NullDevice expect them to be there. Failures
 * during removal are ignored, so a test does not fail for them.
 */
#include "temp_tree.h"

#include <fcntl.h>
#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace discsplit::testing {
namespace {

// Empties the open folder `fd` one name at a time, relative to its descriptor, so a tree deeper
// than the system's path limit goes too; folders a test locked are opened up first.
void RemoveInside(int fd) {
  for (bool removed = true; removed;) {
    removed = false;
    // closedir closes the descriptor its listing was made from, so the listing gets a duplicate;
    // fd itself is still needed below and is closed by the caller.
    DIR* listing = ::fdopendir(::dup(fd));
    if (listing == nullptr) return;
    while (const dirent* record = ::readdir(listing)) {
      const std::string name = record->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      // Looks at the entry itself, not at what a link leads to: a link to a folder is unlinked
      // like a file, and its target stays untouched.
      if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        ::fchmodat(fd, name.c_str(), 0755, 0);
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
          RemoveInside(child);
          ::close(child);
        }
      }
      // unlinkat stands before the old value of removed, as the other order would skip the call
      // once one entry had gone. A folder goes only if the recursion above has emptied it.
      removed = ::unlinkat(fd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) == 0 || removed;
    }
    ::closedir(listing);
  }
}

}  // namespace

void ThrowSystemError(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

TempTree::TempTree() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the tree would land directly in the system's root
  // folder.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/discsplit-test-XXXXXX";
  // mkdtemp replaces the six X in place, so it needs a writable copy with a closing zero, from
  // which root_ then takes the final name.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) ThrowSystemError("mkdtemp " + pattern);
  root_ = buffer.data();
  // Other users must be able to pass through, for tests that walk as one.
  ::chmod(root_.c_str(), 0755);
}

TempTree::~TempTree() {
  ::chmod(root_.c_str(), 0755);
  const int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    RemoveInside(fd);
    ::close(fd);
  }
  ::rmdir(root_.c_str());
}

std::string TempTree::Path(std::string_view relative) const {
  std::string path = root_;
  // An empty name answers the root itself, with no slash at its end.
  if (!relative.empty()) {
    path += '/';
    path += relative;
  }
  return path;
}

void TempTree::Folder(std::string_view relative) const {
  const std::string path = Path(relative);
  // Makes one level a turn, from the top. With root_ "/tmp/r" and "a/b" the search starts at index
  // 8, finds the slash there and makes "/tmp/r/a"; the next search finds none, so part is the
  // whole path and the loop ends.
  for (size_t slash = root_.size() + 1; slash != std::string::npos;) {
    slash = path.find('/', slash + 1);
    const std::string part = path.substr(0, slash);
    // A level that is already there is accepted, so several files can share their folders.
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) ThrowSystemError("mkdir " + part);
  }
}

void TempTree::File(std::string_view relative, int64_t bytes) const {
  const size_t slash = relative.rfind('/');
  if (slash != std::string_view::npos) Folder(relative.substr(0, slash));
  const std::string path = Path(relative);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowSystemError("create " + path);
  constexpr int64_t SparseFrom = 1 << 20;
  bool ok = true;
  // 1048575 bytes are written out as 'x'; from 1048576 on the file is only stretched and reads as
  // zeros. A size of 0 or less leaves it empty.
  if (bytes >= SparseFrom) {
    ok = ::ftruncate(fd, static_cast<off_t>(bytes)) == 0;
  } else if (bytes > 0) {
    const std::string data(static_cast<size_t>(bytes), 'x');
    ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  }
  ::close(fd);
  if (!ok) ThrowSystemError("fill " + path);
}

void TempTree::Write(std::string_view relative, std::string_view contents) const {
  const size_t slash = relative.rfind('/');
  if (slash != std::string_view::npos) Folder(relative.substr(0, slash));
  const std::string path = Path(relative);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowSystemError("create " + path);
  const bool ok = ::write(fd, contents.data(), contents.size()) ==
                  static_cast<ssize_t>(contents.size());
  ::close(fd);
  if (!ok) ThrowSystemError("write " + path);
}

void TempTree::Link(std::string_view relative, const std::string& target) const {
  const size_t slash = relative.rfind('/');
  if (slash != std::string_view::npos) Folder(relative.substr(0, slash));
  const std::string path = Path(relative);
  // The target is stored as given and not looked up, so a link may lead nowhere. A name already
  // taken makes the call fail.
  if (::symlink(target.c_str(), path.c_str()) != 0) ThrowSystemError("symlink " + path);
}

void TempTree::Mode(std::string_view relative, unsigned mode) const {
  const std::string path = Path(relative);
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) ThrowSystemError("chmod " + path);
}

void TempTree::SparseFile(std::string_view relative, std::uintmax_t bytes) const {
  // Write makes the folders above and cuts an existing file to nothing, so that truncate stretches
  // it from 0 and the whole of it is a hole.
  Write(relative, "");
  const std::string path = Path(relative);
  if (::truncate(path.c_str(), static_cast<off_t>(bytes)) != 0) ThrowSystemError("truncate " + path);
}

std::string TempTree::DeepChain(std::string_view relative, const std::string& name,
                                int levels) const {
  Folder(relative);
  std::string path = Path(relative);
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowSystemError("open " + path);
  // Only the descriptor of the current level is kept, and each step hands the system a single
  // name. With "d", "n" and 2 levels the answer ends in "d/n/n"; with 0 levels it is the path of
  // "d".
  for (int level = 0; level < levels; ++level) {
    const int next = ::mkdirat(fd, name.c_str(), 0755) == 0
                         ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                         : -1;
    ::close(fd);
    if (next < 0) ThrowSystemError("mkdirat " + name);
    fd = next;
    path += '/';
    path += name;
  }
  ::close(fd);
  return path;
}

void TempTree::Fifo(std::string_view relative) const {
  const std::string path = Path(relative);
  if (::mkfifo(path.c_str(), 0644) != 0) ThrowSystemError("mkfifo " + path);
}

void TempTree::Socket(std::string_view relative) const {
  const std::string path = Path(relative);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that fills sun_path exactly is refused too: the closing zero comes from the zeroed
  // address, as copy adds none.
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("too long for a socket");
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) ThrowSystemError("socket");
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // close may overwrite errno, which ThrowSystemError reads for the failed bind.
  const int error = errno;
  ::close(fd);  // the socket's name stays in the folder
  errno = error;
  if (!bound) ThrowSystemError("bind " + path);
}

bool TempTree::NullDevice(std::string_view relative) const {
  const std::string path = Path(relative);
  if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) return true;
  // Only the missing right to make devices answers false, so that a test can skip; any other
  // failure throws.
  if (errno == EPERM) return false;
  ThrowSystemError("mknod " + path);
}

std::string RunUnprivileged(const std::function<std::string()>& work, uint64_t descriptors) {
  int channel[2];
  if (::pipe(channel) != 0) ThrowSystemError("pipe");
  const pid_t child = ::fork();
  if (child < 0) ThrowSystemError("fork");
  if (child == 0) {
    ::close(channel[0]);
    constexpr uid_t Nobody = 65534;
    // The user goes last: once it is no longer root, the process may not change its groups. A
    // caller that is not root keeps its own user.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 ||
                             ::setresgid(Nobody, Nobody, Nobody) != 0 ||
                             ::setresuid(Nobody, Nobody, Nobody) != 0)) {
      ::_exit(3);
    }
    if (descriptors != 0) {
      // Soft and hard limit are set alike, so work cannot raise the limit again. Descriptors
      // inherited from the parent stay open and take up numbers below it.
      const struct rlimit limit {descriptors, descriptors};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(6);
    }
    std::string text;
    // An exception must not leave the child through the test's own frames: a TempTree there would
    // be destroyed and take the parent's folder with it. For the same reason the child ends
    // through _exit.
    try {
      text = work();
    } catch (...) {
      ::_exit(5);
    }
    const bool written = ::write(channel[1], text.data(), text.size()) ==
                         static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  // Reads to the end before waiting, as a child whose text overfills the pipe would block in write
  // and never exit. The end comes only because the parent has closed its own writing end.
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The status in the message is the raw one from waitpid: exit code 5, an exception in work,
  // shows as 1280 (5 * 256) on Linux.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the unprivileged child failed: status " + std::to_string(status));
  }
  return text;
}

}  // namespace discsplit::testing
