// The gingiva pressure panel under Xvfb: the slider and the value field drive
// the tool, and OK keeps the adjusted copy.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "document/CGingivaPressureDlg.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using Tool = CGingivaPressureDlg;
using orvena::test::Find;

TEST(GingivaPressurePanel, TheSliderAndTheFieldAdjustTheMeshAndOkKeepsIt)
{
    // Supplies the document and the views that the tool works on, so it must exist before the tool
    // is created and outlive it.
    orvena::test::PanelDocument tools;
    auto* mesh = new CObjTriMesh(orvena::test::MakeGrid(4, 4));
    mesh->UpdateNormals();
    tools.doc.AddObject(nullptr, mesh, 0);

    auto* tool = new Tool;
    tool->SetObjectList({mesh});
    tool->Create(Tool::IDD);
    tool->ShowWindow();
    auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
    ASSERT_NE(window, nullptr);
    // A QPointer turns null when the panel is deleted; the wait at the end of the test relies on
    // that.
    QPointer<CToolPanel> panel = window->Panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Gingiva Pressure");
    auto* slider = Find<QSlider>(panel, Tool::IDC_PRESSURE_SLIDER);
    auto* field = Find<QLineEdit>(panel, Tool::IDC_PRESSURE_EDIT);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(field, nullptr);
    // The slider's middle stands for no pressure and 200 steps cover a span of 1: value =
    // (position - 100) / 200. Position 100 gives 0.000.
    EXPECT_EQ(slider->maximum(), 200);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(field->text().toStdString(), "0.000");

    // (160 - 100) / 200 = 0.3; the tool's value, the field and the mesh all have to follow this
    // one change.
    slider->setValue(160);
    EXPECT_FLOAT_EQ(tool->value, 0.3f);
    EXPECT_EQ(field->text().toStdString(), "0.300");
    // The adjustment goes into a working copy, not into the mesh that was handed over. The pointer
    // is kept to recognise the copy in the document after OK.
    CObjTriMesh* copy = tool->workingMesh;
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->m_vPoints[9].z, 0.3f, 1e-6f);

    // Typing and leaving the field.
    field->setText(QStringLiteral("-0.1"));
    // setText alone does not count as finished input, so the loss of focus is sent by hand.
    // sendEvent delivers it at once and needs no real focus change.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    EXPECT_FLOAT_EQ(tool->value, -0.1f);
    // The way back through the same scale: -0.1 * 200 + 100 = 80.
    EXPECT_EQ(slider->value(), 80);

    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    // The copy now stands first in the document, where the original mesh was the only object
    // added.
    EXPECT_EQ(tools.doc.GetObjects().GetFirst(), copy);
    EXPECT_EQ(copy->GetStatus(), "Adjusted");
    // The panel may be deleted only after the click has been handled, so its end is waited for and
    // not checked at once.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
