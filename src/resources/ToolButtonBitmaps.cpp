/*
 * Paints the pictures of bitmap buttons in code. A resource name is split into a caption, which
 * selects a drawing function from a lookup table, and a final letter, which selects the button
 * state. The drawing functions work in a fixed 32 by 32 square on the painter handed to them and
 * share helpers for arches, plus signs, crosses and arrow heads. Face, edge, shift, greying and
 * focus frame are added around the drawing in one place, so a pictogram knows nothing of its
 * state. Nothing is cached: a successful request paints a new pixmap.
 */
#include "resources/ToolButtonBitmaps.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include <cmath>
#include <functional>
#include <map>

namespace orvena::resources {
namespace {

// The pictograms use fixed coordinates for a side of 32, so another size would change the face and
// frame but not scale the drawings.
constexpr int kSize = ToolButtonBitmapSize;

const QColor kScan(235, 232, 220);   // a scan's surface
const QColor kScanEdge(120, 110, 90);
const QColor kSecondScan(170, 190, 235);   // the scan being placed
const QColor kSecondScanEdge(60, 80, 150);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 40, 40);
const QColor kBlue(40, 70, 200);

// An arch of a jaw seen from above: a thick horseshoe opening downward,
// centred at (cx, cy) with the given outer radius.
void DrawArch(QPainter& p, double cx, double cy, double radius, double width, const QColor& fill, const QColor& edge)
{
    QPainterPath path;
    const QRectF outer(cx - radius, cy - radius, 2 * radius, 2 * radius);
    const double inner = radius - width;
    const QRectF innerRect(cx - inner, cy - inner, 2 * inner, 2 * inner);
    // Qt counts angles counter-clockwise from three o'clock. The outer arc runs from -20 over the
    // top to 200 degrees and the inner one back again, which leaves 140 degrees open at the
    // bottom. The width must stay below the radius, or there is no inner edge.
    path.arcMoveTo(outer, -20);
    path.arcTo(outer, -20, 220);
    path.arcTo(innerRect, 200, -220);
    path.closeSubpath();
    p.setPen(QPen(edge, 1.2));
    p.setBrush(fill);
    p.drawPath(path);
}

void DrawPlus(QPainter& p, double cx, double cy, double half, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Half the thickness of a bar: with half = 6 the bars are 12 long and about 4.6 thick.
    const double w = half / 2.6;
    p.drawRect(QRectF(cx - half, cy - w, 2 * half, 2 * w));
    p.drawRect(QRectF(cx - w, cy - half, 2 * w, 2 * half));
}

void DrawCross(QPainter& p, double cx, double cy, double half, const QColor& colour)
{
    // The round caps reach past half by half the pen width: with half = 5 the pen is 3.125 wide
    // and the strokes end about 1.6 further out.
    p.setPen(QPen(colour, half / 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx - half, cy - half), QPointF(cx + half, cy + half));
    p.drawLine(QPointF(cx - half, cy + half), QPointF(cx + half, cy - half));
}

void DrawArrowHead(QPainter& p, QPointF tip, QPointF from, const QColor& colour, double size)
{
    const QPointF d = tip - from;
    const double length = std::hypot(d.x(), d.y());
    // Equal points give no direction and would divide by zero; pen and brush then stay as they
    // were.
    if (length <= 0.0)
        return;
    const QPointF u = d / length, n(-u.y(), u.x());
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({tip, tip - u * size + n * size * 0.6, tip - u * size - n * size * 0.6}));
}

// "Add Scan": a jaw arch with a green plus.
void AddScan(QPainter& p)
{
    DrawArch(p, 14, 16, 11, 5, kScan, kScanEdge);
    DrawPlus(p, 24, 24, 6, kGreen);
}

// "Delete Last Scan": the scan being placed with a red cross over it.
void DeleteScan(QPainter& p)
{
    DrawArch(p, 14, 16, 11, 5, kSecondScan, kSecondScanEdge);
    DrawCross(p, 23, 23, 5, kRed);
}

// "Interactive Alignment": the scan with a turning arrow and a shift cross.
void Trafo(QPainter& p)
{
    DrawArch(p, 16, 18, 9, 4.5, kSecondScan, kSecondScanEdge);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(3, 3, 26, 26);
    // drawArc takes sixteenths of a degree: the arc starts at 30 degrees and sweeps 120
    // counter-clockwise over the top.
    p.drawArc(ring, 30 * 16, 120 * 16);
    // The arc ends at 150 degrees: the head points along the turn.
    DrawArrowHead(p, QPointF(4.8, 10.5), QPointF(8.5, 5.5), kGreen, 5.5);
    // The green head has removed the pen. Both blue shafts are drawn before their heads for the
    // same reason.
    p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 13), QPointF(16, 27));
    p.drawLine(QPointF(9, 20), QPointF(23, 20));
    DrawArrowHead(p, QPointF(16, 11), QPointF(16, 16), kBlue, 4);
    DrawArrowHead(p, QPointF(25, 20), QPointF(20, 20), kBlue, 4);
}

// "Pick Point Alignment": a red point on one scan joined to a blue point on
// the other.
void PointsRegistration(QPainter& p)
{
    DrawArch(p, 11, 13, 9, 4, kScan, kScanEdge);
    DrawArch(p, 21, 21, 9, 4, kSecondScan, kSecondScanEdge);
    // Each point lies at (-6.5, -3) from the centre of its arch, about 7.2 away and so within the
    // band from 5 to 9. The dashed line comes first so that the discs cover its ends.
    p.setPen(QPen(QColor(60, 60, 60), 1.4, Qt::DashLine));
    p.drawLine(QPointF(4.5, 10), QPointF(14.5, 18));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kRed);
    p.drawEllipse(QPointF(4.5, 10), 3, 3);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(14.5, 18), 3, 3);
}

// "Best Fit Registration": two surface curves laid onto each other.
void BestFit(QPainter& p)
{
    QPainterPath first;
    first.moveTo(3, 20);
    first.cubicTo(9, 8, 14, 26, 20, 14);
    first.cubicTo(23, 9, 26, 12, 29, 10);
    QPainterPath second = first.translated(0, 5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kScanEdge, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(first);
    p.setPen(QPen(kSecondScanEdge, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(second);
    p.setPen(QPen(kGreen, 1.8));
    for (double x : {8.0, 16.0, 24.0}) {
        const double y = first.pointAtPercent(x / 32.0).y();
        p.drawLine(QPointF(x, y + 7.5), QPointF(x, y + 3.5));
        DrawArrowHead(p, QPointF(x, y + 2), QPointF(x, y + 6), kGreen, 3.5);
    }
}

// "Merge And Exit": two arches joined into one with an arrow.
void Merge(QPainter& p)
{
    DrawArch(p, 8, 10, 6, 3, kScan, kScanEdge);
    DrawArch(p, 8, 24, 6, 3, kSecondScan, kSecondScanEdge);
    p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 9), QPointF(18, 16));
    p.drawLine(QPointF(14, 23), QPointF(18, 16));
    DrawArrowHead(p, QPointF(22, 16), QPointF(18, 16), kGreen, 4);
    // Painted last, so it covers the arrow's tip: (22, 16) is about 4.5 from this centre, inside
    // the band from 3 to 6.
    DrawArch(p, 26, 18, 6, 3, kScan.darker(110), kScanEdge);
}

// "Abort": a red circle crossed out.
void Exit(QPainter& p)
{
    p.setBrush(QColor(250, 230, 230));
    p.setPen(QPen(kRed, 2.5));
    p.drawEllipse(QPointF(16, 16), 12, 12);
    DrawCross(p, 16, 16, 6, kRed);
}

using Pictogram = std::function<void(QPainter&)>;

const std::map<std::string, Pictogram>& Pictograms()
{
    // Built on the first call and kept; the keys are captions without the state letter.
    static const std::map<std::string, Pictogram> table = {
        {"ADDIOSCAN", AddScan}, {"DELETE", DeleteScan}, {"TRAFO", Trafo}, {"PTSREG", PointsRegistration},
        {"BFREG", BestFit},     {"MERGE", Merge},       {"EXIT", Exit},
    };
    return table;
}

enum class State { Up, Down, Focused, Disabled };

// The button face with its raised or sunken edge, the pictogram on it
// (pushed one pixel for Down, greyed for Disabled) and a dotted frame for
// Focused.
QPixmap Picture(const Pictogram& draw, State state)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(212, 208, 200));
    {
        // This painter's scope must end before the pixels are rewritten and the second painter
        // starts, as an image takes one painter at a time.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const bool down = state == State::Down;
        if (down)
            p.translate(1, 1);
        p.save();
        // Shrinks about the centre: coordinate 0 lands at 2.56 and 32 at 29.44, which keeps the
        // drawing off the two-pixel edge. The Down shift lies outside the scaling and so stays a
        // whole pixel.
        p.translate(kSize / 2.0, kSize / 2.0);
        p.scale(0.84, 0.84);
        p.translate(-kSize / 2.0, -kSize / 2.0);
        draw(p);
        p.restore();
        if (down)
            p.translate(-1, -1);
    }
    if (state == State::Disabled) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const QColor c = image.pixelColor(x, y);
                const int grey = qGray(c.rgb());
                // Squeezes the brightness into 140 to 210, so black becomes 140 and the face, grey
                // 208, becomes 197. The edge is drawn later and keeps its contrast.
                const int light = 140 + grey * 70 / 255;
                image.setPixelColor(x, y, QColor(light, light, light));
            }
    }
    // No antialiasing here, so the one-pixel edge lines stay sharp.
    QPainter p(&image);
    const QColor light(255, 255, 255), shadow(128, 128, 128), dark(64, 64, 64);
    const QColor& topLeft = state == State::Down ? dark : light;
    const QColor& bottomRight = state == State::Down ? light : dark;
    p.setPen(topLeft);
    p.drawLine(0, 0, kSize - 1, 0);
    p.drawLine(0, 0, 0, kSize - 1);
    p.setPen(bottomRight);
    p.drawLine(0, kSize - 1, kSize - 1, kSize - 1);
    p.drawLine(kSize - 1, 0, kSize - 1, kSize - 1);
    if (state != State::Down) {
        p.setPen(shadow);
        p.drawLine(1, kSize - 2, kSize - 2, kSize - 2);
        p.drawLine(kSize - 2, 1, kSize - 2, kSize - 2);
    }
    if (state == State::Focused) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen covers one pixel more than its width: 3 to 28 here, which
        // leaves three pixels free on each side.
        p.drawRect(3, 3, kSize - 7, kSize - 7);
    }
    p.end();
    return QPixmap::fromImage(image);
}

}   // namespace

QPixmap ToolButtonBitmap(const std::string& name)
{
    // A name needs at least one caption character and the state letter: "TRAFOD" gives "TRAFO" and
    // 'D'. The comparison is case-sensitive.
    if (name.size() < 2)
        return {};
    const auto found = Pictograms().find(name.substr(0, name.size() - 1));
    if (found == Pictograms().end())
        return {};
    switch (name.back()) {
    case 'U':
        return Picture(found->second, State::Up);
    case 'D':
        return Picture(found->second, State::Down);
    case 'F':
        return Picture(found->second, State::Focused);
    case 'X':
        return Picture(found->second, State::Disabled);
    default:
        return {};
    }
}

}   // namespace orvena::resources
