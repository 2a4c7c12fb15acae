#pragma once
// "Kalibrierung..." (template 333): leads the user through the six scans of
// the XY calibration. For the current data set (its description in static
// 1328) "&Laden" reads a scan file into the calibration's slot and opens the
// compare tool on the fitted cylinder; "&Weiter" moves on to the next data
// set once the current one loaded; "&Kalibrierung" (OK, enabled after the
// last data set loaded) runs the calibration and closes; "&Abbrechen" closes.
// OK closes whether or not the calibration succeeded.
//
// Modeless: created with new, it marks the document busy while it lives and
// deletes itself when its window is gone, which deletes the calibration and
// the clouds and cylinders still in its slots and clears the busy flag.
//
//   auto* dlg = new CRivIROCalibrationDlg(nullptr);
//   dlg->Create(CRivIROCalibrationDlg::IDD);
//   dlg->ShowWindow();
//
// The window comes through the tools' window factory (the Qt panel of
// template 333 in dialogs/CRivIROCalibrationForm.h), or the headless window
// that tests play. User-interface thread only.

#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"
#include "scanners/velkor/CRivIROCalibration.h"

// The texts and controls of template 333, shared by both calibration dialogs.
struct RivIROCalibrationTemplate {
    static constexpr int IDD = 333;
    static constexpr int IDC_DESCRIPTION = 1328;
    static constexpr int IDC_LOAD = 3;
    static constexpr int IDC_NEXT = 4;
    static constexpr int IDC_CALIBRATE = 1;   // OK
    static constexpr int IDC_CANCEL = 2;
    static constexpr const char* Caption = "Kalibrierung...";
    static constexpr const char* DescriptionLabel = "Beschreibung:";
    static constexpr const char* LoadText = "&Laden";
    static constexpr const char* NextText = "&Weiter";
    static constexpr const char* CalibrateText = "&Kalibrierung";
    static constexpr const char* CancelText = "&Abbrechen";
    static constexpr const char* LoadTitleFormat = "Import Kalibrations-Scan %d";
    static constexpr const char* RawDataFilter = "Velkor-Rohdaten (*.dat)";
    static constexpr const char* AllFilesFilter = "Alle Dateien (*.*)";
    // Pixels between the dialog's right edge and the main window's right edge.
    static constexpr int RightMargin = 3;
};

class CRivIROCalibrationDlg : public CInteractionDlg, public RivIROCalibrationTemplate {
public:
    static constexpr int IDD = RivIROCalibrationTemplate::IDD;
    static constexpr int LastIndex = CRivIROCalibration::SlotCount - 1;

    // parent: the window to place the dialog over, may be null.
    explicit CRivIROCalibrationDlg(void* parent);
    ~CRivIROCalibrationDlg() override;

    // Places the dialog, shows the first description, only "&Laden" enabled.
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // The file dialog for the current data set, then the import; the buttons
    // follow a successful load.
    void OnLoad();
    // Loads `path` into the current data set as OnLoad does after its file
    // dialog; 0, or -1 when the import failed (the dialog is unchanged).
    int LoadFile(const std::string& path);
    void OnNext();
    // Calibrates (wait cursor), then closes in any case.
    void OnOK() override;
    void OnCancel() override;
    // Closes the compare tool if it is still the view's current tool; the
    // base then clears the busy flag and deletes the dialog.
    void PostNcDestroy() override;
    // The dialog keeps its own place; the compare tool docks at the view.
    void Redock() override;

    int GetCurrentIndex() const { return m_nIndex; }
    const std::vector<std::string>& GetDescriptions() const { return m_vDescriptions; }
    CRivIROCalibration& GetCalibration() { return m_Calibration; }
    // The load dialog's title for the current data set.
    std::string LoadTitle() const;

private:
    void ShowDescription();
    void PlaceWindow();

    void* m_pParent = nullptr;
    int32_t m_nIndex = 0;
    std::vector<std::string> m_vDescriptions;
    CRivIROCalibration m_Calibration;
};
