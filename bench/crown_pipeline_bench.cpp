// The bridge glue pipeline on generated three-unit bridges with units of
// 30 to 60 k triangles (a crown's cement and coping 60 k, the pontic 30 k):
// first the pipeline's unions (crown with crown, then the two crowns with
// the pontic, as GlueBridge unites them) by
// CORVAGlueing::MergeAlongIntersection against CGAL's
// PMP::corefine_and_compute_union of the same pairs, alternated A B A B A B
// in one process (the peer's time includes copying its inputs, which
// corefinement changes); then whole GlueBridge runs of every variant with
// their stage times and connector levels.

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "support/BridgeCases.h"
#include "volume/booleans/CORVAGlueing.h"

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

// One size for every case built here, so the union timing and the variant runs all work on bridges
// of the same resolution.
const orvena::test::BridgeSize BenchSize{160, 95, 60};

// The case's elements meshed as the case-file loader meshes them (cement
// layers inverted), named "<n>_<Kind>" and in the pipeline's order.
struct BridgeMeshes {
    // Owns the meshes that elements points into, so a copy of this struct would still point at the
    // original's meshes. Pass it by reference and keep it alive while elements is in use.
    std::vector<CObjTriMesh> meshes;
    std::vector<CObjTriMesh*> elements;
    std::vector<int> kinds;

    explicit BridgeMeshes(BridgeVariant variant)
    {
        const orvena::test::BridgeCase bridge = orvena::test::MakeThreeUnitBridge(variant, BenchSize);
        // Sized once, before any address is taken: growing the vector inside the loop would move
        // the meshes and leave dangling pointers in elements.
        meshes.resize(bridge.elements.size());
        CTovak_Tools tools;
        CORVAMeshFunc meshFunc;
        // Indexed by the element's code, hence the empty strings that fill the places of codes 0
        // and 3.
        static const char* kinds[] = {"", "Cement", "Coping", "", "Pontic", "Connector"};
        for (size_t i = 0; i < meshes.size(); ++i) {
            const orvena::test::BridgeElement& element = bridge.elements[i];
            CObjPtCloud cloud, border;
            element.ToCloud(cloud);
            CObjTriMesh& mesh = meshes[i];
            if (element.code == orvena::test::ConnectorCode)
                tools.MeshConnector(cloud, mesh);
            else if (element.code == orvena::test::PonticCode)
                tools.MeshPontic(cloud, mesh, border);
            else
                tools.MeshStump(cloud, mesh, border);
            if (element.code == orvena::test::CementCode)
                meshFunc.InvertOrientation(mesh);
            // The number is the element's place in the generated case, taken before the sort
            // below, so it need not match its index in elements.
            mesh.SetName("bench_" + std::to_string(i) + "_" + kinds[element.code]);
            mesh.ComputeBoundingBox();
            elements.push_back(&mesh);
        }
        // Reorders the pointers, not the meshes, and gives the kinds that GlueBridge later takes
        // along with them. The this-> is needed because the static name table above hides the
        // member.
        CTovak_GlueTool().SortBridgeElements(elements, this->kinds);
    }
};

// The pairs the pipeline unites: crown 1 with crown 2, then their union
// with the pontic.
struct UnionPairs {
    CObjTriMesh crown1, crown2, pontic, crowns;
};

void BuildPairs(BridgeMeshes& bridge, UnionPairs& pairs)
{
    CTovak_GlueTool tool;
    // The fixed indices rely on the sorted order of a three-unit bridge: 0 and 1 make crown 1, 3
    // and 4 make crown 2, and 6 is the pontic. Another layout or sort order needs new indices
    // here.
    tool.GlueCementToCoping(*bridge.elements[0], *bridge.elements[1], pairs.crown1);
    tool.GlueCementToCoping(*bridge.elements[3], *bridge.elements[4], pairs.crown2);
    pairs.pontic = *bridge.elements[6];
    // United ahead of the timing, so that the second union starts from this same mesh in our run
    // and in the peer's.
    CORVAGlueing().MergeAlongIntersection(pairs.crowns, pairs.crown1, pairs.crown2);
}

void PrintRun(const char* name, BridgeMeshes& bridge)
{
    CTovak_GlueTool tool;
    CObjTriMesh result;
    uint8_t selfIntersects = 0;
    CTovak_GlueTool::GlueBridgeReport report;
    const auto t0 = Clock::now();
    const int rc = tool.GlueBridge(bridge.elements, bridge.kinds, 7.0f, result, selfIntersects, &report);
    // Read before any printing, so the total covers the GlueBridge call alone. Meshing the
    // elements is outside it too.
    const double seconds = Seconds(t0);
    std::printf(
        "GlueBridge %-11s: %d, %.3f s (neighbour test %.3f, crowns %.3f, unions %.3f, connectors %.3f, "
        "repair %.3f), %d triangles, self-intersecting %d; levels",
        name, rc, seconds, report.secondsNeighbourTest, report.secondsCrowns, report.secondsUnions,
        report.secondsConnectors, report.secondsRepair, result.GetNumTriangles(), selfIntersects);
    // Status and level are parallel lists, one pair for each connector, so both are read with the
    // same index.
    for (size_t k = 0; k < report.connectorLevels.size(); ++k)
        std::printf(" %s %d", report.connectorStatus[k].c_str(), report.connectorLevels[k]);
    std::printf("\n");
}

}   // namespace

int main()
{
    orvena::bench::PrintLoad("at start");
    const ScopedLoggingOff quiet(GetMonitor());

    BridgeMeshes touching(BridgeVariant::Touching);
    UnionPairs pairs;
    BuildPairs(touching, pairs);
    std::printf("units: crowns %d and %d triangles, pontic %d, crowns united %d\n", pairs.crown1.GetNumTriangles(),
                pairs.crown2.GetNumTriangles(), pairs.pontic.GetNumTriangles(), pairs.crowns.GetNumTriangles());

    int ourTriangles[2] = {0, 0};
    // Returns the seconds for both unions together. The results are fresh meshes in each call, and
    // their triangle counts are read only after the clock has stopped.
    auto ours = [&]() {
        const auto t0 = Clock::now();
        CObjTriMesh first, second;
        CORVAGlueing().MergeAlongIntersection(first, pairs.crown1, pairs.crown2);
        // Takes the prepared crowns, not first, so this step does not depend on the result just
        // computed and has the same input as the peer's second union.
        CORVAGlueing().MergeAlongIntersection(second, pairs.crowns, pairs.pontic);
        const double seconds = Seconds(t0);
        ourTriangles[0] = first.GetNumTriangles();
        ourTriangles[1] = second.GetNumTriangles();
        return seconds;
    };
#ifdef ORVENA_HAVE_CGAL
    using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
    using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
    namespace PMP = CGAL::Polygon_mesh_processing;
    // Converted once, outside the timing. These stay const, and each round works on copies of
    // them.
    const Mesh c1 = orvena::bench::ToSurfaceMesh<Mesh>(pairs.crown1);
    const Mesh c2 = orvena::bench::ToSurfaceMesh<Mesh>(pairs.crown2);
    const Mesh cc = orvena::bench::ToSurfaceMesh<Mesh>(pairs.crowns);
    const Mesh cp = orvena::bench::ToSurfaceMesh<Mesh>(pairs.pontic);
    size_t peerFaces[2] = {0, 0};
    bool peerOk = true;
    auto peer = [&]() {
        const auto t0 = Clock::now();
        Mesh a = c1, b = c2, first;
        // The call stands before the && so that it still runs after an earlier failure; the other
        // way round, short-circuiting would skip the work and make the round look fast. Once
        // false, peerOk stays false through all rounds.
        peerOk = PMP::corefine_and_compute_union(a, b, first) && peerOk;
        Mesh c = cc, d = cp, second;
        peerOk = PMP::corefine_and_compute_union(c, d, second) && peerOk;
        const double seconds = Seconds(t0);
        peerFaces[0] = first.number_of_faces();
        peerFaces[1] = second.number_of_faces();
        return seconds;
    };
    std::vector<double> ratios;
    for (int round = 0; round < 3; ++round) {
        const double a = ours();
        const double b = peer();
        std::printf("round %d: unions ours %.4f s, corefine_and_compute_union %.4f s\n", round, a, b);
        // One ratio per round, from two runs made back to back, so a slow spell of the machine
        // tends to affect both sides. For example, 0.2 s against 0.5 s gives 0.4, which meets the
        // goal of 0.5.
        ratios.push_back(a / b);
    }
    // The counts are those of the last round, while the success flag covers every round.
    std::printf("union triangles: ours %d and %d, CGAL %zu and %zu (%s)\n", ourTriangles[0], ourTriangles[1],
                peerFaces[0], peerFaces[1], peerOk ? "both done" : "a union failed");
#else
    for (int round = 0; round < 3; ++round)
        std::printf("round %d: unions ours %.4f s\n", round, ours());
    std::printf("CGAL not available: no peer\n");
#endif

    for (BridgeVariant variant :
         {BridgeVariant::Separated, BridgeVariant::Touching, BridgeVariant::Overlapping, BridgeVariant::Corrupt}) {
        // Indexed by the enumerator's value, not by the position in the loop's list, so the names
        // must follow the values of BridgeVariant.
        static const char* names[] = {"touching", "separated", "overlapping", "corrupt"};
        // Meshed anew for each variant, the touching one included, so no run starts from meshes
        // that an earlier run or the union timing has used.
        BridgeMeshes bridge(variant);
        PrintRun(names[static_cast<int>(variant)], bridge);
    }
#ifdef ORVENA_HAVE_CGAL
    // Needs the same guard as the rounds above, since ratios exists only when the peer is built.
    std::printf("median ratio ours / corefine_and_compute_union: %.2f (goal <= 0.5)\n", orvena::bench::Median(ratios));
#endif
    orvena::bench::PrintLoad("at end");
    return 0;
}
