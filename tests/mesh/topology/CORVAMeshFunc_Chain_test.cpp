// One damaged closed surface through the cleaning chain that the tray
// construction runs after an import: loose fragments, a flipped patch, a
// folded flap, a needle and a three-sided hole in one mesh must come out as
// one valid, consistently oriented, closed part without self-intersections.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

struct V {
    float x, y, z;
};

V Pos(const CObjTriMesh& m, int i) { return {m.m_vPoints[i].x, m.m_vPoints[i].y, m.m_vPoints[i].z}; }

V Centroid(const CObjTriMesh& m, const CORVAMeshTri& t)
{
    const V a = Pos(m, t.i0), b = Pos(m, t.i1), c = Pos(m, t.i2);
    return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
}

int AddPoint(CObjTriMesh& m, V p)
{
    CORVAPt q;
    q.x = p.x;
    q.y = p.y;
    q.z = p.z;
    m.m_vPoints.push_back(q);
    return m.GetNumPoints() - 1;
}

// Index of the triangle whose centroid is nearest to p.
int TriangleNear(const CObjTriMesh& m, V p)
{
    int best = -1;
    float bestD = 1e30f;
    for (int t = 0; t < m.GetNumTriangles(); ++t) {
        const V c = Centroid(m, m.m_vTriangles[t]);
        const float d = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y) + (c.z - p.z) * (c.z - p.z);
        if (d < bestD) {
            bestD = d;
            best = t;
        }
    }
    return best;
}

// An icosphere of radius 10 (1280 triangles) with
// - a three-sided hole at the top, and on one of the hole's edges a flap
//   folded back flat onto the surface;
// - a needle: a vertex on the equator moved to 2 % of its edge from a
//   neighbour;
// - the triangles of the bottom cap (z < -7) reversed;
// - three loose tetrahedra and one lone triangle beside it.
CObjTriMesh DamagedSphere()
{
    CORVAMeshFunc func;
    CObjTriMesh m;
    const float centre[3] = {0, 0, 0};
    EXPECT_EQ(func.CreateIcosphere(centre, 10.0f, 3, m), 0);

    // The needle, well away from the hole and the flipped cap.
    const int t0 = TriangleNear(m, {10, 0, 0});
    const int v = m.m_vTriangles[t0].i0, w = m.m_vTriangles[t0].i1;
    const V pv = Pos(m, v), pw = Pos(m, w);
    m.m_vPoints[v].x = pw.x + 0.02f * (pv.x - pw.x);
    m.m_vPoints[v].y = pw.y + 0.02f * (pv.y - pw.y);
    m.m_vPoints[v].z = pw.z + 0.02f * (pv.z - pw.z);

    for (CORVAMeshTri& t : m.m_vTriangles)
        if (Centroid(m, t).z < -7.0f)
            std::swap(t.i1, t.i2);

    // The hole: the top triangle goes. The flap takes its edge a -> b in the
    // deleted triangle's direction, so it is consistently oriented, but its
    // apex (c mirrored through the edge's midpoint, just above the surface)
    // lies over the neighbour across a-b: folded back by about 180 degrees.
    const int top = TriangleNear(m, {0, 0, 10});
    const CORVAMeshTri hole = m.m_vTriangles[top];
    m.m_vTriangles.erase(m.m_vTriangles.begin() + top);
    const int a = hole.i0, b = hole.i1, c = hole.i2;
    const V pa = Pos(m, a), pb = Pos(m, b), pc = Pos(m, c);
    const V mid{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2, (pa.z + pb.z) / 2};
    V apex{2 * mid.x - pc.x, 2 * mid.y - pc.y, 2 * mid.z - pc.z};
    const float r = std::sqrt(apex.x * apex.x + apex.y * apex.y + apex.z * apex.z);
    apex = {apex.x * 10.05f / r, apex.y * 10.05f / r, apex.z * 10.05f / r};
    m.m_vTriangles.emplace_back(a, b, AddPoint(m, apex));

    for (int f = 0; f < 3; ++f) {
        const float x = 20.0f + 3.0f * f;
        const int p0 = AddPoint(m, {x, 0, 0}), p1 = AddPoint(m, {x + 1, 0, 0});
        const int p2 = AddPoint(m, {x, 1, 0}), p3 = AddPoint(m, {x, 0, 1});
        m.m_vTriangles.emplace_back(p0, p2, p1);
        m.m_vTriangles.emplace_back(p0, p1, p3);
        m.m_vTriangles.emplace_back(p1, p2, p3);
        m.m_vTriangles.emplace_back(p0, p3, p2);
    }
    const int q0 = AddPoint(m, {-20, 0, 0}), q1 = AddPoint(m, {-19, 0, 0}), q2 = AddPoint(m, {-20, 1, 0});
    m.m_vTriangles.emplace_back(q0, q1, q2);
    m.UpdateNormals(false);
    m.ComputeBoundingBox();
    return m;
}

TEST(CleaningChain, DamagedSphereComesOutAsOneValidClosedPartWithoutSelfIntersections)
{
    LogCapture log;
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjTriMesh mesh = DamagedSphere();
    {
        const MeshCheck before = CheckMesh(mesh);
        ASSERT_FALSE(before.oriented);
        ASSERT_GT(before.boundaryEdges, 0);
    }

    CObjTriMesh largest, aligned, unfolded, cleaned;
    func.RemoveOutlierParts(mesh, largest, -1);
    EXPECT_EQ(largest.GetNumTriangles(), 1280);   // 1280 - hole + flap
    func.AlignNormals(largest, aligned);
    EXPECT_TRUE(CheckMesh(aligned).oriented) << CheckMesh(aligned).Describe();
    ASSERT_EQ(func.CorrectFoldOvers(aligned, 90.0f * 0.017453292f, unfolded), 0);
    EXPECT_EQ(unfolded.GetNumTriangles(), 1279);   // the flap is gone
    ASSERT_EQ(func.RemoveNeedlesAndCaps(unfolded, 0.1f, 160.0f * 0.017453292f, cleaned), 0);
    EXPECT_LT(cleaned.GetNumTriangles(), 1279);   // the needle's two triangles collapsed
    func.FillSmallHoles(cleaned);

    const MeshCheck check = CheckMesh(cleaned);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                check.vertexManifold && check.oriented && check.unusedVertices == 0)
        << check.Describe();
    std::vector<CObjTriMesh*> parts;
    ASSERT_EQ(func.GetConnectedParts(cleaned, parts), 0);
    EXPECT_EQ(parts.size(), 1u);
    for (CObjTriMesh* p : parts)
        delete p;
    // Outward: the enclosed volume is near the sphere's and the orientation
    // test keeps it.
    EXPECT_NEAR(func.ComputeVolume(cleaned), 4.18879f * 1000.0f, 0.05f * 4188.79f);
    EXPECT_EQ(func.OrientNormalsOutward(cleaned), 1);
    CObjPtCloud crossings;
    EXPECT_EQ(func.FindSelfIntersections(cleaned, &crossings), 0);
    EXPECT_EQ(func.FindSelfIntersections(cleaned, nullptr), 0);
}

}   // namespace
