#pragma once
// Binds the dispatcher's ids of the volume library: 33583 "Remeshing" and
// 32885 "Mesh Cloud" (implicit-surface meshing) on the primary selection
// (redraw on), 33448 "Offset Polyline" on the selected polylines, and the
// commands on two selections (the second gathered at stage 1 without the
// first, the command run and the views redrawn at stage 2): 33339
// intersect, 33436 unite, 33437 subtract and 33438 intersection curves with
// a second mesh ("Select Mesh2", one object), 33345 polygons of a triangle
// with polylines ("Select Curves", one or more), 33529 "Clip Mesh" with a
// curve ("Select Polyline") and 33530 "Offset Mesh" with an outer mesh
// ("Select Outer Mesh") of CNRT_Main.

namespace orvena::volume {

void RegisterVolumeDispatch();

}   // namespace orvena::volume
