// One tray order walked in the running program, as a technician does it: the
// program starts with a job file that names a scan of the synthetic jaw, the
// wizard opens by itself, the user goes on with PageDown and the Next button,
// picks the occlusal plane, draws the contour along the scan's dark line,
// exports through the save dialog and finishes. Each step shows its caption
// and its objects. With ORVENA_SHOT_DIR set, the main
// window with its views and the wizard is saved there as
// "wizard-step-<k>.png" for each step k, the occlusal plane picked in step
// 5/9 as "wizard-occlusal-plane.png", the contour's stroke before it closes
// as "wizard-contour-stroke.png", and the step tools of steps 3/9, 4/9,
// 7/9 and 8/9 as "wizard-tool-<name>.png"; the paths are printed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "analysis/curves/CPreplineDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CCastIO.h"
#include "document/CORVAExportData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/COpenGLFunc.h"
#include "platform_qt/DialogBase.h"
#include "support/SyntheticJaw.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::platform::testing::ScriptedUi;
using orvena::test::StartApp;
using orvena::test::WizardScope;
using W = CKerbixWizardDlg;

constexpr int kLinePoints = 2000;

void SendKey(QWidget* target, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

class TrayWizardWalk : public ::testing::Test {
protected:
    CKerbixWizardDlg* Wizard() const { return dynamic_cast<CKerbixWizardDlg*>(doc->m_pWorkflowDlg); }
    QWidget* Panel() const
    {
        CKerbixWizardDlg* wizard = Wizard();
        auto* window = wizard ? dynamic_cast<orvena::dialogs::CQtToolWindow*>(wizard->GetWindow()) : nullptr;
        return window ? window->Panel() : nullptr;
    }
    QWidget* Control(int id) const
    {
        QWidget* panel = Panel();
        return panel ? panel->findChild<QWidget*>(orvena::ui::ControlName(id)) : nullptr;
    }
    // The panel's button, clicked as the user does.
    void Click(int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(Control(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << id;
        button->click();
        orvena::test::Settle(30);
    }
    bool Has(const char* name) const { return doc->GetObjects().FindByName(name) != nullptr; }

    // Share of the main view's pixels in its middle half that differ from
    // its corner (the background): the model on screen.
    double ShownShare() const
    {
        const QImage image = view->grabFramebuffer();
        if (image.isNull())
            return 0.0;
        const QRgb background = image.pixel(2, 2);
        int differing = 0, all = 0;
        for (int y = image.height() / 4; y < 3 * image.height() / 4; y += 4)
            for (int x = image.width() / 4; x < 3 * image.width() / 4; x += 4) {
                ++all;
                differing += image.pixel(x, y) != background ? 1 : 0;
            }
        return all ? static_cast<double>(differing) / all : 0.0;
    }
    // A client point of the main view on the work model, well inside its
    // drawn surface: the vertex facing the viewer (within 45 degrees) that
    // projects nearest to the given fraction of the view's width and height;
    // (-1, -1) when none is in the view. The camera says where the model is;
    // the pixels cannot, since the gradient background has no single colour.
    QPoint ModelPixelNear(double fx, double fy) const
    {
        QPoint best(-1, -1);
        auto* work = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName("WorkModel"));
        if (!work)
            return best;
        const COpenGLFunc& camera = view->GetOpenGL();
        float eye[3];
        camera.GetViewDirection(eye);
        const double tx = fx * view->width(), ty = fy * view->height();
        double bestDistance = 1e30;
        for (const CORVAPt& p : work->m_vPoints) {
            if (p.nx * eye[0] + p.ny * eye[1] + p.nz * eye[2] < 0.7071f)
                continue;
            int x = 0, y = 0;
            if (!camera.WorldToClient(p.x, p.y, p.z, x, y) || x < 3 || y < 3 || x >= view->width() - 3 ||
                y >= view->height() - 3)
                continue;
            const double distance = (x - tx) * (x - tx) + (y - ty) * (y - ty);
            if (distance < bestDistance)
                bestDistance = distance, best = QPoint(x, y);
        }
        return best;
    }
    // The main view's client point of a point of the line whose pick ray
    // meets the work model first within 0.5 of it: the point is in sight;
    // (-1, -1) otherwise.
    QPoint PixelOnLine(const CObjPtCloud& line, CObjTriMesh& work, int index) const
    {
        const CORVAPt& p = line.m_vPoints[static_cast<size_t>(index % kLinePoints)];
        const COpenGLFunc& camera = view->GetOpenGL();
        int x = 0, y = 0;
        float nearPoint[3], farPoint[3];
        if (!camera.WorldToClient(p.x, p.y, p.z, x, y) || x < 0 || y < 0 || x >= view->width() || y >= view->height() ||
            !camera.ClientToWorld(x, y, 0.0, nearPoint) || !camera.ClientToWorld(x, y, 1.0, farPoint))
            return {-1, -1};
        const float dir[3] = {farPoint[0] - nearPoint[0], farPoint[1] - nearPoint[1], farPoint[2] - nearPoint[2]};
        CObjPtCloud crossings;
        work.IntersectLine(nearPoint, dir, crossings);
        float nearest = 1e30f, distance = 1e30f;
        for (const CORVAPt& c : crossings.m_vPoints) {
            const float along = (c.x - nearPoint[0]) * dir[0] + (c.y - nearPoint[1]) * dir[1] +
                                (c.z - nearPoint[2]) * dir[2];
            if (along >= 0.0f && along < nearest) {
                nearest = along;
                distance = std::sqrt((c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y) + (c.z - p.z) * (c.z - p.z));
            }
        }
        return distance < 0.5f ? QPoint(x, y) : QPoint(-1, -1);
    }
    void ClickInView(QPoint at)
    {
        orvena::test::SendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        orvena::test::SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        orvena::test::SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        orvena::test::Settle(30);
    }
    // The main window as it is on the screen (views and the wizard's panel
    // over them), when ORVENA_SHOT_DIR is set.
    void Shoot(const std::string& name) const
    {
        orvena::test::ShootScreen(name, frame, QRect(frame->pos(), frame->frameGeometry().size()));
    }
    // The step the wizard shows: its caption and the objects it has made.
    void ExpectStep(int k, const std::vector<const char*>& objects)
    {
        SCOPED_TRACE("step " + std::to_string(k) + "/9");
        ASSERT_NE(Wizard(), nullptr);
        ASSERT_EQ(Wizard()->GetCurrentStep(), k - 1);
        ASSERT_NE(Panel(), nullptr);
        EXPECT_TRUE(Panel()->isVisible());
        EXPECT_EQ(Panel()->windowTitle().toStdString(), "Step " + std::to_string(k) + "/9");
        for (const char* name : objects)
            EXPECT_TRUE(Has(name)) << name;
        if (!objects.empty()) {
            EXPECT_GT(ShownShare(), 0.02) << "the main view shows nothing of the order";
        }
        Shoot("wizard-step-" + std::to_string(k));
    }
    // The element of the main view: the wizard, or the step tool that runs.
    CORVAInteractionElement* RunningElement() const
    {
        CORVAView* active = doc->GetViewSet() ? doc->GetViewSet()->GetActiveView() : nullptr;
        return active ? active->GetInteractionElement() : nullptr;
    }
    // A step tool opened from its button and shot, then ended with its
    // Cancel button on the wizard's panel; the wizard takes the views back.
    void OpenAndCancelTool(int button, int cancel, const std::string& name)
    {
        SCOPED_TRACE(name);
        const int step = Wizard()->GetCurrentStep();
        Click(button);
        EXPECT_NE(RunningElement(), static_cast<CORVAInteractionElement*>(Wizard())) << "no tool runs";
        EXPECT_FALSE(Control(W::IdNext)->isEnabled());
        Shoot("wizard-tool-" + name);
        Click(cancel);
        EXPECT_TRUE(
            orvena::test::WaitFor([&] { return RunningElement() == static_cast<CORVAInteractionElement*>(Wizard()); }));
        EXPECT_TRUE(Control(W::IdNext)->isEnabled());
        EXPECT_EQ(Wizard()->GetCurrentStep(), step);
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
};

TEST_F(TrayWizardWalk, AJobFileOrderWalksTheNineStepsToAnExportedTrayWithAPictureOfEach)
{
    WizardScope scope("wizard-walk");
    // The scan as a coloured PLY with the technician's dark line along the border.
    const auto scan = scope.orders / "jaw.ply";
    const CObjPtCloud line = orvena::test::MakeJawContour(kLinePoints);
    {
        CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(20000);
        orvena::test::PaintJawBorderLine(jaw, line, 0.7f);
        ASSERT_EQ(CORVAExportData().WritePLYMesh(scan.string(), jaw, true), 0);
    }
    const auto job = orvena::test::HomeFolder() / "wizard-walk.r2";
    std::ofstream(job) << "[AuftragInfos]\nAuftragsnummer=W-9\nPatient=Roe\n[STL-Files]\nPfad_1=" << scan.string()
                       << "\n";
    ScriptedUi ui;
    running = StartApp({job.string()}, &ui);
    ASSERT_TRUE(running->started);
    frame = running->app->GetMainFrame();
    doc = running->app->GetDocument();
    view = frame->GetMainView();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return doc->m_pWorkflowDlg != nullptr && Panel() != nullptr; }));
    ASSERT_TRUE(orvena::test::WaitExposed(Panel()));
    ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));

    // 1/9: the job's data; PageDown goes on and the scan arrives by itself.
    ExpectStep(1, {});
    // The walk takes the user-defined material, the last indication after
    // the shipped library's: its design values and its occlusal rim.
    auto* indication = qobject_cast<QComboBox*>(Control(W::IdIndication));
    ASSERT_NE(indication, nullptr);
    ASSERT_GT(indication->count(), 1) << "the shipped indications and the user-defined one";
    const int userDefined = indication->count() - 1;
    indication->setCurrentIndex(userDefined);
    emit indication->activated(userDefined);
    orvena::test::Settle(10);
    ASSERT_FALSE(Control(W::IdMaterial)->isEnabled()) << "the user-defined material has no list";
    Control(W::IdNext)->setFocus();
    SendKey(Control(W::IdNext), Qt::Key_PageDown);
    orvena::test::Settle(30);
    ExpectStep(2, {"ImportedModel"});

    // 2/9 to 4/9: Next computes the direction, the block-out, the work
    // model; the tools of steps 3/9 and 4/9 open from their buttons.
    Click(W::IdNext);
    ExpectStep(3, {"OptDir", "OptDirModel"});
    OpenAndCancelTool(1820, 1844, "manual-axis");
    Click(W::IdNext);
    ExpectStep(4, {"WaxModel", "MatModel"});
    OpenAndCancelTool(1822, 1848, "manual-block-out");
    OpenAndCancelTool(1966, 1974, "locate-implant");
    // The work model and the trays built on it are clean solids: no step
    // shows a flaw message, and the export asks nothing.
    Click(W::IdNext);
    EXPECT_TRUE(ui.Done());
    ExpectStep(5, {"WorkModel"});

    // 5/9: the occlusal plane by three clicks on the model: both ends of the
    // arch and its front.
    Click(1825);
    for (const auto& [fx, fy] : {std::pair{0.3, 0.75}, std::pair{0.7, 0.75}, std::pair{0.5, 0.3}}) {
        const QPoint at = ModelPixelNear(fx, fy);
        ASSERT_GE(at.x(), 0) << "the work model is not drawn";
        ClickInView(at);
    }
    EXPECT_TRUE(Has("OccPlane"));
    EXPECT_TRUE(Has("OccPlaneDir"));
    Shoot("wizard-occlusal-plane");

    // Next waits for the contour: "Define Contour", then clicks in the main
    // view on the dark line (path mode follows it between the clicks) and one
    // near the start, which closes the stroke; the curve tool accepts it.
    EXPECT_FALSE(Control(W::IdNext)->isEnabled());
    auto* work = dynamic_cast<CObjTriMesh*>(doc->GetObjects().FindByName("WorkModel"));
    ASSERT_NE(work, nullptr);
    Click(1817);
    ASSERT_NE(dynamic_cast<CPreplineDlg*>(RunningElement()), nullptr) << "no curve tool";
    std::vector<QPoint> picks;
    for (const int wanted : {0, 250, 500, 760, 900, 1050, 1700, 1850})
        for (int d = 0; d < 60; ++d)
            if (const QPoint at = PixelOnLine(line, *work, wanted + d); at.x() >= 0) {
                picks.push_back(at);
                break;
            }
    QPoint nearStart(-1, -1);
    for (int index = kLinePoints - 5; index > kLinePoints - 40 && nearStart.x() < 0; --index)
        nearStart = PixelOnLine(line, *work, index);
    if (picks.size() != 8u || nearStart.x() < 0) {
        Click(1935);
        FAIL() << "the dark line is not in sight of the main view";
    }
    for (const QPoint& at : picks)
        ClickInView(at);
    Shoot("wizard-contour-stroke");
    ClickInView(nearStart);
    ASSERT_TRUE(orvena::test::WaitFor([&] {
        return RunningElement() == static_cast<CORVAInteractionElement*>(Wizard());
    })) << "the stroke did not close near its start";
    ASSERT_TRUE(Has("TrayBoundaryCurve"));
    ASSERT_TRUE(Control(W::IdNext)->isEnabled());
    Click(W::IdNext);
    ExpectStep(6, {"TrayBoundaryCurve"});

    // 6/9 to 8/9: the default design, nothing attached, nothing modified.
    Click(W::IdNext);
    EXPECT_TRUE(ui.Done());
    ExpectStep(7, {"InitialTray", "OccPlane"});
    OpenAndCancelTool(1828, 1874, "attach-elements");
    OpenAndCancelTool(1841, 1942, "occlusal-rim");
    Click(W::IdNext);
    EXPECT_TRUE(ui.Done());
    ExpectStep(8, {"MergedTray"});
    OpenAndCancelTool(1830, 1886, "add-holes");
    OpenAndCancelTool(1833, 1908, "engrave");
    Click(W::IdNext);
    ExpectStep(9, {"MergedTray"});

    // 9/9: "Export Object" through the save dialog, then "Finish".
    const auto exported = scope.orders / "tray.stl";
    ui.ExpectSaveFile(exported);
    Click(1836);
    EXPECT_TRUE(ui.Done());
    EXPECT_TRUE(ui.FileDialogsDone());
    ASSERT_TRUE(std::filesystem::exists(exported));
    EXPECT_EQ((std::filesystem::file_size(exported) - 84) % 50, 0u);
    EXPECT_TRUE(Wizard()->m_bExported);
    Click(W::IdNext);
    EXPECT_TRUE(orvena::test::WaitFor([&] { return doc->m_pWorkflowDlg == nullptr; }));
    EXPECT_TRUE(Has("WorkModel"));
    EXPECT_TRUE(Has("MergedTray"));
    Shoot("wizard-finished");
    int archives = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scope.orders))
        archives += entry.path().extension() == ".kxo" ? 1 : 0;
    EXPECT_EQ(archives, 1);
    EXPECT_TRUE(ui.Done());
}

}   // namespace
