#pragma once
// Dense double-precision vector: a plain value (no service pointers) that owns
// `length` doubles. Users read and write the elements through `data` and
// `length` directly. No operation checks the sizes of its operands unless its
// comment says so.

#include <string>

class CMathMatrix;

class CMathVector {
public:
    // `length` zeros; no array for length 0 (a negative length counts as 0).
    explicit CMathVector(int length);
    CMathVector(const CMathVector& v);
    CMathVector(CMathVector&& v) noexcept;
    // As Copy.
    CMathVector& operator=(const CMathVector& v);
    CMathVector& operator=(CMathVector&& v) noexcept;
    virtual ~CMathVector();

    int GetSize() const { return length; }
    double* GetData() { return data; }
    const double* GetData() const { return data; }

    // Takes over v's length (reallocating only when the lengths differ) and
    // copies all elements.
    void Copy(const CMathVector* v);
    // Replaces the array by `length` zeros.
    void Resize(int length);

    // Sum of the squares; 0 for an empty vector.
    double SquaredNorm() const;
    // Σ this[i] · v[i] over this vector's length (v at least as long).
    double Dot(const CMathVector* v) const;
    // this[i] = Σ_j A(j, i) · x[j] for i < A.columns, j < A.rows.
    void MultiplyTransposed(const CMathMatrix* A, const CMathVector* x);

    // Smallest (largest) element and its index; the first of equal extremes
    // wins. An empty vector gives index -1 and value 0.
    void GetMin(int& index, double& value) const;
    void GetMax(int& index, double& value) const;
    // Mean of the square roots of the elements; 1.0 for an empty vector.
    double MeanSqrt() const;

    // One line "%3.15f" per element, then an empty line. 0 on success, -1 when
    // the file cannot be opened or written.
    int WriteToFile(const std::string& path) const;

    double* data;
    int length;
};
