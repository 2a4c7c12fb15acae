// The stabilizer tool through the element protocol on a tool document: two
// picks make the bar, a third is ignored; the diameter by wheel and field;
// dragging an end point; OK against a plate and the crowned jaw (a closed
// solid clear of the model), reopening, Cancel, and elements that cannot be
// reopened.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CToolWindow.h"
#include "restorations/cast/CCastAddStabilizerDlg.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::MeshFingerprint;
using orvena::test::ToolDocument;
using Tool = CCastAddStabilizerDlg;

// Side of the square view in pixels. The pixel positions written into the tests hold only for this
// size: at a half width of 20 mm, 40 mm over 400 pixels puts x = 150 at (150 - 200) * 0.1 = -5 mm.
constexpr int kSize = 400;

// Grid coordinates with both ends included: -15 to 15 by 1 gives n = 30 and so 31 values. A span
// that is no multiple of the step ends at the nearest multiple, not at `to`.
std::vector<float> Steps(float from, float to, float step)
{
    std::vector<float> v;
    // Rounded, not truncated: a quotient such as 29.99999 would otherwise lose the last grid line.
    const int n = static_cast<int>(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i)
        v.push_back(from + step * static_cast<float>(i));
    return v;
}

// A plate 30 x 30 x 2 on a 1 mm grid, top at z = 2.
CObjTriMesh Plate()
{
    CObjTriMesh plate = orvena::test::MakeGridBox(Steps(-15.0f, 15.0f, 1.0f), Steps(-15.0f, 15.0f, 1.0f),
                                                  Steps(0.0f, 2.0f, 1.0f));
    plate.UpdateNormals();
    plate.ComputeBoundingBox();
    return plate;
}

// Built on the first call and shared by later ones, so it is handed out const; StabilizerDocument
// puts a copy into its document.
const CObjTriMesh& Jaw()
{
    static const CObjTriMesh jaw = [] {
        CObjTriMesh m = orvena::test::MakeClosedSyntheticJaw(12000);
        m.UpdateNormals();
        // StabilizerDocument reads this box to centre the view on the jaw.
        m.ComputeBoundingBox();
        return m;
    }();
    return jaw;
}

// What the document holds, object by object: id, name, status and geometry.
using Snapshot = std::vector<std::tuple<int, std::string, std::string, uint64_t>>;
// Two snapshots are equal only if the objects also stand in the same order. Objects that are no
// meshes get fingerprint 0, so a change to their geometry does not show, and the lock flag is not
// part of it; tests that care check m_nLockFlag themselves.
Snapshot Snap(ToolDocument& td)
{
    Snapshot s;
    for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        const auto* mesh = dynamic_cast<const CObjTriMesh*>(o);
        s.emplace_back(o->GetId(), o->GetName(), o->GetStatus(), mesh ? MeshFingerprint::Of(*mesh) : 0u);
    }
    return s;
}

// The model in the document, seen from above: 0.1 mm per pixel around the
// origin for the plate (client (200, 200) is (0, 0)), the whole jaw for the jaw.
struct StabilizerDocument {
    // A half width above 20 also moves the view's centre from the origin to the middle of the
    // shape's box, so fixed pixel positions can be turned into millimetres with the plate's
    // formula only at the default.
    explicit StabilizerDocument(const CObjTriMesh& shape, float half = 20.0f)
    {
        float box[6];
        shape.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        const float cx = 0.5f * (box[0] + box[1]);
        const float cy = 0.5f * (box[2] + box[3]);
        td.views.Main().LookDownZ(half > 20.0f ? cx : 0.0f, half > 20.0f ? cy : 0.0f, half, kSize, kSize);
        td.app.m_Settings.m_nStoreDimensions = 0;
        // The remembered dimensions live outside the document. Without this reset a diameter
        // stored by one test could become the starting value of the next, which expects 2.50.
        RememberedCastDimensions() = CastRememberedDimensions{};
        model = new CObjTriMesh(shape);
        td.doc.AddObject(nullptr, model, 0);
        model->SetName("WorkModel");
    }
    // The tool as its opener makes it: pick on the model, cut the model out.
    Tool* Open(CORVAObject* edit = nullptr)
    {
        // The object list and the element to edit have to be set before Create, which is where an
        // element that cannot be reopened is refused. The result comes from Current() and not from
        // `tool`, so a tool that did not stay open comes back as null.
        auto* tool = new Tool;
        tool->SetObjectList({model, model});
        tool->SetElementToEdit(edit);
        tool->Create(Tool::TemplateId);
        return Current();
    }
    Tool* Current() { return dynamic_cast<Tool*>(td.views.Current()); }
    // A Shift + click where the view's pick would land.
    void PickAt(Tool* tool, int x, int y)
    {
        // The hit goes from the tool's own pick straight into OnObjectPicked, so the point lies on
        // the model's surface. A miss fails the assertion, but that returns from this helper only;
        // the calling test runs on unless it asks HasFatalFailure.
        float hit[3], tolerance = 0.0f;
        ASSERT_TRUE(tool->PickModel(x, y, hit, tolerance)) << x << " " << y;
        tool->OnObjectPicked(model, -1, 0, hit, MouseKeyShift);
    }
    std::string Field(Tool* tool) const { return tool->GetWindow()->GetItemText(Tool::IdDiameter); }
    void Type(Tool* tool, const std::string& text)
    {
        // Setting the text alone is not enough: the tool takes the value over on the notification
        // that the field lost the focus.
        tool->GetWindow()->SetItemText(Tool::IdDiameter, text);
        tool->OnCommand(Tool::IdDiameter, NotifyKillFocus);
    }
    // Found by name, so it gives the bar in progress as well as the finished element, and null
    // while there is neither. Ask again after OK or a reopening, since the object may have been
    // replaced.
    CObjTriMesh* Element() { return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName(Tool::ElementName)); }

    ToolDocument td;
    CObjTriMesh* model = nullptr;
};

// Extent of the mesh along the unit axis from `origin`, and its largest
// distance from that axis.
struct AxisExtent {
    // Starts inside out, so the first vertex sets both ends; a mesh without points keeps from >
    // to.
    float from = 1e9f, to = -1e9f, radial = 0.0f;
};
// The axis must have unit length, or the projection s is no distance. The squared distance from
// the axis is |d|^2 - s^2: for origin (-5, 0, 2), axis x and a vertex at (6, 0, 3.25), s = 11 and
// r2 = 122.5625 - 121 = 1.5625, so radial = 1.25.
AxisExtent Along(const CObjTriMesh& mesh, const std::array<float, 3>& origin, const std::array<float, 3>& axis)
{
    AxisExtent e;
    for (const CORVAPt& p : mesh.m_vPoints) {
        const float d[3] = {p.x - origin[0], p.y - origin[1], p.z - origin[2]};
        const float s = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
        const float r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - s * s;
        e.from = std::min(e.from, s);
        e.to = std::max(e.to, s);
        // Rounding can leave r2 slightly below zero for a vertex on the axis, and the root would
        // then be NaN.
        e.radial = std::max(e.radial, std::sqrt(std::max(0.0f, r2)));
    }
    return e;
}

TEST(CCastStabilizer, TwoPicksTenMillimetresApartGiveATwelveMillimetreBarAndAThirdPickIsIgnored)
{
    StabilizerDocument sd(Plate());
    Tool* tool = sd.Open();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(sd.Field(tool), "2.50");
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IdOk));
    // Pixels 150 and 250 on row 200 are x = -5 and x = 5 at y = 0, hence points 10 mm apart.
    sd.PickAt(tool, 150, 200);
    EXPECT_EQ(sd.Element(), nullptr) << "one point makes no bar";
    sd.PickAt(tool, 250, 200);
    CObjTriMesh* bar = sd.Element();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetStatus(), "CastConstIP");
    EXPECT_EQ(bar->GetColor(), 0xFFE2A6u);
    EXPECT_EQ(bar->GetDisplayMode(), 11);
    EXPECT_FLOAT_EQ(bar->m_fTransparency, 0.5f);
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IdOk));
    const CORVAPt a = tool->GetPoints().m_vPoints[0];
    const CORVAPt b = tool->GetPoints().m_vPoints[1];
    EXPECT_NEAR(a.x, -5.0f, 0.01f);
    EXPECT_NEAR(b.x, 5.0f, 0.01f);
    EXPECT_NEAR(a.z, 2.0f, 1e-4f);
    // The cylinder runs from 1 before a to 1 past b; the caps add the radius.
    const AxisExtent e = Along(*bar, {a.x, a.y, a.z}, {1.0f, 0.0f, 0.0f});
    // Measured from a: 1 mm of overhang and the cap's radius of 2.50 / 2 = 1.25 at each end, with
    // b at 10.
    EXPECT_NEAR(e.from, -1.0f - 1.25f, 0.01f);
    EXPECT_NEAR(e.to, 11.0f + 1.25f, 0.01f);
    EXPECT_NEAR(e.radial, 1.25f, 0.01f);

    const uint64_t before = MeshFingerprint::Of(*bar);
    // This point lies on the plate's top face, so it is turned away because two points are already
    // there, not because of its position.
    const float third[3] = {0.0f, 8.0f, 2.0f};
    tool->OnObjectPicked(sd.model, -1, 0, third, MouseKeyShift);
    EXPECT_EQ(tool->GetPoints().GetNumPoints(), 2);
    EXPECT_EQ(MeshFingerprint::Of(*bar), before);
    tool->OnCancel();
}

TEST(CCastStabilizer, ShiftWheelStepsTheDiameterByATenthAndStopsAtOneAndTen)
{
    StabilizerDocument sd(Plate());
    Tool* tool = sd.Open();
    sd.PickAt(tool, 150, 200);
    sd.PickAt(tool, 250, 200);
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 0, 0)) << "without Shift the view zooms";
    EXPECT_EQ(sd.Field(tool), "2.50");
    // The cases run one after another on the same tool, each from where the last one ended: 2.50 +
    // 0.1 = 2.60, two down to 2.40, twenty down stop at 1.00, then up to 10.00 and one down to
    // 9.90. A delta of 240 has to count as more than one step: sixty single tenths from 1.00 would
    // reach only 7.00. 65416 is 65536 - 120.
    struct Case {
        int delta;
        int notches;
        const char* shown;
    };
    // Deltas as the window system's 16-bit word: 65416 is one notch down.
    for (const Case& c : {Case{120, 1, "2.60"}, Case{65416, 2, "2.40"}, Case{-120, 20, "1.00"}, Case{240, 60, "10.00"},
                          Case{-120, 1, "9.90"}}) {
        // The wheel is taken even when nothing changes any more: from 2.40, fourteen notches reach
        // 1.00 and the other six must still return true.
        for (int i = 0; i < c.notches; ++i)
            EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, c.delta, 0, 0));
        EXPECT_EQ(sd.Field(tool), c.shown) << c.delta << " x " << c.notches;
    }
    // The bar is rebuilt with the field: 9.90 / 2 = 4.95.
    EXPECT_NEAR(Along(*sd.Element(), {-5.0f, 0.0f, 2.0f}, {1.0f, 0.0f, 0.0f}).radial, 4.95f, 0.01f);
    tool->OnCancel();
}

TEST(CCastStabilizer, TypedDiametersOutsideOneToTenOrNoNumberShowTheOldOneWithThreeDecimals)
{
    StabilizerDocument sd(Plate());
    Tool* tool = sd.Open();
    sd.PickAt(tool, 150, 200);
    sd.PickAt(tool, 250, 200);
    const uint64_t bar = MeshFingerprint::Of(*sd.Element());
    // Too large, too small, and no number at all. "nan" is its own case because NaN is neither
    // below 1 nor above 10, so comparing with the limits alone would not reject it.
    for (const char* text : {"12", "0.9", "abc", "nan", "", "10.5"}) {
        sd.Type(tool, text);
        EXPECT_EQ(sd.Field(tool), "2.500") << text;
        EXPECT_FLOAT_EQ(tool->GetRadius(), 1.25f) << text;
    }
    // Refused entries leave the bar's geometry exactly as it was, not merely close to it.
    EXPECT_EQ(MeshFingerprint::Of(*sd.Element()), bar);
    sd.Type(tool, "3");
    EXPECT_FLOAT_EQ(tool->GetRadius(), 1.5f);
    EXPECT_NEAR(Along(*sd.Element(), {-5.0f, 0.0f, 2.0f}, {1.0f, 0.0f, 0.0f}).radial, 1.5f, 0.01f);
    // The upper limit itself is accepted.
    sd.Type(tool, "10");
    EXPECT_FLOAT_EQ(tool->GetRadius(), 5.0f);
    tool->OnCancel();
}

TEST(CCastStabilizer, AnEndPointUnderTheCursorIsDraggedOverTheModelWithTheViewHeld)
{
    StabilizerDocument sd(Plate());
    Tool* tool = sd.Open();
    sd.PickAt(tool, 150, 200);
    sd.PickAt(tool, 250, 200);
    orvena::test::RecordingView& view = sd.td.views.Main();
    // A mode other than NavNothing, so that both the switch at the start of the drag and the
    // return at its end can be seen.
    view.SetNavigationMode(CORVAView::NavRotateFree);
    tool->OnMouseMove(120, 120, 0);
    EXPECT_EQ(tool->GetHoveredPoint(), -1);
    // Two pixels right of the second point and three below it: the hover needs no exact hit.
    tool->OnMouseMove(252, 203, 0);
    EXPECT_EQ(tool->GetHoveredPoint(), 1);
    tool->OnLButtonDown(252, 203, MouseKeyLeft);
    EXPECT_TRUE(tool->IsDragging());
    EXPECT_EQ(view.GetNavigationMode(), CORVAView::NavNothing);
    // Passing over the other point keeps the drag on the point it began on.
    tool->OnMouseMove(150, 200, MouseKeyLeft);
    EXPECT_EQ(tool->GetHoveredPoint(), 1);
    // Pixel rows count downwards, so row 100 is y = (200 - 100) * 0.1 = +10.
    tool->OnMouseMove(250, 100, MouseKeyLeft);
    tool->OnLButtonUp(250, 100, 0);
    EXPECT_FALSE(tool->IsDragging());
    EXPECT_EQ(view.GetNavigationMode(), CORVAView::NavRotateFree);
    const CORVAPt& b = tool->GetPoints().m_vPoints[1];
    // The point goes to where the cursor hits the model. The offset of (2, 3) pixels at which it
    // was grabbed is not kept; that would give (4.8, 10.3).
    EXPECT_NEAR(b.x, 5.0f, 0.01f);
    EXPECT_NEAR(b.y, 10.0f, 0.01f);
    EXPECT_NEAR(b.z, 2.0f, 1e-4f);
    // The bar followed: it now reaches 1 mm past the moved point.
    const float len = std::sqrt(10.0f * 10.0f + 10.0f * 10.0f);
    const AxisExtent e = Along(*sd.Element(), {-5.0f, 0.0f, 2.0f}, {10.0f / len, 10.0f / len, 0.0f});
    EXPECT_NEAR(e.to, len + 1.0f + 1.25f, 0.02f);
    // Off the model the point stays where it was.
    tool->OnMouseMove(250, 100, 0);
    tool->OnLButtonDown(250, 100, MouseKeyLeft);
    // Pixel (390, 10) is (19, 19) mm, beyond the plate's edge at 15, so the pick finds nothing
    // there.
    tool->OnMouseMove(390, 10, MouseKeyLeft);
    tool->OnLButtonUp(390, 10, 0);
    EXPECT_NEAR(tool->GetPoints().m_vPoints[1].y, 10.0f, 0.01f);
    tool->OnCancel();
}

// Two points about 9 mm apart on the jaw's crowns, found through the tool's
// own pick from above.
void PickOnJaw(StabilizerDocument& sd, Tool* tool)
{
    struct Hit {
        int x, y;
        std::array<float, 3> p;
    };
    // At a half width of 40 a pixel is 0.2 mm, so the scan tries a point every 1.6 mm. Misses are
    // left out.
    std::vector<Hit> hits;
    for (int y = 0; y < kSize; y += 8)
        for (int x = 0; x < kSize; x += 8) {
            float p[3], tolerance = 0.0f;
            if (tool->PickModel(x, y, p, tolerance))
                hits.push_back({x, y, {p[0], p[1], p[2]}});
        }
    ASSERT_FALSE(hits.empty());
    // Pointers into `hits` are good from here on because the vector no longer grows.
    const Hit* top = &hits[0];
    for (const Hit& h : hits)
        if (h.p[2] > top->p[2])
            top = &h;
    const Hit* other = nullptr;
    for (const Hit& h : hits) {
        const float d = std::hypot(h.p[0] - top->p[0], h.p[1] - top->p[1], h.p[2] - top->p[2]);
        // The first hit in scan order that is 8 to 10 mm away and less than 3 mm lower than the
        // top one, which keeps the second point off the deep parts of the jaw. The top hit rules
        // itself out with d = 0.
        if (d > 8.0f && d < 10.0f && h.p[2] > top->p[2] - 3.0f) {
            other = &h;
            break;
        }
    }
    ASSERT_NE(other, nullptr);
    // Picking the same pixels again gives the points found by the scan.
    sd.PickAt(tool, top->x, top->y);
    sd.PickAt(tool, other->x, other->y);
}

// No vertex of the element more than 0.01 inside the model.
int VerticesInside(CObjTriMesh& model, const CObjTriMesh& element)
{
    // The signed distance is negative inside the model. What is counted are the element's
    // vertices, not places where a face between them crosses the model.
    int inside = 0;
    for (const CORVAPt& p : element.m_vPoints)
        inside += orvena::test::SignedDistanceTo(model, {p.x, p.y, p.z}, 1.0f) < -0.01f ? 1 : 0;
    return inside;
}

TEST(CCastStabilizer, OkOnTheJawLeavesAClosedCastElementClearOfTheModelThatReopensAsItWas)
{
    StabilizerDocument sd(Jaw(), 40.0f);
    // The fixture switches storing off; here OK has to store the diameter for the checks further
    // down.
    sd.td.app.m_Settings.m_nStoreDimensions = 1;
    Tool* tool = sd.Open();
    PickOnJaw(sd, tool);
    // An assertion that fails in PickOnJaw ends only that function, so the test has to stop here
    // itself.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // One notch to 2.60, so that a diameter read back from the record or from memory cannot be
    // mistaken for the default of 2.50.
    tool->OnMouseWheel(MouseKeyShift, 120, 0, 0);
    // A copy, because OK closes the tool and the points are compared after the reopening.
    const CObjPtCloud points = tool->GetPoints();
    // Without this the check after OK would prove nothing, since a bar that never touched the
    // model is clear of it anyway.
    ASSERT_GT(VerticesInside(*sd.model, *sd.Element()), 0) << "the bar lies in the model before OK";
    tool->OnOK();
    EXPECT_EQ(sd.Current(), nullptr) << "OK closes the tool";
    EXPECT_TRUE(sd.td.services.ui.Messages().empty());
    CObjTriMesh* element = sd.Element();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetStatus(), "CastConst");
    EXPECT_EQ(element->GetColor(), 0x4A9543u);
    EXPECT_FLOAT_EQ(element->m_fTransparency, 0.5f);
    EXPECT_EQ(element->GetDisplayMode(), 12);
    EXPECT_EQ(element->m_ParamRecord.m_nType, ObjectParamRecord::typeStabilizer);
    EXPECT_EQ(sd.td.doc.m_bChanged, 1);
    EXPECT_EQ(sd.td.doc.m_Undo.GetStepLabel(), "Stabilizer");
    EXPECT_FLOAT_EQ(RememberedCastDimensions().stabilizerDiameter, 2.6f);
    EXPECT_EQ(orvena::test::SolidFaults(*element, "stabilizer"), "");
    EXPECT_EQ(VerticesInside(*sd.model, *element), 0);
    const uint64_t finished = MeshFingerprint::Of(*element);
    const int firstId = element->GetId();

    // Reopened: the same diameter and points, the element moved into the
    // step and back out on Cancel.
    const Snapshot before = Snap(sd.td);
    tool = sd.Open(element);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(sd.Field(tool), "2.60");
    ASSERT_EQ(tool->GetPoints().GetNumPoints(), 2);
    for (int i = 0; i < 2; ++i) {
        // Compared exactly: the points have to come back from the record without any rounding.
        EXPECT_EQ(tool->GetPoints().m_vPoints[i].x, points.m_vPoints[i].x);
        EXPECT_EQ(tool->GetPoints().m_vPoints[i].y, points.m_vPoints[i].y);
        EXPECT_EQ(tool->GetPoints().m_vPoints[i].z, points.m_vPoints[i].z);
    }
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IdOk));
    // While the tool is open the element cannot be found in the document by its id; Cancel puts
    // the same object back under that id.
    EXPECT_EQ(sd.td.doc.GetObjects().FindById(firstId), nullptr);
    tool->OnCancel();
    EXPECT_EQ(Snap(sd.td), before);
    // Snapshot does not hold the lock flag, so its release is checked here.
    EXPECT_EQ(sd.td.doc.GetObjects().FindById(firstId)->m_nLockFlag, 0);

    // OK on the reopened element without a change gives the same geometry.
    tool = sd.Open(sd.td.doc.GetObjects().FindById(firstId));
    tool->OnOK();
    element = sd.Element();
    ASSERT_NE(element, nullptr);
    // OK puts a new object in the place of the reopened one; the old id is gone although the
    // geometry is identical.
    EXPECT_NE(element->GetId(), firstId);
    EXPECT_EQ(MeshFingerprint::Of(*element), finished);

    // A new stabilizer starts from the diameter remembered, or without the
    // setting from 2.5.
    tool = sd.Open();
    EXPECT_EQ(sd.Field(tool), "2.60");
    tool->OnCancel();
    // The 2.6 is still remembered at this point; the setting alone decides whether a new tool
    // starts from it.
    sd.td.app.m_Settings.m_nStoreDimensions = 0;
    tool = sd.Open();
    EXPECT_EQ(sd.Field(tool), "2.50");
    tool->OnCancel();
}

TEST(CCastStabilizer, CancelAfterTheSecondPickLeavesTheDocumentAsItWas)
{
    StabilizerDocument sd(Plate());
    const Snapshot before = Snap(sd.td);
    Tool* tool = sd.Open();
    sd.PickAt(tool, 150, 200);
    sd.PickAt(tool, 250, 200);
    // Makes sure there was a bar to remove, otherwise the equal snapshots below would say little.
    ASSERT_NE(sd.Element(), nullptr);
    tool->OnCancel();
    EXPECT_EQ(sd.Current(), nullptr);
    EXPECT_EQ(Snap(sd.td), before);
}

TEST(CCastStabilizer, OkThatLeavesNothingOfTheBarReportsFailureAndKeepsTheToolOpen)
{
    // The bar lies wholly inside the target: the difference is empty.
    StabilizerDocument sd(Plate());
    // The bar reaches x = -7.25 to 7.25 and z = 0.75 to 3.25; the block spans 14 mm to each side
    // and z = -10 to 10, so it swallows the bar whole.
    auto* block = new CObjTriMesh(
        orvena::test::MakeGridBox(Steps(-14.0f, 14.0f, 1.0f), Steps(-14.0f, 14.0f, 1.0f), Steps(-10.0f, 10.0f, 1.0f)));
    block->UpdateNormals();
    block->ComputeBoundingBox();
    sd.td.doc.AddObject(nullptr, block, 0);
    auto* tool = new Tool;
    // Built by hand because Open passes the model twice. Here the picks land on the plate while
    // the block is what gets cut out of the bar.
    tool->SetObjectList({sd.model, block});
    tool->Create(Tool::TemplateId);
    sd.PickAt(tool, 150, 200);
    sd.PickAt(tool, 250, 200);
    const uint64_t bar = MeshFingerprint::Of(*sd.Element());
    sd.td.services.ui.ExpectMessage("Finalizing failed!");
    tool->OnOK();
    EXPECT_TRUE(sd.td.services.ui.Done());
    ASSERT_EQ(sd.Current(), tool) << "the tool stays open";
    EXPECT_EQ(sd.Element()->GetStatus(), "CastConstIP");
    // A failed OK must not leave a half cut bar behind: the geometry is that from before the call.
    EXPECT_EQ(MeshFingerprint::Of(*sd.Element()), bar);
    EXPECT_FLOAT_EQ(RememberedCastDimensions().stabilizerDiameter, 0.0f);
    tool->OnCancel();
}

// Elements the tool cannot reopen: no record, another tool's, a record cut
// short, a radius that is no number.
TEST(CCastStabilizer, AnElementWithoutItsRecordIsRefusedWithNothingChanged)
{
    CObjPtCloud one;
    one.AddPoint(CORVAPt{});
    CObjPtCloud two = one;
    two.AddPoint(CORVAPt{});
    two.m_vPoints[1].x = 4.0f;
    // Each entry writes one kind of record into a new element. The first writes nothing, which
    // leaves the element as one that never had a record.
    const std::vector<std::function<void(ObjectParamRecord&)>> records = {
        [](ObjectParamRecord&) {},
        [&](ObjectParamRecord& r) {
            r.StoreOccRest(std::array<float, 2>{1.0f, 2.0f}.data(), &two);
        },
        [&](ObjectParamRecord& r) {
            r.StoreStabilizer(1.0f, two);
            r.m_Bytes.resize(6);
        },
        [&](ObjectParamRecord& r) { r.StoreStabilizer(std::nanf(""), two); },
    };
    int index = 0;
    for (const auto& write : records) {
        SCOPED_TRACE(index++);
        // A new document for each record, so that no case sees what another left behind.
        StabilizerDocument sd(Plate());
        auto* element = new CObjTriMesh(Plate());
        sd.td.doc.AddObject(nullptr, element, 0);
        element->SetName(Tool::ElementName);
        element->SetStatus("CastConst");
        write(element->m_ParamRecord);
        float radius = 0.0f;
        CObjPtCloud loaded;
        // Readable takes all three: a load result of 0, two points and a finite radius. Such a
        // record is left out of the refusal checks below.
        const bool readable = element->m_ParamRecord.LoadStabilizer(radius, &loaded) == 0 &&
                              loaded.GetNumPoints() == 2 && std::isfinite(radius);
        if (readable)
            continue;
        const Snapshot before = Snap(sd.td);
        sd.td.services.ui.ExpectMessage("Editing not possible!\nPlease delete and create the element once again.");
        auto* tool = new Tool;
        tool->SetObjectList({sd.model, sd.model});
        tool->SetElementToEdit(element);
        tool->Create(Tool::TemplateId);
        EXPECT_TRUE(sd.td.services.ui.Done());
        EXPECT_EQ(sd.Current(), nullptr);
        EXPECT_EQ(Snap(sd.td), before);
        // A refused element must not stay locked, and Snapshot would not show it.
        EXPECT_EQ(element->m_nLockFlag, 0);
    }
}

}   // namespace
