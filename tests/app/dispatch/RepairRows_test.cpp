// The mesh repair and editing commands in the running program, one row per
// command id: the results by status text, the sources kept or replaced (Undo
// brings them back), the message, or the view update alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"

// Drives each mesh repair and editing command by its id through Dispatch against a live document,
// then checks the objects, status texts, undo state and view hints left behind. Commands with one
// source and one result share a parameterised test fed from a table; the rest have tests of their
// own. Dialogs, messages and file choices must be queued before the call that opens them, because
// the command runs to its end inside Dispatch or, for a command in two stages, inside
// ConfirmSelection. Objects are compared by pointer, so an undo passes only if it restores the
// very same objects.
ORVENA_DISPATCH_ROWS_COVER(RepairRows, 32823, 32827, 32841, 32886, 32914, 32915, 32918, 32929, 32931, 32936, 32988,
                           33075, 33089, 33108, 33109, 33110, 33111, 33114, 33123, 33241, 33279, 33320, 33431, 33515,
                           33522, 33552, 33557, 33612);

namespace {

// Templates of the operations' dialogs.
constexpr int KeepOldData = 137;
// Several commands open this template: 32988, 33075, 33123, 33279 and 33431 are all answered
// through it. The number alone therefore does not tell which operation is asking.
constexpr int OneValue = 221;
constexpr int TwoValues = 235;
constexpr int Thin = 134;
constexpr int SmoothLaplace = 402;
constexpr int SmoothGauss = 300;
constexpr int AddNoise = 370;
constexpr int RotateSeries = 335;
constexpr int FlipCoords = 383;
constexpr int StitchMeshes = 410;
constexpr int StitchPatch = 475;
constexpr int Delaunay = 476;
// Unlike the templates above, this one is compared with CurrentToolTemplate() and finished by
// ConfirmSelection(), not answered with AnswerOk().
constexpr int SeveralObjects = 324;

// A tag instead of an object, because the table rows are built when the tests are registered,
// before a fixture and its document exist. Make() turns the tag into an object once the test runs.
enum class Source { Cube, Sphere, CubeCloud, SphereCloud, Indexed, Polyline, Cylinder, OpenCube, NumberedCloud };

class RepairRows : public orvena::test::dispatch::DispatchRows {
protected:
    // Builds the object for a tag and adds it to the document. A new Source needs a case here;
    // without one the call falls through to the null return, which the table test stops on.
    CORVAObject* Make(Source source)
    {
        switch (source) {
        case Source::Cube:
            return AddCube();
        case Source::Sphere:
            return AddSphere();
        case Source::CubeCloud:
            return AddCubeCloud();
        case Source::SphereCloud:
            return AddSphereCloud();
        case Source::Indexed:
            return AddIndexedCloud();
        case Source::Polyline:
            return AddClosedPolyline();
        case Source::Cylinder:
            return AddCylinder();
        case Source::OpenCube: {
            // The cube without its last triangle: one hole of 50 mm².
            auto* mesh = new CObjTriMesh(orvena::test::MakeCube());
            // Only the triangle goes and the vertices stay, so the mesh is open along the three
            // edges of that triangle and the hole filling has exactly one hole to close.
            mesh->m_vTriangles.pop_back();
            mesh->ComputeBoundingBox();
            return AddObject(mesh, "Open cube");
        }
        case Source::NumberedCloud:
            // The rotation of a series takes its number from the name.
            return AddSphereCloud("ducks1-3d");
        }
        return nullptr;
    }

    // Compares addresses and never reads through the pointer, so it may also be asked about an
    // object that has already left the document.
    static bool Holds(const std::vector<CORVAObject*>& objects, const CORVAObject* object)
    {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }

    // Keeps the order of the input, which lets a test check the order of results by comparing
    // lists of names.
    static std::vector<std::string> Names(const std::vector<CORVAObject*>& objects)
    {
        std::vector<std::string> names;
        for (const CORVAObject* object : objects)
            names.push_back(object->GetName());
        return names;
    }
};

// ---- one operation on the primary selection, one result per source ----

struct CallRow {
    // Also becomes the test's name suffix, so two rows with the same id would clash.
    int id;
    Source source;
    int dialog;   // 0: none
    // The status text expected on the result. The source must not carry it beforehand, since the
    // test counts exactly one object with it after the command and none after the undo.
    const char* status;
    // True if the command adds its result beside the source, false if the result takes the
    // source's place. In both cases the undo has to restore the earlier list.
    bool sourceStays;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CallRow. Without it a failing row would be printed as raw bytes instead of its command id.
void PrintTo(const CallRow& row, std::ostream* out) { *out << row.id; }

class RepairCallRows : public RepairRows, public ::testing::WithParamInterface<CallRow> {};

// Runs one row from start to end: build the source, queue the dialog answer, dispatch, check the
// single result, then undo and compare with the list taken at the start.
TEST_P(RepairCallRows, OneResultPerSourceAndUndoBringsTheSourceBack)
{
    const CallRow& row = GetParam();
    CORVAObject* source = Make(row.source);
    ASSERT_NE(source, nullptr);
    const std::string name = source->GetName();
    // Taken after the source is added and before the command runs, so it is the exact list, order
    // included, that the undo must give back.
    const std::vector<CORVAObject*> before = Objects();
    Select(1, {source});
    // Queued before the dispatch because the dialog opens and closes inside it. A row with 0
    // queues nothing.
    if (row.dialog)
        AnswerOk(row.dialog);
    // Adding and selecting may have caused updates of their own; from here on only those of the
    // command count.
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(row.id));

    const std::vector<CORVAObject*> results = ObjectsWithStatus(row.status);
    // Has to be an ASSERT: the next line reads results[0], which does not exist if the command
    // gave nothing.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetName(), name);
    EXPECT_EQ(Holds(Objects(), source), row.sourceStays);
    ASSERT_GE(ViewUpdates(), 1);
    // Only the last hint is fixed. A command may send more than one update on the way, as long as
    // it ends with hint 1.
    EXPECT_EQ(ViewHints().back(), 1);

    EXPECT_FALSE(UndoLabel().empty());
    EXPECT_TRUE(Undo());
    EXPECT_TRUE(ObjectsWithStatus(row.status).empty());
    EXPECT_EQ(Objects(), before);
}

// The last argument names each test after its command id, for example the suffix 32823 for the
// first row. GoogleTest requires these names to be unique and free of spaces and punctuation. Row
// 33515 is the only one whose source stays in the document.
INSTANTIATE_TEST_SUITE_P(Table, RepairCallRows,
                         ::testing::Values(CallRow{32823, Source::Indexed, Thin, "Thinned", false},
                                           CallRow{32914, Source::Sphere, SmoothLaplace, "Smoothed", false},
                                           CallRow{32915, Source::Indexed, SmoothGauss, "Smoothed", false},
                                           CallRow{32918, Source::SphereCloud, AddNoise, "Noisy", false},
                                           CallRow{32929, Source::Cube, KeepOldData, "Unpolygonized", false},
                                           CallRow{32931, Source::CubeCloud, TwoValues, "Match Data", false},
                                           CallRow{32988, Source::SphereCloud, OneValue, "Random Sampled", false},
                                           CallRow{33089, Source::NumberedCloud, RotateSeries, "Rotated", false},
                                           CallRow{33123, Source::SphereCloud, OneValue, "Grid Sampled", false},
                                           CallRow{33241, Source::Cube, FlipCoords, "Flipped", false},
                                           CallRow{33279, Source::OpenCube, OneValue, "Holes filled", false},
                                           CallRow{33431, Source::Polyline, OneValue, "Sampled", false},
                                           CallRow{33515, Source::CubeCloud, KeepOldData, "Altered", true},
                                           CallRow{33557, Source::Sphere, Delaunay, "Optimized", false},
                                           CallRow{33612, Source::Cylinder, KeepOldData, "Reversed", false}),
                         [](const ::testing::TestParamInfo<CallRow>& info) { return std::to_string(info.param.id); });

// Two sources: two results, in selection order.
TEST_F(RepairRows, FlipGivesOneResultPerSourceInSelectionOrder)
{
    CORVAObject* cube = AddCube();
    CORVAObject* sphere = AddSphere();
    Select(1, {cube, sphere});
    // A single answer is queued although two objects are flipped.
    AnswerOk(FlipCoords);
    Dispatch(33241);
    EXPECT_EQ(Names(ObjectsWithStatus("Flipped")), (std::vector<std::string>{"Cube", "Sphere"}));
}

// The sampled cloud falls apart into the patches of its triangles: the
// parts replace it, numbered from 1, under its name.
TEST_F(RepairRows, SplitReplacesACloudByItsNumberedParts)
{
    CORVAObject* cloud = AddIndexedCloud();
    Select(1, {cloud});
    AnswerOk(OneValue);
    EXPECT_TRUE(Dispatch(33075));
    // The cloud was the only object and is replaced, so every status text belongs to a part. With
    // the cloud still in the list the numbering below would no longer match.
    const std::vector<std::string> statuses = StatusTexts();
    ASSERT_GT(statuses.size(), 1u);
    // The index starts at 0 and the numbering at 1: k = 0 must read "Part 1", k = 1 "Part 2", with
    // no gap and no change of order.
    for (std::size_t k = 0; k < statuses.size(); ++k)
        EXPECT_EQ(statuses[k], "Part " + std::to_string(k + 1));
    EXPECT_FALSE(Holds(Objects(), cloud));
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{cloud});
}

// The four conversions replace each object by one of the other class, under
// its name, and empty the undo step.
TEST_F(RepairRows, ConversionsTakeOverTheNameAndEmptyTheUndoStep)
{
    // Each object makes a round trip. 33111 turns the cube into a kindTriangCloud and 33110 turns
    // it back into a kindTriMesh; 33108 turns the indexed cloud into a kindPtCloud and 33109 makes
    // it a kindPointCloud again.
    Select(1, {AddCube()});
    Dispatch(33111);
    Select(1, {AddIndexedCloud()});
    Dispatch(33108);
    std::vector<CORVAObject*> objects = Objects();
    // Still two objects after two conversions: each result took the place of its source and was
    // not added beside it.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->GetKind(), kindTriangCloud);
    EXPECT_EQ(objects[1]->GetKind(), kindPtCloud);
    Select(1, {objects[0]});
    Dispatch(33110);
    Select(1, {objects[1]});
    Dispatch(33109);
    // Read again because the second pair of conversions replaced the objects once more; the
    // pointers from the first reading no longer stand for the document's contents.
    objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->GetKind(), kindTriMesh);
    EXPECT_EQ(objects[0]->GetName(), "Cube");
    EXPECT_EQ(objects[1]->GetKind(), kindPointCloud);
    EXPECT_EQ(objects[1]->GetName(), "Indexed cloud");
    EXPECT_EQ(UndoEntries(), 0);
}

// ---- deleting ----

TEST_F(RepairRows, DeleteTakesTheObjectsIntoOneUndoStep)
{
    CORVAObject* cube = AddCube();
    CORVAObject* sphere = AddSphere();
    Select(1, {cube, sphere});
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(32827));
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(UndoLabel(), "Delete Objects");
    EXPECT_GE(ViewUpdates(), 1);
    EXPECT_TRUE(Undo());
    // One Undo() is enough for both objects, and they return in their former order.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cube, sphere}));
}

// The two offsets share a name and differ only in their tag. Deleting the area tagged "4_tag" must
// take the offset with the same tag although it was not selected, and leave the one tagged
// "5_tag".
TEST_F(RepairRows, DeletingARetentionAreaTakesItsOffsetAlong)
{
    CORVAObject* area = AddCube("RetentionArea");
    area->SetTag("4_tag");
    CORVAObject* offset = AddCube("RetentionOffset");
    offset->SetTag("4_tag");
    CORVAObject* other = AddCube("RetentionOffset");
    other->SetTag("5_tag");
    Select(1, {area});
    Dispatch(32827);
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{other});
    EXPECT_TRUE(Undo());
    std::vector<CORVAObject*> back = Objects();
    std::vector<CORVAObject*> all{area, offset, other};
    // Both lists are sorted by address, so the test asks only that all three objects are back and
    // leaves their order after the undo open.
    std::sort(back.begin(), back.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(back, all);
}

// ---- merging and stitching: at least two objects ----

TEST_F(RepairRows, MergeJoinsTheCloudsIntoOneUnderTheFirstName)
{
    CORVAObject* cube = AddCubeCloud();
    CORVAObject* sphere = AddSphereCloud();
    // Counted before the dispatch, because the merge takes both sources out of the document.
    const int points = static_cast<CObjPtCloud*>(cube)->GetNumPoints() +
                       static_cast<CObjPtCloud*>(sphere)->GetNumPoints();
    Select(1, {cube, sphere});
    // Template 137 serves several commands, so the title is checked to make sure that it is the
    // merge that asks.
    AnswerDialog(KeepOldData, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Merge Clouds");
        return true;
    });
    EXPECT_TRUE(Dispatch(32841));
    const std::vector<CORVAObject*> merged = ObjectsWithStatus("Merged");
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0]->GetName(), "Cube cloud");
    EXPECT_EQ(static_cast<CObjPtCloud*>(merged[0])->GetNumPoints(), points);
    // The merged cloud is the only object left, so both sources are gone.
    EXPECT_EQ(Objects(), merged);
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cube, sphere}));
}

// Below two objects there is nothing to join: no dialog, no undo step, not
// even a view update.
TEST_F(RepairRows, MergeAndStitchWithOneObjectDoNothingNotEvenAnUpdate)
{
    // The braces evaluate from left to right, so index 0 is the cloud for the merge (32841) and
    // index 1 the mesh for the stitching (33320).
    const std::vector<CORVAObject*> objects{AddCubeCloud(), AddCube()};
    for (std::size_t k = 0; k < 2; ++k) {
        const int id = k == 0 ? 32841 : 33320;
        Select(1, {objects[k]});
        ClearViewUpdates();
        // The command counts as handled even though it does nothing, so the missing update below
        // is the only outward sign of the early return.
        EXPECT_TRUE(Dispatch(id));
        EXPECT_EQ(ViewUpdates(), 0) << id;
        EXPECT_EQ(UndoLabel(), "") << id;
        EXPECT_EQ(Objects(), objects) << id;
    }
}

// Both objects are clouds but of different classes, and the merge refuses the mix: the message
// appears, both sources stay and no undo step is opened.
TEST_F(RepairRows, MergeOfACloudAndAnIndexedCloudSaysIncompatibleTypes)
{
    CORVAObject* cloud = AddCubeCloud();
    CORVAObject* indexed = AddIndexedCloud();
    Select(1, {cloud, indexed});
    ExpectMessage("Incompatible types");
    EXPECT_TRUE(Dispatch(32841));
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cloud, indexed}));
    EXPECT_EQ(UndoLabel(), "");
}

TEST_F(RepairRows, StitchWithThreeMeshesSaysSoAndUpdatesTheViews)
{
    const std::vector<CORVAObject*> meshes{AddCube(), AddSphere(), AddCube("Cube 2")};
    Select(1, meshes);
    ExpectMessage("Please select just 2 objects!");
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(33320));
    EXPECT_EQ(Objects(), meshes);
    // Exactly one update, unlike the case with a single object, where the command returns before
    // it reaches the update.
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

TEST_F(RepairRows, StitchOfTwoMeshesCancelledChangesNothing)
{
    const std::vector<CORVAObject*> meshes{AddCube(), AddSphere()};
    Select(1, meshes);
    // Two meshes pass the count check, so the dialog does open here. Cancelling it must leave no
    // undo step behind, yet the views are still updated once.
    AnswerCancel(StitchMeshes);
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(33320));
    EXPECT_EQ(Objects(), meshes);
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// ---- the view along the first object ----

TEST_F(RepairRows, AlignViewLooksAlongAPlanesNormalAndLeavesItForASphere)
{
    CORVAView* view = Frame().GetActiveView();
    ASSERT_NE(view, nullptr);
    float start[3];
    // The reference for the sphere case: the direction must come out the same as before the
    // command.
    view->GetOpenGL().GetViewDirection(start);

    CORVAObject* sphere = AddSphere();
    Select(1, {sphere});
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(33114));
    float e[3];
    view->GetOpenGL().GetViewDirection(e);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(e[k], start[k]);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});

    // Only the first object counts.
    const std::vector<CObjPlane*> planes = AddTwoPlanes();
    // Selected in reverse order, so that a command going by document order instead of selection
    // order would take the wrong plane.
    Select(1, {planes[1], planes[0]});
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(33114));
    view->GetOpenGL().GetViewDirection(e);
    // The absolute value accepts a view from either side of the plane; only the axis is fixed,
    // here x.
    EXPECT_NEAR(std::fabs(e[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(e[1], 0.0f, 1e-5f);
    EXPECT_NEAR(e[2], 0.0f, 1e-5f);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    // Turning the view changes no object, so there is nothing to undo.
    EXPECT_EQ(UndoLabel(), "");
}

// With nothing selected there is no first object to read: nothing runs.
TEST_F(RepairRows, AlignViewWithNothingSelectedOnlyUpdatesTheViews)
{
    CORVAView* view = Frame().GetActiveView();
    ASSERT_NE(view, nullptr);
    // The planes are in the document but not selected, so a command that fell back on any plane it
    // finds would turn the view and fail here.
    AddTwoPlanes();
    float start[3], e[3];
    view->GetOpenGL().GetViewDirection(start);
    Select(1, {});
    ClearViewUpdates();
    // With no first object the dispatch reports false, in contrast to the sphere case, where the
    // command runs and merely leaves the view alone. The update with hint 1 comes either way.
    EXPECT_FALSE(Dispatch(33114));
    view->GetOpenGL().GetViewDirection(e);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(e[k], start[k]);
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// ---- meshing with normal files, one cloud after the other ----

TEST_F(RepairRows, MeshPointNormalsAsksForEachCloudsNormalFileInTurn)
{
    CORVAObject* first = AddIndexedCloud("Cloud A");
    CORVAObject* second = AddIndexedCloud("Cloud B");
    Select(1, {first, second});
    // An empty list stands for a file dialog that gives no file. Two are queued because the
    // missing file for the first cloud must not stop the question for the second.
    Ui().ExpectOpenFiles(std::vector<std::filesystem::path>{});
    Ui().ExpectOpenFiles(std::vector<std::filesystem::path>{});
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(32886));
    ASSERT_EQ(Ui().FileDialogs().size(), 2u);
    EXPECT_EQ(Ui().FileDialogs()[0].title, "Select normal information file for Cloud A");
    EXPECT_EQ(Ui().FileDialogs()[1].title, "Select normal information file for Cloud B");
    EXPECT_TRUE(Ui().FileDialogsDone());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{first, second}));
    // One update for the whole command, not one for each cloud.
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// ---- two groups of objects ----

TEST_F(RepairRows, CrossSectionAsksForThePlanesAndCutsWithEachInTurn)
{
    CORVAObject* sphere = AddSphere();
    auto* across = new CObjPlane(0);
    // Both planes pass through the same point, (20, 0, 5), and differ only in their normal: the
    // first lies across z, the second across x.
    across->SetCenter(20.0f, 0.0f, 5.0f);
    across->SetNormal(0.0f, 0.0f, 1.0f);
    auto* upright = new CObjPlane(0);
    upright->SetCenter(20.0f, 0.0f, 5.0f);
    upright->SetNormal(1.0f, 0.0f, 0.0f);
    CORVAObject* first = AddObject(across, "Across");
    CORVAObject* second = AddObject(upright, "Upright");
    Select(1, {sphere});
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(32936));
    // Two planes to choose from: the selection dialog, no update yet.
    EXPECT_EQ(CurrentToolTemplate(), SeveralObjects);
    EXPECT_EQ(ViewUpdates(), 0);
    // Queued only now because the second stage, which opens this dialog, runs inside
    // ConfirmSelection().
    AnswerOk(KeepOldData);
    ASSERT_TRUE(ConfirmSelection({first, second}));
    // Choosing the planes must not disturb the primary selection, which still names the object to
    // cut.
    EXPECT_EQ(Doc().m_Selection1, std::vector<CORVAObject*>{sphere});
    const std::vector<CORVAObject*> sections = ObjectsWithStatus("Cross section 1");
    EXPECT_EQ(sections.size(), 2u);
    EXPECT_GE(ViewUpdates(), 1);
    EXPECT_TRUE(Undo());
    EXPECT_TRUE(ObjectsWithStatus("Cross section 1").empty());
}

// The parts of the chosen clouds, in the clouds' order: "Visible Cloud %d"
// and "Invisible Cloud %d" with the cloud's index, together holding its points.
void ExpectCloudParts(const std::vector<CORVAObject*>& parts, const std::vector<CORVAObject*>& clouds)
{
    // Sums the points of the parts for each cloud, indexed by the number in the part's name.
    std::vector<int> points(clouds.size(), 0);
    // Starts below the first valid index, so that a part of cloud 0 passes the order check.
    int last = -1;
    for (const CORVAObject* part : parts) {
        const std::string& name = part->GetName();
        // The last space, because the stem contains one itself: "Visible Cloud 0" splits at
        // position 13 into "Visible Cloud" and 0.
        const std::size_t space = name.rfind(' ');
        ASSERT_NE(space, std::string::npos) << name;
        const int i = std::stoi(name.substr(space + 1));
        // Equal indices are allowed, since a cloud may give both a visible and an invisible part.
        // The sequence 0, 0, 1, 1 passes, 0, 1, 0 does not.
        ASSERT_GE(i, last) << name;
        // Must stop the helper here, because the index is used on the points vector below. An
        // ASSERT leaves only this function; the calling test goes on.
        ASSERT_LT(i, static_cast<int>(clouds.size())) << name;
        const std::string stem = name.substr(0, space);
        EXPECT_TRUE(stem == "Visible Cloud" || stem == "Invisible Cloud") << name;
        points[static_cast<std::size_t>(i)] += static_cast<const CObjPtCloud*>(part)->GetNumPoints();
        last = i;
    }
    // Visible and invisible points must add up to the cloud's own count, so a lost or doubled
    // point shows. A cloud that gave no part at all keeps the sum 0 and fails as well, unless it
    // is empty.
    for (std::size_t i = 0; i < clouds.size(); ++i)
        EXPECT_EQ(points[i], static_cast<const CObjPtCloud*>(clouds[i])->GetNumPoints()) << i;
}

// One cloud in the document: the second group is chosen at once and the
// parts are added before the first stage returns.
TEST_F(RepairRows, ShootCloudRayWithOneCloudRunsAtOnce)
{
    CORVAObject* mesh = AddSphere();
    CORVAObject* cloud = AddCubeCloud();
    Select(1, {mesh});
    AnswerDialog(KeepOldData, [](orvena::platform::DialogModel& m) {
        EXPECT_EQ(m.Title(), "Shoot Cloud Ray");
        return true;
    });
    EXPECT_TRUE(Dispatch(33522));
    // No selection tool is left open, which shows that the second group was not asked for.
    EXPECT_EQ(CurrentTool(), nullptr);
    const std::vector<CORVAObject*> parts = ObjectsWithStatus("generated");
    EXPECT_FALSE(parts.empty());
    ExpectCloudParts(parts, {cloud});
}

// The mesh is the first object of the primary selection, the clouds the
// chosen second group, in list order.
TEST_F(RepairRows, ShootCloudRayGivesThePartsOfEachChosenCloud)
{
    CORVAObject* mesh = AddSphere();
    CORVAObject* a = AddCubeCloud();
    CORVAObject* b = AddSphereCloud();
    Select(1, {mesh});
    EXPECT_TRUE(Dispatch(33522));
    EXPECT_EQ(CurrentToolTemplate(), SeveralObjects);
    AnswerOk(KeepOldData);
    ASSERT_TRUE(ConfirmSelection({a, b}));
    const std::vector<CORVAObject*> parts = ObjectsWithStatus("generated");
    // At least one part from each of the two clouds; a cloud seen wholly from one side need not
    // give two.
    EXPECT_GE(parts.size(), 2u);
    ExpectCloudParts(parts, {a, b});
    EXPECT_TRUE(Undo());
    EXPECT_TRUE(ObjectsWithStatus("generated").empty());
}

// The patches are chosen from the clouds outside the primary selection:
// with one such cloud the stitcher's dialog comes at once.
TEST_F(RepairRows, StitchPatchesOffersNoObjectOfThePrimarySelection)
{
    CORVAObject* mesh = AddSphere();
    CORVAObject* selectedCloud = AddCubeCloud();
    AddSphereCloud();
    Select(1, {mesh, selectedCloud});
    AnswerCancel(StitchPatch);
    EXPECT_TRUE(Dispatch(33552));
    // Two clouds are in the document, but the selected one does not count as a candidate. That
    // leaves one, so no selection tool opens.
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(Ui().Dialogs(), std::vector<int>{StitchPatch});
    // The cancelled dialog neither adds a result nor removes a source.
    EXPECT_EQ(Objects().size(), 3u);
}

}   // namespace

namespace {

// The mesh leaves the document while the cloud dialog is open: the second
// stage finds no first object and runs nothing (the sanitizer build shows
// that the freed mesh is not read).
TEST_F(RepairRows, ShootCloudRayWhoseMeshLeftWhileChoosingRunsNothing)
{
    CORVAObject* mesh = AddSphere();
    CORVAObject* a = AddCubeCloud();
    CORVAObject* b = AddSphereCloud();
    Select(1, {mesh});
    EXPECT_TRUE(Dispatch(33522));
    ASSERT_EQ(CurrentToolTemplate(), SeveralObjects);
    // Takes the mesh away between the two stages. The local pointer must not be used after this
    // line.
    Doc().m_Objects.DeleteById(mesh->GetId());
    // Cleared after the deletion, so the single hint checked at the end comes from the second
    // stage alone.
    ClearViewUpdates();
    // No dialog answer is queued before this call, since the second stage is expected to end
    // before it asks anything.
    ASSERT_TRUE(ConfirmSelection({a, b}));
    EXPECT_TRUE(ObjectsWithStatus("generated").empty());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{a, b}));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// The records say what the command table says: the three two-group
// requests, and the endings of the two commands on two or more objects.
TEST_F(RepairRows, RecordsOfTheRequestsAndTheCountRule)
{
    using orvena::document::CasePattern;
    using orvena::document::LeaveOut;
    using orvena::test::dispatch::AsksOnce;
    using orvena::test::dispatch::RecordRow;
    // Builds the request list for a record with a single request; the three commands differ only
    // in prompt, object kind and which objects are left out.
    const auto asks = [](const char* prompt, int kind, LeaveOut leaveOut) {
        return std::vector<orvena::document::CaseRequest>{{1, prompt, {kind}, 0, leaveOut}};
    };
    // Only 33552 leaves out the primary selection, which matches the stitching test above, where
    // the selected cloud is not offered.
    for (const RecordRow& row : {RecordRow{32936, CasePattern::Request, "CORVAEditFunc::OnCrossSection", AsksOnce,
                                           asks("Select Planes", kindPlane, LeaveOut::None)},
                                 RecordRow{33522, CasePattern::Request, "CORVACloudRay::OnShootCloudRay", AsksOnce,
                                           asks("Select Cloud", kindPtCloud, LeaveOut::None)},
                                 RecordRow{33552, CasePattern::Request, "CORVAStitchPatches2::OnStitchPatches",
                                           AsksOnce, asks("Select Cloud", kindPtCloud, LeaveOut::Primary)}})
        orvena::test::dispatch::ExpectRecord("repair", row);
    // The recorded form of the behaviour tested above: with one object neither merge nor stitch
    // sends an update, while from two on both go through the normal ending.
    const char* const CountRule = "returns with fewer than two objects, else leaves";
    // The designated initialisers leave the unnamed fields at their defaults. Delete names no
    // ending because the rule for two or more objects does not apply to it.
    for (const RecordRow& row :
         {RecordRow{.id = 32841, .call = "CORVAEditFunc::OnMergeClouds", .ending = CountRule},
          RecordRow{.id = 33320, .call = "CORVAStitchMeshes::OnStitchMeshes", .ending = CountRule},
          RecordRow{.id = 32827, .call = "CORVAEditFunc::OnDeleteObjects"}})
        orvena::test::dispatch::ExpectRecord("repair", row);
}

}   // namespace
