// The shortest-path tool through the views' protocol: picks in client pixels
// through the CPU camera, the second of each pair with Ctrl, Shift or no
// modifier, and a third pick that starts a new pair.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DijkstraReference.h"
#include "analysis/curves/CORVACalcAStar.h"
#include "analysis/curves/CORVACalcAStarEC.h"
#include "analysis/curves/CORVACalcDijkstra.h"
#include "analysis/curves/CShortestPathDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::GLContext;
using orvena::test::ToolDocument;

// Client (x, y) of the 100 x 100 main view shows world (x - 50, 50 - y).
constexpr int kFirst[2] = {35, 55}, kSecond[2] = {62, 41}, kThird[2] = {50, 64}, kFourth[2] = {41, 33};

// Fixture with one mesh the tool may pick on and a second that is left out of its object list. gl
// is declared before tools, so the document is destroyed while the GL context still exists. The
// meshes are handed to the document, and the fixture never deletes them itself.
class ShortestPathToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.IsValid()) << gl.Error();
        ASSERT_TRUE(gl.MakeCurrent());
        // One pixel is one world unit here, so kFirst (35, 55) is world (-15, -5), kSecond is (12,
        // 9), kThird (0, -14) and kFourth (-9, 17), all within the mesh's ±20.
        tools.views.Main().LookDownZ(0.0f, 0.0f, 50.0f, 100, 100);
        // A wavy 16 x 16 grid over [-20, 20]², so that the curvature costs
        // vary and the three methods differ.
        mesh = new CObjTriMesh(orvena::test::MakeGrid(16, 16));
        // Grid coordinates 0 to 16 become -20 to 20 (16 * 2.5 - 20 = 20). z comes last because it
        // is computed from the already scaled x and y.
        for (CORVAPt& p : mesh->m_vPoints) {
            p.x = -20.0f + p.x * 2.5f;
            p.y = -20.0f + p.y * 2.5f;
            p.z = 1.5f * std::sin(p.x * 0.3f) * std::cos(p.y * 0.25f);
        }
        // Normals and box depend on the points, so both are refreshed after the points have moved.
        mesh->UpdateNormals();
        mesh->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, mesh, 0);
        // A small patch raised to z = 10, above the wave's peak of 1.5. It covers x and y from 0
        // to 2, where none of the four pick positions falls.
        other = new CObjTriMesh(orvena::test::MakeGrid(2, 2));
        for (CORVAPt& p : other->m_vPoints)
            p.z = 10.0f;
        other->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, other, 0);
    }

    CShortestPathDlg* Open()
    {
        auto* tool = new CShortestPathDlg;
        tool->SetObjectList({mesh});
        tool->Create(CInteractionDlg::EmptyTemplate);
        return tool;
    }
    static void Pick(CShortestPathDlg* tool, const int* at, int modifiers)
    {
        tool->PickAndNotify(at[0], at[1], MouseKeyLeft | modifiers);
    }
    // Floats are compared exactly: the expected curve comes from the same finder with the same
    // input, so a difference in any position or tag counts. Normals and colours are not compared.
    static bool SameCurve(const CObjPtCloud& a, const CObjPtCloud& b)
    {
        if (a.GetNumPoints() != b.GetNumPoints())
            return false;
        for (size_t i = 0; i < a.m_vPoints.size(); ++i) {
            const CORVAPt &p = a.m_vPoints[i], &q = b.m_vPoints[i];
            if (p.x != q.x || p.y != q.y || p.z != q.z || p.tag != q.tag)
                return false;
        }
        return true;
    }
    static float Gap(const CORVAPt& p, const float* q)
    {
        return std::sqrt((p.x - q[0]) * (p.x - q[0]) + (p.y - q[1]) * (p.y - q[1]) + (p.z - q[2]) * (p.z - q[2]));
    }

    GLContext gl{100, 100};
    ToolDocument tools;
    CObjTriMesh* mesh = nullptr;
    CObjTriMesh* other = nullptr;
};

TEST_F(ShortestPathToolTest, OpensWithTheKeyHintAndPicksOnTheMesh)
{
    CShortestPathDlg* tool = Open();
    EXPECT_EQ(tools.views.Current(), tool);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);
    EXPECT_FALSE(tools.views.Main().GetAllowClearTemporary());
    EXPECT_EQ(tools.services.status.GetText(1), "LMB to pick, mouse to transform view, DoubleClick LMB to end");
    EXPECT_EQ(tool->m_ResultCurve.GetDisplayMode(), 5);
    // The mask keeps both bits, so equality demands spheres on and closed off: the path is drawn
    // as an open line.
    EXPECT_EQ(tool->m_ResultCurve.m_cDrawFlags & (CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres),
              CObjPtCloud::drawSpheres);
    // Empty space picks nothing.
    tool->PickAndNotify(2, 2, MouseKeyLeft);
    // Client (2, 2) shows world (-48, 48), far outside the mesh.
    EXPECT_EQ(tool->m_nPickState, CShortestPathDlg::StateNone);
    Pick(tool, kFirst, 0);
    EXPECT_EQ(tool->m_nPickState, CShortestPathDlg::StateOnePick);
    // Pixel 35 gives 35 - 50 = -15 and pixel 55 gives 50 - 55 = -5; the tolerance of 0.6 leaves
    // room for half a pixel.
    EXPECT_NEAR(tool->m_fCurrentPick[0], -15.0f, 0.6f);
    EXPECT_NEAR(tool->m_fCurrentPick[1], -5.0f, 0.6f);
    // A pick the views report on another object changes nothing.
    const float elsewhere[3] = {0.5f, 0.5f, 10.0f};
    // Calls the handler directly with a point on the raised patch, so the tool itself has to
    // notice that the object is not in its list.
    tool->OnObjectPicked(other, -1, 0, elsewhere, MouseKeyLeft);
    EXPECT_EQ(tool->m_nPickState, CShortestPathDlg::StateOnePick);
    tool->Draw();
    Pick(tool, kSecond, 0);
    EXPECT_EQ(tool->m_nPickState, CShortestPathDlg::StatePair);
    tool->Draw();
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(tools.views.Main().GetAllowClearTemporary());
}

// Each pair against its path finder run on its own with the tool's picks.
TEST_F(ShortestPathToolTest, TheSecondPicksModifierChoosesTheMethodAndAThirdPickStartsANewPair)
{
    enum Method { CurvatureAStar, EdgeNodeAStar, Dijkstra };
    struct Case {
        const char* name;
        int modifiers;
        Method method;
    };
    // The order matters: the comparisons after the loop address the stored curves by these
    // indices. The last row shows that Ctrl wins when both keys are held.
    const Case cases[] = {
        {"plain: curvature A*", 0, CurvatureAStar},
        {"Shift: edge-node A*", MouseKeyShift, EdgeNodeAStar},
        {"Ctrl: Dijkstra", MouseKeyControl, Dijkstra},
        {"Ctrl and Shift: Dijkstra", MouseKeyControl | MouseKeyShift, Dijkstra},
    };
    std::vector<CObjPtCloud> curves;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CShortestPathDlg* tool = Open();
        Pick(tool, kFirst, c.modifiers);   // the first pick's keys do not matter
        Pick(tool, kSecond, c.modifiers);
        ASSERT_EQ(tool->m_nPickState, CShortestPathDlg::StatePair);
        const CObjPtCloud& curve = tool->m_ResultCurve;
        // Two picked ends and at least one point between them; a shorter path would make the
        // comparisons below say little.
        ASSERT_GE(curve.GetNumPoints(), 3);
        // After the second pick the earlier one has moved to m_fPreviousPick. Both pointers refer
        // to the tool's own values, which the third pick changes, so they are used before it.
        const float* first = tool->m_fPreviousPick;
        const float* second = tool->m_fCurrentPick;

        CObjPtCloud expected;
        if (c.method == CurvatureAStar) {
            CORVACalcAStar astar;
            astar.Initialize(mesh, CORVACalcAStar::costCurvature, 0);
            // The sign is selected between Initialize and FindPath, from the triangle of the first
            // pick, where the path starts.
            astar.SelectCurvatureSign(tool->m_nPreviousTriangle);
            ASSERT_EQ(astar.FindPath(tool->m_nPreviousTriangle, first, tool->m_nCurrentTriangle, second, expected, 1),
                      0);
        } else if (c.method == EdgeNodeAStar) {
            CORVACalcAStarEC astar;
            astar.Initialize(mesh, 3, 0);
            ASSERT_EQ(astar.FindPath(tool->m_nPreviousTriangle, first, tool->m_nCurrentTriangle, second, expected), 0);
        } else {
            CORVACalcDijkstra().FindPath(mesh, tool->m_nPreviousTriangle, first, tool->m_nCurrentTriangle, second,
                                         expected);
            // The same vertices as the list-scan search.
            const orvena::test::ReferencePath reference = orvena::test::ReferenceDijkstra(*mesh, first, second);
            ASSERT_TRUE(reference.sound);
            std::vector<int> vertices;
            // The first and last points are the picks themselves, not mesh vertices, so only the
            // inner tags are collected. Writing i + 1 < size avoids the wrap-around that size - 1
            // would give on an empty curve.
            for (size_t i = 1; i + 1 < curve.m_vPoints.size(); ++i)
                vertices.push_back(curve.m_vPoints[i].tag);
            EXPECT_EQ(vertices, reference.vertices);
        }
        EXPECT_TRUE(SameCurve(curve, expected));
        // Dijkstra runs from the second pick back to the first, the A* paths forward.
        const bool backwards = c.method == Dijkstra;
        EXPECT_LT(Gap(curve.m_vPoints.front(), backwards ? second : first), 1e-5f);
        EXPECT_LT(Gap(curve.m_vPoints.back(), backwards ? first : second), 1e-5f);
        // Stored as a copy, because the third pick empties the tool's curve.
        curves.push_back(curve);

        // The third pick clears the path and becomes the first of a new pair.
        Pick(tool, kThird, c.modifiers);
        EXPECT_EQ(tool->m_nPickState, CShortestPathDlg::StateOnePick);
        EXPECT_EQ(tool->m_ResultCurve.GetNumPoints(), 0);
        EXPECT_NEAR(tool->m_fCurrentPick[1], -14.0f, 0.6f);
        Pick(tool, kFourth, 0);
        EXPECT_EQ(tool->m_nPickState, CShortestPathDlg::StatePair);
        // The fourth pick has no modifier, so each case ends with the curvature A*, which runs
        // forward and starts at the third pick, now the previous one.
        EXPECT_LT(Gap(tool->m_ResultCurve.m_vPoints.front(), tool->m_fPreviousPick), 1e-5f);
        EXPECT_NEAR(tool->m_fPreviousPick[1], -14.0f, 0.6f);
        EXPECT_NEAR(tool->m_fCurrentPick[0], -9.0f, 0.6f);
        // Closes the tool, so that the next case opens with no tool current.
        tool->OnKeyDown(VirtualKeyEscape, 1, 0);
        ASSERT_EQ(tools.views.Current(), nullptr);
    }
    // The three methods give three different paths here.
    EXPECT_FALSE(SameCurve(curves[0], curves[1]));
    EXPECT_FALSE(SameCurve(curves[0], curves[2]));
    // Ctrl alone and Ctrl with Shift must give the same path, point for point.
    EXPECT_TRUE(SameCurve(curves[2], curves[3]));
}

}   // namespace
