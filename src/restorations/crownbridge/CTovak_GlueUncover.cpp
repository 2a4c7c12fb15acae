/*
 * Cuts a band-shaped piece out of a mesh where the mesh lies beneath a closed line, so that this
 * stretch of the line comes free. UncoverPL asks the user for an offset and hands the work to
 * UncoverPrepLine, which resamples and raises the line, has FindHiddenPart pick the covered
 * stretch by ray tests, has OffsetHiddenPart set out the band's outer curves, has LoftCurves turn
 * these curves into a closed solid, and subtracts that solid. The curves stay matched point by
 * point from the hidden stretch to the loft. The input mesh is kept apart from the result, which
 * reaches the document when all steps succeed.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/meshing/CORVAMeshPolygon.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "volume/booleans/CORVABoole.h"

namespace {

// Points of the resampled preparation line.
constexpr int LinePointCount = 1000;
// The line is raised by this before its points are tested and swept.
constexpr float LineLift = 0.1f;
// Depth of the band below the line, and how far it reaches behind the line.
constexpr float BandDepth = 5.0f;
constexpr float BandBehind = 0.5f;
// The band stops this short of the neighbouring line.
constexpr float NeighbourGap = 0.1f;
// The neighbour curve lies just inside the neighbouring line.
constexpr float NeighbourInset = 0.01f;

void ShowStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// Shifts the points along direction without normalising it, so distance is a true length if
// direction has length 1. The bounding box is left as it was; callers that need it recompute it
// afterwards.
void Move(CObjPtCloud& cloud, const float* direction, float distance)
{
    for (CORVAPt& p : cloud.m_vPoints) {
        p.x += distance * direction[0];
        p.y += distance * direction[1];
        p.z += distance * direction[2];
    }
}

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    // Widened to double before subtracting, so that close points with large coordinates lose no
    // further digits.
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
                 dz = static_cast<double>(a.z) - b.z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// Linear interpolation: t = 0 gives a and t = 1 gives b.
CORVAPt Blend(const CORVAPt& a, const CORVAPt& b, float t)
{
    CORVAPt p;
    p.x = (1.0f - t) * a.x + t * b.x;
    p.y = (1.0f - t) * a.y + t * b.y;
    p.z = (1.0f - t) * a.z + t * b.z;
    return p;
}

}   // namespace

void CTovak_GlueTool::UncoverPL(CObjTriMesh* mesh, CObjPtCloud* hiddenLine, CObjPtCloud* neighbourLine)
{
    if (!mesh || !hiddenLine || !m_pDoc)
        return;
    orvena::platform::SingleParamRequest request{"Uncover PL", "     Offset:", "mm          ", 0.5f,
                                                 orvena::document::KeepOldDataPreset(*this)};
    // Cancelling leaves here, before an undo step is opened or anything in the document is
    // touched.
    if (!orvena::platform::AskSingleParam(request))
        return;
    CORVADoc& doc = *m_pDoc;
    doc.m_Undo.BeginStep("Uncover PL");
    ShowStatus(m_pApp, "Uncovering PL...");
    {
        orvena::platform::WaitCursor wait;
        const float up[3] = {0.0f, 0.0f, 1.0f};
        auto result = std::make_unique<CObjTriMesh>();
        // The finite test comes first, so a NaN or infinite offset never reaches the geometry and
        // ends in the same message as a failed cut.
        if (!std::isfinite(request.value) ||
            UncoverPrepLine(*mesh, *hiddenLine, up, neighbourLine, request.value, *result) != 0) {
            result.reset();
            orvena::platform::Ui().Message("Error uncovering PL", orvena::platform::MsgButtons::Ok);
        } else {
            // Released before the hand-over, so the unique_ptr will not delete a mesh the document
            // now refers to; the raw pointer serves the two calls below.
            CObjTriMesh* added = result.release();
            doc.AddObject(mesh, added, request.keepOldData == 1 ? 1 : 0);
            added->SetStatus("Modified");
            added->SetDisplayMode(mesh->GetDisplayMode());
        }
        if (m_pApp)
            m_pApp->SetProgress(0);
        ShowStatus(m_pApp, "Ready");
    }
}

// Returns 0 when result holds a usable mesh and -1 on failure. The direction points from the mesh
// up through the line and needs length 1, because the lift and the band depth are measured along
// it.
int CTovak_GlueTool::UncoverPrepLine(CObjTriMesh& mesh, const CObjPtCloud& hiddenLine, const float* direction,
                                     const CObjPtCloud* neighbourLine, float offset, CObjTriMesh& result)
{
    // A line needs a length to be resampled; an empty mesh covers nothing
    // and has nothing to cut.
    if (hiddenLine.GetNumPoints() < 2 || mesh.GetNumTriangles() == 0)
        return -1;
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud line;
    cloudFunc.ResampleClosedPolylineByCount(hiddenLine, line, LinePointCount);
    if (line.GetNumPoints() < 3)
        return -1;
    // The lifted points also form the top of the band. On the line's side the band thus reaches
    // from 0.1 above the original line to 4.9 below it.
    Move(line, direction, LineLift);
    line.ComputeBoundingBox();

    CObjPtCloud hidden;
    if (FindHiddenPart(line, direction, mesh, hidden) != 0)
        return -1;
    // No point has mesh beneath it, so there is nothing to cut. This counts as success, and the
    // result is an unchanged copy.
    if (hidden.GetNumPoints() == 0) {
        result = mesh;
        return 0;
    }
    float side[3];
    CObjPtCloud offsetCurve, neighbourCurve;
    if (OffsetHiddenPart(hidden, offset, direction, neighbourLine, side, offsetCurve, neighbourCurve) != 0)
        return -1;
    // Must follow OffsetHiddenPart: the offset is measured from the line itself, and moving the
    // points back first would pull the outer curve back by 0.5 too.
    Move(hidden, side, -BandBehind);
    hidden.ComputeBoundingBox();

    // The bottom edge lies under the outermost curve, which is the neighbour curve if there is
    // one. Both lower curves are copies, so the upper ones stay in place.
    CObjPtCloud lowOuter = neighbourLine ? neighbourCurve : offsetCurve;
    CObjPtCloud lowHidden = hidden;
    Move(lowOuter, direction, -BandDepth);
    Move(lowHidden, direction, -BandDepth);
    // Read cyclically, the curves outline the band's cross-section: from the
    // line out to the offset (or the neighbour), down, and back under the line.
    std::vector<const CObjPtCloud*> curves{&hidden, &offsetCurve};
    if (neighbourLine)
        curves.push_back(&neighbourCurve);
    curves.push_back(&lowOuter);
    curves.push_back(&lowHidden);

    CObjTriMesh band;
    std::vector<int> ringCounts;
    {
        ScopedStopwatch loft(m_pMonitor, "Uncover PL: band");
        LoftCurves(curves, ringCounts, band);
    }
    // LoftCurves has no return value; an empty band is its sign of failure.
    if (band.GetNumTriangles() == 0)
        return -1;
    ScopedStopwatch cut(m_pMonitor, "Uncover PL: subtraction");
    CORVABoole boole;
    return boole.Subtract(mesh, band, result) == 0 ? 0 : -1;
}

// Collects the stretch of the line with mesh beneath it, in line order from the last visible point
// to the next visible one. Returns 0 with hidden left empty if no point is covered, and -1 if all
// are or if the mesh yields no grid.
int CTovak_GlueTool::FindHiddenPart(CObjPtCloud& line, const float* direction, CObjTriMesh& mesh, CObjPtCloud& hidden)
{
    hidden.Clear();
    const int n = line.GetNumPoints();
    if (n == 0 || mesh.GetNumTriangles() == 0)
        return -1;
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    if (!grid)
        return -1;
    if (m_pMonitor)
        m_pMonitor->Log("Hidden: ");
    const float down[3] = {-direction[0], -direction[1], -direction[2]};
    // One byte per point lets the threads write their own entries without locking; a vector<bool>
    // packs several flags into shared bytes, and parallel writes would collide.
    std::vector<uint8_t> covered(static_cast<size_t>(n), 0);
    // The ray walks only read the grid: each point on its own.
#pragma omp parallel for schedule(dynamic, 16)
    for (int i = 0; i < n; ++i) {
        const CORVAPt& p = line.m_vPoints[static_cast<size_t>(i)];
        const float start[3] = {p.x, p.y, p.z};
        // Set anew for each point: a value still at -1 after the walk means the ray met no
        // triangle.
        int triangle = -1;
        float hit[3];
        grid->IntersectRay(start, down, triangle, hit, nullptr);
        covered[static_cast<size_t>(i)] = triangle >= 0 ? 1 : 0;
    }
    if (m_pMonitor) {
        for (int i = 0; i < n; ++i)
            if (covered[static_cast<size_t>(i)])
                m_pMonitor->LogFormat("%d  ", i);
        m_pMonitor->Log("\n");
    }

    // Looks for a covered point followed by an uncovered one. The modulo makes the last and the
    // first point neighbours too.
    int first = -1;
    for (int i = 0; i < n && first < 0; ++i)
        if (covered[static_cast<size_t>(i)] && !covered[static_cast<size_t>((i + 1) % n)])
            first = i;
    // Without such a change all points share one state, so the first one speaks for all. A fully
    // covered line has no visible run to bound the hidden part.
    if (first < 0)
        return covered[0] ? -1 : 0;

    // Runs of uncovered points once around from the first uncovered one; the
    // first run counts as the largest until a strictly longer one follows.
    const int v = (first + 1) % n;
    int bestStart = -1, bestEnd = -1;
    // Starting right after a covered point keeps a visible run from being split where the indices
    // wrap. With n = 10 and points 3, 4, 5 and 7 covered, the walk starts at 6 and finds the runs
    // 6 and 8 to 2. The second is longer, so the hidden part is 2 to 8, and the short visible gap
    // at 6 is cut along with it.
    for (int k = 0; k < n;) {
        if (covered[static_cast<size_t>((v + k) % n)]) {
            ++k;
            continue;
        }
        const int a = k;
        while (k + 1 < n && !covered[static_cast<size_t>((v + k + 1) % n)])
            ++k;
        if (bestStart < 0 || k - a > bestEnd - bestStart) {
            bestStart = a;
            bestEnd = k;
        }
        ++k;
    }
    const int runFirst = (v + bestStart) % n, runLast = (v + bestEnd) % n;
    if (m_pMonitor) {
        m_pMonitor->LogFormat("largest visible part: %d,...,%d\n", runFirst, runLast);
        m_pMonitor->LogFormat("invisible part: %d,...,%d\n", runLast, runFirst);
    }
    // The rest of the line, both ends of the visible run included.
    for (int i = runLast;; i = (i + 1) % n) {
        hidden.m_vPoints.push_back(line.m_vPoints[static_cast<size_t>(i)]);
        if (i == runFirst)
            break;
    }
    hidden.ComputeBoundingBox();
    return 0;
}

// Builds the outer curves, one point for each point of hidden, and the unit vector side along
// which they were moved. The work is done in a frame where direction points along z, so the
// sideways shift has just x and y parts. Fails if a curve has fewer than two points, if the chord
// has no length seen from above, or if a ray misses the neighbouring line.
int CTovak_GlueTool::OffsetHiddenPart(const CObjPtCloud& hidden, float offset, const float* direction,
                                      const CObjPtCloud* neighbourLine, float* side, CObjPtCloud& offsetCurve,
                                      CObjPtCloud& neighbourCurve)
{
    offsetCurve.Clear();
    neighbourCurve.Clear();
    const int k = hidden.GetNumPoints();
    if (k < 2 || (neighbourLine && neighbourLine->GetNumPoints() < 2))
        return -1;
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9];
    m_MathCore.ComputeRotationBetweenVectors(direction, up, R);
    const float none[3] = {0.0f, 0.0f, 0.0f};
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud source = hidden, rotated, neighbourSource, neighbour;
    cloudFunc.TransformCloud(source, rotated, R, none);
    if (neighbourLine) {
        neighbourSource = *neighbourLine;
        cloudFunc.TransformCloud(neighbourSource, neighbour, R, none);
    }

    // Perpendicular to the chord from the first to the last point, to its
    // right seen from above.
    const CORVAPt& head = rotated.m_vPoints.front();
    const CORVAPt& tail = rotated.m_vPoints.back();
    const double dx = static_cast<double>(tail.x) - head.x, dy = static_cast<double>(tail.y) - head.y;
    const double chord = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length is refused as well as zero, before the division.
    if (!(chord > 0.0))
        return -1;
    // A chord along +y gives +x. The order in which the line runs therefore decides to which side
    // the band extends.
    const float s[3] = {static_cast<float>(dy / chord), static_cast<float>(-dx / chord), 0.0f};

    CObjPtCloud offsetRotated, neighbourRotated;
    offsetRotated.m_vPoints.reserve(static_cast<size_t>(k));
    for (const CORVAPt& p : rotated.m_vPoints) {
        // The distance may differ from point to point, as the neighbouring line limits it. With an
        // offset of 0.5 and the neighbour 0.4 away, the point moves 0.3 and the neighbour curve
        // lies at 0.39; with the neighbour 2 away, the full 0.5 is used. Closer than 0.1, the
        // point stays where it is.
        float a = offset;
        if (neighbourLine) {
            const float origin[3] = {p.x, p.y, p.z};
            float hit[3];
            const float t = cloudFunc.IntersectRayWithPolyline(origin, s, neighbour, true, hit);
            if (t < 0.0f) {
                if (m_pMonitor)
                    m_pMonitor->Log("Uncover PL: a ray misses the neighbouring line\n");
                return -1;
            }
            CORVAPt q;
            q.x = hit[0] - NeighbourInset * s[0];
            q.y = hit[1] - NeighbourInset * s[1];
            q.z = hit[2];
            neighbourRotated.m_vPoints.push_back(q);
            if (offset + NeighbourGap > t)
                a = std::max(0.0f, t - NeighbourGap);
        }
        CORVAPt q = p;
        q.x += a * s[0];
        q.y += a * s[1];
        offsetRotated.m_vPoints.push_back(q);
    }
    cloudFunc.TransformCloudInverse(offsetRotated, offsetCurve, R, none);
    offsetCurve.ComputeBoundingBox();
    if (neighbourLine) {
        cloudFunc.TransformCloudInverse(neighbourRotated, neighbourCurve, R, none);
        neighbourCurve.ComputeBoundingBox();
    }
    // Turned back with no translation, since side is a direction and not a place.
    m_MathCore.InverseTransformPoint(s, side, R, none);
    return 0;
}

// Joins the curves into a closed tube with capped ends. Point m of one curve is connected to point
// m of the next, so all curves need the same number of points. Their cyclic order sets which way
// the surface faces; reversing it would turn the band inside out. On bad input or a failed cap the
// band comes back empty.
void CTovak_GlueTool::LoftCurves(const std::vector<const CObjPtCloud*>& curves, std::vector<int>& ringCounts,
                                 CObjTriMesh& band)
{
    ringCounts.clear();
    band.Clear();
    const size_t K = curves.size();
    if (K < 2 || !curves[0])
        return;
    const int k = curves[0]->GetNumPoints();
    for (const CObjPtCloud* c : curves)
        if (!c || c->GetNumPoints() != k)
            return;
    if (k < 2)
        return;
    const std::vector<CORVAPt>& c0 = curves[0]->m_vPoints;
    // The mean point distance along the first curve sets the ring spacing, so the triangles come
    // out about as long across the band as along it.
    double spacing = 0.0;
    for (int m = 0; m + 1 < k; ++m)
        spacing += Distance(c0[static_cast<size_t>(m)], c0[static_cast<size_t>(m) + 1]);
    spacing /= (k - 1);

    int rings = 0;
    for (size_t i = 0; i < K; ++i) {
        const std::vector<CORVAPt>& a = curves[i]->m_vPoints;
        const std::vector<CORVAPt>& b = curves[(i + 1) % K]->m_vPoints;
        double mean = 0.0;
        for (int m = 0; m < k; ++m)
            mean += Distance(a[static_cast<size_t>(m)], b[static_cast<size_t>(m)]);
        mean /= k;
        // A zero spacing (all points of the first curve at one place) gives
        // no measure: one ring per pair.
        const double f = spacing > 0.0 ? mean / spacing : 0.0;
        // The cap at a million keeps the rounded value within int range.
        const long r = std::isfinite(f) ? std::lround(std::min(f, 1.0e6)) : 0;
        // Counts the rings of a pair with both ends included, at least 2. A mean gap of 5.0 at a
        // spacing of 0.05 gives 101.
        const int count = r >= 1 ? static_cast<int>(r) + 1 : 2;
        ringCounts.push_back(count);
        if (m_pMonitor)
            m_pMonitor->LogFormat("numRings = %d\n", count);
        // The last ring is left out because it is the first ring of the next pair; adding it would
        // double the vertices. A count of 101 thus adds 100 rings.
        for (int q = 0; q + 1 < count; ++q) {
            const float t = static_cast<float>(q) / static_cast<float>(count - 1);
            for (int m = 0; m < k; ++m)
                band.AddVertex(Blend(a[static_cast<size_t>(m)], b[static_cast<size_t>(m)], t));
        }
        rings += count - 1;
    }

    band.m_vTriangles.reserve(static_cast<size_t>(rings) * static_cast<size_t>(k - 1) * 2 + 2 * rings);
    for (int e = 0; e < rings; ++e) {
        // The last ring connects back to the first, which closes the tube around its
        // cross-section. Vertex m of ring e has index e * k + m.
        const int f = (e + 1) % rings;
        for (int m = 0; m + 1 < k; ++m) {
            const int em = e * k + m, fm = f * k + m;
            band.m_vTriangles.emplace_back(em, fm, fm + 1);
            band.m_vTriangles.emplace_back(em, fm + 1, em + 1);
        }
    }
    // The two ends: the first and the last point of every ring, the first
    // polygon reversed so that both caps face outward.
    for (const int end : {0, k - 1}) {
        CObjPtCloud polygon;
        // Maps a position in the polygon to its vertex in the band. It is reversed together with
        // the polygon, or the cap would be tied to the wrong vertices.
        std::vector<int> vertices;
        for (int e = 0; e < rings; ++e) {
            polygon.m_vPoints.push_back(band.m_vPoints[static_cast<size_t>(e * k + end)]);
            vertices.push_back(e * k + end);
        }
        if (end == 0) {
            std::reverse(polygon.m_vPoints.begin(), polygon.m_vPoints.end());
            std::reverse(vertices.begin(), vertices.end());
        }
        CObjTriMesh cap;
        CORVAMeshPolygon triangulator;
        if (triangulator.TriangulatePolygon(polygon, cap, nullptr) != 0) {
            // An open band has no inside to subtract: no band at all.
            if (m_pMonitor)
                m_pMonitor->Log("Uncover PL: an end of the band could not be closed\n");
            band.Clear();
            return;
        }
        // The caps reuse the band's own vertices instead of adding copies, so they share their
        // edges with the walls and leave no seam. This relies on the cap numbering its vertices in
        // polygon order.
        for (const CORVAMeshTri& t : cap.m_vTriangles)
            band.m_vTriangles.emplace_back(vertices[static_cast<size_t>(t.i0)], vertices[static_cast<size_t>(t.i1)],
                                           vertices[static_cast<size_t>(t.i2)]);
    }
    band.ComputeBoundingBox();
    band.ComputeTriangleNormals();
}
