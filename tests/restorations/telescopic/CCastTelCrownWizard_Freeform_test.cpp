// The crown wizard's freeforming page: Undo and Redo through the snapshots
// the drags take, the discard they cause and the region modes' buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TelCrownViewFixture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::telcrown_wizard::ViewTest;
using Wizard = CCastTelCrownWizardDlg;

// A block as the outer crown: its top half the library part (tag 2).
class FreeformUndoTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ASSERT_TRUE(Alive());
        wizard->outerCrown = AddStandIn<CObjTriMesh>("Outer Crown",
                                                     new CObjTriMesh(orvena::test::MakeBox(-2, -2, 0, 2, 2, 3)));
        for (CORVAPt& p : wizard->outerCrown->m_vPoints)
            p.tag = p.z > 1.0f ? 2 : 0;
        wizard->outerCrown->ComputeBoundingBox();
        wizard->step = 4;
        wizard->anatomicOuter = true;
        CToolWindow& window = *wizard->GetWindow();
        window.SetCheck(Wizard::IdRegionCusps, 0);
        window.SetCheck(Wizard::IdRegionParts, 0);
        window.SetCheck(Wizard::IdRegionComplete, 1);
        wizard->freeformHistory = {*wizard->outerCrown};
        wizard->historyPos = 1;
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
    float TopX() const
    {
        float top = -1e9f;
        for (const CORVAPt& p : wizard->outerCrown->m_vPoints)
            if (p.tag == 2)
                top = std::max(top, p.x);
        return top;
    }
};

// 'D' a drag, 'U' Undo, 'R' Redo; then the snapshots, historyPos, the two
// buttons and the crown's right edge (2 + 0.5 per drag it shows).
TEST_F(FreeformUndoTest, UndoAndRedoWalkTheSnapshotsAndEnableTheirButtons)
{
    const struct {
        const char* script;
        int snapshots, position;
        bool undo, redo;
        float right;
    } cases[] = {
        {"D", 2, 2, true, false, 2.5f},    {"DD", 3, 3, true, false, 3.0f},   {"DDU", 3, 2, true, true, 2.5f},
        {"DDUU", 3, 1, false, true, 2.0f}, {"DDUUR", 3, 2, true, true, 2.5f}, {"DDUD", 3, 3, true, false, 3.0f},
        {"DUUU", 2, 1, false, true, 2.0f},
    };
    const std::vector<CORVAPt> start = wizard->outerCrown->m_vPoints;
    for (const auto& c : cases) {
        wizard->outerCrown->m_vPoints = start;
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
        EXPECT_NEAR(TopX(), c.right, 1e-4f) << c.script;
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

// The region buttons pick the mode; none checked is the complete crown.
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
    CToolWindow& window = *wizard->GetWindow();
    for (const auto& c : cases) {
        window.SetCheck(Wizard::IdRegionCusps, c.cusps);
        window.SetCheck(Wizard::IdRegionParts, c.parts);
        window.SetCheck(Wizard::IdRegionComplete, c.complete);
        EXPECT_EQ(wizard->RegionMode(), c.mode);
    }
    // The block's top carries no cusp bit: no cusp region anywhere.
    window.SetCheck(Wizard::IdRegionCusps, 1);
    window.SetCheck(Wizard::IdRegionComplete, 0);
    for (int t = 0; t < wizard->outerCrown->GetNumTriangles(); ++t)
        ASSERT_EQ(wizard->RegionOfTriangle(t), -1);
}

}   // namespace
