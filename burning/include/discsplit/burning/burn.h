#pragma once
// One disc of a plan burned straight from its files: libisofs makes the image while libburn
// writes it to the drive, with no image file between them; then the disc is read back and
// checked against the plan's catalogue. A pseudo drive ("stdio:/path") goes through the same
// steps as a real one.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "discsplit/burning/drives.h"
#include "discsplit/catalog/catalog.h"
#include "discsplit/catalog/verify.h"
#include "discsplit/imaging/plan_images.h"
#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/medium.h"
#include "discsplit/survey/folder_tree.h"

namespace discsplit {

// The kind of disc a plan was made for; Any for a capacity of one's own.
enum class DiscFamily { Any, Cd, Dvd, Bd };
[[nodiscard]] DiscFamily FamilyOf(const Medium& medium);

// What a disc of a plan asks of the medium it goes on.
struct DiscNeeds {
  int32_t disc = 0;
  std::string mediumName;  // the plan's, as shown ("dvd+r", "custom")
  DiscFamily family = DiscFamily::Any;
  int64_t imageSectors = 0;
};

// A medium that cannot take a disc, found before anything is written. Its message says why.
class MediumRefused : public BurnError {
 public:
  using BurnError::BurnError;
};

// Why the disc in `drive` cannot take the disc `needs` describes (the text to show), or nothing
// when it can: no disc, one that cannot be written, one not blank (appendable, closed, or an
// overwritable one that holds data; nothing is ever blanked or formatted), one made for another
// family than the plan's (a pseudo drive takes any), one with less room than the image.
[[nodiscard]] std::optional<std::string> MediumRefusal(const DriveInfo& drive,
                                                       const DiscNeeds& needs);

// What a burn left on the disc.
enum class DiscState {
  Untouched,      // nothing was written
  PartlyWritten,  // writing began and did not end: the disc cannot be used
  Written,        // every byte of the image is on it
};
// One sentence saying so, in the run's language.
[[nodiscard]] std::string DiscStateText(DiscState state);

struct BurnProgress {
  enum class Phase { Writing, Closing, Reloading, Verifying };
  Phase phase = Phase::Writing;
  int64_t bytesWritten = 0;  // of the image, as the drive took them
  int64_t bytesTotal = 0;    // the whole image
  double bytesPerSecond = 0;            // lately; 0 before it is known
  double speedFactor = 0;               // that as a multiple of the medium's 1x; 0: unknown
  std::optional<int64_t> secondsLeft;   // of the writing
  VerifyProgress verify;                // while the disc is read back
};

struct BurnOptions {
  bool dummy = false;  // the drive simulates the writing: the disc stays as it is
  // The writing speed as a multiple of the medium's 1x (CD 176.4 kB/s, DVD 1385 kB/s, BD
  // 4496 kB/s); 0 the drive's fastest. Pseudo drives write as fast as they can.
  double speed = 0;
  // Called on the calling thread a few times a second.
  std::function<void(const BurnProgress&)> progress;
  // Stops the writing (libburn cancels the drive's job; what is on the disc then is said by
  // BurnOutcome::state) or the reading back.
  std::stop_token stop;
};

struct BurnOutcome {
  DiscState state = DiscState::Untouched;
  bool stopped = false;    // by options.stop
  bool simulated = false;  // options.dummy: nothing was written, nothing read back
  // The check of the disc read back; none when it was not read back (stopped, simulated).
  std::optional<VerifyResult> verify;
};

// The catalogue a burned disc `disc` of `plan` is read back against: that disc's files with
// their checksums, made just before it is burned (the other discs' files are left on no disc,
// so none of theirs is read), its rows from `tree` (the survey's, of `chosenDir`). `options`
// gives the rest (progress, stop); its checksums are always made. Empty when stopped.
[[nodiscard]] std::optional<Catalog> CatalogOfPlannedDisc(const std::string& chosenDir,
                                                          const FolderTree& tree,
                                                          const DiscPlan& plan, int32_t disc,
                                                          CatalogOptions options);
// The same, reading the folder for its tree (links followed as `options` say). Throws as
// CatalogOfPlan does.
[[nodiscard]] std::optional<Catalog> CatalogOfPlannedDisc(const std::string& chosenDir,
                                                          const DiscPlan& plan, int32_t disc,
                                                          CatalogOptions options);

// Burns disc `image.disc` of a plan made for `medium` onto the disc in `drive` and reads it
// back against `catalog` (with its checksums, when it has them). Before writing anything it
// lists the disc's files and refuses, throwing MediumRefused, a disc MediumRefusal refuses;
// a drive it cannot use throws BurnError as InspectDrive does. It closes the disc (a single
// session), then ejects and reloads it (a pseudo drive is opened again) so that the system sees
// what was written, reads it back, and ejects it. A failure while writing, a source file that
// changed while it was read among them, throws BurnError naming the cause and ending with the
// disc's state (DiscStateText). One burn at a time in a process, as for images.
[[nodiscard]] BurnOutcome BurnDisc(const std::string& drive, const PlannedImage& image,
                                   const Medium& medium, const Catalog& catalog,
                                   const BurnOptions& options = {});

}  // namespace discsplit
