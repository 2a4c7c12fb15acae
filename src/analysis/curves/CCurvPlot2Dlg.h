#pragma once
// "Curvature Plot II" (template 299): Curvature Plot I with absolute
// curvature bounds instead of percentiles. "C&alculate Curvatures" finds the
// overall curvature range and proposes the pre-segmentation bounds 1 / d (d
// the shortest face diagonal of the cloud's box) and 1 / (5 x the average
// point distance); state 1 draws the points inside them red, the others
// grey; "&Plot Curvatures" starts the fine bounds at the pre-segmentation
// bounds and state 2 draws the ramp between them. Trackbars map 0 to 100
// onto their range; a minimum never passes its maximum.
//
// User-interface thread only.

#include "analysis/curves/CCurvPlotDlg.h"

class CCurvPlot2Dlg : public CCurvPlotDlg {
public:
    static constexpr int IDD = 299;
    static constexpr int IDC_PRE_MAX_LABEL = 1223;
    static constexpr int IDC_PRE_MAX_SLIDER = 1224;
    static constexpr int IDC_PRE_MAX = 1008;
    // Controls shared with template 279 under other meanings.
    static constexpr int IDC_PRE_MIN_SLIDER = IDC_THRESHOLD_SLIDER;
    static constexpr int IDC_PRE_MIN = IDC_THRESHOLD;
    static constexpr const char* Caption = "Curvature Plot II";

    explicit CCurvPlot2Dlg(CObjPointCloud* cloud);

    bool OnInitDialog() override;
    void FineBounds(float& lo, float& hi) const override;

    float GetMinimum() const { return m_fMin; }
    float GetMaximum() const { return m_fMax; }
    float GetPreMin() const { return m_fPreMin; }
    float GetPreMax() const { return m_fPreMax; }
    float GetFineMinValue() const { return m_fFineMin; }
    float GetFineMaxValue() const { return m_fFineMax; }
    // Trackbar position of v in [lo, hi]: truncated percent, 0 to 100.
    static int Percent(float v, float lo, float hi);

protected:
    void Calculate() override;
    void Plot() override;
    bool InPreSelection(float curvature) const override;
    void OnControl(int id, int notifyCode) override;

private:
    void ShowPre();
    void ShowFine();
    void SetPre(float minimum, float maximum);

    float m_fMin = 0.0f, m_fMax = 0.0f;
    float m_fPreMin = 0.0f, m_fPreMax = 0.0f;
    float m_fFineMin = 0.0f, m_fFineMax = 0.0f;
};
