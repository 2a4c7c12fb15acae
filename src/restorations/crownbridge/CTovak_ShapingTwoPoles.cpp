// Shapes of closed meshes: the mesh cut along a mid curve between a top and a
// bottom pole, a one-pole shape grown on each half towards the curve, the two
// joined and the seam band smoothed.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_Shaping.h"
#include "restorations/crownbridge/CTovak_ShapingVec.h"

using namespace tovak_shaping;

namespace {

// Planes through the axis, half a turn in all.
constexpr int SectionPlanes = 16;
// Rings on each side of the seam that the band smoothing moves.
constexpr int SeamBand = 3;
// A pass averages over one ring to either side, so ten passes let the influence of both band ends
// cross the seven rings from p1 - 3 to p1 + 3.
constexpr int SeamIterations = 10;

}   // namespace

// Finds two poles, cuts the mesh between them, grows a shape from each pole to the cut and joins
// both into one grid of rings. x is the point spacing and must be positive and finite. Returns -1,
// with shape untouched, when the input, the cut or one of the halves fails.
int CTovak_Shaping::BuildShapeTwoPoles(CObjTriMesh* mesh, CObjPtCloud& border, int seedFlag, CObjPtCloud& shape,
                                       float x)
{
    if (!mesh || mesh->GetNumTriangles() == 0 || !(x > 0.0f) || !std::isfinite(x))
        return -1;
    mesh->ComputeBoundingBox();
    float top[3], bottom[3];
    // With seedFlag 1 the caller gives the poles as the first two border points; with fewer than
    // two the mesh's own top and bottom centres serve.
    if (seedFlag == 1 && border.GetNumPoints() >= 2) {
        Pos(border.m_vPoints[0], top);
        Pos(border.m_vPoints[1], bottom);
    } else {
        GetTopCentre(mesh, top);
        GetBottomCentre(mesh, bottom);
    }
    float axis[3];
    Sub3(top, bottom, axis);
    // Poles that coincide give no axis to cut across.
    if (!Normalise(axis))
        return -1;
    int triangle = -1;
    FindPole(mesh, top, x, axis, triangle);
    FindPole(mesh, bottom, x, axis, triangle);

    CObjPtCloud midCurve;
    CObjTriMesh first, second;
    if (SplitAtMidCurve(mesh, top, bottom, midCurve, first, second) != 0)
        return -1;
    CORVAPtCloudFunc func;
    const double length = func.GetPolylineLength(midCurve, true);
    const double count = length / static_cast<double>(x);
    // The limits are applied to the double, before the cast, so a tiny x cannot overflow the int.
    // A curve of length 30 with x = 0.25 asks for 120 points, kept if the limits allow it.
    const int k = count < MinMeridians ? MinMeridians : (count > MaxMeridians ? MaxMeridians : static_cast<int>(count));
    CObjPtCloud input;
    func.ResampleClosedPolylineBySpacing(midCurve, input, x, k);
    // The pole is appended and the reversal then brings it to index 0, with the curve behind it.
    // The order matters, because slot 0 is overwritten with the other pole for the second half.
    input.m_vPoints.push_back(CORVAPt::At(top));
    input.ReverseOrder();

    CObjPtCloud upper;
    if (BuildShapeFromPole(&first, input, 2, upper, x) != 0)
        return -1;
    // The grid size packs the ring count into the upper 16 bits and the meridian count into the
    // lower 16: 20 rings of 64 are 20 * 65536 + 64 = 1310784. It is read now because MergeShapes
    // replaces it with the joined size.
    const int p1 = static_cast<int>(static_cast<uint32_t>(upper.m_nScanGridSize) >> 16);
    SetPos(input.m_vPoints[0], bottom);
    // The curve already lives on in input, so midCurve is reused for the second half's shape.
    midCurve.Clear();
    if (BuildShapeFromPole(&second, input, 2, midCurve, x) != 0)
        return -1;
    MergeShapes(upper, midCurve);
    SmoothRingBand(mesh, upper, p1 - SeamBand, p1 + SeamBand, SeamIterations);
    // The points are appended but the grid size is replaced, so the two agree when shape comes in
    // empty.
    shape.m_vPoints.insert(shape.m_vPoints.end(), upper.m_vPoints.begin(), upper.m_vPoints.end());
    shape.m_nScanGridSize = upper.m_nScanGridSize;
    shape.DeleteSearchGrids();
    shape.ComputeBoundingBox();
    return 0;
}

// Cuts the mesh with planes through the pole axis, takes the two points halfway between the poles
// on each section found, smooths the loop they form and clips the mesh along it. Returns 0 with
// both halves and the curve filled in, otherwise -1.
int CTovak_Shaping::SplitAtMidCurve(CObjTriMesh* mesh, const float* top, const float* bottom, CObjPtCloud& midCurve,
                                    CObjTriMesh& first, CObjTriMesh& second)
{
    float a[3];
    Sub3(top, bottom, a);
    if (!Normalise(a))
        return -1;
    float p[3];
    if (m_pMathCore->ComputePerpendicularVector(a, p) != 0)
        return -1;
    mesh->ComputeBoundingBox();
    mesh->GetMeshGrid(0.5f * mesh->GetAverageEdgeLength());
    float R[9], t[3];
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // A plane cuts both sides of the mesh, so half a turn covers it: 16 planes, 11.25 degrees
    // apart, give up to 32 points.
    m_pMathCore->ComputeRotationAboutAxis(origin, a, static_cast<float>(M_PI / SectionPlanes), R, t);
    CORVAMeshFunc meshFunc;
    CORVAPtCloudFunc func;
    CObjPtCloud listA, listB;
    for (int k = 0; k < SectionPlanes; ++k, m_pMathCore->TransformPoint(p, p, R, t)) {
        float normal[3];
        // The plane holds both the axis a and the direction p, so its normal is square to both.
        Cross3(a, p, normal);
        std::vector<CObjPtCloud*> pieces;
        {
            const ScopedLoggingOff quiet(m_pMonitor);
            meshFunc.IntersectWithPlaneByGrid(*mesh, top, normal, pieces, false);
        }
        // The sections arrive as raw pointers; taking them over here frees them on every way out
        // of the loop body.
        std::vector<std::unique_ptr<CObjPtCloud>> owned(pieces.begin(), pieces.end());
        for (const auto& piece : owned) {
            const float closed = func.GetPolylineLength(*piece, true);
            if (closed == 0.0f)
                continue;
            float foot[3], arcT = 0.0f, arcB = 0.0f;
            int segment = 0;
            func.ProjectPointOntoPolyline(top, *piece, foot, &arcT, &segment, false);
            func.ProjectPointOntoPolyline(bottom, *piece, foot, &arcB, &segment, false);
            const float fT = arcT / closed, fB = arcB / closed;
            // On a section through both poles they lie about half the loop apart. Pieces outside
            // 0.3 to 0.7, such as a side loop where both poles project close together, are passed
            // over.
            const float diff = std::fabs(fT - fB);
            if (diff < 0.3f || diff > 0.7f)
                continue;
            // Halfway between the poles on one side, and half a loop further on the other. Poles
            // at 0.9 and 0.4 give f = 0.65 and g = 1.15, which wraps to 0.15.
            const float f = 0.5f * (fT + fB);
            float g = f + 0.5f;
            if (g > 1.0f)
                g -= 1.0f;
            CObjPtCloud taken;
            std::vector<int> segments;
            func.ResampleClosedPolylineAtFractions(*piece, taken, {std::min(f, g), std::max(f, g)}, segments);
            if (taken.GetNumPoints() == 2) {
                float d[3], p0[3], p1[3];
                Pos(taken.m_vPoints[0], p0);
                Pos(taken.m_vPoints[1], p1);
                Sub3(p1, p0, d);
                // After this the second point lies further along p, so listB gathers the side of p
                // and listA the opposite side. Without a fixed order the loop would jump across
                // the mesh.
                if (Dot3(d, p) < 0.0f)
                    std::swap(taken.m_vPoints[0], taken.m_vPoints[1]);
                listA.m_vPoints.push_back(taken.m_vPoints[0]);
                listB.m_vPoints.push_back(taken.m_vPoints[1]);
            }
            // One fitting piece per plane is enough; a second would put extra points into the
            // loop.
            break;
        }
    }
    // p turns by half a turn over the planes, so listA followed by listB runs once round the mesh
    // in order.
    CObjPtCloud mid(listA);
    mid.m_vPoints.insert(mid.m_vPoints.end(), listB.m_vPoints.begin(), listB.m_vPoints.end());
    if (m_pMonitor)
        m_pMonitor->LogFormat("Mid points cloud: %d points\n", mid.GetNumPoints());
    if (mid.GetNumPoints() < 4)
        return -1;
    mid.ComputeBoundingBox();
    // Lives until the method returns and so keeps the smoothing and the clipping quiet.
    const ScopedLoggingOff quiet(m_pMonitor);
    CORVASmoother smoother;
    CObjPtCloud median, mean;
    // Two smoothing passes, the second working on the result of the first. A pass that returns a
    // different number of points is dropped and its input used instead.
    smoother.SmoothPolyline(mid, 0, 1, 1, median, 1, -1.0f);
    if (median.GetNumPoints() != mid.GetNumPoints())
        median = mid;
    smoother.SmoothPolyline(median, 1, 1, 1, mean, 1, -1.0f);
    if (mean.GetNumPoints() != mid.GetNumPoints())
        mean = median;
    CORVAClipMesh clip;
    midCurve.Clear();
    return clip.ClipMeshWithCurve(*mesh, mean, true, first, second, midCurve, 0, 0, ProjectionRange) == 0 ? 0 : -1;
}

// Appends the second shape to the first so that they share the seam ring. Both are read with the
// first's meridian count, so they must agree in it. When a size is zero or points are missing, the
// first shape stays as it is.
void CTovak_Shaping::MergeShapes(CObjPtCloud& first, const CObjPtCloud& second)
{
    const int m = static_cast<int>(static_cast<uint32_t>(first.m_nScanGridSize) & 0xFFFFu);
    const int p1 = static_cast<int>(static_cast<uint32_t>(first.m_nScanGridSize) >> 16);
    const int p2 = static_cast<int>(static_cast<uint32_t>(second.m_nScanGridSize) >> 16);
    if (m == 0 || p1 == 0 || p2 == 0 || first.GetNumPoints() < m * p1 || second.GetNumPoints() < m * p2)
        return;
    const CORVAPt& q = first.m_vPoints[static_cast<size_t>((p1 - 1) * m)];
    int f = 0;
    float best = 0.0f;
    // Finds the meridian of the second shape's outer ring nearest to meridian 0 of the first's
    // last ring, so that the meridians meet at the seam.
    for (int j = 0; j < m; ++j) {
        const float d = Distance2(q, second.m_vPoints[static_cast<size_t>((p2 - 1) * m + j)]);
        if (j == 0 || d < best) {
            best = d;
            f = j;
        }
    }
    first.m_vPoints.resize(static_cast<size_t>(m * p1));
    first.ReservePoints(m * (p1 + p2 - 1));
    // The second shape was grown from the other pole, so its rings are added from the outside in
    // and its meridians backwards from f. Its outer ring is left out as it would double the seam.
    // With m = 64 and f = 10, j = 11 takes meridian 63; 20 and 18 rings make 37.
    for (int r = p2 - 2; r >= 0; --r)
        for (int j = 0; j < m; ++j)
            first.m_vPoints.push_back(second.m_vPoints[static_cast<size_t>(r * m + Wrap(f - j, m))]);
    first.m_nScanGridSize =
        static_cast<int32_t>(static_cast<uint32_t>(m) + 65536u * static_cast<uint32_t>(p1 + p2 - 1));
    first.DeleteSearchGrids();
    first.ComputeBoundingBox();
}

// Moves the points of rings a to b towards the mean of their 3 x 3 neighbourhood and back onto the
// mesh, pass by pass. Points at creases are held. Bounds that do not fit leave the shape
// unchanged.
void CTovak_Shaping::SmoothRingBand(CObjTriMesh* mesh, CObjPtCloud& shape, int a, int b, int iterations)
{
    const int m = static_cast<int>(static_cast<uint32_t>(shape.m_nScanGridSize) & 0xFFFFu);
    const int p = static_cast<int>(static_cast<uint32_t>(shape.m_nScanGridSize) >> 16);
    // The stencil reads one ring before and one after, so the first and the last ring cannot be in
    // the band. For p1 - 3 to p1 + 3 this needs at least 4 rings in the first half and 6 in the
    // second.
    if (iterations <= 0 || a <= 0 || !(a <= b && b <= p - 2) || m == 0 || shape.GetNumPoints() < m * p)
        return;
    mesh->ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh->GetMeshGrid(0.5f * mesh->GetAverageEdgeLength());
    std::vector<float> source(3 * static_cast<size_t>(m) * static_cast<size_t>(p));
    for (size_t i = 0; i < source.size() / 3; ++i)
        Pos(shape.m_vPoints[i], &source[3 * i]);
    // Means are read from source and written to target, so a point's result does not depend on
    // which neighbours were handled before it.
    std::vector<float> target = source;
    std::vector<char> pinned(source.size() / 3, 0);
    for (int it = 0; it < iterations; ++it) {
        for (int r = a; r <= b; ++r) {
            for (int mm = 0; mm < m; ++mm) {
                const size_t g = static_cast<size_t>(r) * static_cast<size_t>(m) + static_cast<size_t>(mm);
                int idx[9];
                GetStencilIndices(r, mm, m, idx);
                // Creases are found once, from normals that the smoothing does not change, and
                // hold for the later passes.
                if (it == 0) {
                    float normals[27];
                    for (int k = 0; k < 9; ++k) {
                        const CORVAPt& s = shape.m_vPoints[static_cast<size_t>(idx[k])];
                        normals[3 * k] = s.nx;
                        normals[3 * k + 1] = s.ny;
                        normals[3 * k + 2] = s.nz;
                    }
                    pinned[g] = static_cast<char>(IsCreaseStencil(normals, 0.0f));
                }
                if (pinned[g]) {
                    Copy3(&source[3 * g], &target[3 * g]);
                    continue;
                }
                float mean[3] = {0.0f, 0.0f, 0.0f};
                for (int k = 0; k < 9; ++k)
                    for (int c = 0; c < 3; ++c)
                        mean[c] += source[3 * static_cast<size_t>(idx[k]) + c] / 9.0f;
                float s = 0.0f, t = 0.0f, distance = 0.0f;
                int location = 0;
                const CORVAMeshTri* tri = grid->FindNearestTriangle(mean, ProjectionRange, s, t, distance, location,
                                                                    false);
                // With no mesh within ProjectionRange of the mean, the point stays where it is for
                // this pass.
                if (!tri) {
                    Copy3(&source[3 * g], &target[3 * g]);
                    continue;
                }
                // Passing the address of x relies on x, y and z lying next to each other in
                // CORVAPt.
                m_pMathCore->PointFromBarycentric(&mesh->m_vPoints[static_cast<size_t>(tri->i0)].x,
                                                  &mesh->m_vPoints[static_cast<size_t>(tri->i1)].x,
                                                  &mesh->m_vPoints[static_cast<size_t>(tri->i2)].x, s, t,
                                                  &target[3 * g]);
            }
        }
        std::swap(source, target);
        // Points outside the band keep their positions in both buffers.
        target = source;
    }
    for (size_t i = 0; i < source.size() / 3; ++i)
        SetPos(shape.m_vPoints[i], &source[3 * i]);
    shape.ComputeBoundingBox();
    shape.DeleteSearchGrids();
    shape.m_bCenterValid = 0;
    // The cached centre and average distance belong to the old positions, so both are marked as
    // not known.
    shape.m_fAvgPointDistance = -1.0f;
}

// Leaves a rings at either end alone: with 37 rings and a = 2, rings 2 to 34 are smoothed. For a =
// 0 nothing happens, as SmoothRingBand refuses the end rings.
void CTovak_Shaping::SmoothInnerRings(CObjTriMesh* mesh, CObjPtCloud& shape, int a, int iterations)
{
    const int p = static_cast<int>(static_cast<uint32_t>(shape.m_nScanGridSize) >> 16);
    SmoothRingBand(mesh, shape, a, p - a - 1, iterations);
}

// Fills nine point indices, row by row over the rings. Meridians wrap but rings do not, so ring
// must have a neighbour on both sides. For ring 2, meridian 0 of 64 the first index is 64 + 63 =
// 127. Returns the last index.
int CTovak_Shaping::GetStencilIndices(int ring, int meridian, int meridians, int* indices)
{
    int k = 0;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dm = -1; dm <= 1; ++dm)
            indices[k++] = (ring + dr) * meridians + Wrap(meridian + dm, meridians);
    return indices[8];
}

// Returns 1 when two normals on opposite sides of the stencil have a dot product below threshold.
// At 0 that means more than 90 degrees apart; exactly 90 is no crease. The centre normal is not
// looked at.
int CTovak_Shaping::IsCreaseStencil(const float* normals, float threshold)
{
    // Stencil slots: row (ring - 1, ring, ring + 1) x column (meridian - 1,
    // meridian, meridian + 1); three pairs across the meridians, three across
    // the rings.
    static constexpr int Pairs[6][2] = {{0, 2}, {3, 5}, {6, 8}, {0, 6}, {1, 7}, {2, 8}};
    for (const auto& pair : Pairs)
        if (Dot3(&normals[3 * pair[0]], &normals[3 * pair[1]]) < threshold)
            return 1;
    return 0;
}
