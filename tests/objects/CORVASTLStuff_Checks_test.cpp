/*
 * Runs the mesh checks and repairs of CORVASTLStuff on small facet lists whose defects can be
 * counted by hand. Most lists are filled into a soup and welded into a second cloud first, because
 * shared edges and connected objects can only be found once coinciding corners are one point.
 * Results are mostly read from the report texts, compared letter for letter, so a changed wording
 * has to be changed here too. Marker drawing goes to a recording view, and the remaining tests
 * cover mesh conversion, axis points, replacement inside a document and smoothing of normals.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/testing/TestDoubles.h"
#include "support/TriangCloudTestSupport.h"

using orvena::test::CubeFacets;
using orvena::test::DuplexConsistent;
using orvena::test::Facet;
using orvena::test::FillSoup;

namespace {

// A soup of the facets welded the way the STL import does it.
struct Welded {
    std::unique_ptr<CObjTriangCloud> soup = std::make_unique<CObjTriangCloud>(0, true);
    std::unique_ptr<CObjTriangCloud> cloud = std::make_unique<CObjTriangCloud>(0, true);

    explicit Welded(const std::vector<Facet>& facets)
    {
        // The services exist only while welding; the checks run after the constructor has ended. A
        // failed weld is recorded without stopping the test, since the ASSERT macros return and
        // cannot be used in a constructor.
        orvena::platform::testing::TestServices services;
        FillSoup(*soup, facets);
        EXPECT_EQ(CORVASTLStuff().MergeCoincidentPoints(*soup, *cloud), 0);
    }
};

// Swaps the second and third corner, which turns the facet's winding over while its points stay
// the same.
Facet Reversed(const Facet& f) { return {f[0], f[1], f[2], f[6], f[7], f[8], f[3], f[4], f[5]}; }

std::vector<Facet> Moved(std::vector<Facet> facets, float dx)
{
    for (Facet& f : facets)
        for (int c = 0; c < 3; ++c)
            f[3 * c] += dx;
    return facets;
}

// Field order matters: RunChecks and the case table fill this struct by position.
struct Texts {
    std::string normals, open, overlaps, redundant, degenerated, separate;
};

Texts RunChecks(CObjTriangCloud& cloud)
{
    CORVASTLStuff stl;
    // A braced list is evaluated left to right, so the checks run on the one cloud in this order.
    // The 0 arguments keep markers from being drawn, and no view is set here.
    return {stl.CheckNormals(cloud),
            stl.CheckOpenEdges(cloud, 0),
            stl.CheckOverlaps(cloud, 30.0f),
            stl.CheckRedundantTriangles(cloud),
            stl.CheckDegeneratedTriangles(cloud, 0.003f, 0),
            stl.CheckSeparateObjects(cloud)};
}

}   // namespace

TEST(CORVASTLStuffChecks, WeldedCubeChecksClean)
{
    Welded cube(CubeFacets(2.0f));
    ASSERT_EQ(cube.cloud->GetNumPoints(), 8);
    ASSERT_TRUE(DuplexConsistent(*cube.cloud));
    const Texts t = RunChecks(*cube.cloud);
    EXPECT_EQ(t.normals, "Consistent normals");
    EXPECT_EQ(t.open, "0 open edges");
    EXPECT_EQ(t.overlaps, "Overlapping-check still to do!");
    EXPECT_EQ(t.redundant, "0 redundant triangles");
    EXPECT_EQ(t.degenerated, "No degenerated triangles");
    EXPECT_EQ(t.separate, "1 single object found");
    for (const CSTLDuplexTriangle* tri : *cube.cloud->m_pTriangles)
        EXPECT_EQ(tri->index, 0);
}

TEST(CORVASTLStuffChecks, EmptyCloud)
{
    CObjTriangCloud empty(0, true);
    const Texts t = RunChecks(empty);
    EXPECT_EQ(t.normals, "Consistent normals");
    EXPECT_EQ(t.open, "0 open edges");
    EXPECT_EQ(t.redundant, "0 redundant triangles");
    EXPECT_EQ(t.degenerated, "No degenerated triangles");
    // With no triangles there is no defect to report, so the other texts equal those of a good
    // body, but zero objects has a wording of its own.
    EXPECT_EQ(t.separate, "No object found");
}

TEST(CORVASTLStuffChecks, DefectsAreCountedAsTheTextsSay)
{
    struct Case {
        const char* name;
        std::vector<Facet> facets;
        Texts expected;   // empty fields are not compared
    };
    std::vector<Facet> reversed = CubeFacets(2.0f);
    // The reversed facet disagrees with its neighbours across three edges, yet one normal is
    // expected in the report: the count goes by facet, not by edge. Each edge still has two
    // triangles, hence 0 open edges.
    reversed[4] = Reversed(reversed[4]);
    std::vector<Facet> open = CubeFacets(2.0f);
    open.pop_back();
    std::vector<Facet> duplicated = CubeFacets(2.0f);
    // Three edges with three triangles each give the expected 9, so such an edge counts once for
    // each triangle on it, and it does not count as open.
    duplicated.push_back(duplicated[3]);
    std::vector<Facet> twoCubes = CubeFacets(2.0f);
    for (const Facet& f : Moved(CubeFacets(2.0f), 5.0f))
        twoCubes.push_back(f);
    std::vector<Facet> threeCubes = twoCubes;
    for (const Facet& f : Moved(CubeFacets(2.0f), 10.0f))
        threeCubes.push_back(f);
    // A needle: long sides of 10 against a height of 0.01.
    std::vector<Facet> needles = {Facet{0, 0, 0, 10, 0, 0, 5, 0.01f, 0}, Facet{0, 0, 5, 10, 0, 5, 5, 0.01f, 5},
                                  Facet{0, 0, 9, 10, 0, 9, 5, 4, 9}};
    // The needle list has its facets at z = 0, 5 and 9 with no common corner, so all 3 x 3 = 9
    // edges are open and three objects are found. Its third facet is 4 high and must not count as
    // degenerated.
    const Case cases[] = {
        {"one reversed facet", reversed, {"1 inconsistent normal(s)", "0 open edges", "", "", "", ""}},
        {"one facet missing", open, {"Consistent normals", "3 open edges", "", "", "", "1 single object found"}},
        // The duplicate's three edges each lie on three triangles.
        {"duplicate facet",
         duplicated,
         {"Normals might be consistent", "0 open edges + 9 edges connected to >2 triangles", "",
          "1 redundant triangles", "", ""}},
        {"two cubes", twoCubes, {"Consistent normals", "0 open edges", "", "", "", "2 seperate objects found"}},
        {"three cubes", threeCubes, {"", "", "", "", "", "3 seperate objects found"}},
        {"two needles", needles, {"", "9 open edges", "", "", "2 degenerated triangles", "3 seperate objects found"}},
        {"one needle",
         std::vector<Facet>(needles.begin() + 1, needles.end()),
         {"", "", "", "", "One degenerated triangle", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Welded welded(c.facets);
        const Texts t = RunChecks(*welded.cloud);
        // The overlaps text is not in this list, so its column in the table has no effect.
        const std::pair<const std::string*, const std::string*> pairs[] = {{&t.normals, &c.expected.normals},
                                                                           {&t.open, &c.expected.open},
                                                                           {&t.redundant, &c.expected.redundant},
                                                                           {&t.degenerated, &c.expected.degenerated},
                                                                           {&t.separate, &c.expected.separate}};
        for (const auto& [got, want] : pairs) {
            if (!want->empty()) {
                EXPECT_EQ(*got, *want);
            }
        }
    }
}

TEST(CORVASTLStuffChecks, SharedTrianglesAndEdgeOrientation)
{
    // Two facets on the edge (0,0,0)-(1,1,0), run in opposite directions.
    Welded pair({Facet{0, 0, 0, 1, 0, 0, 1, 1, 0}, Facet{0, 0, 0, 1, 1, 0, 0, 1, 0}});
    CObjTriangCloud& cloud = *pair.cloud;
    // Points are numbered by first appearance: the first facet gives 0, 1 and 2; the second welds
    // its first two corners to 0 and 2 and adds only (0,1,0) as 3.
    CSTLDuplexPoint* p0 = cloud.GetPoint(0);   // (0,0,0)
    CSTLDuplexPoint* p1 = cloud.GetPoint(1);   // (1,0,0)
    CSTLDuplexPoint* p2 = cloud.GetPoint(2);   // (1,1,0)
    CSTLDuplexPoint* p3 = cloud.GetPoint(3);   // (0,1,0)
    CSTLDuplexTriangle* t1 = cloud.GetTriangle(0);
    CSTLDuplexTriangle* t2 = cloud.GetTriangle(1);
    CORVASTLStuff stl;
    EXPECT_EQ(stl.CountSharedTriangles(*p0, *p2), 2);
    EXPECT_EQ(stl.CountSharedTriangles(*p2, *p0), 2);
    EXPECT_EQ(stl.CountSharedTriangles(*p0, *p1), 1);
    EXPECT_EQ(stl.CountSharedTriangles(*p1, *p3), 0);
    // t1 runs p2 -> p0, t2 runs p0 -> p2.
    EXPECT_TRUE(stl.IsEdgeConsistent(*t1, *p2, *p0));
    // The edge is named in the direction the given triangle runs it, and the triangle on its other
    // side must run it the opposite way. Named against t1's own direction, as in the next line, it
    // fails.
    EXPECT_TRUE(stl.IsEdgeConsistent(*t2, *p0, *p2));
    EXPECT_FALSE(stl.IsEdgeConsistent(*t1, *p0, *p2));
    // A border edge has no other triangle.
    EXPECT_TRUE(stl.IsEdgeConsistent(*t1, *p0, *p1));
    t2->SetPoints(p0, p3, p2);   // now both run the edge from p2 to p0
    EXPECT_FALSE(stl.IsEdgeConsistent(*t1, *p2, *p0));
}

TEST(CORVASTLStuffChecks, TriangleQuality)
{
    // c lies sqrt(3)/2 above the middle of a-b, which makes all sides 1. The other points give the
    // flat cases: on one line the area is 0, and with all corners in one place the side length is
    // 0 too, where a plain division would yield NaN instead of 0.
    CSTLDuplexPoint a(0, 0, 0), b(1, 0, 0), c(0.5f, 0.8660254f, 0), same(0, 0, 0), line(2, 0, 0);
    CORVASTLStuff stl;
    // Equilateral: inradius 1 / (2 sqrt 3) over side 1.
    EXPECT_NEAR(stl.TriangleQuality(a, b, c), 0.2886751f, 1e-5f);
    EXPECT_FLOAT_EQ(stl.TriangleQuality(a, b, line), 0.0f);
    EXPECT_FLOAT_EQ(stl.TriangleQuality(a, same, a), 0.0f);
}

TEST(CORVASTLStuffChecks, MeshToTriangleCloudSharesCorners)
{
    CObjTriMesh mesh;
    mesh.m_vPoints.resize(4);
    const float xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        mesh.m_vPoints[static_cast<size_t>(i)].x = xyz[i][0];
        mesh.m_vPoints[static_cast<size_t>(i)].y = xyz[i][1];
        mesh.m_vPoints[static_cast<size_t>(i)].z = xyz[i][2];
    }
    mesh.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(0, 2, 3), CORVAMeshTri(0, 2, 9)};
    CObjTriangCloud cloud(0, true);
    CORVASTLStuff().MeshToTriangleCloud(mesh, cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 4);
    ASSERT_EQ(cloud.GetNumTriangles(), 2);   // the corner 9 lies outside
    EXPECT_TRUE(DuplexConsistent(cloud));
    // The rejected triangle names corner 0 as well; a size of 2 shows that it left no link behind.
    EXPECT_EQ(cloud.GetPoint(0)->triangles.size(), 2u);
    EXPECT_FLOAT_EQ(cloud.GetTriangle(0)->nz, 1.0f);
    // Two triangles have 6 sides; the shared diagonal 0-2 takes up two of them, leaving 4 with a
    // single triangle.
    EXPECT_EQ(CORVASTLStuff().CheckOpenEdges(cloud, 0), "4 open edges");
}

TEST(CORVASTLStuffChecks, AxisEndPoints)
{
    CObjPointCloud cloud(0, 1);
    CORVASTLStuff().AddAxisEndPoints(cloud);
    EXPECT_EQ(cloud.GetNumPoints(), 0);
    cloud.AddNewPoint(0, 0, 0);
    cloud.AddNewPoint(2, 4, 10);
    // The box now spans 0 to 2, 0 to 4 and 0 to 10. The new points lie at its middle in x and y, 1
    // and 2, and go 1 beyond it in z, to -1 and 11. The empty cloud above gets no points.
    cloud.ComputeBoundingBox();
    CORVASTLStuff().AddAxisEndPoints(cloud);
    ASSERT_EQ(cloud.GetNumPoints(), 4);
    EXPECT_FLOAT_EQ(cloud.GetPoint(2)->x, 1.0f);
    EXPECT_FLOAT_EQ(cloud.GetPoint(2)->y, 2.0f);
    EXPECT_FLOAT_EQ(cloud.GetPoint(2)->z, -1.0f);
    EXPECT_FLOAT_EQ(cloud.GetPoint(3)->z, 11.0f);
}

namespace {

// Records the width and palette index of each marker line and drops the end points, so tests can
// count lines and check their style but not their position.
class MarkerView : public CORVAView {
public:
    struct Line {
        float width;
        int colour;
    };
    void AddMarkerLine(const float*, const float*, float lineWidth, int paletteIndex) override
    {
        lines.push_back({lineWidth, paletteIndex});
    }
    std::vector<Line> lines;
};

}   // namespace

TEST(CORVASTLStuffChecks, ShownDefectsBecomeMarkerEdges)
{
    std::vector<Facet> facets = CubeFacets(2.0f);
    facets.pop_back();                                         // three open edges
    facets.push_back(Facet{0, 0, 9, 10, 0, 9, 5, 0.01f, 9});   // a needle apart: three more
    Welded welded(facets);
    MarkerView view;
    CORVASTLStuff stl;
    stl.m_pView = &view;
    EXPECT_EQ(stl.CheckOpenEdges(*welded.cloud, 1), "6 open edges");
    ASSERT_EQ(view.lines.size(), 6u);
    for (const MarkerView::Line& l : view.lines) {
        EXPECT_EQ(l.width, 3.0f);
        EXPECT_EQ(l.colour, 4);
    }
    // Recorded lines pile up across calls, so without this the 6 open edges would be counted in
    // with the next check.
    view.lines.clear();
    // This needle has an inradius of about 0.005 against a side of 10, a ratio near 0.0005, while
    // the limit passed is 0.003. Its three sides are what gets drawn.
    EXPECT_EQ(stl.CheckDegeneratedTriangles(*welded.cloud, 0.003f, 1), "One degenerated triangle");
    ASSERT_EQ(view.lines.size(), 3u);
    EXPECT_EQ(view.lines[0].width, 2.0f);
    EXPECT_EQ(view.lines[0].colour, 2);
    view.lines.clear();
    stl.CheckOpenEdges(*welded.cloud, 0);
    stl.CheckDegeneratedTriangles(*welded.cloud, 0.003f, 0);
    EXPECT_TRUE(view.lines.empty());
}

TEST(CORVASTLStuffChecks, CleaningReplacesSoupsByWeldedCloudsForGood)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    auto* soup = new CObjTriangCloud(0, true);
    FillSoup(*soup, CubeFacets(1.0f));
    doc.AddObject(nullptr, soup, 0);
    soup->SetName("STL");
    soup->SetDisplayMode(4);
    auto* unset = new CObjTriangCloud(0, true);   // no minimum side length: cannot be welded
    doc.AddObject(nullptr, unset, 0);
    unset->SetName("Raw");
    services.ui.ExpectMessage("Invalid MinsideLen!");
    CORVASTLStuff stl;
    stl.m_pDoc = &doc;
    // The cloud named Raw raises the expected message and stays in place. The soup gives way to a
    // new welded object placed behind it, so the document still holds two objects, now in the
    // order unset, welded. The soup pointer is not used after this call.
    stl.OnCleanTriangleClouds({soup, unset});
    std::vector<CORVAObject*> objects;
    for (CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
        objects.push_back(p);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], unset);
    auto* welded = dynamic_cast<CObjTriangCloud*>(objects[1]);
    ASSERT_NE(welded, nullptr);
    EXPECT_EQ(welded->GetName(), "STL");
    EXPECT_EQ(welded->GetNumPoints(), 8);
    EXPECT_EQ(welded->GetDisplayMode(), 4);
    EXPECT_TRUE(DuplexConsistent(*welded));
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);   // nothing left to undo
}

TEST(CORVASTLStuffChecks, SmoothedNormalsAreTheMeanOfTheirNeighbourhood)
{
    // Two facets whose centres lie 1 apart, one facing +z, one +x.
    Welded pair({Facet{0, 0, 0, 1, 0, 0, 0, 1, 0}, Facet{1, 0, 0, 1, 1, 0, 1, 0, 1}});
    CObjTriangCloud& cloud = *pair.cloud;
    CSTLDuplexTriangle* a = cloud.GetTriangle(0);
    CSTLDuplexTriangle* b = cloud.GetTriangle(1);
    a->SetNormal(0, 0, 1);
    b->SetNormal(1, 0, 0);
    CORVASTLStuff().SmoothTriangleNormals(cloud, 0.1f);   // nobody near: unchanged
    EXPECT_FLOAT_EQ(a->nz, 1.0f);
    EXPECT_FLOAT_EQ(b->nx, 1.0f);
    // Radius 5 takes in both facets. a becomes the mean of (0,0,1) and (1,0,0), which is (0.5, 0,
    // 0.5); b then averages (1,0,0) with that to (0.75, 0, 0.25). The means are not scaled back to
    // unit length, and the result depends on triangle order.
    CORVASTLStuff().SmoothTriangleNormals(cloud, 5.0f);
    // In place and in order: a takes the mean first, b then meets a's new normal.
    EXPECT_FLOAT_EQ(a->nx, 0.5f);
    EXPECT_FLOAT_EQ(a->nz, 0.5f);
    EXPECT_FLOAT_EQ(b->nx, 0.75f);
    EXPECT_FLOAT_EQ(b->nz, 0.25f);
}
