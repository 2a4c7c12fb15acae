// The expose-undercuts tool, headless through the element protocol.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjTriMesh.h"
#include "objects/document/CToolWindow.h"
#include "restorations/cast/CCastExposeUCDlg.h"
#include "restorations/cast/CastLatheShapes.h"
#include "support/ToolTestSupport.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

using orvena::test::cast::MakeLathe;

// The work model: a stem of radius 1.5 on a base under a cap of radius 3.
CObjTriMesh MakeWorkModel()
{
    // Each entry starts with a radius and a height, walked from the axis at the bottom to the axis
    // at the top. Radius 5 up to z = 1 is the base, 1.5 from 1 to 4 the stem, and 3 from 4 to 5.5
    // the cap.
    return MakeLathe({{0.0f, 0.0f, 1},
                      {5.0f, 0.0f, 64},
                      {5.0f, 1.0f, 64},
                      {1.5f, 1.0f, 64},
                      {1.5f, 4.0f, 64},
                      {3.0f, 4.0f, 64},
                      {3.0f, 5.5f, 64},
                      {0.0f, 5.5f, 1}});
}

// The blocked-out model: the undercut under the cap filled along +z.
CObjTriMesh MakeBlockedModel()
{
    // The wall runs straight at radius 3 from z = 1 to 5.5, so between z = 1 and 4 a layer 1.5
    // thick lies over the stem. That layer is what the strokes can take away.
    return MakeLathe(
        {{0.0f, 0.0f, 1}, {5.0f, 0.0f, 64}, {5.0f, 1.0f, 64}, {3.0f, 1.0f, 64}, {3.0f, 5.5f, 64}, {0.0f, 5.5f, 1}});
}

// Holds its own copies, so it stays valid whatever the tool does to the mesh. The comparison is
// exact, with no tolerance, because an input that is put back must not have been recomputed.
struct Snapshot {
    explicit Snapshot(const CObjTriMesh& m) : points(m.m_vPoints), triangles(m.m_vTriangles)
    {
        for (int k = 0; k < 6; ++k)
            box[k] = m.m_fBBox[k];
    }
    bool Same(const CObjTriMesh& m) const
    {
        if (m.m_vPoints.size() != points.size() || m.m_vTriangles.size() != triangles.size())
            return false;
        for (size_t i = 0; i < points.size(); ++i) {
            const CORVAPt& a = points[i];
            const CORVAPt& b = m.m_vPoints[i];
            if (a.x != b.x || a.y != b.y || a.z != b.z || a.tag != b.tag || a.colour != b.colour)
                return false;
        }
        for (size_t i = 0; i < triangles.size(); ++i) {
            const CORVAMeshTri& a = triangles[i];
            const CORVAMeshTri& b = m.m_vTriangles[i];
            if (a.i0 != b.i0 || a.i1 != b.i1 || a.i2 != b.i2)
                return false;
        }
        for (int k = 0; k < 6; ++k)
            if (box[k] != m.m_fBBox[k])
                return false;
        return true;
    }
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    float box[6];
};

class ExposeUndercutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        blocked = new CObjTriMesh(MakeBlockedModel());
        work = new CObjTriMesh(MakeWorkModel());
        blocked->SetName("BlockedModel");
        work->SetName("WorkModel");
        for (CORVAPt& p : work->m_vPoints)
            p.tag = 0;
        t.doc.AddObject(nullptr, blocked, 1);
        t.doc.AddObject(nullptr, work, 1);
        // The boxes must be up to date before the snapshots are taken, since Same compares them as
        // well.
        blocked->ComputeBoundingBox();
        work->ComputeBoundingBox();
        blockedBefore = std::make_unique<Snapshot>(*blocked);
        workBefore = std::make_unique<Snapshot>(*work);
        tool = new CCastExposeUCDlg;
        // This weak pointer expires with the tool. After OK or Cancel the raw tool pointer may
        // dangle, so ask this one before using it.
        life = tool->LifeToken();
        tool->SetModels(blocked, work);
        ASSERT_TRUE(tool->Create(CCastExposeUCDlg::TemplateId));
        ASSERT_EQ(tool->GetToolState(), 0);
    }
    void TearDown() override
    {
        // A tool that a test left open is closed here; one that has already ended is skipped, as
        // its pointer is no longer usable.
        if (!life.expired())
            tool->OnCancel();
        // The mesher hook is set through a static call, so a fake left behind by a test that
        // stopped early would still be there for the next one.
        CORVAExtMCGrid::SetMesherForTests({});
    }

    // A stroke along the stem's side seen from +x (the eye on +x): picks on
    // the blocked model's wall at radius 3 from angle a0 to a1 (degrees).
    void Stroke(float z, float a0, float a1, int steps)
    {
        // Makes steps + 1 picks, so steps must be above zero. From -30 to 30 degrees in 6 steps
        // they lie 10 degrees apart: the first starts the stroke and the other six cut.
        for (int i = 0; i <= steps; ++i) {
            const float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * 3.14159265f / 180.0f;
            const float hit[3] = {3.0f * std::cos(a), 3.0f * std::sin(a), z};
            const float eye[3] = {std::cos(a), std::sin(a), 0.0f};
            tool->SetPickFromHit(hit, 0, eye);
            if (i == 0)
                tool->StartStroke();
            else
                tool->CutAtPickPoint();
        }
        tool->RefreshPickMesh();
    }

    void SetField(int id, const std::string& text)
    {
        // Setting the text does not change the tool's value by itself; the lost-focus notice makes
        // it read the field.
        tool->GetWindow()->SetItemText(id, text);
        tool->OnCommand(id, NotifyKillFocus);
    }

    int CountInDocument(const CORVAObject* object) const
    {
        // Counts by address without reading the object, so one listed twice gives 2 and is not
        // mistaken for being present once.
        int n = 0;
        for (CORVAObject* o = t.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            n += o == object;
        return n;
    }

    orvena::test::ToolDocument t;
    CObjTriMesh* blocked = nullptr;
    CObjTriMesh* work = nullptr;
    std::unique_ptr<Snapshot> blockedBefore, workBefore;
    CCastExposeUCDlg* tool = nullptr;
    std::weak_ptr<char> life;
};

TEST_F(ExposeUndercutsTest, OpeningPutsTheRemeshedModelsInPlaceOfTheInputs)
{
    EXPECT_EQ(CountInDocument(blocked), 0);
    EXPECT_EQ(CountInDocument(work), 0);
    CObjTriMesh* modelled = tool->GetModelledMesh();
    ASSERT_NE(modelled, nullptr);
    EXPECT_EQ(CountInDocument(modelled), 1);
    EXPECT_EQ(CountInDocument(tool->GetWorkMesh()), 1);
    EXPECT_EQ(modelled->GetName(), "BlockedModel");
    EXPECT_EQ(modelled->GetStatus(), "Modelled");
    EXPECT_EQ(modelled->m_cDrawFlags, 5);
    EXPECT_EQ(tool->GetWorkMesh()->GetName(), "WorkModel");
    EXPECT_GT(modelled->GetNumTriangles(), 1000);
    EXPECT_EQ(tool->GetFieldText(CCastExposeUCDlg::IdRadius), "2.50");
    EXPECT_EQ(tool->GetFieldText(CCastExposeUCDlg::IdDepth), "0.50");
    // The inputs keep their own boxes.
    EXPECT_TRUE(blockedBefore->Same(*blocked));
    EXPECT_TRUE(workBefore->Same(*work));
}

TEST_F(ExposeUndercutsTest, StrokesStopAtTheWorkModelAndCancelRestoresBothInputs)
{
    // Deep enough to reach well past the stem's surface at radius 1.5.
    SetField(CCastExposeUCDlg::IdDepth, "2.5");
    // From the wall at radius 3, a cut 2.5 deep would end at radius 0.5, well inside the stem, if
    // the work model did not stop it.
    ASSERT_FLOAT_EQ(tool->GetDepth(), 2.5f);
    CObjTriMesh* modelled = tool->GetModelledMesh();
    const CObjTriMesh before = *modelled;
    // A stroke's first point only records its place.
    const float hit[3] = {3.0f, 0.0f, 2.5f};
    const float eye[3] = {1.0f, 0.0f, 0.0f};
    tool->SetPickFromHit(hit, 0, eye);
    EXPECT_EQ(tool->CutAtPickPoint(), 1);
    EXPECT_EQ(tool->GetStrokeState(), 0);
    EXPECT_EQ(modelled->GetNumTriangles(), before.GetNumTriangles());
    Stroke(2.5f, -30.0f, 30.0f, 6);

    // Material was taken out under the cap ...
    bool opened = false;
    // The region keeps 0.5 clear of the wall and the base. The blocked model has no surface in
    // there, so a mesh point found in it can only come from a cut.
    for (const CORVAPt& p : modelled->m_vPoints)
        if (p.z > 1.5f && p.z < 3.5f && p.x > 0.0f && std::hypot(p.x, p.y) < 2.5f)
            opened = true;
    EXPECT_TRUE(opened);
    // ... but nowhere more than a cell inside the work model.
    CObjTriMesh& w = *work;
    w.ComputeBoundingBox();
    int deep = 0;
    for (const CORVAPt& p : modelled->m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        float foot[3];
        const float r = std::hypot(p.x, p.y);
        const bool insideStem = p.z > 1.0f && p.z < 4.0f && r < 1.5f;
        const bool insideBase = p.z < 1.0f && r < 5.0f && p.z > 0.0f;
        if (!(insideStem || insideBase))
            continue;
        // A point inside is allowed if the work surface lies within one cell of it, with 1 percent
        // added as a margin. No surface found within that distance counts as too deep.
        if (!w.FindClosestPoint(q, CCastExposeUCDlg::CellSize * 1.01f, foot))
            ++deep;
    }
    EXPECT_EQ(deep, 0);

    tool->OnCancel();
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(CountInDocument(blocked), 1);
    EXPECT_EQ(CountInDocument(work), 1);
    EXPECT_EQ(t.doc.GetObjects().GetCount(), 2);
    EXPECT_TRUE(blockedBefore->Same(*blocked));
    EXPECT_TRUE(workBefore->Same(*work));
}

TEST_F(ExposeUndercutsTest, OkKeepsTheRemeshedModelInOneUndoStep)
{
    Stroke(2.5f, -20.0f, 20.0f, 4);
    // Fetched before OnOK, because the tool is gone afterwards while the mesh stays in the
    // document.
    CObjTriMesh* modelled = tool->GetModelledMesh();
    tool->OnOK();
    EXPECT_TRUE(life.expired());
    EXPECT_EQ(CountInDocument(modelled), 1);
    EXPECT_EQ(modelled->m_cDrawFlags, 1);
    EXPECT_EQ(modelled->m_nScanGridSize, 1);
    EXPECT_GT(modelled->GetNumTriangles(), 1000);
    EXPECT_EQ(t.doc.m_bChanged, 1);
    EXPECT_EQ(CountInDocument(blocked), 0);
    t.doc.m_Undo.Undo();
    EXPECT_EQ(CountInDocument(blocked), 1);
    EXPECT_EQ(CountInDocument(work), 1);
}

TEST_F(ExposeUndercutsTest, AFailedFinalMeshingCommitsNothingAndKeepsTheToolOpen)
{
    Stroke(2.5f, -20.0f, 20.0f, 4);
    CObjTriMesh* modelled = tool->GetModelledMesh();
    const size_t triangles = modelled->m_vTriangles.size();
    // The fake is installed after the stroke, so opening and cutting use the real mesher and only
    // the final meshing fails.
    CORVAExtMCGrid::SetMesherForTests([](CORVAExtMCGrid&, CObjTriMesh&, bool) { return -1; });
    t.services.ui.ExpectMessage("Finalizing failed!");
    tool->OnOK();
    EXPECT_TRUE(t.services.ui.Done());
    ASSERT_FALSE(life.expired());
    EXPECT_EQ(tool->GetToolState(), 0);
    EXPECT_EQ(modelled->m_vTriangles.size(), triangles);
    EXPECT_EQ(modelled->m_cDrawFlags, 5);
    EXPECT_EQ(t.doc.m_bChanged, 0);
    CORVAExtMCGrid::SetMesherForTests({});
    tool->OnCancel();
    EXPECT_TRUE(blockedBefore->Same(*blocked));
    EXPECT_TRUE(workBefore->Same(*work));
}

TEST_F(ExposeUndercutsTest, RadiusAndDepthFields)
{
    const struct {
        const char* typed;
        const char* shown;
        float radius;
    } cases[] = {{"0.1", "0.44", 2.0f * CCastExposeUCDlg::CellSize},
                 {"100", "10.91", 50.0f * CCastExposeUCDlg::CellSize},
                 {"3", "3.00", 3.0f},
                 {"abc", "3.00", 3.0f},
                 {"", "3.00", 3.0f}};
    // The order of the cases matters: the unreadable and the empty text keep the 3 typed before
    // them. 0.1 is raised to two cells and 100 lowered to fifty. The field shows two decimals, but
    // the radius keeps the unrounded cell multiple, hence the comparison with CellSize.
    for (const auto& c : cases) {
        SetField(CCastExposeUCDlg::IdRadius, c.typed);
        EXPECT_EQ(tool->GetFieldText(CCastExposeUCDlg::IdRadius), c.shown) << c.typed;
        EXPECT_NEAR(tool->GetRadius(), c.radius, 1e-5f) << c.typed;
    }
    SetField(CCastExposeUCDlg::IdDepth, "x1");
    EXPECT_FLOAT_EQ(tool->GetDepth(), 0.5f);
    EXPECT_EQ(tool->GetFieldText(CCastExposeUCDlg::IdDepth), "0.50");

    // The wheel with SHIFT: one notch is 0.1; the depth field shows r / 5,
    // the depth follows only when that field loses the focus.
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_NEAR(tool->GetRadius(), 3.1f, 1e-5f);
    EXPECT_EQ(tool->GetFieldText(CCastExposeUCDlg::IdRadius), "3.10");
    EXPECT_EQ(tool->GetFieldText(CCastExposeUCDlg::IdDepth), "0.62");
    EXPECT_FLOAT_EQ(tool->GetDepth(), 0.5f);
    tool->OnCommand(CCastExposeUCDlg::IdDepth, NotifyKillFocus);
    EXPECT_FLOAT_EQ(tool->GetDepth(), 0.62f);
    // A negative delta as the view sends it in its low 16 bits.
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 0xFF88, 0, 0));
    // 0xFF88 as a signed 16-bit number is -120, one notch back, so 3.1 returns to 3.0. Taken as
    // unsigned it would be 65416 and make the radius grow.
    EXPECT_NEAR(tool->GetRadius(), 3.0f, 1e-5f);
    // Clamped at the top.
    for (int i = 0; i < 100; ++i)
        tool->OnMouseWheel(MouseKeyShift, 1200, 0, 0);
    // Each turn is ten notches, or 1.0, so without the limit the radius would go from 3 to 103.
    EXPECT_NEAR(tool->GetRadius(), 50.0f * CCastExposeUCDlg::CellSize, 1e-5f);
}

TEST_F(ExposeUndercutsTest, APlainDragClearsThePickAndTheInfoKeyToggles)
{
    const float hit[3] = {3.0f, 0.0f, 2.5f};
    const float eye[3] = {1.0f, 0.0f, 0.0f};
    tool->SetPickFromHit(hit, 0, eye);
    EXPECT_EQ(tool->GetPickTag(), 0);
    tool->OnLButtonDown(10, 10, MouseKeyLeft);
    EXPECT_FALSE(tool->IsDragging());
    tool->OnMouseMove(12, 10, MouseKeyLeft);
    // Moving with the button down and no stroke running drops the pick, so both the tag and the
    // stroke state read -1.
    EXPECT_EQ(tool->GetPickTag(), -1);
    EXPECT_EQ(tool->GetStrokeState(), -1);
    const uint8_t info = tool->infoFlag;
    tool->OnKeyDown(CCastExposeUCDlg::KeyInfoUpper, 1, 0);
    EXPECT_NE(tool->infoFlag, info);
    // The result is false even though the key has flipped the flag back, so the return value does
    // not tell whether the key had an effect.
    EXPECT_FALSE(tool->PreTranslateKey(CCastExposeUCDlg::KeyInfoLower));
    EXPECT_EQ(tool->infoFlag, info);
}

}   // namespace
