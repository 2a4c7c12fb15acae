// The transform tools on their panels, under Xvfb: each command opens its
// panel with the defaults; the rotation slider writes the angle field, the
// scaling tool's uniform factors follow a typed X, a field left with a
// translation previews it; OK commits one undo step, Cancel changes nothing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>

#include <string>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "document/CRotateDlg.h"
#include "document/CScaleDlg.h"
#include "document/CTranslationDlg.h"
#include "document/CommandIds.h"
#include "document/ToolCommands.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::Find;
using orvena::test::FocusOut;
namespace cmd = orvena::document::cmd;
using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;

// Gives each test a document holding one cube and opens a tool the way a command does, through the
// dispatcher. The tests then work on the panel's widgets and compare them with the tool, its
// preview and the document.
class TransformPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::document::RegisterToolDispatch();
        mesh = new CObjTriMesh(orvena::test::MakeCube(1.0f));
        // A known colour, so that the Cancel test can tell whether the original was recoloured and
        // left that way.
        mesh->SetColor(0x00204080u);
        tools.doc.AddObject(nullptr, mesh, 0);
    }
    // The dispatcher's table is static and outlives the fixture, so the three commands are taken
    // out again before the next test.
    void TearDown() override
    {
        for (int id : {cmd::Rotate, cmd::Scale, cmd::Translate})
            CORVADispatcher::Unregister(id);
    }
    // Selects the cube, dispatches the command and follows the current view to its tool, window
    // and panel. Also stores the tool for the test. The result is null if any link is missing or
    // of another type, so callers assert it before use; later it turns null by itself when the
    // panel is deleted.
    QPointer<CToolPanel> Run(int command)
    {
        tools.doc.m_Selection1 = {mesh};
        tools.doc.m_nCommandId = command;
        EXPECT_TRUE(CORVADispatcher::Dispatch(tools.doc));
        tool = dynamic_cast<CInteractionDlg*>(tools.views.Current());
        auto* window = tool ? dynamic_cast<CQtToolWindow*>(tool->GetWindow()) : nullptr;
        return window ? window->Panel() : nullptr;
    }
    int Count() const { return tools.doc.GetObjects().GetCount(); }

    orvena::test::PanelDocument tools;
    CObjTriMesh* mesh = nullptr;
    CInteractionDlg* tool = nullptr;
};

TEST_F(TransformPanelsTest, TheRotationSliderWritesTheAngleAndOkCommitsOneStep)
{
    QPointer<CToolPanel> panel = Run(cmd::Rotate);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Rotation");
    auto* angle = Find<QLineEdit>(panel, CRotateDlg::IDC_ANGLE);
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(angle->text().toStdString(), "0");
    EXPECT_TRUE(Find<QRadioButton>(panel, CRotateDlg::IDC_X_AXIS)->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(panel, CRotateDlg::IDC_ORIGIN)->isChecked()) << "each group is exclusive on its own";
    // The point's coordinates can be edited only while the custom point is the centre, as the
    // click further down shows.
    EXPECT_FALSE(Find<QLineEdit>(panel, CRotateDlg::IDC_POINT_X)->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>(panel, CRotateDlg::IDC_PREVIEW)->isChecked());

    // One slider step is 3.6 degrees: 25 * 3.6 = 90, written with one decimal. The way back drops
    // the fraction: 100 / 3.6 = 27.8 puts the slider at 27.
    Find<QSlider>(panel, CRotateDlg::IDC_SLIDER)->setValue(25);
    EXPECT_EQ(angle->text().toStdString(), "90.0");
    Find<QRadioButton>(panel, CRotateDlg::IDC_CUSTOM_POINT)->click();
    EXPECT_TRUE(Find<QLineEdit>(panel, CRotateDlg::IDC_POINT_X)->isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(panel, CRotateDlg::IDC_X_AXIS)->isChecked());
    angle->setText("100");
    // Setting the text stands for typing; leaving the field is what hands the finished number to
    // the slider.
    FocusOut(angle);
    EXPECT_EQ(Find<QSlider>(panel, CRotateDlg::IDC_SLIDER)->value(), 27);

    const int count = Count();
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(tools.doc.m_Undo.GetStepLabel(), "Rotating");
    EXPECT_EQ(Count(), count);
    // The cube has left the document while the count stayed the same, so a rotated object took its
    // place. The old mesh must still be alive here, because its id is read after its removal.
    EXPECT_EQ(tools.doc.GetObjects().FindById(mesh->GetId()), nullptr);
    // The panel is deleted some time after the click, so the test waits for it instead of checking
    // at once.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

TEST_F(TransformPanelsTest, UniformScaleFactorsFollowATypedXAndCancelChangesNothing)
{
    QPointer<CToolPanel> panel = Run(cmd::Scale);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Scale");
    auto* x = Find<QLineEdit>(panel, CScaleDlg::IDC_FACTOR_X);
    auto* y = Find<QLineEdit>(panel, CScaleDlg::IDC_FACTOR_Y);
    auto* z = Find<QLineEdit>(panel, CScaleDlg::IDC_FACTOR_Z);
    ASSERT_TRUE(x && y && z);
    EXPECT_TRUE(Find<QCheckBox>(panel, CScaleDlg::IDC_UNIFORM)->isChecked());
    // Setting the text raises the same change signal as typing. Copying "2" into Y and Z raises it
    // again for those fields, and the tool must not take these echoes for new input.
    x->setText("2");
    EXPECT_EQ(y->text().toStdString(), "2");
    EXPECT_EQ(z->text().toStdString(), "2");
    auto* scale = dynamic_cast<CScaleDlg*>(tool);
    ASSERT_NE(scale, nullptr);
    // No echo may be left pending in any of the three fields. The edit of Y that follows then
    // proves that a field which was just written by copying still passes its own input on.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(scale->EchoCount(k), 0);
    y->setText("3");
    EXPECT_EQ(x->text().toStdString(), "3") << "the next typed field copies again";
    FocusOut(y);
    ASSERT_NE(scale->Preview().Copy(0), nullptr);
    // The preview works on a copy with as many points as the cube.
    EXPECT_EQ(static_cast<CObjTriMesh*>(scale->Preview().Copy(0))->GetNumPoints(), mesh->GetNumPoints());
    EXPECT_TRUE(Find<QRadioButton>(panel, CScaleDlg::IDC_ORIGIN)->isChecked());

    const int count = Count();
    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_EQ(Count(), count);
    EXPECT_EQ(mesh->GetColor(), 0x00204080u);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

TEST_F(TransformPanelsTest, ATranslationLeftInAFieldPreviewsAndANonNumberRefusesOk)
{
    QPointer<CToolPanel> panel = Run(cmd::Translate);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Translate Objects");
    EXPECT_EQ(Find<QCheckBox>(panel, CTranslationDlg::IDC_KEEP_OLD_DATA)->text().toStdString(), "Keep Old Data");
    auto* x = Find<QLineEdit>(panel, CTranslationDlg::IDC_X);
    x->setText("5");
    FocusOut(x);
    auto* translate = dynamic_cast<CTranslationDlg*>(tool);
    ASSERT_NE(translate, nullptr);
    // Copy 0 belongs to the first selected object, here the cube. The point counts are asserted
    // first because point 0 of both meshes is read next. A tool that moved the original along with
    // the copy would fail too, as the difference would no longer be 5.
    auto* copy = static_cast<CObjTriMesh*>(translate->Preview().Copy(0));
    ASSERT_EQ(copy->GetNumPoints(), mesh->GetNumPoints());
    EXPECT_FLOAT_EQ(copy->m_vPoints[0].x, mesh->m_vPoints[0].x + 5.0f);

    Find<QLineEdit>(panel, CTranslationDlg::IDC_Z)->setText("five");
    // The expected message has to be announced before the click that triggers it; Done() then
    // confirms that it came.
    tools.services.ui.ExpectMessage("Please enter only numeric values!");
    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_TRUE(tools.services.ui.Done());
    // The refused OK leaves the same tool current, so it still has to be ended through Cancel.
    EXPECT_EQ(tools.views.Current(), tool);
    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
