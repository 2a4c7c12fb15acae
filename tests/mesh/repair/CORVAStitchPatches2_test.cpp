// The patch stitcher: a flat sheet with a round opening and three scan
// patches that overlap its border, stitched with stand-ins of the
// out-of-core matching and merge; the steps' marks and weights on small
// clouds; the same result on 1 and 16 threads; the failures; and the command
// "Stich Patches" with its undo step and Escape.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVAStitchPatches2.h"
#include "mesh/repair/OutOfCoreMerging.h"
#include "mesh/repair/StitchDialogs.h"
#include "mesh/repair/StitchSheet.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "support/MeshShapes.h"
#include "support/MonitorCapture.h"

namespace {

using namespace orvena::test;
using namespace orvena::test::stitch;
using orvena::platform::DialogModel;

constexpr float PatchSpacing = 0.4f;
constexpr float PatchRadius = 4.2f;
constexpr float PatchOffset = 1.5f;   // of the patch centres from the hole's centre

// A disc of points in the sheet's plane, normals +z, full weight.
CObjPtCloud PatchAt(float cx, float cy, float z = 0.0f)
{
    CObjPtCloud patch;
    const int n = static_cast<int>(PatchRadius / PatchSpacing);
    for (int j = -n; j <= n; ++j)
        for (int i = -n; i <= n; ++i) {
            const float x = i * PatchSpacing, y = j * PatchSpacing;
            if (x * x + y * y > PatchRadius * PatchRadius)
                continue;
            const float p[3] = {cx + x, cy + y, z}, normal[3] = {0.0f, 0.0f, 1.0f};
            patch.AddPoint(CORVAPt::At(p, 1000, normal));
        }
    patch.m_bHasNormals = 1;
    patch.ComputeBoundingBox();
    return patch;
}

std::vector<CObjPtCloud> ThreePatches(float dz = 0.0f)
{
    std::vector<CObjPtCloud> patches;
    for (int k = 0; k < 3; ++k) {
        const double a = 2.0 * std::numbers::pi * k / 3.0;
        patches.push_back(
            PatchAt(PatchOffset * static_cast<float>(std::cos(a)), PatchOffset * static_cast<float>(std::sin(a)), dz));
    }
    return patches;
}

// What the stand-ins saw.
struct ModuleLog {
    std::vector<int> matchedListSizes;
    std::vector<int> mergedListSizes;
    std::vector<float> mergeRadii;
    std::vector<int> smoothing;
    std::vector<int> splitLimits;
    std::vector<bool> logging;
    std::vector<int> mergedWeights;   // every input tag of the merge
};

// Matching: the clouds are already aligned. Merge: the points of all clouds,
// heavier weights first, space-sampled at the merge radius (each sample the
// mean of the points it absorbs), full weight out.
orvena::mesh::OutOfCoreMerging StandIns(ModuleLog& log, int matchResult = 0, int mergeResult = 0)
{
    orvena::mesh::OutOfCoreMerging m;
    m.matching = [&log, matchResult](std::vector<CObjPtCloud*>& clouds) {
        log.matchedListSizes.push_back(static_cast<int>(clouds.size()));
        return clouds.size() < 2 ? 1 : matchResult;
    };
    m.merge = [&log, mergeResult](std::vector<CObjPtCloud*>& clouds, CObjPtCloud& out, float radius, int smooth) {
        log.mergedListSizes.push_back(static_cast<int>(clouds.size()));
        log.mergeRadii.push_back(radius);
        log.smoothing.push_back(smooth);
        log.splitLimits.push_back(CORVAApp::GetCurrent()->m_Settings.m_WU.m_nSplitLimit);
        log.logging.push_back(GetMonitor()->m_bLogging);
        if (mergeResult != 0)
            return mergeResult;
        CObjPtCloud all;
        for (CObjPtCloud* cloud : clouds)
            for (const CORVAPt& p : cloud->m_vPoints) {
                log.mergedWeights.push_back(p.tag);
                all.AddPoint(p);
            }
        std::stable_sort(all.m_vPoints.begin(), all.m_vPoints.end(),
                         [](const CORVAPt& a, const CORVAPt& b) { return a.tag > b.tag; });
        all.ComputeBoundingBox();
        CORVAPtCloudFunc().SpaceSample(all, out, radius, CORVAPtCloudFunc::PositionMean, CORVAPtCloudFunc::NormalMean);
        for (CORVAPt& p : out.m_vPoints)
            p.tag = 1000;
        out.m_bHasNormals = 1;
        out.ComputeBoundingBox();
        return 0;
    };
    return m;
}

class StitchPatchesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = orvena::mesh::SetOutOfCoreMerging(StandIns(module));
        auto& wu = CORVAApp::GetCurrent()->m_Settings.m_WU;
        savedWU = wu;
        wu.m_fMergeRad = 0.44f;   // merges at 0.4 mm
        wu.m_nSmoothVal = 2;
        wu.m_nSplitLimit = -1;
    }
    void TearDown() override
    {
        orvena::mesh::SetOutOfCoreMerging(std::move(previous));
        CORVAApp::GetCurrent()->m_Settings.m_WU = savedWU;
    }

    std::vector<CObjPtCloud*> Pointers(std::vector<CObjPtCloud>& clouds)
    {
        std::vector<CObjPtCloud*> out;
        for (CObjPtCloud& c : clouds)
            out.push_back(&c);
        return out;
    }

    MonitorCapture capture;
    ModuleLog module;
    orvena::mesh::OutOfCoreMerging previous;
    CORVASettings::WUSettings savedWU;
};

TEST_F(StitchPatchesTest, ThreeOverlappingPatchesCloseTheOpening)
{
    CObjTriMesh mesh = SheetWithOpening();
    const CObjTriMesh before = mesh;
    std::vector<CObjPtCloud> patches = ThreePatches();
    const std::vector<CObjPtCloud> patchesBefore = patches;
    CObjTriMesh out;
    CORVAStitchPatches2 stitcher;
    ASSERT_EQ(stitcher.StitchPatches(mesh, Pointers(patches), 1.5f, 3.0f, out), 0);

    const MeshCheck check = CheckMesh(out);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented) << check.Describe();
    // The only border left is the sheet's rim; the filling lies in the plane.
    for (const auto& [a, b] : BorderEdges(out)) {
        EXPECT_TRUE(OnRim(out.m_vPoints[a]) && OnRim(out.m_vPoints[b]))
            << out.m_vPoints[a].x << " " << out.m_vPoints[a].y;
    }
    for (const CORVAPt& p : out.m_vPoints)
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    EXPECT_GT(out.GetNumTriangles(), before.GetNumTriangles());

    // [S, 3 copies] matched once and merged once with the strip samples, at
    // MergeRad / 1.1 and SmoothVal, split limit 0 and logging off for the call.
    EXPECT_EQ(module.matchedListSizes, std::vector<int>{4});
    EXPECT_EQ(module.mergedListSizes, std::vector<int>{4});
    ASSERT_EQ(module.mergeRadii.size(), 1u);
    EXPECT_FLOAT_EQ(module.mergeRadii[0], 0.44f / 1.1f);
    EXPECT_EQ(module.smoothing, std::vector<int>{2});
    EXPECT_EQ(module.splitLimits, std::vector<int>{0});
    EXPECT_EQ(module.logging, std::vector<bool>{false});
    EXPECT_EQ(CORVAApp::GetCurrent()->m_Settings.m_WU.m_nSplitLimit, -1);
    EXPECT_TRUE(GetMonitor()->m_bLogging);
    // Weights in per mille, some of them reduced near the cut.
    bool reduced = false;
    for (const int w : module.mergedWeights) {
        EXPECT_GE(w, 0);
        EXPECT_LE(w, 1000);
        reduced = reduced || w < 1000;
    }
    EXPECT_TRUE(reduced);

    // The inputs are as they were (the run works on copies; triangle tags restored).
    ASSERT_EQ(mesh.GetNumTriangles(), before.GetNumTriangles());
    for (int t = 0; t < mesh.GetNumTriangles(); ++t)
        EXPECT_EQ(mesh.m_vTriangles[t].tag, before.m_vTriangles[t].tag);
    for (size_t k = 0; k < patches.size(); ++k)
        ASSERT_EQ(patches[k].GetNumPoints(), patchesBefore[k].GetNumPoints());
    EXPECT_FLOAT_EQ(stitcher.m_fSampleDistance, PatchSpacing);

    // Every step logged its time, in order.
    std::vector<std::string> labels;
    for (const auto& stage : stitcher.m_vStageTimes)
        labels.push_back(stage.label);
    const std::vector<std::string> expected{"Edges + mesh sampling",
                                            "Matching",
                                            "Cloud grids",
                                            "Inner transition curve",
                                            "Segmenting mesh",
                                            "Edges for segmented mesh",
                                            "Outer transition curve",
                                            "Segmenting patches",
                                            "Post matching",
                                            "Smoothing transition",
                                            "Meshing"};
    EXPECT_EQ(labels, expected);
    EXPECT_TRUE(capture.Contains("Current total runtime: "));
    EXPECT_TRUE(capture.Contains("Total stitching: "));
}

// Progress in per mille at the fixed stages, the mesher's half after them.
TEST_F(StitchPatchesTest, ReportsProgressAtItsStagesAndGivesTheMesherTheSecondHalf)
{
    CObjTriMesh mesh = SheetWithOpening();
    std::vector<CObjPtCloud> patches = ThreePatches();
    CObjTriMesh out;
    ASSERT_EQ(CORVAStitchPatches2().StitchPatches(mesh, Pointers(patches), 1.5f, 3.0f, out), 0);
    const std::vector<int> progress = capture.services.status.Progress();
    const std::vector<int> stages{50, 100, 150, 200, 250, 300, 350, 450, 500};
    ASSERT_GT(progress.size(), stages.size());
    EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + stages.size()), stages);
    for (size_t i = stages.size(); i < progress.size(); ++i) {
        EXPECT_GE(progress[i], 500);
        EXPECT_LE(progress[i], 1000);
    }
}

// The grid loop and the trimming's seed loop give the same mesh on 1 and
// 16 threads.
TEST_F(StitchPatchesTest, TheResultIsTheSameOnOneAndSixteenThreads)
{
    const int threads = omp_get_max_threads();
    std::vector<CObjTriMesh> results;
    for (const int n : {1, 16}) {
        omp_set_num_threads(n);
        CObjTriMesh mesh = SheetWithOpening();
        std::vector<CObjPtCloud> patches = ThreePatches();
        CObjTriMesh out;
        EXPECT_EQ(CORVAStitchPatches2().StitchPatches(mesh, Pointers(patches), 1.5f, 3.0f, out), 0);
        results.push_back(out);
    }
    omp_set_num_threads(threads);
    ASSERT_EQ(results[0].GetNumPoints(), results[1].GetNumPoints());
    ASSERT_EQ(results[0].GetNumTriangles(), results[1].GetNumTriangles());
    for (int i = 0; i < results[0].GetNumPoints(); ++i) {
        EXPECT_EQ(results[0].m_vPoints[i].x, results[1].m_vPoints[i].x);
        EXPECT_EQ(results[0].m_vPoints[i].y, results[1].m_vPoints[i].y);
    }
    for (int t = 0; t < results[0].GetNumTriangles(); ++t) {
        EXPECT_EQ(results[0].m_vTriangles[t].i0, results[1].m_vTriangles[t].i0);
        EXPECT_EQ(results[0].m_vTriangles[t].i1, results[1].m_vTriangles[t].i1);
        EXPECT_EQ(results[0].m_vTriangles[t].i2, results[1].m_vTriangles[t].i2);
    }
}

// A border nowhere near a patch: nothing is cut, every patch point is
// trimmed away, and the result is the mesh again.
TEST_F(StitchPatchesTest, PatchesFarFromTheBorderLeaveTheMeshAsItIs)
{
    CObjTriMesh mesh = SheetWithOpening();
    std::vector<CObjPtCloud> patches = ThreePatches(50.0f);
    CObjTriMesh out;
    ASSERT_EQ(CORVAStitchPatches2().StitchPatches(mesh, Pointers(patches), 1.5f, 3.0f, out), 0);
    EXPECT_EQ(out.GetNumTriangles(), mesh.GetNumTriangles());
    EXPECT_EQ(out.GetNumPoints(), mesh.GetNumPoints());
    // Only the strip's samples (none) reached the merge.
    EXPECT_TRUE(module.mergedWeights.empty());
}

// The trimming on two rows of points across the inner curve I (at x = -0.5)
// and the outer curve O (at x = 0, farther from the opening): the points
// within the overlap radius of O that are near I too keep a weight scaled by
// their distance from I; the rest grows from them and from the other points
// near O, across the band to the opening's side, up to the gap at x = 2.5;
// beyond it every point goes.
TEST_F(StitchPatchesTest, TrimPatchKeepsWhatConnectsToTheOuterCurveAndScalesTheWeightsNearTheInner)
{
    const std::vector<float> xs{-2.5f, -2.0f, -1.5f, -1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 4.5f, 5.0f};
    CObjPtCloud copy;
    const float normal[3] = {0, 0, 1};
    for (const float y : {0.0f, 0.5f})
        for (const float x : xs) {
            const float p[3] = {x, y, 0};
            copy.AddPoint(CORVAPt::At(p, 800, normal));
        }
    copy.ComputeBoundingBox();
    CObjPtCloud inner, outer, samples;
    const float i0[3] = {-0.5f, 0, 0}, o0[3] = {0, 0, 0};
    inner.AddPoint(CORVAPt::At(i0));
    outer.AddPoint(CORVAPt::At(o0));
    inner.ComputeBoundingBox();
    outer.ComputeBoundingBox();

    CORVAStitchPatches2 stitcher;
    stitcher.m_fOverlapRadius = 1.0f;
    ASSERT_EQ(stitcher.TrimPatch(0, copy, inner, outer, samples), 0);
    std::vector<std::tuple<float, float, int>> kept;
    for (const CORVAPt& p : copy.m_vPoints)
        kept.emplace_back(p.x, p.y, p.tag);
    // Scaled: 800 x the distance from I, for the points within 1 of both.
    const std::map<std::pair<float, float>, int> scaled{{{-1.0f, 0.0f}, 400}, {{-0.5f, 0.0f}, 0},
                                                        {{0.0f, 0.0f}, 400},  {{0.5f, 0.0f}, 800},
                                                        {{-0.5f, 0.5f}, 400}, {{0.0f, 0.5f}, 565}};
    std::vector<std::tuple<float, float, int>> expected;
    for (const float y : {0.0f, 0.5f})
        for (const float x : xs) {
            if (x > 2.5f)
                continue;
            const auto it = scaled.find({x, y});
            expected.emplace_back(x, y, it == scaled.end() ? 800 : it->second);
        }
    EXPECT_EQ(kept, expected);
    float box[6];
    copy.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_FLOAT_EQ(box[0], -2.5f);
    EXPECT_FLOAT_EQ(box[1], 2.5f);
}

// The cut: triangles with a corner within the overlap radius of the inner
// curve go into the strip, whose samples weigh 1000 beyond that radius and
// less nearer; the mesh keeps its triangle tags.
TEST_F(StitchPatchesTest, CutMeshAtCurveSplitsTheMeshAndWeighsTheStripSamples)
{
    CObjTriMesh mesh = MakeSquareGrid(20, 10.0f);
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = 7;
    CObjPtCloud inner;
    const float p[3] = {0, 0, 0};
    inner.AddPoint(CORVAPt::At(p));
    inner.ComputeBoundingBox();
    CORVAStitchPatches2 stitcher;
    stitcher.m_fOverlapRadius = 1.0f;
    stitcher.m_fSampleDistance = 0.2f;
    CObjPtCloud strip;
    CObjTriMesh kept, cut;
    ASSERT_EQ(stitcher.CutMeshAtCurve(mesh, inner, strip, kept, cut), 0);
    EXPECT_EQ(kept.GetNumTriangles() + cut.GetNumTriangles(), mesh.GetNumTriangles());
    EXPECT_GT(cut.GetNumTriangles(), 0);
    for (const CORVAMeshTri& t : kept.m_vTriangles)
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& v = kept.m_vPoints[t.Corner(k)];
            EXPECT_GT(std::hypot(v.x, v.y), 1.0f);
        }
    for (const CORVAMeshTri& t : mesh.m_vTriangles)
        EXPECT_EQ(t.tag, 7);
    ASSERT_GT(strip.GetNumPoints(), 0);
    for (const CORVAPt& s : strip.m_vPoints) {
        const float d = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        if (d > 1.0f)
            EXPECT_EQ(s.tag, 1000);
        else
            EXPECT_EQ(s.tag, static_cast<int>(d * 1000.0f / 1.0f));
    }
}

// Each failure gives -1 with the progress back at 0.
TEST_F(StitchPatchesTest, FailuresReturnMinusOneAndResetTheProgress)
{
    struct Case {
        const char* what;
        int patches;   // how many of the three patches
        int matchResult;
        int mergeResult;
        bool tinyPatch;   // a patch of one point
        bool installed;
    };
    const Case cases[] = {{"no patch", 0, 0, 0, false, true},
                          {"matching fails", 3, 1, 0, false, true},
                          {"merge fails", 3, 0, 1, false, true},
                          {"one-point patch", 3, 0, 0, true, true},
                          {"module missing", 3, 0, 0, false, false}};
    for (const Case& c : cases) {
        ModuleLog log;
        orvena::mesh::SetOutOfCoreMerging(c.installed ? StandIns(log, c.matchResult, c.mergeResult)
                                                      : orvena::mesh::OutOfCoreMerging{});
        CObjTriMesh mesh = SheetWithOpening();
        std::vector<CObjPtCloud> patches = ThreePatches();
        patches.resize(c.patches);
        if (c.tinyPatch)
            patches[1].m_vPoints.resize(1);
        CObjTriMesh out;
        EXPECT_EQ(CORVAStitchPatches2().StitchPatches(mesh, Pointers(patches), 1.5f, 3.0f, out), -1) << c.what;
        EXPECT_EQ(capture.services.status.Progress().back(), 0) << c.what;
    }
    EXPECT_TRUE(capture.Contains("Out-of-core matching: not installed"));
}

// ---- the command ----

class StitchPatchesCommandTest : public StitchPatchesTest {
protected:
    void SetUp() override
    {
        StitchPatchesTest::SetUp();
        mesh = new CObjTriMesh(SheetWithOpening());
        mesh->SetName("Jaw");
        mesh->SetDisplayMode(3);
        doc.AddObject(nullptr, mesh, 0);
        std::vector<CObjPtCloud> clouds = ThreePatches();
        for (CObjPtCloud& c : clouds) {
            auto* patch = new CObjPtCloud(c);
            doc.AddObject(nullptr, patch, 0);
            patches.push_back(patch);
        }
    }

    void Run()
    {
        CORVAStitchPatches2 stitcher;
        stitcher.m_pDoc = &doc;
        stitcher.OnStitchPatches(mesh, std::vector<CORVAObject*>(patches.begin(), patches.end()));
    }

    void ExpectDialog(bool ok, bool keep)
    {
        const float edge = mesh->GetAverageEdgeLength();
        capture.services.ui.ExpectDialog(CStitchPatchDlg::IDD, [=](DialogModel& m) {
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CStitchPatchDlg::IDC_OVERLAP_RADIUS)), 3.0f * edge);
            EXPECT_EQ(m.GetFloat(CStitchPatchDlg::IDC_SAMPLE_RADIUS), -1.0);
            EXPECT_EQ(m.GetFloat(CStitchPatchDlg::IDC_FILTER_RADIUS), -1.0);
            EXPECT_EQ(m.GetFloat(CStitchPatchDlg::IDC_MESHING_RADIUS), 3.0);
            EXPECT_FALSE(m.GetBool(CStitchPatchDlg::IDC_KEEP));
            // The sample and filter radii are not read.
            m.SetFloat(CStitchPatchDlg::IDC_SAMPLE_RADIUS, 55.0);
            m.SetFloat(CStitchPatchDlg::IDC_FILTER_RADIUS, 0.0);
            m.SetBool(CStitchPatchDlg::IDC_KEEP, keep);
            return ok;
        });
    }

    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CObjTriMesh* mesh = nullptr;
    std::vector<CObjPtCloud*> patches;
};

// Without "Keep old data" the mesh and the patches go into the undo step,
// the patches hidden; Undo brings them back (the patches still hidden).
TEST_F(StitchPatchesCommandTest, ReplacesTheMeshAndPatchesByTheStitchedMeshInOneUndoStep)
{
    ExpectDialog(true, false);
    Run();
    EXPECT_TRUE(capture.services.ui.Done());
    ASSERT_EQ(doc.m_Objects.GetCount(), 1);
    auto* result = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetName(), "Jaw");
    EXPECT_EQ(result->GetStatus(), "Stitched");
    EXPECT_EQ(result->GetDisplayMode(), 3);
    EXPECT_TRUE(CheckMesh(*result).oriented);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Stich Patches");
    EXPECT_EQ(capture.services.status.Progress().back(), 0);
    const std::vector<std::string> texts = capture.services.status.Texts(0);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Stiching patches...");
    EXPECT_EQ(texts.back(), "Ready");

    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.FindById(result->GetId()), nullptr);
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
    for (CObjPtCloud* patch : patches) {
        EXPECT_EQ(doc.m_Objects.FindById(patch->GetId()), patch);
        EXPECT_EQ(patch->GetVisible(), 0);
    }
}

TEST_F(StitchPatchesCommandTest, KeepOldDataKeepsTheInputsAndCancelChangesNothing)
{
    ExpectDialog(false, false);
    Run();
    EXPECT_EQ(doc.m_Objects.GetCount(), 4);
    ExpectDialog(true, true);
    Run();
    EXPECT_TRUE(capture.services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 5);
    for (CObjPtCloud* patch : patches)
        EXPECT_EQ(patch->GetVisible(), 1);
}

TEST_F(StitchPatchesCommandTest, FailureShowsItsMessageAndEscapeEndsQuietly)
{
    // The merge fails: the message, and nothing added.
    ModuleLog failing;
    orvena::mesh::SetOutOfCoreMerging(StandIns(failing, 0, 1));
    ExpectDialog(true, false);
    capture.services.ui.ExpectMessage("Stitching failed!");
    Run();
    EXPECT_TRUE(capture.services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 4);

    // Escape at the third progress step: no message, nothing added or taken out.
    orvena::mesh::SetOutOfCoreMerging(StandIns(module));
    ExpectDialog(true, false);
    capture.services.status.EscapeAtCall(capture.services.status.ProgressCalls() + 3);
    Run();
    EXPECT_TRUE(capture.services.ui.Done());
    EXPECT_EQ(doc.m_Objects.GetCount(), 4);
    EXPECT_EQ(doc.m_Objects.FindById(mesh->GetId()), mesh);
    EXPECT_EQ(capture.services.status.Progress().back(), 0);
    for (CObjPtCloud* patch : patches)
        EXPECT_EQ(patch->GetVisible(), 1);
}

}   // namespace
