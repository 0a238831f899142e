#pragma once

#include "annotate/drawitem.h"

#include <QPixmap>

// One history entry. The items are clones that belong to the entry alone;
// the pixmap is an implicitly shared copy, so an unchanged background costs no pixels.
struct CanvasState {
    QPixmap background;
    ItemList items;
};
