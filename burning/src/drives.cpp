#include "discsplit/burning/drives.h"

#include <algorithm>
#include <array>
#include <vector>

#include "burn_texts.h"
#include "libburn_session.h"

namespace discsplit {
namespace {

using namespace burning_detail;

constexpr std::string_view PseudoPrefix = "stdio:";
constexpr int PseudoProfile = 0xffff;
// What a blanked overwritable disc has as zeros: its first 64 KiB.
constexpr int ProbedSectors = 32;

// The profiles libburn writes.
constexpr std::array WritableProfiles{0x09, 0x0a, 0x11, 0x12, 0x13, 0x14, 0x15,
                                      0x1a, 0x1b, 0x2b, 0x41, 0x43, PseudoProfile};
// Those written in place, which libburn reports blank whatever they hold.
constexpr std::array OverwritableProfiles{0x12, 0x13, 0x1a, 0x2a, 0x43, PseudoProfile};

template <size_t N>
bool Among(const std::array<int, N>& profiles, int profile) {
  return std::find(profiles.begin(), profiles.end(), profile) != profiles.end();
}

MediumState StateOf(burn_disc_status status) {
  switch (status) {
    case BURN_DISC_BLANK: return MediumState::Blank;
    case BURN_DISC_EMPTY: return MediumState::None;
    case BURN_DISC_APPENDABLE: return MediumState::Appendable;
    case BURN_DISC_FULL: return MediumState::Closed;
    default: return MediumState::Unusable;
  }
}

// Whether the first sectors hold anything but zeros; a disc that cannot be read there holds
// nothing that could be lost.
bool HoldsData(burn_drive* drive, int64_t readable) {
  const auto sectors = static_cast<int>(std::min<int64_t>(readable, ProbedSectors));
  if (sectors <= 0) return false;
  std::vector<char> data(static_cast<size_t>(sectors) * 2048);
  off_t count = 0;
  // bit1: no message for a read error, bit2: no second try block by block.
  if (burn_read_data(drive, 0, data.data(), static_cast<off_t>(data.size()), &count, 2 | 4) <= 0) return false;
  return std::any_of(data.begin(), data.begin() + count, [](char c) { return c != 0; });
}

// A drive's inquiry text without the blanks that pad it.
std::string Trimmed(const char* text) {
  std::string trimmed(text);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  return trimmed;
}

}  // namespace

namespace burning_detail {


MediumInfo MediumOf(burn_drive* drive) {
  MediumInfo medium;
  // The status may need asking more than once while the drive settles.
  burn_disc_status status = BURN_DISC_UNREADY;
  for (int attempt = 0; attempt < 3 && status == BURN_DISC_UNREADY; ++attempt) status = burn_disc_get_status(drive);
  medium.state = StateOf(status);
  char name[80] = {};
  int profile = 0;
  if (burn_disc_get_profile(drive, &profile, name) == 1) {
    medium.profile = profile;
    medium.type = name;
  }
  if (medium.state == MediumState::None) return medium;
  medium.writable = Among(WritableProfiles, medium.profile);
  medium.overwritable = Among(OverwritableProfiles, medium.profile);
  int readable = 0;
  if (medium.state != MediumState::Blank || medium.overwritable) {
    if (burn_get_read_capacity(drive, &readable, 0) == 1 && readable > 0) medium.usedSectors = readable;
  }
  if (medium.overwritable && medium.state == MediumState::Blank) {
    medium.holdsData = HoldsData(drive, medium.usedSectors);
  }
  if (medium.state == MediumState::Blank || medium.state == MediumState::Appendable) {
    medium.freeSectors = static_cast<int64_t>(burn_disc_available_space(drive, nullptr)) / 2048;
  }
  (void)TakeLibburnProblem();
  return medium;
}

DriveInfo Describe(const GrabbedDrive& grabbed) {
  DriveInfo drive;
  drive.address = grabbed.Address();
  drive.vendor = Trimmed(grabbed.Info().vendor);
  drive.model = Trimmed(grabbed.Info().product);
  drive.revision = Trimmed(grabbed.Info().revision);
  drive.pseudo = IsPseudoDrive(grabbed.Address());
  drive.medium = MediumOf(grabbed.Drive());
  return drive;
}

}  // namespace burning_detail

bool IsPseudoDrive(const std::string& address) { return address.starts_with(PseudoPrefix); }

std::string DriveDevicePath(const std::string& address) {
  return IsPseudoDrive(address) ? address.substr(PseudoPrefix.size()) : address;
}

DriveInfo InspectDrive(const std::string& address, bool loadTray) {
  const GrabbedDrive grabbed(address, loadTray);
  return Describe(grabbed);
}

std::vector<std::string> DriveAddresses() {
  EnsureLibburn();
  burn_drive_info* infos = nullptr;
  unsigned int count = 0;
  int scanned = 0;
  while ((scanned = burn_drive_scan(&infos, &count)) == 0) {
  }
  std::vector<std::string> addresses;
  if (scanned < 0 || infos == nullptr) return addresses;
  std::vector<char> adr(BURN_DRIVE_ADR_LEN, '\0');
  for (unsigned int i = 0; i < count; ++i) {
    if (burn_drive_d_get_adr(infos[i].drive, adr.data()) > 0) addresses.emplace_back(adr.data());
  }
  // Freed at once: a scanned drive stays locked against other programs until then.
  burn_drive_info_free(infos);
  (void)TakeLibburnProblem();
  return addresses;
}

std::vector<DriveInfo> ListDrives() {
  std::vector<DriveInfo> drives;
  for (const std::string& address : DriveAddresses()) {
    try {
      drives.push_back(InspectDrive(address));
    } catch (const BurnError& error) {
      DriveInfo drive;
      drive.address = address;
      drive.problem = error.what();
      drives.push_back(std::move(drive));
    }
  }
  return drives;
}

std::string OnlyDrive() {
  const std::vector<std::string> addresses = DriveAddresses();
  if (addresses.empty()) throw BurnError(texts::NoDriveFound());
  if (addresses.size() > 1) {
    std::string named;
    for (const std::string& address : addresses) named += (named.empty() ? "" : ", ") + address;
    throw BurnError(texts::SeveralDrives(named));
  }
  return addresses.front();
}

}  // namespace discsplit
