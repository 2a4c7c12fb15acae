#include "core/SymmetricEigen3.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvena::core {
namespace {

void Cross(const double* a, const double* b, double* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The cubic's terms: the mean q of the eigenvalues, the scale p of their
// spread and the angle phi (0 to pi / 3), from which the largest eigenvalue
// is q + 2 p cos(phi) and the smallest q + 2 p cos(phi + 2 pi / 3). False,
// with q, when A is not finite or a multiple of the identity.
bool CubicTerms(const double A[3][3], double& q, double& p, double& phi)
{
    q = (A[0][0] + A[1][1] + A[2][2]) / 3.0;
    const double off = A[0][1] * A[0][1] + A[0][2] * A[0][2] + A[1][2] * A[1][2];
    const double p2 = (A[0][0] - q) * (A[0][0] - q) + (A[1][1] - q) * (A[1][1] - q) + (A[2][2] - q) * (A[2][2] - q) +
                      2.0 * off;
    if (!std::isfinite(p2) || !std::isfinite(q) || !(p2 > 0.0))
        return false;
    p = std::sqrt(p2 / 6.0);
    double B[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            B[i][j] = (A[i][j] - (i == j ? q : 0.0)) / p;
    const double det = B[0][0] * (B[1][1] * B[2][2] - B[1][2] * B[2][1]) -
                       B[0][1] * (B[1][0] * B[2][2] - B[1][2] * B[2][0]) +
                       B[0][2] * (B[1][0] * B[2][1] - B[1][1] * B[2][0]);
    phi = std::acos(std::clamp(det / 2.0, -1.0, 1.0)) / 3.0;
    return true;
}

double LargestOfCubic(double q, double p, double phi) { return q + 2.0 * p * std::cos(phi); }

double SmallestOfCubic(double q, double p, double phi)
{
    return q + 2.0 * p * std::cos(phi + 2.0 * std::numbers::pi / 3.0);
}

}   // namespace

bool SymmetricEigenvalues3(const double A[3][3], double& smallest, double& middle, double& largest)
{
    double q = 0.0, p = 0.0, phi = 0.0;
    const bool spread = CubicTerms(A, q, p, phi);
    smallest = middle = largest = q;
    if (!spread)
        return false;
    largest = LargestOfCubic(q, p, phi);
    smallest = SmallestOfCubic(q, p, phi);
    middle = 3.0 * q - largest - smallest;
    return true;
}

bool NullVector3(const double M[3][3], double* out, double minSquaredLength)
{
    double c[3][3];
    Cross(M[0], M[1], c[0]);
    Cross(M[0], M[2], c[1]);
    Cross(M[1], M[2], c[2]);
    int best = 0;
    double bestSq = Dot(c[0], c[0]);
    for (int i = 1; i < 3; ++i) {
        const double sq = Dot(c[i], c[i]);
        if (sq > bestSq) {
            bestSq = sq;
            best = i;
        }
    }
    if (!(bestSq > minSquaredLength))
        return false;
    const double len = std::sqrt(bestSq);
    for (int k = 0; k < 3; ++k)
        out[k] = c[best][k] / len;
    return true;
}

void SmallestEigenvector3(const double A[3][3], double* v)
{
    double scale = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            scale = std::max(scale, std::fabs(A[i][j]));
    v[0] = 0.0;
    v[1] = 0.0;
    v[2] = 1.0;
    if (!(scale > 0.0) || !std::isfinite(scale))
        return;
    // Scaled to entries of at most 1, so that one absolute threshold tells a
    // rank-2 shifted matrix from one whose two eigenvalues coincide.
    double B[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            B[i][j] = A[i][j] / scale;
    // The largest eigenvalue is only needed when the smallest is repeated.
    double q = 0.0, p = 0.0, phi = 0.0;
    if (!CubicTerms(B, q, p, phi))
        return;
    const double smallest = SmallestOfCubic(q, p, phi);
    constexpr double rankTwo = 1e-24;
    const auto shifted = [&](double lambda, double M[3][3]) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                M[i][j] = B[i][j] - (i == j ? lambda : 0.0);
    };
    double M[3][3];
    shifted(smallest, M);
    if (NullVector3(M, v, rankTwo))
        return;
    double axis[3];
    shifted(LargestOfCubic(q, p, phi), M);
    if (!NullVector3(M, axis, rankTwo))
        return;
    // Perpendicular to the line direction: cross with the coordinate axis
    // least aligned with it.
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(axis[i]) < std::fabs(axis[k]))
            k = i;
    double e[3] = {0.0, 0.0, 0.0};
    e[k] = 1.0;
    Cross(axis, e, v);
    const double len = std::sqrt(Dot(v, v));
    for (int i = 0; i < 3; ++i)
        v[i] /= len;
}

}   // namespace orvena::core
