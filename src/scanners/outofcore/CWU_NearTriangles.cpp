/*
 * Decides whether a triangle lies within a given distance of another mesh by comparing sample
 * points, the corners and centroids, instead of exact surfaces. The constructor copies the other
 * mesh's samples, lists the triangles around each vertex and sorts the samples into a uniform
 * grid; m_bValid is set last, so an early return leaves an object that answers 0. IsNear then
 * visits the grid cells around one triangle and, for a sample close enough, asks SampleCounts
 * whether the normals agree. Samples share one numbering throughout: vertices first, then
 * centroids, so sample m_nVertices + i belongs to triangle i.
 */
#include "scanners/outofcore/CWU_NearTriangles.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"

namespace {

// The dense cell array stays below this many cells; a larger box gets
// larger cells.
constexpr double MaxCells = 8.0e6;

// Stays squared so that IsNear can compare it with m_fDistance2 without a square root for each
// pair of points.
float Distance2(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The normal follows the corner order A, B, C by the right-hand rule, so reversed winding flips
// its sign and changes the cosine test. A triangle without area gets the zero vector instead of a
// division by zero; its dot product with any normal is 0, so it passes only limits of 0 or less.
void UnitNormal(const float* A, const float* B, const float* C, float* n)
{
    const float u[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const float v[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k)
        n[k] = length > 0.0f ? n[k] / length : 0.0f;
}

}   // namespace

CWU_NearTriangles::CWU_NearTriangles(const CObjTriMesh& other, float distance)
{
    const int nv = other.GetNumPoints(), nt = other.GetNumTriangles();
    // Negating the comparison also turns away a NaN distance, which a plain test for <= 0 would
    // let through.
    if (nt == 0 || !(distance > 0.0f) || !std::isfinite(distance))
        return;
    // The indices are used below to address the points and the row counters without further
    // checks, so a single bad triangle leaves the whole object invalid.
    for (const CORVAMeshTri& t : other.m_vTriangles)
        if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= nv || t.i1 >= nv || t.i2 >= nv)
            return;
    m_fDistance2 = distance * distance;
    m_nVertices = nv;
    m_Positions.resize(3 * static_cast<size_t>(nv + nt));
    m_Normals.resize(3 * static_cast<size_t>(nt));
    for (int v = 0; v < nv; ++v) {
        const CORVAPt& p = other.m_vPoints[v];
        m_Positions[3 * v] = p.x;
        m_Positions[3 * v + 1] = p.y;
        m_Positions[3 * v + 2] = p.z;
    }
    m_VertexStart.assign(static_cast<size_t>(nv) + 1, 0);
    for (int i = 0; i < nt; ++i) {
        const CORVAMeshTri& t = other.m_vTriangles[i];
        // Reading A[0] to A[2] needs x, y and z to be consecutive floats in CORVAPt; IsNear relies
        // on the same layout.
        const float* A = &other.m_vPoints[t.i0].x;
        const float* B = &other.m_vPoints[t.i1].x;
        const float* C = &other.m_vPoints[t.i2].x;
        float* c = &m_Positions[3 * static_cast<size_t>(nv + i)];
        for (int k = 0; k < 3; ++k)
            c[k] = (A[k] + B[k] + C[k]) / 3.0f;
        UnitNormal(A, B, C, &m_Normals[3 * static_cast<size_t>(i)]);
        // Counts go one slot to the right so that the running sum below turns them into row
        // starts. Triangles (0,1,2) and (2,1,3) give the counts 1, 2, 2, 1 and the starts 0, 1, 3,
        // 5, 6, so vertex 2 owns entries 3 and 4.
        ++m_VertexStart[t.i0 + 1];
        ++m_VertexStart[t.i1 + 1];
        ++m_VertexStart[t.i2 + 1];
    }
    for (int v = 0; v < nv; ++v)
        m_VertexStart[v + 1] += m_VertexStart[v];
    m_VertexTriangles.resize(static_cast<size_t>(m_VertexStart[nv]));
    // A copy of the row starts serves as write positions, because m_VertexStart itself must keep
    // the starts for SampleCounts.
    std::vector<int32_t> fill(m_VertexStart.begin(), m_VertexStart.end() - 1);
    for (int i = 0; i < nt; ++i) {
        const CORVAMeshTri& t = other.m_vTriangles[i];
        for (int32_t v : {t.i0, t.i1, t.i2})
            m_VertexTriangles[fill[v]++] = i;
    }

    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    const int ns = nv + nt;
    for (int s = 0; s < ns; ++s)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], m_Positions[3 * s + k]);
            hi[k] = std::max(hi[k], m_Positions[3 * s + k]);
        }
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(lo[k]) || !std::isfinite(hi[k]))
            return;
    // Cells of twice the distance keep a query to few cells; more than
    // MaxCells make them larger.
    double cell = 2.0 * distance;
    // Adding one cell to each extent keeps the volume above zero for a flat mesh. For a cube with
    // sides of 999 and a distance of 0.5, the cell is 1 and the volume 1e9, so the cell grows to
    // cbrt(1e9 / 8e6) = 5.
    const double volume = double(hi[0] - lo[0] + cell) * (hi[1] - lo[1] + cell) * (hi[2] - lo[2] + cell);
    if (volume / (cell * cell * cell) > MaxCells)
        cell = std::cbrt(volume / MaxCells);
    m_fCell = static_cast<float>(cell);
    for (int k = 0; k < 3; ++k) {
        m_Origin[k] = lo[k];
        // The extra cell takes the samples on the upper face: an extent of 10 with cells of 2
        // gives 6 cells, and the sample at 10 falls into index 5.
        m_Size[k] = static_cast<int64_t>((hi[k] - lo[k]) / m_fCell) + 1;
    }
    const int64_t cells = m_Size[0] * m_Size[1] * m_Size[2];
    m_CellStart.assign(static_cast<size_t>(cells) + 1, 0);
    std::vector<int64_t> cellOf(static_cast<size_t>(ns));
    for (int s = 0; s < ns; ++s) {
        CellOf(&m_Positions[3 * static_cast<size_t>(s)], &cellOf[s]);
        ++m_CellStart[cellOf[s] + 1];
    }
    for (int64_t c = 0; c < cells; ++c)
        m_CellStart[c + 1] += m_CellStart[c];
    m_CellSamples.resize(static_cast<size_t>(ns));
    std::vector<int32_t> at(m_CellStart.begin(), m_CellStart.end() - 1);
    for (int s = 0; s < ns; ++s)
        m_CellSamples[at[cellOf[s]]++] = s;
    m_bValid = true;
}

// Numbers the cells with x running fastest, then y, then z; IsNear repeats this formula and must
// change with it. In a grid of 4 x 3 x 2 cells, cell (1, 2, 1) is (1 * 3 + 2) * 4 + 1 = 21.
// Clamping keeps a sample that rounding pushes past the border inside the array.
bool CWU_NearTriangles::CellOf(const float* p, int64_t* cell) const
{
    int64_t index[3];
    for (int k = 0; k < 3; ++k) {
        index[k] = static_cast<int64_t>(std::floor((p[k] - m_Origin[k]) / m_fCell));
        index[k] = std::clamp<int64_t>(index[k], 0, m_Size[k] - 1);
    }
    *cell = (index[2] * m_Size[1] + index[1]) * m_Size[0] + index[0];
    return true;
}

// A centroid is judged by its own triangle's normal, a vertex by those of the triangles around it,
// where one match is enough. A limit of 0.5, for instance, accepts normals up to 60° apart.
bool CWU_NearTriangles::SampleCounts(int32_t sample, const float* normal, float cosineLimit) const
{
    if (cosineLimit < -1.0f)
        return true;
    auto counts = [&](int32_t triangle) {
        const float* m = &m_Normals[3 * static_cast<size_t>(triangle)];
        return normal[0] * m[0] + normal[1] * m[1] + normal[2] * m[2] >= cosineLimit;
    };
    if (sample >= m_nVertices)
        return counts(sample - m_nVertices);
    for (int32_t r = m_VertexStart[sample]; r < m_VertexStart[sample + 1]; ++r)
        if (counts(m_VertexTriangles[r]))
            return true;
    return false;
}

// The triangle's indices must be valid for mesh, as they are not checked here.
int CWU_NearTriangles::IsNear(const CORVAMeshTri& triangle, const CObjTriMesh& mesh, float cosineLimit) const
{
    if (!m_bValid)
        return 0;
    const float* A = &mesh.m_vPoints[triangle.i0].x;
    const float* B = &mesh.m_vPoints[triangle.i1].x;
    const float* C = &mesh.m_vPoints[triangle.i2].x;
    float points[4][3];
    for (int k = 0; k < 3; ++k) {
        points[0][k] = A[k];
        points[1][k] = B[k];
        points[2][k] = C[k];
        points[3][k] = (A[k] + B[k] + C[k]) / 3.0f;
    }
    // The normal may stay zero for a limit below -1, since SampleCounts then returns before
    // reading it.
    float normal[3] = {0.0f, 0.0f, 0.0f};
    if (cosineLimit >= -1.0f)
        UnitNormal(A, B, C, normal);

    // The cells of the box around T's points widened by the distance.
    const float reach = std::sqrt(m_fDistance2);
    int64_t lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        const float a = std::min({A[k], B[k], C[k]}) - reach, b = std::max({A[k], B[k], C[k]}) + reach;
        // Each end is clamped on one side only, so a box entirely outside the grid ends up with lo
        // above hi and is answered at once. With origin 0, cells of 1 and a reach of 0.5, corners
        // between 2.2 and 2.9 give the box 1.7 to 3.4 and the cells 1 to 3.
        lo[k] = std::max<int64_t>(0, static_cast<int64_t>(std::floor((a - m_Origin[k]) / m_fCell)));
        hi[k] = std::min<int64_t>(m_Size[k] - 1, static_cast<int64_t>(std::floor((b - m_Origin[k]) / m_fCell)));
        if (lo[k] > hi[k])
            return 0;
    }
    for (int64_t z = lo[2]; z <= hi[2]; ++z)
        for (int64_t y = lo[1]; y <= hi[1]; ++y)
            for (int64_t x = lo[0]; x <= hi[0]; ++x) {
                const int64_t cell = (z * m_Size[1] + y) * m_Size[0] + x;
                for (int32_t r = m_CellStart[cell]; r < m_CellStart[cell + 1]; ++r) {
                    const int32_t s = m_CellSamples[r];
                    const float* q = &m_Positions[3 * static_cast<size_t>(s)];
                    bool close = false;
                    for (const float* p : points)
                        close = close || Distance2(p, q) < m_fDistance2;
                    if (close && SampleCounts(s, normal, cosineLimit))
                        return 1;
                }
            }
    return 0;
}
