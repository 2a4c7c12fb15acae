/*
 * Drives the document's single undo step through replacement, deletion, cancelling and document
 * resets. A step holds the ids of objects it added and the objects it took out of the list. Undo
 * swaps the two: added objects move into the step, held ones are appended to the list and their
 * ids become the added ones, so a second Undo redoes the change. Objects held by the step are
 * deleted when a later step records its first change, or with the document. Destruction counts and
 * list order make this ownership visible. The remaining tests check the document's starting state,
 * its order record and its mosaic flags.
 */
#include "objects/document/CORVAUndo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "core/CORVASettings.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAViewSet.h"

namespace {

using orvena::test::TestObject;

// Ids of the document's objects in list order.
std::vector<int> ListIds(const CORVADoc& doc)
{
    std::vector<int> ids;
    for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext())
        ids.push_back(p->GetId());
    return ids;
}

// Counts destructions so that tests see which objects the step deleted.
class CountedObject : public TestObject {
public:
    // The counter belongs to the test and must outlive the object, whose destructor writes to it.
    CountedObject(int* deaths, int kind = kindTriMesh) : TestObject(kind, dispMeshDefault), m_deaths(deaths) {}
    ~CountedObject() override { ++*m_deaths; }

private:
    int* m_deaths;
};

// Stands in for the document's views and records what the document asks of them. Its answer on
// closing the current tool can be switched through toolMayClose.
class RecordingViews : public CORVAViewSet {
public:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    CORVAView* GetActiveView() override { return &view; }
    void ResetActiveView() override { ++resets; }
    bool CanCloseCurrentTool() override
    {
        ++closeQuestions;
        return toolMayClose;
    }
    void CloseCurrentTool() override { ++closes; }

    CORVAView view;
    std::vector<int> hints;
    int resets = 0;
    int closeQuestions = 0;
    int closes = 0;
    bool toolMayClose = true;
};

// Gives each test a fresh document with ids 0, 1 and 2 in use, so the next object added gets id 3.
class UndoTest : public ::testing::Test {
protected:
    // Three objects with ids 0, 1, 2 added without a source.
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i) {
            auto* p = new CountedObject(&deaths);
            p->SetName("Object" + std::to_string(i));
            doc.AddObject(nullptr, p, 0);
        }
    }

    // Declared before the document on purpose: members are destroyed in reverse order, and the
    // document's destructor deletes objects that still count into this.
    int deaths = 0;
    CORVADoc doc;
};

TEST_F(UndoTest, ReplacementIsUndoneAndTheSecondUndoRedoesIt)
{
    // Fetched before the replacement, since afterwards the source is no longer in the list and
    // could not be found by its id.
    CORVAObject* source = doc.m_Objects.FindById(1);
    doc.BeginUndoStep("Smooth");
    auto* result = new CountedObject(&deaths);
    // With keep flag 0 the source, id 1, moves into the step; the result takes over its name and
    // gets id 3.
    doc.AddObject(source, result, 0);
    EXPECT_EQ(ListIds(doc), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(result->GetName(), "Object1");
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Smooth");

    doc.m_Undo.Undo();
    // The source comes back at the end with its id; the result leaves.
    EXPECT_EQ(ListIds(doc), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(doc.m_Objects.FindById(1), source);
    // The roles are swapped now: the restored source counts as the object the step added, which is
    // what lets the next Undo take it out again.
    EXPECT_EQ(doc.m_Undo.GetCreatedIds(), std::vector<int>{1});
    ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0], result);
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Undo");

    doc.m_Undo.Undo();
    EXPECT_EQ(ListIds(doc), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(doc.m_Objects.FindById(3), result);
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0], source);
    EXPECT_EQ(deaths, 0);

    // The next step deletes the replaced object for good once it records
    // its own change.
    doc.BeginUndoStep("Other");
    // Opening a step deletes nothing yet; the earlier step survives until a change is recorded.
    EXPECT_EQ(deaths, 0);
    doc.AddObject(doc.m_Objects.FindById(0), new CountedObject(&deaths), 0);
    // The one death is the source with id 1, which the second Undo had put back into the step.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Other");
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Other");
}

TEST_F(UndoTest, AStepThatRecordsNothingLeavesThePreviousOne)
{
    doc.BeginUndoStep("Smooth");
    auto* result = new CountedObject(&deaths);
    doc.AddObject(doc.m_Objects.FindById(1), result, 0);
    const std::vector<int> before = ListIds(doc);

    // Begun and left without a change: twice, the second cancelled as a tool
    // would cancel its step.
    doc.BeginUndoStep("Fill Holes");
    EXPECT_TRUE(doc.m_Undo.IsStepOpen());
    // Begun while the step before it is still open and empty; neither may displace the recorded
    // "Smooth" step.
    doc.BeginUndoStep("Smooth Again");
    doc.m_Undo.CancelStep();
    EXPECT_FALSE(doc.m_Undo.IsStepOpen());
    std::string label;
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Smooth");
    EXPECT_EQ(ListIds(doc), before);
    EXPECT_EQ(deaths, 0);

    // Undo after an open, empty step undoes the earlier one.
    doc.BeginUndoStep("Nothing");
    doc.m_Undo.Undo();
    EXPECT_EQ(ListIds(doc), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
    EXPECT_EQ(label, "Undo");
    EXPECT_EQ(deaths, 0);

    // A cancelled step that recorded something is undone and forgotten.
    doc.BeginUndoStep("Replace");
    auto* replacement = new CountedObject(&deaths);
    doc.AddObject(doc.m_Objects.FindById(2), replacement, 0);
    EXPECT_EQ(deaths, 1);   // the earlier step's result, kept by its undo
    doc.m_Undo.CancelStep();
    // Object 2 was replaced and is appended again after 0 and 1, so the list only happens to be
    // sorted.
    EXPECT_EQ(ListIds(doc), (std::vector<int>{0, 1, 2}));
    // Cancelling undoes the replacement and then deletes it instead of keeping it for a redo: the
    // second death.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
}

TEST_F(UndoTest, AddObjectKeepFlagDecidesWhetherTheSourceLeaves)
{
    struct Case {
        int keep;
        std::vector<int> after;
        std::vector<int> afterUndo;
        size_t removed;
    };
    // keep 1: the source stays, Undo only takes the result out; any other
    // value moves the source into the step.
    const Case cases[] = {{1, {0, 1, 2, 3}, {0, 1, 2}, 0}, {0, {0, 2, 3}, {0, 2, 1}, 1}, {2, {0, 2, 3}, {0, 2, 1}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        // A separate document for each case, so that ids start at 0 and the result gets id 3 each
        // time.
        CORVADoc d;
        for (int i = 0; i < 3; ++i)
            d.AddObject(nullptr, new TestObject(kindTriMesh), 0);
        d.BeginUndoStep("Derive");
        auto* result = new TestObject(kindPtCloud);
        d.AddObject(d.m_Objects.FindById(1), result, c.keep);
        EXPECT_EQ(ListIds(d), c.after);
        EXPECT_EQ(d.m_Undo.GetCreatedIds(), std::vector<int>{3});
        EXPECT_EQ(d.m_Undo.GetRemovedObjects().size(), c.removed);
        d.m_Undo.Undo();
        EXPECT_EQ(ListIds(d), c.afterUndo);
        // The count is 1 in all three cases: the result has moved into the step, and a source that
        // was held there has gone back to the list.
        ASSERT_EQ(d.m_Undo.GetRemovedObjects().size(), 1u);
        EXPECT_EQ(d.m_Undo.GetRemovedObjects()[0], result);
    }
}

TEST_F(UndoTest, FreeStandingObjectsAreUndoneOnlyWhenTheCallerRecordsThem)
{
    doc.BeginUndoStep("Add");
    doc.AddObject(nullptr, new TestObject, 0);
    std::string label;
    // Without a source AddObject records nothing, even with a step open, so there is no step to
    // undo and the fourth object stays.
    EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.GetCount(), 4);

    doc.BeginUndoStep("Add recorded");
    auto* plane = new TestObject(kindPlane);
    doc.AddObject(nullptr, plane, 1);
    // Must follow AddObject, which assigns the id: 4 here, after the three objects of the fixture
    // and the one added above.
    doc.m_Undo.AddCreatedObjectId(plane->GetId());
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.FindById(4), nullptr);
    // The step now holds the object; undoing again brings it back.
    ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 1u);
    doc.m_Undo.Undo();
    EXPECT_EQ(doc.m_Objects.FindById(4), plane);
}

TEST_F(UndoTest, DeletionStepIsUndoneByReappending)
{
    doc.BeginUndoStep("Delete Objects");
    // RemoveById takes the object out without deleting it, and the step becomes its owner.
    doc.m_Undo.AddRemovedObject(doc.m_Objects.RemoveById(0));
    doc.m_Undo.AddRemovedObject(doc.m_Objects.RemoveById(2));
    EXPECT_EQ(ListIds(doc), std::vector<int>{1});
    doc.m_Undo.Undo();
    // Restored objects go to the end in the order they were recorded, not to their old places: 1
    // stayed, then 0 and 2 follow.
    EXPECT_EQ(ListIds(doc), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(doc.m_Undo.GetCreatedIds(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
}

TEST_F(UndoTest, IdsDeletedMeanwhileAreSkipped)
{
    doc.BeginUndoStep("Add");
    // Objects of the fixture are recorded as if this step had added them, so that one can vanish
    // before Undo.
    doc.m_Undo.AddCreatedObjectId(0);
    doc.m_Undo.AddCreatedObjectId(2);
    // Deletes the object outright, unlike RemoveById. Undo then finds no object for id 0 and must
    // go on to id 2.
    doc.m_Objects.DeleteById(0);
    EXPECT_EQ(deaths, 1);
    doc.m_Undo.Undo();
    EXPECT_EQ(ListIds(doc), std::vector<int>{1});
    ASSERT_EQ(doc.m_Undo.GetRemovedObjects().size(), 1u);
    EXPECT_EQ(doc.m_Undo.GetRemovedObjects()[0]->GetId(), 2);
    // Nothing was held for restoring, so the swapped step has no added ids.
    EXPECT_TRUE(doc.m_Undo.GetCreatedIds().empty());
}

TEST_F(UndoTest, RestoredObjectsGetTheirCategoryMosaicFlag)
{
    // Changed after the objects were added, so they still carry flag 0 until something applies the
    // category values again.
    doc.m_nMosaicMeshes = 1;
    doc.BeginUndoStep("Delete Objects");
    CORVAObject* p = doc.m_Objects.RemoveById(1);
    doc.m_Undo.AddRemovedObject(p);
    EXPECT_EQ(p->m_nMosaicFlag, 0);
    doc.m_Undo.Undo();
    EXPECT_EQ(p->m_nMosaicFlag, 1);
    // Object 0 never left the list, yet its flag changes too: Undo applies the flags to the
    // objects already there as well as to the restored one.
    EXPECT_EQ(doc.m_Objects.FindById(0)->m_nMosaicFlag, 1);
}

TEST_F(UndoTest, DocumentResetsClearTheStep)
{
    RecordingViews views;
    doc.SetViewSet(&views);
    const float a[3] = {0, 0, 0};
    struct Reset {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*run)(CORVADoc&);
    };
    const Reset resets[] = {{"new order", [](CORVADoc& d) { d.ResetForNewOrder(); }},
                            {"clear all", [](CORVADoc& d) { d.OnClearAll(); }}};
    for (const Reset& r : resets) {
        SCOPED_TRACE(r.name);
        // The first round uses the fixture's three objects and ends with an empty document, so the
        // second needs objects of its own.
        if (doc.m_Objects.GetCount() == 0)
            for (int i = 0; i < 2; ++i)
                doc.AddObject(nullptr, new TestObject, 0);
        doc.BeginUndoStep("Replace");
        doc.AddObject(doc.m_Objects.GetFirst(), new TestObject, 0);
        doc.m_Order.m_strPatient = "Doe";
        doc.m_Order.m_nState = 5;
        doc.m_bChanged = 1;
        doc.m_Selection1 = {doc.m_Objects.GetFirst()};
        views.view.AddMarkerPoint(a, 1.0f, 2);
        // Drops the hints from the preparations, so that the check below sees just the one update
        // with hint 0 sent by the reset.
        views.hints.clear();
        r.run(doc);
        EXPECT_EQ(doc.m_Objects.GetCount(), 0);
        std::string label;
        EXPECT_EQ(doc.m_Undo.GetLabel(label), -1);
        EXPECT_TRUE(doc.m_Undo.GetRemovedObjects().empty());
        EXPECT_TRUE(doc.m_Selection1.empty());
        EXPECT_EQ(doc.m_Order.m_strPatient, "");
        EXPECT_EQ(doc.m_Order.m_nState, 0);
        EXPECT_EQ(doc.m_bChanged, 0);
        EXPECT_TRUE(views.view.GetMarkerPoints().empty());
        EXPECT_EQ(views.hints, std::vector<int>{0});
        // Ids start again at 0.
        auto* next = new TestObject;
        doc.AddObject(nullptr, next, 0);
        EXPECT_EQ(next->GetId(), 0);
        doc.m_Objects.DeleteAll();
    }
    // One reset of the active view for each of the two document resets.
    EXPECT_EQ(views.resets, 2);
}

TEST_F(UndoTest, NewOrderOnAnEmptyDocumentLeavesTheViewsAlone)
{
    RecordingViews views;
    doc.SetViewSet(&views);
    doc.m_Objects.DeleteAll();
    doc.m_Order.m_strJobId = "17";
    doc.ResetForNewOrder();
    EXPECT_TRUE(views.hints.empty());
    EXPECT_EQ(views.resets, 0);
    // The order record is cleared even though there are no objects to remove and no views to
    // update.
    EXPECT_EQ(doc.m_Order.m_strJobId, "");
}

TEST_F(UndoTest, ClearAllSetsTheMosaicFlagsFromTheSettings)
{
    doc.m_nMosaicClouds = doc.m_nMosaicMeshes = doc.m_nMosaicCurves = doc.m_nMosaicSurfaces = 1;
    doc.OnClearAll();
    // With no settings attached, the four flags fall back to 0.
    EXPECT_EQ(doc.m_nMosaicClouds + doc.m_nMosaicMeshes + doc.m_nMosaicCurves + doc.m_nMosaicSurfaces, 0);
    CORVASettings settings;
    settings.m_nMosaicOn = 1;
    doc.SetSettings(&settings);
    doc.OnClearAll();
    EXPECT_EQ(doc.m_nMosaicClouds + doc.m_nMosaicMeshes + doc.m_nMosaicCurves + doc.m_nMosaicSurfaces, 4);
    // The settings object is local and dies before the fixture's document, so it is detached
    // first.
    doc.SetSettings(nullptr);
}

TEST(CORVADocLifecycle, CreationStateAndSaveModified)
{
    CORVADoc doc;
    EXPECT_EQ(doc.m_Undo.GetDocument(), &doc);
    EXPECT_EQ(doc.m_nToolUndoState, -1);
    EXPECT_EQ(doc.m_bCurveToolFlag, 1);
    EXPECT_EQ(doc.m_nCommandId, -1);
    EXPECT_EQ(doc.m_nSelectionSlot, 0);
    EXPECT_EQ(doc.m_pWorkflowDlg, nullptr);
    EXPECT_EQ(doc.m_bChanged, 0);
    EXPECT_EQ(doc.m_bCTStackFlag, 0);
    // With no view set there is no tool to ask, and the document may close.
    EXPECT_EQ(doc.SaveModified(), 1);

    RecordingViews views;
    doc.SetViewSet(&views);
    views.toolMayClose = false;
    // A tool that refuses keeps the document open, and it must not be closed in spite of its
    // refusal.
    EXPECT_EQ(doc.SaveModified(), 0);
    EXPECT_EQ(views.closes, 0);
    views.toolMayClose = true;
    EXPECT_EQ(doc.SaveModified(), 1);
    EXPECT_EQ(views.closes, 1);
}

TEST(CORVADocLifecycle, OrderRecordFieldsAndClear)
{
    OrderRecord r;
    EXPECT_EQ(r.m_nState, 0);
    r.m_nState = 3 + 16;
    // Lists the text fields by hand: a field added to the record is tested only once it is added
    // here too.
    std::string* texts[] = {&r.m_strJobId,         &r.m_strPatient,          &r.m_strDate,
                            &r.m_strDentist,       &r.m_strTechnician,       &r.m_strSaveDate,
                            &r.m_strSaveTime,      &r.m_strFileName,         &r.m_strComment,
                            &r.m_strSpacerGeneral, &r.m_strThicknessGeneral, &r.m_strThicknessEdge,
                            &r.m_strSpacerLocal,   &r.m_strMaterialCode};
    for (std::string* t : texts)
        t->assign(1, 'x');
    r.Clear();
    EXPECT_EQ(r.m_nState, 0);
    for (const std::string* t : texts)
        EXPECT_TRUE(t->empty());
}

TEST(CORVADocLifecycle, DestructionDeletesListAndStepObjects)
{
    // Lives outside the inner block, so it can still be read after the document and its objects
    // are gone.
    int deaths = 0;
    {
        CORVADoc doc;
        doc.AddObject(nullptr, new CountedObject(&deaths), 0);
        doc.BeginUndoStep("Replace");
        // Now one object is in the list and the replaced one is in the step; both must be deleted
        // with the document, which gives 2.
        doc.AddObject(doc.m_Objects.GetFirst(), new CountedObject(&deaths), 0);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(CORVADocLifecycle, ApplyMosaicFlagsByCategory)
{
    CORVADoc doc;
    const int kinds[] = {kindPointCloud, kindPtCloud,     kindTriangCloud, kindTriMesh,     0,
                         kindLine,       kindCircle,      kindEllipse,     kindSplineCurve, kindCylinder,
                         kindPlane,      kindSphere,      kindCone,        kindBox,         kindBSplineSurface,
                         kindQuadric,    kindCTImageStack};
    for (const int kind : kinds) {
        auto* p = new TestObject(kind);
        // A value that none of the categories uses, so a flag left untouched can be recognised.
        p->m_nMosaicFlag = 7;
        doc.AddObject(nullptr, p, 0);
    }
    doc.m_nMosaicClouds = 1;
    doc.m_nMosaicMeshes = 2;
    doc.m_nMosaicCurves = 3;
    doc.m_nMosaicSurfaces = 4;
    doc.ApplyMosaicFlags();
    // Runs parallel to the kinds above: two clouds get 1, three entries including kind 0 get the
    // mesh value 2, four curves get 3 and seven surfaces get 4. The image stack belongs to no
    // category and keeps its 7.
    const int expected[] = {1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 7};
    int i = 0;
    for (const CORVAObject* p = doc.m_Objects.GetFirst(); p; p = p->GetNext(), ++i)
        EXPECT_EQ(p->m_nMosaicFlag, expected[i]) << "kind " << p->GetKind();
}

}   // namespace
