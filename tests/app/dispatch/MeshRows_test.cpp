// The mesh utility command table in the running program: each command on
// small meshes and clouds, its own parameter dialog answered, the results by
// status text, the sources kept or replaced (Undo brings them back), and the
// four commands that ask for a second group of objects first.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"
#include "mesh/meshing/CMeshOrgDlg.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "support/MeshShapes.h"

// Drives a table of mesh commands through Dispatch, with each test building its objects, queuing
// the dialog answers, selecting group 1 and then reading back the document, the view hints and the
// undo label. Answers have to be queued before Dispatch, because the dialogs come up while the
// command runs. Tables of rows share one body, so every pass empties the document and the recorded
// updates before it adds its own objects. Objects are compared by pointer, which tells a kept or
// restored source from a copy. The ids listed here are the same 21 as the constants below, and the
// two lists have to stay in step.
ORVENA_DISPATCH_ROWS_COVER(MeshRows, 32920, 32970, 32986, 33033, 33070, 33074, 33112, 33191, 33223, 33249, 33258, 33275,
                           33315, 33434, 33445, 33449, 33524, 33538, 33548, 33550, 33593);

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// The tests use these names instead of bare ids. The same names may stand for other ids in another
// test file, since the unnamed namespace keeps them local to this one.
constexpr int DensePointcloud = 32920;
constexpr int Split = 32970;
constexpr int InvertNormals = 32986;
constexpr int SegmentationUsingPatches = 33033;
constexpr int MeshBoundaries = 33070;
constexpr int MergeMeshes = 33074;
constexpr int SmoothTriangles = 33112;
constexpr int SampleMesh = 33191;
constexpr int FindBorder = 33223;
constexpr int ClipMesh = 33249;
constexpr int RemoveSingleVertexConnections = 33258;
constexpr int AlignNormals = 33275;
constexpr int SampleMeshUmbrella = 33315;
constexpr int SmallHoles = 33434;
constexpr int RemoveSmallParts = 33445;
constexpr int OffsetPolyline = 33449;
constexpr int IntersectMeshWithLines = 33524;
constexpr int CorrectFoldOvers = 33538;
constexpr int RemoveMultiEdges = 33548;
constexpr int RepairMesh = 33550;
constexpr int FitSplinecurve = 33593;

// The cube and, apart from it, the sphere in one mesh: two connected parts.
CObjTriMesh TwoParts()
{
    CObjTriMesh both = orvena::test::MakeCube(10.0f);
    // Scaled by 5 and moved to (20, 0, 5), so the sphere reaches from x = 15 to x = 25 and shares
    // no point with the cube. Were the two to share vertices, they would no longer count as two
    // connected parts.
    const CObjTriMesh sphere = orvena::test::Transformed(orvena::test::MakeSphere(11, 15, 1.0f), 5.0f, 20.0f, 0.0f,
                                                         5.0f);
    // Taken before any sphere point is appended. Read after the loop below, it would be too large
    // by the number of sphere points, and the shifted indices would run past the end of the point
    // list.
    const int offset = static_cast<int>(both.m_vPoints.size());
    for (const CORVAPt& p : sphere.m_vPoints)
        both.m_vPoints.push_back(p);
    // Each triangle is copied by value, because the sphere is const and its indices must be
    // shifted. With n cube points, the sphere triangle (0, 1, 2) becomes (n, n + 1, n + 2), which
    // is where its points now stand in the joint list.
    for (CORVAMeshTri t : sphere.m_vTriangles) {
        t.i0 += offset;
        t.i1 += offset;
        t.i2 += offset;
        both.m_vTriangles.push_back(t);
    }
    return both;
}

// The fixtures the rows select.
enum class Fixture { Cube, Sphere, TwoParts, HoledCube, BowTie, Polyline, CubeCloud, IndexedCloud };

// Turns a Fixture value into an object in the document, so that a row of a table can name its
// source as plain data and the object is built only when that row runs.
class MeshRows : public orvena::test::dispatch::DispatchRows {
protected:
    CORVAObject* Add(Fixture fixture)
    {
        // There is no default case, so a compiler that checks enum switches can point out a new
        // Fixture value that has no branch here. The return after the switch is reached only by a
        // value outside the enum.
        switch (fixture) {
        case Fixture::Cube:
            return AddCube();
        case Fixture::Sphere:
            return AddSphere();
        case Fixture::TwoParts:
            return AddMesh(TwoParts(), "Two parts");
        case Fixture::HoledCube:
            return AddMesh(orvena::test::MakeCubeWithHole(10.0f), "Holed cube");
        case Fixture::BowTie:
            return AddMesh(orvena::test::MakeBowTieFan(3), "Bow tie");
        case Fixture::Polyline:
            return AddClosedPolyline();
        case Fixture::CubeCloud:
            return AddCubeCloud();
        case Fixture::IndexedCloud:
            return AddIndexedCloud();
        }
        return nullptr;
    }
    // Compares addresses and never looks into the object, so it can be asked about a source that a
    // command has already taken out of the document.
    bool Listed(const CORVAObject* object) const
    {
        for (CORVAObject* o : Objects())
            if (o == object)
                return true;
        return false;
    }
};

// ---- the records ----

using orvena::document::CasePattern;
using orvena::document::LeaveOut;
using orvena::test::dispatch::AsksOnce;

// Compares the whole "mesh" table with the expected records: 17 plain calls and 4 requests. A new,
// dropped or rebound command has to be changed here as well as in the id list at the top.
TEST_F(MeshRows, EachCaseIsBoundOnceWithItsRecord)
{
    // The plain calls use designated initializers and leave the other fields at their defaults, so
    // MergeMeshes stands out as the one call that spells out its ending. In the request rows, kind
    // {2} goes with the prompts for meshes and {1} with the prompt for lines. The number after it
    // picks the chooser: 0 opens CObjectSelectionDlg and 1 opens CObjectSelectionSinDlg, as the
    // offer test further down confirms.
    orvena::test::dispatch::ExpectTableRecords(
        "mesh", {
                    {.id = DensePointcloud, .call = "CORVAMeshFunc::MakeDensePointcloudCommand"},
                    {.id = Split, .call = "CORVAMeshFunc::SplitMeshesCommand"},
                    {.id = InvertNormals, .call = "CORVAMeshFunc::InvertOrientationCommand"},
                    {.id = MeshBoundaries, .call = "CORVAMeshBoundaries::GetMeshBoundariesCommand"},
                    {.id = MergeMeshes,
                     .call = "CORVAMeshFunc::MergeMeshesCommand",
                     .ending = "returns with fewer than two objects, else leaves"},
                    {.id = SmoothTriangles, .call = "CORVAMeshFunc::RemoveDegenerateTrianglesCommand"},
                    {.id = SampleMesh, .call = "CORVAMeshFunc::SampleMeshCommand"},
                    {.id = FindBorder, .call = "CORVAFindBorder::FindBorderCommand"},
                    {.id = ClipMesh, .call = "CORVAMeshFunc::ClipMeshCommand"},
                    {.id = RemoveSingleVertexConnections, .call = "CORVAMeshFunc::ClearSingleVertexConnectionsCommand"},
                    {.id = AlignNormals, .call = "CORVAMeshFunc::AlignNormalsCommand"},
                    {.id = SampleMeshUmbrella, .call = "CORVAMeshFunc::SampleMeshUmbrellaCommand"},
                    {.id = SmallHoles, .call = "CORVAMeshFunc::FillSmallHolesCommand"},
                    {.id = RemoveSmallParts, .call = "CORVAMeshFunc::RemoveSmallPartsCommand"},
                    {.id = CorrectFoldOvers, .call = "CORVAMeshFunc::CorrectFoldOversCommand"},
                    {.id = RemoveMultiEdges, .call = "CORVAMeshFunc::RemoveMultiEdgesCommand"},
                    {.id = RepairMesh, .call = "CORVAMeshFunc::RepairMeshCommand"},
                    {SegmentationUsingPatches,
                     CasePattern::Request,
                     "CORVAMeshFunc::SegmentationUsingPatchesCommand",
                     AsksOnce,
                     {{1, "Select Nominal Surfaces", {2}, 0, LeaveOut::None}}},
                    {OffsetPolyline,
                     CasePattern::Request,
                     "CORVAMeshFunc::OffsetPolylineOnMeshCommand",
                     AsksOnce,
                     {{1, "Select Mesh", {2}, 1, LeaveOut::Primary}}},
                    {IntersectMeshWithLines,
                     CasePattern::Request,
                     "CORVAMeshFunc::IntersectMeshWithLinesCommand",
                     AsksOnce,
                     {{1, "Select Line", {1}, 0, LeaveOut::None}}},
                    {FitSplinecurve,
                     CasePattern::Request,
                     "CORVAMeshFunc::FitSplinecurveCommand",
                     AsksOnce,
                     {{1, "Select Mesh", {2}, 1, LeaveOut::Primary}}},
                });
}

// ---- the commands on one group of meshes ----

struct OneGroupRow {
    const char* what;
    int id;
    Fixture source;
    // The template id selects how the row is answered: KeepOldDataTemplate goes through
    // AnswerKeepOldData, any other non-zero id through a general answer, and 0 queues nothing.
    int dialog;           // 0: none
    // Empty where the caption is not checked, as in the clip row, or where there is no dialog.
    std::string title;    // the dialog's caption
    // Matched as one text, so the split row looks for "Part 1" alone and expects a single object,
    // although its source has two parts.
    std::string result;   // status text of the results
    size_t results;
    // False for the rows that replace their source; those also go through the Undo check at the
    // end of the loop.
    bool sourceKept;
};

// Runs 13 commands through one body. The sources are chosen so that the command has something to
// work on: two separate parts for split and small parts, a holed cube for filling and repair, and
// a bow tie for the single vertex connections.
TEST_F(MeshRows, EachCommandOnOneGroupGivesItsResults)
{
    constexpr Fixture cube = Fixture::Cube;
    constexpr Fixture sphere = Fixture::Sphere;
    constexpr Fixture twoParts = Fixture::TwoParts;
    constexpr Fixture holed = Fixture::HoledCube;
    constexpr Fixture bowTie = Fixture::BowTie;
    const OneGroupRow rows[] = {
        {"dense", DensePointcloud, cube, dlg::SingleParamTemplate, "Make Dense Pointcloud", "Densed", 1, true},
        {"split", Split, twoParts, dlg::KeepOldDataTemplate, "Split Meshes", "Part 1", 1, true},
        {"degenerate", SmoothTriangles, sphere, dlg::DoubleParamTemplate, "Remove Degenerate Tris", "Cleaned", 1, true},
        {"sample", SampleMesh, cube, dlg::SingleParamTemplate, "Sample Mesh", "Sampled", 1, true},
        {"clip", ClipMesh, cube, dlg::ClipMeshTemplate, "", "Clipped", 1, false},
        {"single vertex", RemoveSingleVertexConnections, bowTie, 0, "", "Cleaned", 1, false},
        {"align", AlignNormals, sphere, dlg::KeepOldDataTemplate, "Align Normals", "Normals Aligned", 1, true},
        {"umbrella", SampleMeshUmbrella, cube, dlg::KeepOldDataTemplate, "Sample Mesh", "Sampled", 1, true},
        {"small holes", SmallHoles, holed, dlg::KeepOldDataTemplate, "Fill Small Holes", "Filled", 1, true},
        {"small parts", RemoveSmallParts, twoParts, dlg::SingleParamTemplate, "Remove Small Parts", "Filtered", 1,
         true},
        {"fold-overs", CorrectFoldOvers, sphere, dlg::SingleParamTemplate, "Correct Fold-Overs", "Cleaned", 1, true},
        {"multi-edges", RemoveMultiEdges, sphere, dlg::KeepOldDataTemplate, "Remove multi-edges", "Cleaned", 1, true},
        {"repair", RepairMesh, holed, 0, "", "Repaired", 1, false},
    };
    for (const OneGroupRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Empties the document, the undo list and the recorded updates, so that the counts, the
        // hints and the Undo below belong to this row alone. Without it, results of an earlier row
        // with the same status, such as "Cleaned", would be counted again.
        Doc().ResetForNewOrder();
        Doc().m_Undo.Clear();
        ClearViewUpdates();
        CORVAObject* source = Add(row.source);
        if (row.dialog == dlg::KeepOldDataTemplate) {
            AnswerKeepOldData(row.title, true);
        } else if (row.dialog != 0) {
            // The answer runs later, inside Dispatch, and carries its own copy of the caption.
            const std::string title = row.title;
            AnswerDialog(row.dialog, [title](DialogModel& m) {
                if (!title.empty()) {
                    EXPECT_EQ(m.Title(), title);
                }
                // The box is ticked only where the dialog has it, which lets one answer serve
                // several templates.
                if (m.Has(dlg::SingleParamKeepOldData))
                    m.SetBool(dlg::SingleParamKeepOldData, true);
                // True stands for OK; the cancelled rows of a later test return false here.
                return true;
            });
        }
        Select(1, {source});
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(ObjectsWithStatus(row.result).size(), row.results) << testing::PrintToString(StatusTexts());
        // Checks the source itself and not just the number of objects, since a command that
        // swapped it for a copy would leave the same count.
        EXPECT_EQ(Listed(source), row.sourceKept);
        // The operation's own redraw, then the dispatcher's.
        EXPECT_EQ(ViewHints(), (std::vector<int>{1, 1}));
        EXPECT_EQ(CurrentTool(), nullptr);
        // For clip, single vertex and repair the result took the place of the source. One Undo has
        // to bring back the very same object and take the result away.
        if (!row.sourceKept) {
            EXPECT_TRUE(Undo());
            EXPECT_TRUE(Listed(source));
            EXPECT_TRUE(ObjectsWithStatus(row.result).empty());
        }
    }
}

// ---- edge rows ----

TEST_F(MeshRows, InvertNormalsTurnsTheMeshInPlaceWithoutAnUndoStep)
{
    // The pointer stays valid across the command because the mesh is changed in place, so the
    // volume can be read from the same object before and after.
    CObjTriMesh* cube = AddCube();
    const double before = orvena::test::SignedVolume(*cube);
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(InvertNormals));
    // Turning a triangle round changes the sign of its share of the signed volume, so a full
    // inversion takes V to -V. If some triangles stayed as they were, the sum would land somewhere
    // between the two.
    EXPECT_NEAR(orvena::test::SignedVolume(*cube), -before, 1e-3);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cube});
    EXPECT_EQ(UndoLabel(), "");
    // One update in all, where the commands that add results show two.
    EXPECT_EQ(ViewUpdates(), 1);
}

// A grid with a hole has two boundary loops, its outer rim and the rim of the hole. Together with
// the grid, which stays first in the list, that makes the three objects expected.
TEST_F(MeshRows, MeshBoundariesAddsOneClosedCurvePerLoopAndKeepsTheMesh)
{
    CObjTriMesh* grid = AddMesh(orvena::test::MakeGridWithHole(8, 8, 3, 3, 2, 2), "Grid");
    Select(1, {grid});
    EXPECT_TRUE(Dispatch(MeshBoundaries));
    const std::vector<CORVAObject*> objects = Objects();
    // An ASSERT, because the lines below index into the list and must not run when it has another
    // length.
    ASSERT_EQ(objects.size(), 3u) << testing::PrintToString(StatusTexts());
    EXPECT_EQ(objects[0], grid);
    for (size_t i = 1; i < objects.size(); ++i) {
        auto* curve = dynamic_cast<CObjPtCloud*>(objects[i]);
        ASSERT_NE(curve, nullptr);
        // Tests the one bit, so other draw flags may be set on the curve without failing the test.
        EXPECT_NE(curve->m_cDrawFlags & CObjPtCloud::drawClosed, 0);
        // Both curves carry the name of their mesh, so they cannot be told apart by name.
        EXPECT_EQ(curve->GetName(), "Grid");
    }
    EXPECT_EQ(ViewUpdates(), 1);
}

// Nothing changes: merging one mesh (not even a view update: there is
// nothing to merge), and every operation whose dialog is cancelled (the
// views are updated all the same).
TEST_F(MeshRows, NothingChangesWithOneMeshToMergeOrACancelledDialog)
{
    struct Row {
        const char* what;
        int id;
        Fixture source;
        int dialog;   // cancelled; 0: none
        std::string title;
        // 0 only where the command returns before the update; a cancelled dialog still gives 1.
        int updates;
    };
    // MergeMeshes appears twice: with one mesh it returns before asking anything, and with two it
    // gets as far as its dialog, which is then cancelled. The dialog field tells the two rows
    // apart in the loop.
    const Row rows[] = {
        {"merge one mesh", MergeMeshes, Fixture::Cube, 0, "", 0},
        {"find border", FindBorder, Fixture::CubeCloud, CMeshOrgDlg::IDD, "Find Border", 1},
        {"dense", DensePointcloud, Fixture::Cube, dlg::SingleParamTemplate, "Make Dense Pointcloud", 1},
        {"clip", ClipMesh, Fixture::Cube, dlg::ClipMeshTemplate, "", 1},
        {"align", AlignNormals, Fixture::Sphere, dlg::KeepOldDataTemplate, "Align Normals", 1},
        {"merge", MergeMeshes, Fixture::Cube, dlg::KeepOldDataTemplate, "Merge Meshes", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Doc().ResetForNewOrder();
        Doc().m_Undo.Clear();
        ClearViewUpdates();
        std::vector<CORVAObject*> selection{Add(row.source)};
        // The second mesh is added after the first and also selected after it, so the selection is
        // at the same time the expected content of the document, in list order.
        if (row.id == MergeMeshes && row.dialog != 0)
            selection.push_back(AddSphere());
        if (row.dialog != 0) {
            const std::string title = row.title;
            AnswerDialog(row.dialog, [title](DialogModel& m) {
                if (!title.empty()) {
                    EXPECT_EQ(m.Title(), title);
                }
                return false;
            });
        }
        Select(1, selection);
        EXPECT_TRUE(Dispatch(row.id));
        // Compares the objects and their order, so neither an added result nor a replaced source
        // gets through.
        EXPECT_EQ(Objects(), selection);
        EXPECT_EQ(UndoLabel(), "");
        EXPECT_EQ(ViewUpdates(), row.updates);
    }
}

// Merges with "Keep old data" off, so the three sources give way to one mesh, and then takes the
// step back.
TEST_F(MeshRows, MergeMeshesJoinsThreeIntoOneNamedAfterTheFirst)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    CObjTriMesh* third = AddMesh(orvena::test::MakeOctahedron(40.0f, 0.0f, 0.0f, 2.0f), "Octahedron");
    // False answers the question about keeping the old data, not the dialog itself: the merge goes
    // ahead and the sources leave.
    AnswerKeepOldData("Merge Meshes", false);
    Select(1, {cube, sphere, third});
    EXPECT_TRUE(Dispatch(MergeMeshes));
    const std::vector<CORVAObject*> merged = ObjectsWithStatus("Merged");
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->GetName(), "Cube");
    // The sources are out of the document here but can still be read, because the undo step holds
    // them; Undo below returns the same pointers. The merged mesh has exactly the sum of their
    // triangles, so none is dropped or doubled.
    EXPECT_EQ(static_cast<CObjTriMesh*>(merged[0])->m_vTriangles.size(),
              cube->m_vTriangles.size() + sphere->m_vTriangles.size() + third->m_vTriangles.size());
    EXPECT_EQ(Objects().size(), 1u);
    // The operation's own redraw, then the dispatcher's.
    EXPECT_EQ(ViewHints(), (std::vector<int>{1, 1}));
    EXPECT_TRUE(Undo());
    // The order counts too: the sources return in the places they had before the merge.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cube, sphere, third}));
}

// ---- the four commands that ask for a second group ----

// Two candidates: the request's dialog, under the case's prompt, offers
// exactly the objects of its kind in list order, the objects chosen first
// only where they are not left out.
TEST_F(MeshRows, TheSecondGroupIsOfferedUnderTheCasesPrompt)
{
    // The order of these six calls fixes the list order that the offers below are compared with:
    // cube, sphere, line, cloud, scan, third.
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    CObjPtCloud* line = AddClosedPolyline();
    CObjPtCloud* cloud = AddCubeCloud();
    CObjPointCloud* scan = AddIndexedCloud();
    CObjTriMesh* third = AddMesh(orvena::test::MakeOctahedron(40.0f, 0.0f, 0.0f, 2.0f), "Octahedron");
    struct Row {
        int id;
        std::vector<CORVAObject*> first;
        std::string prompt;
        int dialog;
        std::vector<CORVAObject*> offered;
    };
    // Two rows show what LeaveOut does. Segmentation starts from scan and cube and still offers
    // cube, since its record leaves nothing out. OffsetPolyline starts from line and cube and
    // offers only sphere and third, since its record leaves out the first group.
    // IntersectMeshWithLines offers line and cloud but not scan, so an indexed cloud is not of the
    // kind it asks for.
    for (const Row& row :
         {Row{SegmentationUsingPatches,
              {scan, cube},
              "Select Nominal Surfaces",
              CObjectSelectionDlg::IDD,
              {cube, sphere, third}},
          Row{OffsetPolyline, {line, cube}, "Select Mesh", CObjectSelectionSinDlg::IDD, {sphere, third}},
          Row{IntersectMeshWithLines, {cube, line}, "Select Line", CObjectSelectionDlg::IDD, {line, cloud}},
          Row{FitSplinecurve, {cloud, sphere}, "Select Mesh", CObjectSelectionSinDlg::IDD, {cube, third}}}) {
        SCOPED_TRACE(testing::Message() << row.id << " after " << row.first.size() << " objects");
        ClearViewUpdates();
        Select(1, row.first);
        EXPECT_TRUE(Dispatch(row.id));
        // The cast succeeds for both kinds of chooser, as CObjectSelectionSinDlg is a
        // CObjectSelectionDlg too. The template id checked next tells which of them is open.
        auto* chooser = dynamic_cast<CObjectSelectionDlg*>(CurrentTool());
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(CurrentToolTemplate(), row.dialog);
        EXPECT_EQ(chooser->title, row.prompt);
        EXPECT_EQ(chooser->candidates, row.offered);
        EXPECT_EQ(Doc().m_nCommandId, row.id);
        // The document already stands at stage 2 while the chooser is open. No view update has
        // come yet, because the operation has not run.
        EXPECT_EQ(Doc().m_nSelectionSlot, 2);
        EXPECT_EQ(ViewUpdates(), 0);
        // Closes the chooser before the next row dispatches, so that CurrentTool is then that
        // row's own dialog. Cancelling leaves all six objects in place.
        EXPECT_TRUE(CancelSelection());
        EXPECT_EQ(Objects().size(), 6u);
    }
}

// No candidate of the asked kind: no dialog, no message, the command id and
// stage stay as they were.
TEST_F(MeshRows, WithoutAMeshOffsetPolylineAsksNothing)
{
    CObjPtCloud* line = AddClosedPolyline();
    Select(1, {line});
    EXPECT_TRUE(Dispatch(OffsetPolyline));
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(Doc().m_nCommandId, OffsetPolyline);
    // Still 1: the stage moves on to 2 only once there is something to choose.
    EXPECT_EQ(Doc().m_nSelectionSlot, 1);
    EXPECT_TRUE(Ui().Messages().empty());
    EXPECT_TRUE(Ui().Dialogs().empty());
    EXPECT_EQ(ViewUpdates(), 0);
}

// One mesh in the document: stage 2 runs inside stage 1's request, its
// operation's dialog comes, and the one view update is the nested one.
TEST_F(MeshRows, WithOneCandidateTheSecondStageRunsAtOnce)
{
    struct Row {
        int id;
        int dialog;
        std::string title;
        Fixture first;
    };
    for (const Row& row :
         {Row{SegmentationUsingPatches, dlg::SingleParamTemplate, "Segmentation Using Patches", Fixture::IndexedCloud},
          Row{OffsetPolyline, dlg::SingleParamTemplate, "Offset Polyline On Mesh", Fixture::Polyline},
          Row{IntersectMeshWithLines, dlg::KeepOldDataTemplate, "Intersect Mesh with Lines", Fixture::Cube},
          Row{FitSplinecurve, dlg::KeepOldDataTemplate, "Fit Splinecurve", Fixture::CubeCloud}}) {
        SCOPED_TRACE(row.id);
        // Emptying the document keeps it at one candidate per row. With the sphere of the row
        // before still there, a chooser would open and stage 2 would wait.
        Doc().ResetForNewOrder();
        ClearViewUpdates();
        const std::vector<CORVAObject*> first{Add(row.first)};
        // Both branches are cast to the base class because pointers to two different object
        // classes have no common type for the conditional operator.
        CORVAObject* second = row.id == IntersectMeshWithLines ? static_cast<CORVAObject*>(AddClosedPolyline())
                                                               : static_cast<CORVAObject*>(AddSphere());
        const std::string title = row.title;
        AnswerDialog(row.dialog, [title](DialogModel& m) {
            EXPECT_EQ(m.Title(), title);
            return false;
        });
        Select(1, first);
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(CurrentTool(), nullptr);
        // After the nested run the stage stays at 2 and the second group still holds the single
        // candidate, even though the operation's own dialog was cancelled.
        EXPECT_EQ(Doc().m_nSelectionSlot, 2);
        EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{second});
        EXPECT_EQ(Objects().size(), 2u);
        EXPECT_EQ(ViewUpdates(), 1);
    }
}

// Points in curve order along the sphere's equator, and a line through the cube.
CObjPtCloud* Polyline(const std::vector<std::array<float, 3>>& points)
{
    // Allocated here and handed on through AddObject, which puts it into the document.
    auto* line = new CObjPtCloud();
    for (const auto& q : points) {
        CORVAPt p;
        p.x = q[0];
        p.y = q[1];
        p.z = q[2];
        line->AddPoint(p);
    }
    line->SetDisplayMode(dispPolyline);
    return line;
}

std::vector<std::array<float, 3>> Equator(int count)
{
    std::vector<std::array<float, 3>> points;
    for (int i = 0; i < count; ++i) {
        // Angles in steps of a full turn divided by count, on a circle of radius 5 about (20, 0,
        // 5). With count 8, i = 0 gives (25, 0, 5) and i = 2 gives about (20, 5, 5). The last
        // point stops one step short of the first, so no point is doubled. A count of 0 gives an
        // empty list, as the division sits inside the loop.
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        points.push_back({20.0f + 5.0f * std::cos(t), 5.0f * std::sin(t), 5.0f});
    }
    return points;
}

// Confirmed, each stage-2 operation runs on both groups in its order.
TEST_F(MeshRows, TheSecondStageRunsOnBothGroups)
{
    struct Row {
        int id;
        int dialog;
        std::string result;
        // Segmentation has the single hint 1, the other three have two.
        std::vector<int> hints;   // the operation's own redraw (where it has one), then the dispatcher's
    };
    for (const Row& row : {Row{SegmentationUsingPatches, dlg::SingleParamTemplate, "Splitted", {1}},
                           Row{OffsetPolyline, dlg::SingleParamTemplate, "Offset", {1, 1}},
                           Row{IntersectMeshWithLines, dlg::KeepOldDataTemplate, "Intersection", {1, 1}},
                           Row{FitSplinecurve, dlg::KeepOldDataTemplate, "Fitted Curve", {1, 1}}}) {
        SCOPED_TRACE(row.id);
        Doc().ResetForNewOrder();
        Doc().m_Undo.Clear();
        ClearViewUpdates();
        CORVAObject* first = nullptr;
        // Each operation needs a first group it can succeed on: a cloud for segmentation, a cube
        // to be cut by the line, and points on the sphere for the other two, 8 for the spline fit
        // and 64 for the offset.
        if (row.id == SegmentationUsingPatches)
            first = AddIndexedCloud();
        else if (row.id == IntersectMeshWithLines)
            first = AddCube();
        else
            first = AddObject(Polyline(Equator(row.id == FitSplinecurve ? 8 : 64)), "Picked");
        // The line runs along x from -5 to 15 at y = 5 and z = 5 and passes through the cube, so
        // there is an intersection to find.
        CORVAObject* second = row.id == IntersectMeshWithLines
                                  ? AddObject(Polyline({{-5.0f, 5.0f, 5.0f}, {15.0f, 5.0f, 5.0f}}), "Line")
                                  : static_cast<CORVAObject*>(AddSphere());
        // One answer for two templates, each with its own box for keeping the old data. Ticking it
        // is what lets the checks below find both inputs still at the head of the list.
        AnswerDialog(row.dialog, [](DialogModel& m) {
            if (m.Has(dlg::SingleParamKeepOldData))
                m.SetBool(dlg::SingleParamKeepOldData, true);
            if (m.Has(dlg::KeepOldDataCheck))
                m.SetBool(dlg::KeepOldDataCheck, true);
            return true;
        });
        Select(1, {first});
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(ObjectsWithStatus(row.result).size(), 1u) << testing::PrintToString(StatusTexts());
        // The inputs were added first and second and keep these places; the result comes after
        // them.
        EXPECT_EQ(Objects()[0], first);
        EXPECT_EQ(Objects()[1], second);
        EXPECT_EQ(ViewHints(), row.hints);
    }
}

// At a stage other than 1 or 2 the request cases only update the views.
TEST_F(MeshRows, AtAnotherStageTheRequestCasesOnlyUpdate)
{
    CObjTriMesh* cube = AddCube();
    CObjPtCloud* line = AddClosedPolyline();
    for (int id : {SegmentationUsingPatches, OffsetPolyline, IntersectMeshWithLines, FitSplinecurve}) {
        SCOPED_TRACE(id);
        ClearViewUpdates();
        // All three groups are filled with usable objects, so it is the stage number given to
        // Dispatch, and not a missing selection, that keeps the operation from running.
        Select(1, {line});
        Select(2, {cube});
        Select(3, {cube});
        EXPECT_TRUE(Dispatch(id, 3));
        EXPECT_EQ(Objects().size(), 2u);
        EXPECT_EQ(ViewUpdates(), 1);
    }
}

}   // namespace
