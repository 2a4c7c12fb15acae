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

#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "scanners/intraoral/ScanSimToolSupport.h"

class CORVAScanSimulation;

class CORVAScanSimDlg : public CInteractionDlg {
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
    // false: the parameters into the edits; true: the edits into the
    // parameters (a text without a number keeps its value).
    void DoDataExchange(bool saveAndValidate);
    void OnOK() override;
    void OnCancel() override;
    // Hands the scans over when accepted, then the base.
    void PostNcDestroy() override;

    // A pick on a listed object scans there.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    // One scan centred on P from the view: the edits read and logged, the
    // frame set to P and the view's axes, the scan kept when it succeeded.
    void OnPicked(const float* P);
    // One scan with the stored frame, kept when it succeeded. True when kept.
    bool ScanAtFrame();
    // The scans and the translucent scanner window.
    void Draw() override;
    // Stores the position only.
    void OnMouseMove(int x, int y, int flags) override;

    static void ComputeFrameCorners(const float* centre, const float* right, const float* up, float a, float b,
                                    float* corners);

    CORVAScanSimulation& GetSimulation() { return *m_pSimulation; }
    const orvena::scanners::scansim::ScanList& GetScans() const { return m_vScans; }
    const CObjPtCloud& GetFrameCloud() const { return m_FrameCloud; }
    bool IsAccepted() const { return m_bAccepted; }
    int GetLastMouseX() const { return m_nLastMouseX; }
    int GetLastMouseY() const { return m_nLastMouseY; }

    // The scanner frame: window centre and its unit axes.
    float m_fPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_fRight[3] = {1.0f, 0.0f, 0.0f};
    float m_fUp[3] = {0.0f, 1.0f, 0.0f};

private:
    void BuildFrame();

    orvena::scanners::scansim::ScanList m_vScans;
    bool m_bAccepted = false;
    int m_nLastMouseX = 0;
    int m_nLastMouseY = 0;
    CObjPtCloud m_FrameCloud;
    std::unique_ptr<CORVAScanSimulation> m_pSimulation;
};
