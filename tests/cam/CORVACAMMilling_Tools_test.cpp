// The milling operator with mesh tools (one orientation, turned by the view
// direction, and the icosphere's orientations) and its two commands through
// the scripted user interface.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cam/CORVACAMMilling.h"
#include "core/CORVAAfxObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::SignedVolume;
namespace dlg = orvena::platform::dlg;

constexpr double Pi = 3.14159265358979323846;

// Spaces the points evenly with both ends included: 221 points over 11 mm lie 0.05 mm apart. At
// least two points are needed, since points - 1 is the divisor. The tag and the optional normal
// are the same for every point.
CObjPtCloud Line(const std::array<float, 3>& a, const std::array<float, 3>& b, int points, int32_t tag,
                 const float* normal = nullptr)
{
    CObjPtCloud path;
    for (int i = 0; i < points; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(points - 1);
        const float p[3] = {a[0] + u * (b[0] - a[0]), a[1] + u * (b[1] - a[1]), a[2] + u * (b[2] - a[2])};
        path.m_vPoints.push_back(CORVAPt::At(p, tag, normal));
    }
    path.ComputeBoundingBox();
    return path;
}

// SignedVolume only gives the enclosed volume of a closed, consistently oriented mesh, so the
// volume comparisons below rest on this check.
bool Sound(const CObjTriMesh& mesh)
{
    const auto c = CheckMesh(mesh);
    return c.closed && c.edgeManifold && c.oriented;
}

// The cube of side 8 and a groove path along its top face.
struct Groove {
    CObjTriMesh stock = orvena::test::MakeNoisyCube(16, 8.0f, 0.0f);
    // The path runs 1.5 mm past the cube at both ends, more than the ball's radius of 1, so the
    // ball starts and stops clear of the stock and the groove has no rounded ends.
    CObjPtCloud path = Line({-1.5f, 4.05f, 8.0f}, {9.5f, 4.05f, 8.0f}, 221, 1000);
};

TEST(CAMMillingMeshTool, SphereMeshCutsTheBallGrooveInAnyViewDirection)
{
    Groove g;
    // Seen from above (into the scene -Z), along -X and obliquely: a ball is
    // the same in every frame, so each groove holds the analytic volume.
    const float directions[][3] = {{0.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 0.0f}, {0.6f, 0.0f, -0.8f}};
    // The ball's centre runs in the top face, so half its disc cuts: pi / 2 times 8 mm is 12.57,
    // and 3 % of that is 0.38.
    const double groove = Pi / 2.0 * 8.0;
    CORVACAMMilling milling;
    CObjTriMesh tool = orvena::test::MakeIcosphere(4, 1.0f);
    CObjTriMesh plainResult, plainVolume;
    // The path's radius tags (1000 µm) do not select among tool grids: the
    // one mesh tool serves every point.
    ASSERT_EQ(milling.SimulateToolMesh(g.stock, tool, nullptr, g.path, plainResult, plainVolume), 0);
    EXPECT_TRUE(Sound(plainResult));
    EXPECT_NEAR(SignedVolume(g.stock) - SignedVolume(plainResult), groove, 0.03 * groove);
    for (const auto& d : directions) {
        SCOPED_TRACE(testing::Message() << d[0] << ", " << d[1] << ", " << d[2]);
        CObjTriMesh result, volume;
        ASSERT_EQ(milling.SimulateToolMesh(g.stock, tool, d, g.path, result, volume), 0);
        EXPECT_TRUE(Sound(result));
        EXPECT_NEAR(SignedVolume(g.stock) - SignedVolume(result), groove, 0.03 * groove);
        // Turned back into the document frame.
        float b[6];
        volume.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        // The path starts at x = -1.5 and runs at z = 8, so a ball of radius 1 reaches x = -2.5
        // and z = 9. A volume left in the turned frame would have these extents on other axes.
        EXPECT_NEAR(b[0], -2.5f, 0.15f);
        EXPECT_NEAR(b[5], 9.0f, 0.15f);
    }
}

// The hemisphere has a rim and no bottom, so it encloses nothing until it is closed. Filled voxels
// in the single tool grid show that the closing took place before the voxels were computed.
TEST(CAMMillingMeshTool, OpenToolMeshIsClosedFirst)
{
    Groove g;
    CORVACAMMilling milling;
    CObjTriMesh hemisphere = orvena::test::MakeHemisphere(16, 32, 1.0f);
    ASSERT_EQ(milling.CalculateMeshTool(hemisphere), 0);
    ASSERT_EQ(milling.m_vToolGrids.size(), 1u);
    EXPECT_FALSE(milling.m_vToolGrids[0].voxels.empty());
    // The tool grid spans the tool's box lowered by the odd shifts and raised by 0.1.
    EXPECT_NEAR(milling.m_vToolGrids[0].origin[0], -1.0f - 0.001179f - 0.15f, 1e-4f);
    // The hemisphere's box begins at z = 0, not at -1, so the origin is expected at -0.151071 here
    // and at -1.151179 in x.
    EXPECT_NEAR(milling.m_vToolGrids[0].origin[2], 0.0f - 0.001071f - 0.15f, 1e-4f);
}

// A needle-like tool along +Z: an ellipsoid of half-axes 0.5, 0.5, 1.
CObjTriMesh Needle()
{
    // Doubling z turns the ball of radius 0.5 into the ellipsoid. Box and normals are computed
    // again afterwards, because an uneven scaling changes both.
    CObjTriMesh tool = orvena::test::MakeIcosphere(3, 0.5f);
    for (CORVAPt& p : tool.m_vPoints)
        p.z *= 2.0f;
    tool.ComputeBoundingBox();
    tool.UpdateNormals(false);
    return tool;
}

TEST(CAMMillingOrientedTools, ToolAxisAlongOrAcrossTheMoveSweepsTheirVolumes)
{
    CORVACAMMilling milling;
    CObjTriMesh tool = Needle();
    const float alongX[3] = {1.0f, 0.0f, 0.0f}, upZ[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh along, across;
    ASSERT_EQ(milling.ComputeToolVolume(&tool, Line({0, 0, 0}, {3, 0, 0}, 4, 0, alongX), along), 0);
    // One tool grid is built for each orientation of the icosphere, and the point normals choose
    // among them.
    EXPECT_EQ(milling.m_vToolGrids.size(), 162u);
    ASSERT_EQ(milling.ComputeToolVolume(&tool, Line({0, 0, 0}, {3, 0, 0}, 4, 0, upZ), across), 0);
    EXPECT_TRUE(Sound(along));
    EXPECT_TRUE(Sound(across));
    const double ellipsoid = 4.0 / 3.0 * Pi * 0.25;
    // Lengthwise: a cylinder of radius 0.5; broadside: the ellipse of 0.5 by 1.
    // The icosphere's nearest orientation may be some degrees off the axis.
    EXPECT_NEAR(SignedVolume(along), Pi * 0.25 * 3.0 + ellipsoid, 0.08 * (Pi * 0.75 + ellipsoid));
    EXPECT_NEAR(SignedVolume(across), Pi * 0.5 * 3.0 + ellipsoid, 0.05 * (Pi * 1.5 + ellipsoid));
}

// The operator decides by point and triangle counts whether the tool grids it holds still fit the
// mesh. Changed coordinates alone do not trigger a rebuild, so a caller that only scales a tool
// keeps sweeping the earlier shape.
TEST(CAMMillingOrientedTools, SameCountsKeepTheToolsOtherCountsRebuildThem)
{
    CORVACAMMilling milling;
    CObjTriMesh tool = Needle();
    const float upZ[3] = {0.0f, 0.0f, 1.0f};
    const CObjPtCloud path = Line({0, 0, 0}, {1, 0, 0}, 3, 0, upZ);
    CObjTriMesh first, second, third;
    ASSERT_EQ(milling.ComputeToolVolume(&tool, path, first), 0);
    const size_t voxels = milling.m_vToolGrids[0].voxels.size();
    // Twice as large, the same point and triangle counts: the tools stay.
    CObjTriMesh larger = tool;
    for (CORVAPt& p : larger.m_vPoints) {
        p.x *= 2.0f;
        p.y *= 2.0f;
        p.z *= 2.0f;
    }
    larger.ComputeBoundingBox();
    ASSERT_EQ(milling.ComputeToolVolume(&larger, path, second), 0);
    EXPECT_EQ(milling.m_vToolGrids[0].voxels.size(), voxels);
    // The same grids swept along the same path give the same volume, hence a tolerance that only
    // covers rounding.
    EXPECT_NEAR(SignedVolume(second), SignedVolume(first), 1e-9);
    // A finer mesh of the larger tool: rebuilt.
    CObjTriMesh finer = orvena::test::MakeIcosphere(4, 1.0f);
    for (CORVAPt& p : finer.m_vPoints)
        p.z *= 2.0f;
    finer.ComputeBoundingBox();
    ASSERT_EQ(milling.ComputeToolVolume(&finer, path, third), 0);
    EXPECT_GT(milling.m_vToolGrids[0].voxels.size(), voxels);
    // Over the 1 mm path the first tool sweeps about 1.57 + 1.05 = 2.62, the tool of twice the
    // size 6.28 + 8.38 = 14.66. The factor is about 5.6, well above the 3 asked for.
    EXPECT_GT(SignedVolume(third), 3.0 * SignedVolume(first));
}

TEST(CAMMillingOrientedTools, TinyToolMeshIsRefused)
{
    CORVACAMMilling milling;
    CObjTriMesh tiny = orvena::test::MakeTetrahedron();
    tiny.m_vPoints.resize(3);
    tiny.m_vTriangles.resize(1);
    CObjTriMesh volume;
    EXPECT_EQ(milling.ComputeToolVolume(&tiny, Line({0, 0, 0}, {1, 0, 0}, 3, 0), volume), -1);
    EXPECT_TRUE(milling.m_vRadii.empty());
}

// A stock block and a groove path in a document wired as at run time.
class CAMMillingCommand : public ::testing::Test {
protected:
    // The path's tags are 0 here, not 1000 as in Groove; the ball tests state their radius through
    // AnswerRadius.
    CAMMillingCommand()
    {
        stock = new CObjTriMesh(orvena::test::MakeNoisyCube(16, 8.0f, 0.0f));
        stock->SetName("Block");
        path = new CObjPtCloud(Line({-1.5f, 4.05f, 8.0f}, {9.5f, 4.05f, 8.0f}, 221, 0));
        td.doc.AddObject(nullptr, stock, 0);
        td.doc.AddObject(nullptr, path, 0);
        td.CaptureLog();
    }
    bool Logged(const std::string& line) const { return td.LogText().find(line) != std::string::npos; }
    // Lists the objects in document order. The tests rely on positions, because removing the stock
    // moves the path to the front.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    void AnswerRadius(float radius, bool keep, bool ok = true)
    {
        // The answer runs later, when the command opens the dialog, so the lambda captures by
        // value: the parameters of AnswerRadius are gone by then. It checks what the dialog offers
        // before overwriting it, and returning false stands for Cancel.
        td.services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), "CAM Simulation");
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "mm          ");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 1.0f);
            m.Field(dlg::SingleParamValue).number = radius;
            m.Field(dlg::SingleParamKeepOldData).flag = keep;
            return ok;
        });
    }

    orvena::test::ToolDocument td;
    CObjTriMesh* stock = nullptr;
    CObjPtCloud* path = nullptr;
    CORVACAMMilling milling;
};

TEST_F(CAMMillingCommand, BallCommandAddsTheHiddenToolVolumeAndTheMilledStock)
{
    AnswerRadius(1.0f, false);
    milling.SimulateBallToolCommand(stock, path);
    EXPECT_TRUE(td.services.ui.Done());
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    // With keep set to false the stock leaves the document, so the path comes first, followed by
    // the tool volume and the result.
    EXPECT_EQ(objects[0], path);
    auto* volume = dynamic_cast<CObjTriMesh*>(objects[1]);
    auto* result = dynamic_cast<CObjTriMesh*>(objects[2]);
    // A failed dynamic_cast gives null, so this has to hold before the two meshes are read.
    ASSERT_TRUE(volume && result);
    EXPECT_EQ(volume->GetName(), "Tool volume");
    EXPECT_EQ(volume->GetStatus(), "Calculated");
    EXPECT_EQ(volume->GetVisible(), 0);
    EXPECT_EQ(result->GetName(), "Block");
    EXPECT_EQ(result->GetStatus(), "Simulated");
    EXPECT_TRUE(Sound(*result));
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "CAM Simulation");
    // The undo record holds the very stock object that was taken out, compared by pointer, not a
    // copy of it.
    EXPECT_EQ(td.doc.m_Undo.GetRemovedObjects(), std::vector<CORVAObject*>{stock});
    EXPECT_TRUE(Logged("discretized to 1 value(s)"));
    EXPECT_TRUE(Logged("Part 11: processed"));
    const auto texts = td.services.status.Texts(0);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "Simulating...");
    EXPECT_EQ(texts.back(), "Ready");
}

TEST_F(CAMMillingCommand, FailedSimulationKeepsTheStockAndAddsNothing)
{
    // A radius so small that the swept tube misses the stock's top face.
    for (CORVAPt& p : path->m_vPoints)
        p.z = 20.0f;
    // The path now lies at z = 20 and the cube ends at z = 8, so a ball of radius 0.5 stays 11.5
    // mm above the stock and there is nothing to subtract.
    AnswerRadius(0.5f, false);
    td.services.ui.ExpectMessage("Simulation failed!");
    milling.SimulateBallToolCommand(stock, path);
    EXPECT_TRUE(td.services.ui.Done());
    // The dialog asked for the old stock to be dropped, yet it is still there in its old place: it
    // may only be removed once the simulation has succeeded.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{stock, path}));
    EXPECT_TRUE(td.doc.m_Undo.GetRemovedObjects().empty());
}

TEST_F(CAMMillingCommand, CancelChangesNothing)
{
    AnswerRadius(1.0f, false, false);
    milling.SimulateBallToolCommand(stock, path);
    // The mesh command asks no radius, since the mesh fixes the tool's size; its only question is
    // whether to keep the old stock.
    td.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel&) { return false; });
    CObjTriMesh tool = orvena::test::MakeIcosphere(3, 1.0f);
    milling.SimulateToolMeshCommand(stock, &tool, path);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{stock, path}));
    // An empty label shows that neither cancelled command opened an undo step.
    EXPECT_TRUE(td.doc.m_Undo.GetStepLabel().empty());
}

TEST_F(CAMMillingCommand, ToolMeshCommandKeepsTheStockWhenAsked)
{
    td.services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "CAM Simulation");
        m.Field(dlg::KeepOldDataCheck).flag = true;
        return true;
    });
    CObjTriMesh tool = orvena::test::MakeIcosphere(4, 1.0f);
    milling.SimulateToolMeshCommand(stock, &tool, path);
    EXPECT_TRUE(td.services.ui.Done());
    const auto objects = Objects();
    // Stock, path, tool volume and result make four; the tool mesh is a local of the test and does
    // not become a document object.
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0], stock);
    EXPECT_EQ(objects[3]->GetStatus(), "Simulated");
    EXPECT_TRUE(td.doc.m_Undo.GetRemovedObjects().empty());
}

}   // namespace
