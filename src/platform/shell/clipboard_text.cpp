/*
 * Sets a UTF-8 text as the clipboard's text through Qt, returning false for empty text or when no
 * QGuiApplication exists.
 */
#include "platform/shell/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace pelora {

bool CopyTextToClipboard(std::string_view text) {
  if (text.empty() || qGuiApp == nullptr) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

}  // namespace pelora
