#pragma once
// Fortran entry points of the reference BLAS and LAPACK (Debian liblapack3 /
// libblas3, pinned by run path). Column-major storage; every integer and
// scalar is passed by address as a 32-bit int or a float/double.
//
// gfortran passes the length of every CHARACTER argument as a hidden trailing
// argument of type size_t, by value, in the order of the CHARACTER arguments.
// They are declared here and callers pass 1 (all our option letters are one
// character). Leaving them out is undefined behaviour with GCC >= 9.
//
// Argument errors: the project defines its own xerbla_ (Lapack.cpp). It logs
// "** On entry to <routine> parameter number <k> had an illegal value" and
// returns, so the routine comes back with info = -k instead of the reference
// XERBLA stopping the process (with exit status 0). Every translation unit that
// includes this header links that handler in (see the anchor at the end).

#include <cstddef>

extern "C" {

// --- BLAS level 1 --------------------------------------------------------------

float snrm2_(const int* n, const float* x, const int* incx);
int isamax_(const int* n, const float* x, const int* incx);
void sswap_(const int* n, float* x, const int* incx, float* y, const int* incy);

// --- BLAS level 2 and 3 -----------------------------------------------------

void sgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const float* alpha,
            const float* a, const int* lda, const float* b, const int* ldb, const float* beta, float* c, const int* ldc,
            std::size_t transaLen, std::size_t transbLen);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc, std::size_t transaLen, std::size_t transbLen);

void sgemv_(const char* trans, const int* m, const int* n, const float* alpha, const float* a, const int* lda,
            const float* x, const int* incx, const float* beta, float* y, const int* incy, std::size_t transLen);
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy, std::size_t transLen);

void ssyr_(const char* uplo, const int* n, const float* alpha, const float* x, const int* incx, float* a,
           const int* lda, std::size_t uploLen);
void dsyr_(const char* uplo, const int* n, const double* alpha, const double* x, const int* incx, double* a,
           const int* lda, std::size_t uploLen);

void ssyrk_(const char* uplo, const char* trans, const int* n, const int* k, const float* alpha, const float* a,
            const int* lda, const float* beta, float* c, const int* ldc, std::size_t uploLen, std::size_t transLen);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc, std::size_t uploLen, std::size_t transLen);

// --- Singular values and symmetric eigenvalues ----------------------------

void sgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, float* a, const int* lda, float* s,
             float* u, const int* ldu, float* vt, const int* ldvt, float* work, const int* lwork, int* info,
             std::size_t jobuLen, std::size_t jobvtLen);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a, const int* lda, double* s,
             double* u, const int* ldu, double* vt, const int* ldvt, double* work, const int* lwork, int* info,
             std::size_t jobuLen, std::size_t jobvtLen);

// The steps of sgesvd's path for a square matrix: bidiagonal reduction, the
// left orthogonal factor, and the bidiagonal QR iteration.
void sgebrd_(const int* m, const int* n, float* a, const int* lda, float* d, float* e, float* tauq, float* taup,
             float* work, const int* lwork, int* info);
void sorgbr_(const char* vect, const int* m, const int* n, const int* k, float* a, const int* lda, const float* tau,
             float* work, const int* lwork, int* info, std::size_t vectLen);
// Their unblocked forms, which sgebrd and sorgbr (through sorgqr) run on a
// 3 x 3 matrix once their block-size queries are answered.
void sgebd2_(const int* m, const int* n, float* a, const int* lda, float* d, float* e, float* tauq, float* taup,
             float* work, int* info);
void sorg2r_(const int* m, const int* n, const int* k, float* a, const int* lda, const float* tau, float* work,
             int* info);
void sbdsqr_(const char* uplo, const int* n, const int* ncvt, const int* nru, const int* ncc, float* d, float* e,
             float* vt, const int* ldvt, float* u, const int* ldu, float* c, const int* ldc, float* work, int* info,
             std::size_t uploLen);
// The same steps in double precision, which dgesvd runs on a 3 x 3 matrix.
void dgebd2_(const int* m, const int* n, double* a, const int* lda, double* d, double* e, double* tauq, double* taup,
             double* work, int* info);
void dorg2r_(const int* m, const int* n, const int* k, double* a, const int* lda, const double* tau, double* work,
             int* info);
void dbdsqr_(const char* uplo, const int* n, const int* ncvt, const int* nru, const int* ncc, double* d, double* e,
             double* vt, const int* ldvt, double* u, const int* ldu, double* c, const int* ldc, double* work, int* info,
             std::size_t uploLen);
// The elementary reflector, the machine constants and the safe reciprocal
// scaling of dgelss's steps (LeastSquares3).
void dlarfg_(const int* n, double* alpha, double* x, const int* incx, double* tau);
double dlamch_(const char* cmach, std::size_t cmachLen);
void drscl_(const int* n, const double* sa, double* sx, const int* incx);

// Eigenvalues come back in ascending order.
void ssyev_(const char* jobz, const char* uplo, const int* n, float* a, const int* lda, float* w, float* work,
            const int* lwork, int* info, std::size_t jobzLen, std::size_t uploLen);
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w, double* work,
            const int* lwork, int* info, std::size_t jobzLen, std::size_t uploLen);

// --- General eigenproblem ---------------------------------------------------

// Eigenvalues (wr + i wi) and left / right eigenvectors of a general real
// matrix. Declared for the tests and benchmarks of the regression core and of
// the edge-analysis kernel, which compare their own solvers with this one; the
// program does not call it.
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda, double* wr, double* wi,
            double* vl, const int* ldvl, double* vr, const int* ldvr, double* work, const int* lwork, int* info,
            std::size_t jobvlLen, std::size_t jobvrLen);

// --- LU of general and band matrices ----------------------------------------

void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);

void sgetrs_(const char* trans, const int* n, const int* nrhs, const float* a, const int* lda, const int* ipiv,
             float* b, const int* ldb, int* info, std::size_t transLen);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda, const int* ipiv,
             double* b, const int* ldb, int* info, std::size_t transLen);

// Band storage with fill-in rows: ldab >= 2*kl + ku + 1, band element (i, j)
// at row kl + ku + i - j of column j.
void sgbtrf_(const int* m, const int* n, const int* kl, const int* ku, float* ab, const int* ldab, int* ipiv,
             int* info);
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab, const int* ldab, int* ipiv,
             int* info);

void sgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs, const float* ab,
             const int* ldab, const int* ipiv, float* b, const int* ldb, int* info, std::size_t transLen);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs, const double* ab,
             const int* ldab, const int* ipiv, double* b, const int* ldb, int* info, std::size_t transLen);

// --- Cholesky of symmetric positive definite matrices in packed storage ------

// ap holds one triangle column by column (uplo "L": a11, a21, ..., an1, a22,
// ...), n (n + 1) / 2 elements. info > 0: the leading minor of that order is
// not positive definite.
void spptrf_(const char* uplo, const int* n, float* ap, int* info, std::size_t uploLen);

// Reciprocal condition number in the 1-norm from the spptrf factor and the
// 1-norm anorm of the matrix before factoring. work: 3n elements, iwork: n.
void sppcon_(const char* uplo, const int* n, const float* ap, const float* anorm, float* rcond, float* work, int* iwork,
             int* info, std::size_t uploLen);

// Solves A x = b with the spptrf factor; b (ldb x nrhs) is overwritten by x.
void spptrs_(const char* uplo, const int* n, const int* nrhs, const float* ap, float* b, const int* ldb, int* info,
             std::size_t uploLen);

// --- Least squares ------------------------------------------------------------

// Deprecated in LAPACK but still exported by the reference build; the rank
// decision with rcond is what callers depend on. work: max(min(m,n) + 3n,
// 2 min(m,n) + nrhs) elements.
void sgelsx_(const int* m, const int* n, const int* nrhs, float* a, const int* lda, float* b, const int* ldb, int* jpvt,
             const float* rcond, int* rank, float* work, int* info);
// The steps of sgelsx: QR with column pivoting, the incremental condition
// estimate, the complete orthogonal factorisation and its reflectors, the
// triangular solve, and the machine constants it scales by.
void sgeqpf_(const int* m, const int* n, float* a, const int* lda, int* jpvt, float* tau, float* work, int* info);
// The elementary reflectors of the QR steps: generated (slarfg) and applied
// (slarf).
void slarfg_(const int* n, float* alpha, float* x, const int* incx, float* tau);
// sqrt(x² + y²) without needless overflow, as slarfg takes it.
float slapy2_(const float* x, const float* y);
void slarf_(const char* side, const int* m, const int* n, const float* v, const int* incv, const float* tau, float* c,
            const int* ldc, float* work, std::size_t sideLen);
void slaic1_(const int* job, const int* j, const float* x, const float* sest, const float* w, const float* gamma,
             float* sestpr, float* s, float* c);
void stzrqf_(const int* m, const int* n, float* a, const int* lda, float* tau, int* info);
void sorm2r_(const char* side, const char* trans, const int* m, const int* n, const int* k, const float* a,
             const int* lda, const float* tau, float* c, const int* ldc, float* work, int* info, std::size_t sideLen,
             std::size_t transLen);
void slatzm_(const char* side, const int* m, const int* n, const float* v, const int* incv, const float* tau, float* c1,
             float* c2, const int* ldc, float* work, std::size_t sideLen);
void strsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const float* alpha, const float* a, const int* lda, float* b, const int* ldb, std::size_t sideLen,
            std::size_t uploLen, std::size_t transaLen, std::size_t diagLen);
float slamch_(const char* cmach, std::size_t cmachLen);
void dgelsx_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b, const int* ldb,
             int* jpvt, const double* rcond, int* rank, double* work, int* info);

void sgelsy_(const int* m, const int* n, const int* nrhs, float* a, const int* lda, float* b, const int* ldb, int* jpvt,
             const float* rcond, int* rank, float* work, const int* lwork, int* info);
void dgelsy_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b, const int* ldb,
             int* jpvt, const double* rcond, int* rank, double* work, const int* lwork, int* info);

void sgelss_(const int* m, const int* n, const int* nrhs, float* a, const int* lda, float* b, const int* ldb, float* s,
             const float* rcond, int* rank, float* work, const int* lwork, int* info);
void dgelss_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b, const int* ldb,
             double* s, const double* rcond, int* rank, double* work, const int* lwork, int* info);

void sgels_(const char* trans, const int* m, const int* n, const int* nrhs, float* a, const int* lda, float* b,
            const int* ldb, float* work, const int* lwork, int* info, std::size_t transLen);
void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
            const int* ldb, double* work, const int* lwork, int* info, std::size_t transLen);

// --- Error handler ------------------------------------------------------------

// Defined in Lapack.cpp; replaces the reference XERBLA. `name` is the blank
// padded routine name (nameLen characters), *argument the 1-based number of the
// offending argument.
void xerbla_(const char* name, const int* argument, std::size_t nameLen);

}   // extern "C"

namespace orvena::lapack {

// Number of argument errors reported through xerbla_ since start (all
// threads). Lets tests and diagnostics see that the handler was reached.
int IllegalArgumentCount();

// The singular values (descending) and left singular vectors (column-major)
// of a 3 x 3 float matrix A (overwritten), bit for bit what
// sgesvd("A", "N", 3, 3, A, 3, sigma, U, 3, ...) with a workspace of 100 gives,
// and its info. A matrix with a largest entry from 1e-10 to 1e10 runs
// sgesvd's three steps for it directly, the first two in the unblocked forms
// sgebrd and sorgbr reach for a 3 x 3 matrix (sgebd2, sorg2r on the lower
// part, then sbdsqr), which skips their workspace and block-size queries,
// more than a third of sgesvd's time on such input; those sgesvd scales first
// and the zero matrix go through sgesvd itself. A matrix holding a value that
// is not finite gives info 1 with U and sigma all NaN (sgesvd would not
// return from it).
int SquareSvd3(float* A, float* U, float* sigma);

// The same for a double matrix: bit for bit what dgesvd("A", "N", 3, 3, A, 3,
// sigma, U, 3, ...) with a workspace of 100 gives, and its info; a matrix
// with a largest entry from 1e-130 to 1e130 runs dgesvd's three steps
// (dgebd2, dorg2r, dbdsqr) directly, any other one (a value that is not
// finite among them) goes through dgesvd itself.
int SquareSvd3(double* A, double* U, double* sigma);

// dbdsqr("U", 3, 3, 0, 1, d, e, VT, ldvt, u, 1, c, 3, work, info) bit for
// bit in d, e, VT, c and its info: the singular values of the upper
// bidiagonal (d, e), the right rotations on VT's three rows, the left ones
// on c. Finite entries take dbdsqr's steps written out (no library calls
// per rotation, no machine-constant queries per call). An entry that is
// not finite gives info 1 and d all NaN (dbdsqr would not return from
// it); an ldvt below 3 goes to dbdsqr itself (its argument error).
int BidiagonalSvd3(double* d, double* e, double* VT, int ldvt, double* c);

// dgelss(m, 3, 1, A, m, b, ldb, s, rcond, rank, work, lwork) bit for bit in
// b, s, rank and the returned info (A and work are left as scratch). For
// m >= 3, an A and b that dgelss does not rescale (the largest |entry| of A
// from its small to its big number, b's not below the small number unless
// zero, nothing NaN) and enough room (ldb >= m, lwork >= 15), it takes
// dgelss's steps itself, in its order: for m >= 4 the QR factorisation and
// Q^T b, the 3 x 3 bidiagonal reduction, the left reflectors on b, the
// right ones formed, the bidiagonal QR iteration (dbdsqr) and the solution
// from the singular values above rcond times the largest. The reflectors
// are made with dlarfg's operations (dlarfg itself where an entry leaves
// the range dnrm2 sums unscaled) and applied with dlarf's, dgemv's and
// dger's, in their order (what dgeqr2, dorm2r, dgebd2 and dorgl2 do with
// them), written out: that skips the drivers' block-size and workspace
// queries (ilaenv) and the library calls per reflector; such a system
// takes about 0.4 of dgelss's time. Anything else goes to dgelss itself.
int LeastSquares3(int m, double* A, double* b, int ldb, double* s, double rcond, int& rank, double* work, int lwork);

// sgeqpf(m, n, A, m, jpvt, tau, work) for jpvt all 0 on entry, bit for bit
// in A, jpvt, tau and the column norms in work[0 .. 2n), with the same
// operations in the same order as the reference slarfg, slarf, snrm2 and
// sscal (those routines themselves where a step leaves their common path:
// entries outside snrm2's unscaled range, a reflector slarfg rescales).
// Each step takes two passes over the remaining columns: their dot
// products with the reflector, several to a pass (all on one thread, two to
// a thread where threads are spare; each sum in row order), then their
// updates in pieces on as many threads as there are columns (b one of
// them), the next pivot's sum of squares taken as its column is updated.
// tau: n values, work: 3n. m >= n >= 1. With b (m values), each reflector
// is applied to b as well when it is made: b ends as Q^T b, bit for bit what
// sorm2r("L", "T", m, 1, n, A, m, tau, b, m, ...) gives after the
// factorisation. threads: at most that many (0: OpenMP's setting).
void ColumnPivotedQr(int m, int n, float* A, int* jpvt, float* tau, float* work, float* b = nullptr, int threads = 0);

// Defined in Lapack.cpp next to xerbla_. The anchor below gives every object
// file that includes this header a reference to it, so the static core library
// always links the handler into an executable that calls LAPACK; without it
// the reference XERBLA would stop the process on an illegal argument.
extern const int kErrorHandlerLinked;
[[maybe_unused]] __attribute__((used)) static const int* const kErrorHandlerAnchor = &kErrorHandlerLinked;

}   // namespace orvena::lapack
