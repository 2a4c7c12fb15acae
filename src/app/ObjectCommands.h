#pragma once
// The document's object and display commands: Delete Objects, the point
// distances, Show and Hide, Toggle Show/Hide, the display modes of the
// Objects menu and their all-objects variants, Object Color, Mosaic, Draw
// Grid, the control-point switch, and the toggles of the tray order's named
// objects ("WaxModel", "WorkModel", the tray, "OccPlane", the implant
// cylinders). Bound to the document's link of the command route; commands
// that gather a selection hand it to the dispatcher.
//
// User-interface thread only.

#include "document/CommandTable.h"

class CORVAApp;
class CORVADoc;
class CORVAObject;

namespace orvena::app {

void RegisterObjectCommands(CORVADoc& doc, CORVAApp& app, document::CommandTarget& target);

// Hidden: visible in Gouraud shading; visible in Gouraud shading:
// transparent; otherwise hidden. Null does nothing.
void ToggleThreeState(CORVAObject* object);

}   // namespace orvena::app
