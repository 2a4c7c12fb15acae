/*
 * Runs the seven mesh reports on one triangle mesh when the dialog opens and draws their findings
 * over the model. OnInitDialog fills the finding lists, and BuildGeometry then turns them into
 * flat vertex arrays per kind. Draw reads those arrays at every repaint and does no analysis
 * itself, so a change to the findings shows up after BuildGeometry has run again. Check boxes and
 * picks just change flags or the stored pick and ask for a redraw. The mesh's display mode is
 * saved at opening and put back in OnCancel.
 */
#include "document/meshtools/CCheckMeshDlg.h"

#include <GL/gl.h>

#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"

using namespace orvena::document::tools;

namespace {

// Rows are looked up by Kind value, so a row out of enum order would give a kind another kind's
// colour and check box. For example, kStyles[3] must be the row of InconsistentNormals.
struct KindStyle {
    int checkBox;
    float rgb[3];
};

// In the drawing order of CCheckMeshDlg::Kind.
constexpr KindStyle kStyles[CCheckMeshDlg::NumKinds] = {
    {CCheckMeshDlg::IDC_REDUNDANT, {1.0f, 0.7f, 0.0f}},
    {CCheckMeshDlg::IDC_OPEN_EDGES, {1.0f, 0.1f, 0.7f}},
    {CCheckMeshDlg::IDC_SINGLE_VERTEX, {1.0f, 1.0f, 0.0f}},
    {CCheckMeshDlg::IDC_INCONSISTENT_NORMALS, {0.0f, 0.0f, 0.8f}},
    {CCheckMeshDlg::IDC_MULTI_EDGES, {0.2f, 0.8f, 0.2f}},
    {CCheckMeshDlg::IDC_DEGENERATED, {0.6f, 0.1f, 0.1f}},
    {CCheckMeshDlg::IDC_NORMAL_DEVIATION, {0.0f, 1.0f, 1.0f}},
};

// Vertices are stored as three consecutive floats without padding, the layout that glVertexPointer
// reads with stride 0.
void Push3(std::vector<float>& v, float x, float y, float z)
{
    v.push_back(x);
    v.push_back(y);
    v.push_back(z);
}

void PushPoint(std::vector<float>& v, const CORVAPt& p) { Push3(v, p.x, p.y, p.z); }

void DrawArray(GLenum mode, const std::vector<float>& vertices)
{
    // An empty vector may return a null data pointer, so nothing is handed to OpenGL then.
    // Otherwise the vertex count is a third of the floats: 18 floats are 6 vertices, or three line
    // segments.
    if (vertices.empty())
        return;
    glVertexPointer(3, GL_FLOAT, 0, vertices.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size() / 3));
}

}   // namespace

int CCheckMeshDlg::CheckBoxOf(Kind kind) { return kStyles[kind].checkBox; }

CCheckMeshDlg::CCheckMeshDlg() : CInteractionDlg(IDD)
{
    pickMode = PickModeObjects;
    // Draw compares these flags with exactly 1, so another non-zero value would hide the kind.
    showKind.fill(1);
}

CCheckMeshDlg::~CCheckMeshDlg() = default;

bool CCheckMeshDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    pickedIndex = -1;
    orvena::platform::WaitCursor wait;
    SetStatus(m_pApp, "Analyzing Mesh...", 0);
    if (CToolWindow* w = GetWindow()) {
        for (int k = 0; k < NumKinds; ++k)
            w->SetCheck(kStyles[k].checkBox, showKind[static_cast<size_t>(k)]);
        w->SetCheck(IDC_SHOW_MARKS, showMarks);
    }
    // Just the first object of the list is considered. If it is missing or no triangle mesh,
    // m_pMesh stays null, the analysis is skipped and the dialog still opens, without findings.
    if (!objects.empty() && objects.front() && objects.front()->GetKind() == kindTriMesh)
        m_pMesh = static_cast<CObjTriMesh*>(objects.front());
    if (m_pMesh) {
        // The old mode has to be read before the new one is set. m_bModeSaved tells OnCancel that
        // there is a mode to restore, since 0 in savedDisplayMode is also its initial value.
        savedDisplayMode = m_pMesh->GetDisplayMode();
        m_bModeSaved = true;
        m_pMesh->SetDisplayMode(CheckDisplayMode);
        if (m_pMonitor)
            m_pMonitor->Log("\n\n\n" + m_pMesh->GetName() + "\n\n");
        m_pMesh->EnsureMeshEdges();

        CORVAMeshFunc func;
        func.m_pMonitor = m_pMonitor;
        CObjTriMesh& mesh = *m_pMesh;
        // Indexed in the order of the reports below, not by Kind: redundant triangles are summary
        // 4 but Kind 0.
        std::string summaries[7];
        const auto run = [this](const char* status) { SetStatus(m_pApp, status, 0); };
        run("Analyzing open edges...");
        func.ReportOpenEdges(summaries[0], openEdges, mesh);
        run("Analyzing multi-neighbor edges...");
        func.ReportMultiEdges(summaries[1], multiEdges, mesh);
        run("Analyzing single vertex connections...");
        func.ReportSingleVertexConnections(summaries[2], singleVertices, mesh);
        run("Analyzing inconsistent normals...");
        func.ReportInconsistentNormals(summaries[3], inconsistentNormals, mesh);
        run("Analyzing redundant triangles...");
        func.ReportRedundantTriangles(summaries[4], redundant, mesh);
        run("Analyzing degenerated triangles...");
        func.ReportDegeneratedTriangles(summaries[5], degenerated, mesh);
        run("Analyzing deviated normals...");
        func.ReportDeviatedNormals(summaries[6], deviatedNormals, mesh);
        // Must follow the reports, because it copies from the lists they fill.
        BuildGeometry();
        AppendResult(StrPrintf("%s\n%s\n%s\n%s\n%s\n%s\n%s\n", summaries[0].c_str(), summaries[1].c_str(),
                               summaries[2].c_str(), summaries[3].c_str(), summaries[4].c_str(), summaries[5].c_str(),
                               summaries[6].c_str()));
    }
    SetStatus(m_pApp, LoadString(m_pApp, PickHintString, PickHintText), 1);
    RedrawViews(m_pDoc);
    SetStatus(m_pApp, LoadString(m_pApp, 201, "Ready"), 0);
    return true;
}

// Edge-like findings are stored as two points each, so 6 points in openEdges count as 3 findings.
// Single vertices take one point each, and redundant triangles are counted from their own list.
int CCheckMeshDlg::GetFinding(Kind kind) const
{
    switch (kind) {
    case Redundant:
        return static_cast<int>(redundant.size());
    case OpenEdges:
        return openEdges.GetNumPoints() / 2;
    case SingleVertex:
        return singleVertices.GetNumPoints();
    case InconsistentNormals:
        return inconsistentNormals.GetNumPoints() / 2;
    case MultiEdges:
        return multiEdges.GetNumPoints() / 2;
    case Degenerated:
        return degenerated.GetNumPoints() / 2;
    case NormalDeviation:
        return deviatedNormals.GetNumPoints() / 2;
    default:
        return 0;
    }
}

// Points 2i and 2i+1 of the cloud form one finding. The integer division drops an unpaired last
// point: 7 points give 3 pairs.
void CCheckMeshDlg::AddEdgeFindings(Kind kind, const CObjPtCloud& cloud)
{
    KindGeometry& g = m_Geometry[kind];
    const size_t n = cloud.m_vPoints.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = cloud.m_vPoints[2 * i];
        const CORVAPt& b = cloud.m_vPoints[2 * i + 1];
        const bool coincide = a.x == b.x && a.y == b.y && a.z == b.z;
        // A degenerated triangle may have shrunk to one position, where a line of zero length
        // would not be visible; it is drawn as a point instead. The comparison is exact, so ends
        // that differ even slightly still become a line.
        if (kind == Degenerated && coincide) {
            PushPoint(g.points, a);
            PushPoint(g.markBase, a);
            Push3(g.markDirection, a.nx, a.ny, a.nz);
            continue;
        }
        PushPoint(g.lines, a);
        PushPoint(g.lines, b);
        // The mark starts from the middle of the edge: ends at x = 0 and x = 4 give a base at x =
        // 2.
        Push3(g.markBase, (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
        // The mean normal, halved and not normalised.
        Push3(g.markDirection, (a.nx + b.nx) * 0.5f, (a.ny + b.ny) * 0.5f, (a.nz + b.nz) * 0.5f);
    }
}

void CCheckMeshDlg::BuildGeometry()
{
    // Emptied first, since everything below appends and a second call would otherwise double the
    // findings.
    for (KindGeometry& g : m_Geometry)
        g = KindGeometry{};
    if (m_pMesh) {
        KindGeometry& g = m_Geometry[Redundant];
        const int numPoints = m_pMesh->GetNumPoints();
        for (const CORVAMeshTri* t : redundant) {
            // A triangle with a corner index outside the point list is left out of the drawing,
            // because its corners could not be read. GetFinding still counts it, as it uses the
            // size of the list.
            if (!t || t->i0 < 0 || t->i1 < 0 || t->i2 < 0 || t->i0 >= numPoints || t->i1 >= numPoints ||
                t->i2 >= numPoints)
                continue;
            for (int32_t v : {t->i0, t->i1, t->i2})
                PushPoint(g.triangles, m_pMesh->m_vPoints[static_cast<size_t>(v)]);
            float centre[3];
            m_pMesh->GetTriangleCenter(m_pMesh->GetTriangleIndex(t), centre);
            Push3(g.markBase, centre[0], centre[1], centre[2]);
            Push3(g.markDirection, t->nx, t->ny, t->nz);
        }
    }
    AddEdgeFindings(OpenEdges, openEdges);
    for (const CORVAPt& p : singleVertices.m_vPoints) {
        KindGeometry& g = m_Geometry[SingleVertex];
        PushPoint(g.points, p);
        PushPoint(g.markBase, p);
        Push3(g.markDirection, p.nx, p.ny, p.nz);
    }
    AddEdgeFindings(InconsistentNormals, inconsistentNormals);
    AddEdgeFindings(MultiEdges, multiEdges);
    AddEdgeFindings(Degenerated, degenerated);
    AddEdgeFindings(NormalDeviation, deviatedNormals);
}

// resultText holds the whole text and is written to the box in full, so text appended while there
// is no window is kept for the next call that has one.
void CCheckMeshDlg::AppendResult(const std::string& text)
{
    resultText += text;
    if (CToolWindow* w = GetWindow()) {
        w->SetItemText(IDC_RESULT, resultText);
        w->ScrollToEnd(IDC_RESULT);
    }
}

void CCheckMeshDlg::ClearPick()
{
    // The banner text is left alone here; the next Draw empties it when it finds no picked
    // triangle.
    pickedIndex = -1;
    RedrawViews(m_pDoc);
}

void CCheckMeshDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    if (id == IDC_CLEAR_PICK) {
        ClearPick();
        return;
    }
    int* flag = nullptr;
    if (id == IDC_SHOW_MARKS)
        flag = &showMarks;
    // Finds the kind whose check box was clicked. An id that matches neither a kind nor the marks
    // box leaves flag null and changes nothing.
    for (int k = 0; k < NumKinds; ++k)
        if (kStyles[k].checkBox == id)
            flag = &showKind[static_cast<size_t>(k)];
    if (!flag)
        return;
    *flag = *flag ? 0 : 1;
    // The flag decides and the box follows it, so the two agree whatever state the click left the
    // box in.
    if (CToolWindow* w = GetWindow())
        w->SetCheck(id, *flag);
    RedrawViews(m_pDoc);
}

void CCheckMeshDlg::OnCancel()
{
    if (m_pMesh && m_bModeSaved)
        m_pMesh->SetDisplayMode(savedDisplayMode);
    // Cleared so that a second call does not set the old mode again over one chosen since.
    m_bModeSaved = false;
    CInteractionDlg::OnCancel();
}

// Accepts a triangle of any mesh, not just the analysed one. An unusable hit returns before
// anything is stored, so the previous pick stays. Corners and hit point are copied, so Draw needs
// no access to the picked mesh.
void CCheckMeshDlg::OnObjectPicked(CORVAObject* object, int, int elementIndex, const float hitPoint[3], int)
{
    if (!object || object->GetKind() != kindTriMesh || elementIndex < 0)
        return;
    const auto* mesh = static_cast<const CObjTriMesh*>(object);
    if (elementIndex >= mesh->GetNumTriangles())
        return;
    const CORVAMeshTri& t = mesh->m_vTriangles[static_cast<size_t>(elementIndex)];
    const int n = mesh->GetNumPoints();
    if (t.i0 < 0 || t.i1 < 0 || t.i2 < 0 || t.i0 >= n || t.i1 >= n || t.i2 >= n)
        return;
    pickedIndex = elementIndex;
    for (int k = 0; k < 3; ++k) {
        pickedPoint[k] = hitPoint[k];
        const CORVAPt& p = mesh->m_vPoints[static_cast<size_t>(t.Corner(k))];
        pickedCorners[k][0] = p.x;
        pickedCorners[k][1] = p.y;
        pickedCorners[k][2] = p.z;
    }
    bannerText = StrPrintf("triangle %d, vertices: %d  %d  %d", elementIndex, t.i0, t.i1, t.i2);
    if (m_pMonitor)
        m_pMonitor->Log(bannerText + "\n");
    RedrawViews(m_pDoc);
}

// The fill, lines, points and marks share the kind's colour, so the black outline has to come
// last.
void CCheckMeshDlg::DrawKind(Kind kind, float w)
{
    const KindGeometry& g = m_Geometry[kind];
    const float* rgb = kStyles[kind].rgb;
    glColor3f(rgb[0], rgb[1], rgb[2]);
    DrawArray(GL_TRIANGLES, g.triangles);
    DrawArray(GL_LINES, g.lines);
    if (!g.points.empty()) {
        glPointSize(DefaultPointSize(m_pApp) + 5.0f);
        DrawArray(GL_POINTS, g.points);
        glPointSize(DefaultPointSize(m_pApp) + 1.0f);
    }
    if (showMarks) {
        // lastMarks collects the marks of all kinds drawn in this pass, and this kind's part
        // starts at first. Each mark takes two points, or 6 floats, so 2 findings add 12.
        const size_t first = lastMarks.size();
        const size_t n = g.markBase.size() / 3;
        lastMarks.resize(first + 12 * n / 2);
        // Taken after the resize, which may move the storage, and used up before the next kind
        // resizes it again.
        float* out = lastMarks.data() + first;
        // Scaling by the pixel length keeps marks about equally long on screen at different zooms.
        // With w = 0.02 and a unit direction, a mark runs from 0.2 to 1.0 world units off its
        // base.
        const float a = MarkStartPixels * w, b = MarkEndPixels * w;
        for (size_t i = 0; i < n; ++i) {
            const float* base = &g.markBase[3 * i];
            const float* dir = &g.markDirection[3 * i];
            for (int k = 0; k < 3; ++k) {
                out[6 * i + k] = base[k] + a * dir[k];
                out[6 * i + 3 + k] = base[k] + b * dir[k];
            }
        }
        if (n > 0) {
            glVertexPointer(3, GL_FLOAT, 0, out);
            glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(2 * n));
        }
    }
    if (!g.triangles.empty()) {
        // The black outline after the mark.
        glColor3f(0.0f, 0.0f, 0.0f);
        const size_t n = g.triangles.size() / 9;
        // A line loop joins all its vertices into one ring, so every triangle of 9 floats needs a
        // draw call of its own.
        for (size_t i = 0; i < n; ++i) {
            glVertexPointer(3, GL_FLOAT, 0, &g.triangles[9 * i]);
            glDrawArrays(GL_LINE_LOOP, 0, 3);
        }
    }
}

void CCheckMeshDlg::Draw()
{
    lastMarks.clear();
    // The world length of one pixel at the zoom of this drawing.
    float w = 0.0f;
    if (CORVAView* view = PaintingView()) {
        // Measures the world distance between two neighbouring client pixels. Without a view, or
        // if a conversion fails, w stays 0 and both ends of a mark fall on its base.
        float a[3], b[3];
        if (view->ClientToWorld(100, 100, 0.1f, a) && view->ClientToWorld(101, 100, 0.1f, b))
            w = std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                          (a[2] - b[2]) * (a[2] - b[2]));
    }
    lastPixelWidth = w;

    // Saves the state changed below; the two pops at the end must stay matched with these pushes
    // on every path.
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Without the depth test the findings show through the model, and whatever is drawn later
    // covers what came before. Kind order therefore decides which colour wins where findings
    // overlap.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (int k = 0; k < NumKinds; ++k)
        if (showKind[static_cast<size_t>(k)] == 1)
            DrawKind(static_cast<Kind>(k), w);
    // Drawn after the kinds so that the picked triangle covers them: red fill, white outline, then
    // the hit point in green.
    if (pickedIndex >= 0) {
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertexPointer(3, GL_FLOAT, 0, &pickedCorners[0][0]);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glColor3f(1.0f, 1.0f, 1.0f);
        glDrawArrays(GL_LINE_LOOP, 0, 3);
        glColor3f(0.0f, 1.0f, 0.0f);
        glPointSize(DefaultPointSize(m_pApp) + 5.0f);
        glVertexPointer(3, GL_FLOAT, 0, pickedPoint);
        glDrawArrays(GL_POINTS, 0, 1);
        glPointSize(DefaultPointSize(m_pApp) + 1.0f);
    } else {
        bannerText.clear();
    }
    glPopClientAttrib();
    glPopAttrib();
    // Comes after the pops, so the banner is drawn with the caller's OpenGL state.
    DrawStatusBanner(bannerText);
}
