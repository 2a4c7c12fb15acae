// The resolution of the initial tray's surfaces: the offsets are made at half
// the clipped model's edge so that they follow the model closely, which
// leaves each of them several times the model's triangles. An offset surface,
// alone or as the outer surface of the stitched tray, is reduced here to what
// a tolerance needs, its rim kept as it is.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/CORVAMeshDecimation.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"

namespace kerbix_tray {

namespace {

bool SamePosition(const CORVAPt& a, const CORVAPt& b)
{
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

}   // namespace

int ReduceOffsetSurface(CObjTriMesh& surface, float toleranceMm, float maxEdgeMm, std::vector<int32_t>* keptFrom)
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
    // An offset surface is smooth but where two fronts meet: a removal may
    // not crease it by more than a right angle, which in a concave corner
    // would stand a sliver against its neighbour as a pleat of no thickness.
    reducer.m_dFoldCos = OffsetCreaseCos;
    // Fixed boundary: the rim, where the band joins the two surfaces and
    // the border curves are taken, keeps every vertex.
    const int result = reducer.Decimate(surface, toleranceMm, 1, OffsetReductionPasses, maxEdgeMm, 0, surface);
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
    surface.DeleteMeshEdges();
    surface.DeleteMeshGrid();
    surface.ComputeBoundingBox();
    surface.UpdateNormals(false);
    return ReduceDone;
}

int ReduceTrayOuterSurface(CObjTriMesh& tray, int& outerVertices, int& outerTriangles, float toleranceMm,
                           float rimZoneMm, std::vector<int32_t>& newIndex)
{
    const int points = tray.GetNumPoints();
    const int triangles = tray.GetNumTriangles();
    if (outerVertices <= 0 || outerTriangles <= 0 || outerVertices > points || outerTriangles > triangles)
        return ReduceKept;
    for (int t = 0; t < outerTriangles; ++t)
        for (int k = 0; k < 3; ++k) {
            const int32_t c = tray.m_vTriangles[static_cast<size_t>(t)].Corner(k);
            if (c < 0 || c >= outerVertices)
                return ReduceKept;
        }

    // The rim zone: the outer vertices within rimZoneMm of the rim (the
    // ends of the outer surface's open edges).
    std::vector<uint64_t> edges;
    edges.reserve(3 * static_cast<size_t>(outerTriangles));
    for (int t = 0; t < outerTriangles; ++t)
        for (int k = 0; k < 3; ++k) {
            const CORVAMeshTri& tri = tray.m_vTriangles[static_cast<size_t>(t)];
            const auto a = static_cast<uint32_t>(tri.Corner(k)), b = static_cast<uint32_t>(tri.Corner((k + 1) % 3));
            edges.push_back(static_cast<uint64_t>(std::min(a, b)) << 32 | std::max(a, b));
        }
    std::sort(edges.begin(), edges.end());
    CObjPtCloud rim;
    std::vector<char> onRim(static_cast<size_t>(outerVertices), 0);
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j] == edges[i])
            ++j;
        if (j - i == 1)
            onRim[edges[i] >> 32] = onRim[edges[i] & 0xFFFFFFFFu] = 1;
        i = j;
    }
    for (int v = 0; v < outerVertices; ++v)
        if (onRim[static_cast<size_t>(v)])
            rim.AddPoint(tray.m_vPoints[static_cast<size_t>(v)]);
    std::vector<char> inZone(static_cast<size_t>(outerVertices), 0);
    if (rimZoneMm > 0.0f && rim.GetNumPoints() > 0) {
        rim.ComputeBoundingBox();
        const float spacing = rim.GetAveragePointDistance();
        const CORVACloudGrid* grid = rim.GetCloudGrid(std::max({3.0f * spacing, 0.5f * rimZoneMm, 1e-3f}));
        if (!grid)
            return ReduceKept;
#pragma omp parallel for schedule(static) if (outerVertices >= CObjTriMesh::ParallelThreshold)
        for (int v = 0; v < outerVertices; ++v) {
            const CORVAPt& p = tray.m_vPoints[static_cast<size_t>(v)];
            inZone[static_cast<size_t>(v)] = grid->FindNearestPoint(p.x, p.y, p.z, rimZoneMm) != nullptr;
        }
    } else {
        inZone = onRim;
    }

    // The triangles beyond the zone, with the vertices they use in their
    // order, are reduced; where they meet the zone's triangles is their
    // boundary, which keeps its vertices.
    std::vector<char> reducible(static_cast<size_t>(outerTriangles), 0);
    std::vector<int32_t> local(static_cast<size_t>(outerVertices), -1);
    for (int t = 0; t < outerTriangles; ++t) {
        const CORVAMeshTri& tri = tray.m_vTriangles[static_cast<size_t>(t)];
        reducible[static_cast<size_t>(t)] = !inZone[static_cast<size_t>(tri.i0)] &&
                                            !inZone[static_cast<size_t>(tri.i1)] &&
                                            !inZone[static_cast<size_t>(tri.i2)];
        if (reducible[static_cast<size_t>(t)])
            for (int k = 0; k < 3; ++k)
                local[static_cast<size_t>(tri.Corner(k))] = 0;
    }
    CObjTriMesh far;
    std::vector<int32_t> global;
    for (int v = 0; v < outerVertices; ++v)
        if (local[static_cast<size_t>(v)] == 0) {
            local[static_cast<size_t>(v)] = static_cast<int32_t>(global.size());
            global.push_back(v);
            far.m_vPoints.push_back(tray.m_vPoints[static_cast<size_t>(v)]);
        }
    if (global.empty())
        return ReduceKept;
    for (int t = 0; t < outerTriangles; ++t)
        if (reducible[static_cast<size_t>(t)]) {
            CORVAMeshTri tri = tray.m_vTriangles[static_cast<size_t>(t)];
            tri.i0 = local[static_cast<size_t>(tri.i0)];
            tri.i1 = local[static_cast<size_t>(tri.i1)];
            tri.i2 = local[static_cast<size_t>(tri.i2)];
            far.m_vTriangles.push_back(tri);
        }
    far.ComputeBoundingBox();
    far.UpdateNormals(false);
    std::vector<int32_t> keptFrom;
    const int result = ReduceOffsetSurface(far, toleranceMm, -1.0f, &keptFrom);
    if (result != ReduceDone)
        return result;

    // An outer vertex stays when a zone triangle uses it or the reduction
    // kept it; the kept ones keep their order, the inner surface and the
    // band follow.
    std::vector<char> keep(static_cast<size_t>(outerVertices), 0);
    for (int t = 0; t < outerTriangles; ++t)
        if (!reducible[static_cast<size_t>(t)])
            for (int k = 0; k < 3; ++k)
                keep[static_cast<size_t>(tray.m_vTriangles[static_cast<size_t>(t)].Corner(k))] = 1;
    for (size_t v = 0; v < keptFrom.size(); ++v) {
        const int32_t from = keptFrom[v];
        if (from < 0 || static_cast<size_t>(from) >= global.size())
            return ReduceKept;
        keep[static_cast<size_t>(global[static_cast<size_t>(from)])] = 1;
    }
    std::vector<int32_t> index(static_cast<size_t>(points), -1);
    std::vector<CORVAPt> kept;
    kept.reserve(static_cast<size_t>(points));
    for (int v = 0; v < outerVertices; ++v)
        if (keep[static_cast<size_t>(v)]) {
            index[static_cast<size_t>(v)] = static_cast<int32_t>(kept.size());
            kept.push_back(tray.m_vPoints[static_cast<size_t>(v)]);
        }
    const int keptOuter = static_cast<int>(kept.size());
    for (int v = outerVertices; v < points; ++v)
        index[static_cast<size_t>(v)] = v - outerVertices + keptOuter;
    kept.insert(kept.end(), tray.m_vPoints.begin() + outerVertices, tray.m_vPoints.end());

    // The outer triangles: the zone's as they were, then the reduced ones
    // (with the outer surface's tag), then the rest of the tray.
    const int32_t outerTag = tray.m_vTriangles.front().tag;
    std::vector<CORVAMeshTri> all;
    all.reserve(static_cast<size_t>(triangles));
    const auto mapped = [&](CORVAMeshTri tri, const std::vector<int32_t>& to) {
        tri.i0 = to[static_cast<size_t>(tri.i0)];
        tri.i1 = to[static_cast<size_t>(tri.i1)];
        tri.i2 = to[static_cast<size_t>(tri.i2)];
        return tri;
    };
    for (int t = 0; t < outerTriangles; ++t)
        if (!reducible[static_cast<size_t>(t)])
            all.push_back(mapped(tray.m_vTriangles[static_cast<size_t>(t)], index));
    std::vector<int32_t> farToTray(keptFrom.size());
    for (size_t v = 0; v < keptFrom.size(); ++v)
        farToTray[v] = index[static_cast<size_t>(global[static_cast<size_t>(keptFrom[v])])];
    for (const CORVAMeshTri& tri : far.m_vTriangles) {
        all.push_back(mapped(tri, farToTray));
        all.back().tag = outerTag;
    }
    const int reducedOuterTriangles = static_cast<int>(all.size());
    for (int t = outerTriangles; t < triangles; ++t) {
        const CORVAMeshTri& tri = tray.m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k)
            if (tri.Corner(k) < 0 || tri.Corner(k) >= points || index[static_cast<size_t>(tri.Corner(k))] < 0)
                return ReduceKept;
        all.push_back(mapped(tri, index));
    }

    tray.m_vPoints = std::move(kept);
    tray.m_vTriangles = std::move(all);
    outerTriangles = reducedOuterTriangles;
    outerVertices = keptOuter;
    newIndex = std::move(index);
    tray.DeleteMeshEdges();
    tray.DeleteMeshGrid();
    tray.ComputeBoundingBox();
    tray.UpdateNormals(false);
    return ReduceDone;
}

}   // namespace kerbix_tray
