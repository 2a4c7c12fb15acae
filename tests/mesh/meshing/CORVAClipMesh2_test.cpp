// The clip operator for curves whose points carry their mesh locations:
// cuts of single triangles, pockets through one edge, whole loops and open
// cuts, failures, and its command with undo.

#include "mesh/meshing/CORVAClipMesh2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/meshing/ClipChainSupport.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Builds a curve point with its mesh location. The tag is an edge identifier, 3 * triangle + slot,
// or -1 for a point that lies inside a triangle.
CORVAPt At(float x, float y, float z, int32_t tag)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.tag = tag;
    return p;
}

CORVAPt Mid(const CORVAPt& a, const CORVAPt& b, float lift = 0.0f)
{
    return At(0.5f * (a.x + b.x), 0.5f * (a.y + b.y) + lift, 0.5f * (a.z + b.z), -1);
}

// A chain of edge points with a point inside each triangle between every
// two consecutive ones, as a drawn curve on the mesh has them.
CObjPtCloud WithInnerPoints(const CObjPtCloud& chain, bool closed)
{
    CObjPtCloud curve;
    const size_t n = chain.m_vPoints.size();
    // Anchors land on even indices and inner points on odd ones, which the tests below rely on
    // when they pick points by index. A chain of n anchors gives 2n points when closed, the last
    // one lying between the last and the first anchor, and 2n - 1 when open.
    for (size_t i = 0; i < n; ++i) {
        curve.AddPoint(chain.m_vPoints[i]);
        if (i + 1 < n || closed)
            curve.AddPoint(Mid(chain.m_vPoints[i], chain.m_vPoints[(i + 1) % n]));
    }
    return curve;
}

std::vector<int32_t> TagsOf(const CObjTriMesh& mesh)
{
    std::vector<int32_t> tags;
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        tags.push_back(t.tag);
    return tags;
}

TEST(ClipMesh2, LoopOfAnchorsAndInnerPointsEnclosesTheDiscOnEitherTurn)
{
    // Signed distance to a circle of radius 5.1, negative inside. The centre lies off the lattice,
    // so no grid vertex falls on the circle and the zero set crosses edges between their ends.
    const Field disc = [](const CORVAPt& p) {
        return std::sqrt((p.x - 10.3f) * (p.x - 10.3f) + (p.y - 9.8f) * (p.y - 9.8f)) - 5.1f;
    };
    for (const bool counterClockwise : {true, false}) {
        SCOPED_TRACE(counterClockwise ? "counter-clockwise" : "clockwise");
        CObjTriMesh mesh = MakeGrid(20, 20);
        CObjPtCloud chain = ZeroSetChain(mesh, disc);
        if (!counterClockwise)
            chain.ReverseOrder();
        CObjPtCloud curve = WithInnerPoints(chain, true);
        const int n = curve.GetNumPoints();
        // A recognisable value in the triangle tags and a copy of the curve's tags show whether
        // the clip hands both back as it got them.
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            t.tag = 7;
        std::vector<int32_t> curveTags;
        for (const CORVAPt& p : curve.m_vPoints)
            curveTags.push_back(p.tag);

        CORVAClipMesh2 clip;
        CObjTriMesh inner, outer;
        ASSERT_EQ(clip.ClipMeshWithCurve(mesh, curve, true, inner, outer), 0);
        EXPECT_EQ(TagsOf(mesh), std::vector<int32_t>(static_cast<size_t>(mesh.GetNumTriangles()), 7));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(curve.m_vPoints[static_cast<size_t>(i)].tag, curveTags[static_cast<size_t>(i)]);

        EXPECT_EQ(Check(inner), "");
        EXPECT_EQ(Check(outer), "");
        // The part to the left of the running direction goes into inner, so reversing the curve
        // swaps the two results: on the clockwise turn the disc is in outer.
        const CObjTriMesh& enclosed = counterClockwise ? inner : outer;
        const CObjTriMesh& rest = counterClockwise ? outer : inner;
        // The cut runs through every curve point: one border edge per segment.
        EXPECT_EQ(CheckMesh(enclosed).boundaryEdges, n);
        // The remainder has the n rim edges of the hole plus the 4 * 20 border edges of the grid.
        EXPECT_EQ(CheckMesh(rest).boundaryEdges, n + 80);
        EXPECT_NEAR(Area(inner) + Area(outer), Area(mesh), 1e-4f * Area(mesh));
        // The enclosed part is the disc (inner points lie on chords, inside).
        EXPECT_NEAR(Area(enclosed), 3.14159f * 5.1f * 5.1f, 0.03f * 3.14159f * 5.1f * 5.1f);
        for (const CORVAPt& p : enclosed.m_vPoints)
            EXPECT_LE(disc(p), 1e-4f);
        // Inner points sit on chords and therefore slightly inside the circle. For a chord of
        // 1.41, the longest a unit cell's triangle allows, the midpoint is about 0.05 inside, well
        // within the 0.2 granted here.
        for (const CORVAPt& p : rest.m_vPoints)
            EXPECT_GE(disc(p), -0.2f);
        EXPECT_TRUE(KeepsOrientation(inner));
        EXPECT_TRUE(KeepsOrientation(outer));
    }
}

// Two triangles sharing the edge (1, 2). A small loop crosses that edge
// twice: both crossings carry the same edge identifier, seen from triangle
// 0, so each run goes to the triangle on the side where the curve goes on.
TEST(ClipMesh2, PocketThroughOneEdgeGoesToTheSideWhereTheCurveContinues)
{
    CObjTriMesh mesh = MeshFrom({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}}, {{0, 1, 2}, {1, 3, 2}});
    mesh.EnsureMeshEdges();
    // Edge slot 1 of triangle 0 runs from (4, 0) to (0, 4).
    const int32_t edge = 3 * 0 + 1;
    // Both crossings lie on x + y = 4; the inner points have the sums 5 and 3, one on each side.
    // In this order the loop turns counter-clockwise.
    const CORVAPt a = At(2.6f, 1.4f, 0.0f, edge);
    const CORVAPt b = At(1.4f, 2.6f, 0.0f, edge);
    CObjPtCloud curve;
    curve.AddPoint(a);
    curve.AddPoint(At(2.5f, 2.5f, 0.0f, -1));   // in triangle 1, beyond the edge
    curve.AddPoint(b);
    curve.AddPoint(At(1.5f, 1.5f, 0.0f, -1));   // back in triangle 0
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "clockwise" : "counter-clockwise");
        CObjPtCloud loop = curve;
        if (reversed)
            loop.ReverseOrder();
        CORVAClipMesh2 clip;
        CObjTriMesh cut;
        ASSERT_EQ(clip.CutMeshAlongCurve(mesh, loop, true, cut), 0);
        EXPECT_EQ(Check(cut), "");
        // Only the square's own four sides may be border edges; a cut not joined on both sides
        // would add more.
        EXPECT_EQ(CheckMesh(cut).boundaryEdges, 4);
        EXPECT_NEAR(Area(cut), Area(mesh), 1e-5f);
        CObjTriMesh inner, outer;
        ASSERT_EQ(clip.SplitByRegionGrowing(cut, inner, outer), 0);
        const CObjTriMesh& enclosed = reversed ? outer : inner;
        // The quadrilateral the loop runs round (shoelace: 1.2).
        EXPECT_NEAR(Area(enclosed), 1.2f, 1e-4f);
        EXPECT_EQ(CheckMesh(enclosed).boundaryEdges, 4);
        for (const CORVAPt& p : enclosed.m_vPoints)
            EXPECT_NEAR(p.x + p.y, 4.0f, 1.01f);
    }
}

TEST(ClipMesh2, OpenCurveAcrossAStripSplitsItAndAnEndInsideKeepsTheCutMeshClosed)
{
    CObjTriMesh strip = MakeGrid(8, 2);
    strip.EnsureMeshEdges();
    // The line x = 3.37 + 0.1y passes the vertex rows y = 0, 1 and 2 at 3.37, 3.47 and 3.57, so it
    // meets no vertex.
    const Field across = [](const CORVAPt& p) { return p.x - 3.37f - 0.1f * p.y; };
    const CObjPtCloud chain = ZeroSetChain(strip, across);
    ASSERT_GE(chain.GetNumPoints(), 3);
    CObjPtCloud curve = WithInnerPoints(chain, false);

    CORVAClipMesh2 clip;
    CObjTriMesh inner, outer;
    ASSERT_EQ(clip.ClipMeshWithCurve(strip, curve, false, inner, outer), 0);
    EXPECT_EQ(Check(inner), "");
    EXPECT_EQ(Check(outer), "");
    EXPECT_NEAR(Area(inner) + Area(outer), 16.0f, 1e-4f);
    // Inner is the part with the smaller x: the integral of 3.37 + 0.1y over y from 0 to 2 is 6.74
    // + 0.2 = 6.94.
    EXPECT_NEAR(Area(inner), 2.0f * 3.37f + 0.2f, 0.05f);

    // The same curve without its last anchor ends inside the strip: the
    // triangle across that end takes the end point, so the cut mesh has no
    // gap there, but nothing is divided and the clip fails.
    CObjPtCloud shortened = curve;
    // Dropping two points removes the last anchor and the inner point before it, so the curve
    // again ends on an anchor, which the next check confirms.
    shortened.m_vPoints.resize(shortened.m_vPoints.size() - 2);
    ASSERT_GE(shortened.m_vPoints.back().tag, 0);
    CObjTriMesh cut;
    ASSERT_EQ(clip.CutMeshAlongCurve(strip, shortened, false, cut), 0);
    EXPECT_EQ(Check(cut), "");
    // The start on the border splits one border edge into two; the end inside adds none. The 8 by
    // 2 strip has 20 border edges, so the cut mesh has 21.
    EXPECT_EQ(CheckMesh(cut).boundaryEdges, CheckMesh(strip).boundaryEdges + 1);
}

TEST(ClipMesh2, CurvesItCannotCutFailAndLeaveTheResultsAsTheyWere)
{
    CObjTriMesh grid = MakeGrid(6, 6);
    grid.EnsureMeshEdges();
    const CObjPtCloud chain = ZeroSetChain(grid, [](const CORVAPt& p) { return p.x - 2.5f - 0.05f * p.y; });
    const CObjPtCloud good = WithInnerPoints(chain, false);
    struct Case {
        const char* name;
        CObjPtCloud curve;
        bool closed;
    };
    std::vector<Case> cases;
    {
        CObjPtCloud c = good;
        c.m_vPoints.front().tag = -1;
        cases.push_back({"first point without a location", c, false});
    }
    {
        CObjPtCloud c = good;
        c.m_vPoints.back().tag = -1;
        cases.push_back({"last point without a location", c, false});
    }
    {
        CObjPtCloud c;
        // Odd indices are inner points, so both carry -1 and the closed curve has no anchor at
        // all.
        c.AddPoint(good.m_vPoints[1]);
        c.AddPoint(good.m_vPoints[3]);
        cases.push_back({"closed curve without two anchors", c, true});
    }
    {
        CObjPtCloud c = good;
        // Index 2 is the second anchor. It is moved to the last triangle of the grid, 3 * 71 =
        // 213, away from the line near x = 2.5 where its neighbours lie.
        c.m_vPoints[2].tag = 3 * (grid.GetNumTriangles() - 1);
        cases.push_back({"anchors that share no triangle", c, false});
    }
    {
        CObjPtCloud c = good;
        // Valid identifiers for the 72 triangles run from 0 to 215; 216 is the first one past
        // them.
        c.m_vPoints[2].tag = 3 * grid.GetNumTriangles();
        cases.push_back({"edge identifier past the mesh", c, false});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAClipMesh2 clip;
        // Inner starts out with the four triangles of a tetrahedron, so a failing clip that
        // cleared or partly filled its results would be noticed.
        CObjTriMesh inner = MakeTetrahedron(), outer;
        EXPECT_EQ(clip.ClipMeshWithCurve(grid, c.curve, c.closed, inner, outer), -1);
        EXPECT_EQ(inner.GetNumTriangles(), 4);
        EXPECT_EQ(outer.GetNumTriangles(), 0);
        EXPECT_EQ(grid.GetNumTriangles(), 72);
    }
}

class ClipMesh2Command : public ::testing::Test {
protected:
    ClipMesh2Command()
    {
        clip.m_pMonitor = log.Monitor();
        mesh = new CObjTriMesh(MakeGrid(20, 20));
        doc.AddObject(nullptr, mesh, 0);
        mesh->SetName("Grid");
        mesh->SetDisplayMode(3);
        const Field disc = [](const CORVAPt& p) {
            return std::sqrt((p.x - 10.3f) * (p.x - 10.3f) + (p.y - 9.8f) * (p.y - 9.8f)) - 5.1f;
        };
        curve = AddCurve(WithInnerPoints(ZeroSetChain(*mesh, disc), true), true);
    }
    // The command takes no argument for open or closed, so that state is put into the curve's draw
    // flags.
    CObjPtCloud* AddCurve(const CObjPtCloud& points, bool closed)
    {
        auto* c = new CObjPtCloud();
        c->m_vPoints = points.m_vPoints;
        if (closed)
            c->m_cDrawFlags |= CObjPtCloud::drawClosed;
        doc.AddObject(nullptr, c, 0);
        return c;
    }
    // Queues one dialog answer and must be called before the command. The handler runs after this
    // method has returned, hence the capture by value.
    void Answer(bool ok, bool keep)
    {
        log.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [ok, keep](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Clip Mesh With Curve");
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return ok;
        });
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> out;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o);
        return out;
    }

    // The declaration order matters: afx takes the address of doc, and clip is given a pointer to
    // the log's monitor, so both are destroyed before what they refer to.
    LogCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVAClipMesh2 clip;
    CObjTriMesh* mesh = nullptr;
    CObjPtCloud* curve = nullptr;
};

TEST_F(ClipMesh2Command, EachCurveGivesAnInAndOutPairAndUndoBringsTheMeshBack)
{
    CObjPtCloud* open =
        AddCurve(WithInnerPoints(ZeroSetChain(*mesh, [](const CORVAPt& p) { return p.x - 4.4f; }), false), false);
    // An empty curve in the middle fails on its own and costs one message; the curves before and
    // after it are still clipped.
    CObjPtCloud* broken = AddCurve(CObjPtCloud(), false);
    Answer(true, false);
    log.services.ui.ExpectMessage("Clipping failed!");
    clip.OnClipMeshWithCurve(mesh, {curve, broken, open});
    EXPECT_TRUE(log.services.ui.Done());
    std::string label;
    ASSERT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Clip Mesh With Curve");
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 7u);
    EXPECT_EQ(objects[0], curve);
    // The mosaic index follows the curve's position i in the list as 2i and 2i + 1. The failed
    // curve at position 1 uses up 2 and 3, so the third curve's parts get 4 and 5.
    struct Expected {
        const char* status;
        unsigned colour;
        int mosaic;
    } expected[] = {{"In", 0x00FF00u, 0}, {"Out", 0x0000FFu, 1}, {"In", 0x00FF00u, 4}, {"Out", 0x0000FFu, 5}};
    for (int i = 0; i < 4; ++i) {
        auto* part = dynamic_cast<CObjTriMesh*>(objects[static_cast<size_t>(i) + 3]);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetStatus(), expected[i].status);
        EXPECT_EQ(part->GetColor(), expected[i].colour);
        EXPECT_EQ(part->GetMosaicIndex(), expected[i].mosaic);
        EXPECT_EQ(part->GetDisplayMode(), 3);
        EXPECT_EQ(Check(*part), "");
    }
    // Undo takes the four results out and lists the mesh again.
    doc.m_Undo.Undo();
    std::vector<CORVAObject*> after = Objects();
    // Sorted by address, the lists are compared without regard to order; the mesh must come back
    // as the same object, not as a copy.
    std::sort(after.begin(), after.end());
    std::vector<CORVAObject*> before{mesh, curve, broken, open};
    std::sort(before.begin(), before.end());
    EXPECT_EQ(after, before);
}

TEST_F(ClipMesh2Command, CancelChangesNothingAndKeepOldDataKeepsTheMesh)
{
    Answer(false, false);
    clip.OnClipMeshWithCurve(mesh, {curve});
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{mesh, curve}));

    // Keeping the old data leaves the mesh in front and adds the two parts: 2 + 2 = 4 objects.
    Answer(true, true);
    clip.OnClipMeshWithCurve(mesh, {curve});
    EXPECT_TRUE(log.services.ui.Done());
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0], mesh);

    // Every clip failing keeps the mesh whatever the check box says.
    CObjPtCloud* broken = AddCurve(CObjPtCloud(), true);
    Answer(true, false);
    log.services.ui.ExpectMessage("Clipping failed!");
    clip.OnClipMeshWithCurve(mesh, {broken});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Objects().front(), mesh);
    // The four objects from before plus the broken curve; no part was added.
    EXPECT_EQ(Objects().size(), 5u);
}

}   // namespace
