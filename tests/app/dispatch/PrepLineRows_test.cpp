// The preparation-line, curve and stump commands in the running program, one
// row per command id on the small fixtures: the tool each opens (by the
// kind and count of the selection), the detection's result or message, the
// stump functions' results, and whether the case updates the views.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/curves/CDisplayConfValDlg.h"
#include "analysis/curves/CPreplineDlg.h"
#include "analysis/curves/CSemiAutoPLDlg.h"
#include "analysis/curves/CSliderPLDlg.h"
#include "analysis/curves/CSpiderCurvatureDlg.h"
#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVADoc.h"
#include "prepline/dialogs/CPLDebugDlg.h"
#include "prepline/dialogs/CPLInlayCorrectionDlg.h"
#include "prepline/dialogs/CPLUndercutDlg.h"

ORVENA_DISPATCH_ROWS_COVER(PrepLineRows, 33120, 33127, 33142, 33243, 33244, 33131, 33132, 33197, 33198, 33199, 33200,
                           33201, 33202, 33208, 33209, 33210, 33370, 33432, 33569, 33570, 33685, 33686, 33699, 33218,
                           33219, 33224, 33220, 33226, 32989, 33314, 33540, 33594);

namespace {

class PrepLineRows : public orvena::test::dispatch::DispatchRows {
protected:
    // The fixtures by letter, in list order: 'm' the cube, 'M' the sphere,
    // 'c' the cube's cloud, 't' an empty triangle cloud.
    std::vector<CORVAObject*> AddSelection(const std::string& kinds)
    {
        std::vector<CORVAObject*> objects;
        for (char kind : kinds)
            objects.push_back(kind == 'm'   ? static_cast<CORVAObject*>(AddCube())
                              : kind == 'M' ? static_cast<CORVAObject*>(AddSphere())
                              : kind == 't' ? AddObject(new CObjTriangCloud(0, true), "Triangles")
                                            : static_cast<CORVAObject*>(AddCubeCloud()));
        return objects;
    }
};

// ---- the tool chosen by kind and count (33120, 33208, 33210, 33244) ----

enum class Opens { Nothing, CurveTool, CorrectionTool };

struct KindRow {
    int id;
    // The selection, by fixture letter (AddSelection).
    std::string selection;
    Opens opens;
    // The curve tool's curve type or the correction tool's mode.
    int mode;
    int partialTracking;
    // The case's own view update after the tool (or the detection).
    bool caseUpdates;
    std::vector<std::string> messages;
    // The status texts after the dispatch, in list order (empty: the
    // selection's, unchanged).
    std::vector<std::string> statuses = {};
};

class PrepLineKindRows : public PrepLineRows, public ::testing::WithParamInterface<KindRow> {};

TEST_P(PrepLineKindRows, TheToolFollowsTheKindAndCountOfTheSelection)
{
    const KindRow& row = GetParam();
    {
        SCOPED_TRACE(std::to_string(row.id) + " " + row.selection);
        const std::vector<CORVAObject*> selection = AddSelection(row.selection);
        for (const std::string& m : row.messages)
            ExpectMessage(m);
        Select(1, selection);
        ClearViewUpdates();
        ASSERT_TRUE(Dispatch(row.id));
        Opens opened = Opens::Nothing;
        int mode = 0;
        int partialTracking = 0;
        if (auto* curveTool = dynamic_cast<CPreplineDlg*>(CurrentTool())) {
            opened = Opens::CurveTool;
            mode = curveTool->m_nCurveType;
            partialTracking = curveTool->m_bPartialDetection;
        } else if (auto* correction = dynamic_cast<CPLInlayCorrectionDlg*>(CurrentTool())) {
            opened = Opens::CorrectionTool;
            mode = correction->m_nMode;
            partialTracking = correction->m_bExtendedTracking;
        }
        ASSERT_EQ(opened, row.opens);
        EXPECT_EQ(Busy(), opened == Opens::Nothing ? 0 : 1);
        if (opened != Opens::Nothing) {
            EXPECT_EQ(CurrentToolTemplate(),
                      opened == Opens::CurveTool ? CPreplineDlg::TemplateId : CPLInlayCorrectionDlg::TemplateId);
            EXPECT_EQ(mode, row.mode);
            EXPECT_EQ(partialTracking, row.partialTracking);
            EXPECT_EQ(CurrentTool()->GetObjectList(), selection);
        }
        // The tool's own redraw as it opens, then the case's update.
        EXPECT_EQ(ViewUpdates(), (row.opens != Opens::Nothing ? 1 : 0) + (row.caseUpdates ? 1 : 0));
        if (row.statuses.empty()) {
            EXPECT_EQ(StatusTexts(), std::vector<std::string>(selection.size(), ""));
            EXPECT_EQ(UndoLabel(), "");
        } else {
            // The sphere's line, jaw and cap in its place; Undo brings it back.
            EXPECT_EQ(StatusTexts(), row.statuses);
            EXPECT_EQ(UndoLabel(), "Detect Prepline");
            EXPECT_TRUE(Undo());
            EXPECT_EQ(Objects(), selection);
        }
        CloseTool();
    }
}

const std::string kCubeFailed = "Automatic prepline detection in Cube failed";
const std::string kCubeCloudFailed = "Automatic prepline detection in Cube cloud failed";
const std::string kCubeNotFound = "Could not find prepline in object Cube";
// The cube kept (nothing found), the sphere's results in its place.
const std::vector<std::string> kDetected = {"", "Jaw", "Cap", "Prepline"};

INSTANTIATE_TEST_SUITE_P(
    Rows, PrepLineKindRows,
    ::testing::Values(
        KindRow{33120, "m", Opens::CurveTool, 0, 0, true, {kCubeFailed, kCubeNotFound}},
        KindRow{33120, "c", Opens::CorrectionTool, 0, 0, true, {kCubeCloudFailed}},
        // Any kind but a triangle mesh goes to the correction tool.
        KindRow{33120, "t", Opens::CorrectionTool, 0, 0, true, {"Automatic prepline detection in Triangles failed"}},
        KindRow{33120, "mM", Opens::Nothing, 0, 0, true, {kCubeNotFound}, kDetected},
        KindRow{33244, "m", Opens::CurveTool, 0, 1, false, {}},
        KindRow{33244, "c", Opens::CorrectionTool, 0, 1, false, {}},
        KindRow{33244, "mM", Opens::Nothing, 0, 1, true, {kCubeNotFound}, kDetected},
        KindRow{33208, "m", Opens::CurveTool, 2, 0, false, {kCubeFailed, kCubeNotFound}},
        KindRow{33208, "c", Opens::CorrectionTool, 2, 0, false, {kCubeCloudFailed}},
        KindRow{
            33208, "cm", Opens::Nothing, 0, 0, true, {"Could not find prepline in object Cube cloud", kCubeNotFound}},
        KindRow{33210, "mc", Opens::CurveTool, -1, 0, false, {}},
        KindRow{33210, "cm", Opens::CorrectionTool, -1, 0, false, {}},
        KindRow{33210, "tm", Opens::CorrectionTool, -1, 0, false, {}}));

// ---- the other commands: one row each ----

struct Row {
    int id;
    // The selection, by fixture letter (AddSelection).
    std::string selection;
    std::vector<std::string> messages;
    // The modal dialog the row cancels (0: none).
    int cancelled;
    // The tool left current and its template (0: none).
    int toolTemplate;
    // The status texts after the dispatch (empty: the selection's unchanged)
    // and the undo step's label.
    std::vector<std::string> statuses;
    std::string undo;
    // Every view update of the dispatch: the tools' own and the case's.
    int updates;
    // The tool window's caption ("": not looked at).
    std::string caption = {};
};

class PrepLineCommandRows : public PrepLineRows, public ::testing::WithParamInterface<Row> {};

TEST_P(PrepLineCommandRows, TheCommandRunsOnTheSelection)
{
    const Row& row = GetParam();
    const std::vector<CORVAObject*> selection = AddSelection(row.selection);
    for (const std::string& m : row.messages)
        ExpectMessage(m);
    if (row.cancelled)
        AnswerCancel(row.cancelled);
    Select(1, selection);
    ClearViewUpdates();
    ASSERT_TRUE(Dispatch(row.id));
    EXPECT_EQ(CurrentToolTemplate(), row.toolTemplate);
    EXPECT_EQ(Busy(), row.toolTemplate ? 1 : 0);
    if (CInteractionDlg* tool = CurrentToolDialog(); tool && tool->GetWindow()) {
        // The tool on the empty template is never shown; the curve tool is,
        // under its command's caption.
        if (row.toolTemplate == CInteractionDlg::EmptyTemplate) {
            EXPECT_FALSE(tool->GetWindow()->IsVisible());
        }
        if (!row.caption.empty()) {
            EXPECT_TRUE(tool->GetWindow()->IsVisible());
            EXPECT_EQ(tool->GetWindow()->GetCaption(), row.caption);
        }
    }
    EXPECT_EQ(ViewUpdates(), row.updates);
    EXPECT_EQ(UndoLabel(), row.undo);
    if (row.statuses.empty()) {
        EXPECT_EQ(StatusTexts(), std::vector<std::string>(selection.size(), ""));
    } else {
        EXPECT_EQ(StatusTexts(), row.statuses);
        EXPECT_TRUE(Undo());
        EXPECT_EQ(Objects(), selection);
    }
    CloseTool();
}

const int kDebugView = CPLDebugDlg::IDD;
const int kCurveTool = CPreplineDlg::TemplateId;

INSTANTIATE_TEST_SUITE_P(
    Rows, PrepLineCommandRows,
    ::testing::Values(
        // The stump detection's debug view, undercut display and black-tracking debug view.
        Row{33127, "M", {}, 0, kDebugView, {}, "", 2}, Row{33142, "M", {}, 0, CPLUndercutDlg::IDD, {}, "", 2},
        Row{33243, "M", {}, 0, kDebugView, {}, "", 2},
        // The correction tool in inlay mode returns without the update.
        Row{33131,
            "c",
            {"Automatic prepline detection in Cube cloud failed"},
            0,
            CPLInlayCorrectionDlg::TemplateId,
            {},
            "",
            1},
        Row{33132, "c", {}, 0, kDebugView, {}, "", 2},
        Row{33197, "c", {"Could not find base in object Cube cloud"}, 0, 0, {}, "", 1},
        Row{33198, "c", {}, 0, 0, {"", "Estimation"}, "Calculate Estimation", 1},
        Row{33199, "c", {}, 0, kDebugView, {}, "", 2}, Row{33200, "c", {}, 0, kDebugView, {}, "", 2},
        Row{33201, "c", {"Could not find prepline in object Cube cloud"}, 0, 0, {}, "", 1},
        Row{33202, "c", {"Could not find prepline in object Cube cloud"}, 0, 0, {}, "", 1},
        Row{33209, "c", {"Could not find prepline in object Cube cloud"}, 0, 0, {}, "", 1},
        // The semi-automatic tool on the empty template, never shown.
        Row{33370, "M", {}, 0, CInteractionDlg::EmptyTemplate, {}, "", 1},
        // The curve tool's own commands, with their captions.
        Row{33569, "M", {}, 0, kCurveTool, {}, "", 1, "3D-Curve"},
        Row{33570, "M", {}, 0, kCurveTool, {}, "", 1, "2D-Curve"},
        Row{33685, "M", {}, 0, kCurveTool, {}, "", 1, "Insert Cut"},
        Row{33686, "M", {}, 0, kCurveTool, {}, "", 1, "Retention Beads"},
        Row{33699, "M", {}, 0, kCurveTool, {}, "", 1, "Reduction Area"},
        // The stump functions beside their source.
        Row{33218, "M", {}, 0, 0, {"", "Axis"}, "Calc Axis", 1},
        Row{33219, "M", {}, 0, 0, {"", "Axis", "Equator"}, "Calc Equator", 1},
        Row{33224, "M", {}, 0, kDebugView, {}, "", 2},
        Row{33220, "M", {"Could not find fissure in object Sphere"}, 0, 0, {}, "", 1},
        Row{33226, "M", {"Could not find fissures in object Sphere"}, 0, 0, {}, "", 1},
        // The vertex values in the value display; the cancelled section dialog.
        Row{32989, "M", {}, 0, CDisplayConfValDlg::IDD, {}, "", 2},
        Row{33314, "M", {}, CSpiderCurvatureDlg::IDD, 0, {}, "", 1},
        // A sphere is no implant; the cancelled keep-old-data question adds nothing.
        Row{33540, "M", {"Error aligning implant!"}, 0, 0, {}, "", 1}, Row{33594, "M", {}, 137, 0, {}, "", 1}));

// ---- "Move Prepline" (33432): the stump asked for, then the tool ----

TEST_F(PrepLineRows, MovePreplineAsksForOneStumpLeavingOutTheLineAndOpensTheTool)
{
    CObjPtCloud* line = AddClosedPolyline("Line");
    CObjTriMesh* sphere = AddSphere();
    // One stump: taken at once, the tool opens in the nested dispatch; no
    // stage updates the views (the one update is the tool's, as it hides the
    // line).
    Select(1, {line});
    ASSERT_TRUE(Dispatch(33432));
    auto* tool = dynamic_cast<CSliderPLDlg*>(CurrentTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(CurrentToolTemplate(), CSliderPLDlg::IDD);
    EXPECT_EQ(tool->mesh, sphere);
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{line});
    EXPECT_EQ(Busy(), 1);
    EXPECT_EQ(ViewUpdates(), 1);
    EXPECT_TRUE(CloseTool());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{line, sphere}));

    // Two stumps: the single-object dialog asks "Select Stump"; the chosen
    // one goes to the tool.
    CObjTriMesh* cube = AddCube();
    Select(1, {line});
    ASSERT_TRUE(Dispatch(33432));
    EXPECT_EQ(CurrentToolTemplate(), 398) << "the single-object selection dialog";
    ASSERT_TRUE(ConfirmSelection({cube}));
    tool = dynamic_cast<CSliderPLDlg*>(CurrentTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->mesh, cube);
    EXPECT_EQ(Busy(), 1);
    EXPECT_TRUE(CloseTool());

    // A stump chosen with the line is left out of the request: the other
    // one is the only candidate.
    Select(1, {line, sphere});
    ClearViewUpdates();
    ASSERT_TRUE(Dispatch(33432));
    tool = dynamic_cast<CSliderPLDlg*>(CurrentTool());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->mesh, cube);
    EXPECT_EQ(ViewUpdates(), 1);
    EXPECT_TRUE(CloseTool());
    EXPECT_EQ(UndoLabel(), "");
}

}   // namespace
