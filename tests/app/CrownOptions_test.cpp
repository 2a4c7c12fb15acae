// The crown-and-bridge "Options" through the application's handler of 33356
// and the dialog's window: zeros on the first opening, a text that is no
// number refused on its field, OK and Cancel; and the windows of the
// reduction dialogs: the axes shown as labels, the values edited.

#include <gtest/gtest.h>

#include <QLabel>

#include "AppTestSupport.h"
#include "ModalFormSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CTovak_CopingForms.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogRegistry.h"
#include "resources/CommandIds.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "restorations/crownbridge/CopingCommands.h"
#include "support/CrownShapes.h"

namespace {

using orvena::dialogs::CTovak_FindRedAreaForm;
using orvena::dialogs::CTovak_FullyRedCopingForm;
using orvena::dialogs::CTovak_OptionsForm;
using orvena::dialogs::CTovak_PartlyRedCopingForm;

using orvena::test::Click;
using orvena::test::Type;
using orvena::test::WhenOpen;

// Puts the options and the reduction dialogs through their real windows and checks what arrives in
// the settings, the dialog objects or the document. The pattern is the same throughout: WhenOpen
// registers what to do in a form, ExpectDialog queues the real window as the answer to a dialog
// id, and then a command or DoModal opens it and blocks until the registered code clicks OK or
// Cancel. Both preparations therefore have to stand before the opening call. The last test chains
// two dialogs in one command and follows them to the finished coping.
TEST(CrownOptions, TheHandlerOf33356EditsTheModuleOptionsThroughTheWindow)
{
    using D = CTovak_OptionsDlg;
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    // Runs the dialog in its real window, with the main frame as parent. It holds the application
    // by reference, so it may only be used while the program runs.
    const auto throughWindow = [&app](orvena::platform::DialogModel& m) {
        return orvena::ui::RunModelDialog(m, app.GetMainFrame());
    };
    // The options hold 0 at start; nothing reads them from the profile.
    const CORVASettings::TovakSettings& r = app.m_Settings.m_Tovak;
    // r refers to the live settings and is no copy, so the checks after each dialog read what the
    // handler has stored by then.
    EXPECT_EQ(r.m_fNBHoodSmoothFR, 0.0f);
    EXPECT_EQ(r.m_nIterSmoothFR, 0);
    EXPECT_EQ(r.m_nTypeSmoothFR, 0);
    EXPECT_EQ(r.m_fMaxDist, 0.0f);

    bool opened = false;
    WhenOpen<CTovak_OptionsForm>(
        [&](CTovak_OptionsForm* form) {
            EXPECT_EQ(form->windowTitle(), "Options");
            EXPECT_EQ(form->GetItemText(D::IDC_NBHOOD), "0");
            EXPECT_EQ(form->GetItemText(D::IDC_ITERATIONS), "0");
            EXPECT_EQ(form->GetItemText(D::IDC_MAX_DIST), "0");
            EXPECT_EQ(form->GetCheck(D::IDC_MAX_AVERAGING), 0);

            Type(form, D::IDC_NBHOOD, "near");
            // The message comes up inside the click on OK, so it is announced first; Done right
            // after the click shows that it appeared while the form was still open.
            ui.ExpectMessage("Please enter only numeric values!");
            Click(form, orvena::ui::IDOK);
            EXPECT_TRUE(ui.Done());
            EXPECT_TRUE(form->isVisible());
            // The focus goes back to the refused field, so the user can correct it straight away.
            EXPECT_EQ(form->focusWidget(), form->FindControl(D::IDC_NBHOOD));

            // No range: a negative distance is taken.
            Type(form, D::IDC_NBHOOD, "0.5");
            Type(form, D::IDC_ITERATIONS, "10");
            Type(form, D::IDC_MAX_DIST, "-0.2");
            // The check box ends up in the integer smoothing type: checked is stored as 1, which
            // is read back below.
            form->SetCheck(D::IDC_MAX_AVERAGING, 1);
            Click(form, orvena::ui::IDOK);
        },
        &opened);
    ui.ExpectDialog(D::IDD, throughWindow);
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(orvena::cmd::ID_TOVAK_OPTIONS));
    // If the window never came up, the checks inside the lambda would not run and nothing else
    // would report it; this flag does.
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ui.Done());
    EXPECT_FLOAT_EQ(r.m_fNBHoodSmoothFR, 0.5f);
    EXPECT_EQ(r.m_nIterSmoothFR, 10);
    EXPECT_EQ(r.m_nTypeSmoothFR, 1);
    EXPECT_FLOAT_EQ(r.m_fMaxDist, -0.2f);

    // Cancel leaves them.
    WhenOpen<CTovak_OptionsForm>(
        [&](CTovak_OptionsForm* form) {
            // The second opening shows 10 and the set check box, so the form is filled from the
            // settings stored by the first OK.
            EXPECT_EQ(form->GetItemText(D::IDC_ITERATIONS), "10");
            EXPECT_EQ(form->GetCheck(D::IDC_MAX_AVERAGING), 1);
            // Different from the stored 10 on purpose: were Cancel to store the field, the last
            // check would find 3.
            Type(form, D::IDC_ITERATIONS, "3");
            Click(form, orvena::ui::IDCANCEL);
        },
        &opened);
    ui.ExpectDialog(D::IDD, throughWindow);
    ASSERT_TRUE(app.GetMainFrame()->ExecuteCommand(orvena::cmd::ID_TOVAK_OPTIONS));
    EXPECT_TRUE(opened);
    EXPECT_EQ(r.m_nIterSmoothFR, 10);
}

// The reduction dialogs' windows: the presets in the fields, the axes as
// labels that come back unchanged, the edited values read on OK.
TEST(CrownOptions, ReductionDialogWindows)
{
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    const auto throughWindow = [&app](orvena::platform::DialogModel& m) {
        return orvena::ui::RunModelDialog(m, app.GetMainFrame());
    };
    bool opened = false;

    {
        using D = CTovak_FullyRedCopingDlg;
        // The dialog object is used without a command or a document; its members are the input
        // before DoModal and the output after it.
        CTovak_FullyRedCopingDlg dialog;
        dialog.m_fMesial = 0.3f;
        dialog.m_fApical = 0.4f;
        dialog.m_strOcclusalAxis = "0.00000000 / 0.00000000 / 1.00000000";
        WhenOpen<CTovak_FullyRedCopingForm>(
            [](CTovak_FullyRedCopingForm* form) {
                EXPECT_EQ(form->windowTitle(), "Fully Reduced Coping");
                EXPECT_EQ(form->GetItemText(D::IDC_MESIAL), "0.3");
                EXPECT_EQ(form->GetItemText(D::IDC_APICAL), "0.4");
                // Control gives null when the widget has another class, so this proves that the
                // axis is a label and cannot be typed into.
                EXPECT_NE(form->Control<QLabel>(D::IDC_OCCLUSAL_AXIS), nullptr);
                EXPECT_EQ(form->GetItemText(D::IDC_OCCLUSAL_AXIS), "0.00000000 / 0.00000000 / 1.00000000");
                // No preset was given for this value, so a typed 0 makes the result known for the
                // check after OK.
                Type(form, D::IDC_ORAL, "0");
                Type(form, D::IDC_BUCCAL, "0.15");
                Click(form, orvena::ui::IDOK);
            },
            &opened);
        ui.ExpectDialog(D::IDD, throughWindow);
        ASSERT_TRUE(dialog.DoModal());
        EXPECT_TRUE(opened);
        EXPECT_FLOAT_EQ(dialog.m_fBuccal, 0.15f);
        // Not edited, but it has been through the field's text: 0.3 is shown as "0.3" and read
        // back on OK to the same float.
        EXPECT_FLOAT_EQ(dialog.m_fMesial, 0.3f);
        EXPECT_EQ(dialog.m_fOral, 0.0f);
        EXPECT_EQ(dialog.m_strOcclusalAxis, "0.00000000 / 0.00000000 / 1.00000000");
    }
    {
        using D = CTovak_PartlyRedCopingDlg;
        CTovak_PartlyRedCopingDlg dialog;
        dialog.m_fDistance = 0.3f;
        WhenOpen<CTovak_PartlyRedCopingForm>(
            [](CTovak_PartlyRedCopingForm* form) {
                EXPECT_EQ(form->windowTitle(), "Partly Reduced Coping");
                EXPECT_EQ(form->GetItemText(D::IDC_DISTANCE), "0.3");
                Click(form, orvena::ui::IDCANCEL);
            },
            &opened);
        ui.ExpectDialog(D::IDD, throughWindow);
        // DoModal is false after Cancel, and the preset distance stays as it was.
        EXPECT_FALSE(dialog.DoModal());
        EXPECT_TRUE(opened);
        EXPECT_FLOAT_EQ(dialog.m_fDistance, 0.3f);
    }
    {
        using D = CTovak_FindRedAreaDlg;
        CTovak_FindRedAreaDlg dialog;
        dialog.m_fHorizontal = 30.0f;
        dialog.m_fVertical = 110.0f;
        // A negative component, so that the sign too is seen to reach the label.
        dialog.m_strBuccalAxis = "0.00000000 / -1.00000000 / 0.00000000";
        WhenOpen<CTovak_FindRedAreaForm>(
            [](CTovak_FindRedAreaForm* form) {
                EXPECT_EQ(form->windowTitle(), "Find Reduction Area");
                EXPECT_EQ(form->GetItemText(D::IDC_HORIZONTAL), "30");
                EXPECT_EQ(form->GetItemText(D::IDC_VERTICAL), "110");
                EXPECT_EQ(form->GetItemText(D::IDC_BUCCAL_AXIS), "0.00000000 / -1.00000000 / 0.00000000");
                Type(form, D::IDC_VERTICAL, "70");
                Click(form, orvena::ui::IDOK);
            },
            &opened);
        ui.ExpectDialog(D::IDD, throughWindow);
        ASSERT_TRUE(dialog.DoModal());
        EXPECT_TRUE(opened);
        EXPECT_FLOAT_EQ(dialog.m_fHorizontal, 30.0f);
        // Only the vertical angle was typed over, from 110 to 70; the horizontal one comes back as
        // the preset 30.
        EXPECT_FLOAT_EQ(dialog.m_fVertical, 70.0f);
    }
    // Checked once at the end, for the dialogs queued in all three blocks.
    EXPECT_TRUE(ui.Done());
}

// "Partly Reduced Coping Pontic Front" through the windows of 420 and 419:
// OK in both builds the coping in the pontic's place.
TEST(CrownOptions, PonticFrontReductionThroughTheWindowsBuildsTheCoping)
{
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    CORVAQtApp& app = *running->app;
    auto& ui = running->ui;
    const auto throughWindow = [&app](orvena::platform::DialogModel& m) {
        return orvena::ui::RunModelDialog(m, app.GetMainFrame());
    };
    CORVADoc* doc = app.GetDocument();
    CORVAView* view = app.GetMainFrame()->GetMainView();
    ASSERT_NE(view, nullptr);
    const float right[3] = {1, 0, 0}, up[3] = {0, 0, 1}, eye[3] = {0, -1, 0};
    // Set before the dispatch, because the area dialog takes its axes from the view: this up
    // vector is the occlusal axis expected in its label below.
    ASSERT_TRUE(view->SetViewAxes(right, up, eye));

    CObjPtCloud cloud;
    orvena::test::MakePonticShape(cloud, 36, 20);
    // On the heap because the document takes it over; the cloud and the border serve only the
    // meshing and stay local.
    auto* pontic = new CObjTriMesh;
    CObjPtCloud border;
    CTovak_Tools tools;
    ASSERT_EQ(tools.MeshShape(cloud, *pontic, border), 0);
    doc->AddObject(nullptr, pontic, 0);
    pontic->SetName("Pontic");
    // Name and status are given by hand, since the mesh was made with the tools directly and not
    // by the mesh command.
    pontic->SetStatus("Meshed");

    bool areaSeen = false, distanceSeen = false;
    WhenOpen<CTovak_FindRedAreaForm>(
        [](CTovak_FindRedAreaForm* form) {
            // Nothing in this test sets the 110, nor the 0.3 of the second window: they are the
            // command's own presets, accepted as they come.
            EXPECT_EQ(form->GetItemText(CTovak_FindRedAreaDlg::IDC_VERTICAL), "110");
            EXPECT_EQ(form->GetItemText(CTovak_FindRedAreaDlg::IDC_OCCLUSAL_AXIS),
                      "0.00000000 / 0.00000000 / 1.00000000");
            Click(form, orvena::ui::IDOK);
        },
        &areaSeen);
    WhenOpen<CTovak_PartlyRedCopingForm>(
        [](CTovak_PartlyRedCopingForm* form) {
            EXPECT_EQ(form->GetItemText(CTovak_PartlyRedCopingDlg::IDC_DISTANCE), "0.3");
            Click(form, orvena::ui::IDOK);
        },
        &distanceSeen);
    // Queued in the order in which the command asks: first the area, then the distance.
    ui.ExpectDialog(CTovak_FindRedAreaDlg::IDD, throughWindow);
    ui.ExpectDialog(CTovak_PartlyRedCopingDlg::IDD, throughWindow);
    doc->m_Selection1 = {pontic};
    doc->m_nCommandId = orvena::restorations::cmd::PartlyReducedCopingPonticFront;
    DispatchCommand(doc);
    // Both flags can be read at once, since DispatchCommand returns only after the two windows
    // have closed.
    EXPECT_TRUE(areaSeen);
    EXPECT_TRUE(distanceSeen);
    EXPECT_TRUE(ui.Done());
    CORVAObject* result = doc->GetObjects().FindByName("Pontic");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Reduced Coping");
    // The result carries the old name but is a new object. The old pointer is only compared here
    // and not followed, so it does not matter who holds the replaced mesh.
    EXPECT_NE(result, pontic);
}

}   // namespace
