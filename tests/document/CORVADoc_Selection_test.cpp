// Selection gathering and the hand-off to the dispatcher: a single candidate
// runs at once, several go through the object selection dialog, played here
// through its headless window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SelectionDialogPlay.h"
#include "core/CORVASettings.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandTable.h"
#include "objects/CORVAObject.h"
#include "objects/ObjectTestSupport.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/DocumentDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/DispatchProbe.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::document::CmdUI;
using orvena::platform::ObjectSelectionRequest;
using orvena::test::TestObject;
namespace dlg = orvena::document::dlg;

// A command id that no real command uses; the fixture binds it to a recorder.
constexpr int ProbeCommand = 33693;   // an id without a case (and the next one)
// Short name for the list control's id in the dialog checks.
constexpr int List = CObjectSelectionDlg::IDC_LIST;

// Binds a recorder to an unused command id, so a test can see when the dispatcher ran the command
// and with which objects. The document starts empty, and each test adds the candidates it needs.
class SelectionTest : public ::testing::Test {
protected:
    SelectionTest()
    {
        // The recorder copies the slot and both selections at the moment of the run; later
        // selections do not alter what was recorded.
        orvena::test::BindProbe(ProbeCommand, [this](CORVADoc& d) {
            runs.push_back({d.m_nSelectionSlot, d.m_Selection1, d.m_Selection2});
        });
    }
    // The bound lambda captures this fixture, and the dispatcher outlives it, so the binding must
    // go before the fixture does.
    ~SelectionTest() override { CORVADispatcher::Unregister(ProbeCommand); }

    // The document takes over the new object; the returned pointer is for comparison and is valid
    // while the object stays in the document. By default the object is visible and unlocked.
    TestObject* Add(int kind, const std::string& name, int visible = 1, int locked = 0)
    {
        auto* p = new TestObject(kind, dispMeshDefault);
        doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->SetVisible(visible);
        p->m_nLockFlag = locked;
        return p;
    }

    // The selection dialog the views route to, or null.
    CObjectSelectionDlg* Dialog() const { return dynamic_cast<CObjectSelectionDlg*>(tools.views.Current()); }

    // Dereferences the current dialog without a check, so a test has to make sure that one is
    // open.
    std::vector<std::string> Entries() const { return orvena::test::ListEntries(*Dialog()); }

    // Plays the user: selects the list entries at these positions and
    // confirms or cancels.
    void Choose(const std::vector<int>& positions, bool ok = true)
    {
        CObjectSelectionDlg* d = Dialog();
        // ASSERT leaves this helper but not the calling test, which goes on with its own checks
        // after the failure.
        ASSERT_NE(d, nullptr) << "no selection dialog open";
        orvena::test::ChooseEntries(*d, positions, ok);
    }

    // One recorded run. The pointers do not own their objects.
    struct Run {
        int slot;
        std::vector<CORVAObject*> first;
        std::vector<CORVAObject*> second;
    };

    // Must be declared before the reference below, which is bound to its document.
    orvena::test::ToolDocument tools;
    CORVADoc& doc = tools.doc;
    std::vector<Run> runs;
};

TEST_F(SelectionTest, NoCandidateChangesNothing)
{
    Add(kindTriMesh, "mesh");
    // Marker values that a started selection would overwrite; finding 5 and 2 again shows that the
    // call returned without touching the state.
    doc.m_nCommandId = 5;
    doc.m_nSelectionSlot = 2;
    // The mesh has neither of these kinds, so there is no candidate.
    doc.SelectObjectsAndRun("Point Distance 3D", {17, 1}, ProbeCommand, 1, 0);
    EXPECT_EQ(doc.m_nCommandId, 5);
    EXPECT_EQ(doc.m_nSelectionSlot, 2);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(SelectionTest, SingleCandidateRunsAtOnceUnlessForceObjSel)
{
    TestObject* mesh = Add(kindTriMesh, "mesh");
    Add(kindPtCloud, "cloud");
    // The mesh matches these kinds and the cloud does not, which leaves one candidate and needs no
    // dialog.
    doc.SelectObjectsAndRun("Point Distance 3D", {15, 2}, ProbeCommand, 1, 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, std::vector<CORVAObject*>{mesh});
    EXPECT_EQ(doc.m_nCommandId, ProbeCommand);
    EXPECT_EQ(doc.m_nSelectionSlot, 1);
    EXPECT_EQ(Dialog(), nullptr);

    // "ForceObjSel" from the profile: the dialog opens for one candidate too,
    // with that candidate preselected.
    tools.services.profile.WriteInt("Settings", "ForceObjSel", 1);
    doc.SelectObjectsAndRun("Point Distance 3D", {15, 2}, ProbeCommand, 1, 0);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->GetTemplateId(), dlg::ObjectSelectionTemplate);
    EXPECT_EQ(Dialog()->GetWindow()->GetCaption(), "Point Distance 3D");
    EXPECT_TRUE(Dialog()->GetWindow()->IsItemSelected(List, 0));
    // Confirms without selecting anything first, so the mesh in the second run comes from the
    // preselection.
    Dialog()->OnOK();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].first, std::vector<CORVAObject*>{mesh});

    // The program's settings, when installed, take precedence.
    CORVASettings settings;
    // The profile still says 1, so the third run without a dialog shows that the installed
    // settings win.
    settings.m_nForceObjSel = 0;
    doc.SetSettings(&settings);
    doc.SelectObjectsAndRun("Point Distance 3D", {15, 2}, ProbeCommand, 1, 0);
    EXPECT_EQ(runs.size(), 3u);
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(SelectionTest, SeveralCandidatesGoThroughTheDialog)
{
    TestObject* a = Add(kindTriMesh, "a");
    Add(kindPtCloud, "b");
    // Added hidden, to tell the dialog's candidates from the entries it lists.
    TestObject* c = Add(kindTriMesh, "c", 0);
    a->SetStatus("Imported");
    // The kind -1 accepts objects of any kind, so both meshes and the cloud become candidates.
    doc.SelectObjectsAndRun("Object Color", {-1}, ProbeCommand, 1, 0);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->selectionType, 0);
    // The hidden object is counted here although the list below leaves it out: the filter works on
    // the list and not on the candidates.
    ASSERT_EQ(Dialog()->candidates.size(), 3u);
    // The hidden candidate is listed once "Ignore Hidden Objects" is off.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a (Imported)", "b ()"}));
    // Two steps are needed: the first changes the box's state, and the second delivers the click
    // that makes the dialog rebuild its list.
    Dialog()->GetWindow()->SetCheck(CObjectSelectionDlg::IDC_IGNORE_HIDDEN, 0);
    Dialog()->OnCommand(CObjectSelectionDlg::IDC_IGNORE_HIDDEN, NotifyClicked);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a (Imported)", "b ()", "c ()"}));
    // The document stays busy while the dialog is open, which keeps other commands disabled, and
    // is released when the dialog closes.
    EXPECT_EQ(doc.m_nBusy, 1);
    // Positions count in the list as shown. With the hidden object listed, 0 and 2 are "a" and
    // "c".
    Choose({0, 2});
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(doc.m_nBusy, 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, (std::vector<CORVAObject*>{a, c}));

    // Cancel leaves the previous selection and runs nothing.
    doc.SelectObjectsAndRun("Object Color", {-1}, ProbeCommand, 1, 0);
    Choose({1}, false);
    EXPECT_EQ(runs.size(), 1u);
    // The cancelled choice was "b", so finding "a" and "c" shows that the selection is written on
    // confirmation and not before.
    EXPECT_EQ(doc.m_Selection1, (std::vector<CORVAObject*>{a, c}));

    // Mode 1 uses the single-object dialog.
    doc.SelectObjectsAndRun("Pick One", {-1}, ProbeCommand, 1, 1);
    ASSERT_NE(dynamic_cast<CObjectSelectionSinDlg*>(Dialog()), nullptr);
    EXPECT_EQ(Dialog()->GetTemplateId(), dlg::ObjectSelectionSinTemplate);
    EXPECT_EQ(Dialog()->selectionType, 1);
    Choose({1});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].first.size(), 1u);
}

TEST_F(SelectionTest, ObjectsThatLeftWhileTheDialogWasOpenAreDropped)
{
    TestObject* a = Add(kindTriMesh, "a");
    TestObject* b = Add(kindTriMesh, "b");
    doc.SelectObjectsAndRun("Hide Objects", {-1}, ProbeCommand, 1, 0);
    // The dialog was opened with both objects and still lists them. On confirmation, objects no
    // longer in the document are left out, so the command is not handed a dangling pointer.
    doc.m_Objects.DeleteById(a->GetId());
    Choose({0, 1});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, std::vector<CORVAObject*>{b});
}

TEST_F(SelectionTest, ShowAndHideModesOfferHiddenOrVisibleObjects)
{
    // Besides the plain visible mesh there are three objects to be passed over: "RetentionOffset"
    // once hidden and once visible, and a hidden but locked mesh.
    TestObject* shown = Add(kindTriMesh, "shown");
    Add(kindTriMesh, "RetentionOffset", 0);
    Add(kindTriMesh, "RetentionOffset", 1);
    Add(kindTriMesh, "locked", 0, 1);
    // Nothing hidden but the offset and a locked object: nothing to show.
    doc.SelectObjectsAndRun("Show Objects", {-1}, ProbeCommand, 1, 2);
    EXPECT_TRUE(runs.empty());
    TestObject* hidden = Add(kindTriMesh, "hidden", 0);
    // Mode 2 offers hidden objects. The new one is the single candidate, so it runs at once.
    doc.SelectObjectsAndRun("Show Objects", {-1}, ProbeCommand, 1, 2);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, std::vector<CORVAObject*>{hidden});
    // Mode 3 offers visible objects. The visible "RetentionOffset" is skipped by name, which
    // leaves "shown" alone.
    doc.SelectObjectsAndRun("Hide Objects", {-1}, ProbeCommand, 1, 3);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].first, std::vector<CORVAObject*>{shown});

    // With a second visible mesh there are two candidates, so the same call now opens the dialog.
    hidden->SetVisible(1);
    doc.SelectObjectsAndRun("Hide Objects", {-1}, ProbeCommand, 1, 3);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->selectionType, 3);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"shown ()", "hidden ()"}));
    Choose({1});
    EXPECT_EQ(runs.back().first, std::vector<CORVAObject*>{hidden});
}

TEST_F(SelectionTest, SecondStageExcludesTheFirstSelection)
{
    TestObject* a = Add(kindTriMesh, "a");
    TestObject* b = Add(kindTriMesh, "b");
    Add(kindTriMesh, "c");
    TestObject* d = Add(kindTriMesh, "d");
    // A two-stage command: the first pass gathers the second set itself.
    orvena::test::BindProbe(ProbeCommand + 1, [this](CORVADoc& d) {
        // The slot tells the passes apart. In slot 1 the command asks for the second set and
        // returns; in slot 2 both sets are ready. Without this test the second pass would start
        // another selection instead of recording the run.
        if (d.m_nSelectionSlot == 1) {
            // The last argument names the objects to exclude, here the first selection, so that no
            // object ends up in both sets.
            d.SelectObjectsAndRun("Select Nominal Surfaces", {2}, ProbeCommand + 1, 2, 0, &d.m_Selection1);
            return;
        }
        runs.push_back({d.m_nSelectionSlot, d.m_Selection1, d.m_Selection2});
    });
    doc.SelectObjectsAndRun("Select Measured", {2}, ProbeCommand + 1, 1, 0);
    // Confirming runs the command in slot 1, which opens the second dialog from within this call.
    Choose({0, 1});
    // The first dialog is gone; the second stage opened its own.
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->title, "Select Nominal Surfaces");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"c ()", "d ()"}));
    // Position 1 counts in the shortened list "c", "d" and so means "d", not "b".
    Choose({1});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].slot, 2);
    EXPECT_EQ(runs[0].first, (std::vector<CORVAObject*>{a, b}));
    EXPECT_EQ(runs[0].second, std::vector<CORVAObject*>{d});
    EXPECT_EQ(doc.m_nBusy, 0);

    // With one object left for the second set, it runs without a dialog.
    doc.SelectObjectsAndRun("Select Measured", {2}, ProbeCommand + 1, 1, 0);
    // Taking "a", "b" and "c" leaves "d" as the one candidate for slot 2, so both passes finish
    // within this call.
    Choose({0, 1, 2});
    // The fixture's destructor unregisters ProbeCommand alone, so this second binding has to be
    // removed here.
    CORVADispatcher::Unregister(ProbeCommand + 1);
    EXPECT_EQ(Dialog(), nullptr);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].second, std::vector<CORVAObject*>{d});
}

TEST_F(SelectionTest, ByDisplayModeAndByStatus)
{
    TestObject* flat = Add(kindTriMesh, "flat");
    flat->SetDisplayMode(dispShaded);
    TestObject* gouraud = Add(kindTriMesh, "gouraud");
    Add(kindPtCloud, "cloud");
    // Objects already in the requested display mode are not offered: "flat" is left out, and
    // "gouraud" remains as the single candidate.
    doc.SelectObjectsByDisplayMode("Draw Meshes Flat-Shaded", {15, 2, 0}, ProbeCommand, dispShaded);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, std::vector<CORVAObject*>{gouraud});

    TestObject* cast = Add(kindTriMesh, "FinalConstruction");
    cast->SetStatus("CastConst");
    TestObject* lockedCast = Add(kindTriMesh, "Piece");
    lockedCast->SetStatus("CastConst");
    lockedCast->m_nLockFlag = 1;
    // A leftover slot from some earlier command; the run below must report 1, so selecting by
    // status sets the slot itself.
    doc.m_nSelectionSlot = 3;
    // Both cast objects have the status, but the locked one is skipped, so the other runs without
    // a dialog.
    doc.SelectObjectsByStatus("Delete Objects", "CastConst", ProbeCommand, 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].slot, 1);
    EXPECT_EQ(runs[1].first, std::vector<CORVAObject*>{cast});

    // Only objects with a parameter record.
    doc.SelectObjectsWithParamsByStatus("Edit", "CastConst", ProbeCommand, 0);
    // The cast object has no parameter record yet, so it is no candidate and the count stays at 2.
    EXPECT_EQ(runs.size(), 2u);
    // Setting the record's type is enough for the object to count as having parameters.
    cast->m_ParamRecord.m_nType = 8;
    doc.SelectObjectsWithParamsByStatus("Edit", "CastConst", ProbeCommand, 0);
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(SelectionTest, ChooseObjectsModal)
{
    std::vector<CORVAObject*> out;
    // An empty document gives 0 without asking the user.
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {-1}, out), 0);
    TestObject* a = Add(kindTriMesh, "a", 1, 1);   // locked objects are offered
    // A single candidate is returned without a dialog, which is why no answer was queued for it.
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {-1}, out), 1);
    EXPECT_EQ(out, std::vector<CORVAObject*>{a});
    TestObject* b = Add(kindLine, "b");
    std::vector<ObjectSelectionRequest> requests;
    // Queues one answer for the next modal selection. Position and ok are captured by value
    // because the queued lambda runs after this call has returned; the request list lives for the
    // whole test and can be captured by reference.
    auto chooseAt = [&](size_t position, bool ok) {
        tools.services.ui.ExpectObjectSelection(
            [&, position, ok](const ObjectSelectionRequest& r, std::vector<int>& ids) {
                requests.push_back(r);
                ids.push_back(r.candidates.at(position).id);
                return ok;
            });
    };
    chooseAt(1, true);
    // Emptied before each further call, so the comparison sees just the objects chosen by that
    // call.
    out.clear();
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {2, 5}, out), 1);
    EXPECT_EQ(requests.back().templateId, dlg::ChooseObjTemplate);
    EXPECT_EQ(out, std::vector<CORVAObject*>{b});
    // The answer still supplies an id but reports a cancel, so the id must be ignored.
    chooseAt(0, false);
    out.clear();
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {-1}, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(SelectionTest, EnableIfObjectsOfKinds)
{
    struct Case {
        int busy;
        std::vector<int> kinds;
        bool enabled;
    };
    Add(kindTriMesh, "mesh");
    Add(kindPtCloud, "locked", 1, 1);
    // The unlocked mesh is what can enable the item: the kinds {17, 1} miss it, and the locked
    // cloud does not help. A busy document disables the item even when the kinds match.
    const Case cases[] = {{0, {-1}, true},
                          {1, {-1}, false},
                          {0, {17, 1}, false},
                          {0, {17, 1, 15, 2}, true},
                          {1, {17, 1, 15, 2}, false}};
    for (const Case& c : cases) {
        doc.m_nBusy = c.busy;
        // Made anew for each case, so enableSet cannot be left over from the previous one.
        CmdUI ui(1);
        doc.EnableIfObjectsOfKinds(c.kinds, ui);
        // The method has to give an answer in the disabled cases too, not just leave the item
        // untouched.
        EXPECT_TRUE(ui.enableSet);
        EXPECT_EQ(ui.enable, c.enabled) << "busy " << c.busy << " kinds " << c.kinds.size();
    }
}

}   // namespace

namespace {

// Two objects are needed here: a single candidate would be returned without asking, while two
// require a dialog that a document without a user interface cannot show. The result is the same as
// a cancel.
TEST(SelectionHeadless, WithoutAUserInterfaceTheChooserChoosesNothing)
{
    CORVADoc doc;
    doc.AddObject(nullptr, new TestObject, 0);
    doc.AddObject(nullptr, new TestObject, 0);
    std::vector<CORVAObject*> out;
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {-1}, out), 0);
    EXPECT_TRUE(out.empty());
}

}   // namespace
