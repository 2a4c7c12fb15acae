#pragma once
// Start-up binding of the crown module's cloud noise commands of the
// dispatcher: 33365 "Remove Outliers " (CTovak_NoiseFilter::RemoveOutliers)
// and 33366 "Smooth Laplace" (CTovak_NoiseFilter::Smoothing), both on the
// primary selection.

namespace orvena::restorations {

namespace cmd {
constexpr int CrownRemoveOutliers = 33365;
constexpr int CrownSmoothLaplace = 33366;
}   // namespace cmd

void RegisterNoiseFilterCommands();

}   // namespace orvena::restorations
