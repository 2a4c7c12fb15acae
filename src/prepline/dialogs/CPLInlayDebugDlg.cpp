/*
 * Shows the result of an inlay preparation-line detection slice by slice or all slices at once, in
 * one of four variants numbered 0 to 3. SetDebugData copies the detection's records into two
 * parallel lists: m_Slices in the slice frames for the single view, and m_DetectionSlices in the
 * common detection frame for the all-slices view. Variant 2 can also carry plane sections, which
 * replace the slice list while the planes box is ticked. m_Frame holds the check boxes, the slice
 * count and the current index, and the drawing code reads them afresh on each call. An index is
 * range-checked against the shown list in DrawOverlay before a drawing method uses it.
 */
#include "prepline/dialogs/CPLInlayDebugDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CSharedData.h"
#include "objects/CORVAObject.h"
#include "prepline/dialogs/PLViewerDrawing.h"

namespace {

namespace draw = orvena::pldraw;
using F = CPLViewerFrame;
using Codes = std::vector<draw::ClassCode>;

// The codes of the boxes "Class3", "Class2" and "Class1" of a variant.
struct Palette {
    // The aggregate initialisers in PaletteOf rely on this order: class3 first, class1 last.
    Codes class3, class2, class1;
};

// The variant is clamped, so an index outside the table still yields a row: 5 gives row 3 and -1
// gives row 0. In each row class 3 is in blues, class 2 in greens and class 1 in reds.
const Palette& PaletteOf(int variant)
{
    static const Palette palettes[4] = {
        {{{5, {0.5f, 0.5f, 1.0f}}}, {{7, {0.5f, 1.0f, 0.5f}}}, {{9, {1.0f, 0.5f, 0.5f}}}},
        {{{2, {0.0f, 0.0f, 0.5f}}, {5, {0.5f, 0.5f, 1.0f}}, {6, {0.0f, 0.0f, 1.0f}}},
         {{3, {0.0f, 0.5f, 0.0f}}, {7, {0.5f, 1.0f, 0.5f}}, {8, {0.0f, 1.0f, 0.0f}}},
         {{4, {0.5f, 0.0f, 0.0f}}, {9, {1.0f, 0.5f, 0.5f}}, {10, {1.0f, 0.0f, 0.0f}}}},
        {{{1, {0.0f, 0.0f, 0.5f}}, {7, {0.5f, 0.5f, 1.0f}}},
         {{2, {0.0f, 0.5f, 0.0f}}, {8, {0.5f, 1.0f, 0.5f}}},
         {{3, {0.5f, 0.0f, 0.0f}}, {9, {1.0f, 0.5f, 0.5f}}}},
        {{{1, {0.5f, 0.5f, 1.0f}}}, {{2, {0.5f, 1.0f, 0.5f}}}, {{5, {1.0f, 0.5f, 0.5f}}}},
    };
    return palettes[std::clamp(variant, 0, 3)];
}

void CopyFrame(const CORVAPLInlaySlice& from, CORVAPLInlaySlice& to)
{
    std::copy(std::begin(from.Rotation), std::end(from.Rotation), to.Rotation);
    std::copy(std::begin(from.Translation), std::end(from.Translation), to.Translation);
}

// The frame, copies of the clouds, the track and smoothed points, the
// labels and kinds of a slice (no states).
void CopyShownParts(const CORVAPLInlaySlice& from, CORVAPLInlaySlice& to)
{
    CopyFrame(from, to);
    to.Section = draw::CopiedCloud(from.Section.get());
    to.Polyline = draw::CopiedCloud(from.Polyline.get());
    to.Candidates = draw::CopiedCloud(from.Candidates.get());
    to.TrackPoint = from.TrackPoint;
    to.SmoothPoint = from.SmoothPoint;
    to.PointLabels = from.PointLabels;
    to.CandidateKinds = from.CandidateKinds;
}

// Section points by state: highlighted yellow for state 1 and green for
// state 2, white when not highlighted.
void StateCloud(CObjPtCloud* cloud, int state, bool highlighted)
{
    if (highlighted) {
        cloud->SetPointSize(2.0f);
        // A highlighted slice is yellow for every state but 2, so state 0 is yellow as well.
        if (state == 2)
            glColor3f(0.0f, 1.0f, 0.0f);
        else
            glColor3f(1.0f, 1.0f, 0.0f);
    } else {
        cloud->SetPointSize(1.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
    }
    cloud->SetDisplayMode(dispPoints);
    cloud->Draw(1, 0);
    // The cloud outlives this call, so its point size goes back to 1 for whoever draws it next.
    // The display mode stays on points.
    cloud->SetPointSize(1.0f);
}

void StateRawCloud(CORVAPLInlaySlice& slice, bool highlighted)
{
    if (slice.Section)
        StateCloud(slice.Section.get(), slice.State, highlighted);
}

// Draws the second cloud twice, first as a line in a darker state colour, then as points through
// StateCloud. StateCloud leaves the cloud in point mode, which is why the polyline mode has to be
// set again on each call.
void StateSecondCloud(float base, CORVAPLInlaySlice& slice, bool highlighted)
{
    CObjPtCloud* cloud = slice.Polyline.get();
    if (!cloud)
        return;
    cloud->SetDisplayMode(dispPolyline);
    if (slice.State == 1)
        glColor3f(0.6f, 0.6f, 0.0f);
    else if (slice.State == 2)
        glColor3f(0.0f, 0.5f, 0.0f);
    else
        glColor3f(0.5f, 0.0f, 0.8f);
    cloud->Draw(1, 0);
    StateCloud(cloud, slice.State, highlighted);
    // A larger violet dot marks the first point, so the start and thus the running direction of
    // the polyline can be told. The size test also keeps an empty cloud from being indexed.
    if (cloud->GetNumPoints() > 0) {
        glPointSize(base + 3.0f);
        glColor3f(0.7f, 0.3f, 1.0f);
        glBegin(GL_POINTS);
        glVertex3f(cloud->m_vPoints[0].x, cloud->m_vPoints[0].y, cloud->m_vPoints[0].z);
        glEnd();
        glPointSize(base + 1.0f);
    }
}

// Used for slices of state -1 in variants 1 and 2, which show nothing but these red points.
void RedRawCloud(CORVAPLInlaySlice& slice, float size)
{
    CObjPtCloud* cloud = slice.Section.get();
    if (!cloud)
        return;
    cloud->SetPointSize(size);
    glColor3f(1.0f, 0.0f, 0.0f);
    cloud->SetDisplayMode(dispPoints);
    cloud->Draw(1, 0);
    cloud->SetPointSize(1.0f);
}

// The record's candidates of one class joined into a polyline.
void JoinedClassLine(float base, const CORVAPLInlaySlice& slice, int code)
{
    if (!slice.Candidates)
        return;
    CObjPtCloud joined;
    const std::vector<CORVAPt>& points = slice.Candidates->m_vPoints;
    // Points and kinds are matched by index, and the shorter list sets the limit: with 5 points
    // and 3 kinds only the first 3 points are looked at.
    const size_t n = std::min(points.size(), slice.CandidateKinds.size());
    // The order of the record is kept and other classes are skipped over: for kinds 1, 7, 1 and
    // code 1 the result holds points 0 and 2 as direct neighbours.
    for (size_t i = 0; i < n; ++i)
        if (slice.CandidateKinds[i] == code)
            joined.AddPoint(points[i]);
    joined.ComputeBoundingBox();
    draw::SortedCloud(base, &joined, false);
}

// The points of every shared track of kind 8 coloured by their tags; tag 7
// is skipped, an unknown tag keeps the colour last set.
void Kind8TrackPoints(float base, const CSharedData& shared)
{
    for (const std::unique_ptr<SharedTrackPart>& part : shared.m_vTrackParts) {
        if (!part || part->kind != 8)
            continue;
        const auto* cloud = dynamic_cast<const CObjPtCloud*>(part->cloud.get());
        if (!cloud)
            continue;
        // OpenGL does not accept a point size between glBegin and glEnd, so it is set ahead of the
        // block. Colours may change per vertex inside it.
        glPointSize(base + 5.0f);
        glBegin(GL_POINTS);
        for (const CORVAPt& p : cloud->m_vPoints) {
            if (p.tag == 7)
                continue;
            float colour[3];
            // The colour array has no initial value, so it is read only after TrackColour has
            // returned a positive result.
            if (p.tag >= 1 && p.tag <= 6 && draw::TrackColour(p.tag, colour) > 0)
                glColor3fv(colour);
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
        glPointSize(base + 1.0f);
    }
}

// State 1 is red and state 2 blue; every other value, including 0 and -1, gives cyan.
void StateColour(int state)
{
    if (state == 1)
        glColor3f(1.0f, 0.0f, 0.0f);
    else if (state == 2)
        glColor3f(0.0f, 0.0f, 1.0f);
    else
        glColor3f(0.0f, 1.0f, 1.0f);
}

}   // namespace

CPLInlayDebugDlg::CPLInlayDebugDlg() : CInteractionDlg(IDD), m_Frame(*this) {}

CPLInlayDebugDlg::~CPLInlayDebugDlg() = default;

// Replaces all shown data. The lists are emptied first, and each variant then fills them according
// to the frame in which its records arrive.
void CPLInlayDebugDlg::SetDebugData(const CObjPtCloud& work, const std::vector<CORVAPLInlaySlice>& slices,
                                    const CObjPtCloud& line, int variant, const std::vector<CORVAPLInlaySlice>* planes)
{
    m_nVariant = variant;
    m_Slices.clear();
    m_DetectionSlices.clear();
    m_Planes.clear();
    // The variant is stored even when it is out of range: DrawOverlay tests the same limits and
    // draws nothing, and the emptied lists make GetExtent return false.
    if (variant < 0 || variant > 3) {
        m_Frame.SetSliceCount(0);
        return;
    }
    m_ObjectCloud.Clear();
    // Only the points are taken over, so the bounding box has to be computed again from them.
    m_ObjectCloud.m_vPoints = work.m_vPoints;
    m_ObjectCloud.ComputeBoundingBox();
    draw::MakeClosedLine(line, m_FinalLine);

    // ComputeYRange reads the sections in m_Slices and so must follow the copying. Variant 3 calls
    // it inside its own copy method.
    switch (variant) {
    case 0:
        CopyVariant0(slices);
        ComputeYRange();
        break;
    case 1:
    case 2:
        CopyVariant12(slices, planes);
        ComputeYRange();
        CompleteSliceCopies();
        break;
    default:
        CopyVariant3(slices);
        break;
    }
    m_Frame.SetSliceCount(static_cast<int>(m_Slices.size()));
}

// Variant 0 delivers everything in the detection frame. The records go unchanged into
// m_DetectionSlices and are moved by each slice's rotation and translation into m_Slices.
void CPLInlayDebugDlg::CopyVariant0(const std::vector<CORVAPLInlaySlice>& slices)
{
    m_Slices.resize(slices.size());
    m_DetectionSlices.resize(slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
        const CORVAPLInlaySlice& from = slices[i];
        CORVAPLInlaySlice& s = m_Slices[i];
        CORVAPLInlaySlice& d = m_DetectionSlices[i];
        const float* r = from.Rotation;
        const float* t = from.Translation;
        // Only the slice-frame copy carries the rotation and translation. The entries of
        // m_DetectionSlices never get a frame in any variant, so conversions have to take it from
        // m_Slices.
        CopyFrame(from, s);
        s.Section = draw::MovedCloud(from.Section.get(), r, t);
        s.Polyline = draw::MovedCloud(from.Polyline.get(), r, t);
        s.Candidates = draw::MovedCloud(from.Candidates.get(), r, t);
        s.TrackPoint = draw::ToSliceFrame(from.TrackPoint, r, t);
        s.SmoothPoint = draw::ToSliceFrame(from.SmoothPoint, r, t);
        d.Section = draw::CopiedCloud(from.Section.get());
        d.Polyline = draw::CopiedCloud(from.Polyline.get());
        d.Candidates = draw::CopiedCloud(from.Candidates.get());
        d.TrackPoint = from.TrackPoint;
        d.SmoothPoint = from.SmoothPoint;
        for (CORVAPLInlaySlice* to : {&s, &d}) {
            to->PointLabels = from.PointLabels;
            to->CandidateKinds = from.CandidateKinds;
            to->State = from.State;
        }
    }
}

// Sections and polylines arrive in the slice frame, but candidates and points arrive in a frame
// that depends on the variant. Each is stored in the list that matches its frame, and
// CompleteSliceCopies must run afterwards to fill the other list.
void CPLInlayDebugDlg::CopyVariant12(const std::vector<CORVAPLInlaySlice>& slices,
                                     const std::vector<CORVAPLInlaySlice>* planes)
{
    m_Slices.resize(slices.size());
    m_DetectionSlices.resize(slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
        const CORVAPLInlaySlice& from = slices[i];
        CORVAPLInlaySlice& s = m_Slices[i];
        CORVAPLInlaySlice& d = m_DetectionSlices[i];
        CopyFrame(from, s);
        s.Section = draw::CopiedCloud(from.Section.get());
        s.Polyline = draw::CopiedCloud(from.Polyline.get());
        if (m_nVariant == 1) {
            // Given in the slice frame; moved back on completion.
            s.Candidates = draw::CopiedCloud(from.Candidates.get());
            s.TrackPoint = from.TrackPoint;
            s.SmoothPoint = from.SmoothPoint;
        } else {
            // Given in the detection frame; moved into the slice frame on completion.
            d.Candidates = draw::CopiedCloud(from.Candidates.get());
            d.TrackPoint = from.TrackPoint;
            d.SmoothPoint = from.SmoothPoint;
        }
        for (CORVAPLInlaySlice* to : {&s, &d}) {
            to->PointLabels = from.PointLabels;
            to->CandidateKinds = from.CandidateKinds;
            to->State = from.State;
            to->StateValue = from.StateValue;
            to->StateIndex = from.StateIndex;
        }
    }
    // For the other variants m_Planes stays empty, as SetDebugData has just cleared it.
    if (m_nVariant != 2 || !planes)
        return;
    m_Planes.resize(planes->size());
    for (size_t i = 0; i < planes->size(); ++i) {
        // Plane records are kept in the coordinates they come in. They are drawn together with the
        // unmoved object, so unlike the slices they have no second copy in another frame.
        CopyShownParts((*planes)[i], m_Planes[i]);
    }
}

// Variant 3 delivers everything in the slice frame, the reverse of variant 0, so here the
// detection-frame list is derived from m_Slices. States are not copied, and the drawing of variant
// 3 does not read them.
void CPLInlayDebugDlg::CopyVariant3(const std::vector<CORVAPLInlaySlice>& slices)
{
    m_Slices.resize(slices.size());
    for (size_t i = 0; i < slices.size(); ++i) {
        CopyShownParts(slices[i], m_Slices[i]);
    }
    ComputeYRange();
    m_DetectionSlices.resize(m_Slices.size());
    for (size_t i = 0; i < m_Slices.size(); ++i) {
        const CORVAPLInlaySlice& s = m_Slices[i];
        CORVAPLInlaySlice& d = m_DetectionSlices[i];
        d.Section = draw::MovedBackCloud(s.Section.get(), s.Rotation, s.Translation);
        d.Polyline = draw::MovedBackCloud(s.Polyline.get(), s.Rotation, s.Translation);
        d.Candidates = draw::MovedBackCloud(s.Candidates.get(), s.Rotation, s.Translation);
        d.TrackPoint = draw::ToDetectionFrame(s.TrackPoint, s.Rotation, s.Translation);
        d.SmoothPoint = draw::ToDetectionFrame(s.SmoothPoint, s.Rotation, s.Translation);
        d.PointLabels = s.PointLabels;
        d.CandidateKinds = s.CandidateKinds;
    }
}

// One y range is taken over the sections of all slices, so the axis of the single view keeps its
// length while the user steps from slice to slice. The plane view uses the same range.
void CPLInlayDebugDlg::ComputeYRange()
{
    std::vector<const CObjPtCloud*> raw;
    raw.reserve(m_Slices.size());
    for (const CORVAPLInlaySlice& s : m_Slices)
        raw.push_back(s.Section.get());
    draw::YRangeOf(raw, m_fYMin, m_fYMax);
}

// Fills what CopyVariant12 left open. Sections and polylines go from the slice frame to the
// detection frame in both variants; candidates and points go the same way in variant 1 and the
// opposite way in variant 2.
void CPLInlayDebugDlg::CompleteSliceCopies()
{
    for (size_t i = 0; i < m_Slices.size(); ++i) {
        CORVAPLInlaySlice& s = m_Slices[i];
        CORVAPLInlaySlice& d = m_DetectionSlices[i];
        const float* r = s.Rotation;
        const float* t = s.Translation;
        if (s.Section)
            d.Section = draw::MovedBackCloud(s.Section.get(), r, t);
        if (s.Polyline)
            d.Polyline = draw::MovedBackCloud(s.Polyline.get(), r, t);
        if (m_nVariant == 1) {
            // The radial sections hand their candidates and points over in
            // the slice frames: the all-slices view gets them moved back.
            if (s.Candidates)
                d.Candidates = draw::MovedBackCloud(s.Candidates.get(), r, t);
            d.TrackPoint = draw::ToDetectionFrame(s.TrackPoint, r, t);
            d.SmoothPoint = draw::ToDetectionFrame(s.SmoothPoint, r, t);
        } else {
            // In variant 2 the detection-frame copy is the source. Reading from s here would move
            // the empty defaults instead of the delivered candidates.
            if (d.Candidates)
                s.Candidates = draw::MovedCloud(d.Candidates.get(), r, t);
            s.TrackPoint = draw::ToSliceFrame(d.TrackPoint, r, t);
            s.SmoothPoint = draw::ToSliceFrame(d.SmoothPoint, r, t);
        }
        d.PointLabels = s.PointLabels;
        d.CandidateKinds = s.CandidateKinds;
    }
}

// The variant is tested too, so the other variants stay on m_Slices whatever the state of the box.
bool CPLInlayDebugDlg::ShowsPlanes() const { return m_nVariant == 2 && m_Frame.IsChecked(IDC_PLANES) != 0; }

// The frame's current index counts within this list, so range checks must use it and not m_Slices
// directly: index 40 may be a valid slice but lie beyond the last plane.
const std::vector<CORVAPLInlaySlice>& CPLInlayDebugDlg::ListShown() const
{
    return ShowsPlanes() ? m_Planes : m_Slices;
}

bool CPLInlayDebugDlg::OnInitDialog()
{
    const bool ok = CInteractionDlg::OnInitDialog();
    // Both remembered positions start at 0, so the first switch to the planes opens plane 0.
    m_nSlicePosition = 0;
    m_nPlanePosition = 0;
    m_Frame.SetSliceCount(static_cast<int>(m_Slices.size()));
    if (CToolWindow* window = GetWindow()) {
        window->SetItemText(IDC_PLANES, "Planes");
        window->EnableControl(IDC_PLANES, m_nVariant == 2);
    }
    // The view opens with all slices, the object and the track points shown; raw points,
    // polylines, axis and final line start switched off.
    CPLViewerFrame::InitialStates states;
    states.none = 1;
    states.raw = 0;
    states.sorted = 0;
    states.axis = 0;
    states.pl = 1;
    states.plFinal = 0;
    states.object = 1;
    states.showAll = 1;
    states.undercut = 0;
    m_Frame.Open(states);
    return ok;
}

void CPLInlayDebugDlg::OnCommand(int id, int notifyCode)
{
    // The frame gets the first chance at each command. The callback lets it have the object
    // rebuilt for the single-slice view without knowing this class's lists.
    if (m_Frame.HandleCommand(id, notifyCode, [this] { BuildSliceFrameObject(); }))
        return;
    if (id == IDC_PLANES) {
        // Only variant 2 has plane sections; the box is disabled otherwise.
        if (m_nVariant == 2)
            OnPlanes();
        return;
    }
    CInteractionDlg::OnCommand(id, notifyCode);
}

// Runs after the box has changed, while the frame's current index still belongs to the list being
// left. That index is saved and the other list's is restored: ticking at slice 40 opens plane 0,
// and unticking at plane 3 returns to slice 40, while the next tick opens plane 3.
void CPLInlayDebugDlg::OnPlanes()
{
    CToolWindow* window = GetWindow();
    const bool planes = m_Frame.IsChecked(IDC_PLANES) != 0;
    int position;
    int count;
    if (planes) {
        m_nSlicePosition = m_Frame.GetCurrentSlice();
        position = m_nPlanePosition;
        count = static_cast<int>(m_Planes.size());
    } else {
        m_nPlanePosition = m_Frame.GetCurrentSlice();
        position = m_nSlicePosition;
        count = static_cast<int>(m_Slices.size());
    }
    // The new count and slider range are set before the position, because the position is an index
    // into the new list.
    m_Frame.SetSliceCount(count);
    if (window) {
        window->SetSliderRange(F::IDC_SLIDER, 0, count - 1);
        window->SetSliderPos(F::IDC_SLIDER, position);
    }
    m_Frame.SetCurrentSlice(position);
    if (window) {
        // Sixteen characters hold any 32-bit int, as the longest, -2147483648, needs 11 and the
        // terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%d", position);
        window->SetItemText(F::IDC_SLICE_EDIT, text);
    }
    m_Frame.Redraw();
}

void CPLInlayDebugDlg::PostNcDestroy()
{
    // The frame is closed before the base class finishes the teardown, and no member is touched
    // after the base call.
    m_Frame.Close();
    CInteractionDlg::PostNcDestroy();
}

void CPLInlayDebugDlg::BuildSliceFrameObject()
{
    // Each rebuild starts from the untouched detection-frame cloud. Moving the previous result
    // again would add one slice's motion to the next.
    m_SliceFrameObject = m_ObjectCloud;
    // Planes are shown in the detection frame, so for them the plain copy is already right. The
    // same copy stands when no slice is current.
    if (ShowsPlanes() || !m_Frame.HasCurrentSlice())
        return;
    const CORVAPLInlaySlice& s = m_Slices[static_cast<size_t>(m_Frame.GetCurrentSlice())];
    draw::MoveToSliceFrame(m_SliceFrameObject, s.Rotation, s.Translation);
}

bool CPLInlayDebugDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    const std::vector<CORVAPLInlaySlice>& list = ListShown();
    const int c = m_Frame.GetCurrentSlice();
    // Without a valid current slice the output values are left as they were, and the caller must
    // heed the false result.
    if (c < 0 || c >= static_cast<int>(list.size()))
        return false;
    return m_Frame.ViewExtent(m_ObjectCloud, list[static_cast<size_t>(c)].Section.get(), xMin, xMax, yMin, yMax, zMin,
                              zMax);
}

void CPLInlayDebugDlg::Draw() { DrawOverlay(); }

void CPLInlayDebugDlg::DrawOverlay()
{
    if (m_nVariant < 0 || m_nVariant > 3)
        return;
    const std::vector<CORVAPLInlaySlice>& list = ListShown();
    const int c = m_Frame.GetCurrentSlice();
    // This check covers the drawing methods called below: the single views index their list with
    // the current slice without testing it again.
    if (c < 0 || c >= static_cast<int>(list.size()))
        return;
    const float base = draw::BasePointSize(m_pApp);
    const bool all = m_Frame.GetShowAll() != 0;
    if (ShowsPlanes()) {
        if (all)
            DrawPlanesAll(base);
        else
            DrawPlanesSingle(base);
    } else if (all) {
        DrawAllSlices(base);
    } else {
        DrawSingleSlice(base);
    }
}

// The correction box switches cloud and classes as a pair: Candidates go with CandidateKinds,
// Polyline with PointLabels. Mixing them would colour points by the classes of other points. In
// variant 0, for example, ticking the class 2 box shows the points of code 7 in light green.
void CPLInlayDebugDlg::DrawClassBoxes(float base, const CORVAPLInlaySlice& s, bool withClass3) const
{
    const Palette& palette = PaletteOf(m_nVariant);
    const bool corrected = m_Frame.IsChecked(F::IDC_CORRECT) != 0;
    const CObjPtCloud* cloud = corrected ? s.Candidates.get() : s.Polyline.get();
    const std::vector<int>& classes = corrected ? s.CandidateKinds : s.PointLabels;
    if (withClass3 && m_Frame.IsChecked(F::IDC_CLASS3))
        draw::ClassCodes(base, cloud, classes, palette.class3);
    if (m_Frame.IsChecked(F::IDC_CLASS2))
        draw::ClassCodes(base, cloud, classes, palette.class2);
    if (m_Frame.IsChecked(F::IDC_CLASS1))
        draw::ClassCodes(base, cloud, classes, palette.class1);
}

// The final line is never moved into a slice frame, so only the two views that work in the
// detection frame draw it.
void CPLInlayDebugDlg::DrawFinalLine()
{
    glColor3f(1.0f, 1.0f, 0.0f);
    m_FinalLine.Draw(1, 0);
}

void CPLInlayDebugDlg::DrawSingleSlice(float base)
{
    const int c = m_Frame.GetCurrentSlice();
    CORVAPLInlaySlice& s = m_Slices[static_cast<size_t>(c)];
    // Only variants 1 and 2 are coloured by state here. Variant 0 also has states, but they show
    // only in its track line in the all-slices view.
    const bool byState = m_nVariant == 1 || m_nVariant == 2;
    draw::SliceViewAxisAndObject(m_Frame, base, m_fYMin, m_fYMax, m_SliceFrameObject);
    // A slice of state -1 shows its raw points in red even when the raw box is off, and nothing
    // else apart from the axis and object.
    if (byState && s.State == -1) {
        RedRawCloud(s, 1.0f);
        return;
    }
    if (m_Frame.IsChecked(F::IDC_RAW))
        draw::RawCloud(s.Section.get(), false);
    if (m_Frame.IsChecked(F::IDC_SORTED)) {
        if (byState)
            StateSecondCloud(base, s, false);
        else
            draw::SortedCloud(base, s.Polyline.get(), false);
    }
    // Variant 2 leaves class 3 out, because that class is drawn from the plane sections in the
    // all-slices view.
    DrawClassBoxes(base, s, m_nVariant != 2);

    const int n = static_cast<int>(m_Slices.size());
    if (m_Frame.IsChecked(F::IDC_PL)) {
        // Variant 2 shows only the shared tracks on this slice, variant 3 the shared tracks and
        // its own track point, variants 0 and 1 only their own point. The tracks need the slice's
        // rotation and translation to land in this view.
        if (m_nVariant == 2 || m_nVariant == 3) {
            if (m_nVariant == 2)
                glColor3f(0.0f, 1.0f, 1.0f);
            else
                glColor3f(1.0f, 0.25f, 0.25f);
            if (m_pApp)
                draw::TrackPointsOnSlice(base, m_pApp->m_SharedData, n, c, s.Rotation, s.Translation);
        }
        if (m_nVariant != 2) {
            glColor3f(0.0f, 1.0f, 1.0f);
            draw::MarkerPoint(base, s.TrackPoint);
        }
    }
    // Variants 0 and 1 get a direction line and a marker at the smoothed point, variant 3 only the
    // marker, and variant 2 nothing.
    if (m_Frame.IsChecked(F::IDC_PL_FINAL) && m_nVariant != 2) {
        if (m_nVariant != 3) {
            glColor3f(1.0f, 0.5f, 0.0f);
            draw::DirectionLine(s.SmoothPoint);
        }
        glColor3f(1.0f, 1.0f, 0.0f);
        draw::MarkerPoint(base, s.SmoothPoint);
    }
}

void CPLInlayDebugDlg::DrawAllSlices(float base)
{
    const int current = m_Frame.GetCurrentSlice();
    const bool byState = m_nVariant == 1 || m_nVariant == 2;
    draw::AllSlicesAxisAndObject(m_Frame, base, m_ObjectCloud);

    const bool class3 = m_Frame.IsChecked(F::IDC_CLASS3) != 0;
    const bool corrected = m_Frame.IsChecked(F::IDC_CORRECT) != 0;
    // Class 3 of variant 2 comes from the planes, once for the whole view, so the class boxes in
    // the slice loop below leave it out.
    if (m_nVariant == 2 && class3)
        for (const CORVAPLInlaySlice& p : m_Planes)
            draw::ClassCodes(base, corrected ? p.Candidates.get() : p.Polyline.get(),
                             corrected ? p.CandidateKinds : p.PointLabels, PaletteOf(2).class3);

    const bool raw = m_Frame.IsChecked(F::IDC_RAW) != 0;
    const bool sorted = m_Frame.IsChecked(F::IDC_SORTED) != 0;
    for (size_t i = 0; i < m_DetectionSlices.size(); ++i) {
        CORVAPLInlaySlice& d = m_DetectionSlices[i];
        const bool isCurrent = static_cast<int>(i) == current;
        // In variant 2 the record of slice 0 also contributes to class 3: its candidates of kind 1
        // are joined into a line and its points of code 7 are drawn. This stands before the state
        // test, so it still appears when slice 0 has state -1.
        if (m_nVariant == 2 && class3 && i == 0) {
            JoinedClassLine(base, d, 1);
            draw::ClassCodes(base, corrected ? d.Candidates.get() : d.Polyline.get(),
                             corrected ? d.CandidateKinds : d.PointLabels, {{7, {0.5f, 0.5f, 1.0f}}});
        }
        // Slices of state -1 are left out entirely, except that the current one shows its raw
        // points in red at double size.
        if (byState && d.State == -1) {
            if (isCurrent)
                RedRawCloud(d, 2.0f);
            continue;
        }
        // The current slice's points are drawn even when the raw box is off, so its position among
        // the others stays visible.
        if (raw || isCurrent) {
            if (byState)
                StateRawCloud(d, isCurrent);
            else
                draw::RawCloud(d.Section.get(), isCurrent);
        }
        if (sorted) {
            if (byState)
                StateSecondCloud(base, d, isCurrent);
            else
                draw::SortedCloud(base, d.Polyline.get(), isCurrent);
        }
        DrawClassBoxes(base, d, m_nVariant != 2);
    }

    if (m_Frame.IsChecked(F::IDC_PL)) {
        std::vector<CORVAPt> points;
        points.reserve(m_DetectionSlices.size());
        for (const CORVAPLInlaySlice& d : m_DetectionSlices)
            points.push_back(d.TrackPoint);
        switch (m_nVariant) {
        case 0:
            // Coloured by state; tagged points are left out, the strip
            // always closes at slice 0.
            glLineWidth(base + 3.0f);
            glBegin(GL_LINE_STRIP);
            for (const CORVAPLInlaySlice& d : m_DetectionSlices) {
                // With slices 0 to 3 and slice 2 tagged, the strip runs 0, 1, 3, 0. With slice 0
                // tagged it runs 1, 2, 3, 0, since the closing point is added without a tag test.
                if (d.TrackPoint.tag != 0)
                    continue;
                StateColour(d.State);
                glVertex3f(d.TrackPoint.x, d.TrackPoint.y, d.TrackPoint.z);
            }
            if (!m_DetectionSlices.empty()) {
                const CORVAPLInlaySlice& first = m_DetectionSlices.front();
                StateColour(first.State);
                glVertex3f(first.TrackPoint.x, first.TrackPoint.y, first.TrackPoint.z);
            }
            glEnd();
            glLineWidth(1.0f);
            break;
        case 1:
            glColor3f(0.0f, 1.0f, 1.0f);
            draw::ClosedStrip(base, points);
            break;
        case 2:
            // Variant 2 has no strip of its own points here; its track is seen only through the
            // shared data, and without the application object nothing is drawn.
            if (m_pApp) {
                draw::SharedTracks(m_pApp->m_SharedData);
                Kind8TrackPoints(base, m_pApp->m_SharedData);
            }
            break;
        default:
            if (m_pApp)
                draw::SharedTracks(m_pApp->m_SharedData);
            // Set after the shared tracks, so the strip is cyan whatever colour their drawing
            // leaves behind.
            glColor3f(0.0f, 1.0f, 1.0f);
            draw::ClosedStrip(base, points);
            break;
        }
    }
    if (m_Frame.IsChecked(F::IDC_PL_FINAL))
        DrawFinalLine();
}

// Reached only for variant 2 with the planes box ticked. The boxes for the track and the final
// line have no effect in this view, and class 3 is included because the planes are its source.
void CPLInlayDebugDlg::DrawPlanesSingle(float base)
{
    CORVAPLInlaySlice& p = m_Planes[static_cast<size_t>(m_Frame.GetCurrentSlice())];
    draw::SliceViewAxisAndObject(m_Frame, base, m_fYMin, m_fYMax, m_SliceFrameObject);
    if (m_Frame.IsChecked(F::IDC_RAW))
        draw::RawCloud(p.Section.get(), false);
    if (m_Frame.IsChecked(F::IDC_SORTED))
        draw::SortedCloud(base, p.Polyline.get(), false);
    DrawClassBoxes(base, p, true);
}

void CPLInlayDebugDlg::DrawPlanesAll(float base)
{
    const int current = m_Frame.GetCurrentSlice();
    draw::AllSlicesAxisAndObject(m_Frame, base, m_ObjectCloud);
    const bool raw = m_Frame.IsChecked(F::IDC_RAW) != 0;
    const bool sorted = m_Frame.IsChecked(F::IDC_SORTED) != 0;
    for (size_t i = 0; i < m_Planes.size(); ++i) {
        CORVAPLInlaySlice& p = m_Planes[i];
        const bool isCurrent = static_cast<int>(i) == current;
        // Planes carry no copied states, so the plain raw and sorted drawing is used here instead
        // of the state-coloured one. As with the slices, the current plane's points appear without
        // the raw box.
        if (raw || isCurrent)
            draw::RawCloud(p.Section.get(), isCurrent);
        if (sorted)
            draw::SortedCloud(base, p.Polyline.get(), isCurrent);
        DrawClassBoxes(base, p, true);
    }
    if (m_Frame.IsChecked(F::IDC_PL) && m_pApp)
        draw::SharedTracks(m_pApp->m_SharedData);
    if (m_Frame.IsChecked(F::IDC_PL_FINAL))
        DrawFinalLine();
}
