/*
 * Shows undercut values as a colour plot over a private copy of the point cloud or mesh it is
 * given. SetData must come first: it stores the copy, the line and one flag and value per point.
 * OnInitDialog then hides the source object, computes the scale and switches drawing on. After
 * that the views call Draw and GetExtent, while control changes arrive through OnCommand, alter
 * the point size or the ignore setting and ask for a redraw. PostNcDestroy switches drawing off,
 * restores the source object's visibility and deletes the dialog.
 */
#include "prepline/dialogs/CPLUndercutDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <utility>

#include "core/CORVAApp.h"
#include "core/NumericLocale.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

constexpr float kBelowColour[3] = {0.0f, 0.5f, 0.5f};
constexpr float kNoUndercutColour[3] = {0.0f, 0.7f, 0.0f};

}   // namespace

CPLUndercutDlg::CPLUndercutDlg() : CInteractionDlg(IDD) { pickMode = PickModeNone; }

CPLUndercutDlg::~CPLUndercutDlg() = default;

bool CPLUndercutDlg::SetData(CORVAObject* object, const CORVAObject& work, const CObjPtCloud& line,
                             std::vector<uint8_t> flags, std::vector<float> values)
{
    const auto* mesh = dynamic_cast<const CObjTriMesh*>(&work);
    const auto* cloud = dynamic_cast<const CObjPtCloud*>(&work);
    if (!mesh && !cloud)
        return false;
    // The type test comes before the first assignment, so a refused object leaves the members
    // untouched.
    m_pSource = object;
    m_Line = line;
    m_Line.SetDisplayMode(dispPolyline);
    m_Line.SetPointSize(3.0f);
    m_Line.m_cDrawFlags |= CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres;

    const size_t count = static_cast<size_t>(mesh ? mesh->GetNumPoints() : cloud->GetNumPoints());
    m_vValues = std::move(values);
    m_vFlags = std::move(flags);
    // DrawOverlay indexes both arrays by point number without a check, so their lengths must equal
    // the point count. With 100 points and 98 values, the last two points get value 0.
    m_vValues.resize(count, 0.0f);
    m_vFlags.resize(count, 0);

    // Both are cleared first so that at most one copy exists: GetObjectCopy and DrawOverlay choose
    // by which pointer is set, not by m_nCopyKind.
    m_pCloudCopy.reset();
    m_pMeshCopy.reset();
    if (mesh) {
        m_pMeshCopy = std::make_unique<CObjTriMesh>(*mesh);
        m_nCopyKind = copyMesh;
    } else {
        m_pCloudCopy = std::make_unique<CObjPtCloud>(*cloud);
        m_nCopyKind = copyCloud;
    }
    return true;
}

const CORVAObject* CPLUndercutDlg::GetObjectCopy() const
{
    if (m_pMeshCopy)
        return m_pMeshCopy.get();
    return m_pCloudCopy.get();
}

void CPLUndercutDlg::RedrawViews(int hint)
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(hint);
}

void CPLUndercutDlg::ShowPointSize()
{
    if (CToolWindow* w = GetWindow())
        w->SetItemText(IDC_POINT_SIZE, NumericLocale::Format("%d", m_nPointSize));
}

bool CPLUndercutDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    // Has to agree with the box checked below, because UpdateScale and UndercutColor read this
    // member and not the control.
    m_nIgnoreBelow = 1;
    if (CToolWindow* w = GetWindow()) {
        w->SetCaption(Caption);
        w->SetSliderRange(IDC_SLIDER, MinPointSize, MaxPointSize);
        w->SetCheck(IDC_IGNORE_BELOW, 1);
        ShowPointSize();
        w->SetSliderPos(IDC_SLIDER, m_nPointSize);
    }
    if (m_pSource) {
        // Read before hiding, since PostNcDestroy gives this value back.
        m_nSourceVisible = m_pSource->GetVisible();
        m_pSource->SetVisible(0);
    }
    // DrawOverlay and GetExtent do nothing until this is 1, and the colours depend on the scale,
    // so both steps precede the first redraw.
    m_nDrawing = 1;
    UpdateScale();
    RedrawViews(0);
    return true;
}

void CPLUndercutDlg::UpdateScale()
{
    // Starting from 0 means negative values cannot pull the scale below zero; with no counted
    // point the maximum is 0.
    float maximum = 0.0f;
    for (size_t i = 0; i < m_vValues.size(); ++i) {
        if (m_nIgnoreBelow == 1 && !(m_vFlags[i] & 1))
            continue;
        maximum = std::max(maximum, m_vValues[i]);
    }
    m_fScaleMax = maximum;
    if (CToolWindow* w = GetWindow()) {
        // The labels mark the quarters of the scale: a maximum of 2 gives 0.5, 1, 1.5 and 2.
        const std::pair<int, float> labels[] = {{IDC_LABEL_1, 0.25f},
                                                {IDC_LABEL_2, 0.5f},
                                                {IDC_LABEL_3, 0.75f},
                                                {IDC_LABEL_4, 1.0f}};
        for (const auto& [id, share] : labels)
            w->SetItemText(id, NumericLocale::Format("%.4f", static_cast<double>(share * maximum)));
    }
}

CPLUndercutDlg::Colour CPLUndercutDlg::UndercutColor(uint8_t flag, float value) const
{
    // Tested before the value, so an ignored point keeps this colour even with a large undercut;
    // UpdateScale left it out of the maximum.
    if (!(flag & 1) && m_nIgnoreBelow == 1)
        return {kBelowColour[0], kBelowColour[1], kBelowColour[2]};
    // Exactly zero gets a darker green than the low end of the scale, which keeps "none" apart
    // from a very small undercut.
    if (value == 0.0f)
        return {kNoUndercutColour[0], kNoUndercutColour[1], kNoUndercutColour[2]};
    // Red rises over the lower half, then green falls over the upper. With a maximum of 2, half is
    // 1: value 0.5 gives (0.5, 1, 0), value 1 gives (1, 1, 0) and value 2 gives (1, 0, 0).
    const float half = 0.5f * m_fScaleMax;
    // The channels stay within 0..1 for values outside the scale (negative
    // ones, and any value while the maximum is 0).
    if (value < half)
        return {half > 0.0f ? std::max(0.0f, value / half) : 0.0f, 1.0f, 0.0f};
    const float rise = half > 0.0f ? (value - half) / half : 1.0f;
    return {1.0f, std::max(0.0f, std::min(1.0f, 1.0f - rise)), 0.0f};
}

void CPLUndercutDlg::SetUndercutColor(uint8_t flag, float value) const
{
    const Colour c = UndercutColor(flag, value);
    glColor3f(c[0], c[1], c[2]);
}

void CPLUndercutDlg::Draw() { DrawOverlay(); }

void CPLUndercutDlg::DrawOverlay()
{
    if (m_nDrawing != 1)
        return;
    // The plot colours reach the surface whatever lighting the view left on:
    // the mesh is shaded in them, the points take them as they are. The
    // tracking mode is set before tracking starts, so that the current colour
    // never flows into a material parameter the views keep (the ambient one
    // of the default mode).
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glEnable(GL_DEPTH_TEST);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    if (m_pCloudCopy) {
        glDisable(GL_LIGHTING);
        // The slider value is added to the application's default size: a default of 2 and a slider
        // at 3 draw points of size 5.
        const float base = m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f;
        glPointSize(base + static_cast<float>(m_nPointSize));
        const std::vector<CORVAPt>& points = m_pCloudCopy->m_vPoints;
        glBegin(GL_POINTS);
        for (size_t i = 0; i < points.size(); ++i) {
            SetUndercutColor(m_vFlags[i], m_vValues[i]);
            glVertex3f(points[i].x, points[i].y, points[i].z);
        }
        glEnd();
    } else if (m_pMeshCopy) {
        const std::vector<CORVAPt>& points = m_pMeshCopy->m_vPoints;
        const int n = static_cast<int>(points.size());
        glBegin(GL_TRIANGLES);
        for (const CORVAMeshTri& t : m_pMeshCopy->m_vTriangles) {
            const int corners[3] = {t.i0, t.i1, t.i2};
            // A triangle with a corner index outside the point array is skipped whole, as the
            // index is used below on the points, flags and values.
            if (std::any_of(corners, corners + 3, [n](int v) { return v < 0 || v >= n; }))
                continue;
            for (int v : corners) {
                const auto k = static_cast<size_t>(v);
                // Colour and normal go before the vertex, because glVertex3f takes whichever are
                // current.
                SetUndercutColor(m_vFlags[k], m_vValues[k]);
                glNormal3f(points[k].nx, points[k].ny, points[k].nz);
                glVertex3f(points[k].x, points[k].y, points[k].z);
            }
        }
        glEnd();
    }
    glPopAttrib();
    // The pop has brought back the views' own lighting state, so colour tracking is set up again
    // to let the yellow reach the line if it is lit.
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1.0f, 1.0f, 0.0f);
    m_Line.Draw(1, 0);
    glDisable(GL_COLOR_MATERIAL);
}

bool CPLUndercutDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    const CORVAObject* copy = GetObjectCopy();
    if (m_nDrawing != 1 || !copy)
        return false;
    copy->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

void CPLUndercutDlg::OnSliderMoved()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const int position = w->GetSliderPos(IDC_SLIDER);
    if (position == m_nPointSize)
        return;
    m_nPointSize = position;
    ShowPointSize();
    RedrawViews(1);
}

void CPLUndercutDlg::OnPointSizeLeft()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    int typed = 0;
    // Text that is no number or lies outside 1 to 10 changes nothing: after the message the box
    // shows the size still in use.
    if (!NumericLocale::ParseInt(w->GetItemText(IDC_POINT_SIZE), typed) || typed < MinPointSize ||
        typed > MaxPointSize) {
        orvena::platform::Ui().Message(PointSizeMessage, orvena::platform::MsgButtons::Ok);
        ShowPointSize();
        return;
    }
    if (typed == m_nPointSize)
        return;
    // Stored before the slider moves, so OnSliderMoved would find no difference if it ran for this
    // position.
    m_nPointSize = typed;
    w->SetSliderPos(IDC_SLIDER, m_nPointSize);
    RedrawViews(1);
}

void CPLUndercutDlg::OnIgnoreBelowClicked()
{
    if (CToolWindow* w = GetWindow())
        m_nIgnoreBelow = w->GetCheck(IDC_IGNORE_BELOW) == 1 ? 1 : 0;
    // The maximum depends on which points count, so it is recomputed before the redraw uses it.
    UpdateScale();
    RedrawViews(1);
}

void CPLUndercutDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_SLIDER && notifyCode == NotifyScroll)
        OnSliderMoved();
    else if (id == IDC_POINT_SIZE && notifyCode == NotifyKillFocus)
        OnPointSizeLeft();
    else if (id == IDC_IGNORE_BELOW && notifyCode == NotifyClicked)
        OnIgnoreBelowClicked();
}

void CPLUndercutDlg::PostNcDestroy()
{
    // Cleared first so that the redraw below finds no overlay and no extent from this dialog.
    m_nDrawing = 0;
    if (m_pSource)
        m_pSource->SetVisible(m_nSourceVisible);
    m_pCloudCopy.reset();
    m_pMeshCopy.reset();
    RedrawViews(0);
    // The status bar keeps its texts: the base is left out of this step.
    DetachIfAttached();
    // Has to stay last: the object is gone afterwards and no member may be touched.
    DeleteSelf();
}
