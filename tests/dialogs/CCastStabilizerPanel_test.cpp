// The stabilizer tool's panel, template 504, under Xvfb, found by its control
// ids: the diameter field with its start value, OK enabled by the second
// pick, a rejected diameter written back with three decimals, the I key
// swallowed by the panel, and OK and Cancel ending the tool.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CCastStabilizerPanel.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastAddStabilizerDlg.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::test::FocusOut;
using orvena::test::PanelOf;
using Tool = CCastAddStabilizerDlg;

class CastStabilizerPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::dialogs::RegisterCastStabilizerPanel();
        tools.view.LookDownZ(0.0f, 0.0f, 20.0f, 400, 400);
        tools.app.m_Settings.m_nStoreDimensions = 0;
        // Clears sizes remembered from an earlier test, so that the field starts with its default
        // "2.50".
        RememberedCastDimensions() = CastRememberedDimensions{};
        // A plate from -15 to 15 in x and y with layers at z = 0, 1 and 2; the picks below lie on
        // the top layer.
        std::vector<float> xy, z{0.0f, 1.0f, 2.0f};
        for (int i = 0; i <= 30; ++i)
            xy.push_back(-15.0f + static_cast<float>(i));
        plate = new CObjTriMesh(orvena::test::MakeGridBox(xy, xy, z));
        plate->UpdateNormals();
        plate->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, plate, 0);
        plate->SetName("WorkModel");
    }
    // The object list is set before Create, so the tool knows the plate when its window comes up.
    // The caller gets a plain pointer and must not delete it.
    Tool* Open()
    {
        auto* tool = new Tool;
        tool->SetObjectList({plate, plate});
        tool->Create(Tool::TemplateId);
        tool->ShowWindow();
        return tool;
    }
    // Two shift picks 10 apart on the plate's top, at x = -5 and x = 5. The second one completes
    // the bar and enables OK.
    void PickTwo(Tool* tool)
    {
        const float a[3] = {-5.0f, 0.0f, 2.0f}, b[3] = {5.0f, 0.0f, 2.0f};
        tool->OnObjectPicked(plate, -1, 0, a, MouseKeyShift);
        tool->OnObjectPicked(plate, -1, 0, b, MouseKeyShift);
    }

    // Counts the objects of that name, because FindByName returns a single object and could not
    // tell one bar from two.
    int Named(const char* name)
    {
        int n = 0;
        for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            n += o->GetName() == name ? 1 : 0;
        return n;
    }

    orvena::test::PanelDocument tools;
    CObjTriMesh* plate = nullptr;
};

TEST_F(CastStabilizerPanel, FieldOkAndCancelByControlId)
{
    Tool* tool = Open();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->objectName(), "dlg_504");
    EXPECT_EQ(panel->windowTitle(), "Add Stabilizer");
    auto* field = Find<QLineEdit>(panel, Tool::IdDiameter);
    auto* ok = Find<QPushButton>(panel, Tool::IdOk);
    auto* cancel = Find<QPushButton>(panel, Tool::IdCancel);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(field->text(), "2.50");
    EXPECT_FALSE(ok->isEnabled());
    PickTwo(tool);
    EXPECT_TRUE(ok->isEnabled());

    // 12 is refused, and the field falls back to the last valid diameter, now written "2.500"
    // instead of the opening "2.50". The 4 that follows is taken and gives a radius of 2.
    field->setText("12");
    FocusOut(field);
    EXPECT_EQ(field->text(), "2.500");
    field->setText("4");
    FocusOut(field);
    EXPECT_FLOAT_EQ(tool->GetRadius(), 2.0f);

    // The value before the key press is kept, so the check holds whichever state the flag starts
    // in.
    const int info = tool->infoFlag;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_I, Qt::NoModifier, "i");
    QCoreApplication::sendEvent(field, &press);
    EXPECT_NE(tool->infoFlag, info);
    EXPECT_EQ(field->text(), "4") << "the key goes no further than the tool";

    ok->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return tools.views.Current() == nullptr; }));
    auto* element = dynamic_cast<CObjTriMesh*>(tools.doc.GetObjects().FindByName(Tool::ElementName));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetStatus(), "CastConst");
    orvena::test::WaitFor([&] { return panel.isNull(); });

    // Cancel after the picks takes the new bar away again.
    tool = Open();
    panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    PickTwo(tool);
    // One bar from the first run plus the new one, which is in the document even before OK.
    EXPECT_EQ(Named(Tool::ElementName), 2);
    Find<QPushButton>(panel, Tool::IdCancel)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return tools.views.Current() == nullptr; }));
    EXPECT_EQ(Named(Tool::ElementName), 1);
    // Comparing pointers proves that the bar left over is the accepted one and not the cancelled
    // one.
    EXPECT_EQ(tools.doc.GetObjects().FindByName(Tool::ElementName), element);
    orvena::test::WaitFor([&] { return panel.isNull(); });
}

}   // namespace
