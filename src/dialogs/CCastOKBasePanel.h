#pragma once
// The upper base tool's panel (template 496), registered once at start-up.

namespace orvena::dialogs {

void RegisterOKBasePanel();

}   // namespace orvena::dialogs
