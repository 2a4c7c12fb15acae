// The stabilizer tool's panel (template 504) in the running program, opened
// as its opener does over the cube the program starts on: the diameter
// field by control id, two picks through the tool's own pick in the real
// view, and OK, which leaves a finished cast element.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>

#include "AppTestSupport.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform_qt/DialogBase.h"
#include "restorations/cast/CCastAddStabilizerDlg.h"

namespace {

using orvena::test::OpenPanel;
using orvena::ui::ControlName;
using Tool = CCastAddStabilizerDlg;

struct StabilizerInTheProgram : orvena::test::CubeProgram {
    void SetUp() override { StartOnCube(10.0f); }
    Tool* Current() const { return dynamic_cast<Tool*>(view->GetInteractionElement()); }
};

TEST_F(StabilizerInTheProgram, ThePanelsDiameterTwoPicksOnTheCubeAndOk)
{
    auto* cube = dynamic_cast<CObjTriMesh*>(doc->GetObjects().GetFirst());
    ASSERT_NE(cube, nullptr);
    auto* tool = new Tool;
    tool->SetObjectList({cube, cube});
    tool->Create(Tool::TemplateId);
    tool->ShowWindow();
    ASSERT_EQ(Current(), tool);
    QPointer<QWidget> panel = OpenPanel("dlg_504");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowTitle(), "Add Stabilizer");
    auto* diameter = panel->findChild<QLineEdit*>(ControlName(Tool::IdDiameter));
    auto* ok = panel->findChild<QAbstractButton*>(ControlName(Tool::IdOk));
    ASSERT_NE(diameter, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(diameter->text(), "2.50");
    EXPECT_FALSE(ok->isEnabled());

    // Two points on the cube's face that the view shows, left and right of
    // the middle.
    const int w = view->width(), h = view->height();
    for (int dx : {-w / 16, w / 16}) {
        float hit[3], tolerance = 0.0f;
        ASSERT_TRUE(tool->PickModel(w / 2 + dx, h / 2, hit, tolerance)) << dx;
        tool->OnObjectPicked(cube, -1, 0, hit, MouseKeyShift);
    }
    EXPECT_TRUE(ok->isEnabled());
    diameter->setText("3");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(diameter, &out);
    EXPECT_FLOAT_EQ(tool->GetRadius(), 1.5f);
    orvena::test::Settle(100);
    orvena::test::ShootScreen("cast-stabilizer", view->window());

    ok->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return Current() == nullptr; }));
    auto* element = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName(Tool::ElementName));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetStatus(), "CastConst");
    EXPECT_EQ(element->GetColor(), 0x4A9543u);
    EXPECT_GT(element->GetNumTriangles(), 0);
}

}   // namespace
