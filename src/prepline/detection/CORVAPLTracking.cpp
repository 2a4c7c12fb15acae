/*
 * Finds the best scoring closed path around a ring of slices, one point per slice, and stores it
 * in the slices. TrackPrepLine repeats the search from one or three start slices in both
 * directions, each with its own tracker on copied candidates. A search makes the start candidates
 * level 0 of a graph, adds a level per further slice, traces the paths back from the last level
 * and adds a closing score. Paths are grouped by mean height and the group winners compete, then
 * the winners of the searches. Paths hold pointers to points, so the copies must outlive them.
 */
#include "prepline/detection/CORVAPLTracking.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/MeshObjectUtils.h"

CORVAPLTracking::CORVAPLTracking() = default;

CORVAPLTracking::~CORVAPLTracking() = default;

void CORVAPLTracking::CollectStartPoints(const CORVAPLSlice& slice, int minScore)
{
    // Entry i of both lists belongs together, and TrackFromSlice reads them next. The pointers
    // lead into the slice's cloud, so its point vector must not be resized while a path uses them.
    m_vFoundPoints.clear();
    m_vFoundWeights.clear();
    if (!slice.CandidateCloud)
        return;
    std::vector<CORVAPt>& candidates = slice.CandidateCloud->m_vPoints;
    const size_t n = std::min(candidates.size(), slice.CandidateLabels.size());
    // Marked starts take the listed candidates whatever their label, so minScore does not apply;
    // indices out of range are passed over.
    if (m_bMarkedStarts) {
        for (int index : slice.BorderCandidates)
            if (index >= 0 && static_cast<size_t>(index) < n) {
                m_vFoundPoints.push_back(&candidates[static_cast<size_t>(index)]);
                m_vFoundWeights.push_back(static_cast<float>(slice.CandidateLabels[static_cast<size_t>(index)]) *
                                          ScoreFactor);
            }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const int score = slice.CandidateLabels[i];
        if (m_bGapCandidatesOnly) {
            if (score == -5) {
                m_vFoundPoints.push_back(&candidates[i]);
                m_vFoundWeights.push_back(GapStartWeight);
            }
        } else if (score >= minScore) {
            m_vFoundPoints.push_back(&candidates[i]);
            m_vFoundWeights.push_back(static_cast<float>(score) * ScoreFactor);
        }
    }
}

// Keeps the lines whose mean x is at or below the average or the median of those means. Means of
// 1.0, 1.8 and 2.0 average 1.6, which keeps one line; their median 1.8 keeps two. Fewer than three
// lines, or a spread below 0.1, leave the list as it is.
void CORVAPLTracking::FilterByXExtension(std::vector<TrackLine*>& lines, bool useMedian)
{
    const size_t count = lines.size();
    if (count < 3)
        return;
    std::vector<double> meanX;
    meanX.reserve(count);
    for (const TrackLine* line : lines) {
        double sum = 0.0;
        for (const CORVAPt* p : line->points)
            sum += p->x;
        meanX.push_back(line->points.empty() ? 0.0 : sum / static_cast<double>(line->points.size()));
    }
    const auto [lo, hi] = std::minmax_element(meanX.begin(), meanX.end());
    const double extension = *hi - *lo;
    if (extension < 0.1) {
        Log("X-Extension: %.6f, not significant\n", extension);
        return;
    }
    double threshold = 0.0;
    if (useMedian) {
        std::vector<double> sorted(meanX);
        std::sort(sorted.begin(), sorted.end());
        // With an even count this is the upper of the two middle values, so at least half of the
        // lines remain.
        threshold = sorted[count / 2];
    } else {
        threshold = std::accumulate(meanX.begin(), meanX.end(), 0.0) / static_cast<double>(count);
    }
    std::vector<TrackLine*> kept;
    for (size_t i = 0; i < count; ++i)
        if (meanX[i] <= threshold)
            kept.push_back(lines[i]);
    Log("X-Extension: %.6f, filtered %d/%d lines\n", extension, static_cast<int>(count - kept.size()),
        static_cast<int>(count));
    lines = std::move(kept);
}

// Picks the heaviest line of a group, the first among equals, and gives it a bonus by height. b
// and a are the group's highest and lowest mean heights, taken before the filter shortens it.
TrackLine* CORVAPLTracking::RateHeightGroup(int number, std::vector<TrackLine*>& group, float b, float a)
{
    if (m_bPlanarDistance)
        FilterByXExtension(group, false);
    TrackLine* best = nullptr;
    for (TrackLine* line : group)
        if (best == nullptr || line->weight > best->weight)
            best = line;
    if (best == nullptr)
        return nullptr;
    // A window without height has no group bonus (it would divide by zero).
    double t = 0.0;
    const double range = static_cast<double>(m_fUpperHeight) - static_cast<double>(m_fLowerHeight);
    if (range != 0.0)
        t = ((static_cast<double>(a) + static_cast<double>(b)) / 2.0 - static_cast<double>(m_fLowerHeight)) / range;
    // For a height window of 0 to 10 and a group from 7 to 5, t is 0.6, which with 360 slices adds
    // 216; a middle of 9 gives 0.9 and no bonus. In such a window a group below the lower height
    // gets a negative value.
    best->levelWeight = t > 0.85 || range == 0.0 ? 0.0f : static_cast<float>(t * NumSlices());
    Log("Level: %d, Lines: %d, Weight: %.3f, LevelWeight: %.3f, AllWeight: %.3f\n", number,
        static_cast<int>(group.size()), best->weight, best->levelWeight, best->weight + best->levelWeight);
    return best;
}

void CORVAPLTracking::RateHeightGroups(std::vector<TrackLine*>& lines, std::vector<TrackLine*>& best)
{
    // The grouping compares neighbours and so needs falling heights; the stable sort keeps lines
    // of equal height in their order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TrackLine* l, const TrackLine* r) { return l->meanHeight > r->meanHeight; });
    int number = 0;
    size_t first = 0;
    // A group ends where the next line is more than 1 lower: 9.0, 8.4, 7.6 and 6.2 form {9.0, 8.4,
    // 7.6} and {6.2}, so a group can span more than 1. The pass at i == size closes the last
    // group.
    for (size_t i = 1; i <= lines.size(); ++i) {
        if (i < lines.size() && !(lines[i]->meanHeight < lines[i - 1]->meanHeight - 1.0f))
            continue;
        std::vector<TrackLine*> group(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                      lines.begin() + static_cast<std::ptrdiff_t>(i));
        if (TrackLine* line = RateHeightGroup(number, group, group.front()->meanHeight, group.back()->meanHeight))
            best.push_back(line);
        ++number;
        first = i;
    }
}

bool CORVAPLTracking::FindBestPL(int lastLevel, TrackLine& result)
{
    // Owns the paths; the lists below hold plain pointers into it, and the winner is copied out
    // before it goes.
    std::vector<std::unique_ptr<TrackLine>> lines;
    for (const auto& node : m_vLevels[static_cast<size_t>(lastLevel)].nodes)
        for (size_t j = 0; j < node->weights.size(); ++j) {
            // Each weight stands for one path ending at this node; a negative one is passed over.
            if (node->weights[j] < 0.0f)
                continue;
            auto line = std::make_unique<TrackLine>();
            line->points = TracePath(lastLevel, *node, static_cast<int>(j));
            const float closing = ClosingScore(line->points);
            if (closing < 0.0f)
                continue;
            line->weight = node->weights[j] + closing;
            line->meanHeight = MeanHeight(line->points);
            lines.push_back(std::move(line));
        }
    if (lines.empty())
        return false;
    std::vector<TrackLine*> all;
    for (const auto& line : lines)
        all.push_back(line.get());
    std::vector<TrackLine*> best;
    RateHeightGroups(all, best);
    const TrackLine* winner = nullptr;
    for (const TrackLine* line : best)
        if (winner == nullptr || line->weight + line->levelWeight > winner->weight + winner->levelWeight)
            winner = line;
    if (winner == nullptr)
        return false;
    result.points = winner->points;
    result.weight = winner->weight + winner->levelWeight;
    return true;
}

int CORVAPLTracking::TrackFromSlice(int start, TrackLine& result)
{
    CollectStartPoints(Slice(start), 7);
    if (m_vFoundPoints.empty())
        return -1;
    Log("Tracking from %d with %d startpoints\n", start, static_cast<int>(m_vFoundPoints.size()));
    // Level 0 has one node per start point with a single path, and -1 says that nothing precedes
    // it. m_vLevels must already have one empty level per slice, which TrackPrepLine sees to.
    TrackLevel& first = m_vLevels[0];
    for (size_t i = 0; i < m_vFoundPoints.size(); ++i) {
        auto node = std::make_unique<TrackNode>();
        node->point = m_vFoundPoints[i];
        node->weights.push_back(m_vFoundWeights[i]);
        node->predecessors.push_back(-1);
        first.nodes.push_back(std::move(node));
    }
    const int n = NumSlices();
    for (int L = 1; L < n; ++L)
        if (!AddGraphLevel(start, L))
            return -1;
    return FindBestPL(n - 1, result) ? 0 : -1;
}

int CORVAPLTracking::TrackPrepLine(std::vector<CORVAPLSlice>& slices, float upperHeight, float lowerHeight,
                                   bool gapCandidatesOnly, int startSlice)
{
    m_pSlices = &slices;
    m_fUpperHeight = upperHeight;
    m_fLowerHeight = lowerHeight;
    m_bGapCandidatesOnly = gapCandidatesOnly;
    const int n = NumSlices();
    // The closing step needs two points.
    if (n < 2)
        return -1;
    // The runs from every start in both directions are independent of each
    // other: each runs on a copy of the candidates in its own order (the ring
    // reversed for the second direction), on many threads where it pays; the
    // progress and log lines follow in run order, the candidates' tags end as
    // the last run leaves them, and the chosen points are read back from the
    // candidates themselves.
    const int runs = startSlice >= 0 ? 1 : 3;
    // Three starts are spread over the ring: 360 slices give 0, 120 and 240. With both directions
    // that makes six runs.
    std::vector<int> starts;
    for (int k = 0; k < runs; ++k)
        starts.push_back(startSlice >= 0 ? startSlice : k * (n / 3));
    struct Run {
        bool reverse = false;
        int start = 0;
        int reportedStart = 0;
        std::vector<CORVAPLSlice> slices;
        std::vector<std::string> log;
        TrackLine line;
        bool found = false;
        // Path points may be bridge points of the worker, so it stays alive with the run until the
        // winner is read.
        std::unique_ptr<CORVAPLTracking> worker;
    };
    // Sized once and not resized, because the workers keep pointers to the slices and log of their
    // run.
    std::vector<Run> plan(static_cast<size_t>(2 * runs));
    size_t candidateCount = 0;
    for (const CORVAPLSlice& slice : slices)
        candidateCount += slice.CandidateLabels.size();
    // Run r looks at ring slice s in its slice Position(r, s).
    const auto position = [&](const Run& r, int s) { return r.reverse ? n - 1 - s : s; };
    for (int r = 0; r < 2 * runs; ++r) {
        Run& run = plan[static_cast<size_t>(r)];
        const int k = r % runs;
        run.reverse = r >= runs;
        run.reportedStart = starts[static_cast<size_t>(k)];
        // A reversed run keeps slice s at n - 1 - s, so its start moves along: with 360 slices,
        // start 120 becomes 239. The original number is kept for the result.
        run.start = run.reverse ? n - starts[static_cast<size_t>(k)] - 1 : starts[static_cast<size_t>(k)];
        run.slices.resize(static_cast<size_t>(n));
        for (int s = 0; s < n; ++s) {
            const CORVAPLSlice& from = slices[static_cast<size_t>(s)];
            CORVAPLSlice& to = run.slices[static_cast<size_t>(position(run, s))];
            if (from.CandidateCloud)
                to.CandidateCloud = std::make_unique<CObjPtCloud>(*from.CandidateCloud);
            to.CandidateLabels = from.CandidateLabels;
            to.BorderCandidates = from.BorderCandidates;
        }
        auto worker = std::make_unique<CORVAPLTracking>();
        static_cast<CORVABase&>(*worker) = *this;
        // Has to follow the base class assignment, which copies m_pApp. A tracker setting added
        // later must be passed on below too, or the runs would not see it.
        worker->m_pApp = nullptr;
        worker->m_pSlices = &run.slices;
        worker->m_pLogLines = &run.log;
        worker->m_fMaxDistance = m_fMaxDistance;
        worker->m_fDistanceScale = m_fDistanceScale;
        worker->m_fExtrapolation = m_fExtrapolation;
        worker->m_fClosenessWeight = m_fClosenessWeight;
        worker->m_nLookAhead = m_nLookAhead;
        worker->m_bPlanarDistance = m_bPlanarDistance;
        worker->m_bGapCandidatesOnly = m_bGapCandidatesOnly;
        worker->m_fUpperHeight = m_fUpperHeight;
        worker->m_fLowerHeight = m_fLowerHeight;
        worker->m_bMarkedStarts = m_bMarkedStarts;
        worker->m_vBridgePoints.reserve(20 * static_cast<size_t>(n));
        run.worker = std::move(worker);
    }
    // Six runs take the positions 0 to 5: in a range from 0 to 50, run 2 gives 50 * 2 / 5 = 20 and
    // reports 200. Two runs take 0 and 3.
    for (int r = 0; r < 2 * runs; ++r)
        if (m_pApp)
            m_pApp->SetProgress(
                (m_nProgressFrom + (m_nProgressTo - m_nProgressFrom) * (r % runs + 3 * (r / runs)) / 5) * 10);
    const auto track = [&](Run& run) {
        CORVAPLTracking& worker = *run.worker;
        // The levels are sized and the tags reset before tracking starts. Clearing the graph
        // afterwards does not affect the path, whose points are held elsewhere.
        worker.m_vLevels.resize(static_cast<size_t>(n));
        worker.ResetCandidateTags();
        run.found = worker.TrackFromSlice(run.start, run.line) == 0;
        worker.m_vLevels.clear();
    };
    const int threads =
        std::min(2 * runs, orvena::objects::MeshLoopThreads(candidateCount * static_cast<size_t>(2 * runs), 2000));
    if (threads > 1) {
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
        for (int r = 0; r < 2 * runs; ++r)
            track(plan[static_cast<size_t>(r)]);
    } else {
        for (Run& run : plan)
            track(run);
    }
    std::vector<std::unique_ptr<TrackLine>> results;
    for (int r = 0; r < 2 * runs; ++r) {
        Run& run = plan[static_cast<size_t>(r)];
        if (r == runs)
            Log("***Reverse direction***\n");
        if (m_pMonitor)
            for (const std::string& line : run.log)
                m_pMonitor->Log(line);
        if (!run.found)
            continue;
        auto result = std::make_unique<TrackLine>();
        result->weight = run.line.weight;
        result->reverse = run.reverse;
        result->startSlice = run.reportedStart;
        // A reversed path visits the ring backwards, so its first point stays and the rest is
        // turned round. With n = 4 and start 1, the order 1, 0, 3, 2 becomes 1, 2, 3, 0, and
        // startSlice + k then fits both directions.
        if (run.reverse) {
            result->points.push_back(run.line.points[0]);
            for (int i = n - 1; i >= 1; --i)
                result->points.push_back(run.line.points[static_cast<size_t>(i)]);
        } else {
            result->points = run.line.points;
        }
        results.push_back(std::move(result));
    }
    // Done before the winner is stored, since TrackedPoint copies a candidate together with its
    // tag.
    const Run& last = plan.back();
    for (int s = 0; s < n; ++s) {
        CORVAPLSlice& slice = slices[static_cast<size_t>(s)];
        const CORVAPLSlice& seen = last.slices[static_cast<size_t>(position(last, s))];
        if (slice.CandidateCloud && seen.CandidateCloud)
            for (size_t i = 0; i < slice.CandidateCloud->m_vPoints.size(); ++i)
                slice.CandidateCloud->m_vPoints[i].tag = seen.CandidateCloud->m_vPoints[i].tag;
    }
    // Entry i belongs to results[i]: both lists take the found runs in plan order.
    std::vector<const Run*> runOf;
    for (const Run& run : plan)
        if (run.found)
            runOf.push_back(&run);

    std::vector<TrackLine*> candidates;
    for (const auto& result : results)
        candidates.push_back(result.get());
    if (m_bPlanarDistance)
        FilterByXExtension(candidates, true);
    const TrackLine* winner = nullptr;
    for (const TrackLine* line : candidates)
        if (line->weight > -1.0f && (winner == nullptr || line->weight > winner->weight))
            winner = line;
    int status = -1;
    // Without a complete winner the status stays -1 and TrackedPoint is left as it was, though the
    // candidates' tags have been updated.
    if (winner != nullptr && static_cast<int>(winner->points.size()) == n) {
        const Run& run = *runOf[static_cast<size_t>(
            std::find_if(results.begin(), results.end(), [winner](const auto& r) { return r.get() == winner; }) -
            results.begin())];
        for (int k = 0; k < n; ++k) {
            const int s = ((winner->startSlice + k) % n + n) % n;
            CORVAPLSlice& slice = Slice(s);
            const CORVAPt* point = winner->points[static_cast<size_t>(k)];
            const CObjPtCloud* seen = run.slices[static_cast<size_t>(position(run, s))].CandidateCloud.get();
            // A candidate is read from the slice (with the tag it ends with), a bridge point as it is.
            const std::less<const CORVAPt*> before;
            // std::less orders pointers into unrelated arrays, where a plain < would be
            // unspecified. For a point inside the run's copied cloud, subtraction gives its index,
            // which is the same in the original cloud.
            if (seen && slice.CandidateCloud && !seen->m_vPoints.empty() && !before(point, seen->m_vPoints.data()) &&
                before(point, seen->m_vPoints.data() + seen->m_vPoints.size()))
                slice.TrackedPoint =
                    slice.CandidateCloud->m_vPoints[static_cast<size_t>(point - seen->m_vPoints.data())];
            else
                slice.TrackedPoint = *point;
        }
        if (winner->reverse)
            Log("***Best PL starts at %d (reverse), weight: %.3f\n", winner->startSlice, winner->weight);
        else
            Log("***Best PL starts at %d, weight: %.3f\n", winner->startSlice, winner->weight);
        status = 0;
    }
    m_vBridgePoints.clear();
    return status;
}
