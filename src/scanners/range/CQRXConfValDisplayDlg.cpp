/*
 * Colours the points of one cloud by their integer tag, from red at the lower limit through yellow
 * to green at the upper one, and draws them in the views in place of the cloud itself. Opening
 * takes the first object, hides it and reads the limits from its tags; closing shows it again. The
 * slider and the edits change the point size and the limits and ask for a redraw, and Draw works
 * out labels and colours afresh from these members. A pick stores a point, with Ctrl also its
 * neighbours, for Draw to mark.
 */
#include "scanners/range/CQRXConfValDisplayDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "analysis/curves/ValueLegend.h"
#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"

namespace {

// Null for no object, for another kind and for a failed cast, so callers test only the result.
CObjPtCloud* AsCloud(CORVAObject* o)
{
    return o && o->GetKind() == kindPtCloud ? dynamic_cast<CObjPtCloud*>(o) : nullptr;
}

// Sums and differences of two tags leave the 32-bit range.
int64_t Mid(int minimum, int maximum) { return (int64_t{minimum} + int64_t{maximum}) / 2; }

int64_t Half(int minimum, int maximum)
{
    // A range narrower than 2 has no half of its own; dividing by 1 keeps
    // its values on the scale.
    return std::max<int64_t>(1, (int64_t{maximum} - int64_t{minimum}) / 2);
}

// The cast to int holds because callers pass the limits, values between them or the small size
// addition.
std::string IntText(int64_t value) { return NumericLocale::Format("%d", static_cast<int>(value)); }

// The whole entry as one integer, blanks around it allowed: "2.5" or "12abc"
// are no integers, as the edits take them.
bool ParseWholeInt(const std::string& text, int& value)
{
    size_t begin = text.find_first_not_of(" \t");
    const size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return false;
    // from_chars accepts a minus but no plus, so a leading plus is skipped. A lone "+" is left in
    // place and fails in the parse.
    if (text[begin] == '+' && begin < end)
        ++begin;
    const char* first = text.data() + begin;
    const char* last = text.data() + end + 1;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // A number beyond the int range sets ec, and left-over characters leave ptr short of last;
    // either refuses the entry.
    return ec == std::errc() && ptr == last;
}

}   // namespace

CQRXConfValDisplayDlg::CQRXConfValDisplayDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CQRXConfValDisplayDlg::~CQRXConfValDisplayDlg() = default;

// ---- the colour scale ----------------------------------------------------------------------

CQRXConfValDisplayDlg::Rgb CQRXConfValDisplayDlg::ConfidenceColour(int h, int minimum, int maximum)
{
    if (h < minimum)
        return BelowColour;
    if (h > maximum)
        return AboveColour;
    // For limits 0 and 5, mid and half are both 2: value 1 gives full red with green 0.5, value 2
    // is yellow, value 4 is pure green, and value 5 would reach red -0.5 without the clamp.
    const int64_t mid = Mid(minimum, maximum);
    const auto half = static_cast<float>(Half(minimum, maximum));
    // With an odd width the integer half falls short of the way from mid to
    // the maximum; the ramp stops at pure green there, as GL would clamp it.
    if (h < mid)
        return {1.0f, std::min(1.0f, static_cast<float>(int64_t{h} - minimum) / half), 0.0f};
    return {std::max(0.0f, 1.0f - static_cast<float>(int64_t{h} - mid) / half), 1.0f, 0.0f};
}

// Runs from the maximum down to the minimum, the order in which UpdateLabels fills LabelIds.
// Limits 0 and 255 give 255, 191, 127, 63 and 0, as fractions are cut off.
std::array<std::string, 5> CQRXConfValDisplayDlg::ScaleLabels(int minimum, int maximum)
{
    const double span = static_cast<double>(int64_t{maximum} - int64_t{minimum});
    return {IntText(maximum), IntText(static_cast<int64_t>(std::trunc(minimum + 0.75 * span))),
            IntText(Mid(minimum, maximum)), IntText(static_cast<int64_t>(std::trunc(minimum + 0.25 * span))),
            IntText(minimum)};
}

std::vector<CQRXConfValDisplayDlg::Rgb> CQRXConfValDisplayDlg::ScaleBarColours(int width)
{
    std::vector<Rgb> bar;
    if (width <= 0)
        return bar;
    bar.reserve(static_cast<size_t>(width));
    // The columns run from the maximum on the left to the minimum on the right: a width of 4 asks
    // for the values 3, 2, 1 and 0 on a scale from 0 to 3.
    for (int column = 0; column < width; ++column)
        bar.push_back(ConfidenceColour(width - 1 - column, 0, width - 1));
    return bar;
}

void CQRXConfValDisplayDlg::SetConfidenceColor(int value) const
{
    // Changes the current GL colour, so a GL context must be current.
    const Rgb c = ConfidenceColour(value, m_nMinimum, m_nMaximum);
    glColor3f(c[0], c[1], c[2]);
}

// ---- the dialog ----------------------------------------------------------------------------

bool CQRXConfValDisplayDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (CToolWindow* w = GetWindow()) {
        w->SetCaption(Caption);
        w->SetSliderRange(IDC_SLIDER, MinSizeAddition, MaxSizeAddition);
        for (const int id : LabelIds)
            w->SetItemText(id, "0");
        ShowSize();
        w->SetSliderPos(IDC_SLIDER, m_nSizeAddition);
    }
    // Without a cloud in first place the dialog still opens, but it draws nothing and ignores
    // picks.
    m_pCloud = objects.empty() ? nullptr : AsCloud(objects.front());
    if (m_pCloud) {
        const float spacing = m_pCloud->GetAveragePointDistance();
        if (spacing > 0.0f)
            m_pCloud->GetCloudGrid(GridCellFactor * spacing);
        // The view set leaves the cloud out while Draw paints it in colour; otherwise both would
        // be drawn at the same place.
        SetHidden(m_pCloud->GetId());
        if (!m_pCloud->m_vPoints.empty()) {
            // The extremes start swapped so that the first tag replaces both. If all tags are
            // equal, the limits coincide and every point comes out yellow. An empty cloud leaves
            // the limits as they were.
            int lo = std::numeric_limits<int>::max();
            int hi = std::numeric_limits<int>::min();
            for (const CORVAPt& p : m_pCloud->m_vPoints) {
                lo = std::min(lo, p.tag);
                hi = std::max(hi, p.tag);
            }
            m_nMinimum = lo;
            m_nMaximum = hi;
        }
        DoDataExchange(false);
    }
    // Set only once cloud and limits are in place, and before the redraw that is to show them.
    m_nReady = 1;
    RedrawViews();
    return true;
}

void CQRXConfValDisplayDlg::DoDataExchange(bool saveAndValidate)
{
    CToolWindow* w = GetWindow();
    // Only the way to the window exists here; the edits are read one by one when they lose the
    // focus.
    if (!w || saveAndValidate)
        return;
    w->SetItemText(IDC_SIZE, IntText(m_nSizeAddition));
    w->SetItemText(IDC_MIN, IntText(m_nMinimum));
    w->SetItemText(IDC_MAX, IntText(m_nMaximum));
}

void CQRXConfValDisplayDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_SLIDER && notifyCode == NotifyScroll)
        OnHScroll();
    else if (notifyCode == NotifyKillFocus && id == IDC_SIZE)
        OnKillFocusSize();
    else if (notifyCode == NotifyKillFocus && id == IDC_MAX)
        OnKillFocusMax();
    else if (notifyCode == NotifyKillFocus && id == IDC_MIN)
        OnKillFocusMin();
}

void CQRXConfValDisplayDlg::ShowSize()
{
    if (CToolWindow* w = GetWindow())
        w->SetItemText(IDC_SIZE, IntText(m_nSizeAddition));
}

void CQRXConfValDisplayDlg::OnHScroll()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const int position = w->GetSliderPos(IDC_SLIDER);
    // A scroll notice without a new position costs no redraw.
    if (position == m_nSizeAddition)
        return;
    m_nSizeAddition = position;
    ShowSize();
    RedrawViews();
}

void CQRXConfValDisplayDlg::OnKillFocusSize()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    int typed = 0;
    if (!ParseWholeInt(w->GetItemText(IDC_SIZE), typed) || typed < MinSizeAddition || typed > MaxSizeAddition) {
        orvena::platform::Ui().Message(SizeMessage, orvena::platform::MsgButtons::Ok);
        // Puts the valid size back in place of the refused entry.
        ShowSize();
        return;
    }
    if (typed == m_nSizeAddition)
        return;
    // Stored before the slider moves, so that a scroll notice from the move would find the
    // position unchanged in OnHScroll.
    m_nSizeAddition = typed;
    w->SetSliderPos(IDC_SLIDER, m_nSizeAddition);
    RedrawViews();
}

void CQRXConfValDisplayDlg::OnKillFocusMax()
{
    CToolWindow* w = GetWindow();
    int typed = 0;
    // The maximum has to stay strictly above the minimum; an entry that breaks this or is no
    // integer is ignored without a message.
    if (!w || !ParseWholeInt(w->GetItemText(IDC_MAX), typed) || typed <= m_nMinimum)
        return;
    m_nMaximum = typed;
    RedrawViews();
}

void CQRXConfValDisplayDlg::OnKillFocusMin()
{
    CToolWindow* w = GetWindow();
    int typed = 0;
    // Mirror of the test for the maximum: together they keep an edited range at least 1 wide.
    if (!w || !ParseWholeInt(w->GetItemText(IDC_MIN), typed) || typed >= m_nMaximum)
        return;
    m_nMinimum = typed;
    RedrawViews();
}

void CQRXConfValDisplayDlg::PostNcDestroy()
{
    // The state is cleared and the cloud shown again before the redraw, so the views return to the
    // plain cloud. The base class comes last, after the last use of the members.
    m_nReady = 0;
    SetHidden(-1);
    RedrawViews();
    CInteractionDlg::PostNcDestroy();
}

void CQRXConfValDisplayDlg::RedrawViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// Takes the id of the object to hide; closing passes -1 to end the hiding.
void CQRXConfValDisplayDlg::SetHidden(int id)
{
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetHiddenObject(id);
}

// ---- the views -----------------------------------------------------------------------------

void CQRXConfValDisplayDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int, const float hitPoint[3], int flags)
{
    CObjPtCloud* picked = AsCloud(object);
    // The index is checked against the picked cloud, which need not be the dialog's own cloud.
    if (!IsReady() || !m_pCloud || !picked || pointIndex < 0 || pointIndex >= picked->GetNumPoints())
        return;
    if (m_pApp)
        m_pApp->SetStatusText(StrPrintf("Cloud %s, point with index %i, confidence value: %d",
                                        picked->GetName().c_str(), pointIndex,
                                        picked->m_vPoints[static_cast<size_t>(pointIndex)].tag),
                              0);
    for (int k = 0; k < 3; ++k)
        m_fPicked[k] = hitPoint[k];
    m_bPicked = true;
    // Emptied before the Ctrl test, so that a plain pick also removes the normals of an earlier
    // one.
    m_vNeighbours.clear();
    if ((flags & MouseKeyControl) == 0)
        return;
    const float spacing = m_pCloud->GetAveragePointDistance();
    // Written this way round, the test also turns away a spacing that is not a number.
    if (!(spacing > 0.0f))
        return;
    // The neighbours come from the dialog's cloud around the hit point, even when another cloud
    // was picked. The list holds pointers, which are good only while those points stay where they
    // are.
    if (CORVACloudGrid* grid = m_pCloud->GetCloudGrid(GridCellFactor * spacing))
        grid->GetPointsInRadius(m_fPicked[0], m_fPicked[1], m_fPicked[2], m_vNeighbours,
                                NeighbourRadiusFactor * spacing);
}

float CQRXConfValDisplayDlg::CloudPointSize() const
{
    return (m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f) +
           static_cast<float>(m_nSizeAddition);
}

float CQRXConfValDisplayDlg::PickedPointSize() const
{
    // Takes the larger addition, so the picked point is never drawn smaller than the points of the
    // cloud.
    return (m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f) +
           static_cast<float>(std::max(m_nSizeAddition, PickedSizeAddition));
}

void CQRXConfValDisplayDlg::UpdateLabels()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const std::array<std::string, 5> labels = ScaleLabels(m_nMinimum, m_nMaximum);
    // Draw calls this every time, so a text is written only when it differs; this spares the
    // window needless updates.
    for (size_t k = 0; k < LabelIds.size(); ++k)
        if (w->GetItemText(LabelIds[k]) != labels[k])
            w->SetItemText(LabelIds[k], labels[k]);
}

void CQRXConfValDisplayDlg::ComputeColours(std::vector<float>& rgb) const
{
    rgb.clear();
    if (!m_pCloud)
        return;
    // Three floats for each point, in point order, as DrawColouredPoints gets the array without
    // any index.
    rgb.reserve(3 * m_pCloud->m_vPoints.size());
    for (const CORVAPt& p : m_pCloud->m_vPoints) {
        const Rgb c = ConfidenceColour(p.tag, m_nMinimum, m_nMaximum);
        rgb.insert(rgb.end(), c.begin(), c.end());
    }
}

void CQRXConfValDisplayDlg::Draw()
{
    if (!IsReady() || !m_pCloud)
        return;
    UpdateLabels();
    // Saves the depth, lighting, point size and colour state changed below; every way out from
    // here must pass glPopAttrib, or the changes leak into the other drawing.
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_POINT_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    // With lighting on, the colours set here would not appear as they are.
    glDisable(GL_LIGHTING);
    glPointSize(CloudPointSize());
    ComputeColours(m_vColours);
    orvena::analysis::DrawColouredPoints(*m_pCloud, m_vColours.data());
    if (m_bPicked) {
        const float spacing = m_pCloud->GetAveragePointDistance();
        if (!m_vNeighbours.empty() && spacing > 0.0f) {
            // Scaled by the point spacing, so that the normals stay readable in dense and in
            // sparse clouds alike.
            const float length = NormalLengthFactor * spacing;
            glColor3f(NormalColour[0], NormalColour[1], NormalColour[2]);
            glBegin(GL_LINES);
            for (const CORVAPt* p : m_vNeighbours) {
                glVertex3f(p->x, p->y, p->z);
                glVertex3f(p->x + length * p->nx, p->y + length * p->ny, p->z + length * p->nz);
            }
            glEnd();
        }
        glPointSize(PickedPointSize());
        glColor3f(PickColour[0], PickColour[1], PickColour[2]);
        glBegin(GL_POINTS);
        glVertex3fv(m_fPicked);
        glEnd();
    }
    glPopAttrib();
}

bool CQRXConfValDisplayDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    // On false the six values are left untouched, so the caller must not use them.
    if (!IsReady() || !m_pCloud)
        return false;
    m_pCloud->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}
