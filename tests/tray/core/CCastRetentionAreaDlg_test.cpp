// The retention area tool driven headless through the views' protocol and
// the wizard's panel commands, with a recording stand-in for the wizard, on a
// closed plate 2 mm thick (a tray wall) seen from above: the tool's edge cases
// as one table, then retention and hole areas built on it through the curve
// tool's .xyz import, Cancel, a failed build, control-point re-clips, a
// stored area, the overlay and the close question; and both areas on the
// merged tray of an order on the synthetic jaw.

#include "tray/core/CCastRetentionAreaDlg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "analysis/curves/CPreplineDlg.h"
#include "core/NumericLocale.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/StepToolDoubles.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CRetentionAreaHost.h"

namespace {

using Tool = CCastRetentionAreaDlg;
using Host = CRetentionAreaHost;

// With kHalfView this fixes the scale of the mouse tests: 600 pixels span 2 * 20 units, so one
// unit is 15 pixels. Drags given in pixels, such as kPixels / 4, and drags given in plate
// coordinates depend on this pair.
constexpr int kPixels = 600;
constexpr float kHalfView = 20.0f;
// SetUp registers this code as the user-defined material, and SetMaterial writes either it or 100
// into the order. The two must differ, or the library rows would silently run as user-defined
// ones.
constexpr int kUserMaterial = 300;
// Expected for a number out of range, for text that is no number and for "nan" alike, so the rows
// share one string.
constexpr const char* kRangeDiameter = "Please enter a value between 1.000 and 5.000";

// The wizard as the tool sees it: its panel fields, OK buttons, the end of
// the tool, the autosaves and the close question.
class RecordingWizard : public orvena::test::RecordingStepWizard, public CRetentionAreaHost {
public:
    RecordingWizard() : RecordingStepWizard(7) {}
    // Copies the tool's fields at the moment the panel is shown. A text that differs later must
    // have come through SetPanelText, which is how the rows see that the tool pushes its changes
    // to the wizard.
    void ShowRetentionAreaPanel(CCastRetentionAreaDlg& tool) override
    {
        panels.push_back(Tool::ModeRetentionArea);
        texts[IdRetentionDiameter] = tool.GetFieldText(Tool::IdDiameter);
        texts[IdRetentionDistance] = tool.GetFieldText(Tool::IdDistance);
        texts[IdRetentionHeight] = tool.GetFieldText(Tool::IdHeight);
    }
    void ShowHoleAreaPanel(CCastRetentionAreaDlg& tool) override
    {
        panels.push_back(Tool::ModeHoleArea);
        texts[IdHoleInnerDiameter] = tool.GetFieldText(Tool::IdDiameter);
        texts[IdHoleOuterDiameter] = tool.GetFieldText(Tool::IdOuterDiameter);
        texts[IdHoleDistance] = tool.GetFieldText(Tool::IdDistance);
    }
    void SetPanelText(int id, const std::string& text) override { texts[id] = text; }
    // The tests read this map with at(), which throws when the tool never reported the control. A
    // missing notification therefore fails the test instead of passing as a default false.
    void EnablePanelControl(int id, bool enable) override { enabled[id] = enable; }

    // One entry per shown panel, in order. Comparing the whole vector with a single mode also
    // catches a panel shown twice.
    std::vector<int> panels;
    std::map<int, std::string> texts;
    std::map<int, bool> enabled;
};

// A closed plate [-20, 20] x [-15, 15] x [-2, 0] with 0.5 mm faces: the wall
// of a tray, its outer side up.
CObjTriMesh MakePlate()
{
    std::vector<float> xs, ys;
    // The upper bound is included: 81 values from -20 to -20 + 0.5 * 80 = 20. The y loop below
    // gives 61 values from -15 to 15 in the same way.
    for (int i = 0; i <= 80; ++i)
        xs.push_back(-20.0f + 0.5f * static_cast<float>(i));
    for (int i = 0; i <= 60; ++i)
        ys.push_back(-15.0f + 0.5f * static_cast<float>(i));
    // The level at -1 splits the side walls into two layers of 1 mm. The top lies at z = 0, the
    // height at which MakeCircle places its points and ToClient projects.
    CObjTriMesh plate = orvena::test::MakeGridBox(xs, ys, {-2.0f, -1.0f, 0.0f});
    plate.UpdateNormals(false);
    plate.ComputeBoundingBox();
    return plate;
}

// A closed curve on the plate's top, counter-clockwise from above.
CObjPtCloud MakeCircle(float cx, float cy, float radius, int points = 120)
{
    // The start point is not repeated at the end; the curve counts as closed without it. With 120
    // points the last one stands at 357 degrees, and neighbours on a circle of radius 6 are about
    // 0.31 apart.
    CObjPtCloud circle;
    for (int i = 0; i < points; ++i) {
        // The angle grows with i, which gives the counter-clockwise order. For example, point 30
        // of 120 has a = π/2 and lands at (cx, cy + radius).
        const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(points);
        CORVAPt p;
        p.x = cx + radius * std::cos(a);
        p.y = cy + radius * std::sin(a);
        p.z = 0.0f;
        // The normal points out of the plate's top. OpenThroughCurveTool writes it to the .xyz
        // file together with the position.
        p.nz = 1.0f;
        circle.AddPoint(p);
    }
    circle.ComputeBoundingBox();
    return circle;
}

struct Pixel {
    int x, y;
};

enum class Material { User, Library };

// Public throughout: the edge-case rows drive it from outside.
class RetentionToolTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // ToClient and the hover tests work through this view. A test that changes it has to do so
        // before converting points, as the overlay test does with its smaller window.
        td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
        td.app.m_nUserDefinedMaterialCode = kUserMaterial;
        // These three slots come back as the inner diameter, outer diameter and distance of a hole
        // area under a library material. 2.4 / 1.2 gives the ratio 2 that the library row expects.
        td.app.m_fLibraryMaterial[5] = 1.2f;
        td.app.m_fLibraryMaterial[6] = 2.4f;
        td.app.m_fLibraryMaterial[7] = 0.8f;
        CORVASettings& s = td.app.m_Settings;
        s.m_nStoreDimensions = 0;
        // The remembered values differ on purpose from what the tool opens with by default: 2.7
        // against 2.0, 1.4 against 1.0, 3.1 against 2.5. A field's text thus tells which source it
        // was filled from.
        s.m_fDefOkRetAreaDiameter = 2.7f;
        s.m_fDefOkRetAreaDistance = 1.4f;
        s.m_fDefOkRetAreaHeight = 3.1f;
        s.m_fHoleAreaInnerDiameter = 1.6f;
        s.m_fHoleAreaOuterDiameter = 2.0f;
        s.m_fHoleAreaDistance = 1.2f;
        SetMaterial(Material::User);
        // The document keeps a plain pointer to this fixture's member. TearDown has to clear it,
        // because wizard is declared after td and so is destroyed first.
        td.doc.m_pWorkflowDlg = &wizard;
    }
    void TearDown() override
    {
        // Many tests end with the tool still open, and so does one that stops at a failed ASSERT.
        // Cancelling here ends the tool while the wizard and the document still exist; Closed()
        // keeps a second command from reaching a tool that has already ended.
        if (tool && !Closed())
            tool->OnPanelCommand(Tool::PanelCancel, "");
        td.doc.m_pWorkflowDlg = nullptr;
        // Checked last, so that whatever the cancel above does to the scripted user interface is
        // covered too.
        EXPECT_TRUE(td.services.ui.Done());
    }

    // The code is stored as text: "300" matches the user-defined code set in SetUp, "100" does
    // not. Tests call this before opening the tool, since the opening values depend on the
    // material.
    void SetMaterial(Material material)
    {
        td.doc.m_Order.m_strMaterialCode = std::to_string(material == Material::User ? kUserMaterial : 100);
    }

    // The tray named "MergedTray" and the boundary as the curve tool leaves it.
    void AddTray(CObjTriMesh mesh)
    {
        // The document takes over the object through release(); tray is a borrowed pointer from
        // then on. The name matters more than it seems, because MergedTray() finds the object by
        // it after a build has replaced this one.
        auto owned = std::make_unique<CObjTriMesh>(std::move(mesh));
        tray = owned.get();
        td.doc.AddObject(nullptr, owned.release(), 0);
        tray->SetName("MergedTray");
        tray->SetStatus("Calculated");
    }
    void AddBoundary(const CObjPtCloud& curve)
    {
        // The caller's curve is copied, so a test can keep its own curve for comparison while the
        // tool edits the one in the document.
        auto owned = std::make_unique<CObjPtCloud>(curve);
        boundary = owned.get();
        td.doc.AddObject(nullptr, owned.release(), 0);
        boundary->SetName("TrayAreaBoundaryCurve");
        boundary->SetStatus("Defined");
    }

    // The tool on the plate with a circle of radius 6 about the origin,
    // opened as the curve tool's follow-up does.
    Tool* Open(int mode, const CObjPtCloud& curve = MakeCircle(0.0f, 0.0f, 6.0f))
    {
        // A tray that a test added beforehand is kept, and so is the one from an earlier Open. The
        // second opening in the overlay test relies on this.
        if (!tray)
            AddTray(MakePlate());
        AddBoundary(curve);
        tool = new Tool;
        // Object list, parent and mode must be set before Create. Create already clips the region
        // and builds the pattern, so a message expected from a failed opening clip has to be
        // queued before Open is called.
        tool->SetObjectList({tray});
        tool->parentTool = &wizard;
        tool->m_nMode = mode;
        tool->Create(Tool::TemplateFor(mode));
        // The fixture shows the panel itself here, after Create, so that the recorded texts hold
        // the opening values. In the build tests this call comes from the follow-up of the curve
        // tool.
        if (mode == Tool::ModeRetentionArea)
            wizard.ShowRetentionAreaPanel(*tool);
        else
            wizard.ShowHoleAreaPanel(*tool);
        return tool;
    }
    // Looks at the list of ended tools, not at the tool pointer. A test that opens a second tool
    // must clear wizard.ended first, otherwise the new tool counts as closed and TearDown skips
    // its cancel.
    bool Closed() const { return !wizard.ended.empty(); }
    void Command(int code, const std::string& text = "") { tool->OnPanelCommand(code, text); }
    std::string Field(int id) const { return tool->GetFieldText(id); }

    // Projects a point of the plane z = 0, the top of the plate. The result is in window pixels,
    // as the mouse handlers expect.
    Pixel ToClient(float x, float y) const
    {
        Pixel p{0, 0};
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, p.x, p.y);
        return p;
    }
    // A move without a button. The tool updates m_nCursorOverRegion on such a move, so tests hover
    // before they turn the wheel or begin a drag.
    void Hover(float x, float y)
    {
        const Pixel p = ToClient(x, y);
        tool->OnMouseMove(p.x, p.y, 0);
    }
    // Returns whether the tool consumed the wheel; false leaves it to the view's zoom. The
    // position passed is just 0, 0, so what decides is the region state from the last Hover. One
    // notch is a delta of 120.
    bool Wheel(int delta, int flags = 0) { return tool->OnMouseWheel(flags, delta, 0, 0); }
    bool InDocument(const CORVAObject* object) const
    {
        // Compares addresses and does not dereference the argument, so it can also be asked about
        // an object that may have left the document.
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            if (p == object)
                return true;
        return false;
    }
    CORVAObject* Find(const std::string& name) const { return td.doc.GetObjects().FindByName(name); }

    orvena::test::ToolDocument td;
    RecordingWizard wizard;
    Tool* tool = nullptr;
    CObjTriMesh* tray = nullptr;
    CObjPtCloud* boundary = nullptr;
};

// ---- the edge cases, one row each ------------------------------------------------------------

struct EdgeCase {
    // Becomes part of the test's name through the generator at the end of the table. It must be
    // unique and consist of letters, digits and underscores, or the test framework rejects the
    // suite.
    const char* name;
    // Returns void, so an ASSERT inside a row leaves that row and TearDown still runs. The row
    // gets the fixture by reference, which is why its members have to be public.
    std::function<void(RetentionToolTest&)> run;
};

class RetentionToolEdgeCases : public RetentionToolTest, public ::testing::WithParamInterface<EdgeCase> {};

const std::vector<EdgeCase>& EdgeCases()
{
    using T = RetentionToolTest;
    // A local static is built on first use, so the table does not depend on the order in which the
    // globals of different source files are initialised.
    static const std::vector<EdgeCase> cases = {
        {"RetentionAreaWithALibraryMaterialOpensWithTheDefaults",
         [](T& t) {
             t.SetMaterial(Material::Library);
             // Remembering is switched on here although the material is a library one. The field
             // still has to show 2.000 and not the remembered 2.7, so the material outranks the
             // setting.
             t.td.app.m_Settings.m_nStoreDimensions = 1;
             t.Open(Tool::ModeRetentionArea);
             EXPECT_EQ(t.Field(Tool::IdDiameter), "2.000");
             EXPECT_EQ(t.Field(Tool::IdDistance), "1.000");
             EXPECT_EQ(t.Field(Tool::IdHeight), "2.500");
             EXPECT_EQ(t.wizard.texts[Host::IdRetentionHeight], "2.500");
             EXPECT_TRUE(t.tool->keyHelp.empty());
         }},
        {"RetentionAreaWithStoreDimensionsOffOpensWithTheDefaults",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             EXPECT_EQ(t.Field(Tool::IdDiameter), "2.000");
             EXPECT_FLOAT_EQ(t.tool->m_fDistance, 1.0f);
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 1.0f);
             // Flat 51-vertex discs over the circle of radius 6, 0.8 above it.
             ASSERT_GT(t.tool->m_Preview.GetNumPoints(), 0);
             // Each disc has 51 vertices, its centre first and then 50 on the rim, joined by 50
             // triangles. Vertex 51 * e is therefore the centre of disc e, which the channel
             // checks further down depend on.
             EXPECT_EQ(t.tool->m_Preview.GetNumPoints() % 51, 0);
             EXPECT_NEAR(t.tool->m_Preview.m_vPoints[0].z, 0.8f, 1e-3f);
             EXPECT_EQ(t.tool->m_OutlineCloud.GetNumPoints(), 0);
             EXPECT_EQ(t.td.views.Main().GetInteractionMode(), Tool::ViewInteractionMode);
             // -1 is the state without a finished build; a successful OK sets it to 1.
             EXPECT_EQ(t.td.doc.m_nToolUndoState, -1);
         }},
        {"RetentionAreaWithStoreDimensionsOnOpensWithTheRememberedValuesToThreeDecimals",
         [](T& t) {
             t.td.app.m_Settings.m_nStoreDimensions = 1;
             // The field shows "2.718", and the tool's value must equal 2.718 and not 2.71828. The
             // number in use is the one shown, so OK cannot build with digits the user does not
             // see.
             t.td.app.m_Settings.m_fDefOkRetAreaDiameter = 2.71828f;
             t.Open(Tool::ModeRetentionArea);
             EXPECT_EQ(t.Field(Tool::IdDiameter), "2.718");
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 2.718f);
             EXPECT_EQ(t.Field(Tool::IdDistance), "1.400");
             EXPECT_EQ(t.Field(Tool::IdHeight), "3.100");
         }},
        {"HoleAreaWithTheUserDefinedMaterialOpensWithTheDefaultsAndRatio1",
         [](T& t) {
             // Storing is off in SetUp, so the remembered 1.6, 2.0 and 1.2 must not appear. Equal
             // diameters of 1.5 give the ratio 1.
             t.Open(Tool::ModeHoleArea);
             EXPECT_EQ(t.Field(Tool::IdDiameter), "1.500");
             EXPECT_EQ(t.Field(Tool::IdOuterDiameter), "1.500");
             EXPECT_EQ(t.Field(Tool::IdDistance), "1.000");
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 1.0f);
             EXPECT_EQ(t.tool->GetWindow()->GetCaption(), "Hole Area");
             ASSERT_EQ(t.tool->keyHelp.size(), 2u);
             EXPECT_EQ(t.tool->keyHelp[0], "SPACE: Flip ratio");
             EXPECT_EQ(t.tool->keyHelp[1], "Page Up/Down: Alter ratio");
         }},
        {"HoleAreaWithALibraryMaterialKeepsItsValuesFromWheelAndKeysButTakesTypedOnes",
         [](T& t) {
             t.SetMaterial(Material::Library);
             t.Open(Tool::ModeHoleArea);
             EXPECT_EQ(t.Field(Tool::IdDiameter), "1.200");
             EXPECT_EQ(t.Field(Tool::IdOuterDiameter), "2.400");
             EXPECT_EQ(t.Field(Tool::IdDistance), "0.800");
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 2.0f);
             // The cursor has to be over the region first. Otherwise the refused wheel below would
             // prove nothing about the material, because the wheel is refused off the region as
             // well.
             t.Hover(0.0f, 0.0f);
             ASSERT_EQ(t.tool->m_nCursorOverRegion, 1);
             EXPECT_FALSE(t.Wheel(120));
             t.tool->OnKeyDown(Tool::KeySpace, 1, 0);
             t.tool->OnKeyDown(Tool::KeyPageUp, 1, 0);
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 1.2f);
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 2.0f);
             t.Command(Tool::PanelDistanceText, "2.5");
             EXPECT_FLOAT_EQ(t.tool->m_fDistance, 2.5f);
             EXPECT_EQ(t.wizard.texts[Host::IdHoleDistance], "2.500");
         }},
        {"TypingNoNumberShowsTheRangeAndRestoresTheDiameterTypingItAgainDoesNothing",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             t.td.services.ui.ExpectMessage(kRangeDiameter);
             t.Command(Tool::PanelDiameterText, "abc");
             EXPECT_EQ(t.Field(Tool::IdDiameter), "2.000");
             EXPECT_EQ(t.wizard.texts[Host::IdRetentionDiameter], "2.000");
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 2.0f);
             const int elements = t.tool->m_Preview.GetNumPoints();
             // Emptied so that any text the tool sends to the wizard becomes visible. Entering the
             // value already in force must send none and leave the pattern alone.
             t.wizard.texts.clear();
             t.Command(Tool::PanelDiameterText, "2.000");
             EXPECT_TRUE(t.wizard.texts.empty());
             EXPECT_EQ(t.tool->m_Preview.GetNumPoints(), elements);
         }},
        {"ValuesJustOutsideTheirRangesAreRefusedAndTheBoundsTaken",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             // Each expected message is queued right before the command that raises it, so texts
             // and commands pair up in order.
             t.td.services.ui.ExpectMessage(kRangeDiameter);
             t.Command(Tool::PanelDiameterText, "5.01");
             t.td.services.ui.ExpectMessage("Please enter a value between 0.500 and 3.000");
             t.Command(Tool::PanelDistanceText, "0.49");
             t.td.services.ui.ExpectMessage(kRangeDiameter);
             // Comparisons with NaN are false, so a check written as "below the minimum or above
             // the maximum" would accept it. This line pins the refusal down.
             t.Command(Tool::PanelDiameterText, "nan");
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 2.0f);
             EXPECT_FLOAT_EQ(t.tool->m_fDistance, 1.0f);
             // Both ends of a range belong to it: 5 and 0.5 are taken without a message, while
             // 5.01 and 0.49 were refused.
             t.Command(Tool::PanelDiameterText, "5");
             t.Command(Tool::PanelDistanceText, "0.5");
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 5.0f);
             EXPECT_FLOAT_EQ(t.tool->m_fDistance, 0.5f);
             EXPECT_EQ(t.wizard.texts[Host::IdRetentionDiameter], "5.000");
             EXPECT_EQ(t.wizard.texts[Host::IdRetentionDistance], "0.500");
         }},
        {"ANewInnerDiameterKeepsTheOuterOneTheWheelKeepsTheRatio",
         [](T& t) {
             t.Open(Tool::ModeHoleArea);
             t.Command(Tool::PanelDiameterText, "2.0");
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 2.0f);
             // The ratio is the outer diameter divided by the inner one. Keeping 1.5 outside while
             // the inner diameter becomes 2.0 gives 0.75.
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 0.75f);
             EXPECT_FLOAT_EQ(t.tool->GetOuterDiameter(), 1.5f);
             EXPECT_EQ(t.wizard.texts[Host::IdHoleInnerDiameter], "2.000");
             t.Hover(0.0f, 0.0f);
             // One notch adds 0.1 to the inner diameter. The ratio stays, so the outer one
             // follows: 2.1 * 0.75 = 1.575.
             EXPECT_TRUE(t.Wheel(120));
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 2.1f);
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 0.75f);
             EXPECT_EQ(t.Field(Tool::IdOuterDiameter), "1.575");
             EXPECT_EQ(t.wizard.texts[Host::IdHoleOuterDiameter], "1.575");
             // The diameter is clamped by the wheel.
             EXPECT_TRUE(t.Wheel(-120 * 30));
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 1.0f);
         }},
        {"ShiftWheelAtDistance3UpwardsIsConsumedAndChangesNothingFrom2Point95ItPassesTo3Point05",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             t.Hover(0.0f, 0.0f);
             t.Command(Tool::PanelDistanceText, "3");
             // At the upper bound the step has no effect, yet the wheel still counts as consumed,
             // so the view does not zoom under the user's hand.
             EXPECT_TRUE(t.Wheel(120, MouseKeyShift));
             EXPECT_FLOAT_EQ(t.tool->m_fDistance, 3.0f);
             t.Command(Tool::PanelDistanceText, "2.95");
             // The wheel tests the value before the step, not after it: 2.95 is below 3, so 0.1 is
             // added and 3.05 results, although typing 3.05 would be outside the range. The middle
             // button selects the distance just as Shift does.
             EXPECT_TRUE(t.Wheel(120, MouseKeyMiddle));
             EXPECT_NEAR(t.tool->m_fDistance, 3.05f, 1e-5f);
             EXPECT_EQ(t.Field(Tool::IdDistance), "3.050");
             EXPECT_EQ(t.wizard.texts[Host::IdRetentionDistance], "3.050");
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 2.0f);
             // Off the region the view zooms instead.
             t.Hover(19.0f, 14.0f);
             EXPECT_EQ(t.tool->m_nCursorOverRegion, 0);
             EXPECT_FALSE(t.Wheel(120));
         }},
        {"PageUpAt4Point98GivesRatio5PageDownAt0Point25GivesRatio0Point2",
         [](T& t) {
             t.Open(Tool::ModeHoleArea);
             // Set directly, because typed diameters would not give this value conveniently. The
             // step is cut off at 5, and the outer diameter follows as 1.5 * 5 = 7.5.
             t.tool->m_fRatio = 4.98f;
             t.tool->OnKeyDown(Tool::KeyPageUp, 1, 0);
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 5.0f);
             EXPECT_EQ(t.wizard.texts[Host::IdHoleOuterDiameter], "7.500");
             t.tool->m_fRatio = 0.25f;
             // The same keys also arrive through PreTranslateKey, whose result tells whether the
             // tool used the key. At the lower end 0.25 stops at 0.2, and 1.5 * 0.2 = 0.3.
             EXPECT_TRUE(t.tool->PreTranslateKey(Tool::KeyPageDown));
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 0.2f);
             EXPECT_EQ(t.Field(Tool::IdOuterDiameter), "0.300");
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 1.5f);
             EXPECT_FALSE(t.tool->PreTranslateKey('A'));
         }},
        {"SpaceExchangesInnerAndOuterDiameter",
         [](T& t) {
             t.Open(Tool::ModeHoleArea);
             t.Command(Tool::PanelOuterDiameterText, "2.0");
             // Before the key the inner diameter is 1.5 and the outer 2.0, a ratio of 4/3. The
             // exchange makes the inner 2.0 and the ratio 1.5 / 2.0 = 0.75, so the outer becomes
             // 1.5.
             t.tool->OnKeyDown(Tool::KeySpace, 1, 0);
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 2.0f);
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 0.75f);
             EXPECT_EQ(t.wizard.texts[Host::IdHoleInnerDiameter], "2.000");
             EXPECT_EQ(t.wizard.texts[Host::IdHoleOuterDiameter], "1.500");
             EXPECT_EQ(t.Field(Tool::IdOuterDiameter), "1.500");
         }},
        {"RatioKeysDoNothingInTheRetentionArea",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             t.tool->OnKeyDown(Tool::KeySpace, 1, 0);
             t.tool->OnKeyDown(Tool::KeyPageUp, 1, 0);
             EXPECT_FLOAT_EQ(t.tool->m_fRatio, 1.0f);
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 2.0f);
         }},
        {"ARotationDragOverTheViewHeightTurnsByPiAndHorizontalWinsATie",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             t.Hover(0.0f, 0.0f);
             const Pixel c = t.ToClient(0.0f, 0.0f);
             const float start[2] = {t.tool->m_fPatternStart[0], t.tool->m_fPatternStart[1]};
             // Any mode other than 1 will do here. The drag switches the view to mode 1, and
             // releasing the button has to bring back the mode found at the start.
             t.td.views.Main().SetNavigationMode(4);
             t.tool->OnRButtonDown(c.x, c.y, MouseKeyRight);
             EXPECT_EQ(t.tool->m_nDragState, Tool::DragRotate);
             EXPECT_EQ(t.td.views.Main().GetNavigationMode(), 1);
             // A vertical move by the full view height of 600 pixels turns the pattern by π: the
             // row direction (1, 0) becomes (-1, 0). The start point must stay where it is.
             t.tool->OnMouseMove(c.x, c.y + kPixels, MouseKeyRight);
             EXPECT_NEAR(t.tool->m_fRowDirection[0], -1.0f, 1e-5f);
             EXPECT_NEAR(t.tool->m_fColumnDirection[1], -1.0f, 1e-5f);
             EXPECT_NEAR(t.tool->m_fPatternStart[0], start[0], 1e-4f);
             EXPECT_NEAR(t.tool->m_fPatternStart[1], start[1], 1e-4f);
             // dx = dy = a quarter of the view: a = -π/4 wins over b = +π/4.
             t.tool->OnMouseMove(c.x + kPixels / 4, c.y + kPixels + kPixels / 4, MouseKeyRight);
             const float h = std::sqrt(0.5f);
             EXPECT_NEAR(t.tool->m_fRowDirection[0], -h, 1e-5f);
             EXPECT_NEAR(t.tool->m_fRowDirection[1], h, 1e-5f);
             t.tool->OnRButtonUp(c.x, c.y, 0);
             EXPECT_EQ(t.tool->m_nDragState, Tool::DragNone);
             EXPECT_EQ(t.td.views.Main().GetNavigationMode(), 4);
         }},
        {"AShiftOfOneDiameterOrMoreIsIgnoredWhileSmallerStepsMoveTheStart",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             t.Hover(0.0f, 0.0f);
             const float centre[2] = {t.tool->m_fAreaCentre[0], t.tool->m_fAreaCentre[1]};
             const Pixel c = t.ToClient(0.0f, 0.0f);
             t.tool->OnLButtonDown(c.x, c.y, MouseKeyLeft);
             ASSERT_EQ(t.tool->m_nDragState, Tool::DragShift);
             const Pixel far = t.ToClient(3.0f, 0.0f);
             // The diameter is 2, so a jump of 3 units is ignored. The reference position moves on
             // all the same: the next move, from 3 to 4, is a step of 1 and shifts the start by 1.
             // Measured from the press it would be 4 and be ignored too.
             t.tool->OnMouseMove(far.x, far.y, MouseKeyLeft);
             EXPECT_NEAR(t.tool->m_fPatternStart[0], centre[0], 1e-4f);
             const Pixel near = t.ToClient(4.0f, 0.0f);
             t.tool->OnMouseMove(near.x, near.y, MouseKeyLeft);
             EXPECT_NEAR(t.tool->m_fPatternStart[0], centre[0] + 1.0f, 1e-3f);
             EXPECT_NEAR(t.tool->m_fPatternStart[1], centre[1], 1e-3f);
             EXPECT_FLOAT_EQ(t.tool->m_fRowDirection[0], 1.0f);
             t.tool->OnLButtonUp(near.x, near.y, 0);
             EXPECT_EQ(t.tool->m_nDragState, Tool::DragNone);
             // A rotation turns the directions wherever the start stands.
             t.Hover(0.0f, 0.0f);
             t.tool->OnRButtonDown(c.x, c.y, MouseKeyRight);
             // Half the view width to the left gives -π * (-300) / 600 = +π/2, which turns the row
             // direction from (1, 0) to (0, 1).
             t.tool->OnMouseMove(c.x - kPixels / 2, c.y, MouseKeyRight);
             EXPECT_NEAR(t.tool->m_fRowDirection[1], 1.0f, 1e-5f);
             t.tool->OnRButtonUp(c.x, c.y, 0);
         }},
        {"EscapeLeavesTheToolOpenDeleteWithoutASelectedControlPointChangesNothing",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             // A copy of the curve, since the tool works on the object in the document. The tags
             // are compared as well because they mark which points are control points.
             const CObjPtCloud before = *t.boundary;
             const int controlPoints = t.tool->m_CurveEditor.m_ControlPoints.GetNumPoints();
             t.tool->OnKeyDown(VirtualKeyEscape, 1, 0);
             EXPECT_TRUE(t.tool->PreTranslateKey(VirtualKeyEscape));
             t.tool->OnKeyDown(Tool::KeyDelete, 1, 0);
             EXPECT_FALSE(t.Closed());
             EXPECT_EQ(t.tool->m_CurveEditor.m_ControlPoints.GetNumPoints(), controlPoints);
             ASSERT_EQ(t.boundary->GetNumPoints(), before.GetNumPoints());
             for (int i = 0; i < before.GetNumPoints(); ++i)
                 EXPECT_EQ(t.boundary->m_vPoints[i].tag, before.m_vPoints[i].tag);
         }},
        {"UnderTheGermanNumericLocaleTheFieldsUseADecimalComma",
         [](T& t) {
             // The scope must be in place before Open, because Create formats the fields. It lasts
             // to the end of the row and covers the reading of typed numbers and the text of the
             // range message too.
             NumericLocale::Scope german(NumericLocale::German);
             t.Open(Tool::ModeHoleArea);
             EXPECT_EQ(t.Field(Tool::IdDiameter), "1,500");
             t.Command(Tool::PanelDiameterText, "2,5");
             EXPECT_FLOAT_EQ(t.tool->m_fDiameter, 2.5f);
             EXPECT_EQ(t.wizard.texts[Host::IdHoleInnerDiameter], "2,500");
             t.td.services.ui.ExpectMessage("Please enter a value between 0,500 and 3,000");
             t.Command(Tool::PanelDistanceText, "3,5");
         }},
        {"PanelCommandsOutsideTheTableAndTheHeightTextChangeNothingElse",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             const int elements = t.tool->m_Preview.GetNumPoints();
             // None of these three codes is a command of the panel. The text "4" would be a valid
             // diameter, so a code wrongly mapped to that field would show up in the checks below.
             t.Command(0, "4");
             t.Command(6, "4");
             t.Command(-2, "4");
             // The height is kept exactly as typed, "4.5" and not "4.500", and does not rebuild
             // the pattern. It is read as a number on OK, which is why an empty text raises its
             // message there.
             t.Command(Tool::PanelHeightText, "4.5");
             EXPECT_EQ(t.Field(Tool::IdHeight), "4.5");
             EXPECT_EQ(t.Field(Tool::IdDiameter), "2.000");
             EXPECT_EQ(t.tool->m_Preview.GetNumPoints(), elements);
             EXPECT_FALSE(t.Closed());
         }},
        {"AnEmptyHeightFieldGivesInvalidParametersAndTheToolStaysOpen",
         [](T& t) {
             t.Open(Tool::ModeRetentionArea);
             t.Command(Tool::PanelHeightText, "");
             t.td.services.ui.ExpectMessage("Invalid parameters!");
             t.Command(Tool::PanelOk);
             EXPECT_FALSE(t.Closed());
             EXPECT_TRUE(t.InDocument(t.tray));
             EXPECT_TRUE(t.InDocument(t.boundary));
         }},
        {"CancelAfterAFailedOpeningClipClosesTheToolAndRemovesTheCurve",
         [](T& t) {
             // The circle spans x from 94 to 106 while the plate ends at 20, so the clip finds no
             // region. The message appears during Open.
             t.td.services.ui.ExpectMessage("Error defining retention area!");
             t.Open(Tool::ModeRetentionArea, MakeCircle(100.0f, 0.0f, 6.0f));
             EXPECT_FALSE(t.tool->m_bRegionValid);
             EXPECT_FALSE(t.wizard.enabled.at(Host::IdRetentionOk));
             EXPECT_FALSE(t.tool->GetWindow()->IsControlEnabled(Tool::IdOk));
             t.Hover(0.0f, 0.0f);
             EXPECT_EQ(t.tool->m_nCursorOverRegion, 0);
             EXPECT_FALSE(t.Wheel(120));
             t.Command(Tool::PanelCancel);
             ASSERT_TRUE(t.Closed());
             // The pair is the same after a successful OK. Cancel and OK are told apart by the
             // autosaves, the undo step and the stored settings, not by this entry.
             EXPECT_EQ(t.wizard.ended[0], std::make_pair(27, 1));
             EXPECT_EQ(t.Find("TrayAreaBoundaryCurve"), nullptr);
             EXPECT_TRUE(t.InDocument(t.tray));
             EXPECT_EQ(t.td.doc.m_nToolUndoState, -1);
         }},
        {"AFailedOpeningClipInTheHoleAreaNamesTheHoleArea",
         [](T& t) {
             t.td.services.ui.ExpectMessage("Error adding hole area!");
             t.Open(Tool::ModeHoleArea, MakeCircle(100.0f, 0.0f, 6.0f));
             EXPECT_FALSE(t.wizard.enabled.at(Host::IdHoleOk));
         }},
    };
    return cases;
}

TEST_P(RetentionToolEdgeCases, Row) { GetParam().run(*this); }

// ValuesIn copies the rows, and the generator turns each row's name into the test's suffix, so a
// single row can be selected with a filter.
INSTANTIATE_TEST_SUITE_P(Table, RetentionToolEdgeCases, ::testing::ValuesIn(EdgeCases()),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// ---- areas built on the tray ----------------------------------------------------------------

// The tool as the program opens it: the boundary given to the curve tool as
// an .xyz polyline, accepted, and the curve tool's follow-up.
class RetentionAreaBuildTest : public RetentionToolTest {
public:
    void SetUp() override
    {
        // The base must run first, because it sets the remembered values that are overwritten
        // below.
        RetentionToolTest::SetUp();
        // Remembered values equal to the defaults: the areas start from the defaults.
        CORVASettings& s = td.app.m_Settings;
        // Storing has to be on here, otherwise OK would not write the values that the tests read
        // back with Stored().
        s.m_nStoreDimensions = 1;
        s.m_fDefOkRetAreaDiameter = 2.0f;
        s.m_fDefOkRetAreaDistance = 1.0f;
        s.m_fDefOkRetAreaHeight = 2.5f;
        s.m_fHoleAreaInnerDiameter = 1.5f;
        s.m_fHoleAreaOuterDiameter = 1.5f;
        s.m_fHoleAreaDistance = 1.0f;
        // The follow-up table belongs to the class and outlives a test. Setting an empty entry
        // returns the previous one, which is kept for TearDown, and the registration below then
        // fills both modes.
        previous17 = CPreplineDlg::SetFollowUpTool(Tool::ModeRetentionArea, {});
        previous18 = CPreplineDlg::SetFollowUpTool(Tool::ModeHoleArea, {});
        Tool::RegisterRetentionAreaTool();
    }
    void TearDown() override
    {
        // The base closes an open tool first, while its follow-ups are still registered. The saved
        // entries go back afterwards, so later tests in the same process find the table unchanged.
        RetentionToolTest::TearDown();
        CPreplineDlg::SetFollowUpTool(Tool::ModeRetentionArea, previous17);
        CPreplineDlg::SetFollowUpTool(Tool::ModeHoleArea, previous18);
        std::filesystem::remove(file);
    }

    Tool* OpenThroughCurveTool(int mode, const CObjPtCloud& curve = MakeCircle(0.0f, 0.0f, 6.0f))
    {
        if (!tray)
            AddTray(MakePlate());
        {
            // The inner block closes the stream, and so writes the file out completely, before the
            // import reads it.
            std::ofstream out(file);
            for (const CORVAPt& p : curve.m_vPoints)
                out << p.x << ' ' << p.y << ' ' << p.z << ' ' << p.nx << ' ' << p.ny << ' ' << p.nz << '\n';
        }
        auto* curveTool = new CPreplineDlg;
        // Curve type and parent decide what happens after the import: the mode picks the follow-up
        // tool, and the wizard passed here is the one that gets the panel call.
        curveTool->SetCurveType(mode);
        curveTool->m_bFollowRotationCenter = 0;
        curveTool->parentTool = &wizard;
        curveTool->SetObjectList({tray});
        curveTool->Create(CPreplineDlg::TemplateId);
        // The answer to the file dialog is queued before ImportPolyline asks for it.
        td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
        // An import that fails leaves the curve tool running: it is ended
        // here, so that no tool outlives the test.
        if (curveTool->ImportPolyline() != 0) {
            ADD_FAILURE() << "the curve tool did not import " << file;
            curveTool->OnCancel();
            return nullptr;
        }
        // A successful import has already opened the follow-up, so the current tool should be the
        // retention area tool. The cast gives null for anything else, and the callers stop on null
        // with ASSERT_NE.
        tool = dynamic_cast<Tool*>(td.views.Current());
        boundary = dynamic_cast<CObjPtCloud*>(Find("TrayAreaBoundaryCurve"));
        return tool;
    }
    // Looks the tray up by name each time, because a build puts a new object in place of the old
    // one. The member tray keeps pointing at the old object.
    CObjTriMesh* MergedTray() const { return dynamic_cast<CObjTriMesh*>(Find("MergedTray")); }
    std::string Stored(const char* key) const
    {
        // The fallback "absent" separates a key that was not written from one written with an
        // empty text.
        return td.services.profile.GetString(CORVASettings::TraySection, key, "absent");
    }

    CPreplineDlg::FollowUpTool previous17, previous18;
    // One file per process: ctest runs the tests of this suite side by side,
    // and a file another test removes or rewrites under the import leaves
    // the curve tool running.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("retention_area_boundary_" + std::to_string(::getpid()) + ".xyz");
};

TEST_F(RetentionAreaBuildTest, ARetentionAreaWithTheDefaultsUnitesItsConesWithTheTrayInOneUndoStep)
{
    // A separate plate serves as the reference for the volume, so the comparison does not depend
    // on what the build does with the tray in the document.
    const CObjTriMesh original = MakePlate();
    ASSERT_NE(OpenThroughCurveTool(Tool::ModeRetentionArea), nullptr);
    EXPECT_EQ(wizard.panels, std::vector<int>{Tool::ModeRetentionArea});
    EXPECT_EQ(wizard.texts[Host::IdRetentionDiameter], "2.000");
    ASSERT_NE(boundary, nullptr);
    EXPECT_TRUE(wizard.ended.empty());
    const int elements = tool->m_Preview.GetNumPoints() / 51;
    ASSERT_GT(elements, 5);
    CObjTriMesh* before = tray;

    Command(Tool::PanelOk);

    ASSERT_TRUE(Closed());
    EXPECT_EQ(wizard.ended, (std::vector<std::pair<int, int>>{{27, 1}}));
    EXPECT_EQ(wizard.autosaves, std::vector<int>{0});
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Retention Area");
    // The replaced tray is held by the undo step as the same object, and the created list names
    // the new one. Undo needs both halves.
    EXPECT_EQ(td.doc.m_Undo.GetRemovedObjects(), std::vector<CORVAObject*>{before});
    CObjTriMesh* result = MergedTray();
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result, before);
    EXPECT_EQ(td.doc.m_Undo.GetCreatedIds(), std::vector<int>{result->GetId()});
    EXPECT_EQ(td.doc.m_nToolUndoState, 1);
    EXPECT_EQ(td.doc.m_bChanged, 1);
    EXPECT_EQ(Find("TrayAreaBoundaryCurve"), nullptr);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(orvena::test::SignedVolume(*result), orvena::test::SignedVolume(original) + 1.0);
    // The cones stand above the plate's top, as one piece with it.
    result->ComputeBoundingBox();
    // The highest z of the result. The plate alone would give 0, so more than 1.5 requires cones
    // of the height 2.5 standing on its upper side and not inside or below the plate.
    EXPECT_GT(result->m_fBBox[5], 1.5f);
    EXPECT_EQ(Stored("DefOkRetAreaDiameter"), "2.000");
    EXPECT_EQ(Stored("DefOkRetAreaDistance"), "1.000");
    EXPECT_EQ(Stored("DefOkRetAreaHeight"), "2.500");
}

TEST_F(RetentionAreaBuildTest, AHoleAreaWithRatio1Point5OpensEveryChannelAndKeepsTheNoGoArea)
{
    // Stands on the plate at x from 14 to 18, outside the circle of radius 6. It must survive as
    // the same object, which the comparison with noGoArea checks after the build.
    auto noGo = std::make_unique<CObjTriMesh>(orvena::test::MakeBox(14.0f, -4.0f, -3.0f, 18.0f, 4.0f, 1.0f));
    CORVAObject* noGoArea = noGo.get();
    td.doc.AddObject(nullptr, noGo.release(), 0);
    noGoArea->SetName("BeadingNoGo");
    const CObjTriMesh original = MakePlate();
    ASSERT_NE(OpenThroughCurveTool(Tool::ModeHoleArea), nullptr);
    EXPECT_EQ(wizard.panels, std::vector<int>{Tool::ModeHoleArea});
    Command(Tool::PanelOuterDiameterText, "2.25");
    EXPECT_FLOAT_EQ(tool->m_fRatio, 1.5f);
    EXPECT_EQ(wizard.texts[Host::IdHoleOuterDiameter], "2.250");
    // A ratio other than 1 adds an outline of 50 points per disc for the second diameter. At the
    // opening ratio of 1 there was none.
    ASSERT_EQ(tool->m_OutlineCloud.GetNumPoints(), 50 * (tool->m_Preview.GetNumPoints() / 51));
    // Copied before OK, because the tool ends with the build and the channel positions are needed
    // afterwards.
    const CObjTriMesh elements = tool->m_Preview;
    ASSERT_GT(elements.GetNumPoints(), 51 * 5);

    Command(Tool::PanelOk);

    ASSERT_TRUE(Closed());
    EXPECT_EQ(wizard.ended, (std::vector<std::pair<int, int>>{{28, 1}}));
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Hole Area");
    EXPECT_EQ(td.doc.m_Undo.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(Find("BeadingNoGo"), noGoArea);
    EXPECT_EQ(Find("TrayAreaBoundaryCurve"), nullptr);
    CObjTriMesh* result = MergedTray();
    ASSERT_NE(result, nullptr);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
    EXPECT_LT(orvena::test::SignedVolume(*result), orvena::test::SignedVolume(original) - 1.0);
    // Each channel's axis, from its disc 0.8 above the top to below the
    // plate's underside, crosses no material.
    result->ComputeBoundingBox();
    const CORVAMeshGrid* grid = result->GetMeshGrid(result->GetAverageEdgeLength());
    ASSERT_NE(grid, nullptr);
    for (int e = 0; e < elements.GetNumPoints() / 51; ++e) {
        const CORVAPt& c = elements.m_vPoints[static_cast<size_t>(51 * e)];
        // The first triangle of the disc's fan; its normal gives the axis of the channel.
        const CORVAMeshTri& fan = elements.m_vTriangles[static_cast<size_t>(50 * e)];
        const float from[3] = {c.x + 0.1f * fan.nx, c.y + 0.1f * fan.ny, c.z + 0.1f * fan.nz};
        // On the flat plate the segment runs from z = 0.8 + 0.1 = 0.9 down to 0.8 - 3.5 = -2.7 and
        // so passes the whole wall between 0 and -2. A result of -1 means that it hit no triangle.
        const float to[3] = {c.x - 3.5f * fan.nx, c.y - 3.5f * fan.ny, c.z - 3.5f * fan.nz};
        int triangle = -1;
        float crossing[3];
        EXPECT_EQ(grid->IntersectSegmentFirst(from, to, triangle, crossing, nullptr), -1)
            << "channel " << e << " at (" << c.x << ", " << c.y << ")";
    }
    EXPECT_EQ(Stored("HoleAreaInnerDiameter"), "1.500");
    EXPECT_EQ(Stored("HoleAreaOuterDiameter"), "2.250");
    EXPECT_EQ(Stored("HoleAreaDistance"), "1.000");
}

TEST_F(RetentionAreaBuildTest, CancelLeavesTheTrayAsItWas)
{
    ASSERT_NE(OpenThroughCurveTool(Tool::ModeRetentionArea), nullptr);
    const CObjTriMesh original = *tray;
    // An empty step with a known label acts as a marker. Had the tool begun a step of its own, the
    // label would have changed.
    td.doc.m_Undo.BeginStep("Earlier Step");
    Hover(0.0f, 0.0f);
    // Changes the diameter by two notches, so the cancel has something to discard. The key stays
    // "absent", which shows that the change was not stored.
    EXPECT_TRUE(Wheel(240));
    Command(Tool::PanelCancel);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(wizard.ended, (std::vector<std::pair<int, int>>{{27, 1}}));
    EXPECT_TRUE(wizard.autosaves.empty());
    EXPECT_EQ(MergedTray(), tray);
    ASSERT_EQ(tray->GetNumPoints(), original.GetNumPoints());
    ASSERT_EQ(tray->GetNumTriangles(), original.GetNumTriangles());
    for (int v = 0; v < original.GetNumPoints(); ++v)
        ASSERT_EQ(tray->m_vPoints[v].z, original.m_vPoints[v].z);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Earlier Step");
    EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
    EXPECT_EQ(td.doc.m_nToolUndoState, -1);
    EXPECT_EQ(Find("TrayAreaBoundaryCurve"), nullptr);
    EXPECT_EQ(Stored("DefOkRetAreaDiameter"), "absent");
}

// The tray emptied after opening: the cones find no surface to stand on,
// and the hole area (its pattern emptied as well) has no channel body to
// cut. Both builds fail, and the tray, the curve, the undo step and the open
// tool stay as they were.
TEST_F(RetentionAreaBuildTest, AFailedBuildLeavesTheTrayTheCurveAndTheUndoStepUntouched)
{
    for (const int mode : {Tool::ModeRetentionArea, Tool::ModeHoleArea}) {
        SCOPED_TRACE(mode);
        // Both modes run in one test, so the state left by the first pass has to be reset. Without
        // the cleared list Closed() would be true at once, and with the old tray pointer no new
        // plate would be added.
        wizard.ended.clear();
        tray = nullptr;
        ASSERT_NE(OpenThroughCurveTool(mode), nullptr);
        ASSERT_TRUE(tool->m_bRegionValid);
        // Emptied only after the opening clip has succeeded. The region stays valid and OK really
        // starts the build, which then fails inside.
        tray->Clear();
        tray->ComputeBoundingBox();
        if (mode == Tool::ModeHoleArea)
            tool->m_Preview.Clear();
        // Taken after the pattern may have been cleared, so the later comparison is with the state
        // in which OK was pressed.
        const CObjTriMesh preview = tool->m_Preview;
        td.doc.m_Undo.BeginStep("Earlier Step");
        td.services.ui.ExpectMessage(mode == Tool::ModeHoleArea ? "Error adding hole area!"
                                                                : "Error creating retention area!");
        Command(Tool::PanelOk);
        EXPECT_FALSE(Closed());
        EXPECT_EQ(td.views.Current(), tool);
        EXPECT_EQ(MergedTray(), tray);
        EXPECT_EQ(tray->GetNumTriangles(), 0);
        EXPECT_TRUE(InDocument(boundary));
        EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Earlier Step");
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
        EXPECT_EQ(td.doc.m_nToolUndoState, -1);
        EXPECT_TRUE(wizard.autosaves.empty());
        EXPECT_EQ(tool->m_Preview.GetNumPoints(), preview.GetNumPoints());
        Command(Tool::PanelCancel);
        ASSERT_TRUE(Closed());
        // The first tray stays in the document. Renaming it lets the lookup by name find the plate
        // of the second pass.
        tray->SetName("ChangedTray");
    }
}

// A typed comma is a decimal separator also in the English program; the
// setting is stored with a point.
TEST_F(RetentionAreaBuildTest, AHeightOf2Comma5IsReadAs2Point5)
{
    ASSERT_NE(OpenThroughCurveTool(Tool::ModeRetentionArea), nullptr);
    Command(Tool::PanelHeightText, "2,5");
    Command(Tool::PanelOk);
    ASSERT_TRUE(Closed());
    EXPECT_FLOAT_EQ(td.app.m_Settings.m_fDefOkRetAreaHeight, 2.5f);
    EXPECT_EQ(Stored("DefOkRetAreaHeight"), "2.500");
}

TEST_F(RetentionAreaBuildTest, ALibraryMaterialIsNotRemembered)
{
    SetMaterial(Material::Library);
    // A marker value. It must neither reach the field, which shows 2.000, nor be overwritten by
    // OK, which has nothing to remember for a library material.
    td.app.m_Settings.m_fDefOkRetAreaDiameter = 2.7f;
    ASSERT_NE(OpenThroughCurveTool(Tool::ModeRetentionArea), nullptr);
    EXPECT_EQ(Field(Tool::IdDiameter), "2.000");
    Command(Tool::PanelOk);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Retention Area");
    EXPECT_EQ(Stored("DefOkRetAreaDiameter"), "absent");
    EXPECT_FLOAT_EQ(td.app.m_Settings.m_fDefOkRetAreaDiameter, 2.7f);
}

// The boundary with a control point every 12th point.
CObjPtCloud MakeCircleWithControlPoints()
{
    CObjPtCloud circle = MakeCircle(0.0f, 0.0f, 6.0f);
    // A control point carries its own index as tag and the other points carry -1, because 0 is a
    // valid index. With 120 points this makes ten control points: 0, 12 and so on up to 108. Point
    // 0 lies at (6, 0), where DragControlPoint grabs it.
    for (int i = 0; i < circle.GetNumPoints(); ++i)
        circle.m_vPoints[static_cast<size_t>(i)].tag = i % 12 == 0 ? i : -1;
    return circle;
}

class RetentionToolCurveTest : public RetentionToolTest {
public:
    // Drags the control point at (6, 0) outward to (6 + by, 0); `beforeUp`
    // runs before the button is released.
    void DragControlPoint(float by, const std::function<void()>& beforeUp = {})
    {
        const Pixel from = ToClient(6.0f, 0.0f);
        const Pixel to = ToClient(6.0f + by, 0.0f);
        // Moving over the point selects it in the curve editor, and the press then belongs to the
        // editor. The drag state stays DragNone, so the pattern is not shifted along with the
        // curve.
        tool->OnMouseMove(from.x, from.y, 0);
        ASSERT_EQ(tool->m_CurveEditor.m_nSelected, 0);
        tool->OnLButtonDown(from.x, from.y, MouseKeyLeft);
        EXPECT_EQ(tool->m_nDragState, Tool::DragNone);
        // Four moves instead of one jump. For by = 2 the distance is 30 pixels, and integer
        // division gives offsets of 7, 15, 22 and 30, so the last move ends exactly at the target.
        for (int k = 1; k <= 4; ++k)
            tool->OnMouseMove(from.x + (to.x - from.x) * k / 4, from.y, MouseKeyLeft);
        // An empty function tests as false. The hook sits before the release because the region is
        // clipped again when the button goes up.
        if (beforeUp)
            beforeUp();
        tool->OnLButtonUp(to.x, to.y, 0);
    }
    float FarthestX() const
    {
        float x = -1e9f;
        for (const CORVAPt& p : boundary->m_vPoints)
            x = std::max(x, p.x);
        return x;
    }
};

TEST_F(RetentionToolCurveTest, ADraggedControlPointClipsTheRegionAgain)
{
    Open(Tool::ModeRetentionArea, MakeCircleWithControlPoints());
    const float centreBefore = tool->m_fAreaCentre[0];
    const int trianglesBefore = tool->m_Region.GetNumTriangles();
    DragControlPoint(2.0f);
    // The dragged point goes to x = 8 and the curve between the control points is rebuilt, so the
    // limit leaves some room. The untouched circle would end at 6.
    EXPECT_GT(FarthestX(), 7.5f);
    EXPECT_TRUE(wizard.enabled.at(Host::IdRetentionOk));
    EXPECT_GT(tool->m_Region.GetNumTriangles(), trianglesBefore);
    EXPECT_GT(tool->m_fAreaCentre[0], centreBefore + 0.05f);
    // A successful new clip puts the pattern's start back on the centre of the area, and that
    // centre has moved with the enlarged region.
    EXPECT_EQ(tool->m_fPatternStart[0], tool->m_fAreaCentre[0]);
    EXPECT_GT(tool->m_Preview.GetNumPoints(), 0);
    EXPECT_FALSE(Closed());
}

// A tray that can no longer be clipped when the drag ends (emptied under the
// tool): the message, the wizard's OK off, and the previous pattern stays.
TEST_F(RetentionToolCurveTest, AFailedReclipDisablesTheWizardsOkAndKeepsThePattern)
{
    Open(Tool::ModeRetentionArea, MakeCircleWithControlPoints());
    const int elements = tool->m_Preview.GetNumPoints();
    const float start[2] = {tool->m_fPatternStart[0], tool->m_fPatternStart[1]};
    td.services.ui.ExpectMessage("Error defining retention area!");
    DragControlPoint(2.0f, [this] {
        tray->Clear();
        tray->ComputeBoundingBox();
    });
    EXPECT_FALSE(wizard.enabled.at(Host::IdRetentionOk));
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IdOk));
    EXPECT_EQ(tool->m_Preview.GetNumPoints(), elements);
    EXPECT_EQ(tool->m_fPatternStart[0], start[0]);
    EXPECT_EQ(tool->m_fPatternStart[1], start[1]);
    // The flag still describes the last region that could be clipped. It is the disabled OK that
    // keeps the user from building with a curve that no longer matches.
    EXPECT_TRUE(tool->m_bRegionValid);
    // The hover test finds nothing to hit and the wheel is left to the view.
    Hover(0.0f, 0.0f);
    EXPECT_EQ(tool->m_nCursorOverRegion, 0);
    EXPECT_FALSE(Wheel(120));
    EXPECT_FALSE(Closed());
}

// A stored area (record type 8) on the fixed model: its sizes, directions,
// region and border come back, the border as "RetentionBorder".
TEST_F(RetentionToolTest, AStoredAreaOpensWithItsRecord)
{
    AddTray(MakePlate());
    // No object list is given to the tool in this test; it finds the tray through this name.
    tray->SetName("FixedModel");
    const CObjPtCloud border = MakeCircle(0.0f, 0.0f, 6.0f);
    CObjTriMesh region;
    {
        CCastRetentionArea builder;
        // The clip works on a copy, so the tray in the document stays as it was before the tool
        // opens. The block drops the helper and the copy once the region is built.
        CObjTriMesh plate = *tray;
        ASSERT_EQ(builder.ClipRegionAtCurve(plate, border, region, 0), 0);
    }
    auto stored = std::make_unique<CObjTriMesh>();
    CObjTriMesh* edited = stored.get();
    td.doc.AddObject(nullptr, stored.release(), 0);
    edited->SetName("RetentionArea");
    edited->SetTag("1700000000_tag");
    // Diameter, distance and height in this order, each unlike its default, so a field filled from
    // the defaults would be noticed.
    const float sizes[3] = {2.5f, 1.2f, 3.0f};
    const int32_t ints[4] = {0, 0, 0, 0};
    // Three values for the row direction followed by three for the column direction. (0, 1, 0) and
    // (-1, 0, 0) are the default pair turned by a quarter.
    const float directions[6] = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f};
    const CObjTriMesh none;
    edited->m_ParamRecord.StoreRetentionArea(sizes, ints, directions, &border, &region, &none, {});
    auto offset = std::make_unique<CObjTriMesh>();
    CORVAObject* retentionOffset = offset.get();
    td.doc.AddObject(nullptr, offset.release(), 0);
    retentionOffset->SetName("RetentionOffset");
    // The same tag as on the area links the two objects; the tool must come up with this one as
    // m_pRetentionOffset.
    retentionOffset->SetTag("1700000000_tag");

    tool = new Tool;
    tool->parentTool = &wizard;
    // Setting the edited object before Create makes the tool load the record. Nothing else tells
    // it the sizes, the region or the border.
    tool->m_pEditedObject = edited;
    tool->Create(Tool::TemplateRetentionArea);
    EXPECT_EQ(Field(Tool::IdDiameter), "2.500");
    EXPECT_EQ(Field(Tool::IdHeight), "3.000");
    EXPECT_FLOAT_EQ(tool->m_fDistance, 1.2f);
    EXPECT_EQ(tool->m_pTray, tray);
    EXPECT_FLOAT_EQ(tool->m_fRowDirection[1], 1.0f);
    EXPECT_FLOAT_EQ(tool->m_fColumnDirection[0], -1.0f);
    EXPECT_TRUE(tool->m_bRegionValid);
    EXPECT_GT(tool->m_Preview.GetNumPoints(), 0);
    EXPECT_EQ(tool->m_pRetentionOffset, retentionOffset);
    ASSERT_EQ(tool->keyHelp.size(), 4u);
    EXPECT_EQ(tool->keyHelp[3], "RMB: Shift pattern");
    auto* curve = dynamic_cast<CObjPtCloud*>(Find("RetentionBorder"));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(tool->m_pBoundaryCurve, curve);
    EXPECT_EQ(curve->GetStatus(), "Defined");
    EXPECT_EQ(curve->GetColor(), 0xFFFFu);
    EXPECT_EQ(curve->GetNumPoints(), border.GetNumPoints());
    Command(Tool::PanelCancel);
    ASSERT_TRUE(Closed());
    // Cancel removes the border curve that was created for editing and leaves the stored area
    // itself in the document.
    EXPECT_EQ(Find("RetentionBorder"), nullptr);
    EXPECT_TRUE(InDocument(edited));
}

// The overlay read back from a headless context looking down on the plate:
// the discs in their colour, lighter while the cursor is over the region,
// nothing outside the region, and nothing at all after a failed clip.
TEST_F(RetentionToolTest, TheOverlayShowsThePatternOverTheRegionOnly)
{
    constexpr int kSize = 64;
    constexpr float kHalf = 8.0f;
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    gl.MakeCurrent();
    // The view used for hovering has to match the projection in draw, so it is narrowed to the
    // same 16 units over 64 pixels, which is 4 pixels per unit.
    td.views.Main().LookDownZ(0.0f, 0.0f, kHalf, kSize, kSize);
    const auto pixelAt = [&](float x, float y) {
        // For example x = 7.5 gives (7.5 + 8) / 16 * 64 = 62, near the edge of the image and
        // outside the circle of radius 6.
        const int px = static_cast<int>((x + kHalf) / (2.0f * kHalf) * kSize);
        const int py = static_cast<int>((y + kHalf) / (2.0f * kHalf) * kSize);
        return gl.ReadPixel(px, py);
    };
    const auto draw = [&] {
        gl.SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
        tool->Draw();
        // Waits until the drawing is complete, so that the pixels read afterwards belong to it.
        glFinish();
    };
    Open(Tool::ModeHoleArea);
    ASSERT_GT(tool->m_Preview.GetNumPoints(), 0);
    // A copy, because the same place is checked again further down, after this tool has been
    // cancelled.
    const CORVAPt centre = tool->m_Preview.m_vPoints[0];
    draw();
    auto c = pixelAt(centre.x, centre.y);
    EXPECT_NEAR(c[0], 28, 3);
    EXPECT_LE(c[1], 3);
    EXPECT_NEAR(c[2], 99, 3);
    EXPECT_EQ(pixelAt(7.5f, 7.5f)[2], 0);
    Hover(centre.x, centre.y);
    ASSERT_EQ(tool->m_nCursorOverRegion, 1);
    draw();
    c = pixelAt(centre.x, centre.y);
    EXPECT_NEAR(c[0], 97, 3);
    EXPECT_NEAR(c[1], 158, 3);
    EXPECT_NEAR(c[2], 252, 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Command(Tool::PanelCancel);
    ASSERT_TRUE(Closed());

    // After a failed clip nothing of the tool is drawn.
    wizard.ended.clear();
    td.services.ui.ExpectMessage("Error defining retention area!");
    Open(Tool::ModeRetentionArea, MakeCircle(100.0f, 0.0f, 6.0f));
    draw();
    c = pixelAt(centre.x, centre.y);
    // The three channels are not negative, so a sum of 0 means that each of them is 0, the
    // background.
    EXPECT_EQ(c[0] + c[1] + c[2], 0);
}

// ---- on the merged tray of the synthetic jaw -----------------------------------------------

// The order with the defaults run to "MergedTray" once for the suite; each
// test puts copies of the tray and its "BeadingNoGo" into its own document
// and draws the boundary, a loop of radius 4 on the outer surface over the
// front of the ridge, through the curve tool's import.
class RetentionAreaOnTheMergedTray : public RetentionAreaBuildTest {
public:
    static void SetUpTestSuite()
    {
        // The services exist for the length of the order run and end with this function. The
        // results are moved into the statics, and each test copies them, so a build in one test
        // cannot change the tray of another.
        orvena::platform::testing::TestServices services;
        orvena::test::MergedTrayCopies copies = orvena::test::RunDefaultOrderToMergedTray();
        s_merged = std::move(copies.merged);
        s_noGo = std::move(copies.noGo);
        s_direction = copies.direction;
    }
    static void TearDownTestSuite()
    {
        s_merged.reset();
        s_noGo.reset();
    }

    void SetUp() override
    {
        // This fixture's tray must be added before the curve tool is opened; OpenThroughCurveTool
        // then leaves out the plate.
        RetentionAreaBuildTest::SetUp();
        ASSERT_TRUE(s_merged) << "the order did not reach the merged tray";
        AddTray(*s_merged);
        if (s_noGo) {
            auto owned = std::make_unique<CObjTriMesh>(*s_noGo);
            noGo = owned.get();
            td.doc.AddObject(nullptr, owned.release(), 0);
            noGo->SetName("BeadingNoGo");
        }
        const std::array<float, 3>& d = s_direction;
        const std::array<float, 3> above = orvena::test::JawArchPoint(0.3, 22.0);
        // The line starts 30 units out along the direction and runs back towards the arch, so its
        // first hit is on the outer surface and not on the inside of the tray.
        const std::array<float, 3> start = {above[0] + 30.0f * d[0], above[1] + 30.0f * d[1], above[2] + 30.0f * d[2]};
        ASSERT_TRUE(orvena::test::FirstLineHit(*tray, start, {-d[0], -d[1], -d[2]}, crest));
        loop = orvena::test::MakeLoopAround(crest, d, 4.0f, 90);
        // The loop starts out as a plain circle around the hit point. The tray is curved, so its
        // points have to be brought onto the surface before they can serve as a boundary.
        orvena::test::SnapCurveOnto(loop, *tray);
        td.views.Main().LookDownZ(crest[0], crest[1], kHalfView, kPixels, kPixels);
    }

    static std::unique_ptr<CObjTriMesh> s_merged;
    static std::unique_ptr<CObjTriMesh> s_noGo;
    static std::array<float, 3> s_direction;
    CObjTriMesh* noGo = nullptr;
    std::array<float, 3> crest{};
    CObjPtCloud loop;
};

std::unique_ptr<CObjTriMesh> RetentionAreaOnTheMergedTray::s_merged;
std::unique_ptr<CObjTriMesh> RetentionAreaOnTheMergedTray::s_noGo;
// A placeholder until SetUpTestSuite stores the direction that came with the merged tray.
std::array<float, 3> RetentionAreaOnTheMergedTray::s_direction{0.0f, 0.0f, 1.0f};

TEST_F(RetentionAreaOnTheMergedTray, ARetentionAreaWithTheDefaultsLeavesOneClosedLargerTrayInOneUndoStep)
{
    // Measured before OK, while tray is still the object in the document.
    const double volume = orvena::test::SignedVolume(*tray);
    CObjTriMesh* before = tray;
    ASSERT_NE(OpenThroughCurveTool(Tool::ModeRetentionArea, loop), nullptr);
    ASSERT_TRUE(tool->m_bRegionValid);
    ASSERT_GT(tool->m_Preview.GetNumPoints(), 0);
    Command(Tool::PanelOk);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Retention Area");
    EXPECT_EQ(td.doc.m_Undo.GetRemovedObjects(), std::vector<CORVAObject*>{before});
    CObjTriMesh* result = MergedTray();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(td.doc.m_Undo.GetCreatedIds(), std::vector<int>{result->GetId()});
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(orvena::test::SignedVolume(*result), volume + 0.5);
    EXPECT_EQ(Find("TrayAreaBoundaryCurve"), nullptr);
    EXPECT_EQ(wizard.autosaves, std::vector<int>{0});
}

TEST_F(RetentionAreaOnTheMergedTray, AHoleAreaWithRatio1Point5OpensEveryChannelAndKeepsBeadingNoGo)
{
    const double volume = orvena::test::SignedVolume(*tray);
    // The no-go object is optional in SetUp, so this read has to cope with null; the test insists
    // on the object further down.
    const int noGoTriangles = noGo ? noGo->GetNumTriangles() : 0;
    ASSERT_NE(OpenThroughCurveTool(Tool::ModeHoleArea, loop), nullptr);
    ASSERT_TRUE(tool->m_bRegionValid);
    Command(Tool::PanelOuterDiameterText, "2.25");
    ASSERT_FLOAT_EQ(tool->m_fRatio, 1.5f);
    const CObjTriMesh elements = tool->m_Preview;
    ASSERT_GE(elements.GetNumPoints(), 3 * 51);
    ASSERT_NE(noGo, nullptr);
    Command(Tool::PanelOk);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Hole Area");
    CObjTriMesh* result = MergedTray();
    ASSERT_NE(result, nullptr);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
    EXPECT_LT(orvena::test::SignedVolume(*result), volume - 0.5);
    EXPECT_EQ(Find("BeadingNoGo"), noGo);
    EXPECT_EQ(noGo->GetNumTriangles(), noGoTriangles);
    // Each channel's axis from its disc through the 2 mm wall into the tray's inside.
    result->ComputeBoundingBox();
    const CORVAMeshGrid* grid = result->GetMeshGrid(result->GetAverageEdgeLength());
    ASSERT_NE(grid, nullptr);
    for (int e = 0; e < elements.GetNumPoints() / 51; ++e) {
        const CORVAPt& c = elements.m_vPoints[static_cast<size_t>(51 * e)];
        const CORVAMeshTri& fan = elements.m_vTriangles[static_cast<size_t>(50 * e)];
        const float from[3] = {c.x + 0.1f * fan.nx, c.y + 0.1f * fan.ny, c.z + 0.1f * fan.nz};
        // Shorter than on the plate: from 0.8 above the surface, 3.2 along the axis ends about 2.4
        // below it. That passes the 2 mm wall with some 0.4 to spare and does not reach far into
        // the tray, where another wall could be hit.
        const float to[3] = {c.x - 3.2f * fan.nx, c.y - 3.2f * fan.ny, c.z - 3.2f * fan.nz};
        int triangle = -1;
        float crossing[3];
        EXPECT_EQ(grid->IntersectSegmentFirst(from, to, triangle, crossing, nullptr), -1) << "channel " << e;
    }
}

// The single-element mode, entered by hand (the program never does): an
// outline follows the cursor, the wheel scales it, a click adds a closed
// prism, Delete takes it back, Escape leaves the mode.
TEST_F(RetentionToolTest, SingleElementsArePlacedOneByOneAtTheCursor)
{
    Open(Tool::ModeRetentionArea);
    tool->EnterSingleElementMode();
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IdDiameter));
    Hover(1.0f, 1.0f);
    ASSERT_EQ(tool->m_nHoverState, 1);
    ASSERT_GT(tool->m_HoverOutline.GetNumPoints(), 8);
    // The outline is a circle of radius 1, half the default diameter of 2, centred on the cursor
    // and drawn 0.5 above the plate.
    for (const CORVAPt& p : tool->m_HoverOutline.m_vPoints) {
        EXPECT_NEAR(p.z, 0.5f, 1e-4f);
        EXPECT_NEAR(std::hypot(p.x - 1.0f, p.y - 1.0f), 1.0f, 1e-3f);
    }
    // Two notches raise the scale from 1 to 1.1, so a notch counts 0.05 here. The radius of the
    // outline grows with it.
    EXPECT_TRUE(Wheel(240));
    EXPECT_FLOAT_EQ(tool->m_fHoverScale, 1.1f);
    EXPECT_NEAR(std::hypot(tool->m_HoverOutline.m_vPoints[0].x - 1.0f, tool->m_HoverOutline.m_vPoints[0].y - 1.0f),
                1.1f, 1e-3f);
    const Pixel at = ToClient(1.0f, 1.0f);
    // Neither the right button nor a left click with Shift may do what it would elsewhere: no
    // rotation starts and no element is added.
    tool->OnRButtonDown(at.x, at.y, MouseKeyRight);
    EXPECT_EQ(tool->m_nDragState, Tool::DragNone);
    tool->OnLButtonDown(at.x, at.y, MouseKeyLeft | MouseKeyShift);
    EXPECT_TRUE(tool->m_SingleElements.empty());
    tool->OnLButtonDown(at.x, at.y, MouseKeyLeft);
    ASSERT_EQ(tool->m_SingleElements.size(), 1u);
    // A reference into the tool's vector. It must not be used after the Delete key below, which
    // removes this element.
    const CObjTriMesh& prism = tool->m_SingleElements[0];
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(prism);
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    const double area = std::numbers::pi * 1.1 * 1.1;
    // The radius 1.1 gives an area of about 3.80, and with the height 2.5 a volume of about 9.50.
    // The 5 percent margin is needed because a polygon inside the circle has a slightly smaller
    // area.
    EXPECT_NEAR(orvena::test::SignedVolume(prism), 2.5 * area, 0.05 * 2.5 * area);
    tool->OnKeyDown(Tool::KeyDelete, 1, 0);
    EXPECT_TRUE(tool->m_SingleElements.empty());
    // Escape has a use in this mode: it gives the fields and the normal key help back, and the
    // tool itself stays open.
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_FALSE(tool->m_bSingleElementMode);
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IdDiameter));
    ASSERT_EQ(tool->keyHelp.size(), 4u);
    EXPECT_FALSE(Closed());
}

TEST_F(RetentionToolTest, TheCloseQuestionGoesToTheWizardAndWithoutOneIsRefused)
{
    Open(Tool::ModeRetentionArea);
    // The tool passes the wizard's answer on unchanged, and the recorded questions show that the
    // argument arrives as given. Asking does not end the tool, whatever the answer.
    wizard.closeAnswer = false;
    EXPECT_FALSE(tool->CanClose(true));
    wizard.closeAnswer = true;
    EXPECT_TRUE(tool->CanClose(false));
    EXPECT_EQ(wizard.closeQuestions, (std::vector<bool>{true, false}));
    // The wizard is looked up through the document when the question comes, so clearing this
    // pointer is enough to take the answer away, although parentTool is still set.
    td.doc.m_pWorkflowDlg = nullptr;
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    EXPECT_FALSE(tool->CanClose(true));
    EXPECT_FALSE(Closed());
}

}   // namespace
