/*
 * A theoretical edge and two smooth edges are computed along a guide curve, previewed over the
 * loaded points and added to the document on OK. The stage number inherited from CGuideCurveDlg
 * drives everything: LoadObject sets 1, GuideFinished 2 and Compute 3, while a new guide falls
 * back to 1. OnCommand and OnOK test it before acting, and BuildOverlay draws what belongs to it.
 * The points, distances, samples and section polylines live in m_Core, so its calls have to follow
 * the same order.
 */
#include "registration/features/CDetectTheoEdgeDlg.h"

#include <algorithm>
#include <string>

#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "registration/features/EdgeCloudSupport.h"

namespace {

using Tool = CDetectTheoEdgeDlg;

// One range serves three sliders with different meanings: region in percent, number of sections
// and output index. The default output index of 50 therefore starts in the middle.
constexpr int SliderMax = 100;
constexpr CGuideCurveDlg::Rgb Loaded{1.0f, 1.0f, 1.0f};
constexpr CGuideCurveDlg::Rgb Near{0.4f, 0.0f, 0.0f};
constexpr CGuideCurveDlg::Rgb Far{0.4f, 0.4f, 0.4f};
constexpr CGuideCurveDlg::Rgb TheoreticalColour{1.0f, 1.0f, 0.1f};
constexpr CGuideCurveDlg::Rgb SmoothColour{0.0f, 0.4f, 0.9f};
constexpr CGuideCurveDlg::Rgb ConnectorColour{0.5f, 0.0f, 0.5f};

// Disabled as a block when the tool opens, when another object is chosen and when a new guide is
// begun; each stage then enables just what it can use. The object list is not in here, so another
// object can be chosen at any stage.
constexpr int AllControls[] = {Tool::IDC_PICK,
                               Tool::IDC_SELECT,
                               Tool::IDC_COMPUTE,
                               Tool::IDC_REGION_SLIDER,
                               Tool::IDC_REGION,
                               Tool::IDC_SECTIONS_SLIDER,
                               Tool::IDC_SECTIONS,
                               Tool::IDC_TANGENTS_SLIDER,
                               Tool::IDC_TANGENTS,
                               Tool::IDC_CURVATURE_CONTINUOUS,
                               Tool::IDC_TANGENT_CONTINUOUS,
                               Tool::IDC_CURVES,
                               Tool::IDC_POLYGON,
                               Tool::IDC_TOLERANCE,
                               Tool::IDC_NEIGHBOURHOOD,
                               CInteractionDlg::IDOK};

std::string FloatText(double value) { return NumericLocale::Format("%f", value); }

// A whole number typed into a field; one that does not parse, or is
// negative, leaves the old value.
int ReadCount(CToolWindow& w, int edit, int old)
{
    int value = old;
    if (!NumericLocale::ParseInt(w.GetItemText(edit), value) || value < 0)
        return old;
    return value;
}

}   // namespace

// The base constructor has already run InitEdgeAnalysis on m_Core when the section state is reset
// here.
CDetectTheoEdgeDlg::CDetectTheoEdgeDlg() : CGuideCurveDlg(IDD) { m_Core.ResetSectionState(); }

CDetectTheoEdgeDlg::~CDetectTheoEdgeDlg() = default;

bool CDetectTheoEdgeDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    pickMode = PickModeObjects;
    CToolWindow* w = GetWindow();
    w->SetCaption(Caption);
    FillObjectList();
    for (const int id : AllControls)
        w->EnableControl(id, false);
    for (const int id : {IDC_REGION_SLIDER, IDC_SECTIONS_SLIDER, IDC_TANGENTS_SLIDER})
        w->SetSliderRange(id, 0, SliderMax);
    // The first entry is loaded at once, so the tool opens ready for picking. This needs the list
    // filled beforehand, because LoadObject reads the object's id from the entry's item data.
    if (w->GetItemCount(IDC_OBJECT) > 0) {
        w->SetCurrentItem(IDC_OBJECT, 0);
        SelectObject(0);
    }
    return true;
}

void CDetectTheoEdgeDlg::OnCommand(int id, int notifyCode)
{
    // The order of the branches is the stage check. Object choice and picking come first, Compute
    // carries its own test, region and sections lie behind the return for stages below 2, and the
    // output index lies behind the one for stages other than 3. At stage 2, for example, a scroll
    // of the tangents slider ends at that second return. A new branch has to go behind the test
    // its stage needs.
    CToolWindow* w = GetWindow();
    if (id == IDC_OBJECT && notifyCode == NotifySelChange)
        SelectObject(w->GetCurrentItem(IDC_OBJECT));
    else if (id == IDC_PICK && notifyCode == NotifyClicked)
        PickCurve();
    else if (id == IDC_COMPUTE && notifyCode == NotifyClicked && m_nStage >= 2)
        Compute();
    else if (m_nStage < 2)
        return;
    else if (id == IDC_REGION_SLIDER && notifyCode == NotifyScroll)
        SetRegion(w->GetSliderPos(IDC_REGION_SLIDER));
    else if (id == IDC_REGION && notifyCode == NotifyKillFocus)
        SetRegion(ReadCount(*w, IDC_REGION, w->GetSliderPos(IDC_REGION_SLIDER)));
    else if (id == IDC_SECTIONS_SLIDER && notifyCode == NotifyScroll)
        SetSections(w->GetSliderPos(IDC_SECTIONS_SLIDER));
    else if (id == IDC_SECTIONS && notifyCode == NotifyKillFocus)
        SetSections(ReadCount(*w, IDC_SECTIONS, w->GetSliderPos(IDC_SECTIONS_SLIDER)));
    else if (m_nStage != 3)
        return;
    else if (id == IDC_TANGENTS_SLIDER && notifyCode == NotifyScroll)
        SetOutputIndex(w->GetSliderPos(IDC_TANGENTS_SLIDER));
    else if (id == IDC_TANGENTS && notifyCode == NotifyKillFocus)
        SetOutputIndex(ReadCount(*w, IDC_TANGENTS, m_nOutputIndex));
}

void CDetectTheoEdgeDlg::SelectObject(int index)
{
    // Choosing the current entry again must not reload it, as that would throw away the guide and
    // the results. LoadObject stores the index before it loads, so an entry whose points were
    // refused also counts as current.
    if (index < 0 || index == m_nIndex)
        return;
    CToolWindow* w = GetWindow();
    for (const int id : AllControls)
        w->EnableControl(id, false);
    // The section lists belong to the previous object and go before the new points are loaded.
    m_Core.ClearSectionLists();
    if (LoadObject(index))
        w->EnableControl(IDC_PICK, true);
}

void CDetectTheoEdgeDlg::PickCurve()
{
    // A new guide makes region, sections and edges out of date, so their controls are disabled
    // until GuideFinished enables them again. Only the pick button stays available.
    if (m_nStage < 1)
        return;
    CToolWindow* w = GetWindow();
    for (const int id : AllControls)
        w->EnableControl(id, false);
    w->EnableControl(IDC_PICK, true);
    BeginGuide();
}

// Reached from OnEnd with at least two guide points at stage 1. The marker lines go because the
// overlay draws the guide itself from stage 2 on.
void CDetectTheoEdgeDlg::GuideFinished()
{
    ClearMarkers();
    const std::vector<float> guide = GuidePositions();
    std::vector<float> points = guide;
    std::vector<float*> guidePoints;
    // The core takes one pointer per point, and these point into the flat array: six floats give
    // two pointers, to elements 0 and 3. The array must not grow while they are in use.
    for (size_t k = 0; k + 2 < points.size(); k += 3)
        guidePoints.push_back(points.data() + k);
    // The guide is set first, since the distances and the samples both refer to it.
    m_Core.SetGuidePolyline(guidePoints.data(), static_cast<int>(guidePoints.size()));
    m_Core.MeasureDistanceToGuide();
    m_Core.SampleGuidePolyline(DefaultSections);
    CToolWindow* w = GetWindow();
    for (const int id : {IDC_REGION_SLIDER, IDC_SECTIONS_SLIDER, IDC_REGION, IDC_SECTIONS, IDC_NEIGHBOURHOOD,
                         IDC_TOLERANCE, IDC_PICK, IDC_COMPUTE})
        w->EnableControl(id, true);
    w->SetItemText(IDC_SECTIONS, std::to_string(DefaultSections));
    // Both lengths follow the point spacing of the loaded cloud: a spacing of 0.2 gives a
    // neighbourhood of 0.4 and a tolerance of 0.1.
    w->SetItemText(IDC_NEIGHBOURHOOD, FloatText(m_dSpacing * 2.0));
    w->SetItemText(IDC_TOLERANCE, FloatText(m_dSpacing * 0.5));
    w->SetItemText(IDC_REGION, std::to_string(DefaultRegion));
    m_Core.SetDistanceLimitPercent(DefaultRegion);
    w->SetSliderPos(IDC_REGION_SLIDER, DefaultRegion);
    w->SetSliderPos(IDC_SECTIONS_SLIDER, DefaultSections);
    // Set before the redraw, so that the overlay already shows the region, the guide and the
    // samples.
    m_nStage = 2;
    orvena::document::tools::RedrawViews(m_pDoc);
}

// Slider, field and member are kept equal here. The index selects the polylines for the preview
// and also those that OnOK adds.
void CDetectTheoEdgeDlg::SetOutputIndex(int index)
{
    CToolWindow* w = GetWindow();
    w->SetSliderPos(IDC_TANGENTS_SLIDER, index);
    w->SetItemText(IDC_TANGENTS, std::to_string(static_cast<unsigned>(index)));
    m_nOutputIndex = index;
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CDetectTheoEdgeDlg::Compute()
{
    CToolWindow* w = GetWindow();
    double neighbourhood = 0.0, tolerance = 0.0;
    // Both values are parsed before anything changes, so after a failure the stage and an earlier
    // result stay as they were.
    if (!NumericLocale::ParseDouble(w->GetItemText(IDC_NEIGHBOURHOOD), neighbourhood) ||
        !NumericLocale::ParseDouble(w->GetItemText(IDC_TOLERANCE), tolerance))
        return;
    {
        orvena::platform::WaitCursor wait;
        m_Core.ComputeTheoreticalEdge(static_cast<float>(tolerance), static_cast<float>(neighbourhood));
    }
    // OK becomes available only now, because OnOK adds nothing before stage 3.
    for (const int id : {IDC_TANGENTS_SLIDER, IDC_TANGENTS, static_cast<int>(IDOK)})
        w->EnableControl(id, true);
    w->SetItemText(IDC_TANGENTS, std::to_string(DefaultOutputIndex));
    m_nOutputIndex = DefaultOutputIndex;
    w->SetSliderPos(IDC_TANGENTS_SLIDER, DefaultOutputIndex);
    m_nStage = 3;
    orvena::document::tools::RedrawViews(m_pDoc);
}

int CDetectTheoEdgeDlg::TheoreticalPointCount() const
{
    // A negative count from the core is treated as no points.
    return std::max(0, m_Core.GetSectionPolylinePointCount(CFeatureCore::TheoreticalEdge, m_nOutputIndex));
}

std::vector<CGuideCurveDlg::Point> CDetectTheoEdgeDlg::SectionLine(int list, int count) const
{
    // A line shorter than the theoretical edge gives only the points it has.
    const int n = std::min(count, m_Core.GetSectionPolylinePointCount(list, m_nOutputIndex));
    std::vector<Point> line;
    // The core numbers polyline points from 1, so the last one is n itself. With n at 0 or below
    // the loop does not run and the line is empty.
    for (int k = 1; k <= n; ++k) {
        double xyz[3] = {};
        m_Core.GetSectionPolylinePoint(list, m_nOutputIndex, k, xyz);
        line.push_back({static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])});
    }
    return line;
}

CGuideCurveDlg::Overlay CDetectTheoEdgeDlg::BuildOverlay()
{
    // Stage 0 has no points, stage 1 shows them in one colour, and later stages colour them by
    // their distance to the guide.
    Overlay overlay;
    if (m_nStage == 0)
        return overlay;
    if (m_nStage == 1) {
        AddLoadedPoints(overlay, [](int) { return Loaded; });
        return overlay;
    }
    const double limit = m_Core.GetDistanceLimit();
    // The comparison is strict: with a limit of 5.0, a point at 4.9 is Near and one at exactly 5.0
    // is Far.
    AddLoadedPoints(overlay, [&](int i) { return m_Core.GetPointGuideDistance(i) < limit ? Near : Far; });
    AddGuideAndSamples(overlay);
    if (m_nStage == 3) {
        const int n = TheoreticalPointCount();
        const std::vector<Point> edge = SectionLine(CFeatureCore::TheoreticalEdge, n);
        const std::vector<Point> first = SectionLine(CFeatureCore::FirstSmoothEdge, n);
        const std::vector<Point> second = SectionLine(CFeatureCore::SecondSmoothEdge, n);
        overlay.strips.push_back({TheoreticalColour, edge});
        overlay.strips.push_back({SmoothColour, first});
        overlay.strips.push_back({SmoothColour, second});
        // Each connector runs from one smooth edge over the theoretical edge to the other, so it
        // needs the same index in all three lines. Lines of 10, 10 and 8 points give 8 connectors.
        const size_t common = std::min({edge.size(), first.size(), second.size()});
        for (size_t i = 0; i < common; ++i)
            overlay.strips.push_back({ConnectorColour, {first[i], edge[i], second[i]}});
    }
    return overlay;
}

void CDetectTheoEdgeDlg::OnOK()
{
    CORVADoc* doc = m_pDoc;
    if (doc && m_nStage == 3) {
        // The undo step is opened before the first cloud is added, so that the three additions
        // fall into it.
        doc->BeginUndoStep("Detect Theoretical Edge");
        CORVAObject* source = ChosenObject();
        const int n = TheoreticalPointCount();
        if (n > 0) {
            using orvena::registration::AddEdgeCloud;
            AddEdgeCloud(*doc, source, SectionLine(CFeatureCore::FirstSmoothEdge, n), "Smooth Edge", SmoothEdgeColour);
            AddEdgeCloud(*doc, source, SectionLine(CFeatureCore::SecondSmoothEdge, n), "Smooth Edge", SmoothEdgeColour);
            AddEdgeCloud(*doc, source, SectionLine(CFeatureCore::TheoreticalEdge, n), "Theoretical edge",
                         TheoreticalEdgeColour);
        }
    }
    orvena::document::tools::RedrawViews(doc);
    // The window is destroyed last, since PostNcDestroy clears the section lists that SectionLine
    // reads above.
    DestroyWindow();
}

void CDetectTheoEdgeDlg::OnCancel() { DestroyWindow(); }

void CDetectTheoEdgeDlg::PostNcDestroy()
{
    // Own working data is given up before the base class does its part of the closing.
    ReleaseWork();
    m_Core.ClearSectionLists();
    CInteractionDlg::PostNcDestroy();
}
