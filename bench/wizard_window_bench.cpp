// The tray wizard's steps in the running program against the same steps
// headless, in one process under a virtual X server
// (xvfb-run -a -s "-screen 0 1600x1000x24" ./build/bench/wizard_window_bench):
// the family's partial upper jaw with an implant post (about 250 k
// triangles, spacer/wall/edge 0.5/2/1.5) is written as a binary STL and
// named by a job file; the order goes from the order data to the export,
// once through the wizard without a window and once through the main
// window, its panel's Next and "Export Object" buttons clicked as the user
// does. The contour is placed on the work model as the step driver does it.
// For each step it prints the wall and the process CPU seconds of both runs,
// the step core's share, and the progress calls that reached the status bar
// and the view paints in the window. The last line is the largest ratio of
// a step's window time to its headless time (goal: at most 1.2).
//
// Arguments: the main window's width and height (1600 1000); "window" or
// "headless" runs only that side. The program always exits 0 once started.

#include <GL/gl.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <omp.h>

#include "BenchSupport.h"
#include "TimedStepCore.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "app/OrderIO.h"
#include "app/Startup.h"
#include "app/TrayWizard.h"
#include "core/CORVAApp.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVAExportData.h"
#include "document/OrderFiles.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using orvena::bench::TimedCore;
using W = CKerbixWizardDlg;

// The largest wall ratio of a step that still counts as met; main compares it with the worst step,
// not with the total of the order.
constexpr double kRatioGoal = 1.2;
constexpr int kExportButton = 1836;
// Index k runs from 0: k = 0 to W::LastStep - 1 are presses of Next, and k = W::LastStep is the
// export. The labels are sized by this constant, so a step added to the wizard without a label
// here would leave a null pointer for printf.
constexpr int kSteps = W::LastStep + 1;   // Next 1/9 .. 8/9, then the export
const char* const kLabels[kSteps] = {"Next 1/9 order data",  "Next 2/9 import",  "Next 3/9 direction",
                                     "Next 4/9 block-out",   "Next 5/9 contour", "Next 6/9 design",
                                     "Next 7/9 attachments", "Next 8/9 modify",  "Export 9/9"};

// User and system time of the whole process, summed over its threads. A step that keeps 8 threads
// busy for 0.5 s therefore adds about 4 s here, and the figure may well exceed the wall time.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are added up separately: 3 s + 1 s and 250000 us + 500000 us give 4
    // + 0.75 = 4.75 s.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Messages answered as a user who goes on would (Yes, OK), the save dialog
// with the given file; everything else as the headless program does it.
class BenchUi final : public orvena::platform::IUi {
public:
    // Must be set before the export step, since SaveFile hands it out without asking.
    std::filesystem::path exportPath;
    orvena::platform::MsgResult Message(const std::string& text, orvena::platform::MsgButtons buttons,
                                        orvena::platform::MsgIcon icon) override
    {
        std::printf("  message: %.60s...\n", text.c_str());
        // The default services are asked here, not the services in force: this object is itself
        // the ui in force during the run, and asking that one would call this method again without
        // end.
        return orvena::platform::DefaultServices().ui->Message(text, buttons, icon);
    }
    bool RunDialog(orvena::platform::DialogModel& model) override
    {
        return orvena::platform::DefaultServices().ui->RunDialog(model);
    }
    orvena::platform::IOutputWindow* OpenOutputWindow(orvena::platform::IOutputWindowOwner*) override
    {
        return nullptr;
    }
    bool SaveFile(const orvena::platform::FileDialogRequest&, std::filesystem::path& path) override
    {
        path = exportPath;
        // True stands for a dialog closed with a file chosen, so the export goes on to write to
        // exportPath.
        return true;
    }
};

// The status service in force, with its progress calls counted.
class CountingStatus final : public orvena::platform::IStatus {
public:
    // Holds a reference, so the wrapped status service must live at least as long as this object.
    explicit CountingStatus(orvena::platform::IStatus& inner) : m_inner(inner) {}
    int progressCalls = 0;
    void SetText(int pane, const std::string& text) override { m_inner.SetText(pane, text); }
    std::string GetText(int pane) const override { return m_inner.GetText(pane); }
    bool SetProgress(int permille) override
    {
        // Counted before the call is passed on, whatever the inner service answers; its answer
        // goes back unchanged, so the caller behaves as it would without the counter.
        ++progressCalls;
        return m_inner.SetProgress(permille);
    }
    void BeginOperation() override { m_inner.BeginOperation(); }
    void PushWaitCursor() override { m_inner.PushWaitCursor(); }
    void PopWaitCursor() override { m_inner.PopWaitCursor(); }

private:
    orvena::platform::IStatus& m_inner;
};

// The defaults double as "not run": a step that was never reached keeps zero times and done =
// false, which main relies on when it fills the table and gives the verdict.
struct StepFigures {
    double wall = 0.0, cpu = 0.0, core = 0.0;
    int progress = 0, paints = 0;
    bool done = false;
};

// What both runs share. The jaw is borrowed from main, which keeps it alive until both runs are
// over; each run writes into its own subfolder of `folder`.
struct Order {
    std::filesystem::path folder, scan;
    const orvena::test::SyntheticJawModel* jaw = nullptr;
};

// Stands in for drawing the curve by hand. It does nothing when there is no work model yet or when
// the document already has a boundary curve, so it never adds a second one.
void PlaceContour(CORVADoc& doc, const CObjPtCloud& contour)
{
    auto* work = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"));
    if (!work || doc.GetObjects().FindByName("TrayBoundaryCurve"))
        return;
    // A copy, because snapping moves the points and the jaw's own contour must stay as it is for
    // the other run.
    auto* drawn = new CObjPtCloud(contour);
    orvena::test::SnapCurveOnto(*drawn, *work);
    doc.AddObject(nullptr, drawn, 1);
    drawn->SetName("TrayBoundaryCurve");
    drawn->SetStatus("Defined");
    drawn->SetObjectTag(W::EdgeThicknessPending);
}

// Called by both runs after the wizard is open and before the first step, so that the two sides
// compute the same order from the same settings and panel texts.
void SetUpOrder(CORVAApp& app, W& wizard)
{
    app.m_Settings.m_nAutoSave = 1;
    app.m_Settings.m_nStoreDimensions = 0;
    app.m_Settings.m_fTrayTransDist = 2.5f;
    app.m_Settings.m_fDefFoldDistance = 20.0f;
    app.m_Settings.m_fBeadingOuterThickness = -1.0f;
    app.m_nUserDefinedMaterialCode = wizard.GetMaterialCode();
    wizard.SetPanelText(W::IdThickness, "2.000");
    wizard.SetPanelText(W::IdEdgeThickness, "1.500");
    wizard.SetPanelText(W::IdSpacer, "0.500");
    wizard.SetPanelText(W::IdLocalSpacer, "0.000");
}

void PrintStep(const char* side, int k, const StepFigures& f, bool window)
{
    std::printf("%-9s %-22s %8.3f s wall %8.3f s cpu  core %8.3f", side, kLabels[k], f.wall, f.cpu, f.core);
    if (window)
        std::printf("  progress calls %5d  view paints %4d", f.progress, f.paints);
    std::printf("%s\n", f.done ? "" : "  (did not go on)");
}

// The wizard without a window, the scan taken from the job record as at a
// first idle with a job file.
std::vector<StepFigures> RunHeadless(const Order& order)
{
    std::vector<StepFigures> figures(kSteps);
    const std::filesystem::path folder = order.folder / "headless";
    std::filesystem::create_directories(folder);
    CORVAApp app;
    CORVADoc doc;
    CORVAViewSet views;
    CORVAView view;
    doc.SetViewSet(&views);
    // Declared after the three objects it points to, so it is destroyed before them and never
    // refers to one that is gone.
    CORVAAfxObject::ScopedOverride record{&doc, &view, &app};
    CORVAApp::SetCurrent(&app);
    app.m_Settings.m_strArchivePath = folder.string();
    // The scan path goes straight into the job record here, while the window run has the program
    // read it from a job file.
    app.m_JobRecord.m_ScanPaths = {order.scan.string()};
    BenchUi ui;
    ui.exportPath = folder / "tray.stl";
    orvena::platform::Services services;
    services.ui = &ui;
    orvena::platform::ScopedServices scoped(services);

    auto* wizard = new W;
    // The timing core wraps the wizard's own step core and takes its place, so the steps still do
    // their real work. It lives on this stack frame and has to outlast the wizard's last call into
    // it.
    TimedCore core(wizard->EmbeddedStepCore());
    wizard->SetStepCore(&core);
    wizard->m_bOpenedAtStartUp = true;
    wizard->Create(W::TemplateId);
    SetUpOrder(app, *wizard);
    for (int k = 0; k < kSteps; ++k) {
        // k = 4 is "Next 5/9 contour": the work model has to exist by now, and the contour must be
        // in the document before Next is pressed.
        if (k == 4)
            PlaceContour(doc, order.jaw->contour);
        // Cleared per step, so that f.core is this step's share and not the sum since the start.
        core.seconds = 0.0;
        const int before = wizard->m_nStep;
        const double cpu = CpuSeconds();
        const Clock::time_point start = Clock::now();
        if (k < W::LastStep)
            wizard->OnNext();
        else
            wizard->OnExportObject();
        StepFigures& f = figures[static_cast<size_t>(k)];
        f.wall = Seconds(start);
        f.cpu = CpuSeconds() - cpu;
        f.core = core.seconds;
        // A press of Next counts as done only if the wizard moved on by exactly one step; a step
        // that refuses leaves m_nStep as it was. The export does not move on, so its own flag is
        // read instead.
        f.done = k < W::LastStep ? wizard->m_nStep == before + 1 : wizard->m_bExported;
        PrintStep("headless", k, f, false);
        if (!f.done)
            break;
    }
    // Autosave is switched on in SetUpOrder, so a save may still be under way; it has to end
    // before the wizard is cancelled and the document leaves scope.
    wizard->WaitForPendingAutosave();
    wizard->m_bModified = false;
    wizard->OnCancel();
    orvena::document::AutosaveLock::Instance().Release();
    // The app is a local of this function; the current pointer must not outlive it, as the window
    // run may follow in the same process.
    CORVAApp::SetCurrent(nullptr);
    return figures;
}

// Finds a panel button by the object name made from its control id. Null when the wizard has no Qt
// tool window, the window no panel, or the panel no such button; callers check for it.
QAbstractButton* PanelButton(CKerbixWizardDlg& wizard, int id)
{
    auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(wizard.GetWindow());
    QWidget* panel = window ? window->Panel() : nullptr;
    return panel ? panel->findChild<QAbstractButton*>(orvena::ui::ControlName(id)) : nullptr;
}

// Keeps the event loop turning for at least the given time. processEvents returns at once when
// nothing is pending, so this loop uses CPU while it waits and is kept outside the timed
// stretches.
void ProcessFor(int milliseconds)
{
    const Clock::time_point start = Clock::now();
    while (Seconds(start) * 1000.0 < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The running program started with the job file; its panel's buttons clicked.
std::vector<StepFigures> RunWindow(const Order& order, int width, int height)
{
    std::vector<StepFigures> figures(kSteps);
    const std::filesystem::path folder = order.folder / "window";
    std::filesystem::create_directories(folder);
    {
        // Written before the program starts, in a block of its own: the destructor of QSettings
        // puts the values on disk. main has already pointed the configuration folder into the
        // temporary home, so the user's own settings are not touched.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Norwick", "Lumidra base");
        settings.setValue("Settings/Language", 0);
        settings.setValue("Settings/ArchivePath", QString::fromStdString(folder.string()));
    }
    const std::filesystem::path job = order.folder / "order.r2";
    // The stream is a temporary and closes at the end of this statement, so the job file is
    // complete before InitInstance is given its path.
    std::ofstream(job) << "[AuftragInfos]\nAuftragsnummer=B-1\nPatient=Roe\n[STL-Files]\nPfad_1=" << order.scan.string()
                       << "\n";
    BenchUi ui;
    ui.exportPath = folder / "tray.stl";
    orvena::app::InstallOrderIO();
    orvena::app::InstallTrayWizard();
    {
        // The inner block destroys the application before the wizard and the order reader are
        // removed below.
        CORVAQtApp app;
        app.SetShowSplash(false);
        app.SetUiOverride(&ui);
        if (!app.InitInstance({job.string()})) {
            std::printf("the program did not start (no display?); nothing measured in the window\n");
            return figures;
        }
        CMainFrame* frame = app.GetMainFrame();
        frame->showNormal();
        frame->resize(width, height);
        // Waits up to 300 x 10 ms, about 3 s, for the window to be exposed, since Qt does not
        // paint a window that is not. After that the run goes on either way.
        for (int i = 0; i < 300 && !(frame->windowHandle() && frame->windowHandle()->isExposed()); ++i)
            ProcessFor(10);
        CORVADoc* doc = app.GetDocument();
        W* wizard = nullptr;
        // The wizard is opened from the event loop, not by InitInstance itself, so events are
        // processed until the document's workflow dialog is one, again for about 3 s at most;
        // otherwise the pointer stays null.
        for (int i = 0; i < 300 && !(wizard = dynamic_cast<W*>(doc->m_pWorkflowDlg)); ++i)
            ProcessFor(10);
        if (!wizard || !PanelButton(*wizard, W::IdNext)) {
            std::printf("the wizard did not open in the window; nothing measured there\n");
            app.ExitInstance();
            return figures;
        }
        // Lets the work left over from opening the window finish, so that it is not charged to the
        // first step.
        ProcessFor(300);
        CORVAViewWidget* view = frame->GetMainView();
        std::printf("window %d x %d, main view %d x %d\n", frame->width(), frame->height(), view->width(),
                    view->height());
        TimedCore core(wizard->EmbeddedStepCore());
        wizard->SetStepCore(&core);
        SetUpOrder(app, *wizard);
        // The service in force is fetched before the override below is set up. Fetched afterwards,
        // the counter would wrap itself and recurse.
        CountingStatus counting(orvena::platform::Status());
        // Starts from the program's own services and swaps the status alone, so the window run
        // keeps everything else it was started with.
        orvena::platform::Services services = orvena::platform::CurrentServices();
        services.status = &counting;
        orvena::platform::ScopedServices scoped(services);
        for (int k = 0; k < kSteps; ++k) {
            if (k == 4) {
                // As when the curve tool hands the contour back.
                PlaceContour(*doc, order.jaw->contour);
                // The contour was put into the document behind the wizard's back, so Next is
                // enabled by hand; a disabled button would end the run at the check below.
                wizard->EnablePanelControl(W::IdNext, true);
            }
            QAbstractButton* button = PanelButton(*wizard, k < W::LastStep ? W::IdNext : kExportButton);
            StepFigures& f = figures[static_cast<size_t>(k)];
            // click() does nothing on a disabled button, and the step would then look like a very
            // fast one that did not go on; stopping here gives the reason instead.
            if (!button || !button->isEnabled()) {
                std::printf("window    %-22s the button is not there or disabled\n", kLabels[k]);
                break;
            }
            core.seconds = 0.0;
            counting.progressCalls = 0;
            int paints = 0;
            // Paint counters of the views run on, so the counts before are subtracted and those
            // after are added: 12 and 5 before, 14 and 5 after give -17 + 19 = 2 paints.
            for (CORVAViewWidget* v : frame->GetViews())
                paints -= v->GetPaintCount();
            const int before = wizard->m_nStep;
            const double cpu = CpuSeconds();
            const Clock::time_point start = Clock::now();
            // Runs the connected step before it returns, so the time covers the step along with
            // the progress calls and paints that happen inside it. Paints still queued at the
            // return are not counted.
            button->click();
            f.wall = Seconds(start);
            f.cpu = CpuSeconds() - cpu;
            f.core = core.seconds;
            f.progress = counting.progressCalls;
            for (CORVAViewWidget* v : frame->GetViews())
                paints += v->GetPaintCount();
            f.paints = paints;
            f.done = k < W::LastStep ? wizard->m_nStep == before + 1 : wizard->m_bExported;
            PrintStep("window", k, f, true);
            if (!f.done)
                break;
            // Queued paints and timers of this step are worked off here, between the measurements,
            // so they do not fall into the next step's time.
            ProcessFor(200);
        }
        wizard->WaitForPendingAutosave();
        wizard->m_bModified = false;
        wizard->OnCancel();
        ProcessFor(100);
        app.GetMainFrame()->close();
        app.ExitInstance();
    }
    orvena::app::RemoveTrayWizard();
    orvena::app::RemoveOrderIO();
    return figures;
}

}   // namespace

int main(int argc, char** argv)
{
    // Line buffering lets the finished steps show up at once even when the output goes to a pipe
    // or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The size is taken only when both numbers are given, and is raised to at least 640 x 480;
    // text that is no number reads as 0 and ends up at that minimum.
    const int width = argc > 2 ? std::max(640, std::atoi(argv[1])) : 1600;
    const int height = argc > 2 ? std::max(480, std::atoi(argv[2])) : 1000;
    // The side is the third argument, or the first if it is the only one: "800 600 headless" and
    // "headless" both work. Any other word runs both sides.
    const char* only = argc > 3 ? argv[3] : (argc == 2 ? argv[1] : "");
    QTemporaryDir home;
    // Has to happen before Qt or the program looks up its folders; from then on their settings and
    // data land in the temporary directory, which is deleted when main ends.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        ::setenv(v, (home.path().toStdString() + "/" + v).c_str(), 1);
    orvena::app::ConfigureOpenGL();
    QApplication qt(argc, argv);
    // Comes after the QApplication, whose constructor takes over the user's locale on Unix. With a
    // decimal comma, texts such as "2.000" would be read and printed wrongly by the C functions.
    std::setlocale(LC_NUMERIC, "C");

    Order order;
    order.folder = home.path().toStdString();
    order.scan = order.folder / "jaw.stl";
    orvena::test::SyntheticJawModel jaw = orvena::test::MakeJaw(orvena::test::LargePartialJaw(), 600);
    order.jaw = &jaw;
    if (CORVAExportData().WriteBinarySTL(order.scan.string(), jaw.mesh) != 0) {
        std::printf("could not write %s\n", order.scan.string().c_str());
        return 0;
    }
    std::printf("partial jaw with a post, %d triangles, %d of %d processors\n", jaw.mesh.GetNumTriangles(),
                omp_get_max_threads(), omp_get_num_procs());

    // Both are filled to full length in advance, so the table below can index a side that was not
    // run or stopped early.
    std::vector<StepFigures> headless(kSteps), window(kSteps);
    if (std::strcmp(only, "window") != 0)
        headless = RunHeadless(order);
    if (std::strcmp(only, "headless") != 0)
        window = RunWindow(order, width, height);

    std::printf("\n%-22s %10s %10s %7s %10s %10s %7s\n", "step", "headless", "window", "ratio", "cpu hl", "cpu win",
                "ratio");
    double worst = 0.0, headlessTotal = 0.0, windowTotal = 0.0;
    bool complete = true;
    for (int k = 0; k < kSteps; ++k) {
        const StepFigures& h = headless[static_cast<size_t>(k)];
        const StepFigures& w = window[static_cast<size_t>(k)];
        // A side that was left out or broke off has done = false in some step, so "met" takes a
        // full run of both sides.
        complete = complete && h.done && w.done;
        headlessTotal += h.wall;
        windowTotal += w.wall;
        // Steps under a tenth of a second are too short to compare.
        const double ratio = h.wall > 0.1 ? w.wall / h.wall : 0.0;
        const double cpuRatio = h.cpu > 0.1 ? w.cpu / h.cpu : 0.0;
        // Uses the same limit as the ratio: a step of 2.0 s headless and 2.5 s in the window
        // counts with 1.25 and misses the goal, while one of 0.05 s headless shows 0.00 and is
        // ignored.
        if (h.wall > 0.1)
            worst = std::max(worst, ratio);
        std::printf("%-22s %9.3fs %9.3fs %7.2f %9.3fs %9.3fs %7.2f\n", kLabels[k], h.wall, w.wall, ratio, h.cpu, w.cpu,
                    cpuRatio);
    }
    // The totals do include the short steps, and steps not reached add zero, so this ratio means
    // something only if both sides went to the end.
    std::printf("%-22s %9.3fs %9.3fs %7.2f\n", "order", headlessTotal, windowTotal,
                headlessTotal > 0.0 ? windowTotal / headlessTotal : 0.0);
    std::printf("largest ratio of a step in the window to the same step headless: %.2f (goal at most %.1f): %s\n",
                worst, kRatioGoal, complete && worst <= kRatioGoal ? "met" : "missed");
    return 0;
}
