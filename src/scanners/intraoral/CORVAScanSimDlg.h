#pragma once
// "Scan Simulation" (command 33565, template 480): simulated camera scans of
// the selected meshes. Every pick on a listed mesh runs one scan of the
// point-cloud utilities' camera scanner (CORVAScanSimulation) centred on the
// picked point with the view's right and up vectors, and keeps its cloud;
// the overlay shows the scans (the newest green) and the scanner window of
// the last pick. OK hands the scans to the document in one undo step "Scan
// Simulation" (named after the first listed object with "_scan00",
// "_scan01", ..., status "Simulated"); Cancel deletes them.
//
// The seven edits hold width, height (mm), X and Y resolution (pixels),
// frustum angle, hit angle (degrees) and maximum depth (mm); they are read
// at every pick, and a text without a number keeps the previous value.
//
//   auto* tool = new CORVAScanSimDlg;
//   tool->SetObjectList(doc.m_Selection1);
//   tool->Create(CORVAScanSimDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include "pointcloud/CORVAScanSimulation.h"
#include "scanners/intraoral/ScanSimTool.h"

class CORVAScanSimDlg : public orvena::scanners::scansim::ScanSimTool<CORVAScanSimulation> {
public:
    static constexpr int IDD = 480;
    static constexpr int IDC_WIDTH = 1619;
    static constexpr int IDC_HEIGHT = 1482;
    static constexpr int IDC_X_RESOLUTION = 1483;
    static constexpr int IDC_Y_RESOLUTION = 1484;
    static constexpr int IDC_FRUSTUM_ANGLE = 1485;
    static constexpr int IDC_HIT_ANGLE = 1383;
    static constexpr int IDC_MAX_DEPTH = 1487;
    static constexpr const char* Caption = "Scan Simulation";

    CORVAScanSimDlg();
    // Deletes the scans still held (the cancelled ones) and the simulation.
    ~CORVAScanSimDlg() override;

    // Base initialisation, the listed meshes into the simulation, the
    // parameters into the edits, the pick hint for status pane 1 and a redraw.
    bool OnInitDialog() override;
    // Widths, angles and depth as "%.1f", the resolutions as "%d".
    void DoDataExchange(bool saveAndValidate) override;
    // The scans and the translucent scanner window.
    void Draw() override;
    // Stores the position only.
    void OnMouseMove(int x, int y, int flags) override;

    int GetLastMouseX() const { return m_nLastMouseX; }
    int GetLastMouseY() const { return m_nLastMouseY; }

protected:
    void LogParameters() override;

private:
    int m_nLastMouseX = 0;
    int m_nLastMouseY = 0;
};
