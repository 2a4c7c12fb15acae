// The border-mode collapse of CORVACollapseEdge restricted to the border
// vertices at given polylines, which are then replaced by the boundary loops
// of the result.

#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/topology/CORVAMeshBoundaries.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

// The vertex (its index, the point's tag) of `vertices` nearest to p; -1
// when there is none.
int32_t NearestVertex(CObjPtCloud& vertices, const CORVAPt& p)
{
    const CORVAPt* nearest = vertices.FindNearestPoint(p.x, p.y, p.z);
    return nearest ? nearest->tag : -1;
}

}   // namespace

int CORVACollapseEdge::CollapseShortEdgesAtPolylines(const CObjTriMesh& in, CObjTriMesh& out, float lengthMm,
                                                     std::vector<CObjPtCloud*>& polylines, int progress)
{
    SetProgress(progress);
    if (!PrepareWorkMesh(in, lengthMm))
        return -1;

    // The border vertices by the twin table, each once, tagged with its
    // index; only those nearest to a polyline point collapse as border
    // vertices.
    CObjPtCloud border;
    {
        std::vector<uint8_t> seen(m_WorkMesh.m_vPoints.size(), 0);
        const int32_t codes = static_cast<int32_t>(m_vTwins.size());
        for (int32_t c = 0; c < codes; ++c) {
            if (m_vTwins[c] != -1)
                continue;
            const CORVAMeshTri& tri = m_WorkMesh.m_vTriangles[c / 3];
            for (const int32_t v : {tri.Corner(c % 3), tri.Corner((c % 3 + 1) % 3)}) {
                if (seen[v])
                    continue;
                seen[v] = 1;
                CORVAPt p = m_WorkMesh.m_vPoints[v];
                p.tag = v;
                border.m_vPoints.push_back(p);
            }
        }
    }
    for (CORVAPt& p : m_WorkMesh.m_vPoints)
        p.tag = InnerTag;
    for (const CObjPtCloud* polyline : polylines) {
        if (!polyline)
            continue;
        for (const CORVAPt& p : polyline->m_vPoints) {
            const int32_t v = NearestVertex(border, p);
            if (v >= 0)
                m_WorkMesh.m_vPoints[v].tag = BorderTag;
        }
    }
    RunCollapse(out, lengthMm, 1, progress);

    // The loops are those of the collapsed result, whichever mesh holds it.
    CORVAMeshBoundaries boundaries;
    boundaries.m_pMonitor = m_pMonitor;
    CObjPtCloud resultBorder;
    if (boundaries.GetBoundaryVertices(out, resultBorder, nullptr) <= 0)
        return 0;
    std::vector<int32_t> polylineOf(out.m_vPoints.size(), -1);
    for (size_t i = 0; i < polylines.size(); ++i) {
        if (!polylines[i])
            continue;
        for (const CORVAPt& p : polylines[i]->m_vPoints) {
            const int32_t v = NearestVertex(resultBorder, p);
            if (v >= 0)
                polylineOf[v] = static_cast<int32_t>(i);
        }
    }
    for (const CORVAPt& p : resultBorder.m_vPoints)
        out.m_vPoints[p.tag].tag = polylineOf[p.tag];

    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc func;
    func.m_pMonitor = m_pMonitor;
    func.GetMeshBoundaries(out, loops, -1);
    for (CObjPtCloud* loop : loops) {
        std::unique_ptr<CObjPtCloud> owned(loop);
        if (loop->m_vPoints.empty())
            continue;
        const int32_t code = loop->m_vPoints.front().tag;
        const int32_t first = out.m_vTriangles[code / 3].Corner(code % 3);
        const int32_t index = polylineOf[first];
        if (index < 0)
            continue;
        CObjPtCloud& polyline = *polylines[index];
        polyline.Clear();
        polyline.AppendCloud(*loop);
    }
    return 0;
}
