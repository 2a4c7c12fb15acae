#pragma once
// Start-up binding of the glue tool's commands on single bridge elements.
// The first input is the selection when the command is issued; the others
// are asked for one mesh at a time, each leaving out what was chosen before.

namespace orvena::restorations {

namespace cmd {
constexpr int GlueCrown = 33468;
constexpr int ConnectElements = 33470;
constexpr int CheckSelfIntersections = 33472;
constexpr int CheckMutualIntersections = 33473;
constexpr int AddClawRing = 33502;
constexpr int IntersectionCurves = 33505;
constexpr int RemoveSelfIntersections = 33509;
constexpr int CloseConnector = 33512;
constexpr int RecalcConnector = 33514;
constexpr int AddCrown = 33519;
constexpr int BuildCylinderConnector = 33520;
constexpr int ConnectEntryCurves = 33521;
constexpr int RefillConnector = 33526;
constexpr int LocalExtrusion = 33531;
constexpr int LocalExtrusionConnected = 33535;
}   // namespace cmd

constexpr const char* SelectCopingLayerPrompt = "Select Coping Layer";
constexpr const char* SelectConnectorPrompt = "Select Connector";
constexpr const char* SelectElementPrompt = "Select Element";
constexpr const char* SelectMesh2Prompt = "Select Mesh 2";
constexpr const char* SelectCrownPrompt = "Select Crown";
constexpr const char* SelectPreElementPrompt = "Select Pre Element";
constexpr const char* SelectPostElementPrompt = "Select Post Element";

void RegisterGlueCommands();

}   // namespace orvena::restorations
