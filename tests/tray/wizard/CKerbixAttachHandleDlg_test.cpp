// The attach handle tool driven headless through the views' protocol over a
// flat tray seen from above: the element lists of both modes from custom
// packages and the built-in geometry package (built here), the first
// placement with the fold distance, another element keeping the placement,
// elements that do not load, the hover handles, moving, turning, the wheel,
// and OK and Cancel in both modes.

#include "tray/wizard/CKerbixAttachHandleDlg.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAMathCore.h"
#include "objects/document/CORVAWorkflowState.h"
#include "support/GLContext.h"
#include "support/KeptFrameCheck.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/ElementPackages.h"
#include "tray/StepToolDoubles.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using Tool = CKerbixAttachHandleDlg;
using orvena::test::RecordingOwner;

// Every mouse position in the tests is given in millimetres and turned into pixels of a 600-pixel
// view that shows -20 to 20 on both axes. One millimetre is therefore exactly 15 pixels, so
// whole-millimetre positions lose nothing to rounding. The fixture sets its main view up with the
// same two numbers, and they must stay in step.
constexpr int kPixels = 600;
constexpr float kHalfView = 20.0f;
// Fold vertex of the built-in "Holder2.ois" in the element table.
constexpr int kPinFoldVertex = 1282;

// x = 4 gives (4 / 20 + 1) * 0.5 * 600 = 360; the view's centre is pixel 300.
int PixelX(float x) { return static_cast<int>(std::lround((x / kHalfView + 1.0f) * 0.5f * kPixels)); }
// Pixel rows grow downwards, hence the flipped sign: y = -1 gives (1 + 0.05) * 300 = 315, below
// the centre row 300.
int PixelY(float y) { return static_cast<int>(std::lround((1.0f - y / kHalfView) * 0.5f * kPixels)); }

using orvena::test::FileBytes;
using orvena::test::HighestVertex;
using orvena::test::OisBytes;
using orvena::test::TextBytes;
using orvena::test::WritePackage;

std::vector<float> Steps(float from, float to, float step) { return orvena::test::ElementSteps(from, to, step); }

// Stands in for the workflow behind the tool. Each autosave adds its increment to the list, so a
// comparison with {0} checks both that there was exactly one call and that it passed 0.
class RecordingWorkflow : public CORVAWorkflowState {
public:
    int GetCurrentStep() const override { return 6; }
    void AutosaveProgress(int increment) override { autosaves.push_back(increment); }
    std::vector<int> autosaves;
};

// Straight-line distance of two points, used to compare how far a vertex lies from the origin
// before and after scaling.
float Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// For unit vectors this is the cosine of the angle between them, so 1 means that an axis has kept
// its direction.
float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Indices into the mode 1 list: two custom packages come first.
constexpr int kMyHandle = 0;
// Its info text names fold vertex 999999, beyond the mesh, and marks the element as fixed in size.
constexpr int kBadFold = 1;
// The 2 skips the custom packages and the rest is the row in the built-in table, so the pin sits
// at index 9. A further custom package in the fixture would shift all of these. They do not hold
// for the shorter wax geometry list.
constexpr int kPin = 2 + 7;
constexpr int kAdapterA = 2 + 5;
constexpr int kCylinder = 2 + 8;
constexpr int kCube = 2 + 9;

// Each test gets a fresh document, application settings and package files. The usual course is
// Standard() for the scene, Open() for the tool, Select() for an element and Pick() to place it.
// Standard() has to come before Open(), which hands the tool the base mesh set there.
class AttachHandleTest : public ::testing::Test {
public:
    AttachHandleTest()
    {
        CORVAApp::SetCurrent(&td.app);
        // Looking straight down z makes the screen position depend on x and y alone, which PixelX,
        // PixelY and HoverAt rely on.
        td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels);
        td.app.SetProgramFolder(td.services.env.programFolder);
        td.app.m_strCommonDocumentsFolder = td.services.env.commonDocumentsFolder.string();
        td.app.m_Settings.m_nLanguage = 0;
        // These defaults decide the placement. The fold point lies at z = -10, so a fold distance
        // of 20 puts the fold vertex at z = 10. Tests that need other values set them before they
        // open the tool.
        td.app.m_Settings.m_fDefHandlePenetration = 0.5f;
        td.app.m_Settings.m_fDefFoldDistance = 20.0f;
        handle = orvena::test::MakeHandleElement();
        WritePackages();
    }
    ~AttachHandleTest() override
    {
        // A workflow state of the test body is gone by now.
        td.doc.m_pWorkflowDlg = nullptr;
        // Only a tool that is still the current one is cancelled here, while the owner and the
        // document it reports to are alive. Tests that end the tool themselves set the pointer to
        // null.
        if (tool && td.views.Current() == tool)
            tool->HandleToolCommand(Tool::CommandCancel);
        CORVAApp::SetCurrent(nullptr);
    }

    // A separate void function because ASSERT_TRUE returns from the function it stands in, which a
    // constructor does not allow. A fatal failure here still keeps the test body from running.
    void WritePackages()
    {
        // The three packages are written under three different passwords from the settings, so
        // listing both custom elements also shows that each custom password is tried.
        const auto& passwords = td.app.m_Settings.GetPasswords();
        const std::filesystem::path scratch = td.services.env.root / "scratch";
        std::filesystem::create_directories(scratch);
        // The cube's file is produced by the wizard's own builder in a scratch folder and then
        // copied into the package as bytes.
        ASSERT_TRUE(CKerbixWizardDlg::BuildBaseCubeMesh(scratch.string()));
        const CObjTriMesh adapter = orvena::test::MakeBox(-3.0f, -3.0f, 0.0f, 3.0f, 3.0f, 4.0f);
        // "Cylinder+.ois" and "SkateBoard+.ois" are left out: they do not load.
        WritePackage(td.app.GetProgramFolder() / "SurfData.bin",
                     {{"Holder2.ois", OisBytes(handle)},
                      {"BaseCube.ois", FileBytes(scratch / "BaseCube.ois")},
                      {"AdapterA.ois", OisBytes(adapter)}},
                     passwords.m_strSurfData);
        const std::filesystem::path custom = td.services.env.commonDocumentsFolder / "OccluraCustomData";
        // The handle's top vertex serves as its fold vertex. It lies 15 mm above the handle's
        // underside, which is where the heights expected in the tests come from.
        highest = HighestVertex(handle);
        // The info text holds the fold vertex, the name and the usage, one per line. Usage 2 has
        // bit 0 clear, so this element is offered for attachments but not as wax geometry.
        WritePackage(custom / "a_handle.kxg",
                     {{"info.txt", TextBytes(std::to_string(highest) + "\r\nMy Handle\r\n2\r\n")},
                      {"geom.ois", OisBytes(handle)}},
                     passwords.m_strCustom1);
        // Usage 3 has bit 0 set as well, so this one appears in both modes. The fourth line makes
        // it fixed in size, and the text ends without a line break, unlike the other package's.
        WritePackage(custom / "b_badfold.kxg",
                     {{"info.txt", TextBytes("999999\r\nBad Fold\r\n3\r\nFIXEDSIZE")}, {"geom.ois", OisBytes(handle)}},
                     passwords.m_strCustom2);
    }

    // The mesh is handed to the document and is not deleted here. Normals and bounding box are
    // computed after the move into the new object, so the mesh is complete before a tool sees it.
    CObjTriMesh* AddMesh(CObjTriMesh mesh, const char* name)
    {
        auto* p = new CObjTriMesh(std::move(mesh));
        td.doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->UpdateNormals();
        p->ComputeBoundingBox();
        return p;
    }
    // A cloud of one point carries a position and a direction together: "FoldPoint" is needed for
    // its position, "OptDir" for its normal.
    CObjPtCloud* AddPoint(const char* name, const float p[3], const float n[3])
    {
        auto* cloud = new CObjPtCloud;
        cloud->AddPoint(CORVAPt::At(p, 0, n));
        td.doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(name);
        return cloud;
    }
    // The tray: a slab [-15, 15]² x [-2, 0] under the occlusal plane's
    // normal +z, with the fold point 10 mm below its top.
    void Standard(const char* baseName = "InitialTray", bool fold = true)
    {
        // The 1 mm grid gives the slab many small triangles.
        base = AddMesh(orvena::test::MakeGridBox(Steps(-15.0f, 15.0f, 1.0f), Steps(-15.0f, 15.0f, 1.0f), {-2.0f, 0.0f}),
                       baseName);
        AddMesh(orvena::test::MakeGridBox(Steps(-15.0f, 15.0f, 1.0f), Steps(-15.0f, 15.0f, 1.0f), {-4.0f, -2.5f}),
                "WorkModel");
        // Counter-clockwise seen from above, so the triangle's normal is +z: the edges (40, 0) and
        // (20, 40) have the cross product 1600. Reversing the order would turn the up direction
        // over.
        const std::vector<std::array<float, 3>> corners = {{-20, -20, -30}, {20, -20, -30}, {0, 20, -30}};
        AddMesh(orvena::test::MakeMeshOf(corners, {{0, 1, 2}}), "OccPlane");
        const float up[3] = {0.0f, 0.0f, 1.0f};
        const float optDir[3] = {0.0f, 0.0f, 0.0f};
        AddPoint("OptDir", optDir, up);
        // Without a fold point there is nothing to measure the fold distance from, and the
        // placement falls back on the penetration.
        if (fold) {
            const float foldPoint[3] = {0.0f, 0.0f, -10.0f};
            AddPoint("FoldPoint", foldPoint, up);
        }
    }
    // The owner is new on each call, so its list of ended tools starts empty and a test can expect
    // exactly one entry. The result is null when the tool ends while opening. An earlier tool must
    // have ended before this is called again, as its owner is destroyed here.
    Tool* Open(int mode = Tool::ModeAttachment)
    {
        owner = std::make_unique<RecordingOwner>();
        tool = Tool::Open(owner.get(), mode, base);
        return tool;
    }
    void Select(int index) { tool->HandleToolCommand(Tool::CommandSelectBase + index); }
    // Calls the pick handler directly with a point on the tray's top at z = 0, without going
    // through the view's own picking.
    void Pick(float x, float y)
    {
        const float p[3] = {x, y, 0.0f};
        tool->OnObjectPicked(base, -1, 0, p, MouseKeyLeft);
    }
    // The screen point of origin + a·axis 1 + b·axis 2.
    void HoverAt(float a, float b)
    {
        // The axes are read from the tool because the core decides how the element is turned about
        // the up direction. The positions therefore follow the element rather than the screen. The
        // z parts can be left out in a view from above.
        const float* o = tool->GetOrigin();
        const float* u = tool->GetAxis(0);
        const float* v = tool->GetAxis(1);
        tool->OnMouseMove(PixelX(o[0] + a * u[0] + b * v[0]), PixelY(o[1] + a * u[1] + b * v[1]), 0);
    }
    // Height above the fold point at z = -10 along +z, so it is valid only with the scene of
    // Standard(). The tool must have an element, and the vertex is used as an index without a
    // check.
    float FoldDistanceOf(int vertex) const
    {
        const CORVAPt& p = tool->GetElement()->m_vPoints[static_cast<size_t>(vertex)];
        return p.z + 10.0f;
    }
    std::vector<int> DocumentIds() const
    {
        // Ids in document order, so comparing two lists finds added, removed, replaced and
        // reordered objects alike.
        std::vector<int> ids;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            ids.push_back(o->GetId());
        return ids;
    }

    orvena::test::ToolDocument td;
    CObjTriMesh handle;
    int highest = 0;
    CObjTriMesh* base = nullptr;
    std::unique_ptr<RecordingOwner> owner;
    // Not owned by the fixture. It has to be null or point to a live tool wherever it is used, so
    // tests clear it once the tool has ended.
    Tool* tool = nullptr;
};

TEST_F(AttachHandleTest, TheListsHoldTheCustomElementsFirstThenTheBuiltInTable)
{
    Standard();
    ASSERT_NE(Open(), nullptr);
    std::vector<std::string> names;
    int index = -1;
    tool->GetElementList(names, index);
    EXPECT_EQ(names,
              (std::vector<std::string>{"My Handle", "Bad Fold", "Quenta Upper Adapter", "Quenta Lower Adapter",
                                        "Quenta Upper Adapter Bold", "Quenta Lower Adapter Bold", "Adapter U",
                                        "Adapter A", "Adapter A Flat", "Pin", "Cylinder", "Cube", "Skateboard"}));
    EXPECT_EQ(index, 0);
    const auto& list = tool->GetElements();
    // The index went through the info text of the package and back.
    EXPECT_EQ(list[kMyHandle].foldVertex, highest);
    // Comes from the FIXEDSIZE line of the package.
    EXPECT_EQ(list[kBadFold].fixedSize, 1);
    EXPECT_EQ(list[kPin].foldVertex, kPinFoldVertex);
    EXPECT_EQ(list[kAdapterA].fixedSize, 1);
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IdOk));
    EXPECT_EQ(td.views.Current(), tool);
    tool->HandleToolCommand(Tool::CommandOk);   // nothing placed: OK does nothing
    EXPECT_EQ(td.views.Current(), tool);
    const std::vector<int> before = DocumentIds();
    tool->HandleToolCommand(Tool::CommandCancel);
    EXPECT_EQ(DocumentIds(), before);
    // The second number is the outcome: 0 after Cancel or a failed start, 1 after OK.
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{0, 0}}));
    // The tool has ended, so the fixture's destructor must not cancel it again.
    tool = nullptr;
}

TEST_F(AttachHandleTest, TheWaxGeometryModeListsGeometryPackagesAndTheBlocksUnderItsOwnCaption)
{
    Standard("WaxModel");
    ASSERT_NE(Open(Tool::ModeWaxGeometry), nullptr);
    std::vector<std::string> names;
    int index = -1;
    tool->GetElementList(names, index);
    // Only the package with usage bit 0 ("Bad Fold", usage 3) is wax geometry.
    EXPECT_EQ(names, (std::vector<std::string>{"Bad Fold", "Cylinder", "Cube", "Skateboard"}));
    EXPECT_EQ(tool->GetWindow()->GetCaption(), "Attach Geometry");
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdElementLabel), "Geometry:");
}

TEST_F(AttachHandleTest, WithoutAnUpDirectionTheToolEndsAtOnce)
{
    // Only the tray is in the document, so there is neither an "OptDir" nor an "OccPlane" to take
    // the up direction from.
    base = AddMesh(orvena::test::MakeBox(-5, -5, -1, 5, 5, 0), "InitialTray");
    EXPECT_EQ(Open(), nullptr);
    // The owner still hears of the end, once and with outcome 0, although no tool was returned.
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(td.views.Current(), nullptr);
}

TEST_F(AttachHandleTest, TheFirstPickPutsTheFoldVertexAtTheFoldDistance)
{
    // Both penetrations must give the same height, since the fold distance overrides the lift. The
    // fold vertex is 15 mm above the origin and goes to z = 10, so the origin ends at z = -5
    // either way.
    for (const float penetration : {0.5f, 2.0f}) {
        SCOPED_TRACE(penetration);
        td.app.m_Settings.m_fDefHandlePenetration = penetration;
        Standard();
        ASSERT_NE(Open(), nullptr);
        Pick(6.0f, 2.0f);
        ASSERT_TRUE(tool->IsPlaced());
        EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IdOk));
        EXPECT_EQ(tool->GetFoldVertex(), highest);
        EXPECT_NEAR(FoldDistanceOf(highest), 20.0f, 1e-4f);
        EXPECT_NEAR(tool->GetFoldDistance(), 20.0f, 1e-4f);
        // Standing along the up direction, turned as the core finds, the
        // origin straight above the picked point.
        float d[3];
        const float picked[3] = {6.0f, 2.0f, 0.0f};
        const float up[3] = {0.0f, 0.0f, 1.0f};
        // The expected turn comes from the core itself, called with the same base, point and up
        // direction, so this test checks that the tool uses the result and not what the result is.
        CORVAKerbixCore().FindElementOrientation(*base, picked, up, d);
        EXPECT_NEAR(Dot(tool->GetAxis(2), up), 1.0f, 1e-5f);
        EXPECT_NEAR(Dot(tool->GetAxis(1), d), 1.0f, 1e-5f);
        EXPECT_NEAR(tool->GetOrigin()[0], 6.0f, 1e-5f);
        EXPECT_NEAR(tool->GetOrigin()[1], 2.0f, 1e-5f);
        // The element object with its name, status, colour and display mode.
        CObjTriMesh* element = tool->GetElement();
        ASSERT_EQ(td.doc.GetObjects().FindByName("Attachment"), element);
        EXPECT_EQ(element->GetStatus(), "Added");
        EXPECT_EQ(element->GetColor(), 0xFFE2A6u);
        EXPECT_EQ(element->GetDisplayMode(), 11);
        // The handle's vertex count survives the placement, so an index into the source mesh such
        // as the fold vertex also fits the element.
        EXPECT_EQ(element->GetNumPoints(), handle.GetNumPoints());
        // A second pick changes nothing.
        Pick(-6.0f, -2.0f);
        EXPECT_NEAR(tool->GetOrigin()[0], 6.0f, 1e-5f);
        // The second round builds its scene anew. The tool has to go first, while its element and
        // base still exist. Then the objects are deleted so that lookups by name cannot find those
        // of the first round.
        tool->HandleToolCommand(Tool::CommandCancel);
        tool = nullptr;
        td.doc.GetObjects().DeleteAll();
        td.doc.m_Undo.Clear();
    }
}

TEST_F(AttachHandleTest, WithoutAFoldPointTheElementIsLiftedByThePenetrationOnly)
{
    td.app.m_Settings.m_fDefHandlePenetration = 1.5f;
    Standard("InitialTray", false);
    ASSERT_NE(Open(), nullptr);
    Pick(0.0f, 0.0f);
    EXPECT_NEAR(tool->GetOrigin()[2], 1.5f, 1e-6f);
    // 15 mm of handle above an origin lifted by 1.5.
    EXPECT_NEAR(tool->GetElement()->m_vPoints[static_cast<size_t>(highest)].z, 16.5f, 1e-4f);
    // An element without fold vertex stands on the picked point.
    Select(kCube);
    // The cube takes over the handle's origin, 1.5 above the pick at z = 0, instead of being
    // placed afresh.
    EXPECT_NEAR(tool->GetOrigin()[2], 1.5f, 1e-6f);
}

TEST_F(AttachHandleTest, AFoldVertexBeyondTheMeshCountsAsNone)
{
    Standard();
    Open();
    Select(kBadFold);
    Pick(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    // Index 999999 is beyond the handle's points, so the tool reports -1 and does not use it to
    // read a vertex.
    EXPECT_EQ(tool->GetFoldVertex(), -1);
    EXPECT_NEAR(tool->GetOrigin()[2], 0.0f, 1e-6f);   // neither lifted nor moved to the fold distance
    float distance = 0.0f;
    // With no usable fold vertex there is no distance to measure, which is told by the return
    // value.
    EXPECT_FALSE(tool->MeasureFoldDistance(distance));
}

TEST_F(AttachHandleTest, AnotherElementKeepsOriginAxesAndTheFoldDistance)
{
    Standard();
    Open();
    Pick(5.0f, 0.0f);
    // Lower the handle by 3 mm over the centre, then choose the pin.
    HoverAt(0.0f, 0.0f);
    ASSERT_EQ(tool->GetHoverCode(), Tool::HoverCentre);
    // Each notch over the centre moves the element by 0.1 mm, so 30 notches take the fold distance
    // from 20 to 17.
    for (int i = 0; i < 30; ++i)
        tool->OnMouseWheel(0, -120, 0, 0);
    // Ends the vertical move that the wheel started, which otherwise waits for its timer.
    td.services.timers.FireAll();
    EXPECT_NEAR(tool->GetFoldDistance(), 17.0f, 1e-3f);
    // The values are copied because GetAxis returns a pointer, and the comparison needs the axes
    // from before the new choice.
    float axes[3][3];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i)
            axes[k][i] = tool->GetAxis(k)[i];
    const float x = tool->GetOrigin()[0], y = tool->GetOrigin()[1];
    Select(kPin);
    EXPECT_EQ(tool->GetSelectedElement(), kPin);
    EXPECT_EQ(tool->GetFoldVertex(), kPinFoldVertex);
    // The measured 17 is kept, not the default 20, so the pin's fold vertex goes to z = 7. The
    // origin's height may change for this, which is why only its x and y are compared below.
    EXPECT_NEAR(FoldDistanceOf(kPinFoldVertex), 17.0f, 1e-3f);
    EXPECT_NEAR(tool->GetOrigin()[0], x, 1e-5f);
    EXPECT_NEAR(tool->GetOrigin()[1], y, 1e-5f);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(Dot(tool->GetAxis(k), axes[k]), 1.0f, 1e-6f) << k;
}

TEST_F(AttachHandleTest, AfterAnElementWithoutFoldVertexTheDefaultFoldDistanceHolds)
{
    Standard();
    Open();
    Select(kCube);
    Pick(0.0f, 0.0f);
    // The cube had no fold vertex and so no distance to hand on. The pin takes the 20 from the
    // settings.
    Select(kPin);
    EXPECT_NEAR(FoldDistanceOf(kPinFoldVertex), 20.0f, 1e-4f);
}

TEST_F(AttachHandleTest, AnElementThatDoesNotLoadIsNotPlaced)
{
    Standard();
    Open();
    // Before a placement the choice is merely noted. The file is loaded by the pick, and that is
    // where the message is expected.
    Select(kCylinder);
    const std::vector<int> before = DocumentIds();
    td.services.ui.ExpectMessage("Error loading data!");
    Pick(0.0f, 0.0f);
    EXPECT_FALSE(tool->IsPlaced());
    EXPECT_EQ(tool->GetElement(), nullptr);
    EXPECT_EQ(DocumentIds(), before);
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IdOk));

    // Once placed, choosing it keeps the element and the choice.
    Select(kCube);
    Pick(0.0f, 0.0f);
    ASSERT_TRUE(tool->IsPlaced());
    const int points = tool->GetElement()->GetNumPoints();
    td.services.ui.ExpectMessage("Error loading data!");
    Select(kCylinder);
    EXPECT_EQ(tool->GetSelectedElement(), kCube);
    // The panel's list has to go back to the cube too, or it would show an element other than the
    // one placed.
    EXPECT_EQ(tool->GetWindow()->GetCurrentItem(Tool::IdElement), kCube);
    EXPECT_EQ(tool->GetElement()->GetNumPoints(), points);
    EXPECT_TRUE(td.services.ui.Done());
}

TEST_F(AttachHandleTest, HoverCodesFollowTheHandlesAndTheBody)
{
    Standard();
    Open();
    Pick(0.0f, 0.0f);
    // Offsets along the element's axes. The handles sit 10 mm out at most: 7.071 on both axes is a
    // point at 45 degrees on the ring of axis 3. The last position is about 18.4 mm from the
    // origin, clear of the handles and still inside the 20 mm view however the axes are turned.
    const struct {
        float a, b;
        int code;
    } cases[] = {
        {0.0f, 0.0f, Tool::HoverCentre},    {7.0f, 0.0f, Tool::HoverAxis1}, {0.0f, -7.0f, Tool::HoverAxis2},
        {7.071f, 7.071f, Tool::HoverAxis3}, {1.5f, 3.0f, Tool::HoverBody},  {14.0f, 12.0f, Tool::HoverNone},
    };
    for (const auto& c : cases) {
        HoverAt(c.a, c.b);
        EXPECT_EQ(tool->GetHoverCode(), c.code) << c.a << " " << c.b;
    }
    // The right button on the body starts no drag.
    tool->OnRButtonDown(PixelX(1.5f), PixelY(3.0f), MouseKeyRight);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragNone);
}

TEST_F(AttachHandleTest, HoverAndTheElementsMovesPaintOverTheKeptFrameAsAFullRenderWould)
{
    // The painted frames are 120 pixels a side, while the mouse positions handed to the tool stay
    // those of the 600-pixel view.
    constexpr int kSize = 120;
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glViewport(0, 0, kSize, kSize);
    td.app.m_bAxesTriad = 0;
    Standard();
    Open();
    Pick(0.0f, 0.0f);
    // Declared after the GL context, so the views are destroyed before the context is.
    orvena::test::PaintingViewSet views;
    CORVAView paint(&td.doc, &td.app), reference(&td.doc, &td.app);
    // Both views get the same size, rotation and tool. They may differ only in keeping the scene
    // frame, or the comparison of their pictures would mean nothing.
    for (CORVAView* v : {&paint, &reference}) {
        v->GetOpenGL().Resize(kSize, kSize);
        v->OnUpdate(0);
        v->GetOpenGL().RotateFree(5, -30);   // the element's sides show over the tray
        v->SetInteractionElement(tool);
    }
    paint.SetKeepSceneFrame(true);
    views.painting = {&paint, &reference};
    // From here on the document's redraw requests go to the two painting views instead of the
    // fixture's.
    td.doc.SetViewSet(&views);
    // The pixel of origin + a·axis 1 + b·axis 2 as the element lies now.
    int last[2] = {0, 0};
    // Reads the origin and the axes at the time of the call, so it still finds the element after
    // earlier events have moved it. The result stays in last, from where the drag events go on.
    const auto pixelAt = [&](float a, float b) {
        const float* o = tool->GetOrigin();
        const float* u = tool->GetAxis(0);
        const float* v = tool->GetAxis(1);
        last[0] = PixelX(o[0] + a * u[0] + b * v[0]);
        last[1] = PixelY(o[1] + a * u[1] + b * v[1]);
    };
    struct Event {
        const char* name;
        std::function<void()> apply;
    };
    // The order matters: each event relies on the hover state the one before it left. The wheel
    // scales because the body is hovered and lifts because the centre is. The wheel goes by that
    // state, so the pixel passed with it may be stale.
    const Event events[] = {
        {"hover on the centre", [&] { HoverAt(0.0f, 0.0f); }},
        {"hover on axis 1", [&] { HoverAt(7.0f, 0.0f); }},
        {"hover on axis 2", [&] { HoverAt(0.0f, -7.0f); }},
        {"hover off", [&] { HoverAt(14.0f, 12.0f); }},
        {"hover on the body", [&] { HoverAt(1.5f, 3.0f); }},
        {"wheel scales", [&] { EXPECT_TRUE(tool->OnMouseWheel(0, 120, last[0], last[1])); }},
        {"move starts and slides",
         [&] {
             // Starts from the element's present place. One round of both slides moves it by 40
             // pixels to the right and 5 up, about 2.7 and 0.3 mm, so a fixed pixel could miss it
             // in the second round.
             pixelAt(1.5f, 3.0f);
             tool->OnLButtonDown(last[0], last[1], MouseKeyLeft);
             last[0] += 25;
             last[1] += 20;
             tool->OnMouseMove(last[0], last[1], MouseKeyLeft);
         }},
        {"move slides on and ends",
         [&] {
             // Two calls to the tool but a single paint, because the views are drawn only once the
             // event is over.
             last[0] += 15;
             last[1] -= 25;
             tool->OnMouseMove(last[0], last[1], MouseKeyLeft);
             tool->OnLButtonUp(last[0], last[1], 0);
         }},
        {"hover on the centre again",
         [&] {
             pixelAt(0.0f, 0.0f);
             tool->OnMouseMove(last[0], last[1], 0);
         }},
        {"wheel lifts", [&] { EXPECT_TRUE(tool->OnMouseWheel(0, 120, last[0], last[1])); }},
    };
    // The element as placed (transparent: drawn among the transparent
    // objects after the frame), then opaque (the tool's moving object, left
    // out of the frame).
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "as placed");
        if (opaque)
            tool->GetElement()->SetDisplayMode(dispMeshDefault);
        // The first hover after the scene's render keeps the frame.
        HoverAt(14.0f, 12.0f);
        HoverAt(1.5f, 3.0f);
        ASSERT_EQ(tool->GetHoverCode(), Tool::HoverBody);
        paint.OnDraw();
        EXPECT_TRUE(paint.HasKeptSceneFrame());
        orvena::test::GLFrame before = gl.ReadFrame();
        // The counters run on through both rounds, so only the increase since this point is
        // compared.
        const uint64_t overlays = paint.GetOverlayPaintCount();
        for (const Event& event : events) {
            SCOPED_TRACE(event.name);
            event.apply();
            orvena::test::ExpectOverlayPaintAsFullRender(paint, reference, gl, before);
        }
        EXPECT_EQ(paint.GetOverlayPaintCount(), overlays + std::size(events));
        // The end of the vertical move redraws the handles alone.
        const uint64_t renders = paint.GetRenderCount();
        // The last event lifted the element, so exactly one timer is running, the one that ends
        // the vertical move.
        EXPECT_EQ(td.services.timers.FireAll(), 1);
        paint.OnDraw();
        // No further full render: the handles are painted over the kept frame, which adds one
        // overlay paint.
        EXPECT_EQ(paint.GetRenderCount(), renders);
        EXPECT_EQ(paint.GetOverlayPaintCount(), overlays + std::size(events) + 1);
    }
    // The tool must be taken out of both views, and the document given back its own view set,
    // before these local objects are destroyed. The tool lives on until the fixture cancels it.
    for (CORVAView* v : {&paint, &reference})
        v->SetInteractionElement(nullptr);
    td.doc.SetViewSet(&td.views);
}

TEST_F(AttachHandleTest, MovingSlidesTheElementPerpendicularToTheUpDirection)
{
    Standard();
    Open();
    // The cube has no fold vertex, so its origin stays on the picked point and the heights below
    // are simply 0.
    Select(kCube);
    Pick(0.0f, 0.0f);
    HoverAt(0.0f, 0.0f);
    const float z = tool->GetElement()->m_vPoints[0].z;
    const float x = tool->GetElement()->m_vPoints[0].x;
    tool->OnLButtonDown(PixelX(0.0f), PixelY(0.0f), MouseKeyLeft);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragMove);
    // View navigation is switched off while the element is dragged and comes back when the button
    // is released.
    EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavNothing);
    tool->OnMouseMove(PixelX(2.0f), PixelY(0.0f), MouseKeyLeft);
    // Two moves end at (4, -1), the place of the cursor, and not at the sum (6, -1): each move
    // adds only the way since the previous one.
    tool->OnMouseMove(PixelX(4.0f), PixelY(-1.0f), MouseKeyLeft);
    tool->OnLButtonUp(PixelX(4.0f), PixelY(-1.0f), 0);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragNone);
    EXPECT_NE(td.views.Main().GetNavigationMode(), CORVAView::NavNothing);
    EXPECT_NEAR(tool->GetOrigin()[0], 4.0f, 1e-4f);
    EXPECT_NEAR(tool->GetOrigin()[1], -1.0f, 1e-4f);
    EXPECT_NEAR(tool->GetOrigin()[2], 0.0f, 1e-5f);
    EXPECT_NEAR(tool->GetElement()->m_vPoints[0].x, x + 4.0f, 1e-4f);
    EXPECT_NEAR(tool->GetElement()->m_vPoints[0].z, z, 1e-5f);
}

TEST_F(AttachHandleTest, TurningOnARingRotatesAboutItsAxisThroughTheOrigin)
{
    Standard();
    Open();
    Select(kCube);
    Pick(0.0f, 0.0f);
    HoverAt(7.0f, 0.0f);
    ASSERT_EQ(tool->GetHoverCode(), Tool::HoverAxis1);
    float axis1[3];
    for (int i = 0; i < 3; ++i)
        axis1[i] = tool->GetAxis(0)[i];
    // The pick at (0, 0) puts the origin at the view's centre, so the axis direction times 7 is
    // already the position.
    const int x0 = PixelX(7.0f * axis1[0]), y0 = PixelY(7.0f * axis1[1]);
    tool->OnRButtonDown(x0, y0, MouseKeyRight);
    ASSERT_EQ(tool->GetDragMode(), Tool::DragTurn);
    EXPECT_FALSE(tool->OnMouseDrag(x0 + 30, y0 + 30, MouseKeyRight));   // the view does not turn
    tool->OnMouseMove(x0 + 30, y0 + 30, MouseKeyRight);
    tool->OnRButtonUp(x0 + 30, y0 + 30, 0);
    // 30 pixels of 600 are pi / 20 either way; the element turns by twice that.
    const float up[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(Dot(tool->GetAxis(0), axis1), 1.0f, 1e-5f);
    // pi / 10 is 18 degrees, a cosine of about 0.951. The cosine is the same for both senses of
    // the turn, so this checks the size of the angle only.
    EXPECT_NEAR(Dot(tool->GetAxis(2), up), std::cos(std::numbers::pi_v<float> / 10.0f), 1e-4f);
    EXPECT_NEAR(tool->GetOrigin()[2], 0.0f, 1e-5f);
}

TEST_F(AttachHandleTest, TurningOnTheRingFacingTheViewerFollowsTheDragAroundIt)
{
    Standard();
    Open();
    Select(kCube);
    Pick(0.0f, 0.0f);
    HoverAt(7.071f, 7.071f);
    ASSERT_EQ(tool->GetHoverCode(), Tool::HoverAxis3);
    // Copied before the drag, since the axis itself turns.
    float axis1[3];
    for (int i = 0; i < 3; ++i)
        axis1[i] = tool->GetAxis(0)[i];
    const float* o = tool->GetOrigin();
    const float* u = tool->GetAxis(0);
    const float* v = tool->GetAxis(1);
    const int x0 = PixelX(o[0] + 7.071f * (u[0] + v[0])), y0 = PixelY(o[1] + 7.071f * (u[1] + v[1]));
    tool->OnRButtonDown(x0, y0, MouseKeyRight);
    ASSERT_EQ(tool->GetDragMode(), Tool::DragTurn);
    // Seen from above, a drag to the right turns clockwise when it runs
    // above the centre and counter-clockwise below it.
    const int dx = 30;
    tool->OnMouseMove(x0 + dx, y0, MouseKeyRight);
    tool->OnRButtonUp(x0 + dx, y0, 0);
    const float expected = std::cos(std::numbers::pi_v<float> / 10.0f);
    EXPECT_NEAR(Dot(tool->GetAxis(0), axis1), expected, 1e-4f);
    const float* turned = tool->GetAxis(0);
    // The z part of the cross product of the old and the new axis 1: positive for a
    // counter-clockwise turn seen from above. It supplies the sense of the turn, which the cosine
    // leaves open.
    const float turn = axis1[0] * turned[1] - axis1[1] * turned[0];
    // Rows grow downwards, so a smaller y0 lies above the centre.
    const bool above = y0 < PixelY(o[1]);
    EXPECT_EQ(turn < 0.0f, above) << "turn " << turn;
    EXPECT_NEAR(tool->GetAxis(2)[2], 1.0f, 1e-5f);
}

TEST_F(AttachHandleTest, TheWheelOverTheCentreMovesVerticallyWithinTenMillimetres)
{
    Standard();
    Open();
    Select(kCube);
    Pick(0.0f, 0.0f);
    HoverAt(0.0f, 0.0f);
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_NEAR(tool->GetOrigin()[2], 0.1f, 1e-6f);
    EXPECT_TRUE(tool->IsVerticalMove());
    for (int i = 0; i < 120; ++i)
        tool->OnMouseWheel(0, 120, 0, 0);
    const float top = tool->GetOrigin()[2];
    // After 121 notches the height would be 12.1 without a limit. The last step allowed may carry
    // the element past 10, but by no more than its 0.1.
    EXPECT_GT(top, 10.0f);
    EXPECT_LE(top, 10.1f + 1e-4f);
    // At the upper limit the way down stays open.
    tool->OnMouseWheel(0, -120, 0, 0);
    EXPECT_NEAR(tool->GetOrigin()[2], top - 0.1f, 1e-5f);
    // Button presses start no drag during the vertical move; the timer ends it.
    tool->OnLButtonDown(PixelX(0.0f), PixelY(0.0f), MouseKeyLeft);
    EXPECT_EQ(tool->GetDragMode(), Tool::DragNone);
    // All the notches share one timer.
    EXPECT_EQ(td.services.timers.FireAll(), 1);
    EXPECT_FALSE(tool->IsVerticalMove());
    EXPECT_EQ(td.services.timers.Running(), 0);
}

TEST_F(AttachHandleTest, OneNotchScalesByOnePointZeroTwoFiveAboutTheOrigin)
{
    Standard();
    Open();
    Select(kCube);
    Pick(0.0f, 0.0f);
    // A copy, because the wheel changes the element's own points.
    const CObjTriMesh before = *tool->GetElement();
    const float* o = tool->GetOrigin();
    HoverAt(1.5f, 1.5f);
    ASSERT_EQ(tool->GetHoverCode(), Tool::HoverBody);
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
    for (size_t i = 0; i < before.m_vPoints.size(); ++i) {
        const CORVAPt& a = before.m_vPoints[i];
        const CORVAPt& b = tool->GetElement()->m_vPoints[i];
        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
        // The reference is the origin, which itself must not move. A vertex 10 mm away ends at
        // 10.25.
        EXPECT_NEAR(Distance(pb, o), 1.025f * Distance(pa, o), 1e-4f) << i;
    }
    // Along axis 3 only the height above the origin grows.
    const CObjTriMesh scaled = *tool->GetElement();
    // The hover code is set directly here, without a mouse position that would have to hit the
    // ring.
    tool->SetHoverCode(Tool::HoverAxis3);
    tool->OnMouseWheel(0, -120, 0, 0);
    for (size_t i = 0; i < scaled.m_vPoints.size(); ++i) {
        const CORVAPt& a = scaled.m_vPoints[i];
        const CORVAPt& b = tool->GetElement()->m_vPoints[i];
        EXPECT_NEAR(b.x, a.x, 1e-4f);
        // A notch back multiplies by 0.975 and does not divide by 1.025. One notch each way
        // therefore leaves 0.999375 of the size, not exactly the original.
        EXPECT_NEAR(b.z - o[2], 0.975f * (a.z - o[2]), 1e-4f);
    }
    // Over nothing the view zooms.
    tool->SetHoverCode(Tool::HoverNone);
    // False hands the wheel on to the view. Over a handle or the body it is true, and the view
    // must not zoom as well.
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 0, 0));
}

TEST_F(AttachHandleTest, AFixedSizeElementIsNotScaledButTheWheelIsConsumed)
{
    Standard();
    Open();
    Select(kAdapterA);
    Pick(0.0f, 0.0f);
    const CObjTriMesh before = *tool->GetElement();
    for (const int code : {Tool::HoverBody, Tool::HoverAxis1, Tool::HoverAxis3}) {
        tool->SetHoverCode(code);
        // Two notches at once. The tool still answers true although nothing is scaled, so the view
        // does not zoom instead.
        EXPECT_TRUE(tool->OnMouseWheel(0, 240, 0, 0));
    }
    // Compared exactly and without a tolerance, since the points must not have been touched at
    // all.
    for (size_t i = 0; i < before.m_vPoints.size(); ++i)
        EXPECT_EQ(tool->GetElement()->m_vPoints[i].z, before.m_vPoints[i].z);
}

TEST_F(AttachHandleTest, CancelAfterAPickLeavesTheDocumentAsBefore)
{
    const struct {
        const char* how;
        void (*end)(Tool*);
    } ends[] = {
        {"Cancel", [](Tool* t) { t->OnCancel(); }},
        {"Escape", [](Tool* t) { t->OnKeyDown(VirtualKeyEscape, 1, 0); }},
        {"panel Cancel", [](Tool* t) { t->HandleToolCommand(Tool::CommandCancel); }},
    };
    // One scene serves all three ways of ending, so anything a cancelled tool left behind would
    // show in the next round.
    Standard();
    for (const auto& e : ends) {
        SCOPED_TRACE(e.how);
        Open();
        const std::vector<int> before = DocumentIds();
        Pick(0.0f, 0.0f);
        // The pick adds a single object, the element, and that is what cancelling has to take away
        // again.
        EXPECT_EQ(DocumentIds().size(), before.size() + 1);
        e.end(tool);
        tool = nullptr;
        EXPECT_EQ(DocumentIds(), before);
        EXPECT_EQ(td.doc.GetObjects().FindByName("Attachment"), nullptr);
        // A cancelled placement leaves no undo step either.
        EXPECT_TRUE(td.doc.m_Undo.IsEmpty());
        EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{0, 0}}));
        EXPECT_EQ(td.views.Current(), nullptr);
    }
}

TEST_F(AttachHandleTest, FreeTurningFollowsTheDragAcrossTheScreen)
{
    Standard();
    Open();
    Select(kCube);
    Pick(0.0f, 0.0f);
    // 60 pixels to the right in a 600-pixel view: a fifth of a turn about
    // the screen's up direction through the origin.
    tool->RotateElementFree(60, 0);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(Dot(tool->GetAxis(2), up), std::cos(0.2f * std::numbers::pi_v<float>), 1e-4f);
    // The turn is about the screen's y direction, so axis 3 tips within the x-z plane and its y
    // part stays 0.
    EXPECT_NEAR(tool->GetAxis(2)[1], 0.0f, 1e-5f);
    EXPECT_NEAR(tool->GetOrigin()[0], 0.0f, 1e-5f);
}

TEST_F(AttachHandleTest, OkTrimsTheAttachmentAtTheTrayAndAutosaves)
{
    Standard();
    RecordingWorkflow workflow;
    td.doc.m_pWorkflowDlg = &workflow;
    Open();
    Pick(0.0f, 0.0f);
    // Kept to show below that OK trims this very object in place and leaves it in the document.
    CObjTriMesh* element = tool->GetElement();
    tool->OnOK();
    tool = nullptr;
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(workflow.autosaves, (std::vector<int>{0}));
    ASSERT_EQ(td.doc.GetObjects().FindByName("Attachment"), element);
    // What stays of the handle lies above the tray's offset surface.
    float zMin = 1e9f;
    for (const CORVAPt& p : element->m_vPoints)
        zMin = std::min(zMin, p.z);
    // Before OK the handle reaches down to z = -5, since its fold vertex is at z = 10 and its
    // underside 15 below. A lowest point above -2.5 therefore shows that the lower part was cut
    // off.
    EXPECT_GT(zMin, -2.5f);
    EXPECT_GT(element->GetNumTriangles(), 0);
}

// A handle placed clear of the tray (its fold distance larger than the
// tray's height allows) would stay a loose part that the merge cannot
// join: OK says so and keeps the tool open with the element untouched; once
// the wheel has lowered it into the tray, OK trims it and closes.
TEST_F(AttachHandleTest, OkOnAnElementClearOfTheTraySaysSoAndKeepsTheToolOpen)
{
    // Puts the fold vertex at z = 20, and the handle's underside with it to z = 5.
    td.app.m_Settings.m_fDefFoldDistance = 30.0f;
    Standard();
    RecordingWorkflow workflow;
    td.doc.m_pWorkflowDlg = &workflow;
    Open();
    Pick(0.0f, 0.0f);
    const CObjTriMesh placed = *tool->GetElement();
    float zMin = 1e9f;
    for (const CORVAPt& p : placed.m_vPoints)
        zMin = std::min(zMin, p.z);
    ASSERT_NEAR(zMin, 5.0f, 1e-4f) << "the handle stands 5 mm above the tray's top";
    td.services.ui.ExpectMessage(
        "The element does not reach the tray and would not be merged. Move it onto the tray "
        "(the wheel over its centre moves it up and down), then press OK again.");
    tool->OnOK();
    EXPECT_TRUE(td.services.ui.Done());
    // No end is reported and nothing is saved, because the refusal comes before either.
    EXPECT_TRUE(owner->ended.empty()) << "the tool stays open";
    EXPECT_TRUE(workflow.autosaves.empty());
    ASSERT_EQ(tool->GetElement()->m_vPoints.size(), placed.m_vPoints.size());
    for (size_t i = 0; i < placed.m_vPoints.size(); ++i)
        ASSERT_EQ(tool->GetElement()->m_vPoints[i].z, placed.m_vPoints[i].z) << "the element as it was";
    // 60 notches down: 6 mm, 1 mm into the slab.
    HoverAt(0.0f, 0.0f);
    // The underside goes from z = 5 to -1, which is inside the slab from -2 to 0. The 6 mm are
    // also within the 10 mm the wheel allows.
    for (int i = 0; i < 60; ++i)
        EXPECT_TRUE(tool->OnMouseWheel(0, -120, 0, 0));
    // The vertical move is ended first, as its timer would do in use.
    td.services.timers.FireAll();
    tool->OnOK();
    tool = nullptr;
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(workflow.autosaves, (std::vector<int>{0}));
}

TEST_F(AttachHandleTest, OkUnitesTheWaxGeometryWithTheWaxModel)
{
    Standard("WaxModel");
    Open(Tool::ModeWaxGeometry);
    Select(0);   // the handle of the "Bad Fold" package, sunk 1 mm into the wax
    // The fold vertex of this package is unusable, so the handle starts with its origin at z = 0,
    // neither lifted nor set to a fold distance.
    Pick(0.0f, 0.0f);
    HoverAt(0.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
        tool->OnMouseWheel(0, -120, 0, 0);
    td.services.timers.FireAll();
    // Read while the wax model still exists. OK replaces the object, so afterwards base is
    // compared as an address only and not followed.
    const int before = base->GetNumTriangles();
    tool->HandleToolCommand(Tool::CommandOk);
    tool = nullptr;
    EXPECT_EQ(owner->ended, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxGeometry"), nullptr);
    auto* wax = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("WaxModel"));
    ASSERT_NE(wax, nullptr);
    EXPECT_NE(wax, base);
    EXPECT_NE(wax->GetNumTriangles(), before);
    // The handle's top was 15 above the wax and is now at 14 after being sunk by 1, while the wax
    // alone ends at 0.
    EXPECT_GT(wax->m_fBBox[5], 13.0f);   // the handle stands on the wax
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Add Wax Geometry");
}

TEST_F(AttachHandleTest, TheCloseQuestionGoesToTheWizard)
{
    Standard();
    Open();
    orvena::test::ClosingWizard wizard(6, true);
    td.doc.m_pWorkflowDlg = &wizard;
    // With a wizard present its answer counts, and the flag reaches it unchanged.
    EXPECT_TRUE(tool->CanClose(true));
    EXPECT_EQ(wizard.questions, (std::vector<bool>{true}));
    // Without a wizard the tool answers for itself: it shows the message and refuses. The pointer
    // also has to be cleared because the wizard is local to this test and gone before the fixture
    // cancels the tool.
    td.doc.m_pWorkflowDlg = nullptr;
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    EXPECT_FALSE(tool->CanClose(true));
    EXPECT_TRUE(td.services.ui.Done());
}

}   // namespace
