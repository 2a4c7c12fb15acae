#pragma once
// The panel of the connector tool, template 602 "Connector".
// RegisterCastConnectorPanel() makes it the tool's window at start-up.

namespace orvena::dialogs {

class CToolPanel;

CToolPanel* BuildCastConnectorPanel();
void RegisterCastConnectorPanel();

}   // namespace orvena::dialogs
