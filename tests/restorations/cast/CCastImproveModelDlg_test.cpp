// The Improve Model tool through its element on a recording document:
// scripted file answers for the imports, scripted picks, Enter and Escape
// both as dialog keys and through the key slot, the crown-extensions dialog
// by scripted answers.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/CORVAExportData.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAObject.h"
#include "objects/document/CInteractionDlg.h"
#include "restorations/cast/CCastCrownExtensionsDlg.h"
#include "restorations/cast/CCastImproveModelDlg.h"
#include "restorations/cast/CCastImproveModel_Fixtures.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"
#include "support/ToolTestSupport.h"

namespace {

using Tool = CCastImproveModelDlg;
using orvena::platform::DialogModel;

// Set on the work model by AddWorkModel and expected back whenever a pass no longer dims it.
// Dimmed turns it into 0x404545.
constexpr uint32_t kModelColour = 0xC0D0D0;
constexpr int kModelDisplayMode = 12;
// Nothing in these tests sets this mode on a scan. It is the mode an imported scan is expected to
// have again once it is matched, so it stays apart from kModelDisplayMode even though the two
// values are equal.
constexpr int kScanDisplayMode = 12;

// Each colour byte divided by 3.
uint32_t Dimmed(uint32_t colour)
{
    // Each byte is shifted down and masked before the division, so no remainder runs into the
    // neighbouring channel. 0xC0D0D0 gives 0x404545: 192 / 3 = 64 and 208 / 3 = 69, rounded down.
    // Bits above the third byte are dropped.
    return ((colour & 0xFF) / 3) | (((colour >> 8) & 0xFF) / 3) << 8 | (((colour >> 16) & 0xFF) / 3) << 16;
}

// Two unit cubes 5 mm apart: a scan of two separate crowns.
CObjTriMesh TwoCrowns()
{
    CObjTriMesh scan = orvena::test::MakeCube(1.0f);
    CObjTriMesh second = orvena::test::MakeCube(1.0f);
    // Must be read before the loop below appends points. The second cube's triangles count from 0
    // and need the first cube's point total added, or they would join corners of the first cube.
    const int offset = scan.GetNumPoints();
    for (CORVAPt p : second.m_vPoints) {
        p.x += 5.0f;
        scan.m_vPoints.push_back(p);
    }
    for (CORVAMeshTri t : second.m_vTriangles) {
        t.i0 += offset;
        t.i1 += offset;
        t.i2 += offset;
        scan.m_vTriangles.push_back(t);
    }
    // Points were pushed straight into the vector, so the box has to be computed again to take in
    // the cube at x + 5.
    scan.ComputeBoundingBox();
    return scan;
}

// Shared ground for the tests below: a recording document, scan files on disk, and helpers that
// act as the user. Answers to dialogs and messages have to be queued before the click, pick or key
// that triggers them, because the tool asks for them inside that call. TearDown fails a test whose
// queued answers were not used up.
class ImproveModelTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = td.services.env.root / "scans";
        std::filesystem::create_directories(folder);
        crownFile = WriteStl("crowns.stl", TwoCrowns());
        maskFile = WriteStl("mask.stl", orvena::test::MakeAnnulus(24, 20.0f, 25.0f));
        // An ASCII STL frame without a single facet. The file exists and can be opened, but it
        // yields no mesh, which is how the tests provoke a failed import as opposed to a cancelled
        // one.
        badFile = folder / "broken.stl";
        FILE* f = std::fopen(badFile.string().c_str(), "wb");
        std::fputs("solid nothing\nendsolid nothing\n", f);
        std::fclose(f);
    }
    void TearDown() override
    {
        // The pointer is null when a test never opened the tool or has already ended its window,
        // and then there is nothing to close.
        if (tool)
            tool->DestroyWindow();
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_TRUE(td.services.ui.FileDialogsDone());
    }

    std::filesystem::path WriteStl(const std::string& name, CObjTriMesh mesh)
    {
        const std::filesystem::path path = folder / name;
        CORVAExportData writer;
        // EXPECT and not ASSERT, since a gtest ASSERT can only be used in a function returning
        // void and this one returns the path.
        EXPECT_EQ(writer.WriteBinarySTL(path.string(), mesh), 0);
        return path;
    }

    // The document takes the raw pointer, so callers must not delete it. The returned pointer is
    // for comparing and reading. After a successful merge the object sits in the undo step and is
    // no longer found by name.
    CObjTriMesh* AddWorkModel()
    {
        auto* model = new CObjTriMesh(orvena::test::MakeSyntheticJaw(4000));
        td.doc.AddObject(nullptr, model, 0);
        model->SetName(Tool::WorkModelName);
        model->SetColor(kModelColour);
        model->SetDisplayMode(kModelDisplayMode);
        return model;
    }

    void OpenTool()
    {
        tool = new Tool;
        ASSERT_TRUE(tool->Create(Tool::TemplateId));
    }

    void Click(int id) { tool->OnCommand(id, NotifyClicked); }
    // Queues the answer to the next file dialog. An empty path plays the user cancelling it.
    void AnswerFile(const std::filesystem::path& path) { td.services.ui.ExpectOpenFiles({path}); }
    void Pick(float x, float y, float z)
    {
        // The hit point goes to the tool as it is, with no ray cast. Coordinates therefore need
        // not lie on the object, and the state table can use made-up points. The object is the
        // tool's current pick target, or null when it has none.
        const float hit[3] = {x, y, z};
        tool->OnObjectPicked(tool->GetObjectList().empty() ? nullptr : tool->GetObjectList().front(), -1, 0, hit,
                             MouseKeyShift);
    }
    bool ButtonsEnabled(bool expected) const
    {
        // True only if all four buttons are in the expected state. ButtonsEnabled(false) thus
        // means that every one is disabled, which is stronger than ButtonsEnabled(true) being
        // false. The crown extensions button is left out because it does not follow the state.
        for (int id : {Tool::IdAddGingivaMask, Tool::IdCompletePrimaryCrown, Tool::IdCompleteAdjacentTeeth,
                       Tool::IdPickCompleteCrown})
            if (tool->GetWindow()->IsControlEnabled(id) != expected)
                return false;
        return true;
    }
    std::vector<CORVAObject*> Named(const std::string& name) const
    {
        // Collects all objects of that name, where FindByName gives just one, so a duplicate left
        // beside a replaced object shows up in the size.
        std::vector<CORVAObject*> found;
        td.doc.GetObjects().CollectByName(name, found);
        return found;
    }
    // Compared before and after a pass to show that no imported scan or helper object stays in the
    // document.
    int ObjectCount() const
    {
        int n = 0;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            ++n;
        return n;
    }

    orvena::test::ToolDocument td;
    // Null until OpenTool. A test that destroys the window itself must set it back to null, or
    // TearDown would use the pointer again.
    Tool* tool = nullptr;
    std::filesystem::path folder, crownFile, maskFile, badFile;
};

// ---- the picking passes as a state table -------------------------------------------

enum class Event { PrimaryCrowns, AdjacentTeeth, CrownPositions, Pick, Enter, Escape };
// The two ways a key reaches the tool: Dialog calls PreTranslateKey, KeySlot calls OnKeyDown. Each
// script runs once by each way and must give the same rows.
enum class KeyRoute { Dialog, KeySlot };

// One event and what must hold right after it. The pick counts are not cleared by Escape: the
// first script ends in state 0 with 2 and 2.
struct Row {
    Event event;
    // 0 is idle, 1 picking on the crowns (or positions on the model), 2 picking on the model, 3
    // matched.
    int state;          // after the event
    int crownPicks;     // after the event
    int modelPicks;     // after the event
    bool scanPresent;   // the imported scan in the document
    // True only in state 1 of a pass with an imported scan. In state 2 the model is the pick
    // target and has its own look back, and the crown positions pass never dims it.
    bool modelDimmed;   // the work model shown dimmed
};

struct Script {
    const char* name;
    // Compared with the tool's mode only in rows where it is picking.
    int mode;   // the mode the pass runs in
    std::vector<Row> rows;
};

const std::vector<Script>& Scripts()
{
    using E = Event;
    // Built on the first call and kept for the whole run. ScriptName may ask for it while gtest
    // registers the tests, and the references handed out stay valid.
    static const std::vector<Script> scripts = {
        {"PrimaryCrownsToMatchThenEscape",
         Tool::ModePrimaryCrowns,
         {{E::PrimaryCrowns, 1, 0, 0, true, true},
          {E::Enter, 1, 0, 0, true, true},   // no picks: nothing
          {E::Pick, 1, 1, 0, true, true},
          {E::Pick, 1, 2, 0, true, true},
          {E::Enter, 2, 2, 0, true, false},
          {E::Pick, 2, 2, 1, true, false},
          {E::Pick, 3, 2, 2, true, false},   // the pick that evens the counts matches
          {E::Escape, 0, 2, 2, false, false},
          {E::Escape, 0, 2, 2, false, false}}},   // idle: nothing
        {"AdjacentTeethEscapeWhilePickingOnTheScan",
         Tool::ModeAdjacentTeeth,
         {{E::AdjacentTeeth, 1, 0, 0, true, true}, {E::Pick, 1, 1, 0, true, true}, {E::Escape, 0, 1, 0, false, false}}},
        {"AdjacentTeethEscapeWhilePickingOnTheModel",
         Tool::ModeAdjacentTeeth,
         {{E::AdjacentTeeth, 1, 0, 0, true, true},
          {E::Pick, 1, 1, 0, true, true},
          {E::Enter, 2, 1, 0, true, false},
          {E::Enter, 2, 1, 0, true, false},   // Enter in state 2: nothing
          {E::Escape, 0, 1, 0, false, false}}},
        {"CrownPositionsEscape",
         Tool::ModeCrownPositions,
         {{E::CrownPositions, 1, 0, 0, false, false},
          {E::Pick, 1, 1, 0, false, false},
          {E::Escape, 0, 1, 0, false, false}}},
    };
    return scripts;
}

class ImproveModelStates : public ImproveModelTool, public ::testing::WithParamInterface<std::tuple<size_t, KeyRoute>> {
protected:
    void Press(int key, KeyRoute route)
    {
        // The dialog route must report the key as handled even where the tool does nothing with
        // it, as in the last row of the first script, where Escape arrives in the idle state.
        if (route == KeyRoute::Dialog)
            EXPECT_TRUE(tool->PreTranslateKey(key));
        else
            tool->OnKeyDown(key, 1, 0);
    }
};

// Plays one script by one key route. For each row it queues the answers, sends the event and then
// compares the whole visible state: counts, scan, colours, buttons, view mode and pick target.
TEST_P(ImproveModelStates, FollowsTheTable)
{
    const Script& script = Scripts()[std::get<0>(GetParam())];
    const KeyRoute route = std::get<1>(GetParam());
    CObjTriMesh* model = AddWorkModel();
    OpenTool();
    const int objectsBefore = ObjectCount();
    int picks = 0;
    for (size_t r = 0; r < script.rows.size(); ++r) {
        const Row& row = script.rows[r];
        SCOPED_TRACE("row " + std::to_string(r));
        // Kept from before the event, since the checks need to know whether the event moved the
        // tool on. It also tells which pick is about to start the matching.
        const int stateBefore = tool->GetState();
        const int redrawsBefore = td.views.updates;
        switch (row.event) {
        case Event::PrimaryCrowns:
            AnswerFile(crownFile);
            Click(Tool::IdCompletePrimaryCrown);
            break;
        case Event::AdjacentTeeth:
            AnswerFile(crownFile);
            Click(Tool::IdCompleteAdjacentTeeth);
            break;
        case Event::CrownPositions:
            Click(Tool::IdPickCompleteCrown);
            break;
        case Event::Pick:
            // Only a pick going from state 2 to 3 starts the matching, and it does so inside Pick,
            // so the message has to be queued first. In the first script this is the fourth pick,
            // which makes the counts 2 and 2.
            if (stateBefore == Tool::StatePickModel && row.state == Tool::StateMatched)
                td.services.ui.ExpectMessage(Tool::MatchingFailedText);   // crown extensions left at 0
            // Counts through the whole script, so each pick gets its own x: 1 and 2 on the crowns,
            // then 3 and 4 on the model.
            ++picks;
            Pick(static_cast<float>(picks), 0.5f, 1.0f);
            break;
        case Event::Enter:
            Press(Tool::KeyEnter, route);
            break;
        case Event::Escape:
            Press(Tool::KeyEscape, route);
            break;
        }
        EXPECT_EQ(tool->GetState(), row.state);
        EXPECT_EQ(tool->GetCrownPicks().GetNumPoints(), row.crownPicks);
        EXPECT_EQ(tool->GetModelPicks().GetNumPoints(), row.modelPicks);
        // The scan's name depends on the pass, so either name counts as present. The crown
        // positions script expects neither.
        EXPECT_EQ(!Named(Tool::PrimaryCrownsName).empty() || !Named(Tool::AdjacentTeethName).empty(), row.scanPresent);
        EXPECT_EQ(model->GetColor(), row.modelDimmed ? Dimmed(kModelColour) : kModelColour);
        EXPECT_EQ(model->GetDisplayMode(), row.modelDimmed ? Tool::DimmedDisplayMode : kModelDisplayMode);
        // Buttons 1626 to 1629 only in state 0; 1630 always.
        EXPECT_TRUE(ButtonsEnabled(row.state == Tool::StateIdle));
        EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(Tool::IdSetCrownExtensions));
        // The view picks in states 1 and 2 only.
        const bool picking = row.state == Tool::StatePickCrowns || row.state == Tool::StatePickModel;
        EXPECT_EQ(td.views.Main().GetInteractionMode(), picking ? 2 : 0);
        if (picking) {
            // Fatal on purpose: front() below would be undefined on an empty list.
            ASSERT_EQ(tool->GetObjectList().size(), 1u);
            CORVAObject* target = tool->GetObjectList().front();
            // State 1 means the scan for the two import passes but the work model for crown
            // positions, so the state alone does not decide the target.
            const bool onModel = row.state == Tool::StatePickModel || script.mode == Tool::ModeCrownPositions;
            EXPECT_EQ(target, onModel ? static_cast<CORVAObject*>(model) : tool->GetCrownScan());
            EXPECT_EQ(tool->pickMode, PickModeObjects);
            EXPECT_EQ(tool->GetMode(), script.mode);
        }
        // Enter in state 1 without picks and keys in the idle tool do nothing,
        // not even a redraw.
        if ((row.event == Event::Enter || row.event == Event::Escape) && stateBefore == row.state &&
            (row.state == Tool::StateIdle || row.crownPicks == 0 || row.state == Tool::StatePickModel)) {
            // Enter in state 2 falls under this too. In the third script the first Enter goes from
            // 1 to 2 and is not checked here, while the second finds state 2, leaves it at 2 and
            // must not redraw.
            EXPECT_EQ(td.views.updates, redrawsBefore);
        }
    }
    // Escape never closed the tool; the scan it imported is gone again.
    EXPECT_FALSE(tool->IsWindowDestroyed());
    EXPECT_EQ(td.views.Current(), tool);
    // Each script ends with Escape, so the count taken after opening the tool must be reached
    // again whether or not a scan was imported.
    EXPECT_EQ(ObjectCount(), objectsBefore);
}

std::string ScriptName(const ::testing::TestParamInfo<std::tuple<size_t, KeyRoute>>& info)
{
    // gtest wants unique names of letters, digits and underscores. The suffix keeps the two routes
    // of one script apart.
    return std::string(Scripts()[std::get<0>(info.param)].name) +
           (std::get<1>(info.param) == KeyRoute::Dialog ? "_DialogKeys" : "_KeySlot");
}

// The upper end of Range is exclusive: indices 0 to 3 for the four scripts, times two routes, make
// eight tests. A script added to the table runs only if this bound is raised as well.
INSTANTIATE_TEST_SUITE_P(Scripts, ImproveModelStates,
                         ::testing::Combine(::testing::Range<size_t>(0, 4),
                                            ::testing::Values(KeyRoute::Dialog, KeyRoute::KeySlot)),
                         ScriptName);

// ---- what the passes leave ----------------------------------------------------------

TEST_F(ImproveModelTool, PicksAreUpwardRecordsAndMatchingStartsAtTheEvenPick)
{
    CObjTriMesh* model = AddWorkModel();
    OpenTool();
    AnswerFile(crownFile);
    Click(Tool::IdCompletePrimaryCrown);
    CObjTriMesh* scan = tool->GetCrownScan();
    ASSERT_NE(scan, nullptr);
    // The scan is read as it is: both separate crowns stay.
    EXPECT_EQ(scan->GetNumTriangles(), 24);
    EXPECT_EQ(scan->GetStatus(), Tool::ImportedStatus);
    EXPECT_EQ(scan->GetName(), Tool::PrimaryCrownsName);
    // Read while the scan is still undimmed. After FinishStep its colour is the dimmed one and
    // could not serve as the reference.
    const uint32_t scanColour = scan->GetColor();
    Pick(0.5f, 0.5f, 1.0f);
    tool->FinishStep();
    // On the model now: the model as it was, the scan dimmed.
    EXPECT_EQ(model->GetColor(), kModelColour);
    EXPECT_EQ(scan->GetDisplayMode(), Tool::DimmedDisplayMode);
    EXPECT_EQ(scan->GetColor(), Dimmed(scanColour));
    // One crown pick is already there, so the single model pick below makes the counts even and
    // starts the matching at once, without Enter.
    td.services.ui.ExpectMessage(Tool::MatchingFailedText);
    Pick(1.0f, 2.0f, 3.0f);
    ASSERT_EQ(tool->GetState(), Tool::StateMatched);
    // Crown picks, model picks and the copy of the positions must all hold the same kind of
    // record: normal straight up whatever surface was hit, the fixed pick colour and tag 0.
    for (const CObjPtCloud* picks : {&tool->GetCrownPicks(), &tool->GetModelPicks(), &tool->GetPositionCopy()}) {
        ASSERT_EQ(picks->GetNumPoints(), 1);
        const CORVAPt& p = picks->m_vPoints[0];
        EXPECT_EQ(p.nx, 0.0f);
        EXPECT_EQ(p.ny, 0.0f);
        EXPECT_EQ(p.nz, 1.0f);
        EXPECT_EQ(p.colour, Tool::PickColour);
        EXPECT_EQ(p.tag, 0);
    }
    // The crown pick was at x = 0.5 and the model pick at x = 1, so this shows that the copy was
    // taken from the model side.
    EXPECT_EQ(tool->GetPositionCopy().m_vPoints[0].x, 1.0f);
    // Matched colour and the scan's own display mode, also after a failure.
    EXPECT_EQ(scan->GetColor(), Tool::MatchedColour);
    EXPECT_EQ(scan->GetDisplayMode(), kScanDisplayMode);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
}

TEST_F(ImproveModelTool, CrownPositionsAreStoredHiddenOnTheModelPassByPass)
{
    CObjTriMesh* model = AddWorkModel();
    OpenTool();
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        Click(Tool::IdPickCompleteCrown);
        ASSERT_EQ(tool->GetState(), Tool::StatePickCrowns);
        // Picking positions leaves the model's look alone.
        EXPECT_EQ(model->GetColor(), kModelColour);
        EXPECT_EQ(model->GetDisplayMode(), kModelDisplayMode);
        // The first pass picks two points from x = 10 and the second three from x = 20. With
        // differing counts and positions, picks left over from the first pass would show in the
        // second cloud.
        for (int k = 0; k < pass + 1; ++k)
            Pick(10.0f * pass + k, 0.0f, 5.0f);
        tool->OnKeyDown(Tool::KeyEnter, 1, 0);
        EXPECT_EQ(tool->GetState(), Tool::StateIdle);
        EXPECT_TRUE(ButtonsEnabled(true));
        EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
        const std::vector<CORVAObject*> stored = Named(Tool::CrownPositionsName);
        // One more cloud per pass: a new pass adds its own and does not replace or extend the
        // earlier one.
        ASSERT_EQ(stored.size(), static_cast<size_t>(pass));
        auto* cloud = dynamic_cast<CObjPtCloud*>(stored.back());
        ASSERT_NE(cloud, nullptr);
        EXPECT_EQ(cloud->GetVisible(), 0);
        ASSERT_EQ(cloud->GetNumPoints(), pass + 1);
        EXPECT_EQ(cloud->m_vPoints[0].x, 10.0f * pass);
        // The first stored cloud is the one a look-up finds.
        EXPECT_EQ(td.doc.GetObjects().FindByName(Tool::CrownPositionsName), stored.front());
    }
    // The model was the kept source: still in the document.
    EXPECT_EQ(td.doc.GetObjects().FindByName(Tool::WorkModelName), model);
}

TEST_F(ImproveModelTool, WithoutWorkModelPickingButtonsChangeNothing)
{
    OpenTool();
    const int objects = ObjectCount();
    // No file dialog is scripted: asking for a file would fail the test.
    for (int id : {Tool::IdCompletePrimaryCrown, Tool::IdCompleteAdjacentTeeth, Tool::IdPickCompleteCrown}) {
        SCOPED_TRACE(id);
        // Taken anew for each button, so that even a click which only redraws is noticed.
        const int redraws = td.views.updates;
        Click(id);
        EXPECT_EQ(tool->GetState(), Tool::StateIdle);
        EXPECT_EQ(tool->pickMode, PickModeNone);
        EXPECT_TRUE(tool->GetObjectList().empty());
        EXPECT_TRUE(ButtonsEnabled(true));
        EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
        EXPECT_EQ(td.views.updates, redraws);
        EXPECT_EQ(ObjectCount(), objects);
    }
    // The missing work model has to be noticed before the file dialog, not after the user has
    // chosen a file.
    EXPECT_TRUE(td.services.ui.FileDialogs().empty());
}

TEST_F(ImproveModelTool, FailedOrCancelledCrownImportChangesNothing)
{
    CObjTriMesh* model = AddWorkModel();
    OpenTool();
    const int objects = ObjectCount();
    // The empty path is the cancelled dialog, badFile the file without facets. Both must end the
    // same way, in state 0 with no scan and the model undimmed.
    for (const std::filesystem::path& answer : {std::filesystem::path(), badFile}) {
        SCOPED_TRACE(answer.string());
        AnswerFile(answer);
        Click(Tool::IdCompletePrimaryCrown);
        EXPECT_EQ(tool->GetState(), Tool::StateIdle);
        EXPECT_EQ(tool->GetCrownScan(), nullptr);
        EXPECT_EQ(ObjectCount(), objects);
        EXPECT_EQ(model->GetColor(), kModelColour);
        EXPECT_TRUE(ButtonsEnabled(true));
    }
    // Two dialogs show that the tool asked both times, so the second click was not blocked by the
    // first failure.
    ASSERT_EQ(td.services.ui.FileDialogs().size(), 2u);
    EXPECT_EQ(td.services.ui.FileDialogs()[0].title, "Import Primary Crowns");
    // Neither case brings up a message; even the unreadable file is passed over silently.
    EXPECT_TRUE(td.services.ui.Messages().empty());
}

TEST_F(ImproveModelTool, GingivaMaskIsReplacedOnlyByAGoodImport)
{
    OpenTool();
    auto* old = new CObjTriMesh(orvena::test::MakeCube(1.0f));
    td.doc.AddObject(nullptr, old, 0);
    old->SetName(Tool::GingivaMaskName);
    // The id is kept because the old mask is gone after the good import. Comparing pointers would
    // prove little, since a new object may get the same address.
    const int oldId = old->GetId();

    // An unreadable file and a cancelled dialog keep the old mask.
    for (const std::filesystem::path& answer : {badFile, std::filesystem::path()}) {
        AnswerFile(answer);
        Click(Tool::IdAddGingivaMask);
        const std::vector<CORVAObject*> masks = Named(Tool::GingivaMaskName);
        ASSERT_EQ(masks.size(), 1u);
        EXPECT_EQ(masks[0]->GetId(), oldId);
    }

    AnswerFile(maskFile);
    Click(Tool::IdAddGingivaMask);
    const std::vector<CORVAObject*> masks = Named(Tool::GingivaMaskName);
    // Still exactly one: the new mask takes the place of the old one instead of standing beside
    // it.
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_NE(masks[0]->GetId(), oldId);
    EXPECT_EQ(td.doc.GetObjects().FindById(oldId), nullptr);
    auto* mask = dynamic_cast<CObjTriMesh*>(masks[0]);
    ASSERT_NE(mask, nullptr);
    // The annulus as it is in the file: both borders kept, nothing filled.
    EXPECT_EQ(mask->GetNumTriangles(), 48);
    EXPECT_EQ(mask->GetColor(), Tool::GingivaColour);
    EXPECT_EQ(mask->m_bVertexColors, 0);
    EXPECT_EQ(mask->GetStatus(), Tool::ImportedStatus);
    EXPECT_EQ(tool->GetState(), Tool::StateIdle);
    // Each attempt asked for a file, the two that failed included, so index 2 is the good import.
    ASSERT_EQ(td.services.ui.FileDialogs().size(), 3u);
    EXPECT_EQ(td.services.ui.FileDialogs()[2].title, "Import Gingiva Mask");
}

TEST_F(ImproveModelTool, CrownExtensionsDialogTransfersBothValuesOnOkOnly)
{
    OpenTool();
    td.app.m_fCrownExtensionDiameter = 6.5f;
    td.app.m_fCrownExtensionAngle = 30.0f;
    struct Case {
        bool ok;
        double diameter, angle;
        float expectedDiameter, expectedAngle;
    };
    // No range check: a negative angle is taken as typed.
    const Case cases[] = {{false, 1.0, 2.0, 6.5f, 30.0f}, {true, 8.25, -15.0, 8.25f, -15.0f}, {true, 0.0, 0.0, 0, 0}};
    // What the dialog must show when it opens, which is the result of the case before. After the
    // cancelled case with 1 and 2 typed, the second dialog has to show 6.5 and 30 again.
    float shownDiameter = 6.5f, shownAngle = 30.0f;
    for (const Case& c : cases) {
        // The lambda captures the loop's locals by reference. That works because the dialog runs
        // inside the Click below, while they are all still alive.
        td.services.ui.ExpectDialog(CCastCrownExtensionsDlg::IDD, [&](DialogModel& m) {
            EXPECT_EQ(m.Title(), "Crown Extensions");
            EXPECT_FALSE(m.Field(CCastCrownExtensionsDlg::IDC_DIAMETER).hasRange);
            EXPECT_FALSE(m.Field(CCastCrownExtensionsDlg::IDC_ANGLE).hasRange);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CCastCrownExtensionsDlg::IDC_DIAMETER)), shownDiameter);
            EXPECT_FLOAT_EQ(static_cast<float>(m.GetFloat(CCastCrownExtensionsDlg::IDC_ANGLE)), shownAngle);
            // Typed in the cancelled case as well, so that there is something the tool could
            // wrongly take over.
            m.SetFloat(CCastCrownExtensionsDlg::IDC_DIAMETER, c.diameter);
            m.SetFloat(CCastCrownExtensionsDlg::IDC_ANGLE, c.angle);
            return c.ok;
        });
        Click(Tool::IdSetCrownExtensions);
        EXPECT_FLOAT_EQ(td.app.m_fCrownExtensionDiameter, c.expectedDiameter);
        EXPECT_FLOAT_EQ(td.app.m_fCrownExtensionAngle, c.expectedAngle);
        shownDiameter = c.expectedDiameter;
        shownAngle = c.expectedAngle;
    }
}

TEST_F(ImproveModelTool, WindowEndDuringAPassDeletesTheScanAndRestoresTheModel)
{
    CObjTriMesh* model = AddWorkModel();
    OpenTool();
    const int objects = ObjectCount();
    AnswerFile(crownFile);
    Click(Tool::IdCompleteAdjacentTeeth);
    ASSERT_EQ(tool->GetState(), Tool::StatePickCrowns);
    // Shows that the model really is dimmed at this point. Otherwise the restored look checked
    // below would prove nothing.
    EXPECT_EQ(model->GetDisplayMode(), Tool::DimmedDisplayMode);
    tool->DestroyWindow();
    // The tool is not to be touched after its window has ended, and TearDown skips a null pointer.
    tool = nullptr;
    EXPECT_EQ(ObjectCount(), objects);
    EXPECT_EQ(model->GetColor(), kModelColour);
    EXPECT_EQ(model->GetDisplayMode(), kModelDisplayMode);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(td.views.Main().GetInteractionMode(), 0);
}

// After "Matching failed!" (crown extensions left at 0) Enter still merges
// the crowns as they lie; a merge that fails ("Merging failed!") leaves the
// work model and the undo step alone. Both end the pass with the scan deleted.
class ImproveModelEnterAfterFailedMatch : public ImproveModelTool, public ::testing::WithParamInterface<bool> {};

// The parameter is true for an empty work model, which makes the merge fail, and false for a jaw,
// which lets it succeed. Most of the final checks compare with it directly, so one body covers
// both outcomes.
TEST_P(ImproveModelEnterAfterFailedMatch, MergesOrKeepsTheModel)
{
    const bool emptyModel = GetParam();
    CObjTriMesh* model = emptyModel ? new CObjTriMesh : new CObjTriMesh(orvena::test::MakeSyntheticJaw(4000));
    td.doc.AddObject(nullptr, model, 0);
    model->SetName(Tool::WorkModelName);
    // Gives the undo a known label. It must still read "Earlier" after the failed merge and be
    // replaced after the good one.
    td.doc.BeginUndoStep("Earlier");
    OpenTool();
    AnswerFile(crownFile);
    Click(Tool::IdCompletePrimaryCrown);
    const int scanId = tool->GetCrownScan()->GetId();
    Pick(0.5f, 0.5f, 1.0f);
    tool->FinishStep();
    td.services.ui.ExpectMessage(Tool::MatchingFailedText);
    Pick(1.0f, 2.0f, 3.0f);
    ASSERT_EQ(tool->GetState(), Tool::StateMatched);
    if (emptyModel)
        td.services.ui.ExpectMessage(Tool::MergingFailedText);
    tool->FinishStep();
    // The failed matching gives one message in both cases; the failed merge adds the second.
    EXPECT_EQ(td.services.ui.Messages().size(), emptyModel ? 2u : 1u);
    EXPECT_EQ(tool->GetState(), Tool::StateIdle);
    EXPECT_TRUE(ButtonsEnabled(true));
    EXPECT_EQ(td.doc.GetObjects().FindById(scanId), nullptr);
    // A good merge puts a new object under the same name, so the look-up finds the old pointer
    // only if the merge failed.
    EXPECT_EQ(td.doc.GetObjects().FindByName(Tool::WorkModelName) == model, emptyModel);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), emptyModel ? "Earlier" : Tool::UndoLabel);
    // Crown positions are stored only along with a merged model.
    EXPECT_EQ(td.doc.GetObjects().FindByName(Tool::CrownPositionsName) == nullptr, emptyModel);
}

INSTANTIATE_TEST_SUITE_P(WorkModels, ImproveModelEnterAfterFailedMatch, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("EmptyModelFailsTheMerge") : std::string("Jaw");
                         });

// ---- a crown scan of known pose completes the jaw -----------------------------------

int BorderLoops(CObjTriMesh& mesh)
{
    std::vector<CObjPtCloud*> loops;
    CORVAMeshFunc().GetMeshBoundaries(mesh, loops, -1);
    const int count = static_cast<int>(loops.size());
    // The loops come back as separate heap objects that the caller has to delete.
    for (CObjPtCloud* loop : loops)
        delete loop;
    return count;
}

// Two crowns of a second scan of the jaw, turned 30° and shifted, complete
// the work model that lacks their tops: picked on each crown of the scan,
// Enter, picked on the model where they belong, Enter.
TEST_F(ImproveModelTool, KnownPoseCrownScanCompletesTheWorkModelThroughThePicks)
{
    orvena::test::SceneMotion motion;
    motion.crowns = {4, 9};
    // Of unit length: 0.36 + 0.64 = 1. It is tilted against all three coordinate axes' directions
    // of turning but x, so the rotation mixes every coordinate.
    motion.axis = {0.0f, 0.6f, 0.8f};
    motion.angle = 30.0f;
    motion.shift = {-6.0f, 4.0f, 2.0f};
    const orvena::test::MatchScene scene(40000, motion);
    // Fatal, because the crown numbers 4 and 9 index this list further down.
    ASSERT_EQ(scene.sites.size(), 14u);
    const std::vector<int>& crowns = motion.crowns;
    crownFile = WriteStl("known.stl", scene.scan);
    CObjPtCloud scanAt, modelAt;
    scene.MakePicks(2, scanAt, modelAt);

    auto* model = new CObjTriMesh(scene.workModel);
    td.doc.AddObject(nullptr, model, 0);
    model->SetName(Tool::WorkModelName);
    model->SetColor(kModelColour);
    model->SetDisplayMode(kModelDisplayMode);
    // One border at the base and one where each of the two crown tops is missing, so 3 loops. The
    // merge must bring this down to 1.
    ASSERT_EQ(BorderLoops(*model), 1 + static_cast<int>(crowns.size()));
    // The tags the work model came with survive the matching and merging steps.
    for (size_t i = 0; i < model->m_vPoints.size(); ++i)
        model->m_vPoints[i].tag = static_cast<int32_t>(i % 7);
    for (size_t i = 0; i < model->m_vTriangles.size(); ++i)
        model->m_vTriangles[i].tag = static_cast<int32_t>(i % 5);
    // A snapshot of the tagged model to compare with once the original has gone into the undo
    // step.
    const CObjTriMesh before(*model);
    // Both have to be set here: with the values left at 0 the matching fails, as the tests above
    // rely on.
    td.app.m_fCrownExtensionDiameter = 12.0f;
    td.app.m_fCrownExtensionAngle = 60.0f;

    OpenTool();
    AnswerFile(crownFile);
    Click(Tool::IdCompletePrimaryCrown);
    ASSERT_EQ(tool->GetState(), Tool::StatePickCrowns);
    const int scanId = tool->GetCrownScan()->GetId();
    for (const CORVAPt& p : scanAt.m_vPoints)
        Pick(p.x, p.y, p.z);
    tool->PreTranslateKey(Tool::KeyEnter);
    ASSERT_EQ(tool->GetState(), Tool::StatePickModel);
    // The second of these picks evens the counts at 2 and 2 and runs the matching, so no Enter
    // follows the loop.
    for (const CORVAPt& p : modelAt.m_vPoints)
        Pick(p.x, p.y, p.z);
    ASSERT_EQ(tool->GetState(), Tool::StateMatched);
    EXPECT_TRUE(td.services.ui.Messages().empty());
    // The crowns are back where they were cut: every vertex on the jaw it
    // was cut from.
    {
        CObjTriMesh onJaw(scene.second);
        int away = 0;
        for (const CORVAPt& v : tool->GetCrownScan()->m_vPoints) {
            const float q[3] = {v.x, v.y, v.z};
            away += orvena::test::DistanceToMesh(onJaw, q, 1.0f) > 0.05f;
        }
        // An empty scan would also have no vertex away from the jaw, so the count is checked as
        // well.
        EXPECT_GT(tool->GetCrownScan()->GetNumPoints(), 200);
        EXPECT_EQ(away, 0);
    }
    // Copied now, because the next Enter ends the pass and deletes the scan. The copy is what the
    // merged tops are measured against at the end.
    const CObjTriMesh matched(*tool->GetCrownScan());
    tool->PreTranslateKey(Tool::KeyEnter);

    EXPECT_EQ(tool->GetState(), Tool::StateIdle);
    EXPECT_TRUE(ButtonsEnabled(true));
    EXPECT_TRUE(td.services.ui.Messages().empty());
    EXPECT_EQ(td.doc.GetObjects().FindById(scanId), nullptr);
    // One work model, closed over the crowns and open only at its base.
    const std::vector<CORVAObject*> models = Named(Tool::WorkModelName);
    ASSERT_EQ(models.size(), 1u);
    ASSERT_NE(models[0], model);
    auto* merged = dynamic_cast<CObjTriMesh*>(models[0]);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(BorderLoops(*merged), 1);
    std::vector<CObjTriMesh*> parts;
    CORVAMeshFunc().GetConnectedParts(*merged, parts);
    // The crowns have to be joined to the model's surface. Pieces merely lying in place would be
    // counted as further parts.
    EXPECT_EQ(parts.size(), 1u);
    for (CObjTriMesh* part : parts)
        delete part;
    EXPECT_EQ(merged->GetColor(), kModelColour);
    EXPECT_EQ(merged->GetDisplayMode(), kModelDisplayMode);
    // The old model went into the undo step, tags and all.
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), Tool::UndoLabel);
    const std::vector<CORVAObject*>& removed = td.doc.m_Undo.GetRemovedObjects();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], model);
    ASSERT_EQ(model->m_vPoints.size(), before.m_vPoints.size());
    // One flag for all tags, so a mismatch gives a single failure and not one for each of
    // thousands of vertices.
    bool tagsKept = true;
    for (size_t i = 0; i < model->m_vPoints.size(); ++i)
        tagsKept = tagsKept && model->m_vPoints[i].tag == before.m_vPoints[i].tag;
    for (size_t i = 0; i < model->m_vTriangles.size(); ++i)
        tagsKept = tagsKept && model->m_vTriangles[i].tag == before.m_vTriangles[i].tag;
    EXPECT_TRUE(tagsKept);
    // The crown positions: the two model picks, without the auxiliary pick
    // that the matching added for two pairs.
    EXPECT_EQ(tool->GetModelPicks().GetNumPoints(), 3);
    auto* positions = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName(Tool::CrownPositionsName));
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->GetVisible(), 0);
    ASSERT_EQ(positions->GetNumPoints(), 2);
    EXPECT_EQ(positions->m_vPoints[1].x, modelAt.m_vPoints[1].x);
    // The missing tops are covered (within half a millimetre: the re-meshed
    // facets are chords of the scan), and what covers them lies on the
    // matched crowns.
    CObjTriMesh crownsOnModel(matched);
    // True for a point above height 26.5 in the upright position and within 2.5 of the axis of one
    // of the two completed crowns. Other crowns are left out, as their tops were never missing.
    auto inTop = [&](const CORVAPt& p) {
        if (orvena::test::ToUpright(p)[2] <= 26.5f)
            return false;
        for (int c : crowns)
            if (orvena::test::DistanceFromCrownAxis(p, scene.sites[static_cast<size_t>(c)]) < 2.5f)
                return true;
        return false;
    };
    // Two directions are measured. The first loop takes the full jaw's top points and asks whether
    // the merged model reaches them; the second takes the merged model's own top points and asks
    // whether they lie on the matched crowns.
    int tops = 0, uncovered = 0, covering = 0, off = 0;
    for (const CORVAPt& p : scene.jaw.m_vPoints)
        if (inTop(p)) {
            ++tops;
            const float q[3] = {p.x, p.y, p.z};
            uncovered += orvena::test::DistanceToMesh(*merged, q, 1.0f) > 0.5f;
        }
    for (const CORVAPt& p : merged->m_vPoints)
        if (inTop(p)) {
            ++covering;
            const float q[3] = {p.x, p.y, p.z};
            off += orvena::test::DistanceToMesh(crownsOnModel, q, 1.0f) > 0.05f;
        }
    // Without points in the region both error counts would be 0 for no reason, so each loop must
    // have found more than 20.
    EXPECT_GT(tops, 20);
    EXPECT_GT(covering, 20);
    EXPECT_EQ(uncovered, 0);
    EXPECT_EQ(off, 0);
}

}   // namespace
