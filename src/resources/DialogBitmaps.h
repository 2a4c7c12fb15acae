#pragma once
// The pictures the dialogs show, drawn rather than loaded: the undercut
// colour bar (bitmap 227, 244 x 21, green (0, 255, 0) on the left through
// yellow in the middle to red (255, 0, 0) on the right). Opaque RGB32.

#include <QImage>

namespace orvena::resources {

// The bitmap of a resource id, or a null image for an id without picture.
QImage DialogBitmap(int resourceId);

}   // namespace orvena::resources
