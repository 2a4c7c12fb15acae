// The brush engine of the wax-layer tools: picking the brush position, the
// brush axis, strokes, smoothing regions, history, companions, keys, wheel
// and the brush disc.
#include "modelling/CORVABrushEngine.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMathCore.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"

namespace {

// Depth handed to ClientToWorld for the point where the picking rays start.
constexpr double kPickDepth = 0.1;
constexpr float kPi = 3.14159265358979f;
// 88 degrees: triangles and vertex normals steeper than this to the view stay out.
constexpr float kMaxSmoothingAngle = 1.5358899f;
constexpr int kTransparentMode = 11;
constexpr int kMeshMode = 12;
constexpr float kDiscColour[4] = {0.0f, 0.6941f, 0.6353f, 0.33f};
constexpr int kHelpViewString = 207;
constexpr int kHelpDiameterString = 208;
constexpr int kHelpOperationString = 288;
constexpr int kGuidanceString = 289;
constexpr int kHelpCompanionsString = 294;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Hands out x, y, z as a three-float array, so these members must stay adjacent and in this order.
// The same holds for nx, ny, nz in the two overloads below.
const float* Position(const CORVAPt& p) { return &p.x; }
const float* Normal(const CORVAPt& p) { return &p.nx; }
const float* Normal(const CORVAMeshTri& t) { return &t.nx; }

}   // namespace

CORVABrushEngine::CORVABrushEngine(int templateId, BrushGeneration generation)
    : CInteractionDlg(templateId), m_Generation(generation)
{
    // A tag of -1 means the brush is not on the mesh; otherwise the tag is the index of the pick
    // mesh triangle under the brush.
    m_BrushPoint.tag = -1;
    m_PreviousPoint.tag = -1;
    // Far from anything, so that the first candidate is always taken.
    std::fill_n(m_fLastPick, 3, FLT_MAX);
}

// The timer's callback captures this object, so the timer must not outlive it.
CORVABrushEngine::~CORVABrushEngine() { StopHoverTimer(); }

// ---- small services ------------------------------------------------------------------------

void CORVABrushEngine::RedrawView()
{
    if (m_pView)
        m_pView->Redraw();
}

CORVAObject* CORVABrushEngine::GetMovingObject() const
{
    // Non-null only while a stroke runs and changes nothing but the result mesh. OnMouseMove takes
    // null during a stroke as the sign that the step needs RedrawStrokeStep instead of the overlay
    // redraw.
    return m_bStroke && m_nActive == 0 && StrokeChangesOnlyTheResultMesh() ? m_pResultMesh : nullptr;
}

void CORVABrushEngine::RedrawBrush()
{
    if (m_pView)
        m_pView->RedrawOverlay();
}

void CORVABrushEngine::EnableItem(int id, bool enable)
{
    if (CToolWindow* window = GetWindow())
        window->EnableControl(id, enable);
}

bool CORVABrushEngine::IsItemEnabled(int id) const
{
    // Without a window this is false, so OnStepBack and OnStepForward then do nothing.
    const CToolWindow* window = GetWindow();
    return window && window->IsControlEnabled(id);
}

void CORVABrushEngine::SetItemText(int id, const std::string& text)
{
    if (CToolWindow* window = GetWindow())
        window->SetItemText(id, text);
}

std::string CORVABrushEngine::GetItemText(int id) const
{
    const CToolWindow* window = GetWindow();
    return window ? window->GetItemText(id) : std::string();
}

void CORVABrushEngine::ShowBrushKeyHelp(bool withViewLine)
{
    keyHelp.clear();
    // The ENTER line depends on the companion list, so the help has to be built after
    // CollectCompanionObjects.
    if (!m_Companions.empty())
        keyHelp.push_back(GetText(kHelpCompanionsString, "ENTER: Toggle other elements"));
    if (withViewLine)
        keyHelp.push_back(GetText(kHelpViewString, "Mouse: Transform view"));
    keyHelp.push_back(GetText(kHelpDiameterString, "SHIFT/MMB + Wheel: Alter diameter"));
    keyHelp.push_back(GetText(kHelpOperationString, "LMB: Perform operation"));
    SetStatus(kGuidanceString, "LMB to perform operation, SHIFT/MMB + Wheel to alter diameter", 1);
}

float CORVABrushEngine::ReadFloatField(const std::string& text)
{
    float value = 0.0f;
    // Unreadable text and NaN both give -1, so an entered -1 cannot be told from a failure.
    return NumericLocale::ParseFloat(text, value) && !std::isnan(value) ? value : -1.0f;
}

int CORVABrushEngine::ReadIntField(const std::string& text)
{
    int value = 0;
    // Only the leading number counts: "12abc" gives 12 and "3.7" gives 3. Text without a leading
    // number gives -1.
    return std::sscanf(text.c_str(), "%d", &value) == 1 ? value : -1;
}

std::string CORVABrushEngine::FormatMm(float value) { return StrPrintf("%3.2f", static_cast<double>(value)); }

std::string CORVABrushEngine::GetText(int id, const char* english) const { return TableText(id, english); }

void CORVABrushEngine::SetStatus(int id, const char* english, int pane)
{
    if (m_pApp)
        m_pApp->SetStatusText(GetText(id, english), pane);
}

void CORVABrushEngine::StopHoverTimer()
{
    // Clearing the id makes repeated calls harmless; the wheel handler, the timer callback and the
    // destructor all call this without checking first.
    if (m_nHoverTimerId != 0) {
        orvena::platform::Timers().StopTimer(m_nHoverTimerId);
        m_nHoverTimerId = 0;
    }
}

// ---- initialisation ------------------------------------------------------------------------

namespace {

// Compares the counts and then the corner indices triangle by triangle, ignoring positions. The
// corner order matters: a triangle stored as 1, 2, 0 differs from 0, 1, 2.
bool SameTopology(const CObjTriMesh& a, const CObjTriMesh& b)
{
    if (a.m_vPoints.size() != b.m_vPoints.size() || a.m_vTriangles.size() != b.m_vTriangles.size())
        return false;
    for (size_t t = 0; t < a.m_vTriangles.size(); ++t) {
        const CORVAMeshTri& p = a.m_vTriangles[t];
        const CORVAMeshTri& q = b.m_vTriangles[t];
        if (p.i0 != q.i0 || p.i1 != q.i1 || p.i2 != q.i2)
            return false;
    }
    return true;
}

}   // namespace

// Brings the picking copy in line with the result mesh. Picks and selections read this copy while
// the brush changes the result mesh, so a stroke works on the surface as it was at the last
// refresh. The result mesh must be set; the callers check it.
void CORVABrushEngine::RefreshPickMesh()
{
    // Vertex moves keep the triangles: the pick mesh then takes the new
    // positions and normals in place and keeps its edge tables (they hold
    // indices into, and pointers to, the same triangle storage).
    if (m_pPickMesh == &m_PickMesh && m_PickMesh.GetMeshEdges() && SameTopology(m_PickMesh, *m_pResultMesh)) {
        std::copy(m_pResultMesh->m_vPoints.begin(), m_pResultMesh->m_vPoints.end(), m_PickMesh.m_vPoints.begin());
        std::copy(m_pResultMesh->m_vTriangles.begin(), m_pResultMesh->m_vTriangles.end(),
                  m_PickMesh.m_vTriangles.begin());
        m_PickMesh.m_fAverageEdgeLength = m_pResultMesh->m_fAverageEdgeLength;
        m_PickMesh.m_fMinEdgeLength = m_pResultMesh->m_fMinEdgeLength;
        m_PickMesh.ComputeBoundingBox();
        // The grid is built from positions, so unlike the edge tables it cannot be kept when
        // vertices have moved.
        m_PickMesh.DeleteMeshGrid();
        m_PickMesh.BuildMeshGrid(m_PickMesh.GetAverageEdgeLength());
        return;
    }
    // The general case: first use, a changed triangulation or missing edge tables. The whole mesh
    // is copied, and its edges and grid are built anew before picking is pointed at the copy.
    m_PickMesh = *m_pResultMesh;
    m_PickMesh.ComputeBoundingBox();
    m_PickMesh.RebuildMeshEdges();
    m_PickMesh.BuildMeshGrid(m_PickMesh.GetAverageEdgeLength());
    m_pPickMesh = &m_PickMesh;
}

void CORVABrushEngine::BuildBrushTemplate()
{
    // Point 0 is the centre and the rest lie evenly on a unit circle in the plane z = 0, 7.2
    // degrees apart for 50 circle points. Users scale by m_fRadius themselves, so a new radius
    // needs no new template.
    m_BrushTemplate.Clear();
    m_BrushTemplate.AddPoint(CORVAPt());
    for (int i = 0; i < TemplatePoints - 1; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(TemplatePoints - 1);
        CORVAPt p;
        p.x = std::cos(a);
        p.y = std::sin(a);
        m_BrushTemplate.AddPoint(p);
    }
}

void CORVABrushEngine::InitialiseEngine()
{
    BuildBrushTemplate();
    if (m_pFixedModel) {
        m_pFixedModel->ComputeBoundingBox();
        m_pFixedModel->RebuildMeshEdges();
        m_pFixedModel->BuildMeshGrid(m_pFixedModel->GetAverageEdgeLength());
    }
    // Collecting comes before hiding, because it records the visibility and display mode that
    // RestoreCompanionObjects puts back.
    CollectCompanionObjects();
    ShowCompanionObjects(0);
    m_nCompanionCycle = 0;
    if (m_pDoc) {
        std::vector<CORVAObject*> thickness;
        m_pDoc->GetObjects().CollectByName("MinWallThicknessDone", thickness);
        for (CORVAObject* o : thickness)
            o->SetVisible(1);
    }
}

// ---- companions ----------------------------------------------------------------------------

void CORVABrushEngine::CollectCompanionObjects()
{
    // The three lists run in parallel, one entry per companion. Call this while the companions
    // still have their own display state; after ShowCompanionObjects it would record the altered
    // state as the one to restore.
    m_Companions.clear();
    m_CompanionDisplayModes.clear();
    m_CompanionVisible.clear();
    if (!m_pDoc)
        return;
    std::vector<CORVAObject*> found;
    m_pDoc->GetObjects().CollectByStatus("CastConst", found);
    for (CORVAObject* o : found) {
        // The two meshes the tool works with stay out of the list, so that the ENTER key cannot
        // hide them or change their display mode.
        if (o == m_pResultMesh || o == m_pFixedModel)
            continue;
        m_Companions.push_back(o);
        m_CompanionDisplayModes.push_back(o->GetDisplayMode());
        m_CompanionVisible.push_back(o->GetVisible());
    }
}

void CORVABrushEngine::ShowCompanionObjects(int way)
{
    // Way 0 hides the companions, 1 shows them transparent, and any other value shows them in mesh
    // mode.
    for (CORVAObject* o : m_Companions) {
        if (way == 0) {
            o->SetVisible(0);
        } else {
            o->SetVisible(1);
            o->SetDisplayMode(way == 1 ? kTransparentMode : kMeshMode);
        }
    }
}

void CORVABrushEngine::CycleCompanionObjects()
{
    if (m_Companions.empty())
        return;
    // The cycle starts at 0, hidden. The first press gives 1 (transparent), the second 2 (mesh),
    // and the third 3 % 3 = 0, hidden again.
    ++m_nCompanionCycle;
    ShowCompanionObjects(m_nCompanionCycle % 3);
    RedrawView();
}

void CORVABrushEngine::RestoreCompanionObjects()
{
    for (size_t i = 0; i < m_Companions.size(); ++i) {
        m_Companions[i]->SetDisplayMode(m_CompanionDisplayModes[i]);
        m_Companions[i]->SetVisible(m_CompanionVisible[i]);
    }
}

// ---- picking -------------------------------------------------------------------------------

bool CORVABrushEngine::IsOccluderShown() const { return m_pFixedModel && m_pFixedModel->GetVisible(); }

// Casts one ray at the pick mesh and rejects the hit if the visible fixed model lies in front of
// it. Callers must go by the return value, not by triangle: for a hidden hit, triangle still holds
// the index found on the pick mesh.
bool CORVABrushEngine::CastBrushRay(const float* start, const float* direction, int& triangle, float* hit) const
{
    CORVAMeshGrid* grid = m_pPickMesh ? m_pPickMesh->GetMeshGrid(m_pPickMesh->GetAverageEdgeLength()) : nullptr;
    if (!grid)
        return false;
    triangle = -1;
    const float distance = grid->IntersectRay(start, direction, triangle, hit, nullptr);
    if (triangle < 0)
        return false;
    if (IsOccluderShown() && m_pFixedModel && m_pFixedModel->GetNumTriangles() > 0) {
        CORVAMeshGrid* fixedGrid = m_pFixedModel->GetMeshGrid(m_pFixedModel->GetAverageEdgeLength());
        int fixedTriangle = -1;
        float fixedHit[3];
        const float fixedDistance = fixedGrid->IntersectRay(start, direction, fixedTriangle, fixedHit, nullptr);
        // Only a strictly nearer fixed model hides the hit: 4.0 against 5.0 does, while equal
        // distances leave the pick mesh visible.
        if (fixedTriangle >= 0 && fixedDistance < distance)
            return false;
    }
    return true;
}

// Casts a bundle of parallel rays, one through the cursor and the others from a circle of brush
// radius around it, and lets ChooseBrushSample decide which hit places the brush. Returns the
// chosen hit's triangle, or -1 when no ray hits; point is written only on success.
int CORVABrushEngine::PickBrushPosition(int x, int y, const float* rayDirection, float* point)
{
    if (!m_pView || !m_pPickMesh)
        return -1;
    float c[3];
    if (!m_pView->ClientToWorld(x, y, kPickDepth, c))
        return -1;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    float R[9], t[3];
    // Maps the template's plane onto the plane through c perpendicular to the ray, so that the
    // start points form a disc facing along the ray.
    m_pMathCore->ComputeAlignmentTransform(origin, c, down, rayDirection, R, t, false);

    std::vector<BrushSample> records;
    records.reserve(CircleSamples + 1);
    for (int s = 0; s <= CircleSamples; ++s) {
        // Sample 0 is the centre; samples 1, 2, 3 take template points 1, 4, 7, that is every
        // third circle point. With 50 circle points this allows at most 17 circle samples, the
        // last one using index 49.
        const CORVAPt& tp = m_BrushTemplate.m_vPoints[s == 0 ? 0 : static_cast<size_t>(3 * (s - 1) + 1)];
        const float local[3] = {tp.x * m_fRadius, tp.y * m_fRadius, 0.0f};
        float start[3];
        m_pMathCore->TransformPoint(local, start, R, t);
        int triangle = -1;
        float hit[3];
        // Missed samples leave no record, so a record's place in the list can differ from its
        // sample number.
        if (!CastBrushRay(start, rayDirection, triangle, hit))
            continue;
        BrushSample rec{};
        // The centre hit moves onto a plane fitted to the mesh around it, which evens out small
        // bumps. A circle hit supplies only its depth and is placed on the ray through the cursor,
        // so the brush stays under the cursor whichever sample wins.
        if (s == 0)
            ProjectOnLocalPlane(hit, rec.point);
        else
            ProjectOnPlaneForMode(c, hit, rayDirection, rec.point);
        rec.depth = m_pMathCore->SignedDistancePointPlane(rec.point, c, rayDirection);
        rec.sample = s;
        rec.triangle = triangle;
        records.push_back(rec);
    }
    if (records.empty())
        return -1;
    // The list is not empty here, so the returned index is at least 0 and the cast to size_t is
    // valid.
    const BrushSample& chosen = records[static_cast<size_t>(ChooseBrushSample(records))];
    std::copy_n(chosen.point, 3, point);
    return chosen.triangle;
}

// Returns an index into the list, not a sample number. It also sets m_bTriangleAxis, which
// ApplyBrush reads later: 1 takes the axis from the surface around the hit, 0 keeps the view
// direction.
int CORVABrushEngine::ChooseBrushSample(const std::vector<BrushSample>& samples)
{
    const auto nearest = [&samples](size_t from) {
        size_t best = from;
        // The strict comparison keeps the earliest sample among equal depths.
        for (size_t i = from + 1; i < samples.size(); ++i)
            if (samples[i].depth < samples[best].depth)
                best = i;
        return static_cast<int>(best);
    };
    if (samples.empty())
        return -1;
    // The cursor's own ray missed, so the brush hangs at the nearest surface that its circle
    // touches.
    if (samples[0].sample != 0) {
        m_bTriangleAxis = 0;
        return nearest(0);
    }
    // The circle spans a step in the surface, so the nearest circle hit decides and the centre is
    // left out. Starting at 1 is valid, because a jump needs at least two circle records after the
    // centre.
    if (HasDepthJump(samples)) {
        m_bTriangleAxis = 0;
        return nearest(1);
    }
    m_bTriangleAxis = 1;
    return 0;
}

bool CORVABrushEngine::HasDepthJump(const std::vector<BrushSample>& samples) const
{
    // The circle records follow the centre's; a list without the centre has none to compare.
    if (samples.empty() || samples[0].sample != 0)
        return false;
    // Only samples with consecutive numbers are compared, so a missed ray between two hits does
    // not count as a jump. With samples 0, 1, 2, 4 in the list, only 1 and 2 are compared.
    for (size_t i = 1; i + 1 < samples.size(); ++i) {
        if (samples[i + 1].sample == samples[i].sample + 1 &&
            std::fabs(samples[i + 1].depth - samples[i].depth) > DepthJump)
            return true;
    }
    return false;
}

// Projects a point onto the plane fitted to the mesh vertices around it. The result starts as the
// point itself, so it is usable even when false is returned; the picking methods rely on this and
// ignore the return value.
bool CORVABrushEngine::ProjectOnLocalPlane(const float* point, float* result)
{
    std::copy_n(point, 3, result);
    CORVAMeshGrid* grid = m_pPickMesh ? m_pPickMesh->GetMeshGrid(m_pPickMesh->GetAverageEdgeLength()) : nullptr;
    if (!grid)
        return false;
    std::vector<CORVAPt*> neighbourhood;
    grid->GetVerticesInRadius(point[0], point[1], point[2], neighbourhood, 2.5f * m_pPickMesh->GetAverageEdgeLength());
    float centroid[3], normal[3];
    CCalcFitPlane fit;
    // Fewer than three vertices define no plane, which can happen where the triangles are much
    // larger than the average.
    if (neighbourhood.size() < 3 || fit.FitPlaneToPointList(neighbourhood, centroid, normal) != 0)
        return false;
    const float raw[3] = {point[0], point[1], point[2]};
    m_pMathCore->ProjectPointOnPlane(raw, centroid, normal, result);
    return true;
}

void CORVABrushEngine::ProjectOnPlaneForMode(const float* centre, const float* hit, const float* rayDirection,
                                             float* result) const
{
    const float along = (hit[0] - centre[0]) * rayDirection[0] + (hit[1] - centre[1]) * rayDirection[1] +
                        (hit[2] - centre[2]) * rayDirection[2];
    // In remove mode the point lies one radius deeper: a hit 10 along the ray with radius 2 gives
    // 12, otherwise 10. All circle samples get the same shift, so comparisons among them are
    // unaffected. The ray direction must have unit length.
    const float shift = along + (m_nMode == ModeRemove ? m_fRadius : 0.0f);
    for (int k = 0; k < 3; ++k)
        result[k] = centre[k] + shift * rayDirection[k];
}

int CORVABrushEngine::PickModelTriangle(const float* start, const float* direction, float* hit) const
{
    CORVAMeshGrid* grid = m_pPickMesh ? m_pPickMesh->GetMeshGrid(m_pPickMesh->GetAverageEdgeLength()) : nullptr;
    if (!grid)
        return -1;
    int triangle = -1;
    // The fixed model is not consulted here, so the hit may lie behind it. The hit point has
    // meaning only when the returned index is not -1.
    grid->IntersectRay(start, direction, triangle, hit, nullptr);
    return triangle < 0 ? -1 : triangle;
}

int CORVABrushEngine::PickFixedModelTriangle(const float* start, const float* direction, float* hit) const
{
    // A hidden fixed model cannot be picked.
    if (!m_pFixedModel || !IsOccluderShown() || m_pFixedModel->GetNumTriangles() == 0)
        return -1;
    CORVAMeshGrid* grid = m_pFixedModel->GetMeshGrid(m_pFixedModel->GetAverageEdgeLength());
    if (!grid)
        return -1;
    int triangle = -1;
    grid->IntersectRay(start, direction, triangle, hit, nullptr);
    return triangle < 0 ? -1 : triangle;
}

int CORVABrushEngine::PickBrushPositionOnPlane(int x, int y, const float* rayDirection, float* point)
{
    if (!m_pView || !m_pPickMesh)
        return -1;
    float c[3];
    if (!m_pView->ClientToWorld(x, y, kPickDepth, c))
        return -1;
    int triangle = -1;
    float hit[3];
    // A single ray through the cursor, without the circle samples. m_bTriangleAxis keeps the value
    // of the last PickBrushPosition.
    if (!CastBrushRay(c, rayDirection, triangle, hit))
        return -1;
    ProjectOnLocalPlane(hit, point);
    return triangle;
}

void CORVABrushEngine::ComputeBrushAxis(int triangle, float* axis) const
{
    // The axis is the normalised sum of the neighbours' normals; the triangle's own normal is not
    // part of it. It stays zero without edge tables or for an index outside the mesh.
    axis[0] = axis[1] = axis[2] = 0.0f;
    const CORVAMeshEdges* edges = m_pPickMesh ? m_pPickMesh->GetMeshEdges() : nullptr;
    if (!edges || triangle < 0 || triangle >= m_pPickMesh->GetNumTriangles())
        return;
    for (int k = 0; k < 3; ++k) {
        // An edge on the border of an open mesh has no neighbour and adds nothing.
        if (const CORVAMeshTri* n = edges->GetNeighbour(triangle, k)) {
            axis[0] += n->nx;
            axis[1] += n->ny;
            axis[2] += n->nz;
        }
    }
    m_pMathCore->Normalize(axis[0], axis[1], axis[2]);
}

// ---- mouse ---------------------------------------------------------------------------------

void CORVABrushEngine::OnMouseMove(int x, int y, int flags)
{
    if (m_nActive != 0 || !m_pView || !m_pPickMesh)
        return;
    if (m_Generation == BrushGeneration::I && !(flags & MouseKeyShift) && (flags & (MouseKeyLeft | MouseKeyRight))) {
        m_BrushPoint.tag = -1;
        m_PreviousPoint.tag = -1;
        RedrawBrush();
        return;
    }
    float d[3];
    m_pView->GetViewDirection(d);
    // Rays run against d. The brush normal below takes d itself and so points from the surface
    // back towards the ray's start.
    const float r[3] = {-d[0], -d[1], -d[2]};
    float candidate[3];
    int triangle = -1;
    if (m_nMode == ModeSmooth) {
        float c[3];
        // CastBrushRay may leave an index behind for a hit hidden by the fixed model, so a failed
        // cast has to reset it.
        if (m_pView->ClientToWorld(x, y, kPickDepth, c) && !CastBrushRay(c, r, triangle, candidate))
            triangle = -1;
    } else {
        triangle = PickBrushPosition(x, y, r, candidate);
    }
    if (triangle < 0) {
        // Redraws only when the brush has just left the mesh; further moves over empty space cost
        // nothing.
        if (m_BrushPoint.tag != -1) {
            m_BrushPoint.tag = -1;
            m_PreviousPoint.tag = -1;
            RedrawBrush();
        }
        return;
    }
    // The distance is measured from the last accepted pick, so slow moves add up. With a threshold
    // of 0.5, a move of 0.3 is dropped and a further 0.3 in the same direction is accepted.
    if (std::sqrt(m_pMathCore->SquaredPointDistance(candidate, m_fLastPick)) < GetMovementThreshold())
        return;
    std::copy_n(candidate, 3, m_fLastPick);
    m_BrushPoint.x = candidate[0];
    m_BrushPoint.y = candidate[1];
    m_BrushPoint.z = candidate[2];
    m_BrushPoint.nx = d[0];
    m_BrushPoint.ny = d[1];
    m_BrushPoint.nz = d[2];
    m_BrushPoint.tag = triangle;
    // 1 means that the step had nothing to work on, for example an empty smoothing region, so
    // there is nothing to draw.
    if (m_bStroke && ApplyBrush() == 1)
        return;
    // A stroke changed the mesh (drawn over the rest's kept frame where it
    // is the only change); a hover only moved the brush.
    if (m_bStroke && !GetMovingObject())
        RedrawStrokeStep();
    else
        RedrawBrush();
}

void CORVABrushEngine::OnLButtonDown(int, int, int flags)
{
    if (m_nActive != 0 || m_BrushPoint.tag == -1 || m_bStroke)
        return;
    if (m_Generation == BrushGeneration::I && !(flags & MouseKeyShift))
        return;
    m_bStroke = 1;
    // History steps stay off during the stroke, because they would replace the mesh being changed.
    // StoreStrokeResult sets both arrows again.
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, false);
    if (m_pView) {
        // Without this the drag would also move the view. OnLButtonUp restores the saved mode.
        m_nSavedNavigationMode = m_pView->GetNavigationMode();
        m_pView->SetNavigationMode(CORVAView::NavNothing);
    }
    RestartStrokeAndApply();
}

int CORVABrushEngine::RestartStrokeAndApply()
{
    // Forgetting the previous point stops a swept selection from reaching back to where the last
    // stroke ended; the first step covers just the disc.
    m_PreviousPoint.tag = -1;
    const int result = ApplyBrush();
    RedrawView();
    // The stroke's next steps paint over the frame this render keeps.
    if (m_bStroke && (GetMovingObject() || StrokeStepsPaintOverTheKeptFrame()))
        RedrawBrush();
    return result;
}

void CORVABrushEngine::OnLButtonUp(int x, int y, int flags)
{
    // With no stroke running, the release counts as a plain hover move.
    if (!m_bStroke) {
        OnMouseMove(x, y, flags);
        return;
    }
    if (m_pView)
        m_pView->SetNavigationMode(m_nSavedNavigationMode);
    // The stroke ends before the move is handled, so that move picks on the refreshed mesh and
    // does not apply the brush again.
    StoreStrokeResult();
    OnMouseMove(x, y, flags);
}

void CORVABrushEngine::StoreStrokeResult()
{
    // Ends the stroke. The order matters: OnStrokeEnding runs before the pick mesh and the history
    // slot are taken, so whatever it does to the result mesh is included in both.
    m_bStroke = 0;
    if (!m_pResultMesh)
        return;
    m_pResultMesh->ComputeBoundingBox();
    OnStrokeEnding();
    RefreshPickMesh();
    // The two slots alternate. With index 0, the new state goes to slot 0 and the index turns to
    // 1, the slot that step back restores. That turns the index to 0 again, where step forward
    // finds the stroke's result.
    StoreHistorySlot(m_nHistorySlot);
    m_bHistoryValid = 1;
    m_nHistorySlot = 1 - m_nHistorySlot;
    EnableItem(IdStepBack, true);
    EnableItem(IdStepForward, false);
    OnStrokeEnded();
}

// ---- one application -----------------------------------------------------------------------

int CORVABrushEngine::ApplyBrush()
{
    if (m_BrushPoint.tag == -1 || !m_pResultMesh)
        return 0;
    if (m_nMode == ModeSmooth) {
        if (m_Generation == BrushGeneration::I && m_pView)
            m_pView->ClearTemporaryObjects();
        return SmoothBrushRegion();
    }
    const float centre[3] = {m_BrushPoint.x, m_BrushPoint.y, m_BrushPoint.z};
    float axis[3] = {m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz};
    // The axis starts as the view direction and is replaced only when the centre sample placed the
    // brush on a surface without a depth jump.
    if (m_bTriangleAxis == 1)
        ComputeBrushAxis(m_BrushPoint.tag, axis);
    const int result = ApplyMaterialStep(centre, axis);
    m_nLastOperation = 1;
    return result;
}

int CORVABrushEngine::SmoothBrushRegion()
{
    if (m_BrushPoint.tag == -1 || !m_pResultMesh) {
        m_Region.clear();
        return 1;
    }
    if (m_Generation == BrushGeneration::I)
        SelectSmoothingVertices(m_Region);
    else
        SelectSweptVertices(m_Region);
    CORVASmoother smoother;
    // The intensity is a percentage: 40 gives a factor of 0.4.
    const float factor = static_cast<float>(m_nIntensity) / 100.0f;
    // The region holds vertex numbers of the pick mesh but is applied to the result mesh, so both
    // must number their vertices alike for the whole stroke.
    if (!m_Region.empty()) {
        // Only generation II regions of at least ParallelSmoothingVertices take the parallel
        // smoother.
        if (m_Generation == BrushGeneration::II && m_Region.size() >= ParallelSmoothingVertices)
            smoother.SmoothVerticesParallel(*m_pResultMesh, m_Region, 5, factor);
        else
            smoother.FairVertices(*m_pResultMesh, m_Region, factor);
    }
    // Set after the smoothing, so that the next step sweeps from here to the new position and fast
    // moves leave no gaps.
    if (m_Generation == BrushGeneration::II)
        m_PreviousPoint = m_BrushPoint;
    m_nLastOperation = 2;
    return m_Region.empty() ? 1 : 0;
}

// ---- regions -------------------------------------------------------------------------------

void CORVABrushEngine::BrushFrame(float* R, float* t) const
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // This frame puts the brush point at the origin and its normal along +z, so the selection
    // tests need only x and y.
    m_pMathCore->ComputeAlignmentTransform(Position(m_BrushPoint), origin, Normal(m_BrushPoint), up, R, t, false);
}

int CORVABrushEngine::VertexInside(int v)
{
    // Each vertex is tested once per selection: a stamp equal to m_nStamp says that the stored
    // answer belongs to the current one. The answer is 1 for inside and -1 for outside.
    if (m_VertexStamp[static_cast<size_t>(v)] == m_nStamp)
        return m_VertexInside[static_cast<size_t>(v)];
    float p[3];
    m_pMathCore->TransformPoint(Position(m_pPickMesh->m_vPoints[static_cast<size_t>(v)]), p, m_SelR, m_SelT);
    // Dropping the height makes the test a cylinder along the brush normal, however far the vertex
    // lies above or below the brush.
    p[2] = 0.0f;
    bool inside;
    if (m_bSelSwept) {
        float tParam, closest[3];
        const float origin[3] = {0.0f, 0.0f, 0.0f};
        // Inside means closer than the radius to the path from the current brush point to the
        // previous one. With radius 2 and a path to (6, 0), the point (3, 1.5) is inside and (3,
        // 2) is not.
        inside = m_pMathCore->SquaredDistancePointSegment(p, origin, m_SelSegment, &tParam, closest) <
                 static_cast<double>(m_fRadius) * static_cast<double>(m_fRadius);
    } else {
        inside = p[0] * p[0] + p[1] * p[1] < m_fRadius * m_fRadius;
    }
    m_VertexStamp[static_cast<size_t>(v)] = m_nStamp;
    m_VertexInside[static_cast<size_t>(v)] = inside ? 1 : -1;
    return inside ? 1 : -1;
}

// Collects the triangles connected to the brush triangle whose three corners all lie inside the
// brush. BeginSelection and the frame members must be set up first, since both the stamps and
// VertexInside depend on them.
void CORVABrushEngine::FloodBrushTriangles(bool requireFacing)
{
    m_Visited.clear();
    const int start = m_BrushPoint.tag;
    CORVAMeshEdges* edges = m_pPickMesh->GetMeshEdges();
    if (!edges || start < 0 || start >= m_pPickMesh->GetNumTriangles())
        return;
    const float* axis = Normal(m_BrushPoint);
    std::vector<int32_t> stack{start};
    // The start triangle is taken without a test, so a brush smaller than one triangle still
    // selects something.
    m_TriangleStamp[static_cast<size_t>(start)] = m_nStamp;
    while (!stack.empty()) {
        const int t = stack.back();
        stack.pop_back();
        m_Visited.push_back(t);
        for (int k = 0; k < 3; ++k) {
            const int32_t n = edges->GetNeighbourIndex(t, k);
            if (n < 0 || m_TriangleStamp[static_cast<size_t>(n)] == m_nStamp)
                continue;
            const CORVAMeshTri& tri = m_pPickMesh->m_vTriangles[static_cast<size_t>(n)];
            if (VertexInside(tri.i0) != 1 || VertexInside(tri.i1) != 1 || VertexInside(tri.i2) != 1)
                continue;
            // Triangles facing away are not crossed, so the fill does not run round an edge to the
            // far side. Rejected triangles get no stamp and may be tested again from another
            // neighbour.
            if (requireFacing && Dot(Normal(tri), axis) < 0.0f)
                continue;
            m_TriangleStamp[static_cast<size_t>(n)] = m_nStamp;
            stack.push_back(n);
        }
    }
}

// Stamps per element, so that a selection touches only what it visits.
void CORVABrushEngine::BeginSelection()
{
    const size_t nP = m_pPickMesh->m_vPoints.size();
    const size_t nT = m_pPickMesh->m_vTriangles.size();
    // A changed element count means another mesh, so all its stamps start at 0, a value m_nStamp
    // never has during a selection.
    if (m_VertexStamp.size() != nP)
        m_VertexStamp.assign(nP, 0u);
    if (m_TriangleStamp.size() != nT)
        m_TriangleStamp.assign(nT, 0u);
    m_VertexInside.resize(nP);
    // When the counter wraps round to 0, old stamps could match new numbers, so all are cleared
    // and counting restarts at 1.
    if (++m_nStamp == 0) {
        std::fill(m_VertexStamp.begin(), m_VertexStamp.end(), 0u);
        std::fill(m_TriangleStamp.begin(), m_TriangleStamp.end(), 0u);
        m_nStamp = 1;
    }
}

const std::vector<int32_t>& CORVABrushEngine::FloodDiscTriangles()
{
    m_Visited.clear();
    if (!m_pPickMesh || m_BrushPoint.tag < 0)
        return m_Visited;
    BrushFrame(m_SelR, m_SelT);
    m_bSelSwept = false;
    BeginSelection();
    FloodBrushTriangles(false);
    // The reference is to the shared m_Visited list, which the next selection overwrites.
    return m_Visited;
}

void CORVABrushEngine::SelectSmoothingVertices(std::vector<int32_t>& region)
{
    region.clear();
    if (!m_pPickMesh || m_BrushPoint.tag < 0)
        return;
    FloodDiscTriangles();
    const size_t nP = m_pPickMesh->m_vPoints.size();
    const float* d = Normal(m_BrushPoint);
    // 1 marked, 2 listed in the region.
    std::vector<int8_t> marked(nP, 0);
    // A vertex qualifies when its own normal and at least one visited triangle using it are both
    // less steep than the limit.
    for (int32_t t : m_Visited) {
        const CORVAMeshTri& tri = m_pPickMesh->m_vTriangles[static_cast<size_t>(t)];
        if (m_pMathCore->AngleBetweenVectors(Normal(tri), d) > kMaxSmoothingAngle)
            continue;
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            if (m_pMathCore->AngleBetweenVectors(Normal(m_pPickMesh->m_vPoints[static_cast<size_t>(v)]), d) <
                kMaxSmoothingAngle)
                marked[static_cast<size_t>(v)] = 1;
        }
    }
    // Rim here means a visited triangle with at least one unmarked corner. The rim is gathered
    // completely before any mark is removed; clearing marks in the same pass would turn further
    // triangles into rim and let the loss spread.
    std::vector<int32_t> rim;
    for (int32_t t : m_Visited) {
        const CORVAMeshTri& tri = m_pPickMesh->m_vTriangles[static_cast<size_t>(t)];
        if (!marked[static_cast<size_t>(tri.i0)] || !marked[static_cast<size_t>(tri.i1)] ||
            !marked[static_cast<size_t>(tri.i2)])
            rim.push_back(t);
    }
    for (int32_t t : rim) {
        const CORVAMeshTri& tri = m_pPickMesh->m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k)
            marked[static_cast<size_t>(tri.Corner(k))] = 0;
    }
    for (int32_t t : m_Visited) {
        const CORVAMeshTri& tri = m_pPickMesh->m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            // Neighbouring triangles share corners; raising the mark to 2 lists each vertex once.
            if (marked[static_cast<size_t>(v)] == 1) {
                region.push_back(v);
                marked[static_cast<size_t>(v)] = 2;
            }
        }
    }
    // Ascending order makes the region independent of the order in which the fill reached the
    // vertices.
    std::sort(region.begin(), region.end());
}

void CORVABrushEngine::SelectSweptVertices(std::vector<int32_t>& region)
{
    region.clear();
    if (!m_pPickMesh || m_BrushPoint.tag < 0)
        return;
    BrushFrame(m_SelR, m_SelT);
    // On a stroke's first step the path has zero length, and the selection is the plain disc.
    if (m_PreviousPoint.tag == -1)
        m_PreviousPoint = m_BrushPoint;
    m_pMathCore->TransformPoint(Position(m_PreviousPoint), m_SelSegment, m_SelR, m_SelT);
    // VertexInside flattens its points to z = 0, so the end of the path has to lie in the same
    // plane.
    m_SelSegment[2] = 0.0f;
    m_bSelSwept = true;
    BeginSelection();
    FloodBrushTriangles(true);
    const float* d = Normal(m_BrushPoint);
    // The vertex stamp doubles as the "listed" mark: 0 from here on means listed.
    for (int32_t t : m_Visited) {
        const CORVAMeshTri& tri = m_pPickMesh->m_vTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.Corner(k);
            // The value 2 under the current stamp means listed already. VertexInside would now
            // return 2 instead of 1, so no fill may follow until BeginSelection starts a new
            // stamp.
            if (m_VertexInside[static_cast<size_t>(v)] == 2 && m_VertexStamp[static_cast<size_t>(v)] == m_nStamp)
                continue;
            if (Dot(Normal(m_pPickMesh->m_vPoints[static_cast<size_t>(v)]), d) >= 0.0f) {
                region.push_back(v);
                // Keep the stamp (so VertexInside stays cached) and flag it as listed.
                m_VertexStamp[static_cast<size_t>(v)] = m_nStamp;
                m_VertexInside[static_cast<size_t>(v)] = 2;
            }
        }
    }
    std::sort(region.begin(), region.end());
}

// ---- history -------------------------------------------------------------------------------

void CORVABrushEngine::StoreHistorySlot(int slot) { m_History[slot] = *m_pResultMesh; }

void CORVABrushEngine::RestoreHistorySlot(int slot)
{
    *m_pResultMesh = m_History[slot];
    // The assignment replaces the triangles, and the edge tables refer to the triangle storage, so
    // they are rebuilt.
    m_pResultMesh->RebuildMeshEdges();
}

// A disabled arrow does nothing even when a host command asks for it: before
// the first stroke the other slot holds no state, and restoring it would
// empty the result mesh.
void CORVABrushEngine::OnStepBack()
{
    if (m_nActive != 0 || !m_pResultMesh || m_bStroke || !IsItemEnabled(IdStepBack))
        return;
    orvena::platform::WaitCursor wait;
    RestoreHistorySlot(m_nHistorySlot);
    // The index now names the slot with the undone state. Step forward fetches it from there, and
    // a new stroke overwrites it.
    m_nHistorySlot = 1 - m_nHistorySlot;
    // Picking must see the restored surface, so the refresh comes before any further mouse move.
    RefreshPickMesh();
    EnableItem(IdStepBack, false);
    EnableItem(IdStepForward, true);
    RedrawView();
}

void CORVABrushEngine::OnStepForward()
{
    if (m_nActive != 0 || !m_pResultMesh || m_bStroke || !IsItemEnabled(IdStepForward))
        return;
    orvena::platform::WaitCursor wait;
    RestoreHistorySlot(m_nHistorySlot);
    // Mirrors OnStepBack: with two slots the history is a single step, and the two arrows are
    // enabled in turn.
    m_nHistorySlot = 1 - m_nHistorySlot;
    RefreshPickMesh();
    EnableItem(IdStepBack, true);
    EnableItem(IdStepForward, false);
    RedrawView();
}

// ---- keys and wheel ------------------------------------------------------------------------

bool CORVABrushEngine::PreTranslateKey(int virtualKey)
{
    // True means that the key is used up; OnKeyDown passes everything else to the base dialog.
    switch (virtualKey) {
    case KeyReturn:
        CycleCompanionObjects();
        return true;
    case KeyInfoUpper:
    case KeyInfoLower:
        ToggleInfo();
        return true;
    default:
        return false;
    }
}

void CORVABrushEngine::OnKeyDown(int virtualKey, int repeatCount, int keyFlags)
{
    if (!PreTranslateKey(virtualKey))
        CInteractionDlg::OnKeyDown(virtualKey, repeatCount, keyFlags);
}

bool CORVABrushEngine::OnMouseWheel(int keyFlags, int delta, int, int)
{
    if (m_nActive != 0)
        return false;
    const bool generationI = m_Generation == BrushGeneration::I;
    // Generation II also accepts the wheel without a key while m_bHover is set, that is for a
    // short time after the last accepted turn.
    const bool wanted = generationI ? (keyFlags & MouseKeyShift) != 0
                                    : (keyFlags & (MouseKeyShift | MouseKeyMiddle)) != 0 || m_bHover;
    if (!wanted)
        return false;
    // During a stroke the wheel is used up without effect, so the radius stays the same from start
    // to end.
    if (m_bStroke)
        return true;
    StepRadius(static_cast<float>(delta) / (generationI ? 1200.0f : 600.0f));
    if (!generationI) {
        m_bHover = 1;
        // Each turn restarts the timer, so the time without a key counts from the latest one. The
        // callback stops the timer itself, so it fires once.
        StopHoverTimer();
        m_nHoverTimerId = orvena::platform::Timers().StartTimer(HoverTimerMs, [this] {
            StopHoverTimer();
            m_bHover = 0;
        });
    }
    return true;
}

bool CORVABrushEngine::StepRadius(float step)
{
    const bool generationI = m_Generation == BrushGeneration::I;
    const float lower = generationI ? VolumeCellSize : 1.0f;
    const float upper = generationI ? 50.0f * VolumeCellSize : 15.0f;
    // Refuses only steps that lead further away from the range; any other step is clamped. In
    // generation II, 14.9 + 0.2 becomes 15, and a radius of 20 stepped down by 0.2 also lands on
    // 15.
    if ((m_fRadius < lower && step < 0.0f) || (m_fRadius > upper && step > 0.0f))
        return false;
    m_fRadius = std::clamp(m_fRadius + step, lower, upper);
    if (CToolWindow* window = GetWindow())
        window->SetItemText(IdRadius, StrPrintf("%3.2f", static_cast<double>(m_fRadius)));
    RedrawBrush();   // the disc's size alone
    if (!generationI)
        OnWheelRadiusChanged();
    return true;
}

// ---- the disc ------------------------------------------------------------------------------

void CORVABrushEngine::Draw()
{
    if (m_nActive != 0 || m_BrushPoint.tag == -1)
        return;
    DrawBrushDisc();
}

void CORVABrushEngine::DrawBrushDisc()
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float down[3] = {0.0f, 0.0f, -1.0f};
    float R[9], t[3];
    // Turns the flat template so that its -z side follows the brush normal, and moves it to the
    // brush point.
    m_pMathCore->ComputeAlignmentTransform(origin, Position(m_BrushPoint), down, Normal(m_BrushPoint), R, t, false);
    // This group covers the depth test and the depth mask, which the pop restores. Blending is not
    // part of it and is switched off by hand at the end.
    glPushAttrib(GL_DEPTH_BUFFER_BIT);
    // Without the depth test the whole disc stays visible, even where the surface rises through
    // it.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glColor4f(kDiscColour[0], kDiscColour[1], kDiscColour[2], kDiscColour[3]);
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz);
    for (int i = 0; i <= TemplatePoints; ++i) {
        // The centre, the 50 circle points and the first circle point again.
        const CORVAPt& tp = m_BrushTemplate.m_vPoints[static_cast<size_t>(i == TemplatePoints ? 1 : i)];
        const float local[3] = {tp.x * m_fRadius, tp.y * m_fRadius, 0.0f};
        float world[3];
        m_pMathCore->TransformPoint(local, world, R, t);
        glVertex3f(world[0], world[1], world[2]);
    }
    glEnd();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glPopAttrib();
}
