// Universal Matching of scans cut from the synthetic jaw and moved by known
// transforms: through the document (MatchObjects, MatchScans) and directly.

#include "registration/matching/CORVAMultiMatching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAMonitor.h"
#include "core/CORVAQTrafo.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAEditFunc.h"
#include "registration/matching/CORVAMultiMatchingData.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

const CObjTriMesh& Jaw()
{
    static const CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(60000);
    return jaw;
}

// The jaw's vertices with x in [xMin, xMax], with normals; every tag 5.
CObjPtCloud* Cut(float xMin, float xMax)
{
    auto* cloud = new CObjPtCloud;
    for (CORVAPt p : Jaw().m_vPoints)
        if (p.x >= xMin && p.x <= xMax) {
            p.tag = 5;
            cloud->AddPoint(p);
        }
    cloud->m_bHasNormals = 1;
    cloud->ComputeBoundingBox();
    return cloud;
}

// The jaw's triangles whose three corners lie in [xMin, xMax].
CObjTriMesh* CutMesh(float xMin, float xMax)
{
    auto* mesh = new CObjTriMesh;
    const CObjTriMesh& jaw = Jaw();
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
        truth.push_back(cloud->m_vPoints);
        cloud->Transform(move);
        cloud->m_nScanGridSize = 0;
        Add(cloud);
    }
};

TEST(CORVAMultiMatching, ShiftedCloudComesBackAndTheFixedCopyStays)
{
    for (float normalFactor : {3.5f, -1.0f}) {
        SCOPED_TRACE(normalFactor);
        MatchSetup s;
        s.AddMoved(Cut(-40.0f, 15.0f), CORVAQTrafo());
        s.AddMoved(Cut(-15.0f, 40.0f), Move(1.5, 0.4, -0.3, 0.25));
        const std::vector<CORVAPt> firstBefore = static_cast<CObjPtCloud*>(s.objects[0])->m_vPoints;
        const std::vector<CORVAPt> secondBefore = static_cast<CObjPtCloud*>(s.objects[1])->m_vPoints;
        CORVAMultiMatching matcher;
        matcher.m_bLog = false;
        ASSERT_EQ(matcher.MatchObjects(s.objects, 10.0f, normalFactor, 500, 1, 10, 0), 0);

        const std::vector<CORVAObject*> now = DocumentObjects(s.tool.doc);
        ASSERT_EQ(now.size(), 2u);
        for (CORVAObject* o : now) {
            EXPECT_EQ(o->GetStatus(), "Matched");
            EXPECT_EQ(o->GetVisible(), 1);
        }
        const auto* first = static_cast<CObjPtCloud*>(now[0]);
        const auto* second = static_cast<CObjPtCloud*>(now[1]);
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
    s.AddMoved(third, Move(0.0, 200.0, 0.0, 0.0));
    const std::vector<CORVAPt> thirdAt = third->m_vPoints;
    CORVAMultiMatching matcher;
    matcher.m_bLog = false;
    ASSERT_EQ(matcher.MatchObjects(s.objects, 10.0f, 3.5f, 500, 1, 10, 0), 0);
    const std::vector<CORVAObject*> now = DocumentObjects(s.tool.doc);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_LT(Rms(static_cast<CObjPtCloud*>(now[1])->m_vPoints, s.truth[1]), 0.005);
    EXPECT_EQ(Rms(static_cast<CObjPtCloud*>(now[2])->m_vPoints, thirdAt), 0.0);
    EXPECT_EQ(now[2]->GetStatus(), "Matched");
}

TEST(CORVAMultiMatching, RotationLocksTranslateOnly)
{
    // The second cloud is turned and shifted; with lock bits 56 it can only
    // move: the rotation of its transform stays the identity.
    std::vector<CORVAObject*> objects;
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 15.0f)), b(Cut(-15.0f, 40.0f));
    b->Transform(Move(1.0, 0.3, 0.3, 0.0));
    a->m_nScanGridSize = 0;
    b->m_nScanGridSize = 56;
    CORVAMultiMatching matcher;
    matcher.m_bLog = false;
    std::vector<float> T(24);
    float distance = 0.0f;
    int32_t pairs = 0;
    ASSERT_EQ(matcher.UniversalMatching({a.get(), b.get()}, 10.0f, 3.5f, 500, 1, 10, false, false, T.data(), distance,
                                        pairs),
              0);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(T[static_cast<size_t>(12 + k)], identity[k], 1e-6) << k;
    EXPECT_GT(std::hypot(T[21], T[22]), 0.1f);
    EXPECT_GT(pairs, 10);
}

TEST(CORVAMultiMatching, SingleProjectionsGoOntoThePredecessorAndCloseTheRing)
{
    struct Case {
        bool single;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {true, {{1, 0}, {2, 1}, {2, 0}}},
        {false, {{1, 0}, {2, 0}, {2, 1}}},
    };
    std::unique_ptr<CObjPtCloud> a(Cut(-40.0f, 10.0f)), b(Cut(-10.0f, 40.0f)), c(Cut(-20.0f, 20.0f));
    for (const Case& k : cases) {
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
    CObjPtCloud reference(*a);
    for (CORVAPt& p : reference.m_vPoints)
        p.tag = 7;
    CORVAMultiMatchingData data;
    data.Prepare({a.get(), b.get()}, 3.5f, 300, 10, false);
    const float s = data.m_vRecords[0].m_fAvgPointDistance;
    reference.GetCloudGrid(10.0f * s);
    const float radius = 10.0f * s, normalRadius = 3.5f * s, limit2 = 4.0f * s * s;
    int found = 0;
    for (size_t i = 0; i < b->m_vPoints.size(); i += 7) {
        const CORVAPt& p = b->m_vPoints[i];
        const float q[3] = {p.x, p.y, p.z};
        float foot[3] = {0, 0, 0}, expected[3] = {0, 0, 0};
        const bool ours = data.IsNearLocalPlane(0, q, radius, normalRadius, limit2, foot);
        const bool theirs = reference.ProjectOntoLocalPlaneIfNear(q, radius, normalRadius, limit2, expected) == 0;
        ASSERT_EQ(ours, theirs) << i;
        if (ours) {
            ++found;
            ASSERT_EQ(foot[0], expected[0]) << i;
            ASSERT_EQ(foot[1], expected[1]) << i;
            ASSERT_EQ(foot[2], expected[2]) << i;
        }
    }
    EXPECT_GT(found, 100);
    const CObjTriMesh& jaw = Jaw();
    size_t k = 0;
    for (const CORVAPt& p : jaw.m_vPoints)
        if (p.x >= -40.0f && p.x <= 15.0f) {
            const CORVAPt& mine = a->m_vPoints[k++];
            ASSERT_EQ(mine.tag, 5);
            ASSERT_EQ(mine.nx, p.nx);
            ASSERT_EQ(mine.ny, p.ny);
        }
}

TEST(CORVAMultiMatching, LevelSchedulesOfThePrecisions)
{
    struct Case {
        int precision, total, min1, max1, row1, min2, max2, row2;
        float tol1, tol2;
    };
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
    auto lastIterationBefore = [&](size_t end) {
        int last = -1;
        for (size_t at = log.find("*** Iteration "); at < end; at = log.find("*** Iteration ", at + 1))
            last = std::stoi(log.substr(at + 14));
        return last;
    };
    const int end1 = lastIterationBefore(level2);
    const int end2 = lastIterationBefore(log.size());
    EXPECT_GE(end1, 5);
    EXPECT_LE(end1, 99);
    EXPECT_GE(end2 - end1, 41);
    EXPECT_LE(end2 - end1, 100);
    EXPECT_LT(end2, 200);
    EXPECT_NE(log.find("\n*******  Universal Matching\n\n*** Preparing clouds\n"), std::string::npos);
    EXPECT_NE(log.find("SearchRadFac: 1.000000\n"), std::string::npos);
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
    GetMonitor()->m_bLogging = true;
    EXPECT_EQ(rc, CORVAMultiMatching::kNothingToMatch);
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
    EXPECT_EQ(matcher.MatchScans(s.objects, 10.0f, 3.5f, 500, 1, 10, 2), -3);
    EXPECT_EQ(DocumentObjects(s.tool.doc), s.objects);
    EXPECT_EQ(s.objects[0]->GetVisible(), 1);
}

TEST(CORVAMultiMatching, MatchScansOnMeshesGivesMatchedMeshes)
{
    MatchSetup s;
    CObjTriMesh* a = CutMesh(-40.0f, 15.0f);
    CObjTriMesh* b = CutMesh(-15.0f, 40.0f);
    a->UpdateNormals();
    b->UpdateNormals();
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
    EXPECT_EQ(moved->m_vTriangles.size(), b->m_vTriangles.size());
    EXPECT_LT(Rms(moved->m_vPoints, truth), 0.005);
}

}   // namespace
