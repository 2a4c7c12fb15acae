// Crown region freeforming on a tagged square sheet: region values, the
// weights of the three modes, the drag and the snapshots.

#include "restorations/telescopic/CCastTelCrownFreeform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/TelescopicMolar.h"

namespace {

using Freeform = CCastTelCrownFreeform;
using Mode = CCastTelCrownFreeform::Mode;

// A flat sheet over [-12, 12]^2 with vertex spacing 0.5, two triangles per
// cell. Tags: the outer ring 1 (the seam); inside it, y < 0 the buccal part
// (0x2 | 0x800), y > 0 the lingual part (0x4 | 0x1000), y = 0 both; cusp
// 0x20 within 4 of (-6, -6); and a checkerboard of the mesial part (0x8 |
// 0x2000) within 2 of (6, 6), which no triangle holds at all three corners.
constexpr int Cells = 48;
constexpr float Spacing = 0.5f;
constexpr float Half = 12.0f;

int VertexIndex(int i, int j) { return j * (Cells + 1) + i; }

CObjTriMesh TaggedSheet()
{
    CObjTriMesh sheet;
    for (int j = 0; j <= Cells; ++j)
        for (int i = 0; i <= Cells; ++i) {
            CORVAPt p;
            p.x = -Half + Spacing * static_cast<float>(i);
            p.y = -Half + Spacing * static_cast<float>(j);
            p.z = 0.0f;
            const bool ring = i == 0 || j == 0 || i == Cells || j == Cells;
            if (ring) {
                p.tag = 1;
            } else {
                p.tag = 0;
                if (p.y <= 0.0f)
                    p.tag |= 0x2 | 0x800;
                if (p.y >= 0.0f)
                    p.tag |= 0x4 | 0x1000;
                if (std::hypot(p.x + 6.0f, p.y + 6.0f) <= 4.0f)
                    p.tag |= 0x20;
                if (std::hypot(p.x - 6.0f, p.y - 6.0f) <= 2.0f && (i + j) % 2 == 0)
                    p.tag |= 0x8 | 0x2000;
            }
            sheet.AddVertex(p);
        }
    for (int j = 0; j < Cells; ++j)
        for (int i = 0; i < Cells; ++i) {
            sheet.m_vTriangles.emplace_back(VertexIndex(i, j), VertexIndex(i + 1, j), VertexIndex(i, j + 1));
            sheet.m_vTriangles.emplace_back(VertexIndex(i + 1, j), VertexIndex(i + 1, j + 1), VertexIndex(i, j + 1));
        }
    sheet.UpdateNormals();
    sheet.ComputeBoundingBox();
    return sheet;
}

int VertexAt(float x, float y)
{
    return VertexIndex(static_cast<int>(std::lround((x + Half) / Spacing)),
                       static_cast<int>(std::lround((y + Half) / Spacing)));
}

// The crown's seam vertices as the reference cloud of the complete mode.
struct Seam {
    explicit Seam(const CObjTriMesh& crown)
    {
        for (const CORVAPt& p : crown.m_vPoints)
            if (p.tag == 1)
                cloud.AddPoint(p);
        Freeform::PrepareReferenceCloud(cloud);
    }
    CObjPtCloud cloud;
};

// The weight of each crown vertex in the list (-1 for vertices not listed).
std::vector<float> WeightsByVertex(const CObjTriMesh& crown, const CObjPtCloud& weights)
{
    std::vector<float> out(crown.m_vPoints.size(), -1.0f);
    for (const CORVAPt& e : weights.m_vPoints)
        out[static_cast<size_t>(e.tag)] = e.nx;
    return out;
}

TEST(CrownFreeform, SmoothStepRisesFromZeroToOneAndStaysThere)
{
    const struct {
        float t, s;
    } cases[] = {{0.0f, 0.0f},    {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f},
                 {1.0f, 1.0f},    {-1.0f, 0.0f},     {2.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {1e-20f, 3e-40f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Freeform::SmoothStep(c.t), c.s) << "t = " << c.t;
}

TEST(CrownFreeform, RegionOfTagsNeedsExactlyOneBitCommonToAllThreeCorners)
{
    const struct {
        const char* what;
        Mode mode;
        int32_t a, b, c;
        int region;
    } cases[] = {
        {"one cusp", Mode::Cusps, 0x20 | 0x2, 0x20 | 0x4, 0x20, 0x20},
        {"last cusp", Mode::Cusps, 0x400, 0x400, 0x400 | 0x8000, 0x400},
        {"two shared cusps", Mode::Cusps, 0x60, 0x60, 0x60, -1},
        {"cusp on two corners only", Mode::Cusps, 0x20, 0x20, 0x40, -1},
        {"no cusp", Mode::Cusps, 0x2 | 0x800, 0x2 | 0x800, 0x2 | 0x800, -1},
        {"buccal part", Mode::Parts, 0x800 | 0x20, 0x800, 0x800, 2},
        {"distal part", Mode::Parts, 0x4000, 0x4000, 0x4000, 16},
        {"weight bits alone", Mode::Parts, 0x2, 0x2, 0x2, -1},
        {"edge of two parts", Mode::Parts, 0x1800, 0x1800, 0x1800, -1},
        {"complete on the seam", Mode::Complete, 1, 1, 0, 0},
        {"complete anywhere", Mode::Complete, 0x20, 0x800, 0x4000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Freeform::RegionOfTags(c.mode, c.a, c.b, c.c), c.region) << c.what;

    const CObjTriMesh sheet = TaggedSheet();
    EXPECT_EQ(Freeform::RegionOfTriangle(sheet, -1, Mode::Complete), -1);
    EXPECT_EQ(Freeform::RegionOfTriangle(sheet, sheet.GetNumTriangles(), Mode::Complete), -1);
}

// Where each mode's weight is full, falls off and vanishes; no weight is
// ever above one half.
TEST(CrownFreeform, WeightsFallOffTowardTheBorderAndNeverExceedOneHalf)
{
    const CObjTriMesh sheet = TaggedSheet();
    Seam seam(sheet);
    const struct {
        const char* what;
        Mode mode;
        int region;
        float hit[2];
        float at[2];
        float weight;   // -1: not in the list
    } cases[] = {
        // Cusp 0x20: its centre lies about 3.8 from the cusp's border.
        {"cusp centre", Mode::Cusps, 0x20, {-6, -6}, {-6, -6}, 0.5f},
        {"cusp border", Mode::Cusps, 0x20, {-6, -6}, {-6, -2}, 0.0f},
        {"outside the cusp", Mode::Cusps, 0x20, {-6, -6}, {0, -6}, -1.0f},
        // Complete: 5 or more from the seam ring is full; the seam is fixed.
        {"complete centre", Mode::Complete, 0, {0, 0}, {0, 0}, 0.5f},
        {"complete 6 in", Mode::Complete, 0, {0, 0}, {-6, 0}, 0.5f},
        {"complete 2.5 in", Mode::Complete, 0, {0, 0}, {-9.5f, 0}, 0.25f},
        {"seam", Mode::Complete, 0, {0, 0}, {-12, 0}, -1.0f},
        // Buccal part: border 5.5 away from (0, -6); R = half the square root
        // of its area 23 x 11.5, about 8.13.
        {"part at the grab point", Mode::Parts, 2, {0, -6}, {0, -6}, 0.5f},
        {"part beyond R", Mode::Parts, 2, {0, -6}, {8.5f, -6}, 0.0f},
        {"part on its border", Mode::Parts, 2, {0, -6}, {0, -11.5f}, 0.0f},
        {"other part", Mode::Parts, 2, {0, -6}, {0, 6}, -1.0f},
    };
    for (const auto& c : cases) {
        const float hit[3] = {c.hit[0], c.hit[1], 0.0f};
        CObjPtCloud weights;
        Freeform::CollectRegionWeights(sheet, c.mode, c.region, hit, seam.cloud, weights);
        ASSERT_GT(weights.GetNumPoints(), 0) << c.what;
        for (const CORVAPt& e : weights.m_vPoints) {
            ASSERT_GE(e.nx, 0.0f) << c.what;
            ASSERT_LE(e.nx, Freeform::MaxWeight) << c.what;
        }
        const std::vector<float> w = WeightsByVertex(sheet, weights);
        EXPECT_NEAR(w[static_cast<size_t>(VertexAt(c.at[0], c.at[1]))], c.weight, 1e-5f) << c.what;
    }
}

// Every weight as a search of all border (or seam) points finds it: the
// grids speed the nearest-point search up and change no weight.
TEST(CrownFreeform, WeightsMatchTheNearestPointsFoundByExhaustiveSearch)
{
    const CObjTriMesh sheet = TaggedSheet();
    Seam seam(sheet);
    const float hit[3] = {-5.0f, -7.0f, 0.0f};
    const struct {
        Mode mode;
        int region;
        int32_t mask;
        float reach;
    } cases[] = {{Mode::Cusps, 0x20, Freeform::CuspMask, Freeform::CuspBorderReach},
                 {Mode::Parts, 2, Freeform::PartMask, Freeform::PartBorderReach},
                 {Mode::Complete, 0, 0, Freeform::CompleteReach}};
    for (const auto& c : cases) {
        CObjPtCloud border;
        if (c.mode != Mode::Complete)
            Freeform::CollectRegionBorder(sheet, c.region, c.mask, hit, border);
        const CObjPtCloud& near = c.mode == Mode::Complete ? seam.cloud : border;
        const float radius = c.mode == Mode::Parts ? border.m_vPoints[0].nz : 0.0f;
        CObjPtCloud weights;
        Freeform::CollectRegionWeights(sheet, c.mode, c.region, hit, seam.cloud, weights);
        for (const CORVAPt& e : weights.m_vPoints) {
            float d = 1e9f;
            for (const CORVAPt& q : near.m_vPoints)
                d = std::min(d, std::hypot(e.x - q.x, e.y - q.y, e.z - q.z));
            float expected = 0.5f * (d <= c.reach ? Freeform::SmoothStep(d / c.reach) : 1.0f);
            if (c.mode == Mode::Parts)
                expected *=
                    Freeform::SmoothStep(std::max(0.0f, 1.0f - std::hypot(e.x - hit[0], e.y - hit[1]) / radius));
            ASSERT_NEAR(e.nx, expected, 1e-5f) << static_cast<int>(c.mode) << " vertex " << e.tag;
        }
    }
}

// The same on the library molar at scan density, whose border points lie
// far closer together than the fall-off lengths.
TEST(CrownFreeform, MolarWeightsMatchTheExhaustiveSearch)
{
    namespace tel = orvena::test::telescopic;
    const CObjTriMesh molar = tel::MolarCrown(tel::Density::Realistic);
    const struct {
        Mode mode;
        int region;
        int32_t mask;
        float reach;
        float hit[3];
    } cases[] = {{Mode::Cusps,
                  tel::MolarCusps[0].bit,
                  Freeform::CuspMask,
                  Freeform::CuspBorderReach,
                  {tel::MolarCusps[0].x, tel::MolarCusps[0].y, 7.0f}},
                 {Mode::Parts, tel::PartBuccal, Freeform::PartMask, Freeform::PartBorderReach, {0.0f, -5.0f, 3.0f}}};
    for (const auto& c : cases) {
        CObjPtCloud border, none, weights;
        Freeform::CollectRegionBorder(molar, c.region, c.mask, c.hit, border);
        ASSERT_GT(border.GetNumPoints(), 0);
        Freeform::CollectRegionWeights(molar, c.mode, c.region, c.hit, none, weights);
        ASSERT_GT(weights.GetNumPoints(), 1000);
        const float radius = border.m_vPoints[0].nz;
        for (const CORVAPt& e : weights.m_vPoints) {
            float d = 1e9f;
            for (const CORVAPt& q : border.m_vPoints)
                d = std::min(d, std::hypot(e.x - q.x, e.y - q.y, e.z - q.z));
            float expected = 0.5f * (d <= c.reach ? Freeform::SmoothStep(d / c.reach) : 1.0f);
            if (c.mode == Mode::Parts)
                expected *= Freeform::SmoothStep(
                    std::max(0.0f, 1.0f - std::hypot(e.x - c.hit[0], e.y - c.hit[1], e.z - c.hit[2]) / radius));
            ASSERT_NEAR(e.nx, expected, 1e-5f) << static_cast<int>(c.mode) << " vertex " << e.tag;
        }
    }
}

TEST(CrownFreeform, RegionBorderReportsItsDistancesAndHalfTheRootOfItsArea)
{
    const CObjTriMesh sheet = TaggedSheet();
    const float hit[3] = {0.0f, -6.0f, 0.0f};
    CObjPtCloud border;
    Freeform::CollectRegionBorder(sheet, 2, Freeform::PartMask, hit, border);
    // The rectangle [-11.5, 11.5] x [-11.5, 0] of 47 x 24 vertices.
    EXPECT_EQ(border.GetNumPoints(), 2 * 47 + 2 * 24 - 4);
    ASSERT_GT(border.GetNumPoints(), 0);
    EXPECT_NEAR(border.m_vPoints[0].nx, 5.5f, 1e-4f);
    EXPECT_NEAR(border.m_vPoints[0].ny, std::hypot(11.5f, 6.0f), 1e-4f);
    EXPECT_NEAR(border.m_vPoints[0].nz, 0.5f * std::sqrt(23.0f * 11.5f), 1e-3f);
}

// A part whose vertices never make up a whole triangle has no border: its
// radius is 0 and the drag moves nothing.
TEST(CrownFreeform, PartWithoutBorderPointsMovesNothing)
{
    CObjTriMesh sheet = TaggedSheet();
    const CObjTriMesh before = sheet;
    const float hit[3] = {6.0f, 6.0f, 0.0f};
    CObjPtCloud border;
    Freeform::CollectRegionBorder(sheet, 8, Freeform::PartMask, hit, border);
    EXPECT_EQ(border.GetNumPoints(), 0);

    CObjPtCloud weights;
    Seam seam(sheet);
    Freeform::CollectRegionWeights(sheet, Mode::Parts, 8, hit, seam.cloud, weights);
    ASSERT_GT(weights.GetNumPoints(), 0);
    for (const CORVAPt& e : weights.m_vPoints)
        EXPECT_EQ(e.nx, 0.0f);
    const float shift[3] = {1.0f, 2.0f, 3.0f};
    Freeform::MoveRegion(sheet, weights, shift);
    for (size_t i = 0; i < sheet.m_vPoints.size(); ++i)
        ASSERT_EQ(sheet.m_vPoints[i].z, before.m_vPoints[i].z) << i;
}

// The shape follows the current mouse point only: any path of moves that
// ends at a point gives the same crown as a move straight there, and the
// mouse back at the start gives the crown of the start bit for bit.
TEST(CrownFreeform, MoveRegionDependsOnlyOnTheCurrentDragVector)
{
    for (const Mode mode : {Mode::Cusps, Mode::Parts, Mode::Complete}) {
        const int region = mode == Mode::Cusps ? 0x20 : (mode == Mode::Parts ? 2 : 0);
        const CObjTriMesh start = TaggedSheet();
        const float hit[3] = {-6.0f, -6.0f, 0.0f};
        CObjPtCloud weights;
        Seam seam(start);
        Freeform::CollectRegionWeights(start, mode, region, hit, seam.cloud, weights);

        CObjTriMesh wandering = start, straight = start;
        for (const auto& s : {std::array<float, 3>{3, -1, 2}, {-4, 5, 0.5f}, {0.25f, 0.5f, 7}})
            Freeform::MoveRegion(wandering, weights, s.data());
        const float last[3] = {0.25f, 0.5f, 7.0f};
        Freeform::MoveRegion(straight, weights, last);
        double largest = 0.0;
        for (size_t i = 0; i < start.m_vPoints.size(); ++i) {
            const CORVAPt &a = wandering.m_vPoints[i], &b = straight.m_vPoints[i], &o = start.m_vPoints[i];
            ASSERT_EQ(a.x, b.x);
            ASSERT_EQ(a.y, b.y);
            ASSERT_EQ(a.z, b.z);
            largest = std::max(largest, static_cast<double>(a.z - o.z));
        }
        EXPECT_GT(largest, 3.4) << "the region moved";
        EXPECT_LE(largest, 3.5 + 1e-5) << "at most half the drag";

        const float back[3] = {0.0f, 0.0f, 0.0f};
        Freeform::MoveRegion(wandering, weights, back);
        for (size_t i = 0; i < start.m_vPoints.size(); ++i) {
            ASSERT_EQ(wandering.m_vPoints[i].x, start.m_vPoints[i].x);
            ASSERT_EQ(wandering.m_vPoints[i].y, start.m_vPoints[i].y);
            ASSERT_EQ(wandering.m_vPoints[i].z, start.m_vPoints[i].z);
        }
    }
}

// Snapshots: 'D' a drag of 1 mm up, then its release; 'B' back, 'F' forward.
// After the script: the snapshot count, historyPos, which ways are open, and
// the height of the crown's centre vertex (the number of drags it shows).
TEST(CrownFreeform, SnapshotsStepBackAndForthAndANewDragDropsTheLaterOnes)
{
    const struct {
        const char* script;
        int snapshots, position;
        bool back, forward;
        float height;
    } cases[] = {
        {"", 1, 1, false, false, 0.0f},    {"D", 2, 2, true, false, 0.5f},    {"DD", 3, 3, true, false, 1.0f},
        {"DDB", 3, 2, true, true, 0.5f},   {"DDBB", 3, 1, false, true, 0.0f}, {"DDBBB", 3, 1, false, true, 0.0f},
        {"DDBF", 3, 3, true, false, 1.0f}, {"DDBD", 3, 3, true, false, 1.0f}, {"DDBBD", 2, 2, true, false, 0.5f},
        {"DF", 2, 2, true, false, 0.5f},
    };
    for (const auto& c : cases) {
        CObjTriMesh crown = TaggedSheet();
        crown.SetName("Outer Crown");
        Seam seam(crown);
        std::vector<CObjTriMesh> history;
        int position = 0;
        Freeform::AppendSnapshot(history, position, crown);
        const float hit[3] = {0.0f, 0.0f, 0.0f};
        for (const char op : std::string(c.script)) {
            if (op == 'D') {
                CObjPtCloud weights;
                Freeform::CollectRegionWeights(crown, Mode::Complete, 0, hit, seam.cloud, weights);
                const float up[3] = {0.0f, 0.0f, 1.0f};
                Freeform::MoveRegion(crown, weights, up);
                Freeform::RebuildGrid(crown);
                Freeform::AppendSnapshot(history, position, crown);
            } else if (op == 'B') {
                Freeform::StepBack(history, position, crown);
            } else {
                Freeform::StepForward(history, position, crown);
            }
        }
        EXPECT_EQ(static_cast<int>(history.size()), c.snapshots) << c.script;
        EXPECT_EQ(position, c.position) << c.script;
        EXPECT_EQ(Freeform::CanStepBack(history, position), c.back) << c.script;
        EXPECT_EQ(Freeform::CanStepForward(history, position), c.forward) << c.script;
        EXPECT_NEAR(crown.m_vPoints[static_cast<size_t>(VertexAt(0, 0))].z, c.height, 1e-5f) << c.script;
        EXPECT_EQ(crown.GetName(), "Outer Crown") << "a step changes only the geometry";
        EXPECT_NE(crown.GetMeshGrid(crown.GetAverageEdgeLength()), nullptr);
    }
}

}   // namespace
