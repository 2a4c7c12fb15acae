// The interactive alignment tool driven headless through the views' protocol
// on a cut of the synthetic jaw seen from above: Enter keeps the copies and
// Undo brings the sources back, Escape restores them exactly, Enter without
// a step and a selection with nothing to copy, the darkened references, the
// hidden others, the role marks and their return, the turning drags of the
// navigation modes, the Ctrl turns and moves, the plain move with its pivot,
// the keys, the opening's status and info, and the dispatcher's command.

#include "registration/alignment/CAlignInteractiveDlg.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/DrawColours.h"
#include "registration/alignment/AlignmentToolCommand.h"
#include "support/GLContext.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CAlignInteractiveDlg;

// Together with the half width of 40 given to LookDownZ in SetUp, the view shows 80 mm over 1000
// pixels, so one pixel is 0.08 mm. The expected shifts are built on this ratio and the expected
// angles on the two sizes.
constexpr int kWidth = 1000;
constexpr int kHeight = 800;
// Goes into the application settings in SetUp and into the expected angles and shifts. Being
// different from 1, it makes a step that ignores the setting come out twice as large and fail.
constexpr float kFactor = 0.5f;
constexpr double kPi = 3.1415927f;
// Columns 48 and rows 32 of a structured scan.
constexpr int32_t kRaster = (32 << 16) | 48;

// The values are compared with ==, without a tolerance, so a source passes as restored only if its
// numbers are the same, not merely turned back to within rounding.
struct Pose {
    std::vector<float> values;
};

// Six floats per point, position then normal, in point order; a reordered cloud therefore counts
// as a different pose.
Pose PoseOf(const CObjPtCloud& object)
{
    Pose pose;
    for (const CORVAPt& p : object.m_vPoints)
        pose.values.insert(pose.values.end(), {p.x, p.y, p.z, p.nx, p.ny, p.nz});
    return pose;
}

// Adds the triangle normals after the vertices, so that stale face normals on restored vertices
// would also show. The overload is chosen by the static type, which is why callers holding a
// CORVAObject pointer cast first.
Pose PoseOf(const CObjTriMesh& object)
{
    Pose pose;
    for (const CORVAPt& p : object.m_vPoints)
        pose.values.insert(pose.values.end(), {p.x, p.y, p.z, p.nx, p.ny, p.nz});
    for (const CORVAMeshTri& t : object.m_vTriangles)
        pose.values.insert(pose.values.end(), {t.nx, t.ny, t.nz});
    return pose;
}

// Widens to double before subtracting, so the comparison adds no float rounding of its own. c must
// point to three values.
double Distance(const CORVAPt& p, const float c[3])
{
    const double d[3] = {p.x - double(c[0]), p.y - double(c[1]), p.z - double(c[2])};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The angle between the offsets of a and b from c, seen along axis k (the
// other two coordinates only).
double TurnAbout(int k, const CORVAPt& a, const CORVAPt& b, const float c[3])
{
    // The two remaining axes in cyclic order: k = 1 gives i = 2 and j = 0, that is z and x.
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    const double ai = pa[i] - c[i], aj = pa[j] - c[j], bi = pb[i] - c[i], bj = pb[j] - c[j];
    // atan2 of cross and dot product needs no normalising and stays accurate for the small angles
    // used here. Offsets (1, 0) and (0, 1) give cross 1 and dot 0, hence pi / 2. The absolute
    // value drops the sense of the turn, so callers check its size only.
    return std::fabs(std::atan2(ai * bj - aj * bi, ai * bi + aj * bj));
}

// Holds a document with its views, one tool and a log of the side view switch. The tests feed the
// tool mouse and key events directly and then look at the copies, the document and the undo step.
class AlignInteractiveTest : public ::testing::Test {
public:
    void SetUp() override
    {
        td.app.m_Settings.m_fAlignFactor = kFactor;
        td.views.Main().LookDownZ(0.0f, 0.0f, 40.0f, kWidth, kHeight);
        td.views.Main().SetNavigationMode(2);
        // The switch is static on the tool and the lambda captures this fixture, so it must be
        // taken out again in TearDown; otherwise it would outlive the object it writes to.
        Tool::SetSideViewSwitch([this](bool show) { sideViews.push_back(show); });
    }
    void TearDown() override
    {
        // Closes a tool that a test left open, either by its design or because an ASSERT returned
        // early. This comes before the switch is cleared, so the closing still finds it in place.
        if (Running())
            tool->OnKeyDown(Tool::KeyEscape, 1, 0);
        Tool::SetSideViewSwitch(nullptr);
    }

    // The raw pointer is taken before release() hands the mesh to the document; the caller only
    // borrows it. Name, status and grid value are set to known values so that tests can tell
    // whether the copy inherits them and the source gets them back.
    CObjTriMesh* AddJaw()
    {
        auto owned = std::make_unique<CObjTriMesh>(orvena::test::MakeSyntheticJaw(2000));
        owned->ComputeBoundingBox();
        CObjTriMesh* mesh = owned.get();
        td.doc.AddObject(nullptr, owned.release(), 0);
        mesh->SetName("Jaw");
        mesh->SetStatus("Imported");
        mesh->m_nScanGridSize = -1;
        return mesh;
    }
    // Every fifth vertex of a jaw, as a structured scan with its raster size.
    CObjPtCloud* AddScan()
    {
        const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(2000, 7u);
        auto owned = std::make_unique<CObjPtCloud>();
        for (size_t i = 0; i < jaw.m_vPoints.size(); i += 5)
            owned->AddPoint(jaw.m_vPoints[i]);
        owned->ComputeBoundingBox();
        CObjPtCloud* cloud = owned.get();
        td.doc.AddObject(nullptr, owned.release(), 0);
        cloud->SetName("Scan");
        cloud->SetStatus("Scanned");
        // A value other than the jaw's -1, so a mix-up between the two sources' integers would
        // show after the tool ends.
        cloud->m_nScanGridSize = kRaster;
        return cloud;
    }
    // The lists and flags are set before Create, because copies, role marks and hidden objects are
    // expected as soon as it returns. Orientate mode is always switched on here; a test of the
    // other mode has to build its own tool.
    Tool* Open(const std::vector<CORVAObject*>& list, const std::vector<CORVAObject*>& references = {},
               uint8_t hideOthers = 0)
    {
        tool = new Tool;
        tool->m_bHideOthers = hideOthers;
        tool->SetObjectList(list);
        tool->m_vReferenceObjects = references;
        tool->m_bOrientateMode = 1;
        tool->Create(Tool::IDD);
        return tool;
    }
    // Compares addresses without reading through tool, so it can be asked after a key that closes
    // the tool.
    bool Running() const { return tool != nullptr && td.views.Current() == tool; }
    void Key(int key) { tool->OnKeyDown(key, 1, 0); }
    // Two events make one step: the first only remembers the cursor, the second applies the motion
    // from it. The drag is left open, so a test that needs the end sends OnDragEnd itself.
    void RotateDrag(int x0, int y0, int x1, int y1, int flags = MouseKeyLeft)
    {
        tool->OnDragMove(x0, y0, flags);
        tool->OnDragMove(x1, y1, flags);
    }
    // The counterpart for moving, through the second drag's events; OnDrag2End is likewise left to
    // the test.
    void MoveDrag(int x0, int y0, int x1, int y1, int flags = MouseKeyLeft)
    {
        tool->OnDrag2Move(x0, y0, flags);
        tool->OnDrag2Move(x1, y1, flags);
    }
    // Looks for the address and never dereferences the argument, so it also serves for objects
    // that have left the document.
    bool InDocument(const CORVAObject* object)
    {
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            if (p == object)
                return true;
        return false;
    }
    // Counts over the whole document. Sources start as "Imported" or "Scanned", so the tool's own
    // status counts the copies.
    int CountStatus(const std::string& status)
    {
        int n = 0;
        for (CORVAObject* p = td.doc.GetObjects().GetFirst(); p; p = p->GetNext())
            n += p->GetStatus() == status ? 1 : 0;
        return n;
    }
    std::string Status(int pane)
    {
        std::string text;
        td.app.GetStatusText(text, pane);
        return text;
    }
    // Needs a running tool whose first selected object is a mesh: at(0) throws without copies, and
    // the cast gives null for a cloud.
    CObjTriMesh* MeshCopy() { return dynamic_cast<CObjTriMesh*>(tool->GetCopies().at(0)); }

    orvena::test::ToolDocument td;
    std::vector<bool> sideViews;
    Tool* tool = nullptr;
};

// ---- keeping and throwing away ---------------------------------------------------------

TEST_F(AlignInteractiveTest, EnterAfterAStepKeepsTheOrientatedCopiesAndUndoBringsTheSourcesBack)
{
    CObjTriMesh* jaw = AddJaw();
    CObjPtCloud* scan = AddScan();
    // Taken before opening, as the reference for both the changed copies and the sources after
    // Undo.
    const Pose jawPose = PoseOf(*jaw), scanPose = PoseOf(*scan);
    Open({jaw, scan});
    ASSERT_TRUE(Running());
    ASSERT_EQ(tool->GetCopies().size(), 2u);
    CORVAObject* jawCopy = tool->GetCopies()[0];
    CORVAObject* scanCopy = tool->GetCopies()[1];
    // Opening already takes the sources out of the document; the copies stand in for them while
    // the tool runs.
    EXPECT_FALSE(InDocument(jaw));
    EXPECT_FALSE(InDocument(scan));
    EXPECT_EQ(jawCopy->GetName(), "Jaw");
    EXPECT_EQ(jawCopy->m_nScanGridSize, Tool::RoleCopy);
    EXPECT_EQ(scanCopy->m_nScanGridSize, Tool::RoleCopy);

    RotateDrag(500, 400, 540, 430);
    // Enter comes without a drag end: the step applied during the drag is enough for the copies to
    // be kept.
    Key(Tool::KeyReturn);
    EXPECT_FALSE(Running());
    EXPECT_TRUE(InDocument(jawCopy));
    EXPECT_TRUE(InDocument(scanCopy));
    EXPECT_EQ(CountStatus("Orientated"), 2);
    EXPECT_NE(PoseOf(*static_cast<CObjTriMesh*>(jawCopy)).values, jawPose.values);
    EXPECT_NE(PoseOf(*static_cast<CObjPtCloud*>(scanCopy)).values, scanPose.values);
    // The copies carry their sources' auxiliary integers: the scan keeps its raster.
    EXPECT_EQ(jawCopy->m_nScanGridSize, -1);
    EXPECT_EQ(scanCopy->m_nScanGridSize, kRaster);
    std::string label;
    // GetLabel returns 1 with the recorded step present; the tests that end without one expect -1.
    ASSERT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, Tool::OrientateLabel);
    // The switch is called exactly twice, on at the opening and off at the close.
    EXPECT_EQ(sideViews, (std::vector<bool>{true, false}));

    td.doc.m_Undo.Undo();
    EXPECT_TRUE(InDocument(jaw));
    EXPECT_TRUE(InDocument(scan));
    EXPECT_FALSE(InDocument(jawCopy));
    EXPECT_EQ(CountStatus("Orientated"), 0);
    EXPECT_EQ(PoseOf(*jaw).values, jawPose.values);
    EXPECT_EQ(PoseOf(*scan).values, scanPose.values);
    // The sources waited in the undo step with their own values, not the role mark.
    EXPECT_EQ(scan->m_nScanGridSize, kRaster);
    EXPECT_EQ(jaw->m_nScanGridSize, -1);
}

TEST_F(AlignInteractiveTest, EscapeAfterSeveralStepsRestoresTheSourcesExactly)
{
    CObjTriMesh* jaw = AddJaw();
    CObjPtCloud* scan = AddScan();
    const Pose jawPose = PoseOf(*jaw), scanPose = PoseOf(*scan);
    Open({jaw, scan});
    // Four drags follow, turn and move, each plain and with Ctrl. The two plain ones end away from
    // their last event, so the ends add steps of their own that Escape must drop as well.
    RotateDrag(500, 400, 560, 380);
    tool->OnDragEnd(590, 350);
    MoveDrag(500, 400, 450, 470);
    tool->OnDrag2End(420, 480);
    RotateDrag(500, 400, 530, 420, MouseKeyLeft | MouseKeyControl);
    tool->OnDragEnd(530, 420);
    MoveDrag(500, 400, 600, 410, MouseKeyLeft | MouseKeyControl);
    tool->OnDrag2End(600, 410);
    // Guards against an empty pass: without a real step the exact comparison below would prove
    // nothing.
    ASSERT_TRUE(tool->HasMoved());
    Key(Tool::KeyEscape);

    EXPECT_FALSE(Running());
    EXPECT_TRUE(InDocument(jaw));
    EXPECT_TRUE(InDocument(scan));
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(CountStatus("Orientated"), 0);
    EXPECT_EQ(PoseOf(*jaw).values, jawPose.values);
    EXPECT_EQ(PoseOf(*scan).values, scanPose.values);
    EXPECT_EQ(jaw->GetStatus(), "Imported");
    EXPECT_EQ(scan->m_nScanGridSize, kRaster);
    std::string label;
    // The undo step begun at the opening is gone too, so there is nothing left for the user to
    // undo.
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), -1);
}

TEST_F(AlignInteractiveTest, EnterWithoutAStepActsAsEscape)
{
    CObjTriMesh* jaw = AddJaw();
    const Pose pose = PoseOf(*jaw);
    Open({jaw});
    tool->OnDragMove(500, 400, MouseKeyLeft);   // the drag's first event only remembers the cursor
    tool->OnDragEnd(500, 400);
    EXPECT_FALSE(tool->HasMoved());
    Key(Tool::KeyReturn);
    EXPECT_TRUE(InDocument(jaw));
    // One object means that the source is back and its copy gone, not both in the document.
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(PoseOf(*jaw).values, pose.values);
    std::string label;
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), -1);
}

// A selection without a mesh or a cloud records nothing: ending the tool
// leaves the user's previous undo step as it was (undoing and clearing
// "the" step would take that step's result out and forget it).
TEST_F(AlignInteractiveTest, NothingToCopyLeavesThePreviousUndoStepAlone)
{
    for (const int key : {Tool::KeyEscape, Tool::KeyReturn}) {
        SCOPED_TRACE(key);
        auto* made = new CObjPtCloud;
        made->AddPoint(CORVAPt());
        made->ComputeBoundingBox();
        // A complete earlier step by the user: begin, add, note the created id. The cylinder is
        // added afterwards without noting its id, so undoing this step must take out the cloud and
        // leave the cylinder.
        td.doc.m_Undo.BeginStep("Previous");
        td.doc.AddObject(nullptr, made, 0);
        td.doc.m_Undo.AddCreatedObjectId(made->GetId());
        auto* cylinder = new CObjCylinder(0);
        td.doc.AddObject(nullptr, cylinder, 0);

        Open({static_cast<CORVAObject*>(cylinder)});
        ASSERT_TRUE(Running());
        EXPECT_TRUE(tool->GetCopies().empty());
        RotateDrag(500, 400, 520, 400);   // moves no copy
        Key(key);
        EXPECT_TRUE(InDocument(made));
        EXPECT_TRUE(InDocument(cylinder));
        std::string label;
        ASSERT_EQ(td.doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, "Previous");
        // The label alone could survive while the contents were lost, so the step is also carried
        // out: the cloud has to leave the document.
        td.doc.m_Undo.Undo();
        EXPECT_FALSE(InDocument(made));
        // Empties both the undo step and the document, so the second key starts from the same
        // state as the first.
        td.doc.m_Undo.Clear();
        td.doc.GetObjects().DeleteAll();
    }
}

// Without objects the pivot stays a point (the origin), the steps move
// nothing and the end leaves the document and its undo step alone.
TEST_F(AlignInteractiveTest, NoObjectsMovesNothing)
{
    // A bystander that is neither selected nor a reference; its grid value has to be back after
    // the end.
    CObjPtCloud* other = AddScan();
    Open({});
    ASSERT_TRUE(Running());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(tool->GetPivot()[k], 0.0f);
    RotateDrag(500, 400, 540, 420);
    MoveDrag(500, 400, 540, 420);
    Key(Tool::KeyReturn);
    EXPECT_TRUE(InDocument(other));
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(other->m_nScanGridSize, kRaster);
    std::string label;
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), -1);
}

// ---- references, others and role marks ------------------------------------------------

TEST_F(AlignInteractiveTest, ReferencesAreDrawnWithEveryChannelDividedByThree)
{
    // Integer division channel by channel, remainder dropped: 0xC8 = 200 gives 66 = 0x42, 0x64 =
    // 100 gives 33 = 0x21, 0x32 = 50 gives 16 = 0x10. Channels of 2 and 1 become 0. Dividing the
    // packed number as a whole would carry remainders from one channel into the next.
    const struct {
        uint32_t colour, darkened;
    } cases[] = {{0x00FFFFFFu, 0x00555555u}, {0x00C86432u, 0x00422110u}, {0x00020100u, 0x00000000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        CObjTriMesh* jaw = AddJaw();
        CObjPtCloud* reference = AddScan();
        reference->SetColor(c.colour);
        Open({jaw}, {reference});
        EXPECT_EQ(reference->GetColor(), c.darkened);
        EXPECT_EQ(reference->m_nScanGridSize, Tool::RoleReference);
        if (c.colour == 0x00FFFFFFu) {
            float rgb[3];
            orvena::objects::ObjectColourToRgb(reference->GetColor(), rgb);
            for (const float channel : rgb)
                EXPECT_FLOAT_EQ(channel * 255.0f, 85.0f);
        }
        Key(Tool::KeyEscape);
        // The original colour must have been remembered: 0x00020100 darkens to 0, from which it
        // cannot be computed back.
        EXPECT_EQ(reference->GetColor(), c.colour);
        EXPECT_EQ(reference->m_nScanGridSize, kRaster);
        td.doc.GetObjects().DeleteAll();
    }
}

// The view's point pass draws a white reference cloud grey while the tool
// runs and white again after it.
TEST_F(AlignInteractiveTest, AWhiteReferenceIsDrawnEightyFiveGrey)
{
    orvena::test::GLContext gl(32, 32);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    CObjTriMesh* jaw = AddJaw();
    jaw->SetVisible(1);
    auto* reference = new CObjPtCloud;
    // A default point lies at the origin, which the projection from -1 to 1 puts at pixel 16 of
    // 32. With a size of 9 pixels it covers the pixel read even if rasterising shifts it by one.
    CORVAPt centre;
    reference->AddPoint(centre);
    reference->ComputeBoundingBox();
    td.doc.AddObject(nullptr, reference, 0);
    reference->SetColor(0x00FFFFFFu);
    reference->SetDisplayMode(dispPoints);
    reference->SetPointSize(9.0f);
    td.views.Main().SetDocument(&td.doc);
    // Sets the projection anew for each picture and waits for the drawing to finish before
    // reading. It is used once during and once after the tool, so both readings are taken the same
    // way.
    const auto drawn = [&] {
        gl.SetupOrtho(-1.0, 1.0, -1.0, 1.0);
        td.views.Main().DrawUnshadedPass(1);
        glFinish();
        return gl.ReadPixel(16, 16);
    };
    Open({jaw}, {reference});
    ASSERT_TRUE(Running());
    const auto during = drawn();
    EXPECT_EQ(during[0], 85);
    EXPECT_EQ(during[1], 85);
    EXPECT_EQ(during[2], 85);
    Key(Tool::KeyEscape);
    const auto after = drawn();
    EXPECT_EQ(after[0], 255);
    EXPECT_EQ(after[1], 255);
    EXPECT_EQ(after[2], 255);
    td.views.Main().SetDocument(nullptr);
}

TEST_F(AlignInteractiveTest, HiddenOthersComeBackAsTheyWere)
{
    CObjTriMesh* jaw = AddJaw();
    CObjPtCloud* shown = AddScan();
    CObjPtCloud* hidden = AddScan();
    // Already hidden before the tool opens. Showing every other object at the end would wrongly
    // reveal this one, so the earlier visibility has to be kept per object.
    hidden->SetVisible(0);
    CObjPtCloud* reference = AddScan();
    Open({jaw}, {reference}, 1);
    EXPECT_EQ(shown->GetVisible(), 0);
    EXPECT_EQ(hidden->GetVisible(), 0);
    EXPECT_EQ(reference->GetVisible(), 1);
    EXPECT_EQ(tool->GetCopies().at(0)->GetVisible(), 1);
    EXPECT_EQ(shown->m_nScanGridSize, Tool::RoleOther);
    // Ends through Enter with a real step, so the return of visibility and grid values is checked
    // on the path that keeps the copies, not only on Escape.
    RotateDrag(500, 400, 520, 440);
    Key(Tool::KeyReturn);
    EXPECT_EQ(shown->GetVisible(), 1);
    EXPECT_EQ(hidden->GetVisible(), 0);
    EXPECT_EQ(reference->GetVisible(), 1);
    for (CORVAObject* p : {static_cast<CORVAObject*>(shown), static_cast<CORVAObject*>(hidden)})
        EXPECT_EQ(p->m_nScanGridSize, kRaster);
}

TEST_F(AlignInteractiveTest, WithoutHideOthersNothingIsHidden)
{
    CObjTriMesh* jaw = AddJaw();
    CObjPtCloud* other = AddScan();
    Open({jaw});
    EXPECT_EQ(other->GetVisible(), 1);
    // The role mark is set even when nothing is hidden; marking and hiding are independent, and
    // the mark has to be undone in both cases.
    EXPECT_EQ(other->m_nScanGridSize, Tool::RoleOther);
    Key(Tool::KeyEscape);
    EXPECT_EQ(other->m_nScanGridSize, kRaster);
}

// ---- turning ----------------------------------------------------------------------------

// Camera looking down -z: screen x is world x, screen y world y, the view
// direction +z. A drag of (dx, dy) in each navigation mode turns about the
// axis k named (its coordinate stays) by the angle given, or not at all.
TEST_F(AlignInteractiveTest, TheRotateDragTurnsByTheNavigationMode)
{
    // Mode 2 divides a horizontal drag by the height: 40 * pi / 800 * 0.5 = 0.0785 rad. Mode 6
    // divides it by the width and ignores dy; mode 5 uses dy alone. Mode 7 and Ctrl take the
    // larger component with its own side of the view: (10, 40) gives 40 / 800, (100, 10) gives 100
    // / 1000.
    const struct {
        int mode, dx, dy, flags;
        int axis;   // -1: no turn
        double angle;
    } cases[] = {
        {2, 40, 0, MouseKeyLeft, 1, 40 * kPi / kHeight * kFactor},
        {2, 0, -30, MouseKeyLeft, 0, 30 * kPi / kHeight * kFactor},
        {5, 25, 30, MouseKeyLeft, 0, 30 * kPi / kHeight * kFactor},
        {6, 50, 30, MouseKeyLeft, 1, 50 * kPi / kWidth * kFactor},
        {7, 10, 40, MouseKeyLeft, 2, 40 * kPi / kHeight * kFactor},
        {7, 100, 10, MouseKeyLeft, 2, 100 * kPi / kWidth * kFactor},
        // Ctrl turns about the view direction whatever the mode.
        {4, 100, 10, MouseKeyLeft | MouseKeyControl, 2, 100 * kPi / kWidth * kFactor},
        {2, 10, 40, MouseKeyLeft | MouseKeyControl, 2, 40 * kPi / kHeight * kFactor},
        // Move and zoom navigation turn nothing while dragging.
        {4, 40, 30, MouseKeyLeft, -1, 0.0},
        {3, 40, 30, MouseKeyLeft, -1, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " drag " << c.dx << ", " << c.dy);
        td.views.Main().SetNavigationMode(c.mode);
        CObjTriMesh* jaw = AddJaw();
        Open({jaw});
        const Pose before = PoseOf(*MeshCopy());
        // Copied by value, since the drag changes the mesh's own points; the pivot below is copied
        // out of the tool for the same reason.
        const std::vector<CORVAPt> points = MeshCopy()->m_vPoints;
        float pivot[3];
        std::copy(tool->GetPivot(), tool->GetPivot() + 3, pivot);
        RotateDrag(500, 400, 500 + c.dx, 400 + c.dy, c.flags);
        const CObjTriMesh& copy = *MeshCopy();
        if (c.axis < 0) {
            EXPECT_EQ(PoseOf(copy).values, before.values);
            EXPECT_FALSE(tool->HasMoved());
        } else {
            EXPECT_TRUE(tool->HasMoved());
            for (size_t i = 0; i < points.size(); i += 97) {
                const float p[3] = {copy.m_vPoints[i].x, copy.m_vPoints[i].y, copy.m_vPoints[i].z};
                const float q[3] = {points[i].x, points[i].y, points[i].z};
                // Three checks pin the turn down: the coordinate along the axis stays, the
                // distance from the pivot stays, and the angle seen along the axis has the
                // expected size. Every 97th vertex is enough, as a rigid motion treats them alike.
                EXPECT_NEAR(p[c.axis], q[c.axis], 1e-3f);
                EXPECT_NEAR(Distance(copy.m_vPoints[i], pivot), Distance(points[i], pivot), 1e-3);
                // Near the pivot, float rounding of the coordinates turns into a large error of
                // the angle, so the tight tolerance is applied only farther out.
                if (Distance(points[i], pivot) > 5.0) {
                    EXPECT_NEAR(TurnAbout(c.axis, points[i], copy.m_vPoints[i], pivot), std::fabs(c.angle), 1e-4);
                }
            }
        }
        Key(Tool::KeyEscape);
        td.doc.GetObjects().DeleteAll();
    }
}

// In Move navigation the drag turns nothing, and its end applies one
// trackball turn for the motion since the drag's last event only.
TEST_F(AlignInteractiveTest, TheRotateDragEndTurnsByTheRemainingMotionOnly)
{
    td.views.Main().SetNavigationMode(4);
    CObjTriMesh* jaw = AddJaw();
    Open({jaw});
    const std::vector<CORVAPt> points = MeshCopy()->m_vPoints;
    float pivot[3];
    std::copy(tool->GetPivot(), tool->GetPivot() + 3, pivot);
    // 200 pixels that must turn nothing in this mode, although the drag state does change.
    RotateDrag(500, 400, 700, 400);
    EXPECT_FALSE(tool->HasMoved());
    EXPECT_EQ(tool->GetDragState(), Tool::DragRotating);
    tool->OnDragEnd(730, 400);
    EXPECT_EQ(tool->GetDragState(), Tool::DragIdle);
    const CObjTriMesh& copy = *MeshCopy();
    for (size_t i = 0; i < points.size(); i += 97) {
        EXPECT_NEAR(copy.m_vPoints[i].y, points[i].y, 1e-3f);
        if (Distance(points[i], pivot) > 5.0) {
            // Only the 30 pixels from 700 to 730 count: 30 * pi / 800 * 0.5 = 0.059 rad. Measured
            // from the start of the drag it would be 230 pixels and 0.45 rad.
            EXPECT_NEAR(TurnAbout(1, points[i], copy.m_vPoints[i], pivot), 30 * kPi / kHeight * kFactor, 1e-4);
        }
    }
    // The drag end refreshed the box and the centre.
    float xMin, xMax, yMin, yMax, zMin, zMax;
    MeshCopy()->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    float lowest = copy.m_vPoints[0].z;
    for (const CORVAPt& p : copy.m_vPoints)
        lowest = std::min(lowest, p.z);
    // A turn about y changes z, so a box left over from before the turn would generally miss the
    // new lowest vertex.
    EXPECT_FLOAT_EQ(zMin, lowest);
    EXPECT_EQ(MeshCopy()->m_bCenterValid, 0);
}

// ---- moving -----------------------------------------------------------------------------

TEST_F(AlignInteractiveTest, APlainMoveShiftsByTheCursorsWorldMotionAndThePivotFollows)
{
    CObjTriMesh* jaw = AddJaw();
    Open({jaw});
    const std::vector<CORVAPt> points = MeshCopy()->m_vPoints;
    float pivot[3];
    std::copy(tool->GetPivot(), tool->GetPivot() + 3, pivot);
    // 80 / 1000 of the 80 mm wide view per pixel.
    const double mmPerPixel = 80.0 / kWidth;
    // Screen y grows downwards, so going from 400 to 350 moves towards +y. The end adds another 50
    // pixels to the right: 150 pixels in x give 150 * 0.08 * 0.5 = 6 mm, 50 in y give 2 mm.
    MoveDrag(500, 400, 600, 350);
    tool->OnDrag2End(650, 350);
    const double expected[3] = {150 * mmPerPixel * kFactor, 50 * mmPerPixel * kFactor, 0.0};
    const CObjTriMesh& copy = *MeshCopy();
    for (size_t i = 0; i < points.size(); i += 97) {
        EXPECT_NEAR(copy.m_vPoints[i].x - points[i].x, expected[0], 1e-3);
        EXPECT_NEAR(copy.m_vPoints[i].y - points[i].y, expected[1], 1e-3);
        EXPECT_NEAR(copy.m_vPoints[i].z - points[i].z, expected[2], 1e-3);
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(tool->GetPivot()[k], pivot[k] + expected[k], 1e-3);
    EXPECT_EQ(tool->GetDragState(), Tool::DragIdle);

    // The next turn keeps the shifted pivot in place.
    const std::vector<CORVAPt> shifted = copy.m_vPoints;
    // The pivot after the move. A tool still turning about the old pivot would change the
    // distances of the points from this one; copy refers to the live mesh, while shifted holds the
    // points before the turn.
    float moved[3];
    std::copy(tool->GetPivot(), tool->GetPivot() + 3, moved);
    RotateDrag(500, 400, 540, 460);
    for (size_t i = 0; i < shifted.size(); i += 97)
        EXPECT_NEAR(Distance(copy.m_vPoints[i], moved), Distance(shifted[i], moved), 1e-3);
}

// With Ctrl the move goes along the view direction (+z, toward the eye) by
// the cursor's world motion times the factor; the motion's dominant axis
// decides the sign: right or down toward the eye, left or up away from it.
TEST_F(AlignInteractiveTest, ACtrlMoveGoesAlongTheViewDirection)
{
    const double mmPerPixel = 80.0 / kWidth;
    // The second case also goes down, yet it moves away from the eye, because its horizontal part
    // is larger and points left. The last two have a small motion to the right that must not
    // decide the sign.
    const struct {
        int dx, dy;
        double sign;
    } cases[] = {{60, 20, 1.0}, {-60, 20, -1.0}, {10, 50, 1.0}, {10, -50, -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        CObjTriMesh* jaw = AddJaw();
        Open({jaw});
        const std::vector<CORVAPt> points = MeshCopy()->m_vPoints;
        const float pivotZ = tool->GetPivot()[2];
        MoveDrag(500, 400, 500 + c.dx, 400 + c.dy, MouseKeyLeft | MouseKeyControl);
        // The length is that of the whole motion, not of the dominant part: (60, 20) is 63.2
        // pixels, so 63.2 * 0.08 * 0.5 = 2.53 mm.
        const double h = std::sqrt(double(c.dx) * c.dx + double(c.dy) * c.dy) * mmPerPixel * kFactor * c.sign;
        const CObjTriMesh& copy = *MeshCopy();
        for (size_t i = 0; i < points.size(); i += 97) {
            EXPECT_NEAR(copy.m_vPoints[i].x, points[i].x, 1e-4);
            EXPECT_NEAR(copy.m_vPoints[i].y, points[i].y, 1e-4);
            EXPECT_NEAR(copy.m_vPoints[i].z - points[i].z, h, 1e-3);
        }
        EXPECT_NEAR(tool->GetPivot()[2], pivotZ + h, 1e-3);
        Key(Tool::KeyEscape);
        td.doc.GetObjects().DeleteAll();
    }
}

TEST_F(AlignInteractiveTest, ADragEndOnlyEndsItsOwnDrag)
{
    CObjTriMesh* jaw = AddJaw();
    Open({jaw});
    const Pose before = PoseOf(*MeshCopy());
    tool->OnDrag2Move(500, 400, MouseKeyLeft);
    EXPECT_EQ(tool->GetDragState(), Tool::DragMoving);
    // The cursor has moved far from the last event, so an end wrongly accepted here would show as
    // a changed pose and not only in the state.
    tool->OnDragEnd(600, 450);   // a rotate end during a move
    EXPECT_EQ(tool->GetDragState(), Tool::DragMoving);
    EXPECT_EQ(PoseOf(*MeshCopy()).values, before.values);
    tool->OnDrag2End(500, 400);   // no motion: no step
    EXPECT_EQ(tool->GetDragState(), Tool::DragIdle);
    EXPECT_FALSE(tool->HasMoved());
    tool->OnDragMove(500, 400, MouseKeyLeft);
    tool->OnDrag2End(600, 450);   // a move end during a turn
    // The turn stays open at the end of the test; TearDown closes the tool with Escape.
    EXPECT_EQ(tool->GetDragState(), Tool::DragRotating);
    EXPECT_EQ(PoseOf(*MeshCopy()).values, before.values);
}

// ---- opening, keys and the command -------------------------------------------------------

TEST_F(AlignInteractiveTest, OpeningShowsTheHintAndInfoAndTheEndReleasesTheView)
{
    CObjTriMesh* jaw = AddJaw();
    CObjPtCloud* scan = AddScan();
    Open({jaw, scan});
    EXPECT_EQ(Status(1), Tool::HintText);
    EXPECT_EQ(tool->keyHelp,
              (std::vector<std::string>{"ESC: Abort operation", "Enter: Finish operation",
                                        "SHIFT + Mouse: Rotate / move view", "Mouse: Rotate / move object"}));
    EXPECT_EQ(td.views.Main().GetInteractionMode(), Tool::ViewInteractionMode);
    EXPECT_EQ(sideViews, std::vector<bool>{true});
    // The sources have left the document by now, but their pointers still serve to read the
    // centres. The pivot is the plain mean of the two centres, not weighted by the number of
    // points.
    float a[3], b[3];
    jaw->GetCenter(a);
    scan->GetCenter(b);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(tool->GetPivot()[k], (a[k] + b[k]) / 2.0f, 1e-4f);

    // The info key arrives through PreTranslateMessage and the numpad key through OnKeyDown; both
    // flip the same flag, so the second brings back the first value.
    const uint8_t info = tool->infoFlag;
    EXPECT_TRUE(tool->PreTranslateMessage(Tool::KeyInfo));
    EXPECT_NE(tool->infoFlag, info);
    Key(Tool::KeyNumpad9);
    EXPECT_EQ(tool->infoFlag, info);
    // An unused key is reported as not handled and leaves the tool running, whereas the keys the
    // tool uses return true.
    EXPECT_FALSE(tool->PreTranslateMessage('A'));
    EXPECT_TRUE(Running());

    EXPECT_TRUE(tool->PreTranslateMessage(Tool::KeyEscape));
    EXPECT_FALSE(Running());
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
    EXPECT_EQ(Status(0), "Ready");
    EXPECT_EQ(Status(1), "");
    EXPECT_EQ(sideViews, (std::vector<bool>{true, false}));
}

TEST_F(AlignInteractiveTest, CommandOpensTheToolOnTheSelectionInOrientateMode)
{
    // Registration goes through static calls, so the command is unregistered at the end to keep it
    // out of other tests.
    orvena::registration::RegisterInteractiveTransformation();
    CObjTriMesh* jaw = AddJaw();
    CObjPtCloud* other = AddScan();
    td.doc.m_nCommandId = orvena::document::cmd::InteractiveTransformation;
    td.doc.m_Selection1 = {jaw};
    ASSERT_TRUE(CORVADispatcher::Dispatch(td.doc));
    // The command creates the tool itself; taking it from the views lets the fixture's helpers and
    // TearDown work on it.
    tool = dynamic_cast<Tool*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->m_bHideOthers, 0);
    EXPECT_EQ(tool->m_bOrientateMode, 1);
    EXPECT_EQ(other->GetVisible(), 1);
    // The copy carries its final status and the undo step its label from the opening on, before
    // any drag; Enter keeps them and does not add another copy.
    EXPECT_EQ(CountStatus("Orientated"), 1);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), Tool::OrientateLabel);
    RotateDrag(500, 400, 520, 400);
    Key(Tool::KeyReturn);
    EXPECT_EQ(CountStatus("Orientated"), 1);
    EXPECT_FALSE(InDocument(jaw));
    CORVADispatcher::Unregister(orvena::document::cmd::InteractiveTransformation);
}

// Outside orientate mode the step and the copies take the aligning names.
TEST_F(AlignInteractiveTest, AligningModeNamesTheStepAndTheCopies)
{
    CObjTriMesh* jaw = AddJaw();
    // Built by hand, because Open would switch orientate mode on. Here the flag keeps the value
    // the tool starts with, which gives the aligning names.
    tool = new Tool;
    tool->SetObjectList({jaw});
    tool->Create(Tool::IDD);
    EXPECT_EQ(CountStatus(Tool::AlignedStatus), 1);
    RotateDrag(500, 400, 520, 400);
    Key(Tool::KeyReturn);
    std::string label;
    ASSERT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, Tool::AligningLabel);
    EXPECT_EQ(CountStatus(Tool::AlignedStatus), 1);
}

}   // namespace
