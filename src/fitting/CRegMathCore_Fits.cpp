// Fits of the regression core: the plane and line by singular value
// decomposition, the polyline, the circle and sphere, the 3-D circle and the
// 2-D and 3-D ellipse. Every iteration is Gauss-Newton with geometric
// (point-to-curve vector) residuals and full steps.
#include <cmath>
#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "core/Lapack.h"
#include "fitting/CRegMathCore.h"
#include "objects/CObjPointCloud.h"

namespace {

// π/2 as the single-precision value the ellipse's axis exchange uses.
constexpr double kHalfPiF = 1.5707963705062866;

// Used on results before they reach the caller, since NaN and infinity pass through the arithmetic
// without raising an error.
bool AllFinite(const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Symmetric 3 × 3 (column major) decomposed by dgesvd ('A', 'N', work 100):
// U's third column, the singular vector of the smallest singular value.
bool SmallestSingularVector(double M[9], float out[3])
{
    // M is overwritten by dgesvd, and vt is not referenced with option 'N'. The two trailing ones
    // are the hidden lengths of the Fortran character arguments.
    const int three = 3, lwork = 100;
    double s[3], U[9], vt[9], work[100];
    int info = 0;
    dgesvd_("A", "N", &three, &three, M, &three, s, U, &three, vt, &three, work, &lwork, &info, 1, 1);
    // Singular values come in descending order, so the third column of U, at offset 6 in
    // column-major storage, belongs to the smallest.
    if (info != 0 || !AllFinite(U + 6, 3))
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(U[6 + k]);
    return true;
}

// The cloud's coordinates as three float arrays and their float centroid.
void CloudColumns(const CObjPointCloud& cloud, std::vector<float> xyz[3], float centroid[3])
{
    // The sums run in single precision in the order of the points, so the centroid can depend on
    // that order in its last digits.
    const int n = cloud.GetNumPoints();
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k)
        xyz[k].resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float p[3];
        cloud.GetPoint(i)->GetCoords(p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k) {
            xyz[k][static_cast<size_t>(i)] = p[k];
            sum[k] += p[k];
        }
    }
    // Divides by n without a test; both callers turn away an empty cloud before they get here.
    for (int k = 0; k < 3; ++k)
        centroid[k] = sum[k] / static_cast<float>(n);
}

}   // namespace

// ---- plane and line by singular value decomposition --------------------------

int CRegMathCore::FitPlaneToPoints(const CObjPointCloud& cloud, float centroid[3], float normal[3]) const
{
    // Takes the normal as the direction of least spread from the singular value decomposition of
    // the scatter matrix. The outputs are written after success alone. Unlike the eigenvector
    // fits, no sign rule is applied, so the normal may point to either side.
    const int n = cloud.GetNumPoints();
    if (n <= 0)
        return kFitBadInput;
    std::vector<float> xyz[3];
    float c[3];
    CloudColumns(cloud, xyz, c);
    // Products formed in float, summed in double.
    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const float x = xyz[0][i] - c[0], y = xyz[1][i] - c[1], z = xyz[2][i] - c[2];
        xx += static_cast<double>(x * x);
        xy += static_cast<double>(x * y);
        xz += static_cast<double>(x * z);
        yy += static_cast<double>(y * y);
        yz += static_cast<double>(y * z);
        zz += static_cast<double>(z * z);
    }
    // Being symmetric, the matrix reads the same by rows and by columns. Points (±1, 0, 0) and (0,
    // ±1, 0) give xx = yy = 2 and zz = 0, so the normal is the z axis up to sign.
    double M[9] = {xx, xy, xz, xy, yy, yz, xz, yz, zz};
    float nrm[3];
    if (!SmallestSingularVector(M, nrm))
        return kFitBadInput;
    for (int k = 0; k < 3; ++k) {
        centroid[k] = c[k];
        normal[k] = nrm[k];
    }
    return kFitOk;
}

int CRegMathCore::FitLineToPointsSVD(const CObjPointCloud& cloud, float centroid[3], float direction[3]) const
{
    const int n = cloud.GetNumPoints();
    if (n <= 0)
        return kFitBadInput;
    std::vector<float> xyz[3];
    float c[3];
    CloudColumns(cloud, xyz, c);
    // Here the sums are single precision too, unlike in FitPlaneToPoints.
    float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        const float x = xyz[0][i] - c[0], y = xyz[1][i] - c[1], z = xyz[2][i] - c[2];
        xx += x * x;
        xy += x * y;
        xz += x * z;
        yy += y * y;
        yz += y * z;
        zz += z * z;
    }
    // Inertia matrix: its smallest singular vector is the direction of
    // largest spread.
    double M[9] = {yy + zz, -xy, -xz, -xy, xx + zz, -yz, -xz, -yz, xx + yy};
    float d[3];
    if (!SmallestSingularVector(M, d))
        return kFitBadInput;
    for (int k = 0; k < 3; ++k) {
        centroid[k] = c[k];
        direction[k] = d[k];
    }
    return kFitOk;
}

int CRegMathCore::SelectPointsNearPlane(const CObjPointCloud& cloud, const double c[3], const double n[3],
                                        double tolerance, std::vector<int>& selected) const
{
    // Normalises a copy, so tolerance is a distance in the cloud's units whatever the length of n.
    double u[3] = {n[0], n[1], n[2]};
    if (Normalize(u) < 1e-12)
        return kFitBadInput;
    // Comes after the check of the normal: a direction that is too short leaves the caller's list
    // as it was, while a valid one replaces it even when no point qualifies.
    selected.clear();
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        const CORVAPoint* p = cloud.GetPoint(i);
        const double v[3] = {p->x - c[0], p->y - c[1], p->z - c[2]};
        // The distance counts on both sides of the plane and the limit itself is included. The
        // indices are stored in ascending order.
        if (std::fabs(DotProduct(v, u)) <= tolerance)
            selected.push_back(i);
    }
    return kFitOk;
}

// ---- polyline ------------------------------------------------------------------

int CRegMathCore::FootPointJacobian(const double p[3], const double a[3], const double b[3], CMathMatrix& J) const
{
    // Fills the 3 × 6 derivative of the foot a + t d on the infinite line through a and b, stored
    // by columns: columns 0 to 2 are by a, columns 3 to 5 by b. The parameter t is not clamped to
    // the segment.
    if (J.rows != 3 || J.columns != 6)
        J.Resize(3, 6);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double L = DotProduct(d, d);
    double* e = J.data;
    if (L == 0.0) {
        // A zero-length segment: the foot is a whatever p.
        for (int k = 0; k < 18; ++k)
            e[k] = 0.0;
        for (int k = 0; k < 3; ++k)
            e[k + 3 * k] = 1.0;
        return 0;
    }
    const double u[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    const double s = DotProduct(u, d);
    const double t = s / L;
    double gA[3], gB[3];
    for (int k = 0; k < 3; ++k) {
        // gA and gB are the gradients of t = u·d / L by a and b. Both ends enter d, and a also
        // enters u, which is why the two formulas differ.
        gA[k] = (2.0 * a[k] - b[k] - p[k]) / L + 2.0 * s * d[k] / (L * L);
        gB[k] = (p[k] - a[k]) / L - 2.0 * s * d[k] / (L * L);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double id = i == j ? 1.0 : 0.0;
            // Product rule on a + t d. For a = (0, 0, 0), b = (2, 0, 0), p = (1, 1, 0): t = 0.5
            // and gA = (-0.25, -0.25, 0), so the entry for x by a's x is 2 * -0.25 + 0.5 = 0.
            // Sliding an end along the line does not move the foot.
            e[i + 3 * j] = d[i] * gA[j] + (1.0 - t) * id;
            e[i + 3 * (j + 3)] = d[i] * gB[j] + t * id;
        }
    return 0;
}

namespace {

// Nearest segment of the polyline to p (the first of equal ones) and its
// unclamped parameter; 0 for a zero-length segment.
void NearestSegment(const CRegMathCore& core, const double p[3], const double* v, int m, int& segment, double& t)
{
    double best = 0.0;
    segment = 0;
    t = 0.0;
    for (int k = 0; k + 1 < m; ++k) {
        const double* A = v + 3 * k;
        const double* B = v + 3 * k + 3;
        double nearest[3], d2;
        const double tk = core.ProjectPointOnSegment(p, A, B, nearest, d2);
        // The strict comparison lets the earlier segment win, for instance when a point is equally
        // near to two segments because their shared vertex is closest.
        if (k == 0 || d2 < best) {
            best = d2;
            segment = k;
            t = tk;
        }
    }
}

// The 3 × 6 derivative block F of point i's foot into rows 3i … 3i + 2 and
// columns firstColumn … firstColumn + 5 of J.
void ScatterFootBlock(const CMathMatrix& F, int i, int firstColumn, CMathMatrix& J)
{
    // J is stored by columns, so a column's offset is its index times J.rows. The product is
    // formed in size_t because it can exceed int for large clouds.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
            J.data[(3 * i + row) + static_cast<size_t>(firstColumn + col) * static_cast<size_t>(J.rows)] =
                F.data[row + 3 * col];
}

// Point i's residual p − (A + t (B − A)) to its foot on segment k of the
// polyline, and the foot's derivatives by the segment's two vertices.
void SegmentFootRows(const CRegMathCore& core, const double p[3], const double* A, const double* B, double t, int i,
                     int k, CMathVector& r, CMathMatrix& F, CMathMatrix& J)
{
    // The residual is point minus model while J holds the derivative of the model, so the solved
    // step is added to the vertices. The other fits keep the same convention.
    for (int c = 0; c < 3; ++c)
        r.data[3 * i + c] = p[c] - (A[c] + t * (B[c] - A[c]));
    core.FootPointJacobian(p, A, B, F);
    ScatterFootBlock(F, i, 3 * k, J);
}

// Residuals and derivatives of the points (rows of X) to their nearest
// segments of the polyline; with toVertex, a point whose foot falls beyond
// the segment's ends is measured to the nearer end vertex instead, with the
// derivative 1 by that vertex.
void PolylineRows(const CRegMathCore& core, const CMathMatrix& X, const CMathVector& vertices, bool toVertex,
                  CMathVector& r, CMathMatrix& J)
{
    const int n = X.rows;
    const int m = vertices.length / 3;
    // A point writes entries for one segment or one vertex. The rest of its rows must be zero, and
    // J still holds the previous iteration's values.
    J.Fill(0.0);
    CMathMatrix F(3, 6);
    for (int i = 0; i < n; ++i) {
        const double p[3] = {X.data[i], X.data[i + n], X.data[i + 2 * n]};
        int k;
        double t;
        NearestSegment(core, p, vertices.data, m, k, t);
        const double* A = vertices.data + 3 * k;
        const double* B = A + 3;
        // Beyond an end the foot is the vertex itself: t < 0 selects vertex k, t > 1 selects k +
        // 1. The residual then depends on that vertex alone, with the identity as its derivative.
        if (toVertex && (t < 0.0 || t > 1.0)) {
            const int vertex = t < 0.0 ? k : k + 1;
            const double* V = vertices.data + 3 * vertex;
            for (int c = 0; c < 3; ++c) {
                r.data[3 * i + c] = p[c] - V[c];
                J.data[(3 * i + c) + static_cast<size_t>(3 * vertex + c) * static_cast<size_t>(J.rows)] = 1.0;
            }
            continue;
        }
        SegmentFootRows(core, p, A, B, t, i, k, r, F, J);
    }
}

}   // namespace

// Measures each point to the infinite line through its nearest segment, even when the foot lies
// beyond the ends. The segment itself is chosen by its distance to the point.
int CRegMathCore::PolylineResiduals(const CMathMatrix& X, const CMathVector& vertices, CMathVector& r,
                                    CMathMatrix& J) const
{
    PolylineRows(*this, X, vertices, false, r, J);
    return 0;
}

// Differs from PolylineResiduals for points whose foot lies beyond the ends of their segment;
// these pull on the single nearer vertex instead of on both.
int CRegMathCore::PolylineResidualsToVertex(const CMathMatrix& X, const CMathVector& vertices, CMathVector& r,
                                            CMathMatrix& J) const
{
    PolylineRows(*this, X, vertices, true, r, J);
    return 0;
}

// Writes three residuals per point, so r must have room for 3 * X.rows values. X holds its
// coordinates by columns: x from 0, y from n, z from 2n.
int CRegMathCore::LineResiduals(const CMathMatrix& X, const double a[3], const double b[3], CMathVector& r) const
{
    const int n = X.rows;
    for (int i = 0; i < n; ++i) {
        const double p[3] = {X.data[i], X.data[i + n], X.data[i + 2 * n]};
        double t, foot[3], d2;
        GetFootOnLine(p, a, b, t, foot, d2);
        for (int c = 0; c < 3; ++c)
            r.data[3 * i + c] = p[c] - foot[c];
    }
    return 0;
}

// J needs 3 * X.rows rows and 6 columns. Each point fills its three rows completely, so the matrix
// is not cleared first.
int CRegMathCore::LineFootJacobian(const CMathMatrix& X, const double a[3], const double b[3], CMathMatrix& J) const
{
    const int n = X.rows;
    CMathMatrix F(3, 6);
    for (int i = 0; i < n; ++i) {
        const double p[3] = {X.data[i], X.data[i + n], X.data[i + 2 * n]};
        FootPointJacobian(p, a, b, F);
        ScatterFootBlock(F, i, 0, J);
    }
    return 0;
}

namespace {

// Samples of the start polyline on the cloud's fitted line; false for an
// empty cloud or fewer than two vertices.
bool PolylineOnLine(const CRegMathCore& core, const CObjPointCloud& cloud, CMathVector& vertices)
{
    const int n = cloud.GetNumPoints();
    const int m = vertices.length / 3;
    if (n <= 0 || m < 2)
        return false;
    // Coinciding points have no line: any direction serves, and every
    // sample lands on the one point.
    double c[3] = {0.0, 0.0, 0.0}, u[3] = {0.0, 0.0, 0.0};
    // Computes the centroid beforehand because FitLineToPoints leaves c and u unchanged when it
    // fails, as it does for coinciding points. A zero u after the call is the sign of that.
    for (int i = 0; i < n; ++i) {
        const CORVAPoint* p = cloud.GetPoint(i);
        c[0] += p->x;
        c[1] += p->y;
        c[2] += p->z;
    }
    for (double& v : c)
        v /= n;
    core.FitLineToPoints(cloud, c, u);
    if (u[0] == 0.0 && u[1] == 0.0 && u[2] == 0.0)
        u[0] = 1.0;
    const double uu = core.DotProduct(u, u);
    double tMin = 0.0, tMax = 0.0;
    for (int i = 0; i < n; ++i) {
        const CORVAPoint* p = cloud.GetPoint(i);
        const double v[3] = {p->x - c[0], p->y - c[1], p->z - c[2]};
        // Position of the point's projection along the line, measured from the centroid. The
        // smallest and largest values mark the stretch the samples have to cover.
        const double t = core.DotProduct(v, u) / uu;
        if (i == 0 || t < tMin)
            tMin = t;
        if (i == 0 || t > tMax)
            tMax = t;
    }
    for (int k = 0; k < m; ++k) {
        // Spaces the vertices evenly from end to end. With tMin = -2, tMax = 4 and m = 3 the
        // values are -2, 1 and 4. At least two vertices are needed, or m - 1 would be zero.
        const double t = tMin + k * (tMax - tMin) / (m - 1);
        for (int c3 = 0; c3 < 3; ++c3)
            vertices.data[3 * k + c3] = c[c3] + t * u[c3];
    }
    return true;
}

}   // namespace

// The vector's length sets the number of vertices, three values each, and has to be chosen by the
// caller beforehand.
int CRegMathCore::InitPolylineOnLine(const CObjPointCloud& cloud, CMathVector& vertices) const
{
    return PolylineOnLine(*this, cloud, vertices) ? kFitOk : kFitBadInput;
}

// Starts from the even samples on the fitted line and moves each one to its nearest cloud point,
// so that the polyline already follows a curved cloud. The search compares each vertex with each
// point.
int CRegMathCore::InitPolyline(const CObjPointCloud& cloud, CMathVector& vertices) const
{
    if (!PolylineOnLine(*this, cloud, vertices))
        return kFitBadInput;
    const int n = cloud.GetNumPoints();
    const int m = vertices.length / 3;
    for (int k = 0; k < m; ++k) {
        double* s = vertices.data + 3 * k;
        int nearest = 0;
        double best = 0.0;
        for (int i = 0; i < n; ++i) {
            const CORVAPoint* p = cloud.GetPoint(i);
            const double q[3] = {p->x, p->y, p->z};
            const double d2 = SquaredDistance(q, s);
            // Of equally near points the first is kept. Two vertices may land on the same point;
            // the resulting zero-length segment has its own branch in FootPointJacobian.
            if (i == 0 || d2 < best) {
                best = d2;
                nearest = i;
            }
        }
        const CORVAPoint* p = cloud.GetPoint(nearest);
        s[0] = p->x;
        s[1] = p->y;
        s[2] = p->z;
    }
    return kFitOk;
}

// Gauss-Newton over the 3m vertex coordinates, starting from InitPolyline. The vertices are
// appended to result, which keeps what it already holds and is not touched on failure.
int CRegMathCore::FitPolylineToPoints(const CObjPointCloud& cloud, int m, CObjPointCloud& result) const
{
    const int n = cloud.GetNumPoints();
    if (m < 2 || n <= 0)
        return kFitBadInput;
    CMathVector vertices(3 * m);
    if (InitPolyline(cloud, vertices) != kFitOk)
        return kFitBadInput;
    const CMathMatrix X(cloud);
    CMathVector r(3 * n), delta(3 * m);
    CMathMatrix J(3 * n, 3 * m);
    for (int step = 0; step < 30; ++step) {
        // The nearest segments are chosen anew in each step, so a point can change its segment as
        // the vertices move.
        PolylineResiduals(X, vertices, r, J);
        if (J.SolveLeastSquares(&r, &delta) != 0)
            return kFitNoSolution;
        for (int k = 0; k < 3 * m; ++k)
            vertices.data[k] += delta.data[k];
        // Compares the squared length of the step, so the loop ends once the vertices together
        // move by no more than 1e-3. Running through all 30 steps is not treated as a failure.
        if (delta.SquaredNorm() <= 1e-6)
            break;
    }
    if (!AllFinite(vertices.data, 3 * m))
        return kFitNoSolution;
    for (int k = 0; k < m; ++k)
        result.AddNewPoint(static_cast<float>(vertices.data[3 * k]), static_cast<float>(vertices.data[3 * k + 1]),
                           static_cast<float>(vertices.data[3 * k + 2]));
    return kFitOk;
}

// ---- circle and sphere ---------------------------------------------------------

int CRegMathCore::CircleSphereResiduals(int type, const CMathMatrix& X, const double* params, CMathVector& r) const
{
    // Type 1 is the circle with two coordinates, type 2 the sphere with three. params holds the
    // radius first and then the centre.
    if (type != 1 && type != 2)
        return kFitBadInput;
    const int dim = type + 1;
    const int n = X.rows;
    for (int i = 0; i < n; ++i) {
        double w[3] = {0.0, 0.0, 0.0};
        double delta = 0.0;
        for (int k = 0; k < dim; ++k) {
            w[k] = X.data[i + k * n] - params[1 + k];
            delta += w[k] * w[k];
        }
        delta = std::sqrt(delta);
        // The vector from the nearest point of the circle or sphere to the data point. With radius
        // 2 about the origin, (3, 4) has delta = 5 and the residual 3 * (3, 4) / 5 = (1.8, 2.4). A
        // point on the centre has no direction and contributes zero.
        for (int k = 0; k < dim; ++k)
            r.data[dim * i + k] = delta > 0.0 ? (delta - params[0]) * w[k] / delta : 0.0;
    }
    return 0;
}

int CRegMathCore::CircleSphereJacobian(int type, const CMathMatrix& X, const double* params, CMathMatrix& J) const
{
    if (type != 1 && type != 2)
        return kFitBadInput;
    const int dim = type + 1;
    const int n = X.rows;
    const size_t rows = static_cast<size_t>(J.rows);
    for (int i = 0; i < n; ++i) {
        double e[3] = {0.0, 0.0, 0.0};
        double delta = 0.0;
        for (int k = 0; k < dim; ++k) {
            e[k] = X.data[i + k * n] - params[1 + k];
            delta += e[k] * e[k];
        }
        delta = std::sqrt(delta);
        // Model point c + ρ e: d/dρ = e, d/dc = I - ρ/δ (I - e eᵀ).
        const double f = delta > 0.0 ? params[0] / delta : 0.0;
        // At the centre e and f are both zero, which leaves the radius column zero and the
        // identity for the centre and avoids a division by zero.
        for (int k = 0; k < dim; ++k)
            e[k] = delta > 0.0 ? e[k] / delta : 0.0;
        for (int row = 0; row < dim; ++row) {
            const size_t rr = static_cast<size_t>(dim * i + row);
            J.data[rr] = e[row];
            for (int col = 0; col < dim; ++col) {
                const double id = row == col ? 1.0 : 0.0;
                // Column 0 belongs to the radius, the following ones to the centre. For the point
                // (3, 4), centre at the origin and radius 2: e = (0.6, 0.8), f = 0.4, so the entry
                // for x by the centre's x is 1 - 0.4 * (1 - 0.36) = 0.744.
                J.data[rr + static_cast<size_t>(1 + col) * rows] = id - f * (id - e[row] * e[col]);
            }
        }
    }
    return 0;
}

// Starts from the centroid and refines by Gauss-Newton on the normal equations. It needs as many
// points as parameters, 3 for a circle and 4 for a sphere. params is written on success alone, so
// its initial content has no influence.
int CRegMathCore::FitCircleOrSphere(int type, const CMathMatrix& X, double* params) const
{
    if (type != 1 && type != 2)
        return kFitBadInput;
    const int dim = type + 1;
    const int np = dim + 1;
    const int n = X.rows;
    if (n < np)
        return kFitBadInput;
    double prm[4] = {0.0, 0.0, 0.0, 0.0};
    for (int k = 0; k < dim; ++k) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += X.data[i + k * n];
        prm[1 + k] = sum / n;
    }
    double ms = 0.0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < dim; ++k) {
            const double d = X.data[i + k * n] - prm[1 + k];
            ms += d * d;
        }
    // The starting radius is the root mean square distance from the centroid.
    prm[0] = std::sqrt(ms / n);

    CMathVector r(dim * n);
    CMathMatrix J(dim * n, np);
    for (int step = 0; step < 100; ++step) {
        CircleSphereResiduals(type, X, prm, r);
        CircleSphereJacobian(type, X, prm, J);
        CMathMatrix N(np, np);
        N.MultiplyTransposed(&J, &J);
        CMathVector g(np);
        g.MultiplyTransposed(&J, &r);
        // The solution replaces g, which from here on is the parameter step and no longer the
        // right-hand side.
        if (N.SolveLinearSystem(&g) != 0)
            return kFitNoSolution;
        for (int k = 0; k < np; ++k)
            prm[k] += g.data[k];
        // The squared step of 1e-8 corresponds to a change of 1e-4. When the limit of 100 steps is
        // reached, the last finite parameters are accepted.
        if (g.SquaredNorm() <= 1e-8)
            break;
    }
    if (!AllFinite(prm, np))
        return kFitNoSolution;
    // The iteration does not constrain the radius, so its sign is dropped before it is returned.
    prm[0] = std::fabs(prm[0]);
    for (int k = 0; k < np; ++k)
        params[k] = prm[k];
    return kFitOk;
}

int CRegMathCore::FitSphereToPoints(const CObjPointCloud& cloud, double centre[3], double& radius) const
{
    const CMathMatrix X(cloud);
    double prm[4];
    const int code = FitCircleOrSphere(2, X, prm);
    if (code != kFitOk)
        return code;
    radius = prm[0];
    for (int k = 0; k < 3; ++k)
        centre[k] = prm[1 + k];
    return kFitOk;
}

// The sphere residuals of CircleSphereResiduals for plain arrays: here the points are stored as x,
// y, z triples instead of by columns.
void CRegMathCore::SphereResiduals(int n, const double* points, const double params[4], double* r) const
{
    for (int i = 0; i < n; ++i) {
        const double w[3] = {points[3 * i] - params[1], points[3 * i + 1] - params[2], points[3 * i + 2] - params[3]};
        const double delta = std::sqrt(DotProduct(w, w));
        for (int k = 0; k < 3; ++k)
            r[3 * i + k] = delta > 0.0 ? (delta - params[0]) * w[k] / delta : 0.0;
    }
}

// J is stored by rows with four entries each, radius first, so point i fills 12 values from index
// 12 i. FitSphereFromFixedStart reads it in that layout.
void CRegMathCore::SphereJacobian(int n, const double* points, const double params[4], double* J) const
{
    for (int i = 0; i < n; ++i) {
        double e[3] = {points[3 * i] - params[1], points[3 * i + 1] - params[2], points[3 * i + 2] - params[3]};
        const double delta = std::sqrt(DotProduct(e, e));
        const double f = delta > 0.0 ? params[0] / delta : 0.0;
        for (double& v : e)
            v = delta > 0.0 ? v / delta : 0.0;
        for (int row = 0; row < 3; ++row) {
            double* out = J + 4 * (3 * i + row);
            out[0] = e[row];
            for (int col = 0; col < 3; ++col) {
                const double id = row == col ? 1.0 : 0.0;
                out[1 + col] = id - f * (id - e[row] * e[col]);
            }
        }
    }
}

// Unlike FitSphereToPoints this starts from constant parameters, solves each step with GMRES and
// reports kFitNotConverged when the step limit is reached.
int CRegMathCore::FitSphereFromFixedStart(const CObjPointCloud& cloud, double centre[3], float& radius) const
{
    const int n = cloud.GetNumPoints();
    if (n < 4)
        return kFitBadInput;
    std::vector<double> points(static_cast<size_t>(3 * n)), r(static_cast<size_t>(3 * n)),
        J(static_cast<size_t>(12 * n));
    for (int i = 0; i < n; ++i) {
        const CORVAPoint* p = cloud.GetPoint(i);
        points[static_cast<size_t>(3 * i)] = p->x;
        points[static_cast<size_t>(3 * i + 1)] = p->y;
        points[static_cast<size_t>(3 * i + 2)] = p->z;
    }
    // Radius first, then the centre. The values do not depend on the cloud, so how many steps are
    // needed varies with where the cloud lies.
    double prm[4] = {1.5, 0.3, -0.2, 0.4};
    double N[4][4], g[4], delta[4];
    double* rows[4] = {N[0], N[1], N[2], N[3]};
    // Without a limit a cloud the iteration cannot fit would loop for ever.
    constexpr int kMaxSteps = 100;
    bool converged = false;
    for (int step = 0; step < kMaxSteps && !converged; ++step) {
        SphereResiduals(n, points.data(), prm, r.data());
        SphereJacobian(n, points.data(), prm, J.data());
        for (int a = 0; a < 4; ++a) {
            g[a] = 0.0;
            for (int b = 0; b < 4; ++b)
                N[a][b] = 0.0;
        }
        // Accumulates JᵀJ and Jᵀr row by row, which avoids a transposed copy of J.
        for (int row = 0; row < 3 * n; ++row) {
            const double* j = &J[static_cast<size_t>(4 * row)];
            for (int a = 0; a < 4; ++a) {
                g[a] += j[a] * r[static_cast<size_t>(row)];
                for (int b = 0; b < 4; ++b)
                    N[a][b] += j[a] * j[b];
            }
        }
        // Once the gradient's norm is 1e-6 or less, SolveGMRES returns a zero step with success.
        // d2 is then 0 and the loop ends as converged.
        if (SolveGMRES(4, rows, g, delta) != 0)
            return kFitNoSolution;
        double d2 = 0.0;
        for (int k = 0; k < 4; ++k) {
            prm[k] += delta[k];
            d2 += delta[k] * delta[k];
        }
        converged = d2 <= 1e-8;
    }
    if (!converged || !AllFinite(prm, 4))
        return kFitNotConverged;
    radius = static_cast<float>(std::fabs(prm[0]));
    for (int k = 0; k < 3; ++k)
        centre[k] = prm[1 + k];
    return kFitOk;
}

// Fits the plane first, then a circle to the points' coordinates in that plane, and turns the
// centre back into space. The centre and radius minimise distances within the plane; the heights
// above it do not enter.
int CRegMathCore::FitCircle3D(const CObjPointCloud& cloud, double centre[3], double normal[3], double& radius) const
{
    const int n = cloud.GetNumPoints();
    double c[3] = {0.0, 0.0, 0.0}, nrm[3] = {0.0, 0.0, 0.0};
    FitPlaneByEigenvectors(cloud, c, nrm);
    // The plane fit has no return code. The normal was preset to zero, so a zero length here means
    // that the fit failed.
    if (std::sqrt(DotProduct(nrm, nrm)) < 1e-11)
        return kFitBadInput;
    // Frame rows e1, e2, e3 = n.
    double F[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double z2 = nrm[2] * nrm[2];
    // For a normal along z both xy and g are zero and the formulas below would divide by zero; the
    // identity frame already serves.
    if (!(z2 > 0.999999999999 && z2 < 1.000000000001)) {
        const double xy = nrm[0] * nrm[0] + nrm[1] * nrm[1];
        const double h = std::sqrt(nrm[0] * nrm[0] * z2 + nrm[1] * nrm[1] * z2 + xy * xy);
        const double g = std::sqrt(xy);
        // e1 and e2 are unit vectors perpendicular to the normal and to each other. For the normal
        // (1, 0, 0): xy = 1 and h = g = 1, so e1 = (0, 0, -1) and e2 = (0, 1, 0).
        F[0][0] = nrm[0] * nrm[2] / h;
        F[0][1] = nrm[1] * nrm[2] / h;
        F[0][2] = -xy / h;
        F[1][0] = -nrm[1] / g;
        F[1][1] = nrm[0] / g;
        F[1][2] = 0.0;
        for (int k = 0; k < 3; ++k)
            F[2][k] = nrm[k];
    }
    // The third column is not filled, since the circle fit reads two coordinates per point.
    CMathMatrix X(n, 3);
    for (int i = 0; i < n; ++i) {
        const CORVAPoint* p = cloud.GetPoint(i);
        const double q[3] = {p->x, p->y, p->z};
        X.data[i] = DotProduct(F[0], q);
        X.data[i + n] = DotProduct(F[1], q);
    }
    double prm[3];
    const int code = FitCircleOrSphere(1, X, prm);
    if (code != kFitOk)
        return code;
    // The points were not centred, so the plane's height along the normal is that of the centroid.
    const double local[3] = {prm[1], prm[2], DotProduct(F[2], c)};
    for (int k = 0; k < 3; ++k) {
        // The frame's rows are orthonormal, so its transpose takes the local centre back to world
        // coordinates.
        centre[k] = F[0][k] * local[0] + F[1][k] * local[1] + F[2][k] * local[2];
        normal[k] = nrm[k];
    }
    radius = prm[0];
    return kFitOk;
}

// ---- ellipse -------------------------------------------------------------------

int CRegMathCore::ClosestPointOnEllipse(double a, double b, const double p[2], double out[2]) const
{
    // Written as negations so that NaN is refused as well as zero and negative axes.
    if (!(a > 0.0) || !(b > 0.0))
        return kFitBadInput;
    // Start: the mean of the radial projection on p's side and of the
    // projection parallel to the minor axis (the nearer vertex beyond ±a).
    double radial[2] = {0.0, p[1] < 0.0 ? -b : b};
    // Scaling p by this value puts it on the ellipse along its own ray. At the centre the value is
    // 0 and the preset end of the minor axis stands.
    const double scale = std::sqrt(p[0] * p[0] / (a * a) + p[1] * p[1] / (b * b));
    if (scale > 0.0) {
        radial[0] = p[0] / scale;
        radial[1] = p[1] / scale;
    }
    double parallel[2];
    if (std::fabs(p[0]) >= a) {
        parallel[0] = p[0] < 0.0 ? -a : a;
        parallel[1] = 0.0;
    } else {
        parallel[0] = p[0];
        parallel[1] = (p[1] < 0.0 ? -b : b) * std::sqrt(1.0 - p[0] * p[0] / (a * a));
    }
    // With a = 5, b = 3 and p = (3, 0) the radial point is (5, 0) and the parallel one (3, 2.4),
    // so the iteration starts at (4, 1.2). That is off the major axis, along which the second
    // equation below holds anywhere.
    double x = 0.5 * (radial[0] + parallel[0]);
    double y = 0.5 * (radial[1] + parallel[1]);
    const double a2 = a * a, b2 = b * b;
    CMathMatrix M(2, 2);
    CMathVector f(2);
    for (int step = 0; step < 10; ++step) {
        // Two conditions for the foot: it lies on the ellipse, and p minus the foot is parallel to
        // the normal there. Both are negated, so the solution of the linear system is the step to
        // add. M holds their derivatives by columns.
        f.data[0] = -(b2 * x * x + a2 * y * y - a2 * b2);
        f.data[1] = -(b2 * x * (p[1] - y) - a2 * y * (p[0] - x));
        M.data[0] = 2.0 * b2 * x;
        M.data[2] = 2.0 * a2 * y;
        M.data[1] = b2 * (p[1] - y) + a2 * y;
        M.data[3] = -b2 * x - a2 * (p[0] - x);
        // A singular matrix ends the iteration and the point reached so far is used. Otherwise the
        // ten steps run without a convergence test.
        if (M.SolveLinearSystem(&f) != 0)
            break;
        x += f.data[0];
        y += f.data[1];
    }
    if (!std::isfinite(x) || !std::isfinite(y))
        return kFitNoSolution;
    out[0] = x;
    out[1] = y;
    return kFitOk;
}

namespace {

// Foot of q on the ellipse params (cx, cy, a, b, angle) in world and local
// coordinates.
bool EllipseFoot(const CRegMathCore& core, const double q[2], const double prm[5], double world[2], double local[2])
{
    // Turns the point by minus the angle into the ellipse's own axes, finds the foot there and
    // turns it back. local is handed out as well because the Jacobian needs the foot in those
    // axes.
    const double c = std::cos(prm[4]), s = std::sin(prm[4]);
    const double d[2] = {q[0] - prm[0], q[1] - prm[1]};
    const double p[2] = {c * d[0] + s * d[1], -s * d[0] + c * d[1]};
    if (core.ClosestPointOnEllipse(prm[2], prm[3], p, local) != 0)
        return false;
    world[0] = prm[0] + c * local[0] - s * local[1];
    world[1] = prm[1] + s * local[0] + c * local[1];
    return true;
}

}   // namespace

// Writes two residuals per point and stops at the first point without a foot, so r is partly
// filled when the result is not 0.
int CRegMathCore::EllipseResiduals(const CMathMatrix& X, const double params[5], CMathVector& r) const
{
    const int n = X.rows;
    for (int i = 0; i < n; ++i) {
        const double q[2] = {X.data[i], X.data[i + n]};
        double world[2], local[2];
        if (!EllipseFoot(*this, q, params, world, local))
            return kFitNoSolution;
        r.data[2 * i] = q[0] - world[0];
        r.data[2 * i + 1] = q[1] - world[1];
    }
    return 0;
}

int CRegMathCore::EllipseJacobian(const CMathMatrix& X, const double params[5], CMathMatrix& J) const
{
    const int n = X.rows;
    const size_t rows = static_cast<size_t>(J.rows);
    const double c = std::cos(params[4]), s = std::sin(params[4]);
    for (int i = 0; i < n; ++i) {
        const double q[2] = {X.data[i], X.data[i + n]};
        double world[2], local[2];
        if (!EllipseFoot(*this, q, params, world, local))
            return kFitNoSolution;
        // Ellipse point c + R (a cos θ, b sin θ) at the foot's θ, its
        // derivative projected onto the unit normal there: the tangential
        // part of the residual is zero at the foot, and the normal part is
        // the point's distance, whose derivative this is.
        const double ct = local[0] / params[2], st = local[1] / params[3];
        // Derivatives of the ellipse point at fixed θ, in the order centre x, centre y, a, b,
        // angle.
        const double cols[5][2] = {{1.0, 0.0},
                                   {0.0, 1.0},
                                   {c * ct, s * ct},
                                   {-s * st, c * st},
                                   {-s * local[0] - c * local[1], c * local[0] - s * local[1]}};
        // The gradient of x²/a² + y²/b² at the foot, turned to world axes, gives the direction of
        // the normal.
        const double gx = local[0] / (params[2] * params[2]), gy = local[1] / (params[3] * params[3]);
        double nrm[2] = {c * gx - s * gy, s * gx + c * gy};
        const double nl = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1]);
        if (nl > 0.0) {
            nrm[0] /= nl;
            nrm[1] /= nl;
        }
        // Replaces each derivative by its part along the normal. At angle 0 with the foot at (a,
        // 0) the normal is (1, 0): centre x and a keep the derivative (1, 0), while centre y, b
        // and the angle drop to zero.
        for (int k = 0; k < 5; ++k) {
            const double along = nl > 0.0 ? nrm[0] * cols[k][0] + nrm[1] * cols[k][1] : 0.0;
            J.data[static_cast<size_t>(2 * i) + static_cast<size_t>(k) * rows] = nl > 0.0 ? along * nrm[0] : cols[k][0];
            J.data[static_cast<size_t>(2 * i + 1) + static_cast<size_t>(k) * rows] = nl > 0.0 ? along * nrm[1]
                                                                                              : cols[k][1];
        }
    }
    return 0;
}

// Keeps a >= b, which the start in ClosestPointOnEllipse assumes when it treats b as the minor
// axis. For example a = 1, b = 3 and angle 0.2 become 3, 1 and about -1.371. Returns whether an
// exchange took place; equal axes are left alone.
bool CRegMathCore::ExchangeEllipseAxes(double params[5]) const
{
    if (!(params[2] < params[3]))
        return false;
    const double t = params[2];
    params[2] = params[3];
    params[3] = t;
    // The major axis turns by a right angle; at angle 0 it turns to +π/2
    // (otherwise the exchanged axes would describe another ellipse).
    if (params[4] > 0.0)
        params[4] -= kHalfPiF;
    else
        params[4] += kHalfPiF;
    return true;
}

// Gauss-Newton over centre, axes and angle, starting from a circle about the centroid. Of type
// just the value 1 is accepted. params is written at the end, after success.
int CRegMathCore::FitEllipse2D(int type, const CMathMatrix& X, double params[5]) const
{
    if (type != 1)
        return kFitBadInput;
    const int n = X.rows;
    if (n < 5)
        return kFitBadInput;
    double prm[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < n; ++i) {
        prm[0] += X.data[i];
        prm[1] += X.data[i + n];
    }
    prm[0] /= n;
    prm[1] /= n;
    double ms = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = X.data[i] - prm[0], dy = X.data[i + n] - prm[1];
        ms += dx * dx + dy * dy;
    }
    // Both axes start as the root mean square distance from the centroid, with angle 0. Coinciding
    // points give 0 and are refused, since the foot search needs positive axes.
    prm[2] = prm[3] = std::sqrt(ms / n);
    if (!(prm[2] > 0.0))
        return kFitBadInput;

    CMathVector r(2 * n), delta(5);
    CMathMatrix J(2 * n, 5);
    // There is no convergence test, so a fit that succeeds runs through all 40 steps.
    for (int step = 0; step < 40; ++step) {
        if (EllipseResiduals(X, prm, r) != 0 || EllipseJacobian(X, prm, J) != 0)
            return kFitNoSolution;
        // On the starting circle the angle has no effect and its column of J is zero, so the
        // solver has to cope with a rank-deficient matrix. Normal equations would be singular in
        // the first step.
        if (J.SolveLeastSquares(&r, &delta) != 0)
            return kFitNoSolution;
        for (int k = 0; k < 5; ++k)
            prm[k] += delta.data[k];
        // A full step can carry an axis past zero. The sign does not change the ellipse, so the
        // magnitude is kept, and an axis of exactly zero ends the fit.
        prm[2] = std::fabs(prm[2]);
        prm[3] = std::fabs(prm[3]);
        if (!(prm[2] > 0.0) || !(prm[3] > 0.0) || !AllFinite(prm, 5))
            return kFitNoSolution;
        ExchangeEllipseAxes(prm);
    }
    for (int k = 0; k < 5; ++k)
        params[k] = prm[k];
    return kFitOk;
}

// Works like FitCircle3D, but takes the frame from GetRotationToZ. The returned angle is measured
// in that rotated frame, so it has a meaning in space just together with the same rotation.
int CRegMathCore::FitEllipse3D(const CObjPointCloud& cloud, double centre[3], double normal[3], double& a, double& b,
                               double& angle) const
{
    const int n = cloud.GetNumPoints();
    double c[3] = {0.0, 0.0, 0.0}, nrm[3] = {0.0, 0.0, 0.0};
    FitPlaneByEigenvectors(cloud, c, nrm);
    CMathMatrix R(3, 3);
    if (GetRotationToZ(nrm, R) != 0)
        return kFitBadInput;
    CMathMatrix X(n, 3);
    double zSum = 0.0;
    for (int i = 0; i < n; ++i) {
        const CORVAPoint* p = cloud.GetPoint(i);
        const double q[3] = {p->x, p->y, p->z};
        for (int row = 0; row < 3; ++row) {
            double v = 0.0;
            for (int k = 0; k < 3; ++k)
                v += R.data[row + 3 * k] * q[k];
            // R is stored by columns, so row + 3 k picks its row. The third coordinate is not read
            // by the ellipse fit and serves for the height below.
            X.data[i + row * n] = v;
        }
        zSum += X.data[i + 2 * n];
    }
    double prm[5];
    const int code = FitEllipse2D(1, X, prm);
    if (code != kFitOk)
        return code;
    // The centre gets the mean height of the points along the normal. n cannot be zero here
    // because FitEllipse2D has already refused fewer than five points.
    const double local[3] = {prm[0], prm[1], zSum / n};
    // Back with Rᵀ.
    for (int k = 0; k < 3; ++k) {
        centre[k] = R.data[0 + 3 * k] * local[0] + R.data[1 + 3 * k] * local[1] + R.data[2 + 3 * k] * local[2];
        normal[k] = nrm[k];
    }
    a = prm[2];
    b = prm[3];
    angle = prm[4];
    return kFitOk;
}
