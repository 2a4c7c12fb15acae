#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "document/CCastIO.h"
#include "support/TelescopicPackage.h"

namespace {

using namespace orvena::test;
using namespace orvena::test::telescopic;

// ---- the test package ------------------------------------------------------------------

// Read back through the program's package reader, the molar keeps its
// geometry and both tag kinds, and is one open surface: every edge is used
// once in each direction except the bottom border, oriented outward.
TEST(TelescopicPackage, MolarReadsBackWithItsTagsAsAnOpenOutwardSurface)
{
    for (const Density density : {Density::Fast, Density::Realistic}) {
        SCOPED_TRACE(density == Density::Fast ? "fast" : "realistic");
        ToolDocument td;
        WriteMolarPackage(td, density);
        CObjTriMesh read;
        CCastIO io;
        ASSERT_EQ(io.LoadBuiltInGeometry(MolarEntry, read), CCastIO::Ok);
        const CObjTriMesh made = MolarCrown(density);
        ASSERT_EQ(read.GetNumPoints(), made.GetNumPoints());
        ASSERT_EQ(read.GetNumTriangles(), made.GetNumTriangles());
        if (density == Density::Fast) {
            EXPECT_GT(read.GetNumPoints(), 2500);
            EXPECT_LT(read.GetNumPoints(), 4000);
        } else {
            EXPECT_GT(read.GetNumPoints(), 55000);
            EXPECT_LT(read.GetNumPoints(), 65000);
        }
        for (size_t i = 0; i < made.m_vPoints.size(); ++i) {
            ASSERT_EQ(read.m_vPoints[i].tag, made.m_vPoints[i].tag) << i;
            ASSERT_EQ(read.m_vPoints[i].z, made.m_vPoints[i].z) << i;
        }
        for (size_t i = 0; i < made.m_vTriangles.size(); ++i)
            ASSERT_EQ(read.m_vTriangles[i].tag, made.m_vTriangles[i].tag) << i;

        const float width = read.m_fBBox[1] - read.m_fBBox[0];
        const float depth = read.m_fBBox[3] - read.m_fBBox[2];
        EXPECT_NEAR(width, 10.7f, 0.3f);
        EXPECT_NEAR(depth, 9.75f, 0.3f);
        EXPECT_FLOAT_EQ(read.m_fBBox[4], -2.0f);
        EXPECT_GT(read.m_fBBox[5], 7.5f);

        std::map<std::pair<int, int>, int> directed;
        for (const CORVAMeshTri& t : read.m_vTriangles)
            for (const auto& [a, b] : {std::pair{t.i0, t.i1}, std::pair{t.i1, t.i2}, std::pair{t.i2, t.i0}})
                ++directed[{a, b}];
        int border = 0;
        for (const auto& [edge, count] : directed) {
            ASSERT_EQ(count, 1);
            if (!directed.count({edge.second, edge.first})) {
                ++border;
                EXPECT_FLOAT_EQ(read.m_vPoints[static_cast<size_t>(edge.first)].z, -2.0f);
            }
        }
        EXPECT_GT(border, 0);
        // Outward: the normals point away from the crown's axis and up on the table.
        for (const CORVAPt& p : read.m_vPoints) {
            if (p.z > 7.5f && std::hypot(p.x, p.y) < 2.0f) {
                EXPECT_GT(p.nz, 0.0f);
            }
            if (p.z > 1.0f && p.z < 5.0f) {
                EXPECT_GT(p.nx * p.x + p.ny * p.y, 0.0f);
            }
        }
    }
}

// The bits as the freeforming and the reduction read them: one or two parts
// per vertex in both codings, bit 15 on the table, one cusp bit at most and
// every cusp present, the crown part's triangles odd and above z = 0.
TEST(TelescopicPackage, MolarTagsCarryPartsSurfacesAndCusps)
{
    const CObjTriMesh m = MolarCrown();
    std::set<int> cusps;
    int occlusal = 0, rimWithLateral = 0;
    for (const CORVAPt& p : m.m_vPoints) {
        ASSERT_GT(p.tag, 1);
        const int weightParts = p.tag & 0x1E, hoverParts = (p.tag >> PartShift) & 0x1E;
        EXPECT_EQ(weightParts, hoverParts);
        EXPECT_LE(std::popcount(static_cast<unsigned>(weightParts)), 2);
        const int cusp = p.tag & CuspMask;
        EXPECT_LE(std::popcount(static_cast<unsigned>(cusp)), 1);
        if (cusp)
            cusps.insert(cusp);
        if (p.tag & SurfaceOcclusal) {
            ++occlusal;
            rimWithLateral += weightParts != 0;
        } else {
            EXPECT_NE(weightParts, 0) << "a lateral vertex carries its side";
        }
    }
    EXPECT_EQ(cusps.size(), MolarCusps.size());
    EXPECT_GT(occlusal, m.GetNumPoints() / 6);
    EXPECT_GT(rimWithLateral, 0);
    int crown = 0;
    for (const CORVAMeshTri& t : m.m_vTriangles) {
        ASSERT_TRUE(t.tag == CrownTriangle || t.tag == CollarTriangle);
        const float zmin = std::min({m.m_vPoints[static_cast<size_t>(t.i0)].z, m.m_vPoints[static_cast<size_t>(t.i1)].z,
                                     m.m_vPoints[static_cast<size_t>(t.i2)].z});
        if (t.tag & 1) {
            ++crown;
            EXPECT_GE(zmin, 0.0f);
        } else {
            EXPECT_LT(zmin, 0.0f);
        }
    }
    EXPECT_GT(crown, m.GetNumTriangles() / 2);
}

}   // namespace
