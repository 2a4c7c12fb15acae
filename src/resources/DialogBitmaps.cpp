#include "resources/DialogBitmaps.h"

#include <QColor>

#include <cmath>

namespace orvena::resources {
namespace {

// Column x of `width`: the red channel rises over the left half, then the
// green one falls over the right half.
QImage UndercutScale()
{
    constexpr int width = 244;
    constexpr int height = 21;
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        const double t = static_cast<double>(x) / (width - 1);
        const int red = t < 0.5 ? static_cast<int>(std::lround(510.0 * t)) : 255;
        const int green = t < 0.5 ? 255 : static_cast<int>(std::lround(510.0 * (1.0 - t)));
        const QRgb colour = qRgb(red, green, 0);
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, colour);
    }
    return image;
}

}   // namespace

QImage DialogBitmap(int resourceId)
{
    if (resourceId == 227)
        return UndercutScale();
    return {};
}

}   // namespace orvena::resources
