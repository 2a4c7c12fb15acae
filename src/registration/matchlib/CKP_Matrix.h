#pragma once
// Column-major float matrix of the matching library (element (r, c) at
// r + c * rows; zeros after construction), with BLAS products. No operation
// checks shapes: the caller passes operands of matching shapes.

#include <cstddef>
#include <vector>

class CKP_Matrix {
public:
    CKP_Matrix(int rows, int columns);
    virtual ~CKP_Matrix() {}
    CKP_Matrix(const CKP_Matrix&) = delete;
    CKP_Matrix& operator=(const CKP_Matrix&) = delete;

    float* GetData() { return m_vData.data(); }
    const float* GetData() const { return m_vData.data(); }
    int GetNumRows() const { return m_nRows; }
    int GetNumCols() const { return m_nCols; }
    int GetSize() const { return m_nRows * m_nCols; }
    float& operator()(int r, int c) { return m_vData[static_cast<std::size_t>(r + c * m_nRows)]; }
    float operator()(int r, int c) const { return m_vData[static_cast<std::size_t>(r + c * m_nRows)]; }

    void SetZero();
    // Copies M's rows x columns elements in storage order (M of this shape).
    void CopyFrom(const CKP_Matrix& M);
    // this = A B (sgemm).
    void SetProduct(const CKP_Matrix& A, const CKP_Matrix& B);
    // this = A^T B (sgemm).
    void SetTransposedProduct(const CKP_Matrix& A, const CKP_Matrix& B);
    // this(r0 + r, c0 + c) += M(r, c) over all of M.
    void AddBlock(const CKP_Matrix& M, int r0, int c0);
    // this(r0 + r, c0 + c) = -M(r, c).
    void SetNegatedBlock(const CKP_Matrix& M, int r0, int c0);
    // this(r0 + r, c0 + c) = -M(c, r) for the square M.
    void SetNegatedTransposedBlock(const CKP_Matrix& M, int r0, int c0);

private:
    std::vector<float> m_vData;
    int m_nRows;
    int m_nCols;
};
