/*
 * Sorts the triangles of a mesh into a uniform grid of cubic cells and answers nearest-triangle,
 * ray, segment and line queries by visiting only the cells near the query. Build runs in the
 * constructor: it tests triangles against cells in parallel, then stores the occupied cells in
 * hash chains and their triangle indices as runs in one shared array. Every query turns a position
 * into cell indices, looks the cells up with FindCell and skips those that hold nothing. Positions
 * and normals are read from the mesh at query time while the runs stay as built, so the triangles
 * must keep their indices and shapes for as long as the grid is used. The segment query also
 * writes per-thread visit marks, which it clears before returning.
 */
#include "objects/CORVAMeshGrid.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/CORVAMonitor.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"

namespace {

// The whole-line query widens the box by this absolute amount (mm).
constexpr float LineBoxMargin = 0.001893f;

inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

inline float Distance3(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(Dot3(d, d));
}

// floor(value / c) as a cell index, kept within [lo, hi] so that far-away or
// non-finite coordinates never overflow the integer conversion.
inline int CellCoordinate(double offset, double c, int lo, int hi)
{
    // The division is done in double and the limits are applied before the cast, since converting
    // an out-of-range double to int is undefined.
    const double f = std::floor(offset / c);
    // Written as a negated comparison so that NaN, which fails every comparison, also ends at lo.
    if (!(f >= lo))
        return lo;
    if (f > hi)
        return hi;
    return static_cast<int>(f);
}

// Largest cell index or shell radius in use. A centre of 2^29 plus a radius of 2^29 gives 2^30,
// which still fits a 32-bit int, so the additions in FindNearestTriangle cannot overflow.
constexpr int FarIndex = 1 << 29;

}   // namespace

// A cell size that is zero, negative or NaN becomes 1. The bounds and cell counts must be set
// before Build, which clips every triangle to them.
CORVAMeshGrid::CORVAMeshGrid(CObjTriMesh* mesh, float cellSize)
    : m_fCellSize(cellSize > 0.0f ? cellSize : 1.0f), m_pMesh(mesh)
{
    float box[6];
    mesh->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // Widening by a thousandth of a cell keeps vertices that lie exactly on the mesh's box inside
    // the grid despite rounding.
    const float w = 0.001f * m_fCellSize;
    for (int a = 0; a < 3; ++a) {
        m_fBounds[2 * a] = box[2 * a] - w;
        m_fBounds[2 * a + 1] = box[2 * a + 1] + w;
        // A box from 0 to 10 with cell size 2 becomes -0.002 to 10.002, and 10.004 / 2 = 5.002
        // rounds up to 6 cells. The last cell may therefore reach past the upper bound.
        const double cells = std::ceil((static_cast<double>(m_fBounds[2 * a + 1]) - m_fBounds[2 * a]) / m_fCellSize);
        // An empty extent, NaN or a count of FarIndex and above falls back to a single cell on
        // that axis.
        m_nCells[a] = (cells >= 1.0 && cells < FarIndex) ? static_cast<int32_t>(cells) : 1;
    }
    m_vTriResetList.reserve(1000);
    Build();
    // One bit per triangle, rounded up to whole words: 33 triangles need 2 words. The arrays are
    // sized here once, for the triangle count at construction.
    const size_t words = (mesh->m_vTriangles.size() + 31) / 32;
    m_vThreadFlags.assign(ThreadSlots, std::vector<uint32_t>(words, 0u));
    m_vThreadVisits.assign(ThreadSlots, std::vector<int32_t>());
}

CORVAMeshGrid::~CORVAMeshGrid() {}

// Keeps the low six bits of each absolute index, so different cells can share a chain: 1, -1 and
// 65 all give 1. Lookups must therefore compare the full indices.
int CORVAMeshGrid::HashCell(int i, int j, int k)
{
    return HashModulus * (HashModulus * (std::abs(i) & 63) + (std::abs(j) & 63)) + (std::abs(k) & 63);
}

// Returns null for a cell that no triangle overlaps, as only occupied cells are stored. The
// pointer refers into m_vCubes and is valid only until a cell is added.
const CORVAMeshGrid::CGridCube* CORVAMeshGrid::FindCell(int i, int j, int k) const
{
    for (int32_t c = m_vChainHeads[HashCell(i, j, k)]; c >= 0; c = m_vCubes[c].next) {
        const CGridCube& cube = m_vCubes[c];
        if (cube.i == i && cube.j == j && cube.k == k)
            return &cube;
    }
    return nullptr;
}

// Follows the links themselves rather than the cells, so that at the end of the chain link points
// at the very field to fill, be it the chain head or the last cell's next.
int CORVAMeshGrid::FindOrAddCell(int i, int j, int k)
{
    int32_t* link = &m_vChainHeads[HashCell(i, j, k)];
    while (*link >= 0) {
        CGridCube& cube = m_vCubes[*link];
        if (cube.i == i && cube.j == j && cube.k == k)
            return *link;
        link = &cube.next;
    }
    // The new cell's index is the current size, because cells are only appended. Build relies on
    // indices staying fixed while it collects them.
    const int32_t index = static_cast<int32_t>(m_vCubes.size());
    // The chain link is read before the vector may grow.
    *link = index;
    m_vCubes.push_back({i, j, k, -1, 0, 0});
    return index;
}

const float* CORVAMeshGrid::Position(int vertex) const { return &m_pMesh->m_vPoints[vertex].x; }

// The result is not limited to the grid: a point below the bounds gets negative indices.
// FindNearestTriangle needs this to centre its shells on a point outside.
void CORVAMeshGrid::CellOf(const float* p, int* c) const
{
    for (int a = 0; a < 3; ++a)
        c[a] = CellCoordinate(static_cast<double>(p[a]) - m_fBounds[2 * a], m_fCellSize, -FarIndex, FarIndex);
}

// i, j and k are written only when the point lies in the grid; on false they keep their old
// values.
bool CORVAMeshGrid::GetCellIndex(const float* p, int& i, int& j, int& k) const
{
    int c[3];
    CellOf(p, c);
    for (int a = 0; a < 3; ++a)
        if (c[a] < 0 || c[a] >= m_nCells[a])
            return false;
    i = c[0];
    j = c[1];
    k = c[2];
    return true;
}

// The triangle's bounding-box cell range, limited to the grid: cells outside
// it are never visited by a query.
void CORVAMeshGrid::GetTriangleCellRange(const CORVAMeshTri& tri, int* lo, int* hi) const
{
    const float* A = Position(tri.i0);
    const float* B = Position(tri.i1);
    const float* C = Position(tri.i2);
    for (int a = 0; a < 3; ++a) {
        const double mn = std::min({A[a], B[a], C[a]}) - static_cast<double>(m_fBounds[2 * a]);
        const double mx = std::max({A[a], B[a], C[a]}) - static_cast<double>(m_fBounds[2 * a]);
        // Limits one step beyond the grid on both sides let a triangle wholly outside produce an
        // empty range. With 6 cells, one above the grid gives lo = 6 and hi = 5 after the trimming
        // below, and one under it gives lo = 0 and hi = -1, so the loops in Build do not run.
        lo[a] = CellCoordinate(mn, m_fCellSize, -1, m_nCells[a]);
        hi[a] = CellCoordinate(mx, m_fCellSize, -1, m_nCells[a]);
        lo[a] = std::max(lo[a], 0);
        hi[a] = std::min(hi[a], m_nCells[a] - 1);
    }
}

// Works in three passes: collect (triangle, cell) pairs in parallel, create the cells and count
// their entries, then lay the entries out as one contiguous run per cell. The last two passes run
// on one thread and must walk the lists in the same order.
void CORVAMeshGrid::Build()
{
    struct Entry {
        int32_t t, i, j, k;
    };
    const std::vector<CORVAMeshTri>& triangles = m_pMesh->m_vTriangles;
    const int64_t n = static_cast<int64_t>(triangles.size());
    // Number of cells each triangle was entered in. Each element is written only by the thread
    // that owns that iteration, so the increments need no lock.
    std::vector<int32_t> counter(static_cast<size_t>(n), 0);
    m_vChainHeads.assign(HashTableSize, -1);

    CORVAMonitor* monitor = m_pMonitor;
    const int totalTimer = monitor ? monitor->StartTimer() : -1;
    const int overlapTimer = monitor ? monitor->StartTimer() : -1;
    const int threads = orvena::objects::MeshLoopThreads(static_cast<size_t>(n));
    const bool logging = monitor ? monitor->m_bLogging : false;
    if (monitor)
        monitor->m_bLogging = false;

    // One list per thread lets the threads append without locking.
    std::vector<std::vector<Entry>> lists(static_cast<size_t>(threads));
    int status = 0;
    const float c = m_fCellSize;
    const float size[3] = {c, c, c};
#pragma omp parallel num_threads(threads)
    {
        std::vector<Entry>& mine = lists[static_cast<size_t>(omp_get_thread_num())];
#pragma omp for schedule(static)
        // The static schedule hands out contiguous blocks in thread order, which is what makes the
        // joined lists ascend by triangle index.
        for (int64_t t = 0; t < n; ++t) {
            int failed;
#pragma omp atomic read
            failed = status;
            // An OpenMP loop cannot be left with break, so after a failure the remaining
            // iterations pass without doing any work.
            if (failed)
                continue;
            try {
                const CORVAMeshTri& tri = triangles[t];
                const float* A = Position(tri.i0);
                const float* B = Position(tri.i1);
                const float* C = Position(tri.i2);
                int lo[3], hi[3];
                GetTriangleCellRange(tri, lo, hi);
                for (int i = lo[0]; i <= hi[0]; ++i)
                    for (int j = lo[1]; j <= hi[1]; ++j)
                        for (int k = lo[2]; k <= hi[2]; ++k) {
                            const float corner[3] = {m_fBounds[0] + i * c, m_fBounds[2] + j * c, m_fBounds[4] + k * c};
                            // The bounding-box range is only a first selection; a slanted triangle
                            // misses many of those cells, and this exact test keeps them out of
                            // the lists.
                            if (m_MathCore.TriangleBoxOverlap(corner, size, A, B, C)) {
                                mine.push_back({static_cast<int32_t>(t), i, j, k});
                                ++counter[t];
                            }
                        }
            } catch (...) {
#pragma omp atomic write
                // An exception must not leave the parallel region, so it is reduced to a status
                // that is checked after the threads have joined.
                status = -1;
            }
        }
    }
    if (monitor) {
        monitor->m_bLogging = logging;
        monitor->StopTimer(overlapTimer, "Cube overlaps");
    }
    // All chain heads are still -1 here, so after a failed pass every lookup finds no cell and the
    // queries report no triangles.
    if (status != 0)
        return;

    const int createTimer = monitor ? monitor->StartTimer() : -1;
    size_t entries = 0;
    for (const auto& list : lists)
        entries += list.size();
    // Remembers the cell of every entry so that the storing pass need not search the chains again.
    std::vector<int32_t> cellOfEntry;
    cellOfEntry.reserve(entries);
    m_vCubes.reserve(1000);
    for (const auto& list : lists)
        for (const Entry& e : list) {
            const int cell = FindOrAddCell(e.i, e.j, e.k);
            ++m_vCubes[cell].count;
            cellOfEntry.push_back(cell);
        }
    if (monitor)
        monitor->StopTimer(createTimer, "Creating cubes");
    const int storeTimer = monitor ? monitor->StartTimer() : -1;

    // A triangle with no entry is only reported; the queries below reach triangles through cells
    // and so cannot find it.
    const int64_t missing = std::count(counter.begin(), counter.end(), 0);
    if (missing > 0 && monitor)
        monitor->LogFormat("Grid insertion: %d triangles not inserted !\n", static_cast<int>(missing));

    m_vTriIndices.resize(entries);
    int32_t first = 0;
    // Turns counts into start positions: counts 2, 3, 1 give first = 0, 2, 5. The count is then
    // zeroed to serve as the fill position, and is back at its full value once all entries are
    // stored.
    for (CGridCube& cube : m_vCubes) {
        cube.first = first;
        first += cube.count;
        cube.count = 0;
    }
    // The lists in thread order hold the entries by ascending triangle, so
    // every run comes out ascending.
    size_t e = 0;
    for (const auto& list : lists)
        for (const Entry& entry : list) {
            CGridCube& cube = m_vCubes[cellOfEntry[e++]];
            m_vTriIndices[cube.first + cube.count++] = entry.t;
        }
    if (monitor) {
        monitor->StopTimer(storeTimer, "Storing tris");
        monitor->LogFormat("Parallel grid (%d threads): %.3f sec\n", threads, monitor->GetElapsedTime(totalTimer));
    }
}

// ---- nearest triangle -----------------------------------------------------------------

void CORVAMeshGrid::NearestInCell(const CGridCube* cube, const float* p, float maxD2, const CORVAMeshTri*& best,
                                  float& bestD2, float& s, float& t, int& code) const
{
    if (!cube)
        return;
    const float c = m_fCellSize;
    const int idx[3] = {cube->i, cube->j, cube->k};
    // Squared distance from p to the cell's box, summed per axis and zero on axes where p lies
    // within. For a cell from 4 to 6, p = 3 adds 1 and p = 5 adds 0.
    float cubeD2 = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float lo = m_fBounds[2 * a] + idx[a] * c;
        const float hi = lo + c;
        const float d = p[a] < lo ? lo - p[a] : (p[a] > hi ? p[a] - hi : 0.0f);
        cubeD2 += d * d;
    }
    // No triangle part inside this cell can be closer than the cell itself. Equality is still
    // searched.
    if (maxD2 < cubeD2 || (best && cubeD2 > bestD2))
        return;
    const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    for (int32_t r = 0; r < cube->count; ++r) {
        const CORVAMeshTri& tri = triangles[m_vTriIndices[cube->first + r]];
        float ss, tt;
        int loc;
        const float d2 = m_MathCore.SquaredDistancePointTriangle(p, Position(tri.i0), Position(tri.i1),
                                                                 Position(tri.i2), &ss, &tt, &loc);
        // The strict comparison keeps the first triangle found on a tie, so meeting the same
        // triangle again in another cell changes nothing.
        if (!best || d2 < bestD2) {
            best = &tri;
            bestD2 = d2;
            s = ss;
            t = tt;
            code = loc;
        }
    }
}

// Searches cubic shells of cells around the point's own cell, from the inside out. Returns null,
// leaving s, t, distance and location untouched, when nothing lies within maxDist. With
// signedDistance the result is negative on the side the surface normals point away from.
CORVAMeshTri* CORVAMeshGrid::FindNearestTriangle(const float* point, float maxDist, float& s, float& t,
                                                 float& distance, int& location, bool signedDistance) const
{
    int centre[3];
    CellOf(point, centre);
    const double shells = std::ceil(static_cast<double>(maxDist) / m_fCellSize);
    // Shells needed to cover maxDist: 5 with cell size 2 gives ceil(2.5) = 3. A huge or infinite
    // distance is cut to FarIndex before the cast.
    const int h = shells > FarIndex ? FarIndex : static_cast<int>(shells);
    const CORVAMeshTri* best = nullptr;
    float bestD2 = 0.0f;
    const float M = maxDist * maxDist;
    float bs = 0.0f, bt = 0.0f;
    int bcode = 0;

    for (int r = 0; r <= h; ++r) {
        if (best) {
            // The point may sit at the edge of its own cell, so shell r is only guaranteed to be r
            // - 1 cells away. With cell size 2 and a best distance of 3, shell 2 is still searched
            // (2 < 3), but shell 3 is not (4 > 3).
            const float ring = static_cast<float>(r - 1) * m_fCellSize;
            if (bestD2 < ring * ring)
                break;
        }
        // Clipping can place a face on the grid border instead of on the shell. Such cells may be
        // visited again in later shells, which costs time but does not alter the result.
        const int x0 = std::max(0, centre[0] - r), x1 = std::min(m_nCells[0] - 1, centre[0] + r);
        const int y0 = std::max(0, centre[1] - r), y1 = std::min(m_nCells[1] - 1, centre[1] + r);
        const int z0 = std::max(0, centre[2] - r), z1 = std::min(m_nCells[2] - 1, centre[2] + r);
        if (x0 <= x1 && y0 <= y1 && z0 <= z1) {
            auto visit = [&](int i, int j, int k) { NearestInCell(FindCell(i, j, k), point, M, best, bestD2, bs, bt, bcode); };
            // The three loop pairs cover the shell's faces without overlap: the x faces whole, the
            // y faces without the x layers, the z faces without both. An unclipped shell of radius
            // 1 visits 18 + 6 + 2 = 26 cells. The inner tests avoid a second visit where the box
            // is one layer thick.
            for (int y = y0; y <= y1; ++y)
                for (int z = z0; z <= z1; ++z) {
                    visit(x0, y, z);
                    if (x1 > x0)
                        visit(x1, y, z);
                }
            for (int x = x0 + 1; x < x1; ++x)
                for (int z = z0; z <= z1; ++z) {
                    visit(x, y0, z);
                    if (y1 > y0)
                        visit(x, y1, z);
                }
            for (int x = x0 + 1; x < x1; ++x)
                for (int y = y0 + 1; y < y1; ++y) {
                    visit(x, y, z0);
                    if (z1 > z0)
                        visit(x, y, z1);
                }
        }
        // Once the shell's box covers the whole grid every cell has been
        // visited; further shells would only visit the border again.
        if (centre[0] - r <= 0 && centre[0] + r >= m_nCells[0] - 1 && centre[1] - r <= 0 &&
            centre[1] + r >= m_nCells[1] - 1 && centre[2] - r <= 0 && centre[2] + r >= m_nCells[2] - 1)
            break;
    }
    // Cells are pruned by their own distance, so a triangle in a cell within reach can still be
    // farther away than maxDist and has to be rejected here.
    if (!best || bestD2 > M)
        return nullptr;
    s = bs;
    t = bt;
    location = bcode;
    distance = std::sqrt(bestD2);
    if (signedDistance)
        distance *= static_cast<float>(GetSide(point, best, bs, bt, bcode));
    return const_cast<CORVAMeshTri*>(best);
}

// Returns 1 or -1 for the side of the surface on which the point lies, given its nearest point on
// tri as s, t and location. At an edge or corner one triangle's normal can give the wrong side, so
// the adjacent triangles are consulted as well.
int CORVAMeshGrid::GetSide(const float* point, const CORVAMeshTri* tri, float s, float t, int location) const
{
    auto sign = [](float x) { return x >= 0.0f ? 1 : -1; };
    const float* A = Position(tri->i0);
    const float* B = Position(tri->i1);
    const float* C = Position(tri->i2);
    float d[3];
    // d runs from the nearest surface point, A + s(B - A) + t(C - A), to the query point.
    for (int a = 0; a < 3; ++a)
        d[a] = point[a] - (A[a] + s * (B[a] - A[a]) + t * (C[a] - A[a]));
    const float n[3] = {tri->nx, tri->ny, tri->nz};
    const CORVAMeshEdges* edges = m_pMesh->GetMeshEdges();
    const int triIndex = m_pMesh->GetTriangleIndex(tri);

    // Locations 1 to 3 denote edge slots 0 to 2, so 2 is the edge from corner 1 to corner 2. A
    // border edge has no neighbour and falls through to the triangle's own normal.
    if (edges && location >= 1 && location <= 3) {
        const CORVAMeshTri* other = edges->GetNeighbour(triIndex, location - 1);
        if (other) {
            const float m[3] = {other->nx, other->ny, other->nz};
            const int sn = sign(Dot3(d, n));
            if (sn == sign(Dot3(d, m)))
                return sn;
            // The two normals disagree, as happens near a sharp edge; their sum, which points
            // midway between unit normals, decides.
            const float nm[3] = {n[0] + m[0], n[1] + m[1], n[2] + m[2]};
            return Dot3(d, nm) > 0.0f ? 1 : -1;
        }
    } else if (edges && location >= 4 && location <= 6) {
        // Locations 4 to 6 denote corners 0 to 2.
        const int32_t v = tri->Corner(location - 4);
        if (v >= 0) {
            CORVAMeshTri* const* list = nullptr;
            const int count = edges->GetVertexTriangleList(v, list);
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < count; ++i) {
                const CORVAMeshTri* u = list[i];
                const int slot = u->CornerSlot(v);
                // Weighting each normal by its triangle's angle at the vertex makes the sum
                // independent of how the surface around it is cut into triangles. Splitting a 90
                // degree corner into two of 45 leaves the total unchanged, whereas a plain sum
                // would count that normal twice.
                const float angle = m_MathCore.AngleAtVertex(Position(u->Corner((slot + 2) % 3)), Position(v),
                                                             Position(u->Corner((slot + 1) % 3)));
                sum[0] += angle * u->nx;
                sum[1] += angle * u->ny;
                sum[2] += angle * u->nz;
            }
            return Dot3(d, sum) > 0.0f ? 1 : -1;
        }
    }
    // Used for interior points, border edges and meshes without adjacency. A point exactly in the
    // plane counts as 1.
    return sign(Dot3(d, n));
}

// ---- line queries --------------------------------------------------------------------------

float CORVAMeshGrid::IntersectRayCell(const CGridCube* cube, const float* o, const float* dir, int& triangleIndex,
                                      float* hitPoint, float& param, int& location) const
{
    const CORVAMeshTri* triangles = m_pMesh->m_vTriangles.data();
    // A negative value marks that nothing has been hit yet. triangleIndex, hitPoint, param and
    // location are written only on a hit.
    float bestD2 = -1.0f;
    for (int32_t r = 0; r < cube->count; ++r) {
        const int32_t index = m_vTriIndices[cube->first + r];
        const CORVAMeshTri& tri = triangles[index];
        const float n[3] = {tri.nx, tri.ny, tri.nz};
        float point[3], lineT;
        int loc;
        if (!m_MathCore.IntersectLineTriangle(o, dir, Position(tri.i0), Position(tri.i1), Position(tri.i2), n, point,
                                              &lineT, &loc))
            continue;
        // The distance has no direction, and a hit on the line behind o counts too; IntersectRay
        // checks the sign of param.
        const float d[3] = {point[0] - o[0], point[1] - o[1], point[2] - o[2]};
        const float d2 = Dot3(d, d);
        if (bestD2 < 0.0f || d2 < bestD2) {
            bestD2 = d2;
            triangleIndex = index;
            std::copy(point, point + 3, hitPoint);
            param = lineT;
            location = loc;
        }
    }
    return bestD2 < 0.0f ? -1.0f : std::sqrt(bestD2);
}

// Steps through the cells along the ray and stops at the first cell that contains a hit. Returns
// the distance from start, or -1 for a zero direction or a ray that misses the box. When the box
// is crossed without a hit the result is still a distance, to the point in hitPoint, so callers
// must test triangleIndex for -1.
float CORVAMeshGrid::IntersectRay(const float* start, const float* dir, int& triangleIndex, float* hitPoint,
                                  int* location) const
{
    triangleIndex = -1;
    const float c = m_fCellSize;
    const float length = std::sqrt(Dot3(dir, dir));
    if (!(length > 0.0f))
        return -1.0f;
    // Moves the origin back by a thousandth of a cell whatever the length of dir, so that a
    // triangle passing through start itself is met slightly ahead of the origin. With c = 2 and
    // length 4, back is 0.0005 and the shift 0.002.
    const float back = 0.001f * c / length;
    float o[3] = {start[0] - dir[0] * back, start[1] - dir[1] * back, start[2] - dir[2] * back};
    int step[3];
    for (int a = 0; a < 3; ++a)
        step[a] = dir[a] < 0.0f ? -1 : 1;

    float E[3], X[3];
    if (!m_MathCore.IntersectLineBox(o, dir, m_fBounds[0], m_fBounds[1], m_fBounds[2], m_fBounds[3], m_fBounds[4],
                                     m_fBounds[5], E, X, nullptr, nullptr))
        return -1.0f;
    const float ex[3] = {X[0] - E[0], X[1] - E[1], X[2] - E[2]};
    // Puts the two crossings in ray order, E as entry and X as exit. If even X lies behind the
    // origin, the whole box does.
    if (Dot3(ex, dir) < 0.0f)
        std::swap_ranges(E, E + 3, X);
    const float xo[3] = {X[0] - o[0], X[1] - o[1], X[2] - o[2]};
    if (Dot3(xo, dir) < 0.0f)
        return -1.0f;

    int cell[3];
    bool fromEntry = false;
    if (!GetCellIndex(o, cell[0], cell[1], cell[2])) {
        // The walk starts at the entry point when the origin is outside the grid. Rounding can
        // place that point just beyond a border cell, hence the clamp.
        std::copy(E, E + 3, o);
        fromEntry = true;
        CellOf(o, cell);
        for (int a = 0; a < 3; ++a)
            cell[a] = std::clamp(cell[a], 0, m_nCells[a] - 1);
    }

    const float L = Distance3(X, o);
    float tMax[3], tDelta[3];
    // tMax is the ray parameter at the next cell border on each axis, tDelta the parameter per
    // cell. With bounds from 0, cell size 2, origin 3 and component 0.5, the border is 4, tMax = 2
    // and tDelta = 4. A component of -0.5 uses border 2 and gives the same two values, as both
    // signs cancel.
    for (int a = 0; a < 3; ++a) {
        const float comp = dir[a];
        const float b = m_fBounds[2 * a] + static_cast<float>(comp >= 0.0f ? cell[a] + 1 : cell[a]) * c;
        if (comp != 0.0f && std::fabs(b - o[a]) <= std::fabs(comp) * L) {
            tMax[a] = (b - o[a]) / comp;
            tDelta[a] = static_cast<float>(step[a]) * c / comp;
        } else {
            // This axis meets no border before the exit, so its value is put beyond the ray's
            // length in the box.
            tMax[a] = L + 1.0f;
            tDelta[a] = 0.0f;
        }
    }

    for (;;) {
        if (const CGridCube* cube = FindCell(cell[0], cell[1], cell[2])) {
            float param = 0.0f;
            int loc = 0;
            const float d = IntersectRayCell(cube, o, dir, triangleIndex, hitPoint, param, loc);
            // A triangle listed in this cell may be hit farther on, outside it, where another
            // triangle could come first. With tMax 2, 5, 9 a hit at 3 is left for the next cell,
            // which lists the triangle as well.
            if (d >= 0.0f && param >= 0.0f && param <= tMax[0] && param <= tMax[1] && param <= tMax[2]) {
                if (location && triangleIndex >= 0)
                    *location = loc;
                return Distance3(start, hitPoint);
            }
        }
        // Advances across the nearest border; on a tie the lower axis goes first.
        const int a = (tMax[0] <= tMax[1] && tMax[0] <= tMax[2]) ? 0 : (tMax[1] <= tMax[0] && tMax[1] <= tMax[2]) ? 1 : 2;
        cell[a] += step[a];
        if (cell[a] < 0 || cell[a] >= m_nCells[a])
            break;
        tMax[a] += tDelta[a];
    }
    // A hit rejected in the loop has already written its index, so it is reset here. The point
    // reported is the box entry if the origin was outside, otherwise the exit.
    triangleIndex = -1;
    const float* exit = fromEntry ? E : X;
    std::copy(exit, exit + 3, hitPoint);
    return Distance3(start, hitPoint);
}

// Appends every triangle the segment hits, with one location and three floats per hit, so hit i
// has its point at points[3 * i]. The vectors are not cleared. Hits come cell by cell along the
// segment and are not sorted by distance within a cell. Concurrent callers need different OpenMP
// thread numbers, since the marks are chosen by that number.
void CORVAMeshGrid::IntersectSegmentParallel(const float* start, const float* end, std::vector<CORVAMeshTri*>& triangles,
                                             std::vector<int32_t>& locations, std::vector<float>& points)
{
    const int slot = omp_get_thread_num();
    if (slot >= ThreadSlots)
        throw std::runtime_error("Error in mesh grid!!");
    const float c = m_fCellSize;
    const float seg[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float L2 = Dot3(seg, seg);
    if (!(L2 > 0.0f))
        return;
    const float L = std::sqrt(L2);
    const float u[3] = {seg[0] / L, seg[1] / L, seg[2] / L};
    int step[3];
    for (int a = 0; a < 3; ++a)
        step[a] = u[a] < 0.0f ? -1 : 1;

    int cell[3];
    if (!GetCellIndex(start, cell[0], cell[1], cell[2])) {
        float boxPoint[3];
        if (!m_MathCore.IntersectRayBox(start, u, m_fBounds[0], m_fBounds[1], m_fBounds[2], m_fBounds[3],
                                        m_fBounds[4], m_fBounds[5], boxPoint, nullptr))
            return;
        // The segment ends before it reaches the box.
        if (Distance3(boxPoint, start) > L)
            return;
        CellOf(boxPoint, cell);
        for (int a = 0; a < 3; ++a)
            cell[a] = std::clamp(cell[a], 0, m_nCells[a] - 1);
    }
    // Same stepping values as in IntersectRay; u has unit length, so here they are distances from
    // start and compare directly with L.
    float tMax[3], tDelta[3];
    for (int a = 0; a < 3; ++a) {
        const float comp = u[a];
        const float b = m_fBounds[2 * a] + static_cast<float>(comp >= 0.0f ? cell[a] + 1 : cell[a]) * c;
        if (comp != 0.0f && std::fabs(b - start[a]) <= std::fabs(comp) * L) {
            tMax[a] = (b - start[a]) / comp;
            tDelta[a] = static_cast<float>(step[a]) * c / comp;
        } else {
            tMax[a] = L + 1.0f;
            tDelta[a] = 0.0f;
        }
    }

    // All bits must be 0 on entry. They keep a triangle that spans several cells from being tested
    // and reported more than once.
    std::vector<uint32_t>& flags = m_vThreadFlags[slot];
    std::vector<int32_t>& visits = m_vThreadVisits[slot];
    visits.clear();
    CORVAMeshTri* all = m_pMesh->m_vTriangles.data();
    for (;;) {
        if (const CGridCube* cube = FindCell(cell[0], cell[1], cell[2])) {
            for (int32_t r = 0; r < cube->count; ++r) {
                const int32_t index = m_vTriIndices[cube->first + r];
                // Triangle 37 is bit 5 of word 1.
                uint32_t& word = flags[static_cast<uint32_t>(index) >> 5];
                const uint32_t bit = 1u << (index & 31);
                if (word & bit)
                    continue;
                word |= bit;
                visits.push_back(index);
                const CORVAMeshTri& tri = all[index];
                float point[3];
                int loc;
                // A hit need not lie in the current cell, because all hits are collected and none
                // has to come first.
                if (m_MathCore.IntersectSegmentTriangleByVolumes(start, end, Position(tri.i0), Position(tri.i1),
                                                                 Position(tri.i2), point, &loc)) {
                    triangles.push_back(all + index);
                    locations.push_back(loc);
                    points.insert(points.end(), point, point + 3);
                }
            }
        }
        const int a = (tMax[0] <= tMax[1] && tMax[0] <= tMax[2]) ? 0 : (tMax[1] <= tMax[0] && tMax[1] <= tMax[2]) ? 1 : 2;
        // The next border lies beyond the end of the segment, so the cells after it cannot
        // contribute.
        if (tMax[a] > L)
            break;
        cell[a] += step[a];
        if (cell[a] < 0 || cell[a] >= m_nCells[a])
            break;
        tMax[a] += tDelta[a];
    }
    // Clears only the bits that were set, so the cost follows the triangles visited and not the
    // size of the mesh.
    for (int32_t index : visits)
        flags[static_cast<uint32_t>(index) >> 5] &= ~(1u << (index & 31));
    visits.clear();
}

// Cuts the endless line to a segment between its crossings with the slightly enlarged box and
// hands that on. The margin puts both end points outside the grid, so triangles on its border are
// not right at a segment end. A line that misses the enlarged box appends nothing.
void CORVAMeshGrid::IntersectLineParallel(const float* point, const float* dir, std::vector<CORVAMeshTri*>& triangles,
                                          std::vector<int32_t>& locations, std::vector<float>& points)
{
    float first[3], second[3];
    if (!m_MathCore.IntersectLineBox(point, dir, m_fBounds[0] - LineBoxMargin, m_fBounds[1] + LineBoxMargin,
                                     m_fBounds[2] - LineBoxMargin, m_fBounds[3] + LineBoxMargin,
                                     m_fBounds[4] - LineBoxMargin, m_fBounds[5] + LineBoxMargin, first, second,
                                     nullptr, nullptr))
        return;
    IntersectSegmentParallel(first, second, triangles, locations, points);
}
