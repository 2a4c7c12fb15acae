#pragma once
// Start-up binding of the range scans' pre-registration to the dispatcher:
// both ids move every selected cloud or mesh by a Trafos file the user picks.

namespace orvena::scanners {

namespace cmd {
constexpr int PreRegisterFromFile = 33145;
constexpr int PreRegisterScans = 33162;
}   // namespace cmd

void RegisterPreRegistrationCommands();

}   // namespace orvena::scanners
