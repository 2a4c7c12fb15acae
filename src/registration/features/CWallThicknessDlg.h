#pragma once
// "Analyse Wallthickness" (template 178): the wall thickness of a triangle
// cloud of the document, computed by the wall-thickness calculator up to a
// threshold. The triangles whose thickness lies between the two limits,
// min <= thickness < max (compared squared), are drawn red; OK copies them
// into a new triangle cloud "Critical Wall" beside the source.
//
// States: 0 nothing chosen, 1 object chosen, 2 thickness computed. The
// limits live in a range from 0 to the upper limit. Fields parse with
// NumericLocale; a value that does not parse changes nothing. The chosen
// object is hidden in the views while the tool draws it. User-interface
// thread only.

#include <memory>
#include <vector>

#include "objects/document/CInteractionDlg.h"
#include "registration/features/WallThickness.h"

class CObjTriangCloud;

class CWallThicknessDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 178;
    static constexpr int IDC_OBJECT = 1049;
    static constexpr int IDC_THRESHOLD = 1073;
    static constexpr int IDC_CALCULATE = 1074;
    static constexpr int IDC_MAX_SLIDER = 1052;
    static constexpr int IDC_MAX = 1055;
    static constexpr int IDC_MIN_SLIDER = 1075;
    static constexpr int IDC_MIN = 1076;
    static constexpr int IDC_INFO = 1077;
    static constexpr const char* Caption = "Analyse Wallthickness";
    static constexpr uint32_t ResultColour = 0x1010FF;
    static constexpr int ResultDisplayMode = 4;
    static constexpr int SliderMax = 100;

    CWallThicknessDlg();
    ~CWallThicknessDlg() override;

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    void Draw() override;

    int GetState() const { return m_nState; }
    float GetRangeLow() const { return m_fRangeLow; }
    float GetRangeHigh() const { return m_fRangeHigh; }
    float GetMinThickness() const { return m_fMinThickness; }
    float GetMaxThickness() const { return m_fMaxThickness; }
    // Per triangle of the chosen cloud: 1 where the overlay draws it red
    // (state 2 only; empty otherwise).
    std::vector<uint8_t> MarkedTriangles() const;

private:
    void SelectObject(int index);
    void Calculate();
    void SetUpperLimit(float v);
    void SetMinimum(float m);
    void OnMaxSlider();
    void OnMinSlider();
    float SliderValue(int position) const;
    int SliderPosition(float value) const;
    CObjTriangCloud* Chosen() const;
    void SetHidden(int id);
    void EnableLimits(bool on);

    std::unique_ptr<orvena::registration::WallThicknessCalculator> m_pCalc;
    int m_nIndex = -1;
    int m_nObjectId = -1;
    int m_nState = 0;
    float m_fRangeLow = 0.0f;
    float m_fRangeHigh = 0.0f;
    float m_fMinThickness = -1.0f;
    float m_fMaxThickness = 0.0f;
};
