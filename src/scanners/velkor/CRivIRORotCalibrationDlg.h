#pragma once
// "Kalibrierung..." (template 333) for the rotation axis: leads the user
// through the eight scans of the standard series ("Datensatz 1: Zylinder um 0
// Grad gedreht" .. "Datensatz 8: Zylinder um 315 Grad gedreht"), the load
// dialog titled "Import Kalibrations-Scan 1" .. "8". The walk, its buttons
// and its end are CRivIROCalibrationWalk's (CRivIROCalibrationDlg.h); this
// dialog holds the rotation calibration with its eight slots, loads through
// its ImportCalibrationScan, and OK runs its Calibrate (a failure shows
// "Kalibration fehlgeschlagen" and the dialog closes all the same).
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

#include "scanners/velkor/CRivIROCalibrationDlg.h"
#include "scanners/velkor/CRivIRORotCalibration.h"

class CRivIRORotCalibrationDlg : public CRivIROCalibrationWalk {
public:
    static constexpr int LastIndex = CRivIRORotCalibration::StandardScanCount - 1;

    // parent: the window to place the dialog over, may be null.
    explicit CRivIRORotCalibrationDlg(void* parent);
    ~CRivIRORotCalibrationDlg() override;

    CRivIRORotCalibration& GetCalibration() { return m_Calibration; }

protected:
    int ImportScan(const std::string& path, int index) override;
    void RunCalibration() override;
    void CloseCompareTool() override;

private:
    CRivIRORotCalibration m_Calibration;
};
