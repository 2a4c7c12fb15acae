// The glue tool's preparation-line uncovering on a generated crown of about
// 60 k triangles (cement layer and coping glued) with a neighbouring
// preparation line of 1000 points that runs through the crown's wall: the
// stage times of UncoverPrepLine, then its subtraction of the band
// (CORVABoole::Subtract) against CGAL's
// PMP::corefine_and_compute_difference of the same meshes, alternated
// A B A B A B in one process (the peer's time includes copying its inputs,
// which corefinement changes). Last, GlueCaseFile over ten generated case
// files: seconds per case and the connector levels reached.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/BridgeCases.h"
#include "volume/booleans/CORVABoole.h"

#ifdef ORVENA_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

#include "CgalSupport.h"
#endif

namespace {

using orvena::bench::Clock;
using orvena::bench::Seconds;
using orvena::test::BridgeVariant;

// Turns one generated element into a mesh with its bounding box filled in. MeshStump also hands
// back a border cloud, which is dropped here because the callers glue the meshes without it.
void MeshLayer(const orvena::test::BridgeElement& element, CObjTriMesh& mesh)
{
    CObjPtCloud cloud, border;
    element.ToCloud(cloud);
    CTovak_Tools tools;
    tools.MeshStump(cloud, mesh, border);
    mesh.ComputeBoundingBox();
}

// The neighbour's preparation line: a circle of radius 3 about (6, 0) at
// z = 1, whose stretch near x = 3 runs inside the crown's wall above its
// margin (z = 0).
CObjPtCloud MakeNeighbourLine()
{
    CObjPtCloud line;
    // The angle stops one step short of a full turn, so the first point isn't repeated and the
    // line counts as closed by its use. Point 500 has angle pi and lands at about (3, 0, 1), the
    // place nearest the crown's axis.
    for (int i = 0; i < 1000; ++i) {
        const double a = 2.0 * M_PI * i / 1000;
        CORVAPt p;
        p.x = 6.0f + 3.0f * static_cast<float>(std::cos(a));
        p.y = 3.0f * static_cast<float>(std::sin(a));
        p.z = 1.0f;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

// Shifts the points in place. The direction isn't normalised, so distance counts in lengths of
// that vector, and a negative distance goes the opposite way. The cloud's bounding box isn't
// brought up to date.
void Move(CObjPtCloud& cloud, const float* direction, float distance)
{
    for (CORVAPt& p : cloud.m_vPoints) {
        p.x += distance * direction[0];
        p.y += distance * direction[1];
        p.z += distance * direction[2];
    }
}

// The band of UncoverPrepLine built step by step, with the time of each step.
bool BuildBand(CTovak_GlueTool& tool, CObjTriMesh& crown, const CObjPtCloud& line, float offset, CObjTriMesh& band)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    auto t0 = Clock::now();
    CObjPtCloud resampled;
    // The resampling fixes the count at 1000, which the stage line below relies on when it prints
    // the hidden points as a share of 1000.
    CORVAPtCloudFunc().ResampleClosedPolylineByCount(line, resampled, 1000);
    // The line is lifted by 0.1 along up before the search, so a point at z = 1 is tested at z =
    // 1.1.
    Move(resampled, up, 0.1f);
    CObjPtCloud hidden;
    // Drops any grid the crown still holds from the UncoverPrepLine run before, so that the time
    // of the hidden part doesn't profit from it.
    crown.DeleteMeshGrid();
    const int found = tool.FindHiddenPart(resampled, up, crown, hidden);
    const double hiddenSeconds = Seconds(t0);
    // A failed search and a line with no hidden point end the same way: there is nothing to loft,
    // and no stage line is printed.
    if (found != 0 || hidden.GetNumPoints() == 0)
        return false;
    t0 = Clock::now();
    // OffsetHiddenPart fills side, so it may be read only after the call has returned 0. The
    // neighbour curve is an output that the band doesn't use.
    float side[3];
    CObjPtCloud offsetCurve, neighbourCurve;
    if (tool.OffsetHiddenPart(hidden, offset, up, nullptr, side, offsetCurve, neighbourCurve) != 0)
        return false;
    // This must follow OffsetHiddenPart, which needs the unmoved points and supplies side. The
    // step of 0.5 against side widens the band on the side away from the offset curve.
    Move(hidden, side, -0.5f);
    // The lower curves are copied after the move above, so they lie straight below the upper ones.
    // The drop of 5 takes a hidden point from z = 1.1 to about -3.9, well under the margin at z =
    // 0.
    CObjPtCloud lowOuter = offsetCurve, lowHidden = hidden;
    Move(lowOuter, up, -5.0f);
    Move(lowHidden, up, -5.0f);
    const double offsetSeconds = Seconds(t0);
    t0 = Clock::now();
    std::vector<int> rings;
    // The order of the curves walks round the band's cross-section: upper hidden, upper offset,
    // lower offset, lower hidden. Swapping two of them would make the walls cross.
    tool.LoftCurves({&hidden, &offsetCurve, &lowOuter, &lowHidden}, rings, band);
    const double loftSeconds = Seconds(t0);
    std::printf("stages: hidden part %.4f s (%d of 1000 points), offset %.4f s, loft %.4f s (%d triangles, rings",
                hiddenSeconds, hidden.GetNumPoints(), offsetSeconds, loftSeconds, band.GetNumTriangles());
    for (const int r : rings)
        std::printf(" %d", r);
    std::printf(")\n");
    // A loft without triangles counts as no band, although its stage times have been printed by
    // then.
    return band.GetNumTriangles() > 0;
}

// Appends one ratio per round to ratios. Without CGAL, or when the crown or the band can't be
// made, the vector stays empty and main leaves out the median line.
void UncoverBench(std::vector<double>& ratios)
{
    const orvena::test::BridgeSize size{170, 90, 24};
    CObjTriMesh cement, coping, crown;
    MeshLayer(orvena::test::MakeCement(0.0f, size), cement);
    // Both layers come from the same mesher. The cement is turned before gluing so that the two
    // walls of the glued crown face opposite ways, as a closed shell needs.
    CORVAMeshFunc().InvertOrientation(cement);
    MeshLayer(orvena::test::MakeCoping(0.0f, size), coping);
    CTovak_GlueTool tool;
    if (tool.GlueCementToCoping(cement, coping, crown) != 0) {
        std::printf("crown could not be glued\n");
        return;
    }
    // The box is computed anew because the glued crown is a new mesh, not one that went through
    // MeshLayer.
    crown.ComputeBoundingBox();
    std::printf("crown: %d triangles\n", crown.GetNumTriangles());
    const CObjPtCloud line = MakeNeighbourLine();

    {
        CObjTriMesh result;
        const float up[3] = {0.0f, 0.0f, 1.0f};
        // The clock covers the call alone; the bounding box and the costly self-intersection count
        // come after it has been read.
        const auto t0 = Clock::now();
        const int rc = tool.UncoverPrepLine(crown, line, up, nullptr, 0.5f, result);
        const double seconds = Seconds(t0);
        result.ComputeBoundingBox();
        std::printf("UncoverPrepLine: %d, %.3f s, %d triangles, self-intersecting %d\n", rc, seconds,
                    result.GetNumTriangles(), CORVAMeshFunc().FindSelfIntersections(result, nullptr));
    }
    // The offset of 0.5 is the one given to UncoverPrepLine above, so the subtraction is measured
    // on a band built with the same setting.
    CObjTriMesh band;
    if (!BuildBand(tool, crown, line, 0.5f, band)) {
        std::printf("no band\n");
        return;
    }
    int ourTriangles = 0, ourResult = -1;
    // Returns the seconds of one subtraction and leaves its return code and triangle count in the
    // captured variables. The count is taken after the clock has been read.
    auto ours = [&]() {
        CObjTriMesh result;
        const auto t0 = Clock::now();
        ourResult = CORVABoole().Subtract(crown, band, result);
        const double seconds = Seconds(t0);
        ourTriangles = result.GetNumTriangles();
        return seconds;
    };
    {
        // The subtraction's own stopwatch lines, once.
        GetMonitor()->m_bLogging = true;
        const orvena::bench::LoggedCall run = orvena::bench::TimeLogged([&]() {
            CObjTriMesh result;
            return CORVABoole().Subtract(crown, band, result);
        });
        // Logging goes off again before the rounds, so that writing stopwatch lines doesn't add to
        // the times compared with the peer.
        GetMonitor()->m_bLogging = false;
        std::printf("Subtract %.3f s, its stages:\n", run.seconds);
        orvena::bench::PrintStages(run.log);
    }
#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    // The conversion happens once and outside the clock; the two const meshes are the masters from
    // which peer() draws fresh copies.
    const Mesh cgalCrown = orvena::bench::ToSurfaceMesh<Mesh>(crown);
    const Mesh cgalBand = orvena::bench::ToSurfaceMesh<Mesh>(band);
    size_t peerFaces = 0;
    bool peerOk = true;
    auto peer = [&]() {
        const auto t0 = Clock::now();
        Mesh a = cgalCrown, b = cgalBand, out;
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
        // A ratio below 1 means Subtract was faster: 0.2 s against 0.5 s gives 0.4, which meets
        // the goal of 0.5.
        ratios.push_back(a / b);
    }
#else
    for (int round = 0; round < 3; ++round)
        std::printf("round %d: Subtract %.3f s (%d, %d triangles)\n", round, ours(), ourResult, ourTriangles);
    std::printf("CGAL not available: no peer\n");
#endif
}

// Ten case files of three-unit bridges and crown-pontic pairs in every
// variant, units of 30 to 60 k triangles, glued one by one as the batch
// run glues them.
void CaseFilesBench()
{
    // The process id in the folder name keeps two benches running at once from overwriting or
    // deleting each other's case files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("orvena-uncover-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const orvena::test::BridgeSize size{160, 95, 60};
    const BridgeVariant variants[] = {BridgeVariant::Separated, BridgeVariant::Touching, BridgeVariant::Overlapping,
                                      BridgeVariant::Corrupt};
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        // The variants go round in fours. Bridges 0 to 5 take all four and then the first two
        // again; pairs 6 to 9 begin with Overlapping and Corrupt, then Separated and Touching, so
        // both kinds of case meet every variant.
        const BridgeVariant variant = variants[i % 4];
        const orvena::test::BridgeCase bridge = i < 6 ? orvena::test::MakeThreeUnitBridge(variant, size)
                                                      : orvena::test::MakeCrownAndPontic(variant, size);
        const std::string path = (folder / ("case" + std::to_string(i) + ".den")).string();
        // A case that can't be written is left out, so the median may cover fewer than ten; the
        // last line prints the real number.
        if (orvena::test::WriteCaseFile(bridge, path))
            paths.push_back(path);
    }
    CORVADoc doc;
    // The override is declared after doc and so ends before it, which keeps its pointer valid for
    // its whole life.
    CORVAAfxObject::ScopedOverride record{&doc, nullptr, nullptr};
    std::vector<double> seconds;
    for (const std::string& path : paths) {
        // A new tool and report for each file keep levels or settings of one case from reaching
        // the next.
        CTovak_GlueTool tool;
        tool.m_pDoc = &doc;
        CTovak_GlueTool::GlueBridgeReport report;
        const auto t0 = Clock::now();
        const int rc = tool.GlueCaseFile(path, false, &report);
        seconds.push_back(Seconds(t0));
        std::printf("GlueCaseFile %s: %d, %.3f s; levels", CTovak_GlueTool::CaseBaseName(path).c_str(), rc,
                    seconds.back());
        // The loop runs over the levels but also reads connectorStatus, so the two vectors must
        // run in parallel, one status for each level.
        for (size_t k = 0; k < report.connectorLevels.size(); ++k)
            std::printf(" %s %d", report.connectorStatus[k].c_str(), report.connectorLevels[k]);
        std::printf("\n");
        // Empties the shared document, outside the clock, so that the next case doesn't start
        // among objects of this one.
        doc.GetObjects().DeleteAll();
    }
    // With an error code the removal doesn't throw on a file system error, and the summary below
    // is still printed.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::printf("GlueCaseFile: median %.3f s per case over %zu cases\n", orvena::bench::Median(seconds),
                seconds.size());
}

}   // namespace

int main()
{
    orvena::bench::PrintLoad("at start");
    // Lives until main returns. UncoverBench switches logging on for one call in between and sets
    // it back to off itself.
    const ScopedLoggingOff quiet(GetMonitor());
    std::vector<double> ratios;
    UncoverBench(ratios);
    CaseFilesBench();
    if (!ratios.empty())
        std::printf("median ratio Subtract / corefine_and_compute_difference: %.2f (goal <= 0.5)\n",
                    orvena::bench::Median(ratios));
    orvena::bench::PrintLoad("at end");
    return 0;
}
