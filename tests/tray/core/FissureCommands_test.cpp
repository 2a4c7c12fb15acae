/*
 * Runs both fissure commands through the dispatcher on a test document and judges them by what
 * they leave behind. The fixture registers the handlers, puts meshes in the document and sets
 * command id and selection before each dispatch. The test then reads the undo label, the object
 * list and the expected user message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjTriMesh.h"
#include "support/GroovedCrown.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "tray/core/FissureCommands.h"

namespace {

namespace cmd = orvena::document::cmd;

class FissureDispatchTest : public ::testing::Test {
protected:
    FissureDispatchTest() { orvena::tray::RegisterFissureCommands(); }
    ~FissureDispatchTest() override
    {
        // Registration goes through static calls and would outlive the fixture, so both ids are
        // taken out again after the test.
        CORVADispatcher::Unregister(cmd::CalcFissures);
        CORVADispatcher::Unregister(cmd::CalcFissure);
    }
    void Run(int id, std::vector<CORVAObject*> selection)
    {
        tool.doc.m_nCommandId = id;
        tool.doc.m_Selection1 = std::move(selection);
        DispatchCommand(&tool.doc);
    }
    CObjTriMesh* Add(CObjTriMesh mesh, const std::string& name)
    {
        auto* added = new CObjTriMesh(std::move(mesh));
        added->UpdateNormals();
        added->ComputeBoundingBox();
        added->SetName(name);
        tool.doc.AddObject(nullptr, added, 1);
        return added;
    }

    orvena::test::ToolDocument tool;
};

TEST_F(FissureDispatchTest, BothIdsReachTheirCommandsOnThePrimarySelection)
{
    // The literal numbers pin the ids: renumbering a constant fails here.
    EXPECT_EQ(cmd::CalcFissures, 33226);
    EXPECT_EQ(cmd::CalcFissure, 33220);
    CObjTriMesh* crown = Add(orvena::test::MakeGroovedCrownMesh(0.1f), "Crown");
    Run(cmd::CalcFissures, {crown});
    std::string label;
    tool.doc.m_Undo.GetLabel(label);
    EXPECT_EQ(label, "Calc Fissures");
    EXPECT_NE(tool.doc.GetObjects().FindByName("Crown"), nullptr);
    bool found = false;
    // The new object is recognised by its status text, wherever it stands in the list.
    for (CORVAObject* o = tool.doc.GetObjects().GetFirst(); o != nullptr; o = o->GetNext())
        found = found || o->GetStatus() == "Fissure 1";
    EXPECT_TRUE(found);

    // A flat plate has neither an equator nor a fissure: named, nothing added.
    CObjTriMesh* plate = Add(orvena::test::MakeGrid(6, 6), "Plate");
    // Counted after the plate went in, so the plate itself does not look like a result.
    const int before = tool.doc.GetObjects().GetCount();
    // The message has to be announced before the command runs; Done() then tells whether it came.
    tool.services.ui.ExpectMessage("Could not find fissure in object Plate");
    Run(cmd::CalcFissure, {plate});
    EXPECT_TRUE(tool.services.ui.Done());
    EXPECT_EQ(tool.doc.GetObjects().GetCount(), before);
}

}   // namespace
