// "Reduce Noise" and "Smooth General" on a document with scripted dialogs:
// presets, Cancel, the objects each takes, failures, "Keep old data" and one
// undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/SmootherTestSupport.h"
#include "mesh/dialogs/CEditReduceNoiseDlg.h"
#include "mesh/dialogs/CSmoothMetaDlg.h"
#include "mesh/resolution/CORVASmoother.h"
#include "mesh/resolution/NoiseCloudFixtures.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::Positions;
using orvena::test::SameBits;

// Walks the document's linked list from its first object and returns borrowed pointers in document
// order. Comparing two such vectors therefore checks identity and order at once: an object
// replaced by an equal copy shows up as a difference.
std::vector<CORVAObject*> ObjectsOf(const CORVADoc& doc)
{
    std::vector<CORVAObject*> objects;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        objects.push_back(o);
    return objects;
}

// A cloud of two points too far apart for any rough mesh.
std::unique_ptr<CObjPtCloud> SparseCloud()
{
    auto cloud = std::make_unique<CObjPtCloud>();
    cloud->AddPoint(orvena::test::MakePt(0, 0, 0, 0, 0, 1, 1000));
    cloud->AddPoint(orvena::test::MakePt(6, 0, 0, 0, 0, 1, 1000));
    // Computed after the last point is in, so the box spans both points, 6 apart in x.
    cloud->ComputeBoundingBox();
    return cloud;
}

// A sphere cloud with outward normals, for the general smoothing.
std::unique_ptr<CObjPtCloud> BallCloud()
{
    auto cloud = std::make_unique<CObjPtCloud>();
    orvena::test::AddSpherePoints(*cloud, 400, 3.0f, 0.05f, 9u);
    cloud->ComputeBoundingBox();
    return cloud;
}

// Gives each test its own document, made current for the test's lifetime, and a smoother whose
// monitor writes to the captured log. The keep-old-data setting belongs to the application and
// outlives a test, so the constructor saves it and the destructor puts it back.
class NoiseCommandTest : public ::testing::Test {
protected:
    NoiseCommandTest() : saved(CORVAApp::GetCurrent()->m_Settings.m_nKOD) { smoother.m_pMonitor = log.Monitor(); }
    ~NoiseCommandTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = saved; }

    // Hands the object over to the document: after release() the unique_ptr no longer frees it,
    // and the returned pointer is for looking at the object, not for deleting it. The name is set
    // so that a test can check that a result inherits it.
    template <class T>
    T* Add(std::unique_ptr<T> object, const std::string& name)
    {
        T* raw = object.release();
        doc.AddObject(nullptr, raw, 0);
        raw->SetName(name);
        return raw;
    }
    // Drops GetLabel's return value, so it suits tests that expect a step. Where no step may
    // exist, the tests check for the return value -1 instead.
    std::string UndoLabel() const
    {
        std::string label;
        doc.m_Undo.GetLabel(label);
        return label;
    }

    int saved;
    // The order of these members matters: services refers into log, and afx points at doc. Members
    // are destroyed in reverse, so the override ends before the document it names goes away.
    orvena::test::LogCapture log;
    orvena::platform::testing::TestServices& services = log.services;
    CORVADoc doc;
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    CORVASmoother smoother;
};

TEST_F(NoiseCommandTest, ReduceNoisePresetsTheDialogAndCancelChangesNothing)
{
    CObjPtCloud* cloud = Add(SparseCloud(), "Scan");
    // Both values of the setting are tried because the "Keep old data" box takes its preset from
    // it: ticked for 1, clear for 0.
    for (int kod : {0, 1}) {
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = kod;
        // The script has to be queued before the command runs. Its callback plays the user: it
        // inspects the fields, then returns false for Cancel or true for OK.
        services.ui.ExpectDialog(CEditReduceNoiseDlg::IDD, [&](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Reduce Noise");
            const std::pair<int, double> floats[] = {{CEditReduceNoiseDlg::IDC_ARTIFACT_SAMPLE_RADIUS, 0.2},
                                                     {CEditReduceNoiseDlg::IDC_MAX_DISTANCE, 0.08},
                                                     {CEditReduceNoiseDlg::IDC_CYLINDER_RADIUS, 0.05},
                                                     {CEditReduceNoiseDlg::IDC_CYLINDER_LENGTH, 0.15},
                                                     {CEditReduceNoiseDlg::IDC_SMOOTH_SAMPLE_RADIUS, 1.0},
                                                     {CEditReduceNoiseDlg::IDC_SEARCH_RADIUS, 3.0},
                                                     {CEditReduceNoiseDlg::IDC_LIMIT, 0.05},
                                                     {CEditReduceNoiseDlg::IDC_NORMAL_DIFFERENCE, 60.0}};
            // Both sides are narrowed to float first, since a value such as 0.2 differs between
            // float and double.
            for (const auto& [id, value] : floats)
                EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(id)), static_cast<float>(value)) << id;
            EXPECT_EQ(m.GetInt(CEditReduceNoiseDlg::IDC_ITERATIONS), 10);
            EXPECT_FALSE(m.GetBool(CEditReduceNoiseDlg::IDC_KEEP_NORMALS));
            EXPECT_FALSE(m.GetBool(CEditReduceNoiseDlg::IDC_KEEP_CONFIDENCE));
            EXPECT_EQ(m.GetBool(CEditReduceNoiseDlg::IDC_KEEP_OLD_DATA), kod == 1);
            return false;
        });
        smoother.OnReduceNoise({cloud});
        EXPECT_TRUE(services.ui.Done());
        // The same pointer alone in the list means that nothing was added and the cloud was not
        // swapped for a copy.
        EXPECT_EQ(ObjectsOf(doc), std::vector<CORVAObject*>{cloud});
        std::string label;
        // An index of -1 means there is no step to undo, so a cancelled command must not leave an
        // empty one behind.
        EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    }
}

TEST_F(NoiseCommandTest, TheNormalDifferenceIsTheDoubleCosineOfTheFloatProduct)
{
    CEditReduceNoiseDlg dlg;
    for (float degrees : {60.0f, 90.0f, 180.0f, 33.3f, 0.0f}) {
        dlg.m_fNormalDifference = degrees;
        // The product is formed in float and only then widened for the division and the cosine.
        // For 60 degrees that is about 188.4956 / 180 = 1.0472, with a cosine of about 0.5. Doing
        // the whole sum in one precision could change the last bits.
        const float expected = static_cast<float>(std::cos(static_cast<double>(degrees * 3.1415927f) / 180.0));
        const float got = dlg.GetNormalDifferenceCosine();
        // Compares bits, not values, so even 0.0 and -0.0 would count as different.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << degrees;
    }
    dlg.m_fNormalDifference = 90.0f;
    // The rounded pi leaves a tiny remainder at 90 degrees, so this check needs a tolerance.
    EXPECT_NEAR(dlg.GetNormalDifferenceCosine(), 0.0f, 1e-7f);
    dlg.m_fNormalDifference = 180.0f;
    EXPECT_FLOAT_EQ(dlg.GetNormalDifferenceCosine(), -1.0f);
}

TEST_F(NoiseCommandTest, ReduceNoiseDenoisesCloudsReportsAFailureAndUndoesInOneStep)
{
    for (bool keep : {false, true}) {
        // Each round starts from a fresh document, made current on top of the fixture's. The scope
        // is declared after the document so that it ends first.
        CORVADoc local;
        CORVAAfxObject::ScopedOverride scope{&local, nullptr, nullptr};
        auto* sparse = SparseCloud().release();
        local.AddObject(nullptr, sparse, 0);
        sparse->SetName("Sparse");
        auto* mesh = new CObjTriMesh(orvena::test::MakeCube());
        local.AddObject(nullptr, mesh, 0);
        auto* scan = new CObjPtCloud(orvena::test::MakeScanSphere());
        local.AddObject(nullptr, scan, 0);
        scan->SetName("Scan");
        // Copied before the command runs, to serve later both as the input of the expected result
        // and as the reference after Undo.
        const CObjPtCloud before = *scan;

        services.ui.ExpectDialog(CEditReduceNoiseDlg::IDD, [&](DialogModel& m) {
            m.Field(CEditReduceNoiseDlg::IDC_KEEP_OLD_DATA).flag = keep;
            return true;
        });
        // One message is expected for three objects: the sparse cloud fails, while the mesh is
        // passed over silently.
        services.ui.ExpectMessage("Error reducing noise");
        CORVASmoother command;
        // The failing cloud comes first, so a result for the scan also proves that one failure
        // does not end the command.
        command.OnReduceNoise({sparse, mesh, scan});
        EXPECT_TRUE(services.ui.Done()) << keep;

        std::string label;
        local.m_Undo.GetLabel(label);
        EXPECT_EQ(label, "Reduce Noise");
        const std::vector<CORVAObject*> after = ObjectsOf(local);
        // The scan's result takes its place (3 objects) or joins it (4). The failed cloud and the
        // mesh add nothing in either case.
        ASSERT_EQ(after.size(), keep ? 4u : 3u);
        EXPECT_EQ(after[0], sparse);
        EXPECT_EQ(after[1], mesh);
        // With the old data kept, the scan stays at index 2 and its result follows at index 3.
        // Otherwise the result itself sits at index 2, so back() finds it both ways.
        EXPECT_EQ(after[2] == scan, keep);
        auto* result = dynamic_cast<CObjPtCloud*>(after.back());
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result, scan);
        EXPECT_EQ(result->GetName(), "Scan");
        EXPECT_EQ(result->GetStatus(), "Denoised");

        // The result is the noise reduction with the presets.
        CObjPtCloud input = before, expected;
        CORVASmoother().ReduceNoise(input, 0.2f, 0.08f, 0, 0, 0.05f, 0.15f, 1.0f, 3.0f, 10, 0.05f,
                                    static_cast<float>(std::cos(static_cast<double>(60.0f * 3.1415927f) / 180.0)),
                                    expected);
        EXPECT_TRUE(SameBits(Positions(*result), Positions(expected)));
        EXPECT_LT(result->GetNumPoints(), orvena::test::ScanSphere::LayerPoints + 1);

        local.m_Undo.Undo();
        // One Undo must restore the same pointers in the same order. When the scan was replaced,
        // it has to have stayed alive outside the document for this to hold.
        EXPECT_EQ(ObjectsOf(local), (std::vector<CORVAObject*>{sparse, mesh, scan}));
        EXPECT_TRUE(SameBits(Positions(*scan), Positions(before)));
    }
}

TEST_F(NoiseCommandTest, SmoothGeneralEnablesTheMeshOptionsOnlyWithAMesh)
{
    CObjPtCloud* cloud = Add(BallCloud(), "Cloud");
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(orvena::test::MakeIcosphere(2, 3.0f)), "Ball");
    struct Row {
        std::vector<CORVAObject*> selection;
        bool meshOptions;
        // The two rows vary the selection and the setting together, so both presets of "Keep old
        // data" are covered as well.
        int kod;
    } rows[] = {{{cloud, mesh}, true, 1}, {{cloud}, false, 0}};
    for (const Row& row : rows) {
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = row.kod;
        services.ui.ExpectDialog(CSmoothMetaDlg::IDD, [&](DialogModel& m) {
            EXPECT_EQ(m.GetBool(CSmoothMetaDlg::IDC_KEEP_OLD_DATA), row.kod == 1);
            EXPECT_EQ(m.Title(), "Smoothing");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSmoothMetaDlg::IDC_SEARCH_RADIUS)), 3.0f);
            EXPECT_EQ(m.GetInt(CSmoothMetaDlg::IDC_ITERATIONS), 10);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CSmoothMetaDlg::IDC_LIMIT)), 0.05f);
            EXPECT_EQ(m.GetChoice(CSmoothMetaDlg::IDC_AVERAGE), CSmoothMetaDlg::Average);
            EXPECT_TRUE(m.GetBool(CSmoothMetaDlg::IDC_NON_SHRINKING));
            EXPECT_TRUE(m.GetBool(CSmoothMetaDlg::IDC_ALONG_NORMALS));
            EXPECT_FALSE(m.GetBool(CSmoothMetaDlg::IDC_TOPOLOGY_CHECK));
            EXPECT_EQ(m.GetChoice(CSmoothMetaDlg::IDC_RADIUS), CSmoothMetaDlg::EdgeNeighbours);
            // The topology check and the neighbour choice are enabled only if the selection holds
            // a mesh; moving along the normals stays available for a cloud alone.
            EXPECT_EQ(m.Field(CSmoothMetaDlg::IDC_TOPOLOGY_CHECK).enabled, row.meshOptions);
            EXPECT_EQ(m.Field(CSmoothMetaDlg::IDC_RADIUS).enabled, row.meshOptions);
            EXPECT_TRUE(m.Field(CSmoothMetaDlg::IDC_ALONG_NORMALS).enabled);
            return false;
        });
        smoother.OnSmoothGeneral(row.selection);
        EXPECT_TRUE(services.ui.Done());
        EXPECT_EQ(ObjectsOf(doc), (std::vector<CORVAObject*>{cloud, mesh}));
        std::string label;
        EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    }
}

TEST_F(NoiseCommandTest, SmoothGeneralSmoothsCloudsAndMeshesPassesOverOthersAndUndoes)
{
    // Fixes the preset of "Keep old data" to off, so the first run replaces its sources.
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    CObjPtCloud* cloud = Add(BallCloud(), "Cloud");
    CObjTriMesh noisy = orvena::test::MakeNoisySphere(10, 14, 3.0f, 0.2f);
    // The document gets a copy; noisy itself stays untouched as the input for the expected mesh.
    CObjTriMesh* mesh = Add(std::make_unique<CObjTriMesh>(noisy), "Ball");
    auto* plane = new CObjPlane(0);
    doc.AddObject(nullptr, plane, 0);
    const CObjPtCloud cloudBefore = *cloud;
    services.ui.ExpectDialog(CSmoothMetaDlg::IDD, [](DialogModel& m) {
        // Changes four answers and leaves the rest at their presets. The search radius of 3,
        // non-shrinking and along the normals therefore still apply in the expected calls below.
        m.Field(CSmoothMetaDlg::IDC_ITERATIONS).number = 3;
        m.Field(CSmoothMetaDlg::IDC_AVERAGE).choice = CSmoothMetaDlg::Median;
        m.Field(CSmoothMetaDlg::IDC_RADIUS).choice = CSmoothMetaDlg::RadiusNeighbours;
        m.Field(CSmoothMetaDlg::IDC_LIMIT).number = 0.1;
        return true;
    });
    smoother.OnSmoothGeneral({plane, cloud, mesh});
    EXPECT_TRUE(services.ui.Done());
    // The plane is neither cloud nor mesh, and it is skipped without a message.
    EXPECT_TRUE(services.ui.Messages().empty());
    EXPECT_EQ(UndoLabel(), "Smooth General");
    const std::vector<CORVAObject*> after = ObjectsOf(doc);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], plane);
    auto* smoothedCloud = dynamic_cast<CObjPtCloud*>(after[1]);
    auto* smoothedMesh = dynamic_cast<CObjTriMesh*>(after[2]);
    ASSERT_TRUE(smoothedCloud && smoothedMesh);
    EXPECT_EQ(smoothedCloud->GetName(), "Cloud");
    EXPECT_EQ(smoothedMesh->GetName(), "Ball");
    EXPECT_EQ(smoothedCloud->GetStatus(), "Smoothed");
    EXPECT_EQ(smoothedMesh->GetStatus(), "Smoothed");
    EXPECT_TRUE(orvena::test::CheckMesh(*smoothedMesh).closed) << orvena::test::CheckMesh(*smoothedMesh).Describe();

    // The results are the general smoothers with the dialog's answers: the
    // cloud by radius (3 x its spacing), the mesh by radius (3 x its mean
    // edge), both median, along the normals, non-shrinking.
    CObjPtCloud cloudIn = cloudBefore, cloudExpected;
    // The dialog's radius is a factor, not a length: the preset 3 is multiplied by this cloud's
    // own average point distance. The mesh below uses its average edge length in the same way.
    CORVASmoother().SmoothCloudGeneral(cloudIn, cloudExpected, 3.0f * cloudIn.GetAveragePointDistance(), 3, 0.1f, -1.0f,
                                       1, 1, 1);
    EXPECT_TRUE(SameBits(Positions(*smoothedCloud), Positions(cloudExpected)));
    CObjTriMesh meshIn = noisy, meshExpected;
    CORVASmoother().SmoothMeshGeneral(meshIn, meshExpected, 3.0f * meshIn.GetAverageEdgeLength(), 3, 0.1f, -1.0f, 1, 1,
                                      1, 0, 0);
    EXPECT_TRUE(SameBits(Positions(*smoothedMesh), Positions(meshExpected)));
    // Guards against a comparison that would also pass if neither side had moved a vertex.
    EXPECT_GT(orvena::test::MaxMove(smoothedMesh->m_vPoints, noisy.m_vPoints), 0.01f);

    doc.m_Undo.Undo();
    const std::vector<CORVAObject*> back = ObjectsOf(doc);
    ASSERT_EQ(back.size(), 3u);
    // Looks for the original pointers anywhere in the list, so this step does not fix their order.
    EXPECT_NE(std::find(back.begin(), back.end(), cloud), back.end());
    EXPECT_NE(std::find(back.begin(), back.end(), mesh), back.end());

    // With "Keep old data" the sources stay beside their results, and Undo
    // takes the results out again.
    services.ui.ExpectDialog(CSmoothMetaDlg::IDD, [](DialogModel& m) {
        // The setting is still 0 here, so the box has to be ticked by hand.
        m.Field(CSmoothMetaDlg::IDC_KEEP_OLD_DATA).flag = true;
        return true;
    });
    smoother.OnSmoothGeneral({cloud, mesh});
    EXPECT_TRUE(services.ui.Done());
    // Three objects plus one result for each of the two sources makes 5.
    EXPECT_EQ(ObjectsOf(doc).size(), 5u);
    doc.m_Undo.Undo();
    // Unlike the search after the first Undo, this compares the order too, against the list taken
    // just before the second run.
    EXPECT_EQ(ObjectsOf(doc), back);
}

}   // namespace
