#pragma once
// The sharp-edge detection tool's detector (SharpEdgeDetector) on the
// curvature library's CORVASharpEdgeDetection: the calls pass through, and
// each edge line is handed out as the positions of its points in line order.
// Installed at start-up beside RegisterSharpEdgeTools. User-interface thread
// only.

#include <memory>

#include "registration/features/SharpEdgeDetector.h"

namespace orvena::registration {

std::unique_ptr<SharpEdgeDetector> MakeCurvatureSharpEdgeDetector();
// SetSharpEdgeDetectorFactory(MakeCurvatureSharpEdgeDetector).
void InstallCurvatureSharpEdgeDetector();

}   // namespace orvena::registration
