// The program starts with the matching library's prep-line finder in place:
// "Detect Prepline" (32906) is bound and "Mesh Slices" gets a finder.

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/SlicePrepLineFinder.h"

namespace {

TEST(PrepLineFinderAtStartUp, DetectPreplineIsBoundAndMeshSlicesHasAFinder)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp();
    ASSERT_TRUE(running->started);
    EXPECT_TRUE(CORVADispatcher::IsRegistered(orvena::document::cmd::DetectPrepline));
    EXPECT_NE(orvena::mesh::CreateSlicePrepLineFinder(), nullptr);
}

}   // namespace
