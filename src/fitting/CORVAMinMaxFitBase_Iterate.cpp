// The fit of one cloud and the two sequential-LP iterations of the min-max
// fit base.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <omp.h>

#include "core/CORVAMonitor.h"
#include "fitting/CConvCheck.h"
#include "fitting/CORVAMinMaxFitBase.h"
#include "fitting/EnclosingSphere.h"
#include "fitting/MinMaxPasses.h"
#include "fitting/lp/CORVASimplexSolver.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVARandom.h"

namespace {

constexpr int kPasses = 20;
// A sampled iteration whose last LP did not hold every point goes on up to
// this many passes.
constexpr int kSampledPasses = 40;
// Slack of a point's linearised rows, and the objective change below which
// a pass counts as settled.
constexpr double kSettled = 1e-6;
// Most points that one sampled pass adds to the sample.
constexpr int kJoining = 32;

// The stop test of both iterations: 8 changes below 1e-6 in a row after
// more than 3 values, or the 21st value.
void InitConvergence(CConvCheck& check) { check.Init(3, 21, 8, 1e-6f, false, true); }

}   // namespace

// The LP data, solver, sample and stop test of one iteration; the rows are
// refilled every pass.
// The best pass of an iteration so far: its zone or size, its index (-1:
// the start) and the parameters and frame it left.
struct CORVAMinMaxFitBase::BestPass {
    double z;
    int pass = -1;
    std::vector<double> params;
    CORVAQTrafo frame;

    void Keep(double value, int k, const std::vector<double>& parameters, const CORVAQTrafo& at)
    {
        z = value;
        params = parameters;
        frame = at;
        pass = k;
    }
};

int CORVAMinMaxFitBase::PointsPerPass(const CObjPtCloud& f, bool& sampling)
{
    const int maxPoints = GetMaxPointsPerLP();
    const int count = static_cast<int>(f.m_vPoints.size());
    Log("#points = %d, max = %d\n", count, maxPoints);
    sampling = maxPoints < count;
    if (sampling)
        Log("Sampling on\n");
    return sampling ? maxPoints : count;
}

void CORVAMinMaxFitBase::EndIteration(const BestPass& best, CObjPtCloud& f, CObjPtCloud& compensated,
                                      const std::function<void(CObjPtCloud&)>& settle)
{
    Log("best objective value = %.8f, iter = %d\n", best.z, best.pass);
    frame = best.frame;
    params = best.params;
    CObjPtCloud& g = Working(f, compensated);
    settle(g);
    LogMaxDistances(g);
}

struct CORVAMinMaxFitBase::PassLp {
    PassLp(size_t columns, size_t parameters)
        : columnType(columns), columnLower(columns), columnUpper(columns), cost(columns, 0.0), row(parameters, 0.0f)
    {
        InitConvergence(convergence);
    }
    void ClearRows()
    {
        rowType.clear();
        rowLower.clear();
        rowUpper.clear();
        matrix.clear();
    }
    void AddRow(int type, double lower, double upper)
    {
        rowType.push_back(type);
        rowLower.push_back(lower);
        rowUpper.push_back(upper);
    }
    int Rows() const { return static_cast<int>(rowType.size()); }

    std::vector<int> columnType;
    std::vector<double> columnLower, columnUpper, cost;
    // The row buffer of GetConstraintRow.
    std::vector<float> row;
    std::vector<int> rowType;
    std::vector<double> rowLower, rowUpper, matrix, x;
    CConvCheck convergence;
    CORVASimplexSolver solver;
    CObjPtCloud sample;
    // The sample's first worstCount points are the worst of each pass; of
    // the others, `joined` were replaced by points that an LP step left
    // outside (cyclically, from the first random slot on).
    int worstCount = 0;
    int joined = 0;
    std::vector<std::pair<double, size_t>> violators;
};

CObjPtCloud* CORVAMinMaxFitBase::BeginPass(CObjPtCloud& g, bool sampling, int m, double z, bool holdsAll, PassLp& lp,
                                           const std::vector<float>* distances)
{
    CObjPtCloud* rows = &g;
    if (sampling) {
        SampleCloud(g, m, lp.sample, distances);
        lp.worstCount = m / 2;
        rows = &lp.sample;
    }
    const bool stop = lp.convergence.Check(static_cast<float>(z)) == 0;
    // A sample whose LP missed a binding point has not found the optimum,
    // however settled the objective looks.
    return stop && (!sampling || holdsAll) ? nullptr : rows;
}

bool CORVAMinMaxFitBase::HoldsEveryPoint(CObjPtCloud& g, int fitType, double z, PassLp& lp,
                                         const std::vector<float>* distances)
{
    const std::vector<double>& x = lp.x;
    const size_t n = params.size();
    const double r = params.back();
    lp.violators.clear();
    // Each block lists its violators in point order; the lists are joined
    // in block order.
    const size_t count = g.m_vPoints.size();
    std::vector<std::vector<std::pair<double, size_t>>> found(orvena::fitting::MinMaxPassBlocks(count));
    const size_t width = lp.row.size();
    orvena::fitting::ForEachMinMaxPassBlock(count, MeasuresInParallel(), [&](size_t first, size_t last, size_t block) {
        std::vector<float>& rows = orvena::fitting::BlockScratch<float>(0);
        std::vector<uint8_t>& valid = orvena::fitting::BlockScratch<uint8_t>(0);
        rows.resize(width * (last - first));
        valid.resize(last - first);
        BlockConstraintRows(g.m_vPoints.data() + first, last - first, width, rows.data(), valid.data());
        std::vector<std::pair<double, size_t>>& violators = found[block];
        if (fitType == fitChebyshev && n == 3 && width == 3 && distances) {
            // The plane's zone: the same sums, unrolled.
            const double x1 = x[1], x2 = x[2], x3 = x[3], limit = z + x[0];
            const float* measured = distances->data();
            for (size_t i = first; i < last; ++i) {
                if (valid[i - first] == 0)
                    continue;
                const float* row = rows.data() + 3 * (i - first);
                double s = measured[i];
                s += static_cast<double>(row[0]) * x1;
                s += static_cast<double>(row[1]) * x2;
                s += static_cast<double>(row[2]) * x3;
                const double excess = std::fabs(s) - limit;
                if (excess > kSettled)
                    violators.emplace_back(excess, i);
            }
            return;
        }
        for (size_t i = first; i < last; ++i) {
            if (valid[i - first] == 0)
                continue;
            const float* row = rows.data() + (i - first) * width;
            const CORVAPt& p = g.m_vPoints[i];
            const float q[3] = {p.x, p.y, p.z};
            const double d = distances ? (*distances)[i] : GetDistance(q, nullptr);
            double excess = 0.0;
            if (fitType == fitChebyshev) {
                double s = d;
                for (size_t j = 0; j < n; ++j)
                    s += static_cast<double>(row[j]) * x[j + 1];
                excess = std::fabs(s) - (z + x[0]);
            } else {
                const float h = static_cast<float>(d + r);
                double s = -x[0];
                for (size_t j = 0; j + 1 < n; ++j)
                    s += static_cast<double>(row[j]) * x[j + 1];
                excess = fitType == fitCircumscribing ? s - (z - h) : (z - h) - s;
            }
            if (excess > kSettled)
                violators.emplace_back(excess, i);
        }
    });
    for (const auto& violators : found)
        lp.violators.insert(lp.violators.end(), violators.begin(), violators.end());
    if (lp.violators.empty())
        return true;
    // The points the step would leave farthest outside the zone join the
    // sample for the rest of the iteration, in place of random points: the
    // next LPs keep these rows, so the passes cannot swing back and forth
    // between two sets of worst points.
    const int slots = static_cast<int>(lp.sample.m_vPoints.size()) - lp.worstCount;
    const size_t take = std::min(lp.violators.size(), static_cast<size_t>(std::max(0, std::min(kJoining, slots))));
    std::partial_sort(lp.violators.begin(), lp.violators.begin() + static_cast<std::ptrdiff_t>(take),
                      lp.violators.end(), [](const auto& a, const auto& b) {
                          return a.first != b.first ? a.first > b.first : a.second < b.second;
                      });
    for (size_t k = 0; k < take; ++k) {
        const size_t slot = static_cast<size_t>(lp.worstCount + lp.joined % slots);
        lp.sample.m_vPoints[slot] = g.m_vPoints[lp.violators[k].second];
        ++lp.joined;
    }
    return false;
}

int CORVAMinMaxFitBase::SolvePass(PassLp& lp, bool maximise, double& objective)
{
    const int rowCount = lp.Rows();
    const int columns = static_cast<int>(lp.columnType.size());
    lp.solver.SetSize(rowCount, columns, maximise ? 1 : 0);
    lp.solver.SetColumnBounds(lp.columnType, lp.columnLower, lp.columnUpper);
    lp.solver.SetRowBounds(lp.rowType, lp.rowLower, lp.rowUpper);
    lp.solver.SetObjective(lp.cost);
    lp.solver.SetMatrix(lp.matrix);
    lp.x.assign(static_cast<size_t>(columns), 0.0);
    objective = 0.0;
    ++lpCount;
    lpMaxRows = std::max(lpMaxRows, rowCount);
    return lp.solver.Solve(lp.x, objective);
}

CObjPtCloud& CORVAMinMaxFitBase::Working(CObjPtCloud& cloud, CObjPtCloud& out)
{
    if (probeRadii.empty())
        return cloud;
    ApplyProbeRadius(cloud, out);
    return out;
}

void CORVAMinMaxFitBase::ParameterColumn(int kind, double value, int& type, double& lower, double& upper)
{
    lower = 0.0;
    upper = 0.0;
    if (kind == kindNone) {
        type = CORVASimplexSolver::kFree;
    } else if (kind == kindNonNegative) {
        type = CORVASimplexSolver::kLower;
        lower = -value;
    } else {
        // Fixed, and any kind an iteration does not know: the parameter stays.
        type = CORVASimplexSolver::kFixed;
    }
}

int CORVAMinMaxFitBase::MinMaxFitCloud(CObjPtCloud& cloud, float* position, float* secondPoint, float* direction1,
                                       float* direction2, float& radius, float& angle, float& length, const int* kinds,
                                       const std::vector<float>& probe, CORVAMinMaxOutput& output, int fitType)
{
    // Kept lines take the time with them, so that it stays in its place.
    const bool keeping = logLines && m_pMonitor;
    ScopedStopwatch watch(keeping ? nullptr : m_pMonitor, "Fitting");
    const int keptTimer = keeping ? m_pMonitor->StartTimer() : -1;
    auto fail = [&watch](int code) {
        watch.Cancel();
        return code;
    };
    keptDistances = KeptDistances();
    CObjPtCloud own;
    if (!fitInPlace)
        own = cloud;
    CObjPtCloud& copy = fitInPlace ? cloud : own;
    copy.ComputeBoundingBox();
    scale = 1.0f;
    shift[0] = shift[1] = shift[2] = 0.0f;
    Log("scale = %f, shift = %f  %f  %f\n", static_cast<double>(scale), static_cast<double>(shift[0]),
        static_cast<double>(shift[1]), static_cast<double>(shift[2]));
    probeRadii.resize(probe.size());
    for (size_t i = 0; i < probe.size(); ++i)
        probeRadii[i] = probe[i] * scale;
    if (int r = SetConstraints(position, direction1, direction2, radius, angle, kinds, fitType); r != 0)
        return fail(r);
    CObjPtCloud scratch;
    CObjPtCloud* f = TransformToLocalFrame(copy, scratch);
    if (!f)
        return fail(evDegeneratePtPos);
    for (size_t i = 0; i < f->m_vPoints.size(); ++i)
        f->m_vPoints[i].tag = static_cast<int32_t>(i);
    if (int r = CheckInput(*f); r != 0)
        return fail(r);
    if (int r = ComputeInitialValues(*f); r != 0)
        return fail(r);
    const bool oneSided = fitType == fitCircumscribing || fitType == fitInscribing;
    const bool beside = oneSided && MeasuresCoverageAt();
    Coverage measured;
    if (beside) {
        if (int r = IterateBesideCoverage(*f, fitType, measured); r != 0)
            return fail(r);
    } else {
        if (oneSided) {
            CObjPtCloud compensated;
            double sector = -1.0, sector2 = -1.0;
            if (ComputeSectorAngle(Working(*f, compensated), sector, sector2) != 0)
                return fail(evCalculationFailed);
            if (int r = CheckCoverage(sector); r != 0)
                return fail(r);
        }
        const int r = fitType == fitChebyshev || fitType == fitTangential ? IterateChebyshev(*f)
                                                                          : MinMaxIterate(*f, fitType);
        if (r != 0)
            return fail(r);
    }
    ReportResult(*f, fitType, position, secondPoint, direction1, direction2, radius, angle, length);
    ComputeOutput(*f, output, beside ? &measured : nullptr);
    keptDistances = KeptDistances();
    AfterFit(cloud);
    watch.Stop();
    if (keeping && keptTimer >= 0) {
        char line[CORVAMonitor::MaxFormattedLength + 1];
        std::snprintf(line, sizeof line, "Fitting: %.3f sec.\n", m_pMonitor->GetElapsedTime(keptTimer));
        logLines->emplace_back(line);
    }
    Log("\n");
    return 0;
}

int CORVAMinMaxFitBase::IterateBesideCoverage(CObjPtCloud& f, int fitType, Coverage& measured)
{
    CObjPtCloud compensated;
    CObjPtCloud& g = Working(f, compensated);
    // What the iteration changes, put back when the start's coverage fails
    // (the test comes first, so the iteration has then not run).
    const std::vector<double> start = params;
    const CORVAQTrafo startFrame = frame;
    const int startLpCount = lpCount, startLpMaxRows = lpMaxRows, startSampleFitType = sampleFitType;
    const float startTolerance = tolerance;
    std::vector<std::pair<const CORVAPt*, float>> startRanking;
    startRanking.swap(sampleRanking);

    Coverage first;
    std::vector<std::string> iterationLog;
    int iterated = 0;
    // Below this many points the two measurements take too little time for
    // a second thread to pay.
    constexpr size_t kBesideGrain = 1000;
    const bool two = g.m_vPoints.size() >= kBesideGrain && omp_get_max_threads() > 1;
    // The random draws of the sampled passes: each thread's generator is put
    // back, and the caller's ends as the last of the three steps that drew
    // leaves it.
    const uint64_t callerState = CORVARandom::GeneratorState();
    uint64_t firstState = callerState, iterationState = callerState;
    bool firstDrew = false, iterationDrew = false;
    // The two measurements run as two tasks of one team; the other threads
    // take up the blocks of their passes, where these are split at all.
    const bool split = g.m_vPoints.size() >= orvena::fitting::kMinMaxPassBlock * orvena::fitting::kMinMaxParallelBlocks;
    const int team = split ? omp_get_max_threads() : 2;
#pragma omp parallel num_threads(team) if (two)
#pragma omp single
    {
#pragma omp task
        {
            const uint64_t own = CORVARandom::GeneratorState();
            CORVARandom::SetGeneratorState(callerState);
            // Only the start's coverage is checked: its second angle would
            // only be logged.
            first.code = MeasureCoverageAt(g, start, first.angle, LogsLines() ? &first.angle2 : nullptr, first.log);
            firstState = CORVARandom::GeneratorState();
            firstDrew = firstState != callerState;
            CORVARandom::SetGeneratorState(own);
        }
#pragma omp task
        {
            const uint64_t own = CORVARandom::GeneratorState();
            CORVARandom::SetGeneratorState(callerState);
            std::vector<std::string>* outer = logLines;
            logLines = &iterationLog;
            // The frame the start's measurement leaves when it succeeds.
            frame = CORVAQTrafo();
            iterated = MinMaxIterate(f, fitType);
            if (iterated == 0) {
                CObjPtCloud compensatedEnd;
                CObjPtCloud& end = Working(f, compensatedEnd);
                // The report record of the result needs only its state: it
                // is filled by the team beside the coverage's serial steps
                // (it draws nothing, so the generators stay as they were).
                measured.recordParams = params;
                measured.recordFrame = frame;
#pragma omp task shared(end, measured)
                {
                    FillRecord(end, measured.record);
                    measured.recorded = true;
                }
                measured.code = MeasureCoverageAt(end, params, measured.angle, &measured.angle2, measured.log);
#pragma omp taskwait
            }
            logLines = outer;
            iterationState = CORVARandom::GeneratorState();
            iterationDrew = iterationState != callerState;
            CORVARandom::SetGeneratorState(own);
        }
    }
    CORVARandom::SetGeneratorState(firstDrew ? firstState : callerState);
    WriteLines(first.log);
    const int code = first.code != 0 ? evCalculationFailed : CheckCoverage(first.angle);
    if (code != 0) {
        params = start;
        frame = first.code == 0 ? CORVAQTrafo() : startFrame;
        lpCount = startLpCount;
        lpMaxRows = startLpMaxRows;
        sampleFitType = startSampleFitType;
        tolerance = startTolerance;
        sampleRanking.swap(startRanking);
        return code;
    }
    if (iterationDrew)
        CORVARandom::SetGeneratorState(iterationState);
    WriteLines(iterationLog);
    return iterated;
}

int CORVAMinMaxFitBase::IterateChebyshev(CObjPtCloud& cloud) { return IterateZone(cloud, false); }

int CORVAMinMaxFitBase::IterateChebyshevScaled(CObjPtCloud& cloud) { return IterateZone(cloud, true); }

int CORVAMinMaxFitBase::IterateZone(CObjPtCloud& f, bool scaled)
{
    sampleFitType = fitChebyshev;
    lpCount = 0;
    lpMaxRows = 0;
    tolerance = GetTolerance();
    bool sampling = false;
    const int m = PointsPerPass(f, sampling);
    // A sampled pass ranks and checks every point at the parameters that the
    // pass before (or the start) measured them at: the distances of that
    // measurement are kept for it. Probe radii move the points with the
    // parameters, so each pass then measures its own. Two buffers: the last
    // measurement's and, where that is another, the best state's (for the
    // report record).
    std::vector<float> measured[2];
    const bool keeping = sampling && probeRadii.empty();
    int last = 0, ofBest = 0;
    std::vector<float>* kept = keeping ? &measured[last] : nullptr;
    CObjPtCloud compensated;
    double z = ComputeObjective(Working(f, compensated), fitChebyshev, kept);
    BestPass best{z, -1, params, frame};
    const size_t n = params.size();
    PassLp lp(n + 1, n);
    std::vector<int>& columnType = lp.columnType;
    std::vector<double>&columnLower = lp.columnLower, &columnUpper = lp.columnUpper, &cost = lp.cost, &x = lp.x;
    std::vector<float>& row = lp.row;
    bool holdsAll = false;
    for (int k = 0; k < (sampling && !holdsAll ? kSampledPasses : kPasses); ++k) {
        CObjPtCloud& g = Working(f, compensated);
        CObjPtCloud* rows = BeginPass(g, sampling, m, z, holdsAll, lp, kept);
        if (!rows)
            break;
        // Column 0 is free in both LPs. The zone's change dz >= -z needs no
        // bound of its own: the two rows of any point add up to it. Free, dz
        // starts at 0, where every row holds (z is the largest |distance|),
        // so the solver starts from a feasible basis instead of first moving
        // dz up from -z past about one row in two.
        columnType[0] = CORVASimplexSolver::kFree;
        columnLower[0] = columnUpper[0] = 0.0;
        cost[0] = 1.0;
        for (size_t j = 0; j < n; ++j) {
            // The scaled LP's columns are y = t dp: a bound on dp alone does
            // not hold, so a kept-non-negative parameter moves freely there.
            const int kind = scaled && paramKinds[j] == kindNonNegative ? kindNone : paramKinds[j];
            ParameterColumn(kind, params[j], columnType[j + 1], columnLower[j + 1], columnUpper[j + 1]);
        }
        lp.ClearRows();
        int skipped = 0;
        for (const CORVAPt& p : rows->m_vPoints) {
            const float q[3] = {p.x, p.y, p.z};
            if (GetConstraintRow(q, row) != 0) {
                ++skipped;
                continue;
            }
            const double d = GetDistance(q, nullptr);
            for (int sign : {1, -1}) {
                if (scaled) {
                    lp.AddRow(CORVASimplexSolver::kUpper, 0.0, 1.0);
                    lp.matrix.push_back(sign * d);
                } else {
                    lp.AddRow(CORVASimplexSolver::kUpper, 0.0, z - sign * d);
                    lp.matrix.push_back(-1.0);
                }
                for (size_t j = 0; j < n; ++j)
                    lp.matrix.push_back(sign * static_cast<double>(row[j]));
            }
        }
        if (skipped > 0)
            Log("%d points on axis\n", skipped);
        if (lp.Rows() < 2 * static_cast<int>(n))
            return evDegeneratePtPos;
        double objective = 0.0;
        if (SolvePass(lp, scaled, objective) < 0)
            return evCalculationFailed;
        const double zOld = z;
        if (scaled) {
            const double t = x[0];
            if (!(t > 0.0) || !std::isfinite(1.0 / t))
                return evCalculationFailed;
            x[0] = 1.0 / t - z;
            for (size_t j = 1; j <= n; ++j)
                x[j] /= t;
        }
        if (sampling)
            holdsAll = HoldsEveryPoint(g, fitChebyshev, z, lp, kept);
        if (ApplyStep(*rows, z, x, fitChebyshev) != 0)
            return evCalculationFailed;
        if (sampling) {
            if (keeping) {
                last = last == ofBest ? 1 - last : last;
                kept = &measured[last];
            }
            z = ComputeObjective(g, fitChebyshev, kept);
        }
        if (z < best.z) {
            best.Keep(z, k, params, frame);
            ofBest = last;
        }
        if (scaled)
            Log("%d: z = %.8f, dz = %.8f, dObjVal = %.8f, delta Params =", k, zOld, z - zOld, objective);
        else
            Log("%02d: z = %.8f, dz = %.8f, dzSX = %.8f, delta Params =", k, zOld, z - zOld, x[0]);
        for (size_t j = 1; j <= n; ++j)
            Log("  %f", x[j]);
        Log("\n");
        // The LP of every point would take the same step: the passes have
        // reached its fixed point once the zone no longer shrinks.
        if (sampling && holdsAll && z >= zOld - kSettled)
            break;
    }
    if (keeping) {
        keptDistances.cloud = &f;
        keptDistances.params = best.params;
        keptDistances.frame = best.frame;
        keptDistances.values.swap(measured[ofBest]);
    }
    EndIteration(best, f, compensated, [](CObjPtCloud&) {});
    return 0;
}

bool CORVAMinMaxFitBase::EnclosingCentreFree(int fitType, size_t dimensions) const
{
    if (fitType != fitCircumscribing || !probeRadii.empty() || params.size() != dimensions + 1)
        return false;
    for (size_t k = 0; k < dimensions; ++k)
        if (paramKinds[k] != kindNone)
            return false;
    return true;
}

int CORVAMinMaxFitBase::IterateSmallestEnclosing(CObjPtCloud& cloud, int fitType, size_t dimensions)
{
    sampleFitType = fitType;
    lpCount = 0;
    lpMaxRows = 0;
    tolerance = GetTolerance();
    const size_t count = cloud.m_vPoints.size();
    std::vector<float> x(count), y(count), z(count, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        const CORVAPt& p = cloud.m_vPoints[i];
        x[i] = p.x;
        y[i] = p.y;
        if (dimensions > 2)
            z[i] = p.z;
    }
    const orvena::fitting::EnclosingSphere ball(std::move(x), std::move(y), std::move(z));
    for (size_t k = 0; k < dimensions; ++k)
        params[k] = ball.Centre()[k];
    params[dimensions] = std::sqrt(ball.RadiusSquared());
    if (dimensions > 2)
        Log("smallest enclosing sphere: C = %f  %f  %f, R = %.8f\n", params[0], params[1], params[2], params[3]);
    else
        Log("smallest enclosing circle: C = %f  %f, R = %.8f\n", params[0], params[1], params[2]);
    params[dimensions] = ComputeObjective(cloud, fitType);
    LogMaxDistances(cloud);
    return 0;
}

int CORVAMinMaxFitBase::MinMaxIterate(CObjPtCloud& f, int fitType)
{
    sampleFitType = fitType;
    lpCount = 0;
    lpMaxRows = 0;
    if (params.empty())
        return evWrongParameters;
    tolerance = GetTolerance();
    CObjPtCloud compensated;
    double z = ComputeObjective(Working(f, compensated), fitType);
    params.back() = z;
    Log("objVal = %f, radius = %f\n", z, z);
    BestPass best{z, -1, params, frame};
    bool sampling = false;
    const int m = PointsPerPass(f, sampling);
    const size_t n = params.size();
    PassLp lp(n, n);
    std::vector<int>& columnType = lp.columnType;
    std::vector<double>&columnLower = lp.columnLower, &columnUpper = lp.columnUpper, &cost = lp.cost, &x = lp.x;
    std::vector<float>& row = lp.row;
    bool holdsAll = false;
    for (int k = 0; k < (sampling && !holdsAll ? kSampledPasses : kPasses); ++k) {
        CObjPtCloud& g = Working(f, compensated);
        CObjPtCloud* rows = BeginPass(g, sampling, m, z, holdsAll, lp);
        if (!rows)
            break;
        columnType[0] = CORVASimplexSolver::kLower;
        columnLower[0] = -z;
        columnUpper[0] = 0.0;
        cost[0] = 1.0;
        for (size_t j = 1; j < n; ++j)
            ParameterColumn(paramKinds[j - 1], params[j - 1], columnType[j], columnLower[j], columnUpper[j]);
        lp.ClearRows();
        int skipped = 0;
        const double r = params.back();
        for (const CORVAPt& p : rows->m_vPoints) {
            const float q[3] = {p.x, p.y, p.z};
            if (GetConstraintRow(q, row) != 0) {
                ++skipped;
                continue;
            }
            const float h = static_cast<float>(static_cast<double>(GetDistance(q, nullptr)) + r);
            if (fitType == fitCircumscribing)
                lp.AddRow(CORVASimplexSolver::kUpper, 0.0, z - h);
            else
                lp.AddRow(CORVASimplexSolver::kLower, z - h, 0.0);
            lp.matrix.push_back(-1.0);
            for (size_t j = 0; j + 1 < n; ++j)
                lp.matrix.push_back(row[j]);
        }
        if (skipped > 0)
            Log("%d points on axis\n", skipped);
        if (lp.Rows() < static_cast<int>(n))
            return evDegeneratePtPos;
        double objective = 0.0;
        if (SolvePass(lp, fitType != fitCircumscribing, objective) < 0)
            return evCalculationFailed;
        const double zOld = z;
        if (sampling)
            holdsAll = HoldsEveryPoint(g, fitType, z, lp);
        if (ApplyStep(*rows, z, x, fitType) != 0)
            return evCalculationFailed;
        if (sampling)
            z = ComputeObjective(g, fitType);
        if ((fitType == fitCircumscribing && z < best.z) || (fitType != fitCircumscribing && z > best.z))
            best.Keep(z, k, params, frame);
        Log("%d: z = %f, dz = %f, delta Params =", k, zOld, z - zOld);
        for (size_t j = 1; j < n; ++j)
            Log("  %f", x[j]);
        Log("\n");
        if (sampling && holdsAll && (fitType == fitCircumscribing ? z >= zOld - kSettled : z <= zOld + kSettled))
            break;
    }
    // A sampled pass measured the size on its sample only: the element is
    // sized over every point, so that it holds (1) or excludes (2) them all.
    EndIteration(best, f, compensated, [&](CObjPtCloud& g) {
        if (sampling)
            params.back() = ComputeObjective(g, fitType);
    });
    return 0;
}
