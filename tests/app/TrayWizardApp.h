#pragma once
// The tray wizard in the running program, for the tests that take an order
// through it: the wizard's panel and its controls, the tool that runs in the
// main view, clicks at world points or on a mesh's front surface, and
// pictures of the screen when ORVENA_SHOT_DIR is set (saved as
// "<prefix><name>.png").

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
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
#include "tray/wizard/TrayViewPicks.h"

namespace orvena::test {

class TrayWizardApp : public ::testing::Test {
protected:
    using W = CKerbixWizardDlg;
    explicit TrayWizardApp(std::string shotPrefix) : shotPrefix(std::move(shotPrefix)) {}

protected:
    // The program started on a job file (order `number`, patient "Roe") whose
    // scan is the synthetic jaw of 20 000 triangles, in an order folder of
    // the test's own (`scope`), with the wizard's panel shown.
    // Messages go to `withUi` when given, else to `ui`.
    void StartOnSyntheticJaw(const std::string& name, const std::string& number, bool english = true,
                             orvena::platform::IUi* withUi = nullptr)
    {
        scope = std::make_unique<WizardScope>(name);
        const auto scan = scope->orders / "jaw.stl";
        {
            CObjTriMesh jaw = MakeSyntheticJaw(20000);
            ASSERT_EQ(CORVAExportData().WriteBinarySTL(scan.string(), jaw), 0);
        }
        const auto job = HomeFolder() / (name + ".r2");
        std::ofstream(job) << "[AuftragInfos]\nAuftragsnummer=" << number
                           << "\nPatient=Roe\n[STL-Files]\nPfad_1=" << scan.string() << "\n";
        running = StartApp({job.string()}, withUi ? withUi : &ui, english);
        ASSERT_TRUE(running->started);
        frame = running->app->GetMainFrame();
        doc = running->app->GetDocument();
        view = frame->GetMainView();
        ASSERT_TRUE(WaitFor([&] { return doc->m_pWorkflowDlg && Wizard() && Control(W::IdNext); }));
        ASSERT_TRUE(WaitExposed(Panel()));
    }
    // StartOnSyntheticJaw, then the main view ready to draw; in the German
    // program unless `english`.
    void StartWithView(const std::string& name, const std::string& number, bool english = true)
    {
        StartOnSyntheticJaw(name, number, english);
        if (HasFatalFailure())
            return;
        if (!english) {
            ASSERT_TRUE(running->app->IsGermanLoaded());
        }
        ASSERT_TRUE(WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
    }
    // Ends a synthetic-jaw order without the exit's question: its last
    // autosave written, the order counted as saved.
    void QuitUnsaved()
    {
        if (doc)
            if (W* wizard = dynamic_cast<W*>(doc->m_pWorkflowDlg)) {
                wizard->WaitForPendingAutosave();
                wizard->m_bModified = false;
            }
        running.reset();
        scope.reset();
    }
    // Next as the user clicks it.
    void ClickNext()
    {
        auto* next = Control<QAbstractButton>(W::IdNext);
        ASSERT_NE(next, nullptr);
        ASSERT_TRUE(next->isEnabled());
        next->click();
        Settle(30);
    }
    // One step on through Next in the synthetic jaw's order: on the contour
    // step its contour is placed first. No step shows a flaw (the scripted
    // UI fails on any message).
    void NextOnSyntheticJaw()
    {
        if (Wizard()->GetCurrentStep() == 4 && !doc->GetObjects().FindByName("TrayBoundaryCurve")) {
            auto* curve = new CObjPtCloud(MakeJawContour(400));
            doc->AddObject(nullptr, curve, 1);
            curve->SetName("TrayBoundaryCurve");
            curve->SetStatus("Defined");
            curve->SetObjectTag(W::EdgeThicknessPending);
            Wizard()->EnablePanelControl(W::IdNext, true);
        }
        const int before = Wizard()->GetCurrentStep();
        ClickNext();
        ASSERT_TRUE(ui.Done());
        ASSERT_EQ(Wizard()->GetCurrentStep(), before + 1) << "the walk stopped";
    }
    // On through the synthetic jaw's order to the step (1-based).
    void WalkSyntheticJawTo(int step)
    {
        while (Wizard()->GetCurrentStep() + 1 < step) {
            NextOnSyntheticJaw();
            if (HasFatalFailure())
                return;
        }
    }

    // Ends the program with its order open: the exit question answered "No",
    // nothing saved.
    void LeaveUnsaved()
    {
        if (running && running->started)
            ui.ExpectMessage(running->app->GetString(327, ""), orvena::platform::MsgResult::No);
        running.reset();
        scope.reset();
        Settle(20);
    }
    // Step 1/9's indication list set to its last entry, "* User-defined *",
    // as the user picks it: the material list empties and is disabled.
    void ChooseUserDefinedIndication()
    {
        auto* indication = Control<QComboBox>(W::IdIndication);
        ASSERT_NE(indication, nullptr);
        ASSERT_GT(indication->count(), 1) << "the shipped indications and the user-defined one";
        const int userDefined = indication->count() - 1;
        ASSERT_EQ(indication->itemText(userDefined).toStdString(),
                  "* " + running->app->GetString(454, "User-defined") + " *");
        indication->setCurrentIndex(userDefined);
        emit indication->activated(userDefined);
        Settle(10);
        ASSERT_FALSE(Usable(W::IdMaterial)) << "the user-defined material has no list";
    }
    // Step 5/9's "Define Occlusal Plane" by three clicks on the work model:
    // both ends of the arch and its front.
    void PickOcclusalPlane(const CObjTriMesh& workModel)
    {
        Press(1825);
        for (const auto& [fx, fy] : {std::pair{0.15, 0.8}, std::pair{0.85, 0.8}, std::pair{0.5, 0.15}})
            ClickAt(OnMesh(workModel, fx, fy));
        ASSERT_NE(Named<CORVAObject>("OccPlane"), nullptr) << "three clicks, no plane";
    }
    // The status bar's second pane, where the tools' guidance goes.
    QLabel* GuidancePane() const
    {
        const auto labels = frame->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        return labels.size() == 2 ? labels[1] : nullptr;
    }
    // The German text of a string, which must differ from its English one.
    std::string German(int id, const char* english) const
    {
        const std::string text = running->app->GetString(id, english);
        EXPECT_NE(text, english) << id << " has no German entry";
        return text;
    }
    // Escape pressed and released on the widget.
    static void SendEscape(QWidget* target)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
        Settle(30);
    }

    CKerbixWizardDlg* Wizard() const { return dynamic_cast<CKerbixWizardDlg*>(doc->m_pWorkflowDlg); }
    QWidget* Panel() const
    {
        auto* window = Wizard() ? dynamic_cast<orvena::dialogs::CQtToolWindow*>(Wizard()->GetWindow()) : nullptr;
        return window ? window->Panel() : nullptr;
    }
    template <class Widget = QWidget>
    Widget* Control(int id) const
    {
        QWidget* panel = Panel();
        return panel ? panel->findChild<Widget*>(orvena::ui::ControlName(id)) : nullptr;
    }
    bool Usable(int id) const
    {
        QWidget* w = Control(id);
        return w && w->isVisible() && w->isEnabled();
    }
    void Press(int id)
    {
        auto* button = Control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << id;
        button->click();
        Settle(30);
    }
    void Type(int id, const char* text)
    {
        auto* edit = Control<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromUtf8(text));
        edit->editingFinished();
        Settle(10);
    }
    CORVAInteractionElement* RunningElement() const
    {
        CORVAView* active = doc->GetViewSet() ? doc->GetViewSet()->GetActiveView() : nullptr;
        return active ? active->GetInteractionElement() : nullptr;
    }
    bool WizardRuns() const { return RunningElement() == static_cast<CORVAInteractionElement*>(Wizard()); }
    template <class Object>
    Object* Named(const char* name) const
    {
        return dynamic_cast<Object*>(doc->GetObjects().FindByName(name));
    }
    int CountNamed(const char* name) const
    {
        int n = 0;
        for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
            n += o->GetName() == name ? 1 : 0;
        return n;
    }

    // The client pixel of a world point in the main view.
    QPoint ClientOf(const CORVAPt& p) const
    {
        int cx = -1, cy = -1;
        view->GetOpenGL().WorldToClient(p.x, p.y, p.z, cx, cy);
        return {cx, cy};
    }
    // A client pixel on the front surface of `mesh` near the given fractions
    // of its on-screen extent: of the vertices drawn within a few pixels of
    // that point, the nearest to the eye.
    QPoint OnMesh(const CObjTriMesh& mesh, double fx, double fy) const
    {
        const std::array<int, 2> at = ClientPixelOnMesh(view->GetOpenGL(), mesh, fx, fy);
        return {at[0], at[1]};
    }
    void ClickAt(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        SendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        SendMouse(view, QEvent::MouseButtonPress, at, button, button);
        SendMouse(view, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
        Settle(30);
    }
    // The whole screen: the main window and the wizard's panel wherever it lies.
    void Shoot(const std::string& name) const
    {
        if (!std::getenv("ORVENA_SHOT_DIR"))
            return;
        view->RedrawNow();
        ShootScreen(shotPrefix + name, frame);
    }
    // The main view around a client point, four times enlarged.
    void ShootCloseUp(const std::string& name, QPoint centre) const
    {
        const char* dir = std::getenv("ORVENA_SHOT_DIR");
        if (!dir)
            return;
        view->RedrawNow();
        Settle(50);
        const qreal ratio = view->devicePixelRatioF();
        const QImage image = view->grabFramebuffer();
        const QRect around(static_cast<int>(centre.x() * ratio) - 60, static_cast<int>(centre.y() * ratio) - 45, 120,
                           90);
        const std::string path = std::string(dir) + "/" + shotPrefix + name + ".png";
        EXPECT_TRUE(image.copy(around).scaled(480, 360).save(QString::fromStdString(path))) << path;
        std::cout << "[ shot     ] " << path << "\n";
    }
    // A flawed place of the named result marked in the main view: the view
    // centred on it and looking at it from outside the result, the marker's
    // yellow on it and its red ring around, over whatever is drawn there.
    void ExpectFlawPlaceMarked(const std::array<float, 3>& place, const char* result, const std::string& shot)
    {
        SCOPED_TRACE(shot);
        const COpenGLFunc& camera = view->GetOpenGL();
        float centre[3];
        camera.GetViewCenter(centre);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(centre[k], place[static_cast<size_t>(k)], 1e-3f) << k;
        auto* object = Named<CORVAObject>(result);
        ASSERT_NE(object, nullptr) << result;
        float box[6];
        object->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        const float out[3] = {place[0] - 0.5f * (box[0] + box[1]), place[1] - 0.5f * (box[2] + box[3]),
                              place[2] - 0.5f * (box[4] + box[5])};
        const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        float toward[3];
        camera.GetViewDirection(toward);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(toward[k], out[k] / length, 1e-3f) << k;
        view->RedrawNow();
        Settle(30);
        const QImage image = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        CORVAPt p;
        p.x = place[0];
        p.y = place[1];
        p.z = place[2];
        const QPoint at = ClientOf(p);
        EXPECT_NEAR(at.x(), image.width() / 2, 2);
        EXPECT_NEAR(at.y(), image.height() / 2, 2);
        ASSERT_TRUE(image.rect().contains(at));
        const auto yellow = [](QRgb c) { return qRed(c) > 220 && qGreen(c) > 220 && qBlue(c) < 60; };
        const auto red = [](QRgb c) { return qRed(c) > 220 && qGreen(c) < 60 && qBlue(c) < 60; };
        int yellows = 0, ring = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                yellows += yellow(image.pixel(at + QPoint(dx, dy))) ? 1 : 0;
        for (const QPoint off : {QPoint(9, 0), QPoint(-9, 0), QPoint(0, 9), QPoint(0, -9)})
            ring += red(image.pixel(at + off)) ? 1 : 0;
        EXPECT_EQ(yellows, 25);
        EXPECT_EQ(ring, 4);
        Shoot(shot);
    }
    // The tray's contour as the contour tool leaves it, shown by the step.
    CObjPtCloud* PlaceContour(const CObjPtCloud& curve)
    {
        auto* contour = new CObjPtCloud(curve);
        doc->AddObject(nullptr, contour, 1);
        contour->SetName("TrayBoundaryCurve");
        contour->SetStatus("Defined");
        contour->SetObjectTag(W::EdgeThicknessPending);
        Wizard()->ShowStep();
        Settle(30);
        return contour;
    }
    // After OK: the wizard has the views again, the group is hidden and the
    // step's buttons and Next are usable.
    void ExpectBackAtStep(int step, int group, const std::vector<int>& buttons)
    {
        EXPECT_TRUE(WaitFor([&] { return WizardRuns(); })) << "the tool still runs";
        EXPECT_EQ(Wizard()->GetCurrentStep(), step);
        QWidget* box = Control(group);
        ASSERT_NE(box, nullptr) << group;
        EXPECT_FALSE(box->isVisible()) << group;
        for (int id : buttons)
            EXPECT_TRUE(Usable(id)) << id;
        EXPECT_TRUE(Usable(W::IdNext));
    }

    // Before the program, so that its shutdown still has the scripted answers.
    orvena::platform::testing::ScriptedUi ui;
    std::unique_ptr<WizardScope> scope;
    std::unique_ptr<RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
    std::string shotPrefix;
};

}   // namespace orvena::test
