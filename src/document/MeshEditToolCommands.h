#pragma once
// The dispatcher's ids of the triangle editing and circle selection tools
// (redraw off: the tool runs on after the command returns), each on the
// selection: 33317 "Add Triangles" and 33245 / 33394 "Delete Triangles" /
// "Invert Triangles" shown on template 385, 33338 "Cylinder Cut" hidden on
// the empty template 357.

namespace orvena::document {

void RegisterMeshEditToolDispatch();

}   // namespace orvena::document
