// Repairs of a 2.5-D hull along the mesh border: sideways height-field
// patches where the hull's border strays from the mesh's, and snapping of
// deleted border triangles back onto the hull.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVAMathCore.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPixelArray.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

// A mesh border point farther than 0.05 mm from the hull's border strays.
constexpr float kStrayDistanceSquared = 0.0025f;
// Runs whose facing ends are closer than 0.1 mm are joined.
constexpr float kJoinDistanceSquared = 0.01f;
// Patches only for runs of at most this projected width (after x 1.5) and at
// least this drop in height (mm).
constexpr float kMaxPatchWidth = 1.5f;
constexpr float kMinPatchHeight = 0.5f;
// Snapping of deleted border triangles: largest corner move and search range.
constexpr float kSnapDistance = 0.04f;
constexpr float kSnapSearch = 10.0f;

// Both ends are inclusive, so four points give last - first = 3. With n = 10, a run from 8 to 11
// covers points 8, 9, 0 and 1.
struct Run {
    int first;
    int last;
};

// Runs of at least four consecutive marked points (indices may exceed n and
// are read modulo n), found from the first unmarked index on.
std::vector<Run> FindRuns(const std::vector<uint8_t>& marked)
{
    const int n = static_cast<int>(marked.size());
    int k = 0;
    while (k < n && marked[static_cast<size_t>(k)])
        ++k;
    // Starting at an unmarked point keeps a run that crosses index 0 in one piece. If all points
    // are marked there is no such start, and the scan from 0 yields one run from 0 to n - 1, as
    // the limit a + n stops it from going round again.
    if (k == n)
        k = 0;
    std::vector<Run> runs;
    int a = k;
    while (a < k + n) {
        if (!marked[static_cast<size_t>(a % n)]) {
            ++a;
            continue;
        }
        Run run{a, a};
        while (run.last + 1 < a + n && marked[static_cast<size_t>((run.last + 1) % n)])
            ++run.last;
        if (run.last - run.first >= 3)
            runs.push_back(run);
        // The point after the run is already known to be unmarked, or the full round is done, so
        // it can be skipped.
        a = run.last + 2;
    }
    return runs;
}

}   // namespace

// Casts a grid of parallel rays at the mesh from an upright rectangle and meshes the hits. Columns
// step along direction and rows step down in z, so direction and normal must be horizontal unit
// vectors and pitch must be positive.
void CORVAUndercuts::BuildHeightFieldPatch(CObjTriMesh& mesh, const float* centre, const float* direction,
                                           const float* normal, float width, float height, float pitch,
                                           CObjTriMesh& out)
{
    // At least three columns and rows, even for a tiny rectangle. Width 1.75 at pitch 0.1 gives
    // 17.5, rounded up to 18 columns.
    const int nc = static_cast<int>(std::max(3.0f, std::ceil(width / pitch)));
    const int nr = static_cast<int>(std::max(3.0f, std::ceil(height / pitch)));
    const float ray[3] = {-normal[0], -normal[1], -normal[2]};
    // The first ray starts at the upper corner, half the grid away from the centre: 18 columns
    // reach 8.5 pitches to each side. Adding the normal moves the start one unit out, and the rays
    // run back against it.
    const float x0 = centre[0] - static_cast<float>(nc - 1) * 0.5f * pitch * direction[0] + normal[0];
    const float y0 = centre[1] - static_cast<float>(nc - 1) * 0.5f * pitch * direction[1] + normal[1];
    const float z0 = centre[2] + static_cast<float>(nr - 1) * 0.5f * pitch + normal[2];
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    CObjPtCloud pixels;
    for (int i = 0; i < nc; ++i) {
        // Negative means that the column has no accepted hit yet; it is reset for each column.
        float depth = -1.0f;
        for (int j = 0; j < nr; ++j) {
            const float origin[3] = {x0 + static_cast<float>(i) * pitch * direction[0],
                                     y0 + static_cast<float>(i) * pitch * direction[1],
                                     z0 - static_cast<float>(j) * pitch};
            int triangle = -1;
            float hit[3];
            float S = grid->IntersectRay(origin, ray, triangle, hit, nullptr);
            if (triangle < 0)
                continue;
            const CORVAMeshTri& t = mesh.m_vTriangles[static_cast<size_t>(triangle)];
            // The triangle's normal points along the ray, so it was hit from behind and gives no
            // point.
            if (t.nx * ray[0] + t.ny * ray[1] + t.nz * ray[2] > 0.0f)
                continue;
            // The first accepted hit of a column fixes its depth.
            if (depth < 0.0f) {
                depth = S;
            } else if (S > depth) {
                S = depth;
                for (int a = 0; a < 3; ++a)
                    hit[a] = origin[a] + ray[a] * depth;
            }
            // Row and column share one integer, the row in the upper part: row 2, column 5 gives
            // 131077. The grid size below is packed the same way, so a column index must stay
            // under 65536.
            pixels.AddPoint(CORVAPt::At(hit, j * 65536 + i));
        }
    }
    pixels.m_nScanGridSize = nr * 65536 + nc;
    pixels.ComputeBoundingBox();
    CORVAPixelArray array;
    // On failure out is left as it was passed in; PatchHullBorder tests the vertex count before it
    // samples the patch.
    if (!array.BuildFromCloud(pixels, true))
        return;
    CORVAMeshPoints mesher;
    mesher.ShowProgress = 0;
    mesher.TriangulatePixelArray(array, out, -1.0f);
    out.ComputeBoundingBox();
    CORVAMeshFunc meshFunc;
    meshFunc.InvertOrientation(out);
}

// Marks border points that stray from the hull's border, gathers them into runs, builds a patch
// for each run of suitable size, removes the hull triangles beneath and merges the rest. Returns
// -1 if there is no usable border or run, otherwise 0, even when no run qualified for a patch.
int CORVAUndercuts::PatchHullBorder(CObjTriMesh& mesh, float pitch, CObjPtCloud& border, CObjTriMesh& hull)
{
    // Stays -1 unless the hull is rebuilt; then it holds the vertex count of the trimmed hull
    // before the patches are merged in.
    m_nKeptVertices = -1;
    ScopedStopwatch stopwatch(m_pMonitor, "Complete mesh");
    CObjPtCloud hullBorder;
    const int n = border.GetNumPoints();
    // The hull border needs at least two points to form a segment to project onto.
    if (n == 0 || GetLongestBorder(hull, hullBorder) != 0 || hullBorder.GetNumPoints() < 2) {
        stopwatch.Cancel();
        return -1;
    }
    const int m = hullBorder.GetNumPoints();
    const std::vector<CORVAPt>& P = border.m_vPoints;
    const std::vector<CORVAPt>& Q = hullBorder.m_vPoints;

    CORVAPtCloudFunc cloudFunc;
    std::vector<uint8_t> marked(static_cast<size_t>(n), 0);
    bool anyMarked = false;
    for (int j = 0; j < n; ++j) {
        float foot[3] = {P[static_cast<size_t>(j)].x, P[static_cast<size_t>(j)].y, P[static_cast<size_t>(j)].z};
        float arc = 0.0f;
        int s = -1;
        cloudFunc.ProjectPointOntoPolyline(&P[static_cast<size_t>(j)].x, hullBorder, foot, &arc, &s, false);
        // Without a segment there is nothing to compare with, so the point stays unmarked.
        if (s < 0)
            continue;
        const CORVAPt& pj = P[static_cast<size_t>(j)];
        const float dx = pj.x - foot[0], dy = pj.y - foot[1], dz = pj.z - foot[2];
        bool mark = dx * dx + dy * dy + dz * dz > kStrayDistanceSquared;
        // A point close to the hull border is still marked when the mesh border runs backwards
        // there. A step of (1, 0, 0) against a hull segment of (-0.5, 1, 0) gives -0.5 and marks
        // it. This relies on both borders running the same way round.
        if (!mark) {
            const CORVAPt& next = P[static_cast<size_t>((j + 1) % n)];
            const CORVAPt& q0 = Q[static_cast<size_t>(s)];
            const CORVAPt& q1 = Q[static_cast<size_t>((s + 1) % m)];
            mark = (next.x - pj.x) * (q1.x - q0.x) + (next.y - pj.y) * (q1.y - q0.y) + (next.z - pj.z) * (q1.z - q0.z) <
                   0.0f;
        }
        marked[static_cast<size_t>(j)] = mark ? 1 : 0;
        anyMarked = anyMarked || mark;
    }
    if (!anyMarked) {
        stopwatch.Cancel();
        return -1;
    }
    std::vector<Run> runs = FindRuns(marked);
    // Marked points may all sit in groups of fewer than four, which FindRuns drops.
    if (runs.empty()) {
        stopwatch.Cancel();
        return -1;
    }
    const auto at = [&](int index) -> const CORVAPt& { return P[static_cast<size_t>(index % n)]; };
    const auto close = [&](int a, int b) {
        const CORVAPt &p = at(a), &q = at(b);
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        return dx * dx + dy * dy + dz * dz < kJoinDistanceSquared;
    };
    // After a join i stays on the enlarged run, which is then tested against its new neighbour.
    // The size test keeps a single run from being joined to itself.
    for (size_t i = 0; runs.size() >= 2 && i < runs.size();) {
        const size_t next = (i + 1) % runs.size();
        if (!close(runs[i].last, runs[next].first)) {
            ++i;
            continue;
        }
        if (next != 0) {
            runs[i].last = runs[next].last;
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(next));
        } else {
            // Across the start of the border: the last run takes over the first.
            runs[i].last = runs[0].last + n;
            runs.erase(runs.begin());
            i = runs.size() - 1;
        }
    }

    const float edge = mesh.GetAverageEdgeLength();
    hull.ComputeBoundingBox();
    CORVAMeshGrid* hullGrid = hull.GetMeshGrid(edge);
    hull.EnsureMeshEdges();
    // From here on tag -1 means deleted, so old tags must go first or they could remove triangles
    // no patch covers.
    for (CORVAMeshTri& t : hull.m_vTriangles)
        t.tag = 0;
    // This length serves as the search radius for normals, the width of the overlap strip and the
    // radius in which hull triangles are removed. A mean edge of 0.1 gives 0.3.
    const float g = 3.0f * edge;
    mesh.ComputeBoundingBox();
    CORVAMeshGrid* meshGrid = mesh.GetMeshGrid(edge);
    // The vertex search reports only vertices tagged 0; the mesh's own tags
    // are put back afterwards.
    std::vector<int32_t> savedTags(mesh.m_vPoints.size());
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v) {
        savedTags[v] = mesh.m_vPoints[v].tag;
        mesh.m_vPoints[v].tag = 0;
    }

    std::vector<std::unique_ptr<CObjTriMesh>> patches;
    std::vector<CORVAPt*> near;
    std::vector<CORVAMeshTri*> covered;
    CORVAEditFunc editFunc;
    for (const Run& run : runs) {
        float nx = 0.0f, ny = 0.0f;
        // Sums the normals around the whole run to find the side it faces. A vertex near several
        // border points counts once for each, and z is left out because the patch stands upright.
        for (int k = run.first; k <= run.last; ++k) {
            near.clear();
            meshGrid->GetVerticesInRadius(at(k).x, at(k).y, at(k).z, near, g);
            for (const CORVAPt* v : near) {
                nx += v->nx;
                ny += v->ny;
            }
        }
        // Without a horizontal normal there is no side to cast the patch
        // from (and the rays would have no direction).
        const float length = std::hypot(nx, ny);
        // Written as a negation so that a NaN length is skipped as well.
        if (!(length > 0.0f))
            continue;
        nx /= length;
        ny /= length;
        const float normal[3] = {nx, ny, 0.0f};
        // The normal turned a quarter about z: normal (1, 0, 0) gives tangent (0, -1, 0). Both are
        // horizontal unit vectors, as BuildHeightFieldPatch needs.
        const float tangent[3] = {ny, -nx, 0.0f};
        const CORVAPt &A = at(run.first), &B = at(run.last);
        const float M[3] = {(A.x + B.x) / 2.0f, (A.y + B.y) / 2.0f, (A.z + B.z) / 2.0f};
        // The height is the difference between the two ends only; points in between that lie
        // higher or lower do not add to it.
        float H = std::fabs(B.z - A.z);
        float tmin = 0.0f, tmax = 0.0f;
        for (int k = run.first; k <= run.last; ++k) {
            float t = 0.0f, foot[3];
            m_pMathCore->ProjectPointOnLine(&at(k).x, M, tangent, &t, foot);
            if (k == run.first) {
                tmin = tmax = t;
            } else {
                tmin = std::min(tmin, t);
                tmax = std::max(tmax, t);
            }
        }
        // A spread of 0.8 along the tangent gives 1.2 and passes the width limit, while 1.1 gives
        // 1.65 and is refused.
        float W = (tmax - tmin) * 1.5f;
        if (m_pMonitor) {
            m_pMonitor->LogFormat("rect width = %f, max = %f, rect height = %f, min height = %f\n", W, kMaxPatchWidth,
                                  H, kMinPatchHeight);
            m_pMonitor->LogFormat("diff idx = %d, tot = %d, quot = %f%%\n", run.last - run.first, n,
                                  static_cast<float>(run.last - run.first) * 100.0f / static_cast<float>(n));
        }
        if (!(W <= kMaxPatchWidth && H >= kMinPatchHeight))
            continue;
        // The margins come after the size test, so they do not count against the limits: 1.2 by
        // 0.6 becomes 1.45 by 1.9.
        W += 0.25f;
        H += 1.3f;
        auto patch = std::make_unique<CObjTriMesh>();
        BuildHeightFieldPatch(mesh, M, tangent, normal, W, H, pitch, *patch);

        CObjPtCloud vertices, samples;
        editFunc.CopyMeshPointsToCloud(*patch, vertices);
        // An empty patch yields no samples, so no hull triangle is removed on its account.
        if (vertices.GetNumPoints() > 0) {
            vertices.GetCloudGrid(3.0f * vertices.GetAveragePointDistance());
            // A spacing of a fifth of g is well below the removal radius g, so the discs around
            // neighbouring samples overlap.
            cloudFunc.SpaceSample(vertices, samples, 0.2f * g, 0, 0);
        }
        double c[4][3];
        for (int a = 0; a < 3; ++a) {
            const double vertical = a == 2 ? static_cast<double>(H) / 2.0 : 0.0;
            const double half = static_cast<double>(tangent[a]) * static_cast<double>(W) / 2.0;
            // Corners 0 and 1 are the upper pair, 2 and 3 the lower pair, each from the minus to
            // the plus side of the tangent. The edge list therefore goes 0, 1, 3, 2 to follow the
            // outline and not the diagonals.
            c[0][a] = M[a] - half + vertical;
            c[1][a] = M[a] + half + vertical;
            c[2][a] = M[a] - half - vertical;
            c[3][a] = M[a] + half - vertical;
        }
        float corner[4][3];
        for (int k = 0; k < 4; ++k)
            for (int a = 0; a < 3; ++a)
                corner[k][a] = static_cast<float>(c[k][a]);
        // The rectangle's border strip of width g is where the patch and the
        // trimmed hull overlap; the hull goes only inside it.
        const int edges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
        for (const CORVAPt& sample : samples.m_vPoints) {
            float foot[3];
            // The patch has depth, so the sample is first brought into the rectangle's plane; the
            // distance to the edges is then measured within that plane.
            m_pMathCore->ProjectPointOnPlane(&sample.x, corner[0], normal, foot);
            bool nearEdge = false;
            for (const auto& e : edges)
                nearEdge = nearEdge || m_pMathCore->IsPointNearSegment(foot, corner[e[0]], corner[e[1]], g);
            if (nearEdge)
                continue;
            covered.clear();
            hullGrid->GetTrianglesInRadius(sample.x, sample.y, sample.z, covered, g);
            for (CORVAMeshTri* t : covered)
                t->tag = -1;
        }
        patches.push_back(std::move(patch));
    }
    // Comes before the return below, so the mesh gets its tags back whether or not a patch was
    // made.
    for (size_t v = 0; v < mesh.m_vPoints.size(); ++v)
        mesh.m_vPoints[v].tag = savedTags[v];

    if (patches.empty()) {
        stopwatch.Cancel();
        return 0;
    }
    CObjTriMesh trimmed;
    hull.CopyWithoutDeletedTriangles(trimmed);
    // The hull is emptied only after its remaining triangles were copied, since it also receives
    // the merged result.
    hull.Clear();
    m_nKeptVertices = trimmed.GetNumPoints();
    // The list only borrows its pointers; trimmed and patches keep the meshes alive until the
    // merge is done.
    std::vector<CObjTriMesh*> list{&trimmed};
    for (const auto& patch : patches)
        list.push_back(patch.get());
    CORVAMeshFunc meshFunc;
    meshFunc.MergeMeshes(list, hull);
    // Edges and search grid must match the merged triangles, so the edges are rebuilt and the old
    // grid is dropped.
    hull.RebuildMeshEdges();
    hull.DeleteMeshGrid();
    return 0;
}

// Brings back deleted triangles at the border whose corners all lie close enough to the hull, by
// moving the corners onto it. Returns the largest distance from a border point of a deleted
// triangle to the hull, before snapping and not capped by the snap limit; 0 if none was measured.
float CORVAUndercuts::SnapDeletedBorderTriangles(CObjTriMesh& mesh, CObjTriMesh& hull, CObjPtCloud& border)
{
    hull.ComputeBoundingBox();
    const CORVAMeshGrid* grid = hull.GetMeshGrid(3.0f * hull.GetAverageEdgeLength());
    hull.EnsureMeshEdges();
    const int triangles = mesh.GetNumTriangles();
    const auto deletedTriangle = [&](const CORVAPt& p) -> CORVAMeshTri* {
        // Border points carry three times the triangle index plus a remainder, so tag 7 means
        // triangle 2. Negative tags would divide to 0 or below and are refused by their sign.
        const int t = p.tag / 3;
        if (p.tag < 0 || t >= triangles)
            return nullptr;
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        return tri.tag == -1 ? &tri : nullptr;
    };
    // The foot of the point on its nearest hull triangle within the search
    // range; false without one.
    const auto footOnHull = [&](const float* point, float* foot, float& distance) {
        float s = 0.0f, t = 0.0f;
        int location = 0;
        const CORVAMeshTri* tri = grid->FindNearestTriangle(point, kSnapSearch, s, t, distance, location, false);
        if (!tri)
            return false;
        m_pMathCore->PointFromBarycentric(&hull.m_vPoints[static_cast<size_t>(tri->i0)].x,
                                          &hull.m_vPoints[static_cast<size_t>(tri->i1)].x,
                                          &hull.m_vPoints[static_cast<size_t>(tri->i2)].x, s, t, foot);
        return true;
    };

    float largest = 0.0f;
    for (const CORVAPt& p : border.m_vPoints) {
        if (!deletedTriangle(p))
            continue;
        float foot[3], distance = 0.0f;
        if (footOnHull(&p.x, foot, distance))
            largest = std::max(largest, distance);
    }
    for (const CORVAPt& p : border.m_vPoints) {
        // Once a triangle is restored its tag is no longer -1, so further border points on the
        // same triangle skip it.
        CORVAMeshTri* tri = deletedTriangle(p);
        if (!tri)
            continue;
        int snapped = 0;
        for (int k = 0; k < 3; ++k) {
            // This is a reference to the shared mesh vertex, so neighbouring triangles that use it
            // follow the move.
            CORVAPt& corner = mesh.m_vPoints[static_cast<size_t>(tri->Corner(k))];
            float foot[3], distance = 0.0f;
            bool found;
            if (k < 2) {
                found = footOnHull(&corner.x, foot, distance);
            } else {
                // This search gives the foot but no distance, so the distance is worked out here
                // to put the third corner under the same limit as the other two.
                found = hull.FindClosestPoint(&corner.x, kSnapSearch, foot) != nullptr;
                if (found)
                    distance = std::sqrt((foot[0] - corner.x) * (foot[0] - corner.x) +
                                         (foot[1] - corner.y) * (foot[1] - corner.y) +
                                         (foot[2] - corner.z) * (foot[2] - corner.z));
            }
            if (!found || distance > kSnapDistance)
                break;
            corner.x = foot[0];
            corner.y = foot[1];
            corner.z = foot[2];
            ++snapped;
        }
        // The count reaches three only if no corner broke off the loop; otherwise the triangle
        // stays deleted.
        if (snapped == 3)
            tri->tag = 0;
    }
    return largest;
}
