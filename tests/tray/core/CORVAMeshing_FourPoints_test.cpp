#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh/meshing/CORVAMeshing.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

namespace {

// Four points give at most two triangles, fewer than a part of the cloud
// meshing needs: it fails and leaves its output empty.
TEST(CORVAMeshing, MeshCloudOfFourPointsFailsWithMinusOne)
{
    CObjPtCloud cloud;
    for (int i = 0; i < 4; ++i) {
        const float p[3] = {static_cast<float>(i % 2), static_cast<float>(i / 2), 0.0f};
        cloud.m_vPoints.push_back(CORVAPt::At(p));
    }
    CObjTriMesh mesh;
    CORVAMeshing meshing;
    EXPECT_EQ(meshing.MeshCloud(cloud, 4.0f, 2.0943952f, -1.0f, 0, mesh, 0, 1), -1);
    EXPECT_EQ(mesh.GetNumTriangles(), 0);
    EXPECT_EQ(cloud.GetNumPoints(), 4);
}

}   // namespace
