// The wax-layer tool of the tray wizard driven headless through the views'
// protocol and the wizard's host commands, on a dome ("WaxModel") and a flat
// plate ("MergedTray") seen from above: the single-click profile, two passes
// in one stroke, the history arrows, the host-command table, caption and
// radius by object name, the wheel, Return, OK and Cancel.

#include "modelling/CORVAMeshModellingIIDlg.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "mesh/resolution/CORVASmoother.h"
#include "modelling/CModellingToolHost.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVAWorkflowState.h"
#include "support/GLContext.h"
#include "support/KeptFrameCheck.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;

constexpr int kPixels = 600;
// Leaves room round the dome of radius 10, so that a point such as (14, 14) is still in the view
// but off the mesh.
constexpr float kHalfView = 15.0f;

// The wizard as the tool sees it: hears the end, refreshes its panel, autosaves.
class RecordingHost : public CInteractionDlg, public CModellingToolHost {
public:
    RecordingHost() : CInteractionDlg(EmptyTemplate) {}
    void OnChildToolEnded(int code, int result) override { ended.push_back({code, result}); }
    void ShowModellingToolState() override { ++refreshes; }
    void AutosaveProgress(int increment) override { autosaves.push_back(increment); }

    // The pairs tell how the tool ended: {2, 0} after Cancel and {2, 1} after OK.
    std::vector<std::pair<int, int>> ended;
    int refreshes = 0;
    // Stays empty after Cancel and holds a single 0 after OK.
    std::vector<int> autosaves;
};

// Gives whatever answer the test has set, so a changed reply from the tool shows that the question
// was really passed on.
class StubWorkflow : public CORVAWorkflowState {
public:
    int GetCurrentStep() const override { return 3; }
    bool CanClose(bool) override { return answer; }
    bool answer = true;
};

struct Pixel {
    int x, y;
};

enum class Shape { Dome, Plate };

// The dome has a radius of 10 mm about the origin, so its surface lies at z = sqrt(100 - x² - y²).
// The plate is flat at first, which makes the rise of a vertex easy to read.
CObjTriMesh MakeShape(Shape shape)
{
    CObjTriMesh mesh = shape == Shape::Dome ? orvena::test::MakeHemisphere(60, 120, 10.0f)
                                            : orvena::test::MakeSquareGrid(80, 40.0f);
    mesh.UpdateNormals(false);
    return mesh;
}

// Drives one tool at a time. The raw pointer to it may be used while the token is alive; the tool
// deletes itself when it ends, and the token is how a test sees that without touching it.
class WaxToolTest : public ::testing::Test {
protected:
    void SetUp() override { td.views.Main().LookDownZ(0.0f, 0.0f, kHalfView, kPixels, kPixels); }
    void TearDown() override
    {
        // Most tests leave their tool open and some have ended it. The token tells the two apart,
        // so no command goes to a deleted object.
        if (!token.expired())
            tool->OnHostCommand(CORVAMeshModellingIIDlg::HostCancel, "");
    }

    // The tool on a new object of the shape under the name, opened as the wizard does.
    CORVAMeshModellingIIDlg* Open(Shape shape, const std::string& name)
    {
        // Opening again overwrites the pointers to the object, the tool and its token, so an
        // earlier tool has to be closed first.
        auto mesh = std::make_unique<CObjTriMesh>(MakeShape(shape));
        modelled = mesh.get();
        td.doc.AddObject(nullptr, mesh.release(), 0);
        modelled->SetName(name);
        // A mode other than the tool's shaded one, so that the tests can see it come back after
        // Cancel and be handed to the result after OK.
        modelled->SetDisplayMode(12);
        // Copied before the tool exists. This is the reference for the rise, for Cancel and for
        // the state behind the back arrow.
        original = *modelled;
        tool = new CORVAMeshModellingIIDlg;
        // Taken as soon as the tool exists, as a weak pointer, so that holding it does not keep
        // the token alive.
        token = tool->LifeToken();
        // The modelled object and the host are set before Create, which already needs them to
        // choose the caption, swap in the result mesh and report to the wizard.
        tool->m_pModelledObject = modelled;
        tool->parentTool = &host;
        // The 3 mm for the tray is set from outside, as by the wizard; the tool itself starts with
        // 5 mm.
        if (name == "MergedTray")
            tool->m_fRadius = 3.0f;
        tool->Create(CORVAMeshModellingIIDlg::TemplateId);
        return tool;
    }

    // Projects at z = 0, which does for the camera looking straight down. The test with the tilted
    // view has a projection of its own at the dome's height.
    Pixel ToClient(float x, float y) const
    {
        Pixel p{0, 0};
        td.views.views[0].GetOpenGL().WorldToClient(x, y, 0.0f, p.x, p.y);
        return p;
    }
    // Without flags this is a hover, which places the brush. With the left button in the flags it
    // is a step of a stroke.
    void Move(float x, float y, int flags = 0)
    {
        const Pixel p = ToClient(x, y);
        tool->OnMouseMove(p.x, p.y, flags);
    }
    void Down(float x, float y)
    {
        const Pixel p = ToClient(x, y);
        tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
    }
    void Up(float x, float y)
    {
        const Pixel p = ToClient(x, y);
        tool->OnLButtonUp(p.x, p.y, 0);
    }
    // The hover comes first, because a press without a brush position starts no stroke.
    void Click(float x, float y)
    {
        Move(x, y);
        Down(x, y);
        Up(x, y);
    }
    // The order is radius, value, label of the value, unit. The value is the intensity while
    // smoothing and the depth in the two material modes.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        std::vector<int> values;
        tool->GetSettings(texts, values);
        return texts;
    }
    // The order is mode, back arrow enabled, forward arrow enabled. The modes are 0 for adding, 1
    // for removing and 2 for smoothing, so {0, 1, 0} is the state after a stroke that added
    // material.
    std::vector<int> Values() const
    {
        std::vector<std::string> texts;
        std::vector<int> values;
        tool->GetSettings(texts, values);
        return values;
    }
    // Read through the tool, so it has to be fetched before OK or Cancel if it is needed
    // afterwards.
    CObjTriMesh* Result() const { return tool->m_pResultMesh; }
    // The largest rise in z of a result vertex over where it started.
    float MaxRise() const
    {
        // Starts at zero, so a surface that was lowered or left alone gives 0. The vertices are
        // paired by index, which works because this tool moves vertices and does not add or remove
        // them.
        float rise = 0.0f;
        for (size_t v = 0; v < original.m_vPoints.size(); ++v)
            rise = std::max(rise, Result()->m_vPoints[v].z - original.m_vPoints[v].z);
        return rise;
    }
    // Compares coordinates for equality and triangles by their number. The counts come first, so
    // the loop cannot run past the shorter list.
    static bool SamePositions(const CObjTriMesh& a, const CObjTriMesh& b)
    {
        if (a.GetNumPoints() != b.GetNumPoints() || a.GetNumTriangles() != b.GetNumTriangles())
            return false;
        for (size_t v = 0; v < a.m_vPoints.size(); ++v)
            if (a.m_vPoints[v].x != b.m_vPoints[v].x || a.m_vPoints[v].y != b.m_vPoints[v].y ||
                a.m_vPoints[v].z != b.m_vPoints[v].z)
                return false;
        return true;
    }

    ToolDocument td;
    RecordingHost host;
    CObjTriMesh* modelled = nullptr;
    CObjTriMesh original;
    CORVAMeshModellingIIDlg* tool = nullptr;
    std::weak_ptr<char> token;
};

TEST_F(WaxToolTest, CaptionRadiusAndStartStateFollowTheObjectName)
{
    struct Row {
        Shape shape;
        const char* name;
        const char* caption;
        const char* radius;
    };
    for (const Row& row : {Row{Shape::Dome, "WaxModel", "Adjust Wax Layer", "5.00"},
                           Row{Shape::Plate, "MergedTray", "Finalize Basis", "3.00"}}) {
        SCOPED_TRACE(row.name);
        Open(row.shape, row.name);
        EXPECT_EQ(tool->GetWindow()->GetCaption(), row.caption);
        // The undo step carries the same text as the caption.
        EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), row.caption);
        // The window stays hidden. The wizard shows the settings in its own panel and reads them
        // through GetSettings.
        EXPECT_FALSE(tool->GetWindow()->IsVisible());
        EXPECT_EQ(Texts(), (std::vector<std::string>{row.radius, "50", "Intensity:", "%"}));
        EXPECT_EQ(Values(), (std::vector<int>{2, 0, 0}));
        // The result mesh took the object's place under its name, shaded.
        EXPECT_EQ(td.doc.GetObjects().FindByName(row.name), Result());
        EXPECT_EQ(Result()->GetDisplayMode(), CORVAMeshModellingIIDlg::ShadedMode);
        // Set to -1 while the tool is open; OK changes it to 1.
        EXPECT_EQ(td.doc.m_nToolUndoState, -1);
        // Two lines of key help without companion objects; a third one appears when there is a
        // companion to cycle.
        EXPECT_EQ(tool->keyHelp.size(), 2u);
        tool->OnHostCommand(CORVAMeshModellingIIDlg::HostCancel, "");
        EXPECT_TRUE(token.expired());
        // The object that was modelled is back under its name, so the next row starts from a
        // closed tool.
        EXPECT_EQ(td.doc.GetObjects().FindByName(row.name), modelled);
    }
}

TEST_F(WaxToolTest, HostCommandsAndFieldBounds)
{
    Open(Shape::Dome, "WaxModel");
    struct Row {
        int mode;   // host code of the radio button first
        int code;
        const char* text;
        std::vector<std::string> texts;
        std::vector<int> values;
    };
    // The rows build on one another: the radius of 4.00 set in one row is expected in those after
    // it. The radius stays within 1 and 15 and the intensity within 10 and 100. The depth stops at
    // 0.10 below and, for the typed 9, at 4.00, which is the radius at that moment. "inf" goes to
    // the upper bound, while "abc" and "nan" go to the lower one.
    const std::vector<Row> rows = {
        {4, 7, "20", {"15.00", "50", "Intensity:", "%"}, {2, 0, 0}},
        {4, 7, "abc", {"1.00", "50", "Intensity:", "%"}, {2, 0, 0}},
        {4, 7, "nan", {"1.00", "50", "Intensity:", "%"}, {2, 0, 0}},
        {4, 7, "inf", {"15.00", "50", "Intensity:", "%"}, {2, 0, 0}},
        {4, 7, "4", {"4.00", "50", "Intensity:", "%"}, {2, 0, 0}},
        {4, 8, "5", {"4.00", "10", "Intensity:", "%"}, {2, 0, 0}},
        {4, 8, "250", {"4.00", "100", "Intensity:", "%"}, {2, 0, 0}},
        {4, 8, "x", {"4.00", "10", "Intensity:", "%"}, {2, 0, 0}},
        {2, 8, "9", {"4.00", "4.00", "Depth:", "mm"}, {0, 0, 0}},
        {3, 8, "abc", {"4.00", "0.10", "Depth:", "mm"}, {1, 0, 0}},
        {3, 8, "nan", {"4.00", "0.10", "Depth:", "mm"}, {1, 0, 0}},
        {2, 8, "0.5", {"4.00", "0.50", "Depth:", "mm"}, {0, 0, 0}},
        // Code 9 changes nothing.
        {2, 9, "7", {"4.00", "0.50", "Depth:", "mm"}, {0, 0, 0}},
        {4, 9, "", {"4.00", "10", "Intensity:", "%"}, {2, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.mode) + "/" + std::to_string(row.code) + " " + row.text);
        // The mode is sent first, because code 8 sets the depth or the intensity depending on it.
        tool->OnHostCommand(row.mode, "");
        tool->OnHostCommand(row.code, row.text);
        EXPECT_EQ(Texts(), row.texts);
        EXPECT_EQ(Values(), row.values);
    }
    EXPECT_FLOAT_EQ(tool->m_fRadius, 4.0f);
    EXPECT_FLOAT_EQ(tool->m_fDepth, 0.5f);
    EXPECT_EQ(tool->m_nIntensity, 10);
    EXPECT_FALSE(token.expired());
    // Changing settings alone must leave the mesh as it was.
    EXPECT_TRUE(SamePositions(*Result(), original));
}

// One click with "Add Material": each region vertex moves along the axis by
// the depth times 2t³ − 3t² + 1 of its distance, then one umbrella pass over
// the region evens it out; nothing outside the region moves.
class WaxToolProfile : public WaxToolTest, public ::testing::WithParamInterface<Shape> {};

// Works out the expected mesh on a copy of the original, without using the tool's own displacement
// code, and compares it with the result vertex by vertex.
TEST_P(WaxToolProfile, SingleClickMovesTheRegionByTheFalloffThenOneLaplacianPass)
{
    const bool dome = GetParam() == Shape::Dome;
    Open(GetParam(), dome ? "WaxModel" : "MergedTray");
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostAddMaterial, "");
    // With a depth of 1 mm the displacement of a vertex equals its weight, so the depth drops out
    // of the sums below.
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostDepthText, "1.0");
    const float x = 0.3f, y = -0.2f;
    Move(x, y);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    // The triangle and the centre are read before the press, which already applies the brush and
    // changes the surface under it.
    const int triangle = tool->m_BrushPoint.tag;
    const float centre[3] = {tool->m_BrushPoint.x, tool->m_BrushPoint.y, tool->m_BrushPoint.z};
    Down(x, y);
    EXPECT_EQ(tool->m_bStroke, 1);
    // Copied while the stroke is open, since the list belongs to the tool and the release follows.
    const std::vector<int32_t> region = tool->m_Region;
    ASSERT_FALSE(region.empty());
    Up(x, y);

    // The axis from the picked triangle's three neighbours on the unchanged mesh.
    original.RebuildMeshEdges();
    float axis[3] = {0.0f, 0.0f, 0.0f};
    // A triangle at the border has no neighbour on one side, hence the test for null. The sum is
    // normalised afterwards, so a missing neighbour changes the direction at most and not the
    // length.
    for (int k = 0; k < 3; ++k)
        if (const CORVAMeshTri* n = original.GetMeshEdges()->GetNeighbour(triangle, k)) {
            axis[0] += n->nx;
            axis[1] += n->ny;
            axis[2] += n->nz;
        }
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (float& a : axis)
        a /= length;
    EXPECT_GT(axis[2], 0.95f);

    CObjTriMesh expected = original;
    const float r = tool->m_fRadius;
    int full = 0;
    for (int32_t v : region) {
        CORVAPt& p = expected.m_vPoints[static_cast<size_t>(v)];
        const float d[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
        // Distance is measured from the axis and not from the centre: the part along the axis is
        // taken out, so vertices lower down the dome's flank count by their sideways distance
        // alone.
        const float along = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
        const float radial[3] = {d[0] - along * axis[0], d[1] - along * axis[1], d[2] - along * axis[2]};
        const float s = std::sqrt(radial[0] * radial[0] + radial[1] * radial[1] + radial[2] * radial[2]);
        // The weight is 1 up to a fifth of the radius and falls to 0 at the full radius. For a
        // radius of 5 at a distance of 3, t = (3 - 1) / (5 - 1) = 0.5 and w = 0.25 - 0.75 + 1 =
        // 0.5.
        const float t = std::clamp((s - r / 5.0f) / (r - r / 5.0f), 0.0f, 1.0f);
        const float w = 2.0f * t * t * t - 3.0f * t * t + 1.0f;
        full += w == 1.0f ? 1 : 0;
        p.x += w * axis[0];
        p.y += w * axis[1];
        p.z += w * axis[2];
        EXPECT_LT(s, r * 1.001f);
    }
    // Makes sure that several vertices lie in the inner fifth, so the flat top of the falloff is
    // really tested.
    EXPECT_GT(full, 3);
    // The smoother moves the vertices in this list and leaves the others. The pointers go into the
    // expected mesh itself, so its point list must not grow before the pass is done.
    std::vector<CORVAPt*> movable;
    for (int32_t v : region)
        movable.push_back(&expected.m_vPoints[static_cast<size_t>(v)]);
    CORVASmoother().SmoothMeshLaplacian(expected, expected, 1, &movable);

    std::vector<bool> inRegion(original.m_vPoints.size(), false);
    for (int32_t v : region)
        inRegion[static_cast<size_t>(v)] = true;
    // Positions outside the region are held against the original. Normals are held against the
    // expected mesh throughout, because a vertex at the rim can stay in place while triangles next
    // to it tilt.
    for (size_t v = 0; v < original.m_vPoints.size(); ++v) {
        const CORVAPt& got = Result()->m_vPoints[v];
        const CORVAPt& want = inRegion[v] ? expected.m_vPoints[v] : original.m_vPoints[v];
        ASSERT_NEAR(got.x, want.x, 1e-4f) << v;
        ASSERT_NEAR(got.y, want.y, 1e-4f) << v;
        ASSERT_NEAR(got.z, want.z, 1e-4f) << v;
        ASSERT_NEAR(got.nx, expected.m_vPoints[v].nx, 1e-3f) << v;
        ASSERT_NEAR(got.nz, expected.m_vPoints[v].nz, 1e-3f) << v;
    }
    // No weight exceeds 1, so the rise cannot pass the depth of 1 mm; the smoothing pass takes a
    // little off the peak.
    EXPECT_GT(MaxRise(), 0.8f);
    EXPECT_LE(MaxRise(), 1.0001f);
    // The stroke end stored the state and told the wizard.
    EXPECT_EQ(Values(), (std::vector<int>{0, 1, 0}));
    EXPECT_GE(host.refreshes, 1);
}

// The two shapes also bring two radii, 5 mm for the dome and 3 mm for the tray.
INSTANTIATE_TEST_SUITE_P(DomeAndTray, WaxToolProfile, ::testing::Values(Shape::Dome, Shape::Plate));

// Each application evens its region once more, so a second pass over the
// same place lowers the peak a little but never raises it.
TEST_F(WaxToolTest, TwoPassesInOneStrokeDoNotRaiseFurtherButASecondStrokeDoes)
{
    // Opens a fresh plate, draws one stroke and returns the rise, leaving the tool open for the
    // caller. One pass runs out to x = 6 and back to 0 in steps of 0.5 mm.
    const auto stroke = [this](int passes) {
        Open(Shape::Plate, "MergedTray");
        tool->OnHostCommand(CORVAMeshModellingIIDlg::HostAddMaterial, "");
        tool->OnHostCommand(CORVAMeshModellingIIDlg::HostDepthText, "1.0");
        Move(0.0f, 0.0f);
        Down(0.0f, 0.0f);
        // A drag must not turn the view during a stroke, so navigation is off from the press and
        // comes back with the release.
        EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavNothing);
        for (int pass = 0; pass < passes; ++pass) {
            for (float x = 0.5f; x <= 6.0f; x += 0.5f)
                Move(x, 0.0f, MouseKeyLeft);
            for (float x = 5.5f; x >= 0.0f; x -= 0.5f)
                Move(x, 0.0f, MouseKeyLeft);
        }
        // A reference, so the check after the release sees the tool's own weights. The largest is
        // 1 however often a place is passed over: the weights do not add up within a stroke, which
        // is what limits the rise to the depth.
        const auto& weights = tool->m_DisplacementWeights;
        EXPECT_FLOAT_EQ(*std::max_element(weights.begin(), weights.end()), 1.0f);
        Up(0.0f, 0.0f);
        EXPECT_EQ(td.views.Main().GetNavigationMode(), CORVAView::NavRotateFree);
        // The weights start afresh with the next stroke.
        EXPECT_EQ(*std::max_element(weights.begin(), weights.end()), 0.0f);
        return MaxRise();
    };
    const float onePass = stroke(1);
    EXPECT_GT(onePass, 0.3f);
    EXPECT_LE(onePass, 1.0001f);
    // The tool of the first run has to be closed before the next Open replaces the pointer to it.
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostCancel, "");
    const float twoPasses = stroke(2);
    EXPECT_LE(twoPasses, onePass + 1e-4f);
    // A new stroke begins with zero weights, so the same place can rise by up to another full
    // depth.
    Move(0.0f, 0.35f);
    Down(0.0f, 0.35f);
    Up(0.0f, 0.35f);
    EXPECT_GT(MaxRise(), twoPasses + 0.3f);
}

// A stroke on the dome over a plate, seen at a slant by a view that keeps
// its frame: the press renders the scene, each step paints the raised result
// mesh over the kept frame of the plate, pixel for pixel as a full render.
TEST_F(WaxToolTest, AStrokesStepsPaintTheResultOverTheKeptFrameAsAFullRenderWould)
{
    constexpr int kSize = 128;
    // Stands before the views, so that the GL context outlives them.
    orvena::test::GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glViewport(0, 0, kSize, kSize);
    td.app.m_bAxesTriad = 0;
    // Owned by the document once AddObject has been called below; until then the test holds it.
    auto* plate = new CObjTriMesh(orvena::test::MakeSquareGrid(80, 40.0f));
    for (CORVAPt& p : plate->m_vPoints)
        p.z = 2.0f + 0.5f * std::sin(p.x / 3.0f);   // through the dome's flank
    plate->UpdateNormals(false);
    plate->ComputeBoundingBox();
    plate->SetColor(0x3080FFu);
    td.doc.AddObject(nullptr, plate, 0);
    // One view paints over its kept frame, the other renders in full for comparison.
    CORVAView paint(&td.doc, &td.app), reference(&td.doc, &td.app);
    // Makes the first view the current one before Open, so the tool is created in it.
    CORVAAfxObject::ScopedOverride record(&td.doc, &paint, &td.app);
    Open(Shape::Dome, "WaxModel");
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostAddMaterial, "");
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostDepthText, "1.0");
    for (CORVAView* v : {&paint, &reference}) {
        v->GetOpenGL().Resize(kSize, kSize);
        v->OnUpdate(0);
        v->GetOpenGL().RotateFree(0, -20);
        v->SetInteractionElement(tool);
    }
    paint.SetKeepSceneFrame(true);
    // The pixel of the dome's point over (x, y).
    const auto at = [&](float x, float y) {
        Pixel p{0, 0};
        // Uses the height of the untouched dome, for example 9.54 at (-3, 0). In the tilted view
        // the height shifts the pixel, so z = 0 would miss the intended place.
        paint.GetOpenGL().WorldToClient(x, y, std::sqrt(100.0f - x * x - y * y), p.x, p.y);
        return p;
    };
    Pixel p = at(-3.0f, 0.0f);
    tool->OnMouseMove(p.x, p.y, 0);
    ASSERT_NE(tool->m_BrushPoint.tag, -1);
    paint.OnDraw();
    // Read after the hover has been drawn, so the next render counted is the one for the press.
    uint64_t renders = paint.GetRenderCount();
    tool->OnLButtonDown(p.x, p.y, MouseKeyLeft);
    ASSERT_TRUE(tool->m_bStroke);
    paint.OnDraw();
    EXPECT_EQ(paint.GetRenderCount(), renders + 1) << "the press renders the scene";
    ASSERT_TRUE(paint.HasKeptSceneFrame());
    orvena::test::GLFrame before = gl.ReadFrame();
    const uint64_t overlays = paint.GetOverlayPaintCount();
    for (const float x : {-1.5f, 0.0f, 1.5f, 3.0f}) {
        SCOPED_TRACE(x);
        p = at(x, 0.5f);
        tool->OnMouseMove(p.x, p.y, MouseKeyLeft);
        orvena::test::ExpectOverlayPaintAsFullRender(paint, reference, gl, before);
    }
    // One overlay paint for each of the four moves, with no step falling back to a full render.
    EXPECT_EQ(paint.GetOverlayPaintCount(), overlays + 4);
    EXPECT_GT(MaxRise(), 0.3f);
    // The stroke's end renders the scene again.
    renders = paint.GetRenderCount();
    tool->OnLButtonUp(p.x, p.y, 0);
    paint.OnDraw();
    EXPECT_EQ(paint.GetRenderCount(), renders + 1);
    for (CORVAView* v : {&paint, &reference})
        v->SetInteractionElement(nullptr);
    // Closed while its view lives.
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostCancel, "");
    EXPECT_TRUE(token.expired());
}

// After the press at 0, a move to 0.2 mm does nothing and one to 0.6 mm applies the brush, so the
// threshold lies between the two.
TEST_F(WaxToolTest, MovesBelowTheThresholdNeitherRedrawNorApply)
{
    Open(Shape::Dome, "WaxModel");
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostAddMaterial, "");
    Move(0.0f, 0.0f);
    Down(0.0f, 0.0f);
    const CObjTriMesh afterFirst = *Result();
    // Counted after the press, which may ask for a redraw itself.
    const int redraws = td.views.Main().redraws;
    Move(0.2f, 0.0f, MouseKeyLeft);
    EXPECT_EQ(td.views.Main().redraws, redraws);
    EXPECT_TRUE(SamePositions(*Result(), afterFirst));
    Move(0.6f, 0.0f, MouseKeyLeft);
    EXPECT_FALSE(SamePositions(*Result(), afterFirst));
    Up(0.6f, 0.0f);
    // Off the dome the brush has no position and a click does nothing.
    Move(14.0f, 14.0f);
    // A tag of -1 marks a brush without a picked triangle. The press that follows must not start a
    // stroke from it.
    EXPECT_EQ(tool->m_BrushPoint.tag, -1);
    const CObjTriMesh before = *Result();
    Down(14.0f, 14.0f);
    EXPECT_EQ(tool->m_bStroke, 0);
    EXPECT_TRUE(SamePositions(*Result(), before));
}

TEST_F(WaxToolTest, HistoryArrowsSwitchBetweenTheLastTwoStates)
{
    Open(Shape::Dome, "WaxModel");
    // Before the first stroke both arrows are disabled and do nothing, also as host commands.
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostStepBack, "");
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostStepForward, "");
    EXPECT_TRUE(SamePositions(*Result(), original));
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostAddMaterial, "");
    Click(0.0f, 0.0f);
    // A copy, because the arrows and strokes change the result mesh in place.
    const CObjTriMesh first = *Result();
    // "-->" is disabled after a stroke.
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostStepForward, "");
    EXPECT_TRUE(SamePositions(*Result(), first));
    EXPECT_EQ(Values(), (std::vector<int>{0, 1, 0}));
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostStepBack, "");
    EXPECT_TRUE(SamePositions(*Result(), original));
    EXPECT_EQ(Values(), (std::vector<int>{0, 0, 1}));
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostStepForward, "");
    EXPECT_TRUE(SamePositions(*Result(), first));
    EXPECT_EQ(Values(), (std::vector<int>{0, 1, 0}));
    // A new stroke after "<--" replaces the undone state.
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostStepBack, "");
    // Placed 3 mm from the first click, so the new state can be told apart from the undone one.
    Click(3.0f, 0.0f);
    const CObjTriMesh second = *Result();
    EXPECT_FALSE(SamePositions(second, first));
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostStepBack, "");
    EXPECT_TRUE(SamePositions(*Result(), original));
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostStepForward, "");
    EXPECT_TRUE(SamePositions(*Result(), second));
    // The pick mesh follows the shown state.
    EXPECT_TRUE(SamePositions(tool->m_PickMesh, second));
}

TEST_F(WaxToolTest, SmoothingAndRemovingChangeTheSurface)
{
    Open(Shape::Dome, "WaxModel");
    // The noise goes straight into the result mesh and not through a stroke. It gives the
    // smoothing something to even out.
    orvena::test::AddNormalNoise(*Result(), 0.05f);
    Result()->UpdateNormals(false);
    const CObjTriMesh noisy = *Result();
    // The tool starts in smoothing mode, where this command sets the intensity, so 100 is a
    // percentage here and not a depth.
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostDepthText, "100");
    Click(0.0f, 0.0f);
    EXPECT_FALSE(SamePositions(*Result(), noisy));
    // The highest vertex within half a millimetre of the centre in x and in y. The start value
    // lies far below the dome, so the first vertex found replaces it.
    const auto topNearCentre = [this] {
        float top = -1e9f;
        for (const CORVAPt& p : Result()->m_vPoints)
            if (std::fabs(p.x) < 0.5f && std::fabs(p.y) < 0.5f)
                top = std::max(top, p.z);
        return top;
    };
    // Taken after the smoothing click, so the drop measured below belongs to the removal alone.
    const float before = topNearCentre();
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostRemoveMaterial, "");
    Click(0.0f, 0.4f);
    EXPECT_LT(topNearCentre(), before - 0.5f);
}

TEST_F(WaxToolTest, WheelChangesTheRadiusWithinItsBounds)
{
    Open(Shape::Dome, "WaxModel");
    // Without Shift, middle button or hover the view zooms.
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 300, 300));
    // One notch of 120 changes the radius by 0.2 mm, so 5.00 becomes 5.20. Two notches back,
    // further down, make it 4.80.
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 300, 300));
    EXPECT_EQ(Texts()[0], "5.20");
    EXPECT_EQ(host.refreshes, 1);
    // Hovering: the wheel stays with the tool and a middle drag does not navigate.
    EXPECT_TRUE(tool->OnMouseWheel(0, -240, 300, 300));
    EXPECT_EQ(Texts()[0], "4.80");
    EXPECT_FALSE(tool->OnMouseDrag(300, 300, MouseKeyMiddle));
    EXPECT_TRUE(tool->OnMouseDrag(300, 300, MouseKeyRight));
    // The hover state ends by a timer, fired here by hand. After that the wheel and the middle
    // drag belong to the view again.
    td.services.timers.FireAll();
    EXPECT_EQ(tool->m_bHover, 0);
    EXPECT_TRUE(tool->OnMouseDrag(300, 300, MouseKeyMiddle));
    EXPECT_FALSE(tool->OnMouseWheel(0, 120, 300, 300));

    struct Row {
        float start;
        int delta;
        float expected;
    };
    // The bounds limit the step and not the value it starts from. From 14.9 a notch up stops at
    // 15. A radius of 16, set from outside, stays at 16 on a notch up and does not snap back; a
    // notch down gives 15.8, which is brought to 15.
    for (const Row& row : {Row{15.0f, 120, 15.0f}, Row{14.9f, 120, 15.0f}, Row{1.0f, -120, 1.0f}, Row{1.1f, -120, 1.0f},
                           Row{16.0f, 120, 16.0f}, Row{16.0f, -120, 15.0f}}) {
        tool->m_fRadius = row.start;
        EXPECT_TRUE(tool->OnMouseWheel(MouseKeyMiddle, row.delta, 300, 300));
        EXPECT_FLOAT_EQ(tool->m_fRadius, row.expected) << row.start << " " << row.delta;
    }
    // During a stroke the wheel is consumed without change.
    tool->m_fRadius = 5.0f;
    Move(0.0f, 0.0f);
    Down(0.0f, 0.0f);
    EXPECT_TRUE(tool->OnMouseWheel(MouseKeyShift, 120, 300, 300));
    EXPECT_FLOAT_EQ(tool->m_fRadius, 5.0f);
    Up(0.0f, 0.0f);
}

TEST_F(WaxToolTest, ReturnCyclesTheCompanionsAndNeverPressesOk)
{
    auto companion = std::make_unique<CObjTriMesh>(orvena::test::MakeCube(2.0f));
    CObjTriMesh* cube = companion.get();
    td.doc.AddObject(nullptr, companion.release(), 0);
    // Status and display mode are set before the tool opens, since opening is when it looks for
    // companions and hides them.
    cube->SetStatus("CastConst");
    cube->SetDisplayMode(6);
    Open(Shape::Dome, "WaxModel");
    EXPECT_EQ(cube->GetVisible(), 0);
    EXPECT_EQ(tool->keyHelp.size(), 3u);
    // Starting hidden, the companion is shown in mode 11, then in mode 12, and is hidden again.
    // The mode stays at 12 on the last step because hiding changes nothing but the visibility.
    const std::vector<std::pair<int, int>> expected = {{1, 11}, {1, 12}, {0, 12}};
    for (const auto& [visible, mode] : expected) {
        EXPECT_TRUE(tool->PreTranslateKey(CORVABrushEngine::KeyReturn));
        EXPECT_EQ(cube->GetVisible(), visible);
        EXPECT_EQ(cube->GetDisplayMode(), mode);
    }
    // Return must not close the tool by the other key path either; the token shows that it is
    // still open.
    tool->OnKeyDown(CORVABrushEngine::KeyReturn, 1, 0);
    EXPECT_FALSE(token.expired());
    EXPECT_FALSE(tool->PreTranslateKey('A'));
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostCancel, "");
    // Closing gives back the visibility and the mode from before the tool, not the last step of
    // the cycle.
    EXPECT_EQ(cube->GetVisible(), 1);
    EXPECT_EQ(cube->GetDisplayMode(), 6);
}

TEST_F(WaxToolTest, CancelRestoresTheModelledObjectExactly)
{
    Open(Shape::Dome, "WaxModel");
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostAddMaterial, "");
    Click(0.0f, 0.0f);
    Click(2.0f, 1.0f);
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostSmoothing, "");
    Click(1.0f, 1.0f);
    // Without a real change beforehand, the comparison after Cancel would prove nothing.
    ASSERT_FALSE(SamePositions(*Result(), original));
    // Counted with the tool open. Cancel exchanges the result for the modelled object one for one,
    // so the number stays the same.
    const int count = td.doc.GetObjects().GetCount();
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostCancel, "");
    ASSERT_TRUE(token.expired());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxModel"), modelled);
    EXPECT_TRUE(SamePositions(*modelled, original));
    for (size_t v = 0; v < original.m_vPoints.size(); ++v)
        ASSERT_EQ(modelled->m_vPoints[v].nz, original.m_vPoints[v].nz);
    EXPECT_EQ(modelled->GetDisplayMode(), 12);
    EXPECT_EQ(host.ended, (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_TRUE(host.autosaves.empty());
    EXPECT_EQ(td.views.Current(), nullptr);
}

TEST_F(WaxToolTest, OkKeepsTheResultAndAutosaves)
{
    Open(Shape::Dome, "WaxModel");
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostAddMaterial, "");
    Click(0.0f, 0.0f);
    // The pointer is kept because the tool is gone after OK, while the mesh stays in the document.
    CObjTriMesh* result = Result();
    const CObjTriMesh shown = *result;
    tool->OnHostCommand(CORVAMeshModellingIIDlg::HostOk, "");
    ASSERT_TRUE(token.expired());
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxModel"), result);
    // OK keeps the surface exactly as shown, with no further processing of the points.
    EXPECT_TRUE(SamePositions(*result, shown));
    // The result was shaded while the tool was open and takes over the mode of the object it
    // replaces.
    EXPECT_EQ(result->GetDisplayMode(), 12);
    EXPECT_EQ(td.doc.m_nToolUndoState, 1);
    EXPECT_EQ(host.autosaves, std::vector<int>{0});
    EXPECT_EQ(host.ended, (std::vector<std::pair<int, int>>{{2, 1}}));
    // The document's Undo still brings the modelled object back.
    td.doc.m_Undo.Undo();
    EXPECT_EQ(td.doc.GetObjects().FindByName("WaxModel"), modelled);
}

TEST_F(WaxToolTest, CloseQuestionGoesToTheWizardOrIsRefused)
{
    Open(Shape::Dome, "WaxModel");
    // Without a wizard the tool refuses by itself and says so. With one, as set below, it shows no
    // message and returns the wizard's answer.
    td.services.ui.ExpectMessage("Please abort the current operartion before exiting the application!");
    EXPECT_FALSE(tool->CanClose(true));
    EXPECT_TRUE(td.services.ui.Done());
    StubWorkflow wizard;
    td.doc.m_pWorkflowDlg = &wizard;
    EXPECT_TRUE(tool->CanClose(true));
    wizard.answer = false;
    EXPECT_FALSE(tool->CanClose(true));
    // The stub is a local, so the document must let go of it before the test ends.
    td.doc.m_pWorkflowDlg = nullptr;
}

// The sample choice: the centre unless its ray missed or two neighbouring
// circle samples differ by more than 3 mm in depth.
TEST_F(WaxToolTest, SampleChoiceFollowsTheDepthJumpRule)
{
    Open(Shape::Dome, "WaxModel");
    // The sample number is used for the triangle too, so a record can be recognised by either.
    const auto rec = [](int sample, float depth) { return BrushSample{{0, 0, 0}, depth, sample, sample}; };
    struct Row {
        const char* name;
        std::vector<BrushSample> samples;
        // An index into the list and not a sample number: in the row where the centre missed, 1
        // stands for sample 3.
        int chosen;
        int axisFlag;
    };
    // When the centre is not taken, the smallest depth wins and the first of equals is kept: in
    // the "gap" row samples 3 and 4 both have 2.0 and index 3 is chosen. The step from 9.0 to 4.0
    // is the gap there. A step of exactly 3.0 does not count, and neither does one between samples
    // 1 and 3 with sample 2 missing. The centre is not compared with the circle, as 5.0 beside 9.0
    // in that row shows.
    const std::vector<Row> rows = {
        {"centre only", {rec(0, 5.0f)}, 0, 1},
        {"flat circle", {rec(0, 5.0f), rec(1, 5.1f), rec(2, 4.9f), rec(3, 5.0f)}, 0, 1},
        {"jump of 3.0 is no gap", {rec(0, 5.0f), rec(1, 5.0f), rec(2, 8.0f)}, 0, 1},
        {"gap", {rec(0, 5.0f), rec(1, 9.0f), rec(2, 4.0f), rec(3, 2.0f), rec(4, 2.0f)}, 3, 0},
        {"jump across a missing sample is no gap", {rec(0, 5.0f), rec(1, 9.0f), rec(3, 4.0f)}, 0, 1},
        {"centre missed", {rec(2, 7.0f), rec(3, 6.0f), rec(4, 6.0f)}, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tool->ChooseBrushSample(row.samples), row.chosen);
        // The flag is 1 when the centre was taken and 0 when another sample had to stand in for
        // it.
        EXPECT_EQ(tool->m_bTriangleAxis, row.axisFlag);
    }
}

}   // namespace
