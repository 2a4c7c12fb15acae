/*
 * Produces synthetic height grids by dropping a vertical line through each cell and keeping the
 * highest crossing with a cylinder or a rippled dome. A known calibration record supplies the
 * poses: TilePose and RotaryPose carry a model into camera coordinates, CylinderHit or SurfaceHit
 * solves the crossing there, and Render adds noise, drops cells and rounds heights to multiples of
 * the resolution. The resulting grids can become a tagged point cloud or text files. The
 * calibration helpers place cylinders where the expected raster positions and table angles see
 * them, then render and write them in a fixed order. A cell value of 0 means empty throughout.
 */
#include "support/VelkorSimulator.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "core/CORVAPt.h"
#include "pointcloud/CORVARandom.h"

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double DegToRad = Pi / 180.0;
// Draws of one cell come from this range (two generator values each).
constexpr int DrawRange = 1 << 20;

using Vec = std::array<double, 3>;

// p -> R·p + t, R row by row.
struct Pose {
    // The default is the identity, which CameraOfCylinder relies on for a model already given in
    // camera coordinates.
    std::array<double, 9> R = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Vec t = {0, 0, 0};

    Vec Apply(const Vec& p) const
    {
        return {R[0] * p[0] + R[1] * p[1] + R[2] * p[2] + t[0], R[3] * p[0] + R[4] * p[1] + R[5] * p[2] + t[1],
                R[6] * p[0] + R[7] * p[1] + R[8] * p[2] + t[2]};
    }
    // Leaves out the translation, as directions and normals need; Apply would shift them.
    Vec Rotate(const Vec& p) const
    {
        return {R[0] * p[0] + R[1] * p[1] + R[2] * p[2], R[3] * p[0] + R[4] * p[1] + R[5] * p[2],
                R[6] * p[0] + R[7] * p[1] + R[8] * p[2]};
    }
    // This after `first`.
    Pose After(const Pose& first) const
    {
        Pose out;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.R[3 * r + c] = R[3 * r] * first.R[c] + R[3 * r + 1] * first.R[3 + c] +
                                   R[3 * r + 2] * first.R[6 + c];
        // R·(first.R·p + first.t) + t regroups so that the combined translation is first.t sent
        // through this whole pose.
        out.t = Apply(first.t);
        return out;
    }
};

Vec ToVec(const float* p) { return {p[0], p[1], p[2]}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Normalized(const Vec& a)
{
    const double length = std::sqrt(Dot(a, a));
    // A zero vector comes back as zero instead of dividing by zero, so a zero camera direction
    // simply means no camera travel.
    return length > 0.0 ? Scale(a, 1.0 / length) : Vec{0, 0, 0};
}

// Mᵀ·w for M row by row.
Vec TransposedTimes(const float* M, const Vec& w)
{
    // For a rotation matrix the transpose is the inverse, so this takes a scanner direction into
    // camera axes without a matrix inversion.
    return {M[0] * w[0] + M[3] * w[1] + M[6] * w[2], M[1] * w[0] + M[4] * w[1] + M[7] * w[2],
            M[2] * w[0] + M[5] * w[1] + M[8] * w[2]};
}

// The turn by `angle` about the record's rotation axis: A·Rz·Aᵀ about o.
Pose AxisRotation(const VelkorCalibrationData& truth, double angle)
{
    // The columns of A are the axis frame with the rotation axis third. Aᵀ takes a point into that
    // frame, Rz turns it about the third axis and A brings it back.
    const float* A = truth.RotMatrix;
    const double c = std::cos(angle), s = std::sin(angle);
    const double Rz[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    double ARz[9];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            ARz[3 * r + k] = A[3 * r] * Rz[k] + A[3 * r + 1] * Rz[3 + k] + A[3 * r + 2] * Rz[6 + k];
    Pose pose;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            pose.R[3 * r + k] = ARz[3 * r] * A[3 * k] + ARz[3 * r + 1] * A[3 * k + 1] + ARz[3 * r + 2] * A[3 * k + 2];
    const Vec o = ToVec(truth.RotOrigin);
    // Choosing t = o - R·o keeps o fixed. For a quarter turn about z with o = (1, 0, 0), R·o = (0,
    // 1, 0) and t = (1, -1, 0), so o maps back to (1, 0, 0).
    pose.t = Sub(o, pose.Rotate(o));
    return pose;
}

Vec CameraMove(const VelkorCalibrationData& truth, double amount)
{
    // Linear in amount, so a negative amount moves the other way; the amount is a length as long
    // as CamTrans is a unit vector.
    return Scale(TransposedTimes(truth.Matrix, ToVec(truth.CamTrans)), amount);
}

// Scanner coordinates to the camera coordinates of a tile at raster (a, b).
Pose TilePose(const VelkorCalibrationData& truth, int a, int b, double cameraMove)
{
    Pose pose;
    // Fills in the transpose of Matrix: the record's matrix turns camera axes into scanner axes,
    // and this pose goes the other way.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pose.R[3 * r + c] = truth.Matrix[3 * c + r];
    // The two raster directions enter with opposite signs. A point at XTrans / 2 is shifted to
    // -XTrans / 2 at raster (1, 0), and one at -YTrans / 2 to +YTrans / 2 at (0, 1).
    const Vec shift = Add(Scale(ToVec(truth.XTrans), -a), Scale(ToVec(truth.YTrans), b));
    pose.t = Add(Add(TransposedTimes(truth.Matrix, shift), ToVec(truth.Origin)), CameraMove(truth, cameraMove));
    return pose;
}

// Camera coordinates at angle 0 to those of a rotary scan at θ degrees.
Pose RotaryPose(const VelkorCalibrationData& truth, int angleDeg, double cameraMove, const VelkorTableError& error)
{
    // The turn is by minus the angle, the inverse of what Rotation gives for the same angle, so
    // Rotation brings an error-free scan without camera move back to angle 0. The table's angle
    // error adds to the nominal angle before the conversion to radians.
    Pose pose = AxisRotation(truth, -(angleDeg + static_cast<double>(error.angleDeg)) * DegToRad);
    // Camera move and table shift are added after the turn, so both are in fixed camera axes and
    // do not rotate with the table.
    pose.t = Add(Add(pose.t, CameraMove(truth, cameraMove)), ToVec(error.shift));
    return pose;
}

// One scan's own draws: the seed mixed with what tells the scans apart.
int ScanSeed(uint32_t seed, int kind, int a, int b, double cameraMove)
{
    // Unsigned arithmetic makes the overflow wrap in a defined way, and negative raster indices
    // convert without trouble. The camera move counts in thousandths, so moves of 0 and 0.0004
    // give the same seed.
    uint32_t h = seed * 2654435761u;
    for (const uint32_t part : {static_cast<uint32_t>(kind), static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                                static_cast<uint32_t>(std::lround(cameraMove * 1000.0))})
        h = (h ^ part) * 16777619u + 0x9E3779B9u;
    // Clearing the top bit keeps the seed non-negative when it becomes an int.
    return static_cast<int>(h & 0x7FFFFFFFu);
}

// The surface's height in double precision.
double SurfaceHeight(const VelkorSurface& s, double x, double y)
{
    // The wavelength and the dome width are divisors, so both must be nonzero.
    const double k = 2.0 * Pi / s.rippleWavelength;
    const double r2 = (x * x + y * y) / (static_cast<double>(s.domeWidth) * s.domeWidth);
    // Ripples of two wavelengths and an off-centre bump: no turn or shift maps
    // the surface onto itself.
    const double ripple = std::sin(k * x) * std::cos(0.77 * k * y) + 0.5 * std::sin(1.31 * k * (x + 0.6 * y) + 0.4);
    const double bump = 0.4 * s.domeHeight * std::exp(-((x - 3.0) * (x - 3.0) + (y + 2.0) * (y + 2.0)) / 6.0);
    return s.domeHeight * std::exp(-r2) + s.rippleAmplitude * ripple + bump;
}

// The highest visible point of a cylinder's mantle (camera coordinates) on
// the vertical line through (x0, y0).
struct CylinderHit {
    Vec base, dir;
    double length = 0, radius = 0, minNormalZ = 0;

    CylinderHit(const VelkorCylinder& cylinder, const Pose& pose, double minNz)
    {
        // Both ends are moved into camera coordinates once, so the per-cell test needs no pose.
        // The radius carries over unchanged because the pose is rigid.
        base = pose.Apply(ToVec(cylinder.base));
        const Vec top = pose.Apply(ToVec(cylinder.top));
        const Vec axis = Sub(top, base);
        length = std::sqrt(Dot(axis, axis));
        dir = Normalized(axis);
        radius = cylinder.radius;
        minNormalZ = minNz;
    }

    // Example: axis along x through the origin, radius 5, line at y = 3. Then qa = 1, qb = 0, qc =
    // 9 - 25 = -16 and disc = 64, so z = 8 / 2 = 4 and the normal's z is 4 / 5 = 0.8. A slope
    // limit of 60 degrees (0.5) accepts it, one of 30 degrees (0.866) does not.
    bool operator()(double x0, double y0, double& z) const
    {
        // |w⊥ + z·e⊥|² = ρ² with w the offset of (x0, y0, 0) from the base.
        const Vec w = Sub(Vec{x0, y0, 0}, base);
        const Vec wPerp = Sub(w, Scale(dir, Dot(w, dir)));
        const Vec ePerp = Sub(Vec{0, 0, 1}, Scale(dir, dir[2]));
        // Equals the squared sine of the angle between the cylinder's axis and the vertical. Near
        // zero the line runs along the mantle and has no single crossing, and the division below
        // would blow up.
        const double qa = Dot(ePerp, ePerp);
        if (qa < 1e-12)
            return false;
        const double qb = 2.0 * Dot(wPerp, ePerp);
        const double qc = Dot(wPerp, wPerp) - radius * radius;
        const double disc = qb * qb - 4.0 * qa * qc;
        if (disc < 0.0)
            return false;
        // qa is positive here, so the plus sign picks the larger root, the upper side that the
        // camera sees.
        z = (-qb + std::sqrt(disc)) / (2.0 * qa);
        const Vec offset = Sub(Vec{x0, y0, z}, base);
        // Distance along the axis from the base. End caps are not modelled, so an upper crossing
        // beyond either end is a miss.
        const double along = Dot(offset, dir);
        if (along < 0.0 || along > length)
            return false;
        const double normalZ = (offset[2] - along * dir[2]) / radius;
        return normalZ >= minNormalZ;
    }
};

// The highest visible point of the bumpy surface on the vertical line.
struct SurfaceHit {
    // Held by reference, so the surface must outlive this object.
    const VelkorSurface& surface;
    Pose toCamera;
    Vec lineStep;   // surface coordinates per unit of camera z
    double minNormalZ = 0, low = 0, high = 0;

    SurfaceHit(const VelkorSurface& s, const Pose& modelToCamera, double minNz) : surface(s)
    {
        // The surface's own placement in the model comes first and the model's pose second; After
        // composes them into one step from surface to camera coordinates.
        Pose frame;
        for (int k = 0; k < 9; ++k)
            frame.R[k] = s.R[k];
        frame.t = ToVec(s.t);
        toCamera = modelToCamera.After(frame);
        lineStep = {toCamera.R[2], toCamera.R[5], toCamera.R[8]};
        minNormalZ = minNz;
        // HeightAt stays within dome + bump (1.4·H) and 1.5 ripple amplitudes.
        const double reach = 1.4 * std::abs(s.domeHeight) + 1.5 * std::abs(s.rippleAmplitude) + 1.0;
        // The extra 1.0 in reach puts both ends clear of the surface, so the gap is positive at
        // the top of the band and negative at the bottom.
        low = -reach;
        high = reach;
    }

    Vec SurfacePoint(double x0, double y0, double z) const
    {
        // Inverts toCamera by subtracting the translation and multiplying by the transpose, which
        // holds only while the surface's R is a rotation.
        const Vec d = Sub(Vec{x0, y0, z}, toCamera.t);
        return {toCamera.R[0] * d[0] + toCamera.R[3] * d[1] + toCamera.R[6] * d[2],
                toCamera.R[1] * d[0] + toCamera.R[4] * d[1] + toCamera.R[7] * d[2],
                toCamera.R[2] * d[0] + toCamera.R[5] * d[1] + toCamera.R[8] * d[2]};
    }
    // Height above the surface along its own z.
    double Gap(double x0, double y0, double z) const
    {
        const Vec q = SurfacePoint(x0, y0, z);
        return q[2] - SurfaceHeight(surface, q[0], q[1]);
    }

    bool operator()(double x0, double y0, double& z) const
    {
        // This component is the cosine between the surface's z axis and the camera's. Surfaces
        // leaning more than 60 degrees count as unseen, which also keeps the divisions below away
        // from zero.
        if (lineStep[2] < 0.5)
            return false;
        // The camera z range in which the line crosses the surface's height band.
        const Vec q0 = SurfacePoint(x0, y0, 0.0);
        // With no tilt, the surface placed at camera height 20 and reach 8.3, q0[2] is -20, so the
        // search runs from 11.7 to 28.3.
        const double zHigh = (high - q0[2]) / lineStep[2];
        const double zLow = (low - q0[2]) / lineStep[2];
        // The march needs a start above the surface, since its brackets assume a positive gap at
        // the upper end.
        if (Gap(x0, y0, zHigh) <= 0.0)
            return false;
        // Nearly along the surface's z axis the gap rises steadily with z
        // (its slope 1 − ∇h·e stays positive for the surface's slopes): the
        // only crossing is found by Newton steps. Otherwise, or when they
        // do not settle, march down from the top and bisect.
        const bool steep = lineStep[0] * lineStep[0] + lineStep[1] * lineStep[1] > 0.04;
        // The limit 0.04 is a squared sine, so Newton is tried up to a lean of about 11.5 degrees.
        // If it fails, the value it left in z is overwritten by the march.
        if (!steep && Newton(x0, y0, zLow, zHigh, z))
            return Accept(x0, y0, z);
        constexpr int Steps = 48;
        const double step = (zHigh - zLow) / Steps;
        double upper = zHigh;
        // Going downwards makes the first sign change found the highest one, the part that hides
        // whatever lies below it.
        for (int k = 1; k <= Steps; ++k) {
            const double lower = zHigh - k * step;
            if (Gap(x0, y0, lower) <= 0.0) {
                double a = lower, b = upper;
                // Keeps a at or below the surface and b above it. Forty halvings shrink a step of
                // 0.35 to about 3e-13.
                for (int n = 0; n < 40; ++n) {
                    const double mid = 0.5 * (a + b);
                    (Gap(x0, y0, mid) <= 0.0 ? a : b) = mid;
                }
                z = 0.5 * (a + b);
                return Accept(x0, y0, z);
            }
            upper = lower;
        }
        return false;
    }

    // Starts in the middle of the band and takes the slope from a forward difference. False means
    // undecided, not missed, and sends the caller to the march.
    bool Newton(double x0, double y0, double zLow, double zHigh, double& z) const
    {
        constexpr double Delta = 1e-5;
        z = 0.5 * (zLow + zHigh);
        for (int n = 0; n < 12; ++n) {
            const double g = Gap(x0, y0, z);
            const double slope = (Gap(x0, y0, z + Delta) - g) / Delta;
            // Written as a negation so that a NaN slope is refused too. A flat or falling gap
            // would throw the next step far off or towards a wrong crossing.
            if (!(slope > 0.1))
                return false;
            const double next = z - g / slope;
            // Outside the band there is no surface to meet, so a step that leaves it counts as not
            // settling.
            if (next < zLow || next > zHigh)
                return false;
            if (std::abs(next - z) < 1e-10)
                return true;
            z = next;
        }
        // After twelve steps without a tiny last move, the point still counts if it practically
        // lies on the surface.
        return std::abs(Gap(x0, y0, z)) < 1e-8;
    }

    // A crossing inside the surface's square whose normal the camera sees.
    bool Accept(double x0, double y0, double z) const
    {
        const Vec q = SurfacePoint(x0, y0, z);
        // A refusal is final for the cell: the search does not go on to a lower crossing, as the
        // refused one is the first on the line.
        if (std::abs(q[0]) > surface.halfSize || std::abs(q[1]) > surface.halfSize)
            return false;
        // The normal from the surface's slopes, turned into the camera.
        constexpr double h = 1e-5;
        const double sx = (SurfaceHeight(surface, q[0] + h, q[1]) - SurfaceHeight(surface, q[0] - h, q[1])) / (2 * h);
        const double sy = (SurfaceHeight(surface, q[0], q[1] + h) - SurfaceHeight(surface, q[0], q[1] - h)) / (2 * h);
        // (-sx, -sy, 1) is the upward normal of a height field. It is only rotated, and its camera
        // z is the cosine of the visible slope.
        const Vec normal = toCamera.Rotate(Normalized(Vec{-sx, -sy, 1.0}));
        return normal[2] >= minNormalZ;
    }
};

}   // namespace

float VelkorSurface::HeightAt(float x, float y) const { return static_cast<float>(SurfaceHeight(*this, x, y)); }

int VelkorGrid::Hits() const
{
    int n = 0;
    for (const int32_t v : cells)
        n += v != 0;
    return n;
}

VelkorSimulator::VelkorSimulator(const VelkorCalibrationData& truth, const VelkorSimulatorSetup& setup)
    : m_truth(truth), m_setup(setup)
{
    // The negated comparison rejects a NaN resolution along with zero and negative ones; Render
    // divides by it.
    if (setup.height < 1 || setup.width < 1 || !(setup.resolution > 0.0f))
        throw std::invalid_argument("VelkorSimulator: empty grid");
}

VelkorCalibrationData VelkorSimulator::MakeTruth(const VelkorSimulatorSetup& setup, const VelkorTruthOptions& o)
{
    VelkorCalibrationData truth;
    // Matrix = Rz(c)·Ry(b)·Rx(a).
    const double a = o.tiltX * DegToRad, b = o.tiltY * DegToRad, c = o.tiltZ * DegToRad;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                 sc = std::sin(c);
    // Stored row by row. Its columns are the camera's axes in scanner coordinates, which is why
    // TilePose uses the transpose.
    const double M[9] = {cc * cb,
                         cc * sb * sa - sc * ca,
                         cc * sb * ca + sc * sa,
                         sc * cb,
                         sc * sb * sa + cc * ca,
                         sc * sb * ca - cc * sa,
                         -sb,
                         cb * sa,
                         cb * ca};
    for (int k = 0; k < 9; ++k)
        truth.Matrix[k] = static_cast<float>(M[k]);
    // The table angle sets the direction of the second raster step from scanner x: at 90 degrees
    // it is along y, so the two steps are perpendicular.
    const double alpha = o.tableAngle * DegToRad;
    const float X[3] = {o.deltaX, 0.0f, 0.0f};
    const float Y[3] = {static_cast<float>(o.deltaY * std::cos(alpha)), static_cast<float>(o.deltaY * std::sin(alpha)),
                        0.0f};
    // Made a unit vector so that the camera move passed to the scans is a true distance.
    const Vec cam = Normalized(ToVec(o.camDir));
    // Render puts cell (i, j) at (-i·r, -j·r), so the middle of the grid is negative. With 101
    // rows at 0.1 the rows run from 0 to -10 and the centre is -5.
    const float centreX = -0.5f * (setup.height - 1) * setup.resolution;
    const float centreY = -0.5f * (setup.width - 1) * setup.resolution;
    for (int k = 0; k < 3; ++k) {
        truth.XTrans[k] = X[k];
        truth.YTrans[k] = Y[k];
        truth.CamTrans[k] = static_cast<float>(cam[k]);
    }
    // With this origin, the scanner's zero point at raster (0, 0) appears in the middle of the
    // grid.
    truth.Origin[0] = centreX;
    truth.Origin[1] = centreY;
    truth.Origin[2] = o.originHeight;
    truth.xyValid = 1;

    // The frame as the rotation calibration builds it: v = R × (1, 0, 0),
    // u = v × R, columns u, v, R.
    const Vec R = Normalized(ToVec(o.rotDir));
    // A rotDir along x would make this cross product zero and leave u and v zero, so the direction
    // must have a y or z part. For (0, 0, 1) the frame becomes the identity.
    const Vec v = Normalized(Vec{0.0, R[2], -R[1]});
    const Vec u = Normalized(Cross(v, R));
    for (int r = 0; r < 3; ++r) {
        truth.RotMatrix[3 * r] = static_cast<float>(u[r]);
        truth.RotMatrix[3 * r + 1] = static_cast<float>(v[r]);
        truth.RotMatrix[3 * r + 2] = static_cast<float>(R[r]);
    }
    // The axis passes through the grid centre plus the offset, in camera coordinates, so a
    // rotating part stays in view.
    truth.RotOrigin[0] = centreX + o.rotOriginOffset[0];
    truth.RotOrigin[1] = centreY + o.rotOriginOffset[1];
    truth.RotOrigin[2] = 0.0f;
    truth.rotValid = 1;
    return truth;
}

void VelkorSimulator::ApplySettings(CORVASettings::RivIROSettings& settings) const
{
    settings.m_fResolution = m_setup.resolution;
    settings.m_nHeight = m_setup.height;
    settings.m_nWidth = m_setup.width;
    settings.m_nBFilter = m_setup.bFilter;
    settings.m_nBWidth = m_setup.bWidth;
    // Both radii must equal those set in XYCalibrationCylinders and RotaryCalibrationCylinder;
    // otherwise a calibration run with these settings would fit the wrong size.
    settings.m_fCylRad = 5.333f;
    settings.m_fRotCylRad = 5.473f;
    // The step sizes are the lengths of the true raster vectors, so they stay correct when the
    // table angle tilts the second one.
    settings.m_fDeltaX = std::sqrt(static_cast<float>(Dot(ToVec(m_truth.XTrans), ToVec(m_truth.XTrans))));
    settings.m_fDeltaY = std::sqrt(static_cast<float>(Dot(ToVec(m_truth.YTrans), ToVec(m_truth.YTrans))));
}

void VelkorSimulator::CameraPointAtRaster(const float* w, int a, int b, float* p) const
{
    const Vec q = TilePose(m_truth, a, b, 0.0).Apply(ToVec(w));
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<float>(q[k]);
}

void VelkorSimulator::Rotation(float angleRad, float* R, float* t) const
{
    // The turn goes the positive way, from a scan at this angle back to angle 0, and takes radians
    // where the scan methods take whole degrees.
    const Pose pose = AxisRotation(m_truth, angleRad);
    for (int k = 0; k < 9; ++k)
        R[k] = static_cast<float>(pose.R[k]);
    for (int k = 0; k < 3; ++k)
        t[k] = static_cast<float>(pose.t[k]);
}

void VelkorSimulator::CameraMoveDirection(float* v) const
{
    const Vec d = CameraMove(m_truth, 1.0);
    for (int k = 0; k < 3; ++k)
        v[k] = static_cast<float>(d[k]);
}

// The hit object answers for one vertical line at a time, returning whether it meets the model and
// at what height. Visibility and slope are settled there; noise, dropout and rounding are settled
// here.
template <class Hit>
VelkorGrid VelkorSimulator::Render(const Hit& hit, int seed) const
{
    VelkorGrid grid;
    grid.height = m_setup.height;
    grid.width = m_setup.width;
    grid.resolution = m_setup.resolution;
    const size_t count = static_cast<size_t>(grid.height) * grid.width;
    grid.cells.assign(count, 0);
    grid.exactZ.assign(count, 0.0f);
    const double r = m_setup.resolution;
    const bool noisy = m_setup.noise > 0.0f, dropping = m_setup.dropout > 0.0f;
    CORVARandom random(DrawRange, seed);
    for (int i = 0; i < grid.height; ++i) {
        for (int j = 0; j < grid.width; ++j) {
            // Every cell draws the same values whether it is hit or not, so a
            // model change moves no other cell's noise.
            const double noiseDraw = noisy ? static_cast<double>(random.Draw()) / DrawRange : 0.5;
            // Without dropout the draw is fixed at 1.0, which passes the test below, and no
            // generator value is used. Switching noise or dropout on or off therefore changes
            // which values the other one gets.
            const double dropDraw = dropping ? static_cast<double>(random.Draw()) / DrawRange : 1.0;
            double z = 0.0;
            if (!hit(-i * r, -j * r, z) || dropDraw < m_setup.dropout)
                continue;
            // Maps a draw from 0 to 1 onto plus or minus the noise amplitude: at noise 0.02, a
            // draw of 0.75 adds 0.01. The fixed 0.5 of a noise-free setup adds nothing.
            z += m_setup.noise * (2.0 * noiseDraw - 1.0);
            // Heights are stored as counts of the resolution: 1.234 at 0.02 is 61.7, stored as 62,
            // which reads back as 1.24.
            const long v = std::lround(z / r);
            // A height that rounds to 0 would look like an empty cell, so it is left empty, as are
            // heights beyond 32 bits.
            if (v == 0 || v > INT32_MAX || v < INT32_MIN)
                continue;
            const size_t at = static_cast<size_t>(i) * grid.width + j;
            grid.cells[at] = static_cast<int32_t>(v);
            // Keeps the height with its noise but before rounding, so a caller can tell rounding
            // error from the rest.
            grid.exactZ[at] = static_cast<float>(z);
        }
    }
    return grid;
}

namespace {
// A surface tilted by the slope limit has a normal whose z is its cosine: 60 degrees gives 0.5,
// and 0 degrees would accept only level spots.
double MinNormalZ(float maxSlopeDeg) { return std::cos(maxSlopeDeg * DegToRad); }
}   // namespace

VelkorGrid VelkorSimulator::TileOfCylinder(const VelkorCylinder& cylinder, int a, int b, float cameraMoveMm) const
{
    // The cylinder is given in scanner coordinates, which TilePose expects.
    const CylinderHit hit(cylinder, TilePose(m_truth, a, b, cameraMoveMm), MinNormalZ(m_setup.maxSlopeDeg));
    return Render(hit, ScanSeed(m_setup.seed, 1, a, b, cameraMoveMm));
}

VelkorGrid VelkorSimulator::RotaryOfCylinder(const VelkorCylinder& cylinder, int angleDeg, float cameraMoveMm,
                                             const VelkorTableError& error) const
{
    // Here the cylinder is given in camera coordinates as they are at table angle 0, not in
    // scanner coordinates.
    const CylinderHit hit(cylinder, RotaryPose(m_truth, angleDeg, cameraMoveMm, error),
                          MinNormalZ(m_setup.maxSlopeDeg));
    // The table error is not part of the seed, so scans with and without it share their draws and
    // differ only through the geometry.
    return Render(hit, ScanSeed(m_setup.seed, 2, angleDeg, 0, cameraMoveMm));
}

VelkorGrid VelkorSimulator::CameraOfCylinder(const VelkorCylinder& cylinder) const
{
    const CylinderHit hit(cylinder, Pose{}, MinNormalZ(m_setup.maxSlopeDeg));
    return Render(hit, ScanSeed(m_setup.seed, 3, 0, 0, 0.0));
}

VelkorGrid VelkorSimulator::TileOfSurface(const VelkorSurface& surface, int a, int b, float cameraMoveMm) const
{
    const SurfaceHit hit(surface, TilePose(m_truth, a, b, cameraMoveMm), MinNormalZ(m_setup.maxSlopeDeg));
    return Render(hit, ScanSeed(m_setup.seed, 4, a, b, cameraMoveMm));
}

VelkorGrid VelkorSimulator::RotaryOfSurface(const VelkorSurface& surface, int angleDeg, float cameraMoveMm,
                                            const VelkorTableError& error) const
{
    const SurfaceHit hit(surface, RotaryPose(m_truth, angleDeg, cameraMoveMm, error), MinNormalZ(m_setup.maxSlopeDeg));
    // The kind numbers 1 to 5 keep the five scan methods on separate draws even for equal
    // arguments; a new method needs a number of its own.
    return Render(hit, ScanSeed(m_setup.seed, 5, angleDeg, 0, cameraMoveMm));
}

void VelkorSimulator::ToCloud(const VelkorGrid& grid, CObjPtCloud& cloud, bool exactHeights) const
{
    const int bf = m_setup.bFilter, bw = m_setup.bWidth;
    const float r = grid.resolution;
    // Points are appended to what the cloud already holds. The hit count includes the border
    // skipped below, so it is an upper bound.
    cloud.ReservePoints(cloud.GetNumPoints() + grid.Hits());
    // Drops bFilter rows and columns at every side; a grid no larger than twice that adds no
    // points.
    for (int i = bf; i < grid.height - bf; ++i) {
        for (int j = bf; j < grid.width - bf; ++j) {
            const size_t at = static_cast<size_t>(i) * grid.width + j;
            const int32_t v = grid.cells[at];
            if (v == 0)
                continue;
            // One bit for each grid side the cell lies near: 1 and 2 for the first and last rows,
            // 4 and 8 for the columns. A cell in the first corner gets 1 + 4 = 5, an inner cell 0.
            int32_t tag = 0;
            tag |= i <= bw ? 1 : 0;
            tag |= i >= grid.height - bw ? 2 : 0;
            tag |= j <= bw ? 4 : 0;
            tag |= j >= grid.width - bw ? 8 : 0;
            // Must use the same signs as the lines cast in Render, or the cloud would be mirrored
            // against the model.
            const float position[3] = {-static_cast<float>(i) * r, -static_cast<float>(j) * r,
                                       exactHeights ? grid.exactZ[at] : static_cast<float>(v) * r};
            cloud.AddPoint(CORVAPt::At(position, tag));
        }
    }
    cloud.ComputeBoundingBox();
    // Set to the grid spacing rather than measured, so holes and steep parts do not change it.
    cloud.m_fAvgPointDistance = r;
}

std::filesystem::path VelkorSimulator::WriteDat(const VelkorGrid& grid, const std::filesystem::path& path)
{
    std::string text;
    text.reserve(static_cast<size_t>(grid.height) * grid.width * 5);
    // A 32-bit value takes at most 11 characters with its sign, so the conversion cannot run out
    // of room. It writes no terminator, hence the append up to end.
    char number[16];
    for (int i = 0; i < grid.height; ++i) {
        for (int j = 0; j < grid.width; ++j) {
            if (j > 0)
                text.push_back(' ');
            const auto end = std::to_chars(number, number + sizeof number, grid.At(i, j)).ptr;
            text.append(number, end);
        }
        text.push_back('\n');
    }
    // Binary mode keeps the line ends the same on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that could not be opened leaves the stream failed as well, so this one test covers
    // both opening and writing. The folder is not created here and must exist.
    if (!out)
        throw std::runtime_error("VelkorSimulator: cannot write " + path.string());
    return path;
}

std::vector<VelkorCylinder> VelkorSimulator::XYCalibrationCylinders(float skewDeg) const
{
    const double skew = skewDeg * DegToRad;
    constexpr double HalfLength = 30.0;
    // X1 at raster (1, 0) and X2 at (0, 0) see the middle of the cylinder
    // along X at XTrans / 2; Y1 at (0, 0) and Y2 at (0, 1) that along Y at
    // -YTrans / 2.
    const Vec xCentre = Scale(ToVec(m_truth.XTrans), 0.5);
    const Vec yCentre = Scale(ToVec(m_truth.YTrans), -0.5);
    // The skew turns the two directions towards each other, so a skew of 1 degree leaves 88
    // degrees between the cylinders.
    const Vec xDir = {std::cos(skew), std::sin(skew), 0.0};
    const Vec yDir = {std::sin(skew), std::cos(skew), 0.0};
    std::vector<VelkorCylinder> cylinders(2);
    const Vec centres[2] = {xCentre, yCentre};
    const Vec dirs[2] = {xDir, yDir};
    for (int k = 0; k < 2; ++k) {
        // The ends lie 30 either side of the centre, 60 in all.
        const Vec base = Sub(centres[k], Scale(dirs[k], HalfLength));
        const Vec top = Add(centres[k], Scale(dirs[k], HalfLength));
        for (int c = 0; c < 3; ++c) {
            cylinders[k].base[c] = static_cast<float>(base[c]);
            cylinders[k].top[c] = static_cast<float>(top[c]);
        }
        cylinders[k].radius = 5.333f;
    }
    return cylinders;
}

std::vector<VelkorGrid> VelkorSimulator::XYCalibrationGrids(float cameraMoveMm) const
{
    const std::vector<VelkorCylinder> c = XYCalibrationCylinders();
    // The order must match the names in WriteXYCalibrationScans. The last two repeat the first and
    // third positions with the camera moved, so each pair differs by that move alone, apart from
    // noise and dropped cells.
    return {TileOfCylinder(c[0], 1, 0),
            TileOfCylinder(c[0], 0, 0),
            TileOfCylinder(c[1], 0, 0),
            TileOfCylinder(c[1], 0, 1),
            TileOfCylinder(c[0], 1, 0, cameraMoveMm),
            TileOfCylinder(c[1], 0, 0, cameraMoveMm)};
}

std::vector<std::filesystem::path> VelkorSimulator::WriteXYCalibrationScans(const std::filesystem::path& folder,
                                                                            float cameraMoveMm) const
{
    static constexpr const char* Names[6] = {"X1.dat", "X2.dat", "Y1.dat", "Y2.dat", "X3.dat", "Y3.dat"};
    const std::vector<VelkorGrid> grids = XYCalibrationGrids(cameraMoveMm);
    std::vector<std::filesystem::path> paths;
    for (int k = 0; k < 6; ++k)
        paths.push_back(WriteDat(grids[k], folder / Names[k]));
    return paths;
}

VelkorCylinder VelkorSimulator::RotaryCalibrationCylinder(float tiltDeg) const
{
    // In the axis frame (columns u, v, RotDir about RotOrigin): the axis
    // passes 3 mm out along u at height 12, leaning towards v; the mantle
    // reaches 8 mm either way from there, so that the camera keeps a good
    // part of it in view at every table angle.
    const double tilt = tiltDeg * DegToRad;
    const Vec centre = {3.0, 0.0, 12.0};
    // With no tilt the cylinder is parallel to the rotation axis. If that axis also points along
    // the camera's z, CylinderHit finds nothing, so one of the two has to lean.
    const Vec localDir = {0.0, std::sin(tilt), std::cos(tilt)};
    Pose frame;
    for (int k = 0; k < 9; ++k)
        frame.R[k] = m_truth.RotMatrix[k];
    frame.t = ToVec(m_truth.RotOrigin);
    // The frame turns axis coordinates into camera coordinates at table angle 0, the form
    // RotaryOfCylinder takes.
    const Vec base = frame.Apply(Sub(centre, Scale(localDir, 8.0)));
    const Vec top = frame.Apply(Add(centre, Scale(localDir, 8.0)));
    VelkorCylinder cylinder;
    for (int c = 0; c < 3; ++c) {
        cylinder.base[c] = static_cast<float>(base[c]);
        cylinder.top[c] = static_cast<float>(top[c]);
    }
    cylinder.radius = 5.473f;
    return cylinder;
}

std::vector<VelkorGrid> VelkorSimulator::RotaryCalibrationGrids(int n, float tiltDeg) const
{
    const VelkorCylinder cylinder = RotaryCalibrationCylinder(tiltDeg);
    std::vector<VelkorGrid> grids;
    // Multiplying before the integer division spreads the rounding: seven scans give 0, 51, 102
    // and so on up to 308. More than 360 scans would repeat angles, and n = 0 gives an empty list.
    for (int k = 0; k < n; ++k)
        grids.push_back(RotaryOfCylinder(cylinder, 360 * k / n));
    return grids;
}

std::vector<std::filesystem::path> VelkorSimulator::WriteRotaryCalibrationScans(const std::filesystem::path& folder,
                                                                                int n, float tiltDeg) const
{
    const std::vector<VelkorGrid> grids = RotaryCalibrationGrids(n, tiltDeg);
    std::vector<std::filesystem::path> paths;
    // The file name carries the angle, so its formula must stay the same as in
    // RotaryCalibrationGrids, or files would be labelled with angles they were not rendered at.
    for (int k = 0; k < n; ++k)
        paths.push_back(WriteDat(grids[k], folder / ("RangeRaw" + std::to_string(360 * k / n) + ".dat")));
    return paths;
}

}   // namespace orvena::test
