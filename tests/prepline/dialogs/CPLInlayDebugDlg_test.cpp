// The inlay detection debug viewer headless, through the tool protocol, on
// hand-made slices: what each data variant copies into the slice-frame and
// the detection-frame lists (and the plane sections only in variant 2),
// opening and closing, the "Planes" switch between the two lists, and what
// the overlay draws for each variant in a headless GL context.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "InlayViewerSlices.h"
#include "core/CSharedData.h"
#include "objects/CObjPtCloud.h"
#include "prepline/dialogs/CPLInlayDebugDlg.h"
#include "prepline/dialogs/PLViewerDrawing.h"
#include "support/GLContext.h"
#include "support/ToolTestSupport.h"

namespace {

using namespace orvena::test;
using orvena::pldraw::ToDetectionFrame;
using orvena::pldraw::ToSliceFrame;
using F = CPLViewerFrame;
constexpr int kPlanes = CPLInlayDebugDlg::IDC_PLANES;

// Three document objects, the middle one hidden.
struct ViewerDocument : ToolDocument {
    // The default point size 2 is the base of the widths measured in the drawing tests, for
    // example 2 + 3 = 5 and 2 + 5 = 7 pixels. The hidden middle object shows whether closing a
    // viewer restores each object's own visibility or simply shows them all.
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
    // The same objects in document order, not owned here. They are compared with the document
    // after closing.
    std::vector<CORVAObject*> objects;
};

// The data is set before Create, so the viewer opens with its slices already there. It works on
// copies, hence temporaries are fine as arguments. Callers end the viewer with OnOK or OnCancel
// while the ViewerDocument still exists, and do not delete it. Without planes the viewer gets a
// null pointer.
CPLInlayDebugDlg* OpenViewer(const std::vector<CORVAPLInlaySlice>& slices, int variant,
                             const std::vector<CORVAPLInlaySlice>* planes = nullptr, int linePoints = 5)
{
    auto* viewer = new CPLInlayDebugDlg;
    viewer->SetDebugData(MakeWorkCloud(), slices, MakeLine(linePoints), variant, planes);
    viewer->Create(CPLInlayDebugDlg::IDD);
    viewer->ShowWindow();
    return viewer;
}

// Setting the text alone changes nothing in the viewer; the field is read when it loses the focus.
void Type(CPLInlayDebugDlg& viewer, const std::string& text)
{
    viewer.GetWindow()->SetItemText(F::IDC_SLICE_EDIT, text);
    viewer.OnCommand(F::IDC_SLICE_EDIT, NotifyKillFocus);
}

// The box gets its new state first and the command follows, as the handler reads the state from
// the window. The state is set, not toggled, so clicking twice with the same value leaves the box
// as it is.
void Click(CPLInlayDebugDlg& viewer, int id, int state)
{
    viewer.GetWindow()->SetCheck(id, state);
    viewer.OnCommand(id, NotifyClicked);
}

// Compares positions only, within 1e-5 because the points may have been rotated back and forth.
// The ASSERTs leave just this function: the calling test goes on after a failure here.
void ExpectSamePoints(const CObjPtCloud* got, const CObjPtCloud& expected, const char* what)
{
    ASSERT_NE(got, nullptr) << what;
    ASSERT_EQ(got->GetNumPoints(), expected.GetNumPoints()) << what;
    for (size_t k = 0; k < expected.m_vPoints.size(); ++k) {
        EXPECT_NEAR(got->m_vPoints[k].x, expected.m_vPoints[k].x, 1e-5f) << what << " " << k;
        EXPECT_NEAR(got->m_vPoints[k].y, expected.m_vPoints[k].y, 1e-5f) << what << " " << k;
        EXPECT_NEAR(got->m_vPoints[k].z, expected.m_vPoints[k].z, 1e-5f) << what << " " << k;
    }
}

// Stricter than the comparison of clouds: normals are compared too, and colour and tag must match
// exactly, since a change of frame has no reason to touch them.
void ExpectSamePoint(const CORVAPt& got, const CORVAPt& expected, const char* what)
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

// Returns the cloud by value, so the expected points do not depend on the lifetime of what
// BackToDetection hands back.
CObjPtCloud BackCloud(const CObjPtCloud& cloud, const float* r, const float* t)
{
    return *BackToDetection(cloud, r, t);
}

TEST(InlayDebugViewer, EachVariantCopiesItsSlicesIntoTheSliceFrameAndTheDetectionFrame)
{
    // What is taken over grows from variant 0 to 2: the state, then also its value and index, then
    // also the plane sections. Variant 3 takes none of the three. Clouds, points, labels and kinds
    // are copied in all four.
    struct Case {
        int variant;
        bool stateCopied, valuesCopied, planesKept;
    };
    const std::vector<Case> cases = {
        {0, true, false, false},
        {1, true, true, false},
        {2, true, true, true},
        {3, false, false, false},
    };
    constexpr int n = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(c.variant));
        ViewerDocument tools;
        // The same layout produces the input and, through SliceFrameRecord, the expected record,
        // so both sides of the comparison describe the same slice whatever frame the variant
        // delivers its data in.
        const InlaySliceLayout layout = LayoutOfVariant(c.variant, n);
        // The caller's data, freed before the viewer is looked at; the last
        // slice comes without clouds.
        auto slices = std::make_unique<std::vector<CORVAPLInlaySlice>>(MakeInlaySlices(layout));
        (*slices)[n - 1].Section.reset();
        (*slices)[n - 1].Polyline.reset();
        (*slices)[n - 1].Candidates.reset();
        // Plane sections are handed over in each variant, so an empty list in variants 0, 1 and 3
        // shows that they were ignored and not just absent.
        auto planes = std::make_unique<std::vector<CORVAPLInlaySlice>>(MakeInlaySlices(LayoutOfVariant(3, 3)));
        CPLInlayDebugDlg* viewer = OpenViewer(*slices, c.variant, planes.get(), 5);
        // From here on the viewer can only pass by having copied the clouds themselves; a copied
        // pointer would now lead to freed memory.
        slices.reset();
        planes.reset();

        EXPECT_EQ(viewer->GetVariant(), c.variant);
        ASSERT_EQ(viewer->GetSlices().size(), size_t{n});
        ASSERT_EQ(viewer->GetDetectionFrameSlices().size(), size_t{n});
        // Stops before the last slice, which has no clouds to compare and is checked separately
        // below.
        for (int i = 0; i < n - 1; ++i) {
            SCOPED_TRACE("slice " + std::to_string(i));
            const CORVAPLInlaySlice local = SliceFrameRecord(i, layout);
            const float* r = local.Rotation;
            const float* t = local.Translation;
            const CORVAPLInlaySlice& s = viewer->GetSlices()[static_cast<size_t>(i)];
            const CORVAPLInlaySlice& d = viewer->GetDetectionFrameSlices()[static_cast<size_t>(i)];
            for (int k = 0; k < 9; ++k)
                EXPECT_EQ(s.Rotation[k], r[k]);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(s.Translation[k], t[k]);
            ExpectSamePoints(s.Section.get(), *local.Section, "slice-frame section");
            ExpectSamePoints(s.Polyline.get(), *local.Polyline, "slice-frame polyline");
            ExpectSamePoints(s.Candidates.get(), *local.Candidates, "slice-frame candidates");
            ExpectSamePoint(s.TrackPoint, local.TrackPoint, "slice-frame tracked point");
            ExpectSamePoint(s.SmoothPoint, local.SmoothPoint, "slice-frame final point");
            // The expected detection-frame clouds come from the slice-frame record by applying the
            // slice's rotation and translation backwards. The two lists of the viewer must
            // therefore describe the same points in two frames.
            ExpectSamePoints(d.Section.get(), BackCloud(*local.Section, r, t), "detection-frame section");
            ExpectSamePoints(d.Polyline.get(), BackCloud(*local.Polyline, r, t), "detection-frame polyline");
            ExpectSamePoints(d.Candidates.get(), BackCloud(*local.Candidates, r, t), "detection-frame candidates");
            ExpectSamePoint(d.TrackPoint, ToDetectionFrame(local.TrackPoint, r, t), "detection-frame tracked point");
            ExpectSamePoint(d.SmoothPoint, ToDetectionFrame(local.SmoothPoint, r, t), "detection-frame final point");
            // Labels, kinds and state do not depend on the frame, so both copies must agree on
            // them. PointValues stays empty in all variants. Fields a variant does not take over
            // must be 0, not left at the caller's value.
            for (const CORVAPLInlaySlice* copy : {&s, &d}) {
                EXPECT_EQ(copy->PointLabels, local.PointLabels);
                EXPECT_EQ(copy->CandidateKinds, local.CandidateKinds);
                EXPECT_TRUE(copy->PointValues.empty());
                EXPECT_EQ(copy->State, c.stateCopied ? local.State : 0);
                EXPECT_EQ(copy->StateValue, c.valuesCopied ? local.StateValue : 0.0f);
                EXPECT_EQ(copy->StateIndex, c.valuesCopied ? local.StateIndex : 0);
            }
        }
        for (const auto* list : {&viewer->GetSlices(), &viewer->GetDetectionFrameSlices()}) {
            const CORVAPLInlaySlice& empty = list->back();
            EXPECT_FALSE(empty.Section || empty.Polyline || empty.Candidates) << "a missing cloud stays missing";
        }
        // The y range of the slice-frame sections.
        EXPECT_FLOAT_EQ(viewer->GetYMin(), -1.5f);
        EXPECT_FLOAT_EQ(viewer->GetYMax(), 1.0f);

        // Plane sections only in variant 2, as given.
        ASSERT_EQ(viewer->GetPlaneSections().size(), c.planesKept ? 3u : 0u);
        if (c.planesKept) {
            const InlaySliceLayout planeSpec = LayoutOfVariant(3, 3);
            // Plane sections are kept unchanged, with no second list in another frame, so they are
            // compared directly with the record they were made from.
            const CORVAPLInlaySlice given = SliceFrameRecord(1, planeSpec);
            const CORVAPLInlaySlice& p = viewer->GetPlaneSections()[1];
            ExpectSamePoints(p.Section.get(), *given.Section, "plane section");
            ExpectSamePoints(p.Polyline.get(), *given.Polyline, "plane polyline");
            ExpectSamePoints(p.Candidates.get(), *given.Candidates, "plane candidates");
            ExpectSamePoint(p.TrackPoint, given.TrackPoint, "plane tracked point");
            EXPECT_EQ(p.CandidateKinds, given.CandidateKinds);
            EXPECT_EQ(p.State, 0);
        }

        // The working cloud and the closed final line.
        EXPECT_EQ(viewer->GetObjectCloud().GetNumPoints(), 36);
        const CObjPtCloud& line = viewer->GetFinalLine();
        // Five points were given; the sixth repeats the first, which closes the line when it is
        // drawn as a polyline.
        ASSERT_EQ(line.GetNumPoints(), 6);
        EXPECT_EQ(line.m_vPoints.back().x, line.m_vPoints.front().x);
        EXPECT_EQ(line.m_vPoints.back().y, line.m_vPoints.front().y);
        EXPECT_EQ(line.GetDisplayMode(), dispPolyline);
        EXPECT_EQ(line.GetPointSize(), 3.0f);
        viewer->OnOK();
    }
}

TEST(InlayDebugViewer, AVariantOutsideZeroToThreeCopiesNothingAndShowsNothing)
{
    // One value below the range, the first above it and one further up. Slices and planes are both
    // supplied, so the empty lists below come from the variant alone.
    for (int variant : {-1, 4, 7}) {
        SCOPED_TRACE(variant);
        ViewerDocument tools;
        const std::vector<CORVAPLInlaySlice> slices = MakeInlaySlices(LayoutOfVariant(1, 4));
        const std::vector<CORVAPLInlaySlice> planes = MakeInlaySlices(LayoutOfVariant(1, 2));
        CPLInlayDebugDlg* viewer = OpenViewer(slices, variant, &planes);
        EXPECT_EQ(viewer->GetVariant(), variant);
        EXPECT_TRUE(viewer->GetSlices().empty());
        EXPECT_TRUE(viewer->GetDetectionFrameSlices().empty());
        EXPECT_TRUE(viewer->GetPlaneSections().empty());
        EXPECT_EQ(viewer->GetObjectCloud().GetNumPoints(), 0);
        EXPECT_EQ(viewer->GetFinalLine().GetNumPoints(), 0);
        // With no slices there is nothing to clamp the number into: the current slice stays at -1
        // instead of becoming 0.
        Type(*viewer, "2");
        EXPECT_EQ(viewer->GetCurrentSlice(), -1);
        float box[6];
        // False means there is no extent; the six numbers are not read in that case.
        EXPECT_FALSE(viewer->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
        viewer->Draw();   // draws nothing: no GL context needed
        viewer->OnOK();
        // Opening and closing handle the document's objects even when the viewer shows no data.
        EXPECT_EQ(tools.objects[0]->GetVisible(), 1);
    }
}

TEST(InlayDebugViewer, OpensWithItsStatesAndClosingLeavesTheDocumentAsItWas)
{
    for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(variant);
        ViewerDocument tools;
        RecordingView& view = tools.views.Main();
        // The view starts in another projection, so that the XY direction checked below must come
        // from opening the viewer.
        view.OnViewXZProjection();
        // A centre away from the origin: a viewer that merely reset it to zero would be noticed at
        // the end.
        const float centre[3] = {1.0f, -2.0f, 3.0f};
        view.GetOpenGL().SetRotationCenter(centre);
        const std::vector<CORVAPLInlaySlice> slices = MakeInlaySlices(LayoutOfVariant(variant, 8));
        CPLInlayDebugDlg* viewer = OpenViewer(slices, variant);
        CToolWindow* window = viewer->GetWindow();
        EXPECT_EQ(tools.views.Current(), viewer);
        EXPECT_EQ(viewer->GetCurrentSlice(), 0);
        EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), "0");
        const std::vector<std::pair<int, int>> initial = {
            {F::IDC_NONE, 1},   {F::IDC_RAW, 0},      {F::IDC_SORTED, 0}, {F::IDC_CLASS1, 1}, {F::IDC_CLASS2, 1},
            {F::IDC_CLASS3, 1}, {F::IDC_CORRECT, 1},  {F::IDC_AXIS, 0},   {F::IDC_PL, 1},     {F::IDC_PL_FINAL, 0},
            {F::IDC_OBJECT, 1}, {F::IDC_SHOW_ALL, 1}, {kPlanes, 0},
        };
        for (const auto& [id, state] : initial)
            EXPECT_EQ(window->GetCheck(id), state) << id;
        EXPECT_EQ(viewer->Frame().GetShowAll(), 1);
        EXPECT_EQ(window->GetItemText(kPlanes), "Planes");
        // Whether the box is enabled depends on the variant alone. No plane sections are passed in
        // this test, and variant 2 enables it all the same.
        EXPECT_EQ(window->IsControlEnabled(kPlanes), variant == 2);
        for (CORVAObject* o : tools.objects)
            EXPECT_EQ(o->GetVisible(), 0);
        // The vector points from the scene to the eye; z = 1 means looking down the z axis.
        float towardEye[3];
        view.GetViewDirection(towardEye);
        EXPECT_NEAR(towardEye[2], 1.0f, 1e-5f) << "XY projection";

        // Slice choice, clamped into the slices.
        Type(*viewer, "5");
        EXPECT_EQ(viewer->GetCurrentSlice(), 5);
        // Eight slices have the indices 0 to 7, so 99 becomes 7, and the slider follows the typed
        // number.
        Type(*viewer, "99");
        EXPECT_EQ(viewer->GetCurrentSlice(), 7);
        EXPECT_EQ(window->GetSliderPos(F::IDC_SLIDER), 7);
        // The slider works in two steps as well: the position is set, then the scroll command
        // makes the viewer read it and update the edit field.
        window->SetSliderPos(F::IDC_SLIDER, 2);
        viewer->OnCommand(F::IDC_SLIDER, NotifyScroll);
        EXPECT_EQ(viewer->GetCurrentSlice(), 2);
        EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), "2");

        // The extent: the working cloud with "Show all", else the current section.
        float box[6], expected[6];
        ASSERT_TRUE(viewer->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
        viewer->GetObjectCloud().GetBoundingBox(expected[0], expected[1], expected[2], expected[3], expected[4],
                                                expected[5]);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(box[k], expected[k]);
        // Leaving "Show all" changes other boxes too: Sorted is switched on and Object off. Tests
        // that want a bare view have to untick Sorted after this click, not before.
        Click(*viewer, F::IDC_SHOW_ALL, 0);
        EXPECT_EQ(window->GetCheck(F::IDC_SORTED), 1);
        EXPECT_EQ(window->GetCheck(F::IDC_OBJECT), 0);
        ASSERT_TRUE(viewer->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
        viewer->GetSlices()[2].Section->GetBoundingBox(expected[0], expected[1], expected[2], expected[3], expected[4],
                                                       expected[5]);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(box[k], expected[k]);

        // "Object": a copy of the working cloud in the current slice's frame.
        Click(*viewer, F::IDC_OBJECT, 1);
        // The copy depends on the current slice, here 2, so the expected points use that slice's
        // rotation and translation.
        const CObjPtCloud& moved = viewer->GetSliceFrameObject();
        const CORVAPLInlaySlice& s = viewer->GetSlices()[2];
        ASSERT_EQ(moved.GetNumPoints(), 36);
        // Every seventh of the 36 points is enough: 0, 7, 14, 21, 28 and 35.
        for (size_t k = 0; k < 36; k += 7) {
            const CORVAPt expect = ToSliceFrame(viewer->GetObjectCloud().m_vPoints[k], s.Rotation, s.Translation);
            ExpectSamePoint(moved.m_vPoints[k], expect, "object point");
        }

        // Closing: each object's own visibility and the rotation centre back,
        // no refit of its own, nothing added or removed.
        const int updates = tools.views.updates;
        viewer->OnCancel();
        EXPECT_EQ(tools.views.Current(), nullptr);
        EXPECT_EQ(tools.views.updates, updates);
        EXPECT_EQ(tools.objects[0]->GetVisible(), 1);
        EXPECT_EQ(tools.objects[1]->GetVisible(), 0);
        EXPECT_EQ(tools.objects[2]->GetVisible(), 1);
        std::vector<CORVAObject*> after;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            after.push_back(o);
        EXPECT_EQ(after, tools.objects);
        // The view records the centres it is given; the last one must be the centre from before
        // the viewer was opened.
        ASSERT_GE(view.rotationCentreSets, 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(view.rotationCentre[k], centre[k]);
    }
}

TEST(InlayDebugViewer, PlanesSwitchesToThePlaneSectionsAndBackKeepingEachPosition)
{
    ViewerDocument tools;
    // 120 slices against 40 plane sections: slice 75 does not exist among the planes. If both
    // lists shared one position, it would be cut to 39 and slice 75 could not come back.
    const std::vector<CORVAPLInlaySlice> slices = MakeInlaySlices(LayoutOfVariant(2, 120));
    const std::vector<CORVAPLInlaySlice> planes = MakeInlaySlices(LayoutOfVariant(3, 40));
    CPLInlayDebugDlg* viewer = OpenViewer(slices, 2, &planes);
    CToolWindow* window = viewer->GetWindow();
    ASSERT_TRUE(window->IsControlEnabled(kPlanes));
    Type(*viewer, "75");
    ASSERT_EQ(viewer->GetCurrentSlice(), 75);

    // Each switch has to update the views exactly once, so the counter is read right before the
    // click.
    int updates = tools.views.updates;
    Click(*viewer, kPlanes, 1);
    EXPECT_TRUE(viewer->ShowsPlanes());
    EXPECT_EQ(viewer->GetCurrentSlice(), 0);
    EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), "0");
    EXPECT_EQ(window->GetSliderPos(F::IDC_SLIDER), 0);
    EXPECT_EQ(tools.views.updates, updates + 1);
    // The slider's range is now 0 to 39.
    window->SetSliderPos(F::IDC_SLIDER, 100);
    EXPECT_EQ(window->GetSliderPos(F::IDC_SLIDER), 39);
    window->SetSliderPos(F::IDC_SLIDER, 0);
    // Clamped to the plane sections: the last of 40 has index 39.
    Type(*viewer, "100");
    EXPECT_EQ(viewer->GetCurrentSlice(), 39);
    EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), "39");

    // One plane section at a time: its own box; "Object" stays in the detection frame.
    Click(*viewer, F::IDC_SHOW_ALL, 0);
    float box[6], expected[6];
    ASSERT_TRUE(viewer->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    viewer->GetPlaneSections()[39].Section->GetBoundingBox(expected[0], expected[1], expected[2], expected[3],
                                                           expected[4], expected[5]);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(box[k], expected[k]);
    // Plane sections are not tied to a slice's frame, so the object is shown with its points
    // unchanged instead of being moved into one.
    Click(*viewer, F::IDC_OBJECT, 1);
    ExpectSamePoints(&viewer->GetSliceFrameObject(), viewer->GetObjectCloud(), "object in the detection frame");

    // Back to the slices at slice 75, then to the plane sections at 39.
    updates = tools.views.updates;
    // Switching back restores 75 from before the switch, and with it the edit field, the slider
    // and the slider's range.
    Click(*viewer, kPlanes, 0);
    EXPECT_FALSE(viewer->ShowsPlanes());
    EXPECT_EQ(viewer->GetCurrentSlice(), 75);
    EXPECT_EQ(window->GetItemText(F::IDC_SLICE_EDIT), "75");
    EXPECT_EQ(window->GetSliderPos(F::IDC_SLIDER), 75);
    EXPECT_EQ(tools.views.updates, updates + 1);
    // Range test once more, now for 120 slices. The slider returns to 75 before the next switch.
    window->SetSliderPos(F::IDC_SLIDER, 200);
    EXPECT_EQ(window->GetSliderPos(F::IDC_SLIDER), 119);
    window->SetSliderPos(F::IDC_SLIDER, 75);
    Click(*viewer, kPlanes, 1);
    // The plane sections have kept their position too: 39, not 0 as at the first switch.
    EXPECT_EQ(viewer->GetCurrentSlice(), 39);
    viewer->OnOK();
    EXPECT_EQ(tools.objects[2]->GetVisible(), 1);
}

TEST(InlayDebugViewer, WithoutPlaneSectionsTheBoxLeavesTheSlicesAlone)
{
    // Variant 1 has no plane sections: the box is disabled and a click on it
    // changes nothing. Variant 2 without plane sections shows nothing while it is checked.
    ViewerDocument tools;
    const std::vector<CORVAPLInlaySlice> slices = MakeInlaySlices(LayoutOfVariant(1, 10));
    CPLInlayDebugDlg* viewer = OpenViewer(slices, 1);
    Type(*viewer, "4");
    // The command is sent although the box is disabled, so the viewer itself has to refuse it and
    // keep both the slice and the slice count.
    Click(*viewer, kPlanes, 1);
    EXPECT_FALSE(viewer->ShowsPlanes());
    EXPECT_EQ(viewer->GetCurrentSlice(), 4);
    EXPECT_EQ(viewer->Frame().GetSliceCount(), 10);
    viewer->OnOK();

    CPLInlayDebugDlg* second = OpenViewer(MakeInlaySlices(LayoutOfVariant(2, 10)), 2, nullptr);
    Type(*second, "4");
    Click(*second, kPlanes, 1);
    // Here the switch does happen. The plane list is empty, so there is neither an extent nor
    // anything to draw, and the slices must not be shown in its place.
    EXPECT_TRUE(second->ShowsPlanes());
    float box[6];
    EXPECT_FALSE(second->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    second->Draw();   // nothing to draw: no GL context needed
    Click(*second, kPlanes, 0);
    // The empty list must not have overwritten the position remembered for the slices.
    EXPECT_EQ(second->GetCurrentSlice(), 4);
    second->OnOK();
}

// ---- the overlay ------------------------------------------------------------------------------

using Rgb = std::array<int, 3>;

// Draws into an offscreen GL context and samples pixels. Ortho sets the projection and remembers
// its bounds, PixelOf uses them to find the pixel of a coordinate, and the checks build on that.
// The tests call Ortho before each Draw; samples taken with bounds other than those drawn with
// would look at the wrong place.
class InlayDebugViewerDrawing : public GLTest {
protected:
    void Ortho(float x0, float x1, float y0, float y1)
    {
        m_x0 = x0;
        m_x1 = x1;
        m_y0 = y0;
        m_y1 = y1;
        m_gl->SetupOrtho(x0, x1, y0, y1);
    }
    std::array<int, 2> PixelOf(float x, float y) const
    {
        // Linear from the window bounds to 0..kSize. With Ortho(0, 6, -3, 3) the point (1, 1.25)
        // lies at 1/6 of the width and 4.25/6 of the height. The fraction is cut off, so the
        // result can be one pixel off; the checks therefore look at the neighbours as well.
        return {int((x - m_x0) / (m_x1 - m_x0) * kSize), int((y - m_y0) / (m_y1 - m_y0) * kSize)};
    }
    Rgb At(int x, int y) const
    {
        const auto p = m_gl->ReadPixel(x, y);
        return {p[0], p[1], p[2]};
    }
    // Whether a pixel within one of (x, y) has the colour (each channel
    // within `tolerance`).
    bool Near(float x, float y, const Rgb& colour, int tolerance = 2) const
    {
        const auto [px, py] = PixelOf(x, y);
        // One matching pixel out of the nine is enough. This proves that a colour is present, but
        // says nothing about the other eight; for "nothing drawn here" the tests use Lit.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb got = At(px + dx, py + dy);
                bool same = true;
                for (int k = 0; k < 3; ++k)
                    same = same && std::abs(got[k] - colour[k]) <= tolerance;
                if (same)
                    return true;
            }
        return false;
    }
    bool BlackAround(float x, float y) const { return Near(x, y, {0, 0, 0}) && !Lit(x, y); }
    // True as soon as one of the nine pixels is not pure black, the background. Its negation is
    // the strict test that nothing was drawn at a place.
    bool Lit(float x, float y) const
    {
        const auto [px, py] = PixelOf(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb got = At(px + dx, py + dy);
                if (got[0] || got[1] || got[2])
                    return true;
            }
        return false;
    }
    // Length of the run of pixels of the colour along the row through (x, y).
    int RunWidth(float x, float y, const Rgb& colour) const
    {
        const auto [px, py] = PixelOf(x, y);
        // Counts the pixels of exactly this colour in the whole row, without tolerance; x has no
        // influence. The result is the width of a point only if nothing else in that colour
        // crosses the row.
        int count = 0;
        for (int i = 0; i < kSize; ++i)
            if (At(i, py) == colour)
                ++count;
        (void)px;
        return count;
    }
    std::vector<uint8_t> Frame() const
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        // Drawing has to be finished before the pixels are read. Four bytes per pixel keep each
        // row a multiple of 4 bytes, so GL's default row alignment adds no padding and the vector
        // has exactly the right size.
        glFinish();
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // The bounds of the last Ortho call. The defaults keep PixelOf from dividing by zero before
    // the first one.
    float m_x0 = 0, m_x1 = 1, m_y0 = 0, m_y1 = 1;
};

const Rgb kWhite = {255, 255, 255};
const Rgb kYellow = {255, 255, 0};
const Rgb kRed = {255, 0, 0};
const Rgb kClass1 = {255, 128, 128};

// "Show all" goes first, because switching it off ticks Sorted, which is then unticked with the
// rest. Class 1 is not touched: it is on from opening the viewer. What remains is the raw section
// and the class-1 candidates.
void OnlyRawAndClass1(CPLInlayDebugDlg& viewer)
{
    Click(viewer, F::IDC_SHOW_ALL, 0);
    for (int id : {F::IDC_SORTED, F::IDC_PL, F::IDC_CLASS2, F::IDC_CLASS3})
        Click(viewer, id, 0);
    Click(viewer, F::IDC_RAW, 1);
}

TEST_F(InlayDebugViewerDrawing, EachVariantDrawsOneSliceInItsFrameAndAllInTheDetectionFrame)
{
    for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(variant);
        ViewerDocument tools;
        const InlaySliceLayout layout = LayoutOfVariant(variant, 8);
        CPLInlayDebugDlg* viewer = OpenViewer(MakeInlaySlices(layout), variant);
        OnlyRawAndClass1(*viewer);
        Type(*viewer, "1");
        // The expected positions come from the record in the slice's frame, so the same samples
        // hold in all four variants, whatever frame their input was in.
        const CORVAPLInlaySlice local1 = SliceFrameRecord(1, layout);

        // Slice 1 in its frame: the section in white, its class-1 candidate larger.
        Ortho(0, 6, -3, 3);
        viewer->Draw();
        for (const CORVAPt& p : local1.Section->m_vPoints)
            EXPECT_TRUE(Near(p.x, p.y, kWhite)) << p.x << " " << p.y;
        const CORVAPt& candidate = local1.Candidates->m_vPoints[0];
        EXPECT_TRUE(Near(candidate.x, candidate.y, kClass1));
        // The default size of 2 set in ViewerDocument plus 3. An exact width also shows that the
        // point is not covered by the section's white points.
        EXPECT_EQ(RunWidth(candidate.x, candidate.y, kClass1), 5) << "class points at DefaultPtSize + 3";

        // All slices looking down the axis: the current one highlighted, the
        // others' sections not drawn without "Raw", every slice's candidate.
        Click(*viewer, F::IDC_SHOW_ALL, 1);
        Click(*viewer, F::IDC_OBJECT, 0);
        Click(*viewer, F::IDC_PL, 0);
        Ortho(-6, 6, -6, 6);
        viewer->Draw();
        // Slice 1 is the current one, slice 4 stands for the others.
        for (int i : {1, 4}) {
            const CORVAPLInlaySlice local = SliceFrameRecord(i, layout);
            for (size_t k : {size_t{0}, size_t{5}}) {
                // With all slices shown the overlay draws in the detection frame, so the sample
                // has to be carried there with the slice's own rotation and translation.
                const CORVAPt p = ToDetectionFrame(local.Section->m_vPoints[k], local.Rotation, local.Translation);
                if (i == 1)
                    EXPECT_TRUE(Near(p.x, p.y, kYellow)) << "current slice";
                else
                    EXPECT_FALSE(Lit(p.x, p.y)) << "slice " << i;
            }
            const CORVAPt c = ToDetectionFrame(local.Candidates->m_vPoints[0], local.Rotation, local.Translation);
            EXPECT_TRUE(Near(c.x, c.y, kClass1)) << "candidate of slice " << i;
        }
        viewer->OnOK();
    }
}

TEST_F(InlayDebugViewerDrawing, Variant0StripIsColouredByStateSkipsTaggedPointsAndClosesAtSliceZero)
{
    struct Case {
        const char* name;
        std::array<int, 4> tags;
        // Edge midpoints (x, y) with their colour; black means no edge.
        std::vector<std::pair<std::array<float, 2>, Rgb>> samples;
    };
    // Halfway colours of an edge between two corners: red to blue gives purple (128, 0, 128), blue
    // to cyan gives (0, 128, 255), and blue to blue stays blue.
    const Rgb purple = {128, 0, 128}, blueCyan = {0, 128, 255}, blue = {0, 0, 255}, black = {0, 0, 0};
    const std::vector<Case> cases = {
        {"all", {0, 0, 0, 0}, {{{0, -3}, purple}, {{3, 0}, blueCyan}, {{0, 3}, blueCyan}, {{-3, 0}, purple}}},
        {"slice 2 tagged", {0, 0, 7, 0}, {{{0, 0}, blue}, {{3, 0}, black}, {{0, 3}, black}, {{-3, 0}, purple}}},
        {"slice 0 tagged", {7, 0, 0, 0}, {{{0, -3}, black}, {{3, 0}, blueCyan}, {{0, 3}, blueCyan}, {{-3, 0}, purple}}},
    };
    // One tracked point per slice, at the corners of a square. The midpoints of its sides are then
    // (0, -3), (3, 0), (0, 3) and (-3, 0). With slice 2 skipped, slice 1 joins slice 3 directly
    // through (0, 0), and the sides at (3, 0) and (0, 3) disappear.
    const float corners[4][2] = {{-3, -3}, {3, -3}, {3, 3}, {-3, 3}};
    const int states[4] = {1, 2, 0, 2};   // red, blue, cyan, blue
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerDocument tools;
        std::vector<CORVAPLInlaySlice> slices = MakeInlaySlices(LayoutOfVariant(0, 4));
        for (int i = 0; i < 4; ++i) {
            slices[static_cast<size_t>(i)].TrackPoint = LocalPoint(corners[i][0], corners[i][1]);
            slices[static_cast<size_t>(i)].TrackPoint.z = 0.0f;
            // A tag other than 0 takes the point out of the strip. Slice 0 is special: tagged, it
            // loses the edge to slice 1, but the closing edge from slice 3 still ends on it, so
            // (-3, 0) stays purple.
            slices[static_cast<size_t>(i)].TrackPoint.tag = c.tags[static_cast<size_t>(i)];
            slices[static_cast<size_t>(i)].State = states[i];
            // Without sections and polylines, and with the class boxes off, only the strip can
            // light the sampled pixels.
            slices[static_cast<size_t>(i)].Section.reset();
            slices[static_cast<size_t>(i)].Polyline.reset();
        }
        CPLInlayDebugDlg* viewer = OpenViewer(slices, 0);
        Click(*viewer, F::IDC_OBJECT, 0);
        for (int id : {F::IDC_CLASS1, F::IDC_CLASS2, F::IDC_CLASS3})
            Click(*viewer, id, 0);
        Ortho(-5, 5, -5, 5);
        viewer->Draw();
        for (const auto& [xy, colour] : c.samples) {
            if (colour == black)
                EXPECT_FALSE(Lit(xy[0], xy[1])) << xy[0] << " " << xy[1];
            else
                EXPECT_TRUE(Near(xy[0], xy[1], colour, 12)) << xy[0] << " " << xy[1];   // blended halfway
        }
        viewer->OnOK();
    }
}

TEST_F(InlayDebugViewerDrawing, SlicesOfStateMinusOneAreRedOrHiddenInVariant1AndLikeAnyOtherInVariants0And3)
{
    for (int variant : {0, 1, 3}) {
        SCOPED_TRACE(variant);
        ViewerDocument tools;
        const InlaySliceLayout layout = LayoutOfVariant(variant, 8);
        std::vector<CORVAPLInlaySlice> slices = MakeInlaySlices(layout);
        // Set on the input after the slices are made. Variants 0 and 1 take the state over,
        // variant 3 does not; still only variant 1 may draw these slices differently.
        slices[1].State = -1;
        slices[2].State = -1;
        CPLInlayDebugDlg* viewer = OpenViewer(slices, variant);
        OnlyRawAndClass1(*viewer);
        Type(*viewer, "1");
        const CORVAPLInlaySlice local1 = SliceFrameRecord(1, layout);
        Ortho(0, 6, -3, 3);
        viewer->Draw();
        for (const CORVAPt& p : local1.Section->m_vPoints)
            EXPECT_TRUE(Near(p.x, p.y, variant == 1 ? kRed : kWhite)) << p.x << " " << p.y;
        const CORVAPt& candidate = local1.Candidates->m_vPoints[0];
        // In variant 1 the candidate of such a slice must be missing although its box is ticked;
        // in 0 and 3 it is drawn as usual.
        EXPECT_EQ(Near(candidate.x, candidate.y, kClass1), variant != 1) << "nothing else of a state -1 slice";
        if (variant == 1) {
            // The red section points are 3 pixels wide, so a slice of this kind is marked by its
            // size as well as its colour.
            EXPECT_EQ(RunWidth(local1.Section->m_vPoints[0].x, local1.Section->m_vPoints[0].y, kRed), 3);
        }

        // All slices with "Raw": the current one red (variant 1) or yellow, the
        // other state -1 slice nothing (variant 1) or white.
        Click(*viewer, F::IDC_SHOW_ALL, 1);
        Click(*viewer, F::IDC_OBJECT, 0);
        Click(*viewer, F::IDC_PL, 0);
        // Raw is ticked again because switching "Show all" on has cleared it. Without this click
        // slice 2 would be dark in all variants and the test would show nothing.
        Click(*viewer, F::IDC_RAW, 1);
        Ortho(-6, 6, -6, 6);
        viewer->Draw();
        for (int i : {1, 2}) {
            const CORVAPLInlaySlice local = SliceFrameRecord(i, layout);
            const CORVAPt p = ToDetectionFrame(local.Section->m_vPoints[5], local.Rotation, local.Translation);
            // Slice 2 has state -1 but is not the current one: variant 1 leaves it out altogether,
            // whereas the current slice 1 stays visible in red.
            if (variant == 1 && i == 2)
                EXPECT_FALSE(Lit(p.x, p.y));
            else
                EXPECT_TRUE(Near(p.x, p.y, i == 1 ? (variant == 1 ? kRed : kYellow) : kWhite)) << i;
        }
        viewer->OnOK();
    }
}

TEST_F(InlayDebugViewerDrawing, Variant2Class3ShowsThePlaneSectionsAndSliceZerosJoinedLine)
{
    ViewerDocument tools;
    InlaySliceLayout layout = LayoutOfVariant(2, 8);
    // Kind 0 for the generated candidates keeps them out of the class points, so the sampled
    // places are lit only by the candidates built by hand below.
    layout.candidateKinds = {0, 0, 0};
    std::vector<CORVAPLInlaySlice> slices = MakeInlaySlices(layout);
    // Slice 0's candidates (detection frame): two of class 1 along +x, one of class 7.
    slices[0].Candidates = std::make_unique<CObjPtCloud>();
    for (const auto& xy : std::vector<std::array<float, 2>>{{1.0f, 0.0f}, {4.0f, 0.0f}, {2.0f, -2.0f}}) {
        CORVAPt p;
        p.x = xy[0];
        p.y = xy[1];
        slices[0].Candidates->AddPoint(p);
    }
    // One kind per candidate in the same order: the points at x = 1 and x = 4 get class 1 and are
    // joined, the one at (2, -2) gets class 7 and stands alone.
    slices[0].CandidateKinds = {1, 1, 7};
    std::vector<CORVAPLInlaySlice> planes(1);
    planes[0].Candidates = std::make_unique<CObjPtCloud>();
    for (float y : {-4.0f, 4.0f}) {
        CORVAPt p;
        p.x = -4.0f;
        p.y = y;
        planes[0].Candidates->AddPoint(p);
    }
    // The section at y = -4 gets class 1, the one at y = 4 class 7. Both lie at x = -4, away from
    // slice 0's candidates.
    planes[0].CandidateKinds = {1, 7};
    CPLInlayDebugDlg* viewer = OpenViewer(slices, 2, &planes);
    Click(*viewer, F::IDC_OBJECT, 0);
    Click(*viewer, F::IDC_PL, 0);
    Type(*viewer, "3");   // slice 0's section is not the current one
    const Rgb purple = {128, 0, 204}, light = {128, 128, 255}, dark = {0, 0, 128};
    Ortho(-5, 5, -5, 5);
    viewer->Draw();
    // Sampled at the middle between (1, 0) and (4, 0), where no candidate lies: only a line
    // joining the two can colour this pixel.
    EXPECT_TRUE(Near(2.5f, 0.0f, purple)) << "joined class-1 line";
    EXPECT_TRUE(Near(2.0f, -2.0f, light)) << "class 7 of slice 0";
    EXPECT_TRUE(Near(-4.0f, -4.0f, dark)) << "plane section class 1";
    EXPECT_TRUE(Near(-4.0f, 4.0f, light)) << "plane section class 7";

    // The third class box alone controls all four items, the joined line of slice 0 as well as the
    // plane sections, though class 1 is still ticked.
    Click(*viewer, F::IDC_CLASS3, 0);
    Ortho(-5, 5, -5, 5);
    viewer->Draw();
    for (const auto& xy : std::vector<std::array<float, 2>>{{2.5f, 0.0f}, {2.0f, -2.0f}, {-4, -4}, {-4, 4}})
        EXPECT_FALSE(Lit(xy[0], xy[1])) << xy[0] << " " << xy[1];
    viewer->OnOK();
}

TEST_F(InlayDebugViewerDrawing, Variant2SingleSliceIgnoresClass3AndTheFinalPoint)
{
    ViewerDocument tools;
    InlaySliceLayout layout = LayoutOfVariant(2, 8);
    layout.candidateKinds = {1, 7, 9};
    CPLInlayDebugDlg* viewer = OpenViewer(MakeInlaySlices(layout), 2);
    Click(*viewer, F::IDC_SHOW_ALL, 0);
    Type(*viewer, "2");
    // Returns the whole picture, so two settings can be compared byte by byte instead of at chosen
    // points.
    auto draw = [&] {
        Ortho(0, 6, -3, 3);
        viewer->Draw();
        return Frame();
    };
    const std::vector<uint8_t> shown = draw();
    // Both boxes are changed at once. The picture must stay identical, so neither may have an
    // effect on a single slice in variant 2.
    Click(*viewer, F::IDC_CLASS3, 0);
    Click(*viewer, F::IDC_PL_FINAL, 1);
    EXPECT_EQ(draw(), shown);
    // The counter-check: a box that does count has to change the picture. Otherwise the equality
    // above would also hold for a viewer that draws nothing.
    Click(*viewer, F::IDC_CLASS1, 0);
    EXPECT_NE(draw(), shown) << "class 9 of the second box is drawn";
    viewer->OnOK();
}

TEST_F(InlayDebugViewerDrawing, SharedTracksSkipKind7AndKind8PointsTagged7)
{
    ViewerDocument tools;
    // Takes the points as x, y and tag and appends the track to the application's shared data. The
    // viewer gets no pointer to it; it finds the tracks there when it draws. The order of the
    // calls is the index in the list, which the end of the test uses.
    auto addTrack = [&](int kind, std::vector<std::array<float, 3>> points) {
        auto part = std::make_unique<SharedTrackPart>();
        part->kind = kind;
        auto cloud = std::make_unique<CObjPtCloud>();
        for (const auto& p : points) {
            CORVAPt q;
            q.x = p[0];
            q.y = p[1];
            q.tag = static_cast<int>(p[2]);
            cloud->AddPoint(q);
        }
        part->cloud = std::move(cloud);
        tools.app.m_SharedData.m_vTrackParts.push_back(std::move(part));
    };
    // The three tracks lie at different heights, y = 4, 2 and -4, so each sample can belong to one
    // track only.
    addTrack(7, {{-4, 4, 0}, {4, 4, 0}});
    addTrack(2, {{-4, 2, 0}, {4, 2, 0}});
    // The tags 1, 7 and 3 decide how a point is drawn: 1 and 3 get different colours, and the
    // middle one with tag 7 is left out.
    addTrack(8, {{-3, -4, 1}, {0, -4, 7}, {3, -4, 3}});
    for (int variant : {2, 3}) {
        SCOPED_TRACE(variant);
        CPLInlayDebugDlg* viewer = OpenViewer(MakeInlaySlices(LayoutOfVariant(variant, 8)), variant);
        Click(*viewer, F::IDC_OBJECT, 0);
        for (int id : {F::IDC_CLASS1, F::IDC_CLASS2, F::IDC_CLASS3})
            Click(*viewer, id, 0);
        Ortho(-5, 5, -5, 5);
        viewer->Draw();
        EXPECT_FALSE(Lit(-2.0f, 4.0f)) << "kind 7";
        EXPECT_TRUE(Near(-2.0f, 2.0f, {64, 255, 64})) << "kind 2";
        // Between two of its points, so this sees the line and not a point drawn on it. The line
        // is expected in both variants, the points only in variant 2.
        EXPECT_TRUE(Near(-1.5f, -4.0f, {0, 255, 255})) << "kind 8 in cyan, closed";
        const Rgb tag1 = {255, 64, 64};
        if (variant == 2) {
            EXPECT_TRUE(Near(-3.0f, -4.0f, tag1));
            // The default size 2 plus 5 gives 7 pixels.
            EXPECT_EQ(RunWidth(-3.0f, -4.0f, tag1), 7) << "DefaultPtSize + 5";
            EXPECT_TRUE(Near(3.0f, -4.0f, {191, 255, 191}));
            // Cyan at the place of the skipped point is the track's line running through it; a
            // point drawn there would cover it.
            EXPECT_TRUE(Near(0.0f, -4.0f, {0, 255, 255})) << "the tag-7 point is skipped";
        } else {
            EXPECT_FALSE(Near(-3.0f, -4.0f, tag1)) << "variant 3 draws no kind-8 points";
        }
        viewer->OnOK();
    }
    // Drawing sets the size and the closed flag on the shared cloud itself, not on a copy, so both
    // are still there after the viewers have closed. Index 2 is the third track added.
    auto* kind8 = dynamic_cast<CObjPtCloud*>(tools.app.m_SharedData.m_vTrackParts[2]->cloud.get());
    ASSERT_NE(kind8, nullptr);
    EXPECT_EQ(kind8->GetPointSize(), 3.0f);
    EXPECT_NE(kind8->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
}

TEST_F(InlayDebugViewerDrawing, OneSliceShowsTheSharedTrackPointsOnItInVariants2And3)
{
    // A kind-1 track through all eight slices, on each at (1, 1.25) of its frame.
    struct Case {
        int variant;
        Rgb track;
        bool trackedPoint;
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 0}, true},
        {1, {0, 0, 0}, true},
        {2, {0, 255, 255}, false},
        {3, {255, 64, 64}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        ViewerDocument tools;
        const InlaySliceLayout layout = LayoutOfVariant(c.variant, 8);
        auto part = std::make_unique<SharedTrackPart>();
        part->id = 0;
        part->kind = 1;
        auto cloud = std::make_unique<CObjPtCloud>();
        // One point on each slice at the same local place, carried into the detection frame
        // because shared tracks are stored there. Drawing a single slice has to bring the point
        // back to (1, 1.25) in that slice's frame.
        for (int i = 0; i < 8; ++i) {
            const CORVAPLInlaySlice local = SliceFrameRecord(i, layout);
            cloud->AddPoint(ToDetectionFrame(LocalPoint(1.0f, 1.25f), local.Rotation, local.Translation));
        }
        part->cloud = std::move(cloud);
        tools.app.m_SharedData.m_vTrackParts.push_back(std::move(part));

        CPLInlayDebugDlg* viewer = OpenViewer(MakeInlaySlices(layout), c.variant);
        Click(*viewer, F::IDC_SHOW_ALL, 0);
        // Sorted is unticked after "Show all" has switched it on; with the classes off as well,
        // nothing but tracks and tracked points remains near the samples.
        for (int id : {F::IDC_SORTED, F::IDC_CLASS1, F::IDC_CLASS2, F::IDC_CLASS3})
            Click(*viewer, id, 0);
        Type(*viewer, "2");
        Ortho(0, 6, -3, 3);
        viewer->Draw();
        if (c.track == Rgb{0, 0, 0})
            EXPECT_FALSE(Lit(1.0f, 1.25f));
        else
            EXPECT_TRUE(Near(1.0f, 1.25f, c.track));
        // The tracked point of slice 2, the slice chosen above, in its own frame.
        const CORVAPt tracked = SliceFrameRecord(2, layout).TrackPoint;
        EXPECT_EQ(Near(tracked.x, tracked.y, {0, 255, 255}), c.trackedPoint);
        viewer->OnOK();
    }
}

TEST_F(InlayDebugViewerDrawing, PlaneSectionsAreDrawnAsGivenAndAnUnknownVariantDrawsNothing)
{
    ViewerDocument tools;
    const InlaySliceLayout planeSpec = LayoutOfVariant(3, 4);
    const std::vector<CORVAPLInlaySlice> planes = MakeInlaySlices(planeSpec);
    CPLInlayDebugDlg* viewer = OpenViewer(MakeInlaySlices(LayoutOfVariant(2, 8)), 2, &planes);
    OnlyRawAndClass1(*viewer);
    Click(*viewer, kPlanes, 1);
    Type(*viewer, "2");
    Ortho(0, 6, -3, 3);
    viewer->Draw();
    // The samples use the coordinates as they were passed in, with no change of frame: plane
    // sections must be drawn just where they were given.
    for (const CORVAPt& p : planes[2].Section->m_vPoints)
        EXPECT_TRUE(Near(p.x, p.y, kWhite)) << p.x << " " << p.y;
    viewer->OnOK();

    CPLInlayDebugDlg* unknown = OpenViewer(MakeInlaySlices(LayoutOfVariant(1, 8)), 4);
    // The axis is switched on to give the viewer something to draw that needs no slice data; with
    // an unknown variant even that must not appear.
    Click(*unknown, F::IDC_AXIS, 1);
    Ortho(-6, 6, -6, 6);
    unknown->Draw();
    const std::vector<uint8_t> black = Frame();
    // Steps over four bytes per pixel and leaves out alpha. The combined value is 0 only if red,
    // green and blue all are, and ASSERT stops at the first lit pixel instead of reporting each
    // one.
    for (size_t k = 0; k < black.size(); k += 4)
        ASSERT_EQ(black[k] | black[k + 1] | black[k + 2], 0) << k;
    unknown->OnOK();
}

}   // namespace
