// The library tooth tool through the element protocol and the views of a
// tool document: placement, turning and shifting drags with and without
// Shift and Ctrl, the wheel, OK against a plate and the crowned jaw,
// reopening, Cancel from the panel and from the views, and elements that
// cannot be reopened.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "objects/ObjectParamRecord.h"
#include "objects/document/CToolWindow.h"
#include "restorations/cast/CCastLibToothDlg.h"
#include "restorations/cast/CCastLibToothFixtures.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

using namespace orvena::test;
using namespace orvena::test::tooth;
using orvena::test::MeshFingerprint;
using Tool = CCastLibToothDlg;
using Doc = ElementDocument<Tool>;
using V = CORVAView;

// The box starts inverted, lo at 1e9 and hi at -1e9, so the first vertex sets both ends. A mesh
// without vertices keeps the inverted box, so check that a mesh has vertices before trusting its
// extent.
struct Extent {
    float lo[3] = {1e9f, 1e9f, 1e9f};
    float hi[3] = {-1e9f, -1e9f, -1e9f};
};
Extent ExtentOf(const CObjTriMesh& m)
{
    Extent e;
    for (const CORVAPt& p : m.m_vPoints) {
        const float v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            e.lo[k] = std::min(e.lo[k], v[k]);
            e.hi[k] = std::max(e.hi[k], v[k]);
        }
    }
    return e;
}

// Compares three components against one absolute tolerance. v must point to at least three floats.
// The default of 1e-4 suits untouched frames, while turned frames and mesh centres are compared
// with a wider one.
void ExpectVec(const float* v, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

// The common start of most tests here: the pick at the plate's origin gives an anchor at z = 2 and
// a tooth reaching from z = -1 to z = 9. Expected values further down rest on these numbers.
Tool* PlacedOnPlate(Doc& d)
{
    Tool* tool = d.Open();
    d.PickAt(tool, 0.0f, 0.0f);
    return tool;
}

// The plate's top is at z = 2, so a depth of 3 puts the bottom of the tooth at -1, and its height
// of 10 puts the top at 9. The default tooth is 3.5 wide to +X, which tells it apart from the one
// at index 3, which reaches 4.5.
TEST(CCastLibToothDlg, APickStandsTheToothThreeMillimetresDeepInTheLibraryOrientationAndEnablesOk)
{
    Doc d(Plate());
    Tool* tool = d.Open();
    ASSERT_NE(tool, nullptr);
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetItemCount(Tool::IdTooth), 28);
    // The list runs seven teeth to a quadrant: index 5 is tooth 16 and index 7 is the first of the
    // next quadrant, 21. Tests that pass an index to OnCbnSelchangeTooth depend on this order.
    EXPECT_EQ(w->GetItemString(Tool::IdTooth, 7), "21");
    EXPECT_EQ(w->GetItemText(Tool::IdThickness), "0.500");
    EXPECT_EQ(w->GetCheck(Tool::IdAxisFree), 1);
    EXPECT_FALSE(w->IsControlEnabled(Tool::IDOK));
    // Both buttons are claimed even before a tooth is placed, whereas the wheel is refused until
    // then.
    EXPECT_EQ(tool->ClaimedDragButtons(), MouseKeyLeft | MouseKeyRight);
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 0, 0)) << "nothing placed: the view zooms";
    d.PickAt(tool, 0.0f, 0.0f);
    CObjTriMesh* tooth = d.Element(Tool::ElementName);
    ASSERT_NE(tooth, nullptr);
    EXPECT_EQ(tooth->GetStatus(), "CastConstIP");
    EXPECT_EQ(tooth->GetColor(), 0xFFE2A6u);
    EXPECT_EQ(tooth->GetDisplayMode(), 11);
    EXPECT_FLOAT_EQ(tooth->m_fTransparency, 0.1f);
    EXPECT_TRUE(w->IsControlEnabled(Tool::IDOK));
    EXPECT_EQ(d.td.views.Main().GetInteractionMode(), 5);
    ExpectVec(tool->Anchor(), 0.0f, 0.0f, 2.0f);
    ExpectVec(tool->FrameX(), 1, 0, 0);
    ExpectVec(tool->FrameY(), 0, 1, 0);
    ExpectVec(tool->FrameZ(), 0, 0, 1);
    const Extent e = ExtentOf(*tooth);
    EXPECT_NEAR(e.lo[2], -1.0f, 1e-3f);
    EXPECT_NEAR(e.hi[2], 9.0f, 1e-3f);
    EXPECT_NEAR(e.hi[0], 3.5f, 1e-3f);
    EXPECT_NEAR(tool->Centre()[0], 0.0f, 1e-3f);
    EXPECT_EQ(tooth->m_vPoints[0].tag == 1 || tooth->m_vPoints[0].tag == 2, true) << "region tags come along";
    // The fingerprint is taken after the first pick, so a second pick that moved, reloaded or
    // replaced the vertices would show as a different value.
    const uint64_t placed = MeshFingerprint::Of(*tooth);
    d.PickAt(tool, 5.0f, 5.0f);
    EXPECT_EQ(MeshFingerprint::Of(*tooth), placed) << "a second pick is ignored";
    tool->OnBnClickedCancel();
}

// The edge cases, each on a fresh document with a tooth standing on the plate.
TEST(CCastLibToothDlg, EdgeCases)
{
    // A case gets a new document on the plate with the align factor at 0.5 and has to end with
    // OnBnClickedCancel, because the loop below then expects the tooth to be gone.
    struct Case {
        const char* name;
        std::function<void(Doc&)> run;
    };
    const std::vector<Case> cases = {
        {"a tooth change before the pick only stores the index; the pick loads it",
         [](Doc& d) {
             Tool* tool = d.Open();
             // No element may appear yet, as there is no position to stand it at. The pick then
             // has to use index 3, seen by the half width of 4.5 instead of 3.5.
             tool->OnCbnSelchangeTooth(3);
             EXPECT_EQ(tool->ToothIndex(), 3);
             EXPECT_EQ(d.Element(Tool::ElementName), nullptr);
             d.PickAt(tool, 0.0f, 0.0f);
             const Extent e = ExtentOf(*d.Element(Tool::ElementName));
             EXPECT_NEAR(e.hi[0], 4.5f, 1e-3f);
             EXPECT_NEAR(e.lo[2], -1.0f, 1e-3f);
             tool->OnBnClickedCancel();
         }},
        {"a tooth change after the pick keeps centre and frame",
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             // The values are copied before the change, since Centre() hands out a pointer and
             // comparing through it afterwards would compare the new centre with itself.
             const std::array<float, 3> c{tool->Centre()[0], tool->Centre()[1], tool->Centre()[2]};
             tool->OnCbnSelchangeTooth(3);
             ExpectVec(tool->Centre(), c[0], c[1], c[2], 1e-3f);
             const Extent e = ExtentOf(*d.Element(Tool::ElementName));
             EXPECT_NEAR(e.hi[0], 4.5f, 1e-3f);
             // After a change the new tooth is aligned by the middle of its height, not by its
             // bottom. The depth of 3 below the anchor therefore applies at the pick and need not
             // hold for a tooth of another height.
             EXPECT_NEAR(0.5f * (e.lo[2] + e.hi[2]), c[2], 1e-3f);
             tool->OnCbnSelchangeTooth(5);
             // A tooth that cannot be loaded leaves the element in the document with no triangles,
             // so code that works on the tooth must cope with an empty mesh.
             EXPECT_EQ(d.Element(Tool::ElementName)->GetNumTriangles(), 0) << "tooth 16 is not in the package";
             tool->OnBnClickedCancel();
         }},
        {"one notch forward with Z stretches 1.025 along Z about the centre",
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             tool->SetAxis(Tool::AxisZ);
             const float cz = tool->Centre()[2];
             const Extent before = ExtentOf(*tool->Tooth());
             // A wheel delta of 120 is one notch. The top lies 5 above the centre at z = 4, so a
             // factor of 1.025 moves it to 5.125 above, and the width must stay as it was.
             EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
             const Extent after = ExtentOf(*tool->Tooth());
             EXPECT_NEAR(after.hi[2] - cz, 1.025f * (before.hi[2] - cz), 1e-3f);
             EXPECT_NEAR(after.lo[2] - cz, 1.025f * (before.lo[2] - cz), 1e-3f);
             EXPECT_NEAR(after.hi[0], before.hi[0], 1e-4f);
             tool->OnBnClickedCancel();
         }},
        {"one notch back with Free scales 0.975 on every axis",
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             const std::array<float, 3> c{tool->Centre()[0], tool->Centre()[1], tool->Centre()[2]};
             const Extent before = ExtentOf(*tool->Tooth());
             // 65416 is 65536 - 120. The tool has to read the delta as a signed 16-bit word; taken
             // as a plain int it would look like a large forward turn and enlarge the tooth.
             EXPECT_TRUE(tool->OnMouseWheel(0, 65416, 0, 0)) << "the 16-bit word of -120";
             const Extent after = ExtentOf(*tool->Tooth());
             for (int k = 0; k < 3; ++k)
                 EXPECT_NEAR(after.hi[k] - c[k], 0.975f * (before.hi[k] - c[k]), 1e-3f) << k;
             tool->OnBnClickedCancel();
         }},
        {"with Shift or a button held the wheel is the view's",
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             const uint64_t before = MeshFingerprint::Of(*tool->Tooth());
             // Returning false hands the wheel on to the view. The flags are tried one at a time,
             // so a check for just one of them would fail here.
             for (int flags : {MouseKeyShift, MouseKeyLeft, MouseKeyRight})
                 EXPECT_FALSE(tool->OnMouseWheel(flags, 120, 0, 0)) << flags;
             EXPECT_EQ(MeshFingerprint::Of(*tool->Tooth()), before);
             tool->OnBnClickedCancel();
         }},
        {"turning about X lying horizontal in the screen takes only the vertical motion",
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             tool->SetAxis(Tool::AxisX);
             // There is no separate call to start a drag: the first move only sets the starting
             // point, and later moves are measured from the one before.
             tool->OnDragMove(200, 200, MouseKeyLeft);
             tool->OnDragMove(300, 200, MouseKeyLeft);
             ExpectVec(tool->FrameY(), 0, 1, 0);
             // The horizontal position stays at 300, so this step is purely vertical, 100 pixels,
             // and the turn it causes can be told from the sideways step before it, which had no
             // effect.
             tool->OnDragMove(300, 300, MouseKeyLeft);
             tool->OnDragEnd(300, 300);
             // dy = 100 of 400 pixels: pi / 4 · 2 · 0.5.
             ExpectVec(tool->FrameX(), 1, 0, 0);
             // The turn of pi / 4 gives the Y axis a Z component of about 0.707. The absolute
             // value leaves the direction of the turn open, so this case does not fix the sign.
             EXPECT_NEAR(std::fabs(tool->FrameY()[2]), std::sin(0.25f * 3.14159265f), 1e-3f);
             EXPECT_EQ(tool->DragState(), 0);
             tool->OnBnClickedCancel();
         }},
        {"StoreDimensions on with nothing remembered starts from 0.500",
         [](Doc& d) {
             d.td.app.m_Settings.m_nStoreDimensions = 1;
             // The remembered thickness outlives a document and is shared between tests, so it is
             // cleared here. Otherwise a value accepted by an earlier test would turn up in the
             // panel.
             Tool::RememberedThickness() = 0.0f;
             Tool* tool = d.Open();
             EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdThickness), "0.500");
             tool->OnBnClickedCancel();
         }},
    };
    // The factor has to be set before the case runs, as the expected drag angles include it. The
    // check after the run holds for every case and catches one that leaves its tooth behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(Plate());
        d.td.app.m_Settings.m_fAlignFactor = 0.5f;
        c.run(d);
        EXPECT_EQ(d.Element(Tool::ElementName), nullptr) << "Cancel takes the tooth away";
    }
}

// Drags as the views deliver them: the tool claims both buttons in mode 5,
// and Shift at the press leaves the drag to the view.
TEST(CCastLibToothDlg, LeftDragsTurnAndRightDragsShiftThroughTheViewUnlessShiftIsHeld)
{
    Doc d(Plate());
    d.td.app.m_Settings.m_fAlignFactor = 0.5f;
    Tool* tool = PlacedOnPlate(d);
    V& view = d.td.views.Main();
    // Plays a whole drag as mouse messages: press at (200, 200), one move halfway, one to the end,
    // then release. The held flags go with the moves, but the release carries only the extra keys,
    // since the button is already up by then.
    const auto drag = [&](unsigned button, unsigned extra, int dx, int dy) {
        const unsigned held = button | extra;
        if (button == V::MK_LBUTTON)
            view.OnLButtonDown(200, 200, held);
        else
            view.OnRButtonDown(200, 200, held);
        view.OnMouseMove(200 + dx / 2, 200 + dy / 2, held);
        view.OnMouseMove(200 + dx, 200 + dy, held);
        if (button == V::MK_LBUTTON)
            view.OnLButtonUp(200 + dx, 200 + dy, extra);
        else
            view.OnRButtonUp(200 + dx, 200 + dy, extra);
    };
    const uint64_t placed = MeshFingerprint::Of(*tool->Tooth());
    drag(V::MK_LBUTTON, V::MK_SHIFT, 100, 0);
    drag(V::MK_RBUTTON, V::MK_SHIFT, 100, 0);
    EXPECT_EQ(MeshFingerprint::Of(*tool->Tooth()), placed) << "with Shift the view navigates";
    // The Shift drags above have moved the camera. Looking down Z again restores the known scale
    // and screen axes, without which the pixel distances below would not match the expected angles
    // and millimetres.
    d.td.views.Main().LookDownZ(0.0f, 0.0f, 20.0f, kViewSize, kViewSize);
    // Free turn: 100 pixels to the right turn pi / 4 about +Y (the screen's up).
    drag(V::MK_LBUTTON, 0, 100, 0);
    // Turning Z by pi / 4 about +Y gives (sin 45°, 0, cos 45°). The second, equal turn adds up to
    // a right angle, so Z then lies along world X.
    ExpectVec(tool->FrameZ(), std::sqrt(0.5f), 0.0f, std::sqrt(0.5f), 2e-3f);
    ExpectVec(tool->FrameY(), 0, 1, 0, 1e-4f);
    EXPECT_EQ(tool->DragState(), 0);
    // Ctrl changes nothing for a tooth: the same turn once more.
    drag(V::MK_LBUTTON, V::MK_CONTROL, 100, 0);
    ExpectVec(tool->FrameZ(), 1.0f, 0.0f, 0.0f, 3e-3f);
    // Free shift: 100 pixels = 10 mm, times the factor 0.5.
    const std::array<float, 3> c{tool->Centre()[0], tool->Centre()[1], tool->Centre()[2]};
    drag(V::MK_RBUTTON, 0, 100, 0);
    ExpectVec(tool->Centre(), c[0] + 5.0f, c[1], c[2], 1e-3f);
    // Along the tooth's Y only (the frame's Y still is world Y).
    tool->SetAxis(Tool::AxisY);
    // The drag goes right and up at once. With axis Y set, the 100 pixels to the right are dropped
    // and the 100 upwards (negative dy) give 10 mm · 0.5 = 5 along +Y.
    drag(V::MK_RBUTTON, V::MK_CONTROL, 100, -100);
    ExpectVec(tool->Centre(), c[0] + 5.0f, c[1] + 5.0f, c[2], 1e-3f);
    tool->OnBnClickedCancel();
}

// The crowned jaw, seen whole from above; the tooth stands on the highest
// point of a crown.
std::array<float, 2> HighestCrown(CObjTriMesh& jaw)
{
    // Samples the jaw from above on a 1 mm raster over its bounding box, which must be up to date,
    // and keeps the highest hit. The result is a raster point near the summit, not the exact top.
    // The first of equal heights wins, and with no hit at all (0, 0) comes back.
    std::array<float, 2> best{0, 0};
    float top = -1e9f;
    for (float y = jaw.m_fBBox[2]; y <= jaw.m_fBBox[3]; y += 1.0f)
        for (float x = jaw.m_fBBox[0]; x <= jaw.m_fBBox[1]; x += 1.0f) {
            const SurfaceHit h = HitFromAbove(jaw, x, y);
            if (h.triangle >= 0 && h.p[2] > top) {
                top = h.p[2];
                best = {x, y};
            }
        }
    return best;
}

// The view is centred on the middle of the jaw's bounding box. The highest point is searched in
// the constructor body because the document's own model exists only once the base class has been
// built.
struct JawDoc : Doc {
    JawDoc()
        : Doc(Jaw(), 0.5f * (Jaw().m_fBBox[0] + Jaw().m_fBBox[1]), 0.5f * (Jaw().m_fBBox[2] + Jaw().m_fBBox[3]), 40.0f)
    {
        top = HighestCrown(*model);
    }
    std::array<float, 2> top{};
};

// SolidFaults returns a description of what is wrong, so an empty string means a sound solid. The
// second check lets the element reach at most 0.01 into the model, which leaves room for rounding
// in the subtraction.
void ExpectClearSolid(CObjTriMesh& element, CObjTriMesh& model)
{
    EXPECT_EQ(orvena::test::SolidFaults(element, "tooth"), "");
    EXPECT_LE(DeepestInside(element, model), 0.01f);
}

TEST(CCastLibToothDlg, OkHollowsTheToothSubtractsTheJawAndReopensWithItsValues)
{
    JawDoc d;
    d.td.app.m_Settings.m_nStoreDimensions = 1;
    Tool::RememberedThickness() = 0.0f;
    Tool* tool = d.Open();
    d.PickAt(tool, d.top[0], d.top[1]);
    // Changing the tooth after the pick makes the stored index 3 rather than the default, so a
    // record or a reopening that falls back to the first tooth is noticed.
    tool->OnCbnSelchangeTooth(3);
    // This fingerprint is compared later with the mesh in the record and with the reopened tooth.
    // It has to be taken before OK, which replaces the placed shape by the hollowed and cut one,
    // and all three need the same second argument.
    const uint64_t placed = MeshFingerprint::Of(*tool->Tooth(), 0);
    tool->GetWindow()->SetItemText(Tool::IdThickness, "0.8");
    tool->OnCommand(Tool::IDOK, NotifyClicked);
    ASSERT_TRUE(d.td.services.ui.Messages().empty()) << d.td.services.ui.Messages().front();
    EXPECT_EQ(d.Current(), nullptr);
    CObjTriMesh* tooth = d.Element(Tool::ElementName);
    ASSERT_NE(tooth, nullptr);
    EXPECT_EQ(tooth->GetStatus(), "CastConst");
    EXPECT_EQ(tooth->GetColor(), 0x4A9543u);
    EXPECT_FLOAT_EQ(tooth->m_fTransparency, 0.5f);
    EXPECT_EQ(tooth->m_cDrawFlags, 0);
    EXPECT_EQ(tooth->GetDisplayMode(), 12);
    EXPECT_NE(tooth->m_pReducedMesh, nullptr);
    ExpectClearSolid(*tooth, *d.model);
    int32_t ints[4];
    float axes[9];
    CObjTriMesh stored;
    // The load returns 0 on success. In the integers, [1] is the tooth index, [2] the solid flag
    // and [3] the thickness.
    ASSERT_EQ(tooth->m_ParamRecord.LoadLibTooth(ints, axes, &stored), 0);
    EXPECT_EQ(ints[1], 3);
    EXPECT_EQ(ints[2], 0);
    float thickness = 0.0f;
    // The slot holds the bits of a float, not a rounded number, so they are copied over. A cast to
    // float would convert the bit pattern as an integer and give a huge value.
    std::memcpy(&thickness, &ints[3], sizeof thickness);
    EXPECT_FLOAT_EQ(thickness, 0.8f);
    EXPECT_EQ(MeshFingerprint::Of(stored, 0), placed) << "the record holds the tooth as placed";
    // Hollow: vertices of the inner wall lie 0.8 inside the placed surface.
    int wall = 0;
    for (const CORVAPt& p : tooth->m_vPoints)
        wall += std::fabs(SignedDistanceTo(stored, {p.x, p.y, p.z}, 2.0f) + 0.8f) < 0.05f ? 1 : 0;
    // The signed distance is negative inside, so adding 0.8 brings a vertex of the inner wall
    // close to 0. More than 50 vertices within 0.05 show a real wall and not a few chance points.
    EXPECT_GT(wall, 50);
    // The next new tooth starts from the accepted thickness.
    Tool* next = d.Open();
    EXPECT_EQ(next->GetWindow()->GetItemText(Tool::IdThickness), "0.800");
    next->OnBnClickedCancel();
    // Reopening: values and the placed tooth back; Cancel restores the element.
    const Snapshot before = Snap(d.td);
    // The snapshot is taken with the finished element in place, so Cancel has to bring back its
    // hollowed, cut shape and not the placed tooth that reopening puts on display.
    Tool* again = d.Open(tooth);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsPlaced());
    EXPECT_EQ(again->ToothIndex(), 3);
    EXPECT_EQ(again->GetWindow()->GetCurrentItem(Tool::IdTooth), 3);
    EXPECT_EQ(again->GetWindow()->GetItemText(Tool::IdThickness), "0.800");
    EXPECT_EQ(again->GetWindow()->GetCheck(Tool::IdSolid), 0);
    EXPECT_EQ(MeshFingerprint::Of(*again->Tooth(), 0), placed);
    EXPECT_EQ(d.td.views.Main().GetInteractionMode(), 5);
    again->OnBnClickedCancel();
    EXPECT_EQ(Snap(d.td), before);
}

TEST(CCastLibToothDlg, ASolidToothKeepsItsFullVolumeAndStoresSolid)
{
    JawDoc d;
    Tool* tool = d.Open();
    d.PickAt(tool, d.top[0], d.top[1]);
    tool->GetWindow()->SetCheck(Tool::IdSolid, 1);
    // Setting the check mark changes just the control. The command has to be sent as well, as a
    // click would do, so that the tool reacts and disables the thickness field.
    tool->OnCommand(Tool::IdSolid, NotifyClicked);
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IdThickness));
    // A copy is needed, because OK turns the working tooth into the result and the check below
    // compares that result with the shape before OK.
    const CObjTriMesh placed(*tool->Tooth());
    tool->OnBnClickedOk();
    CObjTriMesh* tooth = d.Element(Tool::ElementName);
    ASSERT_NE(tooth, nullptr);
    EXPECT_EQ(tooth->GetStatus(), "CastConst");
    ExpectClearSolid(*tooth, *d.model);
    // Solid: no vertex lies 0.3 or more inside the placed tooth's surface
    // away from the model, as a wall would.
    int32_t ints[4];
    float axes[9];
    ASSERT_EQ(tooth->m_ParamRecord.LoadLibTooth(ints, axes, nullptr), 0);
    EXPECT_EQ(ints[2], 1);
    CObjTriMesh outer(placed);
    int inner = 0;
    // Both conditions are needed. Vertices made by cutting away the jaw may lie deep inside the
    // placed tooth, but they sit on the jaw's surface and fail the 0.1 distance. What remains
    // would be vertices of a wall, such as one 0.5 inside.
    for (const CORVAPt& p : tooth->m_vPoints)
        if (orvena::test::SignedDistanceTo(outer, {p.x, p.y, p.z}, 1.0f) < -0.3f &&
            orvena::test::SignedDistanceTo(*d.model, {p.x, p.y, p.z}, 1.0f) > 0.1f)
            ++inner;
    EXPECT_EQ(inner, 0);
}

// An antagonist 0.3 into the placed tooth's top: key A colours the tooth by
// its clearance, the steps keep it current, and leaving gives the antagonist
// its display back.
TEST(CCastLibToothDlg, KeyAColoursTheToothByItsClearanceBelowTheAntagonist)
{
    Doc d(Plate());
    d.td.app.m_Settings.m_fAlignFactor = 0.5f;
    // The antagonist's lower face is at z = 8.7 and the tooth's top at 9, which gives the overlap
    // of 0.3.
    auto* antagonist = new CObjTriMesh(MakeGridBox(Steps(-15, 15, 1), Steps(-15, 15, 1), Steps(8.7f, 12.7f, 1)));
    antagonist->UpdateNormals();
    antagonist->ComputeBoundingBox();
    d.td.doc.AddObject(nullptr, antagonist, 0);
    antagonist->SetName("Antagonist");
    antagonist->m_fTransparency = 0.75f;
    Tool* tool = PlacedOnPlate(d);
    ASSERT_TRUE(tool->Clearance().HasAntagonist());
    tool->OnKeyDown(CCastAntagonistClearance::KeyToggleUpper, 1, 0);
    ASSERT_TRUE(tool->Clearance().IsOn());
    CObjTriMesh* tooth = tool->Tooth();
    EXPECT_EQ(tooth->m_cDrawFlags, CCastAntagonistClearance::ClearanceDrawFlags);
    // Searches the highest vertex anew on each call, since a wheel step moves the vertices. The
    // tag of that vertex then holds the depth of the overlap.
    const auto topTag = [&] {
        const CORVAPt* top = &tooth->m_vPoints[0];
        for (const CORVAPt& p : tooth->m_vPoints)
            if (p.z > top->z)
                top = &p;
        return top->tag;
    };
    EXPECT_NEAR(topTag(), 300, 20) << "the top 0.3 into the antagonist, in micrometres";
    tool->OnMouseWheel(0, 65416, 0, 0);
    // The top is 5 above the centre, so a factor of 0.975 lowers it by 0.125, from 9 to 8.875.
    // That leaves 0.175 of overlap, or 175 micrometres. A tag still near 300 would mean the
    // colours were not refreshed after the step.
    EXPECT_NEAR(topTag(), 175, 20) << "the wheel's step is measured anew";
    EXPECT_TRUE(tool->PreTranslateKey(13)) << "Enter steps the display and is kept from OK";
    EXPECT_EQ(d.Current(), tool);
    tool->OnKeyDown(CCastAntagonistClearance::KeyToggleLower, 1, 0);
    EXPECT_FALSE(tool->Clearance().IsOn());
    EXPECT_EQ(tooth->m_cDrawFlags, 0);
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_EQ(d.Current(), tool) << "Escape in the view does not close the tool";
    tool->OnBnClickedCancel();
    // The transparency set before the tool opened must be back, whatever the tool used while the
    // clearance was shown.
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.75f);
}

// A solid tooth lifted clear of the plate, 0.5 above it (within the margin
// by which the model is cut down near the tooth): OK keeps the whole tooth.
TEST(CCastLibToothDlg, ASolidToothClearOfTheModelStaysWhole)
{
    Doc d(Plate());
    Tool* tool = PlacedOnPlate(d);
    tool->GetWindow()->SetCheck(Tool::IdSolid, 1);
    tool->OnCommand(Tool::IdSolid, NotifyClicked);
    // A view from above cannot shift along world Z: the tooth is lifted
    // directly, its bottom from -1 to 2.5.
    const int triangles = tool->Tooth()->GetNumTriangles();
    for (CORVAPt& p : tool->Tooth()->m_vPoints)
        p.z += 3.5f;
    // The vertices were moved without the tool's knowledge, so the stored bounding box still
    // describes the old place and has to be computed again before OK.
    tool->Tooth()->ComputeBoundingBox();
    tool->OnBnClickedOk();
    ASSERT_TRUE(d.td.services.ui.Messages().empty());
    CObjTriMesh* tooth = d.Element(Tool::ElementName);
    ASSERT_NE(tooth, nullptr);
    EXPECT_EQ(tooth->GetStatus(), "CastConst");
    // An unchanged triangle count shows that nothing was cut off or added. With a gap of 0.5 to
    // the plate there is no intersection, and the result must be the whole tooth, not an empty
    // mesh or an error.
    EXPECT_EQ(tooth->GetNumTriangles(), triangles);
    EXPECT_EQ(SolidFaults(*tooth, "lifted tooth"), "");
}

TEST(CCastLibToothDlg, CancelFromThePanelOrTheViewsLeavesTheDocumentAsItWas) { ExpectEveryCancelRestores<Tool>(); }

TEST(CCastLibToothDlg, ClosingAReopenedToothFromTheViewsBringsTheElementBack)
{
    Doc d(Plate());
    auto* element = new CObjTriMesh(ToothShape(3, 3, 3));
    d.td.doc.AddObject(nullptr, element, 0);
    element->SetName(Tool::ElementName);
    element->SetStatus("CastConst");
    // The record is written by hand: index 0, not solid, and a last slot whose bits read as a
    // thickness of 0. The axes are the world axes, so the stored tooth has a plain frame.
    const int32_t ints[4] = {0, 0, 0, 0};
    const float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    CObjTriMesh placed = ToothShape(3, 3, 3);
    element->m_ParamRecord.StoreLibTooth(ints, axes, &placed);
    const Snapshot before = Snap(d.td);
    Tool* tool = d.Open(element);
    ASSERT_NE(tool, nullptr);
    // Confirms that the tool really had a working tooth in the document. Without this check the
    // comparison after closing could pass although nothing had been opened.
    EXPECT_NE(d.td.doc.GetObjects().FindByStatus("CastConstIP"), nullptr);
    d.td.views.Current()->Close();
    EXPECT_EQ(Snap(d.td), before);
    // Reopening must not leave the element locked, or it could not be edited after the view has
    // closed the tool.
    EXPECT_EQ(element->m_nLockFlag, 0);
}

TEST(CCastLibToothDlg, AnElementWithoutAToothRecordIsRefusedWith380AndLeftAsItWas)
{
    ExpectUnreadableRecordsRefused<Tool>(ObjectParamRecord::typeLibTooth);
}

// A subtraction that fails (an open tooth on an open model) reports 216,
// keeps the tool open and the tooth as placed, so that OK once more does not
// hollow it twice.
TEST(CCastLibToothDlg, AFailedSubtractionLeavesTheToothWithoutTheInnerWall)
{
    CObjTriMesh open = MakeHemisphere(12, 24, 4.0f);
    {
        // Secures the premise of the test: the inner wall at -0.5, the default thickness, can be
        // built from this open shape. The failure reported below then comes from the subtraction
        // and not from the offset.
        CObjTriMesh copy(open), inner;
        const std::vector<float> offsets(static_cast<size_t>(copy.GetNumPoints()), -0.5f);
        ASSERT_EQ(CORVAOffsetParallel().OffsetMesh(copy, inner, copy.GetAverageEdgeLength(), offsets, -1.0f, 1.0f, 1,
                                                   1),
                  0)
            << "the wall itself can be built";
    }
    CObjTriMesh sheet = MakeSquareGrid(30, 30.0f);
    sheet.UpdateNormals();
    sheet.ComputeBoundingBox();
    Doc d(sheet);
    d.td.app.SetProgramFolder(d.td.services.env.programFolder);
    // The package has to exist before the pick, which loads the tooth from it. Its one entry is
    // the open hemisphere; the triangle count checked after the pick shows that it was found.
    WritePackage(d.td.app.GetProgramFolder() / "SurfData.bin", {{"A6-T2S-11-V01.lit", LitBytes(open)}},
                 d.td.app.m_Settings.GetPasswords().m_strSurfData);
    Tool* tool = d.Open();
    // The pick is passed to the tool directly with a fixed point on the sheet. The temporary array
    // lives until the end of the full statement, so its pointer is valid for the duration of the
    // call.
    tool->OnObjectPicked(d.model, -1, 0, std::array<float, 3>{0.0f, 0.0f, 0.0f}.data(), MouseKeyLeft);
    ASSERT_GT(tool->Tooth()->GetNumTriangles(), 0);
    const uint64_t placed = MeshFingerprint::Of(*tool->Tooth());
    // The second round starts from what the first one left. If the inner wall had stayed in the
    // tooth, the fingerprint would differ from the placed one. The expected message is announced
    // before each OK and checked off after it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        d.td.services.ui.ExpectMessage("Finalizing failed!");
        tool->OnBnClickedOk();
        EXPECT_TRUE(d.td.services.ui.Done()) << attempt;
        ASSERT_EQ(d.Current(), tool);
        EXPECT_EQ(MeshFingerprint::Of(*tool->Tooth()), placed) << attempt;
        EXPECT_EQ(tool->Tooth()->GetStatus(), "CastConstIP");
    }
    tool->OnBnClickedCancel();
}

}   // namespace
