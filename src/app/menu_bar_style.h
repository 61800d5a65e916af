#pragma once

#include <QProxyStyle>
#include <functional>

#include "toolkit/qt/draw_menu_item.h"

class QAction;

namespace pelora {

// The menu bar's style: the items chosen by `owner_drawn` are measured and drawn by the
// drawer, every other item and the bar itself as the application's style draws them.
class TMenuBarStyle : public QProxyStyle {
 public:
  TMenuBarStyle(KWDrawMenuItem& drawer, std::function<bool(const QAction*)> owner_drawn);

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;

 private:
  // The owner-drawn item `option` stands for, or none.
  const QAction* OwnerDrawnItem(const QStyleOption* option, const QWidget* widget,
                                bool by_place) const;

  KWDrawMenuItem& drawer_;
  std::function<bool(const QAction*)> owner_drawn_;
};

}  // namespace pelora
