#pragma once
// The occlusal rest tool's panel (template 498), registered once at start-up.

namespace orvena::dialogs {

void RegisterOccRestPanel();

}   // namespace orvena::dialogs
