// Correspondences of the registration's working data: pairs only inside
// mesh triangles, the minimum of three pairs, and on a nominal cloud exactly
// the pairs of a projection onto the cloud's own re-estimated tangent planes,
// while the cloud keeps its normals and tags.

#include "registration/matching/CRegiMatchingData.h"

#include <gtest/gtest.h>

#include <vector>

#include "RegistrationCases.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "support/MonitorCapture.h"

using namespace orvena::test::registration;
using orvena::test::MonitorCapture;

// Against a mesh only feet inside a triangle pair: beside a border edge and
// beyond a corner give none; a minimum below 3 acts as 3.
TEST(CRegiMatchingData, MeshPairsOnlyInsideTrianglesAndMinimumPairsFloor)
{
    MonitorCapture capture;
    CObjTriMesh square = TwoTriangleSquare(1.0f);
    struct Case {
        const char* name;
        std::vector<std::array<float, 3>> samples;
        int minimum;
        int expected;
    };
    const std::array<float, 3> inside1{0.5f, -0.3f, 0.1f}, inside2{-0.5f, 0.3f, 0.1f}, inside3{0.6f, -0.1f, -0.1f};
    const std::array<float, 3> onBorder{1.2f, 0.0f, 0.0f}, pastCorner{1.1f, 1.1f, 0.1f},
        belowBorder{-0.3f, -1.4f, 0.2f};
    for (const Case& c :
         {Case{"three inside", {inside1, inside2, inside3}, 3, 3},
          Case{"edges and corners", {inside1, onBorder, pastCorner, inside2, belowBorder, inside3}, 3, 3},
          Case{"two inside, minimum 1", {inside1, inside2, pastCorner}, 1, -1},
          Case{"two inside, minimum 2", {inside1, inside2}, 2, -1}}) {
        SCOPED_TRACE(c.name);
        CRegiMatchingData data;
        data.PrepareSingle(&square, 1.0f, c.minimum, false);
        EXPECT_EQ(data.GetMinimumPairs(), 3);
        data.SetSampleCloud(CloudOf(c.samples));
        data.SetSearchRadii(1.0f);
        EXPECT_EQ(data.FindCorrespondences(), c.expected);
        std::vector<float> measured, nominal;
        data.FindPairs(0, measured, nominal);
        for (size_t i = 2; i < nominal.size(); i += 3)
            EXPECT_NEAR(nominal[i], 0.0f, 1e-6f);
    }
}

// Two levels: the first ends after at least five small changes, the search
// radius drops to one spacing, and the iteration count runs on; one level
// never shows a second. Coinciding samples stop each level at once.

// The per-run normal store gives exactly the pairs that estimating the
// normals into the nominal's own points (tag 7 to 8) gives, while the
// nominal keeps its normals and tags.
TEST(CRegiMatchingData, CloudPairsMatchTheProjectionOntoTheCloudsOwnPlanes)
{
    MonitorCapture capture;
    CObjPtCloud nominal = JawCloud();
    for (CORVAPt& p : nominal.m_vPoints)
        p.tag = 3;
    const std::vector<CORVAPt> before = nominal.m_vPoints;
    CObjPtCloud samples;
    CORVAMeshFunc().SampleSurfaceRandom(Jaw(), samples, 3000);
    for (size_t i = 0; i < samples.m_vPoints.size(); ++i)
        samples.m_vPoints[i].z += 0.05f * static_cast<float>(i % 7) - 0.15f;
    samples.ComputeBoundingBox();

    CRegiMatchingData data;
    data.PrepareSingle(&nominal, 0.2f, 3, false);
    data.SetSampleCloud(samples);
    data.SetSearchRadii(5.0f);
    std::vector<float> measured, feet;
    ASSERT_TRUE(data.FindPairs(0, measured, feet));
    // A second search reuses the stored normals and finds the same pairs.
    std::vector<float> measured2, feet2;
    data.FindPairs(0, measured2, feet2);
    EXPECT_EQ(feet2, feet);
    EXPECT_TRUE(SameBits(nominal.m_vPoints, before));

    CObjPtCloud reference = JawCloud();
    for (CORVAPt& p : reference.m_vPoints)
        p.tag = 7;
    reference.GetCloudGrid(10.0f * reference.GetAveragePointDistance());
    std::vector<float> expectedMeasured, expectedFeet;
    const float limit = 2.0f * reference.GetAveragePointDistance();
    for (const CORVAPt& p : samples.m_vPoints) {
        const float X[3] = {p.x, p.y, p.z};
        float foot[3];
        if (reference.ProjectOntoLocalPlaneIfNear(X, data.GetSearchRadius(0), data.m_fNormalRadius, limit * limit,
                                                  foot) != 0)
            continue;
        expectedMeasured.insert(expectedMeasured.end(), X, X + 3);
        expectedFeet.insert(expectedFeet.end(), foot, foot + 3);
    }
    EXPECT_GT(expectedFeet.size(), 3000u);
    EXPECT_EQ(measured, expectedMeasured);
    EXPECT_EQ(feet, expectedFeet);
}
