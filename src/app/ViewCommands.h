#pragma once
// The view's link of the command route: the rotation modes, predefined views,
// Reset and Center View, the projections, Store and Restore Viewport, the
// arrow keys, Snap Screen, Draw Origin and the print commands, each on the
// frame's active view, with the update handlers that keep the camera
// commands disabled while a tool owns the mouse.

#include "document/CommandTable.h"

class CMainFrame;

namespace orvena::app {

void RegisterViewCommands(CMainFrame& frame, document::CommandTarget& target);

}   // namespace orvena::app
