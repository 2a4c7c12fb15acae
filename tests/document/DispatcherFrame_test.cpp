// The dispatcher's frame on cases bound here: how a run ends (the views'
// hints), the selection protocol that request cases share, selections whose
// objects left the document, leave-out by identity and the start-up check of
// the bindings.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "SelectionDialogPlay.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "document/CommandCase.h"
#include "objects/CORVAObject.h"
#include "objects/ObjectTestSupport.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/DocumentDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/DispatchProbe.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::document::CaseEnd;
using orvena::document::CasePattern;
using orvena::document::CaseRequest;
using orvena::document::CommandCase;
using orvena::document::LeaveOut;
using orvena::test::TestObject;
namespace dlg = orvena::document::dlg;

constexpr int List = CObjectSelectionDlg::IDC_LIST;

// Ids without a case of their own, bound here for the length of a test.
constexpr int LeaveId = 33687;
constexpr int ReturnId = 33688;
constexpr int ResultId = 33689;       // leaves for a result >= 0
constexpr int StagedId = 33690;       // one further group, one or more objects
constexpr int StagedOneId = 33694;    // one further group, exactly one object
constexpr int StagedToolId = 33695;   // opens a tool at its final stage
constexpr int ThreeStageId = 33680;
constexpr int NestedId = 33681;
constexpr int CheckedId = 33697;
constexpr int CheckedLegacyId = 33698;
// Left unbound in these tests. It lies between 32821 and 33700, the ids the first test treats as
// below and above the range, so it stands for a command in range that has no case.
constexpr int NoCaseId = 32824;

// The views as the tool tests have them, with every hint of every update.
class HintViews : public orvena::test::TestViewSet {
public:
    // Passes the update on to the base and then notes its hint, so a test can tell no update (an
    // empty list) from one update with hint 1 (a list holding a single 1) and from two.
    void UpdateAllViews(int hint) override
    {
        TestViewSet::UpdateAllViews(hint);
        hints.push_back(hint);
    }
    std::vector<int> hints;
};

// Builds a record without binding it. The ending text follows from the pattern alone and need not
// match the handler: ReturnId is bound with a Call record, so its text is "leaves", yet its
// handler returns CaseEnd::Return and no update is expected.
CommandCase Record(int id, CasePattern pattern, std::vector<CaseRequest> requests = {})
{
    CommandCase record;
    record.id = id;
    record.table = "probe";
    record.pattern = pattern;
    record.requests = std::move(requests);
    record.call = "Probe::Run";
    record.ending = pattern == CasePattern::Call ? "leaves" : "returns";
    return record;
}

// What a final stage saw.
struct FinalRun {
    int stage;
    // Copies of the pointer lists taken when the final stage ran, so later changes to the
    // document's selections don't alter them. The objects themselves are not copied.
    std::vector<CORVAObject*> first, second, third;
};

class FrameTest : public ::testing::Test {
protected:
    // Checks that the ids are free before a test binds them, because the destructor unregisters
    // whatever the test bound and would otherwise remove a case that belongs elsewhere. EXPECT is
    // used since a fatal assertion can't be used in a constructor.
    FrameTest()
    {
        doc.SetViewSet(&views);
        for (int id : {LeaveId, ReturnId, ResultId, StagedId, StagedOneId, StagedToolId, ThreeStageId, NestedId,
                       CheckedId, CheckedLegacyId, NoCaseId})
            EXPECT_FALSE(CORVADispatcher::IsRegistered(id)) << id << " is bound elsewhere";
    }
    // The handlers capture this fixture or locals of the test, so they must be gone from the
    // dispatcher before the members die. An id can be listed more than once, or be unregistered
    // already by its own case.
    ~FrameTest() override
    {
        for (int id : bound)
            CORVADispatcher::Unregister(id);
        if (log)
            GetMonitor()->CloseOutputWindow();
        // Members are destroyed in reverse order, so views goes before doc; the document must let
        // go of the view set here.
        doc.SetViewSet(nullptr);
    }

    // Use this instead of CORVADispatcher::Bind, so that the id is noted for the destructor. A
    // case bound by another route has to be added to the bound list by hand, as the start-up check
    // test does for CheckedLegacyId.
    void Bind(CommandCase record, CORVADispatcher::CaseHandler handler)
    {
        bound.push_back(record.id);
        CORVADispatcher::Bind(std::move(record), std::move(handler));
    }

    // A request case whose final stage records what it saw, then runs
    // `final` (default: leaves).
    void BindRecording(const CommandCase& record, std::function<CaseEnd(CORVADoc&)> final = {})
    {
        // Calling an empty std::function throws, so a missing final step is replaced by one that
        // leaves.
        if (!final)
            final = [](CORVADoc&) { return CaseEnd::Leave; };
        // The record goes in twice: once as the dispatcher's entry and once for the staged
        // handler, which asks the requests in it. The run is noted before the final step is
        // called, so it counts even when that step unbinds the case or opens a tool.
        Bind(record, CORVADispatcher::Staged(record, [this, final](CORVADoc& d) {
                 finals.push_back({d.m_nSelectionSlot, d.m_Selection1, d.m_Selection2, d.m_Selection3});
                 return final(d);
             }));
    }
    // One that asks for `kinds` at stage 1.
    void BindStaged(int id, std::vector<int> kinds, int mode, LeaveOut leaveOut,
                    std::function<CaseEnd(CORVADoc&)> final = {})
    {
        BindRecording(Record(id, CasePattern::Request,
                             {CaseRequest{1, "Select Second", std::move(kinds), mode, leaveOut}}),
                      std::move(final));
    }

    // The object is handed to the document, and tests delete it through m_Objects, not directly.
    // With visible 0 it stays out of the selection list until the ignore-hidden box is cleared.
    TestObject* Add(int kind, const std::string& name, int visible = 1)
    {
        auto* p = new TestObject(kind, dispMeshDefault);
        doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->SetVisible(visible);
        return p;
    }

    // Removes `p` and makes a new object of `kind` in its memory, which the
    // document then takes with an id of its own.
    TestObject* Reborn(TestObject* p, int kind)
    {
        // The id is read before the object is destroyed. RemoveById takes the object out without
        // freeing it, so its memory can be reused: the destructor is called by hand and placement
        // new builds another TestObject there. The result has the old address but a new id, which
        // is what tells a check by id from a check by pointer.
        const int oldId = p->GetId();
        CORVAObject* removed = doc.m_Objects.RemoveById(oldId);
        EXPECT_EQ(removed, p);
        p->~TestObject();
        auto* reborn = new (static_cast<void*>(p)) TestObject(kind, dispMeshDefault);
        doc.AddObject(nullptr, reborn, 0);
        EXPECT_NE(reborn->GetId(), oldId);
        return reborn;
    }

    // Stores `objects` as the selection of `stage`, as the gathering does.
    void Store(int stage, const std::vector<CORVAObject*>& objects)
    {
        // StoreSelection takes its target from the slot, so the slot is set first. It stays at
        // this stage afterwards; with several calls the last one decides, until Run sets it again.
        doc.m_nSelectionSlot = stage;
        doc.StoreSelection(objects);
    }

    // Sets both the command and the stage before dispatching, since a request that was asked
    // earlier has moved the slot on. The stage's selection must be stored beforehand, or the run
    // ends before the handler.
    void Run(int id, int stage)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = stage;
        DispatchCommand(&doc);
    }

    // Null both when nothing is open and when the current tool is of another kind, such as the
    // tool a final stage opened.
    CObjectSelectionDlg* Dialog() const { return dynamic_cast<CObjectSelectionDlg*>(views.Current()); }

    std::vector<std::string> Entries() const { return orvena::test::ListEntries(*Dialog()); }

    // Plays the user: selects the list entries at these positions and
    // confirms or cancels.
    void Choose(const std::vector<int>& positions, bool ok = true)
    {
        // A fatal assertion ends only this helper, not the test that called it, so callers that go
        // on to use the dialog check it themselves.
        CObjectSelectionDlg* d = Dialog();
        ASSERT_NE(d, nullptr) << "no selection dialog open";
        orvena::test::ChooseEntries(*d, positions, ok);
    }

    void CaptureLog()
    {
        // Closes a window that may already be open, so that the one opened next is the newest and
        // LastWindow returns it. The pointer is not owned; the destructor closes the window when
        // it is set.
        GetMonitor()->CloseOutputWindow();
        GetMonitor()->OpenOutputWindow();
        log = services.ui.LastWindow();
    }

    orvena::platform::testing::TestServices services;
    CORVAApp app;
    CORVADoc doc;
    HintViews views;
    // Makes objects built during the test see this document, view and application, so it is
    // declared after them and ends before them. Tests that name a local variable record hide this
    // member.
    CORVAAfxObject::ScopedOverride record{&doc, &views.views[0], &app};
    std::vector<int> bound;
    std::vector<FinalRun> finals;
    orvena::platform::testing::ScriptedUi::Window* log = nullptr;
};

TEST_F(FrameTest, EachRunEndsWithOneUpdateWhenItLeavesAndNoneWhenItReturns)
{
    struct Row {
        const char* what;
        int id;
        int stage;
        int primary;     // meshes stored at stage 1
        int secondary;   // clouds stored at stage 2
        int lines;       // the request's candidates in the document
        int result;
        std::vector<int> hints;
        int runs;   // of the case's handler (the final stage included)
        int stageAfter;
        std::string logLine;
    };
    // In "request with one candidate" the run starts at stage 1 with one mesh stored and one line
    // in the document. The line is taken without a dialog and the case is dispatched again at
    // stage 2. That nested run calls the handler and leaves, the asking run returns, so the row
    // expects one handler run, one hint and stage 2. Without a line there is nothing to dispatch:
    // no hint, and the stage stays 1.
    const Row rows[] = {
        {"below the range", 32821, 1, 1, 0, 0, 0, {1}, 0, 1, ""},
        {"no case", NoCaseId, 1, 1, 0, 0, 0, {1}, 0, 1, ""},
        {"above the range", 33700, 1, 1, 0, 0, 0, {1}, 0, 1, ""},
        {"leaves", LeaveId, 1, 1, 0, 0, 0, {1}, 1, 1, ""},
        {"returns", ReturnId, 1, 1, 0, 0, 0, {}, 1, 1, ""},
        {"result 0 leaves", ResultId, 1, 1, 0, 0, 0, {1}, 1, 1, ""},
        {"result -1 returns", ResultId, 1, 1, 0, 0, -1, {}, 1, 1, ""},
        {"nothing selected", LeaveId, 1, 0, 0, 0, 0, {1}, 0, 1, "Command 33687: nothing selected at stage 1"},
        {"request without a candidate", StagedId, 1, 1, 0, 0, 0, {}, 0, 1, ""},
        {"request with one candidate", StagedId, 1, 1, 0, 1, 0, {1}, 1, 2, ""},
        {"final stage", StagedId, 2, 1, 1, 0, 0, {1}, 1, 2, ""},
        {"final stage, nothing further",
         StagedId,
         2,
         1,
         0,
         0,
         0,
         {1},
         0,
         2,
         "Command 33690: nothing selected at stage 2"},
        {"stage past the last request", StagedId, 3, 1, 1, 0, 0, {1}, 0, 3, ""},
    };
    int runs = 0;
    int result = 0;
    const auto counted = [&runs](CaseEnd end) {
        return [&runs, end](CORVADoc&) {
            ++runs;
            return end;
        };
    };
    // These two handlers would return and so give no update. The single update their rows expect,
    // with zero runs, shows that an id outside the range ends the run without reaching its
    // handler, although one is bound.
    Bind(Record(32821, CasePattern::Call), counted(CaseEnd::Return));
    Bind(Record(33700, CasePattern::Call), counted(CaseEnd::Return));
    Bind(Record(LeaveId, CasePattern::Call), counted(CaseEnd::Leave));
    Bind(Record(ReturnId, CasePattern::Call), counted(CaseEnd::Return));
    // Reads result by reference, so each row sets what the same bound handler computes: 0 leaves
    // and gives an update, -1 returns and gives none.
    Bind(Record(ResultId, CasePattern::Call), [&](CORVADoc&) {
        ++runs;
        return result >= 0 ? CaseEnd::Leave : CaseEnd::Return;
    });
    BindStaged(StagedId, {kindLine}, 0, LeaveOut::Primary, [&runs](CORVADoc&) {
        ++runs;
        return CaseEnd::Leave;
    });
    CaptureLog();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The selections are emptied before their objects are deleted, so that no stored pointer
        // outlives its object.
        doc.ClearSelections();
        doc.m_Objects.DeleteAll();
        views.hints.clear();
        log->text.clear();
        runs = 0;
        result = row.result;
        std::vector<CORVAObject*> primary, secondary;
        for (int i = 0; i < row.primary; ++i)
            primary.push_back(Add(kindTriMesh, "mesh"));
        for (int i = 0; i < row.secondary; ++i)
            secondary.push_back(Add(kindPtCloud, "cloud"));
        for (int i = 0; i < row.lines; ++i)
            Add(kindLine, "line");
        Store(1, primary);
        // Stores an empty list too, which is the state the row "final stage, nothing further"
        // needs: stage 2 is asked for, nothing is there, and the log line names that stage.
        Store(2, secondary);

        Run(row.id, row.stage);
        EXPECT_EQ(views.hints, row.hints);
        EXPECT_EQ(runs, row.runs);
        EXPECT_EQ(doc.m_nCommandId, row.id);
        EXPECT_EQ(doc.m_nSelectionSlot, row.stageAfter);
        EXPECT_EQ(Dialog(), nullptr);
        if (row.logLine.empty())
            EXPECT_EQ(log->text.find("nothing selected"), std::string::npos);
        else
            EXPECT_NE(log->text.find(row.logLine), std::string::npos) << log->text;
    }
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(FrameTest, ARequestOpensItsDialogForOneCandidateOnlyWithForceObjSel)
{
    struct Row {
        const char* what;
        int id;
        int lines;
        int force;
        int templateId;   // 0: no dialog, the nested dispatch ran
    };
    // The dialog is skipped only for one candidate with the setting at 0. Mode 0 selects the
    // template for several objects and mode 1 the one for exactly one, whatever the number of
    // candidates.
    const Row rows[] = {
        {"one, several objects", StagedId, 1, 0, 0},
        {"one, exactly one object", StagedOneId, 1, 0, 0},
        {"one, forced, several objects", StagedId, 1, 1, dlg::ObjectSelectionTemplate},
        {"one, forced, exactly one object", StagedOneId, 1, 1, dlg::ObjectSelectionSinTemplate},
        {"two, several objects", StagedId, 2, 0, dlg::ObjectSelectionTemplate},
        {"two, exactly one object", StagedOneId, 2, 0, dlg::ObjectSelectionSinTemplate},
    };
    BindStaged(StagedId, {kindLine}, 0, LeaveOut::None);
    BindStaged(StagedOneId, {kindLine}, 1, LeaveOut::None);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        doc.ClearSelections();
        doc.m_Objects.DeleteAll();
        views.hints.clear();
        finals.clear();
        // Written for each row, because the setting would otherwise carry over from the row
        // before.
        services.profile.WriteInt("Settings", "ForceObjSel", row.force);
        TestObject* mesh = Add(kindTriMesh, "mesh");
        std::vector<CORVAObject*> lines;
        for (int i = 0; i < row.lines; ++i)
            lines.push_back(Add(kindLine, "line"));
        Store(1, {mesh});
        Run(row.id, 1);
        if (row.templateId == 0) {
            EXPECT_EQ(Dialog(), nullptr);
            ASSERT_EQ(finals.size(), 1u);
            EXPECT_EQ(finals[0].second, std::vector<CORVAObject*>{lines[0]});
            EXPECT_EQ(views.hints, std::vector<int>{1});
            continue;
        }
        ASSERT_NE(Dialog(), nullptr);
        EXPECT_EQ(Dialog()->GetTemplateId(), row.templateId);
        EXPECT_EQ(dynamic_cast<CObjectSelectionSinDlg*>(Dialog()) != nullptr,
                  row.templateId == dlg::ObjectSelectionSinTemplate);
        EXPECT_EQ(Dialog()->GetWindow()->GetCaption(), "Select Second");
        EXPECT_EQ(doc.m_nCommandId, row.id);
        // The slot moves on to the stage being asked for before the user answers, so that
        // confirming stores the choice there and dispatches the same command again.
        EXPECT_EQ(doc.m_nSelectionSlot, 2);
        EXPECT_EQ(doc.m_nBusy, 1);
        EXPECT_TRUE(finals.empty());
        EXPECT_TRUE(views.hints.empty()) << "the asking case returns";
        // Picks the last entry: position 0 with one line, position 1 with two. With two lines this
        // also shows that the chosen object is stored and not simply the first.
        Choose({row.lines - 1});
        EXPECT_EQ(Dialog(), nullptr);
        EXPECT_EQ(doc.m_nBusy, 0);
        ASSERT_EQ(finals.size(), 1u);
        EXPECT_EQ(finals[0].stage, 2);
        EXPECT_EQ(finals[0].first, std::vector<CORVAObject*>{mesh}) << "the primary selection stays";
        EXPECT_EQ(finals[0].second, std::vector<CORVAObject*>{lines.back()});
        EXPECT_EQ(views.hints, std::vector<int>{1});
    }
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(FrameTest, CancelAndAnEmptyOkRunNothingAndKeepTheStoredCommand)
{
    BindStaged(StagedId, {kindLine}, 0, LeaveOut::None);
    TestObject* mesh = Add(kindTriMesh, "mesh");
    TestObject* cloud = Add(kindPtCloud, "cloud");
    Add(kindLine, "a");
    Add(kindLine, "b");
    // A selection from earlier is put at stage 2 so that an unwanted store would be visible. The
    // slot does move to 2 while asking and is not set back by cancelling, but the cloud must still
    // be there.
    Store(2, {cloud});
    Store(1, {mesh});
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK with nothing chosen" : "Cancel");
        Run(StagedId, 1);
        ASSERT_NE(Dialog(), nullptr);
        Choose({}, ok);
        EXPECT_EQ(Dialog(), nullptr);
        EXPECT_EQ(doc.m_nBusy, 0);
        EXPECT_TRUE(finals.empty());
        EXPECT_TRUE(views.hints.empty());
        EXPECT_EQ(doc.m_nCommandId, StagedId);
        EXPECT_EQ(doc.m_nSelectionSlot, 2);
        EXPECT_EQ(doc.m_Selection1, std::vector<CORVAObject*>{mesh});
        EXPECT_EQ(doc.m_Selection2, std::vector<CORVAObject*>{cloud}) << "no new choice was stored";
        doc.m_nSelectionSlot = 1;
    }
}

TEST_F(FrameTest, AConfirmedDialogLeavesTheCasesToolCurrentAndBusy)
{
    CInteractionDlg* tool = nullptr;
    // Runs inside the selection dialog's own end. The new tool becomes current while the old
    // dialog is still closing, so closing must not detach whatever is current by then, nor clear
    // the busy state that now belongs to the tool.
    BindStaged(StagedToolId, {kindLine}, 0, LeaveOut::None, [&tool](CORVADoc& d) {
        tool = new CInteractionDlg(CInteractionDlg::EmptyTemplate);
        tool->SetObjectList(d.m_Selection2);
        tool->Create(CInteractionDlg::EmptyTemplate);
        return CaseEnd::Return;
    });
    TestObject* mesh = Add(kindTriMesh, "mesh");
    TestObject* a = Add(kindLine, "a");
    TestObject* b = Add(kindLine, "b");
    Store(1, {mesh});
    Run(StagedToolId, 1);
    CObjectSelectionDlg* selection = Dialog();
    ASSERT_NE(selection, nullptr);
    Choose({0, 1});
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(views.Current(), tool) << "the selection dialog's end left the new tool attached";
    EXPECT_EQ(doc.m_nBusy, 1);
    EXPECT_EQ(tool->GetObjectList(), (std::vector<CORVAObject*>{a, b}));
    EXPECT_TRUE(views.hints.empty()) << "a tool case returns";
    tool->OnCancel();
    EXPECT_EQ(views.Current(), nullptr);
    EXPECT_EQ(doc.m_nBusy, 0);
}

TEST_F(FrameTest, ANestedDispatchHasItsOwnAlgorithmObjects)
{
    // A case's algorithm object, made for one run.
    struct Algorithm {
        int partialTracking = 0;
    };
    std::vector<const Algorithm*> alive;
    std::vector<int> flagsSeen;
    bool distinct = false;
    const CommandCase record = Record(NestedId, CasePattern::Request,
                                      {CaseRequest{1, "Select Second", {kindLine}, 0, LeaveOut::None}});
    // The record is captured by value because the handler hands it to Ask itself instead of going
    // through Staged. The single line makes Ask dispatch at once, so the second run starts while
    // the first is still on the stack.
    Bind(record, [&, record](CORVADoc& d) {
        Algorithm algorithm;
        alive.push_back(&algorithm);
        if (alive.size() == 2)
            distinct = alive[0] != alive[1];
        flagsSeen.push_back(algorithm.partialTracking);
        // Set before Ask on purpose: if both runs shared one object, the nested run would read 1
        // here and flagsSeen would be 0, 1 instead of 0, 0.
        algorithm.partialTracking = 1;
        const CaseEnd end = d.m_nSelectionSlot == 1 ? CORVADispatcher::Ask(d, record) : CaseEnd::Leave;
        alive.pop_back();
        return end;
    });
    Store(1, {Add(kindTriMesh, "mesh")});
    Add(kindLine, "line");
    views.hints.clear();
    Run(NestedId, 1);
    // Two runs, the second inside the first; each began with a fresh object.
    EXPECT_EQ(flagsSeen, (std::vector<int>{0, 0}));
    EXPECT_TRUE(distinct);
    EXPECT_TRUE(alive.empty());
    EXPECT_EQ(views.hints, std::vector<int>{1}) << "one update in all, from the nested run";
}

// Selections whose objects leave the document: the staged case asks for
// lines, one or more, after the meshes a and b; c and d are lines.
class FrameStaleSelectionTest : public FrameTest {
protected:
    void SetUpScene(LeaveOut leaveOut)
    {
        BindStaged(StagedId, {kindLine}, 0, leaveOut);
        a = Add(kindTriMesh, "a");
        b = Add(kindTriMesh, "b");
        c = Add(kindLine, "c");
        d = Add(kindLine, "d");
    }

    // After DeleteById such a pointer still holds the old address and must not be followed; take
    // the id before deleting. After Reborn it points to the new object.
    TestObject* a = nullptr;
    TestObject* b = nullptr;
    TestObject* c = nullptr;
    TestObject* d = nullptr;
};

TEST_F(FrameStaleSelectionTest, AnObjectDeletedWhileTheSecondDialogIsOpenIsNeitherUsedNorRead)
{
    // The primary selection is left out: its copy must not be read either.
    SetUpScene(LeaveOut::Primary);
    // Hidden, so the list shows c and d at first, which is enough to open the dialog. Clearing the
    // ignore-hidden box and sending its notification fills the list again with e added.
    TestObject* e = Add(kindLine, "e", 0);

    // Chosen before it went: OK stores only what is still there.
    Store(1, {a, b});
    Run(StagedId, 1);
    ASSERT_NE(Dialog(), nullptr);
    Dialog()->GetWindow()->SetCheck(CObjectSelectionDlg::IDC_IGNORE_HIDDEN, 0);
    Dialog()->OnCommand(CObjectSelectionDlg::IDC_IGNORE_HIDDEN, NotifyClicked);
    ASSERT_EQ(Entries(), (std::vector<std::string>{"c ()", "d ()", "e ()"}));
    CToolWindow* w = Dialog()->GetWindow();
    for (int i = 0; i < 3; ++i)
        w->SetItemSelected(List, i, true);
    Dialog()->OnCommand(List, NotifySelChange);
    // Both go after they were chosen: d from the open list and a from the stored primary
    // selection. OK must drop them, leaving c and e at stage 2 and b at stage 1.
    doc.m_Objects.DeleteById(d->GetId());
    doc.m_Objects.DeleteById(a->GetId());
    Dialog()->OnOK();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].first, std::vector<CORVAObject*>{b});
    EXPECT_EQ(finals[0].second, (std::vector<CORVAObject*>{c, e}));

    // Gone before the list was filled again: no entry, nothing to pick.
    TestObject* f = Add(kindLine, "f");
    Store(1, {b});
    Run(StagedId, 1);
    ASSERT_NE(Dialog(), nullptr);
    doc.m_Objects.DeleteById(f->GetId());
    Dialog()->GetWindow()->SetCheck(CObjectSelectionDlg::IDC_IGNORE_HIDDEN, 0);
    Dialog()->OnCommand(CObjectSelectionDlg::IDC_IGNORE_HIDDEN, NotifyClicked);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"c ()", "e ()"}));
    // The hidden e is in the list but not among the objects the view can pick, so the two sets
    // differ on purpose.
    EXPECT_EQ(Dialog()->objects, std::vector<CORVAObject*>{c}) << "the view picks among live objects only";
    Dialog()->OnCommand(CObjectSelectionDlg::IDC_SELECT_ALL, NotifyClicked);
    Dialog()->OnOK();
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[1].second, (std::vector<CORVAObject*>{c, e}));

    // Gone before a click in the view: the pick passes it over.
    views.Main().LookDownZ(0.0f, 0.0f, 10.0f, 100, 100);
    TestObject* g = Add(kindLine, "g");
    TestObject* h = Add(kindLine, "h");
    // The smallest pick result wins. With g at 0.5 deleted before the click, h at 1.0 is hit ahead
    // of c at 2.0. Had g stayed in the pick list, the click would have read a deleted object.
    g->pickResult = 0.5f;
    h->pickResult = 1.0f;
    c->pickResult = 2.0f;
    Store(1, {b});
    Run(StagedId, 1);
    ASSERT_NE(Dialog(), nullptr);
    ASSERT_EQ(Dialog()->objects, (std::vector<CORVAObject*>{c, g, h}));
    doc.m_Objects.DeleteById(g->GetId());
    Dialog()->PickAndNotify(50, 50, MouseKeyLeft);
    EXPECT_EQ(Dialog()->objects, (std::vector<CORVAObject*>{c, h}));
    EXPECT_EQ(views.selected, std::vector<uint32_t>{static_cast<uint32_t>(h->GetId())});
    Dialog()->OnOK();
    ASSERT_EQ(finals.size(), 3u);
    EXPECT_EQ(finals[2].second, std::vector<CORVAObject*>{h});
}

TEST_F(FrameStaleSelectionTest, AnObjectRebornAtTheSameAddressIsDroppedById)
{
    SetUpScene(LeaveOut::None);
    Store(1, {a, b});
    Store(2, {c});
    // Selection 1 was stored with the old id of a. The address in it is valid again, but the
    // object there has another id, so the entry is dropped and only b is left.
    TestObject* reborn = Reborn(a, kindTriMesh);
    Run(StagedId, 2);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].first, std::vector<CORVAObject*>{b});
    EXPECT_EQ(finals[0].second, std::vector<CORVAObject*>{c});
    EXPECT_EQ(doc.m_Selection1, std::vector<CORVAObject*>{b});

    // The same while the second stage's dialog is open: the new object is
    // neither listed nor stored.
    Store(1, {reborn});
    Run(StagedId, 1);
    ASSERT_NE(Dialog(), nullptr);
    Dialog()->OnCommand(CObjectSelectionDlg::IDC_SELECT_ALL, NotifyClicked);
    TestObject* line = Reborn(c, kindLine);
    line->SetName("reborn");
    // The box is set here only so that its notification fills the list again. Choosing by hand
    // from position 0 then gives d, since the line reborn in the place of c is not listed although
    // it is a visible line.
    Dialog()->GetWindow()->SetCheck(CObjectSelectionDlg::IDC_IGNORE_HIDDEN, 1);
    Dialog()->OnCommand(CObjectSelectionDlg::IDC_IGNORE_HIDDEN, NotifyClicked);
    EXPECT_EQ(Entries(), std::vector<std::string>{"d ()"});
    Choose({0});
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[1].second, std::vector<CORVAObject*>{d});
}

// An operation that takes an object out of a stored selection (a kind
// conversion does) leaves the rest checked; an entry written by hand is
// taken as it stands.
TEST_F(FrameStaleSelectionTest, AStoredSelectionEditedAfterwardsIsStillCheckedEntryByEntry)
{
    SetUpScene(LeaveOut::None);
    TestObject* mesh = Add(kindTriMesh, "mesh");
    Store(1, {a, b, mesh});
    Store(2, {c});
    // Erasing shifts the entries, so an id kept by position would be compared with the wrong
    // object. The list goes from a, b, mesh to b, mesh and then b, mesh, handWritten; b was
    // deleted and is dropped, mesh still matches its own id, and handWritten has no stored id to
    // check.
    doc.m_Selection1.erase(doc.m_Selection1.begin());   // a taken out by an operation
    doc.m_Objects.DeleteById(b->GetId());
    TestObject handWritten(kindTriMesh, dispMeshDefault);
    doc.m_Selection1.push_back(&handWritten);
    Run(StagedId, 2);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].first, (std::vector<CORVAObject*>{mesh, &handWritten}));
    EXPECT_EQ(finals[0].second, std::vector<CORVAObject*>{c});
    // handWritten lives on this function's stack and dies before the document does, so the list
    // must not keep its address.
    doc.m_Selection1.clear();
}

TEST_F(FrameTest, LeaveOutIsByIdentity)
{
    // Three meshes alike in everything but their identity.
    const CommandCase record =
        Record(ThreeStageId, CasePattern::Request,
               {CaseRequest{1, "Select Second", {kindTriMesh}, 0, LeaveOut::Primary},
                CaseRequest{2, "Select Third", {kindTriMesh}, 0, LeaveOut::PrimaryAndSecondary}});
    BindRecording(record);
    TestObject* first = Add(kindTriMesh, "jaw");
    TestObject* twin = Add(kindTriMesh, "jaw");
    TestObject* triplet = Add(kindTriMesh, "jaw");
    // Gives the three the same status as well as the same name and kind, so that only the object
    // itself can tell them apart.
    for (TestObject* p : {first, twin, triplet})
        p->SetStatus("Imported");
    Store(1, {first});
    Run(ThreeStageId, 1);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_EQ(Dialog()->candidates, (std::vector<CORVAObject*>{twin, triplet}));
    // Position 0 is twin. The next request leaves out first and twin, which leaves triplet alone,
    // so the case goes straight to stage 3 without a second dialog.
    Choose({0});
    // The third request leaves out both groups: one candidate, run at once.
    EXPECT_EQ(Dialog(), nullptr);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].stage, 3);
    EXPECT_EQ(finals[0].first, std::vector<CORVAObject*>{first});
    EXPECT_EQ(finals[0].second, std::vector<CORVAObject*>{twin});
    EXPECT_EQ(finals[0].third, std::vector<CORVAObject*>{triplet});
    EXPECT_EQ(views.hints, std::vector<int>{1});
}

TEST_F(FrameTest, TheThirdStagesDialogOpensOnceTheSecondStagesIsGone)
{
    const CommandCase record = Record(ThreeStageId, CasePattern::Request,
                                      {CaseRequest{1, "Select Second", {kindLine}, 0, LeaveOut::None},
                                       CaseRequest{2, "Select Third", {kindPtCloud}, 1, LeaveOut::None}});
    BindRecording(record);
    TestObject* mesh = Add(kindTriMesh, "mesh");
    Add(kindLine, "a");
    TestObject* b = Add(kindLine, "b");
    Add(kindPtCloud, "c");
    TestObject* d = Add(kindPtCloud, "d");
    Store(1, {mesh});
    Run(ThreeStageId, 1);
    CObjectSelectionDlg* second = Dialog();
    ASSERT_NE(second, nullptr);
    Choose({1});
    // The second stage asked from inside the first dialog's end: its own
    // dialog is current and the document busy once the first is gone.
    CObjectSelectionDlg* third = Dialog();
    ASSERT_NE(third, nullptr);
    EXPECT_NE(dynamic_cast<CObjectSelectionSinDlg*>(third), nullptr);
    EXPECT_EQ(third->GetWindow()->GetCaption(), "Select Third");
    // One, not two or zero: the first dialog's end has given up its share and the third stage's
    // dialog holds its own.
    EXPECT_EQ(doc.m_nBusy, 1);
    EXPECT_EQ(doc.m_nSelectionSlot, 3);
    EXPECT_TRUE(finals.empty());
    EXPECT_TRUE(views.hints.empty());
    Choose({1});
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(doc.m_nBusy, 0);
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].first, std::vector<CORVAObject*>{mesh});
    EXPECT_EQ(finals[0].second, std::vector<CORVAObject*>{b});
    EXPECT_EQ(finals[0].third, std::vector<CORVAObject*>{d});
    EXPECT_EQ(views.hints, std::vector<int>{1});
}

TEST_F(FrameTest, ACaseThatUnbindsItselfInItsNestedRunEndsSafely)
{
    // The asking run's record and handler stay alive until it has returned
    // (the sanitizer build would see them freed).
    BindStaged(StagedId, {kindLine}, 0, LeaveOut::None, [](CORVADoc&) {
        // Removes the entry while two runs of it are on the stack, the asking one and this nested
        // one. The destructor later unregisters the same id again.
        CORVADispatcher::Unregister(StagedId);
        return CaseEnd::Leave;
    });
    Store(1, {Add(kindTriMesh, "mesh")});
    Add(kindLine, "line");
    Run(StagedId, 1);
    EXPECT_EQ(finals.size(), 1u);
    EXPECT_FALSE(CORVADispatcher::IsRegistered(StagedId));
    EXPECT_EQ(views.hints, std::vector<int>{1});
    Run(StagedId, 1);   // now without a case: the update alone
    EXPECT_EQ(finals.size(), 1u);
    EXPECT_EQ(views.hints, (std::vector<int>{1, 1}));
}

TEST_F(FrameTest, TheStartUpCheckNamesUnboundAndTwiceBoundIds)
{
    ASSERT_EQ(CORVADispatcher::BindCount(CheckedId), 0);
    ASSERT_EQ(CORVADispatcher::BindCount(CheckedLegacyId), 0);
    EXPECT_EQ(CORVADispatcher::CheckBindings({CheckedId}), std::vector<std::string>{"Command 33697 is not bound"});

    int which = 0;
    // Not const, because the call text is changed below to tell the second binding's record from
    // the first.
    CommandCase record = Record(CheckedId, CasePattern::Request,
                                {CaseRequest{1, "Select Nominal", {kindPlane, kindCylinder}, 1, LeaveOut::Primary}});
    Bind(record, [&which](CORVADoc&) {
        which = 1;
        return CaseEnd::Leave;
    });
    EXPECT_EQ(CORVADispatcher::BindCount(CheckedId), 1);
    EXPECT_TRUE(CORVADispatcher::CheckBindings({CheckedId}).empty());
    const CommandCase* stored = CORVADispatcher::Record(CheckedId);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->table, "probe");
    ASSERT_EQ(stored->requests.size(), 1u);
    EXPECT_EQ(stored->requests[0].kinds, (std::vector<int>{kindPlane, kindCylinder}));
    EXPECT_EQ(stored->requests[0].mode, 1);

    // A second binding replaces the first and fails the check.
    record.call = "Probe::Again";
    Bind(record, [&which](CORVADoc&) {
        which = 2;
        return CaseEnd::Leave;
    });
    // Binds without the fixture's Bind, so its id is noted by hand below. Bound once, it adds no
    // message to the check, while the messages for the other two ids come in the order the ids
    // were given.
    orvena::test::BindProbe(CheckedLegacyId, [](CORVADoc&) {});
    EXPECT_EQ(CORVADispatcher::BindCount(CheckedId), 2);
    bound.push_back(CheckedLegacyId);
    EXPECT_EQ(CORVADispatcher::CheckBindings({CheckedId, CheckedLegacyId, NoCaseId}),
              (std::vector<std::string>{"Command 33697 is bound 2 times", "Command 32824 is not bound"}));
    EXPECT_EQ(CORVADispatcher::Record(CheckedId)->call, "Probe::Again");
    // Without a stored object the run would end with "nothing selected" before the handler, and
    // which would stay 0.
    Store(1, {Add(kindTriMesh, "mesh")});
    Run(CheckedId, 1);
    EXPECT_EQ(which, 2);

    // A second program start in the same process counts its own bindings:
    // the built-in table's once, the libraries' afresh.
    CORVADispatcher::BeginStartUp();
    EXPECT_EQ(CORVADispatcher::BindCount(CheckedId), 0);
    EXPECT_EQ(CORVADispatcher::BindCount(33054), 1) << "a built-in case";
    // CheckedId had been bound twice, but the count restarted at 0, so this one binding makes it 1
    // and the check passes.
    Bind(record, [](CORVADoc&) { return CaseEnd::Leave; });
    EXPECT_TRUE(CORVADispatcher::CheckBindings({CheckedId, 33054}).empty());
}

}   // namespace
