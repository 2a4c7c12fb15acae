// The connector tool on two crown caps 2 mm apart (grid boxes facing each
// other across x = -1 .. 1): the contact curves and the loft, the rejected
// builds, the area field and the wheel, the corrections that a later change
// loses, OK against the model, reopening from the record, Cancel, and a
// failed OK after which the tool goes on taking input.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/ObjectParamRecord.h"
#include "objects/document/CToolWindow.h"
#include "restorations/cast/CCastConnectorDlg.h"
#include "restorations/cast/CastElementToolChecks.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::MeshFingerprint;
using orvena::test::ToolDocument;
using orvena::test::cast::DocumentSnapshot;
using orvena::test::cast::GridSteps;
using orvena::test::cast::Snap;
using orvena::test::cast::VerticesInside;
using Tool = CCastConnectorDlg;

// Width and height of the view in pixels. The view spans twice `half`, so the default 20 gives 40
// mm over 400 pixels, 0.1 mm each, and 200 gives 1 mm each.
constexpr int kSize = 400;

CObjTriMesh Box(float x0, float x1, float y0, float y1, float z0, float z1, float step = 0.5f)
{
    CObjTriMesh box = orvena::test::MakeGridBox(GridSteps(x0, x1, step), GridSteps(y0, y1, step),
                                                GridSteps(z0, z1, step));
    box.UpdateNormals();
    box.ComputeBoundingBox();
    return box;
}

// The two caps: one for x in [-7, -1], one for x in [1, 7], 6 mm across.
CObjTriMesh LeftCap() { return Box(-7.0f, -1.0f, -3.0f, 3.0f, -3.0f, 3.0f); }
CObjTriMesh RightCap() { return Box(1.0f, 7.0f, -3.0f, 3.0f, -3.0f, 3.0f); }

CObjTriMesh Merged(const std::vector<CObjTriMesh*>& meshes)
{
    CObjTriMesh m;
    CORVAMeshFunc().MergeMeshes(meshes, m);
    m.UpdateNormals();
    m.ComputeBoundingBox();
    return m;
}

// A document with two crowns and a model merged from both, so OK cuts against the same surfaces
// that the picks land on. The crowns are added before the model because the merge reads them. The
// raw pointers refer to objects handed over to the document; the element has no pointer here and
// is looked up by name each time, since OK and Cancel replace or remove it.
struct ConnectorDocument {
    explicit ConnectorDocument(CObjTriMesh left = LeftCap(), CObjTriMesh right = RightCap(), float half = 20.0f)
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, half, kSize, kSize);
        td.app.m_Settings.m_nStoreDimensions = 0;
        // The remembered semi-axes outlive a single document, so an earlier test could otherwise
        // change the starting area of 2.00.
        RememberedCastDimensions() = CastRememberedDimensions{};
        crown0 = Add(new CObjTriMesh(left), "CrownPos0");
        crown1 = Add(new CObjTriMesh(right), "CrownPos1");
        model = Add(new CObjTriMesh(Merged({crown0, crown1})), "WorkModel");
    }
    CObjTriMesh* Add(CObjTriMesh* mesh, const std::string& name)
    {
        td.doc.AddObject(nullptr, mesh, 0);
        mesh->SetName(name);
        return mesh;
    }
    // Returns the tool that is current after Create, not the one just allocated, so a tool that
    // refused to open comes back as null instead of a stale pointer.
    Tool* Open(CORVAObject* edit = nullptr, CORVAObject* target = nullptr)
    {
        auto* tool = new Tool;
        tool->SetObjectList({crown0, crown1, target ? target : model});
        tool->SetElementToEdit(edit);
        tool->Create(Tool::TemplateId);
        return Current();
    }
    Tool* Current() { return dynamic_cast<Tool*>(td.views.Current()); }
    // Shift + clicks on the facing sides of the caps.
    void PickBoth(Tool* tool, std::array<float, 3> p0 = {-1.0f, 0.0f, 0.0f},
                  std::array<float, 3> p1 = {1.0f, 0.0f, 0.0f}, CObjTriMesh* second = nullptr)
    {
        tool->OnObjectPicked(crown0, -1, 0, p0.data(), MouseKeyShift);
        tool->OnObjectPicked(second ? second : crown1, -1, 0, p1.data(), MouseKeyShift);
    }
    std::string Field(Tool* tool) const { return tool->GetWindow()->GetItemText(Tool::IdArea); }
    void Type(Tool* tool, const std::string& text)
    {
        tool->GetWindow()->SetItemText(Tool::IdArea, text);
        tool->OnCommand(Tool::IdArea, NotifyKillFocus);
    }
    CObjTriMesh* Element() { return dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName(Tool::ElementName)); }
    bool OkEnabled(Tool* tool) const { return tool->GetWindow()->IsControlEnabled(Tool::IdOk); }

    ToolDocument td;
    CObjTriMesh* crown0 = nullptr;
    CObjTriMesh* crown1 = nullptr;
    CObjTriMesh* model = nullptr;
};

// Counts the samples with a tag of 0 or more, which marks a control point. The samples in between
// have a negative tag, so a curve of 100 points can give 8.
int ControlPoints(const CObjPtCloud& curve)
{
    int n = 0;
    for (const CORVAPt& p : curve.m_vPoints)
        n += p.tag >= 0 ? 1 : 0;
    return n;
}

// Flat facing walls make the x of each contact point known in advance, and y and z follow from the
// ellipse. The starting area is pi * 0.618 * 1.03 = 1.9998, shown as 2.00.
TEST(CCastConnector, ContactCurvesLieJustInsideTheCrownsAndTheLoftHas80SamplesPerGenerator)
{
    ConnectorDocument cd;
    Tool* tool = cd.Open();
    EXPECT_EQ(cd.Field(tool), "2.00");
    EXPECT_FALSE(cd.OkEnabled(tool));
    cd.PickBoth(tool);
    ASSERT_TRUE(tool->IsValid());
    EXPECT_TRUE(cd.OkEnabled(tool));
    EXPECT_EQ(cd.td.doc.m_Undo.GetStepLabel(), "Connector (Crowns)");
    CObjTriMesh* element = cd.Element();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetStatus(), "CastConstIP");
    EXPECT_EQ(element->GetColor(), 0xFFE2A6u);
    EXPECT_EQ(element->GetDisplayMode(), 11);

    // C1 on the crown of P1 (the right cap), C2 on the left one, 100 points
    // each in the same angular order, 8 control points, 0.005 inside.
    const CObjPtCloud& c1 = tool->GetContactCurve1();
    const CObjPtCloud& c2 = tool->GetContactCurve2();
    ASSERT_EQ(c1.GetNumPoints(), 100);
    ASSERT_EQ(c2.GetNumPoints(), 100);
    ASSERT_EQ(tool->GetMiddleRing().GetNumPoints(), 100);
    EXPECT_EQ(ControlPoints(c1), 8);
    EXPECT_EQ(ControlPoints(c2), 8);
    EXPECT_EQ(c1.m_vPoints[0].tag, 0);
    for (int i = 0; i < 100; ++i) {
        const CORVAPt& p = c1.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = c2.m_vPoints[static_cast<size_t>(i)];
        // The walls stand at x = 1 and -1 and each curve lies 0.005 behind its wall, so the bar
        // overlaps the crowns instead of just touching them.
        EXPECT_NEAR(p.x, 1.005f, 1e-5f);
        EXPECT_NEAR(q.x, -1.005f, 1e-5f);
        EXPECT_NEAR(p.y, q.y, 1e-5f);
        EXPECT_NEAR(p.z, q.z, 1e-5f);
        const double w = i / 100.0 * 6.283185307179586;
        // Width across (y), height up (z), each widened by the transition.
        EXPECT_NEAR(p.y, (0.618 + 0.3) * std::cos(w), 1e-4);
        // At i = 25 the angle is a quarter turn: y is 0 and z is 1.03 + 0.3 = 1.33, while the
        // middle ring, which takes no transition, reaches 1.03.
        EXPECT_NEAR(p.z, (1.03 + 0.3) * std::sin(w), 1e-4);
        const CORVAPt& m = tool->GetMiddleRing().m_vPoints[static_cast<size_t>(i)];
        EXPECT_NEAR(m.x, 0.0f, 1e-5f);
        EXPECT_NEAR(m.y, 0.618 * std::cos(w), 1e-4);
        EXPECT_NEAR(m.z, 1.03 * std::sin(w), 1e-4);
    }
    EXPECT_NEAR(orvena::test::SignedDistanceTo(*cd.crown1, {c1.m_vPoints[7].x, c1.m_vPoints[7].y, c1.m_vPoints[7].z},
                                               1.0f),
                -0.005f, 1e-4f);
    // 2.01 between the curves: k = 80, 8000 vertices, a closed band open at
    // both ends.
    EXPECT_EQ(Tool::SamplesPerGenerator(c1, c2), 80);
    EXPECT_EQ(element->GetNumPoints(), 8000);
    // 100 generators closed into a ring give 100 quads per step, 80 samples give 79 steps, and
    // each quad is two triangles: 15800.
    EXPECT_EQ(element->GetNumTriangles(), 2 * 100 * 79);
    tool->OnCancel();
}

// Each case fails for a different geometric reason but has to end alike: the tool stays open, OK
// and Adjust are disabled, and the element has no triangles. A new document per case keeps one
// failure from affecting the next.
TEST(CCastConnector, BuildsThatCannotWorkGiveNoConnectorAndTheInvalidState)
{
    struct Case {
        const char* what;
        CObjTriMesh left, right;
        std::array<float, 3> p0, p1;
        bool sameCrown;
    };
    // A right crown whose front block covers only y > 0: the rays below slip
    // on to the block 4 mm behind it.
    CObjTriMesh front = Box(1.0f, 3.0f, 0.0f, 3.0f, -3.0f, 3.0f);
    // Curve points with y > 0 meet the front wall at x = 1 and those with y < 0 the back wall at x
    // = 7, so neighbouring samples end up 6 mm apart.
    CObjTriMesh back = Box(7.0f, 9.0f, -3.0f, 3.0f, -3.0f, 3.0f);
    std::vector<Case> cases;
    cases.push_back({"both points on one crown", LeftCap(), RightCap(), {-1, 0, 0}, {-1, 1, 0}, true});
    cases.push_back(
        {"a vertical P0-P1", Box(-3, 3, -3, 3, -7, -1), Box(-3, 3, -3, 3, 1, 7), {0, 0, -1}, {0, 0, 1}, false});
    // This cap ends at y = 0.5 and -0.5, inside the middle ring's half-width of 0.618, so the
    // sides of the ring find no crown.
    cases.push_back(
        {"a crown thinner than the ring", LeftCap(), Box(1, 7, -0.5f, 0.5f, -3, 3), {-1, 0, 0}, {1, 0, 0}, false});
    cases.push_back({"a contact curve that jumps", LeftCap(), Merged({&front, &back}), {-1, 0, 0}, {1, 0, 0}, false});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConnectorDocument cd(c.left, c.right);
        Tool* tool = cd.Open();
        cd.PickBoth(tool, c.p0, c.p1, c.sameCrown ? cd.crown0 : nullptr);
        EXPECT_FALSE(tool->IsValid());
        EXPECT_FALSE(cd.OkEnabled(tool));
        EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IdAdjust));
        // A failed build leaves an empty element in the document, so finding the element does not
        // prove that a connector exists; the triangle count does.
        ASSERT_NE(cd.Element(), nullptr);
        EXPECT_EQ(cd.Element()->GetNumTriangles(), 0);
        // OK does nothing without a connector.
        tool->OnOK();
        EXPECT_EQ(cd.Current(), tool);
        tool->OnCancel();
    }
}

TEST(CCastConnector, TransitionsAndCrownsTouchingShapeTheContactRings)
{
    // Transition 0: contact rings of the middle ring's semi-axes; -0.1
    // narrower. Caps 0.1 apart: k = 5.
    for (float t : {0.0f, -0.1f}) {
        ConnectorDocument cd;
        Tool* tool = cd.Open();
        tool->SetTransition(t);
        cd.PickBoth(tool);
        ASSERT_TRUE(tool->IsValid());
        const CORVAPt& p = tool->GetContactCurve1().m_vPoints[25];
        // Index 25 of 100 is the quarter turn, where z equals the contact ring's full semi-axis:
        // 1.03 for transition 0 and 0.93 for -0.1.
        EXPECT_NEAR(p.z, 1.03f + t, 1e-4f);
        tool->OnCancel();
    }
    ConnectorDocument cd(Box(-7, -0.05f, -3, 3, -3, 3), Box(0.05f, 7, -3, 3, -3, 3));
    Tool* tool = cd.Open();
    cd.PickBoth(tool, {-0.05f, 0, 0}, {0.05f, 0, 0});
    ASSERT_TRUE(tool->IsValid());
    EXPECT_EQ(cd.Element()->GetNumPoints(), 500);
    tool->OnCancel();
}

TEST(CCastConnector, TheAreaFieldScalesBothSemiAxesAndRefusesWhatBreaksTheLimits)
{
    ConnectorDocument cd;
    Tool* tool = cd.Open();
    cd.PickBoth(tool);
    cd.Type(tool, "8");
    EXPECT_NEAR(tool->GetA(), 1.236f, 1e-3f);
    EXPECT_NEAR(tool->GetB(), 2.06f, 1e-3f);
    // Accepted text stays as typed, while a refused entry is replaced by the current area with two
    // decimals; "8" and "8.00" tell the two apart.
    EXPECT_EQ(cd.Field(tool), "8");
    EXPECT_TRUE(tool->IsValid());
    EXPECT_NEAR(tool->GetMiddleRing().m_vPoints[25].z, 2.06f, 1e-3f);
    for (const char* refused : {"70", "0", "-3", "abc", "nan"}) {
        SCOPED_TRACE(refused);
        cd.Type(tool, refused);
        EXPECT_NEAR(tool->GetA(), 1.236f, 1e-3f);
        EXPECT_EQ(cd.Field(tool), "8.00");
    }
    // An area the crowns cannot carry (a ring wider than the caps) keeps the
    // connector built before.
    const uint64_t before = MeshFingerprint::Of(*cd.Element());
    // Area 40 scales the axes by sqrt(20), about 4.47, so the half-height becomes 4.61 while the
    // caps end at 3. Axes, field and mesh all have to stay at the last good state together.
    cd.Type(tool, "40");
    EXPECT_NEAR(tool->GetA(), 1.236f, 1e-3f);
    EXPECT_EQ(cd.Field(tool), "8.00");
    EXPECT_EQ(MeshFingerprint::Of(*cd.Element()), before);
    tool->OnCancel();
}

TEST(CCastConnector, TheWheelStepsTheDimensionsChosenByTheModifiersAndStopsAtTheLimits)
{
    // Caps 16 mm across leave room for the limits: the widest contact ring has a half-width of
    // about 4.12 + 1.5 = 5.62, which the usual caps, ending at 3, could not carry.
    ConnectorDocument cd(Box(-7, -1, -8, 8, -8, 8), Box(1, 7, -8, 8, -8, 8));
    Tool* tool = cd.Open();
    // Before the connector exists the view zooms.
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    cd.PickBoth(tool);
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 0, 0)) << "without a modifier the view zooms";

    // One notch adds 0.05 to both axes: 0.668 and 1.08, an area of 2.27. The return value tells
    // whether the tool used the wheel; false leaves it to the view.
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_NEAR(tool->GetA(), 0.668f, 1e-5f);
    EXPECT_NEAR(tool->GetB(), 1.08f, 1e-5f);
    EXPECT_EQ(cd.Field(tool), "2.27");
    // A delta word above 32767 is a step down.
    tool->OnMouseWheel(MouseKeyShift, 65536 - 120, 0, 0);
    EXPECT_NEAR(tool->GetA(), 0.618f, 1e-5f);

    // X: the width alone, stopping before a / b reaches 4.
    tool->OnKeyDown('x', 1, 0);
    EXPECT_TRUE(tool->IsXHeld());
    // 200 notches are far more than fit. From 0.618 the width takes 70 steps to 4.118, a ratio of
    // 3.998; the next would give 4.168 / 1.03 = 4.05 and is refused.
    for (int i = 0; i < 200; ++i)
        tool->OnMouseWheel(0, 120, 0, 0);
    EXPECT_NEAR(tool->GetB(), 1.03f, 1e-5f);
    EXPECT_LT(tool->GetA() / tool->GetB(), 4.0f);
    EXPECT_GT(tool->GetA() / tool->GetB(), 4.0f - 0.05f / 1.03f - 1e-4f);
    tool->OnKeyUp('X', 1, 0);
    EXPECT_FALSE(tool->IsXHeld());
    // Y: the height alone, down to 0.2.
    tool->OnKeyDown('Y', 1, 0);
    const float a = tool->GetA();
    for (int i = 0; i < 100; ++i)
        tool->OnMouseWheel(0, -120, 0, 0);
    EXPECT_EQ(tool->GetA(), a);
    // The width is unchanged at about 4.118, so a ratio still below 4 means that the height has
    // stayed above 4.118 / 4, about 1.03.
    EXPECT_LT(tool->GetA() / tool->GetB(), 4.0f);
    tool->OnKeyUp('y', 1, 0);

    // Ctrl: the transition only, within [-0.1, 1.5].
    const float b = tool->GetB();
    for (int i = 0; i < 100; ++i)
        tool->OnMouseWheel(MouseKeyControl, -120, 0, 0);
    EXPECT_NEAR(tool->GetTransition(), -0.1f, 1e-5f);
    EXPECT_EQ(tool->GetB(), b);
    for (int i = 0; i < 100; ++i)
        tool->OnMouseWheel(MouseKeyControl, 120, 0, 0);
    EXPECT_NEAR(tool->GetTransition(), 1.5f, 1e-5f);
    EXPECT_EQ(tool->GetA(), a);
    tool->OnCancel();
}

// The correction is made with the tool's static functions and the result is written straight into
// the element, so the last part can show that a new area discards whatever shape the element has.
TEST(CCastConnector, CorrectionsReshapeTheConnectorUntilALaterChangeRebuildsItFromThePoints)
{
    ConnectorDocument cd;
    Tool* tool = cd.Open();
    cd.PickBoth(tool);
    const uint64_t built = MeshFingerprint::Of(*cd.Element());
    tool->OnCommand(Tool::IdAdjust, NotifyClicked);
    ASSERT_TRUE(tool->IsAdjusting());
    EXPECT_FALSE(tool->GetWindow()->IsControlShown(Tool::IdAdjust));
    EXPECT_TRUE(tool->GetWindow()->IsControlShown(Tool::IdFinish));
    EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(Tool::IdArea));
    EXPECT_FALSE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0)) << "no wheel while adjusting";

    // A corrected C1 on the crown's surface, 1.2 times as high, as the
    // control-point editor leaves it; the reprojection puts it 0.005 inside.
    CObjPtCloud corrected = tool->GetContactCurve1();
    // All points go onto the wall at x = 1, which removes the 0.005 inset. The top rises from 1.33
    // to 1.596, still well inside the cap's 3.
    for (CORVAPt& p : corrected.m_vPoints) {
        p.x = 1.0f;
        p.z *= 1.2f;
    }
    CObjPtCloud adjusted = tool->GetAdjustedCurve1();
    const CORVAPt first = adjusted.m_vPoints[0];
    Tool::ReprojectContactCurve(corrected, *cd.crown1, adjusted);
    ASSERT_EQ(adjusted.GetNumPoints(), 100);
    // The reprojected curve has to start near the old first point: the loft joins samples of equal
    // index, so a shifted start would twist the band.
    EXPECT_NEAR(adjusted.m_vPoints[0].y, first.y, 0.05f);
    for (const CORVAPt& p : adjusted.m_vPoints)
        EXPECT_NEAR(p.x, 1.005f, 1e-5f);
    CObjTriMesh reshaped;
    Tool::LoftConnector(adjusted, tool->GetAdjustedCurve2(), tool->GetMiddleRing(), reshaped);
    EXPECT_EQ(reshaped.GetNumPoints(), 8000);
    EXPECT_NE(MeshFingerprint::Of(reshaped), built);

    tool->OnCommand(Tool::IdFinish, NotifyClicked);
    EXPECT_FALSE(tool->IsAdjusting());
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IdArea));
    *cd.Element() = reshaped;
    cd.Type(tool, "2.5");
    CObjTriMesh fresh;
    // A separate build from the tool's current axes is the reference. It returns 0 on success, and
    // equal fingerprints show that nothing of the reshaped mesh is left.
    ASSERT_EQ(tool->BuildConnector(tool->GetA(), tool->GetB(), fresh), 0);
    EXPECT_EQ(MeshFingerprint::Of(*cd.Element()), MeshFingerprint::Of(fresh)) << "rebuilt from the points";
    EXPECT_NEAR(tool->GetContactCurve1().m_vPoints[25].z, std::sqrt(2.5 / 2.0) * 1.03 + 0.3, 1e-3);
    tool->OnCancel();
}

// Follows one element through OK, a reopening with Cancel, a reopening with OK, and a new tool.
// The open band and the finished solid have separate fingerprints, since the tool edits the first
// and the document keeps the second.
TEST(CCastConnector, OkMakesAClosedElementClearOfTheModelThatReopensWithTheSameValuesAndGeometry)
{
    ConnectorDocument cd;
    cd.td.app.m_Settings.m_nStoreDimensions = 1;
    Tool* tool = cd.Open();
    cd.PickBoth(tool);
    tool->OnMouseWheel(MouseKeyShift, 120, 0, 0);
    // Copied before OK, because the tool closes there and can't be asked for its points
    // afterwards.
    const CObjPtCloud points = tool->GetPickedPoints();
    const uint64_t open = MeshFingerprint::Of(*cd.Element());
    tool->OnOK();
    EXPECT_EQ(cd.Current(), nullptr);
    EXPECT_TRUE(cd.td.services.ui.Messages().empty());
    CObjTriMesh* element = cd.Element();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetStatus(), "CastConst");
    EXPECT_EQ(element->GetColor(), 0x4A9543u);
    EXPECT_FLOAT_EQ(element->m_fTransparency, 0.5f);
    EXPECT_EQ(element->GetDisplayMode(), 12);
    EXPECT_EQ(element->m_ParamRecord.m_nType, ObjectParamRecord::typeConnector);
    EXPECT_EQ(cd.td.doc.m_bChanged, 1);
    EXPECT_FLOAT_EQ(RememberedCastDimensions().connectorA, 0.668f);
    EXPECT_FLOAT_EQ(RememberedCastDimensions().connectorB, 1.08f);
    EXPECT_EQ(cd.crown0->m_bPickOnlyWhenVisible, 0);
    EXPECT_EQ(orvena::test::SolidFaults(*element, "connector"), "");
    EXPECT_EQ(VerticesInside(*cd.model, *element, 0.01f), 0);
    EXPECT_GT(element->m_fBBox[1] - element->m_fBBox[0], 1.9f) << "the bar spans the gap";
    const uint64_t finished = MeshFingerprint::Of(*element);
    // The element is found by id from here on: the id gives nothing while the tool is open, and
    // the element again after Cancel.
    const int firstId = element->GetId();

    // Reopened: the same values, points and open band; Cancel brings the
    // element back unchanged.
    const DocumentSnapshot before = Snap(cd.td);
    tool = cd.Open(element);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(cd.Field(tool), "2.27");
    EXPECT_FLOAT_EQ(tool->GetA(), 0.668f);
    EXPECT_FLOAT_EQ(tool->GetB(), 1.08f);
    EXPECT_FLOAT_EQ(tool->GetTransition(), 0.3f);
    ASSERT_EQ(tool->GetPickedPoints().GetNumPoints(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tool->GetPickedPoints().m_vPoints[i].x, points.m_vPoints[i].x);
        EXPECT_EQ(tool->GetPickedPoints().m_vPoints[i].tag, i);
    }
    EXPECT_TRUE(tool->IsValid());
    EXPECT_TRUE(cd.OkEnabled(tool));
    EXPECT_EQ(MeshFingerprint::Of(*cd.Element()), open);
    EXPECT_EQ(cd.td.doc.GetObjects().FindById(firstId), nullptr);
    tool->OnCancel();
    EXPECT_EQ(Snap(cd.td), before);

    // OK on the reopened element without a change gives the same geometry.
    tool = cd.Open(cd.td.doc.GetObjects().FindById(firstId));
    ASSERT_NE(tool, nullptr);
    tool->OnOK();
    element = cd.Element();
    ASSERT_NE(element, nullptr);
    // OK stores a new object, so the id differs. The equal fingerprint shows that the record loses
    // nothing the build depends on.
    EXPECT_NE(element->GetId(), firstId);
    EXPECT_EQ(MeshFingerprint::Of(*element), finished);

    // A new connector starts from the semi-axes remembered.
    tool = cd.Open();
    EXPECT_EQ(cd.Field(tool), "2.27");
    tool->OnCancel();
}

TEST(CCastConnector, CancelLeavesTheDocumentAsItWas)
{
    ConnectorDocument cd;
    const DocumentSnapshot before = Snap(cd.td);
    Tool* tool = cd.Open();
    cd.PickBoth(tool);
    ASSERT_NE(cd.Element(), nullptr);
    tool->OnMouseWheel(MouseKeyShift, 120, 0, 0);
    tool->OnCancel();
    EXPECT_EQ(cd.Current(), nullptr);
    EXPECT_EQ(Snap(cd.td), before);
    EXPECT_EQ(cd.crown1->m_bPickOnlyWhenVisible, 0);
}

TEST(CCastConnector, AFailedOkKeepsTheToolOpenAndTakingInput)
{
    // The target swallows the bar: the difference is empty. A zoomed-out
    // view, so that the cursor over the right cap's top finds P1.
    ConnectorDocument cd(LeftCap(), RightCap(), 200.0f);
    // The block reaches 10 mm from the origin along x and 5 along y and z, while the bar stays
    // within about 1.005 along x and 1.33 along z, so the cut leaves nothing.
    auto* block = cd.Add(new CObjTriMesh(Box(-10, 10, -5, 5, -5, 5, 1.0f)), "Block");
    Tool* tool = cd.Open(nullptr, block);
    cd.PickBoth(tool);
    const uint64_t bar = MeshFingerprint::Of(*cd.Element());
    cd.td.services.ui.ExpectMessage("Finalizing failed!");
    tool->OnOK();
    EXPECT_TRUE(cd.td.services.ui.Done());
    // Stops the test if the tool has closed, because the calls below go through the same pointer.
    ASSERT_EQ(cd.Current(), tool) << "the tool stays open";
    EXPECT_FALSE(tool->IsClosing());
    EXPECT_EQ(cd.Element()->GetStatus(), "CastConstIP");
    EXPECT_EQ(MeshFingerprint::Of(*cd.Element()), bar) << "the open band is kept";
    EXPECT_FLOAT_EQ(RememberedCastDimensions().connectorA, 0.0f);

    // The mouse finds and drags the points again; the wheel rebuilds.
    const int x = kSize / 2 + 1, y = kSize / 2;   // about (2, 0) on the cap's top
    // The move has to come first: it sets the hovered point, and the button press then drags that
    // point.
    tool->OnMouseMove(x, y, 0);
    EXPECT_EQ(tool->GetHoveredPoint(), 1);
    tool->OnLButtonDown(x, y, MouseKeyLeft);
    EXPECT_TRUE(tool->IsDragging());
    tool->OnLButtonUp(x, y, 0);
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 0, 0));
    EXPECT_NE(MeshFingerprint::Of(*cd.Element()), bar);
    tool->OnCancel();
    EXPECT_EQ(cd.Element(), nullptr);
}

TEST(CCastConnector, AnElementWhosePointsLeftTheCrownsIsRefusedWithNothingChanged)
{
    ConnectorDocument cd;
    Tool* tool = cd.Open();
    cd.PickBoth(tool);
    tool->OnOK();
    CObjTriMesh* element = cd.Element();
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->GetStatus(), "CastConst");

    // The right crown moved 0.05 away: P1 has no crown within 0.03.
    auto* moved = cd.Add(new CObjTriMesh(Box(1.05f, 7, -3, 3, -3, 3)), "CrownPos1b");
    CObjTriMesh noRecord(*element);
    noRecord.m_ParamRecord = ObjectParamRecord{};
    auto* bare = cd.Add(new CObjTriMesh(noRecord), "Bare");
    // Variant 0 has a valid record but the moved right crown; variant 1 has the original crowns
    // but an empty record. Both have to give the same message.
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        const DocumentSnapshot before = Snap(cd.td);
        cd.td.services.ui.ExpectMessage("Editing not possible!\nPlease delete and create the element once again.");
        // Created without the fixture's Open, which would pass the original crowns. The pointer is
        // not used after Create; the checks look at the document and the current tool instead.
        auto* refused = new Tool;
        refused->SetObjectList({cd.crown0, variant == 0 ? moved : cd.crown1, cd.model});
        refused->SetElementToEdit(variant == 0 ? static_cast<CORVAObject*>(element) : bare);
        refused->Create(Tool::TemplateId);
        EXPECT_TRUE(cd.td.services.ui.Done());
        EXPECT_EQ(cd.Current(), nullptr);
        EXPECT_EQ(Snap(cd.td), before);
        EXPECT_EQ(cd.crown0->m_bPickOnlyWhenVisible, 0);
    }
}

TEST(CCastConnector, ADragThatBreaksTheBuildPutsThePointAndTheConnectorBack)
{
    // Zoomed out (1 mm per pixel): the cursor over the right cap's top finds
    // P1; dragged onto the left cap both points lie on one crown.
    ConnectorDocument cd(LeftCap(), RightCap(), 200.0f);
    Tool* tool = cd.Open();
    cd.PickBoth(tool);
    ASSERT_TRUE(tool->IsValid());
    const uint64_t built = MeshFingerprint::Of(*cd.Element());
    const int x = kSize / 2 + 2, y = kSize / 2;
    tool->OnMouseMove(x, y, 0);
    ASSERT_EQ(tool->GetHoveredPoint(), 1);
    tool->OnLButtonDown(x, y, MouseKeyLeft);
    ASSERT_TRUE(tool->IsDragging());
    EXPECT_EQ(cd.td.views.Main().GetNavigationMode(), CORVAView::NavNothing);
    // Pixel 197 is x = -3, on the left cap, so the trial build has both points on one crown and
    // fails.
    tool->OnMouseMove(kSize / 2 - 3, y, MouseKeyLeft);
    EXPECT_TRUE(tool->IsValid());
    // Compared exactly, because the old point is put back as it was, and its tag still marks it as
    // P1.
    EXPECT_EQ(tool->GetPickedPoints().m_vPoints[1].x, 1.0f);
    EXPECT_EQ(tool->GetPickedPoints().m_vPoints[1].tag, 1);
    EXPECT_EQ(MeshFingerprint::Of(*cd.Element()), built);
    tool->OnLButtonUp(x, y, 0);
    EXPECT_FALSE(tool->IsDragging());
    EXPECT_NE(cd.td.views.Main().GetNavigationMode(), CORVAView::NavNothing);
    tool->OnCancel();
}

TEST(CCastConnector, TheAntagonistClearanceNeedsABuiltConnector)
{
    ConnectorDocument cd;
    // An opposing block above the bar.
    cd.Add(new CObjTriMesh(Box(-4, 4, -4, 4, 3.5f, 6)), "Antagonist");
    Tool* tool = cd.Open();
    tool->ToggleAntagonist();
    EXPECT_FALSE(tool->Clearance().IsOn()) << "nothing placed yet";
    cd.PickBoth(tool);
    tool->OnKeyDown('A', 1, 0);
    ASSERT_TRUE(tool->Clearance().IsOn());
    // The flag on the element has to follow the clearance, 16 while it is on and 0 once it is off,
    // and the key works in either case.
    EXPECT_EQ(cd.Element()->m_cDrawFlags, 16);
    tool->OnKeyDown('a', 1, 0);
    EXPECT_FALSE(tool->Clearance().IsOn());
    EXPECT_EQ(cd.Element()->m_cDrawFlags, 0);
    tool->OnCancel();
}

TEST(CCastConnector, WhileAdjustingTheCursorSelectsAControlPointOfOneCurveAndDeleteDropsItForTheRecord)
{
    // Caps 4.5 high, so that the view from above finds C1's top points
    // close under the cap's top face (0.1 mm per pixel, (200, 200) at the
    // origin).
    ConnectorDocument cd(Box(-7, -1, -3, 3, -3, 1.5f), Box(1, 7, -3, 3, -3, 1.5f));
    Tool* tool = cd.Open();
    cd.PickBoth(tool);
    ASSERT_TRUE(tool->IsValid());
    // 12 pixels are 1.2 mm, just past the wall at x = 1. C1's top point lies at x = 1.005 and z =
    // 1.33, 0.17 under the top face at 1.5.
    tool->OnMouseMove(kSize / 2 + 12, kSize / 2, 0);
    EXPECT_LT(tool->GetEditor(0).m_nSelected, 0) << "no selection before Adjust";
    tool->OnAdjust();
    EXPECT_EQ(ControlPoints(tool->GetAdjustedCurve1()), 8);
    // (1.2, 0) on the right cap's top: C1's top point is under it.
    tool->OnMouseMove(kSize / 2 + 12, kSize / 2, 0);
    ASSERT_GE(tool->GetEditor(0).m_nSelected, 0);
    EXPECT_LT(tool->GetEditor(1).m_nSelected, 0);
    // (-1.2, 0): C2's, and the first editor lets go.
    tool->OnMouseMove(kSize / 2 - 12, kSize / 2, 0);
    // Only one editor may hold a selection here, so that Delete drops a point from one curve and
    // leaves the other alone.
    EXPECT_LT(tool->GetEditor(0).m_nSelected, 0);
    ASSERT_GE(tool->GetEditor(1).m_nSelected, 0);
    tool->OnKeyDown(Tool::KeyDelete, 1, 0);
    EXPECT_EQ(ControlPoints(tool->GetContactCurve2()), 7);
    EXPECT_EQ(ControlPoints(tool->GetContactCurve1()), 8);
    // Delete outside the correction does nothing.
    tool->OnFinish();
    tool->OnMouseMove(kSize / 2 + 12, kSize / 2, 0);
    tool->OnKeyDown(Tool::KeyDelete, 1, 0);
    EXPECT_EQ(ControlPoints(tool->GetContactCurve1()), 8);
    // The record keeps the control points as they were left.
    tool->OnOK();
    ASSERT_EQ(cd.Current(), nullptr);
    tool = cd.Open(cd.Element());
    ASSERT_NE(tool, nullptr);
    // 7 and 8 after reopening show that the curves come from the record; laying them out afresh
    // from the picked points would give 8 on each.
    EXPECT_EQ(ControlPoints(tool->GetContactCurve2()), 7);
    EXPECT_EQ(ControlPoints(tool->GetContactCurve1()), 8);
    tool->OnCancel();
}

}   // namespace
