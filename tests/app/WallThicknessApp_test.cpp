// The started program gives the wall-thickness tool the curvature library's
// calculator: the 2 mm shell reads 2 mm on every face.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AppTestSupport.h"
#include "objects/CObjTriangCloud.h"
#include "registration/features/WallThickness.h"
#include "support/ThicknessShells.h"

namespace {

TEST(WallThicknessApp, TheStartInstallsTheCurvatureLibrarysCalculator)
{
    // Empties the factory first, so a calculator created below can only come from what the start
    // installs; the old factory is kept to be put back at the end.
    const auto previous = orvena::registration::SetWallThicknessFactory({});
    {
        // The inner block lets go of the running program before the factory is restored.
        auto running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
        std::unique_ptr<orvena::registration::WallThicknessCalculator> calc =
            orvena::registration::CreateWallThicknessCalculator();
        ASSERT_NE(calc, nullptr);
        std::unique_ptr<CObjTriangCloud> shell(orvena::test::NewThicknessShellCloud(orvena::test::ShellThickWall));
        calc->Calculate(*shell, 100.0f);
        ASSERT_EQ(calc->GetValues().size(), 24u);
        // The values are squared thicknesses: 2 mm is held as 4, hence the root. Checking the
        // smallest and the largest bounds all 24.
        EXPECT_NEAR(std::sqrt(calc->GetMinValue()), 2.0f, 0.002f);
        EXPECT_NEAR(std::sqrt(calc->GetMaxValue()), 2.0f, 0.002f);
    }
    orvena::registration::SetWallThicknessFactory(previous);
}

}   // namespace
