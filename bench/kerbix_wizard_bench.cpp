// The tray wizard headless on the synthetic jaw of about 300 k triangles, the
// user-defined material, the contour placed on the work model as the user
// would draw it (a closed loop around the ridge snapped onto the surface):
// Next from the order data to the last step, then "Finish". For each Next
// (shown as the steps 1/9 to 8/9 it leaves) and for "Finish" it prints the
// wall time split into the tray core (the step core's calls, timed at the
// interface the wizard calls), the archive (the time the step's autosave
// holds the wizard up: its snapshot of the order, and waiting for the
// previous autosave when that is still being written; the file itself is
// written in the background, beside the next step; for "Finish" the order
// archive, after the last autosave) and the wizard itself (the rest). After
// the export one autosave of the order is also written whole, snapshot and
// file one after the other, for comparison. Before "Finish", "Export
// Object" writes the reduced tray into the scratch folder through the save
// dialog, answered in code; it prints the triangles before and after. Last the goals: the wizard's share at most 2 % of each step,
// each step under 2 s and the whole order under 15 s on 16 cores.
//
// It runs the order on the old synthetic jaw (about 300 k triangles, spacer,
// wall and edge 0/2/1.5) and on the family's partial upper jaw with an
// implant post (about 250 k, 0.5/2/1.5), each on every processor and on one
// thread, with a table of the seconds per Next and the triangles of the work
// model, the initial, the merged and the exported tray; the last line is the
// order on the partial jaw against the 15 s goal.
//
// The bar of each step of 0.1 s or more is compared with the elapsed share
// of the step at each quarter of its time (the last quarter: the bar as the
// work ends); ORVENA_PROGRESS_TRACE set prints every value the bar took,
// each at its share of the step's time.
//
// Each order also prints a fingerprint of what its steps made (the work
// model, the initial tray, its no-go area and rim loops, the merged tray):
// equal fingerprints are equal results, so the runs on every processor and
// on one thread, or before and after a change, can be compared.
//
// Arguments: triangles of the old jaw (300000); "no1" as the second leaves
// out the one-thread runs, "partial" runs only the partial jaw on every
// processor (to compare builds one after the other); "all" as the third
// holds the mesh loops to every processor on the runs on every processor,
// also those their size leaves on one thread; a count as the fourth repeats the
// design step's core operation (the initial tray from the same work model,
// contour and values) that many times after the design step, with each time,
// their median and a fingerprint of what each repeat made. The program
// always exits 0.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>

#include "BenchSupport.h"
#include "TimedStepCore.h"
#include "core/CORVAApp.h"
#include "document/CCastIO.h"
#include "document/OrderFiles.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "support/SyntheticJaw.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using orvena::bench::Clock;
using orvena::bench::MeshFingerprint;
using orvena::bench::Seconds;
using orvena::bench::TimedCore;

constexpr double kStepGoalSeconds = 2.0;
constexpr double kOrderGoalSeconds = 15.0;
constexpr double kWizardShareGoal = 0.02;

// The mesh loops held to every processor on the runs on every processor.
bool g_everyProcessor = false;
// Repeats of the design step's core operation after the design step.
int g_designRepeats = 0;

// The initial tray made again `repeats` times from the order's work model
// and contour (spacer, thickness and local spacer as given), each timed.
void RepeatDesign(IKerbixStepCore& core, CORVADoc& doc, float spacer, float thickness, int repeats)
{
    auto* work = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"));
    auto* contour = dynamic_cast<CObjPtCloud*>(doc.GetObjects().FindByName("TrayBoundaryCurve"));
    if (!work || !contour || repeats <= 0)
        return;
    std::vector<double> seconds;
    std::vector<uint64_t> prints;
    for (int r = 0; r < repeats; ++r) {
        CObjTriMesh tray, noGo;
        CObjPtCloud inner, outer;
        const Clock::time_point start = Clock::now();
        const int result = core.BuildInitialTray(*work, *contour, {}, spacer, thickness, 0.0f, tray, noGo, inner,
                                                 outer);
        seconds.push_back(Seconds(start));
        MeshFingerprint fingerprint;
        fingerprint.Add(tray);
        fingerprint.Add(noGo);
        fingerprint.Add(inner.m_vPoints);
        fingerprint.Add(outer.m_vPoints);
        prints.push_back(result == 0 ? fingerprint.Value() : 0);
    }
    std::printf("design core repeated:");
    for (double t : seconds)
        std::printf(" %.3f", t);
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const bool same = std::all_of(prints.begin(), prints.end(), [&](uint64_t v) { return v == prints.front(); });
    std::printf(" s; median %.3f s; fingerprint %016llx%s\n", sorted[sorted.size() / 2],
                static_cast<unsigned long long>(prints.front()), same ? "" : " (repeats differ)");
}

// The headless user interface, but the save dialog answers with `answer`.
class SaveAnswer final : public orvena::platform::IUi {
public:
    explicit SaveAnswer(std::filesystem::path answer)
        : m_answer(std::move(answer)), m_ui(*orvena::platform::DefaultServices().ui)
    {
    }
    orvena::platform::MsgResult Message(const std::string& text, orvena::platform::MsgButtons buttons,
                                        orvena::platform::MsgIcon icon) override
    {
        std::printf("message: %s\n", text.c_str());
        return m_ui.Message(text, buttons, icon);
    }
    bool RunDialog(orvena::platform::DialogModel& model) override { return m_ui.RunDialog(model); }
    orvena::platform::IOutputWindow* OpenOutputWindow(orvena::platform::IOutputWindowOwner* owner) override
    {
        return m_ui.OpenOutputWindow(owner);
    }
    bool SaveFile(const orvena::platform::FileDialogRequest&, std::filesystem::path& path) override
    {
        path = m_answer;
        return true;
    }

private:
    std::filesystem::path m_answer;
    orvena::platform::IUi& m_ui;
};

// Every value the bar is set to, with the seconds since the log began; the
// rest goes to the headless status.
class ProgressLog final : public orvena::platform::IStatus {
public:
    ProgressLog() : m_status(*orvena::platform::DefaultServices().status) {}
    void Begin()
    {
        m_start = Clock::now();
        values.clear();
    }
    void SetText(int pane, const std::string& text) override { m_status.SetText(pane, text); }
    std::string GetText(int pane) const override { return m_status.GetText(pane); }
    bool SetProgress(int permille) override
    {
        values.push_back({Seconds(m_start), permille});
        return m_status.SetProgress(permille);
    }
    void BeginOperation() override { m_status.BeginOperation(); }
    void PushWaitCursor() override { m_status.PushWaitCursor(); }
    void PopWaitCursor() override { m_status.PopWaitCursor(); }
    // The bar at `seconds`: the last value set by then (0 before any).
    int At(double seconds) const
    {
        int bar = 0;
        for (const auto& [when, permille] : values)
            if (when <= seconds)
                bar = permille;
        return bar;
    }

    std::vector<std::pair<double, int>> values;

private:
    orvena::platform::IStatus& m_status;
    Clock::time_point m_start;
};

// The bar against the elapsed share of a step at each quarter of its time,
// in points of 100, and whether the step left it at 0.
constexpr int kProgressGoalPoints = 15;
constexpr double kProgressGoalSeconds = 1.0;
struct ProgressRow {
    const char* label = "";
    double seconds = 0.0;
    int bar[4] = {};
    bool reset = false;
    int Worst() const
    {
        int worst = 0;
        for (int q = 0; q < 4; ++q)
            worst = std::max(worst, std::abs(bar[q] / 10 - 25 * (q + 1)));
        return worst;
    }
};
ProgressRow MeasureProgress(const char* label, const ProgressLog& log, double seconds)
{
    ProgressRow row;
    row.label = label;
    row.seconds = seconds;
    // The last quarter is the bar as the work ends, before the step resets it.
    const std::vector<std::pair<double, int>>& v = log.values;
    row.reset = !v.empty() && v.back().second == 0;
    const size_t ended = row.reset ? v.size() - 1 : v.size();
    for (int q = 0; q < 3; ++q)
        row.bar[q] = log.At(seconds * (q + 1) / 4.0);
    row.bar[3] = ended > 0 ? v[ended - 1].second : 0;
    return row;
}
void PrintProgress(const std::vector<ProgressRow>& rows)
{
    std::printf("%-24s %8s %6s %6s %6s %6s %7s %6s\n", "progress: bar at", "seconds", "25 %", "50 %", "75 %", "end",
                "worst", "reset");
    for (const ProgressRow& row : rows)
        std::printf("%-24s %8.3f %6.1f %6.1f %6.1f %6.1f %7d %6s\n", row.label, row.seconds, row.bar[0] / 10.0,
                    row.bar[1] / 10.0, row.bar[2] / 10.0, row.bar[3] / 10.0, row.Worst(), row.reset ? "yes" : "no");
}

struct Split {
    double total = 0.0;
    double core = 0.0;
    double archive = 0.0;
    double Wizard() const { return std::max(0.0, total - core - archive); }
};

void Print(const char* label, const Split& split, int stepAfter)
{
    std::printf("%-24s %8.3f s  core %8.3f  archive %7.3f  wizard %7.4f (%5.2f %%)  -> step %d/9\n", label, split.total,
                split.core, split.archive, split.Wizard(),
                split.total > 1e-3 ? 100.0 * split.Wizard() / split.total : 0.0, stepAfter + 1);
}

// The wizard, its autosaves timed where they hold it up.
class TimedWizard final : public CKerbixWizardDlg {
public:
    double autosaveSeconds = 0.0;
    void AutosaveProgress(int increment) override
    {
        const Clock::time_point start = Clock::now();
        CKerbixWizardDlg::AutosaveProgress(increment);
        autosaveSeconds += Seconds(start);
    }
};

// What one order gave: seconds per Next (the steps 1/9 to 8/9 it leaves),
// the export and Finish, the triangles of the intermediate meshes.
struct OrderFigures {
    bool complete = false;
    double steps[CKerbixWizardDlg::LastStep] = {};
    double exportSeconds = 0.0, finishSeconds = 0.0, total = 0.0;
    int work = 0, initial = 0, merged = 0, exported = 0;
    uint64_t fingerprint = 0;
    bool stepsWithinGoal = true, sharesWithinGoal = true;
    // The steps that compute for at least 0.1 s.
    std::vector<ProgressRow> progress;
};

// The whole order on `scan` with the contour `contour` (snapped onto the
// work model), spacer/thickness/edge as given, on `threads` threads.
OrderFigures RunOrder(const CObjTriMesh& scan, const CObjPtCloud& contour, const char* spacer, const char* thickness,
                      const char* edge, int threads)
{
    OrderFigures figures;
    omp_set_num_threads(threads);
    // The mesh loops take their own thread counts; on fewer threads than
    // processors they are held to the same count, so that the figure is
    // really that many cores.
    orvena::objects::SetMeshLoopThreadOverride(threads == omp_get_num_procs() ? (g_everyProcessor ? threads : 0)
                                                                              : threads);
    char pattern[] = "/tmp/kerbix_wizard_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::printf("no scratch folder for the order\n");
        return figures;
    }
    const std::filesystem::path folder = made;

    CORVAApp app;
    CORVADoc doc;
    CORVAViewSet views;
    CORVAView view;
    doc.SetViewSet(&views);
    CORVAAfxObject::ScopedOverride record{&doc, &view, &app};
    CORVAApp::SetCurrent(&app);
    app.m_Settings.m_strArchivePath = folder.string();
    app.m_Settings.m_nAutoSave = 1;
    app.m_Settings.m_nStoreDimensions = 0;
    app.m_Settings.m_fTrayTransDist = 2.5f;
    app.m_Settings.m_fDefFoldDistance = 20.0f;
    app.m_Settings.m_fBeadingOuterThickness = -1.0f;
    if (GetMonitor())
        GetMonitor()->m_bLogging = false;

    auto* jaw = new CObjTriMesh(scan);
    std::printf("\n%d triangles, %d of %d processors\n", jaw->GetNumTriangles(), threads, omp_get_num_procs());
    doc.AddObject(nullptr, jaw, 1);
    jaw->SetName("ImportedModel");
    jaw->SetStatus("Imported");

    auto* wizard = new TimedWizard;
    TimedCore core(wizard->EmbeddedStepCore());
    wizard->SetStepCore(&core);
    wizard->Create(CKerbixWizardDlg::TemplateId);
    // The user-defined material.
    app.m_nUserDefinedMaterialCode = wizard->GetMaterialCode();
    wizard->SetPanelText(CKerbixWizardDlg::IdThickness, thickness);
    wizard->SetPanelText(CKerbixWizardDlg::IdEdgeThickness, edge);
    wizard->SetPanelText(CKerbixWizardDlg::IdSpacer, spacer);
    wizard->SetPanelText(CKerbixWizardDlg::IdLocalSpacer, "0.000");

    const char* labels[] = {"Next 1/9 order data", "Next 2/9 import", "Next 3/9 direction",   "Next 4/9 block-out",
                            "Next 5/9 contour",    "Next 6/9 design", "Next 7/9 attachments", "Next 8/9 modify"};
    const auto count = [&](const char* name) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName(name));
        return mesh ? mesh->GetNumTriangles() : 0;
    };
    for (int step = 0; step < CKerbixWizardDlg::LastStep; ++step) {
        if (step == 4) {
            auto* work = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"));
            if (work) {
                auto* drawn = new CObjPtCloud(contour);
                orvena::test::SnapCurveOnto(*drawn, *work);
                doc.AddObject(nullptr, drawn, 1);
                drawn->SetName("TrayBoundaryCurve");
                drawn->SetStatus("Defined");
                drawn->SetObjectTag(CKerbixWizardDlg::EdgeThicknessPending);
            }
        }
        core.seconds = 0.0;
        wizard->autosaveSeconds = 0.0;
        ProgressLog log;
        orvena::platform::Services logged;
        logged.status = &log;
        std::optional<orvena::platform::ScopedServices> scopedLog(std::in_place, logged);
        log.Begin();
        const Clock::time_point start = Clock::now();
        wizard->OnNext();
        Split split;
        split.total = Seconds(start);
        scopedLog.reset();
        if (split.total >= 0.1)
            figures.progress.push_back(MeasureProgress(labels[step], log, split.total));
        if (std::getenv("ORVENA_PROGRESS_TRACE")) {
            std::printf("bar of %s:", labels[step]);
            for (const auto& [when, permille] : log.values)
                std::printf(" %.2f:%d", when / split.total, permille);
            std::printf("\n");
        }
        split.core = core.seconds;
        split.archive = wizard->autosaveSeconds;
        if (wizard->m_nStep != step + 1) {
            Print(labels[step], split, wizard->m_nStep);
            std::printf("the step failed: the order stops here\n");
            std::filesystem::remove_all(folder);
            omp_set_num_threads(omp_get_num_procs());
            orvena::objects::SetMeshLoopThreadOverride(0);
            return figures;
        }
        Print(labels[step], split, wizard->m_nStep);
        if (step == 5 && g_designRepeats > 0)
            RepeatDesign(wizard->EmbeddedStepCore(), doc, static_cast<float>(std::atof(spacer)),
                         static_cast<float>(std::atof(thickness)), g_designRepeats);
        figures.steps[step] = split.total;
        figures.total += split.total;
        if (step >= 1 && step <= 6) {
            figures.stepsWithinGoal = figures.stepsWithinGoal && split.total < kStepGoalSeconds;
            figures.sharesWithinGoal = figures.sharesWithinGoal && split.Wizard() <= kWizardShareGoal * split.total;
        }
    }
    figures.work = count("WorkModel");
    figures.initial = count("InitialTray");
    figures.merged = count("MergedTray");
    {
        MeshFingerprint fingerprint;
        for (const char* name : {"WorkModel", "InitialTray", "NoGoArea", "MergedTray"})
            if (auto* mesh = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName(name)))
                fingerprint.Add(*mesh);
        for (const char* name : {"InnerBorderCurve", "OuterBorderCurve"})
            if (auto* curve = dynamic_cast<CObjPtCloud*>(doc.GetObjects().FindByName(name)))
                fingerprint.Add(curve->m_vPoints);
        figures.fingerprint = fingerprint.Value();
        std::printf("fingerprint %016llx (work model, initial tray, no-go area, rim loops, merged tray)\n",
                    static_cast<unsigned long long>(figures.fingerprint));
    }

    {
        const std::filesystem::path stl = folder / "tray.stl";
        SaveAnswer ui(stl);
        orvena::platform::Services services;
        services.ui = &ui;
        orvena::platform::ScopedServices scoped(services);
        const Clock::time_point start = Clock::now();
        wizard->OnExportObject();
        figures.exportSeconds = Seconds(start);
        figures.total += figures.exportSeconds;
        std::error_code error;
        const uintmax_t bytes = std::filesystem::file_size(stl, error);
        figures.exported = error || bytes < 84 ? -1 : static_cast<int>((bytes - 84) / 50);
        std::printf("%-24s %8.3f s  %d triangles -> %d in the file%s (goal under 1 s: %s)\n", "Export 9/9",
                    figures.exportSeconds, figures.merged, figures.exported,
                    wizard->m_bExported ? "" : ", not exported", figures.exportSeconds < 1.0 ? "met" : "missed");
    }

    {
        // For comparison: one autosave of the order as it stands, written
        // whole (the export's own autosave first reaches the disk).
        wizard->WaitForPendingAutosave();
        const Clock::time_point start = Clock::now();
        const bool written = CCastIO().SaveAutosave() == CCastIO::Ok;
        std::printf("%-24s %8.3f s  (snapshot and file one after the other%s; not in the order's time)\n",
                    "Autosave written whole", Seconds(start), written ? "" : ", failed");
    }

    Split finish;
    wizard->m_bModified = true;
    const Clock::time_point start = Clock::now();
    wizard->OnNext();   // "Finish": the order archive, then the wizard closes
    finish.total = Seconds(start);
    finish.archive = finish.total;
    figures.finishSeconds = finish.total;
    figures.total += finish.total;
    std::printf("%-24s %8.3f s  core %8.3f  archive %7.3f  wizard %7.4f (%5.2f %%)\n", "Finish", finish.total, 0.0,
                finish.archive, finish.Wizard(), finish.total > 0.0 ? 100.0 * finish.Wizard() / finish.total : 0.0);

    int archives = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        archives += entry.path().extension() == ".kxo" ? 1 : 0;
    std::printf("left in the document: %d objects (WorkModel %s, MergedTray %s); %d order archive%s\n",
                doc.GetObjects().GetCount(), doc.GetObjects().FindByName("WorkModel") ? "yes" : "no",
                doc.GetObjects().FindByName("MergedTray") ? "yes" : "no", archives, archives == 1 ? "" : "s");
    std::printf("triangles: work model %d, initial tray %d, merged tray %d, exported %d; peak memory %.0f MB\n",
                figures.work, figures.initial, figures.merged, figures.exported, orvena::bench::PeakMb());
    PrintProgress(figures.progress);
    std::printf(
        "goals: each step 2/9 to 7/9 under %.1f s: %s; the wizard's share at most %.0f %%: %s; "
        "the whole order %.3f s under %.0f s: %s\n",
        kStepGoalSeconds, figures.stepsWithinGoal ? "met" : "missed", 100.0 * kWizardShareGoal,
        figures.sharesWithinGoal ? "met" : "missed", figures.total, kOrderGoalSeconds,
        figures.total < kOrderGoalSeconds ? "met" : "missed");
    figures.complete = true;
    orvena::document::AutosaveLock::Instance().Release();
    CORVAApp::SetCurrent(nullptr);
    std::filesystem::remove_all(folder);
    omp_set_num_threads(omp_get_num_procs());
    orvena::objects::SetMeshLoopThreadOverride(0);
    return figures;
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int triangles = argc > 1 ? std::max(1000, std::atoi(argv[1])) : orvena::bench::kJawTriangles;
    const bool partialOnly = argc > 2 && std::strcmp(argv[2], "partial") == 0;
    g_everyProcessor = argc > 3 && std::strcmp(argv[3], "all") == 0;
    g_designRepeats = argc > 4 ? std::max(0, std::atoi(argv[4])) : 0;
    const bool oneThread = !partialOnly && !(argc > 2 && std::strcmp(argv[2], "no1") == 0);
    const int all = omp_get_num_procs();

    // The old synthetic jaw (S/T/E 0/2/1.5) and the family's partial jaw with
    // an implant post (S/T/E 0.5/2/1.5, as the laboratory's dense scan).
    const CObjTriMesh old = orvena::test::MakeSyntheticJaw(triangles);
    const CObjPtCloud oldContour = orvena::test::MakeJawContour(600);
    orvena::test::SyntheticJawModel partial = orvena::test::MakeJaw(orvena::test::LargePartialJaw(), 600);

    struct Run {
        const char* name;
        const CObjTriMesh& scan;
        const CObjPtCloud& contour;
        const char *spacer, *thickness, *edge;
        int threads;
        OrderFigures figures;
    };
    // The old jaw and the partial jaw on `threads`.
    std::vector<Run> runs;
    const auto add = [&](bool oldJaw, int threads) {
        if (oldJaw)
            runs.push_back(
                {"old synthetic jaw, S/T/E 0/2/1.5", old, oldContour, "0.000", "2.000", "1.500", threads, {}});
        else
            runs.push_back({"partial jaw with a post, S/T/E 0.5/2/1.5",
                            partial.mesh,
                            partial.contour,
                            "0.500",
                            "2.000",
                            "1.500",
                            threads,
                            {}});
    };
    if (!partialOnly)
        add(true, all);
    add(false, all);
    if (oneThread) {
        add(true, 1);
        add(false, 1);
    }
    for (Run& run : runs) {
        std::printf("\n==== Tray wizard on the %s", run.name);
        run.figures = RunOrder(run.scan, run.contour, run.spacer, run.thickness, run.edge, run.threads);
    }

    std::printf("\n%-44s %7s %6s %6s %6s %6s %6s %6s %6s %6s %6s %7s %8s %8s %8s %8s %16s\n", "order", "threads", "1/9",
                "2/9", "3/9", "4/9", "5/9", "6/9", "7/9", "8/9", "export", "total", "work", "initial", "merged",
                "exported", "fingerprint");
    for (const Run& run : runs) {
        const OrderFigures& f = run.figures;
        std::printf("%-44s %7d", run.name, run.threads);
        for (double s : f.steps)
            std::printf(" %6.2f", s);
        std::printf(" %6.2f %7.2f %8d %8d %8d %8d %016llx%s\n", f.exportSeconds, f.total, f.work, f.initial, f.merged,
                    f.exported, static_cast<unsigned long long>(f.fingerprint), f.complete ? "" : "  (failed)");
    }
    // The bar within the goal's points of the elapsed share at every quarter
    // of every step of a second or more, in every run; the shorter steps
    // (their autosave's snapshot, mostly) apart.
    int worst = 0, worstShort = 0;
    bool reset = true;
    for (const Run& run : runs)
        for (const ProgressRow& row : run.figures.progress) {
            int& into = row.seconds >= kProgressGoalSeconds ? worst : worstShort;
            into = std::max(into, row.Worst());
            reset = reset && row.reset;
        }
    std::printf(
        "goal: the bar within %d points of the elapsed share at each quarter of each step of %.0f s or more: "
        "worst %d, %s (steps under %.0f s: worst %d); reset after each step: %s\n",
        kProgressGoalPoints, kProgressGoalSeconds, worst, worst <= kProgressGoalPoints ? "met" : "missed",
        kProgressGoalSeconds, worstShort, reset ? "yes" : "no");
    const OrderFigures& goal = runs[partialOnly ? 0 : 1].figures;
    std::printf(
        "goal: the order on the %d-triangle partial jaw with a post, %d threads, %.3f s against %.0f s (%.2f of "
        "it): %s\n",
        partial.mesh.GetNumTriangles(), all, goal.total, kOrderGoalSeconds, goal.total / kOrderGoalSeconds,
        goal.complete && goal.total < kOrderGoalSeconds ? "met" : "missed");
    double load[3] = {0.0, 0.0, 0.0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
