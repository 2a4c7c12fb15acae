// Levenberg–Marquardt steps with a caller's model, the Gauss–Jordan solver
// and the covariance layout.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "fitting/CORVALMIteration.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

// Square matrix with row pointers, as the class takes them.
struct RowMatrix {
    // The resize pads short input with zeros, so RowMatrix(4) starts as sixteen zeros. It has to
    // come before the row pointers are taken, because it may reallocate the storage. Pass the
    // matrix by reference: a copy's rows would still point into the source's data.
    explicit RowMatrix(int n, std::vector<float> values = {}) : size(n), data(values)
    {
        data.resize(static_cast<size_t>(n) * n, 0.0f);
        for (int i = 0; i < n; ++i)
            rows.push_back(data.data() + static_cast<size_t>(i) * n);
    }
    float& operator()(int i, int j) { return rows[i][j]; }
    int size;
    std::vector<float> data;
    std::vector<float*> rows;
};

// y = a0 · exp(a1 · x) + a2; data rows (x, y, unused). With `wrongSign` the
// derivatives point the wrong way, so every step goes uphill.
class ExponentialModel : public CORVALMIteration::Model {
public:
    explicit ExponentialModel(bool wrongSign = false) : m_sign(wrongSign ? -1.0f : 1.0f) {}
    // Gives the residual y - f(x) in r and its derivative by each parameter in dr, hence the minus
    // signs: at x = 0 with a = (1, -1, 0), e is 1 and dr is (-1, 0, -1). A reversed sign cancels
    // in products of two derivatives and flips only their products with the residual, so the
    // uphill case still has a regular curvature matrix.
    void Evaluate(const float* row, int, const float* a, int ma, float* r, float* dr) const override
    {
        const float e = std::exp(a[1] * row[0]);
        r[0] = row[1] - (a[0] * e + a[2]);
        dr[0] = -m_sign * e;
        dr[1] = -m_sign * a[0] * row[0] * e;
        dr[2] = -m_sign * 1.0f;
        // Parameters past the third do not enter the model. Holding such a parameter changes
        // nothing, while varying it puts a zero row and column into the curvature matrix.
        for (int j = 3; j < ma; ++j)
            dr[j] = 0.0f;
    }

private:
    float m_sign;
};

struct Samples {
    Samples()
    {
        // x runs from 0 to 1.9. The wobble cycles through -0.002, 0 and 0.002, at most a fifth of
        // sigma, so the first y is 2.5 - 0.002 = 2.498.
        for (int i = 0; i < 20; ++i) {
            const float x = 0.1f * i;
            // Exact data of a0 = 2, a1 = -1.5, a2 = 0.5 with a small wobble.
            values.push_back({x, 2.0f * std::exp(-1.5f * x) + 0.5f + 0.002f * ((i % 3) - 1), 0.0f});
            sigma.push_back(0.01f);
        }
        // The row pointers need a second loop: while values still grows, a push_back can
        // reallocate and leave earlier pointers dangling.
        for (auto& v : values)
            rows.push_back(v.data());
    }
    int Count() const { return static_cast<int>(rows.size()); }
    std::vector<std::array<float, 3>> values;
    std::vector<const float*> rows;
    std::vector<float> sigma;
};

TEST(CORVALMIterationTest, GaussJordanInvertsAndSolvesWithFullPivoting)
{
    // The solver works on its arguments alone, so a null model is enough here.
    CORVALMIteration lm(nullptr);
    // The swap matrix needs a pivot off the diagonal at every step.
    RowMatrix A(2, {0, 1, 1, 0});
    std::vector<float> b = {1, 2};
    // The right-hand side is also passed as row pointers. With a single column, each element of b
    // is a row of its own.
    std::vector<float*> B = {&b[0], &b[1]};
    ASSERT_EQ(lm.GaussJordan(A.rows.data(), 2, B.data(), 1), CORVALMIteration::kOk);
    // Both arguments are overwritten, A by its inverse and b by the solution. The swap matrix is
    // its own inverse, so A looks untouched, while b = (1, 2) becomes (2, 1).
    EXPECT_EQ(A.data, (std::vector<float>{0, 1, 1, 0}));
    EXPECT_EQ(b, (std::vector<float>{2, 1}));

    // A general 3 × 3 case with two right-hand sides: A·A⁻¹ = I and A·X = B.
    const std::vector<float> entries = {2, -1, 0.5f, 4, 3, -2, -1, 0.25f, 5};
    RowMatrix M(3, entries);
    std::vector<float> rhs = {1, 0, 2, -1, -3, 4};   // rows of a 3 × 2 matrix
    std::vector<float*> R = {&rhs[0], &rhs[2], &rhs[4]};
    ASSERT_EQ(lm.GaussJordan(M.rows.data(), 3, R.data(), 2), CORVALMIteration::kOk);
    // M now holds the inverse, so the products below need a fresh copy of the original entries.
    RowMatrix O(3, entries);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += O(i, k) * M(k, j);
            EXPECT_NEAR(sum, i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
        }
    // rhs was overwritten by the solution X, so the original right-hand sides are repeated here. X
    // keeps the row-major 3 × 2 layout, which puts X(k, c) at rhs[2 * k + c].
    const std::vector<float> expected = {1, 0, 2, -1, -3, 4};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 2; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += O(i, k) * rhs[2 * k + c];
            EXPECT_NEAR(sum, expected[2 * i + c], 1e-5f);
        }
}

TEST(CORVALMIterationTest, GaussJordanReportsASingularMatrix)
{
    LogCapture log;
    CORVALMIteration lm(nullptr);
    lm.m_pMonitor = log.Monitor();
    // The second row is twice the first. After pivoting on the largest entry, 4, the remaining
    // entry is 1 - 2 · 2 / 4 = 0, so no second pivot exists.
    RowMatrix A(2, {1, 2, 2, 4});
    std::vector<float> b = {1, 2};
    std::vector<float*> B = {&b[0], &b[1]};
    EXPECT_EQ(lm.GaussJordan(A.rows.data(), 2, B.data(), 1), CORVALMIteration::kFailed);
    EXPECT_TRUE(log.Contains("gaussj: Singular Matrix"));
    // Even on failure no division by the zero pivot may leave infinities or NaN in the caller's
    // right-hand side.
    for (float v : b)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(CORVALMIterationTest, LambdaFallsOnEveryImprovementAndTheFitConverges)
{
    Samples s;
    ExponentialModel model;
    CORVALMIteration lm(&model);
    std::vector<float> a = {1.0f, -1.0f, 0.0f, 7.0f};   // a[3] is held
    const std::vector<int> flags = {1, 1, 1, 0};
    RowMatrix covar(4), alpha(4);
    // A negative lambda starts a new fit. Later calls must pass back the same chisq, lambda and
    // matrices, since each step continues from the previous one.
    float chisq = 0.0f, lambda = -1.0f;

    ASSERT_EQ(lm.Step(s.rows.data(), s.sigma.data(), s.Count(), 1, a.data(), flags.data(), 4, covar.rows.data(),
                      alpha.rows.data(), chisq, lambda),
              CORVALMIteration::kOk);
    // Started at 0.001 and divided by 10 for the improvement.
    EXPECT_FLOAT_EQ(lambda, 0.0001f);
    float previous = chisq;
    for (int step = 0; step < 30; ++step) {
        const std::vector<float> before = a;
        const float lambdaBefore = lambda;
        lm.Step(s.rows.data(), s.sigma.data(), s.Count(), 1, a.data(), flags.data(), 4, covar.rows.data(),
                alpha.rows.data(), chisq, lambda);
        // An accepted step has to lower the error strictly; an equal error counts as no
        // improvement. Near the minimum float rounding can stop further gains, so both branches
        // may occur within the thirty steps. A rejected step must restore the parameters and the
        // error exactly, hence the comparisons without tolerance.
        if (chisq < previous) {
            EXPECT_FLOAT_EQ(lambda, lambdaBefore / 10.0f);
        } else {
            EXPECT_FLOAT_EQ(lambda, lambdaBefore * 10.0f);
            EXPECT_EQ(a, before);
            EXPECT_EQ(chisq, previous);
        }
        previous = chisq;
    }
    EXPECT_NEAR(a[0], 2.0f, 0.01f);
    EXPECT_NEAR(a[1], -1.5f, 0.01f);
    EXPECT_NEAR(a[2], 0.5f, 0.01f);
    EXPECT_EQ(a[3], 7.0f);

    // Lambda 0 requests the closing call, which takes no damped step but delivers the covariance
    // for the parameters reached.
    lambda = 0.0f;
    ASSERT_EQ(lm.Step(s.rows.data(), s.sigma.data(), s.Count(), 1, a.data(), flags.data(), 4, covar.rows.data(),
                      alpha.rows.data(), chisq, lambda),
              CORVALMIteration::kOk);
    // covar is the inverse of the curvature matrix on the varied parameters,
    // with zero row and column for the held one.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The products are float values of differing size that largely cancel, so the allowed
            // error grows with the sum of their magnitudes instead of being fixed. The held
            // parameter is the last one, so the varied block sits at indices 0 to 2 in both
            // matrices.
            double sum = 0.0, scale = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += static_cast<double>(alpha(i, k)) * covar(k, j);
                scale += std::fabs(static_cast<double>(alpha(i, k)) * covar(k, j));
            }
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-3 * scale) << i << "," << j;
        }
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(covar(3, k), 0.0f);
        EXPECT_EQ(covar(k, 3), 0.0f);
        EXPECT_EQ(alpha(3, k), 0.0f);
    }
    EXPECT_GT(covar(0, 0), 0.0f);
}

// Each case starts at lambda 0.001 and gains nothing, so lambda goes to 0.01 and then 0.1. With
// nothing varied, the trial equals the start and its error is equal, which is a normal rejected
// step. The singular case reports a failure but raises lambda in the same way.
TEST(CORVALMIterationTest, StepsThatDoNotImproveLeaveTheParametersAndRaiseLambda)
{
    struct Case {
        const char* name;
        bool wrongSign;
        std::vector<int> flags;
        float lambdaAfterFirst;
        int firstResult;
    };
    // Uphill steps; nothing varied (mfit = 0); a parameter the model does not
    // depend on (a zero row and column: singular).
    const Case cases[] = {
        {"uphill", true, {1, 1, 1, 0}, 0.01f, CORVALMIteration::kOk},
        {"nothing varied", false, {0, 0, 0, 0}, 0.01f, CORVALMIteration::kOk},
        {"singular", false, {1, 1, 1, 1}, 0.01f, CORVALMIteration::kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A capture for each case keeps a singular-matrix message from showing up in the next one.
        LogCapture log;
        Samples s;
        ExponentialModel model(c.wrongSign);
        CORVALMIteration lm(&model);
        lm.m_pMonitor = log.Monitor();
        std::vector<float> a = {1.0f, -1.0f, 0.0f, 7.0f};
        const std::vector<float> start = a;
        RowMatrix covar(4), alpha(4);
        float chisq = 0.0f, lambda = -1.0f;
        EXPECT_EQ(lm.Step(s.rows.data(), s.sigma.data(), s.Count(), 1, a.data(), c.flags.data(), 4, covar.rows.data(),
                          alpha.rows.data(), chisq, lambda),
                  c.firstResult);
        // The first call stores the error at the start values even when its step is rejected or
        // fails. Later rejected steps must return exactly this value.
        const float startChisq = chisq;
        EXPECT_FLOAT_EQ(lambda, c.lambdaAfterFirst);
        EXPECT_EQ(a, start);
        // The curvature matrix belongs to the current parameters. As these do not move, a rejected
        // trial must not leave its own matrix behind.
        const std::vector<float> alphaAfterFirst = alpha.data;
        lm.Step(s.rows.data(), s.sigma.data(), s.Count(), 1, a.data(), c.flags.data(), 4, covar.rows.data(),
                alpha.rows.data(), chisq, lambda);
        EXPECT_FLOAT_EQ(lambda, c.lambdaAfterFirst * 10.0f);
        EXPECT_EQ(a, start);
        EXPECT_EQ(chisq, startChisq);
        EXPECT_EQ(alpha.data, alphaAfterFirst);
        // Compares two truth values: the message must appear in the singular case and be absent in
        // the others.
        EXPECT_EQ(log.Contains("gaussj: Singular Matrix"), c.firstResult == CORVALMIteration::kFailed);
        for (float v : a)
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(CORVALMIterationTest, TwoFitsInTurnDoNotShareTheirState)
{
    Samples s;
    ExponentialModel model;
    const std::vector<int> flags = {1, 1, 1, 0};
    // Everything a caller carries between steps comes in by reference; the data, the model and the
    // flags are common to all runs.
    auto run = [&](CORVALMIteration& lm, std::vector<float>& a, RowMatrix& covar, RowMatrix& alpha, float& chisq,
                   float& lambda) {
        lm.Step(s.rows.data(), s.sigma.data(), s.Count(), 1, a.data(), flags.data(), 4, covar.rows.data(),
                alpha.rows.data(), chisq, lambda);
    };
    // One fit alone.
    CORVALMIteration alone(&model);
    std::vector<float> a0 = {1.0f, -1.0f, 0.0f, 0.0f};
    RowMatrix c0(4), al0(4);
    float x0 = 0, l0 = -1;
    for (int i = 0; i < 6; ++i)
        run(alone, a0, c0, al0, x0, l0);
    // The same fit interleaved with another one from a different start.
    CORVALMIteration first(&model), second(&model);
    std::vector<float> a1 = {1.0f, -1.0f, 0.0f, 0.0f}, a2 = {3.0f, -0.5f, 1.0f, 0.0f};
    RowMatrix c1(4), al1(4), c2(4), al2(4);
    float x1 = 0, l1 = -1, x2 = 0, l2 = -1;
    for (int i = 0; i < 6; ++i) {
        run(first, a1, c1, al1, x1, l1);
        // This fit is only there to disturb the first one. If trial parameters or the stored error
        // were shared between objects, its steps would overwrite them between two steps of the
        // first fit.
        run(second, a2, c2, al2, x2, l2);
    }
    // Both runs do the same float operations in the same order, so the results must be identical,
    // not merely close.
    EXPECT_EQ(a1, a0);
    EXPECT_EQ(l1, l0);
    EXPECT_EQ(x1, x0);
}

TEST(CORVALMIterationTest, WithoutAModelOrAStartedFitAStepFails)
{
    Samples s;
    std::vector<float> a = {1.0f, -1.0f, 0.0f, 0.0f};
    const std::vector<int> flags = {1, 1, 1, 0};
    RowMatrix covar(4), alpha(4);
    float chisq = 0.0f, lambda = -1.0f;
    CORVALMIteration noModel(nullptr);
    EXPECT_EQ(noModel.Step(s.rows.data(), s.sigma.data(), s.Count(), 1, a.data(), flags.data(), 4, covar.rows.data(),
                           alpha.rows.data(), chisq, lambda),
              CORVALMIteration::kFailed);
    ExponentialModel model;
    CORVALMIteration notStarted(&model);
    // A positive lambda means continuing, but this object has not seen the negative value that
    // starts a fit, so it has no state to continue from.
    lambda = 0.01f;
    EXPECT_EQ(notStarted.Step(s.rows.data(), s.sigma.data(), s.Count(), 1, a.data(), flags.data(), 4, covar.rows.data(),
                              alpha.rows.data(), chisq, lambda),
              CORVALMIteration::kFailed);
    // Covers both calls above: neither failure may touch the parameters.
    EXPECT_EQ(a, (std::vector<float>{1.0f, -1.0f, 0.0f, 0.0f}));
}

TEST(CORVALMIterationTest, ExpandCovarianceSpreadsTheCompactMatrix)
{
    // Parameters 0 and 2 varied out of 3: the compact 2 × 2 block moves to
    // rows and columns 0 and 2.
    RowMatrix m(3, {1, 2, 0, 3, 4, 0, 0, 0, 0});
    const int flags[] = {1, 0, 1};
    // The last argument is the number of varied parameters. The compact entry 4 at (1, 1) ends at
    // (2, 2) and the 3 at (1, 0) ends at (2, 0), while the row and column of the held parameter
    // become zero.
    CORVALMIteration::ExpandCovariance(m.rows.data(), 3, flags, 2);
    EXPECT_EQ(m.data, (std::vector<float>{1, 0, 2, 0, 0, 0, 3, 0, 4}));
}

}   // namespace
