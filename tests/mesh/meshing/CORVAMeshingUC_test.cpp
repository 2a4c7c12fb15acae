#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAMathCore.h"
#include "mesh/meshing/CORVAMeshingUC.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

constexpr float kRadius = 10.0f;
constexpr float kPatch = 2.0f;   // geodesic radius of the removed patches (mm)

struct Dir {
    float x, y, z;
};

// Directions of the patch centres, at 30 to 60 degrees above the rim.
const std::vector<Dir> kPatchCentres = {{0.70f, 0.0f, 0.71f},
                                        {-0.5f, 0.6f, 0.62f},
                                        {-0.3f, -0.75f, 0.59f},
                                        {0.0f, 0.0f, 1.0f}};

float AngleTo(const Dir& d, float x, float y, float z)
{
    const float len = std::sqrt(x * x + y * y + z * z) * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return std::acos(std::clamp((d.x * x + d.y * y + d.z * z) / len, -1.0f, 1.0f));
}

bool NearPatch(float x, float y, float z, float reach)
{
    for (const Dir& d : kPatchCentres)
        if (AngleTo(d, x, y, z) * kRadius < reach)
            return true;
    return false;
}

struct Holed {
    CObjTriMesh region;
    CObjPtCloud samples;
    CObjPtCloud rim;         // the dome's outer rim (z = 0)
    CObjPtCloud allBorder;   // every border vertex of the region
};

// The dome with patches removed, samples of the full sphere in and a
// little around the patches (spacing about the edge length), the rim.
Holed MakeHoledDome(int samplesOnSphere = 6000)
{
    Holed h;
    h.region = orvena::test::MakeHemisphere(48, 96, kRadius);
    for (CORVAMeshTri& tri : h.region.m_vTriangles) {
        float c[3];
        h.region.GetTriangleCenter(h.region.GetTriangleIndex(&tri), c);
        tri.tag = NearPatch(c[0], c[1], c[2], kPatch) ? -1 : 0;
    }
    h.region.PurgeDeletedTriangles();
    h.region.UpdateNormals(false);
    h.region.ComputeBoundingBox();
    // Fibonacci lattice: nearly even spacing without a random generator.
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < samplesOnSphere; ++i) {
        const float z = 1.0f - 2.0f * (i + 0.5f) / samplesOnSphere;
        const float r = std::sqrt(1.0f - z * z);
        CORVAPt p;
        p.nx = r * std::cos(golden * i);
        p.ny = r * std::sin(golden * i);
        p.nz = z;
        p.x = kRadius * p.nx;
        p.y = kRadius * p.ny;
        p.z = kRadius * p.nz;
        p.tag = 77;
        if (p.z > 0.0f && NearPatch(p.x, p.y, p.z, kPatch + 0.5f))
            h.samples.AddPoint(p);
    }
    h.samples.ComputeBoundingBox();
    h.region.EnsureMeshEdges();
    const CORVAMeshEdges* edges = h.region.GetMeshEdges();
    std::vector<uint8_t> seen(h.region.m_vPoints.size(), 0);
    for (int t = 0; t < h.region.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            if (edges->GetNeighbourIndex(t, k) < 0)
                for (int v : {h.region.m_vTriangles[t].Corner(k), h.region.m_vTriangles[t].Corner((k + 1) % 3)}) {
                    if (seen[v])
                        continue;
                    seen[v] = 1;
                    h.allBorder.AddPoint(h.region.m_vPoints[v]);
                    if (std::fabs(h.region.m_vPoints[v].z) < 1e-4f)
                        h.rim.AddPoint(h.region.m_vPoints[v]);
                }
    h.rim.ComputeBoundingBox();
    h.allBorder.ComputeBoundingBox();
    return h;
}

float SampleSpacing(CObjPtCloud& samples) { return samples.GetAveragePointDistance(); }

CObjTriMesh Remesh(Holed& h, CObjPtCloud& border, int threads = 0)
{
    CObjTriMesh out;
    CORVAMeshingUC remesher;
    orvena::objects::SetMeshLoopThreadOverride(threads);
    const int result = remesher.RemeshFromSamples(h.region, h.samples, border, 3.0f * SampleSpacing(h.samples),
                                                  CORVAMeshingUC::DefaultMaxAngle, out);
    orvena::objects::SetMeshLoopThreadOverride(0);
    EXPECT_EQ(result, 0);
    return out;
}

// Directed-edge count of border edges at each vertex (an edge whose reverse
// is missing).
std::vector<int> BorderEdgesAtVertices(const CObjTriMesh& mesh)
{
    std::map<std::pair<int, int>, int> directed;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            ++directed[{t.Corner(k), t.Corner((k + 1) % 3)}];
    std::vector<int> count(mesh.m_vPoints.size(), 0);
    for (const auto& [edge, n] : directed)
        if (directed.find({edge.second, edge.first}) == directed.end()) {
            ++count[edge.first];
            ++count[edge.second];
        }
    return count;
}

// Pairs of triangles that share no vertex and still intersect, where at
// least one of them is new (index >= firstNew).
int CrossingPairs(const CObjTriMesh& mesh, int firstNew)
{
    CORVAMathCore math;
    int pairs = 0;
    const auto& P = mesh.m_vPoints;
    for (int i = firstNew; i < mesh.GetNumTriangles(); ++i) {
        const CORVAMeshTri& a = mesh.m_vTriangles[i];
        for (int j = 0; j < mesh.GetNumTriangles(); ++j) {
            if (j >= firstNew && j <= i)
                continue;
            const CORVAMeshTri& b = mesh.m_vTriangles[j];
            bool shares = false;
            for (int k = 0; k < 3; ++k)
                shares = shares || b.CornerSlot(a.Corner(k)) >= 0;
            if (shares)
                continue;
            if (math.IntersectTriangles(&P[a.i0].x, &P[a.i1].x, &P[a.i2].x, &P[b.i0].x, &P[b.i1].x, &P[b.i2].x))
                ++pairs;
        }
    }
    return pairs;
}

int BorderEdges(const CObjTriMesh& mesh) { return orvena::test::CheckMesh(mesh).boundaryEdges; }

// One triangle (0, 0, 0), (0.5, -0.8, 0), (1, 0, 0) facing up, all three
// edges fixed by a border through its corners.
CObjTriMesh FixedTriangle()
{
    CObjTriMesh region;
    for (const auto& q : {std::array<float, 3>{0, 0, 0}, {0.5f, -0.8f, 0}, {1, 0, 0}}) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        p.nz = 1.0f;
        region.AddVertex(p);
    }
    region.m_vTriangles.emplace_back(0, 1, 2);
    region.UpdateNormals(false);
    region.ComputeBoundingBox();
    return region;
}

CObjPtCloud CornersOf(const CObjTriMesh& region)
{
    CObjPtCloud border;
    for (const CORVAPt& p : region.m_vPoints)
        border.AddPoint(p);
    border.ComputeBoundingBox();
    return border;
}

TEST(CORVAMeshingUC, ClosesTheHolesOverTheSamplesWithoutCrossings)
{
    orvena::test::MonitorCapture capture;
    Holed h = MakeHoledDome();
    const CObjTriMesh region = h.region;
    const int rimEdges = static_cast<int>(h.rim.m_vPoints.size());
    ASSERT_GT(BorderEdges(region), rimEdges + 40);
    ASSERT_GT(h.samples.GetNumPoints(), 100);

    CObjTriMesh out = Remesh(h, h.rim);

    // The region is the unchanged prefix.
    ASSERT_GE(out.GetNumTriangles(), region.GetNumTriangles());
    for (int t = 0; t < region.GetNumTriangles(); ++t) {
        const CORVAMeshTri& a = region.m_vTriangles[t];
        const CORVAMeshTri& b = out.m_vTriangles[t];
        ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << "triangle " << t;
    }
    for (int v = 0; v < region.GetNumPoints(); ++v) {
        const CORVAPt& a = region.m_vPoints[v];
        const CORVAPt& b = out.m_vPoints[v];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << v;
    }
    // New vertices are copies of kept samples.
    for (int v = region.GetNumPoints(); v < out.GetNumPoints(); ++v) {
        const CORVAPt& p = out.m_vPoints[v];
        const bool fromSample =
            std::any_of(h.samples.m_vPoints.begin(), h.samples.m_vPoints.end(),
                        [&](const CORVAPt& s) { return s.tag == -1 && s.x == p.x && s.y == p.y && s.z == p.z; });
        ASSERT_TRUE(fromSample) << "vertex " << v;
    }

    const orvena::test::MeshCheck check = orvena::test::CheckMesh(out);
    EXPECT_TRUE(check.indicesInRange);
    EXPECT_TRUE(check.noDegenerate) << check.Describe();
    EXPECT_TRUE(check.edgeManifold) << check.Describe();
    EXPECT_TRUE(check.oriented) << check.Describe();
    // The holes close; the fixed rim stays open.
    EXPECT_EQ(check.boundaryEdges, rimEdges) << check.Describe();
    EXPECT_EQ(CrossingPairs(out, region.GetNumTriangles()), 0);
    EXPECT_TRUE(capture.Contains("Projection done"));
    EXPECT_TRUE(capture.Contains("In: " + std::to_string(region.GetNumTriangles()) + " tris, " +
                                 std::to_string(h.samples.GetNumPoints()) + " sample points, " +
                                 std::to_string(h.rim.GetNumPoints()) +
                                 " border points, out: " + std::to_string(out.GetNumTriangles()) + " tris"));
}

TEST(CORVAMeshingUC, TagsHoldFrontCountsAndSampleStates)
{
    Holed h = MakeHoledDome();
    CObjTriMesh out = Remesh(h, h.rim);
    const std::vector<int> open = BorderEdgesAtVertices(out);
    for (int v = 0; v < out.GetNumPoints(); ++v)
        ASSERT_EQ(out.m_vPoints[v].tag, open[v]) << "vertex " << v;
    int kept = 0, discarded = 0;
    for (const CORVAPt& s : h.samples.m_vPoints) {
        ASSERT_TRUE(s.tag == -1 || s.tag == -2);
        kept += s.tag == -1;
        discarded += s.tag == -2;
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(discarded, 0);
    EXPECT_LE(out.GetNumPoints() - h.region.GetNumPoints(), kept);
}

TEST(CORVAMeshingUC, FixedRimsAndClosedRegionsAddNothing)
{
    struct Case {
        std::string name;
        bool closedRegion;
    };
    for (const Case& c : {Case{"every border vertex fixed", false}, Case{"closed region", true}}) {
        SCOPED_TRACE(c.name);
        Holed h = MakeHoledDome();
        if (c.closedRegion) {
            h.region = orvena::test::MakeSphere(24, 48, kRadius);
            h.allBorder.Clear();
        }
        CObjTriMesh out = Remesh(h, h.allBorder);
        EXPECT_EQ(out.GetNumTriangles(), h.region.GetNumTriangles());
        EXPECT_EQ(out.GetNumPoints(), h.region.GetNumPoints());
        const std::vector<int> open = BorderEdgesAtVertices(h.region);
        EXPECT_EQ(BorderEdgesAtVertices(out), open);
        for (int v = 0; v < out.GetNumPoints(); ++v)
            ASSERT_EQ(out.m_vPoints[v].tag, open[v]);
    }
}

// The region's own current tables spare the set-up a second set; without
// them the set-up builds tables for its copy, with the same result.
TEST(CORVAMeshingUC, SameResultForEveryThreadCountAndRun)
{
    Holed h = MakeHoledDome();
    ASSERT_NE(h.region.GetMeshEdges(), nullptr);
    const CObjTriMesh one = Remesh(h, h.rim, 1);
    std::vector<int> tagsOne;
    for (const CORVAPt& s : h.samples.m_vPoints)
        tagsOne.push_back(s.tag);
    struct Case {
        int threads;
        bool regionTables;
    };
    for (const Case c : {Case{16, true}, Case{1, true}, Case{1, false}, Case{16, false}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, region tables " << c.regionTables);
        if (c.regionTables)
            h.region.EnsureMeshEdges();
        else
            h.region.DeleteMeshEdges();
        const CObjTriMesh other = Remesh(h, h.rim, c.threads);
        ASSERT_EQ(other.GetNumTriangles(), one.GetNumTriangles());
        ASSERT_EQ(other.GetNumPoints(), one.GetNumPoints());
        for (int t = 0; t < one.GetNumTriangles(); ++t) {
            const CORVAMeshTri& a = one.m_vTriangles[t];
            const CORVAMeshTri& b = other.m_vTriangles[t];
            ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << t;
        }
        for (int v = 0; v < one.GetNumPoints(); ++v) {
            ASSERT_EQ(one.m_vPoints[v].x, other.m_vPoints[v].x);
            ASSERT_EQ(one.m_vPoints[v].tag, other.m_vPoints[v].tag);
        }
        for (size_t i = 0; i < tagsOne.size(); ++i)
            ASSERT_EQ(h.samples.m_vPoints[i].tag, tagsOne[i]);
    }
}

// One triangle whose three edges are fixed, and two samples at one place in
// front of its edge from (1, 0, 0) to (0, 0, 0): the search takes the later of
// equal angles, the estimate the earlier.
TEST(CORVAMeshingUC, EqualAnglesGoToTheLaterOrTheEarlierPoint)
{
    CObjTriMesh region = FixedTriangle();
    CObjPtCloud samples;
    for (uint32_t colour : {0x111111u, 0x222222u}) {
        CORVAPt p;
        p.x = 0.5f;
        p.y = 0.8f;
        p.nz = -1.0f;
        p.colour = colour;
        samples.AddPoint(p);
    }
    samples.ComputeBoundingBox();
    CObjPtCloud border = CornersOf(region);

    CORVAMeshingUC remesher;
    CObjTriMesh out;
    ASSERT_EQ(remesher.RemeshFromSamples(region, samples, border, 2.0f, CORVAMeshingUC::DefaultMaxAngle, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), 1);
    EXPECT_EQ(samples.m_vPoints[0].tag, -1);
    EXPECT_EQ(samples.m_vPoints[1].tag, -1);
    // Working points: the corners 0, 1, 2, then the samples 3 and 4. The
    // closed edge (2, 0) seen from below has both samples in front of it.
    const float down[3] = {0.0f, 0.0f, -1.0f};
    EXPECT_EQ(remesher.FindBestCandidate(2, 0, down), 4);
    EXPECT_EQ(remesher.EstimateCandidate(2, 0, down), 3);
    // The fixed front edge (0, 2) is never searched.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_EQ(remesher.FindBestCandidate(0, 2, up), -1);
    EXPECT_EQ(remesher.EstimateCandidate(0, 2, up), -1);
}

// Samples on one circle arc through the ends of the edge from (1, 0, 0) to
// (0, 0, 0) see it under the same angle but for rounding: the search and the
// estimate must still take a point of the widest computed angle, however
// close the others come.
TEST(CORVAMeshingUC, NearlyEqualAnglesGoToTheWidest)
{
    struct Case {
        float centreY;   // the arc's centre (0.5, centreY, 0)
        int samples;
    };
    for (const Case& c : {Case{0.3f, 41}, Case{0.1f, 17}, Case{0.6f, 29}}) {
        SCOPED_TRACE(c.centreY);
        CObjTriMesh region = FixedTriangle();
        // The upper part of the arc, more than half an edge from the
        // triangle.
        const float r = std::sqrt(0.25f + c.centreY * c.centreY);
        CObjPtCloud samples;
        for (int i = 0; i < c.samples; ++i) {
            const float phi = 1.25f + 0.64f * static_cast<float>(i) / static_cast<float>(c.samples - 1);
            CORVAPt p;
            p.x = 0.5f + r * std::cos(phi);
            p.y = c.centreY + r * std::sin(phi);
            p.nz = -1.0f;
            samples.AddPoint(p);
        }
        samples.ComputeBoundingBox();
        CObjPtCloud border = CornersOf(region);

        CORVAMeshingUC remesher;
        CObjTriMesh out;
        ASSERT_EQ(remesher.RemeshFromSamples(region, samples, border, 2.0f, CORVAMeshingUC::DefaultMaxAngle, out), 0);
        CORVAMathCore math;
        const float A[3] = {1, 0, 0}, B[3] = {0, 0, 0};
        auto angleAt = [&](int w) {
            const CORVAPt& p = samples.m_vPoints[static_cast<size_t>(w - 3)];
            const float X[3] = {p.x, p.y, p.z};
            return math.AngleAtVertex(A, X, B);
        };
        std::vector<float> angles;
        for (int w = 3; w < 3 + c.samples; ++w) {
            ASSERT_EQ(samples.m_vPoints[static_cast<size_t>(w - 3)].tag, -1);
            angles.push_back(angleAt(w));
        }
        std::sort(angles.begin(), angles.end());
        const float widest = angles.back();
        // Rounding sets the angles apart, by far less than a degree.
        EXPECT_GT(std::unique(angles.begin(), angles.end()) - angles.begin(), 1);
        EXPECT_LT(widest - angles.front(), 1e-3f);
        const float down[3] = {0.0f, 0.0f, -1.0f};
        const int best = remesher.FindBestCandidate(2, 0, down);
        const int estimate = remesher.EstimateCandidate(2, 0, down);
        ASSERT_GE(best, 3);
        ASSERT_GE(estimate, 3);
        EXPECT_EQ(angleAt(best), widest);
        EXPECT_EQ(angleAt(estimate), widest);
    }
}

// The front queue: every waiting edge comes out once, by (priority, from,
// to), after its priority went up and back down again; a closed edge never.
TEST(CORVAMeshingUC, FrontQueuePopsEachWaitingEdgeOnceInKeyOrder)
{
    // Working points: a row of six on the x axis, and apexes above them.
    CObjPtCloud work;
    CObjTriMesh out;
    for (int i = 0; i < 10; ++i) {
        CORVAPt p;
        p.x = static_cast<float>(i % 6);
        p.y = i < 6 ? 0.0f : 0.3f + 0.4f * static_cast<float>(i - 6);
        p.tag = i;
        work.AddPoint(p);
        out.AddVertex(p);
    }
    CORVAMeshingUC::CEdges edges;
    edges.Reset(&work, &out);
    // Triangles (i + 1, i, 6 + i) leave the open edges (i, i + 1) and the
    // open sides at the apexes; the row edges get candidates below.
    for (int i = 0; i < 4; ++i)
        edges.AddEdge(i + 1, i, nullptr, -1, i);
    ASSERT_EQ(edges.GetQueueSize(), 4u);
    // Narrow, wide, back to narrow: the edge (0, 1) ends where it started.
    edges.SetCandidate(0, 1, 9);
    edges.SetCandidate(0, 1, 6);
    edges.SetCandidate(0, 1, 9);
    edges.SetCandidate(1, 2, 6);
    edges.SetCandidate(2, 3, 7);
    // (3, 4) gets closed by the triangle 4 on the other side.
    edges.AddEdge(3, 4, nullptr, -1, 4);
    EXPECT_EQ(edges.GetQueueSize(), 3u);
    EXPECT_EQ(edges.GetTriangle(3, 4), 4);

    std::vector<std::array<int, 3>> popped;
    int from = 0, to = 0, behind = 0;
    while (edges.PopFront(from, to, behind)) {
        int priority = 180;
        for (const auto& r : edges.GetEdgesFrom(from))
            if (r.to == to)
                priority = r.priority;
        popped.push_back({priority, from, to});
        EXPECT_EQ(behind, ~from) << from;
    }
    EXPECT_TRUE(edges.IsQueueEmpty());
    ASSERT_EQ(popped.size(), 3u);
    EXPECT_TRUE(std::is_sorted(popped.begin(), popped.end()));
    std::vector<std::array<int, 2>> order;
    for (const auto& p : popped)
        order.push_back({p[1], p[2]});
    // Apex angles: 16 degrees at 7 over (2, 3), 10 at 9 over (0, 1), 8 at 6
    // over (1, 2).
    const std::vector<std::array<int, 2>> expected = {{2, 3}, {0, 1}, {1, 2}};
    EXPECT_EQ(order, expected);
    // The triangles at each row vertex: those of its row edges, both sides.
    std::vector<int32_t> at3;
    edges.CollectPointTriangles(3, at3);
    std::sort(at3.begin(), at3.end());
    EXPECT_EQ(at3, (std::vector<int32_t>{2, 3, 4}));
    // At 4 the closed edge (4, 3) and, since the triangle 4, its reverse.
    std::vector<int32_t> at4;
    edges.CollectPointTriangles(4, at4);
    std::sort(at4.begin(), at4.end());
    EXPECT_EQ(at4, (std::vector<int32_t>{3, 4}));
}

TEST(CORVAMeshingUC, SegmentCrossingRule)
{
    struct Case {
        const char* name;
        float p1[2], p2[2], r1[2], r2[2];
        bool cross;
    };
    const Case cases[] = {
        {"proper crossing", {0, 0}, {1, 1}, {0, 1}, {1, 0}, true},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
        {"touching at an end", {0, 0}, {1, 0}, {0, 0}, {0, 1}, false},
        {"crossing within the end margin", {0, 0}, {1, 0}, {0.005f, -1}, {0.005f, 1}, false},
        {"apart", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CORVAMeshingUC::SegmentsCross2D(c.p1, c.p2, c.r1, c.r2), c.cross) << c.name;
}

TEST(CORVAMeshingUC, EscapeDuringTheProjectionThrowsAfterItsLogLine)
{
    for (int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        orvena::test::MonitorCapture capture;
        capture.services.status.EscapeAtCall(5);
        Holed h = MakeHoledDome();
        CObjTriMesh out;
        CORVAMeshingUC remesher;
        orvena::objects::SetMeshLoopThreadOverride(threads);
        EXPECT_THROW(remesher.RemeshFromSamples(h.region, h.samples, h.rim, 3.0f * SampleSpacing(h.samples),
                                                CORVAMeshingUC::DefaultMaxAngle, out),
                     CCancelException);
        orvena::objects::SetMeshLoopThreadOverride(0);
        EXPECT_TRUE(capture.Contains("Cancel exception exception!!"));
        EXPECT_FALSE(capture.Contains("Projection done"));
        EXPECT_EQ(out.GetNumTriangles(), h.region.GetNumTriangles());
    }
}

TEST(CORVAMeshingUC, NoKeptSampleKeepsTheProgressInRange)
{
    orvena::test::MonitorCapture capture;
    Holed h = MakeHoledDome();
    h.samples.Clear();
    CObjTriMesh out = Remesh(h, h.rim);
    EXPECT_EQ(out.GetNumPoints(), h.region.GetNumPoints());
    for (int value : capture.services.status.Progress()) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 1000);
    }
}

}   // namespace
