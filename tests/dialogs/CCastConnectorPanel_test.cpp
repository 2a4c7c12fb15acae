// The connector tool's panel, template 602, under Xvfb, found by its control
// ids: the area field with its start value, OK and "Adjust" enabled by the
// second pick, "Adjust" and "Finish" taking turns, a refused area written
// back, X held over the panel choosing the width for the wheel, and OK and
// Cancel ending the tool.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CCastConnectorPanel.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastConnectorDlg.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::test::FocusOut;
using orvena::test::PanelOf;
using Tool = CCastConnectorDlg;

// Lists the values from one bound to the other in steps of 0.5, both included: -7 to -1 gives 13
// values. The small allowance keeps the last value in the list if the sum lands slightly above the
// bound.
std::vector<float> Steps(float from, float to)
{
    std::vector<float> v;
    for (float x = from; x <= to + 1e-4f; x += 0.5f)
        v.push_back(x);
    return v;
}

// Holds two boxes facing each other across a gap, and a third as the target. Each test opens the
// tool on these three.
class CastConnectorPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::dialogs::RegisterCastConnectorPanel();
        tools.view.LookDownZ(0.0f, 0.0f, 20.0f, 400, 400);
        tools.app.m_Settings.m_nStoreDimensions = 0;
        // The remembered dimensions outlive a single tool, so they are reset here; values left by
        // an earlier test could otherwise replace the expected start area of 2.00.
        RememberedCastDimensions() = CastRememberedDimensions{};
        // The left box ends at x = -1 and the right one begins at x = 1, which leaves a gap 2
        // wide. The target covers the same space as the right box.
        left = Add(Steps(-7.0f, -1.0f), "CrownPos0");
        right = Add(Steps(1.0f, 7.0f), "CrownPos1");
        target = Add(Steps(1.0f, 7.0f), "WorkModel");
    }
    CObjTriMesh* Add(const std::vector<float>& xs, const char* name)
    {
        auto* mesh = new CObjTriMesh(orvena::test::MakeGridBox(xs, Steps(-3.0f, 3.0f), Steps(-3.0f, 3.0f)));
        mesh->UpdateNormals();
        mesh->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, mesh, 0);
        mesh->SetName(name);
        return mesh;
    }
    Tool* Open()
    {
        auto* tool = new Tool;
        // The objects are handed over before Create, so the tool knows them when its window comes
        // up.
        tool->SetObjectList({left, right, target});
        tool->Create(Tool::TemplateId);
        tool->ShowWindow();
        return tool;
    }
    // Reports the picks straight to the tool, without mouse events. The points are the centres of
    // the two walls that face each other across the gap.
    void PickTwo(Tool* tool)
    {
        const float a[3] = {-1.0f, 0.0f, 0.0f}, b[3] = {1.0f, 0.0f, 0.0f};
        tool->OnObjectPicked(left, -1, 0, a, MouseKeyShift);
        tool->OnObjectPicked(right, -1, 0, b, MouseKeyShift);
    }

    orvena::test::PanelDocument tools;
    CObjTriMesh* left = nullptr;
    CObjTriMesh* right = nullptr;
    CObjTriMesh* target = nullptr;
};

TEST_F(CastConnectorPanel, FieldButtonsAndKeysByControlId)
{
    Tool* tool = Open();
    QPointer<CToolPanel> panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    // The checks of isVisible and the key events below need a panel that is really on the screen.
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    EXPECT_EQ(panel->objectName(), "dlg_602");
    EXPECT_EQ(panel->windowTitle(), "Connector");
    auto* field = Find<QLineEdit>(panel, Tool::IdArea);
    auto* adjust = Find<QPushButton>(panel, Tool::IdAdjust);
    auto* finish = Find<QPushButton>(panel, Tool::IdFinish);
    auto* ok = Find<QPushButton>(panel, Tool::IdOk);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(adjust, nullptr);
    ASSERT_NE(finish, nullptr);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(Find<QPushButton>(panel, Tool::IdCancel), nullptr);
    EXPECT_EQ(field->text(), "2.00");
    // Until both ends are picked there is nothing to accept or adjust, so both buttons start
    // disabled and "Finish" is hidden.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(adjust->isEnabled());
    EXPECT_FALSE(finish->isVisible());
    PickTwo(tool);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(adjust->isEnabled());

    // 70 is refused when the field loses focus, and the last valid area is written back in its
    // two-decimal form.
    field->setText("70");
    FocusOut(field);
    EXPECT_EQ(field->text(), "2.00");
    // 8 is accepted, and the tool derives its dimension A from the new area.
    field->setText("8");
    FocusOut(field);
    EXPECT_NEAR(tool->GetA(), 1.236f, 1e-3f);

    adjust->click();
    EXPECT_TRUE(tool->IsAdjusting());
    EXPECT_FALSE(adjust->isVisible());
    EXPECT_TRUE(finish->isVisible());
    // While adjusting, the area cannot be typed; "Finish" gives the field back and lets "Adjust"
    // take its place again.
    EXPECT_FALSE(field->isEnabled());
    finish->click();
    EXPECT_FALSE(tool->IsAdjusting());
    EXPECT_TRUE(adjust->isVisible());
    EXPECT_TRUE(field->isEnabled());

    // X pressed and released over the panel: held, then not; the letter
    // never reaches the field.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(field, &press);
    EXPECT_TRUE(tool->IsXHeld());
    // Remembered to show that the wheel, with X held, changes A alone.
    const float b = tool->GetB();
    // One wheel step of 120 adds 0.05 to A, from 1.236 to 1.286. With B fixed the area grows in
    // proportion, 8 * 1.286 / 1.236 = 8.32, which is the text expected in the field below.
    EXPECT_TRUE(tool->OnMouseWheel(0, 120, 0, 0));
    EXPECT_NEAR(tool->GetA(), 1.286f, 1e-3f);
    EXPECT_EQ(tool->GetB(), b);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(field, &release);
    EXPECT_FALSE(tool->IsXHeld());
    EXPECT_EQ(field->text(), "8.32");

    ok->click();
    // Waits for the tool to leave the view before looking for its result in the document.
    EXPECT_TRUE(orvena::test::WaitFor([&] { return tools.views.Current() == nullptr; }));
    auto* element = dynamic_cast<CObjTriMesh*>(tools.doc.GetObjects().FindByName(Tool::ElementName));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetStatus(), "CastConst");
    // Lets the first panel disappear before the second run reuses the same pointer.
    orvena::test::WaitFor([&] { return panel.isNull(); });

    // Cancel after the picks takes the new connector away again.
    tool = Open();
    panel = PanelOf(tool);
    ASSERT_TRUE(panel);
    PickTwo(tool);
    Find<QPushButton>(panel, Tool::IdCancel)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return tools.views.Current() == nullptr; }));
    // Compared by pointer: the name must still lead to the connector accepted in the first run, so
    // Cancel removes only what its own run made.
    EXPECT_EQ(tools.doc.GetObjects().FindByName(Tool::ElementName), element);
    orvena::test::WaitFor([&] { return panel.isNull(); });
}

}   // namespace
