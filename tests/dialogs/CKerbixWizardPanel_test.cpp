// The tray wizard's panel (template 642) under Xvfb, found by its control
// ids: every control at its template rectangle in the panel's base units,
// each step showing exactly the controls of the wizard's model at the
// model's rectangles, the caption and Next's text following the step, and
// Back and Next reaching the wizard. With ORVENA_SHOT_DIR set, each step's
// panel is saved there as "kerbix_step_<n>.png".

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DialogsTestSupport.h"
#include "analysis/curves/CPreplineDlg.h"
#include "dialogs/CKerbixWizardPanel.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/CIconButton.h"
#include "platform_qt/DialogBase.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::dialogs::CKerbixWizardPanel;
using orvena::dialogs::CQtToolWindow;
using orvena::ui::ControlName;
using Wizard = CKerbixWizardDlg;

QRect ToQRect(const KerbixRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

class KerbixWizardPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools.app.m_Settings.m_nAutoSave = 0;
        wizard = new Wizard;
        wizard->Create(Wizard::TemplateId);
        SetUserDefined(false);
        auto* window = dynamic_cast<CQtToolWindow*>(wizard->GetWindow());
        ASSERT_NE(window, nullptr);
        panel = dynamic_cast<CKerbixWizardPanel*>(window->Panel());
        ASSERT_TRUE(panel);
        wizard->ShowWindow();
        ASSERT_TRUE(orvena::test::WaitExposed(panel));
    }
    void TearDown() override
    {
        if (wizard && !wizard->IsWindowDestroyed())
            wizard->DestroyWindow();
        orvena::test::WaitFor([&] { return panel.isNull(); });
    }
    // The indication list decides the user-defined code; any other is a catalogue material.
    void SetUserDefined(bool userDefined)
    {
        const int userCode = tools.app.m_nUserDefinedMaterialCode;
        tools.doc.m_Order.m_strMaterialCode = std::to_string(userDefined ? userCode : userCode + 1);
    }
    QWidget* Control(int id) const { return panel->findChild<QWidget*>(ControlName(id)); }
    void Add(const std::string& name)
    {
        auto* mesh = new CObjTriMesh;
        tools.doc.AddObject(nullptr, mesh, 1);
        mesh->SetName(name);
    }
    // Every control as the model has it: shown or hidden, at its rectangle.
    void ExpectPanelFollowsModel(int step)
    {
        const CKerbixWizardControls& model = wizard->Controls();
        for (const KerbixTemplateControl& c : kerbix_template::Controls()) {
            if (c.id == 0)
                continue;
            QWidget* w = Control(c.id);
            ASSERT_NE(w, nullptr) << c.id;
            EXPECT_EQ(w->isVisible(), model.IsShown(c.id)) << "step " << step << " control " << c.id;
            QRect expected = ToQRect(model.GetRect(c.id));
            if (qobject_cast<QComboBox*>(w))
                expected.setHeight(w->height());
            // A text longer than its rectangle widens the control by the same
            // amount wherever it is moved.
            const auto [left, wider] = panel->TextWidening(c.id);
            expected.adjust(left, 0, left + wider, 0);
            EXPECT_EQ(w->geometry(), expected) << "step " << step << " control " << c.id;
        }
    }

    orvena::test::PanelDocument tools;
    Wizard* wizard = nullptr;
    QPointer<CKerbixWizardPanel> panel;
};

TEST_F(KerbixWizardPanel, ControlsSitAtTheTemplateRectanglesOfTheDialogFont)
{
    EXPECT_EQ(panel->objectName(), "dlg_642");
    const CKerbixWizardControls& model = wizard->Controls();
    EXPECT_EQ(model.BaseUnitX(), panel->BaseUnitX());
    EXPECT_EQ(model.BaseUnitY(), panel->BaseUnitY());
    EXPECT_EQ(panel->size(), QSize(model.ClientWidth(), model.ClientHeight()));
    EXPECT_GT(panel->BaseUnitX(), 2);
    EXPECT_GT(panel->BaseUnitY(), 6);
    // Controls nobody moves keep their template rectangle.
    for (const int id : {1663, 1664, 1789, 1794, 1795, 1773, 1798, 1804, 1841})
        EXPECT_EQ(ToQRect(model.GetRect(id)), ToQRect(model.GetTemplateRect(id))) << id;
    EXPECT_NE(dynamic_cast<CIconButton*>(Control(Wizard::IdBack)), nullptr);
    EXPECT_NE(dynamic_cast<CIconButton*>(Control(Wizard::IdNext)), nullptr);
    EXPECT_EQ(static_cast<QAbstractButton*>(Control(1795))->text(), "Import Model");
    auto* diameter = qobject_cast<QLabel*>(Control(1876));
    ASSERT_NE(diameter, nullptr);
    EXPECT_EQ(diameter->text(), "Diameter: ");
    // The order data of a new order reached the panel's fields.
    auto* job = qobject_cast<QLineEdit*>(Control(Wizard::IdJobId));
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(job->text().isEmpty());
    EXPECT_FALSE(job->isEnabled());
}

TEST_F(KerbixWizardPanel, EveryStepShowsTheModelsControlsAndCaption)
{
    Add("ImportedModel");
    Add("ImpCyl");
    Add("Attachment");
    const char* shotDir = std::getenv("ORVENA_SHOT_DIR");
    for (int step = 0; step <= Wizard::LastStep; ++step) {
        SCOPED_TRACE(step);
        wizard->m_nStep = step;
        wizard->ShowStep();
        orvena::test::Settle(10);
        EXPECT_EQ(panel->windowTitle().toStdString(), "Step " + std::to_string(step + 1) + "/9");
        ExpectPanelFollowsModel(step);
        EXPECT_FALSE(Control(1835)->isVisible());
        auto* next = static_cast<CIconButton*>(Control(Wizard::IdNext));
        EXPECT_EQ(next->text(), step == Wizard::LastStep ? "Finish" : "Next");
        EXPECT_EQ(next->m_nIconId, step == Wizard::LastStep ? Wizard::FinishIcon : Wizard::NextIcon);
        EXPECT_EQ(next->m_nIconPos, CIconButton::IconRight);
        EXPECT_FALSE(next->m_icon.isNull());
        EXPECT_FALSE(next->m_disabledIcon.isNull());
        if (shotDir)
            panel->grab().save(
                QString::fromStdString(std::string(shotDir) + "/kerbix_step_" + std::to_string(step + 1) + ".png"));
    }
    // Step 5 of the catalogue material with a local area, and the user-defined material.
    Add("TrayLocBoundaryCurve");
    wizard->m_nStep = 5;
    wizard->ShowStep();
    ExpectPanelFollowsModel(5);
    EXPECT_TRUE(Control(1800)->isVisible());
    // The library's values fixed at their usual places, the note under them wrapped.
    EXPECT_EQ(Control(1774)->geometry(), ToQRect(wizard->Controls().GetTemplateRect(1774)));
    EXPECT_TRUE(Control(Wizard::IdThickness)->isVisible());
    EXPECT_FALSE(Control(Wizard::IdThickness)->isEnabled());
    auto* note = qobject_cast<QLabel*>(Control(Wizard::IdDesignNote));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->wordWrap());
    SetUserDefined(true);
    wizard->ShowStep();
    ExpectPanelFollowsModel(5);
    EXPECT_EQ(Control(1774)->geometry(), ToQRect(wizard->Controls().GetTemplateRect(1774)));
    wizard->m_nStep = 6;
    wizard->ShowStep();
    ExpectPanelFollowsModel(6);
    EXPECT_TRUE(Control(1841)->isVisible());
    EXPECT_FALSE(Control(1841)->isEnabled());
}

TEST_F(KerbixWizardPanel, BackAndNextReachTheWizard)
{
    Add("ImportedModel");
    wizard->m_nStep = 2;
    wizard->ShowStep();
    static_cast<QAbstractButton*>(Control(Wizard::IdBack))->click();
    EXPECT_EQ(wizard->m_nStep, 1);
    EXPECT_EQ(panel->windowTitle(), "Step 2/9");
    EXPECT_TRUE(Control(1795)->isVisible());
    EXPECT_FALSE(Control(1820)->isVisible());
    EXPECT_EQ(panel->focusWidget(), Control(1795));
    // Step 0 disables Back.
    static_cast<QAbstractButton*>(Control(Wizard::IdBack))->click();
    EXPECT_EQ(wizard->m_nStep, 0);
    EXPECT_FALSE(Control(Wizard::IdBack)->isEnabled());
    EXPECT_TRUE(Control(1789)->isVisible());
    // The focus on the "Patient:" label, not on a field.
    EXPECT_EQ(panel->focusWidget(), Control(1784));
}

void SendKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

TEST_F(KerbixWizardPanel, EnterAndEscapeCloseTheWizardOnlyFromAnEditField)
{
    using orvena::platform::MsgResult;
    wizard->m_bModified = true;
    QWidget* next = Control(Wizard::IdNext);
    next->setFocus();
    SendKey(next, Qt::Key_Escape);
    SendKey(next, Qt::Key_Return);
    EXPECT_FALSE(wizard->IsWindowDestroyed());
    EXPECT_EQ(wizard->m_nStep, 0);
    EXPECT_TRUE(tools.services.ui.Done());
    // PageDown is Next.
    SendKey(next, Qt::Key_PageDown);
    EXPECT_EQ(wizard->m_nStep, 1);
    wizard->m_nStep = 0;
    wizard->ShowStep();
    // In an edit field Escape is the dialog's own: the closing question.
    QWidget* patient = Control(1790);
    patient->setFocus();
    tools.services.ui.ExpectMessage("Do you want to save your changes before exiting the wizard?", MsgResult::Cancel);
    SendKey(patient, Qt::Key_Escape);
    EXPECT_TRUE(tools.services.ui.Done());
    EXPECT_FALSE(wizard->IsWindowDestroyed());
}

// A step tool that only records its keys.
class KeyTool final : public CInteractionDlg {
public:
    KeyTool() : CInteractionDlg(EmptyTemplate) {}
    void OnKeyDown(int key, int, int) override { down.push_back(key); }
    void OnKeyUp(int key, int, int) override { up.push_back(key); }
    std::vector<int> down, up;
};

TEST_F(KerbixWizardPanel, CtrlAndDeleteReachTheRunningToolOnce)
{
    KeyTool tool;
    QWidget* back = Control(Wizard::IdBack);
    back->setFocus();
    // A button leaves these keys to its parents: the tool hears each once.
    SendKey(back, Qt::Key_Control);
    SendKey(back, Qt::Key_Delete);
    EXPECT_EQ(tool.down, (std::vector<int>{Wizard::KeyControl, Wizard::KeyDelete}));
    EXPECT_EQ(tool.up, (std::vector<int>{Wizard::KeyControl}));
    tool.EndInteraction();
}

TEST_F(KerbixWizardPanel, RadioButtonsExcludeOnlyWithinTheirRun)
{
    CToolWindow* window = wizard->GetWindow();
    window->SetCheck(1859, 1);   // "Add Material" of the block-out step
    window->SetCheck(1915, 1);   // "Inside" of the beading group
    window->SetCheck(1928, 1);   // "Smoothing" of the finalising step
    EXPECT_EQ(window->GetCheck(1859), 1);
    EXPECT_EQ(window->GetCheck(1915), 1);
    EXPECT_EQ(window->GetCheck(1928), 1);
    // A click checks the button and clears only the others of its run.
    static_cast<QAbstractButton*>(Control(1860))->click();
    EXPECT_EQ(window->GetCheck(1859), 0);
    EXPECT_EQ(window->GetCheck(1860), 1);
    EXPECT_EQ(window->GetCheck(1915), 1);
    EXPECT_EQ(window->GetCheck(1928), 1);
    // Clicking the checked one keeps it; the wizard may clear it.
    static_cast<QAbstractButton*>(Control(1860))->click();
    EXPECT_EQ(window->GetCheck(1860), 1);
    window->SetCheck(1860, 0);
    EXPECT_EQ(window->GetCheck(1860), 0);
}

}   // namespace

TEST_F(KerbixWizardPanel, ACapHeightThatIsNoNumberTurnsItsFieldOrange)
{
    // The implant panel of a library material.
    wizard->m_nPanelMaterialCode = tools.app.m_nUserDefinedMaterialCode + 100;
    auto* edit = qobject_cast<QLineEdit*>(Control(1970));
    ASSERT_NE(edit, nullptr);
    const QColor plain = edit->palette().color(QPalette::Base);
    edit->setText("ab");
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 128, 0));
    edit->setText("2.5");
    EXPECT_EQ(edit->palette().color(QPalette::Base), plain);
}

TEST_F(KerbixWizardPanel, CommandButtonsReachTheirCommands)
{
    auto click = [&](int id) {
        auto* button = qobject_cast<QAbstractButton*>(Control(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << id;
        button->click();
    };
    // Step 4: the fold pick, ended by its group's Cancel.
    Add("WorkModel");
    wizard->m_nStep = 4;
    wizard->ShowStep();
    click(1819);
    EXPECT_EQ(wizard->m_nContourPickMode, 1);
    EXPECT_TRUE(Control(1868)->isVisible());
    EXPECT_FALSE(Control(1817)->isEnabled());
    click(1834);
    EXPECT_EQ(wizard->m_nContourPickMode, 0);
    EXPECT_FALSE(Control(1868)->isVisible());
    EXPECT_TRUE(Control(1819)->isEnabled());

    // Step 7: the hole area's curve tool, ended by its frame's Cancel.
    Add("MergedTray");
    wizard->m_nStep = 7;
    wizard->ShowStep();
    click(1831);
    auto* curve = dynamic_cast<CPreplineDlg*>(tools.views.Main().GetInteractionElement());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->m_nCurveType, 18);
    EXPECT_TRUE(Control(1881)->isVisible());
    EXPECT_FALSE(Control(Wizard::IdNext)->isEnabled());
    click(1882);
    EXPECT_EQ(tools.views.Main().GetInteractionElement(), wizard);
    EXPECT_FALSE(Control(1881)->isVisible());
    EXPECT_TRUE(Control(1831)->isEnabled());

    // Step 1: the import's file dialog, cancelled.
    wizard->m_nStep = 1;
    wizard->ShowStep();
    tools.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{});
    click(1795);
    EXPECT_TRUE(tools.services.ui.FileDialogsDone());
    EXPECT_EQ(tools.services.ui.FileDialogs().size(), 1u);
}
