/*
 * Computes one squared thickness per triangle of a chosen cloud and marks the triangles that fall
 * between two limits. OnInitDialog fills the list and selects the first entry, SelectObject leads
 * to state 1 and Calculate to state 2, where the limit fields and sliders start to act. Fields and
 * sliders write the same two limit members and echo them as text, which MarkedTriangles parses
 * back. Draw and OnOK both take their triangles from MarkedTriangles, so the copy matches what is
 * shown red. Roots are taken only for the info text.
 */
#include "registration/features/CWallThicknessDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace {

using Tool = CWallThicknessDlg;

constexpr const char* DefaultThreshold = "10";
// Usable only in state 2. OK is in the list, so it stays disabled until a thickness has been
// computed.
constexpr int LimitControls[] = {Tool::IDC_MAX_SLIDER, Tool::IDC_MAX, Tool::IDC_MIN_SLIDER, Tool::IDC_MIN,
                                 CInteractionDlg::IDOK};

std::string FloatText(double value) { return NumericLocale::Format("%f", value); }

// Gives each copied triangle three new points, so the source cloud keeps its own. Two triangles
// that share an edge arrive as six points with two coincident pairs, which OnOK then has merged.
void CopyTriangle(CObjTriangCloud& scratch, const CSTLDuplexTriangle& source)
{
    CSTLDuplexPoint* corners[3] = {source.pA, source.pB, source.pC};
    CSTLDuplexPoint* copies[3];
    for (int k = 0; k < 3; ++k) {
        copies[k] = new CSTLDuplexPoint(corners[k]->x, corners[k]->y, corners[k]->z);
        scratch.AddPoint(copies[k]);
    }
    auto* triangle = new CSTLDuplexTriangle(copies[0], copies[1], copies[2]);
    triangle->SetNormal(source.nx, source.ny, source.nz);
    scratch.AddTriangle(triangle);
    // The points are new, so each one is linked to just this triangle.
    for (CSTLDuplexPoint* p : copies)
        p->triangles.push_back(triangle);
}

}   // namespace

CWallThicknessDlg::CWallThicknessDlg()
    : CInteractionDlg(IDD), m_pCalc(orvena::registration::CreateWallThicknessCalculator())
{
}

CWallThicknessDlg::~CWallThicknessDlg() = default;

// Looks the object up by id on each call instead of keeping a pointer. The result is null without
// a document, without a choice or when the id is no triangle cloud, so callers test it.
CObjTriangCloud* CWallThicknessDlg::Chosen() const
{
    return m_pDoc && m_nObjectId >= 0 ? dynamic_cast<CObjTriangCloud*>(m_pDoc->m_Objects.FindById(m_nObjectId))
                                      : nullptr;
}

void CWallThicknessDlg::SetHidden(int id)
{
    if (m_pDoc)
        if (CORVAViewSet* views = m_pDoc->GetViewSet())
            views->SetHiddenObject(id);
}

void CWallThicknessDlg::EnableLimits(bool on)
{
    for (const int id : LimitControls)
        GetWindow()->EnableControl(id, on);
}

bool CWallThicknessDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    w->SetCaption(Caption);
    w->ResetContent(IDC_OBJECT);
    // Each entry carries the object's id as item data. SelectObject reads that back, because list
    // positions skip objects of other kinds.
    if (m_pDoc)
        for (CORVAObject* o = m_pDoc->m_Objects.GetFirst(); o; o = o->GetNext())
            if (o->GetKind() == kindTriangCloud)
                w->AddItem(IDC_OBJECT, o->GetDisplayName(), o->GetId());
    w->EnableControl(IDC_THRESHOLD, false);
    w->EnableControl(IDC_CALCULATE, false);
    EnableLimits(false);
    w->SetSliderRange(IDC_MAX_SLIDER, 0, SliderMax);
    w->SetSliderRange(IDC_MIN_SLIDER, 0, SliderMax);
    // Has to precede the selection below, which raises the state to 1.
    m_nState = 0;
    if (w->GetItemCount(IDC_OBJECT) > 0) {
        w->SetCurrentItem(IDC_OBJECT, 0);
        SelectObject(0);
    }
    return true;
}

// The order of the branches is the gate: choosing an object works in any state, calculating needs
// state 1 or 2, and everything after the state test needs a computed result.
void CWallThicknessDlg::OnCommand(int id, int notifyCode)
{
    CToolWindow* w = GetWindow();
    if (id == IDC_OBJECT && notifyCode == NotifySelChange)
        SelectObject(w->GetCurrentItem(IDC_OBJECT));
    else if (id == IDC_CALCULATE && notifyCode == NotifyClicked && m_nState >= 1)
        Calculate();
    else if (m_nState != 2)
        return;
    else if (id == IDC_MAX && notifyCode == NotifyKillFocus) {
        double v = 0.0;
        if (NumericLocale::ParseDouble(w->GetItemText(IDC_MAX), v) && std::isfinite(v))
            SetUpperLimit(static_cast<float>(v));
    } else if (id == IDC_MIN && notifyCode == NotifyKillFocus) {
        double m = 0.0;
        if (NumericLocale::ParseDouble(w->GetItemText(IDC_MIN), m) && std::isfinite(m))
            SetMinimum(static_cast<float>(m));
    } else if (id == IDC_MAX_SLIDER && notifyCode == NotifyScroll)
        OnMaxSlider();
    else if (id == IDC_MIN_SLIDER && notifyCode == NotifyScroll)
        OnMinSlider();
}

// Picking the current entry again returns early and so keeps the threshold and the result. A
// negative index means no selection.
void CWallThicknessDlg::SelectObject(int index)
{
    if (index < 0 || index == m_nIndex)
        return;
    CToolWindow* w = GetWindow();
    m_nIndex = index;
    m_nObjectId = w->GetItemData(IDC_OBJECT, index);
    CObjTriangCloud* cloud = Chosen();
    if (!cloud)
        return;
    SetHidden(m_nObjectId);
    w->SetItemText(IDC_THRESHOLD, DefaultThreshold);
    w->EnableControl(IDC_THRESHOLD, true);
    w->EnableControl(IDC_CALCULATE, true);
    EnableLimits(false);
    // Leaving state 2 stops MarkedTriangles from applying the previous object's values to this
    // cloud.
    m_nState = 1;
    float box[6];
    cloud->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The box holds low and high per axis. Its diagonal bounds any distance inside the cloud:
    // sides 3, 4 and 12 show 13.
    const double dx = box[1] - box[0], dy = box[3] - box[2], dz = box[5] - box[4];
    w->SetItemText(IDC_INFO,
                   NumericLocale::Format("Maximum Wallthickness: %f", std::sqrt(dx * dx + dy * dy + dz * dz)));
    orvena::document::tools::RedrawViews(m_pDoc);
}

// The calculator works on squares, so a threshold of 10 is passed as 100. A negative threshold is
// refused first, since squaring would turn -10 into 100 as well. A refused input leaves the state
// and the earlier result as they are.
void CWallThicknessDlg::Calculate()
{
    CToolWindow* w = GetWindow();
    CObjTriangCloud* cloud = Chosen();
    double t = 0.0;
    if (!cloud || !m_pCalc || !NumericLocale::ParseDouble(w->GetItemText(IDC_THRESHOLD), t) || !std::isfinite(t) ||
        t < 0.0)
        return;
    {
        orvena::platform::WaitCursor wait;
        m_pCalc->Calculate(*cloud, static_cast<float>(t * t));
    }
    // Values that do not cover the triangles are no result to mark with.
    if (static_cast<int>(m_pCalc->GetValues().size()) != cloud->GetNumTriangles()) {
        m_nState = 1;
        EnableLimits(false);
        return;
    }
    EnableLimits(true);
    // Set before SetUpperLimit, which ends with a redraw, and marks exist only in state 2.
    m_nState = 2;
    w->SetItemText(IDC_INFO,
                   NumericLocale::Format("Thinnest Wall: %f   Thickest Wall: %f", std::sqrt(m_pCalc->GetMinValue()),
                                         std::sqrt(m_pCalc->GetMaxValue())));
    // The threshold becomes the first upper limit: 10 gives a range from 0 to 10.
    SetUpperLimit(static_cast<float>(t));
}

// Truncates to whole steps and clamps: in a range of 0 to 10, 2.5 and 2.57 both give 25, and 12
// gives 100. The negated test sends an empty range, and a NaN one, to 0 before the division.
int CWallThicknessDlg::SliderPosition(float value) const
{
    const float span = m_fRangeHigh - m_fRangeLow;
    if (!(span > 0.0f))
        return 0;
    const float p = (value - m_fRangeLow) / span * static_cast<float>(SliderMax);
    return std::clamp(static_cast<int>(p), 0, SliderMax);
}

// Inverse of SliderPosition except for the lost fraction: position 25 in a range of 0 to 10 gives
// 2.5.
float CWallThicknessDlg::SliderValue(int position) const
{
    return m_fRangeLow + (m_fRangeHigh - m_fRangeLow) * static_cast<float>(position) / static_cast<float>(SliderMax);
}

// Rescales both sliders' range to end at v, so for a positive v the upper slider moves to its end.
// The range is set first because SliderPosition divides by it.
void CWallThicknessDlg::SetUpperLimit(float v)
{
    CToolWindow* w = GetWindow();
    m_fRangeLow = 0.0f;
    m_fRangeHigh = v;
    m_fMaxThickness = v;
    // The initial -1 lands here on the first run, which fills the field with 0. Later a minimum of
    // 4 survives a limit of 10 but falls back to 0 at a limit of 3.
    if (m_fMinThickness < 0.0f || m_fMinThickness > v) {
        m_fMinThickness = 0.0f;
        w->SetItemText(IDC_MIN, FloatText(m_fMinThickness));
        w->SetSliderPos(IDC_MIN_SLIDER, SliderPosition(m_fMinThickness));
    }
    w->SetSliderPos(IDC_MAX_SLIDER, SliderPosition(v));
    w->SetItemText(IDC_MAX, FloatText(v));
    orvena::document::tools::RedrawViews(m_pDoc);
}

// With a range of 0 to 10 and a maximum of 6, entering 4 is taken, 8 falls back to 0, and -1 keeps
// the old minimum. The field is rewritten in each case to show the value in force.
void CWallThicknessDlg::SetMinimum(float m)
{
    CToolWindow* w = GetWindow();
    if (m >= m_fRangeLow)
        m_fMinThickness = m > m_fMaxThickness ? m_fRangeLow : m;
    w->SetSliderPos(IDC_MIN_SLIDER, SliderPosition(m_fMinThickness));
    w->SetItemText(IDC_MIN, FloatText(m_fMinThickness));
    orvena::document::tools::RedrawViews(m_pDoc);
}

// Unlike SetUpperLimit this leaves the range alone, so the slider can be moved back up: position
// 60 of 0 to 10 gives 6.
void CWallThicknessDlg::OnMaxSlider()
{
    CToolWindow* w = GetWindow();
    const int maxPos = w->GetSliderPos(IDC_MAX_SLIDER);
    m_fMaxThickness = SliderValue(maxPos);
    w->SetItemText(IDC_MAX, FloatText(m_fMaxThickness));
    // The upper slider pushes the lower one along, which keeps minimum <= maximum. When they meet,
    // nothing is marked, because the upper limit is exclusive.
    if (w->GetSliderPos(IDC_MIN_SLIDER) > maxPos) {
        w->SetSliderPos(IDC_MIN_SLIDER, maxPos);
        m_fMinThickness = SliderValue(maxPos);
        w->SetItemText(IDC_MIN, FloatText(m_fMinThickness));
    }
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CWallThicknessDlg::OnMinSlider()
{
    CToolWindow* w = GetWindow();
    const int maxPos = w->GetSliderPos(IDC_MAX_SLIDER);
    int minPos = w->GetSliderPos(IDC_MIN_SLIDER);
    // Here the moved slider yields instead: with the upper one at 60, dragging to 80 ends at 60.
    if (minPos > maxPos) {
        minPos = maxPos;
        w->SetSliderPos(IDC_MIN_SLIDER, minPos);
    }
    m_fMinThickness = SliderValue(minPos);
    w->SetItemText(IDC_MIN, FloatText(m_fMinThickness));
    orvena::document::tools::RedrawViews(m_pDoc);
}

// The result is either empty or exactly one entry per triangle, so a non-empty one can be indexed
// by triangle number.
std::vector<uint8_t> CWallThicknessDlg::MarkedTriangles() const
{
    std::vector<uint8_t> marked;
    const CObjTriangCloud* cloud = Chosen();
    if (m_nState != 2 || !cloud || !m_pCalc)
        return marked;
    const std::vector<float>& values = m_pCalc->GetValues();
    if (static_cast<int>(values.size()) != cloud->GetNumTriangles())
        return marked;
    // The limits as the fields show them.
    double lo = m_fMinThickness, hi = m_fMaxThickness;
    NumericLocale::ParseDouble(GetWindow()->GetItemText(IDC_MIN), lo);
    NumericLocale::ParseDouble(GetWindow()->GetItemText(IDC_MAX), hi);
    // Squaring the limits avoids a root per triangle. Limits 2 and 5 become 4 and 25: a value of 4
    // is marked, a value of 25 is not.
    const float lo2 = static_cast<float>(lo * lo), hi2 = static_cast<float>(hi * hi);
    marked.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        marked[i] = lo2 <= values[i] && values[i] < hi2 ? 1 : 0;
    return marked;
}

// Stands in for the hidden object: in state 1 the whole cloud appears in its own colour, in state
// 2 the marked triangles turn red.
void CWallThicknessDlg::Draw()
{
    CObjTriangCloud* cloud = Chosen();
    if (m_nState == 0 || !cloud)
        return;
    const std::vector<uint8_t> marked = MarkedTriangles();
    // Red sits in the lowest byte, then green, then blue.
    const uint32_t c = cloud->GetColor();
    const float own[3] = {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                          static_cast<float>((c >> 16) & 0xFF) / 255.0f};
    // Saves what is changed below, so the rest of the view is drawn with its former lighting and
    // colour.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glEnable(GL_LIGHTING);
    // With lighting on, glColor affects the surface only through this.
    glEnable(GL_COLOR_MATERIAL);
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < cloud->GetNumTriangles(); ++i) {
        const CSTLDuplexTriangle* t = cloud->GetTriangle(i);
        if (!marked.empty() && marked[static_cast<size_t>(i)])
            glColor3f(1.0f, 0.1f, 0.1f);
        else
            glColor3f(own[0], own[1], own[2]);
        glNormal3f(t->nx, t->ny, t->nz);
        for (const CSTLDuplexPoint* p : {t->pA, t->pB, t->pC})
            glVertex3f(p->x, p->y, p->z);
    }
    glEnd();
    glPopAttrib();
}

// The marks are taken while the window still exists, because they are read from its fields.
void CWallThicknessDlg::OnOK()
{
    CORVADoc* doc = m_pDoc;
    CObjTriangCloud* source = Chosen();
    const std::vector<uint8_t> marked = MarkedTriangles();
    if (doc && source && m_nState == 2) {
        doc->BeginUndoStep("Wallthickness");
        CObjTriangCloud scratch(0, true);
        for (int i = 0; i < source->GetNumTriangles(); ++i)
            if (marked[static_cast<size_t>(i)])
                CopyTriangle(scratch, *source->GetTriangle(i));
        // No critical triangle: nothing to add.
        if (scratch.GetNumTriangles() > 0) {
            scratch.ComputeBoundingBox();
            scratch.SetMinSideLength(source->GetMinSideLength());
            auto* result = new CObjTriangCloud(0, true);
            // Zero means the merge succeeded. Only then does the document receive the result;
            // otherwise it is deleted here.
            if (CORVASTLStuff().MergeCoincidentPoints(scratch, *result) == 0) {
                doc->AddObject(source, result, 1);
                result->SetStatus("Critical Wall");
                result->SetDisplayMode(ResultDisplayMode);
                result->SetColor(ResultColour);
            } else {
                delete result;
            }
        }
    }
    orvena::document::tools::RedrawViews(doc);
    DestroyWindow();
}

void CWallThicknessDlg::OnCancel() { DestroyWindow(); }

// OK and Cancel both end in DestroyWindow, so the object is shown again here for either way out.
void CWallThicknessDlg::PostNcDestroy()
{
    SetHidden(-1);
    orvena::document::tools::RedrawViews(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}
