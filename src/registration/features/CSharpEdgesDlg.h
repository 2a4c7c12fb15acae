#pragma once
// "Detect sharp edges" (template 144): sharp edges found by the edge and
// curvature analysis kernel (CFeatureCore) on an object chosen in the tool,
// an indexed point cloud or a triangle cloud of the document. Stages: points
// loaded (1), curvatures computed with the kernel's progress window (2),
// edge lines tracked and smoothed (3). OK adds every line that the filter
// does not hide as a polyline cloud "Sharp Edge" beside the chosen object,
// at the corrected positions while "Use Correction" is checked.
//
// Fields parse with NumericLocale; a radius that does not parse runs
// nothing, a percentage that does not parse keeps its value. The chosen
// object is hidden in the views while the tool runs. Opened by the feature
// detection's "Sharp-edges tool" slot. User-interface thread only.

#include <array>
#include <memory>
#include <vector>

#include "fitting/CFeatureCore.h"
#include "objects/document/CInteractionDlg.h"

class CSharpEdgesDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 144;
    static constexpr int IDC_OBJECT = 1049;
    static constexpr int IDC_RADIUS = 1055;
    static constexpr int IDC_CALCULATE = 1050;
    static constexpr int IDC_THRESHOLD_SLIDER = 1051;
    static constexpr int IDC_THRESHOLD = 1054;
    static constexpr int IDC_TRACK_RADIUS = 1057;
    static constexpr int IDC_TRACK = 1053;
    static constexpr int IDC_FILTER_SLIDER = 1052;
    static constexpr int IDC_FILTER = 1056;
    static constexpr int IDC_CORRECTION_RADIUS = 1059;
    static constexpr int IDC_USE_CORRECTION = 1005;
    static constexpr const char* Caption = "Detect sharp edges";
    static constexpr const char* ProgressTitle = "Calculating curvature...";
    static constexpr uint32_t EdgeColour = 0x40FFFF;
    static constexpr int PolylineDisplayMode = 5;
    static constexpr double TrackFactor = 0.8;
    static constexpr int QuantileBins = 500;

    CSharpEdgesDlg();
    ~CSharpEdgesDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void Draw() override;

    int GetStage() const { return m_nStage; }
    double GetSpacing() const { return m_dSpacing; }
    CFeatureCore& Kernel() { return m_Core; }

    // What the overlay draws (it also sets the kernel's filtered flags from
    // the filter slider): the points with their colours and the lines the
    // filter leaves.
    struct Overlay {
        std::vector<std::array<float, 6>> points;   // x, y, z, r, g, b
        std::vector<std::vector<std::array<float, 3>>> lines;
    };
    Overlay BuildOverlay();

private:
    void SelectObject(int index);
    void Calculate();
    void SetThresholdPercent(int percent);
    void Track();
    std::vector<std::vector<std::array<float, 3>>> VisibleLines();
    void SetHidden(int id);
    CORVAObject* ChosenObject() const;

    CFeatureCore m_Core;
    int m_nIndex = -1;
    int m_nObjectId = -1;
    double m_dSpacing = 0.0;
    int m_nStage = 0;
};
