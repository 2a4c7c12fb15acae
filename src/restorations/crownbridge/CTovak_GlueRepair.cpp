/*
 * Repairs connector meshes in three independent ways: bad meridians are interpolated between good
 * ones, the end zones are rebuilt from smoothed end rings, or the area around self-intersections
 * is smoothed and, if that does not help, cut out and refilled. The first two rely on the grid
 * layout, where point m of ring r is vertex r * M + m; the third works on triangles and tags
 * alone. The interpolation fills result at once, so a failure leaves a plain copy there, while the
 * refill writes it only on success.
 */
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

// Rings replaced at each end by RemeshConnectorEnds, and the fewest rings a
// connector needs for it: rings 10 and P - 11 must exist and differ.
constexpr int EndRings = 10;
constexpr int MinRemeshRings = 2 * EndRings + 1;
// Share of valid meridians below which the interpolation gives up.
constexpr float MinValidShare = 0.6f;
// Vertex tag of a border vertex after CollectTrianglesAtSelfIntersections.
constexpr int32_t BorderVertexTag = 4;

// The % operator keeps the sign of its left operand, so -2 % 40 is -2; adding M and reducing again
// gives 38. M must be positive.
int Cyclic(int i, int M) { return ((i % M) + M) % M; }

void CopyRing(const CObjTriMesh& mesh, int ring, int M, CObjPtCloud& cloud)
{
    // The points are written straight into the vector, so the box has to be computed by hand
    // afterwards. The ring must lie in 0 to P - 1.
    cloud.Clear();
    cloud.m_vPoints.assign(mesh.m_vPoints.begin() + static_cast<std::ptrdiff_t>(ring) * M,
                           mesh.m_vPoints.begin() + static_cast<std::ptrdiff_t>(ring + 1) * M);
    cloud.ComputeBoundingBox();
}

bool IntersectsItself(CObjTriMesh& mesh)
{
    // Any nonzero return counts as a crossing, so a negative one does too.
    CORVAMeshFunc meshFunc;
    return meshFunc.FindSelfIntersections(mesh, nullptr) != 0;
}

}   // namespace

int CTovak_GlueTool::InterpolateCorruptMeridians(CObjTriMesh& connector, int widening, CObjTriMesh& result)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    result = connector;
    const int M = CTovak_Tools::GetMeridianCount(connector);
    int k = -1, g = -1;
    const int corrupt = FindValidMeridians(connector, k, g);
    // With 0 the copy made above is already the answer; -1 is passed on. From here on M is
    // positive and the corrupt run goes cyclically from k to g - 1.
    if (corrupt <= 0)
        return corrupt;
    if (static_cast<float>(M - corrupt) < MinValidShare * static_cast<float>(M))
        return -1;
    // With M = 40, k = 38, g = 3 and widening 2, the 5 corrupt meridians grow to L = 9, from s =
    // 36 round to 4. The good neighbours are d = 35 and e = 5, their span is 10, and the weight u
    // runs from 0.1 at meridian 36 to 0.9 at meridian 4.
    const int s = Cyclic(k - widening, M);
    const int L = corrupt + 2 * widening;
    const int d = Cyclic(s - 1, M);
    const int e = Cyclic(g + widening, M);
    const int span = Cyclic(e - d, M);
    // With L = M - 1 a single good meridian is left, d and e coincide, and u would divide by zero.
    if (L >= M || span == 0)
        return -1;
    const int V = result.GetNumPoints();
    for (int v = 0; v < V; ++v) {
        const int m = v % M;
        if (Cyclic(m - s, M) >= L)
            continue;
        const int ringStart = v - m;
        const float u = static_cast<float>(Cyclic(m - d, M)) / static_cast<float>(span);
        const CORVAPt& a = connector.m_vPoints[ringStart + d];
        const CORVAPt& b = connector.m_vPoints[ringStart + e];
        CORVAPt& p = result.m_vPoints[v];
        p.x = (1.0f - u) * a.x + u * b.x;
        p.y = (1.0f - u) * a.y + u * b.y;
        p.z = (1.0f - u) * a.z + u * b.z;
    }
    // The points have moved, so everything derived from their old positions is dropped or computed
    // anew.
    result.DeleteMeshGrid();
    result.m_fAverageEdgeLength = -1.0f;
    result.m_bCenterValid = 0;
    result.EnsureMeshEdges();
    result.UpdateNormals();
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Find+remove self-intersections");
    return 0;
}

int CTovak_GlueTool::RemeshConnectorEnds(CObjTriMesh& connector, CObjTriMesh& result)
{
    const int M = CTovak_Tools::GetMeridianCount(connector);
    const int P = CTovak_Tools::GetRingCount(connector);
    if (M < 1 || P < MinRemeshRings || GetShapeMeshLayout(connector) != 2)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    // The new end ring facing `inner` on the smoothed end ring `end`.
    auto newEndRing = [&](int end, int inner, CObjPtCloud& out) {
        CObjPtCloud ring, coarse, smooth, innerRing;
        CopyRing(connector, end, M, ring);
        // Going down to P / 2 points flattens fine wiggles of the end ring; the 5 * P points
        // afterwards only make the smoothed line dense. For P = 30 that is 15, then 150 points.
        cloudFunc.ResampleClosedPolylineByCount(ring, coarse, P / 2);
        cloudFunc.ResampleClosedPolylineByCount(coarse, smooth, 5 * P);
        CopyRing(connector, inner, M, innerRing);
        // The mapping writes tags into both inputs, which is why it gets copies of the rings.
        // Other than M points would break the raster set below.
        if (MapPolylineAcrossBand(innerRing, smooth, out) != 0 || out.GetNumPoints() != M)
            return false;
        return true;
    };
    CObjPtCloud first, last;
    if (!newEndRing(0, EndRings, first) || !newEndRing(P - 1, P - 1 - EndRings, last))
        return -1;
    // For P = 30 the rings 10 to 19 stay and one new ring goes to each end, 12 in all, which is P
    // - 2 * EndRings + 2. For P = 21 only ring 10 stays.
    CObjPtCloud shape;
    shape.m_vPoints = first.m_vPoints;
    shape.m_vPoints.insert(shape.m_vPoints.end(),
                           connector.m_vPoints.begin() + static_cast<std::ptrdiff_t>(EndRings) * M,
                           connector.m_vPoints.begin() + static_cast<std::ptrdiff_t>(P - EndRings) * M);
    shape.m_vPoints.insert(shape.m_vPoints.end(), last.m_vPoints.begin(), last.m_vPoints.end());
    CTovak_Tools::SetShapeRaster(shape, M, P - 2 * EndRings + 2);
    shape.ComputeBoundingBox();
    CTovak_Tools tools;
    return tools.MeshConnector(shape, result) >= 0 ? 0 : -1;
}

int CTovak_GlueTool::RefillConnectorMesh(CObjTriMesh& connector, float /*area*/, CObjTriMesh& result)
{
    // Tagging, smoothing and cutting all happen on this copy.
    CObjTriMesh scratch;
    scratch = connector;
    scratch.EnsureMeshEdges();
    std::vector<CORVAMeshTri*> collected;
    if (CollectTrianglesAtSelfIntersections(scratch, collected) <= 0) {
        result = connector;
        return 0;
    }
    std::vector<CORVAPt*> vertices;
    for (CORVAMeshTri* tri : collected)
        for (int c = 0; c < 3; ++c) {
            CORVAPt& p = scratch.m_vPoints[tri->Corner(c)];
            // Neighbouring triangles share corners; tag 1 marks a vertex as listed, so it enters
            // the list once.
            if (p.tag != 1) {
                p.tag = 1;
                vertices.push_back(&p);
            }
        }
    // The list points into the scratch mesh's vertices, so the marks must
    // not outlive the smoothing of the same mesh.
    std::vector<int> triangleIndices;
    // Indices stay usable if the triangle storage moves, which the collected pointers would not.
    triangleIndices.reserve(collected.size());
    for (CORVAMeshTri* tri : collected)
        triangleIndices.push_back(scratch.GetTriangleIndex(tri));
    CORVASmoother smoother;
    smoother.SmoothMeshOnSurface(scratch, scratch, 10, &vertices);
    if (!IntersectsItself(scratch)) {
        result = scratch;
        return 0;
    }
    const int before = scratch.GetNumTriangles();
    // Tag -1 marks a triangle for the purge, so leftover tags are cleared before the marks are
    // set.
    for (CORVAMeshTri& tri : scratch.m_vTriangles)
        tri.tag = 0;
    for (int t : triangleIndices)
        if (t >= 0 && t < before)
            scratch.m_vTriangles[t].tag = -1;
    scratch.PurgeDeletedTriangles();
    if (m_pMonitor)
        m_pMonitor->LogFormat("num tris = %d, before: %d\n", scratch.GetNumTriangles(), before);
    scratch.EnsureMeshEdges();
    CORVAFillHole2 filler;
    const int holes = filler.FindHoles(scratch);
    std::vector<int> toFill;
    for (int h = 0; h < holes; ++h) {
        const CObjPtCloud* boundary = filler.GetBoundary(h);
        if (!boundary || boundary->GetNumPoints() == 0)
            continue;
        // The tag of a boundary point encodes triangle and corner as 3 * t + c: 17 means corner 2
        // of triangle 5. Negative codes need their own test, since -1 / 3 is 0 and would pass as a
        // valid triangle.
        const int32_t code = boundary->m_vPoints.front().tag;
        const int t = code / 3;
        if (code < 0 || t >= scratch.GetNumTriangles())
            continue;
        const int start = scratch.m_vTriangles[t].Corner(code % 3);
        // A hole starting at a vertex with the border tag is taken for an open end of the
        // connector and stays open.
        if (scratch.m_vPoints[start].tag != BorderVertexTag)
            toFill.push_back(h);
    }
    // Filling starts only after every hole has been judged, so the codes are read against the mesh
    // in which the holes were found.
    for (int h : toFill)
        filler.FillOneHole(h, -1, 1);
    if (IntersectsItself(scratch))
        return -1;
    result = scratch;
    return 0;
}
