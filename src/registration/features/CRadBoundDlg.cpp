/*
 * Runs a staged tool that turns a picked guide curve and a radius into boundary polylines, then
 * into document objects. Choosing an object loads its points, the base class handles the guide
 * picks, and GuideFinished opens the controls for radius and calculation. m_nStage decides which
 * commands act and what BuildOverlay shows, while m_nTarget routes picks and their end either to
 * the guide or to the radius measurement. Calculate passes guide and radius to m_Core, whose
 * m_pBoundaryLines both the overlay and OnOK read through ResultLines.
 */
#include "registration/features/CRadBoundDlg.h"

#include <cmath>
#include <string>

#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "registration/features/EdgeCloudSupport.h"

namespace {

using Tool = CRadBoundDlg;

// Doubles in the buffer handed to GetPolylinePoint; ResultLines keeps just the first three as x, y
// and z.
constexpr int RecordSize = 12;
constexpr CGuideCurveDlg::Rgb Loaded{1.0f, 1.0f, 1.0f};
constexpr CGuideCurveDlg::Rgb GuideSet{0.8f, 0.8f, 0.8f};
constexpr CGuideCurveDlg::Rgb Computed{0.2f, 0.2f, 0.2f};
constexpr CGuideCurveDlg::Rgb LineColour{0.0f, 0.4f, 0.9f};
constexpr int ToolControls[] = {Tool::IDC_PICK_START, Tool::IDC_RADIUS, Tool::IDC_PICK_RADIUS, Tool::IDC_CALCULATE,
                                CInteractionDlg::IDOK};

std::string FloatText(double value) { return NumericLocale::Format("%f", value); }

}   // namespace

CRadBoundDlg::CRadBoundDlg() : CGuideCurveDlg(IDD) {}

CRadBoundDlg::~CRadBoundDlg() = default;

bool CRadBoundDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    pickMode = PickModeObjects;
    CToolWindow* w = GetWindow();
    w->SetCaption(Caption);
    FillObjectList();
    // Must come before SelectObject, which enables the start pick again once a load has succeeded.
    for (const int id : ToolControls)
        w->EnableControl(id, false);
    if (w->GetItemCount(IDC_OBJECT) > 0) {
        w->SetCurrentItem(IDC_OBJECT, 0);
        SelectObject(0);
    }
    return true;
}

// Choosing an object is tested first because it has to work at stage 0. The other commands need
// loaded points, and the calculation also needs a finished guide.
void CRadBoundDlg::OnCommand(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    if (id == IDC_OBJECT && notifyCode == NotifySelChange)
        SelectObject(w->GetCurrentItem(IDC_OBJECT));
    else if (notifyCode != NotifyClicked || m_nStage < 1)
        return;
    else if (id == IDC_PICK_START)
        PickStartLine();
    else if (id == IDC_PICK_RADIUS)
        PickRadius();
    else if (id == IDC_CALCULATE && m_nStage >= 2)
        Calculate();
}

void CRadBoundDlg::SelectObject(int index)
{
    if (index < 0 || index == m_nIndex)
        return;
    CToolWindow* w = GetWindow();
    for (const int id : ToolControls)
        w->EnableControl(id, false);
    // The boundaries belong to the previous object, so they go even if the new load then fails.
    CFeatureCore::ClearPolylineList(&m_Core.m_pBoundaryLines);
    m_nRadiusPoints = 0;
    if (!LoadObject(index))
        return;
    // Suggests seven point spacings: a spacing of 0.5 gives the text 3.500000. Calculate parses
    // this text again, so the field itself holds the radius.
    w->SetItemText(IDC_RADIUS, FloatText(m_dSpacing * 7.0));
    w->EnableControl(IDC_PICK_START, true);
}

void CRadBoundDlg::PickStartLine()
{
    CToolWindow* w = GetWindow();
    // Set before BeginGuide, so that picks and their end are passed on to the base class.
    m_nTarget = TargetStartLine;
    m_bPickingRadius = false;
    w->EnableControl(IDOK, false);
    w->EnableControl(IDC_CALCULATE, false);
    BeginGuide();
}

void CRadBoundDlg::PickRadius()
{
    CToolWindow* w = GetWindow();
    m_nTarget = TargetRadius;
    m_bPickingRadius = true;
    // A pair left from an earlier measurement would otherwise be measured again by OnEnd.
    m_nRadiusPoints = 0;
    w->EnableControl(IDOK, false);
    w->EnableControl(IDC_CALCULATE, false);
    if (m_pView)
        m_pView->SetInteractionMode(GuidePickMode);
}

bool CRadBoundDlg::TakesPick(const CORVAObject& object) const { return object.GetKind() == kindPointCloud; }

void CRadBoundDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                  int flags)
{
    if (m_nTarget == TargetStartLine) {
        CGuideCurveDlg::OnObjectPicked(object, pointIndex, elementIndex, hitPoint, flags);
        return;
    }
    if (!object || !m_bPickingRadius || !TakesPick(*object))
        return;
    const Point p{hitPoint[0], hitPoint[1], hitPoint[2]};
    if (m_nRadiusPoints == 0) {
        m_Radius[0] = p;
        m_nRadiusPoints = 1;
        return;
    }
    // Keeps the last two picks: after A, B and C the pair is B and C, and the marker line is
    // redrawn between them.
    if (m_nRadiusPoints == 2)
        m_Radius[0] = m_Radius[1];
    m_Radius[1] = p;
    m_nRadiusPoints = 2;
    if (m_pView) {
        m_pView->ClearMarkerLines();
        m_pView->AddMarkerLine(m_Radius[0].data(), m_Radius[1].data(), 1.0f, RadiusLinePalette);
        m_pView->Redraw();
    }
}

// Stage 2 also takes an earlier result off the overlay, and OnOK adds nothing until Calculate has
// run again.
void CRadBoundDlg::GuideFinished()
{
    CToolWindow* w = GetWindow();
    for (const int id : {IDC_RADIUS, IDC_CALCULATE, IDC_PICK_RADIUS})
        w->EnableControl(id, true);
    m_nStage = 2;
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CRadBoundDlg::OnEnd(bool redraw)
{
    if (m_nTarget == TargetStartLine) {
        CGuideCurveDlg::OnEnd(redraw);
        return;
    }
    if (!m_bPickingRadius)
        return;
    m_bPickingRadius = false;
    CToolWindow* w = GetWindow();
    // Fewer than two points give no distance: the radius stays as typed.
    if (m_nRadiusPoints == 2) {
        // Straight distance in space: picks at (0, 0, 0) and (3, 4, 0) write 5.000000.
        const double dx = m_Radius[1][0] - m_Radius[0][0];
        const double dy = m_Radius[1][1] - m_Radius[0][1];
        const double dz = m_Radius[1][2] - m_Radius[0][2];
        w->SetItemText(IDC_RADIUS, FloatText(std::sqrt(dx * dx + dy * dy + dz * dz)));
    }
    // PickRadius disabled the calculation, so it is restored here if a guide exists. OK stays
    // disabled until Calculate has used the new radius.
    if (m_pGuide->GetNumPoints() >= 2 && m_nStage >= 2)
        w->EnableControl(IDC_CALCULATE, true);
}

void CRadBoundDlg::Calculate()
{
    CToolWindow* w = GetWindow();
    // OnCommand lets stages 2 and 3 through, so this is a repeated run. The old result goes before
    // the radius is parsed; a text that is no number therefore leaves stage 2 without boundaries.
    if (m_nStage != 2) {
        CFeatureCore::ClearPolylineList(&m_Core.m_pBoundaryLines);
        m_nStage = 2;
        orvena::document::tools::RedrawViews(m_pDoc);
    }
    double radius = 0.0;
    if (!NumericLocale::ParseDouble(w->GetItemText(IDC_RADIUS), radius))
        return;
    {
        orvena::platform::WaitCursor wait;
        std::vector<double> guide;
        for (const float v : GuidePositions())
            guide.push_back(v);
        m_Core.SetEdgeAnalysisRadius(radius, 0.0);
        std::vector<double*> startLine;
        // Each pointer addresses one x, y, z triple inside guide: six values give pointers at
        // offsets 0 and 3. guide must not grow from here on, since a reallocation would leave them
        // dangling.
        for (size_t k = 0; k + 2 < guide.size(); k += 3)
            startLine.push_back(guide.data() + k);
        m_Core.DetectRadiusBoundary(startLine.data(), static_cast<int>(startLine.size()));
    }
    w->EnableControl(IDOK, true);
    m_nStage = 3;
    orvena::document::tools::RedrawViews(m_pDoc);
}

std::vector<std::vector<CGuideCurveDlg::Point>> CRadBoundDlg::ResultLines() const
{
    std::vector<std::vector<Point>> lines;
    const int count = CFeatureCore::GetPolylineCount(m_Core.m_pBoundaryLines);
    // Lines and points of the kernel list count from 1, unlike the guide points in BuildOverlay,
    // which count from 0.
    for (int l = 1; l <= count; ++l) {
        std::vector<Point> line;
        const int n = CFeatureCore::GetPolylinePointCount(m_Core.m_pBoundaryLines, l);
        for (int k = 1; k <= n; ++k) {
            double record[RecordSize];
            CFeatureCore::GetPolylinePoint(m_Core.m_pBoundaryLines, l, k, record);
            line.push_back(
                {static_cast<float>(record[0]), static_cast<float>(record[1]), static_cast<float>(record[2])});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

CGuideCurveDlg::Overlay CRadBoundDlg::BuildOverlay()
{
    Overlay overlay;
    if (m_nStage == 0)
        return overlay;
    // The cloud gets darker with each stage, from 1.0 through 0.8 to 0.2, beneath the guide and
    // the boundaries.
    const Rgb points = m_nStage == 1 ? Loaded : m_nStage == 2 ? GuideSet : Computed;
    AddLoadedPoints(overlay, [&](int) { return points; });
    if (m_nStage == 1)
        return overlay;
    Strip guide{{1.0f, 0.1f, 0.1f}, {}};
    for (int i = 0; i < m_pGuide->GetNumPoints(); ++i) {
        const CORVAPoint* p = m_pGuide->GetPoint(i);
        guide.points.push_back({p->x, p->y, p->z});
    }
    overlay.strips.push_back(std::move(guide));
    if (m_nStage == 3)
        for (auto& line : ResultLines())
            overlay.strips.push_back({LineColour, std::move(line)});
    return overlay;
}

void CRadBoundDlg::OnOK()
{
    CORVADoc* doc = m_pDoc;
    if (doc && m_nStage == 3) {
        doc->BeginUndoStep("Detect Smooth Edges");
        CORVAObject* source = ChosenObject();
        // The list has to be read before the window goes, because PostNcDestroy clears it. The
        // undo step opened above precedes the first added cloud.
        for (const auto& line : ResultLines())
            if (!line.empty())
                orvena::registration::AddEdgeCloud(*doc, source, line, "Smooth Edge", EdgeColour);
    }
    orvena::document::tools::RedrawViews(doc);
    DestroyWindow();
}

void CRadBoundDlg::OnCancel() { DestroyWindow(); }

void CRadBoundDlg::PostNcDestroy()
{
    CFeatureCore::ClearPolylineList(&m_Core.m_pBoundaryLines);
    ReleaseWork();
    CInteractionDlg::PostNcDestroy();
}
