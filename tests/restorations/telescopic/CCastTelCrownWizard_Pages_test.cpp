// The telescopic crown wizard's pages: which controls each step shows, the
// Next button, the focus and the page timer; what each edit, slider, tab and
// combo discards; the validation of the slider pairs' edits; Skip; and the
// curves and the band that follow their edits on the stump.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TelCrownWizardFixture.h"
#include "restorations/telescopic/TelCrownWizardPages.h"

namespace {

using orvena::test::telcrown_wizard::WizardTest;
using Wizard = CCastTelCrownWizardDlg;

// What the panel hears beyond CToolWindow.
struct RecordingListener final : Wizard::PageListener {
    // Both callbacks only append, and nothing clears the two lists during a test. The newest entry
    // is therefore at the end, and entries from earlier page updates stay in front of it.
    void OnPageFocus(int id) override { focus.push_back(id); }
    void OnIconButtonChanged(const Wizard::IconButton& button) override { buttons.push_back(button); }
    // Searches from the back because a button is reported again with each repaint, so the latest
    // report wins. An id that was never reported gives a default IconButton; the page test tells
    // the two apart by an id of 0.
    Wizard::IconButton Last(int id) const
    {
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
            if (it->id == id)
                return *it;
        return {};
    }
    std::vector<int> focus;
    std::vector<Wizard::IconButton> buttons;
};

// Asks the window about the ids of the template's control table, so a control outside that table
// goes unnoticed. The set counts an id once even if the table repeats it.
std::set<int> ShownControls(const CToolWindow& window)
{
    std::set<int> shown;
    for (const TelCrownTemplateControl& control : telcrown_template::Controls())
        if (window.IsControlShown(control.id))
            shown.insert(control.id);
    return shown;
}

// A wizard whose zone computation failed (no margin line): the pages and
// handlers without geometry, every result a stand-in object.
class PagesTest : public WizardTest {
protected:
    // The listener is attached after the wizard has opened, so it records nothing of the opening
    // itself. If the opening fails, the assertion ends SetUp and googletest skips the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_NE(OpenWithoutZones(), nullptr);
        wizard->SetPageListener(&listener);
        // Limits as a start on a margin line gives them.
        wizard->lateralMax = 4.0f;
        // The edit cases depend on these limits. A lateral "9" is refused because it exceeds 4.0,
        // while a band width of "0.8" lies within 1.5 and is accepted.
        wizard->bandWidthMax = 1.5f;
    }
    // The listener is a member of this class and is destroyed before the base fixture's members.
    // The wizard must drop its pointer here, before the base teardown, and only if it still
    // exists.
    void TearDown() override
    {
        if (Alive())
            wizard->SetPageListener(nullptr);
        WizardTest::TearDown();
    }

    // Dereferences the wizard's window without a check, so call it only while the wizard is open.
    CToolWindow& Window() { return *wizard->GetWindow(); }

    // T is deduced from the member pointer, so the object created has exactly the type that the
    // wizard's member points to. The object goes into the document as well as into the member, and
    // the test itself never deletes it.
    template <class T>
    void StandIn(T* Wizard::*member, const char* name)
    {
        auto* object = new T;
        td.doc.AddObject(nullptr, object, 0);
        // The name is what Gone() searches for, so it must match that function's list.
        object->SetName(name);
        wizard->*member = object;
    }
    // Every result of every level held, named by its member.
    void HoldEveryResult()
    {
        // The order follows the discard levels: three objects of level 0, two of level 1, three
        // each of levels 2 and 3, and two of level 4. A new result has to be added here, in Gone()
        // and in the byLevel table of the cascade test.
        StandIn(&Wizard::innerCrown, "innerCrown");
        StandIn(&Wizard::innerLimitCurve, "innerLimitCurve");
        StandIn(&Wizard::drawCap, "drawCap");
        StandIn(&Wizard::minWall, "minWall");
        StandIn(&Wizard::outerLimitCurve, "outerLimitCurve");
        StandIn(&Wizard::outerCrown, "outerCrown");
        StandIn(&Wizard::lingualBand, "lingualBand");
        StandIn(&Wizard::bandCurve, "bandCurve");
        StandIn(&Wizard::freeFormedCrown, "freeFormedCrown");
        StandIn(&Wizard::reductionAreaDisplay, "reductionAreaDisplay");
        StandIn(&Wizard::reductionAreaCurve, "reductionAreaCurve");
        StandIn(&Wizard::reducedCrown, "reducedCrown");
        StandIn(&Wizard::transpaHull, "transpaHull");
    }
    // Looks the names up in the document and not through the wizard's members, so it shows that an
    // object was really removed. A name that was never added also counts as gone, so
    // HoldEveryResult() has to run first.
    std::set<std::string> Gone()
    {
        std::set<std::string> gone;
        for (const char* name : {"innerCrown", "innerLimitCurve", "drawCap", "minWall", "outerLimitCurve", "outerCrown",
                                 "lingualBand", "bandCurve", "freeFormedCrown", "reductionAreaDisplay",
                                 "reductionAreaCurve", "reducedCrown", "transpaHull"})
            if (!Find(name))
                gone.insert(name);
        return gone;
    }

    RecordingListener listener;
};

// ---- the pages ------------------------------------------------------------------------------

struct PageCase {
    // Goes into the test's name through the generator at the end of the suite, so it must be
    // unique and consist of characters googletest accepts.
    const char* name;
    int step;
    // This flag and the next are written straight into the wizard, without a tab command. They
    // choose between the two variants of step 2 and of step 5.
    bool anatomic;
    bool partial;
    const char* caption;
    bool backEnabled;
    bool nextEnabled;
    const char* nextText;   // null: left as it was
    int nextIcon;           // 0: not set by this page
    size_t shown;           // controls besides Back and Next
    std::vector<int> mustShow;
    std::vector<int> mustHide;
    // The id the page gives the focus to, or 0 where it names none.
    int focus;
    bool timer;
};

class PageTest : public PagesTest, public ::testing::WithParamInterface<PageCase> {};

// Sets the wizard's state by hand and calls UpdatePage() once, so a page is tested without passing
// through the steps before it.
TEST_P(PageTest, ShowsItsControlsAndTheNextButtonOfTheStep)
{
    const PageCase& c = GetParam();
    // The fixture opens without zones, and the first page would then keep Next disabled. The
    // InnerSurface case expects it enabled.
    wizard->zonesValid = true;
    wizard->anatomicOuter = c.anatomic;
    wizard->partialReduction = c.partial;
    wizard->step = c.step;
    // A marker text makes "left as it was" testable: where nextText is null, the marker must still
    // be there after the update.
    Window().SetItemText(Wizard::IdNext, "(unchanged)");
    wizard->UpdatePage();

    EXPECT_EQ(Window().GetCaption(), c.caption);
    EXPECT_EQ(Window().IsControlEnabled(Wizard::IdBack), c.backEnabled);
    EXPECT_EQ(Window().IsControlEnabled(Wizard::IdNext), c.nextEnabled);
    EXPECT_EQ(Window().GetItemText(Wizard::IdNext), c.nextText ? c.nextText : "(unchanged)");
    if (c.nextIcon != 0) {
        const Wizard::IconButton next = listener.Last(Wizard::IdNext);
        EXPECT_EQ(next.icon, c.nextIcon);
        // The second icon's distance depends on the first: 545 goes with 547, and 560 with 561.
        EXPECT_EQ(next.secondIcon, c.nextIcon + (c.nextIcon == 545 ? 2 : 1));
        EXPECT_EQ(next.iconSize, 16);
        EXPECT_EQ(next.placement, 1);
    }
    // Back and Next are checked first and then taken out of the set, so the expected count covers
    // only the page's own controls. The Evaluation page shows none, and its count is 0.
    std::set<int> shown = ShownControls(Window());
    EXPECT_TRUE(shown.count(Wizard::IdBack) && shown.count(Wizard::IdNext));
    shown.erase(Wizard::IdBack);
    shown.erase(Wizard::IdNext);
    EXPECT_EQ(shown.size(), c.shown);
    for (int id : c.mustShow)
        EXPECT_TRUE(shown.count(id)) << id;
    for (int id : c.mustHide)
        EXPECT_FALSE(shown.count(id)) << id;
    EXPECT_EQ(wizard->GetPageFocus(), c.focus);
    // Only the partial reduction page starts a timer, so the count of running timers is 1 there
    // and 0 on the other pages.
    EXPECT_EQ(td.services.timers.Running(), c.timer ? 1 : 0);
    // Every icon button is repainted with the page.
    for (int id :
         {Wizard::IdBack, Wizard::IdNext, Wizard::IdSkip, Wizard::IdUndo, Wizard::IdRedo, Wizard::IdDefineArea})
        EXPECT_NE(listener.Last(id).id, 0) << id;
}

// Step 2 appears twice because its tab changes the page: the anatomic path has Next disabled while
// no tooth is chosen, the offset path has it enabled. Step 5 appears twice for partial and full
// reduction. "Finish" comes at step 3 on the offset path and at step 6 on the anatomic one.
INSTANTIATE_TEST_SUITE_P(
    Steps, PageTest,
    ::testing::Values(
        PageCase{"InnerSurface",
                 0,
                 true,
                 true,
                 "Inner Surface",
                 false,
                 true,
                 nullptr,
                 0,
                 22,
                 {1615, 1676, 1689, 1692},
                 {1682, 1740, 1732},
                 1676,
                 false},
        PageCase{"MinimumWall",
                 1,
                 true,
                 true,
                 "Minimum Wallthickness",
                 true,
                 true,
                 nullptr,
                 0,
                 12,
                 {1678, 1694, 1684},
                 {1676, 1710},
                 0,
                 false},
        PageCase{"OuterAnatomicWithoutTooth",
                 2,
                 true,
                 true,
                 "Outer Surface",
                 true,
                 false,
                 "Next",
                 545,
                 11,
                 {1740, 1735, 1736, 1745},
                 {1702, 1710},
                 0,
                 false},
        PageCase{"OuterOffset",
                 2,
                 false,
                 true,
                 "Outer Surface",
                 true,
                 true,
                 "Next",
                 545,
                 13,
                 {1740, 1702, 1710},
                 {1735, 1742},
                 0,
                 false},
        PageCase{"LingualBand",
                 3,
                 false,
                 true,
                 "Lingual Band",
                 true,
                 true,
                 "Finish",
                 560,
                 16,
                 {1711, 1723, 1720, 1732},
                 {1740, 1746},
                 Wizard::IdSkip,
                 false},
        PageCase{"Freeforming",
                 4,
                 true,
                 true,
                 "Anatomic Freeforming",
                 true,
                 true,
                 nullptr,
                 0,
                 6,
                 {1746, 1749, 1750},
                 {1711, 1764},
                 0,
                 false},
        PageCase{"PartialReduction",
                 5,
                 true,
                 true,
                 "Anatomic Reduction",
                 true,
                 true,
                 "Next",
                 545,
                 8,
                 {1764, 1757, 1758, 1759},
                 {1762, 1760},
                 Wizard::IdDefineArea,
                 true},
        PageCase{"FullReduction",
                 5,
                 true,
                 false,
                 "Anatomic Reduction",
                 true,
                 true,
                 "Next",
                 545,
                 17,
                 {1764, 1760, 1762, 1773},
                 {1757, 1758},
                 0,
                 false},
        PageCase{"Evaluation", 6, true, true, "Evaluation", true, true, "Finish", 560, 0, {}, {1764, 1757}, 0, false}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Here zonesValid keeps the value the failed zone computation left, unlike in the page test, which
// sets it to true.
TEST_F(PagesTest, WithoutZoneLinesTheFirstPageHasNoNext)
{
    wizard->step = 0;
    wizard->UpdatePage();
    EXPECT_FALSE(Window().IsControlEnabled(Wizard::IdNext));
    // A step outside the pages changes no control.
    Window().ShowControl(1676, true);
    // Control 1676 belongs to the first page and is hidden on the second. Its staying visible
    // shows that step -1 neither hides controls nor switches to another page.
    wizard->step = -1;
    wizard->UpdatePage();
    EXPECT_TRUE(Window().IsControlShown(1676));
}

TEST_F(PagesTest, ThePartialReductionTimerFiresOnceAndFocusesDefineArea)
{
    wizard->step = 5;
    wizard->UpdatePage();
    wizard->UpdatePage();
    // Shown twice: still one timer.
    EXPECT_EQ(td.services.timers.Running(), 1);
    // Moves the focus away and hides the button first, so that the checks below can only pass
    // through what the timer does when it fires.
    wizard->SetPageFocus(Wizard::IdReductionDepth);
    Window().ShowControl(Wizard::IdDefineArea, false);
    EXPECT_EQ(td.services.timers.FireAll(), 1);
    EXPECT_TRUE(Window().IsControlShown(Wizard::IdDefineArea));
    EXPECT_EQ(wizard->GetPageFocus(), Wizard::IdDefineArea);
    EXPECT_EQ(listener.focus.back(), Wizard::IdDefineArea);
    // A second round fires nothing, so the timer does not arm itself again.
    EXPECT_EQ(td.services.timers.FireAll(), 0);

    // Switching the tabs arms nothing.
    for (int item : {1, 0}) {
        // Item 1 is the full reduction and item 0 the partial one. The loop ends on 0, which
        // leaves the wizard in the partial mode that the last part of the test needs to arm the
        // timer again.
        Window().SetCurrentItem(Wizard::IdReductionTab, item);
        wizard->OnCommand(Wizard::IdReductionTab, NotifySelChange);
        EXPECT_EQ(wizard->partialReduction, item == 0);
        EXPECT_EQ(Window().IsControlShown(Wizard::IdDefineArea), item == 0);
        // Returning to the partial tab shows the button directly; only UpdatePage() starts the
        // timer.
        EXPECT_EQ(td.services.timers.Running(), 0);
    }

    // Leaving the page before the timer fires takes the timer with it.
    wizard->UpdatePage();
    EXPECT_EQ(td.services.timers.Running(), 1);
    // The step is changed while the timer still runs. UpdatePage() has to stop it, or it would
    // bring the button back on the freeforming page.
    wizard->step = 4;
    wizard->UpdatePage();
    EXPECT_EQ(td.services.timers.Running(), 0);
    EXPECT_FALSE(Window().IsControlShown(Wizard::IdDefineArea));
}

TEST_F(PagesTest, OuterTabChoosesThePathAndItsObjects)
{
    HoldEveryResult();
    wizard->step = 2;
    wizard->UpdatePage();
    // A held outerCrown is not enough to enable Next on the anatomic path, since no library tooth
    // has been chosen.
    EXPECT_FALSE(Window().IsControlEnabled(Wizard::IdNext));

    // Setting the item only changes the window's state; the command after it makes the wizard read
    // the item and act on it.
    Window().SetCurrentItem(Wizard::IdOuterTab, 1);
    wizard->OnCommand(Wizard::IdOuterTab, NotifySelChange);
    EXPECT_FALSE(wizard->anatomicOuter);
    EXPECT_TRUE(Window().IsControlEnabled(Wizard::IdNext));
    EXPECT_TRUE(Window().IsControlShown(Wizard::IdOffsetGeneral));
    EXPECT_FALSE(Window().IsControlShown(Wizard::IdLibraryCombo));
    // The two paths show opposite objects: the offset path shows the limit curve and the inner
    // crown, the anatomic path shows the minimum wall. These three belong to levels 0 and 1 and
    // survive the tab change, so their pointers can still be used here.
    EXPECT_EQ(wizard->outerLimitCurve->GetVisible(), 1);
    EXPECT_EQ(wizard->innerCrown->GetVisible(), 1);
    EXPECT_EQ(wizard->minWall->GetVisible(), 0);
    // Level 2 and later went.
    EXPECT_EQ(Gone(),
              (std::set<std::string>{"outerCrown", "lingualBand", "bandCurve", "freeFormedCrown",
                                     "reductionAreaDisplay", "reductionAreaCurve", "reducedCrown", "transpaHull"}));

    Window().SetCurrentItem(Wizard::IdOuterTab, 0);
    wizard->OnCommand(Wizard::IdOuterTab, NotifySelChange);
    EXPECT_TRUE(wizard->anatomicOuter);
    EXPECT_FALSE(Window().IsControlEnabled(Wizard::IdNext));
    EXPECT_TRUE(Window().IsControlShown(Wizard::IdToothCombo));
    EXPECT_FALSE(Window().IsControlShown(Wizard::IdOffsetGeneral));
    EXPECT_EQ(wizard->outerLimitCurve->GetVisible(), 0);
    EXPECT_EQ(wizard->innerCrown->GetVisible(), 0);
    EXPECT_EQ(wizard->minWall->GetVisible(), 1);
    EXPECT_TRUE(wizard->distanceList.empty());
}

// The handler goes by the check state it finds and does not toggle, so the state is set before
// each click. Checked disables the depth edit, unchecked enables it again.
TEST_F(PagesTest, MaxDepthDisablesTheDepth)
{
    wizard->step = 5;
    wizard->UpdatePage();
    for (int check : {1, 0}) {
        Window().SetCheck(Wizard::IdNoDepthLimit, check);
        wizard->OnCommand(Wizard::IdNoDepthLimit, NotifyClicked);
        EXPECT_EQ(Window().IsControlEnabled(Wizard::IdReductionDepth), check == 0);
    }
}

// ---- the discard cascade of each control -----------------------------------------------------

enum class Act { Text, Leave, Slide, Select, Click };

// One user action on one control, and the first result level it must discard. Later levels depend
// on earlier ones, so the levels after it go too.
struct EditCase {
    const char* name;
    int id;
    Act act;
    // The new text (Text, Leave), position (Slide) or item (Select).
    std::string text;
    // Serves as slider position or as list item, depending on the act. An item of -1 means that
    // nothing is selected.
    int position;
    int firstLevelGone;   // 5: nothing goes
};

class EditCascadeTest : public PagesTest, public ::testing::WithParamInterface<EditCase> {
protected:
    // The method shares its name with the enum. In Act::Text the name before the double colon is
    // looked up without regard to functions, so the enum is still found inside this class.
    void Act(const EditCase& c)
    {
        switch (c.act) {
        case Act::Text:
        case Act::Leave:
            // Text and Leave write the edit in the same way and differ only in the notification. A
            // text change discards at once, while leaving the edit first checks the value.
            SetEdit(c.id, c.text);
            wizard->OnCommand(c.id, c.act == Act::Text ? NotifyEditChange : NotifyKillFocus);
            break;
        case Act::Slide:
            Window().SetSliderPos(c.id, c.position);
            wizard->OnCommand(c.id, NotifyScroll);
            break;
        case Act::Select:
            Window().SetCurrentItem(c.id, c.position);
            wizard->OnCommand(c.id, NotifySelChange);
            break;
        case Act::Click:
            Window().SetCheck(c.id, 1);
            wizard->OnCommand(c.id, NotifyClicked);
            break;
        }
    }
};

// Each case acts twice on the same set of results: first with changes suppressed, when nothing may
// go, then for real. The first pass leaves the objects in place, so they need not be created
// again.
TEST_P(EditCascadeTest, EachControlDiscardsFromItsLevel)
{
    const EditCase& c = GetParam();
    const std::vector<std::set<std::string>> byLevel = {
        {"innerCrown", "innerLimitCurve", "drawCap"},
        {"minWall", "outerLimitCurve"},
        {"outerCrown", "lingualBand", "bandCurve"},
        {"freeFormedCrown", "reductionAreaDisplay", "reductionAreaCurve"},
        {"reducedCrown", "transpaHull"},
    };
    std::set<std::string> expected;
    // Collects the names from the first level up to level 4. A start of 3 gives the three names of
    // level 3 and the two of level 4; a start of 5 skips the loop and leaves the set empty.
    for (int level = c.firstLevelGone; level < 5; ++level)
        expected.insert(byLevel[static_cast<size_t>(level)].begin(), byLevel[static_cast<size_t>(level)].end());

    // While the edit start fills the controls, nothing goes.
    HoldEveryResult();
    wizard->suppressChange = true;
    Act(c);
    EXPECT_TRUE(Gone().empty());
    wizard->suppressChange = false;

    // From the state before the act.
    Window().SetCurrentItem(Wizard::IdLibraryCombo, 0);
    wizard->libraryIndex = 0;
    // Some controls compare the new value with the stored one and discard only on a difference.
    // Without this reset, a value kept from the first pass could make the second look unchanged.
    // LeaveUnchanged relies on the 0 set here: its "0.000" must count as the same value.
    wizard->lateralLimit = wizard->occlusalLimit = wizard->innerAreaHeight = wizard->outerAreaHeight = 0.0f;
    wizard->bandHeight = wizard->bandAngle = 0.0f;
    // Differs from the 0.8 that LeaveBandWidth enters and from the 1.5 that slider position 30
    // stands for, so both count as changes.
    wizard->bandWidth = 0.5f;
    // Clears the check so that the second click goes from 0 to 1 again, as the first did.
    Window().SetCheck(c.id, 0);
    Act(c);
    EXPECT_EQ(Gone(), expected);
}

// The Text cases include "x" and an empty string, since a typed change discards before any number
// is read. The Leave cases end with three that discard nothing: out of range, no number and
// unchanged. SlideOcclusalToItsValue does the same, because position 15 is the middle of the range
// and means 0, the value already stored.
INSTANTIATE_TEST_SUITE_P(
    Controls, EditCascadeTest,
    ::testing::Values(
        EditCase{"OcclusalSpacing", 1676, Act::Text, "x", 0, 0},
        EditCase{"TransitionalSpacing", 1675, Act::Text, "0.1", 0, 0},
        EditCase{"LateralSpacing", 1674, Act::Text, "", 0, 0},
        EditCase{"AdditionalSpacing", 1677, Act::Text, "0.2", 0, 0},
        EditCase{"WallGeneral", 1682, Act::Text, "0.6", 0, 1}, EditCase{"WallMargin", 1683, Act::Text, "0.4", 0, 1},
        EditCase{"OffsetGeneral", 1702, Act::Text, "0.6", 0, 2}, EditCase{"OffsetMargin", 1704, Act::Text, "0.4", 0, 2},
        EditCase{"BandWidthText", 1712, Act::Text, "0.7", 0, 3}, EditCase{"BandAngleText", 1715, Act::Text, "5", 0, 3},
        EditCase{"BandHeightText", 1718, Act::Text, "1.2", 0, 3},
        EditCase{"ReductionDepth", 1758, Act::Text, "0.3", 0, 4},
        EditCase{"ReduceOcclusal", 1762, Act::Text, "0.4", 0, 4},
        EditCase{"ReduceLabial", 1765, Act::Text, "0.4", 0, 4}, EditCase{"ReduceLingual", 1767, Act::Text, "0.4", 0, 4},
        EditCase{"ReduceMesial", 1770, Act::Text, "0.4", 0, 4}, EditCase{"ReduceDistal", 1773, Act::Text, "0.4", 0, 4},
        EditCase{"LeaveLateral", 1692, Act::Leave, "1", 0, 0}, EditCase{"LeaveOcclusal", 1693, Act::Leave, "-1", 0, 0},
        EditCase{"LeaveInnerHeight", 1684, Act::Leave, "2", 0, 1},
        EditCase{"LeaveOuterHeight", 1708, Act::Leave, "2", 0, 2},
        EditCase{"LeaveBandHeight", 1718, Act::Leave, "1", 0, 3},
        EditCase{"LeaveBandWidth", 1712, Act::Leave, "0.8", 0, 3},
        EditCase{"LeaveBandAngle", 1715, Act::Leave, "-10", 0, 3},
        EditCase{"LeaveOutOfRange", 1692, Act::Leave, "9", 0, 5},
        EditCase{"LeaveNoNumber", 1708, Act::Leave, "high", 0, 5},
        EditCase{"LeaveUnchanged", 1684, Act::Leave, "0.000", 0, 5},
        EditCase{"SlideLateral", 1687, Act::Slide, "", 10, 0}, EditCase{"SlideOcclusal", 1689, Act::Slide, "", 3, 0},
        EditCase{"SlideOcclusalToItsValue", 1689, Act::Slide, "", 15, 5},
        EditCase{"SlideInnerHeight", 1694, Act::Slide, "", 10, 1},
        EditCase{"SlideOuterHeight", 1710, Act::Slide, "", 10, 2},
        EditCase{"SlideBandHeight", 1723, Act::Slide, "", 10, 3},
        EditCase{"SlideBandWidth", 1724, Act::Slide, "", 30, 3}, EditCase{"SlideBandAngle", 1725, Act::Slide, "", 0, 3},
        EditCase{"OuterTab", 1740, Act::Select, "", 1, 2}, EditCase{"ReductionTab", 1764, Act::Select, "", 1, 4},
        EditCase{"OtherLibrary", 1735, Act::Select, "", -1, 2}, EditCase{"SameLibrary", 1735, Act::Select, "", 0, 5},
        EditCase{"Adjust", 1720, Act::Select, "", 2, 5}, EditCase{"MaxDepth", 1759, Act::Click, "", 0, 4},
        EditCase{"RegionRadio", 1747, Act::Click, "", 0, 5}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// ---- validation of the slider pairs ----------------------------------------------------------

struct LeaveCase {
    const char* name;
    int id;
    // Written into the wizard before the edit is left, so each case brings its own range and does
    // not use the fixture's.
    float max;   // the pair's limit
    std::string text;
    std::string shown;   // the edit's text afterwards
    float stored;
    int slider;
};

class LeaveEditTest : public PagesTest, public ::testing::WithParamInterface<LeaveCase> {};

// The pair found by the edit's id links value, limit and slider, so one test body serves the
// different pairs. An accepted text stays as typed, "2" for instance, while a refused one is
// replaced by the stored value with three decimals.
TEST_P(LeaveEditTest, ValuesOutsideTheRangeComeBack)
{
    const LeaveCase& c = GetParam();
    const Wizard::SliderPair* pair = Wizard::FindSliderPair(c.id);
    ASSERT_NE(pair, nullptr);
    // The arrow binds tighter than the member-pointer operator, so this reads pair->max first and
    // then applies it to the wizard.
    wizard->*pair->max = c.max;
    wizard->*pair->value = 0.25f;
    // Position 7 does not correspond to 0.25 in any of the ranges used, so finding it afterwards
    // shows that a refused edit left the slider alone.
    Window().SetSliderPos(pair->sliderId, 7);
    SetEdit(c.id, c.text);
    wizard->OnCommand(c.id, NotifyKillFocus);
    EXPECT_EQ(Edit(c.id), c.shown);
    EXPECT_FLOAT_EQ(wizard->*pair->value, c.stored);
    EXPECT_EQ(Window().GetSliderPos(pair->sliderId), c.slider);
}

// Sliders have 30 steps and positions are cut off, not rounded: 0.05 of 1.0 gives 1.5 and so
// position 1. Signed ranges start at minus the limit, so with a limit of 1.5 the value 0 lies at
// 15 and -1.5 at 0. The limits themselves are accepted. "nan" and "inf" are refused like any other
// text that is no usable number.
INSTANTIATE_TEST_SUITE_P(Edits, LeaveEditTest,
                         ::testing::Values(LeaveCase{"LateralAboveMax", 1692, 2.0f, "2.5", "0.250", 0.25f, 7},
                                           LeaveCase{"LateralBelowZero", 1692, 2.0f, "-0.1", "0.250", 0.25f, 7},
                                           LeaveCase{"LateralNoNumber", 1692, 2.0f, "wide", "0.250", 0.25f, 7},
                                           LeaveCase{"LateralNotANumber", 1692, 2.0f, "nan", "0.250", 0.25f, 7},
                                           LeaveCase{"LateralInfinite", 1692, 2.0f, "inf", "0.250", 0.25f, 7},
                                           LeaveCase{"LateralAtMax", 1692, 2.0f, "2", "2", 2.0f, 30},
                                           LeaveCase{"TruncatedPosition", 1684, 1.0f, "0.05", "0.05", 0.05f, 1},
                                           LeaveCase{"OcclusalLowest", 1693, 1.5f, "-1.5", "-1.5", -1.5f, 0},
                                           LeaveCase{"OcclusalBeyond", 1693, 1.5f, "-1.6", "0.250", 0.25f, 7},
                                           LeaveCase{"OcclusalZeroIsTheMiddle", 1693, 1.5f, "0", "0", 0.0f, 15},
                                           LeaveCase{"AngleLowest", 1715, 30.0f, "-30", "-30", -30.0f, 0},
                                           LeaveCase{"AngleBeyond", 1715, 30.0f, "30.5", "0.250", 0.25f, 7},
                                           LeaveCase{"WidthAtItsLimit", 1712, 1.5f, "1.5", "1.5", 1.5f, 30},
                                           LeaveCase{"WidthBeyondItsLimit", 1712, 1.5f, "1.6", "0.250", 0.25f, 7},
                                           // A limit of 0 (no band width found) takes 0 alone, at position 0.
                                           LeaveCase{"ZeroLimit", 1712, 0.0f, "0", "0", 0.0f, 0},
                                           LeaveCase{"ZeroLimitRefusesMore", 1712, 0.0f, "0.1", "0.250", 0.25f, 7}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(PagesTest, ASliderWritesItsValueIntoTheEdit)
{
    // Starts away from 0 so that moving the slider to the middle is a real change.
    wizard->occlusalLimit = 1.0f;
    Window().SetSliderPos(Wizard::IdOcclusalLimitSlider, 15);
    wizard->OnCommand(Wizard::IdOcclusalLimitSlider, NotifyScroll);
    // Compared exactly on purpose: the middle position must give 0 itself and not a small
    // remainder, and the edit must show it without a minus sign.
    EXPECT_EQ(wizard->occlusalLimit, 0.0f);
    EXPECT_EQ(Edit(Wizard::IdOcclusalLimit), "0.000");
    Window().SetSliderPos(Wizard::IdBandAngleSlider, 20);
    wizard->OnCommand(Wizard::IdBandAngleSlider, NotifyScroll);
    // With a range of -30 to 30 over 30 positions, each step is 2 degrees, so position 20 gives
    // -30 + 40 = 10.
    EXPECT_FLOAT_EQ(wizard->bandAngle, 10.0f);
    EXPECT_EQ(Edit(Wizard::IdBandAngle), "10.000");
    // The band width's limit stays what the start made it.
    EXPECT_EQ(wizard->bandWidthMax, 1.5f);
    SetEdit(Wizard::IdBandWidth, "1.2");
    wizard->OnCommand(Wizard::IdBandWidth, NotifyKillFocus);
    EXPECT_EQ(wizard->bandWidthMax, 1.5f);
}

// ---- a parameter that is no number stops Next ------------------------------------------------

struct NumberCase {
    const char* name;
    int step;
    bool anatomic;
    bool partial;
    int id;
    std::string text;
    bool noDepthLimit;
    bool withArea;   // a reduction area drawn
    bool refused;
};

// Shows that Next checks only the edits the current step uses, and that the two finishing steps
// check values from other pages as well.
class StepNumberTest : public PagesTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(StepNumberTest, OnlyTheEditsTheStepReadsMustHoldNumbers)
{
    const NumberCase& c = GetParam();
    const char* const refusal = "Please enter only numeric values!";
    wizard->anatomicOuter = c.anatomic;
    wizard->partialReduction = c.partial;
    wizard->step = c.step;
    // The page is set up before the check box and the edit are filled, so the invalid text is the
    // last thing written before Next.
    wizard->UpdatePage();
    Window().SetCheck(Wizard::IdNoDepthLimit, c.noDepthLimit ? 1 : 0);
    if (c.withArea)
        StandIn(&Wizard::reductionAreaDisplay, "reductionAreaDisplay");
    SetEdit(c.id, c.text);
    // Remembers how many messages there were, so the search below looks only at those that Next
    // itself causes.
    const size_t shownBefore = td.services.ui.Messages().size();
    if (c.refused) {
        td.services.ui.ExpectMessage(refusal);
    } else {
        // Without geometry the step's own construction may refuse instead.
        td.services.ui.AllowMessageStartingWith("Error");
    }
    wizard->OnNext();
    const std::vector<std::string>& shown = td.services.ui.Messages();
    const bool refused = std::find(shown.begin() + static_cast<long>(shownBefore), shown.end(), refusal) != shown.end();
    EXPECT_EQ(refused, c.refused);
    if (c.refused) {
        EXPECT_TRUE(td.services.ui.Done());
        // A refusal must leave the wizard on the same page. For the accepted cases the step is not
        // checked, because the construction may still fail without geometry.
        EXPECT_EQ(wizard->step, c.step);
    }
}

// The three depth cases share the text "deep" and differ only in area and limit: it is refused
// with an area and a limit, and ignored without an area or with the limit switched off. Likewise
// "x" in 1770 is refused on the full reduction page and ignored on the partial one. At the finish,
// 1773 and 1676 are refused although they belong to other pages.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepNumberTest,
    ::testing::Values(NumberCase{"Spacing", 0, true, true, 1676, "abc", false, false, true},
                      NumberCase{"EmptyWall", 1, true, true, 1683, "", false, false, true},
                      NumberCase{"OffsetOnTheAnatomicPath", 2, true, true, 1702, "x", false, false, false},
                      NumberCase{"OffsetThickness", 2, false, true, 1702, "x", false, false, true},
                      NumberCase{"DepthInsideAnArea", 5, true, true, 1758, "deep", false, true, true},
                      NumberCase{"DepthWithoutAnArea", 5, true, true, 1758, "deep", false, false, false},
                      NumberCase{"DepthWithoutLimit", 5, true, true, 1758, "deep", true, true, false},
                      NumberCase{"FullReduction", 5, true, false, 1770, "x", false, false, true},
                      NumberCase{"FullReductionOnThePartialPage", 5, true, true, 1770, "x", false, false, false},
                      NumberCase{"NotANumber", 1, true, true, 1682, "nan", false, false, true},
                      // The finish keeps all nineteen values for the next start.
                      NumberCase{"FinishOfTheOffsetPath", 3, false, true, 1773, "x", false, false, true},
                      NumberCase{"FinishOfTheAnatomicPath", 6, true, true, 1676, "x", false, false, true}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// ---- on the stump ---------------------------------------------------------------------------

std::vector<float> Coordinates(const CObjPtCloud& cloud)
{
    // Flattens the points into plain floats, x, y, z for each in turn, so that two states of a
    // line can be compared with a single operator.
    std::vector<float> xyz;
    for (const CORVAPt& p : cloud.m_vPoints)
        xyz.insert(xyz.end(), {p.x, p.y, p.z});
    return xyz;
}

// Uses the base fixture directly, so the limits come from the real margin line and not from the
// values PagesTest sets.
TEST_F(WizardTest, ZoneLinesFollowTheirEditAndSlider)
{
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    ASSERT_TRUE(wizard->zonesValid);
    CToolWindow& window = *wizard->GetWindow();
    EXPECT_EQ(wizard->GetPageFocus(), Wizard::IdSpacingOcclusal);

    // Takes a copy of the coordinates, since the line may be changed in place and the old shape
    // would then be lost.
    const std::vector<float> lateralBefore = Coordinates(*wizard->zoneLine2);
    // Three quarters of the limit fall between two slider positions: 0.75 * 30 = 22.5, cut off to
    // 22. Taking a share of lateralMax keeps the value in range whatever limit the stump gives.
    const float width = 0.75f * wizard->lateralMax;
    SetEdit(Wizard::IdLateralLimit, std::to_string(width));
    wizard->OnCommand(Wizard::IdLateralLimit, NotifyKillFocus);
    EXPECT_NEAR(wizard->lateralLimit, width, 1e-5f);
    EXPECT_EQ(window.GetSliderPos(Wizard::IdLateralLimitSlider), 22);
    EXPECT_NE(Coordinates(*wizard->zoneLine2), lateralBefore);
    // The line stays the document's object.
    EXPECT_EQ(Find("ZoneLine2"), wizard->zoneLine2);

    const std::vector<float> occlusalBefore = Coordinates(*wizard->zoneLine1);
    // The occlusal range is -1.5 to 1.5, so a step is 0.1 and position 20 gives 0.5. This slider
    // moves the first zone line; the lateral edit above moved the second.
    window.SetSliderPos(Wizard::IdOcclusalLimitSlider, 20);
    wizard->OnCommand(Wizard::IdOcclusalLimitSlider, NotifyScroll);
    EXPECT_EQ(Edit(Wizard::IdOcclusalLimit), "0.500");
    EXPECT_NE(Coordinates(*wizard->zoneLine1), occlusalBefore);
    window.SetSliderPos(Wizard::IdOcclusalLimitSlider, 15);
    wizard->OnCommand(Wizard::IdOcclusalLimitSlider, NotifyScroll);
    EXPECT_EQ(wizard->occlusalLimit, 0.0f);
}

TEST_F(WizardTest, SkipKeepsTheBandControlsOffUntilTheOuterSurfaceChanges)
{
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    CToolWindow& window = *wizard->GetWindow();
    // Two real steps, so the inner crown and the minimum wall are built from the stump and the
    // band later has actual geometry to lie on.
    wizard->OnNext();
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 2);
    // The lingual band page follows only the offset path, so the tab has to be switched before the
    // next step.
    window.SetCurrentItem(Wizard::IdOuterTab, 1);
    wizard->OnCommand(Wizard::IdOuterTab, NotifySelChange);
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 3);
    ASSERT_NE(wizard->lingualBand, nullptr);
    EXPECT_EQ(window.GetItemText(Wizard::IdNext), "Finish");
    EXPECT_EQ(wizard->GetPageFocus(), Wizard::IdSkip);

    // The band width reshapes the band at once.
    const int trianglesBefore = wizard->lingualBand->GetNumTriangles();
    // The sum of the coordinates is a simple fingerprint of the band's shape. It is needed because
    // a wider band may keep the same number of triangles and only move its vertices.
    double sumBefore = 0.0;
    for (const CORVAPt& p : wizard->lingualBand->m_vPoints)
        sumBefore += p.x + p.y + p.z;
    SetEdit(Wizard::IdBandWidth, "1.000");
    wizard->OnCommand(Wizard::IdBandWidth, NotifyKillFocus);
    // The band is read through the wizard again and not through a saved pointer, as the edit may
    // have put another object in its place.
    double sumAfter = 0.0;
    for (const CORVAPt& p : wizard->lingualBand->m_vPoints)
        sumAfter += p.x + p.y + p.z;
    EXPECT_GT(wizard->lingualBand->GetNumTriangles(), 0);
    EXPECT_TRUE(sumAfter != sumBefore || wizard->lingualBand->GetNumTriangles() != trianglesBefore);
    EXPECT_EQ(Find("Lingual Band"), wizard->lingualBand);

    wizard->OnCommand(Wizard::IdSkip, NotifyClicked);
    EXPECT_TRUE(wizard->bandSkipped);
    for (int id : telcrown_template::BandControls())
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    // Skipping hides the band and its curve but does not delete them, so both pointers are still
    // valid here.
    EXPECT_EQ(wizard->lingualBand->GetVisible(), 0);
    EXPECT_EQ(wizard->bandCurve->GetVisible(), 0);

    // Going back and forward without an edit must not undo the skip.
    wizard->OnBack();
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 3);
    for (int id : telcrown_template::BandControls())
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;

    // A change of the outer surface clears the skip; the band comes back.
    wizard->OnBack();
    SetEdit(Wizard::IdOffsetGeneral, "0.6");
    // The change notification alone clears the skip, without the edit being left. It is the same
    // notification that discards the outer crown and the band, so the next step has to build them
    // again.
    wizard->OnCommand(Wizard::IdOffsetGeneral, NotifyEditChange);
    EXPECT_FALSE(wizard->bandSkipped);
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 3);
    for (int id : telcrown_template::BandControls())
        EXPECT_TRUE(window.IsControlEnabled(id)) << id;
}

}   // namespace
