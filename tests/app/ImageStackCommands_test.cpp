// A CT image stack in the running program: drawn in the views with the
// slice number in the status bar, stepped by "Show next image of stack" and
// "Show previous image of stack", the read-out and profile slots filled at
// start-up, and a click of "Point Info" on the slice showing the picked
// pixel's grey value.

#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>

#include <cstdlib>
#include <memory>
#include <string>

#include "AppTestSupport.h"
#include "analysis/inspection/CEditPointInfoDlg.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "ct/stack/CObjCTImageStack.h"
#include "document/CEditOneIntersectDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/document/CORVADoc.h"
#include "support/CtFixtures.h"

namespace {

namespace cmd = orvena::document::cmd;

TEST(ImageStackCommands, AStackIsDrawnAndSteppedInTheViews)
{
    orvena::test::ResetSettings();
    auto running = orvena::test::StartApp({}, nullptr, true, true);
    ASSERT_TRUE(running->started);
    for (int id : {cmd::ShowNextStackImage, cmd::ShowPreviousStackImage, cmd::GotoStackImage})
        EXPECT_TRUE(CORVADispatcher::IsRegistered(id)) << id << " bound at start-up";
    // Both slots are filled: taking them out hands back the library's.
    auto readout = CEditPointInfoDlg::SetStackReadout(nullptr);
    EXPECT_TRUE(readout);
    CEditPointInfoDlg::SetStackReadout(readout);
    auto profile = CEditOneIntersectDlg::SetGreyValueProfile(nullptr);
    EXPECT_TRUE(profile);
    CEditOneIntersectDlg::SetGreyValueProfile(profile);

    const auto path = orvena::test::HomeFolder() / "ball.rek";
    const orvena::test::CtVolumeSpec spec{64, 64, 6, 2, 500.0f, 500.0f};
    ASSERT_TRUE(orvena::test::WriteRekSphere(path, spec, 12.0, 0.1, 0.9));
    auto owned = std::make_unique<CObjCTImageStack>();
    ASSERT_EQ(owned->LoadVolumeFile(path.string()), 0);
    owned->SetName("Ball");
    CObjCTImageStack* stack = owned.get();
    CORVADoc* doc = running->app->GetDocument();
    doc->AddObject(nullptr, owned.release(), 1);
    doc->UpdateAllViews(0);

    CMainFrame* frame = running->app->GetMainFrame();
    const auto labels = frame->statusBar()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(labels.isEmpty());
    auto pane0 = [&labels]() { return labels[0]->text().toStdString(); };
    EXPECT_TRUE(orvena::test::WaitFor([&] { return pane0() == "Image 1 of 6"; })) << pane0();

    struct Row {
        int command;
        int image;
        std::string status;
    };
    const Row rows[] = {{cmd::ShowNextStackImage, 1, "Image 2 of 6"},
                        {cmd::ShowNextStackImage, 2, "Image 3 of 6"},
                        {cmd::ShowPreviousStackImage, 1, "Image 2 of 6"}};
    for (const Row& row : rows) {
        doc->m_Selection1 = {stack};
        doc->m_nCommandId = row.command;
        DispatchCommand(doc);
        EXPECT_EQ(stack->m_nCurrentImage, row.image);
        EXPECT_TRUE(orvena::test::WaitFor([&] { return pane0() == row.status; })) << pane0();
    }
    orvena::test::Settle(100);
    // ORVENA_SHOT_DIR: leave the main window's picture there for a look.
    if (const char* dir = std::getenv("ORVENA_SHOT_DIR"))
        frame->grab().save(QString::fromStdString(std::string(dir) + "/image_stack.png"));

    // "Point Info" on the stack: a click into the middle of the slice lies
    // inside the ball, whose grey value is 0.9 of the full range.
    doc->m_Selection1 = {stack};
    doc->m_nCommandId = cmd::PointInfo;
    DispatchCommand(doc);
    orvena::test::Settle(40);
    CORVAViewWidget* view = frame->GetMainView();
    auto* tool = dynamic_cast<CEditPointInfoDlg*>(static_cast<CORVAView*>(view)->GetInteractionElement());
    ASSERT_NE(tool, nullptr);
    const QPoint centre(view->width() / 2, view->height() / 2);
    orvena::test::SendMouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    orvena::test::SendMouse(view, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(orvena::test::WaitFor([&] { return !tool->readout.empty(); }));
    EXPECT_NE(tool->readout.find("Cloud name: Ball,  Point Idx: 32/32"), std::string::npos) << tool->readout;
    EXPECT_NE(tool->readout.find(", Abs: 58982"), std::string::npos) << tool->readout;
    const size_t grey = tool->readout.find("Greyval: ");
    ASSERT_NE(grey, std::string::npos) << tool->readout;
    EXPECT_NEAR(std::stod(tool->readout.substr(grey + 9)), 0.9, 0.01) << tool->readout;
    view->update();
    orvena::test::ShootScreen("image_stack_point_info", frame);
}

}   // namespace
