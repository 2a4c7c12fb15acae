/*
 * Holds a list of pointers to points together with a bounding box, two spacing estimates and two
 * search grids that are built on first use. The rough spacing comes from the box and the point
 * count, the average spacing refines it with measured neighbour distances, and GridSample derives
 * its cell size from the average. The box must therefore be set before a spacing is asked for.
 * Thinning walks the hash grid cell by cell and takes at most one point from each cell. Spacings
 * and grids are kept for later calls, so the order in which they are first requested matters.
 */
#include "registration/matchlib/CKP_PointCloud.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/CORVAMonitor.h"
#include "registration/matchlib/CKP_PointCloudGrid.h"
#include "registration/matchlib/CKP_PointCloudHashGrid.h"

namespace {

// The smallest distance from q to the candidates (q itself skipped) that is
// below `upper` and above `lower` (duplicates); false when there is none.
template <typename Candidates>
bool NearestWithin(const CKP_Point* q, const Candidates& candidates, float upper, float lower, float& nearest)
{
    bool found = false;
    for (const CKP_Point* p : candidates) {
        if (p == q)
            continue;
        const float dx = p->x - q->x;
        const float dy = p->y - q->y;
        const float dz = p->z - q->z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Both limits are exclusive, and nearest is not read before a first hit, so callers need
        // not preset it. With a rough spacing of 1, GetAverageSpacing accepts distances between
        // 0.00001 and 2.
        if (d<upper&& static_cast<double>(d)> static_cast<double>(lower) && (!found || d < nearest)) {
            nearest = d;
            found = true;
        }
    }
    return found;
}

}   // namespace

CKP_PointCloud::CKP_PointCloud(bool ownsPoints) : m_bOwnsPoints(ownsPoints) {}

CKP_PointCloud::~CKP_PointCloud()
{
    // Points are freed only by an owning cloud, but the grids belong to the cloud in either case.
    if (m_bOwnsPoints)
        for (CKP_Point* p : m_vPoints)
            delete p;
    delete m_pGrid;
    delete m_pHashGrid;
}

void CKP_PointCloud::GetPoint(int index, float& x, float& y, float& z) const
{
    const CKP_Point* p = GetPointObject(index);
    x = p->x;
    y = p->y;
    z = p->z;
}

CKP_Point* CKP_PointCloud::GetPointObject(int index) const
{
    // Past-the-end indices throw the same exception type through at(), so callers handle one error
    // for both ends.
    if (index < 0)
        throw std::out_of_range("CKP_PointCloud: negative point index");
    return m_vPoints.at(static_cast<size_t>(index));
}

CKP_Point* CKP_PointCloud::AddPoint(float x, float y, float z)
{
    // The box is not widened for the new point; call ComputeBoundingBox once the points are in.
    auto* p = new CKP_Point(x, y, z, 1);
    m_vPoints.push_back(p);
    return p;
}

void CKP_PointCloud::Clear()
{
    // Drops the pointers without freeing the points; DeleteAllPoints frees them first. The value
    // -1 marks both spacings as not yet computed.
    m_vPoints.clear();
    m_fRoughSpacing = -1.0f;
    m_fAverageSpacing = -1.0f;
}

void CKP_PointCloud::DeleteAllPoints()
{
    // Frees the points whatever m_bOwnsPoints says, so no other cloud may still use them.
    for (CKP_Point* p : m_vPoints)
        delete p;
    Clear();
}

void CKP_PointCloud::CopyPointPointers(const CKP_PointCloud* source)
{
    // The size of this cloud decides how many pointers are taken: 3 entries here and 5 in the
    // source copy the first 3. A shorter source throws from at() after the earlier entries have
    // already been replaced. The replaced points are not freed.
    for (size_t i = 0; i < m_vPoints.size(); ++i)
        m_vPoints[i] = source->m_vPoints.at(i);
}

void CKP_PointCloud::ReverseOrder() { std::reverse(m_vPoints.begin(), m_vPoints.end()); }

void CKP_PointCloud::GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const
{
    xmin = m_fBox[0];
    xmax = m_fBox[1];
    ymin = m_fBox[2];
    ymax = m_fBox[3];
    zmin = m_fBox[4];
    zmax = m_fBox[5];
}

void CKP_PointCloud::SetBoundingBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax)
{
    m_fBox[0] = xmin;
    m_fBox[1] = xmax;
    m_fBox[2] = ymin;
    m_fBox[3] = ymax;
    m_fBox[4] = zmin;
    m_fBox[5] = zmax;
    WidenBox(m_fBox);
}

void CKP_PointCloud::WidenBox(float box[6])
{
    // Gives flat clouds a box of some thickness on each axis: a plane at z = 5 gets about 4.99 to
    // 5.01.
    for (int a = 0; a < 3; ++a)
        if (static_cast<double>(box[2 * a + 1] - box[2 * a]) < 0.01) {
            box[2 * a] -= 0.01f;
            box[2 * a + 1] += 0.01f;
        }
}

void CKP_PointCloud::ComputeBoundingBox()
{
    float b[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < m_vPoints.size(); ++i) {
        const CKP_Point* p = m_vPoints[i];
        const float c[3] = {p->x, p->y, p->z};
        for (int a = 0; a < 3; ++a) {
            // The first point seeds the limits, otherwise the initial zeros would pull the origin
            // into the box. An empty cloud keeps the zeros, which SetBoundingBox widens to -0.01
            // to 0.01 on each axis.
            if (i == 0 || c[a] < b[2 * a])
                b[2 * a] = c[a];
            if (i == 0 || c[a] > b[2 * a + 1])
                b[2 * a + 1] = c[a];
        }
    }
    SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
}

CKP_PointCloudGrid* CKP_PointCloud::GetGrid()
{
    if (!m_pGrid) {
        m_pGrid = new CKP_PointCloudGrid(this);
        m_pGrid->Build();
    }
    return m_pGrid;
}

CKP_PointCloudGrid* CKP_PointCloud::GetGridWithCellSize(float cellSize)
{
    // The cell size takes effect only when no grid exists yet; call DeleteGrid first to get a grid
    // with another size.
    if (!m_pGrid) {
        m_pGrid = new CKP_PointCloudGrid(this);
        m_pGrid->BuildWithCellSize(cellSize);
    }
    return m_pGrid;
}

CKP_PointCloudHashGrid* CKP_PointCloud::GetHashGrid(float cellSize)
{
    // As with the other grid, an existing hash grid is returned whatever cellSize is passed.
    if (!m_pHashGrid) {
        m_pHashGrid = new CKP_PointCloudHashGrid(this, cellSize);
        m_pHashGrid->Build();
    }
    return m_pHashGrid;
}

void CKP_PointCloud::DeleteGrid()
{
    delete m_pGrid;
    m_pGrid = nullptr;
}

void CKP_PointCloud::DeleteHashGrid()
{
    delete m_pHashGrid;
    m_pHashGrid = nullptr;
}

float CKP_PointCloud::GetRoughSpacing()
{
    if (m_fRoughSpacing >= 0.0f)
        return m_fRoughSpacing;
    const float dx = m_fBox[1] - m_fBox[0];
    const float dy = m_fBox[3] - m_fBox[2];
    const float dz = m_fBox[5] - m_fBox[4];
    // The sum of the three face areas is half the box surface; sharing it among the points and
    // taking the root gives a length. A 10 x 10 x 10 box with 300 points gives sqrt(300 / 300) =
    // 1.
    m_fRoughSpacing = std::sqrt((dz * dx + dy * dx + dz * dy) / static_cast<float>(GetNumPoints()));
    return m_fRoughSpacing;
}

float CKP_PointCloud::GetAverageSpacing()
{
    if (m_fAverageSpacing >= 0.0f)
        return m_fAverageSpacing;
    const int n = GetNumPoints();
    // No neighbour exists to measure, so -1 is returned; being negative, it is not taken as a
    // stored result by the next call.
    if (n <= 1) {
        m_fAverageSpacing = -1.0f;
        return -1.0f;
    }
    const float rough = GetRoughSpacing();
    const float upper = 2.0f * rough;
    const float lower = rough * 1e-5f;
    float sum = 0.0f;
    int contributors = 0;
    if (n > 30) {
        CKP_PointCloudGrid* grid = GetGrid();
        std::vector<CKP_Point*> near;
        for (int j = 0; j < 30; ++j) {
            // Spreads 30 probes evenly over the list: for n = 100 the start is 1 and the step 3,
            // so indices 1, 4, ... 88 are used. The index stays below n for every n above 30.
            const CKP_Point* q = m_vPoints[static_cast<size_t>(n / 60 + j * (n / 30))];
            near.clear();
            grid->CollectPointsInRadius(q->x, q->y, q->z, upper, near);
            float d = 0.0f;
            if (NearestWithin(q, near, upper, lower, d)) {
                sum += d;
                ++contributors;
            }
        }
    } else {
        for (int j = 0; j < n; ++j) {
            // Comparing with later points only visits each pair once. The last point has none
            // after it and so never contributes.
            const std::vector<CKP_Point*> later(m_vPoints.begin() + j + 1, m_vPoints.end());
            float d = 0.0f;
            if (NearestWithin(m_vPoints[static_cast<size_t>(j)], later, upper, lower, d)) {
                sum += d;
                ++contributors;
            }
        }
    }
    // When no probe found a neighbour inside the limits, the rough estimate stands in.
    m_fAverageSpacing = contributors > 0 ? sum / static_cast<float>(contributors) : rough;
    return m_fAverageSpacing;
}

void CKP_PointCloud::GridSample(CKP_PointCloud* sample, int wanted)
{
    const float s = GetAverageSpacing();
    CKP_PointCloudHashGrid* grid = GetHashGrid(2.0f * s);
    const int m = grid->GetNumCells();
    const float ratio = std::min(static_cast<float>(wanted) / static_cast<float>(m), 1.0f);
    float t = -1.0f;
    bool copied = false;
    for (int i = 0; i < m; ++i) {
        // The walk must advance for skipped cells too, since GetNextCellPoint has no index and i
        // has to stay in step with it.
        const CKP_Point* p = i == 0 ? grid->GetFirstCellPoint() : grid->GetNextCellPoint();
        // Takes a cell whenever i * ratio passes the threshold t. With 50 wanted from 100 filled
        // cells the ratio is 0.5: cell 0 is taken and lifts t to 1, then cells 3, 5, 7 ... 99
        // follow, 50 in all. Without the extra step after the first copy, cell 1 would be taken as
        // well and the sample would hold one too many.
        if (static_cast<float>(i) * ratio > t) {
            t += 1.0f;
            if (p) {
                sample->AddPoint(p->x, p->y, p->z);
                if (!copied)
                    t += 1.0f;
                copied = true;
            }
        }
    }
    if (m_pMonitor)
        m_pMonitor->LogFormat("\n*Gridsample Statistics: %d Points in Sample\n", sample->GetNumPoints());
}

namespace {

// Walks the hash grid's cells, appending what `next` gives for each one, and
// gives `reduced` the box of the appended points.
template <typename First, typename Next>
void ReduceCells(CKP_PointCloudHashGrid* grid, CKP_PointCloud* reduced, First first, Next next)
{
    const int m = grid->GetNumCells();
    float b[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool any = false;
    for (int i = 0; i < m; ++i) {
        CKP_Point* p = i == 0 ? first() : next();
        if (!p)
            continue;
        // Passes on the pointer the grid handed out, whereas GridSample creates new points from
        // coordinates.
        reduced->AddPointObject(p);
        const float c[3] = {p->x, p->y, p->z};
        for (int a = 0; a < 3; ++a) {
            // Seeding depends on any rather than on i == 0, because the first cells may yield
            // null.
            if (!any || c[a] < b[2 * a])
                b[2 * a] = c[a];
            if (!any || c[a] > b[2 * a + 1])
                b[2 * a + 1] = c[a];
        }
        any = true;
    }
    reduced->SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
}

}   // namespace

void CKP_PointCloud::ReduceToCellPoints(CKP_PointCloud* reduced, float cellSize)
{
    CKP_PointCloudHashGrid* grid = GetHashGrid(cellSize);
    ReduceCells(
        grid, reduced, [grid] { return grid->GetFirstCellPoint(); }, [grid] { return grid->GetNextCellPoint(); });
    // Discarding the grid lets the next reduction build one with its own cell size instead of
    // getting this one back.
    DeleteHashGrid();
}

void CKP_PointCloud::ReduceToCellMeans(CKP_PointCloud* reduced, float cellSize)
{
    CKP_PointCloudHashGrid* grid = GetHashGrid(cellSize);
    ReduceCells(
        grid, reduced, [grid] { return grid->GetFirstCellMean(); }, [grid] { return grid->GetNextCellMean(); });
    DeleteHashGrid();
}

// Does nothing without a monitor; otherwise logs the points in their current list order, which
// ReverseOrder changes.
void CKP_PointCloud::PrintElements(const char* name)
{
    if (!m_pMonitor)
        return;
    m_pMonitor->LogFormat("\nElements of Cloud %s:\n", name);
    for (const CKP_Point* p : m_vPoints)
        m_pMonitor->LogFormat("%f %f %f\n", static_cast<double>(p->x), static_cast<double>(p->y),
                              static_cast<double>(p->z));
}
