// The tray's border zone: beads swept along the rim loops, trimmed by the
// no-go area and united with the tray, the repair of the zone around them,
// and the beading no-go ring over the rim strip.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/RunBeside.h"
#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "tray/core/TrayFlaws.h"
#include "volume/booleans/CCastVolume.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace kerbix_tray {

int WeldShortEdges(CObjTriMesh& mesh, const std::vector<char>& held)
{
    const size_t nV = mesh.m_vPoints.size(), nT = mesh.m_vTriangles.size();
    const auto point = [&](int32_t v) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        return std::array<double, 3>{p.x, p.y, p.z};
    };
    const auto normal = [](const std::array<double, 3>& a, const std::array<double, 3>& b,
                           const std::array<double, 3>& c) {
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        return std::array<double, 3>{u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    };
    std::vector<std::vector<int32_t>> fan(nV);
    const auto ring = [&](int32_t v) {
        std::vector<int32_t> r;
        for (const int32_t t : fan[static_cast<size_t>(v)])
            for (int k = 0; k < 3; ++k)
                if (const int32_t w = mesh.m_vTriangles[static_cast<size_t>(t)].Corner(k); w != v)
                    r.push_back(w);
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
        return r;
    };
    for (size_t t = 0; t < nT; ++t)
        for (int k = 0; k < 3; ++k)
            fan[static_cast<size_t>(mesh.m_vTriangles[t].Corner(k))].push_back(static_cast<int32_t>(t));
    std::vector<std::pair<double, std::array<int32_t, 2>>> edges;
    const auto addShortEdges = [&](size_t t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        for (int k = 0; k < 3; ++k) {
            const int32_t a = tri.Corner(k), b = tri.Corner((k + 1) % 3);
            const std::array<double, 3> pa = point(a), pb = point(b);
            const double length = std::hypot(pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]);
            if (a < b && length < WeldEdge)
                edges.push_back({length, {a, b}});
        }
    };
    for (size_t t = 0; t < nT; ++t)
        addShortEdges(t);
    std::vector<char> touched, gone(nT, 0), beside(nV, 0), seen(nT, 0);
    std::vector<int32_t> besideList, seenList;
    int welded = 0;
    // Rounds: a weld leaves its neighbourhood to the next round, which sees
    // the mesh as the welds before it left it (an edge beside a welded one
    // may still be short). The vertices keep their indices until the end.
    for (;;) {
        // The short edges, shortest first.
        std::sort(edges.begin(), edges.end());
        if (held.size() == nV)
            touched = held;
        else
            touched.assign(nV, 0);
        int round = 0;
        for (const auto& [length, ends] : edges) {
            const int32_t s = ends[0], r = ends[1];
            if (touched[static_cast<size_t>(r)] || touched[static_cast<size_t>(s)])
                continue;
            std::vector<int32_t> on, opposite;
            for (const int32_t t : fan[static_cast<size_t>(r)]) {
                const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
                if (tri.CornerSlot(s) < 0)
                    continue;
                on.push_back(t);
                for (int k = 0; k < 3; ++k)
                    if (tri.Corner(k) != r && tri.Corner(k) != s)
                        opposite.push_back(tri.Corner(k));
            }
            if (on.size() != 2)
                continue;
            std::sort(opposite.begin(), opposite.end());
            const std::vector<int32_t> ringR = ring(r), ringS = ring(s);
            bool stale = false;
            for (const auto* around : {&ringR, &ringS})
                for (const int32_t w : *around)
                    stale = stale || touched[static_cast<size_t>(w)];
            std::vector<int32_t> common;
            std::set_intersection(ringR.begin(), ringR.end(), ringS.begin(), ringS.end(), std::back_inserter(common));
            if (stale || common != opposite)
                continue;
            bool turns = false;
            for (const int32_t t : fan[static_cast<size_t>(r)]) {
                const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
                if (tri.CornerSlot(s) >= 0)
                    continue;
                std::array<std::array<double, 3>, 3> before, after;
                for (int k = 0; k < 3; ++k) {
                    before[static_cast<size_t>(k)] = point(tri.Corner(k));
                    after[static_cast<size_t>(k)] = tri.Corner(k) == r ? point(s) : before[static_cast<size_t>(k)];
                }
                const std::array<double, 3> n0 = normal(before[0], before[1], before[2]),
                                            n1 = normal(after[0], after[1], after[2]);
                turns = turns || n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2] <= 0.0;
            }
            if (turns)
                continue;
            for (const int32_t t : on)
                gone[static_cast<size_t>(t)] = 1;
            for (const int32_t t : fan[static_cast<size_t>(r)]) {
                CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
                if (gone[static_cast<size_t>(t)])
                    continue;
                const int slot = tri.CornerSlot(r);
                tri = CORVAMeshTri(slot == 0 ? s : tri.i0, slot == 1 ? s : tri.i1, slot == 2 ? s : tri.i2);
            }
            for (const auto* around : {&ringR, &ringS})
                for (const int32_t w : *around)
                    touched[static_cast<size_t>(w)] = 1;
            touched[static_cast<size_t>(r)] = touched[static_cast<size_t>(s)] = 1;
            // The fans follow at once: only those of touched vertices change,
            // and no test of this round reads them.
            for (const int32_t t : fan[static_cast<size_t>(r)])
                if (!gone[static_cast<size_t>(t)])
                    fan[static_cast<size_t>(s)].push_back(t);
            fan[static_cast<size_t>(r)].clear();
            for (const int32_t v : {s, opposite[0], opposite[1]}) {
                std::vector<int32_t>& f = fan[static_cast<size_t>(v)];
                f.erase(std::remove_if(f.begin(), f.end(),
                                       [&](int32_t t) { return gone[static_cast<size_t>(t)] != 0; }),
                        f.end());
            }
            for (const auto* around : {&ringR, &ringS})
                for (const int32_t w : *around)
                    if (!beside[static_cast<size_t>(w)]) {
                        beside[static_cast<size_t>(w)] = 1;
                        besideList.push_back(w);
                    }
            for (const int32_t w : {r, s})
                if (!beside[static_cast<size_t>(w)]) {
                    beside[static_cast<size_t>(w)] = 1;
                    besideList.push_back(w);
                }
            ++round;
        }
        if (round == 0)
            break;
        welded += round;
        // The next round's short edges: no vertex moves, so a triangle no
        // weld changed keeps its edges, and one that holds a short edge has
        // an end of an edge listed now; a changed one has a corner beside a
        // weld. The triangles round those vertices, each once.
        for (const auto& entry : edges)
            besideList.insert(besideList.end(), entry.second.begin(), entry.second.end());
        edges.clear();
        for (const int32_t v : besideList)
            for (const int32_t t : fan[static_cast<size_t>(v)])
                if (!seen[static_cast<size_t>(t)]) {
                    seen[static_cast<size_t>(t)] = 1;
                    seenList.push_back(t);
                    addShortEdges(static_cast<size_t>(t));
                }
        for (const int32_t t : seenList)
            seen[static_cast<size_t>(t)] = 0;
        for (const int32_t v : besideList)
            beside[static_cast<size_t>(v)] = 0;
        seenList.clear();
        besideList.clear();
    }
    if (welded == 0)
        return 0;
    std::vector<CORVAMeshTri> kept;
    kept.reserve(nT);
    for (size_t t = 0; t < nT; ++t)
        if (!gone[t])
            kept.push_back(mesh.m_vTriangles[t]);
    mesh.m_vTriangles.swap(kept);
    mesh.RemoveUnusedVertices();
    mesh.DeleteMeshEdges();
    mesh.DeleteMeshGrid();
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals(false);
    return welded;
}

}   // namespace kerbix_tray

namespace {

using kerbix_tray::CornerCodesToVertices;
using kerbix_tray::SpacingGrid;

constexpr int ProcessingString = 204;
// The offset curves of the no-go strip lie this far beyond the bead (mm).
constexpr float StripMargin = 0.1f;
// A source point within max(3, 2 · distance) of an offset point tags it.
constexpr float MinTagSearch = 3.0f;
// Rim-zone repair: needle limit, cap and fold-over angles (150°), edge
// collapse and Laplacian rounds.
constexpr float NeedleLimit = 0.02f;
constexpr float CapAngle = 2.6179938f;
constexpr float FoldOverAngle = 2.617994f;
constexpr float CollapseFactor = 0.5f;
constexpr int ZoneLaplacianRounds = 10;
// Sweep lifts: the outer bead sits on the curve, the inner one half its
// thickness out.
constexpr float OuterLift = 0.0f;
constexpr float InnerLift = 0.5f;
// The beading no-go: clip tolerance and offset resolution in average edges.
constexpr float ClipToleranceFactor = 5.0f;
constexpr float RingResolutionFactor = 0.5f;

// Bead tag halves: bits 0-15 and 16-31.
uint32_t LowHalf(int32_t tag) { return static_cast<uint32_t>(tag) & 0xFFFFu; }
uint32_t HighHalf(int32_t tag) { return (static_cast<uint32_t>(tag) >> 16) & 0xFFFFu; }

enum class Side { Outward, Inward };

// Every edge in exactly two triangles, which run it in opposite directions:
// a closed, oriented 2-manifold.
bool IsClosedOrientedManifold(const CObjTriMesh& mesh)
{
    // Directed edges as (low, high, direction) keys, sorted: each undirected
    // edge must appear once each way.
    std::vector<uint64_t> edges;
    edges.reserve(3 * mesh.m_vTriangles.size());
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = static_cast<uint32_t>(t.Corner(k)), b = static_cast<uint32_t>(t.Corner((k + 1) % 3));
            const uint64_t low = std::min(a, b), high = std::max(a, b);
            edges.push_back((low << 33) | (high << 1) | (a < b ? 1u : 0u));
        }
    std::sort(edges.begin(), edges.end());
    if (edges.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < edges.size(); i += 2) {
        const uint64_t forward = edges[i], backward = edges[i + 1];
        // The same undirected edge once each way, and not a third time.
        if ((forward >> 1) != (backward >> 1) || (forward & 1u) == (backward & 1u) ||
            (i + 2 < edges.size() && (edges[i + 2] >> 1) == (forward >> 1)))
            return false;
    }
    return true;
}

// The flaws of `mesh` kept as the tray core's inspection cache keeps them:
// with the fingerprint of what an inspection reads (TrayFingerprint).
TrayInspection KeptInspection(const CObjTriMesh& mesh, const TrayFlaws& flaws)
{
    TrayInspection kept;
    kept.Keep(TrayFingerprint(mesh), mesh, 0, AllTrayChecks, flaws);
    return kept;
}

// The flaws of `mesh` after an edit: those of the mesh before it (`before`)
// while the edit changed nothing an inspection reads, else a new inspection.
TrayFlaws FlawsAfterEdit(const TrayInspection& before, const CObjTriMesh& mesh)
{
    if (before.Answers(TrayFingerprint(mesh), mesh, 0, AllTrayChecks))
        return before.For(AllTrayChecks);
    return InspectTray(mesh, 0, AllTrayChecks);
}

// Points of a step's result this near (mm) to a flaw the step made are held
// when it runs again; so many runs at most.
constexpr float HoldRadius = 1.5f;
constexpr int HoldRuns = 8;

// The flawed elements of `after` farther than TrayFlawNear from every flawed
// element of the same kind in `before`; false when `after` gained what has
// no place (a part or a handle) or could not be inspected.
bool NewFlawPoints(const TrayFlaws& before, const TrayFlaws& after, std::vector<std::array<float, 3>>& points)
{
    points.clear();
    if (after.failed || after.Get(TrayFlawKind::SeveralParts).count > before.Get(TrayFlawKind::SeveralParts).count ||
        after.handles != before.handles)
        return false;
    const float near2 = TrayFlawNear * TrayFlawNear;
    for (const TrayFlawKind kind : {TrayFlawKind::NotClosed, TrayFlawKind::NonManifoldEdges, TrayFlawKind::Misoriented,
                                    TrayFlawKind::Crossings, TrayFlawKind::Folds, TrayFlawKind::ThinMaterial})
        for (const auto& p : after.Get(kind).points) {
            bool known = false;
            for (const auto& q : before.Get(kind).points) {
                const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
                if (dx * dx + dy * dy + dz * dz <= near2) {
                    known = true;
                    break;
                }
            }
            if (!known)
                points.push_back(p);
        }
    return true;
}

// One repair step on `mesh` (whose flaws are `flaws`) that may not make the
// tray worse: step(input, held, output) runs it from `input` leaving the
// points flagged in `held` (by index; empty: none) as they are. Where the
// result has a flaw the mesh did not have, the points near it are held and
// the step runs again from the mesh; a result that still has a new flaw
// after HoldRuns runs is not kept. The flaws follow the mesh.
template <class Step>
void RunStepWithoutNewFlaws(CObjTriMesh& mesh, TrayFlaws& flaws, Step step)
{
    std::vector<char> held;
    std::vector<std::array<float, 3>> fresh;
    for (int run = 0; run < HoldRuns; ++run) {
        CObjTriMesh out;
        if (!step(mesh, held, out))
            return;
        const TrayFlaws outFlaws = InspectTray(out, 0, AllTrayChecks);
        if (!NewFlawPoints(flaws, outFlaws, fresh))
            return;

        if (fresh.empty()) {
            mesh.Clear();
            mesh.SwapGeometry(out);
            mesh.ComputeBoundingBox();
            flaws = outFlaws;
            return;
        }
        held.resize(mesh.m_vPoints.size(), 0);
        const float hold2 = HoldRadius * HoldRadius;
        for (size_t i = 0; i < mesh.m_vPoints.size(); ++i) {
            const CORVAPt& p = mesh.m_vPoints[i];
            for (const auto& f : fresh) {
                const float dx = p.x - f[0], dy = p.y - f[1], dz = p.z - f[2];
                if (dx * dx + dy * dy + dz * dz <= hold2) {
                    held[i] = 1;
                    break;
                }
            }
        }
    }
}

// Stage times: each End records the time since the last one under its
// label.
class BorderClock {
public:
    explicit BorderClock(std::vector<CORVAKerbixCore::StageTime>& times) : m_times(times) {}
    void End(const char* label)
    {
        const auto now = std::chrono::steady_clock::now();
        m_times.push_back({label, std::chrono::duration<double>(now - m_start).count()});
        m_start = now;
    }

private:
    std::vector<CORVAKerbixCore::StageTime>& m_times;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

}   // namespace

int CORVAKerbixCore::FinishInitialTrayBorder(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& outerBorder,
                                             CObjPtCloud& innerBorder, float innerThickness, float innerHeight,
                                             float outerSize, CObjTriMesh& result, CObjTriMesh& beadingNoGo)
{
    try {
        CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        if (app)
            app->SetStatusText(app->GetString(ProcessingString, "Processing..."), 0);

        // The strip's curves (for the beading no-go) are the borders as given
        // offset to either side. With threads to spare they are made beside
        // the beads and the repair, from copies: both read the same tray,
        // no-go area and borders and build search structures on them.
        const bool beside = orvena::core::CanRunBeside();
        std::vector<StageTime> offsetTimes;
        CObjPtCloud innerOffset, outerOffset;
        int stripResult = Success;
        CObjTriMesh stripTray, stripNoGo;
        CObjPtCloud stripOuter, stripInner;
        if (beside) {
            stripTray = tray;
            stripNoGo = noGo;
            stripOuter = outerBorder;
            stripInner = innerBorder;
        } else {
            BorderClock offsetClock(offsetTimes);
            stripResult = OffsetBorderCurves(tray, noGo, outerBorder, innerBorder, outerSize, innerHeight, innerOffset,
                                             outerOffset);
            offsetClock.End("strip curves");
            if (stripResult != Success)
                return Failure;
        }

        const int32_t innerTag = CCastVolume::PackProfileValues(innerThickness, innerHeight * 0.5f);
        for (CORVAPt& p : innerBorder.m_vPoints)
            p.tag = innerTag;
        const bool outerBead = outerSize >= MinOuterBeadSize;
        if (outerBead) {
            const int32_t outerTag = CCastVolume::PackProfileValues(outerSize * 0.5f, outerSize * 0.5f);
            for (CORVAPt& p : outerBorder.m_vPoints)
                p.tag = outerTag;
        }
        TrayFlaws flaws;
        int repaired = Failure;
        const auto repair = [&] {
            repaired = RepairBorderZone(tray, noGo, outerBead ? &outerBorder : nullptr, &innerBorder, outerSize * 0.5f,
                                        innerHeight * 0.5f, result, &flaws);
        };
        if (beside) {
            const auto strip = [&] {
                BorderClock offsetClock(offsetTimes);
                stripResult = OffsetBorderCurves(stripTray, stripNoGo, stripOuter, stripInner, outerSize, innerHeight,
                                                 innerOffset, outerOffset);
                offsetClock.End("strip curves beside");
            };
            if (!orvena::core::RunBeside(m_pMonitor, repair, strip))
                strip();
        } else {
            repair();
        }
        if (repaired < 0 || stripResult != Success)
            return Failure;
        m_vBorderStageTimes.insert(m_vBorderStageTimes.begin(), offsetTimes.begin(), offsetTimes.end());
        BorderClock clock(m_vBorderStageTimes);
        const int built = BuildBeadingNoGo(result, innerOffset, outerOffset, beadingNoGo);
        clock.End("beading no-go");
        // The tray's inspection answers the step's own (InspectResult) while
        // the tray is as it was inspected.
        if (built == Success)
            m_InitialTrayInspection.Keep(TrayFingerprint(result), result, 0, AllTrayChecks, std::move(flaws));
        return built;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::OffsetBorderCurves(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& outerBorder,
                                        CObjPtCloud& innerBorder, float outerSize, float innerHeight,
                                        CObjPtCloud& innerOffset, CObjPtCloud& outerOffset)
{
    try {
        CObjTriMesh sideMesh;
        noGo.CopyWithoutDeletedTriangles(sideMesh);
        sideMesh.ComputeBoundingBox();
        const float outerDistance = (outerSize < 0.0f ? innerHeight : outerSize) + StripMargin;
        if (OffsetBorderCurveOutward(tray, sideMesh, outerBorder, outerDistance, outerOffset) != Success)
            return Failure;
        if (OffsetBorderCurveInward(tray, sideMesh, innerBorder, innerHeight + StripMargin, innerOffset) != Success)
            return Failure;
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::RepairBorderZone(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud* outerBorder,
                                      CObjPtCloud* innerBorder, float outerDistance, float innerDistance,
                                      CObjTriMesh& result, TrayFlaws* flawsOut)
{
    try {
        m_vBorderStageTimes.clear();
        BorderClock clock(m_vBorderStageTimes);
        CObjTriMesh sideMesh;
        noGo.CopyWithoutDeletedTriangles(sideMesh);
        sideMesh.ComputeBoundingBox();
        CObjPtCloud outerOffset, innerOffset;
        if (outerBorder && OffsetBorderCurveOutward(tray, sideMesh, *outerBorder, outerDistance, outerOffset) != 0)
            return Failure;
        if (innerBorder && OffsetBorderCurveInward(tray, sideMesh, *innerBorder, innerDistance, innerOffset) != 0)
            return Failure;
        clock.End("bead curves");

        CObjTriMesh withOuter;
        CObjTriMesh* beaded = &tray;
        if (outerBorder) {
            if (AddOuterBead(tray, noGo, outerOffset, outerDistance, withOuter) != Success)
                return Failure;
            beaded = &withOuter;
        }
        clock.End("outer bead");
        if (innerBorder) {
            if (AddInnerBead(*beaded, noGo, innerOffset, innerDistance, result) != Success)
                return Failure;
        } else {
            result = *beaded;
        }
        clock.End("inner bead");

        // Each repair step keeps its edits only where they make no flaw the
        // tray had not (a crossing, a folded edge, material thinner than the
        // printer makes): the collapse folds triangles over on the bead's
        // narrow faces, and ten rounds of neighbour means on the collapsed
        // mesh round the rim under the inner bead away and leave the bead's
        // crest a knife edge.
        TrayFlaws flaws = InspectTray(result, 0, AllTrayChecks);
        CORVAMeshFunc meshFunc;
        RunStepWithoutNewFlaws(result, flaws, [&](CObjTriMesh& input, const std::vector<char>& held, CObjTriMesh& out) {
            // No collapse that turns a triangle over, no flip across a crease.
            CORVAMeshFunc::NeedleCapRefusals refusals;
            refusals.heldPoints = &held;
            refusals.keepOrientation = true;
            refusals.keepShape = true;
            return meshFunc.RemoveNeedlesAndCaps(input, NeedleLimit, CapAngle, out, refusals) == 0;
        });
        clock.End("needles and caps");
        {
            // The flaws follow the mesh: inspected again only when the
            // correction moved a point or changed a triangle.
            const TrayInspection before = KeptInspection(result, flaws);
            meshFunc.CorrectFoldOvers(result, FoldOverAngle, result);
            flaws = FlawsAfterEdit(before, result);
        }
        clock.End("fold-overs");
        result.m_fAverageEdgeLength = -1.0f;
        const float shortEdge = CollapseFactor * result.GetAverageEdgeLength();
        bool collapsed = true;
        RunStepWithoutNewFlaws(result, flaws, [&](CObjTriMesh& input, const std::vector<char>& held, CObjTriMesh& out) {
            CORVACollapseEdge collapser;
            std::vector<CORVAPt*> all, kept;
            if (!held.empty())
                for (size_t i = 0; i < input.m_vPoints.size(); ++i)
                    (held[i] ? kept : all).push_back(&input.m_vPoints[i]);
            const int code = held.empty() ? collapser.CollapseShortEdges(input, out, shortEdge, 0, -1)
                                          : collapser.CollapseShortEdgesInRegion(input, out, shortEdge, all, kept, -1);
            collapsed = code == 0;
            return collapsed;
        });
        if (!collapsed)
            return Failure;
        clock.End("collapse");

        // The zone to smooth: vertices near the curves as given, not their
        // offsets.
        const CORVACloudGrid* outerGrid = outerBorder ? SpacingGrid(*outerBorder) : nullptr;
        const CORVACloudGrid* innerGrid = innerBorder ? SpacingGrid(*innerBorder) : nullptr;
        const std::vector<size_t> zoneIndices = [&] {
            const int64_t count = static_cast<int64_t>(result.m_vPoints.size());
            std::vector<char> inZone(static_cast<size_t>(count), 0);
            const CORVAPt* points = result.m_vPoints.data();
#pragma omp parallel for schedule(static) num_threads(orvena::objects::MeshLoopThreads(static_cast <size_t>(count)))
            for (int64_t i = 0; i < count; ++i) {
                const CORVAPt& p = points[i];
                const bool nearOuter = outerGrid && outerGrid->FindNearestPoint(p.x, p.y, p.z, outerDistance);
                const bool nearInner = innerGrid && innerGrid->FindNearestPoint(p.x, p.y, p.z, innerDistance);
                inZone[static_cast<size_t>(i)] = nearOuter || nearInner ? 1 : 0;
            }
            std::vector<size_t> indices;
            for (size_t i = 0; i < inZone.size(); ++i)
                if (inZone[i])
                    indices.push_back(i);
            return indices;
        }();
        RunStepWithoutNewFlaws(result, flaws, [&](CObjTriMesh& input, const std::vector<char>& held, CObjTriMesh& out) {
            std::vector<CORVAPt*> movable;
            movable.reserve(zoneIndices.size());
            for (const size_t i : zoneIndices)
                if (held.empty() || !held[i])
                    movable.push_back(&input.m_vPoints[i]);
            CORVASmoother smoother;
            smoother.SmoothMeshLaplacian(input, out, ZoneLaplacianRounds, &movable);
            return true;
        });
        clock.End("zone smoothing");
        // The steps above make no crossing, but one the union left stays: a
        // tray that crosses itself is no solid. Crossing triangles are
        // replaced by a filled patch; a tray that does not cross itself stays
        // as it is.
        KerbixLogSwitch log(m_pMonitor);
        log.Off();
        CORVARepairMesh repair;
        CObjTriMesh uncrossed;
        const TrayInspection searched = KeptInspection(result, flaws);
        // -1: only the largest part stays.
        const int removed = repair.RemoveSelfIntersectionsIfAny(result, uncrossed, -1);
        // A patch that leaves an edge in more than two triangles (or one
        // open) would trade the crossing for a tray that is no solid at all:
        // the crossing tray stays.
        const bool patched = removed > 0 && IsClosedOrientedManifold(uncrossed);
        if (patched) {
            result.Clear();
            result.SwapGeometry(uncrossed);
            result.UpdateNormals();
        }
        log.Restore();
        if (removed > 0 && !patched)
            log.Line("Border zone: the patch over the crossings is not a closed manifold, the tray keeps them\n");
        result.ComputeBoundingBox();
        clock.End("self-intersections");
        // The beads' union leaves needles and caps along its seams, which the
        // repair above keeps where its edits would make a flaw: flipped or
        // collapsed along their short edges, the vertices near a mend that
        // would make a flaw held as they are. The flaws still follow the
        // mesh.
        flaws = FlawsAfterEdit(searched, result);
        if (flaws.Get(TrayFlawKind::Degenerate).count > 0)
            RunStepWithoutNewFlaws(result, flaws,
                                   [](CObjTriMesh& input, const std::vector<char>& held, CObjTriMesh& out) {
                                       out = input;
                                       return kerbix_tray::RemoveNeedleTriangles(out, &held) > 0;
                                   });
        // A sliver the needle mend cannot reach sits beside two seam points
        // a few micrometres apart: welded, the mend reaches it.
        if (flaws.Get(TrayFlawKind::Degenerate).count > 0)
            RunStepWithoutNewFlaws(result, flaws,
                                   [](CObjTriMesh& input, const std::vector<char>& held, CObjTriMesh& out) {
                                       out = input;
                                       if (kerbix_tray::WeldShortEdges(out, held) == 0)
                                           return false;
                                       kerbix_tray::RemoveNeedleTriangles(out, nullptr);
                                       return true;
                                   });
        clock.End("seam mends");
        if (flawsOut)
            *flawsOut = flaws;
        return Success;
    } catch (...) {
        return Failure;
    }
}

namespace {

// The shared body of the two curve offsets.
int OffsetBorderCurveToSide(CORVAMathCore& math, CObjTriMesh& tray, CObjTriMesh& sideMesh, CObjPtCloud& curve,
                            float distance, Side side, CObjPtCloud& offsetCurve)
{
    CORVAMeshFunc meshFunc;
    CObjPtCloud a, b;
    if (meshFunc.OffsetCurveOnMeshByDistance(curve, 1, tray, distance, a, b, nullptr) != 0 || a.m_vPoints.empty())
        return CORVAKerbixCore::Failure;
    // The side test: the distance of each curve's first point to the nearest
    // triangle of the side mesh; a curve that is missing lies nowhere.
    auto distanceToSide = [&](CObjPtCloud& c) {
        if (c.m_vPoints.empty() || sideMesh.m_vTriangles.empty())
            return -1.0f;
        float u = 0.0f, v = 0.0f, d = -1.0f;
        const CORVAPt& p = c.m_vPoints.front();
        const float position[3] = {p.x, p.y, p.z};
        return sideMesh.FindClosestTriangle(position, -1.0f, u, v, d) ? d : -1.0f;
    };
    const float da = distanceToSide(a), db = distanceToSide(b);
    bool keepB = false;
    if (!b.m_vPoints.empty())
        keepB = side == Side::Outward ? db > da : !(da <= db);
    offsetCurve = keepB ? b : a;

    CObjPtCloud vertices;
    CORVAEditFunc editFunc;
    editFunc.CopyMeshPointsToCloud(tray, vertices);
    const CORVACloudGrid* curveGrid = SpacingGrid(curve);
    const CORVACloudGrid* vertexGrid = SpacingGrid(vertices);
    const float tagReach = std::max(MinTagSearch, 2.0f * distance);
    const float normalReach = tray.GetAverageEdgeLength();
    std::vector<CORVAPt*> near;
    for (CORVAPt& q : offsetCurve.m_vPoints) {
        if (const CORVAPt* source = curveGrid ? curveGrid->FindNearestPoint(q.x, q.y, q.z, tagReach) : nullptr) {
            q.tag = source->tag;
            // The inner offset carries two thirds of the bead's thickness.
            if (side == Side::Inward)
                q.tag = static_cast<int32_t>((HighHalf(source->tag) << 16) | (2u * LowHalf(source->tag) / 3u));
        }
        near.clear();
        if (vertexGrid)
            vertexGrid->GetPointsInRadius(q.x, q.y, q.z, near, normalReach);
        float n[3] = {0.0f, 0.0f, 0.0f};
        for (const CORVAPt* v : near) {
            n[0] += v->nx;
            n[1] += v->ny;
            n[2] += v->nz;
        }
        // The reach is the whole tray's average edge; where the inner surface
        // is meshed more coarsely than the rest (over a decimated work model)
        // a point can lie farther than that from every vertex. A zero normal
        // there collapses the swept bead's ring, and the bead falls apart into
        // pieces that float under the tray: the nearest vertex gives it.
        const CORVAPt* nearest = nullptr;
        if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f && vertexGrid)
            nearest = vertexGrid->FindNearestPoint(q.x, q.y, q.z, tagReach);
        if (nearest) {
            n[0] = nearest->nx;
            n[1] = nearest->ny;
            n[2] = nearest->nz;
        }
        math.Normalize(n[0], n[1], n[2]);
        q.nx = n[0];
        q.ny = n[1];
        q.nz = n[2];
    }
    offsetCurve.m_bHasNormals = 1;
    offsetCurve.DeleteSearchGrids();
    offsetCurve.ComputeBoundingBox();
    offsetCurve.SetObjectTag(0);
    return CORVAKerbixCore::Success;
}

}   // namespace

int CORVAKerbixCore::OffsetBorderCurveOutward(CObjTriMesh& tray, CObjTriMesh& sideMesh, CObjPtCloud& curve,
                                              float distance, CObjPtCloud& offsetCurve)
{
    try {
        return OffsetBorderCurveToSide(*m_pMathCore, tray, sideMesh, curve, distance, Side::Outward, offsetCurve);
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::OffsetBorderCurveInward(CObjTriMesh& tray, CObjTriMesh& sideMesh, CObjPtCloud& curve,
                                             float distance, CObjPtCloud& offsetCurve)
{
    try {
        return OffsetBorderCurveToSide(*m_pMathCore, tray, sideMesh, curve, distance, Side::Inward, offsetCurve);
    } catch (...) {
        return Failure;
    }
}

namespace {

// The bead along the offset curve trimmed by the no-go mesh (Subtract for
// the outer bead, Intersect for the inner one), united with the tray; the
// union falls back to voxel grids. The logging switch is off for the
// Booleans and back on every exit.
// Edges shorter than this (mm) are collapsed after a bead's union.
constexpr float HairLength = 1e-3f;

int AddBead(CORVAKerbixCore& core, CORVAMonitor* monitor, CObjTriMesh& tray, CObjTriMesh& noGo,
            CObjPtCloud& offsetCurve, float lift, bool outer, CObjTriMesh& result)
{
    CObjTriMesh bead;
    CCastVolume volume;
    // A bead that cannot be swept would leave the tray without it while
    // reporting success.
    if (volume.SweepProfileAlongCurve(offsetCurve, bead, lift) != CCastVolume::castOk || bead.GetNumTriangles() == 0)
        return CORVAKerbixCore::Failure;
    bead.ComputeBoundingBox();
    bead.UpdateNormals();

    KerbixLogSwitch log(monitor);
    log.Off();
    CORVABoole trim;
    trim.m_nTries = CORVAKerbixCore::BooleanAttempts;
    trim.m_nProgressStart = -1;
    trim.m_nProgressEnd = 100;
    CObjTriMesh trimmed;
    const int trimResult = outer ? trim.Subtract(bead, noGo, trimmed) : trim.Intersect(bead, noGo, trimmed);
    // A failed trim is no error: the untrimmed bead is united. A trim that
    // leaves nothing (the bead wholly on the side cut away) adds nothing.
    if (trimResult == 0) {
        if (trimmed.GetNumTriangles() == 0) {
            result = tray;
            return CORVAKerbixCore::Success;
        }
        bead.SwapGeometry(trimmed);
        bead.ComputeBoundingBox();
        bead.UpdateNormals();
    }
    CORVABoole unite;
    result.Clear();
    if (core.BooleanWithFallback(unite, CORVAIntersection::ModeUnion, tray, bead, result) != CORVAKerbixCore::Success)
        return CORVAKerbixCore::Failure;
    // Where the bead's surface passes within a hair of the tray's vertices,
    // the union's cut points land on them and leave triangles of no area.
    CORVAMeshFunc().RemoveShortEdgeTriangles(result, result, HairLength);
    result.ComputeBoundingBox();
    result.UpdateNormals();
    return CORVAKerbixCore::Success;
}

}   // namespace

int CORVAKerbixCore::AddOuterBead(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& offsetCurve, float distance,
                                  CObjTriMesh& result)
{
    static_cast<void>(distance);
    try {
        return AddBead(*this, m_pMonitor, tray, noGo, offsetCurve, OuterLift, true, result);
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::AddInnerBead(CObjTriMesh& tray, CObjTriMesh& noGo, CObjPtCloud& offsetCurve, float distance,
                                  CObjTriMesh& result)
{
    static_cast<void>(distance);
    try {
        return AddBead(*this, m_pMonitor, tray, noGo, offsetCurve, InnerLift, false, result);
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::BuildBeadingNoGo(CObjTriMesh& tray, CObjPtCloud& innerOffset, CObjPtCloud& outerOffset,
                                      CObjTriMesh& beadingNoGo)
{
    try {
        const float edge = tray.GetAverageEdgeLength();
        const float tolerance = ClipToleranceFactor * edge;
        CORVAClipMesh clipper;
        CObjTriMesh inside, strip, rest;
        CObjPtCloud cut;
        if (clipper.ClipMeshWithCurve(tray, outerOffset, true, inside, rest, cut, -1, -1, tolerance) != 0)
            return Failure;
        inside.Clear();
        cut.Clear();
        if (clipper.ClipMeshWithCurve(rest, innerOffset, true, inside, strip, cut, -1, -1, tolerance) != 0)
            return Failure;
        CORVACollapseEdge collapser;
        if (collapser.CollapseShortEdges(strip, strip, CollapseFactor * edge, 1, -1) != 0)
            return Failure;

        std::vector<CObjPtCloud*> loops;
        CORVAMeshBoundaries boundaries;
        boundaries.GetPartBoundaries(strip, loops);
        std::vector<std::unique_ptr<CObjPtCloud>> owned(loops.begin(), loops.end());
        // A rim the offset curves cut into pieces gives no ring.
        if (owned.size() != 2)
            return Failure;
        owned[0]->ReverseOrder();
        for (const auto& loop : owned)
            if (!CornerCodesToVertices(strip, *loop))
                return Failure;
        CORVAMeshingStructured structured;
        CObjTriMesh band;
        if (structured.MeshBetweenPolylines(*owned[1], *owned[0], band, 1, 0) != 0)
            return Failure;
        for (const CORVAMeshTri& t : band.m_vTriangles) {
            CORVAMeshTri joined = t;
            joined.i0 = band.m_vPoints[t.i0].tag;
            joined.i1 = band.m_vPoints[t.i1].tag;
            joined.i2 = band.m_vPoints[t.i2].tag;
            strip.m_vTriangles.push_back(joined);
        }
        strip.ComputeBoundingBox();
        strip.UpdateNormals();
        strip.DeleteMeshEdges();
        strip.DeleteMeshGrid();

        CORVAOffsetParallel offsetter;
        const std::vector<float> offsets(strip.m_vPoints.size(), BeadingNoGoOffset);
        beadingNoGo.Clear();
        if (offsetter.OffsetMesh(strip, beadingNoGo, RingResolutionFactor * edge, offsets, -1.0f, 0.6f, 1, 0) < 0)
            return Failure;
        beadingNoGo.ComputeBoundingBox();
        beadingNoGo.UpdateNormals();
        return Success;
    } catch (...) {
        return Failure;
    }
}
