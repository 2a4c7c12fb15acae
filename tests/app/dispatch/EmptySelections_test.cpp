// Every id of the tables from display to modelling, dispatched while a
// selection it needs is empty, changes nothing: no object comes, goes or
// changes its status, visibility, display mode or colour, the undo step
// keeps its label and entries and no new one is begun, no tool opens, the
// busy flag stays, no message box or dialog shows (the scripted UI fails on
// any), and the views get their one update with hint 1. The document holds every fixture meanwhile, so a case
// that gathered objects of its own would show.
//
// Stage 1 with all selections empty, and each request case at every later
// stage with the selections before it filled and that stage's own empty.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/cases/CaseIds.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "support/MeshShapes.h"

namespace {

using orvena::document::CasePattern;
using orvena::document::CommandCase;

struct ObjectState {
    int id;
    std::string status;
    int visible;
    int displayMode;
    uint32_t color;
    bool operator==(const ObjectState&) const = default;
};

struct DocState {
    std::vector<ObjectState> objects;
    std::string undoLabel;
    int undoEntries;
    // A step begun, even one that recorded nothing yet.
    bool undoOpen;
    const void* tool;
    int busy;
    bool operator==(const DocState&) const = default;
};

std::string Describe(const DocState& s)
{
    std::ostringstream text;
    text << "undo \"" << s.undoLabel << "\" (" << s.undoEntries << " entries" << (s.undoOpen ? ", a step begun" : "")
         << "), busy " << s.busy << (s.tool ? ", a tool" : ", no tool") << ", objects:";
    for (const ObjectState& o : s.objects)
        text << " " << o.id << "[" << o.status << " v" << o.visible << " m" << o.displayMode << " c" << o.color << "]";
    return text.str();
}

class EmptySelections : public orvena::test::dispatch::DispatchRows {
protected:
    // Every fixture, in list order.
    std::vector<CORVAObject*> AddEveryFixture()
    {
        std::vector<CORVAObject*> all = {AddCube(),        AddSphere(),       AddCubeCloud(),
                                         AddSphereCloud(), AddIndexedCloud(), AddClosedPolyline()};
        for (CORVAObject* plane : AddTwoPlanes())
            all.push_back(plane);
        all.push_back(AddCylinder());
        all.push_back(AddCtStack());
        return all;
    }

    DocState State() const
    {
        DocState s{{}, UndoLabel(), UndoEntries(), Doc().m_Undo.IsStepOpen(), CurrentTool(), Busy()};
        for (CORVAObject* o : Objects())
            s.objects.push_back({o->GetId(), o->GetStatus(), o->GetVisible(), o->GetDisplayMode(),
                                 static_cast<uint32_t>(o->GetColor())});
        return s;
    }

    // Dispatches at the stage with the selections before it filled (one
    // fixture each) and the others empty: nothing may change but the one
    // view update.
    void ExpectNothingAt(int id, int stage)
    {
        std::ostringstream where;
        where << "command " << id << " at stage " << stage;
        SCOPED_TRACE(where.str());
        NextRow();
        const std::vector<CORVAObject*> fixtures = AddEveryFixture();
        // Something to undo, so that a step begun would show.
        Doc().BeginUndoStep("Before");
        Doc().m_Undo.AddCreatedObjectId(fixtures.back()->GetId());
        for (int slot = 1; slot < stage; ++slot)
            Select(slot, {fixtures[static_cast<size_t>(slot - 1)]});
        ClearViewUpdates();
        const DocState before = State();

        EXPECT_FALSE(Dispatch(id, stage)) << "the case ran";

        const DocState after = State();
        EXPECT_TRUE(after == before) << "before: " << Describe(before) << "\nafter:  " << Describe(after);
        EXPECT_EQ(ViewHints(), std::vector<int>{1});
        EXPECT_EQ(Doc().m_nCommandId, id);
        EXPECT_EQ(Doc().m_nSelectionSlot, stage);
        CloseTool();
    }

    void RunTable(const std::string& name)
    {
        const orvena::document::cases::CaseTable* table = orvena::document::cases::FindCaseTable(name);
        ASSERT_NE(table, nullptr);
        for (int id : table->ids) {
            ExpectNothingAt(id, 1);
            const CommandCase* record = CORVADispatcher::Record(id);
            if (record && record->pattern == CasePattern::Request)
                for (int stage = 2; stage <= static_cast<int>(record->requests.size()) + 1; ++stage)
                    ExpectNothingAt(id, stage);
        }
    }
};

// The fixtures are what the rows take them for.
TEST_F(EmptySelections, TheFixturesAreWhatTheRowsTakeThemFor)
{
    CObjTriMesh* cube = AddCube();
    CObjTriMesh* sphere = AddSphere();
    EXPECT_EQ(cube->m_vTriangles.size(), 12u);
    EXPECT_EQ(sphere->m_vTriangles.size(), 300u);
    for (const CObjTriMesh* mesh : {cube, sphere}) {
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(*mesh);
        EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    }
    for (CObjPtCloud* cloud : {AddCubeCloud(), AddSphereCloud()}) {
        EXPECT_EQ(cloud->GetKind(), kindPtCloud);
        EXPECT_GT(cloud->GetNumPoints(), 100);
        EXPECT_EQ(cloud->m_bHasNormals, 1);
        for (const CORVAPt& p : cloud->m_vPoints)
            ASSERT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1.0f, 1e-4f);
    }
    CObjPointCloud* indexed = AddIndexedCloud();
    EXPECT_EQ(indexed->GetKind(), kindPointCloud);
    EXPECT_GT(indexed->GetNumPoints(), 100);
    CObjPtCloud* line = AddClosedPolyline();
    EXPECT_EQ(line->GetNumPoints(), 64);
    EXPECT_TRUE(line->m_cDrawFlags & CObjPtCloud::drawClosed);
    const std::vector<CObjPlane*> planes = AddTwoPlanes();
    ASSERT_EQ(planes.size(), 2u);
    for (const CObjPlane* plane : planes)
        EXPECT_EQ(plane->GetKind(), kindPlane);
    EXPECT_EQ(AddCylinder()->GetKind(), kindCylinder);
    CObjCTImageStack* stack = AddCtStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetKind(), kindCTImageStack);
    EXPECT_EQ(stack->m_nSourceColumns, 8);
    EXPECT_EQ(stack->m_nSourceRows, 8);
    EXPECT_EQ(stack->m_nSourceSlices, 4);
    // In list order, each once, and nothing to undo: fixtures come without a source.
    EXPECT_EQ(Objects().size(), 10u);
    EXPECT_EQ(UndoLabel(), "");
    EXPECT_EQ(ViewUpdates(), 0);
}

TEST_F(EmptySelections, Display) { RunTable("display"); }
TEST_F(EmptySelections, Tools) { RunTable("tools"); }
TEST_F(EmptySelections, PrepLines) { RunTable("prepline"); }
TEST_F(EmptySelections, Clouds) { RunTable("cloud"); }
TEST_F(EmptySelections, Fitting) { RunTable("fit"); }
TEST_F(EmptySelections, RegistrationAndCt) { RunTable("registration"); }
TEST_F(EmptySelections, MeshUtilities) { RunTable("mesh"); }
TEST_F(EmptySelections, Repair) { RunTable("repair"); }
TEST_F(EmptySelections, Smoothing) { RunTable("smoothing"); }
TEST_F(EmptySelections, Meshing) { RunTable("meshing"); }
TEST_F(EmptySelections, Boolean) { RunTable("boolean"); }
TEST_F(EmptySelections, Modelling) { RunTable("modelling"); }
TEST_F(EmptySelections, CrownShapesAndCopings) { RunTable("crown"); }
TEST_F(EmptySelections, BridgeElementGlue) { RunTable("glue"); }
TEST_F(EmptySelections, RangeScans) { RunTable("range"); }
TEST_F(EmptySelections, CastPenetration) { RunTable("cast"); }
TEST_F(EmptySelections, IntraoralJawAlignmentAndInEar) { RunTable("intraoral"); }
TEST_F(EmptySelections, VelkorScanner) { RunTable("velkor"); }
TEST_F(EmptySelections, OutOfCoreScanModule) { RunTable("outofcore"); }

}   // namespace
