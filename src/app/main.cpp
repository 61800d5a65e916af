#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("KW-Pelora");
  QMainWindow window;
  window.setWindowTitle(" HAROU WORKS - Pelora -");
  window.show();
  return QApplication::exec();
}
