#pragma once
// Start-up binding of the crown module's smoothing and front-direction
// commands of the dispatcher: 33398 "Smooth" (a shape mesh smoothed against
// an offset coping that stage 1 asks for with "Select Offset Coping"), 33429
// "Smooth" (without one), both CTovak_SmoothShape::SmoothShapes, and 33457
// "Calculate Front Direction" (CTovak_Tools::CalculateFrontDirection on the
// primary selection).

namespace orvena::restorations {

namespace cmd {
constexpr int CrownSmoothWithCoping = 33398;
constexpr int CrownSmooth = 33429;
constexpr int CrownFrontDirection = 33457;
}   // namespace cmd

void RegisterCrownSmoothCommands();

}   // namespace orvena::restorations
