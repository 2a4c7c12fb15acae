#pragma once
// Binds the dispatcher's ids of the measuring tools (redraw off: the tool
// runs on after the command returns): 32926 the 3D point distance and 33500
// the 2D point distance, each on the primary selection.

namespace orvena::analysis {

void RegisterMeasuringToolDispatch();

}   // namespace orvena::analysis
