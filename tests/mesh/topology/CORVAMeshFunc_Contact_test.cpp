/*
 * Tests how a mesh comes to rest on a plane touching it at three vertices, from a single tipping
 * run up to the full user command. The tests follow the order of the work: tipping a plane onto
 * the mesh, widening a narrow contact triangle, fitting a sample plane, combining these into
 * contact points and adding the results to a document. SupportsMesh is the shared geometric check,
 * so several tests can accept whichever valid contact triple comes back instead of fixed
 * coordinates. Where a result doesn't show which path was taken, the tests read the text captured
 * by LogCapture, which must be connected through m_pMonitor before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;

// Signed height of p over the plane through on: positive on the side n points to, zero in the
// plane. It is a true distance only when n has unit length.
float Height(const CORVAPt& p, const CORVAPt& on, const float* n)
{
    return (p.x - on.x) * n[0] + (p.y - on.y) * n[1] + (p.z - on.z) * n[2];
}

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The three contacts are mesh vertices, lie in the plane of the final normal
// and every vertex lies on or below it.
::testing::AssertionResult SupportsMesh(const CObjTriMesh& mesh, const CObjPtCloud& contacts, const float* normal,
                                        float tolerance)
{
    // Must come first, because the checks below use contact 0 as the reference point of the plane.
    if (contacts.GetNumPoints() != 3)
        return ::testing::AssertionFailure() << contacts.GetNumPoints() << " contacts";
    // With a normal of another length, Height would be scaled and the tolerance would no longer be
    // a distance.
    if (std::fabs(Length(normal) - 1.0f) > 1e-4f)
        return ::testing::AssertionFailure() << "normal of length " << Length(normal);
    for (const CORVAPt& c : contacts.m_vPoints) {
        // Exact comparison is intended: a contact has to be a copy of a mesh vertex, not a point
        // computed near one.
        const bool isVertex = std::any_of(mesh.m_vPoints.begin(), mesh.m_vPoints.end(),
                                          [&](const CORVAPt& v) { return v.x == c.x && v.y == c.y && v.z == c.z; });
        if (!isVertex)
            return ::testing::AssertionFailure() << "a contact is no vertex";
        if (std::fabs(Height(c, contacts.m_vPoints[0], normal)) > tolerance)
            return ::testing::AssertionFailure() << "a contact is off the plane";
    }
    // One-sided on purpose: a vertex may lie any depth below the plane, but only the tolerance
    // above it.
    for (size_t i = 0; i < mesh.m_vPoints.size(); ++i)
        if (Height(mesh.m_vPoints[i], contacts.m_vPoints[0], normal) > tolerance)
            return ::testing::AssertionFailure()
                   << "vertex " << i << " is " << Height(mesh.m_vPoints[i], contacts.m_vPoints[0], normal)
                   << " above the plane";
    return ::testing::AssertionSuccess();
}

TEST(TipPlaneOntoMesh, CubeLoweredAlongAFaceNormalRestsOnThatFace)
{
    const CObjTriMesh cube = MakeCube(2.0f);
    const float centre[3] = {1.0f, 1.0f, 1.0f};
    // Four corners tie as the furthest along each normal, and the first contact is expected to be
    // the lowest-numbered of them. For (1, 0, 0) these are corners 1, 3, 5 and 7, so corner 1.
    const struct {
        float normal[3];
        int firstCorner;   // x + 2y + 4z
    } rows[] = {{{0, 0, 1}, 4}, {{0, 0, -1}, 0}, {{1, 0, 0}, 1}, {{0, -1, 0}, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.firstCorner);
        CORVAMeshFunc func;
        CObjPtCloud contacts;
        float normal[3];
        const float shortest = func.TipPlaneOntoMesh(cube, centre, row.normal, contacts, normal);
        ASSERT_EQ(contacts.GetNumPoints(), 3);
        const CORVAPt& first = cube.m_vPoints[static_cast<size_t>(row.firstCorner)];
        EXPECT_TRUE(contacts.m_vPoints[0].x == first.x && contacts.m_vPoints[0].y == first.y &&
                    contacts.m_vPoints[0].z == first.z);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(normal[k], row.normal[k]) << "no tipping on a face";
        // Three corners of a square face with side 2 are 2, 2 and about 2.83 apart, so the
        // shortest side is 2.
        EXPECT_FLOAT_EQ(shortest, 2.0f);
        EXPECT_TRUE(SupportsMesh(cube, contacts, normal, 1e-5f));
        for (const CORVAPt& c : contacts.m_vPoints)
            EXPECT_EQ(c.tag, 0);
    }
}

// Tilted start normals on an irregular closed mesh: two tipping steps end on a
// true support plane of three vertices, whatever the start.
TEST(TipPlaneOntoMesh, EndsOnASupportPlaneOfThreeVertices)
{
    const CObjTriMesh rock = MakeNoisySphere(12, 18, 5.0f, 0.6f, 7u);
    const float centre[3] = {0.2f, -0.1f, 0.3f};
    const float starts[][3] = {{0, 0, 1}, {0.3f, 0.1f, 0.95f}, {-0.7f, 0.7f, 0.1f}, {0.1f, -0.2f, -0.97f}};
    for (const auto& start : starts) {
        // The tilted starts are only roughly of unit length; (-0.7, 0.7, 0.1), for example, has
        // length 0.995, so each one is normalised before use.
        float n[3] = {start[0], start[1], start[2]};
        const float len = Length(n);
        for (float& c : n)
            c /= len;
        CORVAMeshFunc func;
        CObjPtCloud contacts;
        float normal[3];
        const float shortest = func.TipPlaneOntoMesh(rock, centre, n, contacts, normal);
        EXPECT_TRUE(SupportsMesh(rock, contacts, normal, 1e-3f));
        // Recomputes the sides of the contact triangle to confirm that the return value is the
        // shortest of them.
        const auto d = [&](int a, int b) {
            const CORVAPt &p = contacts.m_vPoints[static_cast<size_t>(a)],
                          &q = contacts.m_vPoints[static_cast<size_t>(b)];
            return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
        };
        EXPECT_FLOAT_EQ(shortest, std::min({d(0, 1), d(1, 2), d(2, 0)}));
        // Rules out one vertex being used for two contacts, which SupportsMesh alone would accept.
        EXPECT_GT(shortest, 0.0f);
    }
}

TEST(TipPlaneOntoMesh, FewerThanThreeVerticesAppendNothing)
{
    CObjTriMesh two = MeshFrom({{0, 0, 0}, {1, 0, 0}}, {});
    const float centre[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    float normal[3] = {7, 7, 7};
    CORVAMeshFunc func;
    CObjPtCloud contacts;
    EXPECT_LT(func.TipPlaneOntoMesh(two, centre, up, contacts, normal), 0.0f);
    EXPECT_EQ(contacts.GetNumPoints(), 0);

    // Vertices 0 and 1 are the whole mesh, so there is no third one to tip onto. The odd starting
    // value shows that angle is left untouched when -1 is returned.
    float angle = -5.0f;
    const float axis[3] = {1, 0, 0};
    EXPECT_EQ(func.FindFirstTippingContact(two, 0, 1, centre, up, axis, angle), -1);
    EXPECT_EQ(angle, -5.0f);
}

TEST(WidenContactTriangle, CorrectsOnlyShortEdgesAndOrientsTheNormal)
{
    CObjTriMesh grid = MakeGrid(10, 10);
    const auto contactsOf = [](std::initializer_list<V3> points) {
        CObjPtCloud c;
        for (const V3& v : points) {
            const float p[3] = {v.x, v.y, v.z};
            c.AddPoint(CORVAPt::At(p));
        }
        return c;
    };
    {
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        // The sides are 8, 8 and about 11.3, all above the minimum of 3. In this order the cross
        // product of the edges points to -z, so the result of +1 shows that the normal was turned
        // to agree with the one passed in.
        CObjPtCloud contacts = contactsOf({{0, 0, 0}, {0, 8, 0}, {8, 0, 0}});
        float normal[3] = {0.1f, 0.0f, 0.9f};
        func.WidenContactTriangle(grid, contacts, 3.0f, normal);
        EXPECT_EQ(contacts.m_vPoints[1].y, 8.0f) << "long sides stay";
        EXPECT_FLOAT_EQ(normal[2], 1.0f) << "unit normal of the contacts on the side of the old one";
        EXPECT_FALSE(log.Contains("Corrected edge"));
        // Same contacts with the old normal pointing down: the side follows the input normal, not
        // the order of the contacts.
        normal[0] = normal[1] = 0.0f;
        normal[2] = -1.0f;
        func.WidenContactTriangle(grid, contacts, 3.0f, normal);
        EXPECT_FLOAT_EQ(normal[2], -1.0f);
    }
    {
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        // Edge (0, 1) is 1 long: its ends move to the vertices nearest the
        // points 4 apart about (5, 5).
        CObjPtCloud contacts = contactsOf({{4.6f, 5, 0}, {5.6f, 5, 0}, {5, 9, 0}});
        float normal[3] = {0, 0, 1};
        func.WidenContactTriangle(grid, contacts, 4.0f, normal);
        EXPECT_TRUE(log.Contains("Corrected edge 0,1\n")) << log.Text();
        // Edge (1, 2) is about 4.04 long at the start and about 4.47 once contact 1 has moved to x
        // = 3, so it stays above 4 throughout.
        EXPECT_FALSE(log.Contains("Corrected edge 1,2"));
        // The middle of the edge is at x = 5.1, and 2 to either side gives 3.1 and 7.1, nearest to
        // the vertices at 3 and 7. The ends change sides: contact 0 goes from 4.6 to 7 and contact
        // 1 from 5.6 to 3.
        EXPECT_FLOAT_EQ(contacts.m_vPoints[0].x, 7.0f);
        EXPECT_FLOAT_EQ(contacts.m_vPoints[1].x, 3.0f);
        EXPECT_FLOAT_EQ(normal[2], 1.0f);
    }
    {
        CORVAMeshFunc func;
        // Sides of 0.1 are far below the minimum of 5, yet with four contacts neither the points
        // nor the normal may change.
        CObjPtCloud four = contactsOf({{0, 0, 0}, {0, 0.1f, 0}, {0.1f, 0, 0}, {1, 1, 0}});
        float normal[3] = {0.3f, 0.3f, 0.3f};
        func.WidenContactTriangle(grid, four, 5.0f, normal);
        EXPECT_EQ(four.m_vPoints[1].y, 0.1f);
        EXPECT_EQ(normal[0], 0.3f);
    }
}

TEST(FitOrientedSamplePlane, TurnsTheNormalToTheSideTheProbesSee)
{
    for (const bool inverted : {false, true}) {
        LogCapture log;
        CObjTriMesh grid = MakeGrid(8, 8);
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        if (inverted) {
            ASSERT_EQ(func.InvertOrientation(grid), 0);
        }
        CObjPtCloud samples;
        float normal[3] = {0, 0, 0}, centre[3];
        ASSERT_EQ(func.FitOrientedSamplePlane(grid, samples, normal, centre), 0);
        EXPECT_EQ(samples.GetNumPoints(), 1000);
        // A fitted plane alone leaves the sign of its normal open, so the sign has to follow the
        // orientation of the triangles.
        EXPECT_NEAR(normal[2], inverted ? -1.0f : 1.0f, 1e-4f);
        EXPECT_NEAR(centre[2], 0.0f, 1e-5f);
        EXPECT_TRUE(log.Contains(", tot = 1000\n")) << log.Text();
        // On a flat grid the probes must not disagree: pos is 0 for the inverted mesh and neg is 0
        // for the other.
        EXPECT_TRUE(log.Contains(inverted ? "pos = 0, neg = " : ", neg = 0, tot")) << log.Text();
    }
    CObjTriMesh empty;
    CORVAMeshFunc func;
    CObjPtCloud samples;
    float normal[3];
    EXPECT_EQ(func.FitOrientedSamplePlane(empty, samples, normal), -1);
    // Samples already there do not let a mesh with a corner outside its points through.
    CObjTriMesh broken = MakeGrid(4, 4);
    CObjPtCloud given;
    // Sampling has to happen while the triangles are still valid; the bad corner index is set
    // afterwards.
    func.SampleSurfaceRandom(broken, given, 1000);
    broken.m_vTriangles[3].i2 = -7;
    EXPECT_EQ(func.FitOrientedSamplePlane(broken, given, normal), -1);
}

// A thin plate rests on its wide face; the plane object spans the plate.
TEST(ComputeContactPoints, PlateRestsOnItsWideFace)
{
    LogCapture log;
    CObjTriMesh plate = MakeBox(0, 0, 0, 20, 10, 1);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjPtCloud contacts;
    CObjPlane plane(0);
    float normal[3] = {0, 0, 0};
    ASSERT_EQ(func.ComputeContactPoints(plate, 0.5f, contacts, normal, &plane), 0);
    ASSERT_EQ(contacts.GetNumPoints(), 3);
    EXPECT_TRUE(SupportsMesh(plate, contacts, normal, 1e-4f));
    // Either wide face, z = 0 or z = 1, is a valid rest, so the sign is left open.
    EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-5f);
    // Box corners are at least 1 apart, so every triangle of them passes the threshold of 0.5 and
    // no widening is needed.
    EXPECT_TRUE(log.Contains("101 / 101 contact clouds with min dist > 0.500000\n")) << log.Text();
    EXPECT_FALSE(log.Contains("Corrected edge"));
    float c[3];
    plane.GetCenter(c[0], c[1], c[2]);
    // The plane object is centred on the first contact, not on the middle of the plate.
    EXPECT_EQ(c[0], contacts.m_vPoints[0].x);
    EXPECT_EQ(c[2], contacts.m_vPoints[0].z);
    // Which direction runs along the long side is not fixed, hence the comparison by max and min.
    EXPECT_NEAR(std::max(plane.GetDir1Length(), plane.GetDir2Length()), 20.0f, 1e-3f);
    EXPECT_NEAR(std::min(plane.GetDir1Length(), plane.GetDir2Length()), 10.0f, 1e-3f);
}

// A threshold no contact triangle reaches spreads the best one.
TEST(ComputeContactPoints, WidensTheBestContactWhenNoneExceedsTheThreshold)
{
    LogCapture log;
    CObjTriMesh plate = MakeBox(0, 0, 0, 20, 10, 1);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    CObjPtCloud contacts;
    float normal[3];
    // The plate's longest diagonal is about 22.4, so no contact triangle can reach 50. The call
    // still succeeds, and the plane argument may be null.
    ASSERT_EQ(func.ComputeContactPoints(plate, 50.0f, contacts, normal, nullptr), 0);
    EXPECT_TRUE(log.Contains("0 / 101 contact clouds with min dist > 50.000000\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Corrected edge")) << log.Text();
    EXPECT_EQ(contacts.GetNumPoints(), 3);

    CObjTriMesh empty;
    CObjPtCloud none;
    EXPECT_EQ(func.ComputeContactPoints(empty, 0.5f, none, normal, nullptr), -1);
    EXPECT_EQ(none.GetNumPoints(), 0);
}

TEST(ContactPointsCommand, AddsTheContactsAndThePlaneInOneUndoStep)
{
    LogCapture log;
    CORVADoc doc;
    CORVAView view;
    // Declared after doc and view, so it is destroyed before the objects it points to.
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
    auto* plate = new CObjTriMesh(MakeBox(0, 0, 0, 20, 10, 1));
    plate->SetName("Plate");
    doc.AddObject(nullptr, plate, 0);
    auto* cloud = new CObjPtCloud();
    doc.AddObject(nullptr, cloud, 0);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    func.ContactPointsCommand({plate, cloud});
    EXPECT_TRUE(log.services.ui.Done());
    // The two objects added above plus one contact cloud and one plane: the selected point cloud
    // yields no results of its own.
    ASSERT_EQ(doc.GetObjects().GetCount(), 4);
    // The new objects follow the existing ones: plate, cloud, contacts, plane.
    auto* points = dynamic_cast<CObjPtCloud*>(plate->GetNext()->GetNext());
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetName(), "Contact Points");
    EXPECT_EQ(points->GetStatus(), "Calculated");
    EXPECT_EQ(points->GetNumPoints(), 3);
    EXPECT_EQ(points->GetColor(), 0x0000FFu);
    EXPECT_EQ(points->m_cDrawFlags, CObjPtCloud::drawSpheres);
    EXPECT_EQ(points->GetPointSize(), 5.0f);
    auto* plane = dynamic_cast<CObjPlane*>(doc.GetObjects().GetLast());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetName(), "Contact Plane");
    EXPECT_EQ(plane->GetStatus(), "Calculated");
    EXPECT_EQ(plane->GetDisplayMode(), 6);
    EXPECT_EQ(log.services.status.Texts(0), (std::vector<std::string>{"Contact Points...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Contact Points");

    // A single Undo has to remove both new objects, taking the count from 4 back to 2.
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    // The plane is still read after Undo, so this check needs the removed object to stay
    // allocated.
    EXPECT_EQ(doc.GetObjects().FindById(plane->GetId()), nullptr);
}

}   // namespace
