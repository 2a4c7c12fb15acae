#pragma once
// Least-squares adjustment of the rigid motions of parts 1 … n − 1 that bring
// the point pairs of a pair matrix together; part 0 stays where it is.
// Gauss–Newton on six parameters per part (translation x, y, z, angles ax,
// ay, az in radians, T(p) = Rz·Ry·Rx·p + t), all in single precision, with a
// dense LU solve of the normal equations. The pairs stay fixed during a call:
// the caller applies the parameters, searches new pairs and calls again.
//
// Pair matrix: n × n (n ≥ 2); the element at row r, column c (r > c) holds
// pairs (first[i], second[i]) that should meet when first is moved by part c
// and second by part r, coordinates relative to the caller's centre. Lock
// list: one byte per part (or none); bit k of entry j holds parameter k of
// part j at 0, so that it does not enter the system at all.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "registration/matching/CORVAMatchMatrixElement.h"
#include "registration/matching/CStoreMatrix.h"

class CMathFloatMatrix;
class CMathFloatVector;

class CORVAMatchingFunc : public CORVABase {
public:
    CORVAMatchingFunc();
    ~CORVAMatchingFunc() override;

    // Parameters out: 6 (n − 1) floats, part j's at 6 (j − 1), relative to
    // the state in which the pairs were taken; written only inside the loop.
    // Returns the root-mean-square pair distance after the last evaluation.
    // Adds to the application's matching statistics.
    float AdjustPartTransforms(const CStorePtrMatrix<CORVAMatchMatrixElement>& matrix, CMathFloatVector& parameters,
                               const std::vector<uint8_t>* locks);
    // N (u × u) and b (u) at the parameters θ; returns the mean squared pair
    // distance (0 without pairs).
    float BuildNormalEquations(const CStorePtrMatrix<CORVAMatchMatrixElement>& matrix, const CMathFloatVector& theta,
                               CMathFloatMatrix& N, CMathFloatVector& b, const std::vector<uint8_t>& locks);
    // residual i = T_first(first[i]) − T_second(second[i]); a null parameter
    // pointer leaves its points unmoved. Returns the sum of squares.
    float ComputeResiduals(const CMathFloatVector& first, const float* firstParameters, const CMathFloatVector& second,
                           const float* secondParameters, CMathFloatVector& residuals);
    // (3 × points) × 6: identity in columns 0–2, the derivatives of R·p by
    // the three angles in columns 3–5.
    void ComputeJacobian(const CMathFloatVector& points, const float* parameters, CMathFloatMatrix& J);
    // Adds the unlocked rows and columns of the 6 × 6 block M to N from
    // (rowOffset, columnOffset) on.
    void AddBlock(int32_t rowOffset, int32_t columnOffset, const CMathFloatMatrix& M, uint8_t rowBits,
                  uint8_t columnBits, CMathFloatMatrix& N);
    // Adds the unlocked entries of g to consecutive positions of b from
    // `offset` on.
    void AddGradient(int32_t offset, const CMathFloatVector& g, uint8_t bits, CMathFloatVector& b);

    // The owner sets it before the first call.
    bool m_bLog = false;
    int32_t m_nIterationLimit = 20;
};
