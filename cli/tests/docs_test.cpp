#include "discsplit/cli/docs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "discsplit/cli/cli.h"
#include "in_language.h"
#include "temp_tree.h"

namespace discsplit {
namespace {

using testing::InLanguage;
using testing::TempTree;

// `text` as the manual writes it: minus signs and backslashes escaped.
std::string AsRoff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '-') out += "\\-";
    else if (c == '\\') out += "\\e";
    else out += c;
  }
  return out;
}

std::set<std::string> OptionsIn(const std::string& usage) {
  std::set<std::string> options;
  const std::regex option(R"((^|[\s\[,])(--?[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2].str());
  }
  return options;
}

// Every command --help lists and every option each command's --help shows are in the manual,
// with the option's help.
TEST(ManPage, DocumentsEveryCommandAndOptionTheHelpShows) {
  const InLanguage english(Language::English);
  const std::string man = ManPage();
  const std::string usage = CliUsage();
  std::vector<std::string> commands;
  const std::regex synopsis(R"((?:usage:| ) +discsplit-cli ([a-z]+) )");
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), synopsis);
       it != std::sregex_iterator(); ++it) {
    commands.push_back((*it)[1].str());
  }
  ASSERT_EQ(commands.size(), 9U) << usage;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    EXPECT_NE(man.find(".TP\n.B " + command + "\n"), std::string::npos);
    EXPECT_NE(man.find(".B discsplit\\-cli " + command + "\n"), std::string::npos);
    const std::string help = CliUsageOf(command);
    for (const std::string& option : OptionsIn(help)) {
      EXPECT_NE(man.find(AsRoff(option)), std::string::npos) << option;
    }
    // Each option's help, its lines as one.
    const std::regex helpLine(R"(\n  (--[a-z-]+)(?: [A-Z][^ ]*)? +([^\n]+))");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), helpLine);
         it != std::sregex_iterator(); ++it) {
      EXPECT_NE(man.find(AsRoff((*it)[2].str())), std::string::npos) << (*it)[1];
    }
  }
  for (const char* option : {"\\-\\-help", "\\-\\-version", "\\-h"}) {
    EXPECT_NE(man.find(option), std::string::npos) << option;
  }
}

// The page is one groff reads without a warning, as lintian wants it.
TEST(ManPage, GroffReadsItWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "no groff";
  const TempTree tree;
  const InLanguage english(Language::English);
  tree.Write("discsplit-cli.1", ManPage());
  const std::string command = "groff -man -Tutf8 -ww -z '" + tree.Path("discsplit-cli.1") +
                              "' 2>'" + tree.Path("warnings") + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testing::ReadAll(tree.Path("warnings")), "");
}

// What bash offers at the end of `line`, through the completion made from the tables.
std::string Offered(const TempTree& tree, const std::string& line) {
  tree.Write("completion.bash", BashCompletion());
  tree.Write("complete.sh", R"(source /usr/share/bash-completion/bash_completion
source "$1"
read -r -a COMP_WORDS <<<"$2"
[[ $2 == *' ' ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_LINE="$2"; COMP_POINT=${#COMP_LINE}
_discsplit_cli discsplit-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
[[ ${#COMPREPLY[@]} -eq 0 ]] || printf '%s\n' "${COMPREPLY[@]}" | sort
)");
  const std::string command = "cd '" + tree.Root() + "' && bash complete.sh completion.bash '" +
                              line + "' >offered 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << testing::ReadAll(tree.Path("offered"));
  return testing::ReadAll(tree.Path("offered"));
}

TEST(BashCompletion, OffersWhatEachPlaceTakes) {
  if (!std::filesystem::exists("/usr/share/bash-completion/bash_completion")) {
    GTEST_SKIP() << "bash-completion is not installed";
  }
  TempTree tree;
  tree.Folder("a folder");
  tree.Write("a file", "x");
  const struct {
    std::string line;
    std::string offered;
  } cases[] = {
      {"discsplit-cli ", "burn\ncatalog\ndrives\nfind\nimages\nlist\nplan\nstatus\nverify\n"},
      {"discsplit-cli -", "--help\n--version\n"},
      {"discsplit-cli plan --m", "--medium\n"},
      {"discsplit-cli plan --medium dvd", "dvd\ndvd+r\ndvd+r-dl\ndvd-r\ndvd-r-dl\n"},
      {"discsplit-cli catalog x --medium=bd1", "bd100\nbd128\n"},
      {"discsplit-cli images --pack ", "fewest\nin-order\nlargest-first\n"},
      {"discsplit-cli catalog --format h", "html\n"},
      {"discsplit-cli list a", "a folder\n"},                  // a folder for DIR
      {"discsplit-cli plan --script a", "a file\na folder\n"},  // a file for FILE
      {"discsplit-cli images --out a", "a folder\n"},           // a folder for OUTDIR
      {"discsplit-cli find a", "a file\na folder\n"},           // the catalogue, a file
      {"discsplit-cli find x a", ""},                           // a pattern of one's own
      {"discsplit-cli plan --capacity 7", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Offered(tree, c.line), c.offered) << c.line;
}

}  // namespace
}  // namespace discsplit
