// The finishing tools of the tray wizard tried in the running program on one
// order of the synthetic jaw: each opens from its button on the wizard's
// panel, takes one real action through the main view (clicks, a stroke) and
// is accepted with its OK. The test checks what each left in the document and
// that the wizard's buttons are back. With ORVENA_SHOT_DIR set, the screen is
// saved there as "tray-tool-<name>.png" while the tool works and
// "tray-tool-<name>-done.png" after OK; the paths are printed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "TrayWizardApp.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVAExportData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"
#include "tray/ElementPackages.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::platform::testing::ScriptedUi;
using orvena::test::SendMouse;
using orvena::test::Settle;
using orvena::test::WaitFor;
using W = CKerbixWizardDlg;

class TrayStepTools : public orvena::test::TrayWizardApp {
protected:
    TrayStepTools() : TrayWizardApp("tray-tool-") {}
};

TEST_F(TrayStepTools, EachFinishingToolOpensFromThePanelActsInTheViewAndIsAccepted)
{
    orvena::test::WizardScope scope("tray-step-tools");
    const auto scan = scope.orders / "jaw.stl";
    {
        CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
        ASSERT_EQ(CORVAExportData().WriteBinarySTL(scan.string(), jaw), 0);
    }
    const auto job = orvena::test::HomeFolder() / "tray-step-tools.r2";
    std::ofstream(job) << "[AuftragInfos]\nAuftragsnummer=T-7\nPatient=Roe\n[STL-Files]\nPfad_1=" << scan.string()
                       << "\n";
    running = orvena::test::StartApp({job.string()}, &ui);
    ASSERT_TRUE(running->started);
    frame = running->app->GetMainFrame();
    doc = running->app->GetDocument();
    view = frame->GetMainView();
    // The element package of "Attach Elements": the pin of the built-in table.
    const std::filesystem::path program = orvena::test::HomeFolder() / "tray-step-tools-program";
    std::filesystem::create_directories(program);
    const std::filesystem::path programBefore = running->app->GetProgramFolder();
    running->app->SetProgramFolder(program);
    orvena::test::WritePackage(program / "SurfData.bin",
                               {{"Holder2.ois", orvena::test::OisBytes(orvena::test::MakeHandleElement())}},
                               running->app->m_Settings.GetPasswords().m_strSurfData);

    ASSERT_TRUE(WaitFor([&] { return Wizard() != nullptr && Panel() != nullptr; }));
    ASSERT_TRUE(orvena::test::WaitExposed(Panel()));
    ASSERT_TRUE(WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
    // The order takes the user-defined material, the last indication after
    // the shipped library's: its design values and its occlusal rim.
    ASSERT_NO_FATAL_FAILURE(ChooseUserDefinedIndication());
    // To the design step: the scan, direction, block-out, work model. The
    // initial tray built on the synthetic jaw's work model is sound; the
    // tools on the merged tray leave a few flaws: each step that makes one
    // says so, and the export asks first.
    for (int k = 0; k < 4; ++k)
        Press(W::IdNext);
    EXPECT_TRUE(ui.Done());
    ASSERT_EQ(Wizard()->GetCurrentStep(), 4);
    auto* workModel = Named<CObjTriMesh>("WorkModel");
    ASSERT_NE(workModel, nullptr);

    ASSERT_NO_FATAL_FAILURE(PickOcclusalPlane(*workModel));

    // The contour as a point list on the work model.
    CObjPtCloud* contour = PlaceContour(orvena::test::MakeJawContour(600));
    Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 5);

    {
        SCOPED_TRACE("Local Edge Thinning");
        Press(1826);
        ASSERT_FALSE(WizardRuns());
        ClickAt(ClientOf(contour->m_vPoints[100]));
        ClickAt(ClientOf(contour->m_vPoints[200]));
        Type(1805, "0.8");
        Shoot("edge-thinning");
        ShootCloseUp("edge-thinning-closeup", ClientOf(contour->m_vPoints[200]));
        Press(1827);
        ExpectBackAtStep(5, 1777, {1826});
        Shoot("edge-thinning-done");
        int thinned = 0;
        for (const CORVAPt& p : contour->m_vPoints)
            thinned += std::fabs(p.nx - 0.8f) < 1e-4f ? 1 : 0;
        EXPECT_GE(thinned, 90) << "the section between the picks";
        EXPECT_LE(thinned, 110) << "the shorter section only";
    }

    Press(W::IdNext);
    EXPECT_TRUE(ui.Done());
    ASSERT_EQ(Wizard()->GetCurrentStep(), 6);
    auto* initial = Named<CObjTriMesh>("InitialTray");
    ASSERT_NE(initial, nullptr);

    {
        SCOPED_TRACE("Attach Elements");
        Press(1828);
        ASSERT_FALSE(WizardRuns());
        auto* combo = Control<QComboBox>(1872);
        ASSERT_NE(combo, nullptr);
        const int pin = combo->findText("Pin");
        ASSERT_GE(pin, 0);
        combo->setCurrentIndex(pin);
        combo->activated(pin);
        Settle(30);
        const QPoint pick = OnMesh(*initial, 0.5, 0.3);
        ClickAt(pick);
        // The pointer over the placed element shows its handles.
        SendMouse(view, QEvent::MouseMove, pick + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
        Settle(30);
        Shoot("attach-elements");
        ShootCloseUp("attach-elements-closeup", pick);
        Press(1873);
        ExpectBackAtStep(6, 1870, {1828, 1841, 1829});
        Shoot("attach-elements-done");
        EXPECT_EQ(CountNamed("Attachment"), 1);
    }

    {
        SCOPED_TRACE("Attach Occlusal Rim");
        Press(1841);
        ASSERT_FALSE(WizardRuns());
        // An open curve along the arch on the initial tray, ended by a right click.
        for (const auto& [fx, fy] :
             {std::pair{0.1, 0.85}, std::pair{0.15, 0.4}, std::pair{0.5, 0.05}, std::pair{0.85, 0.4}})
            ClickAt(OnMesh(*initial, fx, fy));
        Shoot("occlusal-rim-curve");
        EXPECT_NE(Control(1943)->property("title").toString(), "Define Stuff") << "the curve group's caption";
        ClickAt(OnMesh(*initial, 0.9, 0.85), Qt::RightButton);
        ASSERT_TRUE(WaitFor([&] { return Usable(1964); })) << "the rim panel";
        Shoot("occlusal-rim");
        Press(1964);
        ExpectBackAtStep(6, 1944, {1828, 1841, 1829});
        Shoot("occlusal-rim-done");
        EXPECT_EQ(CountNamed("Attachment"), 2);
        EXPECT_EQ(Named<CORVAObject>("BiteRimCurve"), nullptr);
    }

    {
        SCOPED_TRACE("Add Gingiva Stops");
        Press(1829);
        ASSERT_FALSE(WizardRuns());
        const QPoint pick = OnMesh(*workModel, 0.2, 0.6);
        ClickAt(pick);
        Shoot("gingiva-stops");
        ShootCloseUp("gingiva-stops-closeup", pick);
        Press(1879);
        ExpectBackAtStep(6, 1875, {1828, 1841, 1829});
        Shoot("gingiva-stops-done");
        EXPECT_EQ(CountNamed("Attachment"), 3);
        int stops = 0;
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
            stops += o->GetName() == "Attachment" && o->GetStatus() == "GingivaStop" ? 1 : 0;
        EXPECT_EQ(stops, 1);
    }

    // The merged tray is clean: no message.
    Press(W::IdNext);
    EXPECT_TRUE(ui.Done());
    ASSERT_EQ(Wizard()->GetCurrentStep(), 7);
    ASSERT_NE(Named<CObjTriMesh>("MergedTray"), nullptr);
    const auto trayTriangles = [&] { return Named<CObjTriMesh>("MergedTray")->GetNumTriangles(); };
    const auto trayVolume = [&] { return orvena::test::SignedVolume(*Named<CObjTriMesh>("MergedTray")); };

    {
        SCOPED_TRACE("Add Holes");
        const int before = trayTriangles();
        const double volumeBefore = trayVolume();
        Press(1830);
        ASSERT_FALSE(WizardRuns());
        // Here the hole along the view grazes the steep side of the wall.
        ClickAt(OnMesh(*Named<CObjTriMesh>("MergedTray"), 0.3, 0.5));
        Shoot("add-holes");
        Press(1886);
        ExpectBackAtStep(7, 1883, {1830, 1833});
        Shoot("add-holes-done");
        ASSERT_NE(Named<CObjTriMesh>("MergedTray"), nullptr);
        EXPECT_NE(trayTriangles(), before) << "a hole cut";
        EXPECT_LT(trayVolume(), volumeBefore);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(*Named<CObjTriMesh>("MergedTray"));
        EXPECT_TRUE(check.closed && check.oriented && check.edgeManifold) << check.Describe();
    }

    {
        SCOPED_TRACE("Add Engraving");
        const int before = trayTriangles();
        const double volumeBefore = trayVolume();
        Press(1833);
        ASSERT_FALSE(WizardRuns());
        const QPoint pick = OnMesh(*Named<CObjTriMesh>("MergedTray"), 0.1, 0.65);
        ClickAt(pick);
        Shoot("engrave");
        ShootCloseUp("engrave-closeup", pick);
        Press(1907);
        ExpectBackAtStep(7, 1904, {1830, 1833});
        Shoot("engrave-done");
        EXPECT_NE(trayTriangles(), before) << "the label engraved";
        EXPECT_LT(trayVolume(), volumeBefore) << "sunken";
    }

    Press(W::IdNext);
    ASSERT_EQ(Wizard()->GetCurrentStep(), 8);

    {
        SCOPED_TRACE("Finalize Object");
        const auto sum = [&] {
            double s = 0.0;
            for (const CORVAPt& p : Named<CObjTriMesh>("MergedTray")->m_vPoints)
                s += p.x + p.y + p.z;
            return s;
        };
        const double before = sum();
        Press(1837);
        ASSERT_FALSE(WizardRuns());
        const QPoint from = OnMesh(*Named<CObjTriMesh>("MergedTray"), 0.2, 0.5);
        SendMouse(view, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int k = 1; k <= 10; ++k)
            SendMouse(view, QEvent::MouseMove, from + QPoint(0, -4 * k), Qt::NoButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, from + QPoint(0, -40), Qt::LeftButton, Qt::NoButton);
        Settle(30);
        Shoot("finalize");
        Press(1920);
        ExpectBackAtStep(8, 1921, {1836, 1837});
        Shoot("finalize-done");
        EXPECT_NE(sum(), before) << "the stroke moved the surface";
    }

    {
        SCOPED_TRACE("Export Object");
        const auto exported = scope.orders / "tray.stl";
        // Where the finishing stroke left a fold, the export says so first
        // and is told to go on; a sound tray is exported without a word.
        ui.AllowMessageStartingWith("The tray to be exported has flaws:\n", orvena::platform::MsgResult::Yes);
        ui.ExpectSaveFile(exported);
        Press(1836);
        EXPECT_TRUE(ui.Done());
        EXPECT_TRUE(ui.FileDialogsDone());
        ASSERT_TRUE(std::filesystem::exists(exported));
        EXPECT_EQ((std::filesystem::file_size(exported) - 84) % 50, 0u);
        EXPECT_TRUE(Wizard()->m_bExported);
    }
    Press(W::IdNext);
    EXPECT_TRUE(WaitFor([&] { return doc->m_pWorkflowDlg == nullptr; }));
    running->app->SetProgramFolder(programBefore);
    EXPECT_TRUE(ui.Done());
}

}   // namespace
