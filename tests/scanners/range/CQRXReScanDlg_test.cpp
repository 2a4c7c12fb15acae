// The re-scan tool through its headless window, on the stump scanned from
// four positions on one side: each proposal sees a remaining hole, the scans
// taken at the proposals are imported until "Surface completed", OK hands
// them to the document and Cancel deletes them; the file lookup (".3d"
// before ".3dv", then the file dialog), a scan from the wrong position, a
// failed start, scans that leave no hole, skipping, the previous display set
// and the command 33189; and the jaw, whose holes take a dozen proposals.

#include "scanners/range/CQRXReScanDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "scanners/range/CQRXReScan.h"
#include "scanners/range/ReScanCommands.h"
#include "scanners/range/ReScanFolder.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CQRXReScanDlg;
using orvena::test::ReScanFolder;

// One side of the stump: the far side (rotations around 225) stays open.
const std::vector<std::pair<int, int>> kFirstPositions = {{60, 0}, {40, 45}, {60, 90}, {25, 45}};
// More scans than any completion here needs.
constexpr int kMaxRounds = 12;

// The planner's verdict on each sample is carried in the point's tag. A result above 0 means the
// shown proposal sees at least part of the hole.
int VisibleSamples(const Tool::DisplaySet& set)
{
    return static_cast<int>(std::count_if(set.samples.m_vPoints.begin(), set.samples.m_vPoints.end(),
                                          [](const CORVAPt& p) { return p.tag == CQRXReScan::Visible; }));
}

// The document owns the four scans and the vector scans merely points at them. Tests that open a
// tool leave it to end itself through OK, Cancel or Close, and afterwards its pointer must not be
// used.
class ReScanToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [tilt, rotation] : kFirstPositions) {
            std::unique_ptr<CObjPtCloud> scan = folder.Prepared(tilt, rotation);
            // A fatal failure in SetUp skips the test body but not TearDown, so TearDown has to
            // cope with no tool being open.
            ASSERT_NE(scan, nullptr);
            // Ownership is released before the document takes the object; the raw pointer stays
            // usable for as long as the object is in the document.
            CObjPtCloud* raw = scan.release();
            td.doc.AddObject(nullptr, raw, 1);
            raw->SetName(ReScanFolder::FileName(tilt, rotation));
            scans.push_back(raw);
        }
        // One of them hidden already: the tool gives each its own flag back.
        scans[3]->SetVisible(0);
    }
    void TearDown() override
    {
        // A test that stops at an ASSERT, or ends with the tool still open, is closed here while
        // the document, the views and the scan folder still exist.
        if (auto* tool = Current())
            tool->OnCancel();
    }

    // The list has to be set before Create, because Create already plans: on return the window
    // shows a proposal, "Surface completed" or the error text.
    Tool* Open(const std::vector<CORVAObject*>& list)
    {
        auto* tool = new Tool;
        tool->SetObjectList(list);
        tool->Create(Tool::IDD);
        return tool;
    }
    Tool* Open() { return Open({scans.begin(), scans.end()}); }
    // The cast gives null both when no view is current and when the current one is another kind of
    // tool.
    Tool* Current() const { return dynamic_cast<Tool*>(td.views.Current()); }
    // The objects come in document order, so two snapshots compare equal just when the same
    // objects stand in the same places.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> list;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            list.push_back(o);
        return list;
    }
    static std::string Status(const Tool& tool) { return tool.GetWindow()->GetItemText(Tool::IDC_STATUS); }
    static bool Enabled(const Tool& tool, int id) { return tool.GetWindow()->IsControlEnabled(id); }
    // The scanner takes the proposal, the user presses "Add Scan".
    void TakeAndAdd(Tool& tool)
    {
        // The file is written under the proposal's own tilt and rotation, where the tool looks
        // first, so no file dialog opens. It must exist before the command runs.
        folder.Take(tool.GetProposalTilt(), tool.GetProposalRotation());
        tool.OnCommand(Tool::IDC_ADD_SCAN, NotifyClicked);
    }
    // Adds scans at the proposals until none is left; the proposals in order.
    std::vector<std::pair<int, int>> Complete(Tool& tool)
    {
        std::vector<std::pair<int, int>> proposals;
        // The bound keeps a tool that never completes from looping for ever, so callers still have
        // to check the status afterwards. Each proposal is recorded before its scan is added,
        // because adding replaces it with the next one.
        for (int round = 0; round < kMaxRounds && Status(tool) != Tool::CompletedText; ++round) {
            proposals.emplace_back(tool.GetProposalTilt(), tool.GetProposalRotation());
            TakeAndAdd(tool);
        }
        return proposals;
    }

    orvena::test::ToolDocument td;
    ReScanFolder folder;
    std::vector<CObjPtCloud*> scans;
};

TEST_F(ReScanToolTest, ProposesPositionsThatSeeAHoleAndImportsTheirScansUntilTheSurfaceIsComplete)
{
    Tool* tool = Open();
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetCaption(), "Re-Scan");
    // The selected scans are hidden while the tool is open; the tool shows its own mesh in their
    // place.
    for (CObjPtCloud* scan : scans)
        EXPECT_EQ(scan->GetVisible(), 0);
    // A tilt of -1 would mean that there is no proposal.
    ASSERT_NE(tool->GetProposalTilt(), -1);
    EXPECT_EQ(Status(*tool), "Re-scan using tilt: " + std::to_string(tool->GetProposalTilt()) +
                                 " and rotation: " + std::to_string(tool->GetProposalRotation()));
    EXPECT_TRUE(Enabled(*tool, Tool::IDOK));
    EXPECT_TRUE(Enabled(*tool, Tool::IDC_ADD_SCAN));
    EXPECT_TRUE(Enabled(*tool, Tool::IDC_SKIP_SCAN));
    EXPECT_TRUE(Enabled(*tool, Tool::IDC_ALIGN_VIEW));
    // Toggling needs a second display set, and so far there is one.
    EXPECT_FALSE(Enabled(*tool, Tool::IDC_TOGGLE_VIEW));
    EXPECT_EQ(w->GetCheck(Tool::IDC_DIRECTIONS_CENTER), 1);
    EXPECT_EQ(w->GetCheck(Tool::IDC_DIRECTIONS_OFF) + w->GetCheck(Tool::IDC_DIRECTIONS_POINTS), 0);
    EXPECT_EQ(tool->GetDisplayCount(), 1);
    EXPECT_GT(tool->ShownSet().mesh.GetNumTriangles(), 0);

    // The unseen side: every proposal looks at it and sees part of its hole.
    std::vector<std::pair<int, int>> proposals;
    for (int round = 0; round < kMaxRounds && Status(*tool) != Tool::CompletedText; ++round) {
        // The reference is fetched anew each round. Adding a scan builds the next set in the other
        // of the two slots, so one kept from an earlier round would no longer be the shown set.
        const Tool::DisplaySet& shown = tool->ShownSet();
        ASSERT_FALSE(shown.border.m_vPoints.empty()) << round;
        EXPECT_GT(VisibleSamples(shown), 0) << round;
        EXPECT_GT(shown.centre[2], 15.0f - 5.0f) << round;
        proposals.emplace_back(tool->GetProposalTilt(), tool->GetProposalRotation());
        TakeAndAdd(*tool);
        EXPECT_TRUE(Enabled(*tool, Tool::IDC_TOGGLE_VIEW));
    }
    ASSERT_EQ(Status(*tool), "Surface completed");
    ASSERT_FALSE(proposals.empty());
    // The bounds are 225 minus and plus 90 degrees, the half circle around the open side. They are
    // applied to the first proposal, when the far side is still wholly unseen; later ones may look
    // from elsewhere.
    EXPECT_GE(proposals.front().second, 135);
    EXPECT_LE(proposals.front().second, 315);
    EXPECT_FALSE(Enabled(*tool, Tool::IDC_ADD_SCAN));
    EXPECT_FALSE(Enabled(*tool, Tool::IDC_SKIP_SCAN));
    EXPECT_FALSE(Enabled(*tool, Tool::IDC_ALIGN_VIEW));
    EXPECT_TRUE(Enabled(*tool, Tool::IDOK));

    // Every proposal's scan came in, named after its file, in order.
    const std::vector<CORVAObject*> imported = tool->GetImportedScans();
    ASSERT_EQ(imported.size(), proposals.size());
    for (size_t k = 0; k < imported.size(); ++k) {
        EXPECT_EQ(imported[k]->GetName(), ReScanFolder::FileName(proposals[k].first, proposals[k].second));
        // The status is "Imported" while the tool holds the scan and becomes "Re-Scanned" once OK
        // has handed it over.
        EXPECT_EQ(imported[k]->GetStatus(), "Imported");
        EXPECT_GT(dynamic_cast<CObjPtCloud&>(*imported[k]).GetNumPoints(), 0);
    }
    // The tool's list already contains the new scans while the document still has its first four.
    // Until OK the imported scans belong to the tool.
    EXPECT_EQ(tool->GetObjectList().size(), scans.size() + imported.size());
    EXPECT_EQ(Objects().size(), scans.size());
}

TEST_F(ReScanToolTest, OkHandsTheScansToTheDocumentAndShowsTheSelectionAgain)
{
    Tool* tool = Open();
    const std::vector<std::pair<int, int>> proposals = Complete(*tool);
    ASSERT_EQ(Status(*tool), "Surface completed");
    const std::vector<CORVAObject*> imported = tool->GetImportedScans();
    ASSERT_FALSE(imported.empty());
    // The colour is read before OK so that the new scans can be compared with what the first
    // selected scan had while the tool was open.
    const uint32_t colour = scans.front()->GetColor();
    tool->OnOK();
    EXPECT_EQ(Current(), nullptr);
    const std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), scans.size() + proposals.size());
    for (size_t k = 0; k < proposals.size(); ++k) {
        // The new scans are appended behind the four old ones, so the scan of proposal k stands at
        // index 4 + k. The pointers match those from before OK: the objects themselves are handed
        // over, not copies.
        CORVAObject* o = after[scans.size() + k];
        EXPECT_EQ(o, imported[k]);
        EXPECT_EQ(o->GetName(), ReScanFolder::FileName(proposals[k].first, proposals[k].second));
        EXPECT_EQ(o->GetStatus(), "Re-Scanned");
        EXPECT_EQ(o->GetColor(), colour);
        EXPECT_EQ(o->GetVisible(), 1);
    }
    EXPECT_EQ(scans[0]->GetVisible(), 1);
    // This scan was hidden before the tool opened, so restoring the flags must not simply show
    // everything.
    EXPECT_EQ(scans[3]->GetVisible(), 0);
    // One undo step takes the new scans out again.
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Re-Scan");
    td.doc.m_Undo.Undo();
    EXPECT_EQ(Objects().size(), scans.size());
}

TEST_F(ReScanToolTest, CancelDeletesItsScansAndLeavesTheDocumentAsBefore)
{
    // The snapshot holds pointers, so the comparison after Cancel proves that the same objects are
    // there in the same order, not merely as many.
    const std::vector<CORVAObject*> before = Objects();
    Tool* tool = Open();
    TakeAndAdd(*tool);
    TakeAndAdd(*tool);
    // After Cancel the pointers from this list are dead; the test takes its size and keeps none of
    // them.
    ASSERT_EQ(tool->GetImportedScans().size(), 2u);
    tool->OnCancel();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(Objects(), before);
    for (size_t k = 0; k < scans.size(); ++k)
        EXPECT_EQ(scans[k]->GetVisible(), k == 3 ? 0 : 1) << k;
    EXPECT_FALSE(td.doc.GetObjects().GetFirst() == nullptr);
}

TEST_F(ReScanToolTest, TheDocumentsCloseEndsTheToolLikeCancel)
{
    const std::vector<CORVAObject*> before = Objects();
    Tool* tool = Open();
    TakeAndAdd(*tool);
    ASSERT_EQ(tool->GetImportedScans().size(), 1u);
    // The imported scan is dropped, not handed over: the object list is the same as before and the
    // visibility comes back.
    tool->Close();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(scans[0]->GetVisible(), 1);
}

TEST_F(ReScanToolTest, AToolDeletedBeforeItsWindowLeavesTheSelectionAlone)
{
    const std::vector<CORVAObject*> before = Objects();
    auto* tool = new Tool;
    tool->SetObjectList({scans.begin(), scans.end()});
    EXPECT_TRUE(tool->GetImportedScans().empty());
    // Without Create there is no window and no planning. The destructor must leave the listed
    // scans alone, since the document owns them; reading their points below would touch freed
    // memory otherwise.
    delete tool;
    EXPECT_EQ(Objects(), before);
    for (CObjPtCloud* scan : scans)
        EXPECT_GT(scan->GetNumPoints(), 0);
}

TEST_F(ReScanToolTest, LooksForTheDotThreeDFileFirstThenTheDotThreeDvThenAsks)
{
    Tool* tool = Open();
    std::string path;
    // The lookup by itself reports a missing file with -1 and opens no dialog. The question to the
    // user comes from the "Add Scan" command, and the count of one dialog further down confirms
    // it.
    EXPECT_EQ(tool->FindScanFile(5, 40, path), -1);
    folder.Take(5, 40);
    ASSERT_EQ(tool->FindScanFile(5, 40, path), 0);
    // Tilt is padded to two characters and rotation to three, so 5 and 40 give "05" and "040". The
    // minus sign counts as one of the two, which makes -5 "-5".
    EXPECT_EQ(std::filesystem::path(path).filename(), "tilt_05_rot_040.3dv");
    folder.Take3D(5, 40);
    // Both files exist now, so this call shows which one wins.
    ASSERT_EQ(tool->FindScanFile(5, 40, path), 0);
    EXPECT_EQ(std::filesystem::path(path).filename(), "tilt_05_rot_040.3d");
    folder.Take(-5, 355);
    ASSERT_EQ(tool->FindScanFile(-5, 355, path), 0);
    EXPECT_EQ(std::filesystem::path(path).filename(), "tilt_-5_rot_355.3dv");

    // No file for the proposal: the user is asked, and Cancel changes nothing.
    td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    // The count is taken before the command, so that a cancelled dialog can be shown to build no
    // new display set.
    const int displays = tool->GetDisplayCount();
    tool->OnCommand(Tool::IDC_ADD_SCAN, NotifyClicked);
    ASSERT_EQ(td.services.ui.FileDialogs().size(), 1u);
    const auto& request = td.services.ui.FileDialogs().front();
    EXPECT_EQ(request.title, "Import Scandata with tilt = " + std::to_string(tool->GetProposalTilt()) +
                                 ", rot = " + std::to_string(tool->GetProposalRotation()));
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].first, "Q.R.X. Scanfiles (*.3d;*.3dv)");
    EXPECT_EQ(request.filters[0].second, "*.3d;*.3dv");
    EXPECT_EQ(request.filters[1].first, "All Files (*.*)");
    EXPECT_EQ(request.folder, folder.Path());
    EXPECT_TRUE(request.pathMustExist);
    EXPECT_TRUE(tool->GetImportedScans().empty());
    EXPECT_EQ(tool->GetDisplayCount(), displays);
    EXPECT_FALSE(Enabled(*tool, Tool::IDC_TOGGLE_VIEW));

    // A chosen file of another name and folder is imported under its own
    // name, its extension read in any case; the folder becomes the data folder.
    const std::filesystem::path other = folder.Path() / "elsewhere";
    std::filesystem::create_directory(other);
    const std::filesystem::path written = folder.Take(tool->GetProposalTilt(), tool->GetProposalRotation());
    const std::filesystem::path chosen = other / "MyScan.3DV";
    // Moving the file away from the proposal's name makes the lookup fail, so that the dialog
    // opens and can return the chosen file.
    std::filesystem::rename(written, chosen);
    // Cutting the four characters of ".3dv" leaves the stem, to which the pose file's ending is
    // added. The pose file has to move along and take the new stem, because it belongs to the scan
    // by name.
    std::filesystem::rename(written.string().substr(0, written.string().size() - 4) + ".5d.RxT",
                            other / "MyScan.5d.RxT");
    td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{chosen});
    tool->OnCommand(Tool::IDC_ADD_SCAN, NotifyClicked);
    ASSERT_EQ(tool->GetImportedScans().size(), 1u);
    EXPECT_EQ(tool->GetImportedScans().front()->GetName(), "MyScan");
    EXPECT_EQ(folder.GetDataPath(), other.string());

    // A file of any other kind fails to import and leaves everything.
    const std::filesystem::path text = other / "notes.txt";
    // The content is a valid scan, so what makes the import fail is the extension alone.
    std::filesystem::copy_file(chosen, text);
    td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{text});
    const int tilt = tool->GetProposalTilt();
    tool->OnCommand(Tool::IDC_ADD_SCAN, NotifyClicked);
    EXPECT_EQ(tool->GetImportedScans().size(), 1u);
    EXPECT_EQ(tool->GetProposalTilt(), tilt);
    EXPECT_TRUE(td.services.ui.FileDialogsDone());
}

TEST_F(ReScanToolTest, AScanFromTheWrongPositionIsRefusedAndTheProposalStays)
{
    Tool* tool = Open();
    const int tilt = tool->GetProposalTilt();
    const int rotation = tool->GetProposalRotation();
    const std::string status = Status(*tool);
    const int displays = tool->GetDisplayCount();
    // The scanner stopped 30 degrees short in rotation.
    folder.TakeFrom(tilt, rotation, tilt, (rotation + 330) % 360);
    td.services.ui.ExpectMessage("Positioning Error!");
    tool->OnCommand(Tool::IDC_ADD_SCAN, NotifyClicked);
    EXPECT_TRUE(tool->GetImportedScans().empty());
    EXPECT_EQ(tool->GetProposalTilt(), tilt);
    EXPECT_EQ(tool->GetProposalRotation(), rotation);
    EXPECT_EQ(Status(*tool), status);
    // A refused scan builds no display set, so the toggle has nothing new to show.
    EXPECT_EQ(tool->GetDisplayCount(), displays);
    EXPECT_EQ(td.services.ui.Messages().size(), 1u);
}

TEST_F(ReScanToolTest, SkipOffersAnotherPositionAndThePreviousSetCanBeShown)
{
    Tool* tool = Open();
    const std::pair<int, int> first{tool->GetProposalTilt(), tool->GetProposalRotation()};
    tool->OnCommand(Tool::IDC_SKIP_SCAN, NotifyClicked);
    const std::pair<int, int> second{tool->GetProposalTilt(), tool->GetProposalRotation()};
    EXPECT_NE(second, first);
    EXPECT_EQ(tool->GetDisplayCount(), 2);
    // The sets alternate: the first display goes into A, the second into B, the third into A
    // again. The older one therefore stays available for the toggle.
    EXPECT_EQ(&tool->ShownSet(), &tool->SetB());
    // The other position still looks at the hole and sees part of it.
    EXPECT_GT(VisibleSamples(tool->SetB()), 0);
    // Skipping brings no new points, so the hole and its border are the same and just the position
    // differs.
    EXPECT_EQ(tool->SetB().border.GetNumPoints(), tool->SetA().border.GetNumPoints());

    // "<--" shows the set before, "-->" the latest again.
    TakeAndAdd(*tool);
    ASSERT_EQ(tool->GetDisplayCount(), 3);
    EXPECT_EQ(&tool->ShownSet(), &tool->SetA());
    tool->OnCommand(Tool::IDC_TOGGLE_VIEW, NotifyClicked);
    EXPECT_EQ(&tool->ShownSet(), &tool->SetB());
    // The label tells where the next press leads: "-->" while the older set is shown, "<--" while
    // the latest is.
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IDC_TOGGLE_VIEW), "-->");
    tool->OnCommand(Tool::IDC_TOGGLE_VIEW, NotifyClicked);
    EXPECT_EQ(&tool->ShownSet(), &tool->SetA());
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IDC_TOGGLE_VIEW), "<--");

    // "Align View" looks from the shown proposal's side.
    tool->OnCommand(Tool::IDC_ALIGN_VIEW, NotifyClicked);
    float eye[3];
    td.views.Main().GetViewDirection(eye);
    const float* v = tool->ShownSet().direction;
    // For two unit vectors a dot product of 1 means the same direction.
    EXPECT_NEAR(eye[0] * v[0] + eye[1] * v[1] + eye[2] * v[2], 1.0f, 1e-4f);
}

TEST_F(ReScanToolTest, AScanOfAPositionTakenBeforeIsDroppedAndTheNextProposalFollows)
{
    Tool* tool = Open();
    const std::pair<int, int> skipped{tool->GetProposalTilt(), tool->GetProposalRotation()};
    tool->OnCommand(Tool::IDC_SKIP_SCAN, NotifyClicked);
    const std::pair<int, int> proposal{tool->GetProposalTilt(), tool->GetProposalRotation()};
    // These two checks guard the scenario. If the proposals lay further apart, the scan would be
    // refused as a positioning error and the path for a used position would not be reached.
    ASSERT_LE(std::abs(proposal.first - skipped.first), 20);
    // Rotations wrap, so they need their own difference: 350 and 10 are 20 degrees apart, where a
    // plain subtraction gives 340.
    ASSERT_LE(CQRXReScan::RotationDifference(proposal.second, skipped.second), 20);
    // The scanner went back to the skipped position: within the tolerance,
    // but on a position already used, so the scan adds nothing.
    folder.TakeFrom(proposal.first, proposal.second, skipped.first, skipped.second);
    const int displays = tool->GetDisplayCount();
    tool->OnCommand(Tool::IDC_ADD_SCAN, NotifyClicked);
    EXPECT_TRUE(tool->GetImportedScans().empty());
    EXPECT_EQ(tool->GetObjectList().size(), scans.size());
    // Unlike a refused scan, a dropped one moves the tool on: the list keeps its size but another
    // set is displayed.
    EXPECT_EQ(tool->GetDisplayCount(), displays + 1);
    EXPECT_EQ(tool->GetPlanner().IsPositionUsed(proposal.first, proposal.second), -1);
    const std::string status = Status(*tool);
    // Either outcome is valid, since the search for the next position may find none. Calling rfind
    // with start 0 tests for the prefix.
    EXPECT_TRUE(status == Tool::CompletedText || status.rfind("Re-scan using tilt: ", 0) == 0) << status;
    EXPECT_TRUE(Enabled(*tool, Tool::IDC_TOGGLE_VIEW));
}

TEST_F(ReScanToolTest, AStartWithoutAnyMeshableScanLeavesOnlyCancel)
{
    td.doc.AddObject(nullptr, new CObjPtCloud, 1);
    // The document appends the new cloud, so the last object is the one just added. It has no
    // points and therefore gives no mesh.
    CORVAObject* added = Objects().back();
    Tool* tool = Open({added});
    EXPECT_EQ(Status(*tool), "Error processing scans");
    for (int id : {Tool::IDOK, Tool::IDC_ADD_SCAN, Tool::IDC_SKIP_SCAN, Tool::IDC_ALIGN_VIEW, Tool::IDC_TOGGLE_VIEW})
        EXPECT_FALSE(Enabled(*tool, id)) << id;
    EXPECT_EQ(tool->GetDisplayCount(), 0);
    float box[6];
    // With no display set there is no extent, so the box stays unread.
    EXPECT_FALSE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
    EXPECT_EQ(added->GetVisible(), 0);
    // Nothing to look from: the view keeps its axes.
    float eye[3], eyeAfter[3];
    td.views.Main().GetViewDirection(eye);
    // The handler is called directly, although its button is disabled, to show that it copes
    // without a display set itself.
    tool->OnAlignView();
    td.views.Main().GetViewDirection(eyeAfter);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(eyeAfter[k], eye[k]) << k;
    tool->OnCancel();
    // The visibility is restored after a failed start too, because the scan was hidden before the
    // planning failed.
    EXPECT_EQ(added->GetVisible(), 1);
}

TEST_F(ReScanToolTest, ScansFromAllRoundAreCompleteAtOnceAndOkAddsNothing)
{
    std::vector<CORVAObject*> list(scans.begin(), scans.end());
    for (const auto& [tilt, rotation] : {std::pair{60, 180}, {60, 270}}) {
        std::unique_ptr<CObjPtCloud> scan = folder.Prepared(tilt, rotation);
        ASSERT_NE(scan, nullptr);
        // The pointer is stored before release empties the unique_ptr.
        list.push_back(scan.get());
        td.doc.AddObject(nullptr, scan.release(), 1);
    }
    const std::vector<CORVAObject*> before = Objects();
    // OK without imported scans must not open an undo step. An unchanged label at the end shows
    // that.
    const std::string undoLabel = td.doc.m_Undo.GetStepLabel();
    Tool* tool = Open(list);
    EXPECT_EQ(Status(*tool), "Surface completed");
    EXPECT_TRUE(Enabled(*tool, Tool::IDOK));
    for (int id : {Tool::IDC_ADD_SCAN, Tool::IDC_SKIP_SCAN, Tool::IDC_ALIGN_VIEW, Tool::IDC_TOGGLE_VIEW})
        EXPECT_FALSE(Enabled(*tool, id)) << id;
    // The completed mesh is shown, with no hole behind it.
    EXPECT_EQ(tool->GetDisplayCount(), 1);
    EXPECT_GT(tool->ShownSet().mesh.GetNumTriangles(), 0);
    EXPECT_TRUE(tool->ShownSet().border.m_vPoints.empty());
    tool->OnOK();
    EXPECT_EQ(Objects(), before);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), undoLabel);
    // Index 4 is the first of the two scans added here, after the fixture's four.
    EXPECT_EQ(list[4]->GetVisible(), 1);
}

TEST_F(ReScanToolTest, CommandOpensTheToolOnTheSelection)
{
    orvena::scanners::RegisterReScanCommands();
    ASSERT_TRUE(CORVADispatcher::IsRegistered(orvena::scanners::cmd::ReScan));
    td.doc.m_nCommandId = orvena::scanners::cmd::ReScan;
    // Slot 1 makes the command read m_Selection1. The id, the slot and the selection all have to
    // be in place before Dispatch.
    td.doc.m_nSelectionSlot = 1;
    td.doc.m_Selection1 = {scans[0], scans[1], scans[2]};
    ASSERT_TRUE(CORVADispatcher::Dispatch(td.doc));
    Tool* tool = Current();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetSelectedCount(), 3);
    EXPECT_EQ(tool->GetObjectList(), (std::vector<CORVAObject*>{scans[0], scans[1], scans[2]}));
    // This scan is not in the selection and was hidden by SetUp, so the tool has no reason to
    // touch its flag. The tool stays open at the end, and TearDown cancels it.
    EXPECT_EQ(scans[3]->GetVisible(), 0);
    float box[6];
    EXPECT_TRUE(tool->GetExtent(box[0], box[1], box[2], box[3], box[4], box[5]));
}

}   // namespace

namespace {

// The jaw scanned from four positions around it leaves holes between the
// teeth and along the ridge that take several further scans.
TEST(ReScanToolOnTheJaw, EveryProposalSeesAHoleUntilTheSurfaceIsComplete)
{
    orvena::test::ToolDocument td;
    orvena::test::RangeScannerSetup setup;
    setup.model = orvena::test::RangeModel::Jaw;
    setup.width = 128;
    setup.height = 96;
    ReScanFolder folder(setup);
    std::vector<CORVAObject*> list;
    for (const auto& [tilt, rotation] : orvena::test::RangeScanner::StandardPositions()) {
        // Of the standard positions those at tilt 60 are kept; the check after the loop makes sure
        // that this leaves four.
        if (tilt != 60)
            continue;
        std::unique_ptr<CObjPtCloud> scan = folder.Prepared(tilt, rotation);
        ASSERT_NE(scan, nullptr);
        list.push_back(scan.get());
        td.doc.AddObject(nullptr, scan.release(), 1);
    }
    ASSERT_EQ(list.size(), 4u);
    auto* tool = new Tool;
    tool->SetObjectList(list);
    tool->Create(Tool::IDD);
    std::vector<std::pair<int, int>> proposals;
    // The limit is 30 here, not kMaxRounds, because the jaw needs about as many scans as that
    // constant allows.
    for (int round = 0; round < 30 && tool->GetWindow()->GetItemText(Tool::IDC_STATUS) != Tool::CompletedText;
         ++round) {
        // Without a proposal the test has to stop here, since the next steps would take a scan at
        // tilt -1.
        ASSERT_NE(tool->GetProposalTilt(), -1);
        EXPECT_GT(VisibleSamples(tool->ShownSet()), 0) << round;
        proposals.emplace_back(tool->GetProposalTilt(), tool->GetProposalRotation());
        folder.Take(proposals.back().first, proposals.back().second);
        tool->OnCommand(Tool::IDC_ADD_SCAN, NotifyClicked);
    }
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IDC_STATUS), "Surface completed");
    EXPECT_GE(proposals.size(), 3u);
    // Equal counts mean that no scan was refused or dropped on the way.
    EXPECT_EQ(tool->GetImportedScans().size(), proposals.size());
    // This test has no fixture to close the tool, so it cancels it itself while the document and
    // the folder are still alive.
    tool->OnCancel();
}

}   // namespace
