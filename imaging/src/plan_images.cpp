#include "discsplit/imaging/plan_images.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "discsplit/imaging/path_list.h"
#include "discsplit/platform/ascii.h"
#include "discsplit/platform/files.h"
#include "image_texts.h"
#include "new_file.h"
#include "source_digest.h"
#include "system_files.h"

namespace discsplit {
namespace {

namespace texts = imaging_detail::texts;
using imaging_detail::NameTaken;

std::string BaseName(const std::string& folder) {
  const size_t slash = folder.find_last_of(PathDelim);
  std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  return name.empty() ? std::string("disc") : name;
}

// ISO 9660 volume ids are d-characters (A–Z, 0–9, _) and at most 32 of them.
std::string VolumeId(const std::string& folderName, const std::string& discFolder) {
  std::string id;
  for (const char c : folderName) {
    const char upper = AsciiUpper(c);
    const bool plain = (upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9');
    id += plain ? upper : '_';
  }
  id.resize(std::min(id.size(), 32 - 1 - discFolder.size()));
  return id + "_" + discFolder;
}

// Makes `outDir` when it is missing, the folders above it excepted, once `chosenDir` is known
// not to hold it; `inside` is the refusal's text.
void PrepareOutFolder(const std::string& outDir, const std::string& chosenDir,
                      std::string (*inside)(const std::string&)) {
  if (IsWithinFolder(outDir, chosenDir)) throw ImageError(inside(outDir));
  if (!NameTaken(outDir)) {
    imaging_detail::MakeFolder(outDir);
  } else if (!DirectoryExists(outDir)) {
    throw ImageError(texts::NotAFolder(outDir));
  }
}

}  // namespace

std::string PathOnDiscOf(const std::string& path) {
  std::string onDisc = imaging_detail::ToLibisofsPath(path);
#ifdef _WIN32
  // No Windows name holds a '?': in a name the code page could not read whole it stands for a
  // character the disc has in UTF-8, in up to three bytes.
  std::string longest;
  for (const char c : onDisc) longest += c == '?' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
  onDisc = std::move(longest);
#endif
  return onDisc;
}

std::vector<PlannedImage> PlannedImages(const std::string& chosenDir, const DiscPlan& plan,
                                        bool followLinks, const DiscIndex* index) {
  const std::string folder = ResolveFolderPath(chosenDir);
  const std::string name = BaseName(folder);
  std::vector<PlannedImage> images(static_cast<size_t>(std::max(plan.discCount, 0)));
  for (size_t d = 0; d < images.size(); ++d) {
    PlannedImage& image = images[d];
    image.disc = plan.DiscNumber(static_cast<int32_t>(d + 1));
    const std::string discFolder = DiscFolderName(image.disc);
    image.fileName = name + "-" + discFolder + ".iso";
    image.layout.volumeId = VolumeId(name, discFolder);
    image.layout.level = d < plan.discs.size() ? plan.discs[d].level : IsoLevel::One;
    image.layout.rootSource = folder;
    image.layout.followLinks = followLinks;
  }
  // Parts of files are taken from the whole file; the last part's disc gets the join files.
  std::unordered_set<std::string> partPaths;
  for (const SpannedFile& span : plan.spans) {
    const std::string source = JoinPath(folder, span.path);
    for (size_t i = 0; i < span.parts.size(); ++i) {
      const FilePart& part = span.parts[i];
      partPaths.insert(PartPath(span, i));
      if (part.disc < 1 || part.disc > plan.discCount) continue;
      images[static_cast<size_t>(part.disc - 1)].layout.grafts.push_back(
          {PartPath(span, i), source, part.offset, part.bytes});
    }
    const int32_t last = span.parts.empty() ? 0 : span.parts.back().disc;
    if (last < 1 || last > plan.discCount) continue;
    DiscLayout& layout = images[static_cast<size_t>(last - 1)].layout;
    for (JoinFile& join : JoinFiles(span, std::string(64, '0'))) {
      GeneratedFile file{std::move(join.path), std::move(join.content)};
      if (file.discPath == DigestFilePath(span.path)) {
        file.content = span.path.substr(span.path.rfind('/') + 1);  // npos + 1: the whole path
        file.digestOf = source;
      }
      layout.generated.push_back(std::move(file));
    }
  }
  for (const Entry& entry : plan.entries) {
    if (entry.disc < 1 || entry.disc > plan.discCount || partPaths.contains(entry.name)) continue;
    DiscLayout& layout = images[static_cast<size_t>(entry.disc - 1)].layout;
    layout.grafts.push_back({entry.name, JoinPath(folder, entry.name)});
    // The default plan knows sizes, not files: an entry of 4 GiB or more may hold a file that
    // only level three can record.
    if (!plan.inSectors && entry.sizeKB >= IsoLevel1FileLimit / 1024) layout.level = IsoLevel::Three;
  }
  if (index == nullptr) return images;
  for (size_t d = 0; d < images.size(); ++d) {
    DiscLayout& layout = images[d].layout;
    layout.generated.push_back({std::string(DiscIndexHtmlName), index->html});
    layout.generated.push_back({std::string(DiscIndexTsvName), index->tsv});
    layout.checksums = true;
    if (d < index->checksumBytes.size()) layout.checksumRoom = index->checksumBytes[d];
  }
  return images;
}

ImagesMade WritePlannedImages(const std::vector<PlannedImage>& images, const std::string& chosenDir,
                              const std::string& outDir, const DiscPlan& plan,
                              const ImagesOptions& options) {
  PrepareOutFolder(outDir, chosenDir, texts::InsideChosenFolder);
  for (const PlannedImage& image : images) {
    const std::string path = JoinPath(outDir, image.fileName);
    if (NameTaken(path)) throw ImageError(texts::ImageNameTaken(path));
  }
  ImagesMade made;
  int64_t bytesBefore = 0;
  for (const PlannedImage& image : images) {
    const std::string path = JoinPath(outDir, image.fileName);
    ImageWriteOptions write;
    write.stop = options.stop;
    if (options.progress) {
      write.progress = [&](const ImageProgress& progress) {
        options.progress({image.disc, images.back().disc, progress,
                          bytesBefore + progress.bytesWritten,
                          bytesBefore + progress.bytesPlanned});
      };
    }
    if (!WriteDiscImage(image.layout, path, write)) {
      made.stopped = true;
      return made;
    }
    made.files.push_back(path);
    const int64_t bytes = FindFileSize(path).value_or(0);
    bytesBefore += bytes;
    if (bytes > plan.medium.capacityBytes) made.overMedium.push_back(path);
  }
  return made;
}

std::string WritePlannedPathLists(const std::vector<PlannedImage>& images,
                                  const std::string& chosenDir, const std::string& outDir) {
  PrepareOutFolder(outDir, chosenDir, texts::ListsInsideChosenFolder);
  std::vector<PathListDisc> discs;
  std::vector<std::string> paths;
  std::vector<DiscLayout> layouts;
  for (const PlannedImage& image : images) {
    discs.push_back({DiscFolderName(image.disc) + ".list", image.fileName, image.layout.volumeId,
                     image.layout.level});
    paths.push_back(JoinPath(outDir, discs.back().listFile));
    layouts.push_back(image.layout);
    for (const Graft& graft : image.layout.grafts) {
      if (graft.length >= 0) discs.back().parts.push_back(graft);
    }
  }
  const std::string script = JoinPath(outDir, "make-discs.sh");
  paths.push_back(script);
  // The files made for a disc (join scripts, checksums) go on it from a folder beside its list.
  std::vector<std::string> fileFolders;
  for (const PlannedImage& image : images) {
    if (image.layout.generated.empty()) continue;
    fileFolders.push_back(JoinPath(outDir, DiscFolderName(image.disc) + ".files"));
    paths.push_back(fileFolders.back());
  }
  // Every name is looked at before anything is written, so a refusal writes nothing.
  for (const std::string& path : paths) {
    if (NameTaken(path)) throw ImageError(texts::ListNameTaken(path));
  }
  std::vector<std::string> madeFiles;    // removed, and then
  std::vector<std::string> madeFolders;  // these, deepest first, when a write fails
  try {
    for (size_t d = 0; d < images.size(); ++d) {
      DiscLayout& layout = layouts[d];
      if (layout.checksums) {
        // xorriso makes the image later: the list is made from the files as they are now.
        std::optional<std::string> sums = DiscChecksums(layout);
        layout.generated.push_back({std::string(DiscChecksumsName), std::move(sums).value_or("")});
        layout.checksums = false;
      }
      if (layout.generated.empty()) continue;
      const std::string made = JoinPath(outDir, DiscFolderName(images[d].disc) + ".files");
      imaging_detail::MakeFolder(made);
      madeFolders.push_back(made);
      // Named in the list by its full path, as the chosen folder's files are.
      std::string folder = ResolveFolderPath(made);
      for (const GeneratedFile& file : layout.generated) {
        std::string path = folder;
        for (size_t start = 0, slash; (slash = file.discPath.find('/', start)) != std::string::npos;
             start = slash + 1) {
          path = JoinPath(path, file.discPath.substr(start, slash - start));
          if (!NameTaken(path)) {
            imaging_detail::MakeFolder(path);
            madeFolders.push_back(path);
          }
        }
        path = JoinPath(path, file.discPath.substr(file.discPath.rfind('/') + 1));
        std::string content = file.content;
        if (!file.digestOf.empty()) content = DigestLine(*imaging_detail::SourceDigest(file.digestOf, {}), content);
        imaging_detail::WriteNewFile(path, content, file.discPath.ends_with(".sh"));
        madeFiles.push_back(path);
        layout.grafts.push_back({file.discPath, path});
      }
    }
    for (size_t d = 0; d < images.size(); ++d) {
      WritePathList(layouts[d], paths[d]);
      madeFiles.push_back(paths[d]);
    }
    imaging_detail::WriteNewFile(script, PathListScript(discs), true);
  } catch (...) {
    for (const std::string& path : madeFiles) imaging_detail::RemoveFile(path);
    for (auto folder = madeFolders.rbegin(); folder != madeFolders.rend(); ++folder)
      imaging_detail::RemoveFolder(*folder);
    throw;
  }
  return script;
}

}  // namespace discsplit
