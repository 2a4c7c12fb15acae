// "Connect Polyline" (33536) from the selected mesh through the gathering of
// the polyline to the extended mesh; Cancel, keeping, a mesh it cannot
// extend, and Undo.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CORVAConnectPolylines.h"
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

// A closed polyline 0.5 mm below the rim of a disc of radius 5 about the z
// axis, running the way the disc's border runs.
CObjPtCloud* PolylineBelowRim()
{
    // Sixty-four points, 5.625 degrees apart; i = 16 gives (0, 5.2, -0.5). The loop stops one step
    // short of the full turn, so the first point isn't repeated at the end.
    auto* cloud = new CObjPtCloud;
    for (int i = 0; i < 64; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 64.0f;
        CORVAPt p;
        p.x = 5.2f * std::cos(a);
        p.y = 5.2f * std::sin(a);
        p.z = -0.5f;
        cloud->AddPoint(p);
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

// Fixture with a fresh document for each test. Add fills it, Run drives the command from its first
// stage and Names gives a text picture of what is left.
class ConnectPolylineCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting belongs to the application and outlives the fixture, so the old value is put
        // back in TearDown. Otherwise the 1 that one test sets would reach whatever test runs
        // next.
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

    // One "name/status" entry per object in list order. An object without a status ends in a bare
    // slash, as "Crown/" does, so inputs and results can be told apart even under the same name.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            names.push_back(p->GetName() + "/" + p->GetStatus());
        return names;
    }

    void Run(const std::vector<CORVAObject*>& selection)
    {
        // Id and slot are set on each run, so a second Run in the same test starts at the first
        // stage again.
        doc.m_nCommandId = cmd::ConnectPolyline;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    // Answers the "Glue Crown" question, checking its preset.
    void AnswerGlueCrown(bool ok, bool keep, bool preset = false)
    {
        // The lambda captures by value because it runs later, when the dialog opens, and by then
        // this helper's parameters are gone.
        services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [=](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Glue Crown");
            // The preset has to be read before the next line overwrites the same flag with the
            // answer.
            EXPECT_EQ(m.GetBool(dlg::KeepOldDataCheck), preset);
            m.Field(dlg::KeepOldDataCheck).flag = keep;
            return ok;
        });
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Declared after the document it points to, so it is destroyed first and the override never
    // outlasts the document.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
    int m_kod = 0;
};

TEST_F(ConnectPolylineCommandTest, ThePolylineIsGatheredAndTheConnectedMeshReplacesBothUntilUndo)
{
    auto* disc = Add(new CObjTriMesh(orvena::test::MakeDisc(6, 48, 5.0f)), "Crown");
    disc->SetDisplayMode(12);
    CObjPtCloud* line = Add(PolylineBelowRim(), "Prep");
    AnswerGlueCrown(true, false);
    // The mesh itself is left out of the choice, so the only polyline is
    // taken at once.
    Run({disc});
    EXPECT_TRUE(services.ui.Done());

    ASSERT_EQ(Names(), std::vector<std::string>{"Crown/Connected"});
    auto* result = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetFirst());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetDisplayMode(), 12);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
    EXPECT_TRUE(check.noDegenerate && check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
    // One border edge per polyline segment: the polyline is now the only border, and the disc's
    // old rim has been closed by the band.
    EXPECT_EQ(check.boundaryEdges, 64);
    // The replaced disc can still be read here because the undo step holds it as a removed object.
    EXPECT_GT(result->GetNumTriangles(), disc->GetNumTriangles());
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Connecting...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Connect Polyline");
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{disc, line}));

    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Crown/", "Prep/"}));
}

TEST_F(ConnectPolylineCommandTest, KeepsBothFromItsPresetAndEndsOnCancel)
{
    // SetUp's 0 makes the question start unticked, as the test above expects; 1 makes it start
    // ticked.
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    auto* disc = Add(new CObjTriMesh(orvena::test::MakeDisc(4, 40, 5.0f)), "Crown");
    CObjPtCloud* line = Add(PolylineBelowRim(), "Prep");

    // Cancel wins over the ticked box: nothing is added, and the empty label shows that no undo
    // step is opened before the question is answered.
    AnswerGlueCrown(false, true, true);
    Run({disc});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Crown/", "Prep/"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");

    AnswerGlueCrown(true, true, true);
    Run({disc});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Crown/", "Prep/", "Crown/Connected"}));
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
    // The same object is still in the document, not a copy under its name.
    EXPECT_EQ(doc.m_Objects.FindById(line->GetId()), line);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(ConnectPolylineCommandTest, AMeshItCannotExtendAddsNothingAndSaysNothing)
{
    // Two borders: with the band there are four loops, not three.
    auto* ring = Add(new CObjTriMesh(orvena::test::MakeAnnulus(24, 2.0f, 5.0f)), "Ring");
    Add(PolylineBelowRim(), "Prep");
    AnswerGlueCrown(true, false);
    Run({ring});
    EXPECT_TRUE(services.ui.Done());
    EXPECT_TRUE(services.ui.Messages().empty());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ring/", "Prep/"}));
    // The step is opened before the connecting is tried, so its label stays even though it holds
    // no change. The inputs stay too, although the answer was not to keep them.
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Connect Polyline");
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");

    doc.m_Undo.Undo();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ring/", "Prep/"}));
}

TEST_F(ConnectPolylineCommandTest, WithoutAPolylineOrWithTheInputsSwappedNothingIsAsked)
{
    auto* disc = Add(new CObjTriMesh(orvena::test::MakeDisc(4, 40, 5.0f)), "Crown");
    Run({disc});
    EXPECT_EQ(Names(), std::vector<std::string>{"Crown/"});
    // Still at the first stage: with nothing to gather, the command doesn't move on to the second.
    EXPECT_EQ(doc.m_nSelectionSlot, 1);

    CObjPtCloud* line = Add(PolylineBelowRim(), "Prep");
    // Called directly, since the dispatcher's gathering wouldn't hand over a swapped or null
    // input. Both calls must return before the question and before an undo step is opened.
    CORVAConnectPolylines().OnConnectPolyline(line, disc);
    CORVAConnectPolylines().OnConnectPolyline(disc, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Crown/", "Prep/"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "");
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
