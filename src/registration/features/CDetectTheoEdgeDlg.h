#pragma once
// "Detect Theoretical Edge" (template 169): the kernel computes, in sections
// along a guide picked on an indexed cloud or triangle cloud, a theoretical
// edge with a smooth-edge line on either side. Stages: points loaded (1),
// guide set with its samples and the region around it (2), edges computed
// (3). "Locate Tangents" chooses which polyline of the section lists is
// shown; Apply adds the three as polyline clouds beside the chosen object:
// two "Smooth Edge" (0x40FFFF) and one "Theoretical edge" (0xFF40FF).
//
// Whole-number fields that do not parse keep their value; the advanced
// settings that do not parse run nothing. User-interface thread only.

#include "registration/features/CGuideCurveDlg.h"

class CDetectTheoEdgeDlg : public CGuideCurveDlg {
public:
    static constexpr int IDD = 169;
    static constexpr int IDC_PICK = 1058;
    static constexpr int IDC_SELECT = 1055;
    static constexpr int IDC_COMPUTE = 1071;
    static constexpr int IDC_TANGENTS_SLIDER = 1076;
    static constexpr int IDC_TANGENTS = 1061;
    static constexpr int IDC_CURVATURE_CONTINUOUS = 1083;
    static constexpr int IDC_TANGENT_CONTINUOUS = 1082;
    static constexpr int IDC_CURVES = 1084;
    static constexpr int IDC_POLYGON = 1085;
    static constexpr int IDC_TOLERANCE = 1081;
    static constexpr int IDC_NEIGHBOURHOOD = 1086;
    static constexpr const char* Caption = "Detect Theoretical Edge";
    static constexpr uint32_t SmoothEdgeColour = 0x40FFFF;
    static constexpr uint32_t TheoreticalEdgeColour = 0xFF40FF;
    static constexpr int DefaultSections = 10;
    static constexpr int DefaultRegion = 10;
    static constexpr int DefaultOutputIndex = 50;

    CDetectTheoEdgeDlg();
    ~CDetectTheoEdgeDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    Overlay BuildOverlay() override;

    int GetOutputIndex() const { return m_nOutputIndex; }

private:
    void SelectObject(int index);
    void PickCurve();
    void GuideFinished() override;
    void Compute();
    void SetOutputIndex(int index);
    // The polyline at the output index of a section list (none: empty).
    std::vector<Point> SectionLine(int list, int count) const;
    int TheoreticalPointCount() const;

    int m_nOutputIndex = DefaultOutputIndex;
};
