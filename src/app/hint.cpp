/*
 * Keeps each object's whole hint in a dynamic property; widgets also get its short part as
 * tooltip, and the getters split at the first bar.
 */
#include "app/hint.h"

#include <QObject>
#include <QVariant>
#include <QWidget>

namespace pelora {

namespace {
constexpr char kHintProperty[] = "peloraHint";
}

void SetHint(QObject* object, const QString& hint, bool popup) {
  object->setProperty(kHintProperty, hint);
  if (auto* widget = qobject_cast<QWidget*>(object)) {
    // Without popup the tooltip is emptied, so an earlier hint's popup does not stay.
    widget->setToolTip(popup ? GetShortHint(hint) : QString());
  }
}

QString HintOf(const QObject* object) {
  return object->property(kHintProperty).toString();
}

QString InheritedHintOf(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QString hint = HintOf(w);
    if (!hint.isEmpty()) return hint;
  }
  return {};
}

QString GetShortHint(const QString& hint) {
  // Only the first bar splits: "a|b|c" gives short "a", long "b|c".
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString& hint) {
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.mid(bar + 1);
}

}  // namespace pelora
