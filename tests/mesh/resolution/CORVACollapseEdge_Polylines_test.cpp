// The border collapse at given polylines and the loops that replace them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "mesh/resolution/CORVACollapseEdge.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

constexpr int Segments = 64;
// Between the inner circle's edges (0.098) and the outer one's (0.196).
constexpr float Length = 0.12f;

// The points of one circle of MakeAnnulus(Segments): even vertices inner,
// odd ones outer.
std::unique_ptr<CObjPtCloud> Circle(const CObjTriMesh& annulus, int parity)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int v = parity; v < annulus.GetNumPoints(); v += 2)
        cloud->m_vPoints.push_back(annulus.m_vPoints[v]);
    cloud->ComputeBoundingBox();
    return cloud;
}

double Radius(const CORVAPt& p) { return std::hypot(p.x, p.y); }

// Whether `loop` is a boundary loop of mesh as the loop finder gives it:
// each point sits at the start of the border edge its tag names, and that
// edge ends at the next point.
void ExpectLoopOf(const CObjTriMesh& mesh, const CObjPtCloud& loop)
{
    const int n = loop.GetNumPoints();
    ASSERT_GE(n, 3);
    for (int i = 0; i < n; ++i) {
        const int32_t code = loop.m_vPoints[i].tag;
        ASSERT_GE(code, 0);
        ASSERT_LT(code, 3 * mesh.GetNumTriangles());
        const CORVAMeshTri& t = mesh.m_vTriangles[code / 3];
        const CORVAPt& start = mesh.m_vPoints[t.Corner(code % 3)];
        const CORVAPt& end = mesh.m_vPoints[t.Corner((code % 3 + 1) % 3)];
        const CORVAPt& next = loop.m_vPoints[(i + 1) % n];
        EXPECT_EQ(start.x, loop.m_vPoints[i].x);
        EXPECT_EQ(start.y, loop.m_vPoints[i].y);
        EXPECT_EQ(end.x, next.x);
        EXPECT_EQ(end.y, next.y);
    }
}

void ExpectSoundOpen(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.unusedVertices == 0 && !check.closed)
        << check.Describe();
}

TEST(CollapseShortEdgesAtPolylines, CollapsesOnlyAtThePolylinesAndHandsBackTheNewLoops)
{
    const CObjTriMesh annulus = MakeAnnulus(Segments);
    auto inner = Circle(annulus, 0);
    auto outer = Circle(annulus, 1);
    std::vector<CObjPtCloud*> polylines = {inner.get(), nullptr, outer.get()};
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    ASSERT_EQ(collapser.CollapseShortEdgesAtPolylines(annulus, out, Length, polylines, -1), 0);
    ExpectSoundOpen(out);
    EXPECT_LT(out.GetNumTriangles(), annulus.GetNumTriangles());
    EXPECT_EQ(CheckMesh(out).boundaryEdges, inner->GetNumPoints() + outer->GetNumPoints());

    // The inner circle lost points to midpoints of its short edges, the
    // outer one (no edge short enough) kept all of them.
    EXPECT_LT(inner->GetNumPoints(), Segments);
    EXPECT_EQ(outer->GetNumPoints(), Segments);
    ExpectLoopOf(out, *inner);
    ExpectLoopOf(out, *outer);
    for (const CORVAPt& p : inner->m_vPoints)
        EXPECT_LT(Radius(p), 1.01);
    for (const CORVAPt& p : outer->m_vPoints)
        EXPECT_NEAR(Radius(p), 2.0, 1e-5);
    // The result's border vertices carry their polyline's index.
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_EQ(p.tag, Radius(p) < 1.5 ? 0 : 2);
}

TEST(CollapseShortEdgesAtPolylines, BorderVerticesAwayFromThePolylinesDoNotCollapse)
{
    const CObjTriMesh annulus = MakeAnnulus(Segments);
    auto outer = Circle(annulus, 1);
    std::vector<CObjPtCloud*> polylines = {outer.get()};
    CObjTriMesh out;
    CORVACollapseEdge collapser;
    ASSERT_EQ(collapser.CollapseShortEdgesAtPolylines(annulus, out, Length, polylines, -1), 0);
    EXPECT_EQ(out.GetNumTriangles(), annulus.GetNumTriangles());
    EXPECT_EQ(out.GetNumPoints(), annulus.GetNumPoints());
    ExpectLoopOf(out, *outer);
    // The inner loop names no polyline.
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_EQ(p.tag, Radius(p) < 1.5 ? -1 : 0);
    // The plain border collapse takes the inner circle's short edges too.
    CObjTriMesh plain;
    ASSERT_EQ(CORVACollapseEdge().CollapseShortEdges(annulus, plain, Length, 1, -1), 0);
    EXPECT_LT(plain.GetNumTriangles(), annulus.GetNumTriangles());
}

TEST(CollapseShortEdgesAtPolylines, TheLoopsComeFromTheResultInPlaceOrNot)
{
    const CObjTriMesh annulus = MakeAnnulus(Segments);
    auto innerA = Circle(annulus, 0), innerB = Circle(annulus, 0);
    std::vector<CObjPtCloud*> a = {innerA.get()}, b = {innerB.get()};
    CObjTriMesh out;
    ASSERT_EQ(CORVACollapseEdge().CollapseShortEdgesAtPolylines(annulus, out, Length, a, -1), 0);
    CObjTriMesh inPlace = annulus;
    ASSERT_EQ(CORVACollapseEdge().CollapseShortEdgesAtPolylines(inPlace, inPlace, Length, b, -1), 0);
    ASSERT_EQ(out.GetNumTriangles(), inPlace.GetNumTriangles());
    ASSERT_EQ(innerA->GetNumPoints(), innerB->GetNumPoints());
    EXPECT_LT(innerA->GetNumPoints(), Segments);
    for (int i = 0; i < innerA->GetNumPoints(); ++i) {
        EXPECT_EQ(innerA->m_vPoints[i].x, innerB->m_vPoints[i].x);
        EXPECT_EQ(innerA->m_vPoints[i].tag, innerB->m_vPoints[i].tag);
    }
    ExpectLoopOf(inPlace, *innerB);
}

TEST(CollapseShortEdgesAtPolylines, BadInputFailsAndLeavesOutputAndPolylinesAlone)
{
    CObjTriMesh broken = MakeAnnulus(8);
    broken.m_vTriangles[2].i2 = 1000;
    auto polyline = Circle(MakeAnnulus(8), 0);
    std::vector<CObjPtCloud*> polylines = {polyline.get()};
    CObjTriMesh out = MakeTetrahedron();
    for (const float length : {Length, std::nanf("")}) {
        CObjTriMesh& in = std::isnan(length) ? out : broken;
        const int triangles = out.GetNumTriangles();
        EXPECT_EQ(CORVACollapseEdge().CollapseShortEdgesAtPolylines(in, out, length, polylines, -1), -1);
        EXPECT_EQ(out.GetNumTriangles(), triangles);
        EXPECT_EQ(polyline->GetNumPoints(), 8);
        EXPECT_EQ(polyline->m_vPoints[0].x, 1.0f);
    }
}

}   // namespace
