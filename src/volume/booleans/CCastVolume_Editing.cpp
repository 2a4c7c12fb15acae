// Editing of a swept solid's profile values after BuildSweptSolid: local
// changes under the cursor, reads of the values at a position or an arc
// length, values over a length at the ends, and the move onto a redrawn
// curve. Heights and half-widths live in the swept curve's point tags (mm x
// 1000), tilt angles in m_vPointAngles (radians); every written value is
// rounded half away from zero to 0.001.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "pointcloud/CORVAPtCloudFunc.h"
#include "volume/booleans/CCastVolume.h"

namespace {

// Neighbourhood of an adjustment: offsets from the centre and their weights.
// With an angle change all three changes reach four points on each side with
// the smooth step w(d) = 2e^3 - 3e^2 + 1, e = d / 4, so that a twist fades
// out along the curve; without one the size changes reach one point on each
// side at half weight.
struct NeighbourhoodStep {
    int offset;
    float weight;
};
constexpr NeighbourhoodStep kWideNeighbourhood[] = {{0, 1.0f},      {1, 0.84375f}, {-1, 0.84375f},
                                                    {2, 0.5f},      {-2, 0.5f},    {3, 0.15625f},
                                                    {-3, 0.15625f}, {4, 0.0f},     {-4, 0.0f}};
constexpr NeighbourhoodStep kNarrowNeighbourhood[] = {{0, 1.0f}, {1, 0.5f}, {-1, 0.5f}};

float RoundedAngle(float angle) { return static_cast<float>(std::round(static_cast<double>(angle) * 1000.0) / 1000.0); }

float Clamped(float value, float minimum, float maximum) { return std::min(std::max(value, minimum), maximum); }

// The change cut so that value + change stays within the limits (the
// maximum tested first, as the centre of an adjustment needs).
float CutChange(float value, float change, float minimum, float maximum)
{
    if (value + change > maximum)
        change = maximum - value;
    if (value + change < minimum)
        change = minimum - value;
    return change;
}

double Distance(const CORVAPt& a, const CORVAPt& b)
{
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y,
                 dz = static_cast<double>(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Distance(const float* position, const CORVAPt& p)
{
    const double dx = static_cast<double>(p.x) - position[0], dy = static_cast<double>(p.y) - position[1],
                 dz = static_cast<double>(p.z) - position[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Interpolate(const CORVAPt& a, const CORVAPt& b, double u, float* position)
{
    position[0] = static_cast<float>((1.0 - u) * a.x + u * b.x);
    position[1] = static_cast<float>((1.0 - u) * a.y + u * b.y);
    position[2] = static_cast<float>((1.0 - u) * a.z + u * b.z);
}

void Position(const CORVAPt& p, float* position)
{
    position[0] = p.x;
    position[1] = p.y;
    position[2] = p.z;
}

// The point at arc length `length` from the start (or from the end) of a
// non-empty polyline: its first (last) point for a length not above 0, the
// far end for a length beyond the polyline.
void PositionAtArcLength(const std::vector<CORVAPt>& points, float length, bool fromEnd, float* position)
{
    const size_t n = points.size();
    const auto at = [&](size_t k) -> const CORVAPt& { return points[fromEnd ? n - 1 - k : k]; };
    Position(at(length <= 0.0f ? 0 : n - 1), position);
    if (length <= 0.0f)
        return;
    double start = 0.0;
    for (size_t k = 0; k + 1 < n; ++k) {
        const double segment = Distance(at(k), at(k + 1));
        if (start + segment > length) {
            Interpolate(at(k), at(k + 1), (length - start) / segment, position);
            return;
        }
        start += segment;
    }
}

}   // namespace

void CCastVolume::AdjustProfileAtPoint(float x, float y, float z, float halfWidthChange, float heightChange,
                                       float angleChange, CObjTriMesh& mesh)
{
    std::vector<CORVAPt>& points = m_SweptCurve.m_vPoints;
    if (points.empty() || (halfWidthChange == 0.0f && heightChange == 0.0f && angleChange == 0.0f))
        return;
    const int n = static_cast<int>(points.size());
    // A curve set without angles tilts by 0 where it has none.
    if (m_vPointAngles.size() < points.size())
        m_vPointAngles.resize(points.size(), 0.0f);

    const int centre = static_cast<int>(m_SweptCurve.FindNearestPoint(x, y, z) - points.data());
    const CORVAPt& c = points[static_cast<size_t>(centre)];
    const float dh = CutChange(GetTagHeight(c.tag), heightChange, m_fHeightMin, m_fHeightMax);
    const float dw = CutChange(GetTagHalfWidth(c.tag), halfWidthChange, m_fHalfWidthMin, m_fHalfWidthMax);
    const float da = CutChange(m_vPointAngles[static_cast<size_t>(centre)], angleChange, m_fAngleMin, m_fAngleMax);

    const NeighbourhoodStep* steps = angleChange != 0.0f ? kWideNeighbourhood : kNarrowNeighbourhood;
    const size_t stepCount = angleChange != 0.0f ? std::size(kWideNeighbourhood) : std::size(kNarrowNeighbourhood);
    for (size_t s = 0; s < stepCount; ++s) {
        const int i = centre + steps[s].offset;
        if (i < 0 || i >= n)
            continue;
        CORVAPt& p = points[static_cast<size_t>(i)];
        float& angle = m_vPointAngles[static_cast<size_t>(i)];
        const float weight = steps[s].weight;
        float h = GetTagHeight(p.tag) + weight * dh;
        float w = GetTagHalfWidth(p.tag) + weight * dw;
        float a = angle + weight * da;
        // The centre's changes are already cut to its limits.
        if (steps[s].offset != 0) {
            h = Clamped(h, m_fHeightMin, m_fHeightMax);
            w = Clamped(w, m_fHalfWidthMin, m_fHalfWidthMax);
            a = Clamped(a, m_fAngleMin, m_fAngleMax);
        }
        p.tag = PackProfileValues(h, w);
        angle = RoundedAngle(a);
    }
    MeshSweptProfile(mesh);
}

void CCastVolume::ReplaceCurveKeepingProfile(CObjPtCloud& newCurve, CObjTriMesh& mesh)
{
    const std::vector<CORVAPt>& old = m_SweptCurve.m_vPoints;
    const std::vector<CORVAPt>& q = newCurve.m_vPoints;
    const int n = static_cast<int>(old.size()), m = static_cast<int>(q.size());
    if (n < 2 || m < 2)
        return;
    CORVAPtCloudFunc func;
    const double oldLength = func.GetPolylineLength(m_SweptCurve, false);
    const double newLength = func.GetPolylineLength(newCurve, false);

    std::vector<CORVAPt> carried;
    carried.reserve(old.size());
    CORVAPt first = old.front();
    Position(q.front(), &first.x);
    carried.push_back(first);

    // One walk along the new curve: the targets grow with k, so each search
    // continues in the segment where the previous target was found.
    int segment = 0;
    double segmentStart = 0.0, oldArc = 0.0;
    for (int k = 1; k <= n - 2; ++k) {
        oldArc += Distance(old[static_cast<size_t>(k - 1)], old[static_cast<size_t>(k)]);
        // A curve of coincident points has no relative arc length to carry.
        if (!(oldLength > 0.0))
            continue;
        const double target = newLength * oldArc / oldLength;
        double length = 0.0;
        while (segment < m - 1) {
            length = Distance(q[static_cast<size_t>(segment)], q[static_cast<size_t>(segment) + 1]);
            if (segmentStart + length >= target)
                break;
            segmentStart += length;
            ++segment;
        }
        if (segment >= m - 1)
            continue;
        const double u = length > 0.0 ? std::clamp((target - segmentStart) / length, 0.0, 1.0) : 0.0;
        const CORVAPt& a = q[static_cast<size_t>(segment)];
        const CORVAPt& b = q[static_cast<size_t>(segment) + 1];
        CORVAPt p;
        Interpolate(a, b, u, &p.x);
        p.nx = static_cast<float>((1.0 - u) * a.nx + u * b.nx);
        p.ny = static_cast<float>((1.0 - u) * a.ny + u * b.ny);
        p.nz = static_cast<float>((1.0 - u) * a.nz + u * b.nz);
        m_pMathCore->Normalize(p.nx, p.ny, p.nz);
        p.tag = old[static_cast<size_t>(k)].tag;
        carried.push_back(p);
    }

    CORVAPt last = old.back();
    Position(q.back(), &last.x);
    carried.push_back(last);

    // In place, so that the swept curve keeps its profile number.
    m_SweptCurve.m_vPoints = std::move(carried);
    m_SweptCurve.DeleteSearchGrids();
    m_SweptCurve.m_fAvgPointDistance = -1.0f;
    m_SweptCurve.ComputeBoundingBox();
    MeshSweptProfile(mesh);
}

void CCastVolume::GetProfileAtPoint(const float* position, float& halfWidth, float& height, float& angle)
{
    const std::vector<CORVAPt>& points = m_SweptCurve.m_vPoints;
    halfWidth = height = angle = 0.0f;
    if (points.empty())
        return;
    const auto angleAt = [this](int i) {
        return static_cast<size_t>(i) < m_vPointAngles.size() ? m_vPointAngles[static_cast<size_t>(i)] : 0.0f;
    };
    CORVAPtCloudFunc func;
    float foot[3], arc = 0.0f;
    int a = 0;
    func.ProjectPointOntoPolyline(position, m_SweptCurve, foot, &arc, &a, false);
    const int last = static_cast<int>(points.size()) - 1;
    const CORVAPt& pa = points[static_cast<size_t>(a)];
    halfWidth = GetTagHalfWidth(pa.tag);
    height = GetTagHeight(pa.tag);
    angle = angleAt(a);
    if (a == 0 || a >= last)
        return;
    // Weighted by the distances of the position itself to both ends of the
    // segment, not of its foot.
    const CORVAPt& pb = points[static_cast<size_t>(a) + 1];
    const double da = Distance(position, pa), db = Distance(position, pb);
    if (!(da + db > 0.0))
        return;
    const double wa = db / (da + db), wb = da / (da + db);
    halfWidth = static_cast<float>(wa * GetTagHalfWidth(pa.tag) + wb * GetTagHalfWidth(pb.tag));
    height = static_cast<float>(wa * GetTagHeight(pa.tag) + wb * GetTagHeight(pb.tag));
    angle = static_cast<float>(wa * angleAt(a) + wb * angleAt(a + 1));
}

void CCastVolume::GetProfileAtLengthFromStart(float length, float& halfWidth, float& height, float& angle)
{
    halfWidth = height = angle = 0.0f;
    if (m_SweptCurve.m_vPoints.empty())
        return;
    float position[3];
    PositionAtArcLength(m_SweptCurve.m_vPoints, length, false, position);
    GetProfileAtPoint(position, halfWidth, height, angle);
}

void CCastVolume::GetProfileAtLengthFromEnd(float length, float& halfWidth, float& height, float& angle)
{
    halfWidth = height = angle = 0.0f;
    if (m_SweptCurve.m_vPoints.empty())
        return;
    float position[3];
    PositionAtArcLength(m_SweptCurve.m_vPoints, length, true, position);
    GetProfileAtPoint(position, halfWidth, height, angle);
}

int CCastVolume::SetProfileDimensions(bool fromStart, bool fromEnd, float length, float halfWidth, float height)
{
    std::vector<CORVAPt>& points = m_SweptCurve.m_vPoints;
    const int n = static_cast<int>(points.size());
    const int32_t tag = PackProfileValues(height, halfWidth);
    if (n == 1 && (fromStart || fromEnd))
        points.front().tag = tag;
    if (n < 2)
        return castOk;
    // The point at which the running length first exceeds the length is
    // still written, so length 0 writes the end point and its neighbour.
    if (fromStart) {
        double run = 0.0;
        points.front().tag = tag;
        for (int i = 1; i < n; ++i) {
            points[static_cast<size_t>(i)].tag = tag;
            run += Distance(points[static_cast<size_t>(i) - 1], points[static_cast<size_t>(i)]);
            if (run > length)
                break;
        }
    }
    if (fromEnd) {
        double run = 0.0;
        points.back().tag = tag;
        for (int i = n - 2; i >= 0; --i) {
            points[static_cast<size_t>(i)].tag = tag;
            run += Distance(points[static_cast<size_t>(i)], points[static_cast<size_t>(i) + 1]);
            if (run > length)
                break;
        }
    }
    return castOk;
}

void CCastVolume::SetPointHeight(CORVAPt& point, float height)
{
    const uint32_t halfWidthBits = static_cast<uint32_t>(point.tag) & 0xFFFF0000u;
    const uint32_t heightBits = static_cast<uint32_t>(PackProfileValues(height, 0.0f)) & 0xFFFFu;
    point.tag = static_cast<int32_t>(halfWidthBits | heightBits);
}
