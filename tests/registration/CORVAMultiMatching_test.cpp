// Universal Matching of scans cut from the synthetic jaw and moved by known
// transforms: through the document (MatchObjects, MatchScans) and directly.

#include "registration/matching/CORVAMultiMatching.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CFloatHistogram.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "registration/matching/CORVAMultiMatchingData.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

// The mesh is built on the first call and shared by all tests, so it is handed out const. Both
// cuts and truths take their vertices from it in its own order, which is what lets tests compare
// points by index.
const CObjTriMesh& Jaw()
{
    static const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(60000);
    return jaw;
}

// The jaw's vertices with x in [xMin, xMax], with normals; every tag 5.
CObjPtCloud* Cut(float xMin, float xMax)
{
    auto* cloud = new CObjPtCloud;
    // The loop copies each vertex, so the tag can be set without touching the shared jaw. Both
    // limits are inclusive: cuts of [-40, 15] and [-15, 40] both hold the vertices with x from -15
    // to 15, and this overlap is what the matching works on. The order of the jaw's vertices is
    // kept.
    for (CORVAPt p : Jaw().m_vPoints)
        if (p.x >= xMin && p.x <= xMax) {
            p.tag = 5;
            cloud->AddPoint(p);
        }
    // AddPoint alone does not declare the normals valid; a copy made from a cloud without this
    // flag gets zero normals, as the replace test below expects.
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    return cloud;
}

// The jaw's triangles whose three corners lie in [xMin, xMax].
CObjTriMesh* CutMesh(float xMin, float xMax)
{
    auto* mesh = new CObjTriMesh;
    const CObjTriMesh& jaw = Jaw();
    // Maps a jaw vertex to its number in the cut, -1 while it has not been copied. If the first
    // kept triangle has corners 12, 7 and 30, they become 0, 1 and 2, and a later triangle with
    // corner 7 uses 1 again. Vertices of no kept triangle are never copied.
    std::vector<int32_t> index(jaw.m_vPoints.size(), -1);
    for (const CORVAMeshTri& t : jaw.m_vTriangles) {
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            const float x = jaw.m_vPoints[static_cast<size_t>(t.Corner(k))].x;
            inside = inside && x >= xMin && x <= xMax;
        }
        if (!inside)
            continue;
        CORVAMeshTri c = t;
        for (int k = 0; k < 3; ++k) {
            int32_t& v = index[static_cast<size_t>(t.Corner(k))];
            if (v < 0) {
                // The count is read before the push, so it is the index the new vertex is about to
                // get. As v is a reference into the table, the number is also remembered for later
                // triangles.
                v = mesh->GetNumPoints();
                mesh->m_vPoints.push_back(jaw.m_vPoints[static_cast<size_t>(t.Corner(k))]);
            }
            c.SetCorner(k, v);
        }
        mesh->m_vTriangles.push_back(c);
    }
    mesh->ComputeBoundingBox();
    return mesh;
}

// A turn by `degrees` about z through (0, 0, 0) and a shift.
CORVAQTrafo Move(double degrees, double tx, double ty, double tz)
{
    CORVAQTrafo t;
    t.SetRotationAboutAxis(0, 0, 0, 0, 0, 1, degrees * M_PI / 180.0);
    // Added rather than assigned, so that a translation already set by the rotation call is kept.
    // The shift therefore acts after the turn.
    t.m_dTx += tx;
    t.m_dTy += ty;
    t.m_dTz += tz;
    return t;
}

// Root-mean-square distance of the points of `a` to the same points of `b`.
double Rms(const std::vector<CORVAPt>& a, const std::vector<CORVAPt>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d[3] = {a[i].x - b[i].x, a[i].y - b[i].y, a[i].z - b[i].z};
        sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    }
    return a.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(a.size()));
}

// Lists the objects in document order. Tests compare this list with the input order, so they also
// check that a replacement takes the place of its original.
std::vector<CORVAObject*> DocumentObjects(CORVADoc& doc)
{
    std::vector<CORVAObject*> list;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        list.push_back(o);
    return list;
}

// The defaults of the matching tool: search radius 10 spacings, normals
// estimated within 3.5 spacings, 500 samples, precision 1, 10 pairs.
struct MatchSetup {
    orvena::test::ToolDocument tool;
    std::vector<CORVAObject*> objects;
    std::vector<std::vector<CORVAPt>> truth;   // the points where each belongs

    void Add(CORVAObject* object) { tool.doc.AddObject(nullptr, object, 0), objects.push_back(object); }
    void AddMoved(CObjPtCloud* cloud, const CORVAQTrafo& move)
    {
        // The points must be saved before the move: they are the goal the matching has to reach
        // again.
        truth.push_back(cloud->m_vPoints);
        cloud->Transform(move);
        // The matcher reads this integer as lock bits. A new cloud has -1, every bit set, and
        // could not move at all; 0 leaves it free.
        cloud->m_nScanGridSize = 0;
        Add(cloud);
    }
};

TEST(CORVAMultiMatching, ShiftedCloudComesBackAndTheFixedCopyStays)
{
    // A positive factor lets the run estimate normals within that many spacings; the negative one
    // makes it use the clouds' own normals. Both ways have to reach the same result.
    for (float normalFactor : {3.5f, -1.0f}) {
        SCOPED_TRACE(normalFactor);
        MatchSetup s;
        s.AddMoved(Cut(-40.0f, 15.0f), CORVAQTrafo());
        s.AddMoved(Cut(-15.0f, 40.0f), Move(1.5, 0.4, -0.3, 0.25));
        // Taken after the moves, unlike the truth, because these copies show what the originals
        // must still look like when the run is over.
        const std::vector<CORVAPt> firstBefore = static_cast<CObjPtCloud*>(s.objects[0])->m_vPoints;
        const std::vector<CORVAPt> secondBefore = static_cast<CObjPtCloud*>(s.objects[1])->m_vPoints;
        CORVAMultiMatching matcher;
        matcher.m_bLog = false;
        // The last argument is the index of the fixed object, here the first, which was added
        // without any motion.
        ASSERT_EQ(matcher.MatchObjects(s.objects, 10.0f, normalFactor, 500, 1, 10, 0), 0);

        const std::vector<CORVAObject*> now = DocumentObjects(s.tool.doc);
        ASSERT_EQ(now.size(), 2u);
        EXPECT_EQ(matcher.m_vReplacements, now);
        for (CORVAObject* o : now) {
            EXPECT_EQ(o->GetStatus(), "Matched");
            EXPECT_EQ(o->GetVisible(), 1);
        }
        const auto* first = static_cast<CObjPtCloud*>(now[0]);
        const auto* second = static_cast<CObjPtCloud*>(now[1]);
        // Exactly 0 is right here: the fixed object's copy must not pick up even rounding errors.
        // The second cloud only has to come back within a tolerance.
        EXPECT_EQ(Rms(first->m_vPoints, s.truth[0]), 0.0);
        EXPECT_LT(Rms(second->m_vPoints, s.truth[1]), 0.005);
        // Normals turned with the points, tags kept.
        EXPECT_NEAR(second->m_vPoints[7].nx, s.truth[1][7].nx, 0.01);
        EXPECT_EQ(second->m_vPoints[7].tag, 5);

        // The replaced clouds wait in the undo step with their own normals
        // and tags: the matcher estimated nothing into them.
        EXPECT_EQ(s.tool.doc.m_Undo.GetRemovedObjects().size(), 2u);
        for (auto [object, before] : {std::pair{s.objects[0], &firstBefore}, std::pair{s.objects[1], &secondBefore}}) {
            const auto& points = static_cast<CObjPtCloud*>(object)->m_vPoints;
            ASSERT_EQ(points.size(), before->size());
            for (size_t i = 0; i < points.size(); ++i) {
                ASSERT_EQ(points[i].tag, 5) << i;
                ASSERT_EQ(points[i].nx, (*before)[i].nx) << i;
                ASSERT_EQ(points[i].nz, (*before)[i].nz) << i;
            }
        }
        // Undo has to bring back the original objects themselves, not equal copies, and in their
        // old order, since the lists hold pointers.
        s.tool.doc.m_Undo.Undo();
        EXPECT_EQ(DocumentObjects(s.tool.doc), s.objects);
    }
}

TEST(CORVAMultiMatching, DisjointThirdCloudStaysWhereItIs)
{
    MatchSetup s;
    s.AddMoved(Cut(-40.0f, 15.0f), CORVAQTrafo());
    s.AddMoved(Cut(-15.0f, 40.0f), Move(0.0, 0.3, 0.2, -0.2));
    // Far away from both, and shifted by far more than any search radius.
    CObjPtCloud* third = Cut(-40.0f, 40.0f);
    // The third cloud has the same shape as the other two together, so only the distance of 200
    // keeps it from pairing with them.
    s.AddMoved(third, Move(0.0, 200.0, 0.0, 0.0));
    // The third cloud is to stay at its moved place, so it is compared with these points and not
    // with its entry in the truth list, which holds the place before the move.
    const std::vector<CORVAPt> thirdAt = third->m_vPoints;
    CORVAMultiMatching matcher;
    matcher.m_bLog = false;
    ASSERT_EQ(matcher.MatchObjects(s.objects, 10.0f, 3.5f, 500, 1, 10, 0), 0);
    const std::vector<CORVAObject*> now = DocumentObjects(s.tool.doc);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_LT(Rms(static_cast<CObjPtCloud*>(now[1])->m_vPoints, s.truth[1]), 0.005);
    // With no pairs the cloud is a group of its own and keeps its position exactly, although it is
    // not the fixed object. It is still replaced and marked as matched.
    EXPECT_EQ(Rms(static_cast<CObjPtCloud*>(now[2])->m_vPoints, thirdAt), 0.0);
    EXPECT_EQ(now[2]->GetStatus(), "Matched");
}

// What a tool does with lock bits for one run: the scans keep their raster
// sizes in the auxiliary integer; the tool sets 56 for the run, then gives
// every object and its copy its own value back.
TEST(CORVAMultiMatching, LockBitsForOneRunLeaveRasterSizesToTheCopies)
{
    MatchSetup s;
    s.AddMoved(Cut(-40.0f, 15.0f), CORVAQTrafo());
    s.AddMoved(Cut(-15.0f, 40.0f), Move(0.0, 0.3, -0.2, 0.1));
    // Two sizes share one integer, the first in the upper 16 bits: 480 * 65536 + 640 = 31457920.
    // Such a value must not reach the matcher, which would read it as lock bits: 800 is 512 + 256
    // + 32, and 32 is one of the bits of 56 = 8 + 16 + 32.
    const int32_t raster[2] = {(480 << 16) | 640, (600 << 16) | 800};
    for (int i = 0; i < 2; ++i)
        s.objects[static_cast<size_t>(i)]->m_nScanGridSize = 56;
    CORVAMultiMatching matcher;
    matcher.m_bLog = false;
    ASSERT_EQ(matcher.MatchObjects(s.objects, 10.0f, 3.5f, 500, 1, 10, 0), 0);
    for (int i = 0; i < 2; ++i) {
        // The original gets its value back as well as the copy, because Undo returns the original
        // to the document and it would otherwise come back with 56.
        s.objects[static_cast<size_t>(i)]->m_nScanGridSize = raster[i];
        ASSERT_NE(matcher.m_vReplacements[static_cast<size_t>(i)], nullptr);
        matcher.m_vReplacements[static_cast<size_t>(i)]->m_nScanGridSize = raster[i];
    }
    // The second cloud was moved without a turn, so a pure translation is enough to bring it back
    // with rotation locked.
    EXPECT_LT(Rms(static_cast<CObjPtCloud*>(matcher.m_vReplacements[1])->m_vPoints, s.truth[1]), 0.005);
    const std::vector<CORVAObject*> now = DocumentObjects(s.tool.doc);
    EXPECT_EQ(now[1]->m_nScanGridSize, raster[1]);
    s.tool.doc.m_Undo.Undo();
    EXPECT_EQ(DocumentObjects(s.tool.doc)[0]->m_nScanGridSize, raster[0]);
}

TEST(CORVAMultiMatching, RotationLocksTranslateOnly)
{
    // The second cloud is turned and shifted; with lock bits 56 it can only
    // move: the rotation of its transform stays the identity.
    std::vector<CORVAObject*> objects;
    // These clouds never enter a document, so the test owns them and UniversalMatching only
    // reports transforms.
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 15.0f)), b(Cut(-15.0f, 40.0f));
    b->Transform(Move(1.0, 0.3, 0.3, 0.0));
    a->m_nScanGridSize = 0;
    b->m_nScanGridSize = 56;
    CORVAMultiMatching matcher;
    matcher.m_bLog = false;
    // Twelve floats for each object: nine of rotation, then three of translation. The second
    // object starts at 12, so its rotation is T[12] to T[20] and its translation T[21] to T[23].
    std::vector<float> T(24);
    float distance = 0.0f;
    int32_t pairs = 0;
    ASSERT_EQ(matcher.UniversalMatching({a.get(), b.get()}, 10.0f, 3.5f, 500, 1, 10, false, false, T.data(), distance,
                                        pairs),
              0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(T[static_cast<size_t>(12 + k)], identity[k], 1e-6) << k;
    // Makes sure that the cloud did move, as an untouched identity would pass the rotation check
    // too. The shift to undo is 0.3 in x and in y, about 0.42 in length; the limit is lower
    // because the locked turn of 1 degree stays in.
    EXPECT_GT(std::hypot(T[21], T[22]), 0.1f);
    EXPECT_GT(pairs, 10);
}

TEST(CORVAMultiMatching, SingleProjectionsGoOntoThePredecessorAndCloseTheRing)
{
    // A pair (r, c) means that samples of object r are projected onto object c. With three objects
    // both rules give the same three pairs, listed in the order of each rule; the check looks them
    // up and ignores the order.
    struct Case {
        bool single;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {true, {{1, 0}, {2, 1}, {2, 0}}},
        {false, {{1, 0}, {2, 0}, {2, 1}}},
    };
    // Every two of the three cuts overlap: a and b from -10 to 10, a and c from -20 to 10, b and c
    // from -10 to 20. An absent projection can therefore not be blamed on missing pairs.
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 10.0f)), b(Cut(-10.0f, 40.0f)), c(Cut(-20.0f, 20.0f));
    for (const Case& k : cases) {
        // Fresh data for each case, so no projection of the previous case can remain. The calls go
        // in this order: prepare the records, set the radii, then search.
        CORVAMultiMatchingData data;
        data.Prepare({a.get(), b.get(), c.get()}, 3.5f, 200, 10, false);
        data.SetSearchRadii(10.0f);
        EXPECT_GT(data.FindCorrespondences(k.single), 10);
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col) {
                const bool expected = std::find(k.expected.begin(), k.expected.end(), std::pair{r, col}) !=
                                      k.expected.end();
                EXPECT_EQ(data.m_Projections.Get(r, col) != nullptr, expected) << k.single << " " << r << col;
            }
    }
    // One object: no projection at all.
    CORVAMultiMatchingData one;
    one.Prepare({a.get()}, 3.5f, 200, 10, false);
    one.SetSearchRadii(10.0f);
    EXPECT_EQ(one.FindCorrespondences(false), 0);
}

// The run keeps its normal estimates in its own store: the feet are those of
// the cloud's own local-plane projection on a copy whose points all wait for
// their estimate (tag 7), and the matched cloud keeps its normals and tags.
TEST(CORVAMultiMatching, LocalPlaneFeetAreTheCloudsOwnWithoutTouchingIt)
{
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 15.0f)), b(Cut(-15.0f, 40.0f));
    b->Transform(Move(1.0, 0.3, -0.2, 0.1));
    // The copy is taken before the run sees the cloud, and only the copy gets tag 7, so estimates
    // written into it cannot reach the cloud under test.
    CObjPtCloud reference(*a);
    for (CORVAPt& p : reference.m_vPoints)
        p.tag = 7;
    CORVAMultiMatchingData data;
    data.Prepare({a.get(), b.get()}, 3.5f, 300, 10, false);
    const float s = data.m_vRecords[0].m_fAvgPointDistance;
    reference.GetCloudGrid(10.0f * s);
    // The last limit is a squared distance: 4 * s * s stands for two spacings. With s = 0.3 it is
    // 0.36, which is 0.6 squared.
    const float radius = 10.0f * s, normalRadius = 3.5f * s, limit2 = 4.0f * s * s;
    int found = 0;
    for (size_t i = 0; i < b->m_vPoints.size(); i += 7) {
        const CORVAPt& p = b->m_vPoints[i];
        const float q[3] = {p.x, p.y, p.z};
        float foot[3] = {0, 0, 0}, expected[3] = {0, 0, 0};
        const bool ours = data.IsNearLocalPlane(0, q, radius, normalRadius, limit2, foot);
        // The cloud's own method reports success as 0, the matcher's as true, hence the comparison
        // with 0.
        const bool theirs = reference.ProjectOntoLocalPlaneIfNear(q, radius, normalRadius, limit2, expected) == 0;
        ASSERT_EQ(ours, theirs) << i;
        if (ours) {
            ++found;
            // Exact equality is meant: both ways must do the same arithmetic on the same
            // neighbours, not just come close.
            ASSERT_EQ(foot[0], expected[0]) << i;
            ASSERT_EQ(foot[1], expected[1]) << i;
            ASSERT_EQ(foot[2], expected[2]) << i;
        }
    }
    // Guards against an empty proof, since the loop would also pass if neither method ever found a
    // foot.
    EXPECT_GT(found, 100);
    const CObjTriMesh& jaw = Jaw();
    // Runs through the cut while the loop runs through the whole jaw. This works because Cut keeps
    // the jaw's order, the limits are the same, and this cloud was never moved.
    size_t k = 0;
    for (const CORVAPt& p : jaw.m_vPoints)
        if (p.x >= -40.0f && p.x <= 15.0f) {
            const CORVAPt& mine = a->m_vPoints[k++];
            ASSERT_EQ(mine.tag, 5);
            ASSERT_EQ(mine.nx, p.nx);
            ASSERT_EQ(mine.ny, p.ny);
        }
}

// The projections are searched in parallel above a few thousand samples; the
// pairs, in sample order, are the same on one thread and on many, for clouds
// with estimated and with their own normals and for a mesh.
TEST(CORVAMultiMatching, SamePairsOnOneAndOnManyThreads)
{
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 15.0f)), b(Cut(-15.0f, 40.0f));
    std::unique_ptr<CObjTriMesh> m(CutMesh(-25.0f, 25.0f));
    m->UpdateNormals();
    b->Transform(Move(1.0, 0.3, -0.2, 0.1));
    m->Transform(Move(-0.5, -0.2, 0.1, 0.2));
    const int threads = omp_get_max_threads();
    for (float normalFactor : {3.5f, -1.0f}) {
        SCOPED_TRACE(normalFactor);
        std::vector<std::vector<float>> pairs[2];
        for (int run = 0; run < 2; ++run) {
            // At least four threads are asked for in the second run, so the comparison is between
            // different thread counts even where the default is one.
            omp_set_num_threads(run == 0 ? 1 : std::max(threads, 4));
            CORVAMultiMatchingData data;
            // 4500 samples for each object put the search above the size at which it goes
            // parallel; with a few hundred both runs would be serial.
            data.Prepare({a.get(), b.get(), m.get()}, normalFactor, 4500, 10, false);
            data.SetSearchRadii(10.0f);
            EXPECT_GT(data.FindCorrespondences(false), 100);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < r; ++c) {
                    const auto* e = data.m_Projections.Get(r, c);
                    ASSERT_NE(e, nullptr) << r << c;
                    pairs[run].push_back(e->m_vSamples);
                    pairs[run].push_back(e->m_vTargets);
                }
        }
        omp_set_num_threads(threads);
        // Compares values and their order, so pairs collected in the order in which threads finish
        // would fail here. The thread count has been restored just before, for the tests that
        // follow.
        EXPECT_EQ(pairs[0], pairs[1]);
    }
}

TEST(CORVAMultiMatching, LevelSchedulesOfThePrecisions)
{
    struct Case {
        int precision, total, min1, max1, row1, min2, max2, row2;
        float tol1, tol2;
    };
    // Precisions 1 to 3 have schedules of their own; 0 and 7 lie outside and share the fallback of
    // 20 iterations. The tolerances are compared exactly, so both sides must use the same float
    // literals.
    const Case cases[] = {
        {1, 200, 5, 100, 5, 40, 100, 40, 0.001f, 0.001f},        {2, 500, 20, 250, 10, 20, 250, 10, 0.0002f, 0.00002f},
        {3, 1000, 20, 500, 20, 20, 500, 20, 0.00001f, 0.00001f}, {0, 20, 20, 20, 20, 20, 20, 20, 0.01f, 0.01f},
        {7, 20, 20, 20, 20, 20, 20, 20, 0.01f, 0.01f},
    };
    for (const Case& c : cases) {
        const auto s = CORVAMultiMatching::GetLevelSchedule(c.precision);
        EXPECT_EQ(s.total, c.total) << c.precision;
        EXPECT_EQ(s.minimum[0], c.min1);
        EXPECT_EQ(s.maximum[0], c.max1);
        EXPECT_EQ(s.inRow[0], c.row1);
        EXPECT_EQ(s.tolerance[0], c.tol1);
        EXPECT_EQ(s.minimum[1], c.min2);
        EXPECT_EQ(s.maximum[1], c.max2);
        EXPECT_EQ(s.inRow[1], c.row2);
        EXPECT_EQ(s.tolerance[1], c.tol2);
    }
}

// Precision 1 through the log: level 1 ends in iteration 5 at the earliest,
// level 2 runs 41 to 100 further iterations, all within 200; the iteration
// count runs on across the levels.
TEST(CORVAMultiMatching, PrecisionOneRunsTheTwoLevels)
{
    orvena::test::ToolDocument tool;
    tool.CaptureLog();
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 15.0f)), b(Cut(-15.0f, 40.0f));
    b->Transform(Move(0.5, 0.2, 0.0, 0.1));
    a->m_nScanGridSize = b->m_nScanGridSize = 0;
    CORVAMultiMatching matcher;
    std::vector<float> T(24);
    float distance = 0.0f;
    int32_t pairs = 0;
    ASSERT_EQ(matcher.UniversalMatching({a.get(), b.get()}, 10.0f, 3.5f, 300, 1, 10, false, true, T.data(), distance,
                                        pairs),
              0);
    const std::string log = tool.LogText();
    const size_t level2 = log.find("\n--- Level 2 ---\n");
    ASSERT_NE(level2, std::string::npos);
    // Returns the number of the last iteration logged before the position, or -1 if there is none.
    // The key is 14 characters long, so the digits start at at + 14. When nothing more is found,
    // find returns npos, the largest value, which is never below end and so ends the loop.
    auto lastIterationBefore = [&](size_t end) {
        int last = -1;
        for (size_t at = log.find("*** Iteration "); at < end; at = log.find("*** Iteration ", at + 1))
            last = std::stoi(log.substr(at + 14));
        return last;
    };
    const int end1 = lastIterationBefore(level2);
    const int end2 = lastIterationBefore(log.size());
    EXPECT_GE(end1, 5);
    // Iterations are counted from 0, so the limit of 100 for the first level makes 99 the highest
    // number it can end with. In the same way the total of 200 allows 199 at most.
    EXPECT_LE(end1, 99);
    EXPECT_GE(end2 - end1, 41);
    EXPECT_LE(end2 - end1, 100);
    EXPECT_LT(end2, 200);
    EXPECT_NE(log.find("\n*******  Universal Matching\n\n*** Preparing clouds\n"), std::string::npos);
    EXPECT_NE(log.find("SearchRadFac: 1.000000\n"), std::string::npos);
    // The level counter stands one past the last level, which shows that level 2 was closed as
    // well.
    EXPECT_EQ(matcher.m_nLevel, 3);
}

TEST(CORVAMultiMatching, FarApartObjectsGiveNothingToMatchEvenWithLoggingOff)
{
    MatchSetup s;
    s.tool.CaptureLog();
    s.AddMoved(Cut(-40.0f, 40.0f), CORVAQTrafo());
    s.AddMoved(Cut(-40.0f, 40.0f), Move(0.0, 0.0, 0.0, 500.0));
    CORVAMultiMatching matcher;
    matcher.m_bLog = false;
    GetMonitor()->m_bLogging = false;
    const int32_t rc = matcher.MatchObjects(s.objects, 10.0f, 3.5f, 500, 1, 10, 0);
    // Logging is global, so it is switched on again straight after the call, before any check, and
    // later tests find it as usual.
    GetMonitor()->m_bLogging = true;
    EXPECT_EQ(rc, CORVAMultiMatching::kNothingToMatch);
    // The list still has one entry for each object, but null, so callers must check an entry
    // before using it.
    EXPECT_EQ(matcher.m_vReplacements, std::vector<CORVAObject*>(2, nullptr));
    // This message has to appear although both the matcher's log and the monitor's logging were
    // off during the run.
    EXPECT_NE(s.tool.LogText().find("JUST SINGLE OBJECTS, NO MATCHING!!!!\n"), std::string::npos);
    // Nothing replaced, everything shown again, no markers left.
    EXPECT_EQ(DocumentObjects(s.tool.doc), s.objects);
    for (CORVAObject* o : s.objects)
        EXPECT_EQ(o->GetVisible(), 1);
    EXPECT_TRUE(s.tool.views.Main().GetMarkerPoints().empty());
    EXPECT_EQ(Rms(static_cast<CObjPtCloud*>(s.objects[0])->m_vPoints, s.truth[0]), 0.0);
}

TEST(CORVAMultiMatching, FewerThanTwoObjectsOrABadFixedIndexChangeNothing)
{
    MatchSetup s;
    s.AddMoved(Cut(-40.0f, 15.0f), CORVAQTrafo());
    CORVAMultiMatching matcher;
    matcher.m_bLog = false;
    EXPECT_EQ(matcher.MatchObjects(s.objects, 10.0f, 3.5f, 500, 1, 10, 0), -3);
    s.AddMoved(Cut(-15.0f, 40.0f), CORVAQTrafo());
    // With two objects the valid fixed indices are 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(matcher.MatchScans(s.objects, 10.0f, 3.5f, 500, 1, 10, 2), -3);
    EXPECT_EQ(DocumentObjects(s.tool.doc), s.objects);
    EXPECT_EQ(s.objects[0]->GetVisible(), 1);
}

// Objects without a spacing (a single point) get no search grid and give no
// pairs; an empty list has nothing to match. Transforms stay unwritten.
TEST(CORVAMultiMatching, ObjectsWithoutSpacingOrNoObjectsGiveNothingToMatch)
{
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 15.0f));
    CObjPtCloud single;
    // One point has no neighbour to measure a spacing to, and all search radii are multiples of
    // the spacing.
    single.AddPoint(a->m_vPoints[0]);
    single.ComputeBoundingBox();
    a->m_nScanGridSize = single.m_nScanGridSize = 0;
    struct Case {
        const char* name;
        std::vector<CORVAObject*> objects;
    };
    const Case cases[] = {{"single point", {a.get(), &single}},
                          {"single point first", {&single, a.get()}},
                          {"none", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CORVAMultiMatching matcher;
        matcher.m_bLog = false;
        // Filled with 7, a value no identity or rotation contains, so any write to the array shows
        // up in the comparison below.
        std::vector<float> T(24, 7.0f);
        float distance = 0.0f;
        int32_t pairs = 0;
        EXPECT_EQ(matcher.UniversalMatching(c.objects, 10.0f, 3.5f, 500, 1, 10, false, false, T.data(), distance,
                                            pairs),
                  CORVAMultiMatching::kNothingToMatch);
        EXPECT_EQ(T, std::vector<float>(24, 7.0f));
    }
}

TEST(CORVAMultiMatching, MatchScansOnMeshesGivesMatchedMeshes)
{
    MatchSetup s;
    CObjTriMesh* a = CutMesh(-40.0f, 15.0f);
    CObjTriMesh* b = CutMesh(-15.0f, 40.0f);
    a->UpdateNormals();
    b->UpdateNormals();
    // AddMoved takes only clouds, so its steps are repeated by hand for the meshes: save the goal,
    // move, clear the lock bits, add.
    const std::vector<CORVAPt> truth = b->m_vPoints;
    b->Transform(Move(1.0, -0.3, 0.2, 0.2));
    a->m_nScanGridSize = b->m_nScanGridSize = 0;
    s.Add(a);
    s.Add(b);
    CORVAMultiMatching matcher;
    matcher.m_bLog = false;
    ASSERT_EQ(matcher.MatchScans(s.objects, 10.0f, 3.5f, 500, 1, 10, 0), 0);
    const std::vector<CORVAObject*> now = DocumentObjects(s.tool.doc);
    ASSERT_EQ(now.size(), 2u);
    for (CORVAObject* o : now) {
        EXPECT_EQ(o->GetKind(), kindTriMesh);
        EXPECT_EQ(o->GetStatus(), "Matched");
    }
    const auto* moved = static_cast<CObjTriMesh*>(now[1]);
    // The original mesh can still be read after its replacement because the undo step keeps it.
    EXPECT_EQ(moved->m_vTriangles.size(), b->m_vTriangles.size());
    EXPECT_LT(Rms(moved->m_vPoints, truth), 0.005);
}

// ---- the helpers nothing in the program calls yet ----------------------------------

TEST(CORVAMultiMatchingHelpers, ReplaceOperationsMoveCopiesInPlaceOfTheObjects)
{
    orvena::test::ToolDocument tool;
    // A quarter turn about z (row by row) and a shift.
    const float R[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    const float t[3] = {1, 2, 3};
    auto* cloud = new CObjPtCloud;
    CORVAPt p;
    p.x = 1.0f;
    p.nx = 1.0f;
    p.tag = 9;
    p.colour = 0x123456;
    cloud->AddPoint(p);
    cloud->SetName("Scan");
    auto* indexed = new CObjPointCloud(0, 1);
    indexed->AddNewPoint(0.0f, 1.0f, 0.0f);
    indexed->SetName("Indexed");
    auto* line = new CObjLine(0);
    line->SetStartPoint(1, 0, 0);
    line->SetEndPoint(0, 0, 1);
    for (CORVAObject* o : std::vector<CORVAObject*>{cloud, indexed, line}) {
        o->ComputeBoundingBox();
        tool.doc.AddObject(nullptr, o, 0);
    }
    // The step is opened by the caller; the three replacements below put their originals into it,
    // which the count of removed objects confirms.
    tool.doc.BeginUndoStep("Matching");
    CORVAMultiMatching matcher;
    matcher.ReplaceByTransformedCloud(cloud, t, R, "Matched");
    matcher.ReplaceByTransformedPointCloud(indexed, t, R, "Matched");
    matcher.ReplaceByTransformedLine(line, t, R, "Matched");
    const std::vector<CORVAObject*> now = DocumentObjects(tool.doc);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(tool.doc.m_Undo.GetRemovedObjects().size(), 3u);
    const auto* c = static_cast<CObjPtCloud*>(now[0]);
    EXPECT_EQ(c->GetName(), "Scan");
    EXPECT_EQ(c->GetStatus(), "Matched");
    // Without the normals flag the normals are 0; the tag stays, the colour is
    // the default.
    EXPECT_FLOAT_EQ(c->m_vPoints[0].x, 1.0f);
    EXPECT_FLOAT_EQ(c->m_vPoints[0].y, 3.0f);
    EXPECT_FLOAT_EQ(c->m_vPoints[0].z, 3.0f);
    EXPECT_EQ(c->m_vPoints[0].nx, 0.0f);
    EXPECT_EQ(c->m_vPoints[0].tag, 9);
    EXPECT_EQ(c->m_vPoints[0].colour, CORVAPt::DefaultColour);
    const auto* ic = static_cast<CObjPointCloud*>(now[1]);
    ASSERT_EQ(ic->GetNumPoints(), 1);
    float x, y, z;
    ic->GetPoint(0)->GetCoords(x, y, z);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 2.0f);
    EXPECT_FLOAT_EQ(z, 3.0f);
    const auto* l = static_cast<CObjLine*>(now[2]);
    l->GetStartPoint(x, y, z);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 3.0f);
    l->GetEndPoint(x, y, z);
    EXPECT_FLOAT_EQ(z, 4.0f);
    EXPECT_EQ(l->GetStatus(), "Matched");
}

TEST(CORVAMultiMatchingHelpers, ConvertPointCloudsCopiesIndexedCloudsWithTheirAuxiliaryInteger)
{
    CObjPointCloud indexed(0, 1);
    for (int i = 0; i < 4; ++i)
        indexed.AddNewPoint(float(i), 0.0f, 0.0f);
    indexed.ComputeBoundingBox();
    indexed.m_nScanGridSize = 56;
    CObjPtCloud plain;
    CORVAMultiMatching matcher;
    std::vector<CORVAObject*> working, temporaries;
    // A plain cloud is passed on as the same pointer, an indexed one is replaced by a new plain
    // copy at the same position. Only the copies are listed as temporaries, and the caller has to
    // delete them.
    matcher.ConvertPointClouds({&plain, &indexed}, working, temporaries);
    ASSERT_EQ(working.size(), 2u);
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_EQ(working[0], &plain);
    EXPECT_EQ(working[1], temporaries[0]);
    EXPECT_EQ(working[1]->GetKind(), kindPtCloud);
    // The integer carries the lock bits, so without it the copy would be matched with other locks
    // than its original.
    EXPECT_EQ(working[1]->m_nScanGridSize, 56);
    EXPECT_EQ(static_cast<CObjPtCloud*>(working[1])->GetNumPoints(), 4);
    for (CORVAObject* o : temporaries)
        delete o;
}

TEST(CORVAMultiMatchingHelpers, AdjustAllPartsMovesEveryPartAndReportsTheMean)
{
    orvena::test::ToolDocument tool;
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 15.0f)), b(Cut(-15.0f, 40.0f));
    b->Transform(Move(0.0, 0.2, 0.0, 0.0));
    CORVAMultiMatchingData data;
    data.Prepare({a.get(), b.get()}, 3.5f, 300, 10, false);
    // Free to move (the clouds' auxiliary integers are -1: every bit set).
    for (auto& r : data.m_vRecords)
        r.m_nLocks = 0;
    data.SetSearchRadii(10.0f);
    data.FindCorrespondences(false);
    // The two clouds overlap and have pairs, so they form a single part.
    ASSERT_EQ(data.BuildParts(), 1);
    const float before = data.m_vRecords[1].m_pSample->m_vPoints[0].x;
    CORVAMultiMatching matcher;
    matcher.m_bLog = false;
    // A negative start value that no mean distance can have, so the check for a positive result
    // proves that it was written.
    float average = -1.0f;
    matcher.AdjustAllParts(data, average, 1);
    EXPECT_GT(average, 0.0f);
    EXPECT_LT(average, 0.2f);
    EXPECT_NE(data.m_vRecords[1].m_pSample->m_vPoints[0].x, before);
    EXPECT_TRUE(tool.services.status.Texts(0).empty());
    // With the log on, the average also goes to the status bar.
    matcher.m_bLog = true;
    // The first adjustment moved the samples, so pairs and parts are determined again before the
    // next one.
    data.FindCorrespondences(false);
    data.BuildParts();
    matcher.AdjustAllParts(data, average, 1);
    const std::vector<std::string> texts = tool.services.status.Texts(0);
    ASSERT_EQ(texts.size(), 1u);
    // rfind with start position 0 can only match at the very beginning, so this tests the prefix
    // and leaves the number after it open.
    EXPECT_EQ(texts[0].rfind("Average point distance: ", 0), 0u);
}

TEST(CORVAMultiMatchingHelpers, SampleMarkersAndPairLines)
{
    orvena::test::ToolDocument tool;
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 15.0f)), b(Cut(-15.0f, 40.0f));
    CORVAMultiMatchingData data;
    data.Prepare({a.get(), b.get()}, 3.5f, 100, 10, false);
    data.SetSearchRadii(10.0f);
    data.FindCorrespondences(false);
    data.ShowSamplePoints();
    // 100 samples from each of the two clouds.
    EXPECT_EQ(tool.views.Main().GetMarkerPoints().size(), 200u);
    data.ShowPairLines(-1);
    const auto* e = data.m_Projections.Get(1, 0);
    ASSERT_NE(e, nullptr);
    const auto& lines = tool.views.Main().GetMarkerLines();
    // The samples are stored as three floats each, so 240 floats would mean 80 lines. A line
    // starts at the sample and ends at its target, with the target's x at index 3.
    ASSERT_EQ(lines.size(), e->m_vSamples.size() / 3);
    EXPECT_EQ(lines[0].ends[0], e->m_vSamples[0]);
    EXPECT_EQ(lines[0].ends[3], e->m_vTargets[0]);
    data.ShowPairLines(0);
    EXPECT_TRUE(tool.views.Main().GetMarkerLines().empty());
}

TEST(CORVAMultiMatchingHelpers, ConvergencePlotsAndTransformListing)
{
    struct Plot {
        std::string title;
        std::vector<float> values;
        int first = -1, last = -1;
        bool created = false;
    };
    // Static because a local class cannot use the automatic variables of the function around it.
    // It points to a list on the stack and is valid only during this test.
    static std::vector<Plot>* plots = nullptr;
    struct Window : IHistogramWindow {
        Plot plot;
        void SetHistogram(float, float, float, std::vector<int32_t>) override {}
        void SetTableColumns(std::vector<float>, std::vector<float>, std::vector<float>) override {}
        void SetCurve(std::vector<float> values, int first, int last) override
        {
            plot.values = std::move(values);
            plot.first = first;
            plot.last = last;
        }
        // The window deletes itself, so whoever calls this must have given up ownership before.
        // The plot is copied into the list first, because nothing of the window may be used after
        // the delete.
        void Create() override
        {
            plot.created = true;
            plots->push_back(plot);
            delete this;
        }
    };
    std::vector<Plot> made;
    plots = &made;
    HistogramWindowFactory previous = CFloatHistogram::SetWindowFactory([](const std::string& title) {
        auto w = std::make_unique<Window>();
        w->plot.title = title;
        return std::unique_ptr<IHistogramWindow>(std::move(w));
    });
    CORVAMultiMatching matcher;
    // The 2 is the index of the last value of level 1: the first plot covers values 0 to 2, the
    // second 3 to 4. Each window gets all five values and only the range differs.
    matcher.ShowConvergenceHistograms({0.5f, 0.4f, 0.3f, 0.1f, 0.05f}, 2);
    // The factory is global, so the previous one is put back before the checks can end the test.
    CFloatHistogram::SetWindowFactory(previous);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].title, "Matching Convergence Level1");
    EXPECT_EQ(made[0].first, 0);
    EXPECT_EQ(made[0].last, 2);
    EXPECT_EQ(made[1].title, "Matching Convergence Level2");
    EXPECT_EQ(made[1].first, 3);
    EXPECT_EQ(made[1].last, 4);
    EXPECT_EQ(made[1].values.size(), 5u);

    orvena::test::ToolDocument tool;
    tool.CaptureLog();
    CObjPtCloud cloud;
    cloud.SetName("Scan 2");
    const float R[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    const float t[3] = {0.5f, -1.0f, 2.0f};
    CORVAMultiMatching listing;
    listing.LogTransform(cloud, t, R);
    EXPECT_EQ(tool.LogText(),
              "Scan 2\nRotationsmatrix:\n1.00000000\t0.00000000\t0.00000000\n"
              "0.00000000\t0.00000000\t-1.00000000\n0.00000000\t1.00000000\t0.00000000\n"
              "\nTranslationsvektor:\n0.50000000\t-1.00000000\t2.00000000\n\n\n");
}

}   // namespace
