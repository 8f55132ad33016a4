/*
 * Checks a disc against its catalogue. FolderDiscReader presents a folder as a disc, and
 * VerifyDisc matches its listing to the catalogue by path. Presence, kind, link target and size
 * are settled from the listing alone; only files that still agree and have a checksum are then
 * read. Entries has to run before Read, since it records the links that Read skips. Differences
 * are gathered as problems and returned in path order, a stop returns an empty optional, and a
 * listing that fails throws.
 */
#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>

#include "discsplit/catalog/verify.h"
#include "discsplit/catalog/disc_index.h"
#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"
#include "discsplit/platform/sha256.h"
#include "discsplit/survey/folder_survey.h"

namespace discsplit {
namespace {

// Ends the hashing from inside a read. It is not derived from std::runtime_error, so the handler
// for an unreadable file lets it pass to the outer one.
struct Stopped {};

VerifyProblem Problem(VerifyProblem::Kind kind, const std::string& path, int64_t expectedSize,
                      int64_t foundSize) {
  VerifyProblem problem;
  problem.kind = kind;
  problem.path = path;
  problem.expectedSize = expectedSize;
  problem.foundSize = foundSize;
  return problem;
}

}  // namespace

FolderDiscReader::FolderDiscReader(std::string root) : root_(std::move(root)) {}

std::vector<DiscFile> FolderDiscReader::Entries() {
  const auto fail = [](std::string_view text, const std::string& path, int error) {
    throw std::runtime_error(
        SystemText(Arg(Tr("Catalog", text), {ShownPath(path), ErrorReason(error)})));
  };
  std::vector<DiscFile> entries;
  std::vector<std::string> links;
  SurveyReport unreadLinks;
  const auto take = [&](std::string path, const DirEntry& entry) {
    DiscFile file;
    if (entry.isDirectory) {
      file.kind = DiscEntryKind::Folder;
    } else if (entry.isLink) {
      // Links are recorded on each platform, for Read; the target is looked up only where the
      // search does not follow links. The path is copied here because it is moved into the entry
      // further down.
      links.push_back(path);
      if constexpr (!SearchFollowsLinks) {
        int error = 0;
        std::optional<std::string> target = LinkTarget(JoinRelativePath(root_, path), error);
        // Collected rather than thrown at once, as take also runs inside the survey's callback;
        // the first failure is thrown after the walk.
        if (!target) unreadLinks.Add(JoinRelativePath(root_, path), error);
        file.kind = DiscEntryKind::Link;
        file.linkTarget = std::move(target).value_or("");
      }
    } else {
      file.size = entry.size;
    }
    file.path = std::move(path);
    entries.push_back(std::move(file));
  };
  {
    // Entries at the top are taken by bare name, while the callback below puts the folder's path
    // and a slash in front.
    FolderSearch top(root_);
    if (!top.IsOpen()) fail("无法读取目录“%1”：%2", root_, top.Error());
    DirEntry entry;
    while (top.Next(entry)) take(entry.name, entry);
    // Next returns false at the end and on failure alike, so the error is checked after the loop.
    if (top.Error() != 0) fail("无法读取目录“%1”：%2", root_, top.Error());
  }
  std::mutex mutex;
  SurveyOptions survey;
  survey.visitFolder = [&](const FolderVisit& visit) {
    // The visits share entries, links and unreadLinks through take, so one lock covers the whole
    // batch.
    const std::lock_guard lock(mutex);
    for (const DirEntry& child : visit.children) {
      take(std::string(visit.relativePath) + "/" + child.name, child);
    }
  };
  std::optional<SurveyResult> walked = SurveyFolder(root_, survey);
  // A partial listing would make files that are there look missing, so one unread folder fails the
  // whole call.
  if (walked && !walked->report.problems.empty()) {
    const SurveyReport::Problem& problem = walked->report.problems.front();
    fail("无法读取目录“%1”：%2", problem.path, problem.error);
  }
  if (!unreadLinks.problems.empty()) {
    const SurveyReport::Problem& problem = unreadLinks.problems.front();
    fail("无法读取链接“%1”：%2", problem.path, problem.error);
  }
  // Read looks paths up with a binary search, which needs this order.
  std::sort(links.begin(), links.end());
  links_ = std::move(links);
  return entries;
}

void FolderDiscReader::Read(const std::string& path,
                            const std::function<void(std::span<const std::byte>)>& sink) {
  // A link is a file of nothing here, whatever it leads to, as the listing said.
  if (std::binary_search(links_.begin(), links_.end(), path)) return;
  std::vector<std::byte> buffer(size_t{1} << 20);
  ReadFileContents(JoinRelativePath(root_, path), buffer, sink);
}

std::optional<VerifyResult> VerifyDisc(const Catalog& catalog, int32_t disc, DiscReader& reader,
                                       const VerifyOptions& options) {
  if (disc <= 0 || std::none_of(catalog.discs.begin(), catalog.discs.end(),
                                [&](const CatalogDisc& d) { return d.number == disc; })) {
    throw std::runtime_error(
        SystemText(Arg(Tr("Verify", "第 %1 张盘不在目录清单中。"), {std::to_string(disc)})));
  }
  // Holds pointers into catalog.entries, so the catalogue must not change during the call. Of
  // several entries with the same path, the first is kept.
  std::map<std::string, const CatalogEntry*> expected;
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.disc == disc) expected.emplace(entry.PathOnDisc(), &entry);
  }
  VerifyResult result;
  result.disc = disc;
  for (const auto& [path, entry] : expected) {
    if (entry->isFolder) continue;
    ++result.files;
    result.checksums = result.checksums || !entry->sha256.empty();
  }

  std::map<std::string, DiscFile> found;
  for (DiscFile& file : reader.Entries()) {
    // If the catalogue does not know about links, a link counts as an empty file. That agrees with
    // FolderDiscReader::Read, which delivers no bytes for one.
    if (!catalog.linksKnown && file.kind == DiscEntryKind::Link) {
      file.kind = DiscEntryKind::File;
      file.size = 0;
    }
    // Copied first, because file is moved in the same call that needs its path as the key.
    std::string path = file.path;
    found.emplace(std::move(path), std::move(file));
  }
  if (options.stop.stop_requested()) return std::nullopt;

  using Kind = VerifyProblem::Kind;
  const auto kindOf = [](const CatalogEntry& entry) {
    return entry.isFolder ? DiscEntryKind::Folder
                          : entry.isLink ? DiscEntryKind::Link : DiscEntryKind::File;
  };
  VerifyProgress progress;
  progress.filesTotal = result.files;
  std::vector<const CatalogEntry*> toHash;
  for (const auto& [path, entry] : expected) {
    const auto there = found.find(path);
    if (there == found.end()) {
      // A folder that is not there shows in what it held.
      if (entry->isFolder) continue;
      VerifyProblem& problem = result.problems.emplace_back(Problem(Kind::Missing, path, entry->size, 0));
      problem.expectedKind = kindOf(*entry);
      continue;
    }
    const DiscFile& file = there->second;
    // Kind is compared first, since sizes and targets can only be compared between entries of the
    // same kind.
    if (file.kind != kindOf(*entry)) {
      VerifyProblem& problem =
          result.problems.emplace_back(Problem(Kind::WrongKind, path, entry->size, file.size));
      problem.expectedKind = kindOf(*entry);
      problem.foundKind = file.kind;
    } else if (entry->isLink) {
      if (file.linkTarget != entry->linkTarget) {
        VerifyProblem& problem = result.problems.emplace_back(Problem(Kind::LinkTarget, path, 0, 0));
        problem.expectedKind = problem.foundKind = DiscEntryKind::Link;
        problem.expectedTarget = entry->linkTarget;
        problem.foundTarget = file.linkTarget;
      }
    } else if (entry->isFolder) {
      // Compared through what it holds.
    } else if (file.size != entry->size) {
      result.problems.push_back(Problem(Kind::Size, path, entry->size, file.size));
    } else if (!entry->sha256.empty()) {
      toHash.push_back(entry);
      progress.bytesTotal += entry->size;
    }
  }
  for (const auto& [path, file] : found) {
    // The disc index (its catalogue, its SHA256SUMS) is on the disc beside what was planned.
    if (file.kind != DiscEntryKind::Folder && !expected.contains(path) && !IsDiscIndexPath(path)) {
      result.problems.emplace_back(Problem(Kind::Extra, path, 0, file.size)).foundKind = file.kind;
    }
  }
  // Files settled without reading count as done: with 10 files and 7 to hash, progress starts at
  // 3.
  progress.files = result.files - static_cast<int64_t>(toHash.size());

  // One file after the other: a disc reads fastest in one stream.
  Sha256 hasher;
  auto lastReport = std::chrono::steady_clock::now();
  // What the progress callback throws passes through, not taken for a file that cannot be read.
  std::exception_ptr callbackFailure;
  // The stop is checked before the interval, so each piece read can end the run even when no
  // progress is due. Passing true skips only the interval.
  const auto report = [&](bool now) {
    if (options.stop.stop_requested()) throw Stopped{};
    if (!options.progress) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - lastReport < options.interval) return;
    lastReport = time;
    try {
      options.progress(progress);
    } catch (...) {
      callbackFailure = std::current_exception();
      throw Stopped{};
    }
  };
  try {
    report(true);
    for (const CatalogEntry* entry : toHash) {
      // One hasher serves the files in turn, so the error path finishes it as well. Otherwise the
      // bytes of a half-read file would run into the next file's digest.
      try {
        reader.Read(entry->PathOnDisc(), [&](std::span<const std::byte> piece) {
          hasher.Update(piece);
          progress.bytes += static_cast<int64_t>(piece.size());
          report(false);
        });
        if (HexDigest(hasher.Finish()) != entry->sha256) {
          // Both sizes are the catalogue's, as only files whose listed size matched get this far.
          result.problems.push_back(Problem(Kind::Contents, entry->PathOnDisc(), entry->size, entry->size));
        }
      } catch (const std::runtime_error& error) {
        (void)hasher.Finish();
        result.problems.emplace_back(Problem(Kind::Unreadable, entry->PathOnDisc(), entry->size, entry->size))
            .detail = error.what();
      }
      // Unreadable files count too, so that files reaches filesTotal.
      ++progress.files;
      report(false);
    }
    // Reports the final figures whatever the interval; a stop noticed here still discards the
    // result.
    report(true);
  } catch (const Stopped&) {
    if (callbackFailure) std::rethrow_exception(callbackFailure);
    return std::nullopt;
  }
  // Problems were added in three passes: planned entries, extras, then contents. Each path has at
  // most one problem, so sorting by path alone gives a fixed order.
  std::sort(result.problems.begin(), result.problems.end(),
            [](const VerifyProblem& a, const VerifyProblem& b) { return a.path < b.path; });
  return result;
}

}  // namespace discsplit
