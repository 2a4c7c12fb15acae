// The inlay axis and base searches on the synthetic cavity: the floor's
// border and normal from a cloud and from a mesh, upright and tilted; the
// axis through the floor or through a point the user placed; the 1 mm rule,
// the seed grid and the choice between two floors; clouds without a floor.

#include "prepline/detection/CORVAPLInlayTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/CavityShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::CavityShape;

constexpr float Pi = 3.14159265f;

// The unit floor normal of the shape tilted about x.
void TiltedUp(float degrees, float* n)
{
    const float a = degrees * Pi / 180.0f;
    n[0] = 0.0f;
    n[1] = -std::sin(a);
    n[2] = std::cos(a);
}

float AngleBetween(const float* a, const float* b)
{
    const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::acos(std::fmin(1.0f, std::fabs(d))) * 180.0f / Pi;
}

TEST(InlayBase, FindsTheFloorBorderOfTheCavityCloudAndMesh)
{
    struct Case {
        float tilt;
        bool mesh;
        float border;   // largest distance of the curve from the floor's border
    };
    // The cloud's region reaches a little way up the rounded walls: its
    // samples are neighbourhood means and its normals plane fits.
    for (const Case c :
         {Case{0.0f, false, 0.5f}, Case{20.0f, false, 0.5f}, Case{0.0f, true, 0.25f}, Case{20.0f, true, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << "tilt " << c.tilt << (c.mesh ? " mesh" : " cloud"));
        CavityShape shape;
        shape.tiltDegrees = c.tilt;
        CORVAPLInlayTools tools;
        CObjPtCloud curve;
        float point[3], direction[3];
        int result;
        if (c.mesh) {
            CObjTriMesh mesh = orvena::test::MakeCavityMesh(shape, 0.05f);
            result = tools.FindBaseOfMesh(mesh, curve, point, direction, -1.0f);
        } else {
            CObjPtCloud cloud = orvena::test::MakeCavityCloud(shape, 0.05f);
            const std::vector<CORVAPt> before = cloud.m_vPoints;
            result = tools.FindBaseOfCloud(cloud, curve, point, direction, -1.0f);
            ASSERT_EQ(cloud.m_vPoints.size(), before.size());
            for (size_t k = 0; k < before.size(); k += 97)
                ASSERT_EQ(cloud.m_vPoints[k].z, before[k].z) << "the input cloud keeps its points";
        }
        ASSERT_EQ(result, 0);
        float up[3];
        TiltedUp(c.tilt, up);
        EXPECT_LT(AngleBetween(direction, up), 1.0f);
        EXPECT_GE(direction[2], 0.0f);
        EXPECT_NEAR(std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]),
                    1.0f, 1e-4f);
        ASSERT_GE(curve.GetNumPoints(), 20);
        // The base point on the floor plane, the curve along the floor's border.
        float fx = point[0], fy = point[1], fz = point[2];
        const float h = (fx * up[0] + fy * up[1] + fz * up[2]);
        EXPECT_NEAR(h, -CavityShape::Depth, 0.05f);
        EXPECT_LT(CavityShape::MaxDistanceToLoop(curve.m_vPoints, shape.FloorBorder(0.05f)), c.border);
        EXPECT_LT(CavityShape::MaxDistanceToLoop(shape.FloorBorder(0.2f), curve.m_vPoints), c.border)
            << "the curve goes all round the floor";
    }
}

}   // namespace
