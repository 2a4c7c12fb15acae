/*
 * Checks the sphere, cone and disc templates of CCastRetentionArea, both through a builder and
 * through the static makers. A mesh is built first, then judged by CheckMesh for its connectivity
 * and by SignedVolume for its direction, while point and triangle counts pin down the storage
 * order. That order matters here, because the open cone is obtained by cutting the caps off the
 * end of the made one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"
#include "tray/core/CCastRetentionArea.h"

namespace {

using namespace orvena::test;

// Consistent winding also holds for a mesh turned inside out, so the positive signed volume is
// what shows that the faces look outward.
void ExpectClosedOutward(const CObjTriMesh& mesh)
{
    const MeshCheck check = CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.closed && check.edgeManifold &&
                check.vertexManifold && check.oriented)
        << check.Describe();
    EXPECT_GT(SignedVolume(mesh), 0.0);
}

float Radius(const CORVAPt& p) { return std::hypot(p.x, p.y); }

TEST(CCastRetentionAreaTemplates, WithoutThePackageTheBuilderMakesClosedOutwardTemplatesAndSaysSoOnce)
{
    MonitorCapture log;
    CCastRetentionArea builder;
    ExpectClosedOutward(builder.GetSphereTemplate());
    ExpectClosedOutward(builder.GetConeTemplate());
    for (const CORVAPt& p : builder.GetSphereTemplate().m_vPoints)
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0f, 1e-5f);

    // A second builder finds the same templates and logs nothing more.
    log.Clear();
    // The log is emptied before this builder exists, so a line found below can only come from the
    // second one.
    CCastRetentionArea second;
    EXPECT_EQ(second.GetDiscTemplate().GetNumPoints(), CCastRetentionArea::DiscVertices);
    EXPECT_EQ(log.Text().find("made in code"), std::string::npos) << log.Text();
}

TEST(CCastRetentionAreaTemplates, TheDiscHas401PointsFacingUpWithItsRimOfOneHundredFirst)
{
    CObjTriMesh disc;
    CCastRetentionArea::MakeDiscTemplate(disc);
    ASSERT_EQ(disc.GetNumPoints(), 401);
    EXPECT_EQ(disc.GetNumTriangles(), 700);
    for (const CORVAMeshTri& t : disc.m_vTriangles)
        EXPECT_NEAR(t.nz, 1.0f, 1e-5f);
    // The rim is the disc's one border loop, in order about the axis.
    const MeshCheck check = CheckMesh(disc);
    // A disc with 401 points, 700 triangles and 100 border edges has (3 * 700 + 100) / 2 = 1100
    // edges, and 401 - 1100 + 700 = 1 fits one sheet without holes.
    EXPECT_EQ(check.boundaryEdges, 100);
    EXPECT_TRUE(check.oriented);
    for (int j = 0; j < 100; ++j) {
        const CORVAPt& p = disc.m_vPoints[j];
        EXPECT_NEAR(Radius(p), 1.0f, 1e-6f);
        // atan2 answers between -pi and pi, so the expected angle is folded the same way: j = 75
        // gives 270 degrees, which becomes -90.
        EXPECT_NEAR(std::atan2(p.y, p.x), std::remainder(2.0 * M_PI * j / 100.0, 2.0 * M_PI), 1e-5);
    }
    for (int j = 100; j < 400; ++j)
        EXPECT_LT(Radius(disc.m_vPoints[j]), 0.76f);
    EXPECT_EQ(Radius(disc.m_vPoints[400]), 0.0f);
}

TEST(CCastRetentionAreaTemplates, TheConeIsTheBaseElementClosedByACapAtEachEnd)
{
    CObjTriMesh cone;
    CCastRetentionArea::MakeConeTemplate(cone);
    // 50 rings of 100 points, then the two cap centres.
    ASSERT_EQ(cone.GetNumPoints(), 5002);
    // 49 bands between the 50 rings take 200 triangles each, and the two caps take 100 each.
    EXPECT_EQ(cone.GetNumTriangles(), 9800 + 200);
    ExpectClosedOutward(cone);
    float zmin, zmax, a, b, c, d;
    cone.GetBoundingBox(a, b, c, d, zmin, zmax);
    EXPECT_NEAR(zmin, 0.0f, 1e-6f);
    EXPECT_NEAR(zmax, CCastRetentionArea::ConeTemplateHeight, 1e-5f);
    EXPECT_NEAR(Radius(cone.m_vPoints[0]), 1.0f, 1e-6f);
    // Point 4900 is the first of the last ring, the narrow end of the cone.
    EXPECT_NEAR(Radius(cone.m_vPoints[4900]), 0.51f, 1e-5f);
    // Each cap is a fan of 100 triangles in its end plane, facing away.
    int down = 0, up = 0;
    for (const CORVAMeshTri& t : cone.m_vTriangles) {
        down += t.nz < -0.999f;
        up += t.nz > 0.999f;
    }
    EXPECT_EQ(down, 100);
    EXPECT_EQ(up, 100);
}

TEST(CCastRetentionAreaTemplates, AnOpenConeGetsTheSameCapsAsTheCodeMadeOne)
{
    // The base element as the package holds it: open at both ends.
    CObjTriMesh open;
    // The cap centres and cap triangles are stored last, so the two resizes below remove exactly
    // them. What stays has two rims of 100 edges, hence 200 border edges.
    CCastRetentionArea::MakeConeTemplate(open);
    open.m_vPoints.resize(5000);
    open.m_vTriangles.resize(9800);
    EXPECT_EQ(CheckMesh(open).boundaryEdges, 200);

    EXPECT_EQ(CCastRetentionArea::CloseBorderLoopsWithFans(open), 2);
    open.UpdateNormals();
    ExpectClosedOutward(open);
    CObjTriMesh made;
    CCastRetentionArea::MakeConeTemplate(made);
    // The tolerance is relative, one millionth of the volume, so it does not depend on the size of
    // the template.
    EXPECT_NEAR(SignedVolume(open), SignedVolume(made), 1e-6 * SignedVolume(made));
    // A closed mesh has nothing to close.
    EXPECT_EQ(CCastRetentionArea::CloseBorderLoopsWithFans(open), 0);
}

TEST(CCastRetentionAreaTemplates, ScaleConeStretchesTheTemplateToRadiusAndHeight)
{
    CCastRetentionArea builder;
    CObjTriMesh cone;
    builder.ScaleCone(builder.GetConeTemplate(), cone, 0.4f, 2.2f);
    float xmin, xmax, ymin, ymax, zmin, zmax;
    cone.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    EXPECT_NEAR(xmax, 0.4f, 1e-5f);
    EXPECT_NEAR(xmin, -0.4f, 1e-5f);
    EXPECT_NEAR(zmin, 0.0f, 1e-6f);
    EXPECT_NEAR(zmax, 2.2f, 1e-5f);
    ExpectClosedOutward(cone);
}

}   // namespace
