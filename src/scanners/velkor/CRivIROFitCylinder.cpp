/*
 * Fits a cylinder to a point cloud. FitCylinderToCloud takes start values from surface normals and
 * a circle fit, refines the axis with Gauss–Newton steps, on a random sample when the cloud is
 * large, and then slides the two axis points to the ends of the full cloud. Each step solves for
 * the two axis angles; a new circle fit across the turned axis supplies the offsets and, when it
 * is fitted, the radius. The iteration works in a frame whose z axis is the start axis. The stages
 * rely on radiusFixed being set first and share tolerance, circleFit and the workCloud buffer.
 */
#include "scanners/velkor/CRivIROFitCylinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include <emmintrin.h>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "fitting/CMultiDiffCheck.h"
#include "objects/CObjCylinder.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVARandom.h"
#include "scanners/velkor/VelkorFitCommands.h"

namespace {

constexpr float kPi = 3.1415927f;
// The plane x = kSectionX of the crossing point logged for axes along x.
constexpr float kSectionX = -8.546247f;
// kSectionX as the float reads once widened to double; with %f both print as -8.546247.
constexpr double kSectionXLogged = -8.546246528625488;

// asin of a quotient that rounding may push just past ±1.
float ClampedAsin(float v) { return std::asin(std::clamp(v, -1.0f, 1.0f)); }

// M = Rx(alpha)·Ry(beta), row by row.
void AxisMatrix(float alpha, float beta, float* M)
{
    // The third column (-sb, sa·cb, ca·cb) is the cylinder axis: both angles 0 give +z, and beta =
    // -pi/2 with alpha 0 gives +x.
    const float ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    const float m[9] = {cb, 0.0f, -sb, sa * sb, ca, sa * cb, ca * sb, -sa, ca * cb};
    std::copy(m, m + 9, M);
}

// out = M·v and out = Mᵀ·v for a row-by-row 3 × 3 matrix.
void Multiply(const float* M, const float* v, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = M[3 * i] * v[0] + M[3 * i + 1] * v[1] + M[3 * i + 2] * v[2];
}

// For a rotation the transpose is the inverse, so this undoes Multiply without solving anything.
void MultiplyTransposed(const float* M, const float* v, float* out)
{
    for (int j = 0; j < 3; ++j)
        out[j] = M[j] * v[0] + M[3 + j] * v[1] + M[6 + j] * v[2];
}

bool Finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The fit seeds the thread's generator for its own draws (the normals and the
// sample depend on the cloud only); the caller's stream goes on afterwards
// as if the fit had drawn nothing.
class KeepGeneratorState {
public:
    KeepGeneratorState() : m_state(CORVARandom::GeneratorState()) {}
    ~KeepGeneratorState() { CORVARandom::SetGeneratorState(m_state); }
    // A copy would put the saved state back a second time, at a moment of its own.
    KeepGeneratorState(const KeepGeneratorState&) = delete;
    KeepGeneratorState& operator=(const KeepGeneratorState&) = delete;

private:
    uint64_t m_state;
};

// The columns of M = Rx(alpha)·Ry(beta) and the other parameters of one
// evaluation.
struct CylinderFrame {
    // Sines and cosines are taken once per evaluation here, so the loop over the points needs just
    // products and sums.
    explicit CylinderFrame(const float* params)
    {
        const float ca = std::cos(params[2]), sa = std::sin(params[2]);
        const float cb = std::cos(params[3]), sb = std::sin(params[3]);
        const float columns[9] = {cb, sa * sb, ca * sb, 0.0f, ca, -sa, -sb, sa * cb, ca * cb};
        std::copy(columns, columns + 3, m0);
        std::copy(columns + 3, columns + 6, m1);
        std::copy(columns + 6, columns + 9, m2);
        tx = params[0];
        ty = params[1];
        r = params[4];
        this->cb = cb;
        this->sb = sb;
        for (int k = 0; k < 3; ++k)
            dm1A[k] = -(cb * m2[k] + sb * m0[k]);
    }
    float m0[3], m1[3], m2[3];
    // d(m1)/d(alpha); the other derivatives of the columns are
    // d(m0)/d(alpha) = sb·m1, d(m0)/d(beta) = m2 and d(m1)/d(beta) = 0.
    float dm1A[3];
    float tx, ty, r, cb, sb;
};

// Four points of the model frame at once (SSE2, single precision): e = p
// minus its nearest cylinder point, and the negated derivatives of e by alpha
// (dA) and beta (dB), so that the least-squares step is added. With u, v the
// offsets from the axis in the plane of m0, m1 and rho = |(u, v)|,
// e = f·(u·m0 + v·m1), f = 1 - r/rho. A lane nearer the axis than 0.001·r
// (or not `valid`) is not usable: its nine values are 0 and `use` is clear.
struct FourPoints {
    __m128 e[3], dA[3], dB[3], use;
};

// The rows stay three-dimensional although the distance is measured across the axis, because
// turning the axis also turns e. Example for one lane: u = 3, v = 4, r = 4 give rho = 5 and f =
// 0.2, so e is 0.6·m0 + 0.8·m1 with length 1 = 5 - 4. For a point inside the cylinder f is
// negative and e points towards the axis.
FourPoints CylinderRows(const CylinderFrame& F, __m128 px, __m128 py, __m128 pz, __m128 valid)
{
    const auto lane = [](float v) { return _mm_set1_ps(v); };
    const auto dot = [&](const float* m) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(lane(m[0]), px), _mm_mul_ps(lane(m[1]), py)),
                          _mm_mul_ps(lane(m[2]), pz));
    };
    // Mᵀ·p: the coordinates across the axis (qx, qy) and along it (qz). The axis lies at qx = -tx,
    // qy = -ty, hence the additions for u and v.
    const __m128 qx = dot(F.m0), qy = dot(F.m1), qz = dot(F.m2);
    const __m128 u = _mm_add_ps(qx, lane(F.tx)), v = _mm_add_ps(qy, lane(F.ty));
    const __m128 rho = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(u, u), _mm_mul_ps(v, v)));
    const __m128 zero = _mm_setzero_ps(), one = lane(1.0f), r = lane(F.r);
    FourPoints out;
    // The test rho > 0 matters when r is 0, where the first limit is 0 as well. Comparisons with
    // NaN are false, so a lane with a non-finite rho caused by NaN drops out too.
    out.use = _mm_and_ps(valid, _mm_and_ps(_mm_cmpge_ps(rho, _mm_mul_ps(lane(0.001f), r)), _mm_cmpgt_ps(rho, zero)));
    // Unusable lanes divide by 1 instead of a rho near 0; the mask then clears their inverse,
    // which makes f and all later products 0 without a branch.
    const __m128 safe = _mm_or_ps(_mm_and_ps(out.use, rho), _mm_andnot_ps(out.use, one));
    const __m128 inv = _mm_and_ps(out.use, _mm_div_ps(one, safe));
    const __m128 f = _mm_sub_ps(_mm_and_ps(out.use, one), _mm_mul_ps(r, inv));
    // Derivatives of u and v: du/d(alpha) = sb·m1·p, dv/d(alpha) = dm1A·p and du/d(beta) = m2·p.
    // The last one, dv/d(beta), is 0 and has no term below.
    const __m128 duA = _mm_mul_ps(lane(F.sb), qy);
    const __m128 dvA = _mm_sub_ps(zero, _mm_add_ps(_mm_mul_ps(lane(F.cb), qz), _mm_mul_ps(lane(F.sb), qx)));
    const __m128 duB = qz;
    const __m128 inv3 = _mm_mul_ps(_mm_mul_ps(inv, inv), inv);
    // From f = 1 - r/rho follows df = r·d(rho)/rho², and d(rho) = (u·du + v·dv)/rho supplies the
    // third power of rho.
    const __m128 dfA = _mm_mul_ps(_mm_mul_ps(r, _mm_add_ps(_mm_mul_ps(u, duA), _mm_mul_ps(v, dvA))), inv3);
    const __m128 dfB = _mm_mul_ps(_mm_mul_ps(r, _mm_mul_ps(u, duB)), inv3);
    const __m128 usb = _mm_mul_ps(u, lane(F.sb));
    for (int k = 0; k < 3; ++k) {
        const __m128 m0 = lane(F.m0[k]), m1 = lane(F.m1[k]), m2 = lane(F.m2[k]);
        const __m128 w = _mm_add_ps(_mm_mul_ps(u, m0), _mm_mul_ps(v, m1));
        out.e[k] = _mm_mul_ps(f, w);
        // Product rule on w = u·m0 + v·m1: the offsets change and the columns turn as well. usb·m1
        // is u times d(m0)/d(alpha).
        const __m128 inner = _mm_add_ps(_mm_add_ps(_mm_mul_ps(duA, m0), _mm_mul_ps(usb, m1)),
                                        _mm_add_ps(_mm_mul_ps(dvA, m1), _mm_mul_ps(v, lane(F.dm1A[k]))));
        out.dA[k] = _mm_sub_ps(zero, _mm_add_ps(_mm_mul_ps(dfA, w), _mm_mul_ps(f, inner)));
        const __m128 innerB = _mm_add_ps(_mm_mul_ps(duB, m0), _mm_mul_ps(u, m2));
        out.dB[k] = _mm_sub_ps(zero, _mm_add_ps(_mm_mul_ps(dfB, w), _mm_mul_ps(f, innerB)));
    }
    return out;
}

// Calls visit(rows, first index, lanes) for the points in groups of four; the
// last group is padded with lanes that are not valid.
template <class Visit>
void ForFourPoints(const CRivIROFitCylinder::PointArrays& model, const CylinderFrame& frame, Visit visit)
{
    const int n = model.Size();
    const float* x = model.x.data();
    const float* y = model.y.data();
    const float* z = model.z.data();
    // All bits set in each lane: full groups have no padding to mask out.
    const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    int i = 0;
    for (; i + 4 <= n; i += 4)
        visit(CylinderRows(frame, _mm_loadu_ps(x + i), _mm_loadu_ps(y + i), _mm_loadu_ps(z + i), all), i, 4);
    // Copying the rest into padded arrays avoids reading past the vectors. With n = 10 the full
    // groups start at 0 and 4, and this one starts at 8 with 2 lanes.
    if (i < n) {
        float px[4] = {0, 0, 0, 0}, py[4] = {0, 0, 0, 0}, pz[4] = {0, 0, 0, 0};
        int mask[4] = {0, 0, 0, 0};
        for (int k = 0; i + k < n; ++k) {
            px[k] = x[i + k];
            py[k] = y[i + k];
            pz[k] = z[i + k];
            mask[k] = -1;
        }
        // The mask is needed because a padded point (0, 0, 0) can lie well off the axis and would
        // otherwise count as a real point.
        const __m128 valid = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
        visit(CylinderRows(frame, _mm_loadu_ps(px), _mm_loadu_ps(py), _mm_loadu_ps(pz), valid), i, n - i);
    }
}

// The normal equations of the stacked 3n × 2 system (AtA row by row with
// stride 3, Atb = Aᵀ·e), the squared residual length over the usable points
// and their number. Lanes are summed per block of points in single precision
// and the blocks in double precision, in order.
struct AxisNormalEquations {
    double AtA[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    double Atb[3] = {0, 0, 0};
    double squares = 0.0;
    int usable = 0;
};

// 256 groups are 1024 points. Short blocks keep the single-precision sums small, so late points do
// not lose their digits against a large running total.
constexpr int kBlockGroups = 256;   // groups of four points per block

// Builds the 2 × 2 system directly, without storing the 3n rows. It must use the same rows as
// ComputeResidualsAndJacobian, which takes over when this system cannot be solved.
AxisNormalEquations SumAxisNormalEquations(const CRivIROFitCylinder::PointArrays& model, const float* params)
{
    const CylinderFrame frame(params);
    constexpr int kSums = 7;   // aa, ab, bb, ae, be, squares, usable
    double total[kSums] = {0, 0, 0, 0, 0, 0, 0};
    __m128 acc[kSums];
    int groups = 0;
    const auto flush = [&]() {
        for (int k = 0; k < kSums; ++k) {
            float lanes[4];
            _mm_storeu_ps(lanes, acc[k]);
            // The cast makes the whole chain of additions run in double precision.
            total[k] += static_cast<double>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
            acc[k] = _mm_setzero_ps();
        }
        groups = 0;
    };
    for (__m128& a : acc)
        a = _mm_setzero_ps();
    // Unusable lanes hold zeros, so they add nothing to the sums and need no test here; only the
    // count looks at the mask.
    ForFourPoints(model, frame, [&](const FourPoints& p, int, int) {
        for (int k = 0; k < 3; ++k) {
            acc[0] = _mm_add_ps(acc[0], _mm_mul_ps(p.dA[k], p.dA[k]));
            acc[1] = _mm_add_ps(acc[1], _mm_mul_ps(p.dA[k], p.dB[k]));
            acc[2] = _mm_add_ps(acc[2], _mm_mul_ps(p.dB[k], p.dB[k]));
            acc[3] = _mm_add_ps(acc[3], _mm_mul_ps(p.dA[k], p.e[k]));
            acc[4] = _mm_add_ps(acc[4], _mm_mul_ps(p.dB[k], p.e[k]));
            acc[5] = _mm_add_ps(acc[5], _mm_mul_ps(p.e[k], p.e[k]));
        }
        acc[6] = _mm_add_ps(acc[6], _mm_and_ps(p.use, _mm_set1_ps(1.0f)));
        if (++groups == kBlockGroups)
            flush();
    });
    // Adds the last, partly filled block; after an exact multiple of 1024 points it adds zeros.
    flush();
    AxisNormalEquations ne;
    ne.AtA[0] = total[0];
    // The matrix is symmetric, so both off-diagonal places get the same sum. The third row and
    // column stay 0 because SolveNormalEquations is called with n = 2.
    ne.AtA[1] = ne.AtA[3] = total[1];
    ne.AtA[4] = total[2];
    ne.Atb[0] = total[3];
    ne.Atb[1] = total[4];
    ne.squares = total[5];
    ne.usable = static_cast<int>(std::lround(total[6]));
    return ne;
}

}   // namespace

CRivIROFitCylinder::CRivIROFitCylinder()
{
    // A zero radius would make every length "non-zero" (an axis along x then
    // divides 0 by 0 in AxisToParameters): the default radius stands in.
    const float cylRad = m_pApp ? m_pApp->m_Settings.m_RivIRO.m_fCylRad : 0.0f;
    tolerance = (cylRad > 0.0f ? cylRad : defaultCylRad) * 1e-6f;
    // The circle fit runs again in every iteration that reaches it, and its own iteration log
    // would be mixed into the lines of this fit.
    circleFit.logging = 0;
}

CRivIROFitCylinder::~CRivIROFitCylinder() {}

// Hands the per-cloud work to the shared command runner as a callback; a null result reports that
// a cloud gave no cylinder.
void CRivIROFitCylinder::FitCylinder(const std::vector<CORVAObject*>& selection)
{
    // The radius dialog has no caption of its own here.
    orvena::scanners::RunVelkorFit(*this, "", "Fit Cylinder", "Fitted cylinder", selection,
                                   [this](CObjPtCloud& cloud, float radius) -> std::unique_ptr<CORVAObject> {
                                       auto cylinder = std::make_unique<CObjCylinder>(0);
                                       if (FitCylinderToCloud(cloud, radius, *cylinder) != fitOk)
                                           return nullptr;
                                       return cylinder;
                                   });
}

// The cylinder is written only after every stage has succeeded, so a failure leaves it as it was.
// A radius of 0 or more is kept fixed; a negative one is fitted.
int CRivIROFitCylinder::FitCylinderToCloud(CObjPtCloud& cloud, float radius, CObjCylinder& cylinder)
{
    m_pMonitor->Log("Fitting Cloud " + cloud.GetName() + "\n");
    const int timer = m_pMonitor->StartTimer();
    // Must come before the first random draw, and being a local object it restores the state on
    // each early return as well.
    const KeepGeneratorState keep;
    radiusFixed = radius >= 0.0f ? 1 : 0;
    if (cloud.GetNumPoints() < minPoints || !CRivIROFitCircle::AllPointsFinite(cloud))
        return fitFailed;
    // A cloud of at most sampleSize points is its own sample.
    CObjPtCloud sample;
    // Sampling limits the cost of the iteration alone: start values and extent still use the full
    // cloud, since a sample could miss its ends.
    if (cloud.GetNumPoints() > sampleSize) {
        CORVAEditFunc edit;
        edit.SampleCloudRandomly(cloud, sample, sampleSize);
        sample.ComputeBoundingBox();
    }
    CObjPtCloud& points = cloud.GetNumPoints() > sampleSize ? sample : cloud;

    float P1[3], P2[3], r = radius, error = 0.0f;
    // The order is fixed: the start values fill P1, P2 and r, the iteration refines them, and
    // ComputeExtent moves both points along the final axis. The first failure skips the rest.
    if (ComputeStartValues(cloud, P1, P2, &r) != fitOk || IterateCylinder(points, P1, P2, &r, &error) != fitOk ||
        ComputeExtent(cloud, P1, P2) != fitOk)
        return fitFailed;
    // Needed after ComputeExtent, because its length test is false for NaN and lets such an axis
    // through.
    if (!Finite3(P1) || !Finite3(P2) || !std::isfinite(r))
        return fitFailed;

    // The cylinder points along the positive direction of its dominant
    // coordinate axis.
    const float d[3] = {P2[0] - P1[0], P2[1] - P1[1], P2[2] - P1[2]};
    // Both tests below are strict, so a tie for the largest component falls through to z. Example:
    // d = (-8, 1, 2) gives dominant = -8, so P2 becomes the base and the cylinder points along +x.
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    float dominant = d[2];
    if (ax > ay && ax > az)
        dominant = d[0];
    else if (ay > ax && ay > az)
        dominant = d[1];
    const float* base = dominant > 0.0f ? P1 : P2;
    const float* top = dominant > 0.0f ? P2 : P1;
    cylinder.SetBaseCenter(base[0], base[1], base[2]);
    cylinder.SetTopCenter(top[0], top[1], top[2]);
    // A fixed radius is stored exactly as the caller passed it.
    cylinder.SetRadius(radiusFixed ? radius : r);
    cylinder.ComputeBoundingBox();

    float dir[3];
    cylinder.GetUnitDirection(dir[0], dir[1], dir[2]);
    m_pMonitor->LogFormat("Base Center: %f  %f  %f\n", static_cast<double>(P1[0]), static_cast<double>(P1[1]),
                          static_cast<double>(P1[2]));
    m_pMonitor->LogFormat("Top Center: %f  %f  %f\n", static_cast<double>(P2[0]), static_cast<double>(P2[1]),
                          static_cast<double>(P2[2]));
    m_pMonitor->LogFormat("Direction: %f  %f  %f\n", static_cast<double>(dir[0]), static_cast<double>(dir[1]),
                          static_cast<double>(dir[2]));
    m_pMonitor->LogFormat("Radius: %f\n", static_cast<double>(cylinder.GetRadius()));
    // The limit keeps the division well away from 0 for axes that run across x.
    if (std::fabs(dir[0]) > 0.5f) {
        // Line parameter where the axis meets the plane. dir may be opposite to P2 - P1, but then
        // F changes sign too and the point F·dir is the same.
        const float F = (kSectionX - P1[0]) / dir[0];
        m_pMonitor->LogFormat("S = %f  %f  %f\n", kSectionXLogged, static_cast<double>(P1[1] + F * dir[1]),
                              static_cast<double>(P1[2] + F * dir[2]));
    }
    m_pMonitor->StopTimer(timer, "Fitting");
    m_pMonitor->Log("\n");
    return fitOk;
}

// Estimates normals at random points, takes the direction most nearly perpendicular to them as the
// axis and finds the axis position with a circle fit. P1, P2 and radius are written by that last
// stage, so an earlier failure leaves them alone.
int CRivIROFitCylinder::ComputeStartValues(CObjPtCloud& cloud, float* P1, float* P2, float* radius)
{
    const int n = cloud.GetNumPoints();
    // The spacing without the grid of its own: the grid of 3a follows.
    const float a = cloud.GetAveragePointDistanceKeepingGrids();
    // No spacing (fewer than two distinct points): no neighbourhood to fit.
    if (n < 1 || !(a > 0.0f) || !std::isfinite(a))
        return fitFailed;
    // The cell size and the search radius of 10a below both scale with the point spacing, so the
    // fit does not depend on how dense the scan is.
    if (!cloud.GetCloudGrid(3.0f * a))
        return fitFailed;
    // Seeded with the point count: the same cloud always gets the same draws.
    CORVARandom random(n, n);
    CObjPtCloud sample;
    sample.ReservePoints(normalDraws);
    double S[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};   // xx, xy, xz, yy, yz, zz
    int normals = 0;
    for (int i = 0; i < normalDraws; ++i) {
        // The index is used unchecked, so Draw has to stay within 0 to n - 1.
        const int index = random.Draw();
        float normal[3];
        // A point without a usable normal is skipped, not drawn again; the sample may therefore
        // end up smaller than normalDraws.
        if (cloud.EstimateNormalAtPoint(index, 10.0f * a, normal) != 0 || !Finite3(normal))
            continue;
        sample.AddPoint(cloud.m_vPoints[static_cast<size_t>(index)]);
        // Sum of the products n·nᵀ, upper triangle. A normal and its opposite give the same
        // products, so the normals need no common orientation.
        S[0] += normal[0] * normal[0];
        S[1] += normal[0] * normal[1];
        S[2] += normal[0] * normal[2];
        S[3] += normal[1] * normal[1];
        S[4] += normal[1] * normal[2];
        S[5] += normal[2] * normal[2];
        ++normals;
    }
    if (normals < 3)
        return fitFailed;
    sample.ComputeBoundingBox();
    // The axis is the direction most nearly perpendicular to every normal:
    // the left singular vector of the smallest singular value.
    float M[9] = {static_cast<float>(S[0]), static_cast<float>(S[1]), static_cast<float>(S[2]),
                  static_cast<float>(S[1]), static_cast<float>(S[3]), static_cast<float>(S[4]),
                  static_cast<float>(S[2]), static_cast<float>(S[4]), static_cast<float>(S[5])};
    // vt is not referenced with job "N" but still needs a valid leading dimension, hence the 1.
    // For a 3 × 3 matrix sgesvd needs at least 15 work values.
    float sigma[3], U[9], vt[1], work[100];
    const int three = 3, one = 1, lwork = 100;
    int info = 0;
    // M is symmetric, so LAPACK's column-by-column storage reads the same matrix; its contents are
    // lost in the call. The two final 1s are the lengths of the job strings.
    sgesvd_("A", "N", &three, &three, M, &three, sigma, U, &three, vt, &one, work, &lwork, &info, 1, 1);
    if (info != 0)
        return fitFailed;
    // Singular values come in descending order and U is stored by columns, so the third column
    // belongs to the smallest. Example: normals (1,0,0), (0,1,0), (1,0,0) sum to diag(2, 1, 0),
    // and the axis is z.
    const float direction[3] = {U[6], U[7], U[8]};
    if (!Finite3(direction))
        return fitFailed;
    return FitAxisPointByCircle(sample, direction, P1, P2, radius);
}

int CRivIROFitCylinder::FitAxisPointByCircle(const CObjPtCloud& cloud, const float* direction, float* P1, float* P2,
                                             float* radius)
{
    PointArrays points;
    for (const CORVAPt& p : cloud.m_vPoints) {
        points.x.push_back(p.x);
        points.y.push_back(p.y);
        points.z.push_back(p.z);
    }
    return FitAxisPointByCircle(points, direction, P1, P2, radius);
}

// Looks along `direction`, fits a circle to the flattened points and turns its centre back into a
// point on the axis. P2 ends up one direction vector from P1. On failure P1, P2 and radius keep
// their values.
int CRivIROFitCylinder::FitAxisPointByCircle(const PointArrays& points, const float* direction, float* P1, float* P2,
                                             float* radius)
{
    const int n = points.Size();
    if (n < 1)
        return fitFailed;
    // Taking a point of the cloud as the origin keeps the flattened coordinates small when the
    // cloud lies far from the origin.
    const float start[3] = {points.x[0], points.y[0], points.z[0]};
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(start, origin, direction, up, R, t, false);
    // One buffer holds both arrays: for n = 100, x takes places 0 to 99 and y takes 100 to 199.
    // The resize may move the memory, so the pointers are taken after it.
    workCloud.resize(2 * static_cast<size_t>(n));
    float* x = workCloud.data();
    float* y = x + n;
    const float* px = points.x.data();
    const float* py = points.y.data();
    const float* pz = points.z.data();
    for (int i = 0; i < n; ++i) {
        x[i] = R[0] * px[i] + R[1] * py[i] + R[2] * pz[i] + t[0];
        y[i] = R[3] * px[i] + R[4] * py[i] + R[5] * pz[i] + t[1];
    }

    float centre[2];
    // A negative value tells FitCircle2D to fit the radius; otherwise it keeps the given one.
    float r = radiusFixed ? *radius : -1.0f;
    if (circleFit.FitCircle2D(x, y, n, centre, &r) != fitOk)
        return fitFailed;
    const float local[3] = {centre[0], centre[1], 0.0f};
    float axisPoint[3];
    m_MathCore.InverseTransformPoint(local, axisPoint, R, t);
    if (!Finite3(axisPoint))
        return fitFailed;
    if (!radiusFixed)
        *radius = r;
    for (int k = 0; k < 3; ++k) {
        P1[k] = axisPoint[k];
        P2[k] = axisPoint[k] + direction[k];
    }
    return fitOk;
}

// Moves the points so that P1 is the origin and the start axis is +z. The start axis then has
// offsets and angles 0, and the iteration works with small angles. A is the world-to-model
// rotation that ParametersToWorldAxis undoes.
void CRivIROFitCylinder::TransformToStartFrame(const CObjPtCloud& points, const float* P1, const float* P2,
                                               PointArrays& model, float* A)
{
    float params[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    AxisToParameters(P1, P2, params);
    float M0[9];
    AxisMatrix(params[2], params[3], M0);
    // Turn about the start axis so that the first point off the axis lies on
    // the positive y axis.
    float h = 0.0f;
    // If every point lies on the axis, h stays 0 and no turn is made.
    for (const CORVAPt& p : points.m_vPoints) {
        const float d[3] = {p.x - P1[0], p.y - P1[1], p.z - P1[2]};
        float l[3];
        MultiplyTransposed(M0, d, l);
        const float rho2 = l[0] * l[0] + l[1] * l[1];
        if (rho2 >= tolerance) {
            // asin yields a positive cosine, so a negative l[1] needs pi - h. Example: l = (3, 4)
            // gives sin h = 0.6 and cos h = 0.8; l = (3, -4) gives cos h = -0.8. Both points land
            // on (0, 5).
            h = ClampedAsin(l[0] / std::sqrt(rho2));
            if (l[1] < 0.0f)
                h = kPi - h;
            break;
        }
    }
    const float ch = std::cos(h), sh = std::sin(h);
    const float Rz[9] = {ch, -sh, 0.0f, sh, ch, 0.0f, 0.0f, 0.0f, 1.0f};
    // A = Rz·M0ᵀ.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            A[3 * i + j] = Rz[3 * i] * M0[3 * j] + Rz[3 * i + 1] * M0[3 * j + 1] + Rz[3 * i + 2] * M0[3 * j + 2];
    const size_t n = points.m_vPoints.size();
    model.x.resize(n);
    model.y.resize(n);
    model.z.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = points.m_vPoints[i];
        // Subtracting P1 before the rotation keeps digits that large world coordinates would cost
        // in single precision.
        const float d[3] = {p.x - P1[0], p.y - P1[1], p.z - P1[2]};
        float moved[3];
        Multiply(A, d, moved);
        model.x[i] = moved[0];
        model.y[i] = moved[1];
        model.z[i] = moved[2];
    }
}

// Each pass rates the current parameters, then turns the axis by one step and refits position and
// radius to it. P1, P2 and radius are written only at the end, from the best pass and not the last
// one, so a failure leaves them unchanged.
int CRivIROFitCylinder::IterateCylinder(CObjPtCloud& points, float* P1, float* P2, float* radius, float* error)
{
    m_pMonitor->Log("**Start fitting cylinder**\n");
    PointArrays model;
    float A[9];
    TransformToStartFrame(points, P1, P2, model, A);
    // ParametersToWorldAxis overwrites P1 while it still needs this origin of the model frame.
    const float P1old[3] = {P1[0], P1[1], P1[2]};

    float params[5] = {0.0f, 0.0f, 0.0f, 0.0f, *radius};
    float best[5];
    std::copy(params, params + 5, best);
    float bestError = 0.0f;
    CMultiDiffCheck stop;
    stop.Init(CRivIROFitCircle::stopWindow, CRivIROFitCircle::stopLimit, true);
    for (int i = 0; i < maxIterations; ++i) {
        const AxisNormalEquations ne = SumAxisNormalEquations(model, params);
        if (ne.usable < minUsable)
            return fitFailed;
        const float e = static_cast<float>(std::sqrt(ne.squares / ne.usable));
        m_pMonitor->LogFormat("%2d: Mittlerer Fehler: %f\n", i, static_cast<double>(e));
        // As in the circle fit, iteration 1 never becomes the best.
        if (i == 0 || (i >= 2 && e < bestError)) {
            // Example: errors 0.5, 0.2, 0.3 leave iteration 2 as the best, since 0.3 is compared
            // with the 0.5 of iteration 0.
            std::copy(params, params + 5, best);
            bestError = e;
        }
        // The check sees every error, including that of iteration 1, and comes after the best has
        // been updated so that the stopping pass still counts.
        if (stop.Check(e) == 0)
            break;
        // The Gauss-Newton step for the two angles from the normal equations;
        // a rank-deficient system is solved on the stacked rows.
        float step[2] = {0.0f, 0.0f};
        if (!CRivIROFitCircle::SolveNormalEquations(2, ne.AtA, ne.Atb, step)) {
            CMathFloatMatrix jacobian;
            CMathFloatVector residual(1), x(2);
            float unused = 0.0f;
            // Evaluated at the same parameters as ne, so its rows describe the same step. The rows
            // hold negated derivatives, which is why the step is added below.
            if (ComputeResidualsAndJacobian(model, params, jacobian, residual, &unused) != fitOk)
                return fitFailed;
            x.SolveLeastSquares(&jacobian, &residual);
            step[0] = x.data[0];
            step[1] = x.data[1];
        }
        params[2] += step[0];
        params[3] += step[1];

        float Q1[3], Q2[3];
        // Only the difference of the two points is used, and it does not depend on the offsets,
        // which still belong to the previous angles.
        ParametersToAxis(params, Q1, Q2);
        float dir[3] = {Q2[0] - Q1[0], Q2[1] - Q1[1], Q2[2] - Q1[2]};
        const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // Here and after a failed circle fit the new angles stay with the old offsets and radius;
        // the next pass rates that combination like any other.
        if (length == 0.0f || !std::isfinite(length))
            continue;
        for (float& c : dir)
            c /= length;
        // Passes the current radius in: a fixed one is used as it is, a fitted one is replaced on
        // success.
        float r = params[4];
        if (FitAxisPointByCircle(model, dir, Q1, Q2, &r) != fitOk)
            continue;
        float moved[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        // Turns the refitted axis into offsets. The angles computed along with them describe dir
        // once more, and params keeps the ones just stepped to.
        AxisToParameters(Q1, Q2, moved);
        params[0] = moved[0];
        params[1] = moved[1];
        if (!radiusFixed)
            params[4] = r;
    }
    *error = bestError;
    ParametersToWorldAxis(best, A, P1old, P1, P2);
    if (!radiusFixed)
        *radius = best[4];
    m_pMonitor->Log("**End fitting cylinder**\n");
    return fitOk;
}

// Writes the rows out one by one for the least-squares solver. On too few usable points error is
// not written, but jacobian and residual have already been overwritten.
int CRivIROFitCylinder::ComputeResidualsAndJacobian(const PointArrays& model, const float* params,
                                                    CMathFloatMatrix& jacobian, CMathFloatVector& residual,
                                                    float* error)
{
    const int n = model.Size();
    if (jacobian.rows != 3 * n || jacobian.columns != 2)
        jacobian.Resize(3 * n, 2);
    if (residual.length != 3 * n)
        residual = CMathFloatVector(3 * n);
    const size_t rows = static_cast<size_t>(3 * n);
    // The matrix is stored by columns: the beta column starts 3n floats after the alpha column.
    float* colA = jacobian.data;
    float* colB = colA + rows;
    int usable = 0;
    double squares = 0.0;
    ForFourPoints(model, CylinderFrame(params), [&](const FourPoints& p, int first, int lanes) {
        float e[3][4], dA[3][4], dB[3][4], use[4];
        for (int k = 0; k < 3; ++k) {
            _mm_storeu_ps(e[k], p.e[k]);
            _mm_storeu_ps(dA[k], p.dA[k]);
            _mm_storeu_ps(dB[k], p.dB[k]);
        }
        _mm_storeu_ps(use, _mm_and_ps(p.use, _mm_set1_ps(1.0f)));
        for (int l = 0; l < lanes; ++l) {
            // Three rows per point: the y part of point 5 is in row 16. Unusable points keep their
            // rows as zeros, which leaves the solution unchanged, and padded lanes lie beyond
            // `lanes` and are not written.
            const size_t row = 3 * static_cast<size_t>(first + l);
            for (int k = 0; k < 3; ++k) {
                residual.data[row + k] = e[k][l];
                colA[row + k] = dA[k][l];
                colB[row + k] = dB[k][l];
                squares += static_cast<double>(e[k][l]) * e[k][l];
            }
            usable += use[l] > 0.0f ? 1 : 0;
        }
    });
    if (usable < minUsable)
        return fitFailed;
    *error = static_cast<float>(std::sqrt(squares / usable));
    return fitOk;
}

// Two points one unit apart on the axis. The offsets are negated because u = qx + tx is 0 on the
// axis: offsets (2, 3) with both angles 0 give (-2, -3, 0) and (-2, -3, 1).
void CRivIROFitCylinder::ParametersToAxis(const float* params, float* P1, float* P2) const
{
    float M[9];
    AxisMatrix(params[2], params[3], M);
    const float a[3] = {-params[0], -params[1], 0.0f};
    const float b[3] = {-params[0], -params[1], 1.0f};
    Multiply(M, a, P1);
    Multiply(M, b, P2);
}

// The reverse of ParametersToAxis for a line through P1 and P2. Entries 0 to 3 of params are
// written; the radius in entry 4 is left alone.
void CRivIROFitCylinder::AxisToParameters(const float* P1, const float* P2, float* params) const
{
    const float d[3] = {P2[0] - P1[0], P2[1] - P1[1], P2[2] - P1[2]};
    const float s = std::sqrt(d[1] * d[1] + d[2] * d[2]);
    float alpha = s < tolerance ? 0.0f : ClampedAsin(d[1] / s);
    // asin covers just the half with d[2] >= 0; the other half is its mirror. Example: d = (0, 0,
    // -1) gives alpha = pi and beta = 0, whose axis is (0, 0, -1) again.
    if (d[2] < 0.0f)
        alpha = kPi - alpha;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A point axis has no direction: it keeps beta 0.
    const float x = length > 0.0f ? d[0] / length : 0.0f;
    float beta = -ClampedAsin(x);
    if (d[2] * std::cos(alpha) + d[1] * std::sin(alpha) < 0.0f)
        beta = ClampedAsin(x) + kPi;
    float M[9], q[3];
    AxisMatrix(alpha, beta, M);
    MultiplyTransposed(M, P1, q);
    // q[2], the position along the axis, is dropped: wherever P1 sits on the same line, the
    // parameters are the same.
    params[0] = -q[0];
    params[1] = -q[1];
    params[2] = alpha;
    params[3] = beta;
}

// Undoes TransformToStartFrame: the transpose of A turns the points back, then the old origin is
// added. P1old must not share memory with P1 or P2.
void CRivIROFitCylinder::ParametersToWorldAxis(const float* params, const float* A, const float* P1old, float* P1,
                                               float* P2) const
{
    float Q1[3], Q2[3], w1[3], w2[3];
    ParametersToAxis(params, Q1, Q2);
    MultiplyTransposed(A, Q1, w1);
    MultiplyTransposed(A, Q2, w2);
    for (int k = 0; k < 3; ++k) {
        P1[k] = P1old[k] + w1[k];
        P2[k] = P1old[k] + w2[k];
    }
}

// Slides P1 and P2 along their line to the feet of the outermost points. P1 stays the low end, so
// the direction from P1 to P2 is kept.
int CRivIROFitCylinder::ComputeExtent(const CObjPtCloud& cloud, float* P1, float* P2) const
{
    const float d[3] = {P2[0] - P1[0], P2[1] - P1[1], P2[2] - P1[2]};
    const float length2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (length2 < tolerance || cloud.m_vPoints.empty())
        return fitFailed;
    const float length = std::sqrt(length2);
    const float unit[3] = {d[0] / length, d[1] / length, d[2] / length};
    // The line parameter of every point; the foot points of the extremes.
    float lowest = 0.0f, highest = 0.0f;
    // The first point sets both limits. Starting from 0 instead would be wrong for parameters from
    // 2 to 7, where the low end would stay at 0.
    bool first = true;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float t = (p.x - P1[0]) * unit[0] + (p.y - P1[1]) * unit[1] + (p.z - P1[2]) * unit[2];
        if (first || t < lowest)
            lowest = t;
        if (first || t > highest)
            highest = t;
        first = false;
    }
    // Both ends are computed from the old P1, so they are stored apart until the two are complete.
    float low[3], high[3];
    for (int k = 0; k < 3; ++k) {
        low[k] = P1[k] + lowest * unit[k];
        high[k] = P1[k] + highest * unit[k];
    }
    std::copy(low, low + 3, P1);
    std::copy(high, high + 3, P2);
    return fitOk;
}
