// The volume library's tools on their panels, under Xvfb: the Boolean
// operation tool's radio group choosing the result that OK commits, and the
// offset tool's fields, "More >>" with the boundary list, a field that is no
// number refusing OK, and OK running the offset as one undo step.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>

#include <string>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"
#include "volume/booleans/CBoolOpDlg.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/booleans/COffsetDlg.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::ui::ControlName;

class VolumeToolPanelsTest : public ::testing::Test {
protected:
    // Takes the mesh by value, so shapes made on the spot can be moved into the heap object.
    // Normals and bounding box are computed before the document receives it.
    CObjTriMesh* Add(CObjTriMesh mesh, const std::string& name)
    {
        auto* added = new CObjTriMesh(std::move(mesh));
        added->UpdateNormals();
        added->ComputeBoundingBox();
        added->SetName(name);
        tools.doc.AddObject(nullptr, added, 0);
        return added;
    }
    static QPointer<CToolPanel> PanelOf(CInteractionDlg* tool)
    {
        // A null tool is allowed here, which lets a test pass on the result of an opening call and
        // assert once on the panel.
        auto* window = tool ? dynamic_cast<CQtToolWindow*>(tool->GetWindow()) : nullptr;
        return window ? window->Panel() : nullptr;
    }
    // Finds the object by its id and then compares pointers, so another object carrying the same
    // id does not count. It reads the id from o itself, so o must still exist even when it has
    // left the document.
    bool InDocument(const CORVAObject* o) { return o && tools.doc.GetObjects().FindById(o->GetId()) == o; }
    // Walks the document's linked list to its end and returns null for an empty document. The
    // tests use it to pick up a result, which they expect behind the inputs.
    CORVAObject* Last()
    {
        CORVAObject* last = nullptr;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            last = o;
        return last;
    }

    orvena::test::PanelDocument tools;
};

TEST_F(VolumeToolPanelsTest, BooleanPanelCommitsTheOperationChosenLast)
{
    CObjTriMesh* a = Add(orvena::test::MakeCube(1.0f), "Cube");
    // The box starts at (0.5, 0.25, 0.125) inside the unit cube and runs out past its far sides,
    // so the two overlap in a block of 0.5 x 0.75 x 0.875 with three different edge lengths.
    CObjTriMesh* b = Add(orvena::test::MakeBox(0.5f, 0.25f, 0.125f, 1.5f, 1.25f, 1.125f), "Box");
    auto* tool = new CBoolOpDlg;
    tool->SetObjectList({a, b});
    tool->Create(CBoolOpDlg::IDD);
    tool->ShowWindow();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->windowTitle().toStdString(), "Boolean Operations");
    EXPECT_TRUE(Find<QRadioButton>(panel, CBoolOpDlg::IDC_UNION)->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(panel, CBoolOpDlg::IDC_CREATE_BOUNDARIES)->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(panel, CBoolOpDlg::IDC_KEEP_OLD_DATA)->isChecked());

    Find<QRadioButton>(panel, CBoolOpDlg::IDC_1_MINUS_2)->click();
    EXPECT_EQ(tool->GetMode(), 3);
    EXPECT_FALSE(Find<QRadioButton>(panel, CBoolOpDlg::IDC_UNION)->isChecked());
    // Showing source object 2 is a view choice in the same panel and must not replace the chosen
    // operation: the result below still has the status "Diff".
    Find<QRadioButton>(panel, CBoolOpDlg::IDC_OBJECT2)->click();
    EXPECT_TRUE(tool->IsSourceShown());
    EXPECT_EQ(b->GetVisible(), 1);
    EXPECT_EQ(a->GetVisible(), 0);
    // The box was checked above, so this click turns boundary creation off for the run.
    Find<QCheckBox>(panel, CBoolOpDlg::IDC_CREATE_BOUNDARIES)->click();
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    EXPECT_EQ(tools.views.Current(), nullptr);
    CORVAObject* result = Last();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Diff");
    // Cube volume less the overlap: 1 - 0.5 * 0.75 * 0.875 = 1 - 0.328125 = 0.671875. The other
    // difference would leave the same volume, as both solids measure 1, so the mode check above is
    // what tells the direction.
    EXPECT_NEAR(orvena::test::SignedVolume(*dynamic_cast<CObjTriMesh*>(result)), 1.0 - 0.5 * 0.75 * 0.875, 1e-4);
    EXPECT_FALSE(InDocument(a));
    EXPECT_FALSE(InDocument(b));
    // One undo must bring back both inputs and take out the result, which shows that the commit is
    // a single step.
    tools.doc.m_Undo.Undo();
    EXPECT_TRUE(InDocument(a) && InDocument(b));
    EXPECT_FALSE(InDocument(result));
}

TEST_F(VolumeToolPanelsTest, OffsetPanelShowsTheBoundaryListAndRunsTheOffsetAfterOk)
{
    CObjTriMesh* dome = Add(orvena::test::MakeHemisphere(16, 32, 4.0f), "Dome");
    // The lid spans z from 4.3 to 5.0, 0.3 beyond the 4.0 given to the dome. It is the single
    // entry expected in the boundary list, as the dome is not offered as its own boundary.
    CObjTriMesh* lid = Add(orvena::test::MakeBox(-6.0f, -6.0f, 4.3f, 6.0f, 6.0f, 5.0f), "Lid");
    COffsetDlg* tool = CORVAOffset().OpenOffsetDialog(dome);
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->windowTitle().toStdString(), "Offset Mesh");
    EXPECT_EQ(Find<QLineEdit>(panel, COffsetDlg::IDC_OFFSET)->text().toStdString(), "0.35000");
    // The reinforcement starts at one and a half times the offset: 1.5 * 0.35 = 0.525.
    EXPECT_EQ(Find<QLineEdit>(panel, COffsetDlg::IDC_REINFORCEMENT)->text().toStdString(), "0.52500");
    EXPECT_TRUE(Find<QRadioButton>(panel, COffsetDlg::IDC_TYPE_STRAIGHT)->isChecked());
    auto* list = Find<QListWidget>(panel, COffsetDlg::IDC_OBJECTS);
    auto* more = Find<QAbstractButton>(panel, COffsetDlg::IDC_MORE);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(more->isEnabled());
    EXPECT_FALSE(list->isVisible());
    more->click();
    EXPECT_EQ(more->text().toStdString(), "<< Less");
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->isEnabled());
    ASSERT_EQ(list->count(), 1);
    list->item(0)->setSelected(true);

    Find<QLineEdit>(panel, COffsetDlg::IDC_RESOLUTION)->setText("fine");
    // Set up before OK is clicked, because the refusal is reported during the click.
    tools.services.ui.ExpectMessage(orvena::platform::NotNumericMessage);
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_TRUE(tools.services.ui.Done());
    // The pointer is tested first, so a panel that wrongly closed gives a failed expectation
    // instead of a null access.
    EXPECT_TRUE(panel && panel->isVisible());
    // The bad entry has to be replaced before the second OK, or the tool would refuse again and
    // the panel would stay.
    Find<QLineEdit>(panel, COffsetDlg::IDC_RESOLUTION)->setText("0.25");
    Find<QLineEdit>(panel, COffsetDlg::IDC_OFFSET)->setText("0.6");
    // Capturing must begin before OK so that the line written by the offset run is in the text
    // searched below.
    tools.CaptureLog();
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
    EXPECT_NE(tools.LogText().find("Variable Offset\n"), std::string::npos);
    CORVAObject* result = Last();
    // If nothing was appended, Last would still return the lid and the checks below would judge
    // the wrong object, so the test stops here.
    ASSERT_NE(result, lid);
    EXPECT_EQ(result->GetStatus(), "Offset");
    EXPECT_FALSE(InDocument(dome));
    tools.doc.m_Undo.Undo();
    EXPECT_TRUE(InDocument(dome));
    EXPECT_FALSE(InDocument(result));
}

}   // namespace
