#pragma once
// Binds the dispatcher's ids of the volume library (redraw on):
// 33583 "Remeshing" and 32885 "Mesh Cloud" (implicit-surface meshing) on the
// primary selection; 33529 "Clip Mesh" (second selection "Select Polyline")
// and 33530 "Offset Mesh" (second selection "Select Outer Mesh") of
// CNRT_Main (redraw after the second stage).

namespace orvena::volume {

void RegisterVolumeDispatch();

}   // namespace orvena::volume
