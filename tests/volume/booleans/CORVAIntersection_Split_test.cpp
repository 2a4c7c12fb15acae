// Splitting cut meshes into the parts the curves bound and classifying the
// parts inside or outside the other mesh, on hand-made cut states.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "volume/CutBoxes.h"
#include "volume/booleans/CORVAIntersection.h"

namespace {

using namespace orvena::test::cut;
using orvena::test::CheckMesh;
using orvena::test::MakeCube;
using orvena::test::MakeGridBox;
using orvena::test::SignedVolume;
using orvena::test::ThreadOverride;

// Starts from a loaded cut state, so only the splitting is under test. The parts of a mesh must
// together be that mesh again: each triangle once, each corner unmoved, and borders only where a
// curve runs.
TEST(CORVAIntersectionSplitTest, PartsFollowTheCurvesAndCarryTheirPointIndices)
{
    for (const BarCase& c : BarCases) {
        SCOPED_TRACE(c.name);
        const CutBoxes boxes(c.x0, c.x1);
        orvena::test::MonitorCapture log;
        CORVAIntersection cut;
        CObjTriMesh result;
        boxes.Load(cut, result);
        ASSERT_EQ(cut.SplitIntoParts(), 0);
        EXPECT_NE(log.Text().find("  Splitting result: " + std::to_string(c.parts) + " part(s)"), std::string::npos);
        ASSERT_EQ(static_cast<int>(cut.m_vPartsA.size()), c.parts);
        ASSERT_EQ(static_cast<int>(cut.m_vPartsB.size()), c.parts);

        for (int m = 0; m < 2; ++m) {
            const CObjTriMesh& work = m == 0 ? cut.m_WorkMeshA : cut.m_WorkMeshB;
            const auto& parts = m == 0 ? cut.m_vPartsA : cut.m_vPartsB;
            // One counter per work triangle, raised by every part that holds it. All must end at
            // 1: a 0 is a lost triangle, a 2 one that went into two parts.
            std::vector<int> seen(work.m_vTriangles.size(), 0);
            int curveVertices = 0;
            for (const CObjTriMesh& part : parts) {
                // Before any classification the flag is just the mesh number, 0 for A and 1 for B.
                EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), m);
                const auto check = CheckMesh(part);
                // Each part has its own point list holding only the points its triangles use.
                // Closedness is not asked for, since a part is open along its curves.
                EXPECT_EQ(check.unusedVertices, 0);
                EXPECT_TRUE(check.oriented);
                // Every part triangle is its source triangle, renumbered.
                for (const CORVAMeshTri& t : part.m_vTriangles) {
                    // The tag of a part triangle is the index of its source in the work mesh. A
                    // negative one has to stop the test here, because the cast to size_t below
                    // would turn it into a huge index.
                    ASSERT_GE(t.tag, 0);
                    ++seen[static_cast<size_t>(t.tag)];
                    const CORVAMeshTri& s = work.m_vTriangles[static_cast<size_t>(t.tag)];
                    for (int k = 0; k < 3; ++k) {
                        const CORVAPt& p = part.m_vPoints[static_cast<size_t>(t.Corner(k))];
                        const CORVAPt& q = work.m_vPoints[static_cast<size_t>(s.Corner(k))];
                        // Compared exactly, since splitting copies points and computes no new
                        // ones.
                        EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z);
                    }
                }
                // Tags: the point index on curve vertices, -1 elsewhere.
                for (const CORVAPt& p : part.m_vPoints) {
                    if (p.tag < 0) {
                        EXPECT_EQ(p.tag, -1);
                        continue;
                    }
                    ++curveVertices;
                    const auto& ip = cut.m_vPoints[static_cast<size_t>(p.tag)];
                    EXPECT_TRUE(p.x == ip.x && p.y == ip.y && p.z == ip.z);
                }
                // A part's border runs along curves only.
                CObjTriMesh copy = part;
                // Done on a copy because the parts are const here and the edge table is built
                // inside the mesh.
                copy.EnsureMeshEdges();
                // The table has three entries per triangle, negative where no neighbour exists.
                // Entry e is the edge of triangle e / 3 from corner e % 3 to the next one: entry
                // 14 is triangle 4, corners 2 and 0. Both ends of such a border edge must carry a
                // point index.
                for (size_t e = 0; e < copy.GetMeshEdges()->m_vNeighbours.size(); ++e)
                    if (copy.GetMeshEdges()->m_vNeighbours[e] < 0) {
                        const CORVAMeshTri& t = copy.m_vTriangles[e / 3];
                        EXPECT_GE(copy.m_vPoints[static_cast<size_t>(t.Corner(int(e % 3)))].tag, 0);
                        EXPECT_GE(copy.m_vPoints[static_cast<size_t>(t.Corner(int(e % 3 + 1) % 3))].tag, 0);
                    }
            }
            EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
            // Each curve vertex borders two parts.
            EXPECT_EQ(curveVertices, 2 * boxes.NumCurvePoints());
            // The tags of the work triangles must be 0 again once splitting is done.
            for (const CORVAMeshTri& t : work.m_vTriangles)
                EXPECT_EQ(t.tag, 0);
        }
    }
}

// Repeats each case with 1 and 16 threads; the flags must match the positions in both.
TEST(CORVAIntersectionSplitTest, RaysMarkThePartsInsideTheOtherBox)
{
    for (const BarCase& c : BarCases)
        for (const int threads : {1, 16}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            // Set before the classification and kept until the end of the loop body, so that it
            // covers all the work.
            ThreadOverride override(threads);
            const CutBoxes boxes(c.x0, c.x1);
            orvena::test::MonitorCapture log;
            CORVAIntersection cut;
            CObjTriMesh result;
            boxes.Classify(cut, result);
            EXPECT_NE(log.Text().find("Classified " + std::to_string(c.parts) + " split parts"), std::string::npos);
            // Counted over both meshes. One curve gives two parts per mesh, with one patch of A
            // and one piece of B inside, so 2. Two curves give three parts per mesh, with two
            // patches of A and the middle piece of B inside, so 3. The sum thus equals the number
            // of parts per mesh.
            int inside = 0;
            for (const CObjTriMesh& part : cut.m_vPartsA) {
                EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), ExpectedFlag(part, boxes.boxB));
                inside += CORVAIntersection::GetOutsideFlag(part) == 0;
            }
            for (const CObjTriMesh& part : cut.m_vPartsB) {
                EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), ExpectedFlag(part, boxes.boxA));
                inside += CORVAIntersection::GetOutsideFlag(part) == 0;
            }
            EXPECT_EQ(inside, c.parts);   // A: one patch per curve; B: the middle piece

            // Toggling turns each flag f into 1 - f, so a second call has to bring back the flags
            // from the rays.
            cut.ToggleOutsideFlags();
            for (const CObjTriMesh& part : cut.m_vPartsA)
                EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), 1 - ExpectedFlag(part, boxes.boxB));
            cut.ToggleOutsideFlags();
            for (const CObjTriMesh& part : cut.m_vPartsA)
                EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), ExpectedFlag(part, boxes.boxB));
        }
}

// The bar runs from -1 to 3.3 and leaves the box on both sides, at x = 0 and x = 2, so both meshes
// fall into three parts.
TEST(CORVAIntersectionSplitTest, FlagsOfTheSpecialModes)
{
    const CutBoxes boxes(-1.0f, 3.3f);
    // Entry 4 of the bounding box is the lowest z, as entry 1 is the highest x. Of equally low
    // parts the first one wins.
    auto lowestPart = [](const std::vector<CObjTriMesh>& parts) {
        size_t lowest = 0;
        for (size_t j = 1; j < parts.size(); ++j)
            if (parts[j].m_fBBox[4] < parts[lowest].m_fBBox[4])
                lowest = j;
        return lowest;
    };
    {
        SCOPED_TRACE("drop-lowest-curve: the lowest part counts as inside");
        CORVAIntersection cut;
        CObjTriMesh result;
        // Has to be set before Classify, which runs the stages that read it.
        cut.m_bDropLowestCurve = 1;
        boxes.Classify(cut, result);
        const size_t lowest = lowestPart(cut.m_vPartsA);
        for (size_t j = 0; j < cut.m_vPartsA.size(); ++j)
            EXPECT_EQ(CORVAIntersection::GetOutsideFlag(cut.m_vPartsA[j]),
                      j == lowest ? 0 : ExpectedFlag(cut.m_vPartsA[j], boxes.boxB));
    }
    {
        // A is the bar here: its part reaching farthest in x (the end beyond
        // x = 2) is the only outside part. The box's parts are judged against
        // it alone: the patch it shares a curve with is inside, the other
        // patch finds no outside part along its border and counts as outside.
        SCOPED_TRACE("without rays: the part reaching farthest in x is outside, B by orientation");
        CORVAIntersection cut;
        CObjTriMesh result;
        cut.m_bClassifyWithoutRays = 1;
        // The last argument loads the pair with the roles exchanged, the bar as A and the box as
        // B.
        boxes.Load(cut, result, true);
        ASSERT_EQ(cut.SplitIntoParts(), 0);
        ASSERT_EQ(cut.ClassifyPartsByRays(cut.m_WorkMeshB, cut.m_vPartsA), 0);
        for (const CObjTriMesh& part : cut.m_vPartsA)
            EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), part.m_fBBox[1] == 3.3f ? 1 : 0);
        // Comes second because it reads the flags just given to A's parts.
        ASSERT_EQ(cut.ClassifyPartsByOrientation(cut.m_vPartsA, cut.m_vPartsB), 0);
        ASSERT_EQ(cut.m_vPartsB.size(), 3u);
        for (const CObjTriMesh& part : cut.m_vPartsB) {
            // The patch cut out at x = 2 has all its points in that plane. The rest of the box
            // shares that curve too but also has points elsewhere, so it is expected outside, as
            // is the patch at x = 0.
            const bool patchAtTwo = std::all_of(part.m_vPoints.begin(), part.m_vPoints.end(),
                                                [](const CORVAPt& p) { return p.x == 2.0f; });
            EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), patchAtTwo ? 0 : 1);
        }
    }
}

// An open mesh's parts are classified by rays against the closed one, the
// closed mesh's parts by the direction of their curve borders.
TEST(CORVAIntersectionSplitTest, OrientationClassifiesAgainstAnOpenMesh)
{
    // The bar starts at 1.1, inside the box, and leaves it at x = 2, so there is one curve and two
    // parts per mesh before the loose cube is added.
    const CutBoxes boxes(1.1f, 3.3f);
    for (const bool openA : {false, true}) {
        SCOPED_TRACE(openA ? "A open" : "B open");
        CObjTriMesh a = boxes.a, b = boxes.b;
        // The open mesh loses its far cap; the closed one gets a loose cube
        // away from everything, a part without a curve border.
        CObjTriMesh& open = openA ? a : b;
        CObjTriMesh& closed = openA ? b : a;
        // The caps lie away from the curve at x = 2: the box loses its side at x = 0, the bar its
        // end at 3.3. The opening therefore touches no curve, and the open mesh still splits into
        // two parts.
        const float cap = openA ? 0.0f : 3.3f;
        // A triangle goes only if all three corners lie on the cap; the side triangles that merely
        // touch it stay. The predicate reads the mesh while the call runs, and the assignment
        // replaces it only after the call has returned.
        open = orvena::test::WithoutTriangles(open, [&](int t) {
            const CORVAMeshTri& tri = open.m_vTriangles[static_cast<size_t>(t)];
            return open.m_vPoints[static_cast<size_t>(tri.i0)].x == cap &&
                   open.m_vPoints[static_cast<size_t>(tri.i1)].x == cap &&
                   open.m_vPoints[static_cast<size_t>(tri.i2)].x == cap;
        });
        CObjTriMesh loose = MakeCube(0.5f);
        // The cube ends up at 7 to 7.5 in each direction, clear of both boxes. With no curve
        // border it has no direction to be judged by, and it must come out as outside.
        Translate(loose, 7.0f, 7.0f, 7.0f);
        closed.AppendMesh(loose);
        closed.ComputeBoundingBox();

        CORVAIntersection cut;

        // A copy takes the altered meshes, so the unaltered boxes remain for the expected flags.
        CutBoxes state = boxes;
        state.a = a;
        state.b = b;
        CObjTriMesh result;
        state.Load(cut, result);
        ASSERT_EQ(cut.SplitIntoParts(), 0);
        auto& openParts = openA ? cut.m_vPartsA : cut.m_vPartsB;
        auto& closedParts = openA ? cut.m_vPartsB : cut.m_vPartsA;
        // The rays need a closed mesh to test against, so the open mesh's parts go first. Their
        // flags are then the reference for the closed mesh's parts.
        ASSERT_EQ(cut.ClassifyPartsByRays(openA ? cut.m_WorkMeshB : cut.m_WorkMeshA, openParts), 0);
        // Opened after the ray step, so the messages looked for below come from the orientation
        // step alone.
        orvena::test::MonitorCapture log;
        ASSERT_EQ(cut.ClassifyPartsByOrientation(openParts, closedParts), 0);
        EXPECT_NE(log.Text().find("Edges of 3 parts: "), std::string::npos);
        EXPECT_NE(log.Text().find("Classified 3 split parts"), std::string::npos);
        // Two parts from the curve and the loose cube.
        ASSERT_EQ(closedParts.size(), 3u);
        const Box& openBox = openA ? boxes.boxA : boxes.boxB;
        const Box& closedBox = openA ? boxes.boxB : boxes.boxA;
        for (const CObjTriMesh& part : openParts)
            EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), ExpectedFlag(part, closedBox));
        // The open mesh is treated here as the full box it was before losing its cap, since that
        // is the solid its curve border describes.
        for (const CObjTriMesh& part : closedParts)
            EXPECT_EQ(CORVAIntersection::GetOutsideFlag(part), ExpectedFlag(part, openBox));
    }
}

}   // namespace
