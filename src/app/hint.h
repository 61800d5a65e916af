#pragma once

// Hints of controls and menu items: "short|long". The short part pops up over a control that
// shows hints; the long part is what the status line shows.

#include <QString>

class QObject;
class QWidget;

namespace pelora {

// Gives a control or menu item its hint. With `popup` the short part pops up over a control.
void SetHint(QObject* object, const QString& hint, bool popup = true);
QString HintOf(const QObject* object);
// The hint of a control, or of its nearest parent that has one.
QString InheritedHintOf(const QWidget* widget);

// The text before "|" (the whole hint when it has none).
QString GetShortHint(const QString& hint);
// The text after "|" (the whole hint when it has none).
QString GetLongHint(const QString& hint);

}  // namespace pelora
