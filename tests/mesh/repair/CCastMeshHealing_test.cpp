/*
 * Runs CCastMeshHealing::HealMesh on spheres whose defects are known in advance, so that the
 * expected counts follow from how each mesh was built. The helpers build the damage and measure it
 * as holes, parts, triangles past a plane and normals. HealMesh changes its mesh in place, so the
 * tests heal a fresh copy per case and keep the source for comparison. The last two tests attach a
 * LogCapture monitor before the call and read the progress and the log text back from it.
 */
#include "mesh/repair/CCastMeshHealing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// The vertex of the mesh nearest to (x, y, z).
int NearestVertex(const CObjTriMesh& mesh, float x, float y, float z)
{
    // An empty mesh also gives 0, so callers need at least one point. On a tie the strict
    // comparison keeps the lowest index.
    int best = 0;
    float bestDistance = 1e30f;
    for (int v = 0; v < static_cast<int>(mesh.m_vPoints.size()); ++v) {
        const CORVAPt& p = mesh.m_vPoints[v];
        const float d = (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + (p.z - z) * (p.z - z);
        if (d < bestDistance) {
            bestDistance = d;
            best = v;
        }
    }
    return best;
}

// CornerSlot() is negative for a triangle that does not use the vertex. An unused vertex gives an
// empty list, so callers that take front() need a vertex with triangles.
std::vector<int> TrianglesAt(const CObjTriMesh& mesh, int vertex)
{
    std::vector<int> fan;
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        if (mesh.m_vTriangles[t].CornerSlot(vertex) >= 0)
            fan.push_back(t);
    return fan;
}

// A sphere of radius 10 (5120 triangles) carrying one of each defect, apart
// from each other: a cap hole of about 90 mm² at +z (stays open), a one-fan
// hole of about 1.5 mm² at -z, the vertex at +x pushed through to the far
// side (its fan crosses the sphere), a needle fan at +y (a vertex moved 95 %
// of the way to a neighbour), a fin on an edge at -y (a third triangle on it)
// and a lone 80-triangle sphere beside it.
CObjTriMesh MakeDamagedSphere()
{
    CObjTriMesh sphere = MakeIcosphere(4, 10.0f);
    std::vector<int> dropped = TrianglesAt(sphere, NearestVertex(sphere, 0.0f, 0.0f, -10.0f));
    for (int t = 0; t < sphere.GetNumTriangles(); ++t) {
        const CORVAMeshTri& tri = sphere.m_vTriangles[t];
        const float z = (sphere.m_vPoints[tri.i0].z + sphere.m_vPoints[tri.i1].z + sphere.m_vPoints[tri.i2].z) / 3.0f;
        // These triangles lie at +z and the fan collected above lies at -z, so no triangle enters
        // the list twice.
        if (z > 8.5f)
            dropped.push_back(t);
    }
    CObjTriMesh mesh = WithoutTriangles(sphere, dropped);

    // The vertex is looked up again in the reduced mesh, as an index from the sphere need not fit
    // it. Scaling by -1.3 sends it from about x = 10 to x = -13, beyond the far wall at -10, while
    // its neighbours stay in place.
    CORVAPt& crossing = mesh.m_vPoints[NearestVertex(mesh, 10.0f, 0.0f, 0.0f)];
    crossing.x *= -1.3f;
    crossing.y *= -1.3f;
    crossing.z *= -1.3f;

    const int needle = NearestVertex(mesh, 0.0f, 10.0f, 0.0f);
    const CORVAMeshTri& first = mesh.m_vTriangles[TrianglesAt(mesh, needle).front()];
    const int slot = first.CornerSlot(needle);
    const CORVAPt target = mesh.m_vPoints[first.Corner((slot + 1) % 3)];
    CORVAPt& moved = mesh.m_vPoints[needle];
    moved.x += 0.95f * (target.x - moved.x);
    moved.y += 0.95f * (target.y - moved.y);
    moved.z += 0.95f * (target.z - moved.z);

    const CORVAMeshTri fin = mesh.m_vTriangles[TrianglesAt(mesh, NearestVertex(mesh, 0.0f, -10.0f, 0.0f)).front()];
    CORVAPt tip = mesh.m_vPoints[fin.i0];
    tip.y -= 0.6f;
    // This may move the point storage, so the references crossing and moved must not be used from
    // here on.
    mesh.m_vPoints.push_back(tip);
    // The edge i0-i1 already belongs to two triangles. The new one is its third user and runs
    // along it from i1 to i0, against the triangle it was taken from.
    mesh.m_vTriangles.emplace_back(fin.i1, fin.i0, static_cast<int32_t>(mesh.m_vPoints.size() - 1));

    // This sphere spans x = 29 to 31, so its 80 triangles are the ones TrianglesBeyond() finds
    // past x = 25.
    mesh.AppendMesh(MakeIcosphere(1, 1.0f, 30.0f, 0.0f, 0.0f));
    mesh.UpdateNormals();
    mesh.ComputeBoundingBox();
    return mesh;
}

int CountHoles(CObjTriMesh& mesh, float maxArea)
{
    // A maxArea of -1 counts the large holes too, so the difference of two counts tells how many
    // exceed a limit.
    CORVAFillHole filler;
    return filler.FindHoles(mesh, maxArea, 1);
}

int TrianglesBeyond(const CObjTriMesh& mesh, float x)
{
    int count = 0;
    // Comparing the sum of the three x values with 3x tests the centroid against x without a
    // division.
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        count += mesh.m_vPoints[t.i0].x + mesh.m_vPoints[t.i1].x + mesh.m_vPoints[t.i2].x > 3.0f * x ? 1 : 0;
    return count;
}

int CountParts(CObjTriMesh& mesh)
{
    CORVAMeshFunc func;
    std::vector<CObjTriMesh*> parts;
    func.GetConnectedParts(mesh, parts);
    const int count = static_cast<int>(parts.size());
    // The parts are separate meshes that the caller owns.
    for (CObjTriMesh* part : parts)
        delete part;
    return count;
}

// The heal hands its mesh back with the normals UpdateNormals() gives it.
void ExpectCurrentNormals(const CObjTriMesh& mesh)
{
    // The comparison with the renewed copy is exact, so a heal that still changes the shape after
    // its last normal update shows up here. A NaN normal fails too, since it is unequal to itself.
    CObjTriMesh renewed = mesh;
    renewed.UpdateNormals();
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        const CORVAPt &p = mesh.m_vPoints[v], &q = renewed.m_vPoints[v];
        EXPECT_TRUE(p.nx == q.nx && p.ny == q.ny && p.nz == q.nz) << "point " << v;
    }
    for (size_t t = 0; t < mesh.m_vTriangles.size(); ++t) {
        const CORVAMeshTri &a = mesh.m_vTriangles[t], &b = renewed.m_vTriangles[t];
        EXPECT_TRUE(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz) << "triangle " << t;
    }
}

TEST(CastMeshHealing, DamagedSphereLightAndFullMode)
{
    CObjTriMesh damaged = MakeDamagedSphere();
    {
        CORVAMeshFunc func;
        // Each defect must be present before the heal, or the checks after it would prove nothing.
        // The two hole counts differ by 1 because the cap alone exceeds MaxHoleArea.
        ASSERT_EQ(func.FindSelfIntersections(damaged, nullptr), 1);
        ASSERT_TRUE(func.HasMultiEdges(damaged));
        ASSERT_EQ(CountParts(damaged), 2);
        ASSERT_GE(CountHoles(damaged, CCastMeshHealing::MaxHoleArea), 1);
        ASSERT_EQ(CountHoles(damaged, -1.0f) - CountHoles(damaged, CCastMeshHealing::MaxHoleArea), 1);
    }
    struct Case {
        int full;
        bool selfIntersections;
        bool loneSphere;
    };
    // Light mode repairs needles and fold-overs and fills the small holes;
    // full mode also removes the crossing, the fin and the lone part. The
    // large hole stays open in both.
    for (const Case c : {Case{0, true, true}, Case{1, false, false}}) {
        SCOPED_TRACE(c.full);
        CObjTriMesh mesh = damaged;
        CCastMeshHealing healing;
        // The minimum of 100 lies above the 80 triangles of the lone sphere, so full mode drops
        // it.
        healing.HealMesh(mesh, 1, c.full, 100);
        CORVAMeshFunc func;
        EXPECT_EQ(func.FindSelfIntersections(mesh, nullptr) == 1, c.selfIntersections);
        EXPECT_EQ(TrianglesBeyond(mesh, 25.0f) == 80, c.loneSphere);
        if (c.full) {
            EXPECT_FALSE(func.HasMultiEdges(mesh));
            EXPECT_EQ(CountParts(mesh), 1);
        }
        EXPECT_EQ(CountHoles(mesh, CCastMeshHealing::MaxHoleArea), 0);
        // Without the area limit one hole is left, the cap: the small one is closed and the
        // repairs have opened no other.
        EXPECT_EQ(CountHoles(mesh, -1.0f), 1);
        ExpectCurrentNormals(mesh);
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.indicesInRange) << check.Describe();
        EXPECT_EQ(check.unusedVertices, 0) << check.Describe();
        // Light mode leaves the fin with its edge of three triangles, so these checks hold for
        // full mode alone.
        if (c.full) {
            EXPECT_TRUE(check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
            EXPECT_GT(check.boundaryEdges, 0) << check.Describe();
        }
    }
}

TEST(CastMeshHealing, NeedleFlagCollapsesTheNeedleFan)
{
    // Light mode, no holes to fill: only the needle repair changes the mesh.
    CObjTriMesh sphere = MakeIcosphere(3, 10.0f);
    const int needle = NearestVertex(sphere, 0.0f, 10.0f, 0.0f);
    const CORVAMeshTri& first = sphere.m_vTriangles[TrianglesAt(sphere, needle).front()];
    const CORVAPt target = sphere.m_vPoints[first.Corner((first.CornerSlot(needle) + 1) % 3)];
    sphere.m_vPoints[needle].x += 0.95f * (target.x - sphere.m_vPoints[needle].x);
    sphere.m_vPoints[needle].y += 0.95f * (target.y - sphere.m_vPoints[needle].y);
    sphere.m_vPoints[needle].z += 0.95f * (target.z - sphere.m_vPoints[needle].z);
    sphere.UpdateNormals();
    sphere.ComputeBoundingBox();
    for (const int flag : {0, 1}) {
        CObjTriMesh mesh = sphere;
        CCastMeshHealing healing;
        healing.HealMesh(mesh, flag, 0, 100);
        // The run with flag 0 is the control: it shows that the lost triangles are due to the
        // needle repair.
        if (flag == 1)
            EXPECT_LT(mesh.GetNumTriangles(), sphere.GetNumTriangles());
        else
            EXPECT_EQ(mesh.GetNumTriangles(), sphere.GetNumTriangles());
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << flag << check.Describe();
    }
}

TEST(CastMeshHealing, CleanClosedMeshPassesBothModesUnchanged)
{
    const CObjTriMesh sphere = MakeIcosphere(3, 10.0f);
    for (const int full : {0, 1}) {
        CObjTriMesh mesh = sphere;
        CCastMeshHealing healing;
        healing.HealMesh(mesh, 1, full, 100);
        ASSERT_EQ(mesh.GetNumTriangles(), sphere.GetNumTriangles()) << full;
        ASSERT_EQ(mesh.m_vPoints.size(), sphere.m_vPoints.size()) << full;
        ExpectCurrentNormals(mesh);
        for (size_t v = 0; v < sphere.m_vPoints.size(); ++v) {
            EXPECT_EQ(mesh.m_vPoints[v].x, sphere.m_vPoints[v].x);
            EXPECT_EQ(mesh.m_vPoints[v].y, sphere.m_vPoints[v].y);
            EXPECT_EQ(mesh.m_vPoints[v].z, sphere.m_vPoints[v].z);
        }
    }
}

TEST(CastMeshHealing, SmallPartMinimumDecidesWhichPartsStay)
{
    // Parts of 1280, 320 and 80 triangles, and twice 320 for the tie.
    CObjTriMesh three = MakeIcosphere(3, 10.0f);
    three.AppendMesh(MakeIcosphere(2, 2.0f, 30.0f, 0.0f, 0.0f));
    three.AppendMesh(MakeIcosphere(1, 1.0f, -30.0f, 0.0f, 0.0f));
    CObjTriMesh tie = MakeIcosphere(2, 2.0f);
    tie.AppendMesh(MakeIcosphere(2, 2.0f, 30.0f, 0.0f, 0.0f));
    struct Case {
        const CObjTriMesh* mesh;
        int minimum;
        int triangles;
    };
    // A minimum of -1 keeps the largest part, and both where two are equally large: 1280 for the
    // three parts, 320 + 320 = 640 for the tie. A minimum of 100 drops the part of 80 and leaves
    // 1280 + 320 = 1600, 500 leaves 1280, and 0 keeps all 1680.
    for (const Case c : {Case{&three, -1, 1280}, Case{&three, 100, 1600}, Case{&three, 500, 1280},
                         Case{&three, 0, 1680}, Case{&tie, -1, 640}}) {
        SCOPED_TRACE(c.minimum);
        CObjTriMesh mesh = *c.mesh;
        mesh.ComputeBoundingBox();
        CCastMeshHealing healing;
        healing.HealMesh(mesh, 1, 1, c.minimum);
        EXPECT_EQ(mesh.GetNumTriangles(), c.triangles);
        EXPECT_TRUE(CheckMesh(mesh).closed) << CheckMesh(mesh).Describe();
    }
}

TEST(CastMeshHealing, ProgressOnlyWithAStartAndOnlyItsOwnSteps)
{
    struct Case {
        int start;
        int full;
        std::vector<int> progress;
    };
    const CObjTriMesh damaged = MakeDamagedSphere();
    // The start is a percentage, and the steps share what is left up to 1000. From 0 the first two
    // end at 200 and 600; from 32 they end at 320 + 0.2 * 680 = 456 and 320 + 0.6 * 680 = 728.
    // Light mode reports the first step alone, and a start of -1 reports nothing.
    for (const Case& c : {Case{-1, 1, {}}, Case{32, 1, {456, 728, 830, 966, 1000}}, Case{32, 0, {456}},
                          Case{0, 1, {200, 600, 750, 950, 1000}}}) {
        SCOPED_TRACE(c.start * 10 + c.full);
        LogCapture log;
        CObjTriMesh mesh = damaged;
        CCastMeshHealing healing;
        healing.m_pMonitor = log.Monitor();
        healing.m_nProgressStart = c.start;
        healing.HealMesh(mesh, 1, c.full, 100);
        EXPECT_EQ(log.services.status.Progress(), c.progress);
    }
}

TEST(CastMeshHealing, LogsOnlyItsTimerAndRestoresTheLoggingSwitch)
{
    const CObjTriMesh damaged = MakeDamagedSphere();
    // The timer line must appear even with the switch off, and the hole filling lines must be
    // missing even with it on. Whatever the heal does to the switch meanwhile, the caller's value
    // has to be back afterwards.
    for (const bool logging : {true, false}) {
        LogCapture log;
        log.Monitor()->m_bLogging = logging;
        CObjTriMesh mesh = damaged;
        CCastMeshHealing healing;
        healing.m_pMonitor = log.Monitor();
        healing.HealMesh(mesh, 1, 1, 100);
        EXPECT_EQ(log.Monitor()->m_bLogging, logging);
        EXPECT_TRUE(log.Contains("Healing: ")) << log.Text();
        EXPECT_FALSE(log.Contains("Fill holes")) << log.Text();
    }
}

}   // namespace
