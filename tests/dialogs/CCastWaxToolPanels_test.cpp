// Template 495 under Xvfb for the cast tool and the older tool, found by
// control ids: "Edit Contact Points" shows the contact row with "0.2" and
// hides "Thickness"; finishing hides the row, moves OK up by the row's
// distance and makes the window shorter by as much; the older tool shows
// "Thickness" without the row, and its click reaches the tool.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "modelling/CORVAMeshModellingDlg.h"
#include "modelling/CORVAMeshModellingDlgOld.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using Cast = CORVAMeshModellingDlg;
using Older = CORVAMeshModellingDlgOld;

// Opens one dialog template for two different tools and checks which rows each of them shows and
// how the window shrinks when a row is hidden. Shown makes a tool the view's interaction element,
// shows it and waits until the layout is settled, because positions and heights are read
// afterwards. Controls are found by the object name made from their id. The first test compares
// two runs of the same tool with each other instead of with fixed pixel values, so it does not
// depend on font or style.
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel->findChild<W*>(ControlName(id));
}

class CastWaxToolPanels : public ::testing::Test {
protected:
    // The document takes the cube over, and the returned pointer serves to hand it to the tool
    // directly, without a search by name.
    CObjTriMesh* AddCube()
    {
        auto cube = std::make_unique<CObjTriMesh>(orvena::test::MakeCube(4.0f));
        cube->UpdateNormals(false);
        CObjTriMesh* raw = cube.get();
        tools.doc.AddObject(nullptr, cube.release(), 0);
        raw->SetName("Cast");
        return raw;
    }
    // The panel of a shown tool, laid out.
    CToolPanel* Shown(CInteractionDlg* tool)
    {
        // The tool is made the view's interaction element before it is shown; Close takes it out
        // again.
        tools.view.SetInteractionElement(tool);
        tool->ShowWindow();
        auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
        EXPECT_NE(window, nullptr);
        CToolPanel* panel = window ? window->Panel() : nullptr;
        // Visibility and geometry are reliable only once the window is exposed and the pending
        // layout events have run.
        EXPECT_TRUE(orvena::test::WaitExposed(panel));
        orvena::test::Settle();
        return panel;
    }
    // The view's pointer is cleared after OnCancel, so that it does not refer to a tool that is
    // going away. The wait then lets the panel be destroyed before the next one opens.
    void Close(CInteractionDlg* tool, QPointer<CToolPanel> panel)
    {
        tool->OnCancel();
        tools.view.SetInteractionElement(nullptr);
        orvena::test::WaitFor([&] { return panel.isNull(); });
    }

    orvena::test::PanelDocument tools;
};

TEST_F(CastWaxToolPanels, FinishingHidesTheContactRowAndIsShorterByOneRow)
{
    // These values outlive the loop: the contact pass must come first, since it measures what the
    // finishing pass is compared with.
    int contactHeight = 0, contactOkTop = 0, rowDistance = 0;
    for (const bool contact : {true, false}) {
        SCOPED_TRACE(contact ? "contact points" : "finishing");
        auto* tool = new Cast;
        // The mode and the object are set before Create, which arranges the panel accordingly.
        tool->m_bContactMode = contact ? 1 : 0;
        tool->m_pModelledObject = AddCube();
        tool->Create(Cast::TemplateId);
        QPointer<CToolPanel> panel = Shown(tool);
        ASSERT_TRUE(panel);
        auto* field = Find<QLineEdit>(panel, Cast::IdContactField);
        ASSERT_NE(field, nullptr);
        ASSERT_NE(Find<QLabel>(panel, Cast::IdContactLabel), nullptr);
        ASSERT_NE(Find<QLabel>(panel, Cast::IdContactUnit), nullptr);
        // Comparing with the loop variable covers both passes: the field is visible in the first
        // and hidden in the second, but it exists in both.
        EXPECT_EQ(field->isVisible(), contact);
        EXPECT_EQ(Find<QLabel>(panel, Cast::IdContactLabel)->isVisible(), contact);
        EXPECT_EQ(Find<QLabel>(panel, Cast::IdContactUnit)->isVisible(), contact);
        EXPECT_FALSE(Find<QRadioButton>(panel, Cast::IdThickness)->isVisible());
        EXPECT_EQ(field->text(), "0.2");
        auto* ok = Find<QPushButton>(panel, Cast::IdOk);
        ASSERT_NE(ok, nullptr);
        if (contact) {
            EXPECT_EQ(panel->windowTitle(), "Contact Points");
            contactHeight = panel->height();
            contactOkTop = ok->mapTo(panel, QPoint(0, 0)).y();
            // The row distance is the step from the depth field down to the contact field, with
            // both tops taken in panel coordinates. If it were 26, an OK button at 100 would have
            // to be at 74 in the finishing pass, and a height of 140 would become 114.
            rowDistance = field->mapTo(panel, QPoint(0, 0)).y() -
                          Find<QLineEdit>(panel, Cast::IdDepthField)->mapTo(panel, QPoint(0, 0)).y();
            // Guards the comparison in the other pass: with a distance of 0, a panel that does not
            // change at all would satisfy it.
            EXPECT_GT(rowDistance, 10);
        } else {
            EXPECT_EQ(ok->mapTo(panel, QPoint(0, 0)).y(), contactOkTop - rowDistance);
            EXPECT_EQ(panel->height(), contactHeight - rowDistance);
        }
        Close(tool, panel);
    }
}

TEST_F(CastWaxToolPanels, TheOlderToolShowsThicknessWithoutTheContactRow)
{
    auto* tool = new Older;
    // The token tells later whether the tool still exists, without touching the tool.
    std::weak_ptr<char> token = tool->LifeToken();
    CObjTriMesh* cube = AddCube();
    // A companion of the cast, hidden while the tool runs.
    auto owned = std::make_unique<CObjTriMesh>(orvena::test::MakeCube(1.0f));
    CObjTriMesh* companion = owned.get();
    tools.doc.AddObject(nullptr, owned.release(), 0);
    // The status is what makes this cube a companion, so it is set before the tool starts and
    // hides such objects.
    companion->SetStatus("CastConst");
    tool->m_pModelledObject = cube;
    tool->Create(Older::TemplateId);
    QPointer<CToolPanel> panel = Shown(tool);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(Find<QLineEdit>(panel, Older::IdContactField)->isVisible());
    auto* thickness = Find<QRadioButton>(panel, Older::IdThickness);
    ASSERT_NE(thickness, nullptr);
    EXPECT_TRUE(thickness->isVisible());
    EXPECT_EQ(thickness->text(), "Thickness");
    EXPECT_TRUE(Find<QRadioButton>(panel, Older::IdAddMaterial)->isChecked());
    // Return belongs to the tool, never to OK: it shows the companions.
    EXPECT_EQ(companion->GetVisible(), 0);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Find<QLineEdit>(panel, Older::IdDepthField), &press);
    // Pending events run first; had Return closed the tool, a delayed deletion would show up in
    // the token now.
    orvena::test::Settle();
    EXPECT_FALSE(token.expired());
    EXPECT_EQ(companion->GetVisible(), 1);
    thickness->click();
    // The click changes three things that belong together: the mode in the tool, the caption
    // beside the value field and the checked state of the other radio button.
    EXPECT_EQ(tool->m_nMode, Older::ModeThickness);
    EXPECT_EQ(Find<QLabel>(panel, Older::IdValueLabel)->text(), "Thickness:");
    EXPECT_FALSE(Find<QRadioButton>(panel, Older::IdAddMaterial)->isChecked());
    // Cancel is clicked in the panel instead of calling Close, so the view's pointer has to be
    // cleared by hand at the end.
    Find<QPushButton>(panel, CInteractionDlg::IDCANCEL)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return token.expired(); }));
    EXPECT_EQ(tools.doc.GetObjects().FindByName("Cast"), cube);
    tools.view.SetInteractionElement(nullptr);
}

}   // namespace
