#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>

#include "discsplit/catalog/verify.h"
#include "discsplit/platform/file_contents.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/sha256.h"
#include "discsplit/survey/folder_survey.h"

namespace discsplit {
namespace {

struct Stopped {};

std::string SystemPath(const std::string& dir, std::string relative) {
  if constexpr (PathDelim != '/') std::replace(relative.begin(), relative.end(), '/', PathDelim);
  return JoinPath(dir, relative);
}

}  // namespace

FolderDiscReader::FolderDiscReader(std::string root) : root_(std::move(root)) {}

std::vector<DiscFile> FolderDiscReader::Files() {
  const auto fail = [](const std::string& path, int error) {
    throw std::runtime_error("Cannot read folder \"" + path + "\". " + SystemErrorMessage(error));
  };
  std::vector<DiscFile> files;
  std::vector<std::string> links;
  const auto take = [&](std::string path, const DirEntry& entry) {
    if (entry.isDirectory) return;
    if (entry.isLink) links.push_back(path);
    files.push_back(DiscFile{std::move(path), entry.isLink ? 0 : entry.size});
  };
  {
    FolderSearch top(root_);
    if (!top.IsOpen()) fail(root_, top.Error());
    DirEntry entry;
    while (top.Next(entry)) take(entry.name, entry);
    if (top.Error() != 0) fail(root_, top.Error());
  }
  std::mutex mutex;
  SurveyOptions survey;
  survey.visitFolder = [&](const FolderVisit& visit) {
    const std::lock_guard lock(mutex);
    for (const DirEntry& child : visit.children) {
      take(std::string(visit.relativePath) + "/" + child.name, child);
    }
  };
  std::optional<SurveyResult> walked = SurveyFolder(root_, survey);
  if (walked && !walked->report.problems.empty()) {
    const SurveyReport::Problem& problem = walked->report.problems.front();
    fail(problem.path, problem.error);
  }
  std::sort(links.begin(), links.end());
  links_ = std::move(links);
  return files;
}

void FolderDiscReader::Read(const std::string& path,
                            const std::function<void(std::span<const std::byte>)>& sink) {
  // A link is a file of nothing here, whatever it leads to, as the listing said.
  if (std::binary_search(links_.begin(), links_.end(), path)) return;
  std::vector<std::byte> buffer(size_t{1} << 20);
  ReadFileContents(SystemPath(root_, path), buffer, sink);
}

std::optional<VerifyResult> VerifyDisc(const Catalog& catalog, int32_t disc, DiscReader& reader,
                                       const VerifyOptions& options) {
  if (disc <= 0 || std::none_of(catalog.discs.begin(), catalog.discs.end(),
                                [&](const CatalogDisc& d) { return d.number == disc; })) {
    throw std::runtime_error("Disc " + std::to_string(disc) + " is not in the catalogue.");
  }
  std::map<std::string, const CatalogEntry*> expected;
  for (const CatalogEntry& entry : catalog.entries) {
    if (entry.disc == disc && !entry.isFolder) expected.emplace(entry.path, &entry);
  }
  VerifyResult result;
  result.disc = disc;
  result.files = static_cast<int64_t>(expected.size());
  result.checksums = std::any_of(expected.begin(), expected.end(),
                                 [](const auto& e) { return !e.second->sha256.empty(); });

  std::map<std::string, int64_t> found;
  for (DiscFile& file : reader.Files()) found.emplace(std::move(file.path), file.size);
  if (options.stop.stop_requested()) return std::nullopt;

  VerifyProgress progress;
  progress.filesTotal = result.files;
  std::vector<const CatalogEntry*> toHash;
  for (const auto& [path, entry] : expected) {
    const auto there = found.find(path);
    if (there == found.end()) {
      result.problems.push_back({VerifyProblem::Kind::Missing, path, entry->size, 0, {}});
    } else if (there->second != entry->size) {
      result.problems.push_back({VerifyProblem::Kind::Size, path, entry->size, there->second, {}});
    } else if (!entry->sha256.empty()) {
      toHash.push_back(entry);
      progress.bytesTotal += entry->size;
    }
  }
  for (const auto& [path, size] : found) {
    if (expected.find(path) == expected.end()) {
      result.problems.push_back({VerifyProblem::Kind::Extra, path, 0, size, {}});
    }
  }
  progress.files = result.files - static_cast<int64_t>(toHash.size());

  // One file after the other: a disc reads fastest in one stream.
  Sha256 hasher;
  auto lastReport = std::chrono::steady_clock::now();
  // What the progress callback throws passes through, not taken for a file that cannot be read.
  std::exception_ptr callbackFailure;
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
      try {
        reader.Read(entry->path, [&](std::span<const std::byte> piece) {
          hasher.Update(piece);
          progress.bytes += static_cast<int64_t>(piece.size());
          report(false);
        });
        if (HexDigest(hasher.Finish()) != entry->sha256) {
          result.problems.push_back(
              {VerifyProblem::Kind::Contents, entry->path, entry->size, entry->size, {}});
        }
      } catch (const std::runtime_error& error) {
        (void)hasher.Finish();
        result.problems.push_back(
            {VerifyProblem::Kind::Unreadable, entry->path, entry->size, entry->size, error.what()});
      }
      ++progress.files;
      report(false);
    }
    report(true);
  } catch (const Stopped&) {
    if (callbackFailure) std::rethrow_exception(callbackFailure);
    return std::nullopt;
  }
  std::sort(result.problems.begin(), result.problems.end(),
            [](const VerifyProblem& a, const VerifyProblem& b) { return a.path < b.path; });
  return result;
}

}  // namespace discsplit
