// The jaw curve tool through its headless window: the defaults' preview on
// the anchor with its log lines, rebuilding only on a changed value, values
// that give no curve keeping the preview, no anchor giving no preview and
// no result, OK adding "Jaw Curve" in one undo step, Cancel adding nothing,
// and the dispatcher's command 33460 on the selection.

#include "scanners/intraoral/CIOCreateCrvDlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "scanners/intraoral/JawCurveCommands.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CIOCreateCrvDlg;

// Each test gets a fresh document holding one cloud, so counts and lists start from one object;
// the helpers drive the tool as a user would, through field texts, notifications and OK or Cancel.
class JawCurveToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixed here so the point size is known; preview and result are both expected at 3, not at
        // this 2.
        td.app.m_Settings.m_nDefaultPtSize = 2;
        auto owned = std::make_unique<CObjPtCloud>();
        // Five points with x from 10 to 14 at y = -4, z = 2. The first, (10, -4, 2), is the one
        // the curve must start on.
        for (int i = 0; i < 5; ++i) {
            CORVAPt p;
            p.x = 10.0f + static_cast<float>(i);
            p.y = -4.0f;
            p.z = 2.0f;
            owned->AddPoint(p);
        }
        owned->ComputeBoundingBox();
        anchor = owned.get();
        // release() gives the cloud up to the document, so anchor is only a borrowed pointer from
        // here on.
        td.doc.AddObject(nullptr, owned.release(), 1);
        anchor->SetName("Scan");
    }
    // A test that ends with its tool still open, including one stopped by a failed ASSERT, is
    // closed here; after OnOK or OnCancel Current() is null and nothing happens.
    void TearDown() override
    {
        if (auto* tool = Current())
            tool->OnCancel();
    }

    // The list is set before Create, because the preview is already expected once the window
    // exists. The fixture never deletes the tool: OnOK and OnCancel end it, so the returned
    // pointer must not be used after them.
    Tool* Open(std::vector<CORVAObject*> list)
    {
        auto* tool = new Tool;
        tool->SetObjectList(list);
        tool->Create(Tool::IDD);
        return tool;
    }
    Tool* Current() const { return dynamic_cast<Tool*>(td.views.Current()); }
    // Types into a field and leaves it.
    static void Type(Tool& tool, int id, const std::string& text)
    {
        tool.GetWindow()->SetItemText(id, text);
        tool.OnCommand(id, NotifyKillFocus);
    }
    // Pointers in document order, so comparing two lists checks identity and order as well as the
    // count.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            list.push_back(o);
        return list;
    }

    orvena::test::ToolDocument td;
    CObjPtCloud* anchor = nullptr;
};

TEST_F(JawCurveToolTest, OpensWithTheDefaultCurveOnTheAnchor)
{
    // Capturing must start before Open, since the expected lines are logged while the tool opens.
    td.CaptureLog();
    Tool* tool = Open({anchor});
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Create IO Curve");
    EXPECT_EQ(w->GetItemText(Tool::IDC_LINE_LENGTH), "33");
    EXPECT_EQ(w->GetItemText(Tool::IDC_HALF_ANGLE), "17");
    EXPECT_EQ(w->GetItemText(Tool::IDC_CIRCLE_RADIUS), "18.5");
    EXPECT_EQ(tool->GetBuildCount(), 1);
    const CObjPtCloud& preview = tool->GetPreview();
    // 33 mm in steps of 0.5 give 66 per line; the arc of 90 - 17 = 73 degrees at radius 18.5 is
    // 23.6 mm long, rounded up to 48 steps. Both halves and the shared middle point make 2 * (66 +
    // 48) + 1 = 229.
    ASSERT_EQ(preview.GetNumPoints(), 229);
    EXPECT_EQ(preview.GetDisplayMode(), 5);
    EXPECT_FLOAT_EQ(preview.GetPointSize(), 3.0f);
    EXPECT_NEAR(preview.m_vPoints.front().x, 10.0f, 1e-4f);
    EXPECT_NEAR(preview.m_vPoints.front().y, -4.0f, 1e-4f);
    EXPECT_NEAR(preview.m_vPoints.front().z, 2.0f, 1e-4f);
    EXPECT_GT(td.views.updates, 0);
    float box[6] = {0, 0, 0, 0, 0, 0};
    // False is expected although a preview exists: the tool reports no extent of its own.
    EXPECT_FALSE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));

    const std::string log = td.LogText();
    // The two escaped bytes are the degree sign in UTF-8.
    EXPECT_NE(log.find("Line length = 33.000000, angle = 17.000000\xC2\xB0, circle radius = 18.500000\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("t = 0.0, crvLen = "), std::string::npos) << log;
    EXPECT_NE(log.find("new point in [0, 1], tot = 229\n"), std::string::npos) << log;
    // This is the start point relative to the circle's centre, before anchoring: x = -18.5 cos 17
    // - 33 sin 17 = -27.3 and y = -18.5 sin 17 + 33 cos 17 = 26.1. The axes are turned by 17
    // degrees, so 0.956 and 0.292 print as 1.0 and 0.3.
    EXPECT_NE(log.find("p = -27.3, 26.1, 0.0, x = 1.0, 0.3, -0.0, y = -0.3, 1.0, 0.0, z = 0.0, 0.0, 1.0\n"),
              std::string::npos)
        << log;
}

TEST_F(JawCurveToolTest, OnlyAChangedValueRebuildsTheCurve)
{
    Tool* tool = Open({anchor});
    ASSERT_EQ(tool->GetBuildCount(), 1);
    // Leaving a field as it is, retyping its value or typing no number.
    tool->OnCommand(Tool::IDC_LINE_LENGTH, NotifyKillFocus);
    Type(*tool, Tool::IDC_LINE_LENGTH, "33.0");
    Type(*tool, Tool::IDC_HALF_ANGLE, " 17");
    // Text without a number leaves the stored radius at 18.5.
    Type(*tool, Tool::IDC_CIRCLE_RADIUS, "abc");
    EXPECT_EQ(tool->GetBuildCount(), 1);
    EXPECT_FLOAT_EQ(tool->m_fCircleRadius, 18.5f);
    // Other notifications of a field do nothing.
    tool->GetWindow()->SetItemText(Tool::IDC_LINE_LENGTH, "40");
    tool->OnCommand(Tool::IDC_LINE_LENGTH, NotifyEditChange);
    EXPECT_EQ(tool->GetBuildCount(), 1);

    const int updates = td.views.updates;
    // The field already reads 40 from the step above; losing the focus is what takes the value
    // over.
    Type(*tool, Tool::IDC_LINE_LENGTH, "40");
    EXPECT_EQ(tool->GetBuildCount(), 2);
    EXPECT_FLOAT_EQ(tool->m_fLineLength, 40.0f);
    // Only the lines grow, to 40 / 0.5 = 80 steps; the arcs keep their 48, giving 257 points.
    EXPECT_EQ(tool->GetPreview().GetNumPoints(), 2 * (80 + 48) + 1);
    EXPECT_GT(td.views.updates, updates);
    // A decimal comma is read like a point.
    Type(*tool, Tool::IDC_CIRCLE_RADIUS, "20,5");
    EXPECT_EQ(tool->GetBuildCount(), 3);
    EXPECT_FLOAT_EQ(tool->m_fCircleRadius, 20.5f);
    Type(*tool, Tool::IDC_HALF_ANGLE, "20");
    EXPECT_EQ(tool->GetBuildCount(), 4);
}

TEST_F(JawCurveToolTest, ValuesThatGiveNoCurveKeepThePreview)
{
    // The member pointer names the tool's value that must take the typed number.
    struct Case {
        int id;
        const char* text;
        float Tool::*value;
    };
    // At 90 degrees no arc is left and beyond it the arc would be negative; 1e30 mm would need
    // 2e30 steps, far beyond any point count.
    const Case cases[] = {
        {Tool::IDC_HALF_ANGLE, "90", &Tool::m_fHalfAngle},
        {Tool::IDC_HALF_ANGLE, "135", &Tool::m_fHalfAngle},
        {Tool::IDC_LINE_LENGTH, "0", &Tool::m_fLineLength},
        {Tool::IDC_LINE_LENGTH, "-3", &Tool::m_fLineLength},
        {Tool::IDC_CIRCLE_RADIUS, "0", &Tool::m_fCircleRadius},
        {Tool::IDC_CIRCLE_RADIUS, "-18.5", &Tool::m_fCircleRadius},
        {Tool::IDC_LINE_LENGTH, "1e30", &Tool::m_fLineLength},
    };
    for (const Case& c : cases) {
        Tool* tool = Open({anchor});
        const std::vector<CORVAPt> before = tool->GetPreview().m_vPoints;
        Type(*tool, c.id, c.text);
        EXPECT_EQ(tool->GetBuildCount(), 1) << c.text;
        // The typed value is stored even though it builds nothing, so the values and the preview
        // may differ until a good value comes.
        EXPECT_EQ(tool->*c.value, std::stof(c.text)) << c.text;
        ASSERT_EQ(tool->GetPreview().m_vPoints.size(), before.size()) << c.text;
        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_EQ(tool->GetPreview().m_vPoints[i].x, before[i].x) << c.text;
        // Closing the tool lets the next case start from the defaults with a build count of 1.
        tool->OnCancel();
    }
    // A good value after a bad one builds again.
    Tool* tool = Open({anchor});
    Type(*tool, Tool::IDC_HALF_ANGLE, "90");
    Type(*tool, Tool::IDC_HALF_ANGLE, "30");
    EXPECT_EQ(tool->GetBuildCount(), 2);
}

TEST_F(JawCurveToolTest, WithoutAPointCloudWithAPointFirstThereIsNoPreviewAndOkAddsNothing)
{
    auto mesh = std::make_unique<CObjTriMesh>();
    CObjTriMesh* meshPtr = mesh.get();
    td.doc.AddObject(nullptr, mesh.release(), 1);
    auto empty = std::make_unique<CObjPtCloud>();
    CObjPtCloud* emptyPtr = empty.get();
    td.doc.AddObject(nullptr, empty.release(), 1);
    // Only the first entry counts: the usable anchor in second place must not be picked up.
    const std::vector<std::vector<CORVAObject*>> lists = {{}, {meshPtr, anchor}, {emptyPtr, anchor}};
    for (const auto& list : lists) {
        const std::vector<CORVAObject*> before = Objects();
        Tool* tool = Open(list);
        EXPECT_EQ(tool->GetPreview().GetNumPoints(), 0);
        Type(*tool, Tool::IDC_LINE_LENGTH, "20");
        EXPECT_EQ(tool->GetPreview().GetNumPoints(), 0);
        tool->OnOK();
        EXPECT_EQ(Current(), nullptr);
        EXPECT_EQ(Objects(), before);
    }
}

TEST_F(JawCurveToolTest, OkAddsTheJawCurveInOneUndoStep)
{
    Tool* tool = Open({anchor});
    Type(*tool, Tool::IDC_HALF_ANGLE, "20");
    // Copied, because the preview goes with the tool on OnOK.
    const std::vector<CORVAPt> preview = tool->GetPreview().m_vPoints;
    tool->OnOK();
    EXPECT_EQ(Current(), nullptr);
    const std::vector<CORVAObject*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], anchor);
    auto* curve = dynamic_cast<CObjPtCloud*>(objects[1]);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetName(), "Jaw Curve");
    EXPECT_EQ(curve->GetStatus(), "Created");
    EXPECT_FLOAT_EQ(curve->GetPointSize(), 3.0f);
    ASSERT_EQ(curve->m_vPoints.size(), preview.size());
    for (size_t i = 0; i < preview.size(); ++i)
        EXPECT_EQ(curve->m_vPoints[i].y, preview[i].y);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Create IO Curve");

    // One Undo must remove the curve and leave the scan, which SetUp added outside this step.
    td.doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{anchor});
}

TEST_F(JawCurveToolTest, CancelAddsNothing)
{
    Tool* tool = Open({anchor});
    Type(*tool, Tool::IDC_LINE_LENGTH, "25");
    tool->OnCancel();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{anchor});
}

TEST_F(JawCurveToolTest, Command33460OpensTheToolOnTheSelection)
{
    orvena::scanners::RegisterJawCurveTool();
    ASSERT_TRUE(CORVADispatcher::IsRegistered(33460));
    td.doc.m_Selection1 = {anchor};
    td.doc.m_nCommandId = 33460;
    EXPECT_TRUE(CORVADispatcher::Dispatch(td.doc));
    Tool* tool = Current();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{anchor});
    EXPECT_EQ(tool->GetPreview().GetNumPoints(), 229);
    tool->OnOK();
    EXPECT_EQ(Objects().size(), 2u);
    // The registration is static and would outlast the fixture, so it is taken back for later
    // tests.
    CORVADispatcher::Unregister(33460);
}

}   // namespace
