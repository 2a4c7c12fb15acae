// The wax-layer tool's panel (template 495) under Xvfb, found by its control
// ids: hidden as the wizard opens it, the fields, labels and modes the tool
// writes, the user's field entries and mode clicks reaching the tool, a
// stroke enabling "<--", Return kept from OK, and Cancel ending the tool.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWheelEvent>

#include <memory>
#include <utility>
#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "modelling/CModellingToolHost.h"
#include "modelling/CORVAMeshModellingIIDlg.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using Tool = CORVAMeshModellingIIDlg;
using orvena::test::Find;

// Stands in for the wizard that owns the tool: it records each end report and counts refreshes, so
// the tests can check what the tool tells its parent.
class Host : public CInteractionDlg, public CModellingToolHost {
public:
    Host() : CInteractionDlg(EmptyTemplate) {}
    void OnChildToolEnded(int code, int result) override { ended.push_back({code, result}); }
    void ShowModellingToolState() override { ++refreshes; }
    void AutosaveProgress(int) override {}
    std::vector<std::pair<int, int>> ended;
    int refreshes = 0;
};

class WaxLayerPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto dome = std::make_unique<CObjTriMesh>(orvena::test::MakeHemisphere(40, 80, 10.0f));
        mesh = dome.get();
        // The document takes the mesh from the unique_ptr here; mesh stays behind as a plain
        // pointer for later comparison.
        tools.doc.AddObject(nullptr, dome.release(), 0);
        mesh->SetName("WaxModel");
        tools.view.LookDownZ(0.0f, 0.0f, 15.0f, 400, 400);
        tool = new Tool;
        // The token expires when the tool is destroyed. It is the test's way to know whether the
        // plain tool pointer may still be used.
        token = tool->LifeToken();
        // The modelled object and the parent are set before Create, so the tool has them when it
        // fills its panel.
        tool->m_pModelledObject = mesh;
        tool->parentTool = &host;
        tool->Create(Tool::TemplateId);
        tools.view.SetInteractionElement(tool);
        auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
        ASSERT_NE(window, nullptr);
        panel = window->Panel();
        ASSERT_TRUE(panel);
    }
    void TearDown() override
    {
        // A test may already have ended the tool, in which case the pointer dangles; the token
        // decides whether cancelling is still possible.
        if (!token.expired())
            tool->OnHostCommand(Tool::HostCancel, "");
        tools.view.SetInteractionElement(nullptr);
        // The panel is deleted later than the tool's end, so events are processed until it is gone
        // and nothing is left over for the next test.
        orvena::test::WaitFor([&] { return panel.isNull(); });
    }
    // Reads a line edit or, failing that, a label with the same id. A missing control gives
    // "<missing>", which makes the comparison fail with a readable text.
    QString Text(int id) const
    {
        if (auto* edit = Find<QLineEdit>(panel, id))
            return edit->text();
        auto* label = Find<QLabel>(panel, id);
        return label ? label->text() : QString("<missing>");
    }
    // Types a value and leaves the field. The assertion returns from this helper alone, so the
    // calling test goes on after a missing field.
    void Enter(int id, const QString& text)
    {
        auto* edit = Find<QLineEdit>(panel, id);
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        // In Qt setText alone does not finish an edit; losing the focus does, and that is when the
        // entry is expected to reach the tool.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit, &out);
    }

    orvena::test::PanelDocument tools;
    Host host;
    CObjTriMesh* mesh = nullptr;
    Tool* tool = nullptr;
    // Held weakly so that the test does not keep the token alive itself.
    std::weak_ptr<char> token;
    QPointer<CToolPanel> panel;
};

TEST_F(WaxLayerPanel, TheWizardsHiddenPanelCarriesTheToolsState)
{
    EXPECT_EQ(panel->objectName(), "dlg_495");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "Adjust Wax Layer");
    EXPECT_EQ(Text(Tool::IdRadiusField), "5.00");
    EXPECT_EQ(Text(Tool::IdDepthField), "50");
    EXPECT_EQ(Text(Tool::IdValueLabel), "Intensity:");
    EXPECT_EQ(Text(Tool::IdUnitLabel), "%");
    for (const auto& [id, checked] :
         {std::pair{Tool::IdAddMaterial, false}, {Tool::IdRemoveMaterial, false}, {Tool::IdSmoothing, true}}) {
        auto* radio = Find<QRadioButton>(panel, id);
        ASSERT_NE(radio, nullptr) << id;
        EXPECT_EQ(radio->isChecked(), checked) << id;
    }
    // Nothing has been modelled yet, so there is no step to go back to or forward to.
    for (int id : {Tool::IdStepBack, Tool::IdStepForward}) {
        ASSERT_NE(Find<QPushButton>(panel, id), nullptr) << id;
        EXPECT_FALSE(Find<QPushButton>(panel, id)->isEnabled()) << id;
    }
}

TEST_F(WaxLayerPanel, TheUsersEntriesAndClicksReachTheTool)
{
    tool->ShowWindow();
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    Enter(Tool::IdRadiusField, "20");
    // The entry of 20 is cut to the upper limit of 15, and the field is rewritten in the
    // two-decimal form.
    EXPECT_EQ(Text(Tool::IdRadiusField), "15.00");
    EXPECT_FLOAT_EQ(tool->m_fRadius, 15.0f);
    Enter(Tool::IdRadiusField, "4");
    Find<QRadioButton>(panel, Tool::IdAddMaterial)->click();
    EXPECT_EQ(tool->m_nMode, Tool::ModeAdd);
    EXPECT_EQ(Text(Tool::IdValueLabel), "Depth:");
    EXPECT_EQ(Text(Tool::IdUnitLabel), "mm");
    // Depth and intensity are separate values sharing one field: switching from smoothing to
    // adding replaces the 50 % by 1.00 mm.
    EXPECT_EQ(Text(Tool::IdDepthField), "1.00");
    Enter(Tool::IdDepthField, "x");
    // Text that is no number ends at 0.10 and does not fall back to the previous 1.00.
    EXPECT_EQ(Text(Tool::IdDepthField), "0.10");
    Enter(Tool::IdDepthField, "0.8");
    EXPECT_FLOAT_EQ(tool->m_fDepth, 0.8f);

    // A stroke through the view enables "<--".
    int x = 0, y = 0;
    // Turns the world origin into a pixel, so the stroke lands on the model whatever the view's
    // projection is.
    tools.view.GetOpenGL().WorldToClient(0.0f, 0.0f, 0.0f, x, y);
    tools.view.OnMouseMove(x, y, 0);
    tools.view.OnLButtonDown(x, y, CORVAView::MK_LBUTTON);
    tools.view.OnLButtonUp(x, y, 0);
    EXPECT_TRUE(Find<QPushButton>(panel, Tool::IdStepBack)->isEnabled());
    Find<QPushButton>(panel, Tool::IdStepBack)->click();
    EXPECT_FALSE(Find<QPushButton>(panel, Tool::IdStepBack)->isEnabled());
    // Going back over the one stroke empties the backward steps and makes that stroke available
    // forward.
    EXPECT_TRUE(Find<QPushButton>(panel, Tool::IdStepForward)->isEnabled());

    // The wheel over the panel reaches the tool through its view: Shift changes the radius.
    tool->OnHostCommand(Tool::HostRadiusText, "5");
    // An angle delta of 120 is one wheel notch in Qt. With Shift held it raises the radius by 0.2,
    // from 5 to 5.20.
    QWheelEvent wheel(QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(panel, &wheel);
    EXPECT_EQ(Text(Tool::IdRadiusField), "5.20");
    EXPECT_GE(host.refreshes, 1);

    // Return belongs to the tool, never to OK.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Find<QLineEdit>(panel, Tool::IdDepthField), &press);
    // Gives a wrongly triggered close the time to finish. Without it the token could still be
    // alive just because the deletion was pending.
    orvena::test::Settle();
    EXPECT_FALSE(token.expired());

    Find<QPushButton>(panel, Tool::IdCancel)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return token.expired(); }));
    // Comparing the whole list also shows that the end was reported exactly once, with code 2 and
    // result 0.
    EXPECT_EQ(host.ended, (std::vector<std::pair<int, int>>{{2, 0}}));
    EXPECT_EQ(tools.doc.GetObjects().FindByName("WaxModel"), mesh);
}

}   // namespace
