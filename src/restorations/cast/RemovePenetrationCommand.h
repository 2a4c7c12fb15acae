#pragma once
// Start-up binding of the cast construction's "Remove Penetration" (33665):
// the antagonist is the first unlocked object named exactly "Antagonist";
// it is subtracted from every selected element (CCastFinalize::RemovePenetration).
// Without such an object, or when it is no triangle mesh, nothing is called,
// no undo step is begun and "Removing penetration failed!" is shown.

namespace orvena::restorations {

namespace cmd {
constexpr int RemovePenetration = 33665;
}   // namespace cmd

constexpr const char* AntagonistName = "Antagonist";

void RegisterRemovePenetrationCommand();

}   // namespace orvena::restorations
