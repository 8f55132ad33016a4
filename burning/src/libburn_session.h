#pragma once
// libburn set up once for the process, its messages, and a drive held while it is used.

#include <libburn/libburn.h>

#include <string>

#include "discsplit/burning/drives.h"

namespace discsplit::burning_detail {

// libburn declares its C interface in a namespace of its own for C++.
using namespace ::burn;

// The disc in a grabbed drive, as InspectDrive describes it.
[[nodiscard]] MediumInfo MediumOf(burn_drive* drive);

// Starts libburn on first use; later calls do nothing. It queues its messages and prints none,
// and leaves the process's signals alone. Throws BurnError when it cannot start.
void EnsureLibburn();

// What libburn's messages told.
struct LibburnMessages {
  // The first of its gravest messages of SORRY or worse, in libburn's words, and its errno.
  std::string problem;
  int problemErrno = 0;
  int problemRank = 0;
  // The writer thread said it ended: only then may a drive be used again, also after a cancel,
  // which reports the drive idle while the thread still winds down.
  bool writeThreadEnded = false;
};

// Empties libburn's message queue into `into`.
void DrainLibburnMessages(LibburnMessages& into);

// Empties libburn's message queue and answers its gravest problem (LibburnMessages::problem),
// empty when there was none; `errnoOut`, when given, gets that message's errno.
[[nodiscard]] std::string TakeLibburnProblem(int* errnoOut = nullptr);

// A drive grabbed for use, released when it goes (with its tray ejected when asked).
class GrabbedDrive {
 public:
  // Throws BurnError naming what keeps `address` from being used (DriveTexts' drive errors).
  GrabbedDrive(const std::string& address, bool loadTray);
  ~GrabbedDrive();
  GrabbedDrive(const GrabbedDrive&) = delete;
  GrabbedDrive& operator=(const GrabbedDrive&) = delete;

  [[nodiscard]] burn_drive* Drive() const { return info_[0].drive; }
  [[nodiscard]] const burn_drive_info& Info() const { return info_[0]; }
  [[nodiscard]] const std::string& Address() const { return address_; }
  void EjectOnRelease() { eject_ = true; }
  // Releases it now.
  void Release();

 private:
  std::string address_;
  burn_drive_info* info_ = nullptr;
  bool eject_ = false;
};

// The drive and its disc, as InspectDrive answers them.
[[nodiscard]] DriveInfo Describe(const GrabbedDrive& grabbed);

}  // namespace discsplit::burning_detail
