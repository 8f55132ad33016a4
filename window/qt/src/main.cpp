#include <QApplication>

#include "discsplit/window/form1.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("discsplit"));
  discsplit::TForm1 form1;
  form1.show();
  return QApplication::exec();
}
