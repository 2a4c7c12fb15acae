/*
 * Copies the slices of an estimation run, keeps them in two coordinate frames and draws either one
 * slice or all of them over the working cloud. SetDebugData fills the slices in their own frames,
 * derives from them a second set in the common frame with the same indices, and last tells the
 * viewer frame how many there are. Drawing, extent and the moved working cloud all ask the viewer
 * frame for the current slice and use its number as an index, so the count and both sets must stay
 * equal in size. Clicks go to the viewer frame first, which gets the rebuild of the moved cloud as
 * a callback.
 */
#include "prepline/dialogs/CPLEstInlayDebugDlg.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "prepline/dialogs/PLViewerDrawing.h"

namespace {

namespace draw = orvena::pldraw;
using F = CPLViewerFrame;

// Each of these three tables pairs one label value with one colour: 5 with light blue, 7 with
// light green, 9 with light red. They stay separate so that DrawClassBoxes can switch each class
// by its own box.
const std::vector<draw::ClassCode>& Class3Codes()
{
    static const std::vector<draw::ClassCode> codes = {{5, {0.5f, 0.5f, 1.0f}}};
    return codes;
}
const std::vector<draw::ClassCode>& Class2Codes()
{
    static const std::vector<draw::ClassCode> codes = {{7, {0.5f, 1.0f, 0.5f}}};
    return codes;
}
const std::vector<draw::ClassCode>& Class1Codes()
{
    static const std::vector<draw::ClassCode> codes = {{9, {1.0f, 0.5f, 0.5f}}};
    return codes;
}

}   // namespace

CPLEstInlayDebugDlg::CPLEstInlayDebugDlg() : CInteractionDlg(IDD), m_Frame(*this) {}

CPLEstInlayDebugDlg::~CPLEstInlayDebugDlg() = default;

void CPLEstInlayDebugDlg::SetDebugData(const CObjPtCloud& work, const std::vector<CORVAPLInlaySlice>& slices,
                                       const CObjPtCloud& line)
{
    // The slices in their own frames: sections, candidates, frames, points and classes.
    m_Slices.clear();
    // After the clear, the resize makes fresh elements, so a field not copied below holds its
    // default and nothing from an earlier call.
    m_Slices.resize(slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
        const CORVAPLInlaySlice& from = slices[i];
        CORVAPLInlaySlice& s = m_Slices[i];
        s.Section = draw::CopiedCloud(from.Section.get());
        s.Candidates = draw::CopiedCloud(from.Candidates.get());
        std::copy(std::begin(from.Rotation), std::end(from.Rotation), s.Rotation);
        std::copy(std::begin(from.Translation), std::end(from.Translation), s.Translation);
        s.TrackPoint = from.TrackPoint;
        s.SmoothPoint = from.SmoothPoint;
        s.PointLabels = from.PointLabels;
        s.CandidateKinds = from.CandidateKinds;
    }

    m_ObjectCloud.Clear();
    m_ObjectCloud.m_vPoints = work.m_vPoints;
    // The points were assigned directly, so the box has to be recomputed before GetExtent can use
    // this cloud.
    m_ObjectCloud.ComputeBoundingBox();

    draw::MakeClosedLine(line, m_EstimatedLine);

    std::vector<const CObjPtCloud*> raw;
    for (const CORVAPLInlaySlice& s : m_Slices)
        raw.push_back(s.Section.get());
    // One height range is taken over all sections, so the axis in the single-slice view keeps its
    // length when the slice changes.
    draw::YRangeOf(raw, m_fYMin, m_fYMax);

    // The same slices back in the estimation frame.
    m_FrameSlices.clear();
    // Rotation and translation are not filled in this set: its points are already moved back, and
    // applying a slice's movement to them again would displace them.
    m_FrameSlices.resize(m_Slices.size());
    for (size_t i = 0; i < m_Slices.size(); ++i) {
        const CORVAPLInlaySlice& s = m_Slices[i];
        CORVAPLInlaySlice& d = m_FrameSlices[i];
        d.Section = draw::MovedBackCloud(s.Section.get(), s.Rotation, s.Translation);
        d.Candidates = draw::MovedBackCloud(s.Candidates.get(), s.Rotation, s.Translation);
        d.TrackPoint = draw::ToDetectionFrame(s.TrackPoint, s.Rotation, s.Translation);
        d.SmoothPoint = draw::ToDetectionFrame(s.SmoothPoint, s.Rotation, s.Translation);
        d.PointLabels = s.PointLabels;
        d.CandidateKinds = s.CandidateKinds;
    }
    m_Frame.SetSliceCount(static_cast<int>(m_Slices.size()));
}

bool CPLEstInlayDebugDlg::OnInitDialog()
{
    const bool ok = CInteractionDlg::OnInitDialog();
    CPLViewerFrame::InitialStates states;
    states.axis = 0;
    m_Frame.Open(states);
    return ok;
}

void CPLEstInlayDebugDlg::OnCommand(int id, int notifyCode)
{
    // The callback lets the viewer frame rebuild the moved working cloud as part of handling a
    // command; a true result ends the handling here.
    if (m_Frame.HandleCommand(id, notifyCode, [this] { BuildSliceFrameObject(); }))
        return;
    // The box 1364 is neither read nor handled here.
    if (id == F::IDC_UNDERCUT)
        return;
    CInteractionDlg::OnCommand(id, notifyCode);
}

void CPLEstInlayDebugDlg::PostNcDestroy()
{
    m_Frame.Close();
    CInteractionDlg::PostNcDestroy();
}

void CPLEstInlayDebugDlg::BuildSliceFrameObject()
{
    // Emptying comes before the test, so that no cloud of a formerly chosen slice stays behind
    // when there is none now.
    m_SliceFrameObject.Clear();
    if (!m_Frame.HasCurrentSlice())
        return;
    const CORVAPLInlaySlice& s = m_Slices[static_cast<size_t>(m_Frame.GetCurrentSlice())];
    // Each rebuild starts from the unmoved working cloud; moving the previous result again would
    // add up the movements of several slices.
    m_SliceFrameObject = m_ObjectCloud;
    draw::MoveToSliceFrame(m_SliceFrameObject, s.Rotation, s.Translation);
}

bool CPLEstInlayDebugDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!m_Frame.HasCurrentSlice())
        return false;
    const CORVAPLInlaySlice& s = m_Slices[static_cast<size_t>(m_Frame.GetCurrentSlice())];
    return m_Frame.ViewExtent(m_ObjectCloud, s.Section.get(), xMin, xMax, yMin, yMax, zMin, zMax);
}

void CPLEstInlayDebugDlg::Draw() { DrawOverlay(); }

void CPLEstInlayDebugDlg::DrawOverlay()
{
    if (!m_Frame.HasCurrentSlice())
        return;
    const float base = draw::BasePointSize(m_pApp);
    if (m_Frame.GetShowAll())
        DrawAllSlices(base);
    else
        DrawSingleSlice(base);
}

void CPLEstInlayDebugDlg::DrawClassBoxes(float base, const CORVAPLInlaySlice& s) const
{
    // The "correct" box switches the cloud and its class list as a pair, because the labels are
    // matched to the points of their own cloud: PointLabels to Section, CandidateKinds to
    // Candidates.
    const bool corrected = m_Frame.IsChecked(F::IDC_CORRECT) != 0;
    const CObjPtCloud* cloud = corrected ? s.Candidates.get() : s.Section.get();
    const std::vector<int>& classes = corrected ? s.CandidateKinds : s.PointLabels;
    if (m_Frame.IsChecked(F::IDC_CLASS3))
        draw::ClassCodes(base, cloud, classes, Class3Codes());
    if (m_Frame.IsChecked(F::IDC_CLASS2))
        draw::ClassCodes(base, cloud, classes, Class2Codes());
    if (m_Frame.IsChecked(F::IDC_CLASS1))
        draw::ClassCodes(base, cloud, classes, Class1Codes());
}

void CPLEstInlayDebugDlg::DrawSingleSlice(float base)
{
    CORVAPLInlaySlice& s = m_Slices[static_cast<size_t>(m_Frame.GetCurrentSlice())];
    draw::SliceViewAxisAndObject(m_Frame, base, m_fYMin, m_fYMax, m_SliceFrameObject);
    // Both radio buttons show the section points: the estimation has no second cloud.
    if (m_Frame.IsChecked(F::IDC_RAW))
        draw::RawCloud(s.Section.get(), false);
    if (m_Frame.IsChecked(F::IDC_SORTED))
        draw::RawCloud(s.Section.get(), false);
    DrawClassBoxes(base, s);
    if (m_Frame.IsChecked(F::IDC_PL)) {
        glColor3f(0.0f, 1.0f, 1.0f);
        draw::MarkerPoint(base, s.TrackPoint);
    }
    if (m_Frame.IsChecked(F::IDC_PL_FINAL)) {
        // The colour is OpenGL state and holds until the next glColor3f, so it is set twice:
        // orange for the direction line, yellow for the marker.
        glColor3f(1.0f, 0.5f, 0.0f);
        draw::DirectionLine(s.SmoothPoint);
        glColor3f(1.0f, 1.0f, 0.0f);
        draw::MarkerPoint(base, s.SmoothPoint);
    }
}

void CPLEstInlayDebugDlg::DrawAllSlices(float base)
{
    const int current = m_Frame.GetCurrentSlice();
    draw::AllSlicesAxisAndObject(m_Frame, base, m_ObjectCloud);
    const bool raw = m_Frame.IsChecked(F::IDC_RAW) != 0;
    const bool sorted = m_Frame.IsChecked(F::IDC_SORTED) != 0;
    for (size_t i = 0; i < m_FrameSlices.size(); ++i) {
        CORVAPLInlaySlice& d = m_FrameSlices[i];
        const bool isCurrent = static_cast<int>(i) == current;
        // The current slice is drawn even with the raw box off, so it can still be found among the
        // others.
        if (raw || isCurrent)
            draw::RawCloud(d.Section.get(), isCurrent);
        if (sorted)
            draw::RawCloud(d.Section.get(), isCurrent);
        DrawClassBoxes(base, d);
    }
    if (m_Frame.IsChecked(F::IDC_PL)) {
        glColor3f(0.0f, 1.0f, 1.0f);
        // The tracked points are joined in slice order, so the order of the slices decides the
        // course of the ring.
        std::vector<CORVAPt> points;
        points.reserve(m_FrameSlices.size());
        for (const CORVAPLInlaySlice& d : m_FrameSlices)
            points.push_back(d.TrackPoint);
        draw::ClosedStrip(base, points);
    }
    if (m_Frame.IsChecked(F::IDC_PL_FINAL)) {
        glColor3f(1.0f, 1.0f, 0.0f);
        // With all slices shown, this box draws the whole estimated line instead of the single
        // final points.
        m_EstimatedLine.Draw(1, 0);
    }
}
