#pragma once
// What a disc's image takes: ISO 9660 with Rock Ridge and Joliet, as
//
//   xorriso -as mkisofs -R -J -input-charset UTF-8 [-iso-level 3] -o IMAGE DISC_FOLDER
//
// writes it (xorriso 1.5.4). The options that change the size: -R (Rock Ridge 1.10 fields PX,
// TF, NM, SL; the root's ER in a continuation area), -J (a second directory tree and path
// tables in UCS-2, names cut at 64 characters, no links or special files, nothing whose Joliet
// path is over 240 bytes), -input-charset UTF-8 (names are read as UTF-8 whatever the locale;
// in a C locale every non-ASCII byte would become a character of its own), -iso-level 3 (only
// for a disc holding a file of 4 GiB or more: such a file gets one directory record for each
// 4 GiB − 2 KiB part, and names of up to 31 characters). xorriso's own padding of 150 sectors is
// kept. `xorriso -as mkisofs -print-size` with the same options prints the sector count.
//
// Names are counted from their bytes without making the ISO 9660 names themselves: a record is
// given the longest name its level allows that the original could become (mangling included),
// and a directory the most sectors its records can take in any order. So the count is a safe
// upper bound, a few bytes a record above the real image; an entry of a disc adds its own
// folders and a share of the root's records and of the path tables, which makes the count of a
// disc no more than DiscReserve() plus the EntryCost of each entry.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "discsplit/planning/medium.h"
#include "discsplit/survey/folder_tree.h"

namespace discsplit {

enum class IsoLevel : uint8_t { One = 1, Three = 3 };

// First file size that ISO level 1 cannot record: 4 GiB.
inline constexpr int64_t IsoLevel1FileLimit = int64_t{1} << 32;

// The image options for a disc, for the README and the script's header: "-R -J -input-charset
// UTF-8", with " -iso-level 3" added for level three.
[[nodiscard]] std::string_view ImageOptions(IsoLevel level);

// Level three when `node` is or holds a file of IsoLevel1FileLimit bytes or more.
[[nodiscard]] IsoLevel NeededIsoLevel(const ImageNode& node);
[[nodiscard]] IsoLevel NeededIsoLevel(std::span<const ImageNode> entries);

// What one top-level entry adds to a disc image.
struct EntryAccount {
  SectorCount ownSectors = 0;  // its file blocks, and every folder inside it, whole
  // Its share of what the disc's entries share, in bytes: its records in the two root
  // directories, with room for records that cannot cross a sector, and its entries in the four
  // path tables.
  int64_t sharedBytes = 0;
  IsoLevel level = IsoLevel::One;  // the least level its image needs

  // ownSectors + sharedBytes in whole sectors.
  [[nodiscard]] SectorCount Sectors() const {
    return ownSectors + (sharedBytes + SectorBytes - 1) / SectorBytes;
  }
  // The same in bytes, to add up without rounding each entry: a thousand small entries would
  // otherwise lose up to a thousand sectors.
  [[nodiscard]] int64_t Bytes() const { return ownSectors * SectorBytes + sharedBytes; }
};

// The account of `entry` on a disc imaged at `level` (raised to what the entry needs).
[[nodiscard]] EntryAccount AccountEntry(const ImageNode& entry, IsoLevel level);

// AccountEntry(entry, level).Sectors().
[[nodiscard]] SectorCount EntryCost(const ImageNode& entry, IsoLevel level);

// What every image takes whatever it holds: 16 sectors of system area, the volume
// descriptors, the fixed part of the root directories and path tables, the rounding of the
// shared structures, the least size of an image and xorriso's padding.
[[nodiscard]] SectorCount DiscReserve();

// What entries may take on a disc of `medium`: its sectors less DiscReserve(). Entries whose
// EntryCost adds up to no more than PackingCapacity, or whose account's Bytes() add up to no
// more than PackingCapacityBytes, make an image that fits.
[[nodiscard]] SectorCount PackingCapacity(const Medium& medium);
[[nodiscard]] int64_t PackingCapacityBytes(const Medium& medium);

// The sectors of a disc that holds `entries` at its root, imaged at the level they need: no less
// than `xorriso -as mkisofs -print-size` prints for it, and no more than DiscReserve() plus the
// EntryCost of each entry. Counts the shared structures over the whole disc, so it is tighter
// than that sum.
[[nodiscard]] SectorCount DiscImageSectors(std::span<const ImageNode> entries);

// Whether the image of a disc holding `entries` fits `medium`'s sectors.
[[nodiscard]] bool DiscFits(std::span<const ImageNode> entries, const Medium& medium);

}  // namespace discsplit
