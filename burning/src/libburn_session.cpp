#include "libburn_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "burn_texts.h"
#include "discsplit/burning/drives.h"

namespace discsplit::burning_detail {
namespace {

constexpr std::string_view PseudoPrefix = "stdio:";

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A pseudo drive is a regular file, one still to be made in a folder that is there, or a block
// device, that this user may read and write: libburn takes any path and would fail only when
// the writing starts.
void CheckPseudoDrive(const std::string& address) {
  const std::string path = address.substr(PseudoPrefix.size());
  if (path.empty()) throw BurnError(texts::NotAPseudoDrive(address));
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) throw BurnError(texts::NotAPseudoDrive(address));
    if (::access(path.c_str(), R_OK | W_OK) != 0) throw BurnError(texts::NoPermission(address));
    return;
  }
  if (errno == EACCES) throw BurnError(texts::NoPermission(address));
  if (errno != ENOENT) throw BurnError(texts::NoSuchDrive(address));
  const std::string folder = ParentOf(path);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (errno == EACCES) throw BurnError(texts::NoPermission(address));
    throw BurnError(texts::NoSuchDrive(address));
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) throw BurnError(texts::NoPermission(address));
}

// The drive's device file, before libburn tries it, so that each reason gets its own sentence.
void CheckDeviceFile(const std::string& address) {
  struct stat st {};
  if (::stat(address.c_str(), &st) != 0) {
    if (errno == EACCES) throw BurnError(texts::NoPermission(address));
    throw BurnError(texts::NoSuchDrive(address));
  }
  if (!S_ISBLK(st.st_mode) && !S_ISCHR(st.st_mode)) throw BurnError(texts::NotADrive(address));
  const int fd = ::open(address.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) throw BurnError(texts::NoPermission(address));
    if (errno == EBUSY) throw BurnError(texts::DriveBusy(address));
    if (errno == ENXIO || errno == ENODEV) throw BurnError(texts::NoSuchDrive(address));
    return;  // libburn says what else is wrong
  }
  ::close(fd);
}

}  // namespace

void EnsureLibburn() {
  static std::once_flag once;
  static int started = 0;
  std::call_once(once, [] {
    started = burn_initialize();
    if (started == 0) return;
    // Queued, down to the note that a writer thread ended; nothing printed on a terminal that
    // shows our texts. libburn's own signal handling stays off: the front ends stop a burn
    // through its stop token.
    char queue[] = "DEBUG", print[] = "NEVER", prefix[] = "libburn: ";
    burn_msgs_set_severities(queue, print, prefix);
  });
  if (started == 0) throw BurnError(texts::LibburnFailed());
}

void DrainLibburnMessages(LibburnMessages& into) {
  static const auto rankOf = [](const char* name) {
    int rank = 0;
    std::string copy(name);
    burn_text_to_sev(copy.data(), &rank, 0);
    return rank;
  };
  static const int sorry = rankOf("SORRY");
  static const int failure = rankOf("FAILURE");
  constexpr int WriteThreadEnded = 0x00020178;
  char all[] = "ALL";
  int code = 0, osErrno = 0;
  std::vector<char> text(BURN_MSGS_MESSAGE_LEN);
  char severity[80] = {};
  while (burn_msgs_obtain(all, &code, text.data(), &osErrno, severity) == 1) {
    if (code == WriteThreadEnded) into.writeThreadEnded = true;
    const int rank = rankOf(severity);
    if (rank < sorry) continue;
    // The first of the gravest: a failure's cause comes before its consequences.
    if (into.problem.empty() || (rank > into.problemRank && rank >= failure)) {
      into.problem = text.data();
      into.problemRank = rank;
      into.problemErrno = osErrno;
    }
  }
}

std::string TakeLibburnProblem(int* errnoOut) {
  LibburnMessages messages;
  DrainLibburnMessages(messages);
  if (errnoOut != nullptr) *errnoOut = messages.problemErrno;
  return messages.problem;
}

GrabbedDrive::GrabbedDrive(const std::string& address, bool loadTray) : address_(address) {
  EnsureLibburn();
  const bool pseudo = IsPseudoDrive(address);
  if (pseudo) {
    CheckPseudoDrive(address);
  } else {
    CheckDeviceFile(address);
  }
  (void)TakeLibburnProblem();
  std::vector<char> adr(BURN_DRIVE_ADR_LEN, '\0');
  address.copy(adr.data(), std::min(address.size(), adr.size() - 1));
  if (!pseudo) {
    // A link such as /dev/cdrom leads to the drive's own address.
    std::vector<char> converted(BURN_DRIVE_ADR_LEN, '\0');
    if (burn_drive_convert_fs_adr(adr.data(), converted.data()) == 1) adr = converted;
  }
  if (burn_drive_scan_and_grab(&info_, adr.data(), loadTray ? 1 : 0) != 1) {
    info_ = nullptr;
    int reason = 0;
    (void)TakeLibburnProblem(&reason);
    if (reason == EBUSY) throw BurnError(texts::DriveBusy(address));
    if (reason == EACCES || reason == EPERM) throw BurnError(texts::NoPermission(address));
    throw BurnError(pseudo ? texts::NoSuchDrive(address) : texts::NotADrive(address));
  }
  // libburn makes a write-only or a null drive of anything else; nothing can be read back from
  // those.
  if (pseudo && burn_drive_get_drive_role(Drive()) != 2) {
    Release();
    throw BurnError(texts::NotAPseudoDrive(address));
  }
}

GrabbedDrive::~GrabbedDrive() { Release(); }

void GrabbedDrive::Release() {
  if (info_ == nullptr) return;
  burn_drive_release(info_[0].drive, eject_ ? 1 : 0);
  burn_drive_info_free(info_);
  info_ = nullptr;
}

}  // namespace discsplit::burning_detail
