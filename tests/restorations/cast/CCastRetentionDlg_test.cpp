// The retention tool through the element protocol and the views of a tool
// document: placement on the surface normal, turning, tilting with Ctrl up
// to 45 degrees, sliding, the wheel with and without Ctrl, OK against a
// plate and the crowned jaw, reopening, Cancel from the panel and from the
// views, and elements that cannot be reopened.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "objects/ObjectParamRecord.h"
#include "objects/document/CToolWindow.h"
#include "restorations/cast/CCastLibToothFixtures.h"
#include "restorations/cast/CCastRetentionDlg.h"

namespace {

using namespace orvena::test;
using namespace orvena::test::tooth;
using Tool = CCastRetentionDlg;
using Doc = ElementDocument<Tool>;
using V = CORVAView;

void ExpectVec(const float* v, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

// The angle between two vectors in radians. Both must have unit length, as nothing is normalised
// here; the clamp catches a dot product rounded to just above 1, for which acos would give NaN.
float Angle(const float* a, const float* b)
{
    const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::acos(std::clamp(d, -1.0f, 1.0f));
}

struct ZRange {
    // The limits start the wrong way round so that the first point sets both. A mesh without
    // points leaves lo above hi, which fails the height checks.
    float lo = 1e9f, hi = -1e9f;
};
ZRange ZOf(const CObjTriMesh& m)
{
    ZRange r;
    for (const CORVAPt& p : m.m_vPoints) {
        r.lo = std::min(r.lo, p.z);
        r.hi = std::max(r.hi, p.z);
    }
    return r;
}

// Opens the tool and makes the first pick, the state from which turning, tilting, sliding and the
// wheel start. On the plate the anchor then lies at z = 2.
Tool* PlacedOnPlate(Doc& d, float x = 0.0f, float y = 0.0f)
{
    Tool* tool = d.Open();
    d.PickAt(tool, x, y);
    return tool;
}

// A plate with a 45-degree ramp along +x from x = 5: z = 2 up to x = 5, then
// rising; sliding onto the ramp stands the element on its normal.
CObjTriMesh RampPlate()
{
    // The height test picks the upper face, so the underside stays flat. At x = 10 the ramp has z
    // = 2 + 5 = 7 and its normal is (-0.707, 0, 0.707). The normals are computed again after the
    // move, or the ramp would keep those of the flat plate.
    CObjTriMesh m = Plate();
    for (CORVAPt& p : m.m_vPoints)
        if (p.z > 1.5f && p.x > 5.0f)
            p.z = 2.0f + (p.x - 5.0f);
    m.UpdateNormals();
    m.ComputeBoundingBox();
    return m;
}

TEST(CCastRetentionDlg, EdgeCases)
{
    // Each case has its own model and document, so nothing carries over between them. An ASSERT
    // inside run leaves just that function; the loop below still closes the tool and goes on to
    // the next case.
    struct Case {
        const char* name;
        std::function<CObjTriMesh()> model;
        std::function<void(Doc&)> run;
    };
    const std::vector<Case> cases = {
        {"the first pick on a +Z normal stands the post upright, top 4.0 above, bottom 1.5 below", Plate,
         [](Doc& d) {
             Tool* tool = d.Open();
             // Nothing is placed before the first pick, so OK must be disabled until then.
             EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IDOK));
             EXPECT_EQ(tool->GetWindow()->GetItemCount(Tool::IdRetention), 3);
             d.PickAt(tool, 0.0f, 0.0f);
             CObjTriMesh* e = d.Element(Tool::ElementName);
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->GetStatus(), "CastConstIP");
             EXPECT_EQ(e->GetColor(), 0xFFE2A6u);
             EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IDOK));
             EXPECT_EQ(d.td.views.Main().GetInteractionMode(), 5);
             ExpectVec(tool->FrameX(), 1, 0, 0);
             ExpectVec(tool->FrameY(), 0, 1, 0);
             ExpectVec(tool->UpAxis(), 0, 0, 1);
             ExpectVec(tool->Anchor(), 0, 0, 2);
             EXPECT_FLOAT_EQ(tool->Height(), 4.0f);
             // The heights are counted from the anchor at z = 2: the top is at 2 + 4 = 6 and the
             // bottom at 2 - 1.5 = 0.5.
             const ZRange z = ZOf(*e);
             EXPECT_NEAR(z.hi, 6.0f, 1e-3f);
             EXPECT_NEAR(z.lo, 0.5f, 1e-3f);
             EXPECT_EQ(SolidFaults(*e, "cut post"), "") << "the cut is closed";
         }},
        {"five Ctrl+wheel notches raise the height from 4.0 to 5.0; it stays in [0.1, 50]", Plate,
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             // One notch with Ctrl changes the height by 0.2, so five lift the top from 6 to 7.
             // The bottom does not follow the height and stays at 0.5.
             for (int i = 0; i < 5; ++i)
                 EXPECT_TRUE(tool->OnMouseWheel(MouseKeyControl, 120, 0, 0));
             EXPECT_NEAR(tool->Height(), 5.0f, 1e-4f);
             EXPECT_NEAR(ZOf(*tool->Element()).hi, 7.0f, 1e-3f);
             EXPECT_NEAR(ZOf(*tool->Element()).lo, 0.5f, 1e-3f);
             // 65416 is -120 read as an unsigned 16-bit number (65536 - 120), and it must count as
             // a notch back. Forty notches ask for 8 mm less than 5.0, so the lower limit of 0.1
             // has to stop them.
             for (int i = 0; i < 40; ++i)
                 tool->OnMouseWheel(MouseKeyControl, 65416, 0, 0);
             EXPECT_FLOAT_EQ(tool->Height(), 0.1f);
             // Three hundred notches would add 60 mm, more than the range holds, so the height
             // ends on the upper limit of 50.
             for (int i = 0; i < 300; ++i)
                 tool->OnMouseWheel(MouseKeyControl, 120, 0, 0);
             EXPECT_FLOAT_EQ(tool->Height(), 50.0f);
         }},
        {"one wheel notch back scales the library element by 0.975; the cut height stays", Plate,
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             // The width is measured on the library element, which the wheel scales. The placed
             // element is cut from it to the set height, so its top and bottom must not move with
             // the scale.
             const float width = tool->LibraryElement().m_fBBox[1] - tool->LibraryElement().m_fBBox[0];
             EXPECT_TRUE(tool->OnMouseWheel(0, -120, 0, 0));
             EXPECT_NEAR(tool->LibraryElement().m_fBBox[1] - tool->LibraryElement().m_fBBox[0], 0.975f * width, 1e-4f);
             const ZRange z = ZOf(*tool->Element());
             EXPECT_NEAR(z.hi, 6.0f, 1e-3f);
             EXPECT_NEAR(z.lo, 0.5f, 1e-3f);
         }},
        {"with Shift or a button held the wheel is the view's", Plate,
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             // A return of false leaves the event to the view. Shift wins over Ctrl when both are
             // held, so the height must not change either.
             for (int flags : {MouseKeyShift, MouseKeyLeft, MouseKeyRight, MouseKeyShift | MouseKeyControl})
                 EXPECT_FALSE(tool->OnMouseWheel(flags, 120, 0, 0)) << flags;
             EXPECT_FLOAT_EQ(tool->Height(), 4.0f);
         }},
        {"tilting stops at 45 degrees from the normal; sliding then stands it on the new point", RampPlate,
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d, -5.0f, 0.0f);
             // The first move of a drag just marks its start and fixes its kind: with Ctrl the
             // state is 3, a tilt, and without it 2, a turn. The end of the drag sets it back to
             // 0.
             tool->OnDragMove(200, 200, MouseKeyLeft | MouseKeyControl);
             EXPECT_EQ(tool->DragState(), 3);
             float last = 0.0f;
             // The lean must grow or stay from step to step and stop at 45 degrees, 0.7854 in
             // radians. The check after the loop asks for more than 0.6, since an element that did
             // not lean at all would also keep within the limit.
             for (int x = 210; x <= 400; x += 10) {
                 tool->OnDragMove(x, 200, MouseKeyLeft | MouseKeyControl);
                 const float a = Angle(tool->UpAxis(), tool->ReferenceNormal());
                 EXPECT_LE(a, 0.7854f + 1e-4f) << x;
                 EXPECT_GE(a, last - 1e-5f);
                 last = a;
             }
             EXPECT_GT(last, 0.6f) << "it did lean";
             tool->OnDragEnd(400, 200);
             EXPECT_EQ(tool->DragState(), 0);
             // Onto the ramp (x = 10 is pixel 300 at 0.1 mm per pixel).
             tool->OnDrag2Move(150, 200, MouseKeyRight);
             tool->OnDrag2Move(300, 200, MouseKeyRight);
             tool->OnDrag2End(300, 200);
             const float n = std::sqrt(0.5f);
             ExpectVec(tool->UpAxis(), -n, 0.0f, n, 1e-3f);
             ExpectVec(tool->ReferenceNormal(), -n, 0.0f, n, 1e-3f);
             EXPECT_NEAR(tool->Anchor()[0], 10.0f, 0.05f);
             EXPECT_NEAR(tool->Anchor()[2], 7.0f, 0.05f);
             // A slide off the model leaves it.
             const std::array<float, 3> anchor{tool->Anchor()[0], tool->Anchor()[1], tool->Anchor()[2]};
             tool->OnDrag2Move(300, 200, MouseKeyRight);
             tool->OnDrag2Move(399, 399, MouseKeyRight);
             tool->OnDrag2End(399, 399);
             ExpectVec(tool->Anchor(), anchor[0], anchor[1], anchor[2], 1e-5f);
         }},
        {"Cylinder to Rings loads the rings unscaled in the current frame, anchor and height", Plate,
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             // Scale and height are both changed before the switch, to tell them apart: the new
             // element must come in at its own size, while the height of 4.2 is kept and puts the
             // top at 6.2.
             tool->OnMouseWheel(0, 120, 0, 0);
             tool->OnMouseWheel(MouseKeyControl, 120, 0, 0);
             // Choosing the entry and telling the tool about it are two steps; the test sends the
             // selection notice itself.
             tool->GetWindow()->SetCurrentItem(Tool::IdRetention, 2);
             tool->OnCommand(Tool::IdRetention, NotifySelChange);
             EXPECT_EQ(tool->ElementIndex(), 2);
             const CObjTriMesh ring = Ring();
             EXPECT_NEAR(tool->LibraryElement().m_fBBox[1], ring.m_fBBox[1], 1e-4f) << "unscaled";
             EXPECT_NEAR(ZOf(*tool->Element()).hi, 2.0f + 4.2f, 1e-3f);
         }},
        {"a turn about the up axis keeps it and turns X and Y", Plate,
         [](Doc& d) {
             Tool* tool = PlacedOnPlate(d);
             tool->OnDragMove(200, 200, MouseKeyLeft);
             EXPECT_EQ(tool->DragState(), 2);
             // A hundred pixels at pi / 400 each, times the align factor of 0.5, turn the frame by
             // pi / 8, or 22.5 degrees. The factor is set for every case before it runs.
             tool->OnDragMove(100, 200, MouseKeyLeft);
             tool->OnDragEnd(100, 200);
             // b = 100 pi / 400 times 0.5.
             ExpectVec(tool->UpAxis(), 0, 0, 1);
             EXPECT_NEAR(Angle(tool->FrameX(), std::array<float, 3>{1, 0, 0}.data()), 3.14159265f / 8, 1e-3f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(c.model());
        d.td.app.m_Settings.m_fAlignFactor = 0.5f;
        c.run(d);
        // A case may leave its tool open. Cancel has to take the element out again, so the
        // document must hold none by that name at the end, however the case went.
        if (Tool* tool = d.Current())
            tool->OnBnClickedCancel();
        EXPECT_EQ(d.Element(Tool::ElementName), nullptr);
    }
}

TEST(CCastRetentionDlg, DragsReachTheToolThroughTheViewOnlyWithoutShift)
{
    Doc d(Plate());
    d.td.app.m_Settings.m_fAlignFactor = 0.5f;
    Tool* tool = PlacedOnPlate(d);
    V& view = d.td.views.Main();
    // The view drops a move to where the last one went: each drag ends elsewhere.
    int end = 250;
    // A whole left drag through the view, with the extra keys held from press to release. The
    // release no longer reports the left button, and the end moves on by 10 pixels for the next
    // drag.
    const auto left = [&](unsigned extra) {
        view.OnLButtonDown(200, 200, V::MK_LBUTTON | extra);
        view.OnMouseMove(end, 200, V::MK_LBUTTON | extra);
        view.OnLButtonUp(end, 200, extra);
        end += 10;
    };
    // The fingerprint covers the element's mesh, so a drag with Shift must leave its geometry
    // unchanged and not merely its axis.
    const uint64_t placed = MeshFingerprint::Of(*tool->Element());
    left(V::MK_SHIFT);
    EXPECT_EQ(MeshFingerprint::Of(*tool->Element()), placed);
    // Ctrl at the press tilts: the up axis leaves the normal; no Ctrl turns.
    left(V::MK_CONTROL);
    EXPECT_GT(Angle(tool->UpAxis(), tool->ReferenceNormal()), 0.1f);
    const std::array<float, 3> up{tool->UpAxis()[0], tool->UpAxis()[1], tool->UpAxis()[2]};
    left(0);
    ExpectVec(tool->UpAxis(), up[0], up[1], up[2], 1e-4f);
    // A right drag slides back onto the plate: upright again.
    view.OnRButtonDown(200, 200, V::MK_RBUTTON);
    // The pointer goes 20 pixels right and 10 down. At 0.1 mm per pixel, with y pointing up in the
    // view, the anchor moves from (0, 0) to (2, -1).
    view.OnMouseMove(220, 210, V::MK_RBUTTON);
    view.OnRButtonUp(220, 210, 0);
    ExpectVec(tool->UpAxis(), 0, 0, 1, 1e-4f);
    EXPECT_NEAR(tool->Anchor()[0], 2.0f, 1e-3f);
    EXPECT_NEAR(tool->Anchor()[1], -1.0f, 1e-3f);
    tool->OnBnClickedCancel();
}

TEST(CCastRetentionDlg, OkSubtractsTheJawAndReopensWithItsValuesAndGeometry)
{
    Doc d(Jaw(), 0.5f * (Jaw().m_fBBox[0] + Jaw().m_fBBox[1]), 0.5f * (Jaw().m_fBBox[2] + Jaw().m_fBBox[3]), 40.0f);
    // The ridge's top somewhere near the middle of the jaw's front.
    float bx = 0.0f, by = 0.0f, top = -1e9f;
    // Looks down on the jaw at every millimetre of its box and keeps the highest point hit.
    // Positions beside the arch hit nothing, have a negative triangle and are passed over.
    for (float y = d.model->m_fBBox[2]; y <= d.model->m_fBBox[3]; y += 1.0f)
        for (float x = d.model->m_fBBox[0]; x <= d.model->m_fBBox[1]; x += 1.0f) {
            const SurfaceHit h = HitFromAbove(*d.model, x, y);
            if (h.triangle >= 0 && h.p[2] > top) {
                top = h.p[2];
                bx = x;
                by = y;
            }
        }
    Tool* tool = d.Open();
    d.PickAt(tool, bx, by);
    tool->GetWindow()->SetCurrentItem(Tool::IdRetention, 1);
    tool->OnCommand(Tool::IdRetention, NotifySelChange);
    tool->OnMouseWheel(MouseKeyControl, 120, 0, 0);
    // Taken before OK, which subtracts the jaw from the element. The record has to keep this uncut
    // shape, as reopening starts from it and not from the finished part.
    const uint64_t placed = MeshFingerprint::Of(*tool->Element(), 0);
    tool->OnCommand(Tool::IDOK, NotifyClicked);
    // The messages are looked at first, so that a refused OK shows its reason instead of failing
    // on the missing result further down.
    ASSERT_TRUE(d.td.services.ui.Messages().empty()) << d.td.services.ui.Messages().front();
    CObjTriMesh* e = d.Element(Tool::ElementName);
    ASSERT_NE(e, nullptr);
    // While the tool is open the status is CastConstIP with another colour; OK must turn the
    // element into a finished one.
    EXPECT_EQ(e->GetStatus(), "CastConst");
    EXPECT_EQ(e->GetColor(), 0x4A9543u);
    EXPECT_FLOAT_EQ(e->m_fTransparency, 0.5f);
    EXPECT_EQ(e->GetDisplayMode(), 12);
    EXPECT_EQ(SolidFaults(*e, "retention"), "");
    EXPECT_LE(DeepestInside(*e, *d.model), 0.01f);
    int32_t ints[2];
    float height = 0.0f, points[15];
    CObjTriMesh stored, library;
    // The record gives back the library index in ints[1], the height, and two meshes: the element
    // as placed and the library element it was cut from. The points array must have room for 15
    // values.
    ASSERT_EQ(e->m_ParamRecord.LoadRetention(ints, height, points, &stored, &library), 0);
    EXPECT_EQ(ints[1], 1);
    EXPECT_NEAR(height, 4.2f, 1e-5f);
    EXPECT_EQ(MeshFingerprint::Of(stored, 0), placed);
    // The state after OK, and not the one before it, is what Cancel of the reopened tool must
    // restore, finished element included.
    const Snapshot before = Snap(d.td);
    Tool* again = d.Open(e);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ElementIndex(), 1);
    EXPECT_NEAR(again->Height(), 4.2f, 1e-5f);
    EXPECT_EQ(MeshFingerprint::Of(*again->Element(), 0), placed);
    EXPECT_EQ(again->GetWindow()->GetCurrentItem(Tool::IdRetention), 1);
    // The library element came back too: a height change cuts it anew.
    again->OnMouseWheel(MouseKeyControl, -120, 0, 0);
    EXPECT_NEAR(again->Height(), 4.0f, 1e-5f);
    EXPECT_GT(again->Element()->GetNumTriangles(), 0);
    again->OnBnClickedCancel();
    EXPECT_EQ(Snap(d.td), before);
}

// The steps sit in the fixtures' template, which is given this tool as its type; a failure
// reported here may come from there.
TEST(CCastRetentionDlg, CancelFromThePanelOrTheViewsLeavesTheDocumentAsItWas) { ExpectEveryCancelRestores<Tool>(); }

TEST(CCastRetentionDlg, AnElementWithoutARetentionRecordIsRefusedWith380AndLeftAsItWas)
{
    // The record type tells the shared check which kind of record this tool reads.
    ExpectUnreadableRecordsRefused<Tool>(ObjectParamRecord::typeRetention);
}

}   // namespace
