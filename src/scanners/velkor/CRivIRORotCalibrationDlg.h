#pragma once
// "Kalibrierung..." (template 333) for the rotation axis: leads the user
// through the eight scans of the standard series ("Datensatz 1: Zylinder um 0
// Grad gedreht" .. "Datensatz 8: Zylinder um 315 Grad gedreht", in static
// 1328). "&Laden" asks for the scan of the current data set ("Import
// Kalibrations-Scan %d", 1 to 8), reads and fits it into the calibration's
// slot and opens the compare tool on it; "&Weiter" moves on once the current
// data set loaded; "&Kalibrierung" (OK, enabled after the eighth loaded)
// runs the calibration and closes, whether or not it succeeded;
// "&Abbrechen" closes.
//
// Modeless: created with new, it marks the document busy while it lives and
// deletes itself when its window is gone, which closes its compare tool
// while that is the view's current tool, deletes the calibration with the
// cylinders and scans still in its slots, and clears the busy flag.
//
//   auto* dlg = new CRivIRORotCalibrationDlg(nullptr);
//   dlg->Create(CRivIRORotCalibrationDlg::IDD);
//   dlg->ShowWindow();
//
// The window is the panel of template 333 that both calibration dialogs
// share (dialogs/CRivIROCalibrationForm.h), or the headless window that
// tests play. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"
#include "scanners/velkor/CRivIROCalibrationDlg.h"
#include "scanners/velkor/CRivIRORotCalibration.h"

class CRivIRORotCalibrationDlg : public CInteractionDlg, public RivIROCalibrationTemplate {
public:
    static constexpr int IDD = RivIROCalibrationTemplate::IDD;
    static constexpr int LastIndex = CRivIRORotCalibration::StandardScanCount - 1;

    // parent: the window to place the dialog over, may be null.
    explicit CRivIRORotCalibrationDlg(void* parent);
    ~CRivIRORotCalibrationDlg() override;

    // Shows the first description; only "&Laden" enabled.
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // The file dialog for the current data set, then LoadFile.
    void OnLoad();
    // Loads `path` into the current data set as OnLoad does after its file
    // dialog: 0 with the buttons moved on, or -1 when the import failed (the
    // dialog unchanged).
    int LoadFile(const std::string& path);
    // The next data set; "&Weiter" disabled until it loads. Nothing after
    // the last one.
    void OnNext();
    // Calibrates, then closes in any case.
    void OnOK() override;
    void OnCancel() override;
    // Closes the compare tool if it is still the view's current tool and
    // clears the busy flag; the base then deletes the dialog.
    void PostNcDestroy() override;
    // The dialog keeps its own place; the compare tool docks at the view.
    void Redock() override;

    int GetCurrentIndex() const { return m_nIndex; }
    const std::vector<std::string>& GetDescriptions() const { return m_vDescriptions; }
    CRivIRORotCalibration& GetCalibration() { return m_Calibration; }
    // The load dialog's title for the current data set.
    std::string LoadTitle() const;

private:
    void ShowDescription();

    void* m_pParent = nullptr;
    int32_t m_nIndex = 0;
    std::vector<std::string> m_vDescriptions;
    CRivIRORotCalibration m_Calibration;
};
