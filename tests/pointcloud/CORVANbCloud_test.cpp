/*
 * Checks the neighbour lists of a point cloud and the normals and curvatures estimated from them,
 * comparing them with brute force or with shapes whose answer is known. A test fills a cloud,
 * updates its bounding box, builds the lists for one radius and then runs an estimate. Normals and
 * tags are written into the cloud's own points, while curvatures come back in a separate vector.
 * The lists hold pointers into the cloud's point vector, so that vector must not grow while they
 * are in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/MeshObjectUtils.h"
#include "pointcloud/CORVANbCloud.h"
#include "pointcloud/NormalTestClouds.h"
#include "pointcloud/PtCloudTestSupport.h"

using namespace orvena::test;

namespace {

const float kCentre[3] = {1.0f, -2.0f, 0.5f};

// Turns the list's pointers into indexes by subtracting the start of the point vector. This is
// valid only for the cloud that nb was built from; a copy of it has other addresses.
std::vector<int> ListIndices(const CORVANbCloud& nb, const CObjPtCloud& cloud, int i)
{
    std::vector<int> out;
    for (const CORVAPt* q : nb.GetList(i))
        out.push_back(static_cast<int>(q - cloud.m_vPoints.data()));
    return out;
}

void SetNormals(CObjPtCloud& cloud, float nx, float ny, float nz)
{
    for (CORVAPt& p : cloud.m_vPoints) {
        p.nx = nx;
        p.ny = ny;
        p.nz = nz;
    }
}

// The thread override is global, so it is reset after the test even when an assertion ends the
// body early; otherwise later tests would run with the forced count.
class NbCloudThreads : public ::testing::Test {
protected:
    void TearDown() override { orvena::objects::SetMeshLoopThreadOverride(0); }
};

}   // namespace

TEST(CORVANbCloud, EveryListHoldsThePointsWithinTheRadiusItselfIncluded)
{
    CObjPtCloud cloud = RandomCloud(3000, 7u);
    // A point far from all others: its list must hold just itself, which shows that a point counts
    // as its own neighbour.
    cloud.AddPoint(MakePt(100, 100, 100));
    cloud.ComputeBoundingBox();
    const float radius = 0.9f;
    CORVANbCloud nb(cloud, radius, -1.0f);
    EXPECT_EQ(nb.GetRadius(), radius);
    EXPECT_EQ(nb.GetCloud(), &cloud);
    ASSERT_EQ(nb.GetPointCount(), cloud.GetNumPoints());
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        std::vector<int> list = ListIndices(nb, cloud, i);
        // The order within a list is not part of this check, so both sides are compared in
        // ascending index order.
        std::sort(list.begin(), list.end());
        ASSERT_EQ(list, NeighboursOf(cloud.m_vPoints, i, radius)) << "point " << i;
    }
    EXPECT_EQ(nb.GetList(cloud.GetNumPoints() - 1).size(), 1u);
    // The last offset is the end of the last list, so it equals the total number of stored
    // neighbours.
    EXPECT_EQ(nb.GetOffsets().back(), static_cast<int64_t>(nb.GetNeighbours().size()));

    CORVANbCloud empty;
    EXPECT_EQ(empty.GetRadius(), -1.0f);
    EXPECT_EQ(empty.GetPointCount(), 0);
    EXPECT_EQ(empty.GetCloud(), nullptr);
}

// On a 21 x 21 lattice with radius 1 the lists hold 5 entries inside, 4 on
// the sides and 3 at the corners: 2121 / 441 = 4.81 on average.
struct MinCountRow {
    float fraction;
    int32_t cornerTag, sideTag;
};
class NbCloudMinimumCount : public ::testing::TestWithParam<MinCountRow> {};

TEST_P(NbCloudMinimumCount, ShortListsGetNoNormal)
{
    const MinCountRow row = GetParam();
    CObjPtCloud cloud = Lattice(21);
    // The starting normals lie in the lattice plane, at right angles to the estimated ones along
    // z, so a kept normal cannot be mistaken for a computed one.
    SetNormals(cloud, 1, 0, 0);
    CORVANbCloud nb(cloud, 1.0f, -1.0f);
    nb.EstimateNormals(row.fraction, 1);
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[static_cast<size_t>(i)];
        const int size = static_cast<int>(nb.GetList(i).size());
        const int32_t expected = size == 3 ? row.cornerTag : size == 4 ? row.sideTag : CORVANbCloud::TagEstimated;
        ASSERT_EQ(p.tag, expected) << "point " << i;
        if (p.tag == CORVANbCloud::TagNoNormal)
            EXPECT_EQ(std::fabs(p.nx), 1.0f);
        else
            EXPECT_NEAR(std::fabs(p.nz), 1.0f, 1e-6f);
    }
}

// Sides with 4 entries pass at fraction 1.0 although the average is 4.81, so the limit there is at
// most 4. At 0.6 the product is 2.89 and even corners with 3 pass; at 1.05 it is 5.05, yet inner
// points with 5 still pass while the sides fail.
INSTANTIATE_TEST_SUITE_P(Table, NbCloudMinimumCount,
                         ::testing::Values(MinCountRow{0.6f, 0, 0}, MinCountRow{1.0f, -1, 0},
                                           MinCountRow{1.05f, -1, -1}));

TEST(CORVANbCloud, APointWhoseListHoldsNoPlaneGetsNoNormal)
{
    // With fraction 0 no list is too short, but a lone point and a pair have
    // fewer than three points for a plane: they keep their own normals
    // instead of taking the previous point's.
    CObjPtCloud cloud = Lattice(10);
    cloud.AddPoint(MakePt(50, 0, 0, 0, 1, 0));
    // These two are 0.5 apart, inside the radius of 1, so each list has two entries; the point at
    // 50 has one.
    cloud.AddPoint(MakePt(60, 0, 0, 0, 1, 0));
    cloud.AddPoint(MakePt(60.5f, 0, 0, 0, 1, 0));
    cloud.ComputeBoundingBox();
    CORVANbCloud nb(cloud, 1.0f, -1.0f);
    nb.EstimateNormals(0.0f, 1);
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        if (i < 100) {
            EXPECT_EQ(p.tag, CORVANbCloud::TagEstimated);
            EXPECT_NEAR(std::fabs(p.nz), 1.0f, 1e-6f);
        } else {
            EXPECT_EQ(p.tag, CORVANbCloud::TagNoNormal);
            EXPECT_EQ(std::fabs(p.ny), 1.0f);
        }
    }
}

TEST(CORVANbCloud, ASphereGetsUnitNormalsThatAllPointOutward)
{
    CObjPtCloud cloud = FibonacciSphere(6000, 8.0f, kCentre);
    // Zeroed normals give the estimate no hint of a side, so the outward direction has to come
    // from the method itself.
    SetNormals(cloud, 0, 0, 0);
    const float a = cloud.GetAveragePointDistance();
    CORVANbCloud nb(cloud, 3.0f * a, -1.0f);
    nb.EstimateNormals(0.25f, 1);
    for (const CORVAPt& p : cloud.m_vPoints) {
        ASSERT_EQ(p.tag, CORVANbCloud::TagEstimated);
        EXPECT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-5f);
        // Dividing by the sphere's radius of 8 turns the product into a cosine; 0.95 allows a tilt
        // of about 18 degrees.
        ASSERT_GT(RadialDot(p, kCentre) / 8.0f, 0.95f);
    }
}

TEST(CORVANbCloud, CurvatureSignsFollowTheSideOfTheNormals)
{
    struct Row {
        bool inward;
        int sign;
    };
    for (const Row row : {Row{false, -1}, Row{true, 1}}) {
        CObjPtCloud cloud = FibonacciSphere(3000, 5.0f, kCentre, row.inward);
        CORVANbCloud nb(cloud, 3.0f * cloud.GetAveragePointDistance(), -1.0f);
        // The stale entry must be gone afterwards: the vector ends with one value per point, not
        // one more.
        std::vector<float> values = {42.0f};
        nb.EstimateCurvatures(values);
        ASSERT_EQ(values.size(), cloud.m_vPoints.size());
        for (float v : values)
            ASSERT_GT(v * static_cast<float>(row.sign), 0.0f);
    }

    CObjPtCloud plane = Lattice(12);
    CORVANbCloud flat(plane, 1.5f, -1.0f);
    std::vector<float> values;
    flat.EstimateCurvatures(values);
    // Equal normals differ by zero. A negative zero would pass too, since it compares equal to 0.
    for (float v : values)
        EXPECT_EQ(v, 0.0f);
}

TEST(CORVANbCloud, CloseNeighboursAndPointsWithoutNormalCountForNothing)
{
    // Point 0 (normal +z) sees a neighbour closer than a tenth of the radius
    // with a perpendicular normal, one without a normal, and one in its
    // tangent plane with a tilted normal: only the last counts, and since it
    // lies on the tangent plane the sign is negative.
    CObjPtCloud cloud;
    cloud.AddPoint(MakePt(0, 0, 0, 0, 0, 1));
    // If this point counted, it would add 2 / 0.0025 = 800 and swamp the 1.6 expected from the
    // last neighbour.
    cloud.AddPoint(MakePt(0.05f, 0, 0, 1, 0, 0));
    cloud.AddPoint(MakePt(0, 0.5f, 0, 1, 0, 0, CORVANbCloud::TagNoNormal));
    cloud.AddPoint(MakePt(0.5f, 0, 0, 0, 0.6f, 0.8f));
    cloud.ComputeBoundingBox();
    CORVANbCloud nb(cloud, 1.0f, -1.0f);
    std::vector<float> values;
    nb.EstimateCurvatures(values);
    // |(0, 0, 1) - (0, 0.6, 0.8)|² = 0.4 over 0.25, one neighbour.
    EXPECT_FLOAT_EQ(values[0], -std::sqrt(0.4f / 0.25f));
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(cloud.m_vPoints[2].tag, CORVANbCloud::TagNoNormal);

    // A point alone in its radius gets no value.
    CObjPtCloud pair;
    pair.AddPoint(MakePt(0, 0, 0, 0, 0, 1));
    pair.AddPoint(MakePt(5, 0, 0, 0, 0, 1));
    pair.ComputeBoundingBox();
    CORVANbCloud apart(pair, 1.0f, -1.0f);
    // The vector still holds four values from the cloud above; the comparison below also proves
    // that it shrinks to two.
    apart.EstimateCurvatures(values);
    EXPECT_EQ(values, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(pair.m_vPoints[0].tag, CORVANbCloud::TagNoCurvature);
    EXPECT_EQ(pair.m_vPoints[1].tag, CORVANbCloud::TagNoCurvature);
}

TEST_F(NbCloudThreads, ListsAndNormalsAreTheSameForAnyThreadCount)
{
    CObjPtCloud reference = FibonacciSphere(20000, 10.0f, kCentre);
    SetNormals(reference, 0, 0, 0);
    // Both copies are taken after the normals are cleared, so the two runs start from identical
    // input.
    CObjPtCloud one = reference, eight = reference;
    const float radius = 3.0f * reference.GetAveragePointDistance();
    orvena::objects::SetMeshLoopThreadOverride(1);
    CORVANbCloud nbOne(one, radius, -1.0f);
    nbOne.EstimateNormals(0.25f, 1);
    // Set before the lists are built, so that construction as well as the normals runs under the
    // new count.
    orvena::objects::SetMeshLoopThreadOverride(8);
    CORVANbCloud nbEight(eight, radius, -1.0f);
    nbEight.EstimateNormals(0.25f, 1);
    EXPECT_EQ(nbOne.GetOffsets(), nbEight.GetOffsets());
    // Indexes are compared because the two clouds live at different addresses. The lists are not
    // sorted here, so their order must match as well. Equal offsets already prove equal lengths
    // for all points, which is why a sample of every 97th is enough.
    for (int i = 0; i < one.GetNumPoints(); i += 97)
        ASSERT_EQ(ListIndices(nbOne, one, i), ListIndices(nbEight, eight, i));
    for (size_t i = 0; i < one.m_vPoints.size(); ++i) {
        const CORVAPt &p = one.m_vPoints[i], &q = eight.m_vPoints[i];
        ASSERT_EQ(p.tag, q.tag);
        // Exact equality is intended: a sum whose order depended on the thread count could differ
        // in the last bits.
        ASSERT_EQ(p.nx, q.nx);
        ASSERT_EQ(p.ny, q.ny);
        ASSERT_EQ(p.nz, q.nz);
    }
}
