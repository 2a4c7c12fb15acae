// Stitching of meshes that lie side by side along the x axis (slabs): the
// meshes are merged, and near each separating plane x = const the open
// borders of the merged mesh are joined by new triangles between vertices
// that already lie on open edges. No vertex is added or moved.
//
// Tags: the merged mesh's vertices end with their border flags (1 on an open
// edge before the stitching, 0 otherwise). While the front runs, the zone
// mesh's vertices carry their vertex counters and the working cloud's points
// their zone index, or -2 for points that may not be used (not on a border).

#include <algorithm>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

// The merge's angle limit between the stitch triangles' base edges.
constexpr float StitchMaxAngle = 2.0943952f;   // 120 degrees
constexpr int32_t BorderFlag = 1;

}   // namespace

int CORVAMeshing::MergeMeshList(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh& out)
{
    if (meshes.empty() || !meshes.front())
        return -1;
    std::vector<float> xmin, xmax;
    xmin.reserve(meshes.size());
    xmax.reserve(meshes.size());
    for (CObjTriMesh* mesh : meshes) {
        if (!mesh)
            return -1;
        float box[6];
        mesh->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        xmin.push_back(box[0]);
        xmax.push_back(box[1]);
    }
    // The lower and the upper ends are sorted each on its own: plane i lies
    // halfway between the (i + 1)-th lowest start and the i-th lowest end.
    std::sort(xmin.begin(), xmin.end());
    std::sort(xmax.begin(), xmax.end());
    std::vector<float> planes;
    for (size_t i = 0; i + 1 < meshes.size(); ++i)
        planes.push_back((xmin[i + 1] + xmax[i]) / 2.0f);
    const float radius = MergeDistanceFactor * meshes.front()->GetAverageEdgeLength();
    return MergeMeshesAtNearPlanes(meshes, planes, radius, StitchMaxAngle, out);
}

int CORVAMeshing::MergeMeshesAtNearPlanes(const std::vector<CObjTriMesh*>& meshes, const std::vector<float>& planes,
                                          float radius, float maxAngle, CObjTriMesh& output)
{
    ScopedStopwatch total(m_pMonitor, "Total stitching");
    m_fSearchRadius = radius;
    m_fMaxAngle = maxAngle;
    m_vPlanePositions = planes;
    {
        ScopedStopwatch merge(m_pMonitor, "Merge");
        CORVAMeshFunc func;
        func.m_pMonitor = m_pMonitor;
        if (func.MergeMeshes(meshes, output) != 0) {
            merge.Cancel();
            total.Cancel();
            return -1;
        }
    }

    CObjTriMesh zone;
    {
        ScopedStopwatch near(m_pMonitor, "Merge near planes");
        ExtractPlaneZones(output, m_vPlanePositions, m_vVertexMap, zone);
    }
    {
        ScopedStopwatch build(m_pMonitor, "Build edges");
        zone.EnsureMeshEdges();
    }

    CObjPtCloud cloud;
    m_pMesh = &zone;
    m_pCloud = &cloud;
    InitStitchFront(output, m_vVertexMap);
    const int first = zone.GetNumTriangles();
    {
        ScopedStopwatch loop(m_pMonitor, "Edge loop");
        AdvanceFront(nullptr);
    }
    m_Edges.Clear();
    m_pCloud = nullptr;
    SetGrid(nullptr);
    output.DeleteMeshEdges();

    ScopedStopwatch append(m_pMonitor, "Edges and all nrvs");
    std::vector<CORVAMeshTri> added(zone.m_vTriangles.begin() + first, zone.m_vTriangles.end());
    zone.Clear();
    m_pMesh = nullptr;
    output.ReserveTrianglesAndPoints(output.GetNumTriangles() + static_cast<int>(added.size()), output.GetNumPoints());
    for (CORVAMeshTri tri : added) {
        for (int k = 0; k < 3; ++k)
            tri.SetCorner(k, m_vVertexMap[tri.Corner(k)]);
        tri.tag = 0;
        output.m_vTriangles.push_back(tri);
    }
    if (!added.empty()) {
        output.DeleteMeshGrid();
        output.m_fAverageEdgeLength = -1.0f;
    }
    append.Stop();
    m_nPointsAdded = 0;
    return 0;
}

void CORVAMeshing::ExtractPlaneZones(CObjTriMesh& merged, const std::vector<float>& planes, std::vector<int32_t>& map,
                                     CObjTriMesh& zone)
{
    const float w = 2.0f * m_fSearchRadius;
    zone.Clear();
    map.clear();
    for (CORVAPt& vertex : merged.m_vPoints)
        vertex.tag = -1;
    for (const CORVAMeshTri& tri : merged.m_vTriangles) {
        for (const float p : planes) {
            bool inside = true;
            for (int k = 0; k < 3 && inside; ++k) {
                const float x = merged.m_vPoints[tri.Corner(k)].x;
                inside = x > p - w && x < p + w;
            }
            if (!inside)
                continue;
            CORVAMeshTri copy = tri;
            for (int k = 0; k < 3; ++k) {
                CORVAPt& vertex = merged.m_vPoints[tri.Corner(k)];
                if (vertex.tag < 0) {
                    vertex.tag = zone.GetNumPoints();
                    map.push_back(tri.Corner(k));
                    zone.AddVertex(vertex);
                }
                copy.SetCorner(k, vertex.tag);
            }
            zone.m_vTriangles.push_back(copy);
            break;
        }
    }
    zone.ComputeBoundingBox();
}

void CORVAMeshing::InitStitchFront(CObjTriMesh& merged, const std::vector<int32_t>& map)
{
    ScopedStopwatch total(m_pMonitor, "Total ini");
    CObjTriMesh& zone = *m_pMesh;
    CObjPtCloud& cloud = *m_pCloud;

    ScopedStopwatch flag(m_pMonitor, "  Flag border vertices");
    for (CORVAPt& vertex : merged.m_vPoints)
        vertex.tag = 0;
    merged.EnsureMeshEdges();
    const CORVAMeshEdges& mergedEdges = *merged.GetMeshEdges();
    for (int t = 0; t < merged.GetNumTriangles(); ++t)
        for (int k = 0; k < 3; ++k)
            if (mergedEdges.GetNeighbourIndex(t, k) < 0) {
                merged.m_vPoints[merged.m_vTriangles[t].Corner(k)].tag = BorderFlag;
                merged.m_vPoints[merged.m_vTriangles[t].Corner((k + 1) % 3)].tag = BorderFlag;
            }
    flag.Stop();

    ScopedStopwatch adding(m_pMonitor, "  Adding points");
    zone.EnsureMeshEdges();
    cloud.Clear();
    cloud.ReservePoints(zone.GetNumPoints());
    for (int i = 0; i < zone.GetNumPoints(); ++i) {
        zone.m_vPoints[i].tag = i;
        CORVAPt copy = zone.m_vPoints[i];
        if (merged.m_vPoints[map[i]].tag != BorderFlag)
            copy.tag = TagUsedUp;
        cloud.AddPoint(copy);
    }
    adding.Stop();

    ScopedStopwatch inserting(m_pMonitor, "  Inserting edges");
    m_Edges.Reset(&cloud, &zone);
    const int nTriangles = zone.GetNumTriangles();
    for (int t = 0; t < nTriangles; ++t) {
        const CORVAMeshTri& tri = zone.m_vTriangles[t];
        const float normal[3] = {tri.nx, tri.ny, tri.nz};
        for (int k = 0; k < 3; ++k)
            m_Edges.AddEdge(tri.Corner(k), tri.Corner((k + 1) % 3), normal, NoCandidate, t);
    }
    inserting.Stop();

    ScopedStopwatch gridWatch(m_pMonitor, "  Cloud grid");
    cloud.ComputeBoundingBox();
    SetGrid(cloud.GetNumPoints() > 0 ? cloud.GetCloudGrid(3.0f * cloud.GetAveragePointDistance()) : nullptr);
    gridWatch.Stop();

    ScopedStopwatch changing(m_pMonitor, "  Changing edges");
    SearchOpenEdgeCandidates(zone, nullptr, [&](int32_t i, int32_t j) {
        return merged.m_vPoints[map[i]].tag != BorderFlag || merged.m_vPoints[map[j]].tag != BorderFlag;
    });
    changing.Stop();

    ScopedStopwatch counting(m_pMonitor, "  Counting open edges");
    CountOpenEdgesOnVertexTags(zone);
}
