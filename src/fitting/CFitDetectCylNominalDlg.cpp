/*
 * Sorts the points of a cloud by their nearest nominal cylinder and fits a new cylinder to each
 * group. OnInitDialog computes one deviation and one nominal index per point; the slider then only
 * moves a threshold over these stored values, which Draw uses for colouring and DetectCylinders
 * for selection. OnOK runs the detection inside an undo step and closes the window. The fitting
 * function is shared by the whole program and can be replaced.
 */
#include "fitting/CFitDetectCylNominalDlg.h"

#include <GL/gl.h>

#include <cmath>
#include <memory>
#include <utility>

#include "core/CORVAPoint.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "fitting/CDetectCylinder.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace {

// Shared by every instance of the dialog; while it is empty, CurrentFit falls back to
// CDetectCylinder.
CFitDetectCylNominalDlg::CylinderFit g_fit;

constexpr uint32_t kCylinderColour = 0x0000FF;

// The installed fit, else the detection's fitting step.
CFitDetectCylNominalDlg::CylinderFit CurrentFit()
{
    if (g_fit)
        return g_fit;
    return [](CObjPointCloud& points, CObjCylinder& cylinder) {
        return CDetectCylinder().FitCylinderObject(points, cylinder);
    };
}

void SetHidden(CORVADoc* doc, int id)
{
    if (!doc)
        return;
    if (CORVAViewSet* views = doc->GetViewSet())
        views->SetHiddenObject(id);
}

}   // namespace

CFitDetectCylNominalDlg::CylinderFit CFitDetectCylNominalDlg::SetCylinderFit(CylinderFit fit)
{
    // After the swap the parameter holds the former function, so a caller can install its own fit
    // and later restore what was returned. Passing an empty function brings back the default.
    std::swap(fit, g_fit);
    return fit;
}

CFitDetectCylNominalDlg::CFitDetectCylNominalDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CFitDetectCylNominalDlg::~CFitDetectCylNominalDlg() = default;

bool CFitDetectCylNominalDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    m_nSliderPos = 0;
    if (CToolWindow* w = GetWindow()) {
        w->SetCaption(Title);
        w->SetItemText(IDC_SEARCH_RADIUS, NumericLocale::Format("%.1f", 3.5));
        w->SetItemText(IDC_VALUE, "0");
        w->SetSliderRange(IDC_SLIDER, 0, 100);
        w->SetSliderPos(IDC_SLIDER, 0);
    }
    CORVAObject* first = objects.empty() ? nullptr : objects.front();
    m_nCloudKind = 0;
    m_fLargestDeviation = 0.0f;
    if (auto* cloud = dynamic_cast<CObjPointCloud*>(first)) {
        m_nCloudKind = kindPointCloud;
        // m_Nominals must be filled before this point, since the assignment is made once here and
        // not repeated when the slider moves.
        m_fLargestDeviation = AssignPointsToNominals(*cloud);
    } else if (first && first->GetKind() == kindTriangCloud) {
        m_nCloudKind = kindTriangCloud;
    }
    // The object is registered as hidden while the dialog is open, and Draw paints a point cloud's
    // points in its place; PostNcDestroy resets this with -1.
    if (first)
        SetHidden(m_pDoc, first->GetId());
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    return true;
}

float CFitDetectCylNominalDlg::AssignPointsToNominals(CObjPointCloud& cloud)
{
    const auto n = static_cast<size_t>(cloud.GetNumPoints());
    // -1 marks a point without a matching nominal in both arrays, which run parallel to the
    // cloud's point indices.
    m_Deviation.assign(n, -1.0f);
    m_NominalIndex.assign(n, -1);
    float largest = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPoint* point = cloud.GetPoint(static_cast<int>(i));
        if (!point)
            continue;
        const float p[3] = {point->x, point->y, point->z};
        float best = -1.0f;
        int bestIndex = -1;
        for (size_t j = 0; j < m_Nominals.size(); ++j) {
            const CObjCylinder* nominal = m_Nominals[j];
            if (!nominal)
                continue;
            float t = 0.0f, s = 0.0f, foot[3];
            m_Projection.ProjectPointOnLine(p, nominal->m_fBaseCenter, nominal->m_fTopCenter, &t, foot, &s);
            // Nominals whose axis segment does not cover the point's foot are passed over, so a
            // point beyond the ends of all of them stays unassigned.
            if (t < 0.0f || t > 1.0f)
                continue;
            // s is a squared distance from the axis, so its root minus the radius is the gap to
            // the cylinder's surface, counted alike inside and outside.
            const float d = std::fabs(std::sqrt(s) - nominal->GetRadius());
            // The strict comparison lets the lower index win a tie.
            if (best < 0.0f || d < best) {
                best = d;
                bestIndex = static_cast<int>(j);
            }
            // Takes in every nominal that covers the point, not just the nearest. A point with
            // gaps 0.2 and 3.0 stores 0.2 but raises the largest value to 3.0, which sets the
            // slider's scale.
            largest = std::max(largest, d);
        }
        m_Deviation[i] = best;
        m_NominalIndex[i] = bestIndex;
    }
    return largest;
}

double CFitDetectCylNominalDlg::GetThreshold() const
{
    // The slider is a percentage of the largest deviation: position 50 with a largest value of 4.0
    // gives 2.0.
    return static_cast<double>(m_nSliderPos) * 0.01 * static_cast<double>(m_fLargestDeviation);
}

bool CFitDetectCylNominalDlg::IsWithinThreshold(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Deviation.size())
        return false;
    const double value = m_Deviation[static_cast<size_t>(index)];
    // The first test excludes the -1 of unassigned points, which would otherwise lie below any
    // threshold. Because the second is strict, slider position 0 selects nothing.
    return value >= 0.0 && GetThreshold() > value;
}

void CFitDetectCylNominalDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_SLIDER && notifyCode == NotifyScroll)
        OnHScroll();
}

void CFitDetectCylNominalDlg::OnHScroll()
{
    const CToolWindow* w = GetWindow();
    if (!w)
        return;
    const int position = w->GetSliderPos(IDC_SLIDER);
    if (position == m_nSliderPos)
        return;
    // Stored before the views are updated, because Draw reads the threshold from it.
    m_nSliderPos = position;
    GetWindow()->SetItemText(IDC_VALUE, StrPrintf("%d", position));
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CFitDetectCylNominalDlg::Draw()
{
    if (m_bClosing || m_nCloudKind != kindPointCloud || objects.empty())
        return;
    if (auto* cloud = dynamic_cast<CObjPointCloud*>(objects.front()))
        DrawColouredPoints(*cloud);
}

void CFitDetectCylNominalDlg::DrawColouredPoints(CObjPointCloud& cloud)
{
    // Saves the lighting switch and the current colour so that later drawing is not affected. The
    // lighting change has to come before glBegin, as it is not allowed between glBegin and glEnd.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_POINTS);
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CORVAPoint* p = cloud.GetPoint(i);
        if (!p)
            continue;
        if (IsWithinThreshold(i))
            glColor3f(1.0f, 0.0f, 0.0f);
        else
            glColor3f(0.4f, 0.4f, 0.4f);
        glVertex3f(p->x, p->y, p->z);
    }
    glEnd();
    glPopAttrib();
}

int CFitDetectCylNominalDlg::DetectCylinders(CObjPointCloud& cloud)
{
    // One group per entry of m_Nominals, null entries included, so that the stored nominal indices
    // can be used directly.
    std::vector<std::unique_ptr<CObjPointCloud>> perNominal;
    for (size_t j = 0; j < m_Nominals.size(); ++j)
        perNominal.push_back(std::make_unique<CObjPointCloud>(0, 0));
    // The smaller size bounds the loop in case the cloud's point count no longer matches the
    // stored assignment.
    const int n = std::min(cloud.GetNumPoints(), static_cast<int>(m_NominalIndex.size()));
    for (int i = 0; i < n; ++i) {
        const int j = m_NominalIndex[static_cast<size_t>(i)];
        if (j >= 0 && static_cast<size_t>(j) < perNominal.size() && IsWithinThreshold(i))
            perNominal[static_cast<size_t>(j)]->AddPoint(cloud.GetPoint(i));
    }
    const CylinderFit fit = CurrentFit();
    int count = 0;
    for (std::unique_ptr<CObjPointCloud>& points : perNominal) {
        auto cylinder = std::make_unique<CObjCylinder>(0);
        // Zero means success. Groups without points are passed in as well, so a replacement fit
        // must cope with an empty cloud.
        if (!fit || fit(*points, *cylinder) != 0)
            continue;
        auto region = std::make_unique<CObjPointCloud>(0, 1);
        for (int i = 0; i < points->GetNumPoints(); ++i) {
            const CORVAPoint* p = points->GetPoint(i);
            region->AddNewPoint(p->x, p->y, p->z);
        }
        region->ComputeBoundingBox();
        // Only successful fits are counted, so the labels stay consecutive: if the second of three
        // nominals fails, the third becomes "Detected cylinder 2". Without a document the count
        // still rises, but the new objects are discarded.
        ++count;
        if (!m_pDoc)
            continue;
        // Released because the document holds the object from here on; the unique_ptr would
        // otherwise delete it at the end of the pass.
        CObjCylinder* added = cylinder.release();
        m_pDoc->AddObject(&cloud, added, 1);
        added->SetStatus(StrPrintf("Detected cylinder %d", count));
        added->SetColor(kCylinderColour);
        CObjPointCloud* regionCloud = region.release();
        m_pDoc->AddObject(&cloud, regionCloud, 1);
        regionCloud->SetVisible(0);
        regionCloud->SetStatus(StrPrintf("Region Cloud %d", count));
    }
    return count;
}

void CFitDetectCylNominalDlg::OnOK()
{
    float searchRadius = 0.0f;
    const CToolWindow* w = GetWindow();
    // Text that is not a number returns before the undo step is opened, leaving the dialog open
    // and the document unchanged.
    if (w && !NumericLocale::ParseFloat(w->GetItemText(IDC_SEARCH_RADIUS), searchRadius)) {
        orvena::platform::Ui().Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
        return;
    }
    // Opened ahead of the detection so that the objects it adds belong to this step.
    if (m_pDoc)
        m_pDoc->BeginUndoStep(UndoLabel);
    if (m_nCloudKind == kindPointCloud && !objects.empty())
        if (auto* cloud = dynamic_cast<CObjPointCloud*>(objects.front()))
            DetectCylinders(*cloud);
    DestroyWindow();
}

void CFitDetectCylNominalDlg::PostNcDestroy()
{
    SetHidden(m_pDoc, -1);
    // Set before the views are updated, so that Draw returns at once and the coloured points
    // disappear as the object is shown again.
    m_bClosing = true;
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    CInteractionDlg::PostNcDestroy();
}
