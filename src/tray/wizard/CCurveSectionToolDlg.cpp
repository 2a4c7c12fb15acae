/*
 * Keeps two picks whose order alone says which part of a closed curve is meant.
 * ChooseShorterSection sets that order by measuring the curve both ways, and FlipSegment reverses
 * it whenever Space arrives through either key handler, after which OnSectionFlipped lets a
 * derived tool react. Wizard messages take a separate path and end in HandleToolCommand unless the
 * derived tool takes them earlier. The tags of the picks are indices into the curve, so they hold
 * only as long as the curve keeps its points.
 */
#include "tray/wizard/CCurveSectionToolDlg.h"

#include <GL/gl.h>

#include "core/CORVAApp.h"
#include "objects/document/CORVAView.h"

namespace {

constexpr int kFlipString = 397;
constexpr int kPickMarkerPixels = 10;
constexpr float kPickColour[3] = {0.0f, 1.0f, 0.1f};

}   // namespace

CCurveSectionToolDlg::CCurveSectionToolDlg(int templateId) : CStepToolDlg(templateId) { pickMode = PickModeObjects; }

bool CCurveSectionToolDlg::PreTranslateKey(int virtualKey)
{
    if (virtualKey != KeySpace)
        return false;
    FlipSegment();
    return true;
}

void CCurveSectionToolDlg::OnKeyDown(int virtualKey, int /*repeatCount*/, int /*keyFlags*/)
{
    PreTranslateKey(virtualKey);
}

void CCurveSectionToolDlg::Reposition()
{
    if (CToolWindow* window = GetWindow())
        window->DockBottomLeft(m_pView, 2);
}

void CCurveSectionToolDlg::OnWizardMessage(int code, void* pointer)
{
    const auto* text = static_cast<const std::string*>(pointer);
    // A text that is present but empty still counts as a text and goes straight to
    // HandleToolCommand.
    if (!text && HandleCommandWithoutText(code))
        return;
    HandleToolCommand(code, text ? *text : std::string());
}

bool CCurveSectionToolDlg::HandleCommandWithoutText(int /*code*/) { return false; }

void CCurveSectionToolDlg::FlipSegment()
{
    if (m_PickedPoints.GetNumPoints() != 2)
        return;
    m_PickedPoints.ReverseOrder();
    OnSectionFlipped();
}

// The picks and the section are the tool's own drawing.
void CCurveSectionToolDlg::OnSectionFlipped() { RedrawToolOverlay(); }

double CCurveSectionToolDlg::SectionMeasure(const CObjPtCloud& curve, int i, int j)
{
    const int count = curve.GetNumPoints();
    if (count == 0 || i < 0 || j < 0 || i >= count || j >= count)
        return 0.0;
    double sum = 0.0;
    // With 5 points, i = 3 and j = 1 pass the segments 3-4, 4-0 and 0-1, while the swapped call
    // passes 1-2 and 2-3. The range check above is what guarantees that k meets j and the loop
    // ends.
    for (int k = i; k != j; k = (k + 1) % count) {
        const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(k)];
        const CORVAPt& q = curve.m_vPoints[static_cast<size_t>((k + 1) % count)];
        const double dx = static_cast<double>(q.x) - p.x;
        const double dy = static_cast<double>(q.y) - p.y;
        const double dz = static_cast<double>(q.z) - p.z;
        sum += dx * dx + dy * dy + dz * dz;
    }
    return sum;
}

bool CCurveSectionToolDlg::IsCurvePoint(const CObjPtCloud* curve, const CORVAObject* object, int pointIndex)
{
    return curve && object == curve && pointIndex >= 0 && pointIndex < curve->GetNumPoints();
}

void CCurveSectionToolDlg::ChooseShorterSection(const CObjPtCloud& curve)
{
    if (m_PickedPoints.GetNumPoints() != 2)
        return;
    const int a = m_PickedPoints.m_vPoints[0].tag;
    const int b = m_PickedPoints.m_vPoints[1].tag;
    // A tag outside the curve measures 0 both ways, which leaves the picks in their order.
    if (SectionMeasure(curve, a, b) > SectionMeasure(curve, b, a))
        m_PickedPoints.ReverseOrder();
    if (m_pApp)
        m_pApp->SetStatusText(Text(kFlipString, "SPACE to flip segment"), 1);
}

void CCurveSectionToolDlg::DrawPickMarkers(CORVAView& view) const
{
    // Computed for the view being drawn, so the spheres keep their size on screen at each zoom.
    const float radius = view.PixelsToWorldLength(kPickMarkerPixels);
    glColor3fv(kPickColour);
    for (const CORVAPt& p : m_PickedPoints.m_vPoints) {
        const float centre[3] = {p.x, p.y, p.z};
        view.DrawSphere(centre, radius, true);
    }
}
