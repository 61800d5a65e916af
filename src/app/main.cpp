#include <QApplication>
#include <QIcon>
#include <QStyleFactory>
#include <exception>

#include "app/application.h"
#include "app/mainwin.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("KW-Pelora");
  QApplication::setWindowIcon(QIcon(":/pelora/pelora.png"));
  // The window was designed with the classic desktop look; its controls are sized for it.
  if (QStyle* classic = QStyleFactory::create("Windows")) QApplication::setStyle(classic);
  try {
    pelora::TMainWin window;
    window.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    pelora::ShowExceptionBox(error);
  }
  return 0;
}
