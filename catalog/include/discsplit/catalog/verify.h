#pragma once
// Checks a burned disc, an image or a folder against what the catalogue puts on that disc.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "discsplit/catalog/catalog.h"
#include "discsplit/catalog/disc_reader.h"

namespace discsplit {

// A mounted disc or a folder: its root is the disc's root, so point it at the drive or at the
// disc folder ("0003"), not at the folder above. Links are listed as links with their targets
// (where the system lists links as links) and read as empty.
class FolderDiscReader : public DiscReader {
 public:
  explicit FolderDiscReader(std::string root);
  // Throws std::runtime_error 'Cannot read folder "<path>". <reason>' (in the run's language)
  // naming the first folder, or link, that could not be read.
  [[nodiscard]] std::vector<DiscFile> Entries() override;
  void Read(const std::string& path,
            const std::function<void(std::span<const std::byte>)>& sink) override;

 private:
  std::string root_;
  std::vector<std::string> links_;  // sorted, as the last Entries() found them
};

struct VerifyProgress {
  int64_t files = 0;       // files checked
  int64_t filesTotal = 0;  // files the catalogue puts on the disc
  int64_t bytes = 0;       // bytes read for checksums
  int64_t bytesTotal = 0;  // bytes to read: those of the files whose size is right
};

struct VerifyOptions {
  // Called on the calling thread about every `interval`.
  std::function<void(const VerifyProgress&)> progress;
  std::chrono::milliseconds interval{100};
  std::stop_token stop;
};

struct VerifyProblem {
  // WrongKind: a file, folder or link where the catalogue has another of these (a link replaced
  // by a file, a folder by a link, ...). LinkTarget: a link that leads elsewhere.
  enum class Kind { Missing, Extra, Size, Contents, Unreadable, WrongKind, LinkTarget };
  Kind kind = Kind::Missing;
  std::string path;           // on the disc
  int64_t expectedSize = 0;   // the catalogue's; 0 for an extra file
  int64_t foundSize = 0;      // the disc's; 0 for a missing file
  std::string detail;         // Unreadable: the reader's message
  DiscEntryKind expectedKind = DiscEntryKind::File;  // WrongKind: the catalogue's
  DiscEntryKind foundKind = DiscEntryKind::File;     // WrongKind: the disc's
  std::string expectedTarget;  // LinkTarget: the catalogue's
  std::string foundTarget;     // LinkTarget: the disc's
  bool operator==(const VerifyProblem&) const = default;
};

struct VerifyResult {
  int32_t disc = 0;
  int64_t files = 0;                   // files the catalogue puts on the disc
  bool checksums = false;              // whether contents were compared, not only sizes
  std::vector<VerifyProblem> problems; // by path
  [[nodiscard]] bool Matches() const { return problems.empty(); }
};

// Compares what `reader` lists with what the catalogue puts on `disc`: each file must be there
// with its size and, when the catalogue has checksums, its contents; each link must be a link
// leading where it led; and a path must be of the same kind (file, folder, link) on both. A
// folder missing or extra is not reported by itself, only through what it holds. A catalogue
// from before links were told apart (linksKnown false) took each link for an empty file, and a
// link on the disc counts as one for it. Empty when `options.stop` stopped it. Throws
// std::runtime_error 'Disc <n> is not in the catalogue.' (in the run's language) and whatever
// the reader throws when the disc cannot be listed.
[[nodiscard]] std::optional<VerifyResult> VerifyDisc(const Catalog& catalog, int32_t disc,
                                                     DiscReader& reader,
                                                     const VerifyOptions& options);

// What a check found, a line a problem and a last line of the verdict, in the chosen language
// (UTF-8; paths as typed, only control characters and bytes that are no text spelt out).
[[nodiscard]] std::vector<std::string> VerifyReport(const VerifyResult& result);

// Opens an image file with `openImage`.
using ImageReaderOpener = std::function<std::unique_ptr<DiscReader>(const std::string& path)>;

// A reader of a mounted disc or a folder, or of an image file through `openImage` (none: this
// build reads no images, and says so). Throws std::runtime_error when `path` is neither.
[[nodiscard]] std::unique_ptr<DiscReader> OpenDiscReader(const std::string& path,
                                                         const ImageReaderOpener& openImage);

}  // namespace discsplit
