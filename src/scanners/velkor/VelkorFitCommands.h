#pragma once
// Start-up binding of the Velkor fits on the dispatcher's selection: 33081
// "Fit Zylinder" (CRivIROFitCylinder::FitCylinder) and 33126 "Circle"
// (CRivIROFitCircle::FitCircle).

namespace orvena::scanners {

namespace cmd {
constexpr int VelkorFitCylinder = 33081;
constexpr int VelkorFitCircle = 33126;
}   // namespace cmd

void RegisterVelkorFitCommands();

}   // namespace orvena::scanners
