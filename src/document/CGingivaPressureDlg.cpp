/*
 * Displaces the vertices of a mesh copy by one value that the slider and the edit field share.
 * OnInitDialog opens an undo step and puts the copy in the document, and PrepareMesh records start
 * positions, normals and weights. Each control's handler updates value and the other control
 * before ApplyPressure recomputes the points from that record. PostNcDestroy settles the outcome:
 * the step stays only if a value was applied and OK was pressed.
 */
#include "document/CGingivaPressureDlg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

using namespace orvena::document::tools;

CGingivaPressureDlg::CGingivaPressureDlg() : CInteractionDlg(IDD), initialPoints(std::make_unique<CObjPtCloud>())
{
    pickMode = PickModeNone;
}

CGingivaPressureDlg::~CGingivaPressureDlg() = default;

int CGingivaPressureDlg::PositionOfValue(float v)
{
    // In single precision, step by step: -0.1 gives 80, not 79.99... cut to 79.
    const float position = v * 2.0f * 100.0f + 100.0f;
    // The negated test also catches NaN, for which every ordering comparison is false, and keeps
    // it from the integer cast, where the result would be undefined.
    if (!(position > SliderMin))
        return SliderMin;
    if (position > SliderMax)
        return SliderMax;
    return static_cast<int>(position);
}

// One slider step is 0.005, so position 124 gives 0.12. The way back cuts: a typed 0.123 makes
// 124.6 and is shown at position 124, while value itself keeps 0.123.
float CGingivaPressureDlg::ValueOfPosition(int position)
{
    const float v = static_cast<float>(position - 100) * 0.005f;
    return std::clamp(v, MinPressure, MaxPressure);
}

void CGingivaPressureDlg::ShowValue()
{
    if (CToolWindow* w = GetWindow())
        w->SetItemText(IDC_PRESSURE_EDIT, NumericLocale::Format("%.3f", static_cast<double>(value)));
}

bool CGingivaPressureDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    value = 0.0f;
    if (CToolWindow* w = GetWindow()) {
        w->SetSliderRange(IDC_PRESSURE_SLIDER, SliderMin, SliderMax);
        w->SetSliderPos(IDC_PRESSURE_SLIDER, PositionOfValue(value));
    }
    ShowValue();

    auto* source = objects.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(objects.front());
    if (!source || !m_pDoc) {
        // The dialog still opens in this case: workingMesh stays null, so ApplyPressure returns at
        // once and PostNcDestroy leaves the undo list alone.
        GetMonitor()->Log("Adjust Gingiva Pressure: the first object is no mesh\n");
        return true;
    }
    // The step must be open before AddObject, so that the exchange of source and copy belongs to
    // it and CancelStep can reverse it.
    m_pDoc->m_Undo.BeginStep(UndoLabel);
    auto copy = std::make_unique<CObjTriMesh>();
    *copy = *source;
    // Ownership leaves the unique_ptr here because the mesh lives in the document from now on;
    // workingMesh only refers to it.
    CObjTriMesh* mesh = copy.release();
    m_pDoc->AddObject(source, mesh, 0);
    mesh->SetStatus(StatusText);
    mesh->SetDisplayMode(source->GetDisplayMode());
    PrepareMesh(*mesh);
    RedrawViews(m_pDoc);
    return true;
}

void CGingivaPressureDlg::PrepareMesh(CObjTriMesh& mesh)
{
    workingMesh = &mesh;
    initialPoints = std::make_unique<CObjPtCloud>();
    CORVAEditFunc().CopyMeshPointsToCloud(mesh, *initialPoints);
    std::vector<CORVAPt>& points = initialPoints->m_vPoints;
    // The weights go into the tags of the recorded points and not of the mesh. Vertex 23 takes
    // Weights[3], which is 259.
    for (size_t i = 0; i < points.size(); ++i)
        points[i].tag = Weights[i % Weights.size()];
}

void CGingivaPressureDlg::ApplyPressure(float v)
{
    if (!workingMesh)
        return;
    const std::vector<CORVAPt>& start = initialPoints->m_vPoints;
    std::vector<CORVAPt>& points = workingMesh->m_vPoints;
    const size_t n = std::min(start.size(), points.size());
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& s = start[i];
        // Weight 417 at v = 0.5 gives a shift of 0.2085 mm; a vertex of weight 0 stays in place at
        // any value.
        const float d = static_cast<float>(s.tag) * v / 1000.0f;
        CORVAPt& p = points[i];
        p.x = s.x + d * s.nx;
        p.y = s.y + d * s.ny;
        p.z = s.z + d * s.nz;
    }
    workingMesh->ComputeBoundingBox();
    // The triangles never change while the tool lives, so the adjacency built
    // at the start still lists each vertex's triangles: the same normals as
    // UpdateNormals(false) without gathering those lists at every step.
    if (workingMesh->GetMeshEdges())
        workingMesh->UpdateNormalsFromAdjacency();
    else
        workingMesh->UpdateNormals(false);
    modified = true;
    RedrawViews(m_pDoc);
}

void CGingivaPressureDlg::OnSliderMoved()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const float v = ValueOfPosition(w->GetSliderPos(IDC_PRESSURE_SLIDER));
    // A scroll message that leaves the value unchanged would otherwise recompute the whole mesh
    // and set the modified flag.
    if (v == value)
        return;
    value = v;
    ShowValue();
    ApplyPressure(value);
}

void CGingivaPressureDlg::OnEditLeft()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    float typed = 0.0f;
    const bool parsed = NumericLocale::ParseFloat(w->GetItemText(IDC_PRESSURE_EDIT), typed);
    // One comparison covers both ends because the range is symmetric; exactly -0.5 and 0.5 are
    // accepted.
    if (parsed && std::fabs(typed) <= MaxPressure) {
        if (typed != value) {
            value = typed;
            w->SetSliderPos(IDC_PRESSURE_SLIDER, PositionOfValue(value));
            ApplyPressure(value);
        }
        return;
    }
    // Out of range, not finite or no number at all: the value stays.
    orvena::platform::Ui().Message(NumericLocale::Format(RangeMessage, static_cast<double>(MinPressure),
                                                         static_cast<double>(MaxPressure)),
                                   orvena::platform::MsgButtons::Ok);
    ShowValue();
}

void CGingivaPressureDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_PRESSURE_SLIDER && notifyCode == NotifyScroll)
        OnSliderMoved();
    else if (id == IDC_PRESSURE_EDIT && notifyCode == NotifyKillFocus)
        OnEditLeft();
}

void CGingivaPressureDlg::OnOK()
{
    // Set before DestroyWindow, because PostNcDestroy reads it to tell OK from a cancel.
    accepted = true;
    DestroyWindow();
}

void CGingivaPressureDlg::PostNcDestroy()
{
    if (workingMesh && m_pDoc && !(modified && accepted)) {
        // The source comes back, the copy goes, and no undo step remains.
        m_pDoc->m_Undo.CancelStep();
        // The pointer is dropped together with the step, since the copy it refers to is no longer
        // in the document.
        workingMesh = nullptr;
        RedrawViews(m_pDoc);
    }
    CInteractionDlg::PostNcDestroy();
}
