// The add hole tool's surface brush under the footprint (push in or out with
// a smooth fall-off, fair), its strokes and their two buffers, and the pick
// and mesh helpers of the class.
#include <algorithm>
#include <cmath>

#include "core/CCalcFitPlane.h"
#include "core/CORVAMathCore.h"
#include "core/NumericLocale.h"
#include "mesh/resolution/CORVASmoother.h"
#include "modelling/CORVAWaxVolumeModel.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/wizard/CKerbixAddHoleDlg.h"

namespace {

constexpr int kDepthString = 205;
constexpr int kMmString = 218;
constexpr int kPercentString = 219;
constexpr int kIntensityString = 220;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The normals a displacement changes: of the triangles around the moved
// vertices, then the moved vertices' own from their fans. The other
// triangles keep theirs, which is what renewing every triangle would give
// them, at the cost of the footprint instead of the whole mesh.
void GrowBox(float box[6], const CORVAPt& p)
{
    const float at[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        // An axis whose low end lies above its high end counts as empty and takes the point as
        // both ends. The negated test also treats a NaN bound as empty.
        if (!(box[2 * k] <= box[2 * k + 1])) {
            box[2 * k] = box[2 * k + 1] = at[k];
        } else {
            box[2 * k] = std::min(box[2 * k], at[k]);
            box[2 * k + 1] = std::max(box[2 * k + 1], at[k]);
        }
    }
}

// ... and the corners of the renewed triangles go into box.
void RenewNormalsAround(CObjTriMesh& mesh, const std::vector<int32_t>& vertices, float box[6])
{
    // The fans read below come from the edge structure, so it has to exist before GetMeshEdges is
    // asked for it.
    mesh.EnsureMeshEdges();
    const CORVAMeshEdges* edges = mesh.GetMeshEdges();
    std::vector<int32_t> triangles;
    for (const int32_t v : vertices) {
        CORVAMeshTri* const* fan = nullptr;
        const int count = edges->GetVertexTriangleList(v, fan);
        for (int k = 0; k < count; ++k)
            triangles.push_back(mesh.GetTriangleIndex(fan[k]));
    }
    // Neighbouring vertices share triangles, so the list holds repeats. Sorting and dropping them
    // means each normal is computed once.
    std::sort(triangles.begin(), triangles.end());
    triangles.erase(std::unique(triangles.begin(), triangles.end()), triangles.end());
    // This loop has to finish before the next one, because the vertex normals are summed from the
    // triangle normals written here.
    for (const int32_t t : triangles) {
        float n[3];
        mesh.ComputeTriangleNormalAt(t, n);
        CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(t)];
        // All three corners count, including rim vertices that did not move, since the shading
        // changes over the whole triangle.
        for (const int corner : {tri.i0, tri.i1, tri.i2})
            GrowBox(box, mesh.m_vPoints[static_cast<size_t>(corner)]);
        tri.nx = n[0];
        tri.ny = n[1];
        tri.nz = n[2];
    }
    for (const int32_t v : vertices) {
        CORVAMeshTri* const* fan = nullptr;
        const int count = edges->GetVertexTriangleList(v, fan);
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (int k = 0; k < count; ++k) {
            sum[0] += fan[k]->nx;
            sum[1] += fan[k]->ny;
            sum[2] += fan[k]->nz;
        }
        mesh.m_pMathCore->Normalize(sum[0], sum[1], sum[2]);
        CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
        p.nx = sum[0];
        p.ny = sum[1];
        p.nz = sum[2];
    }
    // Shaded with vertex normals alone until the crease normals are rebuilt.
    mesh.m_vCreaseTriangles.clear();
    mesh.m_vCreaseNormals.clear();
    mesh.m_vCreaseCorners.clear();
}

}   // namespace

// ---- radio buttons -------------------------------------------------------------------------

void CKerbixAddHoleDlg::OnAddMaterial()
{
    // The depth field is shared by the modes: here it shows m_fOuterDiameter, which the brush uses
    // as its depth in mm, and in smoothing mode the intensity. Label, unit and value therefore
    // change together with the mode.
    m_nMode = ModeAdd;
    SetField(IdDepthLabel, Text(kDepthString, "Depth:"));
    SetField(IdDepthUnit, Text(kMmString, "mm"));
    SetField(IdOuterDiameter, NumericLocale::Format("%3.2f", static_cast<double>(m_fOuterDiameter)));
}

void CKerbixAddHoleDlg::OnRemoveMaterial()
{
    // Borrowed for its fields only. It also sets ModeAdd, so the mode has to be assigned after
    // this call.
    OnAddMaterial();
    m_nMode = ModeRemove;
}

void CKerbixAddHoleDlg::OnSmoothing()
{
    m_nMode = ModeSmooth;
    SetField(IdDepthLabel, Text(kIntensityString, "Intensity:"));
    SetField(IdDepthUnit, Text(kPercentString, "%"));
    // The intensity is a whole percentage; SmoothBrushArea divides it by 100.
    SetField(IdOuterDiameter, NumericLocale::Format("%d", m_nIntensity));
}

// ---- brush steps ---------------------------------------------------------------------------

int CKerbixAddHoleDlg::ApplyBrush()
{
    // A tag of -1 means the cursor is over no triangle. The brush functions return 1 when nothing
    // was touched and 0 when a region was worked on.
    if (m_BrushPoint.tag == -1 || !m_pResultMesh)
        return 1;
    if (m_nMode == ModeSmooth)
        return SmoothBrushArea();
    const float centre[3] = {m_BrushPoint.x, m_BrushPoint.y, m_BrushPoint.z};
    // The hover point's own normal is the default push direction; the triangle axis option
    // replaces it below.
    float direction[3] = {m_BrushPoint.nx, m_BrushPoint.ny, m_BrushPoint.nz};
    if (m_bTriangleAxis == 1)
        AverageTriangleNormal(m_BrushPoint.tag, direction);
    return ApplyBrushAt(centre, direction);
}

void CKerbixAddHoleDlg::ResetAndApplyBrush()
{
    // The result is ignored: the view is redrawn even when the brush touched nothing.
    ApplyBrush();
    RedrawView();
}

int CKerbixAddHoleDlg::ApplyMaterialStep(const float* centre, const float* axis) { return ApplyBrushAt(centre, axis); }

// The vertices are collected around m_BrushPoint, not around centre. The two arguments only steer
// the fall-off and the push, so a caller has to have m_BrushPoint set to the hover position first.
int CKerbixAddHoleDlg::ApplyBrushAt(const float centre[3], const float direction[3])
{
    m_StepBox[0] = 0.0f;
    m_StepBox[1] = -1.0f;
    m_Region = CollectBrushVertices();
    if (m_pResultMesh && (m_nMode == ModeAdd || m_nMode == ModeRemove)) {
        // Removing is adding with a negative depth: 0.3 mm becomes -0.3 and moves the vertices
        // against the direction.
        const float depth = m_nMode == ModeAdd ? m_fOuterDiameter : -m_fOuterDiameter;
        DisplaceVertices(*m_pResultMesh, m_Region, m_fDiameter, depth, centre, direction);
    }
    return m_Region.empty() ? 1 : 0;
}

void CKerbixAddHoleDlg::RedrawStrokeStep()
{
    // The first axis stays inverted (0, -1) until DisplaceVertices grows the box. Smoothing never
    // grows it, so a smoothing step redraws the whole view.
    if (m_pDoc && m_StepBox[0] <= m_StepBox[1])
        m_pDoc->RedrawViewParts(m_StepBox);
    else
        RedrawView();
}

// Smoothing keeps no per-stroke weights, unlike adding and removing, so each further step over the
// same spot fairs it again.
int CKerbixAddHoleDlg::SmoothBrushArea()
{
    m_StepBox[0] = 0.0f;
    m_StepBox[1] = -1.0f;
    m_Region = CollectBrushVertices();
    if (m_Region.empty() || !m_pResultMesh)
        return 1;
    CORVASmoother smoother;
    smoother.FairVertices(*m_pResultMesh, m_Region, static_cast<float>(m_nIntensity) / 100.0f);
    return 0;
}

std::vector<int32_t> CKerbixAddHoleDlg::CollectBrushVertices()
{
    std::vector<int32_t> vertices;
    // The tag is a triangle index into the pick mesh. One that is out of range gives an empty
    // list, which the callers report as nothing done.
    if (!m_pPickMesh || m_BrushPoint.tag < 0 || m_BrushPoint.tag >= m_pPickMesh->GetNumTriangles())
        return vertices;
    // The engine's swept selection with the stroke's previous point on the
    // current one is the cylinder of the diameter around the hover axis.
    m_fRadius = 0.5f * m_fDiameter;
    m_PreviousPoint = m_BrushPoint;
    m_pPickMesh->EnsureMeshEdges();
    SelectSweptVertices(vertices);
    return vertices;
}

// The weight is 1 within the inner fifth of size, then falls along a smooth cubic to 0 at size,
// with no slope at either end. For size 5 the inner part ends at 1; r = 3 gives t = 0.5 and a
// weight of 1 - 0.75 + 0.25 = 0.5.
float CKerbixAddHoleDlg::FalloffWeight(float r, float size)
{
    const float inner = size / 5.0f;
    // A size of zero or less, or NaN, would make the division below meaningless. Size 0 leaves
    // weight 1 at the centre itself and 0 elsewhere.
    if (!(size > inner))
        return r <= inner ? 1.0f : 0.0f;
    const float t = std::clamp((r - inner) / (size - inner), 0.0f, 1.0f);
    return 1.0f - 3.0f * t * t + 2.0f * t * t * t;
}

// Distances are measured on the pick mesh while the target is moved, so both meshes must number
// their vertices alike. CommitBrushStroke refreshes the pick mesh, so the push does not alter the
// distances it is measured by.
void CKerbixAddHoleDlg::DisplaceVertices(CObjTriMesh& target, const std::vector<int32_t>& vertices, float size,
                                         float depth, const float centre[3], const float direction[3])
{
    const CObjTriMesh* pick = m_pPickMesh ? m_pPickMesh : &target;
    const size_t count = std::min(target.m_vPoints.size(), pick->m_vPoints.size());
    // The weights carry over from step to step of a stroke. They start again at zero here only
    // when the vertex count no longer fits.
    if (m_vWeights.size() != target.m_vPoints.size())
        m_vWeights.assign(target.m_vPoints.size(), 0.0f);
    std::vector<int32_t> listed;
    listed.reserve(vertices.size());
    for (const int32_t k : vertices) {
        // RenewNormalsAround indexes without a check, so only indices valid in both meshes go into
        // listed.
        if (k < 0 || static_cast<size_t>(k) >= count)
            continue;
        listed.push_back(k);
        // The position before the move goes into the box here and the one after it through the
        // renewed triangles, so the partial redraw covers both the old and the new surface.
        GrowBox(m_StepBox, target.m_vPoints[static_cast<size_t>(k)]);
        const CORVAPt& p = pick->m_vPoints[static_cast<size_t>(k)];
        const float d[3] = {p.x - centre[0], p.y - centre[1], p.z - centre[2]};
        const float w = FalloffWeight(std::sqrt(Dot(d, d)), size);
        float& weight = m_vWeights[static_cast<size_t>(k)];
        // Within one stroke a vertex moves at most by the depth times its
        // largest weight, however often the brush passes over it.
        if (w > weight) {
            // Only the gain in weight is applied. With depth 0.5 and the weight rising from 0.4 to
            // 0.7, the vertex moves 0.15 further, which makes 0.35 in all, or 0.7 times the depth.
            const float move = (w - weight) * depth;
            CORVAPt& q = target.m_vPoints[static_cast<size_t>(k)];
            q.x += move * direction[0];
            q.y += move * direction[1];
            q.z += move * direction[2];
            weight = w;
        }
    }
    // Runs after the whole loop, because a triangle's normal needs the final position of all its
    // corners.
    RenewNormalsAround(target, listed, m_StepBox);
}

void CKerbixAddHoleDlg::CommitBrushStroke()
{
    if (!m_pResultMesh)
        return;
    m_pResultMesh->ComputeBoundingBox();
    // Cleared weights let the next stroke move the same vertices by the full depth again.
    m_vWeights.assign(static_cast<size_t>(m_pResultMesh->GetNumPoints()), 0.0f);
    RefreshPickMesh();
    // The finished state goes into the current one of two buffers, then the index flips between 0
    // and 1, so the next commit overwrites the other buffer.
    m_History[m_nHistorySlot] = *m_pResultMesh;
    m_nHistorySlot = 1 - m_nHistorySlot;
    EnableItem(IdStepBack, true);
    EnableItem(IdStepForward, false);
}

// Outside occluder mode this hands over to ComputeBrushAxis. In occluder mode it averages the
// normals of the triangles across the three edges, leaving out the triangle itself.
void CKerbixAddHoleDlg::AverageTriangleNormal(int triangle, float normal[3]) const
{
    if (m_nMode != ModeOccluder || !m_pFixedModel) {
        ComputeBrushAxis(triangle, normal);
        return;
    }
    // Zeroed before the checks, so missing edges or a bad index give a zero vector and not the
    // direction the caller passed in.
    normal[0] = normal[1] = normal[2] = 0.0f;
    const CORVAMeshEdges* edges = m_pFixedModel->GetMeshEdges();
    if (!edges || triangle < 0 || triangle >= m_pFixedModel->GetNumTriangles())
        return;
    // An open edge has no neighbour and adds nothing to the sum.
    for (int k = 0; k < 3; ++k)
        if (const CORVAMeshTri* n = edges->GetNeighbour(triangle, k)) {
            normal[0] += n->nx;
            normal[1] += n->ny;
            normal[2] += n->nz;
        }
    m_pMathCore->Normalize(normal[0], normal[1], normal[2]);
}

// ---- picks ---------------------------------------------------------------------------------

int CKerbixAddHoleDlg::CastRay(CObjTriMesh& mesh, int x, int y, const float direction[3], float hit[3], float* distance)
{
    float origin[3];
    // The ray starts at the cursor's world position at pick depth. No view, an empty mesh or a
    // failed conversion counts as a miss.
    if (!m_pView || mesh.GetNumTriangles() == 0 || !m_pView->ClientToWorld(x, y, CursorDepthPick, origin))
        return -1;
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    if (!grid)
        return -1;
    int triangle = -1;
    const float along = grid->IntersectRay(origin, direction, triangle, hit, nullptr);
    // Written before the hit is judged, so the distance means something only when the returned
    // triangle is not -1.
    if (distance)
        *distance = along;
    return triangle >= 0 && triangle < mesh.GetNumTriangles() ? triangle : -1;
}

int CKerbixAddHoleDlg::PickMeshPoint(int x, int y, const float direction[3], float hit[3])
{
    if (!m_pPickMesh)
        return -1;
    float distance = 0.0f;
    const int triangle = CastRay(*m_pPickMesh, x, y, direction, hit, &distance);
    if (triangle < 0)
        return -1;
    // Both rays start at the same cursor position with the same direction, so their distances
    // compare directly. An occluder hit nearer than the mesh hides the point and turns the pick
    // into a miss.
    if (IsOccluderShown()) {
        float occluderHit[3], occluderDistance = 0.0f;
        if (CastRay(*m_pFixedModel, x, y, direction, occluderHit, &occluderDistance) >= 0 &&
            occluderDistance < distance)
            return -1;
    }
    return triangle;
}

int CKerbixAddHoleDlg::PickOnLocalPlane(int x, int y, const float direction[3], float result[3])
{
    float hit[3];
    // On a miss result is left unwritten, so callers have to test the returned triangle first.
    const int triangle = PickMeshPoint(x, y, direction, hit);
    if (triangle >= 0)
        ProjectOnLocalPlane(hit, result);
    return triangle;
}

int CKerbixAddHoleDlg::PickOccluderPoint(int x, int y, const float direction[3], float hit[3])
{
    if (!IsOccluderShown())
        return -1;
    return CastRay(*m_pFixedModel, x, y, direction, hit, nullptr);
}

void CKerbixAddHoleDlg::ProjectOnLocalPlane(const float point[3], float result[3])
{
    // The point itself is the fallback: without a pick mesh, a grid or a usable plane, result is
    // the unprojected point.
    std::copy_n(point, 3, result);
    if (!m_pPickMesh)
        return;
    const float radius = LocalPlaneRadiusFactor * m_pPickMesh->GetAverageEdgeLength();
    CORVAMeshGrid* grid = m_pPickMesh->GetMeshGrid(m_pPickMesh->GetAverageEdgeLength());
    if (!grid)
        return;
    std::vector<CORVAPt*> near;
    grid->GetVerticesInRadius(point[0], point[1], point[2], near, radius);
    float centre[3], normal[3];
    CCalcFitPlane fit;
    // A plane needs at least three points; the fit reports success with 0.
    if (near.size() >= 3 && fit.FitPlaneToPointList(near, centre, normal) == 0)
        m_pMathCore->ProjectPointOnPlane(point, centre, normal, result);
}

// Drops b onto the line through a along u, which must have unit length. With a at the origin, u =
// (0, 0, 1) and b = (3, 4, 5) the result is (0, 0, 5). Remove mode goes half a diameter further,
// so a diameter of 2 gives (0, 0, 6).
void CKerbixAddHoleDlg::ProjectOnViewPlane(const float a[3], const float b[3], const float u[3], float result[3]) const
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float along = Dot(d, u);
    if (m_nMode == ModeRemove)
        along += 0.5f * m_fDiameter;
    for (int k = 0; k < 3; ++k)
        result[k] = a[k] + along * u[k];
}

bool CKerbixAddHoleDlg::HasSampleJump(const std::vector<BrushSample>& records)
{
    // Written as i + 1 < size because size - 1 would wrap around on an empty list. Only directly
    // successive samples are compared: of samples 4, 5 and 7, the pair 5 and 7 is skipped.
    for (size_t i = 0; i + 1 < records.size(); ++i)
        if (records[i + 1].sample - records[i].sample == 1 &&
            std::fabs(records[i + 1].depth - records[i].depth) > DepthJump)
            return true;
    return false;
}

// ---- mesh helpers --------------------------------------------------------------------------

int CKerbixAddHoleDlg::CheckMinWallThickness()
{
    // Without a result or a target the answer is 0, the same as for no violations.
    if (!m_pResultMesh || !m_pTarget)
        return 0;
    CORVAWaxVolumeModel check(*this);
    // The grid's cell follows the target's edges.
    check.m_fModelledEdgeLength = m_pTarget->GetAverageEdgeLength();
    return check.CountMinThicknessViolations();
}

void CKerbixAddHoleDlg::InflateCopy(const CObjTriMesh& source, CObjTriMesh& result)
{
    result = source;
    // Each point moves along its own stored normal, so the source's vertex normals have to be up
    // to date.
    for (CORVAPt& p : result.m_vPoints) {
        p.x += InflateDistance * p.nx;
        p.y += InflateDistance * p.ny;
        p.z += InflateDistance * p.nz;
    }
    // A grid or bounding box made from the earlier positions no longer fits the moved points.
    result.DeleteMeshGrid();
    result.ComputeBoundingBox();
}

void CKerbixAddHoleDlg::OffsetAndVoxelize(CObjTriMesh& mesh, CORVAExtMCGrid& grid, float distance, float resolution)
{
    CORVAWaxVolumeModel volume(*this);
    volume.ScanConvertOffset(mesh, grid, distance, resolution);
}
