// The design step's core (CORVAKerbixCore::BuildInitialTray, what Next on
// the design step runs for the user-defined material) on the family's
// partial upper jaw with an implant post (about 250 k triangles, spacer,
// wall and edge 0.5/2/1.5) and on the family's first member at its small
// size (about 30 k triangles, the same values). The steps before run once
// through the tests' step driver (a line says when the order stands on the
// design step, for a profiler to attach); then the initial tray is built
// from copies of the work model and the contour, on every processor and on
// one thread. Prints each build's wall and CPU time and a fingerprint of
// its results (a hash of every vertex's position, normal, colour and tag
// and every triangle's corners of the tray and the no-go area, and the
// points of the two border curves: equal fingerprints are equal results, so
// runs at one thread and at sixteen, or before and after a change, can be
// compared; the mesh loops are held to the thread count asked for), and
// last the step against its 2 s goal on every processor; after each build on
// more than one thread the tray's flaws as the design step inspects them
// (not timed), and each jaw's tray against its goal of at most twice the
// scan's triangles.
// There is no peer: no library builds a tray.
//
// Arguments: rounds (1); "no1" leaves out the one-thread runs, "large"
// leaves out the small jaw, "s0" builds both jaws' trays over a zero spacer
// (S/T/E 0/2/1.5, the library material's spacer) instead. "family" builds,
// instead, the tray of every member of the jaw family and of the hard jaws,
// and of the wizard bench's 300 k jaw over its zero spacer (S/T/E 0/2/1.5),
// once on every processor (with "family N" each scan made at about N
// triangles instead of its member's own size), each with its work model's
// and its tray's triangles and the tray's flaws, and last a table of the
// trays against the scans, the jaws whose scans have the lab's 50 k-500 k
// triangles first, each group from the highest ratio down. The program always
// exits 0.

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <omp.h>

#include "BenchSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/SyntheticJaw.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/TrayFlaws.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

constexpr double kGoalSeconds = 2.0;
// The tray at most twice the scan's triangles.
constexpr double kCountGoal = 2.0;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Build {
    double seconds = 0.0, cpu = 0.0;
    int result = -2, tray = 0, inner = 0, noGo = 0;
    uint64_t fingerprint = 0;
    std::string flaws;   // the tray's flaws as the design step inspects them
};

// The flaws of a tray, kind by kind: "none", or each kind found with its
// count, its places and its first place (and for thin material the thinnest).
std::string DescribeFlaws(const CObjTriMesh& tray)
{
    static constexpr const char* kKinds[TrayFlawKindCount] = {"open edges",
                                                              "parts",
                                                              "crossings",
                                                              "folded edges",
                                                              "handles",
                                                              "thin vertices",
                                                              "non-manifold edges",
                                                              "misoriented edges",
                                                              "non-manifold vertices",
                                                              "degenerate triangles"};
    const TrayFlaws flaws = InspectTray(tray, 0, AllTrayChecks);
    if (flaws.failed)
        return "the inspection failed";
    std::string text;
    for (int k = 0; k < TrayFlawKindCount; ++k) {
        const TrayFlaw& f = flaws.flaws[static_cast<size_t>(k)];
        if (f.count == 0)
            continue;
        char line[160];
        std::snprintf(line, sizeof(line), "%s%s %d, places %d, at (%.1f; %.1f; %.1f)", text.empty() ? "" : "; ",
                      kKinds[k], f.count, f.places, f.where[0], f.where[1], f.where[2]);
        text += line;
        if (static_cast<TrayFlawKind>(k) == TrayFlawKind::ThinMaterial) {
            std::snprintf(line, sizeof(line), ", the thinnest %.2f mm", static_cast<double>(f.measure));
            text += line;
        }
    }
    return text.empty() ? "none" : text;
}

// The driver on the design step of the jaw's order.
bool RunToDesign(CORVADoc& doc, orvena::test::TrayStepDriver& driver, const orvena::test::SyntheticJawModel& jaw,
                 float spacer)
{
    driver.spacerField = std::string(spacer > 0.0f ? "0.5" : "0");
    driver.thicknessField = std::string("2");
    driver.edgeThickness = 1.5f;
    driver.AddImportedScan(jaw.mesh);
    while (driver.step < 6) {
        if (driver.step == 5 && !doc.GetObjects().FindByName("TrayBoundaryCurve")) {
            if (auto* work = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"))) {
                auto* contour = new CObjPtCloud(jaw.contour);
                orvena::test::SnapCurveOnto(*contour, *work);
                doc.AddObject(nullptr, contour, 0);
                contour->SetName("TrayBoundaryCurve");
                contour->SetStatus("Defined");
                contour->SetObjectTag(CKerbixWizardDlg::EdgeThicknessPending);
            }
        }
        if (!driver.Next())
            return false;
    }
    return true;
}

Build BuildOnce(CORVADoc& doc, orvena::test::TrayStepDriver& driver, int threads, float spacer)
{
    Build build;
    auto* work = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel"));
    auto* boundary = dynamic_cast<CObjPtCloud*>(doc.GetObjects().FindByName("TrayBoundaryCurve"));
    if (!work || !boundary)
        return build;
    CObjTriMesh model(*work);
    CObjPtCloud contour(*boundary);
    CObjTriMesh tray, noGo;
    CObjPtCloud inner, outer;
    // The thread count is the one asked for, also for the mesh loops that
    // would otherwise run on one thread.
    omp_set_num_threads(threads);
    orvena::objects::SetMeshLoopThreadOverride(threads);
    const double cpu = CpuSeconds();
    const auto start = orvena::bench::Clock::now();
    build.result = driver.core.BuildInitialTray(model, contour, {}, spacer, 2.0f, 0.0f, tray, noGo, inner, outer);
    build.seconds = orvena::bench::Seconds(start);
    build.cpu = CpuSeconds() - cpu;
    orvena::objects::SetMeshLoopThreadOverride(0);
    omp_set_num_threads(omp_get_num_procs());
    build.tray = tray.GetNumTriangles();
    // The inner surface's triangles carry tag 0, the outer surface's and the band's -1.
    for (const CORVAMeshTri& t : tray.m_vTriangles)
        build.inner += t.tag == 0 ? 1 : 0;
    if (threads > 1)
        build.flaws = DescribeFlaws(tray);
    build.noGo = noGo.GetNumTriangles();
    build.fingerprint =
        orvena::bench::MeshFingerprint().Add(tray).Add(noGo).Add(inner.m_vPoints).Add(outer.m_vPoints).Value();
    return build;
}

// One jaw of the family table: its tray against its scan.
struct CountRow {
    std::string name;
    int scan = 0, work = 0, tray = 0, inner = 0;
    double seconds = 0.0;
    std::string flaws;
    double Ratio() const { return scan > 0 ? static_cast<double>(tray) / scan : 0.0; }
    bool LabSize() const { return scan >= 50000 && scan <= 500000; }
};

// Every member of the two families once on every processor; the table.
void RunFamily(float spacer, int triangles)
{
    std::vector<orvena::test::JawFamilyMember> members = orvena::test::JawFamily();
    for (const orvena::test::JawFamilyMember& m : orvena::test::HardJawFamily())
        members.push_back(m);
    std::vector<CountRow> rows;
    const auto run = [&](const std::string& name, const orvena::test::SyntheticJawModel& jaw, float spacer) {
        CountRow row;
        row.name = name;
        row.scan = jaw.mesh.GetNumTriangles();
        orvena::test::ScopedTraySettings settings;
        CORVADoc doc;
        CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
        orvena::test::TrayStepDriver driver(doc);
        if (!RunToDesign(doc, driver, jaw, spacer)) {
            std::printf("%-26s %7d triangles: the order stopped before the design step\n", row.name.c_str(), row.scan);
            row.flaws = "no design step";
            rows.push_back(row);
            return;
        }
        if (auto* work = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WorkModel")))
            row.work = work->GetNumTriangles();
        const Build b = BuildOnce(doc, driver, omp_get_num_procs(), spacer);
        row.tray = b.result == 0 ? b.tray : 0;
        row.inner = b.result == 0 ? b.inner : 0;
        row.seconds = b.seconds;
        row.flaws = b.result == 0 ? b.flaws : "no tray";
        std::printf(
            "%-26s scan %7d  work model %7d  tray %7d (%.2f x; inner %7d, outer and band %7d: %.2f and "
            "%.2f x the work model)  %.3f s  fingerprint %016llx  flaws: %s\n",
            row.name.c_str(), row.scan, row.work, row.tray, row.Ratio(), row.inner, row.tray - row.inner,
            row.work > 0 ? static_cast<double>(row.inner) / row.work : 0.0,
            row.work > 0 ? static_cast<double>(row.tray - row.inner) / row.work : 0.0, row.seconds,
            static_cast<unsigned long long>(b.fingerprint), row.flaws.c_str());
        rows.push_back(row);
    };
    {
        orvena::test::SyntheticJawModel old;
        old.mesh = orvena::test::MakeSyntheticJaw(300000);
        old.contour = orvena::test::MakeJawContour(600);
        run("300 k jaw, S 0", old, 0.0f);
    }
    for (orvena::test::JawFamilyMember& member : members) {
        if (triangles > 0)
            member.spec.triangles = triangles;
        run(member.name, orvena::test::MakeJaw(member.spec, 600), spacer);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const CountRow& a, const CountRow& b) {
        if (a.LabSize() != b.LabSize())
            return a.LabSize();
        return a.Ratio() > b.Ratio();
    });
    std::printf("\n%-26s %8s %8s %8s %6s %6s  %s\n", "jaw", "scan", "work", "tray", "ratio", "goal", "flaws");
    int missed = 0;
    for (const CountRow& r : rows) {
        const bool met = r.tray > 0 && r.Ratio() <= kCountGoal;
        missed += met ? 0 : 1;
        std::printf("%-26s %8d %8d %8d %6.2f %6s  %s%s\n", r.name.c_str(), r.scan, r.work, r.tray, r.Ratio(),
                    met ? "met" : "missed", r.flaws.c_str(), r.LabSize() ? "" : "  (outside 50 k-500 k)");
    }
    std::printf("trays at most %.0f times their scans: %d of %zu jaws\n", kCountGoal,
                static_cast<int>(rows.size()) - missed, rows.size());
}

// The builds on one jaw; the best wall time on every processor.
double RunJaw(const char* name, const orvena::test::SyntheticJawModel& jaw, float spacer, int rounds, bool oneThread)
{
    orvena::test::ScopedTraySettings settings;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    orvena::test::TrayStepDriver driver(doc);
    std::printf("\n%s, %d triangles\n", name, jaw.mesh.GetNumTriangles());
    if (!RunToDesign(doc, driver, jaw, spacer)) {
        std::printf("  the order stopped before the design step\n");
        return -1.0;
    }
    std::printf("  the order stands on the design step\n");
    std::vector<int> threads;
    for (int r = 0; r < rounds; ++r)
        threads.push_back(omp_get_num_procs());
    if (oneThread)
        threads.push_back(1);
    double best = 1e30;
    int tray = 0;
    for (const int n : threads) {
        const Build b = BuildOnce(doc, driver, n, spacer);
        std::printf(
            "  %2d threads %8.3f s wall %8.3f s cpu  result %d  tray %d, no-go %d triangles  fingerprint %016llx\n", n,
            b.seconds, b.cpu, b.result, b.tray, b.noGo, static_cast<unsigned long long>(b.fingerprint));
        if (!b.flaws.empty())
            std::printf("  flaws of the tray: %s\n", b.flaws.c_str());
        if (n == omp_get_num_procs())
            best = std::min(best, b.seconds);
        tray = b.tray;
    }
    const int scan = jaw.mesh.GetNumTriangles();
    const double times = scan > 0 ? static_cast<double>(tray) / scan : 0.0;
    std::printf("  tray %d triangles, %.2f times the scan's %d (goal at most %.0f: %s)\n", tray, times, scan,
                kCountGoal, tray > 0 && times <= kCountGoal ? "met" : "missed");
    return best;
}

}   // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rounds = 1;
    bool oneThread = true, small = true, family = false;
    int familyTriangles = 0;
    float spacer = 0.5f;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "family") == 0) {
            family = true;
            if (i + 1 < argc && std::atoi(argv[i + 1]) > 0)
                familyTriangles = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "no1") == 0)
            oneThread = false;
        else if (std::strcmp(argv[i], "large") == 0)
            small = false;
        else if (std::strcmp(argv[i], "s0") == 0)
            spacer = 0.0f;
        else if (std::atoi(argv[i]) > 0)
            rounds = std::atoi(argv[i]);
    }
    const char* values = spacer > 0.0f ? "0.5/2/1.5" : "0/2/1.5";
    if (family) {
        std::printf("the family's trays, S/T/E %s\n", values);
        RunFamily(spacer, familyTriangles);
        return 0;
    }
    if (small) {
        const orvena::test::JawFamilyMember& first = orvena::test::JawFamily().front();
        const std::string name = "family jaw " + first.name + ", S/T/E " + values;
        RunJaw(name.c_str(), orvena::test::MakeJaw(first.spec, 600), spacer, rounds, oneThread);
    }
    const std::string name = std::string("partial jaw with a post, S/T/E ") + values;
    const double best = RunJaw(name.c_str(), orvena::test::MakeJaw(orvena::test::LargePartialJaw(), 600), spacer,
                               rounds, oneThread);
    std::printf("design step core on the partial jaw: %.3f s on %d processors, goal %.1f s: %s\n", best,
                omp_get_num_procs(), kGoalSeconds, best > 0.0 && best < kGoalSeconds ? "met" : "missed");
    return 0;
}
