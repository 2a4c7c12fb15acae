#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAString.h"
#include "mesh/MeshFuncTestSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;

// The plate of the tests: a 12 x 12 sheet over a 5 x 5 one, 0.2 apart. The
// lower sheet lies under the upper vertices (i, j) with 4 <= i, j <= 8, so
// the probes of those 25 vertices meet it: the 6 x 6 squares around them
// lose their triangles, all but the two of the squares at (8, 3) and (3, 8)
// that do not touch the marked corner (the diagonal runs from (i, j) to
// (i + 1, j + 1)): 70. Every probe of the lower sheet meets the upper one, so
// all its 50 triangles go too.
constexpr int PlateSize = 12;
constexpr int PlateInner = 5;
constexpr float PlateGap = 0.2f;
constexpr int PlateUpperRemoved = 70;
constexpr int PlateRemoved = PlateUpperRemoved + 50;
constexpr int PlateUpperTriangles = 2 * PlateSize * PlateSize;
// The upper sheet's rim (4 · 12 edges) and the rim of the hole: the 24 edges
// of the 6 x 6 square, where the two kept half squares each put one diagonal
// for two edges.
constexpr int PlateBorderEdges = 4 * PlateSize + 4 * 6 - 2;

CObjTriMesh Plate() { return MakeThinPlate(PlateSize, PlateInner, PlateGap); }

// The plate with the cube of the given size, open at its top (8 vertices), beside it at x = 30.
CObjTriMesh PlateWithOpenCube(float size)
{
    CObjTriMesh mesh = Plate();
    CObjTriMesh cube = MakeCubeWithHole(size);
    for (CORVAPt& p : cube.m_vPoints)
        p.x += 30.0f;
    mesh.AppendMesh(cube);
    return mesh;
}

int CountPoints(const CObjTriMesh& mesh, bool (*where)(const CORVAPt&))
{
    return static_cast<int>(std::count_if(mesh.m_vPoints.begin(), mesh.m_vPoints.end(), where));
}

::testing::AssertionResult SoundMesh(const CObjTriMesh& mesh)
{
    const MeshCheck c = CheckMesh(mesh);
    if (c.indicesInRange && c.noDegenerate && c.edgeManifold && c.vertexManifold && c.oriented && c.unusedVertices == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << c.Describe();
}

// ---- thin-wall removal ------------------------------------------------------------------

TEST(RemoveThinWallTriangles, EdgeCases)
{
    struct Case {
        const char* name;
        CObjTriMesh (*make)();
        float probe;
        bool inPlace;
        int removed;
    };
    const Case cases[] = {
        // Thinner than the probe: both sheets lose the triangles at the probes.
        {"plate thinner than the probe, in place", Plate, 0.5f, true, PlateRemoved},
        {"plate thinner than the probe, into a copy", Plate, 0.5f, false, PlateRemoved},
        // The probes end before the other sheet.
        {"plate thicker than the probe", Plate, 0.15f, true, 0},
        // Convex, outward normals, probe shorter than the diameter.
        {"sphere", [] { return MakeIcosphere(3, 1.0f); }, 0.5f, true, 0},
        {"sphere into a copy", [] { return MakeIcosphere(3, 1.0f); }, 1.5f, false, 0},
        {"no triangles", [] { return CObjTriMesh(); }, 0.5f, true, 0},
        // Without vertex normals there is no probe: nothing may go.
        {"plate without normals",
         [] {
             CObjTriMesh mesh = Plate();
             for (CORVAPt& p : mesh.m_vPoints)
                 p.nx = p.ny = p.nz = 0.0f;
             return mesh;
         },
         0.5f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh = c.make();
        const int before = mesh.GetNumTriangles();
        CObjTriMesh copy;
        CObjTriMesh& out = c.inPlace ? mesh : copy;
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        EXPECT_EQ(func.RemoveThinWallTriangles(mesh, out, c.probe, 10.0f, 0), c.removed);
        EXPECT_EQ(out.GetNumTriangles(), before - c.removed);
        EXPECT_TRUE(log.Contains(StrPrintf("Deleted %d tris\n", c.removed))) << log.Text();
        EXPECT_TRUE(SoundMesh(out));
        if (!c.inPlace) {
            EXPECT_EQ(mesh.GetNumTriangles(), before);
            const auto deleted = std::count_if(mesh.m_vTriangles.begin(), mesh.m_vTriangles.end(),
                                               [](const CORVAMeshTri& t) { return t.tag == -1; });
            EXPECT_EQ(deleted, c.removed);
        }
    }
}

// The probes open a hole of area 35 in the upper sheet, whose rim encloses
// 144: the filler closes the holes below the area limit, flat in the sheet,
// and leaves the others open.
TEST(RemoveThinWallTriangles, ThinPlateLosesTheLowerSheetThenItsHolesBelowTheAreaAreFilled)
{
    struct Case {
        float maxArea;
        bool holeClosed;
    };
    for (const Case c : {Case{10.0f, false}, Case{34.0f, false}, Case{36.0f, true}, Case{100.0f, true}}) {
        SCOPED_TRACE(c.maxArea);
        CObjTriMesh mesh = Plate();
        LogCapture log;
        CORVAMeshFunc func;
        func.m_pMonitor = log.Monitor();
        ASSERT_EQ(func.RemoveThinWallTriangles(mesh, mesh, 0.5f, c.maxArea, 0), PlateRemoved);
        EXPECT_TRUE(log.Contains(StrPrintf("Deleted %d tris\n", PlateRemoved))) << log.Text();
        EXPECT_TRUE(log.Contains(StrPrintf("Holes: 2, filled %d of %d\n", c.holeClosed, c.holeClosed))) << log.Text();
        const MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(SoundMesh(mesh));
        // Only the sheet's rim is left open once the hole is filled.
        EXPECT_EQ(check.boundaryEdges, c.holeClosed ? 4 * PlateSize : PlateBorderEdges);
        if (c.holeClosed)
            EXPECT_GT(mesh.GetNumTriangles(), PlateUpperTriangles - PlateUpperRemoved);
        else
            EXPECT_EQ(mesh.GetNumTriangles(), PlateUpperTriangles - PlateUpperRemoved);
        for (const CORVAPt& p : mesh.m_vPoints)
            ASSERT_NEAR(p.z, PlateGap, 1e-4f);
        float lo[3], hi[3];
        mesh.GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
        // The box is the output's: the lower sheet no longer widens it.
        EXPECT_GT(lo[2], 0.5f * PlateGap);
        EXPECT_EQ(hi[0], static_cast<float>(PlateSize));
    }
}

// The holes are filled before the small parts go: the open cube beside the
// plate has 8 vertices, and the patch of its top (area 9) adds inner ones,
// so a minimum part size of 9 keeps the cube when its top is filled and drops
// it when the top is too large to fill. The count returned is the removal's
// alone.
TEST(RemoveThinWallTriangles, FillsTheHolesBeforeDroppingSmallParts)
{
    constexpr auto OnCube = [](const CORVAPt& p) { return p.x > 20.0f; };
    struct Case {
        float maxArea;
        int minPart;
        bool topFilled;
        bool cubeKept;
    };
    for (const Case c : {Case{10.0f, 0, true, true}, Case{10.0f, 9, true, true}, Case{5.0f, 0, false, true},
                         Case{5.0f, 9, false, false}}) {
        SCOPED_TRACE(testing::Message() << "area " << c.maxArea << ", minimum " << c.minPart);
        CObjTriMesh mesh = PlateWithOpenCube(3.0f);
        CObjTriMesh out;
        EXPECT_EQ(CORVAMeshFunc().RemoveThinWallTriangles(mesh, out, 0.5f, c.maxArea, c.minPart), PlateRemoved);
        EXPECT_TRUE(SoundMesh(out));
        const int cubePoints = CountPoints(out, OnCube);
        if (!c.cubeKept) {
            EXPECT_EQ(cubePoints, 0);
            EXPECT_EQ(out.GetNumTriangles(), PlateUpperTriangles - PlateUpperRemoved);
        } else if (c.topFilled) {
            EXPECT_GT(cubePoints, 8);
            // Closed: only the plate's rim and its hole stay open.
            EXPECT_EQ(CheckMesh(out).boundaryEdges, PlateBorderEdges);
        } else {
            EXPECT_EQ(cubePoints, 8);
            EXPECT_EQ(CheckMesh(out).boundaryEdges, PlateBorderEdges + 4);
        }
    }
}

TEST(RemoveThinWallTriangles, SameResultForOneAndEightThreads)
{
    struct ThreadOverride {
        ~ThreadOverride() { orvena::objects::SetMeshLoopThreadOverride(0); }
    } restore;
    std::vector<CObjTriMesh> results;
    std::vector<int> removed;
    for (const int threads : {1, 8}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CObjTriMesh mesh = MakeThinPlate(60, 31, 0.2f);
        removed.push_back(CORVAMeshFunc().RemoveThinWallTriangles(mesh, mesh, 0.5f, 10.0f, 0));
        results.push_back(std::move(mesh));
    }
    EXPECT_GT(removed[0], 0);
    EXPECT_EQ(removed[0], removed[1]);
    ASSERT_EQ(results[0].GetNumTriangles(), results[1].GetNumTriangles());
    ASSERT_EQ(results[0].GetNumPoints(), results[1].GetNumPoints());
    for (int t = 0; t < results[0].GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(results[0].m_vTriangles[t].Corner(k), results[1].m_vTriangles[t].Corner(k)) << t;
    for (int i = 0; i < results[0].GetNumPoints(); ++i) {
        ASSERT_EQ(results[0].m_vPoints[i].x, results[1].m_vPoints[i].x) << i;
        ASSERT_EQ(results[0].m_vPoints[i].y, results[1].m_vPoints[i].y) << i;
    }
}

TEST(RemoveThinWallTriangles, InvalidMeshLeavesTheOutputAlone)
{
    CObjTriMesh broken = MeshFrom({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7}});
    CObjTriMesh out = MakeTetrahedron();
    EXPECT_EQ(CORVAMeshFunc().RemoveThinWallTriangles(broken, out, 0.5f, 10.0f, 0), -1);
    EXPECT_EQ(out.GetNumTriangles(), 4);
}

// ---- "Test Grid" ------------------------------------------------------------------------

class TestGridCommandTest : public ::testing::Test {
protected:
    LogCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    orvena::platform::testing::ScriptedUi& ui = log.services.ui;
};

TEST_F(TestGridCommandTest, BuildsEachMeshGridAtTheResolutionWithoutAnUndoStep)
{
    auto* sphere = new CObjTriMesh(MakeIcosphere(2, 2.0f));
    auto* plate = new CObjTriMesh(Plate());
    doc.AddObject(nullptr, sphere, 0);
    doc.AddObject(nullptr, plate, 0);
    doc.m_Undo.BeginStep("Earlier");
    const int objects = doc.GetObjects().GetCount();

    ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Test Grid");
        EXPECT_EQ(m.GetFloat(dlg::SingleParamValue), 3.0);
        EXPECT_TRUE(m.Field(dlg::SingleParamKeepOldData).flag);
        m.Field(dlg::SingleParamValue).number = 2.0;
        return true;
    });
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();
    func.TestGridCommand({sphere, nullptr, plate});
    EXPECT_TRUE(ui.Done());

    for (CObjTriMesh* mesh : {sphere, plate}) {
        ASSERT_NE(mesh->m_pMeshGrid, nullptr);
        EXPECT_FLOAT_EQ(mesh->m_pMeshGrid->GetCellSize(), 2.0f * mesh->GetAverageEdgeLength());
        EXPECT_TRUE(log.Contains(StrPrintf("  # tris: %d", mesh->GetNumTriangles()))) << log.Text();
    }
    // Nothing to undo: the earlier step is still the last, and undoing it
    // leaves both meshes in the document.
    EXPECT_EQ(doc.GetObjects().GetCount(), objects);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.GetObjects().GetCount(), objects);
}

TEST_F(TestGridCommandTest, CancelAndResolutionsOutOfRangeBuildNothing)
{
    auto* mesh = new CObjTriMesh(MakeIcosphere(2));
    doc.AddObject(nullptr, mesh, 0);
    CORVAMeshFunc func;
    func.m_pMonitor = log.Monitor();

    ui.ExpectDialog(dlg::SingleParamTemplate, [](orvena::platform::DialogModel&) { return false; });
    func.TestGridCommand({mesh});
    EXPECT_EQ(mesh->m_pMeshGrid, nullptr);

    // A resolution near zero would put millions of cells under every triangle.
    for (const double value : {0.0, -1.0, 0.001, 5000.0}) {
        SCOPED_TRACE(value);
        ui.ExpectDialog(dlg::SingleParamTemplate, [value](orvena::platform::DialogModel& m) {
            m.Field(dlg::SingleParamValue).number = value;
            return true;
        });
        ui.ExpectMessage("Please enter a number between 0.100 and 1000.000");
        func.TestGridCommand({mesh});
        EXPECT_EQ(mesh->m_pMeshGrid, nullptr);
    }
    EXPECT_TRUE(ui.Done());
}

}   // namespace
