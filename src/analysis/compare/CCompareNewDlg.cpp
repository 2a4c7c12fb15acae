/*
 * Colours measured objects by their deviation from nominal ones and reports the result as log
 * lines and an HTML page. OnInitDialog computes the distances into m_Compare and sets up m_Scale;
 * the control handlers then change scale or display settings and ask for a redraw, and Draw
 * rebuilds the colour table before painting. m_nDrawingMode steers the painting: the normal mode
 * adds marker, legend and banner, the report mode leaves them out, and DrawNothing stops it.
 * PostNcDestroy gives the objects back the visibility that OnInitDialog saved.
 */
#include "analysis/compare/CCompareNewDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "analysis/compare/CompareToolSupport.h"
#include "core/BitmapFile.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "objects/CORVAObject.h"
#include "objects/ObjectBoxes.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/COpenGLFunc.h"
#include "platform/Services.h"

namespace tools = orvena::analysis::comparetools;
namespace report = orvena::analysis;

namespace {

constexpr const char* kPickHint = "LMB to pick, mouse to transform view, DoubleClick LMB to end";
constexpr int kDefaultSegments = 11;
constexpr int kDefaultPointSize = 4;
constexpr int kMaxPointSizeItem = 9;

float DefaultPtSize(const CORVAApp* app) { return app ? app->m_fDefaultPtSize : 0.0f; }

}   // namespace

CCompareNewDlg::CCompareNewDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CCompareNewDlg::~CCompareNewDlg() = default;

bool CCompareNewDlg::OnInitDialog()
{
    CToolWindow* w = GetWindow();
    if (w) {
        w->SetCaption("Compare With Nominal");
        w->DockTopLeft(m_pView);
    }
    if (m_pView)
        m_pView->SetInteractionMode(2);
    if (w) {
        // Both heights are read while the window still has its full size. Collapse and Expand
        // switch between them, so this must come before the Collapse call below.
        m_nFullHeight = w->GetWindowHeight();
        m_nCollapsedHeight = w->GetControlTop(IDC_ADVANCED);
        for (int i = 1; i <= kMaxPointSizeItem; ++i)
            w->AddItem(IDC_POINT_SIZE, std::to_string(i), i);
    }
    Collapse();

    // Has to run before the statistics are read, since the starting range is taken from them.
    ComputeDistances();

    const CCompareStatistics& s = m_Compare.GetStatistics();
    // The range covers the larger deviation of either sign. With maxPositive 0.8 and maxNegative
    // -1.2 it becomes 1.2, and the tolerance starts at a tenth of that, 0.12.
    const float range = std::max(std::fabs(s.maxPositive), std::fabs(s.maxNegative));
    m_Scale.SetSearchRadius(m_fSearchRadius);
    m_Scale.SetDisplayRange(range);
    m_Scale.SetTolerance(range / 10.0f);
    m_Scale.SetSegmentCount(kDefaultSegments);
    m_Scale.SetShowOutOfRange(true);
    m_nPointSize = kDefaultPointSize;
    if (w) {
        w->SetItemText(IDC_DISPLAY_RANGE, tools::FieldText(m_Scale.GetDisplayRange()));
        w->SetItemText(IDC_TOLERANCE, tools::FieldText(m_Scale.GetTolerance()));
        w->SetItemText(IDC_SEGMENTS, tools::FieldText(m_Scale.GetSegmentCount()));
        for (int id : {IDC_HIDDEN_LINE, IDC_SHADING, IDC_HIDE_NOMINAL, IDC_SHOW_OUT_OF_RANGE})
            w->SetCheck(id, 1);
        // The items were added for sizes 1 to 9, so size 4 is the item at index 3.
        w->SetCurrentItem(IDC_POINT_SIZE, m_nPointSize - 1);
    }

    // Visibility is saved by position in each list before anything is hidden. Hiding first would
    // record 0 for every object, and PostNcDestroy would then leave them all invisible.
    m_vSavedNominalVisibility.clear();
    m_vSavedMeasuredVisibility.clear();
    for (CORVAObject* o : m_vNominals)
        m_vSavedNominalVisibility.push_back(o->GetVisible());
    for (CORVAObject* o : objects)
        m_vSavedMeasuredVisibility.push_back(o->GetVisible());
    for (CORVAObject* o : m_vNominals)
        o->SetVisible(0);
    for (CORVAObject* o : objects)
        o->SetVisible(0);

    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(kPickHintString, kPickHint), 1);
    m_nDrawingMode = DrawNormal;
    RedrawAll();
    return true;
}

void CCompareNewDlg::OnOK() {}

void CCompareNewDlg::Redock()
{
    if (CToolWindow* w = GetWindow())
        w->DockTopLeft(m_pView);
}

void CCompareNewDlg::RedrawAll()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// Hands over both object lists and the search radius before the calculation starts. The resulting
// lists are later matched to the measured objects by index, so a change to that list calls for a
// new run.
void CCompareNewDlg::ComputeDistances()
{
    m_Compare.SetMeasuredList(objects);
    m_Compare.SetNominalList(m_vNominals);
    m_Compare.SetSearchRadius(m_fSearchRadius);
    m_Compare.ComputeDistances();
}

// Used by Draw and by CountBandPoints, so picture and report figures come from the same settings.
// Without a window, the last out-of-range setting stays in force.
void CCompareNewDlg::BuildColorTable()
{
    if (const CToolWindow* w = GetWindow())
        m_Scale.SetShowOutOfRange(w->GetCheck(IDC_SHOW_OUT_OF_RANGE) == 1);
    m_Scale.SetSearchRadius(m_fSearchRadius);
    m_Scale.BuildColorTable();
}

// ---- controls --------------------------------------------------------------------------------

void CCompareNewDlg::OnCommand(int id, int notifyCode)
{
    // The text fields are handled when they lose focus, so a half-typed number is not checked or
    // rejected.
    switch (id) {
    case IDC_DISPLAY_RANGE:
        if (notifyCode == NotifyKillFocus)
            OnDisplayRangeChanged();
        break;
    case IDC_TOLERANCE:
        if (notifyCode == NotifyKillFocus)
            OnToleranceChanged();
        break;
    case IDC_SEGMENTS:
        if (notifyCode == NotifyKillFocus)
            OnSegmentsChanged();
        break;
    case IDC_POINT_SIZE:
        if (notifyCode == NotifySelChange)
            OnPointSizeChanged();
        break;
    case IDC_SHADING:
    case IDC_SHOW_OUT_OF_RANGE:
    case IDC_HIDDEN_LINE:
        // The drawing reads the boxes.
        if (notifyCode == NotifyClicked)
            RedrawAll();
        break;
    case IDC_HIDE_NOMINAL:
        if (notifyCode == NotifyClicked)
            OnHideNominal();
        break;
    case IDC_REPORT:
        if (notifyCode == NotifyClicked)
            OnReport();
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

// Accepts 0 up to the search radius. Anything else brings a message and puts the current range
// back into the field, leaving the scale unchanged.
void CCompareNewDlg::OnDisplayRangeChanged()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const std::string text = w->GetItemText(IDC_DISPLAY_RANGE);
    float v = 0.0f;
    // The range test is written as a negation so that NaN, which fails every comparison, is
    // rejected too.
    if (!tools::ReadFloatField(text, v) || !(v >= 0.0f && v <= m_fSearchRadius)) {
        orvena::platform::Ui().Message(
            StrPrintf("Please enter a number between 0 and %.4f", static_cast<double>(m_fSearchRadius)));
        w->SetItemText(IDC_DISPLAY_RANGE, tools::FieldText(m_Scale.GetDisplayRange()));
        return;
    }
    if (v == m_Scale.GetDisplayRange())
        return;
    m_Scale.SetDisplayRange(v);
    // The tolerance may not exceed the range. If the range drops to 0.5 while the tolerance is
    // 0.8, the tolerance becomes 0.5 and its field gets the same text.
    if (v < m_Scale.GetTolerance()) {
        m_Scale.SetTolerance(v);
        w->SetItemText(IDC_TOLERANCE, text);
    }
    RedrawAll();
}

// The upper limit is the current display range, not the search radius. Together with the lowering
// in OnDisplayRangeChanged this keeps the tolerance within the range, whichever field is edited.
void CCompareNewDlg::OnToleranceChanged()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float v = 0.0f;
    const float range = m_Scale.GetDisplayRange();
    if (!tools::ReadFloatField(w->GetItemText(IDC_TOLERANCE), v) || !(v >= 0.0f && v <= range)) {
        orvena::platform::Ui().Message(
            StrPrintf("Please enter a number between 0 and %.4f", static_cast<double>(range)));
        w->SetItemText(IDC_TOLERANCE, tools::FieldText(m_Scale.GetTolerance()));
        return;
    }
    if (v == m_Scale.GetTolerance())
        return;
    m_Scale.SetTolerance(v);
    RedrawAll();
}

void CCompareNewDlg::OnSegmentsChanged()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    int v = 0;
    // An entry of 11 passes, while 12 is refused as even. The limits come from CBandColorScale but
    // the message spells them out, so both need changing together.
    if (!tools::ReadIntField(w->GetItemText(IDC_SEGMENTS), v) || v % 2 == 0 || v < CBandColorScale::MinSegments ||
        v > CBandColorScale::MaxSegments) {
        orvena::platform::Ui().Message("Please enter an odd number between 5 and 29");
        w->SetItemText(IDC_SEGMENTS, tools::FieldText(m_Scale.GetSegmentCount()));
        return;
    }
    if (v == m_Scale.GetSegmentCount())
        return;
    m_Scale.SetSegmentCount(v);
    RedrawAll();
}

void CCompareNewDlg::OnPointSizeChanged()
{
    const CToolWindow* w = GetWindow();
    if (!w)
        return;
    const int current = w->GetCurrentItem(IDC_POINT_SIZE);
    // A negative index means that no item is selected, and the old size stays.
    if (current < 0)
        return;
    // The size is parsed from the item's text rather than derived from its index.
    const std::string text = w->GetItemString(IDC_POINT_SIZE, current);
    int size = 0;
    if (!tools::ReadIntField(text, size))
        return;
    m_nPointSize = size;
    if (CORVAMonitor* monitor = GetMonitor())
        monitor->Log(text);
    RedrawAll();
}

void CCompareNewDlg::OnHideNominal()
{
    const CToolWindow* w = GetWindow();
    // A checked box hides the nominals. With the box cleared, or with no window, they are shown.
    const int visible = w && w->GetCheck(IDC_HIDE_NOMINAL) == 1 ? 0 : 1;
    for (CORVAObject* o : m_vNominals)
        o->SetVisible(visible);
    RedrawAll();
}

// The state flag is set even without a window. Disabling the boxes does not stop Draw from reading
// them, so their settings still apply while the dialog is collapsed.
void CCompareNewDlg::Collapse()
{
    m_nExpanded = 0;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->SetItemText(IDC_MORE, "More >>");
    w->SetWindowHeight(m_nCollapsedHeight);
    for (int id : {IDC_SHOW_OUT_OF_RANGE, IDC_HIDE_NOMINAL, IDC_HIDDEN_LINE, IDC_SHADING, IDC_POINT_SIZE})
        w->EnableControl(id, false);
}

void CCompareNewDlg::Expand()
{
    m_nExpanded = 1;
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->SetItemText(IDC_MORE, "<< Less");
    for (int id : {IDC_SHOW_OUT_OF_RANGE, IDC_HIDE_NOMINAL, IDC_HIDDEN_LINE, IDC_SHADING, IDC_POINT_SIZE})
        w->EnableControl(id, true);
    w->SetWindowHeight(m_nFullHeight);
}

// ---- view protocol ---------------------------------------------------------------------------

void CCompareNewDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                    int flags)
{
    (void)elementIndex;
    (void)flags;
    m_bPointPicked = 1;
    // Without a hit point the marker keeps its previous position, although the pick still counts.
    if (hitPoint)
        std::copy(hitPoint, hitPoint + 3, m_fPickedPosition);
    // The text goes into m_strStatusText, which Draw passes to the status banner.
    tools::PickedValueText(m_Compare, objects, object, pointIndex, m_fSearchRadius, m_strStatusText);
    RedrawAll();
}

// Object i is coloured from distance list i. The loop ends with the shorter of the two, and a null
// object is skipped without shifting the pairing. The colour table must already be built, which
// Draw takes care of.
void CCompareNewDlg::DrawMeasured()
{
    const CToolWindow* w = GetWindow();
    const bool shaded = w && w->GetCheck(IDC_SHADING) == 1;
    // The chosen size is added to the application default: a default of 2 and a choice of 4 give
    // 6.
    const float pointSize = DefaultPtSize(m_pApp) + static_cast<float>(m_nPointSize);
    const auto& lists = m_Compare.GetDistanceLists();
    for (size_t i = 0; i < objects.size() && i < lists.size(); ++i) {
        CORVAObject* o = objects[i];
        if (!o)
            continue;
        // m_vColors is reused for each object, so every object is drawn before the next one's
        // colours are computed.
        m_Scale.ComputeColors(lists[i], m_vColors);
        tools::DrawColoredObject(*o, m_vColors, pointSize, shaded);
    }
}

void CCompareNewDlg::Draw()
{
    if (m_nDrawingMode == DrawNothing)
        return;
    const CToolWindow* w = GetWindow();
    // Saves the depth test state, which is changed just below, so that the pop further down
    // returns it to the view as it was.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
    if (w && w->GetCheck(IDC_HIDDEN_LINE) == 1)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    BuildColorTable();
    DrawMeasured();
    // The report picture stops at the coloured objects; marker, legend and banner belong to the
    // normal mode.
    if (m_nDrawingMode == DrawNormal) {
        if (m_bPointPicked)
            tools::DrawPickMarker(m_fPickedPosition,
                                  static_cast<float>(std::max(m_nPointSize, 4)) + DefaultPtSize(m_pApp));
        CORVAView* view = PaintingView();
        int width = 0;
        int height = 0;
        if (view)
            view->GetClientSize(width, height);
        const bool inverse = m_pApp && m_pApp->m_Settings.m_nInverse == 1;
        m_Scale.DrawLegend(width, inverse, view ? view->GetTextDraw() : nullptr);
    }
    glPopAttrib();
    if (m_nDrawingMode == DrawNormal)
        DrawStatusBanner(m_strStatusText);
}

// Reports the areas of the legend and the banner, which Draw paints only in normal mode; in other
// modes the list is empty. A change to what Draw writes on screen needs a matching change here.
std::vector<PixelRect> CCompareNewDlg::GetTextAreas(int width, int height) const
{
    if (m_nDrawingMode != DrawNormal)
        return {};
    return {DeviationLegend::Area(m_Scale.GetLegendBoxes(), m_Scale.GetLegendLabels(width), width, height),
            StatusBannerArea(width)};
}

bool CCompareNewDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (m_nDrawingMode != DrawNormal)
        return false;
    // Only the measured objects count towards the extent; the nominals do not, even when shown.
    return orvena::objects::UnionOfBoxes(objects, xMin, xMax, yMin, yMax, zMin, zMax);
}

void CCompareNewDlg::PostNcDestroy()
{
    // Painting is switched off first, so the redraw requested below no longer draws from the
    // cleared comparison. The loops stop at the shorter list, so nothing is restored for objects
    // without a saved value.
    m_nDrawingMode = DrawNothing;
    for (size_t i = 0; i < m_vNominals.size() && i < m_vSavedNominalVisibility.size(); ++i)
        m_vNominals[i]->SetVisible(m_vSavedNominalVisibility[i]);
    for (size_t i = 0; i < objects.size() && i < m_vSavedMeasuredVisibility.size(); ++i)
        objects[i]->SetVisible(m_vSavedMeasuredVisibility[i]);
    m_Compare.Clear();
    RedrawAll();
    CInteractionDlg::PostNcDestroy();
}

// ---- reports ---------------------------------------------------------------------------------

void CCompareNewDlg::OnReport()
{
    LogInspectionReport();
    WriteHtmlReport();
}

// The total covers every distance, including those without a band. Lists of 100 and 50 values, 10
// of them without a band, give a total of 150 and 10 undefined.
void CCompareNewDlg::CountBandPoints(std::vector<int32_t>& counts, int32_t& total, int32_t& undefined)
{
    // The counts must follow the current settings, which may have changed since the last painting.
    BuildColorTable();
    counts.assign(static_cast<size_t>(std::max(m_Scale.GetSegmentCount(), 0)), 0);
    total = 0;
    undefined = 0;
    for (const std::vector<float>& list : m_Compare.GetDistanceLists()) {
        for (const float v : list) {
            const int band = m_Scale.FindBand(v);
            if (band < 0)
                ++undefined;
            else if (static_cast<size_t>(band) < counts.size())
                ++counts[static_cast<size_t>(band)];
        }
        total += static_cast<int32_t>(list.size());
    }
}

report::ReportFigures CCompareNewDlg::GetReportFigures()
{
    report::ReportFigures f;
    // Comes first because it rebuilds the colour table; the limits and colours copied below then
    // belong to the bands just counted.
    CountBandPoints(f.bandCounts, f.total, f.undefined);
    f.name = objects.empty() || !objects.front() ? std::string() : objects.front()->GetName();
    const CCompareStatistics& s = m_Compare.GetStatistics();
    f.maxPositive = s.maxPositive;
    f.maxNegative = s.maxNegative;
    f.sumAbs = s.sumAbs;
    f.sumSquares = s.sumSquares;
    f.valueCount = s.count;
    f.tolerance = m_Scale.GetTolerance();
    f.limits = m_Scale.GetLimits();
    f.colors = m_Scale.GetColors();
    return f;
}

void CCompareNewDlg::LogInspectionReport()
{
    CORVAMonitor* monitor = GetMonitor();
    if (!monitor)
        return;
    if (!monitor->GetOutputWindow())
        monitor->OpenOutputWindow();
    for (const std::string& line : report::InspectionReportLines(GetReportFigures()))
        monitor->Log(line);
}

// Returns the folder only if all three files were written, otherwise an empty path, though files
// already written stay on disk. A page that cannot be opened only brings a message, and the folder
// is still returned.
std::filesystem::path CCompareNewDlg::WriteHtmlReport()
{
    namespace fs = std::filesystem;
    auto& ui = orvena::platform::Ui();
    const std::time_t now = orvena::platform::Clock().Now();
    const fs::path reports = orvena::platform::Env().UserDataFolder() / report::kReportsFolder;
    std::error_code error;
    const fs::path folder = report::CreateStampFolder(reports, report::ReportStamp(now), error);
    if (folder.empty()) {
        ui.Message(StrPrintf("The report folder could not be created in %s (%s).", reports.string().c_str(),
                             error.message().c_str()));
        return {};
    }
    std::vector<std::string> failed;
    // A failed file is noted and the others are still attempted. The image goes before the page
    // because rendering it stores the width and height that the page uses.
    if (!RenderReportImage(folder / report::kReportImageFile))
        failed.push_back(report::kReportImageFile);
    const std::vector<uint8_t> logo = report::ReportLogoRows();
    if (!WriteBitmapFile(folder / report::kReportLogoFile, report::kReportLogoWidth, report::kReportLogoHeight,
                         3 * report::kReportLogoWidth, logo.data()))
        failed.push_back(report::kReportLogoFile);
    const fs::path page = folder / report::kReportPageFile;
    if (!WriteReportFile(page))
        failed.push_back(report::kReportPageFile);
    if (!failed.empty()) {
        std::string names;
        for (const std::string& n : failed)
            names += (names.empty() ? "" : ", ") + n;
        ui.Message(StrPrintf("The inspection report could not be written completely to %s: %s.",
                             folder.string().c_str(), names.c_str()));
        return {};
    }
    if (!ui.OpenFileUrl(page))
        ui.Message(
            StrPrintf("The inspection report was written to %s, but it could not be opened.", page.string().c_str()));
    return folder;
}

bool CCompareNewDlg::RenderReportImage(const std::filesystem::path& path)
{
    CORVAView* view = m_pView;
    // Without a current context every GL call is void and the read-back
    // would "succeed" with an empty picture.
    if (!view || !view->MakeCurrent() || !glGetString(GL_VERSION))
        return false;
    int width = 0;
    int height = 0;
    view->GetClientSize(width, height);
    // Stored before any later step can fail, so the page has the view's size even if the picture
    // is not written.
    m_nReportImageWidth = width;
    m_nReportImageHeight = height;
    if (width <= 0 || height <= 0)
        return false;

    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The attribute push does not cover the matrix stacks, so projection and modelview are each
    // saved on their own.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The view's own camera for its client size: the picture is what the view shows.
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(view->GetProjectionMatrix());
    glMatrixMode(GL_MODELVIEW);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The mode is changed only around this one rendering, so that Draw leaves out the screen
    // texts. It must return to normal before the redraw below.
    m_nDrawingMode = DrawReport;
    view->RenderForReport();
    m_nDrawingMode = DrawNormal;
    glFinish();

    std::vector<uint8_t> pixels;
    // The result is only tested after the GL state has been restored, so a failed read does not
    // leave the view with the report's matrices.
    const bool read = view->ReadFramePixels(width, height, pixels);

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_MODELVIEW);
    // The rendering above has cleared and overwritten the view's picture, so the screen needs a
    // fresh one.
    RedrawAll();
    if (!read)
        return false;
    return WriteBitmapFile(path, width, height, orvena::core::BitmapRowLength(width), pixels.data());
}

// Expects RenderReportImage to have run, as the picture size comes from the members it sets. The
// text is encoded as ISO 8859-15 first and its line ends are converted afterwards, on the encoded
// bytes.
bool CCompareNewDlg::WriteReportFile(const std::filesystem::path& path)
{
    const std::time_t now = orvena::platform::Clock().Now();
    report::ReportPage page;
    page.date = report::ReportDateText(now);
    page.time = report::ReportTimeText(now);
    page.imageWidth = m_nReportImageWidth;
    page.imageHeight = m_nReportImageHeight;
    const std::string html = report::InspectionReportHtml(GetReportFigures(), page);
    return report::WriteNewFile(path, report::WithCrLf(report::EncodeIso885915(html)));
}

bool CCompareNewDlg::WriteBitmapFile(const std::filesystem::path& path, int width, int height, int rowLength,
                                     const uint8_t* pixels)
{
    return orvena::core::WriteBitmapFile(path, width, height, rowLength, pixels);
}
