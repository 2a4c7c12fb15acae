// "Clip Mesh" (33529) and "Offset Mesh" (33530) through the scripted user
// interface and the dispatcher, with Undo.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/StandardDialogs.h"
#include "support/LogCapture.h"
#include "support/MeshShapes.h"
#include "volume/NrtShapes.h"
#include "volume/booleans/CNRTOffsetDlg.h"
#include "volume/booleans/CNRT_Main.h"
#include "volume/booleans/VolumeCommands.h"

namespace {

namespace dlg = orvena::platform::dlg;
namespace cmd = orvena::document::cmd;
using orvena::platform::DialogModel;
using orvena::test::LogCapture;

// Stands in for the real view set so that document notifications reach no window: it counts the
// update calls and has no active view to hand out. The dispatcher test reads the count to see that
// a redraw was asked for.
class QuietViewSet : public CORVAViewSet {
public:
    void UpdateAllViews(int) override { ++updates; }
    CORVAView* GetActiveView() override { return nullptr; }
    void SetFrameTitle(const std::string&) override {}
    int updates = 0;
};

class NrtCommandTest : public ::testing::Test {
protected:
    NrtCommandTest() { doc.SetViewSet(&views); }
    // views is declared after doc and is therefore destroyed before it. Detaching here keeps doc
    // from holding a dangling pointer while its own destructor runs.
    ~NrtCommandTest() override { doc.SetViewSet(nullptr); }

    // Moves the shape onto the heap and hands it to the document; the returned pointer serves the
    // tests as the object's identity. The default display mode 6 differs from the 12 and 14 the
    // tests pass, so a result with one of those can only have taken it from that source.
    template <class Object>
    Object* Add(Object object, const std::string& name, int displayMode = 6)
    {
        auto* added = new Object(std::move(object));
        added->SetName(name);
        added->SetDisplayMode(displayMode);
        doc.AddObject(nullptr, added, 0);
        return added;
    }
    // Walks the document's linked list, so the vector has document order. The tests rely on it:
    // results come after any inputs that stay.
    std::vector<CORVAObject*> Objects() const
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }
    // Queues one answer and must be called before the command that opens the dialog. The lambda
    // runs after this function has returned, so it captures keep by value. Returning true accepts
    // the dialog, false cancels it.
    void AnswerKeepOldData(bool keep)
    {
        services().ui.ExpectDialog(dlg::KeepOldDataTemplate, [keep](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Clip Mesh");
            m.SetBool(dlg::KeepOldDataCheck, keep);
            return true;
        });
    }
    // Checks the values the dialog opens with before changing the keep box alone, so each command
    // answered here runs with 150 percent, transition 1, wall 0.6 and smoothing on.
    void AnswerOffset(bool keep)
    {
        services().ui.ExpectDialog(CNRTOffsetDlg::IDD, [keep](DialogModel& m) {
            EXPECT_EQ(m.Title(), "NRT Offset");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CNRTOffsetDlg::IDC_OFFSET_PERCENTAGE)), 150.0f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CNRTOffsetDlg::IDC_TRANSITION)), 1.0f);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CNRTOffsetDlg::IDC_WALL_THICKNESS)), 0.6f);
            EXPECT_TRUE(m.GetBool(CNRTOffsetDlg::IDC_SMOOTHING));
            EXPECT_FALSE(m.GetBool(CNRTOffsetDlg::IDC_KEEP));
            m.SetBool(CNRTOffsetDlg::IDC_KEEP, keep);
            return true;
        });
    }
    orvena::platform::testing::TestServices& services() { return log.services; }

    // Holds the scripted services that services() returns. As the first member it is built before
    // doc and destroyed after it.
    LogCapture log;
    CORVADoc doc;
    QuietViewSet views;
    // Takes the address of doc, so it stands after it: doc exists when the override starts and
    // still exists when it ends.
    CORVAAfxObject::ScopedOverride afx{&doc, nullptr, nullptr};
};

// Without "Keep old data": "Inner" (blue) and "Outer" (green) in the
// source's display mode replace the mesh and the curve, which one Undo
// brings back; with it the two stay.
TEST_F(NrtCommandTest, ClipMeshAddsInnerAndOuterAndUndoRestoresTheInputs)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        CObjTriMesh dome = orvena::test::ClipDome();
        // The curve is computed from dome, so it has to be built before the next statement moves
        // dome into the document.
        CObjPtCloud curve = orvena::test::CurveThrough(dome, orvena::test::DomeRing(dome, 4));
        CObjTriMesh* mesh = Add(std::move(dome), "Dome", 12);
        CObjPtCloud* line = Add(std::move(curve), "Line");
        AnswerKeepOldData(keep);
        CNRT_Main().ClipMeshCommand(line, mesh);
        EXPECT_TRUE(services().ui.Done());
        const std::vector<CORVAObject*> after = Objects();
        ASSERT_EQ(after.size(), keep ? 4u : 2u);
        // The two results are the last two entries in both passes: indices 2 and 3 behind the kept
        // inputs, or 0 and 1 when the inputs have left.
        CORVAObject* inner = after[after.size() - 2];
        CORVAObject* outer = after.back();
        EXPECT_EQ(inner->GetStatus(), "Inner");
        EXPECT_EQ(inner->GetColor(), 0x0000FFu);
        EXPECT_EQ(outer->GetStatus(), "Outer");
        EXPECT_EQ(outer->GetColor(), 0x00FF00u);
        EXPECT_EQ(inner->GetDisplayMode(), 12);
        EXPECT_EQ(outer->GetDisplayMode(), 12);
        EXPECT_EQ(inner->GetName(), "Dome");
        EXPECT_LT(orvena::test::Area(*dynamic_cast<CObjTriMesh*>(inner)),
                  orvena::test::Area(*dynamic_cast<CObjTriMesh*>(outer)));
        // Texts pile up over both passes, so only the last two are compared.
        const std::vector<std::string> texts = services().status.Texts(0);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[texts.size() - 2], "Clipping...");
        EXPECT_EQ(texts.back(), "Ready");
        EXPECT_EQ(services().status.WaitCursorDepth(), 0);
        std::string label;
        EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, "Clip Mesh");
        if (!keep) {
            const auto& removed = doc.m_Undo.GetRemovedObjects();
            ASSERT_EQ(removed.size(), 2u);
            // The command takes the curve first, yet the undo step lists the mesh first.
            EXPECT_EQ(removed[0], mesh) << "mesh first";
            EXPECT_EQ(removed[1], line);
        }
        doc.m_Undo.Undo();
        const std::vector<CORVAObject*> undone = Objects();
        ASSERT_EQ(undone.size(), 2u);
        // The same pointers have to come back, not copies; their order is left open.
        EXPECT_TRUE((undone == std::vector<CORVAObject*>{mesh, line}) ||
                    (undone == std::vector<CORVAObject*>{line, mesh}));
        // RemoveById only detaches, so the objects are freed by the two deletes below. The ids are
        // read while both objects still exist, and the next pass starts with an empty document.
        doc.GetObjects().RemoveById(mesh->GetId());
        doc.GetObjects().RemoveById(line->GetId());
        delete mesh;
        delete line;
        doc.m_Undo.Clear();
    }
}

// A curve off the mesh: "Clipping mesh failed!", nothing added, and the
// step to undo is still the one before.
TEST_F(NrtCommandTest, AFailedClipChangesNothingAndKeepsTheLastUndoStep)
{
    CObjTriMesh dome = orvena::test::ClipDome();
    CObjPtCloud curve = orvena::test::CurveThrough(dome, orvena::test::DomeRing(dome, 4), 1, 0.5f);
    CObjTriMesh* mesh = Add(std::move(dome), "Dome");
    CObjPtCloud* line = Add(std::move(curve), "Line");
    // A marker step that is not empty: if the failing or the cancelled command began a step of its
    // own, the label would no longer be "Earlier".
    doc.m_Undo.BeginStep("Earlier");
    doc.m_Undo.AddCreatedObjectId(line->GetId());
    AnswerKeepOldData(false);
    services().ui.ExpectMessage("Clipping mesh failed!");
    CNRT_Main().ClipMeshCommand(line, mesh);
    EXPECT_TRUE(services().ui.Done());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{mesh, line}));
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Earlier");

    // Cancel of the question changes nothing either.
    services().ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel&) { return false; });
    // No message is queued this time, so a cancel has to end without one.
    CNRT_Main().ClipMeshCommand(line, mesh);
    EXPECT_TRUE(services().ui.Done());
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{mesh, line}));
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Earlier");
}

// From the dispatcher: stage 1 on the mesh gathers the one curve ("Select
// Polyline") and clips at once; "Offset Mesh" gathers the outer mesh ("Select
// Outer Mesh"), leaving out the inner one.
TEST_F(NrtCommandTest, TheDispatcherGathersTheSecondObjectAndRunsBothCommands)
{
    orvena::volume::RegisterVolumeDispatch();
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::ClipMeshAlongCurve));
    ASSERT_TRUE(CORVADispatcher::IsRegistered(cmd::OffsetMeshShell));

    CObjTriMesh dome = orvena::test::ClipDome();
    CObjPtCloud curve = orvena::test::CurveThrough(dome, orvena::test::DomeRing(dome, 4));
    CObjTriMesh* mesh = Add(std::move(dome), "Dome");
    // This is the only curve in the document, so the gathering has a single candidate and needs no
    // further pick.
    Add(std::move(curve), "Line");
    AnswerKeepOldData(true);
    // These three fields put the document in the state after a first pick: the command, slot 1 and
    // the picked mesh.
    doc.m_nCommandId = cmd::ClipMeshAlongCurve;
    doc.m_nSelectionSlot = 1;
    doc.m_Selection1 = {mesh};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(services().ui.Done());
    std::vector<CORVAObject*> after = Objects();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[2]->GetStatus(), "Inner");
    EXPECT_EQ(after[3]->GetStatus(), "Outer");
    EXPECT_GT(views.updates, 0);

    // A fresh document part for the shell: only the two domes.
    for (CORVAObject* o : after)
        doc.GetObjects().DeleteById(o->GetId());
    // Drops the clip's step, so the removed objects read further down come from the offset alone.
    doc.m_Undo.Clear();
    CObjTriMesh* inner = Add(orvena::test::ShellInnerDome(), "Inner dome");
    // Name and mode 14 belong to the outer mesh only; the result checked below takes both from it,
    // not from the inner one.
    CObjTriMesh* outer = Add(orvena::test::ShellOuterDome(), "Outer dome", 14);
    AnswerOffset(false);
    doc.m_nCommandId = cmd::OffsetMeshShell;
    doc.m_nSelectionSlot = 1;
    doc.m_Selection1 = {inner};
    EXPECT_TRUE(CORVADispatcher::Dispatch(doc));
    EXPECT_TRUE(services().ui.Done());
    after = Objects();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]->GetStatus(), "Offset");
    EXPECT_EQ(after[0]->GetName(), "Outer dome");
    EXPECT_EQ(after[0]->GetDisplayMode(), 14);
    const auto& removed = doc.m_Undo.GetRemovedObjects();
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0], inner);
    EXPECT_EQ(removed[1], outer);
    doc.m_Undo.Undo();
    // Undo takes out the one result and puts back the two domes: 1 - 1 + 2 = 2.
    EXPECT_EQ(doc.GetObjects().GetCount(), 2);

    // Registrations are static and outlive the fixture, so the test removes the two it used.
    CORVADispatcher::Unregister(cmd::ClipMeshAlongCurve);
    CORVADispatcher::Unregister(cmd::OffsetMeshShell);
}

// The two messages of "Offset Mesh": a self-intersecting inner mesh and a
// failed chain (a closed inner mesh); neither adds anything.
TEST_F(NrtCommandTest, OffsetMeshReportsSelfIntersectionAndFailure)
{
    CObjTriMesh pierced = orvena::test::ShellInnerDome();
    // Two triangles standing in the plane y = 0 from z = 4 to z = 6, which cross the dome's top
    // near z = 5.
    pierced.AppendMesh(
        orvena::test::MakeMeshOf({{-1, 0, 4}, {1, 0, 4}, {1, 0, 6}, {-1, 0, 6}}, {{0, 1, 2}, {0, 2, 3}}));
    pierced.UpdateNormals(false);
    pierced.ComputeBoundingBox();
    CObjTriMesh* inner = Add(std::move(pierced), "Pierced");
    CObjTriMesh* outer = Add(orvena::test::ShellOuterDome(), "Outer");
    CObjTriMesh* ball = Add(orvena::test::MakeIcosphere(2, 3.0f), "Ball");
    AnswerOffset(false);
    services().ui.ExpectMessage("Self-intersection in inner mesh!");
    CNRT_Main().OffsetMeshCommand(inner, outer);
    // The second dialog is checked against the same opening values, so the first, failed run must
    // not have changed them.
    AnswerOffset(false);
    services().ui.ExpectMessage("Offset failed!");
    CNRT_Main().OffsetMeshCommand(ball, outer);
    EXPECT_TRUE(services().ui.Done());
    // Keep was answered with false, yet all three meshes stay: inputs leave only after a success.
    EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{inner, outer, ball}));
    EXPECT_EQ(services().status.WaitCursorDepth(), 0);
    EXPECT_EQ(services().status.Texts(0).back(), "Ready");
}

}   // namespace
