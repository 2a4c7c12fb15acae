#pragma once
// The tool "Compare With Nominal" (template 438): when it opens it compares
// the measured objects (its object list) with the nominal objects within the
// search radius (CNominalCompare, feet on the nominal mesh's border give no
// value), hides both from the document's drawing and draws the measured
// objects itself in the banded deviation colours (CBandColorScale) with the
// legend. A pick reads the deviation at the picked point into the banner;
// "Report" writes the text report to the output window and the log and the
// HTML report with a snapshot of the view into a new folder under
// "Reports" in the user's data folder, then asks the desktop to show it.
//
// Nothing in the document changes but the objects' visibility, which the
// tool restores when its window goes. Enter does nothing; the close box,
// Escape and the view's close request end the tool.
//
//   auto* tool = new CCompareNewDlg;
//   tool->SetSearchRadius(5.0f);
//   tool->SetNominalList(nominals);
//   tool->SetObjectList(measured);
//   tool->Create(CCompareNewDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/compare/CDeviationColorScale.h"
#include "analysis/compare/CNominalCompare.h"
#include "analysis/compare/InspectionReport.h"
#include "objects/document/CInteractionDlg.h"

class CORVAObject;

class CCompareNewDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 438;
    static constexpr int IDC_DISPLAY_RANGE = 1563;
    static constexpr int IDC_TOLERANCE = 1564;
    static constexpr int IDC_SEGMENTS = 1320;
    static constexpr int IDC_SHOW_OUT_OF_RANGE = 1313;
    static constexpr int IDC_SHADING = 1375;
    static constexpr int IDC_HIDE_NOMINAL = 1311;
    static constexpr int IDC_HIDDEN_LINE = 1312;
    static constexpr int IDC_POINT_SIZE = 1373;
    static constexpr int IDC_ADVANCED = 1310;
    static constexpr int IDC_MORE = 1309;
    static constexpr int IDC_REPORT = 1308;
    static constexpr int kPickHintString = 129;

    enum DrawingMode { DrawNothing = 0, DrawNormal = 1, DrawReport = 2 };

    CCompareNewDlg();
    ~CCompareNewDlg() override;

    // ---- set by the creator before Create ----
    void SetSearchRadius(float radius) { m_fSearchRadius = radius; }
    void SetNominalList(const std::vector<CORVAObject*>& nominals) { m_vNominals = nominals; }
    float GetSearchRadius() const { return m_fSearchRadius; }
    const std::vector<CORVAObject*>& GetNominalList() const { return m_vNominals; }

    // ---- the dialog ----
    // Docks at the view's top-left corner, pick mode, collapses, computes,
    // takes the defaults from the statistics, saves and hides the
    // visibility of all nominal and measured objects, drawing mode 1.
    bool OnInitDialog() override;
    // Enter does nothing.
    void OnOK() override;
    void OnCommand(int id, int notifyCode) override;
    // Drawing mode 0, the saved visibility back, the distance lists freed.
    void PostNcDestroy() override;
    void Redock() override;

    // ---- element slots ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    // The legend and the status banner, while the tool draws them.
    std::vector<PixelRect> GetTextAreas(int width, int height) const override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // ---- the comparison and its display ----
    void ComputeDistances();
    // The band tables from the current display range, tolerance, segment
    // count and "Show out of range".
    void BuildColorTable();
    const CNominalCompare& GetCompare() const { return m_Compare; }
    const CBandColorScale& GetScale() const { return m_Scale; }
    float GetDisplayRange() const { return m_Scale.GetDisplayRange(); }
    float GetTolerance() const { return m_Scale.GetTolerance(); }
    int GetSegmentCount() const { return m_Scale.GetSegmentCount(); }
    int GetPointSize() const { return m_nPointSize; }
    int GetDrawingMode() const { return m_nDrawingMode; }
    bool IsExpanded() const { return m_nExpanded != 0; }
    bool IsPointPicked() const { return m_bPointPicked != 0; }
    const float* GetPickedPosition() const { return m_fPickedPosition; }
    const std::string& GetStatusText() const { return m_strStatusText; }

    // ---- reports ----
    // "Report": the text report, then the HTML report.
    void OnReport();
    // Points per band of the current tables over all distance lists.
    void CountBandPoints(std::vector<int32_t>& counts, int32_t& total, int32_t& undefined);
    // The figures the reports show, from the current settings.
    orvena::analysis::ReportFigures GetReportFigures();
    void LogInspectionReport();
    // A new stamp folder under "Reports" of the user's data folder with
    // "Image.bmp", "Logo.bmp" and "Report.html", then the page opened by the
    // desktop. A folder or file that fails is reported in a message and the
    // page is not opened. Returns the folder, empty after a failure.
    std::filesystem::path WriteHtmlReport();
    // The view's client area rendered for the report (white background, the
    // coloured objects without legend, marker or banner) into a bitmap file.
    bool RenderReportImage(const std::filesystem::path& path);
    bool WriteReportFile(const std::filesystem::path& path);
    static bool WriteBitmapFile(const std::filesystem::path& path, int width, int height, int rowLength,
                                const uint8_t* pixels);
    int GetReportImageWidth() const { return m_nReportImageWidth; }
    int GetReportImageHeight() const { return m_nReportImageHeight; }

private:
    void Collapse();
    void Expand();
    void RedrawAll();
    void OnDisplayRangeChanged();
    void OnToleranceChanged();
    void OnSegmentsChanged();
    void OnPointSizeChanged();
    void OnHideNominal();
    void DrawMeasured();

    // Comparison state and the banded scale.
    CNominalCompare m_Compare{CNominalCompare::BorderRule::RejectBorderFeet};
    CBandColorScale m_Scale;
    std::vector<CORVAObject*> m_vNominals;
    float m_fSearchRadius = 5.0f;

    int m_nFullHeight = 0;
    int32_t m_nCollapsedHeight = 0;
    int32_t m_nExpanded = 0;
    int32_t m_nDrawingMode = DrawNothing;
    float m_fPickedPosition[3] = {0.0f, 0.0f, 0.0f};
    uint8_t m_bPointPicked = 0;
    int32_t m_nReportImageWidth = 0;
    int32_t m_nReportImageHeight = 0;
    int32_t m_nPointSize = 4;
    std::vector<int32_t> m_vSavedNominalVisibility;
    std::vector<int32_t> m_vSavedMeasuredVisibility;
    std::string m_strStatusText;
    // Colours of the drawn values, kept between draws.
    std::vector<float> m_vColors;
};
