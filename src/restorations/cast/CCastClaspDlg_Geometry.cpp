// The clasp tool's geometry: the swept curve from the contour, the profile
// values along it (uniform, carried over, tapered ends), the sweep, and the
// finishing against the model with and without a gap.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/repair/CCastMeshHealing.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/cast/CCastClaspDlg.h"
#include "restorations/cast/CCastClaspSmoothing.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

// Healing before the Boolean: no needle repair, full mode, every part kept.
void HealForFinishing(CObjTriMesh& mesh)
{
    CCastMeshHealing healing;
    healing.HealMesh(mesh, 0, 1, 0);
}

// Arc length from the first point to each point.
std::vector<float> ArcLengths(const CObjPtCloud& curve)
{
    // Entry 0 stays 0 and the values never fall, so the last entry is the whole length. An empty
    // curve gives an empty list. Points (0,0,0), (3,4,0), (3,4,2) give 0, 5, 7.
    std::vector<float> r(curve.m_vPoints.size(), 0.0f);
    for (size_t j = 1; j < r.size(); ++j) {
        const CORVAPt& a = curve.m_vPoints[j - 1];
        const CORVAPt& b = curve.m_vPoints[j];
        r[j] = r[j - 1] + std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    }
    return r;
}

// A double arm is tapered at both ends, each single type at one end, and other arm types at
// neither.
bool TaperedAtStart(int armType) { return armType == CCastClaspDlg::ArmDouble || armType == CCastClaspDlg::ArmSingle1; }

bool TaperedAtEnd(int armType) { return armType == CCastClaspDlg::ArmDouble || armType == CCastClaspDlg::ArmSingle2; }

}   // namespace

// The half width comes first here but second in the volume's packer. Swapping the two at a call
// compiles without complaint and exchanges width and height.
int32_t CCastClaspDlg::PackProfile(float halfWidthValue, float heightValue)
{
    return CCastVolume::PackProfileValues(heightValue, halfWidthValue);
}

void CCastClaspDlg::UnpackProfile(int32_t tag, float& halfWidthValue, float& heightValue)
{
    halfWidthValue = CCastVolume::GetTagHalfWidth(tag);
    heightValue = CCastVolume::GetTagHeight(tag);
}

void CCastClaspDlg::SmoothContourByLevel(CObjPtCloud& curve, CObjTriMesh& mesh, int level)
{
    ::SmoothContourByLevel(curve, mesh, level);
}

// Rebuilds the clasp after a change of the contour. A null curve, or the contour itself, means the
// points were already edited in place; another curve is copied in first. The mode decides where
// the profile values come from.
void CCastClaspDlg::OnCurveChanged(CObjPtCloud* curve, int mode)
{
    if (curve && curve != &contour) {
        contour.m_vPoints = curve->m_vPoints;
        contour.ComputeBoundingBox();
    }
    CObjTriMesh* element = m_pElement;
    // The contour has been taken over by now even when there is no element to sweep into yet.
    if (!element)
        return;
    if (contour.GetNumPoints() > 1) {
        // Smoothing works on this copy. The contour stays as drawn, so repeated calls or a changed
        // level start from the drawn points and do not smooth an already smoothed curve.
        sweptCurve.m_vPoints = contour.m_vPoints;
        sweptCurve.ComputeBoundingBox();
        if (smoothingLevel > 0 && model)
            SmoothContourByLevel(sweptCurve, *model, smoothingLevel);
        // Comes after the smoothing, because the arc lengths are measured on the moved points, and
        // before the sweep, which is given the curve with these tags.
        SetProfileValues(sweptCurve, mode);
        sweptCurve.SetObjectTag(profileIndex);
        SweepClasp(sweptCurve, *element);
        ElementChanged();
        return;
    }
    // Fewer than two points cannot be swept. The old clasp is emptied together with its grid,
    // which would otherwise describe triangles that are gone.
    if (element->GetNumPoints() > 0) {
        element->Clear();
        element->DeleteMeshGrid();
    }
    UpdateViews();
}

// Writes a packed half width and height into the tag of each point. A first pass covers the whole
// curve; the regions within TaperLength of the ends are then overwritten where the mode or the arm
// type asks for it.
void CCastClaspDlg::SetProfileValues(CObjPtCloud& curve, int mode)
{
    std::vector<CORVAPt>& pts = curve.m_vPoints;
    const size_t n = pts.size();
    if (n == 0)
        return;
    const std::vector<float> r = ArcLengths(curve);
    const float length = r[n - 1];
    // Values to carry over need a previous sweep.
    if (sweptSolid.m_SweptCurve.GetNumPoints() < 2)
        mode = ModeUniform;
    // Scales both sizes from one half at the tip (u = 0) to full at TaperLength (u = 1); u = 0.5
    // gives 0.75 of each. The region loops keep u within 0 to 1.
    const auto tapered = [this](float u) {
        return PackProfile(halfWidth * (0.5f + 0.5f * u), height * (0.5f + 0.5f * u));
    };
    // Reads the previous sweep at the place nearest the caller's interest, the point's position.
    // The sizes start from the dialog's values, and the angle is dropped because the tag holds
    // only half width and height.
    const auto carried = [this](const CORVAPt& p) {
        const float position[3] = {p.x, p.y, p.z};
        float hw = halfWidth, h = height, angle = 0.0f;
        sweptSolid.GetProfileAtPoint(position, hw, h, angle);
        return PackProfile(hw, h);
    };
    // Arc lengths never fall, so the loop can stop at the first point beyond TaperLength. Point 0
    // has length 0 and is therefore included.
    const auto forStartRegion = [&](const auto& write) {
        for (size_t j = 0; j < n && r[j] <= TaperLength; ++j)
            write(j);
    };
    // Written after the start region: on a short contour the end wins.
    const auto forEndRegion = [&](const auto& write) {
        // The index is tested before it is decremented, so the body sees n - 1 down to 0 and the
        // unsigned counter is not used after it wraps.
        for (size_t j = n; j-- > 0 && length - r[j] <= TaperLength;)
            write(j);
    };
    // The middle takes its values by position, the ends by distance from their own end. If the
    // last point is dragged outwards, a point 0.5 before the new end gets what the old clasp had
    // 0.5 before its end, so the taper moves along with the tip.
    if (mode == ModeKeep) {
        for (CORVAPt& p : pts)
            p.tag = carried(p);
        forStartRegion([&](size_t j) {
            float hw = halfWidth, h = height, angle = 0.0f;
            sweptSolid.GetProfileAtLengthFromStart(r[j], hw, h, angle);
            pts[j].tag = PackProfile(hw, h);
        });
        forEndRegion([&](size_t j) {
            float hw = halfWidth, h = height, angle = 0.0f;
            sweptSolid.GetProfileAtLengthFromEnd(length - r[j], hw, h, angle);
            pts[j].tag = PackProfile(hw, h);
        });
        // Leaves before the arm type's tapers, since the carried values already contain them,
        // along with what the wheel changed.
        return;
    }
    if (mode == ModeArmTypeChanged) {
        // The old tapers go before the values are carried over, so that the
        // new type's ends start from the dialog's sizes.
        sweptSolid.SetProfileDimensions(true, true, TaperLength, halfWidth, height);
        for (CORVAPt& p : pts)
            p.tag = carried(p);
    } else {
        const int32_t uniform = PackProfile(halfWidth, height);
        for (CORVAPt& p : pts)
            p.tag = uniform;
    }
    if (TaperedAtStart(armType))
        forStartRegion([&](size_t j) { pts[j].tag = tapered(r[j] / TaperLength); });
    // With a double arm whose length equals TaperLength, the start pass gives point 0 half size,
    // then this pass reaches it with u = 1 and sets full size.
    if (TaperedAtEnd(armType))
        forEndRegion([&](size_t j) { pts[j].tag = tapered((length - r[j]) / TaperLength); });
}

// Expects the profile tags to be set already. The profile is swept without rotation, and a failed
// build empties the mesh so that no outdated clasp stays on show.
void CCastClaspDlg::SweepClasp(CObjPtCloud& curve, CObjTriMesh& mesh)
{
    std::vector<float> angles(curve.m_vPoints.size(), 0.0f);
    if (sweptSolid.BuildSweptSolid(curve, angles, mesh) != 0)
        mesh.Clear();
    // The flag marks wheel changes made since the last full sweep.
    profileChanged = false;
}

// Cuts the model out of the clasp directly, leaving no gap. Returns 0 with the finished mesh in
// result, or -1.
int CCastClaspDlg::FinishWithoutOffset(CObjTriMesh& result)
{
    if (!model || !m_pElement || m_pElement->GetNumTriangles() == 0)
        return -1;
    // Healing changes the mesh, so it runs on a copy and the preview element stays as it is if the
    // Boolean fails.
    CObjTriMesh healed = *m_pElement;
    HealForFinishing(healed);
    CORVABoole boole;
    result.Clear();
    if (boole.Subtract(healed, *model, result) != 0)
        return -1;
    // An element that vanished inside the model is no element.
    return result.GetNumTriangles() > 0 ? 0 : -1;
}

// Leaves a gap by working against an offset surface of the model: the contour is projected onto
// that surface, the clasp is swept again along the projection, and the surface is then subtracted.
// Returns 0 or -1 like FinishWithoutOffset.
int CCastClaspDlg::FinishWithOffset(float offsetValue, CObjTriMesh& result)
{
    if (!model || !m_pElement || m_pElement->GetNumTriangles() == 0 || contour.GetNumPoints() < 2)
        return -1;
    CObjTriMesh offsetSurface;
    {
        // The offsetter takes one distance per model vertex; here they are all equal. The block
        // releases this list and the offsetter before the sweep and the Boolean.
        const std::vector<float> offsets(model->m_vPoints.size(), offsetValue);
        CORVAOffsetParallel offsetter;
        if (offsetter.OffsetMesh(*model, offsetSurface, model->GetAverageEdgeLength(), offsets, -1.0f, 1.0f, 1, 1) !=
                0 ||
            offsetSurface.GetNumTriangles() == 0)
            return -1;
    }
    offsetSurface.ComputeBoundingBox();
    CObjPtCloud projected;
    if (ProjectContourToOffset(contour, projected, offsetSurface) != 0)
        return -1;
    // The sweep along the projected contour replaces the solid's curve; the
    // tool keeps its own (the preview's), whether the finishing succeeds or
    // not, so that editing goes on where it was and the record matches the
    // unfinished mesh.
    const CObjPtCloud keptCurve = sweptSolid.m_SweptCurve;
    const std::vector<float> keptAngles = sweptSolid.m_vPointAngles;
    CObjTriMesh raised;
    sweptSolid.ReplaceCurveKeepingProfile(projected, raised);
    // Restored before the check of the raised mesh, so the early return below also leaves the
    // preview's curve and angles in place.
    sweptSolid.m_SweptCurve = keptCurve;
    sweptSolid.m_vPointAngles = keptAngles;
    if (raised.GetNumTriangles() == 0)
        return -1;
    HealForFinishing(raised);
    CORVABoole boole;
    result.Clear();
    if (boole.Subtract(raised, offsetSurface, result) != 0)
        return -1;
    return result.GetNumTriangles() > 0 ? 0 : -1;
}

// Moves the contour onto the offset surface: even resampling, smoothed normals, rays along those
// normals, removal of loops, then resampling with the contour's own point count and normals taken
// from the surface.
int CCastClaspDlg::ProjectContourToOffset(CObjPtCloud& contourIn, CObjPtCloud& output, CObjTriMesh& offsetSurface)
{
    CORVAPtCloudFunc func;
    CObjPtCloud resampled;
    func.ResampleOpenPolylineBySpacing(contourIn, resampled, OffsetContourSpacing);
    if (resampled.GetNumPoints() < 2)
        return -1;
    {
        // The normals are the ray directions of ShootFootPoints. Unsteady normals would scatter
        // the foot points along the surface.
        CORVASmoother smoother;
        // Median over 5 points once, then the mean over 11 ten times.
        smoother.SmoothPolylineNormals(resampled, 2, 2, 0, resampled, 1, -1.0f);
        smoother.SmoothPolylineNormals(resampled, 1, 5, 0, resampled, 10, -1.0f);
    }
    CObjPtCloud feet;
    if (ShootFootPoints(resampled, offsetSurface, feet) != 0)
        return -1;
    // Rays of neighbouring points can cross before they reach the surface, which puts their feet
    // in reverse order and makes the curve loop back over itself.
    CObjPtCloud looped;
    func.RemoveSelfIntersectionLoops(feet, looped, -1.0f, false);
    if (looped.GetNumPoints() < 2)
        return -1;
    output.m_vPoints.clear();
    func.ResampleOpenPolylineByCount(looped, output, contourIn.GetNumPoints(), true);
    if (output.GetNumPoints() < 2)
        return -1;
    CORVAMeshGrid* grid = offsetSurface.GetMeshGrid(3.0f * offsetSurface.GetAverageEdgeLength());
    for (CORVAPt& p : output.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri =
            grid ? grid->FindNearestTriangle(position, OffsetNormalDistance, s, t, distance, location, false) : nullptr;
        if (tri) {
            p.nx = tri->nx;
            p.ny = tri->ny;
            p.nz = tri->nz;
        } else {
            // Without a grid, or with no triangle within OffsetNormalDistance, the point gets a
            // unit normal along z, so none is left with a zero normal.
            p.nx = 0.0f;
            p.ny = 0.0f;
            p.nz = 1.0f;
        }
    }
    output.ComputeBoundingBox();
    return 0;
}

// Shoots a ray from each point along its normal and collects the hits. Points that miss are
// dropped, so indices in the output need not match those of the curve.
int CCastClaspDlg::ShootFootPoints(CObjPtCloud& curve, CObjTriMesh& surface, CObjPtCloud& output)
{
    output.m_vPoints.clear();
    CORVAMeshGrid* grid = surface.GetMeshGrid(3.0f * surface.GetAverageEdgeLength());
    if (grid) {
        for (const CORVAPt& p : curve.m_vPoints) {
            const float start[3] = {p.x, p.y, p.z};
            const float dir[3] = {p.nx, p.ny, p.nz};
            int triangle = -1;
            float hit[3];
            if (grid->IntersectRay(start, dir, triangle, hit, nullptr) < 0.0f || triangle < 0)
                continue;
            // Copying the whole point keeps its normal and tag; only the position changes.
            CORVAPt foot = p;
            foot.x = hit[0];
            foot.y = hit[1];
            foot.z = hit[2];
            output.m_vPoints.push_back(foot);
        }
    }
    GetMonitor()->LogFormat("#points = %d, #foot points = %d\n", curve.GetNumPoints(), output.GetNumPoints());
    // Also catches a surface without a grid, for which the output is still empty here.
    if (output.GetNumPoints() < 2)
        return -1;
    output.ComputeBoundingBox();
    return 0;
}

void CCastClaspDlg::ComputeAntagonistDistances(CObjTriMesh& mesh) { clearance.ComputeAntagonistDistances(mesh); }
