/*
 * The common part of the tools that work along a picked guide curve: it loads a cloud's points
 * into the analysis core, collects the guide and draws the preview. LoadObject leads to stage 1,
 * BeginGuide opens picking, OnObjectPicked adds points, and OnEnd passes a usable guide to
 * GuideFinished, where the derived tool goes on. Draw renders whatever BuildOverlay returns.
 * Stage, core and guide are shared with the derived class, and ReleaseWork gives them up at the
 * end.
 */
#include "registration/features/CGuideCurveDlg.h"

#include <GL/gl.h>

#include <string>

#include "document/ToolSupport.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/Services.h"

namespace {

constexpr float GuideLineWidth = 1.0f;
constexpr CGuideCurveDlg::Rgb GuideColour{1.0f, 0.1f, 0.1f};

}   // namespace

CGuideCurveDlg::CGuideCurveDlg(int templateId)
    : CInteractionDlg(templateId), m_pGuide(std::make_unique<CObjPointCloud>(0, 1))
{
    // Paired with FreeEdgeAnalysis, which LoadObject calls before loading anew and ReleaseWork at
    // the end.
    m_Core.InitEdgeAnalysis();
    m_pGuide->SetDisplayMode(PolylineDisplayMode);
}

CGuideCurveDlg::~CGuideCurveDlg() = default;

void CGuideCurveDlg::FillObjectList()
{
    // Each entry carries the object's id as item data. LoadObject reads it back, so list positions
    // need not match the order of the document's objects.
    CToolWindow* w = GetWindow();
    w->ResetContent(IDC_OBJECT);
    if (m_pDoc)
        for (CORVAObject* o = m_pDoc->m_Objects.GetFirst(); o; o = o->GetNext())
            if (o->GetKind() == kindPointCloud || o->GetKind() == kindTriangCloud)
                w->AddItem(IDC_OBJECT, o->GetDisplayName(), o->GetId());
    m_nStage = 0;
}

CORVAObject* CGuideCurveDlg::ChosenObject() const
{
    // The object is looked up by id on each call instead of being kept as a pointer; a negative id
    // means none is chosen.
    return m_pDoc && m_nObjectId >= 0 ? m_pDoc->m_Objects.FindById(m_nObjectId) : nullptr;
}

void CGuideCurveDlg::SetHidden(int id)
{
    if (m_pDoc)
        if (CORVAViewSet* views = m_pDoc->GetViewSet())
            views->SetHiddenObject(id);
}

bool CGuideCurveDlg::LoadObject(int index)
{
    orvena::platform::WaitCursor wait;
    m_nIndex = index;
    // A stage above 0 means that the core still holds the previous object's data, so it is freed
    // and set up afresh. The stage stays 0 until the new points are accepted.
    if (m_nStage != 0) {
        m_Core.FreeEdgeAnalysis();
        m_Core.InitEdgeAnalysis();
        m_nStage = 0;
    }
    ClearGuide();
    ClearMarkers();
    m_nObjectId = GetWindow()->GetItemData(IDC_OBJECT, index);
    CORVAObject* object = ChosenObject();
    std::vector<float> x, y, z;
    // Both kinds of cloud are split into separate coordinate arrays, the form the core loads. Any
    // other object leaves them empty.
    if (auto* cloud = dynamic_cast<CObjPointCloud*>(object)) {
        for (int i = 0; i < cloud->GetNumPoints(); ++i) {
            const CORVAPoint* p = cloud->GetPoint(i);
            x.push_back(p->x), y.push_back(p->y), z.push_back(p->z);
        }
    } else if (auto* triangles = dynamic_cast<CObjTriangCloud*>(object)) {
        for (int i = 0; i < triangles->GetNumPoints(); ++i) {
            const CSTLDuplexPoint* p = triangles->GetPoint(i);
            x.push_back(p->x), y.push_back(p->y), z.push_back(p->z);
        }
    }
    // Points the kernel refuses leave nothing to work on.
    if (!object || m_Core.LoadEdgeAnalysisPoints(static_cast<int>(x.size()), x.data(), y.data(), z.data()) != 0) {
        SetObjectList({});
        SetHidden(-1);
        orvena::document::tools::RedrawViews(m_pDoc);
        return false;
    }
    // The derived tool takes its default lengths from this spacing.
    m_dSpacing = m_Core.GetEdgeAnalysisSpacing();
    m_nStage = 1;
    SetObjectList({object});
    // The object itself is hidden while the overlay draws its points in the stage's colours; -1 is
    // passed when nothing is to be hidden.
    SetHidden(m_nObjectId);
    orvena::document::tools::RedrawViews(m_pDoc);
    return true;
}

void CGuideCurveDlg::ClearGuide() { m_pGuide->ClearPoints(); }

void CGuideCurveDlg::BeginGuide()
{
    if (m_nStage < 1)
        return;
    // From stage 2 or 3 the old guide is dropped. At stage 1 the points picked so far stay, so
    // after a single pick the next round continues from that point.
    if (m_nStage != 1) {
        ClearGuide();
        m_nStage = 1;
        orvena::document::tools::RedrawViews(m_pDoc);
    }
    m_bPicking = true;
    if (m_pView)
        m_pView->SetInteractionMode(GuidePickMode);
}

bool CGuideCurveDlg::TakesPick(const CORVAObject&) const { return true; }

void CGuideCurveDlg::OnObjectPicked(CORVAObject* object, int, int, const float hitPoint[3], int)
{
    // Picks count only between BeginGuide and OnEnd. The hit position itself is stored, not the
    // nearest cloud point.
    if (!object || !m_bPicking || m_nStage != 1 || !TakesPick(*object))
        return;
    m_pGuide->AddNewPoint(hitPoint[0], hitPoint[1], hitPoint[2]);
    RedrawGuideMarkers();
    OnGuidePicked();
}

void CGuideCurveDlg::ClearMarkers()
{
    if (m_pView)
        m_pView->ClearMarkerLines();
}

void CGuideCurveDlg::RedrawGuideMarkers()
{
    if (!m_pView)
        return;
    // The lines are rebuilt from the whole guide after each pick: four points give three segments,
    // a single point gives none.
    m_pView->ClearMarkerLines();
    for (int i = 1; i < m_pGuide->GetNumPoints(); ++i) {
        const CORVAPoint* a = m_pGuide->GetPoint(i - 1);
        const CORVAPoint* b = m_pGuide->GetPoint(i);
        const float start[3] = {a->x, a->y, a->z};
        const float end[3] = {b->x, b->y, b->z};
        m_pView->AddMarkerLine(start, end, GuideLineWidth, GuideLinePalette);
    }
    m_pView->Redraw();
}

std::vector<float> CGuideCurveDlg::GuidePositions() const
{
    std::vector<float> xyz;
    xyz.reserve(static_cast<size_t>(m_pGuide->GetNumPoints()) * 3);
    for (int i = 0; i < m_pGuide->GetNumPoints(); ++i) {
        const CORVAPoint* p = m_pGuide->GetPoint(i);
        xyz.insert(xyz.end(), {p->x, p->y, p->z});
    }
    return xyz;
}

void CGuideCurveDlg::OnEnd(bool)
{
    if (!m_bPicking)
        return;
    // Picking ends whichever way the mode was left, as the argument is not used. The flag is
    // cleared first, so a second call returns at once.
    m_bPicking = false;
    // A single point is no curve: the tool keeps waiting for a guide.
    if (m_nStage == 1 && m_pGuide->GetNumPoints() >= 2)
        GuideFinished();
}

void CGuideCurveDlg::AddGuideAndSamples(Overlay& overlay) const
{
    Strip guide{GuideColour, {}};
    for (int i = 0; i < m_pGuide->GetNumPoints(); ++i) {
        const CORVAPoint* p = m_pGuide->GetPoint(i);
        guide.points.push_back({p->x, p->y, p->z});
    }
    overlay.strips.push_back(std::move(guide));
    const int n = m_Core.GetSampleCount();
    // Samples are numbered from 1 in the core.
    for (int s = 1; s <= n; ++s) {
        double position[3] = {}, direction[3] = {};
        m_Core.GetSample(s, position, direction);
        overlay.samples.push_back(
            {static_cast<float>(position[0]), static_cast<float>(position[1]), static_cast<float>(position[2])});
    }
    const float base = orvena::document::tools::DefaultPointSize(m_pApp);
    overlay.sampleSize = base + 3.0f;
    overlay.pointSize = base + 1.0f;
}

void CGuideCurveDlg::Draw()
{
    const Overlay overlay = BuildOverlay();
    if (overlay.points.empty() && overlay.strips.empty() && overlay.samples.empty())
        return;
    // Lighting, colour and point size are changed below, and the matching pop hands them back to
    // the view unchanged. Lighting is switched off so that the plain colours show.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT);
    glDisable(GL_LIGHTING);
    glBegin(GL_POINTS);
    // An overlay point holds six floats, the position followed by its colour.
    for (const auto& p : overlay.points) {
        glColor3f(p[3], p[4], p[5]);
        glVertex3f(p[0], p[1], p[2]);
    }
    glEnd();
    for (const Strip& strip : overlay.strips) {
        glColor3f(strip.rgb[0], strip.rgb[1], strip.rgb[2]);
        glBegin(GL_LINE_STRIP);
        for (const Point& q : strip.points)
            glVertex3f(q[0], q[1], q[2]);
        glEnd();
    }
    if (!overlay.samples.empty()) {
        // The point size has to be set outside glBegin and glEnd, where OpenGL does not accept it.
        glPointSize(overlay.sampleSize);
        glColor3f(0.0f, 1.0f, 0.1f);
        glBegin(GL_POINTS);
        for (const Point& q : overlay.samples)
            glVertex3f(q[0], q[1], q[2]);
        glEnd();
        glPointSize(overlay.pointSize);
    }
    glPopAttrib();
}

void CGuideCurveDlg::ReleaseWork()
{
    // Stage 0 comes first, so that a redraw during the cleanup finds no working state to draw.
    m_nStage = 0;
    m_bPicking = false;
    SetHidden(-1);
    ClearMarkers();
    m_Core.FreeEdgeAnalysis();
    ClearGuide();
}

void CGuideCurveDlg::SetRegion(int percent)
{
    CToolWindow* w = GetWindow();
    w->SetSliderPos(IDC_REGION_SLIDER, percent);
    w->SetItemText(IDC_REGION, std::to_string(static_cast<unsigned>(percent)));
    // The new limit is in the core before the redraw, which colours the points by it.
    m_Core.SetDistanceLimitPercent(percent);
    orvena::document::tools::RedrawViews(m_pDoc);
}

void CGuideCurveDlg::SetSections(int count)
{
    CToolWindow* w = GetWindow();
    w->SetSliderPos(IDC_SECTIONS_SLIDER, count);
    w->SetItemText(IDC_SECTIONS, std::to_string(static_cast<unsigned>(count)));
    // The guide is divided anew, so one must already be set; the derived tool's OnCommand ensures
    // this by its stage test.
    m_Core.SampleGuidePolyline(count);
    orvena::document::tools::RedrawViews(m_pDoc);
}
