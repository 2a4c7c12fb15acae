// The sectional inlay tracker's entry and the assembly of its parts: whole
// runs of hand-made section and level slices, and joins of hand-made parts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "SectionRingFixture.h"
#include "core/CORVAApp.h"
#include "core/CSharedData.h"
#include "prepline/detection/CORVAPLDetectionInlay3.h"
#include "prepline/detection/CORVAPLTrackingInlay2.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::AddCandidate;
using orvena::test::HandPart;
using orvena::test::LevelHeight;
using orvena::test::LevelSlices;
using orvena::test::LogCapture;
using orvena::test::PointAt;
using orvena::test::RingPoint;
using orvena::test::SectionRing;
using orvena::test::TypeRun;

// Checks how the inlay tracker turns typed runs of section slices into one closed or open line.
// Whole calls of TrackPrepLine get slices from Cavity, wall candidates on level slices and a list
// of linked runs; the line, the restored candidates, the log and the published parts are then
// compared. The join tests bypass that path: they fill SectionSlices and Parts by hand and call
// JoinCompound or JoinLowestCompounds. Parts refer to each other by index in Parts, so the order
// in which a test adds them decides what its links mean.
constexpr float RimHeight = 1.2f;

// Rim candidates (kind 9, at the rim height) on slices [rimFrom, rimTo) and
// floor candidates (kind 9, height 0) on [floorFrom, floorTo).
std::vector<CORVAPLInlaySlice> Cavity(int n, int rimFrom, int rimTo, int floorFrom, int floorTo)
{
    // Both ranges are half open, and equal bounds add nothing: Cavity(200, 0, 100, 100, 200) puts
    // the rim on slices 0 to 99 and the floor on 100 to 199, with no slice holding both.
    std::vector<CORVAPLInlaySlice> slices = SectionRing(n);
    for (int i = rimFrom; i < rimTo; ++i)
        AddCandidate(slices[static_cast<size_t>(i)], RingPoint(static_cast<float>(i), n, 0.0f, RimHeight), 9);
    for (int i = floorFrom; i < floorTo; ++i)
        AddCandidate(slices[static_cast<size_t>(i)], RingPoint(static_cast<float>(i), n, 0.0f, 0.0f), 9);
    return slices;
}

void ExpectNear(const CORVAPt& p, const CORVAPt& q, const std::string& what)
{
    // A tolerance is needed because the tracker moves the candidates out of model coordinates and
    // back, which costs some rounding.
    EXPECT_NEAR(p.x, q.x, 1e-4f) << what;
    EXPECT_NEAR(p.y, q.y, 1e-4f) << what;
    EXPECT_NEAR(p.z, q.z, 1e-4f) << what;
}

TEST(PLTrackingInlay2Line, RunsThatGiveALineOrNone)
{
    struct Case {
        const char* what;
        int n;
        int rimFrom, rimTo, floorFrom, floorTo;
        std::vector<LinkedTypeRun> runs;
        int result;
        int points;
    };
    // In the cases with two linked runs, the last two numbers of each run give the position of the
    // other one, since on a ring of two runs it is the neighbour on both sides. A single run has
    // -1 there.
    const Case cases[] = {
        {"a single plane run gives the closed ring", 200, 0, 200, 0, 0, {TypeRun(0, 199, 200, 1, -1, -1)}, 0, 200},
        {"a ring of fewer than 100 points is no line", 60, 0, 60, 0, 0, {TypeRun(0, 59, 60, 1, -1, -1)}, -1, 0},
        {"a single ridge run is not tracked", 200, 0, 0, 0, 200, {TypeRun(0, 199, 200, 2, -1, -1)}, -1, 0},
        {"runs of other kinds are not tracked",
         200,
         0,
         200,
         0,
         0,
         {TypeRun(0, 99, 100, -1, -1, -1), TypeRun(100, 199, 100, -1, -1, -1)},
         -1,
         0},
        {"the last run failing fails the call",
         200,
         0,
         100,
         0,
         0,
         {TypeRun(0, 99, 100, 1, 1, 1), TypeRun(100, 199, 100, 1, 0, 0)},
         -1,
         0},
        {"a run longer than the ring is refused",
         200,
         0,
         200,
         0,
         0,
         {TypeRun(0, 99, 100, 1, 1, 1), TypeRun(100, 199, 300, 1, 0, 0)},
         -1,
         0},
        {"an earlier failing run does not",
         200,
         0,
         100,
         0,
         0,
         {TypeRun(100, 199, 100, 1, 1, 1), TypeRun(0, 99, 100, 1, 0, 0)},
         0,
         100},
    };
    for (const Case& c : cases) {
        std::vector<CORVAPLInlaySlice> slices = Cavity(c.n, c.rimFrom, c.rimTo, c.floorFrom, c.floorTo);
        // The reference has to be copied before the call, because the tracker works on the
        // candidates of these same slices.
        const std::vector<CORVAPLInlaySlice> before = slices;
        std::vector<CORVAPLInlaySlice> levels = LevelSlices(6);
        // The call gets a copy of the runs, as the table of cases is const.
        std::vector<LinkedTypeRun> runs = c.runs;
        LogCapture log;
        CORVAPLDetectionInlay3 detection;
        CORVAPLTrackingInlay2 tracker;
        tracker.m_pMonitor = log.Monitor();
        CObjPtCloud line;
        EXPECT_EQ(tracker.TrackPrepLine(detection, slices, levels, runs, line, 0), c.result) << c.what << "\n"
                                                                                             << log.Text();
        // Also holds for the failing cases, whose line must stay empty. It stops the test before
        // the loop below would index past the end.
        ASSERT_EQ(line.GetNumPoints(), c.points) << c.what;
        // The line runs along the rim from the slice it starts at.
        for (int k = 0; k < c.points; ++k)
            ExpectNear(line.m_vPoints[static_cast<size_t>(k)],
                       RingPoint(static_cast<float>(k + (c.points == 100 ? c.rimFrom : 0)), c.n, 0.0f, RimHeight),
                       std::string(c.what) + " point " + std::to_string(k));
        // The candidates are back in model coordinates, in their slices' order.
        for (size_t i = 0; i < slices.size(); ++i) {
            // Equal sizes are asserted first, because the loop below indexes both clouds with the
            // same k.
            ASSERT_EQ(slices[i].Candidates->GetNumPoints(), before[i].Candidates->GetNumPoints()) << c.what;
            for (int k = 0; k < slices[i].Candidates->GetNumPoints(); ++k)
                ExpectNear(slices[i].Candidates->m_vPoints[static_cast<size_t>(k)],
                           before[i].Candidates->m_vPoints[static_cast<size_t>(k)],
                           std::string(c.what) + " slice " + std::to_string(i));
            EXPECT_EQ(slices[i].CandidateKinds, before[i].CandidateKinds) << c.what;
        }
    }
}

// The proximal box: the rim runs along slices 0-99 at the rim height, the
// line then goes down a wall at station 99.5, along the floor ridge of
// slices 100-199 and up the wall at station 199.5 back onto the rim. The
// compound's plane part before and after is one and the same: the joined
// part closes the line.
TEST(PLTrackingInlay2Line, ProximalBoxJoinsTheCompoundOntoOnePlanePart)
{
    const int n = 200;
    std::vector<CORVAPLInlaySlice> slices = Cavity(n, 0, 100, 100, 200);
    std::vector<CORVAPLInlaySlice> levels = LevelSlices(6);
    for (int k = 0; k < 6; ++k) {
        // The walls stand at half stations, between the last slice of one run and the first of the
        // next: 99.5 lies between slices 99 and 100, and 199.5 between 199 and 0. One candidate
        // per level and wall gives wall parts of six points.
        AddCandidate(levels[static_cast<size_t>(k)], RingPoint(99.5f, n, 0.0f, LevelHeight(k)), 7);
        AddCandidate(levels[static_cast<size_t>(k)], RingPoint(199.5f, n, 0.0f, LevelHeight(k)), 7);
    }
    // A plane run followed by a ridge run, each linked to the other on both sides. This is what
    // makes the plane part both the predecessor and the successor of the compound.
    std::vector<LinkedTypeRun> runs = {TypeRun(0, 99, 100, 1, 1, 1), TypeRun(100, 199, 100, 2, 0, 0)};
    LogCapture log;
    CORVAPLDetectionInlay3 detection;
    CORVAPLTrackingInlay2 tracker;
    tracker.m_pMonitor = log.Monitor();
    ASSERT_NE(tracker.m_pApp, nullptr);
    // A stale record that the run has to remove. If it survived, the store would hold seven
    // records at the end and not six.
    tracker.m_pApp->m_SharedData.m_vTrackParts.push_back(std::make_unique<SharedTrackPart>());
    CObjPtCloud line;
    ASSERT_EQ(tracker.TrackPrepLine(detection, slices, levels, runs, line, 1), 0) << log.Text();

    // The counts follow the assembly: one plane and one ridge part, then the two wall parts, then
    // the compound of wall, ridge and wall. The final join adds a sixth part.
    EXPECT_TRUE(log.Contains("PL-Parts Plane and Ridge: 2\n")) << log.Text();
    EXPECT_TRUE(log.Contains("PL-Parts all: 4\n"));
    EXPECT_TRUE(log.Contains("PL-Parts including u-compounds: 5\n"));
    // Down the wall, along the floor, up the other wall, then the rim.
    ASSERT_EQ(line.GetNumPoints(), 6 + 100 + 6 + 100);
    const std::vector<CORVAPt>& p = line.m_vPoints;
    // The offsets follow from the part lengths: the first wall fills 0 to 5, the floor 6 to 105,
    // the second wall 106 to 111 and the rim 112 to 211. The first wall is read from level 5 down
    // to level 0, the second one upwards.
    for (int k = 0; k < 6; ++k) {
        ExpectNear(p[static_cast<size_t>(k)], RingPoint(99.5f, n, 0.0f, LevelHeight(5 - k)),
                   "down " + std::to_string(k));
        ExpectNear(p[static_cast<size_t>(106 + k)], RingPoint(199.5f, n, 0.0f, LevelHeight(k)),
                   "up " + std::to_string(k));
    }
    for (int k = 0; k < 100; ++k) {
        ExpectNear(p[static_cast<size_t>(6 + k)], RingPoint(static_cast<float>(100 + k), n, 0.0f, 0.0f),
                   "floor " + std::to_string(k));
        ExpectNear(p[static_cast<size_t>(112 + k)], RingPoint(static_cast<float>(k), n, 0.0f, RimHeight),
                   "rim " + std::to_string(k));
    }
    // The points carry the kind of the part they came from: the lowest
    // compound (6), then the plane part (1).
    for (int k = 0; k < 212; ++k)
        EXPECT_EQ(p[static_cast<size_t>(k)].tag, k < 112 ? 6 : 1) << k;

    // One copy per part, consumed ones included, after emptying the store.
    const CSharedData& store = tracker.m_pApp->m_SharedData;
    ASSERT_EQ(store.m_vTrackParts.size(), 6u);
    // Kind 7 marks a part consumed by a later one; only the joined line, kind 8, is left. The
    // point tags checked above still hold the kinds from before the parts were consumed.
    const int kinds[] = {7, 7, 7, 7, 7, 8};
    const int counts[] = {100, 100, 6, 6, 112, 212};
    // The joined line has the id of the plane part, 0, although its first point comes from the
    // compound, whose id is 100.
    const int ids[] = {0, 100, 0, 0, 100, 0};
    for (size_t i = 0; i < 6; ++i) {
        const SharedTrackPart& record = *store.m_vTrackParts[i];
        EXPECT_EQ(record.kind, kinds[i]) << i;
        EXPECT_EQ(record.id, ids[i]) << i;
        // The published copies carry no links, while the parts in the tracker keep theirs, as the
        // logged lines checked below show.
        EXPECT_EQ(record.pre, -1);
        EXPECT_EQ(record.post, -1);
        EXPECT_EQ(record.pt, -1);
        EXPECT_EQ(record.seg, -1);
        const auto* cloud = dynamic_cast<const CObjPtCloud*>(record.cloud.get());
        ASSERT_NE(cloud, nullptr);
        EXPECT_EQ(cloud->GetNumPoints(), counts[i]) << i;
        // The store must hold a cloud of its own and not the one the tracker's part uses.
        EXPECT_NE(cloud, &CORVAPLTrackingInlay2::PartCloud(*tracker.Parts[i]));
    }
    // The joined part takes over the value of the compound it was built from.
    EXPECT_EQ(store.m_vTrackParts[5]->value, tracker.Parts[4]->value);
    // The ridge part lies between the two wall parts, 2 and 3, and wall part 2 points back to it
    // with post 1. The log shows the kinds after the joins, hence type 7.
    EXPECT_TRUE(log.Contains("Part 1 of type 7, starts at 100, pt: 0, seg: 1, pre: 2, post: 3\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Part 2 of type 7, starts at 0, pt: -1, seg: -1, pre: -1, post: 1\n"));
    EXPECT_TRUE(log.Contains("Part 5 of type 8, starts at 0, pt: 0, seg: 1, pre: -1, post: -1\n"));
    tracker.m_pApp->m_SharedData.Clear();
}

// Joins of a compound with the parts before and after it. Part points carry
// their part's index and their own in the colour (1000 part + index).
struct JoinCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture. Each call builds fresh
    // parts, which the tracker then owns.
    std::vector<std::unique_ptr<SharedTrackPart>> (*build)();
    // Only the sign is read: a negative number means that no join is expected. The compound to be
    // joined is part 1 in every case.
    int compound;
    std::vector<std::array<int, 3>> ranges;   // part, first, last: the joined part's points
    // Parts whose kind must become 7. The compound itself is not listed, because JoinCompound
    // leaves its kind alone.
    std::vector<int> consumed;
    int id, pre, post;
};

std::unique_ptr<SharedTrackPart> Line(int kind, int id, int seg, int count, const std::function<CORVAPt(int)>& point)
{
    std::vector<CORVAPt> points;
    for (int i = 0; i < count; ++i)
        points.push_back(point(i));
    auto part = HandPart(kind, id, 1.0f, points);
    part->seg = seg;
    return part;
}

std::vector<std::unique_ptr<SharedTrackPart>> Parts(std::vector<std::unique_ptr<SharedTrackPart>> parts, int pre,
                                                    int post)
{
    for (size_t i = 0; i < parts.size(); ++i) {
        std::vector<CORVAPt>& points = CORVAPLTrackingInlay2::PartCloud(*parts[i]).m_vPoints;
        // The colour identifies a point after the join: 1017 is point 17 of part 1. This stays
        // unique while a part has fewer than 1000 points.
        for (size_t k = 0; k < points.size(); ++k)
            points[k].colour = static_cast<uint32_t>(1000 * i + k);
        // Links that match no part, so that the joined part shows where it took its own from: a
        // pre of 70 came from part 0, a post of 82 from part 2.
        parts[i]->pre = 70 + static_cast<int>(i);
        parts[i]->post = 80 + static_cast<int>(i);
    }
    // Set after the loop, which would otherwise overwrite them. The list needs at least two parts,
    // as part 1 is always the compound.
    parts[1]->pre = pre;
    parts[1]->post = post;
    parts[1]->value = 3.5f;
    parts[1]->pt = 0;
    return parts;
}

// The compound (part 1): 20 points along y 0.5 from x 20 to 39.
std::unique_ptr<SharedTrackPart> Compound()
{
    return Line(5, 100, 1, 20, [](int k) { return PointAt(20.0f + static_cast<float>(k), 0.5f, 0.0f); });
}

std::unique_ptr<SharedTrackPart> Before(int kind, float x, float y, int seg = 0)
{
    // The last point lies at 19 + x. With no offset it is 1 in x and 0.5 in y from the compound's
    // first point at 20, a squared distance of 1 + 0.25 = 1.25.
    return Line(kind, 10, seg, 20, [=](int i) { return PointAt(static_cast<float>(i) + x, y, 0.0f); });
}

std::unique_ptr<SharedTrackPart> After(int kind, float x, float y)
{
    // The first point lies at 40 + x, so an offset of -0.5 at height 0.5 puts it 0.5 behind the
    // compound's last point at x = 39.
    return Line(kind, 40, 2, 20, [=](int i) { return PointAt(40.0f + static_cast<float>(i) + x, y, 0.0f); });
}

std::vector<std::unique_ptr<SharedTrackPart>> List(std::unique_ptr<SharedTrackPart> a,
                                                   std::unique_ptr<SharedTrackPart> b,
                                                   std::unique_ptr<SharedTrackPart> c = nullptr)
{
    // Filled by push_back, because the elements of an initializer list are const and a unique_ptr
    // cannot be moved out of them. A null third part is left out, which gives a list of two.
    std::vector<std::unique_ptr<SharedTrackPart>> parts;
    parts.push_back(std::move(a));
    parts.push_back(std::move(b));
    if (c)
        parts.push_back(std::move(c));
    return parts;
}

TEST(PLTrackingInlay2Line, JoinCompoundTakesTheCasesOfItsNeighbours)
{
    const JoinCase cases[] = {
        {"plane parts on both sides, 1.25 away (within 3.5)",
         [] { return Parts(List(Before(1, 0.0f, 0.0f), Compound(), After(1, 0.0f, 0.0f)), 0, 2); },
         1,
         {{0, 0, 19}, {1, 0, 19}, {2, 0, 19}},
         {0, 2},
         10,
         70,
         82},
        {"a plane part before, and after it another one at 0.5",
         [] { return Parts(List(Before(1, 0.0f, 0.0f), Compound(), After(4, -0.5f, 0.5f)), 0, 2); },
         1,
         {{1, 0, 19}, {2, 0, 19}},
         {2},
         100,
         0,
         82},
        {"another part after is 1.25 away, beyond 1.0",
         [] { return Parts(List(Before(1, 0.0f, 0.0f), Compound(), After(4, 0.0f, 0.0f)), 0, 2); },
         -1,
         {},
         {},
         0,
         0,
         0},
        {"before it another one at 0.5, and a plane part after",
         [] { return Parts(List(Before(4, 0.5f, 0.5f), Compound(), After(1, 0.0f, 0.0f)), 0, 2); },
         1,
         {{0, 0, 19}, {1, 0, 19}},
         {0},
         10,
         70,
         2},
        {"one plane part before and after: back along it from the end join to the start join",
         [] {
             // The ends stand over x = 17.3 and 2.3, nearest to points 17 and 2 of the plane part.
             // The line therefore runs through the compound and then along plane points 2 to 17,
             // which closes it. The points between stay at height 5, away from the plane part.
             auto closing = Line(6, 100, 1, 20, [](int k) {
                 if (k == 0)
                     return PointAt(17.3f, 0.5f, 0.0f);
                 if (k == 19)
                     return PointAt(2.3f, 0.5f, 0.0f);
                 return PointAt(17.3f - 0.8f * static_cast<float>(k), 5.0f, 0.0f);
             });
             return Parts(List(Before(1, 0.0f, 0.0f), std::move(closing)), 0, 0);
         },
         1,
         {{1, 0, 19}, {0, 2, 17}},
         {0},
         10,
         70,
         80},
        {"a part of the same run is searched in all its points",
         [] {
             // This part starts 0.5 above point 5 of the part before. Points 0 to 5 of that part
             // are kept and 6 to 19 cut off, and the part after, a plane one, stays linked and is
             // not consumed.
             auto down = Line(5, 100, 1, 20, [](int k) { return PointAt(5.0f, 0.5f + static_cast<float>(k), 0.0f); });
             auto after = Line(1, 40, 2, 20, [](int i) { return PointAt(5.0f + static_cast<float>(i), 20.0f, 0.0f); });
             return Parts(List(Before(5, 0.0f, 0.0f, 1), std::move(down), std::move(after)), 0, 2);
         },
         1,
         {{0, 0, 5}, {1, 0, 19}},
         {0},
         10,
         70,
         2},
        {"a part of another run only in its last ten points",
         [] {
             // The same geometry with the part before in another run: its last ten points begin at
             // x = 10, at least 5 away from the start at x = 5, so nothing is in reach.
             auto down = Line(5, 100, 1, 20, [](int k) { return PointAt(5.0f, 0.5f + static_cast<float>(k), 0.0f); });
             auto after = Line(1, 40, 2, 20, [](int i) { return PointAt(5.0f + static_cast<float>(i), 20.0f, 0.0f); });
             return Parts(List(Before(4, 0.0f, 0.0f, 0), std::move(down), std::move(after)), 0, 2);
         },
         -1,
         {},
         {},
         0,
         0,
         0},
        {"a compound without a part before",
         [] { return Parts(List(Before(1, 0.0f, 0.0f), Compound(), After(1, 0.0f, 0.0f)), -1, 2); },
         -1,
         {},
         {},
         0,
         0,
         0},
    };
    for (const JoinCase& c : cases) {
        // The slices are blank. JoinCompound is called directly, so the ring has to be supplied,
        // but the expected points come from the hand-made parts alone.
        std::vector<CORVAPLInlaySlice> slices(200);
        CORVAPLTrackingInlay2 tracker;
        tracker.SectionSlices = &slices;
        tracker.Parts = c.build();
        // The kinds are noted before the join, since a consumed part loses its own kind to 7.
        std::vector<int> kindsBefore;
        for (const auto& part : tracker.Parts)
            kindsBefore.push_back(part->kind);
        std::unique_ptr<SharedTrackPart> joined = tracker.JoinCompound(1);
        if (c.compound < 0) {
            EXPECT_EQ(joined, nullptr) << c.what;
            // A failed join must leave the parts as they were, with nothing marked as consumed.
            for (size_t i = 0; i < tracker.Parts.size(); ++i)
                EXPECT_EQ(tracker.Parts[i]->kind, kindsBefore[i]) << c.what;
            continue;
        }
        ASSERT_NE(joined, nullptr) << c.what;
        std::vector<uint32_t> expected;
        // Expands the ranges in the order of the joined line: {1, 0, 19} and then {0, 2, 17} give
        // the colours 1000 to 1019 followed by 2 to 17.
        for (const auto& r : c.ranges)
            for (int k = r[1]; k <= r[2]; ++k)
                expected.push_back(static_cast<uint32_t>(1000 * r[0] + k));
        std::vector<uint32_t> got;
        for (const CORVAPt& p : CORVAPLTrackingInlay2::PartCloud(*joined).m_vPoints)
            got.push_back(p.colour);
        EXPECT_EQ(got, expected) << c.what;
        for (size_t i = 0; i < tracker.Parts.size(); ++i) {
            const bool consumed = std::find(c.consumed.begin(), c.consumed.end(), static_cast<int>(i)) !=
                                  c.consumed.end();
            EXPECT_EQ(tracker.Parts[i]->kind, consumed ? 7 : kindsBefore[i]) << c.what << " part " << i;
        }
        EXPECT_EQ(joined->id, c.id) << c.what;
        EXPECT_EQ(joined->pre, c.pre) << c.what;
        EXPECT_EQ(joined->post, c.post) << c.what;
        EXPECT_EQ(joined->pt, 0);
        EXPECT_EQ(joined->seg, 1);
        EXPECT_EQ(joined->value, 3.5f) << c.what;
    }
}

// The lowest compounds: a joined one spanning its run becomes a plane part
// and takes over the links to it; one that does not span stays a compound.
TEST(PLTrackingInlay2Line, JoinLowestCompoundsKindsAndLinks)
{
    // Here pt decides whether the joined part counts as spanning its run: 0 does and 1 does not.
    for (const int pt : {0, 1}) {
        std::vector<CORVAPLInlaySlice> slices(200);
        CORVAPLTrackingInlay2 tracker;
        tracker.SectionSlices = &slices;
        tracker.Parts = Parts(List(Before(1, 0.0f, 0.0f), Compound(), After(1, 0.0f, 0.0f)), 0, 2);
        // Compound() makes kind 5, so part 1 has to be turned into a lowest compound, kind 6,
        // before the call.
        tracker.Parts[1]->kind = 6;
        tracker.Parts[1]->pt = pt;
        // A compound of another run linked to the plane part after, one of
        // the same run, and one without a part before.
        auto other = Compound();
        other->seg = 5;
        // Its links point to the plane part after (2) and to the lowest compound (1). Both go into
        // the joined part, so both links have to be moved when that part becomes a plane part.
        other->pre = 2;
        other->post = 1;
        tracker.Parts.push_back(std::move(other));
        // Part 4 shares seg 1 with the lowest compound but is of kind 5. It must be consumed for
        // either pt, so that its run is not used a second time.
        auto sameRun = Compound();
        sameRun->pre = 0;
        sameRun->post = 2;
        sameRun->pt = 2;
        tracker.Parts.push_back(std::move(sameRun));
        auto lonely = Compound();
        lonely->kind = 6;
        lonely->seg = 6;
        lonely->pre = -1;
        tracker.Parts.push_back(std::move(lonely));

        tracker.JoinLowestCompounds();
        // Six parts went in and one was added: the compound without a part before gives no joined
        // part, yet it is still marked as consumed.
        ASSERT_EQ(tracker.Parts.size(), 7u) << pt;
        const SharedTrackPart& joined = *tracker.Parts[6];
        EXPECT_EQ(joined.kind, pt == 0 ? 1 : 5);
        EXPECT_EQ(tracker.Parts[1]->kind, 7);
        EXPECT_EQ(tracker.Parts[4]->kind, 7) << "the same run's compound";
        EXPECT_EQ(tracker.Parts[5]->kind, 7) << "not joined, consumed";
        EXPECT_EQ(tracker.Parts[3]->kind, 5);
        // Links 2 and 1 both become 6, the index of the new plane part. When the joined part stays
        // a compound, they keep their old numbers.
        EXPECT_EQ(tracker.Parts[3]->pre, pt == 0 ? 6 : 2);
        EXPECT_EQ(tracker.Parts[3]->post, pt == 0 ? 6 : 1);
    }
}

}   // namespace
