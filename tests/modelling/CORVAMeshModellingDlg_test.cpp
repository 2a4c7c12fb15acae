// The cast wax-layer tool headless with the CPU camera looking down -z,
// opened by its commands and by the voxel subsystem's entry: the starting
// values (defaults, then the last OK's while "Remember Dimensions" is on),
// the field clamps as one table, the contact row shown for contact points and
// hidden for finishing, Cancel bringing the modelled object back exactly, OK
// cutting the fixed model and the keep-out objects out, the entry's two
// refusals, and a stroke's steps painted over a view's kept frame.

#include "modelling/CORVAMeshModellingDlg.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/WaxToolCommands.h"
#include "objects/document/CORVADoc.h"
#include "support/GLContext.h"
#include "support/KeptFrameCheck.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "volume/grids/CORVADualContour.h"

namespace {

using orvena::test::ToolDocument;
using Tool = CORVAMeshModellingDlg;
namespace cmd = orvena::document::cmd;

// Counts up from the first value to the last, both included. The 1e-4 of slack keeps the last
// value in the list when repeated addition lands a hair above it. Steps(-6, 6, 0.5) gives 25
// values. The step has to be positive, and a range whose end lies below its start gives an empty
// list.
std::vector<float> Steps(float from, float to, float step)
{
    std::vector<float> v;
    for (float x = from; x <= to + 1e-4f; x += step)
        v.push_back(x);
    return v;
}

// A slab of 2 half mm square (12 mm by default), top face at z = thickness.
CObjTriMesh MakeSlab(float thickness, float half = 6.0f)
{
    // The half-millimetre lines run in x and y. In z the box gets two levels, the bottom at 0 and
    // the top at the thickness.
    const std::vector<float> xy = Steps(-half, half, 0.5f);
    CObjTriMesh slab = orvena::test::MakeGridBox(xy, xy, {0.0f, thickness});
    slab.UpdateNormals(false);
    return slab;
}

// A box gridded at 0.5 mm on all three axes. The extents should be multiples of 0.5: a side from 0
// to 1.2 would stop at 1.0, the last step that still fits.
CObjTriMesh MakeBlock(float x0, float x1, float y0, float y1, float z0, float z1)
{
    CObjTriMesh box = orvena::test::MakeGridBox(Steps(x0, x1, 0.5f), Steps(y0, y1, 0.5f), Steps(z0, z1, 0.5f));
    box.UpdateNormals(false);
    return box;
}

// Opens the tool through the dispatcher as a menu command would and then talks to whichever tool
// the views hold as current. Text, Enter, Click and Stroke go through Current() without a null
// check, so a tool has to be open before they are called.
class CastToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, 8.0f, 400, 400);
        // Switched on from the start, so the defaults in the first test show that nothing has been
        // stored yet and not that storing is off.
        td.app.m_Settings.m_nStoreDimensions = 1;
        orvena::modelling::RegisterWaxToolDispatch();
    }
    void TearDown() override
    {
        // A test that stops early at a failed ASSERT leaves its tool open. It is cancelled here
        // while the document and the views still stand; a tool whose window is already gone must
        // not be ended twice.
        if (Tool* tool = Current(); tool && !tool->IsWindowDestroyed())
            tool->OnCancel();
        // The handlers and the opener set up by RegisterWaxToolDispatch are reached through static
        // calls, not through the fixture. Left in place they would still be there for the next
        // test.
        CORVADispatcher::Unregister(cmd::FinalizeCastObject);
        CORVADispatcher::Unregister(cmd::EditContactPoints);
        CORVADualContour::SetModellingToolOpener(nullptr);
    }
    // The document takes over the mesh with release(), so the returned pointer is borrowed and is
    // valid as long as the object stays in the document.
    CObjTriMesh* Add(CObjTriMesh shape, const std::string& name)
    {
        auto mesh = std::make_unique<CObjTriMesh>(std::move(shape));
        CObjTriMesh* raw = mesh.get();
        td.doc.AddObject(nullptr, mesh.release(), 0);
        raw->SetName(name);
        return raw;
    }
    // The command on the modelled object as the selection.
    Tool* Run(int command, CObjTriMesh* modelled)
    {
        // The object left by an earlier Run goes first, because the modelled mesh must stand first
        // in the selection.
        td.doc.m_Selection1.clear();
        if (modelled)
            td.doc.m_Selection1.push_back(modelled);
        // Dispatch takes nothing but the document, so the command has to be written there before
        // the call.
        td.doc.m_nCommandId = command;
        EXPECT_EQ(CORVADispatcher::Dispatch(td.doc), modelled != nullptr) << "an empty selection runs no case";
        return Current();
    }
    // Null both when nothing is open and when the current element is of another type, which is how
    // the tests see that a tool has ended.
    Tool* Current() const { return dynamic_cast<Tool*>(td.views.Current()); }
    std::string Text(int id) const { return Current()->GetWindow()->GetItemText(id); }
    // Writing the text alone resembles typing. The notification that the focus was lost is what
    // makes the tool read the field, clamp the value and write it back.
    void Enter(int id, const std::string& text)
    {
        Current()->GetWindow()->SetItemText(id, text);
        Current()->OnCommand(id, NotifyKillFocus);
    }
    void Click(int id)
    {
        // No real window keeps the three radio buttons exclusive here, so the checks are set by
        // hand before the click is reported.
        for (int radio : {Tool::IdAddMaterial, Tool::IdRemoveMaterial, Tool::IdSmoothing})
            Current()->GetWindow()->SetCheck(radio, radio == id ? 1 : 0);
        Current()->OnCommand(id, NotifyClicked);
    }
    // A whole stroke along x at one y, with Shift held from the hover to the release.
    void Stroke(float x0, float x1, float y)
    {
        Tool* tool = Current();
        int px = 0, py = 0;
        const auto at = [&](float x) { td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, px, py); };
        at(x0);
        // The hover before the press gives the tool a brush point at the place where the stroke
        // begins.
        tool->OnMouseMove(px, py, MouseKeyShift);
        tool->OnLButtonDown(px, py, MouseKeyLeft | MouseKeyShift);
        // The drag goes in steps of 0.7 mm and the release comes at the exact end. From -2 to 2
        // the moves are at -1.3, -0.6, 0.1, 0.8 and 1.5; the next one, 2.2, lies past the end.
        for (float x = x0 + 0.7f; x <= x1; x += 0.7f) {
            at(x);
            tool->OnMouseMove(px, py, MouseKeyLeft | MouseKeyShift);
        }
        at(x1);
        tool->OnLButtonUp(px, py, MouseKeyShift);
    }

    ToolDocument td;
};

// The tool is opened three times: on the slab for the defaults, then twice on the mesh that OK
// left behind, once with storing on and once with it off.
TEST_F(CastToolTest, StartsAtTheDefaultsThenAtTheLastOksValuesWhileRememberDimensionsIsOn)
{
    CObjTriMesh* slab = Add(MakeSlab(1.0f), "Cast");
    Tool* tool = Run(cmd::FinalizeCastObject, slab);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->GetWindow()->IsVisible());
    EXPECT_EQ(Text(Tool::IdRadiusField), "1.50");
    EXPECT_EQ(Text(Tool::IdDepthField), "0.50");
    EXPECT_EQ(tool->m_nIntensity, 50);
    EXPECT_EQ(tool->m_nMode, Tool::ModeAdd);
    EXPECT_EQ(tool->GetWindow()->GetCheck(Tool::IdAddMaterial), 1);
    EXPECT_EQ(Text(Tool::IdValueLabel), "Depth:");
    Enter(Tool::IdRadiusField, "2.5");
    Enter(Tool::IdDepthField, "0.8");
    // Depth and intensity share one edit field, and the mode decides which of them it holds. The
    // 0.8 is therefore entered before the switch to smoothing and the 70 after it.
    Click(Tool::IdSmoothing);
    EXPECT_EQ(Text(Tool::IdValueLabel), "Intensity:");
    EXPECT_EQ(Text(Tool::IdUnitLabel), "%");
    Enter(Tool::IdDepthField, "70");
    // Read before OnOK, which ends the tool. The mesh itself stays in the document under the name
    // of the slab.
    CObjTriMesh* result = tool->m_pResultMesh;
    tool->OnOK();
    EXPECT_EQ(td.doc.GetObjects().FindByName("Cast"), result);
    EXPECT_EQ(td.doc.m_bChanged, 1);

    struct Row {
        int store;
        const char *radius, *depth;
        int intensity;
    };
    // The second row runs while the stored 2.50, 0.80 and 70 still exist, so it shows that the
    // setting decides and not the absence of stored values.
    for (const Row& row : {Row{1, "2.50", "0.80", 70}, Row{0, "1.50", "0.50", 50}}) {
        SCOPED_TRACE(row.store);
        td.app.m_Settings.m_nStoreDimensions = row.store;
        tool = Run(cmd::FinalizeCastObject, result);
        EXPECT_EQ(Text(Tool::IdRadiusField), row.radius);
        EXPECT_EQ(Text(Tool::IdDepthField), row.depth);
        EXPECT_EQ(tool->m_nIntensity, row.intensity);
        // Cancel puts the same object back, so the next row can open the tool on it again.
        tool->OnCancel();
    }
}

TEST_F(CastToolTest, FieldsClampTheRadiusToTheCellsAndTheIntensityToAPercentage)
{
    Tool* tool = Run(cmd::FinalizeCastObject, Add(MakeSlab(1.0f), "Cast"));
    // The field shows two decimals while m_fRadius keeps the full value, so both are checked:
    // 5.935 appears as 5.93 and 0.1187 as 0.12. The "nan" row matters because comparisons with NaN
    // are false, and a clamp made of plain comparisons would let it through.
    struct Row {
        const char* typed;
        const char* shown;
        float radius;
    };
    // 50 x 0.1187 and 0.1187; an unreadable text counts as -1.
    for (const Row& row : {Row{"10", "5.93", 5.935f}, Row{"0.05", "0.12", 0.1187f}, Row{"2", "2.00", 2.0f},
                           Row{"abc", "0.12", 0.1187f}, Row{"nan", "0.12", 0.1187f}}) {
        SCOPED_TRACE(row.typed);
        Enter(Tool::IdRadiusField, row.typed);
        EXPECT_EQ(Text(Tool::IdRadiusField), row.shown);
        EXPECT_NEAR(tool->m_fRadius, row.radius, 1e-5f);
    }
    // The depth has no bounds.
    Enter(Tool::IdDepthField, "7.5");
    EXPECT_EQ(Text(Tool::IdDepthField), "7.50");
    EXPECT_FLOAT_EQ(tool->m_fDepth, 7.5f);
    Click(Tool::IdSmoothing);
    struct IntRow {
        const char* typed;
        const char* shown;
    };
    // The bounds are 0 and 100. The unreadable "x" ends at 0, as the -1 it counts as lies below
    // the lower bound.
    for (const IntRow& row : {IntRow{"150", "100"}, IntRow{"-5", "0"}, IntRow{"35", "35"}, IntRow{"x", "0"}}) {
        SCOPED_TRACE(row.typed);
        Enter(Tool::IdDepthField, row.typed);
        EXPECT_EQ(Text(Tool::IdDepthField), row.shown);
    }
    // Back in a material mode the field shows the depth again.
    Click(Tool::IdRemoveMaterial);
    // The entries made while smoothing went to the intensity, so the depth typed before them is
    // still 7.5.
    EXPECT_EQ(Text(Tool::IdDepthField), "7.50");
    EXPECT_EQ(Text(Tool::IdValueLabel), "Depth:");
    EXPECT_EQ(Text(Tool::IdUnitLabel), "mm");
}

TEST_F(CastToolTest, ContactPointsShowTheDistanceRowAndFinishingHidesIt)
{
    struct Row {
        int command;
        const char* caption;
        bool shown;
    };
    for (const Row& row :
         {Row{cmd::EditContactPoints, "Contact Points", true}, Row{cmd::FinalizeCastObject, "", false}}) {
        SCOPED_TRACE(row.command);
        Tool* tool = Run(row.command, Add(MakeSlab(1.0f), "Cast"));
        CToolWindow* w = tool->GetWindow();
        EXPECT_EQ(tool->m_bContactMode, row.command == cmd::EditContactPoints ? 1 : 0);
        EXPECT_EQ(w->GetCaption(), row.caption);
        // The field is filled in both modes; finishing hides and disables it but does not leave it
        // empty.
        EXPECT_EQ(Text(Tool::IdContactField), "0.2");
        for (int id : {Tool::IdContactLabel, Tool::IdContactField, Tool::IdContactUnit})
            EXPECT_EQ(w->IsControlShown(id), row.shown) << id;
        EXPECT_EQ(w->IsControlEnabled(Tool::IdContactField), row.shown);
        // "Thickness" is the older tool's.
        EXPECT_FALSE(w->IsControlShown(Tool::IdThickness));
        tool->OnCancel();
    }
}

TEST_F(CastToolTest, CancelAfterStrokesBringsTheModelledObjectBackExactly)
{
    CObjTriMesh* slab = Add(MakeSlab(1.0f), "Cast");
    // A copy by value, taken before the tool opens, so that later changes to the document's object
    // cannot reach what it is compared with.
    const CObjTriMesh before = *slab;
    const int count = td.doc.GetObjects().GetCount();
    Tool* tool = Run(cmd::FinalizeCastObject, slab);
    CObjTriMesh* result = tool->m_pResultMesh;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(td.doc.GetObjects().FindByName("Cast"), result);
    const int trianglesBefore = result->GetNumTriangles();
    Stroke(-2.0f, 2.0f, 0.0f);
    // A material stroke remeshes the surface, so the number of triangles changes and Cancel cannot
    // get back by moving vertices alone.
    EXPECT_NE(result->GetNumTriangles(), trianglesBefore);
    Click(Tool::IdSmoothing);
    Stroke(-1.0f, 1.0f, 1.0f);
    tool->OnCancel();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
    // The pointer is compared as well as the name: the very object that was modelled has to
    // return, not a copy of it.
    ASSERT_EQ(td.doc.GetObjects().FindByName("Cast"), slab);
    ASSERT_EQ(slab->m_vPoints.size(), before.m_vPoints.size());
    for (size_t i = 0; i < before.m_vPoints.size(); ++i) {
        // Compared for equality and without a tolerance, since bringing the object back involves
        // no arithmetic on its points.
        EXPECT_EQ(slab->m_vPoints[i].x, before.m_vPoints[i].x);
        EXPECT_EQ(slab->m_vPoints[i].y, before.m_vPoints[i].y);
        EXPECT_EQ(slab->m_vPoints[i].z, before.m_vPoints[i].z);
    }
    ASSERT_EQ(slab->m_vTriangles.size(), before.m_vTriangles.size());
    for (size_t t = 0; t < before.m_vTriangles.size(); ++t)
        EXPECT_EQ(slab->m_vTriangles[t].i0, before.m_vTriangles[t].i0);
    std::string label;
    // Here -1 means that no undo step is left over from the cancelled tool. After OK the same call
    // returns 1 and fills in the label.
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), -1);
}

// A stroke on the slab beside a plate, seen at a slant by a view that keeps
// its frame: the press renders the scene, each step paints the carved result
// mesh over the kept frame of the plate, pixel for pixel as a full render,
// in both material modes; the stroke's end renders the scene again.
TEST_F(CastToolTest, AStrokesStepsPaintTheResultOverTheKeptFrameAsAFullRenderWould)
{
    constexpr int kSize = 128;
    // Declared before the two views, so it is destroyed after them and the GL context still exists
    // while they go.
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glViewport(0, 0, kSize, kSize);
    td.app.m_bAxesTriad = 0;
    // The wave set below runs from z = 0.1 to 0.9, between the slab's faces at 0 and 1, so the
    // result and the plate overlap in depth and the kept frame has to hide the right parts of
    // each.
    CObjTriMesh* plate = Add(orvena::test::MakeSquareGrid(60, 30.0f), "Plate");
    for (CORVAPt& p : plate->m_vPoints)
        p.z = 0.5f + 0.4f * std::sin(p.x / 2.0f);   // through the slab
    // The points were moved after the grid was built, so its normals and box would still describe
    // a flat plate.
    plate->UpdateNormals(false);
    plate->ComputeBoundingBox();
    plate->SetColor(0x3080FFu);
    CObjTriMesh* slab = Add(MakeSlab(1.0f), "Cast");
    // The first view paints over its kept frame and the second renders in full, to give the
    // picture the first has to match.
    CORVAView paint(&td.doc, &td.app), reference(&td.doc, &td.app);
    // Has to stand before the tool is opened, so that the tool meets this view as the current one.
    // It is declared after the views and so ends before they do.
    CORVAAfxObject::ScopedOverride record(&td.doc, &paint, &td.app);
    Tool* tool = Run(cmd::FinalizeCastObject, slab);
    ASSERT_NE(tool, nullptr);
    // Both views get the same size, tilt and tool; a difference in one of them would show up in
    // the pixel comparison.
    for (CORVAView* v : {&paint, &reference}) {
        v->GetOpenGL().Resize(kSize, kSize);
        v->OnUpdate(0);
        v->GetOpenGL().RotateFree(0, -20);
        v->SetInteractionElement(tool);
    }
    paint.SetKeepSceneFrame(true);
    // Projects at z = 1, the slab's top face. In a tilted view a point taken at another height
    // would land on another pixel.
    const auto at = [&](float x, float y, int& px, int& py) { paint.GetOpenGL().WorldToClient(x, y, 1.0f, px, py); };
    for (const int mode : {Tool::IdAddMaterial, Tool::IdRemoveMaterial}) {
        SCOPED_TRACE(mode);
        Click(mode);
        // The two strokes run 4 mm apart. With the starting radius of 1.5 mm they cover y from
        // -3.5 to -0.5 and from 0.5 to 3.5, so the second one meets untouched surface.
        const float y = mode == Tool::IdAddMaterial ? -2.0f : 2.0f;
        int px = 0, py = 0;
        at(-3.0f, y, px, py);
        tool->OnMouseMove(px, py, MouseKeyShift);
        ASSERT_NE(tool->m_BrushPoint.tag, -1);
        paint.OnDraw();
        // Counted after the hover has been drawn, so that the one render expected next belongs to
        // the press.
        uint64_t renders = paint.GetRenderCount();
        const int trianglesBefore = tool->m_pResultMesh->GetNumTriangles();
        tool->OnLButtonDown(px, py, MouseKeyLeft | MouseKeyShift);
        ASSERT_TRUE(tool->m_bStroke);
        paint.OnDraw();
        EXPECT_EQ(paint.GetRenderCount(), renders + 1) << "the press renders the scene";
        ASSERT_TRUE(paint.HasKeptSceneFrame());
        orvena::test::GLFrame before = gl.ReadFrame();
        const uint64_t overlays = paint.GetOverlayPaintCount();
        for (const float x : {-1.5f, 0.0f, 1.5f}) {
            SCOPED_TRACE(x);
            at(x, y, px, py);
            tool->OnMouseMove(px, py, MouseKeyLeft | MouseKeyShift);
            orvena::test::ExpectOverlayPaintAsFullRender(paint, reference, gl, before);
        }
        // Three moves, three overlay paints: none of the steps was skipped or turned into a full
        // render.
        EXPECT_EQ(paint.GetOverlayPaintCount(), overlays + 3);
        EXPECT_NE(tool->m_pResultMesh->GetNumTriangles(), trianglesBefore) << "the stroke carved nothing";
        renders = paint.GetRenderCount();
        tool->OnLButtonUp(px, py, MouseKeyShift);
        paint.OnDraw();
        EXPECT_EQ(paint.GetRenderCount(), renders + 1) << "the stroke's end renders the scene";
    }
    // The views are locals and end with this test, so they let go of the tool first.
    for (CORVAView* v : {&paint, &reference})
        v->SetInteractionElement(nullptr);
    tool->OnCancel();
}

// The fixed model, a block cutting into the slab's corner, and a retention
// offset over its middle are cut out on OK; the undo step "Finalize Basis"
// stays for the document's Undo.
TEST_F(CastToolTest, OkCutsTheFixedModelAndTheKeepOutObjectsOut)
{
    CObjTriMesh* slab = Add(MakeSlab(1.0f), "Cast");
    Add(MakeBlock(3.0f, 8.0f, 3.0f, 8.0f, -1.0f, 3.0f), "FixedModel");
    Add(MakeBlock(-1.0f, 1.0f, -1.0f, 1.0f, 0.5f, 3.0f), "RetentionOffset");
    Tool* tool = Run(cmd::FinalizeCastObject, slab);
    // The command finds the fixed model in the document by itself; the test hands over nothing but
    // the slab.
    ASSERT_NE(tool->m_pFixedModel, nullptr);
    CObjTriMesh* result = tool->m_pResultMesh;
    tool->OnOK();
    // The probes stay inside the cut volumes by a margin, because the result has vertices on the
    // cut faces themselves. The block begins at 3.0 and is probed from 3.6; the offset's floor is
    // at 0.5 and is probed above 0.6.
    bool inFixed = false, inOffset = false;
    for (const CORVAPt& p : result->m_vPoints) {
        inFixed |= p.x > 3.6f && p.y > 3.6f && p.z > 0.1f && p.z < 0.9f;
        inOffset |= p.x > -0.6f && p.x < 0.6f && p.y > -0.6f && p.y < 0.6f && p.z > 0.6f;
    }
    EXPECT_FALSE(inFixed);
    EXPECT_FALSE(inOffset);
    EXPECT_NE(result->GetReducedMesh(), nullptr);
    std::string label;
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Finalize Basis");
}

// A contact distance the tool cannot use (unreadable, not above 0.001)
// subtracts the fixed model itself, "inf" among them; 0.2 lets the cast reach
// 0.2 mm into the fixed model.
TEST_F(CastToolTest, AnUnusableContactDistanceSubtractsTheFixedModelItself)
{
    struct Row {
        const char* distance;
        float reach;   // how far into the fixed block the result reaches
    };
    // The slab ends at x = 4 and the block begins at x = 3. The cast should therefore end at 3.2
    // for a distance of 0.2 and at 3.0 for the others. "inf" is above 0.001 and still has to be
    // refused.
    for (const Row& row : {Row{"0.2", 0.2f}, Row{"0.0005", 0.0f}, Row{"abc", 0.0f}, Row{"inf", 0.0f}}) {
        SCOPED_TRACE(row.distance);
        CObjTriMesh* slab = Add(MakeSlab(1.0f, 4.0f), "Cast");
        CObjTriMesh* fixed = Add(MakeBlock(3.0f, 6.0f, -3.0f, 3.0f, -1.0f, 2.0f), "FixedModel");
        Tool* tool = Run(cmd::EditContactPoints, slab);
        Enter(Tool::IdContactField, row.distance);
        CObjTriMesh* result = tool->m_pResultMesh;
        tool->OnOK();
        // Measures the face left by the cut at mid height and away from the block's sides at y =
        // -3 and 3. The tolerance of 0.09 is less than half of 0.2, so the two outcomes cannot be
        // taken for each other.
        float maxX = -1e9f;
        for (const CORVAPt& p : result->m_vPoints)
            if (p.z > 0.2f && p.z < 0.8f && std::abs(p.y) < 2.0f)
                maxX = std::max(maxX, p.x);
        EXPECT_NEAR(maxX, 3.0f + row.reach, 0.09f);
        // Both objects go before the next row, which adds its own under the same names. It is the
        // result that is deleted, since it took the slab's place.
        td.doc.GetObjects().DeleteById(result->GetId());
        td.doc.GetObjects().DeleteById(fixed->GetId());
    }
}

TEST_F(CastToolTest, TheVoxelEntryRefusesOpenAndTinyMeshesAndOpensOnAClosedOne)
{
    struct Row {
        const char* what;
        CObjTriMesh mesh;
        const char* message;
    };
    CObjTriMesh two = orvena::test::MakeTetrahedron();
    // Two of the four faces remain. Such a mesh is open as well, so the message also shows that
    // the count is tested before the border.
    two.m_vTriangles.resize(2);
    Row rows[] = {{"two triangles", two, "Less than 3 triangles: aborted!"},
                  {"open dome", orvena::test::MakeHemisphere(8, 12, 3.0f), "Bordered mesh: aborted!"}};
    CORVADualContour dc;
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The message is announced before the call that should raise it, and Done() then tells
        // that it came.
        td.services.ui.ExpectMessage(row.message);
        dc.OpenModellingTool(row.mesh);
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(Current(), nullptr);
    }
    CObjTriMesh* slab = Add(MakeSlab(1.0f), "Cast");
    dc.OpenModellingTool(*slab);
    Tool* tool = Current();
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->GetWindow()->IsVisible());
    EXPECT_EQ(tool->GetWindow()->GetTemplateId(), Tool::TemplateId);
    // Unlike the finishing command with a fixed model in the document, this document holds none,
    // so there is nothing to subtract.
    EXPECT_EQ(tool->m_pFixedModel, nullptr);
    EXPECT_EQ(tool->m_bContactMode, 0);
    EXPECT_EQ(td.doc.GetObjects().FindByName("Cast"), tool->m_pResultMesh);
    tool->OnCancel();
    EXPECT_EQ(td.doc.GetObjects().FindByName("Cast"), slab);
}

TEST_F(CastToolTest, TheCommandsOpenNothingWithoutAMeshFirstInTheSelection)
{
    for (int command : {cmd::FinalizeCastObject, cmd::EditContactPoints}) {
        td.doc.m_Selection1.clear();
        td.doc.m_nCommandId = command;
        EXPECT_FALSE(CORVADispatcher::Dispatch(td.doc)) << "an empty selection runs no case";
        EXPECT_EQ(Current(), nullptr);
    }
}

// A tool made without a modelled mesh has nothing to finish: OK changes nothing.
TEST_F(CastToolTest, OkWithoutAModelledMeshLeavesTheDocumentUnchanged)
{
    CObjTriMesh* slab = Add(MakeSlab(1.0f), "Cast");
    // The test does not delete the tool; OnOK ends it.
    auto* tool = new Tool;
    tool->Create(Tool::TemplateId);
    EXPECT_EQ(tool->m_pResultMesh, nullptr);
    tool->OnOK();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(td.doc.m_bChanged, 0);
    EXPECT_EQ(td.doc.GetObjects().FindByName("Cast"), slab);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
}

// Every vertex 0.008 mm out along its own normal, the source untouched and
// the copy's box following the moved vertices.
TEST(CastToolPushOut, ACopyMovesEveryVertexAlongItsNormal)
{
    CObjTriMesh sphere = orvena::test::MakeSphere(12, 16, 2.0f);
    sphere.UpdateNormals(false);
    sphere.ComputeBoundingBox();
    const CObjTriMesh before = sphere;
    CObjTriMesh pushed;
    Tool::PushOutAlongNormals(sphere, pushed);
    ASSERT_EQ(pushed.m_vPoints.size(), sphere.m_vPoints.size());
    ASSERT_EQ(pushed.m_vTriangles.size(), sphere.m_vTriangles.size());
    for (size_t i = 0; i < sphere.m_vPoints.size(); ++i) {
        const CORVAPt& p = sphere.m_vPoints[i];
        const CORVAPt& q = pushed.m_vPoints[i];
        EXPECT_EQ(p.x, before.m_vPoints[i].x);
        // The push is 0.008 times each component of the unit normal, so a vertex whose normal
        // points straight up moves in z alone.
        EXPECT_NEAR(q.x - p.x, 0.008f * p.nx, 1e-6f) << i;
        EXPECT_NEAR(q.y - p.y, 0.008f * p.ny, 1e-6f) << i;
        EXPECT_NEAR(q.z - p.z, 0.008f * p.nz, 1e-6f) << i;
        // Outward on the sphere: the distance from its centre grows by the push.
        EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), 2.008f, 2e-4f) << i;
    }
    float box[6], source[6];
    pushed.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    sphere.GetBoundingBox(source[0], source[1], source[2], source[3], source[4], source[5]);
    // The box comes as minimum and maximum in turn for x, y and z. Even entries are minima and
    // drop by 0.008; odd ones are maxima and grow by it.
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(box[k], source[k] + (k % 2 ? 0.008f : -0.008f), 2e-4f) << k;
}

}   // namespace
