/*
 * These tests cover how the wizard moves between its pages and what it takes away or gives back.
 * The first part fills the result members with simple objects and checks which of them each
 * discard level removes. The second drives Back, the page keys, Enter, Escape and OK without
 * geometry, setting the page number directly. The last part runs the offset path through pages 0
 * to 3, finishes, reopens and cancels, and compares pictures of the document taken before and
 * after.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "TelCrownWizardFixture.h"
#include "objects/document/CORVAView.h"
#include "support/MeshShapes.h"
#include "support/SolidChecks.h"

namespace {

using orvena::test::telcrown_wizard::PictureOf;
using orvena::test::telcrown_wizard::WizardTest;
using Wizard = CCastTelCrownWizardDlg;

// Virtual key codes as Windows delivers them in key messages.
constexpr int kEnter = 13, kEscape = 27, kPageUp = 33, kPageDown = 34;

// ---- the discard cascade ----------------------------------------------------------------

// Every result member with a stand-in object in the document; the cascade
// from one level must take exactly the objects of that level and later.
struct CascadeCase {
    // The page level whose input changed; gone names the members that must be null afterwards.
    int level;
    std::set<std::string> gone;
};

class DiscardCascadeTest : public WizardTest, public ::testing::WithParamInterface<CascadeCase> {};

TEST_P(DiscardCascadeTest, ALevelTakesItsOwnAndEveryLaterResult)
{
    const CascadeCase& c = GetParam();
    // Discarding needs no real geometry, so a wizard without zone lines is enough, and it has no
    // results of its own that could disturb the counts.
    Wizard* w = OpenWithoutZones();
    ASSERT_NE(w, nullptr);
    // Each slot reads its member; filling puts a stand-in of the member's kind there.
    struct Slot {
        const char* name;
        // Reads the member anew on each call, so it returns null once the cascade has cleared the
        // member, where a stored pointer would still show the old address.
        std::function<CORVAObject*()> get;
    };
    std::vector<Slot> slots;
    auto fill = [&](const char* name, auto*& member) {
        using Kind = std::remove_reference_t<decltype(*member)>;
        auto* object = new Kind;
        td.doc.AddObject(nullptr, object, 0);
        object->SetName(std::string("stand-in ") + name);
        member = object;
        // Each object is also entered in the distance list, because the cascade has to remove it
        // there too; an entry left behind would point at a deleted object.
        w->distanceList.push_back(object);
        // The capture refers to the wizard's member itself and not to the parameter, so it stays
        // valid after fill has returned, as long as the wizard lives.
        slots.push_back({name, [&member] { return static_cast<CORVAObject*>(member); }});
    };
    fill("innerCrown", w->innerCrown);
    fill("innerLimitCurve", w->innerLimitCurve);
    fill("drawCap", w->drawCap);
    fill("minWall", w->minWall);
    fill("outerLimitCurve", w->outerLimitCurve);
    fill("outerCrown", w->outerCrown);
    fill("lingualBand", w->lingualBand);
    fill("bandCurve", w->bandCurve);
    fill("freeFormedCrown", w->freeFormedCrown);
    fill("reductionAreaDisplay", w->reductionAreaDisplay);
    fill("reductionAreaCurve", w->reductionAreaCurve);
    fill("reducedCrown", w->reducedCrown);
    fill("transpaHull", w->transpaHull);
    w->bandSkipped = true;
    w->freeformHistory.resize(2);
    w->historyPos = 2;

    // While the start fills the controls nothing goes.
    w->suppressChange = true;
    w->DiscardFromLevel(c.level);
    for (const Slot& s : slots)
        EXPECT_NE(s.get(), nullptr) << s.name;
    w->suppressChange = false;

    w->DiscardFromLevel(c.level);
    for (const Slot& s : slots) {
        const bool expectGone = c.gone.count(s.name) != 0;
        // The member and the document are checked separately: a cleared pointer with the object
        // still in the document fails, and so does a deleted object whose pointer remains.
        EXPECT_EQ(s.get() == nullptr, expectGone) << s.name;
        EXPECT_EQ(Find((std::string("stand-in ") + s.name).c_str()) == nullptr, expectGone) << s.name;
    }
    // Of the 13 entries, level 4 removes 2 and leaves 11, while level 0 removes all 13.
    EXPECT_EQ(w->distanceList.size(), slots.size() - c.gone.size());
    // The skipped band and the freeform history belong to the outer crown, which goes at level 2
    // and below; levels 3 and 4 keep both.
    EXPECT_EQ(w->bandSkipped, c.level > 2);
    EXPECT_EQ(w->freeformHistory.empty(), c.level <= 2);
}

// The sets build on each other from the last level to the first, so each names only what its level
// adds. They must stay in this order, since each one copies the set defined before it.
const std::set<std::string> kLevel4 = {"reducedCrown", "transpaHull"};
const std::set<std::string> kLevel3 = [] {
    auto s = kLevel4;
    s.insert({"freeFormedCrown", "reductionAreaDisplay", "reductionAreaCurve"});
    return s;
}();
const std::set<std::string> kLevel2 = [] {
    auto s = kLevel3;
    s.insert({"outerCrown", "lingualBand", "bandCurve"});
    return s;
}();
const std::set<std::string> kLevel1 = [] {
    auto s = kLevel2;
    s.insert({"minWall", "outerLimitCurve"});
    return s;
}();
// Level 0 adds the last three members and so names all 13.
const std::set<std::string> kLevel0 = [] {
    auto s = kLevel1;
    s.insert({"innerCrown", "innerLimitCurve", "drawCap"});
    return s;
}();

INSTANTIATE_TEST_SUITE_P(Levels, DiscardCascadeTest,
                         ::testing::Values(CascadeCase{0, kLevel0}, CascadeCase{1, kLevel1}, CascadeCase{2, kLevel2},
                                           CascadeCase{3, kLevel3}, CascadeCase{4, kLevel4}),
                         [](const ::testing::TestParamInfo<CascadeCase>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// ---- Back, keys, OK ---------------------------------------------------------------------

// No margin line: the zones fail, and the step machine can be driven without
// geometry.
class StepMachineTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // The result is not checked here, which is why each test begins by asserting that the
        // wizard is alive.
        OpenWithoutZones();
    }
};

TEST_F(StepMachineTest, BackSkipsTheBandPageAndStopsAtTheFirstPage)
{
    ASSERT_TRUE(Alive());
    EXPECT_FALSE(wizard->zonesValid);
    EXPECT_EQ(wizard->step, 0);
    // step -> step after Back
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 5}};
    for (const auto& [from, to] : cases) {
        wizard->step = from;
        wizard->OnBack();
        EXPECT_EQ(wizard->step, to) << "from " << from;
    }
}

TEST_F(StepMachineTest, PageKeysActOnlyThroughEnabledButtons)
{
    ASSERT_TRUE(Alive());
    CToolWindow& window = *wizard->GetWindow();
    wizard->step = 2;
    // The key must follow the state of the button: with Back disabled the page stays at 2, and the
    // same key moves to 1 once it is enabled.
    window.EnableControl(Wizard::IdBack, false);
    wizard->OnKeyDown(kPageUp, 1, 0);
    EXPECT_EQ(wizard->step, 2);
    window.EnableControl(Wizard::IdBack, true);
    wizard->OnKeyDown(kPageUp, 1, 0);
    EXPECT_EQ(wizard->step, 1);

    // Step 0 without zone lines: Next builds nothing and stays, by key or button.
    wizard->step = 0;
    window.EnableControl(Wizard::IdNext, true);
    wizard->OnKeyDown(kPageDown, 1, 0);
    EXPECT_EQ(wizard->step, 0);
    EXPECT_EQ(wizard->innerCrown, nullptr);
    // Now the other way round: a click notice for a disabled button must not move the page either.
    window.EnableControl(Wizard::IdNext, false);
    wizard->OnCommand(Wizard::IdNext, NotifyClicked);
    EXPECT_EQ(wizard->step, 0);
}

TEST_F(StepMachineTest, EnterEscapeAndOkLeaveTheWizardOpen)
{
    ASSERT_TRUE(Alive());
    // The picture is compared at the end, since these keys must neither close the wizard nor
    // change an object.
    const auto before = PictureOf(td.doc);
    wizard->step = 1;
    for (int key : {kEnter, kEscape})
        wizard->OnKeyDown(key, 1, 0);
    // The panel's key filter drops Escape and Enter, so that no button
    // reacts to them.
    EXPECT_TRUE(wizard->PreTranslateMessage(0x100, kEscape));
    EXPECT_TRUE(wizard->PreTranslateMessage(0x100, kEnter));
    EXPECT_FALSE(wizard->PreTranslateMessage(0x100, 'X'));
    // Delete edits the focused number field as well.
    EXPECT_FALSE(wizard->PreTranslateMessage(0x100, 46));
    // A dialog normally closes on OK, also when Enter triggers it, so the wizard has to keep this
    // call from ending it.
    wizard->OnOK();
    ASSERT_TRUE(Alive());
    EXPECT_EQ(wizard->step, 1);
    EXPECT_FALSE(wizard->IsWindowDestroyed());
    EXPECT_EQ(PictureOf(td.doc), before);
}

TEST_F(StepMachineTest, TextThatIsNoNumberStopsNext)
{
    ASSERT_TRUE(Alive());
    // Zones do not matter here: the check comes first.
    wizard->step = 1;
    // The field belongs to page 1, the page whose Next would build the minimum wall; a refused
    // text must stop that before any object is made.
    SetEdit(Wizard::IdMinWallGeneral, "half a millimetre");
    td.services.ui.ExpectMessage("Please enter only numeric values!");
    wizard->OnNext();
    EXPECT_EQ(wizard->step, 1);
    EXPECT_EQ(wizard->minWall, nullptr);
    EXPECT_TRUE(td.services.ui.Done());
}

// ---- the offset path end to end ---------------------------------------------------------

TEST_F(WizardTest, OffsetPathFinishesACrownWithItsCompanionsAndCancelOfTheEditRestoresIt)
{
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    EXPECT_TRUE(wizard->zonesValid);
    ASSERT_EQ(wizard->step, 0);
    ASSERT_NE(Find("ZoneLine1"), nullptr);
    ASSERT_NE(Find("ZoneLine2"), nullptr);
    EXPECT_EQ(Find("TelCrownPL")->m_nColor, Wizard::MarginColour);

    // The path is chosen on page 0, before the first Next. It decides that page 2 leads to 3 and
    // not to 4.
    wizard->anatomicOuter = false;
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 1) << "inner surface";
    ASSERT_NE(Find("InnerCrown"), nullptr);
    ASSERT_NE(Find("DrawCap"), nullptr);
    // Kept to compare addresses: going back changes no input, so the next Next must find this same
    // mesh and not build another.
    CObjTriMesh* inner = wizard->innerCrown;

    // Back and Next again reuse what was built.
    wizard->OnBack();
    EXPECT_EQ(wizard->step, 0);
    wizard->OnNext();
    EXPECT_EQ(wizard->innerCrown, inner);
    EXPECT_EQ(CountNamed("InnerCrown"), 1);

    wizard->OnNext();
    ASSERT_EQ(wizard->step, 2) << "minimum wall";
    ASSERT_NE(Find("MinWallThickness"), nullptr);
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 3) << "offset crown and band";
    ASSERT_NE(Find("Outer Crown"), nullptr);
    ASSERT_NE(Find("Lingual Band"), nullptr);
    // On the offset path page 3 is the last one, so this Next joins crown and band, adds the
    // companions and closes the wizard.
    wizard->OnNext();
    ASSERT_FALSE(Alive()) << "finished";

    CORVAObject* finished = Find("Telescopic Crown");
    ASSERT_NE(finished, nullptr);
    auto* crownMesh = dynamic_cast<CObjTriMesh*>(finished);
    ASSERT_NE(crownMesh, nullptr);
    EXPECT_EQ(finished->GetStatus(), "CastConst");
    EXPECT_EQ(finished->m_nColor, 0x4A9543u);
    EXPECT_EQ(finished->m_ParamRecord.m_nType, 10);
    EXPECT_EQ(orvena::test::SolidFaults(*crownMesh, "Telescopic Crown"), "");
    // The tag is what ties the wall and the gap object to this crown, since their names are the
    // same for every crown.
    const std::string tag = finished->GetTag();
    EXPECT_FALSE(tag.empty());
    CORVAObject* wall = FindIncludingLocked("MinWallThicknessDone", tag);
    ASSERT_NE(wall, nullptr);
    EXPECT_LE(orvena::test::telcrown_wizard::LargestWallOvershoot(*crownMesh, *dynamic_cast<CObjTriMesh*>(wall)),
              0.02f);
    EXPECT_EQ(wall->GetVisible(), 0);
    EXPECT_EQ(wall->m_nColor, 0x0040FFu);
    CORVAObject* gap = FindIncludingLocked("GapNoGo", tag);
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->GetVisible(), 0);
    EXPECT_EQ(gap->GetStatus(), "Defined");
    // The closing took the inputs and every intermediate object.
    for (const char* name : {"TelCrownPL", "ZoneLine1", "ZoneLine2", "InnerCrown", "DrawCap", "Outer Crown",
                             "Lingual Band", "MinWallThickness"})
        EXPECT_EQ(Find(name), nullptr) << name;
    // Collecting all names also catches a leftover that the list above does not mention. A set
    // hides duplicates, so this checks which names exist and not how often.
    std::set<std::string> names;
    for (const auto& p : PictureOf(td.doc))
        names.insert(p.name);
    EXPECT_EQ(names, (std::set<std::string>{"FixedModel", "Telescopic Crown", "MinWallThicknessDone", "GapNoGo"}));

    // Reopening lands on the band page with the stored values, the crown and
    // its companions locked.
    const auto afterFinish = PictureOf(td.doc);
    td.services.ui.AllowMessageStartingWith("Do you want to save", orvena::platform::MsgResult::Yes);
    ASSERT_NE(OpenForEditing(finished), nullptr);
    // The record decides the page: an offset crown opens on 3, an anatomic one on 6.
    EXPECT_EQ(wizard->step, 3);
    EXPECT_FALSE(wizard->anatomicOuter);
    EXPECT_EQ(Edit(Wizard::IdMinWallGeneral), "0.500");
    EXPECT_EQ(Edit(Wizard::IdBandWidth), "0.500");
    EXPECT_EQ(finished->m_nLockFlag, 1);
    // The companion is locked together with the crown, found through their common tag.
    EXPECT_EQ(gap->m_nLockFlag, 1);
    ASSERT_NE(wizard->outerCrown, nullptr);
    ASSERT_NE(wizard->lingualBand, nullptr);
    // Back in the document, with its name (which of them show is the page's business).
    EXPECT_EQ(Find("Outer Crown"), wizard->outerCrown);
    EXPECT_EQ(Find("Lingual Band"), wizard->lingualBand);
    ASSERT_NE(Find("TelCrownPL"), nullptr);
    EXPECT_EQ(Find("TelCrownPL")->GetVisible(), 1);

    // Cancel has to remove the objects that reopening brought back and unlock the old crown and
    // its companions, or the pictures differ.
    wizard->OnCancel();
    EXPECT_FALSE(Alive());
    EXPECT_EQ(PictureOf(td.doc), afterFinish);
}

TEST_F(WizardTest, ASkippedBandFinishesTheOffsetCrownAlone)
{
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    wizard->anatomicOuter = false;
    // Three times Next leads from page 0 to page 3, where the band has already been built.
    for (int k = 0; k < 3; ++k)
        wizard->OnNext();
    ASSERT_EQ(wizard->step, 3);
    // With this set, finishing uses the offset crown without the band, and the result must still
    // be a closed solid.
    wizard->bandSkipped = true;
    wizard->OnNext();
    ASSERT_FALSE(Alive());
    auto* finished = dynamic_cast<CObjTriMesh*>(Find("Telescopic Crown"));
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(orvena::test::SolidFaults(*finished, "Telescopic Crown"), "");
    EXPECT_EQ(Find("Lingual Band"), nullptr);
}

TEST_F(WizardTest, ClosingGivesTheAntagonistItsLookAndTheViewItsCentreBack)
{
    auto* antagonist = new CObjTriMesh(orvena::test::MakeSphere(8, 12, 3.0f));
    td.doc.AddObject(nullptr, antagonist, 0);
    antagonist->SetName("Antagonist");
    // These values differ from those set while the wizard runs, and they are in place before it
    // opens, because that is when it notes the look to restore.
    antagonist->SetVisible(0);
    antagonist->m_fTransparency = 0.3f;
    antagonist->SetDisplayMode(7);
    const float centre[3] = {1.0f, 2.0f, 3.0f};
    td.views.Main().GetOpenGL().SetRotationCenter(centre);
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    EXPECT_EQ(wizard->antagonist, antagonist);
    // The wizard centres the view on the prepared tooth.
    EXPECT_NEAR(td.views.Main().rotationCentre[2], 0.5f * (2.0f + 7.0f), 1.0f);
    // What the distance display does to it while the wizard runs.
    antagonist->SetVisible(1);
    antagonist->m_fTransparency = 0.9f;
    antagonist->SetDisplayMode(11);
    td.services.ui.AllowMessageStartingWith("Do you want to save", orvena::platform::MsgResult::Yes);
    wizard->OnCancel();
    ASSERT_FALSE(Alive());
    EXPECT_EQ(antagonist->GetVisible(), 0);
    EXPECT_FLOAT_EQ(antagonist->m_fTransparency, 0.3f);
    EXPECT_EQ(antagonist->m_nDisplayMode, 7);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(td.views.Main().rotationCentre[k], centre[k]);
}

TEST_F(WizardTest, TwoCrownsOfOneSecondKeepTheirCompanionsApart)
{
    // The clock stands still: both finishes happen in the same second.
    CORVAObject* first = RunOffsetPath();
    ASSERT_NE(first, nullptr);
    CORVAObject* second = RunOffsetPath();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    // With the clock standing still the time alone would give both crowns the same tag, so the
    // second finish has to move on to the next free one.
    EXPECT_NE(first->GetTag(), second->GetTag());
    CORVAObject* secondWall = FindIncludingLocked("MinWallThicknessDone", second->GetTag());
    CORVAObject* secondGap = FindIncludingLocked("GapNoGo", second->GetTag());
    ASSERT_NE(secondWall, nullptr);
    ASSERT_NE(secondGap, nullptr);

    ASSERT_NE(OpenForEditing(first), nullptr);
    EXPECT_EQ(first->m_nLockFlag, 1);
    // With a shared tag, editing the first crown would lock the second one's companions too, and
    // finishing that edit would replace them.
    EXPECT_EQ(secondWall->m_nLockFlag, 0);
    EXPECT_EQ(secondGap->m_nLockFlag, 0);
    EXPECT_EQ(second->m_nLockFlag, 0);
    EXPECT_EQ(wizard->oldGapNoGo, FindIncludingLocked("GapNoGo", first->GetTag()));
}

// A user's step made before the wizard: Cancel takes back only the wizard's
// own objects, and a wizard that recorded nothing leaves that step to undo.
CObjTriMesh* AddInStep(orvena::test::ToolDocument& td, const char* name)
{
    td.doc.m_Undo.BeginStep(name);
    auto* mesh = new CObjTriMesh;
    td.doc.AddObject(nullptr, mesh, 0);
    td.doc.m_Undo.AddCreatedObjectId(mesh->GetId());
    mesh->SetName(name);
    return mesh;
}

TEST_F(WizardTest, CancelOfAFreshRunLeavesTheDocumentAsBeforeTheCurve)
{
    AddInStep(td, "earlier");
    // Taken before the margin line exists, so Cancel has to remove that curve as well as
    // everything the wizard built from it.
    const auto before = PictureOf(td.doc);
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    wizard->anatomicOuter = false;
    wizard->OnNext();
    wizard->OnNext();
    ASSERT_EQ(wizard->step, 2);
    td.services.ui.AllowMessageStartingWith("Do you want to save", orvena::platform::MsgResult::Yes);
    wizard->OnCancel();
    EXPECT_FALSE(Alive());
    EXPECT_EQ(PictureOf(td.doc), before);

    // This second run is cancelled straight away, with no result built, which tests that the
    // wizard does not undo a step it did not make.
    AddInStep(td, "later");
    const auto withLater = PictureOf(td.doc);
    ASSERT_NE(OpenWithMarginLine(), nullptr);
    td.services.ui.AllowMessageStartingWith("Do you want to save", orvena::platform::MsgResult::Yes);
    wizard->OnCancel();
    EXPECT_EQ(PictureOf(td.doc), withLater);
    std::string label;
    // The user's own step must still be the next one to undo; had Cancel used it up, the label
    // would be a different one.
    EXPECT_EQ(td.doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "later");
}

}   // namespace
