// The tray wizard as the views' element, headless: the hand-back of every
// step tool by (step, code, accepted) with a stub tool per code, the keys of
// the wizard's window inside and outside its edit fields, the highlight and
// deletion of cylinders and attachments under a camera looking down -z, the
// fold point and occlusal plane picks, and the plane's hover, tilt and wheel.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include <GL/gl.h>

#include "core/CORVAPt.h"
#include "support/GLContext.h"
#include "support/KeptFrameCheck.h"
#include "support/MeshShapes.h"
#include "tray/KerbixWizardTestSupport.h"

namespace {

using namespace orvena::test;
using W = CKerbixWizardDlg;

constexpr int kSize = 400;
constexpr float kHalf = 20.0f;

// A step tool that ends with a code and reports it to the wizard.
class StubTool final : public CInteractionDlg {
public:
    explicit StubTool(int toolCode) : CInteractionDlg(EmptyTemplate), code(toolCode) {}
    void End(bool accepted)
    {
        EndInteraction();
        if (parentTool)
            parentTool->OnChildToolEnded(code, accepted ? 1 : 0);
    }
    void OnKeyDown(int key, int, int) override { keysDown.push_back(key); }
    void OnKeyUp(int key, int, int) override { keysUp.push_back(key); }
    void OnWizardMessage(int messageCode, void*) override { messages.push_back(messageCode); }
    void Cancel() override { ++cancels; }
    int code;
    std::vector<int> keysDown, keysUp, messages;
    int cancels = 0;
};

// A square of two triangles at height z over [x0, x1] x [y0, y1].
std::unique_ptr<CObjTriMesh> Square(float x0, float y0, float x1, float y1, float z)
{
    auto mesh = std::make_unique<CObjTriMesh>();
    const float corners[4][3] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    for (const auto& c : corners)
        mesh->m_vPoints.push_back(CORVAPt::At(c));
    mesh->m_vTriangles.emplace_back(0, 1, 2);
    mesh->m_vTriangles.emplace_back(0, 2, 3);
    mesh->UpdateNormals();
    mesh->ComputeBoundingBox();
    return mesh;
}

class KerbixInteractionTest : public KerbixWizardTest {
protected:
    // A wizard at `step` with the results of the earlier steps.
    W& OpenAt(int step)
    {
        AddResultsBefore(step);
        Open(step);
        td.views.Main().LookDownZ(0.0f, 0.0f, kHalf, kSize, kSize);
        return *wizard;
    }
    // Client pixels of a world point under the camera of OpenAt.
    static int Px(float x) { return static_cast<int>((x + kHalf) / (2.0f * kHalf) * kSize); }
    static int Py(float y) { return static_cast<int>((kHalf - y) / (2.0f * kHalf) * kSize); }
    CToolWindow& Window() { return *wizard->GetWindow(); }
    bool Enabled(int id) { return Window().IsControlEnabled(id); }
    bool Shown(int id) { return wizard->Controls().IsShown(id); }
    CORVAObject* Find(const std::string& name) { return td.doc.GetObjects().FindByName(name); }
    // The occlusal plane, a square stood up into y = 0, and its arrow along y.
    std::pair<CObjTriMesh*, CORVAObject*> AddOcclusalPlane()
    {
        auto* plane = dynamic_cast<CObjTriMesh*>(Add(Square(-10, -10, 10, 10, 0), "OccPlane"));
        for (CORVAPt& p : plane->m_vPoints) {
            p.z = p.y;
            p.y = 0.0f;
        }
        plane->UpdateNormals();
        plane->ComputeBoundingBox();
        plane->SetColor(0xFF0080);
        auto arrowCloud = std::make_unique<CObjPtCloud>();
        const float tip[3] = {0, 8, 0}, base[3] = {0, 0, 0};
        arrowCloud->m_vPoints.push_back(CORVAPt::At(tip));
        arrowCloud->m_vPoints.push_back(CORVAPt::At(base));
        arrowCloud->ComputeBoundingBox();
        CORVAObject* arrow = Add(std::move(arrowCloud), "OccPlaneDir");
        arrow->m_cDrawFlags = 0x10;
        return {plane, arrow};
    }
    void Reset()
    {
        CloseWithoutQuestion();
        td.doc.GetObjects().DeleteAll();
    }
};

// ---- hand-back ---------------------------------------------------------------------------------

TEST_F(KerbixInteractionTest, HandBackByStepCodeAndOutcome)
{
    struct Row {
        int step;
        int code;
        bool accepted;
        std::vector<int> hidden;         // shown before, hidden after
        std::vector<int> keptShown;      // shown before and after
        std::vector<int> enabled;        // disabled before, enabled after
        std::vector<int> keptDisabled;   // disabled before and after
        bool modified;
        const char* message;   // nullptr: none
    };
    const int back = W::IdBack, next = W::IdNext;
    const std::vector<Row> rows = {
        {0, 15, true, {}, {1849}, {}, {back}, false, nullptr},
        {1, 3, true, {}, {1849}, {}, {back}, false, nullptr},
        {2, 0, false, {1695, 1843, 1844}, {}, {1820, back, next}, {}, false, nullptr},
        {3, 0, true, {1849, 1850, 1853, 1993, 1989}, {1847}, {1822, 1823, 1824, 1966, back, next}, {}, false, nullptr},
        {3, 1, true, {1847, 1845, 1821, 1848}, {1849}, {1822, 1966}, {}, false, "Error blocking out manually!"},
        {3, 1, false, {1847, 1848}, {}, {1822}, {}, false, nullptr},
        {3, 2, true, {1854, 1860, 1867}, {1847}, {1824}, {}, false, nullptr},
        {3, 3, false, {1975, 1985, 1968, 1970, 1974, 1987, 1992}, {1847}, {1966}, {}, false, nullptr},
        {3, 42, true, {1993}, {1849, 1847, 1854, 1975}, {1822, next}, {}, false, nullptr},
        {6, 0, true, {1870, 1874, 33722, 1880}, {1943}, {1828, 1829, back, next}, {1841}, false, nullptr},
        {6, 19, true, {33722}, {1943, 1942}, {}, {1828, back}, false, nullptr},
        {6, 19, false, {1943, 1942}, {}, {1828, back}, {1841}, false, nullptr},
        {6, 29, true, {1941, 1944, 1965}, {1943}, {1828}, {}, false, nullptr},
        {6, 2006, false, {1875, 1879}, {1943}, {1829}, {}, false, nullptr},
        {6, 7, true, {33722}, {1943, 1870}, {}, {1828, back}, false, nullptr},
        {7, 0, true, {1904, 33733, 1908}, {1881}, {1830, 1840, back, next}, {}, true, nullptr},
        {7, 1, false, {33735, 1909, 1919, 1931, 1933}, {1835, 1881}, {1830, 1835, next}, {}, true, nullptr},
        {7, 17, true, {}, {1881, 1882, 1904}, {}, {1830, back}, true, nullptr},
        {7, 18, false, {1881, 1882}, {1904}, {1830, 1833, back}, {}, true, nullptr},
        {7, 27, true, {1887, 33727, 33732, 1892}, {1881}, {1831}, {}, true, nullptr},
        {7, 28, true, {1893, 1899, 130, 1903}, {1881}, {1832}, {}, true, nullptr},
        {7, 2006, false, {1883, 33723, 33726, 1886}, {1881}, {1840}, {}, true, nullptr},
        {7, 3, true, {}, {1881, 1904}, {}, {1830, back}, true, nullptr},
        {8, 2, true, {1921, 1930, 1920, 1665, 1838, 1839}, {}, {1836, 1837, back, next}, {}, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "step " << row.step << " code " << row.code << " " << row.accepted);
        OpenAt(row.step);
        for (const auto* ids : {&row.hidden, &row.keptShown})
            for (int id : *ids)
                wizard->Controls().Show(id, true);
        for (const auto* ids : {&row.enabled, &row.keptDisabled})
            for (int id : *ids)
                Window().EnableControl(id, false);
        wizard->m_bModified = false;
        if (row.message)
            ui.ExpectMessage(row.message);
        {
            StubTool tool(row.code);
            tool.parentTool = wizard;
            td.doc.m_nBusy = 0;
            ASSERT_EQ(td.views.Current(), &tool);
            tool.End(row.accepted);
        }
        // The first line, whatever the step.
        EXPECT_EQ(td.views.Current(), wizard);
        EXPECT_EQ(td.doc.m_nBusy, 1);
        EXPECT_EQ(wizard->savedBusyFlag, 0);
        EXPECT_EQ(wizard->pickMode, PickModeNone);
        EXPECT_TRUE(wizard->attached);
        for (int id : row.hidden)
            EXPECT_FALSE(Shown(id)) << id;
        for (int id : row.keptShown)
            EXPECT_TRUE(Shown(id)) << id;
        for (int id : row.enabled)
            EXPECT_TRUE(Enabled(id)) << id;
        for (int id : row.keptDisabled)
            EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_EQ(wizard->m_bModified, row.modified);
        EXPECT_TRUE(ui.Done());
        Reset();
    }
}

TEST_F(KerbixInteractionTest, BlockOutStepShowsTheDeleteGroupWhileCylindersExist)
{
    OpenAt(3);
    AddMesh("ImpCyl");
    StubTool tool(3);
    tool.parentTool = wizard;
    tool.End(true);
    EXPECT_TRUE(Shown(1993));
    EXPECT_TRUE(Shown(1989));
}

TEST_F(KerbixInteractionTest, EdgeThinningAcceptedDeletesTheDesignResults)
{
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted);
        OpenAt(5);
        AddMesh("InitialTray");
        Add(Curve(4), "TrayLocBoundaryCurve");
        Window().EnableControl(1800, false);
        StubTool tool(0);
        tool.parentTool = wizard;
        tool.End(accepted);
        EXPECT_EQ(Has("InitialTray"), !accepted);
        EXPECT_TRUE(Enabled(1800));
        EXPECT_FALSE(Shown(1805));
        Reset();
    }
}

TEST_F(KerbixInteractionTest, CurveToolHandBackAttachesEditors)
{
    OpenAt(4);
    auto* contour = dynamic_cast<CObjPtCloud*>(Find("TrayBoundaryCurve"));
    contour->SetObjectTag(W::EdgeThicknessWritten);
    Add(Square(-20, -20, 20, 20, 0), "WorkModel");
    td.doc.GetObjects().DeleteById(Find("WorkModel")->GetId());   // the triangle of AddResultsBefore
    AddMesh("OccPlane")->SetVisible(0);
    wizard->m_nCurveCount = 0;
    wizard->Controls().Show(1934, true);
    {
        StubTool tool(15);
        tool.parentTool = wizard;
        tool.End(true);
    }
    EXPECT_EQ(wizard->m_nCurveCount, 1);
    EXPECT_EQ(contour->GetObjectTag(), W::EdgeThicknessPending);
    EXPECT_EQ(wizard->m_ContourEditor.m_pCurve, contour);
    EXPECT_TRUE(Enabled(W::IdNext));
    EXPECT_TRUE(Shown(1938));
    EXPECT_TRUE(Shown(1937));
    EXPECT_FALSE(Shown(1934));
    EXPECT_TRUE(Find("OccPlane")->GetVisible());

    Add(Curve(4), "TrayLocBoundaryCurve");
    CORVAObject* last = Add(Curve(5), "TrayLocBoundaryCurve");
    {
        StubTool tool(16);
        tool.parentTool = wizard;
        tool.End(true);
    }
    EXPECT_EQ(wizard->m_nCurveCount, 2);
    ASSERT_EQ(wizard->m_LocalCurveEditors.size(), 1u);
    EXPECT_EQ(wizard->m_LocalCurveEditors[0]->m_pCurve, last);
    // Cancelled: nothing more.
    {
        StubTool tool(16);
        tool.parentTool = wizard;
        tool.End(false);
    }
    EXPECT_EQ(wizard->m_nCurveCount, 2);
    EXPECT_EQ(wizard->m_LocalCurveEditors.size(), 1u);
}

TEST_F(KerbixInteractionTest, ManualAxisHandBackRestoresTheStoredViewpoint)
{
    const float frame[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    for (const bool accepted : {false, true}) {
        SCOPED_TRACE(accepted);
        OpenAt(2);
        td.app.m_bAxesTriad = 0;
        std::copy(frame, frame + 9, td.app.m_SharedData.m_fManualInsertionRotation);
        CStorableVP stored;
        td.views.Main().GetOpenGL().GetViewpoint(stored);
        stored.m_fZoom = 2.5f;
        stored.m_fViewCenter[0] = 3.0f;
        wizard->m_StoredViewpoint = stored;
        Find("OptDir")->SetVisible(0);
        StubTool tool(0);
        tool.parentTool = wizard;
        tool.End(accepted);
        CStorableVP now;
        td.views.Main().GetOpenGL().GetViewpoint(now);
        const float* toward = accepted ? frame + 6 : stored.m_fTowardEye;
        const float* right = accepted ? frame : stored.m_fRight;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(now.m_fTowardEye[k], toward[k], 1e-5f) << k;
            EXPECT_NEAR(now.m_fRight[k], right[k], 1e-5f) << k;
        }
        EXPECT_NEAR(now.m_fZoom, 2.5f, 1e-5f);
        EXPECT_NEAR(now.m_fViewCenter[0], 3.0f, 1e-5f);
        EXPECT_EQ(td.app.m_bAxesTriad, 1);
        EXPECT_TRUE(Find("OptDir")->GetVisible());
        Reset();
    }
}

// ---- keys ---------------------------------------------------------------------------------------

TEST_F(KerbixInteractionTest, KeysInTheEditFields)
{
    OpenAt(4);
    StubTool tool(0);
    tool.parentTool = wizard;
    wizard->m_nContourPickMode = 1;
    // Return commits the focused field: a forwarded field reaches the tool.
    wizard->Controls().Show(1888, true);
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyReturn, 1888));
    EXPECT_EQ(wizard->Controls().GetFocus(), 1888);
    EXPECT_FALSE(tool.messages.empty());
    // Every other key but Escape gets the dialog's handling.
    for (const int key : {W::KeyPageDown, W::KeyTab, static_cast<int>('W')})
        EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, key, 1798)) << key;
    EXPECT_EQ(wizard->m_nContourPickMode, 1);
    EXPECT_EQ(wizard->m_nStep, 4);
    // Escape from the field is the running tool's.
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyEscape, 1798));
    EXPECT_EQ(tool.cancels, 1);
    for (const int id : {1789, 1794, 1805, 1905, 1929, 1933, 1957})
        EXPECT_TRUE(W::IsKeyEditField(id)) << id;
    for (const int id : {1788, 1795, 1970, 1971, W::IdNext})
        EXPECT_FALSE(W::IsKeyEditField(id)) << id;
    // Ctrl and Delete reach the running tool first, also from an edit field.
    wizard->PreTranslateMessage(W::WmKeyDown, W::KeyControl, 1798);
    wizard->PreTranslateMessage(W::WmKeyDown, W::KeyDelete, 0);
    wizard->PreTranslateMessage(W::WmKeyUp, W::KeyControl, 0);
    wizard->PreTranslateMessage(W::WmKeyUp, W::KeyDelete, 0);
    EXPECT_EQ(tool.keysDown, (std::vector<int>{W::KeyControl, W::KeyDelete}));
    EXPECT_EQ(tool.keysUp, (std::vector<int>{W::KeyControl}));
    tool.End(false);
}

TEST_F(KerbixInteractionTest, EscapeInAnEditFieldReachesTheClosingQuestion)
{
    OpenAt(3);
    wizard->m_bModified = true;
    // No tool runs: the key is not consumed; the window's dialog handling then cancels.
    ASSERT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyEscape, 1799));
    ui.ExpectMessage("Do you want to save your changes before exiting the wizard?", MsgResult::Cancel);
    wizard->OnCancel();
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(wizard->IsWindowDestroyed());
}

TEST_F(KerbixInteractionTest, KeysOutsideTheEditFieldsAreConsumedOnlyWhenTheyAct)
{
    // Escape ends step 4's pick mode.
    OpenAt(4);
    wizard->m_nContourPickMode = 2;
    wizard->Controls().Show(1868, true);
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyEscape, 0));
    EXPECT_EQ(wizard->m_nContourPickMode, 0);
    EXPECT_FALSE(Shown(1868));
    // Enter is never the dialog's OK, and nothing here takes it.
    EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyReturn, 0));
    // Curves present, none selected or highlighted: Delete consumed without effect.
    wizard->m_nCurveCount = 1;
    wizard->m_nSelectedCurve = W::NoCurveSelected;
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyDelete, 0));
    EXPECT_TRUE(Has("TrayBoundaryCurve"));
    // PageUp acts only with Back enabled.
    Window().EnableControl(W::IdBack, false);
    EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyPageUp, 0));
    EXPECT_EQ(wizard->m_nStep, 4);
    Window().EnableControl(W::IdBack, true);
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyPageUp, 0));
    EXPECT_EQ(wizard->m_nStep, 3);
    Window().EnableControl(W::IdNext, false);
    EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyPageDown, 0));
    EXPECT_EQ(wizard->m_nStep, 3);
    // M before step 4 does nothing and passes the key on.
    EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, 'M', 0));
    // W toggles a visible wax model only.
    CORVAObject* wax = Find("WaxModel");
    wax->SetDisplayMode(11);
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, 'w', 0));
    EXPECT_EQ(wax->GetDisplayMode(), 12);
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, 'W', 0));
    EXPECT_EQ(wax->GetDisplayMode(), 11);
    wax->SetVisible(0);
    EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, 'W', 0));
    EXPECT_EQ(wax->GetDisplayMode(), 11);
    // P without a plane passes on; with one it toggles plane and arrow.
    EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, 'P', 0));
    CORVAObject* plane = AddMesh("OccPlane");
    CORVAObject* arrow = Add(Curve(2), "OccPlaneDir");
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, 'p', 0));
    EXPECT_FALSE(plane->GetVisible());
    EXPECT_FALSE(arrow->GetVisible());
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, 'P', 0));
    EXPECT_TRUE(plane->GetVisible());
    EXPECT_TRUE(arrow->GetVisible());
    // Other keys pass.
    EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, 'X', 0));
}

TEST_F(KerbixInteractionTest, DisplayCyclesOfWorkModelAndTray)
{
    OpenAt(7);
    CORVAObject* tray = AddMesh("MergedTray");
    CORVAObject* work = Find("WorkModel");
    const struct {
        int visible, mode;
    } cycle[] = {{1, 12}, {1, 11}, {0, 11}, {1, 12}};
    tray->SetVisible(0);
    work->SetVisible(0);
    for (const auto& expected : cycle) {
        EXPECT_EQ(wizard->CycleTrayDisplay(), 0);
        EXPECT_EQ(wizard->CycleWorkModelDisplay(), 0);
        for (CORVAObject* object : {tray, work}) {
            EXPECT_EQ(object->GetVisible(), expected.visible);
            EXPECT_EQ(object->GetDisplayMode(), expected.mode);
        }
    }
    wizard->m_nStep = 5;   // no tray object in the design step
    EXPECT_EQ(wizard->CycleTrayDisplay(), -1);
}

TEST_F(KerbixInteractionTest, EscapeCancelsTheRunningToolOnlyInSteps4And7)
{
    for (const int step : {4, 5, 7}) {
        SCOPED_TRACE(step);
        OpenAt(step);
        StubTool tool(0);
        tool.parentTool = wizard;
        EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyEscape, 0));
        EXPECT_EQ(tool.cancels, step == 5 ? 0 : 1);
        tool.End(false);
        Reset();
    }
}

TEST_F(KerbixInteractionTest, KeysFromTheViews)
{
    OpenAt(4);
    wizard->m_nContourPickMode = 1;
    wizard->OnKeyDown(W::KeyEscape, 1, 0);
    EXPECT_EQ(wizard->m_nContourPickMode, 0);
    Window().EnableControl(W::IdBack, true);
    wizard->OnKeyDown(W::KeyPageUp, 1, 0);
    EXPECT_EQ(wizard->m_nStep, 3);
}

// ---- the mouse ----------------------------------------------------------------------------------

TEST_F(KerbixInteractionTest, CylindersHighlightedDeletedAndReopened)
{
    OpenAt(3);
    CORVAObject* low = Add(Square(-5, -5, 5, 5, 0), "ImpCyl");
    CORVAObject* high = Add(Square(0, 0, 10, 10, 3), "ImpCyl");
    low->SetTag("1_tag");
    high->SetTag("2_tag");
    for (CORVAObject* o : {low, high})
        o->SetColor(W::ElementColour);
    CORVAObject* channel = Add(Square(0, 0, 10, 10, 6), "ChannelCyl");
    channel->SetTag("2_tag");
    channel->m_nLockFlag = 1;
    CORVAObject* otherChannel = Add(Square(-5, -5, 5, 5, 6), "ChannelCyl");
    otherChannel->SetTag("1_tag");

    // The overlap: the nearer to the eye wins.
    wizard->OnMouseMove(Px(2), Py(2), 0);
    EXPECT_EQ(wizard->m_pHighlighted, high);
    EXPECT_EQ(high->GetColor(), W::HighlightColour);
    EXPECT_EQ(wizard->FindElementAt(Px(-3), Py(-3)), low);
    EXPECT_EQ(wizard->FindElementAt(Px(15), Py(15)), nullptr);
    // The middle or right button keeps the highlight.
    wizard->OnMouseMove(Px(-3), Py(-3), MouseKeyRight);
    EXPECT_EQ(wizard->m_pHighlighted, high);
    wizard->OnMouseMove(Px(-3), Py(-3), 0);
    EXPECT_EQ(wizard->m_pHighlighted, low);
    EXPECT_EQ(high->GetColor(), W::ElementColour);
    EXPECT_EQ(low->GetColor(), W::HighlightColour);
    wizard->OnMouseMove(Px(15), Py(15), 0);
    EXPECT_EQ(wizard->m_pHighlighted, nullptr);
    EXPECT_EQ(low->GetColor(), W::ElementColour);

    // Delete mode: the other colour, and a click deletes the cylinder with
    // its locked channel.
    wizard->Controls().Show(1993, true);
    wizard->Controls().Show(1994, true);
    wizard->OnMouseMove(Px(8), Py(8), 0);
    EXPECT_EQ(high->GetColor(), W::DeleteHighlightColour);
    wizard->OnLButtonDown(Px(8), Py(8), MouseKeyLeft);
    std::vector<CORVAObject*> left;
    td.doc.GetObjects().CollectByNameIncludingLocked("ChannelCyl", left);
    EXPECT_EQ(left, (std::vector<CORVAObject*>{otherChannel}));
    EXPECT_EQ(Find("ImpCyl"), low);
    EXPECT_EQ(wizard->m_pHighlighted, nullptr);
    EXPECT_TRUE(Shown(1993));   // a cylinder is left
    // The last one: the delete group goes.
    wizard->OnMouseMove(Px(-3), Py(-3), 0);
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyDelete, 0));
    EXPECT_FALSE(Has("ImpCyl"));
    EXPECT_FALSE(Shown(1993));
    EXPECT_FALSE(Shown(1994));
    // Nothing highlighted: Delete passes on.
    EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyDelete, 0));
}

TEST_F(KerbixInteractionTest, ClickOnACylinderReopensTheLocateImplantTool)
{
    OpenAt(3);
    CORVAObject* cylinder = Add(Square(-5, -5, 5, 5, 0), "ImpCyl");
    wizard->OnMouseMove(Px(0), Py(0), 0);
    ASSERT_EQ(wizard->m_pHighlighted, cylinder);
    wizard->Controls().Show(1993, true);
    wizard->OnLButtonDown(Px(0), Py(0), MouseKeyLeft);
    EXPECT_EQ(wizard->m_pHighlighted, nullptr);
    EXPECT_EQ(cylinder->GetColor(), W::ElementColour);
    EXPECT_FALSE(Shown(1993));
    EXPECT_FALSE(Enabled(1966));
    EXPECT_FALSE(Enabled(W::IdNext));
    EXPECT_TRUE(Enabled(1987));
    EXPECT_TRUE(wizard->m_bImplantPlacement);
    CORVAInteractionElement* tool = td.views.Current();
    ASSERT_NE(tool, wizard);
    EXPECT_EQ(tool->parentTool, wizard);
    tool->Cancel();
    EXPECT_EQ(td.views.Current(), wizard);
    // Without the material model nothing opens.
    td.doc.GetObjects().DeleteById(Find("MatModel")->GetId());
    wizard->Controls().Show(1993, true);
    wizard->EditImplant(cylinder);
    EXPECT_EQ(td.views.Current(), wizard);
    EXPECT_TRUE(Shown(1993));
}

TEST_F(KerbixInteractionTest, AttachmentsAtEqualDistanceKeepTheEarlierOne)
{
    OpenAt(6);
    CORVAObject* first = Add(Square(-5, -5, 5, 5, 2), "Attachment");
    CORVAObject* second = Add(Square(-5, -5, 5, 5, 2), "Attachment");
    const uint32_t ownColour = second->GetColor();
    // Outside the delete mode nothing is highlighted.
    wizard->OnMouseMove(Px(0), Py(0), 0);
    EXPECT_EQ(wizard->m_pHighlighted, nullptr);
    wizard->Controls().Show(1939, true);
    wizard->Controls().Show(33722, true);
    wizard->OnMouseMove(Px(0), Py(0), 0);
    EXPECT_EQ(wizard->m_pHighlighted, first);
    EXPECT_EQ(first->GetColor(), W::DeleteHighlightColour);
    wizard->OnLButtonDown(Px(0), Py(0), MouseKeyLeft);
    EXPECT_EQ(Find("Attachment"), second);
    EXPECT_TRUE(Shown(33722));
    wizard->OnLButtonUp(Px(0), Py(0), 0);   // the move after the click highlights the next one
    EXPECT_EQ(wizard->m_pHighlighted, second);
    // A delete mode cancelled while an attachment is highlighted: nothing is deleted.
    wizard->Controls().Show(1939, false);
    EXPECT_FALSE(wizard->DeleteSelectedElement());
    wizard->OnLButtonDown(Px(0), Py(0), MouseKeyLeft);
    EXPECT_TRUE(Has("Attachment"));
    wizard->OnMouseMove(Px(0), Py(0), 0);
    EXPECT_EQ(wizard->m_pHighlighted, nullptr);
    // The highlight gives the element its own colour back.
    EXPECT_EQ(second->GetColor(), ownColour);
    wizard->Controls().Show(1939, true);
    wizard->OnMouseMove(Px(0), Py(0), 0);
    EXPECT_TRUE(wizard->DeleteSelectedElement());
    EXPECT_FALSE(Has("Attachment"));
    EXPECT_FALSE(Shown(33722));
    EXPECT_FALSE(Shown(1939));
}

TEST_F(KerbixInteractionTest, HighlightForgetsAnObjectThatLeftTheDocument)
{
    OpenAt(3);
    CORVAObject* cylinder = Add(Square(-5, -5, 5, 5, 0), "ImpCyl");
    wizard->OnMouseMove(Px(0), Py(0), 0);
    ASSERT_EQ(wizard->m_pHighlighted, cylinder);
    td.doc.GetObjects().DeleteById(cylinder->GetId());
    EXPECT_FALSE(wizard->DeleteSelectedElement());
    wizard->OnLButtonDown(Px(0), Py(0), MouseKeyLeft);
    EXPECT_EQ(td.views.Current(), wizard);
}

// ---- curves of step 4 -------------------------------------------------------------------------

// A closed circle of `points` points, radius r, around (cx, 0) in z = 0.
std::unique_ptr<CObjPtCloud> Circle(float cx, float r, int points)
{
    auto cloud = std::make_unique<CObjPtCloud>();
    for (int i = 0; i < points; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
        const float p[3] = {cx + r * std::cos(a), r * std::sin(a), 0.0f};
        cloud->m_vPoints.push_back(CORVAPt::At(p));
    }
    cloud->ComputeBoundingBox();
    return cloud;
}

class KerbixCurveTest : public KerbixInteractionTest {
protected:
    // Step 4 on a flat work model with the contour (and a local curve)
    // handed back by the curve tool.
    void OpenWithCurves(bool local)
    {
        OpenAt(4);
        td.app.m_bControlPoints = 1;
        td.doc.GetObjects().DeleteById(Find("WorkModel")->GetId());
        td.doc.GetObjects().DeleteById(Find("TrayBoundaryCurve")->GetId());
        // The reopened order's contour had its editor.
        wizard->m_ContourEditor.Attach(nullptr, nullptr, 0);
        wizard->m_nCurveCount = 0;
        Add(Square(-20, -20, 20, 20, 0), "WorkModel");
        contour = dynamic_cast<CObjPtCloud*>(Add(Circle(-6, 5, 120), "TrayBoundaryCurve"));
        EndCurveTool(15);
        if (local) {
            localCurve = dynamic_cast<CObjPtCloud*>(Add(Circle(8, 3, 80), "TrayLocBoundaryCurve"));
            EndCurveTool(16);
        }
        AddMesh("InitialTray");
    }
    void EndCurveTool(int code)
    {
        StubTool tool(code);
        tool.parentTool = wizard;
        tool.End(true);
    }
    CObjPtCloud* contour = nullptr;
    CObjPtCloud* localCurve = nullptr;

    // A jaw of many triangles below the curves, and two real views of it,
    // `pixels` square, that show the wizard's drawing, turned so that depth
    // shows (a move of the plane along its normal too): `paint` keeps its
    // frame of the scene, `reference` renders in full. The document paints
    // through the two while the object lives.
    struct JawInTwoViews {
        JawInTwoViews(KerbixCurveTest& test, int pixels)
            : test(test), paint(&test.td.doc, &test.td.app), reference(&test.td.doc, &test.td.app)
        {
            auto jaw = std::make_unique<CObjTriMesh>(MakeSphere(40, 60, 14.0f));
            for (CORVAPt& p : jaw->m_vPoints)
                p.z -= 16.0f;
            jaw->UpdateNormals(false);
            jaw->ComputeBoundingBox();
            test.Add(std::move(jaw), "Jaw");
            for (CORVAView* v : {&paint, &reference}) {
                v->GetOpenGL().Resize(pixels, pixels);
                v->OnUpdate(0);
                v->GetOpenGL().RotateFree(20, -30);
                v->SetInteractionElement(test.wizard);
            }
            paint.SetKeepSceneFrame(true);
            views.painting = {&paint, &reference};
            test.td.doc.SetViewSet(&views);
        }
        ~JawInTwoViews()
        {
            for (CORVAView* v : {&paint, &reference})
                v->SetInteractionElement(nullptr);
            test.td.doc.SetViewSet(&test.td.views);
        }
        JawInTwoViews(const JawInTwoViews&) = delete;
        JawInTwoViews& operator=(const JawInTwoViews&) = delete;

        KerbixCurveTest& test;
        PaintingViewSet views;
        CORVAView paint, reference;
    };
};

TEST_F(KerbixCurveTest, DraggingAContourPointMarksTheContourAndDeletesTheTrays)
{
    OpenWithCurves(false);
    contour->SetObjectTag(W::EdgeThicknessWritten);
    wizard->OnMouseMove(Px(-1), Py(0), 0);
    ASSERT_EQ(wizard->m_nSelectedCurve, -1);
    wizard->OnLButtonDown(Px(-1), Py(0), MouseKeyLeft);
    EXPECT_EQ(contour->GetObjectTag(), W::EdgeThicknessPending);
    EXPECT_FALSE(Has("InitialTray"));
    wizard->OnMouseMove(Px(1), Py(0), MouseKeyLeft);
    wizard->OnMouseMove(Px(2), Py(0), MouseKeyLeft);
    wizard->OnLButtonUp(Px(2), Py(0), 0);
    float reach = -100.0f;
    for (const CORVAPt& p : contour->m_vPoints)
        reach = std::max(reach, p.x);
    EXPECT_GT(reach, 0.5f) << "the contour follows the drag";
    // Away from every curve nothing is selected, and a click adds nothing.
    wizard->OnMouseMove(Px(15), Py(15), 0);
    EXPECT_EQ(wizard->m_nSelectedCurve, W::NoCurveSelected);
}

TEST_F(KerbixCurveTest, DeletingCurvesInTheDeleteMode)
{
    OpenWithCurves(true);
    ASSERT_EQ(wizard->m_nCurveCount, 2);
    ASSERT_TRUE(Shown(1938));
    wizard->Controls().Show(1940, true);
    // The local curve highlighted and deleted by a click: its editor stays, detached.
    wizard->OnMouseMove(Px(11), Py(0), 0);
    ASSERT_EQ(wizard->m_nSelectedCurve, 0);
    EXPECT_EQ(wizard->m_pHighlighted, localCurve);
    EXPECT_EQ(localCurve->GetColor(), W::DeleteHighlightColour);
    wizard->OnLButtonDown(Px(11), Py(0), MouseKeyLeft);
    EXPECT_FALSE(Has("TrayLocBoundaryCurve"));
    EXPECT_FALSE(Has("InitialTray"));
    EXPECT_EQ(wizard->m_nCurveCount, 1);
    EXPECT_EQ(wizard->m_LocalCurveEditors.size(), 1u);
    EXPECT_EQ(wizard->m_LocalCurveEditors[0]->m_pCurve, nullptr);
    EXPECT_EQ(wizard->m_nSelectedCurve, W::NoCurveSelected);
    EXPECT_TRUE(Shown(1938));
    EXPECT_TRUE(Enabled(W::IdNext));
    // The contour highlighted, then the delete mode cancelled: a click keeps it.
    wizard->OnMouseMove(Px(-1), Py(0), 0);
    ASSERT_EQ(wizard->m_pHighlighted, contour);
    wizard->Controls().Show(1940, false);
    wizard->OnLButtonDown(Px(-1), Py(0), MouseKeyLeft);
    wizard->OnLButtonUp(Px(-1), Py(0), 0);
    EXPECT_TRUE(Has("TrayBoundaryCurve"));
    wizard->OnMouseMove(Px(-1), Py(0), 0);
    EXPECT_EQ(wizard->m_pHighlighted, nullptr);
    EXPECT_EQ(contour->GetColor(), W::CurveColour);
    wizard->Controls().Show(1940, true);
    // The contour by the Delete key: the group goes and Next with it.
    wizard->OnMouseMove(Px(-1), Py(0), 0);
    ASSERT_EQ(wizard->m_pHighlighted, contour);
    EXPECT_TRUE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyDelete, 0));
    EXPECT_FALSE(Has("TrayBoundaryCurve"));
    EXPECT_EQ(wizard->m_nCurveCount, 0);
    EXPECT_FALSE(Shown(1938));
    EXPECT_FALSE(Shown(1937));
    EXPECT_FALSE(Shown(1940));
    EXPECT_FALSE(Enabled(W::IdNext));
    // No curve left: Delete passes on.
    EXPECT_FALSE(wizard->PreTranslateMessage(W::WmKeyDown, W::KeyDelete, 0));
}

// A drag of a control point reshapes its curve alone, which the views draw
// apart from the kept frame: after the press (the trays go, the scene is
// rendered and kept once) every drag step paints over that frame as a full
// render would, and the main view is never asked to render at once.
TEST_F(KerbixCurveTest, DragStepsPaintOverTheKeptFrameAsAFullRenderWould)
{
    constexpr int kPixels = 120;
    GLContext gl(kPixels, kPixels);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glViewport(0, 0, kPixels, kPixels);
    td.app.m_bAxesTriad = 0;
    OpenWithCurves(true);
    JawInTwoViews scene(*this, kPixels);
    CORVAView& paint = scene.paint;
    CORVAView& reference = scene.reference;
    // The editors' view shows the document, as the program's main view does.
    td.views.Main().SetDocument(&td.doc);

    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "the local curve" : "the contour");
        const float x = local ? 11.0f : -1.0f;
        CObjPtCloud* curve = local ? localCurve : contour;
        const std::vector<CORVAPt> shape = curve->m_vPoints;
        wizard->OnMouseMove(Px(x), Py(0), 0);
        ASSERT_EQ(wizard->m_nSelectedCurve, local ? 0 : -1);
        wizard->OnLButtonDown(Px(x), Py(0), MouseKeyLeft);
        ASSERT_TRUE((local ? *wizard->m_LocalCurveEditors[0] : wizard->m_ContourEditor).m_cDragging);
        EXPECT_TRUE(paint.DrawsApart(curve));
        paint.RedrawOverlay();
        paint.OnDraw();
        ASSERT_TRUE(paint.HasKeptSceneFrame());
        GLFrame before = gl.ReadFrame();
        const uint64_t overlays = paint.GetOverlayPaintCount();
        for (const float step : {1.0f, 2.0f, 3.0f, 4.5f}) {
            SCOPED_TRACE(step);
            const int immediate = td.views.Main().immediateRedraws;
            wizard->OnMouseMove(Px(x + step), Py(step), MouseKeyLeft);
            EXPECT_EQ(td.views.Main().immediateRedraws, immediate);
            ExpectOverlayPaintAsFullRender(paint, reference, gl, before);
        }
        EXPECT_EQ(paint.GetOverlayPaintCount(), overlays + 4);
        wizard->OnLButtonUp(Px(x + 4.5f), Py(4.5f), 0);
        EXPECT_NE(curve->m_vPoints.size() == shape.size() &&
                      std::equal(shape.begin(), shape.end(), curve->m_vPoints.begin(),
                                 [](const CORVAPt& a, const CORVAPt& b) { return a.x == b.x && a.y == b.y; }),
                  true)
            << "the drag left the curve as it was";
    }
}

// ---- picks ----------------------------------------------------------------------------------------

TEST_F(KerbixInteractionTest, FoldPointPick)
{
    OpenAt(4);
    wizard->m_nContourPickMode = 1;
    wizard->Controls().Show(1868, true);
    Window().EnableControl(1817, false);
    const float hit[3] = {1.0f, 2.0f, 3.0f};
    wizard->OnObjectPicked(Find("WorkModel"), -1, 0, hit, 0);
    auto* fold = dynamic_cast<CObjPtCloud*>(Find("FoldPoint"));
    ASSERT_NE(fold, nullptr);
    ASSERT_EQ(fold->m_vPoints.size(), 1u);
    EXPECT_EQ(fold->m_vPoints[0].y, 2.0f);
    EXPECT_EQ(fold->GetStatus(), "Defined");
    EXPECT_EQ(fold->GetColor(), 0x0080FFu);
    EXPECT_EQ(fold->GetPointSize(), 7.0f);
    EXPECT_EQ(fold->m_cDrawFlags, 4);
    EXPECT_EQ(wizard->m_nContourPickMode, 0);
    EXPECT_FALSE(Shown(1868));
    EXPECT_TRUE(Enabled(1817));
    EXPECT_TRUE(Enabled(W::IdNext));
}

TEST_F(KerbixInteractionTest, FailedOcclusalPlaneKeepsThePickModeAndRetriesWithAllPoints)
{
    OpenAt(4);
    // Without a work model the plane cannot be built.
    td.doc.GetObjects().DeleteById(Find("WorkModel")->GetId());
    wizard->m_nContourPickMode = 2;
    const float picks[4][3] = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
    for (int i = 0; i < 3; ++i)
        wizard->OnObjectPicked(nullptr, -1, 0, picks[i], 0);
    EXPECT_EQ(wizard->m_nContourPickMode, 2);
    EXPECT_FALSE(Has("OccPlane"));
    EXPECT_FALSE(Has("OccPlaneDir"));
    Add(Square(-15, -15, 15, 15, -2), "WorkModel");
    wizard->OnObjectPicked(nullptr, -1, 0, picks[3], 0);
    EXPECT_EQ(wizard->m_PickedPoints.m_vPoints.size(), 4u);
    EXPECT_EQ(wizard->m_nContourPickMode, 0);
    CORVAObject* plane = Find("OccPlane");
    CORVAObject* arrow = Find("OccPlaneDir");
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(plane->GetColor(), 0xFF0080u);
    EXPECT_EQ(plane->GetDisplayMode(), 11);
    EXPECT_EQ(arrow->GetDisplayMode(), 5);
    EXPECT_EQ(arrow->GetPointSize(), 5.0f);
    EXPECT_EQ(arrow->m_cDrawFlags, 0x10);
    EXPECT_EQ(plane->GetStatus(), "Defined");
}

// The plane in y = 0 seen from above: its arrow runs along y in the picture.
TEST_F(KerbixInteractionTest, PlaneArrowHoverWheelAndTilt)
{
    OpenAt(4);
    auto [plane, arrow] = AddOcclusalPlane();
    auto* direction = dynamic_cast<CObjPtCloud*>(Find("OptDir"));
    direction->m_vPoints[0].nx = 0.0f;
    direction->m_vPoints[0].ny = 0.0f;
    direction->m_vPoints[0].nz = 1.0f;

    // Half a pixel diagonal of 10 pixels is 1 mm here: 0.5 mm beside the arrow hits, 3 mm misses.
    wizard->OnMouseMove(Px(3), Py(4), 0);
    EXPECT_EQ(wizard->m_nPlaneHover, -1);
    wizard->OnMouseMove(Px(0.5f), Py(4), 0);
    EXPECT_EQ(wizard->m_nPlaneHover, 1);
    EXPECT_EQ(arrow->GetColor(), 0xFF00FFu);
    EXPECT_EQ(plane->GetColor(), 0xFF00FFu);
    EXPECT_EQ(arrow->m_cDrawFlags, 0x20);

    // The wheel moves the plane along its normal, 0.1 mm per notch.
    const float before = plane->m_vPoints[0].y;
    EXPECT_TRUE(wizard->OnMouseWheel(0, 120, Px(0.5f), Py(4)));
    EXPECT_TRUE(wizard->m_bWheelMoving);
    EXPECT_NEAR(std::fabs(plane->m_vPoints[0].y - before), 0.1f, 1e-4f);
    // Leaving while the wheel moves it changes no colours.
    wizard->OnMouseMove(Px(5), Py(4), 0);
    EXPECT_EQ(wizard->m_nPlaneHover, -1);
    EXPECT_EQ(arrow->GetColor(), 0xFF00FFu);
    td.services.timers.FireAll();
    EXPECT_FALSE(wizard->m_bWheelMoving);
    EXPECT_EQ(arrow->GetColor(), 0xFF0080u);

    // Tilt: press on the arrow, drag, release.
    wizard->OnMouseMove(Px(0.5f), Py(4), 0);
    ASSERT_EQ(wizard->m_nPlaneHover, 1);
    wizard->OnLButtonDown(Px(0.5f), Py(4), MouseKeyLeft);
    EXPECT_TRUE(wizard->m_bTilting);
    const CORVAPt corner = plane->m_vPoints[0];
    wizard->OnMouseMove(Px(0.5f) + 20, Py(4), MouseKeyLeft);
    EXPECT_GT(std::fabs(plane->m_vPoints[0].x - corner.x) + std::fabs(plane->m_vPoints[0].y - corner.y), 1e-3f);
    EXPECT_EQ(wizard->m_TiltStart[0], Px(0.5f) + 20);
    wizard->OnLButtonUp(Px(0.5f) + 20, Py(4), 0);
    EXPECT_FALSE(wizard->m_bTilting);
}

// ---- highlights over the kept frame ------------------------------------------------------------

// The highlights of cylinders, attachments, the occlusal plane and the curves
// (with their control-point selection) recolour objects and the overlay only:
// real views that keep their frame of the rest of the scene (a jaw of many
// triangles) paint each of them over it, as a full render would, and the main
// view is never asked to render at once.
TEST_F(KerbixCurveTest, HighlightsPaintOverTheKeptFrameAsAFullRenderWould)
{
    constexpr int kPixels = 120;
    GLContext gl(kPixels, kPixels);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    glViewport(0, 0, kPixels, kPixels);
    td.app.m_bAxesTriad = 0;
    struct Event {
        const char* name;
        std::function<void()> apply;
    };
    const auto run = [&](const std::vector<Event>& events) {
        JawInTwoViews scene(*this, kPixels);
        CORVAView& paint = scene.paint;
        CORVAView& reference = scene.reference;
        // The first overlay paint after the scene's render keeps the frame.
        paint.RedrawOverlay();
        paint.OnDraw();
        EXPECT_TRUE(paint.HasKeptSceneFrame());
        GLFrame before = gl.ReadFrame();
        const uint64_t overlays = paint.GetOverlayPaintCount();
        for (const Event& event : events) {
            SCOPED_TRACE(event.name);
            const int immediate = td.views.Main().immediateRedraws;
            event.apply();
            // The main view would render the whole scene at once.
            EXPECT_EQ(td.views.Main().immediateRedraws, immediate);
            ExpectOverlayPaintAsFullRender(paint, reference, gl, before);
        }
        EXPECT_EQ(paint.GetOverlayPaintCount(), overlays + events.size());
    };

    {
        SCOPED_TRACE("cylinders");
        OpenAt(3);
        CORVAObject* low = Add(Square(-5, -5, 5, 5, 0), "ImpCyl");
        CORVAObject* high = Add(Square(0, 0, 10, 10, 3), "ImpCyl");
        for (CORVAObject* o : {low, high})
            o->SetColor(W::ElementColour);
        run({{"onto the upper", [&] { wizard->OnMouseMove(Px(2), Py(2), 0); }},
             {"to the lower", [&] { wizard->OnMouseMove(Px(-3), Py(-3), 0); }},
             {"off", [&] { wizard->OnMouseMove(Px(15), Py(15), 0); }},
             {"onto the upper to delete", [&] {
                  wizard->Controls().Show(1993, true);
                  wizard->Controls().Show(1994, true);
                  wizard->OnMouseMove(Px(8), Py(8), 0);
              }}});
        EXPECT_EQ(high->GetColor(), W::DeleteHighlightColour);
        Reset();
    }
    {
        SCOPED_TRACE("attachments");
        OpenAt(6);
        Add(Square(-8, -8, 0, 0, 2), "Attachment")->SetColor(0x20C040u);
        Add(Square(2, 2, 9, 9, 2), "Attachment")->SetColor(0xC08020u);
        wizard->Controls().Show(1939, true);
        wizard->Controls().Show(33722, true);
        run({{"onto the first", [&] { wizard->OnMouseMove(Px(-4), Py(-4), 0); }},
             {"to the second", [&] { wizard->OnMouseMove(Px(5), Py(5), 0); }},
             {"off", [&] { wizard->OnMouseMove(Px(15), Py(-15), 0); }}});
        Reset();
    }
    {
        SCOPED_TRACE("curves");
        OpenWithCurves(true);
        // Lines in the plane of the work model would lose its depth test.
        for (CObjPtCloud* curve : {contour, localCurve})
            for (CORVAPt& p : curve->m_vPoints)
                p.z += 0.2f;
        run({{"onto the contour", [&] { wizard->OnMouseMove(Px(-1), Py(0), 0); }},
             {"to the local curve", [&] { wizard->OnMouseMove(Px(11), Py(0), 0); }},
             {"off", [&] { wizard->OnMouseMove(Px(15), Py(15), 0); }},
             {"onto the local curve to delete",
              [&] {
                  wizard->Controls().Show(1940, true);
                  wizard->OnMouseMove(Px(11), Py(0), 0);
              }},
             {"to the contour to delete", [&] { wizard->OnMouseMove(Px(-1), Py(0), 0); }}});
        EXPECT_EQ(wizard->m_pHighlighted, contour);
        EXPECT_EQ(contour->GetColor(), W::DeleteHighlightColour);
        EXPECT_EQ(localCurve->GetColor(), W::CurveColour);
        Reset();
    }
    {
        SCOPED_TRACE("occlusal plane");
        OpenAt(4);
        // Drawn as the wizard draws them: the plane transparent, its arrow as an arrow.
        auto [plane, arrow] = AddOcclusalPlane();
        plane->SetDisplayMode(dispTransparent);
        arrow->SetDisplayMode(5);
        const float before = plane->m_vPoints[0].y;
        run({{"onto the arrow", [&] { wizard->OnMouseMove(Px(0.5f), Py(4), 0); }},
             {"off the arrow", [&] { wizard->OnMouseMove(Px(3), Py(4), 0); }},
             {"onto the arrow again", [&] { wizard->OnMouseMove(Px(0.5f), Py(4), 0); }},
             {"the wheel moves the plane", [&] { EXPECT_TRUE(wizard->OnMouseWheel(0, 2400, Px(0.5f), Py(4))); }},
             {"and back beyond", [&] { EXPECT_TRUE(wizard->OnMouseWheel(0, -4800, Px(0.5f), Py(4))); }}});
        EXPECT_EQ(wizard->m_nPlaneHover, 1);
        EXPECT_NEAR(std::fabs(plane->m_vPoints[0].y - before), 2.0f, 1e-3f);
        td.services.timers.FireAll();
        Reset();
    }
}

// ---- overlay ----------------------------------------------------------------------------------

// The overlay read back from a headless context looking down on it.
TEST_F(KerbixInteractionTest, OverlayDrawsThePreviewAndThePickedPoints)
{
    constexpr int kPixels = 64;
    GLContext gl(kPixels, kPixels);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    gl.MakeCurrent();
    OpenAt(4);
    const auto pixelAt = [&](float x, float y) {
        return gl.ReadPixel(static_cast<int>((x + kHalf) / (2.0f * kHalf) * kPixels),
                            static_cast<int>((y + kHalf) / (2.0f * kHalf) * kPixels));
    };
    const auto draw = [&] {
        gl.SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        wizard->Draw();
        glFinish();
    };
    // The cylinders shown with the insertion question: orange.
    wizard->m_ImplantPreview.push_back(*Square(-15, -15, -5, -5, 0));
    draw();
    auto orange = pixelAt(-10, -10);
    EXPECT_GT(orange[0], 200);
    EXPECT_GT(orange[1], 90);
    EXPECT_LT(orange[1], 200);
    EXPECT_LT(orange[2], 80);
    // The occlusal plane's points picked so far: violet.
    wizard->m_nContourPickMode = 2;
    const float p[3] = {10, 10, 0};
    wizard->m_PickedPoints.m_vPoints.push_back(CORVAPt::At(p));
    wizard->m_PickedPoints.SetPointSize(12.0f);
    draw();
    auto violet = pixelAt(10, 10);
    EXPECT_GT(violet[2], 200);
    EXPECT_GT(violet[0], 90);
    EXPECT_LT(violet[0], 200);
    EXPECT_LT(violet[1], 80);
    // Nothing once the wizard closes.
    wizard->m_bClosing = true;
    draw();
    orange = pixelAt(-10, -10);
    EXPECT_EQ(orange[0] + orange[1] + orange[2], 0);
    wizard->m_bClosing = false;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}   // namespace
