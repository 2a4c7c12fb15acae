// The curve tool's panel (template 435) under Xvfb, found by its control
// ids: which controls the user may press before, during and after a stroke
// and a correction, the offset slider and field talking to the tool through
// the tool window, and the keys that belong to the tool wherever the focus
// is in the panel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "analysis/curves/CPreplineDlg.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::test::Find;
using orvena::ui::ControlName;

void SendKey(QWidget* target, Qt::Key key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void LoseFocus(QWidget* field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &out);
}

// A curve tool on a flat 40 mm square in z = 0 seen from above, 4 pixels per
// millimetre with the square's centre at the view's client point (200, 150).
class PreplinePanel : public ::testing::Test {
protected:
    void Open(int curveType)
    {
        mesh = new CObjTriMesh(orvena::test::MakeSquareGrid(40, 40.0f));
        tools.doc.AddObject(nullptr, mesh, 0);
        mesh->SetName("Plate");
        tool = new CPreplineDlg;
        tool->SetCurveType(curveType);
        tool->SetObjectList({mesh});
        tool->Create(CPreplineDlg::TemplateId);
        tool->ShowWindow();
        // The widget is the tools' main view; the recording views route to the tool already.
        tools.view.SetInteractionElement(tool);
        auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
        ASSERT_NE(window, nullptr);
        panel = window->Panel();
        ASSERT_TRUE(panel);
    }
    void TearDown() override
    {
        if (panel && tools.views.Current() == tool)
            Find<QAbstractButton>(panel, CPreplineDlg::IdCancel)->click();
        tools.view.SetInteractionElement(nullptr);
        orvena::test::WaitFor([&] { return panel.isNull(); });
    }

    // A left click in the view as the view hands it on.
    void Click(int x, int y)
    {
        CORVAView& v = tools.view;
        v.OnMouseMove(x, y, 0);
        v.OnLButtonDown(x, y, CORVAView::MK_LBUTTON);
        v.OnLButtonUp(x, y, 0);
    }
    // "Freehand", three picks over the square and a right click that ends
    // the stroke as an open curve.
    void DrawOpenStroke()
    {
        Find<QAbstractButton>(panel, CPreplineDlg::IdFreehand)->click();
        Click(160, 120);
        Click(240, 120);
        Click(240, 180);
        tools.view.OnMouseMove(160, 180, 0);
        tools.view.OnRButtonDown(160, 180, CORVAView::MK_RBUTTON);
        tools.view.OnRButtonUp(160, 180, 0);
    }

    struct Enabled {
        const char* step;
        bool accept, freehand, correct, back, forward, colored, slider, offset;
    };
    void ExpectEnabled(const Enabled& e)
    {
        SCOPED_TRACE(e.step);
        const std::vector<std::pair<int, bool>> expected = {
            {CPreplineDlg::IdAccept, e.accept},     {CPreplineDlg::IdCancel, true},
            {CPreplineDlg::IdFreehand, e.freehand}, {CPreplineDlg::IdCorrect, e.correct},
            {CPreplineDlg::IdStepBack, e.back},     {CPreplineDlg::IdStepForward, e.forward},
            {CPreplineDlg::IdColored, e.colored},   {CPreplineDlg::IdSlider, e.slider},
            {CPreplineDlg::IdOffset, e.offset},
        };
        for (const auto& [id, enabled] : expected) {
            QWidget* control = panel->findChild<QWidget*>(ControlName(id));
            ASSERT_NE(control, nullptr) << id;
            EXPECT_EQ(control->isEnabled(), enabled) << "control " << id;
            EXPECT_EQ(tool->GetWindow()->IsControlEnabled(id), enabled) << "control " << id;
        }
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(tools.views.Current(), tool);
    }

    orvena::test::PanelDocument tools;
    CObjTriMesh* mesh = nullptr;
    CPreplineDlg* tool = nullptr;
    QPointer<CToolPanel> panel;
};

TEST_F(PreplinePanel, TheControlsOfTemplate435AreFoundByTheirIds)
{
    Open(-2);
    EXPECT_EQ(panel->objectName(), "dlg_435");
    EXPECT_EQ(panel->windowTitle(), "3D-Curve");
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    orvena::test::Settle(60);
    const QRect view(tools.view.mapToGlobal(QPoint(0, 0)), tools.view.size());
    EXPECT_EQ(panel->frameGeometry().right(), view.right());
    EXPECT_EQ(panel->frameGeometry().top(), view.top() - 1);

    const std::vector<std::pair<int, const char*>> buttons = {
        {CPreplineDlg::IdAccept, "Accept"},     {CPreplineDlg::IdCancel, "Cancel"},
        {CPreplineDlg::IdFreehand, "Freehand"}, {CPreplineDlg::IdCorrect, "Correct"},
        {CPreplineDlg::IdStepBack, "<--"},      {CPreplineDlg::IdStepForward, "-->"},
    };
    for (const auto& [id, text] : buttons) {
        auto* button = Find<QPushButton>(panel, id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), text);
        EXPECT_EQ(button->isDefault(), id == CPreplineDlg::IdAccept) << id;
    }
    auto* slider = Find<QSlider>(panel, CPreplineDlg::IdSlider);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 50);
    EXPECT_EQ(slider->value(), 25) << "offset 0 in the middle";
    // Position 0 (offset +range) is the top end, as on the trackbar.
    EXPECT_TRUE(slider->invertedAppearance());
    auto* colored = Find<QCheckBox>(panel, CPreplineDlg::IdColored);
    ASSERT_NE(colored, nullptr);
    EXPECT_EQ(colored->text(), "Colored");
    EXPECT_TRUE(colored->isChecked()) << "the 3D curve follows paths";
    EXPECT_FALSE(colored->isEnabled());
    auto* offset = Find<QLineEdit>(panel, CPreplineDlg::IdOffset);
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->text(), "0.000");
}

TEST_F(PreplinePanel, WhatTheUserMayPressFollowsFreehandTheStrokeAndCorrect)
{
    Open(-3);
    EXPECT_EQ(panel->windowTitle(), "2D-Curve");
    ExpectEnabled({"at the start", false, true, false, false, false, false, false, false});

    Find<QAbstractButton>(panel, CPreplineDlg::IdFreehand)->click();
    ExpectEnabled({"after Freehand", false, false, false, false, false, false, false, false});
    EXPECT_EQ(tools.view.GetInteractionMode(), 4);

    Click(160, 120);
    Click(240, 120);
    ExpectEnabled({"during the stroke", false, false, false, false, false, false, false, false});
    // After every pick the pointer is put back on the end of the stroke.
    EXPECT_GE(tools.view.cursorMoves.size(), 2u);
    Click(240, 180);
    tools.view.OnMouseMove(160, 180, 0);
    tools.view.OnRButtonDown(160, 180, CORVAView::MK_RBUTTON);
    tools.view.OnRButtonUp(160, 180, 0);
    ASSERT_GT(tool->m_pWorkingCurve->GetNumPoints(), 2);
    ExpectEnabled({"after the stroke", true, true, true, true, false, false, true, true});

    Find<QAbstractButton>(panel, CPreplineDlg::IdStepBack)->click();
    ExpectEnabled({"back at the empty version 0", false, true, false, false, true, false, false, false});
    Find<QAbstractButton>(panel, CPreplineDlg::IdStepForward)->click();
    ExpectEnabled({"forward to the stroke", true, true, true, true, false, false, true, true});

    Find<QAbstractButton>(panel, CPreplineDlg::IdCorrect)->click();
    ExpectEnabled({"after Correct", true, false, false, false, false, false, false, false});

    // Escape ends the correction, not the tool.
    SendKey(panel, Qt::Key_Escape);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    ExpectEnabled({"after Escape", true, true, true, false, false, false, true, true});
}

TEST_F(PreplinePanel, SliderAndOffsetFieldTalkToTheToolThroughItsWindow)
{
    Open(-3);
    DrawOpenStroke();
    auto* slider = Find<QSlider>(panel, CPreplineDlg::IdSlider);
    auto* field = Find<QLineEdit>(panel, CPreplineDlg::IdOffset);
    ASSERT_TRUE(slider->isEnabled());
    CToolWindow* window = tool->GetWindow();

    // The user drags the slider: the field shows the offset.
    struct SliderCase {
        int position;
        const char* text;
    };
    for (const SliderCase& c : {SliderCase{0, "1.000"}, SliderCase{50, "-1.000"}, SliderCase{25, "0.000"}}) {
        slider->setValue(c.position);
        EXPECT_EQ(window->GetSliderPos(CPreplineDlg::IdSlider), c.position);
        EXPECT_EQ(field->text(), c.text) << c.position;
    }

    // The user types an offset and leaves the field: the slider follows.
    field->setText("0.5");
    LoseFocus(field);
    EXPECT_FLOAT_EQ(tool->m_fOffset, 0.5f);
    EXPECT_EQ(slider->value(), 13);
    EXPECT_EQ(window->GetItemText(CPreplineDlg::IdOffset), "0.500");

    // Out of range and not a number: the range message, the offset kept.
    for (const char* text : {"1.5", "abc"}) {
        tools.services.ui.ExpectMessage("Please enter a number between -1.000 and 1.000");
        field->setText(text);
        LoseFocus(field);
        EXPECT_EQ(field->text(), "0.500") << text;
        EXPECT_FLOAT_EQ(tool->m_fOffset, 0.5f) << text;
        EXPECT_EQ(slider->value(), 13) << text;
    }
    EXPECT_TRUE(tools.services.ui.Done());

    // What the tool sets itself is not reported back to it.
    window->SetSliderPos(CPreplineDlg::IdSlider, 0);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_FLOAT_EQ(tool->m_fOffset, 0.5f);
    window->SetSliderRange(CPreplineDlg::IdSlider, 10, 5);
    EXPECT_EQ(slider->minimum(), 5);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(window->GetSliderPos(CPreplineDlg::IdSlider), 5);
    EXPECT_FLOAT_EQ(tool->m_fOffset, 0.5f);
}

TEST_F(PreplinePanel, EnterEscapeDeleteAndIGoToTheToolWhereverTheFocusIs)
{
    Open(-3);
    DrawOpenStroke();
    const int objectsBefore = tools.doc.GetObjects().GetCount();
    auto* field = Find<QLineEdit>(panel, CPreplineDlg::IdOffset);
    auto* accept = Find<QPushButton>(panel, CPreplineDlg::IdAccept);
    ASSERT_TRUE(accept->isEnabled());
    int accepts = 0;
    QObject::connect(accept, &QAbstractButton::clicked, [&] { ++accepts; });

    for (QWidget* target :
         {static_cast<QWidget*>(field), static_cast<QWidget*>(panel.data()), static_cast<QWidget*>(accept)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        SendKey(target, Qt::Key_Return);
        SendKey(target, Qt::Key_Enter);
        SendKey(target, Qt::Key_Escape);
        EXPECT_EQ(accepts, 0);
        EXPECT_EQ(tools.views.Current(), tool);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_FALSE(tool->m_bAccepted);
    }
    EXPECT_EQ(tools.doc.GetObjects().GetCount(), objectsBefore);

    // I toggles the tool's info lines, in either case of the letter.
    const int info = tool->infoFlag;
    SendKey(field, Qt::Key_I, "i");
    EXPECT_NE(tool->infoFlag, info);
    SendKey(field, Qt::Key_I, "I");
    EXPECT_EQ(tool->infoFlag, info);
    // Delete and I never reach the field; other keys do.
    field->setText("0.000");
    field->setCursorPosition(0);
    SendKey(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), "0.000");
    SendKey(field, Qt::Key_5, "5");
    EXPECT_EQ(field->text(), "50.000");

    // Escape during a stroke drops the stroke; the tool stays.
    Find<QAbstractButton>(panel, CPreplineDlg::IdFreehand)->click();
    Click(160, 120);
    SendKey(field, Qt::Key_Escape);
    EXPECT_EQ(tool->m_nStrokeState, CPreplineDlg::StateIdle);
    EXPECT_EQ(tools.views.Current(), tool);
    EXPECT_FALSE(Find<QPushButton>(panel, CPreplineDlg::IdAccept)->isEnabled())
        << "the freehand stroke emptied the curve";

    // The buttons still end it.
    Find<QAbstractButton>(panel, CPreplineDlg::IdCancel)->click();
    EXPECT_EQ(tools.views.Current(), nullptr);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return panel.isNull(); }));
}

}   // namespace
