#pragma once
// The revised simplex solver's basis matrix B = F·H·V in factorised form:
// F and V from the last fresh LU factorisation, H a file of row-eta factors
// (one per basis change, an identity with one row replaced) built by the
// Forrest–Tomlin update. Solves B·x = b (FTRAN) and Bᵀ·x = b (BTRAN); vectors
// are 1-based.

#include <vector>

#include "core/CORVABase.h"
#include "fitting/lp/CORVALUFactorization.h"

class CORVABaseMatrix : public CORVABase {
public:
    static constexpr int kEtaCapacity = 50;

    CORVABaseMatrix() = default;
    ~CORVABaseMatrix() override;

    int Create(int m);
    int Factorize();
    void Ftran(double* x, bool keep);
    void Btran(double* x);
    // Btran for an x whose nonzeros are listed in pattern, the same values in
    // fewer steps when the result is sparse. Returns true with pattern the
    // rows where the result may be nonzero, in increasing order; false when
    // the result filled in (x is complete, pattern unusable).
    bool BtranSparse(double* x, std::vector<int>& pattern);
    int Update(int j);
    void SolveEtas(bool transposed, double* x);
    void Free();

    int order = 0;
    int valid = 0;
    int etaCapacity = kEtaCapacity;
    int etaCount = 0;
    std::vector<int> etaRow, etaStart, etaLength;
    std::vector<int> freshRowOrder, freshRowPosition;
    int spikeLength = -1;
    std::vector<int> spikeIndex;
    std::vector<double> spikeValue;
    CORVALUFactorization lu;
    bool created = false;

private:
    int Fail(bool storageFull);
    std::vector<int> touched_;
    std::vector<char> sparseMark_;
    int sparseSkips_ = 0;
    void SolveFFresh(bool transposed, double* x);
};
