// The add hole tool driven headless through the views' protocol (client
// pixels through the CPU camera looking down -z, flags, key codes, wheel
// deltas) and the wizard panel's commands, with a recording wizard: the
// starting values, the fields, keys and wheel, the footprint choice, the
// hover, holes cut through a closed dome-shaped wall and through the merged
// tray of the synthetic jaw, Cancel, gingiva stops, the other elements, the
// close question, and the brush operations with their fall-off and buffers.

#include "tray/wizard/CKerbixAddHoleDlg.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "support/GLContext.h"
#include "support/KeptFrameCheck.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/TrayFixtures.h"
#include "tray/TrayStepDriver.h"

namespace {

using Tool = CKerbixAddHoleDlg;

// With a half view of 12 mm this makes 25 pixels per millimetre. Rounding a position to a whole
// pixel moves it by a few hundredths of a millimetre at most, which the tolerance of 0.05 mm in
// the hover tests allows for.
constexpr int kPixels = 600;
constexpr float kHalfView = 12.0f;
// The scene gives this code to the application and to the order, which makes the order's material
// the user-defined one. Tests that want a catalogue material write another code into the order
// before Open.
constexpr int kUserDefinedCode = 300;

// The wizard as the tool sees it: a window with the mirror fields, the end
// of the tool, the autosaves and the close question.
class RecordingWizard : public orvena::test::RecordingStepWizard {
public:
    RecordingWizard() : RecordingStepWizard(6) {}
};

// Euler characteristic per component: the genus summed over the closed
// components of the mesh.
int Genus(const CObjTriMesh& mesh)
{
    // The triangles are joined into components by union-find while their edges are collected, and
    // the genus then follows from the counts of vertices, edges and triangles. A hole cut right
    // through a body raises it by one, while a mere pocket leaves it unchanged. The mesh must be
    // closed, or the formula at the end does not hold.
    const size_t nV = mesh.m_vPoints.size();
    std::vector<int> parent(nV);
    std::iota(parent.begin(), parent.end(), 0);
    // Finds the root of v and on the way links each visited entry to its grandparent, which keeps
    // the chains short on large meshes.
    const auto find = [&parent](int v) {
        while (parent[static_cast<size_t>(v)] != v)
            v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
        return v;
    };
    // An edge is stored with its lower index first, so the two triangles that share it, and run
    // along it in opposite directions, count it once.
    std::set<std::pair<int, int>> edges;
    // Vertices that belong to no triangle must be left out. Each would add one to the vertex count
    // and a component of its own, and so falsify the result.
    std::vector<bool> used(nV, false);
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        const int c[3] = {t.i0, t.i1, t.i2};
        for (int k = 0; k < 3; ++k) {
            const int a = c[k], b = c[(k + 1) % 3];
            edges.insert({std::min(a, b), std::max(a, b)});
            used[static_cast<size_t>(a)] = true;
            parent[static_cast<size_t>(find(a))] = find(b);
        }
    }
    std::set<int> components;
    long vertices = 0;
    for (size_t v = 0; v < nV; ++v)
        if (used[v]) {
            ++vertices;
            components.insert(find(static_cast<int>(v)));
        }
    // V - E + F = 2C - 2g for C closed components. A cube has 8 - 18 + 12 = 2 and C = 1, so g = 0.
    // With one hole through it the sum is 0 and g = 1.
    const long chi = vertices - static_cast<long>(edges.size()) + static_cast<long>(mesh.m_vTriangles.size());
    return static_cast<int>((2 * static_cast<long>(components.size()) - chi) / 2);
}

// A closed box [x0, x1] x [y0, y1] x [z0, z1] with faces of n x n squares, outward.
CObjTriMesh MakeBox(const std::array<float, 3>& low, const std::array<float, 3>& high, int n)
{
    // A unit cube without noise, stretched along each axis onto the wanted box. The number of
    // squares per edge is the same in all directions, so a flat box has narrow squares on its
    // sides.
    CObjTriMesh box = orvena::test::MakeNoisyCube(n, 1.0f, 0.0f);
    for (CORVAPt& p : box.m_vPoints) {
        p.x = low[0] + p.x * (high[0] - low[0]);
        p.y = low[1] + p.y * (high[1] - low[1]);
        p.z = low[2] + p.z * (high[2] - low[2]);
    }
    // The stretching moved the vertices, so the normals and the bounding box of the cube no longer
    // fit.
    box.UpdateNormals();
    box.ComputeBoundingBox();
    return box;
}

struct Pixel {
    int x = 0, y = 0;
};

// One document with its views looking down -z, a recording wizard and the tool.
class AddHoleScene {
public:
    // Sets up what a tool needs before Open: the material codes, a main view whose camera centre
    // is (0, 0), and a wizard that the document knows as its workflow dialog, since the close
    // question goes through that pointer. Settings and meshes are left to the test, and settings
    // have to be in place before Open, which reads the starting sizes.
    AddHoleScene()
    {
        td.app.m_nUserDefinedMaterialCode = kUserDefinedCode;
        td.doc.m_Order.m_strMaterialCode = std::to_string(kUserDefinedCode);
        td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
        wizard = new RecordingWizard;
        wizard->Create(CInteractionDlg::EmptyTemplate);
        td.doc.m_pWorkflowDlg = wizard;
    }
    // Ends a tool the test left running while the wizard and the document still exist, then takes
    // the wizard out of the document before its window goes.
    ~AddHoleScene()
    {
        if (IsOpen())
            tool->OnCancel();
        td.doc.m_pWorkflowDlg = nullptr;
        wizard->DestroyWindow();
    }
    // The scene holds plain pointers and ends the wizard in its destructor; a copy would do that a
    // second time.
    AddHoleScene(const AddHoleScene&) = delete;
    AddHoleScene& operator=(const AddHoleScene&) = delete;

    // The document takes over the mesh and the returned pointer observes it. The name comes after
    // the object is in the document; the tool and the tests find their meshes by it.
    CObjTriMesh* Add(CObjTriMesh mesh, const char* name)
    {
        auto* owned = new CObjTriMesh(std::move(mesh));
        owned->ComputeBoundingBox();
        td.doc.AddObject(nullptr, owned, 0);
        owned->SetName(name);
        return owned;
    }
    // The dome-shaped wall as "MergedTray": 2 mm thick along every vertical line.
    CObjTriMesh* AddShell() { return tray = Add(orvena::test::MakeDomeShellWithDip({}), "MergedTray"); }
    // The stop scene: a box as "WorkModel" below, a slab 1 mm above it as "InitialTray".
    void AddStopScene()
    {
        // The model's top is at z = 0 and the tray's underside at z = 1, so a stop has to bridge 1
        // mm. Both boxes are made of 1 mm squares on top, and the tray reaches 1 mm beyond the
        // model on each side.
        work = Add(MakeBox({-10.0f, -10.0f, -4.0f}, {10.0f, 10.0f, 0.0f}, 20), "WorkModel");
        initialTray = Add(MakeBox({-11.0f, -11.0f, 1.0f}, {11.0f, 11.0f, 3.0f}, 22), "InitialTray");
    }

    // Stops are placed on the work model and holes are cut into the tray, so the mode decides
    // which mesh is handed over. If the test has not added that mesh, the tool gets null and ends
    // at once. The null argument stands for no occluder.
    Tool* Open(Tool::Mode mode)
    {
        CObjTriMesh* target = mode == Tool::ModeGingivaStops ? work : tray;
        tool = Tool::Open(wizard, target, nullptr, mode);
        return tool;
    }
    // The recorded ends are kept for the life of the scene. In a second run this answers false
    // even while the tool is open, so the test has to end that run itself.
    bool IsOpen() const { return tool && wizard->ended.empty(); }

    // Goes through the view's own camera, so the tests can speak in millimetres and still hand the
    // tool client pixels. It also follows a camera that a fixture has moved since.
    Pixel ToClient(float x, float y, float z = 0.0f)
    {
        Pixel p;
        td.views.Main().GetOpenGL().WorldToClient(x, y, z, p.x, p.y);
        return p;
    }
    void HoverAt(float x, float y, int flags = 0)
    {
        const Pixel p = ToClient(x, y);
        tool->OnMouseMove(p.x, p.y, flags);
    }
    // A whole click as a view would send it: the move that places the footprint, the press that
    // acts and the release.
    void ClickAt(float x, float y)
    {
        const Pixel p = ToClient(x, y);
        tool->OnMouseMove(p.x, p.y, 0);
        tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
        tool->OnLButtonUp(p.x, p.y, 0);
    }
    // The finish command carries no text; the others get a pointer to one. The text lives just as
    // long as this call.
    void Command(int code, const std::string& text = {})
    {
        tool->OnWizardMessage(code, code == Tool::CommandFinish ? nullptr : const_cast<std::string*>(&text));
    }
    // The tool keeps a field for a size in its own window, and the wizard's panel shows a mirror
    // of it. Field reads the first and Mirror the second, because keys and field commands do not
    // update both alike.
    std::string Field(int id) const { return tool->GetFieldText(id); }
    std::string Mirror(int id) const { return wizard->GetWindow()->GetItemText(id); }
    CObjTriMesh* DocumentMesh(const char* name) const
    {
        return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName(name));
    }
    // A lookup by name finds one object even if there are two. The count shows that a working copy
    // replaced the tray and did not join it.
    int CountNamed(const char* name) const
    {
        std::vector<CORVAObject*> found;
        td.doc.GetObjects().CollectByName(name, found);
        return static_cast<int>(found.size());
    }

    // As the first member it is destroyed last, after the destructor has ended the tool and the
    // wizard.
    orvena::test::ToolDocument td;
    RecordingWizard* wizard = nullptr;
    CObjTriMesh* tray = nullptr;
    CObjTriMesh* work = nullptr;
    CObjTriMesh* initialTray = nullptr;
    Tool* tool = nullptr;
};

// ---- starting values -----------------------------------------------------------------------

struct StartCase {
    // The stored sizes go into the settings of the holes and of the implant holes alike, and the
    // mode decides which pair is read. A ratio is the outer diameter divided by the inner one.
    const char* name;
    Tool::Mode mode;
    bool userDefined;
    int storeDimensions;
    float storedInner, storedOuter, storedStop;
    float expectDiameter, expectRatio;
};

// Stored sizes count only when storing is switched on and the material is the user-defined one: 2
// and 3 give a diameter of 2 and a ratio of 1.5, 4 and 2 a ratio of 0.5. Stored zeros fall back to
// the defaults. A catalogue material fixes the diameter for holes, while implant holes start from
// 3.0 without regard to it, and stops have one diameter and the ratio 1.
TEST(AddHoleTool, StartsFromTheModeTheMaterialAndTheStoredSizes)
{
    const StartCase cases[] = {
        {"holes, defaults", Tool::ModeHoles, true, 0, 2.0f, 3.0f, 6.0f, 1.5f, 1.0f},
        {"holes, stored", Tool::ModeHoles, true, 1, 2.0f, 3.0f, 6.0f, 2.0f, 1.5f},
        {"holes, stored sizes never read", Tool::ModeHoles, true, 1, 0.0f, 0.0f, 0.0f, 1.5f, 1.0f},
        {"holes, catalogue material", Tool::ModeHoles, false, 1, 2.0f, 3.0f, 6.0f, 2.5f, 1.0f},
        {"implant holes, catalogue order", Tool::ModeImplantHole, false, 0, 2.0f, 3.0f, 6.0f, 3.0f, 1.0f},
        {"implant holes, stored", Tool::ModeImplantHole, true, 1, 4.0f, 2.0f, 6.0f, 4.0f, 0.5f},
        {"stops, defaults", Tool::ModeGingivaStops, false, 0, 2.0f, 3.0f, 6.0f, 5.0f, 1.0f},
        {"stops, stored", Tool::ModeGingivaStops, true, 1, 2.0f, 3.0f, 6.0f, 6.0f, 1.0f},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddHoleScene s;
        CORVASettings& settings = s.td.app.m_Settings;
        settings.m_nStoreDimensions = c.storeDimensions;
        settings.m_fAddHolesInnerDiameter = c.storedInner;
        settings.m_fAddHolesOuterDiameter = c.storedOuter;
        settings.m_fAddImplantHolesInnerDiameter = c.storedInner;
        settings.m_fAddImplantHolesOuterDiameter = c.storedOuter;
        settings.m_fAddStopsDiameter = c.storedStop;
        // The entry from which the diameter of a catalogue material comes. It is set in all cases,
        // so that a user-defined case that wrongly read it would start at 2.5.
        s.td.app.m_fLibraryMaterial[5] = 2.5f;
        if (!c.userDefined)
            s.td.doc.m_Order.m_strMaterialCode = "100";
        s.AddShell();
        s.AddStopScene();
        ASSERT_NE(s.Open(c.mode), nullptr);
        EXPECT_FLOAT_EQ(s.tool->GetDiameter(), c.expectDiameter);
        EXPECT_FLOAT_EQ(s.tool->GetRatio(), c.expectRatio);
        char diameter[16], outer[16];
        // Formatted with two decimals like the tool's fields. The outer text comes from the
        // product: 4 with ratio 0.5 must read "2.00".
        std::snprintf(diameter, sizeof diameter, "%3.2f", static_cast<double>(c.expectDiameter));
        std::snprintf(outer, sizeof outer, "%3.2f", static_cast<double>(c.expectDiameter * c.expectRatio));
        EXPECT_EQ(s.Field(Tool::IdDiameter), diameter);
        EXPECT_EQ(s.Field(Tool::IdOuterDiameter), outer);
        // Implant holes let the user choose the sizes even when the order has a catalogue
        // material.
        EXPECT_EQ(s.tool->IsUserDefined(), c.userDefined || c.mode == Tool::ModeImplantHole);
        EXPECT_FALSE(s.tool->GetWindow()->IsVisible());
        EXPECT_FALSE(s.tool->GetWindow()->IsControlEnabled(Tool::IdStepBack));
        EXPECT_FALSE(s.tool->GetWindow()->IsControlEnabled(Tool::IdStepForward));
        // Before the tool has accepted something the state is -1; the tests that accept see it at
        // 1.
        EXPECT_EQ(s.td.doc.m_nToolUndoState, -1);
    }
}

// Cutting happens on the copy, and the original goes unchanged into the undo step. This is what
// lets Cancel and Undo bring back the very same object later.
TEST(AddHoleTool, HolesWorkOnACopyOfTheTrayThatReplacesItInOneUndoStep)
{
    AddHoleScene s;
    CObjTriMesh* original = s.AddShell();
    original->SetDisplayMode(12);
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    CObjTriMesh* working = s.DocumentMesh("MergedTray");
    ASSERT_NE(working, nullptr);
    EXPECT_NE(working, original);
    EXPECT_EQ(working, s.tool->GetWorkingMesh());
    EXPECT_EQ(s.CountNamed("MergedTray"), 1);
    // The copy does not take over the original's display mode 12 while it is worked on. The test
    // with two cuts checks that the original's mode is on it at the end.
    EXPECT_EQ(working->GetDisplayMode(), Tool::WorkingDisplayMode);
    EXPECT_EQ(s.td.doc.m_Undo.GetStepLabel(), "Add Holes");
    EXPECT_EQ(s.tool->GetWindow()->GetCaption(), "Add Holes");
    ASSERT_EQ(s.td.doc.m_Undo.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(s.td.doc.m_Undo.GetRemovedObjects()[0], original);
    EXPECT_FALSE(s.tool->keyHelp.empty());
}

TEST(AddHoleTool, EndsAtOnceWithoutATargetOrWithoutTheInitialTray)
{
    {
        AddHoleScene s;
        // Without an AddShell the scene hands over a null tray. The refusal still has to reach the
        // wizard as an ended tool with result 0, or the wizard would go on waiting for it.
        EXPECT_EQ(s.Open(Tool::ModeHoles), nullptr);
        ASSERT_EQ(s.wizard->ended.size(), 1u);
        EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 0));
    }
    {
        AddHoleScene s;
        s.work = s.Add(MakeBox({-5.0f, -5.0f, -2.0f}, {5.0f, 5.0f, 0.0f}, 4), "WorkModel");
        // An earlier operation's undo step, which a tool that never started must leave alone.
        CObjTriMesh* earlier = s.Add(MakeBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1), "Earlier");
        // A complete earlier step: its mesh is replaced by a copy, so the step holds the original.
        // A tool that rolled back on its failed start would undo this step.
        s.td.doc.BeginUndoStep("Earlier Step");
        s.td.doc.AddObject(earlier, new CObjTriMesh(*earlier), 0);
        EXPECT_EQ(s.Open(Tool::ModeGingivaStops), nullptr);
        ASSERT_EQ(s.wizard->ended.size(), 1u);
        EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 0));
        // The model keeps its state, the earlier step stays as it was.
        EXPECT_EQ(s.DocumentMesh("WorkModel"), s.work);
        EXPECT_EQ(s.td.doc.m_Undo.GetStepLabel(), "Earlier Step");
        ASSERT_EQ(s.td.doc.m_Undo.GetRemovedObjects().size(), 1u);
        EXPECT_EQ(s.td.doc.m_Undo.GetRemovedObjects()[0], earlier);
        // The name still belongs to the replacing copy, so the earlier step was not rolled back.
        EXPECT_NE(s.DocumentMesh("Earlier"), earlier);
    }
}

// ---- fields, keys and wheel ----------------------------------------------------------------

struct FieldStep {
    // One command with the values, the texts of both own fields and the one mirror field expected
    // after it.
    int code;
    const char* text;
    float diameter, ratio;
    const char* diameterField;
    const char* outerField;
    int mirror;
    const char* mirrorText;
};

// The rows run on one tool, each starting from the state the row before left. A new diameter keeps
// the outer diameter and changes the ratio: "0.5" is raised to 1, and 3 / 1 = 3; "30" is cut to
// 20, and 3 / 20 = 0.15. Texts without a number restore the shown value, and the unknown command 7
// changes nothing.
TEST(AddHoleTool, FieldTextsAreClampedWrittenBackAndKeepTheValueWhenNoNumber)
{
    // From diameter 2 and ratio 1.5 (stored sizes 2 and 3).
    const FieldStep steps[] = {
        {Tool::CommandDiameterText, "0.5", 1.0f, 3.0f, "1.00", "3.00", Tool::IdWizardInnerDiameter, "1.00"},
        {Tool::CommandDiameterText, "30", 20.0f, 0.15f, "20.00", "3.00", Tool::IdWizardInnerDiameter, "20.00"},
        {Tool::CommandDiameterText, "3", 3.0f, 1.0f, "3.00", "3.00", Tool::IdWizardInnerDiameter, "3.00"},
        {Tool::CommandDiameterText, "abc", 3.0f, 1.0f, "3.00", "3.00", Tool::IdWizardInnerDiameter, "3.00"},
        {Tool::CommandDiameterText, "nan", 3.0f, 1.0f, "3.00", "3.00", Tool::IdWizardInnerDiameter, "3.00"},
        {Tool::CommandOuterDiameterText, "4.5", 3.0f, 1.5f, "3.00", "4.50", Tool::IdWizardOuterDiameter, "4.50"},
        {Tool::CommandOuterDiameterText, "xyz", 3.0f, 1.5f, "3.00", "4.50", Tool::IdWizardOuterDiameter, "4.50"},
        {Tool::CommandOuterDiameterText, "25", 3.0f, 20.0f / 3.0f, "3.00", "20.00", Tool::IdWizardOuterDiameter,
         "20.00"},
        {Tool::CommandOuterDiameterText, "0", 3.0f, 1.0f / 3.0f, "3.00", "1.00", Tool::IdWizardOuterDiameter, "1.00"},
        {7, "12", 3.0f, 1.0f / 3.0f, "3.00", "1.00", Tool::IdWizardOuterDiameter, "1.00"},
    };
    AddHoleScene s;
    s.td.app.m_Settings.m_nStoreDimensions = 1;
    s.td.app.m_Settings.m_fAddHolesInnerDiameter = 2.0f;
    s.td.app.m_Settings.m_fAddHolesOuterDiameter = 3.0f;
    s.AddShell();
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    ASSERT_FLOAT_EQ(s.tool->GetRatio(), 1.5f);
    {
        SCOPED_TRACE("2 with ratio 1.5 becomes 3: the outer diameter stays 3");
        s.Command(Tool::CommandDiameterText, "3");
        EXPECT_FLOAT_EQ(s.tool->GetRatio(), 1.0f);
        EXPECT_FLOAT_EQ(s.tool->GetOuterDiameter(), 3.0f);
        // Returns to 2 and 3, the state from which the table below is written.
        s.Command(Tool::CommandDiameterText, "2");
        s.Command(Tool::CommandOuterDiameterText, "3");
    }
    for (const FieldStep& step : steps) {
        SCOPED_TRACE(std::string(step.text));
        s.Command(step.code, step.text);
        EXPECT_FLOAT_EQ(s.tool->GetDiameter(), step.diameter);
        // The ratio is a quotient of two rounded sizes, hence the tolerance. Through the fields it
        // may leave the range of 0.2 to 5 that bounds the keys: 20 / 3 is 6.67.
        EXPECT_NEAR(s.tool->GetRatio(), step.ratio, 1e-5f);
        EXPECT_EQ(s.Field(Tool::IdDiameter), step.diameterField);
        EXPECT_EQ(s.Field(Tool::IdOuterDiameter), step.outerField);
        EXPECT_EQ(s.Mirror(step.mirror), step.mirrorText);
    }
    // None of the texts, not even the unknown command, has ended the tool.
    EXPECT_TRUE(s.IsOpen());
}

TEST(AddHoleTool, TheStopDiameterFieldMirrorsIntoTheStopPanel)
{
    AddHoleScene s;
    s.AddStopScene();
    ASSERT_NE(s.Open(Tool::ModeGingivaStops), nullptr);
    s.Command(Tool::CommandDiameterText, "0.5");
    EXPECT_EQ(s.Mirror(Tool::IdWizardStopDiameter), "1.00");
    // The stop mode writes to its own mirror field; the hole panel's field stays empty.
    EXPECT_EQ(s.Mirror(Tool::IdWizardInnerDiameter), "");
    // A comma is a decimal separator also in the English program.
    s.Command(Tool::CommandDiameterText, "7,5x");
    // The number is read up to the first character that does not belong to it, so the trailing x
    // is dropped.
    EXPECT_FLOAT_EQ(s.tool->GetDiameter(), 7.5f);
    EXPECT_EQ(s.Mirror(Tool::IdWizardStopDiameter), "7.50");
}

struct KeyCase {
    const char* name;
    bool userDefined;
    float diameter, ratio;
    std::vector<int> keys;
    float expectDiameter, expectRatio;
};

// Page Up and Page Down change the ratio by 0.05 and stop at 5 and 0.2: 4.98 becomes 5, and two
// steps from 1 give 1.1. Space makes the outer diameter the inner one: 1.5 with ratio 2 becomes 3
// with ratio 0.5, so the outer diameter is now 1.5. With a catalogue material the keys change
// nothing.
TEST(AddHoleTool, RatioKeysStayWithinTheirBoundsAndSpaceSwapsTheDiameters)
{
    const KeyCase cases[] = {
        {"Page Down from 0.25", true, 1.5f, 0.25f, {Tool::KeyPageDown}, 1.5f, 0.2f},
        {"Page Down at 0.2", true, 1.5f, 0.25f, {Tool::KeyPageDown, Tool::KeyPageDown}, 1.5f, 0.2f},
        {"Page Up from 4.98", true, 1.5f, 4.98f, {Tool::KeyPageUp}, 1.5f, 5.0f},
        {"Page Up at 5", true, 1.5f, 5.0f, {Tool::KeyPageUp}, 1.5f, 5.0f},
        {"Page Up from 1", true, 1.5f, 1.0f, {Tool::KeyPageUp, Tool::KeyPageUp}, 1.5f, 1.1f},
        {"Space", true, 1.5f, 2.0f, {Tool::KeySpace}, 3.0f, 0.5f},
        {"catalogue material", false, 1.5f, 1.0f, {Tool::KeySpace, Tool::KeyPageUp, Tool::KeyPageDown}, 1.5f, 1.0f},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddHoleScene s;
        // The same 1.5 as the other rows use, so the catalogue row starts from the sizes the table
        // names.
        s.td.app.m_fLibraryMaterial[5] = 1.5f;
        if (!c.userDefined)
            s.td.doc.m_Order.m_strMaterialCode = "100";
        s.AddShell();
        ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
        s.Command(Tool::CommandDiameterText, std::to_string(c.diameter));
        // Written straight into the member, so that the field texts do not follow. The texts taken
        // next must therefore still be the same after the keys.
        s.tool->m_fRatio = c.ratio;
        const std::string ownDiameter = s.Field(Tool::IdDiameter);
        const std::string ownOuter = s.Field(Tool::IdOuterDiameter);
        for (const int key : c.keys)
            s.tool->OnKeyDown(key, 1, 0);
        EXPECT_FLOAT_EQ(s.tool->GetDiameter(), c.expectDiameter);
        EXPECT_NEAR(s.tool->GetRatio(), c.expectRatio, 1e-5f);
        char inner[16], outer[16];
        // The mirrors show the values after the keys, formatted in the same way as the tool does
        // it.
        std::snprintf(inner, sizeof inner, "%3.2f", static_cast<double>(c.expectDiameter));
        std::snprintf(outer, sizeof outer, "%3.2f", static_cast<double>(c.expectDiameter * c.expectRatio));
        EXPECT_EQ(s.Mirror(Tool::IdWizardInnerDiameter), inner);
        EXPECT_EQ(s.Mirror(Tool::IdWizardOuterDiameter), outer);
        // The keys leave the tool's own fields alone.
        EXPECT_EQ(s.Field(Tool::IdDiameter), ownDiameter);
        EXPECT_EQ(s.Field(Tool::IdOuterDiameter), ownOuter);
    }
}

TEST(AddHoleTool, TheWheelAltersTheDiameterWithShiftOrTheMiddleButtonAndForOneSecondAfter)
{
    AddHoleScene s;
    s.AddShell();
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    EXPECT_FALSE(s.tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_FLOAT_EQ(s.tool->GetDiameter(), 1.5f);
    EXPECT_TRUE(s.tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_NEAR(s.tool->GetDiameter(), 1.7f, 1e-5f);
    EXPECT_EQ(s.Field(Tool::IdDiameter), "1.70");
    EXPECT_EQ(s.Field(Tool::IdOuterDiameter), "1.70");
    EXPECT_EQ(s.Mirror(Tool::IdWizardInnerDiameter), "1.70");
    EXPECT_EQ(s.Mirror(Tool::IdWizardOuterDiameter), "1.70");
    // Within the second: no modifier needed, and the middle button does not turn the view.
    EXPECT_TRUE(s.tool->OnMouseWheel(0, 0xFF88, 0, 0));   // -120 as a 16-bit word
    EXPECT_NEAR(s.tool->GetDiameter(), 1.5f, 1e-5f);
    // For a drag, true lets the view turn. Just after the wheel the middle button must not turn
    // it, because that button was held to change the size; the left button is not affected.
    EXPECT_FALSE(s.tool->OnMouseDrag(0, 0, MouseKeyMiddle));
    EXPECT_TRUE(s.tool->OnMouseDrag(0, 0, MouseKeyLeft));
    // Two notches have been turned, yet one timer runs: a further notch renews it and adds none.
    EXPECT_EQ(s.td.services.timers.Running(), 1);
    // Firing the timer stands in for the second that passes. After it the wheel without a modifier
    // belongs to the view again.
    EXPECT_EQ(s.td.services.timers.FireAll(), 1);
    EXPECT_EQ(s.td.services.timers.Running(), 0);
    EXPECT_FALSE(s.tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_TRUE(s.tool->OnMouseDrag(0, 0, MouseKeyMiddle));
    // The bounds.
    for (int i = 0; i < 120; ++i)
        s.tool->OnMouseWheel(MouseKeyMiddle, 120, 0, 0);
    // 120 notches are worth 24 mm, more than the 19 mm between the bounds, so both loops are sure
    // to run into the limit and stay there.
    EXPECT_FLOAT_EQ(s.tool->GetDiameter(), 20.0f);
    for (int i = 0; i < 120; ++i)
        s.tool->OnMouseWheel(MouseKeyShift, -120, 0, 0);
    EXPECT_FLOAT_EQ(s.tool->GetDiameter(), 1.0f);
    EXPECT_EQ(s.Field(Tool::IdDiameter), "1.00");
}

TEST(AddHoleTool, WithACatalogueMaterialTheWheelLetsTheViewZoom)
{
    AddHoleScene s;
    s.td.doc.m_Order.m_strMaterialCode = "100";
    s.td.app.m_fLibraryMaterial[5] = 2.0f;
    s.AddShell();
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    // Shift would change the diameter for a user-defined material. Here the wheel is passed on,
    // and no timer starts that would hold back the view's own turning.
    EXPECT_FALSE(s.tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_FLOAT_EQ(s.tool->GetDiameter(), 2.0f);
    EXPECT_EQ(s.td.services.timers.Running(), 0);
}

// ---- the footprint -------------------------------------------------------------------------

BrushSample Record(int sample, float depth)
{
    // A hit straight below the origin. Sample 0 stands for the centre of the footprint and the
    // higher numbers for the places around its circle, in order; the sample number also serves as
    // the triangle, as the choice needs no real mesh.
    BrushSample r{};
    r.point[2] = -depth;
    r.depth = depth;
    r.sample = sample;
    r.triangle = sample;
    return r;
}

// The expected index counts the records and is not the sample number: with the centre missing,
// index 1 is sample 3.
struct ChoiceCase {
    const char* name;
    std::vector<BrushSample> records;
    int expectIndex;
    int expectSurfaceNormal;
    bool expectJump;
};

// The centre wins unless it is missing or there is a step in depth between neighbouring samples;
// then the nearest hit wins. In the flat case 4.9 is nearer than the centre and still loses. From
// 5.0 to 1.5 is a step, from 6.0 to 4.0 is none. Samples 1 and 3 are not neighbours, so their
// difference is not looked at. Of two equal depths the earlier record is taken.
TEST(AddHoleTool, TheFootprintChoiceFollowsTheCentreOrTheNearestSampleAcrossAStep)
{
    const ChoiceCase cases[] = {
        {"flat", {Record(0, 5.0f), Record(1, 5.1f), Record(2, 4.9f), Record(3, 5.0f)}, 0, 1, false},
        {"only the centre", {Record(0, 5.0f)}, 0, 1, false},
        {"step between neighbours", {Record(0, 5.0f), Record(1, 5.0f), Record(2, 1.5f), Record(3, 1.4f)}, 3, 0, true},
        {"centre missing", {Record(2, 6.0f), Record(3, 4.0f), Record(4, 4.0f)}, 1, 0, false},
        {"a gap of two samples is no step", {Record(0, 5.0f), Record(1, 5.0f), Record(3, 1.0f)}, 0, 1, false},
        {"a step from the centre to the first sample", {Record(0, 9.0f), Record(1, 5.0f), Record(2, 5.0f)}, 1, 0, true},
        {"equal depths: the earliest",
         {Record(0, 5.0f), Record(1, 1.0f), Record(2, 4.5f), Record(5, 1.0f)},
         1,
         0,
         true},
    };
    AddHoleScene s;
    s.AddShell();
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.tool->SelectFootprintCandidate(c.records), c.expectIndex);
        // The surface direction is used when the centre was chosen; a hit on the circle does not
        // stand for the surface under the cursor.
        EXPECT_EQ(static_cast<int>(s.tool->m_bTriangleAxis), c.expectSurfaceNormal);
        EXPECT_EQ(Tool::HasSampleJump(c.records), c.expectJump);
    }
    // No hit at all gives -1 and no index into an empty list.
    EXPECT_EQ(s.tool->SelectFootprintCandidate({}), -1);
}

TEST(AddHoleTool, TheHoverSitsOnTheWallAndMovesOnlyAfterATenthOfAMillimetreTimesThree)
{
    AddHoleScene s;
    s.AddShell();
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    const orvena::test::DomeShellSize size;
    // The height of the wall's upper side at the test point: the inner height there plus the
    // thickness, which is measured vertically.
    const float outerZ = orvena::test::DomeShellInnerHeight(size, -4.0f, 0.0f) + size.thickness;
    s.HoverAt(-4.0f, 0.0f);
    // A copy, because the tool's own point changes with the next hover. A tag of -1 marks the
    // absence of a footprint, so the assertion must come before the position is compared.
    const CORVAPt first = s.tool->m_BrushPoint;
    ASSERT_GE(first.tag, 0);
    EXPECT_NEAR(first.x, -4.0f, 0.05f);
    EXPECT_NEAR(first.y, 0.0f, 0.05f);
    EXPECT_NEAR(first.z, outerZ, 0.05f);
    EXPECT_NEAR(first.nz, 1.0f, 1e-5f);
    EXPECT_EQ(static_cast<int>(s.tool->m_bTriangleAxis), 1);
    // 0.2 mm from the footprint is less than the 0.3 mm it takes to move it, so it stays exactly
    // where it was. The next hover is 0.5 mm away and takes it along.
    s.HoverAt(-3.8f, 0.0f);
    EXPECT_FLOAT_EQ(s.tool->m_BrushPoint.x, first.x);
    s.HoverAt(-3.5f, 0.0f);
    EXPECT_NEAR(s.tool->m_BrushPoint.x, -3.5f, 0.05f);
    // Turning the view drops the hover; off the model it stays dropped.
    s.HoverAt(-2.0f, 0.0f, MouseKeyLeft);
    EXPECT_EQ(s.tool->m_BrushPoint.tag, -1);
    s.HoverAt(11.5f, 11.5f);
    EXPECT_EQ(s.tool->m_BrushPoint.tag, -1);
    // Back within 0.3 mm of the last hover: still no footprint.
    s.HoverAt(-3.4f, 0.0f);
    EXPECT_EQ(s.tool->m_BrushPoint.tag, -1);
    // Now 0.5 mm from -3.5, the last place that had a footprint. That place is still remembered
    // after the hover has been dropped, which is why -3.4 before it was not enough.
    s.HoverAt(-3.0f, 0.0f);
    EXPECT_GE(s.tool->m_BrushPoint.tag, 0);
    // Half beyond the rim: the centre misses, the nearest circle hit holds
    // the hole on the cursor's axis.
    s.HoverAt(10.4f, 0.0f);
    ASSERT_GE(s.tool->m_BrushPoint.tag, 0);
    // The centre found no wall, so the surface direction is off. The footprint still stays at the
    // cursor's x and y and takes just its height from the hit on the circle.
    EXPECT_EQ(static_cast<int>(s.tool->m_bTriangleAxis), 0);
    EXPECT_NEAR(s.tool->m_BrushPoint.x, 10.4f, 0.05f);
    EXPECT_NEAR(s.tool->m_BrushPoint.y, 0.0f, 0.05f);
    EXPECT_GT(s.tool->m_BrushPoint.z, 0.0f);
}

TEST(AddHoleTool, TheFootprintShowsTheDiscAndForHolesTheRingOfTheOuterDiameter)
{
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    // The stop run is the counter-check: it uses the same shape, the same sizes and the same
    // probes, and must lack the ring.
    for (const Tool::Mode mode : {Tool::ModeHoles, Tool::ModeGingivaStops}) {
        SCOPED_TRACE(mode == Tool::ModeHoles ? "holes" : "stops");
        AddHoleScene s;
        s.AddShell();
        // The stop mode picks on the work model, so it gets the same dome. The hover then lies at
        // the same place in both modes, and one set of pixels serves both.
        s.work = s.Add(orvena::test::MakeDomeShellWithDip({}), "WorkModel");
        s.initialTray = s.Add(MakeBox({-11.0f, -11.0f, 9.0f}, {11.0f, 11.0f, 10.0f}, 4), "InitialTray");
        ASSERT_NE(s.Open(mode), nullptr);
        // A radius of 1.5 mm for the disc and 3 mm for the ring. At two pixels per millimetre that
        // is 3 and 6 pixels around the hover at pixel 32 - 4 * 2 = 24.
        s.Command(Tool::CommandDiameterText, "3");
        s.Command(Tool::CommandOuterDiameterText, "6");
        s.HoverAt(-4.0f, 0.0f);
        ASSERT_GE(s.tool->m_BrushPoint.tag, 0);
        // 2 pixels per millimetre: the hover at pixel (24, 32), the disc
        // 3 pixels wide each side, the ring 6 pixels out.
        gl.SetupOrtho(-16.0, 16.0, -16.0, 16.0);
        s.tool->currentView = &s.td.views.Main();
        s.tool->Draw();
        const auto disc = gl.ReadPixel(24, 32);
        EXPECT_GT(disc[1], 30) << "the translucent disc";
        EXPECT_LT(disc[1], 120);
        // Four pixels from the centre: outside the disc and still inside the ring, so nothing may
        // be drawn here.
        const auto between = gl.ReadPixel(28, 32);
        EXPECT_LT(between[1], 10);
        const auto ring = gl.ReadPixel(30, 32);
        if (mode == Tool::ModeHoles) {
            EXPECT_GT(ring[1], 120) << "the ring of the outer diameter";
        } else {
            EXPECT_LT(ring[1], 10) << "no ring for a stop";
        }
        // After the end nothing is drawn.
        s.tool->OnCancel();
    }
}

TEST(AddHoleTool, AVisibleOccluderInFrontOfTheTrayRejectsThePick)
{
    AddHoleScene s;
    CObjTriMesh* tray = s.AddShell();
    // A plate above the left half of the shell.
    CObjTriMesh* occluder = s.Add(MakeBox({-10.0f, -10.0f, 12.0f}, {0.0f, 10.0f, 13.0f}, 4), "Occluder");
    // Opened directly, since the scene's own Open passes no occluder.
    s.tool = Tool::Open(s.wizard, tray, occluder, Tool::ModeHoles);
    ASSERT_NE(s.tool, nullptr);
    s.HoverAt(-4.0f, 0.0f);
    EXPECT_EQ(s.tool->m_BrushPoint.tag, -1);
    // The plate ends at x = 0, so this point of the tray is in plain view and the pick goes
    // through.
    s.HoverAt(4.0f, 0.0f);
    EXPECT_GE(s.tool->m_BrushPoint.tag, 0);
    // The check looks at the visibility at the time of the pick, not at the opening: hiding the
    // plate frees the place that was refused before.
    occluder->SetVisible(0);
    s.HoverAt(-4.0f, 0.0f);
    EXPECT_GE(s.tool->m_BrushPoint.tag, 0);
    EXPECT_NEAR(s.tool->m_BrushPoint.x, -4.0f, 0.05f);
}

// ---- holes ---------------------------------------------------------------------------------

TEST(AddHoleTool, EachClickCutsAHoleThroughTheWallAndEscapeKeepsThemInOneUndoStep)
{
    AddHoleScene s;
    s.td.app.m_Settings.m_nStoreDimensions = 1;
    // Equal sizes give the ratio 1 and a straight hole of radius 0.8, whose volume can be worked
    // out below.
    s.td.app.m_Settings.m_fAddHolesInnerDiameter = 1.6f;
    s.td.app.m_Settings.m_fAddHolesOuterDiameter = 1.6f;
    CObjTriMesh* original = s.AddShell();
    const double volume = orvena::test::SignedVolume(*original);
    // The uncut wall has no hole, so the genus after the cuts counts the holes directly.
    ASSERT_EQ(Genus(*original), 0);
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    // A click without a footprint does nothing.
    s.tool->OnLButtonDown(1, 1, MouseKeyLeft);
    EXPECT_FALSE(s.tool->IsHoleCut());

    s.ClickAt(-4.0f, 0.0f);
    ASSERT_TRUE(s.tool->IsHoleCut());
    CObjTriMesh* working = s.tool->GetWorkingMesh();
    // One more than before means the hole goes right through. A pocket in the upper side would
    // leave it at 0.
    EXPECT_EQ(Genus(*working), 1);
    orvena::test::MeshCheck check = orvena::test::CheckMesh(*working);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
    // The wall is 2 mm along the hole axis: at least pi r² · 2 goes, and
    // the smoothed seam takes a little more.
    const double removed = volume - orvena::test::SignedVolume(*working);
    // Pi * 0.8² * 2 is about 4.02 mm³, so between 3.82 and 6.03 mm³ may be gone. The lower bound
    // allows for the hole's circle being made of straight pieces, the upper one for the smoothed
    // rim.
    const double column = M_PI * 0.8 * 0.8 * 2.0;
    EXPECT_GT(removed, 0.95 * column);
    EXPECT_LT(removed, 1.5 * column);
    // The pick copy follows the cut: the hover falls into the hole.
    EXPECT_EQ(s.tool->m_pPickMesh->GetNumTriangles(), working->GetNumTriangles());

    // The same pointer is used after this cut: the tool changes its working mesh in place and does
    // not put a new one into the document.
    s.ClickAt(4.0f, -4.0f);
    EXPECT_EQ(Genus(*working), 2);
    check = orvena::test::CheckMesh(*working);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
    // Each cut that switched the wait cursor on must have switched it off again.
    EXPECT_EQ(s.td.services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(s.td.services.status.GetText(0), "Ready");

    s.tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    ASSERT_EQ(s.wizard->ended.size(), 1u);
    EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 1));
    EXPECT_EQ(s.wizard->autosaves, std::vector<int>{0});
    // The cut mesh stays in the document under the tray's name and gets the original's display
    // mode back.
    EXPECT_EQ(s.DocumentMesh("MergedTray"), working);
    EXPECT_EQ(s.CountNamed("MergedTray"), 1);
    EXPECT_EQ(working->GetDisplayMode(), original->GetDisplayMode());
    EXPECT_EQ(s.td.doc.m_nToolUndoState, 1);
    EXPECT_EQ(s.td.doc.m_Undo.GetStepLabel(), "Add Holes");
    // The sizes are stored because storing is on and the material is user-defined; they are
    // written with three decimals.
    EXPECT_EQ(s.td.services.profile.GetString("TRAYCONST", "AddHolesInnerDiameter", ""), "1.600");
    EXPECT_EQ(s.td.services.profile.GetString("TRAYCONST", "AddHolesOuterDiameter", ""), "1.600");
    // The document's Undo takes both holes back at once.
    s.td.doc.m_Undo.Undo();
    EXPECT_EQ(s.DocumentMesh("MergedTray"), original);
    EXPECT_EQ(s.CountNamed("MergedTray"), 1);
}

// A click that came while the last cut ran reaches the tool without the
// pointer moves before it (they are dropped meanwhile): it still acts where
// it lands, in both modes.
TEST(AddHoleTool, AClickWithoutAMoveBeforeItActsWhereItLands)
{
    {
        SCOPED_TRACE("holes");
        AddHoleScene s;
        s.AddShell();
        ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
        // This click leaves the last footprint at (-4, 0). The press that follows comes without a
        // move, so a tool that relied on that footprint would work at the old place.
        s.ClickAt(-4.0f, 0.0f);
        CObjTriMesh* working = s.tool->GetWorkingMesh();
        ASSERT_EQ(Genus(*working), 1);
        const Pixel second = s.ToClient(4.0f, -4.0f);
        s.tool->OnLButtonDown(second.x, second.y, MouseKeyLeft);
        s.tool->OnLButtonUp(second.x, second.y, 0);
        EXPECT_EQ(Genus(*working), 2) << "the second hole";
        // Into the hole just cut: nothing more.
        const Pixel again = s.ToClient(4.0f, -4.0f);
        s.tool->OnLButtonDown(again.x, again.y, MouseKeyLeft);
        EXPECT_EQ(Genus(*working), 2);
    }
    {
        SCOPED_TRACE("gingiva stops");
        AddHoleScene s;
        s.AddStopScene();
        ASSERT_NE(s.Open(Tool::ModeGingivaStops), nullptr);
        // The first stop leaves its footprint behind in the same way as the first hole above.
        s.ClickAt(-4.0f, 0.0f);
        ASSERT_EQ(s.CountNamed("Attachment"), 1);
        const Pixel second = s.ToClient(4.0f, -4.0f);
        s.tool->OnLButtonDown(second.x, second.y, MouseKeyLeft);
        ASSERT_EQ(s.CountNamed("Attachment"), 2) << "the second stop";
        // Each stop under its own click.
        std::vector<std::array<float, 2>> centres;
        for (CORVAObject* o = s.td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (auto* stop = dynamic_cast<CObjTriMesh*>(o); stop && o->GetName() == "Attachment") {
                // The extent in x and y is enough to find the middle of a stop; its height does
                // not matter here.
                float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
                for (const CORVAPt& p : stop->m_vPoints) {
                    lo[0] = std::min(lo[0], p.x), hi[0] = std::max(hi[0], p.x);
                    lo[1] = std::min(lo[1], p.y), hi[1] = std::max(hi[1], p.y);
                }
                centres.push_back({0.5f * (lo[0] + hi[0]), 0.5f * (lo[1] + hi[1])});
            }
        ASSERT_EQ(centres.size(), 2u);
        // Sorted by x, so the stop at -4 comes first whatever order the document keeps.
        std::sort(centres.begin(), centres.end());
        EXPECT_NEAR(centres[0][0], -4.0f, 0.5f);
        EXPECT_NEAR(centres[0][1], 0.0f, 0.5f);
        EXPECT_NEAR(centres[1][0], 4.0f, 0.5f);
        EXPECT_NEAR(centres[1][1], -4.0f, 0.5f);
    }
}

TEST(AddHoleTool, CancelAfterACutRestoresTheTrayExactly)
{
    AddHoleScene s;
    CObjTriMesh* original = s.AddShell();
    // A full copy taken before the tool opens, the reference for the comparison after the cancel.
    const CObjTriMesh before = *original;
    ASSERT_NE(s.Open(Tool::ModeImplantHole), nullptr);
    s.ClickAt(-4.0f, 0.0f);
    ASSERT_TRUE(s.tool->IsHoleCut());
    s.tool->OnCancel();
    ASSERT_EQ(s.wizard->ended.size(), 1u);
    EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 0));
    EXPECT_EQ(s.DocumentMesh("MergedTray"), original);
    EXPECT_EQ(s.CountNamed("MergedTray"), 1);
    ASSERT_EQ(original->m_vPoints.size(), before.m_vPoints.size());
    ASSERT_EQ(original->m_vTriangles.size(), before.m_vTriangles.size());
    // Compared without a tolerance: the tool worked on a copy, so the original's coordinates must
    // not have changed in a single digit.
    for (size_t i = 0; i < before.m_vPoints.size(); ++i)
        ASSERT_TRUE(original->m_vPoints[i].x == before.m_vPoints[i].x &&
                    original->m_vPoints[i].y == before.m_vPoints[i].y &&
                    original->m_vPoints[i].z == before.m_vPoints[i].z);
    EXPECT_TRUE(s.td.doc.m_Undo.IsEmpty());
    EXPECT_TRUE(s.wizard->autosaves.empty());
    // A cancelled run stores no sizes, just as it makes no autosave and leaves no undo step.
    EXPECT_FALSE(s.td.services.profile.Has("TRAYCONST", "AddImplantHolesInnerDiameter"));
}

TEST(AddHoleTool, FinishingWithoutAHoleCancelsAndAfterOneAccepts)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "after a cut" : "without a cut");
        AddHoleScene s;
        CObjTriMesh* original = s.AddShell();
        ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
        if (cut)
            s.ClickAt(-4.0f, 0.0f);
        s.Command(Tool::CommandFinish);
        ASSERT_EQ(s.wizard->ended.size(), 1u);
        EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, cut ? 1 : 0));
        // Without a cut the original has to be back under its name; after a cut the working copy
        // must stand there.
        EXPECT_EQ(s.DocumentMesh("MergedTray") == original, !cut);
        EXPECT_EQ(s.CountNamed("MergedTray"), 1);
    }
}

TEST(AddHoleTool, AcceptingStoresTheSizesOfItsModeOnlyForTheUserDefinedMaterial)
{
    // The key names are null when nothing may be stored.
    struct Case {
        const char* name;
        Tool::Mode mode;
        bool userDefined;
        const char* innerKey;
        const char* outerKey;
    };
    const Case cases[] = {
        {"implant holes", Tool::ModeImplantHole, false, "AddImplantHolesInnerDiameter", "AddImplantHolesOuterDiameter"},
        {"holes", Tool::ModeHoles, true, "AddHolesInnerDiameter", "AddHolesOuterDiameter"},
        {"holes, catalogue material", Tool::ModeHoles, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddHoleScene s;
        s.td.app.m_Settings.m_nStoreDimensions = 1;
        s.td.app.m_fLibraryMaterial[5] = 2.0f;
        if (!c.userDefined)
            s.td.doc.m_Order.m_strMaterialCode = "100";
        s.AddShell();
        ASSERT_NE(s.Open(c.mode), nullptr);
        // With a catalogue material the fields are not the user's to change, so the commands are
        // sent only where they apply.
        if (s.tool->IsUserDefined()) {
            s.Command(Tool::CommandDiameterText, "2.5");
            s.Command(Tool::CommandOuterDiameterText, "3.25");
        }
        s.ClickAt(-4.0f, 0.0f);
        s.Command(Tool::CommandFinish);
        ASSERT_EQ(s.wizard->ended.size(), 1u);
        EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 1));
        // All five keys are looked at in each case, so that sizes written under another mode's key
        // are found as well.
        for (const char* key : {"AddHolesInnerDiameter", "AddHolesOuterDiameter", "AddImplantHolesInnerDiameter",
                                "AddImplantHolesOuterDiameter", "AddStopsDiameter"}) {
            // The null test has to come first: comparing a string with a null pointer is not
            // allowed.
            const bool expected = (c.innerKey && std::string(key) == c.innerKey) ||
                                  (c.outerKey && std::string(key) == c.outerKey);
            EXPECT_EQ(s.td.services.profile.Has("TRAYCONST", key), expected) << key;
        }
        if (c.innerKey) {
            EXPECT_EQ(s.td.services.profile.GetString("TRAYCONST", c.innerKey, ""), "2.500");
            EXPECT_EQ(s.td.services.profile.GetString("TRAYCONST", c.outerKey, ""), "3.250");
        }
    }
}

// ---- gingiva stops -------------------------------------------------------------------------

TEST(AddHoleTool, EachStopIsAnAttachmentAndFinishingAfterOneStoresTheDiameterAndAutosaves)
{
    // The stop mode differs from the holes in what it changes: the work model is used directly and
    // stays as it is, and each click adds an object of its own. All stops of a run share one undo
    // step, whose undo takes them away together.
    AddHoleScene s;
    s.td.app.m_Settings.m_nStoreDimensions = 1;
    s.td.app.m_Settings.m_fAddStopsDiameter = 3.0f;
    s.AddStopScene();
    // Two different modes, so that restoring them at the end cannot be confused between model and
    // tray, nor with the 11 the tray has meanwhile.
    s.work->SetDisplayMode(6);
    s.initialTray->SetDisplayMode(12);
    ASSERT_NE(s.Open(Tool::ModeGingivaStops), nullptr);
    EXPECT_EQ(s.initialTray->GetDisplayMode(), 11);
    // No copy as with the holes: the model is just picked on.
    EXPECT_EQ(s.tool->GetWorkingMesh(), s.work);
    s.ClickAt(-3.0f, 2.0f);
    s.ClickAt(4.0f, -2.0f);
    std::vector<CORVAObject*> stops;
    s.td.doc.GetObjects().CollectByName("Attachment", stops);
    ASSERT_EQ(stops.size(), 2u);
    for (CORVAObject* o : stops) {
        auto* stop = dynamic_cast<CObjTriMesh*>(o);
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->GetStatus(), "GingivaStop");
        EXPECT_EQ(stop->GetColor(), Tool::StopColour);
        EXPECT_EQ(stop->GetDisplayMode(), Tool::StopDisplayMode);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(*stop);
        EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
        // The peg reaches from the model's top into the tray's underside.
        stop->ComputeBoundingBox();
        float x0, x1, y0, y1, z0, z1;
        stop->GetBoundingBox(x0, x1, y0, y1, z0, z1);
        // The peg starts at the model's top, z = 0, and has to end above z = 1, where the tray's
        // underside lies. A peg that merely touched the tray would not be joined to it.
        EXPECT_NEAR(z0, 0.0f, 0.05f);
        EXPECT_GT(z1, 1.0f);
    }
    // The run's stops are one undo step.
    EXPECT_EQ(s.td.doc.m_Undo.GetStepLabel(), "Add Gingiva Stops");
    EXPECT_EQ(s.td.doc.m_Undo.GetCreatedIds().size(), 2u);
    s.Command(Tool::CommandFinish);
    ASSERT_EQ(s.wizard->ended.size(), 1u);
    EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 1));
    EXPECT_EQ(s.wizard->autosaves, std::vector<int>{0});
    EXPECT_EQ(s.td.services.profile.GetString("TRAYCONST", "AddStopsDiameter", ""), "3.000");
    EXPECT_FLOAT_EQ(s.td.app.m_Settings.m_fAddStopsDiameter, 3.0f);
    EXPECT_EQ(s.initialTray->GetDisplayMode(), 12);
    EXPECT_EQ(s.work->GetDisplayMode(), 6);
    EXPECT_EQ(s.CountNamed("Attachment"), 2);
    EXPECT_EQ(s.td.doc.m_nToolUndoState, 1);
    s.td.doc.m_Undo.Undo();
    EXPECT_EQ(s.CountNamed("Attachment"), 0);
    // A second Undo reverses the first one, so the stops come back.
    s.td.doc.m_Undo.Undo();
    EXPECT_EQ(s.CountNamed("Attachment"), 2);
}

TEST(AddHoleTool, TheStopUnderTheCursorIsPickedThroughTheTrayAndDeleteTakesItAway)
{
    AddHoleScene s;
    s.AddStopScene();
    ASSERT_NE(s.Open(Tool::ModeGingivaStops), nullptr);
    EXPECT_NE(std::find(s.tool->keyHelp.begin(), s.tool->keyHelp.end(), "DEL: Delete the stop under the cursor"),
              s.tool->keyHelp.end());
    s.ClickAt(-3.0f, 2.0f);
    s.ClickAt(4.0f, -2.0f);
    std::vector<CORVAObject*> stops;
    s.td.doc.GetObjects().CollectByName("Attachment", stops);
    ASSERT_EQ(stops.size(), 2u);
    // Away from both stops nothing is picked and Delete deletes nothing.
    s.HoverAt(-7.0f, -7.0f);
    // The hover is 5 mm or more from both stops in y, so Delete has nothing to act on.
    EXPECT_EQ(s.tool->GetHoveredStop(), nullptr);
    s.tool->OnKeyDown(Tool::KeyDelete, 1, 0);
    EXPECT_EQ(s.CountNamed("Attachment"), 2);
    // The first stop lies under the tray, which covers it from the view.
    s.HoverAt(-3.0f, 2.0f);
    EXPECT_EQ(s.tool->GetHoveredStop(), stops[0]);
    EXPECT_EQ(stops[0]->GetColor(), Tool::StopColour) << "the stop's own colour stays";
    s.tool->OnKeyDown(Tool::KeyDelete, 1, 0);
    // The hovered stop is forgotten with the deletion. The pointer would otherwise refer to an
    // object no longer in the document.
    EXPECT_EQ(s.tool->GetHoveredStop(), nullptr);
    ASSERT_EQ(s.CountNamed("Attachment"), 1);
    // The other stop is untouched, and it is the same object as before.
    EXPECT_EQ(s.td.doc.GetObjects().FindByName("Attachment"), stops[1]);
    s.Command(Tool::CommandFinish);
    ASSERT_EQ(s.wizard->ended.size(), 1u);
    EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 1));

    // A stop of an earlier run: deleted in the next run, Ctrl+Z brings it back.
    ASSERT_NE(s.Open(Tool::ModeGingivaStops), nullptr);
    s.HoverAt(4.0f, -2.0f);
    // The new run picks a stop it has not made itself, so the search goes by what is in the
    // document.
    EXPECT_EQ(s.tool->GetHoveredStop(), stops[1]);
    s.tool->OnKeyDown(Tool::KeyDelete, 1, 0);
    EXPECT_EQ(s.CountNamed("Attachment"), 0);
    s.tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    // The wizard has now recorded the ends of both runs, the second at index 1.
    ASSERT_EQ(s.wizard->ended.size(), 2u);
    EXPECT_EQ(s.wizard->ended[1], std::make_pair(Tool::ToolCode, 1)) << "a deletion is kept like an added stop";
    EXPECT_EQ(s.CountNamed("Attachment"), 0);
    s.td.doc.m_Undo.Undo();
    EXPECT_EQ(s.CountNamed("Attachment"), 1);
    // The very same object returns and not a copy, since the undo step kept it.
    EXPECT_EQ(s.td.doc.GetObjects().FindByName("Attachment"), stops[1]);
}

TEST(AddHoleTool, StopsKeptAtEscapeStayUndoable)
{
    AddHoleScene s;
    s.AddStopScene();
    ASSERT_NE(s.Open(Tool::ModeGingivaStops), nullptr);
    s.ClickAt(-3.0f, 2.0f);
    // Escape accepts what has been done, here as with the holes: the stop stays and the run's undo
    // step remains in the document.
    s.tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    ASSERT_EQ(s.wizard->ended.size(), 1u);
    EXPECT_EQ(s.CountNamed("Attachment"), 1);
    EXPECT_EQ(s.td.doc.m_nToolUndoState, 1);
    s.td.doc.m_Undo.Undo();
    EXPECT_EQ(s.CountNamed("Attachment"), 0);
}

TEST(AddHoleTool, FinishingTheStopModeWithoutAStopAddsNothingAndStoresNothing)
{
    AddHoleScene s;
    s.td.app.m_Settings.m_nStoreDimensions = 1;
    s.AddStopScene();
    ASSERT_NE(s.Open(Tool::ModeGingivaStops), nullptr);
    // The same key without a stop: there is nothing to keep, so the tool reports 0, makes no
    // autosave and writes no size, although storing is switched on.
    s.tool->OnKeyDown(Tool::KeyEscape, 1, 0);
    ASSERT_EQ(s.wizard->ended.size(), 1u);
    EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 0));
    EXPECT_TRUE(s.wizard->autosaves.empty());
    EXPECT_FALSE(s.td.services.profile.Has("TRAYCONST", "AddStopsDiameter"));
    EXPECT_EQ(s.CountNamed("Attachment"), 0);
    EXPECT_EQ(s.DocumentMesh("WorkModel"), s.work);
}

// ---- other elements and the close question -------------------------------------------------

TEST(AddHoleTool, ReturnCyclesTheOtherElementsAndClosingGivesThemBackTheirState)
{
    AddHoleScene s;
    s.AddShell();
    CObjTriMesh* shown = s.Add(orvena::test::MakeCube(2.0f), "Element");
    // The status marks the mesh as one of the elements that the tool hides on opening and toggles
    // with Return.
    shown->SetStatus("CastConst");
    shown->SetDisplayMode(6);
    CObjTriMesh* hidden = s.Add(orvena::test::MakeCube(1.0f), "Element");
    // The second element starts hidden and with another display mode, so the test can see that
    // each one gets back its own state and not a common one.
    hidden->SetStatus("CastConst");
    hidden->SetVisible(0);
    hidden->SetDisplayMode(4);
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    EXPECT_EQ(shown->GetVisible(), 0);
    EXPECT_EQ(s.tool->keyHelp.front(), "ENTER: Toggle other elements");
    // Visibility and display mode after each press: shown in mode 11, shown in mode 12, hidden,
    // then from the start again. The cycle applies to both elements, also to the one that was
    // hidden before.
    const int states[][2] = {{1, 11}, {1, 12}, {0, 12}, {1, 11}};
    for (const auto& state : states) {
        s.tool->OnKeyDown(CORVABrushEngine::KeyReturn, 1, 0);
        for (CObjTriMesh* o : {shown, hidden}) {
            EXPECT_EQ(o->GetVisible(), state[0]);
            // A hidden element's mode is not compared, so the 12 in the hidden row has no meaning.
            if (state[0]) {
                EXPECT_EQ(o->GetDisplayMode(), state[1]);
            }
        }
    }
    EXPECT_TRUE(s.IsOpen());
    s.tool->OnCancel();
    // Closing puts both back to what they were before Open, wherever the cycle stood.
    EXPECT_EQ(shown->GetVisible(), 1);
    EXPECT_EQ(shown->GetDisplayMode(), 6);
    EXPECT_EQ(hidden->GetVisible(), 0);
    EXPECT_EQ(hidden->GetDisplayMode(), 4);
}

TEST(AddHoleTool, TheCloseQuestionGoesToTheWizardOrIsRefused)
{
    AddHoleScene s;
    s.AddShell();
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    // The wizard says no, and the tool must hand on that answer. The recorded question shows that
    // it was asked once, with the argument unchanged.
    s.wizard->closeAnswer = false;
    EXPECT_FALSE(s.tool->CanClose(true));
    EXPECT_EQ(s.wizard->closeQuestions, std::vector<bool>{true});
    // Without a workflow dialog there is nobody to ask, so the tool shows its message and refuses.
    s.td.doc.m_pWorkflowDlg = nullptr;
    s.td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    EXPECT_FALSE(s.tool->CanClose(false));
    EXPECT_TRUE(s.td.services.ui.Done());
    // Put back before the scene goes, whose destructor still has to cancel the running tool.
    s.td.doc.m_pWorkflowDlg = s.wizard;
}

// ---- the brush -----------------------------------------------------------------------------

TEST(AddHoleTool, TheFalloffIsOneInsideAFifthAndSmoothToTheRim)
{
    // From a fifth of the width on, the weight follows 1 - (3t² - 2t³) with t = (r - 0.8) / 3.2.
    // At r = 2 this gives t = 0.375 and 0.68359375, at r = 3.2 t = 0.75 and 0.15625. It reaches 0
    // at r = 4 and stays there.
    const std::pair<float, float> cases[] = {{0.0f, 1.0f},     {0.8f, 1.0f}, {2.0f, 0.68359375f},
                                             {3.2f, 0.15625f}, {4.0f, 0.0f}, {6.0f, 0.0f}};
    for (const auto& [r, w] : cases)
        EXPECT_NEAR(Tool::FalloffWeight(r, 4.0f), w, 1e-4f) << "r = " << r;
    // A width of zero must not lead to a division of zero by zero; the centre keeps its full
    // weight.
    EXPECT_FLOAT_EQ(Tool::FalloffWeight(0.0f, 0.0f), 1.0f);
}

// A flat plate of 0.25 mm squares under a 4 mm brush, seen from above.
class AddHoleBrushTest : public ::testing::Test {
protected:
    // The brush takes its footprint from the hover and its depth from the outer diameter, so both
    // have to be in place before a test calls a brush method.
    void SetUp() override
    {
        CObjTriMesh plate = MakeBox({-6.0f, -6.0f, -0.5f}, {6.0f, 6.0f, 0.0f}, 48);
        s.tray = s.Add(std::move(plate), "MergedTray");
        // Storing is switched on just to start with chosen sizes: a diameter of 4 for the
        // footprint and an outer diameter of 1, which the brush uses as its depth in millimetres.
        s.td.app.m_Settings.m_nStoreDimensions = 1;
        s.td.app.m_Settings.m_fAddHolesInnerDiameter = 4.0f;
        s.td.app.m_Settings.m_fAddHolesOuterDiameter = 1.0f;
        ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
        ASSERT_FLOAT_EQ(s.tool->GetBrushDepth(), 1.0f);
        // At the middle of the plate, where the tests expect the full weight.
        s.HoverAt(0.0f, 0.0f);
        ASSERT_GE(s.tool->m_BrushPoint.tag, 0);
    }
    AddHoleScene s;
};

// The expected set is found by brute force: vertices on the plate's top, z = 0, less than 2 mm
// from the axis, 2 being half of the diameter 4. The underside at z = -0.5 lies in the same column
// and must not be taken.
TEST_F(AddHoleBrushTest, TheBrushTakesTheFacingVerticesInsideTheFootprintAndNotTheFarSide)
{
    const std::vector<int32_t> vertices = s.tool->CollectBrushVertices();
    ASSERT_FALSE(vertices.empty());
    EXPECT_TRUE(std::is_sorted(vertices.begin(), vertices.end()));
    const CObjTriMesh& pick = *s.tool->m_pPickMesh;
    int inside = 0;
    for (const CORVAPt& p : pick.m_vPoints)
        if (p.z == 0.0f && p.x * p.x + p.y * p.y < 4.0f)
            ++inside;
    // Equal numbers, and the loop below, which finds each taken vertex inside the circle, together
    // rule out missing and stray ones.
    EXPECT_EQ(static_cast<int>(vertices.size()), inside);
    for (const int32_t v : vertices) {
        const CORVAPt& p = pick.m_vPoints[static_cast<size_t>(v)];
        EXPECT_FLOAT_EQ(p.z, 0.0f);
        EXPECT_LT(p.x * p.x + p.y * p.y, 4.0f);
    }
}

TEST_F(AddHoleBrushTest, AVertexMovesByTheDepthTimesItsLargestWeightInOneStroke)
{
    CObjTriMesh& working = *s.tool->GetWorkingMesh();
    const std::vector<int32_t> vertices = s.tool->CollectBrushVertices();
    // The displacement is measured against this copy, since the working mesh is changed by all
    // three calls.
    const CObjTriMesh before = working;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    const float centre[3] = {0.0f, 0.0f, 0.0f};
    const float aside[3] = {1.0f, 0.0f, 0.0f};
    s.tool->DisplaceVertices(working, vertices, 4.0f, 1.0f, centre, up);
    s.tool->DisplaceVertices(working, vertices, 4.0f, 1.0f, aside, up);
    // The third call repeats the first. Within one stroke a vertex is moved up to its largest
    // weight so far and not once more, so this call must add nothing.
    s.tool->DisplaceVertices(working, vertices, 4.0f, 1.0f, centre, up);
    for (const int32_t v : vertices) {
        const CORVAPt& p = before.m_vPoints[static_cast<size_t>(v)];
        // With a depth of 1 the height gained equals the larger of the two weights, one measured
        // from the centre and one from (1, 0, 0).
        const float w = std::max(Tool::FalloffWeight(std::hypot(p.x, p.y), 4.0f),
                                 Tool::FalloffWeight(std::hypot(p.x - 1.0f, p.y), 4.0f));
        ASSERT_NEAR(working.m_vPoints[static_cast<size_t>(v)].z - p.z, w, 1e-5f) << "vertex " << v;
    }
    // The normals are those a renewal of every triangle would give.
    CObjTriMesh renewed = working;
    // The copy's edges are rebuilt before its normals are renewed. The comparison is exact, so the
    // tool's own renewal has to cover the same triangles and vertices as this one.
    renewed.RebuildMeshEdges();
    renewed.UpdateVertexNormals(vertices);
    for (size_t t = 0; t < working.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& a = working.m_vTriangles[t];
        const CORVAMeshTri& b = renewed.m_vTriangles[t];
        ASSERT_TRUE(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz) << "triangle " << t;
    }
    for (size_t v = 0; v < working.m_vPoints.size(); ++v) {
        const CORVAPt& a = working.m_vPoints[v];
        const CORVAPt& b = renewed.m_vPoints[v];
        ASSERT_TRUE(a.nx == b.nx && a.ny == b.ny && a.nz == b.nz) << "vertex " << v;
    }
}

// The stroke's steps (material pushed out under the moving footprint) change
// the working mesh only around the footprint: a real view that keeps its
// frame of the scene renders only that part anew over it, pixel for pixel
// (colour and depth) what a full render gives, and no step asks the main
// view for a full redraw; the press renders fully and keeps the frame.
TEST_F(AddHoleBrushTest, StrokeStepsRenderOnlyTheirPartOverTheKeptFrameAsAFullRenderWould)
{
    // A small square context is enough, and both views are given its exact size, so their frames
    // can be compared pixel by pixel.
    constexpr int kView = 120;
    orvena::test::GLContext gl(kView, kView);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glViewport(0, 0, kView, kView);
    s.td.app.m_bAxesTriad = 0;
    orvena::test::PaintingViewSet views;
    // The first view works with the kept frame and the second renders everything anew. Both look
    // with the same camera and show the same tool, so a difference between their pictures comes
    // from the kept frame.
    CORVAView paint(&s.td.doc, &s.td.app), reference(&s.td.doc, &s.td.app);
    for (CORVAView* v : {&paint, &reference}) {
        v->GetOpenGL().Resize(kView, kView);
        v->OnUpdate(0);
        v->GetOpenGL().RotateFree(20, -30);   // the raised stroke hides some of the plate behind it
        v->SetInteractionElement(s.tool);
    }
    paint.SetKeepSceneFrame(true);
    views.painting = {&paint, &reference};
    // From here on the document reports to these views. The fixture's set has to be put back at
    // the end, because the one here lives on this function's stack.
    s.td.doc.SetViewSet(&views);
    s.tool->OnAddMaterial();
    s.HoverAt(-3.0f, 0.0f);
    // The stroke's first step renders the scene anew and keeps the frame.
    s.tool->m_bStroke = 1;
    // Stands for the press of the button, with the stroke flag set by hand: it clears the weights
    // of an earlier stroke and applies the brush once.
    s.tool->ResetAndApplyBrush();
    paint.RedrawOverlay();
    paint.OnDraw();
    // Without a kept frame there would be nothing to render the parts over, and the steps below
    // would show nothing.
    ASSERT_TRUE(paint.HasKeptSceneFrame());
    orvena::test::GLFrame before = gl.ReadFrame();
    const uint64_t parts = paint.GetPartRenderCount();
    const float steps[] = {-2.0f, -1.0f, 0.0f, 1.5f, 3.0f};
    for (const float x : steps) {
        SCOPED_TRACE(x);
        // Both counters are taken anew for each step, so that a failure names the step that caused
        // it.
        const int full = s.td.views.Main().redraws, asked = views.partRedraws;
        const CObjTriMesh shape = *s.tool->GetWorkingMesh();
        s.HoverAt(x, 0.0f);
        EXPECT_EQ(s.td.views.Main().redraws, full) << "the step asked for a full redraw";
        EXPECT_EQ(views.partRedraws, asked + 1);
        // Guards against an empty success: a step that moved nothing would also render the same
        // picture.
        EXPECT_FALSE(std::equal(shape.m_vPoints.begin(), shape.m_vPoints.end(),
                                s.tool->GetWorkingMesh()->m_vPoints.begin(),
                                [](const CORVAPt& a, const CORVAPt& b) { return a.z == b.z; }))
            << "the step moved nothing";
        orvena::test::ExpectOverlayPaintAsFullRender(paint, reference, gl, before);
    }
    // One part per step, so the view did not fall back to a full render on its own, which would
    // have given the same pixels.
    EXPECT_EQ(paint.GetPartRenderCount(), parts + std::size(steps));
    // Ends the stroke as a release would, so that the tool is not left in the middle of one.
    s.tool->m_bStroke = 0;
    s.tool->CommitBrushStroke();
    // The views must let go of the tool before they are destroyed and before the scene ends the
    // tool.
    for (CORVAView* v : {&paint, &reference})
        v->SetInteractionElement(nullptr);
    s.td.doc.SetViewSet(&s.td.views);
}

TEST_F(AddHoleBrushTest, AStrokeCanBeSteppedBackAndForwardOnce)
{
    CObjTriMesh& working = *s.tool->GetWorkingMesh();
    const CObjTriMesh before = working;
    // One application of the brush at the middle of the plate, followed by the commit that makes
    // it a step to go back from.
    ASSERT_EQ(s.tool->ApplyBrush(), 0);
    s.tool->CommitBrushStroke();
    const CObjTriMesh after = working;
    CToolWindow& window = *s.tool->GetWindow();
    EXPECT_TRUE(window.IsControlEnabled(Tool::IdStepBack));
    EXPECT_FALSE(window.IsControlEnabled(Tool::IdStepForward));
    const auto highest = [](const CObjTriMesh& m) {
        float z = -1e30f;
        for (const CORVAPt& p : m.m_vPoints)
            z = std::max(z, p.z);
        return z;
    };
    // The plate's top is at 0, and the vertex under the centre has weight 1, so the highest point
    // rises by the depth of 1.
    EXPECT_NEAR(highest(after), 1.0f, 1e-4f);
    // The weights limit a vertex within one stroke. If they were kept after the commit, the next
    // stroke could not raise the same place again.
    EXPECT_TRUE(std::all_of(s.tool->GetVertexWeights().begin(), s.tool->GetVertexWeights().end(),
                            [](float w) { return w == 0.0f; }));

    s.tool->OnCommand(Tool::IdStepBack, NotifyClicked);
    EXPECT_NEAR(highest(*s.tool->GetWorkingMesh()), 0.0f, 1e-6f);
    EXPECT_FALSE(window.IsControlEnabled(Tool::IdStepBack));
    EXPECT_TRUE(window.IsControlEnabled(Tool::IdStepForward));
    // A second step back has nothing left to go to and must not change the mesh: there is one step
    // in each direction.
    s.tool->OnCommand(Tool::IdStepBack, NotifyClicked);
    EXPECT_NEAR(highest(*s.tool->GetWorkingMesh()), 0.0f, 1e-6f);
    s.tool->OnCommand(Tool::IdStepForward, NotifyClicked);
    EXPECT_NEAR(highest(*s.tool->GetWorkingMesh()), 1.0f, 1e-4f);
    // The copy used for picking follows the steps too, or the hover would stay on the old surface.
    EXPECT_NEAR(highest(*s.tool->m_pPickMesh), 1.0f, 1e-4f);
}

TEST_F(AddHoleBrushTest, TheRadioButtonsSwitchTheDepthFieldBetweenMillimetresAndIntensity)
{
    // The outer diameter's field serves the brush as its depth. For smoothing the same field shows
    // an intensity in percent, and switching back brings the 1.00 mm again.
    s.tool->OnCommand(Tool::IdSmoothing, NotifyClicked);
    EXPECT_EQ(s.Field(Tool::IdDepthLabel), "Intensity:");
    EXPECT_EQ(s.Field(Tool::IdDepthUnit), "%");
    EXPECT_EQ(s.Field(Tool::IdOuterDiameter), "50");
    // Smoothing a flat plate keeps it flat.
    EXPECT_EQ(s.tool->ApplyBrush(), 0);
    s.tool->OnCommand(Tool::IdRemoveMaterial, NotifyClicked);
    EXPECT_EQ(s.tool->m_nMode, CORVABrushEngine::ModeRemove);
    EXPECT_EQ(s.Field(Tool::IdDepthLabel), "Depth:");
    EXPECT_EQ(s.Field(Tool::IdDepthUnit), "mm");
    EXPECT_EQ(s.Field(Tool::IdOuterDiameter), "1.00");
    EXPECT_EQ(s.tool->ApplyBrush(), 0);
    float lowest = 1e30f;
    for (const CORVAPt& p : s.tool->GetWorkingMesh()->m_vPoints)
        lowest = std::min(lowest, p.z);
    // The middle of the top goes from 0 down by the depth of 1. The plate's own underside lies at
    // -0.5, so a value of -1 can come from the brush alone.
    EXPECT_NEAR(lowest, -1.0f, 1e-4f);
}

TEST_F(AddHoleBrushTest, TheWallCheckCountsThePointsOffTheWorkingMesh)
{
    s.td.CaptureLog();
    // With nothing to check, the answer is 0 as for a good wall.
    EXPECT_EQ(s.tool->CheckMinWallThickness(), 0);
    // Its corners lie on the plate's top and underside, so no point is off the working mesh
    // although it belongs to the check.
    CObjTriMesh onTop = MakeBox({-1.0f, -1.0f, -0.5f}, {1.0f, 1.0f, 0.0f}, 1);
    s.Add(onTop, "MinWallThicknessDone");
    EXPECT_EQ(s.tool->CheckMinWallThickness(), 0);
    CObjTriMesh far = MakeBox({30.0f, 30.0f, 0.0f}, {31.0f, 31.0f, 1.0f}, 3);
    // Read before the mesh is moved into the document below; after that, far is no longer to be
    // relied on. The first box was added as a copy, so it can still be asked for its points.
    const int farPoints = far.GetNumPoints();
    ASSERT_GT(farPoints, 50);
    s.Add(std::move(far), "MinWallThicknessDone");
    EXPECT_EQ(s.tool->CheckMinWallThickness(), -1);
    // Points off the mesh over all points, summed over both objects of that name: the first box
    // adds to the second number and not to the first.
    const std::string expected = std::to_string(farPoints) + "/" + std::to_string(farPoints + onTop.GetNumPoints()) +
                                 " points violate min. thickness";
    EXPECT_NE(s.td.LogText().find(expected), std::string::npos) << s.td.LogText();
}

TEST(AddHoleTool, InflateCopyMovesEveryVertexAlongItsNormal)
{
    const CObjTriMesh sphere = orvena::test::MakeSphere(6, 12, 2.0f);
    CObjTriMesh inflated;
    // The source is passed as constant and remains the reference: every vertex has to be
    // InflateDistance further along its own normal.
    Tool::InflateCopy(sphere, inflated);
    ASSERT_EQ(inflated.m_vPoints.size(), sphere.m_vPoints.size());
    for (size_t i = 0; i < sphere.m_vPoints.size(); ++i) {
        const CORVAPt& p = sphere.m_vPoints[i];
        const CORVAPt& q = inflated.m_vPoints[i];
        EXPECT_NEAR(q.x - p.x, Tool::InflateDistance * p.nx, 1e-6f);
        EXPECT_NEAR(q.y - p.y, Tool::InflateDistance * p.ny, 1e-6f);
        EXPECT_NEAR(q.z - p.z, Tool::InflateDistance * p.nz, 1e-6f);
    }
    // The copy has no search grid; one made for the old positions would not fit the moved
    // vertices.
    EXPECT_EQ(inflated.m_pMeshGrid, nullptr);
}

// A 2 mm slab tilted about x, seen from above: a hole along the view runs
// through it at the tilt. Up to about 75 degrees the smoothed seam leaves
// the wall sound; at 82 the hole grazes the wall and would leave a knife
// edge 0.01 mm thin beside it, so the click is refused with the tray kept
// as it was and the technician told how to place it.
struct TiltedWallRow {
    // The name becomes part of the test's name, the angle tilts the slab, and cut tells whether
    // the click is to be accepted.
    const char* name;
    float degrees;
    bool cut;
};

class AddHoleThroughATiltedWall : public ::testing::TestWithParam<TiltedWallRow> {};

TEST_P(AddHoleThroughATiltedWall, AHoleThatWouldLeaveAKnifeEdgeIsRefusedAndTheTrayKept)
{
    const TiltedWallRow& row = GetParam();
    AddHoleScene s;
    // Two millimetres thick and 30 mm wide in 0.5 mm squares. Tilted by 82 degrees it still covers
    // about 15 * cos 82° = 2.1 mm to each side of the cursor when seen from above, so the hole
    // does not run over its edge.
    CObjTriMesh slab = MakeBox({-15.0f, -15.0f, -1.0f}, {15.0f, 15.0f, 1.0f}, 60);
    const float c = std::cos(row.degrees * std::numbers::pi_v<float> / 180.0f);
    const float sn = std::sin(row.degrees * std::numbers::pi_v<float> / 180.0f);
    for (CORVAPt& p : slab.m_vPoints) {
        // Both old values are needed for both new ones, so they are saved before y is overwritten.
        const float y = p.y, z = p.z;
        p.y = c * y - sn * z;
        p.z = sn * y + c * z;
    }
    slab.UpdateNormals();
    s.tray = s.Add(slab, "MergedTray");
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    CObjTriMesh* working = s.tool->GetWorkingMesh();
    // Full copies of points and triangles, as the refused cut must leave the working mesh
    // unchanged to the last byte.
    const std::vector<CORVAPt> points = working->m_vPoints;
    const std::vector<CORVAMeshTri> triangles = working->m_vTriangles;
    // The message is allowed in the refused case alone; in the other one the list of messages has
    // to stay empty.
    if (!row.cut)
        s.td.services.ui.AllowMessageStartingWith("The hole would leave the tray thinner than 0.45 mm here");
    s.ClickAt(0.0f, 0.0f);
    // At 65 degrees a line along the view runs 2 / cos 65° = 4.7 mm inside the slab, at 82 degrees
    // 14.4 mm, so the wall beside the hole tapers far more slowly there.
    EXPECT_EQ(s.tool->IsHoleCut(), row.cut);
    EXPECT_EQ(s.td.services.status.WaitCursorDepth(), 0);
    if (row.cut) {
        EXPECT_TRUE(s.td.services.ui.Messages().empty());
        EXPECT_EQ(Genus(*working), 1);
        return;
    }
    ASSERT_EQ(s.td.services.ui.Messages().size(), 1u);
    EXPECT_NE(s.td.services.ui.Messages()[0].find("Look straight onto the wall where the hole is to go"),
              std::string::npos);
    ASSERT_EQ(working->m_vPoints.size(), points.size());
    ASSERT_EQ(working->m_vTriangles.size(), triangles.size());
    // The bytes cover normals, tags and colours as well as positions. The sizes are asserted
    // first, so that the comparison stays within both arrays.
    EXPECT_EQ(std::memcmp(working->m_vPoints.data(), points.data(), points.size() * sizeof(CORVAPt)), 0);
    EXPECT_EQ(std::memcmp(working->m_vTriangles.data(), triangles.data(), triangles.size() * sizeof(CORVAMeshTri)), 0);
    // Finishing now has no hole to accept and ends as a cancel.
    s.Command(Tool::CommandFinish);
    ASSERT_EQ(s.wizard->ended.size(), 1u);
    EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 0));
    // The original tray is back in the document, as after any run without a hole.
    EXPECT_EQ(s.DocumentMesh("MergedTray"), s.tray);
}

constexpr TiltedWallRow kTiltedWallRows[] = {{"Tilted65", 65.0f, true}, {"Tilted82", 82.0f, false}};
INSTANTIATE_TEST_SUITE_P(Walls, AddHoleThroughATiltedWall, ::testing::ValuesIn(kTiltedWallRows),
                         [](const ::testing::TestParamInfo<TiltedWallRow>& info) {
                             // The framework accepts letters and digits in a test name, so the
                             // names in the rows contain no spaces.
                             return std::string(info.param.name);
                         });

// ---- on the merged tray of the synthetic jaw -----------------------------------------------

// The order with the defaults run to "MergedTray" once for the suite; each
// test puts a copy of the tray and its "BeadingNoGo" into its own document
// and looks down onto the ridge.
class AddHoleOnTheMergedTray : public ::testing::Test {
public:
    // Running the whole order is costly, so it is done once, and the tests work on copies of its
    // result. The services are needed for the run alone and end with this method, while the two
    // meshes are moved out of it.
    static void SetUpTestSuite()
    {
        orvena::platform::testing::TestServices services;
        orvena::test::MergedTrayCopies copies = orvena::test::RunDefaultOrderToMergedTray();
        s_merged = std::move(copies.merged);
        s_noGo = std::move(copies.noGo);
    }
    // Frees the meshes after the last test of the suite and not at the end of the program.
    static void TearDownTestSuite()
    {
        s_merged.reset();
        s_noGo.reset();
    }

protected:
    void SetUp() override
    {
        // If the order failed, the pointer is null. The assertion stops here before the mesh is
        // copied, and the test ends with a clear reason.
        ASSERT_TRUE(s_merged) << "the order did not reach the merged tray";
        s.tray = s.Add(*s_merged, "MergedTray");
        if (s_noGo)
            s.Add(*s_noGo, "BeadingNoGo");
        // Straight down onto the crest of the ridge at the front.
        const std::array<float, 3> above = orvena::test::JawArchPoint(0.5 * M_PI, 22.0);
        // A line from 40 mm above the arch point straight down gives the first point of the tray
        // below it, which is the crest under the cursor.
        ASSERT_TRUE(
            orvena::test::FirstLineHit(*s.tray, {above[0], above[1], above[2] + 40.0f}, {0.0f, 0.0f, -1.0f}, crest));
        // Centred on the crest, so it lies in the middle of the view and ClickAt with its x and y
        // falls onto it.
        s.td.views.Main().LookDownZ(crest[0], crest[1], kHalfView, kPixels, kPixels);
    }

    static std::unique_ptr<CObjTriMesh> s_merged;
    static std::unique_ptr<CObjTriMesh> s_noGo;
    AddHoleScene s;
    std::array<float, 3> crest{};
};

// Static members need this definition outside the class. Both start as null, which SetUp relies on
// to see whether the run succeeded.
std::unique_ptr<CObjTriMesh> AddHoleOnTheMergedTray::s_merged;
std::unique_ptr<CObjTriMesh> AddHoleOnTheMergedTray::s_noGo;

TEST_F(AddHoleOnTheMergedTray, AHoleGoesThroughAndLeavesOneClosedOrientedManifoldTray)
{
    // Measured on this very tray, because it need not start without handles of its own. The cut
    // must add exactly one to it.
    const int genus = Genus(*s.tray);
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    s.ClickAt(crest[0], crest[1]);
    ASSERT_TRUE(s.tool->IsHoleCut());
    CObjTriMesh* working = s.tool->GetWorkingMesh();
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*working);
    EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
    EXPECT_EQ(Genus(*working), genus + 1);
    // The cursor's ray now passes through the tray.
    std::array<float, 3> hit{};
    // The ray may still meet something further down. Only a hit less than 6 mm below the crest
    // would mean that the wall has not been opened.
    EXPECT_FALSE(
        orvena::test::FirstLineHit(*working, {crest[0], crest[1], crest[2] + 10.0f}, {0.0f, 0.0f, -1.0f}, hit) &&
        hit[2] > crest[2] - 6.0f)
        << "hit at z " << hit[2];
    s.Command(Tool::CommandFinish);
    ASSERT_EQ(s.wizard->ended.size(), 1u);
    EXPECT_EQ(s.wizard->ended[0], std::make_pair(Tool::ToolCode, 1));
    EXPECT_EQ(s.DocumentMesh("MergedTray"), working);
}

// The same promise as on the plain dome, here on a mesh that comes from the whole order: the
// original object returns under its name, alone and with as many triangles as before.
TEST_F(AddHoleOnTheMergedTray, CancelAfterAHoleLeavesTheTrayAsItWas)
{
    CObjTriMesh* original = s.tray;
    const size_t triangles = original->m_vTriangles.size();
    ASSERT_NE(s.Open(Tool::ModeHoles), nullptr);
    s.ClickAt(crest[0], crest[1]);
    ASSERT_TRUE(s.tool->IsHoleCut());
    s.tool->OnCancel();
    EXPECT_EQ(s.DocumentMesh("MergedTray"), original);
    EXPECT_EQ(original->m_vTriangles.size(), triangles);
    EXPECT_EQ(s.CountNamed("MergedTray"), 1);
}

}   // namespace
