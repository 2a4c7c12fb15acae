#pragma once
// Binds the dispatcher's ids of the measuring tools (redraw off: the tool
// runs on after the command returns): 32926 the 3D point distance, 33500
// the 2D point distance, and 32928 "Point Info" and 33231 "Voxel Info" the
// point information tool, each on the primary selection.

namespace orvena::analysis {

void RegisterMeasuringToolDispatch();

}   // namespace orvena::analysis
