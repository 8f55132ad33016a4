#pragma once
// An ISO 9660 image file read with libisofs, no mount needed: names from Rock Ridge when the
// image has it, else from Joliet, else the ISO 9660 names. Only Rock Ridge keeps links.

#include <memory>
#include <string>

#include "discsplit/catalog/disc_reader.h"

namespace discsplit {

class IsoDiscReader : public DiscReader {
 public:
  // Opens and reads the image's directory tree. Throws ImageError when it is no image.
  explicit IsoDiscReader(const std::string& isoPath);
  ~IsoDiscReader() override;
  IsoDiscReader(const IsoDiscReader&) = delete;
  IsoDiscReader& operator=(const IsoDiscReader&) = delete;

  // Files, folders and, where the image has Rock Ridge, links with their targets.
  [[nodiscard]] std::vector<DiscFile> Entries() override;
  void Read(const std::string& path,
            const std::function<void(std::span<const std::byte>)>& sink) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace discsplit
