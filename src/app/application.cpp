#include "app/application.h"

#include <QApplication>
#include <QMessageBox>

namespace pelora {

void ShowExceptionBox(const std::exception& error) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                        QString::fromUtf8(error.what()));
}

}  // namespace pelora
