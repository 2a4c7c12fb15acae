#include "fitting/CORVAFitBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "objects/CORVAObject.h"

namespace {

// One parameter p0 fitted to the x coordinates of the working points with
// residual p0 - x. The Jacobian reports `slope` instead of the true
// derivative 1, so the Gauss-Newton step is (mean x - p0) / slope: slope 1
// converges in one step, 0.6 overshoots with a shrinking oscillation, 0.4
// with a growing one.
class ConstantModel : public CORVAFitBase {
public:
    explicit ConstantModel(double slope = 1.0, int parameters = 1) : m_slope(slope), m_parameters(parameters) {}

    std::unique_ptr<CORVAObject> CreateResultObject(const std::vector<double>&) override { return nullptr; }
    int ComputeStartValues(std::vector<double>& params, const std::vector<bool>& fixed) override
    {
        ++startCalls;
        if (!IsFixed(fixed, 0))
            params[0] = startValue;
        return startStatus;
    }
    int GetParameterCount() const override { return m_parameters; }
    int ComputeJacobian(const std::vector<double>&, const std::vector<bool>& fixed) override
    {
        ++jacobianCalls;
        ClearJacobian(GetPointCount(), CountFreeParameters(fixed));
        if (m_nColumns > 0)
            for (int i = 0; i < m_nRows; ++i)
                m_vJacobian[static_cast<size_t>(i)] = m_slope;
        return jacobianCalls > failJacobianAfter ? -1 : 0;
    }
    int ComputeResiduals(const std::vector<double>& params) override
    {
        PrepareResiduals();
        for (int i = 0; i < GetPointCount(); ++i)
            m_vRhs[static_cast<size_t>(i)] = -(params[0] - m_vPoints[3 * static_cast<size_t>(i)]);
        return 0;
    }
    int GetResidualComponents() const override { return 1; }
    void PrintParameters(const char*, const std::vector<double>&) override {}

    void SetXs(const std::vector<double>& xs)
    {
        m_vPoints.clear();
        for (double x : xs)
            m_vPoints.insert(m_vPoints.end(), {x, 0.0, 0.0});
    }

    int startCalls = 0;
    int jacobianCalls = 0;
    int failJacobianAfter = 1000;
    int startStatus = 0;
    double startValue = 0.0;

private:
    double m_slope;
    int m_parameters;
};

}   // namespace

TEST(CORVAFitBase, GaussNewtonReturnsTheBestEvaluatedIterate)
{
    struct Case {
        const char* name;
        double slope;
        std::vector<double> xs;
        double start;
        double expected;
        int evaluations;
    };
    const double shrink = std::pow(-2.0 / 3.0, 19);
    const Case cases[] = {
        // Converges in one step; the error then stays flat, and three flat
        // quotients stop the loop at the fifth evaluation.
        {"converging", 1.0, {2.0, 4.0}, 0.0, 3.0, 5},
        // One step lands on an exact fit: the stop test answers at once and
        // that iterate, the best, is the result.
        {"exact after one step", 1.0, {3.0, 3.0}, 0.0, 3.0, 2},
        // The error rises at every step: three quotients below the limit stop
        // the loop, and the start remains the best.
        {"diverging", 0.4, {3.0, 3.0}, 2.0, 2.0, 4},
        // The error falls by a third per step and never stops: twenty
        // evaluations, the last evaluated iterate is returned and the
        // parameters of the twentieth step are never evaluated.
        {"twenty steps", 0.6, {3.0, 3.0}, 2.0, 3.0 - shrink, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConstantModel model(c.slope);
        model.SetXs(c.xs);
        std::vector<double> params = {c.start};
        ASSERT_EQ(model.IterateGaussNewton(params, {false}), 0);
        EXPECT_NEAR(params[0], c.expected, 1e-12);
        EXPECT_EQ(model.jacobianCalls, c.evaluations);
    }
}

TEST(CORVAFitBase, GaussNewtonFailureKeepsTheLastIterate)
{
    ConstantModel model(1.0);
    model.SetXs({2.0, 4.0});
    model.failJacobianAfter = 1;
    std::vector<double> params = {0.0};
    EXPECT_EQ(model.IterateGaussNewton(params, {false}), -1);
    // One step was taken before the second Jacobian failed.
    EXPECT_DOUBLE_EQ(params[0], 3.0);

    ConstantModel noPoints;
    std::vector<double> p = {1.0};
    EXPECT_EQ(noPoints.IterateGaussNewton(p, {false}), -1);

    ConstantModel notANumber;
    notANumber.SetXs({1.0, 2.0});
    std::vector<double> nan = {std::nan("")};
    EXPECT_EQ(notANumber.IterateGaussNewton(nan, {false}), -1);
}

TEST(CORVAFitBase, FitPointsChecksTheCountBeforeStartValues)
{
    ConstantModel model(1.0, 3);
    model.SetXs({1.0, 2.0});
    std::vector<double> params(3, 0.0);
    EXPECT_EQ(model.FitPoints(params, false, {false, false, false}), -1);
    EXPECT_EQ(model.startCalls, 0);

    // A failing start is returned unchanged; given start values skip it.
    ConstantModel failing;
    failing.SetXs({1.0, 2.0});
    failing.startStatus = -1;
    std::vector<double> p = {0.0};
    EXPECT_EQ(failing.FitPoints(p, false, {false}), -1);
    p = {10.0};
    EXPECT_EQ(failing.FitPoints(p, true, {false}), 0);
    EXPECT_NEAR(p[0], 1.5, 1e-12);
}

TEST(CORVAFitBase, FixedParametersGetNoColumnAndNoStep)
{
    ConstantModel model;
    std::vector<double> params = {1.0, 2.0, 3.0, 4.0};
    model.ApplyStep(params, {false, true, false, true}, {10.0, 20.0});
    EXPECT_EQ(params, (std::vector<double>{11.0, 2.0, 23.0, 4.0}));

    // The only parameter fixed: no column, the error is evaluated and the
    // value stays.
    ConstantModel held;
    held.SetXs({2.0, 4.0});
    std::vector<double> p = {7.0};
    held.startValue = 99.0;
    ASSERT_EQ(held.FitPoints(p, false, {true}), 0);
    EXPECT_DOUBLE_EQ(p[0], 7.0);
}

TEST(CORVAFitBase, SubsamplingDrawsDistinctPointsRepeatably)
{
    auto make = [](int count) {
        auto model = std::make_unique<ConstantModel>();
        std::vector<double> xs;
        for (int i = 0; i < count; ++i)
            xs.push_back(i);
        model->SetXs(xs);
        return model;
    };
    auto exact = make(CORVAFitBase::MaxIterationPoints);
    const std::vector<double> before = exact->m_vPoints;
    exact->SubsamplePoints(CORVAFitBase::MaxIterationPoints);
    EXPECT_EQ(exact->m_vPoints, before);

    for (int count : {1001, 5000}) {
        auto a = make(count);
        auto b = make(count);
        a->SubsamplePoints(1000);
        b->SubsamplePoints(1000);
        ASSERT_EQ(a->m_vPoints.size(), 3000u);
        EXPECT_EQ(a->m_vPoints, b->m_vPoints);
        std::set<double> xs;
        for (size_t i = 0; i < 1000; ++i) {
            const double x = a->m_vPoints[3 * i];
            EXPECT_GE(x, 0.0);
            EXPECT_LT(x, count);
            EXPECT_EQ(x, std::floor(x));
            xs.insert(x);
        }
        EXPECT_EQ(xs.size(), 1000u) << "a point was drawn twice";
    }
    // The sample depends on the point count (the seed): another count gives
    // another order.
    auto c = make(1002);
    auto d = make(1001);
    c->SubsamplePoints(1000);
    d->SubsamplePoints(1000);
    EXPECT_NE(c->m_vPoints, d->m_vPoints);
}

TEST(CORVAFitBase, ResetFrameRestoresTheInitialFrame)
{
    ConstantModel model;
    model.m_dFrameRotation[1] = 0.5;
    model.m_dFrameTranslation[2] = 3.0;
    model.m_dDirection[0] = 1.0;
    model.m_bKeepDirection = 1;
    model.ResetFrame();
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(model.m_dFrameRotation[k], identity[k]);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(model.m_dFrameTranslation[k], 0.0);
    EXPECT_EQ(model.m_dDirection[2], 1.0);
    EXPECT_EQ(model.m_dDirection[0], 0.0);
    EXPECT_EQ(model.m_bKeepDirection, 0);
}

TEST(CORVAFitBase, LevenbergMarquardtConvergesOnTheSameModel)
{
    ConstantModel model(1.0);
    model.SetXs({1.0, 2.0, 6.0});
    std::vector<double> params = {10.0};
    ASSERT_EQ(model.IterateLevenbergMarquardt(params, {false}), 0);
    EXPECT_NEAR(params[0], 3.0, 1e-4);
}
