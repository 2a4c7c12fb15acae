// The Gaussian sphere, the resampling of polylines and the projection of
// clouds onto the document's planes.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAPoint.h"
#include "objects/CObjLine.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"
#include "pointcloud/CORVAEditFunc.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::MakeIcosphere;

// Runs CORVAEditFunc's Gaussian sphere command, its polyline resampling and its projection onto
// planes on small inputs whose results can be worked out by hand. The command test goes through a
// document and its undo step, the resampling test needs point clouds only, and the projection
// tests put their planes into a document that the afx override makes current. In both fixtures the
// document is declared before the override that points at it, so it is built first and outlives
// the override.
float Length(const CORVAPt& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// Points nearly evenly spread over a sphere of radius 5 about (1, 2, 3),
// with normals (0, 0, 0) and tags 7 of their own.
CObjPtCloud* SphereCloud(int n)
{
    auto* cloud = new CObjPtCloud();
    for (int k = 0; k < n; ++k) {
        // Equal steps in z cut a sphere into bands of equal area, which spreads the points evenly.
        // The half step keeps z off the poles: for n = 2000 it runs from 0.9995 down to -0.9995,
        // so r never reaches 0.
        const float z = 1.0f - 2.0f * (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
        // Each point is turned about 137.5 degrees from the one before, so neighbouring bands do
        // not line their points up in columns.
        const float r = std::sqrt(1.0f - z * z), phi = 2.3999632f * static_cast<float>(k);
        CORVAPt p{};
        p.x = 1.0f + 5.0f * r * std::cos(phi);
        p.y = 2.0f + 5.0f * r * std::sin(phi);
        p.z = 3.0f + 5.0f * z;
        p.tag = 7;
        cloud->m_vPoints.push_back(p);
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

class GaussianSphereTest : public ::testing::Test {
protected:
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(GaussianSphereTest, CloudsAndMeshesBecomeTheirUnitNormalsUntilUndo)
{
    auto* mesh = new CObjTriMesh(MakeIcosphere(3, 4.0f, 10.0f, 0.0f, 0.0f));
    mesh->SetName("Ball");
    doc.AddObject(nullptr, mesh, 0);
    CObjPtCloud* cloud = SphereCloud(2000);
    cloud->SetName("Dots");
    doc.AddObject(nullptr, cloud, 0);
    auto* line = new CObjLine(0);   // another kind: passed over
    doc.AddObject(nullptr, line, 0);
    // All three kinds go in with one call, so the results are checked for replacing only the two
    // that the command handles.
    CORVAEditFunc().OnGaussianSphere({mesh, cloud, line});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Gaussian Sphere");
    // Two sources out and two results in leave the count at 3. The line was added last but now
    // comes first, because the results are put in behind it in the order of their sources.
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    EXPECT_EQ(doc.GetObjects().GetFirst(), line);
    const std::vector<std::string> names{"Ball", "Dots"};
    CORVAObject* object = line->GetNext();
    // If the list ended early, the cast of a null pointer would give null and the ASSERT would
    // leave the test before GetNext is called on it.
    for (size_t k = 0; k < 2; ++k, object = object->GetNext()) {
        auto* sphere = dynamic_cast<CObjPtCloud*>(object);
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->GetName(), names[k]);
        EXPECT_EQ(sphere->GetStatus(), "Gaussian Sphere");
        // Enough points for an average to mean something, and never a division by 0 below.
        ASSERT_GT(sphere->GetNumPoints(), 100);
        // The source cloud has a mean x of 1, far beyond the 0.05 allowed, so the average also
        // shows that the source's centre has no influence.
        double sx = 0.0;
        for (const CORVAPt& p : sphere->m_vPoints) {
            EXPECT_NEAR(Length(p), 1.0f, 1e-4f);
            sx += p.x;
        }
        // The normals of a whole sphere, wherever it lies, average out near 0.
        EXPECT_NEAR(sx / sphere->GetNumPoints(), 0.0, 0.05) << names[k];
        // The box has to be that of the unit normals. The source cloud's own box spans about -4 to
        // 6 in x and would fail both limits.
        float b[6];
        sphere->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        EXPECT_LE(b[1], 1.0001f);
        EXPECT_GE(b[0], -1.0001f);
    }
    // The cloud taken out keeps its own normals and tags.
    for (const CORVAPt& p : cloud->m_vPoints) {
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.tag, 7);
    }
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    // Undo brings back the same objects, not copies, so the pointers taken before the command must
    // still be valid here. Looking them up by id leaves their order in the list open.
    EXPECT_EQ(doc.GetObjects().FindById(mesh->GetId()), mesh);
    EXPECT_EQ(doc.GetObjects().FindById(cloud->GetId()), cloud);
}

TEST(ResamplePolyline, InsertsPointsAtTheSpacingAlongEverySegment)
{
    // NaN compares false with everything, so a check such as spacing <= 0 alone would let it
    // through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> xs;   // polyline along x
        float spacing;
        std::vector<float> expected;
    };
    // The spacing starts anew at every vertex: in {0, 0.5, 2.5} the inserted point lies at 0.5 + 1
    // = 1.5, not at 1 or 2. The last piece of a segment may be shorter, as from 2 to 2.5, and an
    // end that falls on a multiple of the spacing, as 3 does, is not doubled.
    const Case cases[] = {
        {{0, 3}, 1.0f, {0, 1, 2, 3}},
        {{0, 2.5f}, 1.0f, {0, 1, 2, 2.5f}},
        {{0, 0.5f, 2.5f}, 1.0f, {0, 0.5f, 1.5f, 2.5f}},   // a short segment keeps its ends only
        {{0, 1}, 1.0f, {0, 1}},
        {{0, 0, 2}, 1.0f, {0, 0, 1, 2}},   // a repeated point
        {{0, 3}, 0.0f, {0, 3}},            // no usable spacing: the vertices only
        {{0, 3}, -1.0f, {0, 3}},
        {{0, 3}, nan, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xs.size() << " points, spacing " << c.spacing);
        CObjPointCloud polyline(0, 1), target(0, 1);
        for (float x : c.xs)
            polyline.AddNewPoint(x, 1.0f, 0.0f);
        // The 99 is in no expected list, so a point left over from before would show up in the
        // count.
        target.AddNewPoint(99.0f, 0.0f, 0.0f);   // emptied first
        CORVAEditFunc().ResamplePolyline(polyline, target, c.spacing);
        std::vector<float> xs;
        for (const CORVAPoint* p : target.m_vPoints) {
            xs.push_back(p->x);
            EXPECT_EQ(p->y, 1.0f);
        }
        // The loop below indexes the expected values by the result's size, so the sizes must agree
        // before it runs.
        ASSERT_EQ(xs.size(), c.expected.size());
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], c.expected[i], 1e-5f) << i;
    }
    // A single point leaves the target as it was.
    CObjPointCloud one(0, 1), target(0, 1);
    one.AddNewPoint(1.0f, 1.0f, 1.0f);
    target.AddNewPoint(5.0f, 0.0f, 0.0f);
    // With no segment there is nothing to resample, and unlike in the cases above the target is
    // not emptied. A caller that reuses a target cannot take its content as the result of such a
    // call.
    CORVAEditFunc().ResamplePolyline(one, target, 1.0f);
    ASSERT_EQ(target.GetNumPoints(), 1);
    EXPECT_EQ(target.GetPoint(0)->x, 5.0f);
}

class ProjectOntoPlanesTest : public ::testing::Test {
protected:
    CObjPlane* AddPlane(float cx, float cy, float cz, float nx, float ny, float nz)
    {
        // The normal is passed on in the length given, so that a test can use one that is not of
        // unit length.
        auto* plane = new CObjPlane(0);
        plane->SetCenter(cx, cy, cz);
        plane->SetNormal(nx, ny, nz);
        doc.AddObject(nullptr, plane, 0);
        return plane;
    }
    static CORVAPt Pt(float x, float y, float z)
    {
        CORVAPt p{};
        p.x = x;
        p.y = y;
        p.z = z;
        p.tag = 3;
        return p;
    }

    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(ProjectOntoPlanesTest, EachPointMovesOntoTheNearestPlaneInReach)
{
    AddPlane(0, 0, 0, 0, 0, 1);      // z = 0
    // If the length 2 went into the distance, z = 1.75 would seem 0.5 away from this plane and the
    // one at 1.5, only 0.25 away, would win.
    AddPlane(0, 0, 2, 0, 0, 2);      // z = 2, normal of length 2
    AddPlane(0, 0, 1.5f, 0, 0, 1);   // z = 1.5: as far from z = 1.75 as z = 2, which came first
    AddPlane(100, 0, 0, 1, 0, 0);    // x = 100, out of reach of the first points
    CObjPtCloud source, target;
    // The distances that decide: 0.4 is nearest to 0 (1.1 from 1.5), 1.75 is exactly 0.25 from
    // both 1.5 and 2 and goes to the earlier plane, 2.5 is 0.5 from 2 and 1 from 1.5, and the last
    // point is 1 from x = 100.
    source.m_vPoints = {Pt(1, 1, 0.4f), Pt(1, 1, 1.75f), Pt(1, 1, 2.5f), Pt(99, 0, 5)};
    const int result = CORVAEditFunc().ProjectCloudOntoNearestPlanes(source, target);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(target.GetNumPoints(), 4);
    EXPECT_FLOAT_EQ(target.m_vPoints[0].z, 0.0f);
    EXPECT_FLOAT_EQ(target.m_vPoints[1].z, 2.0f);
    EXPECT_FLOAT_EQ(target.m_vPoints[2].z, 2.0f);
    EXPECT_FLOAT_EQ(target.m_vPoints[3].x, 100.0f);
    // Points move along the normal only, so the other coordinates stay.
    EXPECT_FLOAT_EQ(target.m_vPoints[3].z, 5.0f);
    EXPECT_EQ(target.m_vPoints[0].tag, 3);   // a copy of the point
}

TEST_F(ProjectOntoPlanesTest, APointWithoutAPlaneEndsTheRun)
{
    CObjPtCloud source, target;
    source.m_vPoints = {Pt(0, 0, 1), Pt(0, 0, 2)};
    // The target is filled as the run goes and is not emptied on failure, so only the return value
    // tells a complete result from a partial one.
    EXPECT_EQ(CORVAEditFunc().ProjectCloudOntoNearestPlanes(source, target), -1);
    ASSERT_EQ(target.GetNumPoints(), 1);   // the first point copied, unmoved
    EXPECT_EQ(target.m_vPoints[0].z, 1.0f);
    AddPlane(0, 0, 0, 0, 0, 1);
    // This point lies in the plane itself, at distance 0, and still fails: the reach is measured
    // from the plane's centre, here 30 away.
    source.m_vPoints.push_back(Pt(0, 30, 0));   // beyond 20 mm of the centre
    CObjPtCloud second;
    EXPECT_EQ(CORVAEditFunc().ProjectCloudOntoNearestPlanes(source, second), -1);
    EXPECT_EQ(second.GetNumPoints(), 3);
    CObjPtCloud empty, third;
    // No point means no failure, so an empty source gives 0.
    EXPECT_EQ(CORVAEditFunc().ProjectCloudOntoNearestPlanes(empty, third), 0);
}

}   // namespace
