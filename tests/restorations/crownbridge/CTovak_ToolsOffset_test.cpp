/*
 * Checks how a mesh is offset inward with and without a reference, how vertices just behind that
 * reference are pulled onto it, how a shape cloud is smoothed, and how front direction lines are
 * made. The offset tests call the tools directly and judge the resulting points, the mesh topology
 * and the text written to the captured log. A reference mesh gets its edges, bounding box and
 * grid, in that order, before it is handed over, and some tests search the same grid again to
 * measure the result. The later tests work on a document and also check object counts, status and
 * undo.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/StandardDialogs.h"
#include "restorations/crownbridge/CTovak_SmoothShape.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "restorations/crownbridge/CrownSmoothCommands.h"
#include "scanners/ScannerCommandTest.h"
#include "support/CrownShapeMeshes.h"
#include "support/CrownShapes.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MakeHemisphere;
using orvena::test::MakeIcosphere;
using orvena::test::MakeSquareGrid;
using orvena::test::MonitorCapture;

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int CountOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Distance from the origin, so it is a sphere's radius only for shapes centred there. The
// coordinates are widened before multiplying, which keeps float rounding out of the sums.
double Radius(const CORVAPt& p) { return std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z); }

class ToolsOffsetTest : public ::testing::Test {
protected:
    // Declared before the tools, so the capture is constructed first and destroyed last and covers
    // their whole lifetime. Each test gets a new fixture and so its own log.
    MonitorCapture log;
    CTovak_Tools tools;
};

TEST_F(ToolsOffsetTest, WithoutReferenceEveryLoopIsClosed)
{
    CObjTriMesh shape = MakeIcosphere(3, 3.0f);
    // One offset per vertex, negative meaning inward: radius 3.0 with -0.3 should give 2.7.
    std::vector<float> offsets(shape.GetNumPoints(), -0.3f);
    CObjTriMesh out;
    ASSERT_EQ(tools.OffsetShapeMesh(shape, out, offsets, nullptr), 0);
    const auto check = CheckMesh(out);
    EXPECT_TRUE(check.closed) << check.Describe();
    EXPECT_EQ(check.boundaryEdges, 0);
    EXPECT_FALSE(log.Contains("border points"));
    EXPECT_FALSE(log.Contains("Clipping"));
    double sum = 0.0;
    for (const CORVAPt& p : out.m_vPoints)
        sum += Radius(p);
    // The mean radius is compared, not single vertices, so a few displaced points do not fail the
    // test as long as the average stays within 0.05 of 2.7.
    EXPECT_NEAR(sum / out.GetNumPoints(), 2.7, 0.05);
}

// A cap offset inward to 0.05 behind a coping: the margin stays open and the
// vertices behind the coping land on it.
TEST_F(ToolsOffsetTest, WithReferenceTheMarginStaysOpenAndVerticesArePulled)
{
    CObjTriMesh shape = MakeHemisphere(24, 48, 4.0f);
    CObjTriMesh coping = MakeHemisphere(24, 48, 3.75f);
    coping.RebuildMeshEdges();
    coping.ComputeBoundingBox();
    coping.BuildMeshGrid(3.0f * coping.GetAverageEdgeLength());
    std::vector<float> offsets(shape.GetNumPoints(), -0.3f);
    CObjTriMesh out;
    ASSERT_EQ(tools.OffsetShapeMesh(shape, out, offsets, &coping), 0) << log.Text();
    // Starts at a value no count can have; the number is then parsed out of the log, because
    // OffsetShapeMesh returns only a status.
    int borderPoints = -1;
    const size_t at = log.Text().find("offset mesh: ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(log.Text().c_str() + at, "offset mesh: %d border points", &borderPoints), 1);
    EXPECT_GT(borderPoints, 0);
    EXPECT_EQ(borderPoints % 2, 0);
    EXPECT_EQ(CountOf(log.Text(), "Clipping: "), 1);
    EXPECT_TRUE(log.Contains(" corrected\n"));
    const auto check = CheckMesh(out);
    EXPECT_FALSE(check.closed);
    EXPECT_GT(check.boundaryEdges, 0);
    EXPECT_TRUE(check.edgeManifold) << check.Describe();
    int corrected = 0, total = 0;
    const size_t pulled = log.Text().find(" corrected\n");
    // Steps back to the start of the line holding the counts. If no newline precedes it, rfind
    // gives npos and adding 1 wraps to 0, the start of the text.
    const size_t lineStart = log.Text().rfind('\n', pulled) + 1;
    ASSERT_EQ(std::sscanf(log.Text().c_str() + lineStart, "%d of %d corrected", &corrected, &total), 2);
    EXPECT_GT(corrected, 0);
    EXPECT_EQ(total, out.GetNumPoints());
    // Nothing is left just behind the coping (the feet lie on it to float
    // precision).
    const CORVAMeshGrid* grid = coping.m_pMeshGrid.get();
    int behind = 0;
    for (const CORVAPt& p : out.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float u = 0, v = 0, distance = 0;
        int location = 0;
        // The distance is signed here, negative behind the surface. The search reaches 0.2, so a
        // vertex lying deeper than that finds no triangle and is not counted.
        if (grid->FindNearestTriangle(position, 0.2f, u, v, distance, location, true) && distance < -1e-3f)
            ++behind;
    }
    EXPECT_EQ(behind, 0);
}

// The reduction's path on a meshed crown: offset inward by 0.5 mm against a
// coping 0.45 mm inside, then smoothed against the coping and laid onto the
// crown where it comes near. The coping stays open at the margin and keeps
// about the reduction depth everywhere.
TEST_F(ToolsOffsetTest, ReducedCrownStaysOpenAtTheMarginAndNearTheDepth)
{
    orvena::test::MeshedCrownShape crown;
    ASSERT_EQ(orvena::test::MakeStumpMesh(crown, 48, 24), 0);
    crown.mesh.UpdateNormals(false);
    // The crown is offset by 0.5 and the coping lies at 0.45, so the raw offset ends about 0.05
    // behind the coping, within the 0.2 from which vertices are pulled back.
    CObjTriMesh coping = orvena::test::MakeOffsetCopy(crown.mesh, -0.45f);
    coping.RebuildMeshEdges();
    coping.ComputeBoundingBox();
    coping.BuildMeshGrid(3.0f * coping.GetAverageEdgeLength());
    std::vector<float> offsets(crown.mesh.GetNumPoints(), -0.5f);
    CObjTriMesh reduced;
    ASSERT_EQ(tools.OffsetShapeMesh(crown.mesh, reduced, offsets, &coping), 0);
    CTovak_SmoothShape smoother;
    // The crown is the target to be laid on and the coping the reference not to be passed. At
    // about 0.45 from the crown, most of the surface should keep its smoothed position instead of
    // landing on the target.
    ASSERT_EQ(smoother.SmoothAndProject(reduced, crown.mesh, &coping, 0.3f, 5), 0);
    const auto check = CheckMesh(reduced);
    EXPECT_TRUE(check.edgeManifold && check.oriented && check.noDegenerate) << check.Describe();
    EXPECT_GT(check.boundaryEdges, 0);
    crown.mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = crown.mesh.BuildMeshGrid(3.0f * crown.mesh.GetAverageEdgeLength());
    int outside = 0;
    for (const CORVAPt& p : reduced.m_vPoints) {
        const float position[3] = {p.x, p.y, p.z};
        float u = 0, v = 0, distance = 0;
        int location = 0;
        // The distance is unsigned here, so points inside the crown measure positive. The band is
        // the depth 0.5 plus or minus 0.2, and a vertex with no crown triangle within 1.0 counts
        // as outside before its distance is read.
        if (!grid->FindNearestTriangle(position, 1.0f, u, v, distance, location, false) || distance < 0.3f ||
            distance > 0.7f)
            ++outside;
    }
    EXPECT_EQ(outside, 0);
}

TEST_F(ToolsOffsetTest, OffsetFailures)
{
    // No triangles: the offset itself fails.
    CObjTriMesh empty;
    CObjTriMesh out;
    std::vector<float> none;
    EXPECT_EQ(tools.OffsetShapeMesh(empty, out, none, nullptr), -1);
    // A closed offset has no border to clip against the coping.
    CObjTriMesh shape = MakeIcosphere(2, 3.0f);
    CObjTriMesh coping = MakeIcosphere(2, 2.5f);
    coping.RebuildMeshEdges();
    coping.ComputeBoundingBox();
    coping.BuildMeshGrid(3.0f * coping.GetAverageEdgeLength());
    std::vector<float> offsets(shape.GetNumPoints(), -0.3f);
    EXPECT_EQ(tools.OffsetShapeMesh(shape, out, offsets, &coping), -1);
    // The border count is logged even though the call fails, which shows that the failure comes
    // after the offset itself was built.
    EXPECT_TRUE(log.Contains("offset mesh: 0 border points\n"));
}

// Only vertices within 0.2 behind the reference move, onto its surface.
TEST_F(ToolsOffsetTest, PullOntoReferenceTakesOnlyNearVerticesBehind)
{
    CObjTriMesh floor = MakeSquareGrid(4, 20.0f);
    floor.RebuildMeshEdges();
    floor.ComputeBoundingBox();
    floor.BuildMeshGrid(3.0f * floor.GetAverageEdgeLength());
    CObjTriMesh mesh;
    // Heights against the floor at z = 0: -0.1 and -0.19 are behind and within reach, -0.3 is too
    // deep and 0.1 is in front. Two of four move.
    const float points[4][3] = {{1, 1, -0.1f}, {2, 1, -0.3f}, {1, 2, 0.1f}, {2, 2, -0.19f}};
    for (const auto& p : points)
        mesh.AddVertex(CORVAPt::At(p));
    mesh.m_vTriangles = {CORVAMeshTri(0, 1, 2), CORVAMeshTri(1, 3, 2)};
    ASSERT_EQ(tools.PullOntoReference(mesh, floor), 0);
    const float expected[4] = {0.0f, -0.3f, 0.1f, 0.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mesh.m_vPoints[i].z, expected[i]) << i;
    // The foot point on a level floor is straight above the vertex, so the pull changes z alone.
    EXPECT_EQ(mesh.m_vPoints[0].x, 1.0f);
    EXPECT_TRUE(log.Contains("2 of 4 corrected\n"));
}

TEST_F(ToolsOffsetTest, ShapeCloudRingsShorterThanTheMaskStay)
{
    CObjPtCloud shape;
    orvena::test::MakeStumpShape(shape, 8, 6);
    CObjPtCloud out;
    // 2 x 4 + 1 points exceed the 8 of a ring: only the meridians smooth.
    ASSERT_EQ(tools.SmoothShapeCloud(shape, 4, out), 0);
    ASSERT_EQ(out.GetNumPoints(), shape.GetNumPoints());
    EXPECT_EQ(orvena::test::ShapeMeridians(out), 8);
    EXPECT_EQ(orvena::test::ShapeRings(out), 6);
    // Meridian smoothing keeps every point in its meridian's half-plane
    // about the axis, so the angles about z of each point stay.
    for (int i = 8; i < shape.GetNumPoints(); ++i) {
        const CORVAPt& a = shape.m_vPoints[i];
        const CORVAPt& b = out.m_vPoints[i];
        EXPECT_NEAR(std::atan2(a.y, a.x), std::atan2(b.y, b.x), 1e-4) << i;
    }
}

// ---- commands through the dispatcher ------------------------------------------------

class FrontDirectionTest : public orvena::test::ScannerCommandTest {
protected:
    // The commands must be registered before Run can dispatch them.
    void SetUp() override { orvena::restorations::RegisterCrownSmoothCommands(); }
};

TEST_F(FrontDirectionTest, EveryMeshGetsAVerticalLineThroughItsCentre)
{
    CORVAObject* a = Add(MakeIcosphere(2, 3.0f, 1.0f, 2.0f, 3.0f), "Tooth 11");
    CORVAObject* b = Add(MakeIcosphere(2, 2.0f, -6.0f, 0.0f, 0.0f), "Tooth 12");
    CObjPtCloud cloud;
    cloud.AddPoint(CORVAPt{});
    CORVAObject* c = Add(std::move(cloud), "Cloud");
    // The cloud sits between the two meshes in the selection: it must get no line, and must not
    // stop the mesh after it from getting one.
    Run(orvena::restorations::cmd::CrownFrontDirection, {a, c, b});
    const std::vector<CORVAObject*> lines = WithStatus("FrontDir");
    ASSERT_EQ(lines.size(), 2u);
    // Three objects were added and two lines join them; the selected objects stay.
    EXPECT_EQ(Count(), 5);
    const std::vector<std::string> names = {lines[0]->GetName(), lines[1]->GetName()};
    EXPECT_EQ(names, (std::vector<std::string>{"Tooth 11", "Tooth 12"}));
    for (size_t i = 0; i < lines.size(); ++i) {
        auto* line = dynamic_cast<CObjLine*>(lines[i]);
        ASSERT_NE(line, nullptr);
        float centre[3];
        (i == 0 ? a : b)->GetCenter(centre);
        float s[3], e[3];
        line->GetStartPoint(s[0], s[1], s[2]);
        line->GetEndPoint(e[0], e[1], e[2]);
        EXPECT_EQ(s[0], centre[0]);
        EXPECT_EQ(e[0], centre[0]);
        EXPECT_EQ(s[1], centre[1]);
        EXPECT_EQ(e[1], centre[1]);
        // The line reaches 5 to each side of the centre, so a centre at z = 3 gives a line from -2
        // to 8.
        EXPECT_FLOAT_EQ(s[2], centre[2] - 5.0f);
        EXPECT_FLOAT_EQ(e[2], centre[2] + 5.0f);
    }
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Calculate Front Direction");
    ExpectReady();
    // A single undo takes both lines away, so they belong to one step.
    doc.m_Undo.Undo();
    EXPECT_EQ(Count(), 3);
    EXPECT_TRUE(WithStatus("FrontDir").empty());
}

TEST_F(FrontDirectionTest, ShowFrontSectionPointsUp)
{
    CObjTriMesh mesh = MakeIcosphere(2, 3.0f);
    CTovak_Tools tools;
    const float normal[3] = {0.70710678f, 0.70710678f, 0.0f};
    // Filled with 9 so that a component left unwritten would show up in the checks below.
    float direction[3] = {9, 9, 9};
    EXPECT_EQ(tools.ShowFrontSection(mesh, normal, direction), 0);
    EXPECT_EQ(direction[0], 0.0f);
    EXPECT_EQ(direction[1], 0.0f);
    EXPECT_EQ(direction[2], 1.0f);
}

TEST_F(FrontDirectionTest, SmoothShapesAsksTheMaskSize)
{
    CObjPtCloud shape;
    orvena::test::MakeStumpShape(shape, 16, 8);
    CORVAObject* s = Add(std::move(shape), "Shape");
    Answer("Smooth Shapes", "Mask size: ", std::string(18, ' '), 4.0f, 2.0f, false);
    CTovak_Tools tools;
    // SmoothShapes is called directly, not through the dispatcher, so the document is set by hand
    // first; the result and the undo step are looked up in it afterwards.
    tools.m_pDoc = &doc;
    tools.SmoothShapes({s});
    EXPECT_TRUE(log.services.ui.Done());
    const std::vector<CORVAObject*> results = WithStatus("Smoothed");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetName(), "Shape");
    EXPECT_EQ(orvena::test::ShapeMeridians(*results[0]), 16);
    // The smoothed cloud takes the place of the selected one, so the count stays 1.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Smooth Shapes");
}

}   // namespace
