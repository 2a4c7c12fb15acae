#pragma once
// The commands that open the general tools of the views.
//
// RegisterToolDispatch binds the tool-opening ids of the dispatcher (redraw
// off: the tool runs on after the command returns): 33453 the picking test
// panel, 32930 triangle information and 33353 the display flags panel, each
// on the primary selection, and the transform tools 32927 "Rotate", 32921
// "Scale" and 32911 "Translate" on it. 32985 (principal curvature) is bound
// with its curvature computer by orvena::analysis::RegisterPrincipalCurvatureTool.
//
// RegisterToolCommands binds the document's commands that open tools without
// a selection step or through it: 32825 Object Info (every object), 32909
// Set Rotation Point (the visible clouds and meshes), 32910 Rectangular Zoom,
// and 32926 / 33500 Point Distance 3D / 2D (selection step over clouds and
// meshes, then the dispatcher).

#include "document/CommandTable.h"

class CORVADoc;

namespace orvena::document {

void RegisterToolDispatch();
void RegisterToolCommands(CORVADoc& doc, CommandTarget& target);

}   // namespace orvena::document
