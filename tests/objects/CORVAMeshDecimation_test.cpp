#include "objects/CORVAMeshDecimation.h"

#include <gtest/gtest.h>

#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

TEST(CORVAMeshDecimation, WithoutAReducerDecimateFailsAndSaysWhy)
{
    orvena::test::MonitorCapture log;
    CORVAMeshDecimation::SetImplementation(nullptr);
    const CObjTriMesh source = orvena::test::MakeTetrahedron();
    CObjTriMesh output;
    CORVAMeshDecimation reducer;
    EXPECT_EQ(reducer.Decimate(source, 0.02f, 0, 3, -1.0f, 0, output), CORVAMeshDecimation::Failed);
    EXPECT_EQ(log.Text(), "Mesh decimation: not installed\n");
}

}   // namespace
