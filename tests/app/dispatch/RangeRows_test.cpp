// The range-scan module's command table in the running program, with the
// module values as every start leaves them (0, and no reference model): each
// call case runs its operation on the primary selection and ends with the
// view update (the evaluation without it); each tool case opens its tool on
// the selection and leaves the redrawing to the tool.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "core/CORVAApp.h"
#include "core/CORVASettings.h"
#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/cases/CaseIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAInteractionElement.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/StandardDialogs.h"
#include "scanners/range/CQRXConfValDisplayDlg.h"
#include "scanners/range/CQRXFillHoleDlg.h"
#include "scanners/range/CQRXMatchingDlg.h"
#include "scanners/range/CQRXMeshingDlg.h"
#include "scanners/range/CQRXQuadFilterDlg.h"
#include "scanners/range/CQRXReScanDlg.h"
#include "scanners/range/CQrxFillHoleAutoDlg.h"
#include "support/MeshShapes.h"
#include "support/RangeScanner.h"

ORVENA_DISPATCH_ROWS_COVER(RangeRows, 33145, 33146, 33147, 33148, 33150, 33151, 33152, 33153, 33154, 33155, 33156,
                           33162, 33164, 33165, 33166, 33168, 33169, 33174, 33175, 33176, 33177, 33178, 33179, 33180,
                           33189, 33190);

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::document::CasePattern;
using orvena::platform::DialogModel;

const CORVASettings::QRXSettings& Module() { return CORVAApp::GetCurrent()->m_Settings.m_QRX; }

int32_t Packed(int column, int row) { return static_cast<int32_t>((uint32_t(row) << 16) | uint32_t(column)); }

// A range scan as the scanner reads it: a 12 x 12 raster of a low dome,
// each point tagged with its raster position.
CObjPtCloud* MakeRangeScan(float shift)
{
    auto* cloud = new CObjPtCloud;
    constexpr int side = 12;
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const float x = 0.5f * static_cast<float>(c) + shift;
            const float y = 0.5f * static_cast<float>(r);
            const float p[3] = {x, y, 0.02f * (x * x + y * y)};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            cloud->AddPoint(CORVAPt::At(p, Packed(c, r), n));
        }
    cloud->m_nScanGridSize = Packed(side, side);
    cloud->ComputeBoundingBox();
    return cloud;
}

enum class Fixture { Clouds, RangeScans, Meshes, HoledMesh };

struct Row {
    int id;
    const char* call;
    Fixture selected;
    int dialog;                                 // 0: none
    std::function<bool(DialogModel&)> answer;   // null: OK as preset
    std::vector<std::string> messages;          // in order
    const char* status;                         // the results' status text ("" none)
    int results;
    int objectsAfter;   // in the document, results included
    const char* undoLabel;
    int updates;   // the views' updates, the dispatcher's last (0: none at all)
};

bool PresetIs(DialogModel& model, int control, double value)
{
    EXPECT_FLOAT_EQ(static_cast<float>(model.GetFloat(control)), static_cast<float>(value));
    return true;
}

// Both quadric filters open the one dialog with the same presets.
bool QuadricPresets(DialogModel& model)
{
    EXPECT_EQ(model.Title(), "Quadric Filter");
    PresetIs(model, CQRXQuadFilterDlg::IDC_SEARCH_RADIUS, 6.0);
    return PresetIs(model, CQRXQuadFilterDlg::IDC_MAX_DISTANCE, 3.0);
}

const std::vector<Row>& CallRows()
{
    using F = Fixture;
    // clang-format off
    static const std::vector<Row> rows = {
        // "Merge Radius" 0 gives no matching.
        {33146, "CQRXMain::Matching", F::Clouds, 0, nullptr, {"Error matching objects"}, "Matched", 0, 2, "", 1},
        {33147, "CQRXMain::Meshing", F::Clouds, 0, nullptr, {}, "Meshed", 2, 2, "Meshing", 2},
        {33150, "CQRXTools::MergeScans", F::Clouds, dlg::SingleParamTemplate,
         [](DialogModel& m) { EXPECT_EQ(m.Title(), "Merge Scans"); return PresetIs(m, dlg::SingleParamValue, 0.0); },
         {}, "Merged", 1, 1, "Merge Scans", 1},
        // "SmoothVal" 0 presets 0 iterations, which the dialog does not take.
        {33151, "CQRXTools::SmoothCloud", F::Clouds, CQRXSmoothingDlg::IDD,
         [](DialogModel& m) {
             EXPECT_EQ(m.GetInt(CQRXSmoothingDlg::IDC_ITERATIONS), 0);
             m.SetInt(CQRXSmoothingDlg::IDC_ITERATIONS, 1);
             return true;
         },
         {}, "Smoothed", 2, 2, "Smooth Cloud", 2},
        {33152, "CQRXFillHoles::FindHoles", F::HoledMesh, 0, nullptr, {}, "Boundary 0", 1, 2, "Find Holes", 1},
        {33153, "CQRXTools::SegmentScans", F::Clouds, 0, nullptr, {}, "Segmented", 2, 2, "Segment Scans", 2},
        // Two scans with "FastMatch" 0: sample size 300, precision 6. Scans
        // that do not overlap give no matching, and no message.
        {33154, "CQRXMatching::MatchWithDialog", F::Clouds, CQRXMatchingDlg::IDD,
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Match Scans");
             PresetIs(m, CQRXMatchingDlg::IDC_SAMPLE_SIZE, 300.0);
             return PresetIs(m, CQRXMatchingDlg::IDC_PRECISION, 6.0);
         },
         {}, "Matched", 0, 2, "", 1},
        {33156, "CQRXTools::FakeScans", F::Clouds, 0, nullptr, {}, "Prepared", 2, 2, "Fake Scans", 2},
        {33164, "CQRXTools::SampleCloud", F::Clouds, dlg::SingleParamTemplate,
         [](DialogModel& m) { EXPECT_EQ(m.Title(), "Sample Cloud"); return PresetIs(m, dlg::SingleParamValue, 0.8f); },
         {}, "Sampled", 2, 2, "Sample Cloud", 2},
        // "BorderFilter" 0: a border of no points.
        {33165, "CQRXTools::FilterBorder", F::RangeScans, dlg::SingleParamTemplate,
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Filter Border Of Cloud");
             return PresetIs(m, dlg::SingleParamValue, 0.0);
         },
         {}, "Filtered", 2, 2, "Filters Border", 2},
        // The step cannot be undone.
        {33166, "CQRXTools::PrepareClouds", F::RangeScans, 0, nullptr, {}, "Prepared", 2, 2, "", 2},
        {33168, "CQRXMeshing::MeshWithDialog", F::Clouds, CQRXMeshingDlg::IDD,
         [](DialogModel& m) {
             EXPECT_EQ(m.Title(), "Mesh Points");
             PresetIs(m, CQRXMeshingDlg::IDC_PROJECTION_RADIUS, 2.5);
             return PresetIs(m, CQRXMeshingDlg::IDC_CUBE_SIZE, 1.2);
         },
         {}, "Meshed", 2, 2, "Meshing",
         2},
        // "CylBottom" 0: the cut at z = 0 keeps the meshes whole.
        {33169, "CQRXTools::ClipMesh", F::Meshes, 0, nullptr, {}, "Clipped", 2, 2, "Clip Mesh", 2},
        {33175, "CQRXFilterArtefacts::FilterArtefacts", F::Clouds, 0, nullptr, {}, "Filtered", 2, 2,
         "Filter Artefacts", 2},
        {33176, "CQRXFilterArtefacts::SmoothNormals", F::Clouds, 0, nullptr, {}, "Smoothed Normals", 2, 2,
         "Smooth normals", 2},
        {33177, "CQRXFilterArtefacts::QuadricFilter", F::Clouds, CQRXQuadFilterDlg::IDD, QuadricPresets, {},
         "Quadric filtered", 2, 2, "Quadric Filter", 2},
        {33178, "CQRXFilterArtefacts::QuadricFilterLimited", F::Clouds, CQRXQuadFilterDlg::IDD, QuadricPresets, {},
         "Quadric filtered", 2, 2, "Quadric Filter", 2},
        {33179, "CQRXFilterArtefacts::RemoveOutliers", F::Clouds, 0, nullptr, {}, "Outliers removed", 2, 2,
         "Remove Outliers", 2},
        {33180, "CQRXFilterArtefacts::SmoothBorderpoints", F::Clouds, 0, nullptr, {}, "Border smoothed", 2, 2,
         "Smooth Borderpoints", 2},
        // No reference model: the message alone, and no view update.
        {33190, "CQRXEvaluation::Evaluate", F::Clouds, 0, nullptr, {"Unable to load model"}, "Prepared", 0, 2, "",
         0},
    };
    // clang-format on
    return rows;
}

struct ToolRow {
    int id;
    const char* tool;
    int toolTemplate;
    Fixture selected;
    std::vector<int> hints;   // the tool's own redrawing
    bool keepsList;           // false: the tool replaces its list by the meshes it makes of the scans
};

const std::vector<ToolRow>& ToolRows()
{
    static const std::vector<ToolRow> rows = {
        {33148, "CQRXFillHoleDlg", CQRXFillHoleDlg::IDD, Fixture::Clouds, {1, 1}, false},
        {33155, "CQRXConfValDisplayDlg", CQRXConfValDisplayDlg::IDD, Fixture::Clouds, {1}, true},
        {33174, "CQrxFillHoleAutoDlg", CQrxFillHoleAutoDlg::IDD, Fixture::Clouds, {1}, false},
        {33189, "CQRXReScanDlg", CQRXReScanDlg::IDD, Fixture::Clouds, {1}, true},
    };
    return rows;
}

class RangeRows : public orvena::test::dispatch::DispatchRows {
protected:
    std::vector<CORVAObject*> Add(Fixture fixture)
    {
        switch (fixture) {
        case Fixture::Clouds:
            return {AddCubeCloud(), AddSphereCloud()};
        case Fixture::RangeScans:
            return {AddObject(MakeRangeScan(0.0f), "Scan 1"), AddObject(MakeRangeScan(0.25f), "Scan 2")};
        case Fixture::Meshes:
            return {AddCube(), AddSphere()};
        case Fixture::HoledMesh: {
            auto* mesh = new CObjTriMesh(orvena::test::MakeCubeWithHole(10.0f));
            return {AddObject(mesh, "Holed")};
        }
        }
        return {};
    }
};

// ---- the records ----

TEST_F(RangeRows, EachCaseIsBoundWithItsRecordInTheTablesOrder)
{
    using orvena::test::dispatch::RecordRow;
    std::vector<RecordRow> rows = {
        {.id = 33145, .call = "CQRXTools::PreRegistration"},
        {.id = 33162, .call = "CQRXTools::PreRegistration"},
    };
    for (const Row& row : CallRows())
        rows.push_back({.id = row.id, .call = row.call, .ending = row.id == 33190 ? "returns" : "leaves"});
    for (const ToolRow& row : ToolRows())
        rows.push_back({row.id, CasePattern::Tool, row.tool, "returns", {}, row.toolTemplate});
    orvena::test::dispatch::ExpectTableRecords("range", rows);
}

TEST_F(RangeRows, TheModuleValuesStartAtZeroWithoutAReferenceModel)
{
    const CORVASettings::QRXSettings& module = Module();
    EXPECT_EQ(module.m_fMergeRad, 0.0f);
    EXPECT_EQ(module.m_fCylBottom, 0.0f);
    EXPECT_EQ(module.m_fCylRad, 0.0f);
    EXPECT_EQ(module.m_fEnlargeHoles, 0.0f);
    EXPECT_EQ(module.m_nSmoothVal, 0);
    EXPECT_EQ(module.m_nMeshRes, 0);
    EXPECT_EQ(module.m_nBorderFilter, 0);
    EXPECT_EQ(module.m_nFastMatch, 0);
    EXPECT_EQ(module.m_nInterpol, 0);
    EXPECT_TRUE(module.m_strRefFileName.empty());
}

// With nothing selected (every object chosen has gone) no case runs: no
// dialog, no change, the view update alone.
TEST_F(RangeRows, WithAnEmptySelectionNothingChanges)
{
    for (const int id : orvena::document::cases::FindCaseTable("range")->ids) {
        SCOPED_TRACE(id);
        NextRow();
        const std::vector<CORVAObject*> present = Add(Fixture::Clouds);
        Select(1, {});
        EXPECT_FALSE(Dispatch(id));
        EXPECT_EQ(Objects(), present);
        EXPECT_EQ(UndoLabel(), "");
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
    }
}

// ---- the call cases ----

TEST_F(RangeRows, EachCallRunsOnThePrimarySelectionWithTheModuleValuesAtZero)
{
    for (const Row& row : CallRows()) {
        SCOPED_TRACE(row.id);
        NextRow();
        const std::vector<CORVAObject*> sources = Add(row.selected);
        Select(1, sources);
        if (row.dialog)
            AnswerDialog(
                row.dialog, row.answer ? row.answer : [](DialogModel&) { return true; });
        for (const std::string& message : row.messages)
            ExpectMessage(message);
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(ObjectsWithStatus(row.status).size(), static_cast<size_t>(row.results));
        EXPECT_EQ(Objects().size(), static_cast<size_t>(row.objectsAfter));
        EXPECT_EQ(UndoLabel(), row.undoLabel);
        EXPECT_EQ(ViewUpdates(), row.updates);
        if (row.updates > 0) {
            EXPECT_EQ(ViewHints().back(), 1);
        }
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(Busy(), 0);
    }
}

// Cancel in a command's dialog changes nothing; the view update follows.
TEST_F(RangeRows, ACancelledDialogChangesNothing)
{
    for (const Row& row : CallRows()) {
        if (!row.dialog)
            continue;
        SCOPED_TRACE(row.id);
        NextRow();
        const std::vector<CORVAObject*> sources = Add(row.selected);
        Select(1, sources);
        AnswerCancel(row.dialog);
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(Objects(), sources);
        EXPECT_EQ(UndoLabel(), "");
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
    }
}

// Both ids are one command: the first cancelled file dialog ends it, the
// views refitted before the dispatcher's update.
TEST_F(RangeRows, BothPreRegistrationIdsStopAtTheFirstCancelledFile)
{
    for (const int id : {33145, 33162}) {
        SCOPED_TRACE(id);
        NextRow();
        const std::vector<CORVAObject*> sources = Add(Fixture::Clouds);
        Select(1, sources);
        Ui().ExpectOpenFiles(
            [](const orvena::platform::FileDialogRequest& request, std::vector<std::filesystem::path>&) {
                EXPECT_EQ(request.title, "Import Trafo");
                return false;
            });
        EXPECT_TRUE(Dispatch(id));
        EXPECT_EQ(Ui().FileDialogs().size(), 1u);
        EXPECT_EQ(Objects(), sources);
        EXPECT_EQ(UndoLabel(), "");
        // The command refits the views itself, then the dispatcher redraws.
        EXPECT_EQ(ViewHints(), (std::vector<int>{0, 1}));
    }
}

// A temporary folder for the Trafos files the user picks.
struct TrafosFolder {
    TrafosFolder() : path(std::filesystem::temp_directory_path() / ("orvena-range-rows-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~TrafosFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// Three scans, the second file dialog cancelled: the first scan is moved,
// the others stay, and Undo brings the first back.
TEST_F(RangeRows, PreRegistrationKeepsTheScansBeforeACancelledFile)
{
    for (const int id : {33145, 33162}) {
        SCOPED_TRACE(id);
        NextRow();
        TrafosFolder folder;
        orvena::test::RangePose pose;
        pose.T[2] = 1.0f;
        const std::filesystem::path file = orvena::test::RangeScanner::WriteTrafos(pose, folder.path, "lift");
        const std::vector<CORVAObject*> scans = {AddCubeCloud("Scan 1"), AddSphereCloud("Scan 2"), AddCube("Scan 3")};
        Select(1, scans);
        Ui().ExpectOpenFiles(std::vector<std::filesystem::path>{file});
        Ui().ExpectOpenFiles(std::vector<std::filesystem::path>{});
        EXPECT_TRUE(Dispatch(id));
        EXPECT_TRUE(Ui().FileDialogsDone());
        const std::vector<CORVAObject*> moved = ObjectsWithStatus("Pre-Registrated");
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(moved[0]->m_strName, "Scan 1");
        EXPECT_EQ(Objects().size(), 3u);
        EXPECT_EQ(UndoLabel(), "Pre-Registration");
        EXPECT_EQ(ViewHints(), (std::vector<int>{0, 1}));
        EXPECT_TRUE(Undo());
        std::vector<CORVAObject*> back = Objects();
        std::vector<CORVAObject*> expected = scans;
        std::sort(back.begin(), back.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(back, expected);
        EXPECT_TRUE(ObjectsWithStatus("Pre-Registrated").empty());
    }
}

// Matching with its dialog needs two scans: one returns at once.
TEST_F(RangeRows, MatchingOneScanShowsNoDialog)
{
    CObjPtCloud* scan = AddCubeCloud();
    Select(1, {scan});
    EXPECT_TRUE(Dispatch(33154));
    EXPECT_TRUE(Ui().Dialogs().empty());
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{scan});
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// Only the first selected object is evaluated, and the views stay as they
// are: without a reference model nothing else happens.
TEST_F(RangeRows, TheEvaluationWithoutAReferenceModelOnlySaysSo)
{
    CObjTriMesh* mesh = AddSphere();
    CObjPtCloud* cloud = AddCubeCloud();
    Select(1, {mesh, cloud});
    ExpectMessage("Unable to load model");
    EXPECT_TRUE(Dispatch(33190));
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{mesh, cloud}));
    EXPECT_EQ(ViewUpdates(), 0);
    EXPECT_EQ(UndoLabel(), "");
}

// ---- the tool cases ----

TEST_F(RangeRows, EachToolOpensOnTheSelectionWithoutTheDispatchersUpdate)
{
    for (const ToolRow& row : ToolRows()) {
        SCOPED_TRACE(row.id);
        NextRow();
        const std::vector<CORVAObject*> sources = Add(row.selected);
        Select(1, sources);
        EXPECT_TRUE(Dispatch(row.id));
        EXPECT_EQ(CurrentToolTemplate(), row.toolTemplate);
        ASSERT_NE(CurrentTool(), nullptr);
        if (row.keepsList) {
            EXPECT_EQ(CurrentTool()->GetObjectList(), sources);
        }
        EXPECT_EQ(Busy(), 1);
        EXPECT_EQ(ViewHints(), row.hints);
        EXPECT_TRUE(CloseTool());
        EXPECT_EQ(Busy(), 0);
    }
}

}   // namespace
