// Reduction offsets and the reduced surface of the telescopic crown, on a
// dome crown of radius 4 over a minimum wall dome of radius 3 (the wall lies
// 1 mm inside along every inner normal, so the measured limit is -0.98),
// both open at z = 0 and held in a document by their names.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/MeshObjectUtils.h"
#include "objects/document/CORVADoc.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "support/OneProcessor.h"

namespace {

using orvena::test::LogCapture;

constexpr int Bit11 = 0x800, Bit12 = 0x1000, Bit13 = 0x2000, Bit14 = 0x4000, Bit15 = 0x8000;

float Radius(const CORVAPt& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

class TelOffsetsTest : public ::testing::Test {
protected:
    TelOffsetsTest()
    {
        crown.m_pMonitor = log.Monitor();
        crown.m_pDoc = &doc;
        dome = orvena::test::MakeHemisphere(40, 80, 4.0f);
    }
    ~TelOffsetsTest() override { orvena::objects::SetMeshLoopThreadOverride(0); }

    void AddNamed(const char* name, const CObjTriMesh& mesh)
    {
        auto* object = new CObjTriMesh(mesh);
        object->SetName(name);
        doc.AddObject(nullptr, object, 0);
    }
    void AddWall(float radius = 3.0f) { AddNamed("MinWallThickness", orvena::test::MakeHemisphere(32, 64, radius)); }
    void AddInner() { AddNamed("InnerCrown", orvena::test::MakeHemisphere(32, 64, 3.0f)); }

    // Every dome vertex tagged by its surface: bit 15 above z = 3, else one
    // of bits 11 to 14 by the quadrant of its direction.
    void TagSurfaces()
    {
        for (CORVAPt& p : dome.m_vPoints) {
            const int quadrant = static_cast<int>(std::floor((std::atan2(p.y, p.x) + M_PI) / (M_PI / 2.0))) & 3;
            p.tag = p.z > 3.0f ? Bit15 : Bit11 << quadrant;
        }
    }

    LogCapture log;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CCastTelCrown crown;
    CObjTriMesh dome;
};

TEST(TelSurfaceBits, TheHigherBitWins)
{
    const float depths[5] = {0.11f, 0.12f, 0.13f, 0.14f, 0.3f};
    struct Row {
        int tag;
        float offset;
    };
    const Row rows[] = {
        {0, 0.0f},
        {0x7FF, 0.0f},   // part and cusp bits only
        {Bit11, -0.11f},
        {Bit12 | 0x20, -0.12f},
        {Bit11 | Bit13, -0.13f},
        {Bit12 | Bit14, -0.14f},
        {Bit15 | Bit11, -0.3f},
        {0xFFFF, -0.3f},
        {0x10000 | Bit12, -0.12f},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CCastTelCrown::SurfaceBitOffset(row.tag, depths), row.offset) << std::hex << row.tag;
}

// Complete reduction: the bit's depth, smoothed, never below the wall.
TEST_F(TelOffsetsTest, ReductionOffsetsFollowTheBitsAndStopAtTheWall)
{
    AddWall();
    struct Row {
        const char* name;
        float occlusal, depth11, lateral;   // lateral: bits 12 to 14
        int everyTag;                       // 0: the surfaces' tags
        float expected;                     // above z = 1 (NaN: the wall's limit)
    };
    const Row rows[] = {
        {"all depths 0", 0.0f, 0.0f, 0.0f, 0, 0.0f},
        {"one depth everywhere", 0.3f, 0.3f, 0.3f, 0, -0.3f},
        {"bit 15 over bit 11", 0.3f, 0.05f, 0.05f, Bit15 | Bit11, -0.3f},
        {"bit 14 over bit 11", 0.05f, 0.05f, 0.2f, Bit14 | Bit11, -0.2f},
        {"deeper than the wall", 2.0f, 2.0f, 2.0f, 0, NAN},
    };
    TagSurfaces();
    for (const Row& row : rows) {
        CObjTriMesh mesh = dome;
        if (row.everyTag)
            for (CORVAPt& p : mesh.m_vPoints)
                p.tag = row.everyTag;
        std::vector<float> offsets(3, 7.0f);
        ASSERT_EQ(crown.ComputeReductionOffsets(mesh, row.occlusal, row.depth11, row.lateral, row.lateral, row.lateral,
                                                offsets),
                  0)
            << row.name;
        ASSERT_EQ(static_cast<int>(offsets.size()), mesh.GetNumPoints());
        std::vector<float> wall;
        crown.ComputeNormalDistances(mesh, *dynamic_cast<CObjTriMesh*>(doc.GetObjects().FindByName("MinWallThickness")),
                                     wall);
        for (int i = 0; i < mesh.GetNumPoints(); ++i) {
            EXPECT_GE(offsets[i], wall[i]) << row.name << " vertex " << i;
            EXPECT_LE(offsets[i], 0.0f) << row.name << " vertex " << i;
            if (mesh.m_vPoints[i].z < 1.0f)
                continue;
            if (std::isnan(row.expected)) {
                EXPECT_EQ(offsets[i], wall[i]) << row.name << " vertex " << i;
                EXPECT_NEAR(offsets[i], -0.98f, 0.02f) << row.name << " vertex " << i;
            } else {
                EXPECT_EQ(offsets[i], row.expected) << row.name << " vertex " << i;
            }
        }
    }
    EXPECT_TRUE(log.Contains("NoHits: "));
    EXPECT_TRUE(log.Contains("Smoothing distances: "));
}

// A shallow region beside a deep one: the deep side near the border rises
// to the neighbourhood mean, the shallow one hardly sinks (a fifth a pass).
TEST_F(TelOffsetsTest, ReductionSmoothingKeepsTheShallowSideShallow)
{
    AddWall();
    TagSurfaces();
    std::vector<float> offsets;
    ASSERT_EQ(crown.ComputeReductionOffsets(dome, 0.5f, 0.1f, 0.1f, 0.1f, 0.1f, offsets), 0);
    float deepest = 0.0f, shallowest = -1.0f;
    for (int i = 0; i < dome.GetNumPoints(); ++i) {
        deepest = std::min(deepest, offsets[i]);
        if (dome.m_vPoints[i].z < 2.0f && dome.m_vPoints[i].z > 1.0f)
            shallowest = std::max(shallowest, offsets[i]);
        EXPECT_GE(offsets[i], -0.5f - 1e-6f);
    }
    EXPECT_GE(deepest, -0.5f);
    EXPECT_LT(deepest, -0.1f);
    // Far below the occlusal border the lateral depth holds.
    EXPECT_NEAR(shallowest, -0.1f, 1e-6f);
}

TEST_F(TelOffsetsTest, MissingWallFailsBothOffsets)
{
    AddInner();
    CObjTriMesh area = dome;
    std::vector<float> offsets;
    EXPECT_EQ(crown.ComputeReductionOffsets(dome, 0.3f, 0.2f, 0.2f, 0.2f, 0.2f, offsets), -1);
    EXPECT_EQ(crown.ComputeMinWallOffsets(dome, area, -1.0f, offsets), -1);
}

// Partial reduction inside the dome's cap above z = 2.5 (its own triangles):
// only the cap's vertices move, by the depth but never below the wall; a wall
// within 0.02 stops every reduction.
TEST_F(TelOffsetsTest, PartialReductionTouchesOnlyTheArea)
{
    struct Row {
        const char* name;
        float wallRadius;
        float depth;
        float expected;   // NaN: down to the wall, -0.98
    };
    const Row rows[] = {
        {"depth -1", 3.0f, -1.0f, NAN},
        {"depth 0.3", 3.0f, 0.3f, -0.3f},
        {"deeper than the wall", 3.0f, 2.0f, NAN},
        {"depth 0", 3.0f, 0.0f, 0.0f},
        {"wall within the gap", 3.99f, 0.3f, 0.0f},
    };
    const CObjTriMesh area = orvena::test::WithoutTriangles(dome, [&](int t) {
        const CORVAMeshTri& tri = dome.m_vTriangles[t];
        return dome.m_vPoints[tri.i0].z + dome.m_vPoints[tri.i1].z + dome.m_vPoints[tri.i2].z < 7.5f;
    });
    // Each dome vertex that the area holds (they lie at distance 0).
    std::vector<bool> inArea(dome.GetNumPoints(), false);
    for (const CORVAMeshTri& tri : dome.m_vTriangles)
        if (dome.m_vPoints[tri.i0].z + dome.m_vPoints[tri.i1].z + dome.m_vPoints[tri.i2].z >= 7.5f)
            inArea[tri.i0] = inArea[tri.i1] = inArea[tri.i2] = true;
    for (const Row& row : rows) {
        doc.GetObjects().DeleteAll();
        AddWall(row.wallRadius);
        CObjTriMesh areaCopy = area;
        std::vector<float> offsets;
        ASSERT_EQ(crown.ComputeMinWallOffsets(dome, areaCopy, row.depth, offsets), 0) << row.name;
        ASSERT_EQ(static_cast<int>(offsets.size()), dome.GetNumPoints());
        int reduced = 0;
        for (int i = 0; i < dome.GetNumPoints(); ++i) {
            if (!inArea[i]) {
                EXPECT_EQ(offsets[i], 0.0f) << row.name << " vertex " << i;
                continue;
            }
            ++reduced;
            if (std::isnan(row.expected)) {
                EXPECT_NEAR(offsets[i], -0.98f, 0.02f) << row.name << " vertex " << i;
            } else {
                EXPECT_EQ(offsets[i], row.expected) << row.name << " vertex " << i;
            }
        }
        EXPECT_GT(reduced, 100) << row.name;
    }
}

// An area mesh of its own lying a little outside the crown's cap (the cap
// scaled about the centre): within 0.02 every cap vertex is reduced, beyond
// it none.
TEST_F(TelOffsetsTest, PartialReductionReachesOnlyWithinTheGap)
{
    AddWall();
    struct Row {
        float gap;
        bool reduced;
    };
    const Row rows[] = {{0.0f, true}, {0.015f, true}, {0.025f, false}, {0.1f, false}};
    for (const Row& row : rows) {
        CObjTriMesh area = orvena::test::WithoutTriangles(dome, [&](int t) {
            return dome.m_vPoints[dome.m_vTriangles[t].i0].z < 3.0f;
        });
        for (CORVAPt& p : area.m_vPoints) {
            const float scale = (4.0f + row.gap) / 4.0f;
            p.x *= scale;
            p.y *= scale;
            p.z *= scale;
        }
        area.ComputeBoundingBox();
        std::vector<float> offsets;
        ASSERT_EQ(crown.ComputeMinWallOffsets(dome, area, 0.3f, offsets), 0) << row.gap;
        int reduced = 0;
        for (int i = 0; i < dome.GetNumPoints(); ++i) {
            const bool cap = dome.m_vPoints[i].z > 3.1f;
            if (offsets[i] != 0.0f) {
                ++reduced;
                EXPECT_EQ(offsets[i], -0.3f) << row.gap << " vertex " << i;
            }
            if (cap) {
                EXPECT_EQ(offsets[i] != 0.0f, row.reduced) << row.gap << " vertex " << i;
            }
            if (dome.m_vPoints[i].z < 2.9f) {
                EXPECT_EQ(offsets[i], 0.0f) << row.gap << " vertex " << i;
            }
        }
        EXPECT_EQ(reduced > 0, row.reduced) << row.gap;
    }
}

TEST_F(TelOffsetsTest, PartialReductionWithAnEmptyAreaFails)
{
    AddWall();
    CObjTriMesh area;
    std::vector<float> offsets(4, 1.0f);
    EXPECT_EQ(crown.ComputeMinWallOffsets(dome, area, 0.3f, offsets), -1);
    EXPECT_EQ(offsets, std::vector<float>(4, 1.0f));
}

// The offset dome joined to the inner crown is one closed shell between the
// radii 3 and 4 - depth.
TEST_F(TelOffsetsTest, OffsetAndStitchClosesTheReducedCrownOnTheInnerCrown)
{
    AddInner();
    for (float depth : {0.0f, 0.3f}) {
        std::vector<float> offsets(dome.GetNumPoints(), -depth);
        CObjTriMesh result = orvena::test::MakeTetrahedron();
        ASSERT_EQ(crown.OffsetAndStitch(dome, result, offsets), 0) << depth;
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(result);
        EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << depth << ": " << check.Describe();
        const float outer = 4.0f - depth;
        const double volume = 2.0 / 3.0 * M_PI * (outer * outer * outer - 27.0);
        EXPECT_NEAR(orvena::test::SignedVolume(result), volume, 0.05 * volume) << depth;
        // The offset is cut at the crown's rim on its grid of one edge
        // length (0.31), so the rim may hang a little over z = 0.
        const float cell = dome.GetAverageEdgeLength();
        for (const CORVAPt& p : result.m_vPoints) {
            EXPECT_GE(Radius(p), 3.0f - 0.02f) << depth;
            EXPECT_LE(Radius(p), outer + 0.05f) << depth;
            EXPECT_GE(p.z, -1.5f * cell) << depth;
        }
    }
}

TEST_F(TelOffsetsTest, OffsetAndStitchWithoutInnerCrownFailsAndKeepsTheResult)
{
    std::vector<float> offsets(dome.GetNumPoints(), -0.2f);
    CObjTriMesh result = orvena::test::MakeTetrahedron();
    EXPECT_EQ(crown.OffsetAndStitch(dome, result, offsets), -1);
    EXPECT_EQ(result.GetNumTriangles(), 4);
}

// The offsets of both reductions do not depend on the thread count.
TEST_F(TelOffsetsTest, OneAndSixteenThreadsGiveTheSameOffsets)
{
    AddWall();
    TagSurfaces();
    const CObjTriMesh area =
        orvena::test::WithoutTriangles(dome, [&](int t) { return dome.m_vPoints[dome.m_vTriangles[t].i0].x < 0.5f; });
    std::vector<float> complete[2], partial[2];
    for (int run = 0; run < 2; ++run) {
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
        CObjTriMesh areaCopy = area;
        ASSERT_EQ(crown.ComputeReductionOffsets(dome, 0.4f, 0.1f, 0.2f, 0.3f, 0.25f, complete[run]), 0);
        ASSERT_EQ(crown.ComputeMinWallOffsets(dome, areaCopy, 0.5f, partial[run]), 0);
    }
    EXPECT_EQ(std::memcmp(complete[0].data(), complete[1].data(), complete[0].size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(partial[0].data(), partial[1].data(), partial[0].size() * sizeof(float)), 0);
}

// The reduced surface is the same set of triangles on one processor and on
// sixteen threads.
TEST_F(TelOffsetsTest, OneAndSixteenThreadsGiveTheSameReducedSurface)
{
    AddInner();
    std::vector<float> offsets(dome.GetNumPoints());
    for (int i = 0; i < dome.GetNumPoints(); ++i)
        offsets[i] = dome.m_vPoints[i].z > 2.0f ? -0.3f : -0.1f;
    using Corner = std::array<float, 3>;
    std::set<std::array<Corner, 3>> triangles[2];
    for (int run = 0; run < 2; ++run) {
        std::optional<orvena::test::OneProcessor> pinned;
        if (run == 0)
            pinned.emplace();
        orvena::objects::SetMeshLoopThreadOverride(run == 0 ? 1 : 16);
        CObjTriMesh result;
        ASSERT_EQ(crown.OffsetAndStitch(dome, result, offsets), 0) << run;
        for (const CORVAMeshTri& tri : result.m_vTriangles) {
            std::array<Corner, 3> corners;
            const int32_t index[3] = {tri.i0, tri.i1, tri.i2};
            for (int k = 0; k < 3; ++k) {
                const CORVAPt& p = result.m_vPoints[index[k]];
                corners[k] = {p.x, p.y, p.z};
            }
            // The same triangle, whichever corner the list starts with.
            std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
            triangles[run].insert(corners);
        }
    }
    EXPECT_GT(triangles[0].size(), 1000u);
    EXPECT_EQ(triangles[0], triangles[1]);
}

}   // namespace
