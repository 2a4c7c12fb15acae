// The connector tool's OK difference: a connector of the default area
// between two crown caps 2 mm apart (spheres of about 150 k triangles each,
// 300 k for the target), its ends closed as OK closes them, minus the target
// with CORVABoole::Subtract against CGAL's
// PMP::corefine_and_compute_difference of the same meshes, alternated
// A B A B A B in one process (the peer's time includes copying its inputs,
// which corefinement changes). Also the build of the connector itself and
// the self-intersecting pairs of our result rounded to float, as an STL
// holds it. The median ratio and the load average are printed last.

#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastConnectorDlg.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "volume/booleans/CORVABoole.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;

// Shifts the sphere only along x. With radius 4, centres at -5 and 5 put the facing surfaces at x
// = -5 + 4 = -1 and 5 - 4 = 1, which gives the 2 mm gap. The pick points in main rely on these
// numbers.
CObjTriMesh Cap(float cx)
{
    // About 2 x 270 x 280 = 151,200 triangles, so the two caps together make the 300 k target.
    CObjTriMesh cap = orvena::test::MakeSphere(270, 280, 4.0f);
    for (CORVAPt& p : cap.m_vPoints)
        p.x += cx;
    cap.UpdateNormals();
    // The points were moved directly, so the box has to be computed again from the new
    // coordinates.
    cap.ComputeBoundingBox();
    return cap;
}

#ifdef ORVENA_HAVE_CGAL
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Each coordinate is cast to float and stored back as a double, which holds a float exactly. The
// predicates therefore judge the rounded positions, including crossings that the rounding itself
// creates.
size_t FloatSelfIntersections(const CObjTriMesh& ours)
{
    Mesh mesh = orvena::bench::ToSurfaceMesh<Mesh>(ours);
    for (Mesh::Vertex_index v : mesh.vertices()) {
        const Kernel::Point_3 p = mesh.point(v);
        mesh.point(v) = Kernel::Point_3(static_cast<float>(p.x()), static_cast<float>(p.y()),
                                        static_cast<float>(p.z()));
    }
    std::vector<std::pair<Mesh::Face_index, Mesh::Face_index>> pairs;
    PMP::self_intersections(mesh, std::back_inserter(pairs));
    return pairs.size();
}
#endif

}   // namespace

// Returns 1 only when the connector can't be built. A missed goal or a failed difference shows in
// the printed lines, not in the exit code.
int main()
{
    orvena::bench::PrintLoad("at start");
    const ScopedLoggingOff quiet(GetMonitor());
    orvena::test::ToolDocument td;
    td.app.m_Settings.m_nStoreDimensions = 0;
    auto* left = new CObjTriMesh(Cap(-5.0f));
    auto* right = new CObjTriMesh(Cap(5.0f));
    td.doc.AddObject(nullptr, left, 0);
    td.doc.AddObject(nullptr, right, 0);
    // The tool gets this local's address, so it must stay alive for as long as the tool is in use.
    CObjTriMesh target;
    CORVAMeshFunc().MergeMeshes({left, right}, target);
    target.UpdateNormals();
    target.ComputeBoundingBox();

    auto* tool = new CCastConnectorDlg;
    tool->SetObjectList({left, right, &target});
    tool->Create(CCastConnectorDlg::TemplateId);
    // The points where the two caps face each other on the line between their centres; they must
    // move with the radius and offsets given to Cap.
    const float p0[3] = {-1.0f, 0.0f, 0.0f}, p1[3] = {1.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(left, -1, 0, p0, MouseKeyShift);
    tool->OnObjectPicked(right, -1, 0, p1, MouseKeyShift);
    if (!tool->IsValid() || !tool->GetElement()) {
        std::printf("the connector could not be built\n");
        return 1;
    }
    std::vector<double> builds;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        tool->RebuildConnector();
        builds.push_back(Seconds(t0) * 1000.0);
    }
    // Holes are filled in a copy, so the tool's own element keeps its open ends. The line printed
    // next mixes the two: vertices of the open element, triangles of the closed copy.
    CObjTriMesh closed = *tool->GetElement();
    CCastConnectorDlg::FillAllHoles(closed);
    std::printf("connector: %d vertices, %d triangles closed; build median %.2f ms; target %d triangles\n",
                tool->GetElement()->GetNumPoints(), closed.GetNumTriangles(), orvena::bench::Median(builds),
                target.GetNumTriangles());

    int ourResult = -1, ourTriangles = 0;
    CObjTriMesh lastResult;
    // The clock stops before the triangle count and the copy into lastResult, so neither counts as
    // subtraction time.
    auto ours = [&]() {
        CObjTriMesh result;
        const auto t0 = Clock::now();
        // Connector first, target second: the peer's difference takes its operands in the same
        // order, otherwise the ratio would compare different solids.
        ourResult = CORVABoole().Subtract(closed, target, result);
        const double seconds = Seconds(t0);
        ourTriangles = result.GetNumTriangles();
        lastResult = result;
        // Logging is on for this one call only and goes off again before the rounds, so that
        // writing the log doesn't weigh on their times. This run doesn't enter the ratios.
        return seconds;
    };
    {
        // The subtraction's own stopwatch lines, once.
        GetMonitor()->m_bLogging = true;
        const orvena::bench::LoggedCall run = orvena::bench::TimeLogged([&]() {
            CObjTriMesh result;
            return CORVABoole().Subtract(closed, target, result);
        });
        GetMonitor()->m_bLogging = false;
        std::printf("Subtract %.3f s, its stages:\n", run.seconds);
        orvena::bench::PrintStages(run.log);
    }
    std::vector<double> ratios;
#ifdef ORVENA_HAVE_CGAL
    // Converted once, outside the timing. These meshes stay const, and each peer call works on
    // fresh copies, so every round starts from the same input.
    const Mesh cgalConnector = orvena::bench::ToSurfaceMesh<Mesh>(closed);
    const Mesh cgalTarget = orvena::bench::ToSurfaceMesh<Mesh>(target);
    size_t peerFaces = 0;
    bool peerOk = true;
    auto peer = [&]() {
        const auto t0 = Clock::now();
        Mesh a = cgalConnector, b = cgalTarget, out;
        peerOk = PMP::corefine_and_compute_difference(a, b, out);
        const double seconds = Seconds(t0);
        peerFaces = out.number_of_faces();
        return seconds;
    };
    for (int round = 0; round < 3; ++round) {
        const double a = ours();
        const double b = peer();
        std::printf("round %d: Subtract %.3f s (%d, %d triangles), corefine_and_compute_difference %.3f s (%s, %zu)\n",
                    round, a, ourResult, ourTriangles, b, peerOk ? "ok" : "failed", peerFaces);
        // Each ratio pairs two neighbouring runs, so a change in machine load tends to hit both.
        // With ratios of 0.4, 0.5 and 0.9 the median is 0.5, and the one slow round doesn't decide
        // the figure.
        ratios.push_back(a / b);
    }
    // Checks the result that the last round left in lastResult.
    std::printf("self-intersecting pairs of our result in float: %zu\n", FloatSelfIntersections(lastResult));
#else
    for (int round = 0; round < 3; ++round)
        std::printf("round %d: Subtract %.3f s (%d, %d triangles)\n", round, ours(), ourResult, ourTriangles);
    std::printf("CGAL not available: no peer\n");
#endif
    tool->OnCancel();
    // Without CGAL no ratio was collected, and there is no median to print.
    if (!ratios.empty())
        std::printf("median ratio Subtract / corefine_and_compute_difference: %.2f (goal <= 0.5)\n",
                    orvena::bench::Median(ratios));
    orvena::bench::PrintLoad("at end");
    return 0;
}
