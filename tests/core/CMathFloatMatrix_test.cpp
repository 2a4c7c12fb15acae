/*
 * Checks the dense float matrix, which stores its elements column by column, by running each
 * operation on small repeatable inputs and comparing the result with a reference worked out
 * separately, in double for the products, rotations and band residuals. The solver tests overwrite
 * the right-hand side with the solution, so they keep a copy of the inputs and put the solution
 * back into the system. Singular systems must give -1 and zeros. The Lapack tests at the end check
 * how an illegal argument is reported and which library file the process has loaded.
 */
#include "core/CMathFloatMatrix.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/Lapack.h"
#include "platform/testing/TestDoubles.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

// Deterministic, well-mixed values in [-1, 1) (integer hash of i).
float Pseudo(int i)
{
    // Unsigned arithmetic wraps, so any int is a valid index, negative ones included. The last
    // step maps h % 20000 onto a grid of 0.0001: 0 gives -1, 10000 gives 0 and 19999 gives 0.9999.
    unsigned h = static_cast<unsigned>(i) * 0x9E3779B1u + 0x7F4A7C15u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return static_cast<float>(h % 20000u) / 10000.0f - 1.0f;
}

// Element k gets Pseudo(seed + k), so two fills share values where their index ranges meet: seeds
// 10 and 20 overlap once the first matrix has more than 10 elements.
void FillPseudo(CMathFloatMatrix& m, int seed)
{
    for (int k = 0; k < m.rows * m.columns; ++k)
        m.data[k] = Pseudo(seed + k);
}

// The row index runs fastest, as LAPACK expects: in a 4 x 4 matrix, element (1, 2) is data[1 + 2 *
// 4] = data[9].
float At(const CMathFloatMatrix& m, int i, int j) { return m.data[i + j * m.rows]; }

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps the CR of each line end on every platform, which the line end check in the
    // MPS test depends on. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}   // namespace

TEST(CMathFloatMatrix, ConstructionAndResizeGiveZeros)
{
    CMathFloatMatrix one;
    EXPECT_EQ(one.rows, 1);
    EXPECT_EQ(one.columns, 1);
    EXPECT_EQ(one.data[0], 0.0f);

    CMathFloatMatrix m(3, 4);
    ASSERT_EQ(m.rows, 3);
    ASSERT_EQ(m.columns, 4);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(m.data[k], 0.0f);

    // A non-zero value placed before the resize shows that old elements are cleared. Index 5 still
    // lies inside the new 5 x 2 matrix, so a leftover 7 would be seen.
    m.data[5] = 7.0f;
    m.Resize(5, 2);
    EXPECT_EQ(m.rows, 5);
    EXPECT_EQ(m.columns, 2);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(m.data[k], 0.0f);
}

TEST(CMathFloatMatrix, CopiesOwnTheirElements)
{
    CMathFloatMatrix a(2, 3);
    FillPseudo(a, 1);
    CMathFloatMatrix b(a);
    // The target starts as 1 x 1, so the assignment has to take over the shape as well as the
    // elements.
    CMathFloatMatrix c;
    c = a;
    // 100 lies outside the range of Pseudo, so neither copy can hold it by chance; it would show
    // up there only if the storage were shared.
    a.data[0] = 100.0f;
    EXPECT_NE(b.data[0], 100.0f);
    EXPECT_NE(c.data[0], 100.0f);
    EXPECT_EQ(c.rows, 2);
    EXPECT_EQ(c.columns, 3);

    CMathFloatMatrix d(2, 3);
    // Copy gets a target that already has the right shape, and it runs after a changed, so d must
    // also receive the 100.
    d.Copy(&a);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(d.data[k], a.data[k]);
}

TEST(CMathFloatMatrix, SetIdentityOnlyFillsTheDiagonalOfSquareMatrices)
{
    CMathFloatMatrix square(3, 3);
    FillPseudo(square, 3);
    square.SetIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(At(square, i, j), i == j ? 1.0f : 0.0f);

    CMathFloatMatrix wide(2, 3);
    // The matrix is filled first so that the zeros below come from SetIdentity, which clears a
    // non-square matrix and sets no diagonal.
    FillPseudo(wide, 4);
    wide.SetIdentity();
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(wide.data[k], 0.0f);

    FillPseudo(square, 5);
    square.SetZero();
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(square.data[k], 0.0f);
}

TEST(CMathFloatMatrix, BlockOperations)
{
    CMathFloatMatrix b(2, 2);
    b.data[0] = 1.0f;   // (0,0)
    b.data[1] = 2.0f;   // (1,0)
    b.data[2] = 3.0f;   // (0,1)
    b.data[3] = 4.0f;   // (1,1)

    CMathFloatMatrix m(4, 4);
    // The two numbers give the row and column where the top left element of the block lands, so
    // b(1, 0) = 2 arrives negated at (2, 2).
    m.SetBlockNegated(&b, 1, 2);
    EXPECT_EQ(At(m, 1, 2), -1.0f);
    EXPECT_EQ(At(m, 2, 2), -2.0f);
    EXPECT_EQ(At(m, 1, 3), -3.0f);
    EXPECT_EQ(At(m, 2, 3), -4.0f);
    EXPECT_EQ(At(m, 0, 0), 0.0f);

    // Adding the same block at the same place cancels it, for example -3 + 3 at (1, 3). Checking
    // all 16 elements also shows that neither call touched anything outside the block.
    m.AddBlock(&b, 1, 2);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(m.data[k], 0.0f);

    // Here b(1, 0) = 2 lands at (0, 1) and b(0, 1) = 3 at (1, 0), both negated.
    m.SetBlockNegatedTransposed(&b, 0, 0);
    EXPECT_EQ(At(m, 0, 0), -1.0f);
    EXPECT_EQ(At(m, 0, 1), -2.0f);
    EXPECT_EQ(At(m, 1, 0), -3.0f);
    EXPECT_EQ(At(m, 1, 1), -4.0f);
}

TEST(CMathFloatMatrix, MultiplyMatchesTheDefinition)
{
    struct Case {
        int m, k, n;
    };
    // The non-square shapes matter: with square ones alone, a mix-up of row and column counts
    // could go unnoticed.
    for (Case c : {Case{1, 1, 1}, Case{3, 3, 3}, Case{2, 5, 4}, Case{7, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << c.m << "x" << c.k << " * " << c.k << "x" << c.n);
        CMathFloatMatrix a(c.m, c.k), b(c.k, c.n), p(c.m, c.n);
        FillPseudo(a, 10);
        FillPseudo(b, 20);
        p.Multiply(&a, &b);
        for (int i = 0; i < c.m; ++i)
            for (int j = 0; j < c.n; ++j) {
                // Summing in double keeps the rounding of the reference far below the 1e-5 allowed
                // for the float product.
                double sum = 0.0;
                for (int l = 0; l < c.k; ++l)
                    sum += static_cast<double>(At(a, i, l)) * At(b, l, j);
                EXPECT_NEAR(At(p, i, j), sum, 1e-5);
            }
    }
}

TEST(CMathFloatMatrix, MultiplyIntoOneOfItsInputs)
{
    CMathFloatMatrix a(3, 3), b(3, 3), expected(3, 3);
    FillPseudo(a, 30);
    FillPseudo(b, 40);
    // The reference has to be computed before the next line, because that product overwrites a,
    // its own left input. A result written element by element into a would feed new values into
    // later sums.
    expected.Multiply(&a, &b);
    a.Multiply(&a, &b);
    for (int k = 0; k < 9; ++k)
        EXPECT_FLOAT_EQ(a.data[k], expected.data[k]);
}

TEST(CMathFloatMatrix, MultiplyTransposedScales)
{
    // A is k × this.rows, B is k × this.columns.
    const int k = 5, m = 3, n = 2;
    CMathFloatMatrix a(k, m), b(k, n), p(m, n);
    FillPseudo(a, 50);
    FillPseudo(b, 60);
    // The sum runs down column i of A and column j of B, so both need the same number of rows, and
    // the factor applies to the finished sum.
    p.MultiplyTransposed(&a, &b, -2.5f);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int l = 0; l < k; ++l)
                sum += static_cast<double>(At(a, l, i)) * At(b, l, j);
            EXPECT_NEAR(At(p, i, j), -2.5 * sum, 1e-5);
        }
}

TEST(CMathFloatMatrix, SetRotationXYZTurnsAboutXThenYThenZ)
{
    CMathFloatMatrix r(3, 3);
    const float half = static_cast<float>(std::numbers::pi / 2);
    r.SetRotationXYZ(0.0f, 0.0f, half);
    // (1, 0, 0) is column 0.
    EXPECT_NEAR(At(r, 0, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(At(r, 1, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(At(r, 2, 0), 0.0f, 1e-6f);

    // About x first: (0, 1, 0) -> (0, 0, 1), which the turn about z keeps.
    r.SetRotationXYZ(half, 0.0f, half);
    // Column 1 is the image of the y axis. Had the turn about z come first, (0, 1, 0) would have
    // gone to (-1, 0, 0) and stayed there.
    EXPECT_NEAR(At(r, 0, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(At(r, 1, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(At(r, 2, 1), 1.0f, 1e-6f);

    // General angles: Rz(c)·Ry(b)·Rx(a), orthonormal with determinant 1.
    const double a = 0.3, b = -1.1, c = 2.0;
    r.SetRotationXYZ(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
    const double rz[3][3] = {{cos(c), -sin(c), 0}, {sin(c), cos(c), 0}, {0, 0, 1}};
    const double ry[3][3] = {{cos(b), 0, sin(b)}, {0, 1, 0}, {-sin(b), 0, cos(b)}};
    const double rx[3][3] = {{1, 0, 0}, {0, cos(a), -sin(a)}, {0, sin(a), cos(a)}};
    // t becomes Rz·Ry and e becomes t·Rx. The rightmost factor acts on a vector first, which is
    // why x comes first in the turning order. Both arrays start at zero because the loops add into
    // them.
    double t[3][3] = {}, e[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l)
                t[i][j] += rz[i][l] * ry[l][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int l = 0; l < 3; ++l)
                e[i][j] += t[i][l] * rx[l][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(At(r, i, j), e[i][j], 2e-6);
    // Expansion along the first row. A value of +1 rules out a reflection, which would give -1.
    double det = At(r, 0, 0) * (At(r, 1, 1) * At(r, 2, 2) - At(r, 1, 2) * At(r, 2, 1)) -
                 At(r, 0, 1) * (At(r, 1, 0) * At(r, 2, 2) - At(r, 1, 2) * At(r, 2, 0)) +
                 At(r, 0, 2) * (At(r, 1, 0) * At(r, 2, 1) - At(r, 1, 1) * At(r, 2, 0));
    EXPECT_NEAR(det, 1.0, 1e-5);
}

namespace {

// Dense n × n band matrix with kl sub- and ku superdiagonals, diagonally
// dominant, and its LAPACK band storage with fill-in rows.
struct BandSystem {
    // The dense and the band copy are filled from the same value v, so a residual can be formed
    // from the dense one whatever the solver does to the band.
    int n, kl, ku;
    std::vector<double> dense;   // column-major
    CMathFloatMatrix band;
    BandSystem(int n_, int kl_, int ku_)
        : n(n_), kl(kl_), ku(ku_), dense(static_cast<size_t>(n_ * n_), 0.0), band(2 * kl_ + ku_ + 1, n_)
    {
        // The row range is clipped to the matrix, so the corners of the band storage that match no
        // element stay zero.
        for (int j = 0; j < n; ++j)
            for (int i = std::max(0, j - ku); i <= std::min(n - 1, j + kl); ++i) {
                // The diagonal lies in [9, 11) and other entries have a size of at most 1. With at
                // most kl + ku = 6 of them in a row here, the diagonal outweighs their sum.
                float v = i == j ? 10.0f + Pseudo(i) : Pseudo(i * 31 + j);
                dense[i + j * n] = v;
                // The first kl rows of the storage stay free for the fill-in of row swaps. With kl
                // = 1 and ku = 2 there are 5 rows: the diagonal sits in row 3, element (0, 2) in
                // row 1 and element (1, 0) in row 4.
                band.data[(kl + ku + i - j) + j * band.rows] = v;
            }
    }
};

}   // namespace

TEST(CMathFloatMatrix, SolveBandSolvesEveryRightHandSide)
{
    // One symmetric band, one lopsided band and one without superdiagonals, so that swapped widths
    // would show.
    for (auto [kl, ku] : {std::pair{3, 3}, std::pair{1, 2}, std::pair{2, 0}}) {
        SCOPED_TRACE(testing::Message() << "kl " << kl << " ku " << ku);
        const int n = 20, nrhs = 3;
        BandSystem sys(n, kl, ku);
        CMathFloatMatrix rhs(n, nrhs);
        FillPseudo(rhs, 70);
        CMathFloatMatrix x(rhs);
        // SolveBand takes the upper width before the lower one, the reverse of BandSystem's
        // constructor. It replaces x by the solution, so rhs keeps the original right-hand sides
        // for the residual.
        EXPECT_EQ(sys.band.SolveBand(&x, ku, kl), 0);
        for (int c = 0; c < nrhs; ++c)
            for (int i = 0; i < n; ++i) {
                double ax = 0.0;
                for (int j = 0; j < n; ++j)
                    ax += sys.dense[i + j * n] * At(x, j, c);
                EXPECT_NEAR(ax, At(rhs, i, c), 1e-5);
            }
    }
}

TEST(CMathFloatMatrix, SolveBandOnASingularMatrixGivesZerosNotNaN)
{
    const int n = 8, kl = 1, ku = 1;
    BandSystem sys(n, kl, ku);
    // Column 4 of the band matrix all zero.
    for (int r = 0; r < sys.band.rows; ++r)
        sys.band.data[r + 4 * sys.band.rows] = 0.0f;
    CMathFloatMatrix x(n, 2);
    FillPseudo(x, 80);
    // A zero column offers no pivot whichever rows are swapped, so the factorisation has to give
    // up. Both right-hand sides must then be cleared, not just the first.
    EXPECT_EQ(sys.band.SolveBand(&x, ku, kl), -1);
    for (int k = 0; k < n * 2; ++k)
        EXPECT_EQ(x.data[k], 0.0f);
}

TEST(CMathFloatMatrix, SolveLinearSystemsResidualAndSingularCase)
{
    const int n = 6;
    CMathFloatMatrix a(n, n);
    FillPseudo(a, 90);
    for (int i = 0; i < n; ++i)
        a.data[i + i * n] += 4.0f;
    // Taken before the solve, which may leave factors in a. Both the residual and the singular
    // matrix below are built from this copy.
    CMathFloatMatrix original(a);
    CMathFloatMatrix rhs(n, 2);
    FillPseudo(rhs, 100);
    CMathFloatMatrix x(rhs);
    EXPECT_EQ(a.SolveLinearSystems(&x), 0);
    CMathFloatMatrix ax(n, 2);
    ax.Multiply(&original, &x);
    for (int k = 0; k < n * 2; ++k)
        EXPECT_NEAR(ax.data[k], rhs.data[k], 1e-5f);

    CMathFloatMatrix singular(original);
    for (int i = 0; i < n; ++i)
        singular.data[i + 2 * n] = 0.0f;
    CMathFloatMatrix y(rhs);
    EXPECT_EQ(singular.SolveLinearSystems(&y), -1);
    for (int k = 0; k < n * 2; ++k)
        EXPECT_EQ(y.data[k], 0.0f);
}

TEST(CMathFloatMatrix, DumpFormatsEachElement)
{
    LogCapture log;
    CMathFloatMatrix m(2, 2);
    // Dump writes to the monitor the matrix points to, so the pointer is redirected to the capture
    // before the call.
    m.m_pMonitor = log.Monitor();
    m.data[0] = 12345.0f;   // (0,0)
    m.data[1] = 9998.5f;    // (1,0)
    m.data[2] = 9999.0f;    // (0,1)
    m.data[3] = -0.25f;     // (1,1)
    m.Dump("M");
    // Rows are written one per line although the storage runs by column, so 9999 appears next to
    // 12345. The cut for the placeholder lies between 9998.5, still printed as a number, and 9999.
    EXPECT_EQ(log.Text(), "\nElements of Matrix M:\n>=10000\t>=10000\t\n9998.5000\t-0.2500\t\n");
}

TEST(CMathFloatMatrix, WriteMPSWritesTheTableau)
{
    // Objective row 0: coefficient -2 of X0; row 1 (L): 3 of X0, 5e-7 of X1
    // (skipped), right-hand side 4; row 2 (G): -1 of X1, right-hand side 0.
    CMathFloatMatrix t(3, 3);
    // Column 0 of the tableau holds the right-hand sides and column j + 1 the coefficients of Xj;
    // the index is row + column * 3.
    t.data[0 + 1 * 3] = -2.0f;
    t.data[1 + 0 * 3] = 4.0f;
    t.data[1 + 1 * 3] = 3.0f;
    t.data[1 + 2 * 3] = 5e-7f;
    t.data[2 + 2 * 3] = -1.0f;

    // The process id in the folder name keeps test processes running at the same time out of each
    // other's files.
    auto dir = std::filesystem::temp_directory_path() / ("orvena_mps_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / "lp.mps";
    t.WriteMPS(path.string(), 1, 1, 1, 0);
    std::string text = ReadFile(path);
    // Written with CR LF line ends.
    std::string unix;
    // Only a CR directly before an LF is dropped, so a stray CR stays in the text and breaks the
    // comparison below.
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            unix.push_back(text[i]);
    // As many CRs were removed as there are LFs, which proves that each line ended in CR LF.
    EXPECT_EQ(text.size() - unix.size(), static_cast<size_t>(std::count(unix.begin(), unix.end(), '\n')));
    // The coefficients come out with their sign turned, -2 as 2.000 and 3 as -3.000, while the
    // right-hand side 4 keeps its sign. The zero right-hand side of R2 gets no line.
    const std::string expected = "NAME          " + path.string() +
                                 "\n"
                                 "ROWS\n"
                                 " N  R0\n"
                                 " L  R1\n"
                                 " G  R2\n"
                                 "COLUMNS\n"
                                 "    X0        R0                2.000\n"
                                 "    X0        R1               -3.000\n"
                                 "    X1        R2                1.000\n"
                                 "RHS\n"
                                 "    B         R1                4.000\n"
                                 "BOUNDS\n"
                                 " FR BOUND     X0\n"
                                 "ENDATA\n";
    EXPECT_EQ(unix, expected);

    // A folder that does not exist: nothing is written, nothing breaks.
    t.WriteMPS((dir / "missing" / "lp.mps").string(), 0, 1, 1, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::remove_all(dir);
}

// Our xerbla_ replaces the reference one, which would stop the process: an
// illegal argument must come back as info < 0 and be logged.
TEST(Lapack, IllegalArgumentComesBackAsNegativeInfo)
{
    orvena::platform::testing::TestServices services;
    CORVAMonitor* monitor = GetMonitor();
    monitor->OpenOutputWindow();
    auto* window = services.ui.LastWindow();
    ASSERT_NE(window, nullptr);

    // The count runs on across calls, so only its growth is compared.
    int before = orvena::lapack::IllegalArgumentCount();
    int m = -1, n = 3, lda = 3, info = 0;
    float a[9] = {};
    int ipiv[3] = {};
    // LAPACK reports a bad argument number i as info = -i. The row count is the first argument,
    // hence -1; the other arguments are valid, so nothing else can be reported.
    sgetrf_(&m, &n, a, &lda, ipiv, &info);
    EXPECT_EQ(info, -1);
    EXPECT_EQ(orvena::lapack::IllegalArgumentCount(), before + 1);
    EXPECT_NE(window->text.find("** On entry to SGETRF parameter number 1 had an illegal value\n"), std::string::npos)
        << window->text;

    // Through the class: a negative subdiagonal count fails instead of ending the program.
    BandSystem sys(5, 1, 1);
    CMathFloatMatrix x(5, 1);
    FillPseudo(x, 5);
    // The band was built with one subdiagonal; only the width passed here is illegal.
    EXPECT_EQ(sys.band.SolveBand(&x, 1, -1), -1);
    EXPECT_EQ(x.data[0], 0.0f);
    monitor->CloseOutputWindow();
}

// The reference LAPACK is pinned by run path: an alternative (OpenBLAS, MKL)
// selected system-wide changes rank decisions and must not be picked up.
TEST(Lapack, ReferenceLibraryIsLoaded)
{
    Dl_info where{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&sgesvd_), &where), 0);
    ASSERT_NE(where.dli_fname, nullptr);
    std::string loaded = where.dli_fname;
    char resolved[PATH_MAX];
    // realpath returns null on failure, and then the path as loaded is used. Checking both names
    // also catches a link inside a lapack folder that leads to some other library.
    std::string real = realpath(where.dli_fname, resolved) ? resolved : loaded;
    EXPECT_NE(loaded.find("/lapack/"), std::string::npos) << loaded;
    EXPECT_NE(real.find("/lapack/"), std::string::npos) << real;
}
