/*
 * Manages a list of point pointers, reads and writes it as a count followed by coordinates, and
 * derives measurements from it. Load appends through AddNewPoint, ComputeBoundingBox turns the
 * list into the stored box, and GetSpacingEstimate reads that box to get the search reach for
 * GetAveragePointDistance. Larger clouds answer that search through the cell grid, which GetGrid
 * creates on demand. Both spacing values are cached until RemoveAllPoints resets them, so the box
 * has to be up to date before the first of them is requested.
 */
#include "objects/CObjPointCloud.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "core/CORVAString.h"
#include "objects/grids/CObjPointCloudGrid.h"
#include "objects/grids/CObjPointCloudHashGrid.h"
#include "objects/grids/CObjPointCloudOctree.h"

namespace {

constexpr int kExactLimit = 500;
constexpr int kSamples = 500;

inline float Distance(const CORVAPoint& a, const CORVAPoint& b)
{
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}   // namespace

CObjPointCloud::CObjPointCloud(int id, uint8_t ownsPoints) : m_bOwnsPoints(ownsPoints)
{
    m_nId = id;
    m_nKind = kindPointCloud;
    m_nDisplayMode = dispPoints;
}

CObjPointCloud::~CObjPointCloud()
{
    // The points are reached through the list, so this loop has to run before the vector itself is
    // destroyed. Null entries and structures that were never built are harmless, since deleting
    // null does nothing.
    if (m_bOwnsPoints == 1)
        for (CORVAPoint* p : m_vPoints)
            delete p;
    delete m_pGrid;
    delete m_pHashGrid;
    delete m_pOctree;
}

void CObjPointCloud::AddNewPoint(float x, float y, float z)
{
    CORVAPoint* p = new CORVAPoint(x, y, z);
    // The used mark is read by the hash grid's nearest query; a new point is
    // unused.
    p->mark = 0;
    m_vPoints.push_back(p);
}

CORVAPoint* CObjPointCloud::AddPoint(CORVAPoint* point)
{
    m_vPoints.push_back(point);
    return point;
}

void CObjPointCloud::RemoveAllPoints()
{
    m_vPoints.clear();
    m_fSpacingEstimate = -1.0f;
    m_fAvgPointDistance = -1.0f;
}

void CObjPointCloud::ClearPoints()
{
    if (m_bOwnsPoints)
        for (CORVAPoint* point : m_vPoints)
            delete point;
    RemoveAllPoints();
}

int CObjPointCloud::AssignPointPointers(const CObjPointCloud& other)
{
    // A longer source is accepted and its surplus ignored: with 3 entries here and 5 there, the
    // first 3 are taken. Only pointers are overwritten; no point is deleted and the ownership flag
    // stays as it was.
    if (other.m_vPoints.size() < m_vPoints.size())
        return -1;
    for (size_t i = 0; i < m_vPoints.size(); ++i)
        m_vPoints[i] = other.m_vPoints[i];
    return 0;
}

CObjPointCloudGrid* CObjPointCloud::GetGrid(float cellSize)
{
    // The size argument counts only for the call that creates the grid; later calls get the same
    // object until DeleteGrids sets the pointer back to null.
    if (!m_pGrid) {
        m_pGrid = new CObjPointCloudGrid(this, cellSize);
        m_pGrid->Build();
    }
    return m_pGrid;
}

CObjPointCloudHashGrid* CObjPointCloud::GetHashGrid(float cellSize)
{
    if (!m_pHashGrid) {
        m_pHashGrid = new CObjPointCloudHashGrid(this, cellSize);
        m_pHashGrid->Build();
    }
    return m_pHashGrid;
}

CObjPointCloudOctree* CObjPointCloud::GetOctree()
{
    if (!m_pOctree) {
        m_pOctree = new CObjPointCloudOctree(this);
        m_pOctree->Build();
    }
    return m_pOctree;
}

void CObjPointCloud::DeleteGrids()
{
    delete m_pGrid;
    m_pGrid = nullptr;
    delete m_pHashGrid;
    m_pHashGrid = nullptr;
}

float CObjPointCloud::GetSpacingEstimate()
{
    if (m_fSpacingEstimate < 0.0f) {
        const int n = GetNumPoints();
        if (n == 0)
            return -1.0f;
        // The box is stored as min and max per axis: x in 0 and 1, y in 2 and 3, z in 4 and 5.
        const float dx = m_fBBox[1] - m_fBBox[0];
        const float dy = m_fBBox[3] - m_fBBox[2];
        const float dz = m_fBBox[5] - m_fBBox[4];
        // A flat 10 x 10 x 0 box with 100 points gives sqrt(100 / 100) = 1. A box with extent
        // along one axis only gives 0, which still counts as a cached value because only negatives
        // trigger the computation.
        m_fSpacingEstimate = std::sqrt((dx * dy + dx * dz + dy * dz) / static_cast<float>(n));
    }
    return m_fSpacingEstimate;
}

// Plain distances, neighbours within 2a (a the spacing estimate), duplicates
// (distance not above a·1e-5) skipped. Above 500 points, 500 samples through
// the cell grid's radius query.
float CObjPointCloud::GetAveragePointDistance()
{
    if (m_fAvgPointDistance >= 0.0f)
        return m_fAvgPointDistance;
    const int n = GetNumPoints();
    if (n <= 1) {
        m_fAvgPointDistance = -1.0f;
        return -1.0f;
    }
    const float a = GetSpacingEstimate();
    const float reach = 2.0f * a;
    const double duplicate = static_cast<double>(a) * 1e-5;
    double sum = 0.0;
    int count = 0;

    if (n <= kExactLimit) {
        for (int j = 0; j < n; ++j) {
            const CORVAPoint* pj = m_vPoints[static_cast<size_t>(j)];
            if (!pj)
                continue;
            // Starting at the reach means that a point without a neighbour closer than 2a leaves
            // best unchanged and is left out of the average below.
            float best = reach;
            for (int k = 0; k < n; ++k) {
                const CORVAPoint* pk = m_vPoints[static_cast<size_t>(k)];
                if (k == j || !pk)
                    continue;
                float d = Distance(*pj, *pk);
                if ((d < best) && static_cast<double>(d) > duplicate)
                    best = d;
            }
            if (best < reach) {
                sum += best;
                ++count;
            }
        }
    } else {
        CObjPointCloudGrid* grid = GetGrid(0.0f);
        // Borrowing, so that nothing it holds is ever deleted with it.
        CObjPointCloud neighbours(0, 0);
        // Samples are spread evenly and the last index stays inside the list: for n = 1000, step
        // is 2 and first is 1, so the indices run 1, 3, ... 999.
        const int step = n / kSamples;
        const int first = n / 1000;
        for (int k = 0; k < kSamples; ++k) {
            const CORVAPoint* p = m_vPoints[static_cast<size_t>(first + k * step)];
            if (!p)
                continue;
            grid->CollectNeighbours(p, &neighbours, reach);
            float best = reach;
            for (const CORVAPoint* q : neighbours.m_vPoints) {
                if (q == p)
                    continue;
                float d = Distance(*p, *q);
                if ((d < best) && static_cast<double>(d) > duplicate)
                    best = d;
            }
            // The same container serves each sample, so it must be emptied here or the next point
            // would also be compared with neighbours of this one.
            neighbours.RemoveAllPoints();
            if (best < reach) {
                sum += best;
                ++count;
            }
        }
    }
    // When no sample found a neighbour, the spacing estimate itself becomes the cached result.
    m_fAvgPointDistance = count > 0 ? static_cast<float>(sum / count) : a;
    return m_fAvgPointDistance;
}

int CObjPointCloud::ComputeChordParameters(CMathVector& params) const
{
    const int n = GetNumPoints();
    if (n < 2 || params.GetSize() != n)
        return -1;
    CMathMatrix xyz(std::span<CORVAPoint* const>(m_vPoints.data(), m_vPoints.size()));
    // The matrix holds all x values first, then all y, then all z, hence the offsets n and 2n. The
    // lambda gives the length of the segment ending at point i, so i starts at 1.
    auto segment = [&xyz, n](int i) {
        double dx = xyz.data[i] - xyz.data[i - 1];
        double dy = xyz.data[i + n] - xyz.data[i - 1 + n];
        double dz = xyz.data[i + 2 * n] - xyz.data[i - 1 + 2 * n];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    double total = 0.0;
    for (int i = 1; i < n; ++i)
        total += segment(i);
    // Written as a negation so that a NaN total fails as well; params has not been touched at this
    // point.
    if (!(total > 0.0) || !std::isfinite(total))
        return -1;
    double* t = params.data;
    t[0] = 0.0;
    for (int i = 1; i < n - 1; ++i)
        t[i] = t[i - 1] + segment(i) / total;
    // Set directly, so rounding in the running sum cannot move the end away from 1. Points at x =
    // 0, 1, 4 give 0, 0.25, 1.
    t[n - 1] = 1.0;
    return 0;
}

void CObjPointCloud::GetInfo(std::string& text)
{
    const int n = GetNumPoints();
    text = StrPrintf("Points: %d\n", n);
    if (n > 0)
        text += StrPrintf("AvgPtDist: %f\n", static_cast<double>(GetAveragePointDistance()));
}

bool CObjPointCloud::Load(CORVAFile& file)
{
    int32_t n = 0;
    // Each point takes 12 bytes. Checking the count against the remaining bytes, in 64 bits, keeps
    // a damaged count from causing a huge allocation.
    if (!file.ReadInt32(n) || n < 0 || file.BytesLeft() < static_cast<uint64_t>(n) * 12u)
        return false;
    // Reading everything into a buffer first means a failed read leaves the list unchanged.
    std::vector<float> xyz(static_cast<size_t>(n) * 3);
    if (n > 0 && !file.ReadExact(xyz.data(), xyz.size() * sizeof(float)))
        return false;
    m_vPoints.reserve(m_vPoints.size() + static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        AddNewPoint(xyz[3 * static_cast<size_t>(i)], xyz[3 * static_cast<size_t>(i) + 1],
                    xyz[3 * static_cast<size_t>(i) + 2]);
    return true;
}

bool CObjPointCloud::Save(CORVAFile& file)
{
    const int32_t n = GetNumPoints();
    file.WriteInt32(n);
    // Null entries stay in the record as 0, 0, 0, so the count written above matches the data and
    // later points keep their index.
    std::vector<float> xyz(static_cast<size_t>(n) * 3, 0.0f);
    for (int32_t i = 0; i < n; ++i) {
        const CORVAPoint* p = m_vPoints[static_cast<size_t>(i)];
        if (!p)
            continue;
        xyz[3 * static_cast<size_t>(i)] = p->x;
        xyz[3 * static_cast<size_t>(i) + 1] = p->y;
        xyz[3 * static_cast<size_t>(i) + 2] = p->z;
    }
    if (n > 0)
        file.Write(xyz.data(), xyz.size() * sizeof(float));
    return true;
}

void CObjPointCloud::ComputeBoundingBox()
{
    bool any = false;
    float box[6] = {0, 0, 0, 0, 0, 0};
    for (const CORVAPoint* p : m_vPoints) {
        if (!p)
            continue;
        // The first non-null point seeds the box; starting from the zeros would pull the origin
        // into it. A list without points stores an all-zero box.
        if (!any) {
            box[0] = box[1] = p->x;
            box[2] = box[3] = p->y;
            box[4] = box[5] = p->z;
            any = true;
            continue;
        }
        box[0] = std::min(box[0], p->x);
        box[1] = std::max(box[1], p->x);
        box[2] = std::min(box[2], p->y);
        box[3] = std::max(box[3], p->y);
        box[4] = std::min(box[4], p->z);
        box[5] = std::max(box[5], p->z);
    }
    SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
}
