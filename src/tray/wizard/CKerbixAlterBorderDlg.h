#pragma once
// Local edge thinning of the tray wizard's design step: the technician picks
// two points on the contour "TrayBoundaryCurve", the section of the closed
// curve between them is highlighted, Space or a double click switches to the
// other section (CCurveSectionToolDlg), and OK gives every point of the
// section a border thickness of its own. The tray core reads it when the
// wizard builds the initial tray.
//
// Point values of the contour (normal fields carry values, not directions):
//   nx  border thickness in millimetres
//   ny  1 at both ends of a section thinned here, 0 elsewhere in it
//   nz  0
//
// The tool's window (template 652) is never shown: the wizard's panel "Local
// Edge Thinning" mirrors the thickness field 1804 in its 1805 and forwards
// OK (code 1 with the text) and Cancel (code -1). While the tool runs it
// hides the contour and the local curves and draws the contour itself.
//
//   CKerbixAlterBorderDlg* tool = CKerbixAlterBorderDlg::Open(wizard);
//   // the wizard hears OnChildToolEnded(ToolCode, accepted) at the end
//
// User-interface thread only.

#include <string>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/wizard/CCurveSectionToolDlg.h"

class CKerbixAlterBorderDlg : public CCurveSectionToolDlg {
public:
    static constexpr int Template = 652;
    // Controls of template 652.
    static constexpr int IdThickness = 1804;
    static constexpr int IdThicknessLabel = 1771;
    static constexpr int IdUnitLabel = 1772;
    // The wizard panel's mirror of the thickness and its OK.
    static constexpr int IdWizardThickness = 1805;
    static constexpr int IdWizardOk = 1827;
    // Tool commands of the wizard's panel.
    static constexpr int CommandOk = 1;
    static constexpr int CommandCancel = -1;
    // The code the owner hears on the end.
    static constexpr int ToolCode = 0;
    static constexpr float DefaultThickness = 1.0f;

    CKerbixAlterBorderDlg();
    ~CKerbixAlterBorderDlg() override;

    // Opens the tool as the wizard's "Local Edge Thinning" does: no object
    // list, owner as the tool that hears the end, template 652. Null when
    // the tool ended at once (then the owner has heard it).
    static CKerbixAlterBorderDlg* Open(CInteractionDlg* owner);

    // ---- the dialog ----
    // Proposes the thickness, takes the contour (without one the tool ends at
    // once, not accepted), hides it and the local curves.
    bool OnInitDialog() override;
    // Applies the thickness to the chosen section; with fewer than two picks
    // nothing happens.
    void OnOK() override;
    void OnCancel() override;
    // Shows the curves again and hands ToolCode with the accepted flag back.
    void PostNcDestroy() override;
    // 1 with a text: the text into 1804, then OK; -1 ends; others nothing.
    void HandleToolCommand(int code, const std::string& text) override;

    // ---- the views' protocol ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnLButtonDblClk(int keyFlags, int x, int y) override;
    void Draw() override;

    // ---- the section ----
    // Whether point k lies in the section from a to b (none for a = -1).
    static bool InSection(int count, int a, int b, int k);
    // The section from a to b gets thickness t (ny 1 at both ends, 0 inside).
    static void ApplyThickness(CObjPtCloud& curve, int a, int b, float t);
    void DrawBoundaryCurve(int a, int b);

    // ---- queries ----
    bool IsAccepted() const { return m_bAccepted; }
    CObjPtCloud* GetBoundaryCurve() const { return m_pBoundaryCurve; }

protected:
    // The panel's OK without a text keeps the field's text.
    bool HandleCommandWithoutText(int code) override;

private:
    bool m_bAccepted = false;
    CObjPtCloud* m_pBoundaryCurve = nullptr;
    // Set when the tool ends, for Open to see an end during the start-up.
    bool* m_pEnded = nullptr;
};
