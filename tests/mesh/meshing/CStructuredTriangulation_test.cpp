// Slice-contour triangulation: the steps of one strip (shorter triangle, ties
// on B, the run limit), the corner order of a triangle, the whole stump as one
// oriented disc bordered by the prep line, corrections that rebuild only the
// strips beside the changed slices (against a full rebuild), and refusals of
// entries and slices that do not fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mesh/meshing/CStructuredTriangulation.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "support/MeshShapes.h"
#include "support/StumpSlices.h"

namespace {

using orvena::test::SlicePoint;
using Contour = std::vector<SlicePoint>;

constexpr float kAxisPoint[3] = {0.0f, 0.0f, 0.0f};
constexpr float kAxisZ[3] = {0.0f, 0.0f, 1.0f};

Contour Line(float x, float yStep, int count)
{
    Contour c;
    for (int k = 0; k < count; ++k)
        c.push_back({x, yStep * static_cast<float>(k), 0.0f});
    return c;
}

// The steps of a strip read back from its triangles: a step on A has its
// third point (corner B after the reordering) on slice 0, a step on B on
// slice 1; the top triangle has the pole there.
std::string Steps(const CStructuredTriangulation& st, const CObjTriangCloud& T, const CSTLDuplexPoint* pole)
{
    std::string steps;
    for (int t = 0; t < T.GetNumTriangles(); ++t) {
        const CSTLDuplexPoint* third = T.GetTriangle(t)->pB;
        if (third == pole)
            steps += 'P';
        else
            steps += st.SliceOf(third) == 0 ? 'A' : 'B';
    }
    return steps;
}

TEST(StructuredTriangulationBand, StepsTakeTheShorterTriangleTiesGoToBAndRunsStopAtFour)
{
    struct Row {
        const char* name;
        Contour A, B;
        std::string steps;   // one letter per triangle, P the top
    };
    const Row rows[] = {
        // Every second step is a tie of the two candidates, which B wins.
        {"equal spacing, entries 3 and 3", Line(0, 1, 4), Line(1, 1, 4), "BABABAP"},
        // B's steps would always be longer: after four steps on A one goes to
        // B while it has points left; once B is at its stop A steps on alone.
        {"dense A, sparse B", Line(0, 0.1f, 12), {{1, -6, 0}, {1, -3, 0}, {1, 1.1f, 0}}, "AAAABAAAABAAAP"},
        {"sparse A, dense B", {{0, -6, 0}, {0, -3, 0}, {0, 1.1f, 0}}, Line(1, 0.1f, 12), "BBBBABBBBABBBP"},
        // Steps forced by a contour at its stop neither count nor end a run.
        {"A at its top", Line(0, 1, 1), Line(1, 0.5f, 7), "BBBBBBP"},
        {"B at its top", Line(0, 0.5f, 7), Line(1, 1, 1), "AAAAAAP"},
        {"both at the top", Line(0, 1, 1), Line(1, 1, 1), "P"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStructuredTriangulation st;
        const int32_t a = static_cast<int32_t>(row.A.size()) - 1, b = static_cast<int32_t>(row.B.size()) - 1;
        ASSERT_EQ(st.SetSlices({row.A, row.B, Line(5, 1, 1)}, {a, b, 0}, kAxisPoint, kAxisZ), 0);
        CObjTriangCloud T(0, true);
        auto* pole = new CSTLDuplexPoint(0.5f, -10.0f, 0.0f);
        T.AddPoint(pole);
        EXPECT_EQ(st.TriangulateBand(T, 0, 1, a, b, 0, 0, pole), a + b + 1);
        EXPECT_EQ(Steps(st, T, pole), row.steps);
        // Every contour point from the prep line up is used once.
        EXPECT_EQ(T.GetNumPoints(), 1 + (a + 1) + (b + 1));
    }
}

TEST(StructuredTriangulationBand, TriangleCornersRunP1P3P2WithTheirNormalAndEveryCornerListsIt)
{
    CStructuredTriangulation st;
    ASSERT_EQ(st.SetSlices({Line(0, 1, 4), Line(1, 1, 4), Line(5, 1, 1)}, {3, 3, 0}, kAxisPoint, kAxisZ), 0);
    CObjTriangCloud T(0, true);
    auto* pole = new CSTLDuplexPoint(0.5f, -1.0f, 0.0f);
    T.AddPoint(pole);
    st.TriangulateBand(T, 0, 1, 3, 3, 0, 0, pole);

    // The first step (a tie, so on B) is AddTriangle(A3, B3, B2).
    const CSTLDuplexTriangle* first = T.GetTriangle(0);
    const auto at = [](const CSTLDuplexPoint* p) { return std::array<float, 3>{p->x, p->y, p->z}; };
    EXPECT_EQ(at(first->pA), (std::array<float, 3>{0, 3, 0}));
    EXPECT_EQ(at(first->pB), (std::array<float, 3>{1, 2, 0}));
    EXPECT_EQ(at(first->pC), (std::array<float, 3>{1, 3, 0}));
    float n[3];
    first->GetNormal(n[0], n[1], n[2]);
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    EXPECT_FLOAT_EQ(n[1], 0.0f);
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    // The top triangle is AddTriangle(A0, B0, pole).
    const CSTLDuplexTriangle* top = T.GetTriangle(T.GetNumTriangles() - 1);
    EXPECT_EQ(at(top->pA), (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(top->pB, pole);
    EXPECT_EQ(at(top->pC), (std::array<float, 3>{1, 0, 0}));

    // Each point lists exactly the triangles that use it.
    for (int i = 0; i < T.GetNumPoints(); ++i) {
        const CSTLDuplexPoint* p = T.GetPoint(i);
        int uses = 0;
        for (int t = 0; t < T.GetNumTriangles(); ++t) {
            const CSTLDuplexTriangle* tri = T.GetTriangle(t);
            if (tri->pA == p || tri->pB == p || tri->pC == p) {
                ++uses;
                EXPECT_NE(std::find(p->triangles.begin(), p->triangles.end(), tri), p->triangles.end());
            }
        }
        EXPECT_EQ(static_cast<int>(p->triangles.size()), uses);
    }
}

class StumpTriangulation : public ::testing::Test {
protected:
    static constexpr int kSlices = 12;

    void SetUp() override
    {
        stump = orvena::test::MakeStumpSlices(kSlices, 30);
        ASSERT_EQ(st.SetSlices(stump.contours, stump.prepLine, kAxisPoint, kAxisZ), 0);
        ASSERT_EQ(st.TriangulateSlices(T, st.prepLine), 0);
    }

    // The triangles of a fresh triangulation at the given entries, by the
    // positions of their corners A, B, C.
    using Key = std::array<float, 9>;
    static std::multiset<Key> Keys(const CObjTriangCloud& cloud)
    {
        std::multiset<Key> keys;
        for (int t = 0; t < cloud.GetNumTriangles(); ++t) {
            const CSTLDuplexTriangle* tri = cloud.GetTriangle(t);
            keys.insert({tri->pA->x, tri->pA->y, tri->pA->z, tri->pB->x, tri->pB->y, tri->pB->z, tri->pC->x, tri->pC->y,
                         tri->pC->z});
        }
        return keys;
    }
    std::multiset<Key> FullBuild(const std::vector<int32_t>& entries) const
    {
        CStructuredTriangulation fresh;
        EXPECT_EQ(fresh.SetSlices(stump.contours, entries, kAxisPoint, kAxisZ), 0);
        CObjTriangCloud cloud(0, true);
        EXPECT_EQ(fresh.TriangulateSlices(cloud, entries), 0);
        return Keys(cloud);
    }
    // The strip a triangle belongs to: the slice i of the pair (i, i + 1).
    int StripOf(const CSTLDuplexTriangle& tri) const
    {
        for (int i = 0; i < kSlices; ++i)
            if (st.TriangleJoinsSlices(tri, i, (i + 1) % kSlices))
                return i;
        return -1;
    }

    orvena::test::StumpSlices stump;
    CStructuredTriangulation st;
    CObjTriangCloud T{0, true};
};

TEST_F(StumpTriangulation, StripsFormOneOrientedDiscBorderedByThePrepLineWithThePoleOnTheAxis)
{
    int sum = 0;
    for (int32_t entry : stump.prepLine)
        sum += entry;
    EXPECT_EQ(T.GetNumTriangles(), 2 * sum + kSlices);
    EXPECT_EQ(T.GetNumPoints(), sum + kSlices + 1);
    // The pole is the last point, on the axis at the height of the tops.
    EXPECT_EQ(T.GetPoint(T.GetNumPoints() - 1), st.pole);
    EXPECT_NEAR(st.pole->x, 0.0f, 1e-5f);
    EXPECT_NEAR(st.pole->y, 0.0f, 1e-5f);
    EXPECT_NEAR(st.pole->z, stump.height, 1e-5f);
    float box[6];
    T.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_GE(box[5], st.pole->z);

    const orvena::test::MeshCheck check = orvena::test::CheckMesh(orvena::test::TriangCloudAsMesh(T));
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented)
        << check.Describe();
    // One border edge per strip: from one prep-line point to the next.
    EXPECT_EQ(check.boundaryEdges, kSlices);
    EXPECT_EQ(check.unusedVertices, 0);

    // The last strip joins the last slice to the first.
    int last = 0;
    for (int t = 0; t < T.GetNumTriangles(); ++t)
        last += StripOf(*T.GetTriangle(t)) == kSlices - 1 ? 1 : 0;
    EXPECT_EQ(last, stump.prepLine[kSlices - 1] + stump.prepLine[0] + 1);
}

TEST_F(StumpTriangulation, ACorrectionRebuildsOnlyTheStripsBesideTheChangedSlices)
{
    struct Row {
        const char* name;
        std::vector<std::pair<int, int>> moves;   // slice, new entry
        std::set<int> rebuilt;                    // strips (i, i + 1)
    };
    const Row rows[] = {
        {"slice 5 down", {{5, 27}}, {4, 5}},
        {"slice 5 up to the top", {{5, 0}}, {4, 5}},
        {"slice 0", {{0, 10}}, {kSlices - 1, 0}},
        {"the last slice", {{kSlices - 1, 12}}, {kSlices - 2, kSlices - 1}},
        {"two neighbours", {{3, 15}, {4, 16}}, {2, 3, 4}},
        {"moved back to where it was", {{7, -1}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStructuredTriangulation triangulation;
        ASSERT_EQ(triangulation.SetSlices(stump.contours, stump.prepLine, kAxisPoint, kAxisZ), 0);
        CObjTriangCloud cloud(0, true);
        ASSERT_EQ(triangulation.TriangulateSlices(cloud, triangulation.prepLine), 0);
        // The triangles outside the strips to rebuild, read before the
        // correction deletes the others.
        std::vector<const CSTLDuplexTriangle*> kept;
        for (int t = 0; t < cloud.GetNumTriangles(); ++t) {
            const CSTLDuplexTriangle* tri = cloud.GetTriangle(t);
            bool inRebuilt = false;
            for (int i : row.rebuilt)
                inRebuilt = inRebuilt || triangulation.TriangleJoinsSlices(*tri, i, (i + 1) % kSlices);
            if (!inRebuilt)
                kept.push_back(tri);
        }
        const int pointsBefore = cloud.GetNumPoints();

        for (const auto& [slice, entry] : row.moves)
            triangulation.prepLine[static_cast<size_t>(slice)] = entry < 0 ? stump.prepLine[slice] : entry;
        ASSERT_EQ(triangulation.TriangulateContours(cloud, triangulation.prepLine), 0);
        EXPECT_EQ(triangulation.previousPrepLine, triangulation.prepLine);

        // Same triangles as a fresh build at the new entries.
        EXPECT_EQ(Keys(cloud), FullBuild(triangulation.prepLine));
        // The untouched strips keep their triangles, in order, ahead of the
        // new ones; every new triangle lies in a rebuilt strip.
        ASSERT_GE(cloud.GetNumTriangles(), static_cast<int>(kept.size()));
        for (size_t k = 0; k < kept.size(); ++k)
            EXPECT_EQ(cloud.GetTriangle(static_cast<int>(k)), kept[k]);
        std::set<int> strips;
        for (int t = static_cast<int>(kept.size()); t < cloud.GetNumTriangles(); ++t)
            for (int i = 0; i < kSlices; ++i)
                if (triangulation.TriangleJoinsSlices(*cloud.GetTriangle(t), i, (i + 1) % kSlices))
                    strips.insert(i);
        EXPECT_EQ(strips, row.rebuilt);
        // Points stay, and the cloud is still one disc.
        EXPECT_GE(cloud.GetNumPoints(), pointsBefore);
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(orvena::test::TriangCloudAsMesh(cloud));
        EXPECT_TRUE(check.noDegenerate && check.edgeManifold && check.vertexManifold && check.oriented)
            << check.Describe();
        EXPECT_EQ(check.boundaryEdges, kSlices);
    }
}

TEST_F(StumpTriangulation, RemovingAStripLeavesItsPointsAndUnlistsItsTriangles)
{
    const int strip = stump.prepLine[2] + stump.prepLine[3] + 1;
    const int points = T.GetNumPoints(), triangles = T.GetNumTriangles();
    EXPECT_EQ(st.RemoveBandTriangles(2, 3), strip);
    int marked = 0;
    for (int t = 0; t < T.GetNumTriangles(); ++t) {
        const CSTLDuplexTriangle* tri = T.GetTriangle(t);
        if (tri->GetIndex() != -1)
            continue;
        ++marked;
        EXPECT_EQ(StripOf(*tri), 2);
        for (const CSTLDuplexPoint* corner : {tri->pA, tri->pB, tri->pC})
            EXPECT_EQ(std::find(corner->triangles.begin(), corner->triangles.end(), tri), corner->triangles.end());
    }
    EXPECT_EQ(marked, strip);
    T.DeleteTrianglesWithIndex(-1);
    EXPECT_EQ(T.GetNumPoints(), points);
    EXPECT_EQ(T.GetNumTriangles(), triangles - strip);
}

TEST_F(StumpTriangulation, EntriesOutsideTheContoursOrAnotherCloudChangeNothing)
{
    const int triangles = T.GetNumTriangles(), points = T.GetNumPoints();
    const CSTLDuplexTriangle* first = T.GetTriangle(0);
    std::vector<int32_t> tooFew(stump.prepLine.begin(), stump.prepLine.end() - 1);
    std::vector<int32_t> pastTheEnd = stump.prepLine;
    pastTheEnd[4] = static_cast<int32_t>(stump.contours[4].size());
    std::vector<int32_t> negative = stump.prepLine;
    negative[0] = -1;
    for (const std::vector<int32_t>* entries : {&tooFew, &pastTheEnd, &negative}) {
        EXPECT_EQ(st.TriangulateContours(T, *entries), -1);
        EXPECT_EQ(T.GetNumTriangles(), triangles);
        EXPECT_EQ(T.GetNumPoints(), points);
        EXPECT_EQ(T.GetTriangle(0), first);
    }
    EXPECT_EQ(st.previousPrepLine, stump.prepLine);
    CObjTriangCloud other(0, true);
    std::vector<int32_t> moved = stump.prepLine;
    moved[1] -= 1;
    EXPECT_EQ(st.TriangulateContours(other, moved), -1);
    EXPECT_EQ(other.GetNumTriangles(), 0);
    // No second first triangulation over the same links.
    EXPECT_EQ(st.TriangulateSlices(T, st.prepLine), -1);
    EXPECT_EQ(T.GetNumTriangles(), triangles);
}

TEST(StructuredTriangulation, RefusesSlicesThatCannotGoRoundTheAxis)
{
    const orvena::test::StumpSlices stump = orvena::test::MakeStumpSlices(6, 10);
    const float noDirection[3] = {0.0f, 0.0f, 0.0f};
    const float nanPoint[3] = {std::nanf(""), 0.0f, 0.0f};
    struct Row {
        const char* name;
        std::vector<Contour> slices;
        std::vector<int32_t> entries;
        const float* point;
        const float* direction;
    };
    auto withEmpty = stump.contours;
    withEmpty[2].clear();
    auto withNan = stump.contours;
    withNan[1][3][2] = std::nanf("");
    auto pastTheEnd = stump.prepLine;
    pastTheEnd[5] = static_cast<int32_t>(stump.contours[5].size());
    const Row rows[] = {
        {"two slices", {stump.contours[0], stump.contours[3]}, {2, 2}, kAxisPoint, kAxisZ},
        {"an entry short", stump.contours, {stump.prepLine.begin(), stump.prepLine.end() - 1}, kAxisPoint, kAxisZ},
        {"an entry past its contour", stump.contours, pastTheEnd, kAxisPoint, kAxisZ},
        {"an empty contour", withEmpty, stump.prepLine, kAxisPoint, kAxisZ},
        {"a point not a number", withNan, stump.prepLine, kAxisPoint, kAxisZ},
        {"no axis direction", stump.contours, stump.prepLine, kAxisPoint, noDirection},
        {"no axis point", stump.contours, stump.prepLine, nanPoint, kAxisZ},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStructuredTriangulation st;
        EXPECT_EQ(st.SetSlices(row.slices, row.entries, row.point, row.direction), -1);
        EXPECT_EQ(st.GetNumSlices(), 0);
        CObjTriangCloud T(0, true);
        EXPECT_EQ(st.TriangulateSlices(T, row.entries), -1);
        EXPECT_EQ(T.GetNumPoints(), 0);
    }
    // A direction of any length is taken as its unit direction.
    CStructuredTriangulation st;
    const float longZ[3] = {0.0f, 0.0f, 4.0f};
    ASSERT_EQ(st.SetSlices(stump.contours, stump.prepLine, kAxisPoint, longZ), 0);
    EXPECT_FLOAT_EQ(st.axisDirection[2], 1.0f);
}

TEST(StructuredTriangulation, SpacingAndSlicePlaneFollowTheAxis)
{
    // Six slices of two points each at radius 2 about the z axis.
    std::vector<Contour> slices;
    for (int i = 0; i < 6; ++i) {
        const float a = static_cast<float>(2.0 * M_PI * i / 6);
        slices.push_back({{0.1f * std::cos(a), 0.1f * std::sin(a), 5}, {2 * std::cos(a), 2 * std::sin(a), 1}});
    }
    CStructuredTriangulation st;
    ASSERT_EQ(st.SetSlices(slices, {1, 1, 1, 1, 1, 1}, kAxisPoint, kAxisZ), 0);
    EXPECT_NEAR(st.GetSliceSpacingAt(0, 1), 2.0 * M_PI * 2.0 / 6.0, 1e-5);
    // Slice 0 lies in the x-z plane: its plane normal is along -y (z × -x).
    const std::array<float, 3> n = st.GetSlicePlaneNormal(0);
    EXPECT_NEAR(n[0], 0.0f, 1e-6f);
    EXPECT_NEAR(n[1], -2.0f, 1e-6f);
    EXPECT_NEAR(n[2], 0.0f, 1e-6f);
    const float a[3] = {1, 0, 0}, b[3] = {0, 0, 0}, c[3] = {2, 3, 0};
    EXPECT_FLOAT_EQ(CStructuredTriangulation::CornerDot(a, b, c), 2.0f);
}

TEST(StructuredTriangulation, NearestContourPointFromTheFirstPointDownThatHasOne)
{
    // Contour 0 runs down the axis; contour 1 has two points 0.5 from its
    // lowest point (an exact squared distance of 0.25), the first of them
    // wins the tie.
    const std::vector<Contour> slices = {{{0, 0, 5}, {0, 0, 4}, {0, 0, 3}},
                                         {{3, 0, 5}, {0.5f, 0, 3}, {-0.5f, 0, 3}, {0.6f, 0, 3}},
                                         {{0, 3, 5}, {0, 3, 4}, {0, 3, 3}}};
    CStructuredTriangulation st;
    ASSERT_EQ(st.SetSlices(slices, {2, 1, 2}, kAxisPoint, kAxisZ), 0);
    const struct {
        int32_t slice, start, other;
        float max;
        int32_t expected;
    } rows[] = {{0, 0, 1, 0.3f, 1},  {0, 2, 1, 0.25f, 1},  {0, 0, 1, 0.2f, -1},  {0, 0, 1, 1.3f, 1},
                {0, 0, 1, 10.0f, 1}, {0, 3, 1, 10.0f, -1}, {0, 0, 3, 10.0f, -1}, {-1, 0, 1, 10.0f, -1}};
    for (const auto& row : rows)
        EXPECT_EQ(st.FindNearestContourPoint(row.slice, row.start, row.other, row.max), row.expected)
            << row.slice << " " << row.start << " " << row.other << " " << row.max;
}

}   // namespace
