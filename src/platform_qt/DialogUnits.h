#pragma once
// Dialog units as Windows measures them: the base units of a dialog font
// (pixels per 4 horizontal and per 8 vertical dialog units) and a template
// rectangle in client pixels, rounded to the nearest pixel with halves away
// from zero. Panels that place their controls at template rectangles use it.

#include <QFont>
#include <QRect>
#include <QSize>

namespace orvena::ui {

// Width: the average of the alphabet's 52 letters, rounded; height: the font's height. At least 1 each.
QSize DialogBaseUnits(const QFont& font);
QRect DialogUnitRect(QSize baseUnits, int x, int y, int cx, int cy);

}   // namespace orvena::ui
