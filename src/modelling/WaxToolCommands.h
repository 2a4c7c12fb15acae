#pragma once
// The commands and the entry of the cast wax-layer tool: 33648 opens it in
// finishing mode and 33691 in contact-point mode on the first selected mesh
// (the document's fixed model, "GingivaModel" first, as the fixed model);
// the voxel subsystem's modelling-tool slot opens it on one closed mesh
// without fixed model. Called once at start-up.

namespace orvena::modelling {

void RegisterWaxToolDispatch();

}   // namespace orvena::modelling
