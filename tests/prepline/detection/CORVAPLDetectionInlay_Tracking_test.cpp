// The last stage of the inlay detection on hand-made slices: fold-back
// deletion with its log, the normal tilt limit and the assembled line.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLDetectionInlay.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

constexpr float Degree = 3.14159265f / 180.0f;

// Slices 0.1 apart along +x (the guide curve's direction), surface normal
// +z, each tracked point at its slice's origin unless moved.
std::vector<CORVAPLInlaySlice> Row(int n)
{
    std::vector<CORVAPLInlaySlice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPLInlaySlice& s = slices[static_cast<size_t>(i)];
        const float p[3] = {0.1f * static_cast<float>(i), 0.0f, 0.0f}, m[3] = {0, 0, 1}, t[3] = {1, 0, 0};
        CORVAPLDetectionInlay::SetSliceFrame(p, m, t, s.Rotation, s.Translation);
        s.TrackPoint.x = p[0];
        s.TrackPoint.nz = 1.0f;
        s.TrackPoint.tag = 5;   // scratch from the tracker: the stage resets it
    }
    return slices;
}

std::vector<int> Tags(const std::vector<CORVAPLInlaySlice>& slices)
{
    std::vector<int> tags;
    for (const CORVAPLInlaySlice& s : slices)
        tags.push_back(s.TrackPoint.tag);
    return tags;
}

TEST(InlayLineAssembly, FoldBacksAreDeletedAndLogged)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> moved;   // slice, new x of its tracked point
        std::vector<int> tags;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"no fold-back", {}, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {"between slices 2 and 3",
         {{5, 0.25f}},
         {0, 0, 0, 0, 0, -1, 0, 0},
         "Slice 5: PL point deleted by slices  2 ->  3\n"},
        // Slice 3 folds back between 0 and 1 and is deleted; slice 5 between
        // 2 and 3 is then kept, as one of that pair is gone.
        {"pair with a deleted slice",
         {{3, 0.05f}, {5, 0.25f}},
         {0, 0, 0, -1, 0, 0, 0, 0},
         "Slice 3: PL point deleted by slices  0 ->  1\n"},
        // Slices 0 and 1 are never compared.
        {"first two slices", {{1, 0.05f}, {0, 0.25f}}, {0, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CORVAPLDetectionInlay detector;
        detector.m_pMonitor = log.Monitor();
        std::vector<CORVAPLInlaySlice> slices = Row(8);
        for (const auto& [i, x] : c.moved)
            slices[static_cast<size_t>(i)].TrackPoint.x = x;
        detector.RemoveSelfIntersections(slices);
        EXPECT_EQ(Tags(slices), c.tags);
        EXPECT_TRUE(log.Contains("Check self-intersection: "));
        const std::string text = log.Text();
        EXPECT_EQ(text.substr(text.find('\n') + 1), c.log);
    }
}

TEST(InlayLineAssembly, BetweenSlicesNeedsBothPointsNear)
{
    std::vector<CORVAPLInlaySlice> slices = Row(4);
    CORVAPLDetectionInlay detector;
    for (auto& s : slices)
        s.TrackPoint.tag = 0;
    CORVAPt q;
    q.x = 0.15f;
    EXPECT_TRUE(detector.IsBetweenSlices(q, slices[2], slices[1]));
    q.y = 0.99f;
    EXPECT_TRUE(detector.IsBetweenSlices(q, slices[2], slices[1]));
    q.y = 1.0f;
    EXPECT_FALSE(detector.IsBetweenSlices(q, slices[2], slices[1])) << "the distance limit is strict";
    q.y = 0.0f;
    EXPECT_FALSE(detector.IsBetweenSlices(q, slices[1], slices[2])) << "the order of the planes counts";
}

TEST(InlayLineAssembly, NormalsLeaningAlongTheLineAreLimitedToTenDegrees)
{
    // Slice frame of a guide curve along +x with the surface normal +z:
    // local x = -y, local y = z, local z = -x. A normal leaning by `lean`
    // degrees along local +z (world -x) from the local x-y direction `in`.
    struct Case {
        float lean, in;
        float expectedLean;
    };
    for (const Case c : {Case{30, 0, 10}, Case{30, 40, 10}, Case{10, 0, 10}, Case{5, 60, 5}, Case{-30, 0, -30}}) {
        SCOPED_TRACE(c.lean);
        std::vector<CORVAPLInlaySlice> slices = Row(1);
        const float l = c.lean * Degree, a = c.in * Degree;
        // local (cos l cos a, cos l sin a, sin l) in world coordinates.
        CORVAPt& p = slices[0].TrackPoint;
        p.nx = -std::sin(l);
        p.ny = -std::cos(l) * std::cos(a);
        p.nz = std::cos(l) * std::sin(a);
        CORVAPLDetectionInlay detector;
        detector.LimitNormalTilt(slices);
        const float localX = -p.ny, localY = p.nz, localZ = -p.nx;
        EXPECT_NEAR(std::asin(localZ) / Degree, c.expectedLean, 1e-3f);
        EXPECT_NEAR(std::atan2(localY, localX) / Degree, c.in, 1e-3f) << "the in-plane direction stays";
        EXPECT_NEAR(localX * localX + localY * localY + localZ * localZ, 1.0f, 1e-5f);
    }
}

TEST(InlayLineAssembly, LineHoldsTheKeptPointsInSliceOrder)
{
    // A ring of 40 slices on a circle of radius 3 in the plane z = 0 of a
    // flat cloud; slice 10 folds back between slices 6 and 7.
    const int n = 40;
    std::vector<CORVAPLInlaySlice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
        const float p[3] = {3.0f * std::cos(a), 3.0f * std::sin(a), 0.0f}, m[3] = {0, 0, 1};
        const float t[3] = {-std::sin(a), std::cos(a), 0.0f};
        CORVAPLDetectionInlay::SetSliceFrame(p, m, t, slices[static_cast<size_t>(i)].Rotation,
                                             slices[static_cast<size_t>(i)].Translation);
        CORVAPt& q = slices[static_cast<size_t>(i)].TrackPoint;
        q.x = p[0];
        q.y = p[1];
        q.nz = 1.0f;
    }
    const float a = 2.0f * 3.14159265f * 6.5f / static_cast<float>(n);
    slices[10].TrackPoint.x = 3.0f * std::cos(a);
    slices[10].TrackPoint.y = 3.0f * std::sin(a);
    CObjPtCloud plate;
    for (int i = -40; i <= 40; ++i)
        for (int j = -40; j <= 40; ++j) {
            CORVAPt p;
            p.x = 0.1f * static_cast<float>(i);
            p.y = 0.1f * static_cast<float>(j);
            p.nz = 1.0f;
            plate.AddPoint(p);
        }
    plate.ComputeBoundingBox();
    CObjPtCloud line;
    line.AddPoint(CORVAPt{});   // the line is appended to, never cleared
    CORVAPLDetectionInlay detector;
    ASSERT_EQ(detector.AssemblePrepLine(plate, slices, line), 0);
    ASSERT_EQ(line.GetNumPoints(), 1 + n - 1);
    EXPECT_EQ(slices[10].SmoothPoint.tag, -1);
    EXPECT_FLOAT_EQ(slices[10].SmoothPoint.x, slices[10].TrackPoint.x) << "a deleted slice keeps its tracked point";
    for (int k = 1; k < line.GetNumPoints(); ++k) {
        const CORVAPt& p = line.m_vPoints[static_cast<size_t>(k)];
        const int slice = k - 1 < 10 ? k - 1 : k;
        EXPECT_EQ(p.tag, 0);
        EXPECT_NEAR(p.z, 0.0f, 1e-4f) << "laid onto the plate";
        // Away from the gap the median moves a point by at most 0.04 on this
        // circle, the mean by 0.06.
        const CORVAPt& t = slices[static_cast<size_t>(slice)].TrackPoint;
        EXPECT_LT(std::hypot(p.x - t.x, p.y - t.y), slice == 9 || slice == 11 ? 0.15f : 0.1f) << slice;
        EXPECT_FLOAT_EQ(slices[static_cast<size_t>(slice)].SmoothPoint.x, p.x);
    }
}

}   // namespace
