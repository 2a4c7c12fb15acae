// The alignment of in-ear scans: bands of one cone-shaped canal, shifted
// along the scan direction, placed back by lines along that direction (one
// scan, a series with a failing member, and the series from the scanner's
// files through the preprocessing), the normal test of the pairs, and the
// best fit of two scans.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "scanners/ScannerCommandTest.h"
#include "scanners/intraoral/CORVAInEarAlign.h"
#include "scanners/intraoral/CORVAInEarFunc.h"
#include "scanners/intraoral/InEarCommands.h"
#include "support/InEarScans.h"
#include "support/IntraoralScanFiles.h"
#include "support/MeshFingerprint.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::scanners::cmd;
using orvena::test::InEarSeries;

constexpr float Tolerance = 0.05f;
constexpr float AxisUp[3] = {0.0f, 0.0f, 1.0f};

void Shift(CObjTriMesh& mesh, float dx, float dy, float dz)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x += dx;
        p.y += dy;
        p.z += dz;
    }
    mesh.ComputeBoundingBox();
}

// The largest distance between corresponding vertices.
float LargestOffset(const CObjTriMesh& a, const CObjTriMesh& b)
{
    EXPECT_EQ(a.GetNumPoints(), b.GetNumPoints());
    float worst = 0.0f;
    for (size_t k = 0; k < a.m_vPoints.size() && k < b.m_vPoints.size(); ++k) {
        const CORVAPt &p = a.m_vPoints[k], &q = b.m_vPoints[k];
        worst = std::max(worst, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
    }
    return worst;
}

// The scanner command test with views: the line direction of "Align
// InEar-Scan" is the active view's.
class InEarAlignTest : public orvena::test::ScannerCommandTest {
protected:
    InEarAlignTest()
    {
        orvena::scanners::RegisterInEarCommands();
        doc.SetViewSet(&views);
        const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, eye[3] = {0, 0, 1};
        views.Main().SetViewAxes(right, up, eye);
    }
    ~InEarAlignTest() override { doc.SetViewSet(nullptr); }

    std::vector<CORVAObject*> All() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }

    CObjTriMesh* Named(const std::string& name) const
    {
        for (CORVAObject* o : All())
            if (o->GetName() == name)
                return dynamic_cast<CObjTriMesh*>(o);
        return nullptr;
    }

    // The true band of scan k of the series: heights 3k - 9 to 3k - 1.
    CObjTriMesh Band(int k) const { return series.CanalBand(3.0f * k - 9.0f, 3.0f * k - 1.0f); }

    orvena::test::TestViewSet views;
    InEarSeries series;
};

TEST_F(InEarAlignTest, AScanMovesAlongItsDirectionOntoTheReference)
{
    CObjTriMesh reference = Band(0), truth = Band(1), scan = Band(1);
    Shift(scan, 0.0f, 0.0f, 0.4f);
    CORVAInEarAlign align;
    CObjTriMesh moved, framed;
    ASSERT_EQ(align.AlignToReferences(scan, {&reference}, 500, AxisUp, moved, false), 0);
    EXPECT_LT(LargestOffset(moved, truth), Tolerance);
    EXPECT_TRUE(log.Text().find("500 Rays along 0.00000/0.00000/1.00000: ") != std::string::npos);

    // Frame only: the copy stays where the scan is and carries the move.
    ASSERT_EQ(align.AlignToReferences(scan, {&reference}, 500, AxisUp, framed, true), 0);
    EXPECT_EQ(LargestOffset(framed, scan), 0.0f);
    float R[9], t[3];
    framed.GetFrameRotation(R);
    framed.GetFrameTranslation(t);
    EXPECT_NEAR(t[2], -0.4f, Tolerance);
    EXPECT_NEAR(std::hypot(t[0], t[1]), 0.0f, Tolerance);
    EXPECT_EQ(R[0], 1.0f);
    EXPECT_EQ(R[4], 1.0f);
}

// A plane z = 0 and two samples above it: the one whose normal is turned 40
// degrees from the plane's pairs, the one turned 50 degrees does not.
TEST_F(InEarAlignTest, ASampleTurnedMoreThanFortyFiveDegreesIsNotPaired)
{
    CObjTriMesh plane = orvena::test::MakeGrid(10, 10);
    Shift(plane, -5.0f, -5.0f, 0.0f);
    plane.UpdateNormals(false);
    plane.GetMeshGrid(0.5f);
    ASSERT_GT(plane.m_vTriangles[0].nz, 0.99f);
    CObjPtCloud samples, scanPairs, referencePairs;
    for (const float degrees : {40.0f, 50.0f}) {
        const float a = degrees * 3.14159265f / 180.0f;
        const float p[3] = {degrees / 50.0f, 0.3f, 2.0f}, n[3] = {std::sin(a), 0.0f, std::cos(a)};
        samples.AddPoint(CORVAPt::At(p, 0, n));
    }
    CORVAInEarAlign align;
    align.CastSampleRays(samples, plane, scanPairs, referencePairs, AxisUp);
    ASSERT_EQ(scanPairs.GetNumPoints(), 1);
    EXPECT_EQ(scanPairs.m_vPoints[0].x, samples.m_vPoints[0].x);
    EXPECT_NEAR(referencePairs.m_vPoints[0].z, 0.0f, 1e-6f);
    EXPECT_NEAR(referencePairs.m_vPoints[0].x, 0.8f, 1e-6f);
}

TEST_F(InEarAlignTest, AlignInEarScanReplacesTheScanOrReportsTheFailure)
{
    CObjTriMesh* reference = Add(Band(0), "reference");
    CObjTriMesh shifted = Band(1);
    Shift(shifted, 0.0f, 0.0f, -0.3f);
    CObjTriMesh* scan = Add(shifted, "scan");
    scan->SetDisplayMode(3);
    // One other mesh: the second stage takes it without asking.
    Run(cmd::AlignInEarScan, {scan});
    CObjTriMesh* aligned = Named("scan");
    ASSERT_NE(aligned, nullptr);
    ASSERT_NE(aligned, scan);
    EXPECT_EQ(aligned->GetStatus(), "Aligned");
    EXPECT_EQ(aligned->GetDisplayMode(), 3);
    EXPECT_LT(LargestOffset(*aligned, Band(1)), Tolerance);
    EXPECT_EQ(All().size(), 2u);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Align InEar-Scan");

    // Far to the side no line meets the reference: a message, no change.
    CObjTriMesh aside = Band(1);
    Shift(aside, 40.0f, 0.0f, 0.0f);
    CObjTriMesh* far = Add(aside, "far");
    doc.m_Undo.BeginStep("before");
    log.services.ui.ExpectMessage("Error aligning far");
    RunSecondStage(cmd::AlignInEarScan, {far}, {reference});
    EXPECT_EQ(Named("far"), far);
    EXPECT_EQ(All().size(), 3u);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "before");
    EXPECT_TRUE(log.services.ui.Done());
}

// Four scans with pose errors along the axis, the third far off to the side:
// the fourth is aligned onto the copy of the second, the third leaves, the
// first stays as it was.
TEST_F(InEarAlignTest, TheSeriesGoesOnPastAScanThatFails)
{
    const float errors[4] = {0.0f, 0.4f, -0.3f, 0.5f};
    std::vector<CORVAObject*> selection;
    for (int k = 0; k < 4; ++k) {
        CObjTriMesh scan = Band(k);
        Shift(scan, k == 2 ? 40.0f : 0.0f, 0.0f, errors[k]);
        CObjTriMesh* added = Add(scan, "scan" + std::to_string(k));
        added->SetViewDirection(AxisUp);
        added->SetMosaicIndex(10 + k);
        selection.push_back(added);
    }
    Run(cmd::MetaAlignInEarScans, selection);
    EXPECT_TRUE(log.Text().find("Error aligning scan2\n") != std::string::npos);
    const auto all = All();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], selection[0]);
    EXPECT_EQ(LargestOffset(*dynamic_cast<CObjTriMesh*>(selection[0]), Band(0)), 0.0f);
    EXPECT_EQ(Named("scan2"), nullptr);
    for (const int k : {1, 3}) {
        CObjTriMesh* copy = Named("scan" + std::to_string(k));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, selection[static_cast<size_t>(k)]);
        EXPECT_EQ(copy->GetStatus(), "Aligned");
        EXPECT_EQ(copy->GetMosaicIndex(), 10 + k);
        EXPECT_LT(LargestOffset(*copy, Band(k)), Tolerance) << k;
    }
    // Undo puts the three scans back and takes the copies out.
    doc.m_Undo.Undo();
    EXPECT_EQ(All().size(), 4u);
    EXPECT_EQ(Named("scan2"), selection[2]);
}

TEST_F(InEarAlignTest, ASeriesOfOneScanChangesNothing)
{
    CObjTriMesh* only = Add(Band(0), "only");
    doc.m_Undo.BeginStep("before");
    Run(cmd::MetaAlignInEarScans, {only});
    ASSERT_EQ(All().size(), 1u);
    EXPECT_EQ(All()[0], only);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "before");
}

// The scanner's files with pose errors along the axis, read, preprocessed
// and aligned in series, land within 0.05 mm of their true place.
TEST_F(InEarAlignTest, ScansFromFilesAlignInSeriesOntoTheirTrueFrames)
{
    orvena::test::ScanFileFolder folder;
    CORVAInEarFunc func;
    func.m_pDoc = &doc;
    std::vector<CORVAObject*> scans;
    for (int k = 0; k < series.Count(); ++k) {
        const std::string name = "scan" + std::to_string(k);
        scans.push_back(
            func.ImportInEarScanObject(folder.Write(name + ".3d", orvena::test::InEarScanBytes(series.Options(k)))
                                           .string(),
                                       name, false));
        ASSERT_NE(scans.back(), nullptr);
    }
    log.services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](auto& m) {
        m.SetBool(orvena::platform::dlg::KeepOldDataCheck, false);
        return true;
    });
    Run(cmd::PreprocessInEar, scans);
    std::vector<CORVAObject*> bands = All();
    ASSERT_EQ(bands.size(), scans.size());
    Run(cmd::MetaAlignInEarScans, bands);
    // Every vertex should lie on the canal at the height its radius gives.
    // The smoothing narrows the rings a little (about 0.005 mm here, 0.03 mm
    // in height), alike in every band: each band's mean height error is
    // measured against the first's.
    std::vector<float> mean, spread;
    for (int k = 0; k < series.Count(); ++k) {
        const CObjTriMesh* band = Named("scan" + std::to_string(k));
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->GetStatus(), k == 0 ? "Preprocessed" : "Aligned");
        float sum = 0.0f, low = 1e9f, high = -1e9f;
        for (const CORVAPt& p : band->m_vPoints) {
            const float error = p.z - series.HeightAt(std::hypot(p.x, p.y));
            sum += error;
            low = std::min(low, error);
            high = std::max(high, error);
        }
        mean.push_back(sum / static_cast<float>(band->GetNumPoints()));
        spread.push_back(high - low);
    }
    for (int k = 0; k < series.Count(); ++k) {
        EXPECT_NEAR(mean[static_cast<size_t>(k)], mean[0], Tolerance) << k;
        EXPECT_LT(spread[static_cast<size_t>(k)], Tolerance) << k;
    }
    EXPECT_NEAR(mean[0], 0.0f, Tolerance);
}

// The preprocessing, the series and the best fit give the same meshes on
// one thread and on sixteen.
TEST_F(InEarAlignTest, OneAndSixteenThreadsGiveTheSameScans)
{
    orvena::test::ScanFileFolder folder;
    const std::string bytes[2] = {orvena::test::InEarScanBytes(series.Options(0)),
                                  orvena::test::InEarScanBytes(series.Options(1))};
    const int threads = omp_get_max_threads();
    std::vector<uint64_t> prints[2];
    for (int run = 0; run < 2; ++run) {
        omp_set_num_threads(run == 0 ? 1 : 16);
        const std::string suffix = run == 0 ? "_0" : "_1";
        CORVAInEarFunc func;
        func.m_pDoc = &doc;
        std::vector<CORVAObject*> scans;
        for (int k = 0; k < 2; ++k) {
            const std::string name = "scan" + std::to_string(k) + suffix;
            scans.push_back(func.ImportInEarScanObject(folder.Write(name + ".3d", bytes[k]).string(), name, false));
        }
        log.services.ui.ExpectDialog(orvena::platform::dlg::KeepOldDataTemplate, [](auto& m) {
            m.SetBool(orvena::platform::dlg::KeepOldDataCheck, false);
            return true;
        });
        Run(cmd::PreprocessInEar, scans);
        Run(cmd::MetaAlignInEarScans, {Named("scan0" + suffix), Named("scan1" + suffix)});
        Run(cmd::BestFitMatchingInEar, {Named("scan0" + suffix), Named("scan1" + suffix)});
        for (int k = 0; k < 2; ++k) {
            const CObjTriMesh* matched = Named("scan" + std::to_string(k) + suffix);
            ASSERT_NE(matched, nullptr);
            EXPECT_EQ(matched->GetStatus(), "Matched");
            prints[run].push_back(orvena::test::MeshFingerprint::Of(*matched));
        }
    }
    omp_set_num_threads(threads);
    EXPECT_EQ(prints[0], prints[1]);
}

// Two elliptic bands, the second shifted in all three axes: the best fit
// holds the first and brings the second back.
TEST_F(InEarAlignTest, TheBestFitBringsTwoShiftedScansTogether)
{
    CObjTriMesh first = series.CanalBand(-9.0f, -1.0f, 1.15f, 0.9f);
    CObjTriMesh second = series.CanalBand(-6.0f, 2.0f, 1.15f, 0.9f), truth = second;
    Shift(second, 0.3f, -0.2f, 0.4f);
    CObjTriMesh* a = Add(first, "a");
    CObjTriMesh* b = Add(second, "b");
    Run(cmd::BestFitMatchingInEar, {a, b});
    ASSERT_EQ(All().size(), 2u);
    CObjTriMesh* matchedA = Named("a");
    CObjTriMesh* matchedB = Named("b");
    ASSERT_TRUE(matchedA && matchedB);
    EXPECT_EQ(matchedB->GetStatus(), "Matched");
    EXPECT_LT(LargestOffset(*matchedA, first), Tolerance);
    EXPECT_LT(LargestOffset(*matchedB, truth), Tolerance);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Matching");

    // One scan cannot be matched: nothing changes, the undo step stays.
    Run(cmd::BestFitMatchingInEar, {matchedA});
    EXPECT_EQ(All().size(), 2u);
    EXPECT_EQ(Named("a"), matchedA);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Matching");
}

}   // namespace
