// The bridge element glue command table in the running program: the
// requests for one further element at a time (never offering what was
// chosen before), the three-stage connector commands, the preparation-line
// requests of "Uncover PL", and what the glue tool's methods do with the
// chosen elements.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/CommandCase.h"
#include "document/cases/CaseIds.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/DialogModel.h"
#include "platform/StandardDialogs.h"
#include "restorations/crownbridge/GlueCommands.h"
#include "restorations/crownbridge/GlueTestSupport.h"
#include "restorations/crownbridge/UncoverCommands.h"
#include "support/BridgeCases.h"
#include "support/MeshShapes.h"

ORVENA_DISPATCH_ROWS_COVER(GlueRows, 33468, 33470, 33472, 33473, 33502, 33505, 33509, 33512, 33514, 33519, 33520, 33521,
                           33526, 33527, 33531, 33535, 33605, 33607);

namespace {

namespace cmd = orvena::restorations::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::document::LeaveOut;
using orvena::platform::DialogModel;

constexpr int ConnectorCommands[] = {cmd::BuildCylinderConnector, cmd::ConnectEntryCurves, cmd::LocalExtrusion,
                                     cmd::LocalExtrusionConnected};

class GlueRows : public orvena::test::dispatch::DispatchRows {
protected:
    CObjTriMesh* AddBall(float x, const std::string& name)
    {
        return static_cast<CObjTriMesh*>(
            AddObject(new CObjTriMesh(orvena::test::MakeIcosphere(2, 3.0f, x, 5.0f, 5.0f)), name));
    }
    // The method's dialog under its caption, cancelled: nothing changes.
    void AnswerCancelled(int templateId, const std::string& caption)
    {
        AnswerDialog(templateId, [caption](DialogModel& m) {
            EXPECT_EQ(m.Title(), caption);
            return false;
        });
    }
};

// ---- the records ----

struct GlueRow {
    int id;
    std::string call;
    std::vector<std::string> prompts;   // the requests at stages 1, 2
};

TEST_F(GlueRows, EachCaseIsBoundWithItsRecord)
{
    const std::vector<std::string> prePost{"Select Pre Element", "Select Post Element"};
    const GlueRow rows[] = {
        {cmd::GlueCrown, "CTovak_GlueTool::GlueCrown", {"Select Coping Layer"}},
        {cmd::ConnectElements, "CTovak_GlueTool::ConnectElements", {"Select Connector"}},
        {cmd::CheckSelfIntersections, "CTovak_GlueTool::CheckSelfIntersections", {}},
        {cmd::CheckMutualIntersections, "CTovak_GlueTool::CheckMutualIntersections", {}},
        {cmd::AddClawRing, "CTovak_GlueTool::AddClawRing", {"Select Element"}},
        {cmd::IntersectionCurves, "CTovak_GlueTool::IntersectionCurves", {"Select Mesh 2"}},
        {cmd::RemoveSelfIntersections, "CTovak_GlueTool::RemoveSelfIntersections", {}},
        {cmd::CloseConnector, "CTovak_GlueTool::CloseConnector", {}},
        {cmd::RecalcConnector, "CTovak_GlueTool::RecalcConnector", {}},
        {cmd::AddCrown, "CTovak_GlueTool::AddCrown", {"Select Crown"}},
        {cmd::BuildCylinderConnector, "CTovak_GlueTool::BuildCylinderConnector", prePost},
        {cmd::ConnectEntryCurves, "CTovak_GlueTool::ConnectEntryCurves", prePost},
        {cmd::RefillConnector, "CTovak_GlueTool::RefillConnector", {}},
        {cmd::RepairIntersections, "CTovak_GlueTool::RepairMesh", {}},
        {cmd::LocalExtrusion, "CTovak_GlueTool::LocalExtrusion", prePost},
        {cmd::LocalExtrusionConnected, "CTovak_GlueTool::LocalExtrusionConnected", prePost},
        {cmd::UncoverPLWithNeighbour, "CTovak_GlueTool::UncoverPL", {"Select Hidden PL", "Select Neighbored PL"}},
        {cmd::UncoverPL, "CTovak_GlueTool::UncoverPL", {"Select Hidden PL"}},
    };
    std::vector<orvena::test::dispatch::RecordRow> records;
    for (const GlueRow& row : rows) {
        // Every request asks for exactly one object: the connector commands
        // for meshes, leaving out the connector part, then it and the pre
        // element; Uncover PL for point clouds, leaving out nothing, then
        // the hidden line.
        const bool uncover = row.id == cmd::UncoverPLWithNeighbour || row.id == cmd::UncoverPL;
        std::vector<orvena::document::CaseRequest> requests;
        for (size_t k = 0; k < row.prompts.size(); ++k) {
            const LeaveOut leaveOut = uncover ? (k == 0 ? LeaveOut::None : LeaveOut::Secondary)
                                              : (k == 0 ? LeaveOut::Primary : LeaveOut::PrimaryAndSecondary);
            requests.push_back({static_cast<int>(k) + 1, row.prompts[k], {uncover ? 1 : 2}, 1, leaveOut});
        }
        std::string ending = "leaves";
        if (row.id == cmd::CheckMutualIntersections)
            ending = "returns with fewer than two objects, else leaves";
        else if (requests.size() == 1)
            ending = orvena::test::dispatch::AsksOnce;
        else if (requests.size() == 2)
            ending = orvena::test::dispatch::AsksTwice;
        const orvena::document::CasePattern pattern = requests.empty() ? orvena::document::CasePattern::Call
                                                                       : orvena::document::CasePattern::Request;
        records.push_back({row.id, pattern, row.call, ending, requests});
    }
    orvena::test::dispatch::ExpectTableRecords("glue", records);
}

// ---- the requests ----

// The two-stage cases ask for one other mesh: the primary selection is
// never offered, and asking updates no view.
TEST_F(GlueRows, TheSecondElementIsAskedForAmongTheOtherMeshes)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    AddClosedPolyline();
    CObjTriMesh* ball = AddBall(40.0f, "Ball");
    struct Row {
        int id;
        std::string prompt;
    };
    for (const Row& row : {Row{cmd::GlueCrown, "Select Coping Layer"}, Row{cmd::ConnectElements, "Select Connector"},
                           Row{cmd::AddClawRing, "Select Element"}, Row{cmd::IntersectionCurves, "Select Mesh 2"},
                           Row{cmd::AddCrown, "Select Crown"}}) {
        SCOPED_TRACE(row.id);
        ClearViewUpdates();
        Select(1, {sphere});
        EXPECT_TRUE(Dispatch(row.id));
        ExpectRequest(row.prompt, {cube, ball}, 2);
    }
}

// The connector commands ask for the pre element without the connector
// part, then for the post element without either; the selections stay as
// they were chosen.
TEST_F(GlueRows, ThePostElementRequestOffersNeitherConnectorPartNorPreElement)
{
    CObjTriMesh* part = AddCube("Connector part");
    CObjTriMesh* pre = AddSphere("Pre");
    CObjTriMesh* post = AddBall(40.0f, "Post");
    CObjTriMesh* other = AddBall(60.0f, "Other");
    AddCubeCloud();
    for (int id : ConnectorCommands) {
        SCOPED_TRACE(id);
        ClearViewUpdates();
        Select(1, {part});
        EXPECT_TRUE(Dispatch(id));
        ExpectRequest("Select Pre Element", {pre, post, other}, 2);

        ClearViewUpdates();
        Select(1, {part});
        Select(2, {pre});
        EXPECT_TRUE(Dispatch(id, 2));
        ExpectRequest("Select Post Element", {post, other}, 3);
        EXPECT_EQ(Doc().m_Selection1, std::vector<CORVAObject*>{part});
        EXPECT_EQ(Doc().m_Selection2, std::vector<CORVAObject*>{pre});
    }
}

// Every other mesh chosen already: "Select Post Element" offers nothing and
// nothing happens, not even a view update.
TEST_F(GlueRows, WithoutAFurtherMeshThePostElementRequestDoesNothing)
{
    CObjTriMesh* part = AddCube();
    CObjTriMesh* pre = AddSphere();
    AddClosedPolyline();
    for (int id : ConnectorCommands) {
        SCOPED_TRACE(id);
        Select(1, {part});
        Select(2, {pre});
        ExpectNothingOffered(id, 2);
    }
}

// cmd::UncoverPL PL asks for point clouds only, so the mesh is never offered: the
// hidden line among every cloud (a cloud chosen with the mesh too), the
// neighbouring line among every cloud but the hidden one.
TEST_F(GlueRows, UncoverAsksForTheHiddenLineThenTheNeighbouringOne)
{
    CObjTriMesh* mesh = AddCube();
    CObjPtCloud* first = AddClosedPolyline("First");
    CObjPtCloud* hidden = AddClosedPolyline("Hidden");
    CObjPtCloud* third = AddClosedPolyline("Third");
    AddSphere();
    for (int id : {cmd::UncoverPLWithNeighbour, cmd::UncoverPL}) {
        SCOPED_TRACE(id);
        ClearViewUpdates();
        Select(1, {mesh, first});
        EXPECT_TRUE(Dispatch(id));
        ExpectRequest("Select Hidden PL", {first, hidden, third}, 2);
    }
    ClearViewUpdates();
    Select(1, {mesh});
    Select(2, {hidden});
    EXPECT_TRUE(Dispatch(cmd::UncoverPLWithNeighbour, 2));
    ExpectRequest("Select Neighbored PL", {first, third}, 3);
}

// ---- the calls ----

TEST_F(GlueRows, CheckIntersectionsReportsEachMeshAndAddsNothingWithout)
{
    CObjTriMesh* cube = AddCube();
    ExpectMessage("Cube: 0 self intersections");
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(cmd::CheckSelfIntersections));
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(ViewUpdates(), 1);
}

// One mesh: no call, no message, no view update; two that do not meet: no
// cloud, the view update.
TEST_F(GlueRows, MutualIntersectionsNeedTwoMeshes)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    Select(1, {cube});
    EXPECT_TRUE(Dispatch(cmd::CheckMutualIntersections));
    EXPECT_EQ(ViewUpdates(), 0);
    Select(1, {cube, sphere});
    EXPECT_TRUE(Dispatch(cmd::CheckMutualIntersections));
    EXPECT_TRUE(ObjectsWithStatus("SI points").empty());
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_EQ(ViewUpdates(), 1);
}

// Each command reaches its method with the chosen elements: the method's
// dialog under its caption; Cancel changes nothing and the view update
// follows.
TEST_F(GlueRows, EachMethodAsksFirstAndCancelChangesNothing)
{
    struct Row {
        int id;
        int stage;
        int dialog;
        std::string caption;
    };
    const int keep = dlg::KeepOldDataTemplate;
    for (const Row& row :
         {Row{cmd::GlueCrown, 2, keep, "Glue Crown"}, Row{cmd::ConnectElements, 2, keep, "Connect Elements"},
          Row{cmd::AddClawRing, 2, keep, "Add Claw Ring"},
          Row{cmd::RemoveSelfIntersections, 1, keep, "Remove Self Intersections"},
          Row{cmd::CloseConnector, 1, keep, "Close Connector"}, Row{cmd::RecalcConnector, 1, keep, "Re-Calc Connector"},
          Row{cmd::AddCrown, 2, keep, "Add Crown"},
          Row{cmd::BuildCylinderConnector, 3, keep, "Build CylinderConnector"},
          Row{cmd::ConnectEntryCurves, 3, keep, "Connect Entry Curves"},
          Row{cmd::RefillConnector, 1, dlg::SingleParamTemplate, "Re-Fill Connector"},
          Row{cmd::RepairIntersections, 1, keep, "Repair Mesh"}, Row{cmd::LocalExtrusion, 3, keep, "Local Extrusion"},
          Row{cmd::LocalExtrusionConnected, 3, keep, "Local Extrusion"}}) {
        SCOPED_TRACE(row.id);
        NextRow();
        CObjTriMesh* cube = AddCube();
        CObjTriMesh* sphere = AddSphere();
        CObjTriMesh* ball = AddBall(40.0f, "Ball");
        AnswerCancelled(row.dialog, row.caption);
        Select(1, {cube});
        Select(2, {sphere});
        Select(3, {ball});
        EXPECT_TRUE(Dispatch(row.id, row.stage));
        EXPECT_EQ(Objects(), (std::vector<CORVAObject*>{cube, sphere, ball}));
        EXPECT_EQ(UndoLabel(), "");
        EXPECT_EQ(ViewUpdates(), 1);
    }
}

// cmd::UncoverPL PL at its last stage: with the neighbouring line at stage 3, with
// none at stage 2; its offset dialog comes either way.
TEST_F(GlueRows, UncoverRunsAtItsLastStage)
{
    for (const auto& [id, stage] : {std::pair{cmd::UncoverPLWithNeighbour, 3}, std::pair{cmd::UncoverPL, 2}}) {
        SCOPED_TRACE(id);
        NextRow();
        CObjTriMesh* mesh = AddSphere();
        CObjPtCloud* hidden = AddClosedPolyline("Hidden");
        CObjPtCloud* neighbour = AddClosedPolyline("Neighbour");
        AnswerDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Uncover PL");
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(dlg::SingleParamValue)), 0.5f);
            return false;
        });
        Select(1, {mesh});
        Select(2, {hidden});
        Select(3, {neighbour});
        EXPECT_TRUE(Dispatch(id, stage));
        EXPECT_EQ(Objects().size(), 3u);
        EXPECT_EQ(ViewUpdates(), 1);
    }
}

// "Add Crown" unites the element with the crown and shows no message of its
// own; both inputs leave unless kept, and Undo brings them back.
TEST_F(GlueRows, AddCrownUnitesWithoutAMessage)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* ball = AddBall(10.0f, "Crown");
    AnswerDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Add Crown");
        EXPECT_FALSE(m.GetBool(dlg::KeepOldDataCheck));
        return true;
    });
    Select(1, {cube});
    Select(2, {ball});
    EXPECT_TRUE(Dispatch(cmd::AddCrown, 2));
    EXPECT_TRUE(Ui().Messages().empty());
    const std::vector<CORVAObject*> added = ObjectsWithStatus("Added");
    ASSERT_EQ(added.size(), 1u) << testing::PrintToString(StatusTexts());
    EXPECT_EQ(added[0]->GetName(), "Cube");
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_EQ(UndoLabel(), "Add Crown");
    EXPECT_TRUE(Undo());
    EXPECT_TRUE(ObjectsWithStatus("Added").empty());
    EXPECT_EQ(Objects().size(), 2u);
}

// "Intersection Curves" numbers its clouds from 0 in curve order: a tube
// through a ball crosses it in two loops.
TEST_F(GlueRows, IntersectionCurvesNumberTheirClouds)
{
    const float from[3] = {-10.0f, 0.0f, 0.0f}, to[3] = {10.0f, 0.0f, 0.0f};
    auto* tube = new CObjTriMesh;
    orvena::test::MeshElement(orvena::test::MakeConnectorTube(from, to, 1.0f, 16, 20), *tube);
    AddObject(tube, "Tube");
    CORVAObject* ball = AddObject(new CObjTriMesh(orvena::test::MakeIcosphere(3, 3.0f, 0.3f, 0.1f, 0.2f)), "Ball");
    Select(1, {tube});
    Select(2, {ball});
    EXPECT_TRUE(Dispatch(cmd::IntersectionCurves, 2));
    const std::vector<CORVAObject*> curves = ObjectsWithStatus("Intersected");
    ASSERT_EQ(curves.size(), 2u) << testing::PrintToString(StatusTexts());
    EXPECT_EQ(curves[0]->GetName(), "Cloud 0");
    EXPECT_EQ(curves[1]->GetName(), "Cloud 1");
    EXPECT_EQ(UndoLabel(), "Intersection Curves");
    EXPECT_GE(ViewUpdates(), 1);
    EXPECT_EQ(ViewHints().back(), 1);
}

// At a stage a case does not handle only the view update runs.
TEST_F(GlueRows, AtAnotherStageOnlyTheViewsUpdate)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    CObjPtCloud* line = AddClosedPolyline();
    for (const auto& [id, stage] :
         {std::pair{cmd::GlueCrown, 3}, std::pair{cmd::AddCrown, 3}, std::pair{cmd::UncoverPL, 3}}) {
        SCOPED_TRACE(id);
        ClearViewUpdates();
        Select(1, {cube});
        Select(2, {id == cmd::UncoverPL ? static_cast<CORVAObject*>(line) : sphere});
        Select(3, {sphere});
        EXPECT_TRUE(Dispatch(id, stage));
        EXPECT_EQ(CurrentTool(), nullptr);
        EXPECT_EQ(Objects().size(), 3u);
        EXPECT_EQ(ViewUpdates(), 1);
    }
}

}   // namespace
