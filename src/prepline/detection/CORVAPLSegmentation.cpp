/*
 * Divides clouds and meshes in two along a closed line and flags points that lie in undercut runs.
 * One way marks a band by radius queries and floods one side of it; the other derives a point's
 * sector from its angle about z and compares the point with a single plane. Both leave their
 * answer in the point tags, which the splitting loops read next, so nothing may change the tags in
 * between. The undercut pass follows the sector pass and needs the sector count stored in
 * m_nSectorCount.
 */
#include "prepline/detection/CORVAPLSegmentation.h"

#include <algorithm>
#include <cmath>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/grids/CORVACloudGrid.h"

namespace {

constexpr float TwoPi = 6.2831855f;
constexpr float AxisRadius = 0.0001f;

void SetStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

void Sub(const float* a, const float* b, float* out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void Cross(const float* a, const float* b, float* out)
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The side normal of the segment from a to b whose ends carry the normals
// na and nb: norm((b - a) x norm((na + nb) / 2)).
void SideNormal(const CORVAMathCore& math, const CORVAPt& a, const CORVAPt& b, float* side)
{
    float mean[3] = {(a.nx + b.nx) / 2.0f, (a.ny + b.ny) / 2.0f, (a.nz + b.nz) / 2.0f};
    math.Normalize(mean[0], mean[1], mean[2]);
    const float pa[3] = {a.x, a.y, a.z};
    const float pb[3] = {b.x, b.y, b.z};
    float d[3];
    Sub(pb, pa, d);
    // Swapping a and b reverses the result, so the line's direction decides which side is
    // positive. With d = (1, 0, 0) and mean = (0, 0, 1) the side is (0, -1, 0).
    Cross(d, mean, side);
    math.Normalize(side[0], side[1], side[2]);
}

}   // namespace

CORVAPLSegmentation::CORVAPLSegmentation() { m_vNeighbours.reserve(1000); }

CORVAPLSegmentation::~CORVAPLSegmentation() = default;

// ---- band marking and region growing ----------------------------------------

void CORVAPLSegmentation::BuildLineFrames(const CObjPtCloud& line, LineFrames& frames) const
{
    const std::vector<CORVAPt>& p = line.m_vPoints;
    const size_t n = p.size();
    frames.side.assign(3 * n, 0.0f);
    frames.tangent.assign(3 * n, 0.0f);
    if (n == 0)
        return;
    std::vector<float> u(3 * n, 0.0f);
    for (size_t j = 0; j < n; ++j) {
        const CORVAPt& a = p[j];
        const CORVAPt& b = p[(j + 1) % n];
        SideNormal(m_MathCore, a, b, &frames.side[3 * j]);
        float* uj = &u[3 * j];
        uj[0] = b.x - a.x;
        uj[1] = b.y - a.y;
        uj[2] = b.z - a.z;
        m_MathCore.Normalize(uj[0], uj[1], uj[2]);
    }
    // The tangent at p_j+1 averages the directions of the segments j and j+1.
    for (size_t j = 0; j < n; ++j) {
        const float* uj = &u[3 * j];
        const float* un = &u[3 * ((j + 1) % n)];
        // The last pass, j = n - 1, fills the tangent of point 0 from the closing segment and the
        // first one. Both directions have unit length, so a long segment weighs no more than a
        // short one.
        float* t = &frames.tangent[3 * ((j + 1) % n)];
        t[0] = (uj[0] + un[0]) / 2.0f;
        t[1] = (uj[1] + un[1]) / 2.0f;
        t[2] = (uj[2] + un[2]) / 2.0f;
        m_MathCore.Normalize(t[0], t[1], t[2]);
    }
}

void CORVAPLSegmentation::MarkSegmentBand(CObjPtCloud& object, const float* a, const float* b, const float* ta,
                                          const float* tb, const float* s, float w)
{
    // The query is a ball of radius 2w = 0.6 about the midpoint. It holds the whole 0.3 band while
    // the segment is no longer than 0.6, as half its length plus w is then at most 0.6, so the
    // line has to be sampled that closely.
    const float m[3] = {(a[0] + b[0]) / 2.0f, (a[1] + b[1]) / 2.0f, (a[2] + b[2]) / 2.0f};
    m_vNeighbours.clear();
    object.GetCachedCloudGrid()->GetPointsInRadius(m[0], m[1], m[2], m_vNeighbours, 2.0f * w);
    const float startPlane = Dot(ta, a);
    const float endPlane = Dot(tb, b);
    const float sideOfMid = Dot(s, m);
    for (CORVAPt* q : m_vNeighbours) {
        // The first segment that claims a point keeps it, so where bands overlap in a corner the
        // order of the segments decides.
        if (q->tag != 0)
            continue;
        const float pq[3] = {q->x, q->y, q->z};
        // The planes across the two ends are shared with the neighbouring segments. A zero tangent
        // gives 0 on both sides of the comparison and cuts nothing off.
        if (Dot(ta, pq) < startPlane || Dot(tb, pq) > endPlane)
            continue;
        float t, foot[3];
        if (m_MathCore.ProjectPointOnLineThroughPoints(pq, a, b, &t, foot) > w)
            continue;
        q->tag = Dot(s, pq) < sideOfMid ? -1 : 1;
    }
}

int CORVAPLSegmentation::MarkLineBand(CObjPtCloud& object, const CObjPtCloud& line)
{
    LineFrames frames;
    BuildLineFrames(line, frames);
    const float a = object.GetAveragePointDistance();
    // The negated comparison rejects NaN as well as zero. The grid has to exist before the loop,
    // because MarkSegmentBand works with the cached one.
    if (!(a > 0.0f) || !object.GetCloudGrid(3.0f * a))
        return -1;
    const std::vector<CORVAPt>& p = line.m_vPoints;
    const size_t n = p.size();
    for (size_t j = 0; j < n; ++j) {
        const size_t k = (j + 1) % n;
        const float pj[3] = {p[j].x, p[j].y, p[j].z};
        const float pk[3] = {p[k].x, p[k].y, p[k].z};
        MarkSegmentBand(object, pj, pk, &frames.tangent[3 * j], &frames.tangent[3 * k], &frames.side[3 * j], BandWidth);
    }
    return 0;
}

int CORVAPLSegmentation::GrowUpperRegion(CObjPtCloud& object)
{
    const float a = object.GetAveragePointDistance();
    // Three average distances, capped: 0.05 gives 0.15, while 0.1 gives 0.3 and is cut to 0.2. The
    // cap is below the band's half width of 0.3, so one step cannot reach across the negative half
    // of the band.
    const float r = 3.0f * a < MaxGrowRadius ? 3.0f * a : MaxGrowRadius;
    const CORVACloudGrid* grid = object.GetCachedCloudGrid();
    if (!grid)
        return -1;
    // Fills m_vNeighbours as a side effect and returns false if a negative point is among them.
    // The list holds until the next call, so it is used up before asking again.
    const auto neighbours = [&](const CORVAPt& p) {
        m_vNeighbours.clear();
        grid->GetPointsInRadius(p.x, p.y, p.z, m_vNeighbours, r);
        return std::none_of(m_vNeighbours.begin(), m_vNeighbours.end(), [](const CORVAPt* q) { return q->tag < 0; });
    };

    // A point is marked when it is pushed, so that it is pushed once: the
    // region is the same as marking on popping, and the stack stays within
    // the point count.
    std::vector<CORVAPt*> stack;
    stack.reserve(object.m_vPoints.size() / 2);
    // A positive band point clear of the negative band lends its first unmarked neighbour as the
    // one seed. Unmarked patches the flood does not reach keep tag 0 and end in the second output.
    for (CORVAPt& p : object.m_vPoints) {
        if (p.tag <= 0 || !neighbours(p))
            continue;
        const auto free = std::find_if(m_vNeighbours.begin(), m_vNeighbours.end(),
                                       [](const CORVAPt* q) { return q->tag == 0; });
        if (free == m_vNeighbours.end())
            continue;
        (*free)->tag = 1;
        stack.push_back(*free);
        break;
    }
    if (stack.empty())
        return -1;
    while (!stack.empty()) {
        CORVAPt* p = stack.back();
        stack.pop_back();
        // A point near the negative band keeps its tag 1 but passes nothing on, which is what
        // stops the region at the line.
        if (!neighbours(*p))
            continue;
        for (CORVAPt* q : m_vNeighbours) {
            if (q->tag != 0)
                continue;
            q->tag = 1;
            stack.push_back(q);
        }
    }
    return 0;
}

int CORVAPLSegmentation::SegmentObject(CObjPtCloud& object, CObjPtCloud& line, CObjPtCloud& first, CObjPtCloud& second)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    SetStatus(app, "Segmenting object...");
    ScopedStopwatch watch(m_pMonitor, "Segmenting object");
    // 0 means unmarked to both steps below; a leftover tag would keep its point out of the marking
    // or distort the growth.
    for (CORVAPt& p : object.m_vPoints)
        p.tag = 0;
    // The average distance and the grid read the stored bounding box.
    object.ComputeBoundingBox();
    // Growth needs the band's tags and grid, hence the order. A failure leaves before the copying
    // below, so the outputs are untouched.
    if (MarkLineBand(object, line) != 0 || GrowUpperRegion(object) != 0) {
        watch.Cancel();
        return -1;
    }
    for (const CORVAPt& p : object.m_vPoints) {
        if (p.tag > 0)
            first.AddPoint(p);
        else
            second.AddPoint(p);
    }
    watch.Stop();
    SetStatus(app, "Ready");
    first.ComputeBoundingBox();
    second.ComputeBoundingBox();
    return 0;
}

// ---- sector classification ---------------------------------------------------

int CORVAPLSegmentation::GetSector(const CORVAPt& q, int N)
{
    const float rho = std::sqrt(q.x * q.x + q.y * q.y);
    if (rho < AxisRadius || N <= 0)
        return 0;
    // acos covers one half turn, the sign of y the other. For q = (0.6, -0.8) and N = 8, acos
    // gives 0.927, mirrored to 5.356; divided by 0.785 that is 6.82, sector 6. The clamp keeps a
    // rounded ratio above 1 from giving NaN.
    float theta = std::acos(std::clamp(q.x / rho, -1.0f, 1.0f));
    if (q.y < 0.0f)
        theta = TwoPi - theta;
    const int sector = static_cast<int>(std::floor(theta / (TwoPi / static_cast<float>(N))));
    // Just below a full turn the float subtraction can round to TwoPi and yield N, which is sector
    // 0 again.
    return sector >= N || sector < 0 ? 0 : sector;
}

int CORVAPLSegmentation::ClassifyPoints(std::vector<CORVAPt>& points, const CObjPtCloud& line)
{
    const int N = line.GetNumPoints();
    if (N < 2)
        return -1;
    LineFrames frames;
    BuildLineFrames(line, frames);
    const std::vector<CORVAPt>& p = line.m_vPoints;
    for (CORVAPt& q : points) {
        const int k = GetSector(q, N);
        const float pq[3] = {q.x, q.y, q.z};
        const float pk[3] = {p[static_cast<size_t>(k)].x, p[static_cast<size_t>(k)].y, p[static_cast<size_t>(k)].z};
        // The plane passes through line point k with the normal of the segment from k to k + 1;
        // points on it get 0.
        q.tag = m_MathCore.SignedDistancePointPlane(pq, pk, &frames.side[3 * static_cast<size_t>(k)]) > 0.0f ? 1 : 0;
    }
    return 0;
}

int CORVAPLSegmentation::ClassifyCloudPoints(CObjPtCloud& object, const CObjPtCloud& line)
{
    return ClassifyPoints(object.m_vPoints, line);
}

int CORVAPLSegmentation::ClassifyMeshVertices(CObjTriMesh& mesh, const CObjPtCloud& line)
{
    return ClassifyPoints(mesh.m_vPoints, line);
}

int CORVAPLSegmentation::SplitCloud(CObjPtCloud& object, const CObjPtCloud& line, CObjPtCloud& first,
                                    CObjPtCloud& second)
{
    if (ClassifyCloudPoints(object, line) != 0)
        return -1;
    first.ReservePoints(first.GetNumPoints() + object.GetNumPoints());
    second.ReservePoints(second.GetNumPoints() + object.GetNumPoints());
    for (const CORVAPt& p : object.m_vPoints) {
        if (p.tag == 1)
            first.AddPoint(p);
        else if (p.tag == 0)
            second.AddPoint(p);
    }
    first.ComputeBoundingBox();
    second.ComputeBoundingBox();
    return 0;
}

int CORVAPLSegmentation::SplitMesh(CObjTriMesh& mesh, const CObjPtCloud& line, CObjTriMesh& first, CObjTriMesh& second)
{
    if (ClassifyMeshVertices(mesh, line) != 0)
        return -1;
    first.ReserveTrianglesAndPoints(mesh.GetNumTriangles(), mesh.GetNumPoints());
    second.ReserveTrianglesAndPoints(mesh.GetNumTriangles(), mesh.GetNumPoints());
    const size_t nv = mesh.m_vPoints.size();
    // Old vertex index to new one, per output, with -1 for not copied yet. A vertex used on both
    // sides is copied into both.
    std::vector<int32_t> toFirst(nv, -1), toSecond(nv, -1);
    const auto mapped = [&](CObjTriMesh& out, std::vector<int32_t>& map, int32_t v) {
        if (map[static_cast<size_t>(v)] < 0) {
            // The point count before the insertion is the new index. Into an empty output,
            // triangle (5, 7, 9) becomes (0, 1, 2) and a following (7, 9, 12) becomes (1, 2, 3).
            // Points already there are counted too, so appending works.
            map[static_cast<size_t>(v)] = out.GetNumPoints();
            out.AddVertex(mesh.m_vPoints[static_cast<size_t>(v)]);
        }
        return map[static_cast<size_t>(v)];
    };
    for (const CORVAMeshTri& tri : mesh.m_vTriangles) {
        // A triangle with an index outside the vertex array is left out of both outputs.
        if (tri.i0 < 0 || tri.i1 < 0 || tri.i2 < 0 || static_cast<size_t>(tri.i0) >= nv ||
            static_cast<size_t>(tri.i1) >= nv || static_cast<size_t>(tri.i2) >= nv)
            continue;
        // A triangle across the line goes whole to second, so the cut follows triangle edges and
        // second can hold positive vertices.
        const bool positive = mesh.m_vPoints[static_cast<size_t>(tri.i0)].tag == 1 &&
                              mesh.m_vPoints[static_cast<size_t>(tri.i1)].tag == 1 &&
                              mesh.m_vPoints[static_cast<size_t>(tri.i2)].tag == 1;
        CObjTriMesh& out = positive ? first : second;
        std::vector<int32_t>& map = positive ? toFirst : toSecond;
        CORVAMeshTri copy = tri;
        copy.i0 = mapped(out, map, tri.i0);
        copy.i1 = mapped(out, map, tri.i1);
        copy.i2 = mapped(out, map, tri.i2);
        out.m_vTriangles.push_back(copy);
    }
    first.ComputeBoundingBox();
    second.ComputeBoundingBox();
    return 0;
}

// ---- undercut classification -------------------------------------------------

bool CORVAPLSegmentation::IsInUndercut(const CORVAPt& q, int k, const UndercutRuns& undercuts, float& depth)
{
    const int N = m_nSectorCount;
    if (N <= 0)
        return false;
    const float pq[3] = {q.x, q.y, q.z};
    // The bound i + 1 ignores an unpaired last entry. The first run that contains the point
    // decides.
    for (size_t i = 0; i + 1 < undercuts.size(); i += 2) {
        const CObjPtCloud* A = undercuts[i].get();
        const CObjPtCloud* B = undercuts[i + 1].get();
        if (!A || !B)
            continue;
        const int nA = A->GetNumPoints();
        const int b = ((A->GetObjectTag() % N) + N) % N;
        // nA points bound nA - 1 segments, so the last one lies in sector b + nA - 2. With N =
        // 100, b = 95 and nA = 10, d is 3 and the range wraps: k = 1 gives (-94) * (-2) >= 0 and
        // is covered, k = 50 gives (-45) * 47 < 0 and is not.
        const int d = ((nA - 2 + b) % N + N) % N;
        // A range that wraps past sector 0 when d < b. A run of one segment
        // has its first and last segment in one sector (b == d); taken as a
        // wrapping range, (k - b) * (k - d) >= 0 would hold for every k and
        // mark the whole ring as undercut. It is read as covering its own
        // sector only: the safe reading, which marks no point outside the
        // one recess the run found.
        const bool covers = nA == N || (b <= d && b <= k && k <= d) || (b > d && (k - b) * (k - d) >= 0);
        if (!covers)
            continue;
        // The sector's position within the run: b = 95, k = 1 and N = 100 give 6. In a full ring
        // j1 wraps to 0.
        const size_t j = static_cast<size_t>((N - b + k) % N);
        const size_t j1 = (j + 1) % static_cast<size_t>(N);
        if (j >= static_cast<size_t>(nA) || j1 >= static_cast<size_t>(nA) ||
            j1 >= static_cast<size_t>(B->GetNumPoints()))
            continue;
        const CORVAPt& a0 = A->m_vPoints[j];
        const CORVAPt& a1 = A->m_vPoints[j1];
        const CORVAPt& b0 = B->m_vPoints[j];
        const CORVAPt& b1 = B->m_vPoints[j1];
        float side[3];
        SideNormal(m_MathCore, a0, a1, side);
        const float pa[3] = {a0.x, a0.y, a0.z};
        // Strict comparisons here and for the second plane below let a point lying exactly on
        // either plane count as inside.
        if (m_MathCore.SignedDistancePointPlane(pq, pa, side) > 0.0f)
            continue;
        SideNormal(m_MathCore, b0, b1, side);
        const float pb[3] = {b0.x, b0.y, b0.z};
        if (m_MathCore.SignedDistancePointPlane(pq, pb, side) < 0.0f)
            continue;
        // The fit takes pointers to modifiable points, so it gets local copies of the corners. If
        // it fails, the point still counts as inside, with depth 0.
        CORVAPt corners[4] = {a0, a1, b0, b1};
        std::vector<CORVAPt*> list{&corners[0], &corners[1], &corners[2], &corners[3]};
        float centre[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
        CCalcFitPlane fit;
        depth = fit.FitPlaneToPointList(list, centre, normal) == 0 ? m_MathCore.DistancePointPlane(pq, centre, normal)
                                                                   : 0.0f;
        return true;
    }
    return false;
}

int CORVAPLSegmentation::MarkUndercuts(const std::vector<CORVAPt>& points, const UndercutRuns& undercuts,
                                       std::vector<uint8_t>& flags, std::vector<float>& depths)
{
    if (flags.size() < points.size() || depths.size() < points.size())
        return -1;
    for (size_t i = 0; i < points.size(); ++i) {
        float depth = 0.0f;
        if (IsInUndercut(points[i], GetSector(points[i], m_nSectorCount), undercuts, depth)) {
            // Adding 2 sets bit 1 while it is clear: 0 becomes 2 and 1 becomes 3. The flags must
            // hold the side alone at this point, since another pass would turn 3 into 5.
            flags[i] = static_cast<uint8_t>(flags[i] + 2);
            depths[i] = depth;
        }
    }
    return 0;
}

int CORVAPLSegmentation::MarkUndercutPoints(CObjPtCloud& object, const UndercutRuns& undercuts,
                                            std::vector<uint8_t>& flags, std::vector<float>& depths)
{
    return MarkUndercuts(object.m_vPoints, undercuts, flags, depths);
}

int CORVAPLSegmentation::MarkUndercutVertices(CObjTriMesh& mesh, const UndercutRuns& undercuts,
                                              std::vector<uint8_t>& flags, std::vector<float>& depths)
{
    return MarkUndercuts(mesh.m_vPoints, undercuts, flags, depths);
}

int CORVAPLSegmentation::ClassifyCloudForUndercuts(CObjPtCloud& object, const CObjPtCloud& line,
                                                   const UndercutRuns& undercuts, std::vector<uint8_t>& flags,
                                                   std::vector<float>& depths)
{
    const size_t n = object.m_vPoints.size();
    // Checked before the first write, so -1 leaves tags, flags and sector count alone. It also
    // covers the one failure ClassifyCloudPoints can report.
    if (line.GetNumPoints() < 2 || flags.size() < n || depths.size() < n)
        return -1;
    m_nSectorCount = line.GetNumPoints();
    ClassifyCloudPoints(object, line);
    // Assigned, not added, and done before the undercut step adds its bit.
    for (size_t i = 0; i < n; ++i)
        flags[i] = static_cast<uint8_t>(object.m_vPoints[i].tag);
    return MarkUndercutPoints(object, undercuts, flags, depths);
}

int CORVAPLSegmentation::ClassifyMeshForUndercuts(CObjTriMesh& mesh, const CObjPtCloud& line,
                                                  const UndercutRuns& undercuts, std::vector<uint8_t>& flags,
                                                  std::vector<float>& depths)
{
    const size_t n = mesh.m_vPoints.size();
    if (line.GetNumPoints() < 2 || flags.size() < n || depths.size() < n)
        return -1;
    m_nSectorCount = line.GetNumPoints();
    ClassifyMeshVertices(mesh, line);
    for (size_t i = 0; i < n; ++i)
        flags[i] = static_cast<uint8_t>(mesh.m_vPoints[i].tag);
    return MarkUndercutVertices(mesh, undercuts, flags, depths);
}
