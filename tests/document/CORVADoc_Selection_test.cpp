// Selection gathering and the hand-off to the dispatcher, with the selection
// dialogs answered by the scripted UI.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CORVASettings.h"
#include "document/CORVADispatcher.h"
#include "document/CommandTable.h"
#include "objects/document/CORVADoc.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/DocumentDialogs.h"
#include "objects/ObjectTestSupport.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::document::CmdUI;
using orvena::platform::ObjectSelectionRequest;
using orvena::platform::testing::TestServices;
using orvena::test::TestObject;
namespace dlg = orvena::document::dlg;

// A command id that no real command uses; the fixture binds it to a recorder.
constexpr int ProbeCommand = 41001;

class SelectionTest : public ::testing::Test {
protected:
    SelectionTest()
    {
        CORVADispatcher::Register(ProbeCommand, [this](CORVADoc& d) {
            runs.push_back({d.m_nSelectionSlot, d.m_Selection1, d.m_Selection2});
        });
    }
    ~SelectionTest() override { CORVADispatcher::Unregister(ProbeCommand); }

    TestObject* Add(int kind, const std::string& name, int visible = 1, int locked = 0)
    {
        auto* p = new TestObject(kind, dispMeshDefault);
        doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        p->SetVisible(visible);
        p->m_nLockFlag = locked;
        return p;
    }

    // Answers the next selection dialog with the candidates at these list
    // positions, recording the request.
    void ChooseAt(std::vector<size_t> positions, bool ok = true)
    {
        services.ui.ExpectObjectSelection([this, positions, ok](const ObjectSelectionRequest& r, std::vector<int>& ids) {
            requests.push_back(r);
            for (size_t i : positions)
                ids.push_back(r.candidates.at(i).id);
            return ok;
        });
    }

    struct Run {
        int slot;
        std::vector<CORVAObject*> first;
        std::vector<CORVAObject*> second;
    };

    TestServices services;
    CORVADoc doc;
    std::vector<Run> runs;
    std::vector<ObjectSelectionRequest> requests;
};

TEST_F(SelectionTest, NoCandidateChangesNothing)
{
    Add(kindTriMesh, "mesh");
    doc.m_nCommandId = 5;
    doc.m_nSelectionSlot = 2;
    doc.SelectObjectsAndRun("Point Distance 3D", {17, 1}, ProbeCommand, 1, 0);
    EXPECT_EQ(doc.m_nCommandId, 5);
    EXPECT_EQ(doc.m_nSelectionSlot, 2);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(services.ui.ObjectSelections().empty());
}

TEST_F(SelectionTest, SingleCandidateRunsAtOnceUnlessForceObjSel)
{
    TestObject* mesh = Add(kindTriMesh, "mesh");
    Add(kindPtCloud, "cloud");
    doc.SelectObjectsAndRun("Point Distance 3D", {15, 2}, ProbeCommand, 1, 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, std::vector<CORVAObject*>{mesh});
    EXPECT_EQ(doc.m_nCommandId, ProbeCommand);
    EXPECT_EQ(doc.m_nSelectionSlot, 1);
    EXPECT_TRUE(services.ui.ObjectSelections().empty());

    // "ForceObjSel" from the profile: the dialog opens for one candidate too.
    services.profile.WriteInt("Settings", "ForceObjSel", 1);
    ChooseAt({0});
    doc.SelectObjectsAndRun("Point Distance 3D", {15, 2}, ProbeCommand, 1, 0);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].templateId, dlg::ObjectSelectionTemplate);
    EXPECT_EQ(requests[0].title, "Point Distance 3D");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].first, std::vector<CORVAObject*>{mesh});

    // The program's settings, when installed, take precedence.
    CORVASettings settings;
    settings.m_nForceObjSel = 0;
    doc.SetSettings(&settings);
    doc.SelectObjectsAndRun("Point Distance 3D", {15, 2}, ProbeCommand, 1, 0);
    EXPECT_EQ(runs.size(), 3u);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(services.ui.ChoicesDone());
}

TEST_F(SelectionTest, SeveralCandidatesGoThroughTheDialog)
{
    TestObject* a = Add(kindTriMesh, "a");
    Add(kindPtCloud, "b");
    TestObject* c = Add(kindTriMesh, "c", 0);
    a->SetStatus("Imported");
    ChooseAt({0, 2});
    doc.SelectObjectsAndRun("Object Color", {-1}, ProbeCommand, 1, 0);
    ASSERT_EQ(requests.size(), 1u);
    const ObjectSelectionRequest& r = requests[0];
    EXPECT_EQ(r.selectionType, 0);
    ASSERT_EQ(r.candidates.size(), 3u);
    EXPECT_EQ(r.candidates[0].displayName, "a (Imported)");
    EXPECT_EQ(r.candidates[0].kind, kindTriMesh);
    EXPECT_FALSE(r.candidates[2].visible);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, (std::vector<CORVAObject*>{a, c}));

    // Cancel leaves the previous selection and runs nothing.
    ChooseAt({1}, false);
    doc.SelectObjectsAndRun("Object Color", {-1}, ProbeCommand, 1, 0);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(doc.m_Selection1, (std::vector<CORVAObject*>{a, c}));

    // Mode 1 uses the single-object dialog.
    ChooseAt({1});
    doc.SelectObjectsAndRun("Pick One", {-1}, ProbeCommand, 1, 1);
    EXPECT_EQ(requests.back().templateId, dlg::ObjectSelectionSinTemplate);
    EXPECT_EQ(requests.back().selectionType, 1);
    EXPECT_EQ(runs.size(), 2u);
}

TEST_F(SelectionTest, ObjectsThatLeftWhileTheDialogWasOpenAreDropped)
{
    Add(kindTriMesh, "a");
    TestObject* b = Add(kindTriMesh, "b");
    services.ui.ExpectObjectSelection([this](const ObjectSelectionRequest& r, std::vector<int>& ids) {
        ids = {r.candidates[0].id, r.candidates[1].id};
        doc.m_Objects.DeleteById(r.candidates[0].id);
        return true;
    });
    doc.SelectObjectsAndRun("Hide Objects", {-1}, ProbeCommand, 1, 0);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, std::vector<CORVAObject*>{b});
}

TEST_F(SelectionTest, ShowAndHideModesOfferHiddenOrVisibleObjects)
{
    TestObject* shown = Add(kindTriMesh, "shown");
    Add(kindTriMesh, "RetentionOffset", 0);
    Add(kindTriMesh, "RetentionOffset", 1);
    Add(kindTriMesh, "locked", 0, 1);
    // Nothing hidden but the offset and a locked object: nothing to show.
    doc.SelectObjectsAndRun("Show Objects", {-1}, ProbeCommand, 1, 2);
    EXPECT_TRUE(runs.empty());
    TestObject* hidden = Add(kindTriMesh, "hidden", 0);
    doc.SelectObjectsAndRun("Show Objects", {-1}, ProbeCommand, 1, 2);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, std::vector<CORVAObject*>{hidden});
    doc.SelectObjectsAndRun("Hide Objects", {-1}, ProbeCommand, 1, 3);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].first, std::vector<CORVAObject*>{shown});

    hidden->SetVisible(1);
    ChooseAt({1});
    doc.SelectObjectsAndRun("Hide Objects", {-1}, ProbeCommand, 1, 3);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].selectionType, 3);
    ASSERT_EQ(requests[0].candidates.size(), 2u);
    EXPECT_EQ(requests[0].candidates[0].id, shown->GetId());
    EXPECT_EQ(requests[0].candidates[1].id, hidden->GetId());
    EXPECT_EQ(runs.back().first, std::vector<CORVAObject*>{hidden});
}

TEST_F(SelectionTest, SecondStageExcludesTheFirstSelection)
{
    TestObject* a = Add(kindTriMesh, "a");
    TestObject* b = Add(kindTriMesh, "b");
    TestObject* c = Add(kindTriMesh, "c");
    TestObject* d = Add(kindTriMesh, "d");
    // A two-stage command: the first pass gathers the second set itself.
    CORVADispatcher::Register(ProbeCommand + 1, [this](CORVADoc& d) {
        if (d.m_nSelectionSlot == 1) {
            d.SelectObjectsAndRun("Select Nominal Surfaces", {2}, ProbeCommand + 1, 2, 0, &d.m_Selection1);
            return;
        }
        runs.push_back({d.m_nSelectionSlot, d.m_Selection1, d.m_Selection2});
    });
    ChooseAt({0, 1});
    ChooseAt({1});
    doc.SelectObjectsAndRun("Select Measured", {2}, ProbeCommand + 1, 1, 0);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].title, "Select Nominal Surfaces");
    ASSERT_EQ(requests[1].candidates.size(), 2u);
    EXPECT_EQ(requests[1].candidates[0].id, c->GetId());
    EXPECT_EQ(requests[1].candidates[1].id, d->GetId());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].slot, 2);
    EXPECT_EQ(runs[0].first, (std::vector<CORVAObject*>{a, b}));
    EXPECT_EQ(runs[0].second, std::vector<CORVAObject*>{d});

    // With one object left for the second set, it runs without a dialog.
    ChooseAt({0, 1, 2});
    doc.SelectObjectsAndRun("Select Measured", {2}, ProbeCommand + 1, 1, 0);
    CORVADispatcher::Unregister(ProbeCommand + 1);
    EXPECT_EQ(requests.size(), 3u);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].second, std::vector<CORVAObject*>{d});
}

TEST_F(SelectionTest, ByDisplayModeAndByStatus)
{
    TestObject* flat = Add(kindTriMesh, "flat");
    flat->SetDisplayMode(dispShaded);
    TestObject* gouraud = Add(kindTriMesh, "gouraud");
    Add(kindPtCloud, "cloud");
    doc.SelectObjectsByDisplayMode("Draw Meshes Flat-Shaded", {15, 2, 0}, ProbeCommand, dispShaded);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, std::vector<CORVAObject*>{gouraud});

    TestObject* cast = Add(kindTriMesh, "FinalConstruction");
    cast->SetStatus("CastConst");
    TestObject* lockedCast = Add(kindTriMesh, "Piece");
    lockedCast->SetStatus("CastConst");
    lockedCast->m_nLockFlag = 1;
    doc.m_nSelectionSlot = 3;
    doc.SelectObjectsByStatus("Delete Objects", "CastConst", ProbeCommand, 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].slot, 1);
    EXPECT_EQ(runs[1].first, std::vector<CORVAObject*>{cast});

    // Only objects with a parameter record.
    doc.SelectObjectsWithParamsByStatus("Edit", "CastConst", ProbeCommand, 0);
    EXPECT_EQ(runs.size(), 2u);
    cast->m_ParamRecord.m_nType = 8;
    doc.SelectObjectsWithParamsByStatus("Edit", "CastConst", ProbeCommand, 0);
    EXPECT_EQ(runs.size(), 3u);
}

TEST_F(SelectionTest, ChooseObjectsModal)
{
    std::vector<CORVAObject*> out;
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {-1}, out), 0);
    TestObject* a = Add(kindTriMesh, "a", 1, 1);   // locked objects are offered
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {-1}, out), 1);
    EXPECT_EQ(out, std::vector<CORVAObject*>{a});
    TestObject* b = Add(kindLine, "b");
    ChooseAt({1});
    out.clear();
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {2, 5}, out), 1);
    EXPECT_EQ(requests.back().templateId, dlg::ChooseObjTemplate);
    EXPECT_EQ(out, std::vector<CORVAObject*>{b});
    ChooseAt({0}, false);
    out.clear();
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {-1}, out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(SelectionTest, EnableIfObjectsOfKinds)
{
    struct Case {
        int busy;
        std::vector<int> kinds;
        bool enabled;
    };
    Add(kindTriMesh, "mesh");
    Add(kindPtCloud, "locked", 1, 1);
    const Case cases[] = {{0, {-1}, true},     {1, {-1}, false},       {0, {17, 1}, false},
                          {0, {17, 1, 15, 2}, true}, {1, {17, 1, 15, 2}, false}};
    for (const Case& c : cases) {
        doc.m_nBusy = c.busy;
        CmdUI ui(1);
        doc.EnableIfObjectsOfKinds(c.kinds, ui);
        EXPECT_TRUE(ui.enableSet);
        EXPECT_EQ(ui.enable, c.enabled) << "busy " << c.busy << " kinds " << c.kinds.size();
    }
}

}  // namespace

namespace {

TEST(SelectionHeadless, WithoutAUserInterfaceNothingIsChosen)
{
    CORVADoc doc;
    doc.AddObject(nullptr, new TestObject, 0);
    doc.AddObject(nullptr, new TestObject, 0);
    int runs = 0;
    CORVADispatcher::Register(ProbeCommand, [&](CORVADoc&) { ++runs; });
    doc.SelectObjectsAndRun("Object Color", {-1}, ProbeCommand, 1, 0);
    std::vector<CORVAObject*> out;
    EXPECT_EQ(doc.ChooseObjectsModal("Choose", {-1}, out), 0);
    CORVADispatcher::Unregister(ProbeCommand);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(doc.m_nCommandId, ProbeCommand);
    EXPECT_TRUE(doc.m_Selection1.empty());
}

}  // namespace
