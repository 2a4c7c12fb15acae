/*
 * Checks the point cloud's ownership rule, its cached spacing values, search structures, file
 * record, chord parameters, box and drawing. The second constructor argument decides whether the
 * destructor deletes the points, and tests that share points keep one owner among the clouds
 * involved. Spacing values and search structures are made on first request and then kept, so a
 * test that wants new ones has to drop the old ones first. The spacing is derived from the
 * bounding box, which therefore has to be computed after the points are added and before the
 * spacing is requested.
 */
#include "objects/CObjPointCloud.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/CMathVector.h"
#include "core/CORVAQTrafo.h"
#include "objects/grids/CObjPointCloudGrid.h"
#include "objects/grids/CObjPointCloudHashGrid.h"
#include "objects/grids/CObjPointCloudOctree.h"
#include "support/GLContext.h"
#include "support/PointSets.h"

#include <GL/gl.h>

namespace {

// A point that counts its destructions.
class CountedPoint : public CORVAPoint {
public:
    CountedPoint(float x, float y, float z, int* deaths) : CORVAPoint(x, y, z), m_deaths(deaths) { mark = 0; }
    // The override relies on a virtual base destructor, which is what lets a delete through
    // CORVAPoint* be counted.
    ~CountedPoint() override { ++*m_deaths; }

private:
    int* m_deaths;
};

std::vector<uint8_t> SaveBytes(CObjPointCloud& cloud)
{
    CORVAFile file = CORVAFile::MemoryWriter();
    EXPECT_TRUE(cloud.Save(file));
    return file.MemoryBuffer();
}

float Dist(const CORVAPoint& a, const CORVAPoint& b)
{
    return std::sqrt(orvena::test::Dist2(a.x, a.y, a.z, b.x, b.y, b.z));
}

// The average point distance written out with exhaustive neighbour searches:
// the sampled points above 500, every point up to 500.
float ReferenceAverage(const CObjPointCloud& cloud, float a)
{
    const int n = cloud.GetNumPoints();
    std::vector<int> samples;
    if (n <= 500) {
        for (int i = 0; i < n; ++i)
            samples.push_back(i);
    } else {
        // Integer division sets start and stride: n = 2040 gives start 2 and stride 4, so indices
        // 2 to 1998; n = 512 gives 0 to 499.
        for (int k = 0; k < 500; ++k)
            samples.push_back(n / 1000 + k * (n / 500));
    }
    double sum = 0.0;
    int count = 0;
    for (int i : samples) {
        const CORVAPoint* p = cloud.GetPoint(i);
        // Twice the estimate is the search limit. A point with no neighbour below it is left out
        // of the mean instead of adding the limit to it.
        float best = 2.0f * a;
        for (const CORVAPoint* q : cloud.m_vPoints) {
            if (q == p)
                continue;
            float d = Dist(*p, *q);
            // The lower bound rejects coincident points, whose zero distance would drag the mean
            // down. The product is formed in double so that the bound is not rounded to float.
            if ((d < best) && static_cast<double>(d) > static_cast<double>(a) * 1e-5)
                best = d;
        }
        if (best < 2.0f * a) {
            sum += best;
            ++count;
        }
    }
    // With no neighbour found for any sample, the estimate itself is the answer.
    return count ? static_cast<float>(sum / count) : a;
}

}   // namespace

TEST(CObjPointCloud, ConstructionAndOwnership)
{
    int deaths = 0;
    std::vector<CORVAPoint*> points;
    {
        // The inner blocks make each destructor run at a known place, so the deaths can be read
        // right after it.
        CObjPointCloud borrowing(5, 0);
        EXPECT_EQ(borrowing.GetId(), 5);
        EXPECT_EQ(borrowing.GetKind(), 17);
        EXPECT_EQ(borrowing.GetDisplayMode(), 3);
        for (int i = 0; i < 3; ++i)
            points.push_back(borrowing.AddPoint(new CountedPoint(float(i), 0, 0, &deaths)));
        borrowing.m_vPoints.push_back(nullptr);
    }
    EXPECT_EQ(deaths, 0);
    {
        CObjPointCloud owning(0, 1);
        for (CORVAPoint* p : points)
            owning.AddPoint(p);
        owning.RemoveAllPoints();   // never deletes
        EXPECT_EQ(deaths, 0);
        // The removed points are still alive and still held in the local list, so they can be
        // filed again.
        for (CORVAPoint* p : points)
            owning.AddPoint(p);
        owning.m_vPoints.push_back(nullptr);   // null entries are skipped
    }
    // One death per point, although each passed through two clouds and was filed twice in the
    // owning one.
    EXPECT_EQ(deaths, 3);
}

TEST(CObjPointCloud, AverageDistanceOfTinyClouds)
{
    CObjPointCloud cloud(0, 1);
    EXPECT_EQ(cloud.GetAveragePointDistance(), -1.0f);
    EXPECT_EQ(cloud.m_fAvgPointDistance, -1.0f);
    cloud.AddNewPoint(0, 0, 0);
    // With fewer than two points the result is -1, which is also the cache's empty value. The
    // failure therefore does not stick, and the second point brings a real average.
    EXPECT_EQ(cloud.GetAveragePointDistance(), -1.0f);
    cloud.AddNewPoint(1, 0, 0);
    cloud.ComputeBoundingBox();
    // The flat axes are widened by 0.01 on each side, so the box is 1 x 0.02 x 0.02. Half its
    // surface is 0.02 + 0.02 + 0.0004 = 0.0404, and divided by 2 points that is 0.0202. The
    // neighbour at distance 1 is beyond twice the root, so the average falls back to the estimate.
    EXPECT_NEAR(cloud.GetAveragePointDistance(), std::sqrt(0.0202f), 1e-6);   // no neighbour within 0.284
    EXPECT_NEAR(cloud.GetSpacingEstimate(), std::sqrt(0.0202f), 1e-6);

    // The caches stay until RemoveAllPoints; refilled, the value is new.
    CObjPointCloud keep(0, 0);
    keep.AddPoint(cloud.GetPoint(0));
    keep.AddPoint(cloud.GetPoint(1));
    // A planted value that no computation here would give: if it comes back after a point is
    // added, the cache was used.
    keep.m_fAvgPointDistance = 0.5f;
    keep.AddNewPoint(0.1f, 0, 0);
    EXPECT_EQ(keep.GetAveragePointDistance(), 0.5f);
    // This cloud borrows, so it will not delete the point it allocated itself. The pointer has to
    // be fetched before the list is cleared, and deleted by hand.
    CORVAPoint* extra = keep.GetPoint(2);
    keep.RemoveAllPoints();
    EXPECT_EQ(keep.m_fAvgPointDistance, -1.0f);
    EXPECT_EQ(keep.m_fSpacingEstimate, -1.0f);
    delete extra;
}

TEST(CObjPointCloud, AverageDistanceMatchesTheExhaustiveDefinition)
{
    for (int n : {40, 500, 501, 2000}) {
        SCOPED_TRACE(n);
        CObjPointCloud cloud(0, 1);
        orvena::test::FillRandomCloud(cloud, n, 17u + static_cast<uint32_t>(n), 4.0f, 3.0f, 2.0f);
        // Duplicates of a few points: never each other's neighbours.
        for (int i = 0; i < n; i += 50)
            cloud.AddNewPoint(cloud.GetPoint(i)->x, cloud.GetPoint(i)->y, cloud.GetPoint(i)->z);
        cloud.ComputeBoundingBox();
        float a = cloud.GetSpacingEstimate();
        EXPECT_NEAR(cloud.GetAveragePointDistance(), ReferenceAverage(cloud, a), 1e-6);
        // With the duplicates the sizes are 41, 510, 512 and 2040, so the last three take the
        // sampled path.
        if (cloud.GetNumPoints() > 500) {
            EXPECT_NE(cloud.GetGrid(5.0f), nullptr);
        }
    }
}

TEST(CObjPointCloud, StructuresAreBuiltOnceAndDeletedOnRequest)
{
    CObjPointCloud cloud(0, 1);
    orvena::test::FillRandomCloud(cloud, 300, 8);
    CObjPointCloudGrid* grid = cloud.GetGrid(0.5f);
    // The cell size matters for the first request alone; later calls return the existing grid
    // whatever they ask for.
    EXPECT_EQ(cloud.GetGrid(2.0f), grid);
    float dx, dy, dz;
    grid->GetCellSizes(dx, dy, dz);
    EXPECT_EQ(dx, 0.5f);
    CObjPointCloudHashGrid* hash = cloud.GetHashGrid(0.0f);
    EXPECT_EQ(cloud.GetHashGrid(3.0f), hash);
    CObjPointCloudOctree* octree = cloud.GetOctree();
    EXPECT_EQ(cloud.GetOctree(), octree);
    EXPECT_EQ(octree->CountPoints(), 300);
    cloud.DeleteGrids();
    CObjPointCloudGrid* rebuilt = cloud.GetGrid(2.0f);
    rebuilt->GetCellSizes(dx, dy, dz);
    // The new cell size proves the rebuild. Comparing addresses would not, since a new grid may be
    // placed where the deleted one was. The octree is outside the reach of DeleteGrids.
    EXPECT_EQ(dx, 2.0f);
    EXPECT_EQ(cloud.GetOctree(), octree);
}

TEST(CObjPointCloud, InfoText)
{
    CObjPointCloud cloud(0, 1);
    std::string text = "old";
    cloud.GetInfo(text);
    EXPECT_EQ(text, "Points: 0\n");
    cloud.AddNewPoint(0, 0, 0);
    cloud.AddNewPoint(1, 0, 0);
    cloud.ComputeBoundingBox();
    cloud.GetInfo(text);
    // The text is replaced, not appended to. The average, sqrt(0.0202), has its own line, which is
    // absent for an empty cloud.
    EXPECT_EQ(text, "Points: 2\nAvgPtDist: 0.142127\n");
}

TEST(CObjPointCloud, RecordRoundTripIsBitExact)
{
    CObjPointCloud cloud(0, 1);
    EXPECT_EQ(SaveBytes(cloud).size(), 4u);
    // Negative zero equals zero and NaN equals nothing under ==, so comparing the saved bytes is
    // what shows these values survive.
    cloud.AddNewPoint(1.5f, -0.0f, 3e-38f);
    cloud.AddNewPoint(std::nanf("7"), 2.0f, -4.0f);
    std::vector<uint8_t> bytes = SaveBytes(cloud);
    // A 4-byte count, then three 4-byte floats per point: 28 bytes for two points.
    ASSERT_EQ(bytes.size(), 4u + 2u * 12u);

    CObjPointCloud back(0, 1);
    back.AddNewPoint(9, 9, 9);
    CORVAFile in = CORVAFile::FromMemory(bytes);
    ASSERT_TRUE(back.Load(in));
    // Load appends to what is there: one old point and two new ones.
    ASSERT_EQ(back.GetNumPoints(), 3);
    EXPECT_EQ(back.GetPoint(1)->x, 1.5f);
    EXPECT_EQ(back.GetPoint(2)->mark, 0);
    // The loaded points, saved again, give the same bytes.
    CObjPointCloud loaded(0, 0);
    loaded.AddPoint(back.GetPoint(1));
    loaded.AddPoint(back.GetPoint(2));
    EXPECT_EQ(SaveBytes(loaded), bytes);
}

TEST(CObjPointCloud, CorruptRecordsFailWithoutAddingPoints)
{
    using orvena::test::AppendFloats;
    using orvena::test::Bytes;
    std::vector<uint8_t> tooMany = Bytes({3});
    AppendFloats(tooMany, {1, 2, 3, 4, 5, 6});
    std::vector<uint8_t> negative = Bytes({-5});
    AppendFloats(negative, {1, 2, 3});
    std::vector<uint8_t> huge = Bytes({0x7FFFFFFF});
    // In order: no data, a count cut short at three bytes, a count of 3 with data for 2, a
    // negative count, and a count whose byte size would overflow a 32-bit integer. In the third
    // case two complete points could be read, yet none may be kept.
    const std::vector<uint8_t> cases[] = {{}, {7, 0, 0}, tooMany, negative, huge};
    for (const auto& bytes : cases) {
        CObjPointCloud cloud(0, 1);
        cloud.AddNewPoint(1, 1, 1);
        CORVAFile in = CORVAFile::FromMemory(bytes);
        EXPECT_FALSE(cloud.Load(in));
        EXPECT_EQ(cloud.GetNumPoints(), 1);
    }
}

TEST(CObjPointCloud, ChordParameters)
{
    CObjPointCloud line(0, 1);
    line.AddNewPoint(0, 0, 0);
    line.AddNewPoint(1, 0, 0);
    line.AddNewPoint(3, 0, 0);
    CMathVector t(3);
    // The chords are 1 and 2 long, 3 in total, so the middle point sits at 1/3.
    ASSERT_EQ(line.ComputeChordParameters(t), 0);
    EXPECT_EQ(t.data[0], 0.0);
    EXPECT_NEAR(t.data[1], 1.0 / 3.0, 1e-15);
    EXPECT_EQ(t.data[2], 1.0);

    CMathVector wrong(2);
    EXPECT_EQ(line.ComputeChordParameters(wrong), -1);
    CObjPointCloud one(0, 1);
    one.AddNewPoint(1, 2, 3);
    CMathVector single(1);
    EXPECT_EQ(one.ComputeChordParameters(single), -1);
    CObjPointCloud same(0, 1);
    same.AddNewPoint(1, 2, 3);
    same.AddNewPoint(1, 2, 3);
    CMathVector pair(2);
    // Coincident points have total length 0, by which nothing can be divided. The planted 7 shows
    // that the vector is left untouched on failure.
    pair.data[0] = 7.0;
    EXPECT_EQ(same.ComputeChordParameters(pair), -1);
    EXPECT_EQ(pair.data[0], 7.0);
}

TEST(CObjPointCloud, BaseOperationsAndBox)
{
    CObjPointCloud cloud(0, 1);
    cloud.ComputeBoundingBox();
    float bb[6];
    cloud.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    for (int a = 0; a < 3; ++a) {
        EXPECT_FLOAT_EQ(bb[2 * a], -0.01f);
        EXPECT_FLOAT_EQ(bb[2 * a + 1], 0.01f);
    }
    cloud.AddNewPoint(1, 2, 3);
    cloud.AddNewPoint(-1, 5, 3);
    cloud.ComputeBoundingBox();
    cloud.GetBoundingBox(bb[0], bb[1], bb[2], bb[3], bb[4], bb[5]);
    EXPECT_EQ(bb[0], -1.0f);
    EXPECT_EQ(bb[3], 5.0f);
    // Both z values are 3, so this axis is flat and gets widened, while x and y keep their exact
    // limits.
    EXPECT_FLOAT_EQ(bb[4], 2.99f);

    CORVAQTrafo trafo;
    trafo.SetRotationAboutAxis(0, 0, 0, 0, 0, 1, 1.0);
    trafo.m_dTx = 4;
    cloud.Transform(trafo);   // borrowed points must not move
    EXPECT_EQ(cloud.GetPoint(0)->x, 1.0f);
    EXPECT_EQ(cloud.Duplicate(), -1);

    CObjPointCloud shorter(0, 0);
    shorter.AddPoint(cloud.GetPoint(1));
    CObjPointCloud longer(0, 0);
    longer.AddPoint(cloud.GetPoint(0));
    longer.AddPoint(cloud.GetPoint(0));
    // The source has to supply a pointer for each entry of the target: one cannot fill two, and
    // the target then stays as it was. In the other direction the surplus is ignored.
    EXPECT_EQ(longer.AssignPointPointers(shorter), -1);
    EXPECT_EQ(longer.GetPoint(1), cloud.GetPoint(0));
    EXPECT_EQ(shorter.AssignPointPointers(longer), 0);
    EXPECT_EQ(shorter.GetPoint(0), cloud.GetPoint(0));
}

using CObjPointCloudGL = orvena::test::GLTest;

TEST_F(CObjPointCloudGL, PointsInPassOneAndTheBoxInPassSeven)
{
    m_gl->SetupOrtho(-1.0, 1.0, -1.0, 1.0);
    CObjPointCloud cloud(0, 1);
    // -1 + 32.5 / 32 = 0.015625 is the centre of pixel 32 in a view 64 pixels wide.
    cloud.AddNewPoint(0.015625f, 0.015625f, 0.0f);
    cloud.m_vPoints.push_back(nullptr);   // skipped
    cloud.SetPointSize(3.0f);
    glColor3f(1.0f, 1.0f, 0.0f);
    cloud.Draw(1, 0);
    EXPECT_EQ(m_gl->ReadPixel(32, 32)[0], 255);
    // -1 + 16.5 / 32 = -0.484375, so the box's left edge runs through the centres of pixel column
    // 16. The yellow set above has no blue, so the blue read there comes from the box.
    const float e = 0.484375f;
    cloud.SetBoundingBox(-e, e, -e, e, -e, e);
    cloud.Draw(7, 0);
    EXPECT_GT(m_gl->ReadPixel(16, 20)[2], 200);
    cloud.m_vPoints.pop_back();
}
