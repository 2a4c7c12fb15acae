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

// One update pass of the window (a menu about to show, the tool bar's tick):
// while a pass lives, the update handlers of these commands share one walk
// over the object list instead of one each, which keeps a pass short on
// documents of many objects. Handlers change nothing, so the walk stays
// true for the pass; outside a pass (the re-check before a command runs)
// every handler looks afresh. Passes may nest.
class UpdatePass {
public:
    UpdatePass();
    ~UpdatePass();
    UpdatePass(const UpdatePass&) = delete;
    UpdatePass& operator=(const UpdatePass&) = delete;
};

// Hidden: visible in Gouraud shading; visible in Gouraud shading:
// transparent; otherwise hidden. Null does nothing.
void ToggleThreeState(CORVAObject* object);

}   // namespace orvena::app
