// The range-scan pipeline through the dispatcher and the scripted user
// interface: eight synthetic stump scans (and eight of the jaw) with small
// pose errors are imported, matched into one cloud on the model (33146, which cannot be
// undone) and meshed into one mesh on the model whose largest border is its
// base (33147), or along the advancing front after Undo; a matching that
// fails after the scans were matched leaves them where they were; a cloud
// that cannot be meshed is reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/range/CQRXMainFixture.h"
#include "scanners/range/RangePipelineCommands.h"

namespace {

using orvena::test::RangeScan;
using orvena::test::RangeScanner;

CORVAApp& App() { return orvena::test::QRXApp(); }

class RangePipelineTest : public orvena::test::RangeScanCommandTest {
protected:
    explicit RangePipelineTest(const orvena::test::RangeScannerSetup& setup = orvena::test::StumpWithPoseErrors(11))
        : scanner(setup)
    {
        orvena::scanners::RegisterRangePipelineCommands();
        CORVASettings::QRXSettings& qrx = QRX();
        qrx.m_nSmoothVal = 2;
        qrx.m_nFastMatch = 0;
        qrx.m_nInterpol = 0;
        qrx.m_nMeshRes = 0;
        qrx.m_fEnlargeHoles = 0.3f;
    }

    // The eight scans written as ".3d" files and imported through the dialog.
    std::vector<CORVAObject*> ImportEightScans()
    {
        std::vector<std::filesystem::path> files;
        int index = 0;
        const std::vector<RangeScan> taken = scanner.ScanAll();
        for (const RangeScan& scan : taken)
            files.push_back(RangeScanner::Write3D(scan, folder.Path(), "scan" + std::to_string(index++)));
        // The matching keeps the first scan in place, pose error and all: the
        // result lies in that scan's reported frame.
        const CORVAScanTransform truth(taken.front().truth.R, taken.front().truth.T);
        const CORVAScanTransform reported(taken.front().reported.R, taken.front().reported.T);
        toModel = truth.After(reported.Inverse());
        log.services.ui.ExpectOpenFiles(files);
        CQRXMain main;
        main.m_pDoc = &doc;
        main.ImportScans();
        std::vector<CORVAObject*> scans = WithStatus("Imported");
        EXPECT_EQ(scans.size(), 8u);
        return scans;
    }

    // Mean and largest distance to the model's surface of the points at or
    // above `fromZ`, taken from the first scan's reported frame into the true one.
    struct Distances {
        double mean = 0.0;
        float largest = 0.0f;
        float lowest = 1e9f;
    };
    Distances DistancesToModel(std::vector<CORVAPt> points, float fromZ = -1e9f)
    {
        CObjTriMesh& model = const_cast<CObjTriMesh&>(scanner.Model());
        CORVAMeshGrid* grid = model.GetMeshGrid(1.0f);
        Distances result;
        int counted = 0;
        for (CORVAPt& p : points) {
            toModel.Apply(p);
            result.lowest = std::min(result.lowest, p.z);
            if (p.z < fromZ)
                continue;
            float s = 0, t = 0, d = 2.0f;
            int location = 0;
            const float at[3] = {p.x, p.y, p.z};
            grid->FindNearestTriangle(at, 2.0f, s, t, d, location, false);
            result.mean += d;
            result.largest = std::max(result.largest, d);
            ++counted;
        }
        result.mean /= std::max(counted, 1);
        return result;
    }

    // The mesh's border loops, and the one of most points.
    struct Borders {
        std::vector<std::unique_ptr<CObjPtCloud>> loops;
        CObjPtCloud* largest = nullptr;
    };
    static Borders BordersOf(CObjTriMesh& mesh)
    {
        std::vector<CObjPtCloud*> found;
        CORVAMeshFunc().GetMeshBoundaries(mesh, found, -1);
        Borders borders;
        for (CObjPtCloud* loop : found) {
            borders.loops.emplace_back(loop);
            if (!borders.largest || loop->GetNumPoints() > borders.largest->GetNumPoints())
                borders.largest = loop;
        }
        return borders;
    }

    float LowestZ(const CObjPtCloud& loop) const
    {
        float lowest = 1e9f;
        for (CORVAPt p : loop.m_vPoints) {
            toModel.Apply(p);
            lowest = std::min(lowest, p.z);
        }
        return lowest;
    }

    RangeScanner scanner;
    CORVAScanTransform toModel;
};

TEST_F(RangePipelineTest, MatchesAndMeshesEightScansOntoTheModel)
{
    App().m_Settings.m_QRX.m_fMergeRad = 0.22f;
    std::vector<CORVAObject*> scans = ImportEightScans();
    ASSERT_EQ(scans.size(), 8u);

    Run(orvena::scanners::cmd::MatchAndMergeRangeScans, scans);
    ASSERT_EQ(Count(), 1);
    const std::vector<CORVAObject*> matched = WithStatus("Matched");
    ASSERT_EQ(matched.size(), 1u);
    auto* cloud = dynamic_cast<CObjPtCloud*>(matched.front());
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetName(), "scan0");
    EXPECT_GT(cloud->GetNumPoints(), 1000);
    // Smoothing level 2 moves a point by at most 0.2 mm (round the stump's
    // shoulder); on the whole the cloud lies on the model.
    const Distances cloudDistances = DistancesToModel(cloud->m_vPoints);
    EXPECT_LT(cloudDistances.mean, 0.03);
    EXPECT_LT(cloudDistances.largest, 0.2f + 0.03f);
    // The scans are gone for good, from the selection too: nothing to undo.
    EXPECT_TRUE(doc.m_Selection1.empty());
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    EXPECT_TRUE(log.Contains("Matching: "));
    EXPECT_EQ(log.services.status.Texts(0).back(), "Ready");
    EXPECT_TRUE(log.services.ui.Done());

    Run(orvena::scanners::cmd::MeshRangeClouds, {cloud});
    const std::vector<CORVAObject*> meshed = WithStatus("Meshed");
    ASSERT_EQ(meshed.size(), 1u);
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshed.front());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetDisplayMode(), 12);
    EXPECT_GT(mesh->GetNumTriangles(), 1000);
    // Above the stump's foot at z = 12 the mesh follows the cloud; below it
    // only the surface's continuation reaches out, within the projection
    // radius of "High" (2.8 times the spacing).
    const Distances meshDistances = DistancesToModel(mesh->m_vPoints, 12.0f);
    EXPECT_LT(meshDistances.mean, 0.05);
    EXPECT_LT(meshDistances.largest, 0.2f + 0.05f);
    EXPECT_GT(meshDistances.lowest, 12.0f - 2.8f * cloud->GetAveragePointDistance());
    // The cloud went into the undo step.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Meshing");
    EXPECT_TRUE(log.Contains("Meshing: "));

    // The largest border runs round the stump's foot at z = 12.
    const Borders borders = BordersOf(*mesh);
    ASSERT_NE(borders.largest, nullptr);
    float highest = -1e9f;
    for (const CORVAPt& p : borders.largest->m_vPoints)
        highest = std::max(highest, p.z);
    EXPECT_LT(highest, 12.6f);

    // Undo brings the cloud back; the advancing front meshes it as well.
    doc.m_Undo.Undo();
    ASSERT_EQ(WithStatus("Matched").size(), 1u);
    ASSERT_TRUE(WithStatus("Meshed").empty());
    App().m_Settings.m_QRX.m_nInterpol = 1;
    Run(orvena::scanners::cmd::MeshRangeClouds, {cloud});
    const std::vector<CORVAObject*> interpolated = WithStatus("Meshed");
    ASSERT_EQ(interpolated.size(), 1u);
    auto* frontMesh = dynamic_cast<CObjTriMesh*>(interpolated.front());
    ASSERT_NE(frontMesh, nullptr);
    EXPECT_GT(frontMesh->GetNumTriangles(), 1000);
    // Its vertices are the cloud's points.
    EXPECT_LT(DistancesToModel(frontMesh->m_vPoints).largest, 0.2f + 0.03f);
    EXPECT_TRUE(log.services.ui.Done());
}

// The synthetic jaw: eight scans with pose errors become one mesh on the jaw
// whose largest border runs round its base.
class RangePipelineJawTest : public RangePipelineTest {
protected:
    RangePipelineJawTest() : RangePipelineTest(JawSetup()) {}

    static orvena::test::RangeScannerSetup JawSetup()
    {
        orvena::test::RangeScannerSetup setup = orvena::test::StumpWithPoseErrors(5);
        setup.model = orvena::test::RangeModel::Jaw;
        setup.width = 240;
        setup.height = 180;
        return setup;
    }
};

TEST_F(RangePipelineJawTest, EightJawScansMatchAndMeshOntoTheJaw)
{
    App().m_Settings.m_QRX.m_fMergeRad = 0.24f;
    std::vector<CORVAObject*> scans = ImportEightScans();
    ASSERT_EQ(scans.size(), 8u);
    Run(orvena::scanners::cmd::MatchAndMergeRangeScans, scans);
    const std::vector<CORVAObject*> matched = WithStatus("Matched");
    ASSERT_EQ(matched.size(), 1u);
    auto* cloud = dynamic_cast<CObjPtCloud*>(matched.front());
    ASSERT_NE(cloud, nullptr);
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    const Distances cloudDistances = DistancesToModel(cloud->m_vPoints);
    EXPECT_LT(cloudDistances.mean, 0.03);

    Run(orvena::scanners::cmd::MeshRangeClouds, {cloud});
    const std::vector<CORVAObject*> meshed = WithStatus("Meshed");
    ASSERT_EQ(meshed.size(), 1u);
    auto* mesh = dynamic_cast<CObjTriMesh*>(meshed.front());
    ASSERT_NE(mesh, nullptr);
    float lowest = 1e9f;
    for (CORVAPt p : mesh->m_vPoints) {
        toModel.Apply(p);
        lowest = std::min(lowest, p.z);
    }
    const float base = lowest + 2.8f * cloud->GetAveragePointDistance();
    const Distances meshDistances = DistancesToModel(mesh->m_vPoints, base);
    EXPECT_LT(meshDistances.mean, 0.05);

    const Borders borders = BordersOf(*mesh);
    ASSERT_NE(borders.largest, nullptr);
    // The border that reaches lowest is the largest, and it runs round the
    // whole arch: the lower edge of what the eight views saw of the walls.
    const auto lowestLoop =
        std::min_element(borders.loops.begin(), borders.loops.end(),
                         [this](const auto& a, const auto& b) { return LowestZ(*a) < LowestZ(*b); });
    EXPECT_EQ(lowestLoop->get(), borders.largest);
    borders.largest->ComputeBoundingBox();
    mesh->ComputeBoundingBox();
    float loopBox[6], meshBox[6];
    borders.largest->GetBoundingBox(loopBox[0], loopBox[1], loopBox[2], loopBox[3], loopBox[4], loopBox[5]);
    mesh->GetBoundingBox(meshBox[0], meshBox[1], meshBox[2], meshBox[3], meshBox[4], meshBox[5]);
    EXPECT_GT(loopBox[1] - loopBox[0], 0.9f * (meshBox[1] - meshBox[0]));
    EXPECT_GT(loopBox[3] - loopBox[2], 0.9f * (meshBox[3] - meshBox[2]));
}

TEST_F(RangePipelineTest, AFailedMatchingLeavesTheScansWhereTheyWere)
{
    App().m_Settings.m_QRX.m_fMergeRad = 0.22f;
    std::vector<CORVAObject*> scans = ImportEightScans();
    ASSERT_EQ(scans.size(), 8u);
    // Weight 0 everywhere: the matching succeeds, the merge makes no point.
    std::vector<std::vector<CORVAPt>> before;
    for (CORVAObject* object : scans) {
        auto* cloud = dynamic_cast<CObjPtCloud*>(object);
        for (CORVAPt& p : cloud->m_vPoints)
            p.tag = 0;
        before.push_back(cloud->m_vPoints);
    }
    log.services.ui.ExpectMessage("Error matching objects");
    Run(orvena::scanners::cmd::MatchAndMergeRangeScans, scans);
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_TRUE(log.Contains("Quality of matching"));
    EXPECT_EQ(Count(), 8);
    EXPECT_TRUE(WithStatus("Matched").empty());
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    EXPECT_FALSE(log.Contains("Matching: "));
    for (size_t j = 0; j < scans.size(); ++j) {
        const auto* cloud = dynamic_cast<CObjPtCloud*>(scans[j]);
        ASSERT_EQ(cloud->m_vPoints.size(), before[j].size());
        float shift = 0.0f;
        for (size_t i = 0; i < before[j].size(); ++i)
            shift = std::max({shift, std::fabs(cloud->m_vPoints[i].x - before[j][i].x),
                              std::fabs(cloud->m_vPoints[i].y - before[j][i].y),
                              std::fabs(cloud->m_vPoints[i].z - before[j][i].z)});
        EXPECT_LT(shift, 1e-4f) << "scan " << j;
    }
}

TEST_F(RangePipelineTest, ACloudThatCannotBeMeshedIsReported)
{
    CObjPtCloud tiny;
    CORVAPt p;
    p.nz = 1.0f;
    tiny.AddPoint(p);
    tiny.m_bHasNormals = 1;
    tiny.ComputeBoundingBox();
    CObjPtCloud* added = Add(std::move(tiny), "Tiny");
    log.services.ui.ExpectMessage("Error meshing Object Tiny");
    Run(orvena::scanners::cmd::MeshRangeClouds, {added});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(WithStatus("Meshed").empty());
}

}   // namespace
