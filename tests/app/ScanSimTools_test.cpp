// The scan simulation in the running program: the dispatcher opens "IO Scan
// Simulation" (33588) and "Scan Simulation" (33565) with their panels, whose
// edits (found by control id) show the parameters and are read at a pick,
// whose cancel buttons read "Abbrechen", and whose OK and Cancel end the
// tools; "Add Positioning Error" (33591) asks through its own window (the
// program runs with its real dialogs here).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CIOAddPosErrorForm.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "platform_qt/DialogRegistry.h"
#include "scanners/intraoral/CIOAddPosErrorDlg.h"
#include "scanners/intraoral/CIOScanSimDlg.h"
#include "scanners/intraoral/CIOScanSimulation.h"
#include "scanners/intraoral/CORVAScanSimDlg.h"
#include "scanners/intraoral/ScanSimCommands.h"
#include "support/SyntheticJaw.h"

namespace {

namespace cmd = orvena::scanners::cmd;

// Runs the simulation tools and the positioning-error window against a synthetic jaw in a started
// program. A fixture starts the program, loads the jaw and opens a tool by dispatching its
// command, then hands back both the tool and its Qt panel. The tests edit the panel's fields, feed
// picks straight into the tool and end it with a button, after which they compare the document's
// object list with what it held before. The positioning-error command blocks in a modal form, so
// its answer is set up by a timer before the dispatch.
template <class W>
W* Find(QWidget* panel, int id)
{
    // A null panel gives a null result, so a tool that failed to open shows up as a failed
    // assertion instead of a crash.
    return panel ? panel->findChild<W*>(orvena::ui::ControlName(id)) : nullptr;
}

// Keeps the document's order, which the tests rely on: the jaw comes first, and a new or replaced
// object is looked up at index 1.
std::vector<CORVAObject*> Objects(CORVADoc& doc)
{
    std::vector<CORVAObject*> list;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        list.push_back(o);
    return list;
}

// Searches nested children too, since findChildren is recursive. The texts come back as UTF-8, so
// the degree sign is compared as the two bytes C2 B0.
std::vector<std::string> Labels(QWidget* panel)
{
    std::vector<std::string> labels;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        labels.push_back(label->text().toStdString());
    return labels;
}

// The raw pointers are borrowed from the running program and hold as long as it does. A fatal
// failure in SetUp keeps the test body from running, so the tests can use the pointers without
// checking them again.
class ScanSimInTheProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp({}, nullptr, true, true);
        ASSERT_TRUE(running->started);
        frame = running->app->GetMainFrame();
        doc = running->app->GetDocument();
        view = frame->GetMainView();
        // The projection set below and the later screenshots need a view with a working context
        // and a real size.
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        // The jaw is handed to the document, and the tests do not delete it. They keep the pointer
        // to tell the original from a copy.
        jaw = new CObjTriMesh(orvena::test::MakeSyntheticJaw(20000));
        doc->AddObject(nullptr, jaw, 1);
        jaw->SetName("Jaw");
        doc->UpdateAllViews(0);
        view->OnViewXYProjection();
        orvena::test::Settle(50);
    }

    // The command on the jaw, and the panel of the tool it opened.
    template <class Tool>
    QWidget* Open(int commandId, Tool*& tool)
    {
        // Selection and command number must both be in the document before the dispatch, which
        // receives nothing else.
        doc->m_Selection1 = {jaw};
        doc->m_nCommandId = commandId;
        DispatchCommand(doc);
        orvena::test::Settle(50);
        // The tool stays null if the command opened nothing or a tool of another type. The null
        // panel returned then stops the test at its first assertion.
        tool = dynamic_cast<Tool*>(static_cast<CORVAView*>(view)->GetInteractionElement());
        if (!tool)
            return nullptr;
        // Gives null when the tool's window is not the Qt one, so the panel exists only if the
        // program runs with its real dialogs.
        auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow());
        return window ? window->Panel() : nullptr;
    }
    // The highest vertex of the ridge at the front of the arch.
    void RidgePoint(float* P) const
    {
        // A linear search for the greatest z. The strict comparison keeps the first of several
        // equal vertices, and the mesh must not be empty. P needs room for three floats.
        const CORVAPt* best = &jaw->m_vPoints.front();
        for (const CORVAPt& p : jaw->m_vPoints)
            if (p.z > best->z)
                best = &p;
        P[0] = best->x;
        P[1] = best->y;
        P[2] = best->z;
    }
    // The assertion leaves just this helper when a button is missing; the calling test carries on.
    static void ExpectButtons(QWidget* panel)
    {
        auto* ok = Find<QAbstractButton>(panel, orvena::ui::IDOK);
        auto* cancel = Find<QAbstractButton>(panel, orvena::ui::IDCANCEL);
        ASSERT_TRUE(ok && cancel);
        EXPECT_EQ(ok->text().toStdString(), "OK");
        EXPECT_EQ(cancel->text().toStdString(), "Abbrechen");
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
    CObjTriMesh* jaw = nullptr;
};

TEST_F(ScanSimInTheProgram, IntraoralPanelShowsTheParametersAndOkHandsTheScanOver)
{
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::IOScanSimulation));
    CIOScanSimDlg* tool = nullptr;
    QWidget* panel = Open(cmd::IOScanSimulation, tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "IO Scan Simulation");
    using T = CIOScanSimDlg;
    // The texts are compared exactly, so the number of decimals counts as well: a width of 10 must
    // read "10.0" and a point resolution of 0.02 must read "0.020".
    const std::pair<int, const char*> shown[] = {{T::IDC_WIDTH, "10.0"},
                                                 {T::IDC_HEIGHT, "20.0"},
                                                 {T::IDC_POINT_RESOLUTION, "0.020"},
                                                 {T::IDC_LINE_RESOLUTION, "0.150"},
                                                 {T::IDC_HIT_ANGLE, "100.0"},
                                                 {T::IDC_NOISE_X, "0.010"},
                                                 {T::IDC_NOISE_Y, "0.000"},
                                                 {T::IDC_NOISE_Z, "0.010"}};
    for (const auto& [id, text] : shown) {
        auto* edit = Find<QLineEdit>(panel, id);
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_EQ(edit->text().toStdString(), text) << id;
    }
    const std::vector<std::string> labels = Labels(panel);
    for (const char* text : {"Scanner Parameters:", "Width:", "Height:", "Point Resolution:", "Line Resolution:",
                             "Hit Angle:", "Noise X:", "Noise Y:", "Noise Z:", "mm", "\xC2\xB0"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
    ExpectButtons(panel);

    // What the user typed is read at the pick.
    Find<QLineEdit>(panel, T::IDC_LINE_RESOLUTION)->setText(QStringLiteral("0.5"));
    float P[3];
    RidgePoint(P);
    // The pick is handed to the tool directly, without a mouse event, so the result does not
    // depend on the view's size or projection.
    tool->OnPicked(P);
    // Exact comparison is fine here because 0.5 has an exact binary representation.
    EXPECT_EQ(tool->GetSimulation().m_fLineResolution, 0.5f);
    ASSERT_EQ(tool->GetScans().size(), 1u);
    // Kept for the comparison after OK, when the tool has ended and is no longer asked for its
    // scans.
    const int points = tool->GetScans()[0]->GetNumPoints();
    EXPECT_GT(points, 100);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("io-scan-simulation-tool", frame);

    Find<QAbstractButton>(panel, orvena::ui::IDOK)->click();
    orvena::test::Settle(50);
    // A null interaction element shows that the tool has ended. Neither tool nor panel is touched
    // from here on.
    EXPECT_EQ(static_cast<CORVAView*>(view)->GetInteractionElement(), nullptr);
    const std::vector<CORVAObject*> objects = Objects(*doc);
    ASSERT_EQ(objects.size(), 2u);
    auto* scan = dynamic_cast<CObjPtCloud*>(objects[1]);
    ASSERT_NE(scan, nullptr);
    // The name is built from the jaw's own name, "Jaw", followed by "_scan00" for the first scan.
    EXPECT_EQ(scan->GetName(), "Jaw_scan00");
    EXPECT_EQ(scan->GetStatus(), "Simulated");
    EXPECT_EQ(scan->GetNumPoints(), points);
    EXPECT_EQ(doc->m_Undo.GetStepLabel(), "Scan Simulation");
    doc->m_Undo.Undo();
    // Undo takes the scan out again and leaves the same jaw object, compared by pointer.
    EXPECT_EQ(Objects(*doc), std::vector<CORVAObject*>{jaw});
}

TEST_F(ScanSimInTheProgram, CameraPanelShowsTheParametersAndCancelDeletesTheScans)
{
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::ScanSimulation));
    CORVAScanSimDlg* tool = nullptr;
    QWidget* panel = Open(cmd::ScanSimulation, tool);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Scan Simulation");
    using T = CORVAScanSimDlg;
    // The two resolutions are pixel counts and are shown without decimals, unlike the lengths and
    // angles.
    const std::pair<int, const char*> shown[] = {{T::IDC_WIDTH, "20.0"},        {T::IDC_HEIGHT, "15.0"},
                                                 {T::IDC_X_RESOLUTION, "800"},  {T::IDC_Y_RESOLUTION, "600"},
                                                 {T::IDC_FRUSTUM_ANGLE, "2.0"}, {T::IDC_HIT_ANGLE, "100.0"},
                                                 {T::IDC_MAX_DEPTH, "20.0"}};
    for (const auto& [id, text] : shown) {
        auto* edit = Find<QLineEdit>(panel, id);
        ASSERT_NE(edit, nullptr) << id;
        EXPECT_EQ(edit->text().toStdString(), text) << id;
    }
    const std::vector<std::string> labels = Labels(panel);
    for (const char* text : {"Scanner Parameters:", "X Resolution:", "Y Resolution:", "Angle Frustum:", "Hit Angle:",
                             "Max Depth:", "Pixel", "mm", "\xC2\xB0"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
    ExpectButtons(panel);

    // The grid shrinks from 800 x 600 = 480000 pixels to 160 x 120 = 19200, a twenty-fifth. The
    // check after the picks shows that the typed value was used, not the default.
    Find<QLineEdit>(panel, T::IDC_X_RESOLUTION)->setText(QStringLiteral("160"));
    Find<QLineEdit>(panel, T::IDC_Y_RESOLUTION)->setText(QStringLiteral("120"));
    float P[3];
    RidgePoint(P);
    tool->OnPicked(P);
    // A second pick at the same point adds another scan; it does not replace the first.
    tool->OnPicked(P);
    ASSERT_EQ(tool->GetScans().size(), 2u);
    EXPECT_EQ(tool->GetSimulation().m_nXResolution, 160);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("camera-scan-simulation-tool", frame);

    Find<QAbstractButton>(panel, orvena::ui::IDCANCEL)->click();
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(view)->GetInteractionElement(), nullptr);
    // Both scans must be gone, with no trace in the document beside the untouched jaw.
    EXPECT_EQ(Objects(*doc), std::vector<CORVAObject*>{jaw});
}

// Acts on the form once the command has opened it (modal loop).
void WhenFormOpen(const std::function<void(orvena::dialogs::CIOAddPosErrorForm*)>& act)
{
    // Created on the heap because this function returns before the form opens. The timer ticks
    // later, inside the form's modal loop.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // The callback is captured by value, since the caller's temporary is gone by the first tick.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto* form = qobject_cast<orvena::dialogs::CIOAddPosErrorForm*>(QApplication::activeModalWidget())) {
            // Stopped before acting, so that no further tick can act on the form again.
            // deleteLater is needed because the timer's own slot is still running.
            timer->stop();
            timer->deleteLater();
            act(form);
        }
    });
    timer->start();
}

TEST_F(ScanSimInTheProgram, PositioningErrorAsksThroughItsWindow)
{
    auto* cloud = new CObjPtCloud;
    for (const CORVAPt& p : jaw->m_vPoints)
        cloud->AddPoint(p);
    cloud->ComputeBoundingBox();
    doc->AddObject(nullptr, cloud, 1);
    cloud->SetName("Cloud");

    using D = CIOAddPosErrorDlg;
    // Cancel comes first, because OK replaces the cloud. The second round also expects a shift of
    // "10" again, so the "2" typed before cancelling must not have been kept.
    for (bool ok : {false, true}) {
        bool opened = false;
        WhenFormOpen([&](orvena::dialogs::CIOAddPosErrorForm* form) {
            opened = true;
            EXPECT_EQ(form->windowTitle(), "Add Positioning Error");
            EXPECT_EQ(form->GetItemText(D::IDC_ROTATION), "20");
            EXPECT_EQ(form->GetItemText(D::IDC_SHIFT), "10");
            EXPECT_EQ(form->Control<QAbstractButton>(orvena::ui::IDCANCEL)->text().toStdString(), "Abbrechen");
            form->Control<QLineEdit>(D::IDC_SHIFT)->setText(QStringLiteral("2"));
            form->Control<QAbstractButton>(ok ? orvena::ui::IDOK : orvena::ui::IDCANCEL)->click();
        });
        doc->m_Selection1 = {cloud};
        doc->m_nCommandId = cmd::AddPositioningError;
        DispatchCommand(doc);
        // The dispatch returns once the form is closed, so the flag is final here and the
        // references captured by the callback were valid throughout.
        EXPECT_TRUE(opened);
        const std::vector<CORVAObject*> objects = Objects(*doc);
        // Two objects in both rounds: the jaw, and either the untouched cloud or its replacement.
        ASSERT_EQ(objects.size(), 2u);
        if (!ok) {
            EXPECT_EQ(objects[1], cloud);
            continue;
        }
        // The moved cloud is a new object in the old one's place. It takes over the name and gets
        // a status of its own.
        EXPECT_NE(objects[1], cloud);
        EXPECT_EQ(objects[1]->GetName(), "Cloud");
        EXPECT_EQ(objects[1]->GetStatus(), "Positioned");
        EXPECT_EQ(doc->m_Undo.GetStepLabel(), "Add Positioning Error");
    }
}

}   // namespace
