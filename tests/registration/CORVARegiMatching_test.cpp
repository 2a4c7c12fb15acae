// Best-fit registration of measured on nominal objects and the pre-registration
// by angle tests, on clouds and meshes cut from the synthetic jaw and moved by
// known transforms, and on tiny meshes where a pair's fate is known.

#include "registration/matching/CORVARegiMatching.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "RegistrationCases.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "pointcloud/CORVAEditFunc.h"
#include "registration/matching/CRegiMatchingData.h"
#include "support/MonitorCapture.h"
#include "support/ToolTestSupport.h"

namespace {

using namespace orvena::test::registration;
using orvena::test::MonitorCapture;

std::vector<int> IterationNumbers(const std::string& log)
{
    std::vector<int> out;
    const std::string key = "*** Iteration ";
    for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
        out.push_back(std::stoi(log.substr(at + key.size())));
    return out;
}

}   // namespace

// A part of the jaw moved by 3° and 0.4 mm comes back onto it, as a cloud onto
// the mesh, as the mesh onto the vertex cloud and as a cloud onto the cloud;
// the nominal cloud keeps its normals and tags bit for bit.
TEST(CORVARegiMatching, BestFitReturnsMovedJawAndLeavesTheNominalAsItWas)
{
    MonitorCapture capture;
    struct Case {
        const char* name;
        bool nominalIsMesh;
        bool measuredIsMesh;
        bool twoLevels;
    };
    const float axis[3] = {0.36f, 0.48f, 0.8f};
    const float shift[3] = {0.3f, -0.2f, 0.15f};
    const Motion move = MakeMotion(axis, 3.0f, JawCentre(), shift);
    for (const Case& c : {Case{"cloud onto mesh", true, false, false}, Case{"mesh onto cloud", false, true, true},
                          Case{"cloud onto cloud", false, false, true}}) {
        SCOPED_TRACE(c.name);
        CObjPtCloud nominalCloud = JawCloud();
        for (CORVAPt& p : nominalCloud.m_vPoints)
            p.tag = 5;
        const std::vector<CORVAPt> nominalBefore = nominalCloud.m_vPoints;
        CORVAObject* nominal = c.nominalIsMesh ? static_cast<CORVAObject*>(&Jaw()) : &nominalCloud;

        CObjTriMesh measuredMesh = Jaw();
        // Samples of the surface, not its vertices: a vertex's nearest mesh
        // point is a corner, which pairs with nothing.
        CObjPtCloud measuredCloud;
        CORVAMeshFunc().SampleSurfaceRandom(Jaw(), measuredCloud, 40000);
        std::vector<CORVAPt>& points = c.measuredIsMesh ? measuredMesh.m_vPoints : measuredCloud.m_vPoints;
        const std::vector<CORVAPt> unmoved = points;
        MovePoints(points, move);
        const std::vector<CORVAPt> moved = points;
        measuredMesh.ComputeBoundingBox();
        measuredCloud.ComputeBoundingBox();
        CORVAObject* measured = c.measuredIsMesh ? static_cast<CORVAObject*>(&measuredMesh) : &measuredCloud;

        CORVARegiMatching matcher;
        float T[12] = {};
        float distance = -1.0f;
        int pairs = -1;
        const int result = c.twoLevels ? matcher.BestFitRegistrationTwoLevels(nominal, {measured}, 10.0f, 500, 200, 15,
                                                                              false, false, T, distance, pairs)
                                       : matcher.BestFitRegistration(nominal, {measured}, 10.0f, 500, 200, 15, false,
                                                                     false, T, distance, pairs);
        ASSERT_EQ(result, 0);
        EXPECT_GT(pairs, 200);
        EXPECT_LT(distance, 0.05f);
        EXPECT_LT(WorstReturn(unmoved, moved, FromColumns(T)), 0.05f);
        EXPECT_TRUE(SameBits(nominalCloud.m_vPoints, nominalBefore));
        EXPECT_TRUE(SameBits(points, moved));
    }
}

// No pairs at all give -3 with the log line written even with logging off,
// and the transform array untouched; 0 iterations give 0, the identity, and
// leave the distance and pair outputs alone.
TEST(CORVARegiMatching, NoPairsAndZeroIterations)
{
    MonitorCapture capture;
    CObjTriMesh square = TwoTriangleSquare(10.0f);
    CObjPtCloud far = CloudOf({{0, 0, 50}, {1, 0, 50}, {0, 1, 50}, {1, 1, 50}, {2, 1, 50}});
    far.m_fAvgPointDistance = 1.0f;
    CORVARegiMatching matcher;
    float T[12];
    std::fill(T, T + 12, 7.0f);
    float distance = -1.0f;
    int pairs = 99;
    EXPECT_EQ(matcher.BestFitRegistration(&square, {&far}, 5.0f, 5, 200, 3, false, false, T, distance, pairs), -3);
    EXPECT_TRUE(capture.Contains("NO OVERLAPPING, NO REGISTRATION!!!!\n"));
    EXPECT_EQ(pairs, -1);
    EXPECT_EQ(T[0], 7.0f);

    EXPECT_EQ(matcher.BestFitRegistration(&square, {&far}, 5.0f, 5, 0, 3, false, false, T, distance, pairs), 0);
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(T[k], identity[k]) << k;
    EXPECT_EQ(pairs, -1);
    EXPECT_EQ(distance, -1.0f);
}

TEST(CORVARegiMatching, LevelSchedule)
{
    MonitorCapture capture;
    const float axis[3] = {0.0f, 0.6f, 0.8f};
    const float shift[3] = {0.2f, 0.1f, -0.1f};
    // Surface samples with scanner noise along the normal (±0.02 mm), so
    // that the distance settles at the noise instead of shrinking for ever.
    CObjPtCloud measured;
    CORVAMeshFunc().SampleSurfaceRandom(Jaw(), measured, 20000);
    for (size_t i = 0; i < measured.m_vPoints.size(); ++i) {
        CORVAPt& p = measured.m_vPoints[i];
        const float e = 0.02f * (static_cast<float>((i * 7919u) % 101u) / 50.0f - 1.0f);
        p.x += e * p.nx;
        p.y += e * p.ny;
        p.z += e * p.nz;
    }
    MovePoints(measured.m_vPoints, MakeMotion(axis, 2.0f, JawCentre(), shift));
    measured.ComputeBoundingBox();
    float T[12];
    float distance = 0.0f;
    int pairs = 0;
    {
        capture.Clear();
        CORVARegiMatching matcher;
        ASSERT_EQ(matcher.BestFitRegistrationTwoLevels(&Jaw(), {&measured}, 10.0f, 300, 200, 15, false, true, T,
                                                       distance, pairs),
                  0);
        const std::string log = capture.Text();
        const size_t level2 = log.find("\n--- Level 2 ---\n");
        ASSERT_NE(level2, std::string::npos);
        const std::vector<int> before = IterationNumbers(log.substr(0, level2));
        const std::vector<int> after = IterationNumbers(log.substr(level2));
        ASSERT_FALSE(before.empty());
        ASSERT_FALSE(after.empty());
        EXPECT_GE(before.back(), 5);
        EXPECT_EQ(after.front(), before.back() + 1);
        EXPECT_TRUE(after.back() == 199 || after.size() >= 41u) << after.size();
        EXPECT_NE(log.find("SearchRadFac: 1.000000\n", level2), std::string::npos);
        EXPECT_EQ(matcher.m_nLevel, after.back() == 199 ? 2 : 3);
    }
    {
        capture.Clear();
        CORVARegiMatching matcher;
        ASSERT_EQ(matcher.BestFitRegistration(&Jaw(), {&measured}, 10.0f, 300, 200, 15, false, true, T, distance,
                                              pairs),
                  0);
        EXPECT_FALSE(capture.Contains("--- Level 2 ---"));
        EXPECT_TRUE(capture.Contains("\n--- Level 1 ---\n"));
        EXPECT_GE(IterationNumbers(capture.Text()).size(), 51u);
    }
    {
        // The jaw's own vertices on the jaw: the distance is practically zero
        // at once, so each level stops on its first value.
        capture.Clear();
        CObjPtCloud same = JawCloud();
        CORVARegiMatching matcher;
        ASSERT_EQ(matcher.BestFitRegistrationTwoLevels(&same, {&same}, 10.0f, 300, 200, 15, false, true, T, distance,
                                                       pairs),
                  0);
        EXPECT_EQ(IterationNumbers(capture.Text()), (std::vector<int>{0, 1}));
    }
}

// Angle tests: the jaw turned by 90° about the picked normal and moved comes
// back; twelve angles are logged 0 … 330 and the progress runs 0, 91, … 1000.
TEST(CORVARegiMatching, PreRegisterByAnglesFindsTheTurn)
{
    MonitorCapture capture;
    const CObjTriMesh& jaw = Jaw();
    const CORVAPt& pick = jaw.m_vPoints[jaw.m_vPoints.size() / 3];
    const float P[3] = {pick.x, pick.y, pick.z};
    float N[3] = {pick.nx, pick.ny, pick.nz};
    const float shift[3] = {5.0f, -3.0f, 2.0f};
    const Motion move = MakeMotion(N, 90.0f, P, shift);
    CObjTriMesh measured = jaw;
    const std::vector<CORVAPt> unmoved = measured.m_vPoints;
    MovePoints(measured.m_vPoints, move);
    measured.ComputeBoundingBox();
    float Pm[3], Nm[3];
    const float zero[3] = {0, 0, 0};
    Apply(move.R, move.t, P, Pm);
    Apply(move.R, zero, N, Nm);

    // The progress below starts at 0; an earlier operation in this process
    // may have left the application's last progress at 0, which would make
    // the first report a repeat.
    CORVAApp::GetCurrent()->m_nLastProgress = -1;
    CORVARegiMatching matcher;
    float R[9], t[3];
    ASSERT_EQ(matcher.PreRegisterByAngles(&Jaw(), &measured, P, Pm, N, Nm, 12, 20.0f, 200, 20, 3, false, true, R, t),
              0);
    Motion found{};
    std::memcpy(found.R, R, sizeof R);
    std::memcpy(found.t, t, sizeof t);
    EXPECT_LT(WorstReturn(unmoved, measured.m_vPoints, found), 0.1f);
    std::string expected;
    for (int a = 0; a < 360; a += 30)
        expected += "Testing angle: " + std::to_string(a) + "\n";
    std::string angles;
    for (size_t at = capture.Text().find("Testing angle: "); at != std::string::npos;
         at = capture.Text().find("Testing angle: ", at + 1))
        angles += capture.Text().substr(at, capture.Text().find('\n', at) - at + 1);
    EXPECT_EQ(angles, expected);
    EXPECT_TRUE(capture.Contains("Best angle: 270, ncpt: ")) << capture.Text().substr(capture.Text().find("Best"), 40);
    const std::vector<int> progress = capture.services.status.Progress();
    ASSERT_GE(progress.size(), 12u);
    EXPECT_EQ(std::vector<int>(progress.end() - 12, progress.end()),
              (std::vector<int>{0, 91, 182, 273, 364, 455, 545, 636, 727, 818, 909, 1000}));
}

// On a plane every turn pairs every sample, so the first angle wins the tie;
// a single angle reports the end of the progress bar; a measured object
// without a sample gives -3 and the start transform.
TEST(CORVARegiMatching, AngleTiesSingleAngleAndNoSample)
{
    MonitorCapture capture;
    CObjTriMesh plane = TwoTriangleSquare(40.0f);
    CObjPtCloud patch;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            patch.AddPoint(CloudOf({{0.5f * i - 5.0f, 0.5f * j - 5.0f, 0.0f}}).m_vPoints[0]);
    patch.ComputeBoundingBox();
    const float P[3] = {0.3f, 0.2f, 0.0f};
    const float N[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    {
        CORVARegiMatching matcher;
        ASSERT_EQ(matcher.PreRegisterByAngles(&plane, &patch, P, P, N, N, 12, 20.0f, 200, 5, 3, false, true, R, t), 0);
        EXPECT_TRUE(capture.Contains("Best angle: 0, ncpt: ")) << capture.Text();
    }
    {
        capture.services.status.Progress();
        CORVARegiMatching matcher;
        ASSERT_EQ(matcher.PreRegisterByAngles(&plane, &patch, P, P, N, N, 1, 20.0f, 200, 5, 3, false, false, R, t), 0);
        EXPECT_EQ(capture.services.status.Progress().back(), 1000);
    }
    {
        CObjTriMesh empty;
        const float Pm[3] = {1.0f, 2.0f, 3.0f};
        const float Nm[3] = {1.0f, 0.0f, 0.0f};
        CORVARegiMatching matcher;
        EXPECT_EQ(matcher.PreRegisterByAngles(&plane, &empty, P, Pm, N, Nm, 12, 20.0f, 200, 5, 3, false, false, R, t),
                  -3);
        float moved[3];
        Apply(R, t, Pm, moved);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(moved[k], P[k], 1e-5f);
        float turned[3];
        const float zero[3] = {0, 0, 0};
        Apply(R, zero, Nm, turned);
        EXPECT_NEAR(turned[2], 1.0f, 1e-6f);
    }
}

// The parallel searches give the same transforms bit for bit on one thread
// and on sixteen, against a mesh and against a cloud.
TEST(CORVARegiMatching, SameResultOnOneAndSixteenThreads)
{
    MonitorCapture capture;
    const float axis[3] = {0.6f, 0.0f, 0.8f};
    const float shift[3] = {-0.2f, 0.3f, 0.1f};
    CObjPtCloud measured;
    CORVAMeshFunc().SampleSurfaceRandom(Jaw(), measured, 20000);
    MovePoints(measured.m_vPoints, MakeMotion(axis, 2.5f, JawCentre(), shift));
    measured.ComputeBoundingBox();
    CObjPtCloud nominalCloud = JawCloud();
    for (CORVAObject* nominal : {static_cast<CORVAObject*>(&Jaw()), static_cast<CORVAObject*>(&nominalCloud)}) {
        std::vector<std::vector<float>> results;
        for (int threads : {1, 16}) {
            omp_set_num_threads(threads);
            CObjPtCloud copy = nominal == &nominalCloud ? JawCloud() : CObjPtCloud();
            CORVAObject* target = nominal == &nominalCloud ? static_cast<CORVAObject*>(&copy) : nominal;
            CORVARegiMatching matcher;
            std::vector<float> T(14);
            float distance = 0.0f;
            int pairs = 0;
            EXPECT_EQ(matcher.BestFitRegistrationTwoLevels(target, {&measured}, 10.0f, 500, 60, 15, false, false,
                                                           T.data(), distance, pairs),
                      0);
            T[12] = distance;
            T[13] = static_cast<float>(pairs);
            results.push_back(T);
        }
        omp_set_num_threads(omp_get_num_procs());
        EXPECT_EQ(results[0], results[1]);
    }
}

namespace {

// The first object of the document with the name.
CORVAObject* Named(CORVADoc& doc, const std::string& name) { return doc.GetObjects().FindByName(name); }

template <class T>
T* AddNamed(CORVADoc& doc, T object, const std::string& name)
{
    auto* added = new T(std::move(object));
    added->SetName(name);
    doc.AddObject(nullptr, added, 0);
    return added;
}

}   // namespace

// Nominal objects of different kinds are refused before anything changes:
// the message, -3, the document and its last undo step as they were.
TEST(CORVARegiMatching, RegistrationRefusesMixedNominalKinds)
{
    orvena::test::ToolDocument td;
    CObjPtCloud* cloud = AddNamed(td.doc, JawCloud(), "NominalCloud");
    CObjTriMesh* mesh = AddNamed(td.doc, TwoTriangleSquare(5.0f), "NominalMesh");
    CObjPtCloud* measured = AddNamed(td.doc, JawCloud(), "Scan");
    const int count = td.doc.GetObjects().GetCount();
    td.services.ui.ExpectMessage("Incompatible nominal types");
    CORVARegiMatching matcher;
    EXPECT_EQ(matcher.Registration({cloud, mesh}, {measured}, {}, 5.0f, 500, 200, 15, 1), -3);
    ASSERT_EQ(td.services.ui.Messages().size(), 1u);
    EXPECT_EQ(td.services.ui.Messages()[0], "Incompatible nominal types");
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
    EXPECT_EQ(Named(td.doc, "Scan"), measured);
}

// A scan moved by 3° and 0.4 mm is replaced by a "Registrated" copy back on
// the nominal cloud, which keeps its normals and tags; the further object
// follows by the same transform, and Undo brings both replaced objects back.
TEST(CORVARegiMatching, RegistrationReplacesMeasuredAndFurtherObjects)
{
    orvena::test::ToolDocument td;
    const float axis[3] = {0.36f, 0.48f, 0.8f};
    const float shift[3] = {0.3f, -0.2f, 0.15f};
    const Motion move = MakeMotion(axis, 3.0f, JawCentre(), shift);
    CObjPtCloud nominalCloud = JawCloud();
    for (CORVAPt& p : nominalCloud.m_vPoints)
        p.tag = 5;
    CObjPtCloud* nominal = AddNamed(td.doc, nominalCloud, "Nominal");
    CObjPtCloud scan;
    CORVAMeshFunc().SampleSurfaceRandom(Jaw(), scan, 40000);
    const std::vector<CORVAPt> unmoved = scan.m_vPoints;
    MovePoints(scan.m_vPoints, move);
    scan.ComputeBoundingBox();
    CObjPtCloud* measured = AddNamed(td.doc, scan, "Scan");
    CObjPtCloud marker = CloudOf({{unmoved[0].x, unmoved[0].y, unmoved[0].z}});
    MovePoints(marker.m_vPoints, move);
    marker.ComputeBoundingBox();
    CObjPtCloud* further = AddNamed(td.doc, marker, "Marker");

    CORVARegiMatching matcher;
    ASSERT_EQ(matcher.Registration({nominal}, {measured}, {further}, 10.0f, 500, 200, 15, 1), 0);
    auto* copy = dynamic_cast<CObjPtCloud*>(Named(td.doc, "Scan"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, measured);
    EXPECT_EQ(copy->GetStatus(), "Registrated");
    Motion identity{};
    identity.R[0] = identity.R[4] = identity.R[8] = 1.0f;
    EXPECT_LT(WorstReturn(unmoved, copy->m_vPoints, identity), 0.05f);
    auto* movedMarker = dynamic_cast<CObjPtCloud*>(Named(td.doc, "Marker"));
    ASSERT_NE(movedMarker, nullptr);
    EXPECT_EQ(movedMarker->GetStatus(), "Registrated");
    EXPECT_LT(WorstReturn({unmoved[0]}, movedMarker->m_vPoints, identity), 0.05f);
    EXPECT_TRUE(SameBits(nominal->m_vPoints, nominalCloud.m_vPoints));

    td.doc.m_Undo.Undo();
    EXPECT_EQ(Named(td.doc, "Scan"), measured);
    EXPECT_EQ(Named(td.doc, "Marker"), further);
}

// No overlap: -3, nothing replaced, the last undo step still the user's.
TEST(CORVARegiMatching, FailedRegistrationChangesNothing)
{
    orvena::test::ToolDocument td;
    CObjTriMesh* nominal = AddNamed(td.doc, TwoTriangleSquare(5.0f), "Nominal");
    CObjPtCloud far = CloudOf({{0, 0, 50}, {1, 0, 50}, {0, 1, 50}, {1, 1, 50}, {2, 1, 50}});
    far.m_fAvgPointDistance = 1.0f;
    CObjPtCloud* measured = AddNamed(td.doc, far, "Far");
    td.doc.BeginUndoStep("Earlier");
    CObjPtCloud* earlier = AddNamed(td.doc, CloudOf({{9, 9, 9}}), "Earlier");
    td.doc.m_Undo.AddCreatedObjectId(earlier->GetId());
    const int count = td.doc.GetObjects().GetCount();
    CORVARegiMatching matcher;
    EXPECT_EQ(matcher.Registration({nominal}, {measured}, {}, 5.0f, 5, 200, 3, 2), -3);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), count);
    EXPECT_EQ(Named(td.doc, "Far"), measured);
    std::string label;
    td.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Earlier");
}

// Single-pick pre-registration: the jaw turned by 90° about the picked
// normal comes back as a "Pre-Registrated" copy, the progress ends at 0;
// measured objects of two kinds are refused with nothing changed.
TEST(CORVARegiMatching, PreRegisterSinglePick)
{
    orvena::test::ToolDocument td;
    const CObjTriMesh& jaw = Jaw();
    const CORVAPt& pick = jaw.m_vPoints[jaw.m_vPoints.size() / 3];
    const float P[3] = {pick.x, pick.y, pick.z};
    const float N[3] = {pick.nx, pick.ny, pick.nz};
    const float shift[3] = {5.0f, -3.0f, 2.0f};
    const Motion move = MakeMotion(N, 90.0f, P, shift);
    CObjTriMesh* nominal = AddNamed(td.doc, jaw, "Nominal");
    CObjTriMesh turned = jaw;
    MovePoints(turned.m_vPoints, move);
    turned.ComputeBoundingBox();
    CObjTriMesh* measured = AddNamed(td.doc, turned, "Scan");
    CObjPtCloud* cloud = AddNamed(td.doc, CloudOf({{1, 2, 3}}), "Cloud");
    float Pm[3], Nm[3];
    const float zero[3] = {0, 0, 0};
    Apply(move.R, move.t, P, Pm);
    Apply(move.R, zero, N, Nm);

    td.services.ui.ExpectMessage("Incompatible measured types");
    CORVARegiMatching matcher;
    EXPECT_EQ(matcher.PreRegisterSinglePick({nominal}, {measured, cloud}, P, Pm, N, Nm), -3);
    ASSERT_EQ(td.services.ui.Messages().size(), 1u);
    EXPECT_EQ(td.services.ui.Messages()[0], "Incompatible measured types");
    EXPECT_EQ(Named(td.doc, "Scan"), measured);

    ASSERT_EQ(matcher.PreRegisterSinglePick({nominal}, {measured}, P, Pm, N, Nm), 0);
    auto* copy = dynamic_cast<CObjTriMesh*>(Named(td.doc, "Scan"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStatus(), "Pre-Registrated");
    Motion identity{};
    identity.R[0] = identity.R[4] = identity.R[8] = 1.0f;
    EXPECT_LT(WorstReturn(jaw.m_vPoints, copy->m_vPoints, identity), 0.1f);
    EXPECT_EQ(td.services.status.Progress().back(), 0);
}

// Principal axes: the jaw turned by 40° and moved is laid back onto itself
// by its frame; a mesh of one vertex has none; only meshes are accepted, and
// each measured mesh is replaced by its "Pre-Registrated" copy.
TEST(CORVARegiMatching, PrincipalAxes)
{
    orvena::test::ToolDocument td;
    const float axis[3] = {0.0f, 0.6f, 0.8f};
    const float shift[3] = {4.0f, 1.0f, -2.0f};
    const Motion move = MakeMotion(axis, 40.0f, JawCentre(), shift);
    CObjTriMesh nominalMesh = Jaw();
    CObjTriMesh turned = Jaw();
    MovePoints(turned.m_vPoints, move);
    turned.ComputeBoundingBox();
    CORVARegiMatching matcher;
    Motion found{};
    ASSERT_EQ(matcher.ComputePrincipalAxesTransform(nominalMesh, turned, found.R, found.t), 0);
    EXPECT_LT(WorstReturn(Jaw().m_vPoints, turned.m_vPoints, found), 0.01f);

    CObjTriMesh lonely;
    lonely.m_vPoints.resize(1);
    float c[3], a1[3], a2[3], a3[3];
    EXPECT_EQ(matcher.ComputePrincipalFrame(lonely, c, a1, a2, a3), -1);

    CObjTriMesh* nominal = AddNamed(td.doc, Jaw(), "Nominal");
    CObjTriMesh* measured = AddNamed(td.doc, turned, "Scan");
    CObjPtCloud* cloud = AddNamed(td.doc, CloudOf({{1, 2, 3}}), "Cloud");
    EXPECT_EQ(matcher.PreRegisterByPrincipalAxes({nominal}, {measured, cloud}), -3);
    EXPECT_EQ(Named(td.doc, "Scan"), measured);
    ASSERT_EQ(matcher.PreRegisterByPrincipalAxes({nominal}, {measured}), 0);
    auto* copy = dynamic_cast<CObjTriMesh*>(Named(td.doc, "Scan"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStatus(), "Pre-Registrated");
    Motion identity{};
    identity.R[0] = identity.R[4] = identity.R[8] = 1.0f;
    EXPECT_LT(WorstReturn(Jaw().m_vPoints, copy->m_vPoints, identity), 0.01f);
}

// The transform-only and in-place forms: RegisterClouds hands out the last
// measured object's transform and changes nothing; RegisterCloudsInPlace
// moves the cloud itself; RegisterMultipleMeasured gives the angle tests'
// transform and PreRegisterMultipleInPlace moves the mesh itself.
TEST(CORVARegiMatching, TransformOnlyAndInPlaceForms)
{
    orvena::test::ToolDocument td;
    const float axis[3] = {0.36f, 0.48f, 0.8f};
    const float shift[3] = {0.3f, -0.2f, 0.15f};
    const Motion move = MakeMotion(axis, 3.0f, JawCentre(), shift);
    CObjPtCloud scan;
    CORVAMeshFunc().SampleSurfaceRandom(Jaw(), scan, 40000);
    const std::vector<CORVAPt> unmoved = scan.m_vPoints;
    MovePoints(scan.m_vPoints, move);
    scan.ComputeBoundingBox();
    const std::vector<CORVAPt> moved = scan.m_vPoints;
    {
        CORVARegiMatching matcher;
        Motion found{};
        float distance = -1.0f;
        int pairs = -1;
        ASSERT_EQ(matcher.RegisterClouds(&Jaw(), {&scan}, 10.0f, 500, 200, 15, 1, distance, pairs, found.R, found.t),
                  0);
        EXPECT_GT(pairs, 200);
        EXPECT_LT(WorstReturn(unmoved, scan.m_vPoints, found), 0.05f);
        EXPECT_TRUE(SameBits(scan.m_vPoints, moved));
    }
    {
        CORVARegiMatching matcher;
        ASSERT_EQ(matcher.RegisterCloudsInPlace(&Jaw(), {&scan}, 10.0f, 500, 200, 15, 2), 0);
        Motion identity{};
        identity.R[0] = identity.R[4] = identity.R[8] = 1.0f;
        EXPECT_LT(WorstReturn(unmoved, scan.m_vPoints, identity), 0.05f);
    }
    {
        const CObjTriMesh& jaw = Jaw();
        const CORVAPt& pick = jaw.m_vPoints[jaw.m_vPoints.size() / 3];
        const float P[3] = {pick.x, pick.y, pick.z};
        const float N[3] = {pick.nx, pick.ny, pick.nz};
        const float far[3] = {5.0f, -3.0f, 2.0f};
        const Motion turn = MakeMotion(N, 90.0f, P, far);
        CObjTriMesh turned = jaw;
        MovePoints(turned.m_vPoints, turn);
        turned.ComputeBoundingBox();
        float Pm[3], Nm[3];
        const float zero[3] = {0, 0, 0};
        Apply(turn.R, turn.t, P, Pm);
        Apply(turn.R, zero, N, Nm);
        CORVARegiMatching matcher;
        Motion found{};
        ASSERT_EQ(matcher.RegisterMultipleMeasured(&Jaw(), {&turned}, P, Pm, N, Nm, found.R, found.t), 0);
        EXPECT_LT(WorstReturn(jaw.m_vPoints, turned.m_vPoints, found), 0.1f);
        ASSERT_EQ(matcher.PreRegisterMultipleInPlace(&Jaw(), {&turned}, P, Pm, N, Nm), 0);
        Motion identity{};
        identity.R[0] = identity.R[4] = identity.R[8] = 1.0f;
        EXPECT_LT(WorstReturn(jaw.m_vPoints, turned.m_vPoints, identity), 0.1f);
    }
}

// A jaw scan moved by 30° and 5 mm: one pick pair, the single-pick
// pre-registration and the best fit with the inspection's settings bring it
// back within 0.01 mm RMS; its normals are its own, turned with it, and the
// nominal's are untouched.
TEST(CORVARegiMatching, PickThenBestFitReturnsAScanMovedFar)
{
    orvena::test::ToolDocument td;
    const float axis[3] = {0.6f, 0.0f, 0.8f};
    const float shift[3] = {5.0f, 0.0f, 0.0f};
    const Motion move = MakeMotion(axis, 30.0f, JawCentre(), shift);
    CObjTriMesh* nominal = AddNamed(td.doc, Jaw(), "Nominal");
    const std::vector<CORVAPt> nominalBefore = nominal->m_vPoints;
    CObjPtCloud scan;
    CORVAMeshFunc().SampleSurfaceRandom(Jaw(), scan, 40000);
    const std::vector<CORVAPt> unmoved = scan.m_vPoints;
    MovePoints(scan.m_vPoints, move);
    scan.ComputeBoundingBox();
    CObjPtCloud* measured = AddNamed(td.doc, scan, "Scan");
    const CORVAPt& pick = Jaw().m_vPoints[Jaw().m_vPoints.size() / 2];
    const float P[3] = {pick.x, pick.y, pick.z};
    const float N[3] = {pick.nx, pick.ny, pick.nz};
    float Pm[3], Nm[3];
    const float zero[3] = {0, 0, 0};
    Apply(move.R, move.t, P, Pm);
    Apply(move.R, zero, N, Nm);

    CORVARegiMatching matcher;
    ASSERT_EQ(matcher.PreRegisterSinglePick({nominal}, {measured}, P, Pm, N, Nm), 0);
    CORVAObject* preRegistered = Named(td.doc, "Scan");
    ASSERT_EQ(matcher.Registration({nominal}, {preRegistered}, {}, 10.0f, 500, 200, 15, 1), 0);
    auto* result = dynamic_cast<CObjPtCloud*>(Named(td.doc, "Scan"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Registrated");
    double sum = 0.0;
    float worstNormal = 0.0f;
    for (size_t i = 0; i < unmoved.size(); ++i) {
        const CORVAPt& a = unmoved[i];
        const CORVAPt& b = result->m_vPoints[i];
        sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
        worstNormal = std::max(worstNormal, std::fabs(a.nx * b.nx + a.ny * b.ny + a.nz * b.nz - 1.0f));
    }
    EXPECT_LT(std::sqrt(sum / static_cast<double>(unmoved.size())), 0.01);
    EXPECT_LT(worstNormal, 1e-3f);
    EXPECT_TRUE(SameBits(nominal->m_vPoints, nominalBefore));
}

// Indexed point clouds on both sides are registered through temporary
// copies: the measured one is replaced by an indexed "Registrated" copy, the
// nominal one is left as it was. With the show flag the measured objects are
// hidden during the run and visible again after it, also after a failure.
TEST(CORVARegiMatching, IndexedCloudsAndShowFlag)
{
    orvena::test::ToolDocument td;
    const float axis[3] = {0.36f, 0.48f, 0.8f};
    const float shift[3] = {0.3f, -0.2f, 0.15f};
    const Motion move = MakeMotion(axis, 3.0f, JawCentre(), shift);
    CObjPtCloud scan;
    CORVAMeshFunc().SampleSurfaceRandom(Jaw(), scan, 40000);
    const std::vector<CORVAPt> unmoved = scan.m_vPoints;
    MovePoints(scan.m_vPoints, move);
    scan.ComputeBoundingBox();
    auto* nominal = new CObjPointCloud(0, 1);
    CORVAEditFunc().ConvertPtCloudToPointCloud(JawCloud(), *nominal);
    nominal->ComputeBoundingBox();
    nominal->SetName("Nominal");
    td.doc.AddObject(nullptr, nominal, 0);
    auto* measured = new CObjPointCloud(0, 1);
    CORVAEditFunc().ConvertPtCloudToPointCloud(scan, *measured);
    measured->ComputeBoundingBox();
    measured->SetName("Scan");
    td.doc.AddObject(nullptr, measured, 0);

    CORVARegiMatching matcher;
    matcher.m_bShow = true;
    matcher.m_bLog = false;
    ASSERT_EQ(matcher.Registration({nominal}, {measured}, {}, 10.0f, 500, 200, 15, 1), 0);
    auto* copy = dynamic_cast<CObjPointCloud*>(Named(td.doc, "Scan"));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, measured);
    EXPECT_EQ(copy->GetStatus(), "Registrated");
    EXPECT_EQ(copy->GetVisible(), 1);
    ASSERT_EQ(copy->GetNumPoints(), static_cast<int>(unmoved.size()));
    float worst = 0.0f;
    for (int i = 0; i < copy->GetNumPoints(); ++i) {
        const CORVAPoint* p = copy->GetPoint(i);
        const CORVAPt& o = unmoved[static_cast<size_t>(i)];
        worst = std::max(worst, std::sqrt((p->x - o.x) * (p->x - o.x) + (p->y - o.y) * (p->y - o.y) +
                                          (p->z - o.z) * (p->z - o.z)));
    }
    EXPECT_LT(worst, 0.05f);
    EXPECT_EQ(Named(td.doc, "Nominal"), nominal);

    CObjTriMesh* square = AddNamed(td.doc, TwoTriangleSquare(5.0f), "Square");
    CObjPtCloud far = CloudOf({{0, 0, 50}, {1, 0, 50}, {0, 1, 50}, {1, 1, 50}, {2, 1, 50}});
    far.m_fAvgPointDistance = 1.0f;
    CObjPtCloud* lost = AddNamed(td.doc, far, "Far");
    EXPECT_EQ(matcher.Registration({square}, {lost}, {}, 5.0f, 5, 200, 3, 1), -3);
    EXPECT_EQ(lost->GetVisible(), 1);
    EXPECT_EQ(matcher.Registration({square}, {lost, nullptr}, {}, 5.0f, 5, 200, 3, 1), -3);
}

// Angles whose tests find no pairs leave the later tests where they belong:
// a patch beside the end of a rectangle pairs only once turned by 180° about
// the picked normal, and that turn is the result.
TEST(CORVARegiMatching, FailedAnglesDoNotShiftLaterOnes)
{
    MonitorCapture capture;
    CObjTriMesh rectangle;
    for (const auto& [x, y] : {std::pair{-30.0f, -10.0f}, {10.0f, -10.0f}, {10.0f, 10.0f}, {-30.0f, 10.0f}}) {
        CORVAPt p;
        p.x = x;
        p.y = y;
        p.nz = 1.0f;
        rectangle.m_vPoints.push_back(p);
    }
    rectangle.m_vTriangles.emplace_back(0, 1, 2);
    rectangle.m_vTriangles.emplace_back(0, 2, 3);
    rectangle.ComputeBoundingBox();
    CObjPtCloud patch;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            patch.AddPoint(CloudOf({{12.0f + 0.3f * static_cast<float>(i), -3.0f + 0.3f * static_cast<float>(j), 0.0f}})
                               .m_vPoints[0]);
    patch.ComputeBoundingBox();
    const float P[3] = {0.0f, 0.0f, 0.0f};
    const float N[3] = {0.0f, 0.0f, 1.0f};
    CORVARegiMatching matcher;
    Motion found{};
    ASSERT_EQ(matcher.PreRegisterByAngles(&rectangle, &patch, P, P, N, N, 12, 20.0f, 200, 5, 3, false, true, found.R,
                                          found.t),
              0);
    EXPECT_TRUE(capture.Contains("Best angle: 180, ncpt: 200\n")) << capture.Text().substr(capture.Text().find("Best"));
    const float far[3] = {15.0f, 1.0f, 0.0f};
    float out[3];
    Apply(found.R, found.t, far, out);
    EXPECT_NEAR(out[0], -15.0f, 1e-3f);
    EXPECT_NEAR(out[1], -1.0f, 1e-3f);
    EXPECT_NEAR(out[2], 0.0f, 1e-3f);
}
