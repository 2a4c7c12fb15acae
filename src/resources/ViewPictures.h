#pragma once
// The pictures the 3D views draw, drawn rather than loaded: the logo (bitmap
// 491, 200 x 159), the step icons of the wizard's step bar (bitmaps 699 to
// 717, 64 x 64; per step a current-step and a normal icon), the two pictures
// of the picture mode (bitmaps 395 and 330, 512 x 512) and the pick cursor
// (cursor 137). All with alpha. Needs a QGuiApplication.

#include <QCursor>
#include <QImage>

namespace orvena::resources {

// The bitmap of a resource id as ARGB32 (premultiplied alpha not used), or a
// null image for an id without picture.
QImage ViewBitmap(int resourceId);
QCursor PickCursor();

}   // namespace orvena::resources
