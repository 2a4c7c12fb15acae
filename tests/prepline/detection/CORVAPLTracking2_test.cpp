// The two-pass preparation-line tracker: complete parts, joins, the pass-2
// candidates, the closing of long parts and the preference of a chosen start.

#include "prepline/detection/CORVAPLTracking2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CSharedData.h"
#include "objects/CObjPtCloud.h"
#include "support/LogCapture.h"

namespace {

using orvena::test::LogCapture;

// Runs the tracker on synthetic rings of slices, through whole calls of TrackPrepLine and through
// direct calls of ConnectParts, ClearPartsAtStart and ProfileXAtHeight. Ring builds the input for
// the whole runs, with the gaps placed by a predicate. Results are read from the return code and
// the slices' TrackedPoint, from the captured log, and from the track parts in the store reached
// through m_pApp. The join test calls the helpers without a TrackPrepLine call before them, so it
// has to set m_pSlices itself.
constexpr float Pi = 3.14159265f;

CORVAPt At(float x, float y, float z = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = z;
    return p;
}

// A ring of n slices with a candidate (score 9) on a gently waving line in
// every slice `has` accepts, and a straight profile at x = 3 in each.
std::vector<CORVAPLSlice> Ring(int n, const std::function<bool(int)>& has)
{
    std::vector<CORVAPLSlice> slices(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        CORVAPLSlice& s = slices[static_cast<size_t>(i)];
        // Both clouds are created even for a slice without a candidate, so a gap in the ring is an
        // empty cloud with no labels and not a null pointer.
        s.CandidateCloud = std::make_unique<CObjPtCloud>();
        s.ProfileCloud = std::make_unique<CObjPtCloud>();
        // Eleven points run down from height 5 to -5. Their z of 0.25 differs from the candidates'
        // z of 0, which lets a test tell a point taken from the profile from a tracked candidate.
        for (int k = 0; k <= 10; ++k)
            s.ProfileCloud->AddPoint(At(3.0f, 5.0f - static_cast<float>(k), 0.25f));
        if (has(i)) {
            // The wave makes one full turn over the ring, so the step from the last slice back to
            // slice 0 is as small as its neighbours. With n = 40, slice 0 lies at height 1.1 and
            // slice 20 at 0.9.
            const float a = 2.0f * Pi * static_cast<float>(i) / static_cast<float>(n);
            s.CandidateCloud->AddPoint(At(3.0f + 0.05f * std::sin(a), 1.0f + 0.1f * std::cos(a)));
            // Labels run parallel to the cloud's points, so each added point needs exactly one
            // label.
            s.CandidateLabels.push_back(9);
        }
    }
    return slices;
}

TEST(PLTracking2, CompleteRingIsWrittenAtOnceAndNothingIsPublished)
{
    std::vector<CORVAPLSlice> slices = Ring(40, [](int) { return true; });
    LogCapture log;
    CORVAPLTracking2 tracker;
    tracker.m_pMonitor = log.Monitor();
    ASSERT_NE(tracker.m_pApp, nullptr);
    tracker.m_pApp->m_SharedData.Clear();
    // A record planted before the run. The size of 1 checked at the end shows that a ring
    // completed in pass 1 neither adds to the store nor empties it.
    tracker.m_pApp->m_SharedData.m_vTrackParts.push_back(std::make_unique<SharedTrackPart>());
    ASSERT_EQ(tracker.TrackPrepLine(slices, 4.0f, 0.0f, -1), 0);
    for (const CORVAPLSlice& s : slices) {
        // Compared exactly, since a tracked slice must hold its candidate itself and not an
        // interpolated point.
        EXPECT_EQ(s.TrackedPoint.x, s.CandidateCloud->m_vPoints[0].x);
        EXPECT_EQ(s.TrackedPoint.y, s.CandidateCloud->m_vPoints[0].y);
    }
    EXPECT_TRUE(log.Contains("Tracking forward from 0 with 1 startpoints\n")) << log.Text();
    EXPECT_TRUE(log.Contains("Tracking forward from 30 with 1 startpoints\n"));
    EXPECT_TRUE(log.Contains("Tracking backward from 39 with 1 startpoints\n"));
    EXPECT_TRUE(log.Contains("\nTracking pass 1:\nPart 1: Start: 0, End: 39, Length: 40"));
    EXPECT_FALSE(log.Contains("Tracking pass 2"));
    EXPECT_EQ(tracker.m_pApp->m_SharedData.m_vTrackParts.size(), 1u);
    tracker.m_pApp->m_SharedData.Clear();
}

// A run of empty slices that not even pass 2 bridges: the best part is closed
// from the profiles when it covers 134 slices, and fails at 133.
TEST(PLTracking2, LongPartsAreClosedFromTheProfilesAndShorterOnesFail)
{
    struct Case {
        int firstEmpty;
        int result;
    };
    for (const Case c : {Case{140, 0}, Case{133, -1}}) {
        SCOPED_TRACE(c.firstEmpty);
        // With 160 slices the gap is 20 slices long when the candidates stop at 140, and 27 when
        // they stop at 133.
        const int n = 160;
        std::vector<CORVAPLSlice> slices = Ring(n, [c](int i) { return i < c.firstEmpty; });
        LogCapture log;
        CORVAPLTracking2 tracker;
        tracker.m_pMonitor = log.Monitor();
        ASSERT_EQ(tracker.TrackPrepLine(slices, 4.0f, 0.0f, -1), c.result);
        EXPECT_TRUE(log.Contains("Tracking pass 2:")) << log.Text();
        // The pass-1 parts are published and the candidates replaced, score 9.
        const CSharedData& store = tracker.m_pApp->m_SharedData;
        ASSERT_FALSE(store.m_vTrackParts.empty());
        for (const auto& record : store.m_vTrackParts) {
            EXPECT_EQ(record->kind, 1);
            EXPECT_EQ(record->pre, -1);
            const auto* cloud = dynamic_cast<const CObjPtCloud*>(record->cloud.get());
            ASSERT_NE(cloud, nullptr);
            EXPECT_GE(cloud->GetNumPoints(), CORVAPLTracking2::MinimumPartLength);
        }
        for (const CORVAPLSlice& s : slices)
            for (int label : s.CandidateLabels)
                EXPECT_EQ(label, 9);
        if (c.result != 0) {
            // On failure the tracked points keep x = 0. A partly written line would show here,
            // because every candidate and profile lies near x = 3.
            for (const CORVAPLSlice& s : slices)
                EXPECT_EQ(s.TrackedPoint.x, 0.0f);
            continue;
        }
        EXPECT_TRUE(log.Contains("Filled from 140 to 159\n"));
        // The filled heights run from the last point (slice 139) back to the first.
        const float a = slices[139].TrackedPoint.y, b = slices[0].TrackedPoint.y;
        // The gap of 20 slices has 21 steps, counted across the end of the ring: i = 0 would be
        // slice 139 and i = 21 slice 0. Slice 149 (i = 10) therefore gets 10/21 of the height
        // difference, while x and z come from its profile.
        for (int i = 1; i <= 20; ++i) {
            const CORVAPt& p = slices[static_cast<size_t>(139 + i)].TrackedPoint;
            EXPECT_FLOAT_EQ(p.y, a + (b - a) * static_cast<float>(i) / 21.0f) << i;
            EXPECT_FLOAT_EQ(p.x, 3.0f);
            EXPECT_FLOAT_EQ(p.z, 0.25f);
        }
    }
}

// After pass 1 parts of fewer than 10 slices are dropped: a stretch of 9
// candidates publishes nothing, one of 10 publishes its part.
TEST(PLTracking2, PassOneKeepsPartsOfTenSlicesAndDropsNine)
{
    for (const int length : {9, 10}) {
        SCOPED_TRACE(length);
        std::vector<CORVAPLSlice> slices = Ring(40, [length](int i) { return i < length; });
        CORVAPLTracking2 tracker;
        ASSERT_NE(tracker.m_pApp, nullptr);
        // Both lengths fail as a whole, because 30 or 31 empty slices remain, so only the number
        // of published parts tells the two cases apart.
        EXPECT_EQ(tracker.TrackPrepLine(slices, 4.0f, 0.0f, -1), -1);
        const CSharedData& store = tracker.m_pApp->m_SharedData;
        ASSERT_EQ(store.m_vTrackParts.size(), length == 10 ? 1u : 0u);
        if (length == 10) {
            EXPECT_EQ(store.m_vTrackParts[0]->id, 0);
            const auto* cloud = dynamic_cast<const CObjPtCloud*>(store.m_vTrackParts[0]->cloud.get());
            ASSERT_NE(cloud, nullptr);
            EXPECT_EQ(cloud->GetNumPoints(), 10);
        }
        tracker.m_pApp->m_SharedData.Clear();
    }
}

TEST(PLTracking2, PartsAreJoinedOnlyWhereTheyMeetAndAChosenStartIsPreferred)
{
    std::vector<CORVAPLSlice> slices = Ring(20, [](int) { return true; });
    CORVAPLTracking2 tracker;
    // ConnectParts and ClearPartsAtStart are called directly, so the ring they work on has to be
    // set here.
    tracker.m_pSlices = &slices;
    const auto part = [](int start, int length, bool reverse, float weight, float firstY, float lastY) {
        auto p = std::make_unique<TrackPart>();
        p->startSlice = start;
        p->length = length;
        // The end is inclusive and wraps: start 18 with length 8 gives (18 + 8 - 1) % 20 = 5.
        p->endSlice = (start + length - 1) % 20;
        p->reverse = reverse;
        p->weight = weight;
        for (int k = 0; k < length; ++k)
            p->points.push_back(At(3.0f, k == 0 ? firstY : (k == length - 1 ? lastY : 1.0f)));
        return p;
    };
    struct Case {
        float gap;
        bool joined;
    };
    for (const Case c : {Case{0.003f, true}, Case{0.004f, false}}) {
        SCOPED_TRACE(c.gap);
        std::vector<std::unique_ptr<TrackPart>> parts;
        parts.push_back(part(5, 6, false, 4.0f, 1.0f, 1.0f));           // 5 .. 10
        // This part ends on slice 5, where the other one starts, so both hold a point there and
        // c.gap is the height difference between the two. The opposite tracking directions do not
        // prevent the join.
        parts.push_back(part(18, 8, true, 3.0f, 1.0f, 1.0f + c.gap));   // 18 .. 5
        tracker.ConnectParts(parts);
        ASSERT_EQ(parts.size(), c.joined ? 1u : 2u);
        if (c.joined) {
            EXPECT_EQ(parts[0]->startSlice, 18);
            // The shared slice 5 counts once: 8 + 6 - 1 = 13 slices, from 18 across the end of the
            // ring to 10. The weights are added, 3 + 4.
            EXPECT_EQ(parts[0]->length, 13);
            EXPECT_EQ(parts[0]->endSlice, 10);
            EXPECT_FLOAT_EQ(parts[0]->weight, 7.0f);
            EXPECT_EQ(parts[0]->points.size(), 13u);
        }
    }

    // The chosen start's parts (weights negated) gain 10000; the others
    // covering that slice go, also across the end of the ring.
    std::vector<std::unique_ptr<TrackPart>> parts;
    parts.push_back(part(3, 5, false, -2.0f, 1.0f, 1.0f));   // chosen, 3 .. 7
    parts.push_back(part(0, 8, false, 5.0f, 1.0f, 1.0f));    // covers 3
    parts.push_back(part(15, 10, true, 6.0f, 1.0f, 1.0f));   // 15 .. 4, covers 3
    parts.push_back(part(8, 6, false, 1.0f, 1.0f, 1.0f));    // 8 .. 13
    tracker.ClearPartsAtStart(parts, 3);
    ASSERT_EQ(parts.size(), 2u);
    // The negated weight is turned back before the bonus: 2 + 10000. The part on slices 8 to 13
    // does not cover slice 3 and stays.
    EXPECT_FLOAT_EQ(parts[0]->weight, 10002.0f);
    EXPECT_EQ(parts[1]->startSlice, 8);
}

TEST(PLTracking2, ProfileCrossingsAndProfilesTooShortToCross)
{
    CObjPtCloud profile;
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{1, 4}, {2, 2}, {3, 0}})
        profile.AddPoint(At(x, y, 0.5f));
    float x = 0, z = 0;
    // Height 3 lies halfway between the points at heights 4 and 2, so x is halfway between 1 and
    // 2. Height 2 below hits a point exactly.
    CORVAPLTracking2::ProfileXAtHeight(&profile, 3.0f, x, z);
    EXPECT_FLOAT_EQ(x, 1.5f);
    CORVAPLTracking2::ProfileXAtHeight(&profile, 2.0f, x, z);
    EXPECT_FLOAT_EQ(x, 2.0f);
    // Above the profile: its largest x.
    CORVAPLTracking2::ProfileXAtHeight(&profile, 9.0f, x, z);
    EXPECT_FLOAT_EQ(x, 3.0f);
    CObjPtCloud one;
    one.AddPoint(At(7.0f, 1.0f, 0.3f));
    // A single point has no segment to cross, so its own x and z are returned although the height
    // asked for differs.
    CORVAPLTracking2::ProfileXAtHeight(&one, 0.0f, x, z);
    EXPECT_FLOAT_EQ(x, 7.0f);
    EXPECT_FLOAT_EQ(z, 0.3f);
    CObjPtCloud none;
    // x and z still hold 7 and 0.3 from the call before, so the zeros show that an empty profile
    // overwrites both outputs.
    CORVAPLTracking2::ProfileXAtHeight(&none, 0.0f, x, z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(z, 0.0f);

    for (const int size : {0, 1}) {
        std::vector<CORVAPLSlice> tiny = Ring(size, [](int) { return true; });
        CORVAPLTracking2 tracker;
        EXPECT_EQ(tracker.TrackPrepLine(tiny, 4.0f, 0.0f, -1), -1);
    }
}

}   // namespace
