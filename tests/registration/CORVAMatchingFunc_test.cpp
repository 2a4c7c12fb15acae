// The adjustment of part transforms: Gauss–Newton steps on pair matrices
// built in code, locks, the stop test, the statistics and the log line.

#include "registration/matching/CORVAMatchingFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/CMathFloatMatrix.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "support/MonitorCapture.h"

namespace {

using Matrix = CStorePtrMatrix<CORVAMatchMatrixElement>;

std::vector<float> RandomPoints(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    std::vector<float> p(static_cast<size_t>(3 * count));
    for (float& v : p)
        v = u(rng);
    return p;
}

// An element whose second points, moved by Rz·Ry·Rx(angles) + t, meet the
// first points: second = R⁻¹ (first − t).
CORVAMatchMatrixElement* Element(const std::vector<float>& first, const float angles[3], const float t[3])
{
    CMathFloatMatrix R(3, 3);
    R.SetRotationXYZ(angles[0], angles[1], angles[2]);
    auto* e = new CORVAMatchMatrixElement;
    const int n = static_cast<int>(first.size() / 3);
    e->m_First = CMathFloatVector(3 * n);
    e->m_Second = CMathFloatVector(3 * n);
    for (int i = 0; i < n; ++i) {
        const float* p = &first[static_cast<size_t>(3 * i)];
        const float d[3] = {p[0] - t[0], p[1] - t[1], p[2] - t[2]};
        for (int k = 0; k < 3; ++k) {
            e->m_First.data[3 * i + k] = p[k];
            // Rᵀ·d: column k of R dotted with d.
            e->m_Second.data[3 * i + k] = R.data[3 * k] * d[0] + R.data[3 * k + 1] * d[1] + R.data[3 * k + 2] * d[2];
        }
    }
    return e;
}

TEST(CORVAMatchingFunc, FindsTheMotionOfTheMovingPart)
{
    struct Case {
        const char* name;
        float angles[3];
        float t[3];
        uint8_t lock;
        float tolerance;
    };
    const Case cases[] = {
        {"pure translation", {0, 0, 0}, {1.0f, -2.0f, 0.5f}, 0, 1e-4f},
        {"turn and shift", {0.05f, -0.03f, 0.08f}, {0.3f, 0.2f, -0.4f}, 0, 1e-3f},
        {"translation with rotations locked", {0, 0, 0}, {-0.7f, 0.1f, 2.0f}, 0x38, 1e-4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m;
        m.Resize(2, 2);
        m.Set(1, 0, Element(RandomPoints(50, 3), c.angles, c.t));
        CORVAMatchingFunc f;
        CMathFloatVector theta(6);
        const std::vector<uint8_t> locks{0, c.lock};
        const float rms = f.AdjustPartTransforms(m, theta, &locks);
        EXPECT_LT(rms, c.tolerance);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(theta.data[k], c.t[k], c.tolerance) << k;
            EXPECT_NEAR(theta.data[3 + k], c.angles[k], c.tolerance) << k;
        }
    }
}

TEST(CORVAMatchingFunc, LockedAnglesStayZeroAndLeaveThreeUnknowns)
{
    const float angles[3] = {0.1f, 0.0f, 0.0f};
    const float t[3] = {1.0f, 0.0f, 0.0f};
    Matrix m;
    m.Resize(2, 2);
    m.Set(1, 0, Element(RandomPoints(30, 5), angles, t));
    CORVAMatchingFunc f;
    const std::vector<uint8_t> locks{0, 56};
    CMathFloatMatrix N(3, 3);
    CMathFloatVector b(3), theta(6);
    f.BuildNormalEquations(m, theta, N, b, locks);
    // Translations only: each pair adds the 3 × 3 identity.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(N.data[i + 3 * j], i == j ? 30.0f : 0.0f);
    CMathFloatVector out(6);
    f.AdjustPartTransforms(m, out, &locks);
    EXPECT_EQ(out.data[3], 0.0f);
    EXPECT_EQ(out.data[4], 0.0f);
    EXPECT_EQ(out.data[5], 0.0f);
}

// Three parts: part 2 paired with part 1 only, part 1 with the fixed part.
TEST(CORVAMatchingFunc, ChainOfThreeParts)
{
    const std::vector<float> p = RandomPoints(40, 9);
    const float a1[3] = {0.02f, 0.0f, -0.04f}, t1[3] = {0.5f, 0.0f, 0.0f};
    Matrix m;
    m.Resize(3, 3);
    m.Set(1, 0, Element(p, a1, t1));
    // Part 2's points meet part 1's points as they are (part 1 unmoved).
    const float zero[3] = {0, 0, 0}, t2[3] = {0.0f, -0.3f, 0.2f};
    CORVAMatchMatrixElement* e = Element(RandomPoints(40, 11), zero, t2);
    m.Set(2, 1, e);
    // Part 1 must move by (a1, t1); part 2 then follows part 1's motion
    // after its own: the residual is zero at the true parameters.
    CORVAMatchingFunc f;
    CMathFloatVector theta(12);
    const float rms = f.AdjustPartTransforms(m, theta, nullptr);
    EXPECT_LT(rms, 1e-3f);
    EXPECT_NEAR(theta.data[0], 0.5f, 1e-3);
    EXPECT_NEAR(theta.data[5], -0.04f, 1e-3);
}

TEST(CORVAMatchingFunc, CoincidingPairsStopAtOnce)
{
    const float zero[3] = {0, 0, 0};
    Matrix m;
    m.Resize(2, 2);
    m.Set(1, 0, Element(RandomPoints(20, 1), zero, zero));
    CORVAApp* app = CORVAApp::GetCurrent();
    const int before = app->m_nMatchingIterations;
    const float count = app->m_fMatchingAdjustments;
    CORVAMatchingFunc f;
    CMathFloatVector theta(6);
    EXPECT_EQ(f.AdjustPartTransforms(m, theta, nullptr), 0.0f);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(theta.data[k], 0.0f);
    // Stopped on pass 0: the total grows by 1.
    EXPECT_EQ(app->m_nMatchingIterations, before + 1);
    EXPECT_EQ(app->m_fMatchingAdjustments, count + 1.0f);
}

TEST(CORVAMatchingFunc, IterationTotalGrowsByStopPassPlusOne)
{
    const float angles[3] = {0.3f, 0.2f, 0.1f}, t[3] = {0.1f, 0.1f, 0.1f};
    struct Case {
        const char* name;
        int limit;
        int growth;
    };
    const Case cases[] = {{"limit 1", 1, 2}, {"limit 3", 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix m;
        m.Resize(2, 2);
        m.Set(1, 0, Element(RandomPoints(20, 2), angles, t));
        CORVAMatchingFunc f;
        f.m_nIterationLimit = c.limit;
        CORVAApp* app = CORVAApp::GetCurrent();
        const int before = app->m_nMatchingIterations;
        CMathFloatVector theta(6);
        f.AdjustPartTransforms(m, theta, nullptr);
        // Ended by a limit below 20 (before the stop test): `it` equals the
        // limit, which counts as a stop on pass `it`.
        EXPECT_EQ(app->m_nMatchingIterations, before + c.growth);
    }
}

TEST(CORVAMatchingFunc, LimitZeroReturnsTheInitialDistanceAndKeepsTheVector)
{
    const float zero[3] = {0, 0, 0}, t[3] = {3.0f, 0.0f, 4.0f};
    Matrix m;
    m.Resize(2, 2);
    m.Set(1, 0, Element(RandomPoints(10, 4), zero, t));
    CORVAMatchingFunc f;
    f.m_nIterationLimit = 0;
    f.m_bLog = true;
    CMathFloatVector theta(6);
    for (int k = 0; k < 6; ++k)
        theta.data[k] = 9.0f;
    orvena::test::MonitorCapture log;
    EXPECT_NEAR(f.AdjustPartTransforms(m, theta, nullptr), 5.0f, 1e-5);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(theta.data[k], 9.0f);
    EXPECT_TRUE(log.Contains("Initial average point distance:   5.000000\n")) << log.Text();
}

TEST(CORVAMatchingFunc, EverythingLockedOrSingularGivesNoStep)
{
    const float zero[3] = {0, 0, 0}, t[3] = {1.0f, 1.0f, 1.0f};
    // All locked: no unknowns.
    Matrix m;
    m.Resize(2, 2);
    m.Set(1, 0, Element(RandomPoints(10, 6), zero, t));
    CORVAMatchingFunc f;
    const std::vector<uint8_t> locks{0, 0x3F};
    CMathFloatVector theta(6);
    EXPECT_NEAR(f.AdjustPartTransforms(m, theta, &locks), std::sqrt(3.0f), 1e-5);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(theta.data[k], 0.0f);
    // Pairs on one line through the origin: the turn about it is free, the
    // matrix singular, the step 0.
    Matrix line;
    line.Resize(2, 2);
    auto* e = new CORVAMatchMatrixElement;
    e->m_First = CMathFloatVector(9);
    e->m_Second = CMathFloatVector(9);
    for (int i = 0; i < 3; ++i) {
        e->m_First.data[3 * i] = float(i) + 1.0f;
        e->m_Second.data[3 * i] = float(i);
    }
    line.Set(1, 0, e);
    CMathFloatVector step(6);
    const float rms = f.AdjustPartTransforms(line, step, nullptr);
    EXPECT_TRUE(std::isfinite(rms));
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(std::isfinite(step.data[k]));
}

}   // namespace
