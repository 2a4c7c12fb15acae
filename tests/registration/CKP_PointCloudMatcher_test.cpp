// The multi-cloud matcher: its rotation and Jacobian, the composition of the
// outer iterations, the Gauss-Newton solve on exact correspondences, the
// outer loop's thresholds, and whole runs on the document (two and three
// shifted bumpy patches) with their undo step, status texts and logging, and
// six patches matched alike on one and sixteen threads.

#include "registration/matchlib/CKP_PointCloudMatcher.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "platform/Services.h"
#include "registration/matchlib/CKP_MatchData.h"
#include "registration/matchlib/CKP_Matrix.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_Vector.h"
#include "support/MatchScans.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::Perturbation;
using orvena::test::ScanPoints;

// ---- small helpers ------------------------------------------------------------

void SetSix(CKP_Vector& v, int offset, const std::array<float, 6>& six)
{
    // Each moved cloud owns six consecutive slots, so offset 0 addresses the first moved cloud and
    // offset 6 the second.
    for (int i = 0; i < 6; ++i)
        v[offset + i] = six[static_cast<size_t>(i)];
}

// T(p) = R p + t of six parameters, with the matcher's rotation.
std::array<float, 3> Apply(CKP_PointCloudMatcher& m, const std::array<float, 6>& six, const std::array<float, 3>& p)
{
    CKP_Matrix R(3, 3);
    // Slots 3, 4 and 5 are the angles about x, y and z; slots 0 to 2 are the translation, which is
    // added after the rotation.
    m.MakeRotation(six[3], six[4], six[5], R);
    std::array<float, 3> q{};
    for (int r = 0; r < 3; ++r)
        q[static_cast<size_t>(r)] = R(r, 0) * p[0] + R(r, 1) * p[1] + R(r, 2) * p[2] + six[static_cast<size_t>(r)];
    return q;
}

// Inverts T without solving a system: the translation is taken off first, then the transpose of R
// is applied, which equals the inverse because R is a rotation. The swapped indices R(0, c), R(1,
// c), R(2, c) are that transpose. Taking off the translation after rotating would give a different
// point.
std::array<float, 3> ApplyInverse(CKP_PointCloudMatcher& m, const std::array<float, 6>& six,
                                  const std::array<float, 3>& p)
{
    CKP_Matrix R(3, 3);
    m.MakeRotation(six[3], six[4], six[5], R);
    std::array<float, 3> q{};
    for (int c = 0; c < 3; ++c)
        q[static_cast<size_t>(c)] = R(0, c) * (p[0] - six[0]) + R(1, c) * (p[1] - six[1]) + R(2, c) * (p[2] - six[2]);
    return q;
}

// The order is kept: entry i of the result is entry i of the input, moved. Comparisons against the
// unmoved patch rely on that pairing.
ScanPoints Perturbed(const ScanPoints& points, const Perturbation& motion)
{
    ScanPoints out;
    out.reserve(points.size());
    for (const auto& p : points)
        out.push_back(motion.Apply(p));
    return out;
}

// Reads the coordinates back as the floats the object returns, in index order, so that two results
// can be compared with == bit for bit.
ScanPoints PointsOf(const CObjPointCloud* cloud)
{
    ScanPoints out;
    for (int i = 0; i < cloud->GetNumPoints(); ++i) {
        std::array<float, 3> p{};
        cloud->GetPoint(i)->GetCoords(p[0], p[1], p[2]);
        out.push_back(p);
    }
    return out;
}

// ---- the parts of the solve -----------------------------------------------------

TEST(CKP_PointCloudMatcher, MakeRotationIsRzRyRx)
{
    CKP_PointCloudMatcher m;
    // The rows with one nonzero angle check the sign and axis of one factor each. Only the last
    // row, with all three angles set, can tell Rz Ry Rx from another order of the product.
    const std::array<float, 3> angles[] = {{0.0f, 0.0f, 0.0f},
                                           {0.3f, 0.0f, 0.0f},
                                           {0.0f, -0.4f, 0.0f},
                                           {0.0f, 0.0f, 1.2f},
                                           {0.2f, -0.7f, 2.5f}};
    for (const auto& a : angles) {
        CKP_Matrix R(3, 3);
        m.MakeRotation(a[0], a[1], a[2], R);
        // The angles are floats, so std::cos and std::sin work in float here and the widening to
        // double adds no accuracy. The tolerance of 1e-6 leaves room for that rounding.
        const double ca = std::cos(a[0]), sa = std::sin(a[0]), cb = std::cos(a[1]), sb = std::sin(a[1]);
        const double cg = std::cos(a[2]), sg = std::sin(a[2]);
        const double Rx[3][3] = {{1, 0, 0}, {0, ca, -sa}, {0, sa, ca}};
        const double Ry[3][3] = {{cb, 0, sb}, {0, 1, 0}, {-sb, 0, cb}};
        const double Rz[3][3] = {{cg, -sg, 0}, {sg, cg, 0}, {0, 0, 1}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                double e = 0.0;
                // Entry (r, c) of the product Rz Ry Rx, written out as a double sum. Rx stands on
                // the right, so a point is turned about x first and about z last.
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        e += Rz[r][i] * Ry[i][j] * Rx[j][c];
                EXPECT_NEAR(R(r, c), e, 1e-6) << r << "," << c;
            }
    }
}

TEST(CKP_PointCloudMatcher, JacobianMatchesFiniteDifferences)
{
    CKP_PointCloudMatcher m;
    // The zero set checks the derivative at the start of a solve, the second one small angles with
    // a translation, and the third angles large enough that a small-angle approximation of the
    // Jacobian would fail.
    const std::array<float, 6> sets[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.5f, -1.0f, 2.0f, 0.1f, -0.2f, 0.3f},
        {0.0f, 0.0f, 0.0f, 1.0f, 0.8f, -2.0f},
    };
    const std::array<float, 3> points[] = {{1.0f, 2.0f, 3.0f}, {-4.0f, 0.5f, 2.0f}, {0.0f, 0.0f, -5.0f}};
    // Points are stored flat: coordinate r of point i is at 3 * i + r. The rows of J follow the
    // same numbering, and its columns follow the order of the six parameters.
    CKP_Vector coords(9);
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < 3; ++r)
            coords[3 * i + r] = points[i][static_cast<size_t>(r)];
    for (const auto& six : sets) {
        CKP_Vector x(6);
        SetSix(x, 0, six);
        CKP_Matrix J(9, 6);
        m.ComputeJacobian(coords, x, J);
        // Central differences have an error that falls with h squared, but float rounding grows as
        // h shrinks. A coordinate near 5 is rounded to steps of about 5e-7, and dividing by 2h =
        // 0.002 turns that into about 2.4e-4, well below the tolerance of 2e-3. A much smaller h
        // would drown the derivative in rounding.
        const float h = 1e-3f;
        for (int c = 0; c < 6; ++c) {
            // Both copies start from the unchanged set, so just parameter c differs between them
            // and the quotient is column c alone.
            std::array<float, 6> plus = six, minus = six;
            plus[static_cast<size_t>(c)] += h;
            minus[static_cast<size_t>(c)] -= h;
            for (int i = 0; i < 3; ++i) {
                const auto a = Apply(m, plus, points[i]);
                const auto b = Apply(m, minus, points[i]);
                for (int r = 0; r < 3; ++r)
                    EXPECT_NEAR(J(3 * i + r, c), (a[static_cast<size_t>(r)] - b[static_cast<size_t>(r)]) / (2 * h),
                                2e-3f)
                        << "column " << c << ", point " << i << ", row " << r;
            }
        }
    }
}

TEST(CKP_PointCloudMatcher, ComposeResultCombinesTheHistoryUpToTheBestIndexIncluded)
{
    // Two moved clouds, three history items; index c combines items 0 ... c.
    CKP_PointCloudMatcher m;
    // Indexed as steps[history item][moved cloud]. Rotations and translations are mixed between
    // the items, so applying them in the wrong order gives a visibly different point.
    const std::array<float, 6> steps[3][2] = {
        {{0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f}, {0.0f, 0.3f, 0.0f, 0.1f, 0.0f, 0.0f}},
        {{0.0f, 0.2f, 0.0f, 0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, -0.1f, 0.0f, 0.0f, -0.3f}},
        {{0.0f, 0.0f, 0.5f, 0.2f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f, 0.2f, 0.0f}},
    };
    // One vector per outer iteration, holding 2 x 6 parameters. The fixed first cloud has no block
    // in it.
    std::vector<std::unique_ptr<CKP_Vector>> history;
    for (const auto& item : steps) {
        auto v = std::make_unique<CKP_Vector>(12);
        SetSix(*v, 0, item[0]);
        SetSix(*v, 6, item[1]);
        history.push_back(std::move(v));
    }
    const std::array<float, 3> probe = {1.0f, -2.0f, 0.5f};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        // Twelve floats per moved cloud: nine for the rotation and three for the translation.
        float result[24];
        m.ComposeResult(2, history, index, result);
        for (int cloud = 0; cloud < 2; ++cloud) {
            // The expected point is carried through the steps one at a time, oldest first. For
            // index 1 it is T1(T0(probe)), so a later step acts on the already moved cloud.
            std::array<float, 3> expect = probe;
            for (int j = 0; j <= index; ++j)
                expect = Apply(m, steps[j][cloud], expect);
            // The rotation lies column by column in T[0] to T[8], the translation in T[9] to
            // T[11]. Row 0 therefore reads T[0], T[3], T[6] and T[9]; reading the block row by row
            // would apply the transposed rotation.
            const float* T = result + 12 * cloud;
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(T[r] * probe[0] + T[3 + r] * probe[1] + T[6 + r] * probe[2] + T[9 + r],
                            expect[static_cast<size_t>(r)], 1e-5f)
                    << "cloud " << cloud + 1 << ", row " << r;
        }
    }
}

// Fixes two conventions the solve depends on: which points CopyPositions takes, and the sign and
// scaling of the pair residual.
TEST(CKP_PointCloudMatcher, PairResidualAndTaggedPositions)
{
    CKP_PointCloudMatcher m;
    CKP_PointCloud cloud(true);
    const float tags[4] = {3, 4, 3, 0};
    for (int i = 0; i < 4; ++i)
        cloud.AddPoint(static_cast<float>(i), 2.0f * static_cast<float>(i), 1.0f)->m_nTag = static_cast<int>(tags[i]);
    // Both vectors have room for all four points, although the tagged copy fills only the first
    // six entries.
    CKP_Vector all(12), tagged(12);
    // With a last argument of 0 every point is copied whatever its tag; with 1 only those tagged
    // 3, here points 0 and 2. The return value is the number of points, not of coordinates.
    EXPECT_EQ(m.CopyPositions(&cloud, all, 0), 4);
    EXPECT_EQ(m.CopyPositions(&cloud, tagged, 1), 2);
    // The chosen points are packed without gaps: entries 3 and 4 are x and y of point 2, which are
    // 2 and 4, and not those of the skipped point 1.
    EXPECT_FLOAT_EQ(tagged[3], 2.0f);
    EXPECT_FLOAT_EQ(tagged[4], 4.0f);

    // Shifted by (1, 0, 0): T_a(A) - B = 0 for A = B - (1, 0, 0).
    CKP_Vector A(6), B(6), residual(6), shift(6);
    // Gives B = (0, 1, 2, 3, 4, 5) and A = (-1, 1, 2, 2, 4, 5): two points that differ by 1 in x.
    for (int i = 0; i < 6; ++i) {
        B[i] = static_cast<float>(i);
        A[i] = B[i] - (i % 3 == 0 ? 1.0f : 0.0f);
    }
    shift[0] = 1.0f;
    EXPECT_FLOAT_EQ(m.ComputePairResidual(A, &shift, B, nullptr, residual), 0.0f);
    // Without a transform both x residuals are -1 and the others 0. Their squares add up to 2, so
    // the result is a sum and is not divided by the two points.
    EXPECT_FLOAT_EQ(m.ComputePairResidual(A, nullptr, B, nullptr, residual), 2.0f);
    // The sign shows the direction of the difference: first set minus second, -1 - 0.
    EXPECT_FLOAT_EQ(residual[0], -1.0f);
    // The sets change places and the shift now belongs to the second one, which shows that each
    // side takes its own transform and that a null transform leaves its side as it is.
    EXPECT_FLOAT_EQ(m.ComputePairResidual(B, nullptr, A, &shift, residual), 0.0f);
}

// Pairs whose foot points are exact images of their samples under known
// transforms: Gauss-Newton recovers the transforms, sequential and circular.
TEST(CKP_PointCloudMatcher, GaussNewtonRecoversExactCorrespondences)
{
    CKP_PointCloudMatcher m;
    // Cloud 0 has all zeros because it is the fixed frame; the solve has no parameters for it.
    const std::array<float, 6> truth[3] = {{0, 0, 0, 0, 0, 0},
                                           {0.2f, -0.1f, 0.05f, 0.02f, -0.01f, 0.03f},
                                           {-0.1f, 0.15f, 0.1f, -0.02f, 0.015f, -0.01f}};
    // A fixed seed gives the same points on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "sequential" : "circular");
        std::vector<std::unique_ptr<CKP_PointCloud>> feet, samples;
        for (int k = 0; k < 3; ++k) {
            feet.push_back(std::make_unique<CKP_PointCloud>(true));
            samples.push_back(std::make_unique<CKP_PointCloud>(true));
            // In sequential mode cloud 0 has no predecessor. Its empty clouds have been added all
            // the same, so the index in both lists stays the cloud number.
            if (k == 0 && mode == 0)
                continue;
            // Cloud k's sample S in its own frame; its foot P on cloud k - 1
            // satisfies T_{k-1}(P) = T_k(S) (cloud 0 is fixed).
            const int previous = k == 0 ? 2 : k - 1;
            for (int j = 0; j < 40; ++j) {
                const std::array<float, 3> s = {coord(random), coord(random), coord(random)};
                // The sample goes into the common frame by its own transform and from there back
                // into the frame of the previous cloud. With the true parameters the residual of
                // the pair is therefore zero up to rounding.
                const auto world = Apply(m, truth[k], s);
                const auto p = ApplyInverse(m, truth[previous], world);
                samples[static_cast<size_t>(k)]->AddPoint(s[0], s[1], s[2])->m_nTag = 3;
                // A sample without a foot point is left out of its pair.
                samples[static_cast<size_t>(k)]->AddPoint(9.0f, 9.0f, 9.0f)->m_nTag = 4;
                // Feet are stored only for samples tagged 3, so foot j belongs to the j-th tagged
                // sample, which is at index 2j in the sample cloud. Each pair has 40 feet and 80
                // samples; pairing them by plain index would match wrong points.
                feet[static_cast<size_t>(k)]->AddPoint(p[0], p[1], p[2]);
            }
        }
        std::vector<CKP_PointCloud*> footList, sampleList;
        for (int k = 0; k < 3; ++k) {
            const bool none = k == 0 && mode == 0;
            // A null entry marks a cloud without a pair and keeps the positions of the others in
            // the list.
            footList.push_back(none ? nullptr : feet[static_cast<size_t>(k)].get());
            sampleList.push_back(none ? nullptr : samples[static_cast<size_t>(k)].get());
        }
        // Two moved clouds with six parameters each; those of cloud k start at 6 * (k - 1).
        CKP_Vector x(12);
        const float d = m.SolveGaussNewton(footList, sampleList, mode, x);
        // Exact correspondences leave nothing but rounding, so the distance has to fall almost to
        // zero. The parameters are compared as well, since a small distance alone does not show
        // that the right motion was found.
        EXPECT_LT(d, 1e-8f);
        for (int k = 1; k < 3; ++k)
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(x[6 * (k - 1) + i], truth[k][static_cast<size_t>(i)], 1e-4f)
                    << "cloud " << k << ", parameter " << i;
    }
}

TEST(CKP_PointCloudMatcher, SingularNormalEquationsGiveAZeroStep)
{
    // Foot points without a tag-3 sample give an empty pair: nothing enters
    // the system, the solve stays at zero.
    CKP_PointCloudMatcher m;
    CKP_PointCloud feet(true), sample(true);
    feet.AddPoint(1.0f, 0.0f, 0.0f);
    // Tag 4 keeps this sample out of the pair, so the one foot point has no partner and
    // contributes no equation.
    sample.AddPoint(0.0f, 0.0f, 0.0f)->m_nTag = 4;
    std::vector<CKP_PointCloud*> footList = {nullptr, &feet};
    std::vector<CKP_PointCloud*> sampleList = {nullptr, &sample};
    CKP_Vector x(6);
    m.SolveGaussNewton(footList, sampleList, 0, x);
    // The comparison is exact: a solver that divided by a zero pivot would leave NaN or infinity
    // here, and NaN fails EXPECT_EQ.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(x[i], 0.0f);
}

// ---- the outer loop ----------------------------------------------------------------

std::unique_ptr<CKP_PointCloud> LibraryCloud(const ScanPoints& points)
{
    auto cloud = std::make_unique<CKP_PointCloud>(true);
    for (const auto& p : points)
        cloud->AddPoint(p[0], p[1], p[2]);
    // The box must be computed after the last point is added, because the hash grid lays out its
    // cells over it.
    cloud->ComputeBoundingBox();
    return cloud;
}

TEST(CKP_PointCloudMatcher, TheThresholdsShrinkToAFifthAtIteration50)
{
    // Matching patches that agree to 1e-5 stop in iteration 0 with their
    // thresholds; noise of 0.02 keeps the distance above it, so all 100
    // iterations run and the thresholds are a fifth at the end.
    struct Case {
        const char* name;
        float noise;
        int iterations;
        float divisor;
        int bestIndexAtMost;
    };
    // The divisor is what the threshold is expected to have shrunk by: 1 when the loop ends in
    // iteration 0, 5 when it runs past iteration 50. The last column bounds the index of the best
    // iteration, which counts from 0.
    const Case cases[] = {{"agreeing", 0.0f, 1, 1.0f, 0}, {"noisy", 0.02f, 100, 5.0f, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per case, so the status texts and the log hold the iterations of this
        // case alone and can be counted.
        orvena::test::ToolDocument td;
        td.CaptureLog();
        ScanPoints a = orvena::test::MakeBumpyPatch(0.0f, 0.0f, 0.0f, 0.0f);
        ScanPoints b = orvena::test::MakeBumpyPatch(0.0f, 0.0f, 0.1f, 0.1f);
        std::mt19937 random(3);
        // With a noise of 0 both limits are equal and each draw adds 0; that case gets its points
        // from the plane below in any event.
        std::uniform_real_distribution<float> noise(-c.noise, c.noise);
        for (auto& p : b)
            p[2] += noise(random);
        if (c.noise == 0.0f) {
            // The same points of a plane: every foot lies on its sample.
            for (auto& p : a)
                p[2] = 0.1f * p[0] + 0.05f * p[1];
            b = a;
        }
        auto cloudA = LibraryCloud(a);
        auto cloudB = LibraryCloud(b);
        CKP_MatchData data(2);
        data.SetCloudSequential(0, cloudA.get(), 500, 4.5f, 10.0f, 5);
        data.SetCloudSequential(1, cloudB.get(), 500, 4.5f, 10.0f, 5);
        // Read before the matching, because the loop shrinks the value inside the data itself.
        // Record 1 is used since record 0 is the fixed cloud of a sequential run.
        const float threshold = data.GetDistanceThreshold(1);
        CKP_PointCloudMatcher m;
        // Twelve floats for the single moved cloud.
        float result[12] = {};
        ASSERT_EQ(m.MatchSequential(&data, result), 0);
        EXPECT_FLOAT_EQ(data.GetDistanceThreshold(1), threshold / c.divisor);
        const auto texts = td.services.status.Texts(0);
        // One status text is written per outer iteration, so the number of texts is the number of
        // iterations. ASSERT also keeps texts.back() from being called on an empty list.
        ASSERT_EQ(static_cast<int>(texts.size()), c.iterations);
        // The status text counts from 1 while the index in the log counts from 0: after 100
        // iterations the text says 100 and the highest index is 99.
        EXPECT_EQ(texts.back(), "Sequential matching: Iteration " + std::to_string(c.iterations));
        const std::string log = td.LogText();
        EXPECT_NE(log.find("*******   Sequential Matching, all clouds at once\n"), std::string::npos);
        EXPECT_NE(log.find("Corresponding Points of Record 2: "), std::string::npos);
        // The log numbers its records from 1. Record 1 is the fixed cloud and looks for no
        // corresponding points in a sequential run.
        EXPECT_EQ(log.find("Corresponding Points of Record 1: "), std::string::npos);
        const auto at = log.find("Best result has Outerloop-index ");
        ASSERT_NE(at, std::string::npos);
        // 32 is the length of the phrase searched for, including its final blank, so stoi starts
        // at the number. A change to the phrase needs a change here.
        const int best = std::stoi(log.substr(at + 32));
        EXPECT_LE(best, c.bestIndexAtMost);
        // One distance per outer iteration; the reported one is the smallest.
        std::vector<double> distances;
        const std::string key = "Resulting average quadratic point distance: ";
        for (auto p = log.find(key); p != std::string::npos; p = log.find(key, p + 1))
            distances.push_back(std::stod(log.substr(p + key.size())));
        ASSERT_EQ(static_cast<int>(distances.size()), c.iterations);
        // Guards the indexing below, which would otherwise read past the end of the distances.
        ASSERT_LT(best, c.iterations);
        // Both sides come from the same parsed list, so the exact comparison is sound. Equal
        // printed distances also pass, whichever of them was chosen.
        EXPECT_EQ(distances[static_cast<size_t>(best)], *std::min_element(distances.begin(), distances.end()));
    }
}

// ---- whole runs on the document ------------------------------------------------------

class MatchCloudsTest : public ::testing::Test {
public:
    // The new object is handed to the document and no test deletes it; the returned pointer is
    // just for looking at it. The box is computed before the object goes in.
    CObjPointCloud* AddCloud(const ScanPoints& points, const std::string& name)
    {
        auto* cloud = new CObjPointCloud(0, 1);
        for (const auto& p : points)
            cloud->AddNewPoint(p[0], p[1], p[2]);
        cloud->ComputeBoundingBox();
        td.doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(name);
        return cloud;
    }
    // Returns the objects themselves in list order. Two equal results therefore mean the same
    // objects in the same order, not merely objects with equal contents.
    std::vector<CORVAObject*> Listed() const
    {
        std::vector<CORVAObject*> out;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            out.push_back(o);
        return out;
    }
    // An object of another class would stay in the result as null, so the size still counts
    // everything with the status "Matched".
    std::vector<CObjPointCloud*> Matched() const
    {
        std::vector<CORVAObject*> found;
        td.doc.GetObjects().CollectByStatus("Matched", found);
        std::vector<CObjPointCloud*> out;
        for (CORVAObject* o : found)
            out.push_back(dynamic_cast<CObjPointCloud*>(o));
        return out;
    }

    // gtest builds a new fixture for each test, so every test begins with its own document, status
    // texts and undo step.
    orvena::test::ToolDocument td;
};

TEST_F(MatchCloudsTest, TwoCloudsSequentialCopyTheFirstUnchangedAndMoveTheSecondHome)
{
    const ScanPoints a = orvena::test::MakeBumpyPatch(0.0f, 0.0f, 0.0f, 0.0f);
    const ScanPoints b = orvena::test::MakeBumpyPatch(2.0f, 1.0f, 0.07f, 0.05f);
    Perturbation motion;
    // A unit vector: 0.36 + 0.64 = 1.
    motion.axis = {0.6f, 0.0f, 0.8f};
    motion.angle = 0.02f;
    // The turn is about the middle of the second patch, 5 from its corner offset (2, 1) in x and
    // y. Points far from the centre thus move by about 0.1 at an angle of 0.02, small enough for
    // the matching to find its correspondences.
    motion.centre = {7.0f, 6.0f, 0.0f};
    motion.translation = {0.15f, -0.1f, 0.08f};
    CObjPointCloud* first = AddCloud(a, "Scan A");
    CObjPointCloud* second = AddCloud(Perturbed(b, motion), "Scan B");
    // The ids are noted before the matching, which takes the sources out of the object list.
    const int firstId = first->GetId(), secondId = second->GetId();
    td.CaptureLog();

    CKP_PointCloudMatcher m;
    // The argument after 10.0f selects the mode: 0 is sequential and 1 is circular.
    ASSERT_EQ(m.MatchClouds({firstId, secondId}, 500, 4.5f, 10.0f, 0, 5), 0);

    const auto matched = Matched();
    ASSERT_EQ(matched.size(), 2u);
    // Still two objects: the copies have taken the place of the sources and were not added beside
    // them.
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(td.doc.GetObjects().FindById(firstId), nullptr);
    EXPECT_EQ(matched[0]->GetName(), "Scan A");
    EXPECT_EQ(matched[1]->GetName(), "Scan B");
    // The first cloud is copied bit for bit, with its box.
    EXPECT_EQ(PointsOf(matched[0]), a);
    float boxA[6], boxCopy[6];
    // The source can still be read although it has left the list, since the undo step can put the
    // same object back.
    first->GetBoundingBox(boxA[0], boxA[1], boxA[2], boxA[3], boxA[4], boxA[5]);
    matched[0]->GetBoundingBox(boxCopy[0], boxCopy[1], boxCopy[2], boxCopy[3], boxCopy[4], boxCopy[5]);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(boxA[i], boxCopy[i]);
    // The second comes back to where it belongs.
    EXPECT_LT(orvena::test::RmsDistance(PointsOf(matched[1]), b), 0.02);
    // The source keeps its displaced points, which shows that the matching worked on copies. It
    // also shows that the motion was large enough for the limit of 0.02 on the copy to mean
    // something.
    EXPECT_GT(orvena::test::RmsDistance(PointsOf(second), b), 0.1);
    float box[6];
    matched[1]->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    // The patch starts at 2 + 0.07 in x and is 10 wide, so the box must have been computed anew
    // from the moved points.
    EXPECT_NEAR(box[0], 2.07f, 0.05f);
    EXPECT_NEAR(box[1], 12.07f, 0.05f);

    const auto texts = td.services.status.Texts(0);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "Calculating iso-surfaces....");
    EXPECT_EQ(texts[1], "Sequential matching: Iteration 1");
    EXPECT_EQ(texts.back(), "Ready");
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Matching");
    // Depth 0 means that each push of the wait cursor was matched by a pop; the maximum shows that
    // it was really pushed in between.
    EXPECT_EQ(td.services.status.WaitCursorDepth(), 0);
    EXPECT_GT(td.services.status.MaxWaitCursorDepth(), 0);
    // Logging is off from the start of the matching to the copies.
    const std::string log = td.LogText();
    EXPECT_NE(log.find("\n***Matching using old matcher\n"), std::string::npos);
    EXPECT_NE(log.find("Matching Time: "), std::string::npos);
    // These lines belong to the steps that run while logging is off, so their absence shows the
    // switch was in force; the next check but one shows it was turned on again.
    EXPECT_EQ(log.find("Cloud 1: "), std::string::npos);
    EXPECT_EQ(log.find("Sequential Matching"), std::string::npos);
    EXPECT_TRUE(GetMonitor()->m_bLogging.load());
}

TEST_F(MatchCloudsTest, UndoRestoresTheSources)
{
    const ScanPoints a = orvena::test::MakeBumpyPatch(0.0f, 0.0f, 0.0f, 0.0f);
    Perturbation motion;
    motion.translation = {0.1f, 0.1f, 0.0f};
    CObjPointCloud* first = AddCloud(a, "Scan A");
    CObjPointCloud* second = AddCloud(Perturbed(orvena::test::MakeBumpyPatch(1.0f, 1.0f, 0.1f, 0.1f), motion),
                                      "Scan B");
    // The displaced coordinates are kept before the matching, so the last check can tell that undo
    // brought them back unchanged.
    const ScanPoints secondPoints = PointsOf(second);
    const std::vector<int> ids = {first->GetId(), second->GetId()};
    CKP_PointCloudMatcher m;
    ASSERT_EQ(m.MatchClouds(ids, 500, 4.5f, 10.0f, 0, 5), 0);
    ASSERT_EQ(Matched().size(), 2u);
    td.doc.m_Undo.Undo();
    EXPECT_TRUE(Matched().empty());
    ASSERT_EQ(td.doc.GetObjects().GetCount(), 2);
    // Pointers are compared, not contents: undo returns the original objects under their old ids
    // and does not build new ones.
    EXPECT_EQ(td.doc.GetObjects().FindById(ids[0]), first);
    EXPECT_EQ(td.doc.GetObjects().FindById(ids[1]), second);
    EXPECT_EQ(PointsOf(second), secondPoints);
}

TEST_F(MatchCloudsTest, ThreeCloudsCircularRecoverTheirKnownMotions)
{
    const ScanPoints truth[3] = {orvena::test::MakeBumpyPatch(0.0f, 0.0f, 0.0f, 0.0f),
                                 orvena::test::MakeBumpyPatch(1.0f, 0.5f, 0.07f, 0.03f),
                                 orvena::test::MakeBumpyPatch(2.0f, -0.5f, 0.13f, 0.11f)};
    Perturbation motions[3];
    motions[1].axis = {0.0f, 0.6f, 0.8f};
    motions[1].angle = 0.015f;
    // Again the middle of the patch: its corner offset (1, 0.5) plus 5 in each direction. For the
    // third patch, (2, -0.5) gives (7, 4.5).
    motions[1].centre = {6.0f, 5.5f, 0.0f};
    motions[1].translation = {-0.12f, 0.1f, 0.05f};
    motions[2].axis = {0.8f, 0.0f, 0.6f};
    motions[2].angle = -0.02f;
    motions[2].centre = {7.0f, 4.5f, 0.0f};
    motions[2].translation = {0.1f, 0.12f, -0.06f};
    std::vector<int> ids;
    // motions[0] stays at its defaults and leaves the first patch as it is, which the exact
    // comparison with truth[0] further down relies on.
    for (int k = 0; k < 3; ++k)
        ids.push_back(AddCloud(Perturbed(truth[k], motions[k]), "Scan " + std::to_string(k))->GetId());
    CKP_PointCloudMatcher m;
    ASSERT_EQ(m.MatchClouds(ids, 500, 4.5f, 10.0f, 1, 5), 0);
    const auto matched = Matched();
    ASSERT_EQ(matched.size(), 3u);
    EXPECT_EQ(PointsOf(matched[0]), truth[0]);
    // Only the moved clouds get a tolerance. The first one is the fixed frame in circular mode
    // too, although it now takes part in the pair that closes the ring.
    for (int k = 1; k < 3; ++k)
        EXPECT_LT(orvena::test::RmsDistance(PointsOf(matched[static_cast<size_t>(k)]), truth[k]), 0.02) << k;
    const auto texts = td.services.status.Texts(0);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "Circluar matching: Iteration 1");
}

TEST_F(MatchCloudsTest, TooFewFootPointsStopTheMatchingAndChangeNoObject)
{
    struct Case {
        const char* name;
        ScanPoints first, second;
        int circular;
    };
    const ScanPoints patch = orvena::test::MakeBumpyPatch(0.0f, 0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        // No sample finds a foot point.
        {"100 mm apart", patch, orvena::test::MakeBumpyPatch(100.0f, 0.0f, 0.0f, 0.0f), 0},
        // Planes of an empty cloud, and of five points (spacing -1 for one).
        {"an empty cloud first", {}, patch, 0},
        {"a cloud of one point, circular", {patch[0]}, patch, 1},
        {"five points second", patch, ScanPoints(patch.begin(), patch.begin() + 5), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document, so the objects of the previous case have to go before the
        // two new ones are added.
        td.doc.GetObjects().DeleteAll();
        AddCloud(c.first, "Scan A");
        AddCloud(c.second, "Scan B");
        // A step with a label of its own makes it visible whether the matching opened a new undo
        // step.
        td.doc.BeginUndoStep("Before");
        // Also supplies the ids: entry 0 is Scan A and entry 1 is Scan B, in the order they were
        // added.
        const auto before = Listed();
        td.CaptureLog();
        CKP_PointCloudMatcher m;
        EXPECT_EQ(m.MatchClouds({before[0]->GetId(), before[1]->GetId()}, 500, 4.5f, 10.0f, c.circular, 5), -1);
        EXPECT_EQ(Listed(), before);
        EXPECT_TRUE(Matched().empty());
        EXPECT_EQ(td.services.status.Texts(0).back(), "Matching Stopped");
        // The undo step "Matching" has replaced the previous one all the same.
        EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Matching");
        EXPECT_TRUE(GetMonitor()->m_bLogging.load());
        EXPECT_EQ(td.services.status.WaitCursorDepth(), 0);
        EXPECT_EQ(td.LogText().find("Matching Time"), std::string::npos);
    }
}

// A status bar that fails when the outer loop starts: the exception leaves
// the run, and the logging and the wait cursor are restored.
class FailingStatus final : public orvena::platform::IStatus {
public:
    // Lets the earlier text about the iso-surfaces through and throws at the first text that
    // begins with "Sequential matching". By then the logging is off and the wait cursor is set, so
    // there is something to restore.
    void SetText(int, const std::string& text) override
    {
        if (text.rfind("Sequential matching", 0) == 0)
            throw std::runtime_error("status bar gone");
    }
    std::string GetText(int) const override { return {}; }
    bool SetProgress(int) override { return false; }
    void BeginOperation() override {}
    // Push and pop are counted, so a depth of 0 after the exception means that the unwinding
    // released every push.
    void PushWaitCursor() override { ++depth; }
    void PopWaitCursor() override { --depth; }
    int depth = 0;
};

TEST_F(MatchCloudsTest, AnExceptionRestoresTheLoggingAndTheWaitCursor)
{
    CObjPointCloud* a = AddCloud(orvena::test::MakeBumpyPatch(0.0f, 0.0f, 0.0f, 0.0f), "Scan A");
    CObjPointCloud* b = AddCloud(orvena::test::MakeBumpyPatch(1.0f, 0.0f, 0.0f, 0.0f), "Scan B");
    FailingStatus status;
    // A copy of the services in use with only the status bar exchanged; the document goes on
    // working with the rest.
    orvena::platform::Services services = orvena::platform::CurrentServices();
    services.status = &status;
    // Declared after status and services, so it is destroyed before them and the replaced status
    // bar is not used after its end.
    orvena::platform::ScopedServices scoped(services);
    CKP_PointCloudMatcher m;
    EXPECT_THROW(m.MatchClouds({a->GetId(), b->GetId()}, 500, 4.5f, 10.0f, 0, 5), std::runtime_error);
    EXPECT_TRUE(GetMonitor()->m_bLogging.load());
    EXPECT_EQ(status.depth, 0);
    // The run ended before any copy was put into the document.
    EXPECT_TRUE(Matched().empty());
}

TEST_F(MatchCloudsTest, SequencesWithoutTwoIndexedCloudsAreRefusedBeforeTheUndoStep)
{
    CObjPointCloud* a = AddCloud(orvena::test::MakeBumpyPatch(0.0f, 0.0f, 0.0f, 0.0f), "Scan A");
    CObjPointCloud* b = AddCloud(orvena::test::MakeBumpyPatch(1.0f, 0.0f, 0.0f, 0.0f), "Scan B");
    // A point cloud of a different class: the id is valid and names an object, but the matcher
    // does not accept it.
    auto* plain = new CObjPtCloud;
    td.doc.AddObject(nullptr, plain, 0);
    td.doc.BeginUndoStep("Before");
    const auto before = Listed();
    struct Case {
        const char* name;
        std::vector<int32_t> ids;
    };
    // The last case has two usable clouds and one id that names nothing: one bad id refuses the
    // whole sequence and is not simply left out.
    const Case cases[] = {
        {"no id", {}},
        {"one id", {a->GetId()}},
        {"a cloud of another kind", {a->GetId(), plain->GetId()}},
        {"an id of no object", {a->GetId(), b->GetId(), 999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKP_PointCloudMatcher m;
        EXPECT_EQ(m.MatchClouds(c.ids, 500, 4.5f, 10.0f, 0, 5), -1);
        EXPECT_EQ(Listed(), before);
        // The label is unchanged, so the refusal comes before the new undo step, unlike a run that
        // stops for too few foot points, which has already replaced it.
        EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Before");
        // No text at all, not even the one about the iso-surfaces. The cases share this list, so a
        // text from any of them would show up here.
        EXPECT_TRUE(td.services.status.Texts(0).empty());
        EXPECT_TRUE(GetMonitor()->m_bLogging.load());
    }
}

// Six overlapping bumpy patches along a row, each displaced by a small known
// motion, matched in one document with the given thread count; the copies'
// points.
std::vector<ScanPoints> MatchSixPatches(int threads, int circular, std::vector<ScanPoints>& truth)
{
    // Each call builds its own document, so both thread counts start from the same state and the
    // same input.
    orvena::test::ToolDocument td;
    truth.clear();
    std::vector<int> ids;
    for (int k = 0; k < 6; ++k) {
        // Neighbours are 1.5 apart in x and so overlap widely, while the other offsets alternate
        // so that the points of two patches do not simply coincide. Patch 3, for example, gets
        // 4.5, 0.3, 0 and 0.05.
        truth.push_back(orvena::test::MakeBumpyPatch(1.5f * static_cast<float>(k), 0.3f * static_cast<float>(k % 2),
                                                     0.07f * static_cast<float>(k % 3),
                                                     0.05f * static_cast<float>(k % 2)));
        Perturbation motion;
        // Patch 0 is the fixed cloud and is left in place.
        if (k > 0) {
            // Odd patches get (0.6, 0.8, 0) and even ones (0, 0.8, 0.6). Both have length 1
            // already, so the division below only takes out rounding.
            motion.axis = {0.6f * static_cast<float>(k % 2), 0.8f, 0.6f * static_cast<float>((k + 1) % 2)};
            const float length = std::sqrt(motion.axis[0] * motion.axis[0] + motion.axis[1] * motion.axis[1] +
                                           motion.axis[2] * motion.axis[2]);
            for (float& a : motion.axis)
                a /= length;
            motion.angle = k % 2 ? 0.006f : -0.005f;
            motion.centre = {5.0f + 1.5f * static_cast<float>(k), 5.0f, 0.0f};
            // The x part runs through -0.04, 0 and 0.04 with k % 3, so neighbouring patches are
            // displaced differently and no common shift explains the motions.
            motion.translation = {0.04f * static_cast<float>(k % 3) - 0.04f, 0.03f, k % 2 ? -0.03f : 0.02f};
        }
        auto* cloud = new CObjPointCloud(0, 1);
        for (const auto& p : Perturbed(truth.back(), motion))
            cloud->AddNewPoint(p[0], p[1], p[2]);
        cloud->ComputeBoundingBox();
        td.doc.AddObject(nullptr, cloud, 0);
        ids.push_back(cloud->GetId());
    }
    // The OpenMP thread count outlives this function, so the old value is kept and set again right
    // after the matching; otherwise later tests would run with the count chosen here.
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    CKP_PointCloudMatcher m;
    const int result = m.MatchClouds(ids, 500, 4.5f, 10.0f, circular, 5);
    omp_set_num_threads(before);
    // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
    // function that returns a vector.
    EXPECT_EQ(result, 0);
    std::vector<CORVAObject*> found;
    td.doc.GetObjects().CollectByStatus("Matched", found);
    std::vector<ScanPoints> out;
    for (CORVAObject* o : found)
        out.push_back(PointsOf(dynamic_cast<CObjPointCloud*>(o)));
    return out;
}

// Samples, planes, foot points, transforms and normal equations run one
// cloud or pair per thread above small sizes: one thread and sixteen give
// the same copies bit for bit, sequential and circular.
TEST(CKP_PointCloudMatcher, SixCloudsMatchTheSameOnOneAndSixteenThreads)
{
    for (const int circular : {0, 1}) {
        std::vector<ScanPoints> truth;
        const std::vector<ScanPoints> one = MatchSixPatches(1, circular, truth);
        const std::vector<ScanPoints> sixteen = MatchSixPatches(16, circular, truth);
        // The sizes are asserted before the loop indexes both results; a run that stopped early
        // would have given no copies.
        ASSERT_EQ(one.size(), 6u) << circular;
        ASSERT_EQ(sixteen.size(), 6u) << circular;
        // The floats are compared exactly. A sum whose order depended on the number of threads
        // would differ in its last bits and fail here, where a tolerance would hide it. A failure
        // prints the cloud and the mode, not the coordinates.
        for (size_t k = 0; k < 6; ++k)
            EXPECT_TRUE(one[k] == sixteen[k]) << "cloud " << k << " circular " << circular;
    }
}

}   // namespace
