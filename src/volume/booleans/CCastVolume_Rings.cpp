/*
 * Turns a cloud of equally sized point rings into a triangle tube, and handles the profile and the
 * end faces of such a tube. MeshRings reads the cloud across the rings, one line per profile
 * point, has InterpolateLongitudinalLine refine each line through the shared member m_SplineCurve,
 * and stitches neighbouring lines together. The stitching works because every line is refined with
 * the same sample counts. CapTubeEnds relies on the resulting vertex layout, line after line,
 * while ResampleTriangleOutline spreads three corners over a fixed number of outline points.
 */
#include <algorithm>
#include <cmath>

#include "core/CCalcFitPlane.h"
#include "fitting/CORVASplineFunc.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "volume/booleans/CCastVolume.h"

namespace {

// Longitudinal spacing (mm) the tube is refined to between two rings.
constexpr float kLongitudinalSpacing = 0.2f;
// Line index whose stored directions start and end the curve part (the
// rings before and after it belong to the caps).
constexpr int kCapJunction = 10;

// Edge counts of the 34-point triangle outline.
constexpr int kOutlineEdgePoints[3] = {8, 13, 13};

void SetNormalised(const CORVAMathCore& math, float x, float y, float z, float* out)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    math.Normalize(out[0], out[1], out[2]);
}

}   // namespace

// Ring g starts at point g * ringSize; the integer division drops an incomplete last ring. With
// fewer than two whole rings the mesh stays untouched.
void CCastVolume::MeshRings(CObjPtCloud& rings, int ringSize, CObjTriMesh& mesh)
{
    if (ringSize < 1)
        return;
    const int m = ringSize;
    const int r = rings.GetNumPoints() / m;
    if (r < 2)
        return;
    const std::vector<CORVAPt>& points = rings.m_vPoints;
    auto at = [&](int ringIndex, int i) -> const CORVAPt& {
        return points[static_cast<size_t>(ringIndex) * static_cast<size_t>(m) + static_cast<size_t>(i)];
    };

    // One count per gap, averaged over the whole ring instead of taken per line: the stitching
    // needs point j of each line to belong to the same step.
    std::vector<int> samples(static_cast<size_t>(r - 1));
    for (int g = 0; g + 1 < r; ++g) {
        double sum = 0.0;
        for (int i = 0; i < m; ++i) {
            const CORVAPt& a = at(g, i);
            const CORVAPt& b = at(g + 1, i);
            sum += std::sqrt(
                static_cast<double>((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z)));
        }
        // In float, as the spacing is: 0.5 mm gives 2.5 and so 3 steps.
        const float mean = static_cast<float>(sum / m);
        // A gap of n steps needs n + 1 samples, so 0.5 mm ends up with 4. Coinciding rings still
        // get 2, the two ends of the gap.
        samples[static_cast<size_t>(g)] = std::max(2, static_cast<int>(std::round(mean / kLongitudinalSpacing)) + 1);
    }

    // Vertices already in the mesh keep their indices; point j of line i becomes vertex base + i *
    // L + j.
    const int32_t base = mesh.GetNumPoints();
    CObjPtCloud line;
    int L = 0;
    for (int i = 0; i < m; ++i) {
        line.m_vPoints.clear();
        line.ReservePoints(r);
        for (int g = 0; g < r; ++g)
            line.AddPoint(at(g, i));
        InterpolateLongitudinalLine(line, kCapJunction, samples);
        L = line.GetNumPoints();
        mesh.m_vPoints.insert(mesh.m_vPoints.end(), line.m_vPoints.begin(), line.m_vPoints.end());
        if (i > 0) {
            const int32_t a = base + (i - 1) * L;
            const int32_t b = base + i * L;
            for (int j = 0; j + 1 < L; ++j) {
                mesh.m_vTriangles.emplace_back(a + j, b + j, a + j + 1);
                mesh.m_vTriangles.emplace_back(a + j + 1, b + j, b + j + 1);
            }
        }
    }
    // Around the profile: the last line back to the first.
    {
        const int32_t a = base + (m - 1) * L;
        const int32_t b = base;
        for (int j = 0; j + 1 < L; ++j) {
            mesh.m_vTriangles.emplace_back(a + j, b + j, a + j + 1);
            mesh.m_vTriangles.emplace_back(a + j + 1, b + j, b + j + 1);
        }
    }
    // First ring to last ring: closes the ring of a closed sweep, joins the
    // two cap tips of an open one.
    for (int k = 0; k < m; ++k) {
        // With base 0 and L = 5, k = 0 gives (0, 4, 5) and (4, 9, 5). They run along the edges 0-5
        // and 4-9 against the direction of the side strips, which keeps the winding consistent.
        const int32_t s0 = base + k * L, e0 = s0 + L - 1;
        const int32_t s1 = base + ((k + 1) % m) * L, e1 = s1 + L - 1;
        mesh.m_vTriangles.emplace_back(s0, e0, s1);
        mesh.m_vTriangles.emplace_back(e0, e1, s1);
    }
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
}

// Each pair of neighbouring points gets its own spline. Ordinary joints stay smooth because both
// sides use the same direction: segment 3 ends and segment 4 starts along p5 - p3. Where
// specialIndex applies, the direction stored in the point replaces this on one side of the joint
// only.
void CCastVolume::InterpolateLongitudinalLine(CObjPtCloud& line, int specialIndex, const std::vector<int>& sampleCounts)
{
    const int n = line.GetNumPoints();
    if (n < 2) {
        line.Clear();
        return;
    }
    const std::vector<CORVAPt>& p = line.m_vPoints;
    auto diff = [&](int from, int to, float* out) {
        const CORVAPt& a = p[static_cast<size_t>(from)];
        const CORVAPt& b = p[static_cast<size_t>(to)];
        SetNormalised(*m_pMathCore, b.x - a.x, b.y - a.y, b.z - a.z, out);
    };
    CORVASplineFunc splineFunc;
    CObjPtCloud pair, samples;
    std::vector<CORVAPt> refined;
    for (int i = 0; i + 1 < n; ++i) {
        const CORVAPt& a = p[static_cast<size_t>(i)];
        const CORVAPt& b = p[static_cast<size_t>(i) + 1];
        float startTangent[3], endTangent[3];
        if (i == specialIndex) {
            startTangent[0] = a.nx;
            startTangent[1] = a.ny;
            startTangent[2] = a.nz;
        } else {
            // Clamped at the line's ends, so segment 0 starts along p1 - p0.
            diff(std::max(i - 1, 0), std::min(i + 1, n - 1), startTangent);
        }
        if (i == n - 1 - specialIndex) {
            endTangent[0] = b.nx;
            endTangent[1] = b.ny;
            endTangent[2] = b.nz;
        } else {
            diff(i, std::min(i + 2, n - 1), endTangent);
        }
        pair.m_vPoints.assign({a, b});
        splineFunc.CreateInterpolatingSpline(pair, m_SplineCurve, startTangent, endTangent);
        // A segment without an entry in sampleCounts gets just its two ends.
        const int count =
            static_cast<size_t>(i) < sampleCounts.size() ? std::max(2, sampleCounts[static_cast<size_t>(i)]) : 2;
        m_SplineCurve.SampleToCloud(samples, count);
        const int taken = samples.GetNumPoints();
        // The last sample of a segment is the first of the next, so it is left out here; only the
        // final segment adds its end point.
        refined.insert(refined.end(), samples.m_vPoints.begin(), samples.m_vPoints.begin() + (taken - 1));
        if (i + 2 == n)
            refined.push_back(samples.m_vPoints.back());
    }
    line.m_vPoints.swap(refined);
    // Grids built over the old points no longer match the swapped-in ones.
    line.DeleteSearchGrids();
    line.ComputeBoundingBox();
}

// The mesh must hold nothing but the tube's lines, one per profile point and in profile order,
// since the line length is derived from the vertex count. If the plane fit or the triangulation
// fails, the mesh is left as it is.
void CCastVolume::CapTubeEnds(CObjTriMesh& mesh, CObjPtCloud& profile)
{
    const int p = profile.GetNumPoints();
    if (p < 3)
        return;
    float centre[3], normal[3];
    CCalcFitPlane fit;
    if (fit.FitPlane(profile, centre, normal) != 0)
        return;
    std::vector<CORVAMeshTri> triangles;
    CORVAMeshPolygon polygon;
    if (polygon.TriangulateIn2D(profile, normal, triangles) != 0)
        return;
    // With 34 profile points and 3400 vertices L is 100, and profile point 2 has its tube ends at
    // vertices 200 and 299.
    const int32_t L = mesh.GetNumPoints() / p;
    if (L < 1)
        return;
    // i1 and i2 are exchanged at the start so that the two caps face opposite ways.
    for (const CORVAMeshTri& t : triangles)
        mesh.m_vTriangles.emplace_back(L * t.i0, L * t.i2, L * t.i1);
    for (const CORVAMeshTri& t : triangles)
        mesh.m_vTriangles.emplace_back(L * (t.i0 + 1) - 1, L * (t.i1 + 1) - 1, L * (t.i2 + 1) - 1);
    mesh.UpdateNormals(false);
}

void CCastVolume::ResampleTriangleOutline(CObjPtCloud& cloud)
{
    if (cloud.GetNumPoints() < 3)
        return;
    // Copied first, because Clear empties the cloud the corners come from. Points after the third
    // are ignored.
    const CORVAPt corners[3] = {cloud.m_vPoints[0], cloud.m_vPoints[1], cloud.m_vPoints[2]};
    cloud.Clear();
    cloud.ReservePoints(TriangleRingSize);
    for (int e = 0; e < 3; ++e) {
        const CORVAPt& s = corners[e];
        const CORVAPt& t = corners[(e + 1) % 3];
        const int q = kOutlineEdgePoints[e];
        // k stops short of q, so each corner appears once, as the start of its own edge: the first
        // edge runs from f = 0 to 7/8.
        for (int k = 0; k < q; ++k) {
            const float f = static_cast<float>(k) / static_cast<float>(q);
            const float position[3] = {s.x + f * (t.x - s.x), s.y + f * (t.y - s.y), s.z + f * (t.z - s.z)};
            cloud.AddPoint(CORVAPt::At(position));
        }
    }
    cloud.ComputeBoundingBox();
}
