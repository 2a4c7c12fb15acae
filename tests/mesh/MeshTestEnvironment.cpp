// The mesh tests run with the program's own raster assignment, as the
// application installs it at start-up.

#include <gtest/gtest.h>

#include "mesh/meshing/CORVAMeshPoints.h"
#include "pointcloud/CORVAPixelArray.h"

namespace {

class GridIndexAssignerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_previous = CORVAPixelArray::SetGridIndexAssigner(
            [](CObjPtCloud& cloud, float& spacing) { return CORVAMeshPoints().AssignGridIndices(cloud, spacing); });
    }
    void TearDown() override { CORVAPixelArray::SetGridIndexAssigner(std::move(m_previous)); }

private:
    CORVAPixelArray::GridIndexAssigner m_previous;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new GridIndexAssignerEnvironment);

}   // namespace
