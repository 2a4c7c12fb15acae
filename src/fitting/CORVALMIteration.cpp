/*
 * Fits model parameters to weighted data one damped step at a time. Each step adds damping to the
 * curvature matrix, solves it for a parameter change, evaluates the model at the trial parameters
 * and keeps them only if χ² falls. Gradient, trial and last accepted χ² stay in the object between
 * calls, while the curvature stays in the caller's alpha, so neither alpha nor the flags may
 * change during a fit. A negative λ must come first and λ = 0 last, which ends the fit.
 */
#include "fitting/CORVALMIteration.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/CORVAMonitor.h"

namespace {

constexpr float kStartLambda = 0.001f;
constexpr float kLambdaFactor = 10.0f;

}   // namespace

CORVALMIteration::CORVALMIteration(const Model* model) : m_pModel(model) {}

CORVALMIteration::~CORVALMIteration() = default;

int CORVALMIteration::Step(const float* const* data, const float* sigma, int n, int components, float* a,
                           const int* flags, int ma, float** covar, float** alpha, float& chisq, float& lambda)
{
    if (!m_pModel || ma < 0)
        return kFailed;
    if (lambda < 0.0f) {
        // The buffers get this size once, but EvaluateModel recounts the flags at each call, so a
        // flag switched on in mid-fit would overrun them.
        m_nFit = static_cast<int>(std::count_if(flags, flags + ma, [](int f) { return f != 0; }));
        m_vTrial.assign(a, a + ma);
        m_vBeta.assign(static_cast<size_t>(m_nFit), 0.0f);
        m_vStep.assign(static_cast<size_t>(m_nFit), 0.0f);
        lambda = kStartLambda;
        if (EvaluateModel(data, sigma, n, components, a, flags, ma, alpha, m_vBeta.data(), chisq) != kOk)
            return kFailed;
        m_fPreviousChisq = chisq;
        m_bActive = true;
    }
    if (!m_bActive)
        return kFailed;

    const int mfit = m_nFit;
    for (int j = 0; j < mfit; ++j) {
        std::copy_n(alpha[j], mfit, covar[j]);
        // Damping scales the diagonal: with λ = 0.001 an entry of 4 becomes 4.004. A larger λ
        // gives a shorter step.
        covar[j][j] = alpha[j][j] * (1.0f + lambda);
        // The solver overwrites its right-hand side, so it works on a copy; a rejected step needs
        // the gradient again.
        m_vStep[j] = m_vBeta[j];
    }
    std::vector<float*> rhs(static_cast<size_t>(mfit));
    for (int j = 0; j < mfit; ++j)
        rhs[j] = &m_vStep[j];
    const int solved = GaussJordan(covar, mfit, rhs.data(), 1);

    // With λ = 0 the diagonal was left undamped, so covar now holds the plain inverse of the
    // curvature.
    if (lambda == 0.0f) {
        if (solved != kOk)
            for (int j = 0; j < mfit; ++j)
                std::fill_n(covar[j], mfit, 0.0f);
        ExpandCovariance(covar, ma, flags, mfit);
        ExpandCovariance(alpha, ma, flags, mfit);
        m_bActive = false;
        m_vTrial.clear();
        m_vBeta.clear();
        m_vStep.clear();
        return solved;
    }
    if (solved != kOk) {
        lambda *= kLambdaFactor;
        chisq = m_fPreviousChisq;
        return kFailed;
    }

    for (int j = 0, l = 0; j < ma; ++j)
        m_vTrial[j] = flags[j] ? a[j] + m_vStep[l++] : a[j];
    // The trial's curvature goes to covar and its gradient to the step vector.
    if (EvaluateModel(data, sigma, n, components, m_vTrial.data(), flags, ma, covar, m_vStep.data(), chisq) != kOk) {
        lambda *= kLambdaFactor;
        chisq = m_fPreviousChisq;
        return kFailed;
    }
    // A χ² that is equal or not a number fails this test, so the old parameters stay.
    if (chisq < m_fPreviousChisq) {
        lambda /= kLambdaFactor;
        m_fPreviousChisq = chisq;
        for (int j = 0; j < mfit; ++j)
            std::copy_n(covar[j], mfit, alpha[j]);
        // The trial's curvature and gradient become the current ones, which spares the next call
        // an evaluation at a.
        m_vBeta = m_vStep;
        std::copy_n(m_vTrial.data(), ma, a);
    } else {
        lambda *= kLambdaFactor;
        chisq = m_fPreviousChisq;
    }
    return kOk;
}

// Gauss–Jordan elimination in place, building the inverse in the columns it clears. For n = 0 it
// succeeds without touching anything.
int CORVALMIteration::GaussJordan(float** A, int n, float** B, int m)
{
    std::vector<int> rowOf(static_cast<size_t>(std::max(n, 0)));
    std::vector<int> columnOf(static_cast<size_t>(std::max(n, 0)));
    std::vector<char> used(static_cast<size_t>(std::max(n, 0)), 0);
    for (int i = 0; i < n; ++i) {
        // Full pivoting: the largest entry among unused rows and columns; a
        // later entry of equal size replaces an earlier one.
        float largest = 0.0f;
        int row = -1, column = -1;
        for (int j = 0; j < n; ++j) {
            if (used[j])
                continue;
            for (int k = 0; k < n; ++k)
                if (!used[k] && std::fabs(A[j][k]) >= largest) {
                    largest = std::fabs(A[j][k]);
                    row = j;
                    column = k;
                }
        }
        // The column stays -1 when the remaining entries are all NaN, since no comparison with NaN
        // holds.
        if (column < 0 || A[row][column] == 0.0f) {
            if (m_pMonitor)
                m_pMonitor->LogString("gaussj: Singular Matrix\n");
            return kFailed;
        }
        used[column] = 1;
        // Swapping rows brings the pivot onto the diagonal. The matching column swap is only
        // recorded, and is made up for at the end.
        if (row != column) {
            std::swap_ranges(A[row], A[row] + n, A[column]);
            std::swap_ranges(B[row], B[row] + m, B[column]);
        }
        rowOf[i] = row;
        columnOf[i] = column;
        const float inverse = 1.0f / A[column][column];
        // Setting the pivot to 1 before scaling leaves its reciprocal here, the inverse's own
        // entry.
        A[column][column] = 1.0f;
        for (int l = 0; l < n; ++l)
            A[column][l] *= inverse;
        for (int l = 0; l < m; ++l)
            B[column][l] *= inverse;
        for (int r = 0; r < n; ++r) {
            if (r == column)
                continue;
            const float factor = A[r][column];
            A[r][column] = 0.0f;
            for (int l = 0; l < n; ++l)
                A[r][l] -= A[column][l] * factor;
            for (int l = 0; l < m; ++l)
                B[r][l] -= B[column][l] * factor;
        }
    }
    // The recorded interchanges are undone on the columns in reverse order; another order would
    // scramble the inverse.
    for (int l = n - 1; l >= 0; --l)
        if (rowOf[l] != columnOf[l])
            for (int k = 0; k < n; ++k)
                std::swap(A[k][rowOf[l]], A[k][columnOf[l]]);
    return kOk;
}

void CORVALMIteration::ExpandCovariance(float** matrix, int ma, const int* flags, int mfit)
{
    for (int i = mfit; i < ma; ++i)
        for (int j = 0; j <= i; ++j)
            matrix[i][j] = matrix[j][i] = 0.0f;
    int k = mfit - 1;
    // Going from the last parameter down moves each compact row and column before its place is
    // needed. With flags 1, 0, 1, compact index 1 moves to 2 and the zeros land at 1.
    for (int j = ma - 1; j >= 0; --j) {
        if (!flags[j])
            continue;
        for (int i = 0; i < ma; ++i)
            std::swap(matrix[i][k], matrix[i][j]);
        for (int i = 0; i < ma; ++i)
            std::swap(matrix[k][i], matrix[j][i]);
        --k;
    }
}

int CORVALMIteration::EvaluateModel(const float* const* data, const float* sigma, int n, int components, const float* a,
                                    const int* flags, int ma, float** alpha, float* beta, float& chisq)
{
    if (!m_pModel)
        return kFailed;
    components = std::clamp(components, 1, 3);
    std::vector<int> varied;
    for (int j = 0; j < ma; ++j)
        if (flags[j])
            varied.push_back(j);
    const int mfit = static_cast<int>(varied.size());
    for (int j = 0; j < mfit; ++j) {
        std::fill_n(alpha[j], mfit, 0.0f);
        beta[j] = 0.0f;
    }
    m_vResiduals.assign(static_cast<size_t>(components), 0.0f);
    m_vDerivatives.assign(static_cast<size_t>(components) * static_cast<size_t>(std::max(ma, 0)), 0.0f);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Written so that a NaN is refused too. chisq is then untouched, but alpha and beta may
        // hold partial sums.
        if (!(sigma[i] > 0.0f))
            return kFailed;
        const float weight = static_cast<float>(1.0 / (static_cast<double>(sigma[i]) * sigma[i]));
        m_pModel->Evaluate(data[i], components, a, ma, m_vResiduals.data(), m_vDerivatives.data());
        for (int k = 0; k < components; ++k) {
            const float r = m_vResiduals[k];
            const float* dr = m_vDerivatives.data() + static_cast<size_t>(k) * ma;
            for (int j = 0; j < mfit; ++j) {
                const float wd = weight * dr[varied[j]];
                // Only the lower triangle is summed here; the loop after the data rows mirrors it.
                for (int l = 0; l <= j; ++l)
                    alpha[j][l] += wd * dr[varied[l]];
                // The minus sign makes the solved step one to add: for r = 3 - a at a = 1 with σ =
                // 1, r is 2 and its derivative -1, so alpha = 1, beta = 2, and the undamped step 2
                // reaches a = 3.
                beta[j] -= wd * r;
            }
            sum += weight * r * r;
        }
    }
    for (int j = 1; j < mfit; ++j)
        for (int l = 0; l < j; ++l)
            alpha[l][j] = alpha[j][l];
    chisq = sum;
    return kOk;
}
