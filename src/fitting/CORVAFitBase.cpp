/*
 * Fits a small parameter vector to points by Gauss-Newton, with a damped variant beside it, and
 * leaves the geometry to virtual operations. FitObjects sends each cloud through FitCloud and
 * FitPoints, which prepare the points, get start values, thin the set and iterate. A round writes
 * Jacobian and negated residuals into members, measures the error, and only then lets SolveStep
 * overwrite both and ApplyStep move the parameters. That order is fixed, because the error cannot
 * be read once the solve has run.
 */
#include "fitting/CORVAFitBase.h"

#include <algorithm>
#include <cmath>

#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "core/Lapack.h"
#include "fitting/CMultiDiffCheck.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVARandom.h"

namespace {

// Reciprocal condition limit of the rank decision in the step solve.
constexpr double kStepRcond = 1e-8;

}   // namespace

CORVAFitBase::CORVAFitBase() {}

CORVAFitBase::~CORVAFitBase() {}

int CORVAFitBase::AskParameters(std::vector<double>&, std::vector<bool>&) { return 0; }

int CORVAFitBase::PrepareData() { return 0; }

// Walks two indices, k over the parameters and next over the step entries. With four parameters
// and bit 1 set, step {a, b, c} is added to parameters 0, 2 and 3. If the step is too short, the
// remaining parameters keep their values.
void CORVAFitBase::ApplyStep(std::vector<double>& params, const std::vector<bool>& fixed,
                             const std::vector<double>& step)
{
    size_t next = 0;
    for (size_t k = 0; k < params.size(); ++k) {
        if (IsFixed(fixed, k))
            continue;
        if (next < step.size())
            params[k] += step[next];
        ++next;
    }
}

int CORVAFitBase::CountFreeParameters(const std::vector<bool>& fixed) const
{
    int count = 0;
    for (int k = 0; k < GetParameterCount(); ++k)
        if (!IsFixed(fixed, static_cast<size_t>(k)))
            ++count;
    return count;
}

// The zeros also remove what the last solve left, so a subclass may write just its nonzero
// entries.
void CORVAFitBase::ClearJacobian(int rows, int columns)
{
    m_nRows = rows;
    m_nColumns = columns;
    m_vJacobian.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0.0);
}

// Resizing keeps old entries, which after a solve are no longer residuals, so ComputeResiduals has
// to write every one.
void CORVAFitBase::PrepareResiduals() { m_vRhs.resize(static_cast<size_t>(GetPointCount())); }

double CORVAFitBase::SumOfSquaredResiduals() const
{
    double sum = 0.0;
    for (double r : m_vRhs)
        sum += r * r;
    return sum;
}

// Residuals 3 and 4 on two points give sqrt(25 / 2), about 3.54. Both iterations refuse an empty
// set first, which would give 0 / 0 here.
double CORVAFitBase::RmsError() const { return std::sqrt(SumOfSquaredResiduals() / GetPointCount()); }

void CORVAFitBase::ResetFrame()
{
    static const double identity[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    std::copy(identity, identity + 9, m_dFrameRotation);
    std::fill(m_dFrameTranslation, m_dFrameTranslation + 3, 0.0);
    m_dDirection[0] = 0.0;
    m_dDirection[1] = 0.0;
    m_dDirection[2] = 1.0;
    m_bKeepDirection = 0;
}

// The resize leaves nothing of an earlier, larger cloud. As no start values are given, free
// entries of params are output here, fixed ones input.
int CORVAFitBase::FitCloud(CObjPtCloud& cloud, std::vector<double>& params, const std::vector<bool>& fixed)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    m_vPoints.resize(3 * points.size());
    double* out = m_vPoints.data();
    for (const CORVAPt& p : points) {
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        out += 3;
    }
    return FitPoints(params, false, fixed);
}

int CORVAFitBase::FitPoints(std::vector<double>& params, bool startValuesGiven, const std::vector<bool>& fixed)
{
    const int timer = m_pMonitor->StartTimer();
    // Fixed parameters count here too: a model with four parameters needs four points even if the
    // caller holds one.
    if (GetPointCount() < GetParameterCount() || static_cast<int>(params.size()) < GetParameterCount())
        return fitFailed;
    if (PrepareData() != 0)
        return fitFailed;
    if (!startValuesGiven) {
        const int status = ComputeStartValues(params, fixed);
        if (status != 0)
            return status;
    }
    SubsamplePoints(MaxIterationPoints);
    const int status = IterateGaussNewton(params, fixed);
    if (status != 0)
        return status;
    m_pMonitor->StopTimer(timer, "Fit element");
    return fitOk;
}

// Draws without replacement from a shrinking index list. With P = 5 and a first draw of 1, point 1
// is copied and slot 1 takes over index 4; 0, 4, 2, 3 remain and the next range is 3. A negative
// maxCount, or one not below P, changes nothing.
void CORVAFitBase::SubsamplePoints(int maxCount)
{
    const int P = GetPointCount();
    if (maxCount < 0 || P <= maxCount)
        return;
    std::vector<int> list(static_cast<size_t>(P));
    for (int i = 0; i < P; ++i)
        list[static_cast<size_t>(i)] = i;
    std::vector<double> sample(3 * static_cast<size_t>(maxCount));
    // The draw range is one shorter than the part of the list not yet drawn:
    // the entry at P-1-i cannot be drawn in step i but moves into the drawn
    // slot j, so every point is drawn at most once.
    CORVARandom random(P - 1, P);
    for (int i = 0; i < maxCount; ++i) {
        const int j = random.Draw();
        const size_t source = 3 * static_cast<size_t>(list[static_cast<size_t>(j)]);
        std::copy(&m_vPoints[source], &m_vPoints[source] + 3, &sample[3 * static_cast<size_t>(i)]);
        list[static_cast<size_t>(j)] = list[static_cast<size_t>(P - 1 - i)];
        random.Reset(P - 2 - i);
    }
    m_vPoints.swap(sample);
}

int CORVAFitBase::SolveStep(std::vector<double>& step)
{
    const int rows = m_nRows;
    const int columns = m_nColumns;
    // The solver returns the solution in the right-hand side, which has one entry per row; with
    // fewer rows than columns it would not fit.
    if (rows < columns || m_vJacobian.size() < static_cast<size_t>(rows) * static_cast<size_t>(columns) ||
        m_vRhs.size() < static_cast<size_t>(rows))
        return fitFailed;
    const int m = std::min(rows, columns);
    // Smallest workspace dgelsy accepts for one right-hand side: 1000 rows and 7 columns give
    // max(15, 29) = 29 doubles.
    const int lwork = std::max(2 * m + 1, m + 3 * columns + 1);
    std::vector<double> work(static_cast<size_t>(lwork));
    // Zeros leave every column free for pivoting; a nonzero entry would move its column to the
    // front.
    std::vector<int> jpvt(static_cast<size_t>(std::max(columns, 1)), 0);
    const int nrhs = 1;
    const int lda = std::max(rows, 1);
    int rank = 0;
    int info = 0;
    dgelsy_(&rows, &columns, &nrhs, m_vJacobian.data(), &lda, m_vRhs.data(), &lda, jpvt.data(), &kStepRcond, &rank,
            work.data(), &lwork, &info);
    if (info != 0)
        return fitFailed;
    // Grows the vector but never shortens it. With four parameters and one fixed, entries 0 to 2
    // receive the step and entry 3 keeps the caller's value.
    if (step.size() < static_cast<size_t>(columns))
        step.resize(static_cast<size_t>(columns));
    std::copy(m_vRhs.begin(), m_vRhs.begin() + columns, step.begin());
    return fitOk;
}

int CORVAFitBase::IterateGaussNewton(std::vector<double>& params, const std::vector<bool>& fixed)
{
    const size_t count = static_cast<size_t>(GetParameterCount());
    if (GetPointCount() < 1 || params.size() < count)
        return fitFailed;
    std::vector<double> best(count, 0.0);
    std::vector<double> step(count, 0.0);
    CMultiDiffCheck check;
    check.Init(3, 1e-6f, false);
    PrintParameters("Initial parameters", params);
    double bestError = 0.0;
    // The frame goes with the parameters: the cylinder and cone move it with
    // every step, so the best iterate's axis is its frame.
    double bestRotation[9], bestTranslation[3];
    std::copy(m_dFrameRotation, m_dFrameRotation + 9, bestRotation);
    std::copy(m_dFrameTranslation, m_dFrameTranslation + 3, bestTranslation);
    for (int i = 0; i < MaxIterations; ++i) {
        // Both are rebuilt in every round, since the previous solve destroyed them and the
        // parameters have moved.
        if (ComputeJacobian(params, fixed) != 0)
            return fitFailed;
        if (ComputeResiduals(params) != 0)
            return fitFailed;
        const double error = RmsError();
        m_pMonitor->LogFormat("%2d: average error: %.10f\n", i, error);
        // Every evaluated iterate competes, the start and the first step's
        // included: a first step that lands on the fit is the result, not the
        // start it came from. The parameters of the last step are never
        // evaluated and never returned.
        if (i == 0 || error < bestError) {
            // The first round stores unconditionally. If its error is NaN, no later error compares
            // less, so bestError stays NaN and the finite test after the loop rejects the fit.
            // With errors 0.5, 0.2 and 0.3, round 1 is kept.
            std::copy(params.begin(), params.begin() + static_cast<long>(count), best.begin());
            std::copy(m_dFrameRotation, m_dFrameRotation + 9, bestRotation);
            std::copy(m_dFrameTranslation, m_dFrameTranslation + 3, bestTranslation);
            bestError = error;
        }
        if (check.Check(static_cast<float>(error)) == 0)
            break;
        std::fill(step.begin(), step.end(), 0.0);
        if (SolveStep(step) != 0)
            return fitFailed;
        ApplyStep(params, fixed, step);
    }
    // Start values that are not numbers (given by a caller) never fit.
    if (!std::isfinite(bestError))
        return fitFailed;
    // Parameters and frame go back together, since the former are expressed in the latter. Entries
    // beyond the model's count are not touched.
    std::copy(best.begin(), best.end(), params.begin());
    std::copy(bestRotation, bestRotation + 9, m_dFrameRotation);
    std::copy(bestTranslation, bestTranslation + 3, m_dFrameTranslation);
    PrintParameters("Resulting parameters", params);
    return fitOk;
}

// Must run before SolveStep destroys its input. As the right-hand side is negated, the solution is
// a step to add: columns (1, 1) and (0, 1) with right-hand side (1, 3) give gradient (4, 3) and
// the solution (1, 2) for lambda 0.
void CORVAFitBase::ComputeNormalMatrix(std::vector<double>& normal, std::vector<double>& gradient) const
{
    const size_t rows = static_cast<size_t>(m_nRows);
    const size_t columns = static_cast<size_t>(m_nColumns);
    normal.assign(columns * columns, 0.0);
    gradient.assign(columns, 0.0);
    for (size_t a = 0; a < columns; ++a) {
        const double* ca = &m_vJacobian[a * rows];
        for (size_t b = 0; b <= a; ++b) {
            const double* cb = &m_vJacobian[b * rows];
            double sum = 0.0;
            for (size_t r = 0; r < rows; ++r)
                sum += ca[r] * cb[r];
            normal[b * columns + a] = sum;
            normal[a * columns + b] = sum;
        }
        double g = 0.0;
        for (size_t r = 0; r < rows; ++r)
            g += ca[r] * m_vRhs[r];
        gradient[a] = g;
    }
}

// Works on copies, because LAPACK overwrites its input and a rejected trial solves the same system
// again with another lambda. Without free parameters it returns fitFailed.
int CORVAFitBase::SolveNormalEquations(const std::vector<double>& normal, double lambda,
                                       const std::vector<double>& gradient, std::vector<double>& step) const
{
    const int n = m_nColumns;
    if (n < 1)
        return fitFailed;
    std::vector<double> A(normal);
    for (int k = 0; k < n; ++k)
        A[static_cast<size_t>(k) * static_cast<size_t>(n) + static_cast<size_t>(k)] += lambda;
    step.assign(gradient.begin(), gradient.begin() + n);
    std::vector<int> pivots(static_cast<size_t>(n));
    int info = 0;
    dgetrf_(&n, &n, A.data(), &n, pivots.data(), &info);
    if (info != 0)
        return fitFailed;
    const int nrhs = 1;
    dgetrs_("N", &n, &nrhs, A.data(), &n, pivots.data(), step.data(), &n, &info, 1);
    return info == 0 ? fitOk : fitFailed;
}

// ComputeResiduals writes into the member, so the current residuals are saved around the call; the
// candidate comes back in trial, not in params.
int CORVAFitBase::EvaluateTrial(const std::vector<double>& params, const std::vector<bool>& fixed,
                                const std::vector<double>& step, std::vector<double>& trial, double& error)
{
    trial = params;
    ApplyStep(trial, fixed, step);
    const std::vector<double> saved(m_vRhs);
    const int status = ComputeResiduals(trial);
    error = RmsError();
    m_vRhs = saved;
    return status == 0 ? fitOk : fitFailed;
}

int CORVAFitBase::IterateLevenbergMarquardt(std::vector<double>& params, const std::vector<bool>& fixed)
{
    m_pMonitor->LogString("**Start Levenberg-Marquardt iteration**\n");
    if (GetPointCount() < 1 || static_cast<int>(params.size()) < GetParameterCount())
        return fitFailed;
    CMultiDiffCheck check;
    check.Init(10, 0.001f, true);
    std::vector<double> normal, gradient, step, trial;
    if (ComputeJacobian(params, fixed) != 0 || ComputeResiduals(params) != 0)
        return fitFailed;
    ComputeNormalMatrix(normal, gradient);
    double error = RmsError();
    m_pMonitor->LogFormat("ini: average error: %f\n", error);
    double lambda = 0.001;
    for (int i = 0; i < MaxIterations; ++i) {
        if (SolveNormalEquations(normal, lambda, gradient, step) != 0)
            return fitFailed;
        double trialError = 0.0;
        if (EvaluateTrial(params, fixed, step, trial, trialError) != 0)
            return fitFailed;
        m_pMonitor->LogFormat("%2d: average error: %f, lambda = %.2e\n", i, trialError, lambda);
        if (check.Check(static_cast<float>(trialError)) == 0) {
            params = trial;
            break;
        }
        // A worse trial keeps parameters and system and just raises the damping, 0.001 to 0.01,
        // which shortens the next step. Otherwise, equal error included, the system is rebuilt and
        // lambda divided by ten.
        if (trialError > error) {
            lambda *= 10.0;
            continue;
        }
        params = trial;
        error = trialError;
        if (ComputeJacobian(params, fixed) != 0 || ComputeResiduals(params) != 0)
            return fitFailed;
        ComputeNormalMatrix(normal, gradient);
        lambda *= 0.1;
    }
    m_pMonitor->LogString("**End fitting**\n");
    return fitOk;
}

void CORVAFitBase::FitObjects(const std::vector<CORVAObject*>& selection)
{
    using orvena::platform::MsgButtons;
    // Results go into the document; without one there is no command.
    if (!m_pDoc)
        return;
    const size_t count = static_cast<size_t>(GetParameterCount());
    std::vector<double> params(count, 0.0);
    std::vector<bool> fixed(count, false);
    // Asked before the undo step opens, so cancelling leaves none behind. Fixed values then
    // persist from cloud to cloud, while free ones are started afresh.
    if (AskParameters(params, fixed) != 0)
        return;
    m_pDoc->BeginUndoStep("Fit Object");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        if (!object)
            continue;
        std::unique_ptr<CORVAObject> result;
        // The static_cast relies on the kind test before it. A wrong kind and a failed fit both
        // leave result null.
        if (object->GetKind() == kindPtCloud && FitCloud(static_cast<CObjPtCloud&>(*object), params, fixed) == fitOk)
            result = CreateResultObject(params);
        if (!result) {
            orvena::platform::Ui().Message(StrPrintf("Error in Fit Object %s", object->GetName().c_str()),
                                           MsgButtons::Ok);
            continue;
        }
        // Read before the insertion and set again after it, so the text does not depend on what
        // AddObject does with it.
        const std::string status = result->GetStatus();
        CORVAObject* added = result.release();
        m_pDoc->AddObject(object, added, 1);
        added->SetStatus(status);
        added->SetPointSize(1.0f);
    }
}
