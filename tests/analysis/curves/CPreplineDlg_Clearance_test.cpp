// The curve tool's clearance map on the synthetic jaw with an antagonist
// above it, driven through the tool's keys (A switches the map, Enter cycles
// the antagonist's display) and the views' protocol.
//
// The antagonist is the jaw's ridge offset along its normals: 0.5 mm into
// the jaw where x < 0 (so that the jaw there lies inside it: covered) and
// 1.5 mm out of it where x >= 0. The camera looks down -z onto the front of
// the arch (40 pixels per mm); the cast border is a loop of radius 4 mm.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/AntagonistDisplay.h"
#include "analysis/curves/CPreplineDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;

constexpr float kPi = 3.14159265f;
constexpr float kCentreX = 0.0f;
constexpr float kCentreY = 32.4f;
constexpr float kHalfView = 10.0f;
constexpr int kViewPixels = 800;
constexpr float kLoopRadius = 4.0f;
constexpr float kCoveredDepth = 0.5f;
constexpr float kRoom = 1.5f;

struct Pixel {
    int x, y;
};

// The ridge of a jaw (triangles near the front of the arch, high up) offset
// along the normals: -depth where x < 0, +room elsewhere.
CObjTriMesh MakeAntagonist(const CObjTriMesh& jaw, float depth, float room)
{
    float zTop = -1e9f;
    for (const CORVAPt& p : jaw.m_vPoints)
        if (std::fabs(p.x - kCentreX) < 1.0f && std::fabs(p.y - kCentreY) < 1.0f)
            zTop = std::max(zTop, p.z);
    const auto near = [&](const CORVAPt& p) {
        return std::fabs(p.x - kCentreX) < 7.0f && std::fabs(p.y - kCentreY) < 7.0f && p.z > zTop - 3.0f;
    };
    CObjTriMesh antagonist;
    antagonist.m_vPoints = jaw.m_vPoints;
    for (CORVAPt& p : antagonist.m_vPoints) {
        const float d = p.x < 0.0f ? -depth : room;
        p.x += d * p.nx;
        p.y += d * p.ny;
        p.z += d * p.nz;
    }
    for (const CORVAMeshTri& t : jaw.m_vTriangles)
        if (near(jaw.m_vPoints[static_cast<size_t>(t.i0)]) && near(jaw.m_vPoints[static_cast<size_t>(t.i1)]) &&
            near(jaw.m_vPoints[static_cast<size_t>(t.i2)]))
            antagonist.m_vTriangles.push_back(t);
    antagonist.RemoveUnusedVertices();
    antagonist.UpdateNormals();
    antagonist.ComputeBoundingBox();
    return antagonist;
}

class ClearanceMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto jaw = std::make_unique<CObjTriMesh>(orvena::test::MakeSyntheticJaw(25000));
        m_pJaw = jaw.get();
        td.doc.AddObject(nullptr, jaw.release(), 0);
        m_pJaw->SetName("WorkModel");
        td.views.Main().LookDownZ(kCentreX, kCentreY, kHalfView, kViewPixels, kViewPixels);
    }

    void TearDown() override
    {
        if (!token.expired())
            tool->OnCancel();
        tool = nullptr;
    }

    CObjTriMesh* AddAntagonist()
    {
        auto* antagonist = new CObjTriMesh(MakeAntagonist(*m_pJaw, kCoveredDepth, kRoom));
        td.doc.AddObject(nullptr, antagonist, 0);
        antagonist->SetName("Antagonist");
        antagonist->SetDisplayMode(6);
        antagonist->m_fTransparency = 0.3f;
        return antagonist;
    }

    CPreplineDlg* Open(int type)
    {
        tool = new CPreplineDlg;
        token = tool->LifeToken();
        tool->SetCurveType(type);
        tool->SetObjectList({m_pJaw});
        tool->Create(CPreplineDlg::TemplateId);
        return tool;
    }

    Pixel ToClient(float x, float y) const
    {
        Pixel p{0, 0};
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, p.x, p.y);
        return p;
    }
    Pixel OnLoop(float degrees, float radius) const
    {
        const float a = degrees * kPi / 180.0f;
        return ToClient(kCentreX + radius * std::cos(a), kCentreY + radius * std::sin(a));
    }
    void Click(Pixel p)
    {
        tool->OnMouseMove(p.x, p.y, 0);
        tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
        tool->OnLButtonUp(p.x, p.y, 0);
    }
    // A freehand loop in plane mode, closed on its start.
    void DrawLoop(float radius = kLoopRadius)
    {
        tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
        for (int a = 0; a <= 330; a += 30)
            Click(OnLoop(static_cast<float>(a), radius));
        const Pixel start = OnLoop(0.0f, radius);
        tool->OnMouseMove(start.x, start.y, 0);
        // A later stroke is ended by the view leaving its interaction mode.
        if (tool->m_bNearStart)
            Click(start);
        else
            td.views.Main().EndInteractionMode(true);
        ASSERT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    }
    bool Key(int key) { return tool->PreTranslateKey(key); }

    // The map's vertex nearest to (x, y) seen from above.
    const CORVAPt& MapVertexNear(float x, float y) const
    {
        const CORVAPt* best = nullptr;
        float bestD = 1e9f;
        for (const CORVAPt& p : tool->m_ClearanceMesh.m_vPoints) {
            const float d = std::hypot(p.x - x, p.y - y);
            if (d < bestD) {
                bestD = d;
                best = &p;
            }
        }
        return *best;
    }

    ToolDocument td;
    CObjTriMesh* m_pJaw = nullptr;
    CPreplineDlg* tool = nullptr;
    std::weak_ptr<char> token;
};

// ---- colours ---------------------------------------------------------------------------------

TEST(ClearanceColour, RedYellowGreenAndDarkGreenByTheClearance)
{
    struct Case {
        int32_t tag;
        float r, g, b;
    };
    const Case cases[] = {
        {CPreplineDlg::ClearanceCovered, 1.0f, 0.0f, 0.0f},
        {0, 1.0f, 0.0f, 0.0f},
        {250, 1.0f, 0.25f, 0.0f},
        {1000, 1.0f, 1.0f, 0.0f},
        {1500, 0.5f, 1.0f, 0.0f},
        {2000, 0.0f, 1.0f, 0.0f},
        {2001, 0.0f, 1.0f, 0.0f},
        {1892000, 0.0f, 1.0f, 0.0f},
        {1892001, 0.0f, 0.5f, 0.0f},
        {CPreplineDlg::ClearanceNotMet, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        float rgb[3] = {-1.0f, -1.0f, -1.0f};
        CPreplineDlg::ClearanceColour(c.tag, rgb);
        EXPECT_NEAR(rgb[0], c.r, 1e-6f) << c.tag;
        EXPECT_NEAR(rgb[1], c.g, 1e-6f) << c.tag;
        EXPECT_NEAR(rgb[2], c.b, 1e-6f) << c.tag;
    }
}

// ---- the map on the jaw -----------------------------------------------------------------------

// A cast border with an antagonist: A shows the map, which reads 0.000 (red)
// where the jaw lies inside the antagonist and about 1.500 where the
// antagonist is 1.5 mm away; every vertex lies 0.05 mm above its place on
// the jaw.
TEST_F(ClearanceMapTest, ACastBorderShowsTheAntagonistsClearanceOnA)
{
    CObjTriMesh* antagonist = AddAntagonist();
    Open(3);
    ASSERT_EQ(tool->m_pAntagonist, antagonist);
    DrawLoop();
    ASSERT_EQ(td.app.m_nSharedToolState, 2);

    EXPECT_TRUE(Key('A'));
    ASSERT_EQ(tool->m_bClearanceMap, 1);
    EXPECT_EQ(td.app.m_nSharedToolState, 3);
    EXPECT_EQ(antagonist->GetVisible(), 0);
    EXPECT_EQ(td.services.status.GetText(1),
              "Freehand, correct, accept or cancel contour definition, ENTER to toggle antagonist");
    EXPECT_EQ(tool->keyHelp, std::vector<std::string>{"Enter: Toggle antagonist"});
    const CObjTriMesh& map = tool->m_ClearanceMesh;
    ASSERT_GT(map.GetNumTriangles(), 100);
    for (const CORVAPt& p : map.m_vPoints)
        EXPECT_LE(std::hypot(p.x - kCentreX, p.y - kCentreY), kLoopRadius + 0.3f);

    // Covered side.
    const CORVAPt& covered = MapVertexNear(-2.0f, kCentreY);
    EXPECT_EQ(covered.tag, CPreplineDlg::ClearanceCovered);
    float rgb[3];
    CPreplineDlg::ClearanceColour(covered.tag, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
    EXPECT_EQ(rgb[1], 0.0f);
    const Pixel left = ToClient(-2.0f, kCentreY);
    EXPECT_EQ(tool->GetClearanceAt(left.x, left.y), 0.0f);
    tool->OnMouseMove(left.x, left.y, 0);
    EXPECT_EQ(tool->m_strLabel, "0.000");

    // The side with room.
    const CORVAPt& roomy = MapVertexNear(2.0f, kCentreY);
    EXPECT_NEAR(roomy.tag, 1500, 30);
    const Pixel right = ToClient(2.0f, kCentreY);
    EXPECT_NEAR(tool->GetClearanceAt(right.x, right.y), 1.5f, 0.03f);
    tool->OnMouseMove(right.x, right.y, 0);
    ASSERT_EQ(tool->m_strLabel.size(), 5u);
    EXPECT_NEAR(std::stof(tool->m_strLabel), 1.5f, 0.03f);
    // The label is drawn at the hit on the map, which lies 0.05 mm above the jaw.
    EXPECT_NEAR(tool->m_fLabelPoint[0], 2.0f, 0.05f);
    EXPECT_NEAR(tool->m_fLabelPoint[1], kCentreY, 0.05f);

    // Off the map: no label; nothing under the pointer reads -1.
    const Pixel outside = ToClient(kCentreX + 6.0f, kCentreY + 6.0f);
    tool->OnMouseMove(outside.x, outside.y, 0);
    EXPECT_EQ(tool->m_strLabel, "");
    EXPECT_EQ(tool->GetClearanceAt(outside.x, outside.y), -1.0f);

    // Every vertex lies 0.05 along its normal (in double precision) above
    // its place on the jaw.
    int lifted = 0;
    for (const CORVAPt& p : map.m_vPoints) {
        if (std::hypot(p.x - kCentreX, p.y - kCentreY) > kLoopRadius - 0.5f)
            continue;
        const CORVAPt* source = nullptr;
        for (const CORVAPt& q : m_pJaw->m_vPoints)
            if (std::hypot(q.x - p.x, q.y - p.y, q.z - p.z) < 0.06f)
                source = &q;
        ASSERT_NE(source, nullptr) << p.x << " " << p.y << " " << p.z;
        EXPECT_EQ(p.x, static_cast<float>(static_cast<double>(source->x) + 0.05 * static_cast<double>(p.nx)));
        EXPECT_EQ(p.y, static_cast<float>(static_cast<double>(source->y) + 0.05 * static_cast<double>(p.ny)));
        EXPECT_EQ(p.z, static_cast<float>(static_cast<double>(source->z) + 0.05 * static_cast<double>(p.nz)));
        ++lifted;
    }
    EXPECT_GT(lifted, 50);

    // Off again: state 2, guidance 202, the antagonist as it was.
    tool->OnKeyDown('a', 1, 0);
    EXPECT_EQ(tool->m_bClearanceMap, 0);
    EXPECT_EQ(td.app.m_nSharedToolState, 2);
    EXPECT_EQ(td.services.status.GetText(1), "Freehand, correct, accept or cancel contour definition");
    EXPECT_TRUE(tool->keyHelp.empty());
    EXPECT_EQ(tool->m_strLabel, "");
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_EQ(antagonist->GetDisplayMode(), 6);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.3f);
    // Moves no longer read the map.
    tool->OnMouseMove(right.x, right.y, 0);
    EXPECT_EQ(tool->m_strLabel, "");
}

// Enter does nothing while the map is off; with it on, five presses step the
// antagonist through 0.75, 0.5, 0.25 transparent, opaque and hidden again.
TEST_F(ClearanceMapTest, EnterCyclesTheAntagonistOnlyWhileTheMapIsOn)
{
    CObjTriMesh* antagonist = AddAntagonist();
    Open(4);
    DrawLoop();
    EXPECT_TRUE(Key(CPreplineDlg::KeyEnter));
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_EQ(antagonist->GetDisplayMode(), 6);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.3f);

    ASSERT_TRUE(Key('A'));
    struct Step {
        int visible;
        int mode;
        float transparency;
    };
    const Step steps[] = {{1, 11, 0.75f}, {1, 11, 0.5f},  {1, 11, 0.25f},
                          {1, 12, 0.25f}, {0, 12, 0.25f}, {1, 11, 0.75f}};
    for (const Step& step : steps) {
        tool->OnKeyDown(CPreplineDlg::KeyEnter, 1, 0);
        EXPECT_EQ(antagonist->GetVisible(), step.visible) << tool->m_nDisplayCycle;
        EXPECT_EQ(antagonist->GetDisplayMode(), step.mode) << tool->m_nDisplayCycle;
        EXPECT_FLOAT_EQ(antagonist->m_fTransparency, step.transparency) << tool->m_nDisplayCycle;
    }
    // Switching on again starts the cycle afresh, hidden.
    ASSERT_TRUE(Key('A'));
    ASSERT_TRUE(Key('A'));
    EXPECT_EQ(tool->m_nDisplayCycle, 0);
    EXPECT_EQ(antagonist->GetVisible(), 0);
    Key(CPreplineDlg::KeyEnter);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.75f);

    // The end restores the antagonist and the tool state.
    tool->OnCancel();
    tool = nullptr;
    EXPECT_EQ(td.app.m_nSharedToolState, 0);
    EXPECT_EQ(antagonist->GetVisible(), 1);
    EXPECT_EQ(antagonist->GetDisplayMode(), 6);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.3f);
}

// Without an antagonist A is not the tool's key and the map stays off; Enter
// is still consumed (it never presses Accept).
TEST_F(ClearanceMapTest, WithoutAnAntagonistTheKeysLeaveTheMapOff)
{
    for (int type : {3, 11}) {
        SCOPED_TRACE(type);
        Open(type);
        DrawLoop();
        EXPECT_FALSE(Key('A'));
        EXPECT_FALSE(Key('a'));
        tool->ToggleClearanceMap();
        EXPECT_TRUE(Key(CPreplineDlg::KeyEnter));
        EXPECT_EQ(tool->m_bClearanceMap, 0);
        EXPECT_EQ(tool->m_ClearanceMesh.GetNumPoints(), 0);
        EXPECT_EQ(td.app.m_nSharedToolState, 0);
        tool->OnCancel();
        tool = nullptr;
    }
    // Another curve type does not look for the antagonist at all.
    AddAntagonist();
    Open(11);
    DrawLoop();
    EXPECT_FALSE(Key('A'));
    EXPECT_EQ(tool->m_bClearanceMap, 0);
}

// The map follows every change of the working curve: a new stroke, the
// offset, "<--" and "-->"; a change with the map off leaves it alone.
TEST_F(ClearanceMapTest, TheMapIsRecomputedAfterEveryChangeOfTheCurve)
{
    AddAntagonist();
    Open(3);
    DrawLoop();
    ASSERT_TRUE(Key('A'));
    const auto extentX = [&] {
        tool->m_ClearanceMesh.ComputeBoundingBox();
        float x0, x1, y0, y1, z0, z1;
        tool->m_ClearanceMesh.GetBoundingBox(x0, x1, y0, y1, z0, z1);
        return tool->m_ClearanceMesh.GetNumPoints() > 0 ? x1 - x0 : 0.0f;
    };
    const float wide = extentX();
    EXPECT_NEAR(wide, 2.0f * kLoopRadius, 0.5f);

    DrawLoop(5.0f);
    EXPECT_NEAR(extentX(), 10.0f, 0.5f);
    // A finished stroke keeps the tool state of the map.
    EXPECT_EQ(td.app.m_nSharedToolState, 3);
    tool->OnCommand(CPreplineDlg::IdStepBack, NotifyClicked);
    EXPECT_NEAR(extentX(), wide, 1e-4f);
    tool->OnCommand(CPreplineDlg::IdStepForward, NotifyClicked);
    EXPECT_NEAR(extentX(), 10.0f, 0.5f);

    const float before = extentX();
    tool->GetWindow()->SetItemText(CPreplineDlg::IdOffset, "0.500");
    tool->OnCommand(CPreplineDlg::IdOffset, NotifyKillFocus);
    EXPECT_GT(std::fabs(extentX() - before), 0.2f);

    // The label of a former map is gone after a recomputation.
    const Pixel centre = ToClient(1.0f, kCentreY);
    tool->OnMouseMove(centre.x, centre.y, 0);
    EXPECT_FALSE(tool->m_strLabel.empty());
    tool->OnCommand(CPreplineDlg::IdStepBack, NotifyClicked);
    EXPECT_EQ(tool->m_strLabel, "");

    // "Freehand" empties the map and its label; a change with the map off
    // leaves the mesh alone.
    tool->OnMouseMove(centre.x, centre.y, 0);
    ASSERT_FALSE(tool->m_strLabel.empty());
    tool->OnCommand(CPreplineDlg::IdFreehand, NotifyClicked);
    EXPECT_EQ(tool->m_ClearanceMesh.GetNumPoints(), 0);
    EXPECT_EQ(tool->m_strLabel, "");
    ASSERT_TRUE(Key('A'));
    ASSERT_EQ(tool->m_bClearanceMap, 0);
    DrawLoop(5.0f);
    EXPECT_EQ(tool->m_ClearanceMesh.GetNumPoints(), 0);
}

// The map's vertex loop gives the same tags and positions on 1 and 16 threads.
TEST_F(ClearanceMapTest, TagsAreTheSameOnOneAndSixteenThreads)
{
    CObjTriMesh antagonist = MakeAntagonist(*m_pJaw, kCoveredDepth, kRoom);
    antagonist.GetMeshGrid(antagonist.GetAverageEdgeLength());
    std::vector<CObjTriMesh> results;
    for (int threads : {1, 16}) {
        orvena::objects::SetMeshLoopThreadOverride(threads);
        CObjTriMesh map = *m_pJaw;
        CPreplineDlg::TagClearance(map, &antagonist);
        results.push_back(std::move(map));
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    int covered = 0, measured = 0, notMet = 0;
    for (size_t v = 0; v < results[0].m_vPoints.size(); ++v) {
        const CORVAPt& a = results[0].m_vPoints[v];
        const CORVAPt& b = results[1].m_vPoints[v];
        ASSERT_EQ(a.tag, b.tag) << v;
        ASSERT_EQ(a.x, b.x) << v;
        ASSERT_EQ(a.y, b.y) << v;
        ASSERT_EQ(a.z, b.z) << v;
        covered += a.tag == CPreplineDlg::ClearanceCovered ? 1 : 0;
        notMet += a.tag == CPreplineDlg::ClearanceNotMet ? 1 : 0;
        measured += a.tag >= 0 && a.tag != CPreplineDlg::ClearanceNotMet ? 1 : 0;
    }
    EXPECT_GT(covered, 0);
    EXPECT_GT(measured, 0);
    EXPECT_GT(notMet, 0);
}

// The shared cycle: a table of counters and what each step shows.
TEST(AntagonistDisplay, FiveStepsFromHiddenToOpaque)
{
    CObjTriMesh antagonist;
    antagonist.SetDisplayMode(6);
    antagonist.m_fTransparency = 0.3f;
    int32_t counter = 0;
    const int visible[] = {1, 1, 1, 1, 0};
    const int modes[] = {11, 11, 11, 12, 12};
    const float transparency[] = {0.75f, 0.5f, 0.25f, 0.25f, 0.25f};
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 5; ++k) {
            orvena::analysis::CycleAntagonistDisplay(antagonist, counter);
            EXPECT_EQ(counter, (k + 1) % 5);
            EXPECT_EQ(antagonist.GetVisible(), visible[k]) << k;
            EXPECT_EQ(antagonist.GetDisplayMode(), modes[k]) << k;
            EXPECT_FLOAT_EQ(antagonist.m_fTransparency, transparency[k]) << k;
        }
}

}   // namespace
