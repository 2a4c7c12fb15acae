// The parts of the sectional inlay line: the closed ring, plane and ridge
// parts on the section slices, and the upward parts at the ridge ends.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CCalcFitLine.h"
#include "core/CCalcFitPlane.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "prepline/detection/CORVAPLTrackingInlay2.h"

namespace {

// The lowest candidate kind from which FindUpwardStarts lets an upward part begin.
constexpr int StartKind = 7;
// Runs shorter than this must be covered completely: the limit in use is the smaller of the two,
// so a run of 8 slices needs all 8 points and a run of 30 needs 12.
constexpr int MinimumPartLength = 12;
constexpr int MinimumUpwardLength = 5;
// Held against a squared distance in PartsTouch, so two points touch when they lie less than about
// 0.032 apart.
constexpr float TouchDistance = 0.001f;
// The half lengths of the search segment at a ridge end, tried in this order; TrackUpward turns to
// the second only when the first yields no part.
constexpr float FirstHalfLength = 1.0f;
constexpr float SecondHalfLength = 4.0f;
constexpr float UpwardNearness = 1.0f;

void LogBestLine(const CORVAPLTrackingInlay2& tracker, int start, bool reverse, float weight)
{
    if (tracker.m_pMonitor == nullptr)
        return;
    char line[128];
    if (reverse)
        std::snprintf(line, sizeof line, "***Best PL starts at %d (reverse), weight: %.3f\n", start,
                      static_cast<double>(weight));
    else
        std::snprintf(line, sizeof line, "***Best PL starts at %d, weight: %.3f\n", start, static_cast<double>(weight));
    tracker.m_pMonitor->Log(line);
}

// A path holds pointers to points owned elsewhere. Copying them by value lets a part outlive the
// tracking pass that found it.
std::vector<CORVAPt> Copy(const std::vector<CORVAPt*>& path)
{
    std::vector<CORVAPt> points;
    points.reserve(path.size());
    for (const CORVAPt* p : path)
        points.push_back(*p);
    return points;
}

// The points of a path tracked through a reversed range, back in slice order.
std::vector<CORVAPt> CopyReversed(const std::vector<CORVAPt*>& path)
{
    std::vector<CORVAPt> points;
    points.reserve(path.size());
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        points.push_back(**it);
    return points;
}

// The remainder in C++ takes the sign of the dividend, hence the second step: Wrap(-1, 12) gives
// -1, then 11. n must not be zero.
int Wrap(int index, int n) { return ((index % n) + n) % n; }

}   // namespace

// Here `id` is the slice of the first point, and point i belongs to slice id + i around the ring;
// PartsTouch and FindUpwardStarts rely on this. The fields pt, seg, pre and post are left for the
// callers to fill in.
std::unique_ptr<SharedTrackPart> CORVAPLTrackingInlay2::MakePart(int kind, int id, float value,
                                                                 const std::vector<CORVAPt>& points) const
{
    auto part = std::make_unique<SharedTrackPart>();
    part->id = id;
    part->kind = kind;
    part->value = value;
    auto cloud = std::make_unique<CObjPtCloud>();
    cloud->ReservePoints(static_cast<int>(points.size()));
    for (const CORVAPt& p : points)
        cloud->AddPoint(p);
    part->cloud = std::move(cloud);
    return part;
}

// Tracks the whole ring four times, from slice 0 and from the slice half way round, in both
// directions, and keeps the heaviest path. A result counts only with one point per slice;
// otherwise -1 is returned and Parts stays as it was.
int CORVAPLTrackingInlay2::TrackClosedRing()
{
    Slices = SectionSlices;
    UseRingParameters();
    const int n = NumSlices();
    const int step = n / 2;
    BridgePoints.reserve(20 * static_cast<size_t>(n));
    float bestWeight = -1.0f;
    int bestStart = 0;
    bool bestReverse = false;
    std::vector<CORVAPt> best;
    std::vector<CORVAPt*> path;
    const auto pass = [&](int start, bool reverse, int recorded) {
        PrepareTracking(n);
        path.clear();
        float weight = 0.0f;
        // The strict comparison lets the earlier pass win a tie, so equal weights favour the
        // forward direction and start 0.
        if (TrackFromSlice(start, n, path, weight) == 0 && weight > bestWeight) {
            bestWeight = weight;
            bestStart = recorded;
            bestReverse = reverse;
            best.clear();
            // With 4 slices the reversed pass from index 3 visits the original slices 0, 3, 2, 1.
            // Keeping the first point and reading the rest from the back stores them as 0, 1, 2,
            // 3.
            if (reverse) {
                // Level 0 is the start slice, level k the slice k before it.
                best.push_back(*path[0]);
                for (size_t k = path.size(); k-- > 1;)
                    best.push_back(*path[k]);
            } else {
                best = Copy(path);
            }
        }
        FinishTracking();
    };
    pass(0, false, 0);
    pass(step, false, step);
    ReverseSliceRange(0, n);
    Log("***Reverse direction***\n");
    // After the reversal original slice i sits at index n - 1 - i, so these two starts are again
    // the original slices 0 and n / 2, which is what gets recorded.
    pass(n - 1, true, 0);
    pass(n - 1 - step, true, step);
    // The second reversal restores the slice order. It must run before any return, since the
    // slices are shared with the other tracking methods.
    ReverseSliceRange(0, n);
    if (static_cast<int>(best.size()) != n)
        return -1;
    Parts.push_back(MakePart(8, bestStart, bestWeight, best));
    TransformPartToModel(*Parts.back());
    LogBestLine(*this, bestStart, bestReverse, bestWeight);
    return 0;
}

// Tracks one run from each of its ends and stores the heavier path as a part of kind 1. A run of
// fewer than two slices is no failure here and gives 0 without a part, whereas TrackRidgeRun
// answers -1 for it.
int CORVAPLTrackingInlay2::TrackPlaneRun(const LinkedTypeRun& run, int runIndex)
{
    Slices = SectionSlices;
    const int a = run.from;
    const int b = run.count;
    if (b < 2)
        return 0;
    UseRingParameters();
    const int n = NumSlices();
    const int minimum = std::min(b, MinimumPartLength);
    BridgePoints.reserve(20 * static_cast<size_t>(b));
    float bestWeight = -1.0f;
    bool reverse = false;
    std::vector<CORVAPt> best;
    std::vector<CORVAPt*> path;
    float weight = 0.0f;

    PrepareTracking(b);
    if (TrackFromSlice(a, b, path, weight) == 0 && weight > -1.0f) {
        best = Copy(path);
        bestWeight = weight;
    }
    FinishTracking();

    // With the run reversed in place, index a holds the run's last slice, so the same call now
    // tracks from the far end.
    ReverseSliceRange(a, b);
    Log("***Reverse direction***\n");
    PrepareTracking(b);
    path.clear();
    if (TrackFromSlice(a, b, path, weight) == 0 && weight > bestWeight) {
        best = CopyReversed(path);
        bestWeight = weight;
        reverse = true;
    }
    FinishTracking();
    ReverseSliceRange(a, b);

    // Length is tested only on the winner; between the two passes weight alone decides. An empty
    // result also ends here, because the minimum is at least 2.
    if (static_cast<int>(best.size()) < minimum)
        return -1;
    // A reversed path begins at the run's last slice and may stop early, so its lowest slice is a
    // + b - size. With a = 10, b = 20 and 15 points the part starts at slice 15.
    const int start = reverse ? Wrap(a + b - static_cast<int>(best.size()), n) : Wrap(a, n);
    auto part = MakePart(1, start, bestWeight, best);
    part->pt = 0;
    part->seg = runIndex;
    Parts.push_back(std::move(part));
    TransformPartToModel(*Parts.back());
    LogBestLine(*this, start, reverse, bestWeight);
    return 0;
}

// Unlike the plane run, which keeps one path, this collects a part for every start candidate at
// both ends of the run and leaves the choice to SelectRidgeParts. It returns 0 even when no path
// was long enough.
int CORVAPLTrackingInlay2::TrackRidgeRun(const LinkedTypeRun& run, int runIndex)
{
    Slices = SectionSlices;
    const int a = run.from;
    const int length = run.count;
    if (length < 2)
        return -1;
    UseRidgeParameters();
    const int n = NumSlices();
    const int minimum = std::min(length, MinimumPartLength);
    BridgePoints.reserve(20 * static_cast<size_t>(length));
    std::vector<std::unique_ptr<SharedTrackPart>> list;
    std::vector<CORVAPt*> starts;
    std::vector<float> weights;
    std::vector<CORVAPt*> path;

    // Every start candidate of slice a tracked over the run; the slices are
    // read reversed in the backward pass, whose parts are turned back.
    const auto trackStarts = [&](bool backward) {
        CollectKindCandidates(a, starts, weights);
        Log("Tracking %s from %d with %d startpoints\n", backward ? "backward" : "forward", a,
            static_cast<int>(starts.size()));
        for (size_t i = 0; i < starts.size(); ++i) {
            PrepareTracking(length);
            path.clear();
            float weight = 0.0f;
            const int size =
                TrackFromPoint(a, length, starts[i], weights[i], path, weight) == 0 ? static_cast<int>(path.size()) : 0;
            if (size >= minimum) {
                // A backward path of 18 points in a run with a = 5 and length 30 covers slices 17
                // to 34, so its id is 17 before wrapping.
                auto part = backward ? MakePart(2, Wrap(a + length - size, n), weight, CopyReversed(path))
                                     : MakePart(2, Wrap(a, n), weight, Copy(path));
                // The value of pt tells which ends of the run the part reaches: 0 both, 1 only the
                // start, 2 only the end. SelectRidgeParts uses it to decide which part ends may
                // compete.
                if (backward)
                    part->pt = size == length ? 0 : 2;
                else
                    part->pt = size < length ? 1 : 0;
                part->seg = runIndex;
                list.push_back(std::move(part));
            }
            FinishTracking();
        }
    };
    trackStarts(false);
    Log("PL-Parts forward: %d\n", static_cast<int>(list.size()));

    ReverseSliceRange(a, length);
    trackStarts(true);
    Log("PL-Parts forward/backward: %d\n", static_cast<int>(list.size()));
    // The list already holds copies in slice order, so the comparison of the parts does not depend
    // on the range being reversed at this moment.
    SelectRidgeParts(list);
    ReverseSliceRange(a, length);
    return 0;
}

// Compares only points that lie on the same slice, so parts without a common slice never touch.
// Both parts must be in the same coordinates, which is why SelectRidgeParts calls this before it
// transforms anything.
bool CORVAPLTrackingInlay2::PartsTouch(const SharedTrackPart& a, const SharedTrackPart& b) const
{
    const int n = static_cast<int>(SectionSlices->size());
    const std::vector<CORVAPt>& pa = PartCloud(a).m_vPoints;
    const std::vector<CORVAPt>& pb = PartCloud(b).m_vPoints;
    const int countA = std::min(static_cast<int>(pa.size()), n);
    const int countB = std::min(static_cast<int>(pb.size()), n);
    for (int i = 0; i < countA; ++i) {
        const int slice = Wrap(a.id + i, n);
        // The index in b of the point on this slice. With 100 slices, a.id = 95 and i = 7 the
        // slice is 2; for b.id = 98 that is point 4. An index beyond b's points means b does not
        // reach the slice.
        const int k = Wrap(slice - b.id, n);
        if (k >= countB)
            continue;
        const CORVAPt& p = pa[static_cast<size_t>(i)];
        const CORVAPt& q = pb[static_cast<size_t>(k)];
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        if (dx * dx + dy * dy + dz * dz < TouchDistance)
            return true;
    }
    return false;
}

// Reduces touching parts to the heavier one, marks the parts with the lowest ends as kind 3 and
// moves the survivors to Parts. Those that gave way are destroyed with the list.
void CORVAPLTrackingInlay2::SelectRidgeParts(std::vector<std::unique_ptr<SharedTrackPart>>& list)
{
    for (auto& part : list)
        part->keep = -1;
    // Indices into the list of the parts kept so far.
    std::vector<size_t> kept;
    for (size_t i = 0; i < list.size(); ++i) {
        // Looks for the first earlier part touched, whether or not it is still kept. With values
        // 5, 8, 6, where parts 1 and 2 touch only part 0, part 1 replaces part 0; part 2 then
        // finds part 0 gone and is kept as well.
        size_t j = 0;
        while (j < i && !PartsTouch(*list[i], *list[j]))
            ++j;
        const auto entry = std::find(kept.begin(), kept.end(), j);
        if (j == i || entry == kept.end()) {
            // Touching nothing, or only a part that has itself given way.
            kept.push_back(i);
        } else if (list[i]->value > list[j]->value) {
            *entry = i;
        }
    }
    Log("Unconnected parts: %d\n", static_cast<int>(kept.size()));
    // Must precede the search below, which compares heights in model coordinates.
    for (size_t i : kept)
        TransformPartToModel(*list[i]);

    // Both are positions in `kept`, not in the list; -1 means no part reaches that end of the run.
    int lowestStart = -1;
    int lowestEnd = -1;
    for (size_t k = 0; k < kept.size(); ++k) {
        const SharedTrackPart& part = *list[kept[k]];
        const std::vector<CORVAPt>& points = PartCloud(part).m_vPoints;
        if (points.empty())
            continue;
        // A part that stops short of the run's start or end does not compete there, while one with
        // pt 0 competes at both and may win both.
        if ((part.pt == 0 || part.pt == 1) &&
            (lowestStart < 0 ||
             points.front().z < PartCloud(*list[kept[static_cast<size_t>(lowestStart)]]).m_vPoints.front().z))
            lowestStart = static_cast<int>(k);
        if ((part.pt == 0 || part.pt == 2) &&
            (lowestEnd < 0 ||
             points.back().z < PartCloud(*list[kept[static_cast<size_t>(lowestEnd)]]).m_vPoints.back().z))
            lowestEnd = static_cast<int>(k);
    }
    if (lowestStart >= 0)
        list[kept[static_cast<size_t>(lowestStart)]]->kind = 3;
    if (lowestEnd >= 0)
        list[kept[static_cast<size_t>(lowestEnd)]]->kind = 3;
    for (size_t i : kept) {
        list[i]->keep = 1;
        Parts.push_back(std::move(list[i]));
    }
    list.clear();
}

// Collects the upward candidates lying beyond one end of the part and close to the line through
// that end. The three outputs run in parallel and stay empty when the part is too short, the
// section is absent or a fit fails. The points refer into the candidate clouds of UpwardSlices, so
// those clouds must not be resized while the list is in use.
void CORVAPLTrackingInlay2::FindUpwardStarts(const SharedTrackPart& part, bool atStart, float halfLength,
                                             std::vector<CORVAPt*>& points, std::vector<float>& kinds,
                                             std::vector<int>& slices)
{
    points.clear();
    kinds.clear();
    slices.clear();
    const std::vector<CORVAPt>& p = PartCloud(part).m_vPoints;
    const int e = static_cast<int>(p.size());
    if (e < 2 || SectionSlices->empty())
        return;
    const int n = static_cast<int>(SectionSlices->size());
    CObjPtCloud ends;
    // c is the end point and a its neighbour inside the part; the defaults are for the start and
    // are replaced for the other end.
    int c = 0;
    int a = 1;
    int endSlice = Wrap(part.id, n);
    if (atStart) {
        for (int i = 0; i < std::min(e, 4); ++i)
            ends.AddPoint(p[static_cast<size_t>(i)]);
    } else {
        for (int i = std::max(e - 4, 0); i < e; ++i)
            ends.AddPoint(p[static_cast<size_t>(i)]);
        c = e - 1;
        a = e - 2;
        endSlice = Wrap(part.id + e - 1, n);
    }
    const CORVAPLInlaySlice& slice = (*SectionSlices)[static_cast<size_t>(endSlice)];
    if (!slice.Section)
        return;
    CObjPtCloud section;
    CORVAPtCloudFunc cloudFunc;
    // Brings the section into the coordinates of the part's points, so that the fitted plane and
    // the end points can be used together.
    cloudFunc.TransformCloudInverse(*slice.Section, section, slice.Rotation, slice.Translation);
    section.ComputeBoundingBox();
    ends.ComputeBoundingBox();
    float centre[3], normal[3], lineCentre[3], u[3];
    CCalcFitPlane planeFit;
    CCalcFitLine lineFit;
    if (planeFit.FitPlane(section, centre, normal) != 0 || lineFit.FitLine(ends, lineCentre, u) != 0)
        return;
    const CORVAPt& pc = p[static_cast<size_t>(c)];
    const CORVAPt& pa = p[static_cast<size_t>(a)];
    float v[3] = {pc.x - pa.x, pc.y - pa.y, pc.z - pa.z};
    m_MathCore.Normalize(v[0], v[1], v[2]);
    // A fitted plane has no preferred side. Turning the normal along the step from the neighbour
    // to the end makes positive distances mean "onwards, out of the part".
    if (normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2] < 0.0f)
        for (float& x : normal)
            x = -x;
    // The segment extends to both sides of the end point, so the sign of the fitted direction does
    // not matter. A half length of 4 gives a segment 8 long.
    const float from[3] = {pc.x + halfLength * u[0], pc.y + halfLength * u[1], pc.z + halfLength * u[2]};
    const float to[3] = {pc.x - halfLength * u[0], pc.y - halfLength * u[1], pc.z - halfLength * u[2]};
    // The plane goes through the neighbour, not the end point, so candidates level with the end
    // itself still qualify.
    const float planePoint[3] = {pa.x, pa.y, pa.z};
    for (size_t g = 0; g < UpwardSlices->size(); ++g) {
        CORVAPLInlaySlice& upward = (*UpwardSlices)[g];
        if (!upward.Candidates)
            continue;
        std::vector<CORVAPt>& candidates = upward.Candidates->m_vPoints;
        const size_t count = std::min(candidates.size(), upward.CandidateKinds.size());
        for (size_t k = 0; k < count; ++k) {
            CORVAPt& s = candidates[k];
            if (upward.CandidateKinds[k] < StartKind || s.z < pa.z)
                continue;
            const float position[3] = {s.x, s.y, s.z};
            if (m_MathCore.SignedDistancePointPlane(position, planePoint, normal) < 0.0f)
                continue;
            if (!m_MathCore.IsPointNearSegment(position, from, to, UpwardNearness))
                continue;
            points.push_back(&s);
            kinds.push_back(static_cast<float>(upward.CandidateKinds[k]));
            slices.push_back(static_cast<int>(g));
        }
    }
}

// Tracks from each start found at one ridge end and links the heaviest upward part to the ridge.
// Without a result the ridge keeps its pre and post.
void CORVAPLTrackingInlay2::TrackUpward(int partIndex, bool atStart)
{
    if (PartCloud(*Parts[static_cast<size_t>(partIndex)]).GetNumPoints() < 2)
        return;
    Slices = UpwardSlices;
    UseUpwardParameters();
    const int count = NumSlices();
    BridgePoints.reserve(20 * static_cast<size_t>(count));
    std::vector<std::unique_ptr<SharedTrackPart>> list;
    std::vector<CORVAPt*> starts;
    std::vector<float> kinds;
    std::vector<int> slices;
    std::vector<CORVAPt*> path;
    for (const float halfLength : {FirstHalfLength, SecondHalfLength}) {
        FindUpwardStarts(*Parts[static_cast<size_t>(partIndex)], atStart, halfLength, starts, kinds, slices);
        Log("Tracking forward with %d startpoints\n", static_cast<int>(starts.size()));
        for (size_t i = 0; i < starts.size(); ++i) {
            PrepareTracking(count);
            path.clear();
            float weight = 0.0f;
            if (TrackUpwardFrom(slices[i], count, starts[i], kinds[i], path, weight) == 0 &&
                static_cast<int>(path.size()) >= MinimumUpwardLength) {
                // No TransformPartToModel follows: FindUpwardStarts compares upward candidates
                // with the ridge's points directly, so they already share coordinates.
                auto part = MakePart(4, slices[i], weight, Copy(path));
                if (atStart)
                    part->post = partIndex;
                else
                    part->pre = partIndex;
                list.push_back(std::move(part));
            }
            FinishTracking();
        }
        if (!list.empty())
            break;
    }
    Log("PL-Parts upward: %d\n", static_cast<int>(list.size()));
    size_t best = 0;
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i]->value > list[best]->value)
            best = i;
    if (list.empty())
        return;
    // pre and post store positions in Parts, so the entries must not be reordered or erased
    // afterwards. At a ridge start the upward part comes first: its post is the ridge and the
    // ridge's pre is this index.
    const int index = static_cast<int>(Parts.size());
    Parts.push_back(std::move(list[best]));
    SharedTrackPart& ridge = *Parts[static_cast<size_t>(partIndex)];
    if (atStart)
        ridge.pre = index;
    else
        ridge.post = index;
}
