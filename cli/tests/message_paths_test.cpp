// A path in a message reads as the user would type it: a Windows path keeps its single
// backslashes, and so does a name with a backslash anywhere else. Runs on every system.

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "discsplit/cli/cli.h"
#include "discsplit/platform/language.h"
#include "in_language.h"
#include "output_lines.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using testing::InLanguage;
using testing::SplitLines;
using testing::TempTree;

TEST(CliMessagePathTest, SavedFilesAndMissingFoldersAreNamedAsTyped) {
  const InLanguage english(Language::English);
  TempTree media;
  media.Write("a.iso", "x");
  TempTree elsewhere;
#ifdef _WIN32
  elsewhere.Folder("plans");
  const std::string script = elsewhere.Path("plans/split.bat");  // "C:\...\plans\split.bat"
  const std::string catalogue = elsewhere.Path("plans/disc list.tsv");
#else
  const std::string script = elsewhere.Path("back\\slash.sh");
  const std::string catalogue = elsewhere.Path("disc\\list.tsv");
#endif
  const std::string missing = media.Path("no such\\folder");
  ASSERT_NE(script.find('\\'), std::string::npos);

  const struct {
    std::vector<std::string> args;
    std::string message;  // the last line of the output, or the failure's message
  } cases[] = {
      {{"plan", media.Root(), "--script", script}, "Script saved to " + script},
      {{"catalog", media.Root(), "--out", catalogue},
       "Catalogue saved to " + catalogue + ": 1 files, 1 disc"},
      {{"list", missing}, "Folder \"" + missing + "\" does not exist"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    std::string shown;
    try {
      EXPECT_EQ(RunCli(c.args, out, err), ExitDone) << err.str();
      shown = SplitLines(out.str()).back();
    } catch (const std::runtime_error& failure) {
      shown = failure.what();
    }
    EXPECT_EQ(shown, c.message);
    EXPECT_EQ(shown.find("\\\\"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace discsplit
