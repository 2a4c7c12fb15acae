// The whole tray construction core, steps 2 to 7 of the tray wizard, on the
// dentate synthetic jaw with one implant (its cylinder and its channel), a
// library material (inner beads), one handle over the front and the contour
// around the ridge: the insertion direction, the block-out, the work model
// with the implant cylinder, the contour's edge thickness, the initial tray
// with its beads, and the merged tray with the handle and the channel. The
// steps run as the wizard's Next runs them, on a document (the tests' step
// driver). Prints a table of the steps (wall time, triangles of the step's
// result, peak memory after it) and the total, at about 300 k and 1.3 M
// triangles; then steps 2 to 7 on the family's partial upper jaw with an
// implant post (about 250 k triangles, the user-defined material with
// spacer, wall and edge 0.5/2/1.5) on every processor and on one thread; and
// last the goals: the total at 300 k under 10 s on 16 cores, and the partial
// jaw's steps against the whole order's 15 s. There is no peer: no library
// builds a tray.
//
// After the design step (6/9) of each library-material order it prints the
// stages of the border pass (beads, repair, beading no-go) and a fingerprint
// of the initial tray, its no-go area, the beading no-go and the rim loops.
//
// Arguments: the triangle counts to run (300000 1300000 by default), "1cpu"
// to pin the process to one processor, "no1" to leave out the one-thread
// runs (the partial jaw's and the repeats'), "nopartial" to leave out the
// partial jaw, "repeat=N" to make the design step's two core calls (the
// initial tray, then its border pass) again N times after each order's
// design step, on every processor and on one thread, each timed with its
// fingerprint. The program always exits 0.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <omp.h>

#include "BenchSupport.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

constexpr double kGoalSeconds = 10.0;
constexpr double kStepGoalSeconds = 2.0;
// Repeats of the design step's core calls after each order's design step.
int g_repeats = 0;
// Those repeats also on one thread.
bool g_repeatOneThread = true;

struct StepRow {
    int step;
    const char* name;
    const char* result;   // the object whose triangles the row shows
};

const StepRow kSteps[] = {
    {2, "insertion direction", "OptDirModel"}, {3, "block-out", "WaxModel"},
    {4, "work model, implant", "WorkModel"},   {5, "contour", nullptr},
    {6, "initial tray, beads", "InitialTray"}, {7, "merged tray", "MergedTray"},
};

const orvena::test::TrayOrderOptions* g_options = nullptr;

uint64_t DesignFingerprint(const CObjTriMesh* tray, const CObjTriMesh* noGo, const CObjTriMesh* beadingNoGo,
                           const CObjPtCloud* inner, const CObjPtCloud* outer)
{
    orvena::bench::MeshFingerprint print(orvena::bench::MeshFingerprint::AllPointValues |
                                         orvena::bench::MeshFingerprint::TriangleTag);
    for (const CObjTriMesh* mesh : {tray, noGo, beadingNoGo})
        if (mesh)
            print.Add(*mesh);
    for (const CObjPtCloud* cloud : {inner, outer})
        if (cloud)
            print.Add(cloud->m_vPoints);
    return print.Value();
}

void PrintBorderStages(const CORVAKerbixCore& core)
{
    double sum = 0.0;
    std::printf("    border pass:");
    for (const auto& stage : core.m_vBorderStageTimes) {
        std::printf(" %s %.3f,", stage.label, stage.seconds);
        // A stage beside the others adds no time of its own.
        if (!std::strstr(stage.label, "beside"))
            sum += stage.seconds;
    }
    std::printf(" in all (but beside) %.3f s\n", sum);
}

// The design step's two core calls made again from the order's work model
// and contour, `g_repeats` times on `threads` threads.
void RepeatDesign(orvena::test::TrayOrder& order, int threads)
{
    auto* work = order.Find<CObjTriMesh>("WorkModel");
    auto* contour = order.Find<CObjPtCloud>("TrayBoundaryCurve");
    if (!work || !contour || g_repeats <= 0 || !g_options)
        return;
    omp_set_num_threads(threads);
    orvena::test::ScopedTraySettings settings;
    settings.App().m_Settings.m_fBeadingOuterThickness = g_options->beadingOuter;
    order.Driver().UseLibraryMaterial(g_options->library);
    CORVAAfxObject::ScopedOverride afx{&order.Doc(), nullptr, nullptr};
    CORVAKerbixCore& core = order.Driver().core;
    const CORVAApp& app = settings.App();
    std::printf("  design core repeated on %d threads (initial tray + border pass):\n", threads);
    std::vector<double> totals;
    for (int r = 0; r < g_repeats; ++r) {
        CObjTriMesh plain, noGo, tray, beadingNoGo;
        CObjPtCloud inner, outer;
        const auto start = orvena::bench::Clock::now();
        const bool built = core.BuildInitialTray(*work, *contour, {}, app.m_fLibraryMaterial[2],
                                                 app.m_fLibraryMaterial[0], 0.0f, plain, noGo, inner, outer) == 0;
        const double initial = orvena::bench::Seconds(start);
        const auto borderStart = orvena::bench::Clock::now();
        const bool finished =
            built && core.FinishInitialTrayBorder(plain, noGo, outer, inner, app.m_fLibraryMaterial[3],
                                                  app.m_fLibraryMaterial[4], app.m_Settings.m_fBeadingOuterThickness,
                                                  tray, beadingNoGo) == 0;
        const double border = orvena::bench::Seconds(borderStart);
        totals.push_back(initial + border);
        std::printf("    %d: initial tray %.3f s, border pass %.3f s, both %.3f s, fingerprint %016llx%s\n", r + 1,
                    initial, border, initial + border,
                    static_cast<unsigned long long>(DesignFingerprint(&tray, &noGo, &beadingNoGo, &inner, &outer)),
                    finished ? "" : " (failed)");
        PrintBorderStages(core);
    }
    std::sort(totals.begin(), totals.end());
    std::printf("    median both %.3f s\n", totals[totals.size() / 2]);
    omp_set_num_threads(omp_get_num_procs());
}

// The whole order at one size; the total of the steps' times.
double RunOrder(int triangles, bool& complete)
{
    orvena::test::TrayOrderOptions options;
    options.dentate = true;
    options.triangles = triangles;
    options.library = {2.0f, 1.5f, 0.0f, 1.0f, 1.2f, 1.5f, 1.5f, 1.0f};
    options.implant = true;
    options.channel = true;
    options.handle = true;
    g_options = &options;
    orvena::test::TrayOrder order(options);
    const CObjTriMesh* jaw = order.Find<CObjTriMesh>("ImportedModel");
    std::printf("\njaw of %d triangles, %d processors\n", jaw ? jaw->GetNumTriangles() : 0, omp_get_num_procs());
    std::printf("  step  %-22s %10s %12s %12s\n", "", "seconds", "triangles", "peak MB");
    double total = 0.0;
    complete = true;
    for (const StepRow& row : kSteps) {
        const bool advanced = order.RunTo(row.step + 1);
        const double seconds = order.stepSeconds[static_cast<size_t>(row.step)];
        total += seconds;
        const CObjTriMesh* result = row.result ? order.Find<CObjTriMesh>(row.result) : nullptr;
        std::printf("  %d/9  %-22s %10.3f %12d %12.0f%s\n", row.step, row.name, seconds,
                    result ? result->GetNumTriangles() : 0, orvena::bench::PeakMb(), advanced ? "" : "  (failed)");
        if (!advanced) {
            complete = false;
            break;
        }
        if (row.step == 6) {
            std::printf("    design step %s (goal %.0f s), fingerprint %016llx\n",
                        seconds < kStepGoalSeconds ? "met" : "missed", kStepGoalSeconds,
                        static_cast<unsigned long long>(
                            DesignFingerprint(order.Find<CObjTriMesh>("InitialTray"),
                                              order.Find<CObjTriMesh>("NoGoArea"),
                                              order.Find<CObjTriMesh>("BeadingNoGo"),
                                              order.Find<CObjPtCloud>("InnerBorderCurve"),
                                              order.Find<CObjPtCloud>("OuterBorderCurve"))));
            PrintBorderStages(order.Driver().core);
        }
    }
    std::printf("  total  %-21s %10.3f\n", complete ? "steps 2 to 7" : "until the failure", total);
    if (complete || order.Find<CObjTriMesh>("InitialTray")) {
        RepeatDesign(order, omp_get_max_threads());
        if (g_repeatOneThread)
            RepeatDesign(order, 1);
    }
    g_options = nullptr;
    return total;
}

// Steps 2 to 7 on the family's partial upper jaw with an implant post
// (about 250 k triangles), the user-defined material with spacer, wall and
// edge 0.5/2/1.5 and its contour snapped onto the work model, on `threads`
// threads; the total of the steps' times.
double RunFamilyOrder(const orvena::test::SyntheticJawModel& jaw, int threads, bool& complete)
{
    omp_set_num_threads(threads);
    orvena::test::ScopedTraySettings settings;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    orvena::test::TrayStepDriver driver(doc);
    driver.spacerField = "0.5";
    driver.thicknessField = "2";
    driver.edgeThickness = 1.5f;
    driver.AddImportedScan(jaw.mesh);
    const auto find = [&](const char* name) { return doc.GetObjects().FindByName(name); };
    std::printf("\npartial jaw with a post, %d triangles, %d of %d processors\n", jaw.mesh.GetNumTriangles(), threads,
                omp_get_num_procs());
    std::printf("  step  %-22s %10s %12s %12s\n", "", "seconds", "triangles", "peak MB");
    double total = 0.0;
    complete = true;
    for (const StepRow& row : kSteps) {
        if (row.step == 5 && !find("TrayBoundaryCurve")) {
            if (auto* work = dynamic_cast<CObjTriMesh*>(find("WorkModel"))) {
                auto* contour = new CObjPtCloud(jaw.contour);
                orvena::test::SnapCurveOnto(*contour, *work);
                doc.AddObject(nullptr, contour, 0);
                contour->SetName("TrayBoundaryCurve");
                contour->SetStatus("Defined");
                contour->SetObjectTag(CKerbixWizardDlg::EdgeThicknessPending);
            }
        }
        const auto start = orvena::bench::Clock::now();
        const bool advanced = driver.Next();
        const double seconds = orvena::bench::Seconds(start);
        total += seconds;
        const auto* result = row.result ? dynamic_cast<CObjTriMesh*>(find(row.result)) : nullptr;
        std::printf("  %d/9  %-22s %10.3f %12d %12.0f%s\n", row.step, row.name, seconds,
                    result ? result->GetNumTriangles() : 0, orvena::bench::PeakMb(), advanced ? "" : "  (failed)");
        if (!advanced) {
            complete = false;
            break;
        }
    }
    std::printf("  total  %-21s %10.3f\n", complete ? "steps 2 to 7" : "until the failure", total);
    omp_set_num_threads(omp_get_num_procs());
    return total;
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::vector<int> sizes;
    bool oneCpu = false;
    bool noOneThread = false;
    bool noPartial = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "1cpu") == 0)
            oneCpu = true;
        else if (std::strcmp(argv[i], "no1") == 0) {
            noOneThread = true;
            g_repeatOneThread = false;
        } else if (std::strcmp(argv[i], "nopartial") == 0)
            noPartial = true;
        else if (std::strncmp(argv[i], "repeat=", 7) == 0)
            g_repeats = std::atoi(argv[i] + 7);
        else if (std::atoi(argv[i]) >= 1000)
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {orvena::bench::kJawTriangles, orvena::bench::kLargeJawTriangles};
    if (oneCpu) {
        orvena::bench::PinProcess(1);
        omp_set_num_threads(1);
    }
    std::printf(
        "Tray construction core, steps 2 to 7 on the dentate synthetic jaw with one implant and its channel, "
        "a library material and one handle\n");
    double goalTotal = -1.0;
    bool goalComplete = false;
    for (const int triangles : sizes) {
        bool complete = false;
        const double total = RunOrder(triangles, complete);
        if (triangles == orvena::bench::kJawTriangles) {
            goalTotal = total;
            goalComplete = complete;
        }
    }
    if (goalTotal >= 0.0)
        std::printf("goal (16 cores): steps 2 to 7 at 300 k triangles %.3f s of %.1f s (%s)\n", goalTotal, kGoalSeconds,
                    goalComplete && goalTotal < kGoalSeconds ? "met" : "missed");
    else
        std::printf("goal (16 cores): not measured (300 k triangles not run)\n");
    if (noPartial)
        return 0;
    // The family's partial jaw with a post, on every processor and on one.
    const orvena::test::SyntheticJawModel partial = orvena::test::MakeJaw(orvena::test::LargePartialJaw(), 600);
    bool partialComplete = false;
    const double partialAll = RunFamilyOrder(partial, oneCpu ? 1 : omp_get_num_procs(), partialComplete);
    if (!oneCpu && !noOneThread) {
        bool ignored = false;
        RunFamilyOrder(partial, 1, ignored);
    }
    std::printf(
        "the partial jaw with a post (%d triangles): steps 2 to 7 %.3f s on %d processors, %.2f of the "
        "whole order's 15 s%s\n",
        partial.mesh.GetNumTriangles(), partialAll, oneCpu ? 1 : omp_get_num_procs(), partialAll / 15.0,
        partialComplete ? "" : " (failed)");
    return 0;
}
