/*
 * Drives a curvature detector from a dialog and shows its state as an OpenGL overlay until OK
 * turns the found lines into point clouds. A calculation leads to stage 1, where two percentages
 * split the points; tracking leads to stage 2, where a minimal length filters the lines. Changing
 * a percentage in stage 2 goes back through EnterSegmentationStage, which discards the lines. The
 * detector keeps curvatures, histogram and lines, while the dialog keeps just the stage, the
 * percentages and the lengths, so BuildOverlay and OnOK ask the detector afresh each time.
 */
#include "registration/features/CSharpEdgeDetectionDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>

#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace {

// Defaults are factors, not lengths: with an average point distance of 0.2, the text 4.5 becomes a
// radius of 0.9 in ReadRadius.
constexpr const char* DefaultRadius = "4.5";
constexpr const char* DefaultTrackRadius = "4.5";
constexpr const char* DefaultCorrectionRadius = "3.0";
constexpr int DefaultPrePercentage = 85;
constexpr int SliderMax = 100;

// Overlay colours: at or above the fine threshold, below it; brighter while
// segmenting, dimmed under the tracked lines.
constexpr std::array<float, 3> SegmentHigh{1.0f, 0.0f, 0.0f};
constexpr std::array<float, 3> SegmentLow{0.4f, 0.4f, 0.4f};
constexpr std::array<float, 3> TrackedHigh{0.4f, 0.0f, 0.0f};
constexpr std::array<float, 3> TrackedLow{0.3f, 0.3f, 0.3f};

std::string IntText(int value) { return std::to_string(value); }

}   // namespace

// The dialog remembers the cloud by its id and looks it up again in OnOK. The body has to use
// m_pDetector, because the parameter is empty after the move. Without a detector the average
// distance stays 0.
CSharpEdgeDetectionDlg::CSharpEdgeDetectionDlg(CObjPointCloud& cloud,
                                               std::unique_ptr<orvena::registration::SharpEdgeDetector> detector)
    : CInteractionDlg(IDD), m_pDetector(std::move(detector)), m_nSourceId(cloud.GetId())
{
    if (m_pDetector) {
        m_pDetector->SetCloud(cloud);
        m_fAvgPointDistance = m_pDetector->GetAveragePointDistance();
    }
}

CSharpEdgeDetectionDlg::~CSharpEdgeDetectionDlg() = default;

bool CSharpEdgeDetectionDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    w->SetCaption(Caption);
    w->SetItemText(IDC_PLANE_RADIUS, DefaultRadius);
    for (const int slider : {IDC_PRE_SLIDER, IDC_FINE_SLIDER, IDC_LENGTH_SLIDER}) {
        w->SetSliderRange(slider, 0, SliderMax);
        w->SetSliderPos(slider, 0);
    }
    // At stage 0 the plane radius, the calculation and Cancel are the controls in use; the later
    // groups open as their stage is reached.
    EnableSegmentation(false);
    EnableTracking(false);
    EnableFilter(false);
    w->EnableControl(IDOK, false);
    w->EnableControl(IDC_PLANE_RADIUS, true);
    w->EnableControl(IDC_CALCULATE, true);
    w->EnableControl(IDCANCEL, true);
    return true;
}

void CSharpEdgeDetectionDlg::EnableSegmentation(bool enable)
{
    CToolWindow* w = GetWindow();
    for (const int id : {IDC_SEGMENTATION_GROUP, IDC_PRE_LABEL, IDC_PRE_SLIDER, IDC_PRE_EDIT, IDC_FINE_LABEL,
                         IDC_FINE_SLIDER, IDC_FINE_EDIT})
        w->EnableControl(id, enable);
}

void CSharpEdgeDetectionDlg::EnableTracking(bool enable)
{
    CToolWindow* w = GetWindow();
    for (const int id : {IDC_TRACKING_GROUP, IDC_TRACK_LABEL, IDC_TRACK_RADIUS, IDC_TRACK_UNIT, IDC_CORRECTION_LABEL,
                         IDC_CORRECTION_RADIUS, IDC_CORRECTION_UNIT, IDC_TRACK})
        w->EnableControl(id, enable);
}

void CSharpEdgeDetectionDlg::EnableFilter(bool enable)
{
    CToolWindow* w = GetWindow();
    for (const int id : {IDC_FILTER_GROUP, IDC_LENGTH_LABEL, IDC_LENGTH_SLIDER, IDC_LENGTH_EDIT})
        w->EnableControl(id, enable);
}

void CSharpEdgeDetectionDlg::SetHidden(int id)
{
    if (m_pDoc)
        if (CORVAViewSet* views = m_pDoc->GetViewSet())
            views->SetHiddenObject(id);
}

// Returns false for a text that does not parse and for a product that is not above 0, which
// includes an average distance of 0. In the second case value has already been overwritten, so
// callers may use it only after true.
bool CSharpEdgeDetectionDlg::ReadRadius(int id, float& value) const
{
    float factor = 0.0f;
    if (!NumericLocale::ParseFloat(GetWindow()->GetItemText(id), factor))
        return false;
    value = factor * m_fAvgPointDistance;
    return value > 0.0f;
}

// The result of the parse is not needed: value starts as previous, which callers set to the
// current setting, so a text without a number changes nothing.
int CSharpEdgeDetectionDlg::ReadInt(int id, int previous) const
{
    int value = previous;
    NumericLocale::ParseInt(GetWindow()->GetItemText(id), value);
    return value;
}

void CSharpEdgeDetectionDlg::OnCommand(int id, int notifyCode)
{
    // The handlers below use the detector without testing it, so this check has to stay ahead of
    // them.
    if (!m_pDetector)
        return;
    // Each command is tied to the stage that supplies its data: percentages and tracking need
    // curvatures, the length filter needs tracked lines. Sliders act on scrolling, edit fields
    // when they lose the focus.
    if (notifyCode == NotifyClicked && id == IDC_CALCULATE)
        CalculateCurvatures();
    else if (notifyCode == NotifyClicked && id == IDC_TRACK && m_nStage >= 1)
        TrackEdges();
    else if (notifyCode == NotifyScroll && id == IDC_PRE_SLIDER && m_nStage >= 1)
        SetPrePercentage(GetWindow()->GetSliderPos(IDC_PRE_SLIDER));
    else if (notifyCode == NotifyScroll && id == IDC_FINE_SLIDER && m_nStage >= 1)
        SetFinePercentage(GetWindow()->GetSliderPos(IDC_FINE_SLIDER));
    else if (notifyCode == NotifyKillFocus && id == IDC_PRE_EDIT && m_nStage >= 1)
        SetPrePercentage(ReadInt(IDC_PRE_EDIT, m_nPrePercentage));
    else if (notifyCode == NotifyKillFocus && id == IDC_FINE_EDIT && m_nStage >= 1)
        SetFinePercentage(ReadInt(IDC_FINE_EDIT, m_nFinePercentage));
    else if (notifyCode == NotifyScroll && id == IDC_LENGTH_SLIDER && m_nStage == 2)
        SetMinimalEdgeLengthFromSlider();
    else if (notifyCode == NotifyKillFocus && id == IDC_LENGTH_EDIT && m_nStage == 2)
        SetMinimalEdgeLengthFromEdit();
}

void CSharpEdgeDetectionDlg::CalculateCurvatures()
{
    float radius = 0.0f;
    if (!ReadRadius(IDC_PLANE_RADIUS, radius))
        return;
    {
        orvena::platform::WaitCursor wait;
        m_pDetector->ComputeCurvatures(radius);
    }
    CToolWindow* w = GetWindow();
    // Assigned directly instead of through SetPrePercentage, which returns early on an equal
    // value. A second calculation with the percentage still at 85 would then keep the histogram of
    // the old curvatures.
    m_nPrePercentage = DefaultPrePercentage;
    w->SetItemText(IDC_PRE_EDIT, IntText(m_nPrePercentage));
    w->SetSliderPos(IDC_PRE_SLIDER, m_nPrePercentage);
    ResetFineSegmentation();
    EnterSegmentationStage();
    SetHidden(m_nSourceId);
    orvena::document::tools::RedrawViews(m_pDoc);
}

// The fine percentage counts within the part that the pre-percentage selects, so it restarts at 0
// whenever that part changes. m_nPrePercentage must already hold its new value, because the
// histogram is built from it.
void CSharpEdgeDetectionDlg::ResetFineSegmentation()
{
    CToolWindow* w = GetWindow();
    m_nFinePercentage = 0;
    w->SetItemText(IDC_FINE_EDIT, "0");
    w->SetSliderPos(IDC_FINE_SLIDER, 0);
    m_pDetector->BuildUpperHistogram(m_nPrePercentage);
}

// Enters stage 1 after a calculation, or returns to it when a percentage changes in stage 2.
// Clearing the lines leaves OnOK nothing to add. Both tracking radii go back to their defaults, so
// typed values are lost on this path.
void CSharpEdgeDetectionDlg::EnterSegmentationStage()
{
    m_pDetector->ClearEdgeLines();
    CToolWindow* w = GetWindow();
    EnableSegmentation(true);
    w->SetItemText(IDC_TRACK_RADIUS, DefaultTrackRadius);
    w->SetItemText(IDC_CORRECTION_RADIUS, DefaultCorrectionRadius);
    EnableTracking(true);
    w->SetSliderPos(IDC_LENGTH_SLIDER, 0);
    EnableFilter(false);
    w->EnableControl(IDOK, false);
    m_nStage = 1;
}

void CSharpEdgeDetectionDlg::SetPrePercentage(int value)
{
    // A typed 150 becomes 100 and a negative number becomes 0, so field, slider and histogram
    // receive the same value.
    value = std::clamp(value, 0, SliderMax);
    if (value == m_nPrePercentage)
        return;
    m_nPrePercentage = value;
    GetWindow()->SetItemText(IDC_PRE_EDIT, IntText(value));
    GetWindow()->SetSliderPos(IDC_PRE_SLIDER, value);
    ResetFineSegmentation();
    // In stage 1 there are no lines to discard, and skipping the call keeps the tracking radii as
    // typed.
    if (m_nStage == 2)
        EnterSegmentationStage();
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CSharpEdgeDetectionDlg::SetFinePercentage(int value)
{
    value = std::clamp(value, 0, SliderMax);
    if (value == m_nFinePercentage)
        return;
    // The histogram stays as it is, since it depends on the pre-percentage alone; TrackEdges and
    // BuildOverlay ask for the threshold again.
    m_nFinePercentage = value;
    GetWindow()->SetItemText(IDC_FINE_EDIT, IntText(value));
    GetWindow()->SetSliderPos(IDC_FINE_SLIDER, value);
    if (m_nStage == 2)
        EnterSegmentationStage();
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CSharpEdgeDetectionDlg::TrackEdges()
{
    float trackRadius = 0.0f, correctionRadius = 0.0f;
    // Both radii are read before anything is cleared, so an unusable one leaves the earlier lines
    // and the stage as they were.
    if (!ReadRadius(IDC_TRACK_RADIUS, trackRadius) || !ReadRadius(IDC_CORRECTION_RADIUS, correctionRadius))
        return;
    m_pDetector->ClearEdgeLines();
    const float threshold = m_pDetector->GetUpperPercentile(m_nFinePercentage);
    {
        orvena::platform::WaitCursor wait;
        // The returned length is the full scale of the filter: slider position 100 stands for the
        // longest line. It is compared with numbers of points, not with distances.
        m_nLongestEdgeLength = m_pDetector->DetectEdgeLines(threshold, trackRadius, correctionRadius);
    }
    CToolWindow* w = GetWindow();
    w->SetSliderPos(IDC_LENGTH_SLIDER, 0);
    // A filter left from the previous run could hide new lines; with 0 all of them pass.
    m_nMinEdgeLength = 0;
    w->SetItemText(IDC_LENGTH_EDIT, "0");
    EnableFilter(true);
    w->EnableControl(IDOK, true);
    m_nStage = 2;
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CSharpEdgeDetectionDlg::SetMinimalEdgeLengthFromSlider()
{
    const int position = GetWindow()->GetSliderPos(IDC_LENGTH_SLIDER);
    // The added 0.01 offsets rounding before the cast truncates. With a longest line of 100,
    // position 29 would otherwise compute as 28.999... and give 28; with it the result is 29.
    const int length = static_cast<int>((static_cast<double>(position) + 0.01) / 100.0 * m_nLongestEdgeLength);
    if (length == m_nMinEdgeLength)
        return;
    m_nMinEdgeLength = length;
    GetWindow()->SetItemText(IDC_LENGTH_EDIT, IntText(length));
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CSharpEdgeDetectionDlg::SetMinimalEdgeLengthFromEdit()
{
    const int value = std::clamp(ReadInt(IDC_LENGTH_EDIT, m_nMinEdgeLength), 0, m_nLongestEdgeLength);
    // Written before the comparison, so that a limited entry is corrected even when nothing else
    // changes: with 40 as both current and longest length, a typed 60 turns back into 40.
    GetWindow()->SetItemText(IDC_LENGTH_EDIT, IntText(value));
    if (value == m_nMinEdgeLength)
        return;
    m_nMinEdgeLength = value;
    // Integer arithmetic rounds down: 30 of 40 gives 75, and 1 of 3 gives 33. The test avoids a
    // division by zero when tracking found no length.
    const int position = m_nLongestEdgeLength > 0 ? value * SliderMax / m_nLongestEdgeLength : 0;
    GetWindow()->SetSliderPos(IDC_LENGTH_SLIDER, position);
    orvena::document::tools::RedrawViews(m_pDoc);
}

CSharpEdgeDetectionDlg::Overlay CSharpEdgeDetectionDlg::BuildOverlay() const
{
    Overlay overlay;
    if (!m_pDetector || m_nStage == 0)
        return overlay;
    const float threshold = m_pDetector->GetUpperPercentile(m_nFinePercentage);
    const int n = m_pDetector->GetPointCount();
    // A negative count converted to size_t would ask for an enormous reservation, hence the lower
    // limit of 0.
    overlay.points.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        OverlayPoint p{};
        float curvature = 0.0f;
        m_pDetector->GetPointCurvature(i, p.x, p.y, p.z, curvature);
        // A curvature equal to the threshold counts as high.
        const bool high = curvature >= threshold;
        p.rgb = m_nStage == 1 ? (high ? SegmentHigh : SegmentLow) : (high ? TrackedHigh : TrackedLow);
        overlay.points.push_back(p);
    }
    if (m_nStage == 2)
        for (int l = 0; l < m_pDetector->GetEdgeLineCount(); ++l) {
            const auto& line = m_pDetector->GetEdgeLine(l);
            // A line with exactly the minimal number of points is kept. OnOK applies the same
            // limit, and the two must agree for the document to receive what is on screen.
            if (static_cast<int>(line.size()) >= m_nMinEdgeLength)
                overlay.lines.push_back(line);
        }
    return overlay;
}

void CSharpEdgeDetectionDlg::Draw()
{
    const Overlay overlay = BuildOverlay();
    if (overlay.points.empty() && overlay.lines.empty())
        return;
    // Saves the lighting switch and the current colour, which the drawing below changes. The early
    // return stands before the push, so every push meets its pop.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_POINTS);
    for (const OverlayPoint& p : overlay.points) {
        glColor3f(p.rgb[0], p.rgb[1], p.rgb[2]);
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    glColor3f(overlay.lineRgb[0], overlay.lineRgb[1], overlay.lineRgb[2]);
    for (const auto& line : overlay.lines) {
        // One strip for each line; a shared strip would join the end of one line to the start of
        // the next.
        glBegin(GL_LINE_STRIP);
        for (const auto& q : line)
            glVertex3f(q[0], q[1], q[2]);
        glEnd();
    }
    glPopAttrib();
}

void CSharpEdgeDetectionDlg::OnOK()
{
    CORVADoc* doc = m_pDoc;
    if (doc && m_pDetector && m_pDetector->GetEdgeLineCount() > 0) {
        doc->BeginUndoStep("Detect Sharp Edges");
        CORVAObject* source = doc->m_Objects.FindById(m_nSourceId);
        int created = 0;
        for (int l = 0; l < m_pDetector->GetEdgeLineCount(); ++l) {
            const auto& line = m_pDetector->GetEdgeLine(l);
            if (static_cast<int>(line.size()) < m_nMinEdgeLength)
                continue;
            auto* cloud = new CObjPointCloud(0, 1);
            doc->AddObject(source, cloud, 1);
            // The counter advances for kept lines only, so the names have no gaps: lines of 10, 3
            // and 8 points with a minimum of 5 become Sharp Edge 1 and Sharp Edge 2.
            cloud->SetStatus(NumericLocale::Format("Sharp Edge %d", ++created));
            cloud->SetDisplayMode(PolylineDisplayMode);
            cloud->SetColor(EdgeColour);
            for (const auto& q : line)
                cloud->AddNewPoint(q[0], q[1], q[2]);
            // Has to follow the loop, as the box depends on all points of the line.
            cloud->ComputeBoundingBox();
        }
    }
    orvena::document::tools::RedrawViews(doc);
    DestroyWindow();
}

void CSharpEdgeDetectionDlg::OnCancel() { DestroyWindow(); }

void CSharpEdgeDetectionDlg::PostNcDestroy()
{
    // Lifting the hiding and setting stage 0 both come before the redraw, so the views show the
    // source again and BuildOverlay returns an empty overlay.
    SetHidden(-1);
    m_nStage = 0;
    orvena::document::tools::RedrawViews(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}
