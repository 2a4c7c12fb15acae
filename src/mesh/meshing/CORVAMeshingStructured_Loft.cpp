/*
 * Builds the band between two closed curves from n arcs of m points each. LoftBetweenCurves
 * resamples both curves to n points, gives them the same turning direction and has
 * AlignClosedCurveStart rotate the second, so that equal indices face each other. A spline arc
 * steered by the two point normals then joins each pair, and triangles stitch neighbouring arcs,
 * the last one to the first. The work is done on copies, and the output mesh is written only after
 * every arc has succeeded.
 */
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/Vec3.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Arcs are first sampled this densely (mm) and then spread to their count.
constexpr float ArcSpacing = 0.05f;

// Normals are tested as well as positions because they set the end directions of the arcs.
bool AllFinite(const CObjPtCloud& curve)
{
    for (const CORVAPt& p : curve.m_vPoints)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.nx) ||
            !std::isfinite(p.ny) || !std::isfinite(p.nz))
            return false;
    return true;
}

}   // namespace

// Tries all n starting points of b and keeps the one with the smallest sum of squared distances,
// at a cost of n * n. With a = {A, B, C, D} and b = {D, A, B, C}, shift 1 gives sum 0 and b is
// rotated to start at A. Empty or unequal curves return -1 with b unchanged.
int CORVAMeshingStructured::AlignClosedCurveStart(const CObjPtCloud& a, CObjPtCloud& b)
{
    const int n = a.GetNumPoints();
    if (n == 0 || b.GetNumPoints() != n)
        return -1;
    int best = 0;
    double bestSum = 0.0;
    for (int s = 0; s < n; ++s) {
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            const CORVAPt& p = a.m_vPoints[static_cast<size_t>(k)];
            const CORVAPt& q = b.m_vPoints[static_cast<size_t>((s + k) % n)];
            const double dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            sum += dx * dx + dy * dy + dz * dz;
        }
        // The strict comparison keeps the smallest shift among equal sums.
        if (s == 0 || sum < bestSum) {
            best = s;
            bestSum = sum;
        }
    }
    if (m_pMonitor) {
        char line[96];
        std::snprintf(line, sizeof line, "bestLen = %f, idx = %d\n", bestSum, best);
        m_pMonitor->Log(line);
    }
    if (best != 0) {
        std::vector<CORVAPt> rotated(b.m_vPoints.begin() + best, b.m_vPoints.end());
        rotated.insert(rotated.end(), b.m_vPoints.begin(), b.m_vPoints.begin() + best);
        b.m_vPoints.swap(rotated);
    }
    return 0;
}

int CORVAMeshingStructured::LoftBetweenCurves(const CObjPtCloud& a, const CObjPtCloud& b, int n, int m,
                                              CObjTriMesh& out)
{
    if (n < 3 || m < 2 || a.GetNumPoints() < 3 || b.GetNumPoints() < 3 || !AllFinite(a) || !AllFinite(b))
        return -1;
    CORVAPtCloudFunc curves;
    CObjPtCloud ra, rb;
    curves.ResampleClosedPolylineByCount(a, ra, n);
    curves.ResampleClosedPolylineByCount(b, rb, n);
    if (ra.GetNumPoints() != n || rb.GetNumPoints() != n)
        return -1;
    CORVASmoother smoother;
    smoother.SmoothPolylineNormals(ra, 1, 3, 1, ra, 1, -1.0f);
    smoother.SmoothPolylineNormals(rb, 1, 5, 1, rb, 10, -1.0f);
    // The alignment below only shifts the start and cannot reverse a curve, so both must already
    // turn the same way.
    if (!curves.IsCounterClockwiseByTurning(ra))
        ra.ReverseOrder();
    if (!curves.IsCounterClockwiseByTurning(rb))
        rb.ReverseOrder();
    // The result can be ignored: both curves hold exactly n >= 3 points here.
    AlignClosedCurveStart(ra, rb);

    // One sign for every arc, so that neighbouring arcs bend the same way.
    const CORVAPt& a0 = ra.m_vPoints[0];
    const CORVAPt& b0 = rb.m_vPoints[0];
    const float chord0[3] = {b0.x - a0.x, b0.y - a0.y, b0.z - a0.z};
    // A first normal pointing away from b flips all of them: normal (-1, 0, 0) with chord (2, 0,
    // 0) gives -2, hence sign -1.
    const float sign = orvena::core::Dot3(&a0.nx, chord0) < 0.0f ? -1.0f : 1.0f;

    CObjTriMesh scratch;
    scratch.ReserveTrianglesAndPoints(2 * n * (m - 1), n * m);
    CObjPtCloud ends, dense, arc;
    for (int j = 0; j < n; ++j) {
        const CORVAPt& p = ra.m_vPoints[static_cast<size_t>(j)];
        const CORVAPt& q = rb.m_vPoints[static_cast<size_t>(j)];
        ends.m_vPoints.assign({p, q});
        const float start[3] = {sign * p.nx, sign * p.ny, sign * p.nz};
        const float end[3] = {sign * q.nx, sign * q.ny, sign * q.nz};
        dense.m_vPoints.clear();
        arc.m_vPoints.clear();   // the resampling appends
        smoother.ResamplePolylineBySplineSpacing(ends, start, end, ArcSpacing, dense);
        if (dense.GetNumPoints() < 2)
            return -1;
        curves.ResampleOpenPolylineByCount(dense, arc, m, true);
        // The triangle indices below take vertex k of arc j to be m * j + k, so each arc must
        // supply exactly m points.
        if (arc.GetNumPoints() != m)
            return -1;
        for (const CORVAPt& v : arc.m_vPoints)
            scratch.AddVertex(v);
    }
    for (int j = 0; j < n; ++j) {
        const int e = (j + 1) % n;
        for (int k = 0; k + 1 < m; ++k) {
            // Two triangles per cell, sharing a diagonal. For n = 4, m = 3, j = 3, k = 0, e wraps
            // to 0 and they are (9, 10, 1) and (1, 0, 9).
            scratch.m_vTriangles.emplace_back(m * j + k, m * j + k + 1, m * e + k + 1);
            scratch.m_vTriangles.emplace_back(m * e + k + 1, m * e + k, m * j + k);
        }
    }
    out = scratch;
    out.ComputeBoundingBox();
    out.EnsureMeshEdges();
    out.UpdateNormals(false);
    return 0;
}
