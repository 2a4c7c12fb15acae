// The older grid's dual marching cubes: an edge point on every crossed grid
// edge, made from the edge value; one vertex per group of a crossed cube at
// the group's centroid, or, where the normals spread beyond 25 degrees of
// their mean, at the least-squares point of their planes, neither clamped
// into the cube; quads on the calling thread; two triangles per quad, tag 0.
//
// The parallel stages (crossed-edge marks, corner lookups, dual vertices,
// triangles) run over contiguous blocks and join their per-thread results
// in thread order, so the mesh does not depend on the thread count.

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/Lapack.h"
#include "volume/grids/CORVAExtMCGrid.h"
#include "volume/grids/CORVAExtMCGridOld.h"
#include "volume/grids/DualMCGridSupport.h"
#include "volume/grids/DualMCTable.h"
#include "volume/grids/LentGrid.h"

using orvena::volume::DualMCEdgeAxis;
using orvena::volume::DualMCEdgeCorners;
using orvena::volume::detail::LentGrid;
using namespace orvena::volume::detail;

namespace {

// cos 25 degrees: normals within this of their mean make a flat patch.
constexpr float kFlatCosine = 0.9063078f;
// Relative to the largest singular value: with values 3, 1 and 0.2 the limit is 0.3, so the third
// direction is dropped and the vertex doesn't move along it. This keeps nearly parallel planes
// from throwing the point far away.
constexpr double kSolverRcond = 0.1;
// cos 150 degrees: a split whose two triangle normals differ more folds back.
constexpr float kFoldCosine = -0.8660255f;
// Per pass (x, y, z), the four cube edges along the pass's axis in quad order.
constexpr int32_t kPassEdges[3][4] = {{0, 4, 6, 2}, {3, 1, 5, 7}, {8, 11, 10, 9}};

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The centroid of the points, summed in double; zero for none.
void Centroid(const CORVAPt* points, size_t n, float m[3])
{
    double sum[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < n; ++i) {
        sum[0] += points[i].x;
        sum[1] += points[i].y;
        sum[2] += points[i].z;
    }
    for (int a = 0; a < 3; ++a)
        m[a] = n ? static_cast<float>(sum[a] / static_cast<double>(n)) : 0.0f;
}

// The least-squares point m + x of the planes n_i (p - p_i) = 0 (minimum
// norm, singular values below a tenth of the largest cut); -1 when the
// solver failed.
int SolvePlanes(const CORVAPt* points, size_t n, float position[3], std::vector<double>& work)
{
    // position is written only on success, so a caller can still put its own fallback there after
    // -1.
    if (n == 0)
        return -1;
    float m[3];
    Centroid(points, n, m);
    const int rows = static_cast<int>(n);
    // The solver returns its three unknowns in B, so B needs at least three entries even for one
    // or two planes.
    const int ldb = std::max(rows, 3);
    const int mn = std::min(rows, 3);
    const int lwork = 3 * mn + std::max(2 * mn, std::max(rows, 3));
    // One buffer holds the matrix, right side, singular values and workspace. Four points need 12
    // + 4 + 3 + 15 = 34 doubles. Reusing the vector across calls saves an allocation per vertex.
    work.resize(static_cast<size_t>(3 * rows + ldb + 3 + lwork));
    double* A = work.data();
    double* B = A + 3 * rows;
    double* S = B + ldb;
    double* W = S + 3;
    // With fewer than three rows the loop below leaves the tail of B unset, so it is cleared here.
    std::fill(B, B + ldb, 0.0);
    for (int r = 0; r < rows; ++r) {
        const CORVAPt& p = points[r];
        // The matrix is stored by columns, as LAPACK expects: all nx first, then all ny, then all
        // nz.
        A[r] = p.nx;
        A[rows + r] = p.ny;
        A[2 * rows + r] = p.nz;
        // Distances are taken from the centroid, so the minimum-norm solution is the smallest move
        // away from it. Measured from the origin, directions that the planes leave open would be
        // drawn to the origin instead.
        B[r] = double(p.nx) * (double(p.x) - m[0]) + double(p.ny) * (double(p.y) - m[1]) +
               double(p.nz) * (double(p.z) - m[2]);
    }
    int rank = 0, info = 0;
    const double rcond = kSolverRcond;
    info = orvena::lapack::LeastSquares3(rows, A, B, ldb, S, rcond, rank, W, lwork);
    if (info != 0)
        return -1;
    // B now holds the solution, an offset from the centroid.
    for (int a = 0; a < 3; ++a)
        position[a] = static_cast<float>(m[a] + B[a]);
    return 0;
}

// The older placement: the centroid, or the planes' point where a normal
// leaves the 25 degree cone about the mean normal. A group without points
// (its edges all end at missing corner voxels) takes the cube's centre.
void PlaceOldVertex(const std::vector<CORVAPt>& group, const float corner[3], float s, float position[3],
                    std::vector<double>& work)
{
    if (group.empty()) {
        for (int a = 0; a < 3; ++a)
            position[a] = corner[a] + 0.5f * s;
        return;
    }
    float m[3];
    Centroid(group.data(), group.size(), m);
    float N[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& p : group) {
        N[0] += p.nx;
        N[1] += p.ny;
        N[2] += p.nz;
    }
    CORVAMathCore math;
    // If the mean normal can't be normalised, for instance because the normals cancel out, it is
    // set to zero. Each dot product below is then 0, which counts as spread and sends the group to
    // the solver.
    if (math.Normalize(N[0], N[1], N[2]) != 0)
        N[0] = N[1] = N[2] = 0.0f;
    bool spread = false;
    for (const CORVAPt& p : group) {
        const float n[3] = {p.nx, p.ny, p.nz};
        // The absolute value treats a normal exactly opposed to the mean as lying within the cone.
        // A zero normal gives 0 and counts as spread.
        if (std::fabs(Dot3(N, n)) < kFlatCosine) {
            spread = true;
            break;
        }
    }
    // A failed solve falls through to the centroid, so the vertex gets a position in either case.
    if (spread && SolvePlanes(group.data(), group.size(), position, work) == 0)
        return;
    std::copy(m, m + 3, position);
}

// True splits the quad along corners 0 and 2, false along 1 and 3. The tests run in order of
// priority: folding first, then feature vertices, then angles.
bool ChooseDiagonal02(const float* const p[4], const int32_t tags[4])
{
    CORVAMathCore math;
    float n1[3], n2[3], n3[3], n4[3];
    math.ComputeTriangleNormal(p[0], p[1], p[2], n1);
    math.ComputeTriangleNormal(p[2], p[3], p[0], n2);
    math.ComputeTriangleNormal(p[0], p[1], p[3], n3);
    math.ComputeTriangleNormal(p[2], p[3], p[1], n4);
    // If the 0-2 split folds back, 1-3 is taken without checking whether that one folds too.
    if (Dot3(n1, n2) < kFoldCosine)
        return false;
    if (Dot3(n3, n4) < kFoldCosine)
        return true;
    bool flag[4];
    int flagged = 0;
    for (int k = 0; k < 4; ++k) {
        flag[k] = (tags[k] & CORVAExtMCGrid::FeatureVertexFlag) != 0;
        flagged += flag[k];
    }
    // A single feature vertex should lie on the diagonal, so that both triangles meet there. The
    // same idea holds for two opposite ones.
    if (flagged == 1)
        return flag[0] || flag[2];
    if (flagged == 2 && flag[0] && flag[2])
        return true;
    if (flagged == 2 && flag[1] && flag[3])
        return false;
    // With three flagged corners just one diagonal has both ends flagged: flags on 0, 1, 2 give
    // 0-2, flags on 1, 2, 3 give 1-3.
    if (flagged == 3)
        return flag[0] && flag[2];
    // Left for the angles are quads with no flags, four flags, or two on neighbouring corners.
    return MinAngleSplit02FromCosines(p);
}

// The edge points of the older mesher, appended to points, with the lower
// voxels per axis and, per axis and voxel, the index of its edge's point.
int OldEdgePoints(const CORVAExtMCGrid& grid, const VoxelIndex& index, CObjPtCloud& points,
                  std::vector<int32_t> lists[3], std::vector<int32_t> maps[3])
{
    const size_t n = grid.voxels.size();
    std::unique_ptr<uint8_t[]> marks;
    try {
        // The bytes start out unset, and the loop below reads one for each voxel, so the marking
        // step has to write them all.
        marks.reset(new uint8_t[n]);
        for (int a = 0; a < 3; ++a)
            maps[a].assign(n, -1);
    } catch (...) {
        return -1;
    }
    // Bit a of a voxel's mark says that its edge along axis a is crossed. The filter accepts each
    // edge offered to it.
    MarkCrossedEdges(grid, index, LoopThreads(n), marks.get(), [](int32_t, int) { return true; });
    const float s = grid.cellSize;
    const int32_t cloudSize = grid.normalCloud.GetNumPoints();
    try {
        // This loop is serial, so points are numbered by voxel and then by axis, whatever the
        // number of threads used for the marks.
        for (size_t p = 0; p < n; ++p) {
            const uint8_t mask = marks[p];
            if (mask == 0)
                continue;
            // The normal of the voxel's edge point made before, if any.
            float previous[3] = {0.0f, 0.0f, 0.0f};
            const CExtMCVoxel& v = grid.voxels[p];
            const float values[3] = {v.ex, v.ey, v.ez};
            for (int a = 0; a < 3; ++a) {
                if (!(mask & (1u << a)))
                    continue;
                const size_t id = 3 * p + static_cast<size_t>(a);
                CORVAPt pt;
                // The point sits on the edge at the distance given by the edge value, whose sign
                // only tells inside from outside. Voxel (2, 0, 1) with cell size 0.5 and ex = -0.2
                // gives (1.2, 0, 0.5).
                pt.x = static_cast<float>(v.x) * s;
                pt.y = static_cast<float>(v.y) * s;
                pt.z = static_cast<float>(v.z) * s;
                (&pt.x)[a] += std::fabs(values[a]);
                // Only the normal comes from the recorded point, not its position. Without a valid
                // record the edge takes the normal last found for this same voxel: if x has a
                // record and y has none, y gets the normal of x. If there is none yet, the normal
                // stays zero.
                const int32_t recorded = id < grid.edgePoints.size() ? grid.edgePoints[id] : -1;
                if (recorded >= 0 && recorded < cloudSize) {
                    const CORVAPt& r = grid.normalCloud.m_vPoints[static_cast<size_t>(recorded)];
                    previous[0] = r.nx;
                    previous[1] = r.ny;
                    previous[2] = r.nz;
                }
                pt.nx = previous[0];
                pt.ny = previous[1];
                pt.nz = previous[2];
                pt.colour = CORVAPt::DefaultColour;
                pt.tag = static_cast<int32_t>(id);
                // The count before adding is the new point's index in the whole cloud, including
                // points the caller had there already.
                maps[a][p] = points.GetNumPoints();
                points.AddPoint(pt);
                lists[a].push_back(static_cast<int32_t>(p));
            }
        }
    } catch (...) {
        // Points added so far remain in the caller's cloud; only the return value tells that the
        // set is incomplete.
        return -1;
    }
    return 0;
}

// Quads, cube by cube in list order within each pass (x, y, z): a voxel's
// scratch holds the place of its edge's quad, so the quads come out in the
// order their edges are first reached. A cube's vertex for an edge is the
// first vertex from the cube's first on whose tag holds the edge's bit.
int OldQuads(CORVAExtMCGrid& grid, const int32_t* corners, size_t nCubes, const uint8_t* outside,
             const CObjTriMesh& mesh, const std::vector<int32_t>& firstVertex,
             std::vector<CORVAExtMCGrid::DualQuad>& quads)
{
    try {
        const CORVAPt* vertices = mesh.m_vPoints.data();
        const auto vertexCount = static_cast<int32_t>(mesh.m_vPoints.size());
        // Relies on the vertex tags holding their group's edge mask as set by the mesher, and on
        // firstVertex holding indices into the whole mesh. A cube without vertices gives -1, which
        // later rules out the quad.
        const auto vertexFor = [&](size_t cube, int32_t e) -> int32_t {
            const int32_t first = cube < firstVertex.size() ? firstVertex[cube] : -1;
            if (first < 0)
                return -1;
            for (int32_t v = first; v < vertexCount; ++v)
                if (vertices[v].tag & (1 << e))
                    return v;
            return -1;
        };
        // A voxel owns up to three edges but has one scratch slot, so each axis gets a pass of its
        // own and the slots are cleared in between. Without the reset, a y edge would write into
        // the quad of the voxel's x edge.
        for (int pass = 0; pass < 3; ++pass) {
            for (CExtMCVoxel& v : grid.voxels)
                v.scratch = -1;
            for (size_t c = 0; c < nCubes; ++c) {
                const int32_t* cubeCorners = &corners[8 * c];
                for (int k = 0; k < 4; ++k) {
                    const int32_t e = kPassEdges[pass][k];
                    const int32_t w = cubeCorners[DualMCEdgeCorners[e][0]];
                    const int32_t u = cubeCorners[DualMCEdgeCorners[e][1]];
                    // Without both corner voxels the state change along the edge is unknown, and
                    // with equal states there is no crossing; neither makes a quad.
                    if (w < 0 || u < 0 || outside[w] == outside[u])
                        continue;
                    CExtMCVoxel& lower = grid.voxels[static_cast<size_t>(w)];
                    const bool wOutside = outside[w] != 0;
                    // The first cube to reach the edge creates its quad; the other cubes around
                    // the same edge find it through scratch and fill in their corners.
                    if (lower.scratch < 0) {
                        CORVAExtMCGrid::DualQuad quad;
                        quad.outsideVoxel = wOutside ? w : u;
                        quad.insideVoxel = wOutside ? u : w;
                        // Same numbering as the edge point table: voxel times 3 plus axis.
                        quad.edgeId = 3 * w + DualMCEdgeAxis[e];
                        lower.scratch = static_cast<int32_t>(quads.size());
                        quads.push_back(quad);
                    }
                    // k gives the cube's place around the edge. When the edge runs from inside to
                    // outside the places are reversed, k = 1 going to slot 2, so that the winding
                    // depends on which side is outside and not on the axis direction.
                    quads[static_cast<size_t>(lower.scratch)].v[wOutside ? k : 3 - k] = vertexFor(c, e);
                }
            }
        }
    } catch (...) {
        return -1;
    }
    return 0;
}

// Two triangles per complete quad, tag 0 and a zero normal, appended to the
// mesh; per-thread lists joined in thread order. 0, or -1 (mesh's triangles
// unchanged) when a worker failed.
int OldTriangles(const std::vector<CORVAExtMCGrid::DualQuad>& quads, CObjTriMesh& mesh)
{
    std::atomic<int> status{0};
    const int32_t dualVertices = mesh.GetNumPoints();
    const auto quadCount = static_cast<int64_t>(quads.size());
    const int triangleThreads = LoopThreads(quads.size());
    // Each worker appends to its own list, so no lock is needed.
    std::vector<std::vector<CORVAMeshTri>> triangles(static_cast<size_t>(triangleThreads));
    const CORVAPt* vertices = mesh.m_vPoints.data();
    const int triangleTeam = ForEachBlock(triangleThreads, quadCount, [&](int64_t me, int64_t begin, int64_t end) {
        std::vector<CORVAMeshTri>& mine = triangles[static_cast<size_t>(me)];
        for (int64_t q = begin; q < end && !Failed(status); ++q) {
            try {
                const CORVAExtMCGrid::DualQuad& quad = quads[static_cast<size_t>(q)];
                // Quads lacking a cube's vertex, or pointing past the mesh's vertices, give no
                // triangles and leave a gap in the surface.
                if (std::any_of(quad.v, quad.v + 4, [&](int32_t v) { return v < 0 || v >= dualVertices; }))
                    continue;
                const float* p[4];
                int32_t tags[4];
                for (int k = 0; k < 4; ++k) {
                    p[k] = &vertices[quad.v[k]].x;
                    tags[k] = vertices[quad.v[k]].tag;
                }
                const bool diagonal02 = ChooseDiagonal02(p, tags);
                const int32_t* v = quad.v;
                // Both splits keep the quad's winding: (0, 1, 2) and (2, 3, 0) for diagonal 0-2,
                // otherwise (0, 1, 3) and (2, 3, 1).
                const int32_t split[2][3] = {{v[0], v[1], diagonal02 ? v[2] : v[3]},
                                             {v[2], v[3], diagonal02 ? v[0] : v[1]}};
                for (const auto& t : split) {
                    CORVAMeshTri tri;
                    tri.i0 = t[0];
                    tri.i1 = t[1];
                    tri.i2 = t[2];
                    tri.nx = tri.ny = tri.nz = 0.0f;
                    tri.tag = 0;
                    mine.push_back(tri);
                }
            } catch (...) {
                // An exception must not leave an OpenMP parallel region, so it turns into a shared
                // status, which the workers check before each quad.
                SetFailed(status);
            }
        }
    });
    if (Failed(status))
        return -1;
    const size_t before = mesh.m_vTriangles.size();
    try {
        size_t total = before;
        for (int t = 0; t < triangleTeam; ++t)
            total += triangles[static_cast<size_t>(t)].size();
        // Reserving the total first puts the allocation that could fail ahead of the appends.
        mesh.m_vTriangles.reserve(total);
        for (int t = 0; t < triangleTeam; ++t)
            mesh.m_vTriangles.insert(mesh.m_vTriangles.end(), triangles[static_cast<size_t>(t)].begin(),
                                     triangles[static_cast<size_t>(t)].end());
    } catch (...) {
        mesh.m_vTriangles.resize(before);
        return -1;
    }
    return 0;
}

}   // namespace

// Appends to the cloud and to the three lists. The lists receive their entries only after all
// points were made, so on -1 they are as before, while the cloud may have grown.
int CORVAExtMCGridOld::ComputeEdgePoints(CObjPtCloud& points, std::vector<int32_t>& xList, std::vector<int32_t>& yList,
                                         std::vector<int32_t>& zList) const
{
    LentGrid lent(*this);
    const CORVAExtMCGrid& grid = lent.Grid();
    VoxelIndex index;
    std::vector<int32_t> lists[3], maps[3];
    try {
        index.Build(grid);
    } catch (...) {
        return -1;
    }
    if (OldEdgePoints(grid, index, points, lists, maps) != 0)
        return -1;
    xList.insert(xList.end(), lists[0].begin(), lists[0].end());
    yList.insert(yList.end(), lists[1].begin(), lists[1].end());
    zList.insert(zList.end(), lists[2].begin(), lists[2].end());
    return 0;
}

// Returns -1 for an empty group or a failed solve and then leaves position alone. The work vector
// is scratch space that can be passed again for the next group.
int CORVAExtMCGridOld::SolveDualVertex(const CObjPtCloud& group, float position[3], std::vector<double>& work) const
{
    return SolvePlanes(group.m_vPoints.data(), group.m_vPoints.size(), position, work);
}

// On entry corner is the cube's lower corner; on return it is the sampled point with the smallest
// sum of squared plane distances. The search tries 600 points, 10 by 10 on each of six faces,
// instead of solving a system.
void CORVAExtMCGridOld::SearchCubeFaces(const CObjPtCloud& group, float corner[3]) const
{
    const float s = cellSize;
    const float h = 0.01f * s;
    // The samples stay one percent of the cell away from the cube's sides. For a cell of 1 the
    // step is 0.98 / 9, about 0.109, so they run from 0.01 to 0.99.
    const float step = (s - 2.0f * h) / 9.0f;
    const float c[3] = {corner[0], corner[1], corner[2]};
    double best = 0.0;
    bool found = false;
    float bestPoint[3] = {c[0] + h, c[1] + h, c[2] + h};
    // Faces normal to z, then x, then y; on each the other two axes in
    // ascending order, the first named outermost.
    constexpr int kFaceAxis[3] = {2, 0, 1};
    for (const int axis : kFaceAxis) {
        // The two remaining axes in ascending order: axis 2 gives 0 and 1, axis 0 gives 1 and 2,
        // axis 1 gives 0 and 2.
        const int u = axis == 0 ? 1 : 0;
        const int w = axis == 2 ? 1 : 2;
        for (const float level : {c[axis] + h, c[axis] + s - h})
            for (int i = 0; i < 10; ++i)
                for (int j = 0; j < 10; ++j) {
                    float q[3];
                    q[axis] = level;
                    q[u] = c[u] + h + static_cast<float>(i) * step;
                    q[w] = c[w] + h + static_cast<float>(j) * step;
                    double sum = 0.0;
                    for (const CORVAPt& p : group.m_vPoints) {
                        const double d = double(q[0] - p.x) * p.nx + double(q[1] - p.y) * p.ny +
                                         double(q[2] - p.z) * p.nz;
                        sum += d * d;
                    }
                    // The strict comparison keeps the first of equal samples, so the axis and loop
                    // order decides ties. For an empty group the sums are all 0 and the first
                    // sample wins.
                    if (!found || sum < best) {
                        found = true;
                        best = sum;
                        std::copy(q, q + 3, bestPoint);
                    }
                }
    }
    std::copy(bestPoint, bestPoint + 3, corner);
}

bool CORVAExtMCGridOld::HasNoReflexCorner(const float* const corners[4], const float outsideNode[3],
                                          const float insideNode[3]) const
{
    return CORVAExtMCGrid::ClassifyQuadCorners(corners, outsideNode, insideNode) < 0;
}

int CORVAExtMCGridOld::MeshDualMarchingCubes(CObjTriMesh& mesh)
{
    CORVAMonitor* monitor = m_pMonitor;
    // This check comes before the guard below, so a refused mesh is not touched by it.
    if (RefuseFilledMesh(monitor, mesh, "Meshing dual marching cubes"))
        return -1;
    // The guard covers each return from here on; the success path ends with Keep(), which also
    // supplies the return value.
    EmptyOnFailure emptyOnFailure(mesh);
    LentGrid lent(*this);
    CORVAExtMCGrid& grid = lent.Grid();
    MesherTimers timers(monitor);

    VoxelIndex index;
    CObjPtCloud edgePointCloud;
    std::vector<int32_t> lists[3], maps[3];
    try {
        index.Build(grid);
    } catch (...) {
        return -1;
    }
    if (OldEdgePoints(grid, index, edgePointCloud, lists, maps) != 0)
        return -1;
    timers.Step(FormatCount("  Calculated %d points", edgePointCloud.GetNumPoints()));

    std::vector<int32_t> cubes;
    if (!CollectCubesStep(grid, lists, cubes, timers))
        return -1;
    // cubes is a flat list with three integer coordinates per cube.
    const size_t nCubes = cubes.size() / 3;
    const auto count = static_cast<int64_t>(nCubes);
    const int threads = LoopThreads(nCubes);

    std::vector<int32_t> corners;
    std::vector<int32_t> firstVertex;
    std::unique_ptr<uint8_t[]> outside;
    std::vector<std::vector<CORVAPt>> local(static_cast<size_t>(threads));
    std::vector<std::vector<int32_t>> localFirst(static_cast<size_t>(threads));
    try {
        corners.resize(8 * nCubes);
        // -1 marks a cube without vertices; the quad and vertex cube steps below test for it.
        firstVertex.assign(nCubes, -1);
        outside = OutsideFlags(grid, threads);
    } catch (...) {
        return -1;
    }
    std::atomic<int> status{0};
    const auto& groupTable = orvena::volume::DualMCGroupTable();
    const CORVAPt* points = edgePointCloud.m_vPoints.data();
    const float s = grid.cellSize;
    // Each cube has its own eight corner slots and its own firstVertex entry, and vertices go to
    // the thread's own list, so the workers share nothing but the status.
    const int team = ForEachBlock(threads, count, [&](int64_t me, int64_t begin, int64_t end) {
        std::vector<CORVAPt>& mine = local[static_cast<size_t>(me)];
        std::vector<CORVAPt> group;
        std::vector<double> work;
        for (int64_t c = begin; c < end && !Failed(status); ++c) {
            try {
                const int32_t* cube = &cubes[3 * static_cast<size_t>(c)];
                int32_t* cubeCorners = &corners[8 * static_cast<size_t>(c)];
                CornerPositions(index, cube[0], cube[1], cube[2], cubeCorners);
                // The outside flags of the eight corners choose a table entry with one edge mask
                // per vertex. A cube can thus get several vertices, one for each separate sheet of
                // surface passing through it.
                const auto& groups = groupTable[CornerConfig(outside.get(), cubeCorners)];
                if (groups.count == 0)
                    continue;
                // Local for now; made global when the blocks are joined.
                firstVertex[static_cast<size_t>(c)] = static_cast<int32_t>(mine.size());
                const float corner[3] = {cube[0] * s, cube[1] * s, cube[2] * s};
                for (int g = 0; g < groups.count; ++g) {
                    group.clear();
                    GatherGroupPoints(groups.masks[g], cubeCorners, maps, points, group);
                    CORVAPt vertex;
                    // Passing the address of x makes the call write x, y and z, which must
                    // therefore stay adjacent in CORVAPt.
                    PlaceOldVertex(group, corner, s, &vertex.x, work);
                    vertex.nx = vertex.ny = vertex.nz = 0.0f;
                    vertex.colour = CORVAPt::DefaultColour;
                    // OldQuads finds the right vertex for an edge through this mask, so the tag
                    // must not be changed before the quads are built. The feature flag added to it
                    // is what ChooseDiagonal02 reads later.
                    vertex.tag = groups.masks[g];
                    if (GroupHasFeature(group, 1.5707964f))
                        vertex.tag |= CORVAExtMCGrid::FeatureVertexFlag;
                    mine.push_back(vertex);
                }
            } catch (...) {
                SetFailed(status);
            }
        }
    });
    if (Failed(status))
        return -1;
    // The blocks in thread order; a block's first cube comes after the
    // previous block's last.
    std::vector<int32_t> offsets(static_cast<size_t>(team) + 1, 0);
    // Running sums of the block sizes: 5, 3 and 4 vertices give offsets 0, 5, 8 and 12. A local
    // index 2 in the second block then becomes 7.
    for (int t = 0; t < team; ++t)
        offsets[static_cast<size_t>(t) + 1] = offsets[static_cast<size_t>(t)] +
                                              static_cast<int32_t>(local[static_cast<size_t>(t)].size());
    try {
        mesh.m_vPoints.reserve(static_cast<size_t>(offsets.back()));
        for (int t = 0; t < team; ++t) {
            // These bounds have to repeat the split made by ForEachBlock, or cubes would get
            // another thread's offset. Ten cubes on three threads give 0 to 3, 3 to 6 and 6 to 10.
            const int64_t begin = count * t / team, end = count * (t + 1) / team;
            for (int64_t c = begin; c < end; ++c)
                if (firstVertex[static_cast<size_t>(c)] >= 0)
                    firstVertex[static_cast<size_t>(c)] += offsets[static_cast<size_t>(t)];
            mesh.m_vPoints.insert(mesh.m_vPoints.end(), local[static_cast<size_t>(t)].begin(),
                                  local[static_cast<size_t>(t)].end());
            // Swapping with an empty vector releases the block's memory at once, which clear()
            // would not do.
            std::vector<CORVAPt>().swap(local[static_cast<size_t>(t)]);
        }
    } catch (...) {
        mesh.m_vPoints.clear();
        return -1;
    }
    const int32_t dualVertices = mesh.GetNumPoints();
    timers.Step(FormatCount("  Calculating %d dual vertices", dualVertices));

    std::vector<CORVAExtMCGrid::DualQuad> quads;
    // The corner positions and outside flags from the vertex stage are used again here, so the
    // voxel list must not change in between.
    if (OldQuads(grid, corners.data(), nCubes, outside.get(), mesh, firstVertex, quads) != 0) {
        mesh.m_vPoints.clear();
        return -1;
    }
    timers.Step(FormatCount("  Calculating %d quads", static_cast<long long>(quads.size())));

    if (OldTriangles(quads, mesh) != 0) {
        mesh.m_vPoints.clear();
        mesh.m_vTriangles.clear();
        return -1;
    }
    timers.Step(FormatCount("  Calculating %d triangles", mesh.GetNumTriangles()));

    // Records for each vertex the three coordinates of the cube it came from.
    grid.vertexCubes.assign(3 * static_cast<size_t>(mesh.GetNumPoints()), -1);
    for (size_t c = 0; c < nCubes; ++c) {
        const int32_t first = firstVertex[c];
        if (first < 0)
            continue;
        int32_t end = dualVertices;
        // A cube's vertices end where those of the next cube with vertices begin; this works
        // because vertices were joined in cube order. With firstVertex 0, -1, 2 and three vertices
        // in all, cube 0 owns vertices 0 and 1, and cube 2 owns vertex 2.
        for (size_t next = c + 1; next < nCubes; ++next)
            if (firstVertex[next] >= 0) {
                end = firstVertex[next];
                break;
            }
        for (int32_t v = first; v < end; ++v)
            std::copy(&cubes[3 * c], &cubes[3 * c] + 3, &grid.vertexCubes[3 * static_cast<size_t>(v)]);
    }
    timers.Step("Flagging vertices");

    mesh.ComputeBoundingBox();
    // Vertices and triangles were created with zero normals, so this has to wait until all
    // triangles are in the mesh.
    mesh.UpdateNormals(false);
    timers.Step("  Normals");
    timers.Finish("Meshing dual marching cubes");
    return emptyOnFailure.Keep();
}

// ---- the steps on their own ----------------------------------------------------------------

void CORVAExtMCGridOld::CollectSurfaceCubes(const std::vector<int32_t>& xList, const std::vector<int32_t>& yList,
                                            const std::vector<int32_t>& zList, std::vector<int32_t>& cubes) const
{
    LentGrid lent(*this);
    lent.Grid().CollectSurfaceCubes(xList, yList, zList, cubes);
}

void CORVAExtMCGridOld::ComputeCornerSigns(const CExtMCVoxel* const corners[8], float signs[8])
{
    CORVAExtMCGrid::ComputeCornerSigns(corners, signs);
}

// Does for one cube what the mesher does with its prepared corner list, but looks up each corner
// voxel by coordinates. The maps must belong to the current voxel order and index into the given
// cloud.
void CORVAExtMCGridOld::GatherGroupEdgePoints(int32_t edgeMask, int32_t i, int32_t j, int32_t k,
                                              const std::vector<int32_t> maps[3], const CObjPtCloud& points,
                                              std::vector<CORVAPt>& group) const
{
    int32_t corners[8];
    for (int c = 0; c < 8; ++c) {
        const CExtMCVoxel* v = FindVoxel(i + orvena::volume::DualMCCornerOffset[c][0],
                                         j + orvena::volume::DualMCCornerOffset[c][1],
                                         k + orvena::volume::DualMCCornerOffset[c][2]);
        // A missing corner voxel becomes -1, the same mark the mesher's corner list uses.
        corners[c] = v ? static_cast<int32_t>(v - voxels.data()) : -1;
    }
    GatherGroupPoints(edgeMask, corners, maps, points.m_vPoints.data(), group);
}

// Writes only the tags: the edge mask for each group and 0 for unused places. Positions and
// normals are left as they are.
int CORVAExtMCGridOld::GetCubePolygons(const float values[8], CORVAPt polygons[4]) const
{
    int config = 0;
    // Corner c sets bit c when its value is above 0, so positive values at corners 0 and 3 give 9;
    // a value of 0 counts as not positive.
    for (int c = 0; c < 8; ++c)
        if (values[c] > 0.0f)
            config |= 1 << c;
    // All corners are on one side, so there is no surface; polygons keeps its old content, tags
    // included.
    if (config == 0 || config == 255)
        return 0;
    const auto& groups = orvena::volume::DualMCGroupTable()[static_cast<size_t>(config)];
    for (int g = 0; g < 4; ++g)
        polygons[g].tag = g < groups.count ? groups.masks[g] : 0;
    return groups.count;
}

bool CORVAExtMCGridOld::HasFeatureNormals(const CObjPtCloud& cloud) { return CORVAExtMCGrid::HasFeatureNormals(cloud); }

// Replaces the content of quads. The mesh must carry the group masks in its vertex tags, and the
// scratch field of the voxels is overwritten. Failures in OldQuads are not reported, and quads may
// then be incomplete.
void CORVAExtMCGridOld::BuildDualQuads(const CObjTriMesh& mesh, const std::vector<int32_t>& cubes,
                                       const std::vector<int32_t>& firstVertex,
                                       std::vector<CORVAExtMCGrid::DualQuad>& quads)
{
    quads.clear();
    LentGrid lent(*this);
    CORVAExtMCGrid& grid = lent.Grid();
    VoxelIndex index;
    index.Build(grid);
    // Lists of different lengths are cut to the shorter one, so that each cube used has a
    // firstVertex entry.
    const size_t n = std::min(cubes.size() / 3, firstVertex.size());
    std::vector<int32_t> corners(8 * n);
    for (size_t c = 0; c < n; ++c)
        CornerPositions(index, cubes[3 * c], cubes[3 * c + 1], cubes[3 * c + 2], &corners[8 * c]);
    const std::unique_ptr<uint8_t[]> outside = OutsideFlags(grid, 1);
    OldQuads(grid, corners.data(), n, outside.get(), mesh, firstVertex, quads);
}

// Appends to the triangles already in the mesh; the quads must refer to its present vertices. On
// -1 the triangles are as before.
int CORVAExtMCGridOld::TriangulateDualQuads(const std::vector<CORVAExtMCGrid::DualQuad>& quads, CObjTriMesh& mesh) const
{
    return OldTriangles(quads, mesh);
}
