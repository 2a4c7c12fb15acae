/*
 * Does matrix arithmetic on a column-major float array that each matrix owns, handing products and
 * linear solves to BLAS and LAPACK. Block operations step through the target with this matrix's
 * rows and through the source with the source's rows. The products go through a scratch array when
 * the result shares memory with an operand. Both solvers overwrite the matrix with its factors, so
 * it has to be filled again before it can serve as a system once more. Dump and WriteMPS turn the
 * elements into text.
 */
#include "core/CMathFloatMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/Lapack.h"

namespace {

// Clamps before the cast, since a negative int would turn into a huge size_t.
size_t ElementCount(int rows, int columns)
{
    return static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(columns, 0));
}

// BLAS rejects a leading dimension below 1 even when the matrix is empty.
int LeadingDim(int n) { return std::max(n, 1); }

bool Overlaps(const float* a, size_t na, const float* b, size_t nb)
{
    if (!a || !b || na == 0 || nb == 0)
        return false;
    return a < b + nb && b < a + na;
}

// C (m × n, ldc) = alpha · op(A) · B + beta · C through SGEMM.
void Gemm(const char* transa, int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
          float beta, float* c, int ldc)
{
    // Fortran takes its arguments by address; the trailing 1, 1 are the hidden lengths of the two
    // character arguments.
    sgemm_(transa, "N", &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc, 1, 1);
}

// Text file with CR LF line ends (each "\n" written as CR LF), written in one
// piece.
bool WriteTextFile(const std::string& path, const std::string& content)
{
    // Binary mode keeps the C runtime on Windows from adding a second CR to those inserted below.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::string out;
    out.reserve(content.size() + content.size() / 16 + 8);
    for (char ch : content) {
        if (ch == '\n')
            out.push_back('\r');
        out.push_back(ch);
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose flushes buffered data and can itself fail, so its result counts; it stands first in
    // the && so that the file is closed even after a failed write.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

std::string PadRight(std::string text, size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

}   // namespace

CMathFloatMatrix::CMathFloatMatrix() : CORVABase(), data(new float[1]()), rows(1), columns(1) {}

CMathFloatMatrix::CMathFloatMatrix(int rows, int columns)
    : CORVABase(),
      data(new float[ElementCount(rows, columns)]()),
      rows(std::max(rows, 0)),
      columns(std::max(columns, 0))
{
}

CMathFloatMatrix::CMathFloatMatrix(const CMathFloatMatrix& other)
    : CORVABase(other),
      data(new float[ElementCount(other.rows, other.columns)]),
      rows(other.rows),
      columns(other.columns)
{
    std::copy_n(other.data, ElementCount(rows, columns), data);
}

CMathFloatMatrix& CMathFloatMatrix::operator=(const CMathFloatMatrix& other)
{
    if (this == &other)
        return *this;
    CORVABase::operator=(other);
    size_t count = ElementCount(other.rows, other.columns);
    // Allocating before deleting keeps the old elements and sizes intact when new throws.
    float* copy = new float[count];
    std::copy_n(other.data, count, copy);
    delete[] data;
    data = copy;
    rows = other.rows;
    columns = other.columns;
    return *this;
}

CMathFloatMatrix::~CMathFloatMatrix() { delete[] data; }

void CMathFloatMatrix::Resize(int rows, int columns)
{
    delete[] data;
    // If the allocation below throws, the destructor then meets a null pointer instead of an array
    // already deleted.
    data = nullptr;
    this->rows = std::max(rows, 0);
    this->columns = std::max(columns, 0);
    data = new float[ElementCount(rows, columns)]();
}

void CMathFloatMatrix::Copy(const CMathFloatMatrix* A)
{
    if (A == this)
        return;
    std::copy_n(A->data, ElementCount(A->rows, A->columns), data);
}

void CMathFloatMatrix::SetZero() { std::fill_n(data, ElementCount(rows, columns), 0.0f); }

void CMathFloatMatrix::SetIdentity()
{
    SetZero();
    if (rows != columns)
        return;
    for (int i = 0; i < rows; ++i)
        data[i + i * rows] = 1.0f;
}

void CMathFloatMatrix::SetBlockNegated(const CMathFloatMatrix* B, int row0, int column0)
{
    // The block must fit: a row0 + i beyond rows would spill into the next column instead of
    // failing.
    for (int j = 0; j < B->columns; ++j)
        for (int i = 0; i < B->rows; ++i)
            data[(row0 + i) + (column0 + j) * rows] = -B->data[i + j * B->rows];
}

void CMathFloatMatrix::SetBlockNegatedTransposed(const CMathFloatMatrix* B, int row0, int column0)
{
    int n = B->rows;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            data[(row0 + i) + (column0 + j) * rows] = -B->data[j + i * B->rows];
}

void CMathFloatMatrix::AddBlock(const CMathFloatMatrix* B, int row0, int column0)
{
    for (int j = 0; j < B->columns; ++j)
        for (int i = 0; i < B->rows; ++i)
            data[(row0 + i) + (column0 + j) * rows] += B->data[i + j * B->rows];
}

void CMathFloatMatrix::Multiply(const CMathFloatMatrix* A, const CMathFloatMatrix* B)
{
    // The sizes come from A and B, not from this matrix, whose array must already hold m · n
    // elements and whose rows and columns stay as they are.
    int m = A->rows;
    int n = B->columns;
    int k = A->columns;
    size_t count = ElementCount(m, n);
    // SGEMM must not write over one of its inputs: go through a scratch copy.
    bool aliased = Overlaps(data, count, A->data, ElementCount(A->rows, A->columns)) ||
                   Overlaps(data, count, B->data, ElementCount(B->rows, B->columns));
    std::vector<float> scratch(aliased ? count : 0);
    float* c = aliased ? scratch.data() : data;
    // With beta = 0 SGEMM does not read c, so old contents, even NaN, cannot reach the result.
    Gemm("N", m, n, k, 1.0f, A->data, LeadingDim(m), B->data, LeadingDim(k), 0.0f, c, LeadingDim(m));
    if (aliased)
        std::copy_n(scratch.data(), count, data);
}

void CMathFloatMatrix::MultiplyTransposed(const CMathFloatMatrix* A, const CMathFloatMatrix* B, float s)
{
    // Unlike in Multiply, the result's size comes from this matrix, so it must be sized before the
    // call; k is the row count that A and B share.
    int m = rows;
    int n = columns;
    int k = B->rows;
    size_t count = ElementCount(m, n);
    bool aliased = Overlaps(data, count, A->data, ElementCount(A->rows, A->columns)) ||
                   Overlaps(data, count, B->data, ElementCount(B->rows, B->columns));
    std::vector<float> scratch(aliased ? count : 0);
    float* c = aliased ? scratch.data() : data;
    Gemm("T", m, n, k, s, A->data, LeadingDim(k), B->data, LeadingDim(k), 0.0f, c, LeadingDim(m));
    if (aliased)
        std::copy_n(scratch.data(), count, data);
}

void CMathFloatMatrix::SetRotationXYZ(float a, float b, float c)
{
    // The result is a 3 × 3 matrix with leading dimension 3 whatever this held.
    if (rows != 3 || columns != 3)
        Resize(3, 3);
    const float ca = std::cos(a), sa = std::sin(a);
    const float cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);
    // Column by column.
    const float rz[9] = {cc, sc, 0.0f, -sc, cc, 0.0f, 0.0f, 0.0f, 1.0f};
    const float ry[9] = {cb, 0.0f, -sb, 0.0f, 1.0f, 0.0f, sb, 0.0f, cb};
    const float rx[9] = {1.0f, 0.0f, 0.0f, 0.0f, ca, sa, 0.0f, -sa, ca};
    float t[9];
    // Built as (Rz · Ry) · Rx, with t between the steps because SGEMM cannot write over an input.
    // With a = b = 0 and c = π/2 the first column is about (0, 1, 0): the x axis turns onto y.
    Gemm("N", 3, 3, 3, 1.0f, rz, 3, ry, 3, 0.0f, t, 3);
    Gemm("N", 3, 3, 3, 1.0f, t, 3, rx, 3, 0.0f, data, 3);
}

int CMathFloatMatrix::SolveBand(CMathFloatMatrix* B, int ku, int kl)
{
    int n = columns;
    // This is also the stride LAPACK applies to data, so rows must equal it. With kl = ku = 1 it
    // is 4: row 0 is room for fill-in, row 1 the superdiagonal, row 2 the diagonal and row 3 the
    // subdiagonal.
    int ldab = 2 * kl + ku + 1;
    int info = 0;
    std::vector<int> ipiv(static_cast<size_t>(std::max(n, 1)));
    // LAPACK takes kl before ku, the reverse of this method's parameters. ipiv records the row
    // swaps, which sgbtrs_ has to apply to B.
    sgbtrf_(&n, &n, &kl, &ku, data, &ldab, ipiv.data(), &info);
    if (info == 0) {
        int ldb = LeadingDim(B->rows);
        sgbtrs_("N", &B->rows, &kl, &ku, &B->columns, data, &ldab, ipiv.data(), B->data, &ldb, &info, 1);
    }
    if (info != 0) {
        // A zero pivot would make the solve divide by zero: hand back zeros, never Inf or NaN.
        B->SetZero();
        return -1;
    }
    return 0;
}

int CMathFloatMatrix::SolveLinearSystems(CMathFloatMatrix* B)
{
    int n = B->rows;
    int lda = LeadingDim(n);
    int info = 0;
    std::vector<int> ipiv(static_cast<size_t>(std::max(n, 1)));
    // A positive info marks a zero pivot, a negative one an illegal argument. The solve step does
    // not look for zero pivots itself, so it runs only when info is 0.
    sgetrf_(&n, &n, data, &lda, ipiv.data(), &info);
    if (info == 0)
        sgetrs_("N", &n, &B->columns, data, &lda, ipiv.data(), B->data, &lda, &info, 1);
    if (info != 0) {
        B->SetZero();
        return -1;
    }
    return 0;
}

void CMathFloatMatrix::CopyLowerBand(int row0, int offset, CMathFloatMatrix* T) const
{
    const long long targetCount = static_cast<long long>(ElementCount(T->rows, T->columns));
    for (int r = 0; r < rows; ++r) {
        int i = row0 + r;
        int jEnd = std::min(columns - 1, i);
        for (int j = std::max(0, r - offset); j <= jEnd; ++j) {
            // Equals row i - j + offset of column j in T, so the diagonal lies in row offset. With
            // T->rows = 4 and offset = 2, i = 1, j = 0 goes to index 3 (column 0, row 3) and i = j
            // = 1 to index 6 (column 1, row 2).
            long long target = i + static_cast<long long>(j) * (T->rows - 1) + offset;
            if (target < 0 || target >= targetCount)
                continue;
            T->data[target] = data[r + j * rows];
        }
    }
}

void CMathFloatMatrix::Dump(const std::string& name) const
{
    if (!m_pMonitor)
        return;
    m_pMonitor->Log(StrPrintf("\nElements of Matrix %s:\n", name.c_str()));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            float value = data[i + j * rows];
            if (std::fabs(value) < 9999.0f)
                m_pMonitor->Log(StrPrintf("%3.4f\t", static_cast<double>(value)));
            else
                m_pMonitor->Log(">=10000\t");
        }
        m_pMonitor->Log("\n");
    }
}

void CMathFloatMatrix::WriteMPS(const std::string& path, int free, int lessEqual, int greaterEqual, int equal) const
{
    auto at = [this](int i, int j) { return data[i + j * rows]; };
    std::string out;
    out += "NAME          " + path + "\n";
    out += "ROWS\n N  R0\n";
    // R0 is the objective, so the constraints count from 1 and run on across the three groups,
    // matching the tableau rows that COLUMNS and RHS refer to. The three counts must therefore add
    // up to rows - 1.
    int row = 1;
    for (int i = 0; i < lessEqual; ++i)
        out += StrPrintf(" L  R%d\n", row++);
    for (int i = 0; i < greaterEqual; ++i)
        out += StrPrintf(" G  R%d\n", row++);
    for (int i = 0; i < equal; ++i)
        out += StrPrintf(" E  R%d\n", row++);

    out += "COLUMNS\n";
    for (int j = 0; j + 1 < columns; ++j) {
        for (int k = 0; k < rows; ++k) {
            // Xj sits in column j + 1 with its sign reversed: -2 in row 1, column 1 is written as
            // 2.000 for X0 in R1. Near-zero entries are left out, which MPS reads as 0.
            float c = at(k, j + 1);
            if (c > 1e-6 || c < -1e-6) {
                out += PadRight(StrPrintf("    X%d", j), 14);
                out += PadRight(StrPrintf("R%d", k), 15);
                out += StrPrintf("%8.3f\n", static_cast<double>(-c));
            }
        }
    }

    out += "RHS\n";
    for (int k = 1; k < rows; ++k) {
        float r = at(k, 0);
        if (r > 1e-6 || r < -1e-6) {
            // 29 is 14 + 15, the two field widths used under COLUMNS, so the numbers of both
            // sections line up.
            out += PadRight(StrPrintf("    B         R%d", k), 29);
            out += StrPrintf("%8.3f\n", static_cast<double>(r));
        }
    }

    // MPS gives a variable a lower bound of 0 by default, so just the free ones need an entry.
    if (free > 0) {
        out += "BOUNDS\n";
        for (int j = 0; j < free; ++j)
            out += StrPrintf(" FR BOUND     X%d\n", j);
    }
    out += "ENDATA\n";
    WriteTextFile(path, out);
}
