// The running program on a fresh start (empty settings, the build's program
// folder, German): the attach handle tool lists the built-in elements and
// every one of them loads, placed on a cube standing in for the tray,
// without "Fehler beim Laden der Daten!"; a new order's wizard offers the
// shipped indications and their materials. With ORVENA_SHOT_DIR set the
// main view with the placed handle is saved there as "shipped-handle.png".

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAQtApp.h"
#include "app/CORVAViewWidget.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "resources/CommandIds.h"
#include "tray/StepToolDoubles.h"
#include "tray/wizard/CKerbixAttachHandleDlg.h"
#include "tray/wizard/CKerbixWizardDlg.h"

namespace {

using Tool = CKerbixAttachHandleDlg;
using W = CKerbixWizardDlg;

TEST(ShippedLibraries, TheHandleToolListsTheBuiltInElementsAndEachLoadsWithoutAMessage)
{
    orvena::test::ResetSettings();
    const auto stl = orvena::test::HomeFolder() / "library-cube.stl";
    orvena::test::WriteCubeStl(stl, 10.0f);
    auto running = orvena::test::StartApp({stl.string()}, nullptr, false);
    ASSERT_TRUE(running->started);
    CORVADoc* doc = running->app->GetDocument();
    auto* cube = dynamic_cast<CObjTriMesh*>(doc->GetObjects().GetFirst());
    ASSERT_NE(cube, nullptr);
    cube->SetName("InitialTray");
    auto* direction = new CObjPtCloud;
    const float origin[3] = {0.0f, 0.0f, 0.0f}, up[3] = {0.0f, 0.0f, 1.0f};
    direction->AddPoint(CORVAPt::At(origin, 0, up));
    doc->AddObject(nullptr, direction, 0);
    direction->SetName("OptDir");
    direction->SetVisible(0);

    // The owner of the tool goes before the program does.
    {
        orvena::test::RecordingOwner owner;
        Tool* tool = Tool::Open(&owner, Tool::ModeAttachment, cube);
        ASSERT_NE(tool, nullptr);
        std::vector<std::string> names;
        int index = -1;
        tool->GetElementList(names, index);
        EXPECT_EQ(names.size(), 11u);
        EXPECT_EQ(index, 0);
        const float top[3] = {2.0f, 4.0f, 5.0f};
        tool->OnObjectPicked(cube, -1, 0, top, 1);
        ASSERT_TRUE(tool->IsPlaced()) << "the first element loads";
        if (const char* shots = std::getenv("ORVENA_SHOT_DIR")) {
            CORVAViewWidget* view = running->app->GetMainFrame()->GetMainView();
            view->RedrawNow();
            orvena::test::Settle(50);
            const std::string path = std::string(shots) + "/shipped-handle.png";
            EXPECT_TRUE(view->grabFramebuffer().save(QString::fromStdString(path))) << path;
        }
        // Each element in turn replaces the placed one; one that did not load
        // would keep the previous choice and show the message, which the
        // scripted user interface does not expect.
        for (int i = 1; i < static_cast<int>(names.size()); ++i) {
            SCOPED_TRACE(names[static_cast<size_t>(i)]);
            tool->HandleToolCommand(Tool::CommandSelectBase + i);
            int now = -1;
            std::vector<std::string> unused;
            tool->GetElementList(unused, now);
            EXPECT_EQ(now, i);
            EXPECT_GT(tool->GetElement()->GetNumTriangles(), 0);
        }
        tool->HandleToolCommand(Tool::CommandCancel);
    }
    EXPECT_TRUE(running->ui.Done()) << "no message while the elements load";
    running->Stop();
}

TEST(ShippedLibraries, ANewOrderOffersTheShippedIndicationsAndMaterials)
{
    orvena::test::WizardScope scope("shipped-libraries");
    auto running = orvena::test::StartApp({}, nullptr, false);
    ASSERT_TRUE(running->started);
    CORVADoc& doc = *running->app->GetDocument();
    ASSERT_TRUE(running->app->GetMainFrame()->ExecuteCommand(orvena::cmd::ID_ORDER_NEW));
    auto* wizard = dynamic_cast<W*>(doc.m_pWorkflowDlg);
    ASSERT_NE(wizard, nullptr);
    CToolWindow* window = wizard->GetWindow();
    ASSERT_NE(window, nullptr);
    // The two indications, sorted, and the user-defined entry after them.
    ASSERT_EQ(window->GetItemCount(W::IdIndication), 3);
    EXPECT_EQ(window->GetItemString(W::IdIndication, 0), "Abformlöffel");
    EXPECT_EQ(window->GetItemString(W::IdIndication, 1), "Implantatlöffel");
    EXPECT_EQ(window->GetCurrentItem(W::IdIndication), 0);
    ASSERT_EQ(window->GetItemCount(W::IdMaterial), 2);
    EXPECT_EQ(window->GetItemString(W::IdMaterial, 0), "Lichthärtende Platte");
    EXPECT_EQ(window->GetItemString(W::IdMaterial, 1), "Druckharz");
    wizard->m_bModified = false;
    wizard->OnCancel();
    EXPECT_TRUE(orvena::test::WaitFor([&] { return doc.m_pWorkflowDlg == nullptr; }));
    EXPECT_TRUE(running->ui.Done());
    running->Stop();
}

}   // namespace
