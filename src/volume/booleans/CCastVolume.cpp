/*
 * Sweeps a cross-section along a curve by placing one scaled copy of it at a time on the resampled
 * points and handing the flat list of rings to MeshRings, which builds the tube. Closed curves go
 * through SweepProfileAlongCurve in one pass and leave the stored curve alone. Open curves go
 * through BuildSweptSolid, which fills m_SweptCurve and m_vPointAngles, sets the profile number
 * and then meshes. MeshSweptProfile and BuildFinishLineSolidAlongGuide work from that stored
 * state, so it must exist first. Height and half-width travel in the point tags from the input
 * curve to the ring.
 */
#include "volume/booleans/CCastVolume.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/Vec3.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/resolution/CORVASmoother.h"
#include "objects/grids/CORVACloudGrid.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "volume/booleans/CastVolumeProfiles.h"

namespace {

// Resampling of the curves (mm along the curve) and of the profile
// templates (unit profile coordinates).
constexpr float kCurveSpacing = 1.0f;
// A closed path's last step shorter than this share of the spacing joins the one before.
constexpr float kShortRemainder = 0.5f;
// Applies before scaling: on a ring scaled by 2 mm in both directions the template points end up
// about 0.2 mm apart.
constexpr float kTemplateSpacing = 0.1f;
constexpr int kTemplateMinPoints = 3;
// A closed curve's resampled point takes the values of the nearest input
// point within this distance (mm), else 0.
constexpr float kTagSearchRadius = 2.0f;
// The bead's centre line sits this far (mm) below the lifted position.
constexpr float kLiftBase = 0.05f;
// Hole-repair part limit of the self-intersection removal after a bead.
constexpr int kSelfIntersectionLimit = 100;
// Half window of the normal and tangent smoothing (7 points).
constexpr unsigned kSmoothHalfWindow = 3;

const float kOrigin[3] = {0.0f, 0.0f, 0.0f};
const float kXAxis[3] = {1.0f, 0.0f, 0.0f};
const float kZAxis[3] = {0.0f, 0.0f, 1.0f};

bool HasUnitLength(const float* v)
{
    // The limits apply to the squared length, so lengths from about 0.95 to 1.05 pass. A zero
    // normal fails, as does one holding NaN.
    const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return s > 0.9f && s < 1.1f;
}

// The rigid transform of a ring from profile coordinates into its frame:
// origin to the frame's position, x to the tangent T, z to flip x (N x T)
// (not normalised), so y goes against the normal.
void ComputeRingTransform(const CORVAMathCore& math, const CORVAPt& frame, const float* tangent, float flip, float* R,
                          float* t)
{
    const float position[3] = {frame.x, frame.y, frame.z};
    const float normal[3] = {frame.nx, frame.ny, frame.nz};
    float binormal[3];
    orvena::core::Cross3(normal, tangent, binormal);
    for (float& c : binormal)
        c *= flip;
    math.ComputeTransformBetweenAxisPairs(kOrigin, position, kXAxis, tangent, kZAxis, binormal, R, t);
}

// Appends the placed ring to the ring list, its normals the direction of
// travel.
void AppendRing(CObjPtCloud& ring, const float* tangent, CObjPtCloud& rings)
{
    // Runs after the ring has been placed, because it overwrites the normals with the tangent that
    // MeshRings reads as the direction of travel.
    for (CORVAPt& q : ring.m_vPoints) {
        q.nx = tangent[0];
        q.ny = tangent[1];
        q.nz = tangent[2];
        rings.AddPoint(q);
    }
}

// The template scaled to (x, y h, z w), or empty.
void ScaleTemplate(const CObjPtCloud& profileTemplate, float height, float halfWidth, CObjPtCloud& ring)
{
    // Starts from a fresh copy because the callers transform the ring in place; scaling the
    // previous ring again would add up the placements. A height and half-width of 0 collapse y and
    // z, so the ring shrinks onto its frame's position.
    ring.m_vPoints = profileTemplate.m_vPoints;
    for (CORVAPt& p : ring.m_vPoints) {
        p.y *= height;
        p.z *= halfWidth;
    }
}

}   // namespace

CCastVolume::CCastVolume() : m_vProfiles(ProfileSlotCount)
{
    // The slot index is the profile number, and the ids are not in ascending order: slot 0 loads
    // 505, slot 1 loads 504. A contour that fails to load leaves its slot empty, which the sweeps
    // later report as castFailed.
    for (int slot = 0; slot < ProfileSlotCount; ++slot)
        LoadProfileResource(ProfileResourceIds[slot], m_vProfiles[static_cast<size_t>(slot)]);
}

CCastVolume::~CCastVolume() = default;

float CCastVolume::GetTagHeight(int32_t tag)
{
    // The low 16 bits hold thousandths of a millimetre: a tag of 0x03E805DC has 0x05DC = 1500
    // there, giving 1.5 mm.
    return static_cast<float>(static_cast<uint32_t>(tag) & 0xFFFFu) * 0.001f;
}

float CCastVolume::GetTagHalfWidth(int32_t tag)
{
    // The cast to unsigned comes before the shift because a half-width of 32.768 mm or more sets
    // the sign bit, and a signed shift would bring in copies of it. In 0x03E805DC the high half is
    // 0x03E8 = 1000, giving 1.0 mm.
    return static_cast<float>((static_cast<uint32_t>(tag) >> 16) & 0xFFFFu) * 0.001f;
}

int32_t CCastVolume::PackProfileValues(float height, float halfWidth)
{
    // std::round rounds half away from zero.
    auto pack = [](float value) -> uint32_t {
        const double scaled = std::round(static_cast<double>(value) * 1000.0);
        // Written as a negated comparison so that NaN also ends up as 0, together with zero and
        // negative values; converting NaN to an integer would be undefined.
        if (!(scaled > 0.0))
            return 0u;
        // Saturates at 65.535 mm, so an oversized height cannot spill into the half-width bits.
        return scaled >= 65535.0 ? 65535u : static_cast<uint32_t>(scaled);
    };
    // Heights take the low half and half-widths the high half: 1.5 and 1.0 give 1500 | (1000 <<
    // 16), which is 0x03E805DC.
    return static_cast<int32_t>(pack(height) | (pack(halfWidth) << 16));
}

int CCastVolume::LoadProfileResource(int resourceId, CObjPtCloud& cloud)
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The block starts with a 4-byte point count, so anything shorter cannot be read.
    if (!orvena::volume::FindProgramResource(orvena::volume::ContourResourceType, resourceId, &data, &size) || size < 4)
        return castFailed;
    int32_t count = 0;
    std::memcpy(&count, data, 4);
    // Three floats of 4 bytes follow for each point. Dividing the size instead of multiplying the
    // count keeps a huge count from overflowing: 40 bytes leave 36 after the header, so a count of
    // 3 passes and 4 fails. The cloud is cleared only after this test, so a failure keeps its
    // contents.
    if (count < 0 || static_cast<size_t>(count) > (size - 4) / 12)
        return castFailed;
    cloud.Clear();
    cloud.ReservePoints(count);
    for (int32_t k = 0; k < count; ++k) {
        float xyz[3];
        // Copied with memcpy because the resource bytes need not be aligned for float access.
        std::memcpy(xyz, data + 4 + 12 * static_cast<size_t>(k), 12);
        cloud.AddPoint(CORVAPt::At(xyz));
    }
    cloud.ComputeBoundingBox();
    return castOk;
}

int CCastVolume::SweepProfileAlongCurve(CObjPtCloud& curve, CObjTriMesh& mesh, float liftFactor)
{
    // MeshRings appends, so the mesh has to be emptied here; this also gives the early returns
    // their empty result.
    mesh.Clear();
    if (curve.GetNumPoints() < 2)
        return castOk;
    const int profile = curve.GetObjectTag();
    if (profile < 0 || profile >= ProfileSlotCount || m_vProfiles[static_cast<size_t>(profile)].GetNumPoints() == 0)
        return castFailed;

    CORVAPtCloudFunc cloudFunc;
    CORVASmoother smoother;
    CObjPtCloud path;
    cloudFunc.ResampleClosedPolylineBySpacing(curve, path, kCurveSpacing, -1);
    // The steps run from the first point round to it again: a short
    // remainder before it joins the previous step, or its ring would stand
    // a hair before the first one, turned against it, and the two would
    // cross.
    if (path.GetNumPoints() > 3) {
        const CORVAPt& last = path.m_vPoints.back();
        const CORVAPt& first = path.m_vPoints.front();
        if (std::hypot(last.x - first.x, last.y - first.y, last.z - first.z) < kShortRemainder * kCurveSpacing)
            path.m_vPoints.pop_back();
    }
    const int n = path.GetNumPoints();
    if (n < 2)
        return castFailed;
    // Normals are smoothed before the lift below, which moves the points along them; unsmoothed
    // normals would carry their jitter into the bead's centre line.
    smoother.SmoothPolylineNormals(path, 1, kSmoothHalfWindow, 1, path, 1, -1.0f);

    curve.ComputeBoundingBox();
    const float spacing = curve.GetAveragePointDistance();
    // A curve of coincident points has no spacing to size the grid by.
    const CORVACloudGrid* grid = curve.GetCloudGrid(spacing > 0.0f ? 3.0f * spacing : 3.0f * kCurveSpacing);
    for (CORVAPt& p : path.m_vPoints) {
        // The search uses the position before the lift. Looking up a point already moved along its
        // normal could miss the input curve within the search radius and lose its profile values.
        const CORVAPt* nearest = grid ? grid->FindNearestPoint(p.x, p.y, p.z, kTagSearchRadius) : nullptr;
        // A point without a neighbour gets height and half-width 0, so its ring shrinks to a point
        // and the lift becomes -0.05 mm.
        p.tag = nearest ? nearest->tag : 0;
        // With a height of 2 mm and a liftFactor of 0.5 the centre line moves 2 x 0.5 - 0.05 =
        // 0.95 mm along the normal.
        const float lift = GetTagHeight(p.tag) * liftFactor - kLiftBase;
        p.x += lift * p.nx;
        p.y += lift * p.ny;
        p.z += lift * p.nz;
    }
    path.ComputeBoundingBox();

    CObjPtCloud profileTemplate;
    // Resampled once for the whole sweep, so all rings have the same m points in the same order
    // and MeshRings can split the flat list by m.
    cloudFunc.ResampleClosedPolylineBySpacing(m_vProfiles[static_cast<size_t>(profile)], profileTemplate,
                                              kTemplateSpacing, kTemplateMinPoints);
    const int m = profileTemplate.GetNumPoints();
    if (m == 0)
        return castFailed;

    // Tangents in the normal field of a copy, so the polyline smoother can
    // smooth them as it smooths normals.
    CObjPtCloud tangents;
    tangents.m_vPoints = path.m_vPoints;
    for (int j = 0; j < n; ++j) {
        // Central differences with wrap-around, taken from the lifted path so that the rings
        // follow the real centre line. Adding n before subtracting keeps the index of the first
        // point's predecessor from going negative.
        const CORVAPt& next = path.m_vPoints[static_cast<size_t>((j + 1) % n)];
        const CORVAPt& prev = path.m_vPoints[static_cast<size_t>((j + n - 1) % n)];
        CORVAPt& t = tangents.m_vPoints[static_cast<size_t>(j)];
        t.nx = next.x - prev.x;
        t.ny = next.y - prev.y;
        t.nz = next.z - prev.z;
        m_pMathCore->Normalize(t.nx, t.ny, t.nz);
    }
    smoother.SmoothPolylineNormals(tangents, 1, kSmoothHalfWindow, 1, tangents, 1, -1.0f);

    CObjPtCloud rings, ring;
    rings.ReservePoints(n * m);
    for (int j = 0; j < n; ++j) {
        const CORVAPt& p = path.m_vPoints[static_cast<size_t>(j)];
        const CORVAPt& tp = tangents.m_vPoints[static_cast<size_t>(j)];
        const float tangent[3] = {tp.nx, tp.ny, tp.nz};
        ScaleTemplate(profileTemplate, GetTagHeight(p.tag), GetTagHalfWidth(p.tag), ring);
        float R[9], t[3];
        ComputeRingTransform(*m_pMathCore, p, tangent, 1.0f, R, t);
        cloudFunc.TransformCloud(ring, ring, R, t);
        AppendRing(ring, tangent, rings);
    }
    MeshRings(rings, m, mesh);
    CORVARepairMesh repair;
    repair.RemoveSelfIntersections(mesh, mesh, kSelfIntersectionLimit);
    return castOk;
}

int CCastVolume::BuildSweptSolid(CObjPtCloud& curve, std::vector<float>& angles, CObjTriMesh& mesh)
{
    mesh.Clear();
    if (curve.GetNumPoints() < 2)
        return castOk;
    const int profile = curve.GetObjectTag();
    // Profile 5 is valid here but has no slot, so the range test must come before the access to
    // m_vProfiles.
    if (profile < 0 || profile > GeneratedTriangleProfile ||
        (profile < ProfileSlotCount && m_vProfiles[static_cast<size_t>(profile)].GetNumPoints() == 0))
        return castFailed;
    if (PrepareSweptCurve(curve, angles) != castOk)
        return castFailed;
    // Set after the preparation has refilled the curve and before meshing, because
    // MeshSweptProfile takes the profile number from the stored curve and not from the input.
    m_SweptCurve.SetObjectTag(profile);
    return MeshSweptProfile(mesh);
}

int CCastVolume::PrepareSweptCurve(CObjPtCloud& curve, const std::vector<float>& angles)
{
    const int inputCount = curve.GetNumPoints();
    // The interpolation below reads a segment's two end points and their angles, which needs at
    // least two points and an angle for each of them. Surplus angles are ignored.
    if (inputCount < 2 || angles.size() < static_cast<size_t>(inputCount))
        return castFailed;
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.ResampleOpenPolylineBySpacing(curve, m_SweptCurve, kCurveSpacing);
    std::vector<CORVAPt>& swept = m_SweptCurve.m_vPoints;
    // The short remainder before the end joins the previous step.
    if (swept.size() >= 3)
        swept.erase(swept.end() - 2);
    // The points were changed directly, so a search grid built earlier would no longer match them.
    m_SweptCurve.DeleteSearchGrids();

    float longest = 0.0f;
    for (int i = 0; i + 1 < inputCount; ++i) {
        const CORVAPt& a = curve.m_vPoints[static_cast<size_t>(i)];
        const CORVAPt& b = curve.m_vPoints[static_cast<size_t>(i) + 1];
        longest = std::max(longest, std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                              (b.z - a.z) * (b.z - a.z)));
    }
    // A point on a segment is at most half the segment's length from the nearer end, so twice the
    // longest segment leaves ample room for finding an input point.
    const float searchRadius = 2.0f * longest;

    curve.ComputeBoundingBox();
    const float spacing = curve.GetAveragePointDistance();
    const CORVACloudGrid* grid = curve.BuildCloudGrid(spacing > 0.0f ? 3.0f * spacing : 3.0f * kCurveSpacing);
    if (!grid)
        return castFailed;

    m_vPointAngles.assign(swept.size(), 0.0f);
    for (size_t q = 0; q < swept.size(); ++q) {
        CORVAPt& Q = swept[q];
        const CORVAPt* nearest = grid->FindNearestPoint(Q.x, Q.y, Q.z, searchRadius);
        if (!nearest)
            return castFailed;
        // Turns the grid's pointer into an index, which is needed to reach the neighbouring point
        // and the matching angle. The range test rejects a pointer that does not lie in the
        // curve's own array.
        const ptrdiff_t d = nearest - curve.m_vPoints.data();
        if (d < 0 || d >= inputCount)
            return castFailed;
        // The segment starts at the nearest point, except at the end of the curve: for the last of
        // 10 points (index 9) it is 8 to 9, so ib stays in range.
        const size_t ia = static_cast<size_t>(d == inputCount - 1 ? d - 1 : d);
        const size_t ib = ia + 1;
        const CORVAPt& A = curve.m_vPoints[ia];
        const CORVAPt& B = curve.m_vPoints[ib];
        const float pq[3] = {Q.x, Q.y, Q.z}, pa[3] = {A.x, A.y, A.z}, pb[3] = {B.x, B.y, B.z};
        float t = 0.0f, closest[3];
        m_pMathCore->SquaredDistancePointSegment(pq, pa, pb, &t, closest);

        const float na[3] = {A.nx, A.ny, A.nz}, nb[3] = {B.nx, B.ny, B.nz};
        // Used when neither end of the segment has a usable normal. With one usable end, that
        // normal is taken unblended, since mixing in a zero vector adds nothing.
        float normal[3] = {0.0f, 0.0f, 1.0f};
        if (HasUnitLength(na) && HasUnitLength(nb)) {
            for (int c = 0; c < 3; ++c)
                normal[c] = (1.0f - t) * na[c] + t * nb[c];
            // A blend of two unit vectors is shorter than 1: perpendicular normals at t = 0.5 give
            // a length of about 0.71.
            m_pMathCore->Normalize(normal[0], normal[1], normal[2]);
        } else if (HasUnitLength(na)) {
            std::copy(na, na + 3, normal);
        } else if (HasUnitLength(nb)) {
            std::copy(nb, nb + 3, normal);
        }
        Q.nx = normal[0];
        Q.ny = normal[1];
        Q.nz = normal[2];

        const float height = (1.0f - t) * GetTagHeight(A.tag) + t * GetTagHeight(B.tag);
        const float halfWidth = (1.0f - t) * GetTagHalfWidth(A.tag) + t * GetTagHalfWidth(B.tag);
        // The values are unpacked, blended and packed again, because interpolating the tags as
        // integers would mix half-width into height. Heights of 1.0 and 2.0 mm at t = 0.25 give
        // 1.25 mm, stored as 1250.
        Q.tag = PackProfileValues(height, halfWidth);
        const float angle = (1.0f - t) * angles[ia] + t * angles[ib];
        // Only the angle is limited here; height and half-width keep the input's values, and their
        // limits apply when AdjustProfileAtPoint changes them.
        m_vPointAngles[q] = std::clamp(angle, m_fAngleMin, m_fAngleMax);
    }

    CORVASmoother smoother;
    // Needs the normals of all swept points, since smoothing mixes neighbours, and therefore runs
    // after the loop.
    smoother.SmoothPolylineNormals(m_SweptCurve, 1, kSmoothHalfWindow, 0, m_SweptCurve, 1, -1.0f);
    m_SweptCurve.ComputeBoundingBox();
    return m_SweptCurve.GetNumPoints() < 2 ? castFailed : castOk;
}

void CCastVolume::BuildFramesWithEndCaps(int endCapMode, CObjPtCloud& frames, std::vector<float>& frameAngles)
{
    frames.Clear();
    frameAngles.clear();
    const std::vector<CORVAPt>& swept = m_SweptCurve.m_vPoints;
    const size_t n = swept.size();
    if (n < 2)
        return;
    // A curve replaced after building may hold more points than angles.
    auto angleAt = [this](size_t j) {
        if (m_vPointAngles.empty())
            return 0.0f;
        return j < m_vPointAngles.size() ? m_vPointAngles[j] : m_vPointAngles.back();
    };
    const CORVAPt& first = swept.front();
    const CORVAPt& last = swept.back();
    // Both directions point from the end into the curve, so capFrame subtracts them to move
    // outwards.
    float d0[3] = {swept[1].x - first.x, swept[1].y - first.y, swept[1].z - first.z};
    float de[3] = {swept[n - 2].x - last.x, swept[n - 2].y - last.y, swept[n - 2].z - last.z};
    m_pMathCore->Normalize(d0[0], d0[1], d0[2]);
    m_pMathCore->Normalize(de[0], de[1], de[2]);
    const float h0 = GetTagHeight(first.tag), w0 = GetTagHalfWidth(first.tag);
    const float he = GetTagHeight(last.tag), we = GetTagHalfWidth(last.tag);
    const float a0 = angleAt(0);
    const float ae = m_vPointAngles.empty() ? 0.0f : m_vPointAngles.back();
    const float length0 = endCapMode == 0 ? w0 : 0.25f * w0;
    const float lengthE = endCapMode == 0 ? we : 0.25f * w0;

    auto capFrame = [](const CORVAPt& end, const float* d, float length, float height, float halfWidth, int k) {
        // Quarter-ellipse steps: the distance from the end follows the cosine, the size the sine.
        // For a length and half-width of 1 mm, k = 1 lies 0.990 mm out with half-width 0.142, and
        // k = 10 lies 0.142 mm out with 0.990. Step 11 would be the end point itself, so 22 is
        // twice CapRingCount + 1 and has to change with it.
        const double phi = k * M_PI / 22.0;
        const float along = static_cast<float>(std::cos(phi)) * length;
        const float scale = static_cast<float>(std::sin(phi));
        // Copies the end point first, so the cap frame keeps its normal.
        CORVAPt p = end;
        p.x = end.x - d[0] * along;
        p.y = end.y - d[1] * along;
        p.z = end.z - d[2] * along;
        p.colour = CORVAPt::DefaultColour;
        p.tag = PackProfileValues(height * scale, halfWidth * scale);
        return p;
    };

    frames.ReservePoints(static_cast<int>(n) + 2 * CapRingCount);
    frameAngles.reserve(n + 2 * CapRingCount);
    for (int k = 1; k <= CapRingCount; ++k) {
        frames.AddPoint(capFrame(first, d0, length0, h0, w0, k));
        frameAngles.push_back(a0);
    }
    for (size_t j = 0; j < n; ++j) {
        frames.AddPoint(swept[j]);
        frameAngles.push_back(angleAt(j));
    }
    // Counts down so that the frames run from tip to tip in the direction of travel; the tangents
    // are differences of neighbouring frames and would reverse otherwise.
    for (int k = CapRingCount; k >= 1; --k) {
        frames.AddPoint(capFrame(last, de, lengthE, he, we, k));
        frameAngles.push_back(ae);
    }
    frames.ComputeBoundingBox();
    frames.DeleteSearchGrids();
}

namespace {

// Direction of travel of each frame made perpendicular to its normal, and
// the number of frames whose N x d points to negative z.
int ComputeFrameTangents(const CObjPtCloud& frames, std::vector<std::array<float, 3>>& tangents,
                         const CORVAMathCore& math)
{
    const int count = frames.GetNumPoints();
    tangents.assign(static_cast<size_t>(count), {0.0f, 0.0f, 0.0f});
    int downwards = 0;
    for (int j = 0; j < count; ++j) {
        // The first and last frames have one neighbour, so clamping the index turns the central
        // difference into a one-sided one there.
        const CORVAPt& next = frames.m_vPoints[static_cast<size_t>(std::min(j + 1, count - 1))];
        const CORVAPt& prev = frames.m_vPoints[static_cast<size_t>(std::max(j - 1, 0))];
        const CORVAPt& p = frames.m_vPoints[static_cast<size_t>(j)];
        const float d[3] = {next.x - prev.x, next.y - prev.y, next.z - prev.z};
        const float normal[3] = {p.nx, p.ny, p.nz};
        float v[3];
        orvena::core::Cross3(normal, d, v);
        if (v[2] < 0.0f)
            ++downwards;
        float* t = tangents[static_cast<size_t>(j)].data();
        // (N x d) x N is d without its part along N. For N = (0, 0, 1) and d = (2, 0, 1), v is (0,
        // 2, 0) and t is (2, 0, 0), which normalises to (1, 0, 0).
        orvena::core::Cross3(v, normal, t);
        math.Normalize(t[0], t[1], t[2]);
    }
    return downwards;
}

}   // namespace

int CCastVolume::MeshSweptProfile(CObjTriMesh& mesh)
{
    // Rebuilds from m_SweptCurve, m_vPointAngles and m_nEndCapMode alone, which lets the editing
    // methods change those and call this again without the input curve.
    mesh.Clear();
    const int profile = m_SweptCurve.GetObjectTag();
    if (profile < 0 || profile > GeneratedTriangleProfile || m_SweptCurve.GetNumPoints() < 2)
        return castFailed;
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud profileTemplate;
    int m = TriangleRingSize;
    if (profile < ProfileSlotCount) {
        cloudFunc.ResampleClosedPolylineBySpacing(m_vProfiles[static_cast<size_t>(profile)], profileTemplate,
                                                  kTemplateSpacing, kTemplateMinPoints);
        m = profileTemplate.GetNumPoints();
        if (m == 0)
            return castFailed;
    }

    CObjPtCloud frames;
    std::vector<float> frameAngles;
    BuildFramesWithEndCaps(m_nEndCapMode, frames, frameAngles);
    const int count = frames.GetNumPoints();
    std::vector<std::array<float, 3>> tangents;
    const int downwards = ComputeFrameTangents(frames, tangents, *m_pMathCore);
    // One sign is chosen for the whole tube by majority, so neighbouring rings cannot be turned
    // against each other. Of 60 frames, at least 31 must point downwards. The generated triangle
    // keeps +1, as in BuildFinishLineSolidAlongGuide.
    const float flip = (downwards > count / 2 && profile != GeneratedTriangleProfile) ? -1.0f : 1.0f;

    CObjPtCloud rings, ring;
    rings.ReservePoints(count * m);
    for (int j = 0; j < count; ++j) {
        const CORVAPt& p = frames.m_vPoints[static_cast<size_t>(j)];
        const float height = GetTagHeight(p.tag), halfWidth = GetTagHalfWidth(p.tag);
        if (profile == GeneratedTriangleProfile)
            BuildTriangleProfile(height, halfWidth, frameAngles[static_cast<size_t>(j)], ring);
        else
            ScaleTemplate(profileTemplate, height, halfWidth, ring);
        const float* tangent = tangents[static_cast<size_t>(j)].data();
        float R[9], t[3];
        ComputeRingTransform(*m_pMathCore, p, tangent, flip, R, t);
        cloudFunc.TransformCloud(ring, ring, R, t);
        AppendRing(ring, tangent, rings);
    }
    MeshRings(rings, m, mesh);
    return castOk;
}

void CCastVolume::BuildTriangleProfile(float height, float halfWidth, float angle, CObjPtCloud& ring)
{
    // The tilt shifts the apex sideways: a height of 1 mm at 45 degrees moves it by 1 mm in z
    // while the width at y = 0 stays in place.
    const float s = height * std::tan(angle);
    // Sides from the apex through (0, -w/2) and (0, +w/2), extended to the
    // base at y = 0.5; a zero height has no apex above the base line, the
    // sides then stay parallel.
    const float c = height > 0.0f ? (height + 0.5f) / height : 1.0f;
    const float a[3] = {0.0f, 0.5f, s + (-0.5f * halfWidth - s) * c};
    const float b[3] = {0.0f, 0.5f, s + (0.5f * halfWidth - s) * c};
    const float apex[3] = {0.0f, -height, s};
    ring.Clear();
    // The order matters: ResampleTriangleOutline puts 8 points on the first edge and 13 on the
    // second, so the apex, added third, lands at index 21.
    ring.AddPoint(CORVAPt::At(a));
    ring.AddPoint(CORVAPt::At(b));
    ring.AddPoint(CORVAPt::At(apex));
    ResampleTriangleOutline(ring);
}

void CCastVolume::BuildFinishLineSolidAlongGuide(CObjPtCloud& guide, CObjTriMesh& mesh)
{
    // Returns before the mesh is cleared, so a stored curve of another profile leaves the caller's
    // mesh as it was.
    if (m_SweptCurve.GetObjectTag() != GeneratedTriangleProfile || m_SweptCurve.GetNumPoints() < 2)
        return;
    CObjPtCloud frames;
    std::vector<float> frameAngles;
    BuildFramesWithEndCaps(m_nEndCapMode, frames, frameAngles);
    const int count = frames.GetNumPoints();
    // The frames are the curve plus equal caps at both ends, so half the difference is the number
    // of frames in one cap, 10.
    const int b = (count - m_SweptCurve.GetNumPoints()) / 2;
    const int g = guide.GetNumPoints();
    mesh.Clear();
    // The guide's ends pair with the cap frames; its middle needs two points.
    if (g < 2 * b + 2)
        return;

    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud middle, resampled, paired;
    middle.m_vPoints.assign(guide.m_vPoints.begin() + b, guide.m_vPoints.end() - b);
    // Gives the middle of the guide as many points as the swept curve has, while the 10 points at
    // either end are taken as they are. Ridge point j then belongs to frame j.
    cloudFunc.ResampleOpenPolylineByCount(middle, resampled, count - 2 * b, true);
    paired.m_vPoints.assign(guide.m_vPoints.begin(), guide.m_vPoints.begin() + b);
    paired.m_vPoints.insert(paired.m_vPoints.end(), resampled.m_vPoints.begin(), resampled.m_vPoints.end());
    paired.m_vPoints.insert(paired.m_vPoints.end(), guide.m_vPoints.end() - b, guide.m_vPoints.end());
    if (paired.GetNumPoints() != count)
        return;

    std::vector<std::array<float, 3>> tangents;
    ComputeFrameTangents(frames, tangents, *m_pMathCore);
    CObjPtCloud rings, ring;
    rings.ReservePoints(count * TriangleRingSize);
    for (int j = 0; j < count; ++j) {
        const CORVAPt& p = frames.m_vPoints[static_cast<size_t>(j)];
        const float halfWidth = GetTagHalfWidth(p.tag);
        const float* tangent = tangents[static_cast<size_t>(j)].data();
        float R[9], t[3];
        ComputeRingTransform(*m_pMathCore, p, tangent, 1.0f, R, t);
        // The base corners lie on the curve at y = 0, without the 0.5 mm extension of
        // BuildTriangleProfile. Height and tilt angle play no part, because the guide sets the
        // ridge.
        const float base0[3] = {0.0f, 0.0f, -0.5f * halfWidth};
        const float base1[3] = {0.0f, 0.0f, 0.5f * halfWidth};
        ring.Clear();
        ring.AddPoint(CORVAPt::At(base0));
        ring.AddPoint(CORVAPt::At(base1));
        cloudFunc.TransformCloud(ring, ring, R, t);
        const CORVAPt& ridge = paired.m_vPoints[static_cast<size_t>(j)];
        const float ridgePosition[3] = {ridge.x, ridge.y, ridge.z};
        // Added after the transform because the guide's points are already in the curve's
        // coordinates; moving them with the ring would displace the ridge. As third point it takes
        // the apex's place in the outline.
        ring.AddPoint(CORVAPt::At(ridgePosition));
        ResampleTriangleOutline(ring);
        AppendRing(ring, tangent, rings);
    }
    MeshRings(rings, TriangleRingSize, mesh);
}
