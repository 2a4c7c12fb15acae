/*
 * Checks the triangle cloud as a container of linked points and triangles: its settings, file
 * record, copies, deletion, picking and drawing. Small helpers build facet soups, a welded cube
 * and a hand-written 68-byte record, and the tests compare counts, links, saved bytes or pixels
 * read back with values worked out by hand. Several operations use the marks kept on the elements,
 * a point's state and a triangle's index, as working storage, so the tests also pin what those
 * marks hold afterwards. Tests that change an application setting put the old value back, because
 * the application object is shared between them.
 */
#include "objects/CObjTriangCloud.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/grids/CObjTriangCloudGrid.h"
#include "platform/testing/TestDoubles.h"
#include "support/GLContext.h"
#include "support/TestSupport.h"
#include "support/TriangCloudTestSupport.h"

using orvena::platform::testing::TestServices;
using orvena::test::CubeFacets;
using orvena::test::DuplexConsistent;
using orvena::test::Facet;
using orvena::test::FillSoup;
using orvena::test::PositionOf;

namespace {

// The application the clouds read their settings from.
CORVAApp* ObjectApp()
{
    // The application registered with the framework object comes first. GetCurrent is used when
    // that pointer is null, so both ways lead callers to a single settings object.
    CORVAApp* app = GetAfxObject()->m_pApp;
    return app ? app : CORVAApp::GetCurrent();
}

// Saves into a memory file and returns its buffer. A failed save is reported through EXPECT, so
// the test goes on and then compares whatever bytes were written.
std::vector<uint8_t> SaveBytes(CObjTriangCloud& cloud)
{
    CORVAFile file = CORVAFile::MemoryWriter();
    EXPECT_TRUE(cloud.Save(file));
    return file.MemoryBuffer();
}

// Overwrites sizeof(T) bytes in place and never grows the buffer, so offset + sizeof(T) must not
// exceed bytes.size(). Callers name T explicitly to fix the width: PutAt<int32_t>(bytes, 40, 1)
// replaces bytes 40 to 43.
template <typename T>
void PutAt(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A welded cube of edge 2: 8 points, 12 triangles with unit normals.
std::unique_ptr<CObjTriangCloud> WeldedCube(float size = 2.0f)
{
    // The soup is a local that dies on return, so the welded cloud handed back must own everything
    // it refers to. Welding turns the 36 facet corners into 8 points.
    CObjTriangCloud soup(0, true);
    FillSoup(soup, CubeFacets(size));
    auto welded = std::make_unique<CObjTriangCloud>(0, true);
    EXPECT_EQ(CORVASTLStuff().MergeCoincidentPoints(soup, *welded), 0);
    return welded;
}

// The 68-byte record of one triangle (0,0,0), (3,0,0), (0,4,0), normal +z.
std::vector<uint8_t> OneTriangleRecord(float nx = 0.0f, float ny = 0.0f, float nz = 1.0f)
{
    // Layout: point count at 0, nine coordinates at 4 to 39, triangle count at 40, three corner
    // indices at 44 to 55, normal at 56 to 67. That makes 4 + 36 + 4 + 12 + 12 = 68 bytes, and
    // tests patch single fields by these offsets.
    std::vector<uint8_t> bytes(68);
    PutAt<int32_t>(bytes, 0, 3);
    const float xyz[9] = {0, 0, 0, 3, 0, 0, 0, 4, 0};
    std::memcpy(bytes.data() + 4, xyz, sizeof xyz);
    PutAt<int32_t>(bytes, 40, 1);
    PutAt<int32_t>(bytes, 44, 0);
    PutAt<int32_t>(bytes, 48, 1);
    PutAt<int32_t>(bytes, 52, 2);
    PutAt<float>(bytes, 56, nx);
    PutAt<float>(bytes, 60, ny);
    PutAt<float>(bytes, 64, nz);
    return bytes;
}

}   // namespace

TEST(CObjTriangCloud, NewCloudDefaultsFollowTheSTLVModeSetting)
{
    // The mode is read when a cloud is constructed, so it has to be set before each cloud is made.
    // The old value is put back at the end for the tests that follow.
    CORVAApp* app = ObjectApp();
    const int saved = app->m_nSTLVMode;
    for (auto [mode, expected] : {std::pair{0, 6}, std::pair{1, 4}, std::pair{7, 4}}) {
        app->m_nSTLVMode = mode;
        CObjTriangCloud cloud(5, true);
        EXPECT_EQ(cloud.GetKind(), 15);
        EXPECT_EQ(cloud.GetId(), 5);
        EXPECT_EQ(cloud.GetDisplayMode(), expected);
        // -1 stands for a minimum side length that has been neither set nor computed.
        EXPECT_EQ(cloud.GetMinSideLength(), -1.0f);
        EXPECT_EQ(cloud.GetCachedTriangleGrid(), nullptr);
        EXPECT_EQ(cloud.m_bSoleOwner, 1);
        EXPECT_TRUE(cloud.IsOwning());
    }
    app->m_nSTLVMode = saved;
}

TEST(CObjTriangCloud, InfoText)
{
    CObjTriangCloud cloud(0, true);
    for (int i = 0; i < 5; ++i)
        cloud.AddNewPoint(static_cast<float>(i), 0.0f, 0.0f);
    // Consecutive triples of the 5 points give 3 triangles: (0,1,2), (1,2,3) and (2,3,4). The
    // points lie on one line, which does not matter here because only counts are printed.
    for (int k = 0; k < 3; ++k)
        cloud.AddTriangle(new CSTLDuplexTriangle(cloud.GetPoint(k), cloud.GetPoint(k + 1), cloud.GetPoint(k + 2)));
    // Starting from a non-empty string shows that GetInfo replaces the text instead of appending
    // to it.
    std::string text = "old";
    cloud.GetInfo(text);
    EXPECT_EQ(text, "Points: 5\nTriangles: 3\n");
}

TEST(CObjTriangCloud, MinimumSideLength)
{
    CObjTriangCloud cloud(0, true);
    cloud.ComputeMinSideLength();
    EXPECT_EQ(cloud.GetMinSideLength(), -1.0f);   // no triangles

    // The setter raises zero and negative values to 1e-4. NaN needs its own case because it
    // compares false with everything, so a plain "less than the floor" test would let it through.
    for (auto [in, out] : {std::pair{0.0f, 1e-4f}, std::pair{-3.0f, 1e-4f}, std::pair{2.5f, 2.5f},
                           std::pair{std::numeric_limits<float>::quiet_NaN(), 1e-4f}}) {
        cloud.SetMinSideLength(in);
        EXPECT_EQ(cloud.GetMinSideLength(), out);
    }

    // The sides are 3, 4, 5 and 2, 7, about 7.28, so the minimum comes from the second triangle.
    // The stored value is 1e-4 at this point, which shows that computing replaces the old value
    // and does not keep the smaller of the two.
    FillSoup(cloud, {Facet{0, 0, 0, 3, 0, 0, 0, 4, 0}, Facet{10, 0, 0, 12, 0, 0, 10, 7, 0}});
    cloud.ComputeMinSideLength();
    EXPECT_FLOAT_EQ(cloud.GetMinSideLength(), 2.0f);
    // A zero-length side gives 0, without the 1e-4 floor.
    FillSoup(cloud, {Facet{5, 5, 5, 5, 5, 5, 6, 5, 5}});
    cloud.ComputeMinSideLength();
    EXPECT_EQ(cloud.GetMinSideLength(), 0.0f);
}

TEST(CObjTriangCloud, ComputeBoundingBoxFromThePointsOnly)
{
    CObjTriangCloud cloud(0, true);
    // A box set by hand survives ComputeBoundingBox while the cloud has no points, so an empty
    // cloud does not end up with an inverted or zero box.
    cloud.SetBoundingBox(-5, 5, -5, 5, -5, 5);
    cloud.ComputeBoundingBox();   // no points: unchanged
    float b[6];
    cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], -5.0f);
    cloud.AddNewPoint(1, -2, 3);
    cloud.AddNewPoint(-1, 4, 5);
    cloud.ComputeBoundingBox();
    cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // The order is min and max for x, then y, then z. The result is tighter than the earlier box
    // from -5 to 5, so the old box is discarded once there are points, not extended.
    EXPECT_EQ(std::vector<float>(b, b + 6), (std::vector<float>{-1, 1, -2, 4, 3, 5}));
}

TEST(CObjTriangCloud, AveragePointDistance)
{
    CObjTriangCloud cloud(0, true);
    cloud.AddNewPoint(0, 0, 0);
    // A single point has no neighbour to measure to, and the result is -1.
    EXPECT_EQ(cloud.GetAveragePointDistance(), -1.0f);
    // Completes a 6 by 6 lattice with spacing 0.5, where each point's nearest neighbour is exactly
    // 0.5 away. The origin is skipped because it is already in the cloud, and a duplicate would
    // bring in a distance of 0.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            if (i || j)
                cloud.AddNewPoint(0.5f * i, 0.5f * j, 0.0f);
    EXPECT_NEAR(cloud.GetAveragePointDistance(), 0.5f, 1e-5f);
}

// ---- file record ----------------------------------------------------------------

TEST(CObjTriangCloud, SaveWritesTheRecordByteForByte)
{
    CObjTriangCloud cloud(0, true);
    FillSoup(cloud, {Facet{0, 0, 0, 3, 0, 0, 0, 4, 0}});
    const std::vector<uint8_t> bytes = SaveBytes(cloud);
    // The whole buffer is compared, so the normal must be exact too: (3,0,0) x (0,4,0) = (0,0,12),
    // which is (0,0,1) at unit length.
    EXPECT_EQ(bytes, OneTriangleRecord());
    // Saving leaves each point's state at its position in the list, so marks a caller kept there
    // do not outlive a save.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cloud.GetPoint(i)->state, i);   // states left at the positions
}

TEST(CObjTriangCloud, LoadRestoresPositionsCornerOrderUnitNormalsAndMinimumSide)
{
    // A normal as stored in the record at offset 56, and the normal the triangle should have once
    // loaded.
    struct Case {
        float stored[3];
        float expected[3];
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 1}},
        {{0, 0, 2}, {0, 0, 1}},               // length 2 is halved
        {{0, 0, 0}, {0, 0, 1}},               // computed from the corners
        {{0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}},   // kept even though not the corners' normal
    };
    for (const Case& c : cases) {
        CObjTriangCloud cloud(0, true);
        CORVAFile file = CORVAFile::FromMemory(OneTriangleRecord(c.stored[0], c.stored[1], c.stored[2]));
        ASSERT_TRUE(cloud.Load(file));
        // Load stops exactly at the end of its record, so whatever follows in the same file can be
        // read next.
        EXPECT_EQ(file.BytesLeft(), 0u);
        ASSERT_EQ(cloud.GetNumPoints(), 3);
        ASSERT_EQ(cloud.GetNumTriangles(), 1);
        const CSTLDuplexTriangle* t = cloud.GetTriangle(0);
        EXPECT_EQ(t->pA, cloud.GetPoint(0));
        EXPECT_EQ(t->pB, cloud.GetPoint(1));
        EXPECT_EQ(t->pC, cloud.GetPoint(2));
        EXPECT_EQ(cloud.GetPoint(1)->x, 3.0f);
        EXPECT_EQ(cloud.GetPoint(2)->y, 4.0f);
        EXPECT_FLOAT_EQ(t->nx, c.expected[0]);
        EXPECT_FLOAT_EQ(t->ny, c.expected[1]);
        EXPECT_FLOAT_EQ(t->nz, c.expected[2]);
        // The sides are 3, 4 and 5, and Load sets the minimum without a separate call to
        // ComputeMinSideLength.
        EXPECT_FLOAT_EQ(cloud.GetMinSideLength(), 3.0f);
        EXPECT_TRUE(DuplexConsistent(cloud));
    }
}

TEST(CObjTriangCloud, LoadSetsTheMinimumSideLengthNoLowerThanTheFloor)
{
    std::vector<uint8_t> bytes = OneTriangleRecord();
    // Offset 16 is the x of corner B, after the count (4 bytes) and corner A (12 bytes). Changing
    // 3 to 0 makes side AB zero long.
    PutAt<float>(bytes, 16, 0.0f);   // corner B onto corner A
    CObjTriangCloud cloud(0, true);
    CORVAFile file = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(cloud.Load(file));
    // ComputeMinSideLength alone would give 0 for such a triangle; after Load the floor of 1e-4
    // applies.
    EXPECT_EQ(cloud.GetMinSideLength(), 1e-4f);
}

TEST(CObjTriangCloud, RecordsRoundTripBitForBit)
{
    std::unique_ptr<CObjTriangCloud> cube = WeldedCube(2.0f);
    // Normals that only rounding makes unit length.
    CObjTriangCloud odd(0, true);
    FillSoup(odd,
             {Facet{0, 0, 0, 1, 2, 3, -2, 0.5f, 7}, Facet{0.1f, 0.2f, 0.3f, 1.7f, -0.4f, 0.9f, 0.3f, 3.3f, -1.1f}});

    for (CObjTriangCloud* source : {cube.get(), &odd}) {
        const std::vector<uint8_t> first = SaveBytes(*source);
        CObjTriangCloud copy(0, true);
        CORVAFile file = CORVAFile::FromMemory(first);
        ASSERT_TRUE(copy.Load(file));
        // Byte equality requires Load to leave a normal alone when its length differs from 1 only
        // by rounding. Dividing by the length again could change the last bits and make files
        // drift with each load and save.
        EXPECT_EQ(SaveBytes(copy), first);
        EXPECT_TRUE(DuplexConsistent(copy));
    }

    // A record that loading normalises is stable from the first save on.
    CObjTriangCloud scaled(0, true);
    // The squared length is 0.09 + 0.25 + 0.49 = 0.83, so Load rescales this normal and the first
    // save differs from the input. Hence the first save is compared with the second, not with the
    // original record.
    CORVAFile file = CORVAFile::FromMemory(OneTriangleRecord(0.3f, 0.5f, 0.7f));
    ASSERT_TRUE(scaled.Load(file));
    const std::vector<uint8_t> once = SaveBytes(scaled);
    CObjTriangCloud again(0, true);
    CORVAFile second = CORVAFile::FromMemory(once);
    ASSERT_TRUE(again.Load(second));
    EXPECT_EQ(SaveBytes(again), once);
}

// Corner indices in a record count from that record's own first point. On the second pass 3 points
// are already present, so stored indices 0, 1 and 2 must become points 3, 4 and 5.
TEST(CObjTriangCloud, LoadAppendsWithCornersRelativeToTheRecord)
{
    CObjTriangCloud cloud(0, true);
    for (int pass = 0; pass < 2; ++pass) {
        CORVAFile file = CORVAFile::FromMemory(OneTriangleRecord());
        ASSERT_TRUE(cloud.Load(file));
    }
    ASSERT_EQ(cloud.GetNumPoints(), 6);
    ASSERT_EQ(cloud.GetNumTriangles(), 2);
    EXPECT_EQ(cloud.GetTriangle(1)->pA, cloud.GetPoint(3));
    EXPECT_EQ(cloud.GetTriangle(1)->pC, cloud.GetPoint(5));
    EXPECT_TRUE(DuplexConsistent(cloud));
}

TEST(CObjTriangCloud, CorruptRecordsAreRefusedWithNothingAppended)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> good = OneTriangleRecord();
    // Changes one 32-bit field in a copy of the good record, so each case built this way has a
    // single defect.
    auto with = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> b = good;
        PutAt<int32_t>(b, offset, value);
        return b;
    };
    // With 4 points the coordinates end at byte 52, so the index 2 stored there takes the place of
    // the triangle count; two triangles need 48 bytes and only 12 are left. The huge counts matter
    // because 0x7FFFFFFF times 12 does not fit in 32 bits, so a size computed in 32 bits would
    // wrap and could pass a check. Offset 48 is corner B and 52 is corner C.
    const Case cases[] = {
        {"empty file", {}},
        {"negative point count", with(0, -1)},
        {"point count beyond the file", with(0, 4)},
        {"huge point count", with(0, 0x7FFFFFFF)},
        {"triangle count beyond the file", with(40, 2)},
        {"huge triangle count", with(40, 0x7FFFFFFF)},
        {"negative triangle count", with(40, -2)},
        {"corner index equal to the count", with(48, 3)},
        {"negative corner index", with(52, -1)},
        {"truncated triangle", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"missing triangle count", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
    };
    for (const Case& c : cases) {
        TestServices services;
        CObjTriangCloud cloud(0, true);
        // A point that was there before tells "nothing appended" apart from "cloud cleared": the
        // count must stay at 1.
        cloud.AddNewPoint(9, 9, 9);
        // The record starts at byte 2, so a refused load has to return to where it began and not
        // simply to the start of the file.
        std::vector<uint8_t> bytes = {0xAB, 0xCD};   // something before the record
        bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
        CORVAFile file = CORVAFile::FromMemory(bytes);
        ASSERT_TRUE(file.Skip(2));
        // Starts as true so that the check below also fails if Load throws before it returns a
        // value.
        bool ok = true;
        EXPECT_NO_THROW(ok = cloud.Load(file)) << c.what;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(file.GetPosition(), 2u) << c.what;
        EXPECT_EQ(cloud.GetNumPoints(), 1) << c.what;
        EXPECT_EQ(cloud.GetNumTriangles(), 0) << c.what;
        EXPECT_EQ(cloud.GetMinSideLength(), -1.0f) << c.what;
        // Each refusal path has to release the wait cursor as well, or it would stay on after a
        // bad file.
        EXPECT_EQ(services.status.WaitCursorDepth(), 0) << c.what;
    }
}

// A corner is written as a position in the point list, and a point outside the list has none. The
// refusal must come without any output, so that no partial record is left in the file.
TEST(CObjTriangCloud, SaveRefusesATriangleWhoseCornerIsNotListed)
{
    CObjTriangCloud cloud(0, true);
    FillSoup(cloud, {Facet{0, 0, 0, 1, 0, 0, 0, 1, 0}});
    CSTLDuplexPoint stray(5, 5, 5);
    cloud.GetTriangle(0)->pB = &stray;
    CORVAFile file = CORVAFile::MemoryWriter();
    EXPECT_FALSE(cloud.Save(file));
    EXPECT_TRUE(file.MemoryBuffer().empty());
    // Locals are destroyed in reverse order, so stray dies before the cloud. Putting the listed
    // corner back keeps the triangle from pointing to a dead object while the cloud is torn down.
    cloud.GetTriangle(0)->pB = cloud.GetPoint(1);
}

TEST(CObjTriangCloud, SaveAndLoadReportProgressAndTheWaitCursor)
{
    TestServices services;
    CORVAApp* app = ObjectApp();
    CObjTriangCloud cloud(0, true);
    FillSoup(cloud, {Facet{0, 0, 0, 3, 0, 0, 0, 4, 0}});

    // Resetting the last reported value to -1 makes the initial 0 count as a change and therefore
    // appear in the list.
    app->m_nLastProgress = -1;
    const std::vector<uint8_t> bytes = SaveBytes(cloud);
    // Point 0: 1000·0/4; triangle 0: (3 + 0)·1000/4; then 0.
    EXPECT_EQ(services.status.Progress(), (std::vector<int>{0, 750, 0}));

    // The status log keeps growing, so the expected list below begins with the three values from
    // Save. Load then adds 1000 * 16 / 68 = 235, cut to an integer, and 1000 * 68 / 68 = 1000.
    app->m_nLastProgress = -1;
    CObjTriangCloud loaded(0, true);
    CORVAFile file = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(loaded.Load(file));
    // File positions after point 0 (16) and after triangle 0 (68) of 68 bytes.
    EXPECT_EQ(services.status.Progress(), (std::vector<int>{0, 750, 0, 235, 1000}));
    // The maximum depth proves that the cursor was shown at some time, the current depth that it
    // was released again.
    EXPECT_GE(services.status.MaxWaitCursorDepth(), 1);
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    app->m_nLastProgress = -1;
}

// ---- copies -----------------------------------------------------------------------

TEST(CObjTriangCloud, CopyToMakesADeepCopyWithTheSameStructure)
{
    std::unique_ptr<CObjTriangCloud> source = WeldedCube();
    CObjTriangCloud target(0, true);
    // The point already present shifts each copied point by one position, which is the 1 + in the
    // comparisons below. The target has no triangles beforehand, so triangle positions need no
    // shift.
    target.AddNewPoint(100, 100, 100);   // copies are appended
    source->CopyTo(target);

    ASSERT_EQ(target.GetNumPoints(), 9);
    ASSERT_EQ(target.GetNumTriangles(), 12);
    EXPECT_EQ(target.GetMinSideLength(), source->GetMinSideLength());
    EXPECT_TRUE(DuplexConsistent(target));
    const auto& srcPoints = *source->m_pPoints;
    const auto& srcTriangles = *source->m_pTriangles;
    for (int k = 0; k < 12; ++k) {
        const CSTLDuplexTriangle* s = srcTriangles[static_cast<size_t>(k)];
        const CSTLDuplexTriangle* c = target.GetTriangle(k);
        // Copying numbers the source triangles through their index, even though they belong to the
        // source, so marks kept there are overwritten. The copies get index 1 and, further down,
        // their points state 1.
        EXPECT_EQ(s->index, k);
        EXPECT_EQ(c->index, 1);
        EXPECT_EQ(c->nz, s->nz);
        // Corner i of the copy is the copy of corner i of the source.
        EXPECT_EQ(PositionOf(*target.m_pPoints, c->pA), 1 + PositionOf(srcPoints, s->pA));
        EXPECT_EQ(PositionOf(*target.m_pPoints, c->pB), 1 + PositionOf(srcPoints, s->pB));
        EXPECT_EQ(PositionOf(*target.m_pPoints, c->pC), 1 + PositionOf(srcPoints, s->pC));
    }
    for (int i = 0; i < 8; ++i) {
        const CSTLDuplexPoint* s = srcPoints[static_cast<size_t>(i)];
        const CSTLDuplexPoint* c = target.GetPoint(i + 1);
        EXPECT_NE(s, c);
        EXPECT_EQ(c->x, s->x);
        EXPECT_EQ(c->state, 1);
        ASSERT_EQ(c->triangles.size(), s->triangles.size());
        // The order of each point's triangle list is preserved too, not only its contents.
        for (size_t j = 0; j < s->triangles.size(); ++j)
            EXPECT_EQ(PositionOf(*target.m_pTriangles, c->triangles[j]), PositionOf(srcTriangles, s->triangles[j]));
    }
    // Destroying the source first would expose a link in the copy that still led into it.
    source.reset();   // the copy shares nothing
    EXPECT_TRUE(DuplexConsistent(target));
}

// ---- deletion -----------------------------------------------------------------------

TEST(CObjTriangCloud, DeleteByStateAndIndexKeepOrder)
{
    CObjTriangCloud cloud(0, true);
    for (int i = 0; i < 5; ++i)
        cloud.AddNewPoint(static_cast<float>(i), 0, 0);
    cloud.GetPoint(1)->state = 9;
    cloud.GetPoint(3)->state = 9;
    // Deleting by state installs a new list object, so a pointer to the old list must not be used
    // afterwards; m_pPoints has to be read again.
    const std::vector<CSTLDuplexPoint*>* before = cloud.m_pPoints.get();
    cloud.DeletePointsWithState(9);
    EXPECT_NE(cloud.m_pPoints.get(), before);   // a new list
    ASSERT_EQ(cloud.GetNumPoints(), 3);
    EXPECT_EQ(cloud.GetPoint(0)->x, 0.0f);
    EXPECT_EQ(cloud.GetPoint(1)->x, 2.0f);
    EXPECT_EQ(cloud.GetPoint(2)->x, 4.0f);

    for (int k = 0; k < 4; ++k) {
        CSTLDuplexTriangle* t = new CSTLDuplexTriangle();
        // Gives the indices 0, 4, 2, 4. Deleting index 4 must take out both matches and leave 0
        // and 2 in their original order.
        t->index = k % 2 ? 4 : k;
        cloud.AddTriangle(t);
    }
    cloud.DeleteTrianglesWithIndex(4);
    ASSERT_EQ(cloud.GetNumTriangles(), 2);
    EXPECT_EQ(cloud.GetTriangle(0)->index, 0);
    EXPECT_EQ(cloud.GetTriangle(1)->index, 2);
}

TEST(CObjTriangCloud, PurgeDeletedRemovesMarkedElementsAndTheirReferences)
{
    std::unique_ptr<CObjTriangCloud> cloud = WeldedCube();
    // Drop the two bottom facets and mark a top corner for deletion together
    // with the facets that use it.
    cloud->GetTriangle(0)->index = -1;
    cloud->GetTriangle(1)->index = -1;
    CSTLDuplexPoint* corner = cloud->GetTriangle(2)->pA;
    // Marks each facet that uses the corner before the corner itself is marked. A facet left
    // unmarked would survive the purge with a pointer to a removed point.
    for (CSTLDuplexTriangle* t : corner->triangles)
        t->index = -1;
    corner->state = -1;
    // Counted rather than written as a number, because how many facets meet at the corner, and
    // whether some are marked already, depends on how the cube's faces are split.
    int marked = 0;
    for (const CSTLDuplexTriangle* t : *cloud->m_pTriangles)
        marked += t->index == -1;

    cloud->PurgeDeleted();
    // Only the one marked point goes, 8 - 1 = 7. The bottom corners stay although both bottom
    // facets are removed.
    EXPECT_EQ(cloud->GetNumPoints(), 7);
    EXPECT_EQ(cloud->GetNumTriangles(), 12 - marked);
    EXPECT_TRUE(DuplexConsistent(*cloud));
}

TEST(CObjTriangCloud, RemoveTriangleDeletesCornersLeftWithoutTriangles)
{
    CObjTriangCloud cloud(0, true);
    // Two halves of a unit square that share the diagonal from (0,0) to (1,1). After welding, the
    // 6 corners become 4 points, and the two on the diagonal list both triangles.
    FillSoup(cloud, {Facet{0, 0, 0, 1, 0, 0, 1, 1, 0}, Facet{0, 0, 0, 1, 1, 0, 0, 1, 0}});
    CObjTriangCloud welded(0, true);
    ASSERT_EQ(CORVASTLStuff().MergeCoincidentPoints(cloud, welded), 0);
    CSTLDuplexTriangle* first = welded.GetTriangle(0);
    CSTLDuplexPoint* shared = first->pA;

    CSTLDuplexTriangle outsider;
    welded.RemoveTriangle(&outsider);   // not listed: nothing happens
    EXPECT_EQ(welded.GetNumTriangles(), 2);

    welded.RemoveTriangle(first);
    EXPECT_EQ(welded.GetNumTriangles(), 1);
    EXPECT_EQ(welded.GetNumPoints(), 3);   // (1, 0, 0) had only the first triangle
    // The corner (0,0) is still used by the second triangle, so it stays valid to read here and
    // its list drops from 2 entries to 1.
    EXPECT_EQ(shared->triangles.size(), 1u);
    EXPECT_TRUE(DuplexConsistent(welded));
}

TEST(CObjTriangCloud, NearestCornerStatePrefersEarlierCornersAtTies)
{
    CSTLDuplexPoint a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    a.state = 10;
    b.state = 11;
    c.state = 12;
    CSTLDuplexTriangle t(&a, &b, &c);
    // The cloud is empty and does not own the triangle: the answer comes from the corners reached
    // through the triangle passed in.
    CObjTriangCloud cloud(0, false);
    struct Case {
        float p[3];
        int32_t state;
    };
    // At (1,0,0) corners a and b are both 1 away and a wins; at (1,1,0) all three are equally far
    // and a wins again. At (1.5,1.5,0) b and c tie at about 1.58 while a is 2.12 away, so b wins.
    // The point need not lie on the triangle.
    const Case cases[] = {{{0.1f, 0.1f, 0}, 10}, {{1.9f, 0, 0}, 11},    {{0, 1.5f, 0}, 12}, {{1, 0, 0}, 10},
                          {{1, 1, 0}, 10},       {{1.5f, 1.5f, 0}, 11}, {{0, 0, 5}, 10}};
    for (const Case& k : cases)
        EXPECT_EQ(cloud.GetNearestCornerState(&t, k.p), k.state);
}

TEST(CObjTriangCloud, TriangleGridIsBuiltOnceUntilDeleted)
{
    std::unique_ptr<CObjTriangCloud> cloud = WeldedCube();
    CObjTriangCloudGrid* grid = cloud->GetTriangleGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(cloud->GetTriangleGrid(), grid);
    EXPECT_GT(grid->GetCellCount(), 0);
    // From here on the pointer in grid must not be used. GetCachedTriangleGrid only reports what
    // exists and gives null, whereas GetTriangleGrid builds a new grid on demand.
    cloud->DeleteTriangleGrid();
    EXPECT_EQ(cloud->GetCachedTriangleGrid(), nullptr);
    EXPECT_NE(cloud->GetTriangleGrid(), nullptr);
}

TEST(CObjTriangCloud, CloudsDestroyedInEitherOrderAfterWelding)
{
    // Both clouds own their elements, so a point or triangle held by both would be freed twice.
    // Whichever cloud is not reset explicitly is destroyed at the end of the pass, which covers
    // both orders.
    for (bool soupFirst : {true, false}) {
        auto soup = std::make_unique<CObjTriangCloud>(0, true);
        FillSoup(*soup, CubeFacets());
        auto welded = std::make_unique<CObjTriangCloud>(0, true);
        ASSERT_EQ(CORVASTLStuff().MergeCoincidentPoints(*soup, *welded), 0);
        if (soupFirst) {
            soup.reset();
            EXPECT_TRUE(DuplexConsistent(*welded));
        } else {
            welded.reset();
        }
    }
}

TEST(CObjTriangCloud, NonOwningCloudFreesNothing)
{
    // The elements live on the stack, so a cloud that tried to delete them would corrupt memory.
    // The inner scope destroys the cloud while they are still alive, and the corner link must come
    // through unchanged.
    CSTLDuplexPoint a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    CSTLDuplexTriangle t(&a, &b, &c);
    {
        CObjTriangCloud borrowing(0, false);
        borrowing.AddPoint(&a);
        borrowing.AddPoint(&b);
        borrowing.AddPoint(&c);
        borrowing.AddTriangle(&t);
    }
    EXPECT_EQ(t.pB, &b);
}

// ---- picking ------------------------------------------------------------------------

namespace {

// Two parallel triangles (0,0)-(2,0)-(0,2) at z = 0 (points 0-2) and z = 1
// (points 3-5), normals +z.
std::unique_ptr<CObjTriangCloud> TwoLayers()
{
    auto cloud = std::make_unique<CObjTriangCloud>(0, true);
    FillSoup(*cloud, {Facet{0, 0, 0, 2, 0, 0, 0, 2, 0}, Facet{0, 0, 1, 2, 0, 1, 0, 2, 1}});
    return cloud;
}

}   // namespace

TEST(CObjTriangCloud, PickTable)
{
    // One ray with origin S and direction D, and the expected result. The corner is a position in
    // the cloud's point list, so corners of the upper layer are 3 to 5.
    struct Case {
        const char* what;
        float S[3], D[3];
        float distance;   // -1: no hit
        int triangle, corner;
        float hit[3];
    };
    // Distances are compared without their sign: from z = 0.4 going up, the layer at z = 1 is 0.6
    // ahead and the one at z = 0 is 0.4 behind, so the lower one wins. In the first case the ray
    // falls from z = 5 to z = 1, distance 4, and (0.5,0.5) is nearest to the right-angle corner,
    // point 3. Edges and corners belong to the triangle.
    const Case cases[] = {
        {"hit from above takes the nearer layer", {0.5f, 0.5f, 5}, {0, 0, -1}, 4, 1, 3, {0.5f, 0.5f, 1}},
        {"hit from below takes the lower layer", {0.5f, 0.5f, -3}, {0, 0, 1}, 3, 0, 0, {0.5f, 0.5f, 0}},
        {"crossings behind the origin count", {0.25f, 1.5f, 0.4f}, {0, 0, 1}, 0.4f, 0, 2, {0.25f, 1.5f, 0}},
        {"miss beside the triangles", {1.5f, 1.5f, 5}, {0, 0, -1}, -1, -1, -1, {0, 0, 0}},
        {"miss parallel to the planes", {0.5f, 0.5f, 0.5f}, {1, 0, 0}, -1, -1, -1, {0, 0, 0}},
        {"grazing hit on an edge", {1.5f, 0, 5}, {0, 0, -1}, 4, 1, 4, {1.5f, 0, 1}},
        {"grazing hit at a corner", {0, 2, -2}, {0, 0, 1}, 2, 0, 2, {0, 2, 0}},
    };
    std::unique_ptr<CObjTriangCloud> cloud = TwoLayers();
    for (const Case& c : cases) {
        // -7 is not a value Pick reports in these cases, so finding it afterwards proves that a
        // miss wrote nothing, not even -1.
        int corner = -7, triangle = -7;
        float hit[3] = {-7, -7, -7};
        const float d = cloud->Pick(c.S, c.D, 0.01f, &corner, &triangle, hit);
        if (c.distance < 0) {
            EXPECT_EQ(d, -1.0f) << c.what;
            EXPECT_EQ(corner, -7) << c.what;   // outputs untouched
            EXPECT_EQ(triangle, -7) << c.what;
            EXPECT_EQ(hit[0], -7.0f) << c.what;
            continue;
        }
        EXPECT_FLOAT_EQ(d, c.distance) << c.what;
        EXPECT_EQ(triangle, c.triangle) << c.what;
        EXPECT_EQ(corner, c.corner) << c.what;
        EXPECT_TRUE(orvena::test::Near3(hit, c.hit, 1e-6)) << c.what;
    }
    // After picking, state holds each point's list position, the same numbering that saving
    // leaves.
    for (int i = 0; i < cloud->GetNumPoints(); ++i)
        EXPECT_EQ(cloud->GetPoint(i)->state, i);
}

TEST(CObjTriangCloud, PickEqualDistancesEmptyCloudAndHidden)
{
    // The same triangle twice: the first one is reported.
    CObjTriangCloud twice(0, true);
    FillSoup(twice, {Facet{0, 0, 0, 2, 0, 0, 0, 2, 0}, Facet{0, 0, 0, 2, 0, 0, 0, 2, 0}});
    const float S[3] = {0.5f, 0.5f, 2}, D[3] = {0, 0, -1};
    int corner, triangle = -1;
    float hit[3];
    EXPECT_FLOAT_EQ(twice.Pick(S, D, 0.0f, &corner, &triangle, hit), 2.0f);
    EXPECT_EQ(triangle, 0);

    CObjTriangCloud empty(0, true);
    // The point lies exactly on the ray, yet there is no hit, because only triangles can be
    // picked.
    empty.AddNewPoint(0.5f, 0.5f, 0);
    EXPECT_EQ(empty.Pick(S, D, 1.0f, &corner, &triangle, hit), -1.0f);

    // Through the views' entry: a hidden cloud that is pickable only when
    // visible gives no hit.
    std::unique_ptr<CObjTriangCloud> cloud = TwoLayers();
    // The box is brought up to date before PickChecked; the direct calls to Pick above work
    // without this step. From z = 2 the upper layer at z = 1 is then 1 away.
    cloud->ComputeBoundingBox();
    EXPECT_FLOAT_EQ(cloud->PickChecked(S, D, 0.01f, &corner, &triangle, hit), 1.0f);
    cloud->SetVisible(0);
    cloud->m_bPickOnlyWhenVisible = 1;
    EXPECT_EQ(cloud->PickChecked(S, D, 0.01f, &corner, &triangle, hit), -1.0f);
}

// ---- drawing ------------------------------------------------------------------------

namespace {

using CObjTriangCloudGL = orvena::test::GLTest;

// A low threshold, because the brightness of a shaded face depends on the lighting; it only
// separates drawn pixels from the background. White is the strict test, for unlit points and lines
// drawn in full white.
bool Lit(const std::array<uint8_t, 4>& px) { return px[0] > 40 || px[1] > 40 || px[2] > 40; }
bool White(const std::array<uint8_t, 4>& px) { return px[0] > 200 && px[1] > 200 && px[2] > 200; }

// World x or y of the centre of pixel column or row i in [-1, 1] over 64 pixels.
float PixelCentre(int i) { return -1.0f + (static_cast<float>(i) + 0.5f) / 32.0f; }

// A large triangle around the view centre, normal towards the viewer (+z).
std::unique_ptr<CObjTriangCloud> BigTriangle(int mode)
{
    auto cloud = std::make_unique<CObjTriangCloud>(0, true);
    // The corners fall on pixels (8,8), (56,8) and (8,56), so the hypotenuse runs where column +
    // row = 64. That puts (20,20) inside, (32,32) on the edge and (50,50) outside.
    FillSoup(*cloud, {Facet{PixelCentre(8), PixelCentre(8), 0, PixelCentre(56), PixelCentre(8), 0, PixelCentre(8),
                            PixelCentre(56), 0}});
    cloud->SetDisplayMode(mode);
    return cloud;
}

}   // namespace

TEST_F(CObjTriangCloudGL, ShadedModesFillTheTriangleAndRestoreTheState)
{
    for (int mode : {6, 11, 12, 14}) {
        for (bool depthOn : {false, true}) {
            m_gl->SetupOrtho(-1.0, 1.0, -1.0, 1.0);
            // Both starting states are tried, since a Draw that simply switched depth testing on
            // or off at the end would pass with one of them.
            depthOn ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            glColor3f(1.0f, 1.0f, 1.0f);
            std::unique_ptr<CObjTriangCloud> cloud = BigTriangle(mode);
            cloud->Draw(1, 0);
            EXPECT_TRUE(Lit(m_gl->ReadPixel(20, 20))) << mode;    // inside
            EXPECT_FALSE(Lit(m_gl->ReadPixel(50, 50))) << mode;   // beyond the hypotenuse
            EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
            EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), depthOn ? GL_TRUE : GL_FALSE);
        }
    }
    // The last pass leaves depth testing enabled, so it is switched off here to keep it from
    // affecting later drawing in the same context.
    glDisable(GL_DEPTH_TEST);
}

TEST_F(CObjTriangCloudGL, WireframeDrawsTheEdgesOnlyAndResetsTheLineWidth)
{
    m_gl->SetupOrtho(-1.0, 1.0, -1.0, 1.0);
    glColor3f(1.0f, 1.0f, 1.0f);
    std::unique_ptr<CObjTriangCloud> cloud = BigTriangle(4);
    // A size other than 1, so that the line width of 1 read back below is not just this value left
    // in place.
    cloud->SetPointSize(3.0f);
    cloud->Draw(1, 0);
    EXPECT_TRUE(White(m_gl->ReadPixel(30, 8)));    // bottom edge
    EXPECT_TRUE(White(m_gl->ReadPixel(8, 30)));    // left edge
    EXPECT_TRUE(White(m_gl->ReadPixel(32, 32)));   // hypotenuse
    EXPECT_FALSE(Lit(m_gl->ReadPixel(20, 20)));    // interior stays empty
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);

    // DrawWire is the same drawing.
    m_gl->SetupOrtho(-1.0, 1.0, -1.0, 1.0);
    cloud->DrawWire();
    EXPECT_TRUE(White(m_gl->ReadPixel(30, 8)));
    EXPECT_FALSE(Lit(m_gl->ReadPixel(20, 20)));
}

TEST_F(CObjTriangCloudGL, PointModeAndOtherModes)
{
    CORVAApp* app = ObjectApp();
    const float savedSize = app->m_fDefaultPtSize;
    // Points are drawn at this setting plus 1, so 0 gives points one pixel wide that cannot spill
    // onto the pixels tested as empty.
    app->m_fDefaultPtSize = 0.0f;
    // Mode 3 draws the corners alone, while modes 5 and 0 leave all the tested pixels dark.
    for (auto [mode, drawn] : {std::pair{3, true}, std::pair{5, false}, std::pair{0, false}}) {
        m_gl->SetupOrtho(-1.0, 1.0, -1.0, 1.0);
        glColor3f(1.0f, 1.0f, 1.0f);
        std::unique_ptr<CObjTriangCloud> cloud = BigTriangle(mode);
        cloud->Draw(1, 0);
        EXPECT_EQ(White(m_gl->ReadPixel(8, 8)), drawn) << mode;    // corner A
        EXPECT_EQ(White(m_gl->ReadPixel(56, 8)), drawn) << mode;   // corner B
        EXPECT_FALSE(Lit(m_gl->ReadPixel(30, 8))) << mode;         // no edges
        EXPECT_FALSE(Lit(m_gl->ReadPixel(20, 20))) << mode;        // no fill
    }
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 1.0f);   // "DefaultPtSize" + 1 after drawing points
    app->m_fDefaultPtSize = savedSize;
}

TEST_F(CObjTriangCloudGL, PassTwoDrawsTheBoxAndEveryTenthPointPassSevenTheBoxOnly)
{
    CObjTriangCloud cloud(0, true);
    // The points sit in columns 6, 8, up to 54 of row 32, with an empty column between neighbours,
    // so each can be tested on its own.
    for (int i = 0; i < 25; ++i)
        cloud.AddNewPoint(PixelCentre(6 + 2 * i), PixelCentre(32), 0.0f);
    // Column 61 has its centre at -1 + 61.5 / 32 = 0.921875 and column 2 at the negative of that.
    // The box is set by hand because one computed from these points would be flat and coincide
    // with their row.
    const float e = 0.921875f;   // box edges through pixel rows and columns 2 and 61
    cloud.SetBoundingBox(-e, e, -e, e, -e, e);
    CORVAApp* app = ObjectApp();
    const float savedSize = app->m_fDefaultPtSize;
    app->m_fDefaultPtSize = 0.0f;

    for (int pass : {2, 7}) {
        m_gl->SetupOrtho(-1.0, 1.0, -1.0, 1.0);
        glColor3f(1.0f, 1.0f, 1.0f);
        cloud.Draw(pass, 1);                                // the label argument is not read
        EXPECT_TRUE(Lit(m_gl->ReadPixel(2, 40))) << pass;   // box outline
        for (int i = 0; i < 25; ++i) {
            // In pass 2 the points 0, 10 and 20 appear, in columns 6, 26 and 46; in pass 7 none
            // do.
            const bool expected = pass == 2 && i % 10 == 0;
            EXPECT_EQ(White(m_gl->ReadPixel(6 + 2 * i, 32)), expected) << pass << " point " << i;
        }
    }
    app->m_fDefaultPtSize = savedSize;
}
