#pragma once
// "IO Scan Simulation" (command 33588, template 482): simulated intraoral
// scans of the selected meshes. Every pick on a listed mesh runs one scan of
// the intraoral scanner (CIOScanSimulation) through the picked point along
// the viewing direction and keeps its cloud when it holds points; the
// overlay shows the scans (the newest green) and the scanner field as a
// closed outline, which follows the mouse between picks (not while the left
// button is held). OK hands the scans to the document in one undo step
// "Scan Simulation" (named after the first listed object with "_scan00",
// "_scan01", ..., status "Simulated"); Cancel deletes them.
//
// The eight edits hold width, height, point and line resolution (mm), hit
// angle (degrees) and the noise half-ranges X, Y, Z (mm); they are read at
// every pick, and a text without a number keeps the previous value.
//
//   auto* tool = new CIOScanSimDlg;
//   tool->SetObjectList(doc.m_Selection1);
//   tool->Create(CIOScanSimDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include "scanners/intraoral/CIOScanSimulation.h"
#include "scanners/intraoral/ScanSimTool.h"

class CIOScanSimDlg : public orvena::scanners::scansim::ScanSimTool<CIOScanSimulation> {
public:
    static constexpr int IDD = 482;
    static constexpr int IDC_WIDTH = 1619;
    static constexpr int IDC_HEIGHT = 1482;
    static constexpr int IDC_POINT_RESOLUTION = 1621;
    static constexpr int IDC_LINE_RESOLUTION = 1622;
    static constexpr int IDC_HIT_ANGLE = 1383;
    static constexpr int IDC_NOISE_X = 1623;
    static constexpr int IDC_NOISE_Y = 1624;
    static constexpr int IDC_NOISE_Z = 1625;
    static constexpr const char* Caption = "IO Scan Simulation";
    // Window depth (0 near .. 1 far) at which the preview frame follows the mouse.
    static constexpr double PreviewDepth = 0.1;

    // The frame cloud draws as a closed outline.
    CIOScanSimDlg();
    // Deletes the scans still held (the cancelled ones) and the simulation.
    ~CIOScanSimDlg() override;

    bool OnInitDialog() override;
    // Width, height and hit angle as "%.1f", resolutions and noise as "%.3f".
    void DoDataExchange(bool saveAndValidate) override;
    // The scans and the frame outline.
    void Draw() override;
    // The preview frame at the mouse (emptied while the left button is held).
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;

protected:
    void LogParameters() override;
};
