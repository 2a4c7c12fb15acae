#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

#include "QtTestSupport.h"
#include "platform_qt/EscapePump.h"
#include "platform_qt/KeyState.h"
#include "platform_qt/QtEnv.h"
#include "platform_qt/QtStatus.h"
#include "support/EventWait.h"

namespace {

using orvena::platform::QtEnv;
using orvena::platform::QtStatus;

class Recorder : public QWidget {
public:
    int presses = 0;
    int keysA = 0;
    int escapes = 0;
    int paints = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_A)
            ++keysA;
        if (e->key() == Qt::Key_Escape)
            ++escapes;
    }
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// No pump waits for the spacing of paints.
void EveryCallPumps(QtStatus& status) { status.SetPaintSpacingForTesting(0.0, 0.0); }

QKeyEvent* Key(int key, QEvent::Type type = QEvent::KeyPress)
{
    return new QKeyEvent(type, key, Qt::NoModifier, key == Qt::Key_A ? QStringLiteral("a") : QString());
}

TEST(EscapePump, DropsInputLetsPaintsThroughAndKeepsWhatCameAfterEscape)
{
    Recorder w;
    w.resize(120, 80);
    w.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&w));
    orvena::test::Settle();
    QtStatus status(nullptr);
    EveryCallPumps(status);
    EXPECT_FALSE(status.SetProgress(100));   // nothing pending

    const int paintsBefore = w.paints;
    QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&w, Key(Qt::Key_A));
    QCoreApplication::postEvent(&w, Key(Qt::Key_Escape));
    QCoreApplication::postEvent(&w, Key(Qt::Key_A));   // behind the Escape: stays queued
    w.update();
    EXPECT_TRUE(status.SetProgress(200));
    EXPECT_EQ(w.presses, 0);
    EXPECT_EQ(w.keysA, 0);
    EXPECT_EQ(w.escapes, 0);
    EXPECT_GT(w.paints, paintsBefore);

    QCoreApplication::processEvents();   // the operation has ended
    EXPECT_EQ(w.keysA, 1);
    EXPECT_EQ(w.presses, 0);
    EXPECT_EQ(w.escapes, 0);
    EXPECT_FALSE(status.SetProgress(300));
}

QMouseEvent* Click(QEvent::Type type, int x)
{
    return new QMouseEvent(type, QPointF(x, 10), QPointF(x, 10), Qt::LeftButton,
                           type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
}

// Clicks on a widget that holds them (the views) wait for the operation's
// end, across pumps and a question it asks, and come in their order; other
// widgets' clicks are dropped.
TEST(EscapePump, HeldClicksComeAfterTheOperationInTheirOrderOthersAreDropped)
{
    struct Pressed : Recorder {
        std::vector<int> at;

    protected:
        void mousePressEvent(QMouseEvent* e) override
        {
            Recorder::mousePressEvent(e);
            at.push_back(static_cast<int>(e->position().x()));
        }
    };
    Pressed view;
    Recorder button;
    for (QWidget* w : {static_cast<QWidget*>(&view), static_cast<QWidget*>(&button)}) {
        w->resize(120, 60);
        w->show();
        ASSERT_TRUE(orvena::test::WaitExposed(w));
    }
    orvena::platform::HoldClicksWhileBusy(&view);
    QtStatus status(nullptr);
    EveryCallPumps(status);
    for (int x : {10, 20}) {
        QCoreApplication::postEvent(&view, Click(QEvent::MouseButtonPress, x));
        QCoreApplication::postEvent(&view, Click(QEvent::MouseButtonRelease, x));
    }
    QCoreApplication::postEvent(&button, Click(QEvent::MouseButtonPress, 5));
    EXPECT_FALSE(status.SetProgress(100));
    QCoreApplication::postEvent(&view, Click(QEvent::MouseButtonPress, 30));   // between two pumps
    EXPECT_FALSE(status.SetProgress(200));
    EXPECT_TRUE(view.at.empty());
    // A question the operation asks runs its own loop: still held.
    QWidget question;
    question.setWindowModality(Qt::ApplicationModal);
    question.show();
    orvena::test::Settle(60);
    EXPECT_TRUE(view.at.empty());
    question.close();
    // The operation has ended: the loop delivers them.
    orvena::test::Settle(60);
    EXPECT_EQ(view.at, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(button.presses, 0);
}

TEST(EscapePump, WindowCloseRequestsWaitUntilTheOperationEnds)
{
    Recorder userClosed;
    Recorder codeClosed;
    bool timerRan = false;
    for (Recorder* r : {&userClosed, &codeClosed}) {
        r->resize(80, 60);
        r->show();
        ASSERT_TRUE(orvena::test::WaitExposed(r));
    }
    QtStatus status(nullptr);
    EveryCallPumps(status);
    QCoreApplication::postEvent(userClosed.windowHandle(), new QCloseEvent);   // the close box
    QTimer::singleShot(0, &codeClosed, [&] {                                   // timers still run
        timerRan = true;
        codeClosed.close();
    });
    EXPECT_FALSE(status.SetProgress(10));
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(userClosed.isVisible());
    EXPECT_TRUE(codeClosed.isVisible());
    EXPECT_FALSE(status.SetProgress(20));   // still held while the operation runs
    EXPECT_TRUE(userClosed.isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(userClosed.isVisible());
    EXPECT_FALSE(codeClosed.isVisible());
}

TEST(EscapePump, KeysReleasedWhileThePumpRunsAreNotLeftDown)
{
    QtEnv env;
    Recorder w;
    w.resize(80, 60);
    w.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&w));
    // sendEvent, unlike postEvent, leaves the event with the caller.
    std::unique_ptr<QKeyEvent> press(Key(Qt::Key_V));
    QCoreApplication::sendEvent(&w, press.get());
    EXPECT_TRUE(env.IsKeyDown('V'));
    QtStatus status(nullptr);
    EveryCallPumps(status);
    QCoreApplication::postEvent(&w, Key(Qt::Key_V, QEvent::KeyRelease));
    status.SetProgress(5);
    EXPECT_FALSE(env.IsKeyDown('V'));
    EXPECT_EQ(orvena::platform::VirtualKeyFromQtKey(Qt::Key_Escape), 27);
    EXPECT_EQ(orvena::platform::VirtualKeyFromQtKey(Qt::Key_Delete), 46);
    EXPECT_EQ(orvena::platform::VirtualKeyFromQtKey(Qt::Key_F1), 112);
}

TEST(QtStatus, PanesShowTheirTextsAtOnceAndTheWaitCursorBalances)
{
    QMainWindow main;
    QtStatus status(main.statusBar());
    EveryCallPumps(status);
    main.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    status.SetText(0, "Ready");
    status.SetText(1, "12 objects");
    status.SetText(2, "Smoothing 50%");
    EXPECT_EQ(status.TextPane(0)->text(), "Ready");
    EXPECT_EQ(status.TextPane(1)->width(), 600);
    EXPECT_EQ(status.ProgressPane()->width(), 200);
    // A longer text widens the pane, while the window has room, to show it whole.
    main.resize(1200, main.height());
    const QString longText = QString(60, QLatin1Char('m'));
    status.SetText(1, longText.toStdString());
    ASSERT_GT(status.TextPane(1)->fontMetrics().horizontalAdvance(longText), 600);
    EXPECT_TRUE(orvena::test::ProcessEventsUntil([&] {
        return status.TextPane(1)->width() >= status.TextPane(1)->fontMetrics().horizontalAdvance(longText);
    })) << status.TextPane(1)->width();
    status.SetText(1, "12 objects");
    EXPECT_EQ(status.ProgressPane()->text().remove(QChar(0x200B)), "Smoothing 50%");
    EXPECT_EQ(status.GetText(2), "Smoothing 50%");
    status.SetProgress(1500);
    EXPECT_EQ(status.ProgressPane()->value(), 1000);

    status.PushWaitCursor();
    status.PushWaitCursor();
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    status.PopWaitCursor();
    status.PopWaitCursor();
    status.PopWaitCursor();   // one too many does not pop someone else's cursor
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(status.WaitCursorDepth(), 0);
}

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Pumps come no sooner than 50 ms, and no sooner than nine times their own
// length, after the last one; the values between wait, and so does Escape.
TEST(QtStatus, PumpsAreSpacedByTheirCostAndWhatCameBetweenWaitsForTheNext)
{
    struct Case {
        double pumpSeconds;   // how long the first pump takes
        double wait;          // from its end to the next call
        bool pumps;
    };
    const Case cases[] = {
        {0.0, 0.04, false}, {0.0, 0.06, true},  {0.02, 0.1, false},
        {0.02, 0.19, true}, {0.1, 0.85, false}, {0.1, 0.95, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pumpSeconds << " s pump, next call " << c.wait << " s later");
        QMainWindow main;
        QtStatus status(main.statusBar());
        Recorder w;
        main.setCentralWidget(&w);
        main.resize(400, 200);
        main.show();
        ASSERT_TRUE(orvena::test::WaitExposed(&main));
        orvena::test::Settle();
        double now = 100.0;
        status.SetClockForTesting([&now] { return now; });
        PaintCounter bar;
        status.ProgressPane()->installEventFilter(&bar);
        QTimer::singleShot(0, &w, [&] { now += c.pumpSeconds; });   // runs inside the pump
        EXPECT_FALSE(status.SetProgress(10));
        EXPECT_EQ(status.PumpCount(), 1);
        EXPECT_EQ(bar.paints, 1);

        // A burst at the same moment: nothing pumps or paints, Escape stays queued.
        QCoreApplication::postEvent(&w, Key(Qt::Key_Escape));
        for (int v = 11; v < 200; ++v)
            EXPECT_FALSE(status.SetProgress(v));
        EXPECT_EQ(status.PumpCount(), 1);
        EXPECT_EQ(bar.paints, 1);
        EXPECT_EQ(status.ProgressPane()->value(), 199);

        now += c.wait;
        EXPECT_EQ(status.SetProgress(300), c.pumps);
        EXPECT_EQ(status.PumpCount(), c.pumps ? 2 : 1);
        EXPECT_EQ(bar.paints, c.pumps ? 2 : 1);
        // The value set last is painted once the event loop runs, and the
        // Escape the operation never saw was dropped by no one.
        QCoreApplication::processEvents();
        EXPECT_EQ(status.ProgressPane()->value(), 300);
        EXPECT_EQ(bar.paints, 2);
        EXPECT_EQ(w.escapes, c.pumps ? 0 : 1);
        status.ProgressPane()->removeEventFilter(&bar);
        main.takeCentralWidget();
    }
}

// A new operation's first call pumps however soon it comes after the last
// pump or paint, so an Escape queued before the operation is seen by it; the
// calls after it are spaced again.
TEST(QtStatus, AnOperationsFirstCallPumpsAndSeesAnEscapeQueuedBeforeIt)
{
    struct Case {
        const char* name;
        double wait;        // seconds from the first pump to the operation's start
        bool textBetween;   // a text set between the start and the first call
    };
    const Case cases[] = {
        {"soon after the last pump", 0.2, false},
        {"after a text painted since the start", 2.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMainWindow main;
        QtStatus status(main.statusBar());
        Recorder w;
        main.setCentralWidget(&w);
        main.show();
        ASSERT_TRUE(orvena::test::WaitExposed(&main));
        orvena::test::Settle();
        double now = 100.0;
        status.SetClockForTesting([&now] { return now; });
        QTimer::singleShot(0, &w, [&] { now += 0.1; });   // a slow pump: the next is due 0.9 s after it
        EXPECT_FALSE(status.SetProgress(500));
        ASSERT_EQ(status.PumpCount(), 1);
        now += c.wait;
        QCoreApplication::postEvent(&w, Key(Qt::Key_Escape));
        if (!c.textBetween) {
            EXPECT_FALSE(status.SetProgress(0)) << "not due yet";
            EXPECT_EQ(status.PumpCount(), 1);
        }
        status.BeginOperation();
        if (c.textBetween)
            status.SetText(0, "Processing...");   // due: painted at once, and the next paint spaced
        EXPECT_TRUE(status.SetProgress(10)) << "the queued Escape was not seen";
        EXPECT_EQ(status.PumpCount(), 2);
        EXPECT_FALSE(status.SetProgress(20));
        EXPECT_EQ(status.PumpCount(), 2) << "the call after the first was not spaced";
        EXPECT_EQ(w.escapes, 0);
        main.takeCentralWidget();
    }
}

// Texts set between two paints are shown by the next pump, not each at once.
TEST(QtStatus, TextsBetweenTwoPaintsWaitForTheNextPump)
{
    QMainWindow main;
    QtStatus status(main.statusBar());
    main.show();
    ASSERT_TRUE(orvena::test::WaitExposed(&main));
    orvena::test::Settle();
    double now = 100.0;
    status.SetClockForTesting([&now] { return now; });
    PaintCounter counter;
    status.TextPane(0)->installEventFilter(&counter);
    status.SetText(0, "Building Triangles: 137");   // the first paints at once
    EXPECT_EQ(counter.paints, 1);
    for (int n = 274; n < 137 * 50; n += 137)
        status.SetText(0, "Building Triangles: " + std::to_string(n));
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(status.GetText(0), "Building Triangles: 6713");
    now += 1.0;
    status.SetProgress(500);
    EXPECT_EQ(counter.paints, 2);
    EXPECT_EQ(status.TextPane(0)->text(), "Building Triangles: 6713");
}

}   // namespace

namespace {

// The pump of a loop that a button stops: a press on the watched button
// (or a child of it) counts and goes no further, every other input is
// dropped, Escape counts for nothing, and a window's close request waits
// until no pump runs.
TEST(EscapePump, TheWatchedButtonsPressCountsOtherInputIsDroppedClosesWait)
{
    Recorder panel;
    panel.resize(200, 80);
    auto* stop = new Recorder;
    stop->setParent(&panel);
    stop->setGeometry(10, 10, 40, 40);
    auto* other = new Recorder;
    other->setParent(&panel);
    other->setGeometry(60, 10, 40, 40);
    Recorder closing;
    closing.resize(80, 60);
    for (QWidget* w : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&closing)}) {
        w->show();
        ASSERT_TRUE(orvena::test::WaitExposed(w));
    }
    orvena::test::Settle();
    constexpr int kWatch = 1421;
    orvena::platform::WatchClicksDuringPumps(stop, kWatch);
    QtStatus status(nullptr);
    EveryCallPumps(status);
    const auto press = [] {
        return new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
    };

    // Nothing came: no click.
    EXPECT_FALSE(status.PumpEventsWatchingClick(kWatch).clicked);
    // Escape, a key and a press elsewhere: dropped, no click; the close waits.
    QCoreApplication::postEvent(other, Key(Qt::Key_Escape));
    QCoreApplication::postEvent(other, Key(Qt::Key_A));
    QCoreApplication::postEvent(other, press());
    QCoreApplication::postEvent(closing.windowHandle(), new QCloseEvent);
    EXPECT_FALSE(status.PumpEventsWatchingClick(kWatch).clicked);
    EXPECT_EQ(other->presses + other->keysA + other->escapes, 0);
    EXPECT_TRUE(closing.isVisible());
    // Another watch id does not see this button.
    QCoreApplication::postEvent(stop, press());
    EXPECT_FALSE(status.PumpEventsWatchingClick(kWatch + 1).clicked);
    // The watched button's press counts once and never reaches it.
    QCoreApplication::postEvent(stop, press());
    EXPECT_TRUE(status.PumpEventsWatchingClick(kWatch).clicked);
    EXPECT_FALSE(status.PumpEventsWatchingClick(kWatch).clicked);
    EXPECT_EQ(stop->presses, 0);
    EXPECT_TRUE(closing.isVisible());
    // Once no pump runs the close is carried out, and unmarked the button
    // counts no more.
    QCoreApplication::processEvents();
    EXPECT_FALSE(closing.isVisible());
    orvena::platform::WatchClicksDuringPumps(stop, 0);
    QCoreApplication::postEvent(stop, press());
    EXPECT_FALSE(status.PumpEventsWatchingClick(kWatch).clicked);
}

TEST(QtStatusPanes, PaneTwoBecomesATextPaneAndComesBack)
{
    QMainWindow window;
    QtStatus status(window.statusBar());
    QProgressBar* bar = status.ProgressPane();
    ASSERT_NE(bar, nullptr);
    const QtStatus::PaneLayout original = status.GetProgressPaneLayout();
    EXPECT_FALSE(original.textPane);
    status.SetProgressPaneLayout({true, 100});
    EXPECT_TRUE(status.GetProgressPaneLayout().textPane);
    EXPECT_EQ(bar->width(), 100);
    status.SetText(2, "12 of 40");
    EXPECT_EQ(status.GetText(2), "12 of 40");
    status.SetProgressPaneLayout(original);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->width(), 200);
    EXPECT_TRUE(bar->styleSheet().isEmpty());
}

}   // namespace
