// Meshing of the alternative grid: dual marching cubes with edge points taken
// from the edge values and vertices clamped to half a cell around the cube
// centre, and classic marching cubes. The parallel stages run in static
// blocks, one result vector per thread joined in thread order, so that the
// output is that of one thread.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "volume/grids/CMarchingCubes33.h"
#include "volume/grids/CORVAExtMCGridAlt.h"
#include "volume/grids/DualMCGridSupport.h"
#include "volume/grids/DualMCTable.h"

using orvena::volume::DualMCCornerOffset;
using orvena::volume::DualMCEdgeAxis;
using orvena::volume::DualMCEdgeCorners;
using namespace orvena::volume::detail;

namespace {

// cos 25 degrees: a group whose normals all lie this close to their mean is flat.
constexpr float kFlatCosine = 0.9063078f;
// cos 150 degrees: a split whose two triangles' normals are further apart folds.
constexpr float kFoldCosine = -0.8660255f;
// Passed to the solver as its relative limit: singular values below this share of the largest
// count as zero. Directions that the normals barely fix then stay at the cube centre instead of
// throwing the vertex far away.
constexpr double kSolverRcond = 0.1;

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Runs body(thread, begin, end) over static contiguous blocks of [0, count)
// and catches what a block throws into the status.
template <class Body>
int RunStaticBlocks(size_t count, int threads, int& team, Body body)
{
    // An exception must not leave a parallel region, so a block that throws stores -1 instead, and
    // blocks that start after that skip their work. The caller turns the status into its own
    // failure result.
    std::atomic<int> status{0};
    team = ForEachBlock(threads, static_cast<int64_t>(count), [&](int64_t me, int64_t begin, int64_t end) {
        try {
            if (status.load() == 0)
                body(static_cast<size_t>(me), static_cast<size_t>(begin), static_cast<size_t>(end));
        } catch (...) {
            status.store(-1);
        }
    });
    return status.load();
}

// Blocks are contiguous, so appending the parts by thread number restores the index order that a
// single thread would produce. Only the first team parts are read, since fewer threads may have
// run than were asked for.
template <class T>
void JoinParts(std::vector<T>& out, std::vector<std::vector<T>>& parts, int team)
{
    size_t total = out.size();
    for (int t = 0; t < team; ++t)
        total += parts[static_cast<size_t>(t)].size();
    out.reserve(total);
    for (int t = 0; t < team; ++t)
        out.insert(out.end(), parts[static_cast<size_t>(t)].begin(), parts[static_cast<size_t>(t)].end());
}

}   // namespace

// ---- stages ------------------------------------------------------------------------------------

int CORVAExtMCGridAlt::ComputeEdgePoints(CObjPtCloud& points, std::vector<int32_t>& xList, std::vector<int32_t>& yList,
                                         std::vector<int32_t>& zList) const
{
    // A crossing is found from its lower voxel by looking one cell ahead on the three axes, so no
    // edge is reported twice. Results go into one Part per thread, so the threads share no
    // container.
    const size_t n = voxels.size();
    const float s = cellSize;
    struct Part {
        std::vector<CORVAPt> points;
        std::vector<int32_t> lists[3];
    };
    const int threads = LoopThreads(n);
    std::vector<Part> parts(static_cast<size_t>(threads));
    int team = 1;
    const int status = RunStaticBlocks(n, threads, team, [&](size_t me, size_t begin, size_t end) {
        Part& part = parts[me];
        for (size_t p = begin; p < end; ++p) {
            const CExtMCVoxel& v = voxels[p];
            const bool outside = v.ex > 0.0f;
            const float values[3] = {v.ex, v.ey, v.ez};
            bool hasPrevious = false;
            float previousNormal[3] = {0.0f, 0.0f, 0.0f};
            for (int a = 0; a < 3; ++a) {
                const CExtMCVoxel* w = FindVoxel(v.x + (a == 0 ? 1 : 0), v.y + (a == 1 ? 1 : 0),
                                                 v.z + (a == 2 ? 1 : 0));
                // An edge whose far end is not stored has no crossing, whatever the voxel's own
                // value says. BuildDualQuads applies the same test, which keeps points and quads
                // in agreement.
                if (!w || (w->ex > 0.0f) == outside)
                    continue;
                CORVAPt e;
                // The point starts at the voxel and moves along the axis by the size of the value;
                // the sign only tells the side. Voxel x = 3 with cell size 0.5, minimum 0 and ex =
                // -0.2 gives 1.5 + 0.2 = 1.7.
                e.x = minPt[0] + static_cast<float>(v.x) * s;
                e.y = minPt[1] + static_cast<float>(v.y) * s;
                e.z = minPt[2] + static_cast<float>(v.z) * s;
                (&e.x)[a] += std::fabs(values[a]);
                const size_t slot = 3 * p + static_cast<size_t>(a);
                const int32_t recorded = slot < edgePoints.size() ? edgePoints[slot] : -1;
                // Only the normal is taken from the recorded crossing. Its position is ignored, so
                // the points that CombineGrid copies unshifted from another grid do not displace
                // the mesh.
                if (recorded >= 0 && recorded < normalCloud.GetNumPoints()) {
                    const CORVAPt& q = normalCloud.m_vPoints[static_cast<size_t>(recorded)];
                    e.nx = q.nx;
                    e.ny = q.ny;
                    e.nz = q.nz;
                } else if (hasPrevious) {
                    e.nx = previousNormal[0];
                    e.ny = previousNormal[1];
                    e.nz = previousNormal[2];
                } else {
                    // A zero normal fails the flatness test in PlaceDualVertex and adds an empty
                    // row to its equations, so such a point does not pull the vertex.
                    e.nx = e.ny = e.nz = 0.0f;
                }
                e.colour = CORVAPt::DefaultColour;
                // Tag and edgePoints slot are the same number, which lets the meshers get back
                // from a point to its voxel and axis.
                e.tag = static_cast<int32_t>(slot);
                part.points.push_back(e);
                previousNormal[0] = e.nx;
                previousNormal[1] = e.ny;
                previousNormal[2] = e.nz;
                // An inherited or zero normal counts as previous too and is handed on to the next
                // axis of this voxel.
                hasPrevious = true;
                part.lists[a].push_back(static_cast<int32_t>(p));
            }
        }
    });
    if (status != 0)
        return -1;
    for (int t = 0; t < team; ++t) {
        Part& part = parts[static_cast<size_t>(t)];
        points.m_vPoints.insert(points.m_vPoints.end(), part.points.begin(), part.points.end());
        xList.insert(xList.end(), part.lists[0].begin(), part.lists[0].end());
        yList.insert(yList.end(), part.lists[1].begin(), part.lists[1].end());
        zList.insert(zList.end(), part.lists[2].begin(), part.lists[2].end());
    }
    return 0;
}

void CORVAExtMCGridAlt::CollectSurfaceCubes(const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                                            const std::vector<int32_t>& zList, std::vector<int32_t>& cubes) const
{
    // The four cubes around an edge along each axis, relative to its lower voxel.
    static constexpr int32_t kAround[3][4][3] = {{{0, 0, 0}, {0, -1, 0}, {0, -1, -1}, {0, 0, -1}},
                                                 {{0, 0, 0}, {-1, 0, 0}, {-1, 0, -1}, {0, 0, -1}},
                                                 {{0, 0, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}}};
    // The set only answers whether a cube was seen. The output order comes from the lists, so the
    // hash layout has no influence on the mesh.
    std::unordered_set<int64_t> listed;
    listed.reserve(xList.size() + yList.size() + zList.size());
    const std::vector<int32_t>* lists[3] = {&xList, &yList, &zList};
    for (int a = 0; a < 3; ++a)
        for (const int32_t p : *lists[a]) {
            const CExtMCVoxel& v = voxels[static_cast<size_t>(p)];
            for (const auto& d : kAround[a]) {
                const int32_t c[3] = {v.x + d[0], v.y + d[1], v.z + d[2]};
                // Tested before the key is formed, because keys are unique only for coordinates
                // inside the box. A crossed edge on a lower face thus lacks a cube, its quad stays
                // incomplete, and TriangulateDualQuads leaves it out.
                if (!InBox(c[0], c[1], c[2]))
                    continue;
                // Formed in 64 bits, as a large box can have more cells than 32 bits count. With
                // countY = 10 and countZ = 20, cube (1, 2, 3) gets (1 x 10 + 2) x 20 + 3 = 243.
                const int64_t key = (int64_t(c[0]) * countY + c[1]) * countZ + c[2];
                if (!listed.insert(key).second)
                    continue;
                cubes.insert(cubes.end(), c, c + 3);
            }
        }
}

void CORVAExtMCGridAlt::ComputeCornerSigns(const CExtMCVoxel* const corners[8], float signs[8])
{
    // The rule for corners without a voxel is shared with CORVAExtMCGrid, so both grids classify a
    // cube alike.
    CORVAExtMCGrid::ComputeCornerSigns(corners, signs);
}

int CORVAExtMCGridAlt::GetCubePolygons(int32_t i, int32_t j, int32_t k, const float signs[8], CORVAPt polygons[4]) const
{
    // Bit c is set when corner c is outside: corners 0 and 3 alone give 1 + 8 = 9. With 0 or 255
    // the corners agree and no surface passes through the cube.
    unsigned config = 0;
    for (int c = 0; c < 8; ++c)
        if (signs[c] > 0.0f)
            config |= 1u << c;
    if (config == 0 || config == 255)
        return 0;
    const orvena::volume::DualMCGroups& groups = orvena::volume::DualMCGroupTable()[config];
    const float s = cellSize;
    for (int g = 0; g < groups.count; ++g) {
        // The centre is a provisional position that the mesher replaces. The mask in tag is what
        // counts: it selects the group's edge points here and later links the vertex to its quads.
        CORVAPt& p = polygons[g];
        p = CORVAPt();
        p.x = minPt[0] + (static_cast<float>(i) + 0.5f) * s;
        p.y = minPt[1] + (static_cast<float>(j) + 0.5f) * s;
        p.z = minPt[2] + (static_cast<float>(k) + 0.5f) * s;
        p.colour = CORVAPt::DefaultColour;
        p.tag = groups.masks[g];
    }
    return groups.count;
}

void CORVAExtMCGridAlt::GatherGroupEdgePoints(int32_t edgeMask, int32_t i, int32_t j, int32_t k,
                                              const std::vector<int32_t> maps[3], const CObjPtCloud& points,
                                              std::vector<CORVAPt>& group) const
{
    for (int e = 0; e < 12; ++e) {
        if (!(edgeMask & (1 << e)))
            continue;
        // The first corner of an edge is its lower end, the voxel under which the maps keep the
        // crossing.
        const int32_t* d = DualMCCornerOffset[DualMCEdgeCorners[e][0]];
        const int32_t lower = PositionOf(FindVoxel(i + d[0], j + d[1], k + d[2]));
        // A corner can have a sign without having a voxel, so an edge in the mask may lack a
        // point. The group then holds fewer points than its mask has bits, or none, which
        // PlaceDualVertex accepts.
        if (lower < 0)
            continue;
        const int32_t point = maps[DualMCEdgeAxis[e]][static_cast<size_t>(lower)];
        if (point >= 0)
            group.push_back(points.m_vPoints[static_cast<size_t>(point)]);
    }
}

int CORVAExtMCGridAlt::PlaceDualVertex(const std::vector<CORVAPt>& group, const float centre[3], float position[3],
                                       std::vector<double>& work) const
{
    // Set first, so that the returns for an empty group and for a failed solve leave the centre as
    // the position.
    std::copy(centre, centre + 3, position);
    const size_t n = group.size();
    if (n == 0)
        return 2;
    // The flatness test compares the normals with the direction of their sum. If they cancel out,
    // the direction stays zero instead of being divided by zero, fails the test and leaves the
    // group to the solver.
    float m[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : group) {
        m[0] += p.nx;
        m[1] += p.ny;
        m[2] += p.nz;
    }
    const float length = std::sqrt(Dot3(m, m));
    if (length > 0.0f)
        for (float& c : m)
            c /= length;
    else
        m[0] = m[1] = m[2] = 0.0f;
    bool flat = true;
    for (const CORVAPt& p : group) {
        const float q[3] = {p.nx, p.ny, p.nz};
        // The absolute value lets a normal pointing the opposite way count as parallel. The
        // negated comparison makes a NaN count as not flat.
        if (!(std::fabs(Dot3(m, q)) >= kFlatCosine)) {
            flat = false;
            break;
        }
    }
    if (flat) {
        // In a flat group the planes nearly coincide and fix little more than one direction, so
        // the mean of the crossing points is used in place of a solve. The clamp further down does
        // not apply to it.
        double sum[3] = {0.0, 0.0, 0.0};
        for (const CORVAPt& p : group) {
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
        }
        for (int a = 0; a < 3; ++a)
            position[a] = static_cast<float>(sum[a] / static_cast<double>(n));
        return 0;
    }
    // Least squares n_i . x = n_i . (p_i - c) from the cube centre, minimum norm.
    const int rows = static_cast<int>(n);
    // The solver returns its three unknowns in B, so B needs three entries even with fewer rows.
    // Two rows give ldb = 3, mn = 2 and lwork = 6 + max(4, 3) = 10, together 6 + 3 + 3 + 10 = 22
    // numbers.
    const int ldb = std::max(rows, 3);
    const int mn = std::min(rows, 3);
    const int lwork = 3 * mn + std::max(2 * mn, std::max(rows, 3));
    // One buffer holds matrix, right side, singular values and workspace in that order. The
    // pointers are taken after the resize, which may move it.
    work.resize(static_cast<size_t>(3 * rows + ldb + 3 + lwork));
    double* A = work.data();
    double* B = A + 3 * rows;
    double* S = B + ldb;
    double* W = S + 3;
    std::fill(B, B + ldb, 0.0);
    for (int r = 0; r < rows; ++r) {
        const CORVAPt& p = group[static_cast<size_t>(r)];
        // The matrix is stored by columns: nx of the rows first, then ny, then nz.
        A[r] = p.nx;
        A[rows + r] = p.ny;
        A[2 * rows + r] = p.nz;
        // Measured from the centre, so that where the planes leave a direction open, the
        // minimum-norm solution is the point nearest the centre.
        B[r] = double(p.nx) * (double(p.x) - centre[0]) + double(p.ny) * (double(p.y) - centre[1]) +
               double(p.nz) * (double(p.z) - centre[2]);
    }
    int rank = 0, info = 0;
    const double rcond = kSolverRcond;
    info = orvena::lapack::LeastSquares3(rows, A, B, ldb, S, rcond, rank, W, lwork);
    if (info != 0)
        return -1;
    const double half = 0.5 * cellSize;
    // One factor shortens the whole offset, which keeps its direction; cutting the axes separately
    // would bend it. With cell size 1 and B = (1, 0.25, 0) the factor is 0.5 and the offset
    // becomes (0.5, 0.125, 0).
    const double largest = std::max({std::fabs(B[0]), std::fabs(B[1]), std::fabs(B[2])});
    const double scale = largest > half ? half / largest : 1.0;
    for (int a = 0; a < 3; ++a)
        position[a] = static_cast<float>(centre[a] + B[a] * scale);
    return 1;
}

void CORVAExtMCGridAlt::BuildDualQuads(const CObjTriMesh& mesh, const std::vector<int32_t>& cubes,
                                       const std::vector<int32_t>& firstVertex, std::vector<DualQuad>& quads)
{
    // The four cube edges parallel to x, y and z. One grid edge is a different one of these four
    // in the cubes around it, and the place in the row is the quad corner that the cube's vertex
    // takes. Another order within a row would twist the quads.
    static constexpr int kPassEdges[3][4] = {{0, 4, 6, 2}, {3, 1, 5, 7}, {8, 11, 10, 9}};
    const auto dualVertices = static_cast<int32_t>(mesh.m_vPoints.size());
    const size_t nCubes = cubes.size() / 3;
    for (int pass = 0; pass < 3; ++pass) {
        // scratch holds the number of the quad whose edge starts at the voxel. It is cleared per
        // axis, because one voxel can be the lower end of three crossed edges. This writes to the
        // grid, so the stage stays on one thread.
        for (CExtMCVoxel& v : voxels)
            v.scratch = -1;
        for (size_t c = 0; c < nCubes; ++c) {
            const int32_t first = firstVertex[c];
            if (first < 0)
                continue;
            const int32_t i = cubes[3 * c], j = cubes[3 * c + 1], k = cubes[3 * c + 2];
            for (int slot = 0; slot < 4; ++slot) {
                const int e = kPassEdges[pass][slot];
                const int32_t* dl = DualMCCornerOffset[DualMCEdgeCorners[e][0]];
                const int32_t* du = DualMCCornerOffset[DualMCEdgeCorners[e][1]];
                CExtMCVoxel* w = FindVoxel(i + dl[0], j + dl[1], k + dl[2]);
                const CExtMCVoxel* u = FindVoxel(i + du[0], j + du[1], k + du[2]);
                if (!w || !u || (w->ex > 0.0f) == (u->ex > 0.0f))
                    continue;
                int32_t vertex = -1;
                // A cube's vertices lie together from first on, and the one whose mask has bit e
                // belongs to this edge. The vertex tags must therefore still be the edge masks
                // when this runs.
                for (int32_t q = first; q < dualVertices; ++q)
                    if (mesh.m_vPoints[static_cast<size_t>(q)].tag & (1 << e)) {
                        vertex = q;
                        break;
                    }
                if (vertex < 0)
                    continue;
                // The first cube to reach the edge creates the quad and the others fill in their
                // corners. The corner of a cube that is not in the list stays -1.
                if (w->scratch < 0) {
                    w->scratch = static_cast<int32_t>(quads.size());
                    quads.emplace_back();
                }
                DualQuad& quad = quads[static_cast<size_t>(w->scratch)];
                // The front of the quad must face the outside end of the edge. With the lower
                // voxel inside, the vertices of slots 0, 1, 2, 3 go to corners 3, 2, 1, 0, which
                // turns the quad round.
                quad.v[w->ex > 0.0f ? slot : 3 - slot] = vertex;
            }
        }
    }
}

int CORVAExtMCGridAlt::TriangulateDualQuads(const std::vector<DualQuad>& quads, CObjTriMesh& mesh) const
{
    const int threads = LoopThreads(quads.size());
    std::vector<std::vector<CORVAMeshTri>> parts(static_cast<size_t>(threads));
    int team = 1;
    const std::vector<CORVAPt>& points = mesh.m_vPoints;
    const int status = RunStaticBlocks(quads.size(), threads, team, [&](size_t me, size_t begin, size_t end) {
        CORVAMathCore math;
        std::vector<CORVAMeshTri>& out = parts[me];
        for (size_t q = begin; q < end; ++q) {
            const DualQuad& quad = quads[q];
            // An edge without four vertices around it gets no triangles, so the mesh stays open
            // there.
            if (quad.v[0] < 0 || quad.v[1] < 0 || quad.v[2] < 0 || quad.v[3] < 0)
                continue;
            const float* p[4];
            for (int c = 0; c < 4; ++c)
                p[c] = &points[static_cast<size_t>(quad.v[c])].x;
            float n1[3], n2[3], n3[3], n4[3];
            // n1 and n2 belong to the split along corners 0 and 2, n3 and n4 to the split along
            // corners 1 and 3.
            math.ComputeTriangleNormal(p[0], p[1], p[2], n1);
            math.ComputeTriangleNormal(p[2], p[3], p[0], n2);
            math.ComputeTriangleNormal(p[0], p[1], p[3], n3);
            math.ComputeTriangleNormal(p[2], p[3], p[1], n4);
            bool diagonal02 = false;
            // A fold in the 0-2 split chooses 1-3 without looking at n3 and n4. Otherwise a fold
            // in the 1-3 split chooses 0-2. The angles decide only when neither split folds.
            if (Dot3(n1, n2) < kFoldCosine)
                diagonal02 = false;
            else if (Dot3(n3, n4) < kFoldCosine)
                diagonal02 = true;
            else
                diagonal02 = MinAngleSplit02(p);
            if (diagonal02) {
                // Both splits keep the quad's sense of rotation, so the choice of diagonal does
                // not change which way the triangles face.
                out.emplace_back(quad.v[0], quad.v[1], quad.v[2]);
                out.emplace_back(quad.v[2], quad.v[3], quad.v[0]);
            } else {
                out.emplace_back(quad.v[0], quad.v[1], quad.v[3]);
                out.emplace_back(quad.v[2], quad.v[3], quad.v[1]);
            }
        }
    });
    if (status != 0)
        return -1;
    JoinParts(mesh.m_vTriangles, parts, team);
    return 0;
}

// ---- dual marching cubes -------------------------------------------------------------------------

int32_t CORVAExtMCGridAlt::MeshDualMarchingCubes(CObjTriMesh& mesh)
{
    // The stages must run in this order, as they build on one another's numbering: point indices
    // fill the maps, the maps supply the vertices, the masks of the vertices join them into quads,
    // and the quads give the triangles.
    CORVAMonitor* monitor = m_pMonitor;
    if (RefuseFilledMesh(monitor, mesh, "Meshing dual marching cubes"))
        return -1;
    // Created before the first stage so that it is in place for the failing returns. A finished
    // run leaves through Keep() instead.
    EmptyOnFailure emptyOnFailure(mesh);
    MesherTimers timers(monitor);
    try {
        // 1. Edge points on every crossed edge.
        CObjPtCloud points;
        std::vector<int32_t> lists[3];
        if (ComputeEdgePoints(points, lists[0], lists[1], lists[2]) != 0)
            return -1;
        timers.Step(FormatCount("  Calculated %d points", points.GetNumPoints()));

        // 2. Per axis and voxel the edge's point.
        std::vector<int32_t> maps[3];
        for (auto& map : maps)
            map.assign(voxels.size(), -1);
        // Decodes the tag: 31 is voxel 10 on axis 1, so maps[1][10] receives the point's index.
        // Edges without a crossing keep -1.
        for (size_t i = 0; i < points.m_vPoints.size(); ++i) {
            const int32_t tag = points.m_vPoints[i].tag;
            maps[tag % 3][static_cast<size_t>(tag / 3)] = static_cast<int32_t>(i);
        }

        // 3. The cubes around the crossed edges.
        std::vector<int32_t> cubes;
        CollectSurfaceCubes(lists[0], lists[1], lists[2], cubes);
        const size_t nCubes = cubes.size() / 3;
        timers.Step(FormatCount("  Calculated %d cubes intersecting surface", static_cast<long long>(nCubes)));

        // 4. The dual vertices, cube by cube in list order.
        const int threads = LoopThreads(nCubes);
        std::vector<std::vector<CORVAPt>> vertexParts(static_cast<size_t>(threads));
        // A byte is enough for at most four groups, and different threads can write separate bytes
        // without a lock.
        std::vector<uint8_t> perCube(nCubes, 0);
        int team = 1;
        const int status = RunStaticBlocks(nCubes, threads, team, [&](size_t me, size_t begin, size_t end) {
            std::vector<CORVAPt>& out = vertexParts[me];
            // group and work belong to the block and are reused from cube to cube, so threads do
            // not share them.
            std::vector<CORVAPt> group;
            std::vector<double> work;
            for (size_t c = begin; c < end; ++c) {
                const int32_t i = cubes[3 * c], j = cubes[3 * c + 1], k = cubes[3 * c + 2];
                const CExtMCVoxel* corners[8];
                for (int q = 0; q < 8; ++q)
                    corners[q] = FindVoxel(i + DualMCCornerOffset[q][0], j + DualMCCornerOffset[q][1],
                                           k + DualMCCornerOffset[q][2]);
                float signs[8];
                ComputeCornerSigns(corners, signs);
                CORVAPt polygons[4];
                const int count = GetCubePolygons(i, j, k, signs, polygons);
                perCube[c] = static_cast<uint8_t>(count);
                for (int g = 0; g < count; ++g) {
                    group.clear();
                    GatherGroupEdgePoints(polygons[g].tag, i, j, k, maps, points, group);
                    const float centre[3] = {polygons[g].x, polygons[g].y, polygons[g].z};
                    float position[3];
                    // The result code is not needed, because position is filled in each case, with
                    // the centre as the fallback.
                    PlaceDualVertex(group, centre, position, work);
                    // The copy keeps the edge mask in tag, by which BuildDualQuads finds the
                    // vertex. The normals stay zero until UpdateNormals runs on the finished
                    // triangles.
                    CORVAPt vertex = polygons[g];
                    vertex.x = position[0];
                    vertex.y = position[1];
                    vertex.z = position[2];
                    vertex.nx = vertex.ny = vertex.nz = 0.0f;
                    out.push_back(vertex);
                }
            }
        });
        if (status != 0)
            return -1;
        JoinParts(mesh.m_vPoints, vertexParts, team);
        std::vector<int32_t> firstVertex(nCubes, -1);
        {
            int32_t next = 0;
            // The running sum follows the cubes in list order, as the joined vertices do: counts
            // 1, 0, 2 give first vertices 0, -1, 1.
            for (size_t c = 0; c < nCubes; ++c) {
                if (perCube[c] > 0)
                    firstVertex[c] = next;
                next += perCube[c];
            }
        }
        timers.Step(FormatCount("  Calculating %d dual vertices", mesh.GetNumPoints()));

        // 5. Quads, on this thread.
        std::vector<DualQuad> quads;
        BuildDualQuads(mesh, cubes, firstVertex, quads);
        timers.Step(FormatCount("  Calculating %d quads", static_cast<long long>(quads.size())));

        // 6. Two triangles per complete quad.
        if (TriangulateDualQuads(quads, mesh) != 0)
            return -1;
        timers.Step(FormatCount("  Calculating %d triangles", mesh.GetNumTriangles()));

        // 7. The cube of every vertex.
        vertexCubes.assign(3 * mesh.m_vPoints.size(), -1);
        for (size_t c = 0; c < nCubes; ++c)
            for (int32_t v = firstVertex[c]; v >= 0 && v < firstVertex[c] + perCube[c]; ++v)
                for (size_t a = 0; a < 3; ++a)
                    vertexCubes[3 * static_cast<size_t>(v) + a] = cubes[3 * c + a];
        timers.Step("Flagging vertices");

        // 8. Box, edges and normals.
        mesh.ComputeBoundingBox();
        mesh.EnsureMeshEdges();
        mesh.UpdateNormals(false);
        timers.Step("  Normals");
        timers.Finish("Meshing dual marching cubes");
    } catch (...) {
        return -1;
    }
    return emptyOnFailure.Keep();
}

// ---- marching cubes -------------------------------------------------------------------------------

int32_t CORVAExtMCGridAlt::MeshMarchingCubes(CObjTriMesh& mesh)
{
    // Points and cubes are found as in the dual mesher, but here the crossings themselves are the
    // vertices. vertexCubes is not rebuilt, so a mesh from this method does not fit
    // UpdateAlongCurve.
    CORVAMonitor* monitor = m_pMonitor;
    if (RefuseFilledMesh(monitor, mesh, "Meshing marching cubes"))
        return -1;
    EmptyOnFailure emptyOnFailure(mesh);
    MesherTimers timers(monitor);
    try {
        // One vertex on every crossed edge, placed by the lower voxel's value.
        CObjPtCloud points;
        std::vector<int32_t> lists[3];
        if (ComputeEdgePoints(points, lists[0], lists[1], lists[2]) != 0)
            return -1;
        std::vector<int32_t> maps[3];
        for (auto& map : maps)
            map.assign(voxels.size(), -1);
        for (size_t i = 0; i < points.m_vPoints.size(); ++i) {
            const int32_t tag = points.m_vPoints[i].tag;
            // Point i becomes vertex i of the mesh, so the maps give vertex numbers directly.
            maps[tag % 3][static_cast<size_t>(tag / 3)] = static_cast<int32_t>(i);
            CORVAPt& p = points.m_vPoints[i];
            // The recorded crossing normals are not carried into the mesh; UpdateNormals sets the
            // vertex normals at the end.
            p.nx = p.ny = p.nz = 0.0f;
        }
        mesh.m_vPoints = points.m_vPoints;
        timers.Step(FormatCount("  Calculated %d points", mesh.GetNumPoints()));

        std::vector<int32_t> cubes;
        CollectSurfaceCubes(lists[0], lists[1], lists[2], cubes);
        const size_t nCubes = cubes.size() / 3;
        timers.Step(FormatCount("  Calculated %d cubes intersecting surface", static_cast<long long>(nCubes)));

        // The classic table's triangles per cube; a triangle on an edge
        // without a vertex (a corner filled from its neighbour) is left out.
        const int threads = LoopThreads(nCubes);
        std::vector<std::vector<CORVAMeshTri>> parts(static_cast<size_t>(threads));
        // One counter per thread, added up after the loop, so that no counter is shared while the
        // blocks run.
        std::vector<long long> skippedParts(parts.size(), 0);
        int team = 1;
        const int status = RunStaticBlocks(nCubes, threads, team, [&](size_t me, size_t begin, size_t end) {
            std::vector<CORVAMeshTri>& out = parts[me];
            for (size_t c = begin; c < end; ++c) {
                const int32_t i = cubes[3 * c], j = cubes[3 * c + 1], k = cubes[3 * c + 2];
                const CExtMCVoxel* corners[8];
                for (int q = 0; q < 8; ++q)
                    corners[q] = FindVoxel(i + DualMCCornerOffset[q][0], j + DualMCCornerOffset[q][1],
                                           k + DualMCCornerOffset[q][2]);
                float signs[8];
                ComputeCornerSigns(corners, signs);
                // The same bits as in GetCubePolygons: bit q is set when corner q is outside.
                unsigned config = 0;
                for (int q = 0; q < 8; ++q)
                    if (signs[q] > 0.0f)
                        config |= 1u << q;
                const CMarchingCubes33::TableRow& row = CMarchingCubes33::ClassicTableRow(static_cast<uint8_t>(config));
                // A row lists edges in threes and ends at a negative entry. The bound admits t =
                // 0, 3, 6, 9 and 12, so at most five triangles are read even if no end mark comes.
                for (int t = 0; t + 2 < 16 && row[static_cast<size_t>(t)] >= 0; t += 3) {
                    int32_t ids[3];
                    bool valid = true;
                    for (int q = 0; q < 3; ++q) {
                        const int e = row[static_cast<size_t>(t + q)];
                        const CExtMCVoxel* lower = corners[DualMCEdgeCorners[e][0]];
                        // A corner without a voxel gives -1 here, which must be tested before it
                        // is used as an index into the maps.
                        const int32_t pos = PositionOf(lower);
                        ids[q] = pos >= 0 ? maps[DualMCEdgeAxis[e]][static_cast<size_t>(pos)] : -1;
                        valid = valid && ids[q] >= 0;
                    }
                    if (valid)
                        out.emplace_back(ids[0], ids[1], ids[2]);
                    else
                        ++skippedParts[me];
                }
            }
        });
        if (status != 0)
            return -1;
        JoinParts(mesh.m_vTriangles, parts, team);
        long long skipped = 0;
        for (const long long n : skippedParts)
            skipped += n;
        if (skipped > 0 && monitor)
            monitor->LogFormat("  %lld triangles on edges without a vertex left out\n", skipped);
        timers.Step(FormatCount("  Calculating %d triangles", mesh.GetNumTriangles()));
        mesh.ComputeBoundingBox();
        mesh.RebuildMeshEdges();
        mesh.UpdateNormals(false);
        timers.Step("  Normals");
        timers.Finish("Meshing marching cubes");
    } catch (...) {
        return -1;
    }
    return emptyOnFailure.Keep();
}
