#pragma once
// What a window that hosts a wax-layer modelling tool offers it: the tray
// wizard shows its own modelling panel in place of the tool's hidden window,
// passes the panel's actions to the tool's OnHostCommand (OnWizardMessage with
// the text of codes 7 and 8 as a const std::string*), and mirrors the tool's
// state by reading GetSettings in ShowModellingToolState. The host is the
// tool's parentTool as well: it hears the end of the tool through
// CInteractionDlg::OnChildToolEnded (code 2 and the accepted flag), and the
// tool passes the document's close question to the document's open wizard
// (CORVADoc::m_pWorkflowDlg).
//
// User-interface thread only.

class CModellingToolHost {
public:
    // The tool's code in OnChildToolEnded.
    static constexpr int WaxLayerToolCode = 2;

    virtual ~CModellingToolHost() = default;
    // Copies the current tool's settings to the host's panel.
    virtual void ShowModellingToolState() = 0;
    // Saves the order progress when autosave is on (increment 0 after a tool).
    virtual void AutosaveProgress(int increment) = 0;
};
