/*
 * Shows one detection run in a dialog, either as a single slice in its own plane or with the
 * slices together around the object. SetDebugData copies the run and keeps the slices twice, in
 * their slice frames and moved back to the detection frame, so that drawing only picks the fitting
 * set. It has to run before the dialog is created. After that m_Frame holds the current slice and
 * the check boxes; commands go to it first, and Draw reads its state. When the slice changes, the
 * object is transformed into the new slice's frame and kept for the single view.
 */
#include "prepline/dialogs/CPLDebugDlg.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "prepline/dialogs/PLViewerDrawing.h"

namespace {

using orvena::pldraw::ToDetectionFrame;
using orvena::pldraw::ToSliceFrame;

void Line(const CORVAPt& a, const CORVAPt& b)
{
    glBegin(GL_LINES);
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
    glEnd();
}

}   // namespace

// The frame gets a reference to the dialog that contains it, so the two live and end together.
CPLDebugDlg::CPLDebugDlg() : CInteractionDlg(IDD), m_Frame(*this) {}

CPLDebugDlg::~CPLDebugDlg() = default;

// Takes over copies of everything, so the caller's data may go away afterwards. A null runs
// pointer means that there are no undercut runs to show.
void CPLDebugDlg::SetDebugData(const CObjPtCloud& work, const std::vector<CORVAPLSlice>& slices,
                               const CObjPtCloud& line, const std::vector<std::unique_ptr<CObjPtCloud>>* runs)
{
    // The slices in their own frames: deep copies.
    m_Slices = slices;
    // The boxes are computed on the copies, which leaves the caller's slices unchanged. Any of the
    // three clouds may be missing.
    for (CORVAPLSlice& s : m_Slices)
        for (CObjPtCloud* cloud : {s.SliceCloud.get(), s.ProfileCloud.get(), s.CandidateCloud.get()})
            if (cloud)
                cloud->ComputeBoundingBox();

    m_ObjectCloud.Clear();
    m_ObjectCloud.m_vPoints = work.m_vPoints;
    m_ObjectCloud.ComputeBoundingBox();

    orvena::pldraw::MakeClosedLine(line, m_FinalLine);

    m_Runs.clear();
    if (runs) {
        m_Runs.resize(runs->size());
        for (size_t i = 0; i < runs->size(); ++i) {
            CObjPtCloud& run = m_Runs[i];
            // A missing run stays in the list as an empty cloud. Dropping it would shift the later
            // ones and break the pairing by index in DrawAllSlices.
            if ((*runs)[i])
                run.m_vPoints = (*runs)[i]->m_vPoints;
            run.ComputeBoundingBox();
            run.SetPointSize(2.0f);
            run.SetDisplayMode(dispPolyline);
            // A run with one point per slice goes all the way round and is drawn closed. With 72
            // slices, a run of 72 points closes, while one of 20 points stays an open arc.
            if (run.GetNumPoints() == static_cast<int>(m_Slices.size()))
                run.m_cDrawFlags |= CObjPtCloud::drawClosed;
        }
    }

    std::vector<const CObjPtCloud*> raw;
    for (const CORVAPLSlice& s : m_Slices)
        raw.push_back(s.SliceCloud.get());
    // One height range is taken over the raw sections of all slices, so the axis in the single
    // view does not change its length from slice to slice.
    orvena::pldraw::YRangeOf(raw, m_fYMin, m_fYMax);

    // Clearing before the resize gives fresh slices on a repeated call; without it, the undercut
    // points appended below would pile up on the earlier ones.
    m_DetectionSlices.clear();
    m_DetectionSlices.resize(m_Slices.size());
    for (size_t i = 0; i < m_Slices.size(); ++i) {
        const CORVAPLSlice& s = m_Slices[i];
        CORVAPLSlice& d = m_DetectionSlices[i];
        const float* r = s.SliceRotation;
        const float* t = s.SliceTranslation;
        std::copy(r, r + 9, d.SliceRotation);
        std::copy(t, t + 3, d.SliceTranslation);
        // Moving back undoes the slice's own rotation and translation, which brings the sections
        // together around the object. Labels need no transform and are copied as they are.
        d.SliceCloud = orvena::pldraw::MovedBackCloud(s.SliceCloud.get(), r, t);
        d.ProfileCloud = orvena::pldraw::MovedBackCloud(s.ProfileCloud.get(), r, t);
        d.CandidateCloud = orvena::pldraw::MovedBackCloud(s.CandidateCloud.get(), r, t);
        d.TrackedPoint = ToDetectionFrame(s.TrackedPoint, r, t);
        d.SmoothedPoint = ToDetectionFrame(s.SmoothedPoint, r, t);
        d.ProfileLabels = s.ProfileLabels;
        d.CandidateLabels = s.CandidateLabels;
        for (const CORVAPt& q : s.UndercutCloud.m_vPoints)
            d.UndercutCloud.m_vPoints.push_back(ToDetectionFrame(q, r, t));
        d.UndercutCloud.ComputeBoundingBox();
    }
    m_Frame.SetSliceCount(static_cast<int>(m_Slices.size()));
}

bool CPLDebugDlg::OnInitDialog()
{
    const bool ok = CInteractionDlg::OnInitDialog();
    m_Frame.Open(CPLViewerFrame::InitialStates{});
    return ok;
}

// The frame gets the first chance at a command, together with the function that rebuilds the
// object for a new slice. The undercut box is specific to this dialog and needs only a redraw;
// anything else goes to the base class.
void CPLDebugDlg::OnCommand(int id, int notifyCode)
{
    if (m_Frame.HandleCommand(id, notifyCode, [this] { BuildSliceFrameObject(); }))
        return;
    if (id == CPLViewerFrame::IDC_UNDERCUT) {
        m_Frame.Redraw();
        return;
    }
    CInteractionDlg::OnCommand(id, notifyCode);
}

// The base class comes last, because the calls before it still use m_Frame, a member of this
// dialog.
void CPLDebugDlg::PostNcDestroy()
{
    m_Frame.Close();
    m_Frame.Refit();
    CInteractionDlg::PostNcDestroy();
}

// Transforms the whole object into the current slice's frame once and keeps the result, so drawing
// does not repeat the work. Without a current slice the object is left empty.
void CPLDebugDlg::BuildSliceFrameObject()
{
    m_SliceFrameObject.Clear();
    if (!m_Frame.HasCurrentSlice())
        return;
    const CORVAPLSlice& s = m_Slices[static_cast<size_t>(m_Frame.GetCurrentSlice())];
    m_SliceFrameObject.m_vPoints.reserve(m_ObjectCloud.m_vPoints.size());
    for (const CORVAPt& p : m_ObjectCloud.m_vPoints) {
        CORVAPt q = ToSliceFrame(p, s.SliceRotation, s.SliceTranslation);
        // Normal, colour and tag are reset, so marks left on the points by the detection do not
        // show up in the view.
        q.nx = q.ny = q.nz = 0.0f;
        q.colour = CORVAPt::DefaultColour;
        q.tag = 0;
        m_SliceFrameObject.m_vPoints.push_back(q);
    }
    m_SliceFrameObject.ComputeBoundingBox();
}

// Returns false without touching the limits when there is no current slice; otherwise the frame
// works them out from the object and the slice's section.
bool CPLDebugDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!m_Frame.HasCurrentSlice())
        return false;
    const CORVAPLSlice& s = m_Slices[static_cast<size_t>(m_Frame.GetCurrentSlice())];
    return m_Frame.ViewExtent(m_ObjectCloud, s.SliceCloud.get(), xMin, xMax, yMin, yMax, zMin, zMax);
}

float CPLDebugDlg::BasePointSize() const { return orvena::pldraw::BasePointSize(m_pApp); }

void CPLDebugDlg::Draw()
{
    if (!m_Frame.HasCurrentSlice())
        return;
    const float base = BasePointSize();
    if (m_Frame.GetShowAll())
        DrawAllSlices(base);
    else
        DrawSingleSlice(base);
}

// Draws from m_Slices, whose clouds and points are in the slice's own frame, matching
// m_SliceFrameObject.
void CPLDebugDlg::DrawSingleSlice(float base)
{
    namespace draw = orvena::pldraw;
    using F = CPLViewerFrame;
    const int c = m_Frame.GetCurrentSlice();
    CORVAPLSlice& s = m_Slices[static_cast<size_t>(c)];
    draw::SliceViewAxisAndObject(m_Frame, base, m_fYMin, m_fYMax, m_SliceFrameObject);
    if (m_Frame.IsChecked(F::IDC_RAW))
        draw::RawCloud(s.SliceCloud.get(), false);
    if (m_Frame.IsChecked(F::IDC_SORTED))
        draw::SortedCloud(base, s.ProfileCloud.get(), false);
    const bool corrected = m_Frame.IsChecked(F::IDC_CORRECT) != 0;
    // Cloud and labels must switch together, since the labels belong to the points of their own
    // cloud.
    draw::ClassBoxes(base, corrected ? s.CandidateCloud.get() : s.ProfileCloud.get(),
                     corrected ? s.CandidateLabels : s.ProfileLabels, m_Frame.IsChecked(F::IDC_CLASS1) != 0,
                     m_Frame.IsChecked(F::IDC_CLASS2) != 0, m_Frame.IsChecked(F::IDC_CLASS3) != 0);
    if (m_Frame.IsChecked(F::IDC_UNDERCUT))
        draw::UndercutPoints(base, s.UndercutCloud, true);
    if (m_Frame.IsChecked(F::IDC_PL)) {
        glColor3f(1.0f, 0.25f, 0.25f);
        // The shared tracks come from the application and are skipped without one; the slice's own
        // tracked point is still drawn.
        if (m_pApp)
            draw::TrackPointsOnSlice(base, m_pApp->m_SharedData, static_cast<int>(m_Slices.size()), c, s.SliceRotation,
                                     s.SliceTranslation);
        glColor3f(0.0f, 1.0f, 1.0f);
        draw::MarkerPoint(base, s.TrackedPoint);
    }
    if (m_Frame.IsChecked(F::IDC_PL_FINAL)) {
        const CORVAPt& p = s.SmoothedPoint;
        glColor3f(1.0f, 0.5f, 0.0f);
        draw::DirectionLine(p);
        glColor3f(1.0f, 1.0f, 0.0f);
        draw::MarkerPoint(base, p);
    }
}

// Draws from m_DetectionSlices, so the sections, points and object share the detection frame.
void CPLDebugDlg::DrawAllSlices(float base)
{
    namespace draw = orvena::pldraw;
    using F = CPLViewerFrame;
    const int current = m_Frame.GetCurrentSlice();
    draw::AllSlicesAxisAndObject(m_Frame, base, m_ObjectCloud);
    const bool raw = m_Frame.IsChecked(F::IDC_RAW) != 0;
    const bool sorted = m_Frame.IsChecked(F::IDC_SORTED) != 0;
    const bool corrected = m_Frame.IsChecked(F::IDC_CORRECT) != 0;
    const bool class1 = m_Frame.IsChecked(F::IDC_CLASS1) != 0;
    const bool class2 = m_Frame.IsChecked(F::IDC_CLASS2) != 0;
    const bool class3 = m_Frame.IsChecked(F::IDC_CLASS3) != 0;
    const bool undercut = m_Frame.IsChecked(F::IDC_UNDERCUT) != 0;
    for (size_t i = 0; i < m_DetectionSlices.size(); ++i) {
        CORVAPLSlice& d = m_DetectionSlices[i];
        const bool isCurrent = static_cast<int>(i) == current;
        // The current slice's raw section is drawn even with the box off, so it can be found among
        // the others.
        if (raw || isCurrent)
            draw::RawCloud(d.SliceCloud.get(), isCurrent);
        if (sorted)
            draw::SortedCloud(base, d.ProfileCloud.get(), isCurrent);
        draw::ClassBoxes(base, corrected ? d.CandidateCloud.get() : d.ProfileCloud.get(),
                         corrected ? d.CandidateLabels : d.ProfileLabels, class1, class2, class3);
        if (undercut)
            draw::UndercutPoints(base, d.UndercutCloud, false);
    }
    if (m_Frame.IsChecked(F::IDC_PL)) {
        if (m_pApp)
            draw::SharedTracks(m_pApp->m_SharedData);
        glColor3f(0.0f, 1.0f, 1.0f);
        // The tracked points are gathered in slice order, which is what lets the strip run around
        // the object and close from the last slice to the first.
        std::vector<CORVAPt> points;
        points.reserve(m_DetectionSlices.size());
        for (const CORVAPLSlice& d : m_DetectionSlices)
            points.push_back(d.TrackedPoint);
        draw::ClosedStrip(base, points);
    }
    if (m_Frame.IsChecked(F::IDC_PL_FINAL)) {
        glColor3f(1.0f, 1.0f, 0.0f);
        m_FinalLine.Draw(1, 0);
    }
    if (undercut) {
        glColor3f(1.0f, 0.5f, 0.75f);
        // Runs are taken in pairs, 0 with 1, 2 with 3, and so on; with five runs the last one is
        // not drawn. Writing k + 1 < size avoids the unsigned wrap that size - 1 would give for an
        // empty list.
        for (size_t k = 0; k + 1 < m_Runs.size(); k += 2) {
            CObjPtCloud& a = m_Runs[k];
            CObjPtCloud& b = m_Runs[k + 1];
            a.Draw(1, 0);
            b.Draw(1, 0);
            // A pair that goes all the way round has no ends to join. For a shorter one, say 20
            // points out of 72 slices, two segments connect the first and the last points, so the
            // pair outlines a closed band. Both runs must have points before front and back are
            // read.
            if (a.GetNumPoints() != static_cast<int>(m_Slices.size()) && a.GetNumPoints() > 0 && b.GetNumPoints() > 0) {
                glLineWidth(base + 2.0f);
                Line(a.m_vPoints.front(), b.m_vPoints.front());
                Line(a.m_vPoints.back(), b.m_vPoints.back());
                // OpenGL keeps the line width until it is set again, so the wider one is taken
                // back before the next pair is drawn.
                glLineWidth(base + 1.0f);
            }
        }
    }
}
