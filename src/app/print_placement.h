#pragma once

#include <QRect>
#include <QSize>

namespace pelora {

// Where a picture of `picture` pixels is printed on a page of `page` printer pixels: from the
// page's top-left corner, one printer pixel per picture pixel when it fits (a tall picture is
// enlarged to the page's height), otherwise reduced to fit, keeping its proportions.
QRect PrintPlacement(QSize picture, QSize page);

}  // namespace pelora
