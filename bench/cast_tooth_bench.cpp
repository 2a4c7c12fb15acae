// The library tooth tool's OK on the 300 k jaw: a hollowed tooth of about
// 40 k triangles minus the closed jaw (CCastLibToothDlg::BuildFinishedTooth:
// the wall's offset, then the subtraction of the jaw's part near the tooth),
// and CORVABoole::Subtract of the whole jaw from the same hollowed tooth,
// against CGAL's PMP::corefine_and_compute_difference of the same hollowed
// tooth and jaw, alternated A B A B A B in one process (the peer's time
// includes copying its inputs, which corefinement changes). Then the drag
// and wheel steps of the library tooth and the retention tool on the jaw with
// the antagonist clearance on, driven headless through the element protocol
// with the recording views of the test support: per-event milliseconds.

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/ZipKit.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/cast/CCastLibToothDlg.h"
#include "restorations/cast/CCastLibToothShapes.h"
#include "restorations/cast/CCastRetentionDlg.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffsetParallel.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// The highest point of the jaw seen from above on a 1 mm raster, and its triangle.
struct Top {
    float p[3] = {0, 0, 0};
    int triangle = -1;
};
Top HighestPoint(CObjTriMesh& jaw)
{
    Top top;
    top.p[2] = -1e9f;
    CORVAMeshGrid* grid = jaw.GetMeshGrid(jaw.GetAverageEdgeLength());
    for (float y = jaw.m_fBBox[2]; y <= jaw.m_fBBox[3]; y += 1.0f)
        for (float x = jaw.m_fBBox[0]; x <= jaw.m_fBBox[1]; x += 1.0f) {
            const float start[3] = {x, y, 100.0f}, down[3] = {0, 0, -1};
            float hit[3];
            int t = -1;
            grid->IntersectRay(start, down, t, hit, nullptr);
            if (t >= 0 && hit[2] > top.p[2]) {
                top.triangle = t;
                std::copy(hit, hit + 3, top.p);
            }
        }
    return top;
}

// The tooth as the tool places it: lowest point + 3 at the picked point.
CObjTriMesh PlacedTooth(const Top& top)
{
    CObjTriMesh tooth = orvena::test::tooth::ToothShape(3.5f, 3.0f, 5.0f, 100, 200);
    float c[3];
    tooth.GetCenter(c);
    const float lift = tooth.m_fBBox[4] + 3.0f;
    for (CORVAPt& p : tooth.m_vPoints) {
        p.x += top.p[0] - c[0];
        p.y += top.p[1] - c[1];
        p.z += top.p[2] - lift;
    }
    tooth.ComputeBoundingBox();
    tooth.UpdateNormals();
    return tooth;
}

void RunOk(CObjTriMesh& jaw, const CObjTriMesh& tooth, std::vector<double>& okRatios, std::vector<double>& subRatios)
{
    std::printf("tooth %d triangles, jaw %d triangles\n", tooth.GetNumTriangles(), jaw.GetNumTriangles());
    // The hollowed tooth of the tool's OK, for the subtraction alone and the peer.
    CObjTriMesh hollow(tooth);
    int okResult = 0, okTriangles = 0;
    auto ok = [&]() {
        CObjTriMesh result;
        const auto t0 = Clock::now();
        okResult = CCastLibToothDlg::BuildFinishedTooth(tooth, jaw, false, 0.5f, result);
        const double s = Seconds(t0);
        okTriangles = result.GetNumTriangles();
        return s;
    };
    // The wall alone, to hand the same hollowed tooth to both subtractions.
    {
        const auto t0 = Clock::now();
        CObjTriMesh work(tooth);
        CObjTriMesh inner;
        const std::vector<float> offsets(static_cast<size_t>(work.GetNumPoints()), -0.5f);
        CORVAOffsetParallel().OffsetMesh(work, inner, work.GetAverageEdgeLength(), offsets, -1.0f, 1.0f, 1, 1);
        CORVAMeshFunc().InvertOrientation(inner);
        hollow.AppendMesh(inner);
        hollow.ComputeBoundingBox();
        std::printf("wall offset %.3f s (%d inner triangles)\n", Seconds(t0), inner.GetNumTriangles());
    }
    int subResult = 0;
    auto sub = [&]() {
        CObjTriMesh a(hollow), result;
        const auto t0 = Clock::now();
        subResult = CORVABoole().Subtract(a, jaw, result);
        return Seconds(t0);
    };
#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    const Mesh cgalTooth = orvena::bench::ToSurfaceMesh<Mesh>(hollow);
    const Mesh cgalJaw = orvena::bench::ToSurfaceMesh<Mesh>(jaw);
    bool peerOk = true;
    size_t peerFaces = 0;
    auto peer = [&]() {
        const auto t0 = Clock::now();
        Mesh a = cgalTooth, b = cgalJaw, out;
        peerOk = PMP::corefine_and_compute_difference(a, b, out);
        const double s = Seconds(t0);
        peerFaces = out.number_of_faces();
        return s;
    };
    for (int round = 0; round < 3; ++round) {
        const double a = ok();
        const double b = sub();
        const double c = peer();
        std::printf(
            "round %d: OK %.3f s (%d, %d triangles), Subtract of the whole jaw %.3f s (%d), "
            "corefine_and_compute_difference %.3f s (%s, %zu faces)\n",
            round, a, okResult, okTriangles, b, subResult, c, peerOk ? "ok" : "failed", peerFaces);
        okRatios.push_back(a / c);
        subRatios.push_back(b / c);
    }
#else
    for (int round = 0; round < 3; ++round)
        std::printf("round %d: OK %.3f s (%d), Subtract %.3f s (%d)\n", round, ok(), okResult, sub(), subResult);
    std::printf("CGAL not available: no peer\n");
#endif
}

void WritePackageFile(orvena::test::ToolDocument& td, const CObjTriMesh& tooth)
{
    td.app.SetProgramFolder(std::filesystem::temp_directory_path() / "cast_tooth_bench");
    orvena::document::ZipWriter writer(td.app.m_Settings.GetPasswords().m_strSurfData);
    for (const auto& [name, bytes] : orvena::test::tooth::ToothPackageEntries(tooth))
        writer.AddEntry(name, bytes);
    std::vector<uint8_t> archive;
    writer.Finish(archive);
    std::filesystem::create_directories(td.app.GetProgramFolder());
    std::ofstream(td.app.GetProgramFolder() / "SurfData.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
}

struct Steps {
    orvena::bench::EventStats drag, wheel;
};

// One tool on the jaw with the antagonist over it and the clearance on:
// 60 turning, 60 shifting (or sliding) events and 20 wheel notches.
template <class Tool>
Steps RunSteps(const CObjTriMesh& jaw, const CObjTriMesh& tooth, const Top& top)
{
    orvena::test::ToolDocument td;
    WritePackageFile(td, tooth);
    td.app.m_Settings.m_fAlignFactor = 0.5f;
    const float cx = 0.5f * (jaw.m_fBBox[0] + jaw.m_fBBox[1]), cy = 0.5f * (jaw.m_fBBox[2] + jaw.m_fBBox[3]);
    td.views.Main().LookDownZ(cx, cy, 40.0f, 800, 800);
    auto* model = new CObjTriMesh(jaw);
    td.doc.AddObject(nullptr, model, 0);
    model->SetName("WorkModel");
    // The antagonist: the jaw turned upside down over it, 3 mm above its top.
    auto* antagonist = new CObjTriMesh(jaw);
    for (CORVAPt& p : antagonist->m_vPoints)
        p.z = 2.0f * top.p[2] + 3.0f - p.z;
    for (CORVAMeshTri& t : antagonist->m_vTriangles)
        std::swap(t.i1, t.i2);
    antagonist->UpdateNormals();
    antagonist->ComputeBoundingBox();
    td.doc.AddObject(nullptr, antagonist, 0);
    antagonist->SetName("Antagonist");
    auto* tool = new Tool;
    tool->SetObjectList({model});
    tool->Create(Tool::TemplateId);
    tool->OnObjectPicked(model, -1, top.triangle, top.p, MouseKeyLeft);
    tool->ToggleAntagonist();
    if (!tool->Clearance().IsOn())
        std::printf("  (the clearance did not come on)\n");
    std::vector<double> drag, wheel;
    const auto timed = [](std::vector<double>& into, auto&& f) {
        const auto t0 = Clock::now();
        f();
        into.push_back(1000.0 * Seconds(t0));
    };
    tool->OnDragBegin(400, 400);
    for (int i = 1; i <= 60; ++i)
        timed(drag, [&] { tool->OnDragMove(400 + 2 * i, 400 + i, MouseKeyLeft); });
    tool->OnDragEnd(520, 460);
    tool->OnDrag2Begin(400, 400);
    for (int i = 1; i <= 60; ++i)
        timed(drag, [&] { tool->OnDrag2Move(400 + (i % 10), 400 - (i % 7), MouseKeyRight); });
    tool->OnDrag2End(400, 400);
    for (int i = 0; i < 20; ++i)
        timed(wheel, [&] { tool->OnMouseWheel(i % 2 ? MouseKeyControl : 0, i % 4 < 2 ? 120 : -120, 0, 0); });
    tool->OnBnClickedCancel();
    return {orvena::bench::SummariseEvents(drag), orvena::bench::SummariseEvents(wheel)};
}

}   // namespace

int main()
{
    orvena::bench::PrintLoad("at start");
    CObjTriMesh jaw = orvena::bench::MakeClosedJaw(orvena::bench::kJawTriangles);
    jaw.UpdateNormals();
    jaw.ComputeBoundingBox();
    const Top top = HighestPoint(jaw);
    const CObjTriMesh tooth = PlacedTooth(top);
    std::vector<double> okRatios, subRatios;
    RunOk(jaw, tooth, okRatios, subRatios);
    const Steps toothSteps =
        RunSteps<CCastLibToothDlg>(jaw, orvena::test::tooth::ToothShape(3.5f, 3.0f, 5.0f, 100, 200), top);
    const Steps retentionSteps =
        RunSteps<CCastRetentionDlg>(jaw, orvena::test::tooth::ToothShape(3.5f, 3.0f, 5.0f, 100, 200), top);
    std::printf("tooth drag ms: median %.2f p95 %.2f max %.2f; wheel: median %.2f p95 %.2f max %.2f\n",
                toothSteps.drag.median, toothSteps.drag.p95, toothSteps.drag.max, toothSteps.wheel.median,
                toothSteps.wheel.p95, toothSteps.wheel.max);
    std::printf("retention drag ms: median %.2f p95 %.2f max %.2f; wheel: median %.2f p95 %.2f max %.2f\n",
                retentionSteps.drag.median, retentionSteps.drag.p95, retentionSteps.drag.max,
                retentionSteps.wheel.median, retentionSteps.wheel.p95, retentionSteps.wheel.max);
    std::printf("peak memory %.0f MB\n", orvena::bench::PeakMb());
    std::printf("ratios:\n");
    if (!okRatios.empty()) {
        std::printf("  tooth OK (offset + subtraction) / CGAL difference, median of 3: %.3f (goal <= 0.5)\n",
                    orvena::bench::Median(okRatios));
        std::printf("  Subtract of the whole jaw / CGAL difference, median of 3: %.3f (for information)\n",
                    orvena::bench::Median(subRatios));
    }
    std::printf("  tooth drag step p95 / 16 ms: %.3f\n", toothSteps.drag.p95 / 16.0);
    std::printf("  tooth wheel step p95 / 16 ms: %.3f\n", toothSteps.wheel.p95 / 16.0);
    std::printf("  retention drag step p95 / 16 ms: %.3f\n", retentionSteps.drag.p95 / 16.0);
    std::printf("  retention wheel step p95 / 16 ms: %.3f\n", retentionSteps.wheel.p95 / 16.0);
    orvena::bench::PrintLoad("at end");
    return 0;
}
