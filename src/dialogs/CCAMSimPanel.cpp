// The milling player's row of eleven picture buttons (template 389): each
// picture is drawn here, each tooltip is the string-table text under the
// button's control id, "Stop" is the button the fast moves watch.
#include "dialogs/CCAMSimPanel.h"

#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPushButton>

#include "cam/CCAMSimulationDlg.h"
#include "dialogs/CToolPanel.h"
#include "platform_qt/EscapePump.h"
#include "resources/Strings.h"

namespace orvena::dialogs {

namespace {

constexpr int kIconSize = 24;

// Triangle pointing right (+1) or left (-1) with its tip at x.
void Triangle(QPainter& p, double tip, double direction)
{
    // The signed width puts the base 8 units behind the tip: tip 17 with direction 1 has its base
    // at 9, tip 7 with direction -1 gives w = -8 and a base at 15.
    const double w = 8.0 * direction;
    p.drawPolygon(QPolygonF({QPointF(tip, 12.0), QPointF(tip - w, 5.0), QPointF(tip - w, 19.0)}));
}

QIcon Picture(int id)
{
    using P = CCAMSimulationDlg;
    QPixmap pixmap(kIconSize, kIconSize);
    // A new QPixmap has undefined content, so it must be cleared before painting or stray pixels
    // could show around the picture.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are filled without an outline, so their extents are exactly the numbers given; a case
    // that wants another look sets its own brush or pen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 110, 60));
    switch (id) {
    case P::IDC_INITIALIZE:   // bar and double rewind
        p.drawRect(QRectF(4, 5, 2.5, 14));
        // The two triangles span 7 to 15 and 14 to 22, overlapping by one unit so that they read
        // as one symbol.
        Triangle(p, 7, -1);
        Triangle(p, 14, -1);
        break;
    case P::IDC_STOP:
        p.setBrush(QColor(170, 40, 40));
        p.drawRect(QRectF(6, 6, 12, 12));
        break;
    case P::IDC_PLAY_BACKWARD:
        Triangle(p, 7, -1);
        break;
    case P::IDC_PLAY:
        Triangle(p, 17, 1);
        break;
    case P::IDC_STEP_BACKWARD:
        p.drawRect(QRectF(4, 5, 2.5, 14));
        Triangle(p, 9, -1);
        break;
    case P::IDC_SINGLE_STEP:
        Triangle(p, 15, 1);
        p.drawRect(QRectF(17.5, 5, 2.5, 14));
        break;
    case P::IDC_FAST_BACKWARD:
        Triangle(p, 4, -1);
        Triangle(p, 11, -1);
        break;
    case P::IDC_FAST_FORWARD:
        Triangle(p, 13, 1);
        Triangle(p, 20, 1);
        break;
    case P::IDC_GOTO:   // arrow onto a mark
        p.drawRect(QRectF(3, 11, 10, 2.5));
        Triangle(p, 18, 1);
        p.drawRect(QRectF(19, 4, 2.5, 16));
        break;
    case P::IDC_OPTIONS: {   // three sliders
        p.setBrush(QColor(60, 60, 60));
        for (int k = 0; k < 3; ++k)
            p.drawRect(QRectF(4, 6 + 5 * k, 16, 1.5));
        p.setBrush(QColor(40, 110, 60));
        const double knobs[3] = {8, 15, 11};
        // Each knob is centred on its track: for k = 0 the track covers 6 to 7.5 and the knob 4.5
        // to 9, both with their middle at 6.75.
        for (int k = 0; k < 3; ++k)
            p.drawRect(QRectF(knobs[k], 4.5 + 5 * k, 3, 4.5));
        break;
    }
    case P::IDC_EXIT: {   // the milled stock: a block with a groove
        p.setBrush(QColor(192, 192, 192));
        p.setPen(QPen(QColor(80, 80, 80), 1.0));
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(9, 8), QPointF(10, 13), QPointF(14, 13), QPointF(15, 8),
                                 QPointF(21, 8), QPointF(21, 19), QPointF(3, 19)}));
        break;
    }
    // An id without a case yields a fully transparent icon; its button still appears in the row
    // with its tooltip.
    default:
        break;
    }
    return QIcon(pixmap);
}

}   // namespace

CToolPanel* BuildCAMSimPanel()
{
    using P = CCAMSimulationDlg;
    auto* panel = CToolPanel::Create(P::IDD, QString());
    QGridLayout* grid = panel->Grid();
    grid->setHorizontalSpacing(2);
    int column = 0;
    for (const P::Button& b : P::Buttons()) {
        auto* button = new QPushButton(panel);
        // Inside a QDialog a push button is auto-default and could be pressed by Enter; this
        // prevents it.
        button->setAutoDefault(false);
        button->setIcon(Picture(b.id));
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setFixedSize(kIconSize + 12, kIconSize + 10);
        const QString tip = orvena::resources::LoadString(b.id);
        button->setToolTip(tip.isEmpty() ? QString::fromUtf8(b.toolTip) : tip);
        // Named from the built-in text and not from the tooltip shown, so the name stays the same
        // whatever the string table holds.
        button->setObjectName(QString::fromUtf8(b.toolTip));
        grid->addWidget(button, 0, column++);
        panel->AddToolControl(b.id, button);
        if (b.id == P::IDC_STOP)
            orvena::platform::WatchClicksDuringPumps(button, P::IDC_STOP);
    }
    return panel;
}

void RegisterCAMSimPanel()
{
    // Takes the builder function itself, not a finished panel.
    RegisterToolPanel(CCAMSimulationDlg::IDD, BuildCAMSimPanel);
    CCAMSimulationDlg::InstallPlayerStarter();
}

}   // namespace orvena::dialogs
