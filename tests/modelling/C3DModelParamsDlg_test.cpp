// The modelling parameter dialog headless, reached through commands 33118
// and 33119: what the commands need, the title and the maxima, the filter
// combo and the object list with hidden candidates, "More >>" and picks in
// the view, OK with the chosen boundaries through the dialog openers, the
// range message for a maximum not above 0, and Cancel.

#include "modelling/C3DModelParamsDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/NumericLocale.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "modelling/ModellingCommands.h"
#include "modelling/ModellingDialogOpeners.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

using orvena::test::ToolDocument;
namespace cmd = orvena::document::cmd;

// What the openers were asked.
struct Opened {
    // Open2D writes 1 and Open3D writes 2, the same numbers the dialog's GetMode gives, so a
    // record tells which opener ran.
    int mode = 0;
    CObjTriMesh* mesh = nullptr;
    float maxRadius = 0.0f, maxMaterial = 0.0f;
    std::vector<CObjTriMesh*> boundaries;
};
// The openers are free functions that cannot reach the fixture, so their records go into a
// file-wide list. SetUp empties it, otherwise a test would count the calls of the one before it.
std::vector<Opened> g_opened;

// Takes the place of the real 2D tool: it records its arguments and opens nothing, so a null
// Current() after OK means that the parameter dialog has closed.
void Open2D(CORVADoc&, CObjTriMesh& mesh, float maxRadius, float maxMaterial, std::vector<CObjTriMesh*> boundaries)
{
    g_opened.push_back({1, &mesh, maxRadius, maxMaterial, std::move(boundaries)});
}
void Open3D(CORVADoc&, CObjTriMesh& mesh, float maxRadius, float maxMaterial, std::vector<CObjTriMesh*> boundaries)
{
    g_opened.push_back({2, &mesh, maxRadius, maxMaterial, std::move(boundaries)});
}

constexpr int kCtrl = C3DModelParamsDlg::kCtrlFlag;
using Dlg = C3DModelParamsDlg;

// Runs the commands through the dispatcher against a new document per test. The openers and the
// command table live outside the fixture, so SetUp prepares them and TearDown takes the openers
// out again.
class ModelParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_opened.clear();
        orvena::modelling::SetModellingDialogOpeners(&Open2D, &Open3D);
        // Run goes through CORVADispatcher, so the modelling cases must be registered before the
        // first dispatch.
        orvena::modelling::RegisterModellingCommands();
    }
    // A failed ASSERT leaves the test at once, possibly with the dialog open. It is cancelled here
    // while the document and views still exist, and before the openers are removed.
    void TearDown() override
    {
        if (Dlg* dlg = Current())
            dlg->OnCancel();
        orvena::modelling::SetModellingDialogOpeners(nullptr, nullptr);
    }

    // Adds a square mesh and hands it to the document; the tests keep the raw pointer and do not
    // delete it. With `visible` 0 the mesh is still a boundary candidate, but the list leaves it
    // out at first.
    CObjTriMesh* AddMesh(const std::string& name, int visible = 1)
    {
        auto* mesh = new CObjTriMesh(orvena::test::MakeSquareGrid(4, 2.0f));   // edges 0.5, 0.5, 0.707
        mesh->ComputeBoundingBox();
        td.doc.AddObject(nullptr, mesh, 0);
        mesh->SetName(name);
        mesh->SetVisible(visible);
        return mesh;
    }
    CObjPtCloud* AddCloud(const std::string& name)
    {
        auto* cloud = new CObjPtCloud;
        // Three points keep the cloud from being empty, so a command that refuses it does so
        // because of its type.
        cloud->m_vPoints.resize(3);
        td.doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(name);
        return cloud;
    }
    // The cast gives null both when no tool is open and when another kind of tool is, so null
    // means "no parameter dialog".
    Dlg* Current() const { return dynamic_cast<Dlg*>(td.views.Current()); }
    // The command on a selection whose first object is `first`.
    Dlg* Run(int command, CORVAObject* first)
    {
        // Leftovers of an earlier call would stay in front of the new object, and the commands
        // look at the first one.
        td.doc.m_Selection1.clear();
        if (first)
            td.doc.m_Selection1.push_back(first);
        td.doc.m_nCommandId = command;
        // Dispatch reports whether a case ran, not whether a dialog opened: a cloud in the
        // selection gives true here and still no dialog. Callers therefore judge by the returned
        // pointer. EXPECT is needed because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(CORVADispatcher::Dispatch(td.doc), first != nullptr) << "an empty selection runs no case";
        return Current();
    }
    std::vector<std::string> Entries(Dlg* dlg, int id) const
    {
        std::vector<std::string> out;
        const CToolWindow* w = dlg->GetWindow();
        for (int i = 0; i < w->GetItemCount(id); ++i)
            out.push_back(w->GetItemString(id, i));
        return out;
    }
    // Finds the list line by the object id stored as item data, so it depends neither on the
    // display name nor on the sorting. Gives -1 for an object that is not listed.
    int Line(Dlg* dlg, const CORVAObject* object) const
    {
        const CToolWindow* w = dlg->GetWindow();
        for (int i = 0; i < w->GetItemCount(Dlg::IDC_OBJECTS); ++i)
            if (w->GetItemData(Dlg::IDC_OBJECTS, i) == object->GetId())
                return i;
        return -1;
    }

    ToolDocument td;
};

TEST_F(ModelParamsTest, CommandsNeedAMeshFirstInTheSelection)
{
    CObjTriMesh* mesh = AddMesh("Jaw");
    CObjPtCloud* cloud = AddCloud("Points");
    // A mesh without geometry plays two parts: as the first selected object it is refused, but as
    // another mesh of the document it is still offered as a boundary candidate.
    auto* empty = new CObjTriMesh;
    td.doc.AddObject(nullptr, empty, 0);
    // One command on one selected object; mode and title are compared only where the dialog opens.
    struct Case {
        int command;
        CORVAObject* first;
        bool opens;
        int mode;
        const char* title;
    };
    const Case cases[] = {
        {cmd::Start2DModelling, mesh, true, 1, "2D Modeling"}, {cmd::Start3DModelling, mesh, true, 2, "3D Modeling"},
        {cmd::Start2DModelling, cloud, false, 0, ""},          {cmd::Start3DModelling, nullptr, false, 0, ""},
        {cmd::Start3DModelling, empty, false, 0, ""},
    };
    for (const Case& c : cases) {
        // The dialog of the previous row was cancelled at the end of the loop, so a pointer found
        // here belongs to this row.
        Dlg* dlg = Run(c.command, c.first);
        ASSERT_EQ(dlg != nullptr, c.opens) << c.command;
        if (!dlg)
            continue;
        EXPECT_EQ(dlg->GetMode(), c.mode);
        EXPECT_EQ(dlg->GetWindow()->GetCaption(), c.title);
        EXPECT_EQ(dlg->GetMeshToModel(), mesh);
        // 100 x the average edge length, shown with five decimals.
        const float expected = 100.0f * mesh->GetAverageEdgeLength();
        // The edges of the grid are 0.5 and 0.707 long, so the average lies between them and both
        // maxima start between 50 and 70.7.
        EXPECT_FLOAT_EQ(dlg->GetMaxRadius(), expected);
        EXPECT_EQ(dlg->GetWindow()->GetItemText(Dlg::IDC_MAX_RADIUS),
                  NumericLocale::Format("%.5f", static_cast<double>(expected)));
        EXPECT_EQ(dlg->GetWindow()->GetItemText(Dlg::IDC_MAX_MATERIAL),
                  NumericLocale::Format("%.5f", static_cast<double>(expected)));
        // Candidates: the other triangle meshes, the cloud left out.
        ASSERT_EQ(dlg->GetCandidates().size(), 1u);
        EXPECT_EQ(dlg->GetCandidates()[0], empty);
        EXPECT_EQ(dlg->pickMode, PickModeObjects);
        // Closing is part of the row: without it the next refused command would still find this
        // dialog as the current tool.
        dlg->OnCancel();
        EXPECT_EQ(Current(), nullptr);
    }
    // Opening and cancelling must not reach the openers; that is left to OK.
    EXPECT_TRUE(g_opened.empty());
}

TEST_F(ModelParamsTest, WithoutCandidatesMoreStaysDisabledAndOkOpensWithoutBoundary)
{
    CObjTriMesh* mesh = AddMesh("Jaw");
    AddCloud("Points");
    Dlg* dlg = Run(cmd::Start3DModelling, mesh);
    ASSERT_NE(dlg, nullptr);
    // The cloud is no candidate and the modelled mesh is not offered as its own boundary, so there
    // is nothing to expand.
    EXPECT_FALSE(dlg->GetWindow()->IsControlEnabled(Dlg::IDC_MORE));
    // Without candidates the combo lacks even its "All Objects" line.
    EXPECT_EQ(dlg->GetWindow()->GetItemCount(Dlg::IDC_SHOW), 0);
    dlg->OnOK();
    EXPECT_EQ(Current(), nullptr);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].mode, 2);
    EXPECT_EQ(g_opened[0].mesh, mesh);
    EXPECT_TRUE(g_opened[0].boundaries.empty());
}

TEST_F(ModelParamsTest, FilterComboAndHiddenCandidates)
{
    CObjTriMesh* mesh = AddMesh("Jaw");
    CObjTriMesh* antagonist = AddMesh("Antagonist");
    CObjTriMesh* hidden = AddMesh("Hidden", 0);
    AddCloud("Points");
    Dlg* dlg = Run(cmd::Start2DModelling, mesh);
    ASSERT_NE(dlg, nullptr);
    CToolWindow* w = dlg->GetWindow();
    // Meshes only: "All Objects" and "Triangle Meshes".
    ASSERT_EQ(Entries(dlg, Dlg::IDC_SHOW), (std::vector<std::string>{"All Objects", "Triangle Meshes"}));
    EXPECT_EQ(w->GetItemData(Dlg::IDC_SHOW, 0), 0);
    EXPECT_EQ(w->GetItemData(Dlg::IDC_SHOW, 1), 2);
    EXPECT_EQ(w->GetCurrentItem(Dlg::IDC_SHOW), 0);
    // Hidden objects are ignored from the start, so the list holds one name although two
    // candidates exist.
    EXPECT_EQ(w->GetCheck(Dlg::IDC_IGNORE_HIDDEN), 1);
    EXPECT_EQ(Entries(dlg, Dlg::IDC_OBJECTS), std::vector<std::string>{antagonist->GetDisplayName()});

    // The steps build on each other: -1 leaves a control as the step before left it. "triangle
    // meshes", for example, still lists the hidden mesh because "show hidden" cleared the check
    // box.
    struct Step {
        const char* what;
        int ignoreHidden;   // -1: unchanged
        int filterLine;     // -1: unchanged
        std::vector<CObjTriMesh*> listed;
        // What the view may pick. A hidden mesh stays out of it even while the list shows it, so
        // it can be chosen through the list alone.
        std::vector<CObjTriMesh*> pickable;
    };
    const Step steps[] = {
        {"show hidden", 0, -1, {antagonist, hidden}, {antagonist}},
        {"triangle meshes", -1, 1, {antagonist, hidden}, {antagonist}},
        {"ignore hidden", 1, -1, {antagonist}, {antagonist}},
        {"all again", 0, 0, {antagonist, hidden}, {antagonist}},
    };
    for (const Step& s : steps) {
        if (s.ignoreHidden >= 0) {
            // The control is set and its notification sent by hand, as a click would do both; the
            // dialog refills its list in the handler.
            w->SetCheck(Dlg::IDC_IGNORE_HIDDEN, s.ignoreHidden);
            dlg->OnCommand(Dlg::IDC_IGNORE_HIDDEN, NotifyClicked);
        }
        if (s.filterLine >= 0) {
            w->SetCurrentItem(Dlg::IDC_SHOW, s.filterLine);
            dlg->OnCommand(Dlg::IDC_SHOW, NotifySelChange);
            EXPECT_EQ(dlg->GetFilter(), w->GetItemData(Dlg::IDC_SHOW, s.filterLine));
        }
        std::vector<std::string> names;
        for (CObjTriMesh* m : s.listed)
            names.push_back(m->GetDisplayName());
        EXPECT_EQ(Entries(dlg, Dlg::IDC_OBJECTS), names) << s.what;
        // GetObjectList holds base class pointers, and vectors compare only with the same element
        // type.
        std::vector<CORVAObject*> pickable(s.pickable.begin(), s.pickable.end());
        EXPECT_EQ(dlg->GetObjectList(), pickable) << s.what;
    }
}

TEST_F(ModelParamsTest, MoreLessAndPicksInTheView)
{
    CObjTriMesh* mesh = AddMesh("Jaw");
    CObjTriMesh* a = AddMesh("A");
    CObjTriMesh* b = AddMesh("B");
    CObjTriMesh* outside = AddMesh("Outside");
    Dlg* dlg = Run(cmd::Start3DModelling, mesh);
    ASSERT_NE(dlg, nullptr);
    CToolWindow* w = dlg->GetWindow();
    const int listControls[] = {Dlg::IDC_BOUNDARY_GROUP, Dlg::IDC_FILTER_GROUP, Dlg::IDC_SHOW_LABEL,
                                Dlg::IDC_IGNORE_HIDDEN,  Dlg::IDC_SHOW,         Dlg::IDC_OBJECTS};
    // Checks the flag, the button text and the six list controls together, since they have to
    // change as one.
    const auto expectExpanded = [&](bool expanded) {
        EXPECT_EQ(dlg->IsExpanded(), expanded);
        EXPECT_EQ(w->GetItemText(Dlg::IDC_MORE), expanded ? "<< Less" : "More >>");
        for (int id : listControls)
            EXPECT_EQ(w->IsControlEnabled(id), expanded) << id;
    };
    expectExpanded(false);
    EXPECT_TRUE(w->IsControlEnabled(Dlg::IDC_MORE));
    // Collapsed, clicks in the view do nothing.
    dlg->OnObjectPicked(a, 0, 0, nullptr, 0);
    // The list is filled while collapsed, so Line finds a valid line and the check shows that the
    // pick itself was ignored.
    EXPECT_FALSE(w->IsItemSelected(Dlg::IDC_OBJECTS, Line(dlg, a)));

    dlg->OnCommand(Dlg::IDC_MORE, NotifyClicked);
    expectExpanded(true);
    // The picks run in sequence. A plain pick replaces the selection, {a} then {b}; Ctrl toggles
    // one object, so Ctrl on a gives {a, b} and Ctrl on b leaves {a}.
    struct Pick {
        CORVAObject* object;
        int flags;
        std::vector<CObjTriMesh*> selected;   // afterwards
    };
    // An object that is not listed (the modelled mesh itself) changes nothing.
    const Pick picks[] = {
        {a, 0, {a}}, {b, 0, {b}}, {a, kCtrl, {a, b}}, {b, kCtrl, {a}}, {mesh, 0, {a}}, {outside, kCtrl, {a, outside}},
    };
    int index = 0;
    for (const Pick& p : picks) {
        dlg->OnObjectPicked(p.object, 0, 0, nullptr, p.flags);
        // Looks at the three candidates after each pick, so a line that should have lost its
        // selection is noticed too.
        for (CObjTriMesh* m : {a, b, outside}) {
            const bool expected = std::find(p.selected.begin(), p.selected.end(), m) != p.selected.end();
            EXPECT_EQ(w->IsItemSelected(Dlg::IDC_OBJECTS, Line(dlg, m)), expected)
                << "pick " << index << " " << m->GetName();
        }
        ++index;
    }
    // The views highlight the chosen objects.
    EXPECT_EQ(td.views.selected,
              (std::vector<uint32_t>{static_cast<uint32_t>(a->GetId()), static_cast<uint32_t>(outside->GetId())}));
    // Collapsing keeps the selection but clears the highlight; OK takes it.
    dlg->OnCommand(Dlg::IDC_MORE, NotifyClicked);
    expectExpanded(false);
    EXPECT_TRUE(td.views.selected.empty());
    dlg->OnOK();
    ASSERT_EQ(g_opened.size(), 1u);
    // The dialog is collapsed at this point, so the boundaries come from the kept list selection
    // and not from the highlight cleared above.
    EXPECT_EQ(g_opened[0].boundaries, (std::vector<CObjTriMesh*>{a, outside}));
}

TEST_F(ModelParamsTest, OkReadsTheMaximaAndRefusesOnesNotAboveZero)
{
    CObjTriMesh* mesh = AddMesh("Jaw");
    // The start value of both maxima. It is expected again wherever the dialog must not take over
    // what was typed.
    const float initial = 100.0f * mesh->GetAverageEdgeLength();
    struct Case {
        const char* radius;
        const char* material;
        bool accepted;
        // Compared in accepted rows; the zeros of the refused rows are fillers.
        float radiusRead, materialRead;
    };
    // "1,25" reads as 1.25, so a comma also serves as decimal sign. "0" and "-1" fall below the
    // lower limit 0.001 of the message, "1e30" lies above its upper limit 1000000.
    const Case cases[] = {
        {"2.5", "1,25", true, 2.5f, 1.25f},
        {"abc", "3", true, initial, 3.0f},   // not a number: the value stays
        {"0", "3", false, 0, 0},             // the tools divide by both maxima
        {"4", "-1", false, 0, 0},
        {"0.00000", "0.00000", false, 0, 0},
        {"1e30", "1", false, 0, 0},
    };
    for (const Case& c : cases) {
        g_opened.clear();
        Dlg* dlg = Run(cmd::Start2DModelling, mesh);
        ASSERT_NE(dlg, nullptr);
        // The texts go straight into the controls; the dialog reads them when OK is pressed.
        dlg->GetWindow()->SetItemText(Dlg::IDC_MAX_RADIUS, c.radius);
        dlg->GetWindow()->SetItemText(Dlg::IDC_MAX_MATERIAL, c.material);
        if (!c.accepted)
            td.services.ui.ExpectMessage("Please enter a number between 0.001 and 1000000.000");
        dlg->OnOK();
        // In refused rows this shows that the announced message really appeared.
        EXPECT_TRUE(td.services.ui.Done()) << c.radius << " " << c.material;
        if (c.accepted) {
            EXPECT_EQ(Current(), nullptr);
            ASSERT_EQ(g_opened.size(), 1u);
            EXPECT_EQ(g_opened[0].mode, 1);
            EXPECT_FLOAT_EQ(g_opened[0].maxRadius, c.radiusRead);
            EXPECT_FLOAT_EQ(g_opened[0].maxMaterial, c.materialRead);
        } else {
            // The dialog stays open with its values; nothing opens.
            EXPECT_EQ(Current(), dlg);
            EXPECT_FALSE(dlg->IsAccepted());
            EXPECT_TRUE(g_opened.empty());
            // Nothing is taken over when one field is refused: in the row "4" and "-1" the radius
            // alone would be valid, yet it keeps its start value.
            EXPECT_FLOAT_EQ(dlg->GetMaxRadius(), initial);
            dlg->OnCancel();
        }
    }
}

TEST_F(ModelParamsTest, CancelAndOkWithoutOpenersOpenNothing)
{
    CObjTriMesh* mesh = AddMesh("Jaw");
    AddMesh("Other");
    Dlg* dlg = Run(cmd::Start3DModelling, mesh);
    ASSERT_NE(dlg, nullptr);
    dlg->OnCommand(Dlg::IDC_MORE, NotifyClicked);
    dlg->GetWindow()->SetItemSelected(Dlg::IDC_OBJECTS, 0, true);
    dlg->OnCancel();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_TRUE(g_opened.empty());
    // The busy count of the document must be back at zero once the dialog is gone.
    EXPECT_EQ(td.doc.m_nBusy, 0);

    // With null openers the command still opens the dialog and OK still closes it, but there is
    // nothing to call.
    orvena::modelling::SetModellingDialogOpeners(nullptr, nullptr);
    dlg = Run(cmd::Start3DModelling, mesh);
    ASSERT_NE(dlg, nullptr);
    dlg->OnOK();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_TRUE(g_opened.empty());
}

}   // namespace
