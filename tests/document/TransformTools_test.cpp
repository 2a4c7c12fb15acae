// The transform tools through the tool protocol, headless: the commands open
// them on the selection; each dims its sources and previews private copies,
// commits them in one undo step on OK and leaves nothing on Cancel; the
// rotation tool's slider and angle field, the scaling tool's uniform factor
// coupling and centres, the translation tool's keep-old-data preset.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CRotateDlg.h"
#include "document/CScaleDlg.h"
#include "document/CTranslationDlg.h"
#include "document/CommandIds.h"
#include "document/ToolCommands.h"
#include "document/TransformPreview.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::document::cmd;
using orvena::document::tools::TransformPreview;
using orvena::test::ToolDocument;

// The three channels differ, so a swapped one shows up after dimming. The cloud has another
// colour, so the tests can tell which source a committed copy took its colour from.
constexpr uint32_t kMeshColour = 0x00C08040u;
constexpr uint32_t kCloudColour = 0x00FF00FFu;

// A unit cube shifted by (dx, 0, 0), with vertex normals pointing outwards
// and marked point colours and tags.
CObjTriMesh* NewCube(float dx, uint32_t colour)
{
    auto* mesh = new CObjTriMesh(orvena::test::MakeCube(1.0f));
    for (CORVAPt& p : mesh->m_vPoints) {
        p.x += dx;
        // The normal is the offset from the cube's centre. p.x is already shifted here, so dx
        // comes off again: with dx = 10 a corner at x = 11 gives 11 - 10 - 0.5 = 0.5. The normals
        // are not of unit length.
        p.nx = p.x - dx - 0.5f;
        p.ny = p.y - 0.5f;
        p.nz = p.z - 0.5f;
        p.colour = 0x00123456u;
        p.tag = 7;
    }
    // The points were written directly, so the box has to be computed again; the tests take their
    // expected extents from it.
    mesh->ComputeBoundingBox();
    mesh->SetColor(colour);
    return mesh;
}

// Ten points on the x axis from (1, 0, 0), with normals along +z.
CObjPtCloud* NewLineCloud(int count = 10)
{
    auto* cloud = new CObjPtCloud;
    for (int i = 0; i < count; ++i) {
        CORVAPt p;
        p.x = 1.0f + float(i);
        p.nz = 1.0f;
        p.colour = 0x00ABCDEFu;
        p.tag = 5;
        cloud->AddPoint(p);
    }
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    cloud->SetColor(kCloudColour);
    return cloud;
}

// Holds two meshes, a cloud and a plane, the plane standing for a kind the tools dim but do not
// copy. The raw pointers stay in use after OK has taken a source out of the document: the tests
// rely on the undo step keeping it alive when they read its id or colour.
class TransformToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        meshA = NewCube(0.0f, kMeshColour);
        meshB = NewCube(10.0f, kMeshColour);
        cloud = NewLineCloud();
        plane = new CObjPlane(0);
        plane->SetColor(0x00FFFFFFu);
        for (CORVAObject* o : std::vector<CORVAObject*>{meshA, meshB, cloud, plane})
            tools.doc.AddObject(nullptr, o, 0);
        // A step of its own, so that each test sees whether the tool began another.
        tools.doc.BeginUndoStep("Before");
        tools.doc.m_Undo.AddCreatedObjectId(plane->GetId());
    }
    // Brings a tool up without the dispatcher. The list is set before Create, so the new panel
    // finds its sources: right after this call they are dimmed and have their copy slots. The
    // tests never delete the tool; they end it through OK, Cancel, Close or Escape.
    template <class Tool>
    Tool* Open(const std::vector<CORVAObject*>& list)
    {
        auto* tool = new Tool;
        tool->SetObjectList(list);
        tool->Create(Tool::IDD);
        return tool;
    }
    std::vector<CORVAObject*> All() const { return {meshA, meshB, cloud, plane}; }
    int Count() const { return tools.doc.GetObjects().GetCount(); }
    std::string StepLabel() const { return tools.doc.m_Undo.GetStepLabel(); }
    const std::vector<std::string>& Messages() { return tools.services.ui.Messages(); }
    // The objects appended to the document since SetUp, in order.
    std::vector<CORVAObject*> NewObjects() const
    {
        std::vector<CORVAObject*> out;
        // Told apart by pointer, so an object that a test adds itself is listed too, and a source
        // that OK has removed is simply not met.
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o != meshA && o != meshB && o != cloud && o != plane)
                out.push_back(o);
        return out;
    }
    static void Type(CInteractionDlg* tool, int id, const std::string& text)
    {
        // The text has to be in place before the notices go out, since the tool reads it from the
        // window. Both notices are sent because they do different work: an edit change can copy a
        // factor to its neighbours, while leaving the field recomputes the preview.
        tool->GetWindow()->SetItemText(id, text);
        tool->OnCommand(id, NotifyEditChange);
        tool->OnCommand(id, NotifyKillFocus);
    }
    static void Click(CInteractionDlg* tool, int id, int check = 1)
    {
        // The check state is set first, as a click would leave it, and the handler then finds it
        // in the window. Passing 0 unticks a box.
        tool->GetWindow()->SetCheck(id, check);
        tool->OnCommand(id, NotifyClicked);
    }

    ToolDocument tools;
    CObjTriMesh* meshA = nullptr;
    CObjTriMesh* meshB = nullptr;
    CObjPtCloud* cloud = nullptr;
    CObjPlane* plane = nullptr;
};

TEST(TransformPreviewTest, DimmingHalvesEachChannelAndClearsTheTopByte)
{
    struct Row {
        uint32_t colour, dimmed;
    };
    // Each channel is rounded down on its own and no bit crosses into the next: 01, 02, 03 give
    // 00, 01, 01. In 0x12C08040 the top byte 12 is dropped, and C0, 80, 40 become 60, 40, 20.
    for (const Row& r : {Row{0x00FFFFFFu, 0x007F7F7Fu}, Row{0xFF000000u, 0u}, Row{0x00010203u, 0x00000101u},
                         Row{0x12C08040u, 0x00604020u}, Row{0x00808080u, 0x00404040u}})
        EXPECT_EQ(TransformPreview::DimColour(r.colour), r.dimmed) << std::hex << r.colour;
}

TEST_F(TransformToolTest, TheCommandsOpenEachToolOnTheSelectionWithItsPanelShown)
{
    orvena::document::RegisterToolDispatch();
    for (int id : {cmd::Rotate, cmd::Scale, cmd::Translate}) {
        tools.doc.m_nCommandId = id;
        tools.doc.m_Selection1 = {meshA, cloud};
        ASSERT_TRUE(CORVADispatcher::Dispatch(tools.doc)) << id;
        auto* tool = dynamic_cast<CInteractionDlg*>(tools.views.Current());
        ASSERT_NE(tool, nullptr) << id;
        EXPECT_EQ(tool->objects, (std::vector<CORVAObject*>{meshA, cloud}));
        EXPECT_TRUE(tool->GetWindow()->IsVisible());
        const int expected = id == cmd::Rotate ? CRotateDlg::IDD
                                               : (id == cmd::Scale ? CScaleDlg::IDD : CTranslationDlg::IDD);
        EXPECT_EQ(tool->GetTemplateId(), expected);
        EXPECT_EQ(meshA->GetColor(), TransformPreview::DimColour(kMeshColour));
        tool->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
        // Asked in each round, because the next tool takes its saved colour from the mesh: a
        // colour left dimmed would be halved a second time.
        EXPECT_EQ(meshA->GetColor(), kMeshColour);
    }
    for (int id : {cmd::Rotate, cmd::Scale, cmd::Translate})
        CORVADispatcher::Unregister(id);
}

TEST_F(TransformToolTest, CancelAfterChangesLeavesObjectsColoursAndUndoAsTheyWere)
{
    const std::vector<CORVAPt> before = meshA->m_vPoints;
    const int count = Count();
    auto* rotate = Open<CRotateDlg>(All());
    // Every listed object is dimmed; only clouds and meshes get a copy.
    EXPECT_EQ(plane->GetColor(), 0x007F7F7Fu);
    EXPECT_EQ(cloud->GetColor(), TransformPreview::DimColour(kCloudColour));
    // One slot per listed object, so a copy's index is its source's index; the plane keeps its
    // place at 3 with a null copy.
    ASSERT_EQ(rotate->Preview().CopyCount(), 4u);
    EXPECT_NE(rotate->Preview().Copy(0), nullptr);
    EXPECT_NE(rotate->Preview().Copy(2), nullptr);
    EXPECT_EQ(rotate->Preview().Copy(3), nullptr);
    Type(rotate, CRotateDlg::IDC_ANGLE, "45");
    Click(rotate, CRotateDlg::IDC_Y_AXIS);
    Click(rotate, CRotateDlg::IDC_CENTER_OF_GRAVITY);
    // Shows that a preview was really computed before Escape; otherwise the unchanged state below
    // would prove little.
    EXPECT_EQ(static_cast<CObjTriMesh*>(rotate->Preview().Copy(0))->GetNumPoints(), meshA->GetNumPoints());
    rotate->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(Count(), count);
    EXPECT_EQ(StepLabel(), "Before");
    EXPECT_EQ(meshA->GetColor(), kMeshColour);
    EXPECT_EQ(cloud->GetColor(), kCloudColour);
    EXPECT_EQ(plane->GetColor(), 0x00FFFFFFu);
    ASSERT_EQ(meshA->m_vPoints.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(meshA->m_vPoints[i].x, before[i].x);

    // The other two tools alike, closed from the view.
    for (int which = 0; which < 2; ++which) {
        CInteractionDlg* tool = nullptr;
        if (which == 0) {
            tool = Open<CScaleDlg>(All());
            Type(tool, CScaleDlg::IDC_FACTOR_X, "2");
        } else {
            tool = Open<CTranslationDlg>(All());
            Type(tool, CTranslationDlg::IDC_X, "5");
        }
        tool->Close();
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_EQ(Count(), count);
        EXPECT_EQ(StepLabel(), "Before");
        EXPECT_EQ(meshA->GetColor(), kMeshColour);
        EXPECT_EQ(cloud->GetColor(), kCloudColour);
    }
}

TEST_F(TransformToolTest, TheSliderAndTheAngleFieldFollowEachOther)
{
    auto* tool = Open<CRotateDlg>({meshA});
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetItemText(CRotateDlg::IDC_ANGLE), "0");
    EXPECT_EQ(w->GetCheck(CRotateDlg::IDC_X_AXIS), 1);
    EXPECT_EQ(w->GetCheck(CRotateDlg::IDC_ORIGIN), 1);
    EXPECT_EQ(w->GetCheck(CRotateDlg::IDC_PREVIEW), 1);
    EXPECT_EQ(w->GetCheck(CRotateDlg::IDC_KEEP_OLD_DATA), 0);
    EXPECT_FALSE(w->IsControlEnabled(CRotateDlg::IDC_POINT_X));
    EXPECT_FALSE(w->IsControlEnabled(CRotateDlg::IDC_PICK));

    // The slider's 0 to 100 span 0 to 360 degrees, 3.6 per step: 25 gives 90. The slider writes
    // one decimal, which is why the text reads 90.0 and not 90.
    w->SetSliderPos(CRotateDlg::IDC_SLIDER, 25);
    tool->OnCommand(CRotateDlg::IDC_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(CRotateDlg::IDC_ANGLE), "90.0");
    struct Row {
        const char* typed;
        int position;
    };
    // The way back rounds down to a whole step: 100 / 3.6 = 27.8 lands on 27, and 3.59, just short
    // of the first step, on 0. Both ends, 0 and 360, are valid angles.
    for (const Row& r : {Row{"90", 25}, Row{"100", 27}, Row{"360", 100}, Row{"0", 0}, Row{"3.59", 0}}) {
        Type(tool, CRotateDlg::IDC_ANGLE, r.typed);
        EXPECT_EQ(w->GetSliderPos(CRotateDlg::IDC_SLIDER), r.position) << r.typed;
        EXPECT_FALSE(tool->IsOutOfRange());
    }
    EXPECT_EQ(CRotateDlg::ValueToSliderPos(-5.0f, 0.0f, 360.0f), 0);
    EXPECT_EQ(CRotateDlg::ValueToSliderPos(500.0f, 0.0f, 360.0f), 100);
    EXPECT_EQ(CRotateDlg::SliderPosToValue(101, 0.0f, 360.0f), 360.0f);
    tool->OnCancel();
}

TEST_F(TransformToolTest, AnAngleOutOfRangeFreezesThePreviewUntilTheFieldIsLeftWithAValidOne)
{
    auto* tool = Open<CRotateDlg>({meshA});
    CToolWindow* w = tool->GetWindow();
    Click(tool, CRotateDlg::IDC_Z_AXIS);
    Type(tool, CRotateDlg::IDC_ANGLE, "90");
    // The pointer stays in use across recomputations, as the tool refills the same copy; at90 is a
    // snapshot by value, since the points behind the pointer will change.
    auto* copy = static_cast<CObjTriMesh*>(tool->Preview().Copy(0));
    const std::vector<CORVAPt> at90 = copy->m_vPoints;

    // Too large, too small, no number, and nan, which compares false with both limits and so would
    // slip through a bare test for below 0 or above 360. Text that is no number raises the range
    // flag in this field too.
    for (const char* bad : {"400", "-1", "abc", "nan"}) {
        Type(tool, CRotateDlg::IDC_ANGLE, bad);
        EXPECT_TRUE(tool->IsOutOfRange()) << bad;
    }
    Type(tool, CRotateDlg::IDC_ANGLE, "400");
    // The slider writes the field, but neither the flag nor the frozen copy changes.
    w->SetSliderPos(CRotateDlg::IDC_SLIDER, 50);
    // The field now reads a valid 180.0, yet the flag stays set, because moving the slider does
    // not judge the angle; leaving the field does.
    tool->OnCommand(CRotateDlg::IDC_SLIDER, NotifyScroll);
    EXPECT_EQ(w->GetItemText(CRotateDlg::IDC_ANGLE), "180.0");
    EXPECT_TRUE(tool->IsOutOfRange());
    EXPECT_EQ(copy->m_vPoints[1].x, at90[1].x);
    EXPECT_EQ(copy->m_vPoints[1].y, at90[1].y);
    // The message is announced before the OK that raises it. OnOK goes by the flag, so it refuses
    // although the field shows 180.0.
    tools.services.ui.ExpectMessage("Please enter a value between 0 and 360!");
    tool->OnOK();
    EXPECT_EQ(Messages().back(), "Please enter a value between 0 and 360!");
    EXPECT_EQ(tools.views.Current(), tool) << "a refused OK leaves the tool open";

    // Both faults: the non-numeric message wins.
    w->SetItemText(CRotateDlg::IDC_POINT_X, "x");
    tools.services.ui.ExpectMessage("Please enter only numeric values!");
    // No notice was sent for the point field, so OnOK has to read the fields itself. The bad text
    // counts although the origin is the chosen pivot and the point is not in use.
    tool->OnOK();
    EXPECT_EQ(Messages().back(), "Please enter only numeric values!");
    EXPECT_TRUE(tool->IsNonNumeric());
    w->SetItemText(CRotateDlg::IDC_POINT_X, "0");

    // The text has not changed since the slider wrote it, so leaving the field is enough to accept
    // 180.0, clear the flag and place the slider: 180 / 3.6 = 50.
    tool->OnCommand(CRotateDlg::IDC_ANGLE, NotifyKillFocus);
    EXPECT_FALSE(tool->IsOutOfRange());
    EXPECT_EQ(w->GetSliderPos(CRotateDlg::IDC_SLIDER), 50);
    EXPECT_NE(copy->m_vPoints[1].x, at90[1].x) << "the preview follows again";
    tool->OnCancel();
    EXPECT_EQ(StepLabel(), "Before");
}

TEST_F(TransformToolTest, RotationsAreRightHandedAboutTheChosenPivot)
{
    auto* tool = Open<CRotateDlg>({meshA, meshB, cloud});
    Click(tool, CRotateDlg::IDC_Z_AXIS);
    Type(tool, CRotateDlg::IDC_ANGLE, "90");
    // About the origin: (1, 0, 0) goes to (0, 1, 0), normals turn along.
    auto* c = static_cast<CObjPtCloud*>(tool->Preview().Copy(2));
    ASSERT_EQ(c->GetNumPoints(), 10);
    EXPECT_NEAR(c->m_vPoints[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(c->m_vPoints[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(c->m_vPoints[0].nz, 1.0f, 1e-6f);
    EXPECT_EQ(c->m_bHasNormals, 1) << "the copy keeps its normals";
    auto* b = static_cast<CObjTriMesh*>(tool->Preview().Copy(1));
    float box[6];
    b->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The mesh spans x 10 to 11 and y 0 to 1. A quarter turn takes (x, y) to (-y, x), so x becomes
    // -1 to 0 and y 10 to 11. The box comes as minimum and maximum per axis, which puts the least
    // x at index 0 and the least y at 2.
    EXPECT_NEAR(box[0], -1.0f, 1e-5f);
    EXPECT_NEAR(box[2], 10.0f, 1e-5f);

    // Each about its own centre: the boxes stay where they were.
    Click(tool, CRotateDlg::IDC_CENTER_OF_GRAVITY);
    for (size_t i = 0; i < 2; ++i) {
        auto* copy = static_cast<CObjTriMesh*>(tool->Preview().Copy(i));
        const CObjTriMesh* source = i == 0 ? meshA : meshB;
        float s[6], r[6];
        source->GetBoundingBox(s[0], s[1], s[2], s[3], s[4], s[5]);
        copy->GetBoundingBox(r[0], r[1], r[2], r[3], r[4], r[5]);
        // A cube turned by 90 degrees about its centre fills the same box, so the box alone cannot
        // show that anything turned; the normal below does, since its x becomes minus the old y.
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(r[k], s[k], 1e-5f) << i << " " << k;
        // A corner turns by 90 degrees about the centre.
        EXPECT_NEAR(copy->m_vPoints[0].nx, -source->m_vPoints[0].ny, 1e-5f);
    }

    // The picked point becomes the common pivot.
    Click(tool, CRotateDlg::IDC_CUSTOM_POINT);
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(CRotateDlg::IDC_PICK));
    // A push button has no check state to set, so the notice is sent directly. The pick switches
    // the main view's interaction mode, and the hit has to set it back to 0.
    tool->OnCommand(CRotateDlg::IDC_PICK, NotifyClicked);
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);
    const float hit[3] = {10.0f, 0.0f, 0.25f};
    tool->OnObjectPicked(meshB, -1, 0, hit, MouseKeyLeft);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 0);
    EXPECT_EQ(tool->GetWindow()->GetItemText(CRotateDlg::IDC_POINT_X), "10.000000");
    EXPECT_EQ(tool->GetWindow()->GetItemText(CRotateDlg::IDC_POINT_Z), "0.250000");
    // (1, 0, 0) about (10, 0): to (10, -9).
    EXPECT_NEAR(c->m_vPoints[0].x, 10.0f, 1e-5f);
    EXPECT_NEAR(c->m_vPoints[0].y, -9.0f, 1e-5f);
    tool->OnCancel();
}

TEST_F(TransformToolTest, OkReplacesTheSourcesInOneUndoStepAndUndoBringsThemBack)
{
    auto* tool = Open<CRotateDlg>({meshA, cloud, plane});
    Type(tool, CRotateDlg::IDC_ANGLE, "180");
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(StepLabel(), "Rotating");
    const std::vector<CORVAObject*> added = NewObjects();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(tools.doc.GetObjects().FindById(meshA->GetId()), nullptr) << "the source went into the undo step";
    EXPECT_EQ(tools.doc.GetObjects().FindById(cloud->GetId()), nullptr);
    EXPECT_NE(tools.doc.GetObjects().FindById(plane->GetId()), nullptr) << "other kinds stay";
    for (CORVAObject* o : added)
        EXPECT_EQ(o->GetStatus(), "Rotated");
    EXPECT_EQ(added[0]->GetKind(), kindTriMesh);
    EXPECT_EQ(added[0]->GetColor(), kMeshColour);
    EXPECT_EQ(added[1]->GetColor(), kCloudColour);
    EXPECT_EQ(plane->GetColor(), 0x00FFFFFFu);
    EXPECT_EQ(meshA->GetColor(), kMeshColour) << "the kept source has its own colour back";
    const auto check = orvena::test::CheckMesh(*static_cast<CObjTriMesh*>(added[0]));
    EXPECT_TRUE(check.closed && check.oriented && check.noDegenerate) << check.Describe();

    tools.doc.m_Undo.Undo();
    EXPECT_NE(tools.doc.GetObjects().FindById(meshA->GetId()), nullptr);
    EXPECT_NE(tools.doc.GetObjects().FindById(cloud->GetId()), nullptr);
    // The undone copy is still read here, so it has to outlive its removal from the document.
    EXPECT_EQ(tools.doc.GetObjects().FindById(added[0]->GetId()), nullptr);
}

TEST_F(TransformToolTest, AtTheIdentityNothingIsDrawnYetOkCommitsTheCopies)
{
    orvena::test::GLContext gl{64, 64};
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    // Whether the 2 x 2 square around (cx, cy) seen down -z shows anything at its centre.
    const auto lit = [](CInteractionDlg* tool, float cx, float cy) {
        glViewport(0, 0, 64, 64);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Two units across 64 pixels with (cx, cy) in the middle, so pixel (32, 32) read below
        // lies right at that point. The z range of -10 to 10 takes in the cube's 0 to 1.
        glOrtho(cx - 1.0, cx + 1.0, cy - 1.0, cy + 1.0, -10.0, 10.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // With lighting and depth test off, a drawn surface shows whatever the lights or an
        // earlier depth would say; on the black ground a colour sum above 0 then means that
        // something was drawn.
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        tool->Draw();
        glFinish();
        std::array<unsigned char, 4> rgba{};
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba[0] + rgba[1] + rgba[2] > 0;
    };
    // meshB lies at x 10..11, y 0..1: each moved copy covers (cx, cy), the source does not.
    struct Case {
        int which;
        const char* identity;
        const char* moved;
        float cx, cy;
    };
    // Worked out for the mesh: moving by -10.5 puts x at -0.5 to 0.5; halving about the origin,
    // with the uniform box ticked from the start, gives x 5 to 5.5 and y 0 to 0.5; half a turn
    // about (5.25, 0.5) maps x to 10.5 - x, again -0.5 to 0.5. The points tested are the middles
    // of these squares, and the views, two units wide, do not reach the source at x = 10.
    for (const Case& c :
         {Case{0, "0", "-10.5", 0.0f, 0.5f}, Case{1, "1", "0.5", 5.25f, 0.25f}, Case{2, "360", "180", 0.0f, 0.5f}}) {
        CInteractionDlg* tool = nullptr;
        int field = 0;
        if (c.which == 0) {
            tool = Open<CTranslationDlg>({meshB});
            field = CTranslationDlg::IDC_X;
        } else if (c.which == 1) {
            tool = Open<CScaleDlg>({meshB});
            field = CScaleDlg::IDC_FACTOR_X;
        } else {
            tool = Open<CRotateDlg>({meshB});
            field = CRotateDlg::IDC_ANGLE;
            Click(tool, CRotateDlg::IDC_Z_AXIS);
            Click(tool, CRotateDlg::IDC_CUSTOM_POINT);
            Type(tool, CRotateDlg::IDC_POINT_X, "5.25");
            Type(tool, CRotateDlg::IDC_POINT_Y, "0.5");
        }
        EXPECT_FALSE(lit(tool, c.cx, c.cy)) << c.which << " at start";
        Type(tool, field, c.moved);
        EXPECT_TRUE(lit(tool, c.cx, c.cy)) << c.which;
        // The rotation tool's id is used for all three tools, so the preview box must have the
        // same id in each panel.
        Click(tool, CRotateDlg::IDC_PREVIEW, 0);
        EXPECT_FALSE(lit(tool, c.cx, c.cy)) << c.which << " preview off";
        EXPECT_EQ(meshB->GetColor(), kMeshColour);
        Click(tool, CRotateDlg::IDC_PREVIEW, 1);
        EXPECT_EQ(meshB->GetColor(), TransformPreview::DimColour(kMeshColour));
        Type(tool, field, c.identity);
        EXPECT_FALSE(lit(tool, c.cx, c.cy)) << c.which << " identity";
        const int count = Count();
        // At the identity OK still commits: one source leaves and one copy enters, so the count
        // alone does not show it and NewObjects has to find the copy.
        tool->OnOK();
        EXPECT_EQ(Count(), count) << "the copy replaced its source";
        const std::vector<CORVAObject*> added = NewObjects();
        ASSERT_EQ(added.size(), 1u);
        float box[6];
        added[0]->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        EXPECT_NEAR(box[0], 10.0f, 1e-4f) << c.which << ": the identity copy stays put";
        tools.doc.m_Undo.Undo();
        ASSERT_NE(tools.doc.GetObjects().FindById(meshB->GetId()), nullptr);
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TransformToolTest, AnEmptyListCommitsAnEmptyStepAndGivesNoExtent)
{
    for (int which = 0; which < 3; ++which) {
        // The casts give the three branches one type; the conditional operator would find none for
        // pointers to different tool classes.
        CInteractionDlg* tool = which == 0   ? static_cast<CInteractionDlg*>(Open<CRotateDlg>({}))
                                : which == 1 ? static_cast<CInteractionDlg*>(Open<CScaleDlg>({}))
                                             : static_cast<CInteractionDlg*>(Open<CTranslationDlg>({}));
        float e[6] = {0, 0, 0, 0, 0, 0};
        EXPECT_FALSE(tool->GetExtent(e[0], e[1], e[2], e[3], e[4], e[5]));
        const int count = Count();
        // An empty list is no reason to refuse OK: the step is begun under the tool's own label
        // and the document keeps its count.
        tool->OnOK();
        EXPECT_EQ(Count(), count);
        EXPECT_EQ(StepLabel(), which == 0 ? "Rotating" : (which == 1 ? "Scaling" : "Translation"));
    }
}

TEST_F(TransformToolTest, TheExtentCoversSourcesAndComputedCopies)
{
    auto* tool = Open<CTranslationDlg>({meshA, plane});
    float e[6];
    // Before the first recompute the copy has no points, and its empty box must not enter the
    // union. The plane counts although it gets no copy.
    ASSERT_TRUE(tool->GetExtent(e[0], e[1], e[2], e[3], e[4], e[5]));
    float s[6];
    meshA->GetBoundingBox(s[0], s[1], s[2], s[3], s[4], s[5]);
    float p[6];
    plane->GetBoundingBox(p[0], p[1], p[2], p[3], p[4], p[5]);
    EXPECT_FLOAT_EQ(e[1], std::max(s[1], p[1])) << "an empty copy adds nothing";
    Type(tool, CTranslationDlg::IDC_Z, "20");
    ASSERT_TRUE(tool->GetExtent(e[0], e[1], e[2], e[3], e[4], e[5]));
    EXPECT_FLOAT_EQ(e[5], std::max(21.0f, p[5]));
    EXPECT_FLOAT_EQ(e[4], std::min(s[4], p[4]));
    tool->OnCancel();
}

TEST_F(TransformToolTest, UniformFactorsCopyATypedFactorOnceWithoutWritingBack)
{
    auto* tool = Open<CScaleDlg>({meshA});
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCheck(CScaleDlg::IDC_UNIFORM), 1);
    EXPECT_EQ(w->GetItemText(CScaleDlg::IDC_FACTOR_Y), "1");
    auto* copy = static_cast<CObjTriMesh*>(tool->Preview().Copy(0));

    // Text changes alone copy, but do not recompute.
    w->SetItemText(CScaleDlg::IDC_FACTOR_X, "2");
    // Sent without leaving the field: Y and Z take the text at once, but the copy still has 0
    // points until the focus notice comes.
    tool->OnCommand(CScaleDlg::IDC_FACTOR_X, NotifyEditChange);
    EXPECT_EQ(w->GetItemText(CScaleDlg::IDC_FACTOR_Y), "2");
    EXPECT_EQ(w->GetItemText(CScaleDlg::IDC_FACTOR_Z), "2");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(tool->EchoCount(k), 0) << k;
    EXPECT_EQ(copy->GetNumPoints(), 0);
    tool->OnCommand(CScaleDlg::IDC_FACTOR_X, NotifyKillFocus);
    ASSERT_EQ(copy->GetNumPoints(), meshA->GetNumPoints());
    float box[6];
    copy->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_FLOAT_EQ(box[1], 2.0f);
    EXPECT_FLOAT_EQ(box[5], 2.0f);

    // Another field starts its own copy next.
    Type(tool, CScaleDlg::IDC_FACTOR_Z, "3");
    EXPECT_EQ(w->GetItemText(CScaleDlg::IDC_FACTOR_X), "3");
    EXPECT_EQ(w->GetItemText(CScaleDlg::IDC_FACTOR_Y), "3");

    // Without "Uniform" each field keeps its own; switching it on copies X.
    Click(tool, CScaleDlg::IDC_UNIFORM, 0);
    Type(tool, CScaleDlg::IDC_FACTOR_X, "1.5");
    EXPECT_EQ(w->GetItemText(CScaleDlg::IDC_FACTOR_Y), "3");
    // Here a click is enough: X's 1.5 replaces the 3 in Y and Z, and the copy is computed again
    // with no field left.
    Click(tool, CScaleDlg::IDC_UNIFORM, 1);
    EXPECT_EQ(w->GetItemText(CScaleDlg::IDC_FACTOR_Y), "1.5");
    EXPECT_EQ(w->GetItemText(CScaleDlg::IDC_FACTOR_Z), "1.5");
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(tool->EchoCount(k), 0) << k;
    copy->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_FLOAT_EQ(box[3], 1.5f) << "switching recomputes";
    tool->OnCancel();
}

TEST_F(TransformToolTest, ScalingAboutEachCentreFlattensWithZeroAndRefusesNegativeFactors)
{
    // A 10-point cloud and a mesh of 30 vertices: the merge centre is the mean of all 40.
    auto* grid = new CObjTriMesh(orvena::test::MakeGrid(5, 4));
    // With the cloud at z = 0 and the grid at 3, the merge centre lies at z = 30 * 3 / 40 = 2.25,
    // apart from both. A mean of the two objects' centres would give 1.5 instead.
    for (CORVAPt& p : grid->m_vPoints)
        p.z = 3.0f;
    grid->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, grid, 0);
    ASSERT_EQ(grid->GetNumPoints(), 30);
    auto* tool = Open<CScaleDlg>({cloud, grid});
    double mean[3] = {0, 0, 0};
    for (const auto* points : {&cloud->m_vPoints, &grid->m_vPoints})
        for (const CORVAPt& p : *points)
            mean[0] += p.x, mean[1] += p.y, mean[2] += p.z;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(tool->MergeCenter()[k], mean[k] / 40.0, 1e-5) << k;

    Click(tool, CScaleDlg::IDC_UNIFORM, 0);
    // Uniform must be off first, or the 0 would spread to X and Y. With factor 0 a point lands at
    // the centre's own z, so the z of the copied grid tells which centre was used: 2.25, 3 and -1
    // in the steps below.
    Type(tool, CScaleDlg::IDC_FACTOR_Z, "0");
    Click(tool, CScaleDlg::IDC_MERGE_CENTER);
    auto* gridCopy = static_cast<CObjTriMesh*>(tool->Preview().Copy(1));
    for (const CORVAPt& p : gridCopy->m_vPoints)
        EXPECT_FLOAT_EQ(p.z, tool->MergeCenter()[2]);
    // About its own centre the grid stays at z = 3.
    Click(tool, CScaleDlg::IDC_CENTER_OF_GRAVITY);
    for (const CORVAPt& p : gridCopy->m_vPoints)
        EXPECT_FLOAT_EQ(p.z, 3.0f);
    // A custom centre.
    Click(tool, CScaleDlg::IDC_CUSTOM_POINT);
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(CScaleDlg::IDC_CENTER_Z));
    Type(tool, CScaleDlg::IDC_CENTER_Z, "-1");
    for (const CORVAPt& p : gridCopy->m_vPoints)
        EXPECT_FLOAT_EQ(p.z, -1.0f);
    // Scaled copies: default colour, tag 0, normals as the source had them.
    auto* cloudCopy = static_cast<CObjPtCloud*>(tool->Preview().Copy(0));
    ASSERT_EQ(cloudCopy->GetNumPoints(), 10);
    for (const CORVAPt& p : cloudCopy->m_vPoints) {
        EXPECT_EQ(p.colour, CORVAPt::DefaultColour);
        EXPECT_EQ(p.tag, 0);
        // Still 1 although the Z factor is 0: the normals are taken over and not scaled.
        EXPECT_EQ(p.nz, 1.0f);
    }
    EXPECT_EQ(cloudCopy->m_bHasNormals, 1);
    EXPECT_EQ(gridCopy->m_vTriangles.size(), grid->m_vTriangles.size());

    // Zero passes as a factor but a value below it does not. The last good copy stays, and OK is
    // refused until Y is valid again.
    Type(tool, CScaleDlg::IDC_FACTOR_Y, "-1");
    EXPECT_TRUE(tool->IsNegative());
    for (const CORVAPt& p : gridCopy->m_vPoints)
        EXPECT_FLOAT_EQ(p.z, -1.0f) << "the preview keeps its last state";
    tools.services.ui.ExpectMessage("Please do not enter negative values!");
    tool->OnOK();
    EXPECT_EQ(Messages().back(), "Please do not enter negative values!");
    EXPECT_EQ(tools.views.Current(), tool);
    Type(tool, CScaleDlg::IDC_FACTOR_Y, "abc");
    tools.services.ui.ExpectMessage("Please enter only numeric values!");
    tool->OnOK();
    EXPECT_EQ(Messages().back(), "Please enter only numeric values!");
    Type(tool, CScaleDlg::IDC_FACTOR_Y, "1");
    // Set without a notice, so OnOK has to read the box itself.
    tool->GetWindow()->SetCheck(CScaleDlg::IDC_KEEP_OLD_DATA, 1);
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(StepLabel(), "Scaling");
    EXPECT_NE(tools.doc.GetObjects().FindById(grid->GetId()), nullptr) << "kept beside the copy";
    const std::vector<CORVAObject*> added = NewObjects();
    ASSERT_EQ(added.size(), 3u);   // the grid itself and the two copies
    EXPECT_EQ(added[1]->GetStatus(), "Scaled");
    EXPECT_EQ(added[2]->GetStatus(), "Scaled");
}

// A mean over no points would divide by 0; the exact comparison with 0 would also fail on a nan.
TEST(ScaleMergeCenterTest, WithoutPointsTheMergeCentreIsTheOrigin)
{
    ToolDocument tools;
    auto* empty = new CObjPtCloud;
    tools.doc.AddObject(nullptr, empty, 0);
    auto* tool = new CScaleDlg;
    tool->SetObjectList({empty});
    tool->Create(CScaleDlg::IDD);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(tool->MergeCenter()[k], 0.0f);
    tool->OnCancel();
}

TEST_F(TransformToolTest, TranslationMovesCopiesWithTheirNormalsAndPresetsKeepOldData)
{
    for (int kod : {0, 1}) {
        // Written before Open, since the tool takes its preset when the panel is created.
        tools.app.m_Settings.m_nKOD = kod;
        auto* tool = Open<CTranslationDlg>({meshA, cloud});
        EXPECT_EQ(tool->GetWindow()->GetCheck(CTranslationDlg::IDC_KEEP_OLD_DATA), kod);
        Type(tool, CTranslationDlg::IDC_X, "5");
        auto* m = static_cast<CObjTriMesh*>(tool->Preview().Copy(0));
        ASSERT_EQ(m->GetNumPoints(), meshA->GetNumPoints());
        for (size_t i = 0; i < m->m_vPoints.size(); ++i) {
            EXPECT_FLOAT_EQ(m->m_vPoints[i].x, meshA->m_vPoints[i].x + 5.0f);
            EXPECT_EQ(m->m_vPoints[i].nx, meshA->m_vPoints[i].nx);
            EXPECT_EQ(m->m_vPoints[i].colour, CORVAPt::DefaultColour);
            EXPECT_EQ(m->m_vPoints[i].tag, 0);
        }
        for (size_t j = 0; j < m->m_vTriangles.size(); ++j)
            EXPECT_EQ(m->m_vTriangles[j].nz, meshA->m_vTriangles[j].nz);
        Type(tool, CTranslationDlg::IDC_Y, "");
        tools.services.ui.ExpectMessage("Please enter only numeric values!");
        tool->OnOK();
        EXPECT_EQ(Messages().back(), "Please enter only numeric values!");
        Type(tool, CTranslationDlg::IDC_Y, "0");
        const int count = Count();
        tool->OnOK();
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_EQ(StepLabel(), "Translation");
        // Replacing takes two objects out and puts two in, a change of 0; keeping the old data
        // adds the two copies.
        EXPECT_EQ(Count(), count + (kod == 1 ? 2 : 0));
        for (CORVAObject* o : NewObjects())
            EXPECT_EQ(o->GetStatus(), "Translated");
        // Both variants have to undo to the same count; this also puts the sources back for the
        // second round.
        tools.doc.m_Undo.Undo();
        EXPECT_EQ(Count(), count);
        EXPECT_NE(tools.doc.GetObjects().FindById(meshA->GetId()), nullptr);
    }
}

}   // namespace
