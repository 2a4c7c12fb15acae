/*
 * Holds the parameter forms of the mesh and polyline tools and ties each to the dialog model of
 * its template. A form's constructor lays out its controls and binds most of them to public
 * members; choices and states that a plain binding does not cover are set in OnInitDialog and read
 * in OnOK. RegisterMeshParamForms installs one handler per template, which fills the members from
 * the model, runs the form and writes the members back after OK. The helpers at the top dock two
 * of the reduction forms at the main window's right edge and give one of them an instant tip.
 */
#include "dialogs/CMeshParamForms.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QToolTip>

#include "core/NumericLocale.h"
#include "mesh/dialogs/CCollapseEdgesDlg.h"
#include "mesh/dialogs/CEditReduceNoiseDlg.h"
#include "mesh/dialogs/CFilterMeshDlg.h"
#include "mesh/dialogs/CMeshSubtractionDlg.h"
#include "mesh/dialogs/CReduceMeshDlg.h"
#include "mesh/dialogs/CReduceSTLDlg.h"
#include "mesh/dialogs/CSharpenMeshDlg.h"
#include "mesh/dialogs/CSmoothMetaDlg.h"
#include "mesh/dialogs/CUnifyZLevelDlg.h"
#include "platform/DialogModel.h"
#include "platform_qt/DialogRegistry.h"

namespace orvena::dialogs {

using orvena::ui::Ctl;
using STL = CReduceSTLDlg;
using QEM = CReduceMeshDlg;
using Collapse = CCollapseEdgesDlg;
using Noise = CEditReduceNoiseDlg;
using Filter = CFilterMeshDlg;
using Sharpen = CSharpenMeshDlg;
using Meta = CSmoothMetaDlg;
using Poly = CSmoothPolylineDlg;
using Sub = CMeshSubtractionDlg;
using Unify = CUnifyZLevelDlg;

namespace {

// Pixels between the quadric reduction's right edge and the main window's.
constexpr int kReduceMeshRightInset = 3;

// Puts the dialog's right edge `inset` pixels inside the main window's and
// its top `above` pixels above the view's top, keeping its size.
void DockRight(orvena::ui::DialogBase& dialog, QWidget* view, int inset, int above)
{
    // Without a main window or a view there is nothing to align to, and the dialog stays where it
    // is.
    QWidget* main = orvena::ui::DialogBase::MainWindow();
    if (!main || !view)
        return;
    // The width must be settled before the position is worked out, because the left edge is
    // derived from it. With the main window at x = 100 and 1200 wide, a dialog frame 300 wide and
    // an inset of 3, x becomes 100 + 1200 - 300 - 3 = 997.
    dialog.adjustSize();
    const QRect mainFrame = main->frameGeometry();
    // The view's own origin is converted to screen coordinates, the system in which the frame
    // geometry of a top-level window is given. With the view's top at 80 and `above` at 1, the
    // dialog goes to y = 79.
    const QPoint viewTop = view->mapToGlobal(QPoint(0, 0));
    dialog.move(mainFrame.x() + mainFrame.width() - dialog.frameGeometry().width() - inset, viewTop.y() - above);
}

// The tolerance bitmap: a distance between two lines.
QPixmap ToleranceBitmap()
{
    QPixmap pixmap(20, 20);
    // A new pixmap has undefined content, so it is cleared before the lines are drawn; the
    // transparent ground lets the dialog's colour show through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(2, 3, 17, 3);
    p.drawLine(2, 16, 17, 16);
    p.setPen(QPen(Qt::darkBlue, 1));
    // The shaft runs from y = 5 to y = 14, which leaves one free pixel row to each of the lines at
    // 3 and 16. The four short strokes after it form the arrow heads at its two ends.
    p.drawLine(10, 5, 10, 14);
    p.drawLine(8, 7, 10, 5);
    p.drawLine(12, 7, 10, 5);
    p.drawLine(8, 12, 10, 14);
    p.drawLine(12, 12, 10, 14);
    return pixmap;
}

// Shows a control's tip at once when the pointer moves over it, is pressed
// or released on it, and keeps it up for the given time.
class InstantTip : public QObject {
public:
    // The target becomes the parent of this object, so the filter is destroyed together with the
    // control it watches and needs no other owner.
    InstantTip(QWidget* target, const QString& text, int autoPopMs, int margin)
        : QObject(target), m_target(target), m_text(text), m_autoPopMs(autoPopMs)
    {
        target->setToolTip(text);
        // Without mouse tracking a widget receives move events only while a button is held down,
        // and the tip would not follow a plain hover.
        target->setMouseTracking(true);
        // The margin is passed as padding in the target's style sheet; it applies to the tip
        // because Show names the target as the tip's widget.
        target->setStyleSheet(QStringLiteral("QToolTip { padding: %1px; }").arg(margin));
        target->installEventFilter(this);
    }

    // Pointer events are passed on with false, so the control still handles them after the tip is
    // shown. The toolkit's own tip request is the exception: it is consumed with true, otherwise
    // the default handling would put up the tip a second time with its own display time.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_target)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            Show(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
            return false;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            Show(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return false;
        case QEvent::ToolTip:
            // The toolkit's delayed tip: already shown.
            Show(QCursor::pos());
            return true;
        default:
            return false;
        }
    }

private:
    // The empty rectangle means that the tip is not bound to a part of the control; the last
    // argument sets how long it stays up, in milliseconds.
    void Show(const QPoint& global) { QToolTip::showText(global, m_text, m_target, QRect(), m_autoPopMs); }

    // A plain pointer is enough, since the target is also the parent and this object goes away
    // with it.
    QWidget* m_target;
    QString m_text;
    int m_autoPopMs;
};

}   // namespace

// The active view is taken while the form is constructed and kept, so that OnInitDialog can dock
// against it later. The view may be null, in which case DockRight does nothing.
CReduceSTLForm::CReduceSTLForm(QWidget* parent) : DialogBase(STL::IDD, parent), m_pView(ActiveView())
{
    setWindowTitle(QString::fromUtf8(STL::Title));
    AddControls({
        {0, Ctl::Static, "Tolerance:", 0, 0},
        {STL::IDC_TOLERANCE, Ctl::Edit, "", 0, 1},
        {STL::IDC_TOLERANCE_BITMAP, Ctl::Static, "", 0, 2},
        {0, Ctl::Static, "Triangle Quality:", 1, 0},
        {STL::IDC_QUALITY, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "Fixed Boundary:", 2, 0},
        {STL::IDC_FIXED_BOUNDARY, Ctl::Check, "", 2, 1},
        {0, Ctl::Static, "Max. Sidelength:", 3, 0},
        {STL::IDC_MAX_SIDE_LENGTH, Ctl::Edit, "", 3, 1},
    });
    AddOkCancel();
    // The bitmap goes into the static control added with an empty text in row 0, so this must come
    // after AddControls. The access as QLabel relies on the Static kind being one.
    Control<QLabel>(STL::IDC_TOLERANCE_BITMAP)->setPixmap(ToleranceBitmap());
    BindFloat(STL::IDC_TOLERANCE, tolerance);
    // The quality is the one number in this form that is bound with limits.
    BindFloat(STL::IDC_QUALITY, quality, STL::MinQuality, STL::MaxQuality);
    BindCheck(STL::IDC_FIXED_BOUNDARY, fixedBoundary);
    BindFloat(STL::IDC_MAX_SIDE_LENGTH, maxSideLength);
}

// Finishes what needs the complete form: the tip on the bitmap and the position. The tip is
// created once and then kept in m_pTip, so a repeated initialisation does not install a second
// event filter on the same label.
bool CReduceSTLForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    if (!m_pTip)
        m_pTip = new InstantTip(FindControl(STL::IDC_TOLERANCE_BITMAP), QString::fromUtf8(STL::ToleranceTip),
                                STL::TipAutoPopMs, STL::TipMargin);
    // With both offsets 0, the right edge is flush with the main window's and the top is level
    // with the view's.
    DockRight(*this, m_pView, 0, 0);
    return true;
}

// The first row holds the target count and, to its right, a label whose text comes from the caller
// through countLabel. The two placement radio buttons share a single bound int, so the member
// tells which button of the listed pair is chosen.
CReduceMeshForm::CReduceMeshForm(QWidget* parent) : DialogBase(QEM::IDD, parent), m_pView(ActiveView())
{
    setWindowTitle(QString::fromUtf8(QEM::Title));
    AddControls({
        {QEM::IDC_TRIANGLES, Ctl::Edit, "", 0, 0},
        {QEM::IDC_COUNT_LABEL, Ctl::Static, "", 0, 1},
        {QEM::IDC_EDGE_MIDPOINT, Ctl::Radio, "Edge Midpoint", 1, 0},
        {QEM::IDC_OPTIMIZED_QEM, Ctl::Radio, "Optimized QEM", 1, 1},
        {QEM::IDC_BORDER_EDGES, Ctl::Check, "Reduce Border Edges", 2, 0, 1, 2},
        {QEM::IDC_WEIGHTED, Ctl::Check, "Triangle-Size-Weighted QEM", 3, 0, 1, 2},
        {QEM::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 4, 0, 1, 2},
    });
    AddOkCancel();
    BindCheck(QEM::IDC_KEEP_OLD_DATA, keepOldData);
    BindText(QEM::IDC_COUNT_LABEL, countLabel);
    BindInt(QEM::IDC_TRIANGLES, triangles);
    BindRadio({QEM::IDC_EDGE_MIDPOINT, QEM::IDC_OPTIMIZED_QEM}, placement);
    BindCheck(QEM::IDC_BORDER_EDGES, borderEdges);
    BindCheck(QEM::IDC_WEIGHTED, weighted);
}

bool CReduceMeshForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // Unlike the triangle reduction form, which docks flush, this one keeps 3 pixels from the main
    // window's right edge and starts one pixel above the view.
    DockRight(*this, m_pView, kReduceMeshRightInset, 1);
    SetCheck(QEM::IDC_EDGE_MIDPOINT, 1);
    return true;
}

// The edge length is entered as a multiple of the average point distance, as the text beside the
// field says, and not in millimetres.
CCollapseEdgesForm::CCollapseEdgesForm(QWidget* parent) : DialogBase(Collapse::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Collapse::Title));
    AddControls({
        {0, Ctl::Static, "Max. Edge Length:", 0, 0},
        {Collapse::IDC_MAX_EDGE_LENGTH, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg. ptdistance", 0, 2},
        {Collapse::IDC_ONLY_BOUNDARIES, Ctl::Check, "Only boundaries", 1, 0, 1, 3},
        {Collapse::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 2, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Collapse::IDC_KEEP_OLD_DATA, keepOldData);
    BindCheck(Collapse::IDC_ONLY_BOUNDARIES, onlyBoundaries);
    BindFloat(Collapse::IDC_MAX_EDGE_LENGTH, maxEdgeLength);
}

// Two fields carry the same caption "Sample Radius:" and must not be mixed up. The one in row 3 is
// in millimetres and belongs to artifactSampleRadius; the one in row 7 is a multiple of the
// average point distance and belongs to smoothSampleRadius. The ids in the table and in the
// bindings keep them apart.
CEditReduceNoiseForm::CEditReduceNoiseForm(QWidget* parent) : DialogBase(Noise::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Noise::Title));
    AddControls({
        {0, Ctl::Static, "Cylinder Length:", 0, 0},
        {Noise::IDC_CYLINDER_LENGTH, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
        {0, Ctl::Static, "Cylinder Radius:", 1, 0},
        {Noise::IDC_CYLINDER_RADIUS, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "mm", 1, 2},
        {0, Ctl::Static, "Max. Distance:", 2, 0},
        {Noise::IDC_MAX_DISTANCE, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "mm", 2, 2},
        {0, Ctl::Static, "Sample Radius:", 3, 0},
        {Noise::IDC_ARTIFACT_SAMPLE_RADIUS, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, "mm", 3, 2},
        {0, Ctl::Static, "Nrv. Difference:", 4, 0},
        {Noise::IDC_NORMAL_DIFFERENCE, Ctl::Edit, "", 4, 1},
        {0, Ctl::Static, "\u00b0", 4, 2},
        {0, Ctl::Static, "Limit:", 5, 0},
        {Noise::IDC_LIMIT, Ctl::Edit, "", 5, 1},
        {0, Ctl::Static, "mm", 5, 2},
        {0, Ctl::Static, "Search Radius:", 6, 0},
        {Noise::IDC_SEARCH_RADIUS, Ctl::Edit, "", 6, 1},
        {0, Ctl::Static, "* avgPtDist.", 6, 2},
        {0, Ctl::Static, "Sample Radius:", 7, 0},
        {Noise::IDC_SMOOTH_SAMPLE_RADIUS, Ctl::Edit, "", 7, 1},
        {0, Ctl::Static, "* avgPtDist.", 7, 2},
        {0, Ctl::Static, "Iterations:", 8, 0},
        {Noise::IDC_ITERATIONS, Ctl::Edit, "", 8, 1},
        {0, Ctl::Static, "Keep Confidence:", 9, 0},
        {Noise::IDC_KEEP_CONFIDENCE, Ctl::Check, "", 9, 1},
        {0, Ctl::Static, "Keep Normals:", 10, 0},
        {Noise::IDC_KEEP_NORMALS, Ctl::Check, "", 10, 1},
        {Noise::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 11, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Noise::IDC_KEEP_CONFIDENCE, keepConfidence);
    BindCheck(Noise::IDC_KEEP_NORMALS, keepNormals);
    BindCheck(Noise::IDC_KEEP_OLD_DATA, keepOldData);
    BindFloat(Noise::IDC_CYLINDER_LENGTH, cylinderLength);
    BindFloat(Noise::IDC_CYLINDER_RADIUS, cylinderRadius);
    BindFloat(Noise::IDC_MAX_DISTANCE, maxDistance);
    BindFloat(Noise::IDC_ARTIFACT_SAMPLE_RADIUS, artifactSampleRadius);
    BindFloat(Noise::IDC_NORMAL_DIFFERENCE, normalDifference);
    BindFloat(Noise::IDC_LIMIT, limit);
    BindFloat(Noise::IDC_SEARCH_RADIUS, searchRadius);
    BindFloat(Noise::IDC_SMOOTH_SAMPLE_RADIUS, smoothSampleRadius);
    BindInt(Noise::IDC_ITERATIONS, iterations);
}

// Normals and vertices have separate iteration counts: row 1 is bound to normalIterations and row
// 2 to vertexIterations. The angle is in degrees, the tolerance in millimetres.
CFilterMeshForm::CFilterMeshForm(QWidget* parent) : DialogBase(Filter::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Filter::Title));
    AddControls({
        {0, Ctl::Static, "Min Angle:", 0, 0},
        {Filter::IDC_MIN_ANGLE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "\u00b0", 0, 2},
        {0, Ctl::Static, "Iterations Nrv:", 1, 0},
        {Filter::IDC_NORMAL_ITERATIONS, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "Iterations Vertex:", 2, 0},
        {Filter::IDC_VERTEX_ITERATIONS, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "Tolerance:", 3, 0},
        {Filter::IDC_TOLERANCE, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, "mm", 3, 2},
        {Filter::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 4, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Filter::IDC_KEEP_OLD_DATA, keepOldData);
    BindFloat(Filter::IDC_MIN_ANGLE, minAngle);
    BindInt(Filter::IDC_NORMAL_ITERATIONS, normalIterations);
    BindInt(Filter::IDC_VERTEX_ITERATIONS, vertexIterations);
    BindFloat(Filter::IDC_TOLERANCE, tolerance);
}

// Search radius and fillet size are multiples of the average edge length, so the same numbers
// reach further on a coarse mesh than on a fine one. The minimum size counts triangles and is
// bound as an integer.
CSharpenMeshForm::CSharpenMeshForm(QWidget* parent) : DialogBase(Sharpen::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Sharpen::Title));
    AddControls({
        {0, Ctl::Static, "Search Radius:", 0, 0},
        {Sharpen::IDC_SEARCH_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avg edge length", 0, 2},
        {0, Ctl::Static, "Min Angle:", 1, 0},
        {Sharpen::IDC_MIN_ANGLE, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "\u00b0", 1, 2},
        {0, Ctl::Static, "Iterations:", 2, 0},
        {Sharpen::IDC_ITERATIONS, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "Min Size:", 3, 0},
        {Sharpen::IDC_MIN_SIZE, Ctl::Edit, "", 3, 1},
        {0, Ctl::Static, "triangles", 3, 2},
        {0, Ctl::Static, "Fillet Size:", 4, 0},
        {Sharpen::IDC_FILLET_SIZE, Ctl::Edit, "", 4, 1},
        {0, Ctl::Static, "* avg edge length", 4, 2},
        {Sharpen::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 5, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Sharpen::IDC_KEEP_OLD_DATA, keepOldData);
    BindFloat(Sharpen::IDC_MIN_ANGLE, minAngle);
    BindInt(Sharpen::IDC_ITERATIONS, iterations);
    BindFloat(Sharpen::IDC_SEARCH_RADIUS, searchRadius);
    BindInt(Sharpen::IDC_MIN_SIZE, minSize);
    BindFloat(Sharpen::IDC_FILLET_SIZE, filletSize);
}

// Adds the controls in three steps because the neighbour buttons lie inside a group box with its
// own grid. The two radio choices and meshesSelected have no binding: OnInitDialog turns them into
// control states, and OnOK reads the two choices back.
CSmoothMetaForm::CSmoothMetaForm(QWidget* parent) : DialogBase(Meta::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Meta::Title));
    AddControls({
        {0, Ctl::Static, "Search Radius:", 0, 0},
        {Meta::IDC_SEARCH_RADIUS, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "* avgptdist", 0, 2},
        {0, Ctl::Static, "# Iterations:", 1, 0},
        {Meta::IDC_ITERATIONS, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "Limit:", 2, 0},
        {Meta::IDC_LIMIT, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "mm", 2, 2},
        {Meta::IDC_AVERAGE, Ctl::Radio, "Average", 3, 0},
        {Meta::IDC_MEDIAN, Ctl::Radio, "Median", 3, 1},
        {Meta::IDC_ALONG_NORMALS, Ctl::Check, "Along Normals", 4, 0, 1, 3},
        {Meta::IDC_NON_SHRINKING, Ctl::Check, "Non-Shrinking", 5, 0, 1, 3},
        {Meta::IDC_TOPOLOGY_CHECK, Ctl::Check, "Topology Check", 6, 0, 1, 3},
    });
    // The neighbour choice in its own group, so that its radio buttons
    // exclude each other and not the mean's.
    auto* group = static_cast<QGroupBox*>(AddControl({Meta::IDC_NEIGHBORS, Ctl::Group, "Neighbors", 7, 0, 1, 3}));
    auto* grid = new QGridLayout(group);
    // Qt makes radio buttons exclusive among those with the same parent. With the group as parent
    // these two form a set of their own, so choosing "Edge" leaves "Average" or "Median" as it
    // was.
    auto* radius = new QRadioButton(QStringLiteral("Radius"), group);
    auto* edge = new QRadioButton(QStringLiteral("Edge"), group);
    grid->addWidget(radius, 0, 0);
    grid->addWidget(edge, 0, 1);
    // Makes the hand-made buttons known under their ids; SetCheck, GetCheck and EnableControl
    // reach them that way later.
    RegisterControl(Meta::IDC_RADIUS, radius);
    RegisterControl(Meta::IDC_EDGE, edge);
    AddControl({Meta::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 8, 0, 1, 3});
    AddOkCancel();
    BindCheck(Meta::IDC_KEEP_OLD_DATA, keepOldData);
    BindCheck(Meta::IDC_NON_SHRINKING, nonShrinking);
    BindCheck(Meta::IDC_TOPOLOGY_CHECK, topologyCheck);
    BindCheck(Meta::IDC_ALONG_NORMALS, alongNormals);
    BindFloat(Meta::IDC_SEARCH_RADIUS, searchRadius);
    BindInt(Meta::IDC_ITERATIONS, iterations);
    BindFloat(Meta::IDC_LIMIT, limit);
}

// Checking one button of each pair is enough, as the exclusive set clears the other. For example,
// median = 1 and edgeNeighbours = 0 open the form with "Median" and "Radius" chosen.
bool CSmoothMetaForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    SetCheck(median ? Meta::IDC_MEDIAN : Meta::IDC_AVERAGE, 1);
    SetCheck(edgeNeighbours ? Meta::IDC_EDGE : Meta::IDC_RADIUS, 1);
    // The topology check and the neighbour choice are offered only when meshes are selected. They
    // are disabled, not hidden, so they still show their state and OnOK still reads it.
    if (!meshesSelected)
        for (const int id : {Meta::IDC_TOPOLOGY_CHECK, Meta::IDC_NEIGHBORS, Meta::IDC_RADIUS, Meta::IDC_EDGE})
            EnableControl(id, false);
    return true;
}

// Reads the unbound radio choices into the members before the base class finishes the dialog,
// because the caller looks at the members as soon as DoModal returns. Each choice is stored as 0
// or 1 from its second button: "Edge" checked gives edgeNeighbours = 1, "Radius" checked gives 0.
void CSmoothMetaForm::OnOK()
{
    topologyCheck = GetCheck(Meta::IDC_TOPOLOGY_CHECK);
    alongNormals = GetCheck(Meta::IDC_ALONG_NORMALS);
    nonShrinking = GetCheck(Meta::IDC_NON_SHRINKING);
    edgeNeighbours = GetCheck(Meta::IDC_EDGE) ? 1 : 0;
    median = GetCheck(Meta::IDC_MEDIAN) ? 1 : 0;
    DialogBase::OnOK();
}

// The type and the limit depend on each other, so they are not bound but kept in m_logic, which
// holds the state of the controls concerned. A click is passed to m_logic first, and ShowControls
// then brings the widgets in line with the result. Mask size, iterations and the two check boxes
// at the bottom are independent and use plain bindings.
CSmoothPolylineForm::CSmoothPolylineForm(QWidget* parent) : DialogBase(Poly::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Poly::Title));
    AddControls({
        {Poly::IDC_ARITHMETIC, Ctl::Radio, "Arithmetic", 0, 0},
        {Poly::IDC_MEDIAN, Ctl::Radio, "Median", 0, 1},
        {0, Ctl::Static, "Limit:", 1, 0},
        {Poly::IDC_LIMIT_ON, Ctl::Check, "On", 1, 1},
        {Poly::IDC_LIMIT, Ctl::Edit, "", 1, 2},
        {0, Ctl::Static, "mm", 1, 3},
        {0, Ctl::Static, "Mask size:", 2, 0},
        {Poly::IDC_MASK_SIZE, Ctl::Edit, "", 2, 2},
        {0, Ctl::Static, "points", 2, 3},
        {0, Ctl::Static, "Iterations:", 3, 0},
        {Poly::IDC_ITERATIONS, Ctl::Edit, "", 3, 2},
        {Poly::IDC_CLOSED, Ctl::Check, "Closed", 4, 0, 1, 4},
        {Poly::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 5, 0, 1, 4},
    });
    AddOkCancel();
    BindInt(Poly::IDC_MASK_SIZE, maskSize);
    BindCheck(Poly::IDC_KEEP_OLD_DATA, keepOldData);
    BindCheck(Poly::IDC_CLOSED, closed);
    // The iteration count is bound with limits, the mask size without.
    BindInt(Poly::IDC_ITERATIONS, iterations, Poly::MinIterations, Poly::MaxIterations);
    OnCommand(Poly::IDC_LIMIT_ON, [this] {
        m_logic.OnCheckOn(GetCheck(Poly::IDC_LIMIT_ON) != 0);
        ShowControls();
    });
    OnCommand(Poly::IDC_ARITHMETIC, [this] {
        m_logic.OnArithmetic();
        ShowControls();
    });
    OnCommand(Poly::IDC_MEDIAN, [this] {
        m_logic.OnMedian();
        ShowControls();
    });
    // The limit text is handed to m_logic as the user types, without a call to ShowControls.
    // Changes that ShowControls makes itself are left out through m_bShowing, because m_logic
    // already holds that text.
    OnCommand(Poly::IDC_LIMIT, [this] {
        if (!m_bShowing)
            m_logic.OnChangeLimit(GetItemText(Poly::IDC_LIMIT));
    });
}

// The order matters: m_logic sets its starting state first, ShowControls carries it to the
// widgets, and type and limit are then taken from the same state. Values given to these two
// members before DoModal are therefore replaced here.
bool CSmoothPolylineForm::OnInitDialog()
{
    DialogBase::OnInitDialog();
    m_logic.OnInitDialog();
    ShowControls();
    type = m_logic.m_nType;
    limit = m_logic.m_fLimit;
    return true;
}

// Copies the state held by m_logic to the widgets, never the other way. It runs once at the start
// and after each click on the type buttons or on "On".
void CSmoothPolylineForm::ShowControls()
{
    const Poly::Controls& c = m_logic.m_Controls;
    SetCheck(Poly::IDC_ARITHMETIC, c.arithmetic ? 1 : 0);
    SetCheck(Poly::IDC_MEDIAN, c.median ? 1 : 0);
    SetCheck(Poly::IDC_LIMIT_ON, c.on ? 1 : 0);
    EnableControl(Poly::IDC_LIMIT_ON, c.onEnabled);
    EnableControl(Poly::IDC_LIMIT, c.limitEnabled);
    // The text is written only when it differs, which leaves the field alone when nothing changed.
    // The flag around the write keeps the change handler from reporting the form's own text back
    // to m_logic as if the user had typed it; it must be cleared again at once, or later typing
    // would be ignored.
    if (GetItemText(Poly::IDC_LIMIT) != c.limitText) {
        m_bShowing = true;
        SetItemText(Poly::IDC_LIMIT, c.limitText);
        m_bShowing = false;
    }
}

// Checks the limit before the base class takes over. If no number can be obtained from the
// controls, the field is reported and the function returns without calling the base class, so the
// form stays open and type and limit keep their earlier values. A limit of -1 stands for "no
// limit", which the registered handler relies on.
void CSmoothPolylineForm::OnOK()
{
    float value = -1.0f;
    if (!Poly::LimitFromControls(m_logic.m_Controls, value)) {
        FailField(Poly::IDC_LIMIT, orvena::ui::NotNumericText());
        return;
    }
    type = m_logic.m_nType;
    limit = value;
    DialogBase::OnOK();
}

// The largest distance is in millimetres and the largest normal difference in degrees; the minimum
// size is a number of triangles and is bound as an integer.
CMeshSubtractionForm::CMeshSubtractionForm(QWidget* parent) : DialogBase(Sub::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Sub::Title));
    AddControls({
        {0, Ctl::Static, "Max. Difference:", 0, 0},
        {Sub::IDC_MAX_DIFFERENCE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
        {0, Ctl::Static, "Max. NrvDiff:", 1, 0},
        {Sub::IDC_MAX_NORMAL_DIFFERENCE, Ctl::Edit, "", 1, 1},
        {0, Ctl::Static, "\u00b0", 1, 2},
        {0, Ctl::Static, "Minimum Size:", 2, 0},
        {Sub::IDC_MIN_SIZE, Ctl::Edit, "", 2, 1},
        {0, Ctl::Static, "Tris", 2, 2},
        {Sub::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 3, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Sub::IDC_KEEP_OLD_DATA, keepOldData);
    BindFloat(Sub::IDC_MAX_DIFFERENCE, maxDifference);
    BindFloat(Sub::IDC_MAX_NORMAL_DIFFERENCE, maxNormalDifference);
    BindInt(Sub::IDC_MIN_SIZE, minSize);
}

// A single length in millimetres and two flags, all covered by bindings, so the form needs no
// OnInitDialog or OnOK of its own.
CUnifyZLevelForm::CUnifyZLevelForm(QWidget* parent) : DialogBase(Unify::IDD, parent)
{
    setWindowTitle(QString::fromUtf8(Unify::Title));
    AddControls({
        {0, Ctl::Static, "Distance from PL:", 0, 0},
        {Unify::IDC_DISTANCE, Ctl::Edit, "", 0, 1},
        {0, Ctl::Static, "mm", 0, 2},
        {Unify::IDC_JUST_CLIPPING, Ctl::Check, "Just Clipping", 1, 0, 1, 3},
        {Unify::IDC_KEEP_OLD_DATA, Ctl::Check, "Keep old data", 2, 0, 1, 3},
    });
    AddOkCancel();
    BindCheck(Unify::IDC_KEEP_OLD_DATA, keepOldData);
    BindCheck(Unify::IDC_JUST_CLIPPING, justClipping);
    BindFloat(Unify::IDC_DISTANCE, distance);
}

// Installs ten handlers that follow the same course: construct the form, fill its members from the
// model, run it, and on OK write the members back. On any other result a handler returns false
// before its first Set call, so the model stays unchanged. A parameter added to a form has to be
// added to both the reading and the writing half of its handler.
void RegisterMeshParamForms()
{
    using orvena::ui::IDOK;
    using orvena::ui::RegisterDialog;
    // These two helpers bridge the types: the forms hold flags as int and numbers as float, the
    // model has bool and its own number type. The handlers capture them by copy because they run
    // after this function has returned, when a reference to a local would no longer be valid.
    auto flag = [](const platform::DialogModel& m, int id) { return m.GetBool(id) ? 1 : 0; };
    auto real = [](const platform::DialogModel& m, int id) { return static_cast<float>(m.GetFloat(id)); };

    RegisterDialog(STL::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CReduceSTLForm d(parent);
        d.tolerance = real(m, STL::IDC_TOLERANCE);
        d.quality = real(m, STL::IDC_QUALITY);
        d.fixedBoundary = flag(m, STL::IDC_FIXED_BOUNDARY);
        d.maxSideLength = real(m, STL::IDC_MAX_SIDE_LENGTH);
        if (d.DoModal() != IDOK)
            return false;
        m.SetFloat(STL::IDC_TOLERANCE, d.tolerance);
        m.SetFloat(STL::IDC_QUALITY, d.quality);
        m.SetBool(STL::IDC_FIXED_BOUNDARY, d.fixedBoundary != 0);
        m.SetFloat(STL::IDC_MAX_SIDE_LENGTH, d.maxSideLength);
        return true;
    });
    RegisterDialog(QEM::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CReduceMeshForm d(parent);
        d.keepOldData = flag(m, QEM::IDC_KEEP_OLD_DATA);
        // The count label is for display only, so it is read here and not written back after OK.
        d.countLabel = m.GetText(QEM::IDC_COUNT_LABEL);
        d.triangles = m.GetInt(QEM::IDC_TRIANGLES);
        // A radio choice is stored in the model under the id of the first button of its set, here
        // "Edge Midpoint"; the second button's id does not appear in the handler.
        d.placement = m.GetChoice(QEM::IDC_EDGE_MIDPOINT);
        d.borderEdges = flag(m, QEM::IDC_BORDER_EDGES);
        d.weighted = flag(m, QEM::IDC_WEIGHTED);
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(QEM::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetInt(QEM::IDC_TRIANGLES, d.triangles);
        m.SetChoice(QEM::IDC_EDGE_MIDPOINT, d.placement);
        m.SetBool(QEM::IDC_BORDER_EDGES, d.borderEdges != 0);
        m.SetBool(QEM::IDC_WEIGHTED, d.weighted != 0);
        return true;
    });
    RegisterDialog(Collapse::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CCollapseEdgesForm d(parent);
        d.keepOldData = flag(m, Collapse::IDC_KEEP_OLD_DATA);
        d.onlyBoundaries = flag(m, Collapse::IDC_ONLY_BOUNDARIES);
        d.maxEdgeLength = real(m, Collapse::IDC_MAX_EDGE_LENGTH);
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(Collapse::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetBool(Collapse::IDC_ONLY_BOUNDARIES, d.onlyBoundaries != 0);
        m.SetFloat(Collapse::IDC_MAX_EDGE_LENGTH, d.maxEdgeLength);
        return true;
    });
    RegisterDialog(Noise::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CEditReduceNoiseForm d(parent);
        d.keepConfidence = flag(m, Noise::IDC_KEEP_CONFIDENCE);
        d.keepNormals = flag(m, Noise::IDC_KEEP_NORMALS);
        d.keepOldData = flag(m, Noise::IDC_KEEP_OLD_DATA);
        d.cylinderLength = real(m, Noise::IDC_CYLINDER_LENGTH);
        d.cylinderRadius = real(m, Noise::IDC_CYLINDER_RADIUS);
        d.maxDistance = real(m, Noise::IDC_MAX_DISTANCE);
        d.artifactSampleRadius = real(m, Noise::IDC_ARTIFACT_SAMPLE_RADIUS);
        d.normalDifference = real(m, Noise::IDC_NORMAL_DIFFERENCE);
        d.limit = real(m, Noise::IDC_LIMIT);
        d.searchRadius = real(m, Noise::IDC_SEARCH_RADIUS);
        d.smoothSampleRadius = real(m, Noise::IDC_SMOOTH_SAMPLE_RADIUS);
        d.iterations = m.GetInt(Noise::IDC_ITERATIONS);
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(Noise::IDC_KEEP_CONFIDENCE, d.keepConfidence != 0);
        m.SetBool(Noise::IDC_KEEP_NORMALS, d.keepNormals != 0);
        m.SetBool(Noise::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetFloat(Noise::IDC_CYLINDER_LENGTH, d.cylinderLength);
        m.SetFloat(Noise::IDC_CYLINDER_RADIUS, d.cylinderRadius);
        m.SetFloat(Noise::IDC_MAX_DISTANCE, d.maxDistance);
        m.SetFloat(Noise::IDC_ARTIFACT_SAMPLE_RADIUS, d.artifactSampleRadius);
        m.SetFloat(Noise::IDC_NORMAL_DIFFERENCE, d.normalDifference);
        m.SetFloat(Noise::IDC_LIMIT, d.limit);
        m.SetFloat(Noise::IDC_SEARCH_RADIUS, d.searchRadius);
        m.SetFloat(Noise::IDC_SMOOTH_SAMPLE_RADIUS, d.smoothSampleRadius);
        m.SetInt(Noise::IDC_ITERATIONS, d.iterations);
        return true;
    });
    RegisterDialog(Filter::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CFilterMeshForm d(parent);
        d.keepOldData = flag(m, Filter::IDC_KEEP_OLD_DATA);
        d.minAngle = real(m, Filter::IDC_MIN_ANGLE);
        d.normalIterations = m.GetInt(Filter::IDC_NORMAL_ITERATIONS);
        d.vertexIterations = m.GetInt(Filter::IDC_VERTEX_ITERATIONS);
        d.tolerance = real(m, Filter::IDC_TOLERANCE);
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(Filter::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetFloat(Filter::IDC_MIN_ANGLE, d.minAngle);
        m.SetInt(Filter::IDC_NORMAL_ITERATIONS, d.normalIterations);
        m.SetInt(Filter::IDC_VERTEX_ITERATIONS, d.vertexIterations);
        m.SetFloat(Filter::IDC_TOLERANCE, d.tolerance);
        return true;
    });
    RegisterDialog(Sharpen::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CSharpenMeshForm d(parent);
        d.keepOldData = flag(m, Sharpen::IDC_KEEP_OLD_DATA);
        d.minAngle = real(m, Sharpen::IDC_MIN_ANGLE);
        d.iterations = m.GetInt(Sharpen::IDC_ITERATIONS);
        d.searchRadius = real(m, Sharpen::IDC_SEARCH_RADIUS);
        d.minSize = m.GetInt(Sharpen::IDC_MIN_SIZE);
        d.filletSize = real(m, Sharpen::IDC_FILLET_SIZE);
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(Sharpen::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetFloat(Sharpen::IDC_MIN_ANGLE, d.minAngle);
        m.SetInt(Sharpen::IDC_ITERATIONS, d.iterations);
        m.SetFloat(Sharpen::IDC_SEARCH_RADIUS, d.searchRadius);
        m.SetInt(Sharpen::IDC_MIN_SIZE, d.minSize);
        m.SetFloat(Sharpen::IDC_FILLET_SIZE, d.filletSize);
        return true;
    });
    RegisterDialog(Meta::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CSmoothMetaForm d(parent);
        d.keepOldData = flag(m, Meta::IDC_KEEP_OLD_DATA);
        d.nonShrinking = flag(m, Meta::IDC_NON_SHRINKING);
        d.topologyCheck = flag(m, Meta::IDC_TOPOLOGY_CHECK);
        d.alongNormals = flag(m, Meta::IDC_ALONG_NORMALS);
        d.searchRadius = real(m, Meta::IDC_SEARCH_RADIUS);
        d.iterations = m.GetInt(Meta::IDC_ITERATIONS);
        d.limit = real(m, Meta::IDC_LIMIT);
        // The model has no field of its own for this: whether meshes are selected is read from the
        // enabled state of the "Radius" button, and the form then enables or disables its mesh
        // controls accordingly.
        d.meshesSelected = m.Field(Meta::IDC_RADIUS).enabled ? 1 : 0;
        // The model's choices become flags here and choices again after OK. A value other than
        // Median opens the form with "Average", and a value other than EdgeNeighbours opens it
        // with "Radius".
        d.median = m.GetChoice(Meta::IDC_AVERAGE) == Meta::Median ? 1 : 0;
        d.edgeNeighbours = m.GetChoice(Meta::IDC_RADIUS) == Meta::EdgeNeighbours ? 1 : 0;
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(Meta::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetBool(Meta::IDC_NON_SHRINKING, d.nonShrinking != 0);
        m.SetBool(Meta::IDC_TOPOLOGY_CHECK, d.topologyCheck != 0);
        m.SetBool(Meta::IDC_ALONG_NORMALS, d.alongNormals != 0);
        m.SetFloat(Meta::IDC_SEARCH_RADIUS, d.searchRadius);
        m.SetInt(Meta::IDC_ITERATIONS, d.iterations);
        m.SetFloat(Meta::IDC_LIMIT, d.limit);
        m.SetChoice(Meta::IDC_AVERAGE, d.median ? Meta::Median : Meta::Average);
        m.SetChoice(Meta::IDC_RADIUS, d.edgeNeighbours ? Meta::EdgeNeighbours : Meta::RadiusNeighbours);
        return true;
    });
    // Type and limit are not read from the model, because the form's OnInitDialog takes them from
    // its own logic object. After OK they are written like the other values.
    RegisterDialog(Poly::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CSmoothPolylineForm d(parent);
        d.maskSize = m.GetInt(Poly::IDC_MASK_SIZE);
        d.keepOldData = flag(m, Poly::IDC_KEEP_OLD_DATA);
        d.closed = flag(m, Poly::IDC_CLOSED);
        d.iterations = m.GetInt(Poly::IDC_ITERATIONS);
        if (d.DoModal() != IDOK)
            return false;
        m.SetInt(Poly::IDC_MASK_SIZE, d.maskSize);
        m.SetBool(Poly::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetBool(Poly::IDC_CLOSED, d.closed != 0);
        m.SetInt(Poly::IDC_ITERATIONS, d.iterations);
        // The model carries the type and, for a limit, "On" with its number.
        m.SetChoice(Poly::IDC_ARITHMETIC, d.type);
        // The exact comparison works because -1 is represented exactly in a float and serves as
        // the mark for "no limit", not as a computed value.
        const bool limited = d.limit != -1.0f;
        m.SetBool(Poly::IDC_LIMIT_ON, limited);
        // Nine significant digits are enough to get the same float back from the text: 0.1f is
        // written as 0.100000001 and not shortened to 0.1. Without a limit the text is cleared, so
        // no old number remains beside a switched-off "On".
        m.SetText(Poly::IDC_LIMIT, limited ? NumericLocale::Format("%.9g", d.limit) : std::string());
        return true;
    });
    RegisterDialog(Sub::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CMeshSubtractionForm d(parent);
        d.keepOldData = flag(m, Sub::IDC_KEEP_OLD_DATA);
        d.maxDifference = real(m, Sub::IDC_MAX_DIFFERENCE);
        d.maxNormalDifference = real(m, Sub::IDC_MAX_NORMAL_DIFFERENCE);
        d.minSize = m.GetInt(Sub::IDC_MIN_SIZE);
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(Sub::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetFloat(Sub::IDC_MAX_DIFFERENCE, d.maxDifference);
        m.SetFloat(Sub::IDC_MAX_NORMAL_DIFFERENCE, d.maxNormalDifference);
        m.SetInt(Sub::IDC_MIN_SIZE, d.minSize);
        return true;
    });
    // The last handler follows the common course without any special case; distance and both flags
    // go into the form and come back after OK.
    RegisterDialog(Unify::IDD, [=](platform::DialogModel& m, QWidget* parent) {
        CUnifyZLevelForm d(parent);
        d.keepOldData = flag(m, Unify::IDC_KEEP_OLD_DATA);
        d.justClipping = flag(m, Unify::IDC_JUST_CLIPPING);
        d.distance = real(m, Unify::IDC_DISTANCE);
        if (d.DoModal() != IDOK)
            return false;
        m.SetBool(Unify::IDC_KEEP_OLD_DATA, d.keepOldData != 0);
        m.SetBool(Unify::IDC_JUST_CLIPPING, d.justClipping != 0);
        m.SetFloat(Unify::IDC_DISTANCE, d.distance);
        return true;
    });
}

}   // namespace orvena::dialogs
