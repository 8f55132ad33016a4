#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "discsplit/cli/cli.h"
#include "discsplit/platform/files.h"
#include "discsplit/platform/language.h"

int main(int argc, char* argv[]) {
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return discsplit::RunCli(args, std::cout, std::cerr);
  } catch (const std::exception& failure) {
    std::cout.flush();
    std::cerr << "discsplit-cli: " << failure.what() << '\n';
  } catch (...) {
    std::cerr << "discsplit-cli: " << discsplit::SystemText(discsplit::Tr("discsplit-cli", "未知错误"))
              << '\n';
  }
  return discsplit::ExitFailed;
}
