/*
 * Lets the user drag the chosen point of one slice along that slice, pulls the neighbouring
 * slices' chosen points after it and meshes the contours again. The chosen indices, the slices and
 * the points of markerCloud run in parallel: entry s belongs to slice s. SetTriangulation has to
 * come before OnInitDialog, which builds the markers from it. A press selects a slice, moves with
 * the button held go through MoveSlicePoint, and PostNcDestroy tidies the mesh and drops the
 * triangulation.
 */
#include "analysis/curves/CMovePLPointDlg.h"

#include <cmath>
#include <utility>

#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "document/ToolSupport.h"
#include "mesh/meshing/CStructuredTriangulation.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"

using namespace orvena::document::tools;

// Object picking is off because the tool finds its points itself from the mouse position.
CMovePLPointDlg::CMovePLPointDlg() : CInteractionDlg(EmptyTemplate) { pickMode = PickModeNone; }

CMovePLPointDlg::~CMovePLPointDlg() = default;

void CMovePLPointDlg::SetTriangulation(std::unique_ptr<CStructuredTriangulation> triangulator, CObjTriangCloud* meshed,
                                       CORVAObject* source)
{
    // The dialog takes ownership, and chosenPoints and slices point into the triangulation, so
    // they are valid only as long as it lives. The mesh and the source object are not owned.
    triangulation = std::move(triangulator);
    chosenPoints = triangulation ? &triangulation->prepLine : nullptr;
    slices = triangulation ? &triangulation->sliceClouds : nullptr;
    meshedCloud = meshed;
    sourceObject = source;
}

int CMovePLPointDlg::GetNumSlices() const
{
    // A missing triangulation or lists of different length count as no slices. The other methods
    // use this result as their bound, which keeps one index valid in both lists.
    if (!slices || !chosenPoints || chosenPoints->size() != slices->size())
        return 0;
    return static_cast<int>(slices->size());
}

bool CMovePLPointDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CORVAView* view = m_pView;
    if (view)
        view->SetAllowClearTemporary(false);
    const int n = GetNumSlices();
    markerCloud = std::make_unique<CObjPointCloud>(0, 1);
    for (int s = 0; s < n; ++s) {
        const CObjPointCloud* slice = (*slices)[static_cast<size_t>(s)];
        if (view)
            for (int i = 0; i < slice->GetNumPoints(); ++i)
                view->AddMarkerPointAt(*slice->GetPoint(i), SlicePointSize, SlicePointColour);
        // Markers are added in slice order, because PickSlicePoint takes the index of a marker as
        // the slice number.
        const CORVAPoint* chosen = slice->GetPoint((*chosenPoints)[static_cast<size_t>(s)]);
        markerCloud->AddNewPoint(chosen->x, chosen->y, chosen->z);
    }
    markerCloud->ComputeBoundingBox();
    markerCloud->SetColor(ChosenPointColour);
    markerCloud->SetPointSize(static_cast<float>(ChosenPointSize));
    if (view)
        view->AddTemporaryPointCloud(*markerCloud, -1, -1);
    RedrawViews(m_pDoc);
    if (view)
        view->SetInteractionMode(ViewMode);
    return true;
}

void CMovePLPointDlg::OnOK() { DestroyWindow(); }

// Cancelling closes just like OnOK and does not undo: moved points and the new mesh stay.
void CMovePLPointDlg::OnCancel() { DestroyWindow(); }

CObjTriangCloud* CMovePLPointDlg::MeshedInDocument() const
{
    if (!meshedCloud || !m_pDoc)
        return nullptr;
    // Only addresses are compared, so meshedCloud is not dereferenced until it is found; a cloud
    // that has left the document gives nullptr.
    for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o == meshedCloud)
            return meshedCloud;
    return nullptr;
}

void CMovePLPointDlg::PostNcDestroy()
{
    if (CObjTriangCloud* meshed = MeshedInDocument()) {
        int unused = 0;
        for (int i = 0; i < meshed->GetNumPoints(); ++i) {
            CSTLDuplexPoint* p = meshed->GetPoint(i);
            // Points that no triangle uses are marked first and deleted together afterwards, so
            // the loop's indices do not shift. The box is computed after that.
            if (p->triangles.empty()) {
                p->state = -1;
                ++unused;
            }
        }
        if (unused > 0)
            meshed->DeletePointsWithState(-1);
        meshed->ComputeBoundingBox();
    }
    triangulation.reset();
    // Both pointers led into the triangulation just destroyed; with them null, GetNumSlices gives
    // 0 and late mouse input does nothing.
    chosenPoints = nullptr;
    slices = nullptr;
    markerCloud.reset();
    if (CORVAView* view = m_pView) {
        view->SetAllowClearTemporary(true);
        view->EndInteractionMode(true);
        view->ClearMarkerPoints();
        view->ClearTemporaryClouds();
    }
    if (sourceObject)
        sourceObject->SetVisible(1);
    RedrawViews(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}

bool CMovePLPointDlg::ViewLine(int x, int y, float point[3], float direction[3]) const
{
    const CORVAView* view = m_pView;
    if (!view || !view->ClientToWorld(x, y, 0.1, point))
        return false;
    view->GetViewDirection(direction);
    return true;
}

int CMovePLPointDlg::NearestPointToLine(int slice, const float point[3], const float direction[3]) const
{
    if (slice < 0 || slice >= GetNumSlices())
        return -1;
    const double length = std::sqrt(double(direction[0]) * direction[0] + double(direction[1]) * direction[1] +
                                    double(direction[2]) * direction[2]);
    // Written so that a NaN length fails as well as a zero one. MoveSlicePoint gets a zero
    // direction when an anchor coincides with the dragged point, and the slice then keeps its
    // choice.
    if (!(length > 0.0))
        return -1;
    const float d[3] = {static_cast<float>(direction[0] / length), static_cast<float>(direction[1] / length),
                        static_cast<float>(direction[2] / length)};
    const CObjPointCloud* cloud = (*slices)[static_cast<size_t>(slice)];
    int best = -1;
    float bestDistance = 0.0f;
    for (int i = 0; i < cloud->GetNumPoints(); ++i) {
        const CORVAPoint* p = cloud->GetPoint(i);
        const float v[3] = {p->x - point[0], p->y - point[1], p->z - point[2]};
        // Removing the part along the line leaves the perpendicular offset, whose square is enough
        // for comparing. For a line through the origin along z, the point (3, 4, 5) has along = 5
        // and distance 9 + 16 = 25. Points behind the start count too.
        const float along = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
        const float w[3] = {v[0] - along * d[0], v[1] - along * d[1], v[2] - along * d[2]};
        const float distance = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
        // The strict comparison keeps the lowest index on a tie; an empty slice leaves best at -1.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void CMovePLPointDlg::Choose(int slice, int index)
{
    (*chosenPoints)[static_cast<size_t>(slice)] = index;
    const CORVAPoint* p = (*slices)[static_cast<size_t>(slice)]->GetPoint(index);
    // The marker moves together with the index, but its cloud's box is left to ShowMarkerCloud.
    // Slice and index must be valid, as nothing is checked here.
    CORVAPoint* marker = markerCloud->GetPoint(slice);
    marker->x = p->x;
    marker->y = p->y;
    marker->z = p->z;
}

void CMovePLPointDlg::ShowMarkerCloud()
{
    CORVAView* view = m_pView;
    if (!view || !markerCloud)
        return;
    // The earlier copy is cleared first, so that repeated moves do not pile up marker clouds in
    // the view.
    view->ClearTemporaryClouds();
    markerCloud->ComputeBoundingBox();
    view->AddTemporaryPointCloud(*markerCloud, -1, -1);
}

void CMovePLPointDlg::PickSlicePoint(int x, int y)
{
    float point[3], direction[3];
    if (!markerCloud || GetNumSlices() == 0 || !ViewLine(x, y, point, direction))
        return;
    int index = -1;
    float nearest[3], distance = 0.0f;
    if (!m_pView->GetOpenGL().NearestObjectPointToViewLine(*markerCloud, point, index, nearest, distance))
        return;
    selectedSlice = index;
    // Forgetting the last position makes the first move after a press mesh again, even if it lands
    // on the same point.
    lastSlice = -1;
    lastPoint = -1;
    currentPoint = NearestPointToLine(selectedSlice, point, direction);
}

void CMovePLPointDlg::MoveSlicePoint(int x, int y)
{
    const int n = GetNumSlices();
    const int s = selectedSlice;
    float point[3], direction[3];
    if (s < 0 || s >= n || !markerCloud || !ViewLine(x, y, point, direction))
        return;
    const int k = NearestPointToLine(s, point, direction);
    if (k < 0)
        return;
    currentPoint = k;
    Choose(s, k);
    const CORVAPoint* q = (*slices)[static_cast<size_t>(s)]->GetPoint(k);
    const float Q[3] = {q->x, q->y, q->z};
    const auto chosenPoint = [&](int slice) {
        return (*slices)[static_cast<size_t>(slice)]->GetPoint((*chosenPoints)[static_cast<size_t>(slice)]);
    };
    // Slices form a ring, so the anchors wrap around. With 20 slices, s = 2 and a distance of 5,
    // they are slices 17 and 7. Taking the distance modulo n first keeps the sum from going
    // negative.
    const CORVAPoint* a1 = chosenPoint((s + n - AnchorDistance % n) % n);
    const CORVAPoint* a2 = chosenPoint((s + AnchorDistance) % n);
    // Both directions are fixed before the loops below change any choice, even if those loops
    // reach the anchors.
    const float D1[3] = {a1->x - Q[0], a1->y - Q[1], a1->z - Q[2]};
    const float D2[3] = {a2->x - Q[0], a2->y - Q[1], a2->z - Q[2]};
    // Each neighbour takes its point nearest the straight line from the dragged point to the
    // anchor on that side. In a small ring the two loops can reach the same slice, and the second
    // one's choice stands.
    for (int i = 1; i <= FollowingSlices; ++i) {
        const int slice = (s + n - i % n) % n;
        const int index = NearestPointToLine(slice, Q, D1);
        if (index >= 0)
            Choose(slice, index);
    }
    for (int i = 1; i <= FollowingSlices; ++i) {
        const int slice = (s + i) % n;
        const int index = NearestPointToLine(slice, Q, D2);
        if (index >= 0)
            Choose(slice, index);
    }
    ShowMarkerCloud();
    // Meshing is skipped while the mouse stays on the same slice point. The position is stored
    // below even after a failure, so a failed mesh is not tried again until the point changes or a
    // new press comes.
    if (s != lastSlice || k != lastPoint) {
        if (CObjTriangCloud* meshed = MeshedInDocument()) {
            if (triangulation->TriangulateContours(*meshed, *chosenPoints) == 0)
                ++remeshCount;
            else
                GetMonitor()->Log("Move prep-line point: the contours could not be meshed again\n");
        }
    }
    RedrawViews(m_pDoc);
    lastSlice = s;
    lastPoint = k;
}

void CMovePLPointDlg::OnLButtonDown(int x, int y, int)
{
    if (!m_pView || m_pView->GetInteractionMode() != ViewMode)
        return;
    PickSlicePoint(x, y);
    m_bDragging = selectedSlice >= 0;
}

void CMovePLPointDlg::OnMouseMove(int x, int y, int flags)
{
    // The button state is tested as well, so a release that never reached OnLButtonUp does not
    // leave the point following the mouse.
    if (m_bDragging && (flags & MouseKeyLeft))
        MoveSlicePoint(x, y);
}

void CMovePLPointDlg::OnLButtonUp(int, int, int) { m_bDragging = false; }

void CMovePLPointDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (virtualKey == VirtualKeyReturn) {
        OnOK();
        return;
    }
    CInteractionDlg::OnKeyDown(virtualKey, repeatCount, keyFlags);
}
