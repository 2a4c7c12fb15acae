// The merge tool's corrections of a placement: the drags of the interactive
// alignment, the shift along the viewing direction, the picked point pairs
// and the best fit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAQTrafo.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "registration/matching/CORVAFixPtMatching.h"
#include "registration/matching/CORVARegiMatching.h"
#include "scanners/intraoral/CIOMetaDlg.h"
#include "scanners/intraoral/CORVAScanTransform.h"

namespace {

// The float the rotations use for pi.
constexpr double kPi = 3.1415927f;
// Largest angle between a sample's normal and the surface it is paired with.
constexpr float kMaxPairAngle = 3.1415927f / 4.0f;
// Radii of the pick normal's plane fit, in average spacings.
constexpr float kPickFitSpacings = 10.0f;
constexpr int kMinFitPoints = 5;
constexpr uint32_t kPickColour = 0x00D0D0C0u;
// The best fit's sample count, iteration limit, preparation and method.
constexpr int kBestFitSamples = 500;
constexpr int kBestFitIterations = 200;
constexpr int kBestFitPreparation = 15;
constexpr int kBestFitTwoLevels = 2;

// Builds one half of a picked pair. The normal is stored with the position because
// ApplyPickAlignment relies on it when there are fewer than three pairs.
CORVAPt PickPoint(const float* position, const float* normal)
{
    CORVAPt p;
    p.x = position[0], p.y = position[1], p.z = position[2];
    p.nx = normal[0], p.ny = normal[1], p.nz = normal[2];
    p.colour = kPickColour;
    p.tag = 0;
    return p;
}

}   // namespace

// ---- moving the current scan ---------------------------------------------------------------

void CIOMetaDlg::ApplyToCurrentScan(const CORVAScanTransform& transform)
{
    if (!m_pCurrentScan)
        return;
    // Scan, features and m_SrcPts have to move together: CommitCurrentScan later merges these
    // features with the placed ones, and m_SrcPts hold points on this scan. The cached centre no
    // longer fits and is marked stale.
    transform.Apply(*m_pCurrentScan);
    m_pCurrentScan->m_bCenterValid = 0;
    m_SrcFeatures.Transform(transform.R, transform.t);
    transform.Apply(m_SrcPts);
}

void CIOMetaDlg::ApplyToCurrentScan(const CORVAQTrafo& trafo)
{
    if (!m_pCurrentScan)
        return;
    m_pCurrentScan->Transform(trafo);
    // The grid was built for the old vertex positions. This overload serves the drags and runs for
    // every mouse step, so the box is brought up to date once, by EndDrag.
    m_pCurrentScan->DeleteMeshGrid();
    m_SrcFeatures.TransformByTrafo(trafo);
    CORVAScanTransform::FromTrafo(trafo).Apply(m_SrcPts);
}

void CIOMetaDlg::RefreshCurrentScanBox()
{
    if (!m_pCurrentScan)
        return;
    m_pCurrentScan->ComputeBoundingBox();
    m_pCurrentScan->m_bCenterValid = 0;
}

bool CIOMetaDlg::ClientSize(int& width, int& height) const
{
    // The sizes are cleared first, so a missing view counts as an empty window. Callers divide by
    // these sizes and use m_pView unchecked afterwards; a true result covers both.
    width = height = 0;
    if (m_pView)
        m_pView->GetClientSize(width, height);
    return width > 0 && height > 0;
}

bool CIOMetaDlg::Unproject(int x, int y, float world[3])
{
    if (!m_pView || !m_pView->ClientToWorldAtDepth(x, y, CursorDepth, world))
        return false;
    // An infinite or undefined coordinate would end up in every vertex of the scan, so such a
    // point counts as a failure.
    return std::isfinite(world[0]) && std::isfinite(world[1]) && std::isfinite(world[2]);
}

void CIOMetaDlg::RotateAboutCentre(const float axis[3], double angle)
{
    // The turn is applied straight to the vertices and adds to what earlier steps did; a zero or
    // undefined angle must not get that far.
    if (!std::isfinite(angle) || angle == 0.0)
        return;
    CORVAQTrafo trafo;
    trafo.SetRotationAboutAxis(m_fRotationCentre[0], m_fRotationCentre[1], m_fRotationCentre[2], axis[0], axis[1],
                               axis[2], angle);
    ApplyToCurrentScan(trafo);
}

void CIOMetaDlg::RotateAboutViewDirection(int dx)
{
    int w = 0, h = 0;
    if (!ClientSize(w, h))
        return;
    float axis[3];
    m_pView->GetViewDirection(axis);
    // A drag over the full client width is half a turn: 100 pixels in a window 1000 wide give
    // 0.1π, or 18 degrees. Moving left gives the opposite sense.
    RotateAboutCentre(axis, dx * kPi / w);
}

void CIOMetaDlg::RotateByDrag(int dx, int dy, bool aboutViewDirection)
{
    if (dx == 0 && dy == 0)
        return;
    // Only the horizontal part counts in this case; a purely vertical step gives the angle 0 and
    // moves nothing.
    if (aboutViewDirection) {
        RotateAboutViewDirection(dx);
        return;
    }
    int w = 0, h = 0;
    if (!ClientSize(w, h))
        return;
    float a[3], b[3];
    // The point (dy, -dx) lies at a right angle to the drag on the screen, since dx·dy - dy·dx =
    // 0. The difference of the two unprojected points is that direction in the world. A horizontal
    // drag of (10, 0) uses (0, -10) and so turns the scan about the screen's vertical.
    if (!Unproject(0, 0, a) || !Unproject(dy, -dx, b))
        return;
    float axis[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // Client points that unproject onto one world point give no axis.
    if (m_pMathCore->Normalize(axis[0], axis[1], axis[2]) < 0)
        return;
    // The angle grows with the length of the drag, and the smaller window side stands for half a
    // turn. A step of (30, 40) in a window of 1000 by 500 is 50 pixels long and gives 50π/500, or
    // 18 degrees.
    const double angle = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) * kPi / std::min(w, h);
    RotateAboutCentre(axis, angle);
}

void CIOMetaDlg::ShiftByDrag(int x, int y)
{
    // If the position has no world point, m_fLastDragPoint stays as it is, and the next step that
    // succeeds covers the whole distance since then.
    float P[3];
    if (!Unproject(x, y, P))
        return;
    const double d[3] = {static_cast<double>(P[0]) - m_fLastDragPoint[0],
                         static_cast<double>(P[1]) - m_fLastDragPoint[1],
                         static_cast<double>(P[2]) - m_fLastDragPoint[2]};
    CORVAQTrafo trafo;
    // Identity rotation with the translation d, the way from the last drag point to this one at
    // the fixed cursor depth.
    trafo.SetFromMatrix(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, d[0], d[1], d[2]);
    ApplyToCurrentScan(trafo);
    for (int k = 0; k < 3; ++k) {
        // The rotation centre travels with the scan; otherwise a left drag after a shift would
        // swing the scan around its former place.
        m_fRotationCentre[k] = static_cast<float>(m_fRotationCentre[k] + d[k]);
        m_fLastDragPoint[k] = P[k];
    }
}

void CIOMetaDlg::EndDrag()
{
    // Box and centre are refreshed once per drag. The mode returns to the alignment, not to idle,
    // so the next drag or Return can follow directly.
    RefreshCurrentScanBox();
    m_nMode = ModeAlign;
    RedrawViews();
}

// ---- drags ---------------------------------------------------------------------------------

void CIOMetaDlg::OnDragBegin(int x, int y)
{
    if (m_nMode != ModeAlign || !m_pCurrentScan)
        return;
    m_nLastX = x;
    m_nLastY = y;
    m_nMode = ModeRotating;
}

void CIOMetaDlg::OnDragMove(int x, int y, int flags)
{
    // A move without a begin starts the drag here. It only records the position, so the scan does
    // not jump; turning starts with the next move.
    if (m_nMode == ModeAlign) {
        OnDragBegin(x, y);
        return;
    }
    if (m_nMode != ModeRotating || (x == m_nLastX && y == m_nLastY))
        return;
    RotateByDrag(x - m_nLastX, y - m_nLastY, (flags & MouseKeyShift) != 0);
    m_nLastX = x;
    m_nLastY = y;
    RedrawViews();
}

void CIOMetaDlg::OnDragEnd(int x, int y)
{
    if (m_nMode != ModeRotating)
        return;
    // If the last move already reached this point, nothing is left to turn; otherwise the
    // remaining distance is applied before the drag is closed.
    if (x != m_nLastX || y != m_nLastY)
        RotateByDrag(x - m_nLastX, y - m_nLastY, false);
    EndDrag();
}

void CIOMetaDlg::OnDrag2Begin(int x, int y)
{
    if (m_nMode != ModeAlign || !m_pCurrentScan)
        return;
    m_nLastX = x;
    m_nLastY = y;
    // Without a valid start point the mode stays at the alignment, so the next OnDrag2Move tries
    // to begin again.
    if (!Unproject(x, y, m_fLastDragPoint))
        return;
    m_nMode = ModeMoving;
}

void CIOMetaDlg::OnDrag2Move(int x, int y, int /*flags*/)
{
    if (m_nMode == ModeAlign) {
        OnDrag2Begin(x, y);
        return;
    }
    // Moves belonging to another mode and repeated reports of the same position are dropped; the
    // latter would cost a transform and a redraw for no motion.
    if (m_nMode != ModeMoving || (x == m_nLastX && y == m_nLastY))
        return;
    ShiftByDrag(x, y);
    m_nLastX = x;
    m_nLastY = y;
    RedrawViews();
}

void CIOMetaDlg::OnDrag2End(int x, int y)
{
    if (m_nMode != ModeMoving)
        return;
    if (x != m_nLastX || y != m_nLastY)
        ShiftByDrag(x, y);
    EndDrag();
}

// ---- Return: the shift along the viewing direction, the end of the picks ------------------

void CIOMetaDlg::OnReturn()
{
    if (m_nMode == ModePickMeasured) {
        FinishMeasuredPicks();
        return;
    }
    // The shift needs a current scan and a placed surface to hit. The mode stays as it is, so
    // Return can be pressed repeatedly; each press draws new random samples from the position
    // reached so far.
    if (m_nMode != ModeAlign || !m_pCurrentScan || m_PlacedMesh.GetNumTriangles() == 0)
        return;
    SetStatus("Aligning...");
    if (AlignAlongViewDirection() == 0) {
        SetStatus(AlignedHint);
        RedrawViews();
    }
}

void CIOMetaDlg::CollectViewPairs()
{
    // FindViewCorrespondences only appends, so both lists are emptied here; pairs from an earlier
    // run or from picking would otherwise enter the registration.
    m_SrcPts.Clear();
    m_DestPts.Clear();
    if (!m_pCurrentScan)
        return;
    CObjPtCloud samples;
    CORVAEditFunc().SampleMeshPointsRandomly(*m_pCurrentScan, samples, ViewSamples);
    FindViewCorrespondences(m_PlacedMesh, samples);
}

int CIOMetaDlg::AlignAlongViewDirection()
{
    CollectViewPairs();
    return ApplyFixPointAlignment(true);
}

void CIOMetaDlg::FindViewCorrespondences(CObjTriMesh& placed, CObjPtCloud& samples)
{
    if (!m_pView)
        return;
    // Box and grid are prepared once, before the loop over the samples. The grid's argument is ten
    // average edge lengths, for example 2.0 for edges of 0.2.
    placed.ComputeBoundingBox();
    placed.GetMeshGrid(10.0f * placed.GetAverageEdgeLength());
    float D[3];
    m_pView->GetViewDirection(D);
    if (m_pMonitor)
        m_pMonitor->LogFormat("SamplePts: %d\n", samples.GetNumPoints());
    const float cosLimit = std::cos(kMaxPairAngle);
    for (const CORVAPt& s : samples.m_vPoints) {
        int triangle = -1;
        float hit[3];
        const float S[3] = {s.x, s.y, s.z};
        // The line through the sample is followed both ways, as the scan may lie in front of or
        // behind the placed surface. A negative result or no triangle means no hit, and the sample
        // is left out.
        if (placed.IntersectLineBothDirections(S, D, triangle, hit) < 0.0f || triangle < 0)
            continue;
        const CORVAMeshTri& tri = placed.m_vTriangles[static_cast<size_t>(triangle)];
        const float dot = tri.nx * s.nx + tri.ny * s.ny + tri.nz * s.nz;
        // The dot product of two unit normals is the cosine of their angle, so it is compared with
        // cos 45° ≈ 0.707. Normals 30 degrees apart give 0.866 and are kept; 60 degrees give 0.5
        // and are dropped, as are surfaces facing opposite ways.
        if (dot < cosLimit)
            continue;
        // Both lists grow in the same step, and points with the same index form a pair. Dropping a
        // sample from only one of them would shift all pairs after it.
        m_SrcPts.AddPoint(s);
        CORVAPt dest;
        dest.x = hit[0], dest.y = hit[1], dest.z = hit[2];
        m_DestPts.AddPoint(dest);
    }
    m_SrcPts.ComputeBoundingBox();
    m_DestPts.ComputeBoundingBox();
    if (m_pMonitor) {
        m_pMonitor->LogFormat("SrcPts: %d\n", m_SrcPts.GetNumPoints());
        m_pMonitor->LogFormat("m_DestPts: %d\n", m_DestPts.GetNumPoints());
    }
}

int CIOMetaDlg::ApplyFixPointAlignment(bool lockRotations)
{
    orvena::platform::WaitCursor wait;
    ScopedStopwatch stopwatch(m_pMonitor, "\n*** Total Time");
    float transform[12];
    CORVAFixPtMatching matching;
    const int result = matching.PreRegister(m_SrcPts, m_DestPts, true, transform, lockRotations ? LockRotations : 0,
                                            true);
    // Nothing has been applied at this point, so a failure leaves scan, features and points in
    // place. The code is made negative for the callers: 3 becomes -1, while -4 stays -4.
    if (result != 0) {
        stopwatch.Cancel();
        return result < 0 ? result : -1;
    }
    stopwatch.Stop();
    // The matcher's twelve numbers are converted to R and t first. The source points move along,
    // so m_SrcPts again lie on the scan afterwards.
    ApplyToCurrentScan(CORVAScanTransform::FromMatcher(transform));
    return 0;
}

int CIOMetaDlg::FixPointAlignment() { return ApplyFixPointAlignment(false) == 0 ? 0 : -1; }

// ---- picked point pairs --------------------------------------------------------------------

void CIOMetaDlg::FinishMeasuredPicks()
{
    // Return without a single pick leaves the mode just as Escape does, because there is nothing
    // to find counterparts for.
    if (m_SrcPts.GetNumPoints() == 0) {
        ToIdle(true);
        return;
    }
    std::vector<CORVAObject*> placed(m_vPlacedScans.begin(), m_vPlacedScans.end());
    // From here only the placed scans can be picked. The number of points in m_SrcPts is now fixed
    // and appears in the hint as the number of picks still expected.
    SetObjectList(placed);
    m_nMode = ModePickNominal;
    char text[160];
    std::snprintf(text, sizeof text, PickNominalHint, m_SrcPts.GetNumPoints());
    SetStatus(text);
    RedrawViews();
}

bool CIOMetaDlg::PickNormal(CORVAObject* object, int elementIndex, const float point[3], float normal[3])
{
    if (object->GetKind() == kindPtCloud) {
        auto* cloud = dynamic_cast<CObjPtCloud*>(object);
        if (!cloud)
            return false;
        // The radius follows the density of the cloud: a mean spacing of 0.1 gives 1.0, so dense
        // and sparse clouds fit over a similar number of neighbours.
        const float radius = kPickFitSpacings * cloud->GetAveragePointDistance();
        cloud->GetCloudGrid(radius);
        // Fewer than 5 points around the pick fail the fit.
        if (cloud->EstimateNormalAtPosition(point, radius, normal) != 0)
            return false;
    } else if (object->GetKind() == kindTriMesh) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        // The index comes from the view and is used to read the triangle list, so a pick outside
        // its range is rejected.
        if (!mesh || elementIndex < 0 || elementIndex >= mesh->GetNumTriangles())
            return false;
        const CORVAMeshTri& tri = mesh->m_vTriangles[static_cast<size_t>(elementIndex)];
        // The triangle's own normal is the fallback. A plane fitted around the pick replaces it
        // when the fit succeeds, which evens out the noise of a single facet.
        normal[0] = tri.nx, normal[1] = tri.ny, normal[2] = tri.nz;
        float fitted[3];
        if (mesh->FitPlaneInRadius(point, kPickFitSpacings * mesh->GetAverageEdgeLength(), fitted) == 0)
            std::copy(fitted, fitted + 3, normal);
    } else {
        return false;
    }
    if (m_pView) {
        float eye[3];
        m_pView->GetViewDirection(eye);
        // A normal whose dot product with the view vector is negative is reversed, for example
        // -0.8 becomes 0.8. Picks on both meshes follow this one rule, so the normals of a pair do
        // not depend on the triangles' winding.
        if (normal[0] * eye[0] + normal[1] * eye[1] + normal[2] * eye[2] < 0.0f)
            for (int k = 0; k < 3; ++k)
                normal[k] = -normal[k];
    }
    return true;
}

void CIOMetaDlg::OnObjectPicked(CORVAObject* object, int /*pointIndex*/, int elementIndex, const float hitPoint[3],
                                int /*flags*/)
{
    if (!object || (m_nMode != ModePickMeasured && m_nMode != ModePickNominal))
        return;
    float normal[3];
    // A pick without a usable normal is not added, so it does not count toward the number of
    // pairs.
    if (!PickNormal(object, elementIndex, hitPoint, normal))
        return;
    CObjPtCloud& list = m_nMode == ModePickMeasured ? m_SrcPts : m_DestPts;
    list.AddPoint(PickPoint(hitPoint, normal));
    list.ComputeBoundingBox();
    RedrawViews();
    // The alignment starts by itself with the last counterpart: after four picks on the current
    // scan, the fourth on the placed scans triggers it. The n-th pick here belongs to the n-th
    // there, so the order matters. The mode is idle before the scan moves, so further picks are
    // ignored.
    if (m_nMode == ModePickNominal && m_DestPts.GetNumPoints() == m_SrcPts.GetNumPoints()) {
        ToIdle(false);
        ApplyPickAlignment();
    }
}

void CIOMetaDlg::ApplyPickAlignment()
{
    if (!m_pCurrentScan || m_SrcPts.GetNumPoints() == 0 || m_DestPts.GetNumPoints() != m_SrcPts.GetNumPoints())
        return;
    // One or two point pairs leave a rotation open, so positions alone are not enough. The first
    // pair is used with its normals, together with the placed mesh and the scan; a second pair is
    // ignored. From three pairs on, the points alone determine the placement.
    if (m_SrcPts.GetNumPoints() < 3) {
        orvena::platform::WaitCursor wait;
        const CORVAPt& s = m_SrcPts.m_vPoints[0];
        const CORVAPt& d = m_DestPts.m_vPoints[0];
        const float sp[3] = {s.x, s.y, s.z}, sn[3] = {s.nx, s.ny, s.nz};
        const float dp[3] = {d.x, d.y, d.z}, dn[3] = {d.nx, d.ny, d.nz};
        float R[9], t[3];
        CORVARegiMatching matching;
        // The counterpart on the placed scans comes first in each pair of arguments, then the
        // point on the current scan. On failure nothing has moved, and the buttons are already
        // back through ToIdle.
        if (matching.RegisterMultipleMeasured(&m_PlacedMesh, {m_pCurrentScan}, dp, sp, dn, sn, R, t) != 0)
            return;
        ApplyToCurrentScan(CORVAScanTransform(R, t));
    } else if (ApplyFixPointAlignment(false) != 0) {
        return;
    }
    m_pCurrentScan->m_bCenterValid = 0;
    EnableSixButtons();
    RedrawViews();
}

// ---- best fit ------------------------------------------------------------------------------

void CIOMetaDlg::OnBestFitRegistration()
{
    // Leaving the alignment first brings the mode to idle, which the check below demands. During a
    // drag or while picking the mode is not idle, and the call does nothing.
    if (m_nMode == ModeAlign)
        Cancel();
    if (!m_pCurrentScan || m_vPlacedScans.empty() || m_nMode != ModeIdle || m_PlacedMesh.GetNumTriangles() == 0)
        return;
    const float factor = m_pApp ? m_pApp->m_Settings.m_IntraOral.m_fRegSeachRadFac : 0.0f;
    float distance = 0.0f;
    int pairs = 0;
    float R[9], t[3];
    CORVARegiMatching matching;
    const int result = matching.RegisterClouds(&m_PlacedMesh, {m_pCurrentScan}, factor, kBestFitSamples,
                                               kBestFitIterations, kBestFitPreparation, kBestFitTwoLevels, distance,
                                               pairs, R, t);
    // R and t are used only after a result of 0, so a failed fit leaves the scan where it was and
    // its other corrections remain available.
    if (result != 0) {
        orvena::platform::Ui().Message(BestFitFailed, orvena::platform::MsgButtons::Ok);
        return;
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Registration result: %f mm, %d corresponding points\n", distance, pairs);
    ApplyToCurrentScan(CORVAScanTransform(R, t));
    // The evaluation has to follow the move: ApplyToCurrentScan has by now carried m_SrcFeatures
    // to the new position, and before it they would be compared at the old one.
    m_PlacedFeatures.EvaluateAlignment(m_SrcFeatures);
    RedrawViews();
}
