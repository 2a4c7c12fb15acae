// The cloud meshing commands and Patch Mesh through the scripted user
// interface: their dialogs with the presets, Cancel, the results with Undo,
// a cloud that fails among others, and Escape during the patch.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CloudMeshingTestSupport.h"
#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "mesh/meshing/CMeshMetaDlg.h"
#include "mesh/meshing/CMeshOrgDlg.h"
#include "mesh/meshing/CORVAMeshing.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"
#include "support/PointSets.h"

namespace {

using orvena::platform::DialogModel;
using orvena::test::CheckMesh;
namespace dlg = orvena::platform::dlg;

// Runs the meshing commands against test services that answer their dialogs and record their
// messages and status output. A test first queues the dialogs and messages it expects, in the
// order in which the commands will ask for them, and only then calls the command. A dialog handler
// checks or changes the fields and returns true to accept or false to cancel; a null handler
// accepts the presets. Afterwards Done() tells whether the script was used up, and the document,
// the undo label and the status records show the result. The patch tests build on the same fixture
// and add a scene of a grid with samples beside it.
CObjPtCloud* SphereCloud(int n, float radius, bool normals)
{
    return new CObjPtCloud(orvena::test::SphereSamples(n, radius, normals));
}

CObjPtCloud* LonelyPoint() { return new CObjPtCloud(orvena::test::LonelyPoint()); }

class CloudMeshingCommandTest : public ::testing::Test {
protected:
    // m_nKOD belongs to the application object, which outlives the fixture, and the preset test
    // overwrites it. The value found here is put back in the destructor, so a test that fails or
    // returns early cannot change the presets that later tests see.
    CloudMeshingCommandTest() : savedKod(CORVAApp::GetCurrent()->m_Settings.m_nKOD) {}
    ~CloudMeshingCommandTest() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = savedKod; }

    // Hands back the pointer it was given, so that a test can create, name and enter a cloud in
    // one expression and still pass it to a command. The tests do not delete it afterwards; it is
    // left to the document.
    CObjPtCloud* Add(CObjPtCloud* cloud, const std::string& name)
    {
        cloud->SetName(name);
        doc.AddObject(nullptr, cloud, 0);
        return cloud;
    }
    // Filters the document's object list by dynamic type and keeps its order. The result is a
    // snapshot of plain pointers: after a command or Undo it has to be fetched again, as the tests
    // do.
    std::vector<CObjTriMesh*> Meshes()
    {
        std::vector<CObjTriMesh*> meshes;
        for (CORVAObject* object = doc.GetObjects().GetFirst(); object; object = object->GetNext())
            if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
                meshes.push_back(mesh);
        return meshes;
    }
    // The string starts empty and GetLabel fills it, so "" stands for no labelled step to undo.
    // That is how the failure test recognises that no command left a result behind.
    std::string UndoLabel()
    {
        std::string label;
        doc.m_Undo.GetLabel(label);
        return label;
    }
    // The state a cancelled command must leave: the objects, the earlier
    // step, no status text.
    void ExpectUntouched(int objects)
    {
        EXPECT_EQ(doc.GetObjects().GetCount(), objects);
        // Holds only if the test called BeginUndoStep("Earlier") before the command. A command
        // that opened its own step before its dialog was accepted would show up here by another
        // label.
        EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Earlier");
        EXPECT_TRUE(services.status.Texts(0).empty());
    }

    // Members are built in the order of their declaration and destroyed in reverse, so the
    // services exist before the document and are still there while it is torn down.
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Has to stay below doc, whose address it takes: it then ends before the document is
    // destroyed. The commands get no document as an argument.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    // Being declared last, it is initialised after the services, the document and the override.
    int savedKod;
};

// ---- Cancel and the presets ----------------------------------------------------------------

TEST_F(CloudMeshingCommandTest, EveryDialogShowsItsPresetsAndCancelChangesNothing)
{
    CObjPtCloud* cloud = Add(SphereCloud(400, 5.0f, false), "Scan");
    doc.BeginUndoStep("Earlier");
    // Both values are tried because the "Keep old data" box follows the setting: 0 leaves it off,
    // 1 ticks it. The setting is written before the mesher is created and before a dialog opens.
    for (const int kod : {0, 1}) {
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = kod;
        services.ui.ExpectDialog(CMeshOrgDlg::IDD, [kod](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Mesh Cloud");
            EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_SEARCH_RADIUS), 4.0);
            EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_MAX_ANGLE), 120.0);
            EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_RELATIVE_RADIUS), -1.0);
            EXPECT_FALSE(m.GetBool(CMeshOrgDlg::IDC_LIMITED_RADIUS));
            EXPECT_FALSE(m.GetBool(CMeshOrgDlg::IDC_POSTPROCESSING));
            EXPECT_EQ(m.GetBool(CMeshOrgDlg::IDC_KEEP_OLD_DATA), kod == 1);
            return false;
        });
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [kod](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Interpolate Cloud");
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "Search Radius:");
            // The blanks after the unit are part of the expected text, so trimming the literal
            // makes the comparison fail.
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "mm              ");
            // 0.6 has no exact binary form: as a float widened to double it is about 0.60000002,
            // which differs from the double 0.6. The value is therefore narrowed again and
            // compared as float. Presets such as 4.0 and 120.0 are exact and can be compared
            // directly.
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 0.6f);
            EXPECT_EQ(m.GetBool(dlg::SingleParamKeepOldData), kod == 1);
            return false;
        });
        services.ui.ExpectDialog(CMeshMetaDlg::IDD, [kod](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Mesh Cloud");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CMeshMetaDlg::IDC_SAMPLE_RADIUS)), 1.0f);
            EXPECT_EQ(m.GetInt(CMeshMetaDlg::IDC_SMOOTHING), 1);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CMeshMetaDlg::IDC_TOLERANCE)), 0.005f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CMeshMetaDlg::IDC_MAX_HOLE_SIZE)), 7.0f);
            EXPECT_EQ(m.GetInt(CMeshMetaDlg::IDC_SPLIT_LIMIT), 1000);
            EXPECT_EQ(m.GetBool(CMeshMetaDlg::IDC_KEEP_OLD_DATA), kod == 1);
            return false;
        });
        // One mesher runs the three commands in turn, in the order in which their dialogs were
        // queued, so a cancelled command must not disturb the presets of the next.
        CORVAMeshing meshing;
        meshing.OnMeshCloud({cloud});
        meshing.OnInterpolateCloud({cloud});
        meshing.OnMeshCloudMeta({cloud});
        EXPECT_TRUE(services.ui.Done());
        ExpectUntouched(1);
    }
}

// A smoothing level outside 0 to 3 that comes back from the user interface
// is refused: the command ends as on Cancel.
TEST_F(CloudMeshingCommandTest, MeshCloudMetaRefusesASmoothingLevelOutOfRange)
{
    CObjPtCloud* cloud = Add(SphereCloud(400, 5.0f, false), "Scan");
    doc.BeginUndoStep("Earlier");
    // 4 and -1 are the nearest values beyond the two ends of the range. The handler returns true,
    // so it is the level and not a Cancel that ends the command, and no message is queued for it.
    for (const int level : {4, -1}) {
        services.ui.ExpectDialog(CMeshMetaDlg::IDD, [level](DialogModel& m) {
            m.SetInt(CMeshMetaDlg::IDC_SMOOTHING, level);
            return true;
        });
        CORVAMeshing().OnMeshCloudMeta({cloud});
    }
    EXPECT_TRUE(services.ui.Done());
    ExpectUntouched(1);
}

// ---- failures ------------------------------------------------------------------------------

// A cloud that cannot be meshed gets its message and no result; with one
// cloud the message has no number. The step holds nothing.
TEST_F(CloudMeshingCommandTest, ALonelyCloudFailsWithTheMessageOfOneCloud)
{
    CObjPtCloud* lonely = Add(LonelyPoint(), "Lonely");
    // The null handler accepts the presets, so the command goes on to the meshing and fails there.
    // Dialog and message are queued as a pair for each command because the commands run one after
    // the other.
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, nullptr);
    services.ui.ExpectMessage("Error meshing cloud");
    services.ui.ExpectDialog(dlg::SingleParamTemplate, nullptr);
    services.ui.ExpectMessage("Error meshing cloud");
    services.ui.ExpectDialog(CMeshMetaDlg::IDD, nullptr);
    services.ui.ExpectMessage("Error meshing cloud");
    CORVAMeshing meshing;
    meshing.OnMeshCloud({lonely});
    meshing.OnInterpolateCloud({lonely});
    meshing.OnMeshCloudMeta({lonely});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(doc.GetObjects().GetFirst(), lonely);
    // No earlier step is begun in this test, so a label could only come from one of the three
    // commands.
    EXPECT_EQ(UndoLabel(), "");
    const std::vector<std::string> texts = services.status.Texts(0);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Meshing...");
    // The closing text is due after a failure too; a command that left early on an error would
    // leave "Meshing..." standing.
    EXPECT_EQ(texts.back(), "Ready");
    // A depth of 0 means that the wait cursor was taken back as often as it was set, on the
    // failing path as well.
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

// Several clouds: the clouds are counted from 0 among the selected clouds
// (other objects are passed over), and the loop goes on after a failure.
TEST_F(CloudMeshingCommandTest, FailuresAmongSeveralCloudsNameTheCloudByItsPlace)
{
    CObjPtCloud* first = Add(LonelyPoint(), "First");
    CObjPtCloud* second = Add(LonelyPoint(), "Second");
    auto* mesh = new CObjTriMesh(orvena::test::MakeCube());
    doc.AddObject(nullptr, mesh, 0);
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, nullptr);
    services.ui.ExpectMessage("Error meshing cloud 0");
    services.ui.ExpectMessage("Error meshing cloud 1");
    services.ui.ExpectDialog(dlg::SingleParamTemplate, nullptr);
    services.ui.ExpectMessage("Error meshing cloud 0");
    services.ui.ExpectMessage("Error meshing cloud 1");
    services.ui.ExpectDialog(CMeshMetaDlg::IDD, nullptr);
    // "Mesh Cloud Meta" gives no number even with several clouds, so the same text is queued once
    // per failing cloud.
    services.ui.ExpectMessage("Error meshing cloud");
    services.ui.ExpectMessage("Error meshing cloud");
    CORVAMeshing meshing;
    // The cube stands first, in the middle and last in the three calls, which tells a cloud's
    // number from its place in the list. Here "First" has index 1 in the list but is reported as
    // cloud 0.
    meshing.OnMeshCloud({mesh, first, second});
    meshing.OnInterpolateCloud({first, mesh, second});
    meshing.OnMeshCloudMeta({first, second, mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(doc.GetObjects().GetCount(), 3);
}

// ---- results and Undo ----------------------------------------------------------------------

// Two clouds of which the second fails: one mesh "Meshed" in place of the
// first, in display mode 12, then the message with 1; one undo step brings
// the cloud back. The cloud's normals are used when it has them.
TEST_F(CloudMeshingCommandTest, MeshCloudReplacesTheCloudByItsMeshAndUndoBringsItBack)
{
    CObjPtCloud* ball = Add(SphereCloud(2000, 10.0f, true), "Ball");
    CObjPtCloud* lonely = Add(LonelyPoint(), "Lonely");
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, nullptr);
    services.ui.ExpectMessage("Error meshing cloud 1");
    CORVAMeshing meshing;
    meshing.OnMeshCloud({ball, lonely});
    EXPECT_TRUE(services.ui.Done());
    // The flag is set anew for each cloud, so after the loop it tells about the last one: 1 for
    // the ball, then 0 for the lonely point.
    EXPECT_EQ(meshing.m_bUseNormals, 0) << "the last cloud has no normals";
    const std::vector<CObjTriMesh*> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    // The two objects are the new mesh and the lonely cloud; the ball has left the list for the
    // undo step.
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    EXPECT_EQ(meshes[0]->GetName(), "Ball");
    EXPECT_EQ(meshes[0]->GetStatus(), "Meshed");
    EXPECT_EQ(meshes[0]->GetDisplayMode(), 12);
    // Up to 100 of the 2000 samples may be left out of the mesh. The check below does not ask for
    // a closed surface either, as this command may leave gaps without post-processing.
    EXPECT_GE(meshes[0]->GetNumPoints(), 1900);
    const orvena::test::MeshCheck check = CheckMesh(*meshes[0]);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(UndoLabel(), "Mesh Clouds");
    const std::vector<std::string> texts = services.status.Texts(0);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Meshing...");
    EXPECT_EQ(texts.back(), "Ready");

    doc.m_Undo.Undo();
    EXPECT_TRUE(Meshes().empty());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);

    services.ui.ExpectDialog(CMeshOrgDlg::IDD, nullptr);
    // Undo has put the same object back, so the old pointer can be used again. With the same
    // mesher the flag must now go from 0 to 1, which shows that it does not stick from the run
    // before.
    meshing.OnMeshCloud({ball});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(meshing.m_bUseNormals, 1) << "the ball's normals are used";
    EXPECT_EQ(Meshes().size(), 1u);
}

// "Interpolate Cloud" takes its radius in mm, closes the borders and leaves
// the cloud's normals aside; with "Keep old data" the cloud stays.
TEST_F(CloudMeshingCommandTest, InterpolateCloudMeshesWithTheRadiusInMillimetresAndKeepsTheCloud)
{
    CObjPtCloud* ball = Add(SphereCloud(2000, 10.0f, true), "Ball");
    // Ties the radius to the density of the cloud. A sphere of radius 10 has an area of about
    // 1257, so 2000 evenly spread points lie roughly 0.8 apart, and the preset of 0.6 would be
    // shorter than that.
    const float radius = 4.0f * ball->GetAveragePointDistance();
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [radius](DialogModel& m) {
        m.SetFloat(dlg::SingleParamValue, radius);
        m.SetBool(dlg::SingleParamKeepOldData, true);
        return true;
    });
    CORVAMeshing meshing;
    // Set against the expected result, so that the 0 checked below must come from the command and
    // not from a starting value.
    meshing.m_bUseNormals = 1;
    meshing.OnInterpolateCloud({ball});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(meshing.m_bUseNormals, 0);
    const std::vector<CObjTriMesh*> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(doc.GetObjects().GetCount(), 2) << "the cloud is kept";
    EXPECT_EQ(meshes[0]->GetStatus(), "Meshed");
    EXPECT_EQ(meshes[0]->GetDisplayMode(), 12);
    const orvena::test::MeshCheck check = CheckMesh(*meshes[0]);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
    // Consistent orientation alone would also hold for a mesh turned inside out; the sign of the
    // volume tells that its triangles face outward.
    EXPECT_GT(orvena::test::SignedVolume(*meshes[0]), 0.0);
    doc.m_Undo.Undo();
    EXPECT_TRUE(Meshes().empty());
    EXPECT_EQ(doc.GetObjects().GetFirst(), ball);
}

// "Mesh Cloud Meta" with its presets: one closed outward mesh per cloud, the
// failing cloud reported without its number.
TEST_F(CloudMeshingCommandTest, MeshCloudMetaGivesAClosedOutwardMeshAndReportsAFailureWithoutNumber)
{
    CObjPtCloud* lonely = Add(LonelyPoint(), "Lonely");
    CObjPtCloud* scan = Add(new CObjPtCloud(orvena::test::SphereSamples(6000, 10.0f, false, 0.02f)), "Scan");
    services.ui.ExpectDialog(CMeshMetaDlg::IDD, nullptr);
    services.ui.ExpectMessage("Error meshing cloud");
    // The failing cloud comes first, so the mesh of "Scan" also proves that the loop goes on after
    // the message.
    CORVAMeshing().OnMeshCloudMeta({lonely, scan});
    EXPECT_TRUE(services.ui.Done());
    const std::vector<CObjTriMesh*> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->GetName(), "Scan");
    EXPECT_EQ(meshes[0]->GetStatus(), "Meshed");
    EXPECT_EQ(meshes[0]->GetDisplayMode(), 12);
    const orvena::test::MeshCheck check = CheckMesh(*meshes[0]);
    // Unlike the "Mesh Cloud" test above, this one demands a closed surface with the presets.
    EXPECT_TRUE(check.closed && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_GT(orvena::test::SignedVolume(*meshes[0]), 0.0);
    EXPECT_EQ(UndoLabel(), "Mesh Clouds");
    doc.m_Undo.Undo();
    EXPECT_TRUE(Meshes().empty());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

// A scan with a small gap (the points within 1.5 mm of its top left out)
// meshed by "Mesh Cloud": without post-processing the gap stays open; with it
// the result is one valid, closed, outward mesh.
TEST_F(CloudMeshingCommandTest, MeshCloudWithPostProcessingClosesTheSmallHolesOfAScan)
{
    const CObjPtCloud full = orvena::test::SphereSamples(5000, 10.0f, false, 0.03f);
    auto* scan = new CObjPtCloud();
    // Measures the straight distance to the top point (0, 0, 10). A cap of that reach has an area
    // of pi * 1.5 * 1.5, about 7.1 of the sphere's 1257, so some 28 of 5000 evenly spread points
    // fall out and leave an opening about 3 mm wide.
    for (const CORVAPt& p : full.m_vPoints)
        if (std::hypot(p.x, p.y, p.z - 10.0f) > 1.5f)
            scan->AddPoint(p);
    // The points were added one at a time, so the box is computed once they are complete and
    // before the cloud is meshed.
    scan->ComputeBoundingBox();
    Add(scan, "Scan");
    for (const bool postprocess : {false, true}) {
        services.ui.ExpectDialog(CMeshOrgDlg::IDD, [postprocess](DialogModel& m) {
            m.SetBool(CMeshOrgDlg::IDC_POSTPROCESSING, postprocess);
            // Keeps the scan in the document, where the second pass needs it again.
            m.SetBool(CMeshOrgDlg::IDC_KEEP_OLD_DATA, true);
            return true;
        });
        CORVAMeshing().OnMeshCloud({scan});
        EXPECT_TRUE(services.ui.Done());
        const std::vector<CObjTriMesh*> meshes = Meshes();
        ASSERT_EQ(meshes.size(), 1u);
        CObjTriMesh& mesh = *meshes[0];
        const orvena::test::MeshCheck check = CheckMesh(mesh);
        EXPECT_TRUE(check.edgeManifold && check.vertexManifold && check.oriented && check.indicesInRange &&
                    check.noDegenerate)
            << check.Describe();
        EXPECT_GT(orvena::test::SignedVolume(mesh), 0.0);
        std::vector<CObjTriMesh*> parts;
        // A return of 0 means success. The parts are separate meshes outside the document, and the
        // caller has to delete them.
        ASSERT_EQ(CORVAMeshFunc().GetConnectedParts(mesh, parts), 0);
        // One part means that no loose pieces float beside the surface. EXPECT is used rather than
        // ASSERT, which would return from the test before the parts are deleted.
        EXPECT_EQ(parts.size(), 1u);
        for (CObjTriMesh* part : parts)
            delete part;
        if (postprocess)
            EXPECT_TRUE(check.closed) << check.Describe();
        else
            EXPECT_GT(check.boundaryEdges, 0) << "the gap is wider than the front bridges";
        // Takes the mesh out again, so that the next pass finds exactly one in the document.
        doc.m_Undo.Undo();
    }
}

// ---- Patch Mesh ----------------------------------------------------------------------------

// A 10 x 10 grid in z = 0 and samples that continue it to x = 14.
struct PatchScene {
    // Both pointers refer to objects that the document holds; the scene itself frees nothing.
    CObjTriMesh* mesh = nullptr;
    CObjPtCloud* samples = nullptr;
};

class PatchMeshCommandTest : public CloudMeshingCommandTest {
protected:
    // The grid has its points 1 apart and ends at x = 10. The samples carry on with the same
    // spacing: 4 columns from x = 11 to 14 in 11 rows, 44 points in all. The first column is thus
    // 1 away from the border, within the preset search radius of 2.
    PatchScene AddScene()
    {
        PatchScene scene;
        scene.mesh = new CObjTriMesh(orvena::test::MakeGrid(10, 10));
        scene.mesh->SetName("Grid");
        // Differs from the mode 12 that the cloud commands give their meshes, so the patch test
        // can tell that the mode was taken over from the old mesh.
        scene.mesh->SetDisplayMode(6);
        doc.AddObject(nullptr, scene.mesh, 0);
        auto* samples = new CObjPtCloud();
        for (int j = 0; j <= 10; ++j)
            for (int i = 11; i <= 14; ++i)
                samples->AddPoint(
                    orvena::test::MakePt(static_cast<float>(i), static_cast<float>(j), 0.0f, 0.0f, 0.0f, 1.0f));
        // Goes with the upward normals (0, 0, 1) given to the samples above; the patch is expected
        // to end with m_bUseNormals at 1.
        samples->m_bHasNormals = 1;
        samples->ComputeBoundingBox();
        scene.samples = Add(samples, "Samples");
        return scene;
    }
};

TEST_F(PatchMeshCommandTest, PresetsCancelResultAndUndo)
{
    const PatchScene scene = AddScene();
    doc.BeginUndoStep("Earlier");
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Patch Mesh");
        // The dialog is the one of "Mesh Cloud", but under another title and with a preset radius
        // of 2 instead of 4.
        EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_SEARCH_RADIUS), 2.0);
        EXPECT_EQ(m.GetFloat(CMeshOrgDlg::IDC_MAX_ANGLE), 120.0);
        EXPECT_FALSE(m.GetBool(CMeshOrgDlg::IDC_POSTPROCESSING));
        EXPECT_FALSE(m.GetBool(CMeshOrgDlg::IDC_KEEP_OLD_DATA));
        return false;
    });
    CORVAMeshing().OnPatchMesh(scene.mesh, scene.samples);
    EXPECT_TRUE(services.ui.Done());
    ExpectUntouched(2);

    // The relative radius, the limited radius and the post-processing of the
    // dialog are not used.
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, [](DialogModel& m) {
        m.SetFloat(CMeshOrgDlg::IDC_RELATIVE_RADIUS, 0.01);
        m.SetBool(CMeshOrgDlg::IDC_LIMITED_RADIUS, true);
        m.SetBool(CMeshOrgDlg::IDC_POSTPROCESSING, true);
        return true;
    });
    // A named mesher this time, because its settings are read after the command.
    CORVAMeshing meshing;
    meshing.OnPatchMesh(scene.mesh, scene.samples);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(meshing.m_bUseNormals, 1);
    EXPECT_FLOAT_EQ(meshing.m_fNormalThreshold, 0.2f);
    const std::vector<CObjTriMesh*> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 1u);
    CObjTriMesh* patched = meshes[0];
    // The patch is built as a new object and the old mesh is not changed in place, which lets Undo
    // bring back the very same pointer at the end.
    EXPECT_NE(patched, scene.mesh);
    EXPECT_EQ(patched->GetName(), "Grid");
    EXPECT_EQ(patched->GetStatus(), "Meshed");
    EXPECT_EQ(patched->GetDisplayMode(), 6);
    // The bare grid has 10 * 10 * 2 = 200 triangles and 11 * 11 = 121 points. More of both means
    // that samples were really joined to it.
    EXPECT_GT(patched->GetNumTriangles(), 200);
    EXPECT_GT(patched->GetNumPoints(), 121);
    const orvena::test::MeshCheck check = CheckMesh(*patched);
    EXPECT_TRUE(check.indicesInRange && check.edgeManifold && check.oriented) << check.Describe();
    EXPECT_EQ(doc.GetObjects().GetCount(), 2) << "the mesh goes into the step, the samples stay";
    EXPECT_EQ(UndoLabel(), "Patch Mesh");
    EXPECT_EQ(services.status.Progress().back(), 0);
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
    doc.m_Undo.Undo();
    // Compares pointers, so an equal copy of the grid would not do.
    EXPECT_EQ(Meshes(), (std::vector<CObjTriMesh*>{scene.mesh}));
}

// Escape during the patch: the new mesh is dropped without a message, the
// progress goes back to 0 and the document keeps its objects.
TEST_F(PatchMeshCommandTest, EscapeEndsWithoutResultOrMessage)
{
    const PatchScene scene = AddScene();
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, nullptr);
    // Has to be armed before the command, which runs to its end within the call below. The dialog
    // is accepted, so the missing result comes from Escape and not from Cancel.
    services.status.EscapeAtCall(1);
    CORVAMeshing().OnPatchMesh(scene.mesh, scene.samples);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.Messages().empty());
    EXPECT_EQ(Meshes(), (std::vector<CObjTriMesh*>{scene.mesh}));
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    // Guards the back() that follows, which must not be called on an empty vector, and shows that
    // the patch had got as far as reporting progress.
    ASSERT_FALSE(services.status.Progress().empty());
    EXPECT_EQ(services.status.Progress().back(), 0);
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

// Objects of the wrong kinds end the command before its dialog.
TEST_F(PatchMeshCommandTest, WrongKindsDoNothing)
{
    const PatchScene scene = AddScene();
    CORVAMeshing meshing;
    // The three calls cover swapped objects, a missing cloud and a missing mesh.
    meshing.OnPatchMesh(scene.samples, scene.mesh);
    meshing.OnPatchMesh(scene.mesh, nullptr);
    meshing.OnPatchMesh(nullptr, scene.samples);
    EXPECT_TRUE(services.ui.Done());
    // Nothing was queued, so Done() says little here; the empty list of dialogs is what shows that
    // the command ended before asking.
    EXPECT_TRUE(services.ui.Dialogs().empty());
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
}

// A mesh with a corner outside its points cannot be patched: the message,
// no result, the document as it was.
TEST_F(PatchMeshCommandTest, AMeshWithACornerOutsideItsPointsFailsWithTheMessage)
{
    const PatchScene scene = AddScene();
    // The grid's points are numbered 0 to 120, so 500 lies far outside while 0 and 1 are valid.
    // One bad corner among otherwise good triangles must be enough to fail the patch.
    scene.mesh->m_vTriangles.emplace_back(0, 1, 500);
    services.ui.ExpectDialog(CMeshOrgDlg::IDD, nullptr);
    services.ui.ExpectMessage("Error meshing cloud");
    CORVAMeshing().OnPatchMesh(scene.mesh, scene.samples);
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(Meshes(), (std::vector<CObjTriMesh*>{scene.mesh}));
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);
    const std::vector<int> progress = services.status.Progress();
    // Either outcome is accepted: the failure may come before the first progress report, but a bar
    // that was started has to be back at 0.
    EXPECT_TRUE(progress.empty() || progress.back() == 0);
}

}   // namespace
