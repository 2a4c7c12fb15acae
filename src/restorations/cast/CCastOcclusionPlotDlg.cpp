/*
 * Colours a merged copy of the model and the cast elements by how deep each vertex lies inside the
 * antagonist, and shows it in place of the hidden originals. OnInitDialog collects the meshes,
 * appends them in order, computes one depth per merged vertex and saves the display state. Draw,
 * the pointer label and the extent work on that merged mesh while m_bActive is set. Enter steps
 * the antagonist's display, and PostNcDestroy puts the saved visibility, transparency and display
 * mode back.
 */
#include "restorations/cast/CCastOcclusionPlotDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/core/AntagonistClearance.h"

namespace {

constexpr int kReadyString = 201;
constexpr int kProcessingString = 204;
constexpr const char* kAntagonist = "Antagonist";
constexpr const char* kModelNames[] = {"FixedModel", "BlockedModel", "WorkModel"};
constexpr const char* kCastStatus = "CastConst";
constexpr const char* kInfoLines[] = {"ESC: Abort operation", "Enter: Toggle antagonist"};
constexpr int kTransparentMode = 11;
constexpr int kOpaqueMode = 12;
// Indexed by toggle steps 1 to 3. Entry 0 is a filler that is not read, since step 0 hides the
// antagonist.
constexpr float kToggleTransparency[] = {0.0f, 0.75f, 0.5f, 0.25f};
constexpr std::array<float, 3> kMarkColourStyle1 = {218.0f / 255.0f, 133.0f / 255.0f, 250.0f / 255.0f};
constexpr std::array<float, 3> kMarkColourStyle2 = {255.0f / 255.0f, 198.0f / 255.0f, 215.0f / 255.0f};
constexpr int kMouseLeft = 0x0001;
constexpr int kMouseRight = 0x0002;

}   // namespace

CCastOcclusionPlotDlg::CCastOcclusionPlotDlg() : CInteractionDlg(TemplateId)
{
    pickMode = PickModeNone;
    // Stays 1 for the life of the tool; PostNcDestroy sets it back to 0.
    if (m_pApp)
        m_pApp->m_nSharedToolState = 1;
}

CCastOcclusionPlotDlg::~CCastOcclusionPlotDlg() = default;

void CCastOcclusionPlotDlg::RedrawViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

bool CCastOcclusionPlotDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    if (!m_pDoc)
        return false;
    orvena::platform::WaitCursor wait;
    if (m_pView)
        m_pView->SetInteractionMode(2);
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(kProcessingString, "Processing..."), 0);

    CORVADataStructure& objects = m_pDoc->GetObjects();
    m_pAntagonist = objects.FindByName(kAntagonist);
    CORVAObject* model = nullptr;
    // The first name found wins, even when that object is not a mesh; the cast below then ends the
    // tool without trying the next name.
    for (const char* name : kModelNames)
        if (!model)
            model = objects.FindByName(name);
    auto* antagonist = dynamic_cast<CObjTriMesh*>(m_pAntagonist);
    if (!antagonist || !dynamic_cast<CObjTriMesh*>(model)) {
        // Nothing to plot: the tool ends without computing.
        m_pAntagonist = nullptr;
        if (m_pView)
            m_pView->SetInteractionMode(0);
        if (m_pApp)
            m_pApp->SetStatusText(m_pApp->GetString(kReadyString, "Ready"), 0);
        // m_bSaved is still false here, so the teardown leaves the visibility of the document's
        // objects alone.
        DestroyWindow();
        return false;
    }
    m_vElements.push_back(model);
    std::vector<CORVAObject*> cast;
    objects.CollectByStatus(kCastStatus, cast);
    // The model is already element 0. Leaving it out here keeps it from being merged twice when it
    // carries the cast status itself.
    for (CORVAObject* object : cast)
        if (dynamic_cast<CObjTriMesh*>(object) && object != model)
            m_vElements.push_back(object);

    // Each entry of m_vVertexEnds is the running vertex total after an element: meshes of 100 and
    // 40 vertices give 100 and 140. ElementOfVertex depends on this order matching m_vElements.
    for (CORVAObject* element : m_vElements) {
        m_PlotMesh.AppendMesh(*dynamic_cast<CObjTriMesh*>(element));
        m_vVertexEnds.push_back(m_PlotMesh.GetNumPoints());
    }
    m_PlotMesh.ComputeBoundingBox();
    m_PlotMesh.BuildMeshGrid(m_PlotMesh.GetAverageEdgeLength());
    antagonist->ComputeBoundingBox();
    // ComputePenetrationDepths reads the antagonist's bounding box and grid, and leaves all depths
    // at 0 when there is no grid, so both are prepared before it runs.
    antagonist->GetMeshGrid(antagonist->GetAverageEdgeLength());
    ComputePenetrationDepths(m_PlotMesh);

    // Visibility is saved in element order with the antagonist's value appended last;
    // RestoreDocument reads it back by the same positions.
    for (CORVAObject* element : m_vElements) {
        m_vSavedVisibility.push_back(static_cast<uint8_t>(element->GetVisible()));
        element->SetVisible(0);
    }
    m_fAntagonistTransparency = m_pAntagonist->m_fTransparency;
    m_nAntagonistDisplayMode = m_pAntagonist->GetDisplayMode();
    m_vSavedVisibility.push_back(static_cast<uint8_t>(m_pAntagonist->GetVisible()));
    m_pAntagonist->SetVisible(0);
    m_bSaved = true;

    if (m_pView)
        m_pView->SetInteractionMode(1);
    m_bActive = true;
    for (const char* line : kInfoLines)
        keyHelp.emplace_back(line);
    RedrawViews();
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(kReadyString, "Ready"), 0);
    return true;
}

void CCastOcclusionPlotDlg::ComputePenetrationDepths(CObjTriMesh& merged)
{
    // Sized and zeroed before the early return, so there is one depth per vertex in any case;
    // ValueOfTriangle indexes the list without a range check.
    m_vDepths.assign(merged.GetNumPoints(), 0.0f);
    auto* antagonist = dynamic_cast<CObjTriMesh*>(m_pAntagonist);
    if (!antagonist || !antagonist->m_pMeshGrid)
        return;
    float xmin, xmax, ymin, ymax, zmin, zmax;
    antagonist->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    std::vector<int32_t> micrometres(merged.GetNumPoints(), 0);
    orvena::tray::ComputeClearanceTags(antagonist->m_pMeshGrid.get(), zmin, PenetrationDirections, merged.m_vPoints,
                                       micrometres);
    // The kernel delivers whole micrometres, so 1234 becomes 1.234 mm.
    for (size_t i = 0; i < micrometres.size(); ++i)
        m_vDepths[i] = static_cast<float>(micrometres[i]) / 1000.0f;
}

int CCastOcclusionPlotDlg::ElementOfVertex(int vertex) const
{
    // Finds the first end greater than the vertex. With ends 100 and 140, vertex 99 belongs to
    // element 0, vertex 100 to element 1, and 140 gives -1. An element without vertices repeats
    // the previous end and is passed over.
    const auto it = std::upper_bound(m_vVertexEnds.begin(), m_vVertexEnds.end(), vertex);
    return it == m_vVertexEnds.end() ? -1 : static_cast<int>(it - m_vVertexEnds.begin());
}

// Red rises first, then green falls: 0.125 gives (0.5, 1, 0), 0.25 gives yellow (1, 1, 0) and
// 0.375 gives (1, 0.5, 0). The two pieces meet at 0.25, so the ramp has no jump.
std::array<float, 3> CCastOcclusionPlotDlg::DepthColour(float depth)
{
    if (depth <= 0.25f)
        return {4.0f * depth, 1.0f, 0.0f};
    if (depth <= 0.5f)
        return {1.0f, 1.0f - 4.0f * (depth - 0.25f), 0.0f};
    return {1.0f, 0.0f, 0.0f};
}

std::array<float, 3> CCastOcclusionPlotDlg::PlotColour(int vertex) const
{
    const float depth = vertex >= 0 && vertex < static_cast<int>(m_vDepths.size()) ? m_vDepths[vertex] : 0.0f;
    // A positive depth outranks the element's own look. Mark colours, vertex colours and the
    // object colour are tried, in that order, only for vertices without a depth.
    if (depth > 0.0f)
        return DepthColour(depth);
    const int j = ElementOfVertex(vertex);
    if (j < 0)
        return {1.0f, 1.0f, 1.0f};
    const CORVAObject* element = m_vElements[j];
    const CORVAPt& p = m_PlotMesh.m_vPoints[vertex];
    if (p.tag < 0 && element->m_cDrawFlags == 1)
        return kMarkColourStyle1;
    if (p.tag < 0 && element->m_cDrawFlags == 2)
        return kMarkColourStyle2;
    const bool ignore = m_pApp && m_pApp->m_bIgnoreColors;
    if (element->m_bVertexColors && !ignore)
        return {CORVAPt::Red(p.colour) / 255.0f, CORVAPt::Green(p.colour) / 255.0f, CORVAPt::Blue(p.colour) / 255.0f};
    // Red sits in the lowest byte: 0x00FFFF unpacks to red 1, green 1, blue 0, which is yellow.
    const uint32_t c = element->GetColor();
    return {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>((c >> 16) & 0xFF) / 255.0f};
}

void CCastOcclusionPlotDlg::SetPlotColour(int vertex) const
{
    const std::array<float, 3> c = PlotColour(vertex);
    glColor3f(c[0], c[1], c[2]);
}

void CCastOcclusionPlotDlg::DrawPlotMesh(CObjTriMesh& mesh)
{
    // The tracked property is chosen before tracking is enabled; otherwise the current colour
    // would first be written into whichever property was tracked before.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glBegin(GL_TRIANGLES);
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const int v = t.Corner(k);
            const CORVAPt& p = mesh.m_vPoints[v];
            // Normal and colour are current state that glVertex3f picks up, so both must be set
            // before the vertex is issued.
            glNormal3f(p.nx, p.ny, p.nz);
            SetPlotColour(v);
            glVertex3f(p.x, p.y, p.z);
        }
    glEnd();
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    // Colour tracking leaves the last vertex's colour in the back material. A fixed dark grey
    // replaces it, so later drawing does not inherit a plot colour.
    const float back[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glMaterialfv(GL_BACK, GL_DIFFUSE, back);
}

void CCastOcclusionPlotDlg::Draw()
{
    if (!m_bActive)
        return;
    // Saves the depth test state, so enabling the test here does not leak into the label or other
    // drawing.
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    DrawPlotMesh(m_PlotMesh);
    glPopAttrib();
    if (!m_strValueText.empty())
        if (CORVAView* view = PaintingView())
            view->DrawLabel(m_fHitPoint, m_strValueText);
}

bool CCastOcclusionPlotDlg::CursorRay(int x, int y, float* origin, float* direction)
{
    float towardsEye[3];
    if (!PickRay(x, y, origin, towardsEye))
        return false;
    // PickRay delivers a direction towards the eye; the grid has to be searched away from it, into
    // the scene.
    for (int k = 0; k < 3; ++k)
        direction[k] = -towardsEye[k];
    return true;
}

// Corner depths of 0, 0.3 and 0.6 give 0.3. The value -1 marks a miss and so stays distinct from
// 0, which means a hit without penetration.
float CCastOcclusionPlotDlg::ValueOfTriangle(int triangle) const
{
    if (triangle < 0 || triangle >= m_PlotMesh.GetNumTriangles())
        return -1.0f;
    const CORVAMeshTri& t = m_PlotMesh.m_vTriangles[triangle];
    return (m_vDepths[t.i0] + m_vDepths[t.i1] + m_vDepths[t.i2]) / 3.0f;
}

float CCastOcclusionPlotDlg::GetValueAtPoint(int x, int y)
{
    float origin[3], direction[3];
    const CORVAMeshGrid* grid = m_PlotMesh.m_pMeshGrid.get();
    if (!grid || !CursorRay(x, y, origin, direction))
        return -1.0f;
    int triangle = -1;
    float hit[3];
    grid->IntersectRay(origin, direction, triangle, hit, nullptr);
    return ValueOfTriangle(triangle);
}

void CCastOcclusionPlotDlg::OnMouseMove(int x, int y, int flags)
{
    // While a mouse button is held the pick is skipped, and the last label stays as it was.
    if (!m_bActive || (flags & (kMouseLeft | kMouseRight)))
        return;
    float origin[3], direction[3];
    const CORVAMeshGrid* grid = m_PlotMesh.m_pMeshGrid.get();
    // Cleared before the pick, so the label disappears as soon as the pointer leaves the mesh.
    m_strValueText.clear();
    if (grid && CursorRay(x, y, origin, direction)) {
        int triangle = -1;
        // The hit goes straight into the member Draw uses as the label's position; Draw reads it
        // only while the text is not empty.
        grid->IntersectRay(origin, direction, triangle, m_fHitPoint, nullptr);
        const float value = ValueOfTriangle(triangle);
        if (triangle >= 0 && value >= 0.0f) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", value);
            m_strValueText = text;
        }
    }
    RedrawViews();
}

bool CCastOcclusionPlotDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (!m_bActive)
        return false;
    m_PlotMesh.GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

void CCastOcclusionPlotDlg::ToggleAntagonist()
{
    ++m_nToggleCount;
    if (!m_pAntagonist)
        return;
    // Five presses make a cycle: counts 1, 2 and 3 show transparency 0.75, 0.5 and 0.25, count 4
    // is opaque and count 5 hides the antagonist again.
    const int step = m_nToggleCount % 5;
    m_pAntagonist->SetVisible(step == 0 ? 0 : 1);
    if (step >= 1 && step <= 3) {
        m_pAntagonist->m_fTransparency = kToggleTransparency[step];
        m_pAntagonist->SetDisplayMode(kTransparentMode);
    } else if (step == 4) {
        m_pAntagonist->SetDisplayMode(kOpaqueMode);
    }
    RedrawViews();
}

bool CCastOcclusionPlotDlg::PreTranslateKey(int virtualKey)
{
    switch (virtualKey) {
    case KeyEnter:
        ToggleAntagonist();
        return true;
    case KeyEscape:
        // Cancelling can end in the tool deleting itself, so nothing after this call touches a
        // member.
        OnCancel();
        return true;
    case KeyInfoUpper:
    case KeyInfoLower:
        ToggleInfo();
        return true;
    default:
        return false;
    }
}

void CCastOcclusionPlotDlg::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (!PreTranslateKey(virtualKey))
        CInteractionDlg::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

void CCastOcclusionPlotDlg::RestoreDocument()
{
    if (!m_bSaved)
        return;
    // Cleared first, so a second call does nothing and cannot overwrite visibility that was
    // changed since.
    m_bSaved = false;
    for (size_t j = 0; j < m_vElements.size(); ++j)
        m_vElements[j]->SetVisible(m_vSavedVisibility[j]);
    if (m_pAntagonist) {
        m_pAntagonist->SetVisible(m_vSavedVisibility.back());
        m_pAntagonist->m_fTransparency = m_fAntagonistTransparency;
        m_pAntagonist->SetDisplayMode(m_nAntagonistDisplayMode);
    }
}

void CCastOcclusionPlotDlg::PostNcDestroy()
{
    // Drawing and extent are switched off first, and the originals are visible again before the
    // views are redrawn. The base call comes last because the tool deletes itself once its window
    // is destroyed.
    m_bActive = false;
    RestoreDocument();
    if (m_pView)
        m_pView->SetInteractionMode(0);
    if (m_pApp)
        m_pApp->m_nSharedToolState = 0;
    EndInteraction();
    RedrawViews();
    CInteractionDlg::PostNcDestroy();
}
