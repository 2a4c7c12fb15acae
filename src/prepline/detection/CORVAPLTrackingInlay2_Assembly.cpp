// The entry of the sectional inlay tracker and the assembly of its parts
// into the line.

#include <algorithm>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLTrackingInlay2.h"

namespace {

constexpr int PlaneRun = 1;
constexpr int RidgeRun = 2;
constexpr int ConsumedKind = 7;
constexpr int ChosenKind = 8;
constexpr int MinimumLineLength = 100;
constexpr int JoinWindow = 10;
// Squared join distances: 3.5 toward a plane part, 1.0 toward any other.
constexpr float PlaneJoinLimit = 12.25f;
constexpr float OtherJoinLimit = 1.0f;

bool IsCompound(int kind) { return kind == 5 || kind == 6; }

float SquaredDistance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return dx * dx + dy * dy + dz * dz;
}

// The closest pair of the two index windows within the limit; -1, -1 when none.
void ClosestPair(const std::vector<CORVAPt>& a, int aFrom, int aTo, const std::vector<CORVAPt>& b, int bFrom, int bTo,
                 float limit, int& inA, int& inB)
{
    inA = -1;
    inB = -1;
    // Starting above the limit lets a pair exactly at the limit through, while the strict
    // comparison with best keeps the first of equally close pairs. With a limit of 12.25 the
    // search starts at 13.25, so a squared distance of 12.25 is accepted and 12.3 is not.
    float best = limit + 1.0f;
    for (int i = aFrom; i < aTo; ++i)
        for (int k = bFrom; k < bTo; ++k) {
            const float d = SquaredDistance(a[static_cast<size_t>(i)], b[static_cast<size_t>(k)]);
            if (d <= limit && d < best) {
                best = d;
                inA = i;
                inB = k;
            }
        }
}

// Appends points first ... last of the source (none when last < first).
void AppendRange(std::vector<CORVAPt>& target, const std::vector<CORVAPt>& source, int first, int last)
{
    for (int i = first; i <= last; ++i)
        target.push_back(source[static_cast<size_t>(i)]);
}

}   // namespace

// Runs in stages that build on each other: planar tracking of the runs in slice frames, upward
// tracking from the ridge parts in model coordinates, then assembly. Parts refer to each other by
// index into Parts, so entries may be appended or marked consumed between the stages but never
// erased or reordered.
int CORVAPLTrackingInlay2::TrackPrepLine(CORVAPLDetectionInlay3& detection,
                                         std::vector<CORVAPLInlaySlice>& sectionSlices,
                                         std::vector<CORVAPLInlaySlice>& upwardSlices, std::vector<LinkedTypeRun>& runs,
                                         CObjPtCloud& output, int publish)
{
    Detection = &detection;
    SectionSlices = &sectionSlices;
    UpwardSlices = &upwardSlices;
    Runs = &runs;
    if (m_pApp != nullptr)
        m_pApp->m_SharedData.Clear();
    Slices = SectionSlices;
    if (sectionSlices.empty())
        return -1;
    // A run longer than the ring would meet its own slices again, whose
    // candidate tags then name nodes of another level.
    for (size_t j = 0; j < runs.size(); ++j)
        if (runs[j].count > static_cast<int>(sectionSlices.size())) {
            Log("Slice run %d is longer than the ring of %d slices\n", static_cast<int>(j),
                static_cast<int>(sectionSlices.size()));
            return -1;
        }

    TransformCandidatesToSlices();
    int status = -1;
    // A single run that is not a plane run leaves the status at -1, so the call ends without a
    // line after the candidates have been restored.
    if (runs.size() == 1) {
        if (runs[0].type == PlaneRun)
            status = TrackClosedRing();
    } else {
        for (size_t j = 0; j < runs.size(); ++j) {
            if (runs[j].type == PlaneRun)
                status = TrackPlaneRun(runs[j], static_cast<int>(j));
            else if (runs[j].type == RidgeRun)
                status = TrackRidgeRun(runs[j], static_cast<int>(j));
        }
    }
    // Comes before the status test so that the caller gets its candidates back in model
    // coordinates on failure too. The upward tracking below also needs the model frame.
    TransformCandidatesToModel();
    Slices = SectionSlices;
    Levels.clear();
    if (status < 0)
        return -1;

    Log("PL-Parts Plane and Ridge: %d\n", static_cast<int>(Parts.size()));
    Slices = UpwardSlices;
    // The count is fixed before the loop, so parts appended by the upward tracking are not visited
    // themselves.
    const size_t found = Parts.size();
    for (size_t i = 0; i < found; ++i) {
        const int kind = Parts[i]->kind;
        if (kind == 2 || kind == 3) {
            TrackUpward(static_cast<int>(i), true);
            TrackUpward(static_cast<int>(i), false);
        }
    }
    Levels.clear();
    Log("PL-Parts all: %d\n", static_cast<int>(Parts.size()));

    // The order matters: linking looks for the compounds made here, and the joins follow the
    // links. The lowest compounds go first because joining one can yield a kind 5 compound, which
    // JoinCompounds then still has to pick up.
    MakeUCompounds();
    Log("PL-Parts including u-compounds: %d\n", static_cast<int>(Parts.size()));
    LinkCompounds();
    JoinLowestCompounds();
    JoinCompounds();

    const int result = SelectResult(output);
    // Publishing follows the selection, so the records carry the final kinds, including that of
    // the chosen line. It also happens when the selection found no line.
    if (publish == 1)
        PublishParts();
    return result;
}

// Used to cut off the lower end of an upward part where it overlaps the end of a ridge part. For
// upward heights 0.0, 0.2, 0.4 and a ridge end at 0.3 the result is 2, so the first two points are
// dropped. When no point is higher the result 0 keeps the whole upward part.
int CORVAPLTrackingInlay2::FirstPointAbove(const CObjPtCloud& cloud, const CORVAPt& point)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].z > point.z)
            return static_cast<int>(i);
    return 0;
}

// Here the pre and post of a ridge part are the indices of its upward parts at its start and end.
// A missing upward part is left out, so a compound may have one wall or none.
void CORVAPLTrackingInlay2::MakeUCompounds()
{
    // Compounds are appended to Parts inside the loop, and the fixed count keeps it to the parts
    // that existed before. The references taken below survive the appending because Parts holds
    // pointers, so growing it does not move the parts themselves.
    const size_t count = Parts.size();
    for (size_t r = 0; r < count; ++r) {
        SharedTrackPart& ridge = *Parts[r];
        if (ridge.kind != 2 && ridge.kind != 3)
            continue;
        const std::vector<CORVAPt>& ridgePoints = PartCloud(ridge).m_vPoints;
        std::vector<CORVAPt> points;
        if (ridge.pre >= 0 && !ridgePoints.empty()) {
            SharedTrackPart& up = *Parts[static_cast<size_t>(ridge.pre)];
            const std::vector<CORVAPt>& upPoints = PartCloud(up).m_vPoints;
            const int i0 = FirstPointAbove(PartCloud(up), ridgePoints.front());
            // The upward part runs away from the ridge, so it is added from its last point down to
            // i0. The compound then reads down the first wall, along the ridge and up the second
            // wall in one direction.
            for (int i = static_cast<int>(upPoints.size()) - 1; i >= i0; --i)
                points.push_back(upPoints[static_cast<size_t>(i)]);
            up.kind = ConsumedKind;
        }
        points.insert(points.end(), ridgePoints.begin(), ridgePoints.end());
        if (ridge.post >= 0 && !ridgePoints.empty()) {
            SharedTrackPart& up = *Parts[static_cast<size_t>(ridge.post)];
            const std::vector<CORVAPt>& upPoints = PartCloud(up).m_vPoints;
            const int i1 = FirstPointAbove(PartCloud(up), ridgePoints.back());
            AppendRange(points, upPoints, i1, static_cast<int>(upPoints.size()) - 1);
            up.kind = ConsumedKind;
        }
        // The links of the ridge part are not carried over, since they name upward parts that are
        // now used up. LinkCompounds gives the compound links to its neighbours instead.
        auto compound = MakePart(ridge.kind == 2 ? 5 : 6, ridge.id, ridge.value, points);
        compound->seg = ridge.seg;
        compound->pt = ridge.pt;
        ridge.kind = ConsumedKind;
        Parts.push_back(std::move(compound));
    }
}

int CORVAPLTrackingInlay2::FindPlanePartOfRun(int run) const
{
    if (run < 0)
        return -1;
    for (size_t i = 0; i < Parts.size(); ++i)
        if (Parts[i]->kind == 1 && Parts[i]->seg == run)
            return static_cast<int>(i);
    return -1;
}

int CORVAPLTrackingInlay2::FindSpanningCompoundOfRun(int run) const
{
    for (size_t i = 0; i < Parts.size(); ++i)
        if (IsCompound(Parts[i]->kind) && Parts[i]->pt == 0 && Parts[i]->seg == run)
            return static_cast<int>(i);
    return -1;
}

void CORVAPLTrackingInlay2::ConsumePartsOfRun(int kind, int run)
{
    for (auto& part : Parts)
        if (part->kind == kind && part->seg == run)
            part->kind = ConsumedKind;
}

// Keeps the remaining compounds attached after a join. If compound 5 was joined with plane parts 2
// and 3 into part 12, a compound whose pre is 3 gets pre 12 and will later extend the joined line.
void CORVAPLTrackingInlay2::RepointLinks(int a, int b, int c, int to)
{
    for (auto& part : Parts) {
        if (!IsCompound(part->kind))
            continue;
        if (part->pre == a || part->pre == b || part->pre == c)
            part->pre = to;
        if (part->post == a || part->post == b || part->post == c)
            part->post = to;
    }
}

void CORVAPLTrackingInlay2::LinkCompounds()
{
    for (auto& part : Parts) {
        if (!IsCompound(part->kind))
            continue;
        int previous = -1;
        int next = -1;
        // Without a valid run both neighbours stay -1, and no plane part is found for them.
        if (Runs != nullptr && part->seg >= 0 && part->seg < static_cast<int>(Runs->size())) {
            previous = (*Runs)[static_cast<size_t>(part->seg)].pre;
            next = (*Runs)[static_cast<size_t>(part->seg)].post;
        }
        // A compound spanning its run lies between the plane parts of the two neighbouring runs.
        // One that stops short of the run's end can meet a plane part only at its start, so its
        // other end is linked to a spanning compound of the same run; one that starts late is the
        // mirror case.
        if (part->pt == 0) {
            part->pre = FindPlanePartOfRun(previous);
            part->post = FindPlanePartOfRun(next);
        } else if (part->pt == 1) {
            part->pre = FindPlanePartOfRun(previous);
            part->post = FindSpanningCompoundOfRun(part->seg);
        } else if (part->pt == 2) {
            part->pre = FindSpanningCompoundOfRun(part->seg);
            part->post = FindPlanePartOfRun(next);
        }
    }
    for (auto& part : Parts)
        for (CORVAPt& p : PartCloud(*part).m_vPoints)
            p.tag = part->kind;
}

void CORVAPLTrackingInlay2::FindJoinAtStart(const SharedTrackPart& c, const SharedTrackPart& p, float limit,
                                            bool sameRun, int& inC, int& inP) const
{
    const std::vector<CORVAPt>& pc = PartCloud(c).m_vPoints;
    const std::vector<CORVAPt>& pp = PartCloud(p).m_vPoints;
    const int countC = static_cast<int>(pc.size());
    const int countP = static_cast<int>(pp.size());
    // Between different runs the parts should meet end to end, so only the last ten points of P
    // are searched: for 200 points, indices 190 to 199. On the same run the compound may meet P
    // anywhere along its length, so all of P is searched.
    ClosestPair(pc, 0, std::min(countC, JoinWindow), pp, sameRun ? 0 : std::max(countP - JoinWindow, 0), countP, limit,
                inC, inP);
}

void CORVAPLTrackingInlay2::FindJoinAtEnd(const SharedTrackPart& c, const SharedTrackPart& q, float limit, bool sameRun,
                                          int& inC, int& inQ) const
{
    const std::vector<CORVAPt>& pc = PartCloud(c).m_vPoints;
    const std::vector<CORVAPt>& pq = PartCloud(q).m_vPoints;
    const int countC = static_cast<int>(pc.size());
    const int countQ = static_cast<int>(pq.size());
    ClosestPair(pc, std::max(countC - JoinWindow, 0), countC, pq, 0, sameRun ? countQ : std::min(countQ, JoinWindow),
                limit, inC, inQ);
}

// Builds the joined points and marks the neighbours it absorbs as consumed, but leaves Parts
// itself and the compound's own kind to the caller. Both links and both joins must exist;
// otherwise nothing is changed and null is returned.
std::unique_ptr<SharedTrackPart> CORVAPLTrackingInlay2::JoinCompound(int compoundIndex)
{
    const SharedTrackPart& c = *Parts[static_cast<size_t>(compoundIndex)];
    if (c.pre < 0 || c.post < 0)
        return nullptr;
    SharedTrackPart& p = *Parts[static_cast<size_t>(c.pre)];
    SharedTrackPart& q = *Parts[static_cast<size_t>(c.post)];
    int b = -1, cIndex = -1, a = -1, m = -1;
    FindJoinAtStart(c, p, p.kind == 1 ? PlaneJoinLimit : OtherJoinLimit, p.seg == c.seg, b, cIndex);
    FindJoinAtEnd(c, q, q.kind == 1 ? PlaneJoinLimit : OtherJoinLimit, q.seg == c.seg, a, m);
    if (b < 0 || cIndex < 0 || a < 0 || m < 0)
        return nullptr;
    const std::vector<CORVAPt>& pc = PartCloud(c).m_vPoints;
    const std::vector<CORVAPt>& pp = PartCloud(p).m_vPoints;
    const std::vector<CORVAPt>& pq = PartCloud(q).m_vPoints;
    std::vector<CORVAPt> points;
    int id = p.id;
    int pre = p.pre;
    int post = q.post;
    // P is not a plane part, so the result is P up to the join followed by the compound. Q had to
    // be within reach but is neither added nor consumed; the result keeps it as its post link for
    // a later join.
    if (p.kind != 1) {
        post = c.post;
        AppendRange(points, pp, 0, cIndex);
        AppendRange(points, pc, b, a);
        // From here on P counts as used, which keeps it out of the final selection.
        p.kind = ConsumedKind;
    } else if (q.kind == 1 && &p == &q) {
        // Along the compound, then along the plane part from the end join
        // back to the start join: the line closes.
        AppendRange(points, pc, b, a);
        // With a join at point 3 of the plane part for the compound's end and at point 195 for its
        // start, points 3 to 195 are added and the loose ends outside them are dropped.
        AppendRange(points, pq, m, cIndex);
        q.kind = ConsumedKind;
    } else if (q.kind == 1) {
        AppendRange(points, pp, 0, cIndex);
        AppendRange(points, pc, b, a);
        AppendRange(points, pq, m, static_cast<int>(pq.size()) - 1);
        p.kind = ConsumedKind;
        q.kind = ConsumedKind;
    } else {
        // Q is not a plane part here, so P stays untouched and remains the pre link of the result,
        // to be joined later.
        id = c.id;
        pre = c.pre;
        AppendRange(points, pc, b, a);
        AppendRange(points, pq, m, static_cast<int>(pq.size()) - 1);
        q.kind = ConsumedKind;
    }
    auto joined = MakePart(c.kind, id, c.value, points);
    joined->pre = pre;
    joined->post = post;
    // The result counts as spanning its run, whatever part of it the compound covered before.
    joined->pt = 0;
    joined->seg = c.seg;
    return joined;
}

void CORVAPLTrackingInlay2::JoinLowestCompounds()
{
    const size_t count = Parts.size();
    for (size_t i = 0; i < count; ++i) {
        if (Parts[i]->kind != 6)
            continue;
        std::unique_ptr<SharedTrackPart> joined = JoinCompound(static_cast<int>(i));
        SharedTrackPart& c = *Parts[i];
        if (joined) {
            // A compound covering part of its run has been merged with a compound at one end and
            // still lacks a plane part, so it stays a compound for JoinCompounds. A spanning one
            // is already tied to both sides and becomes a line part.
            if (c.pt != 0) {
                joined->kind = 5;
            } else {
                joined->kind = 1;
                // The size of Parts is the index the joined part receives when it is pushed below.
                // A join exists only with both links set, so -1 is never among the repointed
                // values.
                RepointLinks(static_cast<int>(i), c.pre, c.post, static_cast<int>(Parts.size()));
            }
            // Competing compounds of the run are dropped before the joined part is pushed;
            // afterwards a joined part of kind 5 on the same run would be consumed as well.
            ConsumePartsOfRun(5, c.seg);
            ConsumePartsOfRun(6, c.seg);
            Parts.push_back(std::move(joined));
        }
        // Compounds that could not be joined are consumed too, so they cannot be chosen as the
        // line.
        Parts[i]->kind = ConsumedKind;
    }
}

void CORVAPLTrackingInlay2::JoinCompounds()
{
    // Taken after JoinLowestCompounds has finished, so the kind 5 parts it appended are included.
    // Parts appended here have kind 1 and need no visit.
    const size_t count = Parts.size();
    for (size_t i = 0; i < count; ++i) {
        if (Parts[i]->kind != 5)
            continue;
        std::unique_ptr<SharedTrackPart> joined = JoinCompound(static_cast<int>(i));
        SharedTrackPart& c = *Parts[i];
        if (joined) {
            // Later compounds treat the result as a plane part, with the wider join limit, so the
            // line grows from run to run through the repointed links.
            joined->kind = 1;
            RepointLinks(static_cast<int>(i), c.pre, c.post, static_cast<int>(Parts.size()));
            ConsumePartsOfRun(5, c.seg);
            Parts.push_back(std::move(joined));
        }
        Parts[i]->kind = ConsumedKind;
    }
}

void CORVAPLTrackingInlay2::LinkAndJoinCompounds()
{
    LinkCompounds();
    JoinLowestCompounds();
    JoinCompounds();
}

int CORVAPLTrackingInlay2::SelectResult(CObjPtCloud& output)
{
    if (Parts.empty())
        return -1;
    int best = -1;
    for (size_t i = 0; i < Parts.size(); ++i) {
        if (Parts[i]->kind == ConsumedKind)
            continue;
        // The strict comparison keeps the earlier of two parts with equally many points.
        if (best < 0 ||
            PartCloud(*Parts[i]).GetNumPoints() > PartCloud(*Parts[static_cast<size_t>(best)]).GetNumPoints())
            best = static_cast<int>(i);
    }
    if (best < 0)
        return -1;
    SharedTrackPart& line = *Parts[static_cast<size_t>(best)];
    const CObjPtCloud& cloud = PartCloud(line);
    // A longest part of 99 points is refused and one of 100 is accepted; the output is untouched
    // on refusal.
    if (cloud.GetNumPoints() < MinimumLineLength)
        return -1;
    output.ReservePoints(output.GetNumPoints() + cloud.GetNumPoints());
    for (const CORVAPt& p : cloud.m_vPoints)
        output.AddPoint(p);
    line.kind = ChosenKind;
    return 0;
}

void CORVAPLTrackingInlay2::LogParts(const std::vector<std::unique_ptr<SharedTrackPart>>& parts) const
{
    for (size_t i = 0; i < parts.size(); ++i) {
        const SharedTrackPart& part = *parts[i];
        Log("Part %d of type %d, starts at %d, pt: %d, seg: %d, pre: %d, post: %d\n", static_cast<int>(i), part.kind,
            part.id, part.pt, part.seg, part.pre, part.post);
    }
}

void CORVAPLTrackingInlay2::PublishParts()
{
    if (m_pApp != nullptr) {
        std::vector<std::unique_ptr<SharedTrackPart>>& shared = m_pApp->m_SharedData.m_vTrackParts;
        shared.reserve(shared.size() + Parts.size());
        for (const auto& part : Parts) {
            auto record = std::make_unique<SharedTrackPart>();
            record->id = part->id;
            record->kind = part->kind;
            record->value = part->value;
            record->keep = -1;
            // The record gets its own copy of the cloud, so it does not depend on Parts. The
            // links, run index and pt are not copied and appear only in the log.
            record->cloud = std::make_unique<CObjPtCloud>(PartCloud(*part));
            shared.push_back(std::move(record));
        }
    }
    LogParts(Parts);
}
