/*
 * Shows two real windows and drives them through resizes, appended text and key events while test
 * services hold the profile. The first test opens a small dialog several times with ids that
 * become profile sections, so a size saved by one opening is what the next one starts from. The
 * second opens the output window through the monitor, feeds it text from this thread and from a
 * worker, then closes it with Escape. Geometry and queued text are read only after the event loop
 * has run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <filesystem>
#include <thread>

#include "QtTestSupport.h"
#include "core/CORVAMonitor.h"
#include "platform/testing/TestDoubles.h"
#include "platform_qt/COutputWndDlg.h"
#include "platform_qt/QtUi.h"

namespace {

using orvena::platform::testing::TestServices;
using orvena::test::Settle;
using orvena::test::WaitExposed;
using orvena::ui::Ctl;

class Sizer : public CResizingDialog {
public:
    explicit Sizer(int templateId) : CResizingDialog(templateId)
    {
        // This size is the base the anchors measure from, so it is set before the controls are
        // added; the test also expects it to be the smallest size allowed.
        resize(200, 100);
        AddControl({1001, Ctl::Edit, "", QRect(10, 10, 100, 20)});
        AddControlAnchor(1001, AnchorStretchWidth | AnchorMoveRight);   // stretches, does not move
        AddControl({1002, Ctl::Button, "x", QRect(150, 60, 40, 30)});
        AddControlAnchor(1002, AnchorMoveRight | AnchorMoveDown);
    }
};

TEST(CResizingDialog, RemembersTheOuterSizeAcrossOpeningsAndMovesItsAnchors)
{
    TestServices t;
    QSize outer;
    {
        // The template id names the profile section as lower-case hex without a prefix: 0x1F4
        // gives "1f4", and 0x2A further down gives "2a".
        Sizer d(0x1F4);
        d.Create();
        ASSERT_TRUE(WaitExposed(&d));
        EXPECT_EQ(d.GetProfileSection(), "1f4");
        d.resize(300, 180);
        Settle();
        // Growing from 200x100 to 300x180 adds 100 across and 80 down. The edit turns all 100 into
        // width (100 to 200), while the button moves from (150, 60) to (250, 140) and keeps its
        // size.
        EXPECT_EQ(d.FindControl(1001)->geometry(), QRect(10, 10, 200, 20));
        EXPECT_EQ(d.FindControl(1002)->geometry(), QRect(250, 140, 40, 30));
        d.resize(50, 50);   // never below the size at creation
        Settle();
        EXPECT_GE(d.width(), 200);
        EXPECT_GE(d.height(), 100);
        d.resize(320, 190);
        Settle();
        // The stored size is that of the frame, so it is taken here while the window still exists.
        // The key is absent until DestroyWindow has run.
        outer = d.frameGeometry().size();
        EXPECT_FALSE(t.profile.Has("1f4", "CX"));
        d.DestroyWindow();
    }
    EXPECT_EQ(t.profile.GetInt("1f4", "CX", 0), outer.width());
    EXPECT_EQ(t.profile.GetInt("1f4", "CY", 0), outer.height());

    t.profile.WriteInt("1f4", "CX", outer.width() + 10);   // tell a rewrite apart
    {
        Sizer again(0x1F4);
        again.Create();
        ASSERT_TRUE(WaitExposed(&again));
        Settle();
        EXPECT_EQ(again.frameGeometry().size(), QSize(outer.width() + 10, outer.height()));
        // The edit was 100 wide in a dialog 200 wide, so its width must follow from whatever
        // client width the restored frame gives.
        EXPECT_EQ(again.FindControl(1001)->width(), 100 + again.width() - 200);
        again.DestroyWindow();
    }
    EXPECT_EQ(t.profile.GetInt("1f4", "CX", 0), outer.width() + 10);   // not resized: nothing written

    t.profile.WriteInt("2a", "CX", 0);   // one of the two is 0: the size at creation
    t.profile.WriteInt("2a", "CY", 400);
    {
        Sizer plain(0x2A);
        plain.Create();
        ASSERT_TRUE(WaitExposed(&plain));
        Settle();
        EXPECT_EQ(plain.size(), QSize(200, 100));
        plain.DestroyWindow();
    }
    EXPECT_EQ(t.profile.GetInt("2a", "CY", 0), 400);
}

TEST(COutputWndDlg, MirrorsTheMonitorAndClosesThroughIt)
{
    TestServices t;
    orvena::platform::QtUi ui;
    orvena::platform::ScopedServices qtUi(orvena::platform::Services{&ui});
    CORVAMonitor monitor({t.env.userDataFolder});
    monitor.OpenOutputWindow();
    auto* wnd = dynamic_cast<COutputWndDlg*>(monitor.GetOutputWindow());
    ASSERT_NE(wnd, nullptr);
    // Turns null when the window is deleted, which the raw pointer cannot show.
    QPointer<COutputWndDlg> guard(wnd);
    ASSERT_TRUE(WaitExposed(wnd));
    EXPECT_EQ(wnd->windowTitle(), "Orvena Output Window");
    auto* text = wnd->findChild<QPlainTextEdit*>(orvena::ui::ControlName(COutputWndDlg::IDC_RICHEDIT));
    ASSERT_EQ(text, wnd->TextControl());
    EXPECT_TRUE(text->isReadOnly());

    for (int i = 0; i < 200; ++i)
        monitor.LogFormat("line %d\n", i);
    EXPECT_TRUE(text->toPlainText().endsWith("line 199\n"));
    EXPECT_TRUE(text->toPlainText().startsWith("line 0\n"));
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(text->verticalScrollBar()->value(), text->verticalScrollBar()->maximum());

    wnd->ClearText();
    EXPECT_TRUE(text->toPlainText().endsWith("line 199\n"));   // shown until the next append
    std::thread worker([&] { wnd->AppendText("fresh\n"); });   // queued to the user-interface thread
    // Joining first ensures the append has been queued before Settle runs the loop that delivers
    // it.
    worker.join();
    Settle();
    EXPECT_EQ(text->toPlainText(), "fresh\n");
    EXPECT_EQ(wnd->GetText(), "fresh\n");

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(wnd, &escape);   // Cancel asks the monitor to close it
    EXPECT_EQ(monitor.GetOutputWindow(), nullptr);
    EXPECT_FALSE(wnd->isVisible());
    // The window is hidden at once but deleted later, so wnd is valid up to this line; the
    // deferred deletion is delivered here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    monitor.Log("after close\n");   // no window any more
}

}   // namespace
