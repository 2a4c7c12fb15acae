#pragma once
// Hands the order I/O (CCastIO) to the application shell's slots: the
// autosave restorer, the order index upgrade, the implant and material
// library readers, and the Open Order dialog's window. The program calls it
// once before start-up; tests that run without the order I/O leave it out.

namespace orvena::app {

void InstallOrderIO();
// Empties the slots again (tests).
void RemoveOrderIO();

}   // namespace orvena::app
