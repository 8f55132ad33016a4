#include <QApplication>
#include <cstdio>
#include <cstring>

#include "discsplit/version.h"
#include "discsplit/window/form1.h"
#include "discsplit/window/toolkit.h"

int main(int argc, char* argv[]) {
  // Answered before the application object exists: asking for the version needs no display.
  const char* const asked = argc == 2 ? argv[1] : "";
  if (std::strcmp(asked, "--version") == 0) {
    std::fputs(discsplit::VersionText("discsplit").c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (std::strcmp(asked, "--help") == 0 || std::strcmp(asked, "-h") == 0) {
    std::printf("usage: discsplit [--version | --help]\n"
                "Plans how to split one folder over several discs, in a window; "
                "discsplit-cli does the same on the command line.\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("discsplit"));
  QApplication::setApplicationVersion(QString::fromLatin1(discsplit::Version));
  discsplit::InstallTranslation();
  discsplit::TForm1 form1;
  form1.show();
  return QApplication::exec();
}
