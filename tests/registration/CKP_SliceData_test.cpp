// Slice data: the slicing of a centred cloud into radial half-plane slices,
// the plane cut, the slice frame, the orientation, the three analyses and
// their candidate rules on short hand-made profiles, the slice files, and
// the part helpers (copy, nearest profile point, smoothing of a closed part).

#include "registration/matchlib/CKP_SliceData.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "support/LogCapture.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// Points on a cylinder of radius r round the z axis, heights 0 to h, about
// `step` apart round and along it; `fromAngle` to `toAngle` (radians).
std::unique_ptr<CKP_PointCloud> Cylinder(float r, float h, float step, float fromAngle = 0.0f, float toAngle = kTwoPi)
{
    auto cloud = std::make_unique<CKP_PointCloud>(true);
    // Both counts are truncated. The default cylinder of radius 3, height 2 and step 0.1 gets 188
    // columns (188.5 cut down) and 20 height steps, so the real spacing round the axis is slightly
    // wider than the step asked for.
    const int around = static_cast<int>((toAngle - fromAngle) * r / step);
    const int along = static_cast<int>(h / step);
    for (int i = 0; i < around; ++i) {
        // Half a step off the seam, so that no point lies on a slice plane.
        const float a = fromAngle +
                        (static_cast<float>(i) + 0.37f) * (toAngle - fromAngle) / static_cast<float>(around);
        // The inclusive bound puts points at both rims: 20 steps give 21 heights from 0 to 2,
        // hence 188 * 21 = 3948 points for the default shape.
        for (int k = 0; k <= along; ++k)
            cloud->AddPoint(r * std::cos(a), r * std::sin(a), static_cast<float>(k) * step);
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

// A cloud of the given points (x, y, z triples).
std::unique_ptr<CKP_PointCloud> Cloud(const std::vector<float>& xyz)
{
    auto cloud = std::make_unique<CKP_PointCloud>(true);
    // Testing i + 2 against the size, rather than i against size - 2, keeps the unsigned
    // arithmetic from wrapping on an empty list. An incomplete last triple is dropped.
    for (size_t i = 0; i + 2 < xyz.size(); i += 3)
        cloud->AddPoint(xyz[i], xyz[i + 1], xyz[i + 2]);
    return cloud;
}

// A hand-made slice whose raw points are the profile points (x, y) given,
// at z = 0, without profile.
CKP_SliceData::OneSlice* RawSlice(const std::vector<float>& xy)
{
    // The tests hand the returned slice to m_Slices and do not delete it themselves, so a caller
    // that keeps it elsewhere has to take care of it.
    auto* slice = new CKP_SliceData::OneSlice();
    slice->m_pRawPoints = new CKP_PointCloud(true);
    // An empty list is valid and gives a slice whose raw cloud exists but holds no points, which
    // the orientation test uses.
    for (size_t i = 0; i + 1 < xy.size(); i += 2)
        slice->m_pRawPoints->AddPoint(xy[i], xy[i + 1], 0.0f);
    return slice;
}

// A hand-made slice with a profile at x = 0, 1, 2 … and the y values given,
// and the turn values given (or all -1).
CKP_SliceData::OneSlice* ProfileSlice(const std::vector<float>& ys, const std::vector<float>& turns = {})
{
    auto* slice = new CKP_SliceData::OneSlice();
    slice->m_pRawPoints = new CKP_PointCloud(true);
    // Raw points and profile get separate point objects with equal coordinates, so moving one
    // cloud does not move the other. Because x equals the index, an expected index can be read
    // directly as a position on the axis.
    slice->m_pProfile = new CKP_PointCloud(true);
    slice->m_pTurnValues = new float[ys.size()];
    for (size_t i = 0; i < ys.size(); ++i) {
        slice->m_pRawPoints->AddPoint(static_cast<float>(i), ys[i], 0.0f);
        slice->m_pProfile->AddPoint(static_cast<float>(i), ys[i], 0.0f);
        // A turns list shorter than the profile is filled up with -1, the value that
        // ComputeTurnValues also gives to points without a measured turn.
        slice->m_pTurnValues[i] = i < turns.size() ? turns[i] : -1.0f;
    }
    return slice;
}

float Azimuth(const CKP_Point* p)
{
    // atan2 gives -pi to pi, so negative angles are shifted up by a full turn: the direction (0,
    // -1) gives -1.571 and becomes 4.712. A tiny negative angle can round to kTwoPi itself, so
    // compare azimuths cyclically.
    float a = std::atan2(p->y, p->x);
    return a < 0.0f ? a + kTwoPi : a;
}

// ---- slicing ------------------------------------------------------------------

struct CountCase {
    int32_t asked;
    // Expected count. Each cutting plane through the axis yields two half-plane slices, so an odd
    // request is rounded up: 1 gives 2, 7 gives 8 and 13 gives 14. A request for 0 makes no slices
    // and still returns 0.
    int32_t slices;
};

TEST(CKP_SliceDataSlicing, MakesAnEvenNumberOfSlicesRoundTheAxis)
{
    const auto cloud = Cylinder(3.0f, 2.0f, 0.1f);
    for (const CountCase& c : {CountCase{0, 0}, CountCase{1, 2}, CountCase{7, 8}, CountCase{8, 8}, CountCase{13, 14}}) {
        SCOPED_TRACE(c.asked);
        CKP_SliceData data;
        EXPECT_EQ(data.SliceCloud(cloud.get(), c.asked, 0.12f), 0);
        ASSERT_EQ(data.GetNumSlices(), c.slices);
        // The work cloud is scratch space shared by the methods of the object, and slicing has to
        // leave it empty for the next user.
        EXPECT_EQ(data.m_pWorkCloud->GetNumPoints(), 0);
        for (int k = 0; k < c.slices; ++k) {
            SCOPED_TRACE(k);
            CKP_SliceData::OneSlice* slice = data.m_Slices[static_cast<size_t>(k)];
            ASSERT_NE(slice, nullptr);
            // Slicing fills just the raw points and the direction. The profile stays null until an
            // analysis builds it, and -1 marks a slice without a prep line point.
            EXPECT_EQ(slice->m_pProfile, nullptr);
            EXPECT_EQ(slice->m_iPrepLineIndex, -1);
            EXPECT_FLOAT_EQ(slice->m_Direction[2], 0.0f);
            CKP_PointCloud* raw = data.GetRawPoints(k);
            ASSERT_GE(raw->GetNumPoints(), 3);
            // In the slice frame: the height negated, the distance from the
            // axis, the distance from the plane.
            for (int i = 0; i < raw->GetNumPoints(); ++i) {
                const CKP_Point* p = raw->GetPointObject(i);
                EXPECT_GE(p->x, -2.0f - 1e-4f);
                EXPECT_LE(p->x, 1e-4f);
                // Slice points are crossings on chords between two cylinder points, so they lie
                // slightly inside the radius. Partners may be up to 0.24 apart (twice the half
                // width), which pulls a crossing in by at most about 0.0024, well within the
                // tolerance.
                EXPECT_NEAR(p->y, 3.0f, 0.01f);
                EXPECT_NEAR(p->z, 0.0f, 1e-4f);
            }
            // Back in the world the slice lies at -k 360/n degrees.
            data.SliceToWorld(raw, slice->m_Direction);
            // For slice 2 of 8 this is 2 pi - pi / 2 = 4.712, that is -90 degrees. The fmod brings
            // slice 0 from a full turn back to 0.
            const float expected = std::fmod(kTwoPi - static_cast<float>(k) * kTwoPi / static_cast<float>(c.slices),
                                             kTwoPi);
            for (int i = 0; i < raw->GetNumPoints(); ++i) {
                const float a = Azimuth(raw->GetPointObject(i));
                // The remainder compares angles cyclically: an azimuth of 6.283 against an
                // expected 0 differs by about 0 instead of a whole turn.
                EXPECT_NEAR(std::remainder(a - expected, kTwoPi), 0.0f, 0.01f);
            }
        }
    }
}

TEST(CKP_SliceDataSlicing, ReportsProgressPerPlaneAndLogsItsTime)
{
    // Declared before the slice data so that it is destroyed after it, because the data keeps a
    // pointer to the monitor of this capture.
    orvena::test::LogCapture log;
    const auto cloud = Cylinder(3.0f, 2.0f, 0.1f);
    CKP_SliceData data;
    data.m_pMonitor = log.Monitor();
    data.m_pApp = CORVAApp::GetCurrent();
    ASSERT_EQ(data.SliceCloud(cloud.get(), 8, 0.12f), 0);
    std::vector<int> progress = log.services.status.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0);
    // Zeros are removed so that the test does not depend on how often 0 is sent. Eight slices take
    // four planes, which leaves the steps 1000 / 4 = 250, 500 and 750; the final 0 resets the
    // display and is checked above.
    progress.erase(std::remove(progress.begin(), progress.end(), 0), progress.end());
    EXPECT_EQ(progress, (std::vector<int>{250, 500, 750}));
    EXPECT_TRUE(log.Contains("Slicing cloud: ")) << log.Text();
}

TEST(CKP_SliceDataSlicing, FailsWhenAHalfSliceHasFewerThanThreePointsYetMakesAllSlices)
{
    // Only the half with y > 0: the slices at 0 .. 180 degrees clockwise
    // (negative azimuth) stay empty.
    const auto half = Cylinder(3.0f, 2.0f, 0.1f, 0.2f, 2.9f);
    CKP_SliceData data;
    // The failure is reported through the result alone. Callers still get all eight slices and may
    // index them, but have to expect some without points.
    EXPECT_EQ(data.SliceCloud(half.get(), 8, 0.12f), -1);
    ASSERT_EQ(data.GetNumSlices(), 8);
    int empty = 0;
    for (CKP_SliceData::OneSlice* slice : data.m_Slices) {
        ASSERT_NE(slice, nullptr);
        // A slice without points holds an empty cloud, not a null pointer, so its point count can
        // be read without a check.
        ASSERT_NE(slice->m_pRawPoints, nullptr);
        empty += slice->m_pRawPoints->GetNumPoints() == 0 ? 1 : 0;
    }
    // Slices 1, 2 and 3 point to -45, -90 and -135 degrees, well inside the half of the cylinder
    // that has no points. The bound leaves the slices on the border, 0 and 4, out of the claim.
    EXPECT_GE(empty, 3);
}

TEST(CKP_SliceDataSlicing, EverySliceHoldsWhatTheCutOfTheWholeCloudGivesItsHalf)
{
    // Scattered points at every distance from the axis (on it too), heights
    // -2 to 2: the slices must hold exactly what the plane cut of the whole
    // cloud gives, split by side and moved into the slice frame.
    auto cloud = std::make_unique<CKP_PointCloud>(true);
    // A fixed start value gives the same cloud on every run, so a mismatch can be reproduced. The
    // unsigned multiplication wraps modulo 2^32, which is well defined.
    uint32_t seed = 12345u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping 8 bits leaves 24, which a float holds exactly, and 16777216 is 2^24. The result
        // is therefore at least 0 and strictly below 1.
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 6000; ++i) {
        // The product of two draws crowds the points towards the axis, where neighbouring slice
        // bands overlap and a point belongs to many planes at once.
        const float r = 4.0f * next() * next();
        const float a = kTwoPi * next();
        cloud->AddPoint(r * std::cos(a), r * std::sin(a), 4.0f * next() - 2.0f);
    }
    // A point on the axis itself lies on every cutting plane, whatever its angle, and so exercises
    // the tie between the two halves.
    cloud->AddPoint(0.0f, 0.0f, 1.0f);
    cloud->ComputeBoundingBox();
    // Coarse and fine slicings, narrow and wide bands.
    for (const auto& [n, halfWidth] : {std::pair{12, 0.3f}, std::pair{200, 0.05f}, std::pair{60, 0.02f}}) {
        SCOPED_TRACE(testing::Message() << n << " slices, half width " << halfWidth);
        CKP_SliceData data;
        // The result is ignored on purpose of the comparison: narrow bands may leave a half with
        // fewer than three points, and its contents have to match the reference all the same.
        data.SliceCloud(cloud.get(), n, halfWidth);
        // There are n / 2 planes and they share a half turn, since each one serves two opposite
        // slices. With n = 12 that is 6 planes, 30 degrees apart.
        const float phi = 3.1415927f / static_cast<float>(n / 2);
        for (int j = 0; j < n / 2; ++j) {
            SCOPED_TRACE(j);
            const float s = std::sin(static_cast<float>(j) * phi);
            const float c = std::cos(static_cast<float>(j) * phi);
            const float origin[3] = {0.0f, 0.0f, 0.0f};
            const float normal[3] = {s, c, 0.0f};
            CKP_SliceData reference;
            CKP_PointCloud cut(true);
            reference.CutCloudWithPlane(cloud.get(), &cut, origin, normal, halfWidth);
            // These two clouds receive pointers to the points of cut, not copies. The frame
            // changes below therefore act on the points of cut, which has to outlive both.
            CKP_PointCloud a(false), b(false);
            for (int i = 0; i < cut.GetNumPoints(); ++i) {
                // The plane runs along (c, -s), so the sign of this product tells the half. A
                // product of exactly 0, as for a point on the axis, goes to b.
                CKP_Point* p = cut.GetPointObject(i);
                (c * p->x - s * p->y < 0.0f ? a : b).AddPointObject(p);
            }
            // The two halves get opposite directions so that the second slice coordinate, the
            // distance from the axis, comes out positive in both. For b it is c * x - s * y, for a
            // the negative of that.
            const float dirA[3] = {s, c, 0.0f};
            const float dirB[3] = {-s, -c, 0.0f};
            reference.WorldToSlice(&a, dirA);
            reference.WorldToSlice(&b, dirB);
            // Half b lies along (c, -s), at -j phi, and is slice j. Half a lies opposite and is
            // slice j + n / 2: with 12 slices, plane 1 fills slices 1 and 7.
            for (const auto& [half, k] : {std::pair{&b, j}, std::pair{&a, j + n / 2}}) {
                CKP_PointCloud* raw = data.GetRawPoints(k);
                ASSERT_EQ(raw->GetNumPoints(), half->GetNumPoints()) << "slice " << k;
                for (int i = 0; i < raw->GetNumPoints(); ++i) {
                    // Exact equality is intended. Points must come in the same order and from the
                    // same float operations as in the plain cut, so a faster search inside
                    // SliceCloud may not reorder points or rearrange the arithmetic.
                    EXPECT_EQ(raw->GetPointObject(i)->x, half->GetPointObject(i)->x);
                    EXPECT_EQ(raw->GetPointObject(i)->y, half->GetPointObject(i)->y);
                    EXPECT_EQ(raw->GetPointObject(i)->z, half->GetPointObject(i)->z);
                }
            }
        }
    }
}

TEST(CKP_SliceDataSlicing, OnPlanePointsReachASliceOnlyBesideOffPlanePoints)
{
    // Plane 0 of two slices is y = 0; these points lie exactly on it.
    const std::vector<float> onPlane = {1.0f,  0.0f, 0.0f, 1.0f,  0.0f, 1.0f, 1.0f,  0.0f, 2.0f,
                                        -1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.0f, 2.0f};
    struct Case {
        const char* name;
        bool withOffPlanePoint;
        // Expected count in each of the two slices: three of the on-plane points have x = 1 and go
        // to slice 0, the three with x = -1 go to slice 1.
        int pointsPerSlice;
    };
    for (const Case& c : {Case{"on-plane only", false, 0}, Case{"one point off the plane", true, 3}}) {
        SCOPED_TRACE(c.name);
        std::vector<float> xyz = onPlane;
        if (c.withOffPlanePoint)
            xyz.insert(xyz.end(), {5.0f, 0.01f, 9.0f});
        // The additional point at (5, 0.01, 9) is inside the band of 0.05 but much farther than
        // 0.1 from the others. It adds no crossing of its own, so its mere presence lets the
        // on-plane points through and the counts are 3, not 4.
        const auto cloud = Cloud(xyz);
        CKP_SliceData data;
        const int32_t result = data.SliceCloud(cloud.get(), 2, 0.05f);
        ASSERT_EQ(data.GetNumSlices(), 2);
        // Three points per half are just enough for success, while empty halves give -1.
        EXPECT_EQ(result, c.pointsPerSlice >= 3 ? 0 : -1);
        EXPECT_EQ(data.GetRawPoints(0)->GetNumPoints(), c.pointsPerSlice);
        EXPECT_EQ(data.GetRawPoints(1)->GetNumPoints(), c.pointsPerSlice);
    }
}

TEST(CKP_SliceDataSlicing, CutAddsTheCrossingsOfOppositePartnersWithinTwiceTheHalfWidth)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float normal[3] = {0.0f, 1.0f, 0.0f};
    struct Case {
        const char* name;
        std::vector<float> xyz;
        int crossings;
        // Expected position of the crossing, read just for cases with one crossing.
        float x;
    };
    // With a half width of 0.5 partners may be 1.0 apart. The third pair is about 1.10 apart and
    // fails on that. The fourth is just 0.80 apart and fails because its first point is 0.6 off
    // the plane, outside the band.
    const Case cases[] = {
        // Both partners give the crossing at x = 1.2 (0.4 of the way).
        {"opposite pair", {1.0f, -0.02f, 0.0f, 1.5f, 0.03f, 0.0f}, 1, 1.2f},
        {"same side", {1.0f, 0.02f, 0.0f, 1.5f, 0.03f, 0.0f}, 0, 0.0f},
        {"partner too far", {1.0f, -0.02f, 0.0f, 2.1f, 0.03f, 0.0f}, 0, 0.0f},
        {"outside the band", {1.0f, -0.6f, 0.0f, 1.5f, 0.03f, 0.0f}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cloud = Cloud(c.xyz);
        CKP_SliceData data;
        CKP_PointCloud out(true);
        data.CutCloudWithPlane(cloud.get(), &out, origin, normal, 0.5f);
        // Both points of the pair lead to the same crossing, yet it has to appear once in the
        // output.
        ASSERT_EQ(out.GetNumPoints(), c.crossings);
        if (c.crossings == 1) {
            EXPECT_NEAR(out.GetPointObject(0)->x, c.x, 1e-5f);
            EXPECT_NEAR(out.GetPointObject(0)->y, 0.0f, 1e-6f);
        }
        // The input keeps its points and tags.
        for (int i = 0; i < cloud->GetNumPoints(); ++i)
            EXPECT_EQ(cloud->GetPointObject(i)->m_nTag, 0);
    }
}

TEST(CKP_SliceDataSlicing, OppositeNeighbourNeedsASideMark)
{
    auto nearCloud = Cloud({1.0f, -0.02f, 0.0f, 1.5f, 0.03f, 0.0f, 1.1f, 0.01f, 0.0f});
    // The tags stand for the side of the plane: 1 and -1 are opposite sides and 0 is no side. They
    // are set by hand here because FindOppositeNeighbour reads them and does not work them out.
    nearCloud->GetPointObject(0)->m_nTag = 1;
    nearCloud->GetPointObject(1)->m_nTag = -1;
    nearCloud->GetPointObject(2)->m_nTag = 0;
    nearCloud->ComputeBoundingBox();
    CKP_SliceData data;
    CKP_Point* partner = nullptr;
    // Point 2 is the nearest to point 0, about 0.10 away, but has no side. The search has to pass
    // over it and take point 1, about 0.50 away on the opposite side.
    EXPECT_EQ(data.FindOppositeNeighbour(nearCloud.get(), nearCloud->GetGrid(), 0, 1.0f, partner), 1);
    EXPECT_EQ(partner, nearCloud->GetPointObject(1));
    // A point without a side has no opposite. The result is then 255, and the partner is set to
    // null even though the call before left a valid pointer in it.
    EXPECT_EQ(data.FindOppositeNeighbour(nearCloud.get(), nearCloud->GetGrid(), 2, 1.0f, partner), 255);
    EXPECT_EQ(partner, nullptr);
    // The radius of 0.4 is shorter than the 0.50 to point 1, so nothing is found although an
    // opposite point exists.
    EXPECT_EQ(data.FindOppositeNeighbour(nearCloud.get(), nearCloud->GetGrid(), 0, 0.4f, partner), 255);
}

// ---- frames -------------------------------------------------------------------

TEST(CKP_SliceDataFrames, RoundTripAndTheMappingOfLevelDirections)
{
    struct Case {
        float d[3];
        bool level;      // g = 0: u = -Z, v = -f X + e Y, w = e X + f Y
        bool identity;   // g^2 within (0.999999, 1.00001)
    };
    // Completes (0.3, 0.4, s) to a unit vector: 0.09 + 0.16 + 0.75 = 1.
    const float s = std::sqrt(0.75f);
    // The last direction is tilted slightly off the axis, yet its g^2 is about 0.9999994 and falls
    // within the identity range, so the points have to stay exactly as they are.
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, true, false},          {{0.6f, -0.8f, 0.0f}, true, false},
        {{-0.8f, -0.6f, 0.0f}, true, false},        {{0.3f, 0.4f, s}, false, false},
        {{0.0f, 0.0f, 1.0f}, false, true},          {{0.0f, 0.0f, -1.0f}, false, true},
        {{0.0007f, 0.0f, 0.9999997f}, false, true},
    };
    const std::vector<float> world = {1.0f, 2.0f, 3.0f, -2.0f, 0.5f, -1.5f, 0.25f, -3.0f, 4.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d[0] << " " << c.d[1] << " " << c.d[2]);
        const auto cloud = Cloud(world);
        CKP_SliceData data;
        data.WorldToSlice(cloud.get(), c.d);
        float box[6];
        // The box is read straight after the change of frame and compared below with limits taken
        // from the moved points: WorldToSlice has to refresh it, as a box of the old coordinates
        // would mislead later users.
        cloud->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (int i = 0; i < 3; ++i) {
            const CKP_Point* p = cloud->GetPointObject(i);
            const float X = world[3 * i], Y = world[3 * i + 1], Z = world[3 * i + 2];
            const float q[3] = {p->x, p->y, p->z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], q[a]);
                hi[a] = std::max(hi[a], q[a]);
            }
            if (c.level) {
                // For the direction (0.6, -0.8, 0) the point (1, 2, 3) goes to x = -3, y = 0.8 +
                // 1.2 = 2 and z = 0.6 - 1.6 = -1.
                EXPECT_NEAR(p->x, -Z, 1e-5f);
                EXPECT_NEAR(p->y, -c.d[1] * X + c.d[0] * Y, 1e-5f);
                EXPECT_NEAR(p->z, c.d[0] * X + c.d[1] * Y, 1e-5f);
            }
            if (c.identity) {
                // Exact comparison, since near the axis direction the coordinates must not be
                // touched at all, not even by rounding.
                EXPECT_EQ(p->x, X);
                EXPECT_EQ(p->y, Y);
                EXPECT_EQ(p->z, Z);
            }
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_FLOAT_EQ(box[2 * a], lo[a]);
            EXPECT_FLOAT_EQ(box[2 * a + 1], hi[a]);
        }
        data.SliceToWorld(cloud.get(), c.d);
        for (int i = 0; i < 3; ++i) {
            const CKP_Point* p = cloud->GetPointObject(i);
            EXPECT_NEAR(p->x, world[3 * i], 1e-5f);
            EXPECT_NEAR(p->y, world[3 * i + 1], 1e-5f);
            EXPECT_NEAR(p->z, world[3 * i + 2], 1e-5f);
        }
    }
}

TEST(CKP_SliceDataFrames, OrientSlicesMakesEverySliceRunInIncreasingX)
{
    CKP_SliceData data;
    data.m_Slices.push_back(RawSlice({3.0f, 0.0f, 1.0f, 1.0f, 2.0f, 5.0f}));
    data.m_Slices.push_back(RawSlice({0.0f, 0.0f, 5.0f, 1.0f, 2.0f, 5.0f}));
    data.m_Slices.push_back(RawSlice({}));
    data.m_Slices.push_back(RawSlice({4.0f, 1.0f, 4.0f, 2.0f}));
    data.OrientSlices();
    // A slice is reversed as a whole, not sorted. The first runs from x = 3 to x = 2 and is turned
    // round, giving x = 2, 1, 3. The second runs from 0 to 2 and stays, although its middle point
    // is at 5. Equal end points and an empty slice are left alone.
    const std::vector<std::vector<float>> firstY = {{5.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 5.0f}, {}, {1.0f, 2.0f}};
    for (size_t k = 0; k < firstY.size(); ++k)
        for (size_t i = 0; i < firstY[k].size(); ++i)
            EXPECT_EQ(data.GetRawPoints(static_cast<int>(k))->GetPointObject(static_cast<int>(i))->y, firstY[k][i])
                << "slice " << k << " point " << i;
}

// ---- analyses -----------------------------------------------------------------

TEST(CKP_SliceDataAnalyses, AverageSpacingCountsEverySliceAndSkipsSlicesWithoutShortSegments)
{
    CKP_SliceData data;
    // Short segments of 0.1 and 0.3 (mean 0.2), and one of 2 above the threshold.
    data.m_Slices.push_back(RawSlice({0.0f, 0.0f, 0.1f, 0.0f, 0.4f, 0.0f, 2.4f, 0.0f}));
    // Only segments above the threshold: adds nothing (no 0 / 0).
    data.m_Slices.push_back(RawSlice({0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 2.0f}));
    // One point: adds nothing, gets no profile.
    data.m_Slices.push_back(RawSlice({1.0f, 1.0f}));
    // Short segments of 0.4 (mean 0.4).
    data.m_Slices.push_back(RawSlice({0.0f, 0.0f, 0.0f, 0.4f, 0.0f, 0.8f}));
    data.AnalyseSlices(0.5f);
    // A slice without short segments has a count of 0. Dividing by it would give a NaN that spoils
    // the average for the whole object.
    EXPECT_TRUE(std::isfinite(data.m_fAvgProfileSpacing));
    // The slice means 0.2 and 0.4 are divided by all four slices, which gives 0.15, not by the two
    // that contributed, which would give 0.3.
    EXPECT_NEAR(data.m_fAvgProfileSpacing, (0.2f + 0.4f) / 4.0f, 1e-6f);
    // A slice with a single point keeps null pointers here, so code that walks the profiles has to
    // check for them.
    EXPECT_EQ(data.m_Slices[2]->m_pProfile, nullptr);
    EXPECT_EQ(data.m_Slices[2]->m_pTurnValues, nullptr);
    EXPECT_TRUE(data.m_Slices[2]->m_Candidates.empty());
    for (int k : {0, 1, 3})
        ASSERT_NE(data.m_Slices[static_cast<size_t>(k)]->m_pProfile, nullptr) << k;
    EXPECT_EQ(data.m_pWorkCloud->GetNumPoints(), 0);
}

TEST(CKP_SliceDataAnalyses, ResamplingMergesGroupsAtTheirMeanWithTheFirstPointsHeight)
{
    CKP_SliceData data;
    // Each point has its own height, so the height of a merged point shows which member of the
    // group it came from.
    auto raw = Cloud({0.0f, 0.0f, 7.0f, 0.1f, 0.0f, 8.0f, 0.2f, 0.3f, 9.0f, 0.3f, 0.2f, 1.0f, 1.0f, 0.0f, 2.0f});
    data.ResampleProfile(raw.get(), 0.25f);
    // Group {0, 0.1} ((0.2, 0.3) lies 0.36 from the group's first point),
    // then {(0.2, 0.3), (0.3, 0.2)}, then {1}.
    const std::vector<std::vector<float>> expected = {{0.05f, 0.0f, 7.0f}, {0.25f, 0.25f, 9.0f}, {1.0f, 0.0f, 2.0f}};
    ASSERT_EQ(data.m_pWorkCloud->GetNumPoints(), 3);
    for (int i = 0; i < 3; ++i) {
        const CKP_Point* p = data.m_pWorkCloud->GetPointObject(i);
        EXPECT_NEAR(p->x, expected[static_cast<size_t>(i)][0], 1e-6f) << i;
        EXPECT_NEAR(p->y, expected[static_cast<size_t>(i)][1], 1e-6f) << i;
        EXPECT_EQ(p->z, expected[static_cast<size_t>(i)][2]) << i;
    }
    // The copy holds new point objects and belongs to the caller. That lets a slice keep its
    // profile while the work cloud is emptied and used again for the next one.
    std::unique_ptr<CKP_PointCloud> copy(data.CopyWorkCloud());
    EXPECT_EQ(copy->GetNumPoints(), 3);
    EXPECT_NE(copy->GetPointObject(0), data.m_pWorkCloud->GetPointObject(0));
    data.m_pWorkCloud->DeleteAllPoints();
}

TEST(CKP_SliceDataAnalyses, TurnValuesTellStraightRunsBendsAndSpikes)
{
    struct Case {
        const char* name;
        std::vector<float> xyz;
        float value;   // of point 1
    };
    // The expected values fit 1 - cos of the turning angle, positive for a right turn and negative
    // otherwise: a right angle gives 1 or -1 and a full reversal -2. A repeated point has a
    // segment without length and gives -1 instead of a division by zero.
    const Case cases[] = {
        {"straight", {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, 0.0f},
        {"left bend", {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 2, 0}, -1.0f},
        {"right bend", {0, 0, 0, 1, 0, 0, 1, -1, 0, 1, -2, 0}, 1.0f},
        {"spike", {0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0}, -2.0f},
        {"repeated point", {0, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cloud = Cloud(c.xyz);
        CKP_SliceData data;
        // The array belongs to the caller and is freed with delete[], hence the array form of
        // unique_ptr. The segment lengths below are handed over the same way.
        std::unique_ptr<float[]> turn(data.ComputeTurnValues(cloud.get()));
        EXPECT_NEAR(turn[1], c.value, 1e-6f);
        EXPECT_EQ(turn[0], -1.0f);
        // Of four points just point 1 gets a measured turn, because the last two keep -1 like the
        // first. The value -1 can thus mean either no measurement or a left turn by a right angle.
        EXPECT_EQ(turn[2], -1.0f);
        EXPECT_EQ(turn[3], -1.0f);
        std::unique_ptr<float[]> lengths(data.ComputeSegmentLengths(cloud.get()));
        EXPECT_NEAR(lengths[0], 1.0f, 1e-6f);
    }
}

TEST(CKP_SliceDataAnalyses, FirstListRulesOnShortProfiles)
{
    struct Case {
        const char* name;
        std::vector<float> ys;
        std::vector<int32_t> candidates;
    };
    // A higher point among the next six rules a candidate out. With five zeros after the 5, the 6
    // sits at index 6 and blocks point 0; with six zeros it sits at index 7, out of reach. The
    // last point of a profile is not listed in these cases, even when it is the highest.
    const Case cases[] = {
        {"rising everywhere", {0, 1, 2, 3, 4}, {}},
        {"last maximum followed by one point", {0, 1, 2, 1}, {2}},
        {"point 0 before six lower points", {5, 0, 0, 0, 0, 0, 0, 6}, {0}},
        {"point 0 before five lower points", {5, 0, 0, 0, 0, 0, 6}, {}},
        {"two shoulders", {5, 0, 0, 0, 0, 0, 0, 6, 1}, {0, 7}},
        {"equal y is not higher", {1, 1, 1, 1, 1, 1, 1, 2, 2}, {0, 7}},
        {"one point", {3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_SliceData data;
        data.m_Slices.push_back(ProfileSlice(c.ys));
        data.FindShoulderCandidates(data.m_Slices[0]);
        EXPECT_EQ(data.m_Slices[0]->m_Candidates, c.candidates);
    }
}

TEST(CKP_SliceDataAnalyses, AnalyseSlicesBuildsProfileTurnValuesAndFirstList)
{
    // All segments above the threshold: no spacing, every raw point its own
    // profile point.
    CKP_SliceData data;
    data.m_Slices.push_back(RawSlice({0, 5, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 6, 8, 1}));
    data.m_Slices.push_back(RawSlice({0, 0, 1, 1}));
    // A leftover entry from an earlier analysis, which AnalyseSlices has to clear rather than keep
    // beside the new results.
    data.m_Slices[0]->m_Candidates2.push_back(4);
    data.AnalyseSlices(0.5f);
    EXPECT_EQ(data.m_fAvgProfileSpacing, 0.0f);
    const CKP_SliceData::OneSlice* slice = data.m_Slices[0];
    ASSERT_EQ(slice->m_pProfile->GetNumPoints(), 9);
    // Point 0 at y = 5 is followed by six zeros, and point 7 at y = 6 by one lower point. These
    // are the two shoulders of the rule test above, now reached from raw points.
    EXPECT_EQ(slice->m_Candidates, (std::vector<int32_t>{0, 7}));
    EXPECT_TRUE(slice->m_Candidates2.empty());
    EXPECT_EQ(slice->m_pTurnValues[0], -1.0f);
    EXPECT_EQ(slice->m_pTurnValues[8], -1.0f);
    EXPECT_NEAR(slice->m_pTurnValues[2], 0.0f, 1e-6f);
    // A two-point slice: a profile, turn values -1 only, no candidates in
    // the second and third analyses.
    const CKP_SliceData::OneSlice* two = data.m_Slices[1];
    ASSERT_NE(two->m_pProfile, nullptr);
    ASSERT_EQ(two->m_pProfile->GetNumPoints(), 2);
    EXPECT_EQ(two->m_pTurnValues[0], -1.0f);
    EXPECT_EQ(two->m_pTurnValues[1], -1.0f);
    // The second and third analyses work on the profile and turn values that AnalyseSlices built,
    // so they have to run after it.
    data.AnalyseSlices2();
    EXPECT_TRUE(two->m_Candidates.empty());
    data.AnalyseSlices3();
    EXPECT_TRUE(two->m_Candidates.empty());
    EXPECT_TRUE(two->m_Candidates2.empty());
}

TEST(CKP_SliceDataAnalyses, BendRulesOfTheSecondAndThirdAnalyses)
{
    struct Case {
        const char* name;
        std::vector<float> ys;
        std::vector<float> turns;
        float spacing;
        std::vector<int32_t> first;    // AnalyseSlices2's rule
        std::vector<int32_t> second;   // AnalyseSlices3's second list
    };
    // With eight points the first rule tests indices 0 and 1, as its last one is 8 - 7 = 1.
    const std::vector<float> flat8(8, 0.0f);
    // The turn values bracket the limits: the first rule accepts 0.02 but not 0.015, the second
    // list accepts 0.05 but not 0.04. A hit at index 0 makes the first rule go on at 2 and the
    // second list at 5. For the second list a higher point counts when it rises by more than the
    // spacing, so a rise of 0.5 with a spacing of 0.5 does not block.
    const Case cases[] = {
        {"bend at 0, flat", flat8, {0.02f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f}, 0.0f, {0}, {}},
        {"bends at 0 and 1: the scan skips 1", flat8, {0.05f, 0.05f, 0, 0, 0, 0, 0, -1}, 0.0f, {0}, {0}},
        {"bend at 1 only", flat8, {0.0f, 0.02f, 0, 0, 0, 0, 0, -1}, 0.0f, {1}, {}},
        {"too weak", flat8, {0.015f, 0.04f, 0, 0, 0, 0, 0, -1}, 0.0f, {1}, {}},
        {"a higher point within five", {0, 0, 0, 0, 0, 1, 0, 0}, {0.05f, 0, 0, 0, 0, 0, 0, -1}, 0.0f, {}, {0}},
        {"a higher point within three", {0, 0, 0, 1, 0, 0, 0, 0}, {0.05f, 0, 0, 0, 0, 0, 0, -1}, 0.0f, {}, {}},
        {"within three but not above the spacing",
         {0, 0, 0, 0.5f, 0, 0, 0, 0},
         {0.05f, 0, 0, 0, 0, 0, 0, -1},
         0.5f,
         {},
         {0}},
        // Point 5 lies past the first rule's last point p - 7.
        {"second list skips five",
         std::vector<float>(11, 0.0f),
         {0.05f, 0.05f, 0.05f, 0, 0, 0.05f, 0.05f, 0, 0, 0, -1},
         0.0f,
         {0, 2},
         {0, 5}},
        {"two points", {0, 0}, {0.5f, -1}, 0.0f, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_SliceData data;
        // Set by hand because AnalyseSlices, which normally computes the spacing, is not run here;
        // the third analysis reads it as its height tolerance.
        data.m_fAvgProfileSpacing = c.spacing;
        data.m_Slices.push_back(ProfileSlice(c.ys, c.turns));
        // A stale entry that AnalyseSlices2 has to remove, although it puts its own results in the
        // first list.
        data.m_Slices[0]->m_Candidates2.push_back(99);
        data.AnalyseSlices2();
        EXPECT_EQ(data.m_Slices[0]->m_Candidates, c.first);
        EXPECT_TRUE(data.m_Slices[0]->m_Candidates2.empty());
        data.AnalyseSlices3();
        // The third analysis has to leave the first list with the same contents and put its own
        // finds in the second.
        EXPECT_EQ(data.m_Slices[0]->m_Candidates, c.first);
        EXPECT_EQ(data.m_Slices[0]->m_Candidates2, c.second);
    }
}

// ---- files --------------------------------------------------------------------

class CKP_SliceDataFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The application object is shared by all tests of the process, so its data path is saved
        // here and put back in TearDown.
        m_saved = CORVAApp::GetCurrent()->m_Settings.m_strDataPath;
        // The folder carries the name of the running test, so the tests of this fixture do not see
        // each other's files. Leftovers of an aborted run are removed before it is created.
        m_folder = std::filesystem::temp_directory_path() /
                   ("slicedata_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_data.m_pMonitor = m_log.Monitor();
        // One slice with a three-point profile and one with a single raw point and no profile, so
        // the written files show how a missing profile is handled.
        m_data.m_Slices.push_back(ProfileSlice({0, 1, 2}));
        m_data.m_Slices.push_back(RawSlice({0, 0}));
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion, so the changed path cannot leak into later
        // tests.
        CORVAApp::GetCurrent()->m_Settings.m_strDataPath = m_saved;
        std::filesystem::remove_all(m_folder);
    }

    // Members are destroyed in reverse order. The capture has to stay ahead of the slice data,
    // which holds a pointer to its monitor.
    orvena::test::LogCapture m_log;
    CKP_SliceData m_data;
    std::filesystem::path m_folder;
    std::string m_saved;
};

// The cloud count and the point count of every cloud of a point-cloud file
// (256-byte banner, int32 count, per cloud int32 n and n xyz floats).
std::vector<int32_t> PointCounts(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(256);
    // If the file is missing or too short the count stays negative, the loop does not run and the
    // empty result fails the comparison.
    int32_t clouds = -1;
    in.read(reinterpret_cast<char*>(&clouds), 4);
    std::vector<int32_t> counts;
    // Checking the stream as well stops the loop on a truncated file, where the count promises
    // more clouds than there are.
    for (int i = 0; i < clouds && in; ++i) {
        int32_t n = 0;
        in.read(reinterpret_cast<char*>(&n), 4);
        counts.push_back(n);
        // Skips the coordinates, three floats of 4 bytes per point: 36 bytes for a cloud of 3
        // points.
        in.seekg(12 * n, std::ios::cur);
    }
    return counts;
}

TEST_F(CKP_SliceDataFiles, WritesProfilesAndRawSlicesIntoTheDataFolder)
{
    CORVAApp::GetCurrent()->m_Settings.m_strDataPath = m_folder.string();
    m_data.m_pApp = CORVAApp::GetCurrent();
    m_data.WriteSlices("slices.pcr");
    // The slice without a profile is an empty cloud.
    EXPECT_EQ(PointCounts(m_folder / "slices.pcr"), (std::vector<int32_t>{3, 0}));
    // The raw points go to a second file whose name is the given one with raw_ in front. Here the
    // slice without a profile does have its one point.
    EXPECT_EQ(PointCounts(m_folder / "raw_slices.pcr"), (std::vector<int32_t>{3, 1}));
    EXPECT_TRUE(m_log.services.ui.Messages().empty());
}

TEST_F(CKP_SliceDataFiles, WritesNothingWithoutADataFolderAndStaysSilentOnOtherFailures)
{
    m_data.m_pApp = CORVAApp::GetCurrent();
    CORVAApp::GetCurrent()->m_Settings.m_strDataPath = "";
    m_data.WriteSlices("slices.pcr");
    EXPECT_FALSE(std::filesystem::exists("/slices.pcr"));
    EXPECT_TRUE(m_log.Contains("no data folder set"));

    // Messages of the first call are dropped so that the check below sees just what the second
    // call logged.
    m_log.Clear();
    // A folder that does not exist makes the write fail. WriteSlices must neither create it nor
    // report the failure in the log or in a message.
    CORVAApp::GetCurrent()->m_Settings.m_strDataPath = (m_folder / "missing").string();
    m_data.WriteSlices("slices.pcr");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "missing"));
    EXPECT_FALSE(m_log.Contains("WriteSlices"));
    EXPECT_TRUE(m_log.services.ui.Messages().empty());
}

// ---- access and parts ---------------------------------------------------------

TEST(CKP_SliceDataParts, NearestProfilePointAndProfileAccess)
{
    CKP_SliceData data;
    data.m_Slices.push_back(ProfileSlice({0, 0, 0, 0}));
    data.m_Slices[0]->m_iPrepLineIndex = 2;
    int32_t index = 0;
    EXPECT_EQ(data.GetProfile(0, index), data.m_Slices[0]->m_pProfile);
    // GetProfile also hands out the slice's prep line index through its second argument,
    // overwriting what the caller had there.
    EXPECT_EQ(index, 2);
    // Halfway between points 1 and 2: the first wins; z does not count.
    CKP_Point* p = data.FindNearestProfilePoint(0, 1.5f, 0.0f, index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(p, data.m_Slices[0]->m_pProfile->GetPointObject(1));
    // The nearest point is found by distance in x and y together: point 3 is 0.4 away in x and
    // point 2 is 0.6, with the same 3.0 in y.
    EXPECT_EQ(data.FindNearestProfilePoint(0, 2.6f, 3.0f, index), data.m_Slices[0]->m_pProfile->GetPointObject(3));
    EXPECT_EQ(index, 3);
    // A slice number past the end or below zero throws instead of reading outside the list of
    // slices.
    EXPECT_THROW(data.FindNearestProfilePoint(1, 0.0f, 0.0f, index), std::out_of_range);
    EXPECT_THROW(data.GetProfile(-1, index), std::out_of_range);
}

TEST(CKP_SliceDataParts, CopyPartTakesTheStartSliceAndAppendsEveryEntry)
{
    CKP_Point a, b, c;
    PrepLinePart from;
    from.m_iStartSlice = 4;
    from.m_Points = {&a, &b};
    from.m_Indices = {7, 8};
    PrepLinePart to;
    to.m_iStartSlice = 1;
    to.m_Points = {&c};
    to.m_Indices = {3};
    CKP_SliceData data;
    // The start slice is replaced while the entries are appended, and entry j of a part stands for
    // the slice j places after its start. The old entry c thus moves from slice 1 to slice 4; for
    // a plain copy the target has to be empty. The pointers are shared, the points are not
    // duplicated.
    data.CopyPart(&from, &to);
    EXPECT_EQ(to.m_iStartSlice, 4);
    EXPECT_EQ(to.m_Points, (std::deque<CKP_Point*>{&c, &a, &b}));
    EXPECT_EQ(to.m_Indices, (std::deque<int32_t>{3, 7, 8}));
}

TEST(CKP_SliceDataParts, SmoothPartFiltersCyclicallyAndSnapsToEachSlicesProfile)
{
    struct Case {
        const char* name;
        std::vector<int> xs;         // profile index (= x) of each entry
        std::vector<int> expected;   // index after smoothing
    };
    // In the second case the median of entry 0 is taken over 1, 9 and 5 and that of entry 5 over
    // 5, 1 and 9. Both give 5, because the first and last entries are neighbours on the closed
    // part.
    const Case cases[] = {
        // Medians 4 4 6 6 6 4, means 4 4.67 5.33 6 5.33 4.67.
        {"ramp", {2, 4, 6, 8, 6, 4}, {4, 5, 5, 6, 5, 5}},
        // The outliers at both ends are removed only with cyclic neighbours.
        {"outliers at the seam", {9, 5, 5, 5, 5, 1}, {5, 5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_SliceData data;
        const int n = static_cast<int>(c.xs.size());
        for (int s = 0; s < n; ++s)
            data.m_Slices.push_back(ProfileSlice(std::vector<float>(11, 0.0f)));
        PrepLinePart part;
        // Starting at slice 2 separates entry numbers from slice numbers: with six slices, entries
        // 4 and 5 belong to slices 0 and 1. Smoothing that ignored the start would pick points
        // from the wrong profiles.
        part.m_iStartSlice = 2;
        for (int j = 0; j < n; ++j) {
            const int s = (2 + j) % n;
            part.m_Points.push_back(
                data.m_Slices[static_cast<size_t>(s)]->m_pProfile->GetPointObject(c.xs[static_cast<size_t>(j)]));
            part.m_Indices.push_back(c.xs[static_cast<size_t>(j)]);
        }
        data.SmoothPart(&part);
        for (int j = 0; j < n; ++j) {
            const int s = (2 + j) % n;
            EXPECT_EQ(part.m_Indices[static_cast<size_t>(j)], c.expected[static_cast<size_t>(j)]) << j;
            // Comparing pointers matters because all profiles have the same coordinates: a point
            // of another slice would look right by its position alone.
            EXPECT_EQ(part.m_Points[static_cast<size_t>(j)],
                      data.m_Slices[static_cast<size_t>(s)]->m_pProfile->GetPointObject(
                          c.expected[static_cast<size_t>(j)]))
                << j;
        }
    }
    // The median is taken for each coordinate by itself. Here x = 2 comes from c and y = 5 from a,
    // so the result need not be one of the input points, which is why smoothing then snaps to the
    // profile.
    CKP_Point a(1.0f, 5.0f, 0.0f), b(3.0f, 4.0f, 0.0f), c(2.0f, 9.0f, 0.0f);
    float x = 0.0f, y = 0.0f;
    CKP_SliceData().MedianOfThree(&a, &b, &c, x, y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 5.0f);
}

// ---- threads ------------------------------------------------------------------

TEST(CKP_SliceDataThreads, SlicingAndAnalysesAreTheSameOnOneAndSixteenThreads)
{
    // Enough points for the planes to run on several threads.
    const auto cloud = Cylinder(3.0f, 4.0f, 0.05f);
    // Radius 3, height 4 and step 0.05 give 376 columns of 81 heights, 30456 points. A smaller
    // cloud could stay on one thread and the comparison would show nothing.
    ASSERT_GE(cloud->GetNumPoints(), 20000);
    // The thread count is a setting of the OpenMP runtime that outlasts this test, so it is kept
    // for restoring.
    const int saved = omp_get_max_threads();
    std::vector<std::vector<float>> runs[2];
    int32_t results[2] = {0, 0};
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(run == 0 ? 1 : 16);
        CKP_SliceData data;
        results[run] = data.SliceCloud(cloud.get(), 80, 0.05f);
        // In profile order (down the height here) for the analyses.
        for (CKP_SliceData::OneSlice* slice : data.m_Slices) {
            std::vector<CKP_Point*> order;
            for (int i = 0; i < slice->m_pRawPoints->GetNumPoints(); ++i)
                order.push_back(slice->m_pRawPoints->GetPointObject(i));
            // Sorting by falling x makes the slices run against the wanted direction, so
            // OrientSlices has work to do. The stable sort keeps points of equal x in their order,
            // which gives both runs the same input.
            std::stable_sort(order.begin(), order.end(),
                             [](const CKP_Point* a, const CKP_Point* b) { return a->x > b->x; });
            CKP_PointCloud sorted(false);
            for (CKP_Point* p : order)
                sorted.AddPointObject(p);
            // The sorted cloud holds pointers to the slice's own points, so this changes their
            // order without copying them.
            slice->m_pRawPoints->CopyPointPointers(&sorted);
        }
        data.OrientSlices();
        int rawPoints = 0;
        for (const CKP_SliceData::OneSlice* slice : data.m_Slices)
            rawPoints += slice->m_pRawPoints->GetNumPoints();
        // Enough raw points for the first analysis to run on several threads.
        EXPECT_GE(rawPoints, 4000);
        data.AnalyseSlices(0.2f);
        std::vector<std::vector<int32_t>> second;
        for (CKP_SliceData::OneSlice* slice : data.m_Slices)
            second.push_back(slice->m_Candidates);
        // The third analysis replaces candidate lists, so those of the first analysis are copied
        // before this call and compared as well.
        data.AnalyseSlices3();
        runs[run].push_back({data.m_fAvgProfileSpacing});
        for (size_t k = 0; k < data.m_Slices.size(); ++k) {
            const CKP_SliceData::OneSlice* slice = data.m_Slices[k];
            std::vector<float> values;
            for (const CKP_PointCloud* cloudOf : {slice->m_pRawPoints, slice->m_pProfile})
                for (int i = 0; i < cloudOf->GetNumPoints(); ++i) {
                    const CKP_Point* p = cloudOf->GetPointObject(i);
                    values.insert(values.end(), {p->x, p->y, p->z});
                }
            values.insert(values.end(), slice->m_Direction, slice->m_Direction + 3);
            // The turn values have one entry per profile point. Reading them here relies on every
            // slice having a profile, which a slice with a single raw point would not have.
            values.insert(values.end(), slice->m_pTurnValues, slice->m_pTurnValues + slice->m_pProfile->GetNumPoints());
            for (const std::vector<int32_t>* list :
                 {static_cast<const std::vector<int32_t>*>(&second[k]), &slice->m_Candidates, &slice->m_Candidates2})
                for (const int32_t index : *list)
                    values.push_back(static_cast<float>(index));
            runs[run].push_back(values);
        }
    }
    // Restored ahead of the checks, because a failing ASSERT leaves the test at once and would
    // skip it.
    omp_set_num_threads(saved);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    // One vector for the spacing and one for each of the 80 slices.
    ASSERT_EQ(runs[0].size(), 81u);
    EXPECT_GT(runs[0][0][0], 0.0f);
    // The floats are compared exactly, so sums such as the average spacing have to be added in an
    // order that does not depend on the number of threads.
    EXPECT_EQ(runs[0], runs[1]);
}

}   // namespace
