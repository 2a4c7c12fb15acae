/*
 * Runs a tool dialog that measures distances from measured to nominal objects once at opening and
 * then draws the measured objects itself, coloured by those distances. OnInitDialog computes,
 * derives the starting ranges from the statistics, hides the objects and only then sets m_nActive,
 * which Draw and GetExtent test before doing anything. The control handlers change display
 * settings and ask for a redraw; the distances stay as computed. Each Draw feeds the current
 * settings into m_Scale before it colours the points. PostNcDestroy clears m_nActive first, then
 * shows the objects again and drops the results.
 */
#include "analysis/compare/CComparePointSTLDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "analysis/compare/CompareToolSupport.h"
#include "analysis/compare/InspectionReport.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CORVAObject.h"
#include "objects/ObjectBoxes.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

namespace tools = orvena::analysis::comparetools;
namespace report = orvena::analysis;

namespace {

constexpr const char* kPickHint = "LMB to pick, mouse to transform view, DoubleClick LMB to end";

// Base size that Draw adds to the chosen point size, for the points and the pick marker alike.
// Without an application object it adds nothing.
float DefaultPtSize(const CORVAApp* app) { return app ? app->m_fDefaultPtSize : 0.0f; }

// The plot range slider's position for P of Pmax: clamp(int(P x 100 / Pmax), 0, 100), 0 for Pmax 0.
int PlotRangePosition(float range, float maximum)
{
    // The negated test also catches a NaN maximum, so neither a division by zero nor a NaN reaches
    // the integer cast below.
    if (!(maximum > 0.0f))
        return 0;
    // The cast drops the fraction: a range of 0.5 with a maximum of 0.8 gives 62.5 and so position
    // 62.
    return std::clamp(static_cast<int>(range * 100.0f / maximum), 0, 100);
}

}   // namespace

CComparePointSTLDlg::CComparePointSTLDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CComparePointSTLDlg::~CComparePointSTLDlg() = default;

// Only stores the values. OnInitDialog reads them for the comparison, the nominal visibility and
// the initial control states, so the call belongs before the window is created. For hideNominal
// and drawNominal, only the value 1 counts as on.
void CComparePointSTLDlg::SetParameters(int32_t hideNominal, float radius, int32_t pointSize, uint8_t drawNominal)
{
    m_nHideNominal = hideNominal;
    m_fSearchRadius = radius;
    m_nPointSize = pointSize;
    m_bDrawNominal = drawNominal;
}

bool CComparePointSTLDlg::OnInitDialog()
{
    CToolWindow* w = GetWindow();
    if (w) {
        w->SetCaption("Compare With Nominal");
        w->DockTopLeft(m_pView);
    }
    if (m_pView)
        m_pView->SetInteractionMode(2);
    // Both heights must be read before Collapse, which shrinks the window to m_nCollapsedHeight.
    // The collapsed window is cut at the top edge of IDC_ADVANCED.
    if (w) {
        m_nFullHeight = w->GetWindowHeight();
        m_nCollapsedHeight = w->GetControlTop(IDC_ADVANCED);
    }
    Collapse();
    if (w) {
        w->SetSliderRange(IDC_PLOT_RANGE_SLIDER, 0, 100);
        w->SetSliderRange(IDC_RESOLUTION_SLIDER, kMinPointSize, kMaxPointSize);
    }

    // Must precede the lines below: the plot range comes from the statistics and the shading
    // default from the number of measured meshes.
    ComputeDistances();

    const CCompareStatistics& s = m_Compare.GetStatistics();
    // The larger deviation of either sign, so that a scale symmetric about zero covers both.
    // Extremes of 0.8 and -1.2 give 1.2.
    m_fMaxPlotRange = std::max(std::fabs(s.maxPositive), std::fabs(s.maxNegative));
    m_fPlotRange = m_fMaxPlotRange;
    m_nHiddenLine = 1;
    m_nShading = m_Compare.GetMeasuredMeshCount() > 0 ? 1 : 0;
    m_fTolerance = 0.0f;
    // Nominals are hidden only if the switch asks for it, while the measured objects are always
    // hidden because Draw paints them in deviation colours.
    if (m_nHideNominal == 1)
        for (CORVAObject* o : m_vNominals)
            o->SetVisible(0);
    for (CORVAObject* o : objects)
        o->SetVisible(0);
    if (w) {
        w->SetItemText(IDC_MAX_PLOT_RANGE, tools::FieldText(m_fMaxPlotRange));
        w->SetItemText(IDC_PLOT_RANGE, tools::FieldText(m_fPlotRange));
        MovePlotRangeSlider();
        w->SetCheck(IDC_HIDDEN_LINE, 1);
        w->SetCheck(IDC_HIDE_NOMINAL, m_nHideNominal == 1 ? 1 : 0);
        w->SetCheck(IDC_SHADING, m_nShading);
        w->SetItemText(IDC_POINT_SIZE, tools::FieldText(m_nPointSize));
        w->SetSliderPos(IDC_RESOLUTION_SLIDER, m_nPointSize);
        w->SetItemText(IDC_TOLERANCE, tools::FieldText(m_fTolerance));
    }
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(kPickHintString, kPickHint), 1);
    // Set last, so that a paint arriving earlier draws nothing from half-prepared settings.
    m_nActive = 1;
    RedrawAll();
    return true;
}

// Empty on purpose: confirming the dialog, as Enter does, must not end the tool.
void CComparePointSTLDlg::OnOK() {}

void CComparePointSTLDlg::Redock()
{
    if (CToolWindow* w = GetWindow())
        w->DockTopLeft(m_pView);
}

void CComparePointSTLDlg::RedrawAll()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// Hands the current lists and radius to the comparison. The resulting distance lists are matched
// to the measured objects by index in Draw, so the order of the object list has to stay as it was
// here.
void CComparePointSTLDlg::ComputeDistances()
{
    m_Compare.SetMeasuredList(objects);
    m_Compare.SetNominalList(m_vNominals);
    m_Compare.SetSearchRadius(m_fSearchRadius);
    m_Compare.ComputeDistances();
}

void CComparePointSTLDlg::MovePlotRangeSlider()
{
    if (CToolWindow* w = GetWindow())
        w->SetSliderPos(IDC_PLOT_RANGE_SLIDER, PlotRangePosition(m_fPlotRange, m_fMaxPlotRange));
}

// ---- controls --------------------------------------------------------------------------------

void CComparePointSTLDlg::OnCommand(int id, int notifyCode)
{
    switch (id) {
    case IDC_RESOLUTION_SLIDER:
        if (notifyCode == NotifyScroll)
            OnPointSizeSlider();
        break;
    case IDC_PLOT_RANGE_SLIDER:
        if (notifyCode == NotifyScroll)
            OnPlotRangeSlider();
        break;
    case IDC_POINT_SIZE:
        if (notifyCode == NotifyKillFocus)
            OnPointSizeEdit();
        break;
    case IDC_PLOT_RANGE:
        if (notifyCode == NotifyKillFocus)
            OnPlotRangeEdit();
        break;
    case IDC_MAX_PLOT_RANGE:
        if (notifyCode == NotifyKillFocus)
            OnMaxPlotRangeEdit();
        break;
    case IDC_TOLERANCE:
        if (notifyCode == NotifyKillFocus)
            OnToleranceEdit();
        break;
    case IDC_HIDDEN_LINE:
        if (notifyCode == NotifyClicked) {
            if (const CToolWindow* w = GetWindow())
                m_nHiddenLine = w->GetCheck(IDC_HIDDEN_LINE) == 1 ? 1 : 0;
            RedrawAll();
        }
        break;
    case IDC_SHADING:
        if (notifyCode == NotifyClicked) {
            if (const CToolWindow* w = GetWindow())
                m_nShading = w->GetCheck(IDC_SHADING) == 1 ? 1 : 0;
            RedrawAll();
        }
        break;
    case IDC_HIDE_NOMINAL:
        if (notifyCode == NotifyClicked)
            OnHideNominal();
        break;
    case IDC_REPORT:
        if (notifyCode == NotifyClicked)
            LogInspectionReport();
        break;
    case IDC_MORE:
        if (notifyCode == NotifyClicked) {
            if (m_nExpanded)
                Collapse();
            else
                Expand();
        }
        break;
    default:
        break;
    }
}

void CComparePointSTLDlg::OnPointSizeSlider()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    // A notice for the size already in use ends here, which spares a redraw.
    const int position = w->GetSliderPos(IDC_RESOLUTION_SLIDER);
    if (position == m_nPointSize)
        return;
    m_nPointSize = position;
    w->SetItemText(IDC_POINT_SIZE, tools::FieldText(m_nPointSize));
    RedrawAll();
}

void CComparePointSTLDlg::OnPlotRangeSlider()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const int position = w->GetSliderPos(IDC_PLOT_RANGE_SLIDER);
    // Inverse of PlotRangePosition: position 25 with a maximum of 0.8 gives a range of 0.2. The
    // clamp keeps rounding from pushing the result past the maximum.
    const float range = std::clamp(m_fMaxPlotRange * static_cast<float>(position) / 100.0f, 0.0f, m_fMaxPlotRange);
    if (range == m_fPlotRange)
        return;
    m_fPlotRange = range;
    w->SetItemText(IDC_PLOT_RANGE, tools::FieldText(m_fPlotRange));
    RedrawAll();
}

void CComparePointSTLDlg::OnPointSizeEdit()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    int v = 0;
    // Rejected input leaves the setting alone, and the field is put back to the value in use. The
    // other edit handlers follow the same pattern.
    if (!tools::ReadIntField(w->GetItemText(IDC_POINT_SIZE), v) || v < kMinPointSize || v > kMaxPointSize) {
        orvena::platform::Ui().Message("Please enter a number between 1 and 10");
        w->SetItemText(IDC_POINT_SIZE, tools::FieldText(m_nPointSize));
        return;
    }
    if (v == m_nPointSize)
        return;
    m_nPointSize = v;
    w->SetSliderPos(IDC_RESOLUTION_SLIDER, v);
    RedrawAll();
}

void CComparePointSTLDlg::OnPlotRangeEdit()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float v = 0.0f;
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!tools::ReadFloatField(w->GetItemText(IDC_PLOT_RANGE), v) || !(v >= 0.0f && v <= m_fMaxPlotRange)) {
        orvena::platform::Ui().Message(
            StrPrintf("Please enter a number between 0 and %.4f", static_cast<double>(m_fMaxPlotRange)));
        w->SetItemText(IDC_PLOT_RANGE, tools::FieldText(m_fPlotRange));
        return;
    }
    if (v == m_fPlotRange)
        return;
    m_fPlotRange = v;
    MovePlotRangeSlider();
    RedrawAll();
}

void CComparePointSTLDlg::OnMaxPlotRangeEdit()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float v = 0.0f;
    // The search radius is the upper limit here, unlike the plot range, which is limited by this
    // maximum.
    if (!tools::ReadFloatField(w->GetItemText(IDC_MAX_PLOT_RANGE), v) || !(v >= 0.0f && v <= m_fSearchRadius)) {
        orvena::platform::Ui().Message(
            StrPrintf("Please enter a number between 0 and %.4f", static_cast<double>(m_fSearchRadius)));
        w->SetItemText(IDC_MAX_PLOT_RANGE, tools::FieldText(m_fMaxPlotRange));
        return;
    }
    if (v == m_fMaxPlotRange)
        return;
    m_fMaxPlotRange = v;
    // Keeps the plot range within its maximum. With a range of 0.5, lowering the maximum from 0.8
    // to 0.3 pulls the range to 0.3 and the slider to 100; raising it to 1.0 leaves the range at
    // 0.5 and moves the slider to 50.
    if (v < m_fPlotRange)
        m_fPlotRange = v;
    w->SetItemText(IDC_PLOT_RANGE, tools::FieldText(m_fPlotRange));
    MovePlotRangeSlider();
    RedrawAll();
}

void CComparePointSTLDlg::OnToleranceEdit()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float v = 0.0f;
    // There is no upper limit but infinity, which passes the >= 0 test and is therefore refused
    // separately. Zero is valid and switches Draw to the ramp legend.
    if (!tools::ReadFloatField(w->GetItemText(IDC_TOLERANCE), v) || !(v >= 0.0f) || std::isinf(v)) {
        orvena::platform::Ui().Message("Please enter a number >= 0");
        w->SetItemText(IDC_TOLERANCE, tools::FieldText(m_fTolerance));
        return;
    }
    if (v == m_fTolerance)
        return;
    m_fTolerance = v;
    RedrawAll();
}

// Works through the objects' own visibility, which DrawNominals also respects. Without a window
// the switch counts as off and the nominals are shown.
void CComparePointSTLDlg::OnHideNominal()
{
    const CToolWindow* w = GetWindow();
    m_nHideNominal = w && w->GetCheck(IDC_HIDE_NOMINAL) == 1 ? 1 : 0;
    for (CORVAObject* o : m_vNominals)
        o->SetVisible(m_nHideNominal == 1 ? 0 : 1);
    RedrawAll();
}

// The state flag is set even without a window. The controls of the lower part are disabled as well
// as cut off, so they cannot be operated while out of sight.
void CComparePointSTLDlg::Collapse()
{
    m_nExpanded = 0;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->SetItemText(IDC_MORE, "More >>");
    w->SetWindowHeight(m_nCollapsedHeight);
    for (int id : {IDC_MAX_PLOT_RANGE_UNIT, IDC_MAX_PLOT_RANGE_LABEL, IDC_TOLERANCE_LABEL, IDC_TOLERANCE_UNIT,
                   IDC_ADVANCED, IDC_MAX_PLOT_RANGE, IDC_TOLERANCE, IDC_HIDE_NOMINAL, IDC_HIDDEN_LINE, IDC_SHADING})
        w->EnableControl(id, false);
}

void CComparePointSTLDlg::Expand()
{
    m_nExpanded = 1;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->SetItemText(IDC_MORE, "<< Less");
    for (int id : {IDC_MAX_PLOT_RANGE_UNIT, IDC_MAX_PLOT_RANGE_LABEL, IDC_TOLERANCE_LABEL, IDC_TOLERANCE_UNIT,
                   IDC_ADVANCED, IDC_MAX_PLOT_RANGE, IDC_TOLERANCE, IDC_HIDE_NOMINAL, IDC_HIDDEN_LINE})
        w->EnableControl(id, true);
    // Left out of the loop above because shading stays disabled unless at least one measured
    // object is a mesh.
    w->EnableControl(IDC_SHADING, m_Compare.GetMeasuredMeshCount() > 0);
    w->SetWindowHeight(m_nFullHeight);
}

// ---- view protocol ---------------------------------------------------------------------------

void CComparePointSTLDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                         int flags)
{
    (void)elementIndex;
    (void)flags;
    m_bPointPicked = 1;
    // Without a hit point the marker keeps its former position, while the status text is still
    // renewed for the picked object.
    if (hitPoint)
        std::copy(hitPoint, hitPoint + 3, m_fPickedPosition);
    tools::PickedValueText(m_Compare, objects, object, pointIndex, m_fSearchRadius, m_strStatusText);
    RedrawAll();
}

// Copies the settings and extremes into the scale and then calls UpdateEnds, which therefore works
// on the complete new set. Draw calls this before any colours are computed.
void CComparePointSTLDlg::UpdateScale()
{
    const CCompareStatistics& s = m_Compare.GetStatistics();
    m_Scale.SetSearchRadius(m_fSearchRadius);
    m_Scale.SetPlotRange(m_fPlotRange);
    m_Scale.SetTolerance(m_fTolerance);
    m_Scale.SetExtremes(s.maxPositive, s.maxNegative);
    m_Scale.UpdateEnds();
}

void CComparePointSTLDlg::DrawNominals()
{
    for (CORVAObject* o : m_vNominals) {
        if (!o || o->GetVisible() == 0)
            continue;
        // The colour holds red in the lowest byte, then green, then blue: 0xFF8000 gives red 0,
        // green about 0.5 and blue 1.
        const uint32_t c = o->GetColor();
        const GLfloat rgba[4] = {static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                                 static_cast<float>((c >> 16) & 0xFFu) / 255.0f, 1.0f};
        // The current colour serves unlit drawing and the diffuse material lit drawing. The
        // material call reads four components, hence the alpha entry.
        glColor3fv(rgba);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, rgba);
        o->Draw(1, 0);
    }
}

void CComparePointSTLDlg::Draw()
{
    if (m_nActive != 1)
        return;
    if (m_bDrawNominal == 1)
        DrawNominals();
    // Saves the depth test state, which the hidden-line switch changes just below. The matching
    // glPopAttrib must be reached on every path, so there is no return in between.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
    if (m_nHiddenLine == 1)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    UpdateScale();
    const float pointSize = DefaultPtSize(m_pApp) + static_cast<float>(m_nPointSize);
    const auto& lists = m_Compare.GetDistanceLists();
    // Object i belongs to distance list i. The second bound stops the loop if there are fewer
    // lists than objects.
    for (size_t i = 0; i < objects.size() && i < lists.size(); ++i) {
        if (!objects[i])
            continue;
        m_Scale.ComputeColors(lists[i], m_vColors);
        tools::DrawColoredObject(*objects[i], m_vColors, pointSize, m_nShading == 1);
    }
    // The marker never shrinks below 4 plus the default size, so it stays visible with small
    // points: size 1 gives 4, size 7 gives 7, before the default is added.
    if (m_bPointPicked)
        tools::DrawPickMarker(m_fPickedPosition, static_cast<float>(std::max(m_nPointSize, 4)) + DefaultPtSize(m_pApp));
    CORVAView* view = PaintingView();
    int width = 0;
    int height = 0;
    if (view)
        view->GetClientSize(width, height);
    const bool inverse = m_pApp && m_pApp->m_Settings.m_nInverse == 1;
    if (m_fTolerance != 0.0f)
        m_Scale.DrawToleranceLegend(width, inverse, view ? view->GetTextDraw() : nullptr);
    else
        m_Scale.DrawRampLegend(width, inverse, view ? view->GetTextDraw() : nullptr);
    glPopAttrib();
    DrawStatusBanner(m_strStatusText);
}

std::vector<PixelRect> CComparePointSTLDlg::GetTextAreas(int width, int height) const
{
    // Repeats the tolerance test of Draw so that the area belongs to the legend actually shown.
    // The method is const and does not refresh m_Scale, so the boxes and labels reflect the last
    // UpdateScale.
    const PixelRect legend = m_fTolerance != 0.0f
                                 ? DeviationLegend::Area(m_Scale.GetToleranceLegendBoxes(),
                                                         m_Scale.GetToleranceLegendLabels(width), width, height)
                                 : DeviationLegend::Area(m_Scale.GetRampLegendBoxes(),
                                                         m_Scale.GetRampLegendLabels(width), width, height);
    return {legend, StatusBannerArea(width)};
}

bool CComparePointSTLDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (m_nActive != 1)
        return false;
    return orvena::objects::UnionOfBoxes(objects, xMin, xMax, yMin, yMax, zMin, zMax);
}

void CComparePointSTLDlg::PostNcDestroy()
{
    // Cleared before the redraw below, so that Draw returns at once instead of using the emptied
    // comparison.
    m_nActive = 0;
    for (CORVAObject* o : objects)
        o->SetVisible(1);
    // With the switch off the nominals are left as they are.
    if (m_nHideNominal == 1)
        for (CORVAObject* o : m_vNominals)
            o->SetVisible(1);
    m_Compare.Clear();
    RedrawAll();
    // The base class call comes last, and no member is used after it.
    CInteractionDlg::PostNcDestroy();
}

// ---- report ----------------------------------------------------------------------------------

void CComparePointSTLDlg::CountWithinTolerance(int64_t& within, int64_t& total) const
{
    within = 0;
    total = 0;
    for (const std::vector<float>& list : m_Compare.GetDistanceLists()) {
        for (const float v : list)
            // An entry without value is never within the tolerance, however large it is.
            if (!CNominalCompare::IsUndefined(v, m_fSearchRadius) && std::fabs(v) < m_fTolerance)
                ++within;
        total += static_cast<int64_t>(list.size());
    }
}

void CComparePointSTLDlg::LogInspectionReport()
{
    CORVAMonitor* monitor = GetMonitor();
    if (!monitor)
        return;
    // The output window is opened before the first line is logged, if there is none yet.
    if (!monitor->GetOutputWindow())
        monitor->OpenOutputWindow();
    // The extremes and sums come from the comparison made at opening. The tolerance and the count
    // within it are taken at the moment of the call, so a changed tolerance shows in the next
    // report without a new comparison.
    report::ReportFigures f;
    const CCompareStatistics& s = m_Compare.GetStatistics();
    f.maxPositive = s.maxPositive;
    f.maxNegative = s.maxNegative;
    f.sumAbs = s.sumAbs;
    f.sumSquares = s.sumSquares;
    f.valueCount = s.count;
    f.tolerance = m_fTolerance;
    int64_t within = 0;
    int64_t total = 0;
    CountWithinTolerance(within, total);
    for (const std::string& line : report::ScannerReportLines(f, within, total))
        monitor->Log(line);
}
