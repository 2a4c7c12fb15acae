// The panels of the stand-alone anatomic crown tools under Xvfb, found by
// their control ids: 595 "Freeforming" (region mode, the snapshot arrows
// disabled at the start, OK) and 596 "Reduction" (the six depth fields with
// their start texts, Select, OK); the close box ends each tool.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "DialogsTestSupport.h"
#include "dialogs/CCastTestAnatomicPanels.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTestAnatomicFreeformDlg.h"
#include "restorations/telescopic/CCastTestAnatomicReductionDlg.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::test::PanelOf;

// Opens two tools on a document that holds two tagged blocks under the names the tools look for,
// checks the start state of their panels and ends them through the close box. The templated Open
// does the creating and showing for both and hands back the tool and a guarded panel pointer. The
// first test follows the crown object itself: the tool puts a copy in its place while it runs, and
// closing has to bring the same object back.
class TestAnatomicPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The panels must be registered before Create, which asks for them by template id.
        orvena::dialogs::RegisterTestAnatomicPanels();
        // A block whose top half stands for the library part (tag 2).
        for (const char* name : {"Anatomic Crown", "MinWallThickness"}) {
            // The block runs from z = 0 to z = 3, so the limit of 1 below parts its points: one at
            // z = 3 gets tag 2, one at z = 0 gets tag 0.
            auto* mesh = new CObjTriMesh(orvena::test::MakeBox(-2, -2, 0, 2, 2, 3));
            for (CORVAPt& p : mesh->m_vPoints)
                p.tag = p.z > 1.0f ? 2 : 0;
            mesh->ComputeBoundingBox();
            tools.doc.AddObject(nullptr, mesh, 0);
            mesh->SetName(name);
        }
    }
    // Returns the tool through the reference and the panel as the result. It uses EXPECT because
    // the fatal ASSERT macros need a function that returns void; callers therefore assert the
    // panel themselves before using it.
    template <class Tool>
    QPointer<CToolPanel> Open(Tool*& tool)
    {
        tool = new Tool;
        tool->Create(Tool::TemplateId);
        tool->ShowWindow();
        QPointer<CToolPanel> panel = PanelOf(tool);
        EXPECT_TRUE(panel && orvena::test::WaitExposed(panel));
        return panel;
    }

    orvena::test::PanelDocument tools;
};

TEST_F(TestAnatomicPanels, FreeformingPanelByControlId)
{
    using Tool = CCastTestAnatomicFreeformDlg;
    // The pointer has to be taken before the tool opens, because afterwards the name leads to the
    // copy. It stays usable, as the original is kept aside for the way back.
    CORVAObject* crown = tools.doc.GetObjects().FindByName("Anatomic Crown");
    Tool* tool = nullptr;
    QPointer<CToolPanel> panel = Open(tool);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->objectName(), "dlg_595");
    EXPECT_NE(tools.doc.GetObjects().FindByName("Anatomic Crown"), crown) << "the copy replaced it";
    EXPECT_EQ(panel->windowTitle(), "Freeforming");
    // The ids, captions and start states in one table; exactly one of the three modes, "Cusps", is
    // checked at the start.
    const struct {
        int id;
        const char* text;
        bool checked;
    } radios[] = {{Tool::IdCusps, "Cusps", true},
                  {Tool::IdComplete, "Complete", false},
                  {Tool::IdParts, "Parts", false}};
    for (const auto& r : radios) {
        auto* button = Find<QRadioButton>(panel, r.id);
        ASSERT_NE(button, nullptr) << r.text;
        EXPECT_EQ(button->text(), r.text);
        EXPECT_EQ(button->isChecked(), r.checked) << r.text;
    }
    for (int id : {Tool::IdBack, Tool::IdForward}) {
        auto* arrow = Find<QPushButton>(panel, id);
        ASSERT_NE(arrow, nullptr) << id;
        EXPECT_FALSE(arrow->isEnabled()) << "no snapshot to go to";
    }
    ASSERT_NE(Find<QPushButton>(panel, Tool::IDOK), nullptr);
    EXPECT_TRUE(Find<QPushButton>(panel, Tool::IDOK)->isDefault());

    // One click has to do two things: tell the tool the new mode and release the button that was
    // checked before.
    Find<QRadioButton>(panel, Tool::IdParts)->click();
    EXPECT_EQ(tool->RegionMode(), CCastTelCrownFreeform::Mode::Parts);
    EXPECT_FALSE(Find<QRadioButton>(panel, Tool::IdCusps)->isChecked());

    // The close box cancels: the copy goes, the crown is back.
    panel->close();
    // Lets pending events run, so that the tool has ended before the document is looked at.
    orvena::test::Settle();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.GetObjects().FindByName("Anatomic Crown"), crown);
}

// Checks the start texts and the buttons, then the reading of a typed value through the tool's
// window. Nothing is accepted, so no reduction is calculated here.
TEST_F(TestAnatomicPanels, ReductionPanelByControlId)
{
    using Tool = CCastTestAnatomicReductionDlg;
    Tool* tool = nullptr;
    QPointer<CToolPanel> panel = Open(tool);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->objectName(), "dlg_596");
    EXPECT_EQ(panel->windowTitle(), "Reduction");
    // The partial depth starts at "-1", the other five at small positive depths. They are compared
    // as text, so "0.20" in place of "0.2" would fail.
    const struct {
        int id;
        const char* text;
    } fields[] = {{Tool::IdPartialDepth, "-1"}, {Tool::IdOcclusal, "0.3"}, {Tool::IdLabial, "0.2"},
                  {Tool::IdLingual, "0.2"},     {Tool::IdMesial, "0.2"},   {Tool::IdDistal, "0.2"}};
    for (const auto& f : fields) {
        auto* edit = Find<QLineEdit>(panel, f.id);
        ASSERT_NE(edit, nullptr) << f.id;
        EXPECT_EQ(edit->text(), f.text) << f.id;
    }
    ASSERT_NE(Find<QPushButton>(panel, Tool::IdSelect), nullptr);
    EXPECT_EQ(Find<QPushButton>(panel, Tool::IdSelect)->text(), "Select");
    ASSERT_NE(Find<QPushButton>(panel, Tool::IDOK), nullptr);
    EXPECT_TRUE(Find<QPushButton>(panel, Tool::IDOK)->isDefault());
    // What the user types is what OK reads.
    Find<QLineEdit>(panel, Tool::IdOcclusal)->setText("0.45");
    EXPECT_EQ(tool->GetWindow()->GetItemText(Tool::IdOcclusal), "0.45");

    panel->close();
    orvena::test::Settle();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // This checks only that a crown of that name is left, not that it is the same object as
    // before.
    EXPECT_NE(tools.doc.GetObjects().FindByName("Anatomic Crown"), nullptr);
}

}   // namespace
