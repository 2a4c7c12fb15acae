#pragma once
// The close question of the tray wizard's step tools: while one runs the
// document's workflow dialog (the wizard) answers it; without one the tool
// asks the user to end it first (message 393) and vetoes.
//
// User-interface thread only.

class CORVAApp;
class CORVADoc;

// The wizard's answer, else message 393 and false.
bool AskWorkflowToClose(CORVADoc* doc, CORVAApp* app, bool closing);
