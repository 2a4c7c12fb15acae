// The attach handle tool's panel (template 651) under Xvfb, found by its
// control ids: hidden as the wizard opens it, the element names the tool
// writes into its combo, the wax-geometry caption and label, a choice in the
// combo reaching the tool, OK enabled by the first placement and attaching
// the handle, and Cancel taking it out again.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DialogsTestSupport.h"
#include "dialogs/CToolPanel.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"
#include "tray/ElementPackages.h"
#include "tray/StepToolDoubles.h"
#include "tray/wizard/CKerbixAttachHandleDlg.h"

namespace {

using orvena::dialogs::CQtToolWindow;
using orvena::dialogs::CToolPanel;
using orvena::ui::ControlName;
using Tool = CKerbixAttachHandleDlg;
using orvena::test::Find;

// The parameter is the mode of the tool, so each test body runs once for the attachment and once
// for the wax geometry. SetUp builds the scene and opens the tool; the tests then work through
// Choose, Pick and the panel's buttons.
class AttachHandlePanel : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The application object, its folders and its settings are filled in before Tool::Open at
        // the end of SetUp, so that the tool finds them when it starts.
        CORVAApp::SetCurrent(&tools.app);
        tools.app.SetProgramFolder(tools.services.env.programFolder);
        tools.app.m_strCommonDocumentsFolder = tools.services.env.commonDocumentsFolder.string();
        tools.app.m_Settings.m_nLanguage = 0;
        tools.app.m_Settings.m_fDefHandlePenetration = 0.5f;
        tools.app.m_Settings.m_fDefFoldDistance = 20.0f;
        const CObjTriMesh handle = orvena::test::MakeHandleElement();
        // Both package entries hold the same mesh, so elements are told apart by index and name
        // and not by their shape.
        orvena::test::WritePackage(tools.app.GetProgramFolder() / "SurfData.bin",
                                   {{"Holder2.ois", orvena::test::OisBytes(handle)},
                                    {"BaseCube.ois", orvena::test::OisBytes(handle)}},
                                   tools.app.m_Settings.GetPasswords().m_strSurfData);
        // Grid lines from -15 to 15 in steps of 1. The box made from them reaches from z = -2 to z
        // = 0, so its top face contains the origin that Pick uses.
        const auto steps = orvena::test::ElementSteps(-15.0f, 15.0f, 1.0f);
        // The name depends on the mode: the object to build on is "WaxModel" for the wax geometry
        // and "InitialTray" otherwise.
        tray = Add(orvena::test::MakeGridBox(steps, steps, {-2.0f, 0.0f}),
                   GetParam() == Tool::ModeWaxGeometry ? "WaxModel" : "InitialTray");
        // One triangle at z = -30, well below the box.
        Add(orvena::test::MakeMeshOf({{-20, -20, -30}, {20, -20, -30}, {0, 20, -30}}, {{0, 1, 2}}), "OccPlane");
        // A cloud with a single point at the origin, with the z axis as its direction.
        auto* direction = new CObjPtCloud;
        const float origin[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
        direction->AddPoint(CORVAPt::At(origin, 0, up));
        tools.doc.AddObject(nullptr, direction, 0);
        direction->SetName("OptDir");
        tool = Tool::Open(&owner, GetParam(), tray);
        ASSERT_NE(tool, nullptr);
        auto* window = dynamic_cast<CQtToolWindow*>(tool->GetWindow());
        ASSERT_NE(window, nullptr);
        panel = window->Panel();
        ASSERT_TRUE(panel);
    }
    void TearDown() override
    {
        // An empty list means that the tool is still running, as in the test that presses no
        // button; it is then cancelled here. A tool that has already reported its end must not get
        // another command.
        if (owner.ended.empty())
            tool->HandleToolCommand(Tool::CommandCancel);
        // The panel has to be gone before the application is withdrawn in the next line.
        orvena::test::WaitFor([&] { return panel.isNull(); });
        CORVAApp::SetCurrent(nullptr);
    }
    // Normals and bounding box are computed before the object enters the document. The returned
    // pointer is the object in the document, not the mesh passed in.
    CObjTriMesh* Add(CObjTriMesh mesh, const char* name)
    {
        auto* p = new CObjTriMesh(std::move(mesh));
        p->UpdateNormals();
        p->ComputeBoundingBox();
        tools.doc.AddObject(nullptr, p, 0);
        p->SetName(name);
        return p;
    }
    void Pick()
    {
        // The origin lies in the middle of the top face of the box.
        const float p[3] = {0.0f, 0.0f, 0.0f};
        tool->OnObjectPicked(tray, -1, 0, p, MouseKeyLeft);
    }
    // The user's choice in the combo.
    void Choose(int index)
    {
        auto* combo = Find<QComboBox>(panel, Tool::IdElement);
        combo->setCurrentIndex(index);
        // A combo box sends activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand.
        emit combo->activated(index);
    }
    std::vector<std::string> ComboTexts() const
    {
        std::vector<std::string> texts;
        auto* combo = Find<QComboBox>(panel, Tool::IdElement);
        // The check of combo in the condition turns a missing combo box into an empty list, which
        // the size check of the caller then reports.
        for (int i = 0; combo && i < combo->count(); ++i)
            texts.push_back(combo->itemText(i).toStdString());
        return texts;
    }

    // Declared first and so destroyed last: the document and services outlive the owner that
    // receives the tool's end.
    orvena::test::PanelDocument tools;
    orvena::test::RecordingOwner owner;
    CObjTriMesh* tray = nullptr;
    Tool* tool = nullptr;
    QPointer<CToolPanel> panel;
};

TEST_P(AttachHandlePanel, StaysHiddenWithTheElementNamesOfTheMode)
{
    const bool wax = GetParam() == Tool::ModeWaxGeometry;
    EXPECT_EQ(panel->objectName(), "dlg_651");
    // Opening the tool creates the panel without showing it; the other tests call ShowWindow
    // themselves.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), wax ? "Attach Geometry" : "Attach Adapter");
    ASSERT_NE(Find<QLabel>(panel, Tool::IdElementLabel), nullptr);
    EXPECT_EQ(Find<QLabel>(panel, Tool::IdElementLabel)->text(), wax ? "Geometry:" : "Adapter:");
    const std::vector<std::string> names = ComboTexts();
    // The lists differ by mode in length and first entry but end with the same name. The assertion
    // protects front() and back() from an empty list.
    ASSERT_EQ(names.size(), wax ? 3u : 11u);
    EXPECT_EQ(names.front(), wax ? "Cylinder" : "Quenta Upper Adapter");
    EXPECT_EQ(names.back(), "Skateboard");
    EXPECT_EQ(Find<QComboBox>(panel, Tool::IdElement)->currentIndex(), 0);
    ASSERT_NE(Find<QPushButton>(panel, Tool::IdOk), nullptr);
    // Nothing has been placed yet; the next test sees the button enabled after the pick.
    EXPECT_FALSE(Find<QPushButton>(panel, Tool::IdOk)->isEnabled());
    ASSERT_NE(Find<QPushButton>(panel, Tool::IdCancel), nullptr);
    std::vector<std::string> listed;
    int index = -1;
    // The tool reports the same names and choice as the combo, so another caller can offer the
    // list without the panel.
    tool->GetElementList(listed, index);
    EXPECT_EQ(listed, names);
    EXPECT_EQ(index, 0);
}

TEST_P(AttachHandlePanel, ShownItsComboChoosesAndCancelTakesTheElementOut)
{
    tool->ShowWindow();
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    // The index depends on the mode, as the wax list has only three entries and the other one
    // eleven.
    const int cube = GetParam() == Tool::ModeWaxGeometry ? 1 : 9;
    Choose(cube);
    EXPECT_EQ(tool->GetSelectedElement(), cube);
    // The choice alone places nothing; the pick on the tray does, and that enables OK.
    Pick();
    ASSERT_TRUE(tool->IsPlaced());
    EXPECT_TRUE(Find<QPushButton>(panel, Tool::IdOk)->isEnabled());
    // The name under which the placed element stands in the document, looked up again after Cancel
    // to see it removed.
    const char* name = GetParam() == Tool::ModeWaxGeometry ? "WaxGeometry" : "Attachment";
    EXPECT_NE(tools.doc.GetObjects().FindByName(name), nullptr);
    Find<QPushButton>(panel, Tool::IdCancel)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return !owner.ended.empty(); }));
    // Exactly one report, and its second number tells the ways out apart: 0 after Cancel, 1 after
    // OK.
    EXPECT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(tools.doc.GetObjects().FindByName(name), nullptr);
}

TEST_P(AttachHandlePanel, OkMergesThePlacedElement)
{
    const bool wax = GetParam() == Tool::ModeWaxGeometry;
    tool->ShowWindow();
    ASSERT_TRUE(orvena::test::WaitExposed(panel));
    Choose(wax ? 1 : 7);   // "Cube", "Pin"
    Pick();
    // Lifted by the penetration only (there is no fold point), the element
    // stands 0.5 above the wax or the tray: sunk 1 mm into it over the centre
    // handle, so that it meets what it joins.
    tool->SetHoverCode(Tool::HoverCentre);
    for (int i = 0; i < 10; ++i)
        tool->OnMouseWheel(0, -120, 0, 0);
    // The timers here run only when fired, so work that the tool has put off is done now, before
    // OK merges the element.
    tools.services.timers.FireAll();
    Find<QPushButton>(panel, Tool::IdOk)->click();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return !owner.ended.empty(); }));
    EXPECT_EQ(owner.ended, (std::vector<std::pair<int, int>>{{0, 1}}));
    // In wax mode the result carries the name of the model it started from; in the other mode it
    // has the name of the placed element.
    auto* result = dynamic_cast<CObjTriMesh*>(tools.doc.GetObjects().FindByName(wax ? "WaxModel" : "Attachment"));
    ASSERT_NE(result, nullptr);
    // The merge yields a new object, so even under the old name "WaxModel" the pointer must differ
    // from the one added in SetUp.
    EXPECT_NE(result, tray);
    // The box itself ends at z = 0, so a top above 10 can come only from the attached element.
    EXPECT_GT(result->m_fBBox[5], 10.0f);
}

// Names the two runs by mode instead of by number. GoogleTest wants these names to be unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(Modes, AttachHandlePanel, ::testing::Values(Tool::ModeAttachment, Tool::ModeWaxGeometry),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == Tool::ModeWaxGeometry ? "WaxGeometry" : "Attachment");
                         });

}   // namespace
