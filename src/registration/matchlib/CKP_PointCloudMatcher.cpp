// The multi-cloud matcher: the run on the document, the outer loops, the
// Gauss-Newton solve with its normal equations and Jacobians, and the
// transforms of the match data.

#include "registration/matchlib/CKP_PointCloudMatcher.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include <omp.h>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "registration/matchlib/CKP_MatchData.h"
#include "registration/matchlib/CKP_Matrix.h"
#include "registration/matchlib/CKP_PointCloud.h"
#include "registration/matchlib/CKP_PointNormalCloud.h"
#include "registration/matchlib/CKP_Vector.h"

namespace {

// Sequential matching leaves entry 0 without foot points; circular matching
// pairs entry 0 with the last entry.
constexpr int kSequential = 0;
constexpr int kCircular = 1;
// A cloud with 5 foot points counts as lacking correspondences, one with 6 is accepted.
constexpr int kMinFootPoints = 6;
constexpr int kMaxOuterIterations = 100;
constexpr int kShrinkAtIteration = 50;
constexpr float kShrinkFactor = 5.0f;
// Compared with the mean squared distance, not with a length: 1e-5 corresponds to a root mean
// square distance of about 0.0032 in the units of the coordinates.
constexpr float kConverged = 1e-5f;
constexpr int kMaxSteps = 10;
// Also a difference of mean squared distances, taken between two successive Gauss-Newton steps.
constexpr float kSmallChange = 1e-5f;
constexpr int kSmallChangesToStop = 3;
// Below these sizes a parallel loop costs more than it saves.
constexpr size_t kParallelSetupPoints = 10000;
// Counted over the sample and plane points of all moved entries together, whereas the pair limit
// below counts foot points.
constexpr int kParallelTransformPoints = 4000;
constexpr int kParallelPairPoints = 1000;

// R p + t for the 3 x 3 column-major R.
void Transform(const CKP_Matrix& R, const float* t, const float* p, float* out)
{
    // Each row reads all of p, so out must not be the same array as p; callers pass a separate one
    // and copy back if they need to.
    for (int r = 0; r < 3; ++r)
        out[r] = R(r, 0) * p[0] + R(r, 1) * p[1] + R(r, 2) * p[2] + t[r];
}

// Grows the box (xmin, xmax, ymin, ymax, zmin, zmax) to hold p; the first
// point starts both ends.
void ExtendBox(float* box, const float* p, bool first)
{
    // Axis r keeps its minimum at 2r and its maximum at 2r + 1, so y (r = 1) uses box[2] and
    // box[3].
    for (int r = 0; r < 3; ++r) {
        // With first set, the old contents are never compared, which lets callers pass an
        // uninitialised box. The two tests are independent because the first point has to set both
        // ends.
        if (first || p[r] < box[2 * r])
            box[2 * r] = p[r];
        if (first || p[r] > box[2 * r + 1])
            box[2 * r + 1] = p[r];
    }
}

// One thread per cloud or pair at most, within the OpenMP thread setting: a
// larger team would only wait.
int EntryThreads(int entries) { return std::max(1, std::min(entries, omp_get_max_threads())); }

// The six parameters of cloud k (k >= 1) of a parameter vector.
void CloudParameters(const CKP_Vector& parameters, int k, CKP_Vector& six) { parameters.GetSegment(six, 6 * (k - 1)); }

}   // namespace

CKP_PointCloudMatcher::CKP_PointCloudMatcher() {}

CKP_PointCloudMatcher::~CKP_PointCloudMatcher() {}

// ---- the run on the document ------------------------------------------------

namespace {

// Clears the matcher's pointer to the run's match data however the run ends.
class CurrentData {
public:
    // The slot is held by reference, so the matcher's own member is set here and cleared by the
    // destructor, also when an exception unwinds the run.
    CurrentData(CKP_MatchData*& slot, CKP_MatchData* data) : m_slot(slot) { m_slot = data; }
    ~CurrentData() { m_slot = nullptr; }
    // A copy would clear the slot when it is destroyed, while the run is still using the data.
    CurrentData(const CurrentData&) = delete;
    CurrentData& operator=(const CurrentData&) = delete;

private:
    CKP_MatchData*& m_slot;
};

}   // namespace

int CKP_PointCloudMatcher::MatchClouds(const std::vector<int32_t>& ids, int sampleSize, float planeRadiusFactor,
                                       float distanceThresholdFactor, int circular, int planeStep)
{
    // A run needs two clouds at least, each an indexed point cloud of the
    // document; anything else is refused before the document changes.
    if (!m_pDoc || ids.size() < 2) {
        if (m_pMonitor)
            m_pMonitor->Log("Matching: at least two point clouds are needed\n");
        return -1;
    }
    // All ids are resolved before the undo step begins, so a bad id at the end of the list still
    // leaves the document as it was.
    std::vector<CObjPointCloud*> clouds;
    for (const int32_t id : ids) {
        // dynamic_cast turns a null pointer into null, so the one test below covers both a null
        // lookup result and an object of another class.
        auto* cloud = dynamic_cast<CObjPointCloud*>(m_pDoc->GetObjects().FindById(id));
        if (!cloud || cloud->GetKind() != 17) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Matching: object %d is no indexed point cloud\n", id);
            return -1;
        }
        clouds.push_back(cloud);
    }
    const int n = static_cast<int>(clouds.size());

    m_pDoc->BeginUndoStep("Matching");
    if (m_pMonitor)
        m_pMonitor->Log("\n***Matching using old matcher\n");
    orvena::platform::WaitCursor wait;
    const int total = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    // Cloud 0 has no entry, so cloud k starts at 12 (k - 1): with four clouds there are 36 floats
    // and cloud 3 starts at 24.
    std::vector<float> result(static_cast<size_t>(12 * (n - 1)), 0.0f);
    int outcome = 0;
    {
        // The locals of this block are destroyed in reverse order: current clears m_pMatchData
        // first, then data frees the match data, and quiet goes last. Declaring current before
        // data would leave the member pointing at freed memory for a moment. The block closes
        // before the total time is logged.
        ScopedLoggingOff quiet(m_pMonitor);
        auto data = std::make_unique<CKP_MatchData>(n);
        CurrentData current(m_pMatchData, data.get());
        if (m_pMonitor)
            m_pMonitor->Log("\n*** Start Building Planes and Gridsamples\n");
        const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
        if (m_pApp)
            m_pApp->SetStatusText("Calculating iso-surfaces....", 0);
        // The clouds' samples and planes are independent of one another: one
        // cloud per thread, each entry written by its own thread only, the
        // log lines written afterwards in cloud order.
        std::vector<int> counts(static_cast<size_t>(n), 0);
        // The total over all clouds only decides whether the setup runs in parallel; it does not
        // affect the result.
        size_t points = 0;
        for (const CObjPointCloud* source : clouds)
            points += static_cast<size_t>(source->GetNumPoints());
        // An exception must not leave an OpenMP region, or the program terminates. The first one
        // caught is kept under the critical section and rethrown on the calling thread after the
        // loop; the remaining clouds are still processed.
        std::exception_ptr failure;
#pragma omp parallel for schedule(static, 1) num_threads(EntryThreads(n)) if (points > kParallelSetupPoints)
        for (int k = 0; k < n; ++k) {
            try {
                const CObjPointCloud* source = clouds[static_cast<size_t>(k)];
                // A fresh scratch cloud per object: its grids and spacings
                // belong to that object's points alone.
                CKP_PointCloud scratch(true);
                for (int i = 0; i < source->GetNumPoints(); ++i) {
                    float x = 0.0f, y = 0.0f, z = 0.0f;
                    source->GetPoint(i)->GetCoords(x, y, z);
                    scratch.AddPoint(x, y, z);
                }
                float box[6];
                // A hash grid counts its cells from the cloud's stored box, so the box has to be
                // in place before entry k is set up from the scratch cloud.
                source->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
                scratch.SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
                counts[static_cast<size_t>(k)] = scratch.GetNumPoints();
                // This choice has to agree with the one between MatchCircular and MatchSequential
                // below, since both work on the same entries.
                if (circular)
                    data->SetCloud(k, &scratch, sampleSize, planeRadiusFactor, distanceThresholdFactor, planeStep);
                else
                    data->SetCloudSequential(k, &scratch, sampleSize, planeRadiusFactor, distanceThresholdFactor,
                                             planeStep);
                scratch.DeleteAllPoints();
            } catch (...) {
#pragma omp critical(orvena_match_setup)
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
        if (m_pMonitor)
            for (int k = 0; k < n; ++k)
                m_pMonitor->LogFormat("Cloud %d: %d points\n", k + 1, counts[static_cast<size_t>(k)]);
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, "*** End Building Planes and Gridsamples");
        outcome = circular ? MatchCircular(data.get(), result.data()) : MatchSequential(data.get(), result.data());
    }
    if (outcome == -1) {
        if (m_pApp)
            m_pApp->SetStatusText("Matching Stopped", 0);
        return -1;
    }
    if (m_pMonitor)
        m_pMonitor->StopTimer(total, "Matching Time");

    // The outer loop moved only the match data, so the source points still have their original
    // coordinates. The composed transform is therefore applied once, to every point of the source
    // and not just to the sample.
    for (int k = 0; k < n; ++k) {
        CObjPointCloud* source = clouds[static_cast<size_t>(k)];
        auto* copy = new CObjPointCloud(0, 1);
        m_pDoc->AddObject(source, copy, 0);
        copy->SetStatus("Matched");
        // Null stands for the identity: the first cloud is copied point by point without any
        // arithmetic, so its coordinates are not rounded.
        const float* T = k > 0 ? result.data() + 12 * (k - 1) : nullptr;
        // The zeros remain as the box of a moved cloud that has no points, because ExtendBox is
        // then never called.
        float box[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < source->GetNumPoints(); ++i) {
            float p[3];
            source->GetPoint(i)->GetCoords(p[0], p[1], p[2]);
            if (T) {
                // All three rows need the old p, so the result is collected in q before p is
                // overwritten. T holds the rotation by columns: row r takes T[r], T[3 + r] and T[6
                // + r].
                float q[3];
                for (int r = 0; r < 3; ++r)
                    q[r] = T[r] * p[0] + T[3 + r] * p[1] + T[6 + r] * p[2] + T[9 + r];
                for (int r = 0; r < 3; ++r)
                    p[r] = q[r];
                ExtendBox(box, p, i == 0);
            }
            copy->AddNewPoint(p[0], p[1], p[2]);
        }
        if (!T)
            source->GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        copy->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    }
    if (m_pApp)
        m_pApp->SetStatusText("Ready", 0);
    return 0;
}

// ---- the outer loops --------------------------------------------------------

int CKP_PointCloudMatcher::MatchSequential(CKP_MatchData* data, float* result)
{
    return MatchRing(data, result, kSequential);
}

int CKP_PointCloudMatcher::MatchCircular(CKP_MatchData* data, float* result)
{
    return MatchRing(data, result, kCircular);
}

// Each round finds correspondences at the current positions, solves for one small motion per
// cloud, moves the match data by it and records it. The result is not the last motion but the
// composition of the recorded ones up to the chosen round. Needs at least two clouds, as there are
// 6 (n - 1) parameters.
int CKP_PointCloudMatcher::MatchRing(CKP_MatchData* data, float* result, int mode)
{
    const int n = data->GetNumClouds();
    if (m_pMonitor) {
        m_pMonitor->Log("\n\n****************************************\n");
        m_pMonitor->Log(mode == kCircular ? "*******   Circular Matching, all clouds at once\n"
                                          : "*******   Sequential Matching, all clouds at once\n");
        m_pMonitor->Log("****************************************\n");
    }
    CKP_Vector parameters(6 * (n - 1));
    std::vector<std::unique_ptr<CKP_Vector>> history;
    history.reserve(kMaxOuterIterations);
    std::vector<CKP_PointCloud*> footPoints;
    std::vector<CKP_PointCloud*> samples;
    float best = 0.0f;
    int bestIndex = 0;
    int resultIndex = 0;
    // The loop has no condition of its own. It ends on too few foot points, on convergence or
    // after round 99, and each of these breaks sets resultIndex first.
    for (int k = 0;; ++k) {
        if (m_pApp)
            m_pApp->SetStatusText(NumericLocale::FormatIn(NumericLocale::English,
                                                          mode == kCircular ? "Circluar matching: Iteration %d"
                                                                            : "Sequential matching: Iteration %d",
                                                          k + 1),
                                  0);
        footPoints.clear();
        samples.clear();
        const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
        // Happens once, at the start of the 51st round, and before the search so that this round's
        // correspondences already use the changed distances.
        if (k == kShrinkAtIteration)
            data->ScaleDistances(kShrinkFactor);
        data->FindCorrespondences();
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, NumericLocale::FormatIn(NumericLocale::English, "\n*** Projecting (%d)", k));
        bool tooFew = false;
        for (int i = 0; i < n && !tooFew; ++i) {
            CKP_PointCloud* feet = nullptr;
            CKP_PointCloud* sample = nullptr;
            data->GetCorrespondences(i, feet, sample);
            // The null placeholders keep index i equal to the cloud number. The solver also
            // derives its size from the list length: four entries give 6 x 3 = 18 unknowns, with
            // or without a foot-point cloud in entry 0.
            if (mode == kSequential && i == 0) {
                footPoints.push_back(nullptr);
                samples.push_back(nullptr);
                continue;
            }
            const int count = feet ? feet->GetNumPoints() : 0;
            if (m_pMonitor)
                m_pMonitor->LogFormat("Corresponding Points of Record %d: %d\n", i + 1, count);
            // One cloud with too few foot points ends the matching for all of them, because the
            // transforms are solved as one system.
            if (count < kMinFootPoints) {
                tooFew = true;
                break;
            }
            footPoints.push_back(feet);
            samples.push_back(sample);
        }
        if (tooFew) {
            // In the first round there is no recorded motion to fall back on. Later, history holds
            // k items and bestIndex is below k, so the best earlier round can be composed.
            if (k == 0)
                return -1;
            resultIndex = bestIndex;
            break;
        }
        const float d = SolveGaussNewton(footPoints, samples, mode, parameters);
        if (m_pMonitor)
            m_pMonitor->LogFormat("Resulting average quadratic point distance: %f\n", static_cast<double>(d));
        // The comparison is strict, so of two rounds with equal distances the earlier one is kept.
        if (k == 0 || d < best) {
            best = d;
            bestIndex = k;
        }
        // The solver starts from zero each time, so parameters describe a motion from the current
        // positions. It must be applied before the next search, and exactly once, or the recorded
        // motions would no longer add up to the clouds' positions.
        ApplyTransforms(data, parameters);
        // The next solve overwrites parameters, so the history needs its own copy.
        auto copy = std::make_unique<CKP_Vector>(parameters.GetSize());
        copy->CopyFrom(parameters);
        history.push_back(std::move(copy));
        // Earlier rounds would have stopped here had they come below the limit, so the first round
        // to do so also has the smallest distance.
        if (d < kConverged) {
            resultIndex = k;
            break;
        }
        if (k + 1 == kMaxOuterIterations) {
            resultIndex = bestIndex;
            break;
        }
    }
    ComposeResult(n - 1, history, resultIndex, result);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Best result has Outerloop-index %d\n", resultIndex);
    return 0;
}

// ---- Gauss-Newton -----------------------------------------------------------

float CKP_PointCloudMatcher::SolveGaussNewton(const std::vector<CKP_PointCloud*>& footPoints,
                                              const std::vector<CKP_PointCloud*>& samples, int mode,
                                              CKP_Vector& parameters)
{
    // Starts from no motion at all. The first step below replaces these zeros, and later steps
    // replace them only when they are better.
    parameters.SetZero();
    const int m = 6 * (static_cast<int>(footPoints.size()) - 1);
    CKP_Vector x(m);
    CKP_Matrix A(m, m);
    CKP_Vector g(m);
    if (m_pMonitor)
        m_pMonitor->Log("*** Solving Gauss-Newton:\n");
    // Fills A and g for the first solve. The distance at the start is logged but does not take
    // part in the search for the best step.
    const float e0 = BuildNormalEquations(footPoints, samples, x, mode, A, g);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Initial Average Quadratic point distance: %f\n", static_cast<double>(e0));
    float best = 0.0f;
    float previous = 0.0f;
    int smallChanges = 0;
    CKP_Vector delta(m);
    for (int s = 0; s < kMaxSteps; ++s) {
        // A failed or singular solve gives a zero step.
        delta.SolveLinear(A, g);
        // The angles are added as parameters, not composed as rotations; the rotation is rebuilt
        // from the sums at the next evaluation.
        for (int i = 0; i < m; ++i)
            x[i] += delta[i];
        // One call does two jobs: it measures the distance at the new x and sets up A and g there
        // for the next step.
        const float e = BuildNormalEquations(footPoints, samples, x, mode, A, g);
        if (s == 0) {
            best = e;
            parameters.CopyFrom(x);
            smallChanges = 0;
        } else {
            if (e < best) {
                best = e;
                parameters.CopyFrom(x);
            }
            // Compares with the step before, not with the best one, and needs three small changes
            // in a row. Distances of 0.5, 0.2, 0.200001, 0.200002 and 0.200001 stop at the fifth
            // step; one larger change in between restarts the count.
            if (std::fabs(e - previous) < kSmallChange) {
                if (++smallChanges == kSmallChangesToStop)
                    break;
            } else {
                smallChanges = 0;
            }
        }
        previous = e;
    }
    // May belong to an earlier step than the last one; parameters was copied at that same step, so
    // the two agree.
    return best;
}

// With the residual r = T_a(P) - T_b(S), the Jacobian is Ja for the cloud carrying the foot points
// and -Jb for the cloud carrying the sample. The pairs sum J^T J into A and J^T r into g, and g is
// negated at the end, so that solving A d = g gives the step that reduces the distances.
float CKP_PointCloudMatcher::BuildNormalEquations(const std::vector<CKP_PointCloud*>& footPoints,
                                                  const std::vector<CKP_PointCloud*>& samples,
                                                  const CKP_Vector& parameters, int mode, CKP_Matrix& A, CKP_Vector& g)
{
    A.SetZero();
    g.SetZero();
    const int n = static_cast<int>(footPoints.size());
    const int first = mode == kCircular ? 0 : 1;
    // Every pair's terms are formed on their own (one pair per thread), then
    // summed into the system in pair order, so that the sums do not depend on
    // the thread count.
    struct PairTerms {
        double total = 0.0;
        int N = 0;
        bool moveA = false, moveB = false;
        int oa = 0, ob = 0;
        CKP_Vector ga{6}, gb{6};
        CKP_Matrix aa{6, 6}, bb{6, 6}, ba{6, 6};
    };
    // A slot stays null when its pair has no foot points or no sample; the summing loop skips it.
    std::vector<std::unique_ptr<PairTerms>> terms(static_cast<size_t>(n));
    int work = 0;
    for (int k = first; k < n; ++k)
        work += footPoints[static_cast<size_t>(k)] ? footPoints[static_cast<size_t>(k)]->GetNumPoints() : 0;
#pragma omp parallel for schedule(static, 1) num_threads(EntryThreads(n - first)) if (work > kParallelPairPoints)
    for (int k = first; k < n; ++k) {
        CKP_PointCloud* feet = footPoints[static_cast<size_t>(k)];
        CKP_PointCloud* sample = samples[static_cast<size_t>(k)];
        const int N = feet ? feet->GetNumPoints() : 0;
        if (N == 0 || !sample)
            continue;
        auto pair = std::make_unique<PairTerms>();
        CKP_Vector P(3 * N), S(3 * N), r(3 * N);
        // Pairs are matched by order alone: the j-th foot point belongs to the j-th sample point
        // tagged 3. Both clouds must therefore list their corresponding points in the same order
        // and number.
        CopyPositions(feet, P, 0);
        CopyPositions(sample, S, 1);
        CKP_Matrix Ja(3 * N, 6), Jb(3 * N, 6);
        CKP_Vector xa(6), xb(6);
        // Cloud k - 1 carries the foot points (cloud n - 1 for pair 0), cloud
        // k the sample; cloud 0 has no parameters.
        const int a = k == 0 ? n - 1 : k - 1;
        // With four clouds in circular mode, pair 0 joins a = 3 and b = 0, pair 1 joins a = 0 and
        // b = 1, and pair 3 joins a = 2 and b = 3.
        const int b = k;
        pair->moveA = a >= 1;
        pair->moveB = b >= 1;
        if (pair->moveA)
            CloudParameters(parameters, a, xa);
        if (pair->moveB)
            CloudParameters(parameters, b, xb);
        pair->total =
            static_cast<double>(ComputePairResidual(P, pair->moveA ? &xa : nullptr, S, pair->moveB ? &xb : nullptr, r));
        pair->N = N;
        // Offset of the cloud's six unknowns: cloud 3 starts at 12. For cloud 0 this gives -6,
        // which is never used because moveA or moveB is false then.
        pair->oa = 6 * (a - 1);
        pair->ob = 6 * (b - 1);
        if (pair->moveA) {
            ComputeJacobian(P, xa, Ja);
            pair->ga.SetScaledTransposedProduct(Ja, r, 1.0f);
            pair->aa.SetTransposedProduct(Ja, Ja);
        }
        if (pair->moveB) {
            ComputeJacobian(S, xb, Jb);
            // The factor -1 comes from the sample's minus sign in the residual. In the diagonal
            // block below it cancels out, as (-Jb)^T (-Jb) = Jb^T Jb.
            pair->gb.SetScaledTransposedProduct(Jb, r, -1.0f);
            pair->bb.SetTransposedProduct(Jb, Jb);
        }
        // The coupling of the two clouds exists only if both move; a pair with cloud 0 contributes
        // just a diagonal block.
        if (pair->moveA && pair->moveB)
            pair->ba.SetTransposedProduct(Jb, Ja);
        terms[static_cast<size_t>(k)] = std::move(pair);
    }
    double total = 0.0;
    int count = 0;
    for (int k = first; k < n; ++k) {
        const PairTerms* pair = terms[static_cast<size_t>(k)].get();
        if (!pair)
            continue;
        total += pair->total;
        count += pair->N;
        if (pair->moveA) {
            // A cloud usually belongs to two pairs, once with its planes and once with its sample,
            // so gradient segments and diagonal blocks are added up.
            g.AddSegment(pair->ga, pair->oa);
            A.AddBlock(pair->aa, pair->oa, pair->oa);
        }
        if (pair->moveB) {
            g.AddSegment(pair->gb, pair->ob);
            A.AddBlock(pair->bb, pair->ob, pair->ob);
        }
        if (pair->moveA && pair->moveB) {
            // Set rather than added: no two pairs join the same two moving clouds, so each
            // off-diagonal block has a single source. The minus is the product of Ja and -Jb, and
            // the transposed block keeps A symmetric.
            A.SetNegatedBlock(pair->ba, pair->ob, pair->oa);
            A.SetNegatedTransposedBlock(pair->ba, pair->oa, pair->ob);
        }
    }
    g.Negate();
    // Divides by the number of point pairs, not of coordinates. With no pairs the distance is
    // reported as 0 and the system stays zero.
    return count > 0 ? static_cast<float>(total / count) : 0.0f;
}

// By the product rule, each angle's derivative replaces just its own factor in Rz Ry Rx. At zero
// angles the point (1, 2, 3) gives the columns (0, -3, 2), (3, 0, -1) and (-2, 1, 0). The
// translation entries of parameters are not read, since their derivative is the identity
// everywhere.
void CKP_PointCloudMatcher::ComputeJacobian(const CKP_Vector& points, const CKP_Vector& parameters, CKP_Matrix& J)
{
    const float ca = std::cos(parameters[3]), sa = std::sin(parameters[3]);
    const float cb = std::cos(parameters[4]), sb = std::sin(parameters[4]);
    const float cg = std::cos(parameters[5]), sg = std::sin(parameters[5]);
    // Row-major 3 x 3 factors and their derivatives.
    const float Rx[9] = {1, 0, 0, 0, ca, -sa, 0, sa, ca};
    const float Ry[9] = {cb, 0, sb, 0, 1, 0, -sb, 0, cb};
    const float Rz[9] = {cg, -sg, 0, sg, cg, 0, 0, 0, 1};
    const float dRx[9] = {0, 0, 0, 0, -sa, -ca, 0, ca, -sa};
    const float dRy[9] = {-sb, 0, cb, 0, 0, 0, -cb, 0, -sb};
    const float dRz[9] = {-sg, -cg, 0, cg, -sg, 0, 0, 0, 0};
    // out must differ from both inputs, which is why tmp holds the inner product before the outer
    // one is formed.
    auto product = [](const float* L, const float* M, float* out) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out[3 * r + c] = L[3 * r] * M[c] + L[3 * r + 1] * M[3 + c] + L[3 * r + 2] * M[6 + c];
    };
    float tmp[9], dA[9], dB[9], dG[9];
    product(Ry, dRx, tmp);
    product(Rz, tmp, dA);
    product(dRy, Rx, tmp);
    product(Rz, tmp, dB);
    product(Ry, Rx, tmp);
    product(dRz, tmp, dG);
    const float* derivatives[3] = {dA, dB, dG};
    const int N = points.GetSize() / 3;
    for (int i = 0; i < N; ++i) {
        const float p[3] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
        for (int r = 0; r < 3; ++r) {
            const int row = 3 * i + r;
            for (int c = 0; c < 3; ++c)
                J(row, c) = r == c ? 1.0f : 0.0f;
            for (int c = 0; c < 3; ++c) {
                const float* D = derivatives[c];
                J(row, 3 + c) = D[3 * r] * p[0] + D[3 * r + 1] * p[1] + D[3 * r + 2] * p[2];
            }
        }
    }
}

// The order of the factors must stay the same as in ComputeJacobian, or the solver would follow
// derivatives of another rotation. A quarter turn in g alone takes (1, 0, 0) to (0, 1, 0).
void CKP_PointCloudMatcher::MakeRotation(float a, float b, float g, CKP_Matrix& R)
{
    const float ca = std::cos(a), sa = std::sin(a);
    const float cb = std::cos(b), sb = std::sin(b);
    const float cg = std::cos(g), sg = std::sin(g);
    // Rz(g) Ry(b) Rx(a), multiplied out.
    R(0, 0) = cg * cb;
    R(0, 1) = cg * sb * sa - sg * ca;
    R(0, 2) = cg * sb * ca + sg * sa;
    R(1, 0) = sg * cb;
    R(1, 1) = sg * sb * sa + cg * ca;
    R(1, 2) = sg * sb * ca - cg * sa;
    R(2, 0) = -sb;
    R(2, 1) = cb * sa;
    R(2, 2) = cb * ca;
}

// ---- transforms of the match data and the result ------------------------------

void CKP_PointCloudMatcher::ApplyTransforms(CKP_MatchData* data, const CKP_Vector& parameters)
{
    // Each entry's clouds move by their own transform: one entry per thread.
    int work = 0;
    // This pass only counts points to decide whether threads are worth starting; nothing moves
    // yet.
    for (int k = 1; k < data->GetNumClouds(); ++k) {
        CKP_PointCloud* sample = nullptr;
        CKP_PointNormalCloud* planes = nullptr;
        data->GetEntryClouds(k, sample, planes);
        work += (sample ? sample->GetNumPoints() : 0) + (planes ? planes->GetNumPoints() : 0);
    }
#pragma omp parallel for schedule(static, 1) \
    num_threads(EntryThreads(data->GetNumClouds() - 1)) if (work > kParallelTransformPoints)
    for (int k = 1; k < data->GetNumClouds(); ++k) {
        CKP_Vector six(6);
        CKP_Matrix R(3, 3);
        CloudParameters(parameters, k, six);
        MakeRotation(six[3], six[4], six[5], R);
        const float t[3] = {six[0], six[1], six[2]};
        CKP_PointCloud* sample = nullptr;
        CKP_PointNormalCloud* planes = nullptr;
        data->GetEntryClouds(k, sample, planes);
        if (sample && sample->GetNumPoints() > 0) {
            float box[6];
            for (int i = 0; i < sample->GetNumPoints(); ++i) {
                // The points are changed in place, so the next search for correspondences sees the
                // moved cloud.
                CKP_Point* point = sample->GetPointObject(i);
                const float p[3] = {point->x, point->y, point->z};
                float q[3];
                Transform(R, t, p, q);
                point->SetXYZ(q[0], q[1], q[2]);
                ExtendBox(box, q, i == 0);
            }
            sample->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        }
        if (planes && planes->GetNumPoints() > 0) {
            float box[6];
            // Normals are directions: they turn with the cloud but must not be shifted, hence the
            // zero translation.
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < planes->GetNumPoints(); ++i) {
                CKP_PointNormal* plane = planes->GetPointObject(i);
                const float p[3] = {plane->x, plane->y, plane->z};
                const float v[3] = {plane->nx, plane->ny, plane->nz};
                float q[3], w[3];
                Transform(R, t, p, q);
                Transform(R, zero, v, w);
                plane->SetPosition(q[0], q[1], q[2]);
                plane->SetNormal(w[0], w[1], w[2]);
                ExtendBox(box, q, i == 0);
            }
            planes->SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
        }
    }
}

void CKP_PointCloudMatcher::ComposeResult(int moved, const std::vector<std::unique_ptr<CKP_Vector>>& history, int index,
                                          float* result)
{
    // The best index names the iteration whose step reached the smallest
    // distance: the clouds stood there after that step, so the steps 0 ...
    // index are combined, that one included.
    CKP_Vector six(6);
    CKP_Matrix R(3, 3), Rj(3, 3), product(3, 3);
    for (int i = 1; i <= moved; ++i) {
        // Step 0 is the starting value, so the history must not be empty; at() throws if it is, or
        // if index lies beyond its end.
        CloudParameters(*history.at(0), i, six);
        MakeRotation(six[3], six[4], six[5], R);
        float t[3] = {six[0], six[1], six[2]};
        // Each later step acts on points already moved, so it is multiplied from the left: R
        // becomes Rj R and t becomes Rj t + tj. If step 0 shifts by (1, 0, 0) and step 1 is a
        // quarter turn about z with the shift (0, 0, 5), t ends as (0, 1, 5).
        for (int j = 1; j <= index; ++j) {
            CloudParameters(*history.at(static_cast<size_t>(j)), i, six);
            MakeRotation(six[3], six[4], six[5], Rj);
            const float tj[3] = {six[0], six[1], six[2]};
            // The old t and R are read for all components, so the new values go into temporaries
            // first.
            float moved_t[3];
            Transform(Rj, tj, t, moved_t);
            for (int r = 0; r < 3; ++r)
                t[r] = moved_t[r];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    product(r, c) = Rj(r, 0) * R(0, c) + Rj(r, 1) * R(1, c) + Rj(r, 2) * R(2, c);
            R.CopyFrom(product);
        }
        float* out = result + 12 * (i - 1);
        // Written by columns, as MatchClouds reads it: R(1, 0) goes to out[1] and R(0, 1) to
        // out[3].
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                out[3 * c + r] = R(r, c);
        for (int r = 0; r < 3; ++r)
            out[9 + r] = t[r];
    }
}

// Both point lists hold three floats per point, and the number of pairs comes from A, so B and
// residual need at least as many elements. The residual keeps its sign, which BuildNormalEquations
// relies on for its gradient.
float CKP_PointCloudMatcher::ComputePairResidual(const CKP_Vector& A, const CKP_Vector* a, const CKP_Vector& B,
                                                 const CKP_Vector* b, CKP_Vector& residual)
{
    CKP_Matrix Ra(3, 3), Rb(3, 3);
    float ta[3] = {0.0f, 0.0f, 0.0f}, tb[3] = {0.0f, 0.0f, 0.0f};
    auto setUp = [this](const CKP_Vector* six, CKP_Matrix& R, float* t) {
        if (!six) {
            // Only the diagonal is written, so this relies on a newly made CKP_Matrix being zero
            // elsewhere. The translation is already zero from its declaration.
            R(0, 0) = R(1, 1) = R(2, 2) = 1.0f;
            return;
        }
        MakeRotation((*six)[3], (*six)[4], (*six)[5], R);
        for (int r = 0; r < 3; ++r)
            t[r] = (*six)[r];
    };
    setUp(a, Ra, ta);
    setUp(b, Rb, tb);
    float sum = 0.0f;
    const int N = A.GetSize() / 3;
    for (int j = 0; j < N; ++j) {
        const float p[3] = {A[3 * j], A[3 * j + 1], A[3 * j + 2]};
        const float q[3] = {B[3 * j], B[3 * j + 1], B[3 * j + 2]};
        float tp[3], tq[3];
        Transform(Ra, ta, p, tp);
        Transform(Rb, tb, q, tq);
        for (int r = 0; r < 3; ++r) {
            const float d = tp[r] - tq[r];
            residual[3 * j + r] = d;
            sum += d * d;
        }
    }
    return sum;
}

int CKP_PointCloudMatcher::CopyPositions(CKP_PointCloud* cloud, CKP_Vector& out, int flag)
{
    int written = 0;
    // Whole points only: an output of 8 elements has room for two. The limit counts points
    // written, so skipped ones take no room.
    const int room = out.GetSize() / 3;
    for (int i = 0; i < cloud->GetNumPoints() && written < room; ++i) {
        const CKP_Point* point = cloud->GetPointObject(i);
        if (flag == 1 && point->m_nTag != 3)
            continue;
        out[3 * written] = point->x;
        out[3 * written + 1] = point->y;
        out[3 * written + 2] = point->z;
        ++written;
    }
    // Elements beyond the points written keep their previous values, so the count tells a caller
    // how much of out was filled.
    return written;
}
