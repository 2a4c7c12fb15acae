#pragma once
// The scanner-data compare tool "Compare With Nominal" (template 222) that
// the scanner modules open to show how a scan deviates from a reference: it
// compares the measured objects (its object list) with the nominal objects
// within the search radius (CNominalCompare, every foot on the nominal mesh
// accepted) and draws the measured objects itself in the continuous signed
// ramp, or, once a tolerance above 0 is entered, in the three tolerance
// colours (CRampColorScale), with the matching legend. Plot range and point
// size have sliders; "Report" writes the short text report.
//
// Visibility: the measured objects are hidden while the tool runs and all
// visible afterwards; with hide-nominal mode 1 the nominal objects are
// hidden too and all visible afterwards, with mode 0 they are left as they
// are. With the draw-nominal flag the tool draws every visible nominal
// object itself, also one that is not in the document (the calibration
// dialogs' fitted cylinder). Enter does nothing.
//
//   auto* tool = new CComparePointSTLDlg;
//   tool->SetParameters(1, radius, 4, 0);
//   tool->SetNominalList(nominals);
//   tool->SetObjectList(measured);
//   tool->Create(CComparePointSTLDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/compare/CDeviationColorScale.h"
#include "analysis/compare/CNominalCompare.h"
#include "objects/document/CInteractionDlg.h"

class CORVAObject;

class CComparePointSTLDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 222;
    static constexpr int IDC_PLOT_RANGE_SLIDER = 1067;
    static constexpr int IDC_RESOLUTION_SLIDER = 1068;
    static constexpr int IDC_PLOT_RANGE = 1139;
    static constexpr int IDC_POINT_SIZE = 1140;
    static constexpr int IDC_MAX_PLOT_RANGE = 1314;
    static constexpr int IDC_TOLERANCE = 1317;
    static constexpr int IDC_MAX_PLOT_RANGE_LABEL = 1313;
    static constexpr int IDC_MAX_PLOT_RANGE_UNIT = 1315;
    static constexpr int IDC_TOLERANCE_LABEL = 1316;
    static constexpr int IDC_TOLERANCE_UNIT = 1318;
    static constexpr int IDC_ADVANCED = 1310;
    static constexpr int IDC_HIDE_NOMINAL = 1311;
    static constexpr int IDC_HIDDEN_LINE = 1312;
    static constexpr int IDC_SHADING = 1375;
    static constexpr int IDC_MORE = 1309;
    static constexpr int IDC_REPORT = 1308;
    static constexpr int kPickHintString = 129;
    static constexpr int kMinPointSize = 1;
    static constexpr int kMaxPointSize = 10;

    CComparePointSTLDlg();
    ~CComparePointSTLDlg() override;

    // Hide-nominal mode (1: nominal objects hidden), search radius (mm),
    // point size (1 to 10 pixels) and draw-nominal flag; before Create.
    void SetParameters(int32_t hideNominal, float radius, int32_t pointSize, uint8_t drawNominal);
    void SetNominalList(const std::vector<CORVAObject*>& nominals) { m_vNominals = nominals; }
    const std::vector<CORVAObject*>& GetNominalList() const { return m_vNominals; }

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void Redock() override;

    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    // The legend and the status banner, while the tool draws them.
    std::vector<PixelRect> GetTextAreas(int width, int height) const override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    void ComputeDistances();
    // The short text report to the output window and the log.
    void LogInspectionReport();
    // Entries of all distance lists with a value whose magnitude is below
    // the tolerance, and all entries.
    void CountWithinTolerance(int64_t& within, int64_t& total) const;

    const CNominalCompare& GetCompare() const { return m_Compare; }
    const CRampColorScale& GetScale() const { return m_Scale; }
    float GetSearchRadius() const { return m_fSearchRadius; }
    float GetMaxPlotRange() const { return m_fMaxPlotRange; }
    float GetPlotRange() const { return m_fPlotRange; }
    float GetTolerance() const { return m_fTolerance; }
    int GetPointSize() const { return m_nPointSize; }
    int GetHideNominal() const { return m_nHideNominal; }
    int GetHiddenLine() const { return m_nHiddenLine; }
    int GetShading() const { return m_nShading; }
    bool IsActive() const { return m_nActive != 0; }
    bool IsExpanded() const { return m_nExpanded != 0; }
    bool IsPointPicked() const { return m_bPointPicked != 0; }
    const std::string& GetStatusText() const { return m_strStatusText; }

private:
    void Collapse();
    void Expand();
    void RedrawAll();
    void MovePlotRangeSlider();
    void OnPointSizeSlider();
    void OnPlotRangeSlider();
    void OnPointSizeEdit();
    void OnPlotRangeEdit();
    void OnMaxPlotRangeEdit();
    void OnToleranceEdit();
    void OnHideNominal();
    void UpdateScale();
    void DrawNominals();

    CNominalCompare m_Compare{CNominalCompare::BorderRule::AcceptAllFeet};
    CRampColorScale m_Scale;
    std::vector<CORVAObject*> m_vNominals;

    int m_nFullHeight = 0;
    int32_t m_nCollapsedHeight = 0;
    int32_t m_nExpanded = 0;
    int32_t m_nHideNominal = 1;
    float m_fSearchRadius = 1.0f;
    int32_t m_nPointSize = 4;
    uint8_t m_bDrawNominal = 0;
    int32_t m_nHiddenLine = 1;
    int32_t m_nShading = 0;
    float m_fMaxPlotRange = 0.0f;
    float m_fPlotRange = 0.0f;
    float m_fTolerance = 0.0f;
    float m_fPickedPosition[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_bPointPicked = 0;
    int32_t m_nActive = 0;
    std::string m_strStatusText;
    std::vector<float> m_vColors;
};
