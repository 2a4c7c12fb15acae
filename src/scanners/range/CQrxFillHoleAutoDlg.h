#pragma once
// "Meshing + Fill Holes" (template 362, command 33174): the automatic
// hole-filling tool of range scans. It meshes the first object of its list as
// "Fill Holes" does (CQRXFillHoleDlg.h), fills at once every hole but the
// bottom border whose area is below the "HoleSize" setting (mm²), reports
// the counts in its text and shows the patches in green; OK welds them on and
// adds the result ("Meshed") in place of the cloud, Cancel adds nothing. No
// picking.
//
// Without a point cloud first, or when the meshing fails: message "Meshing
// failed!\n", OK disabled, nothing drawn and nothing changed.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "objects/document/CInteractionDlg.h"
#include "scanners/range/CQRXFillHoleDlg.h"

class CQrxFillHoleAutoDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 362;
    static constexpr int IDC_RESULT_TEXT = 1237;
    static constexpr const char* Caption = "Meshing + Fill Holes";
    static constexpr const char* MeshingFailedText = "Meshing failed!\n";
    // The text of the window before the start fills it in.
    static constexpr const char* InitialResultText = "Number of Holes: XXX\nFilled Holes: XXX\nFilling Errors: XXX";

    CQrxFillHoleAutoDlg();
    ~CQrxFillHoleAutoDlg() override;

    // Docking, then the meshing and the filling, or the failure path.
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    // Nothing until ready; then the scan mesh and the patches.
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    orvena::scanners::QRXHoleFillingWork& GetWork() { return m_Work; }
    bool IsReady() const { return m_Work.IsReady(); }
    // The counts of the start: every hole (the bottom border too), the holes
    // below the limit, and those that got a patch.
    int GetHoleCount() const { return m_Work.GetHoleCount(); }
    int GetHolesToFill() const { return m_nHolesToFill; }
    int GetHolesFilled() const { return m_nHolesFilled; }

private:
    orvena::scanners::QRXHoleFillingWork m_Work;
    int m_nHolesToFill = 0;
    int m_nHolesFilled = 0;
};
