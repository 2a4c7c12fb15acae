// Profile order of the slices' raw points: each slice is reduced to the means
// of its grid cells, the means are linked into a chain (nearest unvisited
// neighbours, pieces joined at their nearest ends), and every raw point is
// hung onto the chain's nearest segment or corner and ordered there by its
// projection (the key). All geometry is in profile coordinates, x and y of
// the slice frame, except the grids' nearest searches and the joins' end
// distances, which measure in space (the slices' points lie in their plane,
// z about 0).

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CKP_Point.h"
#include "platform/Services.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudHashGrid.h"
#include "registration/matchlib/CKP_SliceData.h"

#include <omp.h>

namespace {

// Below this many raw points over all slices the slices are sorted on the
// calling thread.
constexpr int kParallelFrom = 4096;

using Bucket = std::vector<CKP_Point*>;

float Dot2(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

// Profile distance of p from the segment a-b: perpendicular when the foot of
// the perpendicular lies strictly inside, else to the nearer end; `inside`
// says which.
float SegmentDistance(const CKP_Point* p, const CKP_Point* a, const CKP_Point* b, bool& inside)
{
    const float dx = b->x - a->x, dy = b->y - a->y;
    const float toA = Dot2(p->x - a->x, p->y - a->y, dx, dy);
    const float toB = Dot2(p->x - b->x, p->y - b->y, dx, dy);
    inside = (toA > 0.0f && toB < 0.0f) || (toA < 0.0f && toB > 0.0f);
    if (inside) {
        const float cross = dx * (p->y - a->y) - dy * (p->x - a->x);
        return std::fabs(cross) / std::sqrt(dx * dx + dy * dy);
    }
    const float da = std::sqrt((p->x - a->x) * (p->x - a->x) + (p->y - a->y) * (p->y - a->y));
    const float db = std::sqrt((p->x - b->x) * (p->x - b->x) + (p->y - b->y) * (p->y - b->y));
    return std::min(da, db);
}

void AppendPoints(CKP_PointCloud* to, const CKP_PointCloud* from, bool reversed)
{
    const int n = from->GetNumPoints();
    for (int i = 0; i < n; ++i)
        to->AddPointObject(from->GetPointObject(reversed ? n - 1 - i : i));
}

}   // namespace

void CKP_SliceData::SortSlices(float searchRadius, float cellSize)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    CORVAApp* app = m_pApp;
    const int n = static_cast<int>(m_Slices.size());
    orvena::platform::WaitCursor wait;

    long long total = 0;
    for (const OneSlice* slice : m_Slices)
        if (slice && slice->m_pRawPoints)
            total += slice->m_pRawPoints->GetNumPoints();
    const int threads = total >= kParallelFrom && n > 1 ? std::min(omp_get_max_threads(), n) : 1;

    auto sortable = [this](int i) {
        const OneSlice* slice = m_Slices[static_cast<size_t>(i)];
        return slice && slice->m_pRawPoints && slice->m_pRawPoints->GetNumPoints() >= 3;
    };

    if (threads <= 1) {
        for (int i = 0; i < n; ++i) {
            if (app)
                app->SetProgress(static_cast<int>(static_cast<long long>(i) * 1000 / n));
            if (sortable(i))
                SortOnePointCloud(m_Slices[static_cast<size_t>(i)]->m_pRawPoints, searchRadius, cellSize, m_pWorkCloud);
        }
    } else {
        // Blocks of consecutive slices, each slice with its own reduced
        // cloud, grids and scratch cloud: no object is touched by two
        // threads, and a slice's order does not depend on the thread count.
        std::vector<char> rewritten(static_cast<size_t>(n), 0);
#pragma omp parallel num_threads(threads)
        {
            CKP_PointCloud work(false);
            // Thread 0 takes the first block of slices; its progress stands
            // for the whole pass.
            const bool reporting = app && omp_get_thread_num() == 0;
            const long long block = (n + omp_get_num_threads() - 1) / omp_get_num_threads();
#pragma omp for schedule(static)
            for (int i = 0; i < n; ++i) {
                if (reporting)
                    app->SetProgress(static_cast<int>(i * 1000LL / block));
                if (sortable(i))
                    rewritten[static_cast<size_t>(i)] =
                        SortOnePointCloud(m_Slices[static_cast<size_t>(i)]->m_pRawPoints, searchRadius, cellSize,
                                          &work);
                work.Clear();
            }
        }
        // The work cloud as the slices sorted one after the other leave it:
        // the order of the last slice that was rewritten.
        for (int i = n - 1; i >= 0; --i)
            if (rewritten[static_cast<size_t>(i)]) {
                m_pWorkCloud->Clear();
                AppendPoints(m_pWorkCloud, m_Slices[static_cast<size_t>(i)]->m_pRawPoints, false);
                break;
            }
    }

    if (app)
        app->SetProgress(0);
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Sorting cloud");
}

void CKP_SliceData::SortCloud(CKP_PointCloud* cloud, float searchRadius, float cellSize)
{
    if (cloud && cloud->GetNumPoints() >= 3)
        SortOnePointCloud(cloud, searchRadius, cellSize, m_pWorkCloud);
}

bool CKP_SliceData::SortOnePointCloud(CKP_PointCloud* cloud, float searchRadius, float cellSize, CKP_PointCloud* work)
{
    if (cloud->GetNumPoints() < 3)
        return false;
    // The chain: one new point at the mean of every occupied cell.
    CKP_PointCloud reduced(true);
    cloud->ReduceToCellMeans(&reduced, cellSize);
    cloud->DeleteHashGrid();
    CKP_PointCloudHashGrid* grid = reduced.GetHashGrid(cellSize);
    const int count = reduced.GetNumPoints();
    for (int i = 0; i < count; ++i)
        reduced.GetPointObject(i)->m_nTag = 0;

    // Pieces of nearest unvisited neighbours, each started at the first
    // unvisited mean.
    std::vector<CKP_PointCloud*> pieces;
    for (int next = 0;; ++next) {
        while (next < count && reduced.GetPointObject(next)->m_nTag != 0)
            ++next;
        if (next == count)
            break;
        CKP_PointCloud* piece = new CKP_PointCloud(false);
        CKP_Point* last = reduced.GetPointObject(next);
        last->m_nTag = 1;
        piece->AddPointObject(last);
        while (CKP_Point* found = grid->FindNearestUnmarked(last, searchRadius)) {
            found->m_nTag = 1;
            piece->AddPointObject(found);
            last = found;
        }
        pieces.push_back(piece);
    }
    CKP_PointCloud* chain = JoinChainPieces(pieces);
    reduced.CopyPointPointers(chain);
    delete chain;

    // The radius is the diagonal of a cell: every raw point finds the mean of
    // its own cell.
    const bool rewritten = ResortAlongChain(&reduced, cloud, std::sqrt(3.0f) * cellSize, work);
    reduced.DeleteHashGrid();
    return rewritten;
}

CKP_PointCloud* CKP_SliceData::JoinChainPieces(std::vector<CKP_PointCloud*>& pieces)
{
    if (pieces.empty())
        return nullptr;
    while (pieces.size() > 1) {
        const size_t n = pieces.size();
        int kind = -1;
        size_t bestD = 0, bestC = 0;
        float best = 0.0f;
        for (int k = 0; k < 3; ++k)
            for (size_t d = 0; d < n; ++d)
                for (size_t c = 0; c < n; ++c) {
                    if (c == d)
                        continue;
                    const CKP_PointCloud* pd = pieces[d];
                    const CKP_PointCloud* pc = pieces[c];
                    const CKP_Point* endD = k == 2 ? pd->GetPointObject(pd->GetNumPoints() - 1) : pd->GetPointObject(0);
                    const CKP_Point* endC = k == 0 ? pc->GetPointObject(0) : pc->GetPointObject(pc->GetNumPoints() - 1);
                    const float dist = m_KPMath.SquaredDistance(endD, endC);
                    if (kind < 0 || dist < best) {
                        kind = k;
                        best = dist;
                        bestD = d;
                        bestC = c;
                    }
                }
        CKP_PointCloud* d = pieces[bestD];
        CKP_PointCloud*& c = pieces[bestC];
        if (kind == 0) {
            CKP_PointCloud* joined = new CKP_PointCloud(false);
            AppendPoints(joined, d, true);
            AppendPoints(joined, c, false);
            delete c;
            c = joined;
        } else {
            AppendPoints(c, d, kind == 2);
        }
        delete d;
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(bestD));
    }
    return pieces.front();
}

void CKP_SliceData::ResortAlongChain(CKP_PointCloud* chain, CKP_PointCloud* points, float radius)
{
    ResortAlongChain(chain, points, radius, m_pWorkCloud);
}

bool CKP_SliceData::ResortAlongChain(CKP_PointCloud* chain, CKP_PointCloud* points, float radius, CKP_PointCloud* work)
{
    const int m = chain->GetNumPoints();
    if (m < 2)
        return false;
    for (int k = 0; k < m; ++k)
        chain->GetPointObject(k)->m_nTag = k;
    std::vector<Bucket> segments(static_cast<size_t>(m + 1));
    std::vector<Bucket> corners(static_cast<size_t>(m - 2));
    CKP_PointCloudHashGrid* grid = chain->GetHashGrid(radius);
    const CKP_Point* second = chain->GetPointObject(1);
    const int n = points->GetNumPoints();
    int lost = 0;
    for (int i = 0; i < n; ++i) {
        CKP_Point* p = points->GetPointObject(i);
        CKP_Point* q = grid->FindNearest(p->x, p->y, p->z, radius);
        if (!q) {
            ++lost;
            continue;
        }
        const CKP_Point* c = FindNearestChainSegment(chain, p, q);
        const int k = c->m_nTag;
        if (k == 0) {
            p->m_fKey = Dot2(second->x - c->x, second->y - c->y, p->x - c->x, p->y - c->y);
            segments[p->m_fKey < 0.0f ? 0 : 1].push_back(p);
        } else if (k == m - 1) {
            segments[static_cast<size_t>(AssignBeyondLast(p, chain->GetPointObject(m - 2), c))].push_back(p);
        } else {
            const int bucket = AssignAtCorner(p, chain->GetPointObject(k - 1), c, chain->GetPointObject(k + 1));
            if (bucket < 0)
                corners[static_cast<size_t>(k - 1)].push_back(p);
            else
                segments[static_cast<size_t>(bucket)].push_back(p);
        }
    }
    // A point without a chain point within the radius would drop out of the
    // rewritten order: the order stays as it was.
    if (lost > 0) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Sorting: %i of %i points found no chain point, order kept\n", lost, n);
        return false;
    }
    GatherBuckets(segments, corners, points, work);
    return true;
}

CKP_Point* CKP_SliceData::FindNearestChainSegment(const CKP_PointCloud* chain, const CKP_Point* p, CKP_Point* q) const
{
    const int m = chain->GetNumPoints();
    const int i0 = q->m_nTag;
    bool examined = false;
    float best = 0.0f;
    int bestIndex = 0;
    auto examine = [&](int i, bool firstBackwards) {
        bool inside = false;
        const float d = SegmentDistance(p, chain->GetPointObject(i), chain->GetPointObject(i + 1), inside);
        const int candidate = firstBackwards && !inside ? i + 1 : i;
        if (!examined || d < best) {
            examined = true;
            best = d;
            bestIndex = candidate;
        }
    };
    for (int i = i0 - 1; i >= std::max(i0 - 3, 0); --i)
        examine(i, i == i0 - 1);
    for (int i = i0; i < std::min(i0 + 2, m - 2); ++i)
        examine(i, false);
    return examined ? chain->GetPointObject(bestIndex) : q;
}

int CKP_SliceData::AssignAtCorner(CKP_Point* p, const CKP_Point* a, const CKP_Point* c, const CKP_Point* b) const
{
    float u[2] = {c->x - a->x, c->y - a->y};
    float t[2] = {b->x - c->x, b->y - c->y};
    m_KPMath.Normalize2D(u);
    m_KPMath.Normalize2D(t);
    const float v[2] = {p->x - c->x, p->y - c->y};
    const float mIn = Dot2(v[0], v[1], u[0], u[1]);
    const float mOut = Dot2(v[0], v[1], t[0], t[1]);
    if (mIn < 0.0f && mOut < 0.0f) {
        p->m_fKey = Dot2(p->x - a->x, p->y - a->y, u[0], u[1]);
        return c->m_nTag;
    }
    if (mOut > 0.0f && mIn != 0.0f) {
        p->m_fKey = mOut;
        return c->m_nTag + 1;
    }
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    p->m_fKey = length == 0.0f ? 0.0f : (mIn + mOut) / length;
    return -1;
}

int CKP_SliceData::AssignBeyondLast(CKP_Point* p, const CKP_Point* a, const CKP_Point* c) const
{
    const float w = Dot2(p->x - c->x, p->y - c->y, c->x - a->x, c->y - a->y);
    if (!(w < 0.0f)) {
        p->m_fKey = w;
        return c->m_nTag + 1;
    }
    p->m_fKey = Dot2(p->x - a->x, p->y - a->y, c->x - a->x, c->y - a->y);
    return c->m_nTag;
}

void CKP_SliceData::ProjectOnSegment(CKP_Point* p, const CKP_Point* a, const CKP_Point* b) const
{
    p->m_fKey = Dot2(p->x - a->x, p->y - a->y, b->x - a->x, b->y - a->y);
}

void CKP_SliceData::GatherBuckets(std::vector<std::vector<CKP_Point*>>& segments,
                                  std::vector<std::vector<CKP_Point*>>& corners, CKP_PointCloud* points)
{
    GatherBuckets(segments, corners, points, m_pWorkCloud);
}

void CKP_SliceData::GatherBuckets(std::vector<std::vector<CKP_Point*>>& segments,
                                  std::vector<std::vector<CKP_Point*>>& corners, CKP_PointCloud* points,
                                  CKP_PointCloud* work)
{
    work->Clear();
    // Equal keys keep the order the points came in: one order on every machine.
    auto byKey = [](const CKP_Point* a, const CKP_Point* b) { return CompareKey(a, b) < 0; };
    for (Bucket& bucket : segments)
        std::stable_sort(bucket.begin(), bucket.end(), byKey);
    for (Bucket& bucket : corners)
        std::stable_sort(bucket.begin(), bucket.end(), byKey);
    auto append = [work](const Bucket& bucket) {
        for (CKP_Point* p : bucket)
            work->AddPointObject(p);
    };
    const size_t m = segments.size() - 1;
    append(segments[0]);
    for (size_t i = 1; i + 1 < m; ++i) {
        append(segments[i]);
        append(corners[i - 1]);
    }
    append(segments[m - 1]);
    append(segments[m]);
    points->CopyPointPointers(work);
}

int CKP_SliceData::CompareKey(const CKP_Point* a, const CKP_Point* b)
{
    if (a->m_fKey < b->m_fKey)
        return -1;
    if (b->m_fKey < a->m_fKey)
        return 1;
    return 0;
}
