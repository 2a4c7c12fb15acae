/*
 * Checks that binary STL files become a triangle cloud and that its coincident corners can be
 * joined afterwards. The fixture's Read writes the given bytes to a file and passes it to the
 * static reader, so a test can change single bytes first. The reader makes a soup with three
 * points of its own for each facet, and MergeCoincidentPoints then fills a second cloud with
 * shared corners. The tests count on 84 bytes of header and facet count, followed by 50 bytes per
 * facet.
 */
#include "document/CORVAImportData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "platform/testing/TestDoubles.h"
#include "support/TriangCloudTestSupport.h"

using orvena::platform::testing::TestServices;
using orvena::test::CubeFacets;
using orvena::test::Facet;
using orvena::test::StlBytes;
using orvena::test::WriteBytes;

namespace {

class ReadBinarySTL : public ::testing::Test {
protected:
    void SetUp() override { m_path = m_services.env.root / "part.stl"; }
    int Read(const std::vector<uint8_t>& bytes, CObjTriangCloud& cloud)
    {
        WriteBytes(m_path, bytes);
        return CORVAImportData::ReadBinarySTLToTriangCloud(m_path, cloud);
    }
    TestServices m_services;
    std::filesystem::path m_path;
};

}   // namespace

TEST_F(ReadBinarySTL, ReadsASoupWithTheFileNormalsBitForBit)
{
    std::vector<Facet> facets = CubeFacets(2.0f);
    facets.push_back({5, 5, 5, 5.5f, 5, 5, 5, 6, 5});   // shortest side 0.5
    std::vector<uint8_t> bytes = StlBytes(facets);
    // A normal the reader must not touch: not unit length.
    const float odd[3] = {0.1f, -3.0f, 7.25f};
    // Facet 12, the last of the 13, starts at byte 84 + 12 * 50 = 684, and a facet record begins
    // with its normal.
    std::memcpy(bytes.data() + 84 + 12 * 50, odd, sizeof odd);

    CObjTriangCloud cloud(0, true);
    ASSERT_EQ(Read(bytes, cloud), 0);
    ASSERT_EQ(cloud.GetNumTriangles(), 13);
    ASSERT_EQ(cloud.GetNumPoints(), 39);
    for (int k = 0; k < 13; ++k) {
        const CSTLDuplexTriangle* t = cloud.GetTriangle(k);
        // Three fresh points per facet, in corner order, each listing only its facet.
        EXPECT_EQ(t->pA, cloud.GetPoint(3 * k));
        EXPECT_EQ(t->pB, cloud.GetPoint(3 * k + 1));
        EXPECT_EQ(t->pC, cloud.GetPoint(3 * k + 2));
        for (const CSTLDuplexPoint* p : {t->pA, t->pB, t->pC})
            EXPECT_EQ(p->triangles, std::vector<CSTLDuplexTriangle*>{const_cast<CSTLDuplexTriangle*>(t)});
        const float* facet = facets[static_cast<size_t>(k)].data();
        EXPECT_EQ(t->pB->x, facet[3]);
        EXPECT_EQ(t->pC->z, facet[8]);
        float stored[3];
        std::memcpy(stored, bytes.data() + 84 + 50 * k, sizeof stored);
        // The bytes are compared because == takes 0 and -0 as equal, and so would miss a normal
        // that was computed anew.
        EXPECT_EQ(std::memcmp(&t->nx, &stored[0], 4), 0);
        EXPECT_EQ(std::memcmp(&t->ny, &stored[1], 4), 0);
        EXPECT_EQ(std::memcmp(&t->nz, &stored[2], 4), 0);
    }
    EXPECT_EQ(cloud.GetTriangle(12)->ny, -3.0f);
    EXPECT_FLOAT_EQ(cloud.GetMinSideLength(), 0.5f);
    float b[6];
    cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{0, 5.5f, 0, 6, 0, 5}));
}

TEST_F(ReadBinarySTL, FilesWhoseCountDisagreesWithTheLengthAreRefused)
{
    const std::vector<Facet> facets = CubeFacets();
    auto withTail = [&](size_t extra) {
        std::vector<uint8_t> b = StlBytes(facets);
        b.resize(b.size() + extra, 0);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
        int triangles;
    };
    // A file is accepted when its count equals the whole facets behind the 84 bytes. Twelve facets
    // and 49 extra bytes give 649 / 50 = 12, which matches, but 50 extra bytes give 13 and are
    // refused. The huge count needs 64-bit arithmetic: 84 + 50 * 0xFFFFFFFF wraps to 34 in 32
    // bits.
    const Case cases[] = {
        {"matching count", StlBytes(facets), 0, 12},
        {"count one too high", StlBytes(facets, 13), -1, 0},
        {"count one too low", StlBytes(facets, 11), -1, 0},
        {"huge count", StlBytes(facets, 0xFFFFFFFFll), -1, 0},
        {"a partial facet behind the last", withTail(49), 0, 12},
        {"one facet more than counted", withTail(50), -1, 0},
        {"header only, no facets", StlBytes({}), 0, 0},
        {"shorter than the header", std::vector<uint8_t>(83, 0), -1, 0},
        {"empty file", {}, -1, 0},
    };
    for (const Case& c : cases) {
        CObjTriangCloud cloud(0, true);
        EXPECT_EQ(Read(c.bytes, cloud), c.result) << c.what;
        EXPECT_EQ(cloud.GetNumTriangles(), c.triangles) << c.what;
        EXPECT_EQ(cloud.GetNumPoints(), 3 * c.triangles) << c.what;
    }
    CObjTriangCloud cloud(0, true);
    EXPECT_EQ(CORVAImportData::ReadBinarySTLToTriangCloud(m_services.env.root / "missing.stl", cloud), -1);
}

TEST_F(ReadBinarySTL, ReportsProgressEvery200Facets)
{
    std::vector<Facet> facets;
    for (int i = 0; i < 450; ++i) {
        const float x = static_cast<float>(i);
        facets.push_back({x, 0, 0, x + 1, 0, 0, x, 1, 0});
    }
    // The application object remembers the last progress value, so it is reset here and again at
    // the end to keep tests from influencing one another.
    CORVAApp::GetCurrent()->m_nLastProgress = -1;
    CObjTriangCloud cloud(0, true);
    ASSERT_EQ(Read(StlBytes(facets), cloud), 0);
    // The length is 22584 bytes, and progress is given in thousandths of it after facets 0, 200
    // and 400: 5, 448 and 891, rounded down. The closing 0 clears the display.
    const long long length = 84 + 50 * 450;
    std::vector<int> expected;
    for (long long f : {0, 200, 400})
        expected.push_back(static_cast<int>((84 + (f + 1) * 50) * 1000 / length));
    expected.push_back(0);
    EXPECT_EQ(m_services.status.Progress(), expected);
    CORVAApp::GetCurrent()->m_nLastProgress = -1;
}

TEST_F(ReadBinarySTL, ReadThenWeldGivesTheCube)
{
    auto soup = std::make_unique<CObjTriangCloud>(0, true);
    ASSERT_EQ(Read(StlBytes(CubeFacets(10.0f)), *soup), 0);
    CObjTriangCloud welded(0, true);
    ASSERT_EQ(CORVASTLStuff().MergeCoincidentPoints(*soup, welded), 0);
    // The soup's 36 points go before the checks, so a welded cloud that still pointed to them
    // would not pass unnoticed.
    soup.reset();
    EXPECT_EQ(welded.GetNumPoints(), 8);
    EXPECT_EQ(welded.GetNumTriangles(), 12);
    EXPECT_TRUE(orvena::test::DuplexConsistent(welded));
}
