/*
 * Paints the pictures with QPainter at run time, so no image files are needed. An icon request
 * passes the check for a known id, then gets a transparent pixmap scaled so that one set of
 * 32-unit coordinates serves any size, and the drawing is chosen by command id. The painter is the
 * shared state: the helpers leave their pen, brush or font set, so whatever is drawn next must set
 * its own. The splash and About pictures skip the scaling and use plain pixel coordinates.
 */
#include "resources/Icons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

#include "resources/CommandIds.h"

namespace orvena::resources {
namespace {

using namespace orvena::cmd;

const QColor kInk(40, 60, 90);
const QColor kBlue(60, 120, 200);
const QColor kRed(200, 50, 40);
const QColor kGreen(40, 150, 70);
const QColor kPaper(250, 250, 245);

// All drawings use a 32 x 32 canvas; smaller icons are scaled.
void DrawCube(QPainter& p, int highlight)
{
    // An isometric cube; `highlight` picks the face drawn in colour:
    // 0 top, 1 left, 2 right, -1 none.
    const QPointF c(16, 17);
    const double s = 10.0;
    // The half width is s times the cosine of 30 degrees, about 8.66, so each edge has length s:
    // from left to top it is the root of 8.66² + 5², which is 10.
    const double h = s * std::sqrt(3.0) / 2.0;
    const QPointF top(c.x(), c.y() - s), left(c.x() - h, c.y() - s / 2), right(c.x() + h, c.y() - s / 2);
    const QPointF bottom(c.x(), c.y() + s), bleft(c.x() - h, c.y() + s / 2), bright(c.x() + h, c.y() + s / 2);
    const QPolygonF faceTop({top, right, c, left});
    const QPolygonF faceLeft({left, c, bottom, bleft});
    const QPolygonF faceRight({c, right, bright, bottom});
    // The order fixes the meaning of highlight: index 0 is top, 1 left, 2 right. A highlight of -1
    // matches no index, so all three faces stay grey.
    const QPolygonF faces[] = {faceTop, faceLeft, faceRight};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(i == highlight ? kBlue : QColor(225, 228, 235));
        p.setPen(QPen(kInk, 1.2));
        p.drawPolygon(faces[i]);
    }
}

// Centres bold text in r. The pixel size is in the painter's units, so it shrinks and grows with
// the icon. The font and pen stay changed afterwards; the brush is untouched.
void DrawLetter(QPainter& p, const QString& text, const QRectF& r, const QColor& colour, int pixelSize)
{
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(pixelSize);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

void DrawCubeWithLetter(QPainter& p, int face, const QString& letter)
{
    DrawCube(p, face);
    // The letter comes second, so that it lies over the cube's lower right corner.
    DrawLetter(p, letter, QRectF(18, 18, 14, 14), kRed, 11);
}

void DrawPage(QPainter& p)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(kPaper);
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.drawPath(page);
    // The outline cuts the corner from (20, 3) to (26, 9); these two lines complete the triangle
    // of the folded corner.
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

void DrawFolder(QPainter& p)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(240, 200, 90));
    QPainterPath back;
    back.moveTo(3, 8);
    back.lineTo(12, 8);
    back.lineTo(15, 11);
    back.lineTo(28, 11);
    back.lineTo(28, 27);
    back.lineTo(3, 27);
    back.closeSubpath();
    p.drawPath(back);
    // The front flap is painted over the back in a lighter yellow and shares its bottom corners,
    // (3, 27) and (28, 27).
    p.setBrush(QColor(250, 220, 120));
    p.drawPolygon(QPolygonF({QPointF(3, 27), QPointF(7, 15), QPointF(31, 15), QPointF(28, 27)}));
}

// Draws one icon in the 32-unit space; the caller must have scaled the painter. An unknown id
// draws nothing. A new case here also needs its id in HasCommandIcon, or CommandIcon never gets to
// it.
void Draw(QPainter& p, int id)
{
    p.setRenderHint(QPainter::Antialiasing);
    switch (id) {
    case ID_ORDER_NEW:
        DrawPage(p);
        // Set after DrawPage, which leaves its own thin dark pen behind.
        p.setPen(QPen(kGreen, 3));
        p.drawLine(QPointF(16, 13), QPointF(16, 23));
        p.drawLine(QPointF(11, 18), QPointF(21, 18));
        break;
    case ID_ORDER_OPEN:
        DrawFolder(p);
        break;
    case ID_EDIT_UNDO: {
        p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
        // Without this, a brush would fill the open arc as if its ends were joined.
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(10, 12);
        arc.cubicTo(24, 6, 32, 20, 18, 26);
        p.drawPath(arc);
        p.setBrush(kBlue);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(4, 12), QPointF(13, 5), QPointF(13, 18)}));
        break;
    }
    case ID_CLEAR_ALL_OBJECTS:
        p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 7), QPointF(25, 25));
        p.drawLine(QPointF(25, 7), QPointF(7, 25));
        break;
    case ID_CENTER_VIEW:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setPen(QPen(kRed, 2));
        p.drawEllipse(QPointF(16, 16), 6, 6);
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(6, 16), QPointF(26, 16));
        break;
    case ID_RESET_VIEW:
        DrawCube(p, 0);
        p.setPen(QPen(kRed, 2));
        p.drawLine(QPointF(3, 3), QPointF(9, 3));
        p.drawLine(QPointF(3, 3), QPointF(3, 9));
        p.drawLine(QPointF(29, 29), QPointF(23, 29));
        p.drawLine(QPointF(29, 29), QPointF(29, 23));
        break;
    case ID_RECT_ZOOM:
        p.setPen(QPen(kInk, 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(3, 3, 18, 14));
        p.setPen(QPen(kInk, 2));
        // The filled lens hides the corner of the dashed rectangle at (21, 17), so it has to be
        // drawn after it.
        p.setBrush(QColor(200, 230, 250));
        p.drawEllipse(QPointF(19, 19), 6, 6);
        p.setPen(QPen(kInk, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23.5, 23.5), QPointF(29, 29));
        break;
    // Only the top, left and right faces are visible. Front therefore reuses the left face and
    // Back the right one, and the letter tells them apart; Bottom has no face to colour. Back
    // shows K because B already marks Bottom.
    case ID_VIEW_TOP:
        DrawCubeWithLetter(p, 0, QStringLiteral("T"));
        break;
    case ID_VIEW_BOTTOM:
        DrawCubeWithLetter(p, -1, QStringLiteral("B"));
        break;
    case ID_VIEW_LEFT:
        DrawCubeWithLetter(p, 1, QStringLiteral("L"));
        break;
    case ID_VIEW_RIGHT:
        DrawCubeWithLetter(p, 2, QStringLiteral("R"));
        break;
    case ID_VIEW_FRONT:
        DrawCubeWithLetter(p, 1, QStringLiteral("F"));
        break;
    case ID_VIEW_BACK:
        DrawCubeWithLetter(p, 2, QStringLiteral("K"));
        break;
    case ID_VIEW_ISOMETRIC:
        DrawCube(p, -1);
        break;
    case ID_TOGGLE_BASIS:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(180, 200, 225));
        p.drawRoundedRect(QRectF(3, 18, 26, 9), 2, 2);
        DrawLetter(p, QStringLiteral("T"), QRectF(0, 0, 32, 18), kInk, 15);
        break;
    case ID_TOGGLE_MODEL: {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(240, 225, 200));
        QPainterPath arch;
        arch.moveTo(4, 27);
        // The outer curve runs left to right and the inner one back, giving one closed band. It is
        // 6 units wide at the feet (4 to 10) and also at the crown, where the curves reach y =
        // 10.5 and 16.5.
        arch.cubicTo(4, 5, 28, 5, 28, 27);
        arch.lineTo(22, 27);
        arch.cubicTo(22, 13, 10, 13, 10, 27);
        arch.closeSubpath();
        p.drawPath(arch);
        DrawLetter(p, QStringLiteral("M"), QRectF(8, 16, 16, 14), kInk, 9);
        break;
    }
    case ID_FILE_PRINT_SETUP:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(210, 210, 215));
        p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
        // The sheets follow the body because the lower one, from y = 20 to 29, overlaps the body,
        // which ends at 24.
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 4, 14, 8));
        p.drawRect(QRectF(9, 20, 14, 9));
        break;
    case ID_APP_ABOUT:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        DrawLetter(p, QStringLiteral("i"), QRectF(0, 0, 32, 32), Qt::white, 20);
        break;
    case ID_OPTIONS: {
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(200, 205, 215));
        QPainterPath gear;
        // Sixteen points at steps of 22.5 degrees, with radius 13 for even and 10 for odd ones,
        // make eight teeth: point 0 is (29, 16), point 1 about (25.2, 19.8).
        for (int i = 0; i < 16; ++i) {
            const double a = i * std::numbers::pi / 8.0;
            const double r = (i % 2 == 0) ? 13.0 : 10.0;
            const QPointF pt(16 + r * std::cos(a), 16 + r * std::sin(a));
            if (i == 0)
                gear.moveTo(pt);
            else
                gear.lineTo(pt);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(16, 16), 4, 4);
        break;
    }
    default:
        break;
    }
}

}   // namespace

// Must list the same ids as the cases of Draw. An id listed only here would give a fully
// transparent icon instead of a null one.
bool HasCommandIcon(int commandId)
{
    switch (commandId) {
    case ID_ORDER_NEW:
    case ID_ORDER_OPEN:
    case ID_EDIT_UNDO:
    case ID_CLEAR_ALL_OBJECTS:
    case ID_CENTER_VIEW:
    case ID_RESET_VIEW:
    case ID_RECT_ZOOM:
    case ID_VIEW_TOP:
    case ID_VIEW_BOTTOM:
    case ID_VIEW_LEFT:
    case ID_VIEW_RIGHT:
    case ID_VIEW_FRONT:
    case ID_VIEW_BACK:
    case ID_VIEW_ISOMETRIC:
    case ID_TOGGLE_BASIS:
    case ID_TOGGLE_MODEL:
    case ID_FILE_PRINT_SETUP:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_APP_ABOUT:
    case ID_OPTIONS:
        return true;
    default:
        return false;
    }
}

// Does not check the id: one without a drawing yields a transparent pixmap of the requested size.
QPixmap CommandPixmap(int commandId, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, and the drawings leave much of the canvas uncovered.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // At size 16 the factor is 0.5, so a pen of width 1.5 becomes 0.75 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    Draw(p, commandId);
    // Finishes painting before the pixmap is handed out.
    p.end();
    return pixmap;
}

QIcon CommandIcon(int commandId)
{
    if (!HasCommandIcon(commandId))
        return {};
    QIcon icon;
    icon.addPixmap(CommandPixmap(commandId, 16));
    icon.addPixmap(CommandPixmap(commandId, 32));
    return icon;
}

QPixmap SplashPicture()
{
    QPixmap pixmap(480, 300);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 300);
    g.setColorAt(0, QColor(245, 246, 248));
    g.setColorAt(1, QColor(200, 210, 225));
    // The opaque gradient covers the whole pixmap, so no separate fill is needed.
    p.fillRect(pixmap.rect(), g);
    p.setPen(QPen(kInk, 2));
    // Inset because the stroke, 2 pixels wide, reaches 1 pixel to either side of the rectangle and
    // would otherwise be cut at the edge.
    p.drawRect(pixmap.rect().adjusted(1, 1, -2, -2));
    DrawLetter(p, QStringLiteral("Lumidra base"), QRectF(0, 90, 480, 60), kInk, 40);
    DrawLetter(p, QStringLiteral("Orvena"), QRectF(0, 150, 480, 30), kBlue, 20);
    return pixmap;
}

QPixmap AboutPicture()
{
    QPixmap pixmap(400, 240);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 400, 240);
    g.setColorAt(0, QColor(250, 250, 252));
    g.setColorAt(1, QColor(205, 215, 230));
    p.fillRect(pixmap.rect(), g);
    DrawLetter(p, QStringLiteral("Lumidra base"), QRectF(0, 60, 400, 50), kInk, 34);
    DrawLetter(p, QStringLiteral("V2.1"), QRectF(0, 110, 400, 30), kBlue, 20);
    // DrawLetter left a bold font of 20 pixels on the painter, so weight and size are both set
    // back for the small line.
    QFont f = p.font();
    f.setBold(false);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(kInk);
    p.drawText(QRectF(0, 180, 400, 30), Qt::AlignCenter, QStringLiteral("Orvena for Linux"));
    return pixmap;
}

// Reuses the arch drawing at twice its design size.
QIcon AppIcon() { return QIcon(CommandPixmap(ID_TOGGLE_MODEL, 64)); }

}   // namespace orvena::resources
