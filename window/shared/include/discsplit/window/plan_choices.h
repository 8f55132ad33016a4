#pragma once
// The plan's choices as the window offers them (medium, packing, splitting), what the window
// remembers between runs, and where its file dialogs open. Texts are UTF-8 in the chosen
// language; paths stay in the system's encoding.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/planning/disc_plan.h"
#include "discsplit/planning/packing.h"

namespace discsplit {

struct PlanChoices {
  std::string medium = "dvd";  // a name MediumByName knows
  PackStrategy strategy = PackStrategy::LargestFirst;
  bool splitOversize = false;
  // Files too big for a disc cut into parts that fill discs, for images, path lists and burns;
  // the move script moves whole entries, so such a plan has none.
  bool splitFiles = false;
  // Images, path lists and burns put the disc index on every disc (the set's catalogue and the
  // disc's SHA256SUMS), its room kept on each.
  bool discIndex = true;
  // An archive that grows: only what the discs of the catalogues `after` (each a catalogue or a
  // folder of them) do not hold yet, numbered on after them.
  bool onlyNew = false;
  std::vector<std::string> after{};
  bool operator==(const PlanChoices&) const = default;
};

// The media the window offers, "dvd" (the classic plan) first; a capacity of one's own is the
// command line's.
struct MediumChoice {
  std::string name;
  std::string caption;
};
[[nodiscard]] std::vector<MediumChoice> MediumChoices();

struct StrategyChoice {
  PackStrategy strategy;
  std::string_view key;  // as the command line and the settings name it: "largest-first"
  std::string caption;
};
[[nodiscard]] std::vector<StrategyChoice> StrategyChoices();

// `choices` onto `options`; the rest of `options` stays.
void ApplyChoices(const PlanChoices& choices, PlanOptions& options);
// The plan the compute button always made: the classic fill of 4589843 KB discs.
[[nodiscard]] bool IsClassic(const PlanChoices& choices);
// Whether the plan continues an archive: the choice made, with catalogues to compare against.
[[nodiscard]] bool ContinuesArchive(const PlanChoices& choices);
// The catalogues chosen, in short: "round3.tsv", "round3.tsv 等 3 个", or that none is.
[[nodiscard]] std::string CataloguesSummary(const std::vector<std::string>& after);
// Two short lines for the form at its stored size: the medium and the packing (and the split,
// and, where the build makes images, a disc index left out).
[[nodiscard]] std::string ChoicesSummary(const PlanChoices& choices, bool makesImages);

// Where the window keeps what it remembers: text values under keys ("plan/medium").
class SettingsStore {
 public:
  [[nodiscard]] virtual std::optional<std::string> Read(std::string_view key) const = 0;
  virtual void Write(std::string_view key, const std::string& value) = 0;

 protected:
  ~SettingsStore() = default;
};

namespace settings_key {
inline constexpr std::string_view Medium = "plan/medium";
inline constexpr std::string_view Packing = "plan/packing";
inline constexpr std::string_view Split = "plan/split";
inline constexpr std::string_view SplitFiles = "plan/split-files";
inline constexpr std::string_view DiscIndex = "plan/disc-index";
inline constexpr std::string_view OnlyNew = "plan/only-new";
inline constexpr std::string_view After = "plan/after";  // one path a line
inline constexpr std::string_view ImagesFolder = "folders/images";
inline constexpr std::string_view CataloguesFolder = "folders/catalogues";
inline constexpr std::string_view VerifyFolder = "folders/verify";
inline constexpr std::string_view BurnDrive = "burn/drive";
}  // namespace settings_key

// The remembered choices; a value this version does not know falls back to the default.
[[nodiscard]] PlanChoices ReadChoices(const SettingsStore& store);
void WriteChoices(SettingsStore& store, const PlanChoices& choices);

// The folders the plan's actions used last.
enum class FolderUse { Images, Catalogues, Verify };
[[nodiscard]] std::optional<std::string> RememberedFolder(const SettingsStore& store, FolderUse use);
// Remembers `folder` (the folder chosen, or the folder of the file chosen).
void RememberFolder(SettingsStore& store, FolderUse use, const std::string& folder);
// The folder of `file`: "/a/b/c.tsv" → "/a/b".
[[nodiscard]] std::string FolderOf(const std::string& file);

// Where the dialog for `use` opens: the folder remembered for it while it still exists (for
// images, not inside the chosen folder, which images may not go into), else the folder that
// holds the chosen folder, else `currentDir`.
[[nodiscard]] std::string DialogStart(FolderUse use, const std::optional<std::string>& remembered,
                                      const std::string& chosenDir, const std::string& currentDir);

}  // namespace discsplit
