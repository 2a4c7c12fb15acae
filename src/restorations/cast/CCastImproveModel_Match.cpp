/*
 * Moves a crown scan onto a working model and keeps the surface around the picked crowns. The scan
 * is first cut to the triangles near the pick axes; this part is registered roughly from the pick
 * pairs and then refined by a best fit. Both steps move the part and record the move in its frame,
 * which thus holds the whole way from scan to model position. The recut depends on that: it
 * applies the frame to the full scan and cuts again around a single axis. With several picks, fit
 * and recut are repeated for each connected piece.
 */
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "registration/matching/CORVAFixPtMatching.h"
#include "registration/matching/CORVARegiMatching.h"
#include "restorations/cast/CCastImproveModel.h"

namespace {

// Rotation tests of one pick pair: 12 steps of 30 degrees, search radius,
// samples, iterations per angle and least pairs.
constexpr int AngleSteps = 12;
constexpr float AngleSearchRadius = 20.0f;
constexpr int AngleSamples = 200;
constexpr int AngleIterations = 20;
constexpr int AngleMinimumPairs = 3;
// Best fit: search radius, samples, iterations, least pairs.
constexpr float FitSearchRadius = 10.0f;
constexpr int FitSamples = 500;
constexpr int FitIterations = 200;
constexpr int FitMinimumPairs = 15;

// Whether q lies near the segment p ± h·n within radius: its projection on
// the segment's line falls on the segment (ends included) and its distance
// from the line is at most the radius. A zero axis leaves the point p.
// Double precision, so that a position exactly at an end counts.
bool IsNearAxis(const CORVAPt& q, const CORVAPt& axis, double h, double radius)
{
    const double d[3] = {static_cast<double>(q.x) - axis.x, static_cast<double>(q.y) - axis.y,
                         static_cast<double>(q.z) - axis.z};
    const double n[3] = {static_cast<double>(axis.nx) * h, static_cast<double>(axis.ny) * h,
                         static_cast<double>(axis.nz) * h};
    const double n2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // Also keeps the division by n2 below from dividing by zero; h = 0 ends up here too.
    if (n2 == 0.0)
        return d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= radius * radius;
    // Parameter from the segment's start p - h·n: (d·n + n²) / (2 n²).
    const double s = d[0] * n[0] + d[1] * n[1] + d[2] * n[2];
    // Comparing with n2 saves the division for points beyond the ends. With a unit axis and h =
    // 10, n2 is 100: a point 4 along the axis gives s = 40 and passes, one at 10 gives 100 and
    // still counts, one at 12 gives 120 and is out. An axis that is not of unit length stretches
    // the segment by its length.
    if (s < -n2 || s > n2)
        return false;
    const double f = s / n2;
    const double e[3] = {d[0] - f * n[0], d[1] - f * n[1], d[2] - f * n[2]};
    return e[0] * e[0] + e[1] * e[1] + e[2] * e[2] <= radius * radius;
}

// Without axes no point is near, so a cut with an empty pick cloud yields no triangles.
bool IsNearAnyAxis(const CORVAPt& q, const CObjPtCloud& axes, double h, double radius)
{
    for (const CORVAPt& axis : axes.m_vPoints)
        if (IsNearAxis(q, axis, h, radius))
            return true;
    return false;
}

// Distance of c from the line through the pick along its axis; from the
// pick itself for a zero axis.
double DistanceFromPickLine(const float* c, const CORVAPt& pick)
{
    const double d[3] = {static_cast<double>(c[0]) - pick.x, static_cast<double>(c[1]) - pick.y,
                         static_cast<double>(c[2]) - pick.z};
    const double n[3] = {pick.nx, pick.ny, pick.nz};
    const double n2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    // Dividing by n2 makes the result independent of the axis length. Unlike IsNearAxis, the line
    // has no ends here, so a centre far along the axis still has distance 0.
    const double f = n2 > 0.0 ? (d[0] * n[0] + d[1] * n[1] + d[2] * n[2]) / n2 : 0.0;
    const double e[3] = {d[0] - f * n[0], d[1] - f * n[1], d[2] - f * n[2]};
    return std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
}

// 12 floats, rotation column by column and then t, into a row-major
// rotation and a translation.
void ColumnsToRows(const float* columns, float* R, float* t)
{
    // The element in row 0, column 1 goes from columns[3] to R[1], and the one in row 1, column 0
    // from columns[1] to R[3]. Without this swap the rotation would be applied as its inverse.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            R[3 * r + c] = columns[3 * c + r];
    for (int k = 0; k < 3; ++k)
        t[k] = columns[9 + k];
}

}   // namespace

// Overwrites the vertex and triangle tags of the input mesh, which serve as marks for the cut; its
// geometry stays as it is. Tags the caller still needs must be saved beforehand.
int CCastImproveModel::CutAlongAxes(CObjTriMesh& mesh, const CObjPtCloud& axes, float halfLength, CObjTriMesh& out)
{
    const double radius = GetAxisRadius();
    const int n = mesh.GetNumPoints();
    // Each vertex writes only its own tag.
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i) {
        CORVAPt& v = mesh.m_vPoints[static_cast<size_t>(i)];
        v.tag = IsNearAnyAxis(v, axes, halfLength, radius) ? 1 : -1;
    }
    for (CORVAMeshTri& tri : mesh.m_vTriangles) {
        // All three corners must be near an axis, though not necessarily the same one. Corner tags
        // 1, 1, -1 give the triangle -1, so triangles across the edge of the cut are dropped whole
        // and none reaches beyond it with a corner.
        const bool kept = mesh.m_vPoints[static_cast<size_t>(tri.i0)].tag == 1 &&
                          mesh.m_vPoints[static_cast<size_t>(tri.i1)].tag == 1 &&
                          mesh.m_vPoints[static_cast<size_t>(tri.i2)].tag == 1;
        tri.tag = kept ? 0 : -1;
    }
    mesh.CopyWithoutDeletedTriangles(out);
    out.ComputeBoundingBox();
    return Success;
}

// Appends to both clouds without clearing them, so the caller hands in empty ones.
int CCastImproveModel::SplitCloudByAxes(const CObjPtCloud& cloud, const CObjPtCloud& axes, float halfLength,
                                        CObjPtCloud& nearCloud, CObjPtCloud& farCloud)
{
    const double radius = GetAxisRadius();
    // Points are copied whole and in order. The merge relies on this, since it later reads the tag
    // of a border point as a vertex index.
    for (const CORVAPt& p : cloud.m_vPoints)
        (IsNearAnyAxis(p, axes, halfLength, radius) ? nearCloud : farCloud).m_vPoints.push_back(p);
    nearCloud.ComputeBoundingBox();
    farCloud.ComputeBoundingBox();
    return Success;
}

// Two point pairs leave the rotation about their connecting line open; a third point off that line
// settles it. It is built by the same rule in both clouds so that the two correspond. Picks at
// (0,0,0) and (10,0,0) with normals (0,0,1) give (5, 0, AuxiliaryPickHeight).
int CCastImproveModel::AddAuxiliaryPick(CObjPtCloud& crownPicks, CObjPtCloud& modelPicks)
{
    if (crownPicks.GetNumPoints() != 2 || modelPicks.GetNumPoints() != 2)
        return Failure;
    for (CObjPtCloud* cloud : {&crownPicks, &modelPicks}) {
        const CORVAPt& a = cloud->m_vPoints[0];
        const CORVAPt& b = cloud->m_vPoints[1];
        float nx = a.nx + b.nx, ny = a.ny + b.ny, nz = a.nz + b.nz;
        // Opposite axes have no mean direction: the point stays at the middle.
        m_MathCore.Normalize(nx, ny, nz);
        CORVAPt aux;
        aux.x = 0.5f * (a.x + b.x) + AuxiliaryPickHeight * nx;
        aux.y = 0.5f * (a.y + b.y) + AuxiliaryPickHeight * ny;
        aux.z = 0.5f * (a.z + b.z) + AuxiliaryPickHeight * nz;
        aux.colour = CORVAPt::DefaultColour;
        aux.tag = 0;
        // May reallocate the vector and so invalidate a and b, which must not be used after this
        // point.
        cloud->m_vPoints.push_back(aux);
        cloud->ComputeBoundingBox();
    }
    return Success;
}

// Moves the part in place and returns the matching's negative code unchanged on failure, with the
// part still unmoved.
int CCastImproveModel::PreRegisterByPicks(CObjTriMesh& workModel, CObjPtCloud& crownPicks, CObjPtCloud& modelPicks,
                                          CObjTriMesh& part)
{
    const int picks = crownPicks.GetNumPoints();
    if (picks < 1 || modelPicks.GetNumPoints() != picks)
        return Failure;
    float R[9], t[3];
    if (picks == 1) {
        const CORVAPt& c = crownPicks.m_vPoints[0];
        const CORVAPt& m = modelPicks.m_vPoints[0];
        const float nominalPoint[3] = {m.x, m.y, m.z}, measuredPoint[3] = {c.x, c.y, c.z};
        const float nominalNormal[3] = {m.nx, m.ny, m.nz}, measuredNormal[3] = {c.nx, c.ny, c.nz};
        CORVARegiMatching matching;
        // One pair of points with normals leaves only the turn about the normal open, so 12 * 30 =
        // 360 degrees of start angles are tried. The model is the nominal side and the crown the
        // measured one, which makes R and t lead from scan to model.
        const int result = matching.PreRegisterByAngles(&workModel, &part, nominalPoint, measuredPoint, nominalNormal,
                                                        measuredNormal, AngleSteps, AngleSearchRadius, AngleSamples,
                                                        AngleIterations, AngleMinimumPairs, false, true, R, t);
        if (result < 0)
            return result;
    } else {
        // The clouds belong to the caller, who finds the third point in them after the call.
        if (picks == 2)
            AddAuxiliaryPick(crownPicks, modelPicks);
        float columns[12];
        CORVAFixPtMatching matching;
        const int result = matching.PreRegister(crownPicks, modelPicks, true, columns, 0, true);
        if (result < 0)
            return result;
        ColumnsToRows(columns, R, t);
    }
    // The frame is set, not combined with an earlier one: the part still lies in scan coordinates
    // here, so this move is the whole way so far.
    part.SetFrameRotation(R);
    part.SetFrameTranslation(t);
    CORVAMeshFunc().TransformCopyParallel(part, part, R, t);
    return Success;
}

// Refines a part that is already roughly in place. If the fit fails, position and frame both stay
// as they were.
int CCastImproveModel::BestFitToModel(CObjTriMesh& workModel, CObjTriMesh& part)
{
    float columns[12];
    float averageDistance = 0.0f;
    int pairs = 0;
    CORVARegiMatching matching;
    const std::vector<CORVAObject*> measured{&part};
    if (matching.BestFitRegistration(&workModel, measured, FitSearchRadius, FitSamples, FitIterations, FitMinimumPairs,
                                     false, true, columns, averageDistance, pairs) < 0)
        return Failure;
    float R2[9], t2[3], R[9], t[3];
    ColumnsToRows(columns, R2, t2);
    CORVAMeshFunc().TransformCopyParallel(part, part, R2, t2);
    part.GetFrameRotation(R);
    part.GetFrameTranslation(t);
    // R2 and t2 start from the part's present position, so they have to be chained after the
    // stored frame. With pure shifts, a frame of (1,0,0) and a fit of (0,2,0) give (1,2,0).
    m_MathCore.ConcatenateTransform(R, t, R2, t2);
    part.SetFrameRotation(R);
    part.SetFrameTranslation(t);
    return Success;
}

// The part is both input and output: its frame and centre are read first, then its triangles are
// replaced by a fresh cut of the full scan. This brings back surface that the first cut left out.
int CCastImproveModel::RecutRegisteredCrown(CObjTriMesh& /*workModel*/, const CObjTriMesh& crownScan,
                                            const CObjPtCloud& crownPicks, CObjTriMesh& part)
{
    if (crownPicks.GetNumPoints() == 0)
        return Failure;
    float R[9], t[3];
    part.GetFrameRotation(R);
    part.GetFrameTranslation(t);
    CObjTriMesh moved;
    CORVAMeshFunc().TransformCopyParallel(const_cast<CObjTriMesh&>(crownScan), moved, R, t);
    CObjPtCloud picks;
    CORVAPtCloudFunc().TransformCloud(const_cast<CObjPtCloud&>(crownPicks), picks, R, t);

    part.ComputeBoundingBox();
    part.ComputeCenter();
    float centre[3];
    part.GetCenter(centre);
    // Picks are compared after their move by the frame, in the same coordinates as the centre. At
    // equal distance the earlier pick stays chosen.
    size_t chosen = 0;
    double best = DistanceFromPickLine(centre, picks.m_vPoints[0]);
    for (size_t i = 1; i < picks.m_vPoints.size(); ++i) {
        const double d = DistanceFromPickLine(centre, picks.m_vPoints[i]);
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    CObjPtCloud axis;
    axis.m_vPoints.push_back(picks.m_vPoints[chosen]);
    // The cut writes its marks into moved, so the tags of the caller's scan are not touched here.
    CutAlongAxes(moved, axis, RecutHalfLength, part);
    CORVAMeshFunc meshFunc;
    if (meshFunc.RemoveOutlierParts(part, part, -1) != 0)
        return Failure;
    // An empty crown would replace the scan by nothing and still report a
    // match.
    if (part.GetNumTriangles() == 0)
        return Failure;
    part.ComputeBoundingBox();
    return Success;
}

// The scan's geometry is replaced only after the last step has succeeded, so a failure leaves it
// in its old place; its tags, however, are overwritten by the first cut.
int CCastImproveModel::MatchCrownsToModel(CObjTriMesh& crownScan, CObjTriMesh& workModel, CObjPtCloud& crownPicks,
                                          CObjPtCloud& modelPicks)
{
    const int picks = crownPicks.GetNumPoints();
    if (picks < 1 || modelPicks.GetNumPoints() != picks || workModel.GetNumTriangles() == 0)
        return Failure;
    // Saved because the assignments to crownScan below bring in the flag of a cut piece.
    const uint8_t vertexColours = crownScan.m_bVertexColors;
    CObjTriMesh part(crownScan);
    CutAlongAxes(crownScan, crownPicks, FirstCutHalfLength, part);
    if (part.GetNumTriangles() == 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Improve model: no crown triangle near the pick axes\n");
        return Failure;
    }
    const int registered = PreRegisterByPicks(workModel, crownPicks, modelPicks, part);
    if (registered < 0)
        return registered;
    if (BestFitToModel(workModel, part) != Success)
        return Failure;

    if (picks == 1) {
        if (RecutRegisteredCrown(workModel, crownScan, crownPicks, part) != Success)
            return Failure;
        crownScan = part;
        crownScan.m_bVertexColors = vertexColours;
        return Success;
    }

    // Each crown gets its own best fit, as one rigid move for all of them cannot even out
    // differences in their relative positions.
    std::vector<CObjTriMesh*> raw;
    if (CORVAMeshFunc().GetConnectedParts(part, raw) != 0)
        return Failure;
    std::vector<std::unique_ptr<CObjTriMesh>> pieces;
    for (CObjTriMesh* p : raw)
        pieces.emplace_back(p);
    if (pieces.empty())
        return Failure;
    for (std::unique_ptr<CObjTriMesh>& piece : pieces) {
        // The pieces carry the scan's object data (parameter record, lock,
        // frame), which the crown object takes back from the first one.
        piece->CopyCommonData(part);
        // The fit adds to the frame just copied from the part. Without that copy the recut would
        // move the scan by the piece's own small correction and miss the pre-registration.
        if (BestFitToModel(workModel, *piece) != Success ||
            RecutRegisteredCrown(workModel, crownScan, crownPicks, *piece) != Success)
            return Failure;
    }
    // The crown object keeps its name, status and colour; geometry and frame
    // come from the first piece, the others are appended.
    crownScan = *pieces.front();
    // Starts at 1, as the first piece is already in crownScan.
    for (size_t i = 1; i < pieces.size(); ++i)
        crownScan.AppendMesh(*pieces[i]);
    crownScan.ComputeBoundingBox();
    crownScan.m_bVertexColors = vertexColours;
    return Success;
}
