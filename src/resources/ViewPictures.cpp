/*
 * Paints the pictures of the 3D views and the pick cursor in code. A numeric id is matched against
 * the fixed logo and picture ids first and then against the step icon table, and the matching
 * painter function returns a new image. These functions start from the same transparent canvas, so
 * whatever they leave unpainted lets the view show through. An unknown id ends in a null image.
 */
#include "resources/ViewPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

namespace orvena::resources {
namespace {

const QColor kInk(40, 60, 90);
const QColor kBlue(60, 120, 200);

// Steps 0 to 8: (current-step icon, normal icon).
constexpr int kStepIcons[9][2] = {{705, 704}, {699, 700}, {703, 702}, {707, 706}, {709, 708},
                                  {711, 710}, {713, 712}, {715, 714}, {717, 716}};

QImage Canvas(int width, int height)
{
    // A new QImage holds undefined pixels, so the fill is required and not just a default.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage Logo()
{
    QImage image = Canvas(200, 159);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(4, 30, 192, 100), 16, 16);
    QLinearGradient g(0, 30, 0, 130);
    // Fill, outline and lettering are partly transparent, so the scene stays visible behind the
    // logo.
    g.setColorAt(0, QColor(255, 255, 255, 150));
    g.setColorAt(1, QColor(210, 220, 235, 150));
    p.fillPath(frame, g);
    p.setPen(QPen(QColor(kInk.red(), kInk.green(), kInk.blue(), 180), 2));
    p.drawPath(frame);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(30);
    p.setFont(f);
    p.setPen(QColor(kInk.red(), kInk.green(), kInk.blue(), 220));
    p.drawText(QRectF(4, 38, 192, 50), Qt::AlignCenter, QStringLiteral("Lumidra"));
    f.setPixelSize(18);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(kBlue.red(), kBlue.green(), kBlue.blue(), 220));
    p.drawText(QRectF(4, 84, 192, 36), Qt::AlignCenter, QStringLiteral("base"));
    return image;
}

QImage StepIcon(int step, bool current)
{
    QImage image = Canvas(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(26, 22), 40);
    if (current) {
        g.setColorAt(0, QColor(255, 230, 150));
        g.setColorAt(1, QColor(230, 140, 30));
    } else {
        g.setColorAt(0, QColor(235, 240, 248));
        g.setColorAt(1, QColor(150, 170, 200));
    }
    p.setBrush(g);
    p.setPen(QPen(current ? QColor(150, 80, 10) : kInk, current ? 3 : 2));
    p.drawEllipse(QRectF(5, 5, 54, 54));
    QFont f = p.font();
    f.setBold(true);
    // Set in pixels, not points, so the number fits the circle whatever the screen resolution.
    f.setPixelSize(26);
    p.setFont(f);
    p.setPen(current ? QColor(90, 40, 0) : kInk);
    // Steps count from 0 but are shown from 1: step 0 reads "1" and step 8 reads "9".
    p.drawText(QRectF(5, 5, 54, 54), Qt::AlignCenter, QString::number(step + 1));
    return image;
}

QImage Picture(int resourceId)
{
    QImage image = Canvas(512, 512);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 512, 512);
    // 395 gets the blue gradient; the other id that ViewBitmap lets through, 330, gets the warm
    // one.
    g.setColorAt(0, resourceId == 395 ? QColor(235, 240, 250) : QColor(250, 240, 230));
    g.setColorAt(1, resourceId == 395 ? QColor(120, 150, 200) : QColor(200, 150, 110));
    p.setBrush(g);
    p.setPen(QPen(kInk, 6));
    p.drawRoundedRect(QRectF(16, 16, 480, 480), 48, 48);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(64);
    p.setFont(f);
    p.drawText(QRectF(16, 16, 480, 480), Qt::AlignCenter, QStringLiteral("Lumidra\nbase"));
    return image;
}

}   // namespace

QImage ViewBitmap(int resourceId)
{
    if (resourceId == 491)
        return Logo();
    if (resourceId == 395 || resourceId == 330)
        return Picture(resourceId);
    // The ids follow no formula, so the table is searched: step 0 has 705 as current and 704 as
    // normal icon, while step 1 has 699 and 700.
    for (int step = 0; step < 9; ++step) {
        if (kStepIcons[step][0] == resourceId)
            return StepIcon(step, true);
        if (kStepIcons[step][1] == resourceId)
            return StepIcon(step, false);
    }
    return {};
}

QCursor PickCursor()
{
    // A thin cross with a gap in the middle, so the picked point stays visible.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // White goes first and three pixels wide, then black one pixel wide on top, so the cross has a
    // light border and shows on dark and bright surfaces alike.
    for (const QColor& colour : {QColor(255, 255, 255), QColor(0, 0, 0)}) {
        const int w = colour == QColor(0, 0, 0) ? 1 : 3;
        p.setPen(QPen(colour, w));
        p.drawLine(16, 2, 16, 12);
        p.drawLine(16, 20, 16, 30);
        p.drawLine(2, 16, 12, 16);
        p.drawLine(20, 16, 30, 16);
    }
    // The hot spot is the centre of the gap; the arms end 4 pixels from it.
    return QCursor(pixmap, 16, 16);
}

}   // namespace orvena::resources
