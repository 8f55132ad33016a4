// Writes discsplit-cli.1 and discsplit-cli.bash into a folder, made from the command line's own
// tables, for the package to install.
#include <fstream>
#include <iostream>
#include <string>

#include "discsplit/cli/docs.h"
#include "discsplit/platform/language.h"

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::cerr << "usage: discsplit_cli_docs OUTDIR\n";
    return 2;
  }
  // The manual is in English, whatever the language of the machine that builds it.
  discsplit::UseLanguage(discsplit::Language::English);
  const std::string folder = argv[1];
  for (const auto& [name, text] : {std::pair{"/discsplit-cli.1", discsplit::ManPage()},
                                   std::pair{"/discsplit-cli.bash", discsplit::BashCompletion()}}) {
    std::ofstream file(folder + name, std::ios::binary);
    file << text;
    if (!file.flush()) {
      std::cerr << "discsplit_cli_docs: cannot write " << folder << name << '\n';
      return 1;
    }
  }
  return 0;
}
