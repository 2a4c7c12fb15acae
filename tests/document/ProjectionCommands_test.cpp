// The projection and clip commands from the dispatcher: "Project Points Onto
// Mesh" (33601), "Project Curve Onto Mesh" (33206) and "Clip Mesh With Curve"
// (33205) from the first selection through the gathering of the second to
// their results and back by Undo, and 33579, which only redraws.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "document/DocumentTestSupport.h"
#include "mesh/meshing/CORVAProjectCurve.h"
#include "objects/CObjCircle.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// A 10 × 10 grid of unit squares in z = 0 with the squares [4, 6]² cut out.
CObjTriMesh* GridWithHole()
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(10, 10));
    // The tag -1 marks a triangle for the purge below. The centre decides: in a unit square the
    // centres lie a third of a unit from the sides, so those in [4, 5] fall at 4.33 or 4.67 and
    // those in [3, 4] end at 3.67. No triangle is on the limit.
    for (CORVAMeshTri& t : mesh->m_vTriangles) {
        float c[3];
        mesh->GetTriangleCenter(mesh->GetTriangleIndex(&t), c);
        t.tag = (c[0] > 4.0f && c[0] < 6.0f && c[1] > 4.0f && c[1] < 6.0f) ? -1 : 0;
    }
    mesh->PurgeDeletedTriangles();
    // Has to follow the purge, which is what leaves the vertex at (5, 5) without a triangle. The
    // rim vertices stay, as outer squares still use them. Normals and box come last, from the
    // final mesh.
    mesh->RemoveUnusedVertices();
    mesh->UpdateNormals(false);
    mesh->ComputeBoundingBox();
    return mesh;
}

// Adds half the length of each triangle's edge cross product, so the result depends neither on
// winding nor on tilt. An empty mesh gives 0.
double Area(const CObjTriMesh& mesh)
{
    double sum = 0.0;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(t.i0)];
        const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(t.i1)];
        const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(t.i2)];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        sum += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    return sum;
}

CObjPtCloud* CloudAt(const std::vector<std::array<float, 3>>& points)
{
    auto* cloud = new CObjPtCloud;
    for (const auto& q : points) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        cloud->AddPoint(p);
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

// A closed counter-clockwise circle of 40 points 0.5 mm above z = 0.
CObjPtCloud* Loop(float cx, float cy, float radius)
{
    std::vector<std::array<float, 3>> points;
    // Points lie 9 degrees apart and the last is at 351: the first point is not repeated at the
    // end, so closing the loop is left to the command that uses it.
    for (int i = 0; i < 40; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 40.0f;
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a), 0.5f});
    }
    return CloudAt(points);
}

class ProjectionCommandsTest : public orvena::test::DocumentFixture {
protected:
    // The application settings outlive a single test, so the old value is saved before it is set
    // to 0 and put back in TearDown.
    void SetUp() override
    {
        m_kod = CORVAApp::GetCurrent()->m_Settings.m_nKOD;
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
        const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, towardEye[3] = {0, 0, 1};
        // Makes the view look straight down z, which the test with a negative radius needs: its
        // projection then runs vertically onto the grid.
        ASSERT_TRUE(view.SetViewAxes(right, up, towardEye));
    }
    void TearDown() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = m_kod; }

    template <class T>
    T* Add(T* object, const std::string& name)
    {
        doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        return object;
    }

    // One "name/status" entry per object in document order, so a single comparison covers
    // presence, order and result text. "Grid/" is an object with an empty status.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            names.push_back(p->GetName() + "/" + p->GetStatus());
        return names;
    }

    // Starts a command at its first stage with only the first selection; the second set is
    // gathered by the command from the document.
    void Run(int command, const std::vector<CORVAObject*>& selection)
    {
        doc.m_nCommandId = command;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    // The command at its second stage, both sets gathered.
    void RunGathered(int command, const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>& second)
    {
        doc.m_nCommandId = command;
        doc.m_nSelectionSlot = 2;
        doc.m_Selection1 = first;
        doc.m_Selection2 = second;
        DispatchCommand(&doc);
    }

    // Answers the search radius question after checking its texts.
    void AnswerRadius(const std::string& caption, float preset, float value, bool keep, bool ok = true)
    {
        // Captures by value, because the handler runs only when the command asks, after this
        // function has returned and its reference to the caption may be gone.
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), caption);
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Search Radius:");
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "mm              ");
            EXPECT_NEAR(m.GetFloat(dlg::SingleParamValue), preset, 1e-4f);
            EXPECT_FALSE(m.GetBool(dlg::SingleParamKeepOldData));
            m.SetFloat(dlg::SingleParamValue, value);
            m.Field(dlg::SingleParamKeepOldData).flag = keep;
            return ok;
        });
    }

    int m_kod = 0;
};

TEST_F(ProjectionCommandsTest, ProjectPointsReplacesEachCloudByItsFeetAndReportsACloudOverTheHole)
{
    CObjTriMesh* mesh = Add(GridWithHole(), "Grid");
    CObjPtCloud* cloud = Add(CloudAt({{1.5f, 1.2f, 1.0f}, {5.0f, 5.0f, 1.0f}, {8.2f, 8.6f, -0.7f}}), "Scan");
    CObjPtCloud* overHole = Add(CloudAt({{5.0f, 5.0f, 1.0f}, {4.8f, 5.2f, 0.5f}}), "Gap");

    // The first round answers with Cancel: no object changes and no undo step gets a label, so the
    // second round starts from the same document.
    AnswerRadius("Project Points Onto Mesh", 5.0f, 5.0f, false, false);
    Run(cmd::ProjectPointsOntoMesh, {cloud, overHole});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Grid/", "Scan/", "Gap/"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");

    AnswerRadius("Project Points Onto Mesh", 5.0f, 5.0f, false);
    services.ui.ExpectMessage("Projection failed!");
    Run(cmd::ProjectPointsOntoMesh, {cloud, overHole});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(services.ui.Messages(), std::vector<std::string>{"Projection failed!"});
    // "Scan" leaves its place and its result is appended at the end, while "Gap", which gave no
    // result, stays as it was and causes the one message.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Grid/", "Gap/", "Scan/Projected"}));
    const auto* result = dynamic_cast<const CObjPtCloud*>(doc.m_Objects.FindByName("Scan"));
    ASSERT_NE(result, nullptr);
    // The point over the hole is left out although the rim is in reach: from (5, 5, 1) it is about
    // 1.41 away, well within 5. Feet on the hole's border are found but not kept.
    ASSERT_EQ(result->GetNumPoints(), 2);
    EXPECT_FLOAT_EQ(result->m_vPoints[0].z, 0.0f);
    EXPECT_FLOAT_EQ(result->m_vPoints[1].x, 8.2f);
    EXPECT_EQ(services.status.Texts(0).front(), "Projecting...");
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Project Points Onto Mesh");
    // Every foot found drew a marker line from its point.
    EXPECT_EQ(view.GetMarkerLines().size(), 5u);

    doc.m_Undo.Undo();
    // Undo brings the source back at the end of the list, not at its former place before "Gap".
    EXPECT_EQ(Names(), (std::vector<std::string>{"Grid/", "Gap/", "Scan/"}));
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
}

TEST_F(ProjectionCommandsTest, ANegativeRadiusProjectsAlongTheViewAndKeepingLeavesTheSource)
{
    Add(GridWithHole(), "Grid");
    // 30 mm above the grid: far out of any radius, straight above it.
    CObjPtCloud* cloud = Add(CloudAt({{1.5f, 1.2f, 30.0f}, {7.5f, 3.2f, 30.0f}, {5.0f, 5.0f, 30.0f}}), "Scan");
    // The sign selects the direction along the view: a reach of 0.5 could not bridge the 30 mm to
    // the grid.
    AnswerRadius("Project Points Onto Mesh", 5.0f, -0.5f, true);
    Run(cmd::ProjectPointsOntoMesh, {cloud});
    EXPECT_TRUE(services.ui.Messages().empty());
    ASSERT_EQ(Names(), (std::vector<std::string>{"Grid/", "Scan/", "Scan/Projected"}));
    // Taken by position, since source and result are both named "Scan" when the old data is kept.
    const auto* result = dynamic_cast<const CObjPtCloud*>(doc.m_Objects.GetFirst()->GetNext()->GetNext());
    ASSERT_NE(result, nullptr);
    // The ray through (5, 5) passes through the hole and gives no point. The other two are enough
    // for a result, so no message appears.
    ASSERT_EQ(result->GetNumPoints(), 2);
    for (const CORVAPt& p : result->m_vPoints) {
        EXPECT_FLOAT_EQ(p.z, 0.0f);
        EXPECT_FLOAT_EQ(p.nz, 1.0f);
    }
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
}

TEST_F(ProjectionCommandsTest, ProjectCurveReplacesCurvesByPolylinesOnTheMesh)
{
    CObjTriMesh* mesh = Add(new CObjTriMesh(orvena::test::MakeGrid(10, 10)), "Grid");
    CObjPtCloud* loop = Add(Loop(3.0f, 3.0f, 1.5f), "Loop");
    // Set on the source so that the check below can tell that the result does not take this flag
    // over.
    loop->m_cDrawFlags = CObjPtCloud::drawIndexNumbers;
    auto* circle = Add(new CObjCircle, "Ring");
    circle->SetCenter(6.5f, 6.5f, 0.3f);
    circle->SetNormal(0, 0, 1);
    circle->SetRadius(1.2f);
    circle->SetKind(kindCircle);
    auto* plane = Add(new CObjPlane(0), "Plane");

    // The preset follows the mesh, five times its average edge length; the points command asks
    // with a fixed 5.
    const float preset = 5.0f * mesh->GetAverageEdgeLength();
    AnswerRadius("Project Curve Onto Mesh", preset, 2.0f, false);
    services.ui.ExpectMessage("Projection failed!");
    Run(cmd::ProjectCurveOntoMesh, {loop, circle, plane});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(services.ui.Messages(), std::vector<std::string>{"Projection failed!"});
    ASSERT_EQ(Names(), (std::vector<std::string>{"Grid/", "Plane/", "Loop/Projected", "Ring/Projected"}));
    // Skips the grid and the plane. The plane is no curve, so it stays in the document and
    // accounts for the single message.
    for (const CORVAObject* p = doc.m_Objects.GetFirst()->GetNext()->GetNext(); p; p = p->GetNext()) {
        const auto* cloud = dynamic_cast<const CObjPtCloud*>(p);
        ASSERT_NE(cloud, nullptr);
        EXPECT_GT(cloud->GetNumPoints(), 10);
        EXPECT_EQ(cloud->GetDisplayMode(), 5);
        EXPECT_EQ(cloud->m_cDrawFlags & CObjPtCloud::drawIndexNumbers, 0);
        EXPECT_NE(cloud->m_cDrawFlags & CObjPtCloud::drawSpheres, 0);
        for (const CORVAPt& q : cloud->m_vPoints)
            EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    }
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Project Curve Onto Mesh");
    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Grid/", "Plane/", "Loop/", "Ring/"}));
}

TEST_F(ProjectionCommandsTest, ClipGivesOneInOutPairPerCurveAndTheMeshLeavesOnlyAfterAClip)
{
    CObjTriMesh* mesh = Add(new CObjTriMesh(orvena::test::MakeGrid(10, 10)), "Grid");
    mesh->SetDisplayMode(12);
    CObjPtCloud* loop = Add(Loop(3.0f, 3.0f, 1.5f), "Loop");
    // Centred at (60, 60), far off the 10 by 10 grid, and placed between two good loops so that a
    // failure in the middle must not stop the later one.
    CObjPtCloud* far = Add(Loop(60.0f, 60.0f, 1.5f), "Far");
    CObjPtCloud* other = Add(Loop(7.0f, 6.5f, 1.7f), "Other");
    const float preset = 5.0f * mesh->GetAverageEdgeLength();

    AnswerRadius("Clip Mesh With Curve", preset, preset, false);
    services.ui.ExpectMessage("Clipping failed!");
    RunGathered(cmd::ClipMeshWithCurve, {mesh}, {loop, far, other});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(services.ui.Messages(), std::vector<std::string>{"Clipping failed!"});
    ASSERT_EQ(Names(),
              (std::vector<std::string>{"Loop/", "Far/", "Other/", "Grid/In", "Grid/Out", "Grid/In", "Grid/Out"}));
    // The curve at position k gets the indices 2k and 2k + 1. The failed second curve leaves 2 and
    // 3 unused, so the third has 4 and 5.
    const int mosaic[] = {0, 1, 4, 5};
    int k = 0;
    double area = 0.0;
    // Starts at the first part, as the source mesh has left the document, and runs to the end of
    // the list. The name check above guarantees four parts, which keeps k inside the table.
    for (const CORVAObject* p = doc.m_Objects.FindByName("Grid"); p; p = p->GetNext(), ++k) {
        const auto* part = dynamic_cast<const CObjTriMesh*>(p);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetMosaicIndex(), mosaic[k]);
        EXPECT_EQ(part->GetColor(), k % 2 == 0 ? 0x00FF00u : 0x0000FFu);
        EXPECT_EQ(part->GetDisplayMode(), 12);
        area += Area(*part);
    }
    // Each pair covers the mesh as it was: twice the grid's 100 mm².
    EXPECT_NEAR(area, 200.0, 1e-2);
    // The mesh is listed once although two curves clipped it.
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), std::vector<CORVAObject*>{mesh});

    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Loop/", "Far/", "Other/", "Grid/"}));
}

TEST_F(ProjectionCommandsTest, WhenEveryClipFailsTheMeshStaysAndTheEmptyCommandOnlyRedraws)
{
    CObjTriMesh* mesh = Add(new CObjTriMesh(orvena::test::MakeGrid(10, 10)), "Grid");
    CObjPtCloud* far = Add(Loop(60.0f, 60.0f, 1.5f), "Far");
    AnswerRadius("Clip Mesh With Curve", 5.0f * mesh->GetAverageEdgeLength(), 1.0f, false);
    services.ui.ExpectMessage("Clipping failed!");
    Run(cmd::ClipMeshWithCurve, {mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(services.ui.Messages(), std::vector<std::string>{"Clipping failed!"});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Grid/", "Far/"}));
    // The step is opened even though no clip succeeds, but it holds no removed object.
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Clip Mesh With Curve");
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
    EXPECT_EQ(doc.m_Objects.FindById(far->GetId()), far);

    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::TriangulationNoOp));
    doc.m_nCommandId = cmd::TriangulationNoOp;
    doc.StoreSelection({mesh});
    DispatchCommand(&doc);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Grid/", "Far/"}));
    // The label is still that of the clip: the empty command opens no step of its own, and no
    // dialog answer had to be queued for it.
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Clip Mesh With Curve");
}

TEST_F(ProjectionCommandsTest, TheProjectorsOwnCurveCommandLaysCurvesAcrossTheHole)
{
    CObjTriMesh* mesh = Add(GridWithHole(), "Grid");
    CObjPtCloud* line = Add(CloudAt({{2.5f, 5.1f, 0.3f}, {7.5f, 4.9f, 0.3f}}), "Line");
    AnswerRadius("Project Curve Onto Mesh", 5.0f, 2.0f, false);
    // Calls the projector directly with curve and mesh, without dispatcher or gathering. Its
    // radius preset is the fixed 5 and not one taken from the edge length.
    CORVAProjectCurve().OnProjectCurveOntoMesh({line}, mesh);
    EXPECT_TRUE(services.ui.Done());
    ASSERT_EQ(Names(), (std::vector<std::string>{"Grid/", "Line/Projected"}));
    const auto* result = dynamic_cast<const CObjPtCloud*>(doc.m_Objects.FindByName("Line"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetDisplayMode(), 5);
    // The source has just two points, so more than four show that points were added along the way
    // from x = 2.5 to x = 7.5, on both sides of the hole or around it.
    EXPECT_GT(result->GetNumPoints(), 4);
    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Grid/", "Line/"}));
}

}   // namespace
