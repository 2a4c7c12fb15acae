// The stitcher's joins: border extraction, band meshing, the merge of the
// inverted first mesh and the band into the output, and the reinforced
// connections through an intermediate curve.

#include "mesh/repair/CORVAStitchMeshes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/repair/CORVAOffsetLoops.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

// Colour of the points of an offset border curve.
constexpr uint32_t OffsetCurveColour = 0x00D0D0C0u;
// Rays and nearest points farther than this are not used (mm).
constexpr float AimReach = 2.0f;
// Lift of the ray start above a border point and of the aim point beyond the
// target rim (mm).
constexpr float AimLift = 0.03f;

// The loops handed in are heap objects of the caller. The vector is emptied afterwards, so a
// second call on it does nothing.
void DeleteAll(std::vector<CObjPtCloud*>& clouds)
{
    for (CObjPtCloud* cloud : clouds)
        delete cloud;
    clouds.clear();
}

// Returns false and leaves v as it was for a zero vector. The negated comparison also catches a
// NaN length, which a plain test for zero would let through to the divisions.
bool Normalize(float* v)
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(len > 0.0f))
        return false;
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
    return true;
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

float Distance2(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The normals of a closed curve smoothed as the border preparation does: a
// median over 5 points once, then a mean over 11 points ten times.
void SmoothLoopNormals(CObjPtCloud& curve)
{
    CORVASmoother smoother;
    smoother.SmoothPolylineNormals(curve, 0, 2, 1, curve, 1, -1.0f);
    smoother.SmoothPolylineNormals(curve, 1, 5, 1, curve, 10, -1.0f);
}

// Positions of a closed curve: a median over 5 points, then a mean over 5.
void SmoothLoopPositions(CObjPtCloud& curve)
{
    CORVASmoother smoother;
    smoother.SmoothPolyline(curve, 0, 2, 1, curve, 1, -1.0f);
    smoother.SmoothPolyline(curve, 1, 2, 1, curve, 1, -1.0f);
}

// The first mesh as the merge may read it while writing out: a copy when the
// two are one object.
const CObjTriMesh& Unaliased(CObjTriMesh& first, const CObjTriMesh& out, std::unique_ptr<CObjTriMesh>& copy)
{
    if (&first != &out)
        return first;
    // The merge appends to out.m_vPoints while it loops over the source points. With one object
    // for both, the growing vector would invalidate that loop. The copy belongs to the caller's
    // pointer, so the returned reference stays valid as long as that pointer does.
    copy = std::make_unique<CObjTriMesh>(first);
    return *copy;
}

}   // namespace

CORVAStitchMeshes::CORVAStitchMeshes() = default;

CORVAStitchMeshes::~CORVAStitchMeshes() = default;

int CORVAStitchMeshes::GetLongestBorder(CObjTriMesh& mesh, CObjPtCloud& border)
{
    mesh.EnsureMeshEdges();
    CORVAMeshFunc func;
    std::vector<CObjPtCloud*> loops;
    func.GetMeshBoundaries(mesh, loops, 0);
    CObjPtCloud* longest = nullptr;
    for (CObjPtCloud* loop : loops)
        if (!longest || loop->GetNumPoints() > longest->GetNumPoints())
            longest = loop;
    // The copy has to be made before DeleteAll frees the loop. After that, longest serves only to
    // tell whether a loop was found.
    if (longest)
        border = *longest;
    DeleteAll(loops);
    return longest ? 0 : -1;
}

// Turns each edge code into a vertex: with offset 100, tag 7 is corner 1 of triangle 2, and if
// that corner is vertex 5 the tag becomes 105. It must run once per traced border, because a
// second run would read the vertex indices as edge codes again.
bool CORVAStitchMeshes::RetagBorder(const CObjTriMesh& mesh, CObjPtCloud& border, int32_t offset) const
{
    // Computed in 64 bits, since three times the triangle count can exceed the 32-bit range. The
    // first loop tests all codes before one is rewritten, so a border with a code out of range
    // comes back unchanged.
    const int64_t codes = 3 * static_cast<int64_t>(mesh.GetNumTriangles());
    for (const CORVAPt& p : border.m_vPoints)
        if (p.tag < 0 || p.tag >= codes)
            return false;
    for (CORVAPt& p : border.m_vPoints) {
        const int32_t vertex = mesh.m_vTriangles[p.tag / 3].Corner(p.tag % 3);
        if (vertex < 0 || vertex >= mesh.GetNumPoints())
            return false;
        p.tag = vertex + offset;
    }
    return true;
}

// Prepares the source and out, then chooses the connection by type. FirstBorderIndices and
// SecondBorderIndices are filled by ConnectBorderCurves alone, so after types 2 and 3 they are
// empty on success too.
int CORVAStitchMeshes::Stitch(CObjTriMesh& first, CObjTriMesh& second, CObjTriMesh& out, int flip, float reinforcement,
                              int type)
{
    m_pMonitor->Log("New stitching!!\n");
    FirstBorderIndices.clear();
    SecondBorderIndices.clear();
    std::unique_ptr<CObjTriMesh> firstCopy;
    // The assignment to out below would overwrite first if they were one object, and if first is
    // also second, the merge may write into it. In both cases the work is done on a copy.
    CObjTriMesh& source = (&first == &out || &first == &second) ? *(firstCopy = std::make_unique<CObjTriMesh>(first))
                                                                : first;
    m_fEdgeLength = source.GetAverageEdgeLength();
    m_fReinforcement = reinforcement;
    m_nFlip = flip;
    // Done before the type and the border are tested, because the early return with 0 promises a
    // copy of second in out.
    if (&out != &second)
        out = second;

    CObjPtCloud border;
    if (type < TypeStraight || type > TypeInlayReinforced || GetLongestBorder(source, border) != 0)
        return 0;
    // The reinforced types place points at the reinforcement distance.
    if (type != TypeStraight && !std::isfinite(m_fReinforcement))
        return -1;
    if (type == TypeCrownReinforced) {
        // The order matters: the in-plane normals come from the positions, smoothing evens them
        // out, and AimBorderNormalsAtMesh then uses them as ray directions. Points whose ray finds
        // nothing keep the smoothed normal.
        SetInPlaneBorderNormals(border);
        SmoothLoopNormals(border);
        AimBorderNormalsAtMesh(border, second);
        if (!RetagBorder(source, border, 0))
            return -1;
    }

    const int timer = m_pMonitor->StartTimer();
    int result = -1;
    if (type == TypeStraight) {
        CObjPtCloud outBorder;
        // The border of the first mesh still carries edge codes on this path, as
        // ConnectBorderCurves expects, since it rewrites the tags of both curves itself.
        if (GetLongestBorder(out, outBorder) == 0)
            result = ConnectBorderCurves(source, out, border, outBorder, true);
    } else if (type == TypeCrownReinforced) {
        result = ConnectViaOffsetBorder(source, out, border);
    } else {
        CObjPtCloud mid, offset;
        // Each step needs the curve of the step before, so the chain stops at the first failure
        // and result stays -1.
        if (BuildMidCurve(source, out, mid) == 0 && OffsetCurve(mid, m_fReinforcement, offset) == 0)
            result = ConnectThroughCurve(source, out, offset);
    }
    m_pMonitor->StopTimer(timer, "Connection");
    if (result != 0)
        return -1;
    m_pMonitor->StopTimer(timer, "Clip and connect");
    return 0;
}

int CORVAStitchMeshes::StitchBorders(CObjTriMesh& first, CObjTriMesh& second)
{
    CObjPtCloud firstBorder, secondBorder;
    if (GetLongestBorder(first, firstBorder) != 0 || GetLongestBorder(second, secondBorder) != 0)
        return -1;
    return ConnectBorderCurves(first, second, firstBorder, secondBorder, true);
}

// Rewrites the tags of both curves to merged indices, meshes the band between them and merges.
// Second is written to only by the merge and the fairing after it, which is why the earlier
// failures leave it unchanged.
int CORVAStitchMeshes::ConnectBorderCurves(CObjTriMesh& first, CObjTriMesh& second, CObjPtCloud& firstBorder,
                                           CObjPtCloud& secondBorder, bool fair)
{
    std::unique_ptr<CObjTriMesh> firstCopy;
    CObjTriMesh& source = &first == &second ? *(firstCopy = std::make_unique<CObjTriMesh>(first)) : first;
    m_fEdgeLength = source.GetAverageEdgeLength();
    FirstBorderIndices.clear();
    SecondBorderIndices.clear();
    // Both counts are taken before the merge makes second grow. They fix the numbering: with nB =
    // 1000 and nA = 400, vertex 7 of the first mesh becomes 1007 and the first new band point
    // becomes 1400.
    const int nB = second.GetNumPoints();
    const int nA = source.GetNumPoints();
    if (!RetagBorder(source, firstBorder, nB) || !RetagBorder(second, secondBorder, 0))
        return -1;
    for (const CORVAPt& p : firstBorder.m_vPoints)
        FirstBorderIndices.push_back(p.tag);
    for (const CORVAPt& p : secondBorder.m_vPoints)
        SecondBorderIndices.push_back(p.tag);

    // The band fairing takes the rings of the seam vertices from these two meshes, so they must be
    // set before MeshBand. They are cleared on both ways out, because source may be a local copy
    // that ends with this call.
    m_pFirstMesh = &source;
    m_pSecondMesh = &second;
    CObjTriMesh band;
    const int meshed = MeshBand(firstBorder, secondBorder, band);
    if (meshed != 0 || MergeStitchBand(source, second, band) != 0) {
        m_pFirstMesh = m_pSecondMesh = nullptr;
        return -1;
    }
    m_pFirstMesh = m_pSecondMesh = nullptr;
    if (fair) {
        std::vector<int32_t> added;
        // The merge order is second, first, new band points, so the indices from nA + nB on are
        // exactly the points the band added. Only these are handed to the fairing; the vertices of
        // the two joined meshes are not in the list.
        for (int v = nA + nB; v < second.GetNumPoints(); ++v)
            added.push_back(v);
        if (!added.empty()) {
            CORVASmoother smoother;
            smoother.FairVertices(second, added, 1.0f);
        }
    }
    return 0;
}

// Needs m_fEdgeLength set beforehand, and for the solve also m_pFirstMesh and m_pSecondMesh. The
// tags of the two curves must already be merged indices, because the merge later reads them from
// the band's points.
int CORVAStitchMeshes::MeshBand(CObjPtCloud& borderP, CObjPtCloud& borderQ, CObjTriMesh& band)
{
    CORVAMeshingStructured structured;
    if (structured.MeshBetweenPolylines(borderP, borderQ, band, 1, 0) != 0)
        return -1;
    CORVAMeshFunc func;
    if (func.InvertOrientation(band) != 0)
        return -1;
    if (RefineBand) {
        CObjTriMesh refined;
        CORVARefineMesh refiner;
        // The target length is tied to the first mesh: an average edge of 0.2 mm gives a band
        // refined to 0.26 mm, so its triangles are about as fine as their surroundings.
        if (refiner.RefineToEdgeLength(band, refined, 1.3f * m_fEdgeLength, nullptr) != 0)
            return -1;
        if (SolveFairing) {
            // The solve works in place, so the refined geometry has to be moved into band first.
            // The other branch reads refined and writes its result into band.
            band.SwapGeometry(refined);
            FairBandBySolve(band);
        } else {
            CORVASmoother smoother;
            smoother.SmoothMeshOnSurface(refined, band, 1, nullptr);
        }
    }
    band.ComputeBoundingBox();
    // Refinement and smoothing have changed both the triangles and the positions, so adjacency and
    // normals are built from the final geometry.
    band.RebuildMeshEdges();
    band.UpdateNormals(false);
    return 0;
}

// An empty second band adds no points and no triangles, so the one-band case runs through the same
// code.
int CORVAStitchMeshes::MergeStitchBand(CObjTriMesh& first, CObjTriMesh& out, CObjTriMesh& band)
{
    CObjTriMesh none;
    return MergeStitchBands(first, out, band, none);
}

// Appends the inverted source and then the new points and triangles of each band to out. A point
// with a negative tag is added once per band that holds it, so two bands that share new points
// must be joined into one before this call, as ConnectThroughCurve does.
int CORVAStitchMeshes::MergeStitchBands(CObjTriMesh& first, CObjTriMesh& out, CObjTriMesh& band1, CObjTriMesh& band2)
{
    std::unique_ptr<CObjTriMesh> firstCopy;
    const CObjTriMesh& source = Unaliased(first, out, firstCopy);
    // Both counts must be read before the first append, as they are the offsets for the source
    // triangles and the limit for the band tags.
    const int nOut = out.GetNumPoints();
    const int nA = source.GetNumPoints();
    CObjTriMesh* bands[2] = {&band1, &band2};

    // Every reference is checked before out changes, so a band that names a
    // vertex the merged mesh will not have leaves out as it was.
    int64_t estTriangles = out.GetNumTriangles() + static_cast<int64_t>(source.GetNumTriangles());
    int64_t estPoints = nOut + static_cast<int64_t>(nA);
    for (const CObjTriMesh* band : bands) {
        estTriangles += band->GetNumTriangles();
        // A negative tag will become a new vertex and is counted; a tag from 0 to nOut + nA - 1
        // names a vertex of out or of the source. The corners of the band triangles are checked
        // against the band's own points, since they are translated through those points below.
        for (const CORVAPt& p : band->m_vPoints) {
            if (p.tag < 0)
                ++estPoints;
            else if (p.tag >= nOut + nA)
                return -1;
        }
        for (const CORVAMeshTri& t : band->m_vTriangles)
            for (int k = 0; k < 3; ++k)
                if (t.Corner(k) < 0 || t.Corner(k) >= band->GetNumPoints())
                    return -1;
    }
    for (const CORVAMeshTri& t : source.m_vTriangles)
        for (int k = 0; k < 3; ++k)
            if (t.Corner(k) < 0 || t.Corner(k) >= nA)
                return -1;
    // Vertex indices are 32-bit, so a larger result could not be addressed. The sums are kept in
    // 64 bits to make this test meaningful.
    if (estTriangles > INT32_MAX || estPoints > INT32_MAX)
        return -1;
    out.ReserveTrianglesAndPoints(static_cast<int>(estTriangles), static_cast<int>(estPoints));

    for (CORVAPt p : source.m_vPoints) {
        p.nx = -p.nx;
        p.ny = -p.ny;
        p.nz = -p.nz;
        out.m_vPoints.push_back(p);
    }
    // Exchanging the last two corners reverses the winding, in step with the negated normals. With
    // nOut = 100 the triangle (4, 5, 6) becomes (104, 106, 105). The old i1 is saved first because
    // it is overwritten before it is needed.
    for (CORVAMeshTri t : source.m_vTriangles) {
        const int32_t c1 = t.i1;
        t.i0 += nOut;
        t.i1 = t.i2 + nOut;
        t.i2 = c1 + nOut;
        t.nx = -t.nx;
        t.ny = -t.ny;
        t.nz = -t.nz;
        out.m_vTriangles.push_back(t);
    }
    for (CObjTriMesh* band : bands) {
        // Each new point gets its index in out as its tag before it is appended. After this loop
        // the tag of every band point is a merged index, and the triangle loop can translate all
        // corners the same way, seam and new points alike.
        for (CORVAPt& p : band->m_vPoints) {
            if (p.tag >= 0)
                continue;
            p.tag = out.GetNumPoints();
            out.m_vPoints.push_back(p);
        }
        for (CORVAMeshTri t : band->m_vTriangles) {
            t.i0 = band->m_vPoints[t.i0].tag;
            t.i1 = band->m_vPoints[t.i1].tag;
            t.i2 = band->m_vPoints[t.i2].tag;
            out.m_vTriangles.push_back(t);
        }
    }
    // Inverts the joined result as a whole, after the first mesh and the bands have been brought
    // to the orientation of second, so the shell stays consistent.
    if (m_nFlip == 1) {
        CORVAMeshFunc func;
        func.InvertOrientation(out);
    }
    // The cached lengths, centre, adjacency and grid describe out before the append and must not
    // survive it.
    out.m_fAverageEdgeLength = -1.0f;
    out.m_fMinEdgeLength = -1.0f;
    out.m_bCenterValid = 0;
    out.ComputeBoundingBox();
    out.DeleteMeshEdges();
    out.DeleteMeshGrid();
    m_pMonitor->LogFormat("Stitch estimated/real: %d/%d tris, %d/%d pts\n", static_cast<int>(estTriangles),
                          out.GetNumTriangles(), static_cast<int>(estPoints), out.GetNumPoints());
    return 0;
}

void CORVAStitchMeshes::SetInPlaneBorderNormals(CObjPtCloud& curve)
{
    const int n = curve.GetNumPoints();
    if (n < 2)
        return;
    std::vector<CORVAPt>& p = curve.m_vPoints;
    std::vector<float> normals(3 * static_cast<size_t>(n));
    // The neighbours wrap around the ends, as the curve is closed. The chord from previous to next
    // is turned by 90 degrees in the x-y plane: from (0, 0) to (2, 0) it gives (0, -2), normalised
    // (0, -1, 0). On a loop that runs counter-clockwise seen from +z this points outwards, on a
    // clockwise one inwards.
    for (int i = 0; i < n; ++i) {
        const CORVAPt& next = p[(i + 1) % n];
        const CORVAPt& prev = p[(i + n - 1) % n];
        float v[3] = {next.y - prev.y, prev.x - next.x, 0.0f};
        // Neighbours with the same x and y, for example on a vertical stretch, give no direction,
        // and the point gets a zero normal. In a curve of two points this happens to both.
        if (!Normalize(v))
            v[0] = v[1] = 0.0f;
        std::copy(v, v + 3, normals.begin() + 3 * i);
    }
    for (int i = 0; i < n; ++i) {
        p[i].nx = normals[3 * i];
        p[i].ny = normals[3 * i + 1];
        p[i].nz = normals[3 * i + 2];
    }
}

// Sends a ray from each border point along its normal. Where it meets the mesh within reach, the
// normal is turned towards a point just beyond the rim nearest to the hit. In all other cases the
// point keeps the normal it came with.
void CORVAStitchMeshes::AimBorderNormalsAtMesh(CObjPtCloud& border, CObjTriMesh& mesh)
{
    if (mesh.GetNumTriangles() == 0)
        return;
    mesh.ComputeBoundingBox();
    CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    if (!grid)
        return;
    CObjPtCloud rim;
    bool haveRim = false;
    CORVAPtCloudFunc cloudFunc;
    for (CORVAPt& p : border.m_vPoints) {
        const float start[3] = {p.x, p.y, p.z + AimLift};
        float dir[3] = {p.nx, p.ny, p.nz};
        if (!Normalize(dir))
            continue;
        int triangle = -1;
        float hit[3];
        const float distance = grid->IntersectRay(start, dir, triangle, hit, nullptr);
        if (triangle < 0 || distance < 0.0f || distance > AimReach)
            continue;
        // The rim is traced at the first usable hit and then kept for the remaining points, so a
        // mesh that is not hit costs no tracing.
        if (!haveRim) {
            if (CORVAOffsetLoops::GetMeshBoundaryLoop(mesh, rim) != 0)
                continue;
            // Repeating the first point at the end makes the closing segment an ordinary segment
            // of the polyline, so hits near it can be projected onto it too.
            rim.AddPoint(rim.m_vPoints.front());
            rim.ComputeBoundingBox();
            haveRim = true;
        }
        float foot[3], arc = 0.0f;
        int segment = -1;
        cloudFunc.ProjectPointOntoPolyline(hit, rim, foot, &arc, &segment, false);
        if (segment < 0)
            continue;
        // The line from the hit to the rim is carried on past the rim: a hit at (0, 0, 0) with its
        // foot at (0.5, 0, 0) gives the aim point (0.53, 0, 0). If the hit lies on the rim itself,
        // d stays zero and the foot is the aim point.
        float d[3] = {foot[0] - hit[0], foot[1] - hit[1], foot[2] - hit[2]};
        Normalize(d);
        float n[3] = {foot[0] + AimLift * d[0] - p.x, foot[1] + AimLift * d[1] - p.y, foot[2] + AimLift * d[2] - p.z};
        if (!Normalize(n))
            continue;
        p.nx = n[0];
        p.ny = n[1];
        p.nz = n[2];
    }
}

int CORVAStitchMeshes::ConnectViaOffsetBorder(CObjTriMesh& first, CObjTriMesh& out, CObjPtCloud& border)
{
    CObjPtCloud curve;
    for (const CORVAPt& p : border.m_vPoints) {
        // Only the horizontal part of the normal is used, and it is normalised again so that the
        // point moves by the full reinforcement. With 0.5 mm and the normal (0.6, 0, 0.8) it moves
        // 0.5 mm in x, not 0.3. A vertical or zero normal leaves the point in place.
        float n[3] = {p.nx, p.ny, 0.0f};
        if (!Normalize(n))
            n[0] = n[1] = 0.0f;
        CORVAPt q;
        q.x = p.x + m_fReinforcement * n[0];
        q.y = p.y + m_fReinforcement * n[1];
        q.z = p.z;
        q.colour = OffsetCurveColour;
        // A placeholder; ConnectThroughCurve numbers the curve points itself after the resampling.
        q.tag = 0;
        curve.AddPoint(q);
    }
    if (CORVAOffsetLoops::ResampleClosedPolylineLoop(curve, m_fEdgeLength) != 0)
        return -1;
    return ConnectThroughCurve(first, out, curve);
}

// Pairs each point of the first border with the nearest point of the border of out and emits the
// midpoint. Its normal is perpendicular to the borders' common tangent and to the line between the
// pair, and OffsetCurve later moves the point along it.
int CORVAStitchMeshes::BuildMidCurve(CObjTriMesh& first, CObjTriMesh& out, CObjPtCloud& curve)
{
    CObjPtCloud b, a;
    if (GetLongestBorder(out, b) != 0 || GetLongestBorder(first, a) != 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    SmoothLoopPositions(b);
    const int nb = b.GetNumPoints();
    if (nb < 3)
        return -1;
    // The border of the first mesh is resampled to the mean spacing of the other one, so both have
    // a similar point density: a loop of 30 mm with 150 points gives 0.2 mm.
    const float spacing = cloudFunc.GetPolylineLength(b, true) / static_cast<float>(nb);
    CObjPtCloud resampled;
    cloudFunc.ResampleClosedPolylineBySpacing(a, resampled, spacing, -1);
    if (resampled.GetNumPoints() < 3)
        return -1;
    SmoothLoopPositions(resampled);
    const int na = resampled.GetNumPoints();

    b.ComputeBoundingBox();
    const float averageDistance = b.GetAveragePointDistance();
    CORVACloudGrid* grid = averageDistance > 0.0f ? b.GetCloudGrid(3.0f * averageDistance) : nullptr;
    CObjPtCloud emitted;
    for (int i = 0; i < na; ++i) {
        const CORVAPt& ai = resampled.m_vPoints[i];
        // The grid search stops at AimReach. Where it finds nothing, or there is no grid because
        // all points coincide, the search of the cloud itself takes over, which is given no reach.
        CORVAPt* nearest = grid ? grid->FindNearestPoint(ai.x, ai.y, ai.z, AimReach) : nullptr;
        if (!nearest)
            nearest = b.FindNearestPoint(ai.x, ai.y, ai.z);
        if (!nearest)
            continue;
        // The index is recovered from the address, so the search has to return a pointer into
        // b.m_vPoints. For the same reason that vector must not change during the loop.
        const int j = static_cast<int>(nearest - b.m_vPoints.data());
        const CORVAPt& aNext = resampled.m_vPoints[(i + 1) % na];
        const CORVAPt& aPrev = resampled.m_vPoints[(i + na - 1) % na];
        const CORVAPt& bNext = b.m_vPoints[(j + 1) % nb];
        const CORVAPt& bPrev = b.m_vPoints[(j + nb - 1) % nb];
        float t1[3] = {aNext.x - aPrev.x, aNext.y - aPrev.y, aNext.z - aPrev.z};
        float t2[3] = {bNext.x - bPrev.x, bNext.y - bPrev.y, bNext.z - bPrev.z};
        Normalize(t1);
        Normalize(t2);
        // The two borders may run in opposite directions. With t1 = (1, 0, 0) and t2 = (-1, 0, 0)
        // the plain mean would vanish; the sign -1 turns t2 round and the mean is (1, 0, 0).
        const float sign = Dot(t1, t2) > 0.0f ? 1.0f : -1.0f;
        float t[3] = {0.5f * (t1[0] + sign * t2[0]), 0.5f * (t1[1] + sign * t2[1]), 0.5f * (t1[2] + sign * t2[2])};
        Normalize(t);
        const float an[3] = {ai.nx, ai.ny, ai.nz};
        float s[3], w[3];
        Cross(t, an, s);
        Normalize(s);
        float v[3] = {nearest->x - ai.x, nearest->y - ai.y, nearest->z - ai.z};
        Normalize(v);
        Cross(t, v, w);
        Normalize(w);
        // The sign of w depends on the direction of v. Comparing it with s, the side direction
        // from the mesh normal at ai, turns the normals to one side, so that the offset does not
        // jump across the curve.
        if (Dot(s, w) < 0.0f)
            w[0] = -w[0], w[1] = -w[1], w[2] = -w[2];
        CORVAPt m = ai;
        m.x = 0.5f * (ai.x + nearest->x);
        m.y = 0.5f * (ai.y + nearest->y);
        m.z = 0.5f * (ai.z + nearest->z);
        m.nx = w[0];
        m.ny = w[1];
        m.nz = w[2];
        emitted.AddPoint(m);
    }
    if (emitted.GetNumPoints() < 3)
        return -1;
    curve.m_vPoints.clear();
    cloudFunc.ResampleClosedPolylineBySpacing(emitted, curve, spacing, -1);
    if (curve.GetNumPoints() < 3)
        return -1;
    // The normals are smoothed after the resampling, on the points that OffsetCurve will really
    // move.
    SmoothLoopNormals(curve);
    curve.ComputeBoundingBox();
    return 0;
}

// Moves each point along its normal and keeps it only if the curve is then still about the full
// distance away. The normals of curve are changed on the way. Result must be another object than
// curve, because it is emptied before curve is read.
int CORVAStitchMeshes::OffsetCurve(CObjPtCloud& curve, float distance, CObjPtCloud& result)
{
    result.m_vPoints.clear();
    result.DeleteSearchGrids();
    if (curve.GetNumPoints() < 3)
        return -1;
    CORVASmoother smoother;
    smoother.OrthogonalizePolylineNormals(curve, 1, curve);
    curve.ComputeBoundingBox();
    const float averageDistance = curve.GetAveragePointDistance();
    CORVACloudGrid* grid = averageDistance > 0.0f ? curve.GetCloudGrid(3.0f * averageDistance) : nullptr;
    // The nearest curve point must lie between 0.99 and 1.01 times the distance. For 0.5 mm that
    // is 0.495 to 0.505: a point that ends 0.3 mm from another stretch of the curve, as in a tight
    // inner bend, is dropped. The absolute value allows for a negative distance.
    const float reach = std::fabs(1.01f * distance);
    const float inner2 = 0.99f * distance * 0.99f * distance;
    int deleted = 0;
    for (const CORVAPt& p : curve.m_vPoints) {
        CORVAPt c = p;
        c.x = p.x + distance * p.nx;
        c.y = p.y + distance * p.ny;
        c.z = p.z + distance * p.nz;
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(c.x, c.y, c.z, reach) : nullptr;
        // Without a grid the plain search knows no reach, so the limit is applied here by hand.
        if (!grid) {
            const CORVAPt* any = curve.FindNearestPoint(c.x, c.y, c.z);
            nearest = any && Distance2(*any, c) <= reach * reach ? any : nullptr;
        }
        if (nearest && Distance2(*nearest, c) >= inner2)
            result.AddPoint(c);
        else
            ++deleted;
    }
    m_pMonitor->LogFormat("Offset curve: deleted %d points, remaining: %d\n", deleted, result.GetNumPoints());
    if (result.GetNumPoints() > 2) {
        result.ComputeBoundingBox();
        return 0;
    }
    result.m_vPoints.clear();
    return -1;
}

// Meshes one band from the first border to the curve and one from the curve to the border of out,
// then joins the two along the curve into a single band for the merge. Up to that merge out is
// only read, so a failure before it leaves its geometry unchanged.
int CORVAStitchMeshes::ConnectThroughCurve(CObjTriMesh& first, CObjTriMesh& out, CObjPtCloud& curve)
{
    CObjPtCloud bo, ba;
    if (GetLongestBorder(out, bo) != 0 || GetLongestBorder(first, ba) != 0)
        return -1;
    const int nOut = out.GetNumPoints();
    const int nA = first.GetNumPoints();
    if (!RetagBorder(first, ba, nOut) || !RetagBorder(out, bo, 0))
        return -1;
    // The curve points get provisional numbers above all vertices of both meshes, so they can be
    // recognised in either band. With nOut = 1000 and nA = 400, curve point 5 is tagged 1405.
    const int32_t curveBase = nA + nOut;
    for (int i = 0; i < curve.GetNumPoints(); ++i)
        curve.m_vPoints[i].tag = curveBase + i;

    m_pFirstMesh = &first;
    m_pSecondMesh = &out;
    CObjTriMesh band1, band2;
    const bool meshed = MeshBand(ba, curve, band1) == 0 && MeshBand(curve, bo, band2) == 0;
    m_pFirstMesh = m_pSecondMesh = nullptr;
    if (!meshed)
        return -1;

    // band2's curve points become the band1 vertices of the same curve point.
    std::vector<int32_t> curveVertex(curve.GetNumPoints(), -1);
    // Records which band1 vertex stands for each curve point. Entries that stay -1 mark curve
    // points that band1 does not contain.
    for (int v = 0; v < band1.GetNumPoints(); ++v) {
        const int32_t tag = band1.m_vPoints[v].tag;
        if (tag >= curveBase && tag - curveBase < curve.GetNumPoints())
            curveVertex[tag - curveBase] = v;
    }
    std::vector<int32_t> map(band2.GetNumPoints());
    // A curve point of band2 is mapped to its band1 vertex, and the other points are appended.
    // Without this the curve points would enter the merged mesh twice and leave an open seam along
    // the curve.
    for (int v = 0; v < band2.GetNumPoints(); ++v) {
        const CORVAPt& p = band2.m_vPoints[v];
        if (p.tag >= curveBase) {
            if (p.tag - curveBase >= curve.GetNumPoints() || curveVertex[p.tag - curveBase] < 0)
                return -1;
            map[v] = curveVertex[p.tag - curveBase];
        } else {
            map[v] = band1.GetNumPoints();
            band1.m_vPoints.push_back(p);
        }
    }
    for (CORVAMeshTri t : band2.m_vTriangles) {
        t.i0 = map[t.i0];
        t.i1 = map[t.i1];
        t.i2 = map[t.i2];
        band1.m_vTriangles.push_back(t);
    }
    // The provisional numbers have done their work. MergeStitchBands would refuse them as
    // references beyond the last vertex; as -1 they are appended to out as new points.
    for (CORVAPt& p : band1.m_vPoints)
        if (p.tag >= curveBase)
            p.tag = -1;
    band1.DeleteMeshEdges();
    return MergeStitchBand(first, out, band1);
}

// The reinforcement and the flip are taken as the last operation on this object left them. Out
// must already hold the second mesh, since the result is built in it.
int CORVAStitchMeshes::StitchViaOffsetMidCurve(CObjTriMesh& first, CObjTriMesh& out)
{
    m_fEdgeLength = first.GetAverageEdgeLength();
    CObjPtCloud mid, offset;
    if (BuildMidCurve(first, out, mid) != 0 || OffsetCurve(mid, m_fReinforcement, offset) != 0)
        return -1;
    return ConnectThroughCurve(first, out, offset);
}

int CORVAStitchMeshes::StitchByClipping(CObjTriMesh& first, CObjTriMesh& second, CObjTriMesh& out)
{
    m_pMonitor->Log("New stitching!!\n");
    std::unique_ptr<CObjTriMesh> firstCopy;
    CObjTriMesh& source = (&first == &out || &first == &second) ? *(firstCopy = std::make_unique<CObjTriMesh>(first))
                                                                : first;
    m_fEdgeLength = source.GetAverageEdgeLength();
    // Clears the values an earlier Stitch may have stored. A flip left at 1 would make the merge
    // invert the result.
    m_fReinforcement = 0.0f;
    m_nFlip = 0;
    if (&out != &second)
        out = second;
    const int timer = m_pMonitor->StartTimer();
    const int result = ConnectLargestLoopPairs(source, out);
    m_pMonitor->StopTimer(timer, "Connection");
    if (result != 0)
        return -1;
    m_pMonitor->StopTimer(timer, "Clip and connect");
    return 0;
}

int CORVAStitchMeshes::ConnectLargestLoopPairs(CObjTriMesh& first, CObjTriMesh& out)
{
    std::vector<CObjPtCloud*> firstLoops, outLoops;
    int result = -1;
    if (CORVAOffsetLoops::GetBoundaryLoopsLargestFirst(first, firstLoops) == 0 &&
        CORVAOffsetLoops::GetBoundaryLoopsLargestFirst(out, outLoops) == 0)
        result = ConnectLoopPairs(first, out, firstLoops, outLoops);
    // The loops are owned here and are freed on failure as well, including those of first when the
    // tracing of out fails.
    DeleteAll(firstLoops);
    DeleteAll(outLoops);
    return result;
}

int CORVAStitchMeshes::ConnectLoopPairs(CObjTriMesh& first, CObjTriMesh& out, std::vector<CObjPtCloud*>& firstLoops,
                                        std::vector<CObjPtCloud*>& outLoops)
{
    // Two loops on each side are required, as on a tube-shaped surface with two open ends. Further
    // loops are ignored and stay open.
    if (firstLoops.size() < 2 || outLoops.size() < 2)
        return -1;
    const int nOut = out.GetNumPoints();
    // All four curves are numbered before a band is meshed. The numbers remain valid because out
    // does not grow until both bands are finished.
    for (int k = 0; k < 2; ++k)
        if (!RetagBorder(first, *firstLoops[k], nOut) || !RetagBorder(out, *outLoops[k], 0))
            return -1;
    m_pFirstMesh = &first;
    m_pSecondMesh = &out;
    CObjTriMesh band1, band2;
    const bool meshed = MeshBand(*firstLoops[0], *outLoops[0], band1) == 0 &&
                        MeshBand(*firstLoops[1], *outLoops[1], band2) == 0;
    m_pFirstMesh = m_pSecondMesh = nullptr;
    if (!meshed)
        return -1;
    // Both bands go into one merge, because each merge appends the whole first mesh and a second
    // one would add it again.
    return MergeStitchBands(first, out, band1, band2);
}
