// The smoothing, decimation and refinement commands, one row per command id:
// the command's dialog on the primary selection, Cancel changing nothing,
// OK giving one result per object in selection order under the command's
// status text, the sources replaced or kept as the "Keep old data" check
// says, one undo step that brings the sources back, and the dispatcher's
// view update either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "core/CORVAApp.h"
#include "mesh/dialogs/CCollapseEdgesDlg.h"
#include "mesh/dialogs/CEditReduceNoiseDlg.h"
#include "mesh/dialogs/CFilterMeshDlg.h"
#include "mesh/dialogs/CReduceMeshDlg.h"
#include "mesh/dialogs/CReduceSTLDlg.h"
#include "mesh/dialogs/CSharpenMeshDlg.h"
#include "mesh/dialogs/CSmoothMetaDlg.h"
#include "mesh/dialogs/CSmoothPolylineDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/CQRXSmoothingDlg.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CSmoothLaplaceDlg.h"
#include "support/MeshShapes.h"

ORVENA_DISPATCH_ROWS_COVER(SmoothingRows, 32874, 33136, 33216, 33248, 33251, 33278, 33316, 33343, 33395, 33441, 33450,
                           33452, 33454, 33455, 33586);

namespace {

namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

enum class Fixture { Sphere, Polyline, Cloud };

// How the command's "Keep old data" check starts when the setting is on.
enum class KeepCheck {
    None,          // the dialog has none: the sources are always replaced
    FromSetting,   // preset from the setting
    Off,           // preset off whatever the setting
};

struct Row {
    int id;
    const char* call;
    int dialog;
    const char* caption;   // null where the row names none
    int keepControl;       // the "Keep old data" check, 0 where there is none
    KeepCheck keep;
    std::vector<Fixture> selected;
    const char* status;
    const char* undoLabel;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.id; }

const std::vector<Row>& Rows()
{
    using F = Fixture;
    using K = KeepCheck;
    // clang-format off
    static const std::vector<Row> rows = {
        {32874, "CReduceSTLFunc::OnReduceMesh", CReduceSTLDlg::IDD, nullptr, 0, K::None,
         {F::Sphere, F::Sphere}, "Reduced", "Reduce Mesh"},
        {33136, "CORVASmoother::OnSmoothPolyline", CSmoothPolylineDlg::IDD, "Smooth Polyline",
         CSmoothPolylineDlg::IDC_KEEP_OLD_DATA, K::FromSetting, {F::Polyline}, "Smoothed", "Smooth Polyline"},
        {33216, "CORVAMeshReducer::OnReduceMesh", CReduceMeshDlg::IDD, nullptr,
         CReduceMeshDlg::IDC_KEEP_OLD_DATA, K::Off, {F::Sphere}, "Reduced", "Reduce Mesh"},
        {33248, "CORVARefineMesh::OnRefineMesh", dlg::SingleParamTemplate, "Refine Mesh",
         dlg::SingleParamKeepOldData, K::FromSetting, {F::Sphere, F::Sphere, F::Sphere}, "Refined", "Refine Mesh"},
        {33251, "CORVACollapseEdge::OnCollapseMeshEdges", CCollapseEdgesDlg::IDD, nullptr,
         CCollapseEdgesDlg::IDC_KEEP_OLD_DATA, K::Off, {F::Sphere}, "Collapsed", "Collapse Mesh Edges"},
        {33278, "CORVASmoother::OnSmoothCloud", CQRXSmoothingDlg::IDD, "Smooth Cloud",
         CQRXSmoothingDlg::IDC_KEEP_OLD_DATA, K::FromSetting, {F::Cloud}, "Smoothed", "Smooth Cloud"},
        {33316, "CORVASmoother::OnSmoothMesh", CSmoothLaplaceDlg::IDD, nullptr,
         CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA, K::FromSetting, {F::Sphere}, "Smoothed", "Smoothing"},
        {33343, "CORVARefineMesh::OnRelaxEdges", dlg::KeepOldDataTemplate, "Relax Edges",
         dlg::KeepOldDataCheck, K::FromSetting, {F::Sphere}, "Relaxed", "Relax Edges"},
        {33395, "CORVASmoother::OnSmoothMeshCurvature", CSmoothLaplaceDlg::IDD, nullptr,
         CSmoothLaplaceDlg::IDC_KEEP_OLD_DATA, K::FromSetting, {F::Sphere}, "Smoothed", "Smoothing"},
        {33441, "CORVASmoother::OnPyramidFilter", dlg::DoubleParamTemplate, "Pyramid Filter",
         dlg::DoubleParamKeepOldData, K::FromSetting, {F::Sphere}, "Filtered", "Pyramid Filter"},
        {33450, "CORVASmoother::OnReduceNoise", CEditReduceNoiseDlg::IDD, nullptr,
         CEditReduceNoiseDlg::IDC_KEEP_OLD_DATA, K::FromSetting, {F::Cloud}, "Denoised", "Reduce Noise"},
        {33452, "CORVASmoother::OnSmoothGeneral", CSmoothMetaDlg::IDD, "Smoothing",
         CSmoothMetaDlg::IDC_KEEP_OLD_DATA, K::FromSetting, {F::Cloud, F::Sphere}, "Smoothed", "Smooth General"},
        {33454, "CORVAMeshSharpening::OnSharpenMesh", CSharpenMeshDlg::IDD, nullptr,
         CSharpenMeshDlg::IDC_KEEP_OLD_DATA, K::FromSetting, {F::Sphere}, "Sharpened", "Sharpen Mesh"},
        {33455, "CORVAMeshSharpening::OnFilterMesh", CFilterMeshDlg::IDD, nullptr,
         CFilterMeshDlg::IDC_KEEP_OLD_DATA, K::FromSetting, {F::Sphere}, "Filtered", "Filter Mesh"},
        {33586, "CORVARefineMesh::OnRefineMeshAbsolute", dlg::SingleParamTemplate, "Refine Mesh",
         dlg::SingleParamKeepOldData, K::FromSetting, {F::Sphere}, "Refined", "Refine Mesh"},
    };
    // clang-format on
    return rows;
}

class SmoothingRows : public orvena::test::dispatch::DispatchRows {
protected:
    void TearDown() override
    {
        SetKeepOldDataSetting(0);
        orvena::test::dispatch::DispatchRows::TearDown();
    }

    static void SetKeepOldDataSetting(int value)
    {
        if (CORVAApp* app = CORVAApp::GetCurrent())
            app->m_Settings.m_nKOD = value;
    }

    CORVAObject* Add(Fixture fixture, const std::string& name)
    {
        switch (fixture) {
        case Fixture::Sphere:
            return AddSphere(name);
        case Fixture::Polyline:
            return AddClosedPolyline(name);
        case Fixture::Cloud:
            return AddSphereCloud(name);
        }
        return nullptr;
    }

    // An unselected object first, then the selection named "A", "B", ...
    std::vector<CORVAObject*> AddSelection(const std::vector<Fixture>& fixtures)
    {
        Add(Fixture::Polyline, "Other");
        std::vector<CORVAObject*> selection;
        for (size_t i = 0; i < fixtures.size(); ++i)
            selection.push_back(Add(fixtures[i], std::string(1, static_cast<char>('A' + i))));
        return selection;
    }

    // "name (status)" of every object in list order.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> listed;
        for (const CORVAObject* o : Objects())
            listed.push_back(o->GetName() + " (" + o->GetStatus() + ")");
        return listed;
    }
};

// After start-up, whatever binds what.
TEST_F(SmoothingRows, EachIdIsBoundOnceWithWhatItCalls)
{
    std::vector<orvena::test::dispatch::RecordRow> rows;
    for (const Row& row : Rows())
        rows.push_back({.id = row.id, .call = row.call});
    orvena::test::dispatch::ExpectTableRecords("smoothing", rows);
}

class SmoothingRow : public SmoothingRows, public ::testing::WithParamInterface<Row> {};

TEST_P(SmoothingRow, CancelChangesNothingAndTheViewsAreStillUpdated)
{
    const Row& row = GetParam();
    const std::vector<CORVAObject*> selection = AddSelection(row.selected);
    const std::vector<CORVAObject*> before = Objects();
    std::string caption;
    AnswerDialog(row.dialog, [&caption](DialogModel& model) {
        caption = model.Title();
        return false;
    });
    Select(1, selection);
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(row.id));
    if (row.caption) {
        EXPECT_EQ(caption, row.caption);
    }
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
}

// "Keep old data" off: the results stand at the end of the list in
// selection order under the sources' names, the sources are gone, and Undo
// brings them back.
TEST_P(SmoothingRow, OkReplacesEachSourceByItsResultAndUndoBringsThemBack)
{
    const Row& row = GetParam();
    const std::vector<CORVAObject*> selection = AddSelection(row.selected);
    std::vector<std::string> results = {"Other ()"};
    for (const CORVAObject* source : selection)
        results.push_back(source->GetName() + " (" + row.status + ")");
    const std::vector<CORVAObject*> before = Objects();
    const int keep = row.keepControl;
    AnswerDialog(row.dialog, [keep](DialogModel& model) {
        if (keep)
            model.SetBool(keep, false);
        return true;
    });
    Select(1, selection);
    ClearViewUpdates();
    EXPECT_TRUE(Dispatch(row.id));
    EXPECT_EQ(Listed(), results);
    EXPECT_EQ(UndoLabel(), row.undoLabel);
    EXPECT_EQ(UndoEntries(), static_cast<int>(2 * selection.size()));
    // The command's own redraw, then the dispatcher's.
    EXPECT_EQ(ViewHints(), (std::vector<int>{1, 1}));

    ASSERT_TRUE(Undo());
    std::vector<CORVAObject*> back = Objects(), expected = before;
    std::sort(back.begin(), back.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(back, expected);
}

// With the setting on, the check starts on and the sources stay beside
// their results, except where the command starts it off or has none.
TEST_P(SmoothingRow, KeepOldDataStartsFromTheSettingUnlessTheCommandSaysOtherwise)
{
    const Row& row = GetParam();
    SetKeepOldDataSetting(1);
    const std::vector<CORVAObject*> selection = AddSelection(row.selected);
    const int control = row.keepControl;
    bool preset = false;
    AnswerDialog(row.dialog, [control, &preset](DialogModel& model) {
        preset = control && model.GetBool(control);
        return true;
    });
    Select(1, selection);
    EXPECT_TRUE(Dispatch(row.id));
    EXPECT_EQ(preset, row.keep == KeepCheck::FromSetting);
    std::vector<std::string> expected = {"Other ()"};
    for (const CORVAObject* source : selection)
        if (preset)
            expected.push_back(source->GetName() + " ()");
    for (const CORVAObject* source : selection)
        expected.push_back(source->GetName() + " (" + row.status + ")");
    EXPECT_EQ(Listed(), expected);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, SmoothingRow, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::to_string(info.param.id); });

// The triangle-count reduction starts at the first mesh's count and a
// quarter of it.
TEST_F(SmoothingRows, ReduceMeshToACountOffersTheFirstMeshsTrianglesAndAQuarter)
{
    CORVAObject* cloud = AddSphereCloud("Cloud");
    auto* strip = static_cast<CObjTriMesh*>(AddObject(new CObjTriMesh(orvena::test::MakeStrip(5)), "Strip"));
    ASSERT_EQ(strip->GetNumTriangles(), 10);
    CORVAObject* sphere = AddSphere("Ball");
    std::string label;
    int target = -1;
    AnswerDialog(CReduceMeshDlg::IDD, [&](DialogModel& model) {
        label = model.GetText(CReduceMeshDlg::IDC_COUNT_LABEL);
        target = model.GetInt(CReduceMeshDlg::IDC_TRIANGLES);
        return false;
    });
    Select(1, {cloud, strip, sphere});
    EXPECT_TRUE(Dispatch(33216));
    EXPECT_EQ(label, "of 10");
    EXPECT_EQ(target, 2);
}

// A maximum edge length of 0 only relaxes the edges: the result keeps the
// source's triangle count and still says "Refined".
TEST_F(SmoothingRows, RefineWithNoEdgeLengthOnlyRelaxes)
{
    for (const int id : {33248, 33586}) {
        SCOPED_TRACE(id);
        const std::string name = id == 33248 ? "Relative" : "Absolute";
        CObjTriMesh* sphere = AddSphere(name);
        const int triangles = sphere->GetNumTriangles();
        AnswerDialog(dlg::SingleParamTemplate, [](DialogModel& model) {
            model.SetFloat(dlg::SingleParamValue, 0.0);
            model.SetBool(dlg::SingleParamKeepOldData, false);
            return true;
        });
        Select(1, {sphere});
        EXPECT_TRUE(Dispatch(id));
        const std::vector<CORVAObject*> refined = ObjectsWithStatus("Refined");
        ASSERT_EQ(refined.size(), 1u);
        ASSERT_NE(dynamic_cast<CObjTriMesh*>(refined[0]), nullptr);
        EXPECT_EQ(refined[0]->GetName(), name);
        EXPECT_EQ(static_cast<CObjTriMesh*>(refined[0])->GetNumTriangles(), triangles);
        refined[0]->SetStatus("Done");
    }
}

// The general smoothing enables its mesh options only when the selection
// holds a mesh, and smooths clouds and meshes alike.
TEST_F(SmoothingRows, GeneralSmoothingOffersMeshOptionsOnlyWithAMesh)
{
    struct Case {
        std::vector<Fixture> selected;
        bool meshOptions;
    };
    const Case cases[] = {{{Fixture::Cloud, Fixture::Sphere}, true}, {{Fixture::Cloud, Fixture::Cloud}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meshOptions);
        std::vector<CORVAObject*> selection;
        for (Fixture f : c.selected)
            selection.push_back(Add(f, "Part"));
        bool topology = !c.meshOptions, radius = !c.meshOptions;
        AnswerDialog(CSmoothMetaDlg::IDD, [&](DialogModel& model) {
            topology = model.Field(CSmoothMetaDlg::IDC_TOPOLOGY_CHECK).enabled;
            radius = model.Field(CSmoothMetaDlg::IDC_RADIUS).enabled;
            model.SetBool(CSmoothMetaDlg::IDC_KEEP_OLD_DATA, true);
            return true;
        });
        Select(1, selection);
        EXPECT_TRUE(Dispatch(33452));
        EXPECT_EQ(topology, c.meshOptions);
        EXPECT_EQ(radius, c.meshOptions);
        const std::vector<CORVAObject*> smoothed = ObjectsWithStatus("Smoothed");
        ASSERT_EQ(smoothed.size(), selection.size());
        for (size_t i = 0; i < smoothed.size(); ++i)
            EXPECT_EQ(smoothed[i]->GetKind(), selection[i]->GetKind());
        for (CORVAObject* o : smoothed)
            o->SetStatus("Done");
    }
}

}   // namespace
