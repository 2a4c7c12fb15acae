// The older cylinder fitter's algebraic quadric fit by Taubin's method (G.
// Taubin, "Estimation of planar curves, surfaces and nonplanar space curves
// defined by implicit equations", 1991) with its generalised eigensolver,
// the display of a quadric, and the self-tests.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAQTrafo.h"
#include "core/Lapack.h"
#include "fitting/CCalcFitCylinderOld.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "pointcloud/CORVARandom.h"

namespace {

// Ten is the count of monomials of degree at most two in x, y and z: 1 constant, 3 linear, 6
// quadratic. Their order is shared: Monomials builds M and N in it, the eigensolver returns its
// coefficients in it, and QuadricValue evaluates in it, so a change of order has to be made in
// both functions at once.
constexpr int kQuadricTerms = 10;

// v = (1, x, y, z, x², xy, xz, y², yz, z²) and its gradient (10 x 3,
// column-major: the derivatives by x, then y, then z).
void Monomials(float x, float y, float z, float* v, float* g)
{
    const float m[kQuadricTerms] = {1.0f, x, y, z, x * x, x * y, x * z, y * y, y * z, z * z};
    std::copy(m, m + kQuadricTerms, v);
    const float dx[kQuadricTerms] = {0, 1, 0, 0, 2 * x, y, z, 0, 0, 0};
    const float dy[kQuadricTerms] = {0, 0, 1, 0, 0, x, 0, 2 * y, z, 0};
    const float dz[kQuadricTerms] = {0, 0, 0, 1, 0, 0, x, 0, y, 2 * z};
    std::copy(dx, dx + kQuadricTerms, g);
    std::copy(dy, dy + kQuadricTerms, g + kQuadricTerms);
    std::copy(dz, dz + kQuadricTerms, g + 2 * kQuadricTerms);
}

// Mirrors the lower triangle of a column-major n x n matrix into the upper.
void MirrorLower(float* A, int n)
{
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i)
            A[j + i * n] = A[i + j * n];
}

// Value of the quadric with the ten coefficients at p.
double QuadricValue(const float* a, const double* p)
{
    const double x = p[0], y = p[1], z = p[2];
    const double m[kQuadricTerms] = {1.0, x, y, z, x * x, x * y, x * z, y * y, y * z, z * z};
    double s = 0.0;
    for (int k = 0; k < kQuadricTerms; ++k)
        s += a[k] * m[k];
    return s;
}

}   // namespace

// Looks for the coefficients a that minimise aᵀMa / aᵀNa, the mean squared value of the quadric
// over its mean squared gradient at the points. M collects the products of the monomials, N those
// of their gradients. The outcome is the displayed surface; the return value is -1 on every path,
// also after a successful solve.
int CCalcFitCylinderOld::FitQuadricTaubin(const CObjPtCloud& cloud)
{
    m_pMonitor->LogString("Taubin's method\n");
    const int n = cloud.GetNumPoints();
    if (n <= 4)
        return -1;
    std::vector<float> M(kQuadricTerms * kQuadricTerms, 0.0f), N(kQuadricTerms * kQuadricTerms, 0.0f);
    const int ten = kQuadricTerms, three = 3, one = 1;
    // alpha turns the sums over the points into means, so the size of the entries doesn't grow
    // with the number of points. beta = 1 makes ssyrk add to N instead of replacing it.
    const float alpha = 1.0f / static_cast<float>(n), beta = 1.0f;
    float v[kQuadricTerms], g[3 * kQuadricTerms];
    for (const CORVAPt& p : cloud.m_vPoints) {
        Monomials(p.x, p.y, p.z, v, g);
        // v vᵀ goes into M as a rank-one update, and the three gradient columns go into N in one
        // rank-three update. Both calls write the lower triangle only ("L").
        ssyr_("L", &ten, &alpha, v, &one, M.data(), &ten, 1);
        ssyrk_("L", "N", &ten, &three, &alpha, g, &ten, &beta, N.data(), &ten, 1, 1);
    }
    // The LU factorisation reads M as a full matrix, and PivotedCholesky swaps whole rows and
    // columns of N, so the upper triangles have to be filled before the solver is called.
    MirrorLower(M.data(), kQuadricTerms);
    MirrorLower(N.data(), kQuadricTerms);
    float coefficients[kQuadricTerms];
    if (SolveGeneralizedEigen(M.data(), N.data(), coefficients) == 0)
        ShowQuadricSurface(coefficients, cloud);
    return -1;
}

// Factors a symmetric positive semidefinite matrix as W = L Lᵀ, taking the largest remaining
// diagonal as the next pivot, and returns the number of pivots found. permutation[k] is the index
// in A of row k of W. For A = diag(0, 4, 9) the pivots are 9 and 4: permutation = {2, 1, 0}, L =
// diag(3, 2, 0), rank 2.
int CCalcFitCylinderOld::PivotedCholesky(const float* A, int n, float* L, int* permutation)
{
    // Working copy, permuted in place: W = P·A·Pᵀ.
    std::vector<float> W(A, A + static_cast<size_t>(n) * n);
    // The loops below write only on and under the diagonal, and only for accepted pivots. Callers
    // copy whole columns of L, so the rest must be zero.
    std::fill(L, L + static_cast<size_t>(n) * n, 0.0f);
    for (int k = 0; k < n; ++k)
        permutation[k] = k;
    float largest = 0.0f;
    for (int k = 0; k < n; ++k)
        largest = std::max(largest, W[k + k * n]);
    // Diagonals below this count as the rank's end (single precision).
    const float limit = largest * static_cast<float>(n) * 1.2e-7f;
    int rank = 0;
    for (int k = 0; k < n; ++k) {
        // Remaining diagonal: W(i, i) - Σ L(i, m)².
        int pivot = k;
        float best = -1.0f;
        for (int i = k; i < n; ++i) {
            // W is permuted but never reduced, so what earlier columns already explain is
            // subtracted here each time.
            float d = W[i + i * n];
            for (int m = 0; m < k; ++m)
                d -= L[i + m * n] * L[i + m * n];
            if (d > best) {
                best = d;
                pivot = i;
            }
        }
        // Ends the factorisation at the numerical rank. With n = 10 and a largest diagonal of 1
        // the limit is 1.2e-6. A zero matrix stops at k = 0 and gives rank 0, before any division
        // by lkk.
        if (!(best > limit) || !(largest > 0.0f))
            break;
        // The row and the column are both swapped, which keeps W symmetric. The finished part of L
        // moves along, since its rows must stay matched to those of W for the sums over m.
        if (pivot != k) {
            std::swap(permutation[k], permutation[pivot]);
            for (int c = 0; c < n; ++c)
                std::swap(W[k + c * n], W[pivot + c * n]);
            for (int r = 0; r < n; ++r)
                std::swap(W[r + k * n], W[r + pivot * n]);
            for (int m = 0; m < k; ++m)
                std::swap(L[k + m * n], L[pivot + m * n]);
        }
        const float lkk = std::sqrt(best);
        L[k + k * n] = lkk;
        for (int i = k + 1; i < n; ++i) {
            float s = W[i + k * n];
            // The log spells out which products enter each entry, by their indices in the permuted
            // order and without values.
            m_pMonitor->LogFormat("L(%d,%d) = (", i, k);
            for (int m = 0; m < k; ++m) {
                s -= L[i + m * n] * L[k + m * n];
                m_pMonitor->LogFormat(m == 0 ? "L(%d,%d)*L(%d,%d)" : " + L(%d,%d)*L(%d,%d)", i, m, k, m);
            }
            m_pMonitor->LogFormat(") / (-L(%d,%d))\n", k, k);
            L[i + k * n] = s / lkk;
        }
        ++rank;
    }
    m_pMonitor->LogFormat("Pivoted Cholesky: rank = %d\n", rank);
    return rank;
}

// Solves M a = λ N a for the smallest λ, with both matrices full, column-major and 10 x 10. On
// success it returns 0 and a coefficient vector of length one, whose sign is arbitrary; on -1
// coefficients is left untouched. N from the quadric fit is singular, because the constant term
// has no gradient and its row and column are zero. That is why N is factored by rank and not
// inverted.
int CCalcFitCylinderOld::SolveGeneralizedEigen(const float* M, const float* N, float* coefficients)
{
    // N = G Gᵀ with G = Pᵀ L (10 x r). From M a = λ G Gᵀ a with b = Gᵀ a:
    // a = λ M⁻¹ G b and H b = (1/λ) b for H = Gᵀ M⁻¹ G. The smallest λ is the
    // smallest singular value of K = H⁻¹; a = M⁻¹ G b.
    constexpr int n = kQuadricTerms;
    std::vector<float> L(n * n);
    std::vector<int> permutation(n);
    const int r = PivotedCholesky(N, n, L.data(), permutation.data());
    if (r <= 0) {
        m_pMonitor->LogString("Pivoted Cholesky failed!\n");
        return -1;
    }
    std::vector<float> G(static_cast<size_t>(n) * r, 0.0f);
    // Undoes the pivoting: row k of L belongs to row permutation[k] of N. With permutation[0] = 7
    // the first row of L becomes row 7 of G, and G Gᵀ is N in its own order again.
    for (int j = 0; j < r; ++j)
        for (int k = 0; k < n; ++k)
            G[static_cast<size_t>(permutation[k]) + static_cast<size_t>(j) * n] = L[k + j * n];

    // sgetrf overwrites its matrix with the factors, and M is const, so it works on a copy.
    std::vector<float> LU(M, M + n * n);
    std::vector<int> pivots(n);
    int info = 0;
    sgetrf_(&n, &n, LU.data(), &n, pivots.data(), &info);
    if (info != 0) {
        m_pMonitor->LogString("LU factorization failed!\n");
        return -1;
    }
    std::vector<float> X = G;   // M⁻¹ G
    // Solves M X = G for all r columns at once. X is kept because it serves twice, for H = Gᵀ X
    // and at the end for a = X b.
    sgetrs_("N", &n, &r, LU.data(), &n, pivots.data(), X.data(), &n, &info, 1);
    if (info != 0) {
        m_pMonitor->LogString("Solving1 failed!\n");
        return -1;
    }
    std::vector<float> H(static_cast<size_t>(r) * r);
    const float one = 1.0f, zero = 0.0f;
    sgemm_("T", "N", &r, &r, &n, &one, G.data(), &n, X.data(), &n, &zero, H.data(), &r, 1, 1);
    LogMatrix(H.data(), r, r, r, "  H3");
    // K = H⁻¹ by LU and the identity as right-hand sides.
    std::vector<int> hPivots(r);
    // From here on H holds its LU factors, which is why it is logged before this call.
    sgetrf_(&r, &r, H.data(), &r, hPivots.data(), &info);
    if (info != 0) {
        m_pMonitor->LogString("Solving2 failed!\n");
        return -1;
    }
    std::vector<float> K(static_cast<size_t>(r) * r, 0.0f);
    for (int k = 0; k < r; ++k)
        K[k + k * r] = 1.0f;
    sgetrs_("N", &r, &r, H.data(), &r, hPivots.data(), K.data(), &r, &info, 1);
    if (info != 0) {
        m_pMonitor->LogString("Solving3 failed!\n");
        return -1;
    }
    // For a square r x r matrix sgesvd needs a workspace of at least 5 r. As r is at most 10, 100
    // floats cover it. The right singular vectors aren't asked for ("N"), so vt is only a
    // placeholder.
    std::vector<float> sigma(r), U(static_cast<size_t>(r) * r), work(std::max(100, 6 * r));
    float vt[1];
    const int lwork = static_cast<int>(work.size()), ldvt = 1;
    sgesvd_("A", "N", &r, &r, K.data(), &r, sigma.data(), U.data(), &r, vt, &ldvt, work.data(), &lwork, &info, 1, 1);
    if (info != 0) {
        m_pMonitor->LogString("SVD failed!\n");
        return -1;
    }
    // sgesvd sorts the singular values in descending order, so the last column of U belongs to the
    // smallest. K is symmetric up to rounding, and for a positive definite M its singular vectors
    // are its eigenvectors. For r = 9 the column starts at entry 72.
    const float* b = U.data() + static_cast<size_t>(r - 1) * r;
    LogMatrix(b, r, 1, r, "  U1");
    float a[n];
    const int inc = 1;
    sgemv_("N", &n, &r, &one, X.data(), &n, b, &inc, &zero, a, &inc, 1);
    LogMatrix(a, n, 1, n, "  U2");
    double norm = 0.0;
    for (float x : a)
        norm += double(x) * x;
    norm = std::sqrt(norm);
    // Written as a negation so that a NaN norm is refused along with zero; the second test refuses
    // an infinite one.
    if (!(norm > 0.0) || !std::isfinite(norm)) {
        m_pMonitor->LogString("Solving4 failed!\n");
        return -1;
    }
    // A common factor doesn't change where the quadric is zero, so the vector can be scaled to
    // length one.
    for (int k = 0; k < n; ++k)
        coefficients[k] = static_cast<float>(a[k] / norm);
    return 0;
}

// Writes its intermediate results to the log for comparison by eye and checks nothing itself: the
// logged rank should be 3, and L1*L1' should repeat b. The return value is -1 in every case.
int CCalcFitCylinderOld::TestGeneralizedEigen()
{
    m_pMonitor->LogString("GE TEST CASE: solve a*v=lambda*b*v\n");
    constexpr int n = 5;
    // a: symmetric positive definite; b = B Bᵀ of rank 3.
    const float a[n * n] = {4, 1, 0, 0, 1, 1, 5, 1, 0, 0, 0, 1, 6, 1, 0, 0, 0, 1, 7, 1, 1, 0, 0, 1, 8};
    // Stored by columns: (1, 0, 1, 0, 2), (0, 1, 1, 0, 0) and (1, 0, 0, 2, 1).
    const float B[n * 3] = {1, 0, 1, 0, 2, 0, 1, 1, 0, 0, 1, 0, 0, 2, 1};
    float b[n * n] = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < 3; ++k)
                b[i + j * n] += B[i + k * n] * B[j + k * n];
    LogMatrix(a, n, n, n, "  a");
    LogMatrix(b, n, n, n, "  b");
    float L[n * n];
    int permutation[n];
    // The diagonal of b is 2, 1, 2, 4, 5, so the first pivot is the last row: permutation[0] = 4
    // and L(0,0) = √5 ≈ 2.2361 in the log.
    const int rank = PivotedCholesky(b, n, L, permutation);
    m_pMonitor->LogFormat("  Rank(b) = %d\n", rank);
    LogMatrix(L, n, rank, n, "  L");
    // L1 = Pᵀ L: L1 L1ᵀ gives b back.
    float L1[n * n] = {};
    for (int j = 0; j < rank; ++j)
        for (int k = 0; k < n; ++k)
            L1[permutation[k] + j * n] = L[k + j * n];
    float LLt[n * n] = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < rank; ++k)
                LLt[i + j * n] += L1[i + k * n] * L1[j + k * n];
    LogMatrix(LLt, n, n, n, "  L1*L1'");
    // b·L2 for the lowest pair's vector (10 x 10 solver on the padded pair).
    float A10[100] = {}, B10[100] = {}, v[10];
    // Ones on the diagonal of the padding keep A10 invertible for the LU step. B10 stays zero
    // there, so its rank remains 3 and the last five entries of v come out as zero.
    for (int i = 0; i < 10; ++i)
        A10[i + 10 * i] = 1.0f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            A10[i + 10 * j] = a[i + n * j];
            B10[i + 10 * j] = b[i + n * j];
        }
    if (SolveGeneralizedEigen(A10, B10, v) == 0) {
        float bv[n] = {};
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                bv[i] += b[i + j * n] * v[j];
        LogMatrix(bv, n, 1, n, "  b*L2");
    }
    return -1;
}

// Prints one log line per row from column-major storage. leadingDimension is the distance between
// columns and may exceed rows; lowerOnly ends each row at the diagonal.
void CCalcFitCylinderOld::LogMatrix(const float* values, int rows, int columns, int leadingDimension, const char* title,
                                    bool lowerOnly) const
{
    m_pMonitor->LogFormat("%s\n", title);
    for (int i = 0; i < rows; ++i) {
        std::string line;
        for (int j = 0; j < columns && (!lowerOnly || j <= i); ++j) {
            // The largest float has 39 digits before the point, so tab, sign and four decimals
            // fit.
            char entry[64];
            std::snprintf(entry, sizeof entry, "\t%5.4f", double(values[i + j * leadingDimension]));
            line += entry;
        }
        line += "\n";
        m_pMonitor->LogString(line.c_str());
    }
}

// Casts 10000 rays from the centre of the cloud's bounding box and adds the points where they meet
// the quadric inside the box. A ray can add none, one or two points.
void CCalcFitCylinderOld::SampleQuadricSurface(const float* a, const CObjPtCloud& cloud, CObjPtCloud& surface) const
{
    float box[6];
    cloud.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float c[3] = {0.5f * (box[0] + box[1]), 0.5f * (box[2] + box[3]), 0.5f * (box[4] + box[5])};
    // A fixed seed ahead of the draws, so that each call starts from the same generator state.
    CORVARandom::SeedGenerator(1);
    for (int ray = 0; ray < 10000; ++ray) {
        float d[3], exit[3];
        CORVARandom::DrawDirection(d);
        if (!m_pMathCore->IntersectRayBox(c, d, box[0], box[1], box[2], box[3], box[4], box[5], exit, nullptr))
            continue;
        // The length of the ray inside the box. Below, t is compared with it directly, which
        // relies on d being a unit vector.
        const double reach = std::sqrt(double(exit[0] - c[0]) * (exit[0] - c[0]) +
                                       double(exit[1] - c[1]) * (exit[1] - c[1]) +
                                       double(exit[2] - c[2]) * (exit[2] - c[2]));
        // q(c + t d) = A t² + B t + C, from three values of the quadric.
        const double p0[3] = {c[0], c[1], c[2]};
        const double p1[3] = {c[0] + d[0], c[1] + d[1], c[2] + d[2]};
        const double pm[3] = {c[0] - d[0], c[1] - d[1], c[2] - d[2]};
        const double q0 = QuadricValue(a, p0), q1 = QuadricValue(a, p1), qm = QuadricValue(a, pm);
        // Example: q0 = 1, q1 = 6, qm = 0 give A = 2, B = 3, C = 1, which is 2t² + 3t + 1.
        const double A = 0.5 * (q1 + qm) - q0, B = 0.5 * (q1 - qm), C = q0;
        double roots[2];
        int count = 0;
        // The test is relative, as the scale of q depends on the coordinates. Without it a nearly
        // linear q would be divided by a tiny A.
        if (std::fabs(A) < 1e-12 * (std::fabs(B) + std::fabs(C))) {
            if (B != 0.0)
                roots[count++] = -C / B;
        } else {
            // Continuing the example, disc = 1 and s = -2, so the roots are -1 and -0.5. Giving
            // the square root the sign of B avoids subtracting two nearly equal numbers. s = 0
            // means a double root at 0, already stored, and C / s is skipped.
            const double disc = B * B - 4.0 * A * C;
            if (disc >= 0.0) {
                // The stable pair of roots.
                const double s = -0.5 * (B + std::copysign(std::sqrt(disc), B));
                roots[count++] = s / A;
                if (s != 0.0)
                    roots[count++] = C / s;
            }
        }
        for (int k = 0; k < count; ++k) {
            const double t = roots[k];
            // Drops hits behind the centre or outside the box. The negated form drops a NaN root
            // too.
            if (!(t >= 0.0 && t <= reach))
                continue;
            const float p[3] = {static_cast<float>(c[0] + t * d[0]), static_cast<float>(c[1] + t * d[1]),
                                static_cast<float>(c[2] + t * d[2])};
            surface.AddPoint(CORVAPt::At(p));
        }
    }
    surface.ComputeBoundingBox();
}

void CCalcFitCylinderOld::ShowQuadricSurface(const float* coefficients, const CObjPtCloud& cloud) const
{
    CObjPtCloud surface;
    SampleQuadricSurface(coefficients, cloud, surface);
    // Without an active view the sampled surface is simply discarded.
    if (CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->AddTemporaryCloud(surface, 2, -1, 0);
}

// Takes the angles in radians and hands the rotation over column by column, followed by the
// translation.
void CCalcFitCylinderOld::SetTrafoFromAngles(CORVAQTrafo& trafo, const float* angles, const float* translation) const
{
    CMathFloatMatrix R(3, 3);
    R.SetRotationXYZ(angles[0], angles[1], angles[2]);
    const float* m = R.data;   // column-major
    trafo.SetFromMatrix(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], translation[0], translation[1],
                        translation[2]);
}

// Applies the same rotation once through the matrix ("Old") and once through the CORVAQTrafo
// ("New") and logs both, so that the pairs of lines can be compared. Agreement isn't tested in
// code, and the result is -1 in every case.
int CCalcFitCylinderOld::TestRotations()
{
    constexpr float degree = static_cast<float>(M_PI / 180.0);
    const float sets[2][3] = {{30.0f * degree, -20.0f * degree, 10.0f * degree},
                              {18.0f * degree, -60.0f * degree, -5.0f * degree}};
    // The three unit vectors bring out the columns of the rotation one by one; the fourth point
    // mixes them.
    const float points[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}};
    const float noShift[3] = {0.0f, 0.0f, 0.0f};
    for (const auto& angles : sets) {
        CMathFloatMatrix R(3, 3);
        R.SetRotationXYZ(angles[0], angles[1], angles[2]);
        CORVAQTrafo trafo;
        SetTrafoFromAngles(trafo, angles, noShift);
        for (const auto& p : points) {
            float o[3];
            for (int i = 0; i < 3; ++i)
                o[i] = R.data[i] * p[0] + R.data[i + 3] * p[1] + R.data[i + 6] * p[2];
            double q[3];
            for (int i = 0; i < 3; ++i)
                q[i] = trafo.m_dR[i] * p[0] + trafo.m_dR[i + 3] * p[1] + trafo.m_dR[i + 6] * p[2] +
                       (i == 0   ? trafo.m_dTx
                        : i == 1 ? trafo.m_dTy
                                 : trafo.m_dTz);
            m_pMonitor->LogFormat("Old: (x,y,z) = %f, %f, %f, (xT,yT,zT) = %f, %f, %f\n", double(p[0]), double(p[1]),
                                  double(p[2]), double(o[0]), double(o[1]), double(o[2]));
            m_pMonitor->LogFormat("New: (x,y,z) = %f, %f, %f, (xT,yT,zT) = %f, %f, %f\n", double(p[0]), double(p[1]),
                                  double(p[2]), q[0], q[1], q[2]);
        }
    }
    return -1;
}

// V lies in the plane z = 0, and U stands upright in the plane x = y. U cuts z = 0 from (0.5, 0.5)
// to (1.5, 1.5), and the part up to (1, 1) lies inside V, so the expected log line is
// "INTERSECTION!". The drawing needs a view; the test itself runs without one.
int CCalcFitCylinderOld::TestTriangleIntersection()
{
    const float V[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    const float U[3][3] = {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {1.5f, 1.5f, 0}};
    if (CORVAView* view = orvena::document::ActiveViewOf(*this)) {
        for (int k = 0; k < 3; ++k) {
            view->AddMarkerLine(V[k], V[(k + 1) % 3], 1.0f, 1);
            view->AddMarkerLine(U[k], U[(k + 1) % 3], 1.0f, 2);
        }
    }
    const bool hit = m_pMathCore->IntersectTriangles(V[0], V[1], V[2], U[0], U[1], U[2]);
    m_pMonitor->LogString(hit ? "INTERSECTION!\n" : "NO INTERSECTION!\n");
    return -1;
}
