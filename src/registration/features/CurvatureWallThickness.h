#pragma once
// The wall-thickness tool's calculator (WallThicknessCalculator) on the
// curvature library's CCalcWallThickness. A computation that was cancelled
// or failed hands out no values, so the tool shows no partial table as a
// result. Installed at start-up. User-interface thread only.

#include <memory>

#include "registration/features/WallThickness.h"

namespace orvena::registration {

std::unique_ptr<WallThicknessCalculator> MakeCurvatureWallThicknessCalculator();
// SetWallThicknessFactory(MakeCurvatureWallThicknessCalculator).
void InstallCurvatureWallThickness();

}   // namespace orvena::registration
