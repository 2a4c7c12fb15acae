// The matching library's column-major matrices and vectors: the BLAS
// products with their leading dimensions on non-square shapes, the blocks,
// and the LAPACK solves with an all-zero result on failure.

#include "registration/matchlib/CKP_Matrix.h"

#include <gtest/gtest.h>

#include "registration/matchlib/CKP_Vector.h"

namespace {

// Fills M row by row from the list.
void Fill(CKP_Matrix& M, std::initializer_list<float> rowMajor)
{
    auto it = rowMajor.begin();
    for (int r = 0; r < M.GetNumRows(); ++r)
        for (int c = 0; c < M.GetNumCols(); ++c)
            M(r, c) = *it++;
}

}   // namespace

TEST(CKP_Matrix, ProductsAndBlocks)
{
    CKP_Matrix A(2, 3), B(3, 4);
    EXPECT_EQ(A.GetSize(), 6);
    EXPECT_EQ(A(1, 2), 0.0f);
    Fill(A, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(A.GetData()[1], 4.0f);   // column-major
    Fill(B, {1, 0, 2, -1, 0, 1, 1, 2, 3, -2, 0, 1});
    CKP_Matrix AB(2, 4);
    AB.SetProduct(A, B);
    const float ab[2][4] = {{10, -4, 4, 6}, {22, -7, 13, 12}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(AB(r, c), ab[r][c]) << r << "," << c;

    // A^T (A B): 3 x 4 with k = 2.
    CKP_Matrix AtAB(3, 4);
    AtAB.SetTransposedProduct(A, AB);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(AtAB(r, c), A(0, r) * AB(0, c) + A(1, r) * AB(1, c)) << r << "," << c;

    CKP_Matrix big(4, 5), sq(2, 2);
    Fill(sq, {1, 2, 3, 4});
    big(1, 2) = 10.0f;
    big.AddBlock(sq, 1, 2);
    big.AddBlock(sq, 1, 2);
    EXPECT_EQ(big(1, 2), 12.0f);
    EXPECT_EQ(big(2, 3), 8.0f);
    big.SetNegatedBlock(sq, 2, 0);
    EXPECT_EQ(big(2, 1), -2.0f);
    EXPECT_EQ(big(3, 0), -3.0f);
    big.SetNegatedTransposedBlock(sq, 0, 3);
    EXPECT_EQ(big(0, 4), -3.0f);
    EXPECT_EQ(big(1, 3), -2.0f);
    CKP_Matrix copy(4, 5);
    copy.CopyFrom(big);
    EXPECT_EQ(copy(2, 3), 8.0f);
    copy.SetZero();
    EXPECT_EQ(copy(2, 3), 0.0f);
}

TEST(CKP_Vector, SegmentsAndProducts)
{
    CKP_Vector v(5), u(2);
    EXPECT_EQ(v[4], 0.0f);
    u[0] = 1.0f;
    u[1] = 2.0f;
    v.SetSegment(u, 3);
    v.AddSegment(u, 2);
    EXPECT_EQ(v[2], 1.0f);
    EXPECT_EQ(v[3], 3.0f);
    EXPECT_EQ(v[4], 2.0f);
    EXPECT_EQ(v.GetSquaredNorm(), 14.0f);
    v.GetSegment(u, 3);
    EXPECT_EQ(u[0], 3.0f);
    v.Negate();
    EXPECT_EQ(v[3], -3.0f);
    CKP_Vector w(5);
    w.CopyFrom(u);   // only u's two elements
    EXPECT_EQ(w[0], 3.0f);
    EXPECT_EQ(w[2], 0.0f);

    CKP_Matrix A(3, 2);
    Fill(A, {1, 2, 3, 4, 5, 6});
    CKP_Vector x(3), t(2);
    x[0] = 1.0f;
    x[1] = -1.0f;
    x[2] = 2.0f;
    t.SetScaledTransposedProduct(A, x, 0.5f);
    EXPECT_EQ(t[0], 0.5f * (1 - 3 + 10));
    EXPECT_EQ(t[1], 0.5f * (2 - 4 + 12));

    // y becomes y + A p, and the result is y's copy.
    CKP_Vector p(2), y(3), r(3);
    p[0] = 1.0f;
    p[1] = 1.0f;
    y[0] = 10.0f;
    r.SetProductPlus(A, p, y);
    EXPECT_EQ(y[0], 13.0f);
    EXPECT_EQ(y[1], 7.0f);
    EXPECT_EQ(y[2], 11.0f);
    EXPECT_EQ(r[0], 13.0f);
    EXPECT_EQ(r[2], 11.0f);
}

TEST(CKP_Vector, SolvesAndTheirFailures)
{
    // 2x + y = 4, x + 3y + z = 10, y + 4z = 14: x = 1, y = 2, z = 3.
    CKP_Matrix A(3, 3);
    Fill(A, {2, 1, 0, 1, 3, 1, 0, 1, 4});
    CKP_Vector b(3), x(3);
    b[0] = 4.0f;
    b[1] = 10.0f;
    b[2] = 14.0f;
    x.SolveLinear(A, b);
    EXPECT_NEAR(x[0], 1.0f, 1e-5f);
    EXPECT_NEAR(x[1], 2.0f, 1e-5f);
    EXPECT_NEAR(x[2], 3.0f, 1e-5f);

    CKP_Matrix S(3, 3);
    Fill(S, {1, 2, 3, 2, 4, 6, 0, 1, 1});
    b[0] = 1.0f;
    b[1] = 2.0f;
    b[2] = 3.0f;
    x[0] = x[1] = x[2] = 9.0f;
    x.SolveLinear(S, b);
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_EQ(x[1], 0.0f);
    EXPECT_EQ(x[2], 0.0f);

    // The line through (0, 1), (1, 3), (2, 5), (3, 7) fitted as y = a + b t.
    CKP_Matrix L(4, 2);
    Fill(L, {1, 0, 1, 1, 1, 2, 1, 3});
    CKP_Vector rhs(4), ab(2);
    for (int i = 0; i < 4; ++i)
        rhs[i] = 1.0f + 2.0f * static_cast<float>(i);
    ab.SolveLeastSquares(L, rhs);
    EXPECT_NEAR(ab[0], 1.0f, 1e-5f);
    EXPECT_NEAR(ab[1], 2.0f, 1e-5f);

    // More columns than rows: the right-hand side's leading dimension is too
    // small for the routine, which refuses; the result is all zeros.
    CKP_Matrix wide(1, 2);
    Fill(wide, {1, 1});
    CKP_Vector one(2), out(2);
    one[0] = 1.0f;
    out[0] = out[1] = 4.0f;
    out.SolveLeastSquares(wide, one);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
}
