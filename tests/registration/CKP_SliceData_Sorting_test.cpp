// The profile order of the slices' raw points: shuffled profiles restored,
// the joins of chain pieces, the buckets of a chain and their keys, every raw
// point kept, and the same order on one and on sixteen threads.

#include "registration/matchlib/CKP_SliceData.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "objects/CKP_Point.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointCloudHashGrid.h"
#include "support/LogCapture.h"

namespace {

using Vertex = std::array<float, 2>;

// A point of a profile and where it lies along it (arc length from the
// polyline's start).
struct ProfilePoint {
    float x, y, s;
};

// Points every `step` along the polyline through `vertices` (x and y of the
// slice frame), the first at its start.
std::vector<ProfilePoint> Sample(const std::vector<Vertex>& vertices, float step)
{
    std::vector<ProfilePoint> out;
    double offset = 0.0;   // arc length of the current segment's start
    double next = 0.0;     // arc length of the next sample
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        const double dx = vertices[i + 1][0] - vertices[i][0], dy = vertices[i + 1][1] - vertices[i][1];
        const double length = std::sqrt(dx * dx + dy * dy);
        while (next <= offset + length) {
            const double t = (next - offset) / length;
            out.push_back({static_cast<float>(vertices[i][0] + t * dx), static_cast<float>(vertices[i][1] + t * dy),
                           static_cast<float>(next)});
            next += step;
        }
        offset += length;
    }
    return out;
}

std::vector<Vertex> Arc(float cx, float cy, float r, float from, float to, int segments)
{
    std::vector<Vertex> out;
    for (int k = 0; k <= segments; ++k) {
        const double a = from + (to - from) * k / segments;
        out.push_back({static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
    }
    return out;
}

// A stump's outline in its slice: gingiva band, shoulder step inwards, the
// conical wall up to the rounded top, ending at the axis.
std::vector<Vertex> StumpOutline()
{
    std::vector<Vertex> v = {{0.0f, 3.2f}, {-1.0f, 3.2f}, {-1.0f, 2.7f}, {-5.0f, 2.2f}};
    const std::vector<Vertex> top = Arc(-5.0f, 0.0f, 2.2f, 1.5707964f, 3.1415927f, 24);
    v.insert(v.end(), top.begin() + 1, top.end());
    return v;
}

// Fisher-Yates with the generator's own numbers, the same on every machine.
template <typename T>
void Shuffle(std::vector<T>& items, uint32_t seed)
{
    std::mt19937 random(seed);
    for (size_t i = items.size(); i > 1; --i)
        std::swap(items[i - 1], items[random() % i]);
}

// A slice whose raw points are `points` in the given order, with their box
// stored as the slicing stores it.
CKP_SliceData::OneSlice* MakeSlice(const std::vector<ProfilePoint>& points)
{
    auto* slice = new CKP_SliceData::OneSlice;
    slice->m_pRawPoints = new CKP_PointCloud(true);
    for (const ProfilePoint& p : points)
        slice->m_pRawPoints->AddPoint(p.x, p.y, 0.0f);
    slice->m_pRawPoints->ComputeBoundingBox();
    return slice;
}

// Where each raw point of the slice lies along its profile, in the slice's order
// (looked up by position; the profile's points are distinct).
std::vector<float> ArcLengths(const CKP_PointCloud* cloud, const std::vector<ProfilePoint>& profile)
{
    std::map<std::pair<float, float>, float> along;
    for (const ProfilePoint& p : profile)
        along[{p.x, p.y}] = p.s;
    std::vector<float> out;
    for (int i = 0; i < cloud->GetNumPoints(); ++i) {
        const CKP_Point* p = cloud->GetPointObject(i);
        auto it = along.find({p->x, p->y});
        out.push_back(it == along.end() ? -1.0f : it->second);
    }
    return out;
}

// Profile points jittered by up to `noise` in x and y (a scan's roughness).
std::vector<ProfilePoint> Jitter(std::vector<ProfilePoint> points, float noise, uint32_t seed)
{
    std::mt19937 random(seed);
    for (ProfilePoint& p : points) {
        p.x += noise * (static_cast<float>(random() % 2001) / 1000.0f - 1.0f);
        p.y += noise * (static_cast<float>(random() % 2001) / 1000.0f - 1.0f);
    }
    return points;
}

std::vector<CKP_Point*> PointObjects(const CKP_PointCloud* cloud)
{
    std::vector<CKP_Point*> out;
    for (int i = 0; i < cloud->GetNumPoints(); ++i)
        out.push_back(cloud->GetPointObject(i));
    return out;
}

std::vector<std::array<float, 2>> Positions(const CKP_PointCloud* cloud)
{
    std::vector<std::array<float, 2>> out;
    for (int i = 0; i < cloud->GetNumPoints(); ++i)
        out.push_back({cloud->GetPointObject(i)->x, cloud->GetPointObject(i)->y});
    return out;
}

// A chain (an owning cloud) through the given points with its box stored.
std::unique_ptr<CKP_PointCloud> Chain(const std::vector<Vertex>& vertices)
{
    auto chain = std::make_unique<CKP_PointCloud>(true);
    for (const Vertex& v : vertices)
        chain->AddPoint(v[0], v[1], 0.0f);
    chain->ComputeBoundingBox();
    return chain;
}

// The finder's parameters on a cloud of `spacing`: chaining radius 14 and
// reduction cells 4.5 spacings.
constexpr float kSpacing = 0.05f;
constexpr float kSearchRadius = 14.0f * kSpacing;
constexpr float kCellSize = 4.5f * kSpacing;

}   // namespace

TEST(CKP_SliceData_Sorting, SortSlicesRestoresShuffledProfilesAndKeepsEveryPoint)
{
    struct Case {
        const char* name;
        std::vector<Vertex> outline;
        float noise;
        float cellSize;
    };
    const Case cases[] = {
        {"arc", Arc(0.0f, 0.0f, 3.0f, 0.2f, 2.9f, 60), 0.0f, kCellSize},
        {"arc, fine cells", Arc(0.0f, 0.0f, 3.0f, 0.2f, 2.9f, 60), 0.0f, 2.0f * kSpacing},
        {"L with a right-angled corner", {{0.0f, 3.0f}, {-2.0f, 3.0f}, {-2.0f, 1.0f}}, 0.0f, kCellSize},
        {"stump outline", StumpOutline(), 0.0f, kCellSize},
        {"rough stump outline", StumpOutline(), 0.02f, kCellSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ProfilePoint> profile = Jitter(Sample(c.outline, kSpacing), c.noise, 5);
        std::vector<ProfilePoint> shuffled = profile;
        Shuffle(shuffled, 7);
        CKP_SliceData data;
        data.m_Slices.push_back(MakeSlice(shuffled));
        const std::vector<CKP_Point*> before = PointObjects(data.m_Slices[0]->m_pRawPoints);
        data.SortSlices(kSearchRadius, c.cellSize);

        // The same point objects, each once.
        std::vector<CKP_Point*> after = PointObjects(data.m_Slices[0]->m_pRawPoints);
        std::vector<CKP_Point*> sortedBefore = before;
        std::sort(sortedBefore.begin(), sortedBefore.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, sortedBefore);

        // Walking the raw points walks the profile from one end to the other.
        const std::vector<float> s = ArcLengths(data.m_Slices[0]->m_pRawPoints, profile);
        ASSERT_EQ(s.size(), profile.size());
        const bool rising = s.front() < s.back();
        for (size_t i = 1; i < s.size(); ++i)
            ASSERT_TRUE(rising ? s[i - 1] < s[i] : s[i - 1] > s[i]) << "at " << i;
        EXPECT_EQ(std::min(s.front(), s.back()), 0.0f);
        // The work cloud holds the slice's new order.
        EXPECT_EQ(PointObjects(data.m_pWorkCloud), PointObjects(data.m_Slices[0]->m_pRawPoints));
    }
}

TEST(CKP_SliceData_Sorting, SlicesWithFewerThanThreePointsKeepTheirOrder)
{
    const std::vector<ProfilePoint> two = {{0.0f, 1.0f, 0.0f}, {-0.3f, 1.0f, 0.0f}};
    const std::vector<ProfilePoint> reversedTwo = {two[1], two[0]};
    CKP_SliceData data;
    data.m_Slices.push_back(MakeSlice(reversedTwo));
    data.m_Slices.push_back(MakeSlice({}));
    data.m_Slices.push_back(MakeSlice({two[0]}));
    const std::vector<CKP_Point*> before = PointObjects(data.m_Slices[0]->m_pRawPoints);
    data.SortSlices(kSearchRadius, kCellSize);
    EXPECT_EQ(PointObjects(data.m_Slices[0]->m_pRawPoints), before);
    EXPECT_EQ(data.m_Slices[1]->m_pRawPoints->GetNumPoints(), 0);
    EXPECT_EQ(data.m_Slices[2]->m_pRawPoints->GetNumPoints(), 1);
    EXPECT_EQ(data.m_pWorkCloud->GetNumPoints(), 0);
}

TEST(CKP_SliceData_Sorting, SortSlicesReportsProgressPerSliceAndItsTime)
{
    orvena::test::LogCapture log;
    CKP_SliceData data;
    data.m_pMonitor = log.Monitor();
    for (uint32_t i = 0; i < 4; ++i) {
        std::vector<ProfilePoint> points = Sample(StumpOutline(), kSpacing);
        Shuffle(points, i);
        data.m_Slices.push_back(MakeSlice(points));
    }
    data.SortSlices(kSearchRadius, kCellSize);
    std::vector<int> progress = log.services.status.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0);
    progress.erase(std::remove(progress.begin(), progress.end(), 0), progress.end());
    EXPECT_EQ(progress, (std::vector<int>{250, 500, 750}));
    EXPECT_EQ(log.services.status.MaxWaitCursorDepth(), 1);
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
    EXPECT_TRUE(log.Contains("Sorting cloud: ")) << log.Text();
}

TEST(CKP_SliceData_Sorting, JoinChainPiecesJoinsTheNearestEnds)
{
    // Pieces as x coordinates of points on the x axis.
    struct Case {
        const char* name;
        std::vector<std::vector<float>> pieces;
        std::vector<float> chain;
    };
    const Case cases[] = {
        {"first points touch: the first piece reversed, then the second",
         {{0.0f, -1.0f}, {0.1f, 1.0f}},
         {-1.0f, 0.0f, 0.1f, 1.0f}},
        {"first of one next to the last of the other: appended in order",
         {{0.0f, 1.0f}, {1.1f, 2.0f}},
         {0.0f, 1.0f, 1.1f, 2.0f}},
        {"last points touch: the outer piece appended reversed",
         {{0.0f, 1.0f}, {2.0f, 1.1f}},
         {2.0f, 1.1f, 1.0f, 0.0f}},
        {"equally near ends: the first pair of the first kind", {{0.0f}, {1.0f}}, {0.0f, 1.0f}},
        {"three pieces, two joins", {{0.0f, 1.0f}, {3.0f, 4.0f}, {1.2f, 2.0f}}, {0.0f, 1.0f, 1.2f, 2.0f, 3.0f, 4.0f}},
        {"one piece", {{2.0f, 1.0f, 3.0f}}, {2.0f, 1.0f, 3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_PointCloud points(true);
        std::vector<CKP_PointCloud*> pieces;
        for (const std::vector<float>& xs : c.pieces) {
            pieces.push_back(new CKP_PointCloud(false));
            for (float x : xs)
                pieces.back()->AddPointObject(points.AddPoint(x, 0.0f, 0.0f));
        }
        CKP_PointCloud* const single = pieces.size() == 1 ? pieces[0] : nullptr;
        CKP_SliceData data;
        CKP_PointCloud* chain = data.JoinChainPieces(pieces);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0], chain);
        if (single) {
            EXPECT_EQ(chain, single);
        }
        std::vector<float> xs;
        for (const CKP_Point* p : PointObjects(chain))
            xs.push_back(p->x);
        EXPECT_EQ(xs, c.chain);
        EXPECT_FALSE(chain->OwnsPoints());
        delete chain;
    }
    std::vector<CKP_PointCloud*> none;
    CKP_SliceData data;
    EXPECT_EQ(data.JoinChainPieces(none), nullptr);
}

TEST(CKP_SliceData_Sorting, FindNearestChainSegmentLooksThreeSegmentsBackAndTwoForward)
{
    const std::unique_ptr<CKP_PointCloud> six =
        Chain({{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}, {3.0f, 0.0f}, {4.0f, 0.0f}, {5.0f, 0.0f}});
    const std::unique_ptr<CKP_PointCloud> two = Chain({{0.0f, 0.0f}, {1.0f, 0.0f}});
    for (CKP_PointCloud* chain : {six.get(), two.get()})
        for (int k = 0; k < chain->GetNumPoints(); ++k)
            chain->GetPointObject(k)->m_nTag = k;
    struct Case {
        const char* name;
        CKP_PointCloud* chain;
        Vertex p;
        int q, expected;
    };
    const Case cases[] = {
        {"the segment before q", six.get(), {2.5f, 0.1f}, 3, 2},
        {"beyond q on the first segment back: q", six.get(), {4.3f, 0.2f}, 4, 4},
        {"the last segment is not looked at from q two before the end", six.get(), {4.6f, 0.1f}, 3, 3},
        {"forwards only from the first point", six.get(), {0.5f, 0.1f}, 0, 0},
        {"the second segment forward", six.get(), {1.5f, 0.1f}, 0, 1},
        {"two points, from the first: no segment, q itself", two.get(), {-0.5f, 0.0f}, 0, 0},
        {"two points, from the last, inside", two.get(), {0.5f, 0.1f}, 1, 0},
        {"two points, from the last, beyond it", two.get(), {1.5f, 0.0f}, 1, 1},
    };
    CKP_SliceData data;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_Point p(c.p[0], c.p[1], 0.0f);
        CKP_Point* found = data.FindNearestChainSegment(c.chain, &p, c.chain->GetPointObject(c.q));
        EXPECT_EQ(found, c.chain->GetPointObject(c.expected));
    }
}

TEST(CKP_SliceData_Sorting, AssignAtCornerAndBeyondLastSetKeyAndBucket)
{
    // The corner c = (0, 0) with index 5 between a = (-1, 0) and b = (0, 2).
    CKP_Point a(-1.0f, 0.0f, 0.0f), c(0.0f, 0.0f, 0.0f), b(0.0f, 2.0f, 0.0f);
    c.m_nTag = 5;
    struct Case {
        const char* name;
        Vertex p;
        int bucket;
        float key;
    };
    const Case corner[] = {
        {"behind both: incoming segment", {-0.5f, -0.1f}, 5, 0.5f},
        {"along the outgoing segment", {0.2f, 0.5f}, 6, 0.5f},
        {"before c but on the outgoing side: outgoing", {-0.5f, 0.1f}, 6, 0.1f},
        {"outside the corner", {0.3f, -0.3f}, -1, 0.0f},
        {"projection on the outgoing segment exactly 0, ahead", {0.3f, 0.0f}, -1, 1.0f},
        {"projection on the outgoing segment exactly 0, behind", {-0.2f, 0.0f}, -1, -1.0f},
        {"projection on the incoming segment exactly 0", {0.0f, 0.4f}, -1, 1.0f},
        {"at the corner itself", {0.0f, 0.0f}, -1, 0.0f},
    };
    CKP_SliceData data;
    for (const Case& k : corner) {
        SCOPED_TRACE(k.name);
        CKP_Point p(k.p[0], k.p[1], 7.0f);
        p.m_fKey = 99.0f;
        EXPECT_EQ(data.AssignAtCorner(&p, &a, &c, &b), k.bucket);
        EXPECT_FLOAT_EQ(p.m_fKey, k.key);
    }

    // The last chain point c = (1, 0) with index 5 after a = (0, 0); keys
    // are not divided by the segment's length.
    CKP_Point before(-1.0f, 0.0f, 0.0f), last(1.0f, 0.0f, 0.0f);
    last.m_nTag = 5;
    const Case beyond[] = {
        {"beyond the last point", {1.5f, 0.2f}, 6, 1.0f},
        {"level with the last point", {1.0f, 0.3f}, 6, 0.0f},
        {"before the last point", {0.5f, 0.1f}, 5, 3.0f},
    };
    for (const Case& k : beyond) {
        SCOPED_TRACE(k.name);
        CKP_Point p(k.p[0], k.p[1], 0.0f);
        EXPECT_EQ(data.AssignBeyondLast(&p, &before, &last), k.bucket);
        EXPECT_FLOAT_EQ(p.m_fKey, k.key);
    }

    CKP_Point p(1.0f, 1.0f, 5.0f);
    data.ProjectOnSegment(&p, &a, &b);
    EXPECT_FLOAT_EQ(p.m_fKey, 4.0f);
}

TEST(CKP_SliceData_Sorting, ResortAlongChainOrdersSegmentsThenCorners)
{
    struct Case {
        const char* name;
        std::vector<Vertex> chain;
        std::vector<Vertex> points;   // in the order they are given
        std::vector<Vertex> sorted;
    };
    const Case cases[] = {
        // Two chain points: S0, S1, S2 only.
        {"two-point chain",
         {{0.0f, 0.0f}, {1.0f, 0.0f}},
         {{1.4f, 0.2f}, {0.7f, -0.05f}, {-0.5f, 0.1f}, {1.0f, 0.3f}, {0.3f, 0.05f}},
         {{-0.5f, 0.1f}, {0.3f, 0.05f}, {0.7f, -0.05f}, {1.0f, 0.3f}, {1.4f, 0.2f}}},
        // A right angle at (1, 0): the corner bucket after the incoming
        // segment, its equal keys in the order given.
        {"corner",
         {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}},
         {{1.0f, 1.4f}, {1.0f, 0.7f}, {0.4f, 0.0f}, {1.3f, 0.0f}, {-0.3f, 0.1f}, {1.05f, 0.7f}},
         {{-0.3f, 0.1f}, {0.4f, 0.0f}, {1.0f, 0.7f}, {1.3f, 0.0f}, {1.05f, 0.7f}, {1.0f, 1.4f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cells smaller than the search radius, as the sorting builds them
        // (a box edge that is a whole number of cells would put the points
        // on the box's far side in a cell no query reaches).
        const std::unique_ptr<CKP_PointCloud> chain = Chain(c.chain);
        chain->GetHashGrid(0.3f);
        CKP_PointCloud points(true);
        for (const Vertex& v : c.points)
            points.AddPoint(v[0], v[1], 0.0f);
        CKP_SliceData data;
        data.ResortAlongChain(chain.get(), &points, 1.0f);
        std::vector<std::array<float, 2>> expected(c.sorted.begin(), c.sorted.end());
        EXPECT_EQ(Positions(&points), expected);
        for (int k = 0; k < chain->GetNumPoints(); ++k)
            EXPECT_EQ(chain->GetPointObject(k)->m_nTag, k);
    }
}

TEST(CKP_SliceData_Sorting, APointFarFromTheChainLeavesTheOrderAsItWas)
{
    const std::unique_ptr<CKP_PointCloud> chain = Chain({{0.0f, 0.0f}, {1.0f, 0.0f}});
    chain->GetHashGrid(0.3f);
    CKP_PointCloud points(true);
    for (const Vertex& v : std::vector<Vertex>{{0.9f, 0.0f}, {5.0f, 5.0f}, {0.1f, 0.0f}})
        points.AddPoint(v[0], v[1], 0.0f);
    const std::vector<CKP_Point*> before = PointObjects(&points);
    orvena::test::LogCapture log;
    CKP_SliceData data;
    data.m_pMonitor = log.Monitor();
    data.ResortAlongChain(chain.get(), &points, 1.0f);
    EXPECT_EQ(PointObjects(&points), before);
    EXPECT_TRUE(log.Contains("Sorting: 1 of 3 points found no chain point, order kept\n")) << log.Text();
}

TEST(CKP_SliceData_Sorting, GatherBucketsPutsEachCornerAfterItsIncomingSegment)
{
    // A chain of four points: segment buckets S0..S4, corner buckets K0, K1.
    CKP_PointCloud points(true);
    auto point = [&points](float key) {
        CKP_Point* p = points.AddPoint(key, 0.0f, 0.0f);
        p->m_fKey = key;
        return p;
    };
    std::vector<std::vector<CKP_Point*>> segments(5), corners(2);
    CKP_Point* s0 = point(-1.0f);
    CKP_Point* s1b = point(0.5f);
    CKP_Point* s1a = point(0.25f);
    CKP_Point* k0 = point(1.0f);
    CKP_Point* s2 = point(0.1f);
    CKP_Point* k1a = point(0.0f);
    CKP_Point* k1b = point(0.0f);
    CKP_Point* s3 = point(0.3f);
    CKP_Point* s4 = point(2.0f);
    segments[0] = {s0};
    segments[1] = {s1b, s1a};
    segments[2] = {s2};
    segments[3] = {s3};
    segments[4] = {s4};
    corners[0] = {k0};
    corners[1] = {k1a, k1b};
    CKP_SliceData data;
    data.GatherBuckets(segments, corners, &points);
    const std::vector<CKP_Point*> expected = {s0, s1a, s1b, k0, s2, k1a, k1b, s3, s4};
    EXPECT_EQ(PointObjects(&points), expected);
    EXPECT_EQ(PointObjects(data.m_pWorkCloud), expected);

    // Many equal keys among others keep the order they came in.
    CKP_PointCloud many(true);
    std::vector<std::vector<CKP_Point*>> one(3), noCorner;
    std::vector<CKP_Point*> equal;
    for (int i = 0; i < 100; ++i) {
        CKP_Point* p = many.AddPoint(static_cast<float>(i), 0.0f, 0.0f);
        p->m_fKey = i % 3 == 0 ? static_cast<float>(50 - i) : 0.5f;
        one[1].push_back(p);
        if (i % 3 != 0)
            equal.push_back(p);
    }
    data.GatherBuckets(one, noCorner, &many);
    std::vector<CKP_Point*> gathered;
    for (CKP_Point* p : PointObjects(&many))
        if (p->m_fKey == 0.5f)
            gathered.push_back(p);
    EXPECT_EQ(gathered, equal);

    CKP_Point low(0, 0, 0), high(0, 0, 0), same(0, 0, 0);
    low.m_fKey = -2.0f;
    high.m_fKey = 3.0f;
    same.m_fKey = -2.0f;
    EXPECT_EQ(CKP_SliceData::CompareKey(&low, &high), -1);
    EXPECT_EQ(CKP_SliceData::CompareKey(&high, &low), 1);
    EXPECT_EQ(CKP_SliceData::CompareKey(&low, &same), 0);
}

TEST(CKP_SliceData_Sorting, OrderIsTheSameOnOneAndSixteenThreads)
{
    // Forty slices of rough stump outlines, enough points for the slices to
    // be sorted side by side.
    const int saved = omp_get_max_threads();
    std::vector<std::vector<std::array<float, 2>>> orders[2];
    std::vector<std::array<float, 2>> work[2];
    std::string logs[2];
    const int threads[2] = {1, 16};
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(threads[run]);
        orvena::test::LogCapture log;
        CKP_SliceData data;
        data.m_pMonitor = log.Monitor();
        for (uint32_t i = 0; i < 40; ++i) {
            std::vector<ProfilePoint> points = Jitter(Sample(StumpOutline(), kSpacing), 0.02f, i);
            Shuffle(points, 100 + i);
            data.m_Slices.push_back(MakeSlice(points));
        }
        data.SortSlices(kSearchRadius, kCellSize);
        for (const CKP_SliceData::OneSlice* slice : data.m_Slices)
            orders[run].push_back(Positions(slice->m_pRawPoints));
        work[run] = Positions(data.m_pWorkCloud);
        logs[run] = log.Text();
    }
    omp_set_num_threads(saved);
    EXPECT_EQ(orders[0], orders[1]);
    EXPECT_EQ(work[0], work[1]);
    EXPECT_EQ(work[0], orders[0].back());
    EXPECT_NE(logs[0].find("Sorting cloud: "), std::string::npos);
}
