/*
 * Converts dialog units to pixels in two steps, first the font's base units, then a rectangle
 * scaled by them.
 */
#include "platform_qt/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cmath>

namespace orvena::ui {

QSize DialogBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // alphabet / 26 is twice the average width: 338 gives 13, and (13 + 1) / 2 rounds 6.5 up to 7.
    return QSize(std::max(1, (alphabet / 26 + 1) / 2), std::max(1, metrics.height()));
}

QRect DialogUnitRect(QSize baseUnits, int x, int y, int cx, int cy)
{
    const auto pixels = [](int units, int base, int per) {
        return static_cast<int>(std::lround(static_cast<double>(units) * base / per));
    };
    const int left = pixels(x, baseUnits.width(), 4);
    const int top = pixels(y, baseUnits.height(), 8);
    // Differences of rounded edges let adjoining rectangles meet without gaps.
    return QRect(left, top, pixels(x + cx, baseUnits.width(), 4) - left, pixels(y + cy, baseUnits.height(), 8) - top);
}

}   // namespace orvena::ui
