/*
 * Runs the main window with the start-up files (the arguments after the program name); a standard
 * exception escaping it is shown in a box.
 */
#include <QApplication>
#include <exception>

#include "app/application.h"
#include "app/mainwin.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pelora::PrepareApplication();
  try {
    pelora::TMainWin window;
    window.show();
    window.OpenAtStart(QApplication::arguments().mid(1));
    QApplication::exec();
  } catch (const std::exception& error) {
    pelora::ShowExceptionBox(error);
  }
  return 0;
}
