/*
 * Makes the catalogue that belongs to a disc plan, saves catalogues, and reads a disc number out
 * of a path. CatalogOfPlan passes the plan's roots and discs to BuildCatalog, then WithSpans and
 * AddSpans replace each file that was cut with entries for its parts and join files. Their
 * checksums come from DigestSpannedFile, which hashes the parts and, if asked, the whole file in a
 * single pass. A stop travels up as an empty optional, while a cut file that cannot be read is
 * noted in the build's unhashed list and the work goes on.
 */
#include "discsplit/catalog/plan_catalog.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "catalog_internal.h"
#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/sha256.h"
#include "discsplit/platform/language.h"

namespace discsplit {

std::vector<CatalogRoot> CatalogRootsOf(const DiscPlan& plan) {
  std::vector<CatalogRoot> roots;
  roots.reserve(plan.entries.size());
  for (const Entry& entry : plan.entries) roots.push_back({entry.name, plan.DiscNumber(entry.disc)});
  return roots;
}

std::vector<CatalogDisc> CatalogDiscsOf(const DiscPlan& plan) {
  std::vector<CatalogDisc> discs;
  discs.reserve(plan.discs.size());
  for (size_t d = 0; d < plan.discs.size(); ++d) {
    CatalogDisc disc;
    // DiscNumber takes positions counted from one, as Entry::disc does, so index 0 is passed as 1.
    disc.number = plan.DiscNumber(static_cast<int32_t>(d + 1));
    disc.used = plan.discs[d].used;
    disc.capacity = plan.capacity;
    disc.unit = plan.inSectors ? "sectors" : "KB";
    discs.push_back(std::move(disc));
  }
  return discs;
}

namespace {

// The parts [first, end) that are read: those before and past them are not wanted, and a
// read for the whole file takes them all.
struct PartsRead {
  size_t first = 0;
  size_t end = 0;
};
PartsRead PartsToRead(const SpannedFile& span, bool whole) {
  // first starts past the end so that the first wanted part lowers it. Parts on discs 0, 3, 4, 0
  // give [1, 3), or [0, 4) for the whole file. An unwanted part between two wanted ones stays
  // inside the range and is read too.
  PartsRead read{span.parts.size(), 0};
  for (size_t i = 0; i < span.parts.size(); ++i) {
    if (!whole && span.parts[i].disc < 1) continue;
    read.first = std::min(read.first, i);
    read.end = i + 1;
  }
  // With nothing wanted the result is {0, 0}; callers test end == 0 before they index parts.
  if (read.end == 0) read.first = 0;
  return read;
}

}  // namespace

// Counts from the start of the first part read to the end of the last. With three parts of 100
// bytes and only the middle one wanted, that is 100 + 100 - 100 = 100. The parts must be in offset
// order and adjoin each other, here and in DigestSpannedFile.
int64_t SpanBytesToRead(const SpannedFile& span, bool whole) {
  const PartsRead parts = PartsToRead(span, whole);
  if (parts.end == 0) return 0;
  const FilePart& last = span.parts[parts.end - 1];
  return last.offset + last.bytes - span.parts[parts.first].offset;
}

std::optional<SpanDigests> DigestSpannedFile(const std::string& path, const SpannedFile& span,
                                             bool whole, const std::stop_token& stop,
                                             const std::function<void(int64_t)>& read) {
  // Thrown from the read callback to end ReadFileContents early, both when the wanted parts are
  // complete and when a stop is requested. The catch below tells the two apart by asking the stop
  // token again, so a stop wins even over finished digests.
  struct Enough {};
  SpanDigests digests;
  // One slot for each part of the span, so indexes match span.parts; a part that is not read keeps
  // an empty digest.
  digests.parts.resize(span.parts.size());
  const PartsRead wanted = PartsToRead(span, whole);
  if (wanted.end == 0) return digests;
  Sha256 wholeHasher;
  Sha256 partHasher;
  size_t part = wanted.first;
  // The parts before the first wanted are not read: a middle disc of a large file reads its own.
  const int64_t start = span.parts[part].offset;
  int64_t offset = start;
  int64_t done = 0;  // bytes read
  std::vector<std::byte> buffer(size_t{1} << 20);
  try {
    ReadFileContents(path, buffer, [&](std::span<const std::byte> piece) {
      if (stop.stop_requested()) throw Enough{};
      if (whole) wholeHasher.Update(piece);
      done += static_cast<int64_t>(piece.size());
      // A piece may end inside a part or run across several. With a first part of 1.5 MiB and
      // pieces of 1 MiB, the second piece gives 0.5 MiB to finish that part and the rest to the
      // next. Bytes past the last planned part go into the whole digest only.
      while (!piece.empty() && part < span.parts.size()) {
        const FilePart& current = span.parts[part];
        const auto take = static_cast<size_t>(
            std::min<int64_t>(static_cast<int64_t>(piece.size()), current.offset + current.bytes - offset));
        partHasher.Update(piece.first(take));
        piece = piece.subspan(take);
        offset += static_cast<int64_t>(take);
        if (offset == current.offset + current.bytes) {
          // The same hasher goes on with the next part, so this relies on Finish leaving it ready
          // for new data.
          digests.parts[part++] = HexDigest(partHasher.Finish());
          if (!whole && part == wanted.end) {
            // The last piece may reach beyond the wanted parts, so the count is taken from offset;
            // done would overshoot SpanBytesToRead.
            if (read) read(offset - start);
            throw Enough{};
          }
        }
      }
      if (read) read(done);
    }, start);
  } catch (const Enough&) {
    if (stop.stop_requested()) return std::nullopt;
    return digests;
  }
  // A file shorter than the plan leaves its last parts without a checksum, which verify
  // then reports as differing.
  if (whole) digests.whole = HexDigest(wholeHasher.Finish());
  return digests;
}

namespace {

// In the catalogue of a plan that cut files into parts: each part in place of its file, which
// no disc holds whole, and the join files beside the last part. False when stopped.
bool AddSpans(const std::string& chosenDir, const DiscPlan& plan, const CatalogOptions& options,
              CatalogBuild& build) {
  Catalog& catalog = build.catalog;
  // A part may be a whole disc of one file: its read says how far it has come.
  CatalogProgress progress;
  progress.hashing = true;
  if (options.checksums) {
    for (const SpannedFile& span : plan.spans) {
      // The digest of the whole file is needed only where the join files go, beside the last part.
      // If that part is on no disc, only the parts that are on discs have to be read.
      const int64_t bytes = SpanBytesToRead(span, !span.parts.empty() && span.parts.back().disc > 0);
      // Spans with nothing to read are left out of the total, matching the condition under which
      // progress.files is raised below.
      progress.filesTotal += bytes > 0 ? 1 : 0;
      progress.bytesTotal += bytes;
    }
  }
  for (const SpannedFile& span : plan.spans) {
    const auto whole = std::find_if(catalog.entries.begin(), catalog.entries.end(), [&](const CatalogEntry& entry) {
      return entry.path == span.path && !entry.isFolder;
    });
    // The time is copied before the erase, which invalidates the iterator; the parts and join
    // files all take it over.
    const int64_t mtime = whole == catalog.entries.end() ? 0 : whole->mtime;
    if (whole != catalog.entries.end()) catalog.entries.erase(whole);
    std::erase(catalog.tooBig, span.path);
    const int32_t joinDisc = span.parts.empty() ? 0 : span.parts.back().disc;
    SpanDigests digests;
    // Empty digests of the right count let the loop over the parts index them even when checksums
    // are off or the read failed.
    digests.parts.resize(span.parts.size());
    if (options.checksums) {
      const std::string source = JoinRelativePath(chosenDir, span.path);
      try {
        const int64_t before = progress.bytes;
        auto next = std::chrono::steady_clock::now();
        // The callback gets bytes counted within this span, so the total from before it is added.
        // As next starts at the present time, the first report is not held back by the interval.
        const auto report = [&](int64_t bytes) {
          progress.bytes = before + bytes;
          if (!options.progress || std::chrono::steady_clock::now() < next) return;
          next = std::chrono::steady_clock::now() + options.interval;
          options.progress(progress);
        };
        std::optional<SpanDigests> read = DigestSpannedFile(source, span, joinDisc > 0, options.stop, report);
        if (!read) return false;
        digests = std::move(*read);
        // Set to the planned figure even if the file has since changed length, so the next span
        // starts from the amount bytesTotal assumes.
        progress.bytes = before + SpanBytesToRead(span, joinDisc > 0);
        if (SpanBytesToRead(span, joinDisc > 0) > 0) ++progress.files;
      } catch (const FileReadError& error) {
        build.unhashed.emplace_back(error.what());
      }
    }
    for (size_t i = 0; i < span.parts.size(); ++i) {
      CatalogEntry entry;
      entry.disc = span.parts[i].disc;
      entry.path = PartPath(span, i);
      entry.size = span.parts[i].bytes;
      entry.mtime = mtime;
      // A part on no disc may have been hashed as part of a whole read, but its entry still
      // carries no checksum.
      if (entry.disc > 0) entry.sha256 = digests.parts[i];
      entry.partOf = span.path;
      entry.partOffset = span.parts[i].offset;
      catalog.entries.push_back(std::move(entry));
    }
    if (joinDisc == 0) continue;
    // Without a digest of the whole file, JoinFiles gets 64 zeros, the length of a SHA-256 in hex,
    // and the join entries below are left without a checksum.
    const std::string digest = digests.whole.empty() ? std::string(64, '0') : digests.whole;
    for (const JoinFile& join : JoinFiles(span, digest)) {
      CatalogEntry entry;
      entry.disc = joinDisc;
      entry.path = join.path;
      entry.size = static_cast<int64_t>(join.content.size());
      entry.mtime = mtime;
      if (!digests.whole.empty()) {
        Sha256 hasher;
        hasher.Update(std::as_bytes(std::span(join.content)));
        entry.sha256 = HexDigest(hasher.Finish());
      }
      catalog.entries.push_back(std::move(entry));
    }
  }
  // The new entries were appended at the end, so the order is restored here, and the discs are
  // counted again now that entries have been removed and added.
  std::sort(catalog.entries.begin(), catalog.entries.end(), CatalogOrder);
  catalog_detail::CountDiscs(catalog);
  return true;
}

std::optional<CatalogBuild> WithSpans(const std::string& chosenDir, const DiscPlan& plan,
                                      const CatalogOptions& options, std::optional<CatalogBuild> build) {
  if (!build || plan.spans.empty()) return build;
  if (!AddSpans(chosenDir, plan, options, *build)) return std::nullopt;
  return build;
}

}  // namespace

// options is a copy, and its discs and tooBig are always overwritten from the plan, whatever the
// caller had set.
std::optional<CatalogBuild> CatalogOfPlan(const std::string& chosenDir, const FolderTree& tree,
                                          const DiscPlan& plan, CatalogOptions options) {
  options.discs = CatalogDiscsOf(plan);
  options.tooBig = plan.tooBig;
  return WithSpans(chosenDir, plan, options, BuildCatalog(chosenDir, tree, CatalogRootsOf(plan), options));
}

std::optional<CatalogBuild> CatalogOfPlan(const std::string& chosenDir, const DiscPlan& plan,
                                          CatalogOptions options) {
  options.discs = CatalogDiscsOf(plan);
  options.tooBig = plan.tooBig;
  return WithSpans(chosenDir, plan, options, BuildCatalog(chosenDir, CatalogRootsOf(plan), options));
}

// A format given by the caller wins; the file name is looked at only without one, and an extension
// that is not recognised throws.
CatalogFormat CatalogFormatOf(const std::string& fileName, std::optional<CatalogFormat> format) {
  if (!format) format = CatalogFormatFor(fileName);
  if (!format) {
    throw std::runtime_error(SystemText(
        Arg(Tr("Catalog", "目录清单“%1”的扩展名应为 .tsv、.json 或 .html"), {ShownPath(fileName)})));
  }
  return *format;
}

void SaveCatalog(const Catalog& catalog, const std::string& fileName,
                 std::optional<CatalogFormat> format) {
  // The text is complete before the write begins, so an unknown format throws without the file
  // being touched.
  WriteFileReplacing(fileName, CatalogText(catalog, CatalogFormatOf(fileName, format)), false);
}

// Takes the trailing digits of the last path component: "out/photos-0012.iso" gives 12.
// "backup2024" gives nothing, because the digits must make up the whole name or follow '-' or '_'.
std::optional<int32_t> DiscNumberFromName(const std::string& path) {
  std::string_view name = path;
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  for (const std::string_view extension : {".iso", ".ISO"}) {
    // The strict comparison keeps a name that is nothing but the extension from becoming empty.
    if (name.size() > extension.size() && name.ends_with(extension)) {
      name.remove_suffix(extension.size());
    }
  }
  size_t digits = 0;
  while (digits < name.size() && name[name.size() - 1 - digits] >= '0' &&
         name[name.size() - 1 - digits] <= '9') {
    ++digits;
  }
  // Disc folders have four digits or more; a shorter run is part of some other name.
  if (digits < 4 || digits > 9) return std::nullopt;
  const size_t start = name.size() - digits;
  if (start > 0 && name[start - 1] != '-' && name[start - 1] != '_') return std::nullopt;
  int32_t disc = 0;
  for (const char c : name.substr(start)) disc = disc * 10 + (c - '0');
  if (disc < 1) return std::nullopt;
  return disc;
}

}  // namespace discsplit
