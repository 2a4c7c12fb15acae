#pragma once
// Binds the dispatcher's ids of the volume library (redraw on):
// 33583 "Remeshing" and 32885 "Mesh Cloud" (implicit-surface meshing) on the
// primary selection; 33448 "Offset Polyline" on the selected polylines.

namespace orvena::volume {

void RegisterVolumeDispatch();

}   // namespace orvena::volume
