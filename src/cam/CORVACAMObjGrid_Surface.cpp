// The stock surface: the needles' ends as signed edge values on a sparse
// voxel grid one cell wider than the needle grid on each side (needle index i
// is voxel index i + 1), marching cubes over the cubes next to crossing
// edges, triangles kept per X slab so that a move only rebuilds its region.
#include <algorithm>
#include <cmath>

#include "cam/CORVACAMObjGrid.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CMarchingCubes33.h"

namespace {

// Nine corner floats, then the normal at offset 9.
constexpr int FloatsPerTriangle = 12;

// Neighbours whose values a missing cube corner copies, in this order.
constexpr int CornerNeighbours[18][3] = {{1, 0, 0},   {-1, 0, 0}, {0, 1, 0},   {0, -1, 0}, {0, 0, 1},   {0, 0, -1},
                                         {1, 1, 0},   {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {0, 1, 1},   {0, -1, 1},
                                         {0, -1, -1}, {0, 1, -1}, {1, 0, 1},   {-1, 0, 1}, {-1, 0, -1}, {1, 0, -1}};

// Corners 0 to 3 go round the lower Z face and 4 to 7 round the upper one. TriangulateCubes relies
// on this order when it picks a corner for an edge.
constexpr int CubeCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                   {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

// The four cubes (by first corner) round a crossing edge along each axis.
constexpr int EdgeCubes[3][4][3] = {{{0, 0, 0}, {0, -1, 0}, {0, -1, -1}, {0, 0, -1}},
                                    {{0, 0, 0}, {-1, 0, 0}, {-1, 0, -1}, {0, 0, -1}},
                                    {{0, 0, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}}};

float& AxisValue(CMCVoxel& v, int axis) { return axis == 0 ? v.ex : (axis == 1 ? v.ey : v.ez); }

int32_t FloorCell(float v)
{
    const double f = std::floor(static_cast<double>(v));
    // Converting a double outside the int32_t range is undefined, so far values are pinned. The
    // negated test also catches NaN, which ends as -2000000000.
    if (!(f > -2e9 && f < 2e9))
        return f > 0.0 ? 2000000000 : -2000000000;
    return static_cast<int32_t>(f);
}

}   // namespace

void CORVACAMObjGrid::ResetVoxelGrid()
{
    CORVAMCGrid& g = m_VoxelGrid;
    g.cellSize = m_fResolution;
    g.tolerance = 0.01f * m_fResolution;
    g.origin[0] = m_fXMin - m_fResolution;
    g.origin[1] = m_fYMin - m_fResolution;
    g.origin[2] = m_fZMin - m_fResolution;
    g.countX = m_nX + 3;
    g.countY = m_nY + 3;
    g.countZ = m_nZ + 3;
    // The hash folds each axis modulo its dimension: a stock's flat faces
    // put whole planes of voxels into few chains unless the dimension spans
    // the grid across (up to 256, 64 MB of chain heads).
    int32_t dim = 16;
    // A largest count of 103 gives 128, and 128 cubed is 2097152 chain heads.
    while (dim < 256 && dim < std::max({g.countX, g.countY, g.countZ}))
        dim *= 2;
    g.hashDim = dim;
    g.hashSize = dim * dim * dim;
    g.voxels.clear();
    g.workList.clear();
    g.hashHeads.assign(static_cast<size_t>(g.hashSize), -1);
}

int CORVACAMObjGrid::GetTriangleCount() const
{
    size_t floats = 0;
    for (const std::vector<float>& slab : m_vSlabs)
        floats += slab.size();
    return static_cast<int>(floats / FloatsPerTriangle);
}

// A segment end becomes a crossing on the grid edge it lies in, written to the voxels at both ends
// of that edge: negative in material, positive in air, the magnitude being the distance to the
// crossing. The half-open ranges pick needles by their place across the axis; along it a needle is
// written over its whole length. `crossing` receives the store index of the lower voxel.
void CORVACAMObjGrid::SetEdgeValues(int i0, int i1, int j0, int j1, int k0, int k1, std::vector<int32_t> crossing[3])
{
    CORVAMCGrid& g = m_VoxelGrid;
    const float cell = g.cellSize;
    const float tol = g.tolerance;
    // One needle along `axis` whose voxel coordinates across it are (u, v)
    // in the order (x, y, z) without the axis.
    const auto needle = [&](const CORVACAMNeedle& n, int axis, int32_t p, int32_t q) {
        const float o = g.origin[axis];
        for (const CORVACAMSegment& s : n.segments) {
            // Both ends in one cell: no grid node lies in the material, and the two crossings
            // would need the same edge.
            if (FloorCell((s.lo - o) / cell) == FloorCell((s.hi - o) / cell))
                continue;
            for (int end = 0; end < 2; ++end) {
                const bool upper = end == 0;
                const float pos = upper ? s.hi : s.lo;
                const int32_t node = FloorCell((pos - o) / cell);
                // The clamp keeps a crossing 1% of a cell away from both nodes, so no stored value
                // is 0 and each sign is definite. With a cell of 1 and the node at 3, an end at
                // 3.004 counts as 3.01.
                const float delta = std::clamp(pos - (o + static_cast<float>(node) * cell), tol, cell - tol);
                // With a cell of 1, a segment ending at 3.3 gives -0.3 at node 3 and 0.7 at node
                // 4; one starting there gives 0.3 and -0.7.
                const float values[2] = {upper ? -delta : delta, upper ? cell - delta : -(cell - delta)};
                int32_t stored[2] = {-1, -1};
                for (int w = 0; w < 2; ++w) {
                    int32_t idx[3];
                    idx[axis] = node + w;
                    idx[axis == 0 ? 1 : 0] = p;
                    idx[axis == 2 ? 1 : 2] = q;
                    bool added = false;
                    CMCVoxel* v = g.FindOrAddVoxel(idx[0], idx[1], idx[2], added);
                    if (!v)
                        continue;
                    const float c = values[w];
                    const float side = c < 0.0f ? -cell : cell;
                    float& d = AxisValue(*v, axis);
                    if (added) {
                        // The sign holds for the whole voxel, so the axes not measured yet get it
                        // too, with a full cell as distance.
                        v->ex = v->ey = v->ez = side;
                        d = c;
                    } else if (c < 0.0f && d > 0.0f) {
                        // Material wins: a voxel noted as air turns negative on all three axes.
                        // Air reported for a voxel in material matches no branch and changes
                        // nothing. So ex, ey and ez share one sign, whatever order the needles
                        // come in.
                        v->ex = v->ey = v->ez = -cell;
                        d = c;
                    } else if ((c < 0.0f && d < 0.0f) || (c >= 0.0f && d > 0.0f))
                        d = c;
                    stored[w] = static_cast<int32_t>(v - g.voxels.data());
                }
                if (stored[0] < 0 || stored[1] < 0)
                    continue;
                const float below = AxisValue(g.voxels[static_cast<size_t>(stored[0])], axis);
                const float above = AxisValue(g.voxels[static_cast<size_t>(stored[1])], axis);
                // The merge above may have left both ends with the same sign, and then the surface
                // does not pass between them.
                if ((below < 0.0f) != (above < 0.0f))
                    crossing[axis].push_back(stored[0]);
            }
        }
    };
    for (int32_t j = j0; j < j1; ++j)
        for (int32_t i = i0; i < i1; ++i)
            needle(m_vXY[static_cast<size_t>(i + j * m_nX)], 2, i + 1, j + 1);
    for (int32_t k = k0; k < k1; ++k)
        for (int32_t j = j0; j < j1; ++j)
            needle(m_vYZ[static_cast<size_t>(j + k * m_nY)], 0, j + 1, k + 1);
    for (int32_t i = i0; i < i1; ++i)
        for (int32_t k = k0; k < k1; ++k)
            needle(m_vZX[static_cast<size_t>(k + i * m_nZ)], 1, i + 1, k + 1);
}

// Returns the store index of a cube corner. The needles write only voxels beside a crossing, so a
// corner may be absent; it is then added with the values of the first neighbour found, face
// neighbours before diagonal ones. -1 means that no neighbour is stored or the voxel can't be
// added.
int32_t CORVACAMObjGrid::GetCornerVoxel(int32_t i, int32_t j, int32_t k)
{
    CORVAMCGrid& g = m_VoxelGrid;
    if (CMCVoxel* v = g.FindVoxel(i, j, k))
        return static_cast<int32_t>(v - g.voxels.data());
    for (const auto& d : CornerNeighbours) {
        const CMCVoxel* n = g.FindVoxel(i + d[0], j + d[1], k + d[2]);
        if (!n)
            continue;
        // Copied out before the add, which may move the store and invalidate n.
        const float values[3] = {n->ex, n->ey, n->ez};
        bool added = false;
        CMCVoxel* v = g.FindOrAddVoxel(i, j, k, added);
        if (!v)
            return -1;
        v->ex = values[0];
        v->ey = values[1];
        v->ez = values[2];
        return static_cast<int32_t>(v - g.voxels.data());
    }
    return -1;
}

// Appends the cube's eight corner indices to `cubes`. False means that it is listed already or
// lacks a corner; corners added before such a failure stay in the store.
bool CORVACAMObjGrid::AddCube(int32_t a, int32_t b, int32_t c, std::vector<int32_t>& cubes)
{
    CORVAMCGrid& g = m_VoxelGrid;
    if (const CMCVoxel* first = g.FindVoxel(a, b, c); first && first->flag)
        return false;
    int32_t corners[8];
    for (int n = 0; n < 8; ++n) {
        corners[n] = GetCornerVoxel(a + CubeCorners[n][0], b + CubeCorners[n][1], c + CubeCorners[n][2]);
        if (corners[n] < 0)
            return false;
    }
    // Set only now because GetCornerVoxel may have just created this voxel. The flag on the first
    // corner stands for the whole cube.
    g.voxels[static_cast<size_t>(corners[0])].flag = 1;
    cubes.insert(cubes.end(), corners, corners + 8);
    return true;
}

// A cube touching several crossing edges is reached once per edge, and the flag lets it in once.
// The cube ranges are inclusive.
void CORVACAMObjGrid::CollectCubes(const std::vector<int32_t> crossing[3], std::vector<int32_t>& cubes, int a0, int a1,
                                   int b0, int b1, int c0, int c1)
{
    CORVAMCGrid& g = m_VoxelGrid;
    cubes.clear();
    for (int axis = 0; axis < 3; ++axis)
        for (const int32_t position : crossing[axis]) {
            const CMCVoxel& v = g.voxels[static_cast<size_t>(position)];
            const int32_t x = v.x, y = v.y, z = v.z;
            for (const auto& d : EdgeCubes[axis]) {
                const int32_t a = x + d[0], b = y + d[1], c = z + d[2];
                if (a >= a0 && a <= a1 && b >= b0 && b <= b1 && c >= c0 && c <= c1)
                    AddCube(a, b, c, cubes);
            }
        }
    // Every eighth entry is a first corner. A flag left set would keep its cube out of the next
    // local update.
    for (size_t n = 0; n < cubes.size(); n += 8)
        g.voxels[static_cast<size_t>(cubes[n])].flag = 0;
}

// Marching cubes only decides how the triangles connect: it sees corner signs, and the positions
// it computes are ignored. Each point's tag names its cube edge, and `place` puts the vertex there
// from the stored distances.
void CORVACAMObjGrid::TriangulateCubes(const std::vector<int32_t>& cubes, int a0, int a1, int b0, int b1, int c0,
                                       int c1)
{
    CORVAMCGrid& g = m_VoxelGrid;
    const float cell = g.cellSize;
    CMarchingCubes33 mc;
    mc.SetCubeSize(2.0f);
    std::vector<CORVAPt> points;
    std::vector<CORVAMeshTri> triangles;
    for (size_t n = 0; n + 7 < cubes.size(); n += 8) {
        const CMCVoxel* v[8];
        for (int q = 0; q < 8; ++q)
            v[q] = &g.voxels[static_cast<size_t>(cubes[n + static_cast<size_t>(q)])];
        const int32_t a = v[0]->x, b = v[0]->y, c = v[0]->z;
        if (a < a0 || a > a1 || b < b0 || b > b1 || c < c0 || c > c1)
            continue;
        float values[8];
        // One axis is enough, since the three values of a voxel share their sign.
        for (int q = 0; q < 8; ++q)
            values[q] = v[q]->ex > 0.0f ? 1.0f : -1.0f;
        points.clear();
        triangles.clear();
        mc.TriangulateCube(CORVAPoint(), values, points, triangles);
        if (triangles.empty())
            continue;
        const float x = g.origin[0] + static_cast<float>(a) * cell;
        const float y = g.origin[1] + static_cast<float>(b) * cell;
        const float z = g.origin[2] + static_cast<float>(c) * cell;
        // Vertices from the stored edge values of the edge's lower corner.
        const auto place = [&](int edge, float* p) {
            const float H = cell;
            // At an edge's lower corner the magnitude is the distance up to the crossing. Cubes
            // sharing an edge read the same voxel, so their vertices agree up to rounding. Edge 2,
            // for example, runs along X from corner 3 to corner 2.
            switch (edge) {
            case 0:
                p[0] = x + std::fabs(v[0]->ex), p[1] = y, p[2] = z;
                break;
            case 1:
                p[0] = x + H, p[1] = y + std::fabs(v[1]->ey), p[2] = z;
                break;
            case 2:
                p[0] = x + std::fabs(v[3]->ex), p[1] = y + H, p[2] = z;
                break;
            case 3:
                p[0] = x, p[1] = y + std::fabs(v[0]->ey), p[2] = z;
                break;
            case 4:
                p[0] = x + std::fabs(v[4]->ex), p[1] = y, p[2] = z + H;
                break;
            case 5:
                p[0] = x + H, p[1] = y + std::fabs(v[5]->ey), p[2] = z + H;
                break;
            case 6:
                p[0] = x + std::fabs(v[7]->ex), p[1] = y + H, p[2] = z + H;
                break;
            case 7:
                p[0] = x, p[1] = y + std::fabs(v[4]->ey), p[2] = z + H;
                break;
            case 8:
                p[0] = x, p[1] = y, p[2] = z + std::fabs(v[0]->ez);
                break;
            case 9:
                p[0] = x + H, p[1] = y, p[2] = z + std::fabs(v[1]->ez);
                break;
            case 10:
                p[0] = x + H, p[1] = y + H, p[2] = z + std::fabs(v[2]->ez);
                break;
            // Edge 11, the Z edge above corner 3.
            default:
                p[0] = x, p[1] = y + H, p[2] = z + std::fabs(v[3]->ez);
                break;
            }
        };
        std::vector<float>& slab = m_vSlabs[static_cast<size_t>(a)];
        for (const CORVAMeshTri& t : triangles) {
            float tri[FloatsPerTriangle] = {};
            for (int q = 0; q < 3; ++q)
                place(points[static_cast<size_t>(t.Corner(q))].tag, tri + 3 * q);
            m_MathCore.ComputeTriangleNormal(tri, tri + 3, tri + 6, tri + 9);
            slab.insert(slab.end(), tri, tri + FloatsPerTriangle);
        }
    }
}

// Needle ranges are half open, cube ranges inclusive. There are countX slabs, one for each cube
// index along X.
void CORVACAMObjGrid::RebuildSurface()
{
    ResetVoxelGrid();
    m_vSlabs.assign(static_cast<size_t>(m_nX + 3), std::vector<float>());
    std::vector<int32_t> crossing[3];
    std::vector<int32_t> cubes;
    SetEdgeValues(0, m_nX, 0, m_nY, 0, m_nZ, crossing);
    const CORVAMCGrid& g = m_VoxelGrid;
    CollectCubes(crossing, cubes, 0, g.countX - 1, 0, g.countY - 1, 0, g.countZ - 1);
    TriangulateCubes(cubes, 0, g.countX - 1, 0, g.countY - 1, 0, g.countZ - 1);
}

// Removes the triangles of the cubes in the inclusive ranges. Slabs give the cube's X index; Y and
// Z come from the triangle's centroid, which lies in the cube because the corners lie on its
// edges.
void CORVACAMObjGrid::ClearSlabRegion(int s0, int s1, int b0, int b1, int c0, int c1)
{
    const CORVAMCGrid& g = m_VoxelGrid;
    for (int s = std::max(s0, 0); s <= s1 && s < static_cast<int>(m_vSlabs.size()); ++s) {
        std::vector<float>& slab = m_vSlabs[static_cast<size_t>(s)];
        size_t n = 0;
        while (n < slab.size()) {
            const float cy = (slab[n + 1] + slab[n + 4] + slab[n + 7]) / 3.0f;
            const float cz = (slab[n + 2] + slab[n + 5] + slab[n + 8]) / 3.0f;
            const int32_t b = FloorCell((cy - g.origin[1]) / g.cellSize);
            const int32_t c = FloorCell((cz - g.origin[2]) / g.cellSize);
            if (b >= b0 && b <= b1 && c >= c0 && c <= c1) {
                // The last triangle fills the hole and n stays put, so that the moved one is
                // tested next. The order within a slab is not kept.
                const size_t last = slab.size() - FloatsPerTriangle;
                if (n != last)
                    std::copy(slab.begin() + static_cast<std::ptrdiff_t>(last), slab.end(),
                              slab.begin() + static_cast<std::ptrdiff_t>(n));
                slab.resize(last);
            } else
                n += FloatsPerTriangle;
        }
    }
}

void CORVACAMObjGrid::DeleteVoxelBox(int a0, int a1, int b0, int b1, int c0, int c1)
{
    CORVAMCGrid& g = m_VoxelGrid;
    // The first factor makes the product 64 bits wide. A box of 200 by 200 by 200 means 8000000
    // lookups; with 500000 voxels stored, walking the store is shorter.
    const int64_t box = int64_t{a1 - a0 + 1} * (b1 - b0 + 1) * (c1 - c0 + 1);
    if (box <= static_cast<int64_t>(g.voxels.size())) {
        for (int a = a0; a <= a1; ++a)
            for (int b = b0; b <= b1; ++b)
                for (int c = c0; c <= c1; ++c)
                    g.DeleteVoxel(a, b, c);
        return;
    }
    // A box larger than the store: walk the store from the end, so that the
    // voxel moved into a freed place has been looked at already.
    for (size_t p = g.voxels.size(); p-- > 0;) {
        if (p >= g.voxels.size())
            continue;
        const CMCVoxel v = g.voxels[p];
        if (v.x >= a0 && v.x <= a1 && v.y >= b0 && v.y <= b1 && v.z >= c0 && v.z <= c1)
            g.DeleteVoxel(v.x, v.y, v.z);
    }
}

// Clears and rebuilds the same block of cubes. The two must match: a wider clear would leave
// holes, a narrower one doubled triangles.
void CORVACAMObjGrid::UpdateSurfaceLocally()
{
    float box[6];
    GetChangedBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    m_vChangedCorners.clear();
    const auto range = [&](float lo, float hi, float gmin, int32_t n, int& from, int& to) {
        // Changes from 2.0 to 3.0 on a grid from 0 with cells of 0.5 lie in cells 4 to 6; widened
        // by one that gives 3 and 7, so cubes 4 to 7 are rebuilt.
        from = std::clamp(FloorCell((lo - gmin) / m_fResolution) - 1, 0, n);
        to = std::clamp(FloorCell((hi - gmin) / m_fResolution) + 1, 0, n);
    };
    int i0, i1, j0, j1, k0, k1;
    range(box[0], box[1], m_fXMin, m_nX, i0, i1);
    range(box[2], box[3], m_fYMin, m_nY, j0, j1);
    range(box[4], box[5], m_fZMin, m_nZ, k0, k1);
    ClearSlabRegion(i0 + 1, i1, j0 + 1, j1, k0 + 1, k1);
    // A cube also needs the corners one index up: in that example cubes 4 to 7 use voxels 4 to 8,
    // and needles 2 to 7 supply voxels 3 to 8.
    const int wi0 = std::max(i0 - 1, 0), wi1 = std::min(i1 + 1, static_cast<int>(m_nX));
    const int wj0 = std::max(j0 - 1, 0), wj1 = std::min(j1 + 1, static_cast<int>(m_nY));
    const int wk0 = std::max(k0 - 1, 0), wk1 = std::min(k1 + 1, static_cast<int>(m_nZ));
    // Old values must go first. Material wins in SetEdgeValues, so a voxel cut free by the move
    // would otherwise stay negative.
    DeleteVoxelBox(wi0 + 1, wi1, wj0 + 1, wj1, wk0 + 1, wk1);
    std::vector<int32_t> crossing[3];
    std::vector<int32_t> cubes;
    SetEdgeValues(wi0, wi1, wj0, wj1, wk0, wk1, crossing);
    CollectCubes(crossing, cubes, i0 + 1, i1, j0 + 1, j1, k0 + 1, k1);
    TriangulateCubes(cubes, i0 + 1, i1, j0 + 1, j1, k0 + 1, k1);
}

void CORVACAMObjGrid::UpdateSurface()
{
    // Without slabs of this grid's size there is nothing to update locally.
    if (m_vChangedCorners.empty() || m_vSlabs.size() != static_cast<size_t>(m_nX + 3)) {
        m_vChangedCorners.clear();
        RebuildSurface();
        return;
    }
    UpdateSurfaceLocally();
}

// Turns the surface into an indexed mesh with shared vertices: 0 on success, -1 for an empty grid,
// which leaves the mesh untouched.
int CORVACAMObjGrid::CreateStockMesh(CObjTriMesh& mesh)
{
    if (m_nX <= 0 || m_nY <= 0 || m_nZ <= 0)
        return -1;
    m_vChangedCorners.clear();
    RebuildSurface();
    const int count = GetTriangleCount();
    mesh.Clear();
    mesh.m_vTriangles.reserve(static_cast<size_t>(count));
    mesh.m_vPoints.reserve(3 * static_cast<size_t>(count));
    const CORVAMCGrid& g = m_VoxelGrid;
    // One table per axis, indexed by voxel: the mesh vertex already made on the edge leaving that
    // voxel along the axis, or -1. Voxel and axis together identify a vertex.
    std::vector<int32_t> tables[3];
    for (std::vector<int32_t>& table : tables)
        table.assign(g.voxels.size(), -1);
    const auto vertex = [&](const float* p) {
        int32_t i = 0, j = 0, k = 0, axis = 0;
        // The slabs keep only coordinates, so the edge is recovered from the position.
        g.FindNearestEdge(p, i, j, k, axis);
        const CMCVoxel* v = g.FindVoxel(i, j, k);
        int32_t* shared = nullptr;
        if (v)
            shared = &tables[axis][static_cast<size_t>(v - g.voxels.data())];
        else if (m_pMonitor)
            m_pMonitor->LogString("Voxel not found!!\n");
        if (shared && *shared >= 0)
            return *shared;
        // Without a voxel the point still gets its own index, unshared, so the triangle is kept.
        const auto index = static_cast<int32_t>(mesh.m_vPoints.size());
        mesh.m_vPoints.push_back(CORVAPt::At(p));
        if (shared)
            *shared = index;
        return index;
    };
    for (const std::vector<float>& slab : m_vSlabs)
        for (size_t n = 0; n + FloatsPerTriangle <= slab.size(); n += FloatsPerTriangle) {
            const int32_t a = vertex(&slab[n]);
            const int32_t b = vertex(&slab[n + 3]);
            const int32_t c = vertex(&slab[n + 6]);
            mesh.m_vTriangles.emplace_back(a, b, c);
        }
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    mesh.UpdateNormals(false);
    return 0;
}
