// The offset-mesh chain of CNRT_Main: from an inner and an outer mesh to a
// shell, through the distance table, the slab-parallel offset, smoothing,
// the feature filter and the stitched transition band.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVAMeshSharpening.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "volume/booleans/CNRT_Main.h"
#include "volume/booleans/CNRT_MainSupport.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

// 90 degrees in radians, the angle limit for both the fold-over correction and the notch filling.
constexpr float HalfPi = 1.5707964f;
// The offset grid's cell size (mm) and the share of the progress it takes.
constexpr float OffsetCellSize = 0.15f;
constexpr float OffsetProgressEnd = 0.75f;
// The feature filter of the smoothed result: 50 degrees.
constexpr float FilterAngle = 0.87266463f;
// Bounds how many rings of vertices the blur can advance from the known entries; whatever lies
// deeper gets the wall thickness.
constexpr int MaxBlurWaves = 100;
constexpr int SamplesPerTriangle = 15;
constexpr int SampleValues = 7;
// 15 samples of 7 values make 105 floats per triangle.
constexpr int SampleTableStride = SamplesPerTriangle * SampleValues;

using orvena::volume::nrt::LogLine;
using orvena::volume::nrt::MeshArea;

// The vertex an edge code (3 t + k) of a boundary point starts at.
int32_t EdgeCodeVertex(const CObjTriMesh& mesh, int32_t code)
{
    // Code 7 means corner 1 of triangle 2. The sign is tested first because -1 / 3 truncates to 0
    // and would pass as triangle 0.
    if (code < 0 || code / 3 >= mesh.GetNumTriangles())
        return -1;
    return mesh.m_vTriangles[static_cast<size_t>(code / 3)].Corner(code % 3);
}

// The outer mesh's grid at its average edge length (bounding box current).
CORVAMeshGrid* OuterGrid(CObjTriMesh& outer)
{
    if (outer.GetNumTriangles() == 0)
        return nullptr;
    outer.ComputeBoundingBox();
    return outer.GetMeshGrid(outer.GetAverageEdgeLength());
}

// The ray distance along dir to the grid's mesh, or -1 for a miss.
float RayDistance(const CORVAMeshGrid* grid, const float* start, const float* dir)
{
    // A missing grid or a zero direction counts as a miss, so callers can pass on the null that
    // OuterGrid returns for an empty mesh.
    if (!grid || (dir[0] == 0.0f && dir[1] == 0.0f && dir[2] == 0.0f))
        return -1.0f;
    // A hit is recognised by the triangle index, not by the distance, so the index has to start
    // out negative.
    int triangle = -1;
    float hit[3];
    const float distance = grid->IntersectRay(start, dir, triangle, hit, nullptr);
    return triangle >= 0 ? distance : -1.0f;
}

// The cells of side `size` that hold points of a cloud, as a sorted list of
// packed cell coordinates.
class LoopCells {
public:
    // A size of zero or less is replaced by 1, which keeps Cell from dividing by zero.
    LoopCells(const CObjPtCloud& cloud, float size) : m_fSize(size > 0.0f ? size : 1.0f)
    {
        m_keys.reserve(cloud.m_vPoints.size());
        for (const CORVAPt& p : cloud.m_vPoints)
            m_keys.push_back(Key(Cell(p.x), Cell(p.y), Cell(p.z)));
        // The binary search in MayHoldPointNear needs the keys sorted, and unique drops repeats
        // only where they are adjacent.
        std::sort(m_keys.begin(), m_keys.end());
        m_keys.erase(std::unique(m_keys.begin(), m_keys.end()), m_keys.end());
    }
    // False only when no point of the cloud lies within the cell size of p.
    bool MayHoldPointNear(const CORVAPt& p) const
    {
        const int64_t i = Cell(p.x), j = Cell(p.y), k = Cell(p.z);
        for (int64_t a = -1; a <= 1; ++a)
            for (int64_t b = -1; b <= 1; ++b)
                for (int64_t c = -1; c <= 1; ++c)
                    if (std::binary_search(m_keys.begin(), m_keys.end(), Key(i + a, j + b, k + c)))
                        return true;
        return false;
    }

private:
    // Rounds down rather than towards zero: at size 1, -0.2 falls in cell -1 and 0.2 in cell 0.
    // Truncation would put both in cell 0 and make it twice as wide.
    int64_t Cell(float x) const { return static_cast<int64_t>(std::floor(x / m_fSize)); }
    // 21 bits per coordinate, offset so that negative cells pack too.
    static uint64_t Key(int64_t i, int64_t j, int64_t k)
    {
        // The bias is 1048576, so cell -1 packs as 1048575. Cells beyond the 21 bits wrap, but
        // they do so alike when stored and when looked up: that can cost a needless search, not
        // lose a near point.
        constexpr int64_t bias = int64_t{1} << 20;
        constexpr uint64_t mask = (uint64_t{1} << 21) - 1;
        return ((static_cast<uint64_t>(i + bias) & mask) << 42) | ((static_cast<uint64_t>(j + bias) & mask) << 21) |
               (static_cast<uint64_t>(k + bias) & mask);
    }

    float m_fSize;
    std::vector<uint64_t> m_keys;
};

}   // namespace

// Returns 0 with the shell in result, -2 when the prepared inner mesh crosses itself and -1 for
// other failures. The geometry of inner is left alone because the work is done on a copy, while
// outer gets its bounding box and grid computed. After a failure result may be empty or half
// built.
int CNRT_Main::OffsetMesh(CObjTriMesh& inner, CObjTriMesh& outer, float factor, float transition, float wallThickness,
                          int32_t smoothing, CObjTriMesh& result)
{
    ScopedStopwatch total(m_pMonitor, "NRT offset total");
    CObjTriMesh copy(inner);
    CORVAMeshFunc meshFunc;
    // Orientation is settled first, since the later steps measure and offset along the normals of
    // the copy.
    if (copy.GetNumTriangles() == 0 || meshFunc.InvertOrientation(copy) != 0) {
        total.Cancel();
        return -1;
    }
    if (meshFunc.CorrectFoldOvers(copy, HalfPi, copy) != 0 || FillBorderNotches(copy, HalfPi, 5, copy) != 0) {
        total.Cancel();
        return -1;
    }
    // Filling notches drops the edge table when it adds triangles, so it is ensured again before
    // the crossing search.
    copy.EnsureMeshEdges();
    copy.ComputeBoundingBox();
    const int crossings = meshFunc.FindSelfIntersections(copy, nullptr);
    if (crossings > 0) {
        LogLine(m_pMonitor, "Found self-intersection in inner mesh!\n");
        total.Cancel();
        return -2;
    }
    if (crossings < 0) {
        total.Cancel();
        return -1;
    }
    // The vertex normals are the ray directions of the distance table, so they have to be smoothed
    // before it is built.
    CORVASmoother().SmoothMeshNormals(copy, copy, 10);

    std::vector<float> table;
    {
        ScopedStopwatch watch(m_pMonitor, "Distance table");
        // The table has one entry per vertex of copy, in vertex order. Points of copy must not be
        // added, removed or renumbered between here and the offset call that reads it.
        if (BuildDistanceTable(copy, outer, factor, transition, wallThickness, table) != 0) {
            watch.Cancel();
            total.Cancel();
            return -1;
        }
    }

    // Cleared only now because the distance table was the last step to read outer.
    result.Clear();
    {
        CORVAOffsetParallel offset;
        offset.m_pMonitor = m_pMonitor;
        // The wall at the rim is thin beside a wide gap, and a border cut by
        // "Clip Mesh" runs along the mesh edges in steps: the border's feet
        // are found along the vertex normals where the wide loop normals
        // miss them.
        offset.SetFeetAlongVertexNormals(m_bFeetAlongVertexNormals);
        if (offset.OffsetMesh(copy, result, OffsetCellSize, table, -1.0f, OffsetProgressEnd, 1, 1) != 0) {
            total.Cancel();
            return -1;
        }
    }
    // An offset that reports success but yields no triangles is a failure too; the steps below
    // need a surface.
    if (result.GetNumTriangles() == 0) {
        total.Cancel();
        return -1;
    }

    {
        ScopedStopwatch watch(m_pMonitor, "Smoothing result");
        ScopedLoggingOff quiet(m_pMonitor);
        CObjTriMesh smoothed;
        CORVASmoother().SmoothMeshOnSurface(result, smoothed, 10);
        result.SwapGeometry(smoothed);
    }
    // Only the value 1 turns the feature filter on. The surface smoothing above runs for any
    // value.
    if (smoothing == 1) {
        CObjTriMesh filtered;
        if (CORVAMeshSharpening().FilterMesh(result, FilterAngle, 10, 5, -1.0f, filtered) == 0)
            result.SwapGeometry(filtered);
        else
            LogLine(m_pMonitor, "Filtering the offset failed: kept unfiltered\n");
    }

    // The areas are taken before stitching, while result is still the offset surface alone. Areas
    // of 200 and 250 log a factor of 1.25; a zero area of copy logs 0 instead of dividing by it.
    const float copyArea = MeshArea(*m_pMathCore, copy);
    const float resultArea = MeshArea(*m_pMathCore, result);
    LogLine(m_pMonitor, StrPrintf("surface area: %.1f -> %.1f, factor = %.2f\n", copyArea, resultArea,
                                  copyArea > 0.0f ? resultArea / copyArea : 0.0f));

    int stitched = -1;
    {
        ScopedStopwatch watch(m_pMonitor, "Stitching");
        ScopedLoggingOff quiet(m_pMonitor);
        // Smoothing and filtering have swapped in new geometry, so edges, normals and bounding box
        // are brought up to date for the stitching.
        result.EnsureMeshEdges();
        result.UpdateNormals(false);
        result.ComputeBoundingBox();
        stitched = CORVAStitchMeshes().StitchBorders(copy, result);
    }
    if (stitched != 0) {
        total.Cancel();
        return -1;
    }
    // A shell whose border feet did not meet stitches with edges of more
    // than two triangles: that is no shell to hand on.
    if (meshFunc.HasMultiEdges(result)) {
        LogLine(m_pMonitor, "Stitched shell has edges of more than two triangles!\n");
        total.Cancel();
        return -1;
    }
    result.ComputeBoundingBox();
    total.Stop();
    return 0;
}

// Walks the longest border as a ring of vertex indices and closes each narrow inward corner with
// one triangle, which takes the corner out of the ring. Later corners and passes see the shortened
// border, so a deep notch fills step by step. No vertices are added. Input and output may be the
// same mesh; finding nothing to fill is still a success.
int CNRT_Main::FillBorderNotches(CObjTriMesh& input, float maxAngle, int32_t passes, CObjTriMesh& output)
{
    input.EnsureMeshEdges();
    CObjPtCloud loop;
    if (CORVAMeshFunc().GetLongestMeshBoundary(input, loop) != 0)
        return -1;
    std::vector<int32_t> ring;
    ring.reserve(loop.m_vPoints.size());
    for (const CORVAPt& p : loop.m_vPoints) {
        // The tag of a loop point is an edge code of the mesh. An invalid one ends the call before
        // output has been touched.
        const int32_t v = EdgeCodeVertex(input, p.tag);
        if (v < 0)
            return -1;
        ring.push_back(v);
    }

    // New triangles are collected apart, so the input keeps its triangle list while the ring is
    // worked on.
    std::vector<CORVAMeshTri> added;
    int productivePasses = 0;
    for (int32_t pass = 0; pass < passes; ++pass) {
        bool any = false;
        size_t j = 0;
        while (j + 1 < ring.size()) {
            const size_t n = ring.size();
            const size_t d = (j + 1) % n;
            // The third corner wraps round to close the ring: with 10 vertices and j = 8, d is 9
            // and c is 0.
            const size_t c = (j + 2) % n;
            const CORVAPt& Pj = input.m_vPoints[static_cast<size_t>(ring[j])];
            const CORVAPt& Pd = input.m_vPoints[static_cast<size_t>(ring[d])];
            const CORVAPt& Pc = input.m_vPoints[static_cast<size_t>(ring[c])];
            bool filled = false;
            // In a ring of two vertices c wraps back onto j, which would give a triangle with a
            // repeated vertex.
            if (c != j && m_pMathCore->AngleAtVertex(&Pj.x, &Pd.x, &Pc.x) <= maxAngle) {
                // The angle alone cannot tell a notch from a spike that sticks out. For a spike
                // the triangle would lie over existing surface and face against the vertex normal
                // at the corner, so the sign of the dot product rejects it.
                float normal[3];
                // A corner whose neighbours coincide gives no triangle.
                if (m_pMathCore->ComputeTriangleNormal(&Pc.x, &Pd.x, &Pj.x, normal) == 0 &&
                    normal[0] * Pd.nx + normal[1] * Pd.ny + normal[2] * Pd.nz >= 0.0f) {
                    LogLine(m_pMonitor,
                            StrPrintf("(%d,%d,%d)\n", static_cast<int>(j), static_cast<int>(d), static_cast<int>(c)));
                    // The loop runs along triangle edges from j to d to c. Listing the corners
                    // backwards makes the new triangle cross the shared edges the other way, as
                    // neighbours of equal orientation do.
                    CORVAMeshTri tri(ring[c], ring[d], ring[j]);
                    tri.nx = normal[0];
                    tri.ny = normal[1];
                    tri.nz = normal[2];
                    added.push_back(tri);
                    // j stays where it is after a fill, so the corner that moves up is tested
                    // next: in the ring 4, 7, 9, 2, filling at 7 leaves 4, 9, 2 and the test goes
                    // on at 9.
                    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(d));
                    filled = true;
                    any = true;
                }
            }
            if (!filled)
                ++j;
        }
        // A pass that fills nothing leaves the ring as it was, so further passes would find
        // nothing either.
        if (!any)
            break;
        ++productivePasses;
    }

    if (&output != &input)
        output = input;
    output.m_vTriangles.insert(output.m_vTriangles.end(), added.begin(), added.end());
    LogLine(m_pMonitor, StrPrintf("num iterations: %d/%d, num new tris: %d\n", productivePasses + 1,
                                  static_cast<int>(passes), static_cast<int>(added.size())));
    if (!added.empty()) {
        // The edge table, the grid and the edge lengths describe the old triangle list. With no
        // triangle added they still hold and are kept.
        output.DeleteMeshEdges();
        output.DeleteMeshGrid();
        output.m_fAverageEdgeLength = -1.0f;
        output.m_fMinEdgeLength = -1.0f;
    }
    return 0;
}

// Gives each vertex its offset distance. A negative entry means "not known yet": transition
// vertices and missed rays get -1, the border gets the wall thickness, and the blur then fills the
// unknown band from both sides.
int CNRT_Main::BuildDistanceTable(CObjTriMesh& mesh, CObjTriMesh& outer, float factor, float transition,
                                  float wallThickness, std::vector<float>& table)
{
    const int nPoints = mesh.GetNumPoints();
    int unreached = 0;
    {
        ScopedStopwatch watch(m_pMonitor, "Vertex table");
        table.assign(static_cast<size_t>(nPoints), 1.0f);
        const CORVAMeshGrid* grid = OuterGrid(outer);

        std::vector<int32_t> transitionVertices, borderVertices;
        FindTransitionVertices(mesh, transition, transitionVertices, borderVertices);
        // Marked before the ray loop, which skips negative entries, so the band takes its values
        // from the blur instead of from rays.
        for (int32_t v : transitionVertices)
            table[static_cast<size_t>(v)] = -1.0f;
        for (int v = 0; v < nPoints; ++v) {
            float& entry = table[static_cast<size_t>(v)];
            if (entry < 0.0f)
                continue;
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            const float dir[3] = {p.nx, p.ny, p.nz};
            const float distance = RayDistance(grid, &p.x, dir);
            // A ray of 2 mm with a factor of 1.5 gives 3 mm. A miss is marked unknown and left to
            // the blur.
            entry = distance >= 0.0f ? distance * factor : -1.0f;
        }
        // Written after the ray loop because border vertices are not in the transition list and
        // were given a ray value there. The blur needs the wall thickness as its fixed value at
        // the rim.
        for (int32_t v : borderVertices)
            table[static_cast<size_t>(v)] = wallThickness;
    }
    {
        ScopedStopwatch watch(m_pMonitor, "Blurring table");
        BlurDistanceTable(mesh, table);
    }
    // What blurring does not reach would be offset by -1 mm, against the
    // shell's side: such vertices take the wall thickness instead.
    for (float& entry : table)
        if (entry == -1.0f) {
            // The exact comparison works because the blur leaves an entry it cannot average
            // untouched, so it is still the very -1 written above.
            entry = wallThickness;
            ++unreached;
        }
    if (unreached > 0)
        LogLine(m_pMonitor, StrPrintf("%d vertices without offset get the wall thickness\n", unreached));
    return 0;
}

// Splits off two disjoint lists: vertices on the longest border, and others closer to it than
// transition. Returns the size of the second list, or -1 with both lists empty when there is no
// border. The point tags of the mesh are overwritten as marks.
int CNRT_Main::FindTransitionVertices(CObjTriMesh& mesh, float transition, std::vector<int32_t>& transitionVertices,
                                      std::vector<int32_t>& borderVertices)
{
    transitionVertices.clear();
    borderVertices.clear();
    mesh.EnsureMeshEdges();
    CObjPtCloud loop;
    if (CORVAMeshFunc().GetLongestMeshBoundary(mesh, loop) != 0 || loop.GetNumPoints() == 0)
        return -1;
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    for (const CORVAPt& p : loop.m_vPoints) {
        // Two meanings of tag meet here: on a loop point it is an edge code, on a mesh point a
        // mark with 1 for border.
        const int32_t v = EdgeCodeVertex(mesh, p.tag);
        if (v >= 0)
            mesh.m_vPoints[static_cast<size_t>(v)].tag = 1;
    }

    const int n = loop.GetNumPoints();
    // The mean distance between loop points: a closed loop of 50 mm with 100 points gives 0.5 mm,
    // and with a transition of 1 mm the reach below becomes 2 mm. n is not zero, as an empty loop
    // has returned already.
    const float spacing = CORVAPtCloudFunc().GetPolylineLength(loop, true) / static_cast<float>(n);
    loop.ComputeBoundingBox();
    const CORVACloudGrid* grid = spacing > 0.0f ? loop.GetCloudGrid(3.0f * spacing) : nullptr;
    // The search finds loop points, but the limit applies to the segments between them. A vertex
    // can be within transition of a segment and farther from both its ends, so the reach is
    // widened by two spacings.
    const float reach = 2.0f * spacing + transition;
    const float limit2 = transition * transition;
    // Most vertices lie far from the loop: cells of the search reach that
    // hold a loop point let them pass without a search (a point within
    // reach lies in one of the 27 cells around the vertex's own).
    const LoopCells near(loop, reach);
    const int nPoints = mesh.GetNumPoints();
    for (int v = 0; v < nPoints; ++v) {
        const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        if (p.tag == 1) {
            borderVertices.push_back(v);
            continue;
        }
        if (!grid || !near.MayHoldPointNear(p))
            continue;
        const CORVAPt* nearest = grid->FindNearestPoint(p.x, p.y, p.z, reach);
        if (!nearest)
            continue;
        // The index follows from the address, which relies on the grid returning a pointer into
        // the loop's own point array.
        const int q = static_cast<int>(nearest - loop.m_vPoints.data());
        double best = 1e30;
        // The closest segment need not touch the nearest point, so the eleven segments that start
        // up to five points before or after it are measured.
        for (int t = -5; t <= 5; ++t) {
            // In C++ the remainder of a negative number is negative: for n = 100, q = 2 and t = -5
            // it is -3, and the added n turns it into 97.
            const int a = ((q + t) % n + n) % n;
            const int b = (a + 1) % n;
            float along = 0.0f, closest[3];
            best = std::min(best,
                            m_pMathCore->SquaredDistancePointSegment(&p.x, &loop.m_vPoints[static_cast<size_t>(a)].x,
                                                                     &loop.m_vPoints[static_cast<size_t>(b)].x, &along,
                                                                     closest));
        }
        // Squared lengths are compared, which saves a root. The test is strict, so a transition of
        // 0 selects no vertices.
        if (static_cast<double>(limit2) > best)
            transitionVertices.push_back(v);
    }
    return static_cast<int>(transitionVertices.size());
}

// Starts from the unknown vertices that touch a known one and lets BlurWave carry values inwards
// ring by ring. It ends when the frontier runs empty or the wave limit is reached; parts with no
// link to a known vertex are not entered.
void CNRT_Main::BlurDistanceTable(CObjTriMesh& mesh, std::vector<float>& table)
{
    mesh.EnsureMeshEdges();
    CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    // BlurWave uses the tag to mark queued vertices, so marks left by FindTransitionVertices must
    // go first.
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    const CORVAPt* base = mesh.m_vPoints.data();
    std::vector<int32_t> frontier;
    std::vector<CORVAPt*> ring;
    const int nPoints = mesh.GetNumPoints();
    for (int v = 0; v < nPoints; ++v) {
        if (table[static_cast<size_t>(v)] > 0.0f)
            continue;
        ring.clear();
        edges.GetNeighbourVertices(v, ring);
        for (const CORVAPt* u : ring)
            if (table[static_cast<size_t>(u - base)] >= 0.0f) {
                frontier.push_back(v);
                break;
            }
    }
    std::vector<float> scratch;
    for (int wave = 0; wave < MaxBlurWaves && !frontier.empty(); ++wave)
        BlurWave(mesh, table, frontier, scratch);
}

// Replaces each frontier entry by the mean of its known neighbours and leaves the newly met
// unknown vertices as the next frontier. The caller must have cleared the tags before the first
// wave.
void CNRT_Main::BlurWave(CObjTriMesh& mesh, std::vector<float>& table, std::vector<int32_t>& frontier,
                         std::vector<float>& scratch)
{
    mesh.EnsureMeshEdges();
    CORVAMeshEdges& edges = *mesh.GetMeshEdges();
    CORVAPt* base = mesh.m_vPoints.data();
    // The first b entries are this wave; vertices appended behind them belong to the next.
    const size_t b = frontier.size();
    scratch.resize(b);
    std::vector<CORVAPt*> ring;
    for (size_t i = 0; i < b; ++i) {
        // Copied by value, because the push_back below may move the array.
        const int32_t v = frontier[i];
        ring.clear();
        edges.GetNeighbourVertices(v, ring);
        float sum = 0.0f;
        int count = 0;
        for (CORVAPt* u : ring) {
            const size_t k = static_cast<size_t>(u - base);
            // Only known neighbours count: values of 3, 2 and -1 give 2.5, and the vertex holding
            // -1 is queued.
            if (table[k] >= 0.0f) {
                sum += table[k];
                ++count;
            } else if (u->tag == 0) {
                // The tag keeps a vertex that several frontier vertices share from being queued by
                // each of them.
                u->tag = 1;
                frontier.push_back(static_cast<int32_t>(k));
            }
        }
        // Without a known neighbour the entry stays as it is.
        scratch[i] = count > 0 ? sum / static_cast<float>(count) : table[static_cast<size_t>(v)];
    }
    // Written back only after the whole wave is averaged, so the means do not depend on the order
    // of the frontier.
    for (size_t i = 0; i < b; ++i)
        table[static_cast<size_t>(frontier[i])] = scratch[i];
    // Drops the finished wave without shifting the rest: with b = 2, the list a, b, c, d, e
    // becomes e, d, c, b, a and is cut to e, d, c. The reversed order does no harm, as a wave's
    // values do not depend on it.
    std::reverse(frontier.begin(), frontier.end());
    frontier.resize(frontier.size() - b);
}

// On entry table holds one offset per vertex; on return it holds 15 sample records per triangle
// instead. Triangles touching one of the given vertices keep interpolated offsets, the others
// measure each sample by its own ray.
int CNRT_Main::BuildSampleTable(CObjTriMesh& mesh, CObjTriMesh& outer, const std::vector<int32_t>& vertices,
                                float factor, std::vector<float>& table)
{
    const int nPoints = mesh.GetNumPoints();
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    for (int32_t v : vertices)
        if (v >= 0 && v < nPoints)
            mesh.m_vPoints[static_cast<size_t>(v)].tag = 1;
    // The vertex values are copied out because table is refilled as the output below. Missing
    // values are padded with 1.
    std::vector<float> values(table);
    values.resize(static_cast<size_t>(nPoints), 1.0f);
    const int nTriangles = mesh.GetNumTriangles();
    table.assign(static_cast<size_t>(nTriangles) * SampleTableStride, 1.0f);
    const CORVAMeshGrid* grid = OuterGrid(outer);

    float weights[SamplesPerTriangle][3];
    int s = 0;
    // Steps of a quarter over the triangle give 5 + 4 + 3 + 2 + 1 = 15 points, corners and edges
    // included. For i = 1 and j = 2 the weights are 0.25, 0.5 and 0.25; they sum to 1.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4 - i; ++j, ++s) {
            const float u = static_cast<float>(j) * 0.25f;
            const float v = static_cast<float>(i) * 0.25f;
            weights[s][0] = 1.0f - u - v;
            weights[s][1] = u;
            weights[s][2] = v;
        }

    ScopedEchoOff echo(m_pMonitor);
    const CORVAMathCore& math = *m_pMathCore;
    const CORVAPt* points = mesh.m_vPoints.data();
    const CORVAMeshTri* triangles = mesh.m_vTriangles.data();
    float* out = table.data();
#pragma omp parallel for schedule(static) if (nTriangles >= CObjTriMesh::ParallelThreshold)
    // Each pass writes only the 105 floats of its own triangle and the output is sized beforehand,
    // so the threads do not share any element they write.
    for (int t = 0; t < nTriangles; ++t) {
        const CORVAMeshTri& tri = triangles[t];
        const CORVAPt* P[3] = {points + tri.i0, points + tri.i1, points + tri.i2};
        const float value[3] = {values[static_cast<size_t>(tri.i0)], values[static_cast<size_t>(tri.i1)],
                                values[static_cast<size_t>(tri.i2)]};
        const bool fixed = P[0]->tag == 1 || P[1]->tag == 1 || P[2]->tag == 1;
        for (int k = 0; k < SamplesPerTriangle; ++k) {
            const float* w = weights[k];
            // Triangle 2, sample 3 starts at 2 * 105 + 3 * 7 = 231.
            float* record = out + static_cast<size_t>(t) * SampleTableStride + static_cast<size_t>(k) * SampleValues;
            float pos[3], dir[3];
            pos[0] = w[0] * P[0]->x + w[1] * P[1]->x + w[2] * P[2]->x;
            pos[1] = w[0] * P[0]->y + w[1] * P[1]->y + w[2] * P[2]->y;
            pos[2] = w[0] * P[0]->z + w[1] * P[1]->z + w[2] * P[2]->z;
            dir[0] = w[0] * P[0]->nx + w[1] * P[1]->nx + w[2] * P[2]->nx;
            dir[1] = w[0] * P[0]->ny + w[1] * P[1]->ny + w[2] * P[2]->ny;
            dir[2] = w[0] * P[0]->nz + w[1] * P[1]->nz + w[2] * P[2]->nz;
            // A blend of unit normals that diverge is shorter than 1, so it is brought back to
            // unit length.
            math.Normalize(dir[0], dir[1], dir[2]);
            // The interpolated vertex offset stands whenever the triangle is fixed or the ray
            // misses.
            float offset = w[0] * value[0] + w[1] * value[1] + w[2] * value[2];
            if (!fixed) {
                const float distance = RayDistance(grid, pos, dir);
                if (distance >= 0.0f)
                    offset = distance * factor;
            }
            // Record layout: position in 0 to 2, direction in 3 to 5, offset in 6.
            record[0] = pos[0];
            record[1] = pos[1];
            record[2] = pos[2];
            record[3] = dir[0];
            record[4] = dir[1];
            record[5] = dir[2];
            record[6] = offset;
        }
    }
    return 0;
}
