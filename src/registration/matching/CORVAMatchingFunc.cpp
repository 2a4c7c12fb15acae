/*
 * Adjusts the rigid motions of several parts at once so that their paired points meet, by
 * Gauss-Newton steps with part 0 held fixed. Every other part has six parameters, three shifts and
 * then three angles, each of which can be locked by a bit. AdjustPartTransforms alternates between
 * solving the normal equations and rebuilding them at the new parameters. The equations hold only
 * the free parameters, packed without gaps in part order, and the offsets, AddBlock, AddGradient
 * and the update of theta must all follow this same packing.
 */
#include "registration/matching/CORVAMatchingFunc.h"

#include <cmath>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "fitting/CMultiDiffCheck.h"

namespace {

// Counts the free parameters of a part. Bits 0 to 2 lock the shifts and bits 3 to 5 the angles;
// higher bits are ignored. For 56, binary 111000, the result is 3.
int ClearBits(uint8_t bits)
{
    int clear = 0;
    for (int k = 0; k < 6; ++k)
        if (!(bits & (1u << k)))
            ++clear;
    return clear;
}

// p' = Rz·Ry·Rx·p + t with the part's parameters (float32, as the system).
void MovePoints(const CMathFloatVector& points, const float* theta, float* out)
{
    const int n = points.length / 3;
    // Null parameters stand for the fixed part 0, whose points are copied unchanged.
    if (!theta) {
        for (int i = 0; i < 3 * n; ++i)
            out[i] = points.data[i];
        return;
    }
    CMathFloatMatrix R(3, 3);
    R.SetRotationXYZ(theta[3], theta[4], theta[5]);
    const float* r = R.data;
    for (int i = 0; i < n; ++i) {
        const float* p = points.data + 3 * i;
        // The matrix data is read column by column, so row k takes the entries k, k + 3 and k + 6.
        for (int k = 0; k < 3; ++k)
            out[3 * i + k] = r[k] * p[0] + r[k + 3] * p[1] + r[k + 6] * p[2] + theta[k];
    }
}

}   // namespace

CORVAMatchingFunc::CORVAMatchingFunc() = default;

CORVAMatchingFunc::~CORVAMatchingFunc() = default;

float CORVAMatchingFunc::AdjustPartTransforms(const CStorePtrMatrix<CORVAMatchMatrixElement>& matrix,
                                              CMathFloatVector& parameters, const std::vector<uint8_t>* locks)
{
    CMultiDiffCheck check;
    check.Init(2, 0.0001f, false);
    const int32_t n = matrix.GetRows();
    std::vector<uint8_t> lockList = locks ? *locks : std::vector<uint8_t>(static_cast<size_t>(n), 0);
    // Fits the list to the number of parts: missing entries count as fully free and surplus ones
    // are cut off.
    lockList.resize(static_cast<size_t>(n), 0);
    int u = 0;
    // Starts at 1 because part 0 contributes no unknowns. With three parts and lock bits 56 on
    // part 1, u is 3 + 6 = 9.
    for (int32_t j = 1; j < n; ++j)
        u += ClearBits(lockList[static_cast<size_t>(j)]);

    CMathFloatVector delta(u);
    CMathFloatVector theta(6 * (n - 1));
    CMathFloatMatrix N(u, u);
    CMathFloatVector b(u);
    float m = BuildNormalEquations(matrix, theta, N, b, lockList);
    float rms = std::sqrt(m);
    if (m_bLog && m_pMonitor)
        m_pMonitor->LogFormat("Initial average point distance:   %f\n", static_cast<double>(rms));

    int it = 0;
    for (; it < m_nIterationLimit; ++it) {
        // With every parameter locked there is no system to solve, and the pass below only
        // evaluates the distance again.
        if (u > 0)
            delta.SolveLinearSystem(&N, &b);
        int next = 0;
        // Spreads the packed step over the full parameter list; next advances only on free
        // parameters. In the example of nine unknowns, delta 0 to 2 go to theta 0 to 2, theta 3 to
        // 5 stay as they are, and delta 3 to 8 go to theta 6 to 11.
        for (int32_t j = 1; j < n; ++j) {
            const uint8_t bits = lockList[static_cast<size_t>(j)];
            for (int k = 0; k < 6; ++k)
                if (!(bits & (1u << k)))
                    theta.data[6 * (j - 1) + k] += delta.data[next++];
        }
        // One call serves two purposes: it gives the error of the parameters just updated and the
        // system for the next step.
        m = BuildNormalEquations(matrix, theta, N, b, lockList);
        rms = std::sqrt(m);
        // Copied in each pass, so the caller gets the parameters that belong to the returned
        // distance. They are those of the last step, not of the best one, which is why a caller
        // may want to compare the distance with its starting value.
        parameters.Copy(&theta);
        if (check.Check(rms) == 0)
            break;
    }
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    // A break leaves it at the index of the last step, one less than the steps done: stopping at
    // index 3 adds 4.
    app->m_nMatchingIterations += it < 20 ? it + 1 : it;
    app->m_fMatchingAdjustments += 1.0f;
    return rms;
}

float CORVAMatchingFunc::BuildNormalEquations(const CStorePtrMatrix<CORVAMatchMatrixElement>& matrix,
                                              const CMathFloatVector& theta, CMathFloatMatrix& N, CMathFloatVector& b,
                                              const std::vector<uint8_t>& locks)
{
    const int32_t n = matrix.GetRows();
    auto lockOf = [&](int32_t j) { return j < static_cast<int32_t>(locks.size()) ? locks[static_cast<size_t>(j)] : 0; };
    std::vector<int32_t> offset(static_cast<size_t>(n > 1 ? n : 1), 0);
    // Part 0 has no place in the system; -1 marks that, and its offset is not used below. With
    // four parts and 56 on part 1, the offsets are -1, 0, 3 and 9.
    offset[0] = -1;
    for (int32_t j = 1; j + 1 < n; ++j)
        offset[static_cast<size_t>(j + 1)] = offset[static_cast<size_t>(j)] + ClearBits(lockOf(j));
    // Everything below is accumulated, so sums left from the previous step must be cleared first.
    N.SetZero();
    b.SetZero();
    // The gradient g collects +Jᵀd; b = −g at the end.
    float sse = 0.0f;
    long long pairs = 0;
    CMathFloatMatrix block(6, 6);
    CMathFloatVector g6(6);
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t c = 0; c < n; ++c) {
            const CORVAMatchMatrixElement* e = matrix.Get(r, c);
            if (!e)
                continue;
            const int count = e->m_First.length / 3;
            if (count == 0)
                continue;
            const float* thetaR = r > 0 ? theta.data + 6 * (r - 1) : nullptr;
            const float* thetaC = c > 0 ? theta.data + 6 * (c - 1) : nullptr;
            CMathFloatVector d(3 * count);
            sse += ComputeResiduals(e->m_First, thetaC, e->m_Second, thetaR, d);
            // Declared outside the branch because the mixed blocks further down need it together
            // with Jc.
            CMathFloatMatrix Jr(3 * count, 6);
            if (r > 0) {
                ComputeJacobian(e->m_Second, thetaR, Jr);
                // The residual is moved first minus moved second, so its derivative by the row
                // part's parameters is -Jr. That gives the minus sign here and in the mixed
                // blocks, while in Jr'Jr the two signs cancel.
                g6.MultiplyTransposed(&Jr, &d, -1.0f);
                AddGradient(offset[static_cast<size_t>(r)], g6, lockOf(r), b);
                block.MultiplyTransposed(&Jr, &Jr, 1.0f);
                AddBlock(offset[static_cast<size_t>(r)], offset[static_cast<size_t>(r)], block, lockOf(r), lockOf(r),
                         N);
            }
            if (c > 0) {
                CMathFloatMatrix Jc(3 * count, 6);
                ComputeJacobian(e->m_First, thetaC, Jc);
                g6.MultiplyTransposed(&Jc, &d, 1.0f);
                AddGradient(offset[static_cast<size_t>(c)], g6, lockOf(c), b);
                block.MultiplyTransposed(&Jc, &Jc, 1.0f);
                AddBlock(offset[static_cast<size_t>(c)], offset[static_cast<size_t>(c)], block, lockOf(c), lockOf(c),
                         N);
                if (r > 0) {
                    block.MultiplyTransposed(&Jr, &Jc, -1.0f);
                    AddBlock(offset[static_cast<size_t>(r)], offset[static_cast<size_t>(c)], block, lockOf(r),
                             lockOf(c), N);
                    // The transposed twin of the block before it, so N is filled on both sides of
                    // the diagonal.
                    block.MultiplyTransposed(&Jc, &Jr, -1.0f);
                    AddBlock(offset[static_cast<size_t>(c)], offset[static_cast<size_t>(r)], block, lockOf(c),
                             lockOf(r), N);
                }
            }
            pairs += count;
        }
    }
    b.Negate();
    // Mean squared distance per point pair, not per coordinate; its root is the average distance
    // that is logged. Without pairs the result is 0, which avoids a division by zero.
    return pairs > 0 ? sse / static_cast<float>(pairs) : 0.0f;
}

float CORVAMatchingFunc::ComputeResiduals(const CMathFloatVector& first, const float* firstParameters,
                                          const CMathFloatVector& second, const float* secondParameters,
                                          CMathFloatVector& residuals)
{
    const int count = first.length / 3;
    // Both buffers are sized by the first list, so the second must have the same length, and
    // residuals needs room for three values per pair.
    std::vector<float> a(static_cast<size_t>(3 * count)), s(static_cast<size_t>(3 * count));
    MovePoints(first, firstParameters, a.data());
    MovePoints(second, secondParameters, s.data());
    float sum = 0.0f;
    for (int i = 0; i < 3 * count; ++i) {
        const float d = a[static_cast<size_t>(i)] - s[static_cast<size_t>(i)];
        residuals.data[i] = d;
        sum += d * d;
    }
    return sum;
}

// Derivatives of the moved points by the six parameters, taken at the current angles from the
// unmoved coordinates. The matrix is stored column by column with three rows per point, so the y
// coordinate of point 2 is row 7.
void CORVAMatchingFunc::ComputeJacobian(const CMathFloatVector& points, const float* parameters, CMathFloatMatrix& J)
{
    const float zero[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    const float* theta = parameters ? parameters : zero;
    const float ca = std::cos(theta[3]), sa = std::sin(theta[3]);
    const float cb = std::cos(theta[4]), sb = std::sin(theta[4]);
    const float cc = std::cos(theta[5]), sc = std::sin(theta[5]);
    // Row-major 3 × 3 factors and their derivatives by the angle.
    const float Rx[9] = {1, 0, 0, 0, ca, -sa, 0, sa, ca};
    const float dRx[9] = {0, 0, 0, 0, -sa, -ca, 0, ca, -sa};
    const float Ry[9] = {cb, 0, sb, 0, 1, 0, -sb, 0, cb};
    const float dRy[9] = {-sb, 0, cb, 0, 0, 0, -cb, 0, -sb};
    const float Rz[9] = {cc, -sc, 0, sc, cc, 0, 0, 0, 1};
    const float dRz[9] = {-sc, -cc, 0, cc, -sc, 0, 0, 0, 0};
    auto mul = [](const float* A, const float* B, float* C) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                C[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
    };
    float t[9], D3[9], D4[9], D5[9];
    // The rotation is Rz Ry Rx, as in MovePoints. Its derivative by one angle is the same product
    // with that factor replaced by its derivative, in the same order. At zero angles, D3 turns the
    // point (0, 1, 0) into (0, 0, 1).
    mul(Ry, dRx, t);
    mul(Rz, t, D3);
    mul(dRy, Rx, t);
    mul(Rz, t, D4);
    mul(Ry, Rx, t);
    mul(dRz, t, D5);
    const int rows = J.rows;
    const int count = points.length / 3;
    for (int i = 0; i < count; ++i) {
        const float* p = points.data + 3 * i;
        for (int k = 0; k < 3; ++k) {
            const int row = 3 * i + k;
            // A shift moves each point by the same amount, so these three columns form a unit
            // matrix for every point.
            for (int col = 0; col < 3; ++col)
                J.data[row + col * rows] = col == k ? 1.0f : 0.0f;
            J.data[row + 3 * rows] = D3[3 * k] * p[0] + D3[3 * k + 1] * p[1] + D3[3 * k + 2] * p[2];
            J.data[row + 4 * rows] = D4[3 * k] * p[0] + D4[3 * k + 1] * p[1] + D4[3 * k + 2] * p[2];
            J.data[row + 5 * rows] = D5[3 * k] * p[0] + D5[3 * k + 1] * p[1] + D5[3 * k + 2] * p[2];
        }
    }
}

// Adds a 6 x 6 block to the packed system, leaving out locked rows and columns. The target indices
// a and o advance only on free parameters: with row bits 7, row 3 of the block lands at rowOffset
// itself. It adds and does not assign, because several elements can involve the same part.
void CORVAMatchingFunc::AddBlock(int32_t rowOffset, int32_t columnOffset, const CMathFloatMatrix& M, uint8_t rowBits,
                                 uint8_t columnBits, CMathFloatMatrix& N)
{
    int32_t a = rowOffset;
    for (int k = 0; k < 6; ++k) {
        if (rowBits & (1u << k))
            continue;
        int32_t o = columnOffset;
        for (int l = 0; l < 6; ++l) {
            if (columnBits & (1u << l))
                continue;
            N.data[a + o * N.rows] += M.data[k + l * M.rows];
            ++o;
        }
        ++a;
    }
}

void CORVAMatchingFunc::AddGradient(int32_t offset, const CMathFloatVector& g, uint8_t bits, CMathFloatVector& b)
{
    // Packs the gradient as AddBlock packs its rows, so that each entry of b belongs to the
    // matching row of N.
    int32_t o = offset;
    for (int k = 0; k < 6; ++k) {
        if (bits & (1u << k))
            continue;
        b.data[o++] += g.data[k];
    }
}
