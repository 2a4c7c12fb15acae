/*
 * Builds a flat jaw arch, a line, an arc and their mirror image, as a polyline and answers
 * questions along its length. m_vArcLengths runs parallel to the polyline's points and holds the
 * distance travelled up to each; lookups by length rely on the two having equal size. AddPoint
 * extends both together, and the methods that replace or cut points rebuild the lengths through
 * it. Create has to succeed, or points have to be added, before projecting, resampling, fitting or
 * trimming has anything to work on.
 */
#include "scanners/intraoral/CIOJawCurve.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "fitting/CORVASplineFunc.h"
#include "objects/CObjSplineCurve.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAPtCloudFunc.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;
// Above this many points per line or arc the parameters describe no arch a
// user means (a length of 1e9 mm), and the counts would overflow an int.
constexpr float kMaxPointsPerPart = 1.0e6f;
constexpr float kDegree = kPi / 180.0f;

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The arch is built in the plane z = 0 with its normal along +z. GetPointAndFrame later uses that
// normal as the frame's z axis.
CORVAPt CurvePoint(float x, float y)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = 0.0f;
    p.nx = 0.0f;
    p.ny = 0.0f;
    p.nz = 1.0f;
    p.colour = CIOJawCurve::PointColour;
    p.tag = 0;
    return p;
}

// The segment of arc length t: 0 before the start, the first whose end is
// not below t (the arc lengths never decrease), the last one past the end.
// Needs at least two points.
size_t SegmentOf(const std::vector<float>& s, float t)
{
    if (t < 0.0f)
        return 0;
    // The search skips the first entry, so it looks at segment ends. With lengths 0, 0.5 and 1.0,
    // t = 0.5 gives segment 0, t = 0.6 gives segment 1, and t = 2 finds no end and falls back to
    // the last segment, 1.
    const auto it = std::lower_bound(s.begin() + 1, s.end(), t);
    if (it == s.end())
        return s.size() - 2;
    return static_cast<size_t>(it - (s.begin() + 1));
}

// The position on segment i at arc length t and the normalised interpolated
// normal; a segment of length 0 gives its first point.
CORVAPt PointOnSegment(const std::vector<CORVAPt>& p, const std::vector<float>& s, size_t i, float t,
                       const CORVAMathCore& math)
{
    const float length = s[i + 1] - s[i];
    // u is not limited to 0 to 1, so a t outside the segment extends it in a straight line: on a
    // segment from 1.0 to 1.5, t = 2.0 gives u = 2, one segment length past its end. The test for
    // a positive length avoids dividing by zero where two points coincide.
    const float u = length > 0.0f ? (t - s[i]) / length : 0.0f;
    const CORVAPt& a = p[i];
    const CORVAPt& b = p[i + 1];
    // Starting from a copy keeps the first point's remaining attributes, such as its colour.
    CORVAPt q = a;
    q.x = a.x + u * (b.x - a.x);
    q.y = a.y + u * (b.y - a.y);
    q.z = a.z + u * (b.z - a.z);
    q.nx = a.nx + u * (b.nx - a.nx);
    q.ny = a.ny + u * (b.ny - a.ny);
    q.nz = a.nz + u * (b.nz - a.nz);
    math.Normalize(q.nx, q.ny, q.nz);
    q.tag = 0;
    return q;
}

}   // namespace

CIOJawCurve::CIOJawCurve() { m_Polyline.SetDisplayMode(dispPolyline); }

CIOJawCurve::~CIOJawCurve() = default;

void CIOJawCurve::Transform(const CORVAQTrafo&) {}

void CIOJawCurve::Draw(int pass, int label) { m_Polyline.Draw(pass, label); }

void CIOJawCurve::GetInfo(std::string&) {}

// Takes nothing from the file and reports success, as Save does without writing anything.
bool CIOJawCurve::Load(CORVAFile&) { return true; }

bool CIOJawCurve::Save(CORVAFile&) { return true; }

// The polyline computes the box and the curve object copies it, so both report the same extent.
void CIOJawCurve::ComputeBoundingBox()
{
    m_Polyline.ComputeBoundingBox();
    float b[6];
    m_Polyline.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
}

// The length is worked out before the point is appended, while back() is still the previous point.
// The first point gets length 0.
void CIOJawCurve::AddPoint(const CORVAPt& point)
{
    const float s = m_vArcLengths.empty() ? 0.0f : m_vArcLengths.back() + Distance(m_Polyline.m_vPoints.back(), point);
    m_Polyline.AddPoint(point);
    m_vArcLengths.push_back(s);
}

// Lays out half the arch around a circle centred on the origin, mirrors it at the y axis, then
// moves the whole so that its first point lies on the anchor. The angle is in radians. Parameters
// are checked before the old curve is cleared, so a refusal keeps it.
bool CIOJawCurve::Create(const float anchor[3], float lineLength, float halfAngle, float radius, float step)
{
    const float L = lineLength, alpha = halfAngle, R = radius, h = step;
    // A half angle of 90 deg or more, or a length, radius or step that is not
    // positive, gives no point or a negative count.
    if (!(alpha < kHalfPi) || !(L > 0.0f) || !(R > 0.0f) || !(h > 0.0f) || !std::isfinite(L) || !std::isfinite(R) ||
        !std::isfinite(alpha) || !std::isfinite(h))
        return false;
    // Rounding up keeps the spacing at or below the step. With length 33, radius 18.5, 17 degrees
    // and step 0.5 the line gets 66 steps; the arc is 1.274 * 18.5 = 23.57 long and gets 48, which
    // makes 2 * (66 + 48) + 1 = 229 points.
    const float lineSteps = std::ceil(L / h);
    const float arcSweep = kHalfPi - alpha;
    const float arcSteps = std::ceil(arcSweep * R / h);
    // Tested as floats, before the conversion to int, where an out-of-range value would be
    // undefined. The form !(a && b) also refuses NaN.
    if (!(lineSteps >= 1.0f && lineSteps <= kMaxPointsPerPart) || !(arcSteps >= 1.0f && arcSteps <= kMaxPointsPerPart))
        return false;
    const int m = static_cast<int>(lineSteps);
    const int q = static_cast<int>(arcSteps);

    m_Polyline.Clear();
    m_vArcLengths.clear();
    m_Polyline.ReservePoints(2 * (m + q) + 1);
    m_vArcLengths.reserve(static_cast<size_t>(2 * (m + q) + 1));

    // The line touches the circle about the origin at P0 and ends L away at S.
    const float p0x = -R * std::cos(alpha), p0y = -R * std::sin(alpha);
    // The direction (-sin, cos) is perpendicular to the radius at P0, so line and arc join without
    // a kink. For 17 degrees, radius 18.5 and length 33, P0 is about (-17.7, -5.4) and S about
    // (-27.3, 26.1).
    const float sx = p0x + L * -std::sin(alpha), sy = p0y + L * std::cos(alpha);
    // Runs from S towards P0 but stops one step short; P0 itself comes from the arc's first point,
    // so it is not entered twice.
    for (int k = 0; k < m; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(m);
        AddPoint(CurvePoint(sx + f * (p0x - sx), sy + f * (p0y - sy)));
    }
    for (int k = 0; k < q; ++k) {
        // theta is measured from the y axis, hence sin for x and cos for y. At k = 0 it is 270
        // degrees minus the half angle, which is P0; it falls towards 180 degrees, the lowest
        // point of the circle.
        const float theta = 3.0f * kHalfPi - alpha - static_cast<float>(k) * arcSweep / static_cast<float>(q);
        AddPoint(CurvePoint(R * std::sin(theta), R * std::cos(theta)));
    }
    // The middle point is set exactly on the mirror axis and entered once, at index m + q.
    AddPoint(CurvePoint(0.0f, -R));
    // Walks back from the last point before the middle to the first, so the mirrored half
    // continues the curve and ends at the mirror image of S.
    for (int k = m + q - 1; k >= 0; --k) {
        const CORVAPt& p = m_Polyline.m_vPoints[static_cast<size_t>(k)];
        AddPoint(CurvePoint(-p.x, p.y));
    }
    m_fLineLength = L;

    float p[3], x[3], y[3], z[3];
    // The result needs no test: at least one line step and one arc step make five points or more.
    // Reversed, the tangent at the start points out of the arch.
    GetPointAndFrame(0.0f, true, p, x, y, z);
    GetMonitor()->LogFormat("p = %.1f, %.1f, %.1f, x = %.1f, %.1f, %.1f, y = %.1f, %.1f, %.1f, z = %.1f, %.1f, %.1f\n",
                            double(p[0]), double(p[1]), double(p[2]), double(x[0]), double(x[1]), double(x[2]),
                            double(y[0]), double(y[1]), double(y[2]), double(z[0]), double(z[1]), double(z[2]));
    static constexpr float worldX[3] = {1.0f, 0.0f, 0.0f};
    static constexpr float worldY[3] = {0.0f, 1.0f, 0.0f};
    static constexpr float worldZ[3] = {0.0f, 0.0f, 1.0f};
    float rotation[9], translation[3];
    // Pairs the start point with the anchor and the start frame's axes with the world axes. As the
    // frame's y axis is the outward tangent, the first line then runs from the anchor along
    // negative y.
    m_pMathCore->ComputeTransformBetweenFrames(p, anchor, x, worldX, y, worldY, z, worldZ, rotation, translation);
    // A rigid motion keeps distances, so the arc lengths stay valid; the bounding box does not and
    // is recomputed afterwards.
    CORVAPtCloudFunc().TransformCloud(m_Polyline, m_Polyline, rotation, translation);
    ComputeBoundingBox();
    return true;
}

// Gives the point at arc length t with a frame: z is the interpolated normal, y follows the
// segment's direction, x is perpendicular to both. reversed turns the direction round, and x and y
// with it. With fewer than two points it returns false and leaves the outputs as they were.
bool CIOJawCurve::GetPointAndFrame(float t, bool reversed, float position[3], float xAxis[3], float yAxis[3],
                                   float zAxis[3]) const
{
    const std::vector<CORVAPt>& p = m_Polyline.m_vPoints;
    const size_t n = p.size();
    GetMonitor()->LogFormat("t = %.1f, crvLen = %.1f\n", double(t), double(GetLength()));
    if (n < 2)
        return false;
    const size_t i = SegmentOf(m_vArcLengths, t);
    const CORVAPt q = PointOnSegment(p, m_vArcLengths, i, t, *m_pMathCore);
    position[0] = q.x;
    position[1] = q.y;
    position[2] = q.z;
    zAxis[0] = q.nx;
    zAxis[1] = q.ny;
    zAxis[2] = q.nz;
    const CORVAPt& a = reversed ? p[i + 1] : p[i];
    const CORVAPt& b = reversed ? p[i] : p[i + 1];
    const float tangent[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    // x comes first, perpendicular to tangent and normal; y is then derived from z and x, so the
    // axes stay at right angles even where the tangent is not exactly perpendicular to the normal.
    m_pMathCore->CrossProduct(tangent, zAxis, xAxis);
    m_pMathCore->Normalize(xAxis[0], xAxis[1], xAxis[2]);
    m_pMathCore->CrossProduct(zAxis, xAxis, yAxis);
    m_pMathCore->Normalize(yAxis[0], yAxis[1], yAxis[2]);
    GetMonitor()->LogFormat("new point in [%d, %d], tot = %d\n", static_cast<int>(i), static_cast<int>(i + 1),
                            static_cast<int>(n));
    return true;
}

// Returns the distance of the point and sets t to its arc length on the curve. Returns -1 and
// leaves t alone if there are fewer than two points.
float CIOJawCurve::ProjectPoint(const float point[3], float& t)
{
    const std::vector<CORVAPt>& p = m_Polyline.m_vPoints;
    if (p.size() < 2)
        return -1.0f;
    float foot[3] = {0.0f, 0.0f, 0.0f};
    int segment = -1;
    CORVAPtCloudFunc().ProjectPointOntoPolyline(point, m_Polyline, foot, &t, &segment, false);
    const float dx = point[0] - foot[0], dy = point[1] - foot[1], dz = point[2] - foot[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    GetMonitor()->LogFormat("POLPROJECTION: t = %f, eps = %f, dist = %f\n", double(t), double(EndTolerance),
                            double(distance));
    const float length = GetLength();
    // A foot clearly inside the curve is final. One within the tolerance of an end may belong to a
    // point lying beyond it, which the end's straight extension describes better.
    if (t > EndTolerance && t < length - EndTolerance)
        return distance;

    // Beyond an end the curve goes on along its end segment.
    const bool atStart = t <= EndTolerance;
    const CORVAPt& end = atStart ? p.front() : p.back();
    const CORVAPt& inner = atStart ? p[1] : p[p.size() - 2];
    // Points outwards at either end, from the neighbouring point to the end point.
    float direction[3] = {end.x - inner.x, end.y - inner.y, end.z - inner.z};
    m_pMathCore->Normalize(direction[0], direction[1], direction[2]);
    const float linePoint[3] = {end.x, end.y, end.z};
    float s = 0.0f, lineFoot[3];
    const float lineDistance = m_pMathCore->ProjectPointOnLine(point, linePoint, direction, &s, lineFoot);
    GetMonitor()->LogFormat("POLPROJECTION: s = %f, dist = %f\n", double(s), double(lineDistance));
    // s counts outwards, so it lowers t at the start and raises it at the end: a foot 2 mm before
    // the start gives t near -2, one 2 mm past the end of a 100 mm curve gives about 102.
    t = atStart ? t - s : t + s;
    GetMonitor()->LogFormat("POLPROJECTION: t = %f, dist = %f\n", double(t), double(lineDistance));
    return lineDistance;
}

// Replaces the points by evenly spaced samples of a smoothing spline and carries the old normals
// over by arc length. Each return of false comes before the polyline is changed.
bool CIOJawCurve::Resample(float smoothing, float spacing)
{
    const std::vector<CORVAPt>& p = m_Polyline.m_vPoints;
    const size_t n = p.size();
    if (n <= 2)
        return false;
    CObjSplineCurve spline;
    if (CORVASplineFunc().FitSmoothingSpline(m_Polyline, spline, smoothing, true) != 0)
        return false;
    CObjPtCloud samples;
    spline.SampleBySpacing(samples, spacing);
    if (samples.GetNumPoints() < 2)
        return false;

    // Running length along the samples, the common scale on which samples and old points are
    // compared.
    std::vector<float> sampleArc(samples.m_vPoints.size(), 0.0f);
    for (size_t k = 1; k < sampleArc.size(); ++k)
        sampleArc[k] = sampleArc[k - 1] + Distance(samples.m_vPoints[k - 1], samples.m_vPoints[k]);
    // Where each polyline point lies along the sampled curve.
    std::vector<float> pointArc(n, 0.0f);
    CORVAPtCloudFunc cloudFunc;
    // Only the inner points are projected. The first stays at 0 and the last is set to the full
    // sample length, so the old points span the whole sampled curve.
    for (size_t j = 1; j + 1 < n; ++j) {
        const float position[3] = {p[j].x, p[j].y, p[j].z};
        float foot[3];
        int segment = -1;
        cloudFunc.ProjectPointOntoPolyline(position, samples, foot, &pointArc[j], &segment, false);
    }
    pointArc[n - 1] = sampleArc.back();

    for (size_t k = 0; k < samples.m_vPoints.size(); ++k) {
        CORVAPt& sample = samples.m_vPoints[k];
        const float sigma = sampleArc[k];
        // The two polyline points whose arc lengths enclose the sample; the
        // nearer end's normal where none do.
        size_t j = n;
        // Takes the first enclosing pair. The plain scan does not need pointArc to be sorted,
        // which separate projections do not guarantee.
        for (size_t i = 0; i + 1 < n; ++i)
            if (pointArc[i] <= sigma && sigma <= pointArc[i + 1]) {
                j = i;
                break;
            }
        float normal[3];
        if (j == n) {
            const CORVAPt& end = sigma < pointArc.front() ? p.front() : p.back();
            normal[0] = end.nx;
            normal[1] = end.ny;
            normal[2] = end.nz;
        } else {
            const float span = pointArc[j + 1] - pointArc[j];
            // Linear weights: a sample at 1.2 between old points at 1.0 and 1.5 takes 0.4 of the
            // second normal and 0.6 of the first. If both old points fall on one spot, the first
            // one's normal is used.
            const float w1 = span > 0.0f ? (sigma - pointArc[j]) / span : 0.0f;
            const float w0 = 1.0f - w1;
            normal[0] = w0 * p[j].nx + w1 * p[j + 1].nx;
            normal[1] = w0 * p[j].ny + w1 * p[j + 1].ny;
            normal[2] = w0 * p[j].nz + w1 * p[j + 1].nz;
        }
        // A mix of two unit vectors is shorter than 1 unless they are equal, so the length is
        // restored.
        m_pMathCore->Normalize(normal[0], normal[1], normal[2]);
        sample.nx = normal[0];
        sample.ny = normal[1];
        sample.nz = normal[2];
        sample.colour = PointColour;
        sample.tag = 0;
    }

    // p refers to these same points, so they may be cleared only now that the old normals have
    // been used. AddPoint then rebuilds the arc lengths from the samples.
    m_Polyline.Clear();
    m_vArcLengths.clear();
    for (const CORVAPt& sample : samples.m_vPoints)
        AddPoint(sample);
    ComputeBoundingBox();
    return true;
}

// Finds, by trying whole degrees, the turn about the curve's first point that brings the curve
// closest to the points, and returns it as R and t together with the mean squared distance.
bool CIOJawCurve::FitRotation(const std::vector<CORVAPt>& points, float& meanSquaredDistance, float R[9], float t[3])
{
    // Identity and zero shift are set first, so a caller that gets false still holds a transform
    // that moves nothing.
    std::fill(R, R + 9, 0.0f);
    R[0] = R[4] = R[8] = 1.0f;
    std::fill(t, t + 3, 0.0f);
    if (points.size() < 2 || m_Polyline.m_vPoints.empty())
        return false;

    float frameR[9], frameT[3];
    GetFrameRotation(frameR);
    GetFrameTranslation(frameT);
    CORVAPtCloudFunc cloudFunc;
    CObjPtCloud local;
    // The search runs in the curve's own frame, where the turning axis is simply z through the
    // first point.
    cloudFunc.TransformCloudInverse(m_Polyline, local, frameR, frameT);
    const CORVAPt& first = local.m_vPoints.front();
    const float centre[3] = {first.x, first.y, first.z};
    static constexpr float axisZ[3] = {0.0f, 0.0f, 1.0f};

    float bestSum = 0.0f;
    float bestAngle = 0.0f;
    bool found = false;
    // 61 trials, from +30 down to -30 degrees. It turns the points and leaves the curve in place,
    // so one local copy serves all trials.
    for (int i = 0; i <= 60; ++i) {
        const float angle = static_cast<float>(30 - i) * kDegree;
        float turn[9], shift[3];
        m_pMathCore->ComputeRotationAboutAxis(centre, axisZ, angle, turn, shift);
        float sum = 0.0f;
        for (const CORVAPt& point : points) {
            // The height is dropped, so the fit depends on the points' x and y alone.
            const float flat[3] = {point.x, point.y, 0.0f};
            float moved[3];
            for (int r = 0; r < 3; ++r)
                moved[r] = turn[3 * r] * flat[0] + turn[3 * r + 1] * flat[1] + turn[3 * r + 2] * flat[2] + shift[r];
            const float d = cloudFunc.GetDistanceToPolyline(moved, local, false);
            sum += d * d;
        }
        // found lets the first trial in whatever its sum. The strict comparison keeps the earlier,
        // larger angle when two sums are equal.
        if (!found || sum < bestSum) {
            bestSum = sum;
            bestAngle = angle;
            found = true;
        }
    }
    meanSquaredDistance = bestSum / static_cast<float>(points.size());

    // The curve into its own frame, Rf^T (p - tf), then turned back onto the points.
    float turn[9], shift[3];
    // The search turned the points; turning the curve instead takes the opposite angle about the
    // same centre, so a best angle of +5 degrees becomes -5 here.
    m_pMathCore->ComputeRotationAboutAxis(centre, axisZ, -bestAngle, turn, shift);
    float inverseT[3];
    // Steps of 3 in the index read frameR by columns, which multiplies by its transpose, the
    // inverse of a rotation.
    for (int r = 0; r < 3; ++r)
        inverseT[r] = -(frameR[r] * frameT[0] + frameR[3 + r] * frameT[1] + frameR[6 + r] * frameT[2]);
    // Joins both steps into one transform: R is the turn times the transposed frame rotation, and
    // t is the turned inverse shift plus the turn's own shift.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            R[3 * r + c] = turn[3 * r] * frameR[3 * c] + turn[3 * r + 1] * frameR[3 * c + 1] +
                           turn[3 * r + 2] * frameR[3 * c + 2];
        t[r] = turn[3 * r] * inverseT[0] + turn[3 * r + 1] * inverseT[1] + turn[3 * r + 2] * inverseT[2] + shift[r];
    }
    return true;
}

// Shortens the curve to arc length t. A t at or past the end changes nothing.
void CIOJawCurve::TrimAt(float t)
{
    std::vector<CORVAPt>& p = m_Polyline.m_vPoints;
    if (p.size() < 2 || !(t < GetLength()))
        return;
    const size_t i = SegmentOf(m_vArcLengths, t);
    // Computed before the points are cut, since it needs point i + 1. With points at 0, 0.5, 1.0
    // and 1.5 and t = 0.7, i is 1: the points at 0 and 0.5 stay and the cut is added at 0.7.
    const CORVAPt cut = PointOnSegment(p, m_vArcLengths, i, t, *m_pMathCore);
    p.resize(i + 1);
    // The points are resized directly, so what the cloud has derived from them, search grids,
    // average spacing and centre, is dropped or marked as invalid by hand.
    m_Polyline.DeleteSearchGrids();
    m_Polyline.m_fAvgPointDistance = -1.0f;
    m_Polyline.m_bCenterValid = 0;
    // Must be shortened before AddPoint, which measures on from the last remaining length.
    m_vArcLengths.resize(i + 1);
    AddPoint(cut);
}

// Puts an independent copy into the document, so later changes to this curve do not reach it. The
// returned pointer is for further use only, as ownership was given up with release; it is null if
// there are no points or no document.
CObjPtCloud* CIOJawCurve::AddToDocument(const std::string& name, uint32_t colour)
{
    if (m_Polyline.m_vPoints.empty() || !m_pDoc)
        return nullptr;
    auto copy = std::make_unique<CObjPtCloud>();
    *copy = m_Polyline;
    CObjPtCloud* cloud = copy.release();
    m_pDoc->AddObject(nullptr, cloud, 1);
    cloud->SetDisplayMode(dispPolyline);
    cloud->SetName(name);
    cloud->SetColor(colour);
    return cloud;
}
