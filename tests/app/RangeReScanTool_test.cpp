// "Re-Scan" (33189) in the running program: the dispatcher opens the tool on
// four scans of the stump, its panel shows the buttons, the directions and
// the proposal by their ids over the planner's mesh; "Add Scan" imports the
// scans taken at the proposals until "Surface completed", and OK hands them
// to the document; Cancel leaves the document as it was.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "dialogs/CToolPanel.h"
#include "document/CORVADispatcher.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform_qt/DialogBase.h"
#include "scanners/range/CQRXReScanDlg.h"
#include "scanners/range/ReScanCommands.h"
#include "scanners/range/ReScanFolder.h"

namespace {

using Tool = CQRXReScanDlg;
using orvena::test::ReScanFolder;

// Looks a control up by the object name made from its id. The result is null without a panel,
// without such a child, or when the child is not a W.
template <class W>
W* Find(QWidget* panel, int id)
{
    return panel ? panel->findChild<W*>(orvena::ui::ControlName(id)) : nullptr;
}

// Follows the document's linked list from its first object, so the result keeps the document's
// order, which the tests compare.
std::vector<CORVAObject*> Objects(CORVADoc& doc)
{
    std::vector<CORVAObject*> list;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        list.push_back(o);
    return list;
}

class RangeReScanTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvena::test::ResetSettings();
        running = orvena::test::StartApp();
        ASSERT_TRUE(running->started);
        frame = running->app->GetMainFrame();
        doc = running->app->GetDocument();
        view = frame->GetMainView();
        // The context and the final size come only once events have been processed. Going on
        // earlier would run the tool on a view that cannot draw yet.
        ASSERT_TRUE(orvena::test::WaitFor([&] { return view->HasValidContext() && view->width() > 200; }));
        folder = std::make_unique<ReScanFolder>();
        // Pairs of tilt and rotation, in the order in which the scans enter the document.
        for (const auto& [tilt, rotation] : {std::pair{60, 0}, {40, 45}, {60, 90}, {25, 45}}) {
            std::unique_ptr<CObjPtCloud> scan = folder->Prepared(tilt, rotation);
            ASSERT_NE(scan, nullptr);
            // Checked for null above, then released: the document receives the plain pointer, and
            // the fixture keeps it in scans without ever deleting it.
            CObjPtCloud* raw = scan.release();
            doc->AddObject(nullptr, raw, 1);
            raw->SetName(ReScanFolder::FileName(tilt, rotation));
            scans.push_back(raw);
        }
        doc->UpdateAllViews(0);
        orvena::test::Settle(30);
    }
    // GoogleTest runs this even when an assertion stopped SetUp, so running may still be null
    // here.
    void TearDown() override
    {
        folder.reset();
        if (running)
            running->Stop();
    }

    // The tool opened by its command, and its panel.
    Tool* OpenByCommand()
    {
        EXPECT_TRUE(CORVADispatcher::IsRegistered(orvena::scanners::cmd::ReScan));
        // DispatchCommand receives nothing but the document, so the selection and the command id
        // have to be stored there first.
        doc->m_Selection1 = {scans.begin(), scans.end()};
        doc->m_nCommandId = orvena::scanners::cmd::ReScan;
        DispatchCommand(doc);
        orvena::test::Settle(30);
        // Null when the view has no interaction element or one of another class. The panel member
        // is set only if the tool's window is a CQtToolWindow, which is why the tests check both
        // the tool and the panel.
        auto* tool = dynamic_cast<Tool*>(static_cast<CORVAView*>(view)->GetInteractionElement());
        if (tool)
            if (auto* window = dynamic_cast<orvena::dialogs::CQtToolWindow*>(tool->GetWindow()))
                panel = window->Panel();
        return tool;
    }
    std::string Status() const
    {
        // A missing label gives an empty text, so the comparison in the test fails instead of the
        // program crashing.
        auto* label = Find<QLabel>(panel, Tool::IDC_STATUS);
        return label ? label->text().toStdString() : std::string();
    }
    // Qt ignores click() on a disabled button, so that state is reported as a failure rather than
    // passing as a click without effect. The assertions leave only this helper; the calling test
    // goes on.
    void Click(int id)
    {
        auto* button = Find<QAbstractButton>(panel, id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
        orvena::test::Settle(10);
    }

    std::unique_ptr<orvena::test::RunningApp> running;
    CMainFrame* frame = nullptr;
    CORVADoc* doc = nullptr;
    CORVAViewWidget* view = nullptr;
    std::unique_ptr<ReScanFolder> folder;
    // Plain pointers to objects handed to the document, in the order they were added.
    std::vector<CObjPtCloud*> scans;
    QWidget* panel = nullptr;
};

TEST_F(RangeReScanTool, ThePanelImportsTheProposedScansAndOkHandsThemOver)
{
    Tool* tool = OpenByCommand();
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle().toStdString(), "Re-Scan");
    for (const auto& [id, text] : std::vector<std::pair<int, const char*>>{{Tool::IDC_ADD_SCAN, "Add Scan"},
                                                                           {Tool::IDC_SKIP_SCAN, "Skip Scan"},
                                                                           {Tool::IDC_ALIGN_VIEW, "Align View"},
                                                                           {Tool::IDC_TOGGLE_VIEW, "<--"},
                                                                           {orvena::ui::IDOK, "OK"},
                                                                           {orvena::ui::IDCANCEL, "Cancel"}}) {
        auto* button = Find<QAbstractButton>(panel, id);
        ASSERT_NE(button, nullptr) << text;
        EXPECT_EQ(button->text().toStdString(), text);
    }
    // There is nothing to switch to before the first import; the button is enabled once scans have
    // been added.
    EXPECT_FALSE(Find<QAbstractButton>(panel, Tool::IDC_TOGGLE_VIEW)->isEnabled());
    auto* center = Find<QRadioButton>(panel, Tool::IDC_DIRECTIONS_CENTER);
    ASSERT_NE(center, nullptr);
    EXPECT_TRUE(center->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(panel, Tool::IDC_DIRECTIONS_OFF)->isChecked());
    EXPECT_FALSE(Find<QRadioButton>(panel, Tool::IDC_DIRECTIONS_POINTS)->isChecked());
    // Built from the tool's own proposal: a tilt of 40 with a rotation of 45 has to read "Re-scan
    // using tilt: 40 and rotation: 45".
    EXPECT_EQ(Status(), "Re-scan using tilt: " + std::to_string(tool->GetProposalTilt()) +
                            " and rotation: " + std::to_string(tool->GetProposalRotation()));
    // Opening the tool hides the document's scans; both OK and Cancel have to show them again.
    for (CObjPtCloud* scan : scans)
        EXPECT_EQ(scan->GetVisible(), 0);

    Click(Tool::IDC_ALIGN_VIEW);
    Click(Tool::IDC_DIRECTIONS_POINTS);
    orvena::test::Settle(80);
    orvena::test::ShootScreen("rescan-tool", nullptr);

    // Twelve rounds at most, so a surface that is never completed fails the assertion below
    // instead of looping forever.
    for (int round = 0; round < 12 && Status() != Tool::CompletedText; ++round) {
        // The scan has to be taken before "Add Scan" imports it. The proposal is read anew in each
        // round, because an import can change it.
        folder->Take(tool->GetProposalTilt(), tool->GetProposalRotation());
        Click(Tool::IDC_ADD_SCAN);
    }
    // Spelled out here, while the loop uses the constant, so a change of the constant's text is
    // noticed.
    ASSERT_EQ(Status(), "Surface completed");
    EXPECT_FALSE(Find<QAbstractButton>(panel, Tool::IDC_ADD_SCAN)->isEnabled());
    EXPECT_TRUE(Find<QAbstractButton>(panel, Tool::IDC_TOGGLE_VIEW)->isEnabled());
    // Copied before OK, after which the view no longer holds the tool.
    const std::vector<CORVAObject*> imported = tool->GetImportedScans();
    ASSERT_FALSE(imported.empty());
    orvena::test::Settle(50);
    orvena::test::ShootScreen("rescan-tool-completed", nullptr);

    Click(orvena::ui::IDOK);
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(view)->GetInteractionElement(), nullptr);
    const std::vector<CORVAObject*> after = Objects(*doc);
    // Fatal on a mismatch, because the loop below indexes by these sizes. The imported scans
    // follow the four originals: with three imports the size is 7 and imported[0] is at index 4.
    ASSERT_EQ(after.size(), scans.size() + imported.size());
    for (size_t k = 0; k < imported.size(); ++k) {
        EXPECT_EQ(after[scans.size() + k], imported[k]);
        EXPECT_EQ(imported[k]->GetStatus(), "Re-Scanned");
    }
    for (CObjPtCloud* scan : scans)
        EXPECT_EQ(scan->GetVisible(), 1);
    doc->UpdateAllViews(0);
    orvena::test::Settle(50);
    orvena::test::ShootScreen("rescan-tool-result", nullptr);
}

TEST_F(RangeReScanTool, CancelLeavesTheDocumentAsItWas)
{
    // Taken before the tool opens, so anything it adds while working would show up in the
    // comparison at the end.
    const std::vector<CORVAObject*> before = Objects(*doc);
    Tool* tool = OpenByCommand();
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(panel, nullptr);
    folder->Take(tool->GetProposalTilt(), tool->GetProposalRotation());
    Click(Tool::IDC_ADD_SCAN);
    EXPECT_EQ(tool->GetImportedScans().size(), 1u);
    // Possible only after the import above, since the button starts disabled. Its arrow turns from
    // "<--" to "-->".
    Click(Tool::IDC_TOGGLE_VIEW);
    EXPECT_EQ(Find<QAbstractButton>(panel, Tool::IDC_TOGGLE_VIEW)->text().toStdString(), "-->");
    Click(orvena::ui::IDCANCEL);
    orvena::test::Settle(50);
    EXPECT_EQ(static_cast<CORVAView*>(view)->GetInteractionElement(), nullptr);
    // Compares the pointers and their order: the same objects have to be there, and the imported
    // scan must not be among them.
    EXPECT_EQ(Objects(*doc), before);
    for (CObjPtCloud* scan : scans)
        EXPECT_EQ(scan->GetVisible(), 1);
}

}   // namespace
