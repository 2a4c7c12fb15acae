// The tray wizard's step machine headless: Next over every step with its
// result present or missing and the core succeeding, failing or throwing
// (step, message, objects, state in "autosave.tmp"), the implant cylinder
// question, the stage deletion with its cascade, Back, reopening at the
// stored state, and every way of closing with and without unsaved changes
// and with failing saves. The core is a scripted substitute.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>

#include "tray/KerbixWizardTestSupport.h"

namespace {

using namespace orvena::test;

// ---- Next over every step ----------------------------------------------------------------------

TEST_F(KerbixWizardTest, NextByStepResultAndCore)
{
    using Mode = ScriptedCore::Mode;
    // One case: the step Next is pressed in, how the scripted core behaves, the two field texts,
    // and what must be seen afterwards. Objects listed in added must exist and carry the status
    // Calculated, those in absent must not exist.
    struct Row {
        int step;
        bool resultPresent;
        Mode mode;
        bool badNormal;
        std::string edge;     // field 1804
        std::string spacer;   // field 1798
        int expectedStep;
        std::string message;   // "" none
        std::vector<std::string> added;
        std::vector<std::string> absent;
        int autosaveState;   // -1: no autosave file written
    };
    // Step 1 gives the same message whether the core reports failure, throws or delivers a bad
    // normal, so its three failing rows share this text.
    const std::string direction = "Computing the insertion direction failed!";
    const std::vector<Row> rows = {
        {0, false, Mode::Succeed, false, "1.5", "0", 1, "", {}, {}, 1},
        {1, false, Mode::Succeed, false, "1.5", "0", 2, "", {"OptDir", "OptDirModel"}, {}, -1},
        {1, false, Mode::Fail, false, "1.5", "0", 1, direction, {}, {"OptDir", "OptDirModel"}, -1},
        {1, false, Mode::Succeed, true, "1.5", "0", 1, direction, {}, {"OptDir", "OptDirModel"}, -1},
        {1, false, Mode::Throw, false, "1.5", "0", 1, direction, {}, {"OptDir", "OptDirModel"}, -1},
        {1, true, Mode::Fail, false, "1.5", "0", 2, "", {}, {}, -1},
        {2, false, Mode::Succeed, false, "1.5", "0", 3, "", {"WaxModel", "MatModel"}, {}, 3},
        {2, false, Mode::Fail, false, "1.5", "0", 2, "Blocking out failed!", {}, {"WaxModel", "MatModel"}, -1},
        // Escape in the core: the step stays without a message.
        {2, false, Mode::Cancel, false, "1.5", "0", 2, "", {}, {"WaxModel", "MatModel"}, -1},
        {2, true, Mode::Fail, false, "1.5", "0", 3, "", {}, {}, -1},
        {3, false, Mode::Succeed, false, "1.5", "0", 4, "", {"WorkModel"}, {}, 4},
        {3, false, Mode::Fail, false, "1.5", "0", 3, "Error merging work model!", {}, {"WorkModel"}, -1},
        {3, false, Mode::Throw, false, "1.5", "0", 3, "Error merging work model!", {}, {"WorkModel"}, -1},
        {3, true, Mode::Fail, false, "1.5", "0", 4, "", {}, {}, -1},
        {4, false, Mode::Fail, false, "1.5", "0", 5, "", {}, {}, 5},
        {4, false, Mode::Succeed, false, "abc", "0", 4, "Material Thickness Edge: Please enter a number!", {}, {}, -1},
        {5,
         false,
         Mode::Succeed,
         false,
         "1.5",
         "0.2",
         6,
         "",
         {"InitialTray", "NoGoArea", "BeadingNoGo", "InnerBorderCurve", "OuterBorderCurve"},
         {},
         6},
        {5,
         false,
         Mode::Succeed,
         false,
         "1.5",
         "",
         5,
         "Spacer General: Please enter a number!",
         {},
         {"InitialTray"},
         -1},
        {5,
         false,
         Mode::Fail,
         false,
         "1.5",
         "0.2",
         5,
         "Error calculating initial basis!",
         {},
         {"InitialTray", "NoGoArea", "BeadingNoGo", "InnerBorderCurve", "OuterBorderCurve"},
         -1},
        {5,
         false,
         Mode::Throw,
         false,
         "1.5",
         "0.2",
         5,
         "Error calculating initial basis!",
         {},
         {"InitialTray", "NoGoArea"},
         -1},
        {5, true, Mode::Fail, false, "1.5", "0.2", 6, "", {}, {}, -1},
        {6, false, Mode::Succeed, false, "1.5", "0", 7, "", {"MergedTray"}, {}, 7},
        {6, false, Mode::Fail, false, "1.5", "0", 6, "Error merging basis!", {}, {"MergedTray"}, -1},
        {6, false, Mode::Throw, false, "1.5", "0", 6, "Error merging basis!", {}, {"MergedTray"}, -1},
        {6, true, Mode::Fail, false, "1.5", "0", 7, "", {}, {}, -1},
        {7, false, Mode::Fail, false, "1.5", "0", 8, "", {}, {}, -1},
    };
    // Indexed by step: the object whose presence lets Next skip the computation. Steps 0, 4 and 7
    // have no such object, so no row for them may set resultPresent; it would add a mesh with an
    // empty name.
    const char* results[] = {"", "OptDirModel", "WaxModel", "WorkModel", "", "InitialTray", "MergedTray", ""};
    for (const Row& row : rows) {
        SCOPED_TRACE("step " + std::to_string(row.step) + " mode " + std::to_string(static_cast<int>(row.mode)) +
                     (row.resultPresent ? " present" : " missing"));
        // Objects and the autosave file outlive a row. Without removing both, a result left by the
        // row before would be reused and its stored state read as this row's.
        td.doc.GetObjects().DeleteAll();
        std::filesystem::remove(AutosavePath());
        AddResultsBefore(row.step);
        if (row.resultPresent)
            AddMesh(results[row.step]);
        // Taken after the step's own result may have been added and before the wizard opens, so it
        // is the exact set that must remain when nothing is added.
        const std::set<std::string> before = Names();
        core.mode = row.mode;
        core.badNormal = row.badNormal;
        // Calls recorded by the row before would otherwise make the empty check for present
        // results fail.
        core.calls.clear();
        Open(row.step);
        // All four design fields get a text in each row, so a refusal can only come from the one
        // text the row makes invalid, such as "abc" for the edge in step 4.
        SetText(CKerbixWizardDlg::IdEdgeThickness, row.edge);
        SetText(CKerbixWizardDlg::IdSpacer, row.spacer);
        SetText(CKerbixWizardDlg::IdThickness, "2");
        SetText(CKerbixWizardDlg::IdLocalSpacer, "0");
        if (!row.message.empty())
            ui.ExpectMessage(row.message);
        // 500 is a marker value: a reset leaves 0, an untouched bar still shows 500, so the two
        // outcomes can be told apart after Next.
        td.app.SetProgress(500);
        // Read after opening, because a cancelled step is compared with the flag as it was just
        // before Next.
        const bool modifiedBefore = wizard->m_bModified;
        wizard->OnNext();
        EXPECT_TRUE(ui.Done());
        EXPECT_EQ(wizard->m_nStep, row.expectedStep);
        // A cancelled step leaves the order as it was.
        EXPECT_EQ(wizard->m_bModified, row.mode == Mode::Cancel ? modifiedBefore : true);
        // The rows with a present result run the core in Fail mode. Had Next computed anyway, the
        // step would not move on; the empty call list shows in addition that the core was not even
        // asked.
        if (row.resultPresent) {
            EXPECT_TRUE(core.calls.empty()) << core.calls.front();
        }
        // Comparing the whole set also catches objects nobody listed, such as a half-finished
        // result left behind. The loop over the absent names only makes the failure text say which
        // object it was.
        std::set<std::string> expected = before;
        expected.insert(row.added.begin(), row.added.end());
        for (const std::string& name : row.absent)
            EXPECT_FALSE(Has(name)) << name;
        EXPECT_EQ(Names(), expected);
        for (const std::string& name : row.added)
            EXPECT_EQ(td.doc.GetObjects().FindByName(name)->GetStatus(), "Calculated") << name;
        // Only moving on and a failed block-out take the progress bar back.
        const bool moved = row.expectedStep != row.step;
        // Step 2 staying put gives 0 for the cancelled block-out as well as the failed one. A
        // failed merge in step 3 or a refused number in step 4 leaves the 500.
        EXPECT_EQ(td.app.m_nLastProgress, moved || row.step == 2 ? 0 : 500);
        // A moved step does not imply an autosave: 2 to 3 stores 3, but 1 to 2 and 7 to 8 write
        // nothing, and neither does moving on with a result that was already there.
        EXPECT_EQ(StoredState(AutosavePath()), row.autosaveState);
        // Holds for each outcome, a throwing core included, so no busy text may be left standing
        // on an error path.
        EXPECT_EQ(td.services.status.GetText(0), "Ready");
        CloseWithoutQuestion();
    }
}

// The contour's points carry the edge thickness in the normal's x component, and the object tag
// marks that it has been written. The tag makes the write happen once, so going back and forth
// keeps the first value.
TEST_F(KerbixWizardTest, ContourNextWritesTheEdgeThicknessOnce)
{
    AddResultsBefore(5);
    // A pointer into the document's object list. It stays usable over both Next calls and Back
    // because none of them replaces the curve.
    auto* contour = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName("TrayBoundaryCurve"));
    Open(4);
    SetText(CKerbixWizardDlg::IdEdgeThickness, "2.25");
    wizard->OnNext();
    ASSERT_EQ(wizard->m_nStep, 5);
    // This marker is what the second Next finds; without it the 3 typed below would overwrite the
    // 2.25.
    EXPECT_EQ(contour->GetObjectTag(), CKerbixWizardDlg::EdgeThicknessWritten);
    // Each point is checked, and y and z must be cleared too, so nothing of a former normal
    // remains beside the thickness.
    for (const CORVAPt& p : contour->m_vPoints) {
        EXPECT_FLOAT_EQ(p.nx, 2.25f);
        EXPECT_EQ(p.ny, 0.0f);
        EXPECT_EQ(p.nz, 0.0f);
    }
    // With the marker written, a new value is not taken over.
    wizard->OnBack();
    // Next still moves on with the changed text; only the points keep 2.25.
    SetText(CKerbixWizardDlg::IdEdgeThickness, "3");
    wizard->OnNext();
    EXPECT_FLOAT_EQ(contour->m_vPoints.front().nx, 2.25f);
}

// Step 6 refuses a design value that is no number or out of its bounds, with
// a message that names the field, before anything is computed; the bounds
// themselves are taken. The edge field is typed while the step shows, as the
// user does: nothing is said while typing, Next names it.
TEST_F(KerbixWizardTest, DesignValuesOutOfBoundsOrNoNumberKeepStepSixAndNameTheField)
{
    using W = CKerbixWizardDlg;
    // One field receives the text while the other three hold valid values, so the message must
    // name exactly this field.
    struct Row {
        int field;
        std::string text;
        std::string message;   // "" taken
    };
    const std::string wall = "Material Thickness General: Please enter a value between 0.500 and 10.000";
    const std::string edge = "Material Thickness Edge: Please enter a value between 0.500 and 10.000";
    const std::string spacer = "Spacer General: Please enter a value between 0.000 and 10.000";
    // Limits count as valid: 0.5 and 10 pass for the wall, 0.2 and 10.5 do not. Both spacers may
    // be 0, whereas 0 for the edge is below its 0.500. An empty text is reported as no number, not
    // as out of range.
    const std::vector<Row> rows = {
        {W::IdThickness, "-5", wall},
        {W::IdThickness, "0.2", wall},
        {W::IdThickness, "10.5", wall},
        {W::IdThickness, "abc", "Material Thickness General: Please enter a number!"},
        {W::IdThickness, "0.5", ""},
        {W::IdThickness, "10", ""},
        {W::IdEdgeThickness, "-1", edge},
        {W::IdEdgeThickness, "0", edge},
        {W::IdEdgeThickness, "", "Material Thickness Edge: Please enter a number!"},
        {W::IdEdgeThickness, "0.8", ""},
        {W::IdSpacer, "-0.1", spacer},
        {W::IdSpacer, "0", ""},
        {W::IdLocalSpacer, "11", "Spacer Local: Please enter a value between 0.000 and 10.000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.field) + " \"" + row.text + "\"");
        td.doc.GetObjects().DeleteAll();
        std::filesystem::remove(AutosavePath());
        AddResultsBefore(5);
        core.calls.clear();
        // m_nStep counts from 0, so the step called 6 above is index 5 here, and success shows as
        // index 6.
        Open(5);
        // The valid values go in first and the row's text last, because the last call overwrites
        // one of them.
        SetText(W::IdSpacer, "0.2");
        SetText(W::IdThickness, "2");
        SetText(W::IdLocalSpacer, "0");
        SetText(W::IdEdgeThickness, "1.5");
        SetText(row.field, row.text);
        // The messages are counted before the change notification, so a message while typing is
        // caught even in rows that expect one later from Next.
        const size_t shown = ui.Messages().size();
        if (row.field == W::IdEdgeThickness)
            wizard->OnCommand(W::IdEdgeThickness, NotifyEditChange);
        EXPECT_EQ(ui.Messages().size(), shown) << "a message while typing";
        if (!row.message.empty())
            ui.ExpectMessage(row.message);
        wizard->OnNext();
        EXPECT_TRUE(ui.Done());
        if (row.message.empty()) {
            EXPECT_EQ(wizard->m_nStep, 6);
            EXPECT_TRUE(Has("InitialTray"));
        } else {
            // A refusal must come before any work: no core call, no InitialTray and no autosave.
            // Checking the fields after the first computation would break all three.
            EXPECT_EQ(wizard->m_nStep, 5);
            EXPECT_TRUE(core.calls.empty()) << core.calls.front();
            EXPECT_FALSE(Has("InitialTray"));
            EXPECT_EQ(StoredState(AutosavePath()), -1);
        }
        CloseWithoutQuestion();
    }
}

// Runs the design step once per kind of material. The border pass fills BeadingNoGo, but the
// object itself is created in both cases, so code that looks it up by name finds it either way.
TEST_F(KerbixWizardTest, DesignStepRunsTheBorderPassOnlyForLibraryMaterials)
{
    for (bool library : {false, true}) {
        SCOPED_TRACE(library ? "library" : "user-defined");
        td.doc.GetObjects().DeleteAll();
        AddResultsBefore(5);
        core.calls.clear();
        Open(5);
        // The order's code is the combos' (0 here); the user-defined code decides.
        td.app.m_nUserDefinedMaterialCode = library ? 9900 : 0;
        // 0.25, 2.5 and 0.125 are exact in binary floating point, so the values the core received
        // can be compared with == below.
        SetText(CKerbixWizardDlg::IdSpacer, "0.25");
        SetText(CKerbixWizardDlg::IdThickness, "2.5");
        SetText(CKerbixWizardDlg::IdLocalSpacer, "0.125");
        wizard->OnNext();
        ASSERT_EQ(wizard->m_nStep, 6);
        // Fixes the order in which the values reach the core: general spacer, wall thickness,
        // local spacer. Swapping two of them would compile without complaint, as all are floats.
        EXPECT_EQ(core.values, (std::vector<float>{0.25f, 2.5f, 0.125f}));
        const bool border = std::find(core.calls.begin(), core.calls.end(), "FinishInitialTrayBorder") !=
                            core.calls.end();
        EXPECT_EQ(border, library);
        auto* beading = dynamic_cast<CObjTriMesh*>(td.doc.GetObjects().FindByName("BeadingNoGo"));
        ASSERT_NE(beading, nullptr);
        // For a user-defined material the mesh is there with no triangles; for a library material
        // the border pass gives it some.
        EXPECT_EQ(beading->m_vTriangles.empty(), !library);
        // The bead area is hidden after the step while the new InitialTray is shown.
        EXPECT_EQ(beading->GetVisible(), 0);
        EXPECT_EQ(td.doc.GetObjects().FindByName("InitialTray")->GetVisible(), 1);
        CloseWithoutQuestion();
    }
}

// The three answers lead to three outcomes: Yes replaces the cylinders and merges, No merges them
// as they are, Cancel stays in step 3 without a WorkModel. Only the check's result brings up the
// question.
TEST_F(KerbixWizardTest, ImplantCylinderQuestion)
{
    struct Row {
        MsgResult answer;
        int expectedStep;
        bool replaced;
    };
    for (const Row& row :
         {Row{MsgResult::Yes, 4, true}, Row{MsgResult::No, 4, false}, Row{MsgResult::Cancel, 3, false}}) {
        SCOPED_TRACE(static_cast<int>(row.answer));
        td.doc.GetObjects().DeleteAll();
        AddResultsBefore(3);
        AddMesh("ImpCyl");
        core.calls.clear();
        // The scripted check answers -1, which is what makes the wizard ask.
        core.checkResult = -1;
        Open(3);
        // A library material: the check runs.
        wizard->m_nPanelMaterialCode = 100;
        // Has to differ from the panel's 100, since equal codes mean a user-defined material, for
        // which the check is skipped.
        td.app.m_nUserDefinedMaterialCode = 9900;
        td.app.SetProgress(500);
        ui.ExpectMessage(
            "The angles of the implant cylinders cause insertion problems. Do you want to expand the insertion?",
            row.answer);
        wizard->OnNext();
        EXPECT_TRUE(ui.Done());
        EXPECT_EQ(wizard->m_nStep, row.expectedStep);
        // The preview has to be gone after each answer, Cancel included, or it would stay in view
        // over a step that has ended.
        EXPECT_TRUE(wizard->m_ImplantPreview.empty());
        const bool replaced = std::find(core.calls.begin(), core.calls.end(), "ReplaceImplantCylinders") !=
                              core.calls.end();
        EXPECT_EQ(replaced, row.replaced);
        EXPECT_EQ(Has("WorkModel"), row.expectedStep == 4);
        // Cancel does not move the step on, yet the bar still has to go from 500 back to 0.
        if (row.answer == MsgResult::Cancel) {
            EXPECT_EQ(td.app.m_nLastProgress, 0);
        }
        CloseWithoutQuestion();
    }
    // The user-defined material asks nothing.
    td.doc.GetObjects().DeleteAll();
    AddResultsBefore(3);
    AddMesh("ImpCyl");
    // The scripted check would still answer -1 from the loop above, so the absence of a question
    // here comes from the material and not from a good result.
    core.calls.clear();
    Open(3);
    wizard->m_nPanelMaterialCode = 9900;
    td.app.m_nUserDefinedMaterialCode = 9900;
    wizard->OnNext();
    EXPECT_EQ(wizard->m_nStep, 4);
    // The complete list in order: the cylinders are added before the merge, and neither a check
    // nor a replacement comes between.
    EXPECT_EQ(core.calls, (std::vector<std::string>{"AddImplantCylinders", "MergeWorkModel"}));
}

// Going back only changes the step and marks the order as changed. The results stay, so the next
// Next finds MergedTray and moves on without the core.
TEST_F(KerbixWizardTest, BackDeletesNothingAndNextReusesResults)
{
    AddResultsBefore(7);
    AddMesh("MergedTray");
    Open(7);
    const std::set<std::string> before = Names();
    wizard->OnBack();
    EXPECT_EQ(wizard->m_nStep, 6);
    EXPECT_TRUE(wizard->m_bModified);
    wizard->OnNext();
    EXPECT_EQ(wizard->m_nStep, 7);
    EXPECT_TRUE(core.calls.empty());
    EXPECT_EQ(Names(), before);
    // The buttons reach the same handlers.
    wizard->OnCommand(CKerbixWizardDlg::IdBack, NotifyClicked);
    EXPECT_EQ(wizard->m_nStep, 6);
    wizard->OnCommand(CKerbixWizardDlg::IdNext, NotifyClicked);
    EXPECT_EQ(wizard->m_nStep, 7);
    CloseWithoutQuestion();
    // Opened at step 0 this time: Back in the first step does nothing and must not reach -1.
    Open();
    wizard->OnBack();
    EXPECT_EQ(wizard->m_nStep, 0);
}

// The bar over each step that computes: it only rises while the step works,
// reaches the end of the work, and is reset once the step has moved on.
TEST_F(KerbixWizardTest, TheBarRisesOverEachStepAndIsResetAfterIt)
{
    core.reportsProgress = true;
    // These are the steps that call the core; 0, 4 and 7 compute nothing and have no bar to watch.
    for (const int step : {1, 2, 3, 5, 6}) {
        SCOPED_TRACE(step);
        td.doc.GetObjects().DeleteAll();
        AddResultsBefore(step);
        if (step == 3)
            AddMesh("ImpCyl");
        if (step == 6)
            AddMesh("ChannelCyl");
        Open(step);
        SetText(CKerbixWizardDlg::IdSpacer, "0.5");
        SetText(CKerbixWizardDlg::IdThickness, "2");
        SetText(CKerbixWizardDlg::IdLocalSpacer, "0");
        // The status keeps the whole history of bar values, including those of earlier steps, so
        // the length before Next marks where this step's values begin.
        const size_t before = td.services.status.Progress().size();
        core.calls.clear();
        wizard->OnNext();
        ASSERT_EQ(wizard->m_nStep, step + 1);
        EXPECT_FALSE(core.calls.empty());
        const std::vector<int> all = td.services.status.Progress();
        // At least two new values are needed, the end of the work and the reset, because the
        // checks below read the last but one.
        ASSERT_GT(all.size(), before + 1);
        const std::vector<int> bar(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // The last value is left out as it is the reset. A history of 0, 400, 1000, 0 passes: 0,
        // 400, 1000 is sorted, then 1000 and 0 are checked one by one. Equal neighbours are
        // allowed.
        EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end() - 1)) << ::testing::PrintToString(bar);
        EXPECT_EQ(bar[bar.size() - 2], 1000) << ::testing::PrintToString(bar);
        EXPECT_EQ(bar.back(), 0) << ::testing::PrintToString(bar);
        CloseWithoutQuestion();
    }
}

// ---- stage deletion ----------------------------------------------------------------------------

TEST_F(KerbixWizardTest, DeleteObjectsFromStageCascades)
{
    // The objects by the stage that makes them. Deleting from one stage takes its list and all
    // later ones, since later results are built on earlier ones.
    const std::vector<std::vector<std::string>> stages = {
        {"ImportedModel", "OptDir", "OptDirModel"},
        {"WaxModel", "MatModel", "WaxGeometry", "ImpCyl", "ChannelCyl"},
        {"WorkModel", "TrayBoundaryCurve", "TrayLocBoundaryCurve", "FoldPoint", "OccPlane", "OccPlaneDir"},
        {"InitialTray", "NoGoArea", "BeadingNoGo", "InnerBorderCurve", "OuterBorderCurve", "Attachment"},
        {"MergedTray"},
    };
    // Stages 4 and 5 are one list.
    const int firstList[] = {0, 0, 1, 2, 3, 3, 4};
    // firstList gives the first list a stage deletes: stage 4 starts at list 3, so lists 0 to 2
    // stay and 3 and 4 go. Stages 0 and 7 are outside the valid 1 to 6; 7 would also be past the
    // end of firstList.
    for (int stage = 0; stage <= 7; ++stage) {
        SCOPED_TRACE(stage);
        td.doc.GetObjects().DeleteAll();
        for (const auto& names : stages)
            for (const std::string& name : names)
                AddMesh(name);
        // A second object of the same name. Stages 1 and 2 must remove both, as a deletion that
        // stops at the first match would leave the name in the set.
        AddMesh("ImpCyl");
        // This duplicate is locked as well; the lock does not keep it from being deleted with its
        // stage.
        AddMesh("ChannelCyl")->m_nLockFlag = 1;
        // Belongs to no stage, so it has to survive each of them.
        AddMesh("Antagonist");
        Open(1);
        // Both are set to values a reset would change, so it can be seen which stages clear them.
        wizard->m_bExported = true;
        wizard->m_nCurveCount = 2;
        EXPECT_FALSE(wizard->m_bModified);
        // Also true for stages 0 and 7, which delete nothing but still mark the order as changed.
        EXPECT_TRUE(wizard->DeleteObjectsFromStage(stage));
        EXPECT_TRUE(wizard->m_bModified);
        std::set<std::string> expected = {"Antagonist"};
        // Must be tested before firstList is read below; the short circuit keeps stage 7 from
        // indexing beyond the array.
        const bool valid = stage >= 1 && stage <= 6;
        for (size_t list = 0; list < stages.size(); ++list)
            if (!valid || static_cast<int>(list) < firstList[stage])
                expected.insert(stages[list].begin(), stages[list].end());
        EXPECT_EQ(Names(), expected);
        EXPECT_EQ(wizard->m_bExported, !valid);
        // The curves are in list 2, which stages 1 to 3 delete, so their count drops to 0. From
        // stage 4 on the curves remain and so does the 2.
        EXPECT_EQ(wizard->m_nCurveCount, valid && stage <= 3 ? 0 : 2);
        CloseWithoutQuestion();
    }
}

// Sets m_nStep directly and calls ShowStageObjects alone, so the visibility is checked apart from
// what Next or Back do besides.
TEST_F(KerbixWizardTest, StageObjectsShownPerStep)
{
    AddResultsBefore(7);
    for (const char* name : {"MergedTray", "Attachment", "TrayLocBoundaryCurve", "ImpCyl"})
        AddMesh(name);
    // Objects the steps do not list keep their visibility.
    AddMesh("NoGoArea")->SetVisible(0);
    AddMesh("Antagonist")->SetVisible(1);
    Open(5);
    wizard->ShowStageObjects();
    // Dereferences the lookup without a check, so it may only be asked for names added above.
    const auto visible = [this](const char* name) { return td.doc.GetObjects().FindByName(name)->GetVisible(); };
    EXPECT_EQ(visible("WorkModel"), 1);
    EXPECT_EQ(visible("TrayLocBoundaryCurve"), 1);
    EXPECT_EQ(visible("TrayBoundaryCurve"), 0);
    EXPECT_EQ(visible("InitialTray"), 0);
    wizard->m_nStep = 2;
    wizard->ShowStageObjects();
    EXPECT_EQ(visible("OptDirModel"), 1);
    EXPECT_EQ(visible("OptDir"), 1);
    // The insertion direction needs more than visibility: its display mode and a draw flag are set
    // in this step too. The mask looks at the one bit and leaves the others open.
    EXPECT_EQ(td.doc.GetObjects().FindByName("OptDir")->GetDisplayMode(), 5);
    EXPECT_EQ(td.doc.GetObjects().FindByName("OptDir")->m_cDrawFlags & 0x10, 0x10);
    EXPECT_EQ(visible("WorkModel"), 0);
    wizard->m_nStep = 6;
    wizard->ShowStageObjects();
    EXPECT_EQ(visible("InitialTray"), 1);
    EXPECT_EQ(visible("Attachment"), 1);
    EXPECT_EQ(td.doc.GetObjects().FindByName("Attachment")->GetDisplayMode(), 11);
    EXPECT_EQ(visible("MergedTray"), 0);
    // NoGoArea was hidden and Antagonist shown before the first call. Both are unchanged after
    // steps 5, 2 and 6.
    EXPECT_EQ(visible("NoGoArea"), 0);
    EXPECT_EQ(visible("Antagonist"), 1);
}

// The manual timers fire only when told to, so the end of a wheel move is tested without waiting.
// Hover -1 recolours plane and arrow and changes the arrow's flags, hover 1 leaves them as they
// were.
TEST_F(KerbixWizardTest, WheelTimerEndsTheOcclusalPlaneMove)
{
    orvena::platform::testing::ManualTimers& timers = td.services.timers;
    for (int hover : {-1, 1}) {
        SCOPED_TRACE(hover);
        td.doc.GetObjects().DeleteAll();
        CORVAObject* plane = AddMesh("OccPlane");
        CORVAObject* arrow = Add(Curve(2), "OccPlaneDir");
        plane->SetColor(0xFF00FF);
        arrow->SetColor(0xFF00FF);
        arrow->m_cDrawFlags = 0x20;
        Open(4);
        // Read after opening, so anything opening does to the flags is not blamed on the timer.
        const int flagsBefore = arrow->m_cDrawFlags;
        CKerbixWizardDlg* w = wizard;
        // The callback reads the id when it fires, because the id is only known once StartTimer
        // has returned.
        w->m_nWheelTimer = timers.StartTimer(500, [w] { w->OnTimer(w->m_nWheelTimer); });
        w->m_bWheelMoving = true;
        w->m_nPlaneHover = hover;
        // Another timer's id changes nothing.
        w->OnTimer(w->m_nWheelTimer + 100);
        EXPECT_TRUE(w->m_bWheelMoving);
        EXPECT_EQ(timers.FireAll(), 1);
        // The handler has to stop the timer and set the id to 0; otherwise it would fire again
        // after the move has ended.
        EXPECT_EQ(timers.Running(), 0);
        EXPECT_FALSE(w->m_bWheelMoving);
        EXPECT_EQ(w->m_nWheelTimer, 0);
        const uint32_t expected = hover == -1 ? 0xFF0080u : 0xFF00FFu;
        EXPECT_EQ(plane->GetColor(), expected);
        EXPECT_EQ(arrow->GetColor(), expected);
        EXPECT_EQ(arrow->m_cDrawFlags, hover == -1 ? 0x10 : flagsBefore);
        CloseWithoutQuestion();
    }
    // Closing stops a timer that still runs.
    Open(4);
    CKerbixWizardDlg* w = wizard;
    // The id must be stored in the wizard, since that is how closing knows which timer to stop. A
    // timer left running would call into a destroyed wizard.
    w->m_nWheelTimer = timers.StartTimer(500, [w] { w->OnTimer(w->m_nWheelTimer); });
    CloseWithoutQuestion();
    EXPECT_EQ(timers.Running(), 0);
}

TEST_F(KerbixWizardTest, DocksAtTheLowerLeftOfTheView)
{
    // Stands in for the wizard's window and writes down each docking request instead of moving
    // anything, so no real window is needed.
    struct DockRecorder : CToolWindow {
        using CToolWindow::CToolWindow;
        void DockBottomLeft(CORVAView* view, int margin) override { docks.push_back({view, margin}); }
        std::vector<std::pair<CORVAView*, int>> docks;
    };
    DockRecorder* window = nullptr;
    // The factory hands ownership to the dialog; window is only an observing pointer, valid as
    // long as the wizard is open.
    const auto previous = CInteractionDlg::SetWindowFactory([&window](int templateId) -> std::unique_ptr<CToolWindow> {
        auto made = std::make_unique<DockRecorder>(templateId);
        window = made.get();
        return made;
    });
    Open();
    // Put back before the first ASSERT, since a failing ASSERT leaves the test at once. The lambda
    // refers to the local variable window and must not be called after the test.
    CInteractionDlg::SetWindowFactory(previous);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->docks.size(), 1u);
    EXPECT_EQ(window->docks.front().first, &td.views.Main());
    EXPECT_EQ(window->docks.front().second, 10);
    // The view's resize and a redock after a tool place it there again.
    wizard->Reposition();
    wizard->Redock();
    // One docking from opening plus one each from Reposition and Redock.
    EXPECT_EQ(window->docks.size(), 3u);
}

// ---- order state, autosave, reopening ----------------------------------------------------------

TEST_F(KerbixWizardTest, AutosaveStoresStepPlusIncrementAndExportedFlag)
{
    AddResultsBefore(2);
    Open(2, true);
    wizard->OnNext();
    ASSERT_EQ(wizard->m_nStep, 3);
    // The stored state packs two things: the step in the low four bits and 16 for an exported
    // order, here 19.
    EXPECT_EQ(StoredState(AutosavePath()), 3 + 16);
    // The argument is added to the current step: 3 + 0 stores the same 19 once more.
    wizard->AutosaveProgress(0);
    EXPECT_EQ(StoredState(AutosavePath()), 3 + 16);

    std::filesystem::remove(AutosavePath());
    // With the setting at 0 no file appears. The old one was removed first, since a leftover would
    // look like a new autosave.
    td.app.m_Settings.m_nAutoSave = 0;
    wizard->AutosaveProgress(1);
    EXPECT_FALSE(std::filesystem::exists(AutosavePath()));
    EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(KerbixWizardTest, FailedAutosaveReportsAndGoesOn)
{
    Open();
    // An empty folder setting is noticed at once, so the message comes during this Next and not at
    // a later chance. The step moves on all the same.
    td.app.m_Settings.m_strArchivePath.clear();
    ui.ExpectMessage("Error saving data!\nNo order folder is set");
    wizard->OnNext();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(wizard->m_nStep, 1);
    EXPECT_TRUE(wizard->m_bModified);
}

// A second running program on the same order folder: its autosave stays as
// it is, and the message says whose it is.
TEST_F(KerbixWizardTest, AnAutosaveHeldByAnotherRunningProgramIsLeftAloneAndTheMessageSaysSo)
{
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is locked.
    std::ofstream(AutosavePath()) << "the other program's work";
    // flock locks belong to the open file description. A second open in the same process therefore
    // conflicts just as another program's would, and no child process is needed.
    const int other = ::open(AutosavePath().c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    Open();
    ui.ExpectMessage("Error saving data!\n" + AutosavePath().string() + " belongs to another running program");
    wizard->OnNext();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(wizard->m_nStep, 1);
    std::ifstream in(AutosavePath());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the other program's work");
    CloseWithoutQuestion();
    ::close(other);
}

// The autosave is written in the background: a write that fails there (here
// because the order folder is gone) is reported once, at the next chance,
// and the work goes on.
TEST_F(KerbixWizardTest, AnAutosaveThatFailsWhileWrittenIsReportedOnceAtTheNextChance)
{
    // Each chance is a different call that must pick up the failed write. The lambdas capture the
    // fixture and read wizard when run, so they act on the wizard opened for their own row.
    const struct Row {
        const char* chance;
        std::function<void()> act;
    } rows[] = {
        {"waiting for it", [this] { wizard->WaitForPendingAutosave(); }},
        {"the next autosave", [this] { wizard->AutosaveProgress(0); }},
        {"the next Next once it has ended",
         [this] {
             // Waits on the lock object directly, which ends the write without reporting it; the
             // report is left to the Next that follows.
             orvena::document::AutosaveLock::Instance().WaitForPending();
             wizard->OnNext();
         }},
        {"saving the order", [this] { EXPECT_TRUE(wizard->StoreOrder(0)); }},
        {"closing the wizard", [this] { CloseWithoutQuestion(); }},
    };
    const std::string good = folder.string();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chance);
        td.doc.GetObjects().DeleteAll();
        td.app.m_Settings.m_strArchivePath = good;
        AddResultsBefore(1);
        // With OptDirModel present, the Next from step 1 in the third row reuses it. It neither
        // computes nor autosaves, so the only message can be the pending one.
        AddMesh("OptDirModel");
        Open();
        // A path that is set but does not exist passes the first check and fails only in the
        // background, unlike the empty path.
        td.app.m_Settings.m_strArchivePath = (folder / "gone").string();
        const size_t shown = ui.Messages().size();
        wizard->OnNext();
        EXPECT_EQ(wizard->m_nStep, 1);
        EXPECT_TRUE(wizard->m_bModified);
        EXPECT_EQ(ui.Messages().size(), shown) << "not before the write has ended";
        // The folder works again before the chance is taken, so saving the order or another
        // autosave succeeds and adds no message of its own.
        td.app.m_Settings.m_strArchivePath = good;
        // With the reason the write gave.
        ui.ExpectMessageStartingWith("Error saving data!\n");
        row.act();
        EXPECT_TRUE(ui.Done());
        // The closing row leaves no wizard behind. In the others this waits for a write the chance
        // itself may have started and shows that the old failure is not reported a second time.
        if (wizard)
            wizard->WaitForPendingAutosave();
        EXPECT_TRUE(ui.Done());
        EXPECT_EQ(ui.Messages().size(), shown + 1) << "reported once";
        CloseWithoutQuestion();
    }
}

// Only the copy in the order record is trimmed. The control keeps its text, so storing while the
// user types does not change what they see.
TEST_F(KerbixWizardTest, JobDataIsTrimmedInTheRecordOnly)
{
    Open();
    SetText(CKerbixWizardDlg::IdPatient, "  Jane Roe \t");
    SetText(CKerbixWizardDlg::IdSpacer, " 0.3 ");
    wizard->StoreJobData();
    EXPECT_EQ(td.doc.m_Order.m_strPatient, "Jane Roe");
    EXPECT_EQ(td.doc.m_Order.m_strSpacerGeneral, "0.3");
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdPatient), "  Jane Roe \t");
    EXPECT_EQ(td.doc.m_Order.m_strJobId, wizard->GetControlText(CKerbixWizardDlg::IdJobId));
    // The material code comes from the combos, which give 0 here, and is stored as text.
    EXPECT_EQ(td.doc.m_Order.m_strMaterialCode, "0");
}

// A stored state is split into step and exported flag: 21 is 16 + 5, so step 5 and exported. 31 is
// 16 + 15 and opens at step 8, still exported.
TEST_F(KerbixWizardTest, ReopenedOrderStartsAtTheStoredStep)
{
    struct Row {
        int state;
        int step;
        bool exported;
    };
    // 13 and 15 come only from damaged archives: the last step is as far as an order goes.
    for (const Row& row : {Row{5, 5, false}, Row{21, 5, true}, Row{0, 0, false}, Row{24, 8, true}, Row{13, 8, false},
                           Row{31, 8, true}}) {
        SCOPED_TRACE(row.state);
        td.doc.m_Order.m_nState = row.state;
        td.doc.m_Order.m_strPatient = "Kim";
        WizardStart start;
        // The caller does the splitting; limiting 13 or 15 to step 8 is left to the wizard.
        start.startStep = row.state & 15;
        start.exported = row.state > 15;
        start.resume = true;
        OpenKerbixWizard(start);
        wizard = dynamic_cast<CKerbixWizardDlg*>(td.doc.m_pWorkflowDlg);
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->GetCurrentStep(), row.step);
        EXPECT_EQ(wizard->m_bExported, row.exported);
        // Reopening alone is no change, so closing right afterwards asks nothing.
        EXPECT_FALSE(wizard->m_bModified);
        EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdPatient), "Kim");
        CloseWithoutQuestion();
        EXPECT_EQ(td.doc.m_pWorkflowDlg, nullptr);
    }
    // A new order starts at step 0, changed, whatever the record held.
    td.doc.m_Order.m_nState = 21;
    // The record still holds 21, but a default start does not resume, so neither its step nor its
    // exported flag is taken over.
    OpenKerbixWizard(WizardStart{});
    wizard = dynamic_cast<CKerbixWizardDlg*>(td.doc.m_pWorkflowDlg);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetCurrentStep(), 0);
    EXPECT_TRUE(wizard->m_bModified);
    EXPECT_FALSE(wizard->m_bExported);
}

// The count covers the boundary curve and both local ones, 1 + 2 = 3, while the editor list holds
// the local ones only.
TEST_F(KerbixWizardTest, ReopenedOrderAttachesAnEditorPerCurve)
{
    AddResultsBefore(5);
    Add(Curve(5), "TrayLocBoundaryCurve");
    Add(Curve(5), "TrayLocBoundaryCurve");
    Open(4);
    EXPECT_EQ(wizard->m_nCurveCount, 3);
    EXPECT_EQ(wizard->m_LocalCurveEditors.size(), 2u);
    // Stage 3 deletes the curves, so their editors have to go too; none may outlive the curve it
    // edits.
    wizard->DeleteObjectsFromStage(3);
    EXPECT_EQ(wizard->m_nCurveCount, 0);
    EXPECT_TRUE(wizard->m_LocalCurveEditors.empty());
    CloseWithoutQuestion();

    // A work model whose edges have no length (a damaged archive) gets no grid.
    auto collapsed = std::make_unique<CObjTriMesh>();
    // Three default points lie in the same place, so each edge of the one triangle has length 0.
    collapsed->m_vPoints.resize(3);
    collapsed->m_vTriangles.emplace_back(0, 1, 2);
    auto* work = dynamic_cast<CObjTriMesh*>(Add(std::move(collapsed), "WorkModel"));
    Add(Curve(5), "TrayBoundaryCurve");
    Open(4);
    // The boundary curve is still counted; only the grid on the work model is left out.
    EXPECT_EQ(wizard->m_nCurveCount, 1);
    EXPECT_EQ(work->m_pMeshGrid, nullptr);
}

// ---- closing -----------------------------------------------------------------------------------

TEST_F(KerbixWizardTest, CloseBoxAsksOnlyWithUnsavedChanges)
{
    const std::string question = "Do you want to save your changes before exiting the wizard?";
    // The answer counts only when modified is set. The first row's Ok is never given, as no
    // question is expected there.
    struct Row {
        bool modified;
        MsgResult answer;
        bool canSave;
        bool closed;
        bool archived;
        std::string failure;
    };
    const std::vector<Row> rows = {
        {false, MsgResult::Ok, true, true, false, ""},
        {true, MsgResult::Cancel, true, false, false, ""},
        {true, MsgResult::No, true, true, false, ""},
        {true, MsgResult::Yes, true, true, true, ""},
        {true, MsgResult::Yes, false, false, false, "Error saving changes!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.answer)) + (row.modified ? " modified" : ""));
        // Archives of earlier rows are removed so that the count below belongs to this row alone.
        for (const auto& archive : Archives())
            std::filesystem::remove(archive);
        td.doc.GetObjects().DeleteAll();
        AddResultsBefore(6);
        Open(5);
        wizard->m_bModified = row.modified;
        // An empty folder makes the save fail without touching the disk, which is the last row's
        // case.
        td.app.m_Settings.m_strArchivePath = row.canSave ? folder.string() : std::string();
        if (row.modified)
            ui.ExpectMessage(question, row.answer);
        if (!row.failure.empty())
            ui.ExpectMessage(row.failure);
        wizard->OnCancel();
        EXPECT_TRUE(ui.Done());
        if (row.closed) {
            // The wizard has closed itself, so the fixture's pointer is dropped before the
            // clean-up at the end of the row could use it.
            wizard = nullptr;
            EXPECT_EQ(td.doc.GetObjects().GetCount(), 0);
            EXPECT_EQ(td.doc.m_pWorkflowDlg, nullptr);
        } else {
            // After Cancel or a failed save nothing may be lost: the window, the change flag and
            // the objects are all still there.
            EXPECT_FALSE(wizard->IsWindowDestroyed());
            EXPECT_TRUE(wizard->m_bModified);
            EXPECT_TRUE(Has("WorkModel"));
        }
        ASSERT_EQ(Archives().size(), row.archived ? 1u : 0u);
        if (row.archived) {
            // The plain step without 16, since this order was not exported.
            EXPECT_EQ(StoredState(Archives().front()), 5);
        }
        td.app.m_Settings.m_strArchivePath = folder.string();
        CloseWithoutQuestion();
    }
}

// The views ask first whether the tool can close and then close it. The first call puts the
// question, and after No it clears the change flag, so the second one closes without asking again.
TEST_F(KerbixWizardTest, DocumentCloseAsksOnce)
{
    Open(3);
    wizard->m_bModified = true;
    ui.ExpectMessage("Do you want to save your changes before exiting the wizard?", MsgResult::No);
    EXPECT_TRUE(td.views.CanCloseCurrentTool());
    EXPECT_FALSE(wizard->m_bModified);
    td.views.CloseCurrentTool();
    EXPECT_TRUE(ui.Done());
    wizard = nullptr;
    EXPECT_EQ(td.doc.m_pWorkflowDlg, nullptr);

    // A save that fails keeps the document open with its changes.
    Open(3);
    wizard->m_bModified = true;
    // The flag must survive the failed save; clearing it before the save has succeeded would let
    // the next close drop the changes silently.
    td.app.m_Settings.m_strArchivePath.clear();
    ui.ExpectMessage("Do you want to save your changes before exiting the wizard?", MsgResult::Yes);
    ui.ExpectMessage("Error saving changes!");
    EXPECT_FALSE(td.views.CanCloseCurrentTool());
    EXPECT_TRUE(ui.Done());
    EXPECT_TRUE(wizard->m_bModified);
    EXPECT_FALSE(wizard->IsWindowDestroyed());
    // Cancel keeps it open as well.
    ui.ExpectMessage("Do you want to save your changes before exiting the wizard?", MsgResult::Cancel);
    EXPECT_FALSE(td.views.CanCloseCurrentTool());
    // The folder is still unset, yet no save error is expected: Cancel does not try to save.
    EXPECT_TRUE(ui.Done());
}

TEST_F(KerbixWizardTest, CancelWhileAToolRunsEndsTheTool)
{
    // A minimal tool that only records the codes it is sent and does not close itself in reply.
    struct Tool : CInteractionDlg {
        Tool() : CInteractionDlg(EmptyTemplate) {}
        void OnWizardMessage(int code, void*) override { codes.push_back(code); }
        std::vector<int> codes;
    };
    Open(2);
    auto* tool = new Tool;   // current in the views from here on
    // Without changes there is no question, so OnCancel goes straight on to ending the tool.
    wizard->m_bModified = false;
    wizard->OnCancel();
    wizard = nullptr;
    // Exactly one message with code -1; a second one would reach a tool that has already been told
    // to end.
    EXPECT_EQ(tool->codes, std::vector<int>{-1});
    // Closing the wizard does not delete the tool, so the test that created it does.
    delete tool;
}

// In the last step Next saves without a question, then deletes the intermediate objects. The
// archive must come first, as only WorkModel and MergedTray are left in the document afterwards.
TEST_F(KerbixWizardTest, FinishSavesThenKeepsOnlyTheResults)
{
    AddResultsBefore(7);
    for (const char* name : {"MergedTray", "Attachment", "ImpCyl", "TrayLocBoundaryCurve"})
        AddMesh(name);
    // The lock does not save this cylinder from the final clean-up.
    AddMesh("ChannelCyl")->m_nLockFlag = 1;
    Open(8, true);
    wizard->m_bModified = true;
    td.app.SetProgress(500);
    wizard->OnNext();
    wizard = nullptr;
    // The bar does not stay full once the wizard has closed.
    EXPECT_EQ(td.app.m_nLastProgress, 0);
    EXPECT_EQ(Names(), (std::set<std::string>{"WorkModel", "MergedTray"}));
    EXPECT_EQ(td.doc.m_pWorkflowDlg, nullptr);
    ASSERT_EQ(Archives().size(), 1u);
    EXPECT_EQ(StoredState(Archives().front()), 8 + 16);
}

// Without changes no archive is written, but the document is still reduced to the two results.
TEST_F(KerbixWizardTest, FinishWithoutChangesClosesAtOnce)
{
    AddResultsBefore(7);
    AddMesh("MergedTray");
    Open(8);
    wizard->OnNext();
    wizard = nullptr;
    EXPECT_TRUE(Archives().empty());
    EXPECT_EQ(Names(), (std::set<std::string>{"WorkModel", "MergedTray"}));
}

// Shows why the save comes before the clean-up: when it fails, each object is still there and the
// user can try again in the same step.
TEST_F(KerbixWizardTest, FinishAfterAFailedSaveStaysInTheLastStep)
{
    AddResultsBefore(7);
    AddMesh("MergedTray");
    const std::set<std::string> before = Names();
    Open(8);
    wizard->m_bModified = true;
    td.app.m_Settings.m_strArchivePath.clear();
    ui.ExpectMessage("Error saving changes!");
    wizard->OnNext();
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(wizard->IsWindowDestroyed());
    EXPECT_EQ(wizard->m_nStep, 8);
    EXPECT_TRUE(wizard->m_bModified);
    EXPECT_EQ(Names(), before);
    // The next try with a working folder finishes.
    td.app.m_Settings.m_strArchivePath = folder.string();
    // The change flag is still set from the failed try, so this Next saves again and leaves
    // exactly one archive.
    wizard->OnNext();
    wizard = nullptr;
    EXPECT_EQ(Archives().size(), 1u);
}

// Finishing writes the design values back as defaults only if the setting is exactly 1 and the
// material is user-defined; either one alone is not enough.
TEST_F(KerbixWizardTest, FinishKeepsUserDefinedDimensionsAsDefaults)
{
    struct Row {
        int storeDimensions;
        bool userDefined;
        bool stored;
    };
    for (const Row& row : {Row{1, true, true}, Row{1, false, false}, Row{2, true, false}, Row{0, true, false}}) {
        SCOPED_TRACE(std::to_string(row.storeDimensions) + (row.userDefined ? " user-defined" : " library"));
        // Both copies of the default are reset, the one in the profile and the one in memory,
        // since the first row changes both.
        td.services.profile.WriteString("TRAYCONST", "DefSpacer", "0.000000");
        td.app.m_Settings.m_fDefSpacer = 0.0f;
        td.app.m_Settings.m_nStoreDimensions = row.storeDimensions;
        Open(8);
        // The order's code from the combos is 0, so 0 here makes the material user-defined and
        // 9900 makes it a library one.
        td.app.m_nUserDefinedMaterialCode = row.userDefined ? 0 : 9900;
        // An unchanged order would close at once without saving, so the flag sends Next through
        // the save.
        wizard->m_bModified = true;
        SetText(CKerbixWizardDlg::IdSpacer, "0.2");
        SetText(CKerbixWizardDlg::IdLocalSpacer, "x");
        wizard->OnNext();
        wizard = nullptr;
        EXPECT_FLOAT_EQ(td.app.m_Settings.m_fDefSpacer, row.stored ? 0.2f : 0.0f);
        // The profile holds text with six decimals, so 0.2 becomes 0.200000; the settings in
        // memory must follow along with it.
        EXPECT_EQ(td.services.profile.GetString("TRAYCONST", "DefSpacer", ""), row.stored ? "0.200000" : "0.000000");
        // A field that does not parse leaves its default.
        EXPECT_EQ(td.services.profile.GetString("TRAYCONST", "DefLocSpacer", "unset"), "unset");
    }
}

}   // namespace
