// The automatic alignment of a scan by its feature patterns and the report
// on an alignment.
#include <omp.h>
#include <algorithm>
#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "pointcloud/CORVAEditFunc.h"
#include "scanners/intraoral/CIOMeshFeatures.h"
#include "scanners/intraoral/CORVAScanTransform.h"

namespace {

using Record = CIOMeshFeatures::CandidateRecord;

// Caps the records printed after both evaluations, and also the number of destination centres
// MatchFeatures puts into m_DisplayPts, so raising it changes more than the log.
constexpr int kLoggedRecords = 10;
// A pattern centre that lands this close to its counterpart is aligned.
constexpr float kAlignedCentreDistance = 0.5f;

// Every value other than 1 prints as "concav", including the -1 that Type() gives for a pattern
// without a centre.
const char* TypeName(int type) { return type == 1 ? "convex" : "concav"; }

CORVAApp* App(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

// Gives the plain index for looking up m_Patterns, whatever the direction: 3 stays 3, and -4,
// which is ~3, gives 3 again. A pair's index has to pass through here before it subscripts a
// vector.
int Decode(int index) { return index < 0 ? CIOMeshFeatures::Reversed(index) : index; }

// How the log names a pattern index: pattern i reversed as -i (the first
// pattern reversed, like the first as stored, as 0).
int Logged(int index) { return index < 0 ? -Decode(index) : index; }

// Puts 12 matches with error 0.02 before 12 with error 0.03, and both before 11 with error 0.001,
// since the error decides only between equal counts.
void SortBestFirst(std::vector<Record>& records)
{
    // Stable, so that records equal in count and error keep the order in which they were appended.
    // That order follows the pattern indices, which keeps the ranking independent of thread
    // timing.
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& a, const Record& b) { return a.IsBetterThan(b); });
}

// Minimum, maximum and mean of the matched counts of the records, as the
// summary prints them.
struct MatchStatistics {
    // Both pointers refer into the vector given to Summarise: they are null for an empty vector
    // and hold only while that vector is neither changed nor destroyed.
    const Record* least = nullptr;
    const Record* most = nullptr;
    double meanMatches = 0.0, meanTried = 0.0;
};

MatchStatistics Summarise(const std::vector<Record>& records)
{
    MatchStatistics s;
    for (const Record& r : records) {
        // The strict comparisons here and for the maximum keep the first of several records with
        // equal counts. Its own tried value is printed beside the count, and that differs between
        // source patterns.
        if (!s.least || r.matches < s.least->matches)
            s.least = &r;
        if (!s.most || r.matches > s.most->matches)
            s.most = &r;
        s.meanMatches += r.matches;
        s.meanTried += r.tried;
    }
    // An empty list skips the division and leaves the means at 0.
    if (!records.empty()) {
        s.meanMatches /= static_cast<double>(records.size());
        s.meanTried /= static_cast<double>(records.size());
    }
    return s;
}

// A whole of zero yields 0 instead of a division by zero.
double Percent(double part, double whole) { return whole > 0.0 ? 100.0 * part / whole : 0.0; }

// The feature points of a pattern as moved by a pair's transform: counts
// those with a destination point of their type within the match radius and
// sums their squared distances. The hot loop of the matching: no
// allocation, read-only on the grid (several threads share it).
int CountMovedMatches(const std::vector<CORVAPt*>& points, const float* R, const float* t, const CORVACloudGrid& grid,
                      float radius, double& sum)
{
    int matches = 0;
    // Reset here so that the caller gets 0 when nothing matches and need not clear it between
    // pairs.
    sum = 0.0;
    for (const CORVAPt* p : points) {
        // R is applied row by row, then t is added. The moved point lives only in these locals,
        // since the source points are shared by the threads that test other pairs.
        const float x = R[0] * p->x + R[1] * p->y + R[2] * p->z + t[0];
        const float y = R[3] * p->x + R[4] * p->y + R[5] * p->z + t[1];
        const float z = R[6] * p->x + R[7] * p->y + R[8] * p->z + t[2];
        // The mark restricts the search to points of the same type. Each source point is looked up
        // on its own, so two of them may find the same destination point and both count.
        const CORVAPt* q = grid.FindNearestPointWithMark(x, y, z, p->tag, radius);
        if (!q)
            continue;
        const double dx = q->x - x, dy = q->y - y, dz = q->z - z;
        sum += dx * dx + dy * dy + dz * dz;
        ++matches;
    }
    return matches;
}

// Up to 40 distinct random feature points of the cloud (the draws of
// CORVAEditFunc::SampleCloudRandomly) into `drawn`, their indices into
// `indices`. The marks carry each point's index while drawing; points and
// copies keep their type.
void DrawPatternCentres(CObjPtCloud& cloud, CObjPtCloud& drawn, std::vector<int>& indices)
{
    const int n = cloud.GetNumPoints();
    // The types are saved first because the tag field is about to carry indices. Until the last
    // loop has run, the cloud's marks are not types, and a search by mark in it would compare the
    // wrong values.
    std::vector<int32_t> types(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        types[static_cast<size_t>(i)] = cloud.m_vPoints[static_cast<size_t>(i)].tag;
        cloud.m_vPoints[static_cast<size_t>(i)].tag = i;
    }
    drawn.Clear();
    CORVAEditFunc().SampleCloudRandomly(cloud, drawn, CIOMeshFeatures::kDrawnPatterns);
    indices.clear();
    for (CORVAPt& p : drawn.m_vPoints) {
        // The tag has to be read as an index before the next statement replaces it with the type:
        // a copy drawn with tag 17 adds 17 to the indices and then receives types[17].
        indices.push_back(p.tag);
        p.tag = types[static_cast<size_t>(p.tag)];
    }
    for (int i = 0; i < n; ++i)
        cloud.m_vPoints[static_cast<size_t>(i)].tag = types[static_cast<size_t>(i)];
}

}   // namespace

// Works from coarse to fine: drawn source patterns are tested against the destination patterns of
// their type, the best pairs are refined and scored on all source feature points, and the winner
// alone goes on to the point refinement and the surface fit. R and t are first written for the
// winner, so the earlier failure returns leave them as the caller passed them.
int CIOMeshFeatures::MatchFeatures(CObjTriMesh& sourceMesh, CIOMeshFeatures& source, float* R, float* t)
{
    CObjPtCloud& S = source.m_FeaturePts;
    const int nS = S.GetNumPoints();
    if (nS == 0)
        return kFailed;
    // Pattern i belongs to feature point i, and equal sizes are taken as up to date. The loops
    // below index patterns and points with the same number, so this must come before them, here
    // and for the destination.
    if (source.m_Patterns.size() != S.m_vPoints.size())
        source.BuildPatterns();
    if (m_Patterns.size() != m_FeaturePts.m_vPoints.size())
        BuildPatterns();

    // Both counters are zeroed so that the average iterations logged further down cover this
    // matching only.
    CORVAApp* app = App(m_pApp);
    app->m_nMatchingIterations = 0;
    app->m_fMatchingAdjustments = 0.0f;
    CORVAMonitor* monitor = m_pMonitor;
    const int alignTimer = monitor ? monitor->StartTimer() : -1;
    const float sourceSpacing = S.GetAveragePointDistance();
    // Three times the mean spacing, so a spacing of 0.4 gives cells of 1.2. When the spacing is 0
    // the pattern radius stands in, giving cells of 6 rather than of no size.
    const float sourceCell = 3.0f * (sourceSpacing > 0.0f ? sourceSpacing : kPatternRadius);
    const CORVACloudGrid* sourceGrid = S.GetCloudGrid(sourceCell);
    m_FixPtIterations = 3;
    // Obtained once before the parallel loop, so that the threads only read it. It is null for an
    // empty destination; the evaluation then produces no records and the method fails at the test
    // for kept.
    const CORVACloudGrid* destGrid = m_FeaturePts.GetNumPoints() > 0 ? m_FeaturePts.GetCloudGrid(kMatchRadius)
                                                                     : nullptr;

    CObjPtCloud drawn;
    std::vector<int> drawnIndex;
    DrawPatternCentres(S, drawn, drawnIndex);
    app->SetProgress(0);
    const int loopTimer = monitor ? monitor->StartTimer() : -1;

    // Pattern evaluation: each drawn pattern against every destination
    // pattern of its type, as stored and with the direction reversed.
    const int nD = static_cast<int>(m_Patterns.size());
    // Can be below 40 when the source has fewer feature points, so the loop, the progress and the
    // averages use n.
    const int n = static_cast<int>(drawnIndex.size());
    // Two slots per destination pattern: 2i for the direction as stored, 2i + 1 for the reversed
    // one, so pattern 7 owns slots 14 and 15. Iterations of the parallel loop thus write to
    // separate elements and need no lock.
    std::vector<Record> results, slots(2 * static_cast<size_t>(nD));
    // Bytes rather than vector<bool>, whose packed bits would make neighbouring iterations write
    // to the same memory.
    std::vector<uint8_t> filled(static_cast<size_t>(nD));
    std::vector<CORVAPt*> neighbours;
    int sizeMin = 0, sizeMax = 0, passed = 0;
    double sizeSum = 0.0;
    for (int k = 0; k < n; ++k) {
        const int s = drawnIndex[static_cast<size_t>(k)];
        const CFeaturePattern& P = source.m_Patterns[static_cast<size_t>(s)];
        neighbours.clear();
        if (sourceGrid)
            sourceGrid->GetPointsInRadius(P.m_pCenter->x, P.m_pCenter->y, P.m_pCenter->z, neighbours, kPatternRadius);
        const int count = static_cast<int>(neighbours.size());
        // The first pattern seeds the minimum, which would otherwise stay at its initial 0. The
        // sizes are recorded before the test below, so the logged figures include patterns that
        // are then skipped.
        sizeMin = k == 0 ? count : std::min(sizeMin, count);
        sizeMax = std::max(sizeMax, count);
        sizeSum += count;
        // Too few points match by chance too easily to rank a pair. The test also guarantees a
        // count above zero for the mean curvature below.
        if (count < kMinPatternPoints)
            continue;
        if (monitor) {
            double curvature = 0.0;
            for (const CORVAPt* q : neighbours) {
                // The neighbours point into the source's point vector, so the distance from its
                // start is the point's index, which also selects its curvature.
                const size_t index = static_cast<size_t>(q - S.m_vPoints.data());
                if (index < source.m_Curvatures.size())
                    curvature += source.m_Curvatures[index];
            }
            monitor->LogFormat("Src-Pattern %d: %d points around center %d, center type = %s, avg curv = %3.2f\n", k,
                               count, s, TypeName(P.Type()), curvature / count);
        }
        // Runs from 0 towards 1000: pattern 10 of 40 gives 250. The 64-bit product is needed
        // because 39 * nD * 1000 exceeds 32 bits from about 55,000 destination patterns, and
        // max(1, nD) keeps an empty destination from dividing by zero.
        app->SetProgress(static_cast<int>(static_cast<int64_t>(k) * nD * 1000 / (std::max(1, nD) * n)));
        const int type = P.Type();
        int passedHere = 0;
        // Patterns of the other type are passed over at once, so iterations differ in cost, and
        // the dynamic schedule evens that out. Matches and errors go into slots by index and only
        // the counter is a reduction, so the result does not depend on which thread took which
        // pattern.
        if (destGrid) {
#pragma omp parallel for schedule(dynamic, 32) reduction(+ : passedHere)
            for (int i = 0; i < nD; ++i) {
                // The slots are reused for every source pattern. Clearing the flag first keeps a
                // record left by an earlier one from being collected again.
                filled[static_cast<size_t>(i)] = 0;
                if (m_Patterns[static_cast<size_t>(i)].Type() != type)
                    continue;
                // Counts a destination pattern once, not once per direction.
                ++passedHere;
                for (int reversed = 0; reversed < 2; ++reversed) {
                    const int dest = reversed ? Reversed(i) : i;
                    float Rp[9], tp[3];
                    Record& r = slots[2 * static_cast<size_t>(i) + static_cast<size_t>(reversed)];
                    // Written before the transform is attempted, so a frame that cannot be used
                    // leaves a record with no matches, which sorts low, instead of stale values.
                    // The flag is still set afterwards, so such a record can be among those kept.
                    r = Record{s, dest, 0.0f, 0, count};
                    if (ComputePatternTransform(source, s, dest, Rp, tp) != 0)
                        continue;
                    double sum = 0.0;
                    r.matches = CountMovedMatches(neighbours, Rp, tp, *destGrid, kMatchRadius, sum);
                    if (r.matches > 0)
                        r.error = static_cast<float>(sum / r.matches);
                }
                filled[static_cast<size_t>(i)] = 1;
            }
        }
        passed += passedHere;
        std::vector<Record> mine;
        // Collecting in index order after the parallel loop gives the stable sort the same input
        // on each run with the same draw.
        for (int i = 0; i < nD && destGrid; ++i)
            if (filled[static_cast<size_t>(i)]) {
                mine.push_back(slots[2 * static_cast<size_t>(i)]);
                mine.push_back(slots[2 * static_cast<size_t>(i) + 1]);
            }
        SortBestFirst(mine);
        // At most five per source pattern, so that a pattern resembling many places cannot fill
        // the overall list by itself. 40 patterns give up to 200 records, of which the next cut
        // leaves 50.
        mine.resize(std::min<size_t>(mine.size(), kBestPerSource));
        results.insert(results.end(), mine.begin(), mine.end());
    }
    app->SetProgress(0);
    if (monitor) {
        monitor->StopTimer(loopTimer, "double loop");
        monitor->LogFormat("%d curvs exluded, %d passed\n", 0, passed);
    }

    SortBestFirst(results);
    results.resize(std::min<size_t>(results.size(), kBestOverall));
    const int kept = static_cast<int>(results.size());
    const int logged = std::min(kLoggedRecords, kept);
    if (monitor) {
        monitor->LogFormat("\nBest %d of %d results after pattern evaluation\n", logged, kept);
        for (int r = 0; r < logged; ++r) {
            const Record& c = results[static_cast<size_t>(r)];
            monitor->LogFormat("Src %d onto dest %d with %d of %d points (error %f)\n", Logged(c.source),
                               Logged(c.dest), c.matches, c.tried, static_cast<double>(c.error));
        }
    }
    // Also reached when the destination is empty or when no drawn pattern had the five points it
    // needs.
    if (kept == 0) {
        // No source pattern met a destination pattern of its type: nothing
        // to align by.
        if (monitor)
            monitor->StopTimer(alignTimer, "Aligning");
        return kFailed;
    }

    // Feature evaluation: each candidate refined on its pattern points and
    // applied to all source feature points.
    std::vector<Record> evaluated;
    evaluated.reserve(results.size());
    for (const Record& c : results) {
        float error = 0.0f;
        // Here the score covers the whole source cloud, not just the pattern: a pair that fits
        // locally but lays the rest of the scan wrongly loses its lead.
        const int matches = EvaluateFeaturePair(source, S, c.source, c.dest, kPatternRadius, error);
        // A result of -1, for a transform that could not be formed, becomes 0 matches so that it
        // ranks with the worst. The tried count is now nS, the same for every record.
        evaluated.push_back(Record{c.source, c.dest, error, std::max(0, matches), nS});
    }
    SortBestFirst(evaluated);
    // There is a front element because kept is above zero and each kept record added one here.
    const Record winner = evaluated.front();
    // Computed outside the monitor branch because the display points below use it too.
    const int evaluatedLogged = std::min(kLoggedRecords, static_cast<int>(evaluated.size()));
    if (monitor) {
        monitor->LogFormat("\nBest %d of %d results after feature evaluation\n", evaluatedLogged,
                           static_cast<int>(evaluated.size()));
        for (int r = 0; r < evaluatedLogged; ++r) {
            const Record& c = evaluated[static_cast<size_t>(r)];
            float unrefinedError = 0.0f;
            // A radius of 0 skips the refinement, so the count in brackets shows what the frames
            // alone achieve. This extra run serves only the log.
            const int unrefined = EvaluateFeaturePair(source, S, c.source, c.dest, 0.0f, unrefinedError);
            monitor->LogFormat("Src %d onto dest %d with %d (%d) of %d points (error %f), src/dst crv = %4.3f/%4.3f\n",
                               Logged(c.source), Logged(c.dest), c.matches, unrefined, c.tried,
                               static_cast<double>(c.error),
                               static_cast<double>(
                                   source.m_Patterns[static_cast<size_t>(Decode(c.source))].m_Curvature),
                               static_cast<double>(m_Patterns[static_cast<size_t>(Decode(c.dest))].m_Curvature));
        }
        monitor->Log("\nWinner\n");
        monitor->LogFormat("Src %d onto dest %d with %d of %d points (error %f)\n", Logged(winner.source),
                           Logged(winner.dest), winner.matches, winner.tried, static_cast<double>(winner.error));

        const MatchStatistics pattern = Summarise(results), feature = Summarise(evaluated);
        monitor->Log("\n*************\nEVALUATION 2\n");
        monitor
            ->LogFormat("SAMPLE RAD = %3.2f, CORRRAD = %3.2f, source feature points = %d, dest feature points = %d\n",
                        static_cast<double>(kMatchRadius), static_cast<double>(kMatchRadius), nS,
                        m_FeaturePts.GetNumPoints());
        monitor->LogFormat("PATTERN RAD = %3.2f, number of pattern points (%d patterns):\n",
                           static_cast<double>(kPatternRadius), kDrawnPatterns);
        monitor->LogFormat("  min:\t%d\n  max:\t%d\n  avg:\t%3.1f\n", sizeMin, sizeMax, n > 0 ? sizeSum / n : 0.0);
        monitor->LogFormat("Pattern evaluation (best %d patterns):\n", kBestOverall);
        monitor->LogFormat("  min:\t%d of %d = %3.1f%%\n  max:\t%d of %d = %3.1f%%\n  avg:\t%3.1f of %3.1f = %3.1f%%\n",
                           pattern.least->matches, pattern.least->tried,
                           Percent(pattern.least->matches, pattern.least->tried), pattern.most->matches,
                           pattern.most->tried, Percent(pattern.most->matches, pattern.most->tried),
                           pattern.meanMatches, pattern.meanTried, Percent(pattern.meanMatches, pattern.meanTried));
        monitor->LogFormat("Feature evaluation (best %d patterns):\n", kBestOverall);
        monitor->LogFormat("  min:\t%d of %d = %3.1f%%\n  max:\t%d of %d = %3.1f%%\n avg:\t%3.1f of %d = %3.1f%%\n",
                           feature.least->matches, nS, Percent(feature.least->matches, nS), feature.most->matches, nS,
                           Percent(feature.most->matches, nS), feature.meanMatches, nS,
                           Percent(feature.meanMatches, nS));
        // Read before the winner is refined, so the average describes the evaluation of the
        // candidates.
        const double runs = app->m_fMatchingAdjustments;
        monitor->LogFormat("Avg number of inner matching loop iterations: %3.2f\n",
                           runs > 0.0 ? app->m_nMatchingIterations / runs : 0.0);
        monitor->Log("*************\n\n");
    }

    // The winner's pattern transform, refined by its pattern points.
    if (ComputePatternTransform(source, winner.source, winner.dest, R, t) != 0)
        return kFailed;
    const CFeaturePattern& winnerPattern = source.m_Patterns[static_cast<size_t>(Decode(winner.source))];
    // Takes the same radius as the pattern evaluation, so the refinement starts from the points
    // that ranked this pair. They are gathered into a cloud because RefineByFixPoints works on
    // clouds.
    CollectNeighbours(S, *winnerPattern.m_pCenter, kPatternRadius, m_Neighbours);
    m_PatternPts.Clear();
    for (const CORVAPt* p : m_Neighbours)
        m_PatternPts.AddPoint(*p);
    m_PatternPts.ComputeBoundingBox();
    source.m_DisplayPts = drawn;
    m_DisplayPts.Clear();
    // Centres of the best destination patterns for display. One pattern can occur in several
    // pairs, so its centre may be added more than once.
    for (int r = 0; r < evaluatedLogged; ++r)
        m_DisplayPts.AddPoint(
            *m_Patterns[static_cast<size_t>(Decode(evaluated[static_cast<size_t>(r)].dest))].m_pCenter);
    m_DisplayPts.ComputeBoundingBox();
    if (RefineByFixPoints(m_PatternPts, m_FeaturePts, R, t) != 0)
        return kFailed;
    // The pattern's few points fix the turn only roughly over a whole scan;
    // the corresponding feature points of the whole overlap give the best
    // fit a start it converges from within its iterations.
    for (int pass = 0; pass < 2; ++pass)
        if (RefineByFixPoints(S, m_FeaturePts, R, t) != 0)
            break;

    const int fitTimer = monitor ? monitor->StartTimer() : -1;
    float fitDistance = 0.0f;
    // When the fit fails, R and t stay as the feature points left them. The distance test at the
    // end applies only to a completed fit, so the call then still returns 0 with that placement.
    const bool fitted = RefineByBestFit(sourceMesh, R, t, &fitDistance) == 0;
    if (monitor)
        monitor->StopTimer(fitTimer, "Best fit matching");

    // Coverage: the source vertices that this set's samples reach.
    for (CORVAPt& p : sourceMesh.m_vPoints)
        p.tag = 0;
    int covered = 0;
    // Measured on the samples as they are now, and a spacing of 0 skips the coverage altogether,
    // leaving the marks at 0.
    const float sampleSpacing = m_SamplePts.GetAveragePointDistance();
    if (sourceMesh.GetNumTriangles() > 0 && sampleSpacing > 0.0f) {
        sourceMesh.ComputeBoundingBox();
        CORVAMeshGrid* grid = sourceMesh.GetMeshGrid(3.0f * sourceMesh.GetAverageEdgeLength());
        // The samples lie in the destination's frame and the mesh in the source's, so the samples
        // are carried back instead of moving the mesh. With no rotation and t = (10, 0, 0), a
        // sample at (12, 0, 0) is looked up at (2, 0, 0).
        const CORVAScanTransform back = CORVAScanTransform(R, t).Inverse();
        std::vector<CORVAPt*> reached;
        for (const CORVAPt& sample : m_SamplePts.m_vPoints) {
            float p[3] = {sample.x, sample.y, sample.z};
            back.ApplyToPoint(p, p);
            reached.clear();
            if (grid)
                grid->GetVerticesInRadius(p[0], p[1], p[2], reached, 1.5f * sampleSpacing);
            // Marked vertices are not reported again.
            for (CORVAPt* v : reached)
                v->tag = 1;
            // Counts newly reached vertices only. That depends on the marks being cleared before
            // the loop and set before the next sample's query; otherwise a vertex near two samples
            // would count twice and the coverage could pass 100 %.
            covered += static_cast<int>(reached.size());
        }
    }
    if (monitor) {
        monitor->LogFormat("Coverage aligning = %3.1f%%\n", Percent(covered, std::max(1, sourceMesh.GetNumPoints())));
        monitor->StopTimer(alignTimer, "Aligning");
    }

    // How many candidate pairs the final transform confirms.
    const CORVAScanTransform final(R, t);
    int aligned = 0;
    for (const Record& c : evaluated) {
        // Decoding drops the direction, as only the centres are compared here: two candidates that
        // differ just in the reversal give the same distance and are counted alike.
        const CORVAPt& sc = *source.m_Patterns[static_cast<size_t>(Decode(c.source))].m_pCenter;
        const CORVAPt& dc = *m_Patterns[static_cast<size_t>(Decode(c.dest))].m_pCenter;
        float p[3] = {sc.x, sc.y, sc.z};
        final.ApplyToPoint(p, p);
        const float dx = p[0] - dc.x, dy = p[1] - dc.y, dz = p[2] - dc.z;
        // Compares squares, so the limit is 0.25: an offset of (0.3, 0.3, 0.2) gives 0.22 and
        // counts as aligned. The count goes to the log and has no part in the verdict.
        if (dx * dx + dy * dy + dz * dz < kAlignedCentreDistance * kAlignedCentreDistance)
            ++aligned;
    }
    if (monitor)
        monitor->LogFormat("%d of %d aligned pattern points with dist < %3.1f = %3.1f%%\n", aligned,
                           static_cast<int>(evaluated.size()), static_cast<double>(kAlignedCentreDistance),
                           Percent(aligned, static_cast<double>(evaluated.size())));

    // A winner that only chance made best (the true counterparts drawn too
    // rarely, or laid on too roughly by their frames) leaves the surfaces
    // apart however the fit turns them: it is refused, not handed on as an
    // alignment.
    if (fitted && fitDistance > kMaxFitDistance) {
        if (monitor)
            monitor->LogFormat("Alignment refused: surfaces %f mm apart after the best fit\n",
                               static_cast<double>(fitDistance));
        // The limit is 0.15 mm, so a mean distance of 0.12 is accepted and 0.2 refused. The
        // coverage marks are already set on the source mesh at this point and stay there.
        return kFailed;
    }
    return 0;
}

// Takes the source points where they lie and applies no transform of its own, so the source must
// already have been moved into place. Each drawn point's nearest counterpart serves as its true
// partner, and the report shows how well the frames of such a pair would have found the alignment.
void CIOMeshFeatures::EvaluateAlignment(CIOMeshFeatures& source)
{
    CObjPtCloud& S = source.m_FeaturePts;
    const int nS = S.GetNumPoints();
    if (source.m_Patterns.size() != S.m_vPoints.size())
        source.BuildPatterns();
    if (m_Patterns.size() != m_FeaturePts.m_vPoints.size())
        BuildPatterns();
    CORVAMonitor* monitor = m_pMonitor;
    const float sourceSpacing = S.GetAveragePointDistance();
    if (nS > 0)
        S.GetCloudGrid(3.0f * (sourceSpacing > 0.0f ? sourceSpacing : kPatternRadius));

    CObjPtCloud drawn;
    std::vector<int> drawnIndex;
    DrawPatternCentres(S, drawn, drawnIndex);
    if (monitor) {
        monitor->Log("\nEVALUATION:\n");
        monitor->LogFormat("rad = %f\n", static_cast<double>(kMatchRadius));
    }
    // From here on the work only feeds the report, so without a monitor there is nothing left to
    // do.
    if (!monitor)
        return;

    for (int k = 0; k < static_cast<int>(drawnIndex.size()); ++k) {
        const int s = drawnIndex[static_cast<size_t>(k)];
        const CORVAPt& sp = S.m_vPoints[static_cast<size_t>(s)];
        const CORVACloudGrid* destGrid = m_FeaturePts.GetNumPoints() > 0 ? m_FeaturePts.GetCloudGrid(kMatchRadius)
                                                                         : nullptr;
        // In an aligned source a shared feature lies within the match radius of its partner.
        // Points outside the overlap, or any point when the destination is empty, find none and
        // are logged as such.
        const CORVAPt* found = destGrid ? destGrid->FindNearestPointWithMark(sp.x, sp.y, sp.z, sp.tag, kMatchRadius)
                                        : nullptr;
        if (!found) {
            monitor->LogFormat("%d: srcPt=%d: no neighbor\n\n", k, s);
            continue;
        }
        // The point's position in the vector is also its pattern's index, which lets the curvature
        // be read from m_Patterns.
        const int d = static_cast<int>(found - m_FeaturePts.m_vPoints.data());
        monitor->LogFormat("%d: srcPt=%d, dstPt=%d, type = %s, curv = %4.3f/%4.3f\n", k, s, d, TypeName(sp.tag),
                           static_cast<double>(source.m_Patterns[static_cast<size_t>(s)].m_Curvature),
                           static_cast<double>(m_Patterns[static_cast<size_t>(d)].m_Curvature));
        std::vector<CORVAPt*> pattern;
        CollectNeighbours(S, sp, kPatternRadius, pattern);
        const int count = static_cast<int>(pattern.size());
        // The same minimum as in MatchFeatures, so the report covers the patterns the matching
        // would have evaluated.
        if (count < kMinPatternPoints) {
            monitor->Log("  too less src neighbors\n");
            continue;
        }
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, zero[3] = {0, 0, 0};
        float error = 0.0f;
        m_PatternPts.Clear();
        // The identity leaves the points where they are and merely gathers them into a cloud for
        // CountMatches.
        TransformPointList(pattern, m_PatternPts, identity, zero);
        // The matches in the present placement are the yardstick for the two lines below: if 9 of
        // 12 pattern points match as laid and the frames reach only 4, the frames are too rough at
        // this place. The error is overwritten by each call and not logged.
        const int asLaidPattern = CountMatches(m_PatternPts, m_FeaturePts, error);
        const int asLaidAll = CountMatches(S, m_FeaturePts, error);
        monitor->LogFormat("  max: %d of %d, %d of %d\n", asLaidPattern, count, asLaidAll, nS);
        // Tries the partner as stored and with its direction reversed. Reversed(d) is negative
        // even for d = 0, so the sign of dest is enough to choose between the two log formats.
        for (const int dest : {d, Reversed(d)}) {
            const int onPattern = EvaluatePatternPair(source, pattern, s, dest, error);
            // This count follows a refinement on the points around the centre, whereas the one
            // before it rates the pattern pair on the pattern's points alone.
            const int onAll = EvaluateFeaturePair(source, S, s, dest, kPatternRadius, error);
            monitor->LogFormat(dest >= 0 ? "  +/+: %d of %d, %d of %d\n" : "  +/-: %d of %d, %d of %d\n", onPattern,
                               count, onAll, nS);
        }
        monitor->Log("\n");
    }
}
