// The resolution of the initial tray's surfaces: the offsets are made at half
// the clipped model's edge so that they follow the model closely, which
// leaves each of them several times the model's triangles. An offset surface
// is reduced here to what a tolerance needs, its rim kept as it is.

#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"

namespace kerbix_tray {

namespace {

bool SamePosition(const CORVAPt& a, const CORVAPt& b)
{
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

int Reduce(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm, const std::vector<uint8_t>& keep,
           std::vector<int32_t>* keptFrom)
{
    if (surface.GetNumTriangles() == 0)
        return ReduceKept;
    // The reducer keeps the surviving vertices in their order (it only drops
    // some) and reuses the tags for its own marks: the tags are carried over
    // by walking both vertex lists side by side.
    std::vector<int32_t> tags;
    std::vector<CORVAPt> before;
    tags.reserve(surface.m_vPoints.size());
    for (const CORVAPt& p : surface.m_vPoints)
        tags.push_back(p.tag);
    before = surface.m_vPoints;

    CORVAMeshDecimation reducer;
    reducer.m_bShowProgress = false;
    // Fixed boundary: the rim, where the band joins the two surfaces and
    // the border curves are taken, keeps every vertex.
    const int result = reducer.Decimate(surface, toleranceMm, 1, OffsetReductionPasses, maxEdgeMm, 0, surface, keep);
    if (result == CORVAMeshDecimation::Cancelled)
        return ReduceCancelled;
    if (result != CORVAMeshDecimation::Success)
        return ReduceKept;

    if (keptFrom)
        keptFrom->assign(surface.m_vPoints.size(), -1);
    size_t from = 0;
    for (size_t v = 0; v < surface.m_vPoints.size(); ++v) {
        CORVAPt& p = surface.m_vPoints[v];
        size_t i = from;
        while (i < before.size() && !SamePosition(before[i], p))
            ++i;
        if (i < before.size()) {
            p.tag = tags[i];
            from = i + 1;
            if (keptFrom)
                (*keptFrom)[v] = static_cast<int32_t>(i);
        } else {
            p.tag = 0;
        }
    }
    // The reducer hands the surface over with its box and its triangle and
    // vertex normals made from the reduced geometry, adjacency and grid
    // dropped: only the tags were changed here.
    surface.DeleteMeshEdges();
    surface.DeleteMeshGrid();
    return ReduceDone;
}

}   // namespace

int ReduceOffsetSurface(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm)
{
    return Reduce(surface, toleranceMm, maxEdgeMm, {}, nullptr);
}

int ReduceOffsetSurfaceKeeping(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm,
                               const std::vector<uint8_t>& keep, std::vector<int32_t>& keptFrom)
{
    keptFrom.clear();
    return Reduce(surface, toleranceMm, maxEdgeMm, keep, &keptFrom);
}

int ReduceOffsetSurfaceTwoLimits(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm, float tightEdgeMm,
                                 const std::vector<uint8_t>& keep, const std::vector<uint8_t>& tight,
                                 std::vector<int32_t>& keptFrom)
{
    keptFrom.clear();
    const size_t n = surface.m_vPoints.size();
    if (!keep.empty() && keep.size() != n)
        return ReduceKept;
    const auto marked = [&](size_t v) { return v < tight.size() && tight[v] != 0; };
    // First the unmarked part, the marked vertices held.
    std::vector<uint8_t> held(n, 0);
    for (size_t v = 0; v < n; ++v)
        held[v] = (!keep.empty() && keep[v]) || marked(v) ? 1 : 0;
    const std::vector<CORVAMeshTri> given = surface.m_vTriangles;
    std::vector<int32_t> first;
    const int loose = Reduce(surface, toleranceMm, maxEdgeMm, held, &first);
    if (loose == ReduceCancelled)
        return loose;
    // The vertex each given one became (-1: removed).
    std::vector<int32_t> now(n, -1);
    if (loose == ReduceDone) {
        for (size_t v = 0; v < first.size(); ++v)
            if (first[v] >= 0 && static_cast<size_t>(first[v]) < n)
                now[static_cast<size_t>(first[v])] = static_cast<int32_t>(v);
    } else {
        for (size_t v = 0; v < n; ++v)
            now[v] = static_cast<int32_t>(v);
    }
    // Then the marked part, holding every vertex the first reduction could
    // not remove, and every one that lost a neighbour in it: those are the
    // corners of the triangles that stand for the vertices it removed, which
    // the second reduction therefore leaves as they are.
    held.assign(surface.m_vPoints.size(), 0);
    bool free = false;
    for (size_t v = 0; v < n; ++v)
        if (now[v] >= 0) {
            const bool hold = !marked(v) || (!keep.empty() && keep[v]);
            held[static_cast<size_t>(now[v])] = hold ? 1 : 0;
        }
    for (const CORVAMeshTri& t : given) {
        const int32_t corners[3] = {t.i0, t.i1, t.i2};
        bool lost = false;
        for (const int32_t c : corners)
            lost = lost || (c >= 0 && static_cast<size_t>(c) < n && now[static_cast<size_t>(c)] < 0);
        if (lost)
            for (const int32_t c : corners)
                if (c >= 0 && static_cast<size_t>(c) < n && now[static_cast<size_t>(c)] >= 0)
                    held[static_cast<size_t>(now[static_cast<size_t>(c)])] = 1;
    }
    for (const uint8_t h : held)
        free = free || h == 0;
    std::vector<int32_t> second;
    const int fine = free ? Reduce(surface, toleranceMm, tightEdgeMm, held, &second) : ReduceKept;
    if (fine == ReduceCancelled) {
        // Nothing of the first reduction is handed on half-followed.
        return ReduceCancelled;
    }
    if (loose != ReduceDone && fine != ReduceDone)
        return ReduceKept;
    if (fine != ReduceDone) {
        keptFrom.swap(first);
        return ReduceDone;
    }
    keptFrom.resize(second.size());
    for (size_t v = 0; v < second.size(); ++v) {
        const int32_t mid = second[v];
        keptFrom[v] = loose != ReduceDone || mid < 0 || static_cast<size_t>(mid) >= first.size()
                          ? mid
                          : first[static_cast<size_t>(mid)];
    }
    return ReduceDone;
}

}   // namespace kerbix_tray
