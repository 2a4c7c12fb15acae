/*
 * Keeps two angles, their edit fields and sliders, and a red curve on the shape in step, and on OK
 * turns that curve into a reduced mesh. Field and slider events enter through OnCommand, are
 * clamped and compared with the stored angle, and a real change goes through SetAngle, which
 * recomputes the curve and redraws the views. OnOK takes the curve as it stands and does not run
 * the finder again. A null m_pShape switches the tool off: no curve is found, nothing is drawn and
 * OK only closes the window.
 */
#include "restorations/crownbridge/CTovak_AngleDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_Main.h"
#include "restorations/crownbridge/CTovak_SmoothShape.h"

namespace {

constexpr uint32_t Red = 0x0000FFu;   // red in the low byte

}   // namespace

CTovak_AngleDlg::CTovak_AngleDlg(int toothType, CObjTriMesh* shape, CObjTriMesh* coping, const float buccal[3],
                                 const float occlusal[3], float distance, int vertical, int horizontal)
    : CInteractionDlg(IDD),
      m_nToothType(toothType),
      m_pShape(shape),
      m_pCoping(coping),
      m_fBuccal{buccal[0], buccal[1], buccal[2]},
      m_fOcclusal{occlusal[0], occlusal[1], occlusal[2]},
      m_fDistance(distance),
      m_nVertical(vertical),
      m_nHorizontal(horizontal)
{
    m_Curve.SetDisplayMode(5);
    m_Curve.SetPointSize(2.0f);
    m_Curve.SetColor(Red);
    m_Curve.m_cDrawFlags |= 2 | 4;
    if (shape)
        SetObjectList({shape});
    TurnViewToBuccal();
}

CTovak_AngleDlg::~CTovak_AngleDlg() = default;

void CTovak_AngleDlg::TurnViewToBuccal()
{
    // The document's active view comes first, the dialog's own view is the fallback; with neither,
    // the camera stays as it is.
    CORVAView* view = m_pDoc && m_pDoc->GetViewSet() ? m_pDoc->GetViewSet()->GetActiveView() : nullptr;
    if (!view)
        view = m_pView;
    if (!view)
        return;
    const CORVAMathCore math;
    float right[3], up[3];
    math.CrossProduct(m_fOcclusal, m_fBuccal, right);
    // Occlusal and buccal need not be exactly perpendicular, which would make the cross product
    // shorter than 1. The up vector needs no such step, being the product of two perpendicular
    // unit vectors. Example: occlusal (0,0,1) and buccal (0,1,0) give right (-1,0,0) and up
    // (0,0,1).
    math.Normalize(right[0], right[1], right[2]);
    math.CrossProduct(m_fBuccal, right, up);
    view->SetViewAxes(right, up, m_fBuccal);
}

int CTovak_AngleDlg::ClampAngle(int value, int maximum) { return std::clamp(value, 0, maximum); }

// Reads the leading whole number and ignores what follows: "45.9" gives 45, while "abc" or an
// empty field gives INT_MIN. Callers must test for INT_MIN before clamping, or it would turn into
// 0.
int CTovak_AngleDlg::ParseAngle(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return INT_MIN;   // no integer: the caller keeps its angle
    // The lower bound stops one short of INT_MIN, so that a huge negative entry is not mistaken
    // for "no number"; the caller then clamps it to 0.
    return static_cast<int>(std::clamp<long>(value, INT_MIN + 1L, INT_MAX));
}

bool CTovak_AngleDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* window = GetWindow();
    window->SetCaption(Caption);
    window->SetSliderRange(IDC_VERTICAL_SLIDER, 0, MaxVertical);
    window->SetSliderRange(IDC_HORIZONTAL_SLIDER, 0, MaxHorizontal);
    // The constructor stores the angles unchecked, so a vertical angle of 200 becomes 180 here,
    // before the controls and the first curve use it.
    m_nVertical = ClampAngle(m_nVertical, MaxVertical);
    m_nHorizontal = ClampAngle(m_nHorizontal, MaxHorizontal);
    window->SetSliderPos(IDC_VERTICAL_SLIDER, m_nVertical);
    window->SetSliderPos(IDC_HORIZONTAL_SLIDER, m_nHorizontal);
    window->SetItemText(IDC_VERTICAL_EDIT, std::to_string(m_nVertical));
    window->SetItemText(IDC_HORIZONTAL_EDIT, std::to_string(m_nHorizontal));
    UpdateTransitionCurve();
    return true;
}

void CTovak_AngleDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode == NotifyKillFocus && id == IDC_VERTICAL_EDIT)
        OnKillFocusVertical();
    else if (notifyCode == NotifyKillFocus && id == IDC_HORIZONTAL_EDIT)
        OnKillFocusHorizontal();
    else if (notifyCode == NotifyScroll && (id == IDC_VERTICAL_SLIDER || id == IDC_HORIZONTAL_SLIDER))
        OnHScroll(id);
}

// The reference must be to m_nVertical or m_nHorizontal, since UpdateTransitionCurve reads those
// members; hence the assignment comes first. The value is expected to be clamped already. The two
// flags let a caller leave out the control that already shows the value.
void CTovak_AngleDlg::SetAngle(int& stored, int value, int editId, int sliderId, bool writeField, bool moveSlider)
{
    stored = value;
    if (writeField)
        GetWindow()->SetItemText(editId, std::to_string(value));
    if (moveSlider)
        GetWindow()->SetSliderPos(sliderId, value);
    UpdateTransitionCurve();
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CTovak_AngleDlg::OnKillFocusVertical()
{
    if (!GetWindow())
        return;
    const int parsed = ParseAngle(GetWindow()->GetItemText(IDC_VERTICAL_EDIT));
    // With 110 stored, "abc" keeps 110 and "200" becomes 180.
    const int value = parsed == INT_MIN ? m_nVertical : ClampAngle(parsed, MaxVertical);
    if (value == m_nVertical) {
        // The text is written back even when the angle is unchanged, so that unreadable or
        // out-of-range input does not stay in the field. The finder is not run.
        GetWindow()->SetItemText(IDC_VERTICAL_EDIT, std::to_string(m_nVertical));
        return;
    }
    SetAngle(m_nVertical, value, IDC_VERTICAL_EDIT, IDC_VERTICAL_SLIDER, true, true);
}

void CTovak_AngleDlg::OnKillFocusHorizontal()
{
    if (!GetWindow())
        return;
    const int parsed = ParseAngle(GetWindow()->GetItemText(IDC_HORIZONTAL_EDIT));
    // Works as for the vertical field, but with the limit 90: "120" becomes 90.
    const int value = parsed == INT_MIN ? m_nHorizontal : ClampAngle(parsed, MaxHorizontal);
    if (value == m_nHorizontal) {
        GetWindow()->SetItemText(IDC_HORIZONTAL_EDIT, std::to_string(m_nHorizontal));
        return;
    }
    SetAngle(m_nHorizontal, value, IDC_HORIZONTAL_EDIT, IDC_HORIZONTAL_SLIDER, true, true);
}

void CTovak_AngleDlg::OnHScroll(int sliderId)
{
    if (!GetWindow())
        return;
    const bool vertical = sliderId == IDC_VERTICAL_SLIDER;
    if (!vertical && sliderId != IDC_HORIZONTAL_SLIDER)
        return;
    int& stored = vertical ? m_nVertical : m_nHorizontal;
    const int position = ClampAngle(GetWindow()->GetSliderPos(sliderId), vertical ? MaxVertical : MaxHorizontal);
    // Scroll notifications that leave the position unchanged end here, which spares a finder run
    // and a redraw.
    if (position == stored)
        return;
    // The slider is not moved again, as it is the source of the value.
    SetAngle(stored, position, vertical ? IDC_VERTICAL_EDIT : IDC_HORIZONTAL_EDIT, sliderId, true, false);
}

void CTovak_AngleDlg::UpdateTransitionCurve()
{
    // Cleared before the shape is tested, so that without a shape no points of an earlier curve
    // remain.
    m_Curve.m_vPoints.clear();
    ++m_nCurveUpdates;
    if (!m_pShape)
        return;
    CTovak_FindRedArea finder;
    const float h = static_cast<float>(m_nHorizontal), v = static_cast<float>(m_nVertical);
    // Both angles are floats, passed horizontal first; swapping them would still compile.
    if (m_nToothType != 0)
        finder.FindReductionAreaMolar(*m_pShape, m_fBuccal, m_fOcclusal, h, v, m_Curve);
    else
        finder.FindReductionAreaFront(*m_pShape, m_fBuccal, m_fOcclusal, h, v, m_Curve);
    // The box depends on the points, so it is computed only after the finder has written them.
    m_Curve.ComputeBoundingBox();
}

void CTovak_AngleDlg::Draw() { DrawTool(); }

void CTovak_AngleDlg::DrawTool()
{
    if (!m_pShape)
        return;
    glEnable(GL_DEPTH_TEST);
    m_pShape->Draw(1, 0);
    // The tracking mode is chosen before it is enabled, so that glColor3f changes just the ambient
    // and diffuse material. Disabling it after the curve keeps later colour calls from altering
    // materials.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1.0f, 0.0f, 0.0f);
    m_Curve.Draw(1, 0);
    glDisable(GL_COLOR_MATERIAL);
}

namespace {

void EndWithReady(CORVAApp* app)
{
    if (app)
        app->SetProgress(0);
    orvena::platform::Status().SetText(0, "Ready");
}

}   // namespace

void CTovak_AngleDlg::OnOK()
{
    if (m_pShape) {
        CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
        CTovak_Main main;
        auto result = std::make_unique<CObjTriMesh>();
        // Zero means success in both steps. Smoothing runs only on a successful reduction, and its
        // own result then decides whether the shape is replaced. On failure the unique_ptr frees
        // the unfinished mesh and the document's shape stays in place.
        int done = main.PartlyReduce(*m_pShape, m_pCoping, m_Curve, *result, m_fDistance);
        if (done == 0) {
            CTovak_SmoothShape smoothing;
            done = smoothing.SmoothAndProject(*result, *m_pShape, m_pCoping, SmoothLimit, SmoothIterations);
        }
        EndWithReady(app);
        if (done != 0) {
            orvena::platform::Ui().Message(CTovak_Main::OffsetFailedMessage);
        } else {
            CObjTriMesh* shape = m_pShape;
            m_pShape = nullptr;   // replaced: the document may delete it
            // The list is emptied before the replacement too, so that it does not keep a pointer
            // to the old shape.
            SetObjectList({});
            // Ownership of the new mesh leaves the unique_ptr here, so result is empty from now
            // on.
            main.ReplaceShape(*shape, result.release(), CTovak_Main::ReducedCopingName);
            if (m_pDoc)
                m_pDoc->UpdateAllViews(1);
        }
    }
    DestroyWindow();
}

void CTovak_AngleDlg::PostNcDestroy()
{
    // Done before the base class finishes the teardown, while the document is still reached
    // through this object.
    if (m_pDoc && m_pDoc->GetViewSet())
        m_pDoc->GetViewSet()->SetHiddenObject(-1);
    CInteractionDlg::PostNcDestroy();
}
