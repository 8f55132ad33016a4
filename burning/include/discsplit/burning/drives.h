#pragma once
// Optical drives as libburn sees them, and its pseudo drives: a regular file or a block device
// named "stdio:/path", written and read back as a drive would be. POSIX only: libburn is not
// built for Windows.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace discsplit {

// A drive that cannot be used, or a disc that could not be burned; the message is the text to
// show, one sentence in the run's language.
class BurnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class MediumState {
  None,        // no disc: the tray is open or the drive is empty
  Blank,       // ready to be written from the start
  Appendable,  // written, not closed: more sessions could follow
  Closed,      // written and closed, or a pressed disc
  Unusable,    // neither readable nor writable, as far as the drive can tell
};

struct MediumInfo {
  MediumState state = MediumState::None;
  int profile = 0;              // the drive's MMC profile; 0xffff a pseudo drive's file
  std::string type;             // "DVD+R", "CD-RW", "stdio file"; empty without a disc
  bool writable = false;        // a type libburn writes
  // DVD+RW, DVD-RAM, BD-RE, formatted DVD-RW and pseudo drives are reported blank whatever they
  // hold: such a one counts as blank only while its first 64 KiB are zeros, as a blanked one's
  // are.
  bool overwritable = false;
  bool holdsData = false;
  int64_t usedSectors = 0;  // 2048-byte sectors that can be read from it
  int64_t freeSectors = 0;  // room to write, from its start when it is blank
};

struct DriveInfo {
  std::string address;  // "/dev/sr0", "stdio:/tmp/disc.iso"
  std::string vendor;
  std::string model;
  std::string revision;
  bool pseudo = false;
  MediumInfo medium;
  // Why its disc could not be looked at (ListDrives: in use by another program); empty when
  // it was.
  std::string problem;
};

// Whether `address` names a pseudo drive ("stdio:…").
[[nodiscard]] bool IsPseudoDrive(const std::string& address);

// Where a written disc is read back from: the drive's device file, the pseudo drive's file.
[[nodiscard]] std::string DriveDevicePath(const std::string& address);

// Every optical drive of the system with the disc it holds, or the reason it could not be looked
// at; none, when the system has none that this user may open. Throws BurnError when libburn
// cannot start.
[[nodiscard]] std::vector<DriveInfo> ListDrives();

// One drive, a pseudo drive too, with its disc; `loadTray` closes an open tray first. Throws
// BurnError: no such drive, no permission to use it, in use by another program, not an optical
// drive, a pseudo drive on something that is no regular file or block device.
[[nodiscard]] DriveInfo InspectDrive(const std::string& address, bool loadTray = false);

// The drive to use when none was named: the system's only optical drive. Throws BurnError when
// there is none, or several (naming them).
[[nodiscard]] std::string OnlyDrive();

}  // namespace discsplit
