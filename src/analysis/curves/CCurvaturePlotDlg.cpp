/*
 * Colours a triangle mesh by curvature values held per vertex and draws it with a legend in place
 * of the ordinary mesh. SetCurvatures splits the records into three vectors, the radio buttons
 * choose one, and ResetBands derives the four colour bounds from it. SetCurvatures leaves the
 * bounds alone, so records given after OnInitDialog affect them only at the next ResetBands.
 * GetColours caches the vertex colours, and code that changes values, selection or bounds must
 * clear m_bColoursValid. m_bActive opens the command, pick and draw handlers after setup and
 * closes them on destruction.
 */
#include "analysis/curves/CCurvaturePlotDlg.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

using orvena::analysis::Rgb;

namespace {

// Meshes with fewer vertices than this are coloured on a single thread.
constexpr int64_t kParallelVertices = 32768;

std::string Bound(float v) { return NumericLocale::Format("%.4f", static_cast<double>(v)); }

}   // namespace

CCurvaturePlotDlg::CCurvaturePlotDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CCurvaturePlotDlg::~CCurvaturePlotDlg() = default;

void CCurvaturePlotDlg::SetCurvatures(const std::vector<CSectionCurvature>& records)
{
    const size_t n = records.size();
    // Invalid records keep these zeros, which still count in the minimum and maximum taken by
    // ResetBands. m_vValid is what makes such vertices grey.
    m_vAverage.assign(n, 0.0f);
    m_vMax.assign(n, 0.0f);
    m_vMin.assign(n, 0.0f);
    m_vValid.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const CSectionCurvature& r = records[i];
        m_vValid[i] = r.valid ? 1 : 0;
        if (!r.valid)
            continue;
        m_vAverage[i] = r.mean;
        // The sign of the mean picks the side of the record that is stored, and a mean of 0 counts
        // as convex. A mean of -0.2 with minNegative -0.5 and maxNegative -0.1 puts -0.5 into
        // m_vMax and -0.1 into m_vMin.
        const bool convex = r.mean >= 0.0f;
        m_vMax[i] = convex ? r.maxPositive : r.minNegative;
        m_vMin[i] = convex ? r.minPositive : r.maxNegative;
    }
    m_bColoursValid = false;
}

const std::vector<float>& CCurvaturePlotDlg::GetVector(Vector which) const
{
    return which == vecAverage ? m_vAverage : (which == vecMin ? m_vMin : m_vMax);
}

// Looks only at the first selected object and gives null when there is none or it is not a
// triangle mesh. Callers ask again each time instead of keeping the pointer.
CObjTriMesh* CCurvaturePlotDlg::Mesh() const
{
    if (objects.empty() || !objects.front() || objects.front()->GetKind() != kindTriMesh)
        return nullptr;
    return dynamic_cast<CObjTriMesh*>(objects.front());
}

// ReadBand accepts bounds in any order, so the sequence of these tests decides which colour wins
// when bands overlap. With plus bounds 1 and 5 and minus bounds -1 and -5, a value of 6 is dark
// red, 0.5 and -0.5 are grey and -6 is dark blue.
Rgb CCurvaturePlotDlg::CurvatureColour(bool valid, float v, const Bands& b)
{
    if (!valid)
        return Grey;
    if (v > b.plusMax)
        return DarkRed;
    if (v > 0.0f && v < b.plusMin)
        return Grey;
    if (v < b.minusMax)
        return DarkBlue;
    if (v > b.minusMin && v < 0.0f)
        return Grey;
    // Green at minusMin runs through cyan to blue at minusMax: for -1 and -5, v = -2 gives (0, 1,
    // 0.5) and v = -4 gives (0, 0.5, 1). With the bounds from ResetBands a value of exactly 0 also
    // lands here, and is pure green if minusMax is below 0.
    if (v <= b.minusMin) {
        const float mid = (b.minusMin + b.minusMax) / 2.0f;
        if (v < mid) {
            const float d = mid - b.minusMax;
            return d != 0.0f ? Rgb{0.0f, (v - b.minusMax) / d, 1.0f} : Rgb{0.0f, 1.0f, 1.0f};
        }
        const float d = b.minusMin - mid;
        // A band without width has d = 0 and takes cyan, its middle colour, instead of dividing by
        // zero.
        return d != 0.0f ? Rgb{0.0f, 1.0f, (b.minusMin - v) / d} : Rgb{0.0f, 1.0f, 1.0f};
    }
    // The positive side mirrors this from green through yellow to red: for 1 and 5, v = 2 gives
    // (0.5, 1, 0) and v = 4 gives (1, 0.5, 0).
    const float mid = (b.plusMin + b.plusMax) / 2.0f;
    if (v < mid) {
        const float d = mid - b.plusMin;
        return d != 0.0f ? Rgb{(v - b.plusMin) / d, 1.0f, 0.0f} : Rgb{1.0f, 1.0f, 0.0f};
    }
    const float d = b.plusMax - mid;
    return d != 0.0f ? Rgb{1.0f, (b.plusMax - v) / d, 0.0f} : Rgb{1.0f, 1.0f, 0.0f};
}

orvena::analysis::LegendSpec CCurvaturePlotDlg::Legend(const Bands& b, float actualMin, float actualMax)
{
    orvena::analysis::LegendSpec legend;
    legend.stops = {Rgb{0.0f, 0.0f, 1.0f}, Rgb{0.0f, 1.0f, 1.0f}, Rgb{0.0f, 1.0f, 0.0f}, Rgb{1.0f, 1.0f, 0.0f},
                    Rgb{1.0f, 0.0f, 0.0f}};
    const float up = b.plusMax - b.plusMin;
    const float down = b.minusMax - b.minusMin;
    // Labels run from minusMax up to plusMax in quarter steps. Minus bounds 0 and -4 with plus
    // bounds 0 and 8 give -4, -3, -2, -1, 0, 2, 4, 6 and 8; the middle label shows both inner
    // bounds when they differ.
    legend.labels = {
        {0.95f, Bound(b.minusMax)},
        {1.95f, Bound(b.minusMin + 0.75f * down)},
        {2.95f, Bound(b.minusMin + 0.5f * down)},
        {3.95f, Bound(b.minusMin + 0.25f * down)},
        {4.95f, b.plusMin != b.minusMin ? Bound(b.plusMin) + " / " + Bound(b.minusMin) : Bound(b.plusMin)},
        {5.95f, Bound(b.plusMin + 0.25f * up)},
        {6.95f, Bound(b.plusMin + 0.5f * up)},
        {7.95f, Bound(b.plusMin + 0.75f * up)},
        {8.95f, Bound(b.plusMax)},
    };
    // The extra boxes appear only when data lie beyond an outer bound, which are the values
    // CurvatureColour paints dark red or dark blue.
    if (actualMax > b.plusMax)
        legend.boxes.push_back({9.25f, 9.5f, DarkRed, 9.45f, Bound(actualMax)});
    if (b.minusMax > actualMin)
        legend.boxes.push_back({0.5f, 0.75f, DarkBlue, 0.45f, Bound(actualMin)});
    return legend;
}

bool CCurvaturePlotDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    if (w) {
        w->SetCaption(Caption);
        w->DockBottomLeft(m_pView, 0);
    }
    if (CObjTriMesh* mesh = Mesh()) {
        // Draw paints the mesh itself, so the ordinary display is turned off. The earlier setting
        // is kept for PostNcDestroy.
        m_nMeshVisible = mesh->GetVisible();
        mesh->SetVisible(0);
        // Collected once here and reused by each Draw call.
        m_vCorners = orvena::analysis::ValidTriangleCorners(*mesh);
    }
    if (w) {
        w->SetCheck(IDC_AVERAGE, 0);
        w->SetCheck(IDC_MAXVALS, 1);
        w->SetCheck(IDC_MINVALS, 0);
    }
    // Must agree with the check marks set above, as ResetBands reads the vector chosen here.
    m_nCurrent = vecMax;
    ResetBands();
    if (m_pApp)
        m_pApp->SetStatusText(Hint, 1);
    // Set last, so the handlers that test it stay quiet until bounds and corners are ready.
    m_bActive = true;
    RedrawViews();
    return true;
}

void CCurvaturePlotDlg::Redock()
{
    if (CToolWindow* w = GetWindow())
        w->DockBottomLeft(m_pView, 0);
}

void CCurvaturePlotDlg::ResetBands()
{
    const std::vector<float>& v = GetVector(m_nCurrent);
    m_fActualMin = v.empty() ? 0.0f : *std::min_element(v.begin(), v.end());
    m_fActualMax = v.empty() ? 0.0f : *std::max_element(v.begin(), v.end());
    // The inner bounds start at 0 and the outer ones at the extremes: values from -3 to 5 give
    // plus bounds 0 and 5 and minus bounds 0 and -3.
    m_Bands = {0.0f, m_fActualMax, 0.0f, m_fActualMin};
    m_bColoursValid = false;
    ShowBands();
}

void CCurvaturePlotDlg::ShowBands()
{
    if (CToolWindow* w = GetWindow()) {
        w->SetItemText(IDC_PLUS_MAX, Bound(m_Bands.plusMax));
        w->SetItemText(IDC_PLUS_MIN, Bound(m_Bands.plusMin));
        w->SetItemText(IDC_MINUS_MAX, Bound(m_Bands.minusMax));
        w->SetItemText(IDC_MINUS_MIN, Bound(m_Bands.minusMin));
    }
}

void CCurvaturePlotDlg::SelectVector(Vector which)
{
    m_nCurrent = which;
    if (CToolWindow* w = GetWindow()) {
        w->SetCheck(IDC_AVERAGE, which == vecAverage ? 1 : 0);
        w->SetCheck(IDC_MAXVALS, which == vecMax ? 1 : 0);
        w->SetCheck(IDC_MINVALS, which == vecMin ? 1 : 0);
    }
    // Typed bounds are lost on a change of vector, since they are derived afresh from its values.
    ResetBands();
    RedrawViews();
}

void CCurvaturePlotDlg::ReadBand(int id, float& bound)
{
    float typed = 0.0f;
    // Any number is taken; text that is none leaves the bound as it was.
    if (NumericLocale::ParseFloat(GetWindow()->GetItemText(id), typed)) {
        bound = typed;
        m_bColoursValid = false;
    }
    RedrawViews();
}

void CCurvaturePlotDlg::OnCommand(int id, int notifyCode)
{
    // ReadBand uses the window without a test and relies on this one.
    if (!GetWindow() || !m_bActive)
        return;
    if (notifyCode == NotifyClicked) {
        if (id == IDC_AVERAGE)
            SelectVector(vecAverage);
        else if (id == IDC_MAXVALS)
            SelectVector(vecMax);
        else if (id == IDC_MINVALS)
            SelectVector(vecMin);
    } else if (notifyCode == NotifyKillFocus) {
        if (id == IDC_PLUS_MAX)
            ReadBand(id, m_Bands.plusMax);
        else if (id == IDC_PLUS_MIN)
            ReadBand(id, m_Bands.plusMin);
        else if (id == IDC_MINUS_MAX)
            ReadBand(id, m_Bands.minusMax);
        else if (id == IDC_MINUS_MIN)
            ReadBand(id, m_Bands.minusMin);
    }
}

void CCurvaturePlotDlg::PostNcDestroy()
{
    // Cleared before the redraw, so the views show the mesh with its restored visibility and no
    // coloured copy.
    m_bActive = false;
    if (CObjTriMesh* mesh = Mesh())
        mesh->SetVisible(m_nMeshVisible);
    RedrawViews();
    CInteractionDlg::PostNcDestroy();
}

void CCurvaturePlotDlg::RedrawViews()
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

void CCurvaturePlotDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int, const float hitPoint[3], int)
{
    const std::vector<float>& v = GetVector(m_nCurrent);
    // Picks on other objects, and on vertices beyond the stored values, leave the last readout and
    // marker in place.
    if (!m_bActive || !object || object != Mesh() || pointIndex < 0 || static_cast<size_t>(pointIndex) >= v.size())
        return;
    m_strReadout = StrPrintf("Object %s, point with index %i, curvature value: %f", object->GetName().c_str(),
                             pointIndex, static_cast<double>(v[static_cast<size_t>(pointIndex)]));
    for (int k = 0; k < 3; ++k)
        m_fMarker[k] = hitPoint[k];
    m_bMarker = true;
}

bool CCurvaturePlotDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    CObjTriMesh* mesh = Mesh();
    // When inactive or without a mesh the six outputs are left untouched.
    if (!m_bActive || !mesh)
        return false;
    mesh->GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

const std::vector<float>& CCurvaturePlotDlg::GetColours()
{
    // The returned reference is to the cache itself, whose contents change at the next rebuild.
    if (m_bColoursValid)
        return m_vColours;
    CObjTriMesh* mesh = Mesh();
    const int64_t n = mesh ? static_cast<int64_t>(mesh->m_vPoints.size()) : 0;
    m_vColours.resize(static_cast<size_t>(3 * n));
    const std::vector<float>& v = GetVector(m_nCurrent);
    const int64_t valued = static_cast<int64_t>(std::min(v.size(), m_vValid.size()));
    // Each pass of the loop reads shared data and writes only its own three floats, so the threads
    // need no locking.
    const Bands bands = m_Bands;
#pragma omp parallel for schedule(static) if (n >= kParallelVertices)
    for (int64_t i = 0; i < n; ++i) {
        // Vertices without a record count as invalid.
        const auto k = static_cast<size_t>(i);
        const Rgb c = i < valued ? CurvatureColour(m_vValid[k] != 0, v[k], bands) : Grey;
        // Three floats per vertex: vertex 5 fills entries 15 to 17.
        std::copy(c.begin(), c.end(), m_vColours.begin() + static_cast<std::ptrdiff_t>(3 * k));
    }
    m_bColoursValid = true;
    return m_vColours;
}

void CCurvaturePlotDlg::Draw()
{
    CObjTriMesh* mesh = Mesh();
    if (!m_bActive || !mesh)
        return;
    const std::vector<float>& colours = GetColours();
    glPushAttrib(GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    glEnable(GL_DEPTH_TEST);
    // The mode is chosen before the enable, because an enabled colour material starts copying the
    // current colour at once.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    orvena::analysis::DrawColouredTriangles(*mesh, m_vCorners, colours.data(), true);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_COLOR_MATERIAL);
    const float back[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    // Colour tracking covered the back faces too and left the last colour in their material.
    // GL_LIGHTING_BIT is not among the pushed groups, so this grey also remains after glPopAttrib.
    glMaterialfv(GL_BACK, GL_DIFFUSE, back);
    if (m_bMarker) {
        const float base = m_pApp ? static_cast<float>(m_pApp->m_Settings.m_nDefaultPtSize) : 0.0f;
        // Without this the mesh surface could hide the marker; glPopAttrib brings the depth test
        // setting back.
        glDisable(GL_DEPTH_TEST);
        glPointSize(base + 4.0f);
        glColor3f(1.0f, 0.1f, 0.7f);
        glBegin(GL_POINTS);
        glVertex3fv(m_fMarker);
        glEnd();
    }
    // Built anew on each draw, so edited bounds show up without a separate update.
    orvena::analysis::LegendSpec legend = Legend(m_Bands, m_fActualMin, m_fActualMax);
    legend.inverse = m_pApp ? m_pApp->m_Settings.m_nInverse : 0;
    orvena::analysis::DrawLegend(legend, [this](const std::string& text) { DrawText(text, 0); });
    glPopAttrib();
    DrawStatusBanner(m_strReadout);
}
