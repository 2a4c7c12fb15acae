#pragma once
// Float vector of the matching library (zeros after construction), with the
// BLAS products and LAPACK solves the multi-cloud matcher builds its normal
// equations with. No operation checks sizes or offsets: the caller passes
// operands of matching shapes.

#include <cstddef>
#include <vector>

class CKP_Matrix;

class CKP_Vector {
public:
    explicit CKP_Vector(int n);
    virtual ~CKP_Vector() {}
    CKP_Vector(const CKP_Vector&) = delete;
    CKP_Vector& operator=(const CKP_Vector&) = delete;

    int GetSize() const { return m_nSize; }
    float* GetData() { return m_vData.data(); }
    const float* GetData() const { return m_vData.data(); }
    float& operator[](int i) { return m_vData[static_cast<std::size_t>(i)]; }
    float operator[](int i) const { return m_vData[static_cast<std::size_t>(i)]; }

    // this[i] = u[i] for every i below u's size.
    void CopyFrom(const CKP_Vector& u);
    // u[i] = this[offset + i] for every i below u's size.
    void GetSegment(CKP_Vector& u, int offset) const;
    // this[offset + i] = u[i].
    void SetSegment(const CKP_Vector& u, int offset);
    // this[offset + i] += u[i].
    void AddSegment(const CKP_Vector& u, int offset);
    void SetZero();
    void Negate();
    float GetSquaredNorm() const;

    // this = s A^T u (sgemv); this has A's column count.
    void SetScaledTransposedProduct(const CKP_Matrix& A, const CKP_Vector& u, float s);
    // y becomes y + A x (sgemv, y is changed); then this[i] = y[i] for every i
    // below y's size.
    void SetProductPlus(const CKP_Matrix& A, const CKP_Vector& x, CKP_Vector& y);
    // Solves A x = b for the square A of order b's size (sgetrf, sgetrs); this
    // receives x, or all zeros when the factorisation or the solve fails (a
    // singular A included). A and b are overwritten.
    void SolveLinear(CKP_Matrix& A, CKP_Vector& b);
    // Least-squares solution of A x = b (sgelsx, rcond 1e-8); this receives
    // the first (columns of A) elements of the solution, or zeros on failure.
    // A and b are overwritten; b holds max(rows, columns) elements.
    void SolveLeastSquares(CKP_Matrix& A, CKP_Vector& b);

private:
    std::vector<float> m_vData;
    int m_nSize;
};
