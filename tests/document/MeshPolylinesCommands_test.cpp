// The two "Mesh Polylines" commands: the best-weight filling from the first
// curve through the gathering of the second to the band mesh (33581), the band
// between two or three selected loops (33321); both back by Undo, and their
// refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/meshing/CORVAMWTriangulation.h"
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

// Points run counterclockwise and the first is not repeated at the end: with n = 12 they stop at
// 330 degrees. With n = 2 there are just two opposite points, (radius, 0) and (-radius, 0), which
// enclose nothing. The caller receives a new object and passes it to the document through Add.
CObjPtCloud* Circle(int n, float radius, float z)
{
    auto* cloud = new CObjPtCloud;
    for (int i = 0; i < n; ++i) {
        const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        CORVAPt p;
        p.x = radius * std::cos(t);
        p.y = radius * std::sin(t);
        p.z = z;
        cloud->AddPoint(p);
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

class MeshPolylinesCommandTest : public ::testing::Test {
protected:
    CObjPtCloud* Add(CObjPtCloud* cloud, const std::string& name)
    {
        doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(name);
        return cloud;
    }

    // Joins name and status with a slash in document order, so an untouched curve reads "Inner/"
    // and a finished mesh "InnerOuter/Meshed". One comparison then covers the number of objects,
    // their order and their state.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            names.push_back(p->GetName() + "/" + p->GetStatus());
        return names;
    }

    std::vector<std::string> Statuses() const
    {
        std::vector<std::string> statuses;
        for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
            statuses.push_back(p->GetStatus());
        return statuses;
    }

    // Puts id and selection into the document before dispatching, since the command is handed
    // nothing else. Expected dialogs have to be queued before this call.
    void Run(int command, const std::vector<CORVAObject*>& selection)
    {
        doc.m_nCommandId = command;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    // Holds the address of doc, so it is declared after it and destroyed before it.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

TEST_F(MeshPolylinesCommandTest, TheSecondCurveIsGatheredAndTheBandReplacesBothUntilUndo)
{
    CObjPtCloud* inner = Add(Circle(12, 4.0f, 0.0f), "Inner");
    CObjPtCloud* outer = Add(Circle(20, 7.0f, 0.5f), "Outer");
    // Keeping the old curves is the preset, so the handler has to clear the flag for the mesh to
    // replace them.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Mesh Polylines");
        EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));
        m.Field(dlg::KeepOldDataCheck).flag = false;
        return true;
    });
    // The first curve is left out of the second choice, so the only other
    // curve is taken at once.
    Run(cmd::MeshPolylinesBestWeight, {inner});
    EXPECT_TRUE(services.ui.Done());

    // The name is made of both curve names, the selected one first.
    ASSERT_EQ(Names(), std::vector<std::string>{"InnerOuter/Meshed"});
    auto* band = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetFirst());
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->GetDisplayMode(), 14);
    // 12 + 20 points: the band uses the points of the curves and adds none.
    EXPECT_EQ(band->GetNumPoints(), 32);
    EXPECT_NE(band->GetMeshEdges(), nullptr);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*band);
    EXPECT_TRUE(check.noDegenerate && check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
    // The band is open on both sides, so each segment of the two closed curves is a border edge:
    // 12 + 20 = 32. A gap in the band would raise the number.
    EXPECT_EQ(check.boundaryEdges, 32);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Meshing polylines...", "Ready"}));
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Mesh polylines");
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects(), (std::vector<CORVAObject*>{outer, inner}));

    doc.m_Undo.Undo();
    // The curves come back in the order of the removed list, Outer before Inner, although Inner
    // was added first.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Outer/", "Inner/"}));
}

TEST_F(MeshPolylinesCommandTest, KeepsTheCurvesOrFailsOnAPairOfPointsOrEndsOnCancel)
{
    CObjPtCloud* inner = Add(Circle(12, 4.0f, 0.0f), "Inner");
    CObjPtCloud* outer = Add(Circle(20, 7.0f, 0.5f), "Outer");
    CObjPtCloud* pair = Add(Circle(2, 7.0f, 0.5f), "Pair");

    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    // Calls the meshing directly with both curves, so no choice of a second one is involved. With
    // the arguments swapped the name becomes "OuterInner", and since the preset is confirmed the
    // mesh joins the curves instead of replacing them.
    CORVAMWTriangulation().OnMeshPolylines(outer, inner);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Inner/", "Outer/", "Pair/", "OuterInner/Meshed"}));

    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        m.Field(dlg::KeepOldDataCheck).flag = false;
        return true;
    });
    services.ui.ExpectMessage("Meshing failed!");
    CORVAMWTriangulation().OnMeshPolylines(inner, pair);
    // Three curves and the mesh from before. The flag to keep the curves was cleared, yet they
    // must still be there, because a failed meshing removes nothing.
    EXPECT_EQ(doc.m_Objects.GetCount(), 4);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Mesh polylines");

    // Cancel ends the command without a mesh or a message, so the count stays at four.
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return false; });
    CORVAMWTriangulation().OnMeshPolylines(inner, outer);
    EXPECT_EQ(doc.m_Objects.GetCount(), 4);
    EXPECT_TRUE(services.ui.Done());
}

TEST_F(MeshPolylinesCommandTest, ThreeLoopsBecomeOneBandThatReplacesThemUntilUndo)
{
    CObjPtCloud* inner = Add(Circle(12, 4.0f, 0.0f), "Inner");
    CObjPtCloud* middle = Add(Circle(16, 6.0f, 0.3f), "Middle");
    CObjPtCloud* outer = Add(Circle(20, 8.0f, 0.6f), "Outer");
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Mesh Polylines");
        EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));
        m.Field(dlg::KeepOldDataCheck).flag = false;
        return true;
    });
    Run(cmd::MeshPolylines, {inner, middle, outer});
    EXPECT_TRUE(services.ui.Done());

    ASSERT_EQ(Statuses(), std::vector<std::string>{"Meshed"});
    auto* band = dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetFirst());
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->GetDisplayMode(), 14);
    EXPECT_EQ(band->GetColor(), 0x00FFFFFFu);
    // 12 + 16 + 20 = 48. The middle loop counts once, so the two bands share its points rather
    // than each having a copy.
    EXPECT_EQ(band->GetNumPoints(), 48);
    // A band between closed loops of m and n points has m + n triangles, one for each segment on
    // either side: 12 + 16 = 28 inside and 16 + 20 = 36 outside.
    EXPECT_EQ(band->GetNumTriangles(), 28 + 36);
    EXPECT_NE(band->GetMeshEdges(), nullptr);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*band);
    EXPECT_TRUE(check.noDegenerate && check.oriented && check.edgeManifold && check.vertexManifold) << check.Describe();
    // Just the inner and outer loops are borders, 12 + 20. The 16 segments of the middle loop have
    // a triangle on both sides; if the bands were not joined there, they would count twice and
    // give 64.
    EXPECT_EQ(check.boundaryEdges, 32);
    EXPECT_EQ(services.status.Texts(0), (std::vector<std::string>{"Meshing polylines...", "Ready"}));
    // Differs from the label of the best-weight command, "Mesh polylines", in the capital P, and
    // the comparison is case sensitive.
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Mesh Polylines");

    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 3);
    // Looks each loop up by its id and compares pointers, so the original objects must be back,
    // while their order in the document is left open.
    for (CORVAObject* loop : std::vector<CORVAObject*>{inner, middle, outer})
        EXPECT_EQ(doc.m_Objects.FindById(loop->GetId()), loop);
}

TEST_F(MeshPolylinesCommandTest, KeepsTheLoopsFailsOnFourAndDoesNothingOnCancelOrOne)
{
    CObjPtCloud* inner = Add(Circle(12, 4.0f, 0.0f), "Inner");
    CObjPtCloud* outer = Add(Circle(20, 7.0f, 0.5f), "Outer");
    CObjPtCloud* third = Add(Circle(9, 9.0f, 0.5f), "Third");
    CObjPtCloud* fourth = Add(Circle(9, 11.0f, 0.5f), "Fourth");

    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return true; });
    Run(cmd::MeshPolylines, {inner, outer});
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"", "", "", "", "Meshed"}));
    // The mesh is appended behind the four loops, hence GetLast. Two loops make a single band of
    // 12 + 20 = 32 triangles.
    EXPECT_EQ(dynamic_cast<CObjTriMesh*>(doc.m_Objects.GetLast())->GetNumTriangles(), 32);

    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        m.Field(dlg::KeepOldDataCheck).flag = false;
        return true;
    });
    services.ui.ExpectMessage("Meshing polylines failed!");
    // Four loops are refused, but after the dialog has been answered, so both the dialog and the
    // message have to be queued.
    Run(cmd::MeshPolylines, {inner, outer, third, fourth});
    // Four loops and the mesh kept from the first run. Clearing the flag has no effect on the
    // loops when the meshing fails.
    EXPECT_EQ(doc.m_Objects.GetCount(), 5);
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Mesh Polylines");
    // The status text has to return to "Ready" after a failure as well, or the program would seem
    // to be still meshing.
    EXPECT_EQ(services.status.Texts(0).back(), "Ready");

    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return false; });
    Run(cmd::MeshPolylines, {inner, outer});
    Run(cmd::MeshPolylines, {inner});   // asks nothing
    EXPECT_EQ(doc.m_Objects.GetCount(), 5);
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
