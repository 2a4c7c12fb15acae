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

#include <cstdint>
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

// The walk both calibration dialogs share: one data set at a time, "&Laden"
// imports the current one, "&Weiter" moves on once it loaded, OK after the
// last one calibrates and closes, closing ends the compare tool and clears
// the document's busy flag. Each dialog supplies its calibration's import,
// calibration and compare-tool close.
class CRivIROCalibrationWalk : public CInteractionDlg, public RivIROCalibrationTemplate {
public:
    static constexpr int IDD = RivIROCalibrationTemplate::IDD;

    // firstNumber: the number the load title shows for data set 0.
    CRivIROCalibrationWalk(void* parent, std::vector<std::string> descriptions, int firstNumber);
    ~CRivIROCalibrationWalk() override;

    // Shows the first description, only "&Laden" enabled. The panel places
    // itself (right edge 3 pixels left of the main window's, bottom on the
    // active view's bottom); the compare tool docks at the view.
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // The file dialog for the current data set, then LoadFile.
    void OnLoad();
    // Loads `path` into the current data set as OnLoad does after its file
    // dialog; 0, or -1 when the import failed (the dialog is unchanged).
    int LoadFile(const std::string& path);
    // The next data set, "&Weiter" disabled until it loads; nothing after the last.
    void OnNext();
    // Calibrates, then closes in any case.
    void OnOK() override;
    void OnCancel() override;
    // Closes the compare tool if it is still the view's current tool and
    // clears the busy flag; the base then deletes the dialog.
    void PostNcDestroy() override;
    // The dialog keeps its own place.
    void Redock() override;

    int GetCurrentIndex() const { return m_nIndex; }
    int GetLastDataSet() const { return static_cast<int>(m_vDescriptions.size()) - 1; }
    const std::vector<std::string>& GetDescriptions() const { return m_vDescriptions; }
    // The load dialog's title for the current data set.
    std::string LoadTitle() const;

protected:
    virtual int ImportScan(const std::string& path, int index) = 0;
    virtual void RunCalibration() = 0;
    virtual void CloseCompareTool() = 0;

private:
    void ShowDescription();

    void* m_pParent = nullptr;
    int32_t m_nIndex = 0;
    std::vector<std::string> m_vDescriptions;
    int m_nFirstNumber = 0;
};

class CRivIROCalibrationDlg : public CRivIROCalibrationWalk {
public:
    static constexpr int LastIndex = CRivIROCalibration::SlotCount - 1;

    // parent: the window to place the dialog over, may be null.
    explicit CRivIROCalibrationDlg(void* parent);
    ~CRivIROCalibrationDlg() override;

    CRivIROCalibration& GetCalibration() { return m_Calibration; }

protected:
    int ImportScan(const std::string& path, int index) override;
    // Under the wait cursor.
    void RunCalibration() override;
    void CloseCompareTool() override;

private:
    CRivIROCalibration m_Calibration;
};
