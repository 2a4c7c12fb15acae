// The offset tool through the tool protocol, opened as CORVAOffset's
// operation opens it: its presets, the boundary list with its filter,
// visibility and picks, a field that is no number refusing OK, and OK
// running the offset once the window is gone, with the chosen meshes as
// boundaries and one undo step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"
#include "volume/booleans/CORVAOffset.h"
#include "volume/booleans/COffsetDlg.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MakeBox;
using orvena::test::MakeHemisphere;
using Tool = COffsetDlg;

class OffsetDlgTest : public ::testing::Test {
protected:
    template <class T>
    T* Add(T object, const std::string& name)
    {
        auto* added = new T(std::move(object));
        added->ComputeBoundingBox();
        added->SetName(name);
        td.doc.AddObject(nullptr, added, 0);
        return added;
    }
    CObjTriMesh* AddDome()
    {
        CObjTriMesh dome = MakeHemisphere(16, 32, 4.0f);
        dome.UpdateNormals();
        return Add(std::move(dome), "Dome");
    }
    static CObjPtCloud Cloud()
    {
        CObjPtCloud cloud;
        for (int i = 0; i < 4; ++i) {
            CORVAPt p;
            p.x = static_cast<float>(i);
            cloud.AddPoint(p);
        }
        return cloud;
    }
    Tool* OpenOn(CObjTriMesh* source)
    {
        CORVAOffset offset;
        return offset.OpenOffsetDialog(source);
    }
    CToolWindow* W(Tool* tool) { return tool->GetWindow(); }
    std::vector<std::string> ListTexts(Tool* tool, int id)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < W(tool)->GetItemCount(id); ++i)
            texts.push_back(W(tool)->GetItemString(id, i));
        return texts;
    }
    int LineOf(Tool* tool, const CORVAObject* o)
    {
        for (int i = 0; i < W(tool)->GetItemCount(Tool::IDC_OBJECTS); ++i)
            if (W(tool)->GetItemData(Tool::IDC_OBJECTS, i) == o->GetId())
                return i;
        return -1;
    }
    void Pick(Tool* tool, CORVAObject* o, int flags)
    {
        const float hit[3] = {0.0f, 0.0f, 0.0f};
        tool->OnObjectPicked(o, -1, 0, hit, flags);
    }
    bool InDocument(const CORVAObject* o) { return o && td.doc.GetObjects().FindById(o->GetId()) == o; }

    orvena::test::ToolDocument td;
};

// The presets: offset 0.35 with 1.5 times it as reinforcement, the source's
// average edge length as resolution, "Keep old data" cleared, "Straight"
// set, collapsed. Without another mesh "More >>" is disabled.
TEST_F(OffsetDlgTest, PresetsAndNoCandidates)
{
    CObjTriMesh* dome = AddDome();
    Add(Cloud(), "Cloud");   // not a mesh: no candidate
    Tool* tool = OpenOn(dome);
    ASSERT_EQ(td.views.Current(), tool);
    EXPECT_EQ(W(tool)->GetCaption(), "Offset Mesh");
    EXPECT_EQ(W(tool)->GetItemText(Tool::IDC_OFFSET), "0.35000");
    EXPECT_EQ(W(tool)->GetItemText(Tool::IDC_REINFORCEMENT), "0.52500");
    EXPECT_EQ(W(tool)->GetItemText(Tool::IDC_RESOLUTION),
              NumericLocale::Format("%.5f", static_cast<double>(dome->GetAverageEdgeLength())));
    EXPECT_EQ(W(tool)->GetCheck(Tool::IDC_KEEP_OLD_DATA), 0);
    EXPECT_EQ(W(tool)->GetCheck(Tool::IDC_TYPE_STRAIGHT), 1);
    EXPECT_EQ(W(tool)->GetCheck(Tool::IDC_TYPE_NONE), 0);
    EXPECT_TRUE(tool->GetCandidates().empty());
    EXPECT_FALSE(W(tool)->IsControlEnabled(Tool::IDC_MORE));
    EXPECT_FALSE(W(tool)->IsControlEnabled(Tool::IDC_OBJECTS));
    EXPECT_EQ(W(tool)->GetItemText(Tool::IDC_MORE), "More >>");
    tool->OnCancel();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 2);

    // An offset of 0.2 prefills 0.30000.
    auto* other = new Tool;
    other->SetMesh(dome);
    other->SetOffsetValue(0.2f);
    other->Create(Tool::IDD);
    EXPECT_EQ(other->GetWindow()->GetItemText(Tool::IDC_REINFORCEMENT), "0.30000");
    other->OnCancel();
}

// The list part: the filter offers "All Objects" and the classes present;
// hidden candidates are listed only with "Ignore Hidden Objects" off and are
// never pickable; a plain pick selects one line, Ctrl toggles; a cloud
// selected in the list is highlighted but is no boundary.
TEST_F(OffsetDlgTest, BoundaryListFilterAndPicks)
{
    td.app.m_Settings.m_nSelectFrame = 1;
    CObjTriMesh* dome = AddDome();
    CObjTriMesh* lid = Add(MakeBox(-6.0f, -6.0f, 4.3f, 6.0f, 6.0f, 5.0f), "Lid");
    CObjTriMesh* hidden = Add(MakeBox(10.0f, 0.0f, 0.0f, 11.0f, 1.0f, 1.0f), "Hidden");
    hidden->SetVisible(0);
    CObjPtCloud* cloud = Add(Cloud(), "Cloud");
    auto* tool = new Tool;
    tool->SetMesh(dome);
    tool->SetOffsetValue(0.35f);
    tool->SetResolution(0.25f);
    tool->SetObjects({lid, hidden, cloud});
    tool->Create(Tool::IDD);
    EXPECT_TRUE(W(tool)->IsControlEnabled(Tool::IDC_MORE));
    EXPECT_EQ(ListTexts(tool, Tool::IDC_SHOW),
              (std::vector<std::string>{"All Objects", "Pointclouds", "Triangle Meshes"}));
    EXPECT_EQ(W(tool)->GetCheck(Tool::IDC_IGNORE_HIDDEN), 1);
    EXPECT_EQ(ListTexts(tool, Tool::IDC_OBJECTS), (std::vector<std::string>{"Lid ()", "Cloud ()"}));
    EXPECT_EQ(tool->GetObjectList(), (std::vector<CORVAObject*>{lid, cloud}));

    // Picks reach the list only while it is enabled.
    Pick(tool, lid, 0);
    EXPECT_FALSE(W(tool)->IsItemSelected(Tool::IDC_OBJECTS, LineOf(tool, lid)));
    tool->OnCommand(Tool::IDC_MORE, NotifyClicked);
    EXPECT_EQ(W(tool)->GetItemText(Tool::IDC_MORE), "<< Less");
    EXPECT_TRUE(W(tool)->IsControlEnabled(Tool::IDC_OBJECTS));

    W(tool)->SetCheck(Tool::IDC_IGNORE_HIDDEN, 0);
    tool->OnCommand(Tool::IDC_IGNORE_HIDDEN, NotifyClicked);
    EXPECT_EQ(ListTexts(tool, Tool::IDC_OBJECTS), (std::vector<std::string>{"Lid ()", "Hidden ()", "Cloud ()"}));
    EXPECT_EQ(tool->GetObjectList(), (std::vector<CORVAObject*>{lid, cloud}));
    W(tool)->SetCurrentItem(Tool::IDC_SHOW, 2);
    tool->OnCommand(Tool::IDC_SHOW, NotifySelChange);
    EXPECT_EQ(tool->GetFilter(), 2);
    EXPECT_EQ(ListTexts(tool, Tool::IDC_OBJECTS), (std::vector<std::string>{"Lid ()", "Hidden ()"}));
    W(tool)->SetCurrentItem(Tool::IDC_SHOW, 0);
    tool->OnCommand(Tool::IDC_SHOW, NotifySelChange);

    Pick(tool, lid, MouseKeyLeft);
    Pick(tool, cloud, MouseKeyLeft | MouseKeyControl);
    EXPECT_TRUE(W(tool)->IsItemSelected(Tool::IDC_OBJECTS, LineOf(tool, lid)));
    EXPECT_TRUE(W(tool)->IsItemSelected(Tool::IDC_OBJECTS, LineOf(tool, cloud)));
    EXPECT_EQ(td.views.selected,
              (std::vector<uint32_t>{static_cast<uint32_t>(lid->GetId()), static_cast<uint32_t>(cloud->GetId())}));
    Pick(tool, lid, MouseKeyLeft | MouseKeyControl);
    EXPECT_FALSE(W(tool)->IsItemSelected(Tool::IDC_OBJECTS, LineOf(tool, lid)));
    Pick(tool, lid, MouseKeyLeft);
    Pick(tool, lid, MouseKeyLeft);   // a plain pick on a selected line deselects it
    EXPECT_FALSE(W(tool)->IsItemSelected(Tool::IDC_OBJECTS, LineOf(tool, lid)));
    EXPECT_FALSE(W(tool)->IsItemSelected(Tool::IDC_OBJECTS, LineOf(tool, cloud)));
    Pick(tool, lid, MouseKeyLeft);
    W(tool)->SetItemSelected(Tool::IDC_OBJECTS, LineOf(tool, cloud), true);
    W(tool)->SetItemSelected(Tool::IDC_OBJECTS, LineOf(tool, hidden), true);
    tool->OnCommand(Tool::IDC_OBJECTS, NotifySelChange);
    EXPECT_EQ(td.views.selected.size(), 3u);

    // Collapsing clears the highlight.
    tool->OnCommand(Tool::IDC_MORE, NotifyClicked);
    EXPECT_TRUE(td.views.selected.empty());
    EXPECT_FALSE(W(tool)->IsControlEnabled(Tool::IDC_OBJECTS));

    W(tool)->SetCheck(Tool::IDC_KEEP_OLD_DATA, 1);
    td.CaptureLog();
    tool->OnOK();
    // The tool is gone (deleted at once here) and the offset has run with
    // the two meshes as boundaries, the source kept.
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_NE(td.LogText().find("Variable Offset\n"), std::string::npos);
    EXPECT_TRUE(InDocument(dome));
    CORVAObject* last = nullptr;
    for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        last = o;
    ASSERT_NE(last, cloud);
    EXPECT_EQ(last->GetStatus(), "Offset");
}

// A field that is no number refuses OK with the kit's message and the tool
// stays open; once mended, OK reads the fields and the chosen type, closes
// the window and the offset runs: one undo step "Offset" that Undo reverts.
TEST_F(OffsetDlgTest, UnparsableFieldRefusesOkThenTheOffsetRunsAsOneStep)
{
    CObjTriMesh* dome = AddDome();
    Tool* tool = OpenOn(dome);
    for (int id : {Tool::IDC_OFFSET, Tool::IDC_REINFORCEMENT, Tool::IDC_RESOLUTION}) {
        SCOPED_TRACE(id);
        const std::string before = W(tool)->GetItemText(id);
        W(tool)->SetItemText(id, "abc");
        td.services.ui.ExpectMessage(orvena::platform::NotNumericMessage);
        tool->OnOK();
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_EQ(td.views.Current(), tool);
        EXPECT_FALSE(tool->IsAccepted());
        W(tool)->SetItemText(id, before);
    }
    W(tool)->SetItemText(Tool::IDC_OFFSET, "0,4");
    W(tool)->SetItemText(Tool::IDC_RESOLUTION, "0.25");
    W(tool)->SetCheck(Tool::IDC_TYPE_STRAIGHT, 0);
    W(tool)->SetCheck(Tool::IDC_TYPE_INLAY, 1);
    tool->OnOK();
    EXPECT_EQ(td.views.Current(), nullptr);
    EXPECT_FALSE(InDocument(dome));
    CObjTriMesh* result = nullptr;
    for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        result = dynamic_cast<CObjTriMesh*>(o);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetStatus(), "Offset");
    const auto check = CheckMesh(*result);
    EXPECT_TRUE(check.closed && check.oriented) << check.Describe();
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Offset");
    td.doc.m_Undo.Undo();
    EXPECT_TRUE(InDocument(dome));
    EXPECT_FALSE(InDocument(result));
}

}   // namespace
