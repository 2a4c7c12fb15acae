#pragma once
// The dispatcher's entries of the 2D and 3D modelling: "Starts 2D modelling"
// (33118) and "Starts 3D modelling" (33119) open the modelling parameter
// dialog on the first object of the selection. Only a triangle mesh with
// triangles can be modelled: for anything else the commands do nothing.

class CORVADoc;

namespace orvena::modelling {

// Opens the parameter dialog in mode 1 (2D) or 2 (3D); false, with nothing
// opened, when the first selected object is not a mesh with triangles.
bool StartModelling(CORVADoc& doc, int mode);
// Binds 33118 and 33119 in the dispatcher (start-up).
void RegisterModellingCommands();

}   // namespace orvena::modelling
