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

#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "scanners/intraoral/ScanSimToolSupport.h"

class CIOScanSimulation;

class CIOScanSimDlg : public CInteractionDlg {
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

    CIOScanSimDlg();
    // Deletes the scans still held (the cancelled ones) and the simulation.
    ~CIOScanSimDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(bool saveAndValidate);
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnPicked(const float* P);
    // One scan with the stored frame, kept when it holds points. True when kept.
    bool ScanAtFrame();
    // The scans and the frame outline.
    void Draw() override;
    // The preview frame at the mouse (emptied while the left button is held).
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;

    static void ComputeFrameCorners(const float* centre, const float* right, const float* up, float a, float b,
                                    float* corners);

    CIOScanSimulation& GetSimulation() { return *m_pSimulation; }
    const orvena::scanners::scansim::ScanList& GetScans() const { return m_vScans; }
    const CObjPtCloud& GetFrameCloud() const { return m_FrameCloud; }
    bool IsAccepted() const { return m_bAccepted; }

    float m_fPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_fRight[3] = {1.0f, 0.0f, 0.0f};
    float m_fUp[3] = {0.0f, 1.0f, 0.0f};

private:
    void BuildFrame();

    orvena::scanners::scansim::ScanList m_vScans;
    bool m_bAccepted = false;
    CObjPtCloud m_FrameCloud;
    std::unique_ptr<CIOScanSimulation> m_pSimulation;
};
