/*
 * Lets chosen menu bar items be measured and painted by a KWDrawMenuItem while every other element
 * goes to the base QProxyStyle. OwnerDrawnItem finds the action an option stands for and asks
 * owner_drawn_ about it. sizeFromContents then takes the item's size from the drawer, and
 * drawControl has the drawer paint it. The drawer is held by reference, so it must outlive the
 * style.
 */
#include "app/menu_bar_style.h"

#include <QCursor>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace pelora {

TMenuBarStyle::TMenuBarStyle(KWDrawMenuItem& drawer,
                             std::function<bool(const QAction*)> owner_drawn)
    : drawer_(drawer), owner_drawn_(std::move(owner_drawn)) {}

const QAction* TMenuBarStyle::OwnerDrawnItem(const QStyleOption* option, const QWidget* widget,
                                             bool by_place) const {
  const auto* bar = qobject_cast<const QMenuBar*>(widget);
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  // Options that come from other widgets, or that are not menu item options, match nothing, so the
  // base style handles them.
  if (bar == nullptr || item == nullptr) return nullptr;
  if (by_place) {
    // While painting, each item already has its rectangle, so the action under that rectangle's
    // centre is the one meant.
    const QAction* action = bar->actionAt(option->rect.center());
    return action != nullptr && owner_drawn_(action) ? action : nullptr;
  }
  // A size is asked for before the items have places: the caption tells them apart.
  for (const QAction* action : bar->actions()) {
    // Two owner-drawn items with the same caption both resolve to the first of them.
    if (owner_drawn_(action) && action->text() == item->text) return action;
  }
  return nullptr;
}

void TMenuBarStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
  if (element != CE_MenuBarItem || OwnerDrawnItem(option, widget, true) == nullptr) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The bar's empty-area background is painted first, so the drawer's item sits on the bar's own
  // background.
  QProxyStyle::drawControl(CE_MenuBarEmptyArea, option, painter, widget);
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  const QRect global(widget->mapToGlobal(option->rect.topLeft()), option->rect.size());
  TMenuItemDrawState state;
  state.enabled = (option->state & State_Enabled) != 0;
  state.open = (option->state & State_Sunken) != 0;
  // The item's rectangle is mapped to screen coordinates because QCursor::pos() reports the
  // pointer in screen coordinates.
  state.under_pointer = global.contains(QCursor::pos());
  drawer_.DrawItem(*painter, option->rect, item->text, state);
}

QSize TMenuBarStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget) const {
  if (type == CT_MenuBarItem) {
    if (const QAction* action = OwnerDrawnItem(option, widget, false)) {
      // Like the desktop's menu bar, give the item room beyond what it measures: the caption
      // box's insets, so the caption is never cut.
      return drawer_.MeasureItem(action->text()) + QSize(drawer_.BarItemRoom(), 0);
    }
  }
  return QProxyStyle::sizeFromContents(type, option, size, widget);
}

}  // namespace pelora
