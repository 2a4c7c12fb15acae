// The Boolean document commands through the scripted user interface: the
// keep-old-data question, the result in the document with A as its source,
// the inputs in the undo step (B first), failures and empty results, the
// intersection curves, the polygons of a triangle, and the dispatcher's
// second selections.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/StandardDialogs.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/GlueShapes.h"
#include "volume/booleans/VolumeCommands.h"

namespace {

using namespace orvena::test;
namespace dlg = orvena::platform::dlg;
namespace cmd = orvena::document::cmd;

// Records each frame title besides counting updates, so a test can tell "not retitled" (an empty
// list) from one or more title changes.
class TitleViewSet : public CORVAViewSet {
public:
    void UpdateAllViews(int) override { ++updates; }
    CORVAView* GetActiveView() override { return nullptr; }
    void SetFrameTitle(const std::string& title) override { titles.push_back(title); }
    std::vector<std::string> titles;
    int updates = 0;
};

class BooleCommandTest : public ::testing::Test {
protected:
    BooleCommandTest() { doc.SetViewSet(&views); }
    // As views is destroyed before doc, the document has to let go of it here.
    ~BooleCommandTest() override { doc.SetViewSet(nullptr); }

    template <class Object>
    Object* Add(Object object, const std::string& name)
    {
        auto* added = new Object(std::move(object));
        added->SetName(name);
        doc.AddObject(nullptr, added, 0);
        return added;
    }
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    // preset: the check's state when the dialog opens (-1: not looked at).
    void AnswerKeepOldData(const std::string& caption, bool keep, bool ok = true, int preset = -1)
    {
        // The capture copies caption as well, although it is a reference parameter: callers pass
        // literals, and the temporary string made from one is gone by the time the dialog opens.
        services().ui.ExpectDialog(dlg::KeepOldDataTemplate, [=](orvena::platform::DialogModel& m) {
            EXPECT_EQ(m.Title(), caption);
            if (preset >= 0) {
                // Has to be read before the flag is overwritten below, otherwise it would show the
                // answer and not the state the command set.
                EXPECT_EQ(m.Field(dlg::KeepOldDataCheck).flag, preset == 1);
            }
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return ok;
        });
    }
    orvena::platform::testing::TestServices& services() { return log.services; }
    // Needed because several tests run many cases inside one fixture: it empties the document and
    // the titles and moves the status mark forward. It leaves doc.m_Undo alone, so undo checks
    // rely on the step the next command begins.
    void Reset()
    {
        doc.m_Objects.DeleteAll();
        views.titles.clear();
        // Earlier status texts are not erased, only skipped from here on.
        statusMark = services().status.Texts(0).size();
    }
    // The main pane's texts since the last Reset.
    std::vector<std::string> StatusTexts()
    {
        const std::vector<std::string> all = services().status.Texts(0);
        // With 4 texts at the last Reset and 2 added since, all holds 6 and the last 2 are
        // returned. The cast is there because iterator offsets are signed.
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(statusMark), all.end());
    }

    LogCapture log;
    CORVADoc doc;
    TitleViewSet views;
    // Zero makes StatusTexts return everything in a test that never calls Reset.
    size_t statusMark = 0;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

using BooleCommand = void (CORVABoole::*)(const std::vector<CORVAObject*>&, const std::vector<CORVAObject*>&);

// One Boolean command with the texts it must produce; the member pointer lets one test body run
// all of them. retitles matters for empty results only, since a successful command is expected to
// leave the title alone.
struct BooleRow {
    const char* what;
    BooleCommand command;
    const char* caption;
    const char* undoLabel;
    const char* running;
    const char* resultStatus;
    const char* failure;
    bool retitles;
};

// The order counts: the volumes in the first test are indexed in parallel, and the empty-result
// test picks rows 0 and 2 by number.
const BooleRow BooleRows[] = {
    {"intersect", &CORVABoole::IntersectCommand, "Intersection", "Intersect meshes", "Intersecting...", "Intersect",
     "Intersection failed!", false},
    {"unite", &CORVABoole::UniteCommand, "Union", "Unite meshes", "Uniting...", "Union", "Union failed!", true},
    {"subtract", &CORVABoole::SubtractCommand, "Difference", "Subtracting meshes", "Subtracting...", "Diff",
     "Difference failed!", true},
};

// Runs the three commands with and without keeping the inputs and checks the result's geometry,
// the attributes taken from A, the status texts and the undo step.
TEST_F(BooleCommandTest, EachBooleanAddsItsResultUnderASourceAndUndoRestoresTheInputs)
{
    // The unit cube and the unit-sized box overlap by 0.5 x 0.75 x 0.875 = 0.328125. That gives
    // 0.328125 for the intersection, 2 - 0.328125 = 1.671875 for the union and 1 - 0.328125 =
    // 0.671875 for the difference.
    const double lens = 0.5 * 0.75 * 0.875;
    const double volumes[] = {lens, 2.0 - lens, 1.0 - lens};
    for (const bool keep : {false, true})
        for (size_t r = 0; r < 3; ++r) {
            const BooleRow& row = BooleRows[r];
            SCOPED_TRACE(std::string(row.what) + (keep ? ", kept" : ""));
            Reset();
            CObjTriMesh* a = Add(MakeCube(1.0f), "A");
            CObjTriMesh* b = Add(MakeBox(0.5f, 0.25f, 0.125f, 1.5f, 1.25f, 1.125f), "B");
            // Two marks on A that must fare differently: the status is replaced by the command's
            // own, the display mode is carried over.
            a->SetStatus("scan");
            a->SetDisplayMode(dispWireframe);
            // The check starts as the application's "KOD" setting says.
            CORVAApp* app = CORVAApp::GetCurrent();
            const int kod = app->m_Settings.m_nKOD;
            app->m_Settings.m_nKOD = keep ? 1 : 0;
            AnswerKeepOldData(row.caption, keep, true, keep ? 1 : 0);
            CORVABoole boole;
            (boole.*row.command)({a}, {b});
            // Put back before any ASSERT, because a failed ASSERT leaves the test at once and the
            // changed setting would stay on the application object.
            app->m_Settings.m_nKOD = kod;
            EXPECT_TRUE(services().ui.Done());

            const std::vector<CORVAObject*> after = Objects();
            ASSERT_EQ(after.size(), keep ? 3u : 1u);
            auto* result = dynamic_cast<CObjTriMesh*>(after.back());
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(result->GetName(), "A");
            EXPECT_EQ(result->GetStatus(), row.resultStatus);
            EXPECT_EQ(result->GetDisplayMode(), dispWireframe);
            // The signed volume below means something only for a closed surface with consistent
            // orientation, so this is checked first.
            const MeshCheck check = CheckMesh(*result);
            EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
            EXPECT_NEAR(SignedVolume(*result), volumes[r], 1e-4);
            EXPECT_EQ(StatusTexts(), (std::vector<std::string>{row.running, "Ready"}));
            EXPECT_EQ(services().status.WaitCursorDepth(), 0);
            EXPECT_TRUE(views.titles.empty());
            EXPECT_EQ(doc.m_Undo.GetStepLabel(), row.undoLabel);
            // The step lists only what left the document: nothing when the inputs were kept,
            // otherwise B before A.
            EXPECT_EQ(doc.m_Undo.GetRemovedObjects(),
                      keep ? std::vector<CORVAObject*>{} : (std::vector<CORVAObject*>{b, a}));
            // Undo takes the result out and puts the inputs back in the order
            // they left.
            doc.m_Undo.Undo();
            // Kept inputs never moved, so they remain a, b; removed ones return in the order they
            // left, which gives b, a.
            EXPECT_EQ(Objects(), keep ? (std::vector<CORVAObject*>{a, b}) : (std::vector<CORVAObject*>{b, a}));
        }
}

// Three ways to end without a result, each with its own trace: a failure after the question, a
// cancelled question, and inputs refused before any question.
TEST_F(BooleCommandTest, FailureShowsItsMessageAndCancelOrWrongInputsChangeNothing)
{
    for (const BooleRow& row : BooleRows) {
        SCOPED_TRACE(row.what);
        Reset();
        // Two open domes: no try runs.
        CObjTriMesh* a = Add(MakeHemisphere(8, 12), "A");
        // The second dome is shifted by 0.5 in x, so the two overlap and the failure comes from
        // their open rims, not from a lack of contact.
        CObjTriMesh* b = Add(Transformed(MakeHemisphere(8, 12), 1.0f, 0.5f, 0.0f, 0.0f), "B");
        AnswerKeepOldData(row.caption, false);
        services().ui.ExpectMessage(row.failure);
        CORVABoole boole;
        (boole.*row.command)({a}, {b});
        EXPECT_TRUE(services().ui.Done());
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
        EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
        // A failed Boolean has already begun its undo step: the label is there, with no removed
        // objects behind it. A failed mesh clip differs, as it leaves the previous step in place.
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), row.undoLabel);
        // The running text stays.
        EXPECT_EQ(StatusTexts(), std::vector<std::string>{row.running});
        EXPECT_EQ(services().status.WaitCursorDepth(), 0);

        // Cancel: no undo step.
        doc.m_Undo.BeginStep("before");
        AnswerKeepOldData(row.caption, false, false);
        (boole.*row.command)({a}, {b});
        EXPECT_TRUE(services().ui.Done());
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "before");
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));

        // A mesh with itself, or a cloud, asks nothing.
        CObjPtCloud* cloud = Add(CObjPtCloud(), "cloud");
        (boole.*row.command)({a}, {a});
        (boole.*row.command)({a}, {cloud});
        (boole.*row.command)({}, {b});
        // No answer was queued for these three calls, so none of them may open a dialog.
        EXPECT_TRUE(services().ui.Done());
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b, cloud}));
    }
}

// An empty result is not a failure: no message is expected, the status returns to "Ready" and the
// inputs are treated as after a normal run.
TEST_F(BooleCommandTest, EmptyResultsAddNothingAndUniteAndSubtractRetitle)
{
    // command refers to an entry of the constant table, which outlives the row; the two meshes are
    // owned by the row.
    struct Row {
        const BooleRow& command;
        CObjTriMesh a, b;
    };
    // Apart cubes intersect to nothing; a cube inside a larger one leaves
    // nothing when the larger is subtracted.
    Row rows[] = {
        {BooleRows[0], MakeCube(1.0f), MakeBox(3.0f, 0.1f, 0.2f, 4.1f, 1.3f, 1.05f)},
        {BooleRows[2], MakeBox(0.2f, 0.3f, 0.1f, 0.7f, 0.6f, 0.8f), MakeBox(-1.0f, -0.9f, -1.1f, 2.0f, 2.1f, 1.9f)},
    };
    for (Row& row : rows) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(row.command.what) + (keep ? ", kept" : ""));
            Reset();
            // Copies, because each row is used twice, once per value of keep; moving would leave
            // the second pass with emptied meshes.
            CObjTriMesh* a = Add(CObjTriMesh(row.a), "A");
            CObjTriMesh* b = Add(CObjTriMesh(row.b), "B");
            AnswerKeepOldData(row.command.caption, keep);
            CORVABoole boole;
            (boole.*row.command.command)({a}, {b});
            EXPECT_TRUE(services().ui.Done());
            // Of the two rows only the subtraction sets a title, and exactly once; the
            // intersection leaves the list empty.
            EXPECT_EQ(views.titles, row.command.retitles ? std::vector<std::string>{"untitled - Orvena"}
                                                         : std::vector<std::string>{});
            // Without "Keep old data" both inputs still leave, B first.
            EXPECT_EQ(Objects(), keep ? (std::vector<CORVAObject*>{a, b}) : std::vector<CORVAObject*>{});
            EXPECT_EQ(doc.m_Undo.GetRemovedObjects(),
                      keep ? std::vector<CORVAObject*>{} : (std::vector<CORVAObject*>{b, a}));
            EXPECT_EQ(StatusTexts().back(), "Ready");
            if (!keep) {
                doc.m_Undo.Undo();
                // Even without a result there is a step to undo, and it brings back both inputs.
                EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{b, a}));
            }
        }
    }
}

// The connector reaches into both crowns, so one command has to give two separate curves and put
// both in a single undo step.
TEST_F(BooleCommandTest, IntersectionCurvesAreClosedPolylinesBesideTheKeptInputs)
{
    CORVAApp* app = CORVAApp::GetCurrent();
    const int base = app->m_Settings.m_nDefaultPtSize;
    // A fixed default makes the point size checked below independent of the setting the
    // application starts with. It is restored right after the command, before any check can end
    // the test.
    app->m_Settings.m_nDefaultPtSize = 3;
    CObjTriMesh* crowns = Add(TwoCrowns(), "Crowns");
    CObjTriMesh* connector = Add(ConnectorAlongX(1.05f, 4.95f, 0.5f), "Connector");
    CORVABoole boole;
    // No dialog is queued: this command does not ask about the old data and leaves its inputs in
    // the document.
    boole.IntersectionCurvesCommand({crowns}, {connector});
    app->m_Settings.m_nDefaultPtSize = base;
    EXPECT_TRUE(services().ui.Done());
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], crowns);
    EXPECT_EQ(after[1], connector);
    // Curves are numbered from 1 and follow the two inputs, so curve k is at index k + 1: curve 1
    // at 2, curve 2 at 3.
    for (int k = 1; k <= 2; ++k) {
        auto* curve = dynamic_cast<CObjPtCloud*>(after[static_cast<size_t>(k + 1)]);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->GetName(), "Crowns");
        EXPECT_EQ(curve->GetStatus(), "Curve " + std::to_string(k));
        // Each curve carries its own id as mosaic index, so the two curves do not share one.
        EXPECT_EQ(curve->GetMosaicIndex(), curve->GetId());
        EXPECT_EQ(curve->GetDisplayMode(), dispPolyline);
        EXPECT_EQ(curve->GetColor(), 255u);
        EXPECT_EQ(curve->GetPointSize(), 5.0f);
        // Compared for equality, so exactly these two flags may be set.
        EXPECT_EQ(curve->m_cDrawFlags, CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres);
        EXPECT_GT(curve->GetNumPoints(), 20);
    }
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Intersection curves");
    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Calculating intersection curves...", "Ready"}));
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{crowns, connector}));

    // Apart: no curve and no message.
    Reset();
    CObjTriMesh* a = Add(MakeCube(1.0f), "A");
    CObjTriMesh* b = Add(MakeBox(3.0f, 0.1f, 0.2f, 4.1f, 1.3f, 1.05f), "B");
    boole.IntersectionCurvesCommand({a}, {b});
    EXPECT_TRUE(services().ui.Done());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
}

// Signed area in the xy plane of a closed polygon.
double PolygonAreaXY(const CObjPtCloud& polygon)
{
    // Sums the cross products of neighbouring corners, which give twice the area, positive when
    // they run counter-clockwise. For (0,0), (4,0), (0,4) the terms are 0, 16 and 0, so the result
    // is 8.
    double twice = 0.0;
    const size_t n = polygon.m_vPoints.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = polygon.m_vPoints[i];
        // The modulo joins the last point to the first. An empty polygon never enters the loop, so
        // there is no division by zero and the area is 0.
        const CORVAPt& q = polygon.m_vPoints[(i + 1) % n];
        twice += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return 0.5 * twice;
}

CObjPtCloud Polyline(const std::vector<std::array<float, 3>>& points)
{
    CObjPtCloud cloud;
    for (const auto& c : points) {
        CORVAPt p;
        p.x = c[0];
        p.y = c[1];
        p.z = c[2];
        cloud.AddPoint(p);
    }
    // Computed once all points are in, so that the box covers the whole polyline.
    cloud.ComputeBoundingBox();
    return cloud;
}

// The triangle (0,0,0), (4,0,0), (0,4,0) and two polylines from its edge 0
// (y = 0) to its edge 2 (x = 0), ends just off the edges.
CObjTriMesh Triangle() { return MakeMeshOf({{0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}}, {{0, 1, 2}}); }
// Both ends lie 0.05 outside the triangle, while those of FarCut lie 0.05 inside, so the tests
// cover ends that overshoot and ends that stop short.
CObjPtCloud NearCut() { return Polyline({{1.0f, -0.05f, 0.0f}, {0.6f, 0.5f, 0.0f}, {-0.05f, 1.0f, 0.0f}}); }
CObjPtCloud FarCut() { return Polyline({{2.5f, 0.05f, 0.0f}, {1.3f, 1.2f, 0.0f}, {0.05f, 2.5f, 0.0f}}); }

// Two cuts that do not cross split the triangle into a corner piece, a band and the rest, hence 2
// + 1 = 3 polygons.
TEST_F(BooleCommandTest, TwoCutsGiveThreePolygonsNumberedFromZero)
{
    CObjTriMesh* mesh = Add(Triangle(), "Tri");
    CObjPtCloud* near = Add(NearCut(), "near");
    CObjPtCloud* far = Add(FarCut(), "far");
    AnswerKeepOldData("Get Polygons Of Triangle", false);
    CORVABoole boole;
    boole.m_pMonitor = log.Monitor();
    boole.PolygonsOfTriangleCommand({mesh}, {near, far});
    EXPECT_TRUE(services().ui.Done());
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 3u) << log.Text();
    double total = 0.0;
    for (int k = 0; k < 3; ++k) {
        auto* polygon = dynamic_cast<CObjPtCloud*>(after[static_cast<size_t>(k)]);
        ASSERT_NE(polygon, nullptr);
        EXPECT_EQ(polygon->GetName(), "Polygon " + std::to_string(k));
        EXPECT_EQ(polygon->GetDisplayMode(), dispPolyline);
        EXPECT_TRUE(polygon->m_cDrawFlags & CObjPtCloud::drawClosed);
        EXPECT_EQ(polygon->GetMosaicIndex(), polygon->GetId());
        EXPECT_EQ(polygon->GetPointSize(), 3.0f);
        EXPECT_GE(polygon->GetNumPoints(), 3);
        // The absolute value is taken because the polygons' direction of rotation is not part of
        // the check.
        total += std::fabs(PolygonAreaXY(*polygon));
    }
    // The triangle's own area is 4 x 4 / 2 = 8. A smaller or larger sum would mean that the pieces
    // leave a gap or overlap, or that an end was not moved onto its edge.
    EXPECT_NEAR(total, 8.0, 1e-4);
    // start and end are point numbers within the polyline: 0 and 2 are the first and last of its
    // three points. The first lies by edge 0 (y = 0), the last by edge 2 (x = 0).
    EXPECT_TRUE(log.Contains("0: mesh = 0, edge1 = 0, edge2 = 2, crv = 0, start = 0, end = 2\n")) << log.Text();
    EXPECT_TRUE(log.Contains("1: mesh = 0, edge1 = 0, edge2 = 2, crv = 1, start = 0, end = 2\n"));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Get Polygons Of Triangle");
    // Here the order is mesh first, then the curves as selected, whereas the Booleans put the
    // second input first.
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{mesh, near, far}));
    EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"Polygons of Triangle...", "Ready"}));
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{mesh, near, far}));
}

// Calls GetPolygonsOfTriangle directly for the refusals and the corner cases, then runs the
// command once to see how a failure reaches the user.
TEST_F(BooleCommandTest, PolygonsOfTriangleRefusesWhatCannotCut)
{
    CORVABoole boole;
    boole.m_pMonitor = log.Monitor();
    const CObjTriMesh triangle = Triangle();
    const CObjPtCloud near = NearCut();
    const CObjPtCloud single = Polyline({{1.0f, 1.0f, 0.0f}});
    std::vector<std::unique_ptr<CObjPtCloud>> polygons;
    EXPECT_EQ(boole.GetPolygonsOfTriangle(triangle, {}, polygons), -1);
    // One curve of a single point makes the whole call fail, even though the other curve could
    // cut.
    EXPECT_EQ(boole.GetPolygonsOfTriangle(triangle, {&near, &single}, polygons), -1);
    EXPECT_EQ(boole.GetPolygonsOfTriangle(CObjTriMesh(), {&near}, polygons), -1);
    EXPECT_TRUE(polygons.empty());

    // The first triangle counts whatever its vertex numbers: here it uses
    // vertices 3, 4 and 5 of a mesh of two triangles.
    CObjTriMesh second = MakeMeshOf({{9.0f, 9.0f, 0.0f},
                                     {10.0f, 9.0f, 0.0f},
                                     {9.0f, 10.0f, 0.0f},
                                     {0.0f, 0.0f, 0.0f},
                                     {4.0f, 0.0f, 0.0f},
                                     {0.0f, 4.0f, 0.0f}},
                                    {{3, 4, 5}, {0, 1, 2}});
    const CObjPtCloud far = FarCut();
    ASSERT_EQ(boole.GetPolygonsOfTriangle(second, {&near, &far}, polygons), 0) << log.Text();
    ASSERT_EQ(polygons.size(), 3u);
    double total = 0.0;
    for (const auto& polygon : polygons)
        total += std::fabs(PolygonAreaXY(*polygon));
    // An area of 8 shows that the triangle of vertices 3, 4, 5 was cut; the other one, at (9, 9),
    // has an area of only 0.5.
    EXPECT_NEAR(total, 8.0, 1e-4);

    // An end as near to edge 0 as to edge 1 (both nearest at corner 1)
    // snaps onto edge 0.
    log.Clear();
    // The start (5, -1) projects beyond the end of both edges, so the nearest point on each is
    // corner (4, 0), at a distance of about 1.41 either way.
    const CObjPtCloud tie = Polyline({{5.0f, -1.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {-0.05f, 2.0f, 0.0f}});
    // Only the logged edge choice is of interest here; the return value is left unchecked.
    boole.GetPolygonsOfTriangle(triangle, {&tie}, polygons);
    EXPECT_TRUE(log.Contains("0: mesh = 0, edge1 = 0, edge2 = 2, crv = 0, start = 0, end = 2\n")) << log.Text();

    // In the command a failure shows its message and adds nothing.
    CObjTriMesh* mesh = Add(Triangle(), "Tri");
    CObjPtCloud* dot = Add(CObjPtCloud(single), "dot");
    AnswerKeepOldData("Get Polygons Of Triangle", false);
    services().ui.ExpectMessage("Get Polygons Of Triangle failed!");
    boole.PolygonsOfTriangleCommand({mesh}, {dot});
    EXPECT_TRUE(services().ui.Done());
    // Keep was answered with false, but after a failure the inputs stay.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{mesh, dot}));
}

// Runs a Boolean and the polygon command from stage 1 alone: the first selection is set by hand,
// and the dispatcher has to find the second one in the document.
TEST_F(BooleCommandTest, TheDispatcherGathersTheSecondSelectionWithoutTheFirst)
{
    orvena::volume::RegisterVolumeDispatch();
    for (const int id : {cmd::IntersectMeshes, cmd::UniteMeshes, cmd::SubtractMeshes, cmd::IntersectionCurves,
                         cmd::PolygonsOfTriangle})
        EXPECT_TRUE(CORVADispatcher::IsRegistered(id)) << id;

    CObjTriMesh* a = Add(MakeCube(1.0f), "A");
    CObjTriMesh* b = Add(MakeBox(0.5f, 0.25f, 0.125f, 1.5f, 1.25f, 1.125f), "B");
    // Only B is offered as Mesh2, so the gathering runs stage 2 at once.
    AnswerKeepOldData("Union", false);
    // The state after a first pick: the command, slot 1 and mesh A, which must not be offered
    // again as the second mesh.
    doc.m_nCommandId = cmd::UniteMeshes;
    doc.m_nSelectionSlot = 1;
    doc.m_Selection1 = {a};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(services().ui.Done());
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->GetStatus(), "Union");
    EXPECT_GT(views.updates, 0);
    doc.m_Undo.Undo();
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{b, a}));

    // Leaves only the triangle and one curve to be gathered; the meshes of the union would
    // otherwise still be in the document.
    Reset();
    CObjTriMesh* mesh = Add(Triangle(), "Tri");
    CObjPtCloud* near = Add(NearCut(), "near");
    AnswerKeepOldData("Get Polygons Of Triangle", true);
    doc.m_nCommandId = cmd::PolygonsOfTriangle;
    doc.m_nSelectionSlot = 1;
    doc.m_Selection1 = {mesh};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(services().ui.Done());
    const std::vector<CORVAObject*> after = Objects();
    // Two kept inputs plus the two pieces that a single cut gives.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[1], near);
    EXPECT_EQ(after[2]->GetName(), "Polygon 0");
    EXPECT_EQ(after[3]->GetName(), "Polygon 1");
    // The dispatcher's table is static and would carry these commands into later tests, so each id
    // checked above is taken out again.
    for (const int id : {cmd::IntersectMeshes, cmd::UniteMeshes, cmd::SubtractMeshes, cmd::IntersectionCurves,
                         cmd::PolygonsOfTriangle})
        CORVADispatcher::Unregister(id);
}

}   // namespace
