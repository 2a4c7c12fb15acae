// "Reduce Mesh" of the quadric reducer (33216) from the dispatcher, and the
// tolerance simplifier's "Simplify Mesh" on its own: dialog presets, Cancel,
// keeping, objects that fail or are no meshes, Escape, and Undo.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/dialogs/CReduceMeshDlg.h"
#include "mesh/resolution/CORVAMeshReducer.h"
#include "mesh/resolution/CORVASimplifyMesh.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"
#include "support/MeshShapes.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// Twenty points on the x axis, from 0 to 19. It serves as the selected object that is not a mesh
// and has to be passed over.
CObjPtCloud* SmallCloud()
{
    auto* cloud = new CObjPtCloud;
    for (int i = 0; i < 20; ++i)
        cloud->AddPoint(CORVAPt::At(std::array<float, 3>{static_cast<float>(i), 0.0f, 0.0f}.data()));
    cloud->ComputeBoundingBox();
    return cloud;
}

// A mesh whose last triangle names a point that does not exist.
CObjTriMesh* BrokenMesh()
{
    // A sphere this coarse has far fewer than 10000 points, so the index is out of range while the
    // rest of the mesh stays intact.
    auto* mesh = new CObjTriMesh(orvena::test::MakeSphere(6, 8));
    mesh->m_vTriangles.back().i2 = 10000;
    return mesh;
}

// Closedness is demanded too, because the sources are closed spheres and neither reducing nor
// simplifying may open a hole in them.
void ExpectSound(const CObjTriMesh& mesh)
{
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(mesh);
    EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.vertexManifold &&
                check.oriented && check.closed)
        << check.Describe();
}

class ReduceMeshCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings belong to the application, which outlives a single test. The old value is
        // put back in TearDown so that a test which sets it to 1 does not change the presets seen
        // by later tests.
        m_kod = CORVAApp::GetCurrent()->m_Settings.m_nKOD;
        CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    }
    void TearDown() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = m_kod; }

    template <class T>
    T* Add(T* object, const std::string& name)
    {
        doc.AddObject(nullptr, object, 0);
        object->SetName(name);
        return object;
    }

    // Gives "name/status" in list order, so one comparison checks names, status and order
    // together. A source has an empty status and shows up as "Mesh/".
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            names.push_back(p->GetName() + "/" + p->GetStatus());
        return names;
    }

    // The name alone is not enough: a kept source and its result share it and differ only in
    // status. The result is null when nothing matches or when the match is not a mesh.
    CObjTriMesh* MeshNamed(const std::string& name, const std::string& status)
    {
        for (CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            if (p->GetName() == name && p->GetStatus() == status)
                return dynamic_cast<CObjTriMesh*>(p);
        return nullptr;
    }

    void RunReduce(const std::vector<CORVAObject*>& selection)
    {
        // The dispatcher is given only the document, so the command id and the selection have to
        // be stored there before the call.
        doc.m_nCommandId = cmd::ReduceMeshQuadric;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    // Answers the reduction dialog, checking its presets.
    void AnswerReduce(bool ok, int presetCount, int target, bool keep, int placement = CReduceMeshDlg::EdgeMidpoint)
    {
        // The lambda copies its captures because it runs later, when the command opens the dialog
        // and this helper has already returned. The preset is a quarter of the first mesh's count,
        // so 400 triangles give 100. The answers are written even when ok is false, so a cancelled
        // dialog leaves values behind that the command must ignore.
        services.ui.ExpectDialog(CReduceMeshDlg::IDD, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Reduce Mesh");
            EXPECT_EQ(m.GetText(CReduceMeshDlg::IDC_COUNT_LABEL), "of " + std::to_string(presetCount));
            EXPECT_EQ(m.GetInt(CReduceMeshDlg::IDC_TRIANGLES), presetCount / 4);
            EXPECT_EQ(m.GetChoice(CReduceMeshDlg::IDC_EDGE_MIDPOINT), CReduceMeshDlg::EdgeMidpoint);
            // Keep old data starts off here, whatever the setting says.
            EXPECT_FALSE(m.GetBool(CReduceMeshDlg::IDC_KEEP_OLD_DATA));
            m.Field(CReduceMeshDlg::IDC_TRIANGLES).number = target;
            m.Field(CReduceMeshDlg::IDC_EDGE_MIDPOINT).choice = placement;
            m.Field(CReduceMeshDlg::IDC_KEEP_OLD_DATA).flag = keep;
            return ok;
        });
    }

    // Unlike the reduction dialog, this one takes its keep preset from the setting, so the caller
    // says which state to expect.
    void AnswerSimplify(bool ok, float tolerance, bool keep, bool presetKeep = false)
    {
        services.ui.ExpectDialog(dlg::SingleParamTemplate, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Simplify Mesh");
            EXPECT_EQ(m.Field(dlg::SingleParamValue).label, "        Tolerance:");
            EXPECT_EQ(m.GetText(dlg::SingleParamUnit), "mm            ");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 0.001f);
            EXPECT_EQ(m.GetBool(dlg::SingleParamKeepOldData), presetKeep);
            m.Field(dlg::SingleParamValue).number = tolerance;
            m.Field(dlg::SingleParamKeepOldData).flag = keep;
            return ok;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Members are destroyed in reverse order: the override goes first, while the document it
    // points to still exists, and the services outlive both.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    int m_kod = 0;
};

TEST_F(ReduceMeshCommandsTest, EveryMeshGoesToAQuarterOfTheFirstOnesCountUntilUndo)
{
    // With the setting at 1, the check for an unticked box in AnswerReduce proves that this dialog
    // does not follow it.
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    CObjPtCloud* cloud = Add(SmallCloud(), "Cloud");
    auto* small = Add(new CObjTriMesh(orvena::test::MakeSphere(11, 20)), "Small");   // 400 triangles
    auto* large = Add(new CObjTriMesh(orvena::test::MakeSphere(16, 30, 3.0f)), "Large");
    small->SetDisplayMode(12);
    // The cloud comes first in the selection: it is passed over, the preset
    // comes from the first mesh.
    AnswerReduce(true, 400, 100, false, CReduceMeshDlg::OptimizedQEM);
    // The target of 100 is a plain count and holds for each mesh, whatever the size of the second
    // one.
    RunReduce({cloud, small, large});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.Messages().empty());

    EXPECT_EQ(Names(), (std::vector<std::string>{"Cloud/", "Small/Reduced", "Large/Reduced"}));
    for (const char* name : {"Small", "Large"}) {
        SCOPED_TRACE(name);
        CObjTriMesh* result = MeshNamed(name, "Reduced");
        ASSERT_NE(result, nullptr);
        EXPECT_LE(result->GetNumTriangles(), 100);
        // Collapsing an edge of a closed mesh takes away two triangles at a time, so the reducer
        // may end slightly below the target but should not run far past it.
        EXPECT_GE(result->GetNumTriangles(), 96);
        ExpectSound(*result);
    }
    EXPECT_EQ(MeshNamed("Small", "Reduced")->GetDisplayMode(), 12);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Reduce Mesh");
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{small, large}));
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");
    EXPECT_EQ(services.status.Progress().back(), 0);
    // The second mesh comes out as when reduced alone by a fresh reducer.
    CORVAMeshReducer alone;
    // This is the reducer's counterpart of the OptimizedQEM choice made in the dialog.
    alone.m_nPlacementMode = CORVAMeshReducer::PlaceOptimalPosition;
    CObjTriMesh expected;
    // The large sphere has left the object list by now, but the undo step still holds it, so it
    // can be read as the source.
    ASSERT_EQ(alone.Reduce(*large, expected, 100, 0, 0), 0);
    const CObjTriMesh* second = MeshNamed("Large", "Reduced");
    ASSERT_EQ(second->GetNumPoints(), expected.GetNumPoints());
    for (int i = 0; i < expected.GetNumPoints(); ++i) {
        const CORVAPt &p = second->m_vPoints[static_cast<size_t>(i)], &q = expected.m_vPoints[static_cast<size_t>(i)];
        // Exact equality is meant: the same steps on the same input give the same bits, so any
        // state carried over from the first mesh would show up here.
        ASSERT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z) << i;
    }

    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Cloud/", "Small/", "Large/"}));
}

TEST_F(ReduceMeshCommandsTest, CancelAndASelectionWithoutAMeshChangeNothing)
{
    auto* mesh = Add(new CObjTriMesh(orvena::test::MakeSphere(11, 20)), "Mesh");
    CObjPtCloud* cloud = Add(SmallCloud(), "Cloud");
    // The target of 10 and the ticked keep box are entered and then cancelled, so neither may have
    // an effect.
    AnswerReduce(false, 400, 10, true);
    RunReduce({mesh});
    // No mesh: nothing is asked.
    RunReduce({cloud});
    RunReduce({});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Mesh/", "Cloud/"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
}

TEST_F(ReduceMeshCommandsTest, AnEscapeOrABrokenMeshSkipsOnlyThatMeshWithoutAMessage)
{
    // The progress calls of one reduction of the first mesh, so that the
    // Escape comes at the first call of the second. The meshes are large
    // enough for the reducer to report progress while it runs.
    const CObjTriMesh first = orvena::test::MakeSphere(41, 50);   // 4000 triangles
    int callsOfOne = 0;
    {
        // A second set of services in its own scope receives these progress calls, so they do not
        // add to the fixture's count, on which the Escape below depends.
        orvena::platform::testing::TestServices counting;
        CObjTriMesh out;
        ASSERT_EQ(CORVAMeshReducer().Reduce(first, out, 1000, 0, 0), 0);
        callsOfOne = counting.status.ProgressCalls();
    }
    // With no progress calls at all, the Escape could not be placed behind the first mesh.
    ASSERT_GT(callsOfOne, 0);
    auto* a = Add(new CObjTriMesh(first), "A");
    auto* b = Add(new CObjTriMesh(orvena::test::MakeSphere(41, 50, 2.0f)), "B");
    CObjTriMesh* broken = Add(BrokenMesh(), "Broken");
    auto* c = Add(new CObjTriMesh(orvena::test::MakeSphere(41, 50, 3.0f)), "C");
    // If one reduction makes 12 calls, calls 1 to 12 belong to A and call 13 is the first of B.
    // This holds only because A is reduced with the same target of 1000 as in the counting run.
    services.status.EscapeAtCall(callsOfOne + 1);
    AnswerReduce(true, 4000, 1000, false);
    RunReduce({a, b, broken, c});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.Messages().empty());
    // Skipped meshes keep their places, while results are appended at the end. Undo appends as
    // well, which is why A and C come back behind B and Broken.
    EXPECT_EQ(Names(), (std::vector<std::string>{"B/", "Broken/", "A/Reduced", "C/Reduced"}));
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{a, c}));
    for (const char* name : {"A", "C"})
        ExpectSound(*MeshNamed(name, "Reduced"));
    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"B/", "Broken/", "A/", "C/"}));
}

TEST_F(ReduceMeshCommandsTest, KeptSourcesAndANegativeCountReduceAsFarAsEdgesCollapse)
{
    auto* mesh = Add(new CObjTriMesh(orvena::test::MakeSphere(11, 20)), "Mesh");
    // A count of -1 sets no target, so the reduction ends only when no further edge can be
    // collapsed.
    AnswerReduce(true, 400, -1, true);
    RunReduce({mesh});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Mesh/", "Mesh/Reduced"}));
    CObjTriMesh* result = MeshNamed("Mesh", "Reduced");
    ASSERT_NE(result, nullptr);
    // The bound is loose on purpose: a tenth of the 400 triangles shows that the reduction went
    // far beyond the preset of 100, without fixing where it ends.
    EXPECT_LT(result->GetNumTriangles(), 40);
    ExpectSound(*result);
    // The source was kept, so the step has nothing to bring back and Undo only takes the result
    // away.
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), std::vector<std::string>{"Mesh/"});
}

TEST_F(ReduceMeshCommandsTest, SimplifyMeshNamesTheFailingMeshByItsPlaceAndUndoesInOneStep)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    auto* sphere = Add(new CObjTriMesh(orvena::test::MakeSphere(11, 20, 5.0f)), "Sphere");
    CObjPtCloud* cloud = Add(SmallCloud(), "Cloud");
    CObjTriMesh* broken = Add(BrokenMesh(), "Broken");
    sphere->SetDisplayMode(4);

    CORVASimplifyMesh simplifier;
    AnswerSimplify(false, 0.1f, false, true);
    simplifier.OnSimplifyMesh({sphere, cloud, broken});
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Sphere/", "Cloud/", "Broken/"}));

    AnswerSimplify(true, 0.1f, false, true);
    // Broken is third in the selection but second among the meshes: the number leaves out the
    // cloud.
    services.ui.ExpectMessage("Error simplifying mesh 2");
    simplifier.OnSimplifyMesh({sphere, cloud, broken});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Cloud/", "Broken/", "Sphere/Simplified"}));
    CObjTriMesh* result = MeshNamed("Sphere", "Simplified");
    ASSERT_NE(result, nullptr);
    EXPECT_LT(result->GetNumTriangles(), 400);
    EXPECT_EQ(result->GetDisplayMode(), 4);
    ExpectSound(*result);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Simplify Mesh");
    // These two texts come from the confirmed run alone, so the cancelled run before it wrote
    // nothing to the status bar.
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Simplifying mesh...", "Ready"}));

    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Cloud/", "Broken/", "Sphere/"}));

    // One selected mesh that fails: the message without a number.
    AnswerSimplify(true, 0.1f, true, true);
    services.ui.ExpectMessage("Error simplifying mesh");
    simplifier.OnSimplifyMesh({broken});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Cloud/", "Broken/", "Sphere/"}));
}

}   // namespace
