// The detection debug viewer headless, through the tool protocol, on the
// slices of a real detection run on the synthetic stump: opening hides the
// document and closing gives each object its own visibility back, the slice
// field and slider clamp into the slices, "Show all" switches the boxes and
// the extent, the copies are the viewer's own, track points wrap around the
// ring, and what the overlay draws in a headless GL context.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CSharedData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "prepline/detection/CORVAPLDetection.h"
#include "prepline/dialogs/CPLDebugDlg.h"
#include "prepline/dialogs/PLViewerDrawing.h"
#include "support/GLContext.h"
#include "support/StumpShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using namespace orvena::test;
using F = CPLViewerFrame;

// One detection run on the stump mesh, 80 slices: its slices, the working
// cloud and the final line in the detection frame.
struct DetectionRun {
    // One record per slice. Tracking fills in the tracked and final points, and entry i belongs to
    // point i of the line below.
    std::vector<CORVAPLSlice> slices;
    // The mesh's vertices in the detection frame, in the mesh's own order, so an index into this
    // cloud is also a vertex index.
    CObjPtCloud work;
    CObjPtCloud line;
};

// The run is built on the first call and then shared by the tests of this process. It is handed
// out as const, so a test that needs other slices has to copy them first, as the test of the
// copies does before it adds an undercut point.
const DetectionRun& Detection()
{
    // The lambda returns a value, so it can use only EXPECT checks: gtest's ASSERT macros need a
    // function returning void. A failing detection is therefore reported in whichever test asks
    // first, and the run goes on to be used.
    static const DetectionRun run = [] {
        DetectionRun r;
        StumpShape shape;
        // The centre at (4, -2) keeps the stump's axis away from the world origin. Points left in
        // world coordinates by mistake would then miss the checks that measure the shoulder radius
        // about the axis of the detection frame.
        shape.centreX = 4.0f;
        shape.centreY = -2.0f;
        CObjTriMesh stump = MakeStumpMesh(shape, 120, 0.05f);
        CORVAPLDetection detector;
        CObjPtCloud world;
        EXPECT_EQ(detector.DetectPrepLineCurve(&stump, 80, world), 0);
        // The saved slices as analysed, tracked again: the tracked and final
        // points, and the line in the detection frame.
        detector.RestoreSlices(r.slices);
        // The two limits and the frame read below are members that the detection run above leaves
        // in the detector, so this call and the transform must come after it.
        EXPECT_EQ(detector.TrackPrepLine(r.slices, r.line, detector.m_fTopLimit, detector.m_fBottomLimit, false, false,
                                         false, -1),
                  0);
        const float* R = detector.m_fFrameRotation;
        const float* t = detector.m_fFrameTranslation;
        // The viewer expects its working cloud in the detection frame, so the vertices go through
        // the same rotation and translation that the detector used.
        for (const CORVAPt& p : stump.m_vPoints)
            r.work.AddPoint(orvena::pldraw::ToSliceFrame(p, R, t));
        return r;
    }();
    return run;
}

// Three document objects, the middle one hidden.
struct ViewerDocument : ToolDocument {
    // The visibilities come out as 1, 0, 1. A viewer that simply showed everything on closing
    // would turn the middle object on and fail, which three visible objects could not reveal.
    ViewerDocument()
    {
        for (int i = 0; i < 3; ++i) {
            auto* cloud = new CObjPtCloud;
            cloud->AddPoint(CORVAPt{});
            doc.AddObject(nullptr, cloud, 0);
            cloud->SetVisible(i == 1 ? 0 : 1);
            objects.push_back(cloud);
        }
    }
    // Plain pointers in the order of insertion, kept only for reading the visibility. This vector
    // frees nothing.
    std::vector<CORVAObject*> objects;
};

// The data goes in before Create, so the window opens with the slices already there. The viewer
// lives on the heap because it deletes itself on OnOK or OnCancel: each test has to end with one
// of the two and must not use the pointer afterwards.
CPLDebugDlg* OpenViewer(const std::vector<CORVAPLSlice>& slices,
                        const std::vector<std::unique_ptr<CObjPtCloud>>* runs = nullptr)
{
    auto* viewer = new CPLDebugDlg;
    viewer->SetDebugData(Detection().work, slices, Detection().line, runs);
    viewer->Create(CPLDebugDlg::IDD);
    viewer->ShowWindow();
    return viewer;
}

// Setting the text alone is not an entry. The kill focus notification makes the viewer read the
// field, clamp the number and write the result back.
void Type(CPLDebugDlg& viewer, const std::string& text)
{
    viewer.GetWindow()->SetItemText(F::IDC_SLICE_EDIT, text);
    viewer.OnCommand(F::IDC_SLICE_EDIT, NotifyKillFocus);
}

// Sets the given state instead of toggling. A click with the state the box already has still sends
// its notification.
void Click(CPLDebugDlg& viewer, int id, int state)
{
    viewer.GetWindow()->SetCheck(id, state);
    viewer.OnCommand(id, NotifyClicked);
}

TEST(PLDebugViewer, OpeningHidesTheDocumentAndClosingGivesEachObjectItsOwnVisibilityBack)
{
    ASSERT_EQ(Detection().slices.size(), 80u);
    ViewerDocument tools;
    RecordingView& view = tools.views.Main();
    // The view starts from another projection, so the check for XY below can pass only if opening
    // the viewer switched it.
    view.OnViewXZProjection();
    const float centre[3] = {1.0f, 2.0f, 3.0f};
    // An unusual centre that closing has to bring back. It is compared number by number at the end
    // of the test.
    view.GetOpenGL().SetRotationCenter(centre);

    CPLDebugDlg* viewer = OpenViewer(Detection().slices);
    CToolWindow* window = viewer->GetWindow();
    EXPECT_EQ(tools.views.Current(), viewer);
    EXPECT_EQ(viewer->GetCurrentSlice(), 0);
    EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), "0");
    EXPECT_EQ(window->GetSliderPos(F::IDC_SLIDER), 0);
    // The states on opening: the sorted points, the three classes, the corrected display and the
    // axis are on, everything else is off.
    const std::vector<std::pair<int, int>> initial = {
        {F::IDC_NONE, 0},   {F::IDC_RAW, 0},      {F::IDC_SORTED, 1},   {F::IDC_CLASS1, 1}, {F::IDC_CLASS2, 1},
        {F::IDC_CLASS3, 1}, {F::IDC_CORRECT, 1},  {F::IDC_AXIS, 1},     {F::IDC_PL, 0},     {F::IDC_PL_FINAL, 0},
        {F::IDC_OBJECT, 0}, {F::IDC_SHOW_ALL, 0}, {F::IDC_UNDERCUT, 0},
    };
    for (const auto& [id, state] : initial)
        EXPECT_EQ(window->GetCheck(id), state) << id;
    for (CORVAObject* o : tools.objects)
        EXPECT_EQ(o->GetVisible(), 0);
    // The viewer keeps the states as they were before it hid the objects, in document order. These
    // are the values it writes back on closing.
    EXPECT_EQ(viewer->Frame().GetSavedVisibility(), (std::vector<int>{1, 0, 1}));
    float towardEye[3];
    view.GetViewDirection(towardEye);
    // In the XY projection the direction toward the eye is +z, so its third component is 1.
    EXPECT_NEAR(towardEye[2], 1.0f, 1e-5f) << "XY projection";
    EXPECT_GE(tools.views.updates, 1);

    // The redraw-only boxes, "U-Cut" included.
    for (int id : {F::IDC_CLASS1, F::IDC_UNDERCUT, F::IDC_RAW, F::IDC_AXIS}) {
        // The count must rise by exactly one per click. IDC_CLASS1 is already checked, so this
        // also shows that a click redraws without a change of state.
        const int before = tools.views.updates;
        Click(*viewer, id, 1);
        EXPECT_EQ(tools.views.updates, before + 1) << id;
    }

    // A new object while the viewer is open keeps its state; the document's own come back.
    auto* added = new CObjPtCloud;
    tools.doc.AddObject(nullptr, added, 0);
    viewer->OnCancel();   // the viewer deletes itself
    // From here on only the document and the view are read, because the viewer no longer exists.
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.objects[0]->GetVisible(), 1);
    EXPECT_EQ(tools.objects[1]->GetVisible(), 0);
    EXPECT_EQ(tools.objects[2]->GetVisible(), 1);
    EXPECT_EQ(added->GetVisible(), 1);
    // At least one recorded call is needed first, otherwise the comparison below would read a
    // centre that nobody had set.
    ASSERT_GE(view.rotationCentreSets, 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(view.rotationCentre[k], centre[k]);
}

TEST(PLDebugViewer, SliceFieldAndSliderClampIntoTheSlicesAndUncheckObjectUnlessShowAll)
{
    ViewerDocument tools;
    CPLDebugDlg* viewer = OpenViewer(Detection().slices);
    CToolWindow* window = viewer->GetWindow();
    struct Entry {
        const char* text;
        int slice;
    };
    // The order of the entries matters. "abc" holds no number and keeps the slice of the entry
    // before it, 12. " 7x" is read up to the first character that is no digit, giving 7.
    // 99999999999 does not fit into 32 bits and still ends at the last slice, 79. The last entry
    // leaves slice 3 current, which the "Object" check below relies on.
    const std::vector<Entry> entries = {
        {"999", 79}, {"-5", 0}, {"12", 12}, {"abc", 12}, {" 7x", 7}, {"80", 79}, {"99999999999", 79}, {"+3", 3},
    };
    for (const Entry& e : entries) {
        Type(*viewer, e.text);
        EXPECT_EQ(viewer->GetCurrentSlice(), e.slice) << e.text;
        // The field shows the clamped number, not the typed text: "999" turns into "79".
        EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), std::to_string(e.slice)) << e.text;
        EXPECT_EQ(window->GetSliderPos(F::IDC_SLIDER), e.slice) << e.text;
    }

    // "Object" builds the working cloud in the current slice's frame.
    Click(*viewer, F::IDC_OBJECT, 1);
    const CORVAPLSlice& s = Detection().slices[3];
    ASSERT_EQ(viewer->GetSliceFrameObject().GetNumPoints(), Detection().work.GetNumPoints());
    // Every 97th point is enough, since one transform applies to the whole cloud. The equal counts
    // asserted above keep the index valid in both clouds.
    for (size_t i = 0; i < Detection().work.m_vPoints.size(); i += 97) {
        const CORVAPt expected = orvena::pldraw::ToSliceFrame(Detection().work.m_vPoints[i], s.SliceRotation,
                                                              s.SliceTranslation);
        const CORVAPt& got = viewer->GetSliceFrameObject().m_vPoints[i];
        EXPECT_NEAR(got.x, expected.x, 1e-5f);
        EXPECT_NEAR(got.y, expected.y, 1e-5f);
        EXPECT_NEAR(got.z, expected.z, 1e-5f);
        // Only the position is carried over. The copy gets one fixed colour, and the normal and
        // tag stay at zero.
        EXPECT_EQ(got.colour, 0x00D0D0C0u);
        EXPECT_EQ(got.nx, 0.0f);
        EXPECT_EQ(got.tag, 0);
    }

    // The slider: "Object" goes off with "Show all" off ...
    window->SetSliderPos(F::IDC_SLIDER, 40);
    viewer->OnCommand(F::IDC_SLIDER, NotifyScroll);
    EXPECT_EQ(viewer->GetCurrentSlice(), 40);
    EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), "40");
    // The object was built for slice 3 and would be in the wrong frame for slice 40, so the box
    // goes off along with the change of slice.
    EXPECT_EQ(window->GetCheck(F::IDC_OBJECT), 0);
    // ... and stays on with it.
    Click(*viewer, F::IDC_SHOW_ALL, 1);
    // Nobody clicked "Object" here: switching on "Show all" checks it.
    EXPECT_EQ(window->GetCheck(F::IDC_OBJECT), 1);
    window->SetSliderPos(F::IDC_SLIDER, 41);
    viewer->OnCommand(F::IDC_SLIDER, NotifyScroll);
    EXPECT_EQ(viewer->GetCurrentSlice(), 41);
    EXPECT_EQ(window->GetCheck(F::IDC_OBJECT), 1);
    Type(*viewer, "5");
    EXPECT_EQ(window->GetCheck(F::IDC_OBJECT), 1);
    viewer->OnOK();
}

TEST(PLDebugViewer, ShowAllSwitchesTheBoxesTheProjectionAndTheExtent)
{
    ViewerDocument tools;
    CPLDebugDlg* viewer = OpenViewer(Detection().slices);
    CToolWindow* window = viewer->GetWindow();
    Type(*viewer, "20");
    float box[6];
    // With one slice shown, the extent is the box of that slice's raw section in its own frame.
    // The assertion matters because the six values are not initialised before the call.
    ASSERT_TRUE(viewer->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    float raw[6];
    // The comparison is exact, so the extent must be the section's box without a margin.
    viewer->GetSlices()[20].SliceCloud->GetBoundingBox(raw[0], raw[1], raw[2], raw[3], raw[4], raw[5]);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(box[k], raw[k]);

    // Starting from YZ again makes the switch to XY by "Show all" visible in the direction checked
    // below.
    tools.views.Main().OnViewYZProjection();
    const int before = tools.views.updates;
    Click(*viewer, F::IDC_SHOW_ALL, 1);
    EXPECT_EQ(viewer->Frame().GetShowAll(), 1);
    EXPECT_EQ(window->GetCheck(F::IDC_NONE), 1);
    EXPECT_EQ(window->GetCheck(F::IDC_RAW), 0);
    EXPECT_EQ(window->GetCheck(F::IDC_SORTED), 0);
    EXPECT_EQ(window->GetCheck(F::IDC_OBJECT), 1);
    // Several boxes change at once, yet the whole switch costs a single redraw.
    EXPECT_EQ(tools.views.updates, before + 1);
    float towardEye[3];
    tools.views.Main().GetViewDirection(towardEye);
    EXPECT_NEAR(towardEye[2], 1.0f, 1e-5f);
    ASSERT_TRUE(viewer->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    float all[6];
    // With all slices shown, the extent is the box of the working cloud, which lies in the
    // detection frame like the slices then drawn.
    viewer->GetObjectCloud().GetBoundingBox(all[0], all[1], all[2], all[3], all[4], all[5]);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(box[k], all[k]);

    // Going back restores the states of opening for these four boxes, whatever was checked before.
    Click(*viewer, F::IDC_SHOW_ALL, 0);
    EXPECT_EQ(window->GetCheck(F::IDC_NONE), 0);
    EXPECT_EQ(window->GetCheck(F::IDC_RAW), 0);
    EXPECT_EQ(window->GetCheck(F::IDC_SORTED), 1);
    EXPECT_EQ(window->GetCheck(F::IDC_OBJECT), 0);
    viewer->OnOK();
}

TEST(PLDebugViewer, TheCopiesAreTheViewersOwnInBothFrames)
{
    ViewerDocument tools;
    const size_t n = Detection().slices.size();
    std::vector<std::unique_ptr<CObjPtCloud>> runs;
    // Makes four clouds, two sides for each length: 0 and 1 have one point per slice, 2 and 3 have
    // seven points. The length decides below whether a curve counts as closed.
    for (size_t count : {n, size_t{7}}) {
        for (int side = 0; side < 2; ++side) {
            auto run = std::make_unique<CObjPtCloud>();
            for (size_t i = 0; i < count; ++i)
                run->AddPoint(Detection().slices[i].TrackedPoint);
            runs.push_back(std::move(run));
        }
    }
    // A separate heap copy that can be destroyed before the checks. The extra undercut point in
    // slice 5 must turn up again in the detection-frame copy at the end of the test.
    auto slices = std::make_unique<std::vector<CORVAPLSlice>>(Detection().slices);
    (*slices)[5].UndercutCloud.AddPoint(CORVAPt{});
    CPLDebugDlg* viewer = OpenViewer(*slices, &runs);
    // Everything passed in is released before the viewer is read. If it had kept a reference
    // instead of a copy, the checks below would run on freed memory.
    slices.reset();
    runs.clear();

    const CObjPtCloud& line = viewer->GetFinalLine();
    // The viewer closes the line by repeating the first point at the end, so a line of 80 points
    // is held as 81.
    ASSERT_EQ(line.GetNumPoints(), Detection().line.GetNumPoints() + 1);
    EXPECT_EQ(line.m_vPoints.back().x, line.m_vPoints.front().x);
    EXPECT_EQ(line.m_vPoints.back().y, line.m_vPoints.front().y);
    EXPECT_EQ(line.GetDisplayMode(), dispPolyline);
    EXPECT_EQ(line.GetPointSize(), 3.0f);

    ASSERT_EQ(viewer->GetRuns().size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(viewer->GetRuns()[k].GetDisplayMode(), dispPolyline);
        EXPECT_EQ(viewer->GetRuns()[k].GetPointSize(), 2.0f);
        // A run with as many points as there are slices goes all the way round and is drawn
        // closed, which holds for k = 0 and 1. The runs of seven points end somewhere on the ring
        // and stay open.
        EXPECT_EQ((viewer->GetRuns()[k].m_cDrawFlags & CObjPtCloud::drawClosed) != 0, k < 2);
    }

    // The range is taken over the raw sections of all slices in their slice frames, not just the
    // current one, and has to match exactly.
    float ymin = 1e30f, ymax = -1e30f;
    for (const CORVAPLSlice& s : Detection().slices)
        for (const CORVAPt& p : s.SliceCloud->m_vPoints) {
            ymin = std::min(ymin, p.y);
            ymax = std::max(ymax, p.y);
        }
    EXPECT_EQ(viewer->GetYMin(), ymin);
    EXPECT_EQ(viewer->GetYMax(), ymax);

    // Detection-frame copies map back onto the slice-frame points.
    ASSERT_EQ(viewer->GetDetectionFrameSlices().size(), n);
    for (size_t i = 0; i < n; i += 9) {
        const CORVAPLSlice& s = viewer->GetSlices()[i];
        const CORVAPLSlice& d = viewer->GetDetectionFrameSlices()[i];
        // The clouds are held by pointers, so they are checked before the lines below look inside.
        ASSERT_TRUE(d.SliceCloud && d.ProfileCloud && d.CandidateCloud);
        ASSERT_EQ(d.SliceCloud->GetNumPoints(), s.SliceCloud->GetNumPoints());
        // Different cloud objects are required: with a shared one, moving the points into the
        // detection frame would also change the slice-frame list.
        EXPECT_NE(d.SliceCloud.get(), s.SliceCloud.get());
        for (size_t j = 0; j < s.SliceCloud->m_vPoints.size(); j += 11) {
            // The check runs backwards. The detection-frame point is put through the slice's own
            // transform and must land on the original, so it does not depend on repeating the
            // viewer's forward calculation. The tolerance of 1e-4 leaves room for the rounding of
            // two transforms.
            const CORVAPt back = orvena::pldraw::ToSliceFrame(d.SliceCloud->m_vPoints[j], s.SliceRotation,
                                                              s.SliceTranslation);
            EXPECT_NEAR(back.x, s.SliceCloud->m_vPoints[j].x, 1e-4f);
            EXPECT_NEAR(back.y, s.SliceCloud->m_vPoints[j].y, 1e-4f);
            EXPECT_NEAR(back.z, s.SliceCloud->m_vPoints[j].z, 1e-4f);
        }
        // The tracked point at the shoulder radius about the axis, the final point on the line.
        EXPECT_NEAR(std::hypot(d.TrackedPoint.x, d.TrackedPoint.y), StumpShape::ShoulderRadius, 0.15f);
        // Point i of the detected line is the final point of slice i, so both must agree once the
        // slice's point is back in the detection frame.
        const CORVAPt& l = Detection().line.m_vPoints[i];
        EXPECT_NEAR(d.SmoothedPoint.x, l.x, 1e-4f);
        EXPECT_NEAR(d.SmoothedPoint.y, l.y, 1e-4f);
        EXPECT_NEAR(d.SmoothedPoint.z, l.z, 1e-4f);
        // Labels are classes and not coordinates, so both lists hold them unchanged.
        EXPECT_EQ(d.CandidateLabels, s.CandidateLabels);
        EXPECT_EQ(d.ProfileLabels, s.ProfileLabels);
    }
    EXPECT_EQ(viewer->GetDetectionFrameSlices()[5].UndercutCloud.GetNumPoints(), 1);
    viewer->OnOK();
}

TEST(PLDebugViewer, WithoutSlicesEveryEntryGivesMinusOneAndNothingIsShown)
{
    ViewerDocument tools;
    CPLDebugDlg* viewer = OpenViewer({});
    CToolWindow* window = viewer->GetWindow();
    // Opening writes "0" even when there is no slice. Only an entry turns the current slice into
    // -1.
    EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), "0");
    float box[6];
    // Even "0" is out of range here, because an empty list has no slice 0 to clamp to.
    for (const char* text : {"5", "-3", "0"}) {
        Type(*viewer, text);
        EXPECT_EQ(viewer->GetCurrentSlice(), -1) << text;
        EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), "-1") << text;
        EXPECT_FALSE(viewer->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    }
    // The current slice is -1 at this point, so the box must not use it as an index. The cloud
    // stays empty.
    Click(*viewer, F::IDC_OBJECT, 1);
    EXPECT_EQ(viewer->GetSliceFrameObject().GetNumPoints(), 0);
    viewer->Draw();   // no GL context needed: it draws nothing
    viewer->OnOK();
    EXPECT_EQ(tools.objects[0]->GetVisible(), 1);
    EXPECT_EQ(tools.objects[1]->GetVisible(), 0);
}

// A track is given by its first slice and its number of points, one per slice, and may run past
// the end of the ring. Five points from slice 78 of 80 cover 78, 79, 0, 1 and 2, so slice 1 has
// index 3, while 3 and 77 lie outside and give -1. An empty track or a ring without slices gives
// -1 as well.
TEST(PLDebugViewer, TrackPointsWrapPastTheLastSlice)
{
    struct Case {
        int first, count, slices, slice, index;
    };
    const std::vector<Case> cases = {
        {78, 5, 80, 78, 0},  {78, 5, 80, 79, 1},  {78, 5, 80, 0, 2},  {78, 5, 80, 1, 3},   {78, 5, 80, 2, 4},
        {78, 5, 80, 3, -1},  {78, 5, 80, 77, -1}, {10, 3, 80, 12, 2}, {10, 3, 80, 13, -1}, {10, 3, 80, 9, -1},
        {0, 80, 80, 79, 79}, {0, 0, 80, 0, -1},   {5, 3, 0, 5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orvena::pldraw::TrackPointIndex(c.first, c.count, c.slices, c.slice), c.index)
            << c.first << " " << c.count << " " << c.slice;
}

// A suite of its own, because gtest does not allow TEST and TEST_F under one suite name, and the
// tests above do without a GL context.
class PLDebugViewerDrawing : public GLTest {};

TEST_F(PLDebugViewerDrawing, OneSliceInItsFrameWithTheAxisTrackAndTrackedPoint)
{
    ViewerDocument tools;
    const int n = static_cast<int>(Detection().slices.size());
    CPLDebugDlg* viewer = OpenViewer(Detection().slices);
    // A track of kind 1 from slice 78 round to slice 2, 1.5 above the tracked points.
    auto part = std::make_unique<SharedTrackPart>();
    // The part's id is the slice of its first point. Together with the five points it covers
    // slices 78, 79, 0, 1 and 2.
    part->id = 78;
    part->kind = 1;
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int k = 0; k < 5; ++k) {
        // Track points are given in the detection frame, and the viewer has to bring them into the
        // slice frame itself. The modulo takes k = 2 to slice 0.
        CORVAPt p = viewer->GetDetectionFrameSlices()[static_cast<size_t>((78 + k) % n)].TrackedPoint;
        // The axis direction z of the detection frame is y in a slice frame, so the point shows up
        // 1.5 above the tracked point in the picture, where the sampled position below expects it.
        p.z += 1.5f;
        cloud->AddPoint(p);
    }
    part->cloud = std::move(cloud);
    // The track is added after the viewer was opened, so it appears only if the viewer looks at
    // the shared data later than that.
    tools.app.m_SharedData.m_vTrackParts.push_back(std::move(part));

    Type(*viewer, "1");
    // The section points and classes are switched off so that they cannot colour the pixels
    // sampled below.
    for (int id : {F::IDC_SORTED, F::IDC_CLASS1, F::IDC_CLASS2, F::IDC_CLASS3})
        Click(*viewer, id, 0);
    const CORVAPt tracked = viewer->GetSlices()[1].TrackedPoint;
    // Looking at the slice plane: x from -6 to 6 and y from y0 to y0 + 12 over 64 pixels.
    const float y0 = viewer->GetYMin() - 1.0f;
    // Maps slice coordinates to a pixel by cutting off the fraction. The axis sample at x = 0 and
    // y0 + 4 gives 6 / 12 * 64 = 32 and 4 / 12 * 64 = 21.
    auto pixelOf = [y0](float x, float y) {
        return std::pair<int, int>{int((x + 6) / 12 * 64), int((y - y0) / 12 * 64)};
    };
    const auto [ax, ay] = pixelOf(0.0f, y0 + 4.0f);
    const auto [tx, ty] = pixelOf(tracked.x, tracked.y);
    const auto [sx, sy] = pixelOf(tracked.x, tracked.y + 1.5f);

    m_gl->SetupOrtho(-6, 6, y0, y0 + 12);
    viewer->Draw();
    EXPECT_NEAR(m_gl->ReadPixel(ax, ay)[1], 128, 1) << "the axis in green";
    // These two pixels must be black first. Otherwise the colours found after checking "PL" could
    // come from something else.
    EXPECT_EQ(m_gl->ReadPixel(tx, ty)[1], 0) << "no tracked point without PL";
    EXPECT_EQ(m_gl->ReadPixel(sx, sy)[0], 0) << "no track point without PL";

    Click(*viewer, F::IDC_PL, 1);
    Click(*viewer, F::IDC_AXIS, 0);
    // The projection is set up again before each drawing. The black axis pixel expected below can
    // only be found if the earlier picture is gone.
    m_gl->SetupOrtho(-6, 6, y0, y0 + 12);
    viewer->Draw();
    EXPECT_EQ(m_gl->ReadPixel(ax, ay)[1], 0) << "no axis";
    const auto cyan = m_gl->ReadPixel(tx, ty);
    EXPECT_EQ(cyan[0], 0);
    EXPECT_EQ(cyan[1], 255);
    EXPECT_EQ(cyan[2], 255);
    // The shared track's point with index 3 is the one on slice 1.
    const auto red = m_gl->ReadPixel(sx, sy);
    EXPECT_EQ(red[0], 255);
    EXPECT_NEAR(red[1], 64, 1);

    viewer->OnOK();
    EXPECT_EQ(tools.objects[0]->GetVisible(), 1);
}

TEST_F(PLDebugViewerDrawing, AllSlicesInTheDetectionFrameAndNothingWithoutASlice)
{
    ViewerDocument tools;
    CPLDebugDlg* viewer = OpenViewer(Detection().slices);
    Click(*viewer, F::IDC_SHOW_ALL, 1);
    // "Object" has to be switched off after "Show all", which checks it. In the other order the
    // cloud would be drawn and could cover the ring.
    Click(*viewer, F::IDC_OBJECT, 0);
    Click(*viewer, F::IDC_AXIS, 0);
    for (int id : {F::IDC_CLASS1, F::IDC_CLASS2, F::IDC_CLASS3})
        Click(*viewer, id, 0);
    Click(*viewer, F::IDC_PL, 1);
    // Looking down the axis: x and y from -5 to 5.
    m_gl->SetupOrtho(-5, 5, -5, 5);
    viewer->Draw();
    // The tracked ring at the shoulder radius in cyan; the axis gets at most
    // the current slice's raw section (yellow, highlighted).
    const float r = StumpShape::ShoulderRadius;
    int cyan = 0;
    // Eight directions about 45 degrees apart, starting at 0.3 rad, so a gap in the ring on one
    // side would be noticed.
    for (int k = 0; k < 8; ++k) {
        const float a = 0.3f + k * 0.785f;
        const int x = int((r * std::cos(a) + 5) / 10 * 64), y = int((r * std::sin(a) + 5) / 10 * 64);
        // The neighbouring pixels count too, since rounding may put a thin line one pixel beside
        // the calculated place.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const auto p = m_gl->ReadPixel(x + dx, y + dy);
                if (p[0] == 0 && p[1] == 255 && p[2] == 255) {
                    ++cyan;
                    // Setting both counters to 2 ends both loops, so a direction counts once at
                    // most and the total cannot exceed 8.
                    dx = dy = 2;
                }
            }
    }
    EXPECT_EQ(cyan, 8);
    // Pixel (32, 32) is the origin, where the axis would be. Only blue is tested, because the
    // yellow of the highlighted section has none.
    EXPECT_EQ(m_gl->ReadPixel(32, 32)[2], 0);

    viewer->OnOK();

    // Without slices nothing is drawn.
    CPLDebugDlg* empty = OpenViewer({});
    // "PL" is switched on so that the drawing would have a reason to go through the tracked points
    // of the empty list.
    Click(*empty, F::IDC_PL, 1);
    m_gl->SetupOrtho(-5, 5, -5, 5);
    empty->Draw();
    for (int y = 0; y < kSize; y += 4)
        for (int x = 0; x < kSize; x += 4)
            ASSERT_EQ(m_gl->ReadPixel(x, y)[1], 0) << x << " " << y;
    empty->OnOK();
}

TEST_F(PLDebugViewerDrawing, AnOpenRunGetsEndConnectorsAndARunAllRoundNone)
{
    ViewerDocument tools;
    const size_t n = Detection().slices.size();
    // Builds a cloud of the wanted length by repeating the last pair: three pairs and a count of 7
    // give the last position five times. The list must not be empty, since the index of the last
    // pair would wrap around.
    auto cloudOf = [](std::vector<std::array<float, 2>> xy, size_t count) {
        auto cloud = std::make_unique<CObjPtCloud>();
        for (size_t i = 0; i < count; ++i) {
            CORVAPt p;
            p.x = xy[std::min(i, xy.size() - 1)][0];
            p.y = xy[std::min(i, xy.size() - 1)][1];
            cloud->AddPoint(p);
        }
        return cloud;
    };
    // The viewer takes the clouds in twos, as the two border curves of one run. Here these are the
    // two curves of 7 points and then the two with a point for each of the 80 slices.
    std::vector<std::unique_ptr<CObjPtCloud>> runs;
    // Open: 7 points each, first points (-4, 4) and (-4, 3).
    runs.push_back(cloudOf({{-4.0f, 4.0f}, {-3.0f, 4.0f}, {-2.0f, 4.0f}}, 7));
    runs.push_back(cloudOf({{-4.0f, 3.0f}, {-3.0f, 3.0f}, {-2.0f, 3.0f}}, 7));
    // All round: one point per slice, first points (3, -4) and (3, -3).
    runs.push_back(cloudOf({{3.0f, -4.0f}, {4.5f, -4.5f}}, n));
    runs.push_back(cloudOf({{3.0f, -3.0f}, {4.5f, -2.5f}}, n));
    CPLDebugDlg* viewer = OpenViewer(Detection().slices, &runs);
    Click(*viewer, F::IDC_SHOW_ALL, 1);
    for (int id : {F::IDC_OBJECT, F::IDC_AXIS, F::IDC_CLASS1, F::IDC_CLASS2, F::IDC_CLASS3})
        Click(*viewer, id, 0);
    // The point (-4, 3.5) becomes pixel (6, 54). It lies halfway between the first points of the
    // open run's two curves, where only a connector can pass.
    auto pixel = [&](float x, float y) { return m_gl->ReadPixel(int((x + 5) / 10 * 64), int((y + 5) / 10 * 64)); };

    m_gl->SetupOrtho(-5, 5, -5, 5);
    viewer->Draw();
    // The same pixel is sampled before and after "U-Cut", so the colour found later must come from
    // the runs.
    EXPECT_EQ(pixel(-4.0f, 3.5f)[0], 0) << "no runs without U-Cut";

    Click(*viewer, F::IDC_UNDERCUT, 1);
    m_gl->SetupOrtho(-5, 5, -5, 5);
    viewer->Draw();
    const auto connector = pixel(-4.0f, 3.5f);
    EXPECT_EQ(connector[0], 255);
    EXPECT_NEAR(connector[1], 128, 1);
    EXPECT_NEAR(connector[2], 191, 1);
    EXPECT_EQ(pixel(-3.0f, 4.0f)[0], 255) << "the run's border curve";
    // The point (3, -3.5) is the corresponding place between the first points of the closed run. A
    // ring has no ends to join, so it stays black.
    EXPECT_EQ(pixel(3.0f, -3.5f)[0], 0) << "no connector on a run all round";
    viewer->OnOK();
}

}   // namespace
