#pragma once
// Every text the imaging layer shows, in one place (Chinese here, English in the catalogue).

#include <cstdint>
#include <string>

namespace discsplit::imaging_detail::texts {

[[nodiscard]] std::string LibisofsFailed(const std::string& detail);
[[nodiscard]] std::string BadDiscPath(const std::string& discPath);
[[nodiscard]] std::string DiscPathTwice(const std::string& discPath);
// `toDisc`: read while burning, where no image file is made or left out.
[[nodiscard]] std::string SourceUnreadable(const std::string& path, bool toDisc = false);
[[nodiscard]] std::string NoRoom(const std::string& folder, int64_t neededBytes, int64_t freeBytes);
[[nodiscard]] std::string CannotWrite(const std::string& path, const std::string& reason);
[[nodiscard]] std::string ImageFailed(const std::string& path, const std::string& detail);
[[nodiscard]] std::string NotAnImage(const std::string& path, const std::string& detail);
[[nodiscard]] std::string NotOnImage(const std::string& path);
[[nodiscard]] std::string UnreadableOnImage(const std::string& path);
[[nodiscard]] std::string NewlineInPath(const std::string& path);
[[nodiscard]] std::string InsideChosenFolder(const std::string& outDir);
[[nodiscard]] std::string ImageNameTaken(const std::string& path);
[[nodiscard]] std::string NotAFolder(const std::string& path);

// A source file that changed while the image was made: `how` is one of the texts below.
[[nodiscard]] std::string SourceChanged(const std::string& path, const std::string& how, bool toDisc = false);
[[nodiscard]] std::string SourceShorter();
[[nodiscard]] std::string SourceLonger();
[[nodiscard]] std::string SourceReplaced();
[[nodiscard]] std::string SourceGone();
[[nodiscard]] std::string SourceUnreachable();
[[nodiscard]] std::string SourceWritten();

[[nodiscard]] std::string ListsInsideChosenFolder(const std::string& outDir);
[[nodiscard]] std::string ListNameTaken(const std::string& path);
[[nodiscard]] std::string CannotMakeFolder(const std::string& path, const std::string& reason);

// make-discs.sh: its comment lines, without "# ", and its question between two discs, a printf
// format whose %s is the next disc's volume id.
[[nodiscard]] std::string ScriptMadeBy();
[[nodiscard]] std::string ScriptOptions();
[[nodiscard]] std::string ScriptImageUsage();
[[nodiscard]] std::string ScriptBurnUsage();
[[nodiscard]] std::string ScriptDiscFunction();
[[nodiscard]] std::string ScriptPartsFunction();
[[nodiscard]] std::string ScriptNextDisc();

}  // namespace discsplit::imaging_detail::texts
