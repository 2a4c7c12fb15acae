#pragma once
// "Curvatures" (template 401): a mesh coloured by one curvature per vertex
// from the section estimate (CSectionCurvature records, one per vertex),
// with separate bands for convex (positive) and concave (negative) values,
// a legend and a pick read-out. "Curvature Plot" opens it:
//
//   auto* plot = new CCurvaturePlotDlg;
//   plot->SetObjectList({mesh});
//   plot->SetCurvatures(records);
//   plot->Create(CCurvaturePlotDlg::IDD);
//   plot->ShowWindow();
//
// The radio buttons choose the vector: "Average" (the mean), "MaxVals" (the
// extreme of the mean's sign, at start) or "MinVals" (the value of the
// mean's sign nearest zero); each choice resets the four bounds to the
// vector's range. The bound edits take any number. While open the mesh is
// hidden from the views' own drawing; Escape or the close box give it back.
// Enter and a double click do nothing.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/curves/CORVACurvatures.h"
#include "analysis/curves/ValueLegend.h"
#include "objects/document/CInteractionDlg.h"

class CObjTriMesh;

class CCurvaturePlotDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 401;
    static constexpr int IDC_AVERAGE = 1437;
    static constexpr int IDC_MAXVALS = 1438;
    static constexpr int IDC_MINVALS = 1439;
    static constexpr int IDC_PLUS_MAX = 1441;
    static constexpr int IDC_PLUS_MIN = 1442;
    static constexpr int IDC_MINUS_MAX = 1443;
    static constexpr int IDC_MINUS_MIN = 1444;
    static constexpr const char* Caption = "Curvatures";
    static constexpr const char* Hint = "LMB to pick, mouse to transform view, DoubleClick LMB to end";
    static constexpr orvena::analysis::Rgb Grey{0.75f, 0.75f, 0.75f};
    static constexpr orvena::analysis::Rgb DarkRed{0.45f, 0.0f, 0.0f};
    static constexpr orvena::analysis::Rgb DarkBlue{0.0f, 0.0f, 0.45f};

    enum Vector : int { vecAverage = 0, vecMax = 1, vecMin = 2 };

    // +Min/+Max bound the positive band, -Min (nearest zero) and -Max (most
    // negative) the negative one.
    struct Bands {
        float plusMin = 0.0f, plusMax = 0.0f, minusMin = 0.0f, minusMax = 0.0f;
    };

    CCurvaturePlotDlg();
    ~CCurvaturePlotDlg() override;

    // One record per vertex of the mesh; before Create.
    void SetCurvatures(const std::vector<CSectionCurvature>& records);

    // Docks at the bottom-left corner of the main view.
    bool OnInitDialog() override;
    void Redock() override;
    // Enter does not close the tool.
    void OnOK() override {}
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // Makes another vector current and resets the bands to its range.
    void SelectVector(Vector which);
    // The colour of a vertex with this validity and value.
    static orvena::analysis::Rgb CurvatureColour(bool valid, float v, const Bands& bands);
    // The legend of the bands, with the boxes for the actual extremes.
    static orvena::analysis::LegendSpec Legend(const Bands& bands, float actualMin, float actualMax);

    const std::vector<float>& GetVector(Vector which) const;
    const std::vector<uint8_t>& GetValid() const { return m_vValid; }
    Vector GetCurrent() const { return m_nCurrent; }
    const Bands& GetBands() const { return m_Bands; }
    float GetActualMin() const { return m_fActualMin; }
    float GetActualMax() const { return m_fActualMax; }
    const std::string& GetReadout() const { return m_strReadout; }
    bool IsMarkerShown() const { return m_bMarker; }
    bool IsActive() const { return m_bActive; }
    // The vertex colours as the next redraw draws them.
    const std::vector<float>& GetColours();

private:
    CObjTriMesh* Mesh() const;
    void ResetBands();
    void ShowBands();
    void ReadBand(int id, float& bound);
    void RedrawViews();

    std::vector<float> m_vAverage, m_vMax, m_vMin;
    std::vector<uint8_t> m_vValid;
    Vector m_nCurrent = vecMax;
    Bands m_Bands;
    float m_fActualMin = 0.0f, m_fActualMax = 0.0f;
    std::vector<float> m_vColours;
    std::vector<uint32_t> m_vCorners;
    bool m_bColoursValid = false;
    int m_nMeshVisible = 1;
    std::string m_strReadout;
    float m_fMarker[3] = {0.0f, 0.0f, 0.0f};
    bool m_bMarker = false;
    bool m_bActive = false;
};
