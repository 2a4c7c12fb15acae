/*
 * Stores points by value and answers geometric questions about them: nearest point, average
 * spacing, local normals, projections and ray hits. Most of these go through one cached cloud
 * grid, which GetCloudGrid or BuildCloudGrid creates; the local-plane functions only use a grid
 * that already exists and report failure without one, so it has to be built first. FitLocalPlane
 * gathers neighbours from the grid and fits a plane, and the normal, projection and ray functions
 * build on it. Clear, AppendCloud and ReverseOrder drop the grids. The neighbour list is a shared
 * member, so plane fits on one cloud must not run in parallel.
 */
#include "objects/CObjPtCloud.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "core/CORVAString.h"
#include "objects/PointSpacing.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAEdgeGrid.h"

namespace {

// Grids are reused while the requested cell size matches within this.
constexpr float kGridSizeMatch = 0.001f;
// Local normals need at least this many neighbours.
constexpr size_t kMinNeighbours = 5;

}   // namespace

CObjPtCloud::CObjPtCloud()
{
    m_nKind = kindPtCloud;
    m_nDisplayMode = dispPoints;
    // Clearing a vector keeps its capacity, so radius queries with up to 1000 results reuse this
    // memory.
    m_vNeighbours.reserve(1000);
}

// The base is default-constructed, so its fields are copied one by one after the assignment has
// brought over the points. Search grids are not copied; the new cloud builds its own when asked.
CObjPtCloud::CObjPtCloud(const CObjPtCloud& other) : CORVAObject()
{
    m_nKind = kindPtCloud;
    m_nDisplayMode = dispPoints;
    *this = other;
    m_nId = other.m_nId;
    m_nKind = other.m_nKind;
    m_strName = other.m_strName;
    m_nVisible = other.m_nVisible;
    m_nDisplayMode = other.m_nDisplayMode;
    m_strTag = other.m_strTag;
    m_strLabelText = other.m_strLabelText;
    m_fPointSize = other.m_fPointSize;
    m_strStatus = other.m_strStatus;
    m_nColor = other.m_nColor;
    m_nMosaicIndex = other.m_nMosaicIndex;
    m_cDrawFlags = other.m_cDrawFlags;
    std::memcpy(m_fCenter, other.m_fCenter, sizeof m_fCenter);
    // This has to follow the assignment, because Clear() inside it sets the flag to 0.
    m_bCenterValid = other.m_bCenterValid;
    m_fTransparency = other.m_fTransparency;
    m_nMosaicFlag = other.m_nMosaicFlag;
    std::memcpy(m_fBBox, other.m_fBBox, sizeof m_fBBox);
}

CObjPtCloud::~CObjPtCloud() { DeleteSearchGrids(); }

CObjPtCloud& CObjPtCloud::operator=(const CObjPtCloud& other)
{
    // Without this test, Clear() would empty the source before it is copied.
    if (&other == this)
        return *this;
    Clear();
    m_vPoints.insert(m_vPoints.end(), other.m_vPoints.begin(), other.m_vPoints.end());
    // Copied after Clear(), which resets the value to -1.
    m_fAvgPointDistance = other.m_fAvgPointDistance;
    m_bHasNormals = other.m_bHasNormals;
    CopyCommonData(other);
    return *this;
}

// ---- point list -----------------------------------------------------------------

void CObjPtCloud::AddPoint(const CORVAPt& point) { m_vPoints.push_back(point); }

void CObjPtCloud::ReservePoints(int count)
{
    // Only ever grows the capacity. Testing count > 0 first matters because a negative count would
    // become a huge number in the cast. Growing moves the points, so pointers obtained earlier
    // become invalid.
    if (count > 0 && m_vPoints.capacity() < static_cast<size_t>(count))
        m_vPoints.reserve(static_cast<size_t>(count));
}

CObjPtCloud& CObjPtCloud::AppendCloud(const CObjPtCloud& other)
{
    // Nothing changes for an empty source, so the grids and cached values stay usable.
    if (other.m_vPoints.empty())
        return *this;
    if (&other == this) {
        // Appending to itself: copy first, the insert may reallocate.
        std::vector<CORVAPt> copy(m_vPoints);
        m_vPoints.insert(m_vPoints.end(), copy.begin(), copy.end());
    } else {
        m_vPoints.insert(m_vPoints.end(), other.m_vPoints.begin(), other.m_vPoints.end());
    }
    // Centre, average and grids describe the old point set. The stored box is not recomputed here,
    // so ComputeBoundingBox has to run before the average distance is requested again.
    m_bCenterValid = 0;
    m_fAvgPointDistance = -1.0f;
    DeleteSearchGrids();
    return *this;
}

// The pointers lead into the vector itself and hold only until its storage is reallocated or the
// list is cleared.
void CObjPtCloud::GetPointPointers(std::vector<CORVAPt*>& out)
{
    out.clear();
    out.reserve(m_vPoints.size());
    for (CORVAPt& p : m_vPoints)
        out.push_back(&p);
}

void CObjPtCloud::Clear()
{
    // This keeps the vector's capacity; ClearAndFree also gives the memory back.
    m_vPoints.clear();
    DeleteSearchGrids();
    m_bCenterValid = 0;
    m_fAvgPointDistance = -1.0f;
}

void CObjPtCloud::ClearAndFree()
{
    Clear();
    ShrinkToFit();
}

void CObjPtCloud::ShrinkToFit()
{
    if (m_vPoints.capacity() == m_vPoints.size())
        return;
    // Copying into a vector reserved at the exact size and swapping frees the old block at the end
    // of the scope, whereas shrink_to_fit is only a request. Both blocks exist for a moment, and
    // pointers to points become invalid.
    std::vector<CORVAPt> exact;
    exact.reserve(m_vPoints.size());
    exact.insert(exact.end(), m_vPoints.begin(), m_vPoints.end());
    m_vPoints.swap(exact);
}

void CObjPtCloud::ReverseOrder()
{
    std::reverse(m_vPoints.begin(), m_vPoints.end());
    // Reversing gives point i the index n - 1 - i, while the grid is queried by point index. The
    // box and the centre do not depend on the order.
    DeleteSearchGrids();
}

CORVAPt* CObjPtCloud::FindNearestPoint(float x, float y, float z)
{
    CORVAPt* best = nullptr;
    float bestD2 = 0.0f;
    for (CORVAPt& p : m_vPoints) {
        float dx = p.x - x, dy = p.y - y, dz = p.z - z;
        float d2 = dx * dx + dy * dy + dz * dz;
        // The null test lets the first point in whatever its distance. The strict comparison keeps
        // the earlier of two equally near points, and an empty cloud returns null.
        if (!best || d2 < bestD2) {
            best = &p;
            bestD2 = d2;
        }
    }
    return best;
}

// ---- average point distance -------------------------------------------------------

float CObjPtCloud::GetAveragePointDistance()
{
    if (m_fAvgPointDistance < 0.0f)
        ComputeAveragePointDistance();
    return m_fAvgPointDistance;
}

float CObjPtCloud::GetAveragePointDistanceKeepingGrids()
{
    if (m_fAvgPointDistance < 0.0f)
        ComputeAveragePointDistanceKeepingGrids();
    return m_fAvgPointDistance;
}

// Spacing estimate a from the stored box: half the box surface shared out
// among the points. Neighbours are looked for within 2a; distances at or
// below the duplicate threshold a²·1e-9 (squared) do not count.
void CObjPtCloud::ComputeAveragePointDistance() { EstimateAveragePointDistance(true); }

float CObjPtCloud::ComputeAveragePointDistanceKeepingGrids() { return EstimateAveragePointDistance(false); }

// The average goes into m_fAvgPointDistance; the return value is the cell size for which a grid
// was requested, or 0 if the existing one served. With cacheGrid true, a new grid replaces the
// stored one; with false, a temporary grid is used and freed on return wherever possible.
float CObjPtCloud::EstimateAveragePointDistance(bool cacheGrid)
{
    std::unique_ptr<CORVACloudGrid> local;
    const CORVACloudGrid* grid = nullptr;
    float built = 0.0f;
    const auto prepare = [&](const std::vector<int32_t>& samples, float a) {
        // For a = 0.2 the cells are 1.0 wide and the search reaches 0.4, so it cannot go past the
        // adjacent cells.
        const float cell = 5.0f * a;
        // The search within 2a < cell reaches the samples' neighbour cells
        // only: a grid of those cells answers as the whole cloud's grid.
        // (A spacing that is zero or not finite gets the whole grid.)
        grid = m_pCloudGrid;
        if (!grid || std::fabs(grid->GetCellSize() - cell) > kGridSizeMatch) {
            built = cell;
            if (!cacheGrid && a > 0.0f && std::isfinite(cell)) {
                // When memory runs out, local stays null, prepare returns false and the stored
                // grid is left as it was.
                try {
                    local = std::make_unique<CORVACloudGrid>(this, cell, samples, 1);
                } catch (const std::bad_alloc&) {
                } catch (const std::length_error&) {
                }
                grid = local.get();
            } else {
                // This deletes the stored grid before building, so a pointer obtained earlier from
                // GetCloudGrid must not be used afterwards.
                grid = BuildCloudGrid(cell);
            }
        }
        return grid != nullptr;
    };
    const auto point = [this](int i) -> const CORVAPt& { return m_vPoints[static_cast<size_t>(i)]; };
    // The grid pointer is captured by reference because prepare sets it only later.
    const auto nearest = [&grid](int i, float maxDistance) -> const CORVAPt* {
        return grid->FindNearestNeighbour(i, maxDistance);
    };
    m_fAvgPointDistance = orvena::objects::EstimatePointSpacing(GetNumPoints(), m_fBBox, point, prepare, nearest);
    return built;
}

// ---- search grids ---------------------------------------------------------------------

CORVACloudGrid* CObjPtCloud::GetCloudGrid(float cellSize)
{
    // Both the actual cell size and the requested one count as a match. If a request for 0 led to
    // a grid reporting 0.8, asking for 0 or for 0.8 returns that grid instead of building it
    // again.
    if (m_pCloudGrid && (std::fabs(m_pCloudGrid->GetCellSize() - cellSize) <= kGridSizeMatch ||
                         std::fabs(m_fCloudGridRequest - cellSize) <= kGridSizeMatch))
        return m_pCloudGrid;
    return BuildCloudGrid(cellSize);
}

CORVACloudGrid* CObjPtCloud::BuildCloudGrid(float cellSize)
{
    // The old grid goes first, so two never take up memory at once. If building fails, the cloud
    // is left without a grid and callers get null.
    DeleteCloudGrid();
    try {
        m_pCloudGrid = new CORVACloudGrid(this, cellSize);
        m_fCloudGridRequest = cellSize;
    } catch (const std::bad_alloc&) {
        m_pCloudGrid = nullptr;
    } catch (const std::length_error&) {
        m_pCloudGrid = nullptr;
    }
    return m_pCloudGrid;
}

void CObjPtCloud::GetEdgeGrid(float cellSize, uint8_t closed)
{
    // The closed flag must match exactly, the cell size only within the tolerance. Nothing is
    // returned: the result is in m_pEdgeGrid, which is null after a failed build.
    if (!m_pEdgeGrid || m_pEdgeGrid->GetClosed() != closed ||
        std::fabs(m_pEdgeGrid->GetCellSize() - cellSize) > kGridSizeMatch)
        BuildEdgeGrid(cellSize, closed);
}

void CObjPtCloud::BuildEdgeGrid(float cellSize, uint8_t closed)
{
    DeleteEdgeGrid();
    try {
        m_pEdgeGrid = new CORVAEdgeGrid(this, cellSize, closed);
    } catch (const std::bad_alloc&) {
        m_pEdgeGrid = nullptr;
    } catch (const std::length_error&) {
        m_pEdgeGrid = nullptr;
    }
}

void CObjPtCloud::DeleteCloudGrid()
{
    delete m_pCloudGrid;
    m_pCloudGrid = nullptr;
}

void CObjPtCloud::DeleteSearchGrids()
{
    DeleteCloudGrid();
    DeleteEdgeGrid();
}

void CObjPtCloud::DeleteEdgeGrid()
{
    delete m_pEdgeGrid;
    m_pEdgeGrid = nullptr;
}

void CObjPtCloud::SampleOnePointPerCell(float cellSize, std::vector<CORVAPt*>& out)
{
    // Emptied before the grid is requested, so a failed build leaves an empty list rather than old
    // pointers.
    out.clear();
    CORVACloudGrid* grid = GetCloudGrid(cellSize);
    if (grid)
        grid->GetCellCentrePoints(out);
}

// ---- local surface operations ---------------------------------------------------------

int CObjPtCloud::FitLocalPlane(float x, float y, float z, float radius, float* normal)
{
    // The grid is used with whatever cell size it has; none is built here.
    if (!m_pCloudGrid)
        return -1;
    // The query result lands in the shared member list, which must not carry over points from the
    // previous call.
    m_vNeighbours.clear();
    m_pCloudGrid->GetPointsInRadius(x, y, z, m_vNeighbours, radius);
    // On this path normal is not written, so callers test the return value before reading it.
    if (m_vNeighbours.size() < kMinNeighbours)
        return -1;
    float centre[3];
    return m_PlaneFit.FitPlaneToPointList(m_vNeighbours, centre, normal);
}

int CObjPtCloud::EstimateNormalAtPosition(const float* position, float radius, float* normal)
{
    return FitLocalPlane(position[0], position[1], position[2], radius, normal);
}

int CObjPtCloud::EstimateNormalAtPoint(int index, float radius, float* normal)
{
    if (index < 0 || index >= GetNumPoints())
        return -1;
    const CORVAPt& p = m_vPoints[static_cast<size_t>(index)];
    return FitLocalPlane(p.x, p.y, p.z, radius, normal);
}

namespace {

// Steps 1-3 of the local-plane projections: nearest point Q, its normal
// (estimated and stored with tag 8 when Q is tagged 7), the foot of X on Q's
// tangent plane. Returns Q, or null.
CORVAPt* ProjectOnNearestTangentPlane(CObjPtCloud& cloud, CORVACloudGrid* grid, const float* X, float searchDistance,
                                      float normalRadius, float* foot)
{
    if (!grid)
        return nullptr;
    CORVAPt* q = grid->FindNearestPoint(X[0], X[1], X[2], searchDistance);
    if (!q)
        return nullptr;
    // The tag works as a cache: the first projection that lands on a point tagged 7 estimates the
    // normal, later ones reuse it. normalRadius therefore has no effect on points that carry
    // another tag.
    if (q->tag == 7) {
        float n[3];
        // The index comes from pointer arithmetic, so q must point into this cloud's own vector.
        int index = static_cast<int>(q - cloud.m_vPoints.data());
        // After a failed estimate the tag stays 7, so the next projection tries again.
        if (cloud.EstimateNormalAtPoint(index, normalRadius, n) != 0)
            return nullptr;
        q->nx = n[0];
        q->ny = n[1];
        q->nz = n[2];
        q->tag = 8;
    }
    const float Q[3] = {q->x, q->y, q->z};
    const float N[3] = {q->nx, q->ny, q->nz};
    cloud.m_MathCore.ProjectPointOnPlane(X, Q, N, foot);
    return q;
}

}   // namespace

int CObjPtCloud::ProjectOntoLocalPlane(const float* position, float searchDistance, float normalRadius,
                                       float maxOffset2, float* projected, float* distance)
{
    float foot[3];
    CORVAPt* q = ProjectOnNearestTangentPlane(*this, m_pCloudGrid, position, searchDistance, normalRadius, foot);
    if (!q)
        return -1;
    float d[3] = {foot[0] - q->x, foot[1] - q->y, foot[2] - q->z};
    float off2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Limits how far the foot may lie from Q. With maxOffset2 = 4 and an offset of (3, 0, 0), off2
    // is 9, f is sqrt(4/9) = 2/3 and the offset shrinks to (2, 0, 0). For a limit of zero or more,
    // the division is reached only with off2 above zero.
    if (off2 > maxOffset2) {
        float f = std::sqrt(maxOffset2 / off2);
        foot[0] = q->x + d[0] * f;
        foot[1] = q->y + d[1] * f;
        foot[2] = q->z + d[2] * f;
    }
    projected[0] = foot[0];
    projected[1] = foot[1];
    projected[2] = foot[2];
    // Measured to the foot after limiting, so it can be longer than the perpendicular distance to
    // the plane.
    float e[3] = {position[0] - foot[0], position[1] - foot[1], position[2] - foot[2]};
    *distance = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    return 0;
}

int CObjPtCloud::ProjectOntoLocalPlaneIfNear(const float* position, float searchDistance, float normalRadius,
                                             float maxOffset2, float* projected)
{
    float foot[3];
    CORVAPt* q = ProjectOnNearestTangentPlane(*this, m_pCloudGrid, position, searchDistance, normalRadius, foot);
    if (!q)
        return -1;
    // Written before the offset is tested: a foot too far from Q is still delivered, but with -1,
    // so the return value decides whether it counts.
    projected[0] = foot[0];
    projected[1] = foot[1];
    projected[2] = foot[2];
    float d[3] = {foot[0] - q->x, foot[1] - q->y, foot[2] - q->z};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= maxOffset2 ? 0 : -1;
}

bool CObjPtCloud::IntersectRayWithLocalPlane(const float* origin, const float* direction, float lineTolerance2,
                                             float radius, float* hit)
{
    if (!m_pCloudGrid)
        return false;
    const CORVAPt* q = m_pCloudGrid->FindNearestPointAlongLine(origin, direction, lineTolerance2);
    if (!q)
        return false;
    const float Q[3] = {q->x, q->y, q->z};
    float N[3];
    // Without a plane (too few neighbours, failed fit) or with a ray parallel
    // to it there is no hit; the hit point keeps what the caller passed.
    if (FitLocalPlane(Q[0], Q[1], Q[2], radius, N) != 0)
        return false;
    float h[3];
    if (!m_MathCore.IntersectLinePlane(origin, direction, Q, N, h))
        return false;
    // The hit is stored before the last test, so it can be filled in although the result is false.
    hit[0] = h[0];
    hit[1] = h[1];
    hit[2] = h[2];
    float d[3] = {h[0] - Q[0], h[1] - Q[1], h[2] - Q[2]};
    // A ray at a shallow angle can meet the plane far from Q, where the local fit says little
    // about the surface. With radius 0.5, hits up to 1.0 from Q are accepted.
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) <= 2.0f * radius;
}

// ---- virtual operations ---------------------------------------------------------------

// Offsets from the middle of the stored box keep the sums small for clouds
// far from the origin; the result is the plain mean.
void CObjPtCloud::ComputeCenter()
{
    m_fCenter[0] = m_fCenter[1] = m_fCenter[2] = 0.0f;
    if (m_vPoints.empty())
        return;
    const double mid[3] = {(static_cast<double>(m_fBBox[0]) + m_fBBox[1]) / 2.0,
                           (static_cast<double>(m_fBBox[2]) + m_fBBox[3]) / 2.0,
                           (static_cast<double>(m_fBBox[4]) + m_fBBox[5]) / 2.0};
    double sum[3] = {0.0, 0.0, 0.0};
    for (const CORVAPt& p : m_vPoints) {
        // With a middle of 1000 and x values of 999 and 1003, the sum is -1 + 3 = 2 and the mean
        // 1000 + 2/2 = 1001. Another middle would give the same mean apart from rounding, so an
        // outdated box costs precision only.
        sum[0] += p.x - mid[0];
        sum[1] += p.y - mid[1];
        sum[2] += p.z - mid[2];
    }
    const double n = static_cast<double>(m_vPoints.size());
    for (int a = 0; a < 3; ++a)
        m_fCenter[a] = static_cast<float>(mid[a] + sum[a] / n);
}

void CObjPtCloud::SetDisplayMode(int mode)
{
    // Shading needs normals; without them the request is ignored and the current mode stays.
    if (mode == dispShaded && m_bHasNormals == 0)
        return;
    CORVAObject::SetDisplayMode(mode);
}

void CObjPtCloud::Transform(const CORVAQTrafo& trafo)
{
    // CORVAQTrafo keeps its matrix column by column: R(row, col) = m_dR[row + 3·col].
    const double* M = trafo.m_dR;
    // A quarter turn about z has M = 0, 1, 0, -1, 0, 0, 0, 0, 1, so r10 is 1 and r01 is -1, and
    // the point (1, 0, 0) goes to (0, 1, 0).
    const double r00 = M[0], r10 = M[1], r20 = M[2];
    const double r01 = M[3], r11 = M[4], r21 = M[5];
    const double r02 = M[6], r12 = M[7], r22 = M[8];
    const double tx = trafo.m_dTx, ty = trafo.m_dTy, tz = trafo.m_dTz;
    const long n = static_cast<long>(m_vPoints.size());
    CORVAPt* pts = m_vPoints.data();
#pragma omp parallel for schedule(static) if (n > 200000)
    // Each pass touches only its own point, so the threads need no locking; up to 200000 points
    // the loop runs on one thread.
    for (long i = 0; i < n; ++i) {
        CORVAPt& p = pts[i];
        // The old values are copied first because each new coordinate depends on all three of
        // them.
        const double x = p.x, y = p.y, z = p.z;
        const double nx = p.nx, ny = p.ny, nz = p.nz;
        p.x = static_cast<float>(r00 * x + r01 * y + r02 * z + tx);
        p.y = static_cast<float>(r10 * x + r11 * y + r12 * z + ty);
        p.z = static_cast<float>(r20 * x + r21 * y + r22 * z + tz);
        // Normals are directions, so the translation is left out. They keep their length only if
        // the matrix is a pure rotation.
        p.nx = static_cast<float>(r00 * nx + r01 * ny + r02 * nz);
        p.ny = static_cast<float>(r10 * nx + r11 * ny + r12 * nz);
        p.nz = static_cast<float>(r20 * nx + r21 * ny + r22 * nz);
    }
    ComputeBoundingBox();
}

int CObjPtCloud::Duplicate()
{
    // Without a document there is nowhere to put the copy, so this is tested before anything is
    // allocated.
    if (!m_pDoc)
        return -1;
    CObjPtCloud* copy = new CObjPtCloud();
    *copy = *this;
    m_pDoc->AddObject(this, copy, 1);
    copy->SetStatus("Copied");
    // The assignment has already copied the normals flag, without which SetDisplayMode would
    // refuse the shaded mode.
    copy->SetDisplayMode(GetDisplayMode());
    return 0;
}

void CObjPtCloud::GetInfo(std::string& text)
{
    int n = GetNumPoints();
    // If no average is cached, this call computes it and may replace the stored cloud grid.
    float average = GetAveragePointDistance();
    text = StrPrintf("Points: %d\nAverage Pointdistance: %f\n", n, static_cast<double>(average));
}

void CObjPtCloud::ComputeBoundingBox()
{
    if (m_vPoints.empty()) {
        SetBoundingBox(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // Seeded with the first point, so x values of 5 and 7 give 5 to 7 and not 0 to 7.
    float box[6] = {m_vPoints[0].x, m_vPoints[0].x, m_vPoints[0].y, m_vPoints[0].y, m_vPoints[0].z, m_vPoints[0].z};
    for (const CORVAPt& p : m_vPoints) {
        box[0] = std::min(box[0], p.x);
        box[1] = std::max(box[1], p.x);
        box[2] = std::min(box[2], p.y);
        box[3] = std::max(box[3], p.y);
        box[4] = std::min(box[4], p.z);
        box[5] = std::max(box[5], p.z);
    }
    SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
}
