// Section marks and start alignment of closed lines, the band profile with
// its directions, the band mesh and the rounded profile's value.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/MeshShapes.h"

namespace {

constexpr float Pi = 3.14159265f;

CObjPtCloud MakeLine(const std::vector<std::array<float, 2>>& xy, float z = 0.0f)
{
    CObjPtCloud line;
    for (const auto& [x, y] : xy) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.z = z;
        p.tag = 7;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

// n points counter-clockwise (seen from +Z) on the circle of radius r at height z.
CObjPtCloud MakeCircle(int n, float r, float z, float startAngle = 0.0f)
{
    CObjPtCloud line;
    for (int i = 0; i < n; ++i) {
        const float a = startAngle + 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
        CORVAPt p;
        p.x = r * std::cos(a);
        p.y = r * std::sin(a);
        p.z = z;
        line.AddPoint(p);
    }
    line.ComputeBoundingBox();
    return line;
}

std::vector<int> Tags(const CObjPtCloud& line)
{
    std::vector<int> tags;
    for (const CORVAPt& p : line.m_vPoints)
        tags.push_back(p.tag);
    return tags;
}

TEST(MarkPolylineSectionsTest, MarksTheSegmentStartsWherePassingEachSectionLength)
{
    struct Case {
        const char* what;
        CObjPtCloud line;
        int count;
        std::vector<int> tags;
    };
    // Twenty unit steps round a 5 x 5 square: sections of 20 / 7.
    std::vector<std::array<float, 2>> square;
    for (int i = 0; i < 5; ++i)
        square.push_back({static_cast<float>(i), 0.0f});
    for (int i = 0; i < 5; ++i)
        square.push_back({5.0f, static_cast<float>(i)});
    for (int i = 0; i < 5; ++i)
        square.push_back({5.0f - static_cast<float>(i), 5.0f});
    for (int i = 0; i < 5; ++i)
        square.push_back({0.0f, 5.0f - static_cast<float>(i)});
    std::vector<int> sevenths(20, -1);
    for (const auto& [point, mark] :
         std::vector<std::array<int, 2>>{{0, 0}, {2, 1}, {5, 2}, {8, 3}, {11, 4}, {14, 5}, {17, 6}})
        sevenths[static_cast<size_t>(point)] = mark;
    // Eleven points along x with the closing segment of 10 back: length 20,
    // sections of 2, but the walk ends at 10 and the last point is never marked.
    std::vector<std::array<float, 2>> run;
    for (int i = 0; i <= 10; ++i)
        run.push_back({static_cast<float>(i), 0.0f});
    const std::vector<Case> cases = {
        {"even steps", MakeLine(square), 7, sevenths},
        {"long closing segment", MakeLine(run), 10, {0, -1, 1, -1, 2, -1, 3, -1, 4, -1, -1}},
        {"more sections than points", MakeLine({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 10, {0, 1, 2, -1}},
        {"two points", MakeLine({{0, 0}, {3, 0}}), 10, {0, -1}},
        {"one point keeps its tag", MakeLine({{1, 1}}), 10, {7}},
        {"no point", MakeLine({}), 10, {}},
    };
    CCastTelCrown crown;
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        crown.MarkPolylineSections(c.line, c.count);
        EXPECT_EQ(Tags(c.line), c.tags);
    }
}

TEST(AlignPolylineStartTest, StartsAtTheNearerEndOfTheFootSegmentTheLaterOnATie)
{
    // An octagon on the 4 x 4 square, points 2 apart.
    const std::vector<std::array<float, 2>> octagon = {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}};
    struct Case {
        float x, y;
        int start;
    };
    for (const Case c : {Case{2.2f, 0.1f, 1}, Case{3.0f, 0.0f, 2}, Case{3.5f, -0.2f, 2}, Case{-0.1f, 1.5f, 7},
                         Case{0.0f, 0.4f, 0}, Case{3.0f, 4.5f, 5}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CObjPtCloud line = MakeLine(octagon);
        const CObjPtCloud reference = MakeLine({{c.x, c.y}, {9.0f, 9.0f}});
        CCastTelCrown crown;
        crown.AlignPolylineStart(reference, line);
        ASSERT_EQ(line.GetNumPoints(), 8);
        for (int k = 0; k < 8; ++k) {
            const auto& expected = octagon[static_cast<size_t>((c.start + k) % 8)];
            EXPECT_EQ(line.m_vPoints[static_cast<size_t>(k)].x, expected[0]);
            EXPECT_EQ(line.m_vPoints[static_cast<size_t>(k)].y, expected[1]);
        }
        // Ten sections on eight points: every point but the last marked.
        EXPECT_EQ(Tags(line), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, -1}));
    }
}

TEST(AlignPolylineStartTest, EmptyLineOrReferenceChangesNoOrder)
{
    CCastTelCrown crown;
    CObjPtCloud empty;
    crown.AlignPolylineStart(MakeLine({{1, 1}}), empty);
    EXPECT_EQ(empty.GetNumPoints(), 0);

    CObjPtCloud line = MakeLine({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    crown.AlignPolylineStart(CObjPtCloud(), line);
    ASSERT_EQ(line.GetNumPoints(), 4);
    EXPECT_EQ(line.m_vPoints[0].x, 0.0f);
    EXPECT_EQ(line.m_vPoints[1].x, 2.0f);
    EXPECT_EQ(line.m_vPoints[1].y, 0.0f);
    EXPECT_EQ(Tags(line), (std::vector<int>{0, 1, 2, -1}));
}

TEST(BandProfileTest, ResamplesAtAFifthWithTruncatedMicrometreWidths)
{
    struct Case {
        float width;
        int tag;
    };
    for (const Case c : {Case{0.8f, 800}, Case{0.1237f, 123}, Case{0.0009f, 0}, Case{1.9999f, 1999}}) {
        SCOPED_TRACE(c.width);
        CCastTelCrown crown;
        crown.m_nDragIndex = 5;
        CObjPtCloud profile;
        ASSERT_EQ(crown.ResampleBandProfile(MakeCircle(37, 3.0f, 1.0f), c.width, 0.25f, profile), 0);
        // The 37-gon's length over 0.2, rounded up.
        const float length = 37.0f * 2.0f * 3.0f * std::sin(Pi / 37.0f);
        EXPECT_EQ(profile.GetNumPoints(), static_cast<int>(std::ceil(length / 0.2f)));
        for (const CORVAPt& p : profile.m_vPoints)
            ASSERT_EQ(p.tag, c.tag);
        EXPECT_EQ(crown.m_vBandAngle, std::vector<float>(static_cast<size_t>(profile.GetNumPoints()), 0.25f));
        EXPECT_EQ(crown.m_nDragIndex, -1);
    }
}

TEST(BandProfileTest, DirectionsLieAcrossTheLineTiltedByTheInclination)
{
    // A counter-clockwise line: (0, 0, 1) x tangent points to the axis. The
    // resampled line's short closing step turns the smoothed directions a
    // little near the seam. The circle is wide: averaging unit directions
    // that fan out round a tight curve and normalising them again steepens
    // the tilt (at radius 3 an inclination of 0.5 leans 0.52 instead of 0.43).
    for (const float inclination : {0.0f, 0.5f, -0.3f}) {
        SCOPED_TRACE(inclination);
        CCastTelCrown crown;
        CObjPtCloud profile;
        ASSERT_EQ(crown.ResampleBandProfile(MakeCircle(2000, 30.0f, 1.0f, 0.1f), 0.5f, inclination, profile), 0);
        ASSERT_EQ(crown.ComputeBandDirections(profile), 0);
        // Elevation atan(atan(inclination)) over the horizontal, which points to the axis.
        const float elevation = std::atan(std::atan(inclination));
        for (const CORVAPt& p : profile.m_vPoints) {
            const float horizontal = std::hypot(p.nx, p.ny);
            ASSERT_NEAR(std::hypot(horizontal, p.nz), 1.0f, 1e-5f);
            ASSERT_NEAR(std::atan2(p.nz, horizontal), elevation, 5e-3f);
            const float inward = std::atan2(-p.y, -p.x);
            ASSERT_NEAR(std::remainder(std::atan2(p.ny, p.nx) - inward, 2.0f * Pi), 0.0f, 0.03f);
        }
        // Positions stay.
        CObjPtCloud again;
        crown.ResampleBandProfile(MakeCircle(2000, 30.0f, 1.0f, 0.1f), 0.5f, inclination, again);
        for (size_t i = 0; i < again.m_vPoints.size(); ++i)
            ASSERT_EQ(profile.m_vPoints[i].x, again.m_vPoints[i].x);
    }
}

TEST(BandMeshTest, StripOutAlongTheDirectionsClosedDownToTheBandLine)
{
    CCastTelCrown crown;
    // The profile at height 1 on radius 3, directions outward, widths 0.5
    // except one of 0; the band line below on radius 3.5 as the band step
    // leaves it (reversed).
    CObjPtCloud profile = MakeCircle(60, 3.0f, 1.0f);
    for (CORVAPt& p : profile.m_vPoints) {
        const float r = std::hypot(p.x, p.y);
        p.nx = p.x / r;
        p.ny = p.y / r;
        p.nz = 0.0f;
        p.tag = 500;
    }
    profile.m_vPoints[7].tag = 0;
    crown.m_BandLine = MakeCircle(70, 3.5f, 0.0f);
    crown.m_BandLine.ReverseOrder();

    CObjTriMesh band;
    ASSERT_EQ(crown.BuildBandMesh(profile, band), 0);
    const int n = 60;
    ASSERT_GE(band.GetNumPoints(), 2 * n);
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = band.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& q = band.m_vPoints[static_cast<size_t>(n + i)];
        EXPECT_EQ(p.x, profile.m_vPoints[static_cast<size_t>(i)].x);
        EXPECT_EQ(p.tag, profile.m_vPoints[static_cast<size_t>(i)].tag);
        const float width = i == 7 ? 0.0f : 0.5f;
        EXPECT_NEAR(std::hypot(q.x, q.y), 3.0f + width, 1e-5f);
        EXPECT_EQ(q.z, 1.0f);
        EXPECT_EQ(q.tag, 0);
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const CORVAMeshTri& a = band.m_vTriangles[static_cast<size_t>(2 * i)];
        const CORVAMeshTri& b = band.m_vTriangles[static_cast<size_t>(2 * i + 1)];
        EXPECT_EQ((std::array<int, 3>{a.i0, a.i1, a.i2}), (std::array<int, 3>{i, n + j, n + i}));
        EXPECT_EQ((std::array<int, 3>{b.i0, b.i1, b.i2}), (std::array<int, 3>{i, j, n + j}));
    }
    // The closing band: one triangle per point of its two lines, and the
    // whole an oriented sheet.
    EXPECT_EQ(band.m_vTriangles.size(), static_cast<size_t>(2 * n + n + 70));
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(band);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold) << check.Describe();
}

TEST(BandMeshTest, WithoutABandLineTheStripStaysAndTheCallFails)
{
    CCastTelCrown crown;
    CObjPtCloud profile = MakeCircle(30, 3.0f, 1.0f);
    for (CORVAPt& p : profile.m_vPoints) {
        p.nx = 1.0f;
        p.tag = 300;
    }
    CObjTriMesh band;
    EXPECT_EQ(crown.BuildBandMesh(profile, band), -1);
    EXPECT_EQ(band.GetNumPoints(), 60);
    EXPECT_EQ(band.m_vTriangles.size(), 60u);
}

TEST(RoundedProfileTest, ValuesInsideAndBeyondTheProfile)
{
    struct Case {
        double sum;
        int count;
        double height;
        double value;
    };
    // Exact in binary, so that the profile's ends are met exactly.
    const double h = 0.5;
    for (const Case c : {
             Case{1.0, 0, h, -1.0},              // no neighbours
             Case{0.0, 5, h, 0.0},               // zero sum
             Case{0.24 * 4, 4, h, 0.0},          // mean below half the height
             Case{0.5 * h * 4, 4, h, 0.5 * h},   // the profile's foot
             Case{h * 3, 3, h, h},               // the profile's top
             Case{1.5 * h * 2, 2, h, 0.5 * h},   // the profile's end
             Case{1.6 * h * 2, 2, h, 0.0},       // beyond: the root's argument is negative
             Case{100.0, 2, h, 0.0},             // far beyond
             Case{1.0, 2, 0.0, 0.0},             // no height
         }) {
        SCOPED_TRACE(testing::Message() << c.sum << " / " << c.count << ", " << c.height);
        const double value = CCastTelCrown::RoundedProfileValue(c.sum, c.count, c.height);
        EXPECT_FALSE(std::isnan(value));
        EXPECT_NEAR(value, c.value, 1e-12);
    }
    // Between foot and top the circle's arc: C = 0.75 gives 0.5 + sqrt(0.1875).
    EXPECT_NEAR(CCastTelCrown::RoundedProfileValue(0.75 * h, 1, h), h * (0.5 + std::sqrt(0.1875)), 1e-12);
}

}   // namespace
