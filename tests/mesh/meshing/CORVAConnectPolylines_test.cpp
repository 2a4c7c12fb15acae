#include "mesh/meshing/CORVAConnectPolylines.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MakeDisc;
using orvena::test::MeshCheck;
using Triangles = std::vector<std::array<int, 3>>;

constexpr float TwoPi = 6.2831853f;

// Closed polyline of n points on a circle about the z axis, counter-clockwise
// seen from above unless reversed; point tags 100 + i, colour 0x00112233.
CObjPtCloud MakeCircle(int n, float radius, float z, bool reversed = false)
{
    CObjPtCloud cloud;
    for (int i = 0; i < n; ++i) {
        const float a = TwoPi * static_cast<float>(reversed ? n - i : i) / static_cast<float>(n);
        CORVAPt p;
        p.x = radius * std::cos(a);
        p.y = radius * std::sin(a);
        p.z = z;
        p.colour = 0x00112233u;
        p.tag = 100 + i;
        cloud.AddPoint(p);
    }
    cloud.ComputeBoundingBox();
    return cloud;
}

Triangles TrianglesOf(const CObjTriMesh& mesh)
{
    Triangles out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        out.push_back({t.i0, t.i1, t.i2});
    return out;
}

// The result is one valid mesh whose only border is the polyline: the mesh's
// own vertices and triangles come first and unchanged, every point of the
// polyline is a vertex on the border, and nothing of the band's lower row
// (BandDepth under the polyline) is left.
void ExpectConnected(const CObjTriMesh& mesh, const CObjPtCloud& polyline, CObjTriMesh& out)
{
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented)
        << check.Describe();
    EXPECT_EQ(check.unusedVertices, 0);
    EXPECT_EQ(check.boundaryEdges, polyline.GetNumPoints());

    ASSERT_GT(out.GetNumTriangles(), mesh.GetNumTriangles());
    for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
        const CORVAMeshTri& a = mesh.m_vTriangles[static_cast<size_t>(t)];
        const CORVAMeshTri& b = out.m_vTriangles[static_cast<size_t>(t)];
        ASSERT_TRUE(a.i0 == b.i0 && a.i1 == b.i1 && a.i2 == b.i2) << "triangle " << t;
    }
    for (int v = 0; v < mesh.GetNumPoints(); ++v) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(v)];
        const CORVAPt& b = out.m_vPoints[static_cast<size_t>(v)];
        ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << v;
    }
    for (const CORVAMeshTri& t : out.m_vTriangles)
        EXPECT_EQ(t.tag, 0);

    EXPECT_EQ(orvena::test::CountFoldedEdges(out), 0);
    const float lowest = polyline.m_vPoints.front().z;
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_GE(p.z, lowest - 1e-4f);

    CORVAMeshFunc meshFunc;
    std::vector<CObjPtCloud*> loops;
    out.EnsureMeshEdges();
    meshFunc.GetMeshBoundaries(out, loops, -1);
    ASSERT_EQ(loops.size(), 1u);
    ASSERT_EQ(loops[0]->GetNumPoints(), polyline.GetNumPoints());
    for (const CORVAPt& b : loops[0]->m_vPoints) {
        bool onPolyline = false;
        for (const CORVAPt& p : polyline.m_vPoints)
            onPolyline = onPolyline || (p.x == b.x && p.y == b.y && p.z == b.z);
        EXPECT_TRUE(onPolyline) << b.x << " " << b.y << " " << b.z;
    }
    orvena::test::DeleteAll(loops);
}

// The mesh with the band appended and its loops, as the connection sees
// them: the disc's border first, then the band's upper border.
struct BandedDisc {
    BandedDisc(int segments, const CObjPtCloud& polyline) : mesh(MakeDisc(2, segments, 5.0f))
    {
        CObjTriMesh band;
        CORVAConnectPolylines().BuildPolylineBand(polyline, band);
        mesh.AppendMesh(band);
        mesh.RebuildMeshEdges();
        std::vector<CObjPtCloud*> found;
        CORVAMeshFunc().GetMeshBoundaries(mesh, found, -1);
        for (CObjPtCloud* loop : found)
            loops.emplace_back(loop);
    }

    CObjTriMesh mesh;
    std::vector<std::unique_ptr<CObjPtCloud>> loops;
};

TEST(CORVAConnectPolylines, ExtendsADiscDownToAPolylineBelowItsRim)
{
    struct Case {
        std::string name;
        float radius;   // of the polyline; the disc's is 5
        float z;
        bool refined;   // the strip gains vertices of its own
    };
    const Case cases[] = {
        {"half a millimetre below the rim", 5.2f, -0.5f, false},
        {"a wide gap", 9.0f, -1.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CObjTriMesh disc = MakeDisc(6, 48, 5.0f);
        const CObjPtCloud polyline = MakeCircle(64, c.radius, c.z);
        CObjTriMesh out;
        ASSERT_EQ(CORVAConnectPolylines().ConnectPolyline(disc, polyline, out), 0);
        ExpectConnected(disc, polyline, out);
        EXPECT_EQ(out.GetNumPoints() > disc.GetNumPoints() + polyline.GetNumPoints(), c.refined);
        // The strip faces the way the disc does where they meet: up and out.
        for (int t = disc.GetNumTriangles(); t < out.GetNumTriangles(); ++t) {
            const CORVAMeshTri& tri = out.m_vTriangles[static_cast<size_t>(t)];
            float centre[3];
            out.GetTriangleCenter(t, centre);
            EXPECT_GT(tri.nx * centre[0] + tri.ny * centre[1] + tri.nz, 0.0f) << "triangle " << t;
        }
    }
}

// The gaps are filled only where their border's centre is not below the
// polyline's first point: with the polyline tilted down from its first
// point, only the gaps beside that point are filled (the rim within 15
// degrees of it is closed), and the open gaps elsewhere join the polyline's
// border, so that the disc's rim is open there.
TEST(CORVAConnectPolylines, GapsBelowThePolylinesFirstPointStayOpen)
{
    const CObjTriMesh disc = MakeDisc(6, 48, 5.0f);
    CObjPtCloud polyline = MakeCircle(64, 5.2f, 0.0f);
    for (int i = 0; i < 64; ++i)
        polyline.m_vPoints[static_cast<size_t>(i)].z = -0.5f + 0.4f * std::cos(TwoPi * static_cast<float>(i) / 64.0f);
    polyline.ComputeBoundingBox();
    CObjTriMesh out;
    ASSERT_EQ(CORVAConnectPolylines().ConnectPolyline(disc, polyline, out), 0);
    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented) << check.Describe();
    EXPECT_GT(check.boundaryEdges, 64);

    out.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(out, loops, -1);
    int openRim = 0, openRimNearFirstPoint = 0;
    for (const CObjPtCloud* loop : loops)
        for (const CORVAPt& p : loop->m_vPoints)
            if (p.z == 0.0f) {
                ++openRim;
                openRimNearFirstPoint += p.x > 4.8f ? 1 : 0;
            }
    EXPECT_GT(openRim, 0);
    EXPECT_EQ(openRimNearFirstPoint, 0);
    orvena::test::DeleteAll(loops);
}

TEST(CORVAConnectPolylines, ConnectingInPlaceGivesTheSameMesh)
{
    const CObjTriMesh disc = MakeDisc(4, 40, 5.0f);
    const CObjPtCloud polyline = MakeCircle(50, 5.3f, -0.5f);
    CObjTriMesh fresh;
    ASSERT_EQ(CORVAConnectPolylines().ConnectPolyline(disc, polyline, fresh), 0);
    CObjTriMesh inPlace(disc);
    ASSERT_EQ(CORVAConnectPolylines().ConnectPolyline(inPlace, polyline, inPlace), 0);
    EXPECT_EQ(TrianglesOf(inPlace), TrianglesOf(fresh));
    ASSERT_EQ(inPlace.GetNumPoints(), fresh.GetNumPoints());
    for (int v = 0; v < fresh.GetNumPoints(); ++v) {
        const CORVAPt& a = fresh.m_vPoints[static_cast<size_t>(v)];
        const CORVAPt& b = inPlace.m_vPoints[static_cast<size_t>(v)];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << v;
    }
    ExpectConnected(disc, polyline, inPlace);
}

TEST(CORVAConnectPolylines, RefusesMeshesAndPolylinesItCannotJoin)
{
    struct Case {
        std::string name;
        CObjTriMesh mesh;
        CObjPtCloud polyline;
    };
    Case cases[] = {
        {"closed mesh, no border", orvena::test::MakeSphere(6, 12, 4.0f), MakeCircle(30, 5.0f, -0.5f)},
        {"two borders give four loops", orvena::test::MakeAnnulus(24, 2.0f, 5.0f), MakeCircle(30, 5.2f, -0.5f)},
        {"polyline against the border's sense", MakeDisc(3, 24, 5.0f), MakeCircle(30, 5.2f, -0.5f, true)},
        {"polyline of two points", MakeDisc(3, 24, 5.0f), MakeCircle(2, 5.2f, -0.5f)},
        {"empty polyline", MakeDisc(3, 24, 5.0f), CObjPtCloud()},
    };
    for (Case& c : cases) {
        CObjTriMesh out;
        EXPECT_EQ(CORVAConnectPolylines().ConnectPolyline(c.mesh, c.polyline, out), -1) << c.name;
    }
}

TEST(CORVAConnectPolylines, BandHasTwoRowsAndTwoTrianglesPerPolylinePoint)
{
    const CObjPtCloud polyline = MakeCircle(4, 2.0f, 1.0f);
    CObjTriMesh band;
    CORVAConnectPolylines().BuildPolylineBand(polyline, band);
    EXPECT_EQ(TrianglesOf(band),
              (Triangles{{1, 0, 4}, {1, 4, 5}, {2, 1, 5}, {2, 5, 6}, {3, 2, 6}, {3, 6, 7}, {0, 3, 7}, {0, 7, 4}}));
    ASSERT_EQ(band.GetNumPoints(), 8);
    for (int i = 0; i < 4; ++i) {
        const CORVAPt& p = polyline.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& upper = band.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& lower = band.m_vPoints[static_cast<size_t>(4 + i)];
        EXPECT_TRUE(upper.x == p.x && upper.y == p.y && upper.z == p.z);
        EXPECT_EQ(upper.tag, p.tag);
        EXPECT_EQ(upper.colour, p.colour);
        EXPECT_TRUE(lower.x == p.x && lower.y == p.y);
        EXPECT_FLOAT_EQ(lower.z, 0.5f);
        EXPECT_EQ(lower.tag, 0);
        EXPECT_EQ(lower.colour, CORVAConnectPolylines::BandPointColour);
    }
    for (const CORVAMeshTri& t : band.m_vTriangles)
        EXPECT_EQ(t.tag, 0);
    // A counter-clockwise polyline gives a band that faces outward.
    const CORVAMeshTri& first = band.m_vTriangles[0];
    EXPECT_NEAR(first.nx * 0.7071f + first.ny * 0.7071f, 1.0f, 1e-4f);
    EXPECT_NE(band.GetMeshEdges(), nullptr);
    const MeshCheck check = CheckMesh(band);
    EXPECT_TRUE(check.oriented && check.edgeManifold && check.noDegenerate) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 8);
}

// Loop A (the band's upper border) is searched in ten segments of
// ceil(nA / 10) points, one bridge of two triangles per segment at most; a
// pair bridges only when the nearest B points of its two ends follow each
// other in B's order.
TEST(CORVAConnectPolylines, BridgesOnePairPerSegmentOfTheBandBorder)
{
    struct Case {
        std::string name;
        int discSegments;
        int polylinePoints;
        bool reversed;
        int bridges;   // -1: none found
    };
    const Case cases[] = {
        // 15 points in segments of 2: eight segments hold points, the last
        // one the single point 14, which pairs with point 0.
        {"15 points, one B point beside each", 15, 15, false, 8},
        {"20 points, segments of 2", 20, 20, false, 10},
        // Every second B point is nearest: u = v + 2 never bridges.
        {"nearest B points not neighbours", 30, 15, false, -1},
        {"polyline against the border's sense", 15, 15, true, -1},
    };
    for (const Case& c : cases) {
        const CObjPtCloud polyline = MakeCircle(c.polylinePoints, 5.0f, -0.5f, c.reversed);
        BandedDisc banded(c.discSegments, polyline);
        ASSERT_EQ(banded.loops.size(), 3u) << c.name;
        const CObjPtCloud& A = *banded.loops[1];
        const CObjPtCloud& B = *banded.loops[0];
        ASSERT_EQ(A.GetNumPoints(), c.polylinePoints) << c.name;
        std::vector<int32_t> codes{7, 7, 7};
        const int result = CORVAConnectPolylines().BridgeBorders(banded.mesh, A, B, codes);
        if (c.bridges < 0) {
            EXPECT_EQ(result, -1) << c.name;
            EXPECT_EQ(codes.size(), 3u) << c.name;
            continue;
        }
        EXPECT_EQ(result, 0) << c.name;
        ASSERT_EQ(codes.size(), 3u + 6u * static_cast<size_t>(c.bridges)) << c.name;
        // All pairs cost the same (0.5 mm to the B point above): the first
        // pair of each segment wins.
        const int segment = (c.polylinePoints + 9) / 10;
        for (int k = 0; k < c.bridges; ++k) {
            const int i = k * segment;
            const int32_t p = A.m_vPoints[static_cast<size_t>(i)].tag;
            const int32_t q = A.m_vPoints[static_cast<size_t>((i + 1) % c.polylinePoints)].tag;
            const size_t at = 3 + 6 * static_cast<size_t>(k);
            EXPECT_EQ(codes[at], p) << c.name << " bridge " << k;
            EXPECT_EQ(codes[at + 3], q) << c.name << " bridge " << k;
            EXPECT_EQ(codes[at + 4], p) << c.name << " bridge " << k;
            EXPECT_EQ(codes[at + 2], codes[at + 5]) << c.name << " bridge " << k;
        }
    }
}

// With the rim right above the polyline and no refinement needed, the strip
// starts with the bridges as they were found: (p, rim above p, rim above q)
// and (q, p, rim above q) for the first pair p, q of each segment.
TEST(CORVAConnectPolylines, BridgesJoinEachPairToTheRimPointsAboveIt)
{
    const CObjTriMesh disc = MakeDisc(2, 15, 5.0f);
    const CObjPtCloud polyline = MakeCircle(15, 5.0f, -0.5f);
    CObjTriMesh out;
    ASSERT_EQ(CORVAConnectPolylines().ConnectPolyline(disc, polyline, out), 0);
    ExpectConnected(disc, polyline, out);
    ASSERT_GE(out.GetNumTriangles(), disc.GetNumTriangles() + 16);
    const auto corner = [&out](int t, int k) -> const CORVAPt& {
        return out.m_vPoints[static_cast<size_t>(out.m_vTriangles[static_cast<size_t>(t)].Corner(k))];
    };
    const auto above = [](const CORVAPt& rim, const CORVAPt& p) {
        return rim.x == p.x && rim.y == p.y && rim.z == 0.0f && p.z == -0.5f;
    };
    for (int b = 0; b < 8; ++b) {
        const int t = disc.GetNumTriangles() + 2 * b;
        const CORVAPt &p = corner(t, 0), &rimP = corner(t, 1), &rimQ = corner(t, 2);
        const CORVAPt &q = corner(t + 1, 0), &p2 = corner(t + 1, 1), &rimQ2 = corner(t + 1, 2);
        EXPECT_TRUE(above(rimP, p)) << "bridge " << b;
        EXPECT_TRUE(above(rimQ, q)) << "bridge " << b;
        EXPECT_EQ(&p2, &p) << "bridge " << b;
        EXPECT_EQ(&rimQ2, &rimQ) << "bridge " << b;
    }
}

TEST(CORVAConnectPolylines, NearestLoopPointIsTheFirstOfTheClosest)
{
    CObjPtCloud loop;
    for (const std::array<float, 3>& at : {std::array<float, 3>{3, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}}) {
        CORVAPt p;
        p.x = at[0];
        p.y = at[1];
        p.z = at[2];
        loop.AddPoint(p);
    }
    const CORVAConnectPolylines connect;
    int index = -5;
    const float origin[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(connect.FindNearestLoopPoint(origin, loop, index), 2.0f);
    EXPECT_EQ(index, 1);
    const float onPoint[3] = {3, 0, 0};
    EXPECT_FLOAT_EQ(connect.FindNearestLoopPoint(onPoint, loop, index), 0.0f);
    EXPECT_EQ(index, 0);
    EXPECT_FLOAT_EQ(connect.FindNearestLoopPoint(origin, CObjPtCloud(), index), -1.0f);
    EXPECT_EQ(index, -1);
}

TEST(CORVAConnectPolylines, DistanceWeightedCentreWeighsByDistanceAndKeepsAZeroSum)
{
    const auto point = [](float x, float y, float z) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.z = z;
        return p;
    };
    struct Case {
        std::string name;
        std::vector<CORVAPt> neighbours;
        std::array<float, 3> expected;
    };
    const Case cases[] = {
        {"weights 1 and 3", {point(1, 0, 0), point(0, 3, 0)}, {0.25f, 2.25f, 0.0f}},
        {"equal distances", {point(2, 0, 0), point(-2, 0, 0), point(0, 0, 2)}, {0.0f, 0.0f, 2.0f / 3.0f}},
        {"all on the vertex", {point(1, 1, 1), point(1, 1, 1)}, {9.0f, 9.0f, 9.0f}},
        {"no neighbours", {}, {9.0f, 9.0f, 9.0f}},
    };
    const CORVAPt vertexAtOrigin = point(0, 0, 0);
    const CORVAPt vertexOnNeighbours = point(1, 1, 1);
    for (const Case& c : cases) {
        std::vector<CORVAPt> neighbours = c.neighbours;
        std::vector<CORVAPt*> pointers;
        for (CORVAPt& p : neighbours)
            pointers.push_back(&p);
        const CORVAPt& vertex = c.expected[0] == 9.0f && !neighbours.empty() ? vertexOnNeighbours : vertexAtOrigin;
        float out[3] = {9.0f, 9.0f, 9.0f};
        CORVAConnectPolylines().DistanceWeightedCentre(vertex, pointers, out);
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(out[a], c.expected[static_cast<size_t>(a)]) << c.name << " axis " << a;
    }
}

TEST(CORVAConnectPolylines, LargestBorderIsTheFirstOfTheLongestLoops)
{
    CORVAConnectPolylines connect;
    CObjTriMesh annulus = orvena::test::MakeAnnulus(12, 1.0f, 2.0f);
    CObjPtCloud border;
    ASSERT_EQ(connect.GetLargestBorder(annulus, border), 0);
    ASSERT_EQ(border.GetNumPoints(), 12);
    annulus.EnsureMeshEdges();
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(annulus, loops, -1);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(orvena::test::Tags(border), orvena::test::Tags(*loops[0]));
    orvena::test::DeleteAll(loops);

    CObjTriMesh cube = orvena::test::MakeCube();
    CObjPtCloud untouched = MakeCircle(3, 1.0f, 0.0f);
    EXPECT_EQ(connect.GetLargestBorder(cube, untouched), -1);
    EXPECT_EQ(untouched.GetNumPoints(), 3);
}

// A strip as the connection hands it over: vertices 0 to 3 stand for mesh
// vertices 10 to 13, vertices 4 and 5 are new (negative tags).
CObjTriMesh MakeTaggedStrip()
{
    CObjTriMesh strip = orvena::test::MeshFrom({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 2, 0}, {3, 2, 0}},
                                               {{0, 1, 5}, {0, 5, 4}, {1, 2, 5}, {2, 3, 4}, {2, 4, 5}, {3, 0, 4}});
    for (int v = 0; v < 4; ++v)
        strip.m_vPoints[static_cast<size_t>(v)].tag = 10 + v;
    strip.m_vPoints[4].tag = -1;
    strip.m_vPoints[5].tag = -1;
    return strip;
}

TEST(CORVAConnectPolylines, RelaxationMovesOnlyNewVerticesFromThePositionsBefore)
{
    CObjTriMesh strip = MakeTaggedStrip();
    const CObjTriMesh before = strip;
    const CORVAConnectPolylines connect;
    EXPECT_EQ(connect.RelaxNewVertices(strip), 0);
    for (int v = 0; v < 4; ++v) {
        const CORVAPt& a = before.m_vPoints[static_cast<size_t>(v)];
        const CORVAPt& b = strip.m_vPoints[static_cast<size_t>(v)];
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z) << "vertex " << v;
    }
    // Each new vertex goes to the centre of its ring as it was, its new
    // neighbour counted at its old place.
    const auto expect = [&](int v, std::vector<int> ring) {
        std::vector<CORVAPt*> pointers;
        CObjTriMesh copy = before;
        for (int n : ring)
            pointers.push_back(&copy.m_vPoints[static_cast<size_t>(n)]);
        float centre[3] = {0, 0, 0};
        connect.DistanceWeightedCentre(before.m_vPoints[static_cast<size_t>(v)], pointers, centre);
        const CORVAPt& moved = strip.m_vPoints[static_cast<size_t>(v)];
        EXPECT_FLOAT_EQ(moved.x, centre[0]) << "vertex " << v;
        EXPECT_FLOAT_EQ(moved.y, centre[1]) << "vertex " << v;
        EXPECT_FALSE(moved.x == before.m_vPoints[static_cast<size_t>(v)].x) << "vertex " << v;
    };
    expect(4, {0, 5, 2, 3});
    expect(5, {0, 1, 4, 2});
}

TEST(CORVAConnectPolylines, AppendingTheStripMapsTaggedVerticesAndAddsNewOnesOnce)
{
    CObjTriMesh out = orvena::test::MakeGrid(3, 3);   // 16 vertices
    const int points = out.GetNumPoints();
    const int triangles = out.GetNumTriangles();
    CObjTriMesh strip = MakeTaggedStrip();
    CORVAConnectPolylines().AppendStrip(out, strip);
    ASSERT_EQ(out.GetNumPoints(), points + 2);
    ASSERT_EQ(out.GetNumTriangles(), triangles + 6);
    const int n5 = points, n4 = points + 1;   // in order of first use
    const Triangles all = TrianglesOf(out);
    const Triangles added(all.begin() + triangles, all.end());
    EXPECT_EQ(added, (Triangles{{10, 11, n5}, {10, n5, n4}, {11, 12, n5}, {12, 13, n4}, {12, n4, n5}, {13, 10, n4}}));
    EXPECT_EQ(strip.m_vPoints[5].tag, n5);
    EXPECT_EQ(strip.m_vPoints[4].tag, n4);
    EXPECT_FLOAT_EQ(out.m_vPoints[static_cast<size_t>(n4)].x, 1.0f);
    EXPECT_FLOAT_EQ(out.m_vTriangles[static_cast<size_t>(triangles)].nz, strip.m_vTriangles[0].nz);
}

}   // namespace
