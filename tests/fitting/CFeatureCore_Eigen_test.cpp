/*
 * Checks the eigenvalue routines of CFeatureCore against LAPACK's dgeev, against small matrices
 * with known answers, and against their own steps run one by one. Decompose runs the whole driver
 * on a copy of a matrix and returns everything it wrote, while Dgeev solves the same matrix with
 * LAPACK. Both results store a complex pair in two adjacent real columns, which are unfolded into
 * complex vectors before ExpectLikeDgeev matches them value by value. An eigenvector is fixed just
 * up to a complex factor, so LAPACK's vector is rescaled before the comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "core/Lapack.h"
#include "fitting/CFeatureCore.h"
#include "pointcloud/CORVARandom.h"

namespace {

using Complex = std::complex<double>;

// A matrix as the routines take it: separately addressed rows.
struct Rows {
    int n;
    std::vector<double> data;
    // Points into data, so each object needs row pointers of its own; a memberwise copy would
    // leave them aimed at the source's storage.
    std::vector<double*> rows;

    explicit Rows(int size) : n(size), data(static_cast<size_t>(size * size), 0.0), rows(static_cast<size_t>(size))
    {
        for (int i = 0; i < n; ++i)
            rows[static_cast<size_t>(i)] = data.data() + i * n;
    }
    // Fills row by row. A shorter list leaves the remaining entries 0; a list of more than size *
    // size values would run past the end of data.
    Rows(int size, std::initializer_list<double> values) : Rows(size)
    {
        std::copy(values.begin(), values.end(), data.begin());
    }
    // The delegated constructor has already sized data and aimed rows at it. The assignment copies
    // the same number of values into that buffer, so the row pointers stay valid.
    Rows(const Rows& o) : Rows(o.n) { data = o.data; }
    Rows& operator=(const Rows& o)
    {
        n = o.n;
        data = o.data;
        // Rebuilt after data is assigned, because a change of size can move the buffer and leave
        // the old row pointers dangling.
        rows.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            rows[static_cast<size_t>(i)] = data.data() + i * n;
        return *this;
    }
    double& at(int i, int j) { return data[static_cast<size_t>(i * n + j)]; }
    double at(int i, int j) const { return data[static_cast<size_t>(i * n + j)]; }
    double** get() { return rows.data(); }
};

struct Eigen {
    int result = 0;
    std::vector<double> wr, wi;
    std::vector<int> cnt;
    // Rows has no default constructor, so this starts as 1 x 1 until Decompose assigns the real
    // size.
    Rows z{1};
};

// The driver takes writable rows, so it gets a copy and m stays intact for the later comparison.
// With vectors 1 it also computes eigenvectors, with 0 the eigenvalues alone.
Eigen Decompose(const Rows& m, int vectors = 1)
{
    Rows a(m);
    Eigen e;
    e.z = Rows(m.n);
    e.wr.assign(static_cast<size_t>(m.n), 0.0);
    e.wi.assign(static_cast<size_t>(m.n), 0.0);
    // Starts at -7 rather than 0, because some tests expect a count of 0 and a zero fill would
    // hide an entry that was not written.
    e.cnt.assign(static_cast<size_t>(m.n), -7);
    e.result = CFeatureCore::ComputeEigenSystem(vectors, m.n, a.get(), e.z.get(), e.wr.data(), e.wi.data(),
                                                e.cnt.data());
    return e;
}

// LAPACK's answer: eigenvalues and right eigenvectors, each vector as
// complex components.
struct Oracle {
    std::vector<Complex> values;
    std::vector<std::vector<Complex>> vectors;
};

Oracle Dgeev(const Rows& m)
{
    const int n = m.n;
    std::vector<double> a(static_cast<size_t>(n * n)), wr(static_cast<size_t>(n)), wi(static_cast<size_t>(n)),
        vr(static_cast<size_t>(n * n)), work(static_cast<size_t>(8 * n));
    // LAPACK stores matrices by column, so element (i, j) goes to i + j * n. For n = 3 the element
    // (0, 2) lands at index 6.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[static_cast<size_t>(i + j * n)] = m.at(i, j);
    const int lwork = 8 * n, one = 1;
    int info = 0;
    double vl = 0.0;
    // "N" skips the left eigenvectors, so vl is a dummy, but its leading dimension must still be
    // at least 1. The two trailing 1s are the lengths of the character arguments, which Fortran
    // expects at the end.
    dgeev_("N", "V", &n, a.data(), &n, wr.data(), wi.data(), &vl, &one, vr.data(), &n, work.data(), &lwork, &info, 1,
           1);
    EXPECT_EQ(info, 0);
    Oracle o;
    for (int j = 0; j < n; ++j) {
        o.values.emplace_back(wr[static_cast<size_t>(j)], wi[static_cast<size_t>(j)]);
        std::vector<Complex> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double re = vr[static_cast<size_t>(i + j * n)];
            // For a conjugate pair column j holds the real part and column j + 1 the imaginary
            // part of the vector whose eigenvalue has the positive imaginary part. The second
            // column of the pair therefore takes its real part from column j - 1 and negates its
            // own entry.
            if (wi[static_cast<size_t>(j)] == 0.0)
                v[static_cast<size_t>(i)] = re;
            else if (wi[static_cast<size_t>(j)] > 0.0)
                v[static_cast<size_t>(i)] = Complex(re, vr[static_cast<size_t>(i + (j + 1) * n)]);
            else
                v[static_cast<size_t>(i)] = Complex(vr[static_cast<size_t>(i + (j - 1) * n)], -re);
        }
        o.vectors.push_back(v);
    }
    return o;
}

// Unfolds column j of z by the convention that Dgeev unfolds. It relies on the positive member of
// a pair coming first; otherwise j + 1 or j - 1 would pick a column of another vector.
std::vector<Complex> OurVector(const Eigen& e, int j)
{
    const int n = e.z.n;
    std::vector<Complex> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (e.wi[static_cast<size_t>(j)] == 0.0)
            v[static_cast<size_t>(i)] = e.z.at(i, j);
        else if (e.wi[static_cast<size_t>(j)] > 0.0)
            v[static_cast<size_t>(i)] = Complex(e.z.at(i, j), e.z.at(i, j + 1));
        else
            v[static_cast<size_t>(i)] = Complex(e.z.at(i, j - 1), -e.z.at(i, j));
    }
    return v;
}

// Divides by the component at index k.
std::vector<Complex> ScaledBy(std::vector<Complex> v, size_t k)
{
    // Copied before the loop, since v[k] itself becomes 1 on the way and the components after it
    // would then be divided by 1.
    const Complex d = v[k];
    for (auto& c : v)
        c /= d;
    return v;
}

// Sums the absolute values over the whole matrix, not the largest column sum usually called the
// 1-norm. The tests use it to scale tolerances.
double Norm1(const Rows& m)
{
    double s = 0.0;
    for (double v : m.data)
        s += std::fabs(v);
    return s;
}

// Every eigenvalue of ours within 1e-10 relative of one of LAPACK's (each
// used once), and the eigenvectors equal after the same scaling.
void ExpectLikeDgeev(const Rows& m, double valueTol, double vectorTol, bool compareVectors)
{
    const Eigen e = Decompose(m);
    ASSERT_EQ(e.result, 0);
    const Oracle o = Dgeev(m);
    // Held at 1 or more, so for a matrix of small entries valueTol acts as an absolute limit.
    const double scale = std::max(1.0, Norm1(m));
    // Without this mark a repeated eigenvalue could be matched twice. If ours were 2, 2 and
    // LAPACK's 2, 5, the second 2 must now pair with 5 and fail.
    std::vector<bool> used(o.values.size(), false);
    for (int j = 0; j < m.n; ++j) {
        const Complex ours(e.wr[static_cast<size_t>(j)], e.wi[static_cast<size_t>(j)]);
        size_t best = 0;
        double bestDist = 1e300;
        for (size_t k = 0; k < o.values.size(); ++k)
            if (!used[k] && std::abs(o.values[k] - ours) < bestDist) {
                bestDist = std::abs(o.values[k] - ours);
                best = k;
            }
        used[best] = true;
        EXPECT_LE(bestDist, valueTol * scale) << "eigenvalue " << j;
        // A complex pair: the positive imaginary part first.
        if (e.wi[static_cast<size_t>(j)] != 0.0 && (j == 0 || e.wi[static_cast<size_t>(j - 1)] <= 0.0)) {
            // Runs once per pair, at its first member. With wi = 0, 1, -1 the checks run at j = 1
            // and are skipped at j = 2, where the value before is positive.
            EXPECT_GT(e.wi[static_cast<size_t>(j)], 0.0);
            // Fatal on failure, because the next two checks read element j + 1.
            ASSERT_LT(j + 1, m.n);
            EXPECT_EQ(e.wi[static_cast<size_t>(j + 1)], -e.wi[static_cast<size_t>(j)]);
            EXPECT_EQ(e.wr[static_cast<size_t>(j + 1)], e.wr[static_cast<size_t>(j)]);
        }
        if (!compareVectors)
            continue;
        const std::vector<Complex> v = OurVector(e, j);
        // Ours has its first largest component equal to 1.
        size_t k = 0;
        // The margin keeps the first of several equally large components even when rounding makes
        // a later one slightly larger.
        for (size_t i = 1; i < v.size(); ++i)
            if (std::abs(v[i]) > std::abs(v[k]) + 1e-12)
                k = i;
        EXPECT_NEAR(std::abs(v[k] - Complex(1.0, 0.0)), 0.0, 1e-14);
        // Dividing LAPACK's vector by its own component k puts a 1 at the same place as in ours,
        // which removes the free complex factor.
        const std::vector<Complex> w = ScaledBy(o.vectors[best], k);
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_LE(std::abs(v[i] - w[i]), vectorTol) << "eigenvector " << j << " component " << i;
    }
}

Rows RandomMatrix(int n, unsigned seed, double range)
{
    // Reseeding on each call makes the matrix depend on the arguments alone, not on the tests that
    // ran before.
    CORVARandom::SeedGenerator(seed);
    Rows m(n);
    for (double& v : m.data)
        v = (2.0 * CORVARandom::NextRaw() / CORVARandom::RawMax - 1.0) * range;
    return m;
}

TEST(CFeatureCoreEigen, RandomMatricesMatchDgeev)
{
    int complexPairs = 0;
    // seed * 31 + n differs for each pair of size and seed, since n stays below 31, so no two
    // matrices start from the same seed.
    for (int n = 2; n <= 6; ++n)
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "n " << n << " seed " << seed);
            // Entries of very different sizes exercise the balancing.
            Rows m = RandomMatrix(n, seed * 31 + static_cast<unsigned>(n), 10.0);
            // One seed in four gets a first row 1000 times larger and a last column 1000 times
            // smaller. The corner element takes both factors and keeps its size.
            if (seed % 4 == 0)
                for (int j = 0; j < n; ++j)
                    m.at(0, j) *= 1000.0, m.at(j, n - 1) *= 1e-3;
            ExpectLikeDgeev(m, 1e-10, 1e-8, true);
            const Eigen e = Decompose(m);
            for (double w : e.wi)
                complexPairs += w > 0.0;
        }
    // Guards the test itself: of the 200 matrices enough must have complex pairs, or the code for
    // pairs would hardly be exercised.
    EXPECT_GT(complexPairs, 50);
}

TEST(CFeatureCoreEigen, DefectiveMatrices)
{
    // Exactly triangular after a permutation: the balancing isolates every
    // eigenvalue, which comes out exact.
    ExpectLikeDgeev(Rows(3, {2, 0, 0, 1, 2, 0, 0, 1, 2}), 1e-12, 1e-8, false);
    // The eigenvalue 5 has a two-dimensional eigenspace here, so its vectors are not unique and
    // just the values are compared.
    ExpectLikeDgeev(Rows(4, {5, 1, 0, 0, 0, 5, 0, 0, 0, 0, 5, 1, 0, 0, 0, 5}), 1e-12, 1e-8, false);
    // Non-triangular ones: a double eigenvalue 2 and a triple 1 (Jordan
    // blocks in disguise). The computed cluster is only accurate to a power
    // of epsilon, but its mean is, and every vector is an eigenvector.
    const std::vector<Rows> hidden = {Rows(2, {3, -1, 1, 1}), Rows(3, {2, 1, 1, -1, 0, -1, 0, 0, 1}),
                                      Rows(3, {4, -4, 1, 1, 0, 1, 0, 0, 7})};
    for (const Rows& m : hidden) {
        const Eigen e = Decompose(m);
        ASSERT_EQ(e.result, 0);
        const Oracle o = Dgeev(m);
        double ours = 0.0, theirs = 0.0;
        for (int j = 0; j < m.n; ++j) {
            // The sum of the eigenvalues equals the trace, which is 4, 3 and 11 for the three
            // matrices, so errors that split a cluster cancel in it.
            ours += e.wr[static_cast<size_t>(j)];
            theirs += o.values[static_cast<size_t>(j)].real();
        }
        EXPECT_NEAR(ours, theirs, 1e-10 * Norm1(m));
        for (int j = 0; j < m.n; ++j) {
            // Checks A v = lambda v directly, which needs no matching with LAPACK. The arithmetic
            // is complex because rounding can split a double real eigenvalue into a close complex
            // pair.
            const std::vector<Complex> v = OurVector(e, j);
            const Complex lambda(e.wr[static_cast<size_t>(j)], e.wi[static_cast<size_t>(j)]);
            for (int i = 0; i < m.n; ++i) {
                Complex av = 0.0;
                for (int k = 0; k < m.n; ++k)
                    av += m.at(i, k) * v[static_cast<size_t>(k)];
                EXPECT_LE(std::abs(av - lambda * v[static_cast<size_t>(i)]), 1e-6);
            }
        }
    }
}

TEST(CFeatureCoreEigen, EdgeCases)
{
    {
        SCOPED_TRACE("diagonal: isolated, counts 0, unit vectors");
        const Rows m(3, {3, 0, 0, 0, -1, 0, 0, 0, 7});
        Rows a(m);
        std::vector<double> scale(3);
        int low = -9, high = -9;
        CFeatureCore::BalanceMatrix(3, a.get(), scale.data(), low, high, 2);
        // low not below high means that no block of two or more rows is left to iterate on, in
        // line with the zero counts below.
        EXPECT_GE(low, high);
        const Eigen e = Decompose(m);
        ASSERT_EQ(e.result, 0);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(e.wr[static_cast<size_t>(j)], m.at(j, j));
            EXPECT_EQ(e.wi[static_cast<size_t>(j)], 0.0);
            EXPECT_EQ(e.cnt[static_cast<size_t>(j)], 0);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(e.z.at(i, j), i == j ? 1.0 : 0.0);
        }
    }
    {
        SCOPED_TRACE("symmetric scatter matrix: real values, largest component +1");
        const Rows m(3, {4.0, 1.2, -0.7, 1.2, 3.0, 0.4, -0.7, 0.4, 0.5});
        const Eigen e = Decompose(m);
        ASSERT_EQ(e.result, 0);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(e.wi[static_cast<size_t>(j)], 0.0);
            // The sign is kept apart from the size, since a largest component of -1 would pass a
            // test on fabs alone.
            double largest = 0.0, signedLargest = 0.0;
            for (int i = 0; i < 3; ++i)
                if (std::fabs(e.z.at(i, j)) > largest) {
                    largest = std::fabs(e.z.at(i, j));
                    signedLargest = e.z.at(i, j);
                }
            EXPECT_EQ(signedLargest, 1.0);
        }
        ExpectLikeDgeev(m, 1e-12, 1e-10, true);
    }
    {
        SCOPED_TRACE("rotation: the pair +-i, +i first");
        const Eigen e = Decompose(Rows(2, {0, -1, 1, 0}));
        ASSERT_EQ(e.result, 0);
        EXPECT_NEAR(e.wr[0], 0.0, 1e-15);
        EXPECT_NEAR(e.wi[0], 1.0, 1e-15);
        EXPECT_NEAR(e.wi[1], -1.0, 1e-15);
        // The two members of a pair carry the same count with opposite signs.
        EXPECT_EQ(e.cnt[0], -e.cnt[1]);
    }
    {
        SCOPED_TRACE("fewer than two rows");
        double v = 5.0, z = 0.0, wr = 0.0, wi = 0.0;
        double* a[1] = {&v};
        double* zr[1] = {&z};
        int cnt = 0;
        // A single row is refused although its eigenvalue would plainly be 5. The input and wr
        // must stay as they were.
        EXPECT_EQ(CFeatureCore::ComputeEigenSystem(1, 1, a, zr, &wr, &wi, &cnt), CFeatureCore::RadiusTooSmall);
        EXPECT_EQ(v, 5.0);
        EXPECT_EQ(wr, 0.0);
    }
    {
        SCOPED_TRACE("zero matrix: no back-substitution");
        // The same matrix fails with eigenvectors and succeeds without them, so the failure lies
        // in the vector step, which is called alone below and returns 1.
        EXPECT_EQ(Decompose(Rows(3)).result, CFeatureCore::EigenFailed);
        const Eigen values = Decompose(Rows(3), 0);
        EXPECT_EQ(values.result, 0);
        EXPECT_EQ(values.wr, std::vector<double>(3, 0.0));
        Rows h(3), z(3);
        std::vector<double> wr(3, 0.0), wi(3, 0.0);
        EXPECT_EQ(CFeatureCore::HessenbergEigenvectors(3, 0, 2, h.get(), wr.data(), wi.data(), z.get()), 1);
    }
    {
        SCOPED_TRACE("no convergence: -4 with the mark 31, no hang on a non-finite entry");
        for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            Rows m = RandomMatrix(4, 3, 1.0);
            m.at(2, 1) = bad;
            const Eigen e = Decompose(m);
            EXPECT_EQ(e.result, CFeatureCore::EigenFailed) << bad;
            // The zero matrix returns the same code, so the mark 31 is what tells a stopped
            // iteration from a failed back-substitution.
            EXPECT_NE(std::find(e.cnt.begin(), e.cnt.end(), 31), e.cnt.end()) << bad;
        }
    }
}

TEST(CFeatureCoreEigen, ComplexHelpers)
{
    struct AbsCase {
        double a, b, expected;
    };
    // The cases with 1e-17 pin a cutoff: components that small count as 0, so (1e-17, -1e-17)
    // gives 0 and not about 1.4e-17.
    for (const AbsCase& c : {AbsCase{-3, -4, 5}, AbsCase{1e-17, -1e-17, 0}, AbsCase{0, -2, 2}, AbsCase{7, 1e-17, 7},
                             AbsCase{1e-200, 1e-17, 0}, AbsCase{1, 1, std::sqrt(2.0)}})
        EXPECT_DOUBLE_EQ(CFeatureCore::ComplexAbs(c.a, c.b), c.expected) << c.a << " " << c.b;

    // Start values that a division by zero must leave in place; the return value 1 is its one
    // signal.
    double re = 42.0, im = 43.0;
    EXPECT_EQ(CFeatureCore::ComplexDivide(1, 0, 0, 0, re, im), 1);
    EXPECT_EQ(re, 42.0);
    EXPECT_EQ(im, 43.0);
    struct DivCase {
        double a, b, c, d;
    };
    // The divisors cover a larger imaginary part, a larger real part and one part zero. The first
    // case is (1 + 2i) / (3 + 4i) = 0.44 + 0.08i.
    for (const DivCase& c : {DivCase{1, 2, 3, 4}, DivCase{1, 2, 4, 3}, DivCase{-5, 0, 0, 2}, DivCase{3, -1, 2, 0}}) {
        ASSERT_EQ(CFeatureCore::ComplexDivide(c.a, c.b, c.c, c.d, re, im), 0);
        const Complex q = Complex(c.a, c.b) / Complex(c.c, c.d);
        EXPECT_NEAR(re, q.real(), 1e-15);
        EXPECT_NEAR(im, q.imag(), 1e-15);
    }
}

TEST(CFeatureCoreEigen, StepsCompose)
{
    // The driver's order by hand on a 3 x 3 gives the driver's answer.
    const Rows m(3, {1, 2, 3, 0.5, -1, 2, 4, 0, 1});
    Rows a(m), z(3);
    std::vector<double> scale(3), wr(3), wi(3);
    std::vector<int> cnt(3);
    int low = 0, high = 0;
    // Comes first because it sets scale, low and high, which the later steps take as input.
    EXPECT_EQ(CFeatureCore::BalanceMatrix(3, a.get(), scale.data(), low, high, 2), 0);
    EXPECT_EQ(CFeatureCore::ReduceToHessenberg(3, low, high, a.get(), cnt.data()), 0);
    // Must run before HessenbergQR: cnt carries the reduction's record to this step and is then
    // passed on to receive the iteration counts.
    EXPECT_EQ(CFeatureCore::AccumulateHessenbergTransform(3, low, high, a.get(), cnt.data(), z.get()), 0);
    EXPECT_EQ(CFeatureCore::HessenbergQR(1, 3, low, high, a.get(), wr.data(), wi.data(), z.get(), cnt.data()), 0);
    // Undoing the balancing rescales the vectors and can change which component is largest, so
    // normalizing has to come after it.
    EXPECT_EQ(CFeatureCore::BalanceBack(3, low, high, scale.data(), z.get()), 0);
    EXPECT_EQ(CFeatureCore::NormalizeEigenvectors(3, z.get(), wi.data()), 0);
    const Eigen e = Decompose(m);
    // Compared exactly, since the same operations in the same order give the same bits.
    EXPECT_EQ(e.wr, wr);
    EXPECT_EQ(e.wi, wi);
    EXPECT_EQ(e.z.data, z.data);
    for (int c : cnt)
        EXPECT_LT(c, 31);
}

}   // namespace
