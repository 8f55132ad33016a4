#include "discsplit/survey/folder_listing.h"

#include "discsplit/platform/convert.h"
#include "discsplit/platform/files.h"

namespace discsplit {

const std::string& FolderKindText() {
  static const std::string text = SystemText("目录");
  return text;
}

const std::string& FileKindText() {
  static const std::string text = SystemText("文件");
  return text;
}

void ListFolder(const std::string& dir, EntryTable& table, SurveyReport& report) {
  table.Clear();
  FolderSearch search(dir);
  if (!search.IsOpen()) {
    report.Add(dir, search.Error());
    return;
  }
  DirEntry entry;
  while (search.Next(entry)) {
    // A name the system's text cannot hold would make a wrong path in the script: no row, and
    // the user is told, as for anything else left out.
    if (entry.nameError != 0) {
      report.Add(JoinPath(dir, entry.name), entry.nameError);
      continue;
    }
    const int64_t blocks = GetListedEntrySize(search, entry, BlockSize, &report);
    table.Append(entry.isDirectory ? FolderKindText() : FileKindText(), entry.name,
                 IntToStr(2 * blocks), NoDiscYet);
  }
  // A listing cut short is as incomplete as an unreadable entry.
  if (search.Error() != 0) report.Add(dir, search.Error());
}

}  // namespace discsplit
