/*
 * Leads a point cloud through curvature calculation, pre-segmentation and fine segmentation, and
 * draws the result as coloured points. The constructor measures the average point distance,
 * Calculate turns it into a search radius for the engine, and Plot prepares the fine step.
 * m_nState ties the parts together: it decides which controls react, what BuildFrame emits and
 * whether labels are written. Derived dialogs replace Calculate, Plot, InPreSelection, FineBounds
 * and OnControl, while drawing and labels reach the bounds through those virtual calls and stay
 * the same.
 */
#include "analysis/curves/CCurvPlotDlg.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"

using orvena::analysis::Rgb;

CCurvPlotDlg::CCurvPlotDlg(CObjPointCloud* cloud, int templateId) : CInteractionDlg(templateId), m_pCloud(cloud)
{
    pickMode = PickModeNone;
    // The engine gets the monitor before LogCloudInfo, the first call made on it here.
    m_Plot.m_pMonitor = m_pMonitor;
    // Without a cloud the id and the average distance stay at -1, and ReadRadius later returns
    // false, so Calculate does nothing.
    if (m_pCloud) {
        m_nCloudId = m_pCloud->GetId();
        m_fAvgDist = m_Plot.LogCloudInfo(*m_pCloud);
    }
}

CCurvPlotDlg::~CCurvPlotDlg() = default;

// The plot button belongs to this group, so it stays disabled until Calculate has delivered
// curvatures.
void CCurvPlotDlg::EnablePre(bool enable)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    for (const int id : {IDC_PRE_GROUP, IDC_THRESHOLD_LABEL, IDC_THRESHOLD_SLIDER, IDC_THRESHOLD, IDC_PLOT})
        w->EnableControl(id, enable);
    for (const int id : m_vPreControls)
        w->EnableControl(id, enable);
}

void CCurvPlotDlg::EnableFine(bool enable)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    for (const int id : {IDC_FINE_GROUP, IDC_FINE_MIN_LABEL, IDC_FINE_MIN_SLIDER, IDC_FINE_MIN, IDC_FINE_MAX_LABEL,
                         IDC_FINE_MAX_SLIDER, IDC_FINE_MAX})
        w->EnableControl(id, enable);
}

bool CCurvPlotDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (CToolWindow* w = GetWindow()) {
        w->SetCaption(Caption);
        w->SetItemText(IDC_RADIUS, InitialRadius);
        for (const int id : {IDC_THRESHOLD_SLIDER, IDC_FINE_MIN_SLIDER, IDC_FINE_MAX_SLIDER}) {
            w->SetSliderRange(id, 0, 100);
            w->SetSliderPos(id, 0);
        }
    }
    // Must match the InitialRadius text, because ReadRadius writes this number back when the field
    // can't be parsed.
    m_fFactor = 3.5f;
    EnablePre(false);
    EnableFine(false);
    m_nState = stateIdle;
    return true;
}

// Takes the id of the object the views leave out; -1 ends the hiding.
void CCurvPlotDlg::SetHidden(int id)
{
    if (m_pDoc)
        if (CORVAViewSet* views = m_pDoc->GetViewSet())
            views->SetHiddenObject(id);
}

void CCurvPlotDlg::RedrawViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// The field holds a multiple of the average point distance: factor 3.5 and distance 0.2 give a
// radius of 0.7. Unreadable text keeps the last good factor and is replaced by it. radius is
// written even when the result is false, which only reports a missing cloud.
bool CCurvPlotDlg::ReadRadius(float& radius)
{
    CToolWindow* w = GetWindow();
    float factor = 0.0f;
    if (w && NumericLocale::ParseFloat(w->GetItemText(IDC_RADIUS), factor))
        m_fFactor = factor;
    else if (w)
        w->SetItemText(IDC_RADIUS, NumericLocale::Format("%g", static_cast<double>(m_fFactor)));
    radius = m_fFactor * m_fAvgDist;
    return m_pCloud != nullptr;
}

void CCurvPlotDlg::Calculate()
{
    float radius = 0.0f;
    if (!ReadRadius(radius))
        return;
    m_Plot.ComputeCurvatures(radius);
    // New curvatures start over from threshold 0, and the state set below also ends a fine
    // segmentation of the previous run.
    m_nThreshold = 0;
    if (CToolWindow* w = GetWindow()) {
        w->SetItemText(IDC_THRESHOLD, "0");
        w->SetSliderPos(IDC_THRESHOLD_SLIDER, 0);
    }
    EnablePre(true);
    EnableFine(false);
    SetHidden(m_nCloudId);
    m_nState = statePre;
    RedrawViews();
}

void CCurvPlotDlg::Plot()
{
    // FineBounds reads percentiles of this histogram, so it must be built for the current
    // threshold before UpdateLabels and the redraw.
    m_Plot.BuildUpperHistogram(m_nThreshold);
    m_nFineMin = 0;
    m_nFineMax = 100;
    if (CToolWindow* w = GetWindow()) {
        w->SetItemText(IDC_FINE_MIN, "0");
        w->SetItemText(IDC_FINE_MAX, "100");
        w->SetSliderPos(IDC_FINE_MIN_SLIDER, 0);
        w->SetSliderPos(IDC_FINE_MAX_SLIDER, 100);
    }
    EnableFine(true);
    // Set before UpdateLabels, which returns at once in the other states.
    m_nState = stateFine;
    UpdateLabels();
    RedrawViews();
}

// Does nothing outside the fine state, so callers need not test the state first. Redrawing is left
// to them.
void CCurvPlotDlg::FallBackToPre()
{
    if (m_nState != stateFine)
        return;
    m_nState = statePre;
    EnableFine(false);
}

void CCurvPlotDlg::FineBounds(float& lo, float& hi) const
{
    lo = m_Plot.GetUpperPercentile(m_nFineMin);
    hi = m_Plot.GetUpperPercentile(m_nFineMax);
}

void CCurvPlotDlg::UpdateLabels()
{
    CToolWindow* w = GetWindow();
    if (!w || m_nState != stateFine)
        return;
    float lo = 0.0f, hi = 0.0f;
    FineBounds(lo, hi);
    // Five evenly spaced values: bounds 1 and 3 give 1.000, 1.500, 2.000, 2.500 and 3.000.
    const float shares[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int k = 0; k < 5; ++k)
        w->SetItemText(IDC_LABELS[k], NumericLocale::Format("%.3f", static_cast<double>(lo + shares[k] * (hi - lo))));
}

void CCurvPlotDlg::OnCommand(int id, int notifyCode)
{
    // Gives OnControl and its overrides the guarantee that a window exists, so they use the
    // pointer without testing it.
    if (GetWindow())
        OnControl(id, notifyCode);
}

void CCurvPlotDlg::OnControl(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    // Handled before the state test, since this is the one command accepted while idle.
    if (id == IDC_CALCULATE && notifyCode == NotifyClicked) {
        Calculate();
        return;
    }
    if (m_nState == stateIdle)
        return;
    if (id == IDC_PLOT && notifyCode == NotifyClicked) {
        Plot();
    } else if (id == IDC_THRESHOLD_SLIDER && notifyCode == NotifyScroll) {
        const int position = Clamp(w->GetSliderPos(IDC_THRESHOLD_SLIDER), 0, 100);
        // A scroll message can arrive without a new position; only a real change ends the fine
        // segmentation.
        if (position != m_nThreshold) {
            m_nThreshold = position;
            w->SetItemText(IDC_THRESHOLD, NumericLocale::Format("%d", m_nThreshold));
            FallBackToPre();
        }
        RedrawViews();
    } else if (id == IDC_THRESHOLD && notifyCode == NotifyKillFocus) {
        int typed = m_nThreshold;
        if (NumericLocale::ParseInt(w->GetItemText(IDC_THRESHOLD), typed)) {
            // A typed 150 becomes 100. The text is rewritten below in either case, so field and
            // member agree even after a failed parse.
            typed = Clamp(typed, 0, 100);
            if (typed != m_nThreshold) {
                m_nThreshold = typed;
                w->SetSliderPos(IDC_THRESHOLD_SLIDER, m_nThreshold);
                FallBackToPre();
            }
        }
        w->SetItemText(IDC_THRESHOLD, NumericLocale::Format("%d", m_nThreshold));
        RedrawViews();
    } else if (m_nState != stateFine) {
        return;
    } else if (id == IDC_FINE_MIN_SLIDER && notifyCode == NotifyScroll) {
        int position = Clamp(w->GetSliderPos(IDC_FINE_MIN_SLIDER), 0, 100);
        // Dragging the minimum to 70 while the maximum is 60 stores 60 and moves the trackbar back
        // there.
        if (position > m_nFineMax) {
            position = m_nFineMax;
            w->SetSliderPos(IDC_FINE_MIN_SLIDER, position);
        }
        m_nFineMin = position;
        w->SetItemText(IDC_FINE_MIN, NumericLocale::Format("%d", m_nFineMin));
        UpdateLabels();
        RedrawViews();
    } else if (id == IDC_FINE_MAX_SLIDER && notifyCode == NotifyScroll) {
        int position = Clamp(w->GetSliderPos(IDC_FINE_MAX_SLIDER), 0, 100);
        if (position < m_nFineMin) {
            position = m_nFineMin;
            w->SetSliderPos(IDC_FINE_MAX_SLIDER, position);
        }
        m_nFineMax = position;
        w->SetItemText(IDC_FINE_MAX, NumericLocale::Format("%d", m_nFineMax));
        UpdateLabels();
        RedrawViews();
    } else if ((id == IDC_FINE_MIN || id == IDC_FINE_MAX) && notifyCode == NotifyKillFocus) {
        const bool minimum = id == IDC_FINE_MIN;
        // A reference to the edited member, so one code path serves both fields.
        int& bound = minimum ? m_nFineMin : m_nFineMax;
        int typed = bound;
        if (NumericLocale::ParseInt(w->GetItemText(id), typed)) {
            // Each bound stops at its partner: with 20 and 60 set, typing 80 as minimum gives 60
            // and typing 10 as maximum gives 20.
            typed = minimum ? std::max(std::min(typed, m_nFineMax), 0) : std::min(std::max(typed, m_nFineMin), 100);
            if (typed != bound) {
                bound = typed;
                w->SetSliderPos(minimum ? IDC_FINE_MIN_SLIDER : IDC_FINE_MAX_SLIDER, bound);
                UpdateLabels();
                RedrawViews();
            }
        }
        w->SetItemText(id, NumericLocale::Format("%d", bound));
    }
}

bool CCurvPlotDlg::InPreSelection(float curvature) const
{
    return m_Plot.GetCurvaturePercentile(m_nThreshold) <= curvature;
}

bool CCurvPlotDlg::RampColour(float c, float lo, float hi, Rgb& colour)
{
    // Written as a negation so that a NaN curvature is also rejected.
    if (!(lo <= c && c <= hi))
        return false;
    const float half = (hi - lo) / 2.0f;
    // Equal bounds would otherwise divide by zero below.
    if (half <= 0.0f) {
        colour = {1.0f, 1.0f, 0.0f};
        return true;
    }
    const float mid = lo + half;
    // Red rises to full at the middle, then green falls. For bounds 0 and 4, c = 1 gives (0.5, 1,
    // 0), c = 2 gives yellow and c = 3 gives (1, 0.5, 0).
    colour = c < mid ? Rgb{(c - lo) / half, 1.0f, 0.0f} : Rgb{1.0f, 1.0f - (c - mid) / half, 0.0f};
    return true;
}

CCurvPlotDlg::Frame CCurvPlotDlg::BuildFrame() const
{
    Frame frame;
    if (m_nState == stateIdle)
        return frame;
    const int n = m_Plot.GetPointCount();
    // Room for every point; the fine state may fill less of it because points outside the bounds
    // are skipped.
    frame.xyz.reserve(3 * static_cast<size_t>(n));
    frame.rgb.reserve(3 * static_cast<size_t>(n));
    float lo = 0.0f, hi = 0.0f;
    // Fetched once before the loop, as the bounds are the same for all points.
    if (m_nState == stateFine)
        FineBounds(lo, hi);
    for (int i = 0; i < n; ++i) {
        float x, y, z, c;
        m_Plot.GetPointCurvature(i, x, y, z, c);
        Rgb colour;
        if (m_nState == statePre)
            colour = InPreSelection(c) ? Red : Grey;
        else if (!RampColour(c, lo, hi, colour))
            continue;
        // Both arrays grow together, three floats per point drawn, which keeps each colour at the
        // index of its point.
        frame.xyz.insert(frame.xyz.end(), {x, y, z});
        frame.rgb.insert(frame.rgb.end(), colour.begin(), colour.end());
    }
    return frame;
}

void CCurvPlotDlg::Draw()
{
    if (m_nState == stateIdle)
        return;
    // Must outlive glDrawArrays, because the array pointers set below refer straight to its
    // vectors.
    const Frame frame = BuildFrame();
    if (frame.xyz.empty())
        return;
    const float base = m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f;
    const float size = m_pCloud ? m_pCloud->GetPointSize() : 1.0f;
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glPointSize(base + size);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, frame.xyz.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, frame.rgb.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(frame.xyz.size() / 3));
    // glPushAttrib does not save client array state, so both arrays are switched off by hand.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
}

void CCurvPlotDlg::PostNcDestroy()
{
    // Idle first, so that the redraw below finds nothing to draw from this tool while the cloud
    // itself comes back.
    m_nState = stateIdle;
    SetHidden(-1);
    RedrawViews();
    CInteractionDlg::PostNcDestroy();
}
