// The registration tools driven through the views' protocol and their
// windows: the best-fit tool's list part, overlap auto-fill, picking into
// the list and field checks; the single-pick tool's ignored picks and its
// failure; the inspection tool's two pre-registrations, its keys, the
// measured list after a pre-registration with an indexed cloud, and a scan
// moved far brought back by three picks and the best fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RegistrationCases.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"
#include "registration/tools/CBestFitDlg.h"
#include "registration/tools/CInspectionMetaDlg.h"
#include "registration/tools/CRegSinglePickDlg.h"
#include "registration/tools/RegistrationToolCommands.h"
#include "support/ToolTestSupport.h"

namespace {

using namespace orvena::test::registration;
namespace cmd = orvena::document::cmd;

template <class T>
T* AddNamed(CORVADoc& doc, T object, const std::string& name)
{
    auto* added = new T(std::move(object));
    added->SetName(name);
    added->ComputeBoundingBox();
    doc.AddObject(nullptr, added, 0);
    return added;
}

CObjPtCloud SmallCloud(float x)
{
    CObjPtCloud cloud;
    for (int i = 0; i < 4; ++i) {
        CORVAPt p;
        p.x = x + static_cast<float>(i);
        cloud.AddPoint(p);
    }
    return cloud;
}

int CountStatus(CORVADoc& doc, const std::string& status)
{
    int n = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        n += o->GetStatus() == status ? 1 : 0;
    return n;
}

bool InDocument(CORVADoc& doc, const CORVAObject* object)
{
    return object && doc.GetObjects().FindById(object->GetId()) == object;
}

class RegistrationToolsTest : public ::testing::Test {
public:
    void SetUp() override
    {
        td.views.Main().LookDownZ(0.0f, 0.0f, 40.0f, 1000, 800);
        orvena::registration::RegisterRegistrationTools();
    }
    void TearDown() override
    {
        for (int id : {cmd::BestFitRegistration, cmd::SinglePickRegistration, cmd::Inspection})
            CORVADispatcher::Unregister(id);
    }
    // Runs a command on the measured selection; a single nominal candidate
    // opens the tool at once.
    template <class Tool>
    Tool* Command(int id, const std::vector<CORVAObject*>& measured)
    {
        td.doc.m_Selection1 = measured;
        td.doc.m_nCommandId = id;
        td.doc.m_nSelectionSlot = 1;
        CORVADispatcher::Dispatch(td.doc);
        return dynamic_cast<Tool*>(td.views.Current());
    }
    CBestFitDlg* OpenBestFit(const std::vector<CORVAObject*>& nominals, const std::vector<CORVAObject*>& measured)
    {
        auto* tool = new CBestFitDlg;
        tool->SetObjectLists(nominals, measured);
        tool->Create(CBestFitDlg::IDD);
        return tool;
    }
    const std::vector<std::string>& Messages() const { return td.services.ui.Messages(); }

    orvena::test::ToolDocument td;
};

// ---- best fit ---------------------------------------------------------------------------------

// The list part only with exactly one measured object and another object
// besides; without it the view delivers no picks and the list stays
// disabled when expanded.
TEST_F(RegistrationToolsTest, BestFitListPartNeedsOneMeasuredAndAnotherObject)
{
    struct Case {
        int measured;
        bool other;
        bool listPart;
    };
    for (const Case& c : {Case{1, true, true}, Case{2, true, false}, Case{1, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.measured << " measured, other " << c.other);
        td.doc.GetObjects().DeleteAll();
        std::vector<CORVAObject*> measured;
        CObjPtCloud* nominal = AddNamed(td.doc, SmallCloud(0.0f), "Nominal");
        for (int k = 0; k < c.measured; ++k)
            measured.push_back(AddNamed(td.doc, SmallCloud(10.0f * static_cast<float>(k + 1)), "Measured"));
        if (c.other)
            AddNamed(td.doc, SmallCloud(50.0f), "Other");
        CBestFitDlg* tool = OpenBestFit({nominal}, measured);
        EXPECT_EQ(tool->HasListPart(), c.listPart);
        EXPECT_EQ(tool->pickMode, c.listPart ? PickModeObjects : PickModeNone);
        EXPECT_FALSE(tool->GetWindow()->IsControlEnabled(CBestFitDlg::IDC_SAMPLES));
        tool->OnCommand(CBestFitDlg::IDC_MORE, NotifyClicked);
        EXPECT_TRUE(tool->IsExpanded());
        EXPECT_EQ(tool->GetWindow()->GetItemText(CBestFitDlg::IDC_MORE), "<< Less");
        EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(CBestFitDlg::IDC_SAMPLES));
        EXPECT_EQ(tool->GetWindow()->IsControlEnabled(CBestFitDlg::IDC_OBJECTS), c.listPart);
        EXPECT_EQ(tool->GetWindow()->IsControlEnabled(CBestFitDlg::IDC_SHOW), c.listPart);
        tool->OnCancel();
        EXPECT_EQ(td.views.Current(), nullptr);
    }
}

TEST_F(RegistrationToolsTest, BestFitOverlapFollowsTheGridSamples)
{
    CObjPtCloud* nominal = AddNamed(td.doc, SmallCloud(0.0f), "Nominal");
    CObjPtCloud* measured = AddNamed(td.doc, SmallCloud(10.0f), "Measured");
    CBestFitDlg* tool = OpenBestFit({nominal}, {measured});
    CToolWindow* w = tool->GetWindow();
    EXPECT_EQ(w->GetItemText(CBestFitDlg::IDC_FACTOR), "5");
    EXPECT_EQ(w->GetItemText(CBestFitDlg::IDC_OVERLAP), "15");
    // 99 · 0.03 = 2.97 is below 3; a text not starting with a digit counts as 0.
    for (const auto& [samples, overlap] :
         {std::pair{"200", "6"}, {"99", "3"}, {"50", "3"}, {"1000", "30"}, {"x12", "3"}, {"", "3"}, {"400abc", "12"}}) {
        w->SetItemText(CBestFitDlg::IDC_SAMPLES, samples);
        tool->OnCommand(CBestFitDlg::IDC_SAMPLES, NotifyEditChange);
        EXPECT_EQ(w->GetItemText(CBestFitDlg::IDC_OVERLAP), overlap) << samples;
    }
    tool->OnCancel();
}

// A pick without Ctrl selects only the picked object's line, with Ctrl it
// toggles it; the chosen objects are highlighted in the views.
TEST_F(RegistrationToolsTest, BestFitPicksChooseTheObjectsToMoveAlong)
{
    CObjPtCloud* nominal = AddNamed(td.doc, SmallCloud(0.0f), "Nominal");
    CObjPtCloud* measured = AddNamed(td.doc, SmallCloud(10.0f), "Measured");
    CObjPtCloud* a = AddNamed(td.doc, SmallCloud(20.0f), "A");
    CObjPtCloud* b = AddNamed(td.doc, SmallCloud(30.0f), "B");
    CObjPtCloud* c = AddNamed(td.doc, SmallCloud(40.0f), "C");
    CBestFitDlg* tool = OpenBestFit({nominal}, {measured});
    EXPECT_EQ(tool->GetOtherObjects(), (std::vector<CORVAObject*>{a, b, c}));
    const float hit[3] = {0.0f, 0.0f, 0.0f};
    // Collapsed: the list is disabled and picks do nothing.
    tool->OnObjectPicked(a, 0, -1, hit, 0);
    EXPECT_TRUE(td.views.selected.empty());
    tool->OnMore();
    struct Step {
        CORVAObject* picked;
        int flags;
        std::vector<uint32_t> selected;
    };
    const auto id = [](CORVAObject* o) { return static_cast<uint32_t>(o->GetId()); };
    for (const Step& s : {Step{a, 0, {id(a)}}, Step{b, CBestFitDlg::kCtrlFlag, {id(a), id(b)}},
                          Step{a, CBestFitDlg::kCtrlFlag, {id(b)}}, Step{c, 0, {id(c)}}, Step{c, 0, {}}}) {
        tool->OnObjectPicked(s.picked, 0, -1, hit, s.flags);
        EXPECT_EQ(td.views.selected, s.selected) << s.picked->GetName() << " flags " << s.flags;
    }
    tool->OnObjectPicked(b, 0, -1, hit, 0);
    tool->OnCancel();
    EXPECT_TRUE(td.views.selected.empty());
    EXPECT_EQ(CountStatus(td.doc, "Registrated"), 0);
}

// Hidden objects are listed only with "Ignore Hidden Objects" off, and are
// never pickable; the filter lists the categories the other objects have.
TEST_F(RegistrationToolsTest, BestFitHiddenObjectsAreNotPickable)
{
    CObjPtCloud* nominal = AddNamed(td.doc, SmallCloud(0.0f), "Nominal");
    CObjPtCloud* measured = AddNamed(td.doc, SmallCloud(10.0f), "Measured");
    CObjPtCloud* shown = AddNamed(td.doc, SmallCloud(20.0f), "Shown");
    CObjTriMesh* hidden = AddNamed(td.doc, TwoTriangleSquare(1.0f), "Hidden");
    hidden->SetVisible(0);
    CBestFitDlg* tool = OpenBestFit({nominal}, {measured});
    CToolWindow* w = tool->GetWindow();
    ASSERT_EQ(w->GetItemCount(CBestFitDlg::IDC_SHOW), 3);
    EXPECT_EQ(w->GetItemString(CBestFitDlg::IDC_SHOW, 1), "Pointclouds");
    EXPECT_EQ(w->GetItemString(CBestFitDlg::IDC_SHOW, 2), "Triangle Meshes");
    tool->OnMore();
    EXPECT_EQ(w->GetItemCount(CBestFitDlg::IDC_OBJECTS), 1);
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{shown});
    w->SetCheck(CBestFitDlg::IDC_IGNORE_HIDDEN, 0);
    tool->OnCommand(CBestFitDlg::IDC_IGNORE_HIDDEN, NotifyClicked);
    EXPECT_EQ(w->GetItemCount(CBestFitDlg::IDC_OBJECTS), 2);
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{shown});
    w->SetCurrentItem(CBestFitDlg::IDC_SHOW, 2);
    tool->OnCommand(CBestFitDlg::IDC_SHOW, NotifySelChange);
    EXPECT_EQ(tool->GetFilter(), 2);
    ASSERT_EQ(w->GetItemCount(CBestFitDlg::IDC_OBJECTS), 1);
    EXPECT_EQ(w->GetItemData(CBestFitDlg::IDC_OBJECTS, 0), hidden->GetId());
    EXPECT_TRUE(tool->GetObjectList().empty());
    tool->OnCancel();
}

// A field that is no number refuses OK with the message; the tool stays
// open and nothing is registered. Corrected, OK runs once the window is gone.
TEST_F(RegistrationToolsTest, BestFitRefusesFieldsThatAreNoNumbers)
{
    CObjPtCloud* nominal = AddNamed(td.doc, JawCloud(), "Nominal");
    CObjPtCloud jawCopy = JawCloud();
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    const float shift[3] = {0.2f, 0.1f, 0.0f};
    MovePoints(jawCopy.m_vPoints, MakeMotion(axis, 1.0f, JawCentre(), shift));
    CObjPtCloud* measured = AddNamed(td.doc, jawCopy, "Measured");
    CBestFitDlg* tool = Command<CBestFitDlg>(cmd::BestFitRegistration, {measured});
    ASSERT_NE(tool, nullptr);
    CToolWindow* w = tool->GetWindow();
    for (const auto& [id, text] : {std::pair{CBestFitDlg::IDC_FACTOR, "abc"},
                                   {CBestFitDlg::IDC_SAMPLES, "5x"},
                                   {CBestFitDlg::IDC_ITERATIONS, ""},
                                   {CBestFitDlg::IDC_OVERLAP, "1.5"}}) {
        const std::string kept = w->GetItemText(id);
        w->SetItemText(id, text);
        td.services.ui.ExpectMessage(orvena::platform::NotNumericMessage);
        const size_t before = Messages().size();
        tool->OnOK();
        ASSERT_EQ(td.views.Current(), tool) << text;
        ASSERT_EQ(Messages().size(), before + 1);
        EXPECT_EQ(Messages().back(), orvena::platform::NotNumericMessage);
        w->SetItemText(id, kept);
    }
    EXPECT_EQ(CountStatus(td.doc, "Registrated"), 0);
    tool->OnOK();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(CountStatus(td.doc, "Registrated"), 1);
    EXPECT_FALSE(InDocument(td.doc, measured));
    EXPECT_TRUE(InDocument(td.doc, nominal));
}

// OK with "Fixed Radius:" on and two lines chosen: the measured cloud and
// the chosen cloud are replaced by "Registrated" copies moved alike, the
// chosen cylinder stays where it is, the unchosen cloud too.
TEST_F(RegistrationToolsTest, BestFitMovesTheChosenCloudsAlong)
{
    CObjPtCloud* nominal = AddNamed(td.doc, JawCloud(), "Nominal");
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    const float shift[3] = {0.2f, 0.1f, 0.0f};
    const Motion move = MakeMotion(axis, 1.0f, JawCentre(), shift);
    CObjPtCloud moved = JawCloud();
    MovePoints(moved.m_vPoints, move);
    CObjPtCloud* measured = AddNamed(td.doc, moved, "Measured");
    CObjPtCloud* along = AddNamed(td.doc, SmallCloud(5.0f), "Along");
    CObjPtCloud* left = AddNamed(td.doc, SmallCloud(7.0f), "Left");
    auto* cylinder = new CObjCylinder(0);
    cylinder->SetRadius(1.0f);
    td.doc.AddObject(nullptr, cylinder, 0);
    CBestFitDlg* tool = OpenBestFit({nominal}, {measured});
    ASSERT_TRUE(tool->HasListPart());
    tool->OnMore();
    const float hit[3] = {0.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(along, 0, -1, hit, 0);
    tool->OnObjectPicked(cylinder, 0, -1, hit, CBestFitDlg::kCtrlFlag);
    tool->GetWindow()->SetCheck(CBestFitDlg::IDC_FIXED_RADIUS, 1);
    tool->OnCommand(CBestFitDlg::IDC_FIXED_RADIUS, NotifyClicked);
    EXPECT_EQ(tool->GetMode(), 1);
    const CORVAPt before = along->m_vPoints[0];
    tool->OnOK();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(CountStatus(td.doc, "Registrated"), 2);
    EXPECT_FALSE(InDocument(td.doc, along));
    EXPECT_TRUE(InDocument(td.doc, left));
    EXPECT_TRUE(InDocument(td.doc, cylinder));
    auto* alongCopy = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName("Along"));
    ASSERT_NE(alongCopy, nullptr);
    // The inverse of the motion, applied to the point the cloud had.
    float back[3];
    const float p[3] = {before.x, before.y, before.z};
    const float shifted[3] = {p[0] - move.t[0], p[1] - move.t[1], p[2] - move.t[2]};
    for (int r = 0; r < 3; ++r)
        back[r] = move.R[r] * shifted[0] + move.R[3 + r] * shifted[1] + move.R[6 + r] * shifted[2];
    EXPECT_NEAR(alongCopy->m_vPoints[0].x, back[0], 0.01f);
    EXPECT_NEAR(alongCopy->m_vPoints[0].y, back[1], 0.01f);
    EXPECT_NEAR(alongCopy->m_vPoints[0].z, back[2], 0.01f);
}

// ---- single pick ------------------------------------------------------------------------------

// Fewer than five points within ten spacings of the pick: the pick is
// ignored and the tool stays in its step.
TEST_F(RegistrationToolsTest, SinglePickIgnoresPicksWithFewNeighbours)
{
    CObjTriMesh* nominal = AddNamed(td.doc, TwoTriangleSquare(5.0f), "Nominal");
    CObjPtCloud sparse;
    // Four close points and one far away: spacing about 1, four neighbours.
    for (const float x : {0.0f, 1.0f, 2.0f, 3.0f, 200.0f}) {
        CORVAPt p;
        p.x = x;
        sparse.AddPoint(p);
    }
    CObjPtCloud* measured = AddNamed(td.doc, sparse, "Sparse");
    auto* tool = Command<CRegSinglePickDlg>(cmd::SinglePickRegistration, {measured});
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{measured});
    const float hit[3] = {1.0f, 0.0f, 0.0f};
    tool->OnObjectPicked(measured, 1, -1, hit, 0);
    EXPECT_EQ(tool->GetStep(), CRegSinglePickDlg::StepMeasured);
    tool->Draw();
    EXPECT_EQ(td.services.status.Texts(1).back(),
              "SHIFT + LMB to pick on measured objects, mouse to transform view, ESC to abort");
    tool->OnKeyDown(27, 1, 0);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_TRUE(InDocument(td.doc, measured));
    EXPECT_TRUE(InDocument(td.doc, nominal));
}

// The kinds of the measured objects disagree: the registration's own
// message, then "Pre-registration failed", the tool closed, nothing changed.
TEST_F(RegistrationToolsTest, SinglePickReportsAFailedPreRegistration)
{
    CObjTriMesh* nominal = AddNamed(td.doc, TwoTriangleSquare(5.0f), "Nominal");
    CObjTriMesh* mesh = AddNamed(td.doc, TwoTriangleSquare(4.0f), "MeasuredMesh");
    CObjPtCloud* cloud = AddNamed(td.doc, JawCloud(), "MeasuredCloud");
    auto* tool = Command<CRegSinglePickDlg>(cmd::SinglePickRegistration, {mesh, cloud});
    ASSERT_NE(tool, nullptr);
    const float hit[3] = {0.5f, 0.5f, 0.0f};
    tool->OnObjectPicked(mesh, 0, 0, hit, 0);
    ASSERT_EQ(tool->GetStep(), CRegSinglePickDlg::StepNominal);
    td.services.ui.ExpectMessage("Incompatible measured types");
    td.services.ui.ExpectMessage(CRegSinglePickDlg::kFailedMessage);
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{nominal});
    tool->OnObjectPicked(nominal, 0, 0, hit, 0);
    EXPECT_EQ(td.views.Current(), nullptr);
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), CRegSinglePickDlg::kFailedMessage);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_TRUE(InDocument(td.doc, mesh));
    EXPECT_TRUE(InDocument(td.doc, cloud));
    EXPECT_EQ(CountStatus(td.doc, "Pre-Registrated"), 0);
}

// A scan moved by 30° and 5 mm: one pick on it and one on the jaw at the
// same spot pre-register it through the normals estimated there; the tool
// closes and the copy lies near the jaw.
TEST_F(RegistrationToolsTest, SinglePickPreRegistersAScanMovedFar)
{
    const float axis[3] = {0.6f, 0.0f, 0.8f};
    const float shift[3] = {5.0f, 0.0f, 0.0f};
    const Motion move = MakeMotion(axis, 30.0f, JawCentre(), shift);
    CObjTriMesh* nominal = AddNamed(td.doc, Jaw(), "Nominal");
    CObjPtCloud scan;
    CORVAMeshFunc().SampleSurfaceRandom(Jaw(), scan, 40000);
    const std::vector<CORVAPt> unmoved = scan.m_vPoints;
    MovePoints(scan.m_vPoints, move);
    CObjPtCloud* measured = AddNamed(td.doc, scan, "Scan");
    const size_t pick = unmoved.size() / 2;
    auto* tool = Command<CRegSinglePickDlg>(cmd::SinglePickRegistration, {measured});
    ASSERT_NE(tool, nullptr);
    const CORVAPt& m = measured->m_vPoints[pick];
    const float measuredHit[3] = {m.x, m.y, m.z};
    tool->OnObjectPicked(measured, static_cast<int>(pick), -1, measuredHit, 0);
    ASSERT_EQ(tool->GetStep(), CRegSinglePickDlg::StepNominal);
    const float nominalHit[3] = {unmoved[pick].x, unmoved[pick].y, unmoved[pick].z};
    tool->OnObjectPicked(nominal, 0, -1, nominalHit, 0);
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_TRUE(Messages().empty());
    auto* copy = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByStatus("Pre-Registrated"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Scan");
    EXPECT_FALSE(InDocument(td.doc, measured));
    double sum = 0.0;
    for (size_t i = 0; i < unmoved.size(); ++i) {
        const CORVAPt& a = unmoved[i];
        const CORVAPt& b = copy->m_vPoints[i];
        sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
    }
    EXPECT_LT(std::sqrt(sum / static_cast<double>(unmoved.size())), 1.0);
}

// The stored picks run again on their own: -1 after the registration's
// message when the measured kinds disagree, 0 with the views redrawn when
// they agree; the tool stays open either way.
TEST_F(RegistrationToolsTest, SinglePickRunsItsStoredPicks)
{
    CObjTriMesh* nominal = AddNamed(td.doc, TwoTriangleSquare(5.0f), "Nominal");
    CObjTriMesh* mesh = AddNamed(td.doc, TwoTriangleSquare(4.0f), "MeasuredMesh");
    CObjPtCloud* cloud = AddNamed(td.doc, SmallCloud(0.0f), "MeasuredCloud");
    auto* tool = new CRegSinglePickDlg;
    tool->SetObjectList({mesh, cloud});
    tool->Create(CInteractionDlg::EmptyTemplate);
    tool->SetObjectLists({nominal}, {mesh, cloud});
    td.services.ui.ExpectMessage("Incompatible measured types");
    EXPECT_EQ(tool->RunStoredPicks(), -1);
    EXPECT_TRUE(td.services.ui.Done());
    EXPECT_TRUE(InDocument(td.doc, mesh));
    tool->SetObjectLists({nominal}, {mesh});
    const int updates = td.views.updates;
    EXPECT_EQ(tool->RunStoredPicks(), 0);
    EXPECT_GT(td.views.updates, updates);
    EXPECT_EQ(CountStatus(td.doc, "Pre-Registrated"), 1);
    EXPECT_EQ(td.views.Current(), tool);
    tool->DestroyWindow();
}

// ---- inspection -------------------------------------------------------------------------------

struct MovedScan {
    CObjTriMesh* nominal = nullptr;
    CObjPtCloud* scan = nullptr;
    std::vector<CORVAPt> unmoved;
    std::vector<CORVAPt> nominalBefore;
    Motion move{};
};

MovedScan AddMovedScan(CORVADoc& doc)
{
    MovedScan m;
    const float axis[3] = {0.6f, 0.0f, 0.8f};
    const float shift[3] = {5.0f, 0.0f, 0.0f};
    m.move = MakeMotion(axis, 30.0f, JawCentre(), shift);
    m.nominal = AddNamed(doc, Jaw(), "Nominal");
    m.nominalBefore = m.nominal->m_vPoints;
    CObjPtCloud scan;
    CORVAMeshFunc().SampleSurfaceRandom(Jaw(), scan, 40000);
    m.unmoved = scan.m_vPoints;
    MovePoints(scan.m_vPoints, m.move);
    m.scan = AddNamed(doc, scan, "Scan");
    return m;
}

// Picks i of the unmoved scan's points, on the moved scan and on the nominal.
// A shift moves the nominal side of the second pair off its match.
void PickPairs(CInspectionMetaDlg& tool, const MovedScan& m, const std::vector<size_t>& picks,
               float secondPairShift = 0.0f)
{
    tool.OnCommand(CInspectionMetaDlg::IDC_PRE_REGISTRATION, NotifyClicked);
    for (size_t i : picks) {
        const CORVAPt& p = m.scan->m_vPoints[i];
        const float hit[3] = {p.x, p.y, p.z};
        tool.OnObjectPicked(m.scan, static_cast<int>(i), -1, hit, 0);
    }
    tool.OnKeyDown(13, 1, 0);
    for (size_t k = 0; k < picks.size(); ++k) {
        const CORVAPt& p = m.unmoved[picks[k]];
        const float hit[3] = {p.x + (k == 1 ? secondPairShift : 0.0f), p.y, p.z};
        tool.OnObjectPicked(m.nominal, 0, -1, hit, 0);
    }
}

double RmsReturn(const std::vector<CORVAPt>& unmoved, const CObjPtCloud& result)
{
    double sum = 0.0;
    for (size_t i = 0; i < unmoved.size(); ++i) {
        const CORVAPt& a = unmoved[i];
        const CORVAPt& b = result.m_vPoints[i];
        sum += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
    }
    return std::sqrt(sum / static_cast<double>(unmoved.size()));
}

// A jaw scan moved by 30° and 5 mm returns onto the jaw through three picks
// and "Best-Fit Registration"; its normals are its own, turned with it, and
// the nominal's are untouched.
TEST_F(RegistrationToolsTest, InspectionBringsAScanMovedFarBackOntoTheJaw)
{
    MovedScan m = AddMovedScan(td.doc);
    auto* tool = Command<CInspectionMetaDlg>(cmd::Inspection, {m.scan});
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->GetWindow()->IsControlEnabled(CInspectionMetaDlg::IDC_COMPARE));
    const size_t n = m.unmoved.size();
    PickPairs(*tool, m, {n / 7, n / 2, (5 * n) / 6});
    EXPECT_EQ(tool->GetPickState(), CInspectionMetaDlg::NotPicking);
    ASSERT_EQ(tool->GetMeasured().size(), 1u);
    auto* pre = dynamic_cast<CObjPtCloud*>(tool->GetMeasured()[0]);
    ASSERT_NE(pre, nullptr);
    EXPECT_EQ(pre->GetStatus(), "Pre-Registrated");
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Pre-Registration");
    // Three exact pairs: exact already.
    EXPECT_LT(RmsReturn(m.unmoved, *pre), 0.05);
    tool->OnCommand(CInspectionMetaDlg::IDC_BEST_FIT, NotifyClicked);
    ASSERT_EQ(tool->GetMeasured().size(), 1u);
    auto* result = dynamic_cast<CObjPtCloud*>(tool->GetMeasured()[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Registrated");
    EXPECT_TRUE(InDocument(td.doc, result));
    EXPECT_LT(RmsReturn(m.unmoved, *result), 0.01);
    float worstNormal = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& a = m.unmoved[i];
        const CORVAPt& b = result->m_vPoints[i];
        worstNormal = std::max(worstNormal, std::fabs(a.nx * b.nx + a.ny * b.ny + a.nz * b.nz - 1.0f));
    }
    EXPECT_LT(worstNormal, 1e-3f);
    EXPECT_TRUE(SameBits(m.nominal->m_vPoints, m.nominalBefore));
    tool->DestroyWindow();
    EXPECT_EQ(td.views.Current(), nullptr);
}

// One or two pairs: the single-pick pre-registration from the first pair
// only (a second pair 30 mm off its match changes nothing); three: the
// pairs themselves, exact. Either way the copy is the measured object.
TEST_F(RegistrationToolsTest, InspectionPairCountChoosesThePreRegistration)
{
    struct Case {
        size_t pairs;
        float secondPairShift;
        double rms;
    };
    for (const Case& c : {Case{1, 0.0f, 1.0}, Case{2, 30.0f, 1.0}, Case{3, 0.0f, 0.05}}) {
        SCOPED_TRACE(c.pairs);
        td.doc.GetObjects().DeleteAll();
        MovedScan m = AddMovedScan(td.doc);
        auto* tool = new CInspectionMetaDlg;
        tool->Create(CInspectionMetaDlg::IDD);
        tool->SetObjectLists({m.nominal}, {m.scan});
        const size_t n = m.unmoved.size();
        std::vector<size_t> picks = {n / 2, n / 7, (5 * n) / 6};
        picks.resize(c.pairs);
        PickPairs(*tool, m, picks, c.secondPairShift);
        ASSERT_EQ(tool->GetMeasured().size(), 1u);
        auto* copy = dynamic_cast<CObjPtCloud*>(tool->GetMeasured()[0]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetStatus(), "Pre-Registrated");
        EXPECT_TRUE(InDocument(td.doc, copy));
        EXPECT_FALSE(InDocument(td.doc, m.scan));
        EXPECT_LT(RmsReturn(m.unmoved, *copy), c.rms);
        tool->DestroyWindow();
    }
}

// Enter and Escape act on the picking and never close the tool; the close
// box ends a running pick and then the tool.
TEST_F(RegistrationToolsTest, InspectionKeysNeverCloseTheTool)
{
    CObjTriMesh* nominal = AddNamed(td.doc, TwoTriangleSquare(5.0f), "Nominal");
    CObjTriMesh* measured = AddNamed(td.doc, TwoTriangleSquare(4.0f), "Measured");
    auto* tool = new CInspectionMetaDlg;
    tool->Create(CInspectionMetaDlg::IDD);
    tool->SetObjectLists({nominal}, {measured});
    CToolWindow* w = tool->GetWindow();
    const float hit[3] = {0.5f, 0.5f, 0.0f};
    struct Step {
        const char* what;
        int expectedState;
        bool buttons;
    };
    const auto act = [&](const std::string& what) {
        if (what == "start")
            tool->OnCommand(CInspectionMetaDlg::IDC_PRE_REGISTRATION, NotifyClicked);
        else if (what == "enter")
            tool->OnKeyDown(13, 1, 0);
        else if (what == "escape")
            tool->OnKeyDown(27, 1, 0);
        else if (what == "ok")
            tool->OnOK();
        else if (what == "cancel")
            tool->OnCancel();
        else
            tool->OnObjectPicked(what == "measured" ? measured : nominal, 0, 0, hit, 0);
    };
    for (const Step& s :
         {Step{"enter", 0, true}, Step{"escape", 0, true}, Step{"start", 1, false}, Step{"enter", 0, true},
          Step{"start", 1, false}, Step{"measured", 1, false}, Step{"measured", 1, false}, Step{"ok", 2, false},
          Step{"nominal", 2, false}, Step{"escape", 0, true}, Step{"start", 1, false}, Step{"escape", 0, true}}) {
        act(s.what);
        ASSERT_EQ(td.views.Current(), tool) << s.what;
        EXPECT_EQ(tool->GetPickState(), s.expectedState) << s.what;
        EXPECT_EQ(w->IsControlEnabled(CInspectionMetaDlg::IDC_BEST_FIT), s.buttons) << s.what;
        EXPECT_EQ(w->IsControlEnabled(CInspectionMetaDlg::IDC_COMPARE), s.buttons) << s.what;
    }
    // Escape kept the picks; a new start discards them.
    EXPECT_EQ(tool->GetMeasuredPicks().GetNumPoints(), 0);
    act("start");
    act("measured");
    act("escape");
    EXPECT_EQ(tool->GetMeasuredPicks().GetNumPoints(), 1);
    act("start");
    EXPECT_EQ(tool->GetMeasuredPicks().GetNumPoints(), 0);
    EXPECT_TRUE(InDocument(td.doc, measured));
    act("cancel");
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(td.doc.m_nBusy, 0);
    EXPECT_TRUE(InDocument(td.doc, measured));
}

// Three pairs with an indexed cloud among the measured objects: the cloud
// is replaced by its copy, the indexed cloud stays and stays measured, and
// an object added after the measured ones never joins the list.
TEST_F(RegistrationToolsTest, InspectionKeepsIndexedCloudsMeasured)
{
    MovedScan m = AddMovedScan(td.doc);
    auto* indexed = new CObjPointCloud(0, 1);
    for (size_t i = 0; i < m.scan->m_vPoints.size(); i += 40)
        indexed->AddNewPoint(m.scan->m_vPoints[i].x, m.scan->m_vPoints[i].y, m.scan->m_vPoints[i].z);
    indexed->ComputeBoundingBox();
    td.doc.AddObject(nullptr, indexed, 0);
    CObjPtCloud* later = AddNamed(td.doc, SmallCloud(300.0f), "Later");
    auto* tool = new CInspectionMetaDlg;
    tool->Create(CInspectionMetaDlg::IDD);
    tool->SetObjectLists({m.nominal}, {indexed, m.scan});
    const size_t n = m.unmoved.size();
    PickPairs(*tool, m, {n / 7, n / 2, (5 * n) / 6});
    const std::vector<CORVAObject*> measured = tool->GetMeasured();
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_EQ(measured[0], indexed);
    EXPECT_NE(measured[1], m.scan);
    EXPECT_EQ(measured[1]->GetStatus(), "Pre-Registrated");
    EXPECT_EQ(measured[1]->GetName(), "Scan");
    EXPECT_TRUE(InDocument(td.doc, indexed));
    EXPECT_TRUE(std::find(measured.begin(), measured.end(), later) == measured.end());
    tool->DestroyWindow();
}

// Meshes only: the principal-axes pre-registration's copies become the
// measured objects, each moved 15 mm along the view's right vector; with a
// cloud among the measured objects nothing happens.
TEST_F(RegistrationToolsTest, InspectionAlignsMeshesByTheirPrincipalAxes)
{
    CObjTriMesh* nominal = AddNamed(td.doc, Jaw(), "Nominal");
    CObjTriMesh turned = Jaw();
    const float axis[3] = {0.0f, 0.0f, 1.0f};
    const float shift[3] = {1.0f, 2.0f, 0.0f};
    MovePoints(turned.m_vPoints, MakeMotion(axis, 10.0f, JawCentre(), shift));
    CObjTriMesh* measured = AddNamed(td.doc, turned, "Measured");
    CObjPtCloud* cloud = AddNamed(td.doc, SmallCloud(0.0f), "Cloud");
    auto* tool = new CInspectionMetaDlg;
    tool->Create(CInspectionMetaDlg::IDD);
    tool->SetObjectLists({nominal}, {measured, cloud});
    tool->AlignByPrincipalAxes();
    EXPECT_EQ(tool->GetMeasured(), (std::vector<CORVAObject*>{measured, cloud}));
    EXPECT_EQ(CountStatus(td.doc, "Pre-Registrated"), 0);
    tool->SetObjectLists({nominal}, {measured});
    tool->AlignByPrincipalAxes();
    ASSERT_EQ(tool->GetMeasured().size(), 1u);
    auto* copy = dynamic_cast<CObjTriMesh*>(tool->GetMeasured()[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStatus(), "Pre-Registrated");
    EXPECT_FALSE(InDocument(td.doc, measured));
    float right[3];
    td.views.Main().GetOpenGL().GetRightVector(right);
    // The copy's centre lies 15 mm along the right vector from the nominal's.
    float b[6], c[6];
    copy->ComputeBoundingBox();
    copy->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    nominal->GetBoundingBox(c[0], c[1], c[2], c[3], c[4], c[5]);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(0.5f * (b[2 * k] + b[2 * k + 1]) - 0.5f * (c[2 * k] + c[2 * k + 1]), 15.0f * right[k], 1.0f) << k;
    tool->DestroyWindow();
}

}   // namespace
