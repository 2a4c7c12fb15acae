/*
 * Grows a band along a line on the crown and fuses it with the inner crown into one closed body.
 * The line is traced on the crown surface from a base curve and resampled into m_BandProfile, then
 * gets its directions and is meshed. The adjust methods edit that stored profile in place and mesh
 * it again, and BuildCrownWithBand reads it last, so one of the build or reshape methods has to
 * succeed first. Each profile point carries its width in its tag, and m_vBandAngle runs parallel
 * to the points, so both must change together.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/meshing/CORVAMeshingStructured.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/telescopic/CCastTelCrown.h"
#include "restorations/telescopic/TelCrownBandRules.h"
#include "restorations/telescopic/TelCrownShellSteps.h"
#include "volume/booleans/CORVABoole.h"

namespace {

constexpr float BandLineSpacing = 0.2f;
constexpr float LowestBandHeight = 0.001f;
constexpr float TopClipSpacing = 0.1f;
// Rim points whose band width is not above this get no partner vertex when the crown is built,
// which avoids sliver triangles.
constexpr float ExtrudedWidth = 0.005f;
// Widths travel in the integer point tag as thousandths: 0.5 is stored as 500. The cast truncates,
// so 0.0125 becomes 12 and reads back as 0.012.
constexpr float WidthUnits = 1000.0f;

float Width(const CORVAPt& p) { return static_cast<float>(p.tag) / WidthUnits; }
int32_t WidthTag(float width) { return static_cast<int32_t>(width * WidthUnits); }

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

int NearestProfilePoint(CObjPtCloud& profile, const float* picked)
{
    // The index comes from pointer subtraction, which holds only because the returned point lies
    // inside m_vPoints. A null result becomes -1.
    const CORVAPt* nearest = profile.FindNearestPoint(picked[0], picked[1], picked[2]);
    return nearest ? static_cast<int>(nearest - profile.m_vPoints.data()) : -1;
}

// The vertex a boundary loop point stands for (its tag is the code of the
// open edge that leaves the vertex); -1 when the code names no vertex.
int32_t LoopVertex(const CObjTriMesh& mesh, const CORVAPt& point)
{
    // The code is 3 x triangle + corner, so 7 means corner 1 of triangle 2. The bound is computed
    // in 64 bits so that tripling a large triangle count cannot overflow.
    const int64_t code = point.tag;
    if (code < 0 || code >= 3 * static_cast<int64_t>(mesh.m_vTriangles.size()))
        return -1;
    return mesh.m_vTriangles[static_cast<size_t>(code / 3)].Corner(static_cast<int>(code % 3));
}

}   // namespace

int CCastTelCrown::BuildLingualBand(CObjTriMesh& crownSurface, const CObjPtCloud& baseCurve, float width, float angle,
                                    float height, CObjPtCloud& bandLine, CObjTriMesh& bandMesh)
{
    if (TraceBandLine(crownSurface, baseCurve, height, bandLine) != 0)
        return -1;
    // m_BandLine is taken from the base curve, resampled and reversed, while the band itself is
    // built from the traced bandLine. A failed trace leaves the previous m_BandLine in place.
    m_BandLine.Clear();
    CORVAPtCloudFunc().ResampleClosedPolylineBySpacing(baseCurve, m_BandLine, BandLineSpacing, -1);
    m_BandLine.ReverseOrder();
    return BuildBandFromLine(bandLine, width, angle, bandMesh);
}

int CCastTelCrown::RebuildLingualBand(CObjTriMesh& crownSurface, const CObjPtCloud& baseCurve, float width, float angle,
                                      float height, CObjPtCloud& bandLine, CObjTriMesh& bandMesh)
{
    // TraceBandLine empties its output before it traces, so the caller's line has to be copied
    // first to survive a failed trace. If the trace succeeds and a later step fails, the new line
    // stays.
    const CObjPtCloud saved(bandLine);
    // A zero or negative height is lifted to the smallest allowed one here, whereas
    // BuildLingualBand passes its height on as given.
    if (TraceBandLine(crownSurface, baseCurve, std::max(height, LowestBandHeight), bandLine) != 0) {
        bandLine = saved;
        return -1;
    }
    return BuildBandFromLine(bandLine, width, angle, bandMesh);
}

// Builds the band again from a given line without tracing. With keepAdjustments the widths and
// angles of the old profile are carried over to the new points; otherwise the whole band starts
// from the uniform width and angle passed in.
int CCastTelCrown::ReshapeLingualBand(const CObjPtCloud& bandLine, float width, float angle, CObjTriMesh& bandMesh,
                                      bool keepAdjustments)
{
    CObjPtCloud savedProfile;
    std::vector<float> savedAngles;
    if (keepAdjustments) {
        // Copied before the profile is cleared and resampled, since both members are about to be
        // replaced.
        savedProfile = m_BandProfile;
        savedAngles = m_vBandAngle;
    }
    m_BandProfile.Clear();
    if (ResampleBandProfile(bandLine, width, angle, m_BandProfile) != 0)
        return -1;
    // An angle list that does not match its profile (a damaged construction
    // record) gives no inclinations to take over.
    if (keepAdjustments && savedProfile.GetNumPoints() > 0 && savedAngles.size() == savedProfile.m_vPoints.size()) {
        for (size_t i = 0; i < m_BandProfile.m_vPoints.size() && i < m_vBandAngle.size(); ++i) {
            CORVAPt& p = m_BandProfile.m_vPoints[i];
            const float at[3] = {p.x, p.y, p.z};
            // The new profile may have a different number of points, so values are matched by
            // position and not by index. Several new points may take over the same old one.
            const int old = NearestProfilePoint(savedProfile, at);
            p.tag = savedProfile.m_vPoints[static_cast<size_t>(old)].tag;
            m_vBandAngle[i] = savedAngles[static_cast<size_t>(old)];
        }
    }
    // Runs after the takeover so that the directions are computed with the restored angles in
    // place.
    if (ComputeBandDirections(m_BandProfile) != 0)
        return -1;
    return BuildBandMesh(m_BandProfile, bandMesh);
}

void CCastTelCrown::AdjustBandWidthAndAngle(const float* picked, float widthChange, float angleChange,
                                            CObjTriMesh& bandMesh)
{
    const int count = m_BandProfile.GetNumPoints();
    // Without an angle for each profile point the loop below would index past the list, so a
    // mismatch leaves the band unchanged, as do an empty profile and two zero changes.
    if (count == 0 || (widthChange == 0.0f && angleChange == 0.0f) || m_vBandAngle.size() != static_cast<size_t>(count))
        return;
    const int centre = NearestProfilePoint(m_BandProfile, picked);
    // The entry with offset 0 replaces these two by the changes cut to the limits, and entries
    // after it scale the cut values. It therefore has to come before its neighbours in the table,
    // or they would follow a change the centre did not make.
    float e = widthChange, d = angleChange;
    for (const telcrown::BandNeighbour& entry : telcrown::BandNeighbours()) {
        const int k = telcrown::CyclicIndex(centre + entry.offset, count);
        CORVAPt& p = m_BandProfile.m_vPoints[static_cast<size_t>(k)];
        const float g = Width(p);
        const float x = m_vBandAngle[static_cast<size_t>(k)];
        float width = 0.0f, inclination = 0.0f;
        if (entry.offset == 0) {
            e = telcrown::CutChange(g, e, 0.0f, m_fBandMaxWidth);
            d = telcrown::CutChange(x, d, m_fBandMinAngle, m_fBandMaxAngle);
            width = g + e;
            inclination = x + d;
        } else {
            // Neighbours are clamped after weighting: a width of 0.5 with weight 0.5 and a change
            // of -1.2 gives -0.1, which is stored as 0.
            width = std::min(std::max(0.0f, g + entry.weight * e), m_fBandMaxWidth);
            inclination = std::min(std::max(m_fBandMinAngle, x + entry.weight * d), m_fBandMaxAngle);
        }
        p.tag = WidthTag(width);
        float direction[3] = {p.nx, p.ny, 0.0f};
        // The horizontal part is brought back to unit length before the new vertical part is set.
        // Otherwise the shortening left by the previous normalisation would build up with repeated
        // edits.
        m_MathCore.Normalize(direction[0], direction[1], direction[2]);
        direction[2] = std::atan(inclination);
        m_MathCore.Normalize(direction[0], direction[1], direction[2]);
        p.nx = direction[0];
        p.ny = direction[1];
        p.nz = direction[2];
        m_vBandAngle[static_cast<size_t>(k)] = inclination;
    }
    BuildBandMesh(m_BandProfile, bandMesh);
}

// Treats successive calls at the same profile point as one drag. The widths are saved when it
// begins, and each call scales those saved widths by the total drag so far, so neither scaling nor
// tag truncation accumulates.
void CCastTelCrown::AdjustBandSegment(const float* picked, float dragLength, CObjTriMesh& bandMesh)
{
    const int count = m_BandProfile.GetNumPoints();
    if (count == 0 || dragLength == 0.0f)
        return;
    const int centre = NearestProfilePoint(m_BandProfile, picked);
    // Another nearest point or a changed point count starts a new drag with a fresh copy of the
    // widths and a total of zero.
    if (centre != m_nDragIndex || m_vSavedWidth.size() != static_cast<size_t>(count)) {
        m_nDragIndex = centre;
        m_fDragLength = 0.0f;
        m_vSavedWidth.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            m_vSavedWidth[static_cast<size_t>(i)] = Width(m_BandProfile.m_vPoints[static_cast<size_t>(i)]);
    }
    m_fDragLength += dragLength;

    std::vector<float> segments(static_cast<size_t>(count));
    // Entry i is the length from point i to its successor; the modulo makes the last entry close
    // the loop.
    for (int i = 0; i < count; ++i)
        segments[static_cast<size_t>(i)] = Distance(m_BandProfile.m_vPoints[static_cast<size_t>(i)],
                                                    m_BandProfile.m_vPoints[static_cast<size_t>((i + 1) % count)]);
    float loopLength = 0.0f;
    const std::vector<float> factors = telcrown::SegmentGapFactors(segments, centre, m_fDragLength, loopLength);
    // A positive loopLength replaces the total but keeps its sign: -7 with a loop length of 5
    // becomes -5, and the next drag counts from there.
    if (loopLength > 0.0f)
        m_fDragLength = m_fDragLength > 0.0f ? loopLength : -loopLength;
    for (int i = 0; i < count; ++i)
        m_BandProfile.m_vPoints[static_cast<size_t>(i)].tag =
            WidthTag(factors[static_cast<size_t>(i)] * m_vSavedWidth[static_cast<size_t>(i)]);
    BuildBandMesh(m_BandProfile, bandMesh);
}

// Clips the offset surface at the profile, extrudes the rim of the top part into the band, closes
// the inner crown, stitches the two and subtracts the base body. innerCrown is extended in place,
// so it stays changed even when a later step returns -1.
int CCastTelCrown::BuildCrownWithBand(CObjTriMesh& baseBody, CObjTriMesh& innerCrown, CObjTriMesh& offsetSurface,
                                      const CObjTriMesh&, CObjTriMesh& crown)
{
    const int profileCount = m_BandProfile.GetNumPoints();
    if (profileCount < 3)
        return -1;
    offsetSurface.ComputeBoundingBox();
    CObjTriMesh top, dropped;
    if (telcrown::ClipWithClosedCurve(offsetSurface, m_BandProfile, TopClipSpacing, offsetSurface, top, dropped) != 0)
        return -1;
    // Collapsing has to precede reading the rim, because the rim's tags refer to triangles of the
    // mesh as it then stands.
    if (CORVACollapseEdge().CollapseShortEdges(top, top, 0.5f * top.GetAverageEdgeLength(), 1, -1) != 0)
        return -1;
    CORVAMeshFunc meshFunc;
    CObjPtCloud rim;
    if (meshFunc.GetLongestMeshBoundary(top, rim) != 0)
        return -1;

    // The rim extruded along the band: a partner vertex for every rim point
    // the band is wide enough at, -1 where the rim stands for itself.
    const int rimCount = rim.GetNumPoints();
    std::vector<int32_t> original(static_cast<size_t>(rimCount)), moved(static_cast<size_t>(rimCount), -1);
    CORVAPtCloudFunc cloudFunc;
    for (int i = 0; i < rimCount; ++i) {
        const CORVAPt& x = rim.m_vPoints[static_cast<size_t>(i)];
        original[static_cast<size_t>(i)] = LoopVertex(top, x);
        if (original[static_cast<size_t>(i)] < 0)
            return -1;
        const float at[3] = {x.x, x.y, x.z};
        float foot[3] = {0.0f, 0.0f, 0.0f}, arc = 0.0f;
        int segment = -1;
        // Only the segment index is used afterwards; the foot point and the arc length are
        // ignored.
        cloudFunc.ProjectPointOntoPolyline(at, m_BandProfile, foot, &arc, &segment, true);
        if (segment < 0)
            return -1;
        const CORVAPt& pj = m_BandProfile.m_vPoints[static_cast<size_t>(segment)];
        const CORVAPt& pk = m_BandProfile.m_vPoints[static_cast<size_t>((segment + 1) % profileCount)];
        // The nearer end weighs more: with a = 1 and b = 3 the weights are 0.75 and 0.25. The same
        // pair blends both direction and width.
        const float a = Distance(x, pj), b = Distance(x, pk);
        // At a profile point itself the weights are 1 and 0.
        const float wa = a + b > 0.0f ? b / (a + b) : 1.0f, wb = a + b > 0.0f ? a / (a + b) : 0.0f;
        float direction[3] = {wa * pj.nx + wb * pk.nx, wa * pj.ny + wb * pk.ny, wa * pj.nz + wb * pk.nz};
        m_MathCore.Normalize(direction[0], direction[1], direction[2]);
        const float width = wa * Width(pj) + wb * Width(pk);
        // Written as a negated comparison so that a NaN width is skipped too.
        if (!(width > ExtrudedWidth))
            continue;
        CORVAPt outer;
        outer.x = x.x + width * direction[0];
        outer.y = x.y + width * direction[1];
        outer.z = x.z + width * direction[2];
        moved[static_cast<size_t>(i)] = static_cast<int32_t>(top.m_vPoints.size());
        top.m_vPoints.push_back(outer);
    }
    for (int i = 0; i < rimCount; ++i) {
        const size_t n = static_cast<size_t>((i + 1) % rimCount);
        const int32_t o0 = original[static_cast<size_t>(i)], o1 = original[n];
        const int32_t m0 = moved[static_cast<size_t>(i)], m1 = moved[n];
        // Two partners give a quad split along o0-m1, and a single partner gives one triangle that
        // tapers the band to the rim. With none, the rim edge itself remains the border, so no gap
        // opens where the band fades out.
        if (m0 >= 0 && m1 >= 0) {
            top.m_vTriangles.emplace_back(o0, m0, m1);
            top.m_vTriangles.emplace_back(o0, m1, o1);
        } else if (m0 >= 0) {
            top.m_vTriangles.emplace_back(o0, m0, o1);
        } else if (m1 >= 0) {
            top.m_vTriangles.emplace_back(o0, m1, o1);
        }
    }

    // The inner crown closed down to the offset surface's rim.
    CObjPtCloud innerLoop, offsetLoop;
    if (meshFunc.GetLongestMeshBoundary(innerCrown, innerLoop) != 0 ||
        meshFunc.GetLongestMeshBoundary(offsetSurface, offsetLoop) != 0)
        return -1;
    for (CORVAPt& p : innerLoop.m_vPoints) {
        p.tag = LoopVertex(innerCrown, p);
        if (p.tag < 0)
            return -1;
    }
    // The -1 marks these points as new, while the inner loop's tags now name existing vertices of
    // innerCrown. The mapping below tells the two apart by sign.
    for (CORVAPt& p : offsetLoop.m_vPoints)
        p.tag = -1;
    CObjTriMesh closing;
    if (CORVAMeshingStructured().MeshBetweenPolylines(innerLoop, offsetLoop, closing, 1, 0) != 0)
        return -1;
    // Translates closing's vertex indices into innerCrown's. With 500 vertices in innerCrown, a
    // point tagged 42 maps to 42 and the first one tagged -1 is appended as 500.
    std::vector<int32_t> mapped(closing.m_vPoints.size());
    for (size_t v = 0; v < closing.m_vPoints.size(); ++v) {
        CORVAPt p = closing.m_vPoints[v];
        if (p.tag >= 0) {
            mapped[v] = p.tag;
            continue;
        }
        mapped[v] = static_cast<int32_t>(innerCrown.m_vPoints.size());
        p.tag = 0;
        p.nx = p.ny = p.nz = 0.0f;
        innerCrown.m_vPoints.push_back(p);
    }
    for (const CORVAMeshTri& t : closing.m_vTriangles)
        innerCrown.m_vTriangles.emplace_back(mapped[static_cast<size_t>(t.i0)], mapped[static_cast<size_t>(t.i1)],
                                             mapped[static_cast<size_t>(t.i2)]);
    // Vertices and triangles were appended directly to both meshes, so their grids and edge tables
    // are out of date and must be renewed before stitching.
    innerCrown.DeleteMeshGrid();
    innerCrown.RebuildMeshEdges();
    top.DeleteMeshGrid();
    top.RebuildMeshEdges();

    crown = top;
    if (CORVAStitchMeshes().StitchBorders(innerCrown, crown) < 0)
        return -1;
    crown.UpdateNormals(false);
    crown.ComputeBoundingBox();
    // The result goes into a separate mesh, so a failed subtraction leaves crown holding the
    // stitched body without the base removed.
    CObjTriMesh difference;
    if (CORVABoole().Subtract(crown, baseBody, difference) < 0)
        return -1;
    crown = difference;
    return 0;
}

int CCastTelCrown::TraceBandLine(CObjTriMesh& crownSurface, const CObjPtCloud& baseCurve, float height,
                                 CObjPtCloud& bandLine)
{
    // The output is emptied before the base curve is read, so the two arguments must not be the
    // same object.
    bandLine.Clear();
    if (OffsetLineOnMesh(crownSurface, baseCurve, height, bandLine) != 0)
        return -1;
    AlignPolylineStart(baseCurve, bandLine);
    return 0;
}

int CCastTelCrown::BuildBandFromLine(const CObjPtCloud& bandLine, float width, float angle, CObjTriMesh& bandMesh)
{
    // Discards the stored profile, and with it any manual width changes, even if a following step
    // fails. Directions need the resampled points, and the mesh needs both.
    m_BandProfile.Clear();
    if (ResampleBandProfile(bandLine, width, angle, m_BandProfile) != 0 || ComputeBandDirections(m_BandProfile) != 0)
        return -1;
    return BuildBandMesh(m_BandProfile, bandMesh);
}
