#include "burn_texts.h"
#include "discsplit/burning/burn.h"

namespace discsplit {
namespace {

using namespace burning_detail;

DiscFamily FamilyOfProfile(int profile) {
  if (profile >= 0x08 && profile <= 0x0a) return DiscFamily::Cd;
  if (profile >= 0x10 && profile <= 0x2b) return DiscFamily::Dvd;
  if (profile >= 0x40 && profile <= 0x43) return DiscFamily::Bd;
  return DiscFamily::Any;
}

}  // namespace

DiscFamily FamilyOf(const Medium& medium) {
  if (medium.name.starts_with("cd")) return DiscFamily::Cd;
  if (medium.name.starts_with("dvd")) return DiscFamily::Dvd;
  if (medium.name.starts_with("bd")) return DiscFamily::Bd;
  return DiscFamily::Any;
}

std::optional<std::string> MediumRefusal(const DriveInfo& drive, const DiscNeeds& needs) {
  const MediumInfo& medium = drive.medium;
  const std::string& address = drive.address;
  switch (medium.state) {
    case MediumState::None: return texts::NoDisc(address);
    case MediumState::Unusable: return texts::DiscUnusable(address, medium.type);
    default: break;
  }
  if (!medium.writable) return texts::DiscReadOnly(address, medium.type);
  const DiscFamily family = FamilyOfProfile(medium.profile);
  if (needs.family != DiscFamily::Any && family != DiscFamily::Any && family != needs.family)
    return texts::WrongFamily(address, medium.type, needs.disc, needs.mediumName);
  if (medium.state == MediumState::Closed) return texts::DiscClosed(address, medium.type);
  if (medium.state == MediumState::Appendable) return texts::DiscAppendable(address, medium.type);
  if (medium.holdsData) {
    return drive.pseudo ? texts::FileHoldsData(address) : texts::DiscHoldsData(address, medium.type);
  }
  if (medium.freeSectors < needs.imageSectors)
    return texts::TooSmall(address, needs.disc, needs.imageSectors, medium.freeSectors);
  return std::nullopt;
}

std::string DiscStateText(DiscState state) {
  switch (state) {
    case DiscState::Untouched: return texts::StateUntouched();
    case DiscState::PartlyWritten: return texts::StatePartlyWritten();
    case DiscState::Written: return texts::StateWritten();
  }
  return {};
}

}  // namespace discsplit
