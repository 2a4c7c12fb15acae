// The milling player's panel (template 389) in the running program: its
// eleven buttons and their tooltips by control id, a Stop click that the
// real event pump hands to a fast move, a job played to its end with the
// diagrams over the stock, and Exit, which leaves the "Milled" stock.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

#include <string>

#include "AppTestSupport.h"
#include "app/CMainFrame.h"
#include "app/CORVAViewWidget.h"
#include "cam/CAMJobFiles.h"
#include "cam/CCAMObj3AxMilling.h"
#include "cam/CCAMSimulationDlg.h"
#include "cam/CORVACAMSimulation.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "platform_qt/DialogBase.h"
#include "support/MeshShapes.h"

namespace {

using orvena::test::OpenPanel;
using orvena::ui::ControlName;
using P = CCAMSimulationDlg;

struct CamPlayerInTheProgram : orvena::test::CubeProgram {
    void SetUp() override { StartOnCube(0.5f); }
    P* Current() const { return dynamic_cast<P*>(view->GetInteractionElement()); }
};

TEST_F(CamPlayerInTheProgram, PanelButtonsStopClickAndExitIntoTheMilledStock)
{
    orvena::test::CAMJobFolder folder("app_player");
    CORVACAMSimulation simulation;
    // The disc job's first side: a straight cut and the zig-zag pocket.
    std::string text = orvena::test::DiscJob();
    text = text.substr(0, text.find("MF 1\n"));
    CCAMObj3AxMilling* job = simulation.ImportFile(folder.Write("disc.fer", text));
    ASSERT_NE(job, nullptr);
    auto* player = new P(job);
    ASSERT_TRUE(player->Create(P::IDD));
    player->ShowWindow(true);
    ASSERT_EQ(Current(), player);
    QPointer<QWidget> panel = OpenPanel("dlg_389");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(orvena::platform::Status().GetProgressPaneLayout().textPane);

    int previousX = -1;
    for (const P::Button& b : P::Buttons()) {
        auto* button = panel->findChild<QAbstractButton*>(ControlName(b.id));
        ASSERT_NE(button, nullptr) << b.id;
        EXPECT_EQ(button->toolTip().toStdString(), b.toolTip);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_GT(button->x(), previousX);   // one row, in the order of the table
        previousX = button->x();
    }
    auto* stop = panel->findChild<QAbstractButton*>(ControlName(P::IDC_STOP));
    auto* fast = panel->findChild<QAbstractButton*>(ControlName(P::IDC_FAST_FORWARD));
    auto* exitButton = panel->findChild<QAbstractButton*>(ControlName(P::IDC_EXIT));
    ASSERT_TRUE(stop && fast && exitButton);

    // A press on Stop waiting in the queue ends the fast move at its first
    // poll: no point is simulated.
    const QPoint centre = stop->rect().center();
    QCoreApplication::postEvent(stop, new QMouseEvent(QEvent::MouseButtonPress, QPointF(centre),
                                                      QPointF(stop->mapToGlobal(centre)), Qt::LeftButton,
                                                      Qt::LeftButton, Qt::NoModifier));
    fast->click();
    EXPECT_EQ(job->m_nCurrentPoint, 0);
    EXPECT_EQ(player->GetState(), P::Stopped);

    // Without a click the job runs to its end.
    fast->click();
    EXPECT_EQ(job->m_nCurrentPoint, job->m_nTotalPoints);
    const float centre3[3] = {0.0f, 0.0f, 0.0f};
    static_cast<CORVAView*>(view)->ZoomToRegion(centre3, centre3, 40.0f);
    // With the colour scale on, for a look.
    player->m_nColoring = 1;
    view->update();
    orvena::test::Settle(150);
    orvena::test::ShootScreen("cam-player-milled", frame);

    exitButton->click();
    ASSERT_TRUE(orvena::test::WaitFor([&] { return view->GetInteractionElement() == nullptr; }));
    EXPECT_FALSE(orvena::platform::Status().GetProgressPaneLayout().textPane);
    CObjTriMesh* milled = nullptr;
    for (CORVAObject* o = doc->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetStatus() == "Milled")
            milled = dynamic_cast<CObjTriMesh*>(o);
    ASSERT_NE(milled, nullptr);
    const orvena::test::MeshCheck check = orvena::test::CheckMesh(*milled);
    EXPECT_TRUE(check.closed && check.edgeManifold) << check.Describe();
    orvena::test::Settle(100);
    orvena::test::ShootScreen("cam-player-exit", frame);
}

}   // namespace
