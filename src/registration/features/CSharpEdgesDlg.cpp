/*
 * Finds sharp edges on a chosen point or triangle cloud by driving the analysis in m_Core from a
 * dialog with stages 0 to 3. SelectObject loads the points, Calculate computes curvatures and a
 * threshold, and Track finds and smooths the lines; each step needs the one before it, and
 * repeating one first lowers the stage. The filter position and the choice of corrected points
 * live only in their controls, which VisibleLines reads on each call. The overlay and OnOK both go
 * through VisibleLines, so the document receives the lines that are on screen.
 */
#include "registration/features/CSharpEdgesDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <limits>
#include <string>

#include "core/CESCProgressBarDlg.h"
#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace {

constexpr int SliderMax = 100;
constexpr int RecordSize = 12;
// The corrected position takes the last three of the 12 doubles, indices 9 to 11; the uncorrected
// one takes indices 0 to 2.
constexpr int CorrectedOffset = 9;

using Rgb = std::array<float, 3>;
constexpr Rgb Loaded{1.0f, 1.0f, 1.0f};
constexpr Rgb AboveThreshold{1.0f, 0.0f, 0.0f};
constexpr Rgb BelowThreshold{0.4f, 0.4f, 0.4f};
constexpr Rgb TrackedAbove{0.2f, 0.0f, 0.0f};
constexpr Rgb TrackedBelow{0.2f, 0.2f, 0.2f};
constexpr Rgb LineColour{0.0f, 0.4f, 0.9f};

std::string FloatText(double value) { return NumericLocale::Format("%f", value); }

}   // namespace

// The analysis state is set up here, so that SelectObject can load points at once. SelectObject
// frees and sets it up again before a further load, and PostNcDestroy frees it at the end.
CSharpEdgesDlg::CSharpEdgesDlg() : CInteractionDlg(IDD) { m_Core.InitEdgeAnalysis(); }

CSharpEdgesDlg::~CSharpEdgesDlg() = default;

bool CSharpEdgesDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    w->SetCaption(Caption);
    w->ResetContent(IDC_OBJECT);
    // Each entry carries the object's id as its data, which SelectObject reads back. A list
    // position would not lead to the object, because other kinds are left out.
    if (m_pDoc)
        for (CORVAObject* o = m_pDoc->m_Objects.GetFirst(); o; o = o->GetNext())
            if (o->GetKind() == kindPointCloud || o->GetKind() == kindTriangCloud)
                w->AddItem(IDC_OBJECT, o->GetDisplayName(), o->GetId());
    for (const int id : {IDC_RADIUS, IDC_CALCULATE, IDC_THRESHOLD_SLIDER, IDC_THRESHOLD, IDC_TRACK_RADIUS, IDC_TRACK,
                         IDC_FILTER_SLIDER, IDC_FILTER, IDC_CORRECTION_RADIUS, IDC_USE_CORRECTION, IDOK})
        w->EnableControl(id, false);
    w->SetSliderRange(IDC_THRESHOLD_SLIDER, 0, SliderMax);
    w->SetSliderRange(IDC_FILTER_SLIDER, 0, SliderMax);
    m_nStage = 0;
    if (w->GetItemCount(IDC_OBJECT) > 0) {
        w->SetCurrentItem(IDC_OBJECT, 0);
        SelectObject(0);
    }
    return true;
}

// Looks the object up by id on each call instead of keeping a pointer, so that no pointer has to
// stay valid while the tool is open. Callers must expect null.
CORVAObject* CSharpEdgesDlg::ChosenObject() const
{
    return m_pDoc && m_nObjectId >= 0 ? m_pDoc->m_Objects.FindById(m_nObjectId) : nullptr;
}

void CSharpEdgesDlg::SetHidden(int id)
{
    if (m_pDoc)
        if (CORVAViewSet* views = m_pDoc->GetViewSet())
            views->SetHiddenObject(id);
}

void CSharpEdgesDlg::OnCommand(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    if (id == IDC_OBJECT && notifyCode == NotifySelChange)
        SelectObject(w->GetCurrentItem(IDC_OBJECT));
    else if (id == IDC_CALCULATE && notifyCode == NotifyClicked && m_nStage >= 1)
        Calculate();
    else if (id == IDC_TRACK && notifyCode == NotifyClicked && m_nStage >= 2)
        Track();
    else if (id == IDC_THRESHOLD_SLIDER && notifyCode == NotifyScroll && m_nStage >= 2)
        SetThresholdPercent(w->GetSliderPos(IDC_THRESHOLD_SLIDER));
    else if (id == IDC_THRESHOLD && notifyCode == NotifyKillFocus && m_nStage >= 2) {
        // Starts from the slider position, so a text without a number falls back to it. The value
        // then goes through the slider and is read back, which makes text and threshold follow the
        // position that the slider took.
        int value = w->GetSliderPos(IDC_THRESHOLD_SLIDER);
        NumericLocale::ParseInt(w->GetItemText(IDC_THRESHOLD), value);
        w->SetSliderPos(IDC_THRESHOLD_SLIDER, value);
        SetThresholdPercent(w->GetSliderPos(IDC_THRESHOLD_SLIDER));
    } else if (id == IDC_FILTER_SLIDER && notifyCode == NotifyScroll && m_nStage == 3) {
        // Nothing else has to be stored, since VisibleLines reads the slider while the redraw
        // builds the overlay.
        w->SetItemText(IDC_FILTER, std::to_string(w->GetSliderPos(IDC_FILTER_SLIDER)));
        orvena::document::tools::RedrawViews(m_pDoc);
    } else if (id == IDC_FILTER && notifyCode == NotifyKillFocus && m_nStage == 3) {
        int value = w->GetSliderPos(IDC_FILTER_SLIDER);
        NumericLocale::ParseInt(w->GetItemText(IDC_FILTER), value);
        w->SetSliderPos(IDC_FILTER_SLIDER, value);
    } else if (id == IDC_USE_CORRECTION && notifyCode == NotifyClicked)
        orvena::document::tools::RedrawViews(m_pDoc);
}

void CSharpEdgesDlg::SelectObject(int index)
{
    if (index < 0 || index == m_nIndex)
        return;
    orvena::platform::WaitCursor wait;
    CToolWindow* w = GetWindow();
    // Recorded before the load, so choosing a refused object again does not repeat the attempt.
    m_nIndex = index;
    // Any stage above 0 means that points are loaded. They are dropped together with the
    // curvatures and lines computed from them before the next object comes in.
    if (m_nStage != 0) {
        m_Core.FreeEdgeAnalysis();
        m_Core.InitEdgeAnalysis();
        m_nStage = 0;
    }
    m_nObjectId = w->GetItemData(IDC_OBJECT, index);
    // The kernel takes the coordinates as three parallel arrays. The two branches differ only in
    // the point type; an object of neither class leaves the arrays empty.
    std::vector<float> x, y, z;
    CORVAObject* object = ChosenObject();
    if (auto* cloud = dynamic_cast<CObjPointCloud*>(object)) {
        for (int i = 0; i < cloud->GetNumPoints(); ++i) {
            const CORVAPoint* p = cloud->GetPoint(i);
            x.push_back(p->x), y.push_back(p->y), z.push_back(p->z);
        }
    } else if (auto* triangles = dynamic_cast<CObjTriangCloud*>(object)) {
        for (int i = 0; i < triangles->GetNumPoints(); ++i) {
            const CSTLDuplexPoint* p = triangles->GetPoint(i);
            x.push_back(p->x), y.push_back(p->y), z.push_back(p->z);
        }
    }
    for (const int id : {IDC_RADIUS, IDC_CALCULATE, IDC_THRESHOLD_SLIDER, IDC_THRESHOLD, IDC_TRACK_RADIUS, IDC_TRACK,
                         IDC_FILTER_SLIDER, IDC_FILTER, IDC_CORRECTION_RADIUS, IDC_USE_CORRECTION, IDOK})
        w->EnableControl(id, false);
    // Points the kernel refuses leave nothing to compute on.
    if (!object || m_Core.LoadEdgeAnalysisPoints(static_cast<int>(x.size()), x.data(), y.data(), z.data()) != 0) {
        // The stage is still 0 here, so the overlay is empty. Showing the previously hidden object
        // again keeps it from vanishing along with its overlay.
        SetHidden(-1);
        orvena::document::tools::RedrawViews(m_pDoc);
        return;
    }
    m_dSpacing = m_Core.GetEdgeAnalysisSpacing();
    m_nStage = 1;
    w->EnableControl(IDC_RADIUS, true);
    w->EnableControl(IDC_CALCULATE, true);
    // Suggests three point spacings: a spacing of 0.5 gives 1.500000. These radii are lengths, not
    // factors of the spacing.
    w->SetItemText(IDC_RADIUS, FloatText(m_dSpacing * 3.0));
    // The overlay now draws the points itself, so the object is hidden until another one is chosen
    // or the tool closes.
    SetHidden(m_nObjectId);
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CSharpEdgesDlg::Calculate()
{
    // Falls back to loaded points before anything can fail. A radius that does not parse or a
    // failed computation then leaves stage 1, at which OnCommand refuses tracking and threshold
    // changes.
    if (m_nStage != 1) {
        m_nStage = 1;
        orvena::document::tools::RedrawViews(m_pDoc);
    }
    CToolWindow* w = GetWindow();
    double radius = 0.0;
    if (!NumericLocale::ParseDouble(w->GetItemText(IDC_RADIUS), radius))
        return;
    auto* progress = new CESCProgressBarDlg;
    progress->SetTitle(ProgressTitle);
    progress->Create();
    m_Core.SetProgressWindow(progress);
    int result = -1;
    {
        orvena::platform::WaitCursor wait;
        m_Core.SetEdgeAnalysisRadius(radius, 0.0);
        result = m_Core.ComputePointCurvatures();
    }
    // Detached before the window is destroyed, and before the result is tested, so the kernel does
    // not keep a pointer to a destroyed window even after a failure.
    m_Core.SetProgressWindow(nullptr);
    progress->DestroyWindow();
    if (result != 0)
        return;
    // The fraction comes from the kernel, where SetThresholdPercent stores it, and the threshold
    // is worked out again because the curvatures are new.
    const double fraction = m_Core.GetQuantileFraction();
    m_Core.SetCurvatureThreshold(m_Core.GetCurvatureQuantile(fraction, QuantileBins));
    for (const int id :
         {IDC_TRACK_RADIUS, IDC_CORRECTION_RADIUS, IDC_USE_CORRECTION, IDC_TRACK, IDC_THRESHOLD, IDC_THRESHOLD_SLIDER})
        w->EnableControl(id, true);
    w->SetItemText(IDC_TRACK_RADIUS, FloatText(m_dSpacing * 3.5));
    w->SetItemText(IDC_CORRECTION_RADIUS, FloatText(m_dSpacing * 2.0));
    w->SetCheck(IDC_USE_CORRECTION, 1);
    // The small addition offsets rounding before the cast truncates: 0.29 times 100 computes as
    // 28.999... and would otherwise show as 28.
    const int percent = static_cast<int>(fraction * 100.0 + 1e-9);
    w->SetSliderPos(IDC_THRESHOLD_SLIDER, percent);
    w->SetItemText(IDC_THRESHOLD, std::to_string(percent));
    // Lines from an earlier tracking no longer match the curvatures, so OK and the filter wait for
    // Track.
    for (const int id : {IDOK, IDC_FILTER, IDC_FILTER_SLIDER})
        w->EnableControl(id, false);
    m_nStage = 2;
    orvena::document::tools::RedrawViews(m_pDoc);
}

// Turns a percentage into a quantile of the curvatures: 85 becomes 0.85, and the curvature at that
// quantile becomes the threshold. The stage is kept, so in stage 3 the points change colour while
// the tracked lines stay until Track runs again.
void CSharpEdgesDlg::SetThresholdPercent(int percent)
{
    GetWindow()->SetItemText(IDC_THRESHOLD, std::to_string(percent));
    const double fraction = percent * 0.01;
    m_Core.SetQuantileFraction(fraction);
    m_Core.SetCurvatureThreshold(m_Core.GetCurvatureQuantile(fraction, QuantileBins));
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CSharpEdgesDlg::Track()
{
    // As in Calculate, the stage drops first, so a radius text that does not parse takes the old
    // lines off the overlay.
    if (m_nStage != 2) {
        m_nStage = 2;
        orvena::document::tools::RedrawViews(m_pDoc);
    }
    CToolWindow* w = GetWindow();
    double radius = 0.0, correction = 0.0;
    if (!NumericLocale::ParseDouble(w->GetItemText(IDC_TRACK_RADIUS), radius) ||
        !NumericLocale::ParseDouble(w->GetItemText(IDC_CORRECTION_RADIUS), correction))
        return;
    {
        orvena::platform::WaitCursor wait;
        // Replaces the radius that Calculate had set for the curvatures; Calculate sets its own
        // again on its next run.
        m_Core.SetEdgeAnalysisRadius(radius, 0.0);
        m_Core.DetectSharpEdgeLines(TrackFactor);
        // Has to follow the detection, since it works on the lines found there. The correction
        // radius is used in this step alone.
        m_Core.SmoothSharpEdgeLines(correction);
    }
    for (const int id : {IDOK, IDC_FILTER, IDC_FILTER_SLIDER})
        w->EnableControl(id, true);
    // Position 0 goes with the text 0, so each tracking starts from the same filter setting
    // instead of the previous one.
    w->SetSliderPos(IDC_FILTER_SLIDER, 0);
    w->SetItemText(IDC_FILTER, "0");
    m_nStage = 3;
    orvena::document::tools::RedrawViews(m_pDoc);
}

std::vector<std::vector<std::array<float, 3>>> CSharpEdgesDlg::VisibleLines()
{
    std::vector<std::vector<std::array<float, 3>>> lines;
    // Marks the lines in the kernel list according to the slider; the loop below then skips the
    // marked ones. Without this call it would read the marks of an earlier position.
    m_Core.SetFilteredEdgeLinePercent(&m_Core.m_pEdgeLines, GetWindow()->GetSliderPos(IDC_FILTER_SLIDER));
    const bool corrected = GetWindow()->GetCheck(IDC_USE_CORRECTION) == 1;
    const int count = CFeatureCore::GetPolylineCount(m_Core.m_pEdgeLines);
    // Lines and points count from 1 in the kernel list, so both loops include their upper bound.
    for (int l = 1; l <= count; ++l) {
        if (CFeatureCore::GetPolylineFiltered(m_Core.m_pEdgeLines, l) != 0)
            continue;
        std::vector<std::array<float, 3>> line;
        const int n = CFeatureCore::GetPolylinePointCount(m_Core.m_pEdgeLines, l);
        for (int k = 1; k <= n; ++k) {
            double record[RecordSize];
            CFeatureCore::GetPolylinePoint(m_Core.m_pEdgeLines, l, k, record);
            const double* p = corrected ? record + CorrectedOffset : record;
            line.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

CSharpEdgesDlg::Overlay CSharpEdgesDlg::BuildOverlay()
{
    Overlay overlay;
    if (m_nStage == 0)
        return overlay;
    const double threshold = m_Core.GetCurvatureThreshold();
    const int n = m_Core.GetPointCount();
    for (int i = 0; i < n; ++i) {
        double x = 0, y = 0, z = 0, c = 0;
        m_Core.GetPointCurvature(i, x, y, z, c);
        // Strictly above: a curvature equal to the threshold gets the colour for below. In stage 1
        // the result is not used, as all points share one colour.
        const bool above = c > threshold;
        const Rgb rgb = m_nStage == 1   ? Loaded
                        : m_nStage == 2 ? (above ? AboveThreshold : BelowThreshold)
                                        : (above ? TrackedAbove : TrackedBelow);
        // Each overlay point holds six floats, position first and then colour, the order in which
        // Draw reads them.
        overlay.points.push_back(
            {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), rgb[0], rgb[1], rgb[2]});
    }
    if (m_nStage == 3)
        overlay.lines = VisibleLines();
    return overlay;
}

void CSharpEdgesDlg::Draw()
{
    const Overlay overlay = BuildOverlay();
    if (overlay.points.empty() && overlay.lines.empty())
        return;
    // The state changed here is the lighting switch and the current colour; both come back with
    // the pop at the end, so the rest of the view is drawn as before.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_POINTS);
    for (const auto& p : overlay.points) {
        glColor3f(p[3], p[4], p[5]);
        glVertex3f(p[0], p[1], p[2]);
    }
    glEnd();
    glColor3f(LineColour[0], LineColour[1], LineColour[2]);
    for (const auto& line : overlay.lines) {
        glBegin(GL_LINE_STRIP);
        for (const auto& q : line)
            glVertex3f(q[0], q[1], q[2]);
        glEnd();
    }
    glPopAttrib();
}

void CSharpEdgesDlg::OnOK()
{
    CORVADoc* doc = m_pDoc;
    if (doc && m_nStage == 3) {
        doc->BeginUndoStep("Detect Sharp Edges");
        CORVAObject* source = ChosenObject();
        // Reads the slider and the check box, so it has to run before DestroyWindow.
        for (const auto& line : VisibleLines()) {
            auto* cloud = new CObjPointCloud(0, 1);
            doc->AddObject(source, cloud, 1);
            cloud->SetStatus("Sharp Edge");
            cloud->SetDisplayMode(PolylineDisplayMode);
            cloud->SetColor(EdgeColour);
            // The order is minimum and maximum for x, then y, then z. Each pair starts reversed,
            // so the first point sets both ends. Points (1, 2, 3) and (4, 0, 3) give 1, 4, 0, 2,
            // 3, 3. The maximum starts at the negated max() because min() of a float is the
            // smallest positive normal value.
            float box[6] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
            for (const auto& q : line) {
                cloud->AddNewPoint(q[0], q[1], q[2]);
                for (int k = 0; k < 3; ++k) {
                    box[2 * k] = std::min(box[2 * k], q[k]);
                    box[2 * k + 1] = std::max(box[2 * k + 1], q[k]);
                }
            }
            // A line without points would hand over the reversed start values as a box.
            if (!line.empty())
                cloud->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        }
    }
    orvena::document::tools::RedrawViews(doc);
    DestroyWindow();
}

void CSharpEdgesDlg::OnCancel() { DestroyWindow(); }

void CSharpEdgesDlg::PostNcDestroy()
{
    // With stage 0, BuildOverlay returns before it touches the kernel, whose data is released just
    // below.
    m_nStage = 0;
    SetHidden(-1);
    // The line list is emptied while the analysis still exists, and only then is the analysis
    // freed.
    CFeatureCore::ClearPolylineList(&m_Core.m_pEdgeLines);
    m_Core.FreeEdgeAnalysis();
    CInteractionDlg::PostNcDestroy();
}
