// The fitting commands through the dispatcher in the running program: the
// least-squares, element and min-max fits add their results beside the
// selected objects and update the views once; the detection tools open on
// the selection without an update, "Nominal Cylinder" after asking for its
// cylinders (at once when there is only one).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "fitting/CFitDetectCylNominalDlg.h"
#include "fitting/CFitDetectCylPickDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"

ORVENA_DISPATCH_ROWS_COVER(FitRows, 32837, 32838, 32839, 32857, 32859, 32861, 32866, 32872, 32878, 32895, 32897, 32899,
                           32924, 32960, 32961, 32963, 32964, 32968, 32969, 32973, 33101, 33103, 33242, 33264, 33265,
                           33266, 33267, 33270);

namespace {

using orvena::document::CasePattern;
using orvena::document::LeaveOut;

constexpr int FitCylinderTemplate = 336;
constexpr int FitObjectTemplate = 384;
constexpr int SelectSeveralTemplate = 324;
constexpr int NominalTemplate = 286;
constexpr int PickTemplate = 285;

enum class Fixture { SphereCloud, Outline, IndexedCloud };

struct FitRow {
    int id;
    Fixture fixture;
    int dialog;   // 0: none
    const char* status;
    size_t results;
    const char* message = nullptr;   // the fit's failure on this fixture: nothing added
};

class FitCallRows : public orvena::test::dispatch::DispatchRows, public ::testing::WithParamInterface<FitRow> {};

// The fit's dialog answered with its defaults; its results by status text
// beside the source, which stays; Undo takes them out again.
TEST_P(FitCallRows, TheFitRunsOnTheSelectionAndTheViewsAreUpdatedOnce)
{
    const FitRow& row = GetParam();
    CORVAObject* source = nullptr;
    switch (row.fixture) {
    case Fixture::SphereCloud:
        source = AddSphereCloud();
        break;
    case Fixture::Outline:
        source = AddClosedPolyline();
        break;
    case Fixture::IndexedCloud:
        source = AddIndexedCloud();
        break;
    }
    Select(1, {source});
    if (row.dialog)
        AnswerOk(row.dialog);
    if (row.message)
        ExpectMessage(row.message);
    EXPECT_TRUE(Dispatch(row.id));
    EXPECT_EQ(ViewHints(), std::vector<int>{1});
    EXPECT_EQ(ObjectsWithStatus(row.status).size(), row.results) << ::testing::PrintToString(StatusTexts());
    if (row.message) {
        EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
        return;
    }
    const std::vector<CORVAObject*> after = Objects();
    EXPECT_EQ(std::count(after.begin(), after.end(), source), 1);
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Objects(), std::vector<CORVAObject*>{source});
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitCallRows,
    ::testing::Values(FitRow{32837, Fixture::SphereCloud, FitCylinderTemplate, "Fitted cylinder", 1},
                      FitRow{32857, Fixture::SphereCloud, FitCylinderTemplate, "Fitted sphere", 1},
                      FitRow{32866, Fixture::Outline, FitCylinderTemplate, "Fitted circle", 1},
                      FitRow{32924, Fixture::SphereCloud, 0, "Fitted cone", 1},
                      FitRow{32838, Fixture::SphereCloud, 0, "Fitted plane", 1},
                      FitRow{32839, Fixture::SphereCloud, 0, "Fitted line", 1},
                      FitRow{32859, Fixture::IndexedCloud, 147, "Fitted B-Spline curve", 1},
                      FitRow{32861, Fixture::IndexedCloud, 177, "Fitted B-Spline curve", 1},
                      FitRow{32872, Fixture::IndexedCloud, 171, "Fitted Polyline", 1},
                      FitRow{32878, Fixture::Outline, 149, "Fitted spline curve", 1},
                      FitRow{32895, Fixture::SphereCloud, 187, "Fitted B-Spline surface", 1},
                      FitRow{32897, Fixture::IndexedCloud, 188, "Fitted B-Spline surface", 1},
                      FitRow{32899, Fixture::IndexedCloud, 0, "Interpolated B-Spline curve", 1},
                      FitRow{32960, Fixture::IndexedCloud, 0, "Inner circle", 1},
                      FitRow{32961, Fixture::IndexedCloud, 0, "Outer circle", 1},
                      FitRow{32969, Fixture::IndexedCloud, 0, "Enclosing Box", 1},
                      // A cloud of kind 1 only runs the quadric diagnostic and fails; an indexed cloud is fitted.
                      FitRow{32973, Fixture::Outline, 0, "Fitted quadric", 0, "Error in Fit Quadric Object Outline"},
                      FitRow{32973, Fixture::IndexedCloud, 0, "Fitted quadric", 1},
                      FitRow{32968, Fixture::Outline, FitObjectTemplate, "Chebyshev circle", 1},
                      FitRow{33242, Fixture::SphereCloud, FitObjectTemplate, "Chebyshev cylinder", 1},
                      FitRow{33264, Fixture::Outline, FitObjectTemplate, "Chebyshev line", 1},
                      FitRow{33265, Fixture::Outline, FitObjectTemplate, "Chebyshev plane", 1},
                      FitRow{33266, Fixture::SphereCloud, FitObjectTemplate, "Chebyshev sphere", 1},
                      FitRow{33267, Fixture::Outline, FitObjectTemplate, "Chebyshev cone", 0,
                             "Error in Fit Object Outline, val = evDegeneratePtPos"},
                      FitRow{33270, Fixture::SphereCloud, FitObjectTemplate, "Chebyshev line", 1}),
    [](const ::testing::TestParamInfo<FitRow>& info) {
        // An id with a second row on another fixture: the indexed cloud's.
        return std::to_string(info.param.id) +
               (info.param.id == 32973 && info.param.fixture == Fixture::IndexedCloud ? "Indexed" : "");
    });

class FitRows : public orvena::test::dispatch::DispatchRows {
protected:
    // The views' updates of the nominal tool opened by hand on the data and
    // the cylinders, as the case opens it; the tools left closed.
    int UpdatesOfTheNominalTool(CORVAObject* measured, const std::vector<CObjCylinder*>& nominals)
    {
        EXPECT_TRUE(CloseTool());
        ClearViewUpdates();
        auto* tool = new CFitDetectCylNominalDlg;
        tool->SetObjectList({measured});
        tool->SetNominalCylinders(nominals);
        tool->Create(CFitDetectCylNominalDlg::IDD);
        tool->ShowWindow();
        const int updates = ViewUpdates();
        EXPECT_TRUE(CloseTool());
        return updates;
    }
};

// The three picking commands open the one tool with their mode, on the
// selection, and return without an update.
TEST_F(FitRows, ThePickingCommandsOpenTheToolInTheirMode)
{
    struct Pick {
        int id;
        int mode;
        const char* call;
    };
    for (const Pick pick : {Pick{32964, CFitDetectCylPickDlg::ModeCylinder, "CFitDetectCylPickDlg mode 1"},
                            Pick{33101, CFitDetectCylPickDlg::ModePlane, "CFitDetectCylPickDlg mode 2"},
                            Pick{33103, CFitDetectCylPickDlg::ModeSphere, "CFitDetectCylPickDlg mode 3"}}) {
        SCOPED_TRACE(pick.id);
        CObjPointCloud* cloud = AddIndexedCloud();
        Select(1, {cloud});
        ClearViewUpdates();
        EXPECT_TRUE(Dispatch(pick.id));
        ASSERT_EQ(CurrentToolTemplate(), PickTemplate);
        auto* tool = dynamic_cast<CFitDetectCylPickDlg*>(CurrentToolDialog());
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetMode(), pick.mode);
        EXPECT_EQ(Busy(), 1);
        EXPECT_EQ(ViewUpdates(), 0);
        orvena::test::dispatch::ExpectRecord("fit",
                                             {pick.id, CasePattern::Tool, pick.call, "returns", {}, PickTemplate});
        EXPECT_TRUE(CloseTool());
    }
}

// The nominal cylinders are asked for at stage 1 (several, nothing left
// out); with a single cylinder the tool opens at once, and no stage updates
// the views.
TEST_F(FitRows, NominalCylinderWithOneCylinderOpensItsToolAtOnceWithoutAnUpdate)
{
    orvena::test::dispatch::ExpectRecord("fit", {32963,
                                                 CasePattern::Request,
                                                 "CFitDetectCylNominalDlg",
                                                 "returns",
                                                 {{1, "Select Nominal Cylinders", {kindCylinder}, 0, LeaveOut::None}},
                                                 NominalTemplate});

    CObjPointCloud* measured = AddIndexedCloud("Measured");
    CObjCylinder* nominal = AddCylinder();
    Select(1, {measured});
    EXPECT_TRUE(Dispatch(32963));
    EXPECT_EQ(Doc().m_nSelectionSlot, 2);
    EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{nominal});
    EXPECT_EQ(CurrentToolTemplate(), NominalTemplate);
    EXPECT_EQ(Busy(), 1);
    // The tool redraws as it hides the measured data; opened by hand it does
    // the same, so no stage of the case adds an update.
    const int throughTheCase = ViewUpdates();
    EXPECT_EQ(throughTheCase, UpdatesOfTheNominalTool(measured, {nominal}));
}

TEST_F(FitRows, NominalCylinderWithTwoCylindersOpensItsToolOnTheConfirmedChoice)
{
    CObjPointCloud* measured = AddIndexedCloud("Measured");
    CObjCylinder* first = AddCylinder("First");
    CObjCylinder* second = AddCylinder("Second");
    Select(1, {measured});
    EXPECT_TRUE(Dispatch(32963));
    EXPECT_EQ(CurrentToolTemplate(), SelectSeveralTemplate);
    ASSERT_TRUE(ConfirmSelection({first, second}));
    EXPECT_EQ(Doc().m_Selection2, (std::vector<CORVAObject*>{first, second}));
    EXPECT_EQ(CurrentToolTemplate(), NominalTemplate);
    EXPECT_EQ(Busy(), 1);
    const int throughTheCase = ViewUpdates();
    EXPECT_EQ(throughTheCase, UpdatesOfTheNominalTool(measured, {first, second}));
}

// No cylinder: nothing is offered, the stage stays; a stray stage does
// nothing at all, not even an update.
TEST_F(FitRows, NominalCylinderWithoutACylinderOrAtAnotherStageDoesNothing)
{
    CObjPointCloud* measured = AddIndexedCloud("Measured");
    Select(1, {measured});
    EXPECT_TRUE(Dispatch(32963));
    EXPECT_EQ(Doc().m_nSelectionSlot, 1);
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(ViewUpdates(), 0);

    CObjCylinder* nominal = AddCylinder();
    Select(2, {nominal});
    Select(3, {nominal});
    EXPECT_TRUE(Dispatch(32963, 3));
    EXPECT_EQ(CurrentTool(), nullptr);
    EXPECT_EQ(ViewUpdates(), 0);
}

}   // namespace
