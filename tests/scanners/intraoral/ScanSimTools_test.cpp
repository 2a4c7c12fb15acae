// The two scan simulation tools through their headless windows and the
// element protocol: the parameters shown and read back, picks in the view
// that each add one scan, OK handing them to the document in one undo step
// "Scan Simulation", OK without scans and Cancel adding nothing, empty scans
// discarded, the newest scan drawn green over the white earlier ones, the
// intraoral tool's preview frame under the mouse, and the
// dispatcher's commands 33565 and 33588 on the selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "pointcloud/CORVAScanSimulation.h"
#include "scanners/intraoral/CIOScanSimDlg.h"
#include "scanners/intraoral/CIOScanSimulation.h"
#include "scanners/intraoral/CORVAScanSimDlg.h"
#include "scanners/intraoral/ScanSimCommands.h"
#include "support/GLContext.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

// The view looks down -z onto the jaw: 400 x 400 pixels over 80 x 80 mm.
constexpr int kPixels = 400;
// Half the side of the viewed square in millimetres. 400 pixels over 80 mm make 5 pixels per
// millimetre, so one pixel is 0.2 mm; the tolerances of the mouse tests build on that.
constexpr float kHalf = 40.0f;

// Each test starts from a document with a single jaw, a view centred on it and an open undo step
// "Earlier". That label is the marker: a test that still reads it knows the tool added no step of
// its own.
class ScanSimToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The commands have to be registered before Run() dispatches one of them.
        orvena::scanners::RegisterScanSimCommands();
        auto* owned = new CObjTriMesh(orvena::test::MakeSyntheticJaw(20000));
        td.doc.AddObject(nullptr, owned, 0);
        // The scans take their names from this one, so ExpectThreeScansHandedOver() looks for
        // "Jaw_scan00" and so on.
        owned->SetName("Jaw");
        jaw = owned;
        // The box comes as a minimum and maximum per axis. It has to be read before the view is
        // set up, since the view centre and the pick positions are derived from it.
        jaw->GetBoundingBox(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
        cx = (lo[0] + hi[0]) / 2;
        cy = (lo[1] + hi[1]) / 2;
        td.views.Main().LookDownZ(cx, cy, kHalf, kPixels, kPixels);
        td.doc.m_Undo.BeginStep("Earlier");
        td.doc.m_Undo.AddCreatedObjectId(jaw->GetId());
    }
    // Cancels a tool that a failed assertion left open. After OnOK() or OnCancel() the current
    // tool is null, the cast gives null and nothing is done.
    void TearDown() override
    {
        if (auto* tool = dynamic_cast<CInteractionDlg*>(td.views.Current()))
            tool->OnCancel();
    }

    // Runs a command on the selection as the dispatcher gets it.
    void Run(int commandId)
    {
        td.doc.m_nCommandId = commandId;
        td.doc.m_nSelectionSlot = 1;
        td.doc.m_Selection1 = {jaw};
        // A failed ASSERT leaves just this helper and not the calling test, which is why the tests
        // check the tool pointer again after Run().
        ASSERT_TRUE(CORVADispatcher::Dispatch(td.doc));
    }
    // The client pixel over a world point (x, y).
    int ClientX(float x) const { return static_cast<int>((x - cx) / kHalf * (kPixels / 2) + kPixels / 2); }
    // Client y grows downwards, hence the subtraction: y = cy + 20 gives 200 - 20 / 40 * 200 =
    // 100, a quarter down from the top. The cast drops the fraction, so a position can be off by
    // up to one pixel, 0.2 mm.
    int ClientY(float y) const { return static_cast<int>(kPixels / 2 - (y - cy) / kHalf * (kPixels / 2)); }
    // Three picks on the ridge at the front and at both ends of the arch.
    void PickThreeSpots(CInteractionDlg& tool)
    {
        // The spots lie a few millimetres inside the bounding box, because its edges themselves
        // need not be over the ridge.
        const float spots[3][2] = {{cx, hi[1] - 4.0f}, {lo[0] + 4.0f, lo[1] + 8.0f}, {hi[0] - 4.0f, lo[1] + 8.0f}};
        for (const auto& s : spots)
            tool.PickAndNotify(ClientX(s[0]), ClientY(s[1]), MouseKeyLeft);
    }
    // Keeps the order of the document's list, so that index 0 is the jaw and the scans follow in
    // the order in which they were added.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            list.push_back(o);
        return list;
    }
    std::string UndoLabel() const
    {
        std::string label;
        td.doc.m_Undo.GetLabel(label);
        return label;
    }
    // OK handed the scans over: three clouds after the jaw in one step.
    void ExpectThreeScansHandedOver()
    {
        const std::vector<CORVAObject*> list = Objects();
        ASSERT_EQ(list.size(), 4u);
        EXPECT_EQ(list[0], jaw);
        // The index is appended to a fixed "0", so the three names are Jaw_scan00, Jaw_scan01 and
        // Jaw_scan02, in the order of the picks.
        for (int i = 0; i < 3; ++i) {
            CORVAObject* scan = list[static_cast<size_t>(i) + 1];
            EXPECT_EQ(scan->GetName(), "Jaw_scan0" + std::to_string(i));
            EXPECT_EQ(scan->GetStatus(), "Simulated");
            // Each scan is its own mosaic group: the index equals the object's id, so no two of
            // the scans share one.
            EXPECT_EQ(scan->GetMosaicIndex(), scan->GetId());
            // Has to be an ASSERT, because the next line dereferences the same cast.
            ASSERT_NE(dynamic_cast<CObjPtCloud*>(scan), nullptr);
            EXPECT_GT(dynamic_cast<CObjPtCloud*>(scan)->GetNumPoints(), 100);
        }
        EXPECT_EQ(UndoLabel(), "Scan Simulation");
        const std::vector<int> created = {list[1]->GetId(), list[2]->GetId(), list[3]->GetId()};
        // Vectors compare element by element, so the step must hold exactly these three ids in
        // document order. The jaw's id belongs to the earlier step and must not turn up here.
        EXPECT_EQ(td.doc.m_Undo.GetCreatedIds(), created);
        EXPECT_TRUE(td.doc.m_Undo.GetRemovedObjects().empty());
        EXPECT_EQ(td.views.Current(), nullptr);
    }

    orvena::test::ToolDocument td;
    // Points to the mesh that SetUp() added to the document; the fixture never deletes it.
    CObjTriMesh* jaw = nullptr;
    float lo[3], hi[3];
    float cx = 0.0f, cy = 0.0f;
};

using IO = CIOScanSimDlg;
using Camera = CORVAScanSimDlg;

TEST_F(ScanSimToolTest, IntraoralToolShowsItsParametersAndThePickHint)
{
    Run(orvena::scanners::cmd::IOScanSimulation);
    auto* tool = dynamic_cast<IO*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "IO Scan Simulation");
    // The texts are compared literally, so the number of decimals counts too: one for the sizes
    // and the angle, three for the resolutions and the noise.
    const std::pair<int, const char*> shown[] = {{IO::IDC_WIDTH, "10.0"},
                                                 {IO::IDC_HEIGHT, "20.0"},
                                                 {IO::IDC_POINT_RESOLUTION, "0.020"},
                                                 {IO::IDC_LINE_RESOLUTION, "0.150"},
                                                 {IO::IDC_HIT_ANGLE, "100.0"},
                                                 {IO::IDC_NOISE_X, "0.010"},
                                                 {IO::IDC_NOISE_Y, "0.000"},
                                                 {IO::IDC_NOISE_Z, "0.010"}};
    for (const auto& [id, text] : shown)
        EXPECT_EQ(w->GetItemText(id), text) << id;
    EXPECT_EQ(tool->pickMode, PickModeObjects);
    EXPECT_EQ(tool->GetSimulation().GetMesh().GetNumTriangles(), jaw->GetNumTriangles());
    const std::vector<std::string> hints = td.services.status.Texts(1);
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back(), "LMB to pick, mouse to transform view, DoubleClick LMB to end");
    EXPECT_EQ(tool->GetFrameCloud().GetDisplayMode(), 5);
    // The frame has four points and does not repeat the first, so its fourth side depends on this
    // flag.
    EXPECT_TRUE(tool->GetFrameCloud().m_cDrawFlags & CObjPtCloud::drawClosed);
}

TEST_F(ScanSimToolTest, IntraoralToolThreePicksAndOkGiveThreeScansInOneUndoStep)
{
    // Capturing starts before the picks, whose parameter line is looked up in the log below.
    td.CaptureLog();
    Run(orvena::scanners::cmd::IOScanSimulation);
    auto* tool = dynamic_cast<IO*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    PickThreeSpots(*tool);
    ASSERT_EQ(tool->GetScans().size(), 3u);
    // The parameters must be logged as they were used. The bytes C2 B0 are the degree sign in
    // UTF-8.
    EXPECT_NE(td.LogText().find("Width = 10.0, height = 20.0, point res = 0.020, line res = 0.150, "
                                "angHit = 100.0\xC2\xB0, noiseX = 0.010, noiseY = 0.000, noiseZ = 0.010\n"),
              std::string::npos)
        << td.LogText();
    // The frame of the last pick: the 10 x 20 field around the picked point.
    const CObjPtCloud& frame = tool->GetFrameCloud();
    ASSERT_EQ(frame.GetNumPoints(), 4);
    // Points 0 and 2 are opposite corners: their difference is the full width and height, and
    // their mean is the centre. With a 10 x 20 field they lie at (-5, -10) and (+5, +10) from the
    // picked point.
    EXPECT_NEAR(frame.m_vPoints[2].x - frame.m_vPoints[0].x, 10.0f, 1e-4f);
    EXPECT_NEAR(frame.m_vPoints[2].y - frame.m_vPoints[0].y, 20.0f, 1e-4f);
    EXPECT_NEAR((frame.m_vPoints[0].x + frame.m_vPoints[2].x) / 2, tool->m_fPosition[0], 1e-4f);
    tool->OnOK();
    ExpectThreeScansHandedOver();
}

TEST_F(ScanSimToolTest, OkWithoutScansAndCancelAddNothing)
{
    // Both endings run on the same document. The second pass can start only because the first one
    // left the jaw alone in it and closed its tool.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        Run(orvena::scanners::cmd::IOScanSimulation);
        auto* tool = dynamic_cast<IO*>(td.views.Current());
        ASSERT_NE(tool, nullptr);
        if (!ok)
            PickThreeSpots(*tool);
        // A pick whose rays miss the model (the field lies off the arch's
        // side) keeps nothing.
        const float off[3] = {hi[0] + 30.0f, cy, hi[2]};
        // The count is 0 in the OK pass and 3 in the Cancel pass, so the missed pick is tried with
        // and without earlier scans.
        const size_t before = tool->GetScans().size();
        tool->OnPicked(off);
        EXPECT_EQ(tool->GetScans().size(), before);
        if (ok)
            tool->OnOK();
        else
            tool->OnCancel();
        EXPECT_EQ(Objects().size(), 1u);
        // Neither ending may open an empty undo step, so the marker of SetUp() is still the latest
        // label.
        EXPECT_EQ(UndoLabel(), "Earlier");
        EXPECT_EQ(td.views.Current(), nullptr);
    }
}

TEST_F(ScanSimToolTest, IntraoralToolReadsItsEditsAtEveryPick)
{
    Run(orvena::scanners::cmd::IOScanSimulation);
    auto* tool = dynamic_cast<IO*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    CToolWindow* w = tool->GetWindow();
    // A width of 0 is one ray per scan line; a text without a number keeps
    // the previous value.
    w->SetItemText(IO::IDC_WIDTH, "0");
    // A decimal comma is accepted like a point: the value read below is 0.5.
    w->SetItemText(IO::IDC_LINE_RESOLUTION, "0,5");
    w->SetItemText(IO::IDC_NOISE_X, "abc");
    const float P[3] = {cx, hi[1] - 4.0f, hi[2]};
    tool->OnPicked(P);
    const CIOScanSimulation& s = tool->GetSimulation();
    // Zero is taken over as a valid width and not treated like an unreadable text.
    EXPECT_EQ(s.m_fWidth, 0.0f);
    EXPECT_EQ(s.m_fLineResolution, 0.5f);
    EXPECT_EQ(s.m_fNoiseX, 0.01f);
    ASSERT_EQ(tool->GetScans().size(), 1u);
    // A height of 20 at a line spacing of 0.5 gives 40 intervals and so 41 scan lines. With one
    // ray on each there are at most 41 points, and fewer where rays miss.
    EXPECT_LE(tool->GetScans()[0]->GetNumPoints(), 41);
    const CObjPtCloud& frame = tool->GetFrameCloud();
    ASSERT_EQ(frame.GetNumPoints(), 4);
    // With no width the left and right corners coincide, but the frame still has four points.
    EXPECT_EQ(frame.m_vPoints[0].x, frame.m_vPoints[1].x);
    EXPECT_EQ(frame.m_vPoints[0].y, frame.m_vPoints[1].y);
}

TEST_F(ScanSimToolTest, IntraoralPreviewFollowsTheMouseButNotADrag)
{
    Run(orvena::scanners::cmd::IOScanSimulation);
    auto* tool = dynamic_cast<IO*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    const int redraws = td.views.Main().immediateRedraws;
    // Pixel (200, 100) is the middle column a quarter down from the top, which is the world point
    // (cx, cy + 20).
    tool->OnMouseMove(kPixels / 2, kPixels / 4, 0);
    const CObjPtCloud& frame = tool->GetFrameCloud();
    ASSERT_EQ(frame.GetNumPoints(), 4);
    EXPECT_NEAR(tool->m_fPosition[0], cx, 0.2f);
    EXPECT_NEAR(tool->m_fPosition[1], cy + kHalf / 2, 0.2f);
    EXPECT_NEAR(frame.m_vPoints[1].x - frame.m_vPoints[0].x, 10.0f, 1e-4f);
    EXPECT_GT(td.views.Main().immediateRedraws, redraws);
    // With the left button down the move counts as dragging the view, so the frame is emptied. The
    // reference taken above shows this without fetching the frame again.
    tool->OnMouseMove(kPixels / 2, kPixels / 4, MouseKeyLeft);
    EXPECT_EQ(frame.GetNumPoints(), 0);
    // Releasing the button brings the frame back at the new place. Pixel 400 / 3 is cut to 133,
    // which is 13.4 mm left of the centre against the 13.33 expected below, well within the
    // tolerance.
    tool->OnLButtonUp(kPixels / 3, kPixels / 4, 0);
    EXPECT_EQ(frame.GetNumPoints(), 4);
    EXPECT_NEAR(tool->m_fPosition[0], cx - kHalf / 3, 0.4f);
    // Moving, dragging and releasing only place the preview; none of them counts as a pick.
    EXPECT_TRUE(tool->GetScans().empty());
}

TEST_F(ScanSimToolTest, CameraToolThreePicksAndOkGiveThreeScansInOneUndoStep)
{
    td.CaptureLog();
    Run(orvena::scanners::cmd::ScanSimulation);
    auto* tool = dynamic_cast<Camera*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Scan Simulation");
    const std::pair<int, const char*> shown[] = {{Camera::IDC_WIDTH, "20.0"},        {Camera::IDC_HEIGHT, "15.0"},
                                                 {Camera::IDC_X_RESOLUTION, "800"},  {Camera::IDC_Y_RESOLUTION, "600"},
                                                 {Camera::IDC_FRUSTUM_ANGLE, "2.0"}, {Camera::IDC_HIT_ANGLE, "100.0"},
                                                 {Camera::IDC_MAX_DEPTH, "20.0"}};
    for (const auto& [id, text] : shown)
        EXPECT_EQ(w->GetItemText(id), text) << id;
    // Coarser rasters keep the test quick; "x" keeps the previous depth.
    w->SetItemText(Camera::IDC_X_RESOLUTION, "200");
    w->SetItemText(Camera::IDC_Y_RESOLUTION, "150");
    w->SetItemText(Camera::IDC_MAX_DEPTH, "x");
    PickThreeSpots(*tool);
    ASSERT_EQ(tool->GetScans().size(), 3u);
    // The edited fields are read at the pick, so the simulation has the new raster while the
    // unreadable depth stays at 20.
    EXPECT_EQ(tool->GetSimulation().m_nXResolution, 200);
    EXPECT_EQ(tool->GetSimulation().m_fMaxDepth, 20.0f);
    EXPECT_NE(td.LogText().find("LenX = 20.0, lenY = 15.0, resX = 200, resY = 150, angFrust = 2.0, angHit = 100.0, "
                                "depth = 20.0\n"),
              std::string::npos)
        << td.LogText();
    EXPECT_EQ(tool->GetFrameCloud().GetNumPoints(), 4);
    tool->OnMouseMove(12, 34, 0);
    EXPECT_EQ(tool->GetLastMouseX(), 12);
    EXPECT_EQ(tool->GetLastMouseY(), 34);
    // A camera scan that hits nothing is refused and keeps nothing.
    const float off[3] = {hi[0] + 60.0f, cy, hi[2]};
    // The field is 20 mm wide and its centre lies 60 mm beyond the jaw's side, so it does not
    // reach the model.
    tool->OnPicked(off);
    EXPECT_EQ(tool->GetScans().size(), 3u);
    tool->OnOK();
    // The refused pick must not use up a number either: the names still run from 00 to 02.
    ExpectThreeScansHandedOver();
}

TEST_F(ScanSimToolTest, CancelOfTheCameraToolDeletesItsScans)
{
    Run(orvena::scanners::cmd::ScanSimulation);
    auto* tool = dynamic_cast<Camera*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    tool->GetWindow()->SetItemText(Camera::IDC_X_RESOLUTION, "100");
    tool->GetWindow()->SetItemText(Camera::IDC_Y_RESOLUTION, "80");
    PickThreeSpots(*tool);
    ASSERT_EQ(tool->GetScans().size(), 3u);
    // A close request of the tool protocol is a Cancel.
    tool->Close();
    // The three scans were never part of the document, so the jaw is again its one object.
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(UndoLabel(), "Earlier");
    EXPECT_EQ(td.views.Current(), nullptr);
}

TEST_F(ScanSimToolTest, TheNewestScanDrawsGreenAndTheEarlierOnesWhite)
{
    Run(orvena::scanners::cmd::IOScanSimulation);
    auto* tool = dynamic_cast<IO*>(td.views.Current());
    ASSERT_NE(tool, nullptr);
    // Two scans on the ridge at the two ends of the arch.
    const float first[3] = {lo[0] + 4.0f, lo[1] + 8.0f, hi[2]};
    const float second[3] = {hi[0] - 4.0f, lo[1] + 8.0f, hi[2]};
    // The order of the picks matters: this one is the newest and must come out green, the one
    // before it white.
    tool->OnPicked(first);
    tool->OnPicked(second);
    ASSERT_EQ(tool->GetScans().size(), 2u);
    orvena::test::GLContext gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    ASSERT_TRUE(gl.MakeCurrent());
    // The projection covers the same 80 x 80 mm as the tool's view. It is set up after the context
    // is made current and before Draw(), which draws into that context.
    gl.SetupOrtho(cx - kHalf, cx + kHalf, cy - kHalf, cy + kHalf);
    tool->Draw();
    // The pixel over a scan's centre.
    auto pixel = [&](const float* at) {
        // Maps 80 mm onto 64 pixels, 1.25 mm each: x = cx gives 40 / 80 * 64 = 32. Unlike
        // ClientY(), y is not flipped, as OpenGL counts window rows from the bottom.
        return gl.ReadPixel(static_cast<int>((at[0] - (cx - kHalf)) / (2 * kHalf) * 64),
                            static_cast<int>((at[1] - (cy - kHalf)) / (2 * kHalf) * 64));
    };
    const auto white = pixel(first);
    const auto green = pixel(second);
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[1], 255);
    EXPECT_EQ(white[2], 255);
    EXPECT_EQ(green[0], 0);
    EXPECT_EQ(green[1], 255);
    EXPECT_EQ(green[2], 0);
}

TEST(ScanSimFrame, CornersRunAroundTheCentreInTheFramePlane)
{
    // The frame axes are deliberately not x and y: right runs along y and up along z, so the
    // corners must all keep x = 1.
    const float centre[3] = {1.0f, 2.0f, 3.0f}, right[3] = {0.0f, 1.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    float corners[12];
    CIOScanSimDlg::ComputeFrameCorners(centre, right, up, 2.0f, 0.5f, corners);
    // The two lengths are half sizes. The first corner is centre - 2 * right - 0.5 * up = (1, 0,
    // 2.5); then come right-bottom, right-top and left-top, a round trip that a closed line can
    // draw.
    const float expected[12] = {1.0f, 0.0f, 2.5f, 1.0f, 4.0f, 2.5f, 1.0f, 4.0f, 3.5f, 1.0f, 0.0f, 3.5f};
    for (int k = 0; k < 12; ++k)
        EXPECT_FLOAT_EQ(corners[k], expected[k]) << k;
    float same[12];
    CORVAScanSimDlg::ComputeFrameCorners(centre, right, up, 2.0f, 0.5f, same);
    // Compared exactly, without a tolerance: both tools must compute identical corners.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(same[k], corners[k]);
}

}   // namespace
