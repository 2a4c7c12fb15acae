// The inlay estimate debug viewer headless, through the tool protocol, on
// hand-made inlay slices: what it copies into the slice-frame and the
// estimation-frame lists, its states on opening, the box 1364 that does
// nothing here, "Object", closing that leaves the document as it was, and
// what the overlay draws in a headless GL context.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "InlayViewerSlices.h"
#include "objects/CObjPtCloud.h"
#include "prepline/dialogs/CPLEstInlayDebugDlg.h"
#include "prepline/dialogs/PLViewerDrawing.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

using namespace orvena::test;
using orvena::pldraw::ToDetectionFrame;
using orvena::pldraw::ToSliceFrame;
using F = CPLViewerFrame;

struct ViewerDocument : ToolDocument {
    // Visibilities 1, 0, 1 again, so that closing has to give back different states and cannot
    // pass by showing every object.
    ViewerDocument()
    {
        app.m_fDefaultPtSize = 2.0f;
        for (int i = 0; i < 3; ++i) {
            auto* cloud = new CObjPtCloud;
            cloud->AddPoint(CORVAPt{});
            doc.AddObject(nullptr, cloud, 0);
            cloud->SetVisible(i == 1 ? 0 : 1);
            objects.push_back(cloud);
        }
    }
    std::vector<CORVAObject*> objects;
};

// The estimation's slices: sections and candidates in the slice frames,
// one class per section point.
std::vector<CORVAPLInlaySlice> EstimationSlices(int count)
{
    // The layout is the common source of the slices. A test that needs the expected values builds
    // them again from a layout with the same count.
    InlaySliceLayout layout;
    layout.count = count;
    std::vector<CORVAPLInlaySlice> slices = MakeInlaySlices(layout);
    for (CORVAPLInlaySlice& s : slices)
        s.PointLabels = {9, 0, 5, 0, 7, 0};
    return slices;
}

// The line has its own length, independent of the number of slices, and 0 gives an empty one. The
// clouds passed to SetDebugData are temporaries that are gone before Create runs, so the viewer
// has to hold copies. It deletes itself on closing, so the returned pointer is valid only until
// then.
CPLEstInlayDebugDlg* OpenViewer(const std::vector<CORVAPLInlaySlice>& slices, int linePoints = 4)
{
    auto* viewer = new CPLEstInlayDebugDlg;
    viewer->SetDebugData(MakeWorkCloud(), slices, MakeLine(linePoints));
    viewer->Create(CPLEstInlayDebugDlg::IDD);
    viewer->ShowWindow();
    return viewer;
}

// The viewer takes the number when the field loses the focus, so the text must be set before the
// notification is sent.
void Type(CPLEstInlayDebugDlg& viewer, const std::string& text)
{
    viewer.GetWindow()->SetItemText(F::IDC_SLICE_EDIT, text);
    viewer.OnCommand(F::IDC_SLICE_EDIT, NotifyKillFocus);
}

// Puts the box into the given state first and then notifies, because the viewer reads the state
// from the window.
void Click(CPLEstInlayDebugDlg& viewer, int id, int state)
{
    viewer.GetWindow()->SetCheck(id, state);
    viewer.OnCommand(id, NotifyClicked);
}

// Positions and normals are compared with a tolerance, as both go through a rotation. Colour and
// tag have to come through a transform unchanged, so they are compared exactly.
void ExpectNearPoint(const CORVAPt& got, const CORVAPt& expected, const char* what)
{
    EXPECT_NEAR(got.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, expected.z, 1e-5f) << what;
    EXPECT_NEAR(got.nx, expected.nx, 1e-5f) << what;
    EXPECT_NEAR(got.ny, expected.ny, 1e-5f) << what;
    EXPECT_NEAR(got.nz, expected.nz, 1e-5f) << what;
    EXPECT_EQ(got.colour, expected.colour) << what;
    EXPECT_EQ(got.tag, expected.tag) << what;
}

TEST(InlayEstimateViewer, CopiesSectionsCandidatesAndPointsIntoBothFramesButNotTheSecondCloud)
{
    ViewerDocument tools;
    constexpr int n = 6;
    // The slices live on the heap so that they can be destroyed before the checks. Slice 3 loses
    // its candidate cloud, a case the viewer has to copy as a null pointer without looking inside.
    auto slices = std::make_unique<std::vector<CORVAPLInlaySlice>>(EstimationSlices(n));
    (*slices)[3].Candidates.reset();
    CPLEstInlayDebugDlg* viewer = OpenViewer(*slices, 4);
    slices.reset();   // the viewer keeps its own copies

    ASSERT_EQ(viewer->GetSlices().size(), size_t{n});
    ASSERT_EQ(viewer->GetEstimationFrameSlices().size(), size_t{n});
    InlaySliceLayout layout;
    layout.count = n;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // The originals are gone by now, so the expected slice is built again from its index and
        // the same layout.
        const CORVAPLInlaySlice local = SliceFrameRecord(i, layout);
        const float* r = local.Rotation;
        const float* t = local.Translation;
        const CORVAPLInlaySlice& s = viewer->GetSlices()[static_cast<size_t>(i)];
        const CORVAPLInlaySlice& d = viewer->GetEstimationFrameSlices()[static_cast<size_t>(i)];
        // Both pointers are checked first, because the loop below looks into the clouds.
        ASSERT_TRUE(s.Section && d.Section);
        ASSERT_EQ(s.Section->GetNumPoints(), 6);
        for (size_t k = 0; k < 6; ++k) {
            ExpectNearPoint(s.Section->m_vPoints[k], local.Section->m_vPoints[k], "section");
            // The estimation-frame copy must equal the slice-frame point taken through the slice's
            // transform in the back direction, normals included.
            ExpectNearPoint(d.Section->m_vPoints[k], ToDetectionFrame(local.Section->m_vPoints[k], r, t),
                            "section back");
        }
        // The missing candidates of slice 3 stay missing in both lists, and no other slice loses
        // its own.
        EXPECT_EQ(s.Candidates != nullptr, i != 3);
        EXPECT_EQ(d.Candidates != nullptr, i != 3);
        if (i != 3)
            ExpectNearPoint(d.Candidates->m_vPoints[2], ToDetectionFrame(local.Candidates->m_vPoints[2], r, t),
                            "candidate back");
        ExpectNearPoint(s.TrackPoint, local.TrackPoint, "tracked point");
        ExpectNearPoint(d.TrackPoint, ToDetectionFrame(local.TrackPoint, r, t), "tracked point back");
        ExpectNearPoint(d.SmoothPoint, ToDetectionFrame(local.SmoothPoint, r, t), "final point back");
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(s.Rotation[k], r[k]);
        // The remaining fields do not depend on the frame, so both copies have to pass the same
        // checks.
        for (const CORVAPLInlaySlice* copy : {&s, &d}) {
            EXPECT_EQ(copy->Polyline, nullptr) << "the second cloud is not copied";
            EXPECT_TRUE(copy->PointValues.empty());
            // The labels stay matched to the section points by index, so their order must survive
            // the copying.
            EXPECT_EQ(copy->PointLabels, (std::vector<int>{9, 0, 5, 0, 7, 0}));
            EXPECT_EQ(copy->CandidateKinds, local.CandidateKinds);
            EXPECT_EQ(copy->State, 0);
            EXPECT_EQ(copy->StateIndex, 0);
        }
    }
    // The lowest and highest y come from the sections in their slice frames, and the range covers
    // all slices.
    EXPECT_FLOAT_EQ(viewer->GetYMin(), -1.5f);
    EXPECT_FLOAT_EQ(viewer->GetYMax(), 1.0f);
    const CObjPtCloud& line = viewer->GetEstimatedLine();
    // Four points become five: the viewer closes the line by repeating point 0 as point 4.
    ASSERT_EQ(line.GetNumPoints(), 5);
    EXPECT_EQ(line.m_vPoints[4].x, line.m_vPoints[0].x);
    EXPECT_EQ(line.GetDisplayMode(), dispPolyline);
    EXPECT_EQ(line.GetPointSize(), 3.0f);
    viewer->OnOK();
}

TEST(InlayEstimateViewer, OpensWithItsStatesIgnoresBox1364AndClosingLeavesTheDocumentAsItWas)
{
    ViewerDocument tools;
    RecordingView& view = tools.views.Main();
    const float centre[3] = {-1.0f, 0.5f, 2.0f};
    view.GetOpenGL().SetRotationCenter(centre);
    CPLEstInlayDebugDlg* viewer = OpenViewer(EstimationSlices(8));
    CToolWindow* window = viewer->GetWindow();
    // The axis box starts unchecked in this viewer. Of the display boxes only the sorted points,
    // the three classes and the corrected display are on.
    const std::vector<std::pair<int, int>> initial = {
        {F::IDC_NONE, 0},   {F::IDC_RAW, 0},      {F::IDC_SORTED, 1},   {F::IDC_CLASS1, 1}, {F::IDC_CLASS2, 1},
        {F::IDC_CLASS3, 1}, {F::IDC_CORRECT, 1},  {F::IDC_AXIS, 0},     {F::IDC_PL, 0},     {F::IDC_PL_FINAL, 0},
        {F::IDC_OBJECT, 0}, {F::IDC_SHOW_ALL, 0}, {F::IDC_UNDERCUT, 0},
    };
    for (const auto& [id, state] : initial)
        EXPECT_EQ(window->GetCheck(id), state) << id;
    for (CORVAObject* o : tools.objects)
        EXPECT_EQ(o->GetVisible(), 0);

    // The box 1364 neither redraws nor changes the slice.
    Type(*viewer, "3");
    // The counter is read after the entry of slice 3, so a redraw caused by that entry is not
    // counted here.
    int updates = tools.views.updates;
    Click(*viewer, F::IDC_UNDERCUT, 1);
    EXPECT_EQ(tools.views.updates, updates);
    EXPECT_EQ(viewer->GetCurrentSlice(), 3);
    // The other boxes redraw.
    Click(*viewer, F::IDC_CLASS2, 0);
    // Still measured from the value before the click on 1364, so the single redraw belongs to the
    // class box alone.
    EXPECT_EQ(tools.views.updates, updates + 1);

    // "Object": a copy of the working cloud moved into slice 3's frame,
    // normals rotated, colours and tags kept.
    Click(*viewer, F::IDC_OBJECT, 1);
    // Slice 3 is current from the entry above, so its rotation and translation give the expected
    // positions.
    const CORVAPLInlaySlice& s = viewer->GetSlices()[3];
    ASSERT_EQ(viewer->GetSliceFrameObject().GetNumPoints(), 36);
    for (size_t k = 0; k < 36; k += 5)
        ExpectNearPoint(viewer->GetSliceFrameObject().m_vPoints[k],
                        ToSliceFrame(viewer->GetObjectCloud().m_vPoints[k], s.Rotation, s.Translation), "object");
    // The slider unchecks it while one slice is shown.
    window->SetSliderPos(F::IDC_SLIDER, 6);
    viewer->OnCommand(F::IDC_SLIDER, NotifyScroll);
    EXPECT_EQ(window->GetCheck(F::IDC_OBJECT), 0);

    // Read again right before closing, since the clicks and the slider above may have redrawn.
    updates = tools.views.updates;
    viewer->OnOK();
    EXPECT_EQ(tools.views.updates, updates) << "no refit of its own on closing";
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The viewer is gone here. The checks go through the document's objects and the view, which
    // outlive it.
    EXPECT_EQ(tools.objects[0]->GetVisible(), 1);
    EXPECT_EQ(tools.objects[1]->GetVisible(), 0);
    EXPECT_EQ(tools.objects[2]->GetVisible(), 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(view.rotationCentre[k], centre[k]);
}

TEST(InlayEstimateViewer, WithoutSlicesNothingIsShownAndObjectBuildsNothing)
{
    ViewerDocument tools;
    CPLEstInlayDebugDlg* viewer = OpenViewer({}, 0);
    Type(*viewer, "4");
    // Any number typed gives -1 when there is nothing to choose from, and the calls below must
    // cope with that index.
    EXPECT_EQ(viewer->GetCurrentSlice(), -1);
    Click(*viewer, F::IDC_OBJECT, 1);
    EXPECT_EQ(viewer->GetSliceFrameObject().GetNumPoints(), 0);
    float box[6];
    EXPECT_FALSE(viewer->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    // An empty line stays empty. There is no first point to repeat, so no closing point is added.
    EXPECT_EQ(viewer->GetEstimatedLine().GetNumPoints(), 0);
    // This test has no GL fixture, so with an empty list the call has to get by without a context.
    viewer->Draw();
    viewer->OnOK();
    EXPECT_EQ(tools.objects[2]->GetVisible(), 1);
}

using Rgb = std::array<int, 3>;

// Keeps the bounds of the current projection next to the GL context, so that tests can look for
// colours at coordinates of the drawing instead of pixels.
class InlayEstimateViewerDrawing : public GLTest {
protected:
    // Looks at the nine pixels around the position and accepts a difference of 2 per channel,
    // which absorbs rounding in rasterisation and colour. With the bounds 0 to 6, x = 3 falls on
    // kSize / 2. As one match is enough, a false result means that none of the nine pixels has the
    // colour.
    bool Near(float x, float y, const Rgb& colour) const
    {
        const int px = int((x - m_x0) / (m_x1 - m_x0) * kSize), py = int((y - m_y0) / (m_y1 - m_y0) * kSize);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const auto p = m_gl->ReadPixel(px + dx, py + dy);
                if (std::abs(p[0] - colour[0]) <= 2 && std::abs(p[1] - colour[1]) <= 2 &&
                    std::abs(p[2] - colour[2]) <= 2)
                    return true;
            }
        return false;
    }
    // Tests have to set the projection through this method. Calling SetupOrtho directly would
    // leave the stored bounds behind, and Near would look in the wrong place.
    void Ortho(float x0, float x1, float y0, float y1)
    {
        m_x0 = x0;
        m_x1 = x1;
        m_y0 = y0;
        m_y1 = y1;
        m_gl->SetupOrtho(x0, x1, y0, y1);
    }
    // Reads the whole picture for a byte by byte comparison. glFinish waits for the drawing to
    // complete, and with four bytes per pixel the rows need no padding at the default pack
    // alignment.
    std::vector<uint8_t> Frame() const
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        glFinish();
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // The starting bounds 0 to 1 keep the width and height from being zero, by which Near divides.
    float m_x0 = 0, m_x1 = 1, m_y0 = 0, m_y1 = 1;
};

TEST_F(InlayEstimateViewerDrawing, OneSliceWithItsClassesAndPointsInItsFrame)
{
    ViewerDocument tools;
    CPLEstInlayDebugDlg* viewer = OpenViewer(EstimationSlices(8));
    Type(*viewer, "2");
    Click(*viewer, F::IDC_CORRECT, 0);   // the classes of the section points
    Click(*viewer, F::IDC_PL, 1);
    // The list in slice frames is used, because a single slice is drawn in its own frame.
    const CORVAPLInlaySlice& s = viewer->GetSlices()[2];
    const auto& p = s.Section->m_vPoints;
    Ortho(0, 6, -3, 3);
    viewer->Draw();
    // "Sorted" draws the section points; classes 9, 5 and 7 in their colours.
    EXPECT_TRUE(Near(p[1].x, p[1].y, {255, 255, 255}));
    EXPECT_TRUE(Near(p[0].x, p[0].y, {255, 128, 128}));
    EXPECT_TRUE(Near(p[2].x, p[2].y, {128, 128, 255}));
    EXPECT_TRUE(Near(p[4].x, p[4].y, {128, 255, 128}));
    EXPECT_TRUE(Near(s.TrackPoint.x, s.TrackPoint.y, {0, 255, 255})) << "PL";
    // The final point must not be yellow yet, so that the yellow found after checking "PL fin." is
    // known to come from that box.
    EXPECT_FALSE(Near(s.SmoothPoint.x, s.SmoothPoint.y, {255, 255, 0})) << "no PL fin.";

    // The box 1364 changes nothing of the drawing.
    const std::vector<uint8_t> before = Frame();
    Click(*viewer, F::IDC_UNDERCUT, 1);
    Ortho(0, 6, -3, 3);
    viewer->Draw();
    EXPECT_EQ(Frame(), before);

    Click(*viewer, F::IDC_PL_FINAL, 1);
    Ortho(0, 6, -3, 3);
    viewer->Draw();
    // The final point becomes yellow. The sample 0.35 to its right lies within the arrow of length
    // 0.5, far enough from the point itself to show the arrow's own colour.
    EXPECT_TRUE(Near(s.SmoothPoint.x, s.SmoothPoint.y, {255, 255, 0}));
    // Its direction (0.5, 0) in orange.
    EXPECT_TRUE(Near(s.SmoothPoint.x + 0.35f, s.SmoothPoint.y, {255, 128, 0}));
    viewer->OnOK();
}

TEST_F(InlayEstimateViewerDrawing, AllSlicesWithSortedOnlyDrawEverySectionTheCurrentInYellow)
{
    ViewerDocument tools;
    std::vector<CORVAPLInlaySlice> slices = EstimationSlices(8);
    // Without labels no point has a class colour, so the sections must be drawn from the sorted
    // points alone, and empty label lists have to be accepted.
    for (CORVAPLInlaySlice& s : slices)
        s.PointLabels.clear();
    CPLEstInlayDebugDlg* viewer = OpenViewer(slices);
    Type(*viewer, "5");
    // "Show all" comes first because it changes other boxes itself. The clicks after it then
    // settle what is drawn.
    Click(*viewer, F::IDC_SHOW_ALL, 1);
    Click(*viewer, F::IDC_OBJECT, 0);
    Click(*viewer, F::IDC_NONE, 0);
    Click(*viewer, F::IDC_SORTED, 1);
    Click(*viewer, F::IDC_CORRECT, 0);
    Ortho(-6, 6, -6, 6);
    viewer->Draw();
    for (int i = 0; i < 8; ++i) {
        const CORVAPLInlaySlice& d = viewer->GetEstimationFrameSlices()[static_cast<size_t>(i)];
        // The list in the estimation frame is used, since this is the frame in which all slices
        // are drawn together.
        const CORVAPt& p = d.Section->m_vPoints[5];
        EXPECT_TRUE(Near(p.x, p.y, i == 5 ? Rgb{255, 255, 0} : Rgb{255, 255, 255})) << i;
    }
    // "PL": the closed strip through the tracked points, also from slice 7 back to 0.
    Click(*viewer, F::IDC_PL, 1);
    // The sections are switched off so that their points cannot cover the strip.
    Click(*viewer, F::IDC_SORTED, 0);
    Ortho(-6, 6, -6, 6);
    viewer->Draw();
    // The midpoint between the tracked points of the last and the first slice is coloured only if
    // the strip is closed. An open strip through slices 0 to 7 would leave it black.
    const CORVAPt& a = viewer->GetEstimationFrameSlices()[7].TrackPoint;
    const CORVAPt& b = viewer->GetEstimationFrameSlices()[0].TrackPoint;
    EXPECT_TRUE(Near((a.x + b.x) / 2, (a.y + b.y) / 2, {0, 255, 255}));
    viewer->OnOK();
}

}   // namespace
