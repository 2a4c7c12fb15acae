// Cutting and splitting by a fence: the four split operations, the mesh
// split's visibility (a fence over a closed model's front removes only the
// visible patch), the command's results by return code, its one undo step,
// and a cancelled visibility test that leaves everything as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "platform/DialogModel.h"
#include "pointcloud/CCutObjDlg.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::CheckMesh;

CORVAPt At(float x, float y, float z)
{
    const float p[3] = {x, y, z};
    return CORVAPt::At(p);
}

// A closed fence around the rectangle [x0, x1] x [y0, y1] at height z, as the
// tool hands it on: the corners, the last one twice, and the first again.
CObjPtCloud Fence(float x0, float y0, float x1, float y1, float z = 0.0f)
{
    CObjPtCloud fence;
    for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y1}, {x0, y0}})
        fence.AddPoint(At(x, y, z));
    return fence;
}

// The closed box [-2, 2]^3 with every face a 4 x 4 grid of unit quads: 192
// triangles, 98 vertices. Seen from +z, its front is the face z = 2.
CObjTriMesh GridCube()
{
    const std::vector<float> c = {-2.0f, -1.0f, 0.0f, 1.0f, 2.0f};
    CObjTriMesh cube = orvena::test::MakeGridBox(c, c, c);
    cube.UpdateNormals(false);
    cube.ComputeBoundingBox();
    return cube;
}

// A document with a 100 x 100 view looking down -z at one world unit per
// pixel: client (x, y) shows world (x - 50, 50 - y).
class FenceCutTest : public ::testing::Test {
protected:
    void SetUp() override { tools.views.Main().LookDownZ(0.0f, 0.0f, 50.0f, 100, 100); }

    template <class T>
    T* Add(std::unique_ptr<T> object, const std::string& name)
    {
        T* raw = object.release();
        tools.doc.AddObject(nullptr, raw, 0);
        raw->SetName(name);
        return raw;
    }
    void AnswerCut(int mode, bool keep)
    {
        tools.services.ui.ExpectDialog(CCutObjDlg::IDD, [=](DialogModel& m) {
            CCutObjDlg d;
            d.ReadModel(m);
            EXPECT_EQ(d.m_nCutMode, CCutObjDlg::ModeInside);
            d.m_nCutMode = mode;
            d.m_nKeepOldData = keep ? 1 : 0;
            m = d.MakeModel();
            return true;
        });
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* p = tools.doc.m_Objects.GetFirst(); p; p = p->GetNext())
            list.push_back(p);
        return list;
    }
    std::string UndoLabel() const
    {
        std::string label;
        tools.doc.m_Undo.GetLabel(label);
        return label;
    }

    orvena::test::ToolDocument tools;
};

}   // namespace

// ---- clouds --------------------------------------------------------------------------------

TEST_F(FenceCutTest, CloudsSplitInTheViewPlaneWithWholeRecords)
{
    // Two points inside the fence (one far behind it: depth does not count)
    // and two outside.
    CObjPtCloud cloud;
    cloud.m_bHasNormals = 1;
    for (const CORVAPt& p : {At(0, 0, 0), At(5, 0, 0), At(1, 1, -40), At(-7, 2, 3)})
        cloud.AddPoint(p);
    cloud.m_vPoints[0].tag = 7;
    cloud.m_vPoints[0].nz = 1.0f;
    const CObjPtCloud fence = Fence(-2, -2, 2, 2);
    struct Case {
        int mode;
        std::vector<float> firstX, secondX;
        int code;
    };
    const Case cases[] = {{CCutObjDlg::ModeInside, {5, -7}, {}, 2},
                          {CCutObjDlg::ModeOutside, {0, 1}, {}, 2},
                          {CCutObjDlg::ModeSplit, {0, 1}, {5, -7}, 0},
                          {7, {}, {}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CObjPtCloud first, second;
        EXPECT_EQ(CORVAEditFunc().SplitCloudByFence(cloud, first, second, c.mode, fence), c.code);
        std::vector<float> firstX, secondX;
        for (const CORVAPt& p : first.m_vPoints)
            firstX.push_back(p.x);
        for (const CORVAPt& p : second.m_vPoints)
            secondX.push_back(p.x);
        EXPECT_EQ(firstX, c.firstX);
        EXPECT_EQ(secondX, c.secondX);
        EXPECT_EQ(first.m_bHasNormals, 1);
        EXPECT_EQ(second.m_bHasNormals, 1);
        if (c.mode == CCutObjDlg::ModeOutside) {
            EXPECT_EQ(first.m_vPoints[0].tag, 7);
            EXPECT_EQ(first.m_vPoints[0].nz, 1.0f);
        }
    }
}

TEST_F(FenceCutTest, IndexedCloudsAreTestedInWindowPixelsAndGetNewPoints)
{
    // (2.4, 0) lies outside the fence [-2, 2] in the view plane but in its
    // right edge's pixel column 52, so the pixel test counts it inside.
    CObjPointCloud cloud(0, 1);
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {2.4f, 0.0f}, {10.0f, 0.0f}})
        cloud.AddNewPoint(x, y, 0.0f);
    const CObjPtCloud fence = Fence(-2, -2, 2, 2);
    CObjPointCloud first(0, 1), second(0, 1);
    EXPECT_EQ(CORVAEditFunc().SplitIndexedCloudByFence(cloud, first, second, CCutObjDlg::ModeSplit, fence), 0);
    ASSERT_EQ(first.GetNumPoints(), 2);
    ASSERT_EQ(second.GetNumPoints(), 1);
    EXPECT_FLOAT_EQ(first.GetPoint(1)->x, 2.4f);
    EXPECT_FLOAT_EQ(second.GetPoint(0)->x, 10.0f);
    EXPECT_NE(first.GetPoint(0), cloud.GetPoint(0));

    // The same point in a by-value cloud lies outside.
    CObjPtCloud values, a, b;
    values.AddPoint(At(2.4f, 0.0f, 0.0f));
    EXPECT_EQ(CORVAEditFunc().SplitCloudByFence(values, a, b, CCutObjDlg::ModeSplit, fence), 1);
}

TEST_F(FenceCutTest, TriangleCloudsSplitWholeTrianglesAndWeldEachPart)
{
    // A soup of a 4 x 4 grid over [-4, 4]^2 (three points per triangle); the
    // fence holds the inner 2 x 2 quads' corners.
    const CObjTriMesh grid = [] {
        CObjTriMesh g = orvena::test::MakeGrid(4, 4);
        for (CORVAPt& p : g.m_vPoints) {
            p.x = 2.0f * p.x - 4.0f;
            p.y = 2.0f * p.y - 4.0f;
        }
        return g;
    }();
    CObjTriangCloud soup(1, true);
    for (const CORVAMeshTri& t : grid.m_vTriangles) {
        CSTLDuplexPoint* corners[3];
        int k = 0;
        for (const int32_t i : {t.i0, t.i1, t.i2}) {
            const CORVAPt& p = grid.m_vPoints[static_cast<size_t>(i)];
            corners[k] = new CSTLDuplexPoint(p.x, p.y, p.z);
            soup.AddPoint(corners[k++]);
        }
        auto* triangle = new CSTLDuplexTriangle(corners[0], corners[1], corners[2]);
        triangle->SetNormal(0.0f, 0.0f, 1.0f);
        soup.AddTriangle(triangle);
        for (CSTLDuplexPoint* p : corners)
            p->triangles.push_back(triangle);
    }
    soup.ComputeBoundingBox();
    soup.ComputeMinSideLength();
    const CObjPtCloud fence = Fence(-2.5f, -2.5f, 2.5f, 2.5f);

    CObjTriangCloud first(0, true), second(0, true);
    EXPECT_EQ(CORVAEditFunc().SplitTriangCloudByFence(soup, first, second, CCutObjDlg::ModeSplit, fence), 0);
    // Inside: the 8 triangles of the inner 2 x 2 quads, welded to 9 points;
    // the other 24 (the straddling ring and the outer ones) with 25 - 1 points.
    EXPECT_EQ(first.GetNumTriangles(), 8);
    EXPECT_EQ(first.GetNumPoints(), 9);
    EXPECT_EQ(second.GetNumTriangles(), 24);
    EXPECT_EQ(second.GetNumPoints(), 24);
    float nx, ny, nz;
    first.GetTriangle(0)->GetNormal(nx, ny, nz);
    EXPECT_EQ(nz, 1.0f);
    EXPECT_FLOAT_EQ(first.GetMinSideLength(), soup.GetMinSideLength());
    // The source's points keep their inside flags: one for every corner at
    // an inner grid vertex.
    int inside = 0, expected = 0;
    for (int i = 0; i < soup.GetNumPoints(); ++i)
        inside += soup.GetPoint(i)->state;
    for (const CORVAMeshTri& t : grid.m_vTriangles)
        for (const int32_t i : {t.i0, t.i1, t.i2}) {
            const CORVAPt& p = grid.m_vPoints[static_cast<size_t>(i)];
            expected += std::fabs(p.x) < 2.5f && std::fabs(p.y) < 2.5f ? 1 : 0;
        }
    EXPECT_EQ(inside, expected);
}

// ---- meshes --------------------------------------------------------------------------------

TEST_F(FenceCutTest, AFenceOverTheFrontOfAClosedMeshRemovesOnlyTheVisiblePatch)
{
    CObjTriMesh cube = GridCube();
    for (size_t i = 0; i < cube.m_vPoints.size(); ++i)
        cube.m_vPoints[i].tag = 1000 + static_cast<int32_t>(i);
    const CObjTriMesh before = cube;
    // Around the inner 2 x 2 quads of the front (and of the hidden back).
    const CObjPtCloud fence = Fence(-1.5f, -1.5f, 1.5f, 1.5f, 10.0f);
    struct Case {
        int mode;
        int firstTriangles, secondTriangles, code;
    };
    // Corners inside the fence's square, per triangle.
    auto insideCorners = [](const CObjTriMesh& mesh, const CORVAMeshTri& t) {
        int n = 0;
        for (const int32_t i : {t.i0, t.i1, t.i2}) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(i)];
            n += std::fabs(p.x) < 1.5f && std::fabs(p.y) < 1.5f ? 1 : 0;
        }
        return n;
    };
    int touching = 0;
    for (const CORVAMeshTri& t : cube.m_vTriangles)
        touching += insideCorners(cube, t) > 0 ? 1 : 0;
    // Mode 0 removes the 8 front triangles inside the fence. Mode 1 removes
    // the one visible part of all-outside triangles (the sides and both outer
    // rings, edge-connected), keeping the inner patches and every triangle
    // with an inside corner; mode 2 moves that part into the second result.
    const Case cases[] = {{CCutObjDlg::ModeInside, 184, 0, 2},
                          {CCutObjDlg::ModeSplit, touching, 192 - touching, 0},
                          {CCutObjDlg::ModeOutside, touching, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CObjTriMesh first, second;
        EXPECT_EQ(CORVAEditFunc().SplitMeshByFence(cube, first, second, c.mode, fence), c.code);
        EXPECT_EQ(first.GetNumTriangles(), c.firstTriangles);
        EXPECT_EQ(second.GetNumTriangles(), c.secondTriangles);
        const auto check = CheckMesh(first);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented &&
                    check.unusedVertices == 0)
            << check.Describe();
        // The source's vertex tags are as they were; the results carry them.
        for (size_t i = 0; i < cube.m_vPoints.size(); ++i)
            ASSERT_EQ(cube.m_vPoints[i].tag, before.m_vPoints[i].tag);
        for (const CORVAPt& p : first.m_vPoints)
            EXPECT_GE(p.tag, 1000);
        if (c.mode == CCutObjDlg::ModeInside) {
            // One hole of 8 edges in the front, the back untouched.
            EXPECT_EQ(check.boundaryEdges, 8);
            int back = 0;
            for (const CORVAMeshTri& t : first.m_vTriangles)
                back += first.m_vPoints[static_cast<size_t>(t.i0)].z == -2.0f &&
                        first.m_vPoints[static_cast<size_t>(t.i1)].z == -2.0f &&
                        first.m_vPoints[static_cast<size_t>(t.i2)].z == -2.0f;
            EXPECT_EQ(back, 32);
        }
        for (const CORVAMeshTri& t : second.m_vTriangles)
            EXPECT_EQ(insideCorners(second, t), 0);
        if (c.mode != CCutObjDlg::ModeInside) {
            int allInside = 0;
            for (const CORVAMeshTri& t : first.m_vTriangles) {
                EXPECT_GT(insideCorners(first, t), 0);
                allInside += insideCorners(first, t) == 3 ? 1 : 0;
            }
            EXPECT_EQ(allInside, 16);
        }
    }
    // Without the visibility test the hidden back patch goes too.
    CObjTriMesh first, second;
    EXPECT_EQ(CORVAEditFunc().SplitMeshByFenceSimple(cube, first, second, CCutObjDlg::ModeInside, fence), 2);
    EXPECT_EQ(first.GetNumTriangles(), 192 - touching);
    EXPECT_EQ(CORVAEditFunc().SplitMeshByFenceSimple(cube, first, second, CCutObjDlg::ModeSplit, fence), 0);
    EXPECT_EQ(first.GetNumTriangles(), 16);
    EXPECT_EQ(second.GetNumTriangles(), 176);
}

TEST_F(FenceCutTest, AFenceAroundTheWholeSilhouetteRemovesTheWholeMesh)
{
    CObjTriMesh cube = GridCube();
    CObjTriMesh first, second;
    EXPECT_EQ(CORVAEditFunc().SplitMeshByFence(cube, first, second, CCutObjDlg::ModeInside, Fence(-3, -3, 3, 3)), 3);
    EXPECT_EQ(first.GetNumPoints(), 0);
}

TEST_F(FenceCutTest, ACancelledVisibilityTestLeavesTheTagsAndThrows)
{
    CObjTriMesh cube = GridCube();
    for (CORVAPt& p : cube.m_vPoints)
        p.tag = 5;
    CObjTriMesh first, second;
    CORVAEditFunc::SetVisibilityFaultForTests(2, 0);
    EXPECT_THROW(CORVAEditFunc().SplitMeshByFence(cube, first, second, CCutObjDlg::ModeInside,
                                                  Fence(-1.5f, -1.5f, 1.5f, 1.5f)),
                 CCancelException);
    CORVAEditFunc::SetVisibilityFaultForTests(0, -1);
    for (const CORVAPt& p : cube.m_vPoints)
        ASSERT_EQ(p.tag, 5);
}

// ---- the command ---------------------------------------------------------------------------

TEST_F(FenceCutTest, TheCommandAddsResultsByReturnCodeInOneUndoStep)
{
    // A cloud split in two (keep off: the source leaves), a mesh that the
    // fence misses (mode 2: one result, "Split"), a cloud wholly inside
    // (second result empty: "Split"), and a line, which passes.
    auto makeCloud = [](std::initializer_list<CORVAPt> points) {
        auto cloud = std::make_unique<CObjPtCloud>();
        for (const CORVAPt& p : points)
            cloud->AddPoint(p);
        cloud->ComputeBoundingBox();
        return cloud;
    };
    CObjPtCloud* split = Add(makeCloud({At(0, 0, 0), At(9, 9, 0)}), "Scan");
    split->SetDisplayMode(4);
    auto far = std::make_unique<CObjTriMesh>(GridCube());
    for (CORVAPt& p : far->m_vPoints)
        p.x += 20.0f;
    far->ComputeBoundingBox();
    CObjTriMesh* missed = Add(std::move(far), "Far");
    CObjPtCloud* inner = Add(makeCloud({At(1, 1, 0)}), "Inner");
    CObjLine* line = Add(std::make_unique<CObjLine>(0), "Line");
    const std::vector<CORVAObject*> before = Objects();

    AnswerCut(CCutObjDlg::ModeSplit, false);
    CORVAEditFunc().CutObjectsByFence({split, missed, inner, line}, Fence(-2, -2, 2, 2));
    ASSERT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(UndoLabel(), "Cut");
    std::vector<std::string> names;
    for (CORVAObject* o : Objects())
        names.push_back(o->GetDisplayName());
    ASSERT_EQ(names.size(), 5u) << ::testing::PrintToString(names);
    const std::vector<CORVAObject*> all = Objects();
    EXPECT_NE(std::find(all.begin(), all.end(), line), all.end());
    int splitParts = 0;
    for (CORVAObject* o : all) {
        if (o == line)
            continue;
        EXPECT_EQ(o->GetStatus().rfind("Split", 0), 0u) << o->GetStatus();
        if (o->GetName() == "Scan") {
            ++splitParts;
            EXPECT_EQ(o->GetDisplayMode(), 4);
            if (o->GetStatus() == "Split_2") {
                EXPECT_EQ(o->GetMosaicIndex(), o->GetId());
            }
        }
    }
    EXPECT_EQ(splitParts, 2);

    tools.doc.m_Undo.Undo();
    std::vector<CORVAObject*> after = Objects();
    std::sort(after.begin(), after.end());
    std::vector<CORVAObject*> expected = before;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
}

TEST_F(FenceCutTest, TheCommandOnAClosedMeshKeepsTheBackAndUndoes)
{
    CObjTriMesh* cube = Add(std::make_unique<CObjTriMesh>(GridCube()), "Model");
    AnswerCut(CCutObjDlg::ModeInside, false);
    CORVAEditFunc().CutObjectsByFence({cube}, Fence(-1.5f, -1.5f, 1.5f, 1.5f));
    ASSERT_TRUE(tools.services.ui.Done());
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* cut = dynamic_cast<CObjTriMesh*>(objects[0]);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetStatus(), "Cut");
    EXPECT_EQ(cut->GetNumTriangles(), 184);
    EXPECT_EQ(CheckMesh(*cut).boundaryEdges, 8);
    tools.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});

    // Wholly inside in mode 0: nothing is added and the source stays, whatever the keep flag.
    AnswerCut(CCutObjDlg::ModeInside, false);
    CORVAEditFunc().CutObjectsByFence({cube}, Fence(-3, -3, 3, 3));
    ASSERT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
}

TEST_F(FenceCutTest, EqualNamesOfTwoSplitMeshesAreNumbered)
{
    CObjTriMesh* a = Add(std::make_unique<CObjTriMesh>(GridCube()), "Jaw");
    CObjTriMesh* b = Add(std::make_unique<CObjTriMesh>(GridCube()), "Jaw");
    AnswerCut(CCutObjDlg::ModeSplit, true);
    CORVAEditFunc().CutObjectsByFence({a, b}, Fence(-1.5f, -1.5f, 1.5f, 1.5f));
    ASSERT_TRUE(tools.services.ui.Done());
    std::vector<std::string> names;
    for (CORVAObject* o : Objects())
        names.push_back(o->GetDisplayName());
    ASSERT_EQ(names.size(), 6u);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << ::testing::PrintToString(names);
}

TEST_F(FenceCutTest, ACancelledCutChangesNothingAndSaysNothing)
{
    CObjTriMesh* cube = Add(std::make_unique<CObjTriMesh>(GridCube()), "Model");
    tools.doc.BeginUndoStep("Earlier");
    const int updates = tools.views.updates;
    // Cancel in the dialog, and an answer without a mode.
    tools.services.ui.ExpectDialog(CCutObjDlg::IDD, [](DialogModel&) { return false; });
    CORVAEditFunc().CutObjectsByFence({cube}, Fence(-1.5f, -1.5f, 1.5f, 1.5f));
    tools.services.ui.ExpectDialog(CCutObjDlg::IDD, [](DialogModel& m) {
        m.SetChoice(CCutObjDlg::IDC_INSIDE, -1);
        return true;
    });
    CORVAEditFunc().CutObjectsByFence({cube}, Fence(-1.5f, -1.5f, 1.5f, 1.5f));
    // Escape in the visibility test, and a failure there.
    for (const int kind : {2, 3}) {
        SCOPED_TRACE(kind);
        AnswerCut(CCutObjDlg::ModeInside, false);
        CORVAEditFunc::SetVisibilityFaultForTests(kind, 0);
        CORVAEditFunc().CutObjectsByFence({cube}, Fence(-1.5f, -1.5f, 1.5f, 1.5f));
        CORVAEditFunc::SetVisibilityFaultForTests(0, -1);
    }
    ASSERT_TRUE(tools.services.ui.Done());
    EXPECT_TRUE(tools.services.ui.Messages().empty());
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Earlier");
    EXPECT_EQ(tools.views.updates, updates);
    EXPECT_EQ(tools.views.Main().cursorMode, 0);
    // A fence of two points asks nothing.
    CObjPtCloud two;
    two.AddPoint(At(0, 0, 0));
    two.AddPoint(At(1, 1, 0));
    CORVAEditFunc().CutObjectsByFence({cube}, two);
    EXPECT_TRUE(tools.services.ui.Done());
}
