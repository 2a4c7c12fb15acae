/*
 * Takes CCastTelCrown through six build steps, from the inner crown to the finished crown with its
 * band, and checks spacing, wall thickness, solidity and independence from the thread count. The
 * OffsetPath constructor runs the chain, feeding each step with the output of earlier ones and
 * stopping at the first nonzero result. Four tests read one shared run, while the thread test
 * makes its own two. A test that measures a mesh first asserts the result of the step that fills
 * it.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/SolidChecks.h"
#include "support/TelescopicStump.h"

namespace {

using orvena::test::TelescopicStump;

constexpr float LateralSpacing = 0.0f;
constexpr float TransitionalSpacing = 0.02f;
constexpr float OcclusalSpacing = 0.04f;
constexpr float AreaHeight = 1.0f;

// Everything the offset path makes, from the stump and its margin line to
// the crown with its band.
struct OffsetPath {
    orvena::test::TelescopicAreas areas = orvena::test::MakeTelescopicAreas();
    CCastTelCrown crown;
    CObjTriMesh inner, cap, minWall, offsetSurface, offsetCrown, band, finished;
    CObjPtCloud limit, minWallBorder, border, bandLine;
    std::vector<float> minField;
    // A step that was not reached keeps its -1, so a stopped chain fails the later checks too.
    int innerResult = -1, limitResult = -1, minWallResult = -1, offsetResult = -1, bandResult = -1, finishResult = -1;

    OffsetPath()
    {
        if (areas.result != 0)
            return;
        innerResult = crown.BuildInnerCrown(areas.preparation, areas.occlusalLine, areas.lateralLine, LateralSpacing,
                                            TransitionalSpacing, OcclusalSpacing, 0.0f, inner, cap);
        if (innerResult != 0)
            return;
        limitResult = crown.BuildLimitLine(inner, areas.marginLine, AreaHeight, limit);
        if (limitResult != 0)
            return;
        // minField is filled here and read by the offset step, so this order must stay.
        minWallResult = crown.BuildMinWallThickness(inner, limit, 0.3f, 0.2f, minField, minWallBorder, minWall);
        if (minWallResult != 0)
            return;
        offsetResult = crown.BuildOffsetCrown(inner, limit, 0.35f, 0.15f, minField, border, offsetSurface, offsetCrown);
        if (offsetResult != 0)
            return;
        crown.m_fBandMaxWidth = 1.5f;
        crown.m_fBandMinAngle = -1.0f;
        crown.m_fBandMaxAngle = 1.0f;
        bandResult = crown.BuildLingualBand(offsetSurface, border, 0.5f, 0.0f, AreaHeight, bandLine, band);
        if (bandResult != 0)
            return;
        // The finish step works on a copy, so inner keeps the vertices that the tests pair with
        // minField by index.
        CObjTriMesh innerCopy = inner;
        finishResult = crown.BuildCrownWithBand(areas.baseBody, innerCopy, offsetSurface, band, finished);
    }
};

// Built on the first call and kept for the whole process. The reference is mutable because
// DistanceTo needs a non-const mesh.
OffsetPath& SharedPath()
{
    static OffsetPath path;
    return path;
}

// The result is capped: with no triangle found within reach, it is reach itself. A miss at reach
// 1.0 therefore fails the check against 0.04.
float DistanceTo(CObjTriMesh& mesh, const CORVAPt& p, float reach)
{
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(3.0f * mesh.GetAverageEdgeLength());
    float s = 0.0f, t = 0.0f, d = 0.0f;
    int location = 0;
    const float at[3] = {p.x, p.y, p.z};
    return grid->FindNearestTriangle(at, reach, s, t, d, location, false) ? d : reach;
}

// The triangles as a sorted list of corner triples, each turned to start
// at its smallest corner (the orientation kept).
std::vector<std::array<float, 9>> TriangleSet(const CObjTriMesh& mesh)
{
    std::vector<std::array<float, 9>> set;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        std::array<std::array<float, 3>, 3> c;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))];
            c[static_cast<size_t>(k)] = {p.x, p.y, p.z};
        }
        // Turning keeps the winding: (B, C, A) with A smallest becomes (A, B, C), while the
        // flipped (A, C, B) stays different.
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        set.push_back({c[0][0], c[0][1], c[0][2], c[1][0], c[1][1], c[1][2], c[2][0], c[2][1], c[2][2]});
    }
    // Sorting removes the influence of triangle order, and coordinates instead of indices that of
    // vertex numbering.
    std::sort(set.begin(), set.end());
    return set;
}

TEST(CCastTelCrownOffsetPath, EveryStepSucceeds)
{
    const OffsetPath& path = SharedPath();
    ASSERT_EQ(path.areas.result, 0);
    EXPECT_EQ(path.innerResult, 0);
    EXPECT_EQ(path.limitResult, 0);
    EXPECT_EQ(path.minWallResult, 0);
    EXPECT_EQ(path.offsetResult, 0);
    EXPECT_EQ(path.bandResult, 0);
    EXPECT_EQ(path.finishResult, 0);
}

TEST(CCastTelCrownOffsetPath, InnerCrownKeepsTheZoneSpacing)
{
    OffsetPath& path = SharedPath();
    ASSERT_EQ(path.innerResult, 0);
    CObjTriMesh& prep = path.areas.preparation;
    const float cell = 0.75f * prep.GetAverageEdgeLength();
    int top = 0, wall = 0;
    for (const CORVAPt& v : prep.m_vPoints) {
        const float r = std::hypot(v.x, v.y);
        // Only the middle of the top counts, within 1.0 of the axis; vertices between the two
        // zones are skipped.
        if (v.z > TelescopicStump::TopHeight - 0.01f && r < 1.0f) {
            EXPECT_NEAR(DistanceTo(path.inner, v, 1.0f), OcclusalSpacing, 0.02f) << r;
            ++top;
        } else if (v.z > TelescopicStump::ShoulderHeight + 0.2f && v.z < TelescopicStump::ShoulderHeight + 1.0f) {
            // The lateral spacing is 0, so the distance itself must stay below 7.5 % of the
            // average edge length, e.g. 0.015 for edges of 0.2.
            EXPECT_LT(DistanceTo(path.inner, v, 1.0f), 0.1f * cell) << v.z;
            ++wall;
        }
    }
    // Without these counts the test would pass if no vertex fell into a zone.
    EXPECT_GT(top, 5);
    EXPECT_GT(wall, 20);
}

TEST(CCastTelCrownOffsetPath, OffsetCrownIsNowhereThinnerThanTheMinimumWall)
{
    OffsetPath& path = SharedPath();
    ASSERT_EQ(path.offsetResult, 0);
    // The loop below indexes both arrays with i. A minimum of 0.3 there demands a distance of at
    // least 0.28.
    ASSERT_EQ(path.minField.size(), path.inner.m_vPoints.size());
    for (size_t i = 0; i < path.inner.m_vPoints.size(); ++i)
        EXPECT_GE(DistanceTo(path.offsetSurface, path.inner.m_vPoints[i], 2.0f), path.minField[i] - 0.02f) << i;
    EXPECT_EQ(orvena::test::SolidFaults(path.offsetCrown, "offset crown"), "");
}

TEST(CCastTelCrownOffsetPath, FinishedCrownIsASolidAboveTheMargin)
{
    OffsetPath& path = SharedPath();
    ASSERT_EQ(path.finishResult, 0);
    EXPECT_EQ(orvena::test::SolidFaults(path.finished, "finished crown"), "");
    float marginLow = 1e9f;
    for (const CORVAPt& p : path.areas.marginLine.m_vPoints)
        marginLow = std::min(marginLow, p.z);
    for (const CORVAPt& p : path.finished.m_vPoints)
        EXPECT_GE(p.z, marginLow - 0.02f);
    // The band stands out of the crown: the finished crown reaches farther
    // from the axis than the offset surface at the band's height.
    float widest = 0.0f, offsetWidest = 0.0f;
    // Both maxima run over all vertices at any height.
    for (const CORVAPt& p : path.finished.m_vPoints)
        widest = std::max(widest, std::hypot(p.x, p.y));
    for (const CORVAPt& p : path.offsetSurface.m_vPoints)
        offsetWidest = std::max(offsetWidest, std::hypot(p.x, p.y));
    EXPECT_GT(widest, offsetWidest + 0.3f);
}

TEST(CCastTelCrownOffsetPath, OneAndSixteenThreadsGiveTheSameCrown)
{
    const int setting = omp_get_max_threads();
    std::vector<std::array<float, 9>> sets[2];
    const int counts[2] = {1, 16};
    for (int k = 0; k < 2; ++k) {
        omp_set_num_threads(counts[k]);
        // A fresh path for each count; the shared one is built only once, under a single setting.
        const OffsetPath path;
        ASSERT_EQ(path.finishResult, 0) << counts[k];
        sets[k] = TriangleSet(path.finished);
    }
    omp_set_num_threads(setting);
    EXPECT_EQ(sets[0].size(), sets[1].size());
    // Exact comparison without tolerance; EXPECT_TRUE keeps a failure from printing both lists.
    EXPECT_TRUE(sets[0] == sets[1]);
}

}   // namespace
