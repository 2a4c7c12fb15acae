// Patch meshing with a sample cloud: the free border edges of a mesh form the
// front, and the front grows outward over the sample points, which become
// new vertices. The mesh's own triangles stay as they are.
//
// Tags while the patch grows: the output vertices carry their internal-cloud
// index between the steps and their vertex counter (open edges at them) in
// the front loop; internal-cloud points made from vertices carry the vertex
// index, sample copies -1 until they become vertices. The caller's samples
// end -2 (dropped) or -1 (offered to the front).

#include <cmath>
#include <functional>
#include <vector>

#include "core/CCancelException.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/MeshAdjacency.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"

namespace {

// Nearest-feature codes of the mesh grid: 1 to 3 the edges of slots 0 to 2,
// 4 to 6 the corners 0 to 2.
constexpr int FirstEdgeFeature = 1;
constexpr int FirstCornerFeature = 4;

int Permille(float fraction) { return static_cast<int>(fraction * 1000.0f); }

}   // namespace

void CORVAMeshing::ReportPatchProgress(float fraction) { ThrowIfCancelled(m_pApp, Permille(fraction)); }

int CORVAMeshing::PatchMeshWithCloud(CObjTriMesh& mesh, CObjPtCloud& samples, int32_t exclude, CObjPtCloud& border,
                                     float radius, float maxAngle, CObjTriMesh& output)
{
    // A corner outside the points would index past them in every step.
    if (!orvena::mesh::HasValidCorners(mesh))
        return -1;
    const float lo = static_cast<float>(m_nProgressLow) * 0.001f;
    const float hi = static_cast<float>(m_nProgressHigh) * 0.001f;
    const float mid = lo + (hi - lo) / 2.0f;
    const int inputTriangles = mesh.GetNumTriangles();
    ScopedStopwatch whole(m_pMonitor, "Meshing");
    ScopedStopwatch ini(m_pMonitor, "Ini meshing");
    m_fSearchRadius = radius;
    m_fMaxAngle = maxAngle;
    // A run cancelled before leaves its count behind.
    m_nPointsAdded = 0;

    InitPatchFront(mesh, samples, exclude, border, output, lo, mid);
    ini.Stop();
    const int addable = m_InternalCloud.GetNumPoints() - output.GetNumPoints();

    {
        ScopedStopwatch loop(m_pMonitor, "Meshing iteration");
        // Without samples to add the progress stays at the middle.
        AdvanceFront([&] {
            const float done = addable > 0 ? static_cast<float>(m_nPointsAdded) / static_cast<float>(addable) : 0.0f;
            ReportPatchProgress((hi - mid) * done + mid);
        });
    }

    output.ComputeBoundingBox();
    output.RebuildMeshEdges();
    output.UpdateNormals(false);
    output.DeleteMeshGrid();
    output.m_fAverageEdgeLength = -1.0f;
    whole.Stop();
    if (m_pMonitor)
        m_pMonitor->LogFormat("In: %d tris, %d sample points, %d border points, out: %d tris\n", inputTriangles,
                              samples.GetNumPoints(), border.GetNumPoints(), output.GetNumTriangles());
    m_nPointsAdded = 0;
    return 0;
}

void CORVAMeshing::AdvanceFront(const std::function<void()>& beforeEntry)
{
    CObjTriMesh& mesh = *m_pMesh;
    const std::vector<CORVAPt>& points = m_pCloud->m_vPoints;
    CEdges::CFrontEntry entry{};
    while (!m_Edges.FrontEmpty()) {
        if (beforeEntry)
            beforeEntry();
        m_Edges.PopFront(entry);
        const int32_t a = entry.from, b = entry.to;
        const CORVAMeshTri& behind = mesh.m_vTriangles[~entry.code];
        const float behindNormal[3] = {behind.nx, behind.ny, behind.nz};
        const int32_t c = FindCandidate(a, b, behindNormal);
        if (c < 0)
            continue;
        float n[3];
        m_pMathCore->ComputeTriangleNormal(&points[a].x, &points[b].x, &points[c].x, n);
        const int32_t d = FindCandidate(c, b, n);
        const int32_t e = FindCandidate(a, c, n);
        m_Edges.AddTriangle(a, b, c, d, e, mesh.GetNumTriangles());
        AddTriangle(a, b, c);
    }
}

void CORVAMeshing::InitPatchFront(CObjTriMesh& mesh, CObjPtCloud& samples, int32_t exclude, CObjPtCloud& border,
                                  CObjTriMesh& output, float from, float to)
{
    const float half = from + (to - from) / 2.0f;
    const float threeQuarters = from / 4.0f + 3.0f * to / 4.0f;

    // 1. The output is a copy of the mesh; its used vertices start the
    // internal cloud.
    ScopedStopwatch step1(m_pMonitor, "  Step 1");
    if (&output != &mesh)
        output = mesh;
    m_pMesh = &output;
    m_InternalCloud.Clear();
    m_pCloud = &m_InternalCloud;
    SetGrid(nullptr);
    m_InternalCloud.ReservePoints(output.GetNumPoints());
    for (CORVAPt& vertex : output.m_vPoints)
        vertex.tag = -1;
    const int nTriangles = output.GetNumTriangles();
    for (int t = 0; t < nTriangles; ++t) {
        ReportPatchProgress(from + (half - from) * static_cast<float>(t) / static_cast<float>(nTriangles));
        const CORVAMeshTri& tri = output.m_vTriangles[t];
        AddCornersToInternalCloud(output, tri);
    }
    m_vVertexMap.resize(output.m_vPoints.size());
    for (size_t v = 0; v < output.m_vPoints.size(); ++v)
        m_vVertexMap[v] = output.m_vPoints[v].tag;
    step1.Stop();

    // 2. Samples within half an average edge of a border edge are never used.
    ScopedStopwatch step2(m_pMonitor, "  Step 2");
    for (CORVAPt& point : samples.m_vPoints)
        point.tag = -1;
    output.EnsureMeshEdges();
    const CORVAMeshEdges& edges = *output.GetMeshEdges();
    const float averageEdge = output.GetAverageEdgeLength();
    const float reach = 0.5f * averageEdge;
    CORVACloudGrid* sampleGrid = nullptr;
    if (samples.GetNumPoints() > 0)
        sampleGrid = samples.GetCloudGrid(3.0f * samples.GetAveragePointDistance());
    std::vector<CORVAPt*> near;
    if (sampleGrid) {
        for (int t = 0; t < nTriangles; ++t) {
            const CORVAMeshTri& tri = output.m_vTriangles[t];
            for (int k = 0; k < 3; ++k) {
                if (edges.GetNeighbourIndex(t, k) >= 0)
                    continue;
                const CORVAPt& p = output.m_vPoints[tri.Corner(k)];
                const CORVAPt& q = output.m_vPoints[tri.Corner((k + 1) % 3)];
                float axis[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
                const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
                m_pMathCore->Normalize(axis[0], axis[1], axis[2]);
                near.clear();
                sampleGrid->GetPointsInCylinder(0.5f * (p.x + q.x), 0.5f * (p.y + q.y), 0.5f * (p.z + q.z), axis[0],
                                                axis[1], axis[2], near, reach, 0.5f * length, -2.0f);
                sampleGrid->GetPointsInRadius(p.x, p.y, p.z, near, reach);
                sampleGrid->GetPointsInRadius(q.x, q.y, q.z, near, reach);
                for (CORVAPt* s : near)
                    s->tag = TagUsedUp;
            }
        }
    }
    step2.Stop();

    // 3. With exclusion, samples over the inside of the mesh are dropped too:
    // a sample stays only when its nearest feature is an open edge or a
    // corner on one.
    ScopedStopwatch step3(m_pMonitor, "  Step 3");
    if (exclude == 1 && samples.GetNumPoints() > 0) {
        std::vector<uint8_t> onBorder(output.m_vPoints.size(), 0);
        for (int t = 0; t < nTriangles; ++t)
            for (int k = 0; k < 3; ++k)
                if (edges.GetNeighbourIndex(t, k) < 0) {
                    onBorder[output.m_vTriangles[t].Corner(k)] = 1;
                    onBorder[output.m_vTriangles[t].Corner((k + 1) % 3)] = 1;
                }
        output.ComputeBoundingBox();
        const CORVAMeshGrid* meshGrid = output.GetMeshGrid(3.0f * averageEdge);
        const int nSamples = samples.GetNumPoints();
        for (int i = 0; i < nSamples; ++i) {
            CORVAPt& s = samples.m_vPoints[i];
            if (s.tag == TagUsedUp)
                continue;
            ReportPatchProgress(half + (threeQuarters - half) * static_cast<float>(i) / static_cast<float>(nSamples));
            float u = 0.0f, v = 0.0f, distance = 0.0f;
            int feature = 0;
            const CORVAMeshTri* nearest = meshGrid ? meshGrid->FindNearestTriangle(&s.x, 2.0f * averageEdge, u, v,
                                                                                   distance, feature, false)
                                                   : nullptr;
            if (!nearest)
                continue;
            const int t = output.GetTriangleIndex(nearest);
            bool keep = false;
            if (feature >= FirstEdgeFeature && feature < FirstEdgeFeature + 3)
                keep = edges.GetNeighbourIndex(t, feature - FirstEdgeFeature) < 0;
            else if (feature >= FirstCornerFeature && feature < FirstCornerFeature + 3)
                keep = onBorder[nearest->Corner(feature - FirstCornerFeature)] != 0;
            if (!keep)
                s.tag = TagUsedUp;
        }
    }

    // 4. The kept samples join the internal cloud; the mesh's edges enter
    // the front set.
    step3.Stop();
    ScopedStopwatch step4(m_pMonitor, "  Step 4");
    for (const CORVAPt& s : samples.m_vPoints)
        if (s.tag != TagUsedUp) {
            CORVAPt copy = s;
            copy.tag = TagFree;
            m_InternalCloud.AddPoint(copy);
        }
    m_Edges.Reset(&m_InternalCloud, &output);
    for (int t = 0; t < nTriangles; ++t) {
        ReportPatchProgress(threeQuarters +
                            (to - threeQuarters) * static_cast<float>(t) / static_cast<float>(nTriangles));
        const CORVAMeshTri& tri = output.m_vTriangles[t];
        const float normal[3] = {tri.nx, tri.ny, tri.nz};
        for (int k = 0; k < 3; ++k)
            m_Edges.AddEdge(m_vVertexMap[tri.Corner(k)], m_vVertexMap[tri.Corner((k + 1) % 3)], normal, NoCandidate, t);
    }
    for (int p = 0; p < m_InternalCloud.GetNumPoints(); ++p)
        if (m_InternalCloud.m_vPoints[p].tag >= 0)
            output.m_vPoints[m_InternalCloud.m_vPoints[p].tag].tag = p;
    m_InternalCloud.ComputeBoundingBox();
    const float pointDistance = m_InternalCloud.GetAveragePointDistance();
    CORVACloudGrid* grid = m_InternalCloud.GetCloudGrid(3.0f * pointDistance);
    SetGrid(grid);
    CORVACloudGrid* borderGrid = nullptr;
    float match = 0.0f;
    if (border.GetNumPoints() > 0) {
        borderGrid = border.GetCloudGrid(3.0f * pointDistance);
        match = 0.001f * pointDistance;
    }
    step4.Stop();

    // 5. Candidates for the open edges; edges whose two ends lie on the
    // border cloud stay open.
    ScopedStopwatch step5(m_pMonitor, "  Step 5");
    SearchOpenEdgeCandidates(output, &m_vVertexMap, [&](int32_t vi, int32_t vj) {
        if (!borderGrid)
            return false;
        const CORVAPt& pi = output.m_vPoints[vi];
        const CORVAPt& pj = output.m_vPoints[vj];
        return borderGrid->FindNearestPoint(pi.x, pi.y, pi.z, match) &&
               borderGrid->FindNearestPoint(pj.x, pj.y, pj.z, match);
    });
    step5.Stop();

    // 6. Vertex counters: the open edges at each vertex.
    ScopedStopwatch step6(m_pMonitor, "  Step 6");
    CountOpenEdgesOnVertexTags(output);
}

void CORVAMeshing::SearchOpenEdgeCandidates(CObjTriMesh& mesh, const std::vector<int32_t>* map,
                                            const std::function<bool(int32_t, int32_t)>& held)
{
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    const int nTriangles = mesh.GetNumTriangles();
    for (int t = 0; t < nTriangles; ++t) {
        const CORVAMeshTri& tri = mesh.m_vTriangles[t];
        for (int k = 0; k < 3; ++k) {
            if (edges.GetNeighbourIndex(t, k) >= 0)
                continue;
            const int32_t vi = tri.Corner(k), vj = tri.Corner((k + 1) % 3);
            if (held(vi, vj))
                continue;
            const int32_t i = map ? (*map)[vi] : vi, j = map ? (*map)[vj] : vj;
            const int32_t record = m_Edges.FindEdge(j, i);
            if (record < 0)
                continue;
            m_Edges.EdgeRecords[record].opposite = NotSearched;
            const float normal[3] = {tri.nx, tri.ny, tri.nz};
            m_Edges.SetCandidate(j, i, FindCandidate(j, i, normal));
        }
    }
}

void CORVAMeshing::CountOpenEdgesOnVertexTags(CObjTriMesh& mesh)
{
    const CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    for (CORVAPt& vertex : mesh.m_vPoints)
        vertex.tag = 0;
    const int nTriangles = mesh.GetNumTriangles();
    for (int t = 0; t < nTriangles; ++t)
        for (int k = 0; k < 3; ++k)
            if (edges.GetNeighbourIndex(t, k) < 0) {
                ++mesh.m_vPoints[mesh.m_vTriangles[t].Corner(k)].tag;
                ++mesh.m_vPoints[mesh.m_vTriangles[t].Corner((k + 1) % 3)].tag;
            }
}
