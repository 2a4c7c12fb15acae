// Every id of the tables from display to smoothing, dispatched while a
// selection it needs is empty, changes nothing: no object comes, goes or
// changes its status, visibility or display mode, the undo step keeps its
// label and entries, no tool opens, the busy flag stays, no message box or
// dialog shows (the scripted UI fails on any), and the views get their one
// update with hint 1. The document holds every fixture meanwhile, so a case
// that gathered objects of its own would show.
//
// Stage 1 with all selections empty, and each request case at every later
// stage with the selections before it filled and that stage's own empty.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/dispatch/DispatchRows.h"
#include "document/CORVADispatcher.h"
#include "document/cases/CaseIds.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace {

using orvena::document::CasePattern;
using orvena::document::CommandCase;

struct ObjectState {
    int id;
    std::string status;
    int visible;
    int displayMode;
    bool operator==(const ObjectState&) const = default;
};

struct DocState {
    std::vector<ObjectState> objects;
    std::string undoLabel;
    int undoEntries;
    const void* tool;
    int busy;
    bool operator==(const DocState&) const = default;
};

std::string Describe(const DocState& s)
{
    std::ostringstream text;
    text << "undo \"" << s.undoLabel << "\" (" << s.undoEntries << " entries), busy " << s.busy
         << (s.tool ? ", a tool" : ", no tool") << ", objects:";
    for (const ObjectState& o : s.objects)
        text << " " << o.id << "[" << o.status << " v" << o.visible << " m" << o.displayMode << "]";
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
        DocState s{{}, UndoLabel(), UndoEntries(), CurrentTool(), Busy()};
        for (CORVAObject* o : Objects())
            s.objects.push_back({o->GetId(), o->GetStatus(), o->GetVisible(), o->GetDisplayMode()});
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

TEST_F(EmptySelections, Display) { RunTable("display"); }
TEST_F(EmptySelections, Tools) { RunTable("tools"); }
TEST_F(EmptySelections, PrepLines) { RunTable("prepline"); }
TEST_F(EmptySelections, Clouds) { RunTable("cloud"); }
TEST_F(EmptySelections, Fitting) { RunTable("fit"); }
TEST_F(EmptySelections, RegistrationAndCt) { RunTable("registration"); }
TEST_F(EmptySelections, MeshUtilities) { RunTable("mesh"); }
TEST_F(EmptySelections, Repair) { RunTable("repair"); }
TEST_F(EmptySelections, Smoothing) { RunTable("smoothing"); }
TEST_F(EmptySelections, IntraoralJawAlignmentAndInEar) { RunTable("intraoral"); }
TEST_F(EmptySelections, VelkorScanner) { RunTable("velkor"); }
TEST_F(EmptySelections, OutOfCoreScanModule) { RunTable("outofcore"); }

}   // namespace
