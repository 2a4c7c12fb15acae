// The retention-area builder's closed offset shells, its union, and the ring
// tubes closed between two rings.

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "mesh/repair/CCastMeshHealing.h"
#include "mesh/repair/CORVAFillHole2.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVARefineMesh.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "tray/core/CCastRetentionArea.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffsetParallel.h"
#include "volume/grids/CORVADualContour.h"

namespace {

// Offsets of the shells: no tilt limit, progress to the end of the bar, cut
// at the patch's one border loop and collapsed.
constexpr float NoTiltLimit = -1.0f;
constexpr float ProgressEnd = 1.0f;
constexpr uint8_t SingleLoop = 1;
constexpr uint8_t Clip = 1;
// Stitch: no flip, no reinforcement, connect the two borders.
constexpr int StitchNoFlip = 0;
constexpr float StitchReinforcement = 0.0f;
constexpr int StitchConnectBorders = 1;
// The refined shell's patch edges: half the patch's average edge length.
constexpr float RefineFactor = 0.5f;
// Grid difference of the refined shell: A - B, cell from the meshes.
constexpr int32_t GridDifference = 3;
constexpr float GridCellFromMeshes = -1.0f;
// Full healing of the refined shell, parts below 100 triangles dropped.
constexpr int HealNeedles = 1;
constexpr int HealFull = 1;
constexpr int HealPartLimit = 100;
// A ring pair needs a rim of at least three points on each ring.
constexpr int MinRingPairPoints = 8;

// Returns the offsetter's own code, which the caller treats as failed when negative. Every patch
// point gets the same distance, so the shell keeps one offset over the whole patch.
int OffsetPatch(CObjTriMesh& patch, float offset, CObjTriMesh& out)
{
    std::vector<float> offsets(static_cast<size_t>(patch.GetNumPoints()), offset);
    CORVAOffsetParallel offsetter;
    return offsetter.OffsetMesh(patch, out, patch.GetAverageEdgeLength(), offsets, NoTiltLimit, ProgressEnd, SingleLoop,
                                Clip);
}

// outer then inner offset of the patch, stitched into shell; the outer
// triangle count in the shell's auxiliary integer.
int BuildShellOfPatch(CObjTriMesh& patch, float offset, CObjTriMesh& shell)
{
    shell.Clear();
    if (OffsetPatch(patch, offset, shell) < 0)
        return CCastRetentionArea::Failure;
    // Counted before the stitch, because shell is both an input and the output of Stitch and
    // afterwards holds the inner side and the connecting border as well.
    const int outerTriangles = shell.GetNumTriangles();
    CObjTriMesh inner;
    // If this or the stitch fails, shell may already hold the open outer offset, so its content
    // counts only on Success.
    if (OffsetPatch(patch, CCastRetentionArea::ShellInnerOffset, inner) < 0)
        return CCastRetentionArea::Failure;
    CORVAStitchMeshes stitcher;
    if (stitcher.Stitch(inner, shell, shell, StitchNoFlip, StitchReinforcement, StitchConnectBorders) < 0)
        return CCastRetentionArea::Failure;
    shell.m_nScanGridSize = outerTriangles;
    return CCastRetentionArea::Success;
}

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}   // namespace

// Clips the region inside the curve out of mesh and thickens that patch into a closed shell. The
// shell is built directly in the caller's object, and exceptions from the mesh code end here as
// Failure.
int CCastRetentionArea::BuildOffsetShell(CObjTriMesh& mesh, const CObjPtCloud& curve, float offset, CObjTriMesh& shell)
{
    try {
        CObjTriMesh patch;
        if (ClipRegionAtCurve(mesh, curve, patch, 0) != Success)
            return Failure;
        return BuildShellOfPatch(patch, offset, shell);
    } catch (...) {
        return Failure;
    }
}

// Works like BuildOffsetShell on a finer patch, then cuts the elements out and unites one tube per
// ring pair. Everything is built in local meshes and shell is assigned last, so a Failure returned
// before that leaves the caller's shell as it was.
int CCastRetentionArea::BuildRefinedOffsetShell(CObjTriMesh& mesh, const CObjPtCloud& curve, float offset,
                                                const CObjPtCloud& elementPoints, int kind, float elementSize,
                                                const std::vector<CObjTriMesh*>* ringPairs, float ringThickness,
                                                CObjTriMesh& shell)
{
    try {
        CObjTriMesh patch;
        if (ClipRegionAtCurve(mesh, curve, patch, 0) != Success)
            return Failure;
        CObjTriMesh refined;
        CORVARefineMesh refiner;
        // The target follows the patch's own resolution: an average edge of 0.4 gives a target of
        // 0.2.
        if (refiner.RefineToEdgeLength(patch, refined, RefineFactor * patch.GetAverageEdgeLength(), nullptr) != 0)
            return Failure;
        refined.ComputeBoundingBox();
        refined.UpdateNormals();
        CObjTriMesh closedShell;
        if (BuildShellOfPatch(refined, offset, closedShell) != Success)
            return Failure;
        closedShell.ComputeBoundingBox();
        closedShell.UpdateNormals();
        // Kept aside because the count describes the stitched shell only; the difference and the
        // unions below make new triangles.
        const int outerTriangles = closedShell.m_nScanGridSize;

        // The elements stand on the patch, closed bodies reaching through the
        // shell, and are cut out of it on a grid.
        CObjTriMesh elements;
        PlaceElementsAtPoints(refined, elementPoints, kind, elementSize, 1, elements);
        CObjTriMesh cut;
        // Without elements the grid step is skipped, so the shell keeps its stitched triangles and
        // the outer count stays valid.
        if (elements.GetNumTriangles() > 0) {
            CORVADualContour contour;
            if (contour.BooleanOnGrid(closedShell, elements, nullptr, cut, GridDifference, GridCellFromMeshes) != 0)
                return Failure;
            cut.ComputeBoundingBox();
            cut.UpdateNormals();
            CCastMeshHealing healing;
            healing.HealMesh(cut, HealNeedles, HealFull, HealPartLimit);
        } else {
            cut = closedShell;
        }
        if (ringPairs) {
            for (const CObjTriMesh* pair : *ringPairs) {
                if (!pair)
                    return Failure;
                CObjTriMesh tube;
                // The tube's depth is measured on cut as it is now, with the earlier tubes already
                // joined, so the order of the pairs can influence the result.
                if (ExtrudeRingPair(*pair, cut, ringThickness, tube) != Success)
                    return Failure;
                CObjTriMesh united;
                if (Unite(cut, tube, united) != Success)
                    return Failure;
                cut = united;
            }
        }
        shell = cut;
        // The outer count is passed on only if nothing was cut or added; otherwise -1 marks it as
        // not available. A ring list that is given but empty also yields -1, since the pointer
        // alone is tested.
        shell.m_nScanGridSize = elements.GetNumTriangles() > 0 || ringPairs ? -1 : outerTriangles;
        shell.ComputeBoundingBox();
        shell.UpdateNormals();
        return Success;
    } catch (...) {
        return Failure;
    }
}

// Turns the Boolean's zero return into Success, and any other return or an exception into Failure.
// The callers here pass a separate mesh as result and copy it back only after Success.
int CCastRetentionArea::Unite(CObjTriMesh& first, CObjTriMesh& second, CObjTriMesh& result)
{
    try {
        CORVABoole boole;
        return boole.Unite(first, second, result) == 0 ? Success : Failure;
    } catch (...) {
        return Failure;
    }
}

// Expects two rings of k points each, the centre first (index 0 and k) and then the rim. Only the
// first ring's rim is drawn inwards, since CloseRingTube takes nothing but the centre from the
// second ring.
void CCastRetentionArea::BuildRingTube(const CObjTriMesh& rings, CObjTriMesh& tube)
{
    tube = rings;
    const int k = rings.GetNumPoints() / 2;
    if (k < 1)
        return;
    const CORVAPt centre = tube.m_vPoints[0];
    for (int j = 1; j < k; ++j) {
        CORVAPt& p = tube.m_vPoints[j];
        float u[3] = {centre.x - p.x, centre.y - p.y, centre.z - p.z};
        // A rim point lying on the centre has no direction to move in and stays where it is.
        if (m_MathCore.Normalize(u[0], u[1], u[2]) != 0)
            continue;
        p.x += RingTubeInset * u[0];
        p.y += RingTubeInset * u[1];
        p.z += RingTubeInset * u[2];
    }
    CloseRingTube(tube);
}

// Replaces the ring pair by a closed tube: copies of the first rim are stacked along the axis
// between the centres, joined by side walls and capped by the hole filler. On an early return the
// mesh is left unchanged.
void CCastRetentionArea::CloseRingTube(CObjTriMesh& mesh)
{
    const int k = mesh.GetNumPoints() / 2;
    const int R = k - 1;
    if (k * 2 < MinRingPairPoints)
        return;
    const CORVAPt c0 = mesh.m_vPoints[0];
    const CORVAPt ck = mesh.m_vPoints[k];
    float u[3] = {ck.x - c0.x, ck.y - c0.y, ck.z - c0.z};
    const float L = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    const float m = Distance(mesh.m_vPoints[1], mesh.m_vPoints[2]);
    // Without an axis or a rim spacing there are no layers to lay out.
    if (m_MathCore.Normalize(u[0], u[1], u[2]) != 0 || !(m > 0.0f) || !std::isfinite(L / m))
        return;
    // The step is the spacing of the first two rim points, and the last layer always passes the
    // second centre by at most one step. With L = 3 and m = 0.5 there are 8 layers, the last at
    // 3.5.
    const int layers = static_cast<int>(L / m + 2.0f);
    CObjTriMesh open;
    open.ReserveTrianglesAndPoints(2 * R * (layers - 1), R * layers);
    for (int i = 0; i < layers; ++i) {
        const float shift = static_cast<float>(i) * m;
        for (int j = 1; j <= R; ++j) {
            CORVAPt p = mesh.m_vPoints[j];
            p.x += shift * u[0];
            p.y += shift * u[1];
            p.z += shift * u[2];
            open.AddVertex(p);
        }
    }
    for (int i = 0; i + 1 < layers; ++i) {
        const int b = i * R;
        for (int j = 0; j < R; ++j) {
            // The last rim point joins up with the first. With R = 3, i = 0 and j = 2 the
            // triangles are (2, 5, 0) and (5, 3, 0).
            const int jn = (j + 1) % R;
            open.m_vTriangles.emplace_back(b + j, b + R + j, b + jn);
            open.m_vTriangles.emplace_back(b + R + j, b + R + jn, b + jn);
        }
    }
    open.ComputeBoundingBox();
    open.UpdateNormals();
    // Cleared only now, because the layers above were still read from its rim points.
    mesh.Clear();
    CORVAFillHole2 filler;
    filler.UseLocalFairing = 1;
    filler.FillHoles(open, mesh, RingTubeMaxHoleArea);
    mesh.ComputeBoundingBox();
    mesh.UpdateNormals();
}

// Moves the ring pair along its axis to just beyond the mesh and builds the tube there. Fails if
// the rings are too small, the centres coincide or no ray from the first rim meets the mesh.
int CCastRetentionArea::ExtrudeRingPair(const CObjTriMesh& rings, CObjTriMesh& mesh, float thickness, CObjTriMesh& tube)
{
    const int k = rings.GetNumPoints() / 2;
    if (k * 2 < MinRingPairPoints)
        return Failure;
    const CORVAPt& c0 = rings.m_vPoints[0];
    const CORVAPt& ck = rings.m_vPoints[k];
    float u[3] = {ck.x - c0.x, ck.y - c0.y, ck.z - c0.z};
    if (m_MathCore.Normalize(u[0], u[1], u[2]) != 0)
        return Failure;
    EnsureGrid(mesh, mesh.GetAverageEdgeLength());
    // Starts below zero so that a hit at distance 0 still counts and only a complete miss stays
    // negative.
    float deepest = -1.0f;
    for (int j = 1; j < k; ++j) {
        const CORVAPt& p = rings.m_vPoints[j];
        const float from[3] = {p.x, p.y, p.z};
        CObjPtCloud hits;
        mesh.IntersectRay(from, u, hits);
        for (const CORVAPt& h : hits.m_vPoints)
            deepest = std::max(deepest, Distance(p, h));
    }
    if (deepest < 0.0f)
        return Failure;
    // The farthest hit of the whole rim decides, so one shift serves all points and the rings keep
    // their shape. Hits at 1.2 and 2.0 with a thickness of 1 give 2.5.
    const float shift = deepest + 0.5f * thickness;
    CObjTriMesh moved(rings);
    for (CORVAPt& p : moved.m_vPoints) {
        p.x += shift * u[0];
        p.y += shift * u[1];
        p.z += shift * u[2];
    }
    BuildRingTube(moved, tube);
    return tube.GetNumTriangles() > 0 ? Success : Failure;
}

// Unites the tubes of all pairs, subtracts them from first and adds them to second, so that both
// meshes meet along the same tube surfaces. An empty list is a Failure.
int CCastRetentionArea::BuildRingTubes(const std::vector<CObjTriMesh*>& ringPairs, float thickness, CObjTriMesh& first,
                                       CObjTriMesh& second)
{
    try {
        CObjTriMesh tubes;
        for (const CObjTriMesh* pair : ringPairs) {
            if (!pair)
                return Failure;
            CObjTriMesh tube;
            // Each tube is measured on first before anything is cut from it, so earlier tubes do
            // not alter the depth of later ones.
            if (ExtrudeRingPair(*pair, first, thickness, tube) != Success)
                return Failure;
            if (tubes.GetNumTriangles() == 0) {
                tubes = tube;
                continue;
            }
            CObjTriMesh united;
            if (Unite(tubes, tube, united) != Success)
                return Failure;
            tubes = united;
        }
        if (tubes.GetNumTriangles() == 0)
            return Failure;
        CObjTriMesh cut, joined;
        CORVABoole subtract;
        if (subtract.Subtract(first, tubes, cut) != 0)
            return Failure;
        if (Unite(second, tubes, joined) != Success)
            return Failure;
        // Both results are assigned only after both Booleans have succeeded, so the two meshes do
        // not end up with just one of them changed.
        first = cut;
        second = joined;
        for (CObjTriMesh* mesh : {&first, &second}) {
            mesh->ComputeBoundingBox();
            mesh->UpdateNormals();
        }
        return Success;
    } catch (...) {
        return Failure;
    }
}
