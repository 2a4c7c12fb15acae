// Slice data: the radial slicing of a centred stump cloud, the slice frame,
// the orientation of the slices, the three candidate analyses, the slice
// files and the helpers on prep-line parts.

#include "registration/matchlib/CKP_SliceData.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "core/BlockSlots.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/CORVAExportData.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudGrid.h"

namespace {

// Turns a cloud centred on the z axis into vertical half-plane slices, then reduces each slice to
// a thinned profile with a bend value per point and lists of candidate point indices. SliceCloud
// comes first and fills m_Slices, which owns all later results. The raw points must then be in
// profile order before OrientSlices fixes their direction and AnalyseSlices builds the profiles.
// AnalyseSlices2 and AnalyseSlices3 only refill the candidate lists from the profiles, bend values
// and average spacing that AnalyseSlices left behind. The work cloud is shared scratch space, so
// code running on several threads uses clouds of its own.
constexpr float kPi = 3.1415927f;
// Slicing runs its planes on several threads from this many cloud points on.
constexpr int kParallelSliceFrom = 20000;
// The first analysis runs its slices on several threads from this many raw
// points on (all slices together).
constexpr long long kParallelAnalyseFrom = 4000;
// Answers of FindOppositeNeighbour: a partner found, or none.
constexpr uint8_t kPartnerFound = 1;
constexpr uint8_t kNoPartner = 255;

// Squared distance of two points in x and y (the profile distance).
float ProfileDistance2(const CKP_Point* a, float x, float y)
{
    const float dx = a->x - x;
    const float dy = a->y - y;
    return dx * dx + dy * dy;
}

float ProfileDistance(const CKP_Point* a, const CKP_Point* b) { return std::sqrt(ProfileDistance2(a, b->x, b->y)); }

// For 5, 1, 3 the inner terms are min(5, 1) = 1 and min(max(5, 1), 3) = 3, and the larger of them,
// 3, is the median.
float Median(float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// The near point of opposite tag nearest to q strictly within r (the first
// of equal distances in the grid's visiting order), or null.
CKP_Point* NearestOpposite(const CKP_PointCloudGrid* grid, const CKP_Point* q, float r,
                           std::vector<CKP_Point*>& scratch)
{
    scratch.clear();
    grid->CollectPointsInRadius(q->x, q->y, q->z, r, scratch);
    CKP_Point* best = nullptr;
    float bestDistance = 0.0f;
    for (CKP_Point* p : scratch) {
        // The tags are the side marks -1 and +1, so the negated tag selects the other side of the
        // plane. A q with tag 0 would match other zero tags, itself included, so callers must pass
        // a marked point.
        if (p->m_nTag != -q->m_nTag)
            continue;
        const float dx = p->x - q->x, dy = p->y - q->y, dz = p->z - q->z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (!best || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

// The rows of the slice frame of direction d (row by row).
void SliceRows(const float* d, float rows[9])
{
    // The third row is d itself, the second is horizontal and at right angles to d, and the first
    // completes the frame. The rows have unit length only if d has, and SliceToWorld relies on
    // that when it uses the transpose as the inverse.
    const float e = d[0], f = d[1], g = d[2];
    const float g2 = g * g;
    // For d along the z axis, up or down, e and f vanish and the divisions by S and T below would
    // be 0 / 0, so the identity stands in.
    if (g2 > 0.999999f && g2 < 1.00001f) {
        const float identity[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        std::copy(identity, identity + 9, rows);
        return;
    }
    const float ef = e * e + f * f;
    const float S = std::sqrt(ef);
    const float T = std::sqrt(e * e * g2 + f * f * g2 + ef * ef);
    rows[0] = e * g / T;
    rows[1] = f * g / T;
    rows[2] = -ef / T;
    rows[3] = -f / S;
    rows[4] = e / S;
    rows[5] = 0.0f;
    rows[6] = e;
    rows[7] = f;
    rows[8] = g;
}

// The first-list rule for one profile (shoulders of the radius).
void ShoulderCandidates(const CKP_PointCloud* profile, std::vector<int32_t>& out)
{
    const int p = profile->GetNumPoints();
    if (p == 0)
        return;
    // Follows the running maximum of y. A maximum is listed once at least six points in a row were
    // not higher and a higher one then appears. With y = 1, 5, 4, 4, 4, 4, 4, 4, 6 the 5 at index
    // 1 is listed. The 1 is not, as the 5 follows it at once.
    float top = profile->GetPointObject(0)->y;
    int32_t candidate = 0;
    int counter = 0;
    for (int l = 1; l < p; ++l) {
        const float y = profile->GetPointObject(l)->y;
        if (y > top) {
            if (counter >= 6)
                out.push_back(candidate);
            candidate = l;
            top = y;
            counter = 0;
        } else {
            ++counter;
        }
    }
    // The overall maximum needs just one point after it to be listed. If it is the last point of
    // the profile, the counter is 0 and it is left out. Of several equal maxima the first is the
    // one kept.
    if (counter != 0)
        out.push_back(candidate);
}

// Bends above `turnLimit` none of whose next `ahead` points lies higher than
// the bend's y plus `lift`; after a hit the scan goes on `skip` points later.
void BendCandidates(const CKP_PointCloud* profile, const float* turn, int last, float turnLimit, int ahead, float lift,
                    int skip, std::vector<int32_t>& out)
{
    // The caller must choose `last` so that last + ahead is still a valid index, since the
    // look-ahead has no check of its own. For a short profile `last` is negative and the loop does
    // not run.
    for (int k = 0; k <= last;) {
        bool hit = turn[k] > turnLimit;
        if (hit) {
            const float y = profile->GetPointObject(k)->y;
            for (int a = 1; a <= ahead && hit; ++a)
                if (profile->GetPointObject(k + a)->y - lift > y)
                    hit = false;
        }
        if (hit) {
            out.push_back(k);
            k += skip;
        } else {
            k += 1;
        }
    }
}

// The cloud's points sorted by azimuth round the z axis, for the cuts with
// planes through the axis: a band |t| < halfWidth about such a plane holds,
// at distance r from the axis, only points within asin(halfWidth / r) of the
// plane's two azimuths. The bins give every point a band may hold (with a
// margin), in cloud order, so that the cut sees its points as in a scan of
// the whole cloud; points near the axis (or not finite) are always taken.
class AzimuthBins {
public:
    // Fills the bins by a counting sort: bin numbers first, then counts, then start positions,
    // then the indices in cloud order. Afterwards the object is only read, so several threads may
    // call Candidates at once.
    AzimuthBins(CKP_PointCloud* cloud, int bins, float halfWidth) : m_pCloud(cloud), m_nBins(std::max(8, bins))
    {
        const int count = cloud->GetNumPoints();
        m_fWidth = 2.0f * kPi / static_cast<float>(m_nBins);
        const float inner = kInnerFactor * halfWidth;
        // A point at least 20 half widths from the axis deviates from the plane's azimuth by at
        // most asin(1 / 20), about 0.0500 rad. The margin raises the reach to about 0.0520 rad.
        m_fReach = std::asin(1.0f / kInnerFactor) + kMargin;
        std::vector<int> bin(static_cast<size_t>(count));
#pragma omp parallel for schedule(static) if (count >= kParallelSliceFrom)
        for (int i = 0; i < count; ++i) {
            const CKP_Point* p = cloud->GetPointObject(i);
            const float r = std::sqrt(p->x * p->x + p->y * p->y);
            // A NaN radius fails the first comparison and an infinite one the second, so both get
            // -1 and join the inner points instead of reaching the bin arithmetic.
            bin[static_cast<size_t>(i)] = r >= inner && std::isfinite(r) ? BinOf(std::atan2(p->y, p->x)) : -1;
        }
        m_Start.assign(static_cast<size_t>(m_nBins) + 1, 0);
        for (int i = 0; i < count; ++i) {
            if (bin[static_cast<size_t>(i)] < 0)
                m_Inner.push_back(i);
            else
                ++m_Start[static_cast<size_t>(bin[static_cast<size_t>(i)]) + 1];
        }
        // Each count was stored one place up, so the running sum turns the counts into start
        // positions: 2, 0 and 3 points in the first three bins give the starts 0, 2, 2, 5.
        for (int b = 0; b < m_nBins; ++b)
            m_Start[static_cast<size_t>(b) + 1] += m_Start[static_cast<size_t>(b)];
        m_Index.resize(static_cast<size_t>(m_Start.back()));
        // The write positions advance while the indices are placed. They are a copy because
        // m_Start must keep the beginning of each bin for Candidates.
        std::vector<int> fill(m_Start.begin(), m_Start.end() - 1);
        for (int i = 0; i < count; ++i)
            if (bin[static_cast<size_t>(i)] >= 0)
                m_Index[static_cast<size_t>(fill[static_cast<size_t>(bin[static_cast<size_t>(i)])]++)] = i;
    }

    // The points the band of the plane through the axis with the normal
    // (s, c, 0) may hold, in cloud order.
    void Candidates(float s, float c, std::vector<int>& indices, std::vector<CKP_Point*>& points) const
    {
        indices.assign(m_Inner.begin(), m_Inner.end());
        // s x + c y = r sin(azimuth + theta): zero at -theta and pi - theta.
        const float theta = std::atan2(s, c);
        // The plane meets a circle round the axis at two opposite azimuths, and the points near
        // both are wanted. The centres may lie outside one turn, which BinOf wraps back.
        for (const float centre : {-theta, kPi - theta}) {
            const int from = BinOf(centre - m_fReach);
            // Wrapping the difference keeps the span right across bin 0: with 100 bins, from 98 to
            // 1 is Wrap(-97) + 1 = 4 bins. With the extra bin on each side that becomes bins 97,
            // 98, 99, 0, 1, 2.
            const int span = Wrap(BinOf(centre + m_fReach) - from) + 1;
            // A bin's edge may sit just beside the reach: one more on each side.
            const int first = from - 1;
            // The cap at the number of bins stops one range from running round the circle and
            // taking a bin twice.
            const int bins = std::min(m_nBins, span + 2);
            for (int k = 0; k < bins; ++k) {
                const int b = Wrap(first + k);
                indices.insert(indices.end(), m_Index.begin() + m_Start[static_cast<size_t>(b)],
                               m_Index.begin() + m_Start[static_cast<size_t>(b) + 1]);
            }
        }
        // The indices arrive bin by bin after the inner points. Sorting restores the cloud order
        // in which CutPointsWithPlane takes them, and the step after it drops an index that both
        // ranges may have taken.
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        points.resize(indices.size());
        for (size_t k = 0; k < indices.size(); ++k)
            points[k] = m_pCloud->GetPointObject(indices[k]);
    }

private:
    // Points nearer the axis than this many half widths are always taken;
    // the others lie within asin(1 / factor) of a plane's azimuth.
    static constexpr float kInnerFactor = 20.0f;
    static constexpr float kMargin = 0.002f;

    // The remainder of a negative number is not positive in C++, hence the second step: with 8
    // bins, -1 gives -1, then 7, then 7.
    int Wrap(int b) const { return ((b % m_nBins) + m_nBins) % m_nBins; }
    int BinOf(float angle) const
    {
        const float turns = std::floor(angle / m_fWidth);
        // Written as a negated comparison so that NaN is caught too. Converting NaN or a value too
        // large for int would be undefined, so such angles go to bin 0.
        if (!(std::fabs(turns) < 1e7f))
            return 0;
        return Wrap(static_cast<int>(turns));
    }

    // Not owned. The lists below hold positions in this cloud, so it must outlive the bins and
    // keep its order while they are in use.
    CKP_PointCloud* m_pCloud;
    int m_nBins;
    float m_fWidth = 1.0f;
    float m_fReach = 0.0f;
    std::vector<int> m_Inner;
    // One entry more than there are bins: bin b holds the entries of m_Index from m_Start[b] up
    // to, but not including, m_Start[b + 1].
    std::vector<int> m_Start;
    std::vector<int> m_Index;
};

}   // namespace

// The points go with their slice. A PrepLinePart only points into the profiles, so its entries are
// invalid once the slices it runs through are deleted.
CKP_SliceData::OneSlice::~OneSlice()
{
    if (m_pRawPoints)
        m_pRawPoints->DeleteAllPoints();
    delete m_pRawPoints;
    if (m_pProfile)
        m_pProfile->DeleteAllPoints();
    delete m_pProfile;
    delete[] m_pTurnValues;
}

// Created as a non-owning cloud: SliceCloud hands the points gathered in it to the two slices of a
// plane and then clears it, which must not free them.
CKP_SliceData::CKP_SliceData() : m_pWorkCloud(new CKP_PointCloud(false)) {}

CKP_SliceData::~CKP_SliceData()
{
    for (OneSlice* slice : m_Slices)
        delete slice;
    delete m_pWorkCloud;
}

// ---- slicing ----------------------------------------------------------------

int32_t CKP_SliceData::SliceCloud(CKP_PointCloud* cloud, int32_t n, float halfWidth)
{
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    if (n < 0)
        n = 0;
    // One plane gives two opposite slices, so the count has to be even. A request for 7 becomes 8,
    // which means h = 4 planes that are 45 degrees apart.
    if (n % 2 != 0)
        n += 1;
    // Slices of an earlier slicing are not kept.
    for (OneSlice* slice : m_Slices)
        delete slice;
    // The list gets its full size before the threads start. Each thread then only replaces entries
    // of its own, so no lock is needed and the vector is never resized under them.
    m_Slices.assign(static_cast<size_t>(n), nullptr);
    const int h = n / 2;
    const float phi = h > 0 ? kPi / static_cast<float>(h) : 0.0f;
    CORVAApp* app = m_pApp;

    int threads = 1;
#ifdef _OPENMP
    if (h > 1 && cloud->GetNumPoints() >= kParallelSliceFrom)
        threads = std::min(omp_get_max_threads(), h);
#endif
    // One flag per thread, so that no two threads write the same element. The flags are joined
    // once the parallel block has ended.
    std::vector<int> failed(static_cast<size_t>(std::max(threads, 1)), 0);
    // A band of no width holds no point; the bins need a positive one.
    const bool binned = halfWidth > 0.0f && std::isfinite(halfWidth) && h > 0;
    std::unique_ptr<AzimuthBins> bins;
    if (binned)
        bins = std::make_unique<AzimuthBins>(cloud, 2 * n, halfWidth);
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        // Each plane j fills slices j and j + h only: static blocks of planes
        // give the same slices on any number of threads.
        int t = 0;
        // The team may be smaller than the number of threads asked for, so the blocks are computed
        // from its real size. Otherwise some planes would be left without a slice.
        int team = 1;
#ifdef _OPENMP
        t = omp_get_thread_num();
        team = omp_get_num_threads();
#endif
        const int from = static_cast<int>(orvena::core::BlockFirst(h, team, t));
        const int to = static_cast<int>(orvena::core::BlockFirst(h, team, t + 1));
        CKP_PointCloud* work = m_pWorkCloud;
        CKP_PointCloud* own = nullptr;
        // The shared work cloud serves only a single thread. In a larger team each thread gathers
        // its cuts in a cloud of its own.
        if (team > 1)
            work = own = new CKP_PointCloud(false);
        std::vector<int> indices;
        std::vector<CKP_Point*> candidates;
        for (int j = from; j < to; ++j) {
            // Only thread 0 reports, and it scales its own block to 0 .. 1000: at its 25th plane
            // of 50 the value is 500. The other blocks are taken to advance at a similar pace.
            if (t == 0 && app)
                app->SetProgress(static_cast<int>(static_cast<long long>(j - from) * 1000 / std::max(1, to - from)));
            const float s = std::sin(static_cast<float>(j) * phi);
            const float c = std::cos(static_cast<float>(j) * phi);
            const float normal[3] = {s, c, 0.0f};
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            work->Clear();
            if (binned) {
                bins->Candidates(s, c, indices, candidates);
                CutPointsWithPlane(candidates, work, origin, normal, halfWidth);
            } else {
                CutCloudWithPlane(cloud, work, origin, normal, halfWidth);
            }
            CKP_PointCloud* a = new CKP_PointCloud(true);
            CKP_PointCloud* b = new CKP_PointCloud(true);
            for (int i = 0; i < work->GetNumPoints(); ++i) {
                CKP_Point* p = work->GetPointObject(i);
                // This is the position along (c, -s), the direction in which the plane leaves the
                // axis. Negative points go to the opposite slice j + h; points exactly on the axis
                // go to slice j.
                if (c * p->x - s * p->y < 0.0f)
                    a->AddPointObject(p);
                else
                    b->AddPointObject(p);
            }
            work->Clear();
            if (a->GetNumPoints() < 3 || b->GetNumPoints() < 3)
                failed[static_cast<size_t>(t)] = 1;
            // The two halves get opposite directions so that slice y is the distance from the axis
            // in both. For j = 0, the world point (2, 0, 5) goes to b and becomes (-5, 2, 0), and
            // (-2, 0, 5) goes to a and also becomes (-5, 2, 0). Slice x is thus -z.
            const float dirB[3] = {-s, -c, 0.0f};
            const float dirA[3] = {s, c, 0.0f};
            WorldToSlice(b, dirB);
            WorldToSlice(a, dirA);
            OneSlice* sliceB = new OneSlice();
            sliceB->m_pRawPoints = b;
            std::copy(dirB, dirB + 3, sliceB->m_Direction);
            OneSlice* sliceA = new OneSlice();
            sliceA->m_pRawPoints = a;
            std::copy(dirA, dirA + 3, sliceA->m_Direction);
            m_Slices[static_cast<size_t>(j)] = sliceB;
            m_Slices[static_cast<size_t>(j + h)] = sliceA;
        }
        // Frees only the thread's scratch cloud. The points that passed through it now belong to
        // the slices.
        delete own;
    }
    if (app)
        app->SetProgress(0);
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Slicing cloud");
    return std::find(failed.begin(), failed.end(), 1) != failed.end() ? -1 : 0;
}

void CKP_SliceData::CutCloudWithPlane(CKP_PointCloud* cloud, CKP_PointCloud* out, const float* planePoint,
                                      const float* normal, float halfWidth)
{
    std::vector<CKP_Point*> points(static_cast<size_t>(cloud->GetNumPoints()));
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = cloud->GetPointObject(static_cast<int>(i));
    CutPointsWithPlane(points, out, planePoint, normal, halfWidth);
}

// Points exactly in the plane are kept as they are. Each other point in the band is paired with
// its nearest partner across the plane, and the place where their connecting segment crosses is
// added. The input points stay unchanged, since the tags are set on copies.
void CKP_SliceData::CutPointsWithPlane(const std::vector<CKP_Point*>& points, CKP_PointCloud* out,
                                       const float* planePoint, const float* normal, float halfWidth)
{
    CKP_PointCloud onPlane(true);
    CKP_PointCloud nearCloud(true);
    for (const CKP_Point* p : points) {
        const float t = m_KPMath.SignedPlaneDistance(planePoint, normal, p);
        // The negated form also drops points whose distance is NaN, and all points when the half
        // width is 0.
        if (!(std::fabs(t) < halfWidth))
            continue;
        if (t == 0.0f) {
            onPlane.AddPoint(p->x, p->y, p->z);
        } else {
            CKP_Point* q = nearCloud.AddPoint(p->x, p->y, p->z);
            q->m_nTag = t < 0.0f ? -1 : 1;
        }
    }
    if (nearCloud.GetNumPoints() == 0)
        return;
    nearCloud.ComputeBoundingBox();
    CKP_PointCloudGrid* grid = nearCloud.GetGrid();
    std::vector<CKP_Point*> scratch;
    // Two points on opposite sides of the band are less than two half widths apart along the
    // normal, so their distance across the plane alone never rules out a pair.
    const float radius = 2.0f * halfWidth;
    for (int i = 0; i < nearCloud.GetNumPoints(); ++i) {
        const CKP_Point* q = nearCloud.GetPointObject(i);
        const CKP_Point* r = NearestOpposite(grid, q, radius, scratch);
        if (!r)
            continue;
        // The crossing starts as a copy of the partner because the next call moves it in place.
        // The partner itself must stay where it is, as other points may still be paired with it.
        // Two points that are each other's nearest yield their crossing twice, and the cell means
        // take in both.
        CKP_Point* crossing = onPlane.AddPoint(r->x, r->y, r->z);
        IntersectSegmentWithPlane(q, planePoint, normal, crossing);
    }
    nearCloud.DeleteGrid();
    if (onPlane.GetNumPoints() == 0)
        return;
    onPlane.ComputeBoundingBox();
    onPlane.ReduceToCellMeans(out, halfWidth / 2.0f);
}

void CKP_SliceData::IntersectSegmentWithPlane(const CKP_Point* p, const float* planePoint, const float* normal,
                                              CKP_Point* q)
{
    const float d[3] = {q->x - p->x, q->y - p->y, q->z - p->z};
    // The segment must not run parallel to the plane, or the dot product is 0. Endpoints strictly
    // on opposite sides, as CutPointsWithPlane supplies them, meet this condition.
    const float m = m_KPMath.SignedPlaneDistance(planePoint, normal, p) / m_KPMath.Dot(d, normal);
    q->SetXYZ(p->x + m * d[0], p->y + m * d[1], p->z + m * d[2]);
}

uint8_t CKP_SliceData::FindOppositeNeighbour(CKP_PointCloud* nearCloud, CKP_PointCloudGrid* grid, int32_t index,
                                             float radius, CKP_Point*& partner)
{
    partner = nullptr;
    const CKP_Point* q = nearCloud->GetPointObject(index);
    // Without this test a point of tag 0 would be matched with other points of tag 0, even with
    // itself.
    if (q->m_nTag != 1 && q->m_nTag != -1)
        return kNoPartner;
    std::vector<CKP_Point*> scratch;
    partner = NearestOpposite(grid, q, radius, scratch);
    return partner ? kPartnerFound : kNoPartner;
}

// ---- frames -----------------------------------------------------------------

void CKP_SliceData::WorldToSlice(CKP_PointCloud* cloud, const float* direction)
{
    // A pure rotation about the origin, so the cloud must already be centred on the axis. For the
    // horizontal directions of SliceCloud, x becomes -z, y the distance from the axis and z the
    // offset from the cutting plane.
    float r[9];
    SliceRows(direction, r);
    for (int i = 0; i < cloud->GetNumPoints(); ++i) {
        CKP_Point* p = cloud->GetPointObject(i);
        const float X = p->x, Y = p->y, Z = p->z;
        p->SetXYZ(r[0] * X + r[1] * Y + r[2] * Z, r[3] * X + r[4] * Y + r[5] * Z, r[6] * X + r[7] * Y + r[8] * Z);
    }
    cloud->ComputeBoundingBox();
}

void CKP_SliceData::SliceToWorld(CKP_PointCloud* cloud, const float* direction)
{
    // Uses the same matrix read by columns, which undoes the rotation. It must be given the same
    // direction that WorldToSlice was given, normally the slice's m_Direction.
    float r[9];
    SliceRows(direction, r);
    for (int i = 0; i < cloud->GetNumPoints(); ++i) {
        CKP_Point* p = cloud->GetPointObject(i);
        const float u = p->x, v = p->y, w = p->z;
        p->SetXYZ(r[0] * u + r[3] * v + r[6] * w, r[1] * u + r[4] * v + r[7] * w, r[2] * u + r[5] * v + r[8] * w);
    }
    cloud->ComputeBoundingBox();
}

void CKP_SliceData::OrientSlices()
{
    for (OneSlice* slice : m_Slices) {
        CKP_PointCloud* raw = slice->m_pRawPoints;
        const int count = raw ? raw->GetNumPoints() : 0;
        // Only the two end points are compared, so the points must already be in order along the
        // profile. As slice x is -z, a slice then runs from its upper end to its lower one.
        if (count > 0 && raw->GetPointObject(0)->x > raw->GetPointObject(count - 1)->x)
            raw->ReverseOrder();
    }
}

// ---- analyses ---------------------------------------------------------------

float CKP_SliceData::AverageShortSegment(CKP_PointCloud* cloud, float threshold)
{
    float sum = 0.0f;
    int count = 0;
    for (int k = 0; k + 1 < cloud->GetNumPoints(); ++k) {
        const float d = ProfileDistance(cloud->GetPointObject(k), cloud->GetPointObject(k + 1));
        // Long steps, such as jumps over a hole, would distort the mean and are left out: steps of
        // 1, 1 and 5 with threshold 2 give 1, not 2.33.
        if (d < threshold) {
            sum += d;
            ++count;
        }
    }
    // A slice without a short segment has no mean (rather than 0 / 0).
    return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

void CKP_SliceData::ResampleProfile(CKP_PointCloud* cloud, float distance)
{
    ResampleInto(cloud, distance, m_pWorkCloud);
}

// Replaces each run of points close to the run's first point by one mean point. With x = 0, 1, 2,
// 3, 4 and distance 2.5 the runs are 0 to 2 and 3 to 4, giving 1 and 3.5. With distance 0 each
// point forms its own run. The results are appended, so `out` keeps what it held before.
void CKP_SliceData::ResampleInto(const CKP_PointCloud* cloud, float distance, CKP_PointCloud* out) const
{
    const int count = cloud->GetNumPoints();
    const float limit2 = distance * distance;
    for (int first = 0; first < count;) {
        const CKP_Point* start = cloud->GetPointObject(first);
        float sx = start->x, sy = start->y;
        int next = first + 1;
        // Squared distances compare as the distances do (both not negative).
        for (; next < count && ProfileDistance2(cloud->GetPointObject(next), start->x, start->y) < limit2; ++next) {
            const CKP_Point* p = cloud->GetPointObject(next);
            sx += p->x;
            sy += p->y;
        }
        const float members = static_cast<float>(next - first);
        // Only x and y are averaged; z, the offset from the slice plane, is taken from the run's
        // first point.
        out->AddPoint(sx / members, sy / members, start->z);
        first = next;
    }
}

CKP_PointCloud* CKP_SliceData::CopyWorkCloud()
{
    CKP_PointCloud* copy = new CKP_PointCloud(true);
    for (int i = 0; i < m_pWorkCloud->GetNumPoints(); ++i) {
        const CKP_Point* p = m_pWorkCloud->GetPointObject(i);
        copy->AddPoint(p->x, p->y, p->z);
    }
    return copy;
}

float* CKP_SliceData::ComputeSegmentLengths(CKP_PointCloud* cloud)
{
    const int count = cloud->GetNumPoints();
    // The array starts out zeroed, so the last entry, which has no following point, reads 0.
    float* lengths = new float[static_cast<size_t>(count)]();
    for (int k = 0; k + 1 < count; ++k)
        lengths[k] = ProfileDistance(cloud->GetPointObject(k), cloud->GetPointObject(k + 1));
    return lengths;
}

// Each value comes from the angle between the directions to the previous and the next point: 0 on
// a straight line, up to 2 in size for a full reversal. The sign tells the side: (0, 0), (1, 0),
// (1, -1) gives +1, while ending at (1, 1) gives -1. Reversing the point order flips the sign, so
// OrientSlices has to run before the profiles are built.
float* CKP_SliceData::ComputeTurnValues(CKP_PointCloud* cloud)
{
    const int p = cloud->GetNumPoints();
    // Entries 0 and p - 1 are -1; so is p - 2, which no analysis reads.
    float* turn = new float[static_cast<size_t>(p)];
    std::fill(turn, turn + p, -1.0f);
    for (int k = 1; k <= p - 3; ++k) {
        const CKP_Point* prev = cloud->GetPointObject(k - 1);
        const CKP_Point* at = cloud->GetPointObject(k);
        const CKP_Point* next = cloud->GetPointObject(k + 1);
        float a[2] = {prev->x - at->x, prev->y - at->y};
        float b[2] = {next->x - at->x, next->y - at->y};
        m_KPMath.Normalize2D(a);
        m_KPMath.Normalize2D(b);
        const float d = a[0] * b[0] + a[1] * b[1];
        const float z = a[0] * b[1] - a[1] * b[0];
        turn[k] = z > 0.0f ? d + 1.0f : -d - 1.0f;
    }
    return turn;
}

void CKP_SliceData::FindShoulderCandidates(OneSlice* slice)
{
    ShoulderCandidates(slice->m_pProfile, slice->m_Candidates);
}

void CKP_SliceData::FindTurnCandidates(OneSlice* slice)
{
    const int p = slice->m_pProfile->GetNumPoints();
    // The limit 0.015 corresponds to a bend of about 10 degrees towards lower y when x increases.
    // Ending at p - 7 keeps the five points looked at inside the profile. The hits are appended,
    // so the caller clears the list first.
    BendCandidates(slice->m_pProfile, slice->m_pTurnValues, p - 7, 0.015f, 5, 0.0f, 2, slice->m_Candidates);
}

void CKP_SliceData::FindCandidates3(OneSlice* slice)
{
    FindTurnCandidates(slice);
    const int p = slice->m_pProfile->GetNumPoints();
    // The second list asks for a bend above 0.04, about 16 degrees, but looks only three points
    // ahead and tolerates a rise of up to the average spacing. A point may therefore be in both
    // lists. The spacing is the one AnalyseSlices stored last.
    BendCandidates(slice->m_pProfile, slice->m_pTurnValues, p - 5, 0.04f, 3, m_fAvgProfileSpacing, 5,
                   slice->m_Candidates2);
}

void CKP_SliceData::BuildProfile(OneSlice* slice, float distance)
{
    slice->m_Candidates.clear();
    slice->m_Candidates2.clear();
    // A slice with at most one raw point gets no new profile and leaves with both lists empty.
    if (!slice->m_pRawPoints || slice->m_pRawPoints->GetNumPoints() <= 1)
        return;
    // The groups go straight into the new profile (the work cloud would
    // only pass copies on).
    CKP_PointCloud* profile = new CKP_PointCloud(true);
    ResampleInto(slice->m_pRawPoints, distance, profile);
    profile->ComputeBoundingBox();
    // The old profile is freed together with its points, so parts tracked on it must not be used
    // after a new analysis.
    if (slice->m_pProfile)
        slice->m_pProfile->DeleteAllPoints();
    delete slice->m_pProfile;
    slice->m_pProfile = profile;
    delete[] slice->m_pTurnValues;
    // The values are indexed like the profile's points, so they have to be renewed whenever the
    // profile is replaced.
    slice->m_pTurnValues = ComputeTurnValues(profile);
    FindShoulderCandidates(slice);
}

// Works in two passes because the resampling distance is half the average spacing over all slices,
// which is known only after the first pass has seen each of them.
void CKP_SliceData::AnalyseSlices(float threshold)
{
    m_fAvgProfileSpacing = 0.0f;
    m_pWorkCloud->Clear();
    const int n = GetNumSlices();
    long long rawPoints = 0;
    for (const OneSlice* slice : m_Slices)
        rawPoints += slice->m_pRawPoints ? slice->m_pRawPoints->GetNumPoints() : 0;
    int threads = 1;
#ifdef _OPENMP
    if (rawPoints >= kParallelAnalyseFrom)
        threads = omp_get_max_threads();
#endif
    // Each slice's mean on its own, summed in slice order below: the same
    // sum on any number of threads (a slice without one adds 0).
    std::vector<float> means(static_cast<size_t>(n), 0.0f);
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int k = 0; k < n; ++k) {
        CKP_PointCloud* raw = m_Slices[static_cast<size_t>(k)]->m_pRawPoints;
        if (raw && raw->GetNumPoints() > 1)
            means[static_cast<size_t>(k)] = AverageShortSegment(raw, threshold);
    }
    float sum = 0.0f;
    for (const float mean : means)
        sum += mean;
    // The divisor is the number of all slices, including those that added 0: means of 2, 2, 0 and
    // 2 give 1.5, and hence a resampling distance of 0.75.
    if (n > 0)
        m_fAvgProfileSpacing = sum / static_cast<float>(n);
    const float distance = m_fAvgProfileSpacing / 2.0f;
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    // BuildProfile writes only to the slice it is given and does not touch the work cloud, which
    // is what allows the slices to be processed side by side.
    for (int k = 0; k < n; ++k)
        BuildProfile(m_Slices[static_cast<size_t>(k)], distance);
}

// Replaces the shoulders found by AnalyseSlices with bends, reading the profiles and turn values
// stored there. Without that earlier run the slices have no profile and end up with empty lists.
void CKP_SliceData::AnalyseSlices2()
{
    for (OneSlice* slice : m_Slices) {
        slice->m_Candidates.clear();
        slice->m_Candidates2.clear();
        if (slice->m_pRawPoints && slice->m_pRawPoints->GetNumPoints() > 1 && slice->m_pProfile)
            FindTurnCandidates(slice);
    }
}

void CKP_SliceData::AnalyseSlices3()
{
    for (OneSlice* slice : m_Slices) {
        slice->m_Candidates.clear();
        slice->m_Candidates2.clear();
        if (slice->m_pRawPoints && slice->m_pRawPoints->GetNumPoints() > 1 && slice->m_pProfile)
            FindCandidates3(slice);
    }
}

// ---- files and access -------------------------------------------------------

void CKP_SliceData::WriteSlices(const char* name)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const std::string folder = app ? app->m_Settings.m_strDataPath : std::string();
    if (folder.empty()) {
        // Without a data folder the files would land in the root folder.
        if (m_pMonitor)
            m_pMonitor->Log("WriteSlices: no data folder set, slices not written\n");
        return;
    }
    // A slice without a profile is written as an empty cloud.
    CKP_PointCloud empty(false);
    std::vector<CKP_PointCloud*> profiles;
    std::vector<CKP_PointCloud*> raw;
    for (OneSlice* slice : m_Slices) {
        // Each slice adds exactly one entry, so the position of a cloud in the file equals its
        // slice number.
        profiles.push_back(slice->m_pProfile ? slice->m_pProfile : &empty);
        raw.push_back(slice->m_pRawPoints ? slice->m_pRawPoints : &empty);
    }
    CORVAExportData writer(app);
    // A file that cannot be written is left as it was; nothing is reported.
    writer.WriteBinaryPointCloudKP(folder + "/" + name, profiles);
    writer.WriteBinaryPointCloudKP(folder + "/raw_" + name, raw);
}

int32_t CKP_SliceData::GetNumSlices() const { return static_cast<int32_t>(m_Slices.size()); }

CKP_PointCloud* CKP_SliceData::GetProfile(int32_t i, int32_t& index)
{
    // An index out of range throws std::out_of_range. The profile returned stays with the slice
    // and is null if none has been built.
    OneSlice* slice = m_Slices.at(static_cast<size_t>(i));
    index = slice->m_iPrepLineIndex;
    return slice->m_pProfile;
}

CKP_PointCloud* CKP_SliceData::GetRawPoints(int32_t i) { return m_Slices.at(static_cast<size_t>(i))->m_pRawPoints; }

CKP_Point* CKP_SliceData::FindNearestProfilePoint(int32_t i, float x, float y, int32_t& index)
{
    const CKP_PointCloud* profile = m_Slices.at(static_cast<size_t>(i))->m_pProfile;
    index = -1;
    CKP_Point* best = nullptr;
    float bestDistance = 0.0f;
    const int count = profile ? profile->GetNumPoints() : 0;
    for (int k = 0; k < count; ++k) {
        CKP_Point* p = profile->GetPointObject(k);
        // Squared distances rank the points as the distances would, and save a root for each point
        // of this full scan.
        const float d = ProfileDistance2(p, x, y);
        if (!best || d < bestDistance) {
            best = p;
            bestDistance = d;
            index = k;
        }
    }
    return best;
}

// ---- parts ------------------------------------------------------------------

void CKP_SliceData::CopyPart(const PrepLinePart* from, PrepLinePart* to)
{
    // Only the start slice and the entries are copied. The neighbour indices, the seed slice and
    // the part number of `to` keep their values, and entries it already held stay in front. `from`
    // needs as many indices as points.
    to->m_iStartSlice = from->m_iStartSlice;
    for (size_t k = 0; k < from->m_Points.size(); ++k) {
        to->m_Indices.push_back(from->m_Indices[k]);
        to->m_Points.push_back(from->m_Points[k]);
    }
}

void CKP_SliceData::MedianOfThree(const CKP_Point* a, const CKP_Point* b, const CKP_Point* c, float& x, float& y) const
{
    // The coordinates are treated separately, so the result need not be one of the points: (0, 0),
    // (1, 5) and (2, 1) give (1, 1).
    x = Median(a->x, b->x, c->x);
    y = Median(a->y, b->y, c->y);
}

void CKP_SliceData::SmoothPart(PrepLinePart* part)
{
    const int n = static_cast<int>(part->m_Points.size());
    if (n == 0)
        return;
    // Wraps positions round the closed part: with n = 5, -1 becomes 4 and 5 becomes 0, so the
    // first and last entries are neighbours.
    auto at = [n](int i) { return static_cast<size_t>((i % n + n) % n); };
    std::vector<float> mx(static_cast<size_t>(n)), my(static_cast<size_t>(n));
    // All medians are taken before any entry is replaced, so no smoothed point feeds into a
    // neighbour's median. They remove single outliers: y values 1, 1, 9, 1, 1 become 1 throughout,
    // where a mean alone would have spread the 9. No entry may be null here.
    for (int i = 0; i < n; ++i)
        MedianOfThree(part->m_Points[at(i - 1)], part->m_Points[at(i)], part->m_Points[at(i + 1)], mx[at(i)],
                      my[at(i)]);
    const int slices = GetNumSlices();
    for (int j = 0; j < n; ++j) {
        const float x = (mx[at(j - 1)] + mx[at(j)] + mx[at(j + 1)]) / 3.0f;
        const float y = (my[at(j - 1)] + my[at(j)] + my[at(j + 1)]) / 3.0f;
        // The part may run past the last slice: with 200 slices, start 198 and j = 5 the entry
        // lies in slice 3.
        const int s = slices > 0 ? (part->m_iStartSlice + j) % slices : part->m_iStartSlice + j;
        int32_t index = -1;
        CKP_Point* nearest = FindNearestProfilePoint(s, x, y, index);
        // Point and index are replaced together so that they keep naming the same profile point. A
        // slice with an empty profile stores null and -1.
        part->m_Points[static_cast<size_t>(j)] = nearest;
        part->m_Indices[static_cast<size_t>(j)] = index;
    }
}
