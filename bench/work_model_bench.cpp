// The work model of the tray wizard's step 4 (CORVAKerbixCore::
// AddImplantCylinders and MergeWorkModel: the cylinders united with the wax
// model, both models scan-converted and united, the dual marching cubes mesh,
// the heal, the fold settling and the decimation) on the block-out of the
// family's partial upper jaw with an implant post (about 250 k triangles,
// the user-defined material, 0.5/2/1.5) and of a small family jaw. Steps 2
// and 3 run once through the tests' step driver; the work model is then built
// from copies of their results on every processor and on one thread. Prints
// each run's wall time, the work model's triangles and a hash of its points
// (coordinates, normals, colours) and triangles, which must agree between the
// thread counts, and last the partial jaw's time on every processor against
// the step's 2 s goal. With the program's log file open, the stopwatch stages
// the step logs ("<label>: %.3f sec.") of the partial jaw's fastest run on
// every processor follow its line. There is no peer: no library builds a
// work model.
//
// Arguments: rounds (best of, 2); "large" or "small" as the second runs
// only the partial or only the small jaw. The program always exits 0.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <omp.h>

#include "BenchSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "support/SyntheticJawFamily.h"
#include "tray/TrayStepDriver.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

using orvena::bench::PrintStages;

constexpr double kGoalSeconds = 2.0;

struct Run {
    double seconds = 1e30;
    int triangles = 0;
    uint64_t hash = 0;
    bool ok = false;
    std::string log;
};

// The inputs of the work model after steps 2 and 3 on `jaw`.
struct Inputs {
    CObjTriMesh material, wax;
    std::vector<CObjTriMesh> cylinders;
    bool ok = false;
};

Inputs BlockOut(const orvena::test::SyntheticJawModel& jaw)
{
    Inputs in;
    orvena::test::ScopedTraySettings settings;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    orvena::test::TrayStepDriver driver(doc);
    driver.spacerField = "0.5";
    driver.thicknessField = "2";
    driver.edgeThickness = 1.5f;
    driver.AddImportedScan(jaw.mesh);
    if (!driver.RunTo(4))
        return in;
    const auto* material = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("MatModel"));
    const auto* wax = dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("WaxModel"));
    if (!material || !wax)
        return in;
    in.material = *material;
    in.wax = *wax;
    std::vector<CORVAObject*> cylinders;
    doc.GetObjects().CollectByName("ImpCyl", cylinders);
    for (CORVAObject* object : cylinders)
        if (const auto* mesh = dynamic_cast<CObjTriMesh*>(object))
            in.cylinders.push_back(*mesh);
    in.ok = true;
    return in;
}

Run WorkModel(const Inputs& in, int threads, int rounds)
{
    omp_set_num_threads(threads);
    // The mesh loops take every processor unless told otherwise.
    orvena::objects::SetMeshLoopThreadOverride(threads == omp_get_num_procs() ? 0 : threads);
    Run best;
    for (int round = 0; round < rounds; ++round) {
        orvena::test::ScopedTraySettings settings;
        CORVADoc doc;
        CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
        CORVAKerbixCore core;
        core.m_pDoc = &doc;
        CObjTriMesh material = in.material, wax = in.wax;
        std::vector<CObjTriMesh> meshes = in.cylinders;
        std::vector<CORVAObject*> cylinders;
        for (CObjTriMesh& mesh : meshes)
            cylinders.push_back(&mesh);
        CObjTriMesh withCylinders, work;
        GetMonitor()->FlushLog();
        const std::uintmax_t from = orvena::bench::MonitorLogSize();
        const auto start = orvena::bench::Clock::now();
        CObjTriMesh* waxInput = &wax;
        bool ok = true;
        if (!cylinders.empty()) {
            ok = core.AddImplantCylinders(wax, cylinders, withCylinders) == 0;
            waxInput = &withCylinders;
        }
        ok = ok && core.MergeWorkModel(material, *waxInput, work) == 0;
        const double seconds = orvena::bench::Seconds(start);
        GetMonitor()->FlushLog();
        if (seconds < best.seconds) {
            best.log = orvena::bench::MonitorLogSince(from);
            best.seconds = seconds;
            best.triangles = work.GetNumTriangles();
            using orvena::bench::MeshFingerprint;
            best.hash = MeshFingerprint::Of(work, MeshFingerprint::PointNormal | MeshFingerprint::PointColour |
                                                      MeshFingerprint::TriangleNormal);
            best.ok = ok;
        }
    }
    orvena::objects::SetMeshLoopThreadOverride(0);
    return best;
}

void Report(const char* name, const Run& all, const Run& one, int processors)
{
    std::printf("%-28s %2d threads %8.3f s %8d tris  hash %016llx%s\n", name, processors, all.seconds, all.triangles,
                static_cast<unsigned long long>(all.hash), all.ok ? "" : "  (failed)");
    std::printf("%-28s  1 thread  %8.3f s %8d tris  hash %016llx%s%s\n", name, one.seconds, one.triangles,
                static_cast<unsigned long long>(one.hash), one.ok ? "" : "  (failed)",
                one.hash == all.hash ? "" : "  (DIFFERS)");
}

}   // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    const int processors = omp_get_num_procs();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    GetMonitor()->m_bLogging = true;

    const orvena::test::JawFamilyMember& small = orvena::test::JawFamily().front();
    omp_set_num_threads(processors);
    const bool withSmall = !(argc > 2 && std::strcmp(argv[2], "large") == 0);
    const bool withLarge = !(argc > 2 && std::strcmp(argv[2], "small") == 0);
    const Inputs smallInputs = withSmall ? BlockOut(orvena::test::MakeJaw(small.spec, 600)) : Inputs{};
    const Inputs largeInputs = withLarge ? BlockOut(orvena::test::MakeJaw(orvena::test::LargePartialJaw(), 600))
                                         : Inputs{};
    if ((withSmall && !smallInputs.ok) || (withLarge && !largeInputs.ok))
        std::printf("the block-out failed\n");

    if (withSmall) {
        const Run smallAll = WorkModel(smallInputs, processors, rounds);
        const Run smallOne = WorkModel(smallInputs, 1, rounds);
        Report(small.name.c_str(), smallAll, smallOne, processors);
    }
    if (!withLarge)
        return 0;
    const Run largeAll = WorkModel(largeInputs, processors, rounds);
    const Run largeOne = WorkModel(largeInputs, 1, rounds);
    Report("partial jaw with a post", largeAll, largeOne, processors);
    PrintStages(largeAll.log);
    std::printf("work model on the partial jaw: %.3f s on %d processors, %.2f of the %.0f s goal\n", largeAll.seconds,
                processors, largeAll.seconds / kGoalSeconds, kGoalSeconds);
    return 0;
}
