// The object selection dialogs as tools: the kind filter, clicks in the
// view, the highlight of the chosen objects, the double click and the
// single-object rules, played through the headless window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "objects/ObjectTestSupport.h"
#include "support/DispatchProbe.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::TestObject;
using Dlg = CObjectSelectionDlg;

// Drives the object selection dialogs from opening to confirm or cancel and checks the list, the
// view highlight and the objects passed on. The fixture fills a document with four objects and
// registers a probe under the document's current command id, so a confirmed dialog shows up as one
// new entry in runs and a cancelled one leaves runs unchanged. The tests act through window state
// plus OnCommand, through picks or through double clicks, then read the result back from the
// window, the views and runs. Once a dialog has been confirmed or cancelled, they no longer touch
// its pointer.
constexpr int ProbeCommand = 33692;   // an id without a case

class ObjectSelectionTest : public ::testing::Test {
protected:
    // The four objects cover the filter cases: a and c are visible and unlocked, b is hidden, d is
    // visible but locked. With the default filter the list therefore holds a as entry 0 and c as
    // entry 1, which the index checks below rely on. Slot 1 matches the m_Selection1 that the
    // probe records.
    ObjectSelectionTest()
    {
        a = Add(kindTriMesh, "a");
        b = Add(kindPtCloud, "b", 0);
        c = Add(kindLine, "c");
        d = Add(kindTriMesh, "d", 1, 1);
        orvena::test::BindProbe(ProbeCommand, [this](CORVADoc& doc) { runs.push_back(doc.m_Selection1); });
        tools.doc.m_nCommandId = ProbeCommand;
        tools.doc.m_nSelectionSlot = 1;
    }
    // The probe captures this, so it has to leave the dispatcher before the fixture is gone;
    // otherwise a later dispatch of the id would call into a destroyed object.
    ~ObjectSelectionTest() override { CORVADispatcher::Unregister(ProbeCommand); }

    TestObject* Add(int kind, const std::string& name, int visible = 1, int locked = 0)
    {
        auto* p = new TestObject(kind);
        tools.doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->SetVisible(visible);
        p->m_nLockFlag = locked;
        return p;
    }

    // Hands over all four objects, hidden and locked ones included, so any narrowing seen in the
    // list is the dialog's own work. The title, type and candidates are set before Create.
    template <class T = Dlg>
    T* Open(int selectionType)
    {
        auto* dlg = new T;
        dlg->title = "Hide Objects";
        dlg->selectionType = selectionType;
        dlg->SetCandidates({a, b, c, d});
        dlg->Create(T::IDD);
        dlg->ShowWindow();
        return dlg;
    }

    std::vector<std::string> Entries(const Dlg* dlg) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < dlg->GetWindow()->GetItemCount(Dlg::IDC_LIST); ++i)
            names.push_back(dlg->GetWindow()->GetItemString(Dlg::IDC_LIST, i));
        return names;
    }
    std::vector<std::string> Show(const Dlg* dlg) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < dlg->GetWindow()->GetItemCount(Dlg::IDC_SHOW); ++i)
            names.push_back(dlg->GetWindow()->GetItemString(Dlg::IDC_SHOW, i));
        return names;
    }
    // Gives one flag per list entry in list order, not per candidate: {false, true} under the
    // default filter means that c is selected, not b.
    std::vector<bool> Selected(const Dlg* dlg) const
    {
        std::vector<bool> selected;
        for (int i = 0; i < dlg->GetWindow()->GetItemCount(Dlg::IDC_LIST); ++i)
            selected.push_back(dlg->GetWindow()->IsItemSelected(Dlg::IDC_LIST, i));
        return selected;
    }
    void Pick(Dlg* dlg, CORVAObject* object, int flags = MouseKeyLeft)
    {
        const float hit[3] = {0.0f, 0.0f, 0.0f};
        dlg->OnObjectPicked(object, -1, -1, hit, flags);
    }
    static std::vector<uint32_t> Ids(std::initializer_list<const CORVAObject*> objects)
    {
        std::vector<uint32_t> ids;
        for (const CORVAObject* o : objects)
            ids.push_back(static_cast<uint32_t>(o->GetId()));
        return ids;
    }

    orvena::test::ToolDocument tools;
    TestObject *a, *b, *c, *d;
    // One element per run of the probe command. The selection is copied at that moment, so later
    // changes to the document's vector don't alter what was recorded.
    std::vector<std::vector<CORVAObject*>> runs;
};

TEST_F(ObjectSelectionTest, TheKindFilterListsMatchingEntriesAndTheViewPicksOnlyVisibleOnes)
{
    Dlg* dlg = Open(0);
    EXPECT_EQ(dlg->GetWindow()->GetCaption(), "Hide Objects");
    // Categories with at least one candidate (the locked mesh counts), in table order.
    EXPECT_EQ(Show(dlg), (std::vector<std::string>{"All Objects", "Pointclouds", "Triangle Meshes",
                                                   "Geometric Primitives", "Curves"}));
    // Locked objects are never listed, hidden ones only without "Ignore Hidden Objects".
    EXPECT_EQ(Entries(dlg), (std::vector<std::string>{"a ()", "c ()"}));
    // The objects member holds what can be picked in the view, which at this point equals the
    // listed entries.
    EXPECT_EQ(dlg->objects, (std::vector<CORVAObject*>{a, c}));

    // The filter starts collapsed; its button opens it.
    EXPECT_EQ(dlg->GetWindow()->GetItemText(Dlg::IDC_FILTER), "Filter >>");
    EXPECT_FALSE(dlg->GetWindow()->IsControlEnabled(Dlg::IDC_SHOW));
    dlg->OnCommand(Dlg::IDC_FILTER, NotifyClicked);
    EXPECT_EQ(dlg->GetWindow()->GetItemText(Dlg::IDC_FILTER), "<< Filter");
    EXPECT_TRUE(dlg->GetWindow()->IsControlEnabled(Dlg::IDC_SHOW));
    EXPECT_TRUE(dlg->GetWindow()->IsControlEnabled(Dlg::IDC_IGNORE_HIDDEN));

    // Setting the item only changes the window; the notification on the next line makes the dialog
    // react. Entry 4 is "Curves", counting "All Objects" as 0, and leaves only c.
    dlg->GetWindow()->SetCurrentItem(Dlg::IDC_SHOW, 4);
    dlg->OnCommand(Dlg::IDC_SHOW, NotifySelChange);
    EXPECT_EQ(dlg->kindFilter, 4);
    EXPECT_EQ(Entries(dlg), std::vector<std::string>{"c ()"});
    EXPECT_EQ(dlg->objects, std::vector<CORVAObject*>{c});

    // Hidden candidates can be chosen in the list but not picked in the view.
    dlg->GetWindow()->SetCurrentItem(Dlg::IDC_SHOW, 0);
    dlg->OnCommand(Dlg::IDC_SHOW, NotifySelChange);
    dlg->GetWindow()->SetCheck(Dlg::IDC_IGNORE_HIDDEN, 0);
    dlg->OnCommand(Dlg::IDC_IGNORE_HIDDEN, NotifyClicked);
    EXPECT_EQ(Entries(dlg), (std::vector<std::string>{"a ()", "b ()", "c ()"}));
    // The list and the pickable objects now differ in length: c is entry 2 in the list but index 1
    // here, so an index into one must not be used for the other.
    EXPECT_EQ(dlg->objects, (std::vector<CORVAObject*>{a, c}));
    dlg->OnCancel();
    EXPECT_TRUE(runs.empty());
}

TEST_F(ObjectSelectionTest, ClicksInTheViewSelectAndCtrlTogglesWithTheHighlightFollowing)
{
    Dlg* dlg = Open(0);
    Pick(dlg, a);
    EXPECT_EQ(Selected(dlg), (std::vector<bool>{true, false}));
    EXPECT_EQ(tools.views.selected, Ids({a}));
    Pick(dlg, c, MouseKeyLeft | MouseKeyControl);
    EXPECT_EQ(Selected(dlg), (std::vector<bool>{true, true}));
    EXPECT_EQ(tools.views.selected, Ids({a, c}));
    Pick(dlg, a, MouseKeyLeft | MouseKeyControl);
    EXPECT_EQ(Selected(dlg), (std::vector<bool>{false, true}));
    // A plain click selects only that entry.
    Pick(dlg, a);
    EXPECT_EQ(Selected(dlg), (std::vector<bool>{true, false}));
    // Objects without an entry change nothing.
    Pick(dlg, b);
    // The locked d has no entry, just as the hidden b has none, so neither pick may clear the
    // selection of a.
    Pick(dlg, d);
    EXPECT_EQ(Selected(dlg), (std::vector<bool>{true, false}));

    // A double click in the view confirms; the highlight goes with the dialog.
    dlg->OnLButtonDblClk(MouseKeyLeft, 10, 10);
    // ASSERT rather than EXPECT, because runs[0] on an empty vector would be undefined behaviour.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::vector<CORVAObject*>{a});
    EXPECT_TRUE(tools.views.selected.empty());
    EXPECT_EQ(tools.views.Current(), nullptr);
}

TEST_F(ObjectSelectionTest, WithoutSelectFrameTheViewsAreNotHighlighted)
{
    // Set before the dialog opens, so the setting holds for its whole lifetime.
    tools.app.m_Settings.m_nSelectFrame = 0;
    Dlg* dlg = Open(0);
    Pick(dlg, a);
    EXPECT_TRUE(tools.views.selected.empty());
    // A double click with nothing chosen does nothing.
    Pick(dlg, a, MouseKeyControl);
    dlg->OnLButtonDblClk(MouseKeyLeft, 0, 0);
    EXPECT_EQ(tools.views.Current(), dlg);
    dlg->OnCancel();
    EXPECT_TRUE(runs.empty());
}

TEST_F(ObjectSelectionTest, TypeOneInTheSeveralObjectDialogRefusesTwoObjects)
{
    Dlg* dlg = Open(1);
    dlg->OnCommand(Dlg::IDC_SELECT_ALL, NotifyClicked);
    EXPECT_EQ(Selected(dlg), (std::vector<bool>{true, true}));
    // The expected message has to be queued before OnOK, which raises it; Done() then confirms
    // that it was shown.
    tools.services.ui.ExpectMessage("Please select just one object!");
    dlg->OnOK();
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_EQ(tools.views.Current(), dlg) << "the dialog stays open";
    // The refusal also clears the selection, so the user starts again from nothing; the pick of c
    // then gives a single object that OK accepts.
    EXPECT_EQ(Selected(dlg), (std::vector<bool>{false, false}));
    Pick(dlg, c);
    dlg->OnOK();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::vector<CORVAObject*>{c});
}

// Here the result comes from the list's current entry instead of selection flags, so the checks
// use GetCurrentItem; c is entry 1 because b and d are not listed.
TEST_F(ObjectSelectionTest, TheSingleDialogTakesTheCurrentEntry)
{
    auto* dlg = Open<CObjectSelectionSinDlg>(1);
    EXPECT_TRUE(dlg->GetWindow()->GetCheck(Dlg::IDC_IGNORE_HIDDEN));
    dlg->OnCommand(Dlg::IDC_SELECT_ALL, NotifyClicked);
    EXPECT_EQ(Selected(dlg), (std::vector<bool>{false, false})) << "no Select All";
    // Nothing current: no highlight and a double click does nothing.
    dlg->OnLButtonDblClk(MouseKeyLeft, 0, 0);
    EXPECT_EQ(tools.views.Current(), dlg);
    Pick(dlg, c);
    EXPECT_EQ(dlg->GetWindow()->GetCurrentItem(Dlg::IDC_LIST), 1);
    EXPECT_EQ(tools.views.selected, Ids({c}));
    // A double click in the list confirms.
    dlg->OnCommand(Dlg::IDC_LIST, NotifyDblClk);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::vector<CORVAObject*>{c});
    // The busy count must be back at zero after the confirm, or the document would still count as
    // occupied when the next dialog opens.
    EXPECT_EQ(tools.doc.m_nBusy, 0);

    // OK without a current entry closes without running anything.
    auto* empty = Open<CObjectSelectionSinDlg>(1);
    empty->OnOK();
    // Still the one run from the first dialog: OK with no current entry adds no run, not even one
    // with an empty selection, yet the dialog detaches from the views.
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(tools.views.Current(), nullptr);
}

}   // namespace
