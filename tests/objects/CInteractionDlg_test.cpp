// The tool protocol between the views and the one current tool: a tool takes
// over the three views when it is built and gives them back when it ends,
// also when a second tool starts over it and when the document is closed
// while it runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/ObjectTestSupport.h"
#include "objects/document/CInteractionDlg.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::TestObject;
using orvena::test::ToolDocument;

// A tool that records what the views and the document send it.
class RecordingTool : public CInteractionDlg {
public:
    explicit RecordingTool(int mode, bool* deleted = nullptr) : CInteractionDlg(EmptyTemplate), m_pDeleted(deleted)
    {
        pickMode = mode;
    }
    ~RecordingTool() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }

    void OnClick(int, int, int) override { calls.push_back("click"); }
    void OnBeforePick(int, int, int) override { calls.push_back("before"); }
    void OnObjectPicked(CORVAObject* o, int, int, const float*, int) override
    {
        calls.push_back("picked " + o->GetName());
    }
    void OnLButtonDown(int, int, int) override { calls.push_back("down"); }
    void OnEnd(bool) override { calls.push_back("end"); }
    void Draw() override { ++draws; }
    bool CanClose(bool closing) override
    {
        calls.push_back(closing ? "can close" : "can cancel");
        return canClose;
    }
    void PostNcDestroy() override
    {
        if (endInteraction)
            EndInteraction();
        CInteractionDlg::PostNcDestroy();
    }

    std::vector<std::string> calls;
    int draws = 0;
    bool canClose = true;
    bool endInteraction = false;

private:
    bool* m_pDeleted;
};

class ToolProtocol : public ::testing::Test {
protected:
    CORVAInteractionElement* Current() const { return tools.views.Current(); }
    ToolDocument tools;
    CORVADoc& doc = tools.doc;
    orvena::test::RecordingView& main = tools.views.Main();
};

TEST_F(ToolProtocol, ATakesOverTheThreeViewsAndGivesThemBackWhenItEnds)
{
    bool deleted = false;
    auto* tool = new RecordingTool(PickModeObjects, &deleted);
    for (const auto& v : tools.views.views)
        EXPECT_EQ(v.GetInteractionElement(), tool);
    EXPECT_EQ(doc.m_nBusy, 1);
    EXPECT_EQ(tool->infoFlag, 1);
    EXPECT_TRUE(tool->attached);

    ASSERT_TRUE(tool->Create(CInteractionDlg::EmptyTemplate));
    EXPECT_FALSE(tool->Create(CInteractionDlg::EmptyTemplate)) << "one window per tool";
    EXPECT_EQ(main.GetInteractionMode(), 2);
    EXPECT_EQ(main.cursorMode, 1);
    EXPECT_EQ(tool->draws, 1);
    EXPECT_EQ(tool->currentView, &main);
    // The side views keep navigating; only the main view takes the mode.
    EXPECT_EQ(tools.views.views[1].GetInteractionMode(), 0);

    // Escape in a view reaches the base key handling, which cancels.
    main.SetAllowClearTemporary(false);
    main.CaptureCachedFrame();
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_TRUE(deleted);
    for (const auto& v : tools.views.views)
        EXPECT_EQ(v.GetInteractionElement(), nullptr);
    EXPECT_EQ(doc.m_nBusy, 0);
    EXPECT_EQ(main.GetInteractionMode(), 0);
    EXPECT_EQ(main.cursorMode, 0);
    EXPECT_TRUE(main.GetAllowClearTemporary());
    EXPECT_FALSE(main.HasCachedFrame());
    EXPECT_GE(main.redraws, 1);
    EXPECT_EQ(tools.services.status.GetText(0), "Ready");
}

TEST_F(ToolProtocol, EveryPickModeSetsItsInteractionModeAndANoneToolLeavesTheViewAlone)
{
    const int expected[] = {1, 2, 3};
    for (int mode = PickModeTool; mode <= PickModeTool2; ++mode) {
        auto* tool = new RecordingTool(mode);
        tool->Create(CInteractionDlg::EmptyTemplate);
        EXPECT_EQ(main.GetInteractionMode(), expected[mode]) << mode;
        tool->OnCancel();
        EXPECT_EQ(main.GetInteractionMode(), 0) << mode;
    }
    // A mode the view holds for its own reasons survives a tool without pick mode.
    main.SetInteractionMode(3);
    auto* none = new RecordingTool(PickModeNone);
    none->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(main.GetInteractionMode(), 3);
    none->OnCancel();
    EXPECT_EQ(main.GetInteractionMode(), 3);
}

TEST_F(ToolProtocol, ASecondToolTakesOverAndWhenItEndsNoToolIsCurrent)
{
    bool firstDeleted = false, secondDeleted = false;
    auto* first = new RecordingTool(PickModeObjects, &firstDeleted);
    first->Create(CInteractionDlg::EmptyTemplate);
    auto* second = new RecordingTool(PickModeTool, &secondDeleted);
    second->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(Current(), second);
    EXPECT_EQ(second->savedBusyFlag, 1) << "the second tool found the document busy";
    EXPECT_FALSE(first->IsWindowDestroyed());

    // Ended without EndInteraction: the second tool gives back the busy flag
    // it found, and no tool is current: the first keeps its window without
    // view events.
    second->OnCancel();
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(doc.m_nBusy, 1);
    EXPECT_FALSE(firstDeleted);
    EXPECT_FALSE(first->IsWindowDestroyed());

    // The first one ends with EndInteraction: the document is free again.
    first->endInteraction = true;
    first->OnCancel();
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(doc.m_nBusy, 0);
}

TEST_F(ToolProtocol, ADestroyedToolRestoresTheBusyFlagItFoundUnlessItEndedItself)
{
    // A timer-driven job holds the document: a tool made meanwhile and
    // deleted without ending leaves it held.
    doc.m_nBusy = 1;
    auto* tool = new RecordingTool(PickModeObjects);
    tool->Create(CInteractionDlg::EmptyTemplate);
    delete tool;
    EXPECT_EQ(doc.m_nBusy, 1);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(main.GetInteractionMode(), 0);

    // A tool that already ran EndInteraction touches neither the views nor
    // the flag again when it goes.
    doc.m_nBusy = 0;
    auto* ended = new RecordingTool(PickModeObjects);
    ended->Create(CInteractionDlg::EmptyTemplate);
    ended->EndInteraction();
    EXPECT_EQ(doc.m_nBusy, 0);
    EXPECT_FALSE(ended->attached);
    auto* other = new RecordingTool(PickModeNone);
    doc.m_nBusy = 5;
    const int changes = tools.views.elementChanges;
    delete ended;
    EXPECT_EQ(Current(), other);
    EXPECT_EQ(doc.m_nBusy, 5);
    EXPECT_EQ(tools.views.elementChanges, changes);
    delete other;
}

TEST_F(ToolProtocol, TheDocumentsClosePairEndsARunningToolOrIsVetoed)
{
    bool deleted = false;
    auto* tool = new RecordingTool(PickModeObjects, &deleted);
    tool->Create(CInteractionDlg::EmptyTemplate);
    tool->canClose = false;
    EXPECT_EQ(doc.SaveModified(), 0);
    EXPECT_EQ(tool->calls, std::vector<std::string>{"can close"});
    EXPECT_EQ(Current(), tool) << "a vetoing tool keeps running";
    EXPECT_FALSE(deleted);

    tool->canClose = true;
    EXPECT_EQ(doc.SaveModified(), 1);
    EXPECT_TRUE(deleted) << "Close ends the tool through its Cancel";
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(doc.m_nBusy, 0);
    // Without a tool the document closes without asking anyone.
    EXPECT_EQ(doc.SaveModified(), 1);
}

TEST_F(ToolProtocol, AToolClosedWithTheDocumentLetsGoOfTheViewsBeforeItsDeletion)
{
    // The program defers the deletion to its event loop; the views must not
    // reach the tool meanwhile.
    std::vector<CInteractionDlg*> pending;
    const auto previous = CInteractionDlg::SetDeleteHook([&](CInteractionDlg* t) { pending.push_back(t); });
    bool deleted = false;
    auto* tool = new RecordingTool(PickModeObjects, &deleted);
    tool->Create(CInteractionDlg::EmptyTemplate);
    EXPECT_EQ(doc.SaveModified(), 1);
    EXPECT_FALSE(deleted);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(doc.m_nBusy, 0);
    EXPECT_EQ(main.GetInteractionMode(), 0);
    CInteractionDlg::SetDeleteHook(previous);
    delete pending.front();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(doc.m_nBusy, 0);
}

TEST_F(ToolProtocol, ClicksInPickModeGoToOnClickOrThroughThePick)
{
    auto* hit = new TestObject(kindTriMesh);
    hit->SetName("hit");
    hit->pickResult = 3.0f;
    hit->SetBoundingBox(-100.0f, 100.0f, -100.0f, 100.0f, -100.0f, 100.0f);
    doc.AddObject(nullptr, hit, 0);
    main.LookDownZ(0.0f, 0.0f, 50.0f, 100, 100);

    auto* tool = new RecordingTool(PickModeTool);
    tool->SetObjectList({hit});
    // pickMode 0 in a view put into mode 2: the click, never the pick.
    tool->PickAndNotify(10, 10, MouseKeyLeft);
    EXPECT_EQ(tool->calls, std::vector<std::string>{"click"});
    EXPECT_EQ(hit->pickCalls, 0);

    tool->calls.clear();
    tool->pickMode = PickModeObjects;
    tool->PickAndNotify(10, 10, MouseKeyLeft);
    EXPECT_EQ(tool->calls, (std::vector<std::string>{"before", "picked hit"}));
    // The tolerance: the squared world size of a 7-pixel step both ways.
    EXPECT_NEAR(hit->lastTolerance2, 98.0f, 1e-3f);

    tool->calls.clear();
    hit->pickResult = -1.0f;
    tool->PickAndNotify(10, 10, MouseKeyLeft);
    EXPECT_EQ(tool->calls, std::vector<std::string>{"before"}) << "a miss sends no OnObjectPicked";
    delete tool;
}

TEST_F(ToolProtocol, TheRayPickKeepsTheFirstOfEqualDistancesAndTakesAStrictlyNearerOne)
{
    main.LookDownZ(0.0f, 0.0f, 50.0f, 100, 100);
    struct Case {
        const char* name;
        float first, second, third;
        int expected;   // index of the winner, -1 none
    };
    const Case cases[] = {
        {"tie keeps the earlier", 5.0f, 5.0f, -1.0f, 0},
        {"strictly nearer replaces", 5.0f, 4.0f, 4.5f, 1},
        {"misses are skipped", -1.0f, -1.0f, 2.0f, 2},
        {"nothing hit", -1.0f, -1.0f, -1.0f, -1},
    };
    for (const Case& c : cases) {
        TestObject a, b, d;
        a.pickResult = c.first;
        b.pickResult = c.second;
        d.pickResult = c.third;
        auto* tool = new RecordingTool(PickModeObjects);
        tool->SetObjectList({&a, &b, &d});
        int point = 0, element = 0;
        float hitPoint[3] = {0.0f, 0.0f, 0.0f};
        CORVAObject* result = tool->PickObjectAt(50, 50, point, element, hitPoint);
        CORVAObject* expected[] = {&a, &b, &d};
        EXPECT_EQ(result, c.expected < 0 ? nullptr : expected[c.expected]) << c.name;
        float distance = 0.0f;
        tool->PickFromList({&a, &b, &d}, 50, 50, point, element, hitPoint, distance);
        const float distances[] = {c.first, c.second, c.third};
        EXPECT_EQ(distance, c.expected < 0 ? -1.0f : distances[c.expected]) << c.name;
        delete tool;
    }
    // An empty list makes every pick a miss.
    auto* empty = new RecordingTool(PickModeObjects);
    int point = 0, element = 0;
    float hitPoint[3];
    EXPECT_EQ(empty->PickObjectAt(50, 50, point, element, hitPoint), nullptr);
    delete empty;
}

TEST_F(ToolProtocol, ToggleInfoSetsAnyValueButOneToOneAndRedraws)
{
    auto* tool = new RecordingTool(PickModeNone);
    const struct {
        uint8_t before, after;
    } cases[] = {{1, 0}, {0, 1}, {7, 1}, {255, 1}};
    for (const auto& c : cases) {
        tool->infoFlag = c.before;
        const int updates = tools.views.updates;
        tool->ToggleInfo();
        EXPECT_EQ(tool->infoFlag, c.after) << int(c.before);
        EXPECT_EQ(tools.views.updates, updates + 1);
    }
    delete tool;
}

TEST_F(ToolProtocol, AToolThatKeepsEscapeToItselfIsNotCancelled)
{
    struct KeyTool : RecordingTool {
        using RecordingTool::RecordingTool;
        void OnKeyDown(int key, int, int) override { calls.push_back("key " + std::to_string(key)); }
    };
    bool deleted = false;
    auto* tool = new KeyTool(PickModeNone, &deleted);
    tool->OnKeyDown(VirtualKeyEscape, 1, 0);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(Current(), tool);
    delete tool;
}

}   // namespace
