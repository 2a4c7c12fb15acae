#pragma once
// One Levenberg–Marquardt step of a weighted least-squares minimisation over a
// parameter vector some of whose entries may be held fixed, in single
// precision, with a Gauss–Jordan solver (full pivoting) and the spreading of
// the compact curvature matrix over the full parameter layout.
//
// The caller supplies the model (the residuals of one data row and their
// derivatives) and drives the iteration: the first Step with λ < 0 starts a
// fit, further steps follow while the caller judges it unconverged, and a last
// Step with λ = 0 turns covar into the covariance and alpha into the curvature
// matrix. The working state between the steps lives in the object, so fits in
// different objects do not disturb each other. All indices are 0-based;
// matrices are arrays of row pointers.
//
// Not thread-safe; one fit per object at a time.

#include <vector>

#include "core/CORVABase.h"

class CORVALMIteration : public CORVABase {
public:
    class Model {
    public:
        virtual ~Model() = default;
        // Residual components r[k], k < components (data minus model), of the
        // data row `row` (3 values) at parameters a (ma values), and their
        // derivatives dr[k * ma + j] = ∂r[k]/∂a[j] for every parameter j.
        virtual void Evaluate(const float* row, int components, const float* a, int ma, float* r, float* dr) const = 0;
    };

    static constexpr int kOk = 0;
    // A singular system, a call without a model, or λ >= 0 without a fit
    // started.
    static constexpr int kFailed = 1;

    explicit CORVALMIteration(const Model* model);
    ~CORVALMIteration() override;
    CORVALMIteration(const CORVALMIteration&) = delete;
    CORVALMIteration& operator=(const CORVALMIteration&) = delete;

    // One step over n data rows with standard deviations sigma (> 0), using
    // the first `components` (1 to 3) residual components of each row.
    // flags[j] != 0 varies a[j]. covar and alpha are ma × ma (the first mfit
    // rows and columns are used during the fit). A step that lowers χ² takes
    // the trial parameters and divides λ by 10; one that does not, or whose
    // system is singular, leaves a, alpha and χ² as they were and multiplies λ
    // by 10. The final call (λ = 0) returns kFailed and a zero covariance when
    // the curvature matrix is singular.
    int Step(const float* const* data, const float* sigma, int n, int components, float* a, const int* flags, int ma,
             float** covar, float** alpha, float& chisq, float& lambda);

    // A (n × n) becomes its inverse and B (n × m) the solutions of A·X = B.
    // A zero pivot logs "gaussj: Singular Matrix" and returns kFailed at once
    // (A and B then hold partial results).
    int GaussJordan(float** A, int n, float** B, int m);

    // Spreads the compact mfit × mfit matrix over ma × ma: entry (i, j) then
    // belongs to parameters i and j; rows and columns of fixed parameters
    // are 0.
    static void ExpandCovariance(float** matrix, int ma, const int* flags, int mfit);

    // Curvature matrix alpha (mfit × mfit), gradient beta (mfit) and χ² of
    // the parameters a: with weights 1/σ², α = Σ w·∂r·∂rᵀ, β = −Σ w·r·∂r and
    // χ² = Σ w·|r|² over the varied parameters. kFailed without a model or
    // with a σ that is not positive.
    int EvaluateModel(const float* const* data, const float* sigma, int n, int components, const float* a,
                      const int* flags, int ma, float** alpha, float* beta, float& chisq);

private:
    const Model* m_pModel;
    bool m_bActive = false;
    int m_nFit = 0;
    float m_fPreviousChisq = 0.0f;
    std::vector<float> m_vTrial;
    std::vector<float> m_vBeta;
    std::vector<float> m_vStep;
    std::vector<float> m_vResiduals;
    std::vector<float> m_vDerivatives;
};
