/*
 * Takes control events for a curvature segmentation whose limits are curvature values, and keeps
 * texts, trackbars, labels and views in step with the stored bounds. OnControl turns an event into
 * a new bound, and ShowPre or ShowFine then writes both bounds of the pair back to the window,
 * which also corrects a trackbar dragged too far. The overall range from Calculate scales the
 * pre-selection trackbars, and the pre-selection scales the fine ones. Calculate must therefore
 * come before Plot, and a changed pre-selection drops the state back until Plot runs again.
 */
#include "analysis/curves/CCurvPlot2Dlg.h"

#include <algorithm>
#include <cmath>

#include "core/NumericLocale.h"
#include "objects/CObjPointCloud.h"

namespace {

std::string Value(float v) { return NumericLocale::Format("%f", static_cast<double>(v)); }

float Clampf(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

// Position p (0 to 100) in [lo, hi].
float AtPercent(int p, float lo, float hi) { return lo + (hi - lo) * static_cast<float>(p) / 100.0f; }

}   // namespace

CCurvPlot2Dlg::CCurvPlot2Dlg(CObjPointCloud* cloud) : CCurvPlotDlg(cloud, IDD)
{
    // EnablePre in the base class walks this list, so these controls are switched together with
    // the shared threshold controls.
    m_vPreControls = {IDC_PRE_MAX_LABEL, IDC_PRE_MAX_SLIDER, IDC_PRE_MAX};
}

int CCurvPlot2Dlg::Percent(float v, float lo, float hi)
{
    // The negated test also catches NaN bounds. An empty or reversed range gives 0 and never
    // reaches the division.
    if (!(hi > lo))
        return 0;
    // The result is truncated: v = 1 in [0, 3] gives 33.3 and so position 33.
    const double p = (static_cast<double>(v) - lo) * 100.0 / (static_cast<double>(hi) - lo);
    // NaN and negative results end here, because converting NaN or an oversized double to int is
    // undefined.
    if (!(p > 0.0))
        return 0;
    return p >= 100.0 ? 100 : static_cast<int>(p);
}

bool CCurvPlot2Dlg::OnInitDialog()
{
    // The base call comes first: it sets its own caption, which is replaced below, and disables
    // both control groups.
    CCurvPlotDlg::OnInitDialog();
    if (CToolWindow* w = GetWindow()) {
        w->SetCaption(Caption);
        w->SetSliderRange(IDC_PRE_MAX_SLIDER, 0, 100);
        w->SetSliderPos(IDC_PRE_MAX_SLIDER, 0);
    }
    return true;
}

void CCurvPlot2Dlg::ShowPre()
{
    if (CToolWindow* w = GetWindow()) {
        w->SetItemText(IDC_PRE_MIN, Value(m_fPreMin));
        w->SetItemText(IDC_PRE_MAX, Value(m_fPreMax));
        w->SetSliderPos(IDC_PRE_MIN_SLIDER, Percent(m_fPreMin, m_fMin, m_fMax));
        w->SetSliderPos(IDC_PRE_MAX_SLIDER, Percent(m_fPreMax, m_fMin, m_fMax));
    }
}

void CCurvPlot2Dlg::ShowFine()
{
    if (CToolWindow* w = GetWindow()) {
        w->SetItemText(IDC_FINE_MIN, Value(m_fFineMin));
        w->SetItemText(IDC_FINE_MAX, Value(m_fFineMax));
        w->SetSliderPos(IDC_FINE_MIN_SLIDER, Percent(m_fFineMin, m_fPreMin, m_fPreMax));
        w->SetSliderPos(IDC_FINE_MAX_SLIDER, Percent(m_fFineMax, m_fPreMin, m_fPreMax));
    }
}

void CCurvPlot2Dlg::Calculate()
{
    float radius = 0.0f;
    if (!ReadRadius(radius))
        return;
    // ReadRadius returned true, so m_pCloud is not null from here on.
    m_Plot.ComputeCurvatureRange(radius, m_fMin, m_fMax);
    float b[6];
    m_pCloud->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    const double dx = static_cast<double>(b[1]) - b[0];
    const double dy = static_cast<double>(b[3]) - b[2];
    const double dz = static_cast<double>(b[5]) - b[4];
    // A box of 3 x 4 x 12 has face diagonals 5, 12.4 and 12.6, so d is 5 and the lower bound 0.2.
    // With an average point distance of 0.5 the upper bound is 1 / 2.5 = 0.4.
    const double d = std::sqrt(std::min({dx * dx + dy * dy, dx * dx + dz * dz, dy * dy + dz * dz}));
    m_fPreMin = static_cast<float>(1.0 / d);
    m_fPreMax = static_cast<float>(1.0 / (5.0 * static_cast<double>(m_fAvgDist)));
    ShowPre();
    EnablePre(true);
    EnableFine(false);
    SetHidden(m_nCloudId);
    m_nState = statePre;
    RedrawViews();
}

void CCurvPlot2Dlg::Plot()
{
    m_fFineMin = m_fPreMin;
    m_fFineMax = m_fPreMax;
    // The fine bounds equal the pre-selection here, so the trackbars go to 0 and 100 if that range
    // has any width.
    ShowFine();
    EnableFine(true);
    m_nState = stateFine;
    UpdateLabels();
    RedrawViews();
}

void CCurvPlot2Dlg::SetPre(float minimum, float maximum)
{
    // Compared before the members are overwritten. Leaving a field without editing it then need
    // not end the fine segmentation, unless the six printed decimals parse to another float.
    const bool changed = minimum != m_fPreMin || maximum != m_fPreMax;
    m_fPreMin = minimum;
    m_fPreMax = maximum;
    ShowPre();
    if (changed)
        FallBackToPre();
    RedrawViews();
}

bool CCurvPlot2Dlg::InPreSelection(float curvature) const { return m_fPreMin <= curvature && curvature <= m_fPreMax; }

void CCurvPlot2Dlg::FineBounds(float& lo, float& hi) const
{
    lo = m_fFineMin;
    hi = m_fFineMax;
}

void CCurvPlot2Dlg::OnControl(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    if (id == IDC_CALCULATE && notifyCode == NotifyClicked) {
        Calculate();
        return;
    }
    if (m_nState == stateIdle)
        return;
    float typed = 0.0f;
    if (id == IDC_PLOT && notifyCode == NotifyClicked) {
        Plot();
    } else if (id == IDC_PRE_MIN_SLIDER && notifyCode == NotifyScroll) {
        // Position 25 in an overall range of 0 to 2 gives 0.5. The clamp removes rounding that
        // could carry the result just past an end.
        const float v = Clampf(AtPercent(w->GetSliderPos(id), m_fMin, m_fMax), m_fMin, m_fMax);
        SetPre(std::min(v, m_fPreMax), m_fPreMax);
    } else if (id == IDC_PRE_MAX_SLIDER && notifyCode == NotifyScroll) {
        const float v = Clampf(AtPercent(w->GetSliderPos(id), m_fMin, m_fMax), m_fMin, m_fMax);
        SetPre(m_fPreMin, std::max(v, m_fPreMin));
    } else if (id == IDC_PRE_MIN && notifyCode == NotifyKillFocus) {
        if (NumericLocale::ParseFloat(w->GetItemText(id), typed))
            SetPre(Clampf(typed, m_fMin, m_fPreMax), m_fPreMax);
        else
            ShowPre();
    } else if (id == IDC_PRE_MAX && notifyCode == NotifyKillFocus) {
        if (NumericLocale::ParseFloat(w->GetItemText(id), typed))
            SetPre(m_fPreMin, Clampf(typed, m_fPreMin, m_fMax));
        else
            ShowPre();
    } else if (m_nState != stateFine) {
        // Events of the fine controls go no further unless the fine segmentation is running.
        return;
    } else if (id == IDC_FINE_MIN_SLIDER && notifyCode == NotifyScroll) {
        const float v = Clampf(AtPercent(w->GetSliderPos(id), m_fPreMin, m_fPreMax), m_fPreMin, m_fPreMax);
        m_fFineMin = std::min(v, m_fFineMax);
        ShowFine();
        UpdateLabels();
        RedrawViews();
    } else if (id == IDC_FINE_MAX_SLIDER && notifyCode == NotifyScroll) {
        const float v = Clampf(AtPercent(w->GetSliderPos(id), m_fPreMin, m_fPreMax), m_fPreMin, m_fPreMax);
        m_fFineMax = std::max(v, m_fFineMin);
        ShowFine();
        UpdateLabels();
        RedrawViews();
    } else if ((id == IDC_FINE_MIN || id == IDC_FINE_MAX) && notifyCode == NotifyKillFocus) {
        if (NumericLocale::ParseFloat(w->GetItemText(id), typed)) {
            // Typed fine bounds are limited by the overall range, not by the pre-selection as the
            // trackbars are. A bound outside the pre-selection puts its trackbar at 0 or 100
            // through Percent.
            if (id == IDC_FINE_MIN)
                m_fFineMin = Clampf(typed, m_fMin, m_fFineMax);
            else
                m_fFineMax = Clampf(typed, m_fFineMin, m_fMax);
            UpdateLabels();
            RedrawViews();
        }
        // Runs after a failed parse too, which puts the stored value back in place of the
        // unreadable text.
        ShowFine();
    }
}
