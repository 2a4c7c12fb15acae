#pragma once
// Binds the registration tools' commands in the dispatcher: "Best Fit"
// (33072), "Single Pick" (33066) and "Inspection" (33217). Each takes the
// selection as the measured objects, then asks for the nominal objects among
// the point clouds, indexed point clouds and meshes not selected, and opens
// its tool on both lists.

namespace orvena::registration {

void RegisterRegistrationTools();

}   // namespace orvena::registration
