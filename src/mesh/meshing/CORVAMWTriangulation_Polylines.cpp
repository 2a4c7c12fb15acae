// The band between two closed polylines: nearest-point splitting into
// borders and joining of the fillings.

#include <algorithm>
#include <limits>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMWTriangulation.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

// The root is left out because the callers only compare distances, and squares keep the same
// order.
float SquaredDistance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The tag is set on the copy in the border, so the polyline's own point keeps its tag.
void AppendTagged(CObjPtCloud& border, const CORVAPt& point, int32_t tag)
{
    border.m_vPoints.push_back(point);
    border.m_vPoints.back().tag = tag;
}

// Every triangle of `source` with its corners replaced by the tags of the
// vertices they name.
void AppendRenumbered(const CObjTriMesh& source, CObjTriMesh& mesh)
{
    for (const CORVAMeshTri& t : source.m_vTriangles) {
        CORVAMeshTri copy = t;
        // A point that occurs in both borders, or twice in one, carries the same tag each time, so
        // its copies fall back onto one vertex here and the seams close.
        for (int k = 0; k < 3; ++k)
            copy.SetCorner(k, source.m_vPoints[static_cast<size_t>(t.Corner(k))].tag);
        mesh.m_vTriangles.push_back(copy);
    }
}

}   // namespace

// Tries every pair (i, j) together with its opposite pair, nA * nB combinations in all. Example
// with nA = 4, nB = 6, iBest = 1, jBest = 2: borderA gets the tags 1 2 3 9 8 7 6 and borderB 3 0 1
// 6 5 4 9. Both contain the rungs 1-6 and 3-9, and their 7 points each give 5 + 5 = 10 triangles,
// which is nA + nB.
void CORVAMWTriangulation::SplitBandIntoBorders(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB,
                                                CObjPtCloud& borderA, CObjPtCloud& borderB)
{
    const std::vector<CORVAPt>& A = polylineA.m_vPoints;
    const std::vector<CORVAPt>& B = polylineB.m_vPoints;
    const int nA = polylineA.GetNumPoints(), nB = polylineB.GetNumPoints();
    const int hA = nA / 2, hB = nB / 2;
    int iBest = 0, jBest = 0;
    float best = std::numeric_limits<float>::infinity();
    bool first = true;
    for (int i = 0; i < nA; ++i) {
        const CORVAPt& a = A[static_cast<size_t>(i)];
        const CORVAPt& aOpposite = A[static_cast<size_t>((i + hA) % nA)];
        for (int j = 0; j < nB; ++j) {
            // The longer of the two rungs decides, so a very short rung cannot make up for a long
            // one opposite. On equal cost the strict comparison below keeps the earliest i, then
            // the earliest j.
            const float cost = std::max(SquaredDistance(a, B[static_cast<size_t>(j)]),
                                        SquaredDistance(aOpposite, B[static_cast<size_t>((j + hB) % nB)]));
            if (first || cost < best) {
                first = false;
                best = cost;
                iBest = i;
                jBest = j;
            }
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Nearest points: %d -> %d, %d -> %d\n", iBest, jBest, iBest + hA, jBest + hB);

    auto addA = [&](CObjPtCloud& border, int from, int to) {
        for (int i = from; i <= to; ++i)
            AppendTagged(border, A[static_cast<size_t>(i % nA)], i % nA);
    };
    // B runs downwards because both polylines have the same sense: going forward on A and back on
    // B makes one closed loop. Indices may exceed nB - 1 and are wrapped here.
    auto addB = [&](CObjPtCloud& border, int from, int to) {
        for (int j = from; j >= to; --j)
            AppendTagged(border, B[static_cast<size_t>(j % nB)], nA + j % nB);
    };
    borderA.Clear();
    borderB.Clear();
    addA(borderA, iBest, iBest + hA);
    addB(borderA, jBest + hB, jBest);
    // The upper bounds iBest + nA and jBest + nB bring the second border back to the first rung,
    // so both rung ends are repeated from borderA.
    addA(borderB, iBest + hA, iBest + nA);
    addB(borderB, jBest + nB, jBest + hB);
    borderA.ComputeBoundingBox();
    borderB.ComputeBoundingBox();
}

void CORVAMWTriangulation::JoinPolylinesAtNearestPoints(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB,
                                                        CObjPtCloud& border)
{
    const std::vector<CORVAPt>& A = polylineA.m_vPoints;
    const std::vector<CORVAPt>& B = polylineB.m_vPoints;
    const int nA = polylineA.GetNumPoints(), nB = polylineB.GetNumPoints();
    int iBest = 0, jBest = 0;
    float best = std::numeric_limits<float>::infinity();
    bool first = true;
    for (int i = 0; i < nA; ++i)
        for (int j = 0; j < nB; ++j) {
            const float cost = SquaredDistance(A[static_cast<size_t>(i)], B[static_cast<size_t>(j)]);
            if (first || cost < best) {
                first = false;
                best = cost;
                iBest = i;
                jBest = j;
            }
        }
    if (m_pMonitor)
        m_pMonitor->LogFormat("Nearest points: %d -> %d\n", iBest, jBest);
    border.Clear();
    // Both loops are walked one point past a full turn, so the start points iBest and jBest occur
    // twice and the rung is used once in each direction. With nA = 4 and nB = 6 the border has 5 +
    // 7 = 12 points and its filling 10 triangles.
    for (int i = iBest; i <= iBest + nA; ++i)
        AppendTagged(border, A[static_cast<size_t>(i % nA)], i % nA);
    for (int j = jBest + nB; j >= jBest; --j)
        AppendTagged(border, B[static_cast<size_t>(j % nB)], nA + j % nB);
    border.ComputeBoundingBox();
}

void CORVAMWTriangulation::JoinBorderMeshes(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB,
                                            const CObjTriMesh& meshA, const CObjTriMesh& meshB, CObjTriMesh& mesh)
{
    // The order A, then B must match the tags: B's point j sits at nA + j. The tags are absolute
    // indices, so the mesh has to be empty on entry.
    mesh.m_vPoints.insert(mesh.m_vPoints.end(), polylineA.m_vPoints.begin(), polylineA.m_vPoints.end());
    mesh.m_vPoints.insert(mesh.m_vPoints.end(), polylineB.m_vPoints.begin(), polylineB.m_vPoints.end());
    AppendRenumbered(meshA, mesh);
    AppendRenumbered(meshB, mesh);
}

int CORVAMWTriangulation::MeshPolylinePair(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB,
                                           CObjTriMesh& mesh)
{
    // This also keeps the counts away from zero before they are used as divisors in the index
    // wrapping.
    if (polylineA.GetNumPoints() < 3 || polylineB.GetNumPoints() < 3)
        return -1;
    CObjPtCloud borderA, borderB;
    SplitBandIntoBorders(polylineA, polylineB, borderA, borderB);
    CObjTriMesh meshA, meshB;
    // Mode 7 sets all three weight flags. If the first filling fails the second is not tried, and
    // the output mesh is still untouched.
    if (TriangulateBorder(borderA, meshA, 7, nullptr) != 0 || TriangulateBorder(borderB, meshB, 7, nullptr) != 0)
        return -1;
    JoinBorderMeshes(polylineA, polylineB, meshA, meshB, mesh);
    mesh.ComputeBoundingBox();
    return 0;
}

int CORVAMWTriangulation::MeshPolylinePairAsOneBorder(const CObjPtCloud& polylineA, const CObjPtCloud& polylineB,
                                                      CObjTriMesh& mesh)
{
    if (polylineA.GetNumPoints() < 3 || polylineB.GetNumPoints() < 3)
        return -1;
    CObjPtCloud border;
    JoinPolylinesAtNearestPoints(polylineA, polylineB, border);
    CObjTriMesh filled;
    if (TriangulateBorder(border, filled, 7, nullptr) != 0)
        return -1;
    // The single filling already covers the whole band, so an empty mesh takes the place of the
    // second one.
    JoinBorderMeshes(polylineA, polylineB, filled, CObjTriMesh(), mesh);
    mesh.ComputeBoundingBox();
    return 0;
}
