#include "fitting/CCalcMinMaxSphere.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <list>
#include <vector>

#include "core/CORVAMonitor.h"
#include "fitting/CCalcMinMaxPlane.h"
#include "fitting/MinMaxFrame.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/PrimitiveObjectUtils.h"
#include "objects/document/CORVADoc.h"

namespace {

// The smallest sphere enclosing a point set, exact up to rounding, in double
// arithmetic: move-to-front over the points with pivoting (the point farthest
// outside the current sphere is taken next). The support grows one point at
// a time; a point that is affinely dependent on the support (on its circle,
// in its plane) adds no condition and is not taken.
class EnclosingSphere {
public:
    using Point = std::array<double, 3>;

    explicit EnclosingSphere(const std::vector<Point>& points) : list(points.begin(), points.end())
    {
        if (list.empty())
            return;
        double extent = 0.0;
        for (const Point& p : list)
            extent = std::max(extent, Dist2(p, list.front()));
        tiny = 1e-28 * extent;
        Pivot();
    }

    const Point& Centre() const { return current; }
    double RadiusSquared() const { return currentR2; }

private:
    using Iterator = std::list<Point>::iterator;

    static double Dist2(const Point& a, const Point& b)
    {
        const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
        return x * x + y * y + z * z;
    }

    double Excess(const Point& p) const { return Dist2(p, current) - currentR2; }

    bool Push(const Point& p)
    {
        const size_t m = size;
        if (m == 0) {
            origin = p;
            centre[0] = p;
            radius2[0] = 0.0;
        } else {
            Point& v = direction[m];
            for (size_t j = 0; j < 3; ++j)
                v[j] = p[j] - origin[j];
            double a[4] = {0, 0, 0, 0};
            for (size_t i = 1; i < m; ++i) {
                const Point& w = direction[i];
                a[i] = 2.0 / z[i] * (w[0] * v[0] + w[1] * v[1] + w[2] * v[2]);
            }
            for (size_t i = 1; i < m; ++i)
                for (size_t j = 0; j < 3; ++j)
                    v[j] -= a[i] * direction[i][j];
            z[m] = 2.0 * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            if (z[m] < 1e-14 * currentR2 || z[m] <= tiny)
                return false;
            const double e = Dist2(p, centre[m - 1]) - radius2[m - 1];
            const double f = e / z[m];
            for (size_t j = 0; j < 3; ++j)
                centre[m][j] = centre[m - 1][j] + f * v[j];
            radius2[m] = radius2[m - 1] + e * f / 2.0;
        }
        current = centre[m];
        currentR2 = radius2[m];
        ++size;
        return true;
    }

    void MoveToFront(Iterator j)
    {
        if (supportEnd == j)
            ++supportEnd;
        list.splice(list.begin(), list, j);
    }

    // The smallest sphere of the points before `end` with the support on it.
    void Solve(Iterator end)
    {
        supportEnd = list.begin();
        if (size == 4)
            return;
        for (Iterator k = list.begin(); k != end;) {
            const Iterator j = k++;
            if (Excess(*j) > 0.0 && Push(*j)) {
                Solve(j);
                --size;
                MoveToFront(j);
            }
        }
    }

    void Pivot()
    {
        Iterator t = std::next(list.begin());
        Solve(t);
        double oldR2 = -1.0, worst = 0.0;
        do {
            worst = 0.0;
            Iterator pivot = list.end();
            for (Iterator k = t; k != list.end(); ++k) {
                const double e = Excess(*k);
                if (e > worst) {
                    worst = e;
                    pivot = k;
                }
            }
            if (worst > 0.0) {
                t = supportEnd;
                if (t == pivot)
                    ++t;
                oldR2 = currentR2;
                if (Push(*pivot)) {
                    Solve(supportEnd);
                    --size;
                }
                MoveToFront(pivot);
            }
        } while (worst > 0.0 && currentR2 > oldR2);
    }

    std::list<Point> list;
    Iterator supportEnd;
    size_t size = 0;
    double tiny = 0.0;
    Point origin{}, current{};
    // Below zero: before the first point every point lies outside.
    double currentR2 = -1.0;
    std::array<Point, 4> centre{}, direction{};
    std::array<double, 4> radius2{}, z{};
};

}   // namespace

CCalcMinMaxSphere::CCalcMinMaxSphere()
{
    objectKind = 6;
    constraintValues = {0.0, 0.0, 0.0, 1.0};
    constraintKinds = {kindNone, kindNone, kindNone, kindNonNegative};
    params = constraintValues;
    paramKinds = constraintKinds;
}

CCalcMinMaxSphere::~CCalcMinMaxSphere() {}

float CCalcMinMaxSphere::GetTolerance() const
{
    const float r = 0.001f * static_cast<float>(params[3]);
    return r * r;
}

int CCalcMinMaxSphere::SetConstraints(const float* position, const float*, const float*, float radius, float,
                                      const int* kinds, int fitType)
{
    Log("Sphere parameters: cX, cY, cZ, r\n");
    if (fitType == fitTangential || fitType < 0 || fitType > fitTangential)
        return evWrongParameters;
    if ((fitType == fitCircumscribing || fitType == fitInscribing) && kinds[groupRadius] == kindFixed)
        return evWrongParameters;
    for (int k = 0; k < 3; ++k) {
        constraintKinds[slotC + k] = kinds[groupPosition];
        if (kinds[groupPosition] == kindStart || kinds[groupPosition] == kindFixed)
            constraintValues[slotC + k] = position[k];
    }
    constraintKinds[slotR] = kinds[groupRadius];
    if (kinds[groupRadius] == kindStart || kinds[groupRadius] == kindFixed)
        constraintValues[slotR] = radius;
    return 0;
}

int CCalcMinMaxSphere::CheckInput(CObjPtCloud& cloud)
{
    if (cloud.m_vPoints.size() < 4) {
        Log("Too less points!\n");
        return evInsufficientPts;
    }
    if (AllPointsIdentical(cloud) || AllPointsCollinear(cloud) || AllPointsCoplanar(cloud))
        return evDegeneratePtPos;
    return 0;
}

int CCalcMinMaxSphere::ComputeInitialValues(CObjPtCloud& cloud)
{
    paramKinds.assign(constraintKinds.begin(), constraintKinds.end());
    const int kindC = constraintKinds[slotC], kindR = constraintKinds[slotR];
    const bool givenC = kindC == kindStart || kindC == kindFixed;
    const bool givenR = kindR == kindStart || kindR == kindFixed;
    float centre[3], radius = 0.0f;
    if (sphereFit.FitSphereAlgebraic(cloud, centre, &radius) != 0)
        return evDegeneratePtPos;
    params.assign(4, 0.0);
    for (int k = 0; k < 3; ++k)
        params[static_cast<size_t>(k)] = givenC ? (static_cast<float>(constraintValues[slotC + k]) - shift[k]) * scale
                                                : centre[k];
    params[3] = givenR ? scale * static_cast<float>(constraintValues[slotR]) : radius;
    if (!probeRadii.empty()) {
        CObjPtCloud compensated;
        ApplyProbeRadius(cloud, compensated);
        if (sphereFit.FitSphereAlgebraic(compensated, centre, &radius) != 0)
            return evCalculationFailed;
        if (!givenC)
            for (int k = 0; k < 3; ++k)
                params[static_cast<size_t>(k)] = centre[k];
        if (!givenR)
            params[3] = radius;
    }
    for (int k = 0; k < 3; ++k)
        if (paramKinds[static_cast<size_t>(k)] == kindStart)
            paramKinds[static_cast<size_t>(k)] = kindNone;
    if (paramKinds[3] != kindFixed)
        paramKinds[3] = kindNonNegative;
    Log("Initial values: C = %f  %f  %f, R = %f\n", params[0], params[1], params[2], params[3]);
    return 0;
}

float CCalcMinMaxSphere::GetDistance(const float* p, float* deviation)
{
    const float c[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
    const float r = static_cast<float>(params[3]);
    const float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const float rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (deviation) {
        if (rho > 0.0f) {
            for (int k = 0; k < 3; ++k)
                deviation[k] = d[k] - d[k] * r / rho;
        } else {
            deviation[0] = -r;
            deviation[1] = deviation[2] = 0.0f;
        }
    }
    return rho - r;
}

int CCalcMinMaxSphere::GetConstraintRow(const float* p, std::vector<float>& row)
{
    const float c[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
    const float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    const float rho2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // A point at the centre has no direction, whatever the tolerance.
    if (rho2 < GetTolerance() || rho2 == 0.0f || row.size() < 3)
        return -1;
    const float rho = std::sqrt(rho2);
    for (size_t k = 0; k < 3; ++k)
        row[k] = -d[k] / rho;
    if (row.size() > 3)
        row[3] = -1.0f;
    return 0;
}

void CCalcMinMaxSphere::ApplyProbeRadius(CObjPtCloud& cloud, CObjPtCloud& out)
{
    out = cloud;
    const float c[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
    for (size_t i = 0; i < out.m_vPoints.size(); ++i) {
        CORVAPt& p = out.m_vPoints[i];
        const size_t index = p.tag >= 0 && static_cast<size_t>(p.tag) < probeRadii.size() ? static_cast<size_t>(p.tag)
                                                                                          : i;
        if (index >= probeRadii.size())
            continue;
        const float probe = probeRadii[index];
        const float d[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
        const float rho = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (rho > 0.0f) {
            p.x += probe * d[0] / rho;
            p.y += probe * d[1] / rho;
            p.z += probe * d[2] / rho;
        } else {
            p.x += probe;
        }
    }
}

int CCalcMinMaxSphere::ComputeSectorAngle(CObjPtCloud& cloud, double& angle, double& angle2)
{
    const float c[3] = {static_cast<float>(params[0]), static_cast<float>(params[1]), static_cast<float>(params[2])};
    const float r = static_cast<float>(params[3]);
    const float limit = GetTolerance();
    CObjPtCloud projected;
    for (const CORVAPt& p : cloud.m_vPoints) {
        const float d[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
        const float rho2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (rho2 < limit || rho2 == 0.0f)
            continue;
        const float f = r / std::sqrt(rho2);
        CORVAPt q = p;
        q.x = c[0] + d[0] * f;
        q.y = c[1] + d[1] * f;
        q.z = c[2] + d[2] * f;
        projected.m_vPoints.push_back(q);
    }
    projected.ComputeBoundingBox();

    CCalcMinMaxPlane plane;
    plane.m_pMonitor = m_pMonitor;
    float Cp[3] = {0, 0, 0}, second[3] = {0, 0, 0}, N[3] = {0, 0, 1}, dir2[3] = {1, 0, 0};
    float radius = 0.0f, planeAngle = 0.0f, length = 0.0f;
    const int kinds[5] = {0, 0, 0, 0, 0};
    CORVAMinMaxOutput output;
    if (plane.MinMaxFitCloud(projected, Cp, second, N, dir2, radius, planeAngle, length, kinds, {}, output,
                             fitChebyshev) != 0)
        return -1;
    const float w = static_cast<float>(output.range);
    const float lower[3] = {Cp[0] - N[0] * w / 2, Cp[1] - N[1] * w / 2, Cp[2] - N[2] * w / 2};
    const float upper[3] = {Cp[0] + N[0] * w / 2, Cp[1] + N[1] * w / 2, Cp[2] + N[2] * w / 2};
    float foot[3];
    const float m = m_MathCore.ProjectPointOnPlane(c, lower, N, foot);
    const float v = m_MathCore.ProjectPointOnPlane(c, upper, N, foot);
    const float w0 = std::min(std::fabs(m), std::fabs(v));
    const float a = std::acos(std::clamp(r > 0.0f ? w0 / r : 1.0f, -1.0f, 1.0f));
    const float coverage = m * v < 0.0f ? Pi - a : a;
    angle = coverage;
    Log("sector angle = %f\xC2\xB0 (rad: = %f)\n", static_cast<double>(coverage * 180.0f / Pi),
        static_cast<double>(coverage));

    const float up[3] = {0, 0, 1}, zero[3] = {0, 0, 0};
    float R[9], t[3];
    m_MathCore.ComputeAlignmentTransform(c, zero, N, up, R, t, false);
    orvena::fitting::SetFrameRowMajor(frame, R, t);
    ComputeSectorAngle2D(projected, 0.0f, 0.0f, angle2);
    frame = CORVAQTrafo();
    return 0;
}

int CCalcMinMaxSphere::MinMaxIterate(CObjPtCloud& cloud, int fitType)
{
    const bool freeCentre = params.size() == 4 && paramKinds[0] == kindNone && paramKinds[1] == kindNone &&
                            paramKinds[2] == kindNone;
    if (fitType != fitCircumscribing || !probeRadii.empty() || !freeCentre)
        return CORVAMinMaxFitBase::MinMaxIterate(cloud, fitType);
    sampleFitType = fitType;
    lpCount = 0;
    lpMaxRows = 0;
    tolerance = GetTolerance();
    std::vector<EnclosingSphere::Point> points;
    points.reserve(cloud.m_vPoints.size());
    for (const CORVAPt& p : cloud.m_vPoints)
        points.push_back({p.x, p.y, p.z});
    const EnclosingSphere ball(points);
    for (size_t k = 0; k < 3; ++k)
        params[k] = ball.Centre()[k];
    params[3] = std::sqrt(ball.RadiusSquared());
    Log("smallest enclosing sphere: C = %f  %f  %f, R = %.8f\n", params[0], params[1], params[2], params[3]);
    // Sized over every point as the centre is stored, so that it holds them all.
    params[3] = ComputeObjective(cloud, fitType);
    float inner = 0.0f, outer = 0.0f;
    GetMaxDistances(cloud, inner, outer);
    Log("max inner distance = %.8f, max outer distance = %.8f\n", static_cast<double>(inner),
        static_cast<double>(outer));
    return 0;
}

int CCalcMinMaxSphere::CheckCoverage(double angle) { return angle < MinSphereCoverage ? evDegeneratePtPos : 0; }

void CCalcMinMaxSphere::ReportResult(CObjPtCloud&, int, float* position, float*, float*, float*, float& radius, float&,
                                     float&)
{
    if (paramKinds[0] != kindFixed)
        for (int k = 0; k < 3; ++k) {
            constraintValues[slotC + k] = static_cast<float>(params[static_cast<size_t>(k)]) / scale + shift[k];
            position[k] = static_cast<float>(constraintValues[slotC + k]);
        }
    if (paramKinds[3] != kindFixed) {
        constraintValues[slotR] = static_cast<float>(params[3]) / scale;
        radius = static_cast<float>(constraintValues[slotR]);
    }
    const std::vector<double>& v = constraintValues;
    Log("C = %f  %f  %f, R = %f\n", v[slotC], v[slotC + 1], v[slotC + 2], v[slotR]);
}

void CCalcMinMaxSphere::CreateResultObjects(CObjPtCloud& source, int fitType)
{
    if (!m_pDoc)
        return;
    const std::vector<double>& v = constraintValues;
    auto* sphere = new CObjSphere(0);
    sphere->SetCenter(static_cast<float>(v[slotC]), static_cast<float>(v[slotC + 1]), static_cast<float>(v[slotC + 2]));
    sphere->SetRadius(static_cast<float>(v[slotR]));
    sphere->ComputeBoundingBox();
    m_pDoc->AddObject(&source, sphere, 1);
    sphere->SetPointSize(orvena::objects::GetDefaultPointSize(m_pApp) + 1.0f);
    sphere->SetStatus(fitType == fitCircumscribing ? "Circumscribing sphere"
                      : fitType == fitInscribing   ? "Inscribing sphere"
                                                   : "Chebyshev sphere");
}
