// The window of the point-pair pre-registration dialog under Xvfb, run
// through CPreRegPtsDlg::DoModal with the panel installed: the lists as the
// logic fills them, a choice refilling the other list, OK following the
// pair, the highlight of the objects to move along, and OK and Cancel.

#include "dialogs/CPreRegPtsPanel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "registration/alignment/CPreRegPtsDlg.h"

namespace {

using orvena::dialogs::CPreRegPtsPanel;
using orvena::test::PanelDocument;
using orvena::ui::ControlName;
using Dlg = CPreRegPtsDlg;
using orvena::test::Find;

// Collects the entries in list order, so a test can compare a whole combo box, order included, in
// one expectation; an empty box gives an empty list.
QStringList Items(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// SetUp registers the panel with the dialog class and TearDown takes the runner out again. The
// runner is static, so one left in place would still be there for the next test's dialogs.
class PreRegPtsPanelTest : public ::testing::Test {
protected:
    void SetUp() override { orvena::dialogs::RegisterPreRegPtsPanel(); }
    void TearDown() override { Dlg::SetRunner(nullptr); }
    // The point count is what the tests vary: the dialog pairs clouds of equal count, so 4 and 4
    // become partners while 3 or 5 find none. The status set here is the text shown in brackets
    // after the name.
    CObjPtCloud* AddCloud(const std::string& name, int points)
    {
        auto* cloud = new CObjPtCloud;
        for (int i = 0; i < points; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            cloud->AddPoint(p);
        }
        cloud->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(name);
        cloud->SetStatus("Picked");
        return cloud;
    }
    static void Choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is
        // sent by hand to have the panel react as it would to a click.
        emit combo->activated(index);
    }
    PanelDocument tools;
};

TEST_F(PreRegPtsPanelTest, ChoosingTheSourceOffersItsPartnersAndOkHandsOnThePair)
{
    // B goes in before A on purpose for the check below: the source list must read A, B, C, so its
    // indices do not follow the order of insertion.
    CObjPtCloud* b = AddCloud("B", 4);
    CObjPtCloud* a = AddCloud("A", 4);
    AddCloud("C", 3);
    auto* mesh = new CObjTriMesh;
    tools.doc.AddObject(nullptr, mesh, 0);
    mesh->SetName("Jaw");
    bool seen = false;
    // Set up before DoModal, which does not return until the form is closed. The checks run inside
    // that call, and seen proves afterwards that they ran at all.
    orvena::test::WhenFormOpens<CPreRegPtsPanel>(
        [&](CPreRegPtsPanel* panel) {
            EXPECT_EQ(panel->windowTitle(), Dlg::Caption);
            auto* source = Find<QComboBox>(panel, Dlg::IDC_SOURCE);
            auto* destination = Find<QComboBox>(panel, Dlg::IDC_DESTINATION);
            auto* list = Find<QListWidget>(panel, Dlg::IDC_TRANSFORM);
            auto* ok = Find<QAbstractButton>(panel, orvena::ui::IDOK);
            ASSERT_TRUE(source && destination && list && ok);
            EXPECT_EQ(Items(source), (QStringList{"A (Picked)", "B (Picked)", "C (Picked)"}));
            EXPECT_EQ(source->currentIndex(), -1);
            EXPECT_FALSE(ok->isEnabled());
            EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);

            Choose(source, 2);   // C: no partner of three points
            EXPECT_TRUE(Items(destination).isEmpty());
            EXPECT_FALSE(ok->isEnabled());
            Choose(source, 0);   // A: B is its only partner
            EXPECT_EQ(Items(destination), QStringList{"B (Picked)"});
            EXPECT_EQ(destination->currentIndex(), 0);
            EXPECT_TRUE(ok->isEnabled());
            // The list offers what is left once the pair is taken out: C, and the mesh, which has
            // no status and so shows empty brackets.
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(0)->text(), "C (Picked)");
            EXPECT_EQ(list->item(1)->text(), "Jaw ()");
            list->item(1)->setSelected(true);
            EXPECT_EQ(tools.views.selected, std::vector<uint32_t>{static_cast<uint32_t>(mesh->GetId())});
            Find<QCheckBox>(panel, Dlg::IDC_DELETE_PARTIAL)->setChecked(true);
            ok->click();
        },
        &seen);
    Dlg dlg;
    EXPECT_EQ(dlg.DoModal(), Dlg::IDOK);
    EXPECT_TRUE(seen);
    EXPECT_EQ(dlg.m_pSourceCloud, a);
    EXPECT_EQ(dlg.m_pDestinationCloud, b);
    EXPECT_EQ(dlg.m_vObjectsToTransform, std::vector<CORVAObject*>{mesh});
    EXPECT_EQ(dlg.m_nDeletePartialClouds, 1);
    // The highlight belongs to the open dialog: OK hands on the mesh but must also clear its
    // selection in the views.
    EXPECT_TRUE(tools.views.selected.empty());
}

TEST_F(PreRegPtsPanelTest, CancelHandsOnNothingAndClearsTheHighlight)
{
    AddCloud("A", 4);
    AddCloud("B", 4);
    // Five points keep C from pairing with the other two, so it is the one object left to move
    // along.
    AddCloud("C", 5);
    bool seen = false;
    orvena::test::WhenFormOpens<CPreRegPtsPanel>(
        [&](CPreRegPtsPanel* panel) {
            auto* source = Find<QComboBox>(panel, Dlg::IDC_SOURCE);
            auto* destination = Find<QComboBox>(panel, Dlg::IDC_DESTINATION);
            // Choosing the destination refills the source list.
            Choose(destination, 1);
            EXPECT_EQ(Items(source), QStringList{"A (Picked)"});
            EXPECT_EQ(source->currentIndex(), 0);
            auto* list = Find<QListWidget>(panel, Dlg::IDC_TRANSFORM);
            ASSERT_EQ(list->count(), 1);
            list->item(0)->setSelected(true);
            // Shows that there is a highlight before Cancel; without this the final check for an
            // empty selection could pass for nothing.
            EXPECT_FALSE(tools.views.selected.empty());
            Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
        },
        &seen);
    Dlg dlg;
    EXPECT_EQ(dlg.DoModal(), Dlg::IDCANCEL);
    EXPECT_TRUE(seen);
    // A was the current source when Cancel was pressed, so a null pointer here means the choice
    // stayed in the panel.
    EXPECT_EQ(dlg.m_pSourceCloud, nullptr);
    EXPECT_TRUE(dlg.m_vObjectsToTransform.empty());
    EXPECT_TRUE(tools.views.selected.empty());
}

}   // namespace
