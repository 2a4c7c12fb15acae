/*
 * Lets the user pick two points of a closed contour and writes a border thickness into the points
 * between them. Opening hides the contour and its local curves and starts the picking; the second
 * pick ends it, enables both OK buttons and has the shorter section chosen. From then on the tags
 * of the two entries in m_PickedPoints are the section's ends a and b, read forward from a to b by
 * drawing and OK alike, so swapping them selects the other half of the curve. The ends made here
 * go through DestroyWindow, and PostNcDestroy shows the curves again and hands the accepted flag
 * to the owner.
 */
#include "tray/wizard/CKerbixAlterBorderDlg.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "objects/DrawColours.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

namespace {

constexpr int kPickString = 440;
constexpr int kInvalidString = 442;
constexpr const char* kContourName = "TrayBoundaryCurve";
constexpr const char* kLocalCurveName = "TrayLocBoundaryCurve";
constexpr const char* kStoredKey = "DefAlterBorderVal";
constexpr int kEarlierEndPixels = 7;
// Normal y from this value on marks the end of a section thinned earlier.
constexpr float kEndMark = 0.9f;
constexpr float kSectionColour[3] = {0.0f, 1.0f, 0.1f};
constexpr float kEarlierEndColour[3] = {0.0f, 0.1f, 1.0f};

// "%f" as the field is read; a text that is no finite number (also "nan"
// and "inf", which "%f" takes) is refused.
bool ReadThickness(const std::string& text, float& value)
{
    return NumericLocale::ParseFloat(text, value) && std::isfinite(value);
}

void SetLocalCurvesVisible(CORVADoc* doc, int visible)
{
    // PostNcDestroy calls this without checking the document, so null has to be accepted here.
    if (!doc)
        return;
    std::vector<CORVAObject*> locals;
    doc->GetObjects().CollectByName(kLocalCurveName, locals);
    for (CORVAObject* curve : locals)
        curve->SetVisible(visible);
}

}   // namespace

CKerbixAlterBorderDlg::CKerbixAlterBorderDlg() : CCurveSectionToolDlg(Template) {}

CKerbixAlterBorderDlg::~CKerbixAlterBorderDlg() = default;

CKerbixAlterBorderDlg* CKerbixAlterBorderDlg::Open(CInteractionDlg* owner)
{
    auto* tool = new CKerbixAlterBorderDlg;
    // OnInitDialog may already end the tool inside this call, so only the returned pointer may be
    // used afterwards, not `tool`.
    return OpenStepTool(tool, owner, tool->m_pEnded, Template);
}

// ---- the dialog ----------------------------------------------------------------------------

bool CKerbixAlterBorderDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    Reposition();
    CToolWindow* window = GetWindow();
    const CORVASettings* s = m_pApp ? &m_pApp->m_Settings : nullptr;
    // A nonzero setting proposes the stored value, but OnOK stores a new one only when the setting
    // is exactly 1.
    const float proposed = s && s->m_nStoreDimensions != 0 ? s->m_fDefAlterBorderVal : DefaultThickness;
    window->SetItemText(IdThickness, NumericLocale::Format("%.3f", static_cast<double>(proposed)));

    m_pBoundaryCurve = m_pDoc ? dynamic_cast<CObjPtCloud*>(m_pDoc->GetObjects().FindByName(kContourName)) : nullptr;
    // Without a contour there is nothing to thin: the end comes at once and
    // is no acceptance. The object may be gone after DestroyWindow.
    if (!m_pBoundaryCurve || m_pBoundaryCurve->GetNumPoints() == 0) {
        // Cleared before DestroyWindow so that PostNcDestroy leaves the visibility of an empty
        // contour alone.
        m_pBoundaryCurve = nullptr;
        DestroyWindow();
        return true;
    }
    // Picks go to the contour alone; the tool draws it itself.
    objects.push_back(m_pBoundaryCurve);
    m_pBoundaryCurve->SetVisible(0);
    SetLocalCurvesVisible(m_pDoc, 0);

    window->EnableControl(IDOK, false);
    if (m_pApp)
        m_pApp->SetStatusText(Text(kPickString, "LMB to pick"), 1);
    m_bDrawingOff = false;
    // The picks follow: they paint over the frame kept now.
    RedrawAllViews(true);
    return true;
}

void CKerbixAlterBorderDlg::OnOK()
{
    // The wizard's command reaches this method without the OK button, so the number of picks is
    // checked here as well as through the button's state.
    CToolWindow* window = GetWindow();
    if (!window || !m_pBoundaryCurve || m_PickedPoints.GetNumPoints() != 2)
        return;
    float t = 0.0f;
    if (!ReadThickness(window->GetItemText(IdThickness), t)) {
        orvena::platform::Ui().Message(Text(kInvalidString, "Invalid parameters!"));
        return;
    }
    // The tags are the curve indices stored by OnObjectPicked; the hit positions play no part in
    // what is thinned.
    ApplyThickness(*m_pBoundaryCurve, m_PickedPoints.m_vPoints[0].tag, m_PickedPoints.m_vPoints[1].tag, t);
    if (m_pApp && m_pApp->m_Settings.m_nStoreDimensions == 1) {
        m_pApp->m_Settings.m_fDefAlterBorderVal = t;
        // Written with English number format so that the stored text does not depend on the user's
        // locale: 1.5 is kept as "1.500000".
        orvena::platform::Profile().WriteString(CORVASettings::TraySection, kStoredKey,
                                                NumericLocale::FormatIn(NumericLocale::English, "%f",
                                                                        static_cast<double>(t)));
    }
    // Has to be set before DestroyWindow, because PostNcDestroy reads it for the owner.
    m_bAccepted = true;
    DestroyWindow();
}

void CKerbixAlterBorderDlg::OnCancel() { DestroyWindow(); }

void CKerbixAlterBorderDlg::PostNcDestroy()
{
    SetLocalCurvesVisible(m_pDoc, 1);
    if (m_pBoundaryCurve)
        m_pBoundaryCurve->SetVisible(1);
    m_bDrawingOff = true;
    EndInteraction();
    RedrawAllViews();
    // Comes last: the tool may no longer exist once it is handed back.
    HandBackStepTool(this, m_pEnded, ToolCode, m_bAccepted ? 1 : 0);
}

void CKerbixAlterBorderDlg::HandleToolCommand(int code, const std::string& text)
{
    switch (code) {
    case CommandOk:
        // The text goes through the field so that OnOK reads and checks it in the same way as a
        // typed one.
        if (CToolWindow* window = GetWindow())
            window->SetItemText(IdThickness, text);
        OnOK();
        break;
    case CommandCancel:
        DestroyWindow();
        break;
    default:
        break;
    }
}

bool CKerbixAlterBorderDlg::HandleCommandWithoutText(int code)
{
    // OK without a text takes the thickness the field holds.
    if (code != CommandOk)
        return false;
    OnOK();
    return true;
}

// ---- the views' protocol -------------------------------------------------------------------

void CKerbixAlterBorderDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int /*elementIndex*/,
                                           const float hitPoint[3], int /*flags*/)
{
    // Only a point of the contour can end a section; a third pick has no
    // place (picking is off once two are there).
    if (!IsCurvePoint(m_pBoundaryCurve, object, pointIndex) || m_PickedPoints.GetNumPoints() >= 2)
        return;
    // The tag keeps the index of the point on the contour, which the section logic works with.
    m_PickedPoints.AddPoint(CORVAPt::At(hitPoint, pointIndex));
    if (m_PickedPoints.GetNumPoints() == 2) {
        pickMode = PickModeNone;
        if (m_pView)
            m_pView->EndInteractionMode(false);
        if (CToolWindow* window = GetWindow())
            window->EnableControl(IDOK, true);
        if (CToolWindow* wizard = parentTool ? parentTool->GetWindow() : nullptr)
            wizard->EnableControl(IdWizardOk, true);
        ChooseShorterSection(*m_pBoundaryCurve);
    }
    // The tool draws the contour, the section and the picks itself.
    RedrawToolOverlay();
}

void CKerbixAlterBorderDlg::OnLButtonDblClk(int /*keyFlags*/, int /*x*/, int /*y*/) { FlipSegment(); }

// ---- the section ---------------------------------------------------------------------------

bool CKerbixAlterBorderDlg::InSection(int count, int a, int b, int k)
{
    if (a < 0 || b < 0 || k < 0 || count <= 0)
        return false;
    // Forward distances from a: k lies in the section when it is reached no
    // later than b.
    const int toK = ((k - a) % count + count) % count;
    // The modulo lets a section run over the end of the array. With count 10, a = 8 and b = 2, toB
    // is 4: k = 9 gives 1 and is inside, k = 5 gives 7 and is outside. With a = b only that one
    // point is inside.
    const int toB = ((b - a) % count + count) % count;
    return toK <= toB;
}

void CKerbixAlterBorderDlg::ApplyThickness(CObjPtCloud& curve, int a, int b, float t)
{
    const int count = curve.GetNumPoints();
    // The range check also guarantees that the loop below ends, since an index b outside the curve
    // would never be reached.
    if (count == 0 || a < 0 || b < 0 || a >= count || b >= count)
        return;
    // Walks forward and stops before b: with count 10, a = 8 and b = 1 it writes 8, 9 and 0. End
    // marks of earlier sections lying inside are wiped on the way.
    for (int i = a; i != b; i = (i + 1) % count) {
        CORVAPt& p = curve.m_vPoints[static_cast<size_t>(i)];
        p.nx = t;
        p.ny = 0.0f;
        p.nz = 0.0f;
    }
    // Done after the loop, which has just cleared ny at a. With a = b the loop does nothing and
    // this alone writes the point.
    for (const int end : {a, b}) {
        CORVAPt& p = curve.m_vPoints[static_cast<size_t>(end)];
        p.nx = t;
        p.ny = 1.0f;
        p.nz = 0.0f;
    }
}

// ---- drawing -------------------------------------------------------------------------------

void CKerbixAlterBorderDlg::Draw()
{
    CORVAView* view = PaintingView();
    if (m_bDrawingOff || !view || !m_pBoundaryCurve)
        return;
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    if (m_PickedPoints.GetNumPoints() == 2)
        DrawBoundaryCurve(m_PickedPoints.m_vPoints[0].tag, m_PickedPoints.m_vPoints[1].tag);
    else
        DrawBoundaryCurve(-1, -1);
    DrawPickMarkers(*view);
    glDisable(GL_COLOR_MATERIAL);
}

void CKerbixAlterBorderDlg::DrawBoundaryCurve(int a, int b)
{
    CORVAView* view = PaintingView();
    if (!view || !m_pBoundaryCurve)
        return;
    const CObjPtCloud& curve = *m_pBoundaryCurve;
    const int count = curve.GetNumPoints();
    if (count == 0)
        return;
    if (!glIsEnabled(GL_DEPTH_TEST))
        glClear(GL_DEPTH_BUFFER_BIT);
    // Converted from pixels at each drawing, so the curve keeps its width on the screen at any
    // zoom.
    const float radius = view->PixelsToWorldLength(static_cast<int>(curve.GetPointSize()));
    float base[3];
    orvena::objects::ObjectColourToRgb(curve.GetColor(), base);
    std::vector<uint8_t> inSection(static_cast<size_t>(count), 0);
    for (int k = 0; k < count; ++k)
        inSection[static_cast<size_t>(k)] = InSection(count, a, b, k) ? 1 : 0;
    const auto position = [&curve](int k, float xyz[3]) {
        const CORVAPt& p = curve.m_vPoints[static_cast<size_t>(k)];
        xyz[0] = p.x;
        xyz[1] = p.y;
        xyz[2] = p.z;
    };
    for (int k = 0; k < count; ++k) {
        float p[3];
        position(k, p);
        glColor3fv(inSection[static_cast<size_t>(k)] ? kSectionColour : base);
        view->DrawSphere(p, radius, true);
    }
    for (int k = 0; k < count; ++k) {
        // The last point is joined to the first, as the curve is closed. A piece takes the section
        // colour only when both of its ends lie in the section.
        const int next = (k + 1) % count;
        float p[3], q[3];
        position(k, p);
        position(next, q);
        glColor3fv(inSection[static_cast<size_t>(k)] && inSection[static_cast<size_t>(next)] ? kSectionColour : base);
        view->DrawCylinder(p, q, radius, true);
    }
    const float endRadius = view->PixelsToWorldLength(kEarlierEndPixels);
    glColor3fv(kEarlierEndColour);
    for (int k = 0; k < count; ++k) {
        // Earlier ends inside the current section are left out, because OK would overwrite their
        // marks.
        if (inSection[static_cast<size_t>(k)] || curve.m_vPoints[static_cast<size_t>(k)].ny < kEndMark)
            continue;
        float p[3];
        position(k, p);
        view->DrawSphere(p, endRadius, true);
    }
}
