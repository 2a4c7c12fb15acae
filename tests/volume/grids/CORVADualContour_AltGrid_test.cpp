/*
 * Exercises BooleanOnAltGrid through its refusals, its result volume and its own choice of cell
 * size, then TestGridDifference, which works on named objects of a document. The two shape
 * builders return ready operands, and ClosedOutward judges a result's topology and orientation
 * before its volume is compared. BooleanOnGrid gives a second, independently computed difference
 * for comparison. Captured log text shows which path a call took, so the wording of those messages
 * is part of what the tests pin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/grids/CORVADualContour.h"

namespace {

using namespace orvena::test;

constexpr double Pi = 3.14159265358979323846;

CObjTriMesh Sphere(float radius, float cx = 0.0f, float cy = 0.0f, float cz = 0.0f, int level = 4)
{
    // The fixed offset is added even to the default centre, so Sphere(3.0f) sits at (0.0123,
    // 0.0071, 0.0037); volume tolerances have to absorb this.
    const float centre[3] = {cx + 0.0123f, cy + 0.0071f, cz + 0.0037f};
    CObjTriMesh mesh;
    CORVAMeshFunc().CreateIcosphere(centre, radius, level, mesh);
    return mesh;
}

CObjTriMesh Box(float size, float dx, float dy, float dz)
{
    CObjTriMesh mesh = MakeCube(size);
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
    // The points were moved directly, so the box must be computed again to describe the new
    // position.
    mesh.ComputeBoundingBox();
    return mesh;
}

::testing::AssertionResult ClosedOutward(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    // Order matters: emptiness gets its own message, and the sign of the volume tells the facing
    // only once the mesh is known to be closed and consistently oriented.
    if (mesh.GetNumTriangles() == 0)
        return ::testing::AssertionFailure() << "no triangles";
    if (!check.indicesInRange || !check.closed || !check.edgeManifold || !check.oriented)
        return ::testing::AssertionFailure() << check.Describe();
    if (SignedVolume(mesh) <= 0.0)
        return ::testing::AssertionFailure() << "faces inward";
    return ::testing::AssertionSuccess();
}

TEST(AltGridBoolean, OpenMeshesAndOtherTypesAreRefused)
{
    struct Row {
        const char* what;
        bool openA;
        bool openB;
        int32_t type;
        const char* message;
    };
    // Each row breaks a single condition, so the expected message identifies the check that
    // refused the call.
    const Row rows[] = {{"A open", true, false, 3, "Open mesh 1!\n"},
                        {"B open", false, true, 3, "Open mesh 2!\n"},
                        {"union", false, false, 1, "Boole failed!\n"},
                        {"intersection", false, false, 2, "Boole failed!\n"}};
    for (const Row& row : rows) {
        LogCapture log;
        CObjTriMesh a = row.openA ? MakeHemisphere(8, 12) : Sphere(2.0f, 0.0f, 0.0f, 0.0f, 2);
        CObjTriMesh b = row.openB ? MakeHemisphere(8, 12) : Box(2.0f, 0.5f, 0.5f, 0.5f);
        CORVADualContour dc;
        dc.m_pMonitor = log.Monitor();
        CObjTriMesh result;
        EXPECT_EQ(dc.BooleanOnAltGrid(a, b, result, row.type, 0.25f), -1) << row.what;
        EXPECT_TRUE(log.Contains(row.message)) << row.what << log.Text();
        // The refusal has to come before any scan conversion and leave the result without points.
        EXPECT_FALSE(log.Contains("Scan conversion")) << row.what;
        EXPECT_EQ(result.GetNumPoints(), 0) << row.what;
    }
}

TEST(AltGridBoolean, ASphereMinusABoxMatchesTheCurrentGridsDifference)
{
    LogCapture log;
    CObjTriMesh a = Sphere(3.0f);
    // The box over the sphere's upper octant corner, off A's lattice.
    CObjTriMesh b = Box(4.0f, 0.031f, 0.043f, 0.057f);
    float before[6];
    b.GetBoundingBox(before[0], before[1], before[2], before[3], before[4], before[5]);
    CORVADualContour dc;
    dc.m_pMonitor = log.Monitor();
    CObjTriMesh alt;
    ASSERT_EQ(dc.BooleanOnAltGrid(a, b, alt, CORVADualContour::BooleanDifference, 0.2f), 0) << log.Text();
    EXPECT_TRUE(ClosedOutward(alt));
    // The box covers about one octant of the radius 3 sphere, leaving 7/8 of 113.10, or 98.96. The
    // tolerance of 3% is about 2.97, while the small shifts of box and sphere change the volume by
    // under 1%.
    const double expected = 7.0 / 8.0 * 4.0 / 3.0 * Pi * 27.0;
    EXPECT_NEAR(SignedVolume(alt), expected, 0.03 * expected);
    EXPECT_TRUE(log.Contains("Checked closeness: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Boole: ")) << log.Text();
    // B's box is its own again.
    float after[6];
    b.GetBoundingBox(after[0], after[1], after[2], after[3], after[4], after[5]);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(after[k], before[k]);
    CObjTriMesh current;
    ASSERT_EQ(dc.BooleanOnGrid(a, b, nullptr, current, CORVADualContour::BooleanDifference, 0.2f), 0);
    EXPECT_NEAR(SignedVolume(alt), SignedVolume(current), 0.03 * expected);
}

TEST(AltGridBoolean, AMeshMinusItsCopyIsEmptyAndTheResolutionIsChosenToAHundredth)
{
    LogCapture log;
    CObjTriMesh a = Sphere(2.0f, 0.3f, -0.2f, 0.1f, 3);
    CObjTriMesh b = a;
    a.ComputeAverageEdgeLength();
    b.ComputeAverageEdgeLength();
    // Half the mean edge length of the two meshes, rounded to hundredths: averages of 0.3 and 0.3
    // give round(15) / 100 = 0.15. The resolution of -1 below asks for this choice.
    const double cell = std::round(25.0 * (double(a.GetAverageEdgeLength()) + b.GetAverageEdgeLength())) / 100.0;
    CORVADualContour dc;
    dc.m_pMonitor = log.Monitor();
    CObjTriMesh result;
    ASSERT_EQ(dc.BooleanOnAltGrid(a, b, result, CORVADualContour::BooleanDifference, -1.0f), 0) << log.Text();
    EXPECT_EQ(result.GetNumTriangles(), 0);
    char res[40];
    std::snprintf(res, sizeof res, "res = %.3f,", cell);
    EXPECT_TRUE(log.Contains(res)) << res << "\n" << log.Text();
}

TEST(AltGridBoolean, TheGridDifferenceTestAddsBothResultsWhenBothObjectsExist)
{
    CORVADoc doc;
    CORVADualContour dc;
    dc.m_pDoc = &doc;
    const auto add = [&](CObjTriMesh mesh, const char* name) {
        auto* object = new CObjTriMesh(mesh);
        doc.AddObject(nullptr, object, 0);
        object->SetName(name);
    };
    add(Sphere(1.5f, 0.0f, 0.0f, 0.0f, 3), "tmpMesh2");
    const int count = doc.GetObjects().GetCount();
    dc.TestGridDifference();
    EXPECT_EQ(doc.GetObjects().GetCount(), count) << "no \"Pattern\": nothing";
    add(Box(2.0f, 0.021f, 0.033f, 0.047f), "Pattern");
    dc.TestGridDifference();
    auto* alt = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("DiffAlt"));
    auto* current = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("DiffNeu"));
    ASSERT_NE(alt, nullptr);
    ASSERT_NE(current, nullptr);
    // The count was taken with only "tmpMesh2" present, so the three additions are "Pattern",
    // "DiffAlt" and "DiffNeu".
    EXPECT_EQ(doc.GetObjects().GetCount(), count + 3);
    EXPECT_TRUE(ClosedOutward(*alt));
    EXPECT_NEAR(SignedVolume(*alt), SignedVolume(*current), 0.03 * SignedVolume(*current));
}

}   // namespace
