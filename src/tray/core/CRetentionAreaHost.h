#pragma once
// What the tray wizard offers the retention area tool (CCastRetentionAreaDlg)
// that runs hidden behind the wizard's retention-area or hole-area panel.
// The curve tool opens the tool when the area's boundary curve is accepted
// and then asks the wizard to show the matching panel; from then on the
// wizard passes its panel's fields and buttons to the tool as panel commands
// (CORVAInteractionElement::OnWizardMessage with a const std::string*), and
// the tool mirrors its values into the panel's fields and switches the
// panel's OK button. The wizard is the tool's parentTool as well: it hears
// the end of the tool through CInteractionDlg::OnChildToolEnded with the
// tool's mode + 10 (27 retention area, 28 hole area) and 1. The autosave and
// the document's close question go to the document's open wizard
// (CORVADoc::m_pWorkflowDlg, a CORVAWorkflowState).
//
// Panel controls of the wizard (its template 642):
//   "Add Retention Area": Diameter 1888, Distance 1889, Height 1890, OK 1891, Cancel 1892
//   "Add Hole Area": Inner Diameter 1900, Outer Diameter 1901, Distance 1902, OK 130, Cancel 1903
// Values are shown as "%.3f" millimetres.
//
// User-interface thread only.

#include <string>

class CCastRetentionAreaDlg;

class CRetentionAreaHost {
public:
    static constexpr int IdRetentionDiameter = 1888;
    static constexpr int IdRetentionDistance = 1889;
    static constexpr int IdRetentionHeight = 1890;
    static constexpr int IdRetentionOk = 1891;
    static constexpr int IdRetentionCancel = 1892;
    static constexpr int IdHoleInnerDiameter = 1900;
    static constexpr int IdHoleOuterDiameter = 1901;
    static constexpr int IdHoleDistance = 1902;
    static constexpr int IdHoleOk = 130;
    static constexpr int IdHoleCancel = 1903;

    virtual ~CRetentionAreaHost() = default;
    // Lays out and shows the retention-area or hole-area panel for the tool
    // just opened; the panel's fields start from the tool's own fields
    // (CCastRetentionAreaDlg::GetFieldText).
    virtual void ShowRetentionAreaPanel(CCastRetentionAreaDlg& tool) = 0;
    virtual void ShowHoleAreaPanel(CCastRetentionAreaDlg& tool) = 0;
    // Sets the text of a panel field and redraws it at once.
    virtual void SetPanelText(int id, const std::string& text) = 0;
    // Enables or disables a panel control (the OK buttons 1891 and 130).
    virtual void EnablePanelControl(int id, bool enable) = 0;
};
