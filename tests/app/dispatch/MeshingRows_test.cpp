// The meshing command table in the running program: each case's record, the
// commands on one group of clouds or polylines with their own dialogs
// answered, and the six cases that ask for a second group first (which
// objects they offer, the nested run with one candidate, the clip with three
// curves).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "mesh/meshing/CMeshMetaDlg.h"
#include "mesh/meshing/CMeshOrgDlg.h"
#include "mesh/meshing/CTriangulationMSTDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"

// Runs the meshing commands through Dispatch on clouds, polylines and small meshes, and reads the
// outcome from the object list, the status texts, the messages and the view hints. Dialog answers
// and expected messages are queued first, then group 1 is selected, then the command is
// dispatched. For a request command the single candidate is taken at once, while several open a
// chooser that the test has to confirm. NextRow separates the passes of a loop, and object
// pointers from an earlier pass must not be used after it. The ids listed here match the 19
// constants below.
ORVENA_DISPATCH_ROWS_COVER(MeshingRows, 32885, 32935, 33105, 33106, 33196, 33204, 33205, 33206, 33233, 33261, 33276,
                           33321, 33340, 33536, 33579, 33581, 33583, 33601, 33604);

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::document::CasePattern;
using orvena::document::LeaveOut;
using orvena::platform::DialogModel;
using orvena::test::dispatch::AsksOnce;

constexpr int MeshCloudImplicit = 32885;
constexpr int MeshSlices = 32935;
constexpr int MeshPixelArray = 33105;
constexpr int PreprocessPixelArray = 33106;
constexpr int MeshCloud = 33196;
constexpr int Interpolation = 33204;
// Another id than the constant of the same name in the mesh utility tests; both live in unnamed
// namespaces and do not clash.
constexpr int ClipMesh = 33205;
constexpr int ProjectCurve = 33206;
// Bound to the same call as MeshCloud, which a test below confirms by comparing the meshes they
// give.
constexpr int Meshing = 33233;
constexpr int PatchMesh = 33261;
constexpr int MeshCloudMeta = 33276;
constexpr int MeshPolylines = 33321;
constexpr int MeshPolygon = 33340;
constexpr int ConnectPolyline = 33536;
constexpr int NoOperation = 33579;
constexpr int MeshTwoPolylines = 33581;
constexpr int Remeshing = 33583;
constexpr int ProjectPoints = 33601;
constexpr int MeshDelaunay = 33604;

// A polyline through the points, in order.
CObjPtCloud* Polyline(const std::vector<std::array<float, 3>>& points)
{
    // The caller receives a bare pointer and passes it on to AddLine, which puts the object into
    // the document.
    auto* line = new CObjPtCloud();
    for (const auto& q : points) {
        CORVAPt p{};
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        line->AddPoint(p);
    }
    // Done once after the last point, since the box is derived from the points and would miss
    // those added later.
    line->ComputeBoundingBox();
    return line;
}

// A circle of `radius` about (cx, cy) in the plane z, n points.
CObjPtCloud* Circle(float cx, float cy, float z, float radius, int n = 64)
{
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < n; ++i) {
        // Equal steps round the circle, 5.625 degrees each for the default of 64 points. The last
        // point lies one step before the first, so the start is not repeated at the end. The angle
        // is worked out in double and only the cosine and sine are narrowed to float.
        const double a = 2.0 * M_PI * i / n;
        points.push_back(
            {cx + radius * static_cast<float>(std::cos(a)), cy + radius * static_cast<float>(std::sin(a)), z});
    }
    return Polyline(points);
}

class MeshingRows : public orvena::test::dispatch::DispatchRows {
protected:
    CObjPtCloud* AddLine(CObjPtCloud* line, const std::string& name)
    {
        // AddObject returns the base class pointer. The cast back holds because the object handed
        // in was a CObjPtCloud.
        return static_cast<CObjPtCloud*>(AddObject(line, name));
    }
    // The next dialog of `templateId` under `title`, said OK (with "Keep
    // old data" set where it has the box) or cancelled.
    void AnswerTitled(int templateId, const std::string& title, bool ok)
    {
        // Title and ok are captured by value. The answer runs only during a later Dispatch, when
        // this call has returned and a caption passed as a literal no longer exists as a string; a
        // captured reference would dangle.
        AnswerDialog(templateId, [title, ok](DialogModel& m) {
            EXPECT_EQ(m.Title(), title);
            // Ticked before the answer is given, so an operation that goes ahead keeps its source.
            // A test that wants the source replaced has to use AnswerDialog itself.
            if (m.Has(dlg::SingleParamKeepOldData))
                m.SetBool(dlg::SingleParamKeepOldData, true);
            return ok;
        });
    }
};

// Holds the whole "meshing" table against the expected records, 13 calls and 6 requests.
// MeshPolylines is the one call with an ending of its own; its early return is tested further
// down.
TEST_F(MeshingRows, EachCaseIsBoundOnceWithItsRecord)
{
    // Short names that keep a record on one line where it fits.
    const CasePattern call = CasePattern::Call;
    const CasePattern request = CasePattern::Request;
    orvena::test::dispatch::ExpectTableRecords(
        "meshing",
        {
            {MeshCloudImplicit, call, "CORVAMeshPoints::OnMeshCloudImplicit", "leaves"},
            {MeshSlices, call, "CStructuredTriangulation::OnMeshSlices", "leaves"},
            {MeshPixelArray, call, "CORVAMeshPoints::OnMeshPixelArray", "leaves"},
            {PreprocessPixelArray, call, "CORVAMeshPoints::OnPreprocessPixelArray", "leaves"},
            {MeshCloud, call, "CORVAMeshing::OnMeshCloud", "leaves"},
            {Interpolation, call, "CORVAMeshing::OnInterpolateCloud", "leaves"},
            {ClipMesh,
             request,
             "CORVAClipMesh::OnClipMeshWithCurve",
             AsksOnce,
             {{1, "Select Curve", {1}, 0, LeaveOut::None}}},
            {ProjectCurve,
             request,
             "CORVAClipMesh::OnProjectCurveOntoMesh",
             AsksOnce,
             {{1, "Select Mesh", {2}, 1, LeaveOut::None}}},
            {Meshing, call, "CORVAMeshing::OnMeshCloud", "leaves"},
            {PatchMesh, request, "CORVAMeshing::OnPatchMesh", AsksOnce, {{1, "Select Cloud", {1}, 1, LeaveOut::None}}},
            {MeshCloudMeta, call, "CORVAMeshing::OnMeshCloudMeta", "leaves"},
            {MeshPolylines, call, "CORVAMeshingStructured::OnMeshPolylines",
             "returns with fewer than two objects, else leaves"},
            {MeshPolygon, call, "CORVAMeshPolygon::OnMeshPolygons", "leaves"},
            {ConnectPolyline,
             request,
             "CORVAConnectPolylines::OnConnectPolyline",
             AsksOnce,
             {{1, "Select Polyline", {1}, 1, LeaveOut::Primary}}},
            {NoOperation, call, "no operation", "leaves"},
            {MeshTwoPolylines,
             request,
             "CORVAMWTriangulation::OnMeshPolylines",
             AsksOnce,
             {{1, "Select 2nd Curve", {1}, 1, LeaveOut::Primary}}},
            {Remeshing, call, "CORVADualContour::OnRemeshing", "leaves"},
            {ProjectPoints,
             request,
             "CORVAProjectCurve::OnProjectPointsOntoMesh",
             AsksOnce,
             {{1, "Select Mesh", {2}, 1, LeaveOut::None}}},
            {MeshDelaunay, call, "CORVAMeshingDelaunay::OnMeshCloudDelaunay", "leaves"},
        });
}

// ---- the commands on one group ----

struct OneGroupRow {
    // This struct shares its name with the one in the mesh utility tests but has other fields,
    // which is possible because each is local to its own file.
    const char* what;
    int id;
    int dialog;   // 0: none
    std::string title;
    // False cancels the dialog. True lets the operation run, which may still fail, as the pixel
    // array row does.
    bool ok;
    // Also empty for an operation that runs and fails, because it adds nothing.
    std::string result;   // status text of the results ("" when cancelled)
    size_t results;
    // Has a default, so the rows without a failure message can leave it out.
    std::string message = "";   // the operation's failure message
};

// Most rows cancel their dialog and check that nothing changed. Two go further: the pixel array
// row runs and fails with a message, and the delaunay row produces a mesh.
TEST_F(MeshingRows, EachCommandOnOneGroupAsksItsDialogAndGivesItsResults)
{
    const OneGroupRow rows[] = {
        {"implicit", MeshCloudImplicit, CTriangulationMSTDlg::IDD, CTriangulationMSTDlg::Title, false, "", 0},
        // A sampled cloud is no scanner's pixel array.
        {"pixel array", MeshPixelArray, dlg::KeepOldDataTemplate, "Mesh Pixelarray", true, "", 0,
         "Error meshing Sphere cloud"},
        {"preprocess", PreprocessPixelArray, dlg::PreProcessPixelArrayTemplate, "", false, "", 0},
        {"mesh cloud", MeshCloud, CMeshOrgDlg::IDD, "Mesh Cloud", false, "", 0},
        {"meshing", Meshing, CMeshOrgDlg::IDD, "Mesh Cloud", false, "", 0},
        {"interpolation", Interpolation, dlg::SingleParamTemplate, "Interpolate Cloud", false, "", 0},
        {"meta", MeshCloudMeta, CMeshMetaDlg::IDD, CMeshMetaDlg::Title, false, "", 0},
        {"delaunay", MeshDelaunay, dlg::SingleParamTemplate, "Meshing", true, "Meshed", 1},
    };
    for (const OneGroupRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts the row on an empty document, so the sphere cloud added next is the only object
        // and can be compared with the whole list.
        NextRow();
        CObjPtCloud* cloud = AddSphereCloud();
        // Three ways to answer. The keep question has its own helper, the preprocessing dialog is
        // cancelled without a look at its caption, and the rest go through AnswerTitled, which
        // checks it.
        if (row.dialog == dlg::KeepOldDataTemplate)
            AnswerKeepOldData(row.title, true);
        else if (row.dialog == dlg::PreProcessPixelArrayTemplate)
            AnswerCancel(row.dialog);
        else
            AnswerTitled(row.dialog, row.title, row.ok);
        // Announced before Dispatch, since the message appears while the command runs.
        if (!row.message.empty())
            ExpectMessage(row.message);
        Select(1, {cloud});
        EXPECT_TRUE(Dispatch(row.id));
        // An ASSERT, because back() on an empty vector is undefined. Only the last hint is
        // compared, so a row may also have a redraw of its own before it.
        ASSERT_FALSE(ViewHints().empty());
        EXPECT_EQ(ViewHints().back(), 1);
        // With no results expected, the cloud has to be the only object left. The empty undo label
        // is required only after a cancel, so the pixel array row, which was confirmed and then
        // failed, is not held to it.
        if (row.results == 0) {
            EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
            if (!row.ok) {
                EXPECT_EQ(UndoLabel(), "");
            }
            continue;
        }
        EXPECT_EQ(ObjectsWithStatus(row.result).size(), row.results);
        // The cloud is still first because the answer ticked "Keep old data"; the mesh follows it.
        EXPECT_EQ(Objects().front(), cloud);
    }
}

// 33233 runs the command of 33196: the same mesh from the same cloud and
// parameters.
TEST_F(MeshingRows, MeshingAndMeshCloudGiveTheSameMesh)
{
    std::vector<CObjTriMesh> meshes;
    for (const int id : {MeshCloud, Meshing}) {
        SCOPED_TRACE(id);
        NextRow();
        CObjPtCloud* cloud = AddSphereCloud();
        // Confirmed without touching a value, so both commands work with the values the dialog
        // comes up with.
        AnswerDialog(CMeshOrgDlg::IDD, [](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Mesh Cloud");
            return true;
        });
        Select(1, {cloud});
        EXPECT_TRUE(Dispatch(id));
        const std::vector<CORVAObject*> meshed = ObjectsWithStatus("Meshed");
        // Has to hold before meshed[0] is read on the next lines.
        ASSERT_EQ(meshed.size(), 1u);
        // Kept apart from the document, which the next row empties.
        meshes.push_back(*static_cast<CObjTriMesh*>(meshed[0]));
    }
    ASSERT_EQ(meshes.size(), 2u);
    // Rules out that two empty meshes pass as equal.
    EXPECT_GT(meshes[0].GetNumTriangles(), 0);
    EXPECT_EQ(meshes[0].GetNumTriangles(), meshes[1].GetNumTriangles());
    // Stops here if the sizes differ, as the loop uses one index for both lists.
    ASSERT_EQ(meshes[0].m_vPoints.size(), meshes[1].m_vPoints.size());
    for (size_t i = 0; i < meshes[0].m_vPoints.size(); ++i) {
        // Compared exactly and without a tolerance: the same steps on the same input give the same
        // floats, so any difference means that the two commands took different ways.
        EXPECT_EQ(meshes[0].m_vPoints[i].x, meshes[1].m_vPoints[i].x);
        EXPECT_EQ(meshes[0].m_vPoints[i].y, meshes[1].m_vPoints[i].y);
        EXPECT_EQ(meshes[0].m_vPoints[i].z, meshes[1].m_vPoints[i].z);
    }
}

// No dialog answer is queued, as this command meshes the outline without asking. The outline stays
// at the head of the list and the mesh is added behind it.
TEST_F(MeshingRows, MeshPolygonMeshesTheClosedPolylineBesideIt)
{
    CObjPtCloud* outline = AddClosedPolyline();
    Select(1, {outline});
    EXPECT_TRUE(Dispatch(MeshPolygon));
    ASSERT_EQ(ObjectsWithStatus("Meshed").size(), 1u);
    EXPECT_EQ(Objects().front(), outline);
    EXPECT_EQ(ViewHints().back(), 1);
}

TEST_F(MeshingRows, RemeshingGivesARemeshedCube)
{
    CObjTriMesh* cube = AddCube();
    // Confirms the dialog with "Keep old data" ticked. The test then looks for the one remeshed
    // object by its status and says nothing about the cube.
    AnswerTitled(dlg::SingleParamTemplate, "Remeshing", true);
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(Remeshing));
    EXPECT_EQ(ObjectsWithStatus("Remeshed DMC").size(), 1u);
    EXPECT_EQ(ViewHints().back(), 1);
}

// Two clouds are not the one indexed cloud the command takes: no dialog,
// nothing added, the triangulator freed, the views updated.
TEST_F(MeshingRows, MeshSlicesOnTwoCloudsDoesNothing)
{
    CObjPointCloud* a = AddIndexedCloud("A");
    CObjPointCloud* b = AddIndexedCloud("B");
    Select(1, {a, b});
    EXPECT_TRUE(Dispatch(MeshSlices));
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// With a single indexed cloud the command gets as far as its dialog. The cancel has to leave the
// cloud alone, with no tool open and just one update.
TEST_F(MeshingRows, MeshSlicesAsksForTheSliceCountAndCancelChangesNothing)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    AnswerDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Mesh Slices (QNM)");
        return false;
    });
    Select(1, {cloud});
    EXPECT_TRUE(Dispatch(MeshSlices));
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// A sampled ball holds no preparation line: the finder's message, nothing
// added, no tool; the triangulator is freed on this path too.
TEST_F(MeshingRows, MeshSlicesWithoutAPrepLineSaysSo)
{
    CObjPointCloud* cloud = AddIndexedCloud();
    // Confirms the slice count as preset, so the run gets past the dialog to the search for the
    // line, where the expected message arises.
    AnswerOk(dlg::SingleParamTemplate);
    ExpectMessage("No closed PL could be found!!!");
    Select(1, {cloud});
    EXPECT_TRUE(Dispatch(MeshSlices));
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// The id is bound but has no operation behind it. It still ends with the one view update, unlike
// MeshPolylines below two objects, which returns before it.
TEST_F(MeshingRows, NoOperationOnlyUpdatesTheViews)
{
    CObjTriMesh* cube = AddCube();
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(NoOperation));
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// ---- Mesh Polylines: at least two ----

TEST_F(MeshingRows, MeshPolylinesBelowTwoReturnsWithoutAnUpdate)
{
    CObjPtCloud* line = AddLine(Circle(0, 0, 0, 5), "Ring");
    Select(1, {line});
    EXPECT_TRUE(Dispatch(MeshPolylines));
    // No update at all, because the command returns early; its record in the table says the same.
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{line});
}

TEST_F(MeshingRows, MeshPolylinesJoinsTwoRingsAndRefusesFour)
{
    // Four rings of radius 5 stacked at z = 0, 1, 2 and 3. The first half selects only two of
    // them, so the document ends with the four rings and one mesh, five objects in all.
    std::vector<CORVAObject*> rings;
    for (int k = 0; k < 4; ++k)
        rings.push_back(AddLine(Circle(0, 0, static_cast<float>(k), 5), "Ring " + std::to_string(k)));
    // The question comes preset to keep.
    AnswerDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        // AnswerKeepOldData would only give an answer. This one also looks at the box as it comes
        // up, before the OK.
        EXPECT_EQ(m.Title(), "Mesh Polylines");
        EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));
        return true;
    });
    Select(1, {rings[0], rings[1]});
    EXPECT_TRUE(Dispatch(MeshPolylines));
    EXPECT_EQ(ObjectsWithStatus("Meshed").size(), 1u);
    EXPECT_EQ(Objects().size(), 5u);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});

    // Empties the document, so the old ring pointers are dropped and four new rings are made for
    // the second half.
    NextRow();
    rings.clear();
    for (int k = 0; k < 4; ++k)
        rings.push_back(AddLine(Circle(0, 0, static_cast<float>(k), 5), "Ring " + std::to_string(k)));
    AnswerKeepOldData("Mesh Polylines", true);
    ExpectMessage("Meshing polylines failed!");
    Select(1, rings);
    EXPECT_TRUE(Dispatch(MeshPolylines));
    // After the refusal the list is exactly the four rings, with no partial mesh left behind.
    EXPECT_EQ(Objects(), rings);
}

// ---- the cases that ask for a second group ----

TEST_F(MeshingRows, TheSecondGroupIsOfferedAsEachTableRowSays)
{
    // The five objects are added in the order in which the offers list them: the two meshes first,
    // then the three point objects.
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    CObjPtCloud* line = AddClosedPolyline();
    CObjPtCloud* cloud = AddCubeCloud();
    CObjPtCloud* second = AddLine(Circle(0, 0, 2, 4), "Second line");
    // Every object of the kind, those chosen first too.
    ExpectOffers(ClipMesh, {cube, line}, "Select Curve", 0, {line, cloud, second});
    // The sphere is in the first group and offered again, because this record leaves nothing out.
    // The number after the prompt is the same as in the table record, 1 here and 0 for ClipMesh.
    ExpectOffers(ProjectCurve, {line, sphere}, "Select Mesh", 1, {cube, sphere});
    ExpectOffers(PatchMesh, {cube, cloud}, "Select Cloud", 1, {line, cloud, second});
    ExpectOffers(ProjectPoints, {cloud, cube}, "Select Mesh", 1, {cube, sphere});
    // The objects chosen first are never offered.
    ExpectOffers(ConnectPolyline, {cube, line}, "Select Polyline", 1, {cloud, second});
    // Only line is chosen first, and only line is missing from the offer. Cloud and second remain,
    // enough for the chooser to open.
    ExpectOffers(MeshTwoPolylines, {line}, "Select 2nd Curve", 1, {cloud, second});
}

// One candidate: stage 2 runs inside stage 1's request; the operation's
// dialog comes and the one view update is the nested run's.
TEST_F(MeshingRows, WithOneCandidateTheSecondStageRunsAtOnce)
{
    struct Row {
        int id;
        int dialog;
        std::string title;
        // True when the mesh is selected first and the line is the candidate, false for the other
        // way round.
        bool meshFirst;
    };
    // Five of the six request commands. MeshTwoPolylines is not among them because it needs a
    // second curve; its nested run is tested further down.
    for (const Row& row : {Row{ClipMesh, dlg::SingleParamTemplate, "Clip Mesh With Curve", true},
                           Row{ProjectCurve, dlg::SingleParamTemplate, "Project Curve Onto Mesh", false},
                           Row{PatchMesh, CMeshOrgDlg::IDD, "Patch Mesh", true},
                           Row{ProjectPoints, dlg::SingleParamTemplate, "Project Points Onto Mesh", false},
                           Row{ConnectPolyline, dlg::KeepOldDataTemplate, "Glue Crown", true}}) {
        SCOPED_TRACE(row.id);
        NextRow();
        // Sphere and line are added in the same order for every row, whichever is chosen first, so
        // one expected list serves them all.
        CObjTriMesh* sphere = AddSphere();
        CObjPtCloud* line = AddClosedPolyline();
        AnswerTitled(row.dialog, row.title, false);
        // One branch is cast to the base class so that the conditional has a common type; the line
        // then converts by itself.
        Select(1, {row.meshFirst ? static_cast<CORVAObject*>(sphere) : line});
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(Doc().m_nSelectionSlot, 2);
        // The object that was not selected is the only candidate, so it has to be in the second
        // group without any chooser.
        EXPECT_EQ(Doc().m_Selection2,
                  std::vector<CORVAObject*>{row.meshFirst ? static_cast<CORVAObject*>(line) : sphere});
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{sphere, line}));
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
    }
}

// Without a candidate of the asked kind: no dialog, no update, the id and
// stage 1 kept.
TEST_F(MeshingRows, WithoutACandidateTheRequestDoesNothing)
{
    // The only object is a mesh, and ClipMesh asks for a curve. Its record leaves nothing out, so
    // it is the kind of the object that rules it out and not its place in the first group.
    CObjTriMesh* cube = AddCube();
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(ClipMesh));
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(Doc().m_nCommandId, ClipMesh);
    EXPECT_EQ(Doc().m_nSelectionSlot, 1);
    EXPECT_EQ(ViewUpdates(), 0);
}

// Curve a is of the kind asked for but is left out as the first choice, so b is the single
// candidate and the second stage follows at once. With two points each the curves give no mesh,
// and both are still there after the failure message.
TEST_F(MeshingRows, MeshTwoPolylinesOfTwoPointsFails)
{
    CObjPtCloud* a = AddLine(Polyline({{0, 0, 0}, {1, 0, 0}}), "A");
    CObjPtCloud* b = AddLine(Polyline({{0, 0, 1}, {1, 0, 1}}), "B");
    AnswerKeepOldData("Mesh Polylines", true);
    ExpectMessage("Meshing failed!");
    Select(1, {a});
    EXPECT_TRUE(Dispatch(MeshTwoPolylines));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{b});
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
}

// Three rings round the sphere at heights 3, 5 and 7: an "In" and an "Out"
// mesh per ring, in ring order (the lower part's top rises with the ring);
// without "Keep old data" the sphere leaves, and Undo brings it back.
TEST_F(MeshingRows, ClipMeshWithThreeCurvesGivesSixMeshesInCurveOrder)
{
    CObjTriMesh* sphere = AddSphere();
    std::vector<CORVAObject*> rings;
    for (const float z : {3.0f, 5.0f, 7.0f}) {
        // Each ring lies on the sphere of radius 5 about (20, 0, 5). At z = 3 and z = 7 this gives
        // the square root of 25 - 4, about 4.58, and at z = 5 the full 5.
        const float r = std::sqrt(25.0f - (z - 5.0f) * (z - 5.0f));
        rings.push_back(AddLine(Circle(20, 0, z, r), "Ring"));
    }
    // Unticks the box, so a clip that succeeds replaces the sphere. The answer is queued now but
    // used only after the rings are confirmed.
    AnswerDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Clip Mesh With Curve");
        m.SetBool(dlg::SingleParamKeepOldData, false);
        return true;
    });
    Select(1, {sphere});
    EXPECT_TRUE(Dispatch(ClipMesh));
    // Three curves are candidates, so Dispatch leaves a chooser open and the clip starts with this
    // confirmation. An ASSERT, as nothing below makes sense without it.
    ASSERT_TRUE(ConfirmSelection(rings));
    std::vector<CORVAObject*> results;
    // Gathers both kinds in one pass to keep their order in the document. Two searches by status
    // would lose the pairing, in which ring k has its meshes at 2k and 2k + 1.
    for (CORVAObject* o : Objects())
        if (o->GetStatus() == "In" || o->GetStatus() == "Out")
            results.push_back(o);
    ASSERT_EQ(results.size(), 6u) << ::testing::PrintToString(StatusTexts());
    // Starts below any height in the test, so the first ring passes the comparison.
    float lastTop = -1e9f;
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        auto* in = dynamic_cast<CObjTriMesh*>(results[2 * k]);
        auto* out = dynamic_cast<CObjTriMesh*>(results[2 * k + 1]);
        ASSERT_NE(in, nullptr);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(in->GetStatus(), "In");
        EXPECT_EQ(out->GetStatus(), "Out");
        // The lower part ends at its ring.
        float topIn = -1e9f, topOut = -1e9f;
        for (const CORVAPt& p : in->m_vPoints)
            topIn = std::max(topIn, p.z);
        for (const CORVAPt& p : out->m_vPoints)
            topOut = std::max(topOut, p.z);
        // Takes the lower of the two tops, so the test need not know whether "In" or "Out" is the
        // part below the ring. The upper part reaches the top of the sphere near z = 10, and the
        // lower one ends at its ring. The values should therefore be about 3, 5 and 7, and the
        // strict comparison fails if the rings were worked in another order.
        const float lowerTop = std::min(topIn, topOut);
        EXPECT_GT(lowerTop, lastTop);
        lastTop = lowerTop;
    }
    const std::vector<CORVAObject*> after = Objects();
    EXPECT_TRUE(std::find(after.begin(), after.end(), sphere) == after.end());
    // A single Undo takes back the whole command: the sphere returns and all six parts go.
    EXPECT_TRUE(Undo());
    const std::vector<CORVAObject*> undone = Objects();
    EXPECT_TRUE(std::find(undone.begin(), undone.end(), sphere) != undone.end());
    EXPECT_TRUE(ObjectsWithStatus("In").empty());
    EXPECT_TRUE(ObjectsWithStatus("Out").empty());
}

// A curve far from the mesh clips nothing: "Clipping failed!", and with
// "Keep old data" off the mesh still stays.
TEST_F(MeshingRows, ClipMeshWithoutASuccessfulClipKeepsTheMesh)
{
    CObjTriMesh* sphere = AddSphere();
    // The ring spans x = -102 to -98, while the sphere begins at x = 15, so they cannot meet. As
    // the only curve it is taken without a chooser.
    CObjPtCloud* far = AddLine(Circle(-100, 0, 0, 2), "Far ring");
    AnswerDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        // Turned off on purpose: this is the setting under which a successful clip removes the
        // mesh, so its staying shows that the failure prevented the removal.
        m.SetBool(dlg::SingleParamKeepOldData, false);
        return true;
    });
    ExpectMessage("Clipping failed!");
    Select(1, {sphere});
    EXPECT_TRUE(Dispatch(ClipMesh));
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{far});
    // Both inputs are left in their old order and nothing was added.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{sphere, far}));
}

}   // namespace
