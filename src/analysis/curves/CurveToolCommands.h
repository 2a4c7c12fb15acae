#pragma once
// The commands that open the curve tool for free curves on a mesh:
// 33569 "3D Curve Drawing" (curve type -2) and 33570 "2D Curve Drawing"
// (curve type -3), both letting strokes end as open curves.
//
// RegisterCurveToolDispatch binds these and the three cast curve commands
// below in the dispatcher (no view update: the tool runs on after the
// command returns): the tool opens on the primary selection when its first
// object is a triangle mesh, from template 435, and is shown; any other
// selection opens nothing.
//
// RegisterCurveToolCommands binds both ids on the document's command target:
// the command gathers the triangle meshes (one at once, several through the
// single-object selection dialog) and hands the choice to the dispatcher;
// the item is enabled while the document is not busy with a tool and an
// unlocked triangle mesh exists.

#include "document/CommandTable.h"

class CORVADoc;

namespace orvena::analysis {

constexpr int CurveDrawing3D = 33569;
constexpr int CurveDrawing2D = 33570;
// The cast construction's curves: "Insert Cut" (curve type 12), "Retention
// Beads" (13) and "Partial Reduction" (14, the reduction area).
constexpr int InsertCut = 33685;
constexpr int RetentionBeads = 33686;
constexpr int PartialReduction = 33699;

void RegisterCurveToolDispatch();
void RegisterCurveToolCommands(CORVADoc& doc, orvena::document::CommandTarget& target);

}   // namespace orvena::analysis
