// Surveys one folder with a chosen number of threads and prints the total, so that thread
// counts can be timed against each other and against du with hyperfine.
//
//   bench_survey_folder DIR [--threads N] [--keep-tree]
//
// N = 0: the default for this machine. --keep-tree keeps the folder's tree as the plans that
// need more than the entries' sizes do (images, catalogues, an archive's later rounds).

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "discsplit/platform/convert.h"
#include "discsplit/survey/folder_survey.h"

int main(int argc, char** argv) {
  std::string dir;
  int threads = 0;
  bool keepTree = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), threads);
      if (error != std::errc() || end != value.data() + value.size() || threads < 0) dir.clear();
    } else if (arg == "--keep-tree") {
      keepTree = true;
    } else if (dir.empty()) {
      dir = arg;
    } else {
      dir.clear();
      break;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "usage: bench_survey_folder DIR [--threads N] [--keep-tree]\n");
    return 2;
  }
  discsplit::SurveyOptions options;
  options.threads = threads;
  options.keepTree = keepTree;
  const std::optional<discsplit::SurveyResult> result = discsplit::SurveyFolder(dir, options);
  int64_t kb = 0;
  for (const discsplit::Entry& entry : result->entries) kb += entry.sizeKB;
  std::printf("%lld KB in %zu entries, %lld unreadable\n", static_cast<long long>(kb),
              result->entries.size(), static_cast<long long>(result->report.unreadable));
  return 0;
}
