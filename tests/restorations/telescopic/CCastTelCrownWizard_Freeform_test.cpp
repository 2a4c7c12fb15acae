// The crown wizard's freeforming page: Undo and Redo through the snapshots
// the drags take, the discard they cause and the region modes' buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "TelCrownViewFixture.h"
#include "support/TelescopicMolar.h"

namespace {

using orvena::test::telcrown_wizard::ViewTest;
using Wizard = CCastTelCrownWizardDlg;

// The library molar as the outer crown, seen from above, its regions in
// its tags; the complete mode with no seam line moves every vertex by half.
class FreeformUndoTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(Alive());
        auto* molar = new CObjTriMesh(orvena::test::telescopic::MolarCrown());
        wizard->outerCrown = AddStandIn<CObjTriMesh>("Outer Crown", molar);
        wizard->step = 4;
        wizard->anatomicOuter = true;
        SetMode(0, 0, 1);
        wizard->freeformHistory = {*molar};
        wizard->historyPos = 1;
        start = molar->m_vPoints;
        right = RightEdge();
    }
    void SetMode(int cusps, int parts, int complete)
    {
        CToolWindow& window = *wizard->GetWindow();
        window.SetCheck(Wizard::IdRegionCusps, cusps);
        window.SetCheck(Wizard::IdRegionParts, parts);
        window.SetCheck(Wizard::IdRegionComplete, complete);
    }
    // A drag of the whole crown 20 pixels (1 mm) to the right.
    void Drag()
    {
        wizard->OnMouseMove(200, 200, 0);
        ASSERT_EQ(wizard->selectedRegion, 0);
        wizard->OnLButtonDown(200, 200, MouseKeyLeft);
        wizard->OnMouseMove(220, 200, MouseKeyLeft);
        wizard->OnLButtonUp(220, 200, 0);
    }
    float RightEdge() const
    {
        float edge = -1e9f;
        for (const CORVAPt& p : wizard->outerCrown->m_vPoints)
            edge = std::max(edge, p.x);
        return edge;
    }

    std::vector<CORVAPt> start;
    float right = 0.0f;
};

// 'D' a drag, 'U' Undo, 'R' Redo; then the snapshots, historyPos, the two
// buttons and how far the crown's right edge moved (0.5 per drag it shows).
TEST_F(FreeformUndoTest, UndoAndRedoWalkTheSnapshotsAndEnableTheirButtons)
{
    const struct {
        const char* script;
        int snapshots, position;
        bool undo, redo;
        float right;
    } cases[] = {
        {"D", 2, 2, true, false, 0.5f},    {"DD", 3, 3, true, false, 1.0f},   {"DDU", 3, 2, true, true, 0.5f},
        {"DDUU", 3, 1, false, true, 0.0f}, {"DDUUR", 3, 2, true, true, 0.5f}, {"DDUD", 3, 3, true, false, 1.0f},
        {"DUUU", 2, 1, false, true, 0.0f},
    };
    for (const auto& c : cases) {
        wizard->outerCrown->m_vPoints = start;
        wizard->outerCrown->DeleteMeshGrid();
        wizard->outerCrown->ComputeBoundingBox();
        wizard->selectedRegion = -1;
        wizard->freeformHistory = {*wizard->outerCrown};
        wizard->historyPos = 1;
        for (const char op : std::string(c.script)) {
            if (op == 'D')
                Drag();
            else if (op == 'U')
                wizard->OnCommand(Wizard::IdUndo, NotifyClicked);
            else
                wizard->OnCommand(Wizard::IdRedo, NotifyClicked);
        }
        EXPECT_EQ(static_cast<int>(wizard->freeformHistory.size()), c.snapshots) << c.script;
        EXPECT_EQ(wizard->historyPos, c.position) << c.script;
        EXPECT_EQ(wizard->IsEnabled(Wizard::IdUndo), c.undo) << c.script;
        EXPECT_EQ(wizard->IsEnabled(Wizard::IdRedo), c.redo) << c.script;
        EXPECT_NEAR(RightEdge() - right, c.right, 1e-4f) << c.script;
        EXPECT_EQ(wizard->outerCrown->GetName(), "Outer Crown") << c.script;
    }
}

// Undo makes the freeformed crown and what follows it stale, unless the
// change is suppressed; a step that is not there changes nothing.
TEST_F(FreeformUndoTest, UndoDiscardsTheLaterResultsUnlessSuppressed)
{
    Drag();
    wizard->freeFormedCrown = AddStandIn<CObjTriMesh>("FreeFormedCrown");
    wizard->suppressChange = true;
    wizard->OnUndo();
    EXPECT_EQ(wizard->historyPos, 1);
    EXPECT_NE(wizard->freeFormedCrown, nullptr);
    wizard->suppressChange = false;
    wizard->OnUndo();
    EXPECT_EQ(wizard->historyPos, 1) << "nothing before the first snapshot";
    EXPECT_NE(wizard->freeFormedCrown, nullptr);
    wizard->OnRedo();
    EXPECT_EQ(wizard->historyPos, 2);
    EXPECT_EQ(wizard->freeFormedCrown, nullptr);
    EXPECT_EQ(td.doc.GetObjects().FindByName("FreeFormedCrown"), nullptr);
}

// The region buttons pick the mode (none checked: the complete crown); in
// "Cusps" the molar's cusp tops are cusp regions and its sides none.
TEST_F(FreeformUndoTest, RegionButtonsChooseTheMode)
{
    const struct {
        int cusps, parts, complete;
        CCastTelCrownFreeform::Mode mode;
    } cases[] = {
        {1, 0, 0, CCastTelCrownFreeform::Mode::Cusps},
        {0, 1, 0, CCastTelCrownFreeform::Mode::Parts},
        {0, 0, 1, CCastTelCrownFreeform::Mode::Complete},
        {0, 0, 0, CCastTelCrownFreeform::Mode::Complete},
    };
    for (const auto& c : cases) {
        SetMode(c.cusps, c.parts, c.complete);
        EXPECT_EQ(wizard->RegionMode(), c.mode);
    }
    SetMode(1, 0, 0);
    std::set<int> regions;
    for (int t = 0; t < wizard->outerCrown->GetNumTriangles(); ++t)
        regions.insert(wizard->RegionOfTriangle(t));
    EXPECT_EQ(regions, (std::set<int>{-1, 0x20, 0x40, 0x80, 0x100, 0x200}));
    SetMode(0, 1, 0);
    regions.clear();
    for (int t = 0; t < wizard->outerCrown->GetNumTriangles(); ++t)
        regions.insert(wizard->RegionOfTriangle(t));
    EXPECT_EQ(regions, (std::set<int>{-1, 2, 4, 8, 16}));
}

}   // namespace
